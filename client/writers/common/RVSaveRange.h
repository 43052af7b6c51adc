#pragma once
// The part of a document that a writer saves: all of it, or a selection from
// an item and offset to an item and offset (text items 1 .. length + 1, other
// items 0 before and 1 after), made valid and trimmed of items that it only
// touches.
class TCustomRVData;

struct TRVSaveSelection {
  int StartItemNo = 0, StartOffs = 0, EndItemNo = 0, EndOffs = 0;
};

struct TRVSaveRange {
  int First = 0, Last = -1;         // items
  int StartOffs = 0, EndOffs = 0;   // in First and in Last
  // True when the range ends with the document's last item, all of it.
  bool ReachesEnd(const TCustomRVData& aData) const;
};

// The range of aSelection (nullptr: the whole document) in aData; false when
// there is nothing to save (an empty document, an item number outside the
// document, an empty selection).
bool RVGetSaveRange(const TCustomRVData& aData, const TRVSaveSelection* aSelection, TRVSaveRange& aRange);
