#include "Xqv.RichText.EditWidget.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Style.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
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
#include <QToolTip>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

// Files above this size are not read as pictures on a drop or paste.
constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;

// The picture format of bytes, when Qt's readers know them as a picture.
QString PictureFormatOf(const QByteArray& aBytes) {
  QBuffer b;
  b.setData(aBytes);
  b.open(QIODevice::ReadOnly);
  QImageReader r(&b);
  if (!r.canRead()) return {};
  return QString::fromLatin1(r.format()).toLower();
}

// Local files of a drop or paste that are pictures.
QStringList PictureFiles(const QMimeData* aData) {
  QStringList files;
  if (!aData || !aData->hasUrls()) return files;
  for (const QUrl& u : aData->urls()) {
    if (!u.isLocalFile()) continue;
    const QString path = u.toLocalFile();
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.size() > kMaxPictureFileBytes) continue;
    if (!QImageReader(path).canRead()) continue;
    files << path;
  }
  return files;
}

// Text of a paste: the web addresses it names (taken as text, never as
// links; local files are no text), else its text.
QString TextOf(const QMimeData* aData) {
  if (aData->hasUrls()) {
    QStringList urls;
    for (const QUrl& u : aData->urls())
      if (!u.isLocalFile()) urls << u.toString();
    return urls.join(QLatin1Char('\n'));
  }
  return aData->hasText() ? aData->text() : QString();
}

}  // namespace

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
  viewport()->setMouseTracking(false);
  verticalScrollBar()->setSingleStep(2);
  FEdit->SetClientSize(viewport()->width(), viewport()->height());
}

TRVEditWidget::~TRVEditWidget() {
  FEdit->OnItemsChanged = nullptr;
  FEdit->OnAdjustPaintState = nullptr;
  FEdit->OnCanFocus = nullptr;
  FEdit->OnSetFocus = nullptr;
  FEdit->Host = nullptr;
}

void TRVEditWidget::Format() {
  FEdit->SetClientSize(viewport()->width(), viewport()->height());
  FEdit->Format();
  FFormattedWidth = FEdit->TextWidth();
  if (FLiveSpelling) {
    // Items may have been replaced wholesale: their old marks mean nothing.
    FMarks.clear();
    CheckData(FEdit->RVData());
    FMarksAfterPrune = int(FMarks.size());
  }
  SyncScrollBars();
  viewport()->update();
}

// ------------------------------------------------------------ zoom

int TRVEditWidget::DocumentPixelsPerInch() const { return FEdit->Layout().Options.Ppi; }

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
  if (!FEdit->IsFormatted()) Format();
  TRVPainterCanvas canvas(p);
  FEdit->Paint(canvas);
  if (hasFocus() && !FEdit->ReadOnly()) {
    const QRectF caret = FEdit->CaretRect();
    if (caret.height() > 0) {
      const QPointF top = FEdit->DocToClient(caret.topLeft());
      p.fillRect(QRectF(top.x(), top.y(), 1, caret.height()), palette().color(QPalette::Text));
    }
  }
}

void TRVEditWidget::resizeEvent(QResizeEvent* anEvent) {
  QAbstractScrollArea::resizeEvent(anEvent);
  FEdit->SetClientSize(viewport()->width(), viewport()->height());
  if (FEdit->TextWidth() != FFormattedWidth) Format();
  else SyncScrollBars();
}

void TRVEditWidget::SyncScrollBars() {
  FSyncing = true;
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

void TRVEditWidget::scrollContentsBy(int, int) {
  if (FSyncing) return;
  FEdit->SetVScrollPos(verticalScrollBar()->value());
  FEdit->HScrollPos = horizontalScrollBar()->value();
  viewport()->update();
}

void TRVEditWidget::AfterEdit() {
  if (!FEdit->IsFormatted()) Format();
  FEdit->ShowCaret();
  SyncScrollBars();
  viewport()->update();
  updateMicroFocus();
}

// ------------------------------------------------------------ keys

bool TRVEditWidget::focusNextPrevChild(bool) { return false; }

void TRVEditWidget::keyPressEvent(QKeyEvent* anEvent) {
  if (!FEdit->IsFormatted()) Format();
  KeyDownStep(anEvent->key(), anEvent->modifiers(), anEvent->text());
  anEvent->accept();
  AfterEdit();
}

bool TRVEditWidget::KeyDownStep(int aKey, Qt::KeyboardModifiers aShift, const QString& aText) {
  if (!FEdit->KeyDown(aKey, aShift)) return true;
  const QKeyCombination combo(aShift, Qt::Key(aKey));
  const QKeySequence seq(combo);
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
      const QPointF at = FEdit->DocToClient(caret.center());
      const int page = std::max(1, viewport()->height() - 20);
      const int dy = aKey == Qt::Key_PageUp ? -page : page;
      FEdit->SetVScrollPos(FEdit->VScrollPos() + dy / std::max(1, FEdit->VSmallStep));
      FEdit->MoveCaretTo(int(at.x()), int(at.y()));
      return true;
    }
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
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
  if ((aShift & (Qt::ControlModifier | Qt::MetaModifier)) && aKey != Qt::Key_Space) return false;
  for (QChar c : aText) FEdit->KeyPress(c);
  return true;
}

void TRVEditWidget::inputMethodEvent(QInputMethodEvent* anEvent) {
  const QString text = anEvent->commitString();
  if (!text.isEmpty() && FEdit->CanChange()) {
    if (!FEdit->IsFormatted()) Format();
    FEdit->Editor().InsertText(text);
    AfterEdit();
  }
  anEvent->accept();
}

QVariant TRVEditWidget::inputMethodQuery(Qt::InputMethodQuery aQuery) const {
  switch (aQuery) {
    case Qt::ImEnabled: return !FEdit->ReadOnly();
    case Qt::ImCursorRectangle: {
      const QRectF caret = FEdit->CaretRect();
      const QPointF top = FEdit->DocToClient(caret.topLeft()) + viewport()->pos();
      return QRectF(top, QSizeF(1, std::max<qreal>(1, caret.height()))).toRect();
    }
    case Qt::ImCursorPosition: return std::max(0, FEdit->Editor().CaretOffs() - 1);
    case Qt::ImSurroundingText: {
      const TRVEditor& e = FEdit->Editor();
      TCustomRVData& d = e.GetChosenData();
      return d.IsValidItemNo(e.CaretItemNo()) && d.GetItemStyle(e.CaretItemNo()) >= 0
                 ? d.GetItemText(e.CaretItemNo())
                 : QString();
    }
    default: return QAbstractScrollArea::inputMethodQuery(aQuery);
  }
}

// ------------------------------------------------------------ mouse

void TRVEditWidget::mousePressEvent(QMouseEvent* anEvent) {
  if (!FEdit->IsFormatted()) Format();
  const QPoint pos = anEvent->position().toPoint();
  if (anEvent->button() == Qt::LeftButton) {
    setFocus(Qt::MouseFocusReason);
    if (anEvent->modifiers() & Qt::ShiftModifier) ExtendSelectionTo(pos);
    else FEdit->MoveCaretTo(pos.x(), pos.y());
    FSelecting = true;
  } else if (anEvent->button() == Qt::RightButton) {
    setFocus(Qt::MouseFocusReason);
    if (FEdit->Options & rvoRClickDeselects) {
      // A click outside the selection puts the caret there; inside it the
      // selection stays for the menu's commands.
      int start = 0, length = 0;
      FEdit->GetLinearSelection(start, length);
      TCustomRVData* d = nullptr;
      int i = -1, o = 0;
      bool inside = false;
      if (length > 0 && FEdit->GetItemAt(pos.x(), pos.y(), d, i, o, false) && d) {
        const int at = RVGetLinearPosition(FEdit->RVData(), *d, i, o);
        inside = at >= start && at <= start + length;
      }
      if (!inside) FEdit->MoveCaretTo(pos.x(), pos.y());
    }
  }
  viewport()->update();
  updateMicroFocus();
  anEvent->accept();
}

void TRVEditWidget::ExtendSelectionTo(const QPoint& aPos) {
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  if (!(FEdit->Options & rvoAllowSelection)) return;
  if (!FEdit->GetItemAt(aPos.x(), aPos.y(), d, i, o, false) || !d) return;
  TRVEditor& e = FEdit->Editor();
  int ai = 0, ao = 0, ci = 0, co = 0;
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
  if (anchor < 0 || at < 0) return;
  FEdit->SetLinearSelection(std::min(anchor, at), std::abs(at - anchor));
}

void TRVEditWidget::mouseMoveEvent(QMouseEvent* anEvent) {
  if (FSelecting && (anEvent->buttons() & Qt::LeftButton)) {
    ExtendSelectionTo(anEvent->position().toPoint());
    FEdit->ShowCaret();
    SyncScrollBars();
    viewport()->update();
  }
  anEvent->accept();
}

void TRVEditWidget::mouseReleaseEvent(QMouseEvent* anEvent) {
  if (anEvent->button() == Qt::LeftButton) FSelecting = false;
  if (anEvent->button() == Qt::RightButton && OnContextPopup)
    OnContextPopup(*this, anEvent->globalPosition().toPoint());
  anEvent->accept();
}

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
  viewport()->update();
}

void TRVEditWidget::focusOutEvent(QFocusEvent* anEvent) {
  QAbstractScrollArea::focusOutEvent(anEvent);
  FSelecting = false;
  viewport()->update();
}

QString TRVEditWidget::ItemHint(TCustomRVData& aData, int anItemNo) const {
  QString hint;
  if (aData.IsValidItemNo(anItemNo)) aData.GetItem(anItemNo)->GetExtraStrProperty(rvespHint, hint);
  return hint;
}

bool TRVEditWidget::viewportEvent(QEvent* anEvent) {
  if (anEvent->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(anEvent);
    QString hint;
    TCustomRVData* d = nullptr;
    int i = -1, o = 0;
    if ((FEdit->Options & rvoShowItemHints) && FEdit->IsFormatted() &&
        FEdit->GetItemAt(help->pos().x(), help->pos().y(), d, i, o, true) && d)
      hint = ItemHint(*d, i);
    if (hint.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), hint, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(anEvent);
}

// ------------------------------------------------------------ words

bool TRVEditWidget::IsDelimiter(QChar aChar) const {
  return aChar.isSpace() || aChar.category() == QChar::Other_Control || FEdit->Delimiters.contains(aChar);
}

bool TRVEditWidget::WordBoundsAtCaret(int& aFrom, int& aTo) const {
  const TRVEditor& e = FEdit->Editor();
  TCustomRVData& d = e.GetChosenData();
  const int i = e.CaretItemNo();
  if (!d.IsValidItemNo(i) || d.GetItemStyle(i) < 0) return false;
  const QString& text = d.GetItem(i)->ItemText;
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
  if (WordBoundsAtCaret(from, to) && from < to) e.SetSelectionBounds(i, from + 1, i, to + 1);
}

QPoint TRVEditWidget::CaretGlobalPos() const {
  const QRectF caret = FEdit->CaretRect();
  const QPointF at = FEdit->DocToClient(caret.bottomLeft());
  return viewport()->mapToGlobal(at.toPoint());
}

// ------------------------------------------------------------ clipboard

bool TRVEditWidget::CanCopy() const { return FEdit->Editor().SelectionExists(); }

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
    const bool lone = si == ei || (ei == si + 1 && eo == d.GetOffsBeforeItem(ei) && so == d.GetOffsBeforeItem(si));
    if (lone && d.IsValidItemNo(si))
      if (auto* g = dynamic_cast<TRVGraphicItemInfo*>(d.GetItem(si))) {
        const QImage img = QImage::fromData(g->GraphicData);
        if (!img.isNull()) mime->setImageData(img);
      }
  }
  return mime;
}

void TRVEditWidget::Copy() {
  QMimeData* mime = CreateSelectionMimeData();
  if (!mime) return;
  QGuiApplication::clipboard()->setMimeData(mime);
  if (FEdit->OnCopy) FEdit->OnCopy(*FEdit);
}

void TRVEditWidget::Cut() {
  if (!CanCopy()) return;
  Copy();
  if (FEdit->CanChange()) FEdit->Editor().DeleteSelection();
  AfterEdit();
}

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
  const bool done = InsertMimeData(aData, FEdit->AcceptPasteFormats);
  AfterEdit();
  return done;
}

bool TRVEditWidget::InsertPictureBytes(const QByteArray& aBytes, const QString& aFormat, const QString& aFileName) {
  auto g = std::make_unique<TRVGraphicItemInfo>();
  g->GraphicData = aBytes;
  g->GraphicFormat = aFormat == QLatin1String("jpeg") ? QStringLiteral("jpg") : aFormat;
  g->ImageFileName = aFileName;
  return FEdit->Editor().InsertItem(QString(), std::move(g));
}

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
      const QByteArray bytes = f.read(kMaxPictureFileBytes + 1);
      const QString format = PictureFormatOf(bytes);
      if (bytes.size() > kMaxPictureFileBytes || format.isEmpty()) continue;
      any = InsertPictureBytes(bytes, format, path) || any;
    }
    if (any) return true;
  }
  if (aFormats & (rvddText | rvddUnicodeText)) {
    QString text = TextOf(aData);
    if (text.isEmpty()) return false;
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

void TRVEditWidget::dragEnterEvent(QDragEnterEvent* anEvent) {
  if (FEdit->CanChange() && CanInsertMimeData(anEvent->mimeData(), FEdit->AcceptDragDropFormats))
    anEvent->acceptProposedAction();
  else anEvent->ignore();
}

void TRVEditWidget::dragMoveEvent(QDragMoveEvent* anEvent) {
  if (FEdit->CanChange() && CanInsertMimeData(anEvent->mimeData(), FEdit->AcceptDragDropFormats))
    anEvent->acceptProposedAction();
  else anEvent->ignore();
}

void TRVEditWidget::dropEvent(QDropEvent* anEvent) {
  const QPoint pos = anEvent->position().toPoint();
  if (!FEdit->IsFormatted()) Format();
  FEdit->MoveCaretTo(pos.x(), pos.y());
  if (InsertMimeData(anEvent->mimeData(), FEdit->AcceptDragDropFormats)) anEvent->acceptProposedAction();
  else anEvent->ignore();
  setFocus(Qt::MouseFocusReason);
  AfterEdit();
}

// ------------------------------------------------------------ live spelling

bool TRVEditWidget::FocusedEx() const { return hasFocus() || viewport()->hasFocus(); }

const std::vector<TRVTextRange>* TRVEditWidget::Misspellings(const TCustomRVItemInfo& anItem) const {
  const auto it = FMarks.constFind(&anItem);
  return it == FMarks.constEnd() || it->empty() ? nullptr : &*it;
}

void TRVEditWidget::StartLiveSpelling() {
  if (FEdit->Tag < 0) return;
  FLiveSpelling = true;
  FMarks.clear();
  CheckData(FEdit->RVData());
  FMarksAfterPrune = int(FMarks.size());
  viewport()->update();
}

void TRVEditWidget::ClearLiveSpellingResults() {
  FLiveSpelling = false;
  FMarks.clear();
  FMarksAfterPrune = 0;
  viewport()->update();
}

void TRVEditWidget::CheckData(TCustomRVData& aData) {
  if (aData.ItemCount() > 0) CheckItems(aData, 0, aData.ItemCount() - 1);
}

void TRVEditWidget::CheckItems(TCustomRVData& aData, int aFirst, int aLast) {
  if (!OnSpellingCheck || FEdit->Tag < 0) return;
  for (int i = std::max(0, aFirst); i <= aLast && i < aData.ItemCount(); ++i) {
    TCustomRVItemInfo* it = aData.GetItem(i);
    if (!it->IsText()) {
      FMarks.remove(it);
      std::vector<TCustomRVData*> sub;
      it->GetSubData(sub);
      for (TCustomRVData* s : sub)
        if (s) CheckData(*s);
      continue;
    }
    std::vector<TRVTextRange> marks;
    const QString& text = it->ItemText;
    const int n = int(text.size());
    int k = 0;
    while (k < n) {
      while (k < n && IsDelimiter(text[k])) ++k;
      const int start = k;
      while (k < n && !IsDelimiter(text[k])) ++k;
      if (k == start) continue;
      bool misspelled = false;
      ++FCheckedWords;
      OnSpellingCheck(*this, text.mid(start, k - start), it->StyleNo, misspelled);
      if (misspelled) marks.push_back({start, k - start});
    }
    if (marks.empty()) FMarks.remove(it);
    else FMarks.insert(it, std::move(marks));
  }
}

void TRVEditWidget::ItemsChanged(TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount) {
  Q_UNUSED(aOldCount);
  // Live spelling that starts with the first change (the component's
  // default; the program's set-up starts it by hand).
  if (!FLiveSpelling && FEdit->LiveSpellingMode == TRVLiveSpellingMode::rvlspOnChange && OnSpellingCheck &&
      FEdit->Tag >= 0) {
    StartLiveSpelling();
    return;
  }
  if (FLiveSpelling && aData.ItemCount() > 0) {
    // The paragraphs the change touched: from the one of its first item to
    // the one of its last (a deletion: the paragraph where it happened).
    const int last = aData.ItemCount() - 1;
    const int a = std::clamp(aFirst, 0, last);
    const int b = std::clamp(aFirst + std::max(aNewCount, 1) - 1, 0, last);
    CheckItems(aData, aData.GetFirstParaItem(a), aData.GetLastParaItem(b));
    PruneMarks();
  }
  viewport()->update();
}

void TRVEditWidget::PruneMarks() {
  // Marks of deleted items stay behind as keys; drop them now and then.
  if (int(FMarks.size()) <= 2 * FMarksAfterPrune + 256) return;
  QSet<const TCustomRVItemInfo*> alive;
  FEdit->RVData().IterateForward([&](TCustomRVData& aData, int anItemNo) {
    alive.insert(aData.GetItem(anItemNo));
    return true;
  });
  for (auto it = FMarks.begin(); it != FMarks.end();) {
    if (alive.contains(it.key())) ++it;
    else it = FMarks.erase(it);
  }
  FMarksAfterPrune = int(FMarks.size());
}

void TRVEditWidget::LiveSpellingValidateWord(const QString& aWord) {
  for (auto it = FMarks.begin(); it != FMarks.end();) {
    const QString& text = it.key()->ItemText;
    std::vector<TRVTextRange>& marks = it.value();
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [&](const TRVTextRange& m) {
                                 return QStringView(text).mid(m.Offs, m.Length) == aWord;
                               }),
                marks.end());
    if (marks.empty()) it = FMarks.erase(it);
    else ++it;
  }
  viewport()->update();
}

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
    if (si == i) c = so - 1;
  }
  for (const TRVTextRange& m : *marks) {
    if (c < m.Offs || c > m.Offs + m.Length) continue;
    aWord = it->ItemText.mid(m.Offs, m.Length);
    aStyleNo = it->StyleNo;
    if (aSelectIt) e.SetSelectionBounds(i, m.Offs + 1, i, m.Offs + m.Length + 1);
    return true;
  }
  return false;
}
