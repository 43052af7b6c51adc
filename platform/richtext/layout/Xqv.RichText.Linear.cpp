/*
 * Turns a place in nested rich-text data (a data, an item, an offset) into one integer counted
 * from the start of a root data, and back. Both directions rest on the same counting: text counts
 * its length, other items one, a table its cells' contents plus separators, and a paragraph or
 * line start one more. One direction climbs from the inner data to the root, the other descends
 * from the root into cells. Lengths are recomputed at each call, so positions hold only until the
 * content changes.
 */
#include "Xqv.RichText.Linear.h"

#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"

#include <algorithm>

namespace {

bool IsText(const TCustomRVItemInfo& aItem) { return aItem.StyleNo >= 0; }

// Each cell costs one position before its content, and slots without a cell cost none. A row with
// cells "ab" and "c" takes 1 + 2 + 1 + 1 + 1 = 6.
int TableLength(const TRVTableItemInfo& aTable) {
  int n = 1;  // the end of the table
  for (int r = 0; r < aTable.RowCount(); ++r)
    for (int c = 0; c < aTable.ColCount(); ++c)
      if (const TRVTableCellData* cell = aTable.Cell(r, c)) n += 1 + RVLinearLength(*cell);
  return n;
}

int ItemLength(const TCustomRVItemInfo& aItem) {
  if (IsText(aItem)) return int(aItem.ItemText.size());
  if (auto t = dynamic_cast<const TRVTableItemInfo*>(&aItem)) return TableLength(*t);
  return 1;
}

// The break before item i: one for a paragraph or line start, none for
// the first item.
int BreakBefore(const TCustomRVData& aData, int i) { return i > 0 && aData.IsFromNewLine(i) ? 1 : 0; }

// The position of the start of item aItemNo in aData (after its break).
int ItemStart(const TCustomRVData& aData, int aItemNo) {
  int p = 0;
  for (int i = 0; i < aItemNo; ++i) p += BreakBefore(aData, i) + ItemLength(*aData.GetItem(i));
  return p + BreakBefore(aData, aItemNo);
}

// Text offsets start at 1, before the first character, so 0 and 1 both give 0. For other items any
// offset above 0 means after the item, which for a table is its whole length.
int OffsetInItem(const TCustomRVItemInfo& aItem, int aOffs) {
  const int len = ItemLength(aItem);
  if (IsText(aItem)) return std::clamp(aOffs - 1, 0, len);
  return aOffs <= 0 ? 0 : len;
}

// The start of the content of aCell inside its table.
int CellStart(const TRVTableItemInfo& aTable, const TRVTableCellData& aCell) {
  int p = 0;
  for (int r = 0; r < aTable.RowCount(); ++r)
    for (int c = 0; c < aTable.ColCount(); ++c)
      if (const TRVTableCellData* cell = aTable.Cell(r, c)) {
        if (cell == &aCell) return p + 1;
        p += 1 + RVLinearLength(*cell);
      }
  return -1;
}

TRVLinearPlace PlaceIn(TCustomRVData& aData, int aPos) {
  const int count = aData.ItemCount();
  if (count == 0) return {&aData, 0, 0};
  int start = 0;
  for (int i = 0; i < count; ++i) {
    start += BreakBefore(aData, i);
    TCustomRVItemInfo& item = *aData.GetItem(i);
    const int len = ItemLength(item);
    // A boundary shared by two items on one line resolves to the end of the earlier one, so a
    // place at the later one's start comes back as a different but equal place.
    if (aPos <= start + len || i == count - 1) {
      const int in = std::clamp(aPos - start, 0, len);
      if (IsText(item)) return {&aData, i, in + 1};
      auto table = dynamic_cast<TRVTableItemInfo*>(&item);
      if (!table || in == 0 || in == len) return {&aData, i, in == 0 ? 0 : 1};
      int p = in;
      for (int r = 0; r < table->RowCount(); ++r)
        for (int c = 0; c < table->ColCount(); ++c)
          if (TRVTableCellData* cell = table->Cell(r, c)) {
            const int cellLen = RVLinearLength(*cell);
            // With cells "ab" and "c", 3 is the end of "ab"; 4 leaves p = 1, the start of "c".
            if (p <= 1 + cellLen) return PlaceIn(*cell, p - 1);
            p -= 1 + cellLen;
          }
      return {&aData, i, 1};
    }
    start += len;
  }
  return {&aData, count - 1, aData.GetOffsAfterItem(count - 1)};
}

}  // namespace

int RVLinearLength(const TCustomRVData& aData) {
  const int count = aData.ItemCount();
  return count == 0 ? 0 : ItemStart(aData, count - 1) + ItemLength(*aData.GetItem(count - 1));
}

int RVGetLinearPosition(const TCustomRVData& aRoot, const TCustomRVData& aData, int aItemNo, int aOffs) {
  int pos = 0;
  if (aData.ItemCount() > 0) {
    const int i = std::clamp(aItemNo, 0, aData.ItemCount() - 1);
    pos = ItemStart(aData, i) + OffsetInItem(*aData.GetItem(i), aOffs);
  }
  // Up through the cells to the root: each level adds where the cell
  // starts in its table and where the table starts in its data.
  for (const TCustomRVData* d = &aData; d != &aRoot;) {
    const TCustomRVData* parent = d->GetParentData();
    auto table = dynamic_cast<const TRVTableItemInfo*>(d->GetParentItem());
    auto cell = dynamic_cast<const TRVTableCellData*>(d);
    // Answers -1 when the climb ends without meeting aRoot.
    if (!parent || !table || !cell) return -1;
    const int tableNo = parent->FindItem(table);
    const int cellStart = CellStart(*table, *cell);
    if (tableNo < 0 || cellStart < 0) return -1;
    pos += ItemStart(*parent, tableNo) + cellStart;
    d = parent;
  }
  return pos;
}

TRVLinearPlace RVLinearToPlace(TCustomRVData& aRoot, int aPos) {
  return PlaceIn(aRoot, std::clamp(aPos, 0, RVLinearLength(aRoot)));
}
