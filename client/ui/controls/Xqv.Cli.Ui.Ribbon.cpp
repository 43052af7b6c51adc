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
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"

namespace {

constexpr int kTabRowHeight = 26;
constexpr int kContextBandHeight = 18;
constexpr int kPageHeight = 96;

// In 8 bits a channel, as colour values (TColor) carry it.
QColor Mix(const QColor& a, const QColor& b, double t) {
  const auto channel = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

QColor PageColor(const QPalette& aPalette) {
  return Mix(aPalette.color(QPalette::Window), aPalette.color(QPalette::Base), 0.55);
}

// For search: case folded, accents and accelerator marks dropped.
QString SearchKey(const QString& aText) {
  const QString decomposed = XqvPlainCaption(aText).normalized(QString::NormalizationForm_KD);
  QString s;
  s.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_Enclosing) s += c;
  return s.toCaseFolded();
}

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
  setObjectName(aName);
}

void TXqvRibbonTab::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  FRibbon->TabsChanged();
}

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

bool TXqvRibbonTab::IsShown() const { return FVisible && (!FContext || FContext->IsVisible()); }

void TXqvRibbonTab::AddGroup(TXqvBar* aBar) { InsertGroup(GroupCount(), aBar); }

void TXqvRibbonTab::InsertGroup(int aIndex, TXqvBar* aBar) {
  if (!aBar) return;
  FGroups.insert(std::clamp(aIndex, 0, GroupCount()), aBar);
  FPage->RebuildGroups();
}

void TXqvRibbonTab::RemoveGroup(TXqvBar* aBar) {
  FGroups.removeIf([aBar](const QPointer<TXqvBar>& b) { return b.isNull() || b.data() == aBar; });
  FPage->RebuildGroups();
}

// --- TXqvRibbonTabStrip --------------------------------------------------------

TXqvRibbonTabStrip::TXqvRibbonTabStrip(TXqvRibbon* aRibbon) : QWidget(aRibbon), FRibbon(aRibbon) {
  setObjectName(QStringLiteral("ribbonTabStrip"));
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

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

QRect TXqvRibbonTabStrip::TabRect(const TXqvRibbonTab* aTab) const {
  const QFontMetrics fm(font());
  int x = FRibbon->ApplicationButton()->isHidden() ? 4 : FRibbon->ApplicationButton()->geometry().right() + 5;
  const int top = ContextBandHeight();
  const QList<TXqvRibbonTab*> tabs = FRibbon->ShownTabs();
  for (TXqvRibbonTab* t : tabs) {
    int w = fm.horizontalAdvance(t->Caption()) + 24;
    if (TXqvRibbonContext* c = t->Context()) {
      // The context's tabs together are as wide as its caption.
      const int n = int(std::count_if(tabs.begin(), tabs.end(), [c](TXqvRibbonTab* o) { return o->Context() == c; }));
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

void TXqvRibbonTabStrip::Relayout() {
  setFixedHeight(ContextBandHeight() + kTabRowHeight);
  const int top = ContextBandHeight();
  QToolButton* app = FRibbon->ApplicationButton();
  const int appWidth = std::max(56, app->fontMetrics().horizontalAdvance(app->text()) + 28);
  app->setGeometry(0, top, appWidth, kTabRowHeight);
  int right = width() - 2;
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
    const int w = search->maximumWidth();
    search->setGeometry(right - w, top + 2, w, kTabRowHeight - 4);
    right -= w + 4;
  }
  // The tab-area toolbars, right to left from the search box.
  const QList<TXqvToolbarView*> toolbars = FRibbon->TabAreaToolbarViews();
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
  if (aEvent->button() != Qt::LeftButton) return;
  if (TabAt(aEvent->position().toPoint())) FRibbon->SetMinimized(!FRibbon->IsMinimized());
}

void TXqvRibbonTabStrip::mouseMoveEvent(QMouseEvent* aEvent) {
  TXqvRibbonTab* t = TabAt(aEvent->position().toPoint());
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

TXqvRibbonPage::TXqvRibbonPage(TXqvRibbonTab* aTab, QWidget* aParent) : QWidget(aParent), FTab(aTab) {
  setObjectName(aTab->objectName() + QStringLiteral("Page"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(0);
  layout->addStretch(1);
}

void TXqvRibbonPage::RebuildGroups() {
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  while (QLayoutItem* li = layout->takeAt(0)) {
    if (QWidget* w = li->widget()) XqvRetireWidget(w);
    delete li;
  }
  for (int i = 0; i < FTab->GroupCount(); ++i)
    if (TXqvBar* bar = FTab->Group(i)) layout->addWidget(new TXqvRibbonGroupView(bar, this));
  layout->addStretch(1);
}

void TXqvRibbonPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), PageColor(palette()));
  p.setPen(palette().color(QPalette::Mid));
  p.drawLine(0, height() - 1, width(), height() - 1);
}

TXqvRibbonGroupView::TXqvRibbonGroupView(TXqvBar* aBar, QWidget* aParent) : QWidget(aParent), FBar(aBar) {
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
  aBar->AddLinksView(this);
  FBarChanged = aBar->OnChange().Add([this] { SyncBar(); });
  RebuildFromLinks();
  SyncBar();
}

TXqvRibbonGroupView::~TXqvRibbonGroupView() {
  if (FBar) {
    FBar->RemoveLinksView(this);
    FBar->OnChange().Remove(FBarChanged);
  }
}

void TXqvRibbonGroupView::changeEvent(QEvent* aEvent) {
  QWidget::changeEvent(aEvent);
  if (aEvent->type() == QEvent::PaletteChange) SyncBar();
}

void TXqvRibbonGroupView::SyncBar() {
  // The caption a little lighter than the items.
  QPalette captionPalette = palette();
  captionPalette.setColor(QPalette::WindowText,
                          Mix(palette().color(QPalette::WindowText), palette().color(QPalette::Window), 0.3));
  FCaption->setPalette(captionPalette);
  if (!FBar) return;
  FCaption->setText(FBar->Caption());
  FCaptionButton->setVisible(FBar->HasCaptionButton());
  FCaptionButton->setIcon(QIcon(CaptionButtonPixmap(palette().color(QPalette::WindowText))));
  const QString tip = FBar->CaptionButtonScreenTip() ? FBar->CaptionButtonScreenTip()->Description() : QString();
  FCaptionButton->setToolTip(FBar->HasCaptionButton() ? XqvScreenTipHtml(FBar->CaptionButtonHint(), tip) : QString());
  setVisible(FBar->IsVisible());
}

void TXqvRibbonGroupView::RebuildFromLinks() {
  delete FContent->layout();
  for (QWidget* w : FContent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) XqvRetireWidget(w);
  auto* row = new QHBoxLayout(FContent);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  if (!FBar) return;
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
    const bool beginsGroup = link.BeginGroup || separator;
    separator = false;
    if (beginsGroup && any) {
      auto* line = new QFrame(FContent);
      line->setFrameShape(QFrame::VLine);
      line->setFrameShadow(QFrame::Sunken);
      row->addWidget(line);
      column = nullptr;
    }
    const bool gallery = item->Kind() == TXqvBarItemKind::Gallery;
    const bool large = (item->IsLarge() && (item->Kind() == TXqvBarItemKind::Button ||
                                            item->Kind() == TXqvBarItemKind::SubItem || gallery)) ||
                       (gallery && !static_cast<TXqvGalleryItem*>(item)->IsCollapsed());
    if (large) {
      if (QWidget* view = XqvCreateItemView(item, TXqvItemViewStyle::Large, FContent)) {
        row->addWidget(view, 0, Qt::AlignTop);
        any = true;
      }
      column = nullptr;
      continue;
    }
    QWidget* view = XqvCreateItemView(item, TXqvItemViewStyle::Small, FContent);
    if (!view) continue;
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
  FContent->updateGeometry();
}

QList<QWidget*> TXqvRibbonGroupView::ItemViews() const {
  QList<QWidget*> views;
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
  p.drawLine(width() - 1, 4, width() - 1, height() - 4);
}

void TXqvRibbonGroupView::contextMenuEvent(QContextMenuEvent* aEvent) {
  if (TXqvRibbon* ribbon = XqvRibbonOf(this)) ribbon->ShowContextMenu(nullptr, false, aEvent->globalPos());
}

// --- TXqvRibbon ----------------------------------------------------------------

TXqvRibbon::TXqvRibbon(TXqvBarManager* aManager, QWidget* aParent) : QWidget(aParent), FManager(aManager) {
  setObjectName(QStringLiteral("barRibbon"));
  FLayout = new QVBoxLayout(this);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  FStrip = new TXqvRibbonTabStrip(this);
  FLayout->addWidget(FStrip);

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
  FSearchCompleter->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
  FSearchCompleter->setMaxVisibleItems(12);
  // Only the completer's popup and its signals: the box keeps the typed
  // text (a completer set on the box would write the chosen line into it).
  FSearchCompleter->setWidget(FSearchBox);
  connect(FSearchBox, &QLineEdit::textEdited, this, [this](const QString& aText) { UpdateSearch(aText); });
  connect(FSearchCompleter, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this](const QModelIndex& aIndex) {
            const int row = aIndex.row();
            if (row < 0 || row >= FSearchHits.size()) return;
            const TXqvRibbonSearchHit hit = FSearchHits.at(row);
            FSearchBox->clear();
            FSearchHits.clear();
            FSearchModel->clear();
            RunSearchHit(hit);
          });
  connect(FSearchBox, &QLineEdit::returnPressed, this, [this] {
    if (FSearchCompleter->popup()->isVisible() || FSearchHits.isEmpty()) return;
    const TXqvRibbonSearchHit hit = FSearchHits.first();
    FSearchBox->clear();
    FSearchHits.clear();
    RunSearchHit(hit);
  });

  FPageHost = new QStackedWidget(this);
  FPageHost->setObjectName(QStringLiteral("ribbonPages"));
  FPageHost->setFixedHeight(kPageHeight);
  FLayout->addWidget(FPageHost);

  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  FExecutedHandler = FManager->OnItemExecuted().Add([this](TXqvBarItem*) { ClosePagePopup(); });
  qApp->installEventFilter(this);
  UpdateColors();
}

TXqvRibbon::~TXqvRibbon() {
  qApp->removeEventFilter(this);
  FKeyTips.Clear();
  for (const auto& h : FTabAreaHandlers)
    if (h.first) h.first->OnLinksChanged().Remove(h.second);
  if (FManager && !FManager->IsDestroying()) FManager->OnItemExecuted().Remove(FExecutedHandler);
}

TXqvRibbonTab* TXqvRibbon::AddTab(const QString& aName, const QString& aCaption, const QString& aKeyTip) {
  auto* tab = new TXqvRibbonTab(this, aName, aCaption, aKeyTip);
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
  if (aTab && !aTab->IsShown()) return;
  const bool changed = FActive != aTab;
  FActive = aTab;
  if (aTab) FPageHost->setCurrentWidget(aTab->FPage);
  FStrip->update();
  if (changed) FOnTabChanged.Invoke(aTab);
}

TXqvRibbonContext* TXqvRibbon::AddContext(const QString& aName, const QString& aCaption, const QColor& aColor) {
  auto* c = new TXqvRibbonContext(this, aName, aCaption, aColor);
  FContexts.append(c);
  TabsChanged();
  return c;
}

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
  if (FKeyTipLevel > 0) BuildKeyTips(FKeyTipLevel);
}

void TXqvRibbon::TabClicked(TXqvRibbonTab* aTab) {
  HideKeyTips();
  SetActiveTab(aTab);
  if (FMinimized) PopupPage();
}

QRect TXqvRibbon::TabRect(const TXqvRibbonTab* aTab) const { return FStrip->TabRect(aTab); }

QWidget* TXqvRibbon::ItemView(const TXqvBarItem* aItem, const TXqvRibbonTab* aTab) const {
  const TXqvRibbonTab* tab = aTab ? aTab : FActive.data();
  if (!tab) return nullptr;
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
  FTabAreaHandlers.append({aBar, aBar->OnLinksChanged().Add([this] { FStrip->Relayout(); })});
  view->show();
  FStrip->Relayout();
}

void TXqvRibbon::SetQuickAccessToolbar(TXqvBar* aBar) {
  if (FQatView) {
    FLayout->removeWidget(FQatView);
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
  ClosePagePopup();
  FPageHost->setVisible(!FMinimized && !ShownTabs().isEmpty());
  FMinimizeButton->setArrowType(FMinimized ? Qt::DownArrow : Qt::UpArrow);
  FMinimizeButton->setToolTip(FMinimized ? QStringLiteral("Expand the Ribbon") : QStringLiteral("Minimize the Ribbon"));
  FStrip->update();
  updateGeometry();
}

void TXqvRibbon::PopupPage() {
  if (!FMinimized || !FActive) return;
  if (IsPagePoppedUp()) return;
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setObjectName(QStringLiteral("ribbonPagePopup"));
  popup->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  FLayout->removeWidget(FPageHost);
  FPageHost->setParent(popup);
  layout->addWidget(FPageHost);
  FPageHost->show();
  FPagePopup = popup;
  popup->installEventFilter(this);
  popup->setGeometry(QRect(FStrip->mapToGlobal(QPoint(0, FStrip->height())), QSize(width(), kPageHeight)));
  popup->show();
  FStrip->update();
}

void TXqvRibbon::ClosePagePopup() {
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

QList<TXqvRibbonSearchHit> TXqvRibbon::Search(const QString& aText) const {
  QList<TXqvRibbonSearchHit> hits;
  const QStringList words = SearchKey(aText).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return hits;
  // One command is listed once, however many items show it.
  std::set<const QAction*> seen;
  std::set<const void*> walking;
  auto consider = [&](TXqvBarItem* aItem, const QStringList& aPath) {
    if (!aItem->IsRunnable() || seen.count(aItem->Action())) return;
    const QString key = SearchKey(aItem->Caption());
    if (key.isEmpty() || !std::all_of(words.begin(), words.end(), [&](const QString& w) { return key.contains(w); }))
      return;
    seen.insert(aItem->Action());
    hits.append({aItem, aPath});
  };
  std::function<void(const TXqvItemLinks*, const QStringList&)> walk = [&](const TXqvItemLinks* aLinks,
                                                                          const QStringList& aPath) {
    // A menu that contains itself is walked once.
    if (!aLinks || walking.count(aLinks)) return;
    walking.insert(aLinks);
    for (int i = 0; i < aLinks->LinkCount(); ++i) {
      const TXqvItemLink& link = aLinks->Link(i);
      TXqvBarItem* item = link.Item.data();
      if (!item || !link.Visible || !item->IsVisible()) continue;
      consider(item, aPath);
      QStringList inner = aPath;
      inner.append(item->PlainCaption());
      if (auto* button = dynamic_cast<TXqvBarButton*>(item); button && button->DropDownMenu())
        walk(button->DropDownMenu(), inner);
      else if (auto* sub = dynamic_cast<TXqvBarSubItem*>(item))
        walk(sub, inner);
      else if (auto* gallery = dynamic_cast<TXqvGalleryItem*>(item))
        walk(gallery->DropDownButtons(), inner);
    }
    walking.erase(aLinks);
  };
  for (TXqvRibbonTab* tab : ShownTabs())
    for (int g = 0; g < tab->GroupCount(); ++g)
      if (TXqvBar* bar = tab->Group(g); bar && bar->IsVisible()) walk(bar, {tab->Caption(), bar->Caption()});
  for (TXqvToolbarView* toolbar : FTabAreaViews)
    if (toolbar->Bar()) walk(toolbar->Bar(), {});
  if (FBackstage)
    for (TXqvBarItem* item : FBackstage->Items())
      if (item->IsVisible()) consider(item, {XqvPlainCaption(FAppButton->text())});
  return hits;
}

void TXqvRibbon::RunSearchHit(const TXqvRibbonSearchHit& aHit) {
  if (!aHit.Item || !aHit.Item->IsEnabled()) return;
  aHit.Item->Click();
}

void TXqvRibbon::UpdateSearch(const QString& aText) {
  FSearchHits = Search(aText);
  FSearchModel->clear();
  for (const TXqvRibbonSearchHit& hit : FSearchHits) {
    auto* row = new QStandardItem(XqvItemIcon(hit.Item, false), hit.Item->PlainCaption() + QStringLiteral("    ") +
                                                                   hit.Path.join(QStringLiteral(" > ")));
    row->setData(hit.Item->PlainCaption(), Qt::UserRole + 1);
    row->setData(hit.Path, Qt::UserRole + 2);
    row->setEnabled(hit.Item->IsEnabled());
    row->setEditable(false);
    FSearchModel->appendRow(row);
  }
  if (FSearchHits.isEmpty()) {
    FSearchCompleter->popup()->hide();
    return;
  }
  FSearchCompleter->complete(QRect(0, 0, std::max(FSearchBox->width(), 320), FSearchBox->height()));
}

void TXqvRibbon::FillContextMenu(QMenu* aMenu, TXqvBarItem* aItem, bool isQuickAccessLink) {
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
  menu->setAttribute(Qt::WA_DeleteOnClose);
  FillContextMenu(menu, aItem, isQuickAccessLink);
  menu->popup(aGlobalPos);
}

QColor TXqvRibbon::ColorBackground() const { return PageColor(palette()); }

TColor TXqvRibbon::GetColorBackground() const {
  const QColor c = ColorBackground();
  return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

void TXqvRibbon::UpdateColors() {
  QPalette app = FAppButton->palette();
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
  if (aEvent->type() == QEvent::PaletteChange) {
    UpdateColors();
    update();
  }
  QWidget::changeEvent(aEvent);
}

// --- key tips ------------------------------------------------------------------

void TXqvRibbon::ShowKeyTips() { BuildKeyTips(1); }

void TXqvRibbon::HideKeyTips() {
  if (FKeyTipLevel == 0 && FKeyTips.IsEmpty()) return;
  FKeyTipLevel = 0;
  FKeyTips.Clear();
}

QStringList TXqvRibbon::ShownKeyTips() const { return FKeyTips.Shown(); }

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
  } else if (FActive) {
    for (TXqvRibbonGroupView* group : XqvFindViews<TXqvRibbonGroupView>(FActive->Page())) {
      if (!group->Bar() || !group->Bar()->IsVisible()) continue;
      for (QWidget* view : group->ItemViews()) {
        TXqvBarItem* item = XqvItemOfView(view);
        if (!item || !item->IsVisible() || !item->IsEnabled()) continue;
        QPointer<QWidget> v(view);
        const bool large = view->height() > 30;
        add(item->KeyTip(), view, large ? view->rect() : QRect(0, 0, 24, view->height()), true, [this, v] {
          HideKeyTips();
          if (!v) return;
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
      if (group->Bar()->HasCaptionButton() && group->CaptionButton()) {
        QPointer<TXqvBar> bar(group->Bar());
        add(group->Bar()->CaptionButtonKeyTip(), group->CaptionButton(), group->CaptionButton()->rect(), true,
            [this, bar] {
              HideKeyTips();
              if (bar) bar->ClickCaptionButton();
            });
      }
    }
  }
}

void TXqvRibbon::KeyTipKey(QKeyEvent* aEvent) {
  if (aEvent->key() == Qt::Key_Escape) {
    if (FKeyTipLevel == 2) {
      ClosePagePopup();
      BuildKeyTips(1);
    } else {
      HideKeyTips();
    }
    return;
  }
  FKeyTips.Type(aEvent);
}

bool TXqvRibbon::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == FPagePopup && aEvent->type() == QEvent::Hide) {
    // The page goes back under the tab strip.
    QFrame* popup = FPagePopup;
    FPageHost->setParent(this);
    FLayout->insertWidget(FLayout->indexOf(FStrip) + 1, FPageHost);
    FPageHost->setVisible(!FMinimized);
    FPagePopup = nullptr;
    popup->deleteLater();
    if (FKeyTipLevel == 2) HideKeyTips();
    FStrip->update();
    return false;
  }
  const QEvent::Type type = aEvent->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress &&
      type != QEvent::WindowDeactivate)
    return false;
  auto* widget = qobject_cast<QWidget*>(aWatched);
  if (!widget || !isVisible()) return false;
  QWidget* w = widget->window();
  const bool mine = w == window() || (FPagePopup && w == FPagePopup.data());
  if (!mine) return false;
  if (FBackstage && FBackstage->IsShown()) return false;
  switch (type) {
    case QEvent::WindowDeactivate:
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
  title->setObjectName(aName + QStringLiteral("Title"));
  QFont f = title->font();
  f.setPointSizeF(f.pointSizeF() * 1.8);
  title->setFont(f);
  layout->addWidget(title);
}

void TXqvBackstageSheet::SetCaption(const QString& aCaption) {
  FCaption = aCaption;
  if (auto* title = findChild<QLabel*>(objectName() + QStringLiteral("Title"))) title->setText(aCaption);
  FView->RebuildColumn();
}

void TXqvBackstageSheet::SetSheetVisible(bool aVisible) {
  FSheetVisible = aVisible;
  FView->RebuildColumn();
}

TXqvBackstageView::TXqvBackstageView(TXqvBarManager* aManager, const QString& aName, QWidget* aParent)
    : QWidget(aParent), FManager(aManager) {
  setObjectName(aName);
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
  FEntries.append({aItem, nullptr});
  RebuildColumn();
}

TXqvBackstageSheet* TXqvBackstageView::AddSheet(const QString& aName, const QString& aCaption, const QString& aKeyTip) {
  auto* sheet = new TXqvBackstageSheet(this, aName, aCaption, aKeyTip);
  FStack->addWidget(sheet);
  FSheets.append(sheet);
  FEntries.append({nullptr, sheet});
  if (!FActive) FActive = sheet;
  RebuildColumn();
  return sheet;
}

void TXqvBackstageView::SetActiveSheet(TXqvBackstageSheet* aSheet) {
  if (!aSheet || !FSheets.contains(aSheet)) return;
  FActive = aSheet;
  FStack->setCurrentWidget(aSheet);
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
  FOnPopup.Invoke(this);
  if (parentWidget() != window) setParent(window);
  if (FWindow != window) {
    if (FWindow) FWindow->removeEventFilter(this);
    FWindow = window;
    window->installEventFilter(this);
  }
  setGeometry(window->rect());
  qApp->installEventFilter(this);
  raise();
  show();
  setFocus(Qt::OtherFocusReason);
}

void TXqvBackstageView::CloseUp() {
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
}

TXqvToolbarView* TXqvRibbonStatusBar::AddToolbarPanel(TXqvBar* aBar, int aMinWidth) {
  auto* panel = new TXqvToolbarView(aBar, TXqvItemViewStyle::StatusBar, this);
  if (aMinWidth > 0) panel->setMinimumWidth(aMinWidth);
  addWidget(panel);
  FPanels.append(panel);
  return panel;
}

void TXqvRibbonStatusBar::contextMenuEvent(QContextMenuEvent* aEvent) {
  // Not customisable: no menu.
  aEvent->accept();
}
