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
// The key step (KeyDownStep), Paste(const QMimeData*), the RTF of a
// selection and an item's hint are virtual: the program's class changes
// them before the control's own handling runs.
#include "Xqv.RichText.Control.h"

#include <QAbstractScrollArea>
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
  void dropEvent(QDropEvent* anEvent) override;
  bool focusNextPrevChild(bool aNext) override;

  void SyncScrollBars();

 private:
  void ItemsChanged(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount);
  // Checks items [aFirst, aLast] of aData (tables in them wholly).
  void CheckItems(TCustomRVData& aData, int aFirst, int aLast);
  void CheckData(TCustomRVData& aData);
  void PruneMarks();
  bool InsertPictureBytes(const QByteArray& aBytes, const QString& aFormat, const QString& aFileName);
  void ExtendSelectionTo(const QPoint& aPos);
  bool IsDelimiter(QChar aChar) const;
  // The word around the caret as item text positions (from 0); false
  // outside text.
  bool WordBoundsAtCaret(int& aFrom, int& aTo) const;

  std::unique_ptr<TCustomRichViewEdit> FEdit;
  int FFormattedWidth = -1;
  bool FSyncing = false;
  bool FSelecting = false;
  // Live spelling marks per text item.
  bool FLiveSpelling = false;
  QHash<const TCustomRVItemInfo*, std::vector<TRVTextRange>> FMarks;
  int FMarksAfterPrune = 0;
  qint64 FCheckedWords = 0;
};
