#include "u_Cli_ImporterRobohelpModern.h"

const TXqvImporterRobohelpClassInfo TXqvImporterRobohelpModern::ClassInfo = {
    "TXqvImporterRobohelpModern",
    [](const QString& aFileName) -> std::unique_ptr<TXqvImporterRobohelp> {
      return std::make_unique<TXqvImporterRobohelpModern>(aFileName);
    }};

TXqvImporterRobohelpModern::TXqvImporterRobohelpModern(const QString& aFileName) : TXqvImporterRobohelp(aFileName) {}

TXqvImporterRobohelpModern::~TXqvImporterRobohelpModern() = default;

bool TXqvImporterRobohelpModern::ReadProjectFile() {
  ClearProject();
  return false;
}

bool TXqvImporterRobohelpModern::DoImport() { return false; }
