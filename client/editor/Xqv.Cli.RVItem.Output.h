#pragma once
// What the program's items share when they write RTF and DOCX: their texts
// RTF-encoded as the RTF writer encodes the document (the style sheet's
// default code page, the document's duplicate-Unicode option), bookmark
// names made the way both writers make the names of the bookmarks they write
// (so that a field always names a bookmark that exists), and the runs of
// Word fields.
#include <QByteArray>
#include <QString>

class TCustomRVData;

// aText for an RTF fragment of aData's document.
QByteArray XqvRVItemRTFText(const TCustomRVData& aData, const QString& aText);
// The bookmark name aName as the RTF writer writes bookmarks, encoded.
QByteArray XqvRVItemRTFBookmark(const TCustomRVData& aData, const QString& aName);
// The bookmark name aName as the DOCX writer writes bookmarks, escaped for
// XML.
QByteArray XqvRVItemDocXBookmark(const QString& aName);
// aText escaped for a DOCX text element.
QByteArray XqvRVItemDocXEscape(const QString& aText);
// <w:t>aText</w:t>, escaped, blanks at either end preserved.
QByteArray XqvRVItemDocXText(const QString& aText);
// A run holding only the text element of aText (no run properties).
QByteArray XqvRVItemDocXPlainRun(const QString& aText);
// The field character runs; aSpaced writes them as
// <w:fldChar w:fldCharType="begin" /> (with a blank before "/>").
QByteArray XqvRVItemDocXFieldChar(const char* aType, bool aSpaced);
// A run with the instruction text (already escaped), blanks preserved.
QByteArray XqvRVItemDocXInstruction(const QByteArray& aEscapedInstruction);
