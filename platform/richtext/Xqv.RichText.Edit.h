#pragma once
// Headless editing of a rich-text document: the caret and selection (also in
// nested data such as table cells), insertion, deletion and replacement at the
// caret or by index, undo groups, text and paragraph style conversions, style
// template application and rebinding, list levels, table changes with undo,
// normalisation and removal of unused styles. The edit controls of the
// program sit on top of it; moves that need lines (up, down, home and end of
// a visual line) are refined by the layout.
#include "Xqv.RichText.Data.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

struct TRVDetachedStream;

class TRVStyleTemplateCollection;

enum class TRVCaretMovement {
  rvcmUp, rvcmDown, rvcmLeft, rvcmRight, rvcmTop, rvcmBottom, rvcmHome, rvcmEnd, rvcmParaBeginning,
  rvcmNextParaBeginning
};

enum class TRVUndoType {
  rvutNone, rvutDelete, rvutInsert, rvutPara, rvutModifyItem, rvutTag, rvutStyleNo, rvutInsertPageBreak,
  rvutRemovePageBreak, rvutList, rvutTable, rvutStyleTemplate, rvutCheckpoint, rvutCustom
};

// A step from a document down to a nested one: the item that holds it and,
// for a table, the cell. ItemNo -1 stands for a header or footer of the root
// (Row is its kind).
struct TRVDataStep {
  int ItemNo = 0;
  int Row = -1;
  int Col = -1;
  bool operator==(const TRVDataStep&) const = default;
};
using TRVDataPath = std::vector<TRVDataStep>;

// A position: the data (by path from the root), an item and an offset in it
// (text items 1 .. length + 1, other items 0 before and 1 after).
struct TRVPosition {
  TRVDataPath Path;
  int ItemNo = 0;
  int Offs = 0;
  bool operator==(const TRVPosition&) const = default;
};

class TRVEditor {
 public:
  explicit TRVEditor(TRVDocumentData& aDoc);
  ~TRVEditor();

  TRVDocumentData& Document() const { return FDoc; }
  TRVStyle& Style() const;

  bool ReadOnly = false;
  // Undo depth: 0 keeps every group, a positive number at most that many,
  // a negative number keeps none.
  int UndoLimit = 0;
  bool Modified = false;
  std::function<void(TRVEditor&)> OnChange;
  // Items [aFirst, aFirst + aOldCount) of aData were replaced by aNewCount
  // items (an edit, an undo or a redo): what a layout formats again.
  std::function<void(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount)> OnRangeChanged;
  // Style conversion handlers: asked for each style of the selection with
  // the caller's code; they answer the style to use.
  using TRVStyleConversionEvent =
      std::function<void(TRVEditor& aEditor, int aStyleNo, int aUserData, bool aAppliedToText, int& aNewStyleNo)>;
  TRVStyleConversionEvent OnStyleConversion;
  TRVStyleConversionEvent OnParaStyleConversion;

  // ---- nested data
  // The innermost data that holds the caret (the document, or the cell
  // being edited, or a cell of a table in that cell, ...).
  TCustomRVData& GetChosenData() const;
  const TRVDataPath& ChosenPath() const { return FCaret.Path; }
  TCustomRVData* ResolvePath(const TRVDataPath& aPath) const;
  TRVDataPath PathOf(const TCustomRVData& aData) const;
  // Puts the caret into a cell of the table at aTableItemNo of the chosen data.
  bool EditCell(int aTableItemNo, int aRow, int aCol);
  // Leaves the cell being edited; the caret goes after its table.
  bool LeaveCell();
  // The innermost table that is the current item or holds the caret, with
  // the data holding it and its index there.
  TRVTableItemInfo* GetCurrentTable(TCustomRVData** aHolder = nullptr, int* aItemNo = nullptr) const;

  // ---- caret and selection (in the chosen data)
  void SetSelectionBounds(int aStartItemNo, int aStartOffs, int aEndItemNo, int aEndOffs);
  void GetSelectionBounds(int& aStartItemNo, int& aStartOffs, int& aEndItemNo, int& aEndOffs, bool aNormalize) const;
  bool SelectionExists() const;
  void Deselect();
  void SelectAll();
  void SetCaret(int aItemNo, int aOffs);
  // Moves the caret into any data of the document.
  void SetCaretIn(const TCustomRVData& aData, int aItemNo, int aOffs);
  int CaretItemNo() const { return FCaret.ItemNo; }
  int CaretOffs() const { return FCaret.Offs; }
  TCustomRVItemInfo* GetCurrentItem() const;
  int GetCurrentItemNo() const { return FCaret.ItemNo; }
  QString GetSelText() const;
  void MoveCaret(TRVCaretMovement aMove, bool aSelect);
  // The text style of new text at the caret and the paragraph style there.
  int CurTextStyleNo() const;
  void SetCurTextStyleNo(int aStyleNo) { FCurTextStyle = aStyleNo; }
  int CurParaStyleNo() const;

  // ---- change control
  bool CanChange() const { return !ReadOnly; }
  bool BeforeChange() const { return CanChange(); }
  void Change();
  void BeginUpdate() { ++FUpdateLevel; }
  void EndUpdate() { if (FUpdateLevel > 0) --FUpdateLevel; }

  // ---- editing at the caret (undoable; a selection is replaced)
  // Lines become paragraphs in the current paragraph style, tabs tab items,
  // all in the current text style. The caret goes after the text.
  bool InsertText(const QString& aText, bool aCaretBefore = false);
  bool InsertStringTag(const QString& aText, const QString& aTag);
  // A non-text item named aName.
  bool InsertItem(const QString& aName, TRVItemPtr aItem);
  bool InsertFragment(TRVItemList&& aItems);
  // A native stream, its styles merged by the document's read modes.
  bool InsertRVFFromStreamEd(const QByteArray& aBytes, QString* aError = nullptr);
  bool DeleteSelection();
  // A page break before the caret's paragraph; in a table cell, before the
  // row that holds the cell (what pagination honours). Removing clears the
  // paragraph's break, else (in a cell) the row's.
  bool InsertPageBreak();
  void RemoveCurrentPageBreak();
  // Whether the row of the cell holding the caret breaks the page before
  // it (false outside a table).
  bool CurrentRowPageBreak() const;

  // ---- typing: what the edit control's character keys, Enter, Backspace
  // and Delete do. Consecutive typing is one undo step until the caret
  // moves by other means, the text style at the caret changes, a word ends
  // (a blank, a tab or a new paragraph typed, then something else), or a
  // pause longer than TypingPauseMs; a run of deletions in one direction
  // likewise (a word deleted, then its blank, is one step). Undo, redo and
  // every other operation end the run.
  bool TypeText(const QString& aText);
  // Backspace (aForward false) or Delete: the selection, else the character
  // (or item) before or after the caret.
  bool DeleteTyped(bool aForward);
  int TypingPauseMs = 1000;
  // Milliseconds of a steady clock (a test sets its own).
  std::function<qint64()> Clock;

  // ---- commands: everything between BeginCommand and EndCommand (nested
  // pairs count once) is one undo step. A command that ends with aFailed
  // (or a TCommand left by an exception) is rolled back: the document is as
  // it was before it and no step is recorded.
  void BeginCommand();
  void EndCommand(bool aFailed = false);
  class TCommand {
   public:
    explicit TCommand(TRVEditor& anEditor);
    ~TCommand();
    TCommand(const TCommand&) = delete;
    TCommand& operator=(const TCommand&) = delete;

   private:
    TRVEditor& E;
    int FExceptions;
  };

  // ---- by index in any data of the document (undoable)
  bool InsertItemsAt(TCustomRVData& aData, int aIndex, TRVItemList&& aItems);
  bool DeleteItemsAt(TCustomRVData& aData, int aFirst, int aCount);
  bool ReplaceItemsAt(TCustomRVData& aData, int aFirst, int aCount, TRVItemList&& aItems);
  // Runs aChange on the items [aFirst, aFirst + aCount) of aData as one undo
  // step; aChange may change, add or remove items only inside that range.
  void ModifyRange(TCustomRVData& aData, int aFirst, int aCount, TRVUndoType aType,
                   const std::function<void()>& aChange);
  void SetItemTagEd(TCustomRVData& aData, int aItemNo, const QString& aTag);
  void SetItemTextEd(TCustomRVData& aData, int aItemNo, const QString& aText);
  bool SetItemExtraIntPropertyEd(TCustomRVData& aData, int aItemNo, int aProp, int aValue);
  bool SetItemExtraStrPropertyEd(TCustomRVData& aData, int aItemNo, int aProp, const QString& aValue);
  bool SetItemExtraStrPropertyExEd(TCustomRVData& aData, int aItemNo, int aProp, const QString& aValue);
  bool SetItemVAlignEd(TCustomRVData& aData, int aItemNo, TRVVAlign aVAlign);
  void SetCheckpointInfoEd(TCustomRVData& aData, int aItemNo, const QString& aTag, const QString& aName,
                           bool aRaiseEvent);
  void RemoveCheckpointEd(TCustomRVData& aData, int aItemNo);
  // aBR: the item starts a new line of the previous paragraph; otherwise it
  // starts a paragraph.
  void SetBRToItemEd(TCustomRVData& aData, int aItemNo, bool aBR);
  bool SetCurrentItemExtraIntProperty(int aProp, int aValue);
  bool SetCurrentItemExtraStrProperty(int aProp, const QString& aValue);
  bool SetCurrentItemExtraStrPropertyEx(int aProp, const QString& aValue);
  void SetCurrentItemVAlign(TRVVAlign aVAlign);
  TRVVAlign GetCurrentItemVAlign() const;
  // The picture at the caret takes a new name and picture data in one undo
  // step; its vertical alignment and tag stay. False when the caret is on no
  // picture or the document cannot change.
  bool SetCurrentPictureInfo(const QString& aName, const QByteArray& aGraphicData, const QString& aGraphicFormat);
  // The hyperlink form of text style aStyleNo (-1: the current one): the same
  // style as a jump style, blue and underlined; an equal existing style, else
  // a new one appended to the style sheet.
  int GetHyperlinkStyleNo(int aStyleNo = -1);

  // ---- not undoable: the undo history is cleared
  bool InsertRVFFromStream(const QByteArray& aBytes, int aIndex, QString* aError = nullptr);
  // The same for aBytes read before by RVReadDetached.
  bool InsertDetachedRVF(TRVDetachedStream& aStream, const QByteArray& aBytes, int aIndex, QString* aError = nullptr);
  bool LoadRVF(const QByteArray& aBytes, QString* aError = nullptr);
  void Clear();
  void NormalizeDocument();
  // Removes the styles that neither the document nor its undo and redo
  // steps use and renumbers the rest everywhere, so the history stays (a
  // topic is cleaned up like this each time it is saved).
  void DeleteUnusedStyles(bool aTextStyles, bool aParaStyles, bool aListStyles);
  QByteArray SaveRVF(bool aSelectionOnly, TRVFOptions aOptions) const;
  QString GetPlainText() const;

  // The selected text becomes a link to aTarget without changing it (an
  // empty target makes it plain text again): each text item of the
  // selection (split at its ends) takes the style aStyle answers for its
  // own and aTarget as its tag. One undo step; false, and nothing changed,
  // when the selection holds no text.
  bool SetSelectionLink(const QString& aTarget, const std::function<int(int)>& aStyle);

  // ---- styles of the selection (or of the caret's paragraph)
  void ApplyTextStyle(int aStyleNo);
  void ApplyParaStyle(int aParaNo);
  void ApplyStyleConversion(int aUserData);
  void ApplyParaStyleConversion(int aUserData);
  // Applies a style template (index in the style sheet's templates; -1
  // removes the templates' formatting) to the selection: a text template to
  // its text, a paragraph template to its paragraphs (and, for one of both
  // kinds, to their text). aRecursive reaches into tables of the selection.
  void ApplyStyleTemplate(int aTemplateIndex, bool aRecursive);
  // Replaces the template set and re-binds the document to it by name.
  void ChangeStyleTemplates(const TRVStyleTemplateCollection& aTemplates);

  // ---- lists (paragraphs of the selection)
  void ApplyListStyle(int aListNo, int aLevel, int aStartFrom, bool aUseStartFrom);
  void RemoveLists();
  // Moves the list paragraphs of the selection aDelta levels deeper (or up
  // for a negative delta), within the levels of their list styles.
  bool ChangeListLevels(int aDelta);

  // ---- the cells of the current table that are selected, or the cell
  // being edited when none is: one undo step each; false (nothing
  // changed) without such cells.
  // The paragraph alignment of the cells' paragraphs.
  bool SetCellsParaAlignment(TRVAlignment anAlignment);
  // The cells' vertical alignment.
  bool SetCellsVAlign(TRVCellVAlign aVAlign);
  // A change of the innermost table whose cell holds the caret, as one undo
  // step: aChange gets the table and the caret's cell and answers false when
  // it changed nothing (then no step is recorded). When the caret's cell is
  // gone afterwards the caret moves before the table.
  bool ModifyCurrentTable(const std::function<bool(TRVTableItemInfo& aTable, int aRow, int aCol)>& aChange);

  // ---- tables: changes of a table item made between these calls form one
  // undo step.
  void BeginItemModify(TCustomRVData& aData, int aItemNo);
  void EndItemModify(TCustomRVData& aData, int aItemNo);

  // ---- undo
  void BeginUndoGroup(TRVUndoType aType);
  void SetUndoGroupMode(bool aOn);
  bool CanUndo() const;
  bool CanRedo() const;
  TRVUndoType UndoAction() const;
  bool Undo();
  bool Redo();
  void ClearUndo();

 private:
  // The innermost table whose cell holds the caret, the data holding it,
  // its index there and the cell's row; nullptr outside a table.
  TRVTableItemInfo* CaretCellTable(TCustomRVData** aHolder, int* anItemNo, int* aRow) const;
  struct TUndoRecord {
    TRVDataPath Path;
    int First = 0;
    int NewCount = 0;
    TRVItemList Old;
  };
  struct TUndoGroup {
    TRVUndoType Type = TRVUndoType::rvutNone;
    quint64 Serial = 0;
    std::vector<TUndoRecord> Records;
    TRVPosition CaretBefore;
    TRVPosition CaretAfter;
  };
  class TOpGuard;
  friend class TOpGuard;

  bool ExtendTextAtCaret(const QString& aText, int aStyleNo, bool aCaretBefore);
  void PushRecord(TRVUndoType aType, TUndoRecord&& aRecord);
  // The start and the end of one public operation (TOpGuard) or command.
  void EnterOp();
  void LeaveOp();
  // Puts back what one record replaced; the record then holds what it
  // took out (undo and redo swap the two).
  void ApplyRecord(TUndoRecord& aRecord);
  // Whether typing of aKind (1 text, 2 backward, 3 forward deletion) from
  // aCaret in text style aStyle continues the run the last step belongs to.
  bool ContinuesTyping(int aKind, bool aWordStart, const TRVPosition& aCaret, int aStyle) const;
  void TypingDone(int aKind, bool aWordEnd);
  void EndTyping() { FTypeKind = 0; }
  qint64 Now() const;
  // ModifyRange for a change that may be refused: when aChange answers false
  // (nothing changed) no undo step is recorded and no change is raised.
  bool ModifyRangeIf(TCustomRVData& aData, int aFirst, int aCount, TRVUndoType aType,
                     const std::function<bool()>& aChange);
  bool ApplyGroup(TUndoGroup& aGroup, bool aUndo);
  void ClampCaret();
  void SplitSelectionEnds(TCustomRVData& aData, int& si, int& so, int& ei, int& eo);
  void ForSelectedParagraphs(TRVUndoType aType, const std::function<void(TCustomRVData&, int, int)>& aChange);
  int ConvertTextStyle(int aStyleNo, int aUserData, bool aPara);
  // With aTag, the selected text items take it as their tag too. Answers
  // whether anything changed.
  bool ApplyToSelectedText(TRVUndoType aType, const std::function<int(int)>& aMap, const QString* aTag = nullptr);
  bool ForCurrentCells(const std::function<void(TRVTableCellData&)>& aChange);

  TRVDocumentData& FDoc;
  TRVPosition FCaret;
  int FAnchorItemNo = 0;
  int FAnchorOffs = 0;
  int FCurTextStyle = -1;
  int FUpdateLevel = 0;
  std::vector<TUndoGroup> FUndo;
  std::vector<TUndoGroup> FRedo;
  bool FGroupMode = false;
  bool FJoinNext = false;
  int FOpDepth = 0;
  bool FOpJoined = false;
  bool FOpHasGroup = false;
  TRVPosition FOpCaretBefore;
  bool FApplying = false;
  std::vector<std::pair<TRVDataPath, std::pair<int, TRVItemPtr>>> FItemModify;
  quint64 FNextSerial = 0;
  // The typing run: its kind (0 none), the step it is in, where it left the
  // caret, the text style, when, and whether its last character ended a word.
  int FTypeKind = 0;
  quint64 FTypeSerial = 0;
  TRVPosition FTypeCaret;
  int FTypeStyle = -1;
  qint64 FTypeTime = 0;
  bool FTypeWordEnd = false;
  // Open commands: the last undo group and its number of records when each
  // began (what a failed command takes back comes after).
  struct TCommandMark {
    quint64 Serial = 0;
    size_t Records = 0;
  };
  std::vector<TCommandMark> FCommands;
};
