/*
 * Edits a document by replacing runs of items: an undoable edit names a range, ModifyRangeIf
 * copies it, runs the change and files the copy as a record, and undo or redo swaps the copy with
 * the live items. Records address nested documents by index path, so a change made without a
 * record must drop the history. Operations nest through a depth counter, and the outermost one
 * decides which undo group the records join. Caret and anchor share one path, and ClampCaret
 * brings them back into range after items change. Typing runs and commands are built on top of
 * these groups.
 */
#include "Xqv.RichText.Edit.h"

#include <QSet>

#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"

#include <QStringList>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// The flags that say how an item is placed after the one before it. They are exchanged as a set
// when an item takes over another's place; changing them one by one could leave, for example, a
// page break on an item that now sits in the middle of a line.
const quint32 LineFlags = rvioSameAsPrev | rvioBR | rvioPageBreakBefore | rvioClearLeft | rvioClearRight;

// A style number of 0 or more means a text item; other kinds have negative numbers. Offsets depend
// on this: text runs from 1 to length + 1, anything else from 0 to 1.
bool IsText(const TCustomRVItemInfo* aItem) { return aItem->StyleNo >= 0; }
int TextLen(const TCustomRVItemInfo* aItem) { return int(aItem->ItemText.size()); }

// Splits the text item i of aData at aOffs: the text from aOffs on becomes a
// new item right after it, on the same line, without the checkpoint.
void SplitTextItem(TCustomRVData& aData, int i, int aOffs) {
  // With "Hello" and aOffs 3 the item keeps "He" and the new one gets "llo". Callers pass an
  // offset strictly inside the text, since 1 or length + 1 would leave an empty half.
  TCustomRVItemInfo* item = aData.GetItem(i);
  TRVItemPtr right = item->Clone();
  right->ItemText = item->ItemText.mid(aOffs - 1);
  right->ItemOptions = (right->ItemOptions & ~LineFlags) | rvioSameAsPrev;
  // The checkpoint stays with the left half, so one name cannot end up on two items.
  right->Checkpoint.reset();
  item->ItemText.truncate(aOffs - 1);
  aData.InsertItem(i + 1, std::move(right));
}

// How many documents deep an item nests (a table's cells, a note's text).
int NestingOf(const TCustomRVItemInfo& aItem);
// Calls itself through the item overload below, which is why that one is declared first. A
// document of plain text gives 0, one with a simple table gives 1, and a table inside a cell of
// that table gives 2.
int NestingOf(const TCustomRVData& aData) {
  int deepest = 0;
  for (int i = 0; i < aData.ItemCount(); ++i) deepest = std::max(deepest, NestingOf(*aData.GetItem(i)));
  return deepest;
}
int NestingOf(const TCustomRVItemInfo& aItem) {
  if (const auto* t = dynamic_cast<const TRVTableItemInfo*>(&aItem)) {
    int deepest = 0;
    // Cell can answer nullptr for a grid position, so such positions are passed over.
    for (int r = 0; r < t->RowCount(); ++r)
      for (int c = 0; c < t->ColCount(); ++c)
        if (const TRVTableCellData* cell = t->Cell(r, c)) deepest = std::max(deepest, NestingOf(*cell));
    return 1 + deepest;
  }
  if (const auto* n = dynamic_cast<const TRVNoteItemInfo*>(&aItem)) return 1 + NestingOf(n->Document());
  return 0;
}
// How deep a document lies below the root.
int DepthOf(const TCustomRVData& aData) {
  // Counts the parent links: the root gives 0, a cell of a root table 1, a note inside that cell
  // 2. InsertFragment adds this to NestingOf to find the depth after an insertion.
  int depth = 0;
  for (const TCustomRVData* d = aData.GetParentData(); d; d = d->GetParentData()) ++depth;
  return depth;
}

}  // namespace

// One public operation: its records form one undo group (or join the open one).
class TRVEditor::TOpGuard {
 public:
  TOpGuard(TRVEditor& aEditor) : E(aEditor) { E.EnterOp(); }
  // Also runs while an exception passes through, so the depth counter stays balanced when an edit
  // throws.
  ~TOpGuard() { E.LeaveOp(); }

 private:
  TRVEditor& E;
};

void TRVEditor::EnterOp() {
  // Only the outermost operation decides about joining; nested ones add to whatever it set up. A
  // join needs an existing group, so with an empty undo list the operation starts a new one even
  // in group mode.
  if (FOpDepth++ == 0) {
    FOpJoined = (FGroupMode || FJoinNext) && !FUndo.empty();
    // The join request is good for one operation and is used up here.
    FJoinNext = false;
    FOpHasGroup = FOpJoined;
    // Kept for the group that PushRecord may create later. By then a first step, such as deleting
    // the selection before an insertion, may have moved the caret, and undo has to return to where
    // it was before that.
    FOpCaretBefore = FCaret;
  }
}

void TRVEditor::LeaveOp() {
  // PushRecord stores the caret as it stands at the last record. An operation that places the
  // caret after that, as InsertFragment does, gets its final position stored here for redo.
  if (--FOpDepth == 0 && FOpHasGroup && !FUndo.empty()) FUndo.back().CaretAfter = FCaret;
}

TRVEditor::TRVEditor(TRVDocumentData& aDoc) : FDoc(aDoc) {
  // The caret needs an item to stand on, so an empty document gets one empty paragraph.
  if (FDoc.ItemCount() == 0) FDoc.AddNL(QString(), 0, 0);
  FCaret.Offs = FDoc.GetOffsBeforeItem(0);
  FAnchorOffs = FCaret.Offs;
}

TRVEditor::~TRVEditor() = default;

TRVStyle& TRVEditor::Style() const { return FDoc.Style(); }

// ------------------------------------------------------------------- nesting

TCustomRVData* TRVEditor::ResolvePath(const TRVDataPath& aPath) const {
  // Walks from the root, one step per level. A step with ItemNo -1 selects the header or footer
  // slot given in Row; for a note, Row and Col are ignored. The steps (-1, 1) and (3, 0, 2) lead
  // to the footer, then to row 0, column 2 of the table that is its item 3. A path that no longer
  // fits the document answers nullptr, and callers rely on that to detect a stale caret.
  TCustomRVData* d = &FDoc;
  for (const TRVDataStep& s : aPath) {
    if (s.ItemNo == -1) {
      // Header and footer slots belong to the root, so this step is valid only at the beginning of
      // a path.
      if (d != &FDoc || s.Row < 0 || s.Row >= TRVDocumentData::HeaderFooterCount) return nullptr;
      d = FDoc.FindHeaderFooter(s.Row);
      if (!d) return nullptr;
      continue;
    }
    if (!d->IsValidItemNo(s.ItemNo)) return nullptr;
    TCustomRVItemInfo* it = d->GetItem(s.ItemNo);
    if (auto t = dynamic_cast<TRVTableItemInfo*>(it)) {
      d = t->Cell(s.Row, s.Col);
    } else if (auto n = dynamic_cast<TRVNoteItemInfo*>(it)) {
      d = &n->Document();
    } else {
      return nullptr;
    }
    if (!d) return nullptr;
  }
  return d;
}

TRVDataPath TRVEditor::PathOf(const TCustomRVData& aData) const {
  TRVDataPath path;
  const TCustomRVData* d = &aData;
  // Climbs from the data to the root and puts each step in front, so the path reads from the root
  // down. A path is stored in place of a pointer because undo can replace the nested objects by
  // copies, while the indexes still lead to the right place.
  while (d && d != &FDoc) {
    TCustomRVData* parent = d->GetParentData();
    TCustomRVItemInfo* item = d->GetParentItem();
    if (!parent) break;
    // Data with a parent but no holding item is looked up among the header and footer documents;
    // its slot number becomes the Row of the first step.
    if (!item) {
      for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
        if (FDoc.FindHeaderFooter(k) == d) path.insert(path.begin(), TRVDataStep{-1, k, -1});
      break;
    }
    TRVDataStep step{parent->FindItem(item), -1, -1};
    // For a note Row and Col stay -1, which CaretCellTable uses to tell a note step from a cell
    // step.
    if (auto t = dynamic_cast<TRVTableItemInfo*>(item))
      t->GetCellPosition(static_cast<const TRVTableCellData*>(d), step.Row, step.Col);
    path.insert(path.begin(), step);
    d = parent;
  }
  return path;
}

// A caret path that leads nowhere falls back to the root, so callers get a usable document even
// before ClampCaret has repaired the path.
TCustomRVData& TRVEditor::GetChosenData() const {
  TCustomRVData* d = ResolvePath(FCaret.Path);
  return d ? *d : FDoc;
}

// aTableItemNo counts in the data the caret is in now, so entering a table inside a cell adds a
// second step to the path.
bool TRVEditor::EditCell(int aTableItemNo, int aRow, int aCol) {
  TCustomRVData& d = GetChosenData();
  if (!d.IsValidItemNo(aTableItemNo)) return false;
  auto t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(aTableItemNo));
  if (!t || !t->Cell(aRow, aCol)) return false;
  EndTyping();
  t->EditedRow = aRow;
  t->EditedCol = aCol;
  t->Deselect();
  FCaret.Path.push_back(TRVDataStep{aTableItemNo, aRow, aCol});
  FCaret.ItemNo = 0;
  FCaret.Offs = t->Cell(aRow, aCol)->GetOffsBeforeItem(0);
  // The anchor has no path of its own. It must move along with the caret, or its old item number
  // would be read as an index into the cell.
  FAnchorItemNo = FCaret.ItemNo;
  FAnchorOffs = FCaret.Offs;
  FCurTextStyle = -1;
  return true;
}

bool TRVEditor::LeaveCell() {
  if (FCaret.Path.empty()) return false;
  EndTyping();
  TRVDataStep step = FCaret.Path.back();
  FCaret.Path.pop_back();
  TCustomRVData& d = GetChosenData();
  if (d.IsValidItemNo(step.ItemNo))
    if (auto t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(step.ItemNo))) t->EditedRow = t->EditedCol = -1;
  // Offset 1 of a non-text item lies behind it, so the caret lands after the table or note it
  // left. Leaving a header or footer gives item number -1, which the clamping turns into item 0.
  SetCaret(step.ItemNo, 1);
  return true;
}

TRVTableItemInfo* TRVEditor::GetCurrentTable(TCustomRVData** aHolder, int* aItemNo) const {
  // A table directly at the caret wins over one around it. The output arguments are written only
  // when a table is found.
  TCustomRVData& d = GetChosenData();
  if (d.IsValidItemNo(FCaret.ItemNo))
    if (auto t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(FCaret.ItemNo))) {
      if (aHolder) *aHolder = &d;
      if (aItemNo) *aItemNo = FCaret.ItemNo;
      return t;
    }
  // Goes from the innermost step outwards and resolves the path up to, but without, step k. Note
  // steps fail the table cast and are passed, so a caret in a note inside a cell still finds the
  // table around it.
  for (size_t k = FCaret.Path.size(); k-- > 0;) {
    TRVDataPath up(FCaret.Path.begin(), FCaret.Path.begin() + qsizetype(k));
    TCustomRVData* holder = ResolvePath(up);
    const TRVDataStep& s = FCaret.Path[k];
    if (holder && s.ItemNo >= 0 && holder->IsValidItemNo(s.ItemNo))
      if (auto t = dynamic_cast<TRVTableItemInfo*>(holder->GetItem(s.ItemNo))) {
        if (aHolder) *aHolder = holder;
        if (aItemNo) *aItemNo = s.ItemNo;
        return t;
      }
  }
  return nullptr;
}

// ----------------------------------------------------------- caret, selection

void TRVEditor::ClampCaret() {
  // A dead path is dropped first, because the item range below is taken from the document the path
  // leads to.
  if (!ResolvePath(FCaret.Path)) FCaret.Path.clear();
  TCustomRVData& d = GetChosenData();
  if (d.ItemCount() == 0) {
    FCaret.ItemNo = FAnchorItemNo = 0;
    FCaret.Offs = FAnchorOffs = 0;
    return;
  }
  auto clamp = [&](int& item, int& offs) {
    item = qBound(0, item, d.ItemCount() - 1);
    // The offset limits depend on the item just clamped. With item 9 of a five-item document the
    // caret moves to item 4, and its offset is then fitted to that item's text.
    offs = qBound(d.GetOffsBeforeItem(item), offs, d.GetOffsAfterItem(item));
  };
  clamp(FCaret.ItemNo, FCaret.Offs);
  clamp(FAnchorItemNo, FAnchorOffs);
}

void TRVEditor::SetSelectionBounds(int si, int so, int ei, int eo) {
  EndTyping();
  // The first pair becomes the anchor and the second the caret, so passing them in reverse order
  // gives a backward selection. Both pairs count in the current data.
  FAnchorItemNo = si;
  FAnchorOffs = so;
  FCaret.ItemNo = ei;
  FCaret.Offs = eo;
  // A text style chosen for the next typing does not survive a caret move. Code that wants to keep
  // it, such as InsertText, sets it again after placing the caret.
  FCurTextStyle = -1;
  ClampCaret();
}

void TRVEditor::GetSelectionBounds(int& si, int& so, int& ei, int& eo, bool aNormalize) const {
  si = FAnchorItemNo;
  so = FAnchorOffs;
  ei = FCaret.ItemNo;
  eo = FCaret.Offs;
  // Without normalising, the caller can see the direction from the order; with it, the start comes
  // first in document order.
  if (aNormalize && (ei < si || (ei == si && eo < so))) {
    std::swap(si, ei);
    std::swap(so, eo);
  }
}

bool TRVEditor::SelectionExists() const {
  if (FAnchorItemNo == FCaret.ItemNo) return FAnchorOffs != FCaret.Offs;
  // Two items meeting on one line: the end of one and the start of the next
  // is no selection.
  TCustomRVData& d = GetChosenData();
  // With "ab" and "cd" on one line, anchor (0, 3) and caret (1, 1) are the same place. If "cd"
  // starts a new line or paragraph, the same offsets enclose the break and do count as a
  // selection.
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  return !(ei == si + 1 && so == d.GetOffsAfterItem(si) && eo == d.GetOffsBeforeItem(ei) && d.GetItem(ei)->SameAsPrev());
}

void TRVEditor::Deselect() {
  EndTyping();
  FAnchorItemNo = FCaret.ItemNo;
  FAnchorOffs = FCaret.Offs;
}

void TRVEditor::SelectAll() {
  TCustomRVData& d = GetChosenData();
  if (d.ItemCount() == 0) return;
  SetSelectionBounds(0, d.GetOffsBeforeItem(0), d.ItemCount() - 1, d.GetOffsAfterItem(d.ItemCount() - 1));
}

void TRVEditor::SetCaret(int aItemNo, int aOffs) { SetSelectionBounds(aItemNo, aOffs, aItemNo, aOffs); }

void TRVEditor::SetCaretIn(const TCustomRVData& aData, int aItemNo, int aOffs) {
  EndTyping();
  // The path goes in first, because SetCaret clamps the item and offset against the data it leads
  // to.
  FCaret.Path = PathOf(aData);
  SetCaret(aItemNo, aOffs);
}

TCustomRVItemInfo* TRVEditor::GetCurrentItem() const {
  TCustomRVData& d = GetChosenData();
  return d.IsValidItemNo(FCaret.ItemNo) ? d.GetItem(FCaret.ItemNo) : nullptr;
}

QString TRVEditor::GetSelText() const {
  if (!SelectionExists()) return QString();
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  return GetChosenData().GetRangeText(si, so, ei, eo, 80, true);
}

int TRVEditor::CurTextStyleNo() const {
  TRVStyle& st = Style();
  // A style picked without a selection has priority, then the style of the item at the caret, then
  // the style associated with a non-text item. Anything outside the style sheet becomes style 0.
  if (FCurTextStyle >= 0 && FCurTextStyle < st.TextStyles.Count()) return FCurTextStyle;
  const TCustomRVItemInfo* it = GetCurrentItem();
  int s = !it ? 0 : (it->StyleNo >= 0 ? it->StyleNo : it->GetAssociatedTextStyleNo());
  return s >= 0 && s < st.TextStyles.Count() ? s : 0;
}

int TRVEditor::CurParaStyleNo() const {
  TCustomRVData& d = GetChosenData();
  int p = d.GetItemPara(FCaret.ItemNo);
  return p >= 0 && p < Style().ParaStyles.Count() ? p : 0;
}

void TRVEditor::MoveCaret(TRVCaretMovement aMove, bool aSelect) {
  // Ends the typing run even if the caret then stays where it was. DeleteTyped moves the caret
  // this way and therefore saves the run's kind beforehand.
  EndTyping();
  TCustomRVData& d = GetChosenData();
  int n = d.ItemCount();
  if (n == 0) return;
  int i = FCaret.ItemNo, o = FCaret.Offs;
  // Lines here are those made by paragraph starts and line breaks in the items. Wrapping on screen
  // is not known at this level, so Home and End go to the ends of the whole unwrapped line.
  auto lineStart = [&](int k) {
    while (k > 0 && !d.IsFromNewLine(k)) --k;
    return k;
  };
  auto lineEnd = [&](int k) {
    while (k + 1 < n && !d.IsFromNewLine(k + 1)) ++k;
    return k;
  };
  switch (aMove) {
    case TRVCaretMovement::rvcmLeft:
      if (o > d.GetOffsBeforeItem(i)) --o;
      else if (i > 0) {
        // On one line, the end of the previous item and the start of this one are the same place,
        // so one more position is skipped. From (1, 1) with "ab" before "cd" the caret goes to (0,
        // 2), between a and b; across a line start it stops at (0, 3), the end of the line above.
        bool newLine = d.IsFromNewLine(i);
        --i;
        o = d.GetOffsAfterItem(i) - (newLine ? 0 : 1);
      }
      break;
    case TRVCaretMovement::rvcmRight:
      if (o < d.GetOffsAfterItem(i)) ++o;
      else if (i + 1 < n) {
        ++i;
        // Mirrors the leftward step: on the same line the caret passes the first position of the
        // next item, while a new line is entered at its very start.
        o = d.GetOffsBeforeItem(i) + (d.IsFromNewLine(i) ? 0 : 1);
      }
      break;
    case TRVCaretMovement::rvcmHome: i = lineStart(i); o = d.GetOffsBeforeItem(i); break;
    case TRVCaretMovement::rvcmEnd: i = lineEnd(i); o = d.GetOffsAfterItem(i); break;
    case TRVCaretMovement::rvcmUp: {
      // Goes to the start of the line above without keeping the column; on the first line it goes
      // to the document start.
      int s = lineStart(i);
      if (s > 0) i = lineStart(s - 1);
      else i = 0;
      o = d.GetOffsBeforeItem(i);
      break;
    }
    case TRVCaretMovement::rvcmDown: {
      // On the last line there is no next start, so the caret goes to the end of that line.
      int e = lineEnd(i);
      if (e + 1 < n) { i = e + 1; o = d.GetOffsBeforeItem(i); }
      else { i = e; o = d.GetOffsAfterItem(i); }
      break;
    }
    case TRVCaretMovement::rvcmTop: i = 0; o = d.GetOffsBeforeItem(0); break;
    case TRVCaretMovement::rvcmBottom: i = n - 1; o = d.GetOffsAfterItem(i); break;
    case TRVCaretMovement::rvcmParaBeginning: i = d.GetFirstParaItem(i); o = d.GetOffsBeforeItem(i); break;
    case TRVCaretMovement::rvcmNextParaBeginning: {
      int e = d.GetLastParaItem(i);
      if (e + 1 < n) { i = e + 1; o = d.GetOffsBeforeItem(i); }
      else { i = e; o = d.GetOffsAfterItem(i); }
      break;
    }
  }
  FCaret.ItemNo = i;
  FCaret.Offs = o;
  FCurTextStyle = -1;
  // When selecting, the anchor stays behind and the moved caret stretches the selection.
  if (!aSelect) Deselect();
}

// -------------------------------------------------------------------- undo

void TRVEditor::PushRecord(TRVUndoType aType, TUndoRecord&& aRecord) {
  // Undo and redo apply records themselves and must not file new ones. A negative UndoLimit turns
  // recording off; 0 keeps an unlimited number of groups.
  if (FApplying || UndoLimit < 0) return;
  // A new edit changes the state that the redo records were made for, so their indexes can no
  // longer be used.
  FRedo.clear();
  // The first record of an operation opens the group; later ones of the same operation find
  // FOpHasGroup set and join it. The group keeps the type and the starting caret of that first
  // record.
  if (!FOpHasGroup || FUndo.empty()) {
    TUndoGroup g;
    g.Type = aType;
    g.Serial = ++FNextSerial;
    g.CaretBefore = FOpDepth > 0 ? FOpCaretBefore : FCaret;
    FUndo.push_back(std::move(g));
    FOpHasGroup = FOpDepth > 0;
    // Drops the oldest groups. With a limit of 3, the fourth group pushes out the first; the group
    // just added is at the back and stays.
    if (UndoLimit > 0)
      while (int(FUndo.size()) > UndoLimit) FUndo.erase(FUndo.begin());
  }
  FUndo.back().Records.push_back(std::move(aRecord));
  FUndo.back().CaretAfter = FCaret;
}

void TRVEditor::BeginUndoGroup(TRVUndoType aType) {
  if (UndoLimit < 0) return;
  TUndoGroup g;
  g.Type = aType;
  g.Serial = ++FNextSerial;
  g.CaretBefore = FCaret;
  FUndo.push_back(std::move(g));
  // The group is pushed empty and the next operation is told to join it. With group mode on, later
  // operations keep joining as well. A group that receives no records is ignored by CanUndo and
  // UndoAction, and removed by Undo.
  FJoinNext = true;
  // Inside a running operation the records that follow must go into this new group, since EnterOp
  // has already made its decision.
  if (FOpDepth > 0) FOpHasGroup = true;
}

void TRVEditor::SetUndoGroupMode(bool aOn) {
  FGroupMode = aOn;
  if (!aOn) FJoinNext = false;
}

bool TRVEditor::CanUndo() const {
  for (const TUndoGroup& g : FUndo)
    if (!g.Records.empty()) return true;
  return false;
}

bool TRVEditor::CanRedo() const { return !FRedo.empty(); }

TRVUndoType TRVEditor::UndoAction() const {
  // Empty groups are passed over, so the answer is the type of the group that Undo would really
  // take back.
  for (auto it = FUndo.rbegin(); it != FUndo.rend(); ++it)
    if (!it->Records.empty()) return it->Type;
  return TRVUndoType::rvutNone;
}

void TRVEditor::ClearUndo() {
  // Records find their items by index. After a change that was not recorded they would restore
  // items into the wrong places, so the unrecorded operations below call this.
  FUndo.clear();
  FRedo.clear();
  FItemModify.clear();
  EndTyping();
  // An open command can take back only what comes after.
  for (TCommandMark& m : FCommands) m = TCommandMark{FNextSerial + 1, 0};
}

void TRVEditor::ApplyRecord(TUndoRecord& r) {
  TCustomRVData* d = ResolvePath(r.Path);
  if (!d) return;
  // A record is applied by exchange: the live items come out, the stored ones go in, and the live
  // ones become the new stored copy. If one item was replaced by three, Old holds 1 and NewCount
  // is 3; after undo Old holds 3 and NewCount is 1, so applying it again is the redo. Paragraph
  // repair is off because it could alter the following item, which the record does not hold.
  TRVItemList current = d->TakeItems(r.First, r.NewCount, false);
  int restored = int(r.Old.size());
  d->InsertItems(r.First, std::move(r.Old));
  if (OnRangeChanged) OnRangeChanged(*d, r.First, r.NewCount, restored);
  r.Old = std::move(current);
  r.NewCount = restored;
}

bool TRVEditor::ApplyGroup(TUndoGroup& aGroup, bool aUndo) {
  FApplying = true;
  EndTyping();
  // Undo runs the records from last to first, redo from first to last, because the indexes of a
  // record are right only for the document state it was made in.
  if (aUndo)
    for (auto it = aGroup.Records.rbegin(); it != aGroup.Records.rend(); ++it) ApplyRecord(*it);
  else
    for (auto& r : aGroup.Records) ApplyRecord(r);
  FApplying = false;
  const TRVPosition& p = aUndo ? aGroup.CaretBefore : aGroup.CaretAfter;
  // The anchor is collapsed onto the restored caret, and both are clamped only after the items are
  // back in place.
  FCaret = p;
  Deselect();
  ClampCaret();
  FCurTextStyle = -1;
  Change();
  return true;
}

bool TRVEditor::Undo() {
  while (!FUndo.empty() && FUndo.back().Records.empty()) FUndo.pop_back();
  // Empty groups on top have just been discarded, so one call to Undo takes back a real change.
  if (FUndo.empty() || ReadOnly) return false;
  TUndoGroup g = std::move(FUndo.back());
  FUndo.pop_back();
  // The group is already out of the list and is applied as a local object; the exchange in
  // ApplyRecord has turned it into its own redo when it is stored below.
  ApplyGroup(g, true);
  FRedo.push_back(std::move(g));
  return true;
}

bool TRVEditor::Redo() {
  if (FRedo.empty() || ReadOnly) return false;
  TUndoGroup g = std::move(FRedo.back());
  FRedo.pop_back();
  ApplyGroup(g, false);
  FUndo.push_back(std::move(g));
  return true;
}

void TRVEditor::Change() {
  // The modified mark is set even while updates are held back; only the notification is
  // suppressed.
  Modified = true;
  if (FUpdateLevel == 0 && OnChange) OnChange(*this);
}

// ---------------------------------------------------------- range changes

void TRVEditor::ModifyRange(TCustomRVData& aData, int aFirst, int aCount, TRVUndoType aType,
                            const std::function<void()>& aChange) {
  // For changes that cannot turn out to be void: the result is reported as changed, so a record is
  // filed.
  ModifyRangeIf(aData, aFirst, aCount, aType, [&] {
    aChange();
    return true;
  });
}

bool TRVEditor::ModifyRangeIf(TCustomRVData& aData, int aFirst, int aCount, TRVUndoType aType,
                              const std::function<bool()>& aChange) {
  // aChange may alter, add or remove items only inside this range; anything it touches outside
  // would not come back on undo. It answers false when it left the data as it was, and then
  // neither a record nor a notification follows.
  aFirst = qBound(0, aFirst, aData.ItemCount());
  aCount = qBound(0, aCount, aData.ItemCount() - aFirst);
  TOpGuard op(*this);
  TUndoRecord rec;
  const bool record = !FApplying && UndoLimit >= 0;
  // The copy is also what puts the range back when the change fails half-way.
  if (!FApplying) {
    rec.Path = PathOf(aData);
    rec.First = aFirst;
    rec.Old = aData.CopyItems(aFirst, aCount);
  }
  const int before = aData.ItemCount();
  bool changed = false;
  try {
    changed = aChange();
  } catch (...) {
    if (!FApplying) {
      // How many items the range holds at the moment of failure: with a range of 2 in a document
      // that grew from 10 to 11 items, 3 are taken out before the copy goes back.
      const int now = qBound(0, aCount + (aData.ItemCount() - before), aData.ItemCount() - aFirst);
      aData.TakeItems(aFirst, now, false);
      const int restored = int(rec.Old.size());
      aData.InsertItems(aFirst, std::move(rec.Old));
      if (OnRangeChanged) OnRangeChanged(aData, aFirst, now, restored);
      ClampCaret();
    }
    throw;
  }
  if (!changed) return false;
  // A cell, a note or the root may not stay empty. The filler paragraph is added before the count
  // is taken below, so it is part of the record and undo removes it again.
  if (aData.ItemCount() == 0 && (aData.GetParentItem() || &aData == &FDoc)) aData.AddNL(QString(), 0, 0);
  // The new length of the range follows from the growth of the document: a range of 2 in a
  // document going from 10 to 13 items now covers 5.
  const int newCount = aCount + (aData.ItemCount() - before);
  if (record) {
    rec.NewCount = newCount;
    PushRecord(aType, std::move(rec));
  }
  if (OnRangeChanged) OnRangeChanged(aData, aFirst, aCount, newCount);
  Change();
  return true;
}

bool TRVEditor::InsertItemsAt(TCustomRVData& aData, int aIndex, TRVItemList&& aItems) {
  if (!CanChange() || aItems.empty()) return false;
  aIndex = qBound(0, aIndex, aData.ItemCount());
  auto items = std::make_shared<TRVItemList>(std::move(aItems));
  // The recorded range is empty, so undoing it amounts to removing the inserted items.
  ModifyRange(aData, aIndex, 0, TRVUndoType::rvutInsert, [&] { aData.InsertItems(aIndex, std::move(*items)); });
  return true;
}

bool TRVEditor::DeleteItemsAt(TCustomRVData& aData, int aFirst, int aCount) {
  if (!CanChange() || aFirst < 0 || aFirst >= aData.ItemCount() || aCount <= 0) return false;
  aCount = qMin(aCount, aData.ItemCount() - aFirst);
  // The item after the range may take over the paragraph start.
  int span = aCount + (aFirst + aCount < aData.ItemCount() ? 1 : 0);
  // Deleting items 2 and 3 of six records three items, 2 to 4, because the repair can turn item 4
  // into a paragraph start and undo must give it its old flags back.
  ModifyRange(aData, aFirst, span, TRVUndoType::rvutDelete, [&] { aData.DeleteItems(aFirst, aCount, true); });
  ClampCaret();
  return true;
}

bool TRVEditor::ReplaceItemsAt(TCustomRVData& aData, int aFirst, int aCount, TRVItemList&& aItems) {
  if (!CanChange() || aFirst < 0 || aFirst > aData.ItemCount()) return false;
  aCount = qBound(0, aCount, aData.ItemCount() - aFirst);
  auto items = std::make_shared<TRVItemList>(std::move(aItems));
  ModifyRange(aData, aFirst, aCount, TRVUndoType::rvutModifyItem, [&] {
    // Paragraph repair stays off: the new items bring their own flags, and the item after the
    // range is not in the record. An empty aItems makes this a plain removal.
    aData.TakeItems(aFirst, aCount, false);
    aData.InsertItems(aFirst, std::move(*items));
  });
  ClampCaret();
  return true;
}

void TRVEditor::SetItemTagEd(TCustomRVData& d, int i, const QString& aTag) {
  if (!CanChange() || !d.IsValidItemNo(i)) return;
  ModifyRange(d, i, 1, TRVUndoType::rvutTag, [&] { d.GetItem(i)->Tag = aTag; });
}

void TRVEditor::SetItemTextEd(TCustomRVData& d, int i, const QString& aText) {
  if (!CanChange() || !d.IsValidItemNo(i)) return;
  ModifyRange(d, i, 1, TRVUndoType::rvutModifyItem, [&] { d.GetItem(i)->ItemText = aText; });
  // The new text may be shorter than the caret's offset in the old one.
  ClampCaret();
}

bool TRVEditor::SetItemExtraIntPropertyEd(TCustomRVData& d, int i, int aProp, int aValue) {
  if (!CanChange() || !d.IsValidItemNo(i)) return false;
  // The item itself answers whether it took the property; if it refuses, no undo step appears.
  return ModifyRangeIf(d, i, 1, TRVUndoType::rvutModifyItem,
                       [&] { return d.GetItem(i)->SetExtraIntProperty(aProp, aValue); });
}

bool TRVEditor::SetItemExtraStrPropertyEd(TCustomRVData& d, int i, int aProp, const QString& aValue) {
  if (!CanChange() || !d.IsValidItemNo(i)) return false;
  return ModifyRangeIf(d, i, 1, TRVUndoType::rvutModifyItem,
                       [&] { return d.GetItem(i)->SetExtraStrProperty(aProp, aValue); });
}

bool TRVEditor::SetItemExtraStrPropertyExEd(TCustomRVData& d, int i, int aProp, const QString& aValue) {
  if (!CanChange() || !d.IsValidItemNo(i)) return false;
  return ModifyRangeIf(d, i, 1, TRVUndoType::rvutModifyItem,
                       [&] { return d.GetItem(i)->SetExtraStrPropertyEx(aProp, aValue); });
}

bool TRVEditor::SetItemVAlignEd(TCustomRVData& d, int i, TRVVAlign aVAlign) {
  // Text items are refused; vertical alignment is set here for non-text items only.
  if (!CanChange() || !d.IsValidItemNo(i) || d.GetItemStyle(i) >= 0) return false;
  ModifyRange(d, i, 1, TRVUndoType::rvutModifyItem, [&] { d.GetItem(i)->VAlign = aVAlign; });
  return true;
}

void TRVEditor::SetCheckpointInfoEd(TCustomRVData& d, int i, const QString& aTag, const QString& aName,
                                    bool aRaiseEvent) {
  if (!CanChange() || !d.IsValidItemNo(i)) return;
  ModifyRange(d, i, 1, TRVUndoType::rvutCheckpoint, [&] { d.SetCheckpointInfo(i, aTag, aName, aRaiseEvent); });
}

void TRVEditor::RemoveCheckpointEd(TCustomRVData& d, int i) {
  if (!CanChange() || !d.IsValidItemNo(i) || !d.GetItemCheckpoint(i)) return;
  ModifyRange(d, i, 1, TRVUndoType::rvutCheckpoint, [&] { d.RemoveCheckpoint(i); });
}

void TRVEditor::SetBRToItemEd(TCustomRVData& d, int i, bool aBR) {
  // The first item of a document has to start a paragraph, so it cannot become a line break.
  if (!CanChange() || !d.IsValidItemNo(i) || i == 0) return;
  // Found before the flags change, since afterwards the paragraph may begin or end elsewhere. The
  // items up to its end go along with item i, so they are recorded too.
  int last = d.GetLastParaItem(i);
  ModifyRange(d, i, last - i + 1, TRVUndoType::rvutPara, [&] {
    TCustomRVItemInfo* it = d.GetItem(i);
    it->SetOption(rvioSameAsPrev, false);
    // With aBR the item starts a new line of the paragraph before it; without it, neither flag is
    // left and the item starts a paragraph of its own.
    it->SetOption(rvioBR, aBR);
    // The items of the line now belong to the paragraph they join (or start).
    int para = aBR ? d.GetItemPara(i - 1) : it->ParaNo;
    for (int k = i; k <= last; ++k) d.GetItem(k)->ParaNo = para;
  });
}

bool TRVEditor::SetCurrentItemExtraIntProperty(int aProp, int aValue) {
  return SetItemExtraIntPropertyEd(GetChosenData(), FCaret.ItemNo, aProp, aValue);
}

bool TRVEditor::SetCurrentItemExtraStrProperty(int aProp, const QString& aValue) {
  return SetItemExtraStrPropertyEd(GetChosenData(), FCaret.ItemNo, aProp, aValue);
}

bool TRVEditor::SetCurrentItemExtraStrPropertyEx(int aProp, const QString& aValue) {
  return SetItemExtraStrPropertyExEd(GetChosenData(), FCaret.ItemNo, aProp, aValue);
}

void TRVEditor::SetCurrentItemVAlign(TRVVAlign aVAlign) { SetItemVAlignEd(GetChosenData(), FCaret.ItemNo, aVAlign); }

TRVVAlign TRVEditor::GetCurrentItemVAlign() const {
  const TCustomRVItemInfo* it = GetCurrentItem();
  return it ? it->VAlign : TRVVAlign::rvvaBaseline;
}

bool TRVEditor::SetCurrentPictureInfo(const QString& aName, const QByteArray& aGraphicData,
                                      const QString& aGraphicFormat) {
  TCustomRVData& d = GetChosenData();
  const int i = FCaret.ItemNo;
  if (!CanChange() || !d.IsValidItemNo(i) || !dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(i))) return false;
  ModifyRange(d, i, 1, TRVUndoType::rvutModifyItem, [&] {
    auto* pic = static_cast<TRVGraphicItemInfo*>(d.GetItem(i));
    pic->ItemText = aName;
    pic->GraphicData = aGraphicData;
    pic->GraphicFormat = aGraphicFormat;
    // Otherwise the item would go on naming the file of the picture it had before.
    pic->ImageFileName.clear();
  });
  return true;
}

int TRVEditor::GetHyperlinkStyleNo(int aStyleNo) {
  TRVStyle& style = Style();
  int no = aStyleNo < 0 ? CurTextStyleNo() : aStyleNo;
  if (no < 0 || no >= style.TextStyles.Count()) no = 0;
  if (style.TextStyles.Count() == 0) return 0;
  // Works on a copy, so the original style stays unchanged. A style that already looks like a link
  // was to be returned as it is; otherwise an equal style is reused if the sheet has one, and
  // repeated calls do not pile up duplicates.
  TFontInfo link = style.TextStyles[no];
  if (link.Jump && link.IsUnderlined() && link.Color == TRVColor(0xFF0000)) return no;
  link.Jump = true;
  link.Color = TRVColor(0xFF0000);  // blue, written 0xBBGGRR
  link.Style |= fsUnderline;
  link.Standard = false;
  return style.TextStyles.FindOrAdd(link);
}

// --------------------------------------------------------------- deletion

bool TRVEditor::DeleteSelection() {
  if (!CanChange() || !SelectionExists()) return false;
  TCustomRVData& d = GetChosenData();
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  const int n = d.ItemCount();
  // The range covers the selected items and one more, because the item after them may change its
  // place or flags. For items 2 to 4 of ten, end is 6 and item 5 is the follower.
  const int end = qMin(n, ei + 2);
  bool firstKept = false;
  int caretOffs = 0;
  ModifyRange(d, si, end - si, TRVUndoType::rvutDelete, [&] {
    TRVItemList range = d.TakeItems(si, end - si, false);
    // These pointers stay good while the list entries are moved about, because moving an owner
    // does not move the item it owns.
    TCustomRVItemInfo* first = range[0].get();
    TCustomRVItemInfo* last = range[size_t(ei - si)].get();
    TRVItemPtr follower = ei + 1 < n ? std::move(range.back()) : nullptr;
    const quint32 firstFlags = first->ItemOptions & LineFlags;
    const int firstPara = first->ParaNo;
    const bool firstStartsLine = si == 0 || !first->SameAsPrev();
    TRVItemList out;
    bool lastKept = false;
    // With "Hello" selected from 2 to 4, left(1) gives "H" and mid(3) gives "lo", so "Hlo" remains
    // with the caret at 2.
    if (si == ei && IsText(first)) {
      // Inside one text item: the text around the selection stays.
      first->ItemText = first->ItemText.left(so - 1) + first->ItemText.mid(eo - 1);
      firstKept = true;
      caretOffs = so;
      out.push_back(std::move(range[0]));
    } else {
      // The part of the first item before the selection, and the part of the
      // last item after it.
      firstKept = IsText(first) ? so > 1 : so >= 1;
      // A text item stays if there is text before the selection, another item if the selection
      // begins behind it. The caret then goes to the end of what is left.
      if (firstKept) {
        if (IsText(first)) first->ItemText.truncate(so - 1);
        caretOffs = IsText(first) ? so : 1;
        out.push_back(std::move(range[0]));
      }
      // A text item stays if text remains after the selection, another item if the selection ends
      // in front of it. A single non-text item selected from 0 to 1 passes neither test, so it is
      // not kept twice.
      lastKept = IsText(last) ? eo < TextLen(last) + 1 : eo < 1;
      if (lastKept) {
        if (IsText(last)) last->ItemText = last->ItemText.mid(eo - 1);
        last->Checkpoint.reset();
        // Both remainders meet on one line, which removes the break between them. Selecting from
        // (0, 2) to (1, 3) over the paragraphs "One" and "Two" leaves "O" and "o" side by side in
        // the first paragraph's style.
        if (firstKept) {
          last->ItemOptions = (last->ItemOptions & ~LineFlags) | rvioSameAsPrev;
          last->ParaNo = out.front()->ParaNo;
        } else {
          // Nothing is left of the first item, so the remainder steps into its place and inherits
          // its line start, page break and paragraph style.
          last->ItemOptions = (last->ItemOptions & ~LineFlags) | firstFlags;
          last->ParaNo = firstPara;
        }
        out.push_back(std::move(range[size_t(ei - si)]));
      }
    }
    // Three cases remain: the rest of the line moves up, an emptied line keeps an empty text item,
    // or, when the first item stood behind others on its line, nothing needs to be put in its
    // place.
    if (!firstKept && !lastKept) {
      if (follower && follower->SameAsPrev()) {
        // The rest of the last line moves up into the first line's place.
        follower->ItemOptions = (follower->ItemOptions & ~LineFlags) | firstFlags;
        follower->ParaNo = firstPara;
      } else if (firstStartsLine) {
        // The emptied line stays, as an empty text in the current style.
        auto empty = std::make_unique<TRVTextItemInfo>(CurTextStyleNo());
        empty->ItemOptions = firstFlags;
        empty->ParaNo = firstPara;
        out.push_back(std::move(empty));
        // Offset 1 is the only position in an empty text item.
        caretOffs = 1;
      }
    }
    if (follower) {
      // Content after a full-width item, or a full-width item or marker after
      // content, starts its own paragraph.
      if (!out.empty() && follower->SameAsPrev() &&
          (RVIsFullWidth(out.back().get()) || RVIsFullWidth(follower.get()) || follower->StyleNo == rvsListMarker))
        follower->SetOption(rvioSameAsPrev, false);
      out.push_back(std::move(follower));
    }
    d.InsertItems(si, std::move(out));
  });
  // Without a remainder at the front, the caret goes before whatever now stands at si; if the
  // deletion reached the end of the document, it goes behind the last item.
  if (firstKept || caretOffs == 1) SetCaret(si, caretOffs);
  else if (si < d.ItemCount()) SetCaret(si, d.GetOffsBeforeItem(si));
  else SetCaret(d.ItemCount() - 1, d.GetOffsAfterItem(d.ItemCount() - 1));
  return true;
}

// -------------------------------------------------------------- insertion

bool TRVEditor::InsertFragment(TRVItemList&& aItems) {
  if (!CanChange() || aItems.empty()) return false;
  // Documents nest only as deep as the native stream reads them back: a
  // table inserted deeper would make the topic unreadable once saved.
  int nesting = 0;
  for (const TRVItemPtr& it : aItems) nesting = std::max(nesting, NestingOf(*it));
  // A caret in a cell of a root table has depth 1, so inserting a simple table there counts as 2.
  // The test comes before the selection is deleted, so a refusal leaves the document untouched.
  if (nesting > 0 && DepthOf(GetChosenData()) + nesting > RVMaxNestingDepth) return false;
  // Puts the deletion of the selection and the insertion into one undo step.
  TOpGuard op(*this);
  if (SelectionExists()) DeleteSelection();
  TCustomRVData& d = GetChosenData();
  if (d.ItemCount() == 0) d.AddNL(QString(), 0, 0);
  const int i = FCaret.ItemNo, o = FCaret.Offs;
  const int count = int(aItems.size());
  auto items = std::make_shared<TRVItemList>(std::move(aItems));
  int lastInserted = 0;
  // The item at the caret and the next one are recorded, because the item after the fragment may
  // have to start a paragraph. Three items placed inside a text turn these 2 into 6: left half,
  // three items, right half and the next item.
  ModifyRange(d, i, qMin(2, d.ItemCount() - i), TRVUndoType::rvutInsert, [&] {
    TCustomRVItemInfo* cur = d.GetItem(i);
    TRVItemList& frag = *items;
    TCustomRVItemInfo* head = frag.front().get();
    const int curPara = d.GetItemPara(i);
    int pos;
    bool joinLine;
    // The fragment can land inside a text, before an item or behind one. Inside, the text is split
    // first and the fragment goes between the halves.
    if (IsText(cur) && o > 1 && o < TextLen(cur) + 1) {
      SplitTextItem(d, i, o);
      pos = i + 1;
      joinLine = true;
    } else if (o <= d.GetOffsBeforeItem(i)) {
      pos = i;
      // The head of the fragment takes over the line start, and any page break, of the item it is
      // put before; that item then follows on the same line.
      head->ItemOptions = (head->ItemOptions & ~LineFlags) | (cur->ItemOptions & LineFlags);
      if (!cur->SameAsPrev() && !cur->BR()) head->ParaNo = cur->ParaNo;
      joinLine = false;
      if (IsText(cur) && cur->ItemText.isEmpty() && !cur->Checkpoint) {
        // An empty paragraph takes the fragment in place of its empty text.
        d.TakeItems(i, 1, false);
      } else {
        cur->ItemOptions = (cur->ItemOptions & ~LineFlags) | rvioSameAsPrev;
      }
      // The first item of a document may neither continue a line nor be a mere line break.
      if (i == 0) head->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
    } else {
      pos = i + 1;
      joinLine = true;
    }
    if (joinLine) {
      head->ItemOptions = (head->ItemOptions & ~LineFlags) | rvioSameAsPrev;
      head->ParaNo = curPara;
    }
    // The first paragraph of the fragment joins the paragraph it lands in.
    for (auto& it : frag) {
      // Lines begun by a line break still belong to the first paragraph; the loop ends at the
      // first item that starts a new one, and later paragraphs keep their styles.
      if (&it != &frag.front() && !it->SameAsPrev() && !it->BR()) break;
      it->ParaNo = joinLine ? curPara : head->ParaNo;
    }
    // Markers and full-width items start their own paragraph.
    if (head->SameAsPrev() && (RVIsFullWidth(head) || head->StyleNo == rvsListMarker)) {
      head->SetOption(rvioSameAsPrev, false);
      head->ParaNo = qMax(0, head->ParaNo);
    }
    // Read here because the list is moved into the document below.
    TCustomRVItemInfo* tail = frag.back().get();
    bool tailFull = RVIsFullWidth(tail);
    d.InsertItems(pos, std::move(frag));
    // For a fragment of 3 put at index 4, the last inserted item is 6.
    lastInserted = pos + count - 1;
    if (lastInserted + 1 < d.ItemCount()) {
      TCustomRVItemInfo* after = d.GetItem(lastInserted + 1);
      // Text that followed on the line must not continue behind a table or horizontal line, nor
      // such an item continue behind text.
      if (after->SameAsPrev() && (tailFull || RVIsFullWidth(after))) after->SetOption(rvioSameAsPrev, false);
    }
  });
  // Still inside the guard, so this position becomes the caret that redo restores.
  SetCaret(lastInserted, d.GetOffsAfterItem(lastInserted));
  return true;
}

bool TRVEditor::InsertText(const QString& aText, bool aCaretBefore) {
  if (!CanChange() || aText.isEmpty()) return false;
  const int style = CurTextStyleNo();
  if (ExtendTextAtCaret(aText, style, aCaretBefore)) return true;
  // The temporary document shares the style sheet, so the style numbers of its items mean the same
  // in the target. It also turns tabs and line ends into the proper items.
  TRVDocumentData temp(FDoc.StylePtr());
  temp.AddTextNL(aText, style, CurParaStyleNo(), CurParaStyleNo());
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  bool ok = InsertFragment(temp.TakeItems(0, temp.ItemCount(), false));
  // Placing the caret has cleared the chosen style; it is set again so that typing goes on in it
  // even if the item at the caret has another one.
  FCurTextStyle = style;
  if (ok && aCaretBefore) SetCaret(si, so);
  return ok;
}

// Typing into a text item in its own style: the run grows in place, one item
// changed, instead of splitting it around a new item (which would break the
// document into ever more items and move every later paragraph's index in
// the layout on each key). Text that makes tab items or new paragraphs, a
// selection, or a caret on another kind of item or another style go through
// the general fragment insertion.
bool TRVEditor::ExtendTextAtCaret(const QString& aText, int aStyleNo, bool aCaretBefore) {
  if (SelectionExists()) return false;
  for (QChar c : aText)
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) return false;
  TCustomRVData& d = GetChosenData();
  const int i = FCaret.ItemNo, o = FCaret.Offs;
  if (!d.IsValidItemNo(i)) return false;
  TCustomRVItemInfo* item = d.GetItem(i);
  // The caret must be in a text item of exactly this style, at any offset from before its first
  // character to behind its last.
  if (!IsText(item) || item->StyleNo != aStyleNo || o < 1 || o > TextLen(item) + 1) return false;
  ModifyRange(d, i, 1, TRVUndoType::rvutInsert, [&] { item->ItemText.insert(o - 1, aText); });
  // Typing "ab" at offset 3 puts the caret at 5. The style is set afterwards because SetCaret
  // clears it.
  SetCaret(i, aCaretBefore ? o : o + int(aText.size()));
  FCurTextStyle = aStyleNo;
  return true;
}

// ------------------------------------------------------------------ typing

namespace {

// Blanks, tabs and line ends (QChar counts the no-break space and the
// paragraph and line separators among them).
bool EndsWord(QChar c) { return c.isSpace(); }

}  // namespace

qint64 TRVEditor::Now() const {
  // A supplied clock replaces the steady clock, which does not jump when the system time is
  // changed. The unit is milliseconds in both cases.
  if (Clock) return Clock();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool TRVEditor::ContinuesTyping(int aKind, bool aWordStart, const TRVPosition& aCaret, int aStyle) const {
  // The kinds are 1 for typing, 2 for deleting backwards and 3 for deleting forwards. The serial
  // check makes sure that the group on top is still the one the run wrote to, since another edit
  // may have added a group in between.
  if (FTypeKind != aKind || FUndo.empty() || FUndo.back().Serial != FTypeSerial || FGroupMode) return false;
  if (!(aCaret == FTypeCaret) || aStyle != FTypeStyle) return false;
  const qint64 now = Now();
  // The run also ends if the clock went backwards. A negative pause setting counts as 0.
  if (now < FTypeTime || now - FTypeTime > qint64(qMax(0, TypingPauseMs))) return false;
  // A word that ended (its blank typed or deleted) and a new one begun.
  return !(FTypeWordEnd && aWordStart);
}

void TRVEditor::TypingDone(int aKind, bool aWordEnd) {
  // Inside a command the typed text belongs to the command's group, so no run is kept that later
  // typing could join.
  if (FUndo.empty() || FOpDepth > 0) {
    FTypeKind = 0;
    return;
  }
  FTypeKind = aKind;
  FTypeSerial = FUndo.back().Serial;
  // The next keystroke joins only if it finds the caret exactly here.
  FTypeCaret = FCaret;
  FTypeStyle = CurTextStyleNo();
  FTypeTime = Now();
  FTypeWordEnd = aWordEnd;
}

bool TRVEditor::TypeText(const QString& aText) {
  if (!CanChange() || aText.isEmpty()) return false;
  // Typing over a selection starts a step of its own.
  const bool join = !SelectionExists() && ContinuesTyping(1, !EndsWord(aText.front()), FCaret, CurTextStyleNo());
  const bool wordEnd = EndsWord(aText.back());
  FJoinNext = join;
  const bool done = InsertText(aText);
  // InsertText may give up before an operation has used the request; left set, it would make some
  // later, unrelated edit join this group.
  FJoinNext = false;
  if (done) TypingDone(1, wordEnd);
  else EndTyping();
  return done;
}

bool TRVEditor::DeleteTyped(bool aForward) {
  if (!CanChange()) return false;
  const int kind = aForward ? 3 : 2;
  if (SelectionExists()) {
    // A selection goes as a step of its own.
    const bool done = DeleteSelection();
    EndTyping();
    return done;
  }
  // The selecting move below ends the run, so its kind, caret and style are saved first and the
  // kind is put back before the run is judged.
  const int runKind = FTypeKind;
  const TRVPosition at = FCaret;
  const int style = CurTextStyleNo();
  // The selection of the character to delete is no caret move of the
  // author's: the run is judged from where the caret was.
  MoveCaret(aForward ? TRVCaretMovement::rvcmRight : TRVCaretMovement::rvcmLeft, true);
  // At the very start or end of the document the caret cannot move, so there is nothing to delete.
  if (!SelectionExists()) return false;
  const QString gone = GetSelText();
  // Crossing a paragraph end selects the break itself, whose text is a line end and counts as
  // blank.
  const bool blank = !gone.isEmpty() && std::all_of(gone.begin(), gone.end(), EndsWord);
  FTypeKind = runKind;
  FJoinNext = ContinuesTyping(kind, !blank, at, style);
  const bool done = DeleteSelection();
  FJoinNext = false;
  if (done) TypingDone(kind, blank);
  else EndTyping();
  return done;
}

// ---------------------------------------------------------------- commands

void TRVEditor::BeginCommand() {
  // Keeps one operation open until EndCommand, so the edits made in between share a group. The
  // mark notes how much of the undo list existed before.
  EnterOp();
  TCommandMark m;
  if (!FUndo.empty()) {
    m.Serial = FUndo.back().Serial;
    m.Records = FUndo.back().Records.size();
  }
  FCommands.push_back(m);
}

void TRVEditor::EndCommand(bool aFailed) {
  if (FCommands.empty()) return;
  const TCommandMark m = FCommands.back();
  FCommands.pop_back();
  if (aFailed) {
    // Back to the state before the command: its records, last first.
    FApplying = true;
    // With a mark of group 5 holding 2 records, groups 7 and 6 are taken back completely and
    // removed, and group 5 is cut down to its first 2 records. The records are dropped and do not
    // become available for redo.
    while (!FUndo.empty() && FUndo.back().Serial >= m.Serial) {
      TUndoGroup& g = FUndo.back();
      const bool older = g.Serial == m.Serial;
      const size_t keep = older ? m.Records : 0;
      while (g.Records.size() > keep) {
        ApplyRecord(g.Records.back());
        g.Records.pop_back();
      }
      if (older) break;
      FUndo.pop_back();
    }
    FApplying = false;
    // The saved caret belongs to the outermost operation; a failed inner command keeps the current
    // caret and merely has it clamped.
    if (FOpDepth == 1) FCaret = FOpCaretBefore;
    Deselect();
    ClampCaret();
    FCurTextStyle = -1;
  }
  LeaveOp();
  if (aFailed) Change();
}

// The count of exceptions in flight is compared at both ends. A higher count at the end means that
// the command is being left by an exception and is rolled back; one already in flight at the start
// does not count as a failure.
TRVEditor::TCommand::TCommand(TRVEditor& anEditor) : E(anEditor), FExceptions(std::uncaught_exceptions()) {
  E.BeginCommand();
}

TRVEditor::TCommand::~TCommand() { E.EndCommand(std::uncaught_exceptions() > FExceptions); }

bool TRVEditor::InsertStringTag(const QString& aText, const QString& aTag) {
  if (!CanChange() || aText.isEmpty()) return false;
  TRVDocumentData temp(FDoc.StylePtr());
  temp.AddTextNL(aText, CurTextStyleNo(), CurParaStyleNo(), CurParaStyleNo(), false, aTag);
  // Goes straight to the fragment insertion: growing the text item at the caret would give the new
  // text that item's tag in place of aTag.
  return InsertFragment(temp.TakeItems(0, temp.ItemCount(), false));
}

bool TRVEditor::InsertItem(const QString& aName, TRVItemPtr aItem) {
  if (!CanChange() || !aItem) return false;
  aItem->ItemText = aName;
  aItem->ParaNo = CurParaStyleNo();
  aItem->ItemOptions &= ~LineFlags;
  // The item itself moves into the document, not a copy, so the pointer stays valid after the list
  // is given away and finds the item's final index.
  TCustomRVItemInfo* raw = aItem.get();
  TRVItemList list;
  list.push_back(std::move(aItem));
  if (!InsertFragment(std::move(list))) return false;
  TCustomRVData& d = GetChosenData();
  int i = d.FindItem(raw);
  if (i >= 0) raw->Inserted(&d, i);
  return true;
}

bool TRVEditor::InsertRVFFromStreamEd(const QByteArray& aBytes, QString* aError) {
  if (!CanChange()) return false;
  TRVItemList items;
  // The bytes are read completely before the document is touched, so unreadable data changes
  // nothing.
  if (!RVReadFragment(FDoc, aBytes, items, aError)) return false;
  if (items.empty()) return false;
  return InsertFragment(std::move(items));
}

TRVTableItemInfo* TRVEditor::CaretCellTable(TCustomRVData** aHolder, int* anItemNo, int* aRow) const {
  if (FCaret.Path.empty()) return nullptr;
  const TRVDataStep& s = FCaret.Path.back();
  // A header or footer step has ItemNo -1 and a note step has Row -1. Unlike GetCurrentTable, this
  // looks at the innermost step alone, so a caret in a note inside a cell gives no table.
  if (s.ItemNo < 0 || s.Row < 0) return nullptr;
  TCustomRVData* holder = ResolvePath(TRVDataPath(FCaret.Path.begin(), FCaret.Path.end() - 1));
  if (!holder || !holder->IsValidItemNo(s.ItemNo)) return nullptr;
  auto* t = dynamic_cast<TRVTableItemInfo*>(holder->GetItem(s.ItemNo));
  if (!t || s.Row >= t->RowCount()) return nullptr;
  if (aHolder) *aHolder = holder;
  if (anItemNo) *anItemNo = s.ItemNo;
  if (aRow) *aRow = s.Row;
  return t;
}

bool TRVEditor::CurrentRowPageBreak() const {
  int row = -1;
  const TRVTableItemInfo* t = CaretCellTable(nullptr, nullptr, &row);
  return t && t->Row(row).PageBreakBefore;
}

bool TRVEditor::InsertPageBreak() {
  if (!CanChange()) return false;
  TCustomRVData* holder = nullptr;
  int itemNo = -1, row = -1;
  // Inside a table the break goes before the caret's row, elsewhere before the caret's paragraph.
  // The record then holds a copy of the whole table.
  if (CaretCellTable(&holder, &itemNo, &row)) {
    ModifyRange(*holder, itemNo, 1, TRVUndoType::rvutInsertPageBreak, [&] {
      static_cast<TRVTableItemInfo*>(holder->GetItem(itemNo))->Row(row).PageBreakBefore = true;
    });
    return true;
  }
  TCustomRVData& d = GetChosenData();
  int f = d.GetFirstParaItem(FCaret.ItemNo);
  ModifyRange(d, f, 1, TRVUndoType::rvutInsertPageBreak, [&] { d.GetItem(f)->SetOption(rvioPageBreakBefore, true); });
  return true;
}

void TRVEditor::RemoveCurrentPageBreak() {
  if (!CanChange()) return;
  TCustomRVData& d = GetChosenData();
  int f = d.GetFirstParaItem(FCaret.ItemNo);
  // The paragraph's own break is removed first; the row's break is looked at only if the paragraph
  // has none.
  if (d.PageBreaksBeforeItems(f)) {
    ModifyRange(d, f, 1, TRVUndoType::rvutRemovePageBreak,
                [&] { d.GetItem(f)->SetOption(rvioPageBreakBefore, false); });
    return;
  }
  TCustomRVData* holder = nullptr;
  int itemNo = -1, row = -1;
  TRVTableItemInfo* t = CaretCellTable(&holder, &itemNo, &row);
  if (!t || !t->Row(row).PageBreakBefore) return;
  ModifyRange(*holder, itemNo, 1, TRVUndoType::rvutRemovePageBreak, [&] {
    static_cast<TRVTableItemInfo*>(holder->GetItem(itemNo))->Row(row).PageBreakBefore = false;
  });
}

// --------------------------------------------------------- not undoable

bool TRVEditor::InsertRVFFromStream(const QByteArray& aBytes, int aIndex, QString* aError) {
  if (!RVInsertFromBytes(FDoc, aIndex, aBytes, aError)) return false;
  // The insertion has shifted the items without a record, so the stored indexes no longer fit.
  ClearUndo();
  ClampCaret();
  return true;
}

bool TRVEditor::InsertDetachedRVF(TRVDetachedStream& aStream, const QByteArray& aBytes, int aIndex, QString* aError) {
  if (!RVInsertDetached(FDoc, aIndex, aStream, aBytes, aError)) return false;
  ClearUndo();
  ClampCaret();
  return true;
}

bool TRVEditor::LoadRVF(const QByteArray& aBytes, QString* aError) {
  if (!RVLoadFromBytes(FDoc, aBytes, aError)) return false;
  ClearUndo();
  if (FDoc.ItemCount() == 0) FDoc.AddNL(QString(), 0, 0);
  // The old path is discarded before the caret is placed; it might otherwise happen to lead into a
  // cell of the new document.
  FCaret = TRVPosition();
  SetCaret(0, FDoc.GetOffsBeforeItem(0));
  return true;
}

void TRVEditor::Clear() {
  FDoc.Clear();
  FDoc.AddNL(QString(), 0, 0);
  ClearUndo();
  FCaret = TRVPosition();
  // Offset 1 is the start of the empty text item just added.
  SetCaret(0, 1);
}

void TRVEditor::NormalizeDocument() {
  FDoc.Normalize(0);
  if (FDoc.ItemCount() == 0) FDoc.AddNL(QString(), 0, 0);
  // Normalising merges and removes items, which shifts the indexes that the records use.
  ClearUndo();
  ClampCaret();
}

void TRVEditor::DeleteUnusedStyles(bool aTextStyles, bool aParaStyles, bool aListStyles) {
  // Undo records hold items that are not in the document but may return to it. They are handed
  // over so that their styles are kept and their numbers change along with the document's.
  std::vector<TRVItemList*> kept;
  for (auto* steps : {&FUndo, &FRedo})
    for (TUndoGroup& g : *steps)
      for (TUndoRecord& r : g.Records) kept.push_back(&r.Old);
  TRVItemList modified;
  // The copies kept by BeginItemModify are lent to the call and returned below in the same order.
  for (auto& m : FItemModify) modified.push_back(std::move(m.second.second));
  kept.push_back(&modified);
  FDoc.DeleteUnusedStyles(aTextStyles, aParaStyles, aListStyles, kept);
  for (size_t k = 0; k < FItemModify.size(); ++k) FItemModify[k].second.second = std::move(modified[k]);
  // The remembered number may now belong to another style.
  FCurTextStyle = -1;
  // A typing run would compare renumbered styles: it ends here.
  EndTyping();
}

QByteArray TRVEditor::SaveRVF(bool aSelectionOnly, TRVFOptions aOptions) const {
  if (!aSelectionOnly) return RVSaveToBytes(FDoc, aOptions);
  if (!SelectionExists()) return QByteArray();
  TCustomRVData& d = GetChosenData();
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  TRVDocumentData temp(FDoc.StylePtr());
  TRVItemList items = d.CopyItems(si, ei - si + 1);
  TCustomRVItemInfo* first = items.front().get();
  TCustomRVItemInfo* last = items.back().get();
  // The end is cut before the start, because both may be the same item. "Hello" from 2 to 4
  // becomes "Hel" and then "el"; cutting the start first would shift the end offset.
  if (IsText(last)) last->ItemText.truncate(eo - 1);
  if (IsText(first)) first->ItemText.remove(0, so - 1);
  // An item touched only at its near edge is not part of the selection. The size check keeps one
  // item in the list for the steps below.
  if (!IsText(last) && eo == 0 && items.size() > 1) items.pop_back();
  if (!IsText(first) && so == 1 && items.size() > 1) items.erase(items.begin());
  items.front()->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
  // The style is taken from the source paragraph, since the copy now starts a paragraph of its
  // own.
  items.front()->ParaNo = d.GetItemPara(si);
  temp.InsertItems(0, std::move(items));
  return RVSaveToBytes(temp, aOptions & ~TRVFOptions(rvfoSaveLayout));
}

QString TRVEditor::GetPlainText() const { return FDoc.GetPlainText(1, false); }

// -------------------------------------------------------------- styles

void TRVEditor::SplitSelectionEnds(TCustomRVData& d, int& si, int& so, int& ei, int& eo) {
  // Split the last item first so that the first item's index stays valid.
  TCustomRVItemInfo* last = d.GetItem(ei);
  if (IsText(last) && eo > 1 && eo < TextLen(last) + 1) SplitTextItem(d, ei, eo);
  TCustomRVItemInfo* first = d.GetItem(si);
  if (IsText(first) && so > 1 && so < TextLen(first) + 1) {
    SplitTextItem(d, si, so);
    ++si;
    ++ei;
    // For "Hello" from 2 to 4 the splits give "H", "el" and "lo". The selected part is now item si
    // + 1 of before, and its end offset becomes 4 - 2 + 1 = 3.
    if (si == ei) eo = eo - so + 1;
    so = 1;
  } else if (IsText(first) && so >= TextLen(first) + 1 && si < ei) {
    // The selection begins behind the last character of this item, so it is skipped rather than
    // split.
    ++si;
    so = d.GetOffsBeforeItem(si);
  }
}

bool TRVEditor::ApplyToSelectedText(TRVUndoType aType, const std::function<int(int)>& aMap, const QString* aTag) {
  if (!CanChange()) return false;
  if (!SelectionExists()) {
    if (aTag) return false;
    // Without a selection the mapped style is only remembered for the next typing. The answer is
    // false because the document did not change.
    FCurTextStyle = aMap(CurTextStyleNo());
    return false;
  }
  TCustomRVData& d = GetChosenData();
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  // A conversion that keeps every style (and tag) of the selection changes
  // nothing: no split runs and no undo step.
  const auto inside = [&](int k) {
    // Text items touched only at an end of the selection are not in it.
    const TCustomRVItemInfo* it = d.GetItem(k);
    if (!IsText(it) || si == ei) return true;
    if (k == si) return so < TextLen(it) + 1;
    if (k == ei) return eo > 1;
    return true;
  };
  bool changes = false;
  for (int k = si; k <= ei && k < d.ItemCount() && !changes; ++k) {
    const TCustomRVItemInfo* it = d.GetItem(k);
    const int s = it->StyleNo >= 0 ? it->StyleNo : it->GetAssociatedTextStyleNo();
    if (s < 0 || !inside(k)) continue;
    // One item that would change is enough to go on. aMap runs here and again during the change,
    // so it has to give the same answer for the same style; callers with costly or event-driven
    // maps keep a cache.
    changes = aMap(s) != s || (aTag && IsText(it) && it->Tag != *aTag);
  }
  if (!changes) return false;
  // Noted before the splits shift the indexes, so that the caret can be put back at the same end
  // of the selection.
  bool backwards = FCaret.ItemNo < FAnchorItemNo || (FCaret.ItemNo == FAnchorItemNo && FCaret.Offs < FAnchorOffs);
  int nsi = si, nso = so, nei = ei, neo = eo;
  ModifyRange(d, si, ei - si + 1, aType, [&] {
    SplitSelectionEnds(d, nsi, nso, nei, neo);
    for (int k = nsi; k <= nei && k < d.ItemCount(); ++k) {
      TCustomRVItemInfo* it = d.GetItem(k);
      if (it->StyleNo >= 0) {
        // A selection that ends before the last item's text leaves it alone.
        if (k == nei && nsi != nei && neo <= 1) continue;
        it->StyleNo = aMap(it->StyleNo);
        if (aTag) it->Tag = *aTag;
      } else if (int a = it->GetAssociatedTextStyleNo(); a >= 0 && !aTag) {
        // Reached only when no tag is being set: non-text items then have their associated style
        // mapped, except labels that protect it.
        auto label = dynamic_cast<TRVLabelItemInfo*>(it);
        if (!label || !label->ProtectTextStyleNo) it->SetAssociatedTextStyleNo(aMap(a));
      }
    }
  });
  // The selection keeps its ends: the last item was split where the
  // selection ended, or left alone when it was touched only at its start.
  const int endOffs = neo;
  if (backwards) SetSelectionBounds(nei, endOffs, nsi, nso);
  else SetSelectionBounds(nsi, nso, nei, endOffs);
  return true;
}

bool TRVEditor::SetSelectionLink(const QString& aTarget, const std::function<int(int)>& aStyle) {
  if (!CanChange() || !SelectionExists() || GetSelText().isEmpty()) return false;
  // Counted before aStyle runs, which may add styles. A result outside the current sheet falls
  // back to the item's old style, or to 0 if that was invalid too.
  const int count = Style().TextStyles.Count();
  return ApplyToSelectedText(TRVUndoType::rvutTag, [&](int s) {
    const int n = aStyle ? aStyle(s) : s;
    return n >= 0 && n < Style().TextStyles.Count() ? n : (s < count ? s : 0);
  }, &aTarget);
}

void TRVEditor::ApplyTextStyle(int aStyleNo) {
  if (aStyleNo < 0 || aStyleNo >= Style().TextStyles.Count()) return;
  ApplyToSelectedText(TRVUndoType::rvutStyleNo, [&](int) { return aStyleNo; });
}

int TRVEditor::ConvertTextStyle(int aStyleNo, int aUserData, bool aPara) {
  // Filled in beforehand, so a handler that sets nothing keeps the style, as does one that answers
  // a number outside the sheet. The count is read after the event, so a style added by the handler
  // is accepted.
  int result = aStyleNo;
  const TRVStyleConversionEvent& ev = aPara ? OnParaStyleConversion : OnStyleConversion;
  if (ev) ev(*this, aStyleNo, aUserData, true, result);
  int count = aPara ? Style().ParaStyles.Count() : Style().TextStyles.Count();
  return result >= 0 && result < count ? result : aStyleNo;
}

void TRVEditor::ApplyStyleConversion(int aUserData) {
  // The selection is mapped once for the test and once for the change. The cache lets the event
  // fire once per style and makes both passes agree.
  QHash<int, int> cache;
  ApplyToSelectedText(TRVUndoType::rvutStyleNo, [&](int s) {
    auto it = cache.constFind(s);
    if (it != cache.constEnd()) return it.value();
    int r = ConvertTextStyle(s, aUserData, false);
    cache.insert(s, r);
    return r;
  });
}

void TRVEditor::ForSelectedParagraphs(TRVUndoType aType, const std::function<void(TCustomRVData&, int, int)>& aChange) {
  if (!CanChange()) return;
  TCustomRVData& d = GetChosenData();
  int si, so, ei, eo;
  GetSelectionBounds(si, so, ei, eo, true);
  // Without a selection both ends are the caret, so its paragraph alone is changed.
  int first = d.GetFirstParaItem(si);
  int last = d.GetLastParaItem(ei);
  ModifyRange(d, first, last - first + 1, aType, [&] {
    // The change sees paragraph by paragraph [start, end]; it may add or
    // remove items of the paragraph it is given.
    int k = first;
    int end = last;
    while (k <= end && k < d.ItemCount()) {
      int pe = d.GetLastParaItem(k);
      int before = d.ItemCount();
      aChange(d, k, pe);
      // If paragraph 4 to 6 gains a marker, delta is 1: the end moves one further and the next
      // paragraph is looked for at 6 + 1 + 1 = 8 instead of 7.
      int delta = d.ItemCount() - before;
      end += delta;
      k = pe + delta + 1;
    }
  });
  ClampCaret();
}

void TRVEditor::ApplyParaStyle(int aParaNo) {
  if (aParaNo < 0 || aParaNo >= Style().ParaStyles.Count()) return;
  ForSelectedParagraphs(TRVUndoType::rvutPara, [&](TCustomRVData& d, int s, int e) {
    for (int k = s; k <= e; ++k) d.GetItem(k)->ParaNo = aParaNo;
  });
}

void TRVEditor::ApplyParaStyleConversion(int aUserData) {
  QHash<int, int> cache;
  ForSelectedParagraphs(TRVUndoType::rvutPara, [&](TCustomRVData& d, int s, int e) {
    int p = d.GetItemPara(s);
    if (!cache.contains(p)) cache.insert(p, ConvertTextStyle(p, aUserData, true));
    for (int k = s; k <= e; ++k) d.GetItem(k)->ParaNo = cache.value(p);
  });
}

void TRVEditor::ApplyStyleTemplate(int aTemplateIndex, bool aRecursive) {
  TRVStyle& st = Style();
  if (!CanChange() || aTemplateIndex < -1 || aTemplateIndex >= st.StyleTemplates.Count()) return;
  // Index -1 stands for no template; it is passed on as id -1 and treated like a template for both
  // paragraph and text.
  const int id = aTemplateIndex < 0 ? -1 : st.StyleTemplates[aTemplateIndex].Id;
  const TRVStyleTemplateKind kind =
      aTemplateIndex < 0 ? TRVStyleTemplateKind::rvstkParaText : st.StyleTemplates[aTemplateIndex].Kind;
  // Text and paragraphs may be changed by two separate calls below; the guard makes them one undo
  // step.
  TOpGuard op(*this);
  // Two caches for text, because the same style can give different results depending on the last
  // argument of TextStyleWithTemplate.
  QHash<int, int> textMap, paraMap, textOwnMap;
  auto mapText = [&](int s) {
    if (!textMap.contains(s)) textMap.insert(s, st.TextStyleWithTemplate(s, id, true));
    return textMap.value(s);
  };
  auto mapTextOwn = [&](int s) {
    if (!textOwnMap.contains(s)) textOwnMap.insert(s, st.TextStyleWithTemplate(s, id, false));
    return textOwnMap.value(s);
  };
  auto mapPara = [&](int p) {
    if (!paraMap.contains(p)) paraMap.insert(p, st.ParaStyleWithTemplate(p, id));
    return paraMap.value(p);
  };
  std::function<void(TCustomRVData&, int, int)> applyPara = [&](TCustomRVData& d, int s, int e) {
    int p = mapPara(qBound(0, d.GetItemPara(s), st.ParaStyles.Count() - 1));
    for (int k = s; k <= e && k < d.ItemCount(); ++k) {
      TCustomRVItemInfo* it = d.GetItem(k);
      it->ParaNo = p;
      // A template for paragraphs alone leaves the text styles as they are.
      if (kind != TRVStyleTemplateKind::rvstkPara) {
        if (it->StyleNo >= 0) it->StyleNo = mapText(it->StyleNo);
        else if (int a = it->GetAssociatedTextStyleNo(); a >= 0) it->SetAssociatedTextStyleNo(mapText(a));
      }
      // Nested documents are covered completely, whatever part of the outer text was selected,
      // stepping from one paragraph's last item to the next one's first.
      if (aRecursive) {
        std::vector<TCustomRVData*> subs;
        it->GetSubData(subs);
        for (TCustomRVData* sub : subs)
          for (int j = 0; j < sub->ItemCount(); j = sub->GetLastParaItem(j) + 1) applyPara(*sub, j, sub->GetLastParaItem(j));
      }
    }
  };
  if (kind == TRVStyleTemplateKind::rvstkText) {
    ApplyToSelectedText(TRVUndoType::rvutStyleTemplate, mapTextOwn);
  } else {
    if (aTemplateIndex < 0) ApplyToSelectedText(TRVUndoType::rvutStyleTemplate, mapTextOwn);
    ForSelectedParagraphs(TRVUndoType::rvutStyleTemplate, applyPara);
  }
}

void TRVEditor::ChangeStyleTemplates(const TRVStyleTemplateCollection& aTemplates) {
  Style().ChangeStyleTemplates(aTemplates);
  // The style sheet is changed in place and no undo record is filed.
  Change();
}

// ------------------------------------------------------------------ lists

void TRVEditor::ApplyListStyle(int aListNo, int aLevel, int aStartFrom, bool aUseStartFrom) {
  if (aListNo < 0 || aListNo >= Style().ListStyles.Count()) return;
  bool firstPara = true;
  ForSelectedParagraphs(TRVUndoType::rvutList, [&](TCustomRVData& d, int s, int) {
    auto m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(s));
    if (!m) {
      auto marker = std::make_unique<TRVMarkerItemInfo>();
      TCustomRVItemInfo* head = d.GetItem(s);
      // The new marker becomes the first item of the paragraph: it takes the line start and any
      // page break from the old first item, which then follows it on the line.
      marker->ItemOptions = head->ItemOptions & LineFlags;
      marker->ParaNo = head->ParaNo;
      head->ItemOptions = (head->ItemOptions & ~LineFlags) | rvioSameAsPrev;
      m = marker.get();
      d.InsertItem(s, std::move(marker));
    }
    m->ListNo = aListNo;
    m->Level = qBound(0, aLevel, RVMaxListLevels - 1);
    // Only the first selected paragraph restarts the numbering; if the others did too, they would
    // all show the same number.
    if (firstPara && aUseStartFrom) {
      m->Reset = true;
      m->StartFrom = aStartFrom;
    }
    firstPara = false;
  });
}

void TRVEditor::RemoveLists() {
  ForSelectedParagraphs(TRVUndoType::rvutList, [&](TCustomRVData& d, int s, int) {
    // The repair hands the paragraph start to the item after the marker; without it, the text
    // would run on into the paragraph before.
    if (d.GetItemStyle(s) == rvsListMarker) d.DeleteItems(s, 1, true);
  });
}

bool TRVEditor::ChangeListLevels(int aDelta) {
  bool changed = false;
  TRVStyle& st = Style();
  // Nothing to move (no list paragraph, or all at their last level): no
  // undo step.
  auto target = [&](const TRVMarkerItemInfo* m) {
    // Needs a valid ListNo, which both callers check first. With 9 levels, level 7 moved by 3
    // stops at 8, the last one.
    int levels = int(st.ListStyles[m->ListNo].Levels.size());
    return qBound(0, m->Level + aDelta, qMax(0, levels - 1));
  };
  {
    TCustomRVData& d = GetChosenData();
    int si, so, ei, eo;
    GetSelectionBounds(si, so, ei, eo, true);
    bool any = false;
    for (int k = d.GetFirstParaItem(si); k <= ei && k < d.ItemCount() && !any; ++k) {
      // A marker is the first item of its paragraph, so other items need not be examined.
      auto m = d.IsParaStart(k) ? dynamic_cast<const TRVMarkerItemInfo*>(d.GetItem(k)) : nullptr;
      any = m && m->ListNo >= 0 && m->ListNo < st.ListStyles.Count() && target(m) != m->Level;
    }
    if (!any) return false;
  }
  ForSelectedParagraphs(TRVUndoType::rvutList, [&](TCustomRVData& d, int s, int) {
    auto m = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(s));
    if (!m || m->ListNo < 0 || m->ListNo >= st.ListStyles.Count()) return;
    int lvl = target(m);
    if (lvl != m->Level) {
      m->Level = lvl;
      changed = true;
    }
  });
  return changed;
}

// ------------------------------------------------------------------ tables

bool TRVEditor::ForCurrentCells(const std::function<void(TRVTableCellData&)>& aChange) {
  if (!CanChange()) return false;
  TCustomRVData* holder = nullptr;
  int tableNo = -1;
  TRVTableItemInfo* table = GetCurrentTable(&holder, &tableNo);
  int top = 0, left = 0, cols = 0, rows = 0;
  if (!table || !holder || !table->GetNormalizedSelectionBounds(true, top, left, cols, rows)) return false;
  ModifyRange(*holder, tableNo, 1, TRVUndoType::rvutModifyItem, [&] {
    // The range's copy is taken first: the table in the document is the
    // one that changes.
    auto* t = dynamic_cast<TRVTableItemInfo*>(holder->GetItem(tableNo));
    if (!t) return;
    // A merged cell answers for several grid positions: one spanning 2 by 2 is met four times but
    // changed once.
    QSet<const TRVTableCellData*> done;
    for (int r = top; r < top + rows; ++r)
      for (int c = left; c < left + cols; ++c) {
        TRVTableCellData* cell = t->GetCellCovering(r, c);
        if (!cell || done.contains(cell)) continue;
        done.insert(cell);
        aChange(*cell);
      }
  });
  ClampCaret();
  return true;
}

bool TRVEditor::ModifyCurrentTable(const std::function<bool(TRVTableItemInfo&, int, int)>& aChange) {
  if (!CanChange()) return false;
  TCustomRVData* holder = nullptr;
  int tableNo = -1, row = -1;
  if (!CaretCellTable(&holder, &tableNo, &row)) return false;
  // The path is not empty here, since CaretCellTable would have answered nullptr. The path of the
  // holder is saved now for the case that the caret's cell disappears.
  const int col = FCaret.Path.back().Col;
  TRVDataPath holderPath(FCaret.Path.begin(), FCaret.Path.end() - 1);
  bool changed = ModifyRangeIf(*holder, tableNo, 1, TRVUndoType::rvutTable, [&] {
    auto* t = dynamic_cast<TRVTableItemInfo*>(holder->GetItem(tableNo));
    return t && aChange(*t, row, col);
  });
  if (changed && !ResolvePath(FCaret.Path)) {
    // The change removed the cell the caret was in, so the caret goes to offset 0, in front of the
    // table.
    FCaret.Path = holderPath;
    FCaret.ItemNo = FAnchorItemNo = tableNo;
    FCaret.Offs = FAnchorOffs = 0;
  }
  ClampCaret();
  return changed;
}

bool TRVEditor::SetCellsParaAlignment(TRVAlignment anAlignment) {
  TRVStyle& st = Style();
  // Remembers the target for each paragraph style met, so that paragraphs sharing a style share
  // the realigned one and the sheet is searched once per style.
  QHash<int, int> map;
  return ForCurrentCells([&](TRVTableCellData& aCell) {
    for (int k = 0; k < aCell.ItemCount(); ++k) {
      TCustomRVItemInfo* it = aCell.GetItem(k);
      const int p = it->ParaNo;
      if (p < 0 || p >= st.ParaStyles.Count()) continue;
      auto m = map.constFind(p);
      if (m == map.constEnd()) {
        TParaInfo para = st.ParaStyles[p];
        int target = p;
        if (para.Alignment != anAlignment) {
          para.Alignment = anAlignment;
          target = st.ParaStyles.FindOrAdd(para);
        }
        m = map.insert(p, target);
      }
      it->ParaNo = m.value();
    }
  });
}

bool TRVEditor::SetCellsVAlign(TRVCellVAlign aVAlign) {
  return ForCurrentCells([&](TRVTableCellData& aCell) { aCell.VAlign = aVAlign; });
}

void TRVEditor::BeginItemModify(TCustomRVData& aData, int aItemNo) {
  if (!aData.IsValidItemNo(aItemNo)) return;
  // Stores the item as it is before the caller changes it directly; EndItemModify turns this copy
  // into an undo record.
  FItemModify.emplace_back(PathOf(aData), std::make_pair(aItemNo, aData.GetItem(aItemNo)->Clone()));
}

void TRVEditor::EndItemModify(TCustomRVData& aData, int aItemNo) {
  TRVDataPath path = PathOf(aData);
  // Searches from the newest entry, so with nested pairs on one item the inner end meets the inner
  // begin. Path and index must be the same as at the beginning; without a match nothing is
  // recorded.
  for (auto it = FItemModify.rbegin(); it != FItemModify.rend(); ++it)
    if (it->first == path && it->second.first == aItemNo) {
      TUndoRecord rec;
      rec.Path = path;
      rec.First = aItemNo;
      // The caller must have left the item as one item, since undo exchanges exactly one.
      rec.NewCount = 1;
      rec.Old.push_back(std::move(it->second.second));
      // Turns the reverse iterator into a forward one to the same entry. The copy has been moved
      // out beforehand, as erasing ends the entry's life.
      FItemModify.erase(std::next(it).base());
      TOpGuard op(*this);
      PushRecord(TRVUndoType::rvutTable, std::move(rec));
      if (OnRangeChanged) OnRangeChanged(aData, aItemNo, 1, 1);
      ClampCaret();
      return;
    }
}
