#pragma once
// The GUI edit control of the rich-text layer: a scroll area that shows a
// TCustomRichViewEdit and drives it. It paints through the layout and
// TRVPainterCanvas, scrolls, shows the caret and the selection, and routes
// keys (to the control's KeyDown/KeyPress, so the handlers bound there run
// first), the mouse, the wheel, input-method text and drops to the control.
// Copy and cut put the native stream, RTF (when the program supplies a
// writer), Unicode text and a lone picture's image on the clipboard; paste
// and drop read the formats the control accepts through the readers. Live
// spelling marks the words that OnSpellingCheck calls misspelled and keeps
// the marks current by checking only the paragraphs that change.
//
// The mouse edits as well: a selection dragged with the left button moves
// (with Ctrl: is copied) to where it is dropped, in this editor or another
// one, as one undo step; the view scrolls while a selection or a drag is
// held past its edge; a selected picture shows grips that resize it (a
// corner keeps its proportions); table column and row borders are dragged
// to new widths and heights. The caret blinks at the desktop's rate.
//
// The key step (KeyDownStep), Paste(const QMimeData*), the RTF of a
// selection and an item's hint are virtual: the program's class changes
// them before the control's own handling runs.
#include "Xqv.RichText.Control.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;

// The clipboard type of the native stream.
inline constexpr const char* kRVNativeMimeType = "application/x-xqv-richtext";

class TRVEditWidget : public QAbstractScrollArea, public IRVControlHost {
 public:
  explicit TRVEditWidget(QWidget* aParent = nullptr);
  ~TRVEditWidget() override;

  TCustomRichViewEdit& RichViewEdit() const { return *FEdit; }
  TCustomRichView& HostedControl() const override { return *FEdit; }
  TRVEditor& Editor() const { return FEdit->Editor(); }

  // Lays the whole document out again (after a document was loaded or
  // replaced), re-checks it when live spelling runs, and repaints.
  void Format();

  // After an edit made through the editor (here or by a caller): the caret
  // in view, the scroll bars and a repaint.
  void AfterEdit();

  // ---- zoom
  // The resolution the document is laid out and drawn at: 96 shows it at its
  // own size on a 96-per-inch screen, twice that at double size. Setting it
  // lays the document out again; a value outside 4..4800 is brought within.
  int DocumentPixelsPerInch() const;
  void SetDocumentPixelsPerInch(int aPixelsPerInch);

  // ---- clipboard
  bool CanCopy() const;
  void Copy();
  void Cut();
  bool CanPaste() const;
  // Pastes what the system clipboard holds.
  void Paste();
  // Pastes aData: the first of the accepted formats it holds, in the order
  // native stream, RTF, HTML, picture, picture files, text. False when
  // nothing was inserted.
  virtual bool Paste(const QMimeData* aData);
  // What Copy would put on the clipboard (the caller owns it); nullptr
  // without a selection.
  QMimeData* CreateSelectionMimeData() const;
  // Inserts aData at the caret by the formats aFormats allows.
  bool InsertMimeData(const QMimeData* aData, quint32 aFormats);
  bool CanInsertMimeData(const QMimeData* aData, quint32 aFormats) const;

  void SelectAll();
  bool Undo();
  bool Redo();

  // ---- words
  // The word around the caret, bounded by the control's delimiters (and
  // white space); empty outside text.
  QString WordAtCaret() const;
  // Selects the word around the caret (a double click).
  void SelectWordAtCaret();

  // ---- caret on the screen, for menus opened from the keyboard
  QPoint CaretGlobalPos() const;

  // ---- live spelling
  // Asked for each word of the document while live spelling runs.
  std::function<void(TRVEditWidget& aSender, const QString& aWord, int aStyleNo, bool& aMisspelled)>
      OnSpellingCheck;
  // Checks the whole document and then follows its changes. A control whose
  // Tag is negative is never checked.
  void StartLiveSpelling();
  // Removes every mark and stops following changes.
  void ClearLiveSpellingResults();
  bool IsLiveSpellingActive() const { return FLiveSpelling; }
  // Removes the marks of a word that has become correct.
  void LiveSpellingValidateWord(const QString& aWord);
  // Whether this widget has the input focus.
  bool FocusedEx() const;
  // The misspelled word at the caret (the caret inside it or at one of its
  // ends) and its text style; with aSelectIt the word becomes the selection.
  bool GetCurrentMisspelling(bool aSelectIt, QString& aWord, int& aStyleNo);
  // The marks of one item (nullptr when it has none).
  const std::vector<TRVTextRange>* Misspellings(const TCustomRVItemInfo& anItem) const;
  // Number of words the live spelling has asked about (for checks).
  qint64 CheckedWordCount() const { return FCheckedWords; }

  // ---- events
  // The right mouse button was released in the control (the program's page
  // opens its context menu there).
  std::function<void(TRVEditWidget& aSender, const QPoint& aGlobalPos)> OnContextPopup;
  // A picture was resized with its grips (its new size is in the document).
  std::function<void(TRVEditWidget& aSender, TCustomRVData& aData, int anItemNo)> OnItemResize;

  // ---- mouse editing
  // The picture whose grips show: the selection is exactly one picture that
  // may be resized; nullptr otherwise.
  TRVGraphicItemInfo* SelectedPicture(TCustomRVData** aData = nullptr, int* anItemNo = nullptr) const;
  // A picture's own area (without margins, border and padding), client
  // coordinates.
  QRectF PictureRect(TCustomRVData& aData, int anItemNo) const;
  // The grip of the selected picture at a client point: 0 to 3 the corners
  // (top left, top right, bottom right, bottom left), 4 to 7 the edges
  // (top, right, bottom, left); -1 for none.
  int GripAt(const QPoint& aPos) const;
  // A picture's display size in the document's units (pixels at 96 per
  // inch), one undo step, then OnItemResize.
  bool ResizePicture(TCustomRVData& aData, int anItemNo, int aWidth, int aHeight);
  // New widths for columns of a table, or heights for its rows, in the
  // document's units, by index: a column's width becomes the width of each
  // of its cells, a height the row's; aTableWidth, when not negative, the
  // table's own width. One undo step.
  bool ResizeTable(TCustomRVData& aData, int anItemNo, bool aColumns, const std::vector<std::pair<int, int>>& aSizes,
                   int aTableWidth = -1);
  // What a drop at a client point does: aData inserted there; a move of this
  // editor's own selection (aFromHere) takes it from where it was, a copy
  // leaves it. One undo step; the dropped content is selected. False when
  // nothing was dropped (into the selection itself, or nothing readable).
  bool DropMimeData(const QMimeData* aData, const QPoint& aPos, bool aFromHere, bool aMove);
  // Whether the caret is drawn now (it blinks while the widget has the
  // focus, unless the desktop's cursor flash time is 0).
  bool CaretShown() const { return FCaretShown; }

 protected:
  // The key step: answers whether the key was taken. The layer's form runs
  // the control's KeyDown (its handlers first), the clipboard and undo
  // shortcuts and then KeyPress for the characters of aText.
  virtual bool KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText);
  // The selection as RTF for the clipboard (empty: no RTF is offered).
  virtual QByteArray SelectionRTF() const { return {}; }
  // The hint an item shows as a tool tip (its hint property here).
  virtual QString ItemHint(TCustomRVData& aData, int anItemNo) const;

  void paintEvent(QPaintEvent* anEvent) override;
  void resizeEvent(QResizeEvent* anEvent) override;
  void scrollContentsBy(int aDx, int aDy) override;
  void keyPressEvent(QKeyEvent* anEvent) override;
  void mousePressEvent(QMouseEvent* anEvent) override;
  void mouseMoveEvent(QMouseEvent* anEvent) override;
  void mouseReleaseEvent(QMouseEvent* anEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
  void contextMenuEvent(QContextMenuEvent* anEvent) override;
  void focusInEvent(QFocusEvent* anEvent) override;
  void focusOutEvent(QFocusEvent* anEvent) override;
  void inputMethodEvent(QInputMethodEvent* anEvent) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery aQuery) const override;
  bool viewportEvent(QEvent* anEvent) override;
  void dragEnterEvent(QDragEnterEvent* anEvent) override;
  void dragMoveEvent(QDragMoveEvent* anEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* anEvent) override;
  void dropEvent(QDropEvent* anEvent) override;
  void timerEvent(QTimerEvent* anEvent) override;
  bool focusNextPrevChild(bool aNext) override;

  void SyncScrollBars();

 private:
  void ItemsChanged(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount);
  // Checks items [aFirst, aLast] of aData (tables in them wholly).
  // aAnswers, when given, keeps the answers of this one pass per style and
  // word (a pass over a whole document asks about each word once).
  using TSpellAnswers = QHash<QPair<int, QString>, bool>;
  void CheckItems(TCustomRVData& aData, int aFirst, int aLast, TSpellAnswers* aAnswers = nullptr);
  void CheckData(TCustomRVData& aData, TSpellAnswers* aAnswers = nullptr);
  bool AskSpelling(const QString& aWord, int aStyleNo, TSpellAnswers* aAnswers);
  void PruneMarks();
  bool InsertPictureBytes(const QByteArray& aBytes, const QString& aFormat, const QString& aFileName);
  void ExtendSelectionTo(const QPoint& aPos);
  // The caret shown again and its blinking restarted (after every edit,
  // move and click).
  void RestartBlink();
  void UpdateCursor(const QPoint& aPos);
  // Scrolls toward a point outside the viewport (a step per tick of the
  // auto-scroll timer); false when the point is inside.
  bool ScrollToward(const QPoint& aPos);
  bool InsideSelection(const QPoint& aPos) const;
  // A plain click: the caret goes there, and a picture there is selected.
  void ClickAt(const QPoint& aPos);
  void StartDrag();
  void PaintMouseEditing(QPainter& aPainter);
  void FinishResize();
  void FinishBorder();
  // Ends a resize of a picture or a table border without changing anything.
  void CancelMouseEditing();
  // How far the border being dragged may move (document pixels).
  void BorderLimits(qreal& aLeast, qreal& aMost) const;
  bool IsDelimiter(QChar aChar) const;
  // The word around the caret as item text positions (from 0); false
  // outside text.
  bool WordBoundsAtCaret(int& aFrom, int& aTo) const;

  std::unique_ptr<TCustomRichViewEdit> FEdit;
  int FFormattedWidth = -1;
  bool FSyncing = false;
  bool FSelecting = false;
  // What the left button does while it is held.
  enum class TMouseMode { None, Select, DragPending, Resize, ColumnBorder, RowBorder };
  TMouseMode FMouseMode = TMouseMode::None;
  QPoint FPressPos;
  QPoint FMousePos;
  QBasicTimer FAutoScroll;
  bool FDragOver = false;
  // A drag of this editor's selection: where it went.
  bool FDragging = false;
  bool FDroppedHere = false;
  int FDragStart = -1, FDragLength = 0;
  QRectF FDropCaret;  // where a drag over the editor would drop (client)
  // Picture resizing: the picture, its grip, its area when it began and now
  // (document coordinates).
  TCustomRVData* FResizeData = nullptr;
  int FResizeItem = -1;
  int FResizeGrip = -1;
  QRectF FResizeFrom, FResizeTo;
  // A table border being dragged, where the pointer grabbed it and where
  // the pointer is now (document coordinates).
  TRVTableBorderHit FBorder;
  qreal FBorderGrab = 0, FBorderNow = 0;
  // Caret blinking.
  QBasicTimer FBlink;
  bool FCaretShown = true;
  // Live spelling per text item: its marks and the text and style they were
  // found in, so that a change re-checks only the words it touched. The
  // text is a shared copy of the item's own (no second buffer until the
  // item's text changes).
  struct TCheckedItem {
    QString Text;
    int StyleNo = 0;
    std::vector<TRVTextRange> Marks;
  };
  bool FLiveSpelling = false;
  QHash<const TCustomRVItemInfo*, TCheckedItem> FMarks;
  int FMarksAfterPrune = 0;
  qint64 FCheckedWords = 0;
};
