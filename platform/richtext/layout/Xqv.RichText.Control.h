#pragma once
// The rich-text controls that the program passes around: a read-only rich
// view and an edit control over the headless editor. Each owns its style
// sheet, its document and its layout; they keep the options, the reader and
// writer properties and the event handlers that the program's set-up binds,
// a client size, a scroll position and Format. They draw through a canvas
// and know nothing of widgets; the GUI editor puts a widget on top.
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.ReaderSettings.h"  // the readers' settings and read-hyperlink event
#include "Xqv.RichText.SaveHooks.h"       // the writers' events

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRVCanvas;
class TRVStyle;

// Control options (TCustomRichView::Options).
enum TRVOption : quint32 {
  rvoAllowSelection = 0x1, rvoSingleClick = 0x2, rvoScrollToEnd = 0x4, rvoClientTextWidth = 0x8,
  rvoShowCheckpoints = 0x10, rvoShowPageBreaks = 0x20, rvoAutoCopyText = 0x40, rvoAutoCopyUnicodeText = 0x80,
  rvoAutoCopyRVF = 0x100, rvoAutoCopyImage = 0x200, rvoAutoCopyRTF = 0x400, rvoAutoCopyHTML = 0x800,
  rvoDblClickSelectsWord = 0x1000, rvoRClickDeselects = 0x2000, rvoShowItemHints = 0x4000,
  rvoShowGridLines = 0x8000, rvoFastFormatting = 0x10000, rvoAssignImageFileNames = 0x20000,
  rvoTagsArePChars = 0x40000, rvoShowSpecialCharacters = 0x80000, rvoShowHiddenText = 0x100000,
};
using TRVOptions = quint32;

enum class TRVLiveSpellingMode : quint8 { rvlspManualStart, rvlspOnChange };

// RTF reader properties (the writer's options, TRVRTFOption, live in the document).
struct TRVRTFReaderProperties {
  bool AutoHideTableGridLines = true;
  bool BasePathLinks = true;
  bool IgnoreNotes = false;
  TRVReaderStyleMode ParaStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
  TRVReaderStyleMode TextStyleMode = TRVReaderStyleMode::rvrsAddIfNeeded;
};
enum class TRVFontSizePrecision : quint8 { rvfpIntegerPoints, rvfpHalfPoints, rvfpExact };
enum class TRVXHTMLCheck : quint8 { rvxhtmlcNo, rvxhtmlcAuto, rvxhtmlcYes };
struct TRVHTMLReaderProperties {
  bool BasePathLinks = true;
  bool EnforceListLevels = false;
  TRVFontSizePrecision FontSizePrecision = TRVFontSizePrecision::rvfpIntegerPoints;
  bool IDAsCheckpoints = false;
  bool ReadBackground = true;
  bool ReadDocParameters = true;
  bool SkipHiddenText = false;
  TRVXHTMLCheck XHTMLCheck = TRVXHTMLCheck::rvxhtmlcAuto;
};

// Clipboard and drag-and-drop formats an edit control accepts.
enum TRVDragDropFormat : quint32 {
  rvddRVF = 0x1, rvddRTF = 0x2, rvddText = 0x4, rvddUnicodeText = 0x8, rvddBitmap = 0x10, rvddMetafile = 0x20,
  rvddURL = 0x40, rvddFiles = 0x80, rvddHTML = 0x100, rvddMarkdown = 0x200,
};
constexpr quint32 rvddAll = 0x3FF;

class TCustomRichView;
class TCustomRichViewEdit;

// The handlers a control calls besides the writers' events (SaveHooks.h)
// and the readers' read-hyperlink event (ReaderSettings.h).
using TRVNotifyEvent = std::function<void(TCustomRichView& aSender)>;
// Keys: Qt key codes and modifiers; a handler consumes a key by setting it to 0.
using TRVKeyDownEvent = std::function<void(TCustomRichView& aSender, int& aKey, Qt::KeyboardModifiers aShift)>;
using TRVKeyPressEvent = std::function<void(TCustomRichView& aSender, QChar& aKey)>;

// A control is a QObject so that the program can hand it around as one
// (the topic editor answers the event bus with its control).
class TCustomRichView : public QObject, public TRVDocumentOwner {
 public:
  TCustomRichView();
  ~TCustomRichView() override;
  TCustomRichView(const TCustomRichView&) = delete;
  TCustomRichView& operator=(const TCustomRichView&) = delete;

  // ---- document and style sheet (the control owns both)
  TRVDocumentData& RVData() const { return *FDoc; }
  TRVStyle& Style() const;
  const std::shared_ptr<TRVStyle>& StylePtr() const;
  void SetStyle(std::shared_ptr<TRVStyle> aStyle);
  TRVLayout& Layout() const { return *FLayout; }
  virtual bool IsEditor() const { return false; }

  // ---- options and properties
  TRVOptions Options = rvoAllowSelection | rvoScrollToEnd | rvoAutoCopyText | rvoAutoCopyUnicodeText |
                       rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF | rvoDblClickSelectsWord |
                       rvoRClickDeselects | rvoFastFormatting;
  QString Delimiters = QStringLiteral(" .;,:(){}\"/\\<>!?[]\u2013\u2014\u00AB\u00BB\u201C\u201D\u2018");
  TRVLiveSpellingMode LiveSpellingMode = TRVLiveSpellingMode::rvlspOnChange;
  int MinTextWidth = 0;
  int MaxTextWidth = 0;
  int LeftMargin = 5, RightMargin = 5, TopMargin = 5, BottomMargin = 5;
  int VSmallStep = 10;
  int Tag = 0;
  TRVRTFReaderProperties RTFReadProperties;
  TRVHTMLReaderProperties HTMLReadProperties;
  // What a reader inserting into this control is told: the RTF and HTML
  // reader properties, the Markdown extensions and load options of the
  // document, and the read events below. The caller adds the rest (base path,
  // package opener, ...).
  TRVReaderSettings ReaderSettings() const;
  // The QObject that hosts the control: the widget that shows it, or nullptr
  // for a headless control. Events raised about the control name the host.
  QObject* Host = nullptr;
  // Stream settings and style templates live in the document.
  TRVFOptions& RVFOptions() { return FDoc->RVFOptions; }
  TRVFReaderStyleMode& RVFTextStylesReadMode() { return FDoc->RVFTextStylesReadMode; }
  TRVFReaderStyleMode& RVFParaStylesReadMode() { return FDoc->RVFParaStylesReadMode; }
  bool& UseStyleTemplates() { return FDoc->UseStyleTemplates; }
  // So do the RTF writer options, the image list (not owned) that the
  // writers use for image-list bullets, and the Markdown properties.
  TRVRTFOptions& RTFOptions() { return FDoc->RTFOptions; }
  const TRVImageList*& ImageList() { return FDoc->ImageList; }
  TRVMarkdownProperties& MarkdownProperties() { return FDoc->MarkdownProperties; }

  // ---- events
  TRVNotifyEvent OnCopy;
  // The writers' events are the document's hook set (the control puts one on
  // its document), so what is bound here is what a writer saving the
  // control's document calls. A handler that needs the control captures it.
  TRVSaveHooks& SaveHooks() const { return *FSaveHooks; }
  TRVHTMLSaveImageEvent& OnHTMLSaveImage() { return FSaveHooks->OnHTMLSaveImage; }
  TRVSaveImageEvent& OnSaveImage2() { return FSaveHooks->OnSaveImage2; }
  TRVSaveItemToFileEvent& OnSaveItemToFile() { return FSaveHooks->OnSaveItemToFile; }
  TRVWriteHyperlinkEvent& OnWriteHyperlink() { return FSaveHooks->OnWriteHyperlink; }
  TRVProgressEvent& OnProgress() { return FSaveHooks->OnProgress; }
  // Called by the readers for every link they read (ReaderSettings hands it
  // to them).
  TRVReadHyperlinkEvent OnReadHyperlink;
  // Called by the RTF reader for every field it reads (ReaderSettings hands
  // it on).
  TRVReadFieldEvent OnReadField;
  // Called by the RTF and DOCX readers to draw a metafile picture, and by
  // every reader with the notes of a read (ReaderSettings hands them on).
  TRVConvertMetafileEvent OnConvertMetafile;
  TRVReadWarningEvent OnReadWarning;
  TRVKeyDownEvent OnKeyDown;
  TRVKeyPressEvent OnKeyPress;
  TRVNotifyEvent OnChange;
  TRVPictureNeededEvent& OnRVFPictureNeeded() { return FDoc->OnRVFPictureNeeded; }

  // ---- size, scrolling and formatting
  void SetClientSize(int aWidth, int aHeight);
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  // The width the document is laid out at.
  int TextWidth() const;
  int HScrollPos = 0;                 // pixels
  int VScrollPos() const { return FVScrollPos; }   // in VSmallStep units
  void SetVScrollPos(int aPos);
  int VScrollMax() const;
  // Document height and width, margins included.
  int DocumentHeight() const;
  int DocumentWidth() const;
  void Format();
  // Starts an incremental layout of the document at the text width (see
  // TRVLayout::FormatIncrementally), for a caller that walks it from the top.
  void FormatIncrementally() const;
  // Lays out again what changed in aData since the last format.
  void FormatTail() { Format(); }
  bool IsFormatted() const { return FLayout->IsFormatted(); }
  void Clear();
  // Client coordinates to document coordinates and back.
  QPointF ClientToDoc(const QPointF& aPoint) const;
  QPointF DocToClient(const QPointF& aPoint) const;
  // Scrolls the least needed so that the rectangle (document coordinates)
  // is visible.
  void ShowRectangle(int aLeft, int aTop, int aWidth, int aHeight);
  // The item at a client point (not strict), in the innermost data.
  bool GetItemAt(int aX, int aY, TCustomRVData*& aData, int& aItemNo, int& aOffs, bool aStrict = false) const;
  // Paints the visible part (client coordinates) onto the canvas.
  void Paint(TRVCanvas& aCanvas) const;
  // Adds to what a paint shows besides the document (the widget that shows
  // the control: its focus and the marks of live spelling).
  std::function<void(TRVPaintState& aState)> OnAdjustPaintState;
  // Renders the whole document into an image (the control's width).
  QImage RenderDocument(int aWidth = -1) const;

  // ---- change notification used by the edit control
  virtual void Change();

  // ---- focus: the widget that shows the control answers whether it can
  // take the focus and takes it (its window first, then the widget,
  // without scrolling). A control that no widget shows cannot.
  std::function<bool()> OnCanFocus;
  std::function<void()> OnSetFocus;
  bool CanFocus() const { return OnCanFocus && OnCanFocus(); }
  void SetFocus() {
    if (CanFocus() && OnSetFocus) OnSetFocus();
  }

 protected:
  virtual TRVPaintState PaintState() const { return {}; }
  void ApplyLayoutOptions() const;

  std::unique_ptr<TRVDocumentData> FDoc;
  std::shared_ptr<TRVSaveHooks> FSaveHooks;
  std::unique_ptr<TRVLayout> FLayout;
  int FClientWidth = 1024;
  int FClientHeight = 768;
  int FVScrollPos = 0;
};

// An object that shows a control (the edit widget): events about the
// control carry the host, and whoever gets the host reaches the control.
class IRVControlHost {
 public:
  virtual ~IRVControlHost() = default;
  virtual TCustomRichView& HostedControl() const = 0;
};
// The control an object stands for: the control itself or the control its
// host shows; nullptr for anything else.
TCustomRichView* RVControlOf(QObject* anObject);

// The read-only control.
class TRichView : public TCustomRichView {};

// The edit control: a rich view whose document is changed through the
// headless editor; an edit reformats only the paragraphs it touches.
class TCustomRichViewEdit : public TCustomRichView {
 public:
  TCustomRichViewEdit();
  ~TCustomRichViewEdit() override;
  bool IsEditor() const override { return true; }
  TRVEditor& Editor() const { return *FEditor; }

  bool& ReadOnly() { return FEditor->ReadOnly; }
  int& UndoLimit() { return FEditor->UndoLimit; }
  quint32 AcceptDragDropFormats = rvddAll;
  quint32 AcceptPasteFormats = rvddAll;
  TRVEditor::TRVStyleConversionEvent& OnStyleConversion() { return FEditor->OnStyleConversion; }
  TRVEditor::TRVStyleConversionEvent& OnParaStyleConversion() { return FEditor->OnParaStyleConversion; }

  bool CanChange() const { return FEditor->CanChange(); }
  bool BeforeChange() const { return FEditor->BeforeChange(); }
  void Change() override;

  // Caret moves; up, down, home and end follow the visual lines and up and
  // down keep the x position where the vertical moves started.
  void MoveCaret(TRVCaretMovement aMove, bool aSelect);
  // Moves the caret to a client point (the item there, not strict).
  bool MoveCaretTo(int aX, int aY);
  // The caret rectangle in document coordinates.
  QRectF CaretRect() const;
  // Scrolls to the caret.
  void ShowCaret();
  // Scrolls so that the whole selection of the innermost chosen data shows
  // (as far as the client height allows); nothing without a selection.
  void ScrollToSelection();

  // Linear positions (Xqv.RichText.Linear.h), -1 meaning none. The caret;
  // setting it clears the selection (a negative position changes nothing).
  int GetLinearCaretPos() const;
  void SetLinearCaretPos(int aPos);
  // The selection as its start and length (the caret and 0 when nothing is
  // selected). Setting it puts the anchor at the start and the caret at the
  // end; a range whose ends lie in different cells grows to the items that
  // hold both in the innermost data they share (a whole table, say).
  void GetLinearSelection(int& aStart, int& aLength) const;
  void SetLinearSelection(int aStart, int aLength);
  // Puts the caret at the checkpoint of that name (letter case counts; the
  // first one in document order, cells included) and scrolls its line to
  // the top; false, and nothing changed, when there is none.
  bool GoToCheckpoint(const QString& aName);
  // Items [aFirst, aFirst + aOldCount) of aData became aNewCount items (an
  // edit, an undo or a redo), raised after the layout followed.
  std::function<void(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount)> OnItemsChanged;
  // Keyboard: the handlers first; what they leave is edited or moved.
  // KeyDown answers false when a handler consumed the key.
  bool KeyDown(int aKey, Qt::KeyboardModifiers aShift);
  void KeyPress(QChar aKey);

 protected:
  TRVPaintState PaintState() const override;

 private:
  std::unique_ptr<TRVEditor> FEditor;
  qreal FCaretX = -1;   // kept across up and down moves
};

class TRichViewEdit : public TCustomRichViewEdit {};
