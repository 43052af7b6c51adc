/*
 * Gives document items their copying, property access, plain text and binary payload. Property
 * calls are answered from a class's own fields first and passed to the base class otherwise, which
 * keeps the remaining properties in maps. Copy constructors duplicate nested documents, while
 * Assign takes over settings and leaves the target's content alone. A payload has no field tags,
 * so each ReadPayload has to read in the order in which its WritePayload wrote. Tables hold a grid
 * where a merged cell sits at its top-left position and the other positions it covers are null;
 * the methods that change rows, columns or spans keep that grid tiled. Cells and note documents
 * get their owner from BindSubData or while being read.
 */
#include "Xqv.RichText.Items.h"

#include "Xqv.RichText.Binary.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

#include <QSet>

#include <algorithm>

// ------------------------------------------------------------------ base item

TCustomRVItemInfo::~TCustomRVItemInfo() = default;

// Copies the item with its style number and text. The checkpoint is owned by its item, so it is
// cloned and not shared; a null one stays null.
TCustomRVItemInfo::TCustomRVItemInfo(const TCustomRVItemInfo& o)
    : StyleNo(o.StyleNo),
      ParaNo(o.ParaNo),
      ItemOptions(o.ItemOptions),
      ItemText(o.ItemText),
      Tag(o.Tag),
      VAlign(o.VAlign),
      Checkpoint(o.Checkpoint ? std::make_unique<TRVCheckpoint>(*o.Checkpoint) : nullptr),
      FExtraInt(o.FExtraInt),
      FExtraStr(o.FExtraStr),
      FCustomProps(o.FCustomProps) {}

// Takes over formatting and properties, while the style number, the text and the checkpoint of the
// target stay its own. The overrides below call their base version first and then test the source
// with dynamic_cast, so assigning from an item of another class still copies the part that both
// have in common.
void TCustomRVItemInfo::Assign(const TCustomRVItemInfo& s) {
  ParaNo = s.ParaNo;
  ItemOptions = s.ItemOptions;
  Tag = s.Tag;
  VAlign = s.VAlign;
  FExtraInt = s.FExtraInt;
  FExtraStr = s.FExtraStr;
}

// Answers by payload kind alone and writes nothing to the byte array. A kind that is not listed,
// including one added later, gets Refused until a case is added or the class overrides this.
TRVHTMLAway TCustomRVItemInfo::SaveToHTMLAway(QByteArray&, TCustomRVData&, int, const QString&, TRVHTMLSavingData&) {
  switch (Payload()) {
    case TRVItemPayload::Break:
    case TRVItemPayload::Table:
    case TRVItemPayload::Tab:
    case TRVItemPayload::Marker:
    case TRVItemPayload::Note:
    case TRVItemPayload::NoteReference: return TRVHTMLAway::Default;
    default: return TRVHTMLAway::Refused;  // pictures (saved files, counters), labels and the program's own kinds
  }
}

bool TCustomRVItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  return p == TRVItemBoolProperty::rvbpDocXInRun;
}

// For rvbpJump the item's own style number is tried first, then the text style associated with it.
// Both are checked against the collection, since a stored number can lie past its end. With aStyle
// null or no usable number the last line answers, and it gives false for rvbpJump.
bool TCustomRVItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx p, const TRVStyle* aStyle) const {
  if (p == TRVItemBoolPropertyEx::rvbpJump) {
    if (StyleNo >= 0 && aStyle && StyleNo < aStyle->TextStyles.Count()) return aStyle->TextStyles[StyleNo].Jump;
    int t = GetAssociatedTextStyleNo();
    if (t >= 0 && aStyle && t < aStyle->TextStyles.Count()) return aStyle->TextStyles[t].Jump;
  }
  return p == TRVItemBoolPropertyEx::rvbpActualPrintSize;
}

// VAlign has a field of its own and is answered before the map is searched. On false the property
// is not stored and aValue is left untouched.
bool TCustomRVItemInfo::GetExtraIntProperty(int aProp, int& aValue) const {
  if (aProp == rvepVAlign) {
    aValue = int(VAlign);
    return true;
  }
  auto it = FExtraInt.constFind(aProp);
  if (it == FExtraInt.constEnd()) return false;
  aValue = it.value();
  return true;
}

// The alignment is range-checked because it is cast to an enum, so rvvaRight has to stay the last
// enumerator. Another identifier above rvepUnknown goes into the map without a check of its value,
// so a property that has no field is still kept and copied by Assign.
bool TCustomRVItemInfo::SetExtraIntProperty(int aProp, int aValue) {
  if (aProp == rvepVAlign) {
    if (aValue < 0 || aValue > int(TRVVAlign::rvvaRight)) return false;
    VAlign = TRVVAlign(aValue);
    return true;
  }
  if (aProp <= rvepUnknown) return false;
  FExtraInt.insert(aProp, aValue);
  return true;
}

bool TCustomRVItemInfo::GetExtraStrProperty(int aProp, QString& aValue) const {
  auto it = FExtraStr.constFind(aProp);
  if (it == FExtraStr.constEnd()) return false;
  aValue = it.value();
  return true;
}

// Identifiers up to rvespUnknown are refused; setting a stored one again replaces its value.
bool TCustomRVItemInfo::SetExtraStrProperty(int aProp, const QString& aValue) {
  if (aProp <= rvespUnknown) return false;
  FExtraStr.insert(aProp, aValue);
  return true;
}

// Adds to aProps without clearing it, so entries the caller already has stay in front.
void TCustomRVItemInfo::GetExtraCustomProperties(TRVCustomProperties& aProps) const { aProps += FCustomProps; }

bool TCustomRVItemInfo::SetExtraCustomProperty(const QString& aName, const QString& aValue) {
  // The search keeps names unique: a second value under the same name replaces the first in place,
  // so the order of first insertion is kept. Names are compared with case.
  for (auto& p : FCustomProps)
    if (p.first == aName) {
      p.second = aValue;
      return false;
    }
  FCustomProps.append({aName, aValue});
  return false;
}

// ----------------------------------------------------------- break (line)

void TRVBreakItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto b = dynamic_cast<const TRVBreakItemInfo*>(&s)) {
    Color = b->Color;
    LineWidth = b->LineWidth;
    Style = b->Style;
  }
}

bool TRVBreakItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  if (p == TRVItemBoolProperty::rvbpFullWidth || p == TRVItemBoolProperty::rvbpNoHTML_P) return true;
  if (p == TRVItemBoolProperty::rvbpDocXInRun) return true;
  return false;
}

bool TRVBreakItemInfo::AsText(TCustomRVData&, int, int aLineWidth, bool aTextOnly, QString& aText) {
  // The rule is at least one dash long: a width of 0 gives one dash and a width of 5 gives five.
  // With aTextOnly it contributes an empty string.
  aText = aTextOnly ? QString() : QString(qMax(aLineWidth, 1), QLatin1Char('-'));
  return true;
}

void TRVBreakItemInfo::WritePayload(TRVBinaryWriter& w) const {
  w.U32(Color);
  w.I32(LineWidth);
  w.U8(Style);
}

void TRVBreakItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData&, int) {
  Color = r.U32();
  // Lengths are written with I32 and read back through Metric, here and in the other payloads,
  // while plain numbers such as list levels and style numbers come back through I32. A new length
  // field should follow the same split.
  LineWidth = r.Metric();
  Style = r.U8();
}

// ---------------------------------------------------------------- pictures

namespace {
// Shared by all pictures. While it is null, OwnImageSize cannot learn a size and reports an
// invalid one.
TRVGraphicItemInfo::TRVImageSizeDecoder gImageSizeDecoder = nullptr;
}

void TRVGraphicItemInfo::SetImageSizeDecoder(TRVImageSizeDecoder aDecoder) { gImageSizeDecoder = aDecoder; }

// Runs the decoder on each call, as nothing is cached here. Missing data, a missing decoder and an
// invalid result all give a default QSize, which is -1 by -1; this is why the callers test for
// more than 0 before they divide by a side.
QSize TRVGraphicItemInfo::OwnImageSize() const {
  if (GraphicData.isEmpty() || !gImageSizeDecoder) return {};
  const QSize size = gImageSizeDecoder(GraphicData);
  return size.isValid() ? size : QSize();
}

// An explicit width wins. With only a height given, the width follows the picture's own
// proportions: 200 by 100 pixels shown 50 high becomes 50 * 200 / 100 = 100 wide. With neither
// given the own width is scaled to the resolution, so 96 pixels at 192 per inch become 192.
int TRVGraphicItemInfo::GetImageWidth(const TRVStyle& aStyle, int aPpi) const {
  if (ImageWidth > 0) return aStyle.GetAsPixelsEx(ImageWidth, aPpi);
  const QSize own = OwnImageSize();
  // The product is formed in 64 bits, because two large values could overflow an int before the
  // division brings them down.
  if (ImageHeight > 0 && own.height() > 0)
    return int(qint64(aStyle.GetAsPixelsEx(ImageHeight, aPpi)) * own.width() / own.height());
  // A picture's own size is in pixels at 96 per inch.
  return RVMulDiv(own.width(), aPpi, 96);
}

// Mirrors GetImageWidth: 200 by 100 own pixels shown 50 wide become 50 * 100 / 200 = 25 high. When
// both sides are given, each is used as it stands and the proportions are not enforced.
int TRVGraphicItemInfo::GetImageHeight(const TRVStyle& aStyle, int aPpi) const {
  if (ImageHeight > 0) return aStyle.GetAsPixelsEx(ImageHeight, aPpi);
  const QSize own = OwnImageSize();
  if (ImageWidth > 0 && own.width() > 0)
    return int(qint64(aStyle.GetAsPixelsEx(ImageWidth, aPpi)) * own.height() / own.width());
  return RVMulDiv(own.height(), aPpi, 96);
}

void TRVGraphicItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto g = dynamic_cast<const TRVGraphicItemInfo*>(&s)) {
    GraphicData = g->GraphicData;
    GraphicFormat = g->GraphicFormat;
    ImageFileName = g->ImageFileName;
    ImageWidth = g->ImageWidth;
    ImageHeight = g->ImageHeight;
    Spacing = g->Spacing;
    OuterHSpacing = g->OuterHSpacing;
    OuterVSpacing = g->OuterVSpacing;
    BorderWidth = g->BorderWidth;
    BorderColor = g->BorderColor;
    BackgroundColor = g->BackgroundColor;
    Alt = g->Alt;
    Hint = g->Hint;
    NoHTMLImageSize = g->NoHTMLImageSize;
    Resizable = g->Resizable;
  }
}

bool TRVGraphicItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  if (p == TRVItemBoolProperty::rvbpResizable) return Resizable;
  return TRVNonTextItemInfo::GetBoolValue(p);
}

bool TRVGraphicItemInfo::GetExtraIntProperty(int aProp, int& v) const {
  switch (aProp) {
    case rvepImageWidth: v = ImageWidth; return true;
    case rvepImageHeight: v = ImageHeight; return true;
    case rvepSpacing: v = Spacing; return true;
    case rvepOuterHSpacing: v = OuterHSpacing; return true;
    case rvepOuterVSpacing: v = OuterVSpacing; return true;
    case rvepBorderWidth: v = BorderWidth; return true;
    case rvepBorderColor: v = int(BorderColor); return true;
    case rvepColor: v = int(BackgroundColor); return true;
    case rvepNoHTMLImageSize: v = NoHTMLImageSize ? 1 : 0; return true;
    case rvepResizable: v = Resizable ? 1 : 0; return true;
    case rvepDeleteProtect: v = DeleteProtect ? 1 : 0; return true;
    default: return TRVNonTextItemInfo::GetExtraIntProperty(aProp, v);
  }
}

// Has to handle the same identifiers as GetExtraIntProperty. One handled by the getter alone would
// be stored in the base class's map, while the getter went on answering from the field.
bool TRVGraphicItemInfo::SetExtraIntProperty(int aProp, int v) {
  switch (aProp) {
    // A negative size becomes 0, which GetImageWidth and GetImageHeight take as not given.
    case rvepImageWidth: ImageWidth = qMax(0, v); return true;
    case rvepImageHeight: ImageHeight = qMax(0, v); return true;
    case rvepSpacing: Spacing = v; return true;
    case rvepOuterHSpacing: OuterHSpacing = v; return true;
    case rvepOuterVSpacing: OuterVSpacing = v; return true;
    case rvepBorderWidth: BorderWidth = v; return true;
    case rvepBorderColor: BorderColor = TRVColor(v); return true;
    case rvepColor: BackgroundColor = TRVColor(v); return true;
    case rvepNoHTMLImageSize: NoHTMLImageSize = v != 0; return true;
    case rvepResizable: Resizable = v != 0; return true;
    case rvepDeleteProtect: DeleteProtect = v != 0; return true;
    default: return TRVNonTextItemInfo::SetExtraIntProperty(aProp, v);
  }
}

bool TRVGraphicItemInfo::GetExtraStrProperty(int aProp, QString& v) const {
  switch (aProp) {
    case rvespAlt: v = Alt; return true;
    case rvespHint: v = Hint; return true;
    case rvespImageFileName: v = ImageFileName; return true;
    default: return TRVNonTextItemInfo::GetExtraStrProperty(aProp, v);
  }
}

bool TRVGraphicItemInfo::SetExtraStrProperty(int aProp, const QString& v) {
  switch (aProp) {
    case rvespAlt: Alt = v; return true;
    case rvespHint: Hint = v; return true;
    case rvespImageFileName: ImageFileName = v; return true;
    default: return TRVNonTextItemInfo::SetExtraStrProperty(aProp, v);
  }
}

void TRVGraphicItemInfo::WritePayload(TRVBinaryWriter& w) const {
  w.Str(GraphicFormat);
  w.Str(ImageFileName);
  w.I32(ImageWidth);
  w.I32(ImageHeight);
  w.I32(Spacing);
  w.I32(OuterHSpacing);
  w.I32(OuterVSpacing);
  w.I32(BorderWidth);
  w.U32(BorderColor);
  w.U32(BackgroundColor);
  w.Str(Alt);
  w.Str(Hint);
  // Three flags share one byte: bit 0 is NoHTMLImageSize, bit 1 Resizable and bit 2 DeleteProtect.
  // A resizable, protected picture gives 2 | 4 = 6, and ReadPayload tests the same bits.
  w.U8(quint8((NoHTMLImageSize ? 1 : 0) | (Resizable ? 2 : 0) | (DeleteProtect ? 4 : 0)));
  // The picture's bytes are written only if the options ask for them and there are some. The flag
  // in front tells the reader whether a block follows; without it the reader would take the next
  // data in the stream for picture bytes.
  bool body = (w.Options & rvfoSavePicturesBody) && !GraphicData.isEmpty();
  w.Bool(body);
  if (body) w.Bytes(GraphicData);
}

void TRVGraphicItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData&, int) {
  GraphicFormat = r.Str();
  ImageFileName = r.Str();
  ImageWidth = r.Metric();
  ImageHeight = r.Metric();
  Spacing = r.Metric();
  OuterHSpacing = r.Metric();
  OuterVSpacing = r.Metric();
  BorderWidth = r.Metric();
  BorderColor = r.U32();
  BackgroundColor = r.U32();
  Alt = r.Str();
  Hint = r.Str();
  quint8 f = r.U8();
  NoHTMLImageSize = f & 1;
  Resizable = f & 2;
  DeleteProtect = f & 4;
  // When no body was stored, GraphicData is left as it is; the format and file name have been read
  // all the same.
  if (r.Bool()) GraphicData = r.Bytes();
}

// A hot picture is a link by its class, so for rvbpJump the base class's search through the text
// styles is skipped.
bool TRVHotGraphicItemInfo::GetBoolValueEx(TRVItemBoolPropertyEx p, const TRVStyle* aStyle) const {
  if (p == TRVItemBoolPropertyEx::rvbpJump) return true;
  return TRVGraphicItemInfo::GetBoolValueEx(p, aStyle);
}

// ------------------------------------------------------------------ markers

bool TRVMarkerItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  if (p == TRVItemBoolProperty::rvbpDocXOnlyBeforeAfter) return true;
  return TRVNonTextItemInfo::GetBoolValue(p);
}

void TRVMarkerItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto m = dynamic_cast<const TRVMarkerItemInfo*>(&s)) {
    ListNo = m->ListNo;
    Level = m->Level;
    StartFrom = m->StartFrom;
    Reset = m->Reset;
  }
}

// MarkerText is not part of the payload, so after a read it has to be filled in before this method
// can return it. With aTextOnly the marker still answers true but gives an empty text.
bool TRVMarkerItemInfo::AsText(TCustomRVData&, int, int, bool aTextOnly, QString& aText) {
  aText = aTextOnly ? QString() : MarkerText;
  return true;
}

void TRVMarkerItemInfo::WritePayload(TRVBinaryWriter& w) const {
  w.I32(ListNo);
  w.I32(Level);
  w.I32(StartFrom);
  w.Bool(Reset);
}

void TRVMarkerItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData&, int) {
  ListNo = r.I32();
  Level = r.I32();
  StartFrom = r.I32();
  Reset = r.Bool();
  // Levels from 0 to RVMaxListLevels - 1 are kept and anything else becomes 0, the first level, so
  // a damaged stream does not leave a level outside that range in the item.
  if (Level < 0 || Level >= RVMaxListLevels) Level = 0;
}

// --------------------------------------------------------------------- tabs

void TRVTabItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto t = dynamic_cast<const TRVTabItemInfo*>(&s)) TextStyleNo = t->TextStyleNo;
}

bool TRVTabItemInfo::AsText(TCustomRVData&, int, int, bool, QString& aText) {
  aText = QStringLiteral("\t");
  return true;
}

void TRVTabItemInfo::WritePayload(TRVBinaryWriter& w) const { w.I32(TextStyleNo); }
void TRVTabItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData&, int) { TextStyleNo = r.I32(); }

// ------------------------------------------------------------------- labels

void TRVLabelItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto l = dynamic_cast<const TRVLabelItemInfo*>(&s)) {
    Text = l->Text;
    TextStyleNo = l->TextStyleNo;
    MinWidth = l->MinWidth;
    Alignment = l->Alignment;
    ProtectTextStyleNo = l->ProtectTextStyleNo;
  }
}

bool TRVLabelItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  if (p == TRVItemBoolProperty::rvbpSwitchToAssStyleNo) return true;
  return TRVNonTextItemInfo::GetBoolValue(p);
}

// The label's text is a field reached through the Ex pair of property calls, so it does not show
// up in the map that the plain string properties use. Other identifiers go on to the base class.
bool TRVLabelItemInfo::GetExtraStrPropertyEx(int aProp, QString& v) const {
  if (aProp == rvespLabelText) {
    v = Text;
    return true;
  }
  return TRVNonTextItemInfo::GetExtraStrPropertyEx(aProp, v);
}

bool TRVLabelItemInfo::SetExtraStrPropertyEx(int aProp, const QString& v) {
  if (aProp == rvespLabelText) {
    Text = v;
    return true;
  }
  return TRVNonTextItemInfo::SetExtraStrPropertyEx(aProp, v);
}

bool TRVLabelItemInfo::AsText(TCustomRVData&, int, int, bool, QString& aText) {
  aText = Text;
  return true;
}

void TRVLabelItemInfo::WritePayload(TRVBinaryWriter& w) const {
  w.Str(Text);
  w.I32(TextStyleNo);
  w.I32(MinWidth);
  w.U8(quint8(Alignment));
  w.Bool(ProtectTextStyleNo);
}

void TRVLabelItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData&, int) {
  Text = r.Str();
  TextStyleNo = r.I32();
  MinWidth = r.Metric();
  quint8 a = r.U8();
  // The byte is compared before the cast, so Alignment does not receive a value beyond the
  // enumerators. The test relies on rvaDistribute being the last of them; a larger byte becomes
  // rvaLeft.
  Alignment = a <= quint8(TRVAlignment::rvaDistribute) ? TRVAlignment(a) : TRVAlignment::rvaLeft;
  ProtectTextStyleNo = r.Bool();
}

// ------------------------------------------------------------------- tables

TRVColor TRVTableItemInfo::GetDefaultColorValue(int aKind) {
  switch (aKind) {
    case 0: return clWindow;
    case 1: case 3: case 13: case 14: return clWindowText;
    case 2: case 4: return clBtnHighlight;
    default: return clNone;
  }
}

// FColCount has to be set before the rows are added, since InsertRows sizes each new row by it. A
// negative column count becomes 0, and a row count of zero or less leaves the table without rows.
TRVTableItemInfo::TRVTableItemInfo(int aRows, int aCols) : TRVNonTextItemInfo(rvsTable) {
  for (int i = 0; i < ColorCount; ++i) Colors[i] = GetDefaultColorValue(i);
  FColCount = qMax(0, aCols);
  for (int r = 0; r < aRows; ++r) InsertRows(RowCount(), 1);
}

// Gives the copy cells of its own, filled from the source cells. Entries that are null in the
// source stay null, as resize made them, so the copied spans still match the grid. The new cells
// have no owner document until BindSubData is called on the copy. The selection is not taken over
// by this body.
TRVTableItemInfo::TRVTableItemInfo(const TRVTableItemInfo& o) : TRVNonTextItemInfo(o) {
  AssignProperties(o);
  FColCount = o.FColCount;
  FRowInfo = o.FRowInfo;
  FRows.resize(o.FRows.size());
  for (size_t r = 0; r < o.FRows.size(); ++r) {
    FRows[r].resize(o.FRows[r].size());
    for (size_t c = 0; c < o.FRows[r].size(); ++c)
      if (const TRVTableCellData* src = o.FRows[r][c].get()) {
        auto cell = std::make_unique<TRVTableCellData>();
        cell->AssignProperties(*src);
        // The cell's parent must be the new table, not the source; it is set before the content
        // arrives, as in ReadPayload.
        cell->SetParent(nullptr, this);
        cell->AssignData(*src);
        FRows[r][c] = std::move(cell);
      }
  }
}

TRVTableItemInfo::~TRVTableItemInfo() = default;

// Copies the settings that do not depend on the size of the grid, so Assign can use it between
// tables of different sizes. Rows, cells, row info and the selection are left alone.
void TRVTableItemInfo::AssignProperties(const TRVTableItemInfo& o) {
  std::copy(o.Colors, o.Colors + ColorCount, Colors);
  HeadingRowCount = o.HeadingRowCount;
  RowBandSize = o.RowBandSize;
  ColBandSize = o.ColBandSize;
  Opacity = o.Opacity;
  BackgroundStyle = o.BackgroundStyle;
  BackgroundImageFileName = o.BackgroundImageFileName;
  BackgroundImageData = o.BackgroundImageData;
  BackgroundImageFormat = o.BackgroundImageFormat;
  Options = o.Options;
  PrintOptions = o.PrintOptions;
  BestWidth = o.BestWidth;
  BorderWidth = o.BorderWidth;
  BorderStyle = o.BorderStyle;
  BorderVSpacing = o.BorderVSpacing;
  BorderHSpacing = o.BorderHSpacing;
  VisibleBorders = o.VisibleBorders;
  CellHPadding = o.CellHPadding;
  CellVPadding = o.CellVPadding;
  CellBorderStyle = o.CellBorderStyle;
  CellBorderWidth = o.CellBorderWidth;
  CellVSpacing = o.CellVSpacing;
  CellHSpacing = o.CellHSpacing;
  HRuleWidth = o.HRuleWidth;
  VRuleWidth = o.VRuleWidth;
  VOutermostRule = o.VOutermostRule;
  HOutermostRule = o.HOutermostRule;
  TextRowSeparator = o.TextRowSeparator;
  TextColSeparator = o.TextColSeparator;
}

void TRVTableItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto t = dynamic_cast<const TRVTableItemInfo*>(&s)) AssignProperties(*t);
}

bool TRVTableItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  switch (p) {
    case TRVItemBoolProperty::rvbpFullWidth:
    case TRVItemBoolProperty::rvbpNoHTML_P:
    case TRVItemBoolProperty::rvbpHasSubRVData: return true;
    case TRVItemBoolProperty::rvbpDocXInRun: return false;
    default: return false;
  }
}

// Null has two meanings: the position lies outside the table, or a merged cell anchored above or
// to the left covers it. Callers that need the covering cell use GetCellCovering.
TRVTableCellData* TRVTableItemInfo::Cell(int r, int c) const {
  if (r < 0 || r >= RowCount() || c < 0 || c >= FColCount) return nullptr;
  return FRows[size_t(r)][size_t(c)].get();
}

// Searches up and to the left for the anchor whose spans reach the position. With a cell at (1, 1)
// of RowSpan 2 and ColSpan 3, asking for (2, 3) finds it, since 1 + 2 > 2 and 1 + 3 > 3. While the
// spans tile the table only one cell can match. aTop and aLeft may be null and are set only on
// success.
TRVTableCellData* TRVTableItemInfo::GetCellCovering(int r, int c, int* aTop, int* aLeft) const {
  if (r < 0 || r >= RowCount() || c < 0 || c >= FColCount) return nullptr;
  for (int rr = r; rr >= 0; --rr)
    for (int cc = c; cc >= 0; --cc)
      if (TRVTableCellData* cell = Cell(rr, cc))
        if (rr + cell->RowSpan > r && cc + cell->ColSpan > c) {
          if (aTop) *aTop = rr;
          if (aLeft) *aLeft = cc;
          return cell;
        }
  return nullptr;
}

// Compares pointers over the whole grid and reports the anchor position of a merged cell. aCell
// must not be null, because covered positions are null too and would match. On false aRow and aCol
// are unchanged.
bool TRVTableItemInfo::GetCellPosition(const TRVTableCellData* aCell, int& aRow, int& aCol) const {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < FColCount; ++c)
      if (Cell(r, c) == aCell) {
        aRow = r;
        aCol = c;
        return true;
      }
  return false;
}

namespace {

std::unique_ptr<TRVTableCellData> NewCell(TRVTableItemInfo* aTable) {
  auto cell = std::make_unique<TRVTableCellData>();
  cell->SetParent(nullptr, aTable);
  // Starts the cell with one empty text item, the form that MergeCells recognizes as having
  // nothing to carry over.
  cell->AddNL(QString(), 0, 0);
  return cell;
}

}  // namespace

void TRVTableItemInfo::InsertRows(int aIndex, int aCount) {
  aIndex = qBound(0, aIndex, RowCount());
  if (aCount <= 0) return;
  // Columns covered by a merged cell that spans across the insertion point
  // stay covered in the new rows; that cell grows.
  std::vector<bool> covered(size_t(FColCount), false);
  QSet<TRVTableCellData*> grown;
  // At the top or bottom edge no cell can span across the insertion point, so the new rows are
  // filled with cells throughout.
  if (aIndex > 0 && aIndex < RowCount())
    for (int c = 0; c < FColCount; ++c) {
      int top = 0;
      TRVTableCellData* cell = GetCellCovering(aIndex, c, &top);
      // A cell with top < aIndex begins above the new rows and reaches past them; one that starts
      // at aIndex just moves down. A cell several columns wide is met once per column, and the set
      // keeps it from growing again. For a cell two columns wide at row 1 with RowSpan 2,
      // inserting 3 rows at 2 gives RowSpan 5, not 8.
      if (cell && top < aIndex) {
        covered[size_t(c)] = true;
        if (!grown.contains(cell)) {
          grown.insert(cell);
          cell->RowSpan += aCount;
        }
      }
    }
  for (int k = 0; k < aCount; ++k) {
    std::vector<std::unique_ptr<TRVTableCellData>> row(static_cast<size_t>(FColCount));
    for (int c = 0; c < FColCount; ++c)
      if (!covered[size_t(c)]) row[size_t(c)] = NewCell(this);
    // FRows and FRowInfo run in parallel, so a new row goes into both at the same index.
    FRows.insert(FRows.begin() + aIndex + k, std::move(row));
    FRowInfo.insert(FRowInfo.begin() + aIndex + k, TRVTableRowInfo());
  }
  // The selection is stored as row and column numbers, which may stand for other cells after the
  // insertion.
  if (FSelStartRow >= 0) Deselect();
}

// Works as InsertRows does with rows and columns exchanged: a cell spanning across the insertion
// point grows once, and the rows it covers get null entries instead of new cells.
void TRVTableItemInfo::InsertCols(int aIndex, int aCount) {
  aIndex = qBound(0, aIndex, FColCount);
  if (aCount <= 0) return;
  std::vector<bool> covered(FRows.size(), false);
  QSet<TRVTableCellData*> grown;
  if (aIndex > 0 && aIndex < FColCount)
    for (int r = 0; r < RowCount(); ++r) {
      int left = 0;
      TRVTableCellData* cell = GetCellCovering(r, aIndex, nullptr, &left);
      if (cell && left < aIndex) {
        covered[size_t(r)] = true;
        if (!grown.contains(cell)) {
          grown.insert(cell);
          cell->ColSpan += aCount;
        }
      }
    }
  for (int r = 0; r < RowCount(); ++r)
    for (int k = 0; k < aCount; ++k)
      FRows[size_t(r)].insert(FRows[size_t(r)].begin() + aIndex + k,
                              covered[size_t(r)] ? nullptr : NewCell(this));
  // The count changes only after the rows have been widened, because Cell and GetCellCovering
  // above use it as the length of a row.
  FColCount += aCount;
  if (FSelStartRow >= 0) Deselect();
}

// Checks the whole range before changing anything, so a refusal leaves the table as it was. A cell
// that starts in the deleted rows but reaches below them blocks the deletion, as the positions
// left over would have no anchor.
bool TRVTableItemInfo::DeleteRows(int aIndex, int aCount) {
  if (aIndex < 0 || aCount <= 0 || aIndex + aCount > RowCount()) return false;
  int end = aIndex + aCount;
  for (int r = aIndex; r < end; ++r)
    for (int c = 0; c < FColCount; ++c)
      if (TRVTableCellData* cell = Cell(r, c))
        if (r + cell->RowSpan > end) return false;
  // Cells anchored above lose only the rows that go away. A cell at row 1 with RowSpan 4 covers
  // rows 1 to 4; deleting rows 2 and 3 takes min(5, 4) - 2 = 2 off, which leaves RowSpan 2.
  for (int r = 0; r < aIndex; ++r)
    for (int c = 0; c < FColCount; ++c)
      if (TRVTableCellData* cell = Cell(r, c))
        if (r + cell->RowSpan > aIndex) cell->RowSpan -= qMin(r + cell->RowSpan, end) - aIndex;
  FRows.erase(FRows.begin() + aIndex, FRows.begin() + end);
  FRowInfo.erase(FRowInfo.begin() + aIndex, FRowInfo.begin() + end);
  Deselect();
  return true;
}

// The column form of DeleteRows. The refusal test runs over all rows before the first span
// shrinks, since a cell in the last row can still block the deletion. Afterwards the rows and
// FColCount have to shrink by the same amount.
bool TRVTableItemInfo::DeleteCols(int aIndex, int aCount) {
  if (aIndex < 0 || aCount <= 0 || aIndex + aCount > FColCount) return false;
  int end = aIndex + aCount;
  for (int r = 0; r < RowCount(); ++r)
    for (int c = aIndex; c < end; ++c)
      if (TRVTableCellData* cell = Cell(r, c))
        if (c + cell->ColSpan > end) return false;
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < aIndex; ++c)
      if (TRVTableCellData* cell = Cell(r, c))
        if (c + cell->ColSpan > aIndex) cell->ColSpan -= qMin(c + cell->ColSpan, end) - aIndex;
  for (auto& row : FRows) row.erase(row.begin() + aIndex, row.begin() + end);
  FColCount -= aCount;
  Deselect();
  return true;
}

// Joins a rectangle into its top-left cell. A rectangle that leaves the table or cuts through a
// merged cell is refused before anything changes. The column span comes before the row span in the
// parameters.
bool TRVTableItemInfo::MergeCells(int aTop, int aLeft, int aColSpan, int aRowSpan) {
  if (aTop < 0 || aLeft < 0 || aColSpan < 1 || aRowSpan < 1 || aTop + aRowSpan > RowCount() ||
      aLeft + aColSpan > FColCount)
    return false;
  // Every cell that covers a position of the rectangle must lie inside it.
  for (int r = aTop; r < aTop + aRowSpan; ++r)
    for (int c = aLeft; c < aLeft + aColSpan; ++c) {
      int t = 0, l = 0;
      TRVTableCellData* cell = GetCellCovering(r, c, &t, &l);
      if (!cell || t < aTop || l < aLeft || t + cell->RowSpan > aTop + aRowSpan ||
          l + cell->ColSpan > aLeft + aColSpan)
        return false;
    }
  // Cannot be null: the check above requires the cell covering this corner to start no higher and
  // no further left than the corner, so it starts exactly there.
  TRVTableCellData* target = Cell(aTop, aLeft);
  for (int r = aTop; r < aTop + aRowSpan; ++r)
    for (int c = aLeft; c < aLeft + aColSpan; ++c) {
      TRVTableCellData* cell = Cell(r, c);
      if (!cell || cell == target) continue;
      // The merged cell keeps the text of every cell, each in its own paragraphs.
      bool empty = cell->ItemCount() == 1 && cell->GetItemStyle(0) >= 0 && cell->GetItemText(0).isEmpty();
      if (!empty) {
        TRVItemList items = cell->TakeItems(0, cell->ItemCount(), false);
        // Clearing rvioSameAsPrev makes the first moved item open a paragraph; otherwise it would
        // continue the last paragraph of the target.
        if (!items.empty()) items.front()->SetOption(rvioSameAsPrev, false);
        target->InsertItems(target->ItemCount(), std::move(items));
      }
      // Absorbed positions have to be null, or they would overlap the target once its spans are
      // set below.
      FRows[size_t(r)][size_t(c)].reset();
    }
  target->ColSpan = aColSpan;
  target->RowSpan = aRowSpan;
  Deselect();
  return true;
}

// Splits the merged cells whose top-left position lies in the rectangle; one that only reaches in
// from outside is left merged. The content stays in the anchor, and the other positions get new
// blank cells, even those beyond the rectangle.
void TRVTableItemInfo::UnmergeCells(int aTop, int aLeft, int aColSpan, int aRowSpan) {
  for (int r = aTop; r < aTop + aRowSpan && r < RowCount(); ++r)
    for (int c = aLeft; c < aLeft + aColSpan && c < FColCount; ++c) {
      TRVTableCellData* cell = Cell(r, c);
      if (!cell || (cell->RowSpan == 1 && cell->ColSpan == 1)) continue;
      for (int rr = r; rr < r + cell->RowSpan; ++rr)
        for (int cc = c; cc < c + cell->ColSpan; ++cc)
          if (rr != r || cc != c) FRows[size_t(rr)][size_t(cc)] = NewCell(this);
      // The spans are the bounds of the loops above, so they are reset only after the freed
      // positions have been filled.
      cell->RowSpan = 1;
      cell->ColSpan = 1;
    }
}

// Tells whether each merged cell stays together and in order. aNewToOld gives the old index for
// each new place and must be a permutation, because it is inverted first. With the order 0, 3, 1,
// 2, 4, a span over old rows 1 and 2 lands on 2 and 3 and passes, while one over 2 and 3 lands on
// 3 and 1 and is refused.
bool TRVTableItemInfo::CanPermute(const std::vector<int>& aNewToOld, bool aRows) const {
  std::vector<int> oldToNew(aNewToOld.size());
  for (size_t i = 0; i < aNewToOld.size(); ++i) oldToNew[size_t(aNewToOld[i])] = int(i);
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < FColCount; ++c)
      if (TRVTableCellData* cell = Cell(r, c)) {
        int first = aRows ? r : c;
        int span = aRows ? cell->RowSpan : cell->ColSpan;
        for (int k = 1; k < span; ++k)
          if (oldToNew[size_t(first + k)] != oldToNew[size_t(first)] + k) return false;
      }
  return true;
}

namespace {

// The order after moving the block [aFirst, aFirst + aCount) past aTarget.
std::vector<int> BlockMoveOrder(int aTotal, int aFirst, int aCount, int aTarget) {
  // The block goes before a target above it and after a target below it. With five rows, moving
  // rows 1 and 2 to target 3 gives 0, 3, 1, 2, 4. A target inside the block would drop the block
  // from the result, which ValidBlockMove rules out beforehand.
  std::vector<int> order;
  std::vector<int> block;
  for (int i = aFirst; i < aFirst + aCount; ++i) block.push_back(i);
  for (int i = 0; i < aTotal; ++i) {
    if (i >= aFirst && i < aFirst + aCount) continue;
    if (i == aTarget && aTarget < aFirst) order.insert(order.end(), block.begin(), block.end());
    order.push_back(i);
    if (i == aTarget && aTarget >= aFirst + aCount) order.insert(order.end(), block.begin(), block.end());
  }
  return order;
}

bool ValidBlockMove(int aTotal, int aFirst, int aCount, int aTarget) {
  return aFirst >= 0 && aCount > 0 && aFirst + aCount <= aTotal && aTarget >= 0 && aTarget < aTotal &&
         (aTarget < aFirst || aTarget >= aFirst + aCount);
}

}  // namespace

// The order is worked out and tested before the first row moves, since moving takes the cells out
// of FRows. Rows and row info are picked by the same order and so stay paired.
bool TRVTableItemInfo::MoveRows(int aFirst, int aCount, int aTarget) {
  if (!ValidBlockMove(RowCount(), aFirst, aCount, aTarget)) return false;
  std::vector<int> order = BlockMoveOrder(RowCount(), aFirst, aCount, aTarget);
  if (!CanPermute(order, true)) return false;
  std::vector<std::vector<std::unique_ptr<TRVTableCellData>>> rows(order.size());
  std::vector<TRVTableRowInfo> info(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    rows[i] = std::move(FRows[size_t(order[i])]);
    info[i] = FRowInfo[size_t(order[i])];
  }
  FRows = std::move(rows);
  FRowInfo = std::move(info);
  return true;
}

bool TRVTableItemInfo::MoveCols(int aFirst, int aCount, int aTarget) {
  if (!ValidBlockMove(FColCount, aFirst, aCount, aTarget)) return false;
  std::vector<int> order = BlockMoveOrder(FColCount, aFirst, aCount, aTarget);
  if (!CanPermute(order, false)) return false;
  // Each row is rebuilt in the same order, which keeps the columns aligned; their number does not
  // change.
  for (auto& row : FRows) {
    std::vector<std::unique_ptr<TRVTableCellData>> moved(order.size());
    for (size_t i = 0; i < order.size(); ++i) moved[i] = std::move(row[size_t(order[i])]);
    row = std::move(moved);
  }
  return true;
}

// Keeps a start cell and signed offsets to the opposite corner, so the end may lie above or to the
// left of the start. The offsets are cut to the table: with 5 rows and a start at row 3, an offset
// of 4 becomes 1 and one of -9 becomes -3. A start outside the table clears the selection.
void TRVTableItemInfo::Select(int aStartRow, int aStartCol, int aRowOffs, int aColOffs) {
  if (aStartRow < 0 || aStartCol < 0 || aStartRow >= RowCount() || aStartCol >= FColCount) {
    Deselect();
    return;
  }
  FSelStartRow = aStartRow;
  FSelStartCol = aStartCol;
  FSelRowOffs = qBound(-aStartRow, aRowOffs, RowCount() - 1 - aStartRow);
  FSelColOffs = qBound(-aStartCol, aColOffs, FColCount - 1 - aStartCol);
}

void TRVTableItemInfo::SelectRows(int aFirst, int aCount) { Select(aFirst, 0, aCount - 1, FColCount - 1); }
void TRVTableItemInfo::SelectCols(int aFirst, int aCount) { Select(0, aFirst, RowCount() - 1, aCount - 1); }

void TRVTableItemInfo::Deselect() {
  // A start row of -1 marks that there is no selection; the other methods test for FSelStartRow >=
  // 0.
  FSelStartRow = FSelStartCol = -1;
  FSelRowOffs = FSelColOffs = 0;
}

// Turns the selection into a top-left corner and spans. The edited cell is used only when nothing
// is selected and the caller asks for it. On false the output parameters are not touched.
bool TRVTableItemInfo::GetNormalizedSelectionBounds(bool aIncludeEditedCell, int& aTop, int& aLeft,
                                                    int& aColSpan, int& aRowSpan) const {
  int r1, c1, r2, c2;
  if (FSelStartRow >= 0) {
    r1 = qMin(FSelStartRow, FSelStartRow + FSelRowOffs);
    r2 = qMax(FSelStartRow, FSelStartRow + FSelRowOffs);
    c1 = qMin(FSelStartCol, FSelStartCol + FSelColOffs);
    c2 = qMax(FSelStartCol, FSelStartCol + FSelColOffs);
  } else if (aIncludeEditedCell && Cell(EditedRow, EditedCol)) {
    r1 = r2 = EditedRow;
    c1 = c2 = EditedCol;
  } else {
    return false;
  }
  // Widen to whole merged cells until stable.
  for (bool changed = true; changed;) {
    // Widening for one merged cell can bring another within reach, so the scan repeats until a
    // pass changes nothing. If row 1 is selected and a cell there covers rows 0 to 2, the bounds
    // become 0 to 2 and the added rows are examined as well. It ends because the rectangle only
    // grows and the cells lie within the table.
    changed = false;
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        int t = 0, l = 0;
        TRVTableCellData* cell = GetCellCovering(r, c, &t, &l);
        if (!cell) continue;
        int b = t + cell->RowSpan - 1, rt = l + cell->ColSpan - 1;
        if (t < r1 || l < c1 || b > r2 || rt > c2) {
          r1 = qMin(r1, t); c1 = qMin(c1, l); r2 = qMax(r2, b); c2 = qMax(c2, rt);
          changed = true;
        }
      }
  }
  aTop = r1;
  aLeft = c1;
  aRowSpan = r2 - r1 + 1;
  aColSpan = c2 - c1 + 1;
  return true;
}

bool TRVTableItemInfo::AsText(TCustomRVData&, int, int aLineWidth, bool aTextOnly, QString& aText) {
  QStringList rows;
  for (int r = 0; r < RowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < FColCount; ++c)
      if (TRVTableCellData* cell = Cell(r, c)) {
        QString t = cell->GetPlainText(aLineWidth, aTextOnly);
        // The separators between cells and rows take the place of a cell's closing line break.
        // Just one is removed, so further blank lines at the end stay in the text.
        if (t.endsWith(QLatin1String("\r\n"))) t.chop(2);
        cells << t;
      }
    // Covered positions add neither text nor a separator, so a row with merged cells has fewer
    // fields than the table has columns.
    rows << cells.join(TextColSeparator);
  }
  aText = rows.join(TextRowSeparator);
  return true;
}

// The table goes on owning the cells, so the pointers last only until a cell is deleted or
// replaced. Covered positions are skipped, and the list is added to without being cleared.
void TRVTableItemInfo::GetSubData(std::vector<TCustomRVData*>& aList) const {
  for (const auto& row : FRows)
    for (const auto& cell : row)
      if (cell) aList.push_back(cell.get());
}

// The constructors leave the cells without an owner document. This sets it, then lets each cell go
// on to its own nested content through BindNested.
void TRVTableItemInfo::BindSubData(TCustomRVData* aOwner) {
  for (auto& row : FRows)
    for (auto& cell : row)
      if (cell) {
        cell->SetParent(aOwner, this);
        cell->BindNested();
      }
}

void TRVTableItemInfo::WritePayload(TRVBinaryWriter& w) const {
  for (TRVColor c : Colors) w.U32(c);
  w.I32(HeadingRowCount);
  w.I32(RowBandSize);
  w.I32(ColBandSize);
  w.I32(Opacity);
  w.U8(quint8(BackgroundStyle));
  w.Str(BackgroundImageFileName);
  w.U16(Options);
  w.U8(PrintOptions);
  w.I32(BestWidth);
  w.I32(BorderWidth);
  w.U8(quint8(BorderStyle));
  w.I32(BorderVSpacing);
  w.I32(BorderHSpacing);
  // One bit for each side: left 1, top 2, right 4 and bottom 8, so left and bottom alone give 9.
  // BorderBits turns the byte back into sides.
  w.U8(quint8((VisibleBorders.Left ? 1 : 0) | (VisibleBorders.Top ? 2 : 0) | (VisibleBorders.Right ? 4 : 0) |
              (VisibleBorders.Bottom ? 8 : 0)));
  w.I32(CellHPadding);
  w.I32(CellVPadding);
  w.U8(quint8(CellBorderStyle));
  w.I32(CellBorderWidth);
  w.I32(CellVSpacing);
  w.I32(CellHSpacing);
  w.I32(HRuleWidth);
  w.I32(VRuleWidth);
  w.Bool(VOutermostRule);
  w.Bool(HOutermostRule);
  w.Str(TextRowSeparator);
  w.Str(TextColSeparator);
  w.U32(quint32(RowCount()));
  w.U32(quint32(FColCount));
  for (int r = 0; r < RowCount(); ++r) {
    const TRVTableRowInfo& ri = FRowInfo[size_t(r)];
    w.U8(quint8(ri.VAlign));
    w.Bool(ri.KeepTogether);
    w.Bool(ri.PageBreakBefore);
    w.I32(ri.Height);
    for (int c = 0; c < FColCount; ++c) {
      const TRVTableCellData* cell = Cell(r, c);
      // The flag lets the reader restore covered positions as null. It is written for them too, so
      // a position costs at least this one flag, which the size check in ReadPayload counts on.
      w.Bool(cell != nullptr);
      if (!cell) continue;
      w.I32(cell->ColSpan);
      w.I32(cell->RowSpan);
      w.I32(cell->BestWidth);
      w.I32(cell->BestHeight);
      w.U32(cell->Color);
      w.U32(cell->BorderColor);
      w.U32(cell->BorderLightColor);
      w.U8(quint8(cell->VAlign));
      const TRVBooleanRect& v = cell->VisibleBorders;
      w.U8(quint8((v.Left ? 1 : 0) | (v.Top ? 2 : 0) | (v.Right ? 4 : 0) | (v.Bottom ? 8 : 0)));
      w.Str(cell->BackgroundImageFileName);
      w.U8(quint8(cell->BackgroundStyle));
      w.I32(cell->Opacity);
      w.Str(cell->Hint);
      w.Str(cell->Tag);
      RVWriteBody(w, *cell);
    }
  }
}

namespace {

// Guards the cast of a stream byte to an enum: with aCount 5 the bytes 0 to 4 are cast and 7 gives
// the default. The enumerators have to run from 0 without gaps, and aCount has to grow when one is
// added that streams should carry.
template <class E>
E EnumOr(quint8 v, int aCount, E aDefault) { return v < aCount ? E(v) : aDefault; }
TRVBooleanRect BorderBits(quint8 v) { return TRVBooleanRect{bool(v & 1), bool(v & 2), bool(v & 4), bool(v & 8)}; }

}  // namespace

void TRVTableItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) {
  for (TRVColor& c : Colors) c = r.U32();
  HeadingRowCount = r.I32();
  RowBandSize = r.I32();
  ColBandSize = r.I32();
  Opacity = r.I32();
  BackgroundStyle = EnumOr(r.U8(), 5, TRVItemBackgroundStyle::rvbsColor);
  BackgroundImageFileName = r.Str();
  Options = r.U16();
  PrintOptions = r.U8();
  BestWidth = r.Metric();
  BorderWidth = r.Metric();
  BorderStyle = EnumOr(r.U8(), 5, TRVTableBorderStyle::rvtbRaised);
  BorderVSpacing = r.Metric();
  BorderHSpacing = r.Metric();
  VisibleBorders = BorderBits(r.U8());
  CellHPadding = r.Metric();
  CellVPadding = r.Metric();
  CellBorderStyle = EnumOr(r.U8(), 5, TRVTableBorderStyle::rvtbLowered);
  CellBorderWidth = r.Metric();
  CellVSpacing = r.Metric();
  CellHSpacing = r.Metric();
  HRuleWidth = r.Metric();
  VRuleWidth = r.Metric();
  VOutermostRule = r.Bool();
  HOutermostRule = r.Bool();
  TextRowSeparator = r.Str();
  TextColSeparator = r.Str();
  // The first two tests bound the factors of the product in the third. With 100 bytes left, 10
  // rows of 4 columns pass the first, as 10 is not above 100 / 7 = 14, but need 10 * (7 + 4) = 110
  // bytes and are refused. qint64 keeps the 32-bit counts from wrapping.
  quint32 rows = r.U32();
  quint32 cols = r.U32();
  // Every row takes at least 7 bytes and every position one: forged sizes
  // are refused before anything is allocated.
  if (qint64(rows) > r.Remaining() / 7 || (rows > 0 && qint64(cols) > r.Remaining()) ||
      qint64(rows) * (7 + qint64(cols)) > r.Remaining())
    TRVBinaryReader::Fail("table larger than the stream");
  FRows.clear();
  FRowInfo.clear();
  FColCount = int(cols);
  for (quint32 ri = 0; ri < rows; ++ri) {
    TRVTableRowInfo info;
    info.VAlign = EnumOr(r.U8(), 4, TRVCellVAlign::rvcTop);
    info.KeepTogether = r.Bool();
    info.PageBreakBefore = r.Bool();
    info.Height = r.Metric();
    FRowInfo.push_back(info);
    // The row starts out as nulls, and only positions flagged as cells are filled below.
    FRows.emplace_back(size_t(cols));
    for (quint32 c = 0; c < cols; ++c) {
      if (!r.Bool()) continue;
      auto cell = std::make_unique<TRVTableCellData>();
      cell->SetParent(&aOwner, this);
      cell->ColSpan = r.I32();
      cell->RowSpan = r.I32();
      cell->BestWidth = r.Metric();
      cell->BestHeight = r.Metric();
      cell->Color = r.U32();
      cell->BorderColor = r.U32();
      cell->BorderLightColor = r.U32();
      cell->VAlign = EnumOr(r.U8(), 4, TRVCellVAlign::rvcVDefault);
      cell->VisibleBorders = BorderBits(r.U8());
      cell->BackgroundImageFileName = r.Str();
      cell->BackgroundStyle = EnumOr(r.U8(), 5, TRVItemBackgroundStyle::rvbsColor);
      cell->Opacity = r.I32();
      cell->Hint = r.Str();
      cell->Tag = r.Str();
      // The cell already has its owner and table at this point. The depth grows by one because its
      // content, which may hold further tables or notes, lies one level below this table.
      RVReadBody(r, *cell, aDepth + 1);
      FRows.back()[c] = std::move(cell);
    }
  }
  // The spans must tile the table: every position covered by exactly one
  // cell. A table that breaks this is refused rather than half-read.
  std::vector<int> cover(size_t(rows) * cols, 0);
  for (quint32 ri = 0; ri < rows; ++ri)
    for (quint32 c = 0; c < cols; ++c)
      if (TRVTableCellData* cell = Cell(int(ri), int(c))) {
        // Has to come before the counting, which indexes cover by the spans without another check.
        // The sums are made in 64 bits so that a huge span cannot wrap round and pass.
        if (cell->RowSpan < 1 || cell->ColSpan < 1 || qint64(ri) + cell->RowSpan > rows ||
            qint64(c) + cell->ColSpan > cols)
          TRVBinaryReader::Fail("table cell span outside the table");
        // Stopping at the first overlap bounds the work by the table's size.
        for (int a = 0; a < cell->RowSpan; ++a)
          for (int b = 0; b < cell->ColSpan; ++b)
            if (++cover[size_t(ri + a) * cols + c + b] > 1) TRVBinaryReader::Fail("table cells overlap");
      }
  // Overlaps have been refused above, so a count other than 1 is a 0 here: a position with no
  // cell, for which GetCellCovering would return null.
  for (int v : cover)
    if (v != 1) TRVBinaryReader::Fail("table cells overlap or leave holes");
}

// -------------------------------------------------------------------- notes

TRVNoteItemInfo::TRVNoteItemInfo(int aStyleNo) : TRVNonTextItemInfo(aStyleNo), FDocument(std::make_unique<TRVNoteData>()) {
  // Both constructors create the document and the methods here do not replace it, so they use it
  // without a null check. Its owner stays null until BindSubData or ReadPayload sets one.
  FDocument->SetParent(nullptr, this);
}

TRVNoteItemInfo::TRVNoteItemInfo(const TRVNoteItemInfo& o)
    : TRVNonTextItemInfo(o), TextStyleNo(o.TextStyleNo), FDocument(std::make_unique<TRVNoteData>()) {
  // The copied document belongs to the new note, so its parent must be this item and not the
  // source.
  FDocument->SetParent(nullptr, this);
  FDocument->AssignData(*o.FDocument);
}

TRVNoteItemInfo::~TRVNoteItemInfo() = default;

// Takes over the text style but not the note's document, just as a table keeps its cells in
// Assign.
void TRVNoteItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto n = dynamic_cast<const TRVNoteItemInfo*>(&s)) TextStyleNo = n->TextStyleNo;
}

bool TRVNoteItemInfo::GetBoolValue(TRVItemBoolProperty p) const {
  if (p == TRVItemBoolProperty::rvbpHasSubRVData) return true;
  return TRVNonTextItemInfo::GetBoolValue(p);
}

void TRVNoteItemInfo::GetSubData(std::vector<TCustomRVData*>& aList) const { aList.push_back(FDocument.get()); }

void TRVNoteItemInfo::BindSubData(TCustomRVData* aOwner) {
  FDocument->SetParent(aOwner, this);
  FDocument->BindNested();
}

void TRVNoteItemInfo::WritePayload(TRVBinaryWriter& w) const {
  w.I32(TextStyleNo);
  RVWriteBody(w, *FDocument);
}

void TRVNoteItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData& aOwner, int aDepth) {
  TextStyleNo = r.I32();
  // The body is read into the document made with the note, so pointers handed out by GetSubData
  // stay valid.
  FDocument->SetParent(&aOwner, this);
  RVReadBody(r, *FDocument, aDepth + 1);
}

void TRVNoteReferenceItemInfo::Assign(const TCustomRVItemInfo& s) {
  TRVNonTextItemInfo::Assign(s);
  if (auto n = dynamic_cast<const TRVNoteReferenceItemInfo*>(&s)) TextStyleNo = n->TextStyleNo;
}

// The text style number is the whole payload; which note is meant is not stored in it.
void TRVNoteReferenceItemInfo::WritePayload(TRVBinaryWriter& w) const { w.I32(TextStyleNo); }
void TRVNoteReferenceItemInfo::ReadPayload(TRVBinaryReader& r, TCustomRVData&, int) { TextStyleNo = r.I32(); }
