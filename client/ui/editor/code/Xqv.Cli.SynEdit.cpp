/*
 * Builds a code editor on Qt's plain-text edit, adding syntax colours, a gutter, code folding,
 * search and replace, and a caret that may stand past the end of a line. Keys go through
 * keyPressEvent, which offers them to the special handlers before the base class gets what is
 * left. Edits raise document signals that rebuild the fold regions, and those decide which text
 * blocks are visible. FApplyingFolds and FMovingCaret tell the signal handlers that a change comes
 * from the editor itself. The caret past the end is a count of virtual blanks beside the real text
 * cursor, turned into text when something is typed or pasted there.
 */
#include "Xqv.Cli.SynEdit.h"

#include <QCursor>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <vector>

#include "Xqv.SysUtils.h"

// Red sits in the lowest byte and blue in the third, so 0x336699 becomes red 0x99, green 0x66,
// blue 0x33.
QColor XqvSynColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// A colour of clNone leaves that property unset, so the editor's own text or background colour
// shows through.
QTextCharFormat XqvSynAttributeFormat(const TXqvSynAttribute& anAttribute) {
  QTextCharFormat f;
  if (anAttribute.Foreground != clNone) f.setForeground(XqvSynColor(anAttribute.Foreground));
  if (anAttribute.Background != clNone) f.setBackground(XqvSynColor(anAttribute.Background));
  if (anAttribute.Style & xfsBold) f.setFontWeight(QFont::Bold);
  if (anAttribute.Style & xfsItalic) f.setFontItalic(true);
  if (anAttribute.Style & xfsUnderline) f.setFontUnderline(true);
  if (anAttribute.Style & xfsStrikeOut) f.setFontStrikeOut(true);
  return f;
}

// --- the highlighter on the document ------------------------------------------

namespace {

// Holds a plain pointer to the highlighter, so the adapter has to be deleted before the
// highlighter goes; SetHighlighter keeps that order.
class TXqvSynHighlighterAdapter : public QSyntaxHighlighter {
 public:
  TXqvSynHighlighterAdapter(QTextDocument* aDocument, const TXqvSynHighlighter* aHighlighter)
      : QSyntaxHighlighter(aDocument), FHighlighter(aHighlighter) {}

 protected:
  void highlightBlock(const QString& aText) override {
    // Qt reports -1 when there is no earlier block or it has no state yet; the tokenizer then
    // starts from 0.
    int state = previousBlockState() < 0 ? 0 : previousBlockState();
    for (const TXqvSynToken& t : FHighlighter->TokenizeLine(aText, state))
      if (t.Attribute) setFormat(t.Start, t.Length, XqvSynAttributeFormat(*t.Attribute));
    // Qt goes on to the next block when this value differs from the one stored before, which is
    // how an edit that opens a multi-line construct recolours the lines below it.
    setCurrentBlockState(state);
  }

 private:
  const TXqvSynHighlighter* FHighlighter;
};

bool IsWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

QString LeadingBlanks(const QString& aLine) {
  int i = 0;
  while (i < aLine.size() && (aLine[i] == QLatin1Char(' ') || aLine[i] == QLatin1Char('\t'))) ++i;
  return aLine.left(i);
}

// The folded mark of a region's first line (it moves with the line as the
// text is edited).
class TXqvSynFoldData : public QTextBlockUserData {
 public:
  bool Folded = false;
};

// The cast yields null both for a block without user data and for data of another type; either
// counts as not folded.
bool BlockFolded(const QTextBlock& aBlock) {
  const auto* data = dynamic_cast<const TXqvSynFoldData*>(aBlock.userData());
  return data && data->Folded;
}

void SetBlockFolded(QTextBlock aBlock, bool isFolded) {
  auto* data = dynamic_cast<TXqvSynFoldData*>(aBlock.userData());
  if (!data) {
    // Opening a block without a mark needs no data object, and user data of another type is left
    // in place rather than replaced.
    if (!isFolded || aBlock.userData()) return;
    data = new TXqvSynFoldData;
    // The block owns the data from here on and deletes it when the block goes.
    aBlock.setUserData(data);
  }
  data->Folded = isFolded;
}

// The largest extra spacing taken from settings (a hand-edited value beyond
// it would push the lines apart past any use).
constexpr int kMaxExtraLineSpacing = 64;
// Up to this many lines the fold regions follow every edit at once.
constexpr int kFoldAtOnceLines = 3000;
// The farthest column the caret goes past the end of a line.
constexpr int kMaxPastEolColumn = 1024;

}  // namespace

// The plain-text layout with extra pixels below every line: the lines of a
// block are moved apart as the block's size is asked for, before the editor
// paints, hit-tests or scrolls by them.
class TXqvSynDocumentLayout : public QPlainTextDocumentLayout {
 public:
  using QPlainTextDocumentLayout::QPlainTextDocumentLayout;
  int Extra = 0;
  // Room to the right of the longest line, where the caret may stand past
  // the end of a line.
  int ExtraWidth = 0;

  QSizeF documentSize() const override {
    QSizeF size = QPlainTextDocumentLayout::documentSize();
    size.rwidth() += ExtraWidth;
    return size;
  }

  QRectF blockBoundingRect(const QTextBlock& aBlock) const override {
    // The base call comes first because it lays out a block that has no lines yet; the loop below
    // needs those lines.
    QRectF r = QPlainTextDocumentLayout::blockBoundingRect(aBlock);
    if (Extra <= 0 || !aBlock.isValid() || !aBlock.isVisible() || r.isNull()) return r;
    QTextLayout* layout = aBlock.layout();
    qreal y = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
      QTextLine line = layout->lineAt(i);
      if (line.y() != y) line.setPosition(QPointF(line.x(), y));
      y += line.height() + Extra;
    }
    // The height is rebuilt from the lines alone, so the margin below the last block has to be
    // added here.
    if (!aBlock.next().isValid()) y += document()->documentMargin();
    r.setHeight(y);
    return r;
  }
};

class TXqvSynGutterArea : public QWidget {
 public:
  explicit TXqvSynGutterArea(TXqvSynEdit* anEditor) : QWidget(anEditor), FEditor(anEditor) {
    setObjectName(QStringLiteral("gutter"));
  }
  QSize sizeHint() const override { return {FEditor->GutterWidth(), 0}; }

 protected:
  // The widget keeps no state of its own: size, painting and fold clicks are answered by the
  // editor, so a change there needs only an update() here.
  void paintEvent(QPaintEvent* aEvent) override { FEditor->PaintGutter(aEvent); }
  void mousePressEvent(QMouseEvent* aEvent) override {
    if (aEvent->button() == Qt::LeftButton && FEditor->GutterClick(aEvent->position().toPoint())) return;
    // A click in the gutter puts the caret at the start of that line.
    QTextCursor c = FEditor->cursorForPosition(QPoint(0, int(aEvent->position().y())));
    c.movePosition(QTextCursor::StartOfBlock);
    FEditor->setTextCursor(c);
    FEditor->setFocus();
  }

 private:
  TXqvSynEdit* FEditor;
};

// --- search --------------------------------------------------------------------

int TXqvSynEditSearch::FindNext(const QString& aText, const QString& aPattern, int aFrom, int aLimitStart,
                                int aLimitEnd, bool isBackwards, bool isMatchCase, bool isWholeWord) const {
  // An empty pattern would match at each position, so it counts as not found.
  if (aPattern.isEmpty()) return -1;
  const Qt::CaseSensitivity cs = isMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int n = int(aPattern.size());
  // Only the neighbours of the match are tested, and the ends of the text count as word borders.
  // Searching "foo" in "foobar foo" rejects position 0 because "b" follows, then accepts 7.
  const auto whole = [&](int p) {
    if (!isWholeWord) return true;
    const bool before = p > 0 && IsWordChar(aText[p - 1]);
    const bool after = p + n < aText.size() && IsWordChar(aText[p + n]);
    return !before && !after;
  };
  if (!isBackwards) {
    // The search starts again one character after a rejected match, so overlapping candidates are
    // tried too. A match must end within aLimitEnd, not merely start before it.
    for (int p = int(aText.indexOf(aPattern, qMax(aFrom, aLimitStart), cs)); p >= 0 && p + n <= aLimitEnd;
         p = int(aText.indexOf(aPattern, p + 1, cs)))
      if (whole(p)) return p;
    return -1;
  }
  // The last match that ends at or before aFrom.
  int from = qMin(aFrom, aLimitEnd) - n;
  // Here from is the highest start allowed: with aFrom 10 and a pattern of 3 characters it is 7.
  // With a limit of 0 or more the test also keeps from from turning negative, which lastIndexOf
  // would count from the end of the text.
  while (from >= aLimitStart) {
    const int p = int(aText.lastIndexOf(aPattern, from, cs));
    if (p < aLimitStart) return -1;
    if (whole(p)) return p;
    from = p - 1;
  }
  return -1;
}

// --- the editor ----------------------------------------------------------------

TXqvSynEdit::TXqvSynEdit(QWidget* aParent)
    : QPlainTextEdit(aParent), FSearchEngine(std::make_shared<TXqvSynEditSearch>()) {
  setObjectName(QStringLiteral("SynEdit"));
  // A document of our own, laid out with the extra line spacing.
  auto* doc = new QTextDocument(this);
  FLayout = new TXqvSynDocumentLayout(doc);
  // QPlainTextEdit accepts only a document with a plain-text layout, so the layout is set before
  // the document is handed over.
  doc->setDocumentLayout(FLayout);
  doc->setDefaultFont(font());
  setDocument(doc);
  connect(doc, &QTextDocument::contentsChange, this, [this](int aPosition, int, int anAdded) {
    // Both ends of the inserted text are noted, and UpdateFoldRegions later checks whether they
    // lie in hidden lines. Changes raised by folding itself are left out.
    if (FCodeFolding && !FApplyingFolds) FTouchedPositions << aPosition << aPosition + anAdded;
  });
  // A long text is looked at again once typing pauses: finding its regions
  // reads all of it.
  FFoldTimer = new QTimer(this);
  FFoldTimer->setSingleShot(true);
  FFoldTimer->setInterval(250);
  connect(FFoldTimer, &QTimer::timeout, this, [this] { UpdateFoldRegions(); });
  connect(doc, &QTextDocument::contentsChanged, this, [this] {
    // ApplyFoldVisibility marks the document dirty, which raises this signal again; without the
    // flag the two would call each other.
    if (!FCodeFolding || FApplyingFolds) return;
    if (blockCount() > kFoldAtOnceLines)
      FFoldTimer->start();
    else
      UpdateFoldRegions();
  });
  // The caret never stays in hidden lines: what hides it opens.
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    if (!FCodeFolding || FApplyingFolds) return;
    // A pending timer means the regions still describe the text before the last edits, so they are
    // rebuilt before line numbers are looked up in them.
    if (FFoldTimer->isActive()) UpdateFoldRegions();
    const QTextBlock b = textCursor().block();
    if (b.isValid() && !b.isVisible()) {
      UnfoldAround(b.blockNumber());
      ApplyFoldVisibility();
    }
  });
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  FGutterArea = new TXqvSynGutterArea(this);
  FEditorFont = font();
  FGutter.Font = font();
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& aRect, int aDy) {
    // On scrolling, the gutter's pixels are shifted by the same distance as the text; otherwise
    // only the strip beside the changed rectangle is repainted.
    if (aDy)
      FGutterArea->scroll(0, aDy);
    else
      FGutterArea->update(0, aRect.y(), FGutterArea->width(), aRect.height());
    if (aRect.contains(viewport()->rect())) UpdateGutterWidth();
  });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateExtraSelections(); });
  // A caret moved by anything but the moves past the end of a line, or a
  // line changed under it, is back in the text.
  const auto backInText = [this] {
    // Moves made by HandlePastEolKey set the flag, because this reset would wipe the column and
    // the virtual blanks they are about to use.
    if (FMovingCaret) return;
    FDesiredColumn = -1;
    SetVirtualSpaces(0);
  };
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, backInText);
  connect(doc, &QTextDocument::contentsChanged, this, backInText);
  // While the vertical scroll bar's thumb is dragged, a hint tells the line
  // that comes to the top.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // Scrolling by wheel or keys also changes the value, but the hint belongs to a held thumb
    // only.
    if (!XqvSynHas(FScrollOptions, eoShowScrollHint) || !verticalScrollBar()->isSliderDown()) return;
    QToolTip::showText(QCursor::pos(), ScrollHintText(), this);
  });
  connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [] { QToolTip::hideText(); });
  SetTabWidth(FTabWidth);
  UpdateGutterWidth();
}

TXqvSynEdit::~TXqvSynEdit() = default;

void TXqvSynEdit::SetOptions(quint32 anOptions) {
  FOptions = anOptions;
  // The ligature option is part of the font, so the font is built again, and with it the tab stops
  // and the gutter width.
  ApplyFontOptions();
  UpdateExtraSelections();
}

void TXqvSynEdit::SetScrollOptions(quint32 anOptions) {
  FScrollOptions = anOptions;
  const Qt::ScrollBarPolicy p =
      XqvSynHas(anOptions, eoHideShowScrollbars) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
  setHorizontalScrollBarPolicy(p);
  setVerticalScrollBarPolicy(p);
  // If the option has just been switched off while the caret stood past the end, it goes back to
  // the line's end.
  if (!PastEolActive()) SetVirtualSpaces(0);
  UpdatePastEolWidth();
}

QString TXqvSynEdit::ScrollHintText() const {
  return Format(XqvTr("Top Line: %d"), {firstVisibleBlock().blockNumber() + 1});
}

// --- the caret past the end of a line ------------------------------------------

bool TXqvSynEdit::PastEolActive() const {
  // Wrapping and read-only mode switch the feature off even when the option is set.
  return XqvSynHas(FScrollOptions, eoScrollPastEol) && !WordWrap() && !isReadOnly();
}

// Columns are what the eye sees, positions count characters. With a tab width of 4, the text "a"
// tab "b" has its "b" at position 2 but column 4.
int TXqvSynEdit::VisualColumn(const QTextBlock& aBlock, int aPositionInBlock) const {
  const QString text = aBlock.text();
  int column = 0;
  for (int i = 0; i < aPositionInBlock && i < text.size(); ++i)
    column = text[i] == QLatin1Char('\t') ? (column / FTabWidth + 1) * FTabWidth : column + 1;
  return column;
}

// The reverse of VisualColumn. For "a" tab "b" at tab width 4, column 3 falls inside the tab and
// gives position 1 with nothing past the end; column 8 gives position 3, and aPastEnd gets 3 as
// the text ends at column 5.
int TXqvSynEdit::PositionOfColumn(const QTextBlock& aBlock, int aColumn, int* aPastEnd) const {
  // The last position whose column is at most aColumn.
  const QString text = aBlock.text();
  int column = 0, i = 0;
  for (; i < text.size(); ++i) {
    const int next = text[i] == QLatin1Char('\t') ? (column / FTabWidth + 1) * FTabWidth : column + 1;
    if (next > aColumn) break;
    column = next;
  }
  if (aPastEnd) *aPastEnd = i == text.size() ? std::max(0, aColumn - column) : 0;
  return i;
}

void TXqvSynEdit::SetVirtualSpaces(int aCount) {
  const int count = std::max(0, aCount);
  // Returning early also stops the caret and document signals, which call this with 0 time and
  // again, from repainting the view.
  if (count == FVirtualSpaces) return;
  FVirtualSpaces = count;
  // The control's own caret stays at the line's end; the caret shown is
  // drawn where the author put it.
  setCursorWidth(count > 0 ? 0 : 1);
  // The scroll range must be widened first, or the setValue below would be cut off at the old
  // maximum.
  UpdatePastEolWidth();
  if (count > 0) {
    const QRect caret = VirtualCaretRect();
    QScrollBar* h = horizontalScrollBar();
    const int margin = viewport()->width() / 4;
    // Scrolls a quarter of the view further than needed, so that the next few steps don't scroll
    // again. With a view of 400 pixels, a caret at 450 and the bar at 0, the new value is 150.
    if (caret.right() > viewport()->width()) h->setValue(h->value() + caret.right() - viewport()->width() + margin);
  }
  viewport()->update();
}

// Measured from the real cursor, which stays at the line's end, and given in viewport coordinates.
// At least one pixel separates the two.
QRect TXqvSynEdit::VirtualCaretRect() const {
  const QRect end = cursorRect();
  const int space = std::max(1, qRound(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * FVirtualSpaces));
  return QRect(end.left() + space, end.top(), 1, end.height());
}

void TXqvSynEdit::UpdatePastEolWidth() {
  // Room to scroll to only while the caret stands beyond what the lines
  // need: no scroll bar otherwise.
  int extra = 0;
  if (PastEolActive() && FVirtualSpaces > 0) {
    // documentSize() already includes ExtraWidth, so it is taken off to get the width the lines
    // need by themselves.
    const int lines = int(FLayout->documentSize().width()) - FLayout->ExtraWidth;
    // The caret is in viewport coordinates; adding the scroll value turns it into a distance from
    // the left of the content, comparable with the line width.
    const int caret = VirtualCaretRect().right() + horizontalScrollBar()->value() + viewport()->width() / 4;
    extra = std::max(0, caret - lines);
  }
  if (FLayout->ExtraWidth == extra) return;
  FLayout->ExtraWidth = extra;
  // The layout doesn't know that its width has changed, so the signal is raised by hand to make
  // the editor recompute its scroll bars.
  Q_EMIT FLayout->documentSizeChanged(FLayout->documentSize());
}

void TXqvSynEdit::FillVirtualSpaces() {
  if (FVirtualSpaces <= 0) return;
  // The count is copied first because the insertion raises contentsChanged, whose handler sets
  // FVirtualSpaces back to 0.
  const int count = FVirtualSpaces;
  QTextCursor c = textCursor();
  c.movePosition(QTextCursor::EndOfBlock);
  c.insertText(QString(count, QLatin1Char(' ')));
  setTextCursor(c);
  SetVirtualSpaces(0);
}

// Returns true when the key is used up. False lets keyPressEvent carry on with its own handling,
// even where this method has already dropped the virtual blanks.
bool TXqvSynEdit::HandlePastEolKey(QKeyEvent* aEvent) {
  switch (aEvent->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Back to the text, whether or not the control's caret moves.
      FDesiredColumn = -1;
      SetVirtualSpaces(0);
      return false;
    default:
      break;
  }
  // Arrow keys on the number pad carry this modifier and should act like the others.
  const Qt::KeyboardModifiers mods = aEvent->modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return false;
  QTextCursor c = textCursor();
  // Moves the real caret with the flag set, then sets the virtual blanks, so that the caret signal
  // doesn't take the move for an ordinary one.
  const auto moveTo = [this](const QTextCursor& aCursor, int aVirtual) {
    FMovingCaret = true;
    setTextCursor(aCursor);
    FMovingCaret = false;
    SetVirtualSpaces(aVirtual);
  };
  switch (aEvent->key()) {
    case Qt::Key_Right: {
      if (c.hasSelection() || !c.atBlockEnd()) return false;
      FDesiredColumn = -1;
      const int column = VisualColumn(c.block(), c.positionInBlock()) + FVirtualSpaces;
      // At the last column allowed the key is still used up, so the caret stays instead of jumping
      // to the next line.
      if (column < kMaxPastEolColumn) SetVirtualSpaces(FVirtualSpaces + 1);
      return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Backspace:
      if (FVirtualSpaces <= 0) return false;
      FDesiredColumn = -1;
      SetVirtualSpaces(FVirtualSpaces - 1);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (c.hasSelection()) return false;
      // The wanted column is kept over a run of vertical moves. From column 10, a line of 4
      // characters puts the caret at its end plus 6 virtual blanks, and a longer line below gets
      // it back at column 10 in the text.
      const int desired =
          FDesiredColumn >= 0 ? FDesiredColumn : VisualColumn(c.block(), c.positionInBlock()) + FVirtualSpaces;
      QTextBlock to = c.block();
      // Folded lines are stepped over, so the caret lands on a line that is shown.
      do {
        to = aEvent->key() == Qt::Key_Up ? to.previous() : to.next();
      } while (to.isValid() && !to.isVisible());
      // On the first or last shown line there is nowhere to go, and the base class handles the
      // key.
      if (!to.isValid()) return false;
      int past = 0;
      QTextCursor at(to);
      at.setPosition(to.position() + PositionOfColumn(to, desired, &past));
      moveTo(at, past);
      FDesiredColumn = desired;
      ensureCursorVisible();
      return true;
    }
    default:
      return false;
  }
}

void TXqvSynEdit::insertFromMimeData(const QMimeData* aSource) {
  // Inserted text has to land at the caret that is shown, not at the line's end.
  FillVirtualSpaces();
  QPlainTextEdit::insertFromMimeData(aSource);
}

void TXqvSynEdit::SetVisibleSpecialChars(quint32 aChars) {
  FSpecialChars = aChars;
  QTextOption o = document()->defaultTextOption();
  // Only the two flags controlled here are cleared; whatever else the text option holds is kept.
  QTextOption::Flags flags =
      o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
  if (XqvSynHas(aChars, scWhitespace)) flags |= QTextOption::ShowTabsAndSpaces;
  if (XqvSynHas(aChars, scEOL) || XqvSynHas(aChars, scControlChars))
    flags |= QTextOption::ShowLineAndParagraphSeparators;
  o.setFlags(flags);
  document()->setDefaultTextOption(o);
}

void TXqvSynEdit::SetTabWidth(int aWidth) {
  // The lower bound matters: the column arithmetic divides by FTabWidth, so 0 must not get in.
  FTabWidth = qBound(1, aWidth, 64);
  // The stop distance is in pixels and depends on the font, which is why ApplyFontOptions calls
  // this again after a font change.
  setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * FTabWidth);
}

void TXqvSynEdit::SetRightEdge(int aColumn) {
  // A column of 0 or less draws no line, see paintEvent.
  FRightEdge = aColumn;
  viewport()->update();
}

void TXqvSynEdit::SetExtraLineSpacing(int aPixels) {
  FExtraLineSpacing = qBound(0, aPixels, kMaxExtraLineSpacing);
  if (FLayout->Extra == FExtraLineSpacing) return;
  FLayout->Extra = FExtraLineSpacing;
  // Every block is laid out again with the new spacing.
  document()->markContentsDirty(0, document()->characterCount());
  viewport()->update();
  FGutterArea->update();
}

// --- code folding ----------------------------------------------------------------

void TXqvSynEdit::SetCodeFolding(bool aEnabled) {
  if (FCodeFolding == aEnabled) return;
  FCodeFolding = aEnabled;
  // The marks are cleared when folding goes off, so switching it on again starts with each region
  // open.
  if (!aEnabled)
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) SetBlockFolded(b, false);
  FTouchedPositions.clear();
  // With folding off this leaves the region list empty, which makes the hidden lines visible
  // again.
  UpdateFoldRegions();
  UpdateGutterWidth();
  FGutterArea->update();
}

// Finds a region by its first line only; a line inside one gives null. The pointer leads into
// FFoldRegions and is good only until UpdateFoldRegions rebuilds that list.
const TXqvSynFoldRegion* TXqvSynEdit::FoldRegionAt(int aLine) const {
  const auto it = FFoldRegionOfLine.constFind(aLine);
  return it == FFoldRegionOfLine.cend() ? nullptr : &FFoldRegions[it.value()];
}

bool TXqvSynEdit::IsFolded(int aLine) const {
  // A mark alone isn't enough: the line must still open a region.
  return FoldRegionAt(aLine) && BlockFolded(document()->findBlockByNumber(aLine));
}

bool TXqvSynEdit::SetFolded(int aLine, bool isFolded) {
  // This must come before FoldRegionAt, since the rebuild would leave the region pointer dangling.
  if (FFoldTimer->isActive()) UpdateFoldRegions();
  const TXqvSynFoldRegion* region = FoldRegionAt(aLine);
  if (!region) return false;
  const QTextBlock header = document()->findBlockByNumber(aLine);
  // Asking for the state the line already has counts as success; false is kept for a line that
  // opens no region.
  if (BlockFolded(header) == isFolded) return true;
  SetBlockFolded(header, isFolded);
  if (isFolded) {
    // The caret inside goes to the end of the line that stays shown.
    const int caret = textCursor().blockNumber();
    // The first line is left out because it stays visible, and a caret there is in no danger of
    // being hidden.
    if (caret > region->FirstLine && caret <= region->LastLine) {
      QTextCursor c(header);
      c.movePosition(QTextCursor::EndOfBlock);
      // The mark is already set but the lines are still shown, so the caret handler is kept out
      // until ApplyFoldVisibility has run.
      FApplyingFolds = true;
      setTextCursor(c);
      FApplyingFolds = false;
    }
  }
  ApplyFoldVisibility();
  return true;
}

void TXqvSynEdit::UnfoldAll() {
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) SetBlockFolded(b, false);
  ApplyFoldVisibility();
}

void TXqvSynEdit::UnfoldAround(int aBlock) {
  for (const TXqvSynFoldRegion& r : FFoldRegions)
    if (r.FirstLine < aBlock && aBlock <= r.LastLine) SetBlockFolded(document()->findBlockByNumber(r.FirstLine), false);
}

void TXqvSynEdit::UpdateFoldRegions() {
  // The rebuild is done now, so a run still waiting on the timer would only repeat it.
  FFoldTimer->stop();
  FFoldRegions.clear();
  FFoldRegionOfLine.clear();
  if (FCodeFolding && FHighlighter) {
    QStringList lines;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lines << b.text();
    FFoldRegions = XqvSynFoldRegions(*FHighlighter, lines);
  }
  // The index refers to places in FFoldRegions, so the two have to be rebuilt together.
  for (int i = 0; i < FFoldRegions.size(); ++i) FFoldRegionOfLine.insert(FFoldRegions[i].FirstLine, i);
  // An edit in hidden lines opens the regions that hide them (the lines'
  // visibility is still the one before the edit).
  for (const int position : std::exchange(FTouchedPositions, {})) {
    // Positions were noted at the time of the edit, and later edits may have shortened the text;
    // such a position yields an invalid block and is passed over.
    const QTextBlock b = document()->findBlock(position);
    if (b.isValid() && !b.isVisible()) UnfoldAround(b.blockNumber());
  }
  // A line that no longer opens a region loses its mark.
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    if (BlockFolded(b) && !FFoldRegionOfLine.contains(b.blockNumber())) SetBlockFolded(b, false);
  ApplyFoldVisibility();
}

void TXqvSynEdit::ApplyFoldVisibility() {
  const int count = blockCount();
  // The wanted state of the whole document is worked out before a block is touched. With nested
  // regions a line is shown only if no folded region covers it.
  std::vector<char> hidden(size_t(count), 0);
  if (FCodeFolding) {
    for (const TXqvSynFoldRegion& r : FFoldRegions) {
      // A region reaching past the last block doesn't fit the present text, and filling it would
      // write beyond the vector.
      if (r.LastLine >= count || !BlockFolded(document()->findBlockByNumber(r.FirstLine))) continue;
      std::fill(hidden.begin() + r.FirstLine + 1, hidden.begin() + r.LastLine + 1, char(1));
    }
  }
  int from = -1, to = -1;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    const bool visible = !hidden[size_t(b.blockNumber())];
    // Blocks already in the right state are skipped, so from and to span only what changes, and
    // nothing is laid out again when nothing changed.
    if (b.isVisible() == visible) continue;
    b.setVisible(visible);
    // From the line before (always shown: a region's first line) so that the
    // layout takes it as a change of several lines.
    const QTextBlock before = b.previous().isValid() ? b.previous() : b;
    if (from < 0) from = before.position();
    to = b.position() + b.length();
  }
  if (from < 0) return;
  // Marking the text dirty raises the same signals as an edit; the flag keeps them from rebuilding
  // the regions in the middle of this.
  FApplyingFolds = true;
  document()->markContentsDirty(from, qMax(1, to - from));
  FApplyingFolds = false;
  viewport()->update();
  FGutterArea->update();
}

QWidget* TXqvSynEdit::GutterArea() const { return FGutterArea; }

// The band is as wide as the gutter font is high. GutterClick takes a width of 0 as folding being
// off.
int TXqvSynEdit::FoldBandWidth() const {
  if (!FCodeFolding) return 0;
  return QFontMetrics(FGutter.UseFontStyle ? FGutter.Font : font()).height();
}

QRect TXqvSynEdit::FoldMarkRect(int aLine) const {
  if (!FCodeFolding || !FGutter.Visible || !FoldRegionAt(aLine)) return {};
  const QTextBlock block = document()->findBlockByNumber(aLine);
  if (!block.isVisible()) return {};
  const int band = FoldBandWidth();
  const int lineHeight = QFontMetrics(FGutter.UseFontStyle ? FGutter.Font : font()).height();
  const int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  // A line height of 16 gives 10, and setting the lowest bit makes it 11; the box is at least 7
  // pixels wide so that the sign inside stays readable.
  const int side = qMax(7, qMin(band, lineHeight) - 6) | 1;  // odd: the sign is centred
  // Counted from the right edge: 4 pixels of margin, then the fold band with the box centred in
  // it. GutterClick and PaintGutter use the same order and have to change along with this.
  const int left = GutterWidth() - 4 - band + (band - side) / 2;
  return {left, top + (lineHeight - side) / 2, side, side};
}

// Returns true only if a fold was toggled; on false the gutter widget puts the caret on the
// clicked line.
bool TXqvSynEdit::GutterClick(const QPoint& aPos) {
  const int band = FoldBandWidth();
  if (!band) return false;
  const int left = GutterWidth() - 4 - band;
  // The full band beside the line takes the click, not just the small box drawn in it.
  if (aPos.x() < left || aPos.x() >= left + band) return false;
  const int line = cursorForPosition(QPoint(0, aPos.y())).blockNumber();
  if (!FoldRegionAt(line)) return false;
  ToggleFold(line);
  return true;
}

void TXqvSynEdit::SetWordWrap(bool aValue) {
  setLineWrapMode(aValue ? WidgetWidth : NoWrap);
  // Wrapped lines have no end to go past.
  if (!PastEolActive()) SetVirtualSpaces(0);
  UpdatePastEolWidth();
}

void TXqvSynEdit::SetEditorFont(const QFont& aFont) {
  // The font is kept as given, and ApplyFontOptions derives the one in use from it, so toggling
  // ligatures starts from the original each time.
  FEditorFont = aFont;
  ApplyFontOptions();
}

void TXqvSynEdit::ApplyFontOptions() {
  QFont f = FEditorFont;
  // Without ligatures the text is laid out glyph by glyph (as code fonts
  // expect when "==" or "->" must stay two characters).
  f.setStyleStrategy(XqvSynHas(FOptions, eoShowLigatures) ? QFont::PreferDefault : QFont::PreferNoShaping);
  setFont(f);
  // Tab stops and gutter width are measured in the new font, so both follow setFont.
  SetTabWidth(FTabWidth);
  UpdateGutterWidth();
}

void TXqvSynEdit::SetColors(TColor aBackground, TColor aText) {
  FColor = aBackground;
  FFontColor = aText;
  QPalette p = palette();
  p.setColor(QPalette::Base, XqvSynColor(aBackground));
  p.setColor(QPalette::Text, XqvSynColor(aText));
  setPalette(p);
  FGutterArea->update();
}

void TXqvSynEdit::SetBookmarkOptions(bool doEnableKeys, bool areGlyphsVisible) {
  FBookmarkKeys = doEnableKeys;
  FBookmarkGlyphs = areGlyphsVisible;
  UpdateGutterWidth();
}

void TXqvSynEdit::SetBookmark(int aNumber, int aLine) {
  // A negative line removes the bookmark. Otherwise the number gets the new line, and a line it
  // had before is forgotten.
  if (aLine < 0)
    FBookmarks.remove(aNumber);
  else
    FBookmarks.insert(aNumber, aLine);
  FGutterArea->update();
}

int TXqvSynEdit::Bookmark(int aNumber) const { return FBookmarks.value(aNumber, -1); }

void TXqvSynEdit::GutterChanged() {
  UpdateGutterWidth();
  FGutterArea->update();
}

QString TXqvSynEdit::GutterLineText(int aLine) const {
  const int number = aLine + (FGutter.ZeroStart ? 0 : 1);
  QString text = QString::number(number);
  if (FGutter.LeadingZeros) {
    const int last = blockCount() - (FGutter.ZeroStart ? 1 : 0);
    const int digits = FGutter.AutoSize ? int(QString::number(qMax(1, last)).size()) : 4;
    text = text.rightJustified(digits, QLatin1Char('0'));
  }
  return text;
}

// With a font 16 pixels high, digits 8 wide, 120 lines and each band switched on, the sum is 4 +
// 16 + 4 + 16 + 30 = 70. PaintGutter lays out the same bands, so a change of a width here has to
// be made there as well.
int TXqvSynEdit::GutterWidth() const {
  if (!FGutter.Visible) return 0;
  const QFontMetrics fm(FGutter.UseFontStyle ? FGutter.Font : font());
  int width = 4;                              // the margin band
  if (FBookmarkGlyphs) width += fm.height();  // the marks band
  if (FGutter.ShowChanges) width += 4;        // the change band
  width += FoldBandWidth();                   // the folding marks
  if (FGutter.ShowLineNumbers) {
    // Two digits are the least, so the gutter doesn't jump when the tenth line is added.
    const int digits = FGutter.AutoSize ? qMax(2, int(QString::number(blockCount()).size())) : 4;
    width += fm.horizontalAdvance(QLatin1Char('9')) * digits + 6;
  }
  return width;
}

void TXqvSynEdit::UpdateGutterWidth() {
  const int w = GutterWidth();
  FGutterArea->setVisible(FGutter.Visible);
  // The margin moves the text to the right, and the gutter widget is then laid over the strip that
  // became free.
  setViewportMargins(w, 0, 0, 0);
  const QRect cr = contentsRect();
  FGutterArea->setGeometry(QRect(cr.left(), cr.top(), w, cr.height()));
}

void TXqvSynEdit::resizeEvent(QResizeEvent* aEvent) {
  QPlainTextEdit::resizeEvent(aEvent);
  UpdateGutterWidth();
  // The room past the longest line includes a quarter of the view's width, so it changes with the
  // size.
  UpdatePastEolWidth();
}

void TXqvSynEdit::PaintGutter(QPaintEvent* aEvent) {
  QPainter p(FGutterArea);
  const QColor back = FGutter.Color == clNone ? palette().color(QPalette::Button) : XqvSynColor(FGutter.Color);
  p.fillRect(aEvent->rect(), back);
  const QFont f = FGutter.UseFontStyle ? FGutter.Font : font();
  p.setFont(f);
  const QFontMetrics fm(f);
  const int marks = FBookmarkGlyphs ? fm.height() : 0;
  const int changes = FGutter.ShowChanges ? 4 : 0;
  const int fold = FoldBandWidth();
  // From left to right come the bookmarks, the numbers, the change band, the fold band and the
  // margin; the numbers end 3 pixels before the change band.
  const int numbersRight = FGutterArea->width() - 4 - fold - changes - 3;
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= aEvent->rect().bottom()) {
    // Hidden blocks have an empty rectangle and thus add nothing to top, so the walk needs no
    // special case for folds.
    const int height = qRound(blockBoundingRect(block).height());
    if (block.isVisible() && top + height >= aEvent->rect().top()) {
      const int line = block.blockNumber();
      if (FGutter.ShowLineNumbers) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(marks, top, numbersRight - marks, fm.height(), Qt::AlignRight, GutterLineText(line));
      }
      if (marks)
        for (auto it = FBookmarks.cbegin(); it != FBookmarks.cend(); ++it)
          if (it.value() == line) {
            const QRect r(1, top + 1, marks - 2, fm.height() - 2);
            p.fillRect(r, QColor(0x4F, 0x81, 0xBD));
            p.setPen(Qt::white);
            p.drawText(r, Qt::AlignCenter, QString::number(it.key()));
          }
      // Qt stamps a block with the document's revision when it is edited, so a higher number than
      // the saved one means a change since SetModified(false).
      if (changes && block.revision() > FSavedRevision)
        p.fillRect(FGutterArea->width() - 4 - fold - changes, top, changes, height, QColor(0xF0, 0xC0, 0x30));
      if (const QRect box = FoldMarkRect(line); !box.isEmpty()) {
        // A box with "-" (open) or "+" (folded) on the region's first line.
        p.fillRect(box, palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(box.adjusted(0, 0, -1, -1));
        const int mid = box.top() + box.height() / 2, centre = box.left() + box.width() / 2;
        p.drawLine(box.left() + 2, mid, box.right() - 2, mid);
        if (IsFolded(line)) p.drawLine(centre, box.top() + 2, centre, box.bottom() - 2);
      }
    }
    block = block.next();
    top += height;
  }
}

void TXqvSynEdit::paintEvent(QPaintEvent* aEvent) {
  // The base class paints the text first; the fold marks, the edge line and the caret then go on
  // top.
  QPlainTextEdit::paintEvent(aEvent);
  QPainter p(viewport());
  if (FCodeFolding) {
    // A folded line continues: a framed "..." after its text.
    const QFontMetrics fm(font());
    const QPointF offset = contentOffset();
    for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
      const QRectF geometry = blockBoundingGeometry(block).translated(offset);
      if (geometry.top() > aEvent->rect().bottom()) break;
      // A block with no lines has not been laid out, and asking for its last line below would
      // fail.
      if (!block.isVisible() || !IsFolded(block.blockNumber()) || !block.layout()->lineCount()) continue;
      // In a wrapped block the mark belongs after the last visual line, where the text ends.
      const QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
      const QRectF line = last.naturalTextRect().translated(geometry.topLeft());
      const QRect mark(int(line.right()) + 6, int(line.top()) + 1, fm.horizontalAdvance(QStringLiteral("...")) + 6,
                       int(last.height()) - 2);
      p.setPen(QColor(0x80, 0x80, 0x80));
      p.drawRect(mark);
      p.drawText(mark, Qt::AlignCenter, QStringLiteral("..."));
    }
  }
  if (FRightEdge > 0 && !WordWrap()) {
    // Starts at the content's origin so that the line scrolls with the text. Edge 80 with a letter
    // width of 8 and a margin of 4 gives x 644 when not scrolled.
    const int x = int(contentOffset().x() + document()->documentMargin() +
                      QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')) * FRightEdge);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    p.drawLine(x, aEvent->rect().top(), x, aEvent->rect().bottom());
  }
  // The control's own caret has width 0 at this point, so this is the only one to be seen.
  if (FVirtualSpaces > 0 && hasFocus()) p.fillRect(VirtualCaretRect(), XqvSynColor(FFontColor));
}

void TXqvSynEdit::SetHighlighter(std::shared_ptr<TXqvSynHighlighter> aHighlighter) {
  // The old adapter points into the old highlighter and must be gone before the shared pointer
  // below lets go of it.
  delete FHighlighterAdapter;
  FHighlighterAdapter = nullptr;
  FHighlighter = std::move(aHighlighter);
  if (FHighlighter) FHighlighterAdapter = new TXqvSynHighlighterAdapter(document(), FHighlighter.get());
  // Regions are found by the highlighter, so a new one may fold other lines, and without one there
  // are none.
  UpdateFoldRegions();
}

int TXqvSynEdit::CaretLine() const { return textCursor().blockNumber() + 1; }
// Counts characters from 1, so a tab is one column here, unlike in VisualColumn; virtual blanks
// are added.
int TXqvSynEdit::CaretColumn() const { return textCursor().positionInBlock() + FVirtualSpaces + 1; }

void TXqvSynEdit::SetCaret(int aLine, int aColumn) {
  const QTextBlock block = document()->findBlockByNumber(qBound(0, aLine - 1, blockCount() - 1));
  QTextCursor c(block);
  // A block's length includes its separator, hence the -1. On the line "abc", column 99 is cut to
  // offset 3, the end of the text.
  c.setPosition(block.position() + qBound(0, aColumn - 1, block.length() - 1));
  setTextCursor(c);
}

void TXqvSynEdit::ClearUndo() { document()->clearUndoRedoStacks(); }
bool TXqvSynEdit::Modified() const { return document()->isModified(); }

void TXqvSynEdit::SetModified(bool aValue) {
  document()->setModified(aValue);
  if (!aValue) {
    // Blocks edited up to now lose their change mark in the gutter, as only later revisions count.
    FSavedRevision = document()->revision();
    FGutterArea->update();
  }
}

// An empty document still gives a list of one empty line.
QStringList TXqvSynEdit::Lines() const { return toPlainText().split(QLatin1Char('\n')); }

// Returns the number of matches met, including those skipped and the one at which the user
// cancelled, so it isn't the number of replacements.
int TXqvSynEdit::SearchReplace(const QString& aSearch, const QString& aReplace, quint32 anOptions) {
  if (aSearch.isEmpty() || !FSearchEngine) return 0;
  const bool back = XqvSynHas(anOptions, ssoBackwards);
  const bool replace = XqvSynHas(anOptions, ssoReplace);
  bool replaceAll = XqvSynHas(anOptions, ssoReplaceAll);
  bool prompt = replace && XqvSynHas(anOptions, ssoPrompt);
  QTextCursor sel = textCursor();
  int limitStart = 0;
  // characterCount() includes the closing paragraph separator, which is not part of the searched
  // text.
  int limitEnd = int(document()->characterCount()) - 1;
  if (XqvSynHas(anOptions, ssoSelectedOnly) && sel.hasSelection()) {
    limitStart = sel.selectionStart();
    limitEnd = sel.selectionEnd();
  }
  // From the caret: forward after the selection, backward before it.
  int from = back ? sel.selectionStart() : sel.selectionEnd();
  // Within a selection the search starts at the selection's own edge; starting from the caret side
  // would leave nothing in range.
  if (XqvSynHas(anOptions, ssoSelectedOnly) && sel.hasSelection()) from = back ? limitEnd : limitStart;
  int found = 0;
  QTextCursor edit(document());
  // The undo group opens at the first replacement and spans the later ones, so a replace-all is
  // undone in one step, and a plain search leaves no group behind.
  bool editing = false;
  const auto endEdit = [&] {
    if (editing) edit.endEditBlock();
    editing = false;
  };
  for (;;) {
    // The text is read again on each pass, because a replacement shifts the offsets behind it.
    const QString text = toPlainText();
    const int p = FSearchEngine->FindNext(text, aSearch, from, limitStart, limitEnd, back,
                                          XqvSynHas(anOptions, ssoMatchCase), XqvSynHas(anOptions, ssoWholeWord));
    if (p < 0) break;
    ++found;
    QTextCursor m(document());
    m.setPosition(p);
    m.setPosition(p + int(aSearch.size()), QTextCursor::KeepAnchor);
    setTextCursor(m);
    // A plain search stops with its first match selected, so it returns 0 or 1.
    if (!replace) break;
    TXqvSynReplaceAction action = raReplace;
    if (prompt) {
      ensureCursorVisible();
      // Without a callback there is nobody to ask, and the match is replaced.
      action = FOnReplaceText ? FOnReplaceText(aSearch, aReplace, m.blockNumber() + 1,
                                               m.selectionStart() - m.block().position() + 1)
                              : raReplace;
    }
    // Replacements already made stay, and the refused match is left selected.
    if (action == raCancel) break;
    if (action == raReplaceAll) {
      prompt = false;
      replaceAll = true;
    }
    if (action == raSkip) {
      // Going backward, p is the new upper end: the next match has to end at or before it.
      from = back ? p : p + int(aSearch.size());
    } else {
      if (!editing) {
        edit.beginEditBlock();
        editing = true;
      }
      edit.setPosition(p);
      edit.setPosition(p + int(aSearch.size()), QTextCursor::KeepAnchor);
      edit.insertText(aReplace);
      // Replacing 2 characters with 4 moves the end of the range on by 2, so matches near the end
      // aren't lost and text beyond the range isn't drawn in.
      limitEnd += int(aReplace.size()) - int(aSearch.size());
      QTextCursor after(document());
      after.setPosition(p);
      after.setPosition(p + int(aReplace.size()), QTextCursor::KeepAnchor);
      setTextCursor(after);
      // Going forward, the search goes on after the inserted text, so replacing "a" with "aa"
      // comes to an end.
      from = back ? p : p + int(aReplace.size());
    }
    // One replacement ends the run unless all are wanted; a skipped match leads on to the next
    // one.
    if (!replaceAll && action != raSkip) break;
  }
  endEdit();
  return found;
}

// The character after the caret is tried before the one ahead of it, and the first that is a
// bracket decides, even if it has no partner. In "(a(b))" with the caret at 0 the depth goes 1, 2,
// 1, 0 and the result is 5.
int TXqvSynEdit::MatchingBracket() const {
  static const QString open = QStringLiteral("([{<"), close = QStringLiteral(")]}>");
  const QString text = toPlainText();
  const int caret = textCursor().position();
  for (int at : {caret, caret - 1}) {
    if (at < 0 || at >= text.size()) continue;
    const QChar c = text[at];
    int kind = int(open.indexOf(c));
    const bool forward = kind >= 0;
    if (!forward) kind = int(close.indexOf(c));
    if (kind < 0) continue;
    const QChar mine = forward ? open[kind] : close[kind], other = forward ? close[kind] : open[kind];
    int depth = 0;
    for (int i = at; forward ? i < text.size() : i >= 0; i += forward ? 1 : -1) {
      // Only brackets of the same kind are counted, so other kinds in between have no effect.
      if (text[i] == mine)
        ++depth;
      else if (text[i] == other && --depth == 0)
        return i;
    }
    return -1;
  }
  return -1;
}

void TXqvSynEdit::UpdateExtraSelections() {
  QList<QTextEdit::ExtraSelection> list;
  if (XqvSynHas(FOptions, eoBracketsHighlight)) {
    const int match = MatchingBracket();
    if (match >= 0) {
      const int caret = textCursor().position();
      const QString text = toPlainText();
      // Makes the same choice as MatchingBracket, the character after the caret first, so that the
      // highlighted pair belongs together.
      const int own = caret < text.size() && QStringLiteral("()[]{}<>").contains(text[caret]) ? caret : caret - 1;
      for (int at : {own, match}) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(document());
        s.cursor.setPosition(at);
        s.cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        s.format.setBackground(QColor(0xC0, 0xE0, 0xFF));
        list.append(s);
      }
    }
  }
  setExtraSelections(list);
}

QString TXqvSynEdit::IndentUnit() const {
  return XqvSynHas(FOptions, eoTabsToSpaces) ? QString(FTabWidth, QLatin1Char(' ')) : QStringLiteral("\t");
}

// Ctrl with a digit jumps to the bookmark; with Shift as well it sets it on the caret's line, or
// removes it if it is already there.
bool TXqvSynEdit::HandleBookmarkKey(QKeyEvent* aEvent) {
  if (!FBookmarkKeys || !(aEvent->modifiers() & Qt::ControlModifier)) return false;
  // The digit row by its key code (Shift turns it into a symbol on some
  // layouts, so the native scan position is not needed).
  static const int shifted[] = {Qt::Key_ParenRight, Qt::Key_Exclam,   Qt::Key_At,          Qt::Key_NumberSign,
                                Qt::Key_Dollar,     Qt::Key_Percent,  Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                Qt::Key_Asterisk,   Qt::Key_ParenLeft};
  int number = -1;
  if (aEvent->key() >= Qt::Key_0 && aEvent->key() <= Qt::Key_9) number = aEvent->key() - Qt::Key_0;
  for (int i = 0; i < 10 && number < 0; ++i)
    if (aEvent->key() == shifted[i]) number = i;
  if (number < 0) return false;
  const int line = textCursor().blockNumber();
  if (aEvent->modifiers() & Qt::ShiftModifier)
    SetBookmark(number, Bookmark(number) == line ? -1 : line);
  else if (Bookmark(number) >= 0)
    SetCaret(Bookmark(number) + 1, 1);
  // The key is used up even if no such bookmark is set, so it doesn't reach the text.
  return true;
}

bool TXqvSynEdit::HandleTab(bool isBacktab) {
  QTextCursor c = textCursor();
  // Only a selection reaching over a line border makes Tab work on whole lines; within one line
  // Tab replaces the selected text.
  const bool lines =
      c.hasSelection() && document()->findBlock(c.selectionStart()) != document()->findBlock(c.selectionEnd());
  if (!lines && !isBacktab) {
    if (XqvSynHas(FOptions, eoSmartTabs) && HandleSmartTab()) return true;
    FillVirtualSpaces();
    // Filling the blanks has moved the caret, so the older copy is no longer current.
    c = textCursor();
    // False leaves the insertion of the tab character to the base class.
    if (!XqvSynHas(FOptions, eoTabsToSpaces)) return false;
    const int col = c.positionInBlock();
    // Fills up to the next stop: at offset 5 with a width of 4, three blanks are inserted.
    c.insertText(QString(FTabWidth - col % FTabWidth, QLatin1Char(' ')));
    return true;
  }
  if (!XqvSynHas(FOptions, eoTabIndent) && !isBacktab) return false;
  const QTextBlock first = document()->findBlock(c.selectionStart());
  QTextBlock last = document()->findBlock(c.selectionEnd());
  // A selection that ends at the very start of a line holds nothing of that line, so the line is
  // left as it is.
  if (c.hasSelection() && last.position() == c.selectionEnd() && last != first) last = last.previous();
  QTextCursor e(document());
  // One undo step covers the whole set of lines.
  e.beginEditBlock();
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    e.setPosition(b.position());
    if (isBacktab) {
      const QString t = b.text();
      int n = 0;
      // Takes off one level: a single leading tab, or up to FTabWidth blanks. A line without
      // indent gives n = 0 and stays the same.
      if (t.startsWith(QLatin1Char('\t')))
        n = 1;
      else
        while (n < FTabWidth && n < t.size() && t[n] == QLatin1Char(' ')) ++n;
      e.setPosition(b.position() + n, QTextCursor::KeepAnchor);
      e.removeSelectedText();
    } else {
      e.insertText(IndentUnit());
    }
    if (b == last) break;
  }
  e.endEditBlock();
  return true;
}

// Below "int  value" with the caret at column 0, "int" and two blanks are skipped and the target
// is column 5. With a tab width of 4 that is one tab and one blank, or five blanks if tabs are
// turned into spaces.
bool TXqvSynEdit::HandleSmartTab() {
  QTextCursor c = textCursor();
  if (c.hasSelection()) return false;
  const int from = VisualColumn(c.block(), c.positionInBlock()) + FVirtualSpaces;
  // The nearest line above with a word starting beyond the caret's column:
  // the rest of the word under the column is skipped, then the blanks.
  int target = -1;
  for (QTextBlock b = c.block().previous(); b.isValid() && target < 0; b = b.previous()) {
    const QString text = b.text();
    int i = PositionOfColumn(b, from);
    while (i < text.size() && !text[i].isSpace()) ++i;
    while (i < text.size() && text[i].isSpace()) ++i;
    if (i < text.size()) target = VisualColumn(b, i);
  }
  // No suitable word above leaves target at -1. Nothing has been changed yet, so HandleTab can go
  // on with an ordinary tab.
  if (target <= from) return false;
  FillVirtualSpaces();
  QString pad;
  int at = from;
  if (!XqvSynHas(FOptions, eoTabsToSpaces))
    for (int stop = (at / FTabWidth + 1) * FTabWidth; stop <= target; stop += FTabWidth) {
      pad += QLatin1Char('\t');
      at = stop;
    }
  pad += QString(target - at, QLatin1Char(' '));
  QTextCursor edit = textCursor();
  edit.insertText(pad);
  setTextCursor(edit);
  return true;
}

bool TXqvSynEdit::HandleSmartTabDelete() {
  QTextCursor c = textCursor();
  if (c.hasSelection() || c.positionInBlock() == 0) return false;
  const QTextBlock block = c.block();
  // Applies only while the caret stands in the line's indent; after other text, Backspace deletes
  // one character as usual.
  if (!block.text().left(c.positionInBlock()).trimmed().isEmpty()) return false;
  const int from = VisualColumn(block, c.positionInBlock());
  // Back to the indent of the nearest line above that is indented less;
  // blank lines say nothing about indents.
  int target = 0;
  for (QTextBlock b = block.previous(); b.isValid(); b = b.previous()) {
    const QString text = b.text();
    if (text.trimmed().isEmpty()) continue;
    const int indent = VisualColumn(b, int(LeadingBlanks(text).size()));
    if (indent < from) {
      target = indent;
      break;
    }
  }
  // Gives the last position at or before the target column, which lies short of it when a tab
  // spans the target.
  const int position = PositionOfColumn(block, target);
  QTextCursor edit = textCursor();
  edit.beginEditBlock();
  edit.setPosition(block.position() + position);
  edit.setPosition(c.position(), QTextCursor::KeepAnchor);
  edit.removeSelectedText();
  // A tab that reached over the target is made up with blanks.
  edit.insertText(QString(target - VisualColumn(block, position), QLatin1Char(' ')));
  edit.endEditBlock();
  setTextCursor(edit);
  return true;
}

void TXqvSynEdit::HandleReturn() {
  // Virtual blanks are dropped instead of filled in, as they would only become trailing blanks on
  // the line being left.
  SetVirtualSpaces(0);
  QTextCursor c = textCursor();
  c.beginEditBlock();
  if (XqvSynHas(FOptions, eoTrimTrailingSpaces)) {
    const QTextBlock b = c.block();
    const int keep = c.position();
    QString left = b.text().left(c.positionInBlock());
    int n = int(left.size());
    while (n > 0 && left[n - 1].isSpace()) --n;
    if (n < left.size()) {
      QTextCursor t(document());
      t.setPosition(b.position() + n);
      t.setPosition(keep, QTextCursor::KeepAnchor);
      t.removeSelectedText();
      // The insertion point is set by hand to the end of what remains after the trim.
      c.setPosition(b.position() + n);
    }
  }
  // Only blanks before the caret count: pressing Return at offset 2 of a line indented by 4 gives
  // the new line an indent of 2.
  const QString indent =
      XqvSynHas(FOptions, eoAutoIndent) ? LeadingBlanks(c.block().text().left(c.positionInBlock())) : QString();
  c.insertText(QStringLiteral("\n") + indent);
  c.endEditBlock();
  setTextCursor(c);
}

bool TXqvSynEdit::HandleArrowOverFold(bool isRight, bool isShift) {
  // Left and right step over folded lines as up and down do, instead of
  // into them (which would open them).
  QTextCursor c = textCursor();
  const QTextBlock b = c.block();
  QTextBlock to;
  int target = -1;
  if (isRight && c.positionInBlock() == b.length() - 1) {
    for (to = b.next(); to.isValid() && !to.isVisible(); to = to.next()) {}
    // Acts only if hidden lines lay in between; with a visible neighbour target stays at -1 and
    // the key takes its normal way.
    if (to.isValid() && to != b.next()) target = to.position();
  } else if (!isRight && c.positionInBlock() == 0) {
    for (to = b.previous(); to.isValid() && !to.isVisible(); to = to.previous()) {}
    // The length includes the separator, so -1 lands at the end of that line's text.
    if (to.isValid() && to != b.previous()) target = to.position() + to.length() - 1;
  }
  if (target < 0) return false;
  c.setPosition(target, isShift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
  setTextCursor(c);
  return true;
}

void TXqvSynEdit::keyPressEvent(QKeyEvent* aEvent) {
  // The base class alone handles a read-only editor, so none of the editing below can run, nor the
  // bookmark keys.
  if (isReadOnly()) return QPlainTextEdit::keyPressEvent(aEvent);
  if (HandleBookmarkKey(aEvent)) return;
  // Comes before the switch so that Backspace and Left use up virtual blanks before they touch the
  // text.
  if (PastEolActive() && HandlePastEolKey(aEvent)) return;
  const Qt::KeyboardModifiers mods = aEvent->modifiers() & ~Qt::KeypadModifier;
  switch (aEvent->key()) {
    case Qt::Key_Backspace:
      if (mods == Qt::NoModifier && XqvSynHas(FOptions, eoSmartTabDelete) && HandleSmartTabDelete()) return;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods == Qt::NoModifier) return HandleReturn();
      break;
    case Qt::Key_Tab:
      if (mods == Qt::NoModifier && HandleTab(false)) return;
      break;
    case Qt::Key_Backtab:
      if (HandleTab(true)) return;
      break;
    case Qt::Key_Home:
      if (XqvSynHas(FOptions, eoEnhanceHomeKey) && !(mods & Qt::ControlModifier)) {
        QTextCursor c = textCursor();
        const int blanks = int(LeadingBlanks(c.block().text()).size());
        // Home goes to the first character that is not blank, and a second press goes to offset 0.
        // With "    foo" that is 4, then 0.
        const int target = c.positionInBlock() == blanks ? 0 : blanks;
        c.setPosition(c.block().position() + target,
                      (mods & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
        return;
      }
      break;
    case Qt::Key_End:
      if (XqvSynHas(FOptions, eoEnhanceEndKey) && !(mods & Qt::ControlModifier)) {
        QTextCursor c = textCursor();
        const QString t = c.block().text();
        int end = int(t.size());
        while (end > 0 && t[end - 1].isSpace()) --end;
        // End goes behind the last character that is not blank, then to the real end. With "foo"
        // and two blanks that is 3, then 5.
        const int target = c.positionInBlock() == end ? int(t.size()) : end;
        c.setPosition(c.block().position() + target,
                      (mods & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
        return;
      }
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Word-wise moves with Ctrl and shortcuts with Alt are left to the base class.
      if (FCodeFolding && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && HandleArrowOverFold(aEvent->key() == Qt::Key_Right, mods & Qt::ShiftModifier))
        return;
      break;
    default:
      break;
  }
  const QString typed = aEvent->text();
  // What is typed past the end of a line lands there: the blanks before it
  // become text first.
  if (FVirtualSpaces > 0 && !typed.isEmpty() && typed[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
    FillVirtualSpaces();
  if (typed.size() == 1 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    static const QString brackets = QStringLiteral("([{"), closers = QStringLiteral(")]}");
    // Stays at -1 for a quote, which below means that the same character closes the pair.
    const int b = int(brackets.indexOf(typed[0]));
    const bool quote = typed == QLatin1String("\"") || typed == QLatin1String("'");
    if ((b >= 0 && XqvSynHas(FOptions, eoCompleteBrackets)) || (quote && XqvSynHas(FOptions, eoCompleteQuotes))) {
      QTextCursor c = textCursor();
      // Typing "(" inserts "()", and the step back leaves the caret between the two. A selection
      // is replaced by the pair.
      c.insertText(typed + (b >= 0 ? QString(closers[b]) : typed));
      c.movePosition(QTextCursor::PreviousCharacter);
      setTextCursor(c);
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(aEvent);
}

void TXqvSynEdit::mousePressEvent(QMouseEvent* aEvent) {
  if (aEvent->button() == Qt::RightButton && XqvSynHas(FOptions, eoRightMouseMovesCursor)) {
    const QTextCursor at = cursorForPosition(aEvent->position().toPoint());
    const QTextCursor c = textCursor();
    // A right click inside the selection leaves it alone, so a context menu can still act on it.
    if (!c.hasSelection() || at.position() < c.selectionStart() || at.position() > c.selectionEnd()) setTextCursor(at);
  }
  // The base class places the real caret first, which clears older virtual blanks; the distance to
  // the click is measured from there.
  QPlainTextEdit::mousePressEvent(aEvent);
  // A click beyond the end of a line puts the caret where it was made.
  if (!PastEolActive() || aEvent->button() != Qt::LeftButton || (aEvent->modifiers() & Qt::ShiftModifier)) return;
  const QTextCursor c = textCursor();
  if (c.hasSelection() || !c.atBlockEnd()) return;
  const qreal space = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
  const qreal beyond = aEvent->position().x() - cursorRect(c).left();
  // Rounds to the nearest column: with blanks 8 pixels wide, a click 27 pixels beyond the end
  // gives 3.
  const int count = space > 0 ? int(beyond / space + 0.5) : 0;
  const int column = VisualColumn(c.block(), c.positionInBlock());
  // Text and virtual blanks together stop at the farthest column. On a longer line the difference
  // is negative, which SetVirtualSpaces takes as 0.
  if (count > 0) SetVirtualSpaces(std::min(count, kMaxPastEolColumn - column));
}
