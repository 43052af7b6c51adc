/*
 * Writes the formatting part of an RTF document: character and paragraph properties, both kinds of
 * style sheet, and the list and list override tables. Everything goes through a
 * TRVRTFWriteContext, which joins the output buffer with the document, its options and the state
 * of the current styles. The style sheets use the same property writers as the body, with a flag
 * that leaves the current style numbers and template caches alone. Colours and fonts are looked up
 * and not added here, so their tables must be filled first. The list tables also leave behind the
 * \ls numbers that list markers refer to later.
 */
#include "RVRTFStyles.h"

#include "RVRTFFuncs.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Saturate.h"

#include <QSet>

namespace {

const QByteArray kCRLF = "\r\n";

QByteArray Num(int v) { return QByteArray::number(v); }

}  // namespace

bool TRVRTFHeaderFooters::Any() const {
  for (TCustomRVData* d : Docs)
    if (d) return true;
  return false;
}

// The data must have a style, since it is dereferenced here, while a missing root gives default
// options and no templates. Options and UseTemplates read Root, so Root has to stay declared ahead
// of them in the class: members are initialized in the order of declaration.
TRVRTFWriteContext::TRVRTFWriteContext(QByteArray& aOut, TCustomRVData& aData, TRVRTFSavingData& aSavingData,
                                       int aLevel, TRVRTFDocType aDocType, bool aHiddenParent)
    : Out(aOut),
      Data(aData),
      Style(*aData.GetRVStyle()),
      Root(aData.GetRootData()),
      Hooks(RVSaveHooksOf(aData)),
      SD(aSavingData),
      Options(Root ? Root->RTFOptions : rvrtfDefaultOptions),
      Level(aLevel),
      DocType(aDocType),
      HiddenParent(aHiddenParent),
      UseTemplates(Root && Root->UseStyleTemplates) {}

// Appends the hook's code unescaped at the current end of Out, so where this is called decides
// which group or style the code applies to.
void TRVRTFWriteContext::ExtraCode(TRVRTFSaveArea aArea, const void* aObject, int aIndex1, int aIndex2,
                                   bool aInStyleSheet) {
  if (!Hooks || !Hooks->OnSaveRTFExtra) return;
  QString code;
  Hooks->OnSaveRTFExtra(aArea, aObject, aIndex1, aIndex2, aInStyleSheet, code);
  if (!code.isEmpty()) Out += RVUnicodeToCodePage(code, 0);
}

// ---------------------------------------------------------- character block

namespace {

// The words come without a backslash, which the caller adds.
const char* UnderlineWord(TRVUnderlineType t) {
  switch (t) {
    case TRVUnderlineType::rvutNormal: return "ul";
    case TRVUnderlineType::rvutThick: return "ulth";
    case TRVUnderlineType::rvutDouble: return "uldb";
    case TRVUnderlineType::rvutDotted: return "uld";
    case TRVUnderlineType::rvutThickDotted: return "ulthd";
    case TRVUnderlineType::rvutDashed: return "uldash";
    case TRVUnderlineType::rvutThickDashed: return "ulthdash";
    case TRVUnderlineType::rvutLongDashed: return "ulldash";
    case TRVUnderlineType::rvutThickLongDashed: return "ulthldash";
    case TRVUnderlineType::rvutDashDotted: return "uldashd";
    case TRVUnderlineType::rvutThickDashDotted: return "ulthdashd";
    case TRVUnderlineType::rvutDashDotDotted: return "uldashdd";
    case TRVUnderlineType::rvutThickDashDotDotted: return "ulthdashdd";
  }
  return "ul";
}

// abs(aShift × aSize / 100) to the nearest integer, halves to the even one.
int ShiftHalfPoints(int aShift, int aSize) {
  // The product of two ints may not fit in an int, so it is formed in 64 bits and the result
  // capped at INT_MAX.
  const qint64 num = qAbs(qint64(aShift) * aSize);
  qint64 q = num / 100;
  const qint64 r = num % 100;
  // A shift of 30 at size 25 gives 750, that is 7.5, and becomes 8; a shift of 50 gives 12.5 and
  // stays 12.
  if (r > 50 || (r == 50 && (q & 1))) ++q;
  return int(qMin<qint64>(q, INT_MAX));
}

// A colour that is not in the table writes no word at all, unlike the border colours below, which
// fall back to entry 0.
void WriteColorWord(TRVRTFWriteContext& c, const char* aWord, TRVColor aColor) {
  const int i = c.Tables().GetColorIndex(aColor);
  if (i >= 0) c.Out += QByteArray(aWord) + Num(i);
}

// Writes just what differs from plain text and has no words such as \b0 to switch a property off.
// The character state must therefore be reset before this runs, or earlier formatting would stay
// in force.
void WriteTextStyleForm(TRVRTFWriteContext& c, const TFontInfo& f, bool aInStyleSheet, bool aInheritedStyle) {
  QByteArray& o = c.Out;
  if (f.Style & fsBold) o += "\\b";
  if (f.Style & fsItalic) o += "\\i";
  if (f.Style & fsUnderline) {
    o += '\\';
    o += UnderlineWord(f.UnderlineType);
    if (f.UnderlineColor != clNone) WriteColorWord(c, "\\ulc", f.UnderlineColor);
  }
  if (f.Style & fsStrikeOut) o += "\\strike";
  if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSubscript) o += "\\sub";
  else if (f.SubSuperScriptType == TRVSubSuperScriptType::rvsssSuperScript) o += "\\super";
  if (f.VShift > 0) o += "\\up" + Num(ShiftHalfPoints(f.VShift, f.SizeDouble));
  else if (f.VShift < 0) o += "\\dn" + Num(ShiftHalfPoints(f.VShift, f.SizeDouble));
  if (f.CharScale != 100) o += "\\charscalex" + Num(f.CharScale);
  if (f.CharSpacing != 0) o += "\\expndtw" + Num(RVGetAsTwips(c.Style, f.CharSpacing));
  if (f.StyleEx & rvfsAllCaps) o += "\\caps";
  if (f.BiDiMode == TRVBiDiMode::rvbdLeftToRight) o += "\\ltrch";
  else if (f.BiDiMode == TRVBiDiMode::rvbdRightToLeft) o += "\\rtlch";
  if (f.Charset != 1) {
    const int lang = CharsetToLanguage(f.Charset);
    if (lang != 0) o += "\\lang" + Num(lang);
  }
  if (f.Options & rvteoHidden) o += "\\v";
  // \protect stands for full protection, so it takes both flags; a style protected against just
  // one of the two gets no word.
  if ((f.Protection & (rvprModifyProtect | rvprDeleteProtect)) == (rvprModifyProtect | rvprDeleteProtect))
    o += "\\protect";
  const int size = RVSizeInHalfPoints(f.SizeDouble);
  // In a style sheet, a style that inherits leaves out 20 half-points (10 pt), so that it does not
  // override the size of the style it is based on. In the body the size is always written.
  if (!(aInStyleSheet && aInheritedStyle && size == 20)) o += "\\fs" + Num(size);
  if (f.BackColor != clNone) WriteColorWord(c, "\\chcbpat", f.BackColor);
  if (f.Color != clWindowText) WriteColorWord(c, "\\cf", f.Color);
}

// The RTF style number of template aId (character or paragraph form), or -1.
int TemplateNumber(TRVRTFWriteContext& c, int aId, bool aCharStyle) {
  // Ids that are not positive, or that no template has, end as -1, and the callers then write no
  // style word.
  if (aId <= 0) return -1;
  const int index = c.Style.StyleTemplates.IndexOfId(aId);
  return index < 0 ? -1 : c.Tables().GetStyleSheetIndex(index, aCharStyle);
}

}  // namespace

// Writes the style reference, font and properties of a text style, ending with the space that
// closes the last control word. A number past the end means style 0. An explicit aTextStyle may
// come with number -1, as it does for templates: then neither a font nor a standard style number
// is written from the index.
void WriteTextStyleProps(TRVRTFWriteContext& c, int aStyleNo, bool aInStyleSheet, const TFontInfo* aTextStyle,
                         bool aInheritedStyle) {
  int styleNo = aStyleNo;
  if (styleNo >= c.Style.TextStyles.Count()) styleNo = 0;
  const TFontInfo* fs = aTextStyle;
  if (!fs) {
    if (styleNo < 0) styleNo = 0;
    fs = &c.Style.TextStyles[styleNo];
  }
  if (!aInStyleSheet) {
    if (c.UseTemplates) {
      int number;
      // Neighbouring items often share a template, so the last lookup is kept. A group for sub- or
      // superscript reads this cache but does not change it, nor CurTextStyle, because its
      // formatting ends with the group.
      if (fs->StyleTemplateId == c.CachedTextTemplateId) {
        number = c.CachedTextTemplateNo;
      } else {
        number = TemplateNumber(c, fs->StyleTemplateId, true);
        if (!c.InSubSuperGroup) {
          c.CachedTextTemplateId = fs->StyleTemplateId;
          c.CachedTextTemplateNo = number;
        }
      }
      if (number >= 0) c.Out += "\\cs" + Num(number);
    } else if ((c.Options & rvrtfSaveStyleSheet) && fs->Standard && styleNo >= 0) {
      // Character styles are numbered after the paragraph styles, just as WriteStandardStyleSheet
      // numbers them: with 3 paragraph styles, text style 1 is \cs4.
      c.Out += "\\cs" + Num(styleNo + c.Style.ParaStyles.Count());
    }
    if (!c.InSubSuperGroup) c.CurTextStyle = styleNo;
  }
  if (styleNo >= 0) {
    // A style number beyond the font map falls back to font 0.
    const int font = styleNo < c.SD.StyleToFont.size() ? c.SD.StyleToFont[styleNo] : 0;
    c.Out += "\\f" + Num(font);
  }
  WriteTextStyleForm(c, *fs, aInStyleSheet, aInheritedStyle);
  if (c.HiddenParent && !fs->IsHidden()) c.Out += "\\v ";
  c.ExtraCode(TRVRTFSaveArea::rv_rtfs_TextStyle, fs, styleNo, -1, aInStyleSheet);
  c.Out += ' ';
}

// ---------------------------------------------------------- paragraph block

namespace {

const char* TabLeader(const QString& aLeader) {
  // The first character alone picks the leader. An empty string has none, and a character without
  // a word of its own becomes dots.
  if (aLeader.isEmpty()) return "";
  switch (aLeader[0].unicode()) {
    case '-': return "\\tlhyph";
    case '=': return "\\tleq";
    case '_': return "\\tlul";
    case 0x00B7: return "\\tlmdot";
    default: return "\\tldot";
  }
}

// The border words of one visible side.
void WriteBorderSide(TRVRTFWriteContext& c, const TRVBorder& b, const char* aSide, int aOffset, bool aLeftOrTop) {
  QByteArray& o = c.Out;
  o += aSide;
  o += "\\brsp" + Num(qMax(0, RVGetAsTwips(c.Style, aOffset)));
  bool thick = false;
  switch (b.Style) {
    case TRVBorderStyle::rvbSingle: o += "\\brdrs"; break;
    case TRVBorderStyle::rvbDouble: o += "\\brdrdb"; break;
    case TRVBorderStyle::rvbTriple: o += "\\brdrtriple"; break;
    // The words for a thick and a thin line depend on the drawing direction, so they are swapped
    // between left or top and right or bottom. That keeps the thick line on the same side of the
    // text all round.
    case TRVBorderStyle::rvbThickInside:
      o += aLeftOrTop ? "\\brdrthtnmg" : "\\brdrtnthmg";
      thick = true;
      break;
    case TRVBorderStyle::rvbThickOutside:
      o += aLeftOrTop ? "\\brdrtnthmg" : "\\brdrthtnmg";
      thick = true;
      break;
    case TRVBorderStyle::rvbNone: break;
  }
  const int cf = c.Tables().GetColorIndex(b.Color);
  // These two styles write twice the width: a width of 15 twips gives \brdrw30.
  o += "\\brdrcf" + Num(qMax(0, cf)) + "\\brdrw" + Num(XqvSaturate(qint64(RVGetAsTwips(c.Style, b.Width)) * (thick ? 2 : 1)));
}

// Writes the properties of a paragraph. When it has a list level, the indents come from that level
// and the paragraph's own left and first-line indents are not used.
void WriteParaStyleForm(TRVRTFWriteContext& c, const TParaInfo& p, const TRVListLevel* aLevel) {
  QByteArray& o = c.Out;
  const TRVStyle& st = c.Style;
  if (p.BiDiMode == TRVBiDiMode::rvbdLeftToRight) o += "\\ltrpar";
  else if (p.BiDiMode == TRVBiDiMode::rvbdRightToLeft) o += "\\rtlpar";
  switch (p.LineSpacingType) {
    case TRVLineSpacingType::rvlsPercent:
      // With \slmult1 the value 240 is single spacing, so 150 percent gives \sl360. At 100 percent
      // no word is needed.
      if (p.LineSpacing != 100)
        o += "\\sl" + Num(int(qBound(qint64(INT_MIN), qint64(p.LineSpacing) * 240 / 100, qint64(INT_MAX)))) + "\\slmult1";
      break;
    case TRVLineSpacingType::rvlsSpaceBetween: break;
    case TRVLineSpacingType::rvlsLineHeightAtLeast:
      o += "\\sl" + Num(RVGetAsTwips(st, p.LineSpacing)) + "\\slmult0";
      break;
    case TRVLineSpacingType::rvlsLineHeightExact:
      // A negative \sl means an exact height and a positive one a minimum, and that sign is the
      // sole difference from the case above.
      o += "\\sl" + Num(XqvSatSub(0, RVGetAsTwips(st, p.LineSpacing))) + "\\slmult0";
      break;
  }
  if (p.Options & rvpaoKeepLinesTogether) o += "\\keep";
  if (p.Options & rvpaoKeepWithNext) o += "\\keepn";
  if (p.Options & rvpaoWidowOrphanControl) o += "\\widctlpar";
  int lowestTab = 0;
  if (aLevel) {
    // \fi is relative to \li. At 96 units per inch, a marker indent of 24 with a left indent of 48
    // and a first indent of 0 gives \li720\fi-360\jclisttab\tx720.
    o += "\\li" + Num(RVGetAsTwips(st, aLevel->LeftIndent)) + "\\fi" +
         Num(RVGetAsTwips(st, XqvSatSub(aLevel->MarkerIndent, aLevel->LeftIndent))) + "\\jclisttab\\tx" +
         Num(RVGetAsTwips(st, XqvSatAdd(aLevel->FirstIndent, aLevel->LeftIndent)));
    lowestTab = XqvSatAdd(aLevel->LeftIndent, aLevel->FirstIndent);
  } else {
    o += "\\fi" + Num(RVGetAsTwips(st, p.FirstIndent)) + "\\li" + Num(RVGetAsTwips(st, p.LeftIndent));
  }
  for (const TRVTabInfo& t : p.Tabs) {
    // In a list, stops up to the list tab are dropped, as they would catch the tab after the
    // marker before it reaches the text. Without a list the limit is 0.
    if (t.Position <= lowestTab) continue;
    switch (t.Align) {
      case TRVTabAlign::rvtaRight: o += "\\tqr"; break;
      case TRVTabAlign::rvtaCenter: o += "\\tqc"; break;
      case TRVTabAlign::rvtaDecimal: o += "\\tqdec"; break;
      case TRVTabAlign::rvtaLeft: break;
    }
    // Alignment and leader words apply to the \tx that follows them, so they must come first.
    o += TabLeader(t.Leader);
    o += "\\tx" + Num(RVGetAsTwips(st, t.Position));
  }
  // Indexed by the numeric value of the alignment, so the letters have to follow the order of the
  // enumeration, and a new alignment needs an entry here.
  static const char* const kAlign[] = {"l", "r", "c", "j", "d"};
  o += QByteArray("\\q") + kAlign[int(p.Alignment)] + "\\ri" + Num(RVGetAsTwips(st, p.RightIndent));
  // Levels 1 to 9 are written as 0 to 8; other values mean body text and write no word.
  if (p.OutlineLevel >= 1 && p.OutlineLevel <= 9) o += "\\outlinelevel" + Num(p.OutlineLevel - 1);
  if (p.Background.Color != clNone) WriteColorWord(c, "\\cbpat", p.Background.Color);
  const TRVBorder& b = p.Border;
  const bool border = b.Style != TRVBorderStyle::rvbNone && b.Color != clNone;
  if (border) {
    o += "\\brdrbtw";
    if (b.VisibleBorders.Left) WriteBorderSide(c, b, "\\brdrl", b.BorderOffsets.Left, true);
    if (b.VisibleBorders.Top) WriteBorderSide(c, b, "\\brdrt", b.BorderOffsets.Top, true);
    if (b.VisibleBorders.Right) WriteBorderSide(c, b, "\\brdrr", b.BorderOffsets.Right, false);
    if (b.VisibleBorders.Bottom) WriteBorderSide(c, b, "\\brdrb", b.BorderOffsets.Bottom, false);
  }
  int before = p.SpaceBefore, after = p.SpaceAfter;
  if (border && b.Width > 0) {
    // The offset and full width of a visible border are taken out of the paragraph's space, but
    // not below zero: a space of 10 with an offset of 4 and a total width of 2 leaves 4.
    if (b.VisibleBorders.Top) before = qMax(0, before - (b.BorderOffsets.Top + b.GetTotalWidth()));
    if (b.VisibleBorders.Bottom) after = qMax(0, after - (b.BorderOffsets.Bottom + b.GetTotalWidth()));
  }
  o += "\\sb" + Num(RVGetAsTwips(st, before)) + "\\sa" + Num(RVGetAsTwips(st, after));
}

}  // namespace

// The single test for whether a marker takes part in a list; it gives null for a missing marker, a
// list or level number out of range, or a list without levels. A level deeper than the list
// defines uses the last one, so level 5 of a three-level list gives Levels[2]. Counting, override
// writing and marker output all rely on it, which keeps their numbers in step. The pointer refers
// into the style's own list.
const TRVListLevel* RVRTFMarkerLevel(const TRVStyle& aStyle, const TRVMarkerItemInfo* aMarker) {
  if (!aMarker || aMarker->ListNo < 0 || aMarker->ListNo >= aStyle.ListStyles.Count()) return nullptr;
  const TRVListInfo& list = aStyle.ListStyles[aMarker->ListNo];
  if (aMarker->Level < 0 || aMarker->Level >= RVMaxListLevels || list.Levels.isEmpty()) return nullptr;
  return &list.Levels[qMin(aMarker->Level, int(list.Levels.size()) - 1)];
}

// Writes the style reference and properties of a paragraph, then its table level. aParaNo may be
// -1 when aParaStyle supplies the properties, as the template sheet does. A number past the end
// means style 0.
void WriteParaStyleProps(TRVRTFWriteContext& c, int aParaNo, bool aInStyleSheet, const TRVMarkerItemInfo* aMarker,
                         const TParaInfo* aParaStyle) {
  int paraNo = aParaNo;
  if (paraNo >= c.Style.ParaStyles.Count()) paraNo = 0;
  const TParaInfo* ps = aParaStyle;
  if (!ps) {
    if (paraNo < 0) paraNo = 0;
    ps = &c.Style.ParaStyles[paraNo];
  }
  if (!aInStyleSheet) {
    if (c.UseTemplates) {
      // The number is looked up again just when the template changes; a template without one is
      // remembered as -1 and writes no \s word.
      if (ps->StyleTemplateId != c.CachedParaTemplateId) {
        c.CachedParaTemplateId = ps->StyleTemplateId;
        c.CachedParaTemplateNo = TemplateNumber(c, ps->StyleTemplateId, false);
      }
      if (c.CachedParaTemplateNo >= 0) c.Out += "\\s" + Num(c.CachedParaTemplateNo);
    } else if ((c.Options & rvrtfSaveStyleSheet) && ps->Standard && paraNo >= 0) {
      c.Out += "\\s" + Num(paraNo);
    }
    c.CurParaStyle = paraNo;
  }
  // Set in every call, so a paragraph without a marker clears the level left by the one before.
  c.CurListLevel = RVRTFMarkerLevel(c.Style, aMarker);
  WriteParaStyleForm(c, *ps, c.CurListLevel);
  if (!aInStyleSheet) {
    // \intbl alone means level 1; deeper tables need \itap with their level, and \itap0 states
    // that the paragraph is outside any table.
    if (c.Level == 1) c.Out += "\\intbl";
    else if (c.Level > 1) c.Out += "\\intbl\\itap" + Num(c.Level);
    else c.Out += "\\itap0";
    // The request is used up by the first paragraph written after it, so one request gives one
    // page break.
    if (c.SD.SavePageBreakBeforePara) {
      c.Out += "\\pagebb";
      c.SD.SavePageBreakBeforePara = false;
    }
  }
  // Templates pass -1 and skip this call, because WriteStyleTemplateSheet calls the hook itself
  // with an area meant for templates.
  if (aParaNo != -1) c.ExtraCode(TRVRTFSaveArea::rv_rtfs_ParaStyle, ps, paraNo, -1, aInStyleSheet);
  c.Out += ' ';
}

// ------------------------------------------------------------- style sheets

void WriteStandardStyleSheet(TRVRTFWriteContext& c) {
  const TRVStyle& st = c.Style;
  const int cp = st.DefCodePage;
  c.Out += "{\\stylesheet";
  for (int i = 0; i < st.ParaStyles.Count(); ++i) {
    if (!st.ParaStyles[i].Standard) continue;
    c.Out += "{\\s" + Num(i);
    WriteParaStyleProps(c, i, true, nullptr, nullptr);
    c.Out += RTFEncodeTextToString(st.ParaStyles[i].StyleName, cp, c.DuplicateUnicode()) + ";}";
  }
  for (int i = 0; i < st.TextStyles.Count(); ++i) {
    if (!st.TextStyles[i].Standard) continue;
    c.Out += "{\\*\\cs" + Num(i + st.ParaStyles.Count());
    WriteTextStyleProps(c, i, true, nullptr, false);
    c.Out += RTFEncodeTextToString(st.TextStyles[i].StyleName, cp, c.DuplicateUnicode()) + ";}";
  }
  c.Out += '}';
}

QString RVLinkedStyleName(const TRVStyleTemplateCollection& aTemplates, const QString& aName) {
  const QString base = aName + QLatin1String(" Text");
  QString name = base;
  // For a template "Title" the name is "Title Text", or "Title Text2" when a template already has
  // that name, then "Title Text3" and so on.
  for (int n = 2; aTemplates.FindByName(name) >= 0; ++n) name = base + QString::number(n);
  return name;
}

// Writes one entry per template and two for the paragraph-and-text kind, a paragraph style and its
// linked character style. A default character style comes before the first template that is not
// purely a paragraph one. For a paragraph, a paragraph-and-text and a text template the numbers
// are 0, then 1 for the default, 2 and 3 for the pair, and 4. The indexes from GetStyleSheetIndex
// have to agree with this count.
void WriteStyleTemplateSheet(TRVRTFWriteContext& c, const QList<int>* aStyleTemplateToFont) {
  // Has to run before the loop, since an entry may refer to a parent or next style that comes
  // later in the sheet.
  BuildStyleSheetMap(c.Data, c.Tables());
  const TRVStyleTemplateCollection& ts = c.Style.StyleTemplates;
  const int cp = c.Style.DefCodePage;
  const bool dup = c.DuplicateUnicode();
  int n = 0;
  int defaultFontNo = -1;
  auto font = [&](int i) {
    // Templates without a font of their own, or beyond the end of the list, write no \f word and
    // so inherit the font.
    if (aStyleTemplateToFont && i < aStyleTemplateToFont->size() && (*aStyleTemplateToFont)[i] >= 0)
      c.Out += "\\f" + Num((*aStyleTemplateToFont)[i]);
  };
  c.Out += "{\\stylesheet";
  for (int i = 0; i < ts.Count(); ++i) {
    const TRVStyleTemplate& t = ts[i];
    const bool text = t.Kind == TRVStyleTemplateKind::rvstkText;
    if (t.Kind != TRVStyleTemplateKind::rvstkPara && defaultFontNo < 0) {
      c.Out += "{\\*\\cs" + Num(n) + " \\additive \\ssemihidden \\sunhideused Default Paragraph Font;}";
      defaultFontNo = n++;
    }
    if (text) {
      c.Out += "{\\*\\cs" + Num(n) + " \\additive";
    } else {
      c.Out += "{\\s" + Num(n);
      TParaInfo para;
      // Just the properties that the template defines are copied; the others keep the defaults of
      // a new TParaInfo.
      para.AssignProperties(t.ParaStyle, t.ValidParaProperties);
      para.StyleTemplateId = t.Id;
      WriteParaStyleProps(c, -1, true, nullptr, &para);
    }
    const int parent = ts.IndexOfId(t.ParentId);
    // A template that names itself as its parent is written as having none, since a style cannot
    // be based on itself.
    if (parent >= 0 && t.ParentId != t.Id) c.Out += "\\sbasedon" + Num(c.Tables().GetStyleSheetIndex(parent, text));
    const int next = ts.IndexOfId(t.NextId);
    if (next >= 0 && next != i) c.Out += "\\snext" + Num(c.Tables().GetStyleSheetIndex(next, text));
    // The linked character style follows at once and takes the next number; it points back with n
    // - 1.
    if (t.Kind == TRVStyleTemplateKind::rvstkParaText) c.Out += "\\slink" + Num(n + 1);
    font(i);
    TFontInfo textStyle;
    textStyle.AssignProperties(t.TextStyle, t.ValidTextProperties);
    textStyle.StyleTemplateId = t.Id;
    WriteTextStyleProps(c, -1, true, &textStyle, text || parent >= 0);
    c.ExtraCode(TRVRTFSaveArea::rv_rtfs_StyleTemplate, &t, i, -1, true);
    c.Out += RTFEncodeTextToString(t.Name, cp, dup) + ";}";
    ++n;
    if (t.Kind == TRVStyleTemplateKind::rvstkParaText) {
      c.Out += "{\\*\\cs" + Num(n) + " \\additive\\slink" + Num(n - 1);
      if (parent >= 0 && t.ParentId != t.Id) {
        const TRVStyleTemplate* normal = ts.NormalStyleTemplate();
        // The normal template has no character form to build on here, so a child of it is based on
        // the default character style instead.
        const int number = normal && normal->Id == t.ParentId ? defaultFontNo
                                                               : c.Tables().GetStyleSheetIndex(parent, true);
        c.Out += "\\sbasedon" + Num(number);
      }
      font(i);
      WriteTextStyleProps(c, -1, true, &textStyle, true);
      c.ExtraCode(TRVRTFSaveArea::rv_rtfs_StyleTemplateText, &t, i, -1, true);
      ++n;
      c.Out += RTFEncodeTextToString(RVLinkedStyleName(ts, t.Name), cp, dup) + ";}";
    }
  }
  c.Out += '}';
}

// --------------------------------------------------------------- list table

QString RVFormatLevelPlaceholders(const QString& aFormat, const std::function<QString(int)>& aArg) {
  QString out;
  int next = 0;
  for (qsizetype i = 0; i < aFormat.size(); ++i) {
    const QChar ch = aFormat[i];
    if (ch != QLatin1Char('%') || i + 1 >= aFormat.size()) {
      out += ch;
      continue;
    }
    if (aFormat[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    if (aFormat[i + 1] == QLatin1Char('s')) {
      out += aArg(next++);
      ++i;
      continue;
    }
    qsizetype j = i + 1;
    int index = 0;
    // At most six digits are read, which keeps the index from overflowing, and just ASCII digits
    // count, because isDigit also accepts those of other scripts.
    while (j < aFormat.size() && aFormat[j].isDigit() && aFormat[j].unicode() < 128 && j - i <= 6)
      index = index * 10 + (aFormat[j++].unicode() - '0');
    if (j > i + 1 && j + 1 < aFormat.size() && aFormat[j] == QLatin1Char(':') && aFormat[j + 1] == QLatin1Char('s')) {
      out += aArg(index);
      next = index + 1;
      i = j + 1;
    } else {
      out += ch;
    }
  }
  return out;
}

namespace {

// Expects a value from 0 to 255; higher bits are dropped.
QByteArray Hex2(int v) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray b = "\\'";
  b += kHex[(v >> 4) & 0xF];
  b += kHex[v & 0xF];
  return b;
}

// The level text and level numbers of a list level.
void LevelTexts(TRVRTFWriteContext& c, const TRVListLevel& l, QByteArray& aText, QByteArray& aNumbers) {
  // A level text holds at most 255 characters (its length is one byte).
  const QString format = l.FormatString.left(255);
  const int cp = c.Style.DefCodePage;
  const bool dup = c.DuplicateUnicode();
  aNumbers.clear();
  switch (l.ListType) {
    case TRVListType::rvlstBullet:
    case TRVListType::rvlstUnicodeBullet:
      // The leading byte counts the characters of the text, not the bytes of its escaped form.
      aText = Hex2(int(format.size())) + RTFEncodeTextToStringEx(format, cp, dup, false, false, false);
      return;
    case TRVListType::rvlstPicture:
    case TRVListType::rvlstImageList: aText = "\\'00"; return;
    default: break;
  }
  // The format is expanded twice: once escaped for output, and once raw so that lengths and
  // positions count characters. For "%0:s.%1:s." the raw text has 4 characters, the level text is
  // \'04\'00.\'01. and the level numbers are \'01\'03.
  const QString encoded = QString::fromLatin1(RTFEncodeTextToStringEx(format, cp, dup, false, false, true));
  const QString text = RVFormatLevelPlaceholders(encoded, [](int n) {
    return n >= 0 && n < 9 ? QString::fromLatin1(Hex2(n)) : QStringLiteral("?");
  });
  QString raw = RVFormatLevelPlaceholders(format, [](int n) {
    // Levels are stored as characters 1 to 9 so that the loop below can find them; the output
    // itself counts from 0.
    return n >= 0 && n < 9 ? QString(QChar(char16_t(n + 1))) : QStringLiteral("?");
  });
  raw = raw.left(255);
  aText = Hex2(int(raw.size())) + text.toLatin1();
  for (qsizetype i = 0; i < raw.size(); ++i)
    if (raw[i].unicode() >= 1 && raw[i].unicode() <= 9) aNumbers += Hex2(int(i + 1));
}

// A pseudo-random id from 0 to 2147483646 that aTaken does not hold.
int PickId(QRandomGenerator& aRandom, const QSet<int>& aTaken) {
  for (;;) {
    const int id = int(aRandom.bounded(2147483647u));
    if (!aTaken.contains(id)) return id;
  }
}


}  // namespace

// The number type for \levelnfc. Picture and image markers count as bullets, 23, which
// SaveRTFListTable97 also uses to tell that a level has no start number. Greek letters and image
// counters are written as decimal.
int RVRTFLevelNumberFormat(const TRVListLevel& l) {
  switch (l.ListType) {
    case TRVListType::rvlstBullet:
    case TRVListType::rvlstPicture:
    case TRVListType::rvlstImageList:
    case TRVListType::rvlstUnicodeBullet: return 23;
    case TRVListType::rvlstDecimal: return 0;
    case TRVListType::rvlstDecimalLeadingZero: return 22;
    case TRVListType::rvlstLowerAlpha: return 4;
    case TRVListType::rvlstUpperAlpha: return 3;
    case TRVListType::rvlstLowerRoman: return 2;
    case TRVListType::rvlstUpperRoman: return 1;
    case TRVListType::rvlstLowerGreek:
    case TRVListType::rvlstImageListCounter: return 0;
  }
  return 0;
}

// Writes the list table and the override table, and changes aOffsets from counts to \ls numbers.
// On entry it tells how many overrides each list needs; on return it holds the number of each
// list's own override. Without list styles it writes a line end and leaves aOffsets as it was.
void SaveRTFListTable97(TRVRTFWriteContext& c, QList<int>& aOffsets, const TRVRTFHeaderFooters& aHF) {
  const TRVStyle& st = c.Style;
  QByteArray& o = c.Out;
  if (st.ListStyles.Count() == 0) {
    o += kCRLF;
    return;
  }
  QSet<int> templateIds, listIds;
  QList<int> listIdOf;
  o += "{\\*\\listtable";
  for (int i = 0; i < st.ListStyles.Count(); ++i) {
    const TRVListInfo& list = st.ListStyles[i];
    const int templateId = PickId(c.SD.Random, listIds);
    templateIds.insert(templateId);
    o += "{\\list\\listtemplateid" + Num(templateId);
    if (list.Levels.size() == 1) o += "\\listsimple1";
    c.ExtraCode(TRVRTFSaveArea::rv_rtfs_ListStyle, &list, i, -1, true);
    o += kCRLF;
    // A list is written either as a simple one with a single level or with the full number of
    // levels, where its last level fills the missing ones. This repeats the choice of
    // RVRTFMarkerLevel.
    const int levels = list.Levels.size() == 1 ? 1 : RVMaxListLevels;
    for (int j = 0; j < levels && !list.Levels.isEmpty(); ++j) {
      const TRVListLevel& l = list.Levels[qMin(j, int(list.Levels.size()) - 1)];
      const int f = RVRTFLevelNumberFormat(l);
      const int a = l.MarkerAlignment == TRVMarkerAlignment::rvmaCenter  ? 1
                    : l.MarkerAlignment == TRVMarkerAlignment::rvmaRight ? 2
                                                                        : 0;
      // The same indent formulas as in WriteParaStyleForm, so that the list definition and its
      // paragraphs agree.
      o += "{\\listlevel\\levelnfc" + Num(f) + "\\leveljc" + Num(a) + "\\li" + Num(RVGetAsTwips(st, l.LeftIndent)) +
           "\\fi" + Num(RVGetAsTwips(st, XqvSatSub(l.MarkerIndent, l.LeftIndent))) + "\\jclisttab\\tx" +
           Num(RVGetAsTwips(st, XqvSatAdd(l.FirstIndent, l.LeftIndent)));
      if (f != 23) o += "\\levelstartat" + Num(l.StartFrom);
      if (l.Options & rvloLegalStyleNumbering) o += "\\levellegal1";
      if (!(l.Options & rvloLevelReset)) o += "\\levelnorestart1";
      QByteArray text, numbers;
      LevelTexts(c, l, text, numbers);
      o += "{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}";
      // Picture markers have an empty level text, so font properties would have no text to apply
      // to.
      if (l.ListType != TRVListType::rvlstPicture && l.ListType != TRVListType::rvlstImageList)
        RTFWriteMarkerFontProps(o, l.Font, c.Tables(), st);
      c.ExtraCode(TRVRTFSaveArea::rv_rtfs_ListStyle, &list, i, j, true);
      o += '}' + kCRLF;
    }
    const int listId = PickId(c.SD.Random, templateIds);
    listIds.insert(listId);
    listIdOf.append(listId);
    o += "\\listid" + Num(listId) + '}' + kCRLF;
  }
  o += '}' + kCRLF;
  // Overrides: each list style's own, then one per list marker that
  // restarts its numbering.
  o += "{\\*\\listoverridetable" + kCRLF;
  // Headers and footers are searched as well as the main text, because their markers can restart a
  // numbering too.
  std::vector<TCustomRVData*> docs;
  for (TCustomRVData* d : aHF.Docs)
    if (!RVRTFIsEmptyDocument(d)) docs.push_back(d);
  if (!RVRTFIsEmptyDocument(&c.Data)) docs.push_back(&c.Data);
  // The map is keyed by marker address, so entries from an earlier run must not remain.
  c.SD.MarkerOverrides.clear();
  int s = 1;
  QList<int> first;
  for (int k = 0; k < st.ListStyles.Count(); ++k) {
    // Each list has an override even when no marker restarts, since paragraphs refer to \ls and
    // not to the list's id. If list 0 has one restarting marker, it gets \ls1, the marker \ls2 and
    // list 1 \ls3; aOffsets then ends as 1 and 3.
    o += "{\\listoverride\\listid" + Num(listIdOf[k]) + "\\listoverridecount0\\ls" + Num(s) + '}' + kCRLF;
    first.append(s++);
    // The documents are walked just for lists with a count above 1, the ones for which extra
    // overrides were counted.
    if (k >= aOffsets.size() || aOffsets[k] <= 1) continue;
    for (TCustomRVData* d : docs)
      d->IterateForward([&](TCustomRVData& data, int i) {
        auto* m = dynamic_cast<TRVMarkerItemInfo*>(data.GetItem(i));
        // The same conditions as in RVFillItemRTFTables, so the markers found here are the ones
        // counted there. Returning true lets the walk go on.
        if (!m || m->ListNo != k || !m->Reset || !RVRTFMarkerLevel(st, m)) return true;
        const int level = m->Level;
        // Overrides are listed from level 0 up, so the levels above the marker's get empty
        // entries. A marker at level 2 that starts from 5 gives a count of 3, two empty groups and
        // then \levelstartat5.
        o += "{\\listoverride\\listid" + Num(listIdOf[k]) + "\\listoverridecount" + Num(level + 1);
        for (int j = 0; j < level; ++j) o += "{\\lfolevel}";
        o += "{\\lfolevel\\listoverridestartat\\levelstartat" + Num(m->StartFrom) + "}\\ls" + Num(s) + '}' + kCRLF;
        c.SD.MarkerOverrides.insert(m, s++);
        return true;
      });
  }
  o += '}' + kCRLF;
  // From counts to the \ls number of each list style's own override.
  aOffsets = first;
}
