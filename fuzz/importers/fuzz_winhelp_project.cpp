// Reads arbitrary bytes as the texts of a decompiled help file the importer
// reads itself: the help project file and an RTF topic file whose picture
// references become fields. Every input reads, never crashes; the project's
// lists hold only what the text holds, and replacing the picture references
// keeps the RTF's groups as they were (as many group braces open as close,
// in the same balance) and the rest of the bytes as they stand.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "u_Cli_ImporterWinhelp.Project.h"

namespace {

// Unescaped "{" minus unescaped "}", and the lowest running balance.
void Balance(const QByteArray& aRtf, qsizetype& aBalance, qsizetype& aLowest) {
  aBalance = aLowest = 0;
  for (qsizetype i = 0; i < aRtf.size(); ++i) {
    const char c = aRtf[i];
    if (c == '\\') ++i;
    else if (c == '{') ++aBalance;
    else if (c == '}') aLowest = std::min(aLowest, --aBalance);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  const QString text = XqvWinhelpDecodeText(bytes);
  const TXqvWinhelpProject project = XqvWinhelpReadProject(text);
  for (const QString& f : project.Files)
    if (f.isEmpty() || f != f.trimmed() || !text.contains(f)) std::abort();
  for (const auto& entry : project.Map)
    if (entry.first.isEmpty() || entry.first.contains(QLatin1Char(' '))) std::abort();
  if (project.HasTitle && !text.contains(project.Title)) std::abort();

  int count = -1;
  const QByteArray replaced = XqvWinhelpReplacePictureReferences(bytes, &count);
  if (count < 0 || (count == 0 && replaced != bytes)) std::abort();
  qsizetype before = 0, beforeLowest = 0, after = 0, afterLowest = 0;
  Balance(bytes, before, beforeLowest);
  Balance(replaced, after, afterLowest);
  if (before != after || beforeLowest != afterLowest) std::abort();
  (void)XqvWinhelpLookupId(XqvWinhelpValidLink(text.left(4096)));
  return 0;
}
