#pragma once
// Basic types of the rich-text layer: colours, item kinds by style number,
// item options, alignments and the option sets that the style sheet, the
// documents and the native stream share. Lengths are integers in the style
// sheet's units (pixels at 96 pixels per inch for every document of the
// program); font sizes are half points.
#include <QtGlobal>

#include "Xqv.Color.h"
#include <QString>

#include <stdexcept>

// A colour as the drawing code takes it: 0x00BBGGRR, or a system colour
// (high byte 0xFF, the low byte its index), or none: the system's TColor.
using TRVColor = TColor;

// Style numbers of the item kinds (negative style numbers). Custom item
// classes registered with the item factory use further negative numbers.
constexpr int rvsBreak = -1;          // horizontal line
constexpr int rvsPicture = -3;
constexpr int rvsHotspot = -4;        // kept for old documents; read as hot picture
constexpr int rvsHotPicture = -10;
constexpr int rvsListMarker = -11;
constexpr int rvsTab = -12;
constexpr int rvsTable = -60;
constexpr int rvsLabel = -200;
constexpr int rvsFootnote = -203;
constexpr int rvsEndnote = -204;
constexpr int rvsNoteReference = -205;
constexpr int rvsSidenote = -206;
constexpr int rvsTextBox = -207;
// The "default style" text style number of an item: the paragraph style's
// default text style.
constexpr int rvsDefStyle = 0x7FFFFFFF;

// Payload kinds: what an item carries in the native stream besides the common
// fields. A custom class stores the payload of the base class it extends, so a
// reader that does not know the class still keeps every byte of it.
enum class TRVItemPayload : quint8 {
  Text = 0,
  Break = 1,
  Picture = 2,
  Marker = 3,
  Tab = 4,
  Table = 5,
  Label = 6,
  Note = 7,
  NoteReference = 8,
};

// Item options (flags of TCustomRVItemInfo::ItemOptions).
enum TRVItemOption : quint32 {
  rvioSameAsPrev = 0x1,       // continues the paragraph of the previous item
  rvioBR = 0x2,               // starts a new line inside the paragraph
  rvioPageBreakBefore = 0x4,
  rvioClearLeft = 0x8,
  rvioClearRight = 0x10,
  rvioHidden = 0x20,
};

enum class TRVVAlign : quint8 {
  rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom, rvvaAbsMiddle, rvvaLeft, rvvaRight
};

enum class TRVAlignment : quint8 { rvaLeft, rvaRight, rvaCenter, rvaJustify, rvaDistribute };
enum class TRVLastLineAlignment : quint8 { rvllaDefault, rvllaLeft, rvllaRight, rvllaCenter, rvllaJustify };
enum class TRVBiDiMode : quint8 { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
enum class TRVLineSpacingType : quint8 {
  rvlsPercent, rvlsSpaceBetween, rvlsLineHeightAtLeast, rvlsLineHeightExact
};
enum class TRVSubSuperScriptType : quint8 { rvsssNormal, rvsssSubscript, rvsssSuperScript };
enum class TRVUnderlineType : quint8 {
  rvutNormal, rvutThick, rvutDouble, rvutDotted, rvutThickDotted, rvutDashed, rvutThickDashed,
  rvutLongDashed, rvutThickLongDashed, rvutDashDotted, rvutThickDashDotted, rvutDashDotDotted,
  rvutThickDashDotDotted
};
enum class TRVBorderStyle : quint8 { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
enum class TRVTabAlign : quint8 { rvtaLeft, rvtaRight, rvtaCenter, rvtaDecimal };
enum class TRVListType : quint8 {
  rvlstBullet, rvlstPicture, rvlstImageList, rvlstDecimal, rvlstDecimalLeadingZero,
  rvlstLowerAlpha, rvlstUpperAlpha, rvlstLowerRoman, rvlstUpperRoman, rvlstLowerGreek,
  rvlstImageListCounter, rvlstUnicodeBullet
};
enum class TRVMarkerAlignment : quint8 { rvmaLeft, rvmaRight, rvmaCenter };
enum class TRVStyleTemplateKind : quint8 { rvstkParaText, rvstkPara, rvstkText };
enum class TRVStyleUnits : quint8 { rvstuPixels, rvstuTwips, rvstuEMU };
// Measuring units of rulers and dialogs (what the program's display unit maps to).
enum class TRVUnits : quint8 { rvuInches, rvuCentimeters, rvuMillimeters, rvuPicas, rvuPixels, rvuPoints };
// The kind of a picture as the writers and the picture handler tell it.
enum class TRVGraphicType : quint8 {
  rvgtBitmap, rvgtIcon, rvgtMetafile, rvgtJPEG, rvgtPNG, rvgtGIF, rvgtTIFF, rvgtAnyMap, rvgtSVG, rvgtWDP, rvgtWebP,
  rvgtOther
};
enum class TRVTableBorderStyle : quint8 { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };
enum class TRVCellVAlign : quint8 { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };
enum class TRVItemBackgroundStyle : quint8 { rvbsColor, rvbsStretched, rvbsTiled, rvbsCentered, rvbsOther };

// Text style bits (TFontInfo::Style, StyleEx, Options, HoverEffects, Protection).
enum TRVFontStyle : quint8 { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
enum TRVFontStyleEx : quint8 { rvfsOverline = 0x1, rvfsAllCaps = 0x2 };
enum TRVTextOption : quint8 {
  rvteoHidden = 0x1, rvteoRTFCode = 0x2, rvteoHTMLCode = 0x4, rvteoDocXCode = 0x8, rvteoDocXInRunCode = 0x10
};
constexpr quint8 rvteoCodeOptions = rvteoRTFCode | rvteoHTMLCode | rvteoDocXCode | rvteoDocXInRunCode;
enum TRVHoverEffect : quint8 { rvheUnderline = 0x1 };
enum TRVProtectOption : quint16 {
  rvprStyleProtect = 0x1, rvprModifyProtect = 0x2, rvprDeleteProtect = 0x4, rvprConcateProtect = 0x8,
  rvprDoNotAutoSwitch = 0x10, rvprStyleSplitProtect = 0x20
};
// Paragraph options (TParaInfo::Options).
enum TRVParaOption : quint8 {
  rvpaoNoWrap = 0x1, rvpaoReadOnly = 0x2, rvpaoStyleProtect = 0x4, rvpaoDoNotWantReturns = 0x8,
  rvpaoKeepLinesTogether = 0x10, rvpaoKeepWithNext = 0x20, rvpaoWidowOrphanControl = 0x40
};
// List level options.
enum TRVListLevelOption : quint8 { rvloContinuous = 0x1, rvloLevelReset = 0x2, rvloLegalStyleNumbering = 0x4 };

// Table options (TRVTableItemInfo::Options and PrintOptions).
enum TRVTableOption : quint16 {
  rvtoEditing = 0x1, rvtoRowSizing = 0x2, rvtoColSizing = 0x4, rvtoRowSelect = 0x8, rvtoColSelect = 0x10,
  rvtoNoCellSelect = 0x20, rvtoRTFSaveCellPixelBestWidth = 0x40, rvtoRTFAllowAutofit = 0x80,
  rvtoHideGridLines = 0x100, rvtoOverlappingCorners = 0x200, rvtoCellBelowBorders = 0x400,
  rvtoIgnoreContentWidth = 0x800, rvtoIgnoreContentHeight = 0x1000
};
constexpr quint16 rvtoDefaultOptions = rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
enum TRVTablePrintOption : quint8 {
  rvtoHalftoneBorders = 0x1, rvtoRowsSplit = 0x2, rvtoWhiteBackground = 0x4, rvtoContinue = 0x8
};
constexpr quint8 rvtoDefaultPrintOptions = rvtoHalftoneBorders | rvtoRowsSplit;

// RTF writer options (TRVDocumentData::RTFOptions).
enum TRVRTFOption : quint32 {
  rvrtfSaveStyleSheet = 0x1,
  rvrtfDuplicateUnicode = 0x2,      // an ANSI fallback after every Unicode escape (\uc1)
  rvrtfSaveEMFAsWMF = 0x4,
  rvrtfSaveJpegAsJpeg = 0x8,
  rvrtfSavePngAsPng = 0x10,
  rvrtfSaveBitmapDefault = 0x20,    // other pictures rasterised as bitmaps
  rvrtfSaveEMFDefault = 0x40,
  rvrtfSavePicturesBinary = 0x80,   // picture data as raw bytes, not hexadecimal text
  rvrtfPNGInsteadOfBitmap = 0x100,
  rvrtfSaveDocParameters = 0x200,
  rvrtfSaveHeaderFooter = 0x400,
};
using TRVRTFOptions = quint32;
constexpr TRVRTFOptions rvrtfDefaultOptions =
    rvrtfSaveStyleSheet | rvrtfSaveEMFAsWMF | rvrtfSaveJpegAsJpeg | rvrtfSaveBitmapDefault;

// Numbering of footnotes and endnotes.
enum class TRVSeqType : quint8 { rvseqDecimal, rvseqLowerAlpha, rvseqUpperAlpha, rvseqLowerRoman, rvseqUpperRoman };

// Native stream options (what a save writes and what a load accepts).
enum TRVFOption : quint32 {
  rvfoSavePicturesBody = 0x1,
  rvfoSaveControlsBody = 0x2,
  rvfoConvUnknownStylesToZero = 0x4,
  rvfoConvLargeImageIdxToZero = 0x8,
  rvfoSaveBinary = 0x10,
  rvfoSaveTextStyles = 0x20,
  rvfoSaveParaStyles = 0x40,     // paragraph and list styles
  rvfoSaveBack = 0x80,
  rvfoSaveLayout = 0x100,        // header, footer and document parameters
  rvfoSaveDocProperties = 0x200,
  rvfoSaveStyleTemplates = 0x400,
};
using TRVFOptions = quint32;

// How the styles of a stream meet the styles of the document on load and insert.
enum class TRVFReaderStyleMode : quint8 {
  rvf_sIgnore,       // keep the stored numbers (out-of-range numbers become 0)
  rvf_sInsertMap,    // map to an equal existing style, else to style 0
  rvf_sInsertMerge,  // map to an equal existing style, else add the style
};
enum class TRVStyleTemplateInsertMode : quint8 {
  rvstimUseTargetFormatting, rvstimUseSourceFormatting, rvstimIgnoreSourceStyleTemplates
};

struct TRVRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TRVRect&) const = default;
};
struct TRVBooleanRect {
  bool Left = true, Top = true, Right = true, Bottom = true;
  bool operator==(const TRVBooleanRect&) const = default;
};

// The style sheet converts lengths between its units and device pixels.
int RVMulDiv(int aValue, int aNumerator, int aDenominator);

// Failure of the rich-text layer (bad stream, invalid argument). Callers that
// report to the user wrap it in the system's own exceptions.
class ERichTextError : public std::runtime_error {
 public:
  explicit ERichTextError(const QString& aMessage);
  QString Message() const { return FMessage; }

 private:
  QString FMessage;
};
class ERVStreamError : public ERichTextError {
 public:
  using ERichTextError::ERichTextError;
};
