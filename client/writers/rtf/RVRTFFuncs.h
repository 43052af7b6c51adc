#pragma once
// The low-level routines of the RTF writer: Unicode text as escaped 8-bit RTF
// (with the \uc fallback count kept), the string forms of it for names, field
// instructions and list-level texts, the two character classes of bookmark
// names, the language of a character set, the properties of a list marker's
// font, and the picture groups. Everything is appended to a byte string.
#include "Xqv.RichText.Types.h"

#include <QByteArray>
#include <QImage>
#include <QString>

class TRVStyle;
class TRVImageList;
class TCustomRVRTFTables;
struct TRVMarkerFont;

// A length in the style sheet's units as twips (to the nearest integer).
int RVGetAsTwips(const TRVStyle& aStyle, int aValue);

// ---- text
// Writes aText escaped. aSaveAnsi: the destination's \uc value is 1 (the
// document was opened with \uc1), so every Unicode escape is followed by its
// fallback in aCodePage (0: the ANSI code page); aForceSaveAnsi asks for
// fallbacks even at \uc0. aSpecialCode: the text is raw RTF (backslashes and
// braces kept, control characters escaped). aDoubleBackslashes,
// aHexSpecials and aEscapeQuotes serve field instructions and list-level
// texts. The destination's \uc value is the same afterwards.
void RTFWriteUnicodeText(QByteArray& aOut, const QString& aText, int aCodePage, bool aSaveAnsi, bool aForceSaveAnsi,
                         bool aSpecialCode, bool aDoubleBackslashes, bool aHexSpecials, bool aEscapeQuotes);
// Ordinary text (font, style and bookmark names, item texts): with fallbacks.
QByteArray RTFEncodeTextToString(const QString& aText, int aCodePage, bool aSaveAnsi);
QByteArray RTFEncodeTextToStringEx(const QString& aText, int aCodePage, bool aSaveAnsi, bool aForceSaveAnsi,
                                   bool aSpecialCode, bool aHexSpecials);
// A quoted argument of a field instruction (backslashes doubled once more,
// quotes escaped).
QByteArray RTFEncodeFieldString(const QString& aText, int aCodePage, bool aSaveAnsi);
// An 8-bit string escaped for RTF.
QByteArray RTFEscapeAnsiString(const QByteArray& aS, bool aSpecialCode, bool aEscapeNoBreakSpace, bool aHexSpecials,
                               bool aEscapeQuotes);

// ---- bookmark names (single UTF-16 code units)
bool IsRTFBookmarkStartChar(QChar aCh);
bool IsRTFBookmarkChar(QChar aCh);
// A valid bookmark name made from any name (empty stays empty): "bmk" in
// front when the first character cannot start one, "_" for characters that
// cannot be in one, at most 43 characters.
QString RTFMakeBookmarkName(const QString& aName);
bool IsValidRTFBookmarkName(const QString& aName);

// ---- fonts
// The language number of a Windows character set; 0 for the sets that
// write no language word.
int CharsetToLanguage(int aCharset);
// "\b", "\i", "\ul", "\strike" for the font style bits.
void RTFWriteFontStyle(QByteArray& aOut, quint8 aFontStyle);
// The character properties of a list marker's font.
void RTFWriteMarkerFontProps(QByteArray& aOut, const TRVMarkerFont& aFont, const TCustomRVRTFTables& aTables,
                             const TRVStyle& aStyle);

// ---- pictures
// The kind and size of a metafile: an enhanced metafile (its frame), or a
// Windows metafile with the placeable header (its bounds) or without it
// (SizeKnown false; an inch square stands for it). False for other data.
struct TRVMetafileInfo {
  bool IsEmf = false;
  bool SizeKnown = true;
  int PixelWidth = 0, PixelHeight = 0;  // at 96 per inch
  int MetaWidth = 0, MetaHeight = 0;    // hundredths of a millimetre
  int Skip = 0;                         // bytes before the metafile itself
};
bool RVAnalyzeMetafile(const QByteArray& aData, TRVMetafileInfo& aInfo);
// Data that starts like an SVG document (or is gzip-compressed).
bool RVLooksLikeSvg(const QByteArray& aData);
// The largest goal size RTF readers accept, in twips.
constexpr int RVRTFMaxPictureSize = 31681;
// Scales both sides down, keeping the aspect ratio, when the larger one
// exceeds RVRTFMaxPictureSize.
void ClampPictureSize(int& aWidth, int& aHeight);
// One "{\pict ...}" group for encoded picture data (PNG, JPEG, BMP, GIF, SVG,
// WebP, TIFF, icons, EMF, WMF). aImageWidth and aImageHeight are the item's
// explicit size in the style sheet's units (0: the picture's own);
// aPictProps (control words) follow the goal size. Data that does not
// decode, or whose size passes Qt's image allocation limit, writes nothing.
void RTFWritePicture(QByteArray& aOut, const TRVStyle& aStyle, const QByteArray& aData, int aImageWidth,
                     int aImageHeight, TRVRTFOptions aOptions, int aObjectId, bool aUseObjectId,
                     const QByteArray& aPictProps = {});
// One picture group for an image of an image list; nothing for a missing
// list or an index outside it.
void RTFWriteImageListImage(QByteArray& aOut, const TRVImageList* aImageList, int aImageIndex,
                            TRVRTFOptions aOptions, int aObjectId, bool aUseObjectId);
// "\pngblip" with the PNG of aImage (aPngData when it already is one);
// false when no PNG could be made.
bool RTFWritePNG(QByteArray& aOut, const QImage& aImage, const QByteArray& aPngData, TRVRTFOptions aOptions);
// As PNG with rvrtfPNGInsteadOfBitmap, else a 24-bit bitmap on white.
void RTFWriteBitmapPicture(QByteArray& aOut, const QImage& aImage, TRVRTFOptions aOptions);
// "\dibitmap0" with a 24-bit device-independent bitmap of aImage on white.
void RTFWriteDIB(QByteArray& aOut, const QImage& aImage, TRVRTFOptions aOptions);
// aFileData without its first aSkip bytes, as "{\bin%d ...}" or as
// upper-case hexadecimal text.
void RTFWritePictureData(QByteArray& aOut, const QByteArray& aFileData, int aSkip, TRVRTFOptions aOptions);
