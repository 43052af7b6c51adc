#pragma once
#include "u_Cli_ImporterRobohelp.h"

class TXqvImporterRobohelpLegacy : public TXqvImporterRobohelp {
 public:
  explicit TXqvImporterRobohelpLegacy(const QString& aFileName);
  ~TXqvImporterRobohelpLegacy() override;
  static const TXqvImporterRobohelpClassInfo ClassInfo;

  bool ReadProjectFile() override;

 protected:
  bool DoImport() override;
};
