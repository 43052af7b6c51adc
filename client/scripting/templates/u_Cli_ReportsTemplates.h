#pragma once
// The report template: how the Word and PDF outputs lay out their one
// paginated document. A report template is a folder with "template.info"
// and rich-text content files (the native stream, extension "xqc") beside
// it: "cover.xqc", "header-default.xqc", "header-first.xqc",
// "header-even.xqc" and the same three for "footer-".
//
// "template.info": [config] "PageSize" (a paper size name, any case;
// default "A4"), "PageWidth", "PageHeight" (inches; for Custom or an unknown
// name), "Landscape", "MarginLeft", "MarginTop", "MarginRight",
// "MarginBottom" (default 80), "HeaderFromTop", "FooterFromBottom" (default
// 40); one font info per section "level1".."level9" (topic headings) and
// "toclevel1".."toclevel9" (table-of-contents lines); [HeadersAndFooters]
// "header-EvenAsDefault", "header-FirstAsDefault", "footer-EvenAsDefault",
// "footer-FirstAsDefault" (default 1: the even or first page uses the
// default header or footer). The keys common to all templates (name,
// category, ...) belong to the template catalogue; a save keeps them.
//
// Value forms: Booleans "1"/"0" (read as integers, any non-zero is true);
// integers decimal or "0x" hexadecimal; fractional numbers written with "."
// and read with "." or ","; colours "#rrggbb", no colour an empty value (a
// colour text is read like CSS: "#rgb", "#rrggbb", rgb(), hsl(), names). A
// value that cannot be read gives the key's default. Distances are pixels at
// 96 per inch, font sizes points, custom paper sizes inches.
#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "Xqv.Color.h"
#include "Xqv.RichText.Types.h"
#include "Xqv.Services.IniDocument.h"

class IXqvServiceHTML;
class TFontInfo;
class TRVStyle;

// The paper sizes, in the order of their table; the names are the values of
// "PageSize".
enum class TXqvPaperSize {
  A3, A4, A4Small, A5, B4, B5, CSheet, DSheet, Env10, Env11, Env12, Env14, EnvB4, EnvB5, EnvB6, EnvC3, EnvC4,
  EnvC5, EnvC6, EnvC65, EnvDL, EnvItaly, EnvMonarch, EnvPersonal, ESheet, Executive, FanfoldStdGerman, FanfoldUS,
  Folio, ISOB4, Ledger, Legal, Letter, LetterSmall, Note, ps10X14, ps11X17, Quarto, Statement, Tabloid, Custom
};
constexpr int XqvPaperSizeCount = int(TXqvPaperSize::Custom) + 1;

struct TXqvPaperSizeInfo {
  const char* Name;
  double WidthInches;   // 0 for Custom
  double HeightInches;
};
const TXqvPaperSizeInfo& XqvPaperSizeInfo(TXqvPaperSize aSize);
// The size of that name (letter case ignored); false when none has it.
bool XqvPaperSizeFromName(const QString& aName, TXqvPaperSize& aSize);

// An INI text open in memory with the file it came from (the content files
// lie beside it).
struct TXqvTemplateIniFile {
  TXqvIniDocument Ini;
  QString FileName;
  QString Folder() const;
};

class TXqvReportTemplatePageInfo {
 public:
  TXqvReportTemplatePageInfo();

  // Portrait A4, margins 80, header and footer 40, custom size 0 x 0.
  void Reset();
  void Assign(const TXqvReportTemplatePageInfo& Source);
  // Reset, then the [config] keys (with the reset values as defaults) when a
  // file is given.
  void LoadFromIni(const TXqvTemplateIniFile* anIniFile);
  void SaveToIni(TXqvTemplateIniFile& anIniFile) const;
  // The page and text-area metrics from the inputs. Values too large for a
  // 32-bit pixel count are clamped; non-finite ones count as 0.
  void Recalculate();

  double CalculatedDocBottom() const { return FCalculatedDocBottom; }
  int CalculatedDocHeightRounded() const { return FCalculatedDocHeightRounded; }
  double CalculatedDocLeft() const { return FCalculatedDocLeft; }
  int CalculatedDocLeftRounded() const { return FCalculatedDocLeftRounded; }
  double CalculatedDocRight() const { return FCalculatedDocRight; }
  double CalculatedDocTop() const { return FCalculatedDocTop; }
  int CalculatedDocTopRounded() const { return FCalculatedDocTopRounded; }
  int CalculatedDocWidthRounded() const { return FCalculatedDocWidthRounded; }
  TRVRect CalculatedFooterRectRounded() const { return FCalculatedFooterRectRounded; }
  TRVRect CalculatedHeaderRectRounded() const { return FCalculatedHeaderRectRounded; }
  double CalculatedHeight() const { return FCalculatedHeight; }
  double CalculatedWidth() const { return FCalculatedWidth; }

  // The setters of distances and custom sizes recalculate when the value
  // changes; orientation and paper size are stored only.
  double FooterFromBottom() const { return FFooterFromBottom; }
  void SetFooterFromBottom(double aValue);
  double HeaderFromTop() const { return FHeaderFromTop; }
  void SetHeaderFromTop(double aValue);
  bool Landscape() const { return FLandscape; }
  void SetLandscape(bool aValue) { FLandscape = aValue; }
  double MarginBottom() const { return FMarginBottom; }
  void SetMarginBottom(double aValue);
  double MarginLeft() const { return FMarginLeft; }
  void SetMarginLeft(double aValue);
  double MarginRight() const { return FMarginRight; }
  void SetMarginRight(double aValue);
  double MarginTop() const { return FMarginTop; }
  void SetMarginTop(double aValue);
  double PaperHeightAsInches() const { return FPaperHeightAsInches; }
  void SetPaperHeightAsInches(double aValue);
  QString PaperSize() const { return FPaperSize; }
  void SetPaperSize(const QString& aValue) { FPaperSize = aValue; }
  double PaperWidthAsInches() const { return FPaperWidthAsInches; }
  void SetPaperWidthAsInches(double aValue);

 private:
  void SetAndRecalculate(double& aField, double aValue);
  // The fractional-number keys of [config] with their fields.
  static const std::pair<const char*, double TXqvReportTemplatePageInfo::*>* NumberKeys(int& aCount);

  double FCalculatedDocBottom = 0;
  int FCalculatedDocHeightRounded = 0;
  double FCalculatedDocLeft = 0;
  int FCalculatedDocLeftRounded = 0;
  double FCalculatedDocRight = 0;
  double FCalculatedDocTop = 0;
  int FCalculatedDocTopRounded = 0;
  int FCalculatedDocWidthRounded = 0;
  TRVRect FCalculatedFooterRectRounded;
  TRVRect FCalculatedHeaderRectRounded;
  double FCalculatedHeight = 0;
  double FCalculatedWidth = 0;
  double FFooterFromBottom = 0;
  double FHeaderFromTop = 0;
  bool FLandscape = false;
  double FMarginBottom = 0, FMarginLeft = 0, FMarginRight = 0, FMarginTop = 0;
  double FPaperHeightAsInches = 0;
  QString FPaperSize;
  double FPaperWidthAsInches = 0;
};

// The text layout of one level: topic headings ("level1".."level9") or
// table-of-contents lines ("toclevel1".."toclevel9").
class TXqvReportTemplateFontInfo {
 public:
  // Resolves the HTML service (the container's, or one of its own) for the
  // colour texts.
  explicit TXqvReportTemplateFontInfo(const QString& anItemName = QString());

  // The defaults; the border colour is no colour and both style numbers -1.
  void Reset();
  // Every field, the item name and the style numbers included.
  void Assign(const TXqvReportTemplateFontInfo& Source);
  // Colour, name, size, bold, italic and underline of a text style.
  void AssignFont(const TFontInfo& aFont);
  // Reset, then the section ItemName when a file is given; an absent
  // "Color" or "BorderColor" reads as black, an absent or empty
  // "BackgroundColor" as no colour.
  void LoadFromIni(const TXqvTemplateIniFile* anIniFile);
  void SaveToIni(TXqvTemplateIniFile& anIniFile) const;
  // Sets a text style's colour, name and size, clears its style and adds
  // bold, italic and underline as set; nothing for no style.
  void ApplyToFont(TFontInfo* aFont) const;
  // Applies the level to the text style aTextStyleNo and the paragraph style
  // aParaStyleNo of the style sheet (a number outside the sheet is skipped)
  // and remembers the two numbers. The text style gets font, size and colour
  // and adds bold, italic and underline (removing none), and becomes a
  // hyperlink style with isJump; the paragraph style gets the outline level
  // (when above 0), alignment, background, border (single when its width is
  // above 0 and a side is visible, else none with width 0), indents, line
  // spacing 100 % and spacing. Pixel values are converted to the sheet's
  // units.
  void ApplyToTextAndParaStyle(TRVStyle& aStyleSheet, int aTextStyleNo, int aParaStyleNo, int anOutlineLevel,
                               bool isJump);

  quint8 Align = 0;  // 0 left, 1 right, 2 center, 3 justify
  TColor BackgroundColor = clNone;
  bool Bold = false;
  bool BorderBottom = false;
  TColor BorderColor = clNone;
  bool BorderLeft = false;
  int BorderOffsetBottom = 2, BorderOffsetLeft = 2, BorderOffsetRight = 2, BorderOffsetTop = 2;
  bool BorderRight = false;
  int BorderSize = 1;
  bool BorderTop = false;
  TColor Color = clBlack;
  QString Font = QStringLiteral("Arial");
  int IndentLeft = 0, IndentRight = 0;
  bool Italic = false;
  QString ItemName;
  QString LeaderChar = QStringLiteral(".");
  QString NumberingFormat;
  bool PageBreakBefore = false;
  int ParaStyleNo = -1;
  bool ShowPageNumber = true;
  int Size = 12;
  int SpaceAfter = 0, SpaceBefore = 0;
  int TextStyleNo = -1;
  bool Underline = false;

 private:
  std::shared_ptr<IXqvServiceHTML> FSvcHtml;
};

class TXqvReportTemplateFontInfoList {
 public:
  // aNumberOfLevels font infos with their defaults, named prefix + "1" ...
  void Reset(int aNumberOfLevels, const QString& anItemNamePrefix);
  // The item at the index clamped to the list; raises EListError "No font
  // info in the list" for an empty list.
  TXqvReportTemplateFontInfo& GetFontInfoForItem(int anItemIndex);
  void LoadFromIni(const TXqvTemplateIniFile* anIniFile);
  void SaveToIni(TXqvTemplateIniFile& anIniFile) const;
  void Assign(const TXqvReportTemplateFontInfoList& Source) { Items = Source.Items; }

  std::vector<TXqvReportTemplateFontInfo> Items;
};

class TXqvReportTemplateCover {
 public:
  void Reset() { CoverRVF.clear(); }
  // "cover.xqc" beside the INI file, when it exists (else the stream stays).
  void LoadFromIni(const TXqvTemplateIniFile* anIniFile);
  // Writes "cover.xqc", also when empty.
  void SaveToIni(TXqvTemplateIniFile& anIniFile) const;
  void Assign(const TXqvReportTemplateCover& Source) { CoverRVF = Source.CoverRVF; }

  QByteArray CoverRVF;  // native rich-text stream
};

class TXqvReportTemplateHeadersFootersInfo {
 public:
  // aBaseName: "header-%s" or "footer-%s".
  explicit TXqvReportTemplateHeadersFootersInfo(const QString& aBaseName);

  void Reset();
  // Reset, then the three content files that exist and the two flags.
  void LoadFromIni(const TXqvTemplateIniFile* anIniFile);
  // Writes the three content files (also when empty) and the two flags.
  void SaveToIni(TXqvTemplateIniFile& anIniFile) const;
  // The three streams and the two flags.
  void Assign(const TXqvReportTemplateHeadersFootersInfo& Source);
  QString BaseName() const { return FBaseName; }

  QByteArray DefaultRVF;
  QByteArray EvenPagesRVF;
  bool EvenPagesSameAsDefault = true;
  QByteArray FirstPageRVF;
  bool FirstPageSameAsDefault = true;

 private:
  QString FileName(const TXqvTemplateIniFile& anIniFile, const char* aPage) const;
  QString FBaseName;
};

class TXqvReportTemplate {
 public:
  TXqvReportTemplate();

  void Reset();
  // Reset, then the template whose "template.info" is at that path (the
  // defaults when the file does not exist). Raises EInOutError when a file
  // cannot be read.
  void LoadFromIniFile(const QString& anIniFilePath);
  // Only when the file exists (callers create it first): writes the cover,
  // the fonts, the headers, the footers and the page info; "template.info"
  // is written back also when one of them failed, keeping the keys this
  // model does not know. Raises the first failure.
  void SaveToIniFile(const QString& anIniFilePath);
  void Assign(const TXqvReportTemplate& Source);

  TXqvReportTemplateCover Cover;
  TXqvReportTemplateFontInfoList FontForLevels;     // "level1".."level9"
  TXqvReportTemplateFontInfoList FontForTocLevels;  // "toclevel1".."toclevel9"
  TXqvReportTemplateHeadersFootersInfo FootersInfo{QStringLiteral("footer-%s")};
  TXqvReportTemplateHeadersFootersInfo HeadersInfo{QStringLiteral("header-%s")};
  TXqvReportTemplatePageInfo PageInfo;
};
