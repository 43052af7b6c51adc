#pragma once
// Free functions that every piece of DOCX output goes through: XML escaping
// and character clean-up, UTF-8, run-property elements, namespace
// declarations, relationship targets, the w:drawing markup of pictures and
// the run properties of list markers. Results are 8-bit strings (UTF-8 or
// ASCII) ready to be written to a part's stream.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

#include "RVColors.h"
#include "Xqv.RichText.Types.h"

class QIODevice;
struct TRVMarkerFont;

// Escaping family.
QByteArray DocXEscapeText(const QString& aText);
QByteArray DocXEscapeText2(const QString& aText);
QByteArray DocXEscapeTextKeepBreaks(const QString& aText);
QString DocXEscapeUnicode(const QString& aText);
QByteArray DocXEscapeUTF8(const QByteArray& aText, bool aQuoteChars, bool aCleanUp);
// A relationship target or w:anchor value.
QByteArray DocXEncodeURL(const QString& aText, bool aPercentEncoded);

// Six upper-case hex digits red, green, blue; "auto" for the window-text
// colour and for no colour when aAllowAuto.
QByteArray DocXColorText(TRVColor aColor, bool aAllowAuto);

// Run and paragraph property elements (aName without prefix, aValue escaped).
QByteArray DocXBoolProp(const QByteArray& aName, bool aOn);
QByteArray DocXValProp(const QByteArray& aName, const QByteArray& aValue);
QByteArray DocXIntProp(const QByteArray& aName, int64_t aValue);
QByteArray DocXColorProp(const QByteArray& aName, TRVColor aColor);
QByteArray DocXFontsProp(const QString& aFontName);

// The namespace declarations of the given prefixes, in order, blank-separated;
// unknown prefixes are skipped.
QByteArray DocXNamespaces(const QList<QByteArray>& aPrefixes);
// The namespace name of one prefix, or empty.
QByteArray DocXNamespaceOf(const QByteArray& aPrefix);

// Writes <aTag>aText</aTag> (aText escaped UTF-8), preserving blanks at
// either end.
QByteArray DocXTextElement(const QByteArray& aTag, const QByteArray& aText);
void DocXWriteTextElement(QIODevice& aStream, const QByteArray& aTag, const QByteArray& aText);
void DocXWriteTextElement(QByteArray& aOut, const QByteArray& aTag, const QByteArray& aText);

// The content of a w:rPr for a list marker's font (the layer's marker font:
// half-point size, style bits); when not aFull only the differences from the
// document defaults (Arial 10 pt, plain, text colour).
QByteArray DocXMarkerFontProps(const TRVMarkerFont& aFont, bool aFull);

// One picture as a w:drawing element. Sizes and spacing in EMU.
struct TRVDocXDrawing {
  QByteArray FileName;  // already escaped; may be empty
  QByteArray RelId;     // "prId" + number
  QString Alt;
  QString ObjectName;
  uint32_t Width = 0;
  uint32_t Height = 0;
  TRVVAlign VAlign = TRVVAlign::rvvaBaseline;
  uint32_t VSpacing = 0;
  uint32_t HSpacing = 0;
  int DrawingId = 0;
  int BorderWidth = 0;
  TRVColor BorderColor = rvclNone;  // accepted; the border goes into the run properties
  TRVColor BackgroundColor = rvclNone;
  bool IsSvg = false;
};
QByteArray DocXDrawingMarkup(const TRVDocXDrawing& aDrawing);
void DocXWriteDrawing(QIODevice& aStream, const TRVDocXDrawing& aDrawing);
void DocXWriteDrawing(QByteArray& aOut, const TRVDocXDrawing& aDrawing);
