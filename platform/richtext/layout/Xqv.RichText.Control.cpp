/*
 * Connects a document, its style sheet and its layout to a client area with margins and scrolling,
 * and adds a caret and selection on top for editing. Options set on the control reach the layout
 * when it formats or paints, and geometry passes through one pair of client/document conversions.
 * Edits run through the headless editor, whose range callback updates the layout before outside
 * handlers hear of it. Caret and selection calls address the editor's chosen data, which may be a
 * nested cell rather than the root. Vertical scrolling counts steps of VSmallStep, horizontal
 * scrolling counts pixels.
 */
#include "Xqv.RichText.Control.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Style.h"

#include <QPainter>

#include <algorithm>
#include <climits>

// ------------------------------------------------------------ rich view

TCustomRichView::TCustomRichView()
    : FDoc(std::make_unique<TRVDocumentData>(std::make_shared<TRVStyle>())),
      FSaveHooks(std::make_shared<TRVSaveHooks>()),
      FLayout(std::make_unique<TRVLayout>(*FDoc)) {
  FDoc->SetOwner(this);
  // The hook set is shared, so an event bound later through the control is seen by writers that go
  // through the document.
  FDoc->Hooks = FSaveHooks;
}

// Gathers the settings from three places: Markdown flags from the document, HTML and RTF
// properties from the control, and the control's read events. The flag words are masked bit by
// bit, so a new flag needs its own line here.
TRVReaderSettings TCustomRichView::ReaderSettings() const {
  TRVReaderSettings s;
  const TRVMarkdownProperties& md = FDoc->MarkdownProperties;
  s.MDTables = md.Extensions & rvmdeTables;
  s.MDFootnotes = md.Extensions & rvmdeFootnotes;
  s.MDCollapseWhitespace = md.LoadOptions & rvmdloCollapseWhitespace;
  s.MDEnforceListLevels = md.LoadOptions & rvmdloEnforceListLevels;
  s.MDKeepLineBreaks = md.LoadOptions & rvmdloKeepLineBreaks;
  const TRVHTMLReaderProperties& h = HTMLReadProperties;
  s.BasePathLinks = h.BasePathLinks;
  s.EnforceListLevels = h.EnforceListLevels;
  // The reader knows whole and half points; an exact size keeps halves.
  s.HalfPointFontSizes = h.FontSizePrecision != TRVFontSizePrecision::rvfpIntegerPoints;
  s.IDAsCheckpoints = h.IDAsCheckpoints;
  s.ReadBackground = h.ReadBackground;
  s.ReadDocParameters = h.ReadDocParameters;
  s.SkipHiddenText = h.SkipHiddenText;
  const TRVRTFReaderProperties& r = RTFReadProperties;
  s.RTFAutoHideTableGridLines = r.AutoHideTableGridLines;
  s.RTFBasePathLinks = r.BasePathLinks;
  s.RTFIgnoreNotes = r.IgnoreNotes;
  s.RTFTextStyleMode = r.TextStyleMode;
  s.RTFParaStyleMode = r.ParaStyleMode;
  s.OnReadHyperlink = OnReadHyperlink;
  s.OnReadField = OnReadField;
  s.OnConvertMetafile = OnConvertMetafile;
  s.OnReadWarning = OnReadWarning;
  return s;
}

TCustomRichView::~TCustomRichView() = default;

TRVStyle& TCustomRichView::Style() const { return FDoc->Style(); }
const std::shared_ptr<TRVStyle>& TCustomRichView::StylePtr() const { return FDoc->StylePtr(); }

// Null is ignored, so the document keeps a style sheet. The layout measured with the old sheet is
// dropped but not rebuilt; the caller has to format again.
void TCustomRichView::SetStyle(std::shared_ptr<TRVStyle> aStyle) {
  if (!aStyle) return;
  FDoc->SetStyle(std::move(aStyle));
  FLayout->Clear();
}

// Negative sizes become 0. Neither the text width nor the scroll position is brought up to date
// here; Format does both.
void TCustomRichView::SetClientSize(int aWidth, int aHeight) {
  FClientWidth = std::max(0, aWidth);
  FClientHeight = std::max(0, aHeight);
}

// With a client width of 1024 and margins of 5 the result is 1014. MinTextWidth 1200 raises that
// to 1200 unless rvoClientTextWidth is set, and MaxTextWidth 600 then lowers it to 600, so the
// maximum wins over the minimum. A maximum of 0 sets no limit, and the result is at least 1.
int TCustomRichView::TextWidth() const {
  int w = FClientWidth - LeftMargin - RightMargin;
  if (!(Options & rvoClientTextWidth)) w = std::max(w, MinTextWidth);
  if (MaxTextWidth > 0) w = std::min(w, MaxTextWidth);
  return std::max(1, w);
}

void TCustomRichView::ApplyLayoutOptions() const {
  TRVLayoutOptions& o = FLayout->Options;
  // Set first, because the options below read it to switch off screen-only marks.
  o.ReportRendering = FDoc->IsShownForReport();
  // Anchors are never drawn in paginated output.
  o.ShowCheckpoints = (Options & rvoShowCheckpoints) && !o.ReportRendering;
  o.ShowPageBreaks = Options & rvoShowPageBreaks;
  o.ShowGridLines = Options & rvoShowGridLines;
  o.ShowSpecialCharacters = (Options & rvoShowSpecialCharacters) && !o.ReportRendering;
  o.ShowHiddenText = (Options & rvoShowHiddenText) && !o.ReportRendering;
}

void TCustomRichView::Format() {
  ApplyLayoutOptions();
  FLayout->Format(TextWidth());
  // The new layout may be shorter, so the old position is clamped again against the new height.
  SetVScrollPos(FVScrollPos);
}

void TCustomRichView::FormatIncrementally() const {
  ApplyLayoutOptions();
  FLayout->FormatIncrementally(TextWidth());
}

void TCustomRichView::Clear() {
  FDoc->Clear();
  FLayout->Clear();
  // Written directly, since 0 is in range for a document of any height.
  FVScrollPos = 0;
  HScrollPos = 0;
}

// Rounded up so that a last partial pixel row still counts: a layout height of 100.2 with margins
// of 5 gives 111.
int TCustomRichView::DocumentHeight() const { return int(std::ceil(FLayout->Height())) + TopMargin + BottomMargin; }
int TCustomRichView::DocumentWidth() const { return int(std::ceil(FLayout->Width())) + LeftMargin + RightMargin; }

// Rounds up so the last step reaches the bottom: height 1000, client height 768 and step 10 give
// (232 + 9) / 10 = 24, a scroll of 240 pixels for the 232 needed. A document that fits gives 0.
int TCustomRichView::VScrollMax() const {
  int step = std::max(1, VSmallStep);
  return std::max(0, (DocumentHeight() - FClientHeight + step - 1) / step);
}

void TCustomRichView::SetVScrollPos(int aPos) { FVScrollPos = std::clamp(aPos, 0, VScrollMax()); }

// Must stay the exact inverse of DocToClient. With margins of 5 and a scroll of 3 steps of 10,
// client point (5, 5) becomes document point (0, 30).
QPointF TCustomRichView::ClientToDoc(const QPointF& aPoint) const {
  return aPoint + QPointF(HScrollPos, FVScrollPos * std::max(1, VSmallStep)) - QPointF(LeftMargin, TopMargin);
}

QPointF TCustomRichView::DocToClient(const QPointF& aPoint) const {
  return aPoint - QPointF(HScrollPos, FVScrollPos * std::max(1, VSmallStep)) + QPointF(LeftMargin, TopMargin);
}

// Example with client height 768, step 10, top margin 5 and no scroll: a rectangle at 900, 20
// high, ends at 925, so the position becomes (925 - 768 + 9) / 10 = 16 and the view ends at 928. A
// rectangle taller than the view is held at its top by the minimum with top / step.
void TCustomRichView::ShowRectangle(int aLeft, int aTop, int aWidth, int aHeight) {
  int step = std::max(1, VSmallStep);
  int top = aTop + TopMargin, bottom = top + aHeight;
  int viewTop = FVScrollPos * step, viewBottom = viewTop + FClientHeight;
  if (top < viewTop) SetVScrollPos(top / step);
  else if (bottom > viewBottom) SetVScrollPos(std::min((bottom - FClientHeight + step - 1) / step, top / step));
  int left = aLeft + LeftMargin, right = left + aWidth;
  if (left < HScrollPos) HScrollPos = std::max(0, left);
  else if (right > HScrollPos + FClientWidth) HScrollPos = std::max(0, std::min(right - FClientWidth, left));
}

bool TCustomRichView::GetItemAt(int aX, int aY, TCustomRVData*& aData, int& aItemNo, int& aOffs, bool aStrict) const {
  return FLayout->GetItemAt(ClientToDoc(QPointF(aX, aY)), aData, aItemNo, aOffs, aStrict);
}

void TCustomRichView::Paint(TRVCanvas& aCanvas) const {
  QColor back = RVColorToQColor(FDoc->Color, QColor(Qt::white));
  // Painted before the check below, so an unformatted control still shows its background.
  aCanvas.FillRect(QRectF(0, 0, FClientWidth, FClientHeight), back);
  if (!FLayout->IsFormatted()) return;
  ApplyLayoutOptions();
  QPointF origin = DocToClient(QPointF(0, 0));
  aCanvas.Save();
  // Clipping comes before the translation because this rectangle is in client coordinates.
  aCanvas.ClipRect(QRectF(0, 0, FClientWidth, FClientHeight));
  aCanvas.Translate(origin);
  TRVPaintState state = PaintState();
  if (OnAdjustPaintState) OnAdjustPaintState(state);
  // The visible area in document coordinates: scrolled 3 steps of 10 with margins of 5, the origin
  // is (5, -25) and the area starts at (-5, 25).
  FLayout->Paint(aCanvas, QRectF(-origin, QSizeF(FClientWidth, FClientHeight)), state);
  aCanvas.Restore();
}

// Paints the existing layout without formatting it: aWidth sets the width of the image, not the
// width at which text wraps. Scroll position and OnAdjustPaintState play no part.
QImage TCustomRichView::RenderDocument(int aWidth) const {
  int w = aWidth > 0 ? aWidth : FClientWidth;
  int h = std::max(1, DocumentHeight());
  QImage img(std::max(1, w), h, QImage::Format_ARGB32_Premultiplied);
  img.fill(RVColorToQColor(FDoc->Color, QColor(Qt::white)));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, false);
  TRVPainterCanvas canvas(p);
  canvas.Translate(QPointF(LeftMargin, TopMargin));
  FLayout->Paint(canvas, QRectF(0, 0, w, h), PaintState());
  return img;
}

void TCustomRichView::Change() {
  if (OnChange) OnChange(*this);
}

// Null answers nullptr, as dynamic_cast passes it through. The second cast goes sideways, from
// QObject to an interface that does not derive from it, and works through the object's run-time
// type.
TCustomRichView* RVControlOf(QObject* anObject) {
  if (auto* v = dynamic_cast<TCustomRichView*>(anObject)) return v;
  if (auto* h = dynamic_cast<IRVControlHost*>(anObject)) return &h->HostedControl();
  return nullptr;
}

// ------------------------------------------------------------ edit control

TCustomRichViewEdit::TCustomRichViewEdit() : FEditor(std::make_unique<TRVEditor>(*FDoc)) {
  FEditor->OnRangeChanged = [this](TCustomRVData& aData, int aFirst, int aOldCount, int aNewCount) {
    // The layout follows first, so an OnItemsChanged handler can already ask it for positions. An
    // unformatted layout has nothing to patch.
    if (FLayout->IsFormatted()) FLayout->ItemsChanged(aData, aFirst, aOldCount, aNewCount);
    if (OnItemsChanged) OnItemsChanged(aData, aFirst, aOldCount, aNewCount);
  };
  // The qualified call matters: the override of Change goes to the editor, whose change event
  // arrives here, so a virtual call would go round in a circle.
  FEditor->OnChange = [this](TRVEditor&) { TCustomRichView::Change(); };
}

// FEditor belongs to the derived class and is destroyed before the base's document and layout, to
// which it and its callbacks refer.
TCustomRichViewEdit::~TCustomRichViewEdit() = default;

void TCustomRichViewEdit::Change() { FEditor->Change(); }

TRVPaintState TCustomRichViewEdit::PaintState() const {
  TRVPaintState s;
  s.SelData = &FEditor->GetChosenData();
  FEditor->GetSelectionBounds(s.SelStartItem, s.SelStartOffs, s.SelEndItem, s.SelEndOffs, true);
  s.CurrentData = s.SelData;
  s.CurrentItem = FEditor->CaretItemNo();
  return s;
}

QRectF TCustomRichViewEdit::CaretRect() const {
  return FLayout->CaretRect(FEditor->GetChosenData(), FEditor->CaretItemNo(), FEditor->CaretOffs());
}

void TCustomRichViewEdit::ShowCaret() {
  QRectF r = CaretRect();
  // A caret of zero width makes QRectF::isValid false, hence the separate test of the height.
  if (r.isValid() || r.height() > 0) ShowRectangle(int(r.left()), int(r.top()), int(std::ceil(r.width())), int(std::ceil(r.height())));
}

void TCustomRichViewEdit::ScrollToSelection() {
  if (!FEditor->SelectionExists() || !FLayout->IsFormatted()) return;
  int si = 0, so = 0, ei = 0, eo = 0;
  FEditor->GetSelectionBounds(si, so, ei, eo, true);
  if (si < 0 || ei < 0) return;
  QRectF r = FLayout->RangeRect(FEditor->GetChosenData(), si, so, ei, eo);
  ShowRectangle(int(r.left()), int(r.top()), int(std::ceil(r.width())), int(std::ceil(r.height())));
}

// ------------------------------------------------------- linear positions

namespace {

// The data chain from aData up to the root, aData first.
std::vector<TCustomRVData*> Ancestors(TCustomRVData* aData) {
  std::vector<TCustomRVData*> chain;
  for (TCustomRVData* d = aData; d; d = d->GetParentData()) chain.push_back(d);
  return chain;
}

// Climbs aPlace to the item that holds it in aData (aData must be one of
// its ancestors): before that item, or after it with aAfter.
TRVLinearPlace ClimbTo(TRVLinearPlace aPlace, TCustomRVData* aData, bool aAfter) {
  // A place already in aData keeps its exact offset. Otherwise each round swaps the place for the
  // item holding its data, one level up, with offset 0 or 1 for the side.
  while (aPlace.Data != aData) {
    TCustomRVData* parent = aPlace.Data->GetParentData();
    aPlace = {parent, parent->FindItem(aPlace.Data->GetParentItem()), aAfter ? 1 : 0};
  }
  return aPlace;
}

}  // namespace

int TCustomRichViewEdit::GetLinearCaretPos() const {
  return RVGetLinearPosition(*FDoc, FEditor->GetChosenData(), FEditor->CaretItemNo(), FEditor->CaretOffs());
}

void TCustomRichViewEdit::SetLinearCaretPos(int aPos) {
  if (aPos < 0) return;
  const TRVLinearPlace p = RVLinearToPlace(*FDoc, aPos);
  FEditor->SetCaretIn(*p.Data, p.ItemNo, p.Offs);
  // Forgets the column of earlier vertical moves; the next up or down takes it afresh from the new
  // caret.
  FCaretX = -1;
}

void TCustomRichViewEdit::GetLinearSelection(int& aStart, int& aLength) const {
  int si = 0, so = 0, ei = 0, eo = 0;
  FEditor->GetSelectionBounds(si, so, ei, eo, true);
  TCustomRVData& d = FEditor->GetChosenData();
  aStart = RVGetLinearPosition(*FDoc, d, si, so);
  const int end = RVGetLinearPosition(*FDoc, d, ei, eo);
  // An end without a linear position gives length 0.
  aLength = aStart < 0 || end < 0 ? 0 : std::max(0, end - aStart);
}

void TCustomRichViewEdit::SetLinearSelection(int aStart, int aLength) {
  if (aStart < 0 || aLength < 0) return;
  TRVLinearPlace a = RVLinearToPlace(*FDoc, aStart);
  // Limits the sum to INT_MAX: start 10 with length INT_MAX would otherwise overflow.
  TRVLinearPlace b = RVLinearToPlace(*FDoc, aStart + std::min(aLength, INT_MAX - aStart));
  if (a.Data != b.Data) {
    // The innermost data that holds both ends.
    const std::vector<TCustomRVData*> up = Ancestors(a.Data);
    // Climbing from the end's data, the first one also found in the start's chain is the innermost
    // they share.
    TCustomRVData* common = b.Data;
    while (common && std::find(up.begin(), up.end(), common) == up.end()) common = common->GetParentData();
    if (!common) common = FDoc.get();
    // For ends in two cells of a table that is item 4 of the root, these give (root, 4, 0) and
    // (root, 4, 1), the whole table.
    a = ClimbTo(a, common, false);
    b = ClimbTo(b, common, true);
  }
  // Comes first because it chooses the data; the selection bounds are bare item numbers within it.
  FEditor->SetCaretIn(*a.Data, a.ItemNo, a.Offs);
  FEditor->SetSelectionBounds(a.ItemNo, a.Offs, b.ItemNo, b.Offs);
  FCaretX = -1;
}

bool TCustomRichViewEdit::GoToCheckpoint(const QString& aName) {
  TCustomRVData* found = nullptr;
  int foundNo = -1;
  // The callback answers true to go on and false to stop at the first match. Items without a
  // linear position are passed over.
  FDoc->IterateForward([&](TCustomRVData& aData, int aItemNo) {
    const TRVCheckpoint* cp = aData.GetItemCheckpoint(aItemNo);
    if (!cp || cp->Name != aName || RVGetLinearPosition(*FDoc, aData, aItemNo, 0) < 0) return true;
    found = &aData;
    foundNo = aItemNo;
    return false;
  });
  // The checkpoint after the last item: the end of the document.
  const bool atEnd = !found && FDoc->EndCheckpoint && FDoc->EndCheckpoint->Name == aName && FDoc->ItemCount() > 0;
  if (atEnd) {
    found = FDoc.get();
    foundNo = FDoc->ItemCount() - 1;
  }
  if (!found) return false;
  FEditor->SetCaretIn(*found, foundNo, atEnd ? found->GetOffsAfterItem(foundNo) : found->GetOffsBeforeItem(foundNo));
  FCaretX = -1;
  if (FLayout->IsFormatted()) {
    const QRectF r = CaretRect();
    // Division rounds down so the line is not cut off: top 123 plus margin 5 gives position 12, a
    // scroll of 120.
    if (r.height() > 0) SetVScrollPos((int(r.top()) + TopMargin) / std::max(1, VSmallStep));
  }
  return true;
}

void TCustomRichViewEdit::MoveCaret(TRVCaretMovement aMove, bool aSelect) {
  TCustomRVData& d = FEditor->GetChosenData();
  // Visual lines need a layout; without one, or without items, the editor moves the caret by its
  // own rules.
  if (!FLayout->IsFormatted() || d.ItemCount() == 0) {
    FEditor->MoveCaret(aMove, aSelect);
    return;
  }
  int ai = 0, ao = 0, ci = 0, co = 0;
  // With false the first pair serves as the anchor, which stays put when the selection is extended
  // below.
  FEditor->GetSelectionBounds(ai, ao, ci, co, false);
  int i = FEditor->CaretItemNo(), o = FEditor->CaretOffs();
  int ni = i, no = o;
  switch (aMove) {
    case TRVCaretMovement::rvcmUp:
    case TRVCaretMovement::rvcmDown: {
      // Taken at the first vertical move only, so passing through a short line does not lose the
      // column.
      if (FCaretX < 0) FCaretX = FLayout->CaretRect(d, i, o).left();
      if (!FLayout->PositionOnNextLine(d, i, o, aMove == TRVCaretMovement::rvcmUp ? -1 : 1, FCaretX, ni, no)) {
        // No further line in this data: up goes to its very start, down to its very end.
        if (aMove == TRVCaretMovement::rvcmUp) { ni = 0; no = d.GetOffsBeforeItem(0); }
        else { ni = d.ItemCount() - 1; no = d.GetOffsAfterItem(ni); }
      }
      break;
    }
    case TRVCaretMovement::rvcmHome:
    case TRVCaretMovement::rvcmEnd:
      FLayout->LineBounds(d, i, o, aMove == TRVCaretMovement::rvcmEnd, ni, no);
      FCaretX = -1;
      break;
    default: {
      FCaretX = -1;
      FEditor->MoveCaret(aMove, aSelect);
      ShowCaret();
      return;
    }
  }
  if (aSelect) FEditor->SetSelectionBounds(ai, ao, ni, no);
  else FEditor->SetCaret(ni, no);
  ShowCaret();
}

// Formats first if needed, since the hit test relies on the layout. Answers false, with the caret
// unmoved, when no item is found.
bool TCustomRichViewEdit::MoveCaretTo(int aX, int aY) {
  TCustomRVData* d = nullptr;
  int i = -1, o = 0;
  if (!FLayout->IsFormatted()) Format();
  if (!GetItemAt(aX, aY, d, i, o, false) || !d) return false;
  FEditor->SetCaretIn(*d, i, o);
  FCaretX = -1;
  return true;
}

bool TCustomRichViewEdit::KeyDown(int aKey, Qt::KeyboardModifiers aShift) {
  // The handler gets the key by reference and may replace it as well as clear it; the switch acts
  // on what it leaves.
  if (OnKeyDown) OnKeyDown(*this, aKey, aShift);
  if (aKey == 0) return false;
  bool sel = aShift & Qt::ShiftModifier;
  bool ctrl = aShift & Qt::ControlModifier;
  switch (aKey) {
    case Qt::Key_Up: MoveCaret(TRVCaretMovement::rvcmUp, sel); break;
    case Qt::Key_Down: MoveCaret(TRVCaretMovement::rvcmDown, sel); break;
    case Qt::Key_Left: MoveCaret(TRVCaretMovement::rvcmLeft, sel); break;
    case Qt::Key_Right: MoveCaret(TRVCaretMovement::rvcmRight, sel); break;
    case Qt::Key_Home: MoveCaret(ctrl ? TRVCaretMovement::rvcmTop : TRVCaretMovement::rvcmHome, sel); break;
    case Qt::Key_End: MoveCaret(ctrl ? TRVCaretMovement::rvcmBottom : TRVCaretMovement::rvcmEnd, sel); break;
    case Qt::Key_Delete: FEditor->DeleteTyped(true); break;
    case Qt::Key_Backspace: FEditor->DeleteTyped(false); break;
    default: break;
  }
  // Also true for keys not handled above: it means that no handler consumed the key.
  return true;
}

void TCustomRichViewEdit::KeyPress(QChar aKey) {
  if (OnKeyPress) OnKeyPress(*this, aKey);
  if (aKey.isNull()) return;
  // Carriage return and line feed both become one "\n". Tab is named below because isPrint rejects
  // it; other control characters type nothing.
  if (aKey == QLatin1Char('\r') || aKey == QLatin1Char('\n')) FEditor->TypeText(QStringLiteral("\n"));
  else if (aKey == QLatin1Char('\t') || aKey.isPrint()) FEditor->TypeText(QString(aKey));
  FCaretX = -1;
}
