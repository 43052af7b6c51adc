// Imports a decompiled help project written by the input (see
// FuzzImportProject.h for the layout) into a small project held in memory:
// the ".hhp" file (the first file of the input with that extension) names
// the folder, whose table of contents, "#STRINGS", "#IVB" and index are read
// and whose pages become topics with their links rewritten. Every input
// imports or is refused with a message, never crashes or throws; each entry
// read becomes at most one topic or keyword, and nothing outside the
// project folder reaches the project.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzImportProject.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_ImporterChm.h"

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv) {
  xqvfuzz::InitImportProject(aArgc, aArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const xqvfuzz::TUnpacked input = xqvfuzz::UnpackInput(aData, aSize);
  const QString project = input.FileEndingWith(QStringLiteral(".hhp"));
  if (project.isEmpty()) return 0;
  try {
    TXqvImporterChm importer(project);
    const int before = xqvfuzz::ShownMessages();
    if (!importer.Import()) {
      // A refusal is always told.
      if (xqvfuzz::ShownMessages() == before) std::abort();
      return 0;
    }
    importer.AddTocToProject(QString());
    importer.AddKeywordsToProject(QString());
    if (qsizetype(XqvTopics->GetTopicList(false).size()) > importer.TocTree().size()) std::abort();
    if (qsizetype(XqvKeywords->GetKeywordList(false).size()) > importer.KeywordsTree().size()) std::abort();
    if (importer.GetTableOfContents().size() != importer.TocTree().size()) std::abort();
  } catch (...) {
    // The folder's files are bad input: a refusal, never an exception out
    // of the importer.
    std::abort();
  }
  xqvfuzz::CheckProject(4096);
  return 0;
}
