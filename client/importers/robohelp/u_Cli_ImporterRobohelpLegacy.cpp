#include "u_Cli_ImporterRobohelpLegacy.h"

const TXqvImporterRobohelpClassInfo TXqvImporterRobohelpLegacy::ClassInfo = {
    "TXqvImporterRobohelpLegacy",
    [](const QString& aFileName) -> std::unique_ptr<TXqvImporterRobohelp> {
      return std::make_unique<TXqvImporterRobohelpLegacy>(aFileName);
    }};

TXqvImporterRobohelpLegacy::TXqvImporterRobohelpLegacy(const QString& aFileName) : TXqvImporterRobohelp(aFileName) {}

TXqvImporterRobohelpLegacy::~TXqvImporterRobohelpLegacy() = default;

bool TXqvImporterRobohelpLegacy::ReadProjectFile() {
  ClearProject();
  return false;
}

bool TXqvImporterRobohelpLegacy::DoImport() { return false; }
