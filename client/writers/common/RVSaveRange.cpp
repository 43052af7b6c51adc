/*
 * Turns an optional selection into a range of items and offsets inside the document, ordered,
 * clamped and trimmed, for a writer to walk from First to Last.
 */
#include "RVSaveRange.h"

#include "Xqv.RichText.Data.h"

#include <utility>

bool TRVSaveRange::ReachesEnd(const TCustomRVData& aData) const {
  return Last == aData.ItemCount() - 1 && EndOffs == aData.GetOffsAfterItem(Last);
}

bool RVGetSaveRange(const TCustomRVData& d, const TRVSaveSelection* aSelection, TRVSaveRange& r) {
  if (d.ItemCount() == 0) return false;
  if (!aSelection) {
    r.First = 0;
    r.Last = d.ItemCount() - 1;
    r.StartOffs = d.GetOffsBeforeItem(r.First);
    r.EndOffs = d.GetOffsAfterItem(r.Last);
    return true;
  }
  TRVSaveSelection s = *aSelection;
  // A selection made backwards is turned round first, so the later steps can rely on start before
  // end.
  if (s.StartItemNo > s.EndItemNo || (s.StartItemNo == s.EndItemNo && s.StartOffs > s.EndOffs)) {
    std::swap(s.StartItemNo, s.EndItemNo);
    std::swap(s.StartOffs, s.EndOffs);
  }
  if (!d.IsValidItemNo(s.StartItemNo) || !d.IsValidItemNo(s.EndItemNo)) return false;
  if (s.StartItemNo == s.EndItemNo && s.StartOffs == s.EndOffs) return false;
  r.First = s.StartItemNo;
  r.Last = s.EndItemNo;
  // Offsets beyond an item are pulled to its nearest edge.
  r.StartOffs = qBound(d.GetOffsBeforeItem(r.First), s.StartOffs, d.GetOffsAfterItem(r.First));
  r.EndOffs = qBound(d.GetOffsBeforeItem(r.Last), s.EndOffs, d.GetOffsAfterItem(r.Last));
  // An item selected only at its end (start) or only at its start (end)
  // is not part of the selection.
  if (r.First < r.Last && r.StartOffs == d.GetOffsAfterItem(r.First)) {
    // A start at offset 6 of a five-character text item selects nothing of it, so the range begins
    // before the next item instead.
    ++r.First;
    r.StartOffs = d.GetOffsBeforeItem(r.First);
  }
  if (r.Last > r.First && r.EndOffs == d.GetOffsBeforeItem(r.Last)) {
    --r.Last;
    r.EndOffs = d.GetOffsAfterItem(r.Last);
  }
  return r.First <= r.Last;
}
