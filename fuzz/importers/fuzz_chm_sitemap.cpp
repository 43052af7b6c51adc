// Reads arbitrary bytes as the parts of a compiled help file the importer
// parses itself (they come from the file): the site maps of the table of
// contents and of the index, "#STRINGS", "#IVB" and the extractor's listing
// of the entries. Every input reads or is refused, never crashes; a site map
// read is a proper depth-first list, context numbers only land on entries
// whose page a string names, and every entry that is written goes below the
// working folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QDir>

#include "u_Cli_ImporterChm.SiteMap.h"

namespace {

void CheckLevels(const TChmTOC& aToc) {
  int previous = -1;
  for (const TChmTOCItem& e : aToc) {
    if (e.Level < 0 || e.Level > previous + 1) std::abort();
    previous = e.Level;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  TChmTOC toc, index;
  if (XqvChmReadSiteMap(bytes, false, toc)) CheckLevels(toc);
  if (XqvChmReadSiteMap(bytes, true, index)) CheckLevels(index);
  for (const TChmTOCItem& e : index)
    if (!e.sUrl.isEmpty()) std::abort();
  const QHash<int, QString> strings = XqvChmReadStrings(bytes);
  for (auto it = strings.cbegin(); it != strings.cend(); ++it)
    if (it.key() < 0 || it.key() > bytes.size()) std::abort();
  XqvChmApplyIvb(bytes, strings, toc);
  for (const TChmTOCItem& e : toc) {
    if (e.nHelpContext == -1) continue;
    bool named = false;
    for (const QString& s : strings) named = named || s == e.sUrl;
    if (!named) std::abort();
  }
  const QString base = QStringLiteral("/work/folder/");
  for (const TXqvChmListedEntry& e : XqvChmReadListing(QString::fromUtf8(bytes))) {
    QString path;
    if (XqvChmEntryUse(e.Name, &path) != TXqvChmEntryUse::File) continue;
    if (path.contains(QLatin1Char('\\')) || path.contains(QChar(0))) std::abort();
    const QString target = QDir::cleanPath(base + path);
    if (!target.startsWith(base) || target.size() <= base.size()) std::abort();
  }
  return 0;
}
