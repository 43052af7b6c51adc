#pragma once
// Reading into fresh documents and a plain description of what was read
// (paragraph kinds, list levels, emphasis, links, tables and notes) that
// documents read from different formats can be compared by.
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Readers.h"

#include <QString>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace rvreadtest {

struct TReadDoc {
  std::unique_ptr<TRVDocumentData> Doc = std::make_unique<TRVDocumentData>();
  bool Ok = false;
  QString Error;
  QStringList Warnings;
};

TReadDoc Read(TRVReaderFormat aFormat, const QByteArray& aBytes, const TRVReaderSettings& aSettings = {});
// One line per paragraph: "H<n> " for headings, "L<level> " for list
// paragraphs, text with **bold**, _italic_, [text](tag) for links,
// ^{...} for notes and a table as {row|row} of cells "a;b".
// With aSkipHidden, hidden text is left out.
QString Describe(TCustomRVData& aData, bool aSkipHidden = false);
// The list markers in document order as "level:marker text" (counters worked out).
QString Numbering(TCustomRVData& aData);
// Every picture's display size as "WxH", and every checkpoint's name, in
// document order (table cells and notes included).
QStringList PictureSizes(TCustomRVData& aData);
QStringList Checkpoints(TCustomRVData& aData);
// The header and footer documents as "kind: description" lines.
QString HeadersFooters(TRVDocumentData& aDoc);
// The first item that shows aText (table cells and notes included), or nullptr.
TCustomRVItemInfo* FindItem(TCustomRVData& aData, const QString& aText, TCustomRVData** aOwner = nullptr);
// How deep tables are nested in aData (0: no table).
int TableDepth(const TCustomRVData& aData);
// Settings that read DOCX through the zip reader and keep notes.
TRVReaderSettings OfficeSettings();
// Plain text with list markers removed and blanks collapsed, one line per
// non-empty line.
QString NormalizedText(const QString& aText);

}  // namespace rvreadtest
