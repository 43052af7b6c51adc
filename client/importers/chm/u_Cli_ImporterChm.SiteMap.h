#pragma once
// The parts of a compiled help file the importer reads itself, from their
// bytes: the site maps (table of contents ".hhc", index ".hhk"), the string
// table "#STRINGS" and the context table "#IVB". Nothing here touches the
// project or the disk, so the fuzzer reaches every branch; any bytes read or
// are refused, never more.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// One site-map entry, in depth-first order (an entry before its children).
struct TChmTOCItem {
  QString sName;
  QString sUrl;        // the table of contents' page ("Local" without "#")
  QStringList aUrlList;  // the index entry's pages
  QString sAssociatedTopicId;
  int nHelpContext = -1;
  int Level = 0;  // 0 for the outermost list
};
using TChmTOC = QList<TChmTOCItem>;

// Reads a site map: OBJECT starts an entry, its PARAM "Name" names it
// (the last one wins), "Local" gives its page (the table of contents keeps
// one, less the "#" part; the index lists every one), UL nests the entries
// that follow. False when the text has no UL. The page's declared character
// set is honoured.
bool XqvChmReadSiteMap(const QByteArray& aBytes, bool isIndex, TChmTOC& aEntries);
// The strings of "#STRINGS" by the offset each begins at (a trailing string
// without its zero byte is left out); bytes in the ANSI code page.
QHash<int, QString> XqvChmReadStrings(const QByteArray& aBytes);
// Applies "#IVB": after 4 bytes, pairs of 32-bit little-endian integers (a
// context number, an offset into the strings); the first entry whose page
// equals that string exactly takes the number.
void XqvChmApplyIvb(const QByteArray& aBytes, const QHash<int, QString>& aStrings, TChmTOC& aToc);

// One entry of the extractor's listing ("chmls --no-page list": section,
// offset, size, two blanks and the name), in the order listed.
struct TXqvChmListedEntry {
  QString Name;
  qint64 Size = 0;
};
QList<TXqvChmListedEntry> XqvChmReadListing(const QString& aListing);

// What becomes of an entry of the help file: the storage's own entries
// ("::..."), folders and the system files the importer does not read are
// skipped; a name that could lead out of the working folder is refused;
// anything else is a file written at *aRelativePath below the folder (the
// name less its leading "/").
enum class TXqvChmEntryUse { Skipped, Refused, File };
TXqvChmEntryUse XqvChmEntryUse(const QString& aName, QString* aRelativePath);
