/*
 * Turns fonts, paragraph styles, style templates and list styles into WordprocessingML. The two
 * GetOOXMLStr functions write the properties named in a set, in an order handy for the code, and
 * the ordering functions then bring the pieces into schema order before they are wrapped in w:rPr
 * or w:pPr. Styles are identified by their index in the template collection, with a "c" in front
 * for character styles. The list writer numbers the w:num elements and leaves the result in the
 * shared saving data, so it has to run before RVDocXMarkerNumId is asked for the number of a
 * marker.
 */
#include "RVDocXStyles.h"

#include "RVDocXSavingData.h"
#include "RVDocXWriter.h"
#include "RVOOXMLHelpers.h"
#include "RVRTFFuncs.h"
#include "RVRTFStyles.h"
#include "RVRTFTables.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.Saturate.h"

#include <QHash>

#include <algorithm>

const char* const kDocXXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

namespace {

QByteArray Num(qint64 v) { return QByteArray::number(v); }

int Twips(const TRVStyle& aStyle, int aValue) { return RVGetAsTwips(aStyle, aValue); }

}  // namespace

// The handler hands its code back through the last argument. Callers splice the text into the part
// as it is, without escaping, so it has to be well-formed XML for that place. Without hooks or a
// handler the result is empty and adds nothing.
QByteArray GetExtraDocXCode(const TCustomRVData& aData, TRVDocXSaveArea aArea, const void* aObject, int aIndex1,
                            int aIndex2) {
  TRVSaveHooks* hooks = RVSaveHooksOf(aData);
  if (!hooks || !hooks->OnSaveDocXExtra) return {};
  QString code;
  hooks->OnSaveDocXExtra(aArea, aObject, aIndex1, aIndex2, code);
  return code.toUtf8();
}

// ------------------------------------------------------- property strings

namespace {

const char* UnderlineType(TRVUnderlineType t) {
  switch (t) {
    case TRVUnderlineType::rvutNormal: return "single";
    case TRVUnderlineType::rvutThick: return "thick";
    case TRVUnderlineType::rvutDouble: return "double";
    case TRVUnderlineType::rvutDotted: return "dotted";
    case TRVUnderlineType::rvutThickDotted: return "dottedHeavy";
    case TRVUnderlineType::rvutDashed: return "dash";
    case TRVUnderlineType::rvutThickDashed: return "dashedHeavy";
    case TRVUnderlineType::rvutLongDashed: return "dashLong";
    case TRVUnderlineType::rvutThickLongDashed: return "dashLongHeavy";
    case TRVUnderlineType::rvutDashDotted: return "dotDash";
    case TRVUnderlineType::rvutThickDashDotted: return "dashDotHeavy";
    case TRVUnderlineType::rvutDashDotDotted: return "dotDotDash";
    case TRVUnderlineType::rvutThickDashDotDotted: return "dashDotDotHeavy";
  }
  // Reached for a value outside the enumeration, so the caller gets a valid attribute value and
  // not a null pointer.
  return "single";
}

QByteArray Shading(TRVColor aColor) {
  return "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + DocXColorText(aColor, true) + "\"/>";
}

// The position of a vertical shift: the half-point size times the per cent,
// rounded.
int ShiftPosition(int aSizeDouble, int aShift) {
  // The product is taken in 64 bits so that a large size and shift cannot overflow. Halves round
  // away from zero on both sides: 21 half-points at 50 per cent give (1050 + 50) / 100 = 11, and
  // at -50 per cent -11. The clamp also makes the cast back to int exact.
  const qint64 v = qint64(RVSizeInHalfPoints(aSizeDouble)) * aShift;
  return int(qBound<qint64>(-31680, v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100), qint64(31680)));
}

}  // namespace

// Membership in aSet decides whether a property is considered, not its value, so a style can also
// switch off something it would inherit. The elements do not come out in schema order; pass the
// result through RVDocXOrderRunProperties before it goes into a w:rPr.
QByteArray GetOOXMLStr(const TFontInfo& f, const TRVStyle& aStyle, TRVPropertySet aSet) {
  auto has = [&](int p) { return RVHasProp(aSet, p); };
  QByteArray r;
  if (has(rvfiFontName)) r += DocXFontsProp(f.FontName);
  if (has(rvfiBold)) r += DocXBoolProp("b", f.Style & fsBold);
  if (has(rvfiItalic)) r += DocXBoolProp("i", f.Style & fsItalic);
  if (has(rvfiStrikeout)) r += DocXBoolProp("strike", f.Style & fsStrikeOut);
  const bool underlined = f.Style & fsUnderline;
  // Line type and colour share the single w:u element, so the cases exclude each other. A change
  // of the type alone is enough to write the element for underlined text.
  if (underlined && (has(rvfiUnderline) || has(rvfiUnderlineType))) {
    r += QByteArray("<w:u w:val=\"") + UnderlineType(f.UnderlineType) + "\"";
    if (has(rvfiUnderlineColor)) r += " w:color=\"" + DocXColorText(f.UnderlineColor, true) + "\"";
    r += "/>";
  } else if (!underlined && has(rvfiUnderline)) {
    // States the absence of a line outright, which cancels an underline inherited from a style.
    r += "<w:u w:val=\"none\"/>";
  } else if (has(rvfiUnderlineColor)) {
    // Just the colour differs here, so w:val is left out and this element states no line type of
    // its own.
    r += "<w:u w:color=\"" + DocXColorText(f.UnderlineColor, true) + "\"/>";
  }
  if (has(rvfiAllCaps)) r += DocXBoolProp("caps", f.StyleEx & rvfsAllCaps);
  if (has(rvfiSubSuperScriptType)) {
    const char* v = f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript     ? "subscript"
                    : f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript ? "superscript"
                                                                                      : "baseline";
    r += DocXValProp("vertAlign", v);
  }
  // w:sz holds an unsigned measure, so the sign of the size is dropped.
  if (has(rvfiSize)) r += DocXIntProp("sz", qAbs(RVSizeInHalfPoints(f.SizeDouble)));
  // Keeps the scale within 1 to 600 per cent: 0 becomes 1 and 900 becomes 600.
  if (has(rvfiCharScale)) r += DocXIntProp("w", qBound(1, f.CharScale, 600));
  if (has(rvfiCharSpacing)) r += DocXIntProp("spacing", Twips(aStyle, f.CharSpacing));
  if (has(rvfiVShift)) r += DocXIntProp("position", ShiftPosition(f.SizeDouble, f.VShift));
  if (has(rvfiColor)) r += DocXColorProp("color", f.Color);
  if (has(rvfiBackColor)) r += Shading(f.BackColor);
  if (has(rvfiBiDiMode)) r += DocXBoolProp("rtl", f.BiDiMode == TRVBiDiMode::rvbdRightToLeft);
  return r;
}

namespace {

const char* TabAlign(TRVTabAlign a) {
  switch (a) {
    case TRVTabAlign::rvtaLeft: return "left";
    case TRVTabAlign::rvtaRight: return "right";
    case TRVTabAlign::rvtaCenter: return "center";
    case TRVTabAlign::rvtaDecimal: return "decimal";
  }
  return "left";
}

// The first character alone picks the leader, and a character not listed gives dots. For an empty
// string nullptr tells Tabs to leave the attribute out.
const char* TabLeader(const QString& aLeader) {
  if (aLeader.isEmpty()) return nullptr;
  switch (aLeader[0].unicode()) {
    case '-': return "hyphen";
    case '_': return "underscore";
    case 0x00B7: return "middleDot";
    case '=': return "heavy";
    default: return "dot";
  }
}

// The two thick-thin values swap between left/top and right/bottom, so that the thick line stays
// on the same side of the frame all the way round.
const char* BorderStyle(TRVBorderStyle s, bool aLeftOrTop) {
  switch (s) {
    case TRVBorderStyle::rvbSingle: return "single";
    case TRVBorderStyle::rvbDouble: return "double";
    case TRVBorderStyle::rvbTriple: return "triple";
    case TRVBorderStyle::rvbThickInside: return aLeftOrTop ? "thickThinMediumGap" : "thinThickMediumGap";
    case TRVBorderStyle::rvbThickOutside: return aLeftOrTop ? "thinThickMediumGap" : "thickThinMediumGap";
    case TRVBorderStyle::rvbNone: break;
  }
  return "none";
}

bool HasAny(TRVPropertySet aSet, std::initializer_list<int> aProps) {
  for (int p : aProps)
    if (RVHasProp(aSet, p)) return true;
  return false;
}

QByteArray Borders(const TParaInfo& p, const TRVStyle& st, TRVPropertySet aSet) {
  // Style, width and colour are shared by the sides, so one changed border property brings out the
  // complete w:pBdr. With none in the set nothing is written and an inherited border stays in
  // force.
  if (!HasAny(aSet, {rvpiBorder_Color, rvpiBorder_Style, rvpiBorder_Width, rvpiBorder_InternalWidth,
                     rvpiBorder_BO_Left, rvpiBorder_BO_Top, rvpiBorder_BO_Right, rvpiBorder_BO_Bottom,
                     rvpiBorder_Vis_Left, rvpiBorder_Vis_Top, rvpiBorder_Vis_Right, rvpiBorder_Vis_Bottom}))
    return {};
  const TRVBorder& b = p.Border;
  const bool visible = b.IsVisible();
  const bool thick = b.Style == TRVBorderStyle::rvbThickInside || b.Style == TRVBorderStyle::rvbThickOutside;
  // Eighths of a point (a twip is 2/5 of one), doubled for the thick-thin styles.
  const int eighths = int(qBound(qint64(2), qint64(Twips(st, b.Width)) * 2 / 5 * (thick ? 2 : 1), qint64(96)));
  auto side = [&](const char* aName, bool aShown, int aOffset, bool aLeftOrTop) -> QByteArray {
    QByteArray s = QByteArray("<w:") + aName;
    // A hidden side is still written, as "none", so that it overrides the same side of an
    // inherited border.
    if (!visible || !aShown) return s + " w:val=\"none\"/>";
    // w:space is in whole points, 20 twips each, and is limited to 0 to 31: 100 twips give 5, 800
    // twips would give 40 and become 31.
    return s + " w:val=\"" + BorderStyle(b.Style, aLeftOrTop) + "\" w:sz=\"" + Num(eighths) + "\" w:space=\"" +
           Num(qBound(0, Twips(st, aOffset) / 20, 31)) + "\" w:color=\"" + DocXColorText(b.Color, true) + "\"/>";
  };
  const TRVBooleanRect& v = b.VisibleBorders;
  const TRVRect& o = b.BorderOffsets;
  // The sides are in schema order here because Order sorts just the top level and does not reach
  // inside w:pBdr. "between" takes its settings from the bottom side: word processors join
  // neighbouring paragraphs with equal borders into one box, and this line then separates them.
  return "<w:pBdr>" + side("top", v.Top, o.Top, true) + side("left", v.Left, o.Left, true) +
         side("bottom", v.Bottom, o.Bottom, false) + side("right", v.Right, o.Right, false) +
         side("between", v.Bottom, o.Bottom, false) + "</w:pBdr>";
}

// Merges three kinds of entries into one list: the style's own stops, own stops left of the
// minimum, written as "clear", and inherited stops the style lacks, also as "clear". Position
// stays in style units for comparing and sorting, while the XML carries twips.
QByteArray Tabs(const TParaInfo& p, const TRVStyle& st, int aMinTabPos, const QList<TRVTabInfo>* aInherited) {
  struct TTab {
    int Position;
    QByteArray Xml;
  };
  QList<TTab> tabs;
  for (const TRVTabInfo& t : p.Tabs) {
    const QByteArray pos = Num(Twips(st, t.Position));
    // Compared before the conversion, so aMinTabPos has to be in the units of the style, not in
    // twips.
    if (t.Position < aMinTabPos) {
      tabs.append({t.Position, "<w:tab w:val=\"clear\" w:pos=\"" + pos + "\"/>"});
      continue;
    }
    QByteArray x = QByteArray("<w:tab w:val=\"") + TabAlign(t.Align) + "\" w:pos=\"" + pos + "\"";
    if (const char* leader = TabLeader(t.Leader)) x += QByteArray(" w:leader=\"") + leader + "\"";
    tabs.append({t.Position, x + "/>"});
  }
  if (aInherited)
    for (const TRVTabInfo& t : *aInherited) {
      // Position alone decides. With inherited stops at 100 and 200 and an own stop at 200, the
      // one at 100 is cleared and the own one replaces the other, even if its alignment or leader
      // differs.
      const bool kept = std::any_of(p.Tabs.begin(), p.Tabs.end(),
                                    [&](const TRVTabInfo& o) { return o.Position == t.Position; });
      if (!kept) tabs.append({t.Position, "<w:tab w:val=\"clear\" w:pos=\"" + Num(Twips(st, t.Position)) + "\"/>"});
    }
  if (tabs.isEmpty()) return {};
  // Puts the clearing entries, which were appended last, among the others by ascending position.
  std::stable_sort(tabs.begin(), tabs.end(), [](const TTab& a, const TTab& b) { return a.Position < b.Position; });
  QByteArray r = "<w:tabs>";
  for (const TTab& t : tabs) r += t.Xml;
  return r + "</w:tabs>";
}

}  // namespace

// Like the run version it writes what aSet names, in no schema order, so the result needs
// RVDocXOrderParaProperties. Indents and spacing each gather several properties into attributes of
// one element, because w:ind and w:spacing may occur just once in a w:pPr.
QByteArray GetOOXMLStr(const TParaInfo& p, const TRVStyle& st, int aMinTabPos, const QList<TRVTabInfo>* aInherited,
                       TRVPropertySet aSet) {
  auto has = [&](int x) { return RVHasProp(aSet, x); };
  QByteArray r;
  if (has(rvpiAlignment)) {
    // Indexed by the numeric value of the alignment, so the entries have to follow the order of
    // that enumeration. The clamp keeps an odd value inside the table.
    static const char* const kAlign[] = {"left", "right", "center", "both", "distribute"};
    r += DocXValProp("jc", kAlign[qBound(0, int(p.Alignment), 4)]);
  }
  // Levels 1 to 9 become 0 to 8 in the file. Other values are no heading level and write nothing.
  if (has(rvpiOutlineLevel) && p.OutlineLevel >= 1 && p.OutlineLevel <= 9)
    r += DocXIntProp("outlineLvl", p.OutlineLevel - 1);
  if (has(rvpiKeepLinesTogether)) r += DocXBoolProp("keepLines", p.Options & rvpaoKeepLinesTogether);
  if (has(rvpiKeepWithNext)) r += DocXBoolProp("keepNext", p.Options & rvpaoKeepWithNext);
  if (has(rvpiWidowOrphanControl)) r += DocXBoolProp("widowControl", p.Options & rvpaoWidowOrphanControl);
  if (has(rvpiLeftIndent) || has(rvpiRightIndent) || has(rvpiFirstIndent)) {
    r += "<w:ind";
    // Each attribute depends on its own property, so an indent that is not in the set stays out
    // and can still be inherited.
    if (has(rvpiLeftIndent)) r += " w:left=\"" + Num(Twips(st, p.LeftIndent)) + "\"";
    if (has(rvpiRightIndent)) r += " w:right=\"" + Num(Twips(st, p.RightIndent)) + "\"";
    if (has(rvpiFirstIndent)) {
      // w:firstLine cannot be negative. An indent of -360 twips is written as a w:hanging of 360.
      if (p.FirstIndent < 0) r += " w:hanging=\"" + Num(Twips(st, -p.FirstIndent)) + "\"";
      else r += " w:firstLine=\"" + Num(Twips(st, p.FirstIndent)) + "\"";
    }
    r += "/>";
  }
  if (has(rvpiBiDiMode)) r += DocXBoolProp("bidi", p.BiDiMode == TRVBiDiMode::rvbdRightToLeft);
  QByteArray spacing;
  const TRVBorder& b = p.Border;
  // Decides whether the border takes up room that has to come off the spacing below.
  const bool border = b.IsVisible() && b.Width > 0;
  if (has(rvpiSpaceBefore)) {
    int v = p.SpaceBefore;
    // Takes the border and its offset out of the space, in style units and before the conversion.
    // With a space of 10, an offset of 2 and a total border width of 1, 7 remain; a space of 2
    // ends at 0 and not below.
    if (border && b.VisibleBorders.Top) v = qMax(0, v - (b.BorderOffsets.Top + b.GetTotalWidth()));
    spacing += " w:before=\"" + Num(Twips(st, v)) + "\"";
  }
  if (has(rvpiSpaceAfter)) {
    int v = p.SpaceAfter;
    if (border && b.VisibleBorders.Bottom) v = qMax(0, v - (b.BorderOffsets.Bottom + b.GetTotalWidth()));
    spacing += " w:after=\"" + Num(Twips(st, v)) + "\"";
  }
  if (has(rvpiLineSpacing) || has(rvpiLineSpacingType)) {
    switch (p.LineSpacingType) {
      case TRVLineSpacingType::rvlsPercent:
        // With the "auto" rule the value counts 240ths of a single line, so 150 per cent gives
        // 360. The 64-bit product cannot overflow.
        spacing += " w:lineRule=\"auto\" w:line=\"" + Num(qint64(p.LineSpacing) * 240 / 100) + "\"";
        break;
      case TRVLineSpacingType::rvlsLineHeightAtLeast:
        spacing += " w:lineRule=\"atLeast\" w:line=\"" + Num(Twips(st, p.LineSpacing)) + "\"";
        break;
      case TRVLineSpacingType::rvlsLineHeightExact:
        spacing += " w:lineRule=\"exact\" w:line=\"" + Num(Twips(st, p.LineSpacing)) + "\"";
        break;
      // Writes no line spacing at all, so whatever the paragraph inherits applies.
      case TRVLineSpacingType::rvlsSpaceBetween: break;
    }
  }
  // Written when at least one attribute was gathered, which avoids an empty element.
  if (!spacing.isEmpty()) r += "<w:spacing" + spacing + "/>";
  if (has(rvpiBackground_Color)) r += Shading(p.Background.Color);
  // Called without a test here because Borders checks the set itself.
  r += Borders(p, st, aSet);
  if (has(rvpiTabs)) r += Tabs(p, st, aMinTabPos, aInherited);
  return r;
}

TRVPropertySet RVDocXModifiedTextProperties(const TRVStyle& aStyle, const TFontInfo& f, bool aUseTemplates) {
  // Starts as a fresh style, gets the template ids and is then filled from the templates. What
  // still differs from it is the formatting set on the style itself.
  TFontInfo base;
  if (aUseTemplates) {
    base.StyleTemplateId = f.StyleTemplateId;
    base.ParaStyleTemplateId = f.ParaStyleTemplateId;
    aStyle.ApplyTemplatesToTextStyle(base);
  }
  return f.DifferentProperties(base);
}

TRVPropertySet RVDocXModifiedParaProperties(const TRVStyle& aStyle, const TParaInfo& p, bool aUseTemplates,
                                            QList<TRVTabInfo>* aInheritedTabs) {
  TParaInfo base;
  if (aUseTemplates) {
    // A paragraph without a template is written without a style, which a
    // word processor reads as the default paragraph style: what it does
    // not share with "Normal" is written on the paragraph.
    const TRVStyleTemplate* normal = aStyle.StyleTemplates.NormalStyleTemplate();
    // An id that names no template is treated like a missing one. If the collection has no
    // "Normal" either, the id is kept as it is.
    base.StyleTemplateId = aStyle.StyleTemplates.FindItemById(p.StyleTemplateId) || !normal ? p.StyleTemplateId
                                                                                              : normal->Id;
    aStyle.ApplyTemplatesToParaStyle(base);
  }
  // These are the tabs the paragraph gets from its templates. GetOOXMLStr needs them to clear the
  // ones the paragraph does not have. Without templates they are the tabs of a fresh style.
  if (aInheritedTabs) *aInheritedTabs = base.Tabs;
  return p.DifferentProperties(base);
}

// --------------------------------------------------------- schema order

namespace {

// The children of w:rPr and w:pPr in the order of the schema.
const char* const kRunOrder[] = {
    "rStyle", "rFonts", "b", "bCs", "i", "iCs", "caps", "smallCaps", "strike", "dstrike", "outline", "shadow",
    "emboss", "imprint", "noProof", "snapToGrid", "vanish", "webHidden", "color", "spacing", "w", "kern",
    "position", "sz", "szCs", "highlight", "u", "effect", "bdr", "shd", "fitText", "vertAlign", "rtl", "cs", "em",
    "lang", "eastAsianLayout", "specVanish", "oMath", "ins", "del", "moveFrom", "moveTo", "rPrChange"};
const char* const kParaOrder[] = {
    "pStyle", "keepNext", "keepLines", "pageBreakBefore", "framePr", "widowControl", "numPr",
    "suppressLineNumbers", "pBdr", "shd", "tabs", "suppressAutoHyphens", "kinsoku", "wordWrap", "overflowPunct",
    "topLinePunct", "autoSpaceDE", "autoSpaceDN", "bidi", "adjustRightInd", "snapToGrid", "spacing", "ind",
    "contextualSpacing", "mirrorIndents", "suppressOverlap", "jc", "textDirection", "textAlignment",
    "textboxTightWrap", "outlineLvl", "divId", "cnfStyle", "rPr", "sectPr", "pPrChange"};

// The rank of a name is its index in the table, so a new name has to be inserted at its place in
// the schema. The "w:" prefix makes the keys match the full names that SplitChildren cuts out;
// elements with other prefixes are not found and count as unknown.
template <size_t N>
QHash<QByteArray, int> MakeRanks(const char* const (&aNames)[N]) {
  QHash<QByteArray, int> h;
  for (size_t i = 0; i < N; ++i) h.insert(QByteArray("w:") + aNames[i], int(i));
  return h;
}

// A top-level element as the half-open byte range From to To, together with the blanks in front of
// it. The ranges join without gaps, so putting them together in another order loses no byte.
struct TChild {
  int Rank;
  qsizetype From, To;
};

// Splits aContent into its top-level elements; false when it is not such a
// sequence (text outside elements other than blanks, unbalanced tags).
bool SplitChildren(const QByteArray& s, const QHash<QByteArray, int>& aRanks, QList<TChild>& aOut) {
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    // Taken before the blanks are skipped, so that they move along with the element after them.
    const qsizetype start = i;
    while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    // Blanks at the end go to the last element. Content of nothing but blanks gives an empty list,
    // which still counts as success.
    if (i >= n) {
      if (!aOut.isEmpty()) aOut.last().To = n;
      break;
    }
    // A top-level element has to start here. Plain text, a closing tag, a comment, a processing
    // instruction or a lone "<" at the end make the content unsortable.
    if (s[i] != '<' || i + 1 >= n || s[i + 1] == '/' || s[i + 1] == '!' || s[i + 1] == '?') return false;
    qsizetype j = i + 1;
    while (j < n && s[j] != ' ' && s[j] != '/' && s[j] != '>' && s[j] != '\t' && s[j] != '\r' && s[j] != '\n') ++j;
    const QByteArray name = s.mid(i + 1, j - i - 1);
    // Walk to the end of the element, minding quotes and nesting.
    int depth = 0;
    qsizetype k = i;
    bool done = false;
    while (k < n && !done) {
      // Text inside an element is passed over; just tags change the depth.
      if (s[k] != '<') {
        ++k;
        continue;
      }
      const bool closing = k + 1 < n && s[k + 1] == '/';
      qsizetype m = k + 1;
      // Holds the open quote character, so that a ">" inside an attribute value, as in
      // w:val="a>b", does not end the tag.
      char quote = 0;
      for (; m < n; ++m) {
        if (quote) {
          if (s[m] == quote) quote = 0;
        } else if (s[m] == '"' || s[m] == '\'') {
          quote = s[m];
        } else if (s[m] == '>') {
          break;
        }
      }
      // The content ended inside a tag or an open quote.
      if (m >= n) return false;
      // A self-closing tag leaves the depth alone: <w:b/> ends at depth 0 at once, while
      // <w:rPr><w:b/></w:rPr> goes 1, 1, 0 and ends with its closing tag.
      const bool selfClosing = s[m - 1] == '/';
      if (closing) --depth;
      else if (!selfClosing) ++depth;
      k = m + 1;
      if (depth == 0) done = true;
      if (depth < 0) return false;
    }
    if (!done) return false;
    // The default rank lies above every table index, which puts unknown elements after the known
    // ones.
    aOut.append({aRanks.value(name, 1 << 20), start, k});
    i = k;
  }
  return true;
}

// Gives the content back untouched when it cannot be split or is in order already. For
// <w:sz/><w:b/> the ranks are 23 and 2, so the two change places.
QByteArray Order(const QByteArray& aContent, const QHash<QByteArray, int>& aRanks) {
  QList<TChild> children;
  if (!SplitChildren(aContent, aRanks, children)) return aContent;
  bool sorted = true;
  for (qsizetype i = 1; i < children.size() && sorted; ++i) sorted = children[i - 1].Rank <= children[i].Rank;
  if (sorted) return aContent;
  // The sort has to be stable: elements with the same rank, such as the unknown ones, keep their
  // order.
  std::stable_sort(children.begin(), children.end(), [](const TChild& a, const TChild& b) { return a.Rank < b.Rank; });
  QByteArray r;
  r.reserve(aContent.size());
  for (const TChild& c : children) r += QByteArrayView(aContent).sliced(c.From, c.To - c.From);
  return r;
}

}  // namespace

QByteArray RVDocXOrderRunProperties(const QByteArray& aContent) {
  // Built on the first call and shared by later ones.
  static const QHash<QByteArray, int> ranks = MakeRanks(kRunOrder);
  return Order(aContent, ranks);
}

QByteArray RVDocXOrderParaProperties(const QByteArray& aContent) {
  static const QHash<QByteArray, int> ranks = MakeRanks(kParaOrder);
  return Order(aContent, ranks);
}

// -------------------------------------------------------------- font table

void SaveOOXMLFontTableToStream(QByteArray& aOut, TCustomRVData& aDoc) {
  TRVRTFTables tables;
  MakeFontTable(aDoc, tables, nullptr);
  aOut += kDocXXmlDeclaration;
  aOut += "<w:fonts " + DocXNamespaces({"r", "w"}) + ">";
  for (int i = 0; i < tables.FFontTable.Count(); ++i) {
    const TRVRTFFontTableItem& f = tables.FFontTable.Get(i);
    // The charset is written as at least two upper-case hex digits: 204 gives "CC" and 0 gives
    // "00".
    aOut += "<w:font w:name=\"" + DocXEscapeText2(f.FontName) + "\"><w:charset w:val=\"" +
            QByteArray::number(f.Charset, 16).toUpper().rightJustified(2, '0') + "\"/></w:font>";
  }
  aOut += "</w:fonts>";
}

// ------------------------------------------------------------------ styles

namespace {

// Empty content gives no element at all. aRun picks the order table, so it has to agree with aTag.
QByteArray Wrapped(const char* aTag, const QByteArray& aContent, bool aRun) {
  if (aContent.isEmpty()) return {};
  const QByteArray ordered = aRun ? RVDocXOrderRunProperties(aContent) : RVDocXOrderParaProperties(aContent);
  return QByteArray("<w:") + aTag + ">" + ordered + "</w:" + aTag + ">";
}

}  // namespace

void SaveOOXMLStylesToStream(QByteArray& aOut, TCustomRVData& aDoc) {
  const TRVStyle& st = *aDoc.GetRVStyle();
  const TRVDocumentData* root = aDoc.GetRootData();
  const bool templates = root && root->UseStyleTemplates;
  aOut += kDocXXmlDeclaration;
  aOut += "<w:styles " + DocXNamespaces({"r", "w"}) + ">";
  aOut += "<w:docDefaults><w:pPrDefault><w:pPr><w:widowControl w:val=\"0\"/><w:spacing w:after=\"0\" "
          "w:before=\"0\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault><w:rPrDefault><w:rPr>" +
          DocXFontsProp(QStringLiteral("Arial")) + "<w:sz w:val=\"20\"/></w:rPr></w:rPrDefault></w:docDefaults>";
  // Without templates a single default paragraph style is enough, since formatting is then written
  // directly where it is used.
  if (!templates) {
    aOut += "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"0\"><w:name w:val=\"Normal\"/><w:qFormat/>"
            "</w:style>";
    aOut += "</w:styles>";
    return;
  }
  const TRVStyleTemplateCollection& ts = st.StyleTemplates;
  const TRVStyleTemplate* normal = ts.NormalStyleTemplate();
  bool defaultFont = false;
  for (int i = 0; i < ts.Count(); ++i) {
    const TRVStyleTemplate& t = ts[i];
    // Style ids in the file are positions in the collection, so the parent and next ids are
    // translated to indexes here. A template that names itself as parent counts as having none,
    // which avoids a style based on itself.
    const int parent = t.ParentId != t.Id ? ts.IndexOfId(t.ParentId) : -1;
    const int next = ts.IndexOfId(t.NextId);
    const bool parentIsNormal = parent >= 0 && normal && normal->Id == t.ParentId;
    // Character styles may be based on "def", so it is written once, ahead of the first template
    // that is more than a pure paragraph style.
    if (t.Kind != TRVStyleTemplateKind::rvstkPara && !defaultFont) {
      aOut += "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"def\"><w:name w:val=\"Default Paragraph "
              "Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/></w:style>";
      defaultFont = true;
    }
    TFontInfo text;
    // The template's own valid properties go into a fresh style, and the same set selects what is
    // written. Values from the parent are left to w:basedOn.
    text.AssignProperties(t.TextStyle, t.ValidTextProperties);
    // Built once per template and used for both the paragraph and the character style, so the
    // application is asked for its text code once.
    const QByteArray rPr =
        Wrapped("rPr",
                GetOOXMLStr(text, st, t.ValidTextProperties) +
                    GetExtraDocXCode(aDoc, TRVDocXSaveArea::rv_docxs_StyleTemplateText, &t, i, -1),
                true);
    // The elements every style of the template starts with, in schema order.
    auto common = [&](bool aCharStyle) {
      QString name = t.Name;
      // A template of this kind becomes two linked styles. They need different names, so the
      // character half gets one derived from the template's name.
      if (aCharStyle && t.Kind == TRVStyleTemplateKind::rvstkParaText) name = RVLinkedStyleName(ts, t.Name);
      QByteArray r = "<w:name w:val=\"" + DocXEscapeUnicode(name).toUtf8() + "\"/>";
      QByteArray basedOn;
      switch (t.Kind) {
        case TRVStyleTemplateKind::rvstkPara:
          if (parent >= 0) basedOn = Num(parent);
          break;
        // Character styles refer to other character styles, hence the "c" in front of the parent's
        // index. Without a parent they rest on the default character style.
        case TRVStyleTemplateKind::rvstkText: basedOn = parent >= 0 ? "c" + Num(parent) : QByteArray("def"); break;
        case TRVStyleTemplateKind::rvstkParaText:
          if (!aCharStyle) {
            if (parent >= 0) basedOn = Num(parent);
          } else {
            // With parent index 1 the paragraph half is based on "1" and this half on "c1". If
            // that parent is "Normal", this half is based on "def" instead.
            basedOn = parent >= 0 && !parentIsNormal ? "c" + Num(parent) : QByteArray("def");
          }
          break;
      }
      if (!basedOn.isEmpty()) r += "<w:basedOn w:val=\"" + basedOn + "\"/>";
      if (!aCharStyle && t.Kind != TRVStyleTemplateKind::rvstkText && next >= 0)
        r += "<w:next w:val=\"" + Num(next) + "\"/>";
      // The two halves point at each other: "3" links to "c3" and "c3" back to "3".
      if (t.Kind == TRVStyleTemplateKind::rvstkParaText)
        r += "<w:link w:val=\"" + (aCharStyle ? Num(i) : "c" + Num(i)) + "\"/>";
      if (t.QuickAccess) r += "<w:qFormat/>";
      // Runs once for each style written, so for a template with two linked styles the handler is
      // called twice with the same arguments.
      r += GetExtraDocXCode(aDoc, TRVDocXSaveArea::rv_docxs_StyleTemplate, &t, i, -1);
      return r;
    };
    if (t.Kind != TRVStyleTemplateKind::rvstkText) {
      aOut += "<w:style w:type=\"paragraph\"";
      if (normal && normal->Id == t.Id) aOut += " w:default=\"1\"";
      aOut += " w:styleId=\"" + Num(i) + "\">" + common(false);
      TParaInfo para;
      para.AssignProperties(t.ParaStyle, t.ValidParaProperties);
      TParaInfo inherited;
      // Collects what the parent chain gives, because a tab stop of a parent that this template
      // lacks has to be cleared explicitly.
      if (parent >= 0) ts.ApplyParaChain(t.ParentId, inherited);
      aOut += Wrapped("pPr",
                      GetOOXMLStr(para, st, 0, &inherited.Tabs, t.ValidParaProperties) +
                          GetExtraDocXCode(aDoc, TRVDocXSaveArea::rv_docxs_StyleTemplatePara, &t, i, -1),
                      false);
      aOut += rPr + "</w:style>";
    }
    if (t.Kind != TRVStyleTemplateKind::rvstkPara)
      aOut += "<w:style w:type=\"character\" w:styleId=\"c" + Num(i) + "\">" + common(true) + rPr + "</w:style>";
  }
  aOut += "</w:styles>";
}

// --------------------------------------------------------------- numbering

namespace {

// Lower-case Greek is written as decimal, but LevelText leaves its text empty, so no digits
// appear. Bullets and pictures fall to the default.
const char* NumFormat(TRVListType t) {
  switch (t) {
    case TRVListType::rvlstDecimal:
    case TRVListType::rvlstLowerGreek:
    case TRVListType::rvlstImageListCounter: return "decimal";
    case TRVListType::rvlstDecimalLeadingZero: return "decimalZero";
    case TRVListType::rvlstLowerAlpha: return "lowerLetter";
    case TRVListType::rvlstUpperAlpha: return "upperLetter";
    case TRVListType::rvlstLowerRoman: return "lowerRoman";
    case TRVListType::rvlstUpperRoman: return "upperRoman";
    default: return "bullet";
  }
}

QByteArray LevelText(const TRVListLevel& l) {
  switch (l.ListType) {
    case TRVListType::rvlstBullet:
    case TRVListType::rvlstUnicodeBullet: return DocXEscapeText2(l.FormatString);
    case TRVListType::rvlstPicture:
    case TRVListType::rvlstImageList:
    case TRVListType::rvlstLowerGreek: return {};
    default: break;
  }
  // "%0:s" .. "%8:s" name the numbers of levels 1 to 9: "%1" .. "%9".
  const QString text = RVFormatLevelPlaceholders(l.FormatString, [](int n) {
    // The first per cent sign is literal and "%1" is replaced by the number, so "%0:s.%1:s." turns
    // into "%1.%2.". A level outside the supported range gives "?".
    return n >= 0 && n < RVMaxListLevels ? QStringLiteral("%%1").arg(n + 1) : QStringLiteral("?");
  });
  return DocXEscapeText2(text);
}

const char* MarkerJc(TRVMarkerAlignment a) {
  switch (a) {
    case TRVMarkerAlignment::rvmaRight: return "right";
    case TRVMarkerAlignment::rvmaCenter: return "center";
    default: return "left";
  }
}

// A marker that restarts numbering with a w:num of its own.
bool CountsAsRestart(const TRVStyle& st, const TRVMarkerItemInfo* m) {
  // A negative level or a level that cannot be found means no restart, and neither does one
  // without numbering. Such markers use the w:num of their list.
  if (!m || !m->Reset || m->Level < 0) return false;
  const TRVListLevel* level = RVRTFMarkerLevel(st, m);
  return level && level->HasNumbering() && level->ListType != TRVListType::rvlstImageListCounter;
}

// The CSS length of a picture bullet's side (pixels at 96 per inch).
QByteArray CssLength(const TRVStyle& st, int aPixels) {
  if (st.Units == TRVStyleUnits::rvstuPixels) return Num(aPixels) + "px";
  // 16 pixels are 12 points, since 96 pixels and 72 points both make an inch.
  return QByteArray::number(aPixels * 72.0 / 96.0, 'g', 6) + "pt";
}

}  // namespace

// Works in passes whose order matters: picture bullets, abstract numberings, then numbering
// instances. The schema wants them in this sequence, and the second pass looks up picture ids that
// the first one stored.
void SaveOOXMLListTable(QByteArray& aOut, TCustomRVData& aMain, TRVDocXSavingData& sd,
                        TCustomRVData* const* aHeaderFooters) {
  const TRVStyle& st = *aMain.GetRVStyle();
  const TRVDocumentData* root = aMain.GetRootData();
  const bool templates = root && root->UseStyleTemplates;
  // Puts the caller's current part back however the function is left, an exception included.
  struct TPartGuard {
    TRVDocXSavingData& SD;
    TRVDocXPart Old;
    ~TPartGuard() { SD.CurPart = Old; }
  } guard{sd, sd.CurPart};
  sd.CurPart = TRVDocXPart::rvdocxpNumbering;
  aOut += kDocXXmlDeclaration;
  aOut += "<w:numbering " + DocXNamespaces({"ve", "o", "r", "m", "v", "wp", "w10", "w", "wne"}) + ">";

  // Picture bullets: one id per list level that has a picture.
  QHash<qint64, int> picIds;
  // The level takes the low 8 bits and the list the bits above: list 2, level 3 gives 2 * 256 + 3
  // = 515. Levels therefore have to stay below 256.
  auto key = [](int aList, int aLevel) { return qint64(aList) << 8 | aLevel; };
  int nextPic = 0;
  for (int L = 0; L < st.ListStyles.Count(); ++L) {
    const TRVListInfo& list = st.ListStyles[L];
    for (int k = 0; k < list.Levels.size(); ++k) {
      const TRVListLevel& level = list.Levels[k];
      QByteArray relId;
      int w = 0, h = 0;
      if (level.ListType == TRVListType::rvlstPicture && !level.PictureName.isEmpty() && root &&
          root->OnRVFPictureNeeded) {
        QByteArray data;
        QString format;
        TRVDocXPicture pic;
        // The picture's size has to be known as well, since the bullet's shape is written with a
        // width and a height.
        if (root->OnRVFPictureNeeded(aMain, level.PictureName, nullptr, L, k, data, format) && !data.isEmpty() &&
            RVDocXProbePicture(data, format, pic) && pic.Sized) {
          QByteArray stored = data;
          QString ext = pic.Ext;
          // When the picture is converted, stored holds the PNG bytes and the extension has to
          // follow; otherwise the original bytes and extension are used.
          if (RVDocXPictureAsPng(data, pic, stored)) ext = QStringLiteral("png");
          relId = sd.AddPicture(stored, ext);
          sd.HasNumPics = true;
          w = pic.Width;
          h = pic.Height;
        }
      } else if (level.ListType == TRVListType::rvlstImageList && root && root->ImageList) {
        const QImage image = root->ImageList->Image(level.ImageIndex);
        QString file;
        sd.AddImageListImage(root->ImageList, level.ImageIndex, image.width(), image.height(), file, relId);
        if (!relId.isEmpty()) sd.HasNumPics = true;
        w = image.width();
        h = image.height();
      }
      // A level without a stored picture uses up no id, so the ids run without gaps. The second
      // pass then writes such a level as an ordinary one.
      if (relId.isEmpty()) continue;
      const int n = nextPic++;
      picIds.insert(key(L, k), n);
      aOut += "<w:numPicBullet w:numPicBulletId=\"" + Num(n) + "\"><w:pict><v:shape id=\"numpic" + Num(n) +
              "\" style=\"width:" + CssLength(st, w) + ";height:" + CssLength(st, h) +
              "\" o:bullet=\"t\"><v:imagedata r:id=\"" + relId + "\" o:title=\"numpic" + Num(n) +
              "\"/></v:shape></w:pict></w:numPicBullet>";
    }
  }

  // Abstract numberings.
  for (int L = 0; L < st.ListStyles.Count(); ++L) {
    const TRVListInfo& list = st.ListStyles[L];
    const int count = int(list.Levels.size());
    int numbered = 0;
    for (const TRVListLevel& l : list.Levels) numbered += l.HasNumbering() ? 1 : 0;
    // One level is "singleLevel". Several levels that are all numbered or all unnumbered are
    // "multilevel"; a mixture, such as two numbered out of three, is "hybridMultilevel", and so is
    // a list without levels.
    const char* type = count == 1 ? "singleLevel"
                       : count > 0 && (numbered == count || numbered == 0) ? "multilevel"
                                                                          : "hybridMultilevel";
    aOut += "<w:abstractNum w:abstractNumId=\"" + Num(L) + "\">" + DocXValProp("multiLevelType", type) +
            GetExtraDocXCode(aMain, TRVDocXSaveArea::rv_docxs_ListStyle, &list, L, -1);
    // A list with more than one level is written with the full number of levels, the missing ones
    // repeating its last: with three levels, k = 5 uses source 2. Levels beyond the maximum are
    // not written.
    const int written = count <= 1 ? count : RVMaxListLevels;
    for (int k = 0; k < written; ++k) {
      const int source = qMin(k, count - 1);
      const TRVListLevel& l = list.Levels[source];
      const int picId = picIds.value(key(L, source), -1);
      aOut += "<w:lvl w:ilvl=\"" + Num(k) + "\">";
      if (picId >= 0) {
        aOut += "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"*\"/><w:lvlPicBulletId w:val=\"" + Num(picId) +
                "\"/><w:lvlJc w:val=\"" + MarkerJc(l.MarkerAlignment) + "\"/>";
      } else {
        // The children of w:lvl are written in schema order by hand, as the ordering functions do
        // not cover this element. Keep the sequence when adding one.
        if (l.HasNumbering()) aOut += DocXIntProp("start", l.StartFrom);
        aOut += QByteArray("<w:numFmt w:val=\"") + NumFormat(l.ListType) + "\"/>";
        // A value of 0 tells the reader not to restart this level when a higher one advances.
        if (!(l.Options & rvloLevelReset)) aOut += DocXIntProp("lvlRestart", 0);
        if (l.Options & rvloLegalStyleNumbering) aOut += DocXBoolProp("isLgl", true);
        aOut += "<w:lvlText w:val=\"" + LevelText(l) + "\"/><w:lvlJc w:val=\"" + MarkerJc(l.MarkerAlignment) +
                "\"/>";
      }
      aOut += GetExtraDocXCode(aMain, TRVDocXSaveArea::rv_docxs_ListStyle, &list, L, k);
      // The marker's position is expressed relative to the left indent. Left 720 and marker 360
      // give a hanging indent of 360; marker 900 gives a first-line indent of 180.
      const int left = RVGetAsTwips(st, l.LeftIndent), marker = RVGetAsTwips(st, l.MarkerIndent);
      aOut += "<w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"" + Num(RVGetAsTwips(st, XqvSatAdd(l.FirstIndent, l.LeftIndent))) +
              "\"/></w:tabs><w:ind w:left=\"" + Num(left) + "\"" +
              (marker < left ? QByteArray(" w:hanging=\"" + Num(left - marker))
                             : QByteArray(" w:firstLine=\"" + Num(marker - left))) +
              "\"/></w:pPr>";
      if (l.ListType != TRVListType::rvlstPicture && l.ListType != TRVListType::rvlstImageList) {
        const QByteArray font = DocXMarkerFontProps(l.Font, templates);
        if (!font.isEmpty()) aOut += "<w:rPr>" + RVDocXOrderRunProperties(font) + "</w:rPr>";
      }
      aOut += "</w:lvl>";
    }
    aOut += "</w:abstractNum>";
  }

  // Numbering instances: each list's own, then one per restarting marker,
  // visiting the header and footer documents and then the main document.
  std::vector<std::vector<const TRVMarkerItemInfo*>> restarts(size_t(st.ListStyles.Count()));
  auto collect = [&](TCustomRVData* d) {
    if (RVRTFIsEmptyDocument(d)) return;
    d->IterateForward([&](TCustomRVData& data, int i) {
      const auto* m = data.GetItemStyle(i) == rvsListMarker ? dynamic_cast<const TRVMarkerItemInfo*>(data.GetItem(i))
                                                            : nullptr;
      // Markers are kept per list in the order they are met, which is also the order of their
      // numbers further down.
      if (m && CountsAsRestart(st, m) && m->ListNo < int(restarts.size())) restarts[size_t(m->ListNo)].push_back(m);
      return true;
    });
  };
  bool anyRestart = false;
  // On entry this list holds a count per list style, and a count above 1 makes the search
  // worthwhile. The same list is overwritten with numbering ids at the end, so it has to be read
  // before that.
  for (int count : sd.ListOverrideOffsetsList1) anyRestart = anyRestart || count > 1;
  if (anyRestart) {
    for (int k = 0; k < RVDocXSlotCount; ++k) collect(aHeaderFooters ? aHeaderFooters[k] : nullptr);
    collect(&aMain);
  }
  QList<int> bases;
  // Starts at 1 because 0 stands for "no numbering", which is also what RVDocXMarkerNumId returns
  // for a marker without a list.
  int numId = 1;
  sd.MarkerNumIds.clear();
  for (int L = 0; L < st.ListStyles.Count(); ++L) {
    // If list 0 has two restarting markers, it takes 1 for itself and 2 and 3 for them; list 1
    // then gets 4, and bases holds 1 and 4.
    bases.append(numId);
    aOut += "<w:num w:numId=\"" + Num(numId++) + "\"><w:abstractNumId w:val=\"" + Num(L) + "\"/></w:num>";
    for (const TRVMarkerItemInfo* m : restarts[size_t(L)]) {
      aOut += "<w:num w:numId=\"" + Num(numId) + "\"><w:abstractNumId w:val=\"" + Num(L) +
              "\"/><w:lvlOverride w:ilvl=\"" + Num(qMin(m->Level, RVMaxListLevels - 1)) +
              "\"><w:startOverride w:val=\"" + Num(m->StartFrom) + "\"/></w:lvlOverride></w:num>";
      // The key is the address of the marker, so the entry holds as long as the marker object
      // itself lives.
      sd.MarkerNumIds.insert(m, numId++);
    }
  }
  aOut += "</w:numbering>";
  sd.ListOverrideOffsetsList1 = bases;
  sd.ListOverrideOffsetsList2 = bases;
}

// A restarting marker is found by its address and has its own number. Others share the number of
// their list, and a list index out of range gives 0. The marker has to be the same object the list
// writer saw, not a copy.
int RVDocXMarkerNumId(const TRVDocXSavingData& sd, const TRVMarkerItemInfo& m) {
  const auto it = sd.MarkerNumIds.constFind(&m);
  if (it != sd.MarkerNumIds.constEnd()) return it.value();
  return m.ListNo >= 0 && m.ListNo < sd.ListOverrideOffsetsList2.size() ? sd.ListOverrideOffsetsList2[m.ListNo] : 0;
}
