/*
 * Builds a ribbon: a strip of tabs over a page of command groups, with a quick access bar, a
 * command search, key tips and a full-window backstage, plus a matching status bar. Changes to
 * tabs and contexts meet in TXqvRibbon::TabsChanged, which picks a valid active tab and lays out
 * the strip again. Each page fits its groups to the width by asking them for their widths at
 * several reductions and then setting the chosen one. Group views are rebuilt from their bar's
 * links, so callbacks that run later hold guarded pointers. Application-wide event filters drive
 * the key tips and put a popped-up page back.
 */
#include "Xqv.Cli.Ui.Ribbon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.CommandSurface.h"

namespace {

constexpr int kTabRowHeight = 26;
// Added to the strip's height only while a context caption has to be drawn: the strip is 26 high
// without one and 26 + 18 = 44 with one.
constexpr int kContextBandHeight = 18;
// Leaves room for a group at its natural height: 68 for items, 18 for the caption and 2 for
// margins make 88, while the page hands out 96 - 2 * 2 - 1 = 91.
constexpr int kPageHeight = 96;

// In 8 bits a channel, as colour values (TColor) carry it.
QColor Mix(const QColor& a, const QColor& b, double t) {
  // Linear blend per channel: t = 0 gives the first colour and t = 1 the second. From 200 to 100
  // at 0.3 the result is 170. Alpha is not carried over, so the result is opaque.
  const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

QColor PageColor(const QPalette& aPalette) {
  // Slightly more than half way from the window colour to the base colour: channels of 240 and 255
  // give 248.
  return Mix(aPalette.color(QPalette::Window), aPalette.color(QPalette::Base), 0.55);
}

// For search: case folded, accents and accelerator marks dropped.
QString SearchKey(const QString& aText) {
  // Compatibility decomposition splits an accented letter into its base letter and a combining
  // mark, which the loop below can then leave out: "É" becomes "E" plus a mark and ends as "e".
  // Query and captions both pass through here, so they compare alike.
  const QString decomposed = XqvPlainCaption(aText).normalized(QString::NormalizationForm_KD);
  QString s;
  s.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing) s += c;
  return s.toCaseFolded();
}

// Draws a corner at the top left and an arrow to the bottom right. The colour is painted into the
// pixels, so the icon has to be made anew when the palette changes; SyncBar does that.
QPixmap CaptionButtonPixmap(const QColor& aColor) {
  QPixmap pm(10, 10);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(aColor, 1));
  p.drawLine(1, 1, 8, 8);
  p.drawLine(8, 4, 8, 8);
  p.drawLine(4, 8, 8, 8);
  p.drawLine(1, 1, 4, 1);
  p.drawLine(1, 1, 1, 4);
  return pm;
}

}  // namespace

// --- contexts and tabs ---------------------------------------------------------

TXqvRibbonContext::TXqvRibbonContext(TXqvRibbon* aRibbon, const QString& aName, const QString& aCaption,
                                     const QColor& aColor)
    : QObject(aRibbon), FRibbon(aRibbon), FCaption(aCaption), FColor(aColor) {
  setObjectName(aName);
}

void TXqvRibbonContext::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  // The caption counts in the width of the context's tabs, so the strip needs a new layout and not
  // just a repaint.
  FRibbon->TabsChanged();
}

void TXqvRibbonContext::SetColor(const QColor& aColor) {
  FColor = aColor;
  FRibbon->TabsChanged();
}

void TXqvRibbonContext::SetVisible(bool aVisible) {
  if (FVisible == aVisible) return;
  FVisible = aVisible;
  FRibbon->TabsChanged();
}

TXqvRibbonTab::TXqvRibbonTab(TXqvRibbon* aRibbon, const QString& aName, const QString& aCaption,
                             const QString& aKeyTip)
    : QObject(aRibbon), FRibbon(aRibbon), FCaption(aCaption), FKeyTip(aKeyTip.toUpper()) {
  // The object name is the key that TXqvRibbon::Tab searches by.
  setObjectName(aName);
}

void TXqvRibbonTab::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  FRibbon->TabsChanged();
}

// Stored in upper case like the one given to the constructor. Tips already on screen keep their
// old text until they are built again.
void TXqvRibbonTab::SetKeyTip(const QString& aKeyTip) { FKeyTip = aKeyTip.toUpper(); }

void TXqvRibbonTab::SetContext(TXqvRibbonContext* aContext) {
  FContext = aContext;
  FRibbon->TabsChanged();
}

void TXqvRibbonTab::SetVisible(bool aVisible) {
  if (FVisible == aVisible) return;
  FVisible = aVisible;
  FRibbon->TabsChanged();
}

// A tab with a context needs both flags: its own and the context's. Hiding the context therefore
// hides its tabs without touching their own setting, which counts again when the context returns.
bool TXqvRibbonTab::IsShown() const { return FVisible && (!FContext || FContext->IsVisible()); }

void TXqvRibbonTab::AddGroup(TXqvBar* aBar) { InsertGroup(GroupCount(), aBar); }

void TXqvRibbonTab::InsertGroup(int aIndex, TXqvBar* aBar) {
  if (!aBar) return;
  // An index outside the range is moved to the nearest end: with three groups, -5 inserts at 0 and
  // 99 at 3. FPage must be set by now; AddTab does that right after creating the tab.
  FGroups.insert(std::clamp(aIndex, 0, GroupCount()), aBar);
  FPage->RebuildGroups();
}

void TXqvRibbonTab::RemoveGroup(TXqvBar* aBar) {
  // Entries whose bar has been destroyed are swept out as well, so group indexes can shift by more
  // than the one bar removed.
  FGroups.removeIf([aBar](const QPointer<TXqvBar>& b) { return b.isNull() || b.data() == aBar; });
  FPage->RebuildGroups();
}

// --- TXqvRibbonTabStrip --------------------------------------------------------

TXqvRibbonTabStrip::TXqvRibbonTabStrip(TXqvRibbon* aRibbon) : QWidget(aRibbon), FRibbon(aRibbon) {
  setObjectName(QStringLiteral("ribbonTabStrip"));
  // Without tracking, Qt sends move events only while a button is held, and the hover highlight
  // would not follow the pointer.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The band exists only if a visible context has at least one shown tab. A visible context whose
// tabs are all hidden takes no height.
int TXqvRibbonTabStrip::ContextBandHeight() const {
  for (int i = 0; i < FRibbon->ContextCount(); ++i) {
    TXqvRibbonContext* c = FRibbon->Context(i);
    if (!c->IsVisible()) continue;
    for (TXqvRibbonTab* t : FRibbon->ShownTabs())
      if (t->Context() == c) return kContextBandHeight;
  }
  return 0;
}

QSize TXqvRibbonTabStrip::sizeHint() const { return QSize(400, ContextBandHeight() + kTabRowHeight); }

// Walks the shown tabs from the left and adds up widths until it reaches the wanted one. Nothing
// is cached, so painting, hit testing and key tips agree on the same rectangles. A tab that is not
// shown yields a null rectangle, which contains no point.
QRect TXqvRibbonTabStrip::TabRect(const TXqvRibbonTab* aTab) const {
  const QFontMetrics fm(font());
  // Leaves a gap of 4: a button 60 wide at x = 0 has its right() at 59, and the first tab starts
  // at 64.
  int x = FRibbon->ApplicationButton()->isHidden() ? 4 : FRibbon->ApplicationButton()->geometry().right() + 5;
  const int top = ContextBandHeight();
  const QList<TXqvRibbonTab*> tabs = FRibbon->ShownTabs();
  for (TXqvRibbonTab* t : tabs) {
    int w = fm.horizontalAdvance(t->Caption()) + 24;
    if (TXqvRibbonContext* c = t->Context()) {
      // The context's tabs together are as wide as its caption.
      const int n = int(std::count_if(tabs.begin(), tabs.end(), [c](TXqvRibbonTab* o) { return o->Context() == c; }));
      // Rounds up so the tabs together cover the caption. With a caption 150 wide over three tabs,
      // (150 + 16 + 2) / 3 = 56, and 3 * 56 = 168 holds the 166 needed.
      w = std::max(w, (fm.horizontalAdvance(c->Caption()) + 16 + n - 1) / n);
    }
    if (t == aTab) return QRect(x, top, w, kTabRowHeight);
    x += w + 1;
  }
  return QRect();
}

TXqvRibbonTab* TXqvRibbonTabStrip::TabAt(const QPoint& aPos) const {
  for (TXqvRibbonTab* t : FRibbon->ShownTabs())
    if (TabRect(t).contains(aPos)) return t;
  return nullptr;
}

// Places the strip's child widgets by hand, the application button at the left and the others from
// the right edge inward, each taking its width off what is left. At a width of 1000 the help
// button starts at 974, the minimize button at 948 and a search box of 204 at 740. Anything that
// changes a text, a width or a visibility here must call this again.
void TXqvRibbonTabStrip::Relayout() {
  setFixedHeight(ContextBandHeight() + kTabRowHeight);
  const int top = ContextBandHeight();
  QToolButton* app = FRibbon->ApplicationButton();
  const int appWidth = std::max(56, app->fontMetrics().horizontalAdvance(app->text()) + 28);
  app->setGeometry(0, top, appWidth, kTabRowHeight);
  int right = width() - 2;
  // isHidden tells an explicit hide apart from a window that is not on screen yet; isVisible would
  // be false for every widget before the first show and leave them all unplaced.
  if (QToolButton* help = FRibbon->HelpButton(); !help->isHidden()) {
    help->setGeometry(right - 24, top + 1, 24, kTabRowHeight - 2);
    right -= 26;
  }
  QToolButton* minimize = findChild<QToolButton*>(QStringLiteral("ribbonMinimize"));
  if (minimize) {
    minimize->setGeometry(right - 24, top + 1, 24, kTabRowHeight - 2);
    right -= 28;
  }
  QLineEdit* search = FRibbon->SearchBox();
  if (!search->isHidden()) {
    // The maximum width serves as the box's actual width; SetSearchWidth stores it there.
    const int w = search->maximumWidth();
    search->setGeometry(right - w, top + 2, w, kTabRowHeight - 4);
    right -= w + 4;
  }
  // The tab-area toolbars, right to left from the search box.
  const QList<TXqvToolbarView*> toolbars = FRibbon->TabAreaToolbarViews();
  // Backwards, so that the toolbars read from left to right in the order they were added, with the
  // last one next to the search box.
  for (auto it = toolbars.rbegin(); it != toolbars.rend(); ++it) {
    TXqvToolbarView* view = *it;
    if (view->isHidden()) continue;
    const int w = view->sizeHint().width();
    view->setGeometry(right - w, top, w, kTabRowHeight);
    right -= w + 4;
  }
  update();
}

void TXqvRibbonTabStrip::resizeEvent(QResizeEvent*) { Relayout(); }

// Layers matter here: window colour, context tints, the bottom line, then the tabs. The active tab
// is filled down to the last pixel row and so covers the line beneath it, which makes it look
// joined to the page.
void TXqvRibbonTabStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette pal = palette();
  const QColor window = pal.color(QPalette::Window);
  const QColor page = PageColor(pal);
  const QColor line = pal.color(QPalette::Mid);
  p.fillRect(rect(), window);
  const int band = ContextBandHeight();
  const QList<TXqvRibbonTab*> tabs = FRibbon->ShownTabs();
  // Context captions above their tabs.
  for (int i = 0; i < FRibbon->ContextCount(); ++i) {
    TXqvRibbonContext* c = FRibbon->Context(i);
    // Uniting the rectangles gives one unbroken span because ShownTabs lists the tabs of a context
    // next to each other.
    QRect span;
    for (TXqvRibbonTab* t : tabs)
      if (t->Context() == c) span = span.united(TabRect(t));
    if (span.isNull() || band == 0) continue;
    QColor fill = c->Color();
    fill.setAlpha(70);
    p.fillRect(QRect(span.left(), 0, span.width(), band + kTabRowHeight), fill);
    p.fillRect(QRect(span.left(), 0, span.width(), 3), c->Color());
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(QRect(span.left() + 4, 2, span.width() - 8, band - 2), Qt::AlignCenter,
               p.fontMetrics().elidedText(c->Caption(), Qt::ElideRight, span.width() - 8));
  }
  p.setPen(line);
  p.drawLine(0, height() - 1, width(), height() - 1);
  for (TXqvRibbonTab* t : tabs) {
    const QRect r = TabRect(t);
    // In a minimized ribbon no page is attached below, so the active tab is not drawn as open; it
    // gets the hover tint while its page is popped up.
    if (t == FRibbon->ActiveTab() && !FRibbon->IsMinimized()) {
      p.fillRect(r.adjusted(0, 2, 0, 0), page);
      p.setPen(line);
      p.drawLine(r.left(), r.bottom(), r.left(), r.top() + 2);
      p.drawLine(r.left(), r.top() + 2, r.right(), r.top() + 2);
      p.drawLine(r.right(), r.top() + 2, r.right(), r.bottom());
    } else if (t == FHot || (t == FRibbon->ActiveTab() && FRibbon->IsPagePoppedUp())) {
      QColor hot = pal.color(QPalette::Highlight);
      hot.setAlpha(40);
      p.fillRect(r.adjusted(1, 3, -1, -1), hot);
    }
    QColor text = pal.color(QPalette::WindowText);
    if (t->Context() && t == FRibbon->ActiveTab()) text = Mix(t->Context()->Color(), text, 0.35);
    p.setPen(text);
    p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignCenter, t->Caption());
  }
}

void TXqvRibbonTabStrip::mousePressEvent(QMouseEvent* aEvent) {
  if (aEvent->button() != Qt::LeftButton) return;
  if (TXqvRibbonTab* t = TabAt(aEvent->position().toPoint())) FRibbon->TabClicked(t);
}

void TXqvRibbonTabStrip::mouseDoubleClickEvent(QMouseEvent* aEvent) {
  // The first press of the double click has already gone through mousePressEvent and made the tab
  // active; this adds the toggling of the minimized state.
  if (aEvent->button() != Qt::LeftButton) return;
  if (TabAt(aEvent->position().toPoint())) FRibbon->SetMinimized(!FRibbon->IsMinimized());
}

void TXqvRibbonTabStrip::mouseMoveEvent(QMouseEvent* aEvent) {
  TXqvRibbonTab* t = TabAt(aEvent->position().toPoint());
  // Repaints when the pointer enters another tab, not on every movement within one.
  if (t != FHot) {
    FHot = t;
    update();
  }
}

void TXqvRibbonTabStrip::leaveEvent(QEvent*) {
  FHot = nullptr;
  update();
}

void TXqvRibbonTabStrip::contextMenuEvent(QContextMenuEvent* aEvent) {
  FRibbon->ShowContextMenu(nullptr, false, aEvent->globalPos());
}

// --- TXqvRibbonPage and groups -------------------------------------------------

namespace {

constexpr int kPageMargin = 2;

// Relies on the reductions being numbered from full to collapsed in order of shrinking, since
// Relayout counts through them as integers.
TXqvGroupReduction Step(int aStep) { return TXqvGroupReduction(aStep); }

}  // namespace

TXqvRibbonPage::TXqvRibbonPage(TXqvRibbonTab* aTab, QWidget* aParent) : QWidget(aParent), FTab(aTab) {
  setObjectName(aTab->objectName() + QStringLiteral("Page"));
}

// Throws away the group views and makes one per living bar, in the order of the tab's groups. Old
// views are retired and may linger as children for a while, which is why PageGroups filters them
// out.
void TXqvRibbonPage::RebuildGroups() {
  for (TXqvRibbonGroupView* g : XqvFindViews<TXqvRibbonGroupView>(this))
    if (g->parentWidget() == this) XqvRetireWidget(g);
  for (int i = 0; i < FTab->GroupCount(); ++i)
    if (TXqvBar* bar = FTab->Group(i)) new TXqvRibbonGroupView(bar, this);
  Relayout();
}

namespace {

// The page's groups in their order, shown or not.
QList<TXqvRibbonGroupView*> PageGroups(const TXqvRibbonPage* aPage) {
  // QObject keeps children in the order they were added, and RebuildGroups creates the views in
  // group order, so this list matches the order on the page.
  QList<TXqvRibbonGroupView*> groups;
  for (QObject* o : aPage->children())
    if (auto* g = dynamic_cast<TXqvRibbonGroupView*>(o); g && !XqvIsRetired(g)) groups.append(g);
  return groups;
}

}  // namespace

void TXqvRibbonPage::Relayout() {
  // A page not shown is laid out when it shows.
  if (FLayingOut || !isVisible()) return;
  // SetReduction below can reach SyncBar, which may call Relayout on this same page. The flag
  // turns that nested call into a no-op while the levels are being applied.
  FLayingOut = true;
  QList<TXqvRibbonGroupView*> groups;
  for (TXqvRibbonGroupView* g : PageGroups(this))
    if (!g->isHidden()) groups.append(g);
  const int available = width() - 2 * kPageMargin;
  std::vector<TXqvGroupReduction> levels(groups.size(), TXqvGroupReduction::grFull);
  int total = 0;
  // Starts from every group at full size, not from the present state, so the outcome depends on
  // the width alone and not on how the window was resized to it.
  for (TXqvRibbonGroupView* g : groups) total += g->WidthAt(TXqvGroupReduction::grFull);
  // Step by step: every group, last first, one reduction further; a step
  // that would not make a group narrower is left out.
  struct TStep {
    int Group;
    TXqvGroupReduction From, To;
  };
  std::vector<TStep> steps;
  // The whole page goes through one reduction before the next begins, and both loops stop as soon
  // as the total fits. With full widths of 300, 200 and 100 in a room of 525, shrinking the last
  // to 60 gives 560, and shrinking the middle one to 120 gives 480, which fits.
  for (int step = 1; step <= int(TXqvGroupReduction::grCollapsed) && total > available; ++step)
    for (int i = int(groups.size()) - 1; i >= 0 && total > available; --i) {
      TXqvRibbonGroupView* g = groups.at(i);
      if (Step(step) > g->MaxReduction()) continue;
      const int now = g->WidthAt(levels[i]);
      const int then = g->WidthAt(Step(step));
      // Skipping a useless step leaves the level unchanged, so a later step may jump over a
      // reduction. That is why each step records the level it came from.
      if (then >= now) continue;
      total += then - now;
      steps.push_back({i, levels[i], Step(step)});
      levels[i] = Step(step);
    }
  // The step that made them fit stays; earlier ones that the room left
  // over allows are taken back, latest first, so no group is smaller than
  // it needs to be.
  if (total <= available)
    for (int k = int(steps.size()) - 2; k >= 0; --k) {
      // In the example above the last group's earlier step can be undone: 480 - 60 + 100 = 520
      // still fits into 525, so that group returns to full size.
      const TStep& st = steps[k];
      // A later step took this group further, and that step still stands. Undoing this one now
      // would skip over it; going latest first, an undone later step makes the earlier one match
      // again.
      if (levels[st.Group] != st.To) continue;
      TXqvRibbonGroupView* g = groups.at(st.Group);
      const int grown = total - g->WidthAt(st.To) + g->WidthAt(st.From);
      if (grown > available) continue;
      total = grown;
      levels[st.Group] = st.From;
    }
  // Room left over goes to galleries that their group's step left with
  // fewer columns than they have, first group first.
  std::vector<int> galleryColumns(groups.size(), 0);
  for (int i = 0; i < groups.size() && total < available; ++i) {
    TXqvRibbonGroupView* g = groups.at(i);
    const int base = g->WidthAt(levels[i]);
    // The offer is the room still free, so the total cannot pass the available width, and the next
    // group is offered what this one left.
    const int columns = g->GalleryColumnsWithin(levels[i], available - total);
    if (columns <= 0) continue;
    galleryColumns[i] = columns;
    total += g->WidthAt(levels[i], columns) - base;
  }
  int x = kPageMargin;
  for (int i = 0; i < groups.size(); ++i) {
    TXqvRibbonGroupView* g = groups.at(i);
    // The reduction is applied before the geometry because it may rebuild the group's contents.
    // WidthAt answers with the same figure the levels were chosen by.
    g->SetReduction(levels[i], galleryColumns[i]);
    const int w = g->WidthAt(levels[i], galleryColumns[i]);
    g->setGeometry(x, kPageMargin, w, std::max(0, height() - 2 * kPageMargin - 1));
    x += w;
  }
  FLayingOut = false;
}

QSize TXqvRibbonPage::sizeHint() const { return QSize(childrenRect().right() + 1 + kPageMargin, kPageHeight); }

// The page never holds the window wider: its groups step down instead.
QSize TXqvRibbonPage::minimumSizeHint() const { return QSize(0, kPageHeight); }

void TXqvRibbonPage::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  Relayout();
}

void TXqvRibbonPage::showEvent(QShowEvent* aEvent) {
  QWidget::showEvent(aEvent);
  // Measured before the page was shown, the groups may not have had their
  // style yet.
  for (TXqvRibbonGroupView* g : PageGroups(this)) g->ForgetWidths();
  Relayout();
}

// The page has no layout of its own, so the request posted when a group's size hint changes
// arrives here. Only groups whose hint differs from the remembered width lose their measurements.
// Once widths agree again, SetReduction returns without rebuilding, and the exchange comes to
// rest.
bool TXqvRibbonPage::event(QEvent* aEvent) {
  if (aEvent->type() == QEvent::LayoutRequest) {
    // A group's items changed their size (a caption, an item shown or
    // hidden): that group is measured again.
    for (TXqvRibbonGroupView* g : PageGroups(this))
      if (!g->isHidden() && g->sizeHint().width() != g->WidthAt(g->Reduction(), g->GalleryColumns())) g->ForgetWidths();
    Relayout();
  }
  return QWidget::event(aEvent);
}

void TXqvRibbonPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), PageColor(palette()));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, height() - 1, width(), height() - 1);
}

TXqvRibbonGroupView::TXqvRibbonGroupView(TXqvBar* aBar, QWidget* aParent, bool aInPopup)
    : QWidget(aParent), FBar(aBar), FInPopup(aInPopup) {
  // The view shares the bar's object name, and the names of the caption button, the collapsed
  // button and its menu are derived from it.
  setObjectName(aBar->objectName());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 1, 4, 1);
  layout->setSpacing(0);
  FContent = new QWidget(this);
  FContent->setFixedHeight(68);
  layout->addWidget(FContent);
  auto* captionRow = new QHBoxLayout();
  captionRow->setContentsMargins(0, 0, 0, 0);
  captionRow->setSpacing(0);
  FCaption = new QLabel(this);
  FCaption->setAlignment(Qt::AlignCenter);
  FCaption->setFixedHeight(18);
  captionRow->addWidget(FCaption, 1);
  FCaptionButton = new QToolButton(this);
  FCaptionButton->setObjectName(aBar->objectName() + QStringLiteral("CaptionButton"));
  FCaptionButton->setAutoRaise(true);
  FCaptionButton->setFocusPolicy(Qt::NoFocus);
  FCaptionButton->setFixedSize(16, 16);
  FCaptionButton->setIconSize(QSize(10, 10));
  connect(FCaptionButton, &QToolButton::clicked, this, [this] {
    if (FBar) FBar->ClickCaptionButton();
  });
  captionRow->addWidget(FCaptionButton, 0, Qt::AlignBottom);
  layout->addLayout(captionRow);
  // Registers for rebuilds when the bar's links change, and below for changes of the bar itself.
  // The destructor takes both back, as they refer to this view.
  aBar->AddLinksView(this);
  FBarChanged = aBar->OnChange().Add([this] { SyncBar(); });
  // Dropped down, the group closes once one of its items ran.
  FManager = aBar->LinksManager();
  if (aInPopup && FManager)
    FExecuted = FManager->OnItemExecuted().Add([this](TXqvBarItem*) {
      // Qt::Popup includes the bit of Qt::Window, so a plain test for non-zero would match every
      // top-level window. Comparing with the full mask closes popups alone.
      if (QWidget* w = window(); w != this && (w->windowFlags() & Qt::Popup) == Qt::Popup) w->close();
    });
  // Build sets the collapsed button, and SyncBar reads it to decide on the caption row, so they
  // run in this order.
  Build();
  SyncBar();
}

TXqvRibbonGroupView::~TXqvRibbonGroupView() {
  if (FBar) {
    FBar->RemoveLinksView(this);
    FBar->OnChange().Remove(FBarChanged);
  }
  // The handler is present only for a view in a popup, and a manager that is being destroyed is
  // left alone.
  if (FExecuted && FManager && !FManager->IsDestroying()) FManager->OnItemExecuted().Remove(FExecuted);
}

void TXqvRibbonGroupView::changeEvent(QEvent* aEvent) {
  QWidget::changeEvent(aEvent);
  // The caption's colour is mixed from the palette and the button's icon is painted with it;
  // neither follows a palette change by itself. A font or style change alters text sizes instead,
  // so there the measured widths are dropped.
  if (aEvent->type() == QEvent::PaletteChange) SyncBar();
  if (aEvent->type() == QEvent::FontChange || aEvent->type() == QEvent::StyleChange) ForgetWidths();
}

void TXqvRibbonGroupView::SyncBar() {
  // The caption a little lighter than the items.
  QPalette captionPalette = palette();
  captionPalette.setColor(QPalette::WindowText,
                          Mix(palette().color(QPalette::WindowText), palette().color(QPalette::Window), 0.3));
  FCaption->setPalette(captionPalette);
  if (!FBar || XqvIsRetired(this)) return;
  // A new caption can change the group's width at each reduction that shows it. In the collapsed
  // state the text sits on the button, which Build has to make again.
  if (FCaption->text() != FBar->Caption()) {
    FCaption->setText(FBar->Caption());
    ForgetWidths();
    if (FCollapsedButton) Build();
  }
  const bool collapsed = !FCollapsedButton.isNull();
  FCaption->setVisible(!collapsed);
  FCaptionButton->setVisible(FBar->HasCaptionButton() && !collapsed);
  FCaptionButton->setIcon(QIcon(CaptionButtonPixmap(palette().color(QPalette::WindowText))));
  const QString tip = FBar->CaptionButtonScreenTip() ? FBar->CaptionButtonScreenTip()->Description() : QString();
  FCaptionButton->setToolTip(FBar->HasCaptionButton() ? XqvScreenTipHtml(FBar->CaptionButtonHint(), tip) : QString());
  if (FInPopup) return;
  // A child nobody has shown or hidden yet follows its parent. The second test makes the first
  // pass set the state explicitly even when it already agrees with the bar, so a hidden bar does
  // not appear along with the page.
  if (isHidden() == FBar->IsVisible() || !testAttribute(Qt::WA_WState_ExplicitShowHide)) {
    setVisible(FBar->IsVisible());
    if (auto* page = dynamic_cast<TXqvRibbonPage*>(parentWidget())) page->Relayout();
  }
}

void TXqvRibbonGroupView::RebuildFromLinks() {
  ForgetWidths();
  Build();
}

// A width of -1 marks a reduction as not measured; WidthAt fills it in when next asked.
void TXqvRibbonGroupView::ForgetWidths() {
  std::fill(std::begin(FWidths), std::end(FWidths), -1);
  FGalleryWidths.clear();
}

TXqvGroupReduction TXqvRibbonGroupView::MaxReduction() const {
  // Inside a popup the group is shown in full and nothing may shrink it; SetReduction and WidthAt
  // enforce the same.
  if (FInPopup) return TXqvGroupReduction::grFull;
  return TXqvGroupReduction::grCollapsed;
}

void TXqvRibbonGroupView::SetReduction(TXqvGroupReduction aReduction, int aGalleryColumns) {
  if (FInPopup) aReduction = TXqvGroupReduction::grFull;
  // The count is limited before the comparison, so a request for more columns than are held back
  // counts as unchanged if the limit is already in force. Returning early spares a rebuild that
  // would replace the item views, one of which may hold the focus.
  aGalleryColumns = std::max(0, std::min(aGalleryColumns, GalleryColumnsHeld(aReduction)));
  if (FReduction == aReduction && FGalleryColumns == aGalleryColumns) return;
  FReduction = aReduction;
  FGalleryColumns = aGalleryColumns;
  Build();
  SyncBar();
}

// Gives the group's width at any reduction without changing what is on screen. Results are
// remembered: those without extra gallery columns in an array by reduction, the others in a map
// whose key packs both numbers, so reduction 1 with 2 columns is 65536 + 2 = 65538. Page layout
// asks many times per resize, and a miss can build a whole set of item views.
int TXqvRibbonGroupView::WidthAt(TXqvGroupReduction aReduction, int aGalleryColumns) {
  if (FInPopup) aReduction = TXqvGroupReduction::grFull;
  aGalleryColumns = std::max(0, std::min(aGalleryColumns, GalleryColumnsHeld(aReduction)));
  const quint32 key = (quint32(aReduction) << 16) | quint32(aGalleryColumns);
  const int known = aGalleryColumns == 0 ? FWidths[int(aReduction)] : FGalleryWidths.value(key, -1);
  if (known >= 0) return known;
  int measured;
  // The state asked for is the one on screen, so the live layout can answer.
  if (aReduction == FReduction && aGalleryColumns == FGalleryColumns) {
    measured = sizeHint().width();
  } else {
    // Measured on a copy of the items that is never shown: the shown ones
    // (one may hold the focus) stay as they are.
    QWidget probe(this);
    // As a child the probe takes over this view's font and style, which the measurement depends
    // on. It goes out of scope with its item views at the end of the block, and ItemViews never
    // sees them because it looks inside FContent.
    probe.hide();
    const bool collapsed = Fill(&probe, aReduction, aGalleryColumns) != nullptr;
    measured = GroupWidth(probe.layout() ? probe.layout()->sizeHint().width() : 0, !collapsed);
  }
  if (aGalleryColumns == 0)
    FWidths[int(aReduction)] = measured;
  else
    FGalleryWidths.insert(key, measured);
  return measured;
}

// Columns a gallery keeps at a reduction before spare room is handed out. With 5 columns: 5 at
// full, 2 at small, 1 at anything narrower.
int TXqvRibbonGroupView::GalleryLimit(TXqvGroupReduction aReduction, int aColumns) const {
  switch (aReduction) {
    case TXqvGroupReduction::grFull:
      return aColumns;
    case TXqvGroupReduction::grSmall:
      return std::max(1, aColumns / 2);
    default:
      return 1;
  }
}

// The most extra columns that could still be given back at this reduction. With galleries of 6 and
// 4 columns at small, 3 and 2 are held back, and the answer is 3. Full has nothing to give back,
// and collapsed shows no gallery, so both answer 0.
int TXqvRibbonGroupView::GalleryColumnsHeld(TXqvGroupReduction aReduction) const {
  if (!FBar || FInPopup || aReduction == TXqvGroupReduction::grFull || aReduction == TXqvGroupReduction::grCollapsed)
    return 0;
  int held = 0;
  for (int i = 0; i < FBar->LinkCount(); ++i) {
    const TXqvItemLink& link = FBar->Link(i);
    auto* gallery = dynamic_cast<TXqvGalleryItem*>(link.Item.data());
    if (!gallery || !link.Visible || gallery->IsCollapsed()) continue;
    const int columns = std::max(1, gallery->InRibbonColumnCount());
    // The largest need decides, not the sum: one extra count is offered to all galleries of the
    // group, and Fill caps it at each gallery's own column count.
    held = std::max(held, columns - GalleryLimit(aReduction, columns));
  }
  return held;
}

// Tries the largest count first and goes down until the added width fits, so the answer is the
// most columns the room can take, or 0.
int TXqvRibbonGroupView::GalleryColumnsWithin(TXqvGroupReduction aReduction, int aRoom) {
  const int held = GalleryColumnsHeld(aReduction);
  if (held <= 0 || aRoom <= 0) return 0;
  const int base = WidthAt(aReduction);
  // Widths are measured once per count; the first columns may cost
  // nothing while the caption is wider than the items.
  int columns = held;
  while (columns > 0 && WidthAt(aReduction, columns) - base > aRoom) --columns;
  return columns;
}

int TXqvRibbonGroupView::GroupWidth(int aContentWidth, bool isCaptionShown) const {
  // The items' row, or the caption when it is wider.
  int w = aContentWidth;
  if (isCaptionShown && FBar) {
    // A caption 70 wide with a caption button needs 70 + 8 + 16 + 2 = 96. If the items are 60
    // wide, the group becomes 96 + 3 + 4 = 103. The bar is asked about the button, not the
    // widget's visibility, because the caption row may be hidden at present while another
    // reduction is measured.
    int caption = FCaption->fontMetrics().horizontalAdvance(FBar->Caption()) + 8;
    if (FBar->HasCaptionButton()) caption += FCaptionButton->width() + 2;
    w = std::max(w, caption);
  }
  const QMargins m = layout()->contentsMargins();
  return w + m.left() + m.right();
}

QSize TXqvRibbonGroupView::sizeHint() const {
  const int content = FContent->layout() ? FContent->layout()->sizeHint().width() : 0;
  const QMargins m = layout()->contentsMargins();
  const bool collapsed = !FCollapsedButton.isNull();
  // The height is the same in both states: 68 + 18 + 2 when open and 86 + 0 + 2 when collapsed, so
  // groups of either kind line up.
  return QSize(GroupWidth(content, !collapsed), FContent->height() + (collapsed ? 0 : 18) + m.top() + m.bottom());
}

namespace {

// The first large image among a group's items (a collapsed group shows it).
QIcon GroupIcon(const TXqvBar* aBar) {
  for (int i = 0; i < aBar->LinkCount(); ++i) {
    const TXqvItemLink& link = aBar->Link(i);
    // Hidden links and hidden items do not lend their picture. If no item has one, the button gets
    // a null icon.
    if (!link.Item || !link.Visible || !link.Item->IsVisible()) continue;
    const QIcon icon = XqvItemIcon(link.Item, true);
    if (!icon.isNull()) return icon;
  }
  return QIcon();
}

}  // namespace

void TXqvRibbonGroupView::Build() {
  // Refills the visible content for the current reduction. The collapsed button returned by Fill,
  // or null, is what the rest of the class takes as the sign of being collapsed.
  FCollapsedButton = Fill(FContent, FReduction, FGalleryColumns);
  FContent->setFixedHeight(FCollapsedButton ? 68 + 18 : 68);
  FCaption->setVisible(!FCollapsedButton);
  FContent->updateGeometry();
  updateGeometry();
}

// Lays the bar's items out in the given widget, which is either the visible content or a measuring
// probe. It therefore writes no state of the view and hands the collapsed button back instead.
// Large items stand alone, small ones stack in columns of three.
QToolButton* TXqvRibbonGroupView::Fill(QWidget* aContent, TXqvGroupReduction aReduction, int aGalleryColumns) {
  // A widget accepts a new layout only after the old one is gone. Deleting a layout leaves its
  // widgets alive, so the item views are retired separately.
  delete aContent->layout();
  for (QWidget* w : aContent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) XqvRetireWidget(w);
  if (aReduction == TXqvGroupReduction::grCollapsed && !FInPopup) return FillCollapsed(aContent);
  auto* row = new QHBoxLayout(aContent);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  if (!FBar) return nullptr;
  const TXqvItemViewStyle smallStyle =
      aReduction == TXqvGroupReduction::grGlyphs ? TXqvItemViewStyle::SmallGlyph : TXqvItemViewStyle::Small;
  QVBoxLayout* column = nullptr;
  int rows = 0;
  bool any = false;
  bool separator = false;
  for (int i = 0; i < FBar->LinkCount(); ++i) {
    const TXqvItemLink& link = FBar->Link(i);
    TXqvBarItem* item = link.Item.data();
    if (!item || !link.Visible) continue;
    // A separator item starts a group, as the flag does.
    if (item->Kind() == TXqvBarItemKind::Separator) {
      separator = true;
      continue;
    }
    // Several separators in a row set the same flag and give a single line. Through the test on
    // any, a separator ahead of the first shown item draws nothing.
    const bool beginsGroup = link.BeginGroup || separator;
    separator = false;
    if (beginsGroup && any) {
      auto* line = new QFrame(aContent);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      row->addWidget(line);
      column = nullptr;
    }
    const bool gallery = item->Kind() == TXqvBarItemKind::Gallery;
    const bool inRibbonGallery = gallery && !static_cast<TXqvGalleryItem*>(item)->IsCollapsed();
    // An open gallery takes the large form at every reduction and gives up columns instead. Other
    // items are large only at full size, and only if they ask for it and are of a kind listed
    // here.
    const bool large = inRibbonGallery ||
                       (aReduction == TXqvGroupReduction::grFull && item->IsLarge() &&
                        (item->Kind() == TXqvBarItemKind::Button || item->Kind() == TXqvBarItemKind::SubItem || gallery));
    if (large) {
      if (QWidget* view = XqvCreateItemView(item, TXqvItemViewStyle::Large, aContent)) {
        // A gallery short of room shows fewer columns.
        if (auto* g = dynamic_cast<TXqvInRibbonGalleryView*>(view)) {
          const int columns = std::max(1, static_cast<TXqvGalleryItem*>(item)->InRibbonColumnCount());
          // A gallery of 6 columns at small with 1 extra column gets min(6, 3 + 1) = 4. At full
          // size 0 is passed in place of a limit.
          g->SetColumnLimit(aReduction == TXqvGroupReduction::grFull
                                ? 0
                                : std::min(columns, GalleryLimit(aReduction, columns) + aGalleryColumns));
        }
        row->addWidget(view, 0, Qt::AlignTop);
        any = true;
      }
      // Small items after a large one start a new column to its right instead of continuing the
      // one before it.
      column = nullptr;
      continue;
    }
    QWidget* view = XqvCreateItemView(item, smallStyle, aContent);
    if (!view) continue;
    // The content's height holds three small rows: seven small items in sequence give columns of
    // 3, 3 and 1.
    if (!column || rows == 3) {
      if (column) column->addStretch(1);
      column = new QVBoxLayout();
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(1);
      row->addLayout(column);
      rows = 0;
    }
    column->addWidget(view, 0, Qt::AlignLeft);
    ++rows;
    any = true;
  }
  // Small columns fill from the top.
  for (int i = 0; i < row->count(); ++i)
    if (auto* c = dynamic_cast<QVBoxLayout*>(row->itemAt(i)->layout())) c->addStretch(1);
  return nullptr;
}

QToolButton* TXqvRibbonGroupView::FillCollapsed(QWidget* aContent) {
  auto* row = new QHBoxLayout(aContent);
  row->setContentsMargins(0, 0, 0, 0);
  // The button takes the caption's band too.
  auto* button = new QToolButton(aContent);
  button->setObjectName(objectName() + QStringLiteral("Collapsed"));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setIconSize(QSize(32, 32));
  button->setMinimumWidth(44);
  button->setFixedHeight(68 + 18 - 4);
  button->setPopupMode(QToolButton::InstantPopup);
  if (FBar) {
    button->setText(XqvTwoLineCaption(FBar->Caption(), button->fontMetrics()));
    button->setIcon(GroupIcon(FBar));
    button->setToolTip(XqvScreenTipHtml(FBar->Caption(), QString()));
  }
  // The menu belongs to the button and goes with it when the content is refilled or a probe ends.
  auto* menu = new QMenu(button);
  menu->setObjectName(objectName() + QStringLiteral("DropDown"));
  connect(menu, &QMenu::aboutToShow, this, [this, menu] {
    // The contents are made fresh at each opening. Clearing deletes the previous widget action,
    // which owns the group view set as its default widget. The new view shows the same bar in
    // popup mode, hence at full size whatever the page's reduction.
    menu->clear();
    if (!FBar) return;
    auto* action = new QWidgetAction(menu);
    auto* view = new TXqvRibbonGroupView(FBar, nullptr, true);
    view->setAutoFillBackground(true);
    action->setDefaultWidget(view);
    menu->addAction(action);
    FDropped = view;
  });
  button->setMenu(menu);
  row->addWidget(button, 0, Qt::AlignTop);
  return button;
}

void TXqvRibbonGroupView::DropDown() {
  if (!FCollapsedButton) return;
  // showMenu returns only after the menu has closed, so statements after a call to DropDown run
  // when the group is shut again.
  FCollapsedButton->showMenu();
}

QList<QWidget*> TXqvRibbonGroupView::ItemViews() const {
  QList<QWidget*> views;
  // Direct children only, so widgets nested inside an item view are not taken for items. Separator
  // lines have no item and fall out as well.
  for (QWidget* w : FContent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (XqvItemOfView(w) && !XqvIsRetired(w)) views.append(w);
  return views;
}

QWidget* TXqvRibbonGroupView::ItemView(const TXqvBarItem* aItem) const {
  for (QWidget* w : ItemViews())
    if (XqvItemOfView(w) == aItem) return w;
  return nullptr;
}

void TXqvRibbonGroupView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(palette().color(QPalette::Mid));
  if (!FInPopup) p.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

void TXqvRibbonGroupView::contextMenuEvent(QContextMenuEvent* aEvent) {
  // No item is passed, so the menu offers the entries about the ribbon as a whole.
  if (TXqvRibbon* ribbon = XqvRibbonOf(this)) ribbon->ShowContextMenu(nullptr, false, aEvent->globalPos());
}

// --- TXqvRibbon ----------------------------------------------------------------

TXqvRibbon::TXqvRibbon(TXqvBarManager* aManager, QWidget* aParent) : QWidget(aParent), FManager(aManager) {
  setObjectName(QStringLiteral("barRibbon"));
  // Its menus, galleries, edits and command box act on the editor last
  // worked in.
  XqvMarkCommandSurface(this);
  FLayout = new QVBoxLayout(this);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  FStrip = new TXqvRibbonTabStrip(this);
  FLayout->addWidget(FStrip);

  // The strip's buttons and the search box are children of the strip but in no layout;
  // TXqvRibbonTabStrip::Relayout sets their geometry.
  FAppButton = new QToolButton(FStrip);
  FAppButton->setObjectName(QStringLiteral("ribbonApplicationButton"));
  FAppButton->setText(QStringLiteral("File"));
  FAppButton->setFocusPolicy(Qt::NoFocus);
  FAppButton->setAutoFillBackground(true);
  connect(FAppButton, &QToolButton::clicked, this, [this] {
    HideKeyTips();
    ToggleBackstage();
  });

  FMinimizeButton = new QToolButton(FStrip);
  FMinimizeButton->setObjectName(QStringLiteral("ribbonMinimize"));
  FMinimizeButton->setAutoRaise(true);
  FMinimizeButton->setFocusPolicy(Qt::NoFocus);
  FMinimizeButton->setArrowType(Qt::UpArrow);
  FMinimizeButton->setToolTip(QStringLiteral("Minimize the Ribbon"));
  connect(FMinimizeButton, &QToolButton::clicked, this, [this] { SetMinimized(!FMinimized); });

  FHelpButton = new QToolButton(FStrip);
  FHelpButton->setObjectName(QStringLiteral("ribbonHelp"));
  FHelpButton->setAutoRaise(true);
  FHelpButton->setFocusPolicy(Qt::NoFocus);
  FHelpButton->setText(QStringLiteral("?"));
  FHelpButton->setToolTip(QStringLiteral("Help"));
  connect(FHelpButton, &QToolButton::clicked, this, [this] { FOnHelp.Invoke(this); });

  FSearchBox = new QLineEdit(FStrip);
  FSearchBox->setObjectName(QStringLiteral("ribbonSearchBox"));
  FSearchBox->setClearButtonEnabled(true);
  FSearchBox->setMaximumWidth(204);
  FSearchModel = new QStandardItemModel(this);
  FSearchCompleter = new QCompleter(FSearchModel, this);
  // The model already holds exactly the hits of Search. The completer's own prefix matching would
  // drop those that match in the middle of a caption or apart from accents.
  FSearchCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  FSearchCompleter->setMaxVisibleItems(12);
  // Only the completer's popup and its signals: the box keeps the typed
  // text (a completer set on the box would write the chosen line into it).
  FSearchCompleter->setWidget(FSearchBox);
  // textEdited fires for typing but not for setText or clear, so emptying the box from code starts
  // no search.
  connect(FSearchBox, &QLineEdit::textEdited, this, [this](const QString& aText) { UpdateSearch(aText); });
  // Enter (or a click) on a hit: only that hit runs, and only when it is
  // available; otherwise the list opens again and the hit says why.
  connect(FSearchCompleter, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& aIndex) { ActivateSearchHit(aIndex.row()); });
  // The editor the box was entered from gets the focus back when a hit
  // runs or the box is left with Escape.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* anOld, QWidget* aNew) {
    // Focus that comes from another part of the ribbon is not remembered, so the way back leads to
    // where the user was before touching the ribbon.
    if (aNew == FSearchBox && anOld && !isAncestorOf(anOld)) FSearchReturnFocus = anOld;
  });
  FSearchBox->installEventFilter(this);

  FPageHost = new QStackedWidget(this);
  FPageHost->setObjectName(QStringLiteral("ribbonPages"));
  FPageHost->setFixedHeight(kPageHeight);
  FLayout->addWidget(FPageHost);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Running any item of the manager closes a popped-up page, whether or not the item was on it.
  FExecutedHandler = FManager->OnItemExecuted().Add([this](TXqvBarItem*) { ClosePagePopup(); });
  // Key tips must react to Alt and F10 whichever widget has the focus, so the filter sits on the
  // application; eventFilter narrows it to the ribbon's own windows.
  qApp->installEventFilter(this);
  UpdateColors();
}

TXqvRibbon::~TXqvRibbon() {
  qApp->removeEventFilter(this);
  FKeyTips.Clear();
  // A bar can outlive the ribbon, and its handler would then call into a strip that is gone.
  for (const auto& h : FTabAreaHandlers)
    if (h.first) h.first->OnLinksChanged().Remove(h.second);
  if (FManager && !FManager->IsDestroying()) FManager->OnItemExecuted().Remove(FExecutedHandler);
}

TXqvRibbonTab* TXqvRibbon::AddTab(const QString& aName, const QString& aCaption, const QString& aKeyTip) {
  auto* tab = new TXqvRibbonTab(this, aName, aCaption, aKeyTip);
  // The page must exist before TabsChanged, which may make this tab active and show its page. The
  // first shown tab becomes active in that way.
  tab->FPage = new TXqvRibbonPage(tab, FPageHost);
  FPageHost->addWidget(tab->FPage);
  FTabs.append(tab);
  TabsChanged();
  return tab;
}

TXqvRibbonTab* TXqvRibbon::Tab(const QString& aName) const {
  for (TXqvRibbonTab* t : FTabs)
    if (t->objectName() == aName) return t;
  return nullptr;
}

// Tabs without a context come first, then those of each context in the order the contexts were
// added. Adding A, X with a context, and B gives A, B, X. Painting and tab widths depend on a
// context's tabs being neighbours.
QList<TXqvRibbonTab*> TXqvRibbon::ShownTabs() const {
  QList<TXqvRibbonTab*> tabs;
  for (TXqvRibbonTab* t : FTabs)
    if (!t->Context() && t->IsShown()) tabs.append(t);
  for (TXqvRibbonContext* c : FContexts)
    for (TXqvRibbonTab* t : FTabs)
      if (t->Context() == c && t->IsShown()) tabs.append(t);
  return tabs;
}

void TXqvRibbon::SetActiveTab(TXqvRibbonTab* aTab) {
  // A hidden tab is refused and the present one stays. Null is accepted and means that no tab is
  // active.
  if (aTab && !aTab->IsShown()) return;
  const bool changed = FActive != aTab;
  FActive = aTab;
  if (aTab) FPageHost->setCurrentWidget(aTab->FPage);
  FStrip->update();
  // Raised after the page has been switched, and not when the active tab is set again.
  if (changed) FOnTabChanged.Invoke(aTab);
}

TXqvRibbonContext* TXqvRibbon::AddContext(const QString& aName, const QString& aCaption, const QColor& aColor) {
  auto* c = new TXqvRibbonContext(this, aName, aCaption, aColor);
  FContexts.append(c);
  TabsChanged();
  return c;
}

// The meeting point for every change of tabs or contexts: it replaces an active tab that is no
// longer shown, hides the page area when there is nothing to show, and recomputes the strip.
void TXqvRibbon::TabsChanged() {
  const QList<TXqvRibbonTab*> shown = ShownTabs();
  if (!FActive || !FActive->IsShown()) {
    // A hidden context gives the page back to the first tab.
    TXqvRibbonTab* next = shown.isEmpty() ? nullptr : shown.first();
    if (next != FActive) SetActiveTab(next);
  }
  FPageHost->setVisible(!FMinimized && !shown.isEmpty());
  FStrip->Relayout();
  FStrip->updateGeometry();
  // The tips are placed over rectangles of the strip that may just have moved, so visible ones are
  // built again at their level.
  if (FKeyTipLevel > 0) BuildKeyTips(FKeyTipLevel);
}

void TXqvRibbon::TabClicked(TXqvRibbonTab* aTab) {
  // The tips belong to the tab that was active before the click, so they go first.
  HideKeyTips();
  SetActiveTab(aTab);
  if (FMinimized) PopupPage();
}

QRect TXqvRibbon::TabRect(const TXqvRibbonTab* aTab) const { return FStrip->TabRect(aTab); }

QWidget* TXqvRibbon::ItemView(const TXqvBarItem* aItem, const TXqvRibbonTab* aTab) const {
  const TXqvRibbonTab* tab = aTab ? aTab : FActive.data();
  if (!tab) return nullptr;
  // Searches one page. A group that is collapsed holds just its button, so its items have no view
  // there and the result can be null for an item that is on the tab.
  for (TXqvRibbonGroupView* g : XqvFindViews<TXqvRibbonGroupView>(tab->Page()))
    if (QWidget* v = g->ItemView(aItem)) return v;
  return nullptr;
}

void TXqvRibbon::SetApplicationButtonText(const QString& aText) {
  FAppButton->setText(aText);
  if (FBackstage) FBackstage->SetBackText(aText);
  FStrip->Relayout();
}

void TXqvRibbon::SetBackstageView(TXqvBackstageView* aView) {
  FBackstage = aView;
  if (aView) aView->SetBackText(FAppButton->text());
}

void TXqvRibbon::ToggleBackstage() {
  // The event comes before FBackstage is read, so a handler may still create and set the backstage
  // on the first click.
  FOnAppButton.Invoke(this);
  if (!FBackstage) return;
  if (FBackstage->IsShown()) FBackstage->CloseUp();
  else FBackstage->Popup(window());
}

void TXqvRibbon::AddTabAreaToolbar(TXqvBar* aBar) {
  if (!aBar) return;
  auto* view = new TXqvToolbarView(aBar, TXqvItemViewStyle::Small, FStrip);
  view->setObjectName(aBar->objectName());
  FTabAreaViews.append(view);
  // New or removed links change the toolbar's width, and the neighbours have to move with it.
  FTabAreaHandlers.append({aBar, aBar->OnLinksChanged().Add([this] { FStrip->Relayout(); })});
  // A child created under a visible parent starts hidden, and Relayout skips hidden toolbars, so
  // the view is shown first.
  view->show();
  FStrip->Relayout();
}

void TXqvRibbon::SetQuickAccessToolbar(TXqvBar* aBar) {
  if (FQatView) {
    FLayout->removeWidget(FQatView);
    // The view is the ribbon's and is deleted; the bar it showed is not. A null bar leaves the
    // ribbon without a quick access view.
    delete FQatView;
    FQatView = nullptr;
  }
  FQat = aBar;
  if (aBar) {
    FQatView = new TXqvToolbarView(aBar, TXqvItemViewStyle::QuickAccess, this);
    FQatView->setObjectName(aBar->objectName());
    FQatView->setAutoFillBackground(true);
  }
  PlaceQuickAccess();
}

void TXqvRibbon::SetQuickAccessPosition(TXqvQuickAccessPosition aPosition) {
  if (FQatPosition == aPosition) return;
  FQatPosition = aPosition;
  PlaceQuickAccess();
}

void TXqvRibbon::SetQuickAccessVisible(bool aVisible) {
  FQatVisible = aVisible;
  PlaceQuickAccess();
}

// Takes the view out of the layout and puts it back at the top, or at the end below the page.
// Visible key tips are built again since the buttons have moved.
void TXqvRibbon::PlaceQuickAccess() {
  if (!FQatView) return;
  FLayout->removeWidget(FQatView);
  if (FQatPosition == TXqvQuickAccessPosition::qtpAboveRibbon) FLayout->insertWidget(0, FQatView);
  else FLayout->addWidget(FQatView);
  FQatView->setVisible(FQatVisible);
  if (FKeyTipLevel > 0) BuildKeyTips(FKeyTipLevel);
}

void TXqvRibbon::SetMinimized(bool aMinimized) {
  if (FMinimized == aMinimized) return;
  FMinimized = aMinimized;
  // Hiding the popup runs eventFilter at once, which puts the page host back and sets its
  // visibility from FMinimized. The flag must therefore already hold its new value, and the
  // visibility set next applies to a host that is back in the ribbon.
  ClosePagePopup();
  FPageHost->setVisible(!FMinimized && !ShownTabs().isEmpty());
  FMinimizeButton->setArrowType(FMinimized ? Qt::DownArrow : Qt::UpArrow);
  FMinimizeButton->setToolTip(FMinimized ? QStringLiteral("Expand the Ribbon") : QStringLiteral("Minimize the Ribbon"));
  FStrip->update();
  updateGeometry();
}

void TXqvRibbon::PopupPage() {
  if (!FMinimized || !FActive) return;
  // With the page already popped up, SetActiveTab has switched the page inside the popup, and
  // nothing more is needed.
  if (IsPagePoppedUp()) return;
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setObjectName(QStringLiteral("ribbonPagePopup"));
  popup->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  // The page host itself moves into the popup, so the group views stay the same objects and keep
  // their state. It must return before the popup is deleted, or it would be deleted along with it.
  FLayout->removeWidget(FPageHost);
  FPageHost->setParent(popup);
  layout->addWidget(FPageHost);
  FPageHost->show();
  FPagePopup = popup;
  // Whatever closes the popup, a click outside included, hides it. The filter waits for that one
  // event to bring the page host home.
  popup->installEventFilter(this);
  popup->setGeometry(QRect(FStrip->mapToGlobal(QPoint(0, FStrip->height())), QSize(width(), kPageHeight)));
  popup->show();
  FStrip->update();
}

void TXqvRibbon::ClosePagePopup() {
  // Hiding is all that is needed here; eventFilter does the rest when the hide event arrives.
  if (FPagePopup && FPagePopup->isVisible()) FPagePopup->hide();
}

void TXqvRibbon::SetHelpButtonVisible(bool aVisible) {
  FHelpButton->setVisible(aVisible);
  FStrip->Relayout();
}

void TXqvRibbon::SetSearchBoxVisible(bool aVisible) {
  FSearchBox->setVisible(aVisible);
  FStrip->Relayout();
}

void TXqvRibbon::SetSearchPrompt(const QString& aPrompt) { FSearchBox->setPlaceholderText(aPrompt); }

void TXqvRibbon::SetSearchWidth(int aWidth) {
  FSearchBox->setMaximumWidth(aWidth);
  FStrip->Relayout();
}

// Every word must occur somewhere in the caption, in any order: "fi sa" finds "Save File". Shown
// tabs are searched first, then the tab-area toolbars, then the backstage, and a command reached
// several times keeps the path of its first match. Disabled commands are listed as well.
QList<TXqvRibbonSearchHit> TXqvRibbon::Search(const QString& aText) const {
  QList<TXqvRibbonSearchHit> hits;
  const QStringList words = SearchKey(aText).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return hits;
  // One command is listed once, however many items show it.
  std::set<const QAction*> seen;
  // Holds the menus on the way down to the present one. Each is taken out again after its walk, so
  // a menu used in two places is visited in both, while a loop stops at once.
  std::set<const void*> walking;
  using TContainers = QList<QPointer<TXqvBarItem>>;
  auto consider = [&](TXqvBarItem* aItem, const QStringList& aPath, const TContainers& aContainers) {
    // Containers that cannot be run themselves are not hits, but the walk still goes into their
    // menus.
    if (!aItem->IsRunnable() || seen.count(aItem->Action())) return;
    const QString key = SearchKey(aItem->Caption());
    if (key.isEmpty() || !std::all_of(words.begin(), words.end(), [&](const QString& w) { return key.contains(w); }))
      return;
    seen.insert(aItem->Action());
    hits.append({aItem, aPath, aContainers});
  };
  std::function<void(const TXqvItemLinks*, const QStringList&, const TContainers&)> walk =
      [&](const TXqvItemLinks* aLinks, const QStringList& aPath, const TContainers& aContainers) {
        // A menu that contains itself is walked once.
        if (!aLinks || walking.count(aLinks)) return;
        walking.insert(aLinks);
        for (int i = 0; i < aLinks->LinkCount(); ++i) {
          const TXqvItemLink& link = aLinks->Link(i);
          TXqvBarItem* item = link.Item.data();
          if (!item || !link.Visible || !item->IsVisible()) continue;
          consider(item, aPath, aContainers);
          QStringList inner = aPath;
          inner.append(item->PlainCaption());
          TContainers containers = aContainers;
          // Remembers the menus a command sits in. If one of them is disabled the user could not
          // reach the command, and Blocker takes that into account.
          containers.append(item);
          if (auto* button = dynamic_cast<TXqvBarButton*>(item); button && button->DropDownMenu())
            walk(button->DropDownMenu(), inner, containers);
          else if (auto* sub = dynamic_cast<TXqvBarSubItem*>(item))
            walk(sub, inner, containers);
          else if (auto* gallery = dynamic_cast<TXqvGalleryItem*>(item))
            walk(gallery->DropDownButtons(), inner, containers);
        }
        walking.erase(aLinks);
      };
  for (TXqvRibbonTab* tab : ShownTabs())
    for (int g = 0; g < tab->GroupCount(); ++g)
      if (TXqvBar* bar = tab->Group(g); bar && bar->IsVisible()) walk(bar, {tab->Caption(), bar->Caption()}, {});
  for (TXqvToolbarView* toolbar : FTabAreaViews)
    if (toolbar->Bar()) walk(toolbar->Bar(), {}, {});
  if (FBackstage)
    for (TXqvBarItem* item : FBackstage->Items())
      if (item->IsVisible()) consider(item, {XqvPlainCaption(FAppButton->text())}, {});
  return hits;
}

bool TXqvRibbonSearchHit::IsAvailable() const { return Item && !Blocker(); }

TXqvBarItem* TXqvRibbonSearchHit::Blocker() const {
  // Goes from the outermost container inward, so the reason shown concerns the first obstacle on
  // the way. The item itself is asked last.
  for (const QPointer<TXqvBarItem>& c : Containers)
    if (c && !c->IsEnabled()) return c;
  return Item && !Item->IsEnabled() ? Item.data() : nullptr;
}

bool TXqvRibbon::RunSearchHit(const TXqvRibbonSearchHit& aHit) {
  // Asked again at the moment of running, because the state may have changed since the list was
  // filled.
  if (!aHit.IsAvailable()) return false;
  aHit.Item->Click();
  return true;
}

QString TXqvRibbon::SearchHitUnavailableReason(const TXqvRibbonSearchHit& aHit) const {
  TXqvBarItem* blocker = aHit.Blocker();
  if (!blocker) return QString();
  // The callback is asked about the blocker, which may be a menu around the command, not the
  // command itself. Without a callback or an answer a general text is used.
  const QString reason = FUnavailableReason ? FUnavailableReason(blocker) : QString();
  return reason.isEmpty() ? QStringLiteral("Not available now.") : reason;
}

void TXqvRibbon::ActivateSearchHit(int aRow) {
  if (aRow < 0 || aRow >= FSearchHits.size()) return;
  // A copy, because the list it comes from is cleared before the command runs.
  const TXqvRibbonSearchHit hit = FSearchHits.at(aRow);
  if (!hit.IsAvailable()) {
    if (QStandardItem* row = FSearchModel->item(aRow)) {
      // The text is built anew from the hit, not added to what the row shows, so pressing Enter
      // repeatedly does not pile up reasons.
      row->setText(SearchRowText(hit) + QStringLiteral("    \u2014 ") + SearchHitUnavailableReason(hit));
      row->setToolTip(SearchHitUnavailableReason(hit));
    }
    // The list closes on Enter before the hit is told: it opens again.
    QTimer::singleShot(0, this, [this, aRow] {
      if (FSearchBox->hasFocus() || FSearchBox->isActiveWindow()) ShowSearchList(aRow);
    });
    return;
  }
  FSearchBox->clear();
  FSearchHits.clear();
  FSearchModel->clear();
  // The command acts where the user was before the box.
  if (FSearchReturnFocus) FSearchReturnFocus->setFocus(Qt::OtherFocusReason);
  RunSearchHit(hit);
}

QString TXqvRibbon::SearchRowText(const TXqvRibbonSearchHit& aHit) const {
  return aHit.Item->PlainCaption() + QStringLiteral("    ") + aHit.Path.join(QStringLiteral(" > "));
}

void TXqvRibbon::ShowSearchList(int aCurrentRow) {
  QAbstractItemView* list = FSearchCompleter->popup();
  // Wide enough for the hits and their paths.
  int width = std::max(FSearchBox->width(), 320);
  const QFontMetrics fm(list->font());
  for (int r = 0; r < FSearchModel->rowCount(); ++r)
    width = std::max(width, fm.horizontalAdvance(FSearchModel->item(r)->text()) + 16 + 40);
  if (const QScreen* screen = FSearchBox->screen()) width = std::min(width, screen->availableGeometry().width() / 2);
  // Moves a list wider than the box to the left so that their right edges meet: a box of 204 and a
  // list of 320 give x = -116. The box sits near the right end of the strip, where a list growing
  // to the right would run out of room.
  const int x = std::min(0, FSearchBox->width() - width);
  FSearchCompleter->complete(QRect(x, 0, width, FSearchBox->height()));
  // Set after complete, which opens the list; the row then stands ready for Enter.
  if (aCurrentRow >= 0 && aCurrentRow < FSearchModel->rowCount())
    list->setCurrentIndex(FSearchCompleter->completionModel()->index(aCurrentRow, 0));
}

void TXqvRibbon::UpdateSearch(const QString& aText) {
  FSearchHits = Search(aText);
  FSearchModel->clear();
  const QColor unavailable = palette().color(QPalette::Disabled, QPalette::Text);
  // One row is added per hit in the same order, so a row number is also the index into
  // FSearchHits. ActivateSearchHit depends on that.
  for (const TXqvRibbonSearchHit& hit : FSearchHits) {
    // Unavailable hits are listed, greyed, and can be reached by the keys.
    auto* row = new QStandardItem(XqvItemIcon(hit.Item, false), SearchRowText(hit));
    row->setData(hit.Item->PlainCaption(), Qt::UserRole + 1);
    row->setData(hit.Path, Qt::UserRole + 2);
    row->setData(hit.IsAvailable(), Qt::UserRole + 3);
    if (!hit.IsAvailable()) row->setForeground(unavailable);
    row->setEditable(false);
    FSearchModel->appendRow(row);
  }
  if (FSearchHits.isEmpty()) {
    FSearchCompleter->popup()->hide();
    return;
  }
  ShowSearchList(0);
}

void TXqvRibbon::FillContextMenu(QMenu* aMenu, TXqvBarItem* aItem, bool isQuickAccessLink) {
  // The menu stays open while the program runs on, and the item may be destroyed meanwhile, so the
  // actions hold a guarded pointer and test it when triggered.
  QPointer<TXqvBarItem> item(aItem);
  if (FQat && aItem && aItem->Kind() != TXqvBarItemKind::Separator) {
    if (isQuickAccessLink) {
      QAction* remove = aMenu->addAction(QStringLiteral("Remove from Quick Access Toolbar"));
      remove->setObjectName(QStringLiteral("actnRibbonQatRemove"));
      connect(remove, &QAction::triggered, this, [this, item] {
        if (FQat && item) FQat->RemoveLink(FQat->IndexOfItem(item));
      });
    } else {
      QAction* add = aMenu->addAction(QStringLiteral("Add to Quick Access Toolbar"));
      add->setObjectName(QStringLiteral("actnRibbonQatAdd"));
      // An item already on the toolbar leaves the action greyed. The action checks once more when
      // triggered, which keeps an item added in between from appearing twice.
      add->setEnabled(FQat->IndexOfItem(aItem) < 0);
      connect(add, &QAction::triggered, this, [this, item] {
        if (FQat && item && FQat->IndexOfItem(item) < 0) FQat->AddLink(item);
      });
    }
    aMenu->addSeparator();
  }
  if (FQat) {
    const bool above = FQatPosition == TXqvQuickAccessPosition::qtpAboveRibbon;
    QAction* position = aMenu->addAction(above ? QStringLiteral("Show Quick Access Toolbar Below the Ribbon")
                                               : QStringLiteral("Show Quick Access Toolbar Above the Ribbon"));
    position->setObjectName(QStringLiteral("actnRibbonQatPosition"));
    connect(position, &QAction::triggered, this, [this, above] {
      SetQuickAccessPosition(above ? TXqvQuickAccessPosition::qtpBelowRibbon
                                   : TXqvQuickAccessPosition::qtpAboveRibbon);
    });
    aMenu->addSeparator();
  }
  QAction* minimize = aMenu->addAction(QStringLiteral("Minimize the Ribbon"));
  minimize->setObjectName(QStringLiteral("actnRibbonMinimize"));
  minimize->setCheckable(true);
  minimize->setChecked(FMinimized);
  connect(minimize, &QAction::triggered, this, [this] { SetMinimized(!FMinimized); });
}

void TXqvRibbon::ShowContextMenu(TXqvBarItem* aItem, bool isQuickAccessLink, const QPoint& aGlobalPos) {
  HideKeyTips();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("ribbonContextMenu"));
  // popup returns at once, so the menu cannot live on the stack; it deletes itself after closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FillContextMenu(menu, aItem, isQuickAccessLink);
  menu->popup(aGlobalPos);
}

QColor TXqvRibbon::ColorBackground() const { return PageColor(palette()); }

TColor TXqvRibbon::GetColorBackground() const {
  const QColor c = ColorBackground();
  // TColor keeps red in the lowest byte, the reverse of the usual RGB notation: red 240, green
  // 245, blue 250 becomes 0xFAF5F0.
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

void TXqvRibbon::UpdateColors() {
  QPalette app = FAppButton->palette();
  // Both roles are set because the style may paint the button with one and the automatic
  // background fill with the other.
  app.setColor(QPalette::Button, palette().color(QPalette::Highlight));
  app.setColor(QPalette::Window, palette().color(QPalette::Highlight));
  app.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
  FAppButton->setPalette(app);
  FAppButton->setBackgroundRole(QPalette::Button);
  if (FQatView) {
    FQatView->setBackgroundRole(QPalette::Window);
  }
  // The ribbon windows read the page colour for the frames they embed.
  setProperty("xqvColorBackground", ColorBackground());
}

void TXqvRibbon::changeEvent(QEvent* aEvent) {
  // The colours are copied out of the palette, so they have to be taken again whenever it changes.
  if (aEvent->type() == QEvent::PaletteChange) {
    UpdateColors();
    update();
  }
  QWidget::changeEvent(aEvent);
}

// --- key tips ------------------------------------------------------------------

void TXqvRibbon::ShowKeyTips() { BuildKeyTips(1); }

void TXqvRibbon::HideKeyTips() {
  // Called on every mouse press in the ribbon's windows, so the usual case of no tips returns
  // right away.
  if (FKeyTipLevel == 0 && FKeyTips.IsEmpty()) return;
  FKeyTipLevel = 0;
  FKeyTipGroup = nullptr;
  FKeyTips.Clear();
}

QStringList TXqvRibbon::ShownKeyTips() const { return FKeyTips.Shown(); }

// Replaces all tips by those of one level. Level 1 covers the application button, quick access,
// tabs, tab-area toolbars and search box. Level 2 covers the groups of the active page, or the
// single group dropped down from a collapsed button. Each tip carries the action that runs when it
// has been typed.
void TXqvRibbon::BuildKeyTips(int aLevel) {
  FKeyTips.Clear();
  FKeyTipLevel = aLevel;
  if (aLevel == 0) return;
  auto add = [this](const QString& aTip, QWidget* aAnchor, const QRect& aRect, bool, std::function<void()> aRun) {
    FKeyTips.Add(aTip, aAnchor, aRect, std::move(aRun));
  };
  if (aLevel == 1) {
    if (!FAppButton->isHidden())
      add(FAppKeyTip, FAppButton, FAppButton->rect(), true, [this] {
        HideKeyTips();
        ToggleBackstage();
        // The backstage's own tips follow.
        if (FBackstage && FBackstage->IsShown()) FBackstage->ShowKeyTips();
      });
    if (FQat && FQatView && FQatView->isVisibleTo(this)) {
      int n = 0;
      for (TXqvBarItem* item : FQat->LinkedItems()) {
        QWidget* view = FQatView->ItemView(item);
        // Quick access items are numbered 1 to 9 in order. Hidden ones use up no number, and from
        // the tenth on there is no tip.
        if (!view || !item->IsVisible() || n >= 9) continue;
        ++n;
        QPointer<QWidget> v(view);
        add(QString::number(n), view, view->rect(), true, [this, v] {
          HideKeyTips();
          if (auto* b = dynamic_cast<TXqvButtonView*>(v.data())) {
            if (b->Item() && (b->Item()->Kind() == TXqvBarItemKind::SubItem))
              QTimer::singleShot(0, b, [b] { b->OpenMenu(true); });
            else if (b->Item()) b->Item()->Click();
          }
        });
      }
    }
    for (TXqvRibbonTab* tab : ShownTabs()) {
      QPointer<TXqvRibbonTab> t(tab);
      add(tab->KeyTip(), FStrip, FStrip->TabRect(tab), true, [this, t] {
        if (!t) return;
        SetActiveTab(t);
        // In a minimized ribbon the page has to be on screen before level 2 is built, as those
        // tips are placed on its widgets.
        if (FMinimized) PopupPage();
        BuildKeyTips(2);
      });
    }
    for (TXqvToolbarView* toolbar : FTabAreaViews)
      for (TXqvBarItem* item : toolbar->Bar() ? toolbar->Bar()->LinkedItems() : QList<TXqvBarItem*>()) {
        QWidget* view = toolbar->ItemView(item);
        if (!view || !item->IsVisible() || !item->IsEnabled()) continue;
        QPointer<TXqvBarItem> it(item);
        add(item->KeyTip(), view, view->rect(), true, [this, it] {
          HideKeyTips();
          if (it) it->Click();
        });
      }
    if (!FSearchBox->isHidden())
      add(FSearchKeyTip, FSearchBox, FSearchBox->rect(), true, [this] {
        HideKeyTips();
        FSearchBox->setFocus(Qt::ShortcutFocusReason);
        FSearchBox->selectAll();
      });
  } else if (FKeyTipGroup) {
    AddGroupKeyTips({FKeyTipGroup.data()});
  } else if (FActive) {
    QList<TXqvRibbonGroupView*> groups;
    for (TXqvRibbonGroupView* g : XqvFindViews<TXqvRibbonGroupView>(FActive->Page()))
      if (g->parentWidget() == FActive->Page()) groups.append(g);
    AddGroupKeyTips(groups);
  }
}

void TXqvRibbon::AddGroupKeyTips(const QList<TXqvRibbonGroupView*>& aGroups) {
  auto add = [this](const QString& aTip, QWidget* aAnchor, const QRect& aRect, std::function<void()> aRun) {
    FKeyTips.Add(aTip, aAnchor, aRect, std::move(aRun));
  };
  // All item tips are collected before any tip is made up for a collapsed group, so a made-up tip
  // cannot take one that an item further on already has.
  QSet<QString> used;
  for (TXqvRibbonGroupView* group : aGroups)
    for (QWidget* view : group->ItemViews())
      if (TXqvBarItem* item = XqvItemOfView(view)) used.insert(item->KeyTip());
  for (TXqvRibbonGroupView* group : aGroups) {
    if (!group->Bar() || !group->Bar()->IsVisible()) continue;
    if (QToolButton* collapsed = group->CollapsedButton()) {
      // A collapsed group drops down with its items' tips: "Z" and the
      // first letters of its caption.
      const QString caption = XqvPlainCaption(group->Bar()->Caption()).toUpper();
      QString tip = QStringLiteral("Z") + caption.left(2).trimmed();
      // A group named "Font" gets "ZFO". If that is taken, "ZF2", "ZF3" and so on are tried until
      // one is free.
      for (int n = 2; used.contains(tip); ++n) tip = QStringLiteral("Z") + caption.left(1) + QString::number(n);
      used.insert(tip);
      QPointer<TXqvRibbonGroupView> g(group);
      add(tip, collapsed, collapsed->rect(), [this, g] {
        HideKeyTips();
        if (!g) return;
        // The drop-down runs a loop of its own; its tips show once it is open.
        QTimer::singleShot(0, g, [this, g] {
          // Queued before DropDown is called, which blocks until the menu closes. This timer
          // therefore fires inside the menu's own loop, when the dropped-down group exists and can
          // be given its tips.
          QTimer::singleShot(0, this, [this, g] {
            if (!g || !g->DroppedDownGroup()) return;
            FKeyTipGroup = g->DroppedDownGroup();
            BuildKeyTips(2);
          });
          g->DropDown();
          // Reached when the drop-down has closed; tips still standing belonged to it.
          HideKeyTips();
        });
      });
      continue;
    }
    for (QWidget* view : group->ItemViews()) {
      TXqvBarItem* item = XqvItemOfView(view);
      if (!item || !item->IsVisible() || !item->IsEnabled()) continue;
      QPointer<QWidget> v(view);
      // On a tall view the tip is placed against the whole button, on a small row against its
      // first 24 pixels, near the icon.
      const bool large = view->height() > 30;
      add(item->KeyTip(), view, large ? view->rect() : QRect(0, 0, 24, view->height()), [this, v] {
        HideKeyTips();
        if (!v) return;
        // Read from the view when the key is typed and not captured, since the view may have lost
        // its item by then.
        TXqvBarItem* it = XqvItemOfView(v);
        if (!it) return;
        if (auto* edit = dynamic_cast<TXqvEditView*>(v.data())) {
          edit->FocusEditor();
          return;
        }
        if (auto* gallery = dynamic_cast<TXqvInRibbonGalleryView*>(v.data())) {
          static_cast<TXqvGalleryItem*>(it)->DropDown(gallery);
          return;
        }
        auto* button = dynamic_cast<TXqvButtonView*>(v.data());
        auto* b = dynamic_cast<TXqvBarButton*>(it);
        // Submenus, galleries and buttons that are nothing but a menu open. A split button has an
        // action of its own, so its tip runs that.
        const bool opens = it->Kind() == TXqvBarItemKind::SubItem || it->Kind() == TXqvBarItemKind::Gallery ||
                           (b && b->DropDownMenu() && !b->IsSplit());
        if (opens && button) {
          // Opening a menu runs a loop of its own: not inside this key's
          // handling.
          QTimer::singleShot(0, button, [button] { button->OpenMenu(true); });
          return;
        }
        it->Click();
      });
    }
    if (group->Bar()->HasCaptionButton() && group->CaptionButton() && !group->CaptionButton()->isHidden()) {
      QPointer<TXqvBar> bar(group->Bar());
      add(group->Bar()->CaptionButtonKeyTip(), group->CaptionButton(), group->CaptionButton()->rect(), [this, bar] {
        HideKeyTips();
        if (bar) bar->ClickCaptionButton();
      });
    }
  }
}

void TXqvRibbon::KeyTipKey(QKeyEvent* aEvent) {
  if (aEvent->key() == Qt::Key_Escape) {
    if (FKeyTipGroup) {
      // Fetched first, because HideKeyTips resets FKeyTipGroup.
      QWidget* dropDown = FKeyTipGroup->window();
      HideKeyTips();
      if (dropDown) dropDown->close();
    } else if (FKeyTipLevel == 2) {
      // Closing the popup also clears the level 2 tips through eventFilter, so level 1 is built
      // after it.
      ClosePagePopup();
      BuildKeyTips(1);
    } else {
      HideKeyTips();
    }
    return;
  }
  FKeyTips.Type(aEvent);
}

// Serves three purposes: Escape in the search box, the return of a popped-up page, and the keys
// and clicks that drive the key tips. Being installed on the application it sees every event, so
// the cheap test on the type comes before any look at windows. A result of true keeps the event
// from its receiver.
bool TXqvRibbon::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == FSearchBox && aEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(aEvent)->key() == Qt::Key_Escape && !FSearchCompleter->popup()->isVisible()) {
    // Reached with the hit list closed. While the list is open, Escape is left to it, so a first
    // press closes the list and a second leaves the box.
    FSearchBox->clear();
    if (FSearchReturnFocus) FSearchReturnFocus->setFocus(Qt::OtherFocusReason);
    return true;
  }
  if (aWatched == FPagePopup && aEvent->type() == QEvent::Hide) {
    // The page goes back under the tab strip.
    QFrame* popup = FPagePopup;
    // Taking a new parent hides a widget, so the visibility is set again after the host is back in
    // place. The spot right after the strip is correct with the quick access bar above or below.
    FPageHost->setParent(this);
    FLayout->insertWidget(FLayout->indexOf(FStrip) + 1, FPageHost);
    FPageHost->setVisible(!FMinimized);
    FPagePopup = nullptr;
    // The popup is still handling its hide event, so it is deleted later and not here.
    popup->deleteLater();
    if (FKeyTipLevel == 2) HideKeyTips();
    FStrip->update();
    return false;
  }
  const QEvent::Type type = aEvent->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
      type != QEvent::WindowDeactivate)
    return false;
  // Qt also delivers key events to the window objects behind the widgets. They are no widgets and
  // drop out here, so one key press is not handled twice.
  auto* widget = qobject_cast<QWidget*>(aWatched);
  if (!widget || !isVisible()) return false;
  QWidget* w = widget->window();
  const bool mine = w == window() || (FPagePopup && w == FPagePopup.data()) ||
                    (FKeyTipGroup && w == FKeyTipGroup->window());
  if (!mine) return false;
  // An open backstage covers the window and has a filter of its own for the same keys.
  if (FBackstage && FBackstage->IsShown()) return false;
  switch (type) {
    case QEvent::WindowDeactivate:
      // The popped-up page can take activation from the window itself, and the tips on it must
      // survive that.
      if (widget == window() && !FPagePopup) HideKeyTips();
      return false;
    case QEvent::MouseButtonPress:
      FAlt.Reset();
      HideKeyTips();
      return false;
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(aEvent);
      if (FKeyTipLevel > 0) {
        if (key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10) {
          HideKeyTips();
          return true;
        }
        // While tips are shown, every key press goes to them and is swallowed, so that typing a
        // tip does not write into the focused editor.
        KeyTipKey(key);
        return true;
      }
      FAlt.Press(key);
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
        ShowKeyTips();
        return true;
      }
      return false;
    }
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(aEvent);
      if (FAlt.Release(key)) {
        if (FKeyTipLevel > 0) HideKeyTips();
        else ShowKeyTips();
        return true;
      }
      // Releases are swallowed too while tips are up, as the presses were.
      return FKeyTipLevel > 0;
    }
    default:
      return false;
  }
}

// --- TXqvBackstageSheet / TXqvBackstageView ------------------------------------

TXqvBackstageSheet::TXqvBackstageSheet(TXqvBackstageView* aView, const QString& aName, const QString& aCaption,
                                       const QString& aKeyTip)
    : QWidget(nullptr), FView(aView), FCaption(aCaption), FKeyTip(aKeyTip.toUpper()) {
  setObjectName(aName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 16, 24, 16);
  auto* title = new QLabel(aCaption, this);
  // SetCaption finds the title label again by this name.
  title->setObjectName(aName + QStringLiteral("Title"));
  QFont f = title->font();
  f.setPointSizeF(f.pointSizeF() * 1.8);
  title->setFont(f);
  layout->addWidget(title);
}

void TXqvBackstageSheet::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  if (auto* title = findChild<QLabel*>(objectName() + QStringLiteral("Title"))) title->setText(aCaption);
  // The caption also stands on the sheet's button in the column, which is made anew.
  FView->RebuildColumn();
}

void TXqvBackstageSheet::SetSheetVisible(bool aVisible) {
  FSheetVisible = aVisible;
  FView->RebuildColumn();
}

TXqvBackstageView::TXqvBackstageView(TXqvBarManager* aManager, const QString& aName, QWidget* aParent)
    : QWidget(aParent), FManager(aManager) {
  setObjectName(aName);
  // An explicit hide keeps the view from appearing together with its parent; Popup shows it.
  hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FColumn = new QWidget(this);
  FColumn->setObjectName(aName + QStringLiteral("Column"));
  FColumn->setFixedWidth(180);
  FColumn->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(FColumn);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(0);
  FBack = new QToolButton(FColumn);
  FBack->setObjectName(aName + QStringLiteral("Back"));
  FBack->setArrowType(Qt::LeftArrow);
  FBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FBack->setAutoRaise(true);
  FBack->setText(QStringLiteral("File"));
  FBack->setMinimumHeight(34);
  FBack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  FBack->setFocusPolicy(Qt::NoFocus);
  connect(FBack, &QToolButton::clicked, this, [this] { CloseUp(); });
  column->addWidget(FBack);
  FEntriesBox = new QWidget(FColumn);
  auto* entries = new QVBoxLayout(FEntriesBox);
  entries->setContentsMargins(0, 6, 0, 0);
  entries->setSpacing(0);
  column->addWidget(FEntriesBox);
  column->addStretch(1);
  layout->addWidget(FColumn);
  FStack = new QStackedWidget(this);
  FStack->setObjectName(aName + QStringLiteral("Sheets"));
  FStack->setAutoFillBackground(true);
  FStack->setBackgroundRole(QPalette::Base);
  layout->addWidget(FStack, 1);
  QPalette pal = FColumn->palette();
  pal.setColor(QPalette::Window, palette().color(QPalette::Highlight));
  pal.setColor(QPalette::Button, palette().color(QPalette::Highlight));
  pal.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
  pal.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
  // A command that cannot run now (Save without a project) looks so.
  const QColor disabled = Mix(palette().color(QPalette::HighlightedText), palette().color(QPalette::Highlight), 0.45);
  pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
  pal.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
  FColumn->setPalette(pal);
  FExecutedHandler = FManager->OnItemExecuted().Add([this](TXqvBarItem* aItem) {
    // An item run from the column closes the view.
    if (IsShown() && std::any_of(FEntries.begin(), FEntries.end(),
                                 [aItem](const TEntry& e) { return e.Item.data() == aItem; }))
      CloseUp();
  });
}

TXqvBackstageView::~TXqvBackstageView() {
  if (FManager && !FManager->IsDestroying()) FManager->OnItemExecuted().Remove(FExecutedHandler);
}

QList<TXqvBarItem*> TXqvBackstageView::Items() const {
  QList<TXqvBarItem*> items;
  for (const TEntry& e : FEntries)
    if (e.Item) items.append(e.Item.data());
  return items;
}

void TXqvBackstageView::AddItem(TXqvBarItem* aItem) {
  if (!aItem) return;
  // An entry holds either an item or a sheet. Both kinds share one list, so the column shows them
  // in the order they were added.
  FEntries.append({aItem, nullptr});
  RebuildColumn();
}

TXqvBackstageSheet* TXqvBackstageView::AddSheet(const QString& aName, const QString& aCaption, const QString& aKeyTip) {
  auto* sheet = new TXqvBackstageSheet(this, aName, aCaption, aKeyTip);
  FStack->addWidget(sheet);
  FSheets.append(sheet);
  FEntries.append({nullptr, sheet});
  // The first sheet added becomes the active one; later ones do not take its place.
  if (!FActive) FActive = sheet;
  RebuildColumn();
  return sheet;
}

void TXqvBackstageView::SetActiveSheet(TXqvBackstageSheet* aSheet) {
  // Null and sheets of another view are ignored, so the stack never gets a page it does not hold.
  if (!aSheet || !FSheets.contains(aSheet)) return;
  FActive = aSheet;
  FStack->setCurrentWidget(aSheet);
  // Rebuilding moves the checked state to the new sheet's button. This can run from a click on one
  // of these buttons, and the old ones are retired by RebuildColumn rather than deleted directly.
  RebuildColumn();
}

void TXqvBackstageView::SetBackText(const QString& aText) { FBack->setText(aText); }

QWidget* TXqvBackstageView::EntryView(const QObject* aEntry) const {
  for (QWidget* w : FEntriesBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (XqvIsRetired(w)) continue;
    if (XqvItemOfView(w) == aEntry || w->property("xqvSheet").value<QObject*>() == aEntry) return w;
  }
  return nullptr;
}

void TXqvBackstageView::RebuildColumn() {
  auto* layout = static_cast<QVBoxLayout*>(FEntriesBox->layout());
  while (QLayoutItem* li = layout->takeAt(0)) {
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    if (QWidget* w = li->widget()) XqvRetireWidget(w);
    delete li;
  }
  for (const TEntry& e : FEntries) {
    if (e.Item) {
      if (QWidget* view = XqvCreateItemView(e.Item.data(), TXqvItemViewStyle::Backstage, FEntriesBox))
        layout->addWidget(view);
    } else if (e.Sheet && e.Sheet->IsSheetVisible()) {
      auto* button = new QToolButton(FEntriesBox);
      button->setObjectName(e.Sheet->objectName() + QStringLiteral("Tab"));
      // Ties the button to its sheet; EntryView and ShowKeyTips read the property to tell which
      // sheet a button stands for.
      button->setProperty("xqvSheet", QVariant::fromValue<QObject*>(e.Sheet.data()));
      button->setText(e.Sheet->Caption());
      button->setCheckable(true);
      button->setChecked(e.Sheet == FActive);
      button->setAutoRaise(true);
      // A blank glyph lines the sheets' captions up with the items'.
      QPixmap blank(16, 16);
      blank.fill(Qt::transparent);
      button->setIcon(QIcon(blank));
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      button->setMinimumHeight(34);
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      button->setFocusPolicy(Qt::NoFocus);
      QPointer<TXqvBackstageSheet> sheet(e.Sheet);
      connect(button, &QToolButton::clicked, this, [this, sheet] {
        if (sheet) SetActiveSheet(sheet);
      });
      layout->addWidget(button);
    }
  }
  if (FActive) FStack->setCurrentWidget(FActive);
}

void TXqvBackstageView::Popup(QWidget* aWindow) {
  QWidget* window = aWindow ? aWindow : (parentWidget() ? parentWidget()->window() : nullptr);
  if (!window || IsShown()) return;
  // Raised before the view is placed and shown, so handlers can still bring its entries up to date
  // unseen.
  FOnPopup.Invoke(this);
  if (parentWidget() != window) setParent(window);
  if (FWindow != window) {
    // The filter on the window stays between openings and moves only when another window is used.
    // It keeps the view the size of the window.
    if (FWindow) FWindow->removeEventFilter(this);
    FWindow = window;
    window->installEventFilter(this);
  }
  setGeometry(window->rect());
  // Installed only while the view is open, since it looks at every event of the application;
  // CloseUp removes it.
  qApp->installEventFilter(this);
  raise();
  show();
  setFocus(Qt::OtherFocusReason);
}

void TXqvBackstageView::CloseUp() {
  // Several paths may close the view, such as an item run by a key tip. The test lets the first
  // one through, so the close event is raised once per opening.
  if (!IsShown()) return;
  HideKeyTips();
  qApp->removeEventFilter(this);
  hide();
  FOnCloseUp.Invoke(this);
}

void TXqvBackstageView::ShowKeyTips() {
  HideKeyTips();
  if (!IsShown()) return;
  for (QWidget* w : FEntriesBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (XqvIsRetired(w) || w->isHidden()) continue;
    QString tip;
    std::function<void()> run;
    if (TXqvBarItem* item = XqvItemOfView(w)) {
      QPointer<TXqvBarItem> it(item);
      tip = item->KeyTip();
      run = [this, it] {
        HideKeyTips();
        if (it) it->Click();
      };
    } else if (auto* sheet = dynamic_cast<TXqvBackstageSheet*>(w->property("xqvSheet").value<QObject*>())) {
      QPointer<TXqvBackstageSheet> sh(sheet);
      tip = sheet->KeyTip();
      run = [this, sh] {
        HideKeyTips();
        if (sh) SetActiveSheet(sh);
      };
    }
    FKeyTips.Add(tip, w, QRect(0, 0, 24, w->height()), run);
  }
}

void TXqvBackstageView::HideKeyTips() { FKeyTips.Clear(); }

QStringList TXqvBackstageView::ShownKeyTips() const { return FKeyTips.Shown(); }

bool TXqvBackstageView::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // The view lies over the window without being in its layout, so it has to follow each resize
  // itself.
  if (aWatched == FWindow && aEvent->type() == QEvent::Resize && IsShown()) {
    setGeometry(FWindow->rect());
    return false;
  }
  const QEvent::Type type = aEvent->type();
  if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress) || !IsShown())
    return false;
  auto* widget = qobject_cast<QWidget*>(aWatched);
  if (!widget || widget->window() != window()) return false;
  if (type == QEvent::MouseButtonPress) {
    FAlt.Reset();
    HideKeyTips();
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(aEvent);
  // Taken before anything is hidden, so a key release is judged by the state it arrived in.
  const bool shown = !FKeyTips.IsEmpty();
  if (type == QEvent::KeyRelease) {
    if (FAlt.Release(key)) {
      if (shown) HideKeyTips();
      else ShowKeyTips();
      return true;
    }
    return shown;
  }
  if (shown) {
    // Escape takes the tips away first, the view then.
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Alt || key->key() == Qt::Key_F10) HideKeyTips();
    else FKeyTips.Type(key);
    // With tips on screen every key press stops here, so an Escape that removes the tips does not
    // also close the view.
    return true;
  }
  FAlt.Press(key);
  if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
    ShowKeyTips();
    return true;
  }
  if (key->key() == Qt::Key_Escape) {
    CloseUp();
    return true;
  }
  return false;
}

// --- TXqvRibbonStatusBar -------------------------------------------------------

TXqvRibbonStatusBar::TXqvRibbonStatusBar(TXqvBarManager* aManager, QWidget* aParent)
    : QStatusBar(aParent), FManager(aManager) {
  setObjectName(QStringLiteral("barStatus"));
  setSizeGripEnabled(false);
  XqvMarkCommandSurface(this);
}

TXqvToolbarView* TXqvRibbonStatusBar::AddToolbarPanel(TXqvBar* aBar, int aMinWidth) {
  auto* panel = new TXqvToolbarView(aBar, TXqvItemViewStyle::StatusBar, this);
  // Zero or a negative width leaves the panel at its natural minimum.
  if (aMinWidth > 0) panel->setMinimumWidth(aMinWidth);
  // Widgets added this way sit at the left, and QStatusBar covers them while it shows a temporary
  // message.
  addWidget(panel);
  FPanels.append(panel);
  return panel;
}

// Accepting the event stops Qt from offering it to the parent widget, whose own context menu could
// open otherwise.
void TXqvRibbonStatusBar::contextMenuEvent(QContextMenuEvent* aEvent) {
  // Not customisable: no menu.
  aEvent->accept();
}
