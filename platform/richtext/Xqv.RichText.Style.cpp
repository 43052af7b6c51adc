/*
 * Implements the style side of the rich-text engine: text, paragraph and list styles, style
 * templates and the style sheet holding them. One writer template per style kind feeds both the
 * binary stream and the key by which two styles are compared, so equality follows the stored
 * fields. The matching readers take the fields back in the same order. Property sets say which
 * fields AssignProperties copies, and templates use this to layer values from the root ancestor
 * down to the template itself. The style sheet applies those layers, finds or adds the resulting
 * styles, and keeps the links between styles within range.
 */
#include "Xqv.RichText.Style.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Xqv.RichText.Binary.h"
#include "Xqv.Saturate.h"

// The message is held twice, as UTF-8 for what() and as a QString, so showing it needs no
// conversion back.
ERichTextError::ERichTextError(const QString& aMessage)
    : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}

// Leaves by an exception, so a caller needs no return after it and can rely on the checked
// condition from there on. The text is taken as Latin-1.
void TRVBinaryReader::Fail(const char* aWhat) {
  throw ERVStreamError(QStringLiteral("Invalid rich-text stream: %1").arg(QLatin1String(aWhat)));
}

// Scales in 64 bits and rounds halves away from zero: 5 * 1 / 2 becomes (5 + 1) / 2 = 3, and -5
// gives -3. A zero denominator gives -1, which a caller cannot tell from a computed -1. Results
// beyond the int range are clamped to its ends.
int RVMulDiv(int aValue, int aNumerator, int aDenominator) {
  if (aDenominator == 0) return -1;
  // The product of two ints fits in 64 bits, so nothing can overflow before the clamp.
  qint64 p = qint64(aValue) * aNumerator;
  qint64 half = qAbs(qint64(aDenominator)) / 2;
  qint64 r = (p >= 0) == (aDenominator > 0) ? (qAbs(p) + half) / qAbs(qint64(aDenominator))
                                           : -((qAbs(p) + half) / qAbs(qint64(aDenominator)));
  return int(qBound<qint64>(qint64(INT_MIN), r, qint64(INT_MAX)));
}

// One flag for the whole process, not a setting of a single style sheet; Assign does not touch it.
bool TRVStyle::MergeNumberedListStyles = true;


// ---------------------------------------------------------------- text styles

namespace {

// Copies one field when its property is in the set; otherwise the target keeps its value.
template <class T>
void CopyIf(TRVPropertySet aSet, int aProp, T& aDst, const T& aSrc) {
  if (RVHasProp(aSet, aProp)) aDst = aSrc;
}
// Replaces just the bits of the mask and leaves its neighbours, which belong to other properties.
// With target 0101, source 0010 and mask 0010 the result is 0111. The mask may hold several bits.
void CopyBit(TRVPropertySet aSet, int aProp, quint8& aDst, quint8 aSrc, quint8 aBit) {
  if (RVHasProp(aSet, aProp)) aDst = quint8((aDst & ~aBit) | (aSrc & aBit));
}

// Writes a style's key: the bytes TRVBinaryWriter writes, into room of its
// own. A style look-up makes two keys, and a document insert looks up every
// style of the inserted fragment; one out-of-line append per field cost
// several times the copying.
class TKeyWriter {
 public:
  // The buffer starts uninitialized, which is fine because Take cuts it to the bytes written. The
  // room is an estimate: too small a value costs a growth, not correctness.
  explicit TKeyWriter(qsizetype aRoom) : FOut(aRoom, Qt::Uninitialized), FAt(FOut.data()), FEnd(FAt + aRoom) {}
  [[gnu::always_inline]] void U8(quint8 v) { Fixed<1>(&v); }
  [[gnu::always_inline]] void Bool(bool v) { U8(v ? 1 : 0); }
  [[gnu::always_inline]] void U16(quint16 v) { Fixed<2>(&v); }
  [[gnu::always_inline]] void U32(quint32 v) { Fixed<4>(&v); }
  [[gnu::always_inline]] void I32(qint32 v) { Fixed<4>(&v); }
  // The length in UTF-16 units goes first, so adjoining strings cannot run together: "ab" + "c"
  // and "a" + "bc" give different keys.
  void Str(const QString& s) {
    U32(quint32(s.size()));
    const qsizetype n = qsizetype(s.size()) * 2;
    Room(n);
    std::memcpy(FAt, s.constData(), size_t(n));
    FAt += n;
  }
  // Ends the writer's life: the buffer is moved out and the two pointers no longer belong to it,
  // so nothing may be written afterwards.
  QByteArray Take() {
    FOut.truncate(FAt - FOut.constData());
    return std::move(FOut);
  }

 private:
  template <int N>
  [[gnu::always_inline]] void Fixed(const void* p) {
    Room(N);
    std::memcpy(FAt, p, N);
    FAt += N;
  }
  [[gnu::always_inline]] void Room(qsizetype n) {
    if (FEnd - FAt < n) Grow(n);
  }
  // Kept out of line because it is the rare path. The extra 64 bytes make progress certain even
  // from an empty buffer; 100 bytes with 90 used and 40 wanted become max(200, 194) = 200.
  [[gnu::noinline]] void Grow(qsizetype n) {
    // Resizing may move the buffer, so the write position is saved as an offset and both pointers
    // are set anew.
    const qsizetype used = FAt - FOut.constData();
    FOut.resize(std::max(2 * FOut.size(), used + n + 64));
    FAt = FOut.data() + used;
    FEnd = FOut.data() + FOut.size();
  }
  // The declaration order matters: the constructor derives FAt from FOut and FEnd from FAt, and
  // members are initialized in this order.
  QByteArray FOut;
  char* FAt;
  char* FEnd;
};

}  // namespace

// Copies the fields named in the set from s. The style name, Standard, Language and the two
// template ids have no property here, so a style keeps its identity and its template links
// whatever the set holds. A new property needs a line here and one in DifferentProperties.
void TFontInfo::AssignProperties(const TFontInfo& s, TRVPropertySet p) {
  CopyIf(p, rvfiFontName, FontName, s.FontName);
  CopyIf(p, rvfiSize, SizeDouble, s.SizeDouble);
  CopyIf(p, rvfiCharset, Charset, s.Charset);
  CopyBit(p, rvfiBold, Style, s.Style, fsBold);
  CopyBit(p, rvfiItalic, Style, s.Style, fsItalic);
  CopyBit(p, rvfiUnderline, Style, s.Style, fsUnderline);
  CopyBit(p, rvfiStrikeout, Style, s.Style, fsStrikeOut);
  CopyBit(p, rvfiOverline, StyleEx, s.StyleEx, rvfsOverline);
  CopyBit(p, rvfiAllCaps, StyleEx, s.StyleEx, rvfsAllCaps);
  CopyIf(p, rvfiSubSuperScriptType, SubSuperScriptType, s.SubSuperScriptType);
  CopyIf(p, rvfiVShift, VShift, s.VShift);
  CopyIf(p, rvfiColor, Color, s.Color);
  CopyIf(p, rvfiBackColor, BackColor, s.BackColor);
  CopyIf(p, rvfiJump, Jump, s.Jump);
  CopyIf(p, rvfiHoverBackColor, HoverBackColor, s.HoverBackColor);
  CopyIf(p, rvfiHoverColor, HoverColor, s.HoverColor);
  CopyBit(p, rvfiHoverUnderline, HoverEffects, s.HoverEffects, rvheUnderline);
  CopyIf(p, rvfiJumpCursor, JumpCursor, s.JumpCursor);
  CopyIf(p, rvfiNextStyleNo, NextStyleNo, s.NextStyleNo);
  CopyIf(p, rvfiProtection, Protection, s.Protection);
  CopyIf(p, rvfiCharSpacing, CharSpacing, s.CharSpacing);
  CopyBit(p, rvfiHTMLCode, Options, s.Options, rvteoHTMLCode);
  CopyBit(p, rvfiRTFCode, Options, s.Options, rvteoRTFCode);
  // Two option bits travel under one property, so they are copied together; DifferentProperties
  // tests the same pair.
  CopyBit(p, rvfiDocXCode, Options, s.Options, quint8(rvteoDocXCode | rvteoDocXInRunCode));
  CopyBit(p, rvfiHidden, Options, s.Options, rvteoHidden);
  CopyIf(p, rvfiUnderlineType, UnderlineType, s.UnderlineType);
  CopyIf(p, rvfiUnderlineColor, UnderlineColor, s.UnderlineColor);
  CopyIf(p, rvfiHoverUnderlineColor, HoverUnderlineColor, s.HoverUnderlineColor);
  CopyIf(p, rvfiBaseStyleNo, BaseStyleNo, s.BaseStyleNo);
  CopyIf(p, rvfiBiDiMode, BiDiMode, s.BiDiMode);
  CopyIf(p, rvfiCharScale, CharScale, s.CharScale);
  CopyIf(p, rvfiEmptyWidth, EmptyWidth, s.EmptyWidth);
}

// A positive size is already in half points and 0 stands for 20. A negative size is scaled by
// 144/96, so -16 gives 24.
int RVSizeInHalfPoints(int aSizeDouble) {
  if (aSizeDouble > 0) return aSizeDouble;
  if (aSizeDouble == 0) return 20;
  // INT_MIN has no positive counterpart in an int, so it is replaced by INT_MAX before the sign is
  // turned.
  return qMax(1, RVMulDiv(aSizeDouble == INT_MIN ? INT_MAX : -aSizeDouble, 144, 96));
}

// The counterpart of AssignProperties: a bit is set where copying that property from o would
// change this style. Font names are compared without case here, while IsEqual compares them
// exactly, so "Arial" and "arial" show no differing property but are not equal styles.
TRVPropertySet TFontInfo::DifferentProperties(const TFontInfo& o) const {
  TRVPropertySet r = 0;
  // The flag tests below pass a masked XOR, which converts to true as soon as one masked bit
  // differs.
  auto d = [&](int prop, bool differs) { if (differs) r |= RVProp(prop); };
  d(rvfiFontName, FontName.compare(o.FontName, Qt::CaseInsensitive) != 0);
  d(rvfiSize, SizeDouble != o.SizeDouble);
  d(rvfiCharset, Charset != o.Charset);
  d(rvfiBold, (Style ^ o.Style) & fsBold);
  d(rvfiItalic, (Style ^ o.Style) & fsItalic);
  d(rvfiUnderline, (Style ^ o.Style) & fsUnderline);
  d(rvfiStrikeout, (Style ^ o.Style) & fsStrikeOut);
  d(rvfiOverline, (StyleEx ^ o.StyleEx) & rvfsOverline);
  d(rvfiAllCaps, (StyleEx ^ o.StyleEx) & rvfsAllCaps);
  d(rvfiSubSuperScriptType, SubSuperScriptType != o.SubSuperScriptType);
  d(rvfiVShift, VShift != o.VShift);
  d(rvfiColor, Color != o.Color);
  d(rvfiBackColor, BackColor != o.BackColor);
  d(rvfiJump, Jump != o.Jump);
  d(rvfiHoverBackColor, HoverBackColor != o.HoverBackColor);
  d(rvfiHoverColor, HoverColor != o.HoverColor);
  d(rvfiHoverUnderline, (HoverEffects ^ o.HoverEffects) & rvheUnderline);
  d(rvfiJumpCursor, JumpCursor != o.JumpCursor);
  d(rvfiNextStyleNo, NextStyleNo != o.NextStyleNo);
  d(rvfiProtection, Protection != o.Protection);
  d(rvfiCharSpacing, CharSpacing != o.CharSpacing);
  d(rvfiHTMLCode, (Options ^ o.Options) & rvteoHTMLCode);
  d(rvfiRTFCode, (Options ^ o.Options) & rvteoRTFCode);
  d(rvfiDocXCode, (Options ^ o.Options) & (rvteoDocXCode | rvteoDocXInRunCode));
  d(rvfiHidden, (Options ^ o.Options) & rvteoHidden);
  d(rvfiUnderlineType, UnderlineType != o.UnderlineType);
  d(rvfiUnderlineColor, UnderlineColor != o.UnderlineColor);
  d(rvfiHoverUnderlineColor, HoverUnderlineColor != o.HoverUnderlineColor);
  d(rvfiBaseStyleNo, BaseStyleNo != o.BaseStyleNo);
  d(rvfiBiDiMode, BiDiMode != o.BiDiMode);
  d(rvfiCharScale, CharScale != o.CharScale);
  d(rvfiEmptyWidth, EmptyWidth != o.EmptyWidth);
  return r;
}

// Compares names and template ids as well as formatting, but not NextStyleNo and BaseStyleNo,
// which the key leaves out.
bool TFontInfo::IsEqual(const TFontInfo& o) const { return Key() == o.Key(); }

namespace {

// The fields of a text style in stream order; aKeyOnly leaves out the style
// links, which are indexes of one style sheet.
template <class W>
void WriteFont(const TFontInfo& f, W& w, bool aKeyOnly) {
  // TFontInfo::ReadFrom reads these fields one by one in this order, so a field added, moved or
  // widened here must change there too. The same change alters the key and with it which styles
  // count as equal.
  w.Str(f.StyleName);
  w.Bool(f.Standard);
  w.Str(f.FontName);
  w.I32(f.SizeDouble);
  w.U8(f.Charset);
  w.U32(f.Color);
  w.U32(f.BackColor);
  w.U32(f.HoverColor);
  w.U32(f.HoverBackColor);
  w.U32(f.UnderlineColor);
  w.U32(f.HoverUnderlineColor);
  w.U8(f.HoverEffects);
  w.U8(f.Style);
  w.U8(f.StyleEx);
  w.U8(f.Options);
  w.U16(f.Protection);
  w.Bool(f.Jump);
  w.U16(quint16(f.JumpCursor));
  w.I32(f.CharScale);
  w.I32(f.CharSpacing);
  w.I32(f.VShift);
  w.I32(f.EmptyWidth);
  w.U8(quint8(f.BiDiMode));
  w.U8(quint8(f.SubSuperScriptType));
  w.U8(quint8(f.UnderlineType));
  w.I32(f.StyleTemplateId);
  w.I32(f.ParaStyleTemplateId);
  w.Str(f.Language);
  // The links come last, so leaving them out for a key shifts none of the other fields.
  if (!aKeyOnly) {
    w.I32(f.NextStyleNo);
    w.I32(f.BaseStyleNo);
  }
}

// A value outside the first aCount enumerators becomes enumerator 0 instead of failing the read:
// with a count of 3, byte 2 is kept and byte 7 gives 0. The byte is consumed either way, so later
// fields stay aligned. The count must grow with the enum.
template <class E>
E ReadEnum(TRVBinaryReader& r, int aCount) {
  quint8 v = r.U8();
  return v < aCount ? E(v) : E(0);
}

}  // namespace

void TFontInfo::WriteTo(TRVBinaryWriter& w) const {
  qsizetype at = w.BeginRecord();
  WriteFont(*this, w, false);
  w.EndRecord(at);
}

// Mirrors WriteFont with the links included. Metric() takes the values the writer stored with I32,
// used here for sizes and distances; CharScale, the ids and the links are read as plain integers.
void TFontInfo::ReadFrom(TRVBinaryReader& r) {
  qsizetype end = r.BeginRecord();
  StyleName = r.Str();
  Standard = r.Bool();
  FontName = r.Str();
  SizeDouble = r.Metric();
  Charset = r.U8();
  Color = r.U32();
  BackColor = r.U32();
  HoverColor = r.U32();
  HoverBackColor = r.U32();
  UnderlineColor = r.U32();
  HoverUnderlineColor = r.U32();
  HoverEffects = r.U8();
  Style = r.U8();
  StyleEx = r.U8();
  Options = r.U8();
  Protection = r.U16();
  Jump = r.Bool();
  // The cursor is stored in 16 bits, and the signed cast brings negative values back: -1 is
  // written as 65535 and read as -1.
  JumpCursor = qint16(r.U16());
  CharScale = r.I32();
  CharSpacing = r.Metric();
  VShift = r.Metric();
  EmptyWidth = r.Metric();
  BiDiMode = ReadEnum<TRVBiDiMode>(r, 3);
  SubSuperScriptType = ReadEnum<TRVSubSuperScriptType>(r, 3);
  UnderlineType = ReadEnum<TRVUnderlineType>(r, 13);
  StyleTemplateId = r.I32();
  ParaStyleTemplateId = r.I32();
  Language = r.Str();
  // The links are taken as they stand, since a style cannot know how many styles its sheet holds.
  // TRVStyle::ValidateLinks brings them into range.
  NextStyleNo = r.I32();
  BaseStyleNo = r.I32();
  r.EndRecord(end);
}

// The fixed fields and the three string lengths take 78 bytes and each character two more, so the
// reserved 96 plus text is enough and the buffer does not grow.
QByteArray TFontInfo::Key() const {
  TKeyWriter w(96 + 2 * (StyleName.size() + FontName.size() + Language.size()));
  WriteFont(*this, w, true);
  return w.Take();
}

// ----------------------------------------------------------- paragraph styles

int TRVBorder::GetTotalWidth() const {
  // Adds up lines and gaps: with Width 2 and InternalWidth 3, double gives 2 * 2 + 3 = 7, triple 3
  // * 2 + 2 * 3 = 12, and the thick styles 3 * 2 + 3 = 9. The sums are made in 64 bits and
  // saturated, so huge widths from a stream cannot wrap around.
  switch (Style) {
    case TRVBorderStyle::rvbNone: return 0;
    case TRVBorderStyle::rvbSingle: return Width;
    case TRVBorderStyle::rvbDouble: return XqvSaturate(2 * qint64(Width) + InternalWidth);
    case TRVBorderStyle::rvbTriple: return XqvSaturate(3 * qint64(Width) + 2 * qint64(InternalWidth));
    case TRVBorderStyle::rvbThickInside:
    case TRVBorderStyle::rvbThickOutside: return XqvSaturate(3 * qint64(Width) + InternalWidth);
  }
  // Reached only for a value that is none of the enumerators; it counts as a single line.
  return Width;
}

// Keeps a sorted list sorted, with one tab per position. With tabs at 100 and 300, adding 200
// inserts between them, while adding 300 again replaces the alignment and leader of the existing
// tab.
void TParaInfo::AddTab(int aPosition, TRVTabAlign aAlign, const QString& aLeader) {
  int i = 0;
  while (i < Tabs.size() && Tabs[i].Position < aPosition) ++i;
  if (i < Tabs.size() && Tabs[i].Position == aPosition) {
    Tabs[i].Align = aAlign;
    Tabs[i].Leader = aLeader;
    return;
  }
  Tabs.insert(i, TRVTabInfo{aPosition, aAlign, aLeader});
}

// As for text styles, fields without a property stay untouched: StyleName, Standard,
// StyleTemplateId and BaseStyleNo. The tabs are one property, so the whole list is replaced, not
// merged.
void TParaInfo::AssignProperties(const TParaInfo& s, TRVPropertySet p) {
  CopyIf(p, rvpiFirstIndent, FirstIndent, s.FirstIndent);
  CopyIf(p, rvpiLeftIndent, LeftIndent, s.LeftIndent);
  CopyIf(p, rvpiRightIndent, RightIndent, s.RightIndent);
  CopyIf(p, rvpiSpaceBefore, SpaceBefore, s.SpaceBefore);
  CopyIf(p, rvpiSpaceAfter, SpaceAfter, s.SpaceAfter);
  CopyIf(p, rvpiAlignment, Alignment, s.Alignment);
  CopyIf(p, rvpiLastLineAlignment, LastLineAlignment, s.LastLineAlignment);
  CopyIf(p, rvpiNextParaNo, NextParaNo, s.NextParaNo);
  CopyIf(p, rvpiDefStyleNo, DefStyleNo, s.DefStyleNo);
  CopyIf(p, rvpiLineSpacing, LineSpacing, s.LineSpacing);
  CopyIf(p, rvpiLineSpacingType, LineSpacingType, s.LineSpacingType);
  CopyIf(p, rvpiBackground_Color, Background.Color, s.Background.Color);
  CopyIf(p, rvpiBackground_Opacity, Background.Opacity, s.Background.Opacity);
  CopyIf(p, rvpiBackground_BO_Left, Background.BorderOffsets.Left, s.Background.BorderOffsets.Left);
  CopyIf(p, rvpiBackground_BO_Top, Background.BorderOffsets.Top, s.Background.BorderOffsets.Top);
  CopyIf(p, rvpiBackground_BO_Right, Background.BorderOffsets.Right, s.Background.BorderOffsets.Right);
  CopyIf(p, rvpiBackground_BO_Bottom, Background.BorderOffsets.Bottom, s.Background.BorderOffsets.Bottom);
  CopyIf(p, rvpiBorder_Color, Border.Color, s.Border.Color);
  CopyIf(p, rvpiBorder_Style, Border.Style, s.Border.Style);
  CopyIf(p, rvpiBorder_Width, Border.Width, s.Border.Width);
  CopyIf(p, rvpiBorder_InternalWidth, Border.InternalWidth, s.Border.InternalWidth);
  CopyIf(p, rvpiBorder_BO_Left, Border.BorderOffsets.Left, s.Border.BorderOffsets.Left);
  CopyIf(p, rvpiBorder_BO_Top, Border.BorderOffsets.Top, s.Border.BorderOffsets.Top);
  CopyIf(p, rvpiBorder_BO_Right, Border.BorderOffsets.Right, s.Border.BorderOffsets.Right);
  CopyIf(p, rvpiBorder_BO_Bottom, Border.BorderOffsets.Bottom, s.Border.BorderOffsets.Bottom);
  CopyIf(p, rvpiBorder_Vis_Left, Border.VisibleBorders.Left, s.Border.VisibleBorders.Left);
  CopyIf(p, rvpiBorder_Vis_Top, Border.VisibleBorders.Top, s.Border.VisibleBorders.Top);
  CopyIf(p, rvpiBorder_Vis_Right, Border.VisibleBorders.Right, s.Border.VisibleBorders.Right);
  CopyIf(p, rvpiBorder_Vis_Bottom, Border.VisibleBorders.Bottom, s.Border.VisibleBorders.Bottom);
  CopyBit(p, rvpiNoWrap, Options, s.Options, rvpaoNoWrap);
  CopyBit(p, rvpiReadOnly, Options, s.Options, rvpaoReadOnly);
  CopyBit(p, rvpiStyleProtect, Options, s.Options, rvpaoStyleProtect);
  CopyBit(p, rvpiDoNotWantReturns, Options, s.Options, rvpaoDoNotWantReturns);
  CopyBit(p, rvpiKeepLinesTogether, Options, s.Options, rvpaoKeepLinesTogether);
  CopyBit(p, rvpiKeepWithNext, Options, s.Options, rvpaoKeepWithNext);
  CopyBit(p, rvpiWidowOrphanControl, Options, s.Options, rvpaoWidowOrphanControl);
  CopyIf(p, rvpiTabs, Tabs, s.Tabs);
  CopyIf(p, rvpiBiDiMode, BiDiMode, s.BiDiMode);
  CopyIf(p, rvpiOutlineLevel, OutlineLevel, s.OutlineLevel);
}

TRVPropertySet TParaInfo::DifferentProperties(const TParaInfo& o) const {
  // Copying every property of o into a copy of this and comparing each one
  // keeps this list in step with AssignProperties.
  TRVPropertySet r = 0;
  for (int p = 0; p < rvpiCount; ++p) {
    // The copy must be fresh in each round; a difference copied in by an earlier property would
    // otherwise mark every later one. The price is a copy and two keys per property.
    TParaInfo t = *this;
    t.AssignProperties(o, RVProp(p));
    if (!t.IsEqual(*this)) r |= RVProp(p);
  }
  return r;
}

bool TParaInfo::IsEqual(const TParaInfo& o) const { return Key() == o.Key(); }

namespace {

template <class W>
void WriteRect(W& w, const TRVRect& r) {
  w.I32(r.Left); w.I32(r.Top); w.I32(r.Right); w.I32(r.Bottom);
}
// The reads stand in separate statements because their order is the stream's order, Left, Top,
// Right, Bottom, as in WriteRect.
TRVRect ReadRect(TRVBinaryReader& r) {
  TRVRect x;
  x.Left = r.Metric(); x.Top = r.Metric(); x.Right = r.Metric(); x.Bottom = r.Metric();
  return x;
}
// Packs the four sides into one byte: left 1, top 2, right 4, bottom 8, so left and bottom give 9.
quint8 BoolRectBits(const TRVBooleanRect& b) {
  return quint8((b.Left ? 1 : 0) | (b.Top ? 2 : 0) | (b.Right ? 4 : 0) | (b.Bottom ? 8 : 0));
}
// The inverse of BoolRectBits; it relies on the members being declared as Left, Top, Right,
// Bottom. 9 gives left and bottom, and the upper four bits are ignored.
TRVBooleanRect BoolRectFromBits(quint8 v) { return TRVBooleanRect{bool(v & 1), bool(v & 2), bool(v & 4), bool(v & 8)}; }

template <class W>
void WritePara(const TParaInfo& p, W& w, bool aKeyOnly) {
  // TParaInfo::ReadFrom depends on this order in the same way as the text style reader does on
  // WriteFont.
  w.Str(p.StyleName);
  w.Bool(p.Standard);
  w.I32(p.FirstIndent);
  w.I32(p.LeftIndent);
  w.I32(p.RightIndent);
  w.I32(p.SpaceBefore);
  w.I32(p.SpaceAfter);
  w.I32(p.LineSpacing);
  w.U8(quint8(p.LineSpacingType));
  w.U8(quint8(p.Alignment));
  w.U8(quint8(p.LastLineAlignment));
  w.U8(quint8(p.BiDiMode));
  w.I32(p.OutlineLevel);
  w.U8(p.Options);
  w.I32(p.Border.Width);
  w.I32(p.Border.InternalWidth);
  w.U8(quint8(p.Border.Style));
  w.U32(p.Border.Color);
  WriteRect(w, p.Border.BorderOffsets);
  w.U8(BoolRectBits(p.Border.VisibleBorders));
  w.U32(p.Background.Color);
  w.I32(p.Background.Opacity);
  WriteRect(w, p.Background.BorderOffsets);
  // The count precedes the tabs, so the reader knows where they end, and keys with different
  // numbers of tabs differ here.
  w.U32(quint32(p.Tabs.size()));
  for (const TRVTabInfo& t : p.Tabs) {
    w.I32(t.Position);
    w.U8(quint8(t.Align));
    w.Str(t.Leader);
  }
  w.I32(p.StyleTemplateId);
  if (!aKeyOnly) {
    w.I32(p.NextParaNo);
    w.I32(p.DefStyleNo);
    w.I32(p.BaseStyleNo);
  }
}

}  // namespace

void TParaInfo::WriteTo(TRVBinaryWriter& w) const {
  qsizetype at = w.BeginRecord();
  WritePara(*this, w, false);
  w.EndRecord(at);
}

void TParaInfo::ReadFrom(TRVBinaryReader& r) {
  qsizetype end = r.BeginRecord();
  StyleName = r.Str();
  Standard = r.Bool();
  FirstIndent = r.Metric();
  LeftIndent = r.Metric();
  RightIndent = r.Metric();
  SpaceBefore = r.Metric();
  SpaceAfter = r.Metric();
  LineSpacing = r.Metric();
  LineSpacingType = ReadEnum<TRVLineSpacingType>(r, 4);
  Alignment = ReadEnum<TRVAlignment>(r, 5);
  LastLineAlignment = ReadEnum<TRVLastLineAlignment>(r, 5);
  BiDiMode = ReadEnum<TRVBiDiMode>(r, 3);
  OutlineLevel = r.I32();
  Options = r.U8();
  Border.Width = r.Metric();
  Border.InternalWidth = r.Metric();
  Border.Style = ReadEnum<TRVBorderStyle>(r, 6);
  Border.Color = r.U32();
  Border.BorderOffsets = ReadRect(r);
  Border.VisibleBorders = BoolRectFromBits(r.U8());
  Background.Color = r.U32();
  Background.Opacity = r.I32();
  Background.BorderOffsets = ReadRect(r);
  // A tab takes at least 9 bytes: 4 for the position, 1 for the alignment and 4 for the length of
  // an empty leader. The number has to follow the tab layout in WritePara.
  quint32 n = r.Count(9);
  // The target may already hold tabs, and the loop below only appends.
  Tabs.clear();
  for (quint32 i = 0; i < n; ++i) {
    TRVTabInfo t;
    t.Position = r.Metric();
    t.Align = ReadEnum<TRVTabAlign>(r, 4);
    t.Leader = r.Str();
    Tabs.append(t);
  }
  StyleTemplateId = r.I32();
  NextParaNo = r.I32();
  DefStyleNo = r.I32();
  BaseStyleNo = r.I32();
  r.EndRecord(end);
}

// The fixed part takes 100 of the 128 bytes. Each tab has 16 bytes for its 9 plus the leader, so a
// leader of up to three characters fits; longer ones use up the spare room and then grow the
// buffer.
QByteArray TParaInfo::Key() const {
  TKeyWriter w(128 + 2 * StyleName.size() + 16 * Tabs.size());
  WritePara(*this, w, true);
  return w.Take();
}

// ---------------------------------------------------------------- list styles

bool TRVListLevel::HasNumbering() const {
  // A range test on the enum, so its order matters: a type placed between these two enumerators
  // counts as numbered.
  return ListType >= TRVListType::rvlstDecimal && ListType <= TRVListType::rvlstImageListCounter;
}

// One numbered level makes the whole list numbered; a list without levels is not.
bool TRVListInfo::HasNumbering() const {
  for (const TRVListLevel& l : Levels)
    if (l.HasNumbering()) return true;
  return false;
}

// Answers null once the list has RVMaxListLevels levels, so the result must be checked. The
// pointer goes into the level list and may be invalid after the next AddLevel.
TRVListLevel* TRVListInfo::AddLevel() {
  if (Levels.size() >= RVMaxListLevels) return nullptr;
  Levels.append(TRVListLevel());
  return &Levels.last();
}

bool TRVListInfo::IsEqual(const TRVListInfo& o) const { return Key() == o.Key(); }

namespace {

template <class W>
void WriteList(const TRVListInfo& l, W& w, bool aKeyOnly) {
  w.Str(l.StyleName);
  w.Bool(l.Standard);
  w.Bool(l.OneLevelPreview);
  // Lists that differ only in ListID have the same key and so are equal. In the stream the id sits
  // here, between the preview flag and the level count, where ReadFrom expects it.
  if (!aKeyOnly) w.I32(l.ListID);
  w.U32(quint32(l.Levels.size()));
  for (const TRVListLevel& v : l.Levels) {
    w.U8(quint8(v.ListType));
    w.I32(v.StartFrom);
    w.Str(v.FormatString);
    w.I32(v.LeftIndent);
    w.I32(v.FirstIndent);
    w.I32(v.MarkerIndent);
    w.U8(quint8(v.MarkerAlignment));
    // Of the marker's font only the name, size, colour, style and charset are stored and compared.
    w.Str(v.Font.FontName);
    w.I32(v.Font.SizeDouble);
    w.U32(v.Font.Color);
    w.U8(v.Font.Style);
    w.U8(v.Font.Charset);
    w.U8(v.Options);
    w.Str(v.PictureName);
    w.I32(v.ImageIndex);
  }
}

}  // namespace

void TRVListInfo::WriteTo(TRVBinaryWriter& w) const {
  qsizetype at = w.BeginRecord();
  WriteList(*this, w, false);
  w.EndRecord(at);
}

void TRVListInfo::ReadFrom(TRVBinaryReader& r) {
  qsizetype end = r.BeginRecord();
  StyleName = r.Str();
  Standard = r.Bool();
  OneLevelPreview = r.Bool();
  ListID = r.I32();
  // A level with empty strings takes 45 bytes, so 40 is a lower bound for one level and no valid
  // list is refused by it.
  quint32 n = r.Count(40);
  // Upholds the same limit as AddLevel, which the reader bypasses by appending directly.
  if (n > quint32(RVMaxListLevels)) TRVBinaryReader::Fail("list style with more than nine levels");
  Levels.clear();
  for (quint32 i = 0; i < n; ++i) {
    TRVListLevel v;
    v.ListType = ReadEnum<TRVListType>(r, 12);
    v.StartFrom = r.I32();
    v.FormatString = r.Str();
    v.LeftIndent = r.Metric();
    v.FirstIndent = r.Metric();
    v.MarkerIndent = r.Metric();
    v.MarkerAlignment = ReadEnum<TRVMarkerAlignment>(r, 3);
    v.Font.FontName = r.Str();
    v.Font.SizeDouble = r.Metric();
    v.Font.Color = r.U32();
    v.Font.Style = r.U8();
    v.Font.Charset = r.U8();
    v.Options = r.U8();
    v.PictureName = r.Str();
    v.ImageIndex = r.I32();
    Levels.append(v);
  }
  r.EndRecord(end);
}

// A level has 64 bytes for its 45 fixed ones, which leaves 19 for the characters of its three
// strings; longer text makes the buffer grow.
QByteArray TRVListInfo::Key() const {
  TKeyWriter w(16 + 2 * StyleName.size() + 64 * Levels.size());
  WriteList(*this, w, true);
  return w.Take();
}

// ------------------------------------------------------------ style templates

void TRVStyleTemplate::WriteTo(TRVBinaryWriter& w) const {
  qsizetype at = w.BeginRecord();
  w.I32(Id);
  w.Str(Name);
  w.U8(quint8(Kind));
  w.I32(ParentId);
  w.I32(NextId);
  w.Bool(QuickAccess);
  // The sets are stored as bit masks, so the numbers of the property constants are part of the
  // stream format: renumbering them would change what stored templates govern.
  w.I64(qint64(ValidTextProperties));
  w.I64(qint64(ValidParaProperties));
  // Both styles are written as records of their own inside the template's record.
  TextStyle.WriteTo(w);
  ParaStyle.WriteTo(w);
  w.EndRecord(at);
}

void TRVStyleTemplate::ReadFrom(TRVBinaryReader& r) {
  qsizetype end = r.BeginRecord();
  Id = r.I32();
  Name = r.Str();
  Kind = ReadEnum<TRVStyleTemplateKind>(r, 3);
  // Parent and next are ids, not positions, and are not resolved here, so a template may come
  // before its parent in the stream.
  ParentId = r.I32();
  NextId = r.I32();
  QuickAccess = r.Bool();
  ValidTextProperties = TRVPropertySet(r.I64());
  ValidParaProperties = TRVPropertySet(r.I64());
  TextStyle.ReadFrom(r);
  ParaStyle.ReadFrom(r);
  r.EndRecord(end);
}

// Keeps the id of the template when it is non-negative and not taken, otherwise gives it the
// highest id plus one. After ids 1 and 5, adding another 5 yields 6. Callers must read the id from
// the result, since it may differ from the one passed in.
TRVStyleTemplate& TRVStyleTemplateCollection::Add(const TRVStyleTemplate& aTemplate) {
  FItems.push_back(aTemplate);
  TRVStyleTemplate& t = FItems.back();
  // IndexOfId finds the first match, so an answer other than the last position means an earlier
  // template has this id.
  if (t.Id < 0 || IndexOfId(t.Id) != Count() - 1) {
    int maxId = 0;
    for (const TRVStyleTemplate& x : FItems) maxId = qMax(maxId, x.Id);
    t.Id = maxId + 1;
  }
  return t;
}

// The index must be valid; it is not checked. Templates whose ParentId names the deleted one keep
// that id, and Chain then simply ends at them.
void TRVStyleTemplateCollection::Delete(int aIndex) { FItems.erase(FItems.begin() + aIndex); }

int TRVStyleTemplateCollection::IndexOfId(int aId) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Id == aId) return i;
  return -1;
}

// Negative ids mean no template and are not searched for. The pointer goes into the collection, so
// it should not be kept across Add or Delete.
const TRVStyleTemplate* TRVStyleTemplateCollection::FindItemById(int aId) const {
  int i = aId < 0 ? -1 : IndexOfId(aId);
  return i < 0 ? nullptr : &FItems[size_t(i)];
}

// Ignores case and answers the first match, or -1.
int TRVStyleTemplateCollection::FindByName(const QString& aName) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].Name.compare(aName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

const TRVStyleTemplate* TRVStyleTemplateCollection::NormalStyleTemplate() const {
  int i = FindByName(QStringLiteral("Normal"));
  return i < 0 ? nullptr : &FItems[size_t(i)];
}

// Lists the template and its ancestors, root first and aId last, so that applying them in order
// lets the nearer one win. An unknown id gives an empty list, and an unknown parent ends the walk.
QList<const TRVStyleTemplate*> TRVStyleTemplateCollection::Chain(int aId) const {
  QList<const TRVStyleTemplate*> chain;
  // Parent links may form a circle, which would never end. With 1 -> 2 -> 3 -> 1, Chain(1) stops
  // on meeting 1 again and gives 3, 2, 1.
  QSet<int> seen;
  for (const TRVStyleTemplate* t = FindItemById(aId); t && !seen.contains(t->Id); t = FindItemById(t->ParentId)) {
    seen.insert(t->Id);
    chain.prepend(t);
  }
  return chain;
}

// Lays the chain's values over aStyle and answers the union of the properties set on the way. A
// parent giving size 24 and bold and a child giving size 20 leave size 20 and bold, and both
// properties are in the result.
TRVPropertySet TRVStyleTemplateCollection::ApplyTextChain(int aId, TFontInfo& aStyle) const {
  TRVPropertySet all = 0;
  for (const TRVStyleTemplate* t : Chain(aId)) {
    aStyle.AssignProperties(t->TextStyle, t->ValidTextProperties);
    all |= t->ValidTextProperties;
  }
  return all;
}

TRVPropertySet TRVStyleTemplateCollection::ApplyParaChain(int aId, TParaInfo& aStyle) const {
  TRVPropertySet all = 0;
  for (const TRVStyleTemplate* t : Chain(aId)) {
    aStyle.AssignProperties(t->ParaStyle, t->ValidParaProperties);
    all |= t->ValidParaProperties;
  }
  return all;
}

// ----------------------------------------------------------------- style sheet

TRVStyle::TRVStyle() { ResetToDefaults(); }

// Leaves one text style and one paragraph style, so index 0 is valid in both lists, and no list
// styles or templates. Units, colours and the note settings keep their values.
void TRVStyle::ResetToDefaults() {
  TextStyles.Clear();
  ParaStyles.Clear();
  ListStyles.Clear();
  StyleTemplates.Clear();
  TFontInfo f;
  f.StyleName = QStringLiteral("Normal text");
  TextStyles.Add(f);
  TParaInfo p;
  p.StyleName = QStringLiteral("Paragraph Style");
  ParaStyles.Add(p);
}

// Copies field by field, so a setting added to the class has to be added here as well.
void TRVStyle::Assign(const TRVStyle& s) {
  TextStyles = s.TextStyles;
  ParaStyles = s.ParaStyles;
  ListStyles = s.ListStyles;
  StyleTemplates = s.StyleTemplates;
  Units = s.Units;
  UnitsPixelsPerInch = s.UnitsPixelsPerInch;
  DefCodePage = s.DefCodePage;
  SelColor = s.SelColor;
  SelTextColor = s.SelTextColor;
  InactiveSelColor = s.InactiveSelColor;
  InactiveSelTextColor = s.InactiveSelTextColor;
  HoverColor = s.HoverColor;
  CheckpointColor = s.CheckpointColor;
  PageBreakColor = s.PageBreakColor;
  GridColor = s.GridColor;
  FieldHighlightType = s.FieldHighlightType;
  FootnoteNumbering = s.FootnoteNumbering;
  EndnoteNumbering = s.EndnoteNumbering;
  FootnotePageReset = s.FootnotePageReset;
}

// Answers the number of a style like aStyleNo but under another template; the style itself is not
// changed, as the work is done on a copy. aStyleNo must be valid. Values of properties the old
// template governs are dropped, even if set by hand, while other formatting stays: with a template
// governing bold, moving to -1 resets bold but keeps a colour it does not govern.
int TRVStyle::TextStyleWithTemplate(int aStyleNo, int aTemplateId, bool aParaTemplate) {
  TFontInfo f = TextStyles[aStyleNo];
  TFontInfo defaults;
  // The probe is a throwaway: the chain is applied to it only to learn which properties the old
  // templates govern.
  TFontInfo probe = defaults;
  TRVPropertySet old = StyleTemplates.ApplyTextChain(f.StyleTemplateId, probe);
  if (aParaTemplate) old |= StyleTemplates.ApplyTextChain(f.ParaStyleTemplateId, probe);
  // Has to come before the new template is applied, or it would wipe out the values that one
  // gives.
  f.AssignProperties(defaults, old);
  if (aParaTemplate) f.ParaStyleTemplateId = aTemplateId;
  else f.StyleTemplateId = aTemplateId;
  ApplyTemplatesToTextStyle(f);
  // Reuses an equal style when there is one, so repeated calls do not pile up copies.
  return TextStyles.FindOrAdd(f);
}

// The paragraph counterpart of TextStyleWithTemplate, with the same steps: find what the old
// template governs, reset it, apply the new template, find or add.
int TRVStyle::ParaStyleWithTemplate(int aParaNo, int aTemplateId) {
  TParaInfo p = ParaStyles[aParaNo];
  TParaInfo defaults;
  TParaInfo probe = defaults;
  TRVPropertySet old = StyleTemplates.ApplyParaChain(p.StyleTemplateId, probe);
  p.AssignProperties(defaults, old);
  p.StyleTemplateId = aTemplateId;
  ApplyTemplatesToParaStyle(p);
  return ParaStyles.FindOrAdd(p);
}

// Makes a text style follow the template of the paragraph it stands in and answers the style
// number to use. Numbers out of range are handed back unchanged.
int TRVStyle::ReconcileTextStyleWithPara(int aStyleNo, int aParaNo) {
  if (aStyleNo < 0 || aStyleNo >= TextStyles.Count() || aParaNo < 0 || aParaNo >= ParaStyles.Count())
    return aStyleNo;
  // A template id that names no template counts as none on both sides.
  auto known = [&](int aId) { return StyleTemplates.FindItemById(aId) ? aId : -1; };
  const int para = known(ParaStyles[aParaNo].StyleTemplateId);
  // The style already agrees with the paragraph, so no style is looked up or added. If it names
  // template 7 and there is none, while the paragraph has -1, both count as -1 and match.
  if (known(TextStyles[aStyleNo].ParaStyleTemplateId) == para) return aStyleNo;
  return TextStyleWithTemplate(aStyleNo, para, true);
}

// An inch is 1440 twips or 914400 EMU, so 720 twips at 96 ppi give 48 pixels and 9525 EMU give 1.
// Pixel units are scaled from UnitsPixelsPerInch to aPpi.
int TRVStyle::GetAsPixelsEx(int aValue, int aPpi) const {
  switch (Units) {
    case TRVStyleUnits::rvstuPixels: return RVMulDiv(aValue, aPpi, UnitsPixelsPerInch);
    case TRVStyleUnits::rvstuTwips: return RVMulDiv(aValue, aPpi, 1440);
    case TRVStyleUnits::rvstuEMU: return RVMulDiv(aValue, aPpi, 914400);
  }
  return aValue;
}

// The inverse of GetAsPixelsEx up to rounding: at 96 ppi 10 twips become 1 pixel, and 1 pixel
// becomes 15 twips. A zero aPpi gives -1, from RVMulDiv.
int TRVStyle::PixelsToUnits(int aPixels, int aPpi) const {
  switch (Units) {
    case TRVStyleUnits::rvstuPixels: return RVMulDiv(aPixels, UnitsPixelsPerInch, aPpi);
    case TRVStyleUnits::rvstuTwips: return RVMulDiv(aPixels, 1440, aPpi);
    case TRVStyleUnits::rvstuEMU: return RVMulDiv(aPixels, 914400, aPpi);
  }
  return aPixels;
}

// Sets links to styles that do not exist to -1, which means none. With three text styles a link of
// 2 stays and 3 becomes -1.
void TRVStyle::ValidateLinks() {
  // Styles are only written to when a link is out of range: a write marks
  // the style as changed for the merge index (see TRVStyleCollection).
  auto bad = [](int v, int aCount) { return v < -1 || v >= aCount; };
  auto fix = [](int& v, int aCount) {
    if (v < -1 || v >= aCount) v = -1;
  };
  const int texts = TextStyles.Count(), paras = ParaStyles.Count();
  for (int i = 0; i < texts; ++i) {
    // as_const picks the reading access; a plain TextStyles[i] would count as a write even if
    // nothing were changed.
    const TFontInfo& f = std::as_const(TextStyles)[i];
    if (!bad(f.NextStyleNo, texts) && !bad(f.BaseStyleNo, texts)) continue;
    fix(TextStyles[i].NextStyleNo, texts);
    fix(TextStyles[i].BaseStyleNo, texts);
  }
  for (int i = 0; i < paras; ++i) {
    const TParaInfo& p = std::as_const(ParaStyles)[i];
    // DefStyleNo points from a paragraph style to a text style, so it is checked against the
    // number of text styles.
    if (!bad(p.NextParaNo, paras) && !bad(p.BaseStyleNo, paras) && !bad(p.DefStyleNo, texts)) continue;
    fix(ParaStyles[i].NextParaNo, paras);
    fix(ParaStyles[i].BaseStyleNo, paras);
    fix(ParaStyles[i].DefStyleNo, texts);
  }
}

namespace {

// The text properties the templates give a text style, applied to aStyle:
// the paragraph's template gives the base (for paragraph-and-text kinds),
// the text's own template comes on top.
TRVPropertySet ApplyTextTemplates(const TRVStyleTemplateCollection& aTemplates, TFontInfo& aStyle) {
  // Collects what either template governs. The kind is tested on the paragraph's template itself,
  // not on its ancestors.
  TRVPropertySet set = 0;
  if (const TRVStyleTemplate* pt = aTemplates.FindItemById(aStyle.ParaStyleTemplateId))
    if (pt->Kind != TRVStyleTemplateKind::rvstkPara) set |= aTemplates.ApplyTextChain(pt->Id, aStyle);
  if (aTemplates.FindItemById(aStyle.StyleTemplateId)) set |= aTemplates.ApplyTextChain(aStyle.StyleTemplateId, aStyle);
  return set;
}

}  // namespace

void TRVStyle::ApplyTemplatesToTextStyle(TFontInfo& aStyle) const {
  // A template id that names no template counts as none.
  if (!StyleTemplates.FindItemById(aStyle.ParaStyleTemplateId)) aStyle.ParaStyleTemplateId = -1;
  // Clearing the id also lets styles that differ only in a dead id end up with equal keys.
  if (!StyleTemplates.FindItemById(aStyle.StyleTemplateId)) aStyle.StyleTemplateId = -1;
  ApplyTextTemplates(StyleTemplates, aStyle);
}

// Lays the template's chain over the style; a property the chain does not govern keeps its value.
// An unknown id is cleared to -1.
void TRVStyle::ApplyTemplatesToParaStyle(TParaInfo& aStyle) const {
  if (StyleTemplates.FindItemById(aStyle.StyleTemplateId))
    StyleTemplates.ApplyParaChain(aStyle.StyleTemplateId, aStyle);
  else
    aStyle.StyleTemplateId = -1;
}

// Rewrites the styles in place, so their numbers stay valid; styles that become equal are not
// merged. Governed values set by hand are overwritten, unlike in ChangeStyleTemplates.
void TRVStyle::UpdateStylesFromTemplates() {
  for (int i = 0; i < TextStyles.Count(); ++i) ApplyTemplatesToTextStyle(TextStyles[i]);
  for (int i = 0; i < ParaStyles.Count(); ++i) ApplyTemplatesToParaStyle(ParaStyles[i]);
  // The styles were changed through references, so an index built from their former content must
  // not be used again.
  TextStyles.InvalidateIndex();
  ParaStyles.InvalidateIndex();
}


// Works in a fixed order: note what was set by hand while the old templates are still in place,
// move the ids to the new collection, swap the collections, then apply the new templates and put
// the hand-made values back. If a template changes size 24 and red to size 20 and blue, a style
// with size 28 and red ends as size 28 and blue.
void TRVStyle::ChangeStyleTemplates(const TRVStyleTemplateCollection& aNew) {
  // What the author formatted by hand: a property the current templates
  // govern whose value is not the one they give. It stays as the author
  // made it; every other governed property follows the new templates.
  std::vector<TRVPropertySet> handText(size_t(TextStyles.Count())), handPara(size_t(ParaStyles.Count()));
  for (int i = 0; i < TextStyles.Count(); ++i) {
    // Starts from the style itself, so properties no template governs are equal on both sides and
    // cannot count as set by hand.
    TFontInfo expected = TextStyles[i];
    const TRVPropertySet governed = ApplyTextTemplates(StyleTemplates, expected);
    handText[size_t(i)] = TextStyles[i].DifferentProperties(expected) & governed;
  }
  for (int i = 0; i < ParaStyles.Count(); ++i) {
    TParaInfo expected = ParaStyles[i];
    const TRVPropertySet governed = StyleTemplates.FindItemById(expected.StyleTemplateId)
                                        ? StyleTemplates.ApplyParaChain(expected.StyleTemplateId, expected)
                                        : 0;
    handPara[size_t(i)] = ParaStyles[i].DifferentProperties(expected) & governed;
  }
  // Ids belong to one collection, so templates are matched by name, ignoring case. It reads the
  // old collection and therefore has to run before StyleTemplates is replaced; a template without
  // a namesake becomes -1.
  auto remap = [&](int aOldId) {
    const TRVStyleTemplate* old = StyleTemplates.FindItemById(aOldId);
    if (!old) return -1;
    int j = aNew.FindByName(old->Name);
    return j < 0 ? -1 : aNew[j].Id;
  };
  for (int i = 0; i < TextStyles.Count(); ++i) {
    TFontInfo& f = TextStyles[i];
    f.StyleTemplateId = remap(f.StyleTemplateId);
    f.ParaStyleTemplateId = remap(f.ParaStyleTemplateId);
  }
  for (int i = 0; i < ParaStyles.Count(); ++i) ParaStyles[i].StyleTemplateId = remap(ParaStyles[i].StyleTemplateId);
  StyleTemplates = aNew;
  for (int i = 0; i < TextStyles.Count(); ++i) {
    // This must be a copy, not a reference, because the next line overwrites the style.
    const TFontInfo byHand = TextStyles[i];
    ApplyTemplatesToTextStyle(TextStyles[i]);
    TextStyles[i].AssignProperties(byHand, handText[size_t(i)]);
  }
  for (int i = 0; i < ParaStyles.Count(); ++i) {
    const TParaInfo byHand = ParaStyles[i];
    ApplyTemplatesToParaStyle(ParaStyles[i]);
    // Only the properties noted as hand-made are taken back from the copy; the rest keep what the
    // new templates gave.
    ParaStyles[i].AssignProperties(byHand, handPara[size_t(i)]);
  }
  TextStyles.InvalidateIndex();
  ParaStyles.InvalidateIndex();
}
