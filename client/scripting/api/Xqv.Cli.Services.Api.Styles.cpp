/*
 * Gives scripts access to the style templates of the user interface's style repository: it finds
 * one by name, lists them sorted, and brings a template's sets of valid properties in line with
 * its values. Each lookup asks the interface for the repository anew, so nothing is cached and a
 * missing repository gives an empty result. The update methods take a template in a QVariant, as a
 * pointer of the kind GetStyleAsObject returns, and run its text or paragraph values through a
 * table of default tests. Inject fetches the helper services, both of which may be absent.
 */
#include "Xqv.Cli.Services.Api.Styles.h"

#include <algorithm>
#include <utility>

#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_UI.h"

namespace {
// Returns null when there is no user interface yet, or when the control is absent or of another
// class; callers must test for that. The pointer leads into the repository itself, so changes made
// through it are changes to the program's styles.
TRVStyle* Repository() {
  if (!XqvUI) return nullptr;
  auto* r = dynamic_cast<TXqvStyleRepository*>(XqvUI->GetControl(uiStyleRepository));
  return r ? &r->Style : nullptr;
}

// A property is set exactly when it differs from its default.
template <class Info>
using TDefaultTest = std::pair<int, bool (*)(const Info&)>;

// Pairs each text property with a test that is true while the value is the default. A property
// that should take part in the update needs an entry here, as Recompute leaves the bits of
// unlisted ones alone. The table is built on first use and shared afterwards; the lambdas capture
// nothing, which lets them convert to plain function pointers.
const std::vector<TDefaultTest<TFontInfo>>& TextDefaults() {
  using F = TFontInfo;
  // Properties that share a flag field are tested by their own mask, so bold does not make italic
  // count as set. The DocX entry covers two flags, and either of them makes the property differ
  // from its default.
  static const std::vector<TDefaultTest<F>> t{
      {rvfiFontName, [](const F& f) { return XqvSameTextAscii(f.FontName, QStringLiteral("arial")); }},
      {rvfiSize, [](const F& f) { return f.SizeDouble == 20; }},
      {rvfiColor, [](const F& f) { return f.Color == clWindowText; }},
      {rvfiBackColor, [](const F& f) { return f.BackColor == clNone; }},
      {rvfiHoverBackColor, [](const F& f) { return f.HoverBackColor == clNone; }},
      {rvfiHoverColor, [](const F& f) { return f.HoverColor == clNone; }},
      {rvfiHoverUnderline, [](const F& f) { return (f.HoverEffects & rvheUnderline) == 0; }},
      {rvfiJumpCursor, [](const F& f) { return f.JumpCursor == 101; }},
      {rvfiCharset, [](const F& f) { return f.Charset == 1; }},
      {rvfiCharScale, [](const F& f) { return f.CharScale == 100; }},
      {rvfiCharSpacing, [](const F& f) { return f.CharSpacing == 0; }},
      {rvfiBiDiMode, [](const F& f) { return f.BiDiMode == TRVBiDiMode::rvbdUnspecified; }},
      {rvfiBold, [](const F& f) { return (f.Style & fsBold) == 0; }},
      {rvfiUnderline, [](const F& f) { return (f.Style & fsUnderline) == 0; }},
      {rvfiStrikeout, [](const F& f) { return (f.Style & fsStrikeOut) == 0; }},
      {rvfiItalic, [](const F& f) { return (f.Style & fsItalic) == 0; }},
      {rvfiOverline, [](const F& f) { return (f.StyleEx & rvfsOverline) == 0; }},
      {rvfiAllCaps, [](const F& f) { return (f.StyleEx & rvfsAllCaps) == 0; }},
      {rvfiProtection, [](const F& f) { return f.Protection == 0; }},
      {rvfiHidden, [](const F& f) { return (f.Options & rvteoHidden) == 0; }},
      {rvfiRTFCode, [](const F& f) { return (f.Options & rvteoRTFCode) == 0; }},
      {rvfiHTMLCode, [](const F& f) { return (f.Options & rvteoHTMLCode) == 0; }},
      {rvfiDocXCode, [](const F& f) { return (f.Options & (rvteoDocXCode | rvteoDocXInRunCode)) == 0; }},
      {rvfiVShift, [](const F& f) { return f.VShift == 0; }},
      {rvfiEmptyWidth, [](const F& f) { return f.EmptyWidth == 0; }},
      {rvfiSubSuperScriptType, [](const F& f) { return f.SubSuperScriptType == TRVSubSuperScriptType::rvsssNormal; }},
      {rvfiUnderlineType, [](const F& f) { return f.UnderlineType == TRVUnderlineType::rvutNormal; }},
      {rvfiUnderlineColor, [](const F& f) { return f.UnderlineColor == clNone; }},
      {rvfiHoverUnderlineColor, [](const F& f) { return f.HoverUnderlineColor == clNone; }},
  };
  return t;
}

// The paragraph counterpart, used with ValidParaProperties.
const std::vector<TDefaultTest<TParaInfo>>& ParaDefaults() {
  using P = TParaInfo;
  // Not all defaults are zero: line spacing is 100, border width 1 and background opacity 100000.
  // The four visible borders default to true, so it is hiding a side that marks its property as
  // set.
  static const std::vector<TDefaultTest<P>> t{
      {rvpiSpaceBefore, [](const P& p) { return p.SpaceBefore == 0; }},
      {rvpiSpaceAfter, [](const P& p) { return p.SpaceAfter == 0; }},
      {rvpiLeftIndent, [](const P& p) { return p.LeftIndent == 0; }},
      {rvpiRightIndent, [](const P& p) { return p.RightIndent == 0; }},
      {rvpiFirstIndent, [](const P& p) { return p.FirstIndent == 0; }},
      {rvpiLineSpacing, [](const P& p) { return p.LineSpacing == 100; }},
      {rvpiLineSpacingType, [](const P& p) { return p.LineSpacingType == TRVLineSpacingType::rvlsPercent; }},
      {rvpiAlignment, [](const P& p) { return p.Alignment == TRVAlignment::rvaLeft; }},
      {rvpiLastLineAlignment, [](const P& p) { return p.LastLineAlignment == TRVLastLineAlignment::rvllaDefault; }},
      {rvpiBiDiMode, [](const P& p) { return p.BiDiMode == TRVBiDiMode::rvbdUnspecified; }},
      {rvpiOutlineLevel, [](const P& p) { return p.OutlineLevel == 0; }},
      {rvpiNoWrap, [](const P& p) { return (p.Options & rvpaoNoWrap) == 0; }},
      {rvpiReadOnly, [](const P& p) { return (p.Options & rvpaoReadOnly) == 0; }},
      {rvpiStyleProtect, [](const P& p) { return (p.Options & rvpaoStyleProtect) == 0; }},
      {rvpiDoNotWantReturns, [](const P& p) { return (p.Options & rvpaoDoNotWantReturns) == 0; }},
      {rvpiKeepLinesTogether, [](const P& p) { return (p.Options & rvpaoKeepLinesTogether) == 0; }},
      {rvpiKeepWithNext, [](const P& p) { return (p.Options & rvpaoKeepWithNext) == 0; }},
      {rvpiWidowOrphanControl, [](const P& p) { return (p.Options & rvpaoWidowOrphanControl) == 0; }},
      {rvpiBorder_Width, [](const P& p) { return p.Border.Width == 1; }},
      {rvpiBorder_Style, [](const P& p) { return p.Border.Style == TRVBorderStyle::rvbNone; }},
      {rvpiBorder_Color, [](const P& p) { return p.Border.Color == clWindowText; }},
      {rvpiBorder_InternalWidth, [](const P& p) { return p.Border.InternalWidth == 1; }},
      {rvpiBorder_BO_Left, [](const P& p) { return p.Border.BorderOffsets.Left == 0; }},
      {rvpiBorder_BO_Top, [](const P& p) { return p.Border.BorderOffsets.Top == 0; }},
      {rvpiBorder_BO_Right, [](const P& p) { return p.Border.BorderOffsets.Right == 0; }},
      {rvpiBorder_BO_Bottom, [](const P& p) { return p.Border.BorderOffsets.Bottom == 0; }},
      {rvpiBorder_Vis_Left, [](const P& p) { return p.Border.VisibleBorders.Left; }},
      {rvpiBorder_Vis_Top, [](const P& p) { return p.Border.VisibleBorders.Top; }},
      {rvpiBorder_Vis_Right, [](const P& p) { return p.Border.VisibleBorders.Right; }},
      {rvpiBorder_Vis_Bottom, [](const P& p) { return p.Border.VisibleBorders.Bottom; }},
      {rvpiBackground_Color, [](const P& p) { return p.Background.Color == clNone; }},
      {rvpiBackground_Opacity, [](const P& p) { return p.Background.Opacity == 100000; }},
      {rvpiBackground_BO_Left, [](const P& p) { return p.Background.BorderOffsets.Left == 0; }},
      {rvpiBackground_BO_Top, [](const P& p) { return p.Background.BorderOffsets.Top == 0; }},
      {rvpiBackground_BO_Right, [](const P& p) { return p.Background.BorderOffsets.Right == 0; }},
      {rvpiBackground_BO_Bottom, [](const P& p) { return p.Background.BorderOffsets.Bottom == 0; }},
      {rvpiTabs, [](const P& p) { return p.Tabs.isEmpty(); }},
  };
  return t;
}

// Works in both directions, so it can be run again after any change: a left indent of 24 sets the
// bit of rvpiLeftIndent, and putting the indent back to 0 clears it on the next run. The values
// themselves are only read.
template <class Info>
void Recompute(const std::vector<TDefaultTest<Info>>& aTests, const Info& anInfo, TRVPropertySet& aSet) {
  for (const auto& [property, isDefault] : aTests) {
    if (isDefault(anInfo)) aSet &= ~RVProp(property);
    else aSet |= RVProp(property);
  }
}
}  // namespace

// Without the logging service, errors go unlogged; without the utility service, only GetStyleList
// with a list of names to ignore fails.
void TXqvCliServiceApiStyles::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  FSvcUtils = aContainer.TryResolve<IXqvCliServiceUtils>();
}

// Blanks around the name are dropped, and a blank name finds nothing. The result is the
// repository's own template, not a copy: the caller must not delete it, and edits take effect on
// the style itself.
TRVStyleTemplate* TXqvCliServiceApiStyles::GetStyleAsObject(const QString& aStyleName) {
  TRVStyle* style = Repository();
  const QString name = aStyleName.trimmed();
  if (!style || name.isEmpty()) return nullptr;
  TRVStyleTemplateCollection& templates = style->StyleTemplates;
  for (int i = 0; i < templates.Count(); ++i)
    if (XqvSameTextAscii(templates[i].Name, name)) return &templates[i];
  return nullptr;
}

TXqvStyleArray TXqvCliServiceApiStyles::GetStyleList(const QStringList& aIgnoredList) {
  TXqvStyleArray out;
  TRVStyle* style = Repository();
  if (!style) return out;
  // Tested once before the loop, which then uses the service without a further test. An empty
  // ignore list never needs it, and a missing repository has already returned an empty list.
  if (!aIgnoredList.isEmpty() && !FSvcUtils)
    throw EInvalidOperation(QStringLiteral("The utility service is not available"));
  const TRVStyleTemplateCollection& templates = style->StyleTemplates;
  for (int i = 0; i < templates.Count(); ++i) {
    const TRVStyleTemplate& t = templates[i];
    if (!aIgnoredList.isEmpty() && FSvcUtils->StringArrayIncludes(aIgnoredList, t.Name, false)) continue;
    // Entries hold copies of the id, name and kind, so the caller can change the list without
    // touching the templates.
    out.push_back({t.Id, t.Name, int(t.Kind)});
  }
  // Ignoring case puts Body, normal and Zeta in that order, where a plain comparison would put
  // normal last. Names that differ only in case keep their order from the collection.
  std::stable_sort(out.begin(), out.end(), [](const TXqvStyle& a, const TXqvStyle& b) {
    return QString::compare(a.Name, b.Name, Qt::CaseInsensitive) < 0;
  });
  return out;
}

// Accepts only a variant that holds exactly this pointer type, with no conversion attempted.
// Anything else, including a null pointer of the right type, is logged if possible and gives null.
TRVStyleTemplate* TXqvCliServiceApiStyles::TemplateOf(const QVariant& aStyle) {
  TRVStyleTemplate* t =
      aStyle.metaType() == QMetaType::fromType<TRVStyleTemplate*>() ? aStyle.value<TRVStyleTemplate*>() : nullptr;
  if (!t && FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("Object passed as parameter is not a TRVStyleTemplate"));
  return t;
}

// To be called after changing TextStyle, so that ValidTextProperties again names the properties
// that differ from their defaults. An unsuitable argument changes nothing and raises no error.
void TXqvCliServiceApiStyles::UpdateModifiedTextProperties(const QVariant& aStyle) {
  if (TRVStyleTemplate* t = TemplateOf(aStyle)) Recompute(TextDefaults(), t->TextStyle, t->ValidTextProperties);
}

// Does the same for ParaStyle and ValidParaProperties. The two sets are independent, so a change
// to both text and paragraph values needs both calls.
void TXqvCliServiceApiStyles::UpdateModifiedParagraphProperties(const QVariant& aStyle) {
  if (TRVStyleTemplate* t = TemplateOf(aStyle)) Recompute(ParaDefaults(), t->ParaStyle, t->ValidParaProperties);
}

// Registered as a singleton, so users of the interface within a container share one instance and
// the services injected into it.
void RegisterServiceApiStyles(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceApiStyles, TXqvCliServiceApiStyles>();
}
