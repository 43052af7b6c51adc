/*
 * Turns the text, paragraph and list styles of a style sheet into CSS, either as one complete
 * sheet or as the declarations of a single style. RVStyleCSS drives the whole sheet: it chooses a
 * selector and a base for each style, and the style functions then write what differs from that
 * base, or a fuller set when there is none. Leaving a declaration out therefore relies on the
 * element getting the base's rule too, by class or by inheritance. List levels go through
 * RVListStylesCSS, which gives equal levels one shared rule and records the texts in a list owned
 * by the caller. Nothing is kept between calls, and a file or stream is touched only after the
 * text is complete.
 */
#include "RVHTMLCSS.h"
#include "Xqv.Saturate.h"

#include "RVHTMLFuncs.h"
#include "Xqv.RichText.Style.h"

#include <QFile>
#include <QIODevice>
#include <QStringList>

namespace {

const QByteArray kCRLF = "\r\n";

// Declarations in multiline or single-line form.
struct Decls {
  bool Multiline;
  QByteArray Indent;
  QByteArray Out;
  // Indent has two roles: before every declaration in multiline form, and just between
  // declarations in single-line form. With a one-space indent, "a;" and "b;" give " a;" and " b;"
  // on lines of their own, or "a; b;" in one line.
  void Add(const QByteArray& aDecl) {
    if (Multiline) {
      Out += Indent;
      Out += aDecl;
      Out += kCRLF;
    } else {
      if (!Out.isEmpty()) Out += Indent;
      Out += aDecl;
    }
  }
};

// Comment text of a style name: "*/" would end the comment early.
QByteArray CommentName(const QString& aName, TRVHTMLEncoding aEncoding, int aCodePage) {
  QString name = aName;
  name.replace(QLatin1String("*/"), QLatin1String("* /"));
  return RVToOutput(name, aEncoding == TRVHTMLEncoding::rvhtmleUTF8, aCodePage);
}

// Size of sub- and superscript text for a size in whole points.
int SubSize(int n) {
  // Two thirds of the size in whole-number steps: 12 gives 8, while 11 gives 12 / 3 * 2 - 1 = 7
  // and 10 gives the same 7. Negative sizes work alike, so -12 gives -8.
  if (n % 3 == 0) return n / 3 * 2;
  if ((n + 1) % 3 == 0) return (n + 1) / 3 * 2 - 1;
  return (n + 2) / 3 * 2 - 1;
}

bool IsSubOrSuper(const TFontInfo& f) { return f.SubSuperScriptType != TRVSubSuperScriptType::rvsssNormal; }

int EffectiveSize(const TFontInfo& f) { return IsSubOrSuper(f) ? SubSize(f.SizeDouble / 2) : f.SizeDouble; }

QByteArray FontSizeValue(const TFontInfo& f) {
  // Positive sizes are in half points, so 21 is written as 10.5 points. Sub- and superscript sizes
  // are first cut to whole points, because SubSize works on those.
  if (f.SizeDouble >= 1) {
    if (IsSubOrSuper(f)) return PointsToCSS(SubSize(f.SizeDouble / 2));
    return PointsToCSS(f.SizeDouble / 2.0);
  }
  // Negative sizes are written in pixels. For -24 the half is -12, SubSize gives -8, and -8 * -96
  // / 72 is 10 after truncation.
  if (IsSubOrSuper(f)) return QByteArray::number(SubSize(f.SizeDouble / 2) * -96 / 72) + "px";
  // The same size in normal text: 24 * 96 / 144 gives 16 pixels.
  return QByteArray::number(-f.SizeDouble * 96 / 144) + "px";
}

QByteArray VAlignValue(const TFontInfo& f) {
  // An explicit sub- or superscript type wins over the vertical shift. Of the shift just the sign
  // is used; its amount does not reach the CSS.
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) return "sub";
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) return "super";
  if (f.VShift < 0) return "sub";
  if (f.VShift > 0) return "super";
  return {};
}

bool HasCustomUnderline(const TFontInfo& f) {
  // Such an underline is drawn as a bottom border, as text-decoration is left for plain ones. A
  // hover colour alone is enough to count, because the hover rule recolours that same border.
  return (f.Style & fsUnderline) && (f.UnderlineType != TRVUnderlineType::rvutNormal || f.UnderlineColor != clNone ||
                                     f.HoverUnderlineColor != clNone);
}

QByteArray Decoration(const TFontInfo& f, bool aHover) {
  QList<QByteArray> parts;
  // A custom underline is kept out of text-decoration, or the text would get two lines. A hover
  // underline is added in any case when the effect is set.
  bool underline = ((f.Style & fsUnderline) && !HasCustomUnderline(f)) || (aHover && (f.HoverEffects & rvheUnderline));
  if (underline) parts << "underline";
  if (f.Style & fsStrikeOut) parts << "line-through";
  if (f.StyleEx & rvfsOverline) parts << "overline";
  // The answer is never empty: "none" stands for no line, which lets callers compare and write it
  // like any other value.
  return parts.isEmpty() ? QByteArray("none") : parts.join(' ');
}

QByteArray UnderlineLine(const TFontInfo& f, TRVColor aColor) {
  int size = qAbs(f.SizeDouble / 2);
  // The line grows with the text: 1 pixel below size 23, 2 from 23 to 37, 3 from 38 on, and one
  // more for each further 15. Negative sizes count by their absolute value.
  int w = size < 23 ? 1 : (size - 23) / 15 + 2;
  QByteArray line;
  using U = TRVUnderlineType;
  switch (f.UnderlineType) {
    case U::rvutNormal: line = "solid " + QByteArray::number(w) + "px"; break;
    case U::rvutThick: line = "solid " + QByteArray::number(2 * w) + "px"; break;
    // Written without a width, so the CSS initial width "medium" applies; a double border needs
    // about three pixels to show two lines.
    case U::rvutDouble: line = "double"; break;
    case U::rvutDotted: line = "dotted " + QByteArray::number(w) + "px"; break;
    case U::rvutThickDotted: line = "dotted " + QByteArray::number(2 * w) + "px"; break;
    case U::rvutDashed:
    case U::rvutLongDashed:
    case U::rvutDashDotted:
    // CSS has no dash-dot borders, so these kinds all become dashed.
    case U::rvutDashDotDotted: line = "dashed " + QByteArray::number(w) + "px"; break;
    default: line = "dashed " + QByteArray::number(2 * w) + "px"; break;
  }
  // Without a colour the border takes the text colour, which is the CSS default.
  if (aColor != clNone) line += ' ' + ColorToCSS(aColor);
  return line;
}

QByteArray BorderBottom(const TFontInfo& f) {
  if (!HasCustomUnderline(f)) return {};
  return UnderlineLine(f, f.UnderlineColor);
}

TRVColor EffectiveHover(const TRVStyle& aSheet, const TFontInfo& f) {
  // The style's own hover colour comes first, then the one of the whole sheet; the result can
  // still be clNone.
  return f.HoverColor != clNone ? f.HoverColor : aSheet.HoverColor;
}

}  // namespace

QByteArray RVTextStyleCSS(const TRVStyle& aSheet, const TFontInfo& s, const TFontInfo* b, bool aMultiline, bool aJump,
                          TRVHTMLEncoding aEncoding, const QByteArray& aIndent) {
  // Without a base, most values are written in full; with one, a declaration appears where the
  // style differs from it. Single-line and multiline output share this code and differ in how
  // Decls joins the pieces.
  Decls d{aMultiline, aIndent, {}};
  if (!b || EffectiveSize(*b) != EffectiveSize(s)) d.Add("font-size: " + FontSizeValue(s) + ';');
  if (s.IsHidden() && (!b || !b->IsHidden())) d.Add("display: none;");
  if (b ? b->BiDiMode != s.BiDiMode : s.BiDiMode != TRVBiDiMode::rvbdUnspecified)
    d.Add(" direction: " + BiDiModeToCSS(s.BiDiMode) + ';');
  // Font names are compared without regard to case, so "arial" over a base of "Arial" writes
  // nothing.
  if (!b || b->FontName.compare(s.FontName, Qt::CaseInsensitive) != 0)
    d.Add("font-family: " + RVToOutput(RVFontFamilyForCSS(s.FontName), aEncoding == TRVHTMLEncoding::rvhtmleUTF8, 0) +
          ';');
  if (!b || b->IsItalic() != s.IsItalic()) d.Add(s.IsItalic() ? "font-style: italic;" : "font-style: normal;");
  if (!b || b->IsBold() != s.IsBold()) d.Add(s.IsBold() ? "font-weight: bold;" : "font-weight: normal;");
  if (!b || b->Color != s.Color) d.Add("color: " + ColorToCSS(s.Color) + ';');
  // Without a base, zero spacing is left out, being the CSS default. Over a base with spacing a
  // zero is written, to cancel the inherited value.
  if (b ? b->CharSpacing != s.CharSpacing : s.CharSpacing != 0)
    d.Add("letter-spacing: " + RVGetCSSSize(aSheet, s.CharSpacing) + ';');
  const bool caps = s.StyleEx & rvfsAllCaps, baseCaps = b && (b->StyleEx & rvfsAllCaps);
  // Both directions are needed: a style without capitals over a base that has them must say
  // "none", because text-transform is inherited.
  if (caps && !baseCaps) d.Add("text-transform: uppercase;");
  else if (!caps && baseCaps) d.Add("text-transform: none;");
  // In single-line form without a base the background is written even when there is no colour; the
  // multiline form leaves it out.
  if (b ? b->BackColor != s.BackColor : (s.BackColor != clNone || !aMultiline))
    d.Add("background-color: " + ColorToCSS(s.BackColor) + ';');
  const QByteArray va = VAlignValue(s);
  if (!va.isEmpty() && (!b || VAlignValue(*b) != va)) d.Add("vertical-align: " + va + ';');
  const QByteArray deco = Decoration(s, false);
  // Browsers underline links by themselves, so a link without lines states "none" even when its
  // base has the same value.
  if (!b || Decoration(*b, false) != deco || (aJump && deco == "none")) d.Add("text-decoration: " + deco + ';');
  const QByteArray border = BorderBottom(s);
  if (!border.isEmpty() && (!b || BorderBottom(*b) != border)) d.Add("border-bottom: " + border + ';');
  return d.Out;
}

QByteArray RVTextStyleHoverCSS(const TRVStyle& aSheet, const TFontInfo& s, const TFontInfo* b,
                               const QByteArray& aIndent) {
  Decls d{true, aIndent, {}};
  // A base that is not a link gets no hover rule in RVStyleCSS, so there is nothing to build on
  // and the hover values that are set are written out. Over a link, a value appears when the two
  // differ.
  const bool baseNotLink = !b || !b->Jump;
  const TRVColor hover = EffectiveHover(aSheet, s);
  if ((baseNotLink && hover != clNone) || (b && EffectiveHover(aSheet, *b) != hover))
    d.Add("color: " + ColorToCSS(hover) + ';');
  if ((baseNotLink && s.HoverBackColor != clNone) || (b && b->HoverBackColor != s.HoverBackColor))
    d.Add("background-color: " + ColorToCSS(s.HoverBackColor) + ';');
  const bool hu = s.HoverEffects & rvheUnderline;
  if ((baseNotLink && hu) || (b && bool(b->HoverEffects & rvheUnderline) != hu)) {
    // The hover value replaces the whole text-decoration, so strikeout and overline are repeated
    // with it: a struck-out link with a hover underline gets "underline line-through".
    QByteArray deco = Decoration(s, true);
    if (!deco.isEmpty()) d.Add("text-decoration: " + deco + ';');
  }
  // Replaces the bottom border that the normal rule of a custom underline wrote, so the line
  // changes its colour and stays in place.
  if (((s.Style & fsUnderline) || hu) && s.HoverUnderlineColor != clNone)
    d.Add("border-bottom: " + UnderlineLine(s, s.HoverUnderlineColor) + ';');
  return d.Out;
}

namespace {

bool IsRTL(const TParaInfo& p, TRVBiDiMode aMain) {
  // The paragraph's own direction wins; the document's applies when it is unspecified.
  TRVBiDiMode m = p.BiDiMode != TRVBiDiMode::rvbdUnspecified ? p.BiDiMode : aMain;
  return m == TRVBiDiMode::rvbdRightToLeft;
}

TRVRect PaddingRect(const TParaInfo& p, TRVBiDiMode aMain, bool aOwn) {
  TRVRect r;
  const TRVRect& bo = p.Border.BorderOffsets;
  // The border offsets count as padding when there is a border or a background to hold off from
  // the text; without both they are ignored.
  if (p.Border.IsVisible()) r = bo;
  if (p.Background.Color != clNone) {
    r.Left = qMax(r.Left, bo.Left);
    r.Top = qMax(r.Top, bo.Top);
    r.Right = qMax(r.Right, bo.Right);
    r.Bottom = qMax(r.Bottom, bo.Bottom);
  }
  // A negative first-line indent hangs out of the text block. The padding on the starting side
  // grows by that amount, so the hanging line stays inside the paragraph's box and its background;
  // MarginRect takes the amount off the margin again.
  if (p.FirstIndent < 0) {
    if (IsRTL(p, aMain)) r.Right -= p.FirstIndent;
    else r.Left -= p.FirstIndent;
  }
  // CSS does not allow negative padding, so each side is cut off at zero.
  r.Left = qMax(r.Left, 0);
  r.Top = qMax(r.Top, 0);
  r.Right = qMax(r.Right, 0);
  r.Bottom = qMax(r.Bottom, 0);
  if (aOwn && p.Background.Color != clNone) {
    const TRVRect& g = p.Background.BorderOffsets;
    r.Left = qMax(r.Left, g.Left);
    r.Top = qMax(r.Top, g.Top);
    r.Right = qMax(r.Right, g.Right);
    r.Bottom = qMax(r.Bottom, g.Bottom);
  }
  return r;
}

TRVRect MarginRect(const TParaInfo& p, const TRVRect& pad) {
  const int bw = p.Border.IsVisible() ? p.Border.GetTotalWidth() : 0;
  // The style's indents reach to the text, while a CSS margin ends at the border, so padding and
  // border width are taken off. A left indent of 20 with a first-line indent of -10 and no border
  // gives 10 of padding and 10 of margin, and the text still starts at 20.
  TRVRect m{p.LeftIndent - pad.Left - bw, p.SpaceBefore - pad.Top - bw, p.RightIndent - pad.Right - bw,
            p.SpaceAfter - pad.Bottom - bw};
  // When padding and border are wider than the indent, the margin stays at zero and the text moves
  // further in.
  m.Left = qMax(m.Left, 0);
  m.Top = qMax(m.Top, 0);
  m.Right = qMax(m.Right, 0);
  m.Bottom = qMax(m.Bottom, 0);
  return m;
}

QByteArray AlignValue(TRVAlignment a) {
  switch (a) {
    case TRVAlignment::rvaRight: return "right";
    case TRVAlignment::rvaCenter: return "center";
    case TRVAlignment::rvaJustify:
    // Distributed text shares the value of justified text; RVParaStyleCSS tells them apart with
    // text-justify.
    case TRVAlignment::rvaDistribute: return "justify";
    default: return "left";
  }
}

QByteArray LastLineValue(TRVLastLineAlignment a) {
  switch (a) {
    case TRVLastLineAlignment::rvllaLeft: return "left";
    case TRVLastLineAlignment::rvllaRight: return "right";
    case TRVLastLineAlignment::rvllaCenter: return "center";
    case TRVLastLineAlignment::rvllaJustify: return "justify";
    default: return "auto";
  }
}

bool IsJustified(TRVAlignment a) { return a == TRVAlignment::rvaJustify || a == TRVAlignment::rvaDistribute; }

// CSS order, clockwise from the top: top, right, bottom, left.
QByteArray Rect4(const TRVStyle& st, const TRVRect& r) {
  return RVGetCSSSize(st, r.Top) + ' ' + RVGetCSSSize(st, r.Right) + ' ' + RVGetCSSSize(st, r.Bottom) + ' ' +
         RVGetCSSSize(st, r.Left);
}

// A two-state option: "on" when the style has it and the base not, "off"
// when only the base has it.
void Toggle(Decls& d, const TParaInfo& s, const TParaInfo* b, quint8 aOption, const QByteArray& aOn,
            const QByteArray& aOff) {
  // Without a base, baseHas is false, so a missing option writes nothing and relies on the CSS
  // default.
  const bool has = s.Options & aOption, baseHas = b && (b->Options & aOption);
  if (has && !baseHas) d.Add(aOn);
  else if (!has && baseHas) d.Add(aOff);
}

}  // namespace

QByteArray RVParaStyleCSS(const TRVStyle& st, const TParaInfo& s, const TParaInfo* b, bool aMultiline,
                          bool aIgnoreLeftAlignment, bool aIgnoreStartIndents, TRVBiDiMode aMainBiDiMode,
                          const QByteArray& aIndent) {
  // The order of the declarations matters in places: where two of them touch the same property the
  // later one wins, as with the border sides and the background below.
  Decls d{aMultiline, aIndent, {}};
  // The option to drop left alignment works only without a base. Over a centred base a
  // left-aligned style still has to say so.
  bool alignWritten = b ? b->Alignment != s.Alignment
                        : !(aIgnoreLeftAlignment && s.Alignment == TRVAlignment::rvaLeft);
  if (alignWritten) {
    d.Add("text-align: " + AlignValue(s.Alignment) + ';');
    // The inter-word value is written only over a base, where it replaces the inter-character of a
    // distributed one.
    if (s.Alignment == TRVAlignment::rvaJustify && b) d.Add("text-justify: inter-word;");
    else if (s.Alignment == TRVAlignment::rvaDistribute) d.Add("text-justify: inter-character;");
  }
  // The last line has an alignment of its own only in justified or distributed text. It is also
  // written when just the alignment changed, as the base may not have stated it.
  if (IsJustified(s.Alignment) &&
      (!b || b->Alignment != s.Alignment || b->LastLineAlignment != s.LastLineAlignment))
    d.Add("text-align-last: " + LastLineValue(s.LastLineAlignment) + ';');
  if (b ? b->BiDiMode != s.BiDiMode : s.BiDiMode != TRVBiDiMode::rvbdUnspecified)
    d.Add("direction: " + BiDiModeToCSS(s.BiDiMode) + ';');
  if (!aIgnoreStartIndents && (!b || b->FirstIndent != s.FirstIndent))
    d.Add("text-indent: " + RVGetCSSSize(st, s.FirstIndent) + ';');
  if (s.LineSpacingType == TRVLineSpacingType::rvlsPercent) {
    // A spacing of 100 percent is left out only without a base; over a base with another spacing
    // it must be stated to take effect.
    if ((!b && s.LineSpacing != 100) ||
        (b && (b->LineSpacingType != s.LineSpacingType || b->LineSpacing != s.LineSpacing))) {
      // 100 percent stands for a line height of 1.2, so percent times 12 is the factor in
      // thousandths. The 64-bit type keeps a large spacing from overflowing.
      const qint64 v = qint64(s.LineSpacing) * 12;
      // Two decimals, cut and not rounded: 150 gives 1800 and "1.80". The padding with zeros is
      // needed for values like 88, where 1056 leaves 5 and has to read "1.05" and not "1.5".
      d.Add("line-height: " + QByteArray::number(v / 1000) + '.' +
            QByteArray::number(qAbs(v % 1000) / 10).rightJustified(2, '0') + ';');
    }
  } else if (s.LineSpacingType != TRVLineSpacingType::rvlsSpaceBetween) {
    if (!b || b->LineSpacingType != s.LineSpacingType || b->LineSpacing != s.LineSpacing)
      d.Add("line-height: " + RVGetCSSSize(st, s.LineSpacing) + ';');
  }
  Toggle(d, s, b, rvpaoNoWrap, "white-space: nowrap;", "white-space: normal;");
  Toggle(d, s, b, rvpaoKeepLinesTogether, "break-inside: avoid;", "break-inside: auto;");
  Toggle(d, s, b, rvpaoKeepWithNext, "break-after: avoid;", "break-after: auto;");
  {
    const bool has = s.Options & rvpaoWidowOrphanControl, baseHas = b && (b->Options & rvpaoWidowOrphanControl);
    if (has && !baseHas) {
      d.Add("widows: 2;");
      d.Add("orphans: 2;");
    } else if (!has && baseHas) {
      d.Add("widows: 1;");
      d.Add("orphans: 1;");
    }
  }
  const TRVBorder& br = s.Border;
  if (br.IsVisible()) {
    // A border that differs in any way from the base is written as a whole, so no side keeps a
    // part of the base's border.
    if (!b || !(b->Border == br)) {
      d.Add("border-color: " + ColorToCSS(br.Color) + ';');
      d.Add(br.Style == TRVBorderStyle::rvbSingle ? "border-style: solid;" : "border-style: double;");
      d.Add("border-width: " + RVGetCSSSize(st, br.GetTotalWidth()) + ';');
      // Hidden sides are switched off after colour, style and width, which set all four sides;
      // placed before them, these lines would have no effect.
      if (!br.VisibleBorders.Top) d.Add("border-top: none;");
      if (!br.VisibleBorders.Right) d.Add("border-right: none;");
      if (!br.VisibleBorders.Bottom) d.Add("border-bottom: none;");
      if (!br.VisibleBorders.Left) d.Add("border-left: none;");
    }
  } else if (b && b->Border.IsVisible()) {
    // Cancels the base's border, which would otherwise stay visible on a style without one.
    d.Add("border: none;");
  }
  const TRVBackgroundRect& bg = s.Background;
  if (b ? b->Background.Color != bg.Color : bg.Color != clNone) d.Add("background: " + ColorToCSS(bg.Color) + ';');
  // Follows the opaque background, so a reader that does not understand the colour with opacity
  // keeps the plain one.
  if (bg.Color != clNone && bg.Opacity != 100000 &&
      (!b || b->Background.Color != bg.Color || b->Background.Opacity != bg.Opacity))
    d.Add("background-color: " + ColorWithOpacityToCSS(bg.Color, bg.Opacity) + ';');
  const TRVRect pad = PaddingRect(s, aMainBiDiMode, true);
  const TRVRect basePad = b ? PaddingRect(*b, aMainBiDiMode, false) : TRVRect();
  if (!b || !(basePad == pad)) d.Add("padding: " + Rect4(st, pad) + ';');
  const TRVRect margin = MarginRect(s, pad);
  // The margins are compared as computed values, after padding and border are taken off, because
  // two styles with equal indents can still need different CSS margins.
  const TRVRect baseMargin = b ? MarginRect(*b, basePad) : TRVRect();
  if (!aIgnoreStartIndents) {
    if (!b || !(baseMargin == margin)) d.Add("margin: " + Rect4(st, margin) + ';');
  } else {
    // The starting side is left out here, left for left-to-right and right for right-to-left text,
    // because the caller wants the start indents ignored. The other three sides are compared one
    // by one.
    const bool rtl = IsRTL(s, aMainBiDiMode);
    if (rtl && (!b || baseMargin.Left != margin.Left)) d.Add("margin-left: " + RVGetCSSSize(st, margin.Left) + ';');
    if (!b || baseMargin.Top != margin.Top) d.Add("margin-top: " + RVGetCSSSize(st, margin.Top) + ';');
    if (!rtl && (!b || baseMargin.Right != margin.Right))
      d.Add("margin-right: " + RVGetCSSSize(st, margin.Right) + ';');
    if (!b || baseMargin.Bottom != margin.Bottom) d.Add("margin-bottom: " + RVGetCSSSize(st, margin.Bottom) + ';');
  }
  return d.Out;
}

// ------------------------------------------------------------------ lists

int RVListMarkerIndent(const TRVStyle& aSheet) { return aSheet.PixelsToUnits(24, 96); }

namespace {

int StartOffset(const TRVListLevel& l, int M) {
  // Limits the distance from marker to text to M. With M = 24, a marker at 20 and text at 60 give
  // 44, while text at 40 is within reach and stays at 40. The saturating helpers keep extreme
  // indents from overflowing.
  return XqvSatSub(l.LeftIndent, l.MarkerIndent) > M ? XqvSatAdd(l.MarkerIndent, M) : l.LeftIndent;
}

// The code of a one-character bullet in a symbol font.
int NarrowCode(QChar c) {
  char16_t u = c.unicode();
  // Symbol fonts often store their characters at U+F000 to U+F0FF; the low byte is the code in the
  // font, so 0xF0B7 becomes 0xB7.
  if (u >= 0xF000 && u <= 0xF0FF) return u & 0xFF;
  if (u < 0x100) return u;
  QByteArray b = RVUnicodeToCodePage(QString(c), 0);
  // A character with no single-byte form gives -1, which matches none of the codes in
  // RVBulletClass.
  return b.size() == 1 ? uchar(b[0]) : -1;
}

}  // namespace

QByteArray RVBulletClass(const TRVListLevel& l) {
  // Answers with a CSS marker keyword, or with nothing when the bullet has no close match.
  // RVListLevelTypeValue then falls back to the bullet's own text.
  if (l.ListType != TRVListType::rvlstBullet && l.ListType != TRVListType::rvlstUnicodeBullet) return {};
  if (l.FormatString.size() != 1) return {};
  const QChar c = l.FormatString[0];
  if (l.Font.FontName.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
    return NarrowCode(c) == 0xB7 ? QByteArray("disc") : QByteArray();
  // In this font the code decides and the character's Unicode meaning does not, so the method
  // returns here without reaching the table below: 0xF06E becomes 0x6E and gives "square".
  if (l.Font.FontName.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0) {
    switch (NarrowCode(c)) {
      case 0x6C: case 0xAD: case 0xAE: return "disc";
      case 0x6E: case 0xA7: return "square";
      case 0x6D: case 0xA1: case 0xA2: case 0xA3: case 0xA6: return "circle";
      default: return {};
    }
  }
  switch (c.unicode()) {
    case 0x00B7: case 0x2022: case 0x2219: case 0x25CF: case 0x2B24: case 0x2B2C: case 0x2B2E: return "disc";
    case 0x2B1B: case 0x2B1D: case 0x25A0: case 0x25AA: case 0x25AC: case 0x25AE: case 0x25FC: case 0x25FE:
      return "square";
    // Letters and the zero count as circles, since a plain "o" is a common hollow bullet in text
    // fonts.
    case 'o': case 'O': case '0': case 0x25EF: case 0x25E6: case 0x25CB: case 0x2B2D: case 0x2B2F: case 0x2B55:
    case 0x2B58: return "circle";
    default: return {};
  }
}

QByteArray RVListLevelTypeValue(const TRVListLevel& l, TRVHTMLEncoding aEncoding) {
  using T = TRVListType;
  switch (l.ListType) {
    case T::rvlstDecimalLeadingZero: return "decimal-leading-zero";
    case T::rvlstLowerAlpha: return "lower-alpha";
    case T::rvlstUpperAlpha: return "upper-alpha";
    case T::rvlstLowerRoman: return "lower-roman";
    case T::rvlstUpperRoman: return "upper-roman";
    case T::rvlstLowerGreek: return "lower-greek";
    case T::rvlstBullet:
    case T::rvlstUnicodeBullet: {
      QByteArray cls = RVBulletClass(l);
      if (!cls.isEmpty()) return cls;
      // The backslashes are doubled before the quotes are escaped; the other way round, the
      // backslash added before a quote would be doubled too and the quote would end the string.
      QString text = RVSymbolTextToUnicode(l.FormatString, l.Font.FontName);
      // A quote or backslash in the bullet text would end the CSS string.
      text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
      // The space inside the quotes keeps the marker apart from the text, as a string marker
      // brings no gap of its own.
      return '\'' + RVToOutput(text, aEncoding == TRVHTMLEncoding::rvhtmleUTF8, 0) + " '";
    }
    // Other types, plain decimal among them, write no list-style-type at all.
    default: return {};
  }
}

QByteArray RVListLevelOpenCSS(const TRVStyle& st, const TRVListInfo& aList, int aLevel, TRVBiDiMode aBiDiMode,
                              TRVHTMLEncoding aEncoding) {
  // aLevel must be a valid index of aList.Levels; it is not checked here.
  const TRVListLevel& l = aList.Levels[aLevel];
  const int M = RVListMarkerIndent(st);
  // Nested lists add up their margins, so a level states just its distance from the level above.
  // With text offsets of 24 and 48, level 1 gets 24 and not 48.
  const int offset = StartOffset(l, M) - (aLevel > 0 ? StartOffset(aList.Levels[aLevel - 1], M) : 0);
  QByteArray left = RVGetCSSSize(st, offset), right = "0";
  // The offset belongs to the starting side, so it changes places with the zero in right-to-left
  // lists.
  if (aBiDiMode == TRVBiDiMode::rvbdRightToLeft) std::swap(left, right);
  // A marker left of the text hangs outside. Otherwise it stands in the line, and the first line
  // is moved in by the distance from the text indent to the marker.
  const bool outside = l.MarkerIndent < l.LeftIndent;
  QByteArray type = RVListLevelTypeValue(l, aEncoding);
  if (!type.isEmpty()) type = " list-style-type: " + type + ';';
  return "text-indent: " + RVGetCSSSize(st, outside ? l.FirstIndent : XqvSatSub(l.MarkerIndent, l.LeftIndent)) +
         "; padding: 0; margin: 0 " + right + " 0 " + left + "; list-style-position: " +
         (outside ? "outside;" : "inside;") + type;
}

QByteArray RVListLevelMarkerTextCSS(const TRVStyle& st, const TRVListLevel& l) {
  // Markers that are pictures have no text to format; the empty answer makes RVListStylesCSS skip
  // the level.
  if (l.ListType == TRVListType::rvlstPicture || l.ListType == TRVListType::rvlstImageList ||
      l.ListType == TRVListType::rvlstImageListCounter)
    return {};
  QByteArray css = MarkerFontToCSS(l.Font, true).toUtf8();
  // The room from the marker to the start of the first line: a left indent of 48, a first-line
  // indent of 0 and a marker at 24 give 24. The marker becomes a box at least that wide, so the
  // text after it lines up. Zero or less leaves the marker as it is.
  const int width = XqvSatSub(XqvSatAdd(l.LeftIndent, l.FirstIndent), l.MarkerIndent);
  // The indent is set back to zero because text-indent is inherited and would shift the marker
  // inside its own inline block.
  if (width > 0)
    css += " display: inline-block; text-indent: " + RVGetCSSSize(st, 0) + "; min-width: " + RVGetCSSSize(st, width) +
           ';';
  return css;
}

QByteArray RVListLevelIndentCSSForTextVersion(const TRVStyle& st, const TRVListLevel& l, TRVBiDiMode aBiDiMode) {
  const bool rtl = aBiDiMode == TRVBiDiMode::rvbdRightToLeft;
  // Below zero the marker hangs left of the text. With a marker at 24 and text at 48 this gives a
  // text-indent of -24, padding of 24 and a margin of 24: the first line starts at 24 and the
  // following ones at 48.
  const int D = XqvSatSub(l.MarkerIndent, l.LeftIndent);
  const QByteArray padding = rtl ? "padding-right" : "padding-left", margin = rtl ? "margin-right" : "margin-left";
  if (D < 0)
    return "text-indent: " + RVGetCSSSize(st, D) + "; " + padding + ": " + RVGetCSSSize(st, XqvSatSub(l.LeftIndent, l.MarkerIndent)) +
           "; " + margin + ": " + RVGetCSSSize(st, l.MarkerIndent) + ';';
  // The marker stands at or behind the text indent, so the margin carries the whole indent and no
  // padding is needed.
  return "text-indent: " + RVGetCSSSize(st, D) + "; " + margin + ": " + RVGetCSSSize(st, l.LeftIndent) + ';';
}

void RVListStylesCSS(const TRVStyle& st, QByteArray* aOut, TRVHTMLListCSSList& aBullets, TRVSaveCSSOptions aOptions,
                     TRVHTMLEncoding aEncoding, const QByteArray& aTitle) {
  // The two modes write different rules: formatting for marker text in a span, or real list
  // properties for a list element.
  const bool asText = aOptions & rvcssMarkersAsText;
  int n = 0;
  bool titled = false;
  for (int i = 0; i < st.ListStyles.Count(); ++i) {
    const TRVListInfo& list = st.ListStyles[i];
    for (int lv = 0; lv < list.Levels.size(); ++lv) {
      QByteArray css = asText ? RVListLevelMarkerTextCSS(st, list.Levels[lv])
                              : RVListLevelOpenCSS(st, list, lv, TRVBiDiMode::rvbdUnspecified, aEncoding);
      if (asText && css.isEmpty()) continue;
      // Equal levels share one rule. When aBullets is empty on entry and aOut is given, the
      // position of a text in aBullets is also the number in its class name, so the list has to
      // keep its order.
      if (aBullets.contains(css)) continue;
      aBullets.append(css);
      // Without an output the method still fills aBullets.
      if (aOut) {
        // The title waits for the first rule, so a sheet without list rules gets no empty heading.
        if (!titled && !aTitle.isEmpty()) {
          *aOut += aTitle + kCRLF;
          titled = true;
        }
        *aOut += (asText ? "span.bullet" : ".list") + QByteArray::number(n) + " {" + css + '}' + kCRLF;
        ++n;
      }
    }
  }
  if (aOut) *aOut += "li.noindent { margin-left: 0; padding-left: 0; }" + kCRLF;
}

// ------------------------------------------------------------------ the style sheet

QByteArray RVStyleCSS(const TRVStyle& st, TRVSaveCSSOptions o, TRVHTMLEncoding aEncoding, const QByteArray& aIndent) {
  QByteArray out;
  out.reserve(4096);
  out += "/* ========== Text Styles ========== */" + kCRLF;
  const int textCount = st.TextStyles.Count();
  // A sheet without text styles falls back to the window text colour.
  const TRVColor color0 = textCount > 0 ? st.TextStyles[0].Color : clWindowText;
  out += "hr { color: " + ColorToCSS(color0) + '}' + kCRLF;
  const bool noDef = o & rvcssNoDefCSSStyle;
  // True when style 0 can serve as the page default: it is no link, has no background and may use
  // the plain element selectors. The other styles are then written as differences from it.
  const bool plain0 = textCount > 0 && !st.TextStyles[0].Jump && st.TextStyles[0].BackColor == clNone && !noDef;
  for (int n = 0; n < textCount; ++n) {
    // Leaves out just the rule of style 0. The styles after it can still be written as differences
    // from it, so the page must get its values in another way.
    if (n == 0 && (o & rvcssDefault0Style)) continue;
    const TFontInfo& s = st.TextStyles[n];
    QByteArray suffix = s.Standard ? " /* " + CommentName(s.StyleName, aEncoding, st.DefCodePage) + " */" : QByteArray();
    const QByteArray num = QByteArray::number(n);
    // The first selector sets the default for the whole page, the second serves links and also
    // plain spans in the same style, and the third is for ordinary text.
    if (n == 0 && !s.Jump && s.BackColor == clNone && !noDef) out += "body, table, span.rvts0" + suffix + kCRLF;
    else if (s.Jump) out += "a.rvts" + num + ", span.rvts" + num + suffix + kCRLF;
    else out += "span.rvts" + num + suffix + kCRLF;
    const TFontInfo* base = nullptr;
    // In this mode a rule holds differences from the style's own parent, so an element needs the
    // parent's rules as well. A parent number outside the table leaves the base null and the rule
    // is written in full.
    if (o & rvcssOnlyDifference) {
      if (s.BaseStyleNo >= 0 && s.BaseStyleNo < textCount) base = &st.TextStyles[s.BaseStyleNo];
    } else if (n > 0 && plain0) {
      base = &st.TextStyles[0];
    }
    out += '{' + kCRLF;
    out += RVTextStyleCSS(st, s, base, true, s.Jump, aEncoding, aIndent);
    out += '}' + kCRLF;
    if (s.Jump && (EffectiveHover(st, s) != clNone || s.HoverBackColor != clNone || s.HoverEffects != 0)) {
      out += "a.rvts" + num + ":hover" + kCRLF + '{' + kCRLF;
      // Gets the same base as the normal rule, so both are differences from one and the same
      // style.
      out += RVTextStyleHoverCSS(st, s, base, aIndent);
      out += '}' + kCRLF;
    }
  }
  out += "/* ========== Para Styles ========== */" + kCRLF;
  const int paraCount = st.ParaStyles.Count();
  for (int n = 0; n < paraCount; ++n) {
    const TParaInfo& s = st.ParaStyles[n];
    QByteArray suffix = s.Standard && !s.StyleName.isEmpty()
                            ? " /* " + CommentName(s.StyleName, aEncoding, st.DefCodePage) + " */"
                            : QByteArray();
    // Style 0 covers these elements without a class, and that is why later styles can build on it;
    // with rvcssNoDefCSSStyle it is a class like the rest.
    if (n == 0 && !noDef) out += "p,ul,ol" + suffix + kCRLF;
    else out += ".rvps" + QByteArray::number(n) + suffix + kCRLF;
    const TParaInfo* base = nullptr;
    // Heading styles are written in full in every mode: the "p,ul,ol" selector of style 0 does not
    // match heading elements, so differences from it would have nothing under them.
    if (!s.IsHeading()) {
      if (o & rvcssOnlyDifference) {
        if (s.BaseStyleNo >= 0 && s.BaseStyleNo < paraCount) base = &st.ParaStyles[s.BaseStyleNo];
      } else if (n > 0 && !noDef) {
        base = &st.ParaStyles[0];
      }
    }
    out += '{' + kCRLF;
    out += RVParaStyleCSS(st, s, base, true, o & rvcssIgnoreLeftAlignment, false, TRVBiDiMode::rvbdUnspecified,
                          aIndent);
    out += '}' + kCRLF;
  }
  // Starts empty, so the class numbers in this sheet count from 0 without gaps.
  TRVHTMLListCSSList bullets;
  RVListStylesCSS(st, &out, bullets, o, aEncoding, "/* ========== Lists ========== */");
  return out;
}

void SaveCSSToStream(const TRVStyle& aStyle, QIODevice& aStream, TRVSaveCSSOptions aOptions,
                     TRVHTMLEncoding aEncoding, const QByteArray& aIndent) {
  // Built completely before the first byte is written, so an exception while building leaves the
  // stream untouched.
  const QByteArray css = RVStyleCSS(aStyle, aOptions, aEncoding, aIndent);
  // A short write counts as a failure just like an error result.
  if (aStream.write(css) != css.size()) throw ERichTextError(QStringLiteral("Cannot write the style sheet"));
}

bool SaveCSS(const TRVStyle& aStyle, const QString& aFileName, TRVSaveCSSOptions aOptions,
             TRVHTMLEncoding aEncoding) {
  // Whatever is raised inside, the failed write above included, comes out as false.
  try {
    QFile f(aFileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    SaveCSSToStream(aStyle, f, aOptions, aEncoding, " ");
    // QFile buffers its output, so a write that seemed to succeed can still fail here; the flush
    // decides the result.
    return f.flush();
  } catch (...) {
    return false;
  }
}
