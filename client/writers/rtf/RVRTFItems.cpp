// The default RTF of the layer's item kinds that do not write themselves,
// and what each adds to the tables of an RTF document.
#include "RVRTFFuncs.h"
#include "Xqv.Saturate.h"
#include "RVRTFWriter.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Style.h"

#include <stdexcept>

namespace {

// RTF readers skip raw line ends, so these breaks only shape the file and add no paragraph to the
// document.
const QByteArray kCRLF = "\r\n";

QByteArray Num(int v) { return QByteArray::number(v); }

// The options live on the root document, so a cell or a note is written with the same ones as the
// text around it. Data without a root gets the defaults.
TRVRTFOptions OptionsOf(const TCustomRVData& aData) {
  const TRVDocumentData* root = aData.GetRootData();
  return root ? root->RTFOptions : rvrtfDefaultOptions;
}

// The colour number of aColor, the window-text colour for none.
int ColorNo(const TRVRTFSavingData& sd, TRVColor aColor) {
  // The lookup does not add anything: a colour that is missing from the table, or a null table,
  // gives -1, which becomes entry 0. RVFillItemRTFTables therefore has to register an item's
  // colours before the item is written.
  const int i = sd.RTFTables ? sd.RTFTables->GetColorIndex(aColor == clNone ? clWindowText : aColor) : -1;
  return qMax(0, i);
}

// A null table is accepted, so RVFillItemRTFTables can run without one and still update the
// counts.
void AddColor(TCustomRVRTFTables* t, TRVColor aColor) {
  if (t) t->AddColor(aColor);
}

// ---------------------------------------------------------------- tables

int TextWidthTwips(TCustomRVData& aData);

}  // namespace

// Works out one width per column in twips. A positive BestWidth is a length, a negative one a
// percentage and 0 means automatic. With 9026 twips available, a table BestWidth of -50 gives
// 4513. The available width comes from TextWidthTwips, which calls back here when the holder is
// itself a table cell, so nested tables resolve from the outside in.
QList<int> RVTableColumnWidthsTwips(const TRVTableItemInfo& t, TCustomRVData& aHolder) {
  const TRVStyle& st = *aHolder.GetRVStyle();
  const int avail = TextWidthTwips(aHolder);
  int width = avail;
  // Percentages are negated with saturation and capped at 100, and multiplied in 64 bits, so even
  // the lowest int cannot overflow.
  if (t.BestWidth > 0) width = RVGetAsTwips(st, t.BestWidth);
  else if (t.BestWidth < 0) width = int(qint64(avail) * qMin(100, XqvSatSub(0, t.BestWidth)) / 100);
  const int cols = t.ColCount();
  // -1 marks a column that no cell has given a width; those columns share what is left over.
  QList<int> fixed(cols, -1);
  for (int r = 0; r < t.RowCount(); ++r)
    for (int c = 0; c < cols; ++c) {
      const TRVTableCellData* cell = t.Cell(r, c);
      // A cell that spans several columns says nothing about one of them alone, so just
      // single-column cells with a width of their own count. The widest cell decides for its
      // column.
      if (!cell || cell->ColSpan != 1 || cell->BestWidth == 0) continue;
      const int w = cell->BestWidth > 0 ? RVGetAsTwips(st, cell->BestWidth)
                                        : int(qint64(width) * qMin(100, XqvSatSub(0, cell->BestWidth)) / 100);
      fixed[c] = qMax(fixed[c], w);
    }
  qint64 sumFixed = 0;
  int free = 0;
  for (int w : fixed) {
    if (w >= 0) sumFixed += w;
    else ++free;
  }
  // In a table 6000 wide with one column fixed at 2000 and two free ones, each free column gets
  // 2000. When the fixed columns already use up the width the share is 0, and the lower bound
  // below turns it into 100. The sum may then exceed the table's width.
  const int share = free ? int(qMax<qint64>(0, width - sumFixed) / free) : 0;
  QList<int> widths;
  for (int w : fixed) widths.append(qBound(100, w >= 0 ? w : share, 31680));
  return widths;
}

namespace {

// For a cell, the text width is the sum of the columns it spans less the padding on both sides;
// for other data it is the page width less the side margins. Spanned columns 2000 and 3000 with a
// padding of 100 give 4800. The result is at least 100, so a table inside a very narrow cell still
// has some width to divide.
int TextWidthTwips(TCustomRVData& aData) {
  if (auto* cell = dynamic_cast<TRVTableCellData*>(&aData)) {
    TRVTableItemInfo* t = cell->GetTable();
    TCustomRVData* holder = cell->GetParentData();
    int r = 0, c = 0;
    if (t && holder && holder->GetRVStyle() && t->GetCellPosition(cell, r, c)) {
      const QList<int> widths = RVTableColumnWidthsTwips(*t, *holder);
      int sum = 0;
      for (int k = c; k < qMin(int(widths.size()), XqvSatAdd(c, cell->ColSpan)); ++k) sum += widths[k];
      return qMax(100, XqvSaturate(qint64(sum) - 2 * qint64(RVGetAsTwips(*holder->GetRVStyle(), t->CellHPadding))));
    }
  }
  const TRVDocumentData* root = aData.GetRootData();
  if (!root) return 9026;  // A4 with 1.25-inch side margins
  const TRVDocParameters& p = root->DocParameters;
  // The page measures are taken at 96 per inch and an inch has 1440 twips, so 600 becomes 9000.
  return qMax(100, RVMulDiv(XqvSatSub(XqvSatSub(p.PageWidth, p.LeftMargin), p.RightMargin), 1440, 96));
}

const char* VAlignWord(TRVCellVAlign aAlign) {
  switch (aAlign) {
    case TRVCellVAlign::rvcMiddle: return "\\clvertalc";
    case TRVCellVAlign::rvcBottom: return "\\clvertalb";
    default: return "\\clvertalt";
  }
}

// Lets the application add its own RTF at this point of the output. The code is converted to bytes
// but not escaped, so the hook must supply valid control words with balanced braces.
void ExtraCode(TCustomRVData& aData, TRVRTFSaveArea aArea, const void* aObject, int aIndex1, int aIndex2,
               QByteArray& aOut) {
  TRVSaveHooks* hooks = RVSaveHooksOf(aData);
  if (!hooks || !hooks->OnSaveRTFExtra) return;
  QString code;
  hooks->OnSaveRTFExtra(aArea, aObject, aIndex1, aIndex2, false, code);
  if (!code.isEmpty()) aOut += RVUnicodeToCodePage(code, 0);
}

// "\trowd" with the row's properties and the definitions of its cells.
QByteArray RowDefinition(TCustomRVData& aData, const TRVTableItemInfo& t, int r, const QList<int>& widths,
                         const TRVRTFSavingData& sd) {
  const TRVStyle& st = *aData.GetRVStyle();
  const int padH = RVGetAsTwips(st, t.CellHPadding), padV = RVGetAsTwips(st, t.CellVPadding);
  // The value 3 of the \trpaddf words declares the paddings to be in twips; without them readers
  // ignore the \trpadd values.
  QByteArray o = "\\trowd\\trgaph" + Num(padH) + "\\trleft0\\trpaddl" + Num(padH) + "\\trpaddr" + Num(padH) +
                 "\\trpaddt" + Num(padV) + "\\trpaddb" + Num(padV) + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
  if (r < t.HeadingRowCount) o += "\\trhdr";
  if (t.Row(r).KeepTogether) o += "\\trkeep";
  if (t.Row(r).Height > 0) o += "\\trrh" + Num(RVGetAsTwips(st, t.Row(r).Height));
  if (t.Options & rvtoRTFAllowAutofit) o += "\\trautofit1";
  if (t.BorderWidth > 0) {
    // A border narrower than one twip is raised to 1, so a visible border does not round away to
    // nothing.
    const QByteArray b = "\\brdrs\\brdrw" + Num(qMax(1, RVGetAsTwips(st, t.BorderWidth))) + "\\brdrcf" +
                         Num(ColorNo(sd, t.Colors[1]));
    if (t.VisibleBorders.Top) o += "\\trbrdrt" + b;
    if (t.VisibleBorders.Left) o += "\\trbrdrl" + b;
    if (t.VisibleBorders.Bottom) o += "\\trbrdrb" + b;
    if (t.VisibleBorders.Right) o += "\\trbrdrr" + b;
  }
  if (t.Colors[0] != clNone) o += "\\trcbpat" + Num(ColorNo(sd, t.Colors[0]));
  // The hook runs after the row's own words and before the first cell, where row properties are
  // still allowed.
  ExtraCode(aData, TRVRTFSaveArea::rv_rtfs_RowProps, &t, r, -1, o);
  // \cellx holds the right edge of a cell, not its width, so x accumulates. With columns of 2000,
  // 3000 and 1000 and a first cell spanning two of them, the row gets \cellx5000 and \cellx6000.
  int x = 0;
  for (int c = 0; c < t.ColCount(); ++c) {
    int top = 0, left = 0;
    TRVTableCellData* cell = t.GetCellCovering(r, c, &top, &left);
    // A cell spanning columns is defined once, at its leftmost column. RVSaveTableToRTF uses the
    // same test, because a row needs exactly as many cell ends as it has \cellx words.
    if (!cell || left != c) continue;
    for (int k = c; k < qMin(int(widths.size()), c + cell->ColSpan); ++k) x += widths[k];
    // The top row of a vertical merge opens it with \clvmgf, and the rows below continue it with
    // \clvmrg.
    if (cell->RowSpan > 1) o += top == r ? "\\clvmgf" : "\\clvmrg";
    o += VAlignWord(cell->VAlign != TRVCellVAlign::rvcVDefault ? cell->VAlign : t.Row(r).VAlign);
    if (t.CellBorderWidth > 0) {
      const TRVColor color = cell->BorderColor != clNone ? cell->BorderColor : t.Colors[3];
      const QByteArray b = "\\brdrs\\brdrw" + Num(qMax(1, RVGetAsTwips(st, t.CellBorderWidth))) + "\\brdrcf" +
                           Num(ColorNo(sd, color));
      if (cell->VisibleBorders.Top) o += "\\clbrdrt" + b;
      if (cell->VisibleBorders.Left) o += "\\clbrdrl" + b;
      if (cell->VisibleBorders.Bottom) o += "\\clbrdrb" + b;
      if (cell->VisibleBorders.Right) o += "\\clbrdrr" + b;
    }
    if (cell->Color != clNone) o += "\\clcbpat" + Num(ColorNo(sd, cell->Color));
    // \cellx closes the definition of a cell, so the hook's words have to come before it to apply
    // to this cell.
    ExtraCode(aData, TRVRTFSaveArea::rv_rtfs_CellProps, cell, r, c, o);
    o += "\\cellx" + Num(x);
  }
  return o;
}

}  // namespace

// Writes the table row by row. A top-level row has its definition in front of its cells; a nested
// row has it after them, inside \nesttableprops. Cell contents go back through SaveRTFToBytes one
// level deeper, which is how tables within cells are reached. A cell that fails to save raises an
// exception, and what was appended up to then stays in aOut.
void RVSaveTableToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& sd,
                      TRVRTFDocType aDocType, bool aHiddenParent) {
  TCustomRVItemInfo* item = aData.GetItem(aItemNo);
  if (item->Payload() != TRVItemPayload::Table || !aData.GetRVStyle()) return;
  auto& t = static_cast<TRVTableItemInfo&>(*item);
  if (t.RowCount() == 0 || t.ColCount() == 0) return;
  const int cellLevel = aLevel + 1;
  const bool nested = cellLevel > 1;
  const bool hidden = aHiddenParent || (t.ItemOptions & rvioHidden);
  const QByteArray inTable = nested ? "\\pard\\intbl\\itap" + Num(cellLevel) + ' ' : QByteArray("\\pard\\intbl ");
  const QList<int> widths = RVTableColumnWidthsTwips(t, aData);
  for (int r = 0; r < t.RowCount(); ++r) {
    const QByteArray def = RowDefinition(aData, t, r, widths, sd);
    if (!nested) aOut += def + kCRLF;
    bool firstCell = true;
    for (int c = 0; c < t.ColCount(); ++c) {
      int top = 0, left = 0;
      TRVTableCellData* cell = t.GetCellCovering(r, c, &top, &left);
      if (!cell || left != c) continue;
      // RTF has no page break for a row, so the request is passed to the row's first cell, where
      // WriteParaStyleProps turns it into \pagebb. The first row is left out.
      if (firstCell && t.Row(r).PageBreakBefore && r > 0) sd.SavePageBreakBeforePara = true;
      firstCell = false;
      // Content is written just in the top row of a vertical merge. Its lower rows, like empty
      // cells, get a bare paragraph so that the cell end has something to close.
      if (top == r && !RVRTFIsEmptyDocument(cell)) {
        if (!SaveRTFToBytes(*cell, aOut, nullptr, cellLevel, clNone, sd, aDocType, false, hidden))
          throw std::runtime_error("table cell");
        // A cell that ends with a table needs a paragraph of its own to end.
        if (cell->ItemCount() && cell->GetItem(cell->ItemCount() - 1)->Payload() == TRVItemPayload::Table) {
          aOut += inTable;
          sd.ResetParagraphProperties = false;
        }
      } else {
        aOut += inTable;
      }
      // Cleared after each cell, so a request that no paragraph used up cannot reach a later one.
      sd.SavePageBreakBeforePara = false;
      aOut += nested ? "\\nestcell " : "\\cell ";
    }
    // Readers that do not know nested tables skip the starred group and take the \par from
    // \nonesttables instead, which keeps the rows apart.
    if (nested) aOut += "{\\*\\nesttableprops " + def + "\\nestrow}{\\nonesttables \\par}" + kCRLF;
    else aOut += "\\row" + kCRLF;
  }
  // The last cell's paragraph properties are still in force.
  sd.ResetParagraphProperties = true;
}

// -------------------------------------------------------------- other kinds

void RVSavePictureToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVRTFSavingData& sd) {
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(aItemNo));
  const TRVStyle* st = aData.GetRVStyle();
  if (!g || !st) return;
  QByteArray border;
  // The border words go in as picture properties. Their width is kept from 1 to 255 twips.
  if (g->BorderWidth > 0)
    border = "\\brdrt\\brdrs\\brdrw" + Num(qBound(1, RVGetAsTwips(*st, g->BorderWidth), 255)) + "\\brdrcf" +
             Num(ColorNo(sd, g->BorderColor));
  RTFWritePicture(aOut, *st, g->GraphicData, g->ImageWidth, g->ImageHeight, OptionsOf(aData), 0, false, border);
}

// Writes the link to the list override and then a \listtext group, the ready-made marker text for
// readers that do not support list tables. The \ls number has to match what SaveRTFListTable97
// wrote, so the list tables come before any marker.
void RVSaveListMarkerToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVRTFSavingData& sd) {
  auto* m = dynamic_cast<TRVMarkerItemInfo*>(aData.GetItem(aItemNo));
  const TRVStyle* st = aData.GetRVStyle();
  if (!m || !st || !sd.RTFTables) return;
  const TRVListLevel* level = RVRTFMarkerLevel(*st, m);
  if (!level) return;
  const TRVRTFOptions options = OptionsOf(aData);
  // A marker that restarts its numbering has an override of its own, which takes precedence over
  // the number shared by its list. With neither, the \ls and \ilvl words are left out.
  int ls = sd.MarkerOverrides.value(m, -1);
  if (ls < 0 && m->ListNo < sd.ListOverrideOffsetsList2.size()) ls = sd.ListOverrideOffsetsList2[m->ListNo];
  if (ls > 0) aOut += "\\ls" + Num(ls) + "\\ilvl" + Num(qMin(m->Level, RVMaxListLevels - 1));
  aOut += "{\\listtext\\pard\\plain ";
  switch (level->ListType) {
    case TRVListType::rvlstPicture: break;
    case TRVListType::rvlstImageList: {
      const TRVDocumentData* root = aData.GetRootData();
      RTFWriteImageListImage(aOut, root ? root->ImageList : nullptr, level->ImageIndex, options, 0, false);
      break;
    }
    default: {
      RTFWriteMarkerFontProps(aOut, level->Font, *sd.RTFTables, *st);
      aOut += ' ';
      // A level without numbering may have no marker text stored, and then its format string is
      // the marker.
      const QString text = m->MarkerText.isEmpty() && !level->HasNumbering() ? level->FormatString : m->MarkerText;
      aOut += RTFEncodeTextToStringEx(text, RVCharsetToCodePage(level->Font.Charset),
                                      options & rvrtfDuplicateUnicode, false, false, false);
      break;
    }
  }
  aOut += "\\tab}";
}

void RVSaveNoteToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, TRVRTFSavingData& sd,
                     TRVRTFDocType aDocType, bool aHiddenParent) {
  auto* note = dynamic_cast<TRVNoteItemInfo*>(aData.GetItem(aItemNo));
  // Notes belong to the main text; sidenotes and text boxes have no form here.
  if (!note || aDocType != TRVRTFDocType::rvrtfdtMain) return;
  if (note->StyleNo != rvsFootnote && note->StyleNo != rvsEndnote) return;
  aOut += note->StyleNo == rvsEndnote ? "\\chftn{\\footnote\\ftnalt " : "\\chftn{\\footnote ";
  // Level 0, because the note's text starts outside any table even when its reference stands in a
  // cell.
  if (!SaveRTFToBytes(note->Document(), aOut, nullptr, 0, clNone, sd, TRVRTFDocType::rvrtfdtNote, false,
                      aHiddenParent || (note->ItemOptions & rvioHidden)))
    throw std::runtime_error("note");
  aOut += '}';
}

void RVSaveItemToRTF(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& sd,
                     TRVRTFDocType aDocType, bool aHiddenParent) {
  // SaveRTF returning true means that the item has written itself; otherwise the default form for
  // its payload is used.
  if (!aData.GetItem(aItemNo)->SaveRTF(aOut, aData, aItemNo, aLevel, sd, aDocType, aHiddenParent))
    RVSaveItemToRTFDefault(aOut, aData, aItemNo, aLevel, sd, aDocType, aHiddenParent);
}

void RVSaveItemToRTFDefault(QByteArray& aOut, TCustomRVData& aData, int aItemNo, int aLevel, TRVRTFSavingData& sd,
                            TRVRTFDocType aDocType, bool aHiddenParent) {
  TCustomRVItemInfo* it = aData.GetItem(aItemNo);
  const TRVStyle* st = aData.GetRVStyle();
  if (!st) return;
  switch (it->Payload()) {
    case TRVItemPayload::Text: return;  // the walk writes text
    case TRVItemPayload::Break: {
      // A horizontal line: the bottom border of its own paragraph.
      auto* br = static_cast<TRVBreakItemInfo*>(it);
      const char* style = br->Style == 3 ? "\\brdrdot" : br->Style == 4 ? "\\brdrdash" : "\\brdrs";
      aOut += QByteArray("\\brdrb") + style + "\\brdrw" + Num(qBound(1, RVGetAsTwips(*st, br->LineWidth), 255)) +
              "\\brsp20\\brdrcf" + Num(ColorNo(sd, br->Color)) + ' ';
      // Paragraph properties last until they are reset, and without this the line's border would
      // carry over to the next paragraph.
      sd.ResetParagraphProperties = true;
      return;
    }
    case TRVItemPayload::Picture: RVSavePictureToRTF(aOut, aData, aItemNo, sd); return;
    case TRVItemPayload::Marker: RVSaveListMarkerToRTF(aOut, aData, aItemNo, sd); return;
    case TRVItemPayload::Tab: aOut += "\\tab "; return;
    case TRVItemPayload::Table: RVSaveTableToRTF(aOut, aData, aItemNo, aLevel, sd, aDocType, aHiddenParent); return;
    case TRVItemPayload::Label: {
      auto* label = static_cast<TRVLabelItemInfo*>(it);
      // A style number outside the collection falls back to style 0, here just for the choice of
      // code page.
      const int s = label->TextStyleNo >= 0 && label->TextStyleNo < st->TextStyles.Count() ? label->TextStyleNo : 0;
      aOut += RTFEncodeTextToStringEx(label->Text, RVCharsetToCodePage(st->TextStyles[s].Charset),
                                      OptionsOf(aData) & rvrtfDuplicateUnicode, false, false, false);
      return;
    }
    case TRVItemPayload::Note: RVSaveNoteToRTF(aOut, aData, aItemNo, sd, aDocType, aHiddenParent); return;
    case TRVItemPayload::NoteReference: aOut += "\\chftn "; return;
  }
}

// ------------------------------------------------------------- table fill

void RVFillItemRTFTables(TCustomRVItemInfo& aItem, TCustomRVData& aData, TCustomRVRTFTables* aTables,
                         QList<int>* aCounts) {
  if (aItem.FillRTFTables(aTables, aCounts, aData)) return;
  switch (aItem.Payload()) {
    case TRVItemPayload::Break: AddColor(aTables, static_cast<TRVBreakItemInfo&>(aItem).Color); return;
    case TRVItemPayload::Picture: {
      auto& g = static_cast<TRVGraphicItemInfo&>(aItem);
      if (g.BorderWidth > 0) AddColor(aTables, g.BorderColor);
      return;
    }
    case TRVItemPayload::Table: {
      auto& t = static_cast<TRVTableItemInfo&>(aItem);
      AddColor(aTables, t.Colors[0]);
      if (t.BorderWidth > 0) AddColor(aTables, t.Colors[1]);
      if (t.CellBorderWidth > 0) AddColor(aTables, t.Colors[3]);
      for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c)
          if (TRVTableCellData* cell = t.Cell(r, c)) {
            AddColor(aTables, cell->Color);
            if (t.CellBorderWidth > 0) AddColor(aTables, cell->BorderColor);
            FillRTFTables(*cell, aTables, aCounts);
          }
      return;
    }
    case TRVItemPayload::Marker: {
      // A marker that restarts its numbering needs an override of its own.
      auto& m = static_cast<TRVMarkerItemInfo&>(aItem);
      const TRVStyle* st = aData.GetRVStyle();
      // The order matters: RVRTFMarkerLevel rejects a negative ListNo before it is used as an
      // index, and the size check covers the upper end.
      if (aCounts && st && m.Reset && RVRTFMarkerLevel(*st, &m) && m.ListNo < aCounts->size())
        ++(*aCounts)[m.ListNo];
      return;
    }
    case TRVItemPayload::Note:
      if (aItem.StyleNo == rvsFootnote || aItem.StyleNo == rvsEndnote)
        FillRTFTables(static_cast<TRVNoteItemInfo&>(aItem).Document(), aTables, aCounts);
      return;
    default: return;
  }
}
