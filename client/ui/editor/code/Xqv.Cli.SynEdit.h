#pragma once
// TXqvSynEdit: the program's code-editing control, a plain-text editor with
// a gutter (bookmark marks, line numbers, a change band, folding marks), a
// right-edge line, extra spacing between lines, syntax highlighting through a
// TXqvSynHighlighter, code folding of the regions its language has, the
// editing options of a code editor and a search and replace with
// per-occurrence confirmation.
// The code-editor settings service sets it up from the user's preferences.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPlainTextEdit>

#include <functional>
#include <memory>

#include "Xqv.Cli.SynEdit.Folding.h"
#include "Xqv.Cli.SynEdit.Highlighters.h"
#include "Xqv.Color.h"

class QMimeData;
class QSyntaxHighlighter;
class QTimer;
class TXqvSynDocumentLayout;
class TXqvSynGutterArea;

// Editing options (a set: one bit per value).
enum TXqvSynEditorOption : int {
  eoAccessibility,
  eoAutoIndent,
  eoBracketsHighlight,
  eoCompleteBrackets,
  eoCompleteQuotes,
  eoDragDropEditing,
  eoDropFiles,
  eoEnhanceEndKey,
  eoEnhanceHomeKey,
  eoGroupUndo,
  eoKeepCaretX,
  eoRightMouseMovesCursor,
  eoShowLigatures,
  eoSmartTabDelete,
  eoSmartTabs,
  eoTabIndent,
  eoTabsToSpaces,
  eoTrimTrailingSpaces
};
enum TXqvSynScrollOption : int { eoDisableScrollArrows, eoHideShowScrollbars, eoScrollPastEol, eoShowScrollHint };
enum TXqvSynVisibleSpecialChar : int { scWhitespace, scControlChars, scEOL };
enum TXqvSynSearchOption : int {
  ssoMatchCase,
  ssoWholeWord,
  ssoBackwards,
  ssoEntireScope,
  ssoSelectedOnly,
  ssoReplace,
  ssoReplaceAll,
  ssoPrompt
};
// The answer to a replacement prompt.
enum TXqvSynReplaceAction { raCancel, raSkip, raReplace, raReplaceAll };

template <class E>
constexpr quint32 XqvSynSet(std::initializer_list<E> aValues) {
  quint32 s = 0;
  for (E v : aValues) s |= 1u << int(v);
  return s;
}
template <class E>
constexpr bool XqvSynHas(quint32 aSet, E aValue) {
  return (aSet >> int(aValue)) & 1u;
}

struct TXqvSynGutter {
  bool AutoSize = true;
  bool LeadingZeros = false;
  bool ZeroStart = false;
  bool ShowLineNumbers = true;
  bool UseFontStyle = false;  // its own font (Font) instead of the text's
  bool Visible = true;
  bool ShowChanges = true;  // the band of lines changed since the last save
  QFont Font;
  TColor Color = clNone;  // clNone: the window's button colour
};

// The plain-text search the editor uses: finds aPattern in aText from
// aFrom, forward or backward (a backward match ends at or before aFrom).
class TXqvSynEditSearch {
 public:
  virtual ~TXqvSynEditSearch() = default;
  // The match position, or -1.
  virtual int FindNext(const QString& aText, const QString& aPattern, int aFrom, int aLimitStart, int aLimitEnd,
                       bool isBackwards, bool isMatchCase, bool isWholeWord) const;
};

class TXqvSynEdit : public QPlainTextEdit {
 public:
  // (search text, replacement, 1-based line and column of the match).
  using TReplaceTextEvent =
      std::function<TXqvSynReplaceAction(const QString& aSearch, const QString& aReplace, int aLine, int aColumn)>;

  explicit TXqvSynEdit(QWidget* aParent = nullptr);
  ~TXqvSynEdit() override;

  // --- options
  quint32 Options() const { return FOptions; }
  void SetOptions(quint32 anOptions);
  quint32 ScrollOptions() const { return FScrollOptions; }
  void SetScrollOptions(quint32 anOptions);
  quint32 VisibleSpecialChars() const { return FSpecialChars; }
  void SetVisibleSpecialChars(quint32 aChars);
  int TabWidth() const { return FTabWidth; }
  void SetTabWidth(int aWidth);
  int RightEdge() const { return FRightEdge; }
  void SetRightEdge(int aColumn);
  // Pixels added below every line (wrapped lines too); caret, selection,
  // clicks and the gutter follow.
  int ExtraLineSpacing() const { return FExtraLineSpacing; }
  void SetExtraLineSpacing(int aPixels);
  bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
  void SetWordWrap(bool aValue);
  void SetEditorFont(const QFont& aFont);
  void SetColors(TColor aBackground, TColor aText);
  TColor Color() const { return FColor; }
  TColor FontColor() const { return FFontColor; }
  // Bookmarks: Ctrl+Shift+0..9 sets or clears one, Ctrl+0..9 goes to it.
  bool BookmarkKeysEnabled() const { return FBookmarkKeys; }
  bool BookmarkGlyphsVisible() const { return FBookmarkGlyphs; }
  void SetBookmarkOptions(bool doEnableKeys, bool areGlyphsVisible);
  void SetBookmark(int aNumber, int aLine);  // a 0-based line; -1 clears
  int Bookmark(int aNumber) const;           // its line, or -1

  TXqvSynGutter& Gutter() { return FGutter; }
  // Re-reads the gutter's settings after a change.
  void GutterChanged();
  int GutterWidth() const;
  // The text of a line number as the gutter shows it (aLine 0-based).
  QString GutterLineText(int aLine) const;

  // --- highlighting (the editor keeps the highlighter)
  void SetHighlighter(std::shared_ptr<TXqvSynHighlighter> aHighlighter);
  TXqvSynHighlighter* Highlighter() const { return FHighlighter.get(); }

  // --- code folding (off by default). Folding hides lines and never
  // changes the text; an edit or the caret inside a folded region unfolds
  // it.
  bool CodeFolding() const { return FCodeFolding; }
  void SetCodeFolding(bool aEnabled);
  // The regions of the text as it stands.
  const TXqvSynFoldRegions& FoldRegions() const { return FFoldRegions; }
  // The region whose first line is aLine (0-based), or null.
  const TXqvSynFoldRegion* FoldRegionAt(int aLine) const;
  bool IsFolded(int aLine) const;
  // Folds or unfolds the region starting at aLine; false when none does.
  bool SetFolded(int aLine, bool isFolded);
  bool ToggleFold(int aLine) { return SetFolded(aLine, !IsFolded(aLine)); }
  void UnfoldAll();
  // The fold mark's box of a line in the gutter's coordinates (empty when
  // the line shows none).
  QRect FoldMarkRect(int aLine) const;
  QWidget* GutterArea() const;

  // --- caret and text
  // 1-based line and column; the column counts the blanks the caret stands
  // past the end of its line (eoScrollPastEol) as characters.
  int CaretLine() const;
  int CaretColumn() const;
  // How far past the end of its line the caret stands, in characters.
  int VirtualSpaces() const { return FVirtualSpaces; }
  // The hint shown while the vertical scroll bar's thumb is dragged
  // (eoShowScrollHint).
  QString ScrollHintText() const;
  void SetCaret(int aLine, int aColumn);
  void ClearUndo();
  bool Modified() const;
  void SetModified(bool aValue);
  // The lines of the text.
  QStringList Lines() const;

  // --- search and replace
  void SetSearchEngine(std::shared_ptr<TXqvSynEditSearch> anEngine) { FSearchEngine = std::move(anEngine); }
  TXqvSynEditSearch* SearchEngine() const { return FSearchEngine.get(); }
  void SetOnReplaceText(TReplaceTextEvent anEvent) { FOnReplaceText = std::move(anEvent); }
  // Searches from the caret in the given direction (never the whole text:
  // ssoEntireScope is ignored) and selects the match; with ssoReplace the
  // match is replaced (with ssoPrompt after the replace-text event agreed),
  // with ssoReplaceAll every further match too. Answers the number of
  // matches found.
  int SearchReplace(const QString& aSearch, const QString& aReplace, quint32 anOptions);

  // The position of the bracket that matches the one at or before the caret,
  // or -1.
  int MatchingBracket() const;

 protected:
  void keyPressEvent(QKeyEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void insertFromMimeData(const QMimeData* aSource) override;
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;

 private:
  friend class TXqvSynGutterArea;
  void PaintGutter(QPaintEvent* aEvent);
  int FoldBandWidth() const;
  // The gutter's click: a fold mark toggles its region.
  bool GutterClick(const QPoint& aPos);
  void UpdateFoldRegions();
  void ApplyFoldVisibility();
  void UnfoldAround(int aBlock);
  void UpdateGutterWidth();
  void UpdateExtraSelections();
  void ApplyFontOptions();
  bool HandleBookmarkKey(QKeyEvent* aEvent);
  bool HandleTab(bool isBacktab);
  // Tab with eoSmartTabs: to the column below the next word of the nearest
  // line above that has one; false when no line has.
  bool HandleSmartTab();
  // Backspace with eoSmartTabDelete in a line's leading blanks: back to the
  // indent of the nearest line above that is indented less.
  bool HandleSmartTabDelete();
  // The caret past the end of its line (eoScrollPastEol, no word wrap).
  bool PastEolActive() const;
  bool HandlePastEolKey(QKeyEvent* aEvent);
  void SetVirtualSpaces(int aCount);
  // Turns the blanks the caret stands past the line's end into text before
  // something is typed or pasted there.
  void FillVirtualSpaces();
  // The column of a position of a block with tabs expanded, and back.
  int VisualColumn(const QTextBlock& aBlock, int aPositionInBlock) const;
  int PositionOfColumn(const QTextBlock& aBlock, int aColumn, int* aPastEnd = nullptr) const;
  QRect VirtualCaretRect() const;
  void UpdatePastEolWidth();
  bool HandleArrowOverFold(bool isRight, bool isShift);
  void HandleReturn();
  QString IndentUnit() const;

  quint32 FOptions = 0;
  quint32 FScrollOptions = 0;
  int FVirtualSpaces = 0;
  int FDesiredColumn = -1;  // kept by up and down past the ends of lines
  bool FMovingCaret = false;
  quint32 FSpecialChars = 0;
  int FTabWidth = 8;
  int FRightEdge = 80;
  int FExtraLineSpacing = 0;
  TXqvSynDocumentLayout* FLayout = nullptr;
  bool FCodeFolding = false;
  TXqvSynFoldRegions FFoldRegions;
  QHash<int, int> FFoldRegionOfLine;  // first line -> index in FFoldRegions
  QList<int> FTouchedPositions;       // where the edit in progress changed text
  bool FApplyingFolds = false;
  QTimer* FFoldTimer = nullptr;
  TColor FColor = clWhite;
  TColor FFontColor = clBlack;
  QFont FEditorFont;
  bool FBookmarkKeys = true;
  bool FBookmarkGlyphs = true;
  QHash<int, int> FBookmarks;  // number -> block number
  int FSavedRevision = 0;
  TXqvSynGutter FGutter;
  TXqvSynGutterArea* FGutterArea = nullptr;
  std::shared_ptr<TXqvSynHighlighter> FHighlighter;
  QSyntaxHighlighter* FHighlighterAdapter = nullptr;
  std::shared_ptr<TXqvSynEditSearch> FSearchEngine;
  TReplaceTextEvent FOnReplaceText;
};

// The character format of an attribute (no colour where it has none).
QTextCharFormat XqvSynAttributeFormat(const TXqvSynAttribute& anAttribute);
QColor XqvSynColor(TColor aColor);
