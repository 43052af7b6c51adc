#include "u_Cli_ReportsTemplates.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "Xqv.Cli.Templates.Files.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr TXqvPaperSizeInfo kPaperSizes[XqvPaperSizeCount] = {
    {"A3", 11.6929, 16.5354},         {"A4", 8.2677, 11.6929},        {"A4Small", 8.2677, 11.6929},
    {"A5", 5.8267, 8.2677},           {"B4", 9.8425, 13.8976},        {"B5", 6.9291, 9.8425},
    {"CSheet", 17, 22},               {"DSheet", 22, 34},             {"Env10", 4.125, 9.5},
    {"Env11", 4.5, 10.375},           {"Env12", 4.75, 11},            {"Env14", 5, 11.5},
    {"EnvB4", 9.8425, 13.8976},       {"EnvB5", 6.9291, 9.8425},      {"EnvB6", 6.9291, 4.9212},
    {"EnvC3", 12.7559, 18.0314},      {"EnvC4", 9.1057, 12.7559},     {"EnvC5", 6.3779, 9.0157},
    {"EnvC6", 4.4881, 6.3779},        {"EnvC65", 4.4881, 9.0157},     {"EnvDL", 4.3307, 8.6614},
    {"EnvItaly", 4.3307, 9.0551},     {"EnvMonarch", 3.875, 7.5},     {"EnvPersonal", 3.625, 6.5},
    {"ESheet", 34, 44},               {"Executive", 7.25, 10.5},      {"FanfoldStdGerman", 8.5, 12},
    {"FanfoldUS", 14.875, 11},        {"Folio", 8.5, 13},             {"ISOB4", 9.8425, 13.8976},
    {"Ledger", 17, 11},               {"Legal", 8.5, 14},             {"Letter", 8.5, 11},
    {"LetterSmall", 8.5, 11},         {"Note", 8.5, 11},              {"ps10X14", 10, 14},
    {"ps11X17", 10, 17},              {"Quarto", 8.4645, 10.8267},    {"Statement", 5.5, 8.5},
    {"Tabloid", 11, 17},              {"Custom", 0, 0},
};

const QString kConfig = QStringLiteral("config");
const QString kHeadersAndFooters = QStringLiteral("HeadersAndFooters");
const QString kCoverFile = QStringLiteral("cover.xqc");
constexpr const char* kAlignWords[] = {"left", "right", "center", "justify"};

// Pixels as a 32-bit count: half to even, clamped; not finite gives 0.
int RoundPixels(double aValue) {
  if (!std::isfinite(aValue)) return 0;
  const double r = std::nearbyint(aValue);
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(r);
}

int ClampToInt(qint64 aValue) {
  return int(std::clamp<qint64>(aValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// --- Value forms ---------------------------------------------------------------

bool ReadBool(const TXqvIniDocument& aIni, const QString& aSection, const char* aKey, bool aDefault) {
  QString t;
  bool v = aDefault;
  return aIni.Read(aSection, QLatin1String(aKey), t) && XqvSettingsTextToBool(t.trimmed(), v) ? v : aDefault;
}

int ReadInt(const TXqvIniDocument& aIni, const QString& aSection, const char* aKey, int aDefault) {
  QString t;
  int v = aDefault;
  return aIni.Read(aSection, QLatin1String(aKey), t) && XqvSettingsTextToInteger(t.trimmed(), v) ? v : aDefault;
}

// "." or "," as the decimal separator; only finite numbers.
double ReadFloat(const TXqvIniDocument& aIni, const QString& aSection, const char* aKey, double aDefault) {
  QString t;
  if (!aIni.Read(aSection, QLatin1String(aKey), t)) return aDefault;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  double v = aDefault;
  return XqvSettingsTextToFloat(t, v) && std::isfinite(v) ? v : aDefault;
}

// Absent: aDefault; empty: no colour; unreadable: aDefault.
TColor ReadColor(IXqvServiceHTML& aHtml, const TXqvIniDocument& aIni, const QString& aSection, const char* aKey,
                 TColor aDefault) {
  QString t;
  if (!aIni.Read(aSection, QLatin1String(aKey), t)) return aDefault;
  if (t.trimmed().isEmpty()) return clNone;
  TColor c = aDefault;
  quint8 opacity = 255;
  return aHtml.StringToColorAndOpacity(t, true, c, opacity) ? c : aDefault;
}

void WriteBool(TXqvIniDocument& aIni, const QString& aSection, const char* aKey, bool aValue) {
  aIni.Write(aSection, QLatin1String(aKey), aValue ? QStringLiteral("1") : QStringLiteral("0"));
}

void WriteInt(TXqvIniDocument& aIni, const QString& aSection, const char* aKey, int aValue) {
  aIni.Write(aSection, QLatin1String(aKey), QString::number(aValue));
}

void WriteFloat(TXqvIniDocument& aIni, const QString& aSection, const char* aKey, double aValue) {
  aIni.Write(aSection, QLatin1String(aKey), XqvSettingsFloatToText(aValue));
}

void WriteColor(TXqvIniDocument& aIni, const QString& aSection, const char* aKey, TColor aValue) {
  QString t;
  if (aValue != clNone) {
    const TColor rgb = XqvColorToRGB(aValue);
    t = QStringLiteral("#%1%2%3")
            .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
  }
  aIni.Write(aSection, QLatin1String(aKey), t);
}

std::shared_ptr<IXqvServiceHTML> HtmlService() {
  if (auto svc = xqv::di::GlobalContainer().TryResolve<IXqvServiceHTML>()) return svc;
  static const auto own = std::make_shared<TXqvServiceHTML>();
  return own;
}

void EnsureFolder(const QString& aFolder) {
  if (!QDir().mkpath(aFolder)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(aFolder));
}

}  // namespace

const TXqvPaperSizeInfo& XqvPaperSizeInfo(TXqvPaperSize aSize) {
  const int i = int(aSize);
  return kPaperSizes[i >= 0 && i < XqvPaperSizeCount ? i : int(TXqvPaperSize::Custom)];
}

bool XqvPaperSizeFromName(const QString& aName, TXqvPaperSize& aSize) {
  for (int i = 0; i < XqvPaperSizeCount; ++i)
    if (aName.compare(QLatin1String(kPaperSizes[i].Name), Qt::CaseInsensitive) == 0) {
      aSize = TXqvPaperSize(i);
      return true;
    }
  return false;
}

QString TXqvTemplateIniFile::Folder() const { return QFileInfo(FileName).absolutePath(); }

// --- Page info -------------------------------------------------------------------

TXqvReportTemplatePageInfo::TXqvReportTemplatePageInfo() { Reset(); }

void TXqvReportTemplatePageInfo::Reset() {
  FLandscape = false;
  FFooterFromBottom = 40;
  FHeaderFromTop = 40;
  FMarginBottom = FMarginLeft = FMarginRight = FMarginTop = 80;
  FPaperSize = QStringLiteral("A4");
  FPaperWidthAsInches = FPaperHeightAsInches = 0;
  Recalculate();
}

void TXqvReportTemplatePageInfo::Assign(const TXqvReportTemplatePageInfo& Source) {
  FFooterFromBottom = Source.FFooterFromBottom;
  FHeaderFromTop = Source.FHeaderFromTop;
  FLandscape = Source.FLandscape;
  FMarginBottom = Source.FMarginBottom;
  FMarginLeft = Source.FMarginLeft;
  FMarginRight = Source.FMarginRight;
  FMarginTop = Source.FMarginTop;
  FPaperWidthAsInches = Source.FPaperWidthAsInches;
  FPaperHeightAsInches = Source.FPaperHeightAsInches;
  FPaperSize = Source.FPaperSize;
  Recalculate();
}

void TXqvReportTemplatePageInfo::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  Reset();
  if (!anIniFile) return;
  const TXqvIniDocument& ini = anIniFile->Ini;
  FPaperSize = ini.ReadString(kConfig, QStringLiteral("PageSize"), FPaperSize);
  FPaperWidthAsInches = ReadFloat(ini, kConfig, "PageWidth", FPaperWidthAsInches);
  FPaperHeightAsInches = ReadFloat(ini, kConfig, "PageHeight", FPaperHeightAsInches);
  FLandscape = ReadBool(ini, kConfig, "Landscape", FLandscape);
  FMarginLeft = ReadFloat(ini, kConfig, "MarginLeft", FMarginLeft);
  FMarginTop = ReadFloat(ini, kConfig, "MarginTop", FMarginTop);
  FMarginRight = ReadFloat(ini, kConfig, "MarginRight", FMarginRight);
  FMarginBottom = ReadFloat(ini, kConfig, "MarginBottom", FMarginBottom);
  FHeaderFromTop = ReadFloat(ini, kConfig, "HeaderFromTop", FHeaderFromTop);
  FFooterFromBottom = ReadFloat(ini, kConfig, "FooterFromBottom", FFooterFromBottom);
  Recalculate();
}

void TXqvReportTemplatePageInfo::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  TXqvIniDocument& ini = anIniFile.Ini;
  ini.Write(kConfig, QStringLiteral("PageSize"), FPaperSize);
  WriteFloat(ini, kConfig, "PageWidth", FPaperWidthAsInches);
  WriteFloat(ini, kConfig, "PageHeight", FPaperHeightAsInches);
  WriteBool(ini, kConfig, "Landscape", FLandscape);
  WriteFloat(ini, kConfig, "MarginLeft", FMarginLeft);
  WriteFloat(ini, kConfig, "MarginTop", FMarginTop);
  WriteFloat(ini, kConfig, "MarginRight", FMarginRight);
  WriteFloat(ini, kConfig, "MarginBottom", FMarginBottom);
  WriteFloat(ini, kConfig, "HeaderFromTop", FHeaderFromTop);
  WriteFloat(ini, kConfig, "FooterFromBottom", FFooterFromBottom);
}

void TXqvReportTemplatePageInfo::Recalculate() {
  TXqvPaperSize size = TXqvPaperSize::Custom;
  double width = FPaperWidthAsInches * 96;
  double height = FPaperHeightAsInches * 96;
  if (XqvPaperSizeFromName(FPaperSize, size) && size != TXqvPaperSize::Custom) {
    width = XqvPaperSizeInfo(size).WidthInches * 96;
    height = XqvPaperSizeInfo(size).HeightInches * 96;
  }
  if (FLandscape) std::swap(width, height);
  FCalculatedWidth = width;
  FCalculatedHeight = height;
  FCalculatedDocLeft = FMarginLeft;
  FCalculatedDocRight = width - FMarginRight;
  FCalculatedDocTop = FMarginTop;
  FCalculatedDocBottom = height - FMarginBottom;
  FCalculatedDocLeftRounded = RoundPixels(FCalculatedDocLeft);
  FCalculatedDocTopRounded = RoundPixels(FCalculatedDocTop);
  FCalculatedDocWidthRounded = RoundPixels(FCalculatedDocRight - FCalculatedDocLeft);
  FCalculatedDocHeightRounded = RoundPixels(FCalculatedDocBottom - FCalculatedDocTop);
  const int right = ClampToInt(qint64(FCalculatedDocLeftRounded) + FCalculatedDocWidthRounded);
  FCalculatedHeaderRectRounded = {FCalculatedDocLeftRounded,
                                  std::min(RoundPixels(FHeaderFromTop), RoundPixels(FCalculatedDocTop)), right,
                                  FCalculatedDocTopRounded};
  const int footerBottom = RoundPixels(height - FFooterFromBottom);
  FCalculatedFooterRectRounded = {FCalculatedDocLeftRounded, std::min(footerBottom, RoundPixels(FCalculatedDocBottom)),
                                  right, footerBottom};
}

void TXqvReportTemplatePageInfo::SetAndRecalculate(double& aField, double aValue) {
  if (aField == aValue) return;
  aField = aValue;
  Recalculate();
}

void TXqvReportTemplatePageInfo::SetFooterFromBottom(double aValue) { SetAndRecalculate(FFooterFromBottom, aValue); }
void TXqvReportTemplatePageInfo::SetHeaderFromTop(double aValue) { SetAndRecalculate(FHeaderFromTop, aValue); }
void TXqvReportTemplatePageInfo::SetMarginBottom(double aValue) { SetAndRecalculate(FMarginBottom, aValue); }
void TXqvReportTemplatePageInfo::SetMarginLeft(double aValue) { SetAndRecalculate(FMarginLeft, aValue); }
void TXqvReportTemplatePageInfo::SetMarginRight(double aValue) { SetAndRecalculate(FMarginRight, aValue); }
void TXqvReportTemplatePageInfo::SetMarginTop(double aValue) { SetAndRecalculate(FMarginTop, aValue); }
void TXqvReportTemplatePageInfo::SetPaperHeightAsInches(double aValue) { SetAndRecalculate(FPaperHeightAsInches, aValue); }
void TXqvReportTemplatePageInfo::SetPaperWidthAsInches(double aValue) { SetAndRecalculate(FPaperWidthAsInches, aValue); }

// --- Font info -------------------------------------------------------------------

TXqvReportTemplateFontInfo::TXqvReportTemplateFontInfo(const QString& anItemName)
    : ItemName(anItemName), FSvcHtml(HtmlService()) {
  Reset();
}

void TXqvReportTemplateFontInfo::Reset() {
  Align = 0;
  BackgroundColor = clNone;
  Bold = false;
  BorderBottom = BorderLeft = BorderRight = BorderTop = false;
  BorderColor = clNone;
  BorderOffsetBottom = BorderOffsetLeft = BorderOffsetRight = BorderOffsetTop = 2;
  BorderSize = 1;
  Color = clBlack;
  Font = QStringLiteral("Arial");
  IndentLeft = IndentRight = 0;
  Italic = false;
  LeaderChar = QStringLiteral(".");
  NumberingFormat.clear();
  PageBreakBefore = false;
  ParaStyleNo = -1;
  ShowPageNumber = true;
  Size = 12;
  SpaceAfter = SpaceBefore = 0;
  TextStyleNo = -1;
  Underline = false;
}

void TXqvReportTemplateFontInfo::Assign(const TXqvReportTemplateFontInfo& Source) {
  const auto svc = FSvcHtml;
  *this = Source;
  FSvcHtml = svc;
}

void TXqvReportTemplateFontInfo::AssignFont(const TFontInfo& aFont) {
  Color = aFont.Color;
  Font = aFont.FontName;
  Size = aFont.Size();
  Bold = aFont.IsBold();
  Italic = aFont.IsItalic();
  Underline = aFont.IsUnderlined();
}

void TXqvReportTemplateFontInfo::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  Reset();
  if (!anIniFile) return;
  const TXqvIniDocument& ini = anIniFile->Ini;
  const QString& s = ItemName;
  QString align;
  if (ini.Read(s, QStringLiteral("Align"), align)) {
    Align = 0;
    for (int i = 0; i < int(std::size(kAlignWords)); ++i)
      if (align.trimmed().compare(QLatin1String(kAlignWords[i]), Qt::CaseInsensitive) == 0) Align = quint8(i);
  }
  BackgroundColor = ReadColor(*FSvcHtml, ini, s, "BackgroundColor", clNone);
  Bold = ReadBool(ini, s, "Bold", Bold);
  BorderBottom = ReadBool(ini, s, "BorderBottom", BorderBottom);
  BorderLeft = ReadBool(ini, s, "BorderLeft", BorderLeft);
  BorderRight = ReadBool(ini, s, "BorderRight", BorderRight);
  BorderTop = ReadBool(ini, s, "BorderTop", BorderTop);
  BorderColor = ReadColor(*FSvcHtml, ini, s, "BorderColor", clBlack);
  BorderOffsetBottom = ReadInt(ini, s, "BorderOffsetBottom", BorderOffsetBottom);
  BorderOffsetLeft = ReadInt(ini, s, "BorderOffsetLeft", BorderOffsetLeft);
  BorderOffsetRight = ReadInt(ini, s, "BorderOffsetRight", BorderOffsetRight);
  BorderOffsetTop = ReadInt(ini, s, "BorderOffsetTop", BorderOffsetTop);
  BorderSize = ReadInt(ini, s, "BorderSize", BorderSize);
  Color = ReadColor(*FSvcHtml, ini, s, "Color", clBlack);
  Font = ini.ReadString(s, QStringLiteral("Font"), Font);
  Italic = ReadBool(ini, s, "Italic", Italic);
  IndentLeft = ReadInt(ini, s, "LeftIndent", IndentLeft);
  LeaderChar = ini.ReadString(s, QStringLiteral("PageLeaderCharacter"), LeaderChar);
  NumberingFormat = ini.ReadString(s, QStringLiteral("NumberingFormat"), NumberingFormat);
  PageBreakBefore = ReadBool(ini, s, "PageBreakBefore", PageBreakBefore);
  IndentRight = ReadInt(ini, s, "RightIndent", IndentRight);
  ShowPageNumber = ReadBool(ini, s, "ShowPageNumber", ShowPageNumber);
  Size = ReadInt(ini, s, "Size", Size);
  SpaceAfter = ReadInt(ini, s, "SpaceAfter", SpaceAfter);
  SpaceBefore = ReadInt(ini, s, "SpaceBefore", SpaceBefore);
  Underline = ReadBool(ini, s, "Underline", Underline);
}

void TXqvReportTemplateFontInfo::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  TXqvIniDocument& ini = anIniFile.Ini;
  const QString& s = ItemName;
  ini.Write(s, QStringLiteral("Align"), QLatin1String(kAlignWords[Align < std::size(kAlignWords) ? Align : 0]));
  WriteColor(ini, s, "BackgroundColor", BackgroundColor);
  WriteBool(ini, s, "Bold", Bold);
  WriteBool(ini, s, "BorderBottom", BorderBottom);
  WriteBool(ini, s, "BorderLeft", BorderLeft);
  WriteBool(ini, s, "BorderRight", BorderRight);
  WriteBool(ini, s, "BorderTop", BorderTop);
  WriteColor(ini, s, "BorderColor", BorderColor);
  WriteInt(ini, s, "BorderOffsetBottom", BorderOffsetBottom);
  WriteInt(ini, s, "BorderOffsetLeft", BorderOffsetLeft);
  WriteInt(ini, s, "BorderOffsetRight", BorderOffsetRight);
  WriteInt(ini, s, "BorderOffsetTop", BorderOffsetTop);
  WriteInt(ini, s, "BorderSize", BorderSize);
  WriteColor(ini, s, "Color", Color);
  ini.Write(s, QStringLiteral("Font"), Font);
  WriteBool(ini, s, "Italic", Italic);
  WriteInt(ini, s, "LeftIndent", IndentLeft);
  ini.Write(s, QStringLiteral("PageLeaderCharacter"), LeaderChar);
  ini.Write(s, QStringLiteral("NumberingFormat"), NumberingFormat);
  WriteBool(ini, s, "PageBreakBefore", PageBreakBefore);
  WriteInt(ini, s, "RightIndent", IndentRight);
  WriteBool(ini, s, "ShowPageNumber", ShowPageNumber);
  WriteInt(ini, s, "Size", Size);
  WriteInt(ini, s, "SpaceAfter", SpaceAfter);
  WriteInt(ini, s, "SpaceBefore", SpaceBefore);
  WriteBool(ini, s, "Underline", Underline);
}

void TXqvReportTemplateFontInfo::ApplyToFont(TFontInfo* aFont) const {
  if (!aFont) return;
  aFont->Color = Color;
  aFont->FontName = Font;
  aFont->SetSize(Size);
  aFont->Style = 0;
  if (Bold) aFont->Style |= fsBold;
  if (Italic) aFont->Style |= fsItalic;
  if (Underline) aFont->Style |= fsUnderline;
}

void TXqvReportTemplateFontInfo::ApplyToTextAndParaStyle(TRVStyle& aStyleSheet, int aTextStyleNo, int aParaStyleNo,
                                                         int anOutlineLevel, bool isJump) {
  auto units = [&](int aPixels) { return aStyleSheet.PixelsToUnits(aPixels, 96); };
  if (aTextStyleNo >= 0 && aTextStyleNo < aStyleSheet.TextStyles.Count()) {
    TFontInfo& t = aStyleSheet.TextStyles[aTextStyleNo];
    TextStyleNo = aTextStyleNo;
    t.FontName = Font;
    t.SetSize(Size);
    t.Color = Color;
    if (Bold) t.Style |= fsBold;
    if (Italic) t.Style |= fsItalic;
    if (Underline) t.Style |= fsUnderline;
    if (isJump) t.Jump = true;
    aStyleSheet.TextStyles.InvalidateIndex();
  }
  if (aParaStyleNo >= 0 && aParaStyleNo < aStyleSheet.ParaStyles.Count()) {
    TParaInfo& p = aStyleSheet.ParaStyles[aParaStyleNo];
    ParaStyleNo = aParaStyleNo;
    if (anOutlineLevel > 0) p.OutlineLevel = anOutlineLevel;
    p.Alignment = TRVAlignment(Align <= 3 ? Align : 0);
    p.Background.Color = BackgroundColor;
    p.Border.Color = BorderColor;
    p.Border.Width = units(BorderSize);
    p.Border.VisibleBorders = {BorderLeft, BorderTop, BorderRight, BorderBottom};
    p.Border.BorderOffsets = {units(BorderOffsetLeft), units(BorderOffsetTop), units(BorderOffsetRight),
                              units(BorderOffsetBottom)};
    if (BorderSize > 0 && (BorderLeft || BorderTop || BorderRight || BorderBottom)) {
      p.Border.Style = TRVBorderStyle::rvbSingle;
    } else {
      p.Border.Style = TRVBorderStyle::rvbNone;
      p.Border.Width = 0;
    }
    p.LeftIndent = units(IndentLeft);
    p.RightIndent = units(IndentRight);
    p.LineSpacing = 100;
    p.LineSpacingType = TRVLineSpacingType::rvlsPercent;
    p.SpaceBefore = units(SpaceBefore);
    p.SpaceAfter = units(SpaceAfter);
    aStyleSheet.ParaStyles.InvalidateIndex();
  }
}

// --- Font info list ----------------------------------------------------------------

void TXqvReportTemplateFontInfoList::Reset(int aNumberOfLevels, const QString& anItemNamePrefix) {
  Items.clear();
  for (int i = 1; i <= aNumberOfLevels; ++i) Items.emplace_back(anItemNamePrefix + QString::number(i));
}

TXqvReportTemplateFontInfo& TXqvReportTemplateFontInfoList::GetFontInfoForItem(int anItemIndex) {
  if (Items.empty()) throw EListError(QStringLiteral("No font info in the list"));
  return Items[size_t(qBound(0, anItemIndex, int(Items.size()) - 1))];
}

void TXqvReportTemplateFontInfoList::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  for (TXqvReportTemplateFontInfo& f : Items) f.LoadFromIni(anIniFile);
}

void TXqvReportTemplateFontInfoList::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  for (const TXqvReportTemplateFontInfo& f : Items) f.SaveToIni(anIniFile);
}

// --- Cover, headers and footers ----------------------------------------------------

void TXqvReportTemplateCover::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  if (!anIniFile) return;
  const QString path = anIniFile->Folder() + QLatin1Char('/') + kCoverFile;
  if (QFileInfo(path).isFile()) CoverRVF = XqvTemplateReadFile(path);
}

void TXqvReportTemplateCover::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  EnsureFolder(anIniFile.Folder());
  XqvTemplateWriteFile(anIniFile.Folder() + QLatin1Char('/') + kCoverFile, CoverRVF);
}

TXqvReportTemplateHeadersFootersInfo::TXqvReportTemplateHeadersFootersInfo(const QString& aBaseName)
    : FBaseName(aBaseName) {}

void TXqvReportTemplateHeadersFootersInfo::Reset() {
  DefaultRVF.clear();
  EvenPagesRVF.clear();
  FirstPageRVF.clear();
  EvenPagesSameAsDefault = true;
  FirstPageSameAsDefault = true;
}

QString TXqvReportTemplateHeadersFootersInfo::FileName(const TXqvTemplateIniFile& anIniFile, const char* aPage) const {
  return anIniFile.Folder() + QLatin1Char('/') + Format(FBaseName, {QString::fromLatin1(aPage)}) + QStringLiteral(".xqc");
}

void TXqvReportTemplateHeadersFootersInfo::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  Reset();
  if (!anIniFile) return;
  const std::pair<const char*, QByteArray*> files[] = {
      {"default", &DefaultRVF}, {"even", &EvenPagesRVF}, {"first", &FirstPageRVF}};
  for (const auto& [page, stream] : files) {
    const QString path = FileName(*anIniFile, page);
    if (QFileInfo(path).isFile()) *stream = XqvTemplateReadFile(path);
  }
  const QByteArray even = Format(FBaseName, {QStringLiteral("EvenAsDefault")}).toUtf8();
  const QByteArray first = Format(FBaseName, {QStringLiteral("FirstAsDefault")}).toUtf8();
  EvenPagesSameAsDefault = ReadBool(anIniFile->Ini, kHeadersAndFooters, even.constData(), EvenPagesSameAsDefault);
  FirstPageSameAsDefault = ReadBool(anIniFile->Ini, kHeadersAndFooters, first.constData(), FirstPageSameAsDefault);
}

void TXqvReportTemplateHeadersFootersInfo::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  EnsureFolder(anIniFile.Folder());
  XqvTemplateWriteFile(FileName(anIniFile, "default"), DefaultRVF);
  XqvTemplateWriteFile(FileName(anIniFile, "even"), EvenPagesRVF);
  XqvTemplateWriteFile(FileName(anIniFile, "first"), FirstPageRVF);
  anIniFile.Ini.Write(kHeadersAndFooters, Format(FBaseName, {QStringLiteral("EvenAsDefault")}),
                      EvenPagesSameAsDefault ? QStringLiteral("1") : QStringLiteral("0"));
  anIniFile.Ini.Write(kHeadersAndFooters, Format(FBaseName, {QStringLiteral("FirstAsDefault")}),
                      FirstPageSameAsDefault ? QStringLiteral("1") : QStringLiteral("0"));
}

void TXqvReportTemplateHeadersFootersInfo::Assign(const TXqvReportTemplateHeadersFootersInfo& Source) {
  Reset();
  DefaultRVF = Source.DefaultRVF;
  EvenPagesRVF = Source.EvenPagesRVF;
  FirstPageRVF = Source.FirstPageRVF;
  EvenPagesSameAsDefault = Source.EvenPagesSameAsDefault;
  FirstPageSameAsDefault = Source.FirstPageSameAsDefault;
}

// --- Template ----------------------------------------------------------------------

TXqvReportTemplate::TXqvReportTemplate() { Reset(); }

void TXqvReportTemplate::Reset() {
  PageInfo.Reset();
  Cover.Reset();
  HeadersInfo.Reset();
  FootersInfo.Reset();
  FontForLevels.Reset(9, QStringLiteral("level"));
  FontForTocLevels.Reset(9, QStringLiteral("toclevel"));
}

void TXqvReportTemplate::LoadFromIniFile(const QString& anIniFilePath) {
  Reset();
  if (!QFileInfo(anIniFilePath).isFile()) return;
  TXqvTemplateIniFile file;
  file.FileName = anIniFilePath;
  file.Ini.Load(anIniFilePath);
  Cover.LoadFromIni(&file);
  FontForLevels.LoadFromIni(&file);
  FontForTocLevels.LoadFromIni(&file);
  HeadersInfo.LoadFromIni(&file);
  FootersInfo.LoadFromIni(&file);
  PageInfo.LoadFromIni(&file);
}

void TXqvReportTemplate::SaveToIniFile(const QString& anIniFilePath) {
  if (!QFileInfo(anIniFilePath).isFile()) return;
  TXqvTemplateIniFile file;
  file.FileName = anIniFilePath;
  file.Ini.Load(anIniFilePath);
  std::exception_ptr failure;
  try {
    Cover.SaveToIni(file);
    FontForLevels.SaveToIni(file);
    FontForTocLevels.SaveToIni(file);
    HeadersInfo.SaveToIni(file);
    FootersInfo.SaveToIni(file);
    PageInfo.SaveToIni(file);
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    file.Ini.Save(anIniFilePath);
  } catch (...) {
    if (!failure) throw;
  }
  if (failure) std::rethrow_exception(failure);
}

void TXqvReportTemplate::Assign(const TXqvReportTemplate& Source) {
  if (&Source == this) return;
  Reset();
  Cover.Assign(Source.Cover);
  FontForLevels.Assign(Source.FontForLevels);
  FontForTocLevels.Assign(Source.FontForTocLevels);
  HeadersInfo.Assign(Source.HeadersInfo);
  FootersInfo.Assign(Source.FootersInfo);
  PageInfo.Assign(Source.PageInfo);
}
