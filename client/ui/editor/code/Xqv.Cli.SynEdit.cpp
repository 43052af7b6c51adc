#include "Xqv.Cli.SynEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextDocument>

QColor XqvSynColor(TColor aColor) {
  const TColor rgb = XqvColorToRGB(aColor);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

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

class TXqvSynHighlighterAdapter : public QSyntaxHighlighter {
 public:
  TXqvSynHighlighterAdapter(QTextDocument* aDocument, const TXqvSynHighlighter* aHighlighter)
      : QSyntaxHighlighter(aDocument), FHighlighter(aHighlighter) {}

 protected:
  void highlightBlock(const QString& aText) override {
    int state = previousBlockState() < 0 ? 0 : previousBlockState();
    for (const TXqvSynToken& t : FHighlighter->TokenizeLine(aText, state))
      if (t.Attribute) setFormat(t.Start, t.Length, XqvSynAttributeFormat(*t.Attribute));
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

}  // namespace

class TXqvSynGutterArea : public QWidget {
 public:
  explicit TXqvSynGutterArea(TXqvSynEdit* anEditor) : QWidget(anEditor), FEditor(anEditor) {
    setObjectName(QStringLiteral("gutter"));
  }
  QSize sizeHint() const override { return {FEditor->GutterWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* aEvent) override { FEditor->PaintGutter(aEvent); }
  void mousePressEvent(QMouseEvent* aEvent) override {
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
  if (aPattern.isEmpty()) return -1;
  const Qt::CaseSensitivity cs = isMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const int n = int(aPattern.size());
  const auto whole = [&](int p) {
    if (!isWholeWord) return true;
    const bool before = p > 0 && IsWordChar(aText[p - 1]);
    const bool after = p + n < aText.size() && IsWordChar(aText[p + n]);
    return !before && !after;
  };
  if (!isBackwards) {
    for (int p = int(aText.indexOf(aPattern, qMax(aFrom, aLimitStart), cs)); p >= 0 && p + n <= aLimitEnd;
         p = int(aText.indexOf(aPattern, p + 1, cs)))
      if (whole(p)) return p;
    return -1;
  }
  // The last match that ends at or before aFrom.
  int from = qMin(aFrom, aLimitEnd) - n;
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
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  FGutterArea = new TXqvSynGutterArea(this);
  FEditorFont = font();
  FGutter.Font = font();
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { UpdateGutterWidth(); });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& aRect, int aDy) {
    if (aDy)
      FGutterArea->scroll(0, aDy);
    else
      FGutterArea->update(0, aRect.y(), FGutterArea->width(), aRect.height());
    if (aRect.contains(viewport()->rect())) UpdateGutterWidth();
  });
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { UpdateExtraSelections(); });
  SetTabWidth(FTabWidth);
  UpdateGutterWidth();
}

TXqvSynEdit::~TXqvSynEdit() = default;

void TXqvSynEdit::SetOptions(quint32 anOptions) {
  FOptions = anOptions;
  ApplyFontOptions();
  UpdateExtraSelections();
}

void TXqvSynEdit::SetScrollOptions(quint32 anOptions) {
  FScrollOptions = anOptions;
  const Qt::ScrollBarPolicy p =
      XqvSynHas(anOptions, eoHideShowScrollbars) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
  setHorizontalScrollBarPolicy(p);
  setVerticalScrollBarPolicy(p);
}

void TXqvSynEdit::SetVisibleSpecialChars(quint32 aChars) {
  FSpecialChars = aChars;
  QTextOption o = document()->defaultTextOption();
  QTextOption::Flags flags =
      o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators);
  if (XqvSynHas(aChars, scWhitespace)) flags |= QTextOption::ShowTabsAndSpaces;
  if (XqvSynHas(aChars, scEOL) || XqvSynHas(aChars, scControlChars))
    flags |= QTextOption::ShowLineAndParagraphSeparators;
  o.setFlags(flags);
  document()->setDefaultTextOption(o);
}

void TXqvSynEdit::SetTabWidth(int aWidth) {
  FTabWidth = qBound(1, aWidth, 64);
  setTabStopDistance(QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')) * FTabWidth);
}

void TXqvSynEdit::SetRightEdge(int aColumn) {
  FRightEdge = aColumn;
  viewport()->update();
}

void TXqvSynEdit::SetExtraLineSpacing(int aPixels) {
  // Kept for the settings; the plain-text layout draws every line at the
  // font's own height.
  FExtraLineSpacing = qMax(0, aPixels);
}

void TXqvSynEdit::SetWordWrap(bool aValue) { setLineWrapMode(aValue ? WidgetWidth : NoWrap); }

void TXqvSynEdit::SetEditorFont(const QFont& aFont) {
  FEditorFont = aFont;
  ApplyFontOptions();
}

void TXqvSynEdit::ApplyFontOptions() {
  QFont f = FEditorFont;
  // Without ligatures the text is laid out glyph by glyph (as code fonts
  // expect when "==" or "->" must stay two characters).
  f.setStyleStrategy(XqvSynHas(FOptions, eoShowLigatures) ? QFont::PreferDefault : QFont::PreferNoShaping);
  setFont(f);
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

int TXqvSynEdit::GutterWidth() const {
  if (!FGutter.Visible) return 0;
  const QFontMetrics fm(FGutter.UseFontStyle ? FGutter.Font : font());
  int width = 4;                              // the margin band
  if (FBookmarkGlyphs) width += fm.height();  // the marks band
  if (FGutter.ShowChanges) width += 4;        // the change band
  if (FGutter.ShowLineNumbers) {
    const int digits = FGutter.AutoSize ? qMax(2, int(QString::number(blockCount()).size())) : 4;
    width += fm.horizontalAdvance(QLatin1Char('9')) * digits + 6;
  }
  return width;
}

void TXqvSynEdit::UpdateGutterWidth() {
  const int w = GutterWidth();
  FGutterArea->setVisible(FGutter.Visible);
  setViewportMargins(w, 0, 0, 0);
  const QRect cr = contentsRect();
  FGutterArea->setGeometry(QRect(cr.left(), cr.top(), w, cr.height()));
}

void TXqvSynEdit::resizeEvent(QResizeEvent* aEvent) {
  QPlainTextEdit::resizeEvent(aEvent);
  UpdateGutterWidth();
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
  const int numbersRight = FGutterArea->width() - 4 - changes - 3;
  QTextBlock block = firstVisibleBlock();
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  while (block.isValid() && top <= aEvent->rect().bottom()) {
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
      if (changes && block.revision() > FSavedRevision)
        p.fillRect(FGutterArea->width() - 4 - changes, top, changes, height, QColor(0xF0, 0xC0, 0x30));
    }
    block = block.next();
    top += height;
  }
}

void TXqvSynEdit::paintEvent(QPaintEvent* aEvent) {
  QPlainTextEdit::paintEvent(aEvent);
  if (FRightEdge <= 0 || WordWrap()) return;
  QPainter p(viewport());
  const int x = int(contentOffset().x() + document()->documentMargin() +
                    QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')) * FRightEdge);
  p.setPen(QColor(0xC0, 0xC0, 0xC0));
  p.drawLine(x, aEvent->rect().top(), x, aEvent->rect().bottom());
}

void TXqvSynEdit::SetHighlighter(std::shared_ptr<TXqvSynHighlighter> aHighlighter) {
  delete FHighlighterAdapter;
  FHighlighterAdapter = nullptr;
  FHighlighter = std::move(aHighlighter);
  if (FHighlighter) FHighlighterAdapter = new TXqvSynHighlighterAdapter(document(), FHighlighter.get());
}

int TXqvSynEdit::CaretLine() const { return textCursor().blockNumber() + 1; }
int TXqvSynEdit::CaretColumn() const { return textCursor().positionInBlock() + 1; }

void TXqvSynEdit::SetCaret(int aLine, int aColumn) {
  const QTextBlock block = document()->findBlockByNumber(qBound(0, aLine - 1, blockCount() - 1));
  QTextCursor c(block);
  c.setPosition(block.position() + qBound(0, aColumn - 1, block.length() - 1));
  setTextCursor(c);
}

void TXqvSynEdit::ClearUndo() { document()->clearUndoRedoStacks(); }
bool TXqvSynEdit::Modified() const { return document()->isModified(); }

void TXqvSynEdit::SetModified(bool aValue) {
  document()->setModified(aValue);
  if (!aValue) {
    FSavedRevision = document()->revision();
    FGutterArea->update();
  }
}

QStringList TXqvSynEdit::Lines() const { return toPlainText().split(QLatin1Char('\n')); }

int TXqvSynEdit::SearchReplace(const QString& aSearch, const QString& aReplace, quint32 anOptions) {
  if (aSearch.isEmpty() || !FSearchEngine) return 0;
  const bool back = XqvSynHas(anOptions, ssoBackwards);
  const bool replace = XqvSynHas(anOptions, ssoReplace);
  bool replaceAll = XqvSynHas(anOptions, ssoReplaceAll);
  bool prompt = replace && XqvSynHas(anOptions, ssoPrompt);
  QTextCursor sel = textCursor();
  int limitStart = 0;
  int limitEnd = int(document()->characterCount()) - 1;
  if (XqvSynHas(anOptions, ssoSelectedOnly) && sel.hasSelection()) {
    limitStart = sel.selectionStart();
    limitEnd = sel.selectionEnd();
  }
  // From the caret: forward after the selection, backward before it.
  int from = back ? sel.selectionStart() : sel.selectionEnd();
  if (XqvSynHas(anOptions, ssoSelectedOnly) && sel.hasSelection()) from = back ? limitEnd : limitStart;
  int found = 0;
  QTextCursor edit(document());
  bool editing = false;
  const auto endEdit = [&] {
    if (editing) edit.endEditBlock();
    editing = false;
  };
  for (;;) {
    const QString text = toPlainText();
    const int p = FSearchEngine->FindNext(text, aSearch, from, limitStart, limitEnd, back,
                                          XqvSynHas(anOptions, ssoMatchCase), XqvSynHas(anOptions, ssoWholeWord));
    if (p < 0) break;
    ++found;
    QTextCursor m(document());
    m.setPosition(p);
    m.setPosition(p + int(aSearch.size()), QTextCursor::KeepAnchor);
    setTextCursor(m);
    if (!replace) break;
    TXqvSynReplaceAction action = raReplace;
    if (prompt) {
      ensureCursorVisible();
      action = FOnReplaceText ? FOnReplaceText(aSearch, aReplace, m.blockNumber() + 1,
                                               m.selectionStart() - m.block().position() + 1)
                              : raReplace;
    }
    if (action == raCancel) break;
    if (action == raReplaceAll) {
      prompt = false;
      replaceAll = true;
    }
    if (action == raSkip) {
      from = back ? p : p + int(aSearch.size());
    } else {
      if (!editing) {
        edit.beginEditBlock();
        editing = true;
      }
      edit.setPosition(p);
      edit.setPosition(p + int(aSearch.size()), QTextCursor::KeepAnchor);
      edit.insertText(aReplace);
      limitEnd += int(aReplace.size()) - int(aSearch.size());
      QTextCursor after(document());
      after.setPosition(p);
      after.setPosition(p + int(aReplace.size()), QTextCursor::KeepAnchor);
      setTextCursor(after);
      from = back ? p : p + int(aReplace.size());
    }
    if (!replaceAll && action != raSkip) break;
  }
  endEdit();
  return found;
}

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
  return true;
}

bool TXqvSynEdit::HandleTab(bool isBacktab) {
  QTextCursor c = textCursor();
  const bool lines =
      c.hasSelection() && document()->findBlock(c.selectionStart()) != document()->findBlock(c.selectionEnd());
  if (!lines && !isBacktab) {
    if (!XqvSynHas(FOptions, eoTabsToSpaces)) return false;
    const int col = c.positionInBlock();
    c.insertText(QString(FTabWidth - col % FTabWidth, QLatin1Char(' ')));
    return true;
  }
  if (!XqvSynHas(FOptions, eoTabIndent) && !isBacktab) return false;
  const QTextBlock first = document()->findBlock(c.selectionStart());
  QTextBlock last = document()->findBlock(c.selectionEnd());
  if (c.hasSelection() && last.position() == c.selectionEnd() && last != first) last = last.previous();
  QTextCursor e(document());
  e.beginEditBlock();
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    e.setPosition(b.position());
    if (isBacktab) {
      const QString t = b.text();
      int n = 0;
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

void TXqvSynEdit::HandleReturn() {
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
      c.setPosition(b.position() + n);
    }
  }
  const QString indent =
      XqvSynHas(FOptions, eoAutoIndent) ? LeadingBlanks(c.block().text().left(c.positionInBlock())) : QString();
  c.insertText(QStringLiteral("\n") + indent);
  c.endEditBlock();
  setTextCursor(c);
}

void TXqvSynEdit::keyPressEvent(QKeyEvent* aEvent) {
  if (isReadOnly()) return QPlainTextEdit::keyPressEvent(aEvent);
  if (HandleBookmarkKey(aEvent)) return;
  const Qt::KeyboardModifiers mods = aEvent->modifiers() & ~Qt::KeypadModifier;
  switch (aEvent->key()) {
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
        const int target = c.positionInBlock() == end ? int(t.size()) : end;
        c.setPosition(c.block().position() + target,
                      (mods & Qt::ShiftModifier) ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
        return;
      }
      break;
    default:
      break;
  }
  const QString typed = aEvent->text();
  if (typed.size() == 1 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    static const QString brackets = QStringLiteral("([{"), closers = QStringLiteral(")]}");
    const int b = int(brackets.indexOf(typed[0]));
    const bool quote = typed == QLatin1String("\"") || typed == QLatin1String("'");
    if ((b >= 0 && XqvSynHas(FOptions, eoCompleteBrackets)) || (quote && XqvSynHas(FOptions, eoCompleteQuotes))) {
      QTextCursor c = textCursor();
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
    if (!c.hasSelection() || at.position() < c.selectionStart() || at.position() > c.selectionEnd()) setTextCursor(at);
  }
  QPlainTextEdit::mousePressEvent(aEvent);
}
