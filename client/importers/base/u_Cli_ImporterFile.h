#pragma once
// The text-file importer: one file becomes one topic, captioned with the
// file's name, the last child of the parent topic.
#include "u_Cli_ImporterBase.h"

class TXqvImporterFile : public TXqvImporterBase {
 public:
  using TXqvImporterBase::TXqvImporterBase;

 protected:
  bool DoImport() override;
};
