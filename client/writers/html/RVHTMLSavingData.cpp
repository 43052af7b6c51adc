/*
 * Holds the state of an HTML save and produces its small output pieces: attributes, font and style
 * tags, and picture files or inline pictures. Settings enter a TRVHTMLSavingData from the option
 * bits or from a TRVHTMLSaveProperties object, and the helpers then read them to choose between
 * HTML and XHTML, UTF-8 and ANSI. Font tags are written as differences from a surrounding font, so
 * each closing call needs the same arguments as its opening call. Pictures go through a list of
 * those already saved, which hands back a known location or calls RVSavePicture and records the
 * result. File numbering runs on through one shared counter, ImgSaveNo.
 */
#include "RVHTMLSavingData.h"

#include "RVHTMLFuncs.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

// ------------------------------------------------------------------ options

TRVHTMLSavingPart RVSavingPartOf(TRVSaveOptions aOptions) {
  // The bits are tested in this order, so with several set the middle part wins over the first,
  // and the first over the last. With none set the document is complete.
  if (aOptions & rvsoMiddleOnly) return TRVHTMLSavingPart::rvhtmlspMiddle;
  if (aOptions & rvsoFirstOnly) return TRVHTMLSavingPart::rvhtmlspFirst;
  if (aOptions & rvsoLastOnly) return TRVHTMLSavingPart::rvhtmlspLast;
  return TRVHTMLSavingPart::rvhtmlspComplete;
}

// The flag fixes the default of the image options for this object, and it is kept because
// StoredProperties needs it to tell a default value from a changed one.
TRVHTMLSaveProperties::TRVHTMLSaveProperties(bool aPreferInlineImages)
    : FImageOptions(aPreferInlineImages ? TRVHTMLSaveImageOptions(rvhtmlsioInlineImages) : 0u), FPreferInlineImages(aPreferInlineImages) {}

// Writes the fields directly instead of going through the setters. FPreferInlineImages is copied
// too, so the default that FImageOptions is compared with moves together with the value.
void TRVHTMLSaveProperties::Assign(const TRVHTMLSaveProperties& s) {
  FEncoding = s.FEncoding;
  FEncodingStr = s.FEncodingStr;
  FHTMLVersion = s.FHTMLVersion;
  FHTMLSavingType = s.FHTMLSavingType;
  FImageOptions = s.FImageOptions;
  FCSSSavingType = s.FCSSSavingType;
  FCSSOptions = s.FCSSOptions;
  FListMarkerSavingType = s.FListMarkerSavingType;
  FDefault0Style = s.FDefault0Style;
  FImagesPrefix = s.FImagesPrefix;
  FCheckpointsPrefix = s.FCheckpointsPrefix;
  FExtraStyles = s.FExtraStyles;
  FExternalCSSFileName = s.FExternalCSSFileName;
  FUseCheckpointNames = s.FUseCheckpointNames;
  FSaveHeaderAndFooter = s.FSaveHeaderAndFooter;
  FPreferInlineImages = s.FPreferInlineImages;
}

void TRVHTMLSaveProperties::SetEncoding(TRVHTMLEncoding v) { Set(FEncoding, v); }
void TRVHTMLSaveProperties::SetEncodingStr(const QString& v) { Set(FEncodingStr, v); }
void TRVHTMLSaveProperties::SetHTMLVersion(TRVHTMLVersion v) { Set(FHTMLVersion, v); }
void TRVHTMLSaveProperties::SetHTMLSavingType(TRVHTMLSavingType v) { Set(FHTMLSavingType, v); }
void TRVHTMLSaveProperties::SetImageOptions(TRVHTMLSaveImageOptions v) { Set(FImageOptions, v); }
void TRVHTMLSaveProperties::SetCSSSavingType(TRVCSSSavingType v) { Set(FCSSSavingType, v); }
void TRVHTMLSaveProperties::SetCSSOptions(TRVHTMLCSSSaveOptions v) { Set(FCSSOptions, v); }
void TRVHTMLSaveProperties::SetListMarkerSavingType(TRVHTMLListMarkerSavingType v) { Set(FListMarkerSavingType, v); }
void TRVHTMLSaveProperties::SetDefault0Style(bool v) { Set(FDefault0Style, v); }
void TRVHTMLSaveProperties::SetSaveHeaderAndFooter(bool v) { Set(FSaveHeaderAndFooter, v); }
void TRVHTMLSaveProperties::SetUseCheckpointNames(bool v) { Set(FUseCheckpointNames, v); }
void TRVHTMLSaveProperties::SetImagesPrefix(const QString& v) { Set(FImagesPrefix, v); }
void TRVHTMLSaveProperties::SetCheckpointsPrefix(const QString& v) { Set(FCheckpointsPrefix, v); }
void TRVHTMLSaveProperties::SetExtraStyles(const QString& v) { Set(FExtraStyles, v); }
void TRVHTMLSaveProperties::SetExternalCSSFileName(const QString& v) { Set(FExternalCSSFileName, v); }

// Returns the names of the properties whose values differ from their defaults. The literals
// compared here must agree with the initial values of the fields, or a default would be listed or
// a changed value left out.
QStringList TRVHTMLSaveProperties::StoredProperties() const {
  QStringList out;
  auto add = [&](bool aStored, const char* aName) {
    if (aStored) out << QLatin1String(aName);
  };
  add(FEncoding != TRVHTMLEncoding::rvhtmleUTF8, "Encoding");
  add(!FEncodingStr.isEmpty(), "EncodingStr");
  add(FHTMLVersion != TRVHTMLVersion::rvhtmlvHTML, "HTMLVersion");
  add(FHTMLSavingType != TRVHTMLSavingType::rvhtmlstNormal, "HTMLSavingType");
  // The default depends on the constructor flag: an object that prefers inline images lists
  // ImageOptions when it is 0, while one that does not lists it when it is anything but 0.
  add(FImageOptions != (FPreferInlineImages ? TRVHTMLSaveImageOptions(rvhtmlsioInlineImages) : 0u), "ImageOptions");
  add(FCSSSavingType != TRVCSSSavingType::rvcssstStyleSheet, "CSSSavingType");
  add(FCSSOptions != 0, "CSSOptions");
  add(FListMarkerSavingType != TRVHTMLListMarkerSavingType::rvhtmlmstNormal, "ListMarkerSavingType");
  add(FDefault0Style, "Default0Style");
  add(FSaveHeaderAndFooter, "SaveHeaderAndFooter");
  add(!FUseCheckpointNames, "UseCheckpointNames");
  add(FImagesPrefix != QLatin1String("img"), "ImagesPrefix");
  add(FCheckpointsPrefix != QLatin1String("cp"), "CheckpointsPrefix");
  add(!FExtraStyles.isEmpty(), "ExtraStyles");
  add(!FExternalCSSFileName.isEmpty(), "ExternalCSSFileName");
  return out;
}

// ------------------------------------------------------------------ saving data

TRVHTMLSavingData::TRVHTMLSavingData() = default;
TRVHTMLSavingData::~TRVHTMLSavingData() = default;

// Makes a copy for work that reports to aLog. The log is held by address, so it must outlive the
// copy. FSharedImages is not among the copied members and starts out empty; SaveSharedImage does
// not use it while Away is set.
TRVHTMLSavingData::TRVHTMLSavingData(const TRVHTMLSavingData& f, TRVHTMLAwayLog& aLog)
    : FListBullets(f.FListBullets),
      FListIndexes(f.FListIndexes),
      Path(f.Path),
      ImagesPrefix(f.ImagesPrefix),
      CheckpointsPrefix(f.CheckpointsPrefix),
      Title(f.Title),
      Description(f.Description),
      Author(f.Author),
      ExtraStyles(f.ExtraStyles),
      ExternalCSSFileName(f.ExternalCSSFileName),
      EncodingStr(f.EncodingStr),
      Encoding(f.Encoding),
      HTMLVersion(f.HTMLVersion),
      HTMLSavingType(f.HTMLSavingType),
      ImageOptions(f.ImageOptions),
      CSSSavingType(f.CSSSavingType),
      CSSOptions(f.CSSOptions),
      ListMarkerSavingType(f.ListMarkerSavingType),
      Default0Style(f.Default0Style),
      UseCheckpointNames(f.UseCheckpointNames),
      SaveHeaderAndFooter(f.SaveHeaderAndFooter),
      LeftMargin(f.LeftMargin),
      TopMargin(f.TopMargin),
      RightMargin(f.RightMargin),
      BottomMargin(f.BottomMargin),
      ImgSaveNo(f.ImgSaveNo),
      CurrentFileColor(f.CurrentFileColor),
      Indent(f.Indent),
      IndentStep(f.IndentStep),
      CSSIndentStep(f.CSSIndentStep),
      Level(f.Level),
      BiDiMode(f.BiDiMode),
      PercentEncodedURL(f.PercentEncodedURL),
      ImageList(f.ImageList),
      CheckpointNo(f.CheckpointNo),
      NoteIndexes(f.NoteIndexes),
      NoteNumbers(f.NoteNumbers),
      Notes(f.Notes),
      Away(&aLog) {}

// Translates the option bits into the separate settings. HTMLSavingType, EncodingStr, the two
// prefixes, ExtraStyles and ExternalCSSFileName have no bit here and keep the values they had.
void TRVHTMLSavingData::AssignHTMLOptions(TRVSaveOptions o) {
  // Both option sets are rebuilt from zero, so flags left from an earlier assignment do not
  // survive.
  ImageOptions = 0;
  if (o & rvsoOverrideImages) ImageOptions |= rvhtmlsioOverrideImages;
  if (o & rvsoImageSizes) ImageOptions |= rvhtmlsioImageSizes;
  if (o & rvsoUseItemImageFileNames) ImageOptions |= rvhtmlsioUseItemImageFileNames;
  if (o & rvsoInlineImages) ImageOptions |= rvhtmlsioInlineImages;
  CSSOptions = 0;
  if (o & rvsoForceNonTextCSS) CSSOptions |= rvcsssoForceNonTextCSS;
  if (o & rvsoNoDefCSSStyle) CSSOptions |= rvcsssoNoDefCSSStyle;
  Default0Style = o & rvsoDefault0Style;
  UseCheckpointNames = o & rvsoUseCheckpointsNames;
  ListMarkerSavingType =
      (o & rvsoMarkersAsText) ? TRVHTMLListMarkerSavingType::rvhtmlmstAsText : TRVHTMLListMarkerSavingType::rvhtmlmstNormal;
  CSSSavingType = (o & rvsoInlineCSS) ? TRVCSSSavingType::rvcssstInline : TRVCSSSavingType::rvcssstStyleSheet;
  HTMLVersion = (o & rvsoXHTML) ? TRVHTMLVersion::rvhtmlvXHTML : TRVHTMLVersion::rvhtmlvHTML;
  Encoding = (o & rvsoUTF8) ? TRVHTMLEncoding::rvhtmleUTF8 : TRVHTMLEncoding::rvhtmleANSI;
  SaveHeaderAndFooter = o & rvsoHeaderFooter;
}

// Unlike AssignHTMLOptions, this replaces the encoding name, saving type, prefixes and extra
// styles as well, so of the two calls the later one decides the settings they share.
void TRVHTMLSavingData::AssignProps(const TRVHTMLSaveProperties& p) {
  Encoding = p.Encoding();
  EncodingStr = p.EncodingStr();
  HTMLVersion = p.HTMLVersion();
  HTMLSavingType = p.HTMLSavingType();
  ImageOptions = p.ImageOptions();
  CSSSavingType = p.CSSSavingType();
  CSSOptions = p.CSSOptions();
  ListMarkerSavingType = p.ListMarkerSavingType();
  Default0Style = p.Default0Style();
  UseCheckpointNames = p.UseCheckpointNames();
  SaveHeaderAndFooter = p.SaveHeaderAndFooter();
  ImagesPrefix = p.ImagesPrefix();
  CheckpointsPrefix = p.CheckpointsPrefix();
  ExtraStyles = p.ExtraStyles();
  ExternalCSSFileName = p.ExternalCSSFileName();
}

// A saving type other than normal gives up CSS unless rvcsssoForceNonTextCSS asks for it.
bool TRVHTMLSavingData::UseCSS() const {
  return HTMLSavingType == TRVHTMLSavingType::rvhtmlstNormal || (CSSOptions & rvcsssoForceNonTextCSS);
}

// Both conditions are needed: normal saving with list markers in their normal form does not count
// as strict, and neither does text markers with another saving type.
bool TRVHTMLSavingData::IsStrict() const {
  return HTMLSavingType == TRVHTMLSavingType::rvhtmlstNormal &&
         ListMarkerSavingType == TRVHTMLListMarkerSavingType::rvhtmlmstAsText;
}

// Markers as text and the default style are separate settings here, but the style sheet writer
// takes them as bits, so they are folded into one set with the CSS option.
TRVSaveCSSOptions TRVHTMLSavingData::GetCSSOptions() const {
  TRVSaveCSSOptions o = 0;
  if (CSSOptions & rvcsssoNoDefCSSStyle) o |= rvcssNoDefCSSStyle;
  if (Default0Style) o |= rvcssDefault0Style;
  if (ListMarkerSavingType == TRVHTMLListMarkerSavingType::rvhtmlmstAsText) o |= rvcssMarkersAsText;
  return o;
}

// An explicit encoding name wins over the Encoding setting. For ANSI the name comes from the
// charset of the first text style, and a style sheet without text styles gives an empty result,
// which callers must expect.
QByteArray TRVHTMLSavingData::GetHTMLEncoding(const TRVStyle& aStyle) const {
  if (!EncodingStr.isEmpty()) return RVUnicodeToCodePage(EncodingStr, 0);
  if (Encoding == TRVHTMLEncoding::rvhtmleANSI)
    return aStyle.TextStyles.Count() > 0 ? CharsetToHTMLName(aStyle.TextStyles[0].Charset) : QByteArray();
  return "utf-8";
}

QByteArray TRVHTMLSavingData::ToOutput(const QString& aText, int aCodePage) const {
  return RVToOutput(aText, IsUTF8(), aCodePage);
}

// XHTML needs empty elements to be closed, so a tag such as br ends in " /" there and gets nothing
// in HTML.
QByteArray TRVHTMLSavingData::GetEndingSlash() const { return IsXHTML() ? " /" : ""; }

// XHTML requires quotes around attribute values and HTML does not: 5 is written with quotes in the
// first case and bare in the second.
QByteArray TRVHTMLSavingData::GetIntAttrVal(int v) const {
  return IsXHTML() ? '"' + QByteArray::number(v) + '"' : QByteArray::number(v);
}

QString TRVHTMLSavingData::GetIntAttrVal2(int v) const { return QString::fromLatin1(GetIntAttrVal(v)); }

// XHTML has no attributes without a value, so nowrap becomes nowrap="nowrap" there and stays a
// bare word in HTML.
QByteArray TRVHTMLSavingData::GetNoValueAttribute(const QByteArray& a) const {
  return IsXHTML() ? a + "=\"" + a + '"' : a;
}

// An empty value counts as absent, just like one equal to the default. The value is inserted as it
// is, so the caller must have escaped and encoded it. The leading space lets results be joined
// directly after a tag name.
QByteArray TRVHTMLSavingData::AddAttribute(const QByteArray& aName, const QByteArray& aValue,
                                           const QByteArray& aDefValue) const {
  if (aValue.isEmpty() || aValue == aDefValue) return {};
  return ' ' + aName + "=\"" + aValue + '"';
}

// Zero is an ordinary value here: 0 with default 0 gives nothing, but 0 with default 1 is written,
// since its text "0" is not empty.
QByteArray TRVHTMLSavingData::AddIntAttribute(const QByteArray& aName, int aValue, int aDefValue) const {
  return AddAttribute(aName, QByteArray::number(aValue), QByteArray::number(aDefValue));
}

// The quotes come from ColorToHTMLHex, which is asked for a quoted value, so none are added around
// it. The colour clNone produces no attribute.
QByteArray TRVHTMLSavingData::AddColorAttribute(const QByteArray& aName, TRVColor aValue) const {
  if (aValue == clNone) return {};
  return ' ' + aName + '=' + ColorToHTMLHex(aValue, true);
}

QByteArray TRVHTMLSavingData::AddColorAttributeDef(const QByteArray& aName, TRVColor aValue, TRVColor aDef) const {
  return aValue == aDef ? QByteArray() : AddColorAttribute(aName, aValue);
}

// Unlike AddAttribute, an empty value is written when the default is not empty. Escaping works on
// the Unicode text and therefore comes before the conversion to the output encoding.
QByteArray TRVHTMLSavingData::AddStrAttribute(const TRVStyle& aStyle, const QByteArray& aName, const QString& aValue,
                                              const QString& aDefValue) const {
  if (aValue == aDefValue) return {};
  return ' ' + aName + "=\"" + ToOutput(EscapeHTMLAttrValue(aValue), aStyle.DefCodePage) + '"';
}

namespace {

// An explicit subscript or superscript setting decides alone; the vertical shift counts only when
// that setting is normal. A shift of -20 then means subscript, 20 superscript, and 0 neither, so
// IsSub and IsSuper cannot both hold.
bool IsSub(const TFontInfo& f) {
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) return true;
  return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssNormal && f.VShift < 0;
}
bool IsSuper(const TFontInfo& f) {
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) return true;
  return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssNormal && f.VShift > 0;
}

// The three arrays run in parallel: a bit and its two tags share an index, and that order also
// sets the nesting of the tags.
const quint8 kStyleBits[4] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
const char* const kOpen[4] = {"<b>", "<i>", "<u>", "<s>"};
const char* const kClose[4] = {"</b>", "</i>", "</u>", "</s>"};

// Closing tags for the bits in aClose (s, u, i, b), then opening tags for
// the bits in aOpen (b, i, u, s).
QByteArray SwitchStyleTags(quint8 aClose, quint8 aOpen) {
  // Closing runs backwards through the arrays and opening runs forwards, so tags opened by one
  // call are closed innermost first by another. Bold and italic open as b, i and close as i, b.
  QByteArray out;
  for (int i = 3; i >= 0; --i)
    if (aClose & kStyleBits[i]) out += kClose[i];
  for (int i = 0; i < 4; ++i)
    if (aOpen & kStyleBits[i]) out += kOpen[i];
  return out;
}

// The part of a font that the tags depend on, so that text fonts and list marker fonts can share
// the same comparison and output code.
struct FontTagFacts {
  int SizeDouble;
  TRVColor Color;
  QString Name;
  quint8 Style;
};

// Builds the font tag for f inside surroundings of font n. In relative mode only differing
// attributes are written, and with no difference the result is empty, without a tag. Otherwise
// size, colour and face are all written. With aCompareName off, a relative tag leaves the face out
// even when the names differ.
QString FontAttributes(const TRVHTMLSavingData& sd, const FontTagFacts& f, const FontTagFacts& n, bool aRelative,
                       bool aCompareName) {
  QString attrs;
  // The size is stored doubled, so 24 is passed on as 12 points before it is mapped to an HTML
  // size.
  if (!aRelative || f.SizeDouble != n.SizeDouble)
    attrs += QStringLiteral(" size=") + sd.GetIntAttrVal2(PointsToHTMLFontSize(f.SizeDouble / 2));
  if (!aRelative || f.Color != n.Color)
    attrs += QStringLiteral(" color=") + QString::fromLatin1(ColorToHTMLHex(f.Color, true));
  if (!aRelative || (aCompareName && f.Name.compare(n.Name, Qt::CaseInsensitive) != 0))
    attrs += QStringLiteral(" face=\"") + EscapeHTMLAttrValue(f.Name) + QLatin1Char('"');
  return attrs.isEmpty() ? QString() : QStringLiteral("<font") + attrs + QLatin1Char('>');
}

// Must test the same three differences as FontAttributes in relative mode. It decides whether a
// closing font tag is written, and a mismatch would leave tags unbalanced.
bool FontDiffers(const FontTagFacts& f, const FontTagFacts& n, bool aCompareName) {
  return f.SizeDouble != n.SizeDouble || f.Color != n.Color ||
         (aCompareName && f.Name.compare(n.Name, Qt::CaseInsensitive) != 0);
}

FontTagFacts Facts(const TFontInfo& f) { return {f.SizeDouble, f.Color, f.FontName, f.Style}; }
FontTagFacts Facts(const TRVMarkerFont& f) { return {f.SizeDouble, f.Color, f.FontName, f.Style}; }

}  // namespace

// Opens the tags for a run in font s inside surroundings of font n. Style tags of n that s lacks
// are closed first. For s bold and italic in n bold and underlined, the output closes u and opens
// i, leaving b alone. The sub or sup tag comes last, as the innermost one.
QString TRVHTMLSavingData::OpenFontTag(const TFontInfo& s, const TFontInfo& n, bool aRelative) const {
  QString out = FontAttributes(*this, Facts(s), Facts(n), aRelative, true);
  const quint8 sb = s.Style & 0xF, nb = n.Style & 0xF;
  out += QString::fromLatin1(aRelative ? SwitchStyleTags(nb & ~sb, sb & ~nb) : SwitchStyleTags(0, sb));
  if (IsSub(s)) out += QStringLiteral("<sub>");
  else if (IsSuper(s)) out += QStringLiteral("<sup>");
  return out;
}

// Undoes OpenFontTag in reverse order: sub or sup, then the style tags, then the font tag. In the
// bold and italic example it closes i and opens u again, which restores the surroundings. A tag
// that is not relative was written in full, so its font tag is closed without a comparison.
QByteArray TRVHTMLSavingData::CloseFontTag(const TFontInfo& s, const TFontInfo& n, bool aRelative) const {
  QByteArray out;
  if (IsSub(s)) out += "</sub>";
  else if (IsSuper(s)) out += "</sup>";
  const quint8 sb = s.Style & 0xF, nb = n.Style & 0xF;
  out += aRelative ? SwitchStyleTags(sb & ~nb, nb & ~sb) : SwitchStyleTags(sb, 0);
  if (!aRelative || FontDiffers(Facts(s), Facts(n), true)) out += "</font>";
  return out;
}

// Relative variant in which aColor replaces the font's own colour, both in the comparison and in
// the output. It writes no sub or sup tag.
QString TRVHTMLSavingData::OpenFontTag2(const TFontInfo& f, TRVColor aColor, const TFontInfo& n,
                                        bool aCompareName) const {
  FontTagFacts facts = Facts(f);
  facts.Color = aColor;
  const quint8 sb = f.Style & 0xF, nb = n.Style & 0xF;
  return FontAttributes(*this, facts, Facts(n), true, aCompareName) +
         QString::fromLatin1(SwitchStyleTags(nb & ~sb, sb & ~nb));
}

// Needs the same aColor and aCompareName as the opening call, since the closing font tag depends
// on comparing them again.
QByteArray TRVHTMLSavingData::CloseFontTag2(const TFontInfo& f, TRVColor aColor, const TFontInfo& n,
                                            bool aCompareName) const {
  FontTagFacts facts = Facts(f);
  facts.Color = aColor;
  const quint8 sb = f.Style & 0xF, nb = n.Style & 0xF;
  QByteArray out = SwitchStyleTags(sb & ~nb, nb & ~sb);
  if (FontDiffers(facts, Facts(n), aCompareName)) out += "</font>";
  return out;
}

// The same relative scheme for the font of a list marker set against a text font; CloseFontTag3 is
// its counterpart.
QString TRVHTMLSavingData::OpenFontTag3(const TRVMarkerFont& f, const TFontInfo& n, bool aCompareName) const {
  QString out = FontAttributes(*this, Facts(f), Facts(n), true, aCompareName);
  const quint8 sb = f.Style & 0xF, nb = n.Style & 0xF;
  return out + QString::fromLatin1(SwitchStyleTags(nb & ~sb, sb & ~nb));
}

QByteArray TRVHTMLSavingData::CloseFontTag3(const TRVMarkerFont& f, const TFontInfo& n, bool aCompareName) const {
  const quint8 sb = f.Style & 0xF, nb = n.Style & 0xF;
  QByteArray out = SwitchStyleTags(sb & ~nb, nb & ~sb);
  if (FontDiffers(Facts(f), Facts(n), aCompareName)) out += "</font>";
  return out;
}

// Each call needs a matching EndSavingSubDoc with the same aChangeIndent, or Level and the indent
// stay shifted for the rest of the output.
void TRVHTMLSavingData::BeginSavingSubDoc(bool aChangeIndent) {
  ++Level;
  if (aChangeIndent) IncIndent();
}

void TRVHTMLSavingData::EndSavingSubDoc(bool aChangeIndent) {
  --Level;
  if (aChangeIndent) DecIndent();
}

// Switches to inline CSS for a stretch of output and returns the previous mode, which the caller
// must hand to EndInlineStyles. Because the old value is returned and not stored, such stretches
// can be nested.
TRVCSSSavingType TRVHTMLSavingData::BeginInlineStyles() {
  TRVCSSSavingType old = CSSSavingType;
  CSSSavingType = TRVCSSSavingType::rvcssstInline;
  return old;
}

void TRVHTMLSavingData::EndInlineStyles(TRVCSSSavingType aOldValue) { CSSSavingType = aOldValue; }

QString TRVHTMLSavingData::SaveSharedImage(const TRVImageList* aImageList, int aImageIndex,
                                           const TRVGraphicRef* aGraphic, TCustomRVData* aData, int aItemNo,
                                           TRVColor aBackgroundColor) {
  // The check comes before anything is written, so neither the counter nor the list of shared
  // pictures changes on this path. The caller gets an empty location and the log is marked.
  if (Away) {  // a saved picture counts and names files: only the saving thread
    Away->Refused = true;
    return {};
  }
  return FSharedImages.SaveSharedImage(aImageList, aImageIndex, aGraphic, aBackgroundColor, aData, aItemNo, Path,
                                       ImagesPrefix, ImgSaveNo, ImageOptions & rvhtmlsioOverrideImages,
                                       ImageOptions & rvhtmlsioInlineImages, TRVSaveFormat::rvsfHTML);
}

// ------------------------------------------------------------------ pictures

QByteArray TRVGraphicRef::Key() const {
  // A picture with neither data nor name has an empty key, the same one that FindItem and
  // SaveSharedImage use when there is no picture. Otherwise the key combines the name with the
  // size and hash of the data, and the zero byte keeps the name apart from the numbers.
  if (Data.isEmpty() && Name.isEmpty()) return {};
  return Name.toUtf8() + '\0' + QByteArray::number(Data.size()) + ':' + QByteArray::number(qHash(Data));
}

// Formats whose bytes RVSavePicture passes to a web page unchanged; other formats are converted
// for it.
bool RVIsWebNativeFormat(const QString& aFormat) {
  static const char* const native[] = {"png", "jpg", "jpeg", "gif", "svg", "webp"};
  for (const char* f : native)
    if (aFormat.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return true;
  return false;
}

namespace {

// Looks at the pixels, because an image can have an alpha channel and still be fully opaque. One
// pixel with alpha below 255 is enough.
bool HasTransparentPixels(const QImage& aImage) {
  if (aImage.isNull() || !aImage.hasAlphaChannel()) return false;
  // The conversion makes every pixel a 32-bit QRgb, which the cast of the scan line below relies
  // on.
  QImage img = aImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) < 255) return true;
  }
  return false;
}

// The stated format is tried first. If it is wrong or unknown to Qt, the second load detects the
// format from the content; a null image means that both failed.
QImage DecodeGraphic(const TRVGraphicRef& g) {
  QImage img;
  img.loadFromData(g.Data, g.Format.isEmpty() ? nullptr : g.Format.toLatin1().constData());
  if (img.isNull()) img.loadFromData(g.Data);
  return img;
}

// A colour keeps red in its lowest byte, so 0x0000FF is pure red. White stands in for clNone,
// since an opaque picture needs some background.
QColor BackQColor(TRVColor aBackColor) {
  TRVColor c = aBackColor == clNone ? clWhite : RVColorToRGB(aBackColor);
  return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QByteArray Encode(const QImage& aImage, const char* aFormat) {
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  aImage.save(&buf, aFormat);
  return data;
}

// Asks Qt once and keeps the answer, as the list of formats depends on the installed plugins.
bool HaveJpegWriter() {
  static const bool have = QImageWriter::supportedImageFormats().contains("jpeg");
  return have;
}

// Two formats have a MIME name that differs from their extension: jpg becomes image/jpeg and svg
// becomes image/svg+xml. For the rest the extension is used, as in image/png.
QString MimeOf(const QString& aFormat) {
  QString f = aFormat.toLower();
  if (f == QLatin1String("jpg") || f == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
  if (f == QLatin1String("svg")) return QStringLiteral("image/svg+xml");
  return QStringLiteral("image/") + f;
}

}  // namespace

// SVG counts as transparent without being decoded. Other pictures are decoded and scanned, which
// is costly for large ones; data that cannot be decoded counts as opaque.
bool RVIsTransparentGraphic(const TRVGraphicRef& aGraphic) {
  if (aGraphic.Data.isEmpty()) return false;
  if (aGraphic.Format.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0) return true;
  return HasTransparentPixels(DecodeGraphic(aGraphic));
}

// Saves one picture and returns the location to write into the document: what the hook supplied, a
// data URL, or a file name. A picture without usable content becomes a single pixel in the back
// colour, except for a background, which gives an empty location.
QString RVSavePicture(TCustomRVData* aData, TRVSaveFormat aFormat, const QString& aImgSavePrefix,
                      const QString& aPath, int& aImgSaveNo, bool aOverrideFiles, bool aInlineImages,
                      TRVColor aBackColor, const TRVGraphicRef& aGraphic, bool aIsBackground) {
  // The hook runs before any decoding or numbering. If it clears doDefault, its location is
  // returned as it stands, even when empty.
  if (aData) {
    if (TRVSaveHooks* hooks = RVSaveHooksOf(*aData); hooks && hooks->OnSaveImage2) {
      QString location;
      bool doDefault = true;
      hooks->OnSaveImage2(aGraphic.Data, aGraphic.Format, aFormat, aPath, aImgSavePrefix, aImgSaveNo, location,
                          doDefault);
      if (!doDefault) return location;
    }
  }
  const bool web = aFormat == TRVSaveFormat::rvsfHTML || aFormat == TRVSaveFormat::rvsfMarkdown;
  QByteArray data = aGraphic.Data;
  QString ext = aGraphic.Format.toLower();
  bool empty = data.isEmpty();
  // Native pictures bound for the web skip decoding and keep their bytes. Other saves decode the
  // picture to see whether it has any content, and only a web save then replaces its data.
  if (!empty && (!RVIsWebNativeFormat(ext) || !web)) {
    QImage img = DecodeGraphic(aGraphic);
    empty = img.isNull() || img.width() == 0 || img.height() == 0;
    if (!empty && web && !RVIsWebNativeFormat(ext)) {
      // The JPEG and BMP output carries no transparency, so the picture is first painted over the
      // back colour.
      QImage flat(img.size(), QImage::Format_RGB32);
      flat.fill(BackQColor(aBackColor));
      // The painter is a temporary that ends with this statement, so painting is finished before
      // the image is encoded.
      QPainter(&flat).drawImage(0, 0, img);
      const bool jpeg = HaveJpegWriter();
      data = Encode(flat, jpeg ? "JPEG" : "BMP");
      ext = jpeg ? QStringLiteral("jpg") : QStringLiteral("bmp");
    }
  }
  if (empty) {
    if (aIsBackground) return {};
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(BackQColor(aBackColor));
    data = Encode(pixel, "PNG");
    ext = QStringLiteral("png");
  }
  // Reached only in saves that are not for the web: a web save has already given a picture without
  // a format name a new extension or the placeholder's png.
  if (ext.isEmpty()) ext = QStringLiteral("png");
  // An inline picture takes no number and touches no file, so aImgSaveNo stays as it was.
  if (aInlineImages && web)
    return QStringLiteral("data:") + MimeOf(ext) + QStringLiteral(";base64,") + QString::fromLatin1(data.toBase64());

  // A prefix that starts with a slash is a full path of its own, so aPath is not put in front of
  // it.
  const bool absolute = aImgSavePrefix.startsWith(QLatin1Char('/'));
  QString fullPrefix = absolute ? aImgSavePrefix : aPath + aImgSavePrefix;
  QString fileName;
  int no = aImgSaveNo;
  for (;;) {
    // The counter holds the last number used, so the search starts one above it. From 0 with
    // prefix img, the first try is img1.png; if that exists and may not be overwritten, img2.png
    // follows. With overwriting on, a file that is not writable is still skipped.
    ++no;
    fileName = fullPrefix + QString::number(no) + QLatin1Char('.') + ext;
    QFileInfo info(fileName);
    if (!info.exists() || (aOverrideFiles && info.isWritable())) break;
  }
  // The number is taken before the file is written, so it stays used even if the write throws.
  aImgSaveNo = no;
  QFileInfo target(fileName);
  QDir().mkpath(target.absolutePath());
  QFile f(fileName);
  // A short write counts as a failure just like a file that cannot be opened.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
    throw ERichTextError(QStringLiteral("Cannot write the picture file \"%1\"").arg(fileName));
  f.close();
  // The location: the folder part of the prefix, then the file name.
  int slash = aImgSavePrefix.lastIndexOf(QLatin1Char('/'));
  // The prefix pics/img with number 3 gives pics/img3.png. aPath is left out, so the location is
  // relative to it.
  QString folder = slash >= 0 ? aImgSavePrefix.left(slash + 1) : QString();
  return folder + target.fileName();
}

// ------------------------------------------------------------------ shared pictures

bool TRVSharedImageSaveInfo::IsEqual(const TRVImageList* aImageList, int aImageIndex, const QByteArray& aGraphicKey,
                                     bool aIgnoreBackColor, TRVColor aBackColor) const {
  // Image lists are compared by address, not by content. The back colour is disregarded when it
  // did not influence the saved pixels, so one file can serve several backgrounds.
  return ImageList == aImageList && ImageIndex == aImageIndex && GraphicKey == aGraphicKey &&
         (aIgnoreBackColor || BackColor == aBackColor);
}

// Does not look for duplicates; SaveSharedImage calls it only after FindItem has found nothing.
void TRVSharedImageSaveInfoList::Add(const TRVImageList* aImageList, int aImageIndex, const QByteArray& aGraphicKey,
                                     TRVColor aBackColor, const QString& aLocation) {
  auto info = std::make_unique<TRVSharedImageSaveInfo>();
  info->ImageList = aImageList;
  info->ImageIndex = aImageIndex;
  info->GraphicKey = aGraphicKey;
  info->BackColor = aBackColor;
  info->Location = aLocation;
  FItems.push_back(std::move(info));
}

namespace {

// The image of an image list as a picture: its own pixels when it is
// transparent (then the back colour plays no part), else composed onto the
// back colour.
struct ImageListPicture {
  bool Transparent = false;
  QImage Image;
};

// A missing list or an index out of range leaves the image null, which also counts as not
// transparent.
ImageListPicture ImageListImage(const TRVImageList* aList, int aIndex) {
  ImageListPicture p;
  if (aList && aIndex >= 0 && aIndex < aList->Count()) p.Image = aList->Images[aIndex];
  p.Transparent = HasTransparentPixels(p.Image);
  return p;
}

// Tells whether the saved file would be the same for every back colour. That holds for a
// transparent picture that keeps its own pixels. It does not hold where the picture is flattened
// onto the colour, nor for an empty one, whose placeholder pixel has that colour.
bool IgnoresBackColor(const TRVImageList* aList, int aIndex, const TRVGraphicRef* aGraphic, TRVSaveFormat aFormat) {
  const bool web = aFormat == TRVSaveFormat::rvsfHTML || aFormat == TRVSaveFormat::rvsfMarkdown;
  if (aList) return web && ImageListImage(aList, aIndex).Transparent;
  if (!aGraphic || aGraphic->Data.isEmpty()) return false;
  return RVIsTransparentGraphic(*aGraphic) && (!web || RVIsWebNativeFormat(aGraphic->Format));
}

}  // namespace

// Returns the index of a reusable entry, or -1. An opaque picture matches only with the same back
// colour, so saving it on white and then on red makes two entries.
int TRVSharedImageSaveInfoList::FindItem(const TRVImageList* aImageList, int aImageIndex,
                                         const TRVGraphicRef* aGraphic, TRVColor aBackColor,
                                         TRVSaveFormat aFormat) const {
  const QByteArray key = aGraphic ? aGraphic->Key() : QByteArray();
  for (int i = 0; i < Count(); ++i) {
    const auto& it = *FItems[size_t(i)];
    if (it.ImageList != aImageList || it.ImageIndex != aImageIndex || it.GraphicKey != key) continue;
    // A negative value means not yet worked out. The answer may require decoding the picture, so
    // it is computed at the first lookup that reaches this entry and then kept in it.
    if (it.IgnoresBackColor < 0) it.IgnoresBackColor = IgnoresBackColor(aImageList, aImageIndex, aGraphic, aFormat);
    if (it.IsEqual(aImageList, aImageIndex, key, it.IgnoresBackColor, aBackColor)) return i;
  }
  return -1;
}

// An empty result can mean that there is no entry or that an empty location was recorded; FindItem
// tells the two apart.
QString TRVSharedImageSaveInfoList::FindLocation(const TRVImageList* aImageList, int aImageIndex,
                                                 const TRVGraphicRef* aGraphic, TRVColor aBackColor,
                                                 TRVSaveFormat aFormat) const {
  int i = FindItem(aImageList, aImageIndex, aGraphic, aBackColor, aFormat);
  return i >= 0 ? FItems[size_t(i)]->Location : QString();
}

QString TRVSharedImageSaveInfoList::SaveSharedImage(const TRVImageList* aImageList, int aImageIndex,
                                                    const TRVGraphicRef* aGraphic, TRVColor aBackColor,
                                                    TCustomRVData* aData, int aItemNo, const QString& aPath,
                                                    const QString& aImgSavePrefix, int& aImgSaveNo,
                                                    bool aOverrideFiles, bool aInlineImages,
                                                    TRVSaveFormat aFormat) {
  Q_UNUSED(aItemNo);
  int found = FindItem(aImageList, aImageIndex, aGraphic, aBackColor, aFormat);
  // A repeated picture returns here, so it is written once, takes one number and calls the hook
  // once.
  if (found >= 0) return FItems[size_t(found)]->Location;
  QString location;
  if (aImageList) {
    ImageListPicture p = ImageListImage(aImageList, aImageIndex);
    // Images in a list are taken as drawn for 96 pixels per inch and scaled to the style's
    // resolution: 16 pixels at 144 become 24. Without a style or with a value of 0 or less, the
    // size stays the same.
    int ppi = 96;
    if (aData)
      if (TRVStyle* st = aData->GetRVStyle()) ppi = st->UnitsPixelsPerInch > 0 ? st->UnitsPixelsPerInch : 96;
    TRVGraphicRef g;
    g.Format = QStringLiteral("png");
    // For a null image g.Data stays empty, and RVSavePicture then saves the one-pixel placeholder.
    if (!p.Image.isNull()) {
      QSize size(p.Image.width() * ppi / 96, p.Image.height() * ppi / 96);
      QImage img = p.Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      // This must follow the same rule as IgnoresBackColor, which assumes that only a transparent
      // list image saved for the web escapes flattening.
      if (!p.Transparent || !(aFormat == TRVSaveFormat::rvsfHTML || aFormat == TRVSaveFormat::rvsfMarkdown)) {
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(BackQColor(aBackColor));
        QPainter(&flat).drawImage(0, 0, img);
        img = flat;
      }
      g.Data = Encode(img, "PNG");
    }
    location = RVSavePicture(aData, aFormat, aImgSavePrefix, aPath, aImgSaveNo, aOverrideFiles, aInlineImages,
                             aBackColor, g, false);
  } else if (aGraphic) {
    location = RVSavePicture(aData, aFormat, aImgSavePrefix, aPath, aImgSaveNo, aOverrideFiles, aInlineImages,
                             aBackColor, *aGraphic, false);
  }
  // Relative locations use slashes; "\\server" and "C:" paths stay as they are.
  const bool keep = location.startsWith(QLatin1String("\\\\")) ||
                    (location.size() >= 2 && location[1] == QLatin1Char(':') && location[0].isLetter());
  if (!keep && !location.startsWith(QLatin1String("data:"))) location.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // The location is recorded after its slashes have been changed, so later lookups return the same
  // text as this call. An empty location is recorded too.
  Add(aImageList, aImageIndex, aGraphic ? aGraphic->Key() : QByteArray(), aBackColor, location);
  return location;
}
