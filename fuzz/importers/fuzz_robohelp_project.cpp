// Imports a RoboHelp project written by the input (see FuzzImportProject.h
// for the layout) into a small project held in memory: the ".rhpj" or
// ".xpj" project file (the first file of the input with either extension),
// its tables of contents, index, topic pages, snippets, variables and
// publishing presets. Every input imports or is refused with a message,
// never crashes or throws; the TOCs listed are the ones offered, and nothing
// outside the project folder reaches the project.
//
// The project file's base name picks the run: "single" imports the default
// TOC, "specific" every other TOC offered, anything else all of them; a
// name holding "nolib" imports no keywords, snippets or variables.
#include <QFileInfo>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzImportProject.h"
#include "u_Cli_ImporterRobohelp.h"

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv) {
  xqvfuzz::InitImportProject(aArgc, aArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const xqvfuzz::TUnpacked input = xqvfuzz::UnpackInput(aData, aSize);
  QString project = input.FileEndingWith(QStringLiteral(".rhpj"));
  const QString legacy = input.FileEndingWith(QStringLiteral(".xpj"));
  if (project.isEmpty() || (!legacy.isEmpty() && input.Files.indexOf(legacy) < input.Files.indexOf(project)))
    project = legacy;
  if (project.isEmpty()) return 0;
  try {
    TXqvImporterRobohelpTocInfos infos;
    TXqvImporterRobohelp::GetProjectTocInfos(project, &infos);
    QStringList names;
    TXqvImporterRobohelp::GetProjectTocNames(project, &names);
    if (names.size() != infos.size()) std::abort();
    int defaults = 0;
    for (int i = 0; i < infos.size(); ++i) {
      if (infos[i].FName != names[i] || infos[i].FName.isEmpty()) std::abort();
      defaults += infos[i].FIsDefault ? 1 : 0;
    }
    // A project offering TOCs has one default among them.
    if (defaults != (infos.isEmpty() ? 0 : 1)) std::abort();

    const std::unique_ptr<TXqvImporterRobohelp> importer = TXqvImporterRobohelp::CreateImporterForFileName(project);
    const QString base = QFileInfo(project).completeBaseName().toLower();
    if (base.contains(QLatin1String("single"))) {
      importer->SetTocImportMode(timSingle);
    } else if (base.contains(QLatin1String("specific"))) {
      importer->SetTocImportMode(timSpecific);
      for (int i = 1; i < names.size(); i += 2) importer->TocNamesToImport() << names[i];
    } else {
      importer->SetTocImportMode(timAll);
    }
    const bool library = !base.contains(QLatin1String("nolib"));
    importer->SetImportKeywords(library);
    importer->SetImportSnippets(library);
    importer->SetImportVariables(library);
    const int before = xqvfuzz::ShownMessages();
    const bool imported = importer->Import();
    // A refusal is always told.
    if (!imported && xqvfuzz::ShownMessages() == before) std::abort();
  } catch (...) {
    // A project file of the input is bad input: a refusal, never an
    // exception out of the importer.
    std::abort();
  }
  xqvfuzz::CheckProject(4096);
  return 0;
}
