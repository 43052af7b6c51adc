#pragma once
#include "u_Cli_ImporterRobohelp.h"

class TXqvImporterRobohelpModern : public TXqvImporterRobohelp {
 public:
  explicit TXqvImporterRobohelpModern(const QString& aFileName);
  ~TXqvImporterRobohelpModern() override;
  static const TXqvImporterRobohelpClassInfo ClassInfo;

  bool ReadProjectFile() override;

 protected:
  bool DoImport() override;
};
