#pragma once
// Linear positions: a place in a document as one number, the count of
// characters from the start of the document. A text item counts its
// characters, any other item one, and a paragraph or line start one (the
// break before it, not before the first item). A table counts its cells in
// row order, column by column (merged-away cells left out), each cell one
// for its start and then its content, and one more for its end, so that
// "before the table", every place in its cells and "after the table" each
// have their own number. Notes, headers and footers are outside the flow.
// Positions live in links and searches, so they must survive a reload of
// the same document: they depend on the document alone, never on its layout.
class TCustomRVData;

// The count of positions after 0 in aData: its last position.
int RVLinearLength(const TCustomRVData& aData);

// The linear position of offset aOffs in item aItemNo of aData (aData is
// aRoot or a cell nested in it), counted in aRoot; -1 when aData is not in
// aRoot's flow (a note, a header or footer, another document).
int RVGetLinearPosition(const TCustomRVData& aRoot, const TCustomRVData& aData, int aItemNo, int aOffs);

// The place of a linear position in aRoot (clamped to 0 .. its length).
// Where two items meet in a line, the end of the first is answered.
struct TRVLinearPlace {
  TCustomRVData* Data = nullptr;
  int ItemNo = 0;
  int Offs = 0;
};
TRVLinearPlace RVLinearToPlace(TCustomRVData& aRoot, int aPos);
