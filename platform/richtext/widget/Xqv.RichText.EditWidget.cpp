/*
 * Turns Qt events into edits of the FEdit editor core and paints the result through a canvas on
 * the viewport. Input follows one path: the document is laid out if it is not yet, the core or its
 * editor changes the items, and AfterEdit then lays out again, scrolls to the caret, syncs the
 * bars and repaints. Mouse work runs as a small state machine in FMouseMode, set on press,
 * followed on move and finished on release, with its geometry kept in document coordinates.
 * Changes of items come back through ItemsChanged, which drops a pending resize and rechecks
 * spelling for the touched paragraphs.
 */
#include "Xqv.RichText.EditWidget.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QImage>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimerEvent>
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Files above this size are not read as pictures on a drop or paste.
constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;
// Picture grips: their size, and how near a table border the pointer
// grabs it (pixels).
constexpr int kGrip = 7;
constexpr qreal kBorderReach = 3;
// The auto-scroll timer's interval (ms), the band along the edges where a
// drag scrolls (pixels), and the smallest picture or column a drag leaves.
constexpr int kAutoScrollMs = 40;
constexpr int kDragScrollBand = 16;
constexpr qreal kSmallest = 8;

// The picture format of bytes, when Qt's readers know them as a picture.
QString PictureFormatOf(const QByteArray& aBytes) {
  // The reader sees a bare buffer, so the format comes from the bytes alone and not from a file
  // name. An empty result also serves InsertMimeData as the sign that the bytes are no picture.
  QBuffer b;
  b.setData(aBytes);
  b.open(QIODevice::ReadOnly);
  QImageReader r(&b);
  if (!r.canRead()) return {};
  return QString::fromLatin1(r.format()).toLower();
}

// The grips of a picture's area: the corners (top left, top right, bottom
// right, bottom left), then the middles of the top, right, bottom and left
// edges.
std::array<QPointF, 8> GripPoints(const QRectF& r) {
  // The order is relied on elsewhere: mouseMoveEvent tells from the index which sides move,
  // UpdateCursor picks the pointer's shape by it, and GripAt returns it.
  return {r.topLeft(),
          r.topRight(),
          r.bottomRight(),
          r.bottomLeft(),
          QPointF(r.center().x(), r.top()),
          QPointF(r.right(), r.center().y()),
          QPointF(r.center().x(), r.bottom()),
          QPointF(r.left(), r.center().y())};
}

// Local files of a drop or paste that are pictures.
QStringList PictureFiles(const QMimeData* aData) {
  QStringList files;
  if (!aData || !aData->hasUrls()) return files;
  for (const QUrl& u : aData->urls()) {
    if (!u.isLocalFile()) continue;
    const QString path = u.toLocalFile();
    const QFileInfo fi(path);
    // The cheap checks come first, so a directory or an oversized file is dropped before a reader
    // opens it.
    if (!fi.isFile() || fi.size() > kMaxPictureFileBytes) continue;
    if (!QImageReader(path).canRead()) continue;
    files << path;
  }
  return files;
}

// Text of a paste: the web addresses it names (taken as text, never as
// links; local files are no text), else its text.
QString TextOf(const QMimeData* aData) {
  // When the data has addresses, its plain text is not looked at. With local files alone the
  // joined result is empty, which CanInsertMimeData and InsertMimeData take as "no text here".
  if (aData->hasUrls()) {
    QStringList urls;
    for (const QUrl& u : aData->urls())
      if (!u.isLocalFile()) urls << u.toString();
    return urls.join(QLatin1Char('\n'));
  }
  return aData->hasText() ? aData->text() : QString();
}

}  // namespace

// The core is created first and then given callbacks that capture this widget; the destructor has
// to take every one of them back. The client size is set at the end so that the core knows the
// viewport before the first layout.
TRVEditWidget::TRVEditWidget(QWidget* aParent)
    : QAbstractScrollArea(aParent), FEdit(std::make_unique<TRichViewEdit>()) {
  FEdit->Host = this;
  FEdit->OnCanFocus = [this] { return isEnabled() && isVisible(); };
  FEdit->OnSetFocus = [this] {
    if (QWidget* w = window()) w->activateWindow();
    setFocus(Qt::OtherFocusReason);
  };
  FEdit->OnItemsChanged = [this](TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount) {
    ItemsChanged(aData, aFirst, aOldCount, aNewCount);
  };
  FEdit->OnAdjustPaintState = [this](TRVPaintState& aState) {
    aState.Focused = hasFocus();
    // The lookup is handed over only while there are marks, so a paint without any skips the
    // search per item.
    if (FLiveSpelling && !FMarks.isEmpty())
      aState.Misspellings = [this](const TCustomRVData&, const TCustomRVItemInfo& anItem) {
        return Misspellings(anItem);
      };
  };
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setAcceptDrops(true);
  viewport()->setCursor(Qt::IBeamCursor);
  // The pointer's shape follows grips and table borders.
  viewport()->setMouseTracking(true);
  verticalScrollBar()->setSingleStep(2);
  FEdit->SetClientSize(viewport()->width(), viewport()->height());
}

// FEdit is a member and is destroyed after this body has run. The callbacks point into this
// widget, so they are cleared first; otherwise a call made while the core is torn down would reach
// a widget that is already partly gone.
TRVEditWidget::~TRVEditWidget() {
  FEdit->OnItemsChanged = nullptr;
  FEdit->OnAdjustPaintState = nullptr;
  FEdit->OnCanFocus = nullptr;
  FEdit->OnSetFocus = nullptr;
  FEdit->Host = nullptr;
}

// Lays out the whole document for the current viewport. A resize in progress is dropped first,
// because its rectangles and table sizes belong to the layout being replaced.
void TRVEditWidget::Format() {
  CancelMouseEditing();
  FEdit->SetClientSize(viewport()->width(), viewport()->height());
  FEdit->Format();
  // resizeEvent compares against this width to decide whether a new layout is needed.
  FFormattedWidth = FEdit->TextWidth();
  if (FLiveSpelling) {
    // Items may have been replaced wholesale: their old marks mean nothing.
    FMarks.clear();
    // One set of answers serves the whole pass, so a word repeated in the same style is asked
    // once.
    TSpellAnswers answers;
    CheckData(FEdit->RVData(), &answers);
    // PruneMarks measures later growth of the table against this count.
    FMarksAfterPrune = int(FMarks.size());
  }
  // The scroll ranges come from the document's new size, so this has to follow the layout.
  SyncScrollBars();
  viewport()->update();
}

// ------------------------------------------------------------ zoom

int TRVEditWidget::DocumentPixelsPerInch() const { return FEdit->Layout().Options.Ppi; }

// Limits the resolution before it is used. The lower bound also keeps the scale Ppi / 96 above
// zero, by which FinishResize and FinishBorder divide.
void TRVEditWidget::SetDocumentPixelsPerInch(int aPixelsPerInch) {
  aPixelsPerInch = std::clamp(aPixelsPerInch, 4, 4800);
  if (aPixelsPerInch == FEdit->Layout().Options.Ppi) return;
  // Every length of the laid-out document depends on it: lay out again.
  FEdit->Layout().Options.Ppi = aPixelsPerInch;
  Format();
}

// ------------------------------------------------------------ painting

void TRVEditWidget::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  // Layout is made on demand: a paint that finds none formats first, so that Paint and CaretRect
  // below work on current positions.
  if (!FEdit->IsFormatted()) Format();
  TRVPainterCanvas canvas(p);
  FEdit->Paint(canvas);
  if (hasFocus() && !FEdit->ReadOnly() && FCaretShown && FMouseMode != TMouseMode::Resize) {
    const QRectF caret = FEdit->CaretRect();
    if (caret.height() > 0) {
      // CaretRect is in document coordinates and the painter in viewport pixels. Only the corner
      // is converted, since the two differ by the scroll offset and not in scale.
      const QPointF top = FEdit->DocToClient(caret.topLeft());
      p.fillRect(QRectF(top.x(), top.y(), 1, caret.height()), palette().color(QPalette::Text));
    }
  }
  // Painted last, so that grips and guide lines lie over the document.
  PaintMouseEditing(p);
}

void TRVEditWidget::PaintMouseEditing(QPainter& p) {
  const QColor ink = palette().color(QPalette::Text);
  // Where a drag would drop.
  if (FDragOver && FDropCaret.height() > 0) p.fillRect(FDropCaret, ink);
  // The selected picture's grips, or the frame it is being resized to.
  TCustomRVData* d = nullptr;
  int i = -1;
  if (FMouseMode == TMouseMode::Resize) {
    // FResizeTo is kept in document coordinates, so the frame stays with the picture when the view
    // scrolls.
    const QRectF r(FEdit->DocToClient(FResizeTo.topLeft()), FResizeTo.size());
    p.setPen(QPen(ink, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    // Half a pixel inwards puts the centre of the one-pixel pen on the outermost pixels of the
    // frame instead of between two of them.
    p.drawRect(r.adjusted(0.5, 0.5, -0.5, -0.5));
  } else if (!FEdit->ReadOnly() && SelectedPicture(&d, &i)) {
    p.setPen(QPen(ink, 1));
    p.setBrush(palette().color(QPalette::Base));
    // The outline of a one-pixel pen adds a pixel to the rectangle's size, so a side of kGrip - 1
    // = 6 covers the full 7 pixels, centred on the grip's point.
    for (const QPointF& c : GripPoints(PictureRect(*d, i))) p.drawRect(QRectF(c.x() - kGrip / 2.0, c.y() - kGrip / 2.0, kGrip - 1, kGrip - 1));
  }
  // A table border on its way to a new place.
  if (FMouseMode == TMouseMode::ColumnBorder || FMouseMode == TMouseMode::RowBorder) {
    const QRectF t(FEdit->DocToClient(FBorder.TableRect.topLeft()), FBorder.TableRect.size());
    // The line keeps its distance from the pointer. With the border at 100, grabbed at 102 and the
    // pointer now at 130, it is drawn at 128.
    const qreal now = FBorder.Position + FBorderNow - FBorderGrab;
    // The same value goes in as x and y, because only the coordinate across the border is used
    // below.
    const QPointF b = FEdit->DocToClient(QPointF(now, now));
    p.setPen(QPen(ink, 1, Qt::DotLine));
    if (FMouseMode == TMouseMode::ColumnBorder) p.drawLine(QPointF(b.x(), t.top()), QPointF(b.x(), t.bottom()));
    else p.drawLine(QPointF(t.left(), b.y()), QPointF(t.right(), b.y()));
  }
}

// Lines break by the width, so only a changed text width costs a new layout, which syncs the bars
// itself. A change of height alone needs no more than new scroll ranges.
void TRVEditWidget::resizeEvent(QResizeEvent* anEvent) {
  QAbstractScrollArea::resizeEvent(anEvent);
  FEdit->SetClientSize(viewport()->width(), viewport()->height());
  if (FEdit->TextWidth() != FFormattedWidth) Format();
  else SyncScrollBars();
}

// Copies the core's scroll state into the bars. setRange and setValue can call scrollContentsBy at
// once, which would write half-updated bar values back into the core, for example an old
// horizontal value after the vertical range was cut. FSyncing holds that off until both bars are
// done.
void TRVEditWidget::SyncScrollBars() {
  FSyncing = true;
  // The vertical bar counts steps of VSmallStep pixels, while the horizontal one counts pixels. At
  // a step of 10, a viewport 600 high has a page of 60. The lower bound of 1 keeps the division
  // valid.
  const int step = std::max(1, FEdit->VSmallStep);
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, FEdit->VScrollMax());
  v->setPageStep(std::max(1, viewport()->height() / step));
  v->setValue(FEdit->VScrollPos());
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, std::max(0, FEdit->DocumentWidth() - viewport()->width()));
  h->setPageStep(std::max(1, viewport()->width()));
  h->setValue(FEdit->HScrollPos);
  FSyncing = false;
}

// The distances are ignored: the bars' values are absolute and are copied as they are. Calls
// caused by SyncScrollBars end here, since the core already holds those positions.
void TRVEditWidget::scrollContentsBy(int, int) {
  if (FSyncing) return;
  FEdit->SetVScrollPos(verticalScrollBar()->value());
  FEdit->HScrollPos = horizontalScrollBar()->value();
  viewport()->update();
}

// Brings the view up to date after anything that may have changed the text or the caret. The order
// matters: ShowCaret needs a layout, and it may scroll, so the bars are synced after it. The last
// call has the input method ask again where the caret is.
void TRVEditWidget::AfterEdit() {
  if (!FEdit->IsFormatted()) Format();
  FEdit->ShowCaret();
  SyncScrollBars();
  RestartBlink();
  viewport()->update();
  updateMicroFocus();
}

// Shows the caret at once and starts a new blink cycle, so that it does not vanish right after a
// key or click.
void TRVEditWidget::RestartBlink() {
  FCaretShown = true;
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  // cursorFlashTime is the whole cycle, shown and hidden, so the timer runs at half of it: 1000 ms
  // gives a tick every 500 ms. A time of zero means no blinking, and the caret then stays on.
  if (hasFocus() && flash > 0) FBlink.start(std::max(50, flash / 2), this);
  else FBlink.stop();
}

void TRVEditWidget::timerEvent(QTimerEvent* anEvent) {
  if (anEvent->timerId() == FBlink.timerId()) {
    // Focus and the system's flash time can change while the timer runs, so both are looked at
    // again on each tick.
    if (!hasFocus() || QGuiApplication::styleHints()->cursorFlashTime() <= 0) {
      FBlink.stop();
      FCaretShown = true;
    } else {
      FCaretShown = !FCaretShown;
    }
    // Only the caret's strip is repainted. The margin of one pixel takes in what is lost by
    // rounding fractional positions.
    const QRectF caret = FEdit->CaretRect();
    if (caret.height() > 0)
      viewport()->update(QRectF(FEdit->DocToClient(caret.topLeft()), QSizeF(1, caret.height())).toAlignedRect().adjusted(-1, -1, 1, 1));
    return;
  }
  if (anEvent->timerId() == FAutoScroll.timerId()) {
    // A selection held past the edge, or a drag near it, scrolls on while
    // the pointer stays still.
    // The pointer is where it last moved (the button held keeps it ours).
    const QPoint at = FMousePos;
    // The mode is tested first, so a leftover tick outside a selection or drag does not scroll.
    // When ScrollToward has nothing more to do it returns false, and the timer ends until the next
    // mouse move starts it.
    if ((FMouseMode != TMouseMode::Select && !FDragOver) || !ScrollToward(at)) {
      FAutoScroll.stop();
      return;
    }
    if (FMouseMode == TMouseMode::Select) {
      // The pointer may be outside the viewport, so the selection grows to the nearest point
      // within it. In a viewport 400 wide, an x of 450 becomes 399.
      const QPoint inside(std::clamp(at.x(), 0, std::max(0, viewport()->width() - 1)),
                          std::clamp(at.y(), 0, std::max(0, viewport()->height() - 1)));
      ExtendSelectionTo(inside);
    }
    SyncScrollBars();
    viewport()->update();
    return;
  }
  QAbstractScrollArea::timerEvent(anEvent);
}

// Scrolls one tick towards the pointer and tells whether the timer should go on. Vertically it
// moves by lines, horizontally by as many pixels as the pointer is outside.
bool TRVEditWidget::ScrollToward(const QPoint& aPos) {
  // A drop needs the pointer to stay over the viewport, so a drag scrolls within a band along its
  // top and bottom; a selection scrolls only once the pointer has left.
  const int band = FDragOver ? kDragScrollBand : 0;
  const int h = viewport()->height(), w = viewport()->width();
  int dy = 0, dx = 0;
  if (aPos.y() < band) dy = -(band - aPos.y());
  else if (aPos.y() >= h - band) dy = aPos.y() - (h - band) + 1;
  if (aPos.x() < 0) dx = aPos.x();
  else if (aPos.x() >= w) dx = aPos.x() - w + 1;
  if (dy == 0 && dx == 0) return false;
  // Faster the further out the pointer is.
  const int step = std::max(1, FEdit->VSmallStep);
  // With a viewport 300 high and a selection held at y = 340, dy is 41, which gives 41 / 8 + 1 = 6
  // lines. At a small step of 10 each counts 20 / 10 = 2 units, so the view moves by 12 units. The
  // bound of 20 lines caps the speed.
  const int lines = std::clamp(std::abs(dy) / 8 + 1, 1, 20);
  const int oldV = FEdit->VScrollPos(), oldH = FEdit->HScrollPos;
  if (dy != 0) FEdit->SetVScrollPos(oldV + (dy < 0 ? -lines : lines) * std::max(1, 20 / step));
  if (dx != 0)
    FEdit->HScrollPos = std::clamp(oldH + dx, 0, std::max(0, FEdit->DocumentWidth() - w));
  // A vertical offset keeps the timer running even when the position did not change; a purely
  // horizontal one ends it as soon as the view has reached its limit.
  return FEdit->VScrollPos() != oldV || FEdit->HScrollPos != oldH || dy != 0;
}

// ------------------------------------------------------------ keys

bool TRVEditWidget::focusNextPrevChild(bool) { return false; }

void TRVEditWidget::keyPressEvent(QKeyEvent* anEvent) {
  // A key while the mouse resizes something ends that (Escape does only that).
  const bool resizing = FMouseMode == TMouseMode::Resize || FMouseMode == TMouseMode::ColumnBorder ||
                        FMouseMode == TMouseMode::RowBorder;
  // This resets FMouseMode, which is why resizing was worked out before it. Keys other than Escape
  // go on and have their usual effect.
  CancelMouseEditing();
  if (resizing) viewport()->update();
  if (resizing && anEvent->key() == Qt::Key_Escape) {
    anEvent->accept();
    return;
  }
  if (!FEdit->IsFormatted()) Format();
  KeyDownStep(anEvent->key(), anEvent->modifiers(), anEvent->text());
  anEvent->accept();
  AfterEdit();
}

// Offers a key in turn to the core, the standard shortcuts, the page and line keys and finally as
// typed text. The result is false when none of them took it.
bool TRVEditWidget::KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText) {
  // A false from the core's KeyDown means that it has dealt with the key, so nothing more may
  // happen here.
  if (!FEdit->KeyDown(aKey, aShift)) return true;
  const QKeyCombination combo(aShift, Qt::Key(aKey));
  const QKeySequence seq(combo);
  // All bindings of the platform are compared, so a second shortcut for the same command works
  // too.
  auto is = [&](QKeySequence::StandardKey aKeyName) { return QKeySequence::keyBindings(aKeyName).contains(seq); };
  if (is(QKeySequence::Copy)) { Copy(); return true; }
  if (is(QKeySequence::Cut)) { Cut(); return true; }
  if (is(QKeySequence::Paste)) { Paste(); return true; }
  if (is(QKeySequence::SelectAll)) { SelectAll(); return true; }
  if (is(QKeySequence::Undo)) { Undo(); return true; }
  if (is(QKeySequence::Redo)) { Redo(); return true; }
  switch (aKey) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const QRectF caret = FEdit->CaretRect();
      // The caret's place on the screen is taken before the view scrolls, and the caret is then
      // put at that same place. It so keeps its height in the window while the text moves under
      // it.
      const QPointF at = FEdit->DocToClient(caret.center());
      // Twenty pixels less than the height leave a strip of the old page in view. A viewport of
      // 620 moves by 600 pixels, which at a small step of 10 is 60 units.
      const int page = std::max(1, viewport()->height() - 20);
      const int dy = aKey == Qt::Key_PageUp ? -page : page;
      FEdit->SetVScrollPos(FEdit->VScrollPos() + dy / std::max(1, FEdit->VSmallStep));
      FEdit->MoveCaretTo(int(at.x()), int(at.y()));
      return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Qt delivers Tab as a key press because focusNextPrevChild returns false and so refuses to
      // move the focus. Both directions type the same tab character.
      FEdit->KeyPress(QLatin1Char('\t'));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      FEdit->KeyPress(QLatin1Char('\r'));
      return true;
    default: break;
  }
  // Characters; with Ctrl or Meta only the space (Ctrl+Space is a command
  // of the handlers).
  if (aText.isEmpty()) return false;
  // Ctrl and Meta combinations can carry text too, often a control character, which must not end
  // up in the document.
  if ((aShift & (Qt::ControlModifier | Qt::MetaModifier)) && aKey != Qt::Key_Space) return false;
  for (QChar c : aText) FEdit->KeyPress(c);
  return true;
}

void TRVEditWidget::inputMethodEvent(QInputMethodEvent* anEvent) {
  const QString text = anEvent->commitString();
  // An event that only changes the text being composed has no commit string and leaves the
  // document as it is.
  if (!text.isEmpty() && FEdit->CanChange()) {
    if (!FEdit->IsFormatted()) Format();
    FEdit->Editor().TypeText(text);
    AfterEdit();
  }
  anEvent->accept();
}

QVariant TRVEditWidget::inputMethodQuery(Qt::InputMethodQuery aQuery) const {
  switch (aQuery) {
    case Qt::ImEnabled: return !FEdit->ReadOnly();
    case Qt::ImCursorRectangle: {
      const QRectF caret = FEdit->CaretRect();
      // The caret is relative to the viewport, but the input method expects coordinates of the
      // whole widget, so the viewport's own position is added.
      const QPointF top = FEdit->DocToClient(caret.topLeft()) + viewport()->pos();
      return QRectF(top, QSizeF(1, std::max<qreal>(1, caret.height()))).toRect();
    }
    // Caret offsets in text count from 1 and Qt counts from 0. The bound covers an offset of 0.
    case Qt::ImCursorPosition: return std::max(0, FEdit->Editor().CaretOffs() - 1);
    case Qt::ImSurroundingText: {
      const TRVEditor& e = FEdit->Editor();
      TCustomRVData& d = e.GetChosenData();
      // An item with a negative style number gives no surrounding text, and neither does a caret
      // without a valid item.
      return d.IsValidItemNo(e.CaretItemNo()) && d.GetItemStyle(e.CaretItemNo()) >= 0
                 ? d.GetItemText(e.CaretItemNo())
                 : QString();
    }
    default: return QAbstractScrollArea::inputMethodQuery(aQuery);
  }
}

// ------------------------------------------------------------ mouse

void TRVEditWidget::mousePressEvent(QMouseEvent* anEvent) {
  // The position is looked up in the layout, so one must exist. For the left button the cases
  // below are tried from the most specific down: a picture's grip, a table border, the selection,
  // and last a plain click. UpdateCursor tests in the same order, so the pointer's shape announces
  // what a press will do.
  if (!FEdit->IsFormatted()) Format();
  const QPoint pos = anEvent->position().toPoint();
  // FPressPos stays put until the next press: it is the origin of a picture's resize and of the
  // distance that starts a drag.
  FMousePos = FPressPos = pos;
  if (anEvent->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    const bool shift = anEvent->modifiers() & Qt::ShiftModifier;
    TCustomRVData* d = nullptr;
    int i = -1;
    const int grip = shift || FEdit->ReadOnly() ? -1 : GripAt(pos);
    TRVTableBorderHit border;
    // GripAt returns just the index, so the picture itself is fetched again for the fields that
    // the drag needs.
    if (grip >= 0 && SelectedPicture(&d, &i)) {
      // A grip of the selected picture: its size follows the pointer.
      FMouseMode = TMouseMode::Resize;
      FResizeData = d;
      FResizeItem = i;
      FResizeGrip = grip;
      const QRectF r = PictureRect(*d, i);
      // The corner is turned into document coordinates, so the start and the target size do not
      // depend on later scrolling.
      FResizeFrom = FResizeTo = QRectF(FEdit->ClientToDoc(r.topLeft()), r.size());
    } else if (!shift && !FEdit->ReadOnly() &&
               FEdit->Layout().TableBorderAt(FEdit->ClientToDoc(QPointF(pos)), kBorderReach, border)) {
      FBorder = border;
      // The border moves by what the pointer moves from where it grabbed it.
      const QPointF grab = FEdit->ClientToDoc(QPointF(pos));
      // A border moves along one axis, so a single coordinate is enough. FBorderNow starts equal
      // to it, and a press without a move therefore gives a change of zero.
      FBorderGrab = border.Column ? grab.x() : grab.y();
      FBorderNow = FBorderGrab;
      FMouseMode = border.Column ? TMouseMode::ColumnBorder : TMouseMode::RowBorder;
    } else if (!shift && (FEdit->Options & rvoAllowSelection) && InsideSelection(pos)) {
      // Pressed on the selection: a drag moves it; a click puts the caret.
      FMouseMode = TMouseMode::DragPending;
    } else {
      // With Shift the old anchor stays and the selection is stretched to the pointer; without it
      // the caret moves and becomes the new anchor for the moves that follow.
      if (shift) ExtendSelectionTo(pos);
      else ClickAt(pos);
      FMouseMode = TMouseMode::Select;
      FSelecting = true;
    }
  } else if (anEvent->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    if (FEdit->Options & rvoRClickDeselects) {
      // A click outside the selection puts the caret there; inside it the
      // selection stays for the menu's commands.
      if (!InsideSelection(pos)) FEdit->MoveCaretTo(pos.x(), pos.y());
    }
  }
  RestartBlink();
  viewport()->update();
  updateMicroFocus();
  anEvent->accept();
}

// Places the caret and, when it landed on a picture, selects that picture.
void TRVEditWidget::ClickAt(const QPoint& aPos) {
  FEdit->MoveCaretTo(aPos.x(), aPos.y());
  // A click on a picture selects it (its grips show).
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  // SetSelectionBounds works on the part of the document that holds the caret, so the picture
  // found has to lie in that same part. Offsets 0 and 1 stand before and after an item that is not
  // text.
  if (FEdit->GetItemAt(aPos.x(), aPos.y(), d, i, o, true) && d && d == &FEdit->Editor().GetChosenData() &&
      dynamic_cast<TRVGraphicItemInfo*>(d->GetItem(i)))
    FEdit->Editor().SetSelectionBounds(i, 0, i, 1);
}

// Compares positions counted through the whole document, so it also works when the point and the
// selection lie in different cells.
bool TRVEditWidget::InsideSelection(const QPoint& aPos) const {
  int start = 0, length = 0;
  FEdit->GetLinearSelection(start, length);
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  if (length <= 0 || !FEdit->GetItemAt(aPos.x(), aPos.y(), d, i, o, false) || !d) return false;
  // Both ends count as inside: a selection starting at 10 with a length of 5 takes positions 10 to
  // 15.
  const int at = RVGetLinearPosition(FEdit->RVData(), *d, i, o);
  return at >= start && at <= start + length;
}

// Moves the free end of the selection to the point and keeps the other. Within the same part of
// the document item bounds are enough; across cells it goes by linear positions.
void TRVEditWidget::ExtendSelectionTo(const QPoint& aPos) {
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  if (!(FEdit->Options & rvoAllowSelection)) return;
  if (!FEdit->GetItemAt(aPos.x(), aPos.y(), d, i, o, false) || !d) return;
  TRVEditor& e = FEdit->Editor();
  int ai = 0, ao = 0, ci = 0, co = 0;
  // The first pair is the anchor, the end that stays where the selection began.
  e.GetSelectionBounds(ai, ao, ci, co, false);
  if (d == &e.GetChosenData()) {
    e.SetSelectionBounds(ai, ao, i, o);
    return;
  }
  // The point lies in another part of the document (a cell, or out of one):
  // the selection grows over linear positions.
  const TCustomRVData& chosen = e.GetChosenData();
  const int anchor = RVGetLinearPosition(FEdit->RVData(), chosen, ai, ao);
  const int at = RVGetLinearPosition(FEdit->RVData(), *d, i, o);
  // A negative value means that the place has no linear position; the selection is then left as it
  // is.
  if (anchor < 0 || at < 0) return;
  // This call takes a start and a length, so a selection made backwards is turned round. Anchor 40
  // and pointer 25 become start 25, length 15.
  FEdit->SetLinearSelection(std::min(anchor, at), std::abs(at - anchor));
}

void TRVEditWidget::mouseMoveEvent(QMouseEvent* anEvent) {
  const QPoint pos = anEvent->position().toPoint();
  FMousePos = pos;
  // Mouse tracking is on, so moves arrive without a button as well. These change the pointer's
  // shape and nothing else.
  if (!(anEvent->buttons() & Qt::LeftButton)) {
    UpdateCursor(pos);
    anEvent->accept();
    return;
  }
  switch (FMouseMode) {
    case TMouseMode::Select:
      ExtendSelectionTo(pos);
      // Showing the caret may scroll the view, so the bars are synced after it.
      FEdit->ShowCaret();
      SyncScrollBars();
      viewport()->update();
      // Past the edge the view goes on scrolling while the pointer rests.
      if (!viewport()->rect().contains(pos) && !FAutoScroll.isActive()) FAutoScroll.start(kAutoScrollMs, this);
      break;
    case TMouseMode::DragPending:
      // The drag starts only after the system's usual distance. A shaky click stays a click, which
      // mouseReleaseEvent turns into a new caret place.
      if ((pos - FPressPos).manhattanLength() >= QApplication::startDragDistance()) StartDrag();
      break;
    case TMouseMode::Resize: {
      // Corners keep the picture's proportions; edges change one side.
      const QPointF delta = QPointF(pos - FPressPos);
      // Each move is worked out afresh from the size at the press, so rounding and the limits do
      // not add up over a long drag.
      const QRectF& r0 = FResizeFrom;
      qreal w = r0.width(), h = r0.height();
      // The numbers are the indices from GripPoints: 0, 3 and 7 lie on the left edge, 0, 1 and 4
      // on the top one. On those sides, moving outwards is a negative distance, so the sign is
      // turned.
      const bool left = FResizeGrip == 0 || FResizeGrip == 3 || FResizeGrip == 7;
      const bool top = FResizeGrip == 0 || FResizeGrip == 1 || FResizeGrip == 4;
      const bool horizontal = FResizeGrip < 4 || FResizeGrip == 5 || FResizeGrip == 7;
      const bool vertical = FResizeGrip < 4 || FResizeGrip == 4 || FResizeGrip == 6;
      if (horizontal) w = std::max(kSmallest, r0.width() + (left ? -delta.x() : delta.x()));
      if (vertical) h = std::max(kSmallest, r0.height() + (top ? -delta.y() : delta.y()));
      // The side that changed more sets the scale for both. A 200 x 100 picture pulled by its
      // bottom right corner by (50, 10) has factors 1.25 and 1.1, takes 1.25 and becomes 250 x
      // 125. The guard avoids a division by zero.
      if (FResizeGrip < 4 && r0.width() > 0 && r0.height() > 0) {
        const qreal sx = w / r0.width(), sy = h / r0.height();
        const qreal s = std::abs(sx - 1) >= std::abs(sy - 1) ? sx : sy;
        w = std::max(kSmallest, r0.width() * s);
        h = std::max(kSmallest, r0.height() * s);
      }
      // The edge opposite the grip stays in place: when the left side is pulled, the new left is
      // the old right minus the new width.
      FResizeTo = QRectF(left ? r0.right() - w : r0.left(), top ? r0.bottom() - h : r0.top(), w, h);
      viewport()->update();
      break;
    }
    case TMouseMode::ColumnBorder:
    case TMouseMode::RowBorder: {
      // The border stops where a column would become too narrow.
      const QPointF at = FEdit->ClientToDoc(QPointF(pos));
      qreal least = 0, most = 0;
      BorderLimits(least, most);
      // What is limited is the movement since the press and not the pointer's place, so that both
      // limits are relative to the border's old position.
      FBorderNow = FBorderGrab + std::clamp((FMouseMode == TMouseMode::ColumnBorder ? at.x() : at.y()) - FBorderGrab,
                                            least, most);
      viewport()->update();
      break;
    }
    case TMouseMode::None: break;
  }
  anEvent->accept();
}

void TRVEditWidget::UpdateCursor(const QPoint& aPos) {
  Qt::CursorShape shape = Qt::IBeamCursor;
  TRVTableBorderHit border;
  const int grip = FEdit->ReadOnly() ? -1 : GripAt(aPos);
  if (grip >= 0) {
    // One shape for each index of GripPoints; opposite corners share a diagonal.
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeHorCursor,
                                              Qt::SizeVerCursor,   Qt::SizeHorCursor};
    shape = shapes[grip];
  } else if (!FEdit->ReadOnly() && FEdit->IsFormatted() &&
             FEdit->Layout().TableBorderAt(FEdit->ClientToDoc(QPointF(aPos)), kBorderReach, border)) {
    shape = border.Column ? Qt::SplitHCursor : Qt::SplitVCursor;
  } else if (InsideSelection(aPos)) {
    shape = Qt::ArrowCursor;
  }
  // Moves come in large numbers, so the cursor is set only when its shape really changes.
  if (viewport()->cursor().shape() != shape) viewport()->setCursor(shape);
}

void TRVEditWidget::mouseReleaseEvent(QMouseEvent* anEvent) {
  if (anEvent->button() == Qt::LeftButton) {
    // The mode is cleared before the change is carried out, so the edit and the repaints it causes
    // no longer see a drag in progress.
    const TMouseMode mode = FMouseMode;
    FMouseMode = TMouseMode::None;
    FSelecting = false;
    FAutoScroll.stop();
    const QPoint pos = anEvent->position().toPoint();
    switch (mode) {
      case TMouseMode::DragPending:
        // A click on the selection without a drag: the caret goes there.
        ClickAt(pos);
        break;
      case TMouseMode::Resize: FinishResize(); break;
      case TMouseMode::ColumnBorder:
      case TMouseMode::RowBorder: FinishBorder(); break;
      default: break;
    }
    // Runs after each left release, whether or not something was edited, so the caret and the
    // scroll bars match the final state.
    AfterEdit();
    UpdateCursor(pos);
  }
  if (anEvent->button() == Qt::RightButton && OnContextPopup)
    OnContextPopup(*this, anEvent->globalPosition().toPoint());
  anEvent->accept();
}

// ------------------------------------------------------------ pictures and tables

TRVGraphicItemInfo* TRVEditWidget::SelectedPicture(TCustomRVData** aData, int* anItemNo) const {
  // Finds out whether the selection is exactly one resizable picture. Painting, GripAt and the
  // press all go through here, so grips are drawn and grabbed under the same condition.
  TRVEditor& e = FEdit->Editor();
  if (!e.SelectionExists() || !FEdit->IsFormatted()) return nullptr;
  int si = 0, so = 0, ei = 0, eo = 0;
  e.GetSelectionBounds(si, so, ei, eo, true);
  TCustomRVData& d = e.GetChosenData();
  // The picture alone: from before it to after it (or to the start of the
  // item after it on its line).
  if (!d.IsValidItemNo(si) || so != 0) return nullptr;
  // For a picture that is item 4, the selection may end at (4, 1), or at the start of item 5 when
  // that continues the same line. Anything longer also holds other content.
  if (!(ei == si && eo == 1) && !(ei == si + 1 && eo == d.GetOffsBeforeItem(ei) && d.GetItem(ei)->SameAsPrev()))
    return nullptr;
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(si));
  if (!g || !g->GetBoolValue(TRVItemBoolProperty::rvbpResizable)) return nullptr;
  // The outputs are written only on success, so callers may use them only when the result is not
  // null.
  if (aData) *aData = &d;
  if (anItemNo) *anItemNo = si;
  return g;
}

// Gives the area of the image itself in viewport pixels, or an empty rectangle when the item is no
// picture or has no valid box.
QRectF TRVEditWidget::PictureRect(TCustomRVData& aData, int anItemNo) const {
  const TRVLayout& L = FEdit->Layout();
  const QRectF box = L.GetItemCoords(aData, anItemNo);
  auto* g = aData.IsValidItemNo(anItemNo) ? dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(anItemNo)) : nullptr;
  if (!g || !box.isValid()) return {};
  // The item's box includes outer spacing, inner spacing and border on both sides. If these come
  // to 4 pixels, a box 100 wide holds an image 92 wide.
  const qreal h = L.Px(g->OuterHSpacing) + L.Px(g->Spacing) + L.Px(g->BorderWidth);
  const qreal v = L.Px(g->OuterVSpacing) + L.Px(g->Spacing) + L.Px(g->BorderWidth);
  const QRectF inner = box.adjusted(h, v, -h, -v);
  return QRectF(FEdit->DocToClient(inner.topLeft()), inner.size());
}

int TRVEditWidget::GripAt(const QPoint& aPos) const {
  TCustomRVData* d = nullptr;
  int i = -1;
  if (!SelectedPicture(&d, &i)) return -1;
  // The reach is 7 / 2 + 1 = 4.5 pixels each way, slightly more than the drawn square. On a tiny
  // picture the grips overlap; the first match wins, so corners come before the middles of the
  // edges.
  const std::array<QPointF, 8> at = GripPoints(PictureRect(*d, i));
  for (int k = 0; k < 8; ++k)
    if (std::abs(aPos.x() - at[k].x()) <= kGrip / 2.0 + 1 && std::abs(aPos.y() - at[k].y()) <= kGrip / 2.0 + 1)
      return k;
  return -1;
}

// Sets a picture's size in document units as an undoable change. It returns false when editing is
// not allowed, the item is no picture, the size is not positive or nothing would change.
bool TRVEditWidget::ResizePicture(TCustomRVData& aData, int anItemNo, int aWidth, int aHeight) {
  TRVEditor& e = FEdit->Editor();
  if (!e.CanChange() || !aData.IsValidItemNo(anItemNo)) return false;
  auto* g = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(anItemNo));
  if (!g || aWidth <= 0 || aHeight <= 0) return false;
  // Stops here so that an unchanged size leaves no step in the undo list.
  if (g->ImageWidth == aWidth && g->ImageHeight == aHeight) return false;
  // The item is fetched again by its number inside the callback, so the change does not depend on
  // a pointer taken before ModifyRange started.
  e.ModifyRange(aData, anItemNo, 1, TRVUndoType::rvutModifyItem, [&] {
    auto* p = static_cast<TRVGraphicItemInfo*>(aData.GetItem(anItemNo));
    p->ImageWidth = aWidth;
    p->ImageHeight = aHeight;
  });
  // The handler is told after the new layout, so it finds the picture at its final size.
  AfterEdit();
  if (OnItemResize) OnItemResize(*this, aData, anItemNo);
  return true;
}

void TRVEditWidget::FinishResize() {
  // The fields are copied and reset before the edit, because the edit reports to ItemsChanged,
  // whose CancelMouseEditing clears them.
  TCustomRVData* d = FResizeData;
  const int i = FResizeItem;
  FResizeData = nullptr;
  FResizeItem = FResizeGrip = -1;
  // A click on a grip without a change of size is not an edit.
  if (!d || FResizeTo.size() == FResizeFrom.size()) return;
  // Back from the screen's pixels to the document's units.
  const qreal scale = FEdit->Layout().Options.Ppi / 96.0;
  const int w = std::max(1, int(std::lround(FResizeTo.width() / scale)));
  const int h = std::max(1, int(std::lround(FResizeTo.height() / scale)));
  if (ResizePicture(*d, i, w, h)) {
    // The picture stays selected, its grips at its new size.
    FEdit->Editor().SetCaretIn(*d, i, 0);
    // The caret went into the picture's part of the document first, since selection bounds are
    // item numbers within that part.
    FEdit->Editor().SetSelectionBounds(i, 0, i, 1);
  }
}

// Writes new column widths or row heights, given as pairs of index and size, as one undoable
// change. A negative aTableWidth leaves the table's own width alone.
bool TRVEditWidget::ResizeTable(TCustomRVData& aData, int anItemNo, bool aColumns,
                                const std::vector<std::pair<int, int>>& aSizes, int aTableWidth) {
  TRVEditor& e = FEdit->Editor();
  if (!e.CanChange() || !aData.IsValidItemNo(anItemNo) || aSizes.empty()) return false;
  auto* t = dynamic_cast<TRVTableItemInfo*>(aData.GetItem(anItemNo));
  if (!t) return false;
  const int count = aColumns ? t->ColCount() : t->RowCount();
  // All indices are checked before the first write, so a bad one rejects the call as a whole and
  // no table is left half changed.
  for (const auto& [index, size] : aSizes)
    if (index < 0 || index >= count) return false;
  e.ModifyRange(aData, anItemNo, 1, TRVUndoType::rvutTable, [&] {
    auto* table = static_cast<TRVTableItemInfo*>(aData.GetItem(anItemNo));
    for (const auto& [index, size] : aSizes) {
      // Rows store their own height, whereas a column's width has to be written into its cells.
      // Positions without a cell are skipped, and so are cells spanning several columns, as their
      // width is not that of this column alone.
      if (!aColumns) {
        table->Row(index).Height = std::max(0, size);
        continue;
      }
      // The column's width is its cells' (those it holds alone).
      for (int r = 0; r < table->RowCount(); ++r)
        if (TRVTableCellData* cell = table->Cell(r, index); cell && cell->ColSpan <= 1)
          cell->BestWidth = std::max(1, size);
    }
    if (aTableWidth >= 0) table->BestWidth = aTableWidth;
  });
  AfterEdit();
  return true;
}

// Gives how far the grabbed border may move back and forth from its old place, in layout pixels.
void TRVEditWidget::BorderLimits(qreal& aLeast, qreal& aMost) const {
  const std::vector<qreal>& sizes = FBorder.Sizes;
  const int k = FBorder.Index;
  // An index outside the sizes leaves both limits at zero, which holds the border still.
  aLeast = aMost = 0;
  if (k < 0 || k >= int(sizes.size())) return;
  const qreal smallest = FBorder.Column ? kSmallest : 0;
  // For columns 50 and 80 wide and the border between them, the limits are 8 - 50 = -42 and 80 - 8
  // = 72. A column already narrower than 8 gets a lower limit of 0, so touching its border does
  // not force it wider. Rows may shrink to 0.
  aLeast = std::min<qreal>(0, smallest - sizes[size_t(k)]);
  // An inner column border takes the width from the column beside it; the
  // last one (or a row's) makes the table wider (higher).
  aMost = FBorder.Column && k + 1 < int(sizes.size()) ? std::max<qreal>(0, sizes[size_t(k + 1)] - kSmallest)
                                                      : std::numeric_limits<qreal>::max();
}

void TRVEditWidget::FinishBorder() {
  // A copy is needed, because FBorder is cleared below and the edit would clear it as well.
  const TRVTableBorderHit hit = FBorder;
  qreal least = 0, most = 0;
  // Reads FBorder, so it has to come before the reset in the next line.
  BorderLimits(least, most);
  FBorder = TRVTableBorderHit();
  const qreal delta = std::clamp(FBorderNow - FBorderGrab, least, most);
  // Less than half a pixel is a click on the border and not a move.
  if (!hit.Data || std::abs(delta) < 0.5) return;
  const std::vector<qreal>& sizes = hit.Sizes;
  const int k = hit.Index;
  if (k < 0 || k >= int(sizes.size())) return;
  auto* table = dynamic_cast<TRVTableItemInfo*>(hit.Data->GetItem(hit.ItemNo));
  if (!table) return;
  // Back from the screen's pixels to the document's units; only the column
  // (row) left of (above) the border and, for an inner column border, the
  // one right of it get new sizes, so the others keep what they had.
  const qreal scale = FEdit->Layout().Options.Ppi / 96.0;
  const auto units = [&](qreal aPixels) { return int(std::lround(aPixels / scale)); };
  // For sizes 50 and 80, a move of 20 and 96 pixels per inch, the pair becomes 70 and 60: their
  // sum, and with it the table's width, stays the same.
  std::vector<std::pair<int, int>> changed{{k, units(sizes[size_t(k)] + delta)}};
  // Only the last column's border changes the table's width, and only for a table that states one.
  // A BestWidth of 0 stays 0.
  int tableWidth = -1;
  if (hit.Column && k + 1 < int(sizes.size())) changed.push_back({k + 1, units(sizes[size_t(k + 1)] - delta)});
  else if (hit.Column && table->BestWidth != 0) tableWidth = units(hit.TableRect.width() + delta);
  ResizeTable(*hit.Data, hit.ItemNo, hit.Column, changed, tableWidth);
}

// Qt sends this event in place of the second press, so no mouse mode begins. The release that
// follows therefore does not place the caret again, and the selected word stays selected.
void TRVEditWidget::mouseDoubleClickEvent(QMouseEvent* anEvent) {
  if (anEvent->button() != Qt::LeftButton) return;
  const QPoint pos = anEvent->position().toPoint();
  FEdit->MoveCaretTo(pos.x(), pos.y());
  if (FEdit->Options & rvoDblClickSelectsWord) SelectWordAtCaret();
  viewport()->update();
  anEvent->accept();
}

void TRVEditWidget::contextMenuEvent(QContextMenuEvent* anEvent) {
  // The menu opens on the button's release (OnContextPopup) and, from the
  // keyboard, through the key handlers.
  anEvent->accept();
}

void TRVEditWidget::focusInEvent(QFocusEvent* anEvent) {
  QAbstractScrollArea::focusInEvent(anEvent);
  RestartBlink();
  viewport()->update();
}

void TRVEditWidget::focusOutEvent(QFocusEvent* anEvent) {
  QAbstractScrollArea::focusOutEvent(anEvent);
  FSelecting = false;
  CancelMouseEditing();
  // CancelMouseEditing ends resizing but leaves a selection in progress, so that is ended here.
  if (FMouseMode == TMouseMode::Select) FMouseMode = TMouseMode::None;
  FAutoScroll.stop();
  FBlink.stop();
  FCaretShown = true;
  viewport()->update();
}

QString TRVEditWidget::ItemHint(TCustomRVData& aData, int anItemNo) const {
  QString hint;
  if (aData.IsValidItemNo(anItemNo)) aData.GetItem(anItemNo)->GetExtraStrProperty(rvespHint, hint);
  return hint;
}

bool TRVEditWidget::viewportEvent(QEvent* anEvent) {
  // Help events for the viewport arrive here, with a position that is already relative to it, as
  // GetItemAt needs.
  if (anEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(anEvent);
    QString hint;
    TCustomRVData* d = nullptr;
    int i = -1, o = 0;
    if ((FEdit->Options & rvoShowItemHints) && FEdit->IsFormatted() &&
        FEdit->GetItemAt(help->pos().x(), help->pos().y(), d, i, o, true) && d)
      hint = ItemHint(*d, i);
    // A hint still open from another item has to go when the pointer rests on one without a hint.
    if (hint.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), hint, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(anEvent);
}

// ------------------------------------------------------------ words

bool TRVEditWidget::IsDelimiter(QChar aChar) const {
  // Selecting words and checking spelling share this rule, so both agree on where a word ends.
  return aChar.isSpace() || aChar.category() == QChar::Other_Control || FEdit->Delimiters.contains(aChar);
}

// Gives the word around the caret as a half-open range counted from 0. It is empty, though the
// result is still true, when there are delimiters on both sides.
bool TRVEditWidget::WordBoundsAtCaret(int& aFrom, int& aTo) const {
  const TRVEditor& e = FEdit->Editor();
  TCustomRVData& d = e.GetChosenData();
  const int i = e.CaretItemNo();
  if (!d.IsValidItemNo(i) || d.GetItemStyle(i) < 0) return false;
  const QString& text = d.GetItem(i)->ItemText;
  // In "one two" a caret offset of 6 is index 5. The search goes back to 4 and on to 7, which is
  // "two".
  aFrom = aTo = std::clamp(e.CaretOffs() - 1, 0, int(text.size()));
  while (aFrom > 0 && !IsDelimiter(text[aFrom - 1])) --aFrom;
  while (aTo < text.size() && !IsDelimiter(text[aTo])) ++aTo;
  return true;
}

QString TRVEditWidget::WordAtCaret() const {
  int from = 0, to = 0;
  if (!WordBoundsAtCaret(from, to)) return {};
  const TRVEditor& e = FEdit->Editor();
  return e.GetChosenData().GetItemText(e.CaretItemNo()).mid(from, to - from);
}

void TRVEditWidget::SelectWordAtCaret() {
  int from = 0, to = 0;
  TRVEditor& e = FEdit->Editor();
  const int i = e.CaretItemNo();
  // Selection offsets count from 1, so the range 4 to 7 is selected as 5 to 8. An empty range
  // leaves the selection alone.
  if (WordBoundsAtCaret(from, to) && from < to) e.SetSelectionBounds(i, from + 1, i, to + 1);
}

QPoint TRVEditWidget::CaretGlobalPos() const {
  const QRectF caret = FEdit->CaretRect();
  const QPointF at = FEdit->DocToClient(caret.bottomLeft());
  return viewport()->mapToGlobal(at.toPoint());
}

// ------------------------------------------------------------ clipboard

bool TRVEditWidget::CanCopy() const { return FEdit->Editor().SelectionExists(); }

// Offers the selection in each form that the options ask for. The result is null without a
// selection; otherwise it belongs to the caller, who passes it on to the clipboard or a drag.
QMimeData* TRVEditWidget::CreateSelectionMimeData() const {
  TRVEditor& e = FEdit->Editor();
  if (!e.SelectionExists()) return nullptr;
  auto* mime = new QMimeData;
  const TRVOptions o = FEdit->Options;
  if (o & rvoAutoCopyRVF) {
    // Picture data travels with a copy, whatever the stored form leaves out.
    const TRVFOptions rvf =
        FEdit->RVData().RVFOptions | rvfoSavePicturesBody | rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles;
    mime->setData(QString::fromLatin1(kRVNativeMimeType), e.SaveRVF(true, rvf));
  }
  if (o & rvoAutoCopyRTF) {
    const QByteArray rtf = SelectionRTF();
    if (!rtf.isEmpty()) {
      // Programs look for either of the two names, so the same bytes are offered under both.
      mime->setData(QStringLiteral("text/rtf"), rtf);
      mime->setData(QStringLiteral("application/rtf"), rtf);
    }
  }
  if (o & (rvoAutoCopyUnicodeText | rvoAutoCopyText)) {
    QString text = e.GetSelText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mime->setText(text);
  }
  if (o & rvoAutoCopyImage) {
    // A lone picture: its image too.
    int si = 0, so = 0, ei = 0, eo = 0;
    e.GetSelectionBounds(si, so, ei, eo, true);
    TCustomRVData& d = e.GetChosenData();
    // Mirrors the two shapes of a single-item selection: within one item, or from before it to
    // before the next. Text can match as well; the cast below sorts it out.
    const bool lone = si == ei || (ei == si + 1 && eo == d.GetOffsBeforeItem(ei) && so == d.GetOffsBeforeItem(si));
    if (lone && d.IsValidItemNo(si))
      if (auto* g = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(si))) {
        const QImage img = QImage::fromData(g->GraphicData);
        // Bytes that Qt cannot decode give a null image, and the other forms are then offered
        // without it.
        if (!img.isNull()) mime->setImageData(img);
      }
  }
  return mime;
}

void TRVEditWidget::Copy() {
  QMimeData* mime = CreateSelectionMimeData();
  if (!mime) return;
  // The clipboard takes ownership of the data, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(mime);
  if (FEdit->OnCopy) FEdit->OnCopy(*FEdit);
}

void TRVEditWidget::Cut() {
  if (!CanCopy()) return;
  Copy();
  // In a document that may not be changed, a cut still copies and merely leaves the text in place.
  if (FEdit->CanChange()) FEdit->Editor().DeleteSelection();
  AfterEdit();
}

// Tells whether InsertMimeData would find a format to try, and has to be kept in step with it.
// Presence is what counts: the content may still turn out to be unusable.
bool TRVEditWidget::CanInsertMimeData(const QMimeData* aData, quint32 aFormats) const {
  if (!aData) return false;
  if ((aFormats & rvddRVF) && aData->hasFormat(QString::fromLatin1(kRVNativeMimeType))) return true;
  if ((aFormats & rvddRTF) && (aData->hasFormat(QStringLiteral("text/rtf")) ||
                               aData->hasFormat(QStringLiteral("application/rtf"))))
    return true;
  if ((aFormats & rvddHTML) && aData->hasHtml()) return true;
  if ((aFormats & rvddBitmap) && aData->hasImage()) return true;
  if ((aFormats & rvddFiles) && !PictureFiles(aData).isEmpty()) return true;
  if ((aFormats & (rvddText | rvddUnicodeText)) && !TextOf(aData).isEmpty()) return true;
  return false;
}

bool TRVEditWidget::CanPaste() const {
  return FEdit->CanChange() && CanInsertMimeData(QGuiApplication::clipboard()->mimeData(), FEdit->AcceptPasteFormats);
}

void TRVEditWidget::Paste() { Paste(QGuiApplication::clipboard()->mimeData()); }

bool TRVEditWidget::Paste(const QMimeData* aData) {
  bool done = false;
  {
    // The inner block ends the command before AfterEdit lays out and repaints.
    TRVEditor::TCommand command(FEdit->Editor());
    done = InsertMimeData(aData, FEdit->AcceptPasteFormats);
  }
  AfterEdit();
  return done;
}

bool TRVEditWidget::InsertPictureBytes(const QByteArray& aBytes, const QString& aFormat, const QString& aFileName) {
  auto g = std::make_unique<TRVGraphicItemInfo>();
  // The encoded bytes are stored as they came, so a picture file is not compressed a second time.
  g->GraphicData = aBytes;
  // Qt reports "jpeg"; the items use "jpg" for the same format.
  g->GraphicFormat = aFormat == QLatin1String("jpeg") ? QStringLiteral("jpg") : aFormat;
  g->ImageFileName = aFileName;
  return FEdit->Editor().InsertItem(QString(), std::move(g));
}

// Inserts the richest form present, from the native one down to plain text. The first three return
// at once, even when the insertion fails, while an unreadable bitmap or a list without usable
// pictures falls through to the next form.
bool TRVEditWidget::InsertMimeData(const QMimeData* aData, quint32 aFormats) {
  if (!aData || !FEdit->CanChange()) return false;
  if (!FEdit->IsFormatted()) Format();
  TRVEditor& e = FEdit->Editor();
  const TRVReaderSettings settings = FEdit->ReaderSettings();
  const QString native = QString::fromLatin1(kRVNativeMimeType);
  if ((aFormats & rvddRVF) && aData->hasFormat(native)) return e.InsertRVFFromStreamEd(aData->data(native));
  if (aFormats & rvddRTF)
    for (const QString& type : {QStringLiteral("text/rtf"), QStringLiteral("application/rtf")})
      if (aData->hasFormat(type)) return InsertRTFFromStreamEd(e, aData->data(type), settings);
  if ((aFormats & rvddHTML) && aData->hasHtml()) {
    // The text is already decoded: a byte-order mark keeps the reader from
    // believing a charset the markup may still name.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + aData->html().toUtf8();
    return InsertHTMLFromStreamEd(e, bytes, QString(), 65001, settings);
  }
  if ((aFormats & rvddBitmap) && aData->hasImage()) {
    const QImage img = qvariant_cast<QImage>(aData->imageData());
    // An image from the clipboard has no encoded bytes of its own, and the item needs some, so it
    // is written as PNG, which loses nothing visible.
    if (!img.isNull()) {
      QByteArray png;
      QBuffer b(&png);
      b.open(QIODevice::WriteOnly);
      img.save(&b, "PNG");
      return InsertPictureBytes(png, QStringLiteral("png"), QString());
    }
  }
  if (aFormats & rvddFiles) {
    const QStringList files = PictureFiles(aData);
    bool any = false;
    for (const QString& path : files) {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) continue;
      // One byte more than the limit is asked for, so a file that grew after PictureFiles measured
      // it shows up as too large instead of being cut off.
      const QByteArray bytes = f.read(kMaxPictureFileBytes + 1);
      const QString format = PictureFormatOf(bytes);
      if (bytes.size() > kMaxPictureFileBytes || format.isEmpty()) continue;
      // The insertion stands before the "or": the other way round, the first success would keep
      // the remaining files from being inserted.
      any = InsertPictureBytes(bytes, format, path) || any;
    }
    if (any) return true;
  }
  if (aFormats & (rvddText | rvddUnicodeText)) {
    QString text = TextOf(aData);
    if (text.isEmpty()) return false;
    // Pairs have to go first. If single carriage returns were replaced before them, "a\r\nb" would
    // get two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return e.InsertText(text);
  }
  return false;
}

void TRVEditWidget::SelectAll() {
  FEdit->Editor().SelectAll();
  viewport()->update();
}

bool TRVEditWidget::Undo() {
  const bool done = FEdit->Editor().Undo();
  AfterEdit();
  return done;
}

bool TRVEditWidget::Redo() {
  const bool done = FEdit->Editor().Redo();
  AfterEdit();
  return done;
}

// ------------------------------------------------------------ drops

void TRVEditWidget::StartDrag() {
  // The drag's own event loop takes the mouse until the drop, so the release does not arrive here
  // to clear the mode.
  FMouseMode = TMouseMode::None;
  QMimeData* mime = CreateSelectionMimeData();
  if (!mime) return;
  // Remembered as linear positions, which can be selected again later even if the editor has
  // meanwhile put its caret into another cell.
  FEdit->GetLinearSelection(FDragStart, FDragLength);
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  FDragging = true;
  FDroppedHere = false;
  // Returns only when the drag is over. A drop on this same widget has by then run through
  // dropEvent, which reads FDragging and sets FDroppedHere.
  const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  FDragging = false;
  // Moved into another editor: the selection leaves this one.
  if (action == Qt::MoveAction && !FDroppedHere && FEdit->CanChange() && FDragStart >= 0) {
    // The drop may have changed the selection, so the dragged range is restored before it is
    // deleted.
    FEdit->SetLinearSelection(FDragStart, FDragLength);
    FEdit->Editor().DeleteSelection();
  }
  FDragStart = -1;
  AfterEdit();
}

// Inserts dropped data at a point and, for a move within this editor, removes the original, all in
// one command. Linear positions tie the two steps together, as item numbers shift with the first
// one.
bool TRVEditWidget::DropMimeData(const QMimeData* aData, const QPoint& aPos, bool aFromHere, bool aMove) {
  if (!aData || !FEdit->CanChange()) return false;
  if (!FEdit->IsFormatted()) Format();
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  if (!FEdit->GetItemAt(aPos.x(), aPos.y(), d, i, o, false) || !d) return false;
  TRVEditor& e = FEdit->Editor();
  TCustomRVData& root = FEdit->RVData();
  // The linear position behind the last item, or 0 for an empty document.
  const auto docEnd = [&] {
    const int last = root.ItemCount() - 1;
    return last < 0 ? 0 : RVGetLinearPosition(root, root, last, root.GetOffsAfterItem(last));
  };
  int drop = RVGetLinearPosition(root, *d, i, o);
  int start = -1, length = 0;
  if (aFromHere) FEdit->GetLinearSelection(start, length);
  // Into the selection itself: nothing moves.
  if (aFromHere && length > 0 && drop >= start && drop <= start + length) return false;
  bool done = false;
  int from = drop, to = drop;
  {
    TRVEditor::TCommand command(e);
    // With the selection at 50 to 60 and a drop at 20, deleting first leaves position 20
    // untouched, so no correction is needed.
    if (aFromHere && aMove && length > 0 && drop < start) {
      // The later place first, so the earlier one stays where it was.
      e.DeleteSelection();
      // The item found at the start may have changed its number through the deletion; the linear
      // position before it still holds.
      FEdit->SetLinearCaretPos(drop);
      done = InsertMimeData(aData, FEdit->AcceptDragDropFormats);
      from = drop;
      to = FEdit->GetLinearCaretPos();
    } else {
      // Here the drop lies behind the selection, or nothing is removed. Inserting first keeps the
      // selection's own positions valid for the deletion below.
      if (d) e.SetCaretIn(*d, i, o);
      done = InsertMimeData(aData, FEdit->AcceptDragDropFormats);
      to = FEdit->GetLinearCaretPos();
      if (done && aFromHere && aMove && length > 0) {
        const int before = docEnd();
        FEdit->SetLinearSelection(start, length);
        e.DeleteSelection();
        // What the deletion took is measured by the document's end. With 10 to 15 moved to 30, the
        // new text first stands at 30 to 35; after 5 positions are gone it is at 25 to 30.
        const int gone = before - docEnd();
        from -= gone;
        to -= gone;
      }
    }
  }
  // The dropped content ends up selected, so it can be dragged on or deleted at once.
  if (done && to > from) FEdit->SetLinearSelection(from, to - from);
  AfterEdit();
  return done;
}

void TRVEditWidget::dragEnterEvent(QDragEnterEvent* anEvent) {
  if (FEdit->CanChange() && CanInsertMimeData(anEvent->mimeData(), FEdit->AcceptDragDropFormats)) {
    anEvent->acceptProposedAction();
    FDragOver = true;
  } else {
    anEvent->ignore();
  }
}

void TRVEditWidget::dragMoveEvent(QDragMoveEvent* anEvent) {
  if (!FEdit->CanChange() || !CanInsertMimeData(anEvent->mimeData(), FEdit->AcceptDragDropFormats)) {
    anEvent->ignore();
    return;
  }
  anEvent->acceptProposedAction();
  // Makes ScrollToward use its band along the edges and lets the auto-scroll timer go on.
  FDragOver = true;
  FMousePos = anEvent->position().toPoint();
  // Where it would land: a caret of its own (the selection stays).
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  // The old strip has to be repainted too, or the previous drop caret would stay on the screen.
  const QRectF old = FDropCaret;
  FDropCaret = QRectF();
  if (!FEdit->IsFormatted()) Format();
  if (FEdit->GetItemAt(FMousePos.x(), FMousePos.y(), d, i, o, false) && d) {
    const QRectF r = FEdit->Layout().CaretRect(*d, i, o);
    // Without an item or a caret height the rectangle stays empty, and PaintMouseEditing then
    // draws none.
    if (r.height() > 0) FDropCaret = QRectF(FEdit->DocToClient(r.topLeft()), QSizeF(2, r.height()));
  }
  viewport()->update(old.toAlignedRect().adjusted(-2, -2, 2, 2));
  viewport()->update(FDropCaret.toAlignedRect().adjusted(-2, -2, 2, 2));
  // Near the top or bottom edge the view scrolls while the drag rests.
  const bool nearEdge = FMousePos.y() < kDragScrollBand || FMousePos.y() >= viewport()->height() - kDragScrollBand;
  if (nearEdge && !FAutoScroll.isActive()) FAutoScroll.start(kAutoScrollMs, this);
}

void TRVEditWidget::dragLeaveEvent(QDragLeaveEvent* anEvent) {
  FDragOver = false;
  FAutoScroll.stop();
  FDropCaret = QRectF();
  viewport()->update();
  QAbstractScrollArea::dragLeaveEvent(anEvent);
}

void TRVEditWidget::dropEvent(QDropEvent* anEvent) {
  // A drop ends the drag without a leave event, so the same state is cleared here, before the
  // insertion scrolls and repaints.
  FDragOver = false;
  FAutoScroll.stop();
  FDropCaret = QRectF();
  const QPoint pos = anEvent->position().toPoint();
  // The source is the widget that created the drag, so text from another editor counts as foreign
  // and is not removed by DropMimeData.
  const bool fromHere = FDragging && anEvent->source() == this;
  // Ctrl copies; without it a drag of this editor's own text moves it.
  const bool copy = (anEvent->modifiers() & Qt::ControlModifier) || anEvent->proposedAction() == Qt::CopyAction;
  const bool move = fromHere && !copy;
  if (DropMimeData(anEvent->mimeData(), pos, fromHere, move)) {
    if (fromHere) {
      // Tells StartDrag that the move is already complete; without it the range would be deleted a
      // second time.
      FDroppedHere = true;
      anEvent->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
      anEvent->accept();
    } else {
      anEvent->acceptProposedAction();
    }
  } else {
    if (fromHere) FDroppedHere = true;  // dropped onto itself: nothing moves
    anEvent->ignore();
  }
  setFocus(Qt::MouseFocusReason);
  AfterEdit();
}

// ------------------------------------------------------------ live spelling

bool TRVEditWidget::FocusedEx() const { return hasFocus() || viewport()->hasFocus(); }

const std::vector<TRVTextRange>* TRVEditWidget::Misspellings(const TCustomRVItemInfo& anItem) const {
  // Marks are keyed by the item's address. The pointer returned leads into the table and holds
  // only until the marks next change; null means that there is nothing to underline.
  const auto it = FMarks.constFind(&anItem);
  return it == FMarks.constEnd() || it->Marks.empty() ? nullptr : &it->Marks;
}

void TRVEditWidget::StartLiveSpelling() {
  // A negative Tag switches spelling off for this editor; CheckItems and ItemsChanged test the
  // same.
  if (FEdit->Tag < 0) return;
  FLiveSpelling = true;
  FMarks.clear();
  TSpellAnswers answers;
  CheckData(FEdit->RVData(), &answers);
  FMarksAfterPrune = int(FMarks.size());
  viewport()->update();
}

// Turns checking off and forgets all marks. In the mode that starts on a change, the next edit
// turns it on again.
void TRVEditWidget::ClearLiveSpellingResults() {
  FLiveSpelling = false;
  FMarks.clear();
  FMarksAfterPrune = 0;
  viewport()->update();
}

// Checks one part of the document. CheckItems calls back here for the parts nested in an item, so
// tables within tables are covered by the recursion.
void TRVEditWidget::CheckData(TCustomRVData& aData, TSpellAnswers* aAnswers) {
  if (aData.ItemCount() > 0) CheckItems(aData, 0, aData.ItemCount() - 1, aAnswers);
}

// Asks the program about one word, or reuses an answer of the same pass. The style is part of the
// key because the handler receives it and may judge the same word differently. The caller has made
// sure that a handler is set.
bool TRVEditWidget::AskSpelling(const QString& aWord, int aStyleNo, TSpellAnswers* aAnswers) {
  if (aAnswers) {
    const auto known = aAnswers->constFind(qMakePair(aStyleNo, aWord));
    if (known != aAnswers->constEnd()) return *known;
  }
  bool misspelled = false;
  ++FCheckedWords;
  OnSpellingCheck(*this, aWord, aStyleNo, misspelled);
  if (aAnswers) aAnswers->insert(qMakePair(aStyleNo, aWord), misspelled);
  return misspelled;
}

// Checks the text items from aFirst to aLast and stores their marks, asking only about words that
// differ from the last check.
void TRVEditWidget::CheckItems(TCustomRVData& aData, int aFirst, int aLast, TSpellAnswers* aAnswers) {
  if (!OnSpellingCheck || FEdit->Tag < 0) return;
  for (int i = std::max(0, aFirst); i <= aLast && i < aData.ItemCount(); ++i) {
    TCustomRVItemInfo* it = aData.GetItem(i);
    if (!it->IsText()) {
      // An item that is not text has no words of its own, so an entry under its address is dropped
      // and the parts inside it are checked instead.
      FMarks.remove(it);
      std::vector<TCustomRVData*> sub;
      it->GetSubData(sub);
      for (TCustomRVData* s : sub)
        if (s) CheckData(*s, aAnswers);
      continue;
    }
    const QString& text = it->ItemText;
    const int n = int(text.size());
    // What the item held when it was last checked: the words in the common
    // start and end of both texts keep their answers (those at the end move
    // with the change); only the words the change touched are asked again.
    // An item checked before under another style, or never, is checked whole.
    std::vector<TRVTextRange> marks, tail;
    int from = 0, to = n;  // the span of the new text to check
    const auto known = FMarks.constFind(it);
    if (known != FMarks.constEnd() && known->StyleNo == it->StyleNo) {
      const QString& old = known->Text;
      const int m = int(old.size());
      // The stored text shares its buffer with the item until one of them changes. The same buffer
      // with the same length is therefore the same text, found without comparing characters.
      if (old.constData() == text.constData() && m == n) continue;
      // For "the cat sat" changed to "the cart sat" the common start is 6 characters and the
      // common end 5, while the length grows by 1. The span widens to 4 to 8, so only "cart" is
      // asked, and a mark on "sat" moves from 8 to 9.
      int prefix = 0;
      const int most = std::min(m, n);
      while (prefix < most && old[prefix] == text[prefix]) ++prefix;
      if (prefix == n && m == n) continue;
      // The end may not reach into the common start, or characters would count twice when a letter
      // is doubled.
      int suffix = 0;
      while (suffix < most - prefix && old[m - 1 - suffix] == text[n - 1 - suffix]) ++suffix;
      // A word ending before the first changed character, with the character
      // after it unchanged too, is the same word; likewise at the end.
      const int shift = n - m;
      // The comparison is strict: in "cat" changed to "cats" the old word ends right at the
      // change, so its answer no longer counts.
      for (const TRVTextRange& r : known->Marks)
        if (r.Offs + r.Length < prefix) marks.push_back(r);
      for (const TRVTextRange& r : known->Marks)
        if (r.Offs > m - suffix) tail.push_back({r.Offs + shift, r.Length});
      // A change within a word affects all of it, so the span grows to the nearest delimiters on
      // both sides.
      from = prefix;
      while (from > 0 && !IsDelimiter(text[from - 1])) --from;
      to = n - suffix;
      while (to < n && !IsDelimiter(text[to])) ++to;
    }
    // The words that start in the span are asked (the last may run past it).
    int k = from;
    while (k < to) {
      while (k < to && IsDelimiter(text[k])) ++k;
      const int start = k;
      while (k < n && !IsDelimiter(text[k])) ++k;
      // Only delimiters were left in the span; k has reached its end and the loop stops.
      if (k == start) continue;
      if (AskSpelling(text.mid(start, k - start), it->StyleNo, aAnswers)) marks.push_back({start, k - start});
    }
    // Words of the tail that the loop reached are in already.
    for (const TRVTextRange& r : tail)
      if (r.Offs >= k) marks.push_back(r);
    // Kept marks from the start, new ones and those from the tail were added in this order, so
    // they stay sorted by offset. The text and style are stored for the next comparison.
    FMarks.insert(it, TCheckedItem{text, it->StyleNo, std::move(marks)});
  }
}

// Ends a resize of a picture or border without applying it. A selection or a pending drag is left
// alone.
void TRVEditWidget::CancelMouseEditing() {
  if (FMouseMode == TMouseMode::Resize || FMouseMode == TMouseMode::ColumnBorder ||
      FMouseMode == TMouseMode::RowBorder)
    FMouseMode = TMouseMode::None;
  // Cleared in any mode, so no pointer into the document outlives the change that led here.
  FResizeData = nullptr;
  FResizeItem = FResizeGrip = -1;
  FBorder = TRVTableBorderHit();
}

void TRVEditWidget::ItemsChanged(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount) {
  Q_UNUSED(aOldCount);
  // A picture or table being resized may be gone or elsewhere now.
  CancelMouseEditing();
  // Live spelling that starts with the first change (the component's
  // default; the program's set-up starts it by hand).
  if (!FLiveSpelling && FEdit->LiveSpellingMode == TRVLiveSpellingMode::rvlspOnChange && OnSpellingCheck &&
      FEdit->Tag >= 0) {
    // This checks the whole document, the change included, so nothing is left to do.
    StartLiveSpelling();
    return;
  }
  if (FLiveSpelling && aData.ItemCount() > 0) {
    // The paragraphs the change touched: from the one of its first item to
    // the one of its last (a deletion: the paragraph where it happened).
    const int last = aData.ItemCount() - 1;
    // After a deletion at the end, aFirst can lie one past the last item and is brought back onto
    // it.
    const int a = std::clamp(aFirst, 0, last);
    // Three new items from number 5 on end at 7. A pure deletion counts as one item, so the range
    // is the paragraph where it happened.
    const int b = std::clamp(aFirst + std::max(aNewCount, 1) - 1, 0, last);
    // Whole paragraphs are passed, but CheckItems skips items whose text and style are unchanged.
    // No answers are shared here, so the handler is asked anew.
    CheckItems(aData, aData.GetFirstParaItem(a), aData.GetLastParaItem(b));
    PruneMarks();
  }
  viewport()->update();
}

// Removes entries whose item is no longer in the document. It waits until the table has passed
// twice its size after the last clean-up plus 256, for example 456 after 100, so the walk through
// the document stays rare.
void TRVEditWidget::PruneMarks() {
  // Marks of deleted items stay behind as keys; drop them now and then.
  if (int(FMarks.size()) <= 2 * FMarksAfterPrune + 256) return;
  QSet<const TCustomRVItemInfo*> alive;
  FEdit->RVData().IterateForward([&](TCustomRVData& aData, int anItemNo) {
    alive.insert(aData.GetItem(anItemNo));
    return true;
  });
  for (auto it = FMarks.begin(); it != FMarks.end();) {
    // Keys are compared as addresses and not followed, since the item behind one may be gone.
    if (alive.contains(it.key())) ++it;
    else it = FMarks.erase(it);
  }
  FMarksAfterPrune = int(FMarks.size());
}

void TRVEditWidget::LiveSpellingValidateWord(const QString& aWord) {
  for (auto it = FMarks.begin(); it != FMarks.end();) {
    const QString& text = it.key()->ItemText;
    std::vector<TRVTextRange>& marks = it.value().Marks;
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [&](const TRVTextRange& m) {
                                 // The match is exact, so the same word written with other
                                 // capitals keeps its mark.
                                 return QStringView(text).mid(m.Offs, m.Length) == aWord;
                               }),
                marks.end());
    ++it;
  }
  viewport()->update();
}

// Finds the marked word at the caret and returns its text and style, selecting it if asked. The
// outputs are written only when the result is true.
bool TRVEditWidget::GetCurrentMisspelling(bool aSelectIt, QString& aWord, int& aStyleNo) {
  TRVEditor& e = FEdit->Editor();
  TCustomRVData& d = e.GetChosenData();
  const int i = e.CaretItemNo();
  if (!FLiveSpelling || !d.IsValidItemNo(i)) return false;
  const TCustomRVItemInfo* it = d.GetItem(i);
  const std::vector<TRVTextRange>* marks = Misspellings(*it);
  if (!marks) return false;
  int c = e.CaretOffs() - 1;
  if (e.SelectionExists()) {
    int si = 0, so = 0, ei = 0, eo = 0;
    e.GetSelectionBounds(si, so, ei, eo, true);
    // When a selection starts in this item, its start decides and not the caret, which may stand
    // at the far end.
    if (si == i) c = so - 1;
  }
  for (const TRVTextRange& m : *marks) {
    // Both ends count, so a caret right behind the word still finds it. A mark at 4 of length 4
    // matches indices 4 to 8 and is selected as offsets 5 to 9.
    if (c < m.Offs || c > m.Offs + m.Length) continue;
    aWord = it->ItemText.mid(m.Offs, m.Length);
    aStyleNo = it->StyleNo;
    if (aSelectIt) e.SetSelectionBounds(i, m.Offs + 1, i, m.Offs + m.Length + 1);
    return true;
  }
  return false;
}
