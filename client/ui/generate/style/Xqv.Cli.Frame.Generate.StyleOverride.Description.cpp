/*
 * Builds the HTML shown for one style and puts single sections of it back to another style's
 * values. Small helpers turn properties into text lines, Section wraps the lines of one group with
 * its links, and XqvStyleOverrideDescription puts the sections in order and ends with Sample.
 * Whether a section gets a reset link is found by running its reset function on a scratch copy and
 * comparing the result with the edited style. So a reset and the comparison passed with it must
 * cover the same fields. No state is kept between calls.
 */
#include "Xqv.Cli.Frame.Generate.StyleOverride.Description.h"

#include <QStringList>

#include "Xqv.RichText.DialogKit.h"
#include "Xqv.SysUtils.h"

namespace {

// The result is used as visible text and as a CSS colour. For clNone it is a translated word,
// which CSS can't use, so Sample tests for clNone before calling this.
QString ColorText(TRVColor aColor) {
  if (aColor == clNone) return XqvTr("none");
  return RVAQColor(quint32(aColor)).name();
}

// Works in half points so that no rounding or locale comes in: 22 halves give "11", 21 give
// "10.5". The decimal point is always a dot, so Sample can use the text in CSS too.
QString Points(int aSizeDouble) {
  const int half = RVSizeInHalfPoints(aSizeDouble);
  return half % 2 == 0 ? QString::number(half / 2) : QStringLiteral("%1.5").arg(half / 2);
}

QString AlignmentText(TRVAlignment anAlignment) {
  switch (anAlignment) {
    case TRVAlignment::rvaRight: return XqvTr("right");
    case TRVAlignment::rvaCenter: return XqvTr("centered");
    case TRVAlignment::rvaJustify: return XqvTr("justified");
    case TRVAlignment::rvaDistribute: return XqvTr("distributed");
    default: return XqvTr("left");
  }
}

// BorderLines calls this only for a style other than rvbNone, so there the default answers for
// values not listed here.
QString BorderStyleText(TRVBorderStyle aStyle) {
  switch (aStyle) {
    case TRVBorderStyle::rvbSingle: return XqvTr("single");
    case TRVBorderStyle::rvbDouble: return XqvTr("double");
    case TRVBorderStyle::rvbTriple: return XqvTr("triple");
    case TRVBorderStyle::rvbThickInside: return XqvTr("thick inside");
    case TRVBorderStyle::rvbThickOutside: return XqvTr("thick outside");
    default: return XqvTr("none");
  }
}

// The properties a section sets, one "name: value" each; the rest comes
// from the defaults when the style is applied.
QStringList TextLines(const TRVStyleTemplate& s) {
  const TFontInfo& f = s.TextStyle;
  // The set of valid properties decides what is listed, not the values: a size equal to the
  // default still gets a line if the style sets it. An empty list makes Section show its grey "As
  // defined by default".
  const TRVPropertySet v = s.ValidTextProperties;
  QStringList r;
  // Section joins the lines as ready HTML, so free text such as a font name has to be escaped
  // here.
  if (RVHasProp(v, rvfiFontName)) r << XqvTr("Font: %1").arg(f.FontName.toHtmlEscaped());
  if (RVHasProp(v, rvfiSize)) r << XqvTr("Size: %1 pt").arg(Points(f.SizeDouble));
  // An effect is named when its property is set and also switched on. The names share one line,
  // for example "Effects: bold, italic".
  QStringList effects;
  if (RVHasProp(v, rvfiBold) && f.IsBold()) effects << XqvTr("bold");
  if (RVHasProp(v, rvfiItalic) && f.IsItalic()) effects << XqvTr("italic");
  if (RVHasProp(v, rvfiUnderline) && f.IsUnderlined()) effects << XqvTr("underlined");
  if (RVHasProp(v, rvfiStrikeout) && (f.Style & fsStrikeOut)) effects << XqvTr("struck out");
  // Subscript and superscript are two values of one property, so at most one of them is named.
  if (RVHasProp(v, rvfiSubSuperScriptType) && f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript)
    effects << XqvTr("subscript");
  if (RVHasProp(v, rvfiSubSuperScriptType) && f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript)
    effects << XqvTr("superscript");
  if (!effects.isEmpty()) r << XqvTr("Effects: %1").arg(effects.join(QStringLiteral(", ")));
  if (RVHasProp(v, rvfiColor)) r << XqvTr("Colour: %1").arg(ColorText(f.Color));
  if (RVHasProp(v, rvfiBackColor)) r << XqvTr("Highlight: %1").arg(ColorText(f.BackColor));
  if (RVHasProp(v, rvfiCharSpacing)) r << XqvTr("Character spacing: %1").arg(f.CharSpacing);
  return r;
}

// Goes by the values alone, not by ValidTextProperties: clNone stands for a hover colour that
// isn't given.
QStringList HoverLines(const TRVStyleTemplate& s) {
  const TFontInfo& f = s.TextStyle;
  QStringList r;
  if (f.HoverColor != clNone) r << XqvTr("Hover colour: %1").arg(ColorText(f.HoverColor));
  if (f.HoverBackColor != clNone) r << XqvTr("Hover background: %1").arg(ColorText(f.HoverBackColor));
  if (f.HoverEffects & rvheUnderline) r << XqvTr("Underlined on hover");
  if (f.HoverUnderlineColor != clNone) r << XqvTr("Hover underline colour: %1").arg(ColorText(f.HoverUnderlineColor));
  return r;
}

QStringList ParagraphLines(const TRVStyleTemplate& s) {
  const TParaInfo& p = s.ParaStyle;
  const TRVPropertySet v = s.ValidParaProperties;
  QStringList r;
  if (RVHasProp(v, rvpiAlignment)) r << XqvTr("Alignment: %1").arg(AlignmentText(p.Alignment));
  if (RVHasProp(v, rvpiLeftIndent)) r << XqvTr("Left indent: %1").arg(p.LeftIndent);
  if (RVHasProp(v, rvpiRightIndent)) r << XqvTr("Right indent: %1").arg(p.RightIndent);
  if (RVHasProp(v, rvpiFirstIndent)) r << XqvTr("First line: %1").arg(p.FirstIndent);
  if (RVHasProp(v, rvpiSpaceBefore)) r << XqvTr("Space before: %1").arg(p.SpaceBefore);
  if (RVHasProp(v, rvpiSpaceAfter)) r << XqvTr("Space after: %1").arg(p.SpaceAfter);
  if (RVHasProp(v, rvpiLineSpacing)) r << XqvTr("Line spacing: %1").arg(p.LineSpacing);
  // Level 0 gets no line, even when the property is marked as set.
  if (RVHasProp(v, rvpiOutlineLevel) && p.OutlineLevel > 0) r << XqvTr("Outline level: %1").arg(p.OutlineLevel);
  return r;
}

// Like HoverLines, this looks at the values and not at the valid properties: rvbNone and clNone
// count as not given.
QStringList BorderLines(const TRVStyleTemplate& s) {
  const TParaInfo& p = s.ParaStyle;
  QStringList r;
  if (p.Border.Style != TRVBorderStyle::rvbNone)
    r << XqvTr("Border: %1, width %2, %3")
             .arg(BorderStyleText(p.Border.Style))
             .arg(p.Border.Width)
             .arg(ColorText(p.Border.Color));
  if (p.Background.Color != clNone) r << XqvTr("Background: %1").arg(ColorText(p.Background.Color));
  return r;
}

// The target is the bare link number, which the frame reads back with toInt. The text is filled in
// last, so a percent sign in it can't be taken for a placeholder.
QString Link(int aLink, const QString& aText) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(aLink).arg(aText.toHtmlEscaped());
}

// aLines must be HTML already, while the title is escaped here. anEdit is the edit link's number
// in TXqvStyleOverrideLink.
QString Section(const QString& aTitle, const QStringList& aLines, int anEdit, bool aResettable) {
  QString html = QStringLiteral("<p><b>%1</b><br>").arg(aTitle.toHtmlEscaped());
  html += aLines.isEmpty()
              ? QStringLiteral("<span style=\"color: gray\">%1</span>").arg(XqvTr("As defined by default").toHtmlEscaped())
              : aLines.join(QStringLiteral("<br>"));
  html += QStringLiteral("<br>") + Link(anEdit, XqvTr("Edit..."));
  // The reset link is the edit link plus one, for example solEditBorder 5 and solResetBorder 6.
  // The enum has to keep each reset directly after its edit.
  if (aResettable) html += QStringLiteral(" &nbsp; ") + Link(anEdit + 1, XqvTr("Reset"));
  return html + QStringLiteral("</p>");
}

// Compares the same four fields that XqvResetStyleHover copies. A new hover field has to go into
// both, and into what XqvResetStyleText keeps.
bool SameHover(const TFontInfo& a, const TFontInfo& b) {
  return a.HoverColor == b.HoverColor && a.HoverBackColor == b.HoverBackColor &&
         a.HoverUnderlineColor == b.HoverUnderlineColor && a.HoverEffects == b.HoverEffects;
}

// The sample paragraph in the formatting the style gives on its own.
QString Sample(const TRVStyleTemplate& s) {
  TFontInfo f;
  // Starting from a default font and taking over the set properties alone leaves the rest at the
  // defaults, as the sample should show them.
  f.AssignProperties(s.TextStyle, s.ValidTextProperties);
  QStringList css{QStringLiteral("font-family: '%1'").arg(f.FontName.toHtmlEscaped()),
                  QStringLiteral("font-size: %1pt").arg(Points(f.SizeDouble))};
  if (f.IsBold()) css << QStringLiteral("font-weight: bold");
  if (f.IsItalic()) css << QStringLiteral("font-style: italic");
  if (f.IsUnderlined()) css << QStringLiteral("text-decoration: underline");
  // Without a colour entry the text takes the view's own text colour, so clWindowText isn't fixed
  // to one shade.
  if (f.Color != clNone && f.Color != clWindowText) css << QStringLiteral("color: %1").arg(ColorText(f.Color));
  if (f.BackColor != clNone) css << QStringLiteral("background-color: %1").arg(ColorText(f.BackColor));
  QString para;
  if (XqvStyleFormatsParagraphs(s)) {
    TParaInfo p;
    p.AssignProperties(s.ParaStyle, s.ValidParaProperties);
    // Distributed text has no value of its own in this attribute and is shown as left.
    const char* align = p.Alignment == TRVAlignment::rvaCenter    ? "center"
                        : p.Alignment == TRVAlignment::rvaRight   ? "right"
                        : p.Alignment == TRVAlignment::rvaJustify ? "justify"
                                                                  : "left";
    para = QStringLiteral(" align=\"%1\"").arg(QLatin1String(align));
    // Read from the style itself and not from p, so the background shows whether or not its
    // property is marked as set, as in BorderLines.
    if (s.ParaStyle.Background.Color != clNone)
      para += QStringLiteral(" style=\"background-color: %1\"").arg(ColorText(s.ParaStyle.Background.Color));
  }
  // The four values go in with one arg call, so a percent sign in a font name isn't read as a
  // placeholder.
  return QStringLiteral("<p><b>%1</b></p><p%2><span style=\"%3\">%4</span></p>")
      .arg(XqvTr("Sample").toHtmlEscaped(), para, css.join(QStringLiteral("; ")),
           XqvTr("The quick brown fox jumps over the lazy dog.").toHtmlEscaped());
}

}  // namespace

bool XqvStyleFormatsParagraphs(const TRVStyleTemplate& aStyle) { return aStyle.Kind != TRVStyleTemplateKind::rvstkText; }

QString XqvStyleOverrideDescription(const TRVStyleTemplate& aEdited, const TRVStyleTemplate* aProject) {
  QString html = QStringLiteral("<p><b>%1</b></p>").arg(aEdited.Name.toHtmlEscaped());
  TRVStyleTemplate reset = aEdited;
  // Copies the edited style anew for each section, so one section's reset can't affect the next
  // comparison. If just the font size differs, the text reset changes the copy and gives a link,
  // while the hover reset leaves it equal and gives none.
  const auto differs = [&](void (*aReset)(TRVStyleTemplate&, const TRVStyleTemplate&), bool (*aSame)(const TRVStyleTemplate&, const TRVStyleTemplate&)) {
    if (!aProject) return false;
    reset = aEdited;
    aReset(reset, *aProject);
    return !aSame(reset, aEdited);
  };
  html += Section(XqvTr("Text"), TextLines(aEdited), solEditText,
                  differs(XqvResetStyleText, [](const TRVStyleTemplate& a, const TRVStyleTemplate& b) {
                    return a.TextStyle.IsEqual(b.TextStyle);
                  }));
  if (XqvStyleFormatsParagraphs(aEdited)) {
    html += Section(XqvTr("Paragraph"), ParagraphLines(aEdited), solEditParagraph,
                    differs(XqvResetStyleParagraph, [](const TRVStyleTemplate& a, const TRVStyleTemplate& b) {
                      return a.ParaStyle.IsEqual(b.ParaStyle);
                    }));
    html += Section(XqvTr("Border and background"), BorderLines(aEdited), solEditBorder,
                    differs(XqvResetStyleBorder, [](const TRVStyleTemplate& a, const TRVStyleTemplate& b) {
                      return a.ParaStyle.Border == b.ParaStyle.Border && a.ParaStyle.Background == b.ParaStyle.Background;
                    }));
  }
  html += Section(XqvTr("Hyperlink hover"), HoverLines(aEdited), solEditHover,
                  differs(XqvResetStyleHover, [](const TRVStyleTemplate& a, const TRVStyleTemplate& b) {
                    return SameHover(a.TextStyle, b.TextStyle);
                  }));
  return html + Sample(aEdited);
}

// Takes the whole text style and then puts the four hover fields back, so a field added to
// TFontInfo is reset with the text unless it is restored here. The valid set is replaced whole,
// including what it said about hover properties, which is why it must be recomputed afterwards.
void XqvResetStyleText(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject) {
  const TFontInfo own = aEdited.TextStyle;
  aEdited.TextStyle = aProject.TextStyle;
  aEdited.ValidTextProperties = aProject.ValidTextProperties;
  aEdited.TextStyle.HoverColor = own.HoverColor;
  aEdited.TextStyle.HoverBackColor = own.HoverBackColor;
  aEdited.TextStyle.HoverUnderlineColor = own.HoverUnderlineColor;
  aEdited.TextStyle.HoverEffects = own.HoverEffects;
}

// The same pattern as for text: everything is taken over, then border and background are put back.
// ValidParaProperties no longer matches them until it is recomputed.
void XqvResetStyleParagraph(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject) {
  const TParaInfo own = aEdited.ParaStyle;
  aEdited.ParaStyle = aProject.ParaStyle;
  aEdited.ValidParaProperties = aProject.ValidParaProperties;
  aEdited.ParaStyle.Border = own.Border;
  aEdited.ParaStyle.Background = own.Background;
}

// Leaves ValidParaProperties as it was, although the values it describes may have changed.
void XqvResetStyleBorder(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject) {
  aEdited.ParaStyle.Border = aProject.ParaStyle.Border;
  aEdited.ParaStyle.Background = aProject.ParaStyle.Background;
}

// ValidTextProperties isn't touched here either.
void XqvResetStyleHover(TRVStyleTemplate& aEdited, const TRVStyleTemplate& aProject) {
  aEdited.TextStyle.HoverColor = aProject.TextStyle.HoverColor;
  aEdited.TextStyle.HoverBackColor = aProject.TextStyle.HoverBackColor;
  aEdited.TextStyle.HoverUnderlineColor = aProject.TextStyle.HoverUnderlineColor;
  aEdited.TextStyle.HoverEffects = aProject.TextStyle.HoverEffects;
}
