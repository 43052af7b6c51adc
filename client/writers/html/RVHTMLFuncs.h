#pragma once
// RVColorToRGB: the writers' shared colour resolution.
#include "RVColors.h"
#include "Xqv.RichText.CodePages.h"
// Small routines that every HTML writer shares: a text run as HTML (escaping,
// UTF-8 or 7-bit character references, blank preservation, symbol fonts),
// attribute escaping, colours, numbers, font families, character-set names,
// the ANSI code page conversion and the CSS of background properties.
// Results are byte strings in the output encoding unless they are QString.
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QString>

class TRVStyle;
struct TRVBackgroundProperties;
struct TRVMarkerFont;

// ---- code pages: the program's code-page service (RVGetAnsiCodePage,
// RVUnicodeToCodePage, RVCharsetToCodePage, ...), and the output encoding.
// aText in the output encoding: UTF-8, or code page aCodePage.
QByteArray RVToOutput(const QString& aText, bool aUTF8, int aCodePage = 0);

// ---- text runs
QByteArray TextToHTML(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                      bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8,
                      const QString& aFontName);
// TextToHTML appended to anOut.
void AppendTextToHTML(QByteArray& anOut, const QString& aText, bool aHTMLCode, bool aNextItemFromSpace,
                      bool aFromNewLine, bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8,
                      const QString& aFontName);
QByteArray UnicodeToHTMLText(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                             bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes, bool aUTF8);
QByteArray UnicodeToHTMLUTF8(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                             bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes);
QByteArray UnicodeToHTMLEntities(const QString& aText, bool aHTMLCode, bool aNextItemFromSpace, bool aFromNewLine,
                                 bool aLineEnd, bool aPreserveBlanks, bool aEscapeQuotes);
QString EscapeHTMLAttrValue(const QString& aValue);
QByteArray EscapeHTMLBytes(const QByteArray& aText, bool aRaw, bool aLastBlankSpecial, bool aPreserveBlanks);

// ---- symbol fonts ("Symbol", "Wingdings", "Wingdings 2", "Wingdings 3",
// "Webdings", names compared case-insensitively)
// 0 none, 1 Symbol, 2 Wingdings, 3 Wingdings 2, 4 Wingdings 3, 5 Webdings.
int RVSymbolFontIndex(const QString& aFontName);
bool RVIsSymbolFont(const QString& aFontName);
// The Unicode character of a code (32..255) of symbol font aFont; 0 when unmapped.
char32_t RVSymbolCharToUnicode(int aFont, int aCode);
// A text written in a symbol font as the Unicode text it shows.
QString RVSymbolTextToUnicode(const QString& aText, const QString& aFontName);
// The entity (without "&" and ";") of a Symbol code 0x20..0xFE, or a
// one-character text, or empty.
const char* RVSymbolEntity(int aCode);

// ---- colours
QByteArray ColorToHTMLHex(TRVColor aColor, bool aQuoted = false);
// A colour for CSS: "transparent" for none; the system colours the CSS
// keywords name as those keywords ("canvas", "highlight", ...) while the
// process-wide switch is on (the default), else, like every other colour,
// "#" and six hexadecimal digits of its RGB value.
QByteArray ColorToCSS(TRVColor aColor);
bool RVHTMLSystemColorsAsKeywords();
void RVSetHTMLSystemColorsAsKeywords(bool aOn);
QByteArray ColorToRGBA(TRVColor aColor, int aOpacity);
QByteArray ColorWithOpacityToCSS(TRVColor aColor, int aOpacity);
QByteArray ColorToHexOrAuto(TRVColor aColor, bool aUseAuto);
// The RGB value of a colour; system colours from the program's fixed table.

// ---- numbers and lengths
QByteArray FloatToCSS(double aValue);
QByteArray PointsToCSS(double aValue);
int PointsToHTMLFontSize(int aSize);
// A length in the style sheet's units as CSS.
QByteArray RVGetCSSSize(const TRVStyle& aStyle, int aValue);

// ---- fonts
QString FontNameToCSSFamily(const QString& aFontName);
// The family of a font name for CSS, symbol fonts replaced by fonts with
// their characters.
QString RVFontFamilyForCSS(const QString& aFontName);
QString MarkerFontToCSS(const TRVMarkerFont& aFont, bool aWithFamily);
QByteArray BiDiModeToCSS(TRVBiDiMode aMode);
QByteArray CharsetToHTMLName(int aCharset);

// ---- backgrounds
QByteArray BackgroundPositionXToCSS(const TRVBackgroundProperties& aBack, const TRVStyle& aStyle, bool aOmitName,
                                    bool aWriteDefault);
QByteArray BackgroundPositionYToCSS(const TRVBackgroundProperties& aBack, const TRVStyle& aStyle, bool aOmitName,
                                    bool aWriteDefault);
QByteArray BackgroundSizeToCSS(const TRVBackgroundProperties& aBack, const TRVStyle& aStyle, bool aOmitName,
                               bool aWriteDefault);
QByteArray BackgroundRepeatToCSS(const TRVBackgroundProperties& aBack, bool aOmitName, bool aWriteDefault);
