/*
 * Loads, keeps and saves the look of a paginated report: page geometry, the text layout of each
 * heading and contents level, the cover, and the headers and footers. TXqvReportTemplate drives
 * the rest: it opens the INI text, hands the same TXqvTemplateIniFile to its parts, and each part
 * reads or writes its own section or the content files in that folder. Content files go to disk as
 * soon as a part is saved, while keys only change the INI text in memory until the template writes
 * it at the end. Loading starts from a reset, so a missing key or file leaves a default. Page
 * metrics are derived values, computed from the stored inputs by Recalculate and not saved.
 */
#include "u_Cli_ReportsTemplates.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <variant>

#include "Xqv.Cli.Templates.Files.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

// Indexed by the number of the TXqvPaperSize value, so the rows must stay in the order of the
// enum, with Custom last. Some rows, such as Ledger with 17 x 11, are wider than high, so code
// must not assume that width is the shorter side.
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
// The position of a word is the Align number, for reading and for writing: "center" is 2.
// ApplyToTextAndParaStyle casts the same number to TRVAlignment, so the order cannot be changed
// here alone.
constexpr const char* kAlignWords[] = {"left", "right", "center", "justify"};

// Pixels as a 32-bit count: half to even, clamped; not finite gives 0.
int RoundPixels(double aValue) {
  // Infinity and NaN have to go first: NaN would pass both limit checks below and reach the cast.
  if (!std::isfinite(aValue)) return 0;
  const double r = std::nearbyint(aValue);
  // The limits are checked while the value is still a double, because converting one outside the
  // int range is undefined behaviour.
  if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(r);
}

// For sums made in 64 bits, so that they saturate at the int limits instead of overflowing.
int ClampToInt(qint64 aValue) {
  return int(std::clamp<qint64>(aValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// --- Value forms ---------------------------------------------------------------

bool ReadBool(const TXqvIniDocument& aIni, const QString& aSection, const char* aKey, bool aDefault) {
  QString t;
  bool v = aDefault;
  // On a failed conversion the result is aDefault and not v, so it does not matter what the
  // converter left in v.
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
  // Lets "2,5" read as 2.5. A comma is thus a decimal separator here, not a thousands separator.
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  double v = aDefault;
  return XqvSettingsTextToFloat(t, v) && std::isfinite(v) ? v : aDefault;
}

// Absent: aDefault; empty: no colour; unreadable: aDefault.
TColor ReadColor(IXqvServiceHTML& aHtml, const TXqvIniDocument& aIni, const QString& aSection, const char* aKey,
                 TColor aDefault) {
  QString t;
  // An absent key and an empty value mean different things: absent gives the caller's default,
  // empty is a deliberate "no colour", the form WriteColor uses for clNone.
  if (!aIni.Read(aSection, QLatin1String(aKey), t)) return aDefault;
  if (t.trimmed().isEmpty()) return clNone;
  TColor c = aDefault;
  quint8 opacity = 255;
  // The converter also delivers an opacity, which is dropped, since a TColor field has no place
  // for it.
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
  // For clNone the text stays empty but the key is still written. Leaving the key out would make
  // ReadColor return its default, which is black for some keys.
  if (aValue != clNone) {
    const TColor rgb = XqvColorToRGB(aValue);
    // The red byte is the lowest one of the colour number, so the bytes are written from low to
    // high: 0x563412 becomes "#123456". Each is padded to two digits, so 0x0A gives "0a".
    t = QStringLiteral("#%1%2%3")
            .arg(rgb & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((rgb >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
            .arg((rgb >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
  }
  aIni.Write(aSection, QLatin1String(aKey), t);
}

std::shared_ptr<IXqvServiceHTML> HtmlService() {
  // The container is asked on each call, so a service registered later is found by font infos
  // constructed after that; existing ones keep the pointer they have.
  if (auto svc = xqv::di::GlobalContainer().TryResolve<IXqvServiceHTML>()) return svc;
  // Created on the first call that finds no registered service, then shared by the later calls
  // that need it.
  static const auto own = std::make_shared<TXqvServiceHTML>();
  return own;
}

void EnsureFolder(const QString& aFolder) {
  // mkpath creates missing parent folders too and succeeds when the folder already exists, so this
  // can run before each save.
  if (!QDir().mkpath(aFolder)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(aFolder));
}

}  // namespace

const TXqvPaperSizeInfo& XqvPaperSizeInfo(TXqvPaperSize aSize) {
  const int i = int(aSize);
  // A number outside the enum, possible through a cast, gives the Custom row with size 0 x 0
  // instead of reading beyond the table.
  return kPaperSizes[i >= 0 && i < XqvPaperSizeCount ? i : int(TXqvPaperSize::Custom)];
}

bool XqvPaperSizeFromName(const QString& aName, TXqvPaperSize& aSize) {
  // Compares whole names, so "B4" does not match "EnvB4" or "ISOB4". When nothing matches, aSize
  // keeps the value the caller gave it.
  for (int i = 0; i < XqvPaperSizeCount; ++i)
    if (aName.compare(QLatin1String(kPaperSizes[i].Name), Qt::CaseInsensitive) == 0) {
      aSize = TXqvPaperSize(i);
      return true;
    }
  return false;
}

// Has no trailing slash except for a root folder, so callers add one before the file name. A
// relative FileName is resolved against the current directory at the time of the call.
QString TXqvTemplateIniFile::Folder() const { return QFileInfo(FileName).absolutePath(); }

// --- Page info -------------------------------------------------------------------

TXqvReportTemplatePageInfo::TXqvReportTemplatePageInfo() { Reset(); }

// Sets the inputs first and derives the metrics last, so a fresh or reset object already has valid
// metrics for A4.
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
  *this = Source;
  // The copy already includes the metrics, but those of the source can be out of date:
  // SetLandscape and SetPaperSize store their value without recalculating.
  Recalculate();
}

// One table serves loading and saving, so a key added here is handled by both. It holds the double
// fields only; "PageSize" and "Landscape" have other types and are treated separately. The
// returned array is static and must not be freed.
const std::pair<const char*, double TXqvReportTemplatePageInfo::*>* TXqvReportTemplatePageInfo::NumberKeys(int& aCount) {
  static const std::pair<const char*, double TXqvReportTemplatePageInfo::*> keys[] = {
      {"PageWidth", &TXqvReportTemplatePageInfo::FPaperWidthAsInches},
      {"PageHeight", &TXqvReportTemplatePageInfo::FPaperHeightAsInches},
      {"MarginLeft", &TXqvReportTemplatePageInfo::FMarginLeft},
      {"MarginTop", &TXqvReportTemplatePageInfo::FMarginTop},
      {"MarginRight", &TXqvReportTemplatePageInfo::FMarginRight},
      {"MarginBottom", &TXqvReportTemplatePageInfo::FMarginBottom},
      {"HeaderFromTop", &TXqvReportTemplatePageInfo::FHeaderFromTop},
      {"FooterFromBottom", &TXqvReportTemplatePageInfo::FFooterFromBottom}};
  aCount = int(std::size(keys));
  return keys;
}

void TXqvReportTemplatePageInfo::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  Reset();
  if (!anIniFile) return;
  const TXqvIniDocument& ini = anIniFile->Ini;
  FPaperSize = ini.ReadString(kConfig, QStringLiteral("PageSize"), FPaperSize);
  FLandscape = ReadBool(ini, kConfig, "Landscape", FLandscape);
  int count = 0;
  const auto* keys = NumberKeys(count);
  // The current value, just set by Reset, is passed as the default. The fields are written
  // directly and not through the setters, so the metrics are computed once, after the last key.
  for (int i = 0; i < count; ++i) this->*keys[i].second = ReadFloat(ini, kConfig, keys[i].first, this->*keys[i].second);
  Recalculate();
}

void TXqvReportTemplatePageInfo::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  TXqvIniDocument& ini = anIniFile.Ini;
  // The name is stored as it stands, even if it is not in the paper table.
  ini.Write(kConfig, QStringLiteral("PageSize"), FPaperSize);
  WriteBool(ini, kConfig, "Landscape", FLandscape);
  int count = 0;
  const auto* keys = NumberKeys(count);
  for (int i = 0; i < count; ++i) WriteFloat(ini, kConfig, keys[i].first, this->*keys[i].second);
}

// Must be called after SetLandscape or SetPaperSize, which only store their value. With the
// defaults, A4 gives 8.2677 * 96 = 793.6992 by 11.6929 * 96 = 1122.5184 pixels, and margins of 80
// leave a text area of 633.6992 by 962.5184, rounded to 634 by 963.
void TXqvReportTemplatePageInfo::Recalculate() {
  TXqvPaperSize size = TXqvPaperSize::Custom;
  double width = FPaperWidthAsInches * 96;
  double height = FPaperHeightAsInches * 96;
  // The inch fields count only for "Custom" or an unknown name; a known name takes its size from
  // the table and ignores them.
  if (XqvPaperSizeFromName(FPaperSize, size) && size != TXqvPaperSize::Custom) {
    width = XqvPaperSizeInfo(size).WidthInches * 96;
    height = XqvPaperSizeInfo(size).HeightInches * 96;
  }
  // Swaps the sides whatever the size is, custom ones included. A4 becomes 1122.5184 wide, while
  // Ledger, already wide in the table, becomes 1056 by 1632. The margins are not turned with the
  // page.
  if (FLandscape) std::swap(width, height);
  FCalculatedWidth = width;
  FCalculatedHeight = height;
  FCalculatedDocLeft = FMarginLeft;
  FCalculatedDocRight = width - FMarginRight;
  FCalculatedDocTop = FMarginTop;
  FCalculatedDocBottom = height - FMarginBottom;
  FCalculatedDocLeftRounded = RoundPixels(FCalculatedDocLeft);
  FCalculatedDocTopRounded = RoundPixels(FCalculatedDocTop);
  // Rounded from the exact difference and not from two rounded edges, so the rounding of the edges
  // does not add up in the size.
  FCalculatedDocWidthRounded = RoundPixels(FCalculatedDocRight - FCalculatedDocLeft);
  FCalculatedDocHeightRounded = RoundPixels(FCalculatedDocBottom - FCalculatedDocTop);
  // Added in 64 bits because both terms may already be clamped to the int limit.
  const int right = ClampToInt(qint64(FCalculatedDocLeftRounded) + FCalculatedDocWidthRounded);
  // The header band runs from its distance to the top of the text area. With the defaults it is
  // left 80, top 40, right 714, bottom 80. A header distance above the top margin, say 100 against
  // 80, gives a band of height 0 at 80 instead of an inverted one.
  FCalculatedHeaderRectRounded = {FCalculatedDocLeftRounded,
                                  std::min(RoundPixels(FHeaderFromTop), RoundPixels(FCalculatedDocTop)), right,
                                  FCalculatedDocTopRounded};
  const int footerBottom = RoundPixels(height - FFooterFromBottom);
  // The footer band runs from the end of the text area down to its own distance from the page end:
  // with the defaults from 1043 to 1083. If that distance exceeds the bottom margin, the minimum
  // brings the top up to the bottom and the height is 0.
  FCalculatedFooterRectRounded = {FCalculatedDocLeftRounded, std::min(footerBottom, RoundPixels(FCalculatedDocBottom)),
                                  right, footerBottom};
}

// aField must be a field of this same object, as Recalculate reads the members. An unchanged value
// returns early, so setting it again does not bring in a pending change of orientation or paper
// size.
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

// Leaves ItemName and the HTML service alone: LoadFromIni resets first and then still needs both.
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
  // The member-wise copy would replace this object's service with the one of the source, so it is
  // held aside and put back.
  const auto svc = FSvcHtml;
  *this = Source;
  FSvcHtml = svc;
}

// Takes the character attributes only; paragraph values, the item name and the style numbers stay
// as they are.
void TXqvReportTemplateFontInfo::AssignFont(const TFontInfo& aFont) {
  Color = aFont.Color;
  Font = aFont.FontName;
  Size = aFont.Size();
  Bold = aFont.IsBold();
  Italic = aFont.IsItalic();
  Underline = aFont.IsUnderlined();
}

namespace {

using TFont = TXqvReportTemplateFontInfo;
using TFontField = std::variant<bool TFont::*, int TFont::*, QString TFont::*, TColor TFont::*>;
// Ties a key to the field it fills. The type of the member pointer in Field selects the value
// form, so a new key of a known type needs only a new row. AbsentColor has an effect on colour
// fields alone and replaces the reset value there: BorderColor is reset to clNone, but reads as
// black when its key is absent.
struct TFontKey {
  const char* Key;
  TFontField Field;
  TColor AbsentColor = clNone;  // a colour key missing from its section
};
// The keys of a font info section, in the order they are written.
const TFontKey kFontKeys[] = {
    {"BackgroundColor", &TFont::BackgroundColor},
    {"Bold", &TFont::Bold},
    {"BorderBottom", &TFont::BorderBottom},
    {"BorderLeft", &TFont::BorderLeft},
    {"BorderRight", &TFont::BorderRight},
    {"BorderTop", &TFont::BorderTop},
    {"BorderColor", &TFont::BorderColor, clBlack},
    {"BorderOffsetBottom", &TFont::BorderOffsetBottom},
    {"BorderOffsetLeft", &TFont::BorderOffsetLeft},
    {"BorderOffsetRight", &TFont::BorderOffsetRight},
    {"BorderOffsetTop", &TFont::BorderOffsetTop},
    {"BorderSize", &TFont::BorderSize},
    {"Color", &TFont::Color, clBlack},
    {"Font", &TFont::Font},
    {"Italic", &TFont::Italic},
    {"LeftIndent", &TFont::IndentLeft},
    {"PageLeaderCharacter", &TFont::LeaderChar},
    {"NumberingFormat", &TFont::NumberingFormat},
    {"PageBreakBefore", &TFont::PageBreakBefore},
    {"RightIndent", &TFont::IndentRight},
    {"ShowPageNumber", &TFont::ShowPageNumber},
    {"Size", &TFont::Size},
    {"SpaceAfter", &TFont::SpaceAfter},
    {"SpaceBefore", &TFont::SpaceBefore},
    {"Underline", &TFont::Underline},
};

// Joins several lambdas into one callable for std::visit. The using line brings their call
// operators into one overload set; without it, calls through the separate bases would be
// ambiguous.
template <class... F>
struct TOverloaded : F... {
  using F::operator()...;
};
// Lets TOverloaded{...} deduce its bases from the lambdas, whose types cannot be written out.
template <class... F>
TOverloaded(F...) -> TOverloaded<F...>;

}  // namespace

void TXqvReportTemplateFontInfo::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  // Also sets TextStyleNo and ParaStyleNo back to -1, so numbers remembered from an earlier style
  // sheet are lost on loading.
  Reset();
  if (!anIniFile) return;
  const TXqvIniDocument& ini = anIniFile->Ini;
  const QString& s = ItemName;
  QString align;
  if (ini.Read(s, QStringLiteral("Align"), align)) {
    // A word that is not in the table therefore means left.
    Align = 0;
    for (int i = 0; i < int(std::size(kAlignWords)); ++i)
      if (align.trimmed().compare(QLatin1String(kAlignWords[i]), Qt::CaseInsensitive) == 0) Align = quint8(i);
  }
  // "Align" is not in this table because it is stored as a word. Flags, numbers and texts fall
  // back to the value from Reset, colours to the AbsentColor of the row.
  for (const TFontKey& k : kFontKeys)
    std::visit(TOverloaded{[&](bool TFont::*f) { this->*f = ReadBool(ini, s, k.Key, this->*f); },
                           [&](int TFont::*f) { this->*f = ReadInt(ini, s, k.Key, this->*f); },
                           [&](QString TFont::*f) { this->*f = ini.ReadString(s, QLatin1String(k.Key), this->*f); },
                           [&](TColor TFont::*f) { this->*f = ReadColor(*FSvcHtml, ini, s, k.Key, k.AbsentColor); }},
               k.Field);
}

void TXqvReportTemplateFontInfo::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  TXqvIniDocument& ini = anIniFile.Ini;
  const QString& s = ItemName;
  // Align is a public field, so a number beyond the table is possible; it is written as "left"
  // instead of indexing past the end.
  ini.Write(s, QStringLiteral("Align"), QLatin1String(kAlignWords[Align < std::size(kAlignWords) ? Align : 0]));
  for (const TFontKey& k : kFontKeys)
    std::visit(TOverloaded{[&](bool TFont::*f) { WriteBool(ini, s, k.Key, this->*f); },
                           [&](int TFont::*f) { WriteInt(ini, s, k.Key, this->*f); },
                           [&](QString TFont::*f) { ini.Write(s, QLatin1String(k.Key), this->*f); },
                           [&](TColor TFont::*f) { WriteColor(ini, s, k.Key, this->*f); }},
               k.Field);
}

void TXqvReportTemplateFontInfo::ApplyToFont(TFontInfo* aFont) const {
  if (!aFont) return;
  aFont->Color = Color;
  aFont->FontName = Font;
  aFont->SetSize(Size);
  // Cleared first, so a style flag the font had before does not survive. ApplyToTextAndParaStyle
  // differs here: it only adds flags.
  aFont->Style = 0;
  if (Bold) aFont->Style |= fsBold;
  if (Italic) aFont->Style |= fsItalic;
  if (Underline) aFont->Style |= fsUnderline;
}

void TXqvReportTemplateFontInfo::ApplyToTextAndParaStyle(TRVStyle& aStyleSheet, int aTextStyleNo, int aParaStyleNo,
                                                         int anOutlineLevel, bool isJump) {
  auto units = [&](int aPixels) { return aStyleSheet.PixelsToUnits(aPixels, 96); };
  // The number is remembered only if it exists in the sheet. With -1 or a number past the end,
  // TextStyleNo keeps its former value and the paragraph part below still runs.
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
    // The edits above went straight into the style through a reference, so the list's index is
    // invalidated after them, as it is for the paragraph styles below.
    aStyleSheet.TextStyles.InvalidateIndex();
  }
  if (aParaStyleNo >= 0 && aParaStyleNo < aStyleSheet.ParaStyles.Count()) {
    TParaInfo& p = aStyleSheet.ParaStyles[aParaStyleNo];
    ParaStyleNo = aParaStyleNo;
    // With 0 or less the paragraph style keeps the outline level it already has.
    if (anOutlineLevel > 0) p.OutlineLevel = anOutlineLevel;
    // The cast relies on TRVAlignment numbering its first four values like Align; a larger number
    // falls back to 0.
    p.Alignment = TRVAlignment(Align <= 3 ? Align : 0);
    p.Background.Color = BackgroundColor;
    p.Border.Color = BorderColor;
    p.Border.Width = units(BorderSize);
    p.Border.VisibleBorders = {BorderLeft, BorderTop, BorderRight, BorderBottom};
    p.Border.BorderOffsets = {units(BorderOffsetLeft), units(BorderOffsetTop), units(BorderOffsetRight),
                              units(BorderOffsetBottom)};
    // Both a width and at least one side are needed. The defaults have width 1 but no side, so
    // they end in the other branch, which also takes back the width set above.
    if (BorderSize > 0 && (BorderLeft || BorderTop || BorderRight || BorderBottom)) {
      p.Border.Style = TRVBorderStyle::rvbSingle;
    } else {
      p.Border.Style = TRVBorderStyle::rvbNone;
      p.Border.Width = 0;
    }
    p.LeftIndent = units(IndentLeft);
    p.RightIndent = units(IndentRight);
    // Fixed for every level; the template has no key for line spacing.
    p.LineSpacing = 100;
    p.LineSpacingType = TRVLineSpacingType::rvlsPercent;
    p.SpaceBefore = units(SpaceBefore);
    p.SpaceAfter = units(SpaceAfter);
    aStyleSheet.ParaStyles.InvalidateIndex();
  }
}

// --- Font info list ----------------------------------------------------------------

void TXqvReportTemplateFontInfoList::Reset(int aNumberOfLevels, const QString& anItemNamePrefix) {
  // Destroys the former items, so references obtained from GetFontInfoForItem must not be used
  // after this.
  Items.clear();
  // The names count from 1 but the list from 0, so "level1" is the item at index 0.
  for (int i = 1; i <= aNumberOfLevels; ++i) Items.emplace_back(anItemNamePrefix + QString::number(i));
}

TXqvReportTemplateFontInfo& TXqvReportTemplateFontInfoList::GetFontInfoForItem(int anItemIndex) {
  // Must come before the clamping, whose upper bound would be -1 for an empty list.
  if (Items.empty()) throw EListError(QStringLiteral("No font info in the list"));
  // In a list of nine, index 12 gives the last item and -1 the first, so deeper levels share the
  // layout of the last one. The caller gets the item itself, not a copy, and changes to it are
  // kept.
  return Items[size_t(qBound(0, anItemIndex, int(Items.size()) - 1))];
}

void TXqvReportTemplateFontInfoList::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  // Loads only the items that exist, each from the section named by its ItemName, so the list has
  // to be filled by Reset beforehand.
  for (TXqvReportTemplateFontInfo& f : Items) f.LoadFromIni(anIniFile);
}

void TXqvReportTemplateFontInfoList::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  for (const TXqvReportTemplateFontInfo& f : Items) f.SaveToIni(anIniFile);
}

// --- Cover, headers and footers ----------------------------------------------------

void TXqvReportTemplateCover::LoadFromIni(const TXqvTemplateIniFile* anIniFile) {
  // Unlike the other parts, the cover does not reset itself here. A former cover would stay when
  // the file is missing, so LoadFromIniFile resets the whole template first.
  if (!anIniFile) return;
  const QString path = anIniFile->Folder() + QLatin1Char('/') + kCoverFile;
  if (QFileInfo(path).isFile()) CoverRVF = XqvTemplateReadFile(path);
}

void TXqvReportTemplateCover::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  EnsureFolder(anIniFile.Folder());
  // An empty cover is written as well; otherwise the file of a removed cover would remain and come
  // back on the next load.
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
  // The page word replaces the placeholder in the base name: "header-%s" with "even" gives
  // "header-even.xqc".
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
  // The flag keys are built from the same base name, for example "header-EvenAsDefault". They are
  // kept in local byte arrays because ReadBool takes a plain pointer, which must stay valid during
  // the call.
  const QByteArray even = Format(FBaseName, {QStringLiteral("EvenAsDefault")}).toUtf8();
  const QByteArray first = Format(FBaseName, {QStringLiteral("FirstAsDefault")}).toUtf8();
  EvenPagesSameAsDefault = ReadBool(anIniFile->Ini, kHeadersAndFooters, even.constData(), EvenPagesSameAsDefault);
  FirstPageSameAsDefault = ReadBool(anIniFile->Ini, kHeadersAndFooters, first.constData(), FirstPageSameAsDefault);
}

void TXqvReportTemplateHeadersFootersInfo::SaveToIni(TXqvTemplateIniFile& anIniFile) const {
  EnsureFolder(anIniFile.Folder());
  // The streams are written whatever the two flags say, so content for even or first pages is kept
  // while the default is in use.
  XqvTemplateWriteFile(FileName(anIniFile, "default"), DefaultRVF);
  XqvTemplateWriteFile(FileName(anIniFile, "even"), EvenPagesRVF);
  XqvTemplateWriteFile(FileName(anIniFile, "first"), FirstPageRVF);
  anIniFile.Ini.Write(kHeadersAndFooters, Format(FBaseName, {QStringLiteral("EvenAsDefault")}),
                      EvenPagesSameAsDefault ? QStringLiteral("1") : QStringLiteral("0"));
  anIniFile.Ini.Write(kHeadersAndFooters, Format(FBaseName, {QStringLiteral("FirstAsDefault")}),
                      FirstPageSameAsDefault ? QStringLiteral("1") : QStringLiteral("0"));
}

void TXqvReportTemplateHeadersFootersInfo::Assign(const TXqvReportTemplateHeadersFootersInfo& Source) {
  // FBaseName is not touched, here or below, so headers can be assigned to footers and still save
  // under the footer names.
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
  // Creates the items and gives them their section names; the lists are empty before this, and
  // loading would have nothing to fill.
  FontForLevels.Reset(9, QStringLiteral("level"));
  FontForTocLevels.Reset(9, QStringLiteral("toclevel"));
}

void TXqvReportTemplate::LoadFromIniFile(const QString& anIniFilePath) {
  Reset();
  // Not an error: the template keeps the defaults just set.
  if (!QFileInfo(anIniFilePath).isFile()) return;
  TXqvTemplateIniFile file;
  file.FileName = anIniFilePath;
  file.Ini.Load(anIniFilePath);
  // An exception from one part passes to the caller, leaving the parts before it loaded and those
  // after it at their defaults.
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
  // The existing text is read first and the parts then overwrite their own keys, so keys that
  // belong to others survive the save.
  file.Ini.Load(anIniFilePath);
  std::exception_ptr failure;
  try {
    // The first part that fails ends this block. If the headers fail, the footers and page info
    // are not saved, and their keys keep the values loaded from the file.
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
    // Runs even after a failure, so the keys changed up to then reach the disk.
    file.Ini.Save(anIniFilePath);
  } catch (...) {
    // An error in writing the INI file is raised only if nothing failed before; otherwise the
    // earlier failure is the one to report.
    if (!failure) throw;
  }
  if (failure) std::rethrow_exception(failure);
}

void TXqvReportTemplate::Assign(const TXqvReportTemplate& Source) {
  // Necessary because the Reset below would clear the source as well if it were this object.
  if (&Source == this) return;
  Reset();
  Cover.Assign(Source.Cover);
  // Replaces the list with copies of the source's items, including their number, names and
  // remembered style numbers.
  FontForLevels.Assign(Source.FontForLevels);
  FontForTocLevels.Assign(Source.FontForTocLevels);
  HeadersInfo.Assign(Source.HeadersInfo);
  FootersInfo.Assign(Source.FootersInfo);
  PageInfo.Assign(Source.PageInfo);
}
