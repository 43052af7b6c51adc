/*
 * Shows the topics table as a tree with a title, two help columns and a status image, and lets the
 * user filter it, rename topics and drag them. Focusing a node updates the current topic record,
 * moves the table's cursor and posts a message whose handling announces the change on the event
 * bus. The other way round, a locate on the table focuses the matching node. A flag and
 * comparisons of ids keep the two directions from chasing each other. Edits and moves go to the
 * topics API, not into the model. The table may arrive late, so binding is tried at several points
 * and column lookups give -1 until it succeeds.
 */
#include "Xqv.Cli.Frames.Panel.TableOfContents.h"

#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QHelpEvent>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>

#include <climits>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Application.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.DataSet.TreeModel.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "u_Cli_Func_StatusCache.h"
#include "u_Cli_Func_Topics.h"

namespace {

template <class I>
std::shared_ptr<I> TryResolve() {
  // Gives null when nothing is registered for the interface. The frame keeps what it gets here in
  // its fields and tests each one before use.
  return xqv::di::GlobalContainer().TryResolve<I>();
}

const QString kSectionToc = QStringLiteral("Toc");
const QString kShowToolbar = QStringLiteral("ShowToolbar");
// Saving before a project save and loading after a project open both use this key. They must
// agree, or the tree's saved state is not found again.
const QString kStatusKey = QStringLiteral("StatusToc");

// Whether a value is in a filter array; a null value matches a null
// element, an empty text an empty text.
bool InFilter(const QVariant& aValue, const QVariantList& aList, bool isText) {
  // An invalid variant and a null one count as the same thing here, both for the cell and for the
  // filter elements.
  const bool isNull = aValue.isNull() || !aValue.isValid();
  for (const QVariant& e : aList) {
    const bool eNull = e.isNull() || !e.isValid();
    // A null on one side alone is no match. A topic with a null visibility therefore fails against
    // {0} but passes against {0, null}, which is why GetVisibilityFilter and GetStatusFilter add a
    // null element to their lists.
    if (isNull || eNull) {
      if (isNull && eNull) return true;
      continue;
    }
    if (isText) {
      if (aValue.toString().compare(e.toString(), Qt::CaseInsensitive) == 0) return true;
    } else {
      bool ok1 = false, ok2 = false;
      // Both sides must convert. Without the two flags a text such as "abc" would turn into 0 and
      // match the filter value 0.
      const int a = aValue.toInt(&ok1), b = e.toInt(&ok2);
      if (ok1 && ok2 && a == b) return true;
    }
  }
  return false;
}

}  // namespace

// --- the filter -----------------------------------------------------------------

void TfrmTableOfContents::TXqvTocFilter::ToggleVisibleTopicFilter(int aValue) {
  // removeOne reports false when the value was not there, and then it is added, so a value is in
  // the list once at most. From {0, 2}, toggling 2 leaves {0} and toggling 1 after that gives {0,
  // 1}.
  if (!FFilteredVisibility.removeOne(aValue)) FFilteredVisibility.append(aValue);
}

void TfrmTableOfContents::TXqvTocFilter::ToggleVisibleTopicStatus(const QString& aStatusId) {
  if (!FFilteredStatus.removeOne(aStatusId)) FFilteredStatus.append(aStatusId);
}

QVariant TfrmTableOfContents::TXqvTocFilter::GetStatusFilter() const {
  // A null variant means that status is not filtered at all. ApplyTocFilter and PassesFilter test
  // for exactly this, so an empty list must not be returned in its place.
  if (FFilteredStatus.isEmpty()) return QVariant();
  QVariantList out;
  for (const QString& s : FFilteredStatus) out.append(s);
  // A topic with an empty or null status counts as having the built-in one. Choosing only the
  // built-in status thus gives three elements: its id, an empty text and a null.
  if (FFilteredStatus.contains(BuiltInStatusId())) {
    out.append(QString(QLatin1String("")));
    out.append(QVariant());
  }
  return out;
}

QVariant TfrmTableOfContents::TXqvTocFilter::GetVisibilityFilter() const {
  if (FFilteredVisibility.isEmpty()) return QVariant();
  QVariantList out;
  for (int v : FFilteredVisibility) out.append(v);
  // A null visibility counts as 0, the value of the "Visible" entry. The choice {0, 2} becomes 0,
  // 2 and null, so topics that never had a visibility stored still show.
  if (FFilteredVisibility.contains(0)) out.append(QVariant());
  return out;
}

// --- the tree -----------------------------------------------------------------------

TXqvTocTreeList::TXqvTocTreeList(TfrmTableOfContents* aOwner) : TXqvTreeList(aOwner), FOwner(aOwner) {
  setObjectName(QStringLiteral("tvToc"));
}

bool TXqvTocTreeList::edit(const QModelIndex& aIndex, EditTrigger aTrigger, QEvent* aEvent) {
  // The view passes NoEditTriggers when it merely offers an event to the delegate and wants no
  // editor, so that case goes through unchecked. For the other triggers tvTocEditing decides
  // whether the cell may be edited.
  if (aTrigger != NoEditTriggers && aIndex.isValid() && !FOwner->tvTocEditing(aIndex)) return false;
  return TXqvTreeList::edit(aIndex, aTrigger, aEvent);
}

void TXqvTocTreeList::keyPressEvent(QKeyEvent* aEvent) {
  // An open editor keeps its keys, so that typing "+" or "/" does not expand or collapse nodes.
  // Otherwise the panel's commands come before the tree's own handling, which has uses of its own
  // for keys such as Ctrl+Up.
  if (state() != EditingState) {
    if (FOwner->tvTocKeyDown(aEvent) || FOwner->tvTocKeyPress(aEvent)) {
      aEvent->accept();
      return;
    }
  }
  TXqvTreeList::keyPressEvent(aEvent);
}

void TXqvTocTreeList::focusInEvent(QFocusEvent* aEvent) {
  TXqvTreeList::focusInEvent(aEvent);
  if (auto events = TryResolve<IXqvCliServiceEvents>()) events->OnDebugInspectObject().Invoke(this);
}

QModelIndex TXqvTocTreeList::FindIncremental(const QString& aText) const {
  QAbstractItemModel* m = model();
  if (!m || aText.isEmpty()) return QModelIndex();
  const int caption = FOwner->Column(QStringLiteral("caption"));
  if (caption < 0) return QModelIndex();
  // Every node the filters let through, depth first, expanded or not.
  QModelIndexList nodes;
  std::vector<QModelIndex> stack;
  // Rows are pushed last to first because the stack hands them back in reverse. With rows 0, 1 and
  // 2 the stack gives 0 first, and the children of 0 then go on top of 1, so the list ends up in
  // the order of the tree.
  for (int r = m->rowCount(); r-- > 0;) stack.push_back(m->index(r, 0));
  while (!stack.empty()) {
    const QModelIndex n = stack.back();
    stack.pop_back();
    nodes.append(n);
    for (int r = m->rowCount(n); r-- > 0;) stack.push_back(m->index(r, 0, n));
  }
  if (nodes.isEmpty()) return QModelIndex();
  // The nodes were collected in column 0, while the current index usually sits in the caption
  // column. Without the change of column indexOf would not find it and the search would begin at
  // the top.
  const QModelIndex current = currentIndex().siblingAtColumn(0);
  int start = current.isValid() ? nodes.indexOf(current) : 0;
  if (start < 0) start = 0;
  for (int k = 0; k < nodes.size(); ++k) {
    // The search starts at the current node itself and wraps around: with five nodes and a start
    // of 3 it looks at 3, 4, 0, 1, 2. As the typed text grows, the focus stays where it is while
    // that caption still matches.
    const QModelIndex n = nodes[(start + k) % nodes.size()];
    if (n.siblingAtColumn(caption).data().toString().startsWith(aText, Qt::CaseInsensitive)) return n;
  }
  return QModelIndex();
}

void TXqvTocTreeList::keyboardSearch(const QString& aSearch) {
  if (aSearch.isEmpty()) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // Keys that follow each other within the system's input interval build up one search text. A
  // longer pause starts a new one.
  if (now - FSearchTime > QApplication::keyboardInputInterval()) FSearch.clear();
  FSearchTime = now;
  FSearch += aSearch;
  QModelIndex found = FindIncremental(FSearch);
  // When the longer text matches nothing, the latest key is tried alone. After "in", typing "x"
  // looks for "inx" and then for "x". The size test skips this second search when it would only
  // repeat the first.
  if (!found.isValid() && FSearch.size() > aSearch.size()) {
    FSearch = aSearch;
    found = FindIncremental(FSearch);
  }
  if (!found.isValid()) return;
  // The match may lie under collapsed parents, so its whole parent chain is opened before it
  // becomes current and is scrolled to.
  for (QModelIndex p = found.parent(); p.isValid(); p = p.parent()) expand(p);
  const int caption = FOwner->Column(QStringLiteral("caption"));
  selectionModel()->setCurrentIndex(found.siblingAtColumn(qMax(0, caption)),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(found);
}

// --- the delegate -------------------------------------------------------------------

TXqvTocDelegate::TXqvTocDelegate(TfrmTableOfContents* aOwner) : QStyledItemDelegate(aOwner), FOwner(aOwner) {}

void TXqvTocDelegate::initStyleOption(QStyleOptionViewItem* aOption, const QModelIndex& aIndex) const {
  // The base class fills in text, icon, font and palette from the model first. The changes below
  // must come after it or they would be overwritten.
  QStyledItemDelegate::initStyleOption(aOption, aIndex);
  const bool isProject = FOwner->IsProjectTopicNode(aIndex);
  const int col = aIndex.column();
  if (col == FOwner->Column(QStringLiteral("caption"))) {
    aOption->features |= QStyleOptionViewItem::HasDecoration;
    if (TXqvImageList* images = modGeneralGui ? modGeneralGui->ilTopicIcons() : nullptr)
      aOption->icon = images->Icon(FOwner->NodeImageIndex(aIndex));
    aOption->decorationSize = QSize(16, 16);
  } else {
    aOption->icon = QIcon();
    aOption->features &= ~QStyleOptionViewItem::HasDecoration;
  }
  // Blanks the two help cells of the project topic for display only; the stored values are not
  // touched. helpEvent uses the same option, so these cells get no tooltip either.
  if (isProject && (col == FOwner->Column(QStringLiteral("helpid")) ||
                    col == FOwner->Column(QStringLiteral("helpcontext"))))
    aOption->text.clear();
  // Before the binding the column is -1, which gives an invalid index and with it an invalid
  // value, so the row is drawn plain.
  const QVariant visibility = aIndex.siblingAtColumn(FOwner->Column(QStringLiteral("visibility"))).data();
  if (isProject || visibility.isNull() || !visibility.isValid()) return;
  const int v = visibility.toInt();
  // 1 and 2 are the values behind the filter entries "Hidden in table of contents" and "Hidden".
  // Both are drawn in grey italics, and 2 is struck out as well. Other values keep the normal
  // look.
  if (v != 1 && v != 2) return;
  aOption->font.setItalic(true);
  if (v == 2) aOption->font.setStrikeOut(true);
  // A selected row keeps the palette it came with, so the grey is not applied over the selection.
  if (!(aOption->state & QStyle::State_Selected)) {
    aOption->palette.setColor(QPalette::Text, QColor(128, 128, 128));
    aOption->palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
  }
}

void TXqvTocDelegate::paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const {
  QStyledItemDelegate::paint(aPainter, aOption, aIndex);
  // The status image is drawn over the finished cell, once per row, in whichever column is the
  // rightmost shown. It therefore moves by itself when the view changes between compact and
  // extended.
  if (aIndex.column() != FOwner->LastVisibleColumn() || !XqvStatusCache) return;
  const int image = FOwner->StatusImageIndex(aIndex);
  if (image < 0) return;
  const TXqvStatusImageList& list = XqvStatusCache->ImgListStatus();
  const QRect cell = aOption.rect;
  const int w = list.Width(), h = list.Height();
  // QRect::right() is the last pixel inside the cell, so 1 is added to reach the edge. In a cell
  // 200 wide starting at 0, an image 16 wide begins at 199 + 1 - 4 - 16 = 180, which leaves 4
  // pixels free on its right. Vertically it is centred.
  const QRect target(cell.right() + 1 - 4 - w, cell.top() + (cell.height() - h) / 2, w, h);
  list.Draw(*aPainter, target, image);
}

bool TXqvTocDelegate::helpEvent(QHelpEvent* anEvent, QAbstractItemView* aView, const QStyleOptionViewItem& anOption,
                                const QModelIndex& anIndex) {
  if (!anEvent || anEvent->type() != QEvent::ToolTip || !aView) return false;
  QStyleOptionViewItem o = anOption;
  // The option is prepared just as for painting, so the width is measured with the italic font and
  // the blanked cells that the user really sees.
  initStyleOption(&o, anIndex);
  const QStyle* style = aView->style();
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &o, aView);
  // A tooltip appears only for text that does not fit its cell. In the other case one left from a
  // neighbouring cell is taken down, and true tells the view that the event is dealt with.
  if (o.text.isEmpty() || QFontMetrics(o.font).horizontalAdvance(o.text) <= text.width()) {
    QToolTip::hideText();
    return true;
  }
  QToolTip::showText(anEvent->globalPos(), o.text, aView->viewport(), o.rect);
  return true;
}

QWidget* TXqvTocDelegate::createEditor(QWidget* aParent, const QStyleOptionViewItem& aOption,
                                       const QModelIndex& aIndex) const {
  if (aIndex.column() == FOwner->Column(QStringLiteral("helpcontext"))) {
    auto* spin = new QSpinBox(aParent);
    // A new spin box allows 0 to 99 only. Without the full range, a stored help context outside it
    // would be clamped on loading and then written back changed.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setFrame(false);
    return spin;
  }
  auto* edit = new QLineEdit(aParent);
  edit->setFrame(false);
  (void)aOption;
  return edit;
}

void TXqvTocDelegate::setModelData(QWidget* aEditor, QAbstractItemModel* aModel, const QModelIndex& aIndex) const {
  (void)aModel;
  // The tree writes nothing: the value goes through the content API.
  QString text;
  // Both editors hand over plain text, and tvTocEdited turns the help context back into a number.
  // The base class is not called because it would write into the model.
  if (auto* spin = qobject_cast<QSpinBox*>(aEditor))
    text = spin->cleanText();
  else if (auto* edit = qobject_cast<QLineEdit*>(aEditor))
    text = edit->text();
  FOwner->tvTocEdited(aIndex, text);
}

// --- the frame ------------------------------------------------------------------------

TfrmTableOfContents::TfrmTableOfContents(QWidget* aParent) : TXqvFrame(aParent) {
  setObjectName(QStringLiteral("frmTableOfContents"));
  FSvcDebugLogging = TryResolve<IXqvServiceDebugLogging>();
  FSvcDevExpress = TryResolve<IXqvCliServiceDevExpress>();
  FSvcEvents = TryResolve<IXqvCliServiceEvents>();
  FSvcSettings = TryResolve<IXqvServiceSettings>();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FDockTop = new QWidget(this);
  FDockTop->setObjectName(QStringLiteral("barDockTop"));
  auto* dockLayout = new QHBoxLayout(FDockTop);
  dockLayout->setContentsMargins(0, 0, 0, 0);
  FBarManager = new TXqvBarManager(this, QStringLiteral("barManager"));
  if (modGeneralGui) FBarManager->SetImages(modGeneralGui->ilSmallImages(), modGeneralGui->ilLargeImages());
  FToolbar = FBarManager->AddBar(QStringLiteral("barToolbarToc"), XqvTr("Table of contents"));
  FToolbarView = new TXqvToolbarView(FToolbar, TXqvItemViewStyle::Small, FDockTop);
  dockLayout->addWidget(FToolbarView, 1);
  layout->addWidget(FDockTop);
  FTree = new TXqvTocTreeList(this);
  FTree->setFrameShape(QFrame::NoFrame);
  FDelegate = new TXqvTocDelegate(this);
  FTree->setItemDelegate(FDelegate);
  layout->addWidget(FTree, 1);
  connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { DoFocusedNodeChanged(); });
  // These signals come from the model the tree already shows before any table is bound, so the
  // connections can be made ahead of EnsureBound. A reordering, removal or reset can change the
  // current node or its position without a click by the user.
  QAbstractItemModel* shown = FTree->model();
  connect(shown, &QAbstractItemModel::layoutChanged, this, [this] {
    // A topic that was located before its row reached the tree waits in FPendingLocate. It is
    // tried again here, before the current node is read, so that the record is taken from the
    // right node.
    if (!FPendingLocate.isEmpty() && FModel) FocusNodeOf(FPendingLocate);
    DoFocusedNodeChanged();
  });
  connect(shown, &QAbstractItemModel::rowsRemoved, this, [this] { DoFocusedNodeChanged(); });
  connect(shown, &QAbstractItemModel::modelReset, this, [this] { DoFocusedNodeChanged(); });

  // CreateToolbar looks the actions up by name, so they must exist first. EnsureBound comes last
  // because it applies the filter and the view state set just above it. It may find no table yet;
  // SetupTree and the handlers for a new or opened project try again.
  CreateActions();
  CreateToolbar();
  FCurrentFilter.ResetAll();
  FExtendedView = true;
  Subscribe();
  EnsureBound();
}

TfrmTableOfContents::~TfrmTableOfContents() {
  // The handlers capture this panel, so they must leave the event bus before it is gone.
  // FSvcEvents is still held at this point, which keeps the events themselves alive for the
  // removal.
  for (auto& u : FUnsubscribe) u();
  FUnsubscribe.clear();
  // The table belongs to the data connection, which may be gone: it is asked
  // for again, and released only when it still calls this panel.
  if (FSvcEvents && FTable) {
    TXqvMemDataTable* table = nullptr;
    FSvcEvents->OnDataTableNeeded().Invoke(QStringLiteral("topics"), true, table);
    if (table == FTable) table->AfterLocate = nullptr;
  }
  // FModel is destroyed with the members, before the base class deletes the child widgets. The
  // tree is detached first so that it does not outlive the model it shows.
  if (FTree) FTree->SetSourceModel(nullptr);
}

QAction* TfrmTableOfContents::Action(const QString& aName) const {
  for (QAction* a : FActions)
    if (a->objectName() == aName) return a;
  return nullptr;
}

void TfrmTableOfContents::CreateActions() {
  auto add = [this](const char* aName, const char* aCaption, const char* aCategory, bool isCheck,
                    std::function<void()> aRun) {
    auto* a = new QAction(XqvTr(aCaption), this);
    a->setObjectName(QLatin1String(aName));
    a->setProperty("Category", QString::fromLatin1(aCategory));
    a->setCheckable(isCheck);
    // The two actions that only head a menu, "Filters" and "Visibility", are created without a
    // procedure and get no connection.
    if (aRun) connect(a, &QAction::triggered, this, [aRun] { aRun(); });
    FActions.append(a);
    return a;
  };
  add("actnFilters", "Filters", "", false, nullptr);
  add("actnFilterVisibility", "Visibility", "Visibility", false, nullptr);
  auto toggle = [this](int aValue) {
    return [this, aValue] {
      FCurrentFilter.ToggleVisibleTopicFilter(aValue);
      ApplyTocFilter();
      // ApplyTocFilter has already set the check marks from the filter. The posted message sets
      // them once more when the click is over, so whatever the click itself did to a mark is
      // corrected.
      XqvPostMessage(this, WM_XQV_REFRESH_FILTER_CHECKS);
    };
  };
  add("actnFilterVisibilityNormal", "Visible", "Visibility", true, toggle(0));
  add("actnFilterVisibilityHiddenIntoc", "Hidden in table of contents", "Visibility", true, toggle(1));
  add("actnFilterVisibilityHidden", "Hidden", "Visibility", true, toggle(2));
  add("actnFilterVisibilityAny", "Any visibility", "Visibility", false, [this] {
    FCurrentFilter.ResetVisibility();
    ApplyTocFilter();
  });
  add("actnFilterStatusAny", "Any status", "Status", false, [this] {
    FCurrentFilter.ResetStatus();
    ApplyTocFilter();
  });
  add("actnFilterClear", "Clear filters", "", false, [this] {
    FCurrentFilter.ResetAll();
    ApplyTocFilter();
  });
}

void TfrmTableOfContents::CreateToolbar() {
  FBtnFilters = FBarManager->AddSubItem(QStringLiteral("barBtnFilters"), XqvTr("Filters"));
  FBtnFilters->SetImageIndex(213);
  FBtnFilters->SetPaintStyle(TXqvPaintStyle::psGlyph);
  FBtnFilters->SetHint(XqvTr("Filters"));
  FBtnFilterVisibility = FBarManager->AddSubItem(QStringLiteral("barBtnFilterVisibility"), XqvTr("Visibility"));
  FBtnFilterStatus = FBarManager->AddSubItem(QStringLiteral("barBtnFilterStatus"), XqvTr("Status"));
  auto button = [this](const char* aName, const char* anAction, bool isCheck) {
    TXqvBarButton* b = FBarManager->AddButton(QLatin1String(aName), Action(QLatin1String(anAction)));
    // Entries with a check mark leave the menu open, so several values can be chosen in one go.
    // The "any" and "clear" entries are plain commands and do not ask for this.
    if (isCheck) {
      b->SetCheckable(true);
      b->SetKeepsMenuOpen(true);
    }
    return b;
  };
  FBtnFilterVisibility->AddLink(button("barBtnFilterVisibilityNormal", "actnFilterVisibilityNormal", true));
  FBtnFilterVisibility->AddLink(button("barBtnFilterVisibilityHiddenIntoc", "actnFilterVisibilityHiddenIntoc", true));
  FBtnFilterVisibility->AddLink(button("barBtnFilterVisibilityHidden", "actnFilterVisibilityHidden", true));
  FBtnFilterVisibility->AddLink(button("barBtnFilterVisibilityAny", "actnFilterVisibilityAny", false), true);
  FBtnFilterStatus->AddLink(button("barBtnFilterStatusAny", "actnFilterStatusAny", false), true);
  FBtnFilters->AddLink(FBtnFilterVisibility);
  FBtnFilters->AddLink(FBtnFilterStatus);
  FBtnFilters->AddLink(button("barBtnFilterClear", "actnFilterClear", false), true);
  // Both submenus are brought up to date each time they open: the status entries are built anew
  // from the cache, and the visibility marks are read from the filter. FBtnFilters itself is put
  // on the toolbar later, in OnShow.
  FBtnFilterStatus->OnPopup().Add([this](TXqvBarSubItem*) { RebuildStatusMenu(); });
  FBtnFilterVisibility->OnPopup().Add([this](TXqvBarSubItem*) { UpdateFilterActions(); });
}

void TfrmTableOfContents::RebuildStatusMenu() {
  FBarManager->BeginUpdate();
  // Every entry but the last ("Any status") goes.
  QList<TXqvBarItem*> old = FBtnFilterStatus->LinkedItems();
  TXqvBarItem* any = FBarManager->Item(QStringLiteral("barBtnFilterStatusAny"));
  for (TXqvBarItem* item : old)
    if (item != any) FBarManager->RemoveItem(item);
  if (XqvStatusCache) {
    const TXqvStatusInfoArray& list = XqvStatusCache->StatusList();
    for (int i = 0; i < list.size(); ++i) {
      const QString id = list[i].Id;
      TXqvBarButton* b = FBarManager->AddButton(QString());
      b->SetCaption(list[i].Caption);
      b->SetDescription(id);
      // Position i in the status list is also the number of the image in the cache's image list.
      // StatusImageIndex relies on the same pairing when the rows are painted.
      b->SetGlyph(XqvStatusCache->ImgListStatus().Image(i));
      b->SetCheckable(true);
      b->SetChecked(FCurrentFilter.isStatusFilterActive(id));
      b->SetKeepsMenuOpen(true);
      b->OnClick().Add([this, id, b](TXqvBarItem*) {
        FCurrentFilter.ToggleVisibleTopicStatus(id);
        ApplyTocFilter();
        // The mark is set from the filter and not from the click, so the button shows what is
        // really being filtered.
        b->SetChecked(FCurrentFilter.isStatusFilterActive(id));
      });
      // Inserting before the last link keeps "Any status" at the end and the others in the order
      // of the cache. From [Any] the first status goes to position 0, giving [A, Any]; the next
      // goes to position 1, giving [A, B, Any].
      FBtnFilterStatus->InsertLink(FBtnFilterStatus->LinkCount() - 1, b);
    }
  }
  // "Any status" at the end, starting its group.
  const int at = FBtnFilterStatus->IndexOfItem(any);
  if (at >= 0) {
    FBtnFilterStatus->MoveLink(at, FBtnFilterStatus->LinkCount() - 1);
    FBtnFilterStatus->SetLinkBeginGroup(FBtnFilterStatus->LinkCount() - 1, true);
  }
  FBarManager->EndUpdate();
}

void TfrmTableOfContents::UpdateFilterActions() {
  const struct {
    const char* Name;
    int Value;
  } rows[] = {{"actnFilterVisibilityNormal", 0}, {"actnFilterVisibilityHiddenIntoc", 1}, {"actnFilterVisibilityHidden", 2}};
  // setChecked emits toggled but not triggered, and the filter procedures hang on triggered.
  // Setting a mark here therefore does not toggle the filter again.
  for (const auto& r : rows)
    if (QAction* a = Action(QLatin1String(r.Name))) a->setChecked(FCurrentFilter.isVisibilityFilterActive(r.Value));
}

bool TfrmTableOfContents::PassesFilter(const QModelIndex& aSourceIndex) const {
  if (!aSourceIndex.isValid()) return true;
  // The project topic passes whatever the filter says, since the other topics hang below it.
  if (NodeId(aSourceIndex) == ProjectTopicId()) return true;
  // Values of one kind are alternatives, but both kinds must agree. With the statuses {A, B} and
  // the visibility {0}, a topic with status B and no visibility passes, while one with status B
  // and visibility 1, or with status C, does not.
  const QVariant status = FCurrentFilter.GetStatusFilter();
  if (!status.isNull() &&
      !InFilter(aSourceIndex.siblingAtColumn(Column(QStringLiteral("idstatus"))).data(), status.toList(), true))
    return false;
  const QVariant visibility = FCurrentFilter.GetVisibilityFilter();
  if (!visibility.isNull() &&
      !InFilter(aSourceIndex.siblingAtColumn(Column(QStringLiteral("visibility"))).data(), visibility.toList(), false))
    return false;
  return true;
}

void TfrmTableOfContents::ApplyTocFilter() {
  FFilterActive = !FCurrentFilter.GetStatusFilter().isNull() || !FCurrentFilter.GetVisibilityFilter().isNull();
  {
    // The earlier state is put back instead of plain true, so a caller that had already switched
    // updates off keeps them off.
    const bool updates = FTree->updatesEnabled();
    FTree->setUpdatesEnabled(false);
    FTree->FindProxy()->InvalidateRowFilter();
    FTree->setUpdatesEnabled(updates);
  }
  UpdateFilterActions();
  // Sent on every call, even when the flag has the same value as before.
  if (FSvcEvents) FSvcEvents->OnFilterStatusChanged().Invoke(fcToc, FFilterActive);
}

bool TfrmTableOfContents::IsToolbarVisible() const { return FToolbar->IsVisible(); }

void TfrmTableOfContents::SetToolbarVisibility(TXqvToolbarVisibilityAction anAction) {
  bool visible = FToolbar->IsVisible();
  switch (anAction) {
    case tvHide: visible = false; break;
    case tvShow: visible = true; break;
    case tvToggle: visible = !visible; break;
  }
  FToolbar->SetVisible(visible);
  FDockTop->setVisible(visible);
  // The choice is stored whatever the action was, and OnShow reads it back at the first show of
  // the next panel.
  if (FSvcSettings) FSvcSettings->SetSettingValue(kSectionToc, kShowToolbar, visible);
  // No filter survives without its toolbar.
  if (!visible)
    if (QAction* clear = Action(QStringLiteral("actnFilterClear"))) clear->trigger();
}

// --- binding ----------------------------------------------------------------------------

bool TfrmTableOfContents::EnsureBound() {
  // May be called any number of times: once bound it does nothing, and until the table exists it
  // returns false and leaves the panel unbound.
  if (FModel) return true;
  if (!FSvcEvents) return false;
  TXqvMemDataTable* table = nullptr;
  FSvcEvents->OnDataTableNeeded().Invoke(QStringLiteral("topics"), true, table);
  if (!table) return false;
  FTable = table;
  // From here on Column() can find fields, because it reads them from the model. The calls below
  // depend on that, so the model has to be in place before them. Siblings follow the "order"
  // field.
  FModel = std::make_unique<TXqvDataTreeModel>(
      table->Store(), TXqvDataTreeModelFields{QStringLiteral("idtopics"), QStringLiteral("idparent"),
                                              QStringLiteral("order"), TreeRootValue(), QStringLiteral("iconindex")});
  TXqvFindProxy* proxy = FTree->FindProxy();
  // The row filter is set before the model reaches the tree, so the first filling already goes
  // through it.
  proxy->RowFilter = [this](const QModelIndex& aSource) { return PassesFilter(aSource); };
  proxy->SetColumnCaption(Column(QStringLiteral("caption")), XqvTr("Title"));
  proxy->SetColumnCaption(Column(QStringLiteral("helpid")), XqvTr("Help ID"));
  proxy->SetColumnCaption(Column(QStringLiteral("helpcontext")), XqvTr("Help Context"));
  proxy->SetEditableColumns(
      {Column(QStringLiteral("caption")), Column(QStringLiteral("helpid")), Column(QStringLiteral("helpcontext"))});
  FTree->SetSourceModel(FModel.get());
  FTree->SetIdColumn(Column(QStringLiteral("idtopics")));
  const int caption = Column(QStringLiteral("caption"));
  FTree->setTreePosition(caption);
  QHeaderView* header = FTree->header();
  // moveSection works with positions on screen, and each move shifts other columns, so the
  // position is asked for again before every call. If the caption stands at 1, moving it to 0
  // pushes the column that was there to 1, and "helpid" must then be placed from where it stands
  // now.
  header->moveSection(header->visualIndex(caption), 0);
  header->moveSection(header->visualIndex(Column(QStringLiteral("helpid"))), 1);
  header->moveSection(header->visualIndex(Column(QStringLiteral("helpcontext"))), 2);
  header->setSectionResizeMode(QHeaderView::Stretch);
  // The view as it stands (compact after the set-up, extended before).
  const bool extended = FExtendedView;
  // SetExtendedView returns at once when the state does not change. Flipping the field first makes
  // the call below take effect, so that the columns of the new model are shown or hidden.
  FExtendedView = !extended;
  SetExtendedView(extended);
  // Set last, when model and tree are ready for DoAfterLocate. The destructor takes it away again,
  // because the table can outlive the panel.
  table->AfterLocate = [this](TXqvMemDataTable&) { DoAfterLocate(); };
  return true;
}

int TfrmTableOfContents::Column(const QString& aField) const {
  // The position of a field in the table's store serves as the column number in the model and the
  // tree; names are compared without case. An unknown field gives -1 as well, and
  // siblingAtColumn(-1) then yields an invalid index whose data is empty.
  if (!FModel) return -1;
  const auto& columns = FModel->Cursor().Store()->Columns();
  for (int i = 0; i < columns.size(); ++i)
    if (columns[i].Name.compare(aField, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QModelIndex TfrmTableOfContents::SourceOf(const QModelIndex& aViewIndex) const {
  if (!aViewIndex.isValid()) return QModelIndex();
  // Callers may hold an index of the tree or one of the source model. An index that does not
  // belong to the tree's model is taken to be a source index and returned as it is.
  if (aViewIndex.model() == FTree->model()) return FTree->FindProxy()->mapToSource(aViewIndex);
  return aViewIndex;
}

QString TfrmTableOfContents::NodeId(const QModelIndex& aIndex) const {
  if (!aIndex.isValid()) return QString();
  const QVariant v = aIndex.siblingAtColumn(qMax(0, Column(QStringLiteral("idtopics")))).data();
  return v.isNull() ? QString() : v.toString();
}

bool TfrmTableOfContents::IsProjectTopicNode(const QModelIndex& aViewIndex) const {
  // Goes by position, not by id: the project topic is the node without a parent.
  return aViewIndex.isValid() && !aViewIndex.parent().isValid();
}

int TfrmTableOfContents::NodeImageIndex(const QModelIndex& aViewIndex) const {
  if (!aViewIndex.isValid()) return -1;
  if (IsProjectTopicNode(aViewIndex)) return 42;
  const QModelIndex first = aViewIndex.siblingAtColumn(0);
  const QVariant icon = first.data(TXqvDataTreeModel::ImageIndexRole);
  // The first rule that fits decides: the project topic, then an icon of the topic's own, then a
  // topic without children, then expanded or collapsed. -1 stands for no icon of its own.
  const int custom = icon.isValid() ? icon.toInt() : -1;
  if (custom != -1) return custom;
  const QModelIndex source = SourceOf(first);
  // Children are looked for in the source model, so a topic whose children are all filtered out
  // still gets an icon of a topic with children.
  if (!source.model() || !source.model()->hasChildren(source)) return 8;
  return FTree->isExpanded(FTree->FindProxy()->mapFromSource(source)) ? 1 : 0;
}

int TfrmTableOfContents::StatusImageIndex(const QModelIndex& aViewIndex) const {
  if (!XqvStatusCache || XqvStatusCache->ImgListStatus().Count() == 0) return -1;
  const QString status = aViewIndex.siblingAtColumn(Column(QStringLiteral("idstatus"))).data().toString();
  // No status and the built-in status both show no image, in line with GetStatusFilter, which
  // treats them as one.
  if (status.isEmpty() || status.compare(BuiltInStatusId(), Qt::CaseInsensitive) == 0) return -1;
  const TXqvStatusInfoArray& list = XqvStatusCache->StatusList();
  for (int i = 0; i < list.size(); ++i)
    if (list[i].Id.compare(status, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TfrmTableOfContents::LastVisibleColumn() const {
  QHeaderView* header = FTree->header();
  // Runs over the positions on screen from the right and returns the logical column, since
  // EnsureBound moved the columns. In the compact view that is the caption, in the extended view
  // the help context.
  for (int v = header->count() - 1; v >= 0; --v) {
    const int logical = header->logicalIndex(v);
    if (!FTree->isColumnHidden(logical)) return logical;
  }
  return -1;
}

// --- interface operations ---------------------------------------------------------

void TfrmTableOfContents::FocusContent() {
  // The surrounding dock panel is brought up first, because the tree takes the focus only when it
  // is visible.
  if (FSvcDevExpress) FSvcDevExpress->DockPanel_ShowParentDockPanel(this);
  if (FTree->isVisible() && FTree->isEnabled()) FTree->setFocus();
}

void TfrmTableOfContents::EditTopicCaption() {
  FocusContent();
  const QModelIndex current = FTree->currentIndex();
  if (!current.isValid()) return;
  const int caption = Column(QStringLiteral("caption"));
  const QModelIndex cell = current.siblingAtColumn(caption < 0 ? 0 : caption);
  FTree->edit(cell);
}

void TfrmTableOfContents::FocusFirstTopic(bool doExpandAll) {
  FocusContent();
  QAbstractItemModel* m = FTree->model();
  if (!m || m->rowCount() == 0) return;
  const bool updates = FTree->updatesEnabled();
  FTree->setUpdatesEnabled(false);
  if (doExpandAll) FTree->expandAll();
  const QModelIndex project = m->index(0, 0);
  // The tree's model holds just the topics the filter lets through, so this is the first topic
  // shown. With no topic below it, the project topic itself is focused.
  const QModelIndex target = m->rowCount(project) > 0 ? m->index(0, 0, project) : project;
  const int caption = qMax(0, Column(QStringLiteral("caption")));
  FTree->selectionModel()->setCurrentIndex(target.siblingAtColumn(caption),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FTree->setUpdatesEnabled(updates);
  FTree->scrollTo(target);
}

void TfrmTableOfContents::SetExtendedView(bool isExtended) {
  if (isExtended == FExtendedView) return;
  FExtendedView = isExtended;
  FTree->SetHeaderVisible(isExtended);
  // Without a model there are no columns to hide yet. The flag is kept, and EnsureBound applies it
  // once the table is there.
  if (!FModel) return;
  const int caption = Column(QStringLiteral("caption")), helpId = Column(QStringLiteral("helpid")),
            helpContext = Column(QStringLiteral("helpcontext"));
  for (int c = 0; c < FModel->columnCount(); ++c) {
    // Fields other than the three named here stay hidden in both views; the compact view keeps the
    // caption alone.
    const bool shown = c == caption || (isExtended && (c == helpId || c == helpContext));
    FTree->setColumnHidden(c, !shown);
  }
}

// --- first show and set-up -----------------------------------------------------------

void TfrmTableOfContents::OnShow(bool aIsFirstTime) {
  TXqvFrame::OnShow(aIsFirstTime);
  // The rest adds toolbar links and sets up the tree, which would be doubled by a second run.
  if (!aIsFirstTime) return;
  if (FSvcEvents) {
    TXqvUiObject main;
    FSvcEvents->OnUIControlNeeded().Invoke(uiMainForm, main);
    if (auto* form = dynamic_cast<IXqvCliFormMain*>(main.ObjectInstance)) form->FillTocToolbar(FToolbar);
  }
  // The main form puts its own commands on the toolbar first, so the filter button follows them in
  // a group of its own.
  FToolbar->AddLink(FBtnFilters, true);
  SetupTree();
  const bool show = FSvcSettings && FSvcSettings->GetSettingValueAsBool(kSectionToc, kShowToolbar, false);
  // Set directly and not through SetToolbarVisibility, which would write the setting back and
  // clear the filter. Without a stored setting the toolbar starts hidden.
  FToolbar->SetVisible(show);
  FDockTop->setVisible(show);
}

void TfrmTableOfContents::SetupTree() {
  if (FTreeSetUp) return;
  FTreeSetUp = true;
  if (FSvcDevExpress) FSvcDevExpress->SetupCommonProperties_TreeList(FTree);
  FTree->SetDragMovesNodes(true);
  FTree->OnMoveNodes = [this](const QModelIndexList& aDragged, const QModelIndex& aTarget,
                              TXqvTreeNodeAttachMode aMode) { tvTocMoveTo(aDragged, aTarget, aMode); };
  // Editing starts by key or by a click on a cell already selected. The double click is left out
  // because it expands and collapses nodes here.
  FTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  FTree->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // The order of siblings is content that the user changes by moving topics, so the view must not
  // sort them.
  FTree->setSortingEnabled(false);
  FTree->SetCaseInsensitive(true);
  FTree->SetMultiSelect(true);
  FTree->setExpandsOnDoubleClick(true);
  EnsureBound();
  SetExtendedView(false);
  // The popup menu is the main window's table-of-contents menu.
  TXqvUiObject popup;
  if (FSvcEvents) FSvcEvents->OnUIControlNeeded().Invoke(uiPopupToc, popup);
  auto* menu = dynamic_cast<TXqvPopupMenu*>(popup.ObjectInstance);
  if (!menu) throw Exception(QStringLiteral("Internal Error: Popup menu is not ready yet"));
  // The menu belongs to the main window and can be destroyed before this panel. The guarded
  // pointer then turns null and a right click does nothing.
  QPointer<TXqvPopupMenu> guard(menu);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTree, &QWidget::customContextMenuRequested, this, [this, guard](const QPoint& aPos) {
    if (guard) guard->Popup(FTree->viewport()->mapToGlobal(aPos));
  });
}

// --- bus ----------------------------------------------------------------------------------

void TfrmTableOfContents::Subscribe() {
  if (!FSvcEvents) return;
  IXqvCliServiceEvents& e = *FSvcEvents;
  auto keep = [this](auto& anEvent, auto aHandler) {
    // Each handler is stored with its own removal, so the destructor can undo them all without a
    // list of the events. The reference to the event stays good because FSvcEvents is held by the
    // panel.
    const auto id = anEvent.Add(std::move(aHandler));
    FUnsubscribe.push_back([&anEvent, id] { anEvent.Remove(id); });
  };
  keep(e.OnAfterProjectNew(), [this] { DoAfterProjectNew(); });
  keep(e.OnAfterProjectOpen(), [this] { DoAfterProjectOpen(); });
  keep(e.OnBeforeProjectSave(), [this] { DoBeforeProjectSave(); });
  keep(e.OnExecuteForEachSelectedTopics(), [this](bool aSuspend, TXqvSelectedExecMethod aProc) {
    DoOnExecuteForEachSelectedTopics(aSuspend, aProc);
  });
  // Status images are looked up in the cache while painting, so a repaint is enough; nothing in
  // the tree has to be rebuilt.
  keep(e.OnStatusListCacheUpdated(), [this] { FTree->viewport()->update(); });
  keep(e.OnToggleTocTreeViewExtendedMode(), [this](bool& aExtended) {
    SetExtendedView(!FExtendedView);
    aExtended = FExtendedView;
  });
  keep(e.OnToolbarVisibilityChangeNeeded(), [this](TXqvToolbarType aToolbar, TXqvToolbarVisibilityAction anAction) {
    if (aToolbar == ttTableOfContents) SetToolbarVisibility(anAction);
  });
  keep(e.OnUIControlNeeded(),
       [this](TUIControlType aType, TXqvUiObject& anAnswer) { DoOnUIControlNeeded(aType, anAnswer); });
}

void TfrmTableOfContents::DoOnUIControlNeeded(TUIControlType aType, TXqvUiObject& anAnswer) {
  // Several subscribers share this event. For a control that is not the panel's, the answer is
  // left untouched so that its owner can fill it.
  if (aType == uiPanelToc) {
    anAnswer.ObjectInstance = this;
  } else if (aType == uiTreeToc) {
    anAnswer.ObjectInstance = FTree;
    anAnswer.Properties.SetValue(QStringLiteral("ColIdTopicsIdx"), Column(QStringLiteral("idtopics")));
    anAnswer.Properties.SetValue(QStringLiteral("ColCaptionIdx"), Column(QStringLiteral("caption")));
    anAnswer.Properties.SetValue(QStringLiteral("ColIconIndexIdx"), Column(QStringLiteral("iconindex")));
  }
}

void TfrmTableOfContents::DoAfterProjectNew() {
  EnsureBound();
  // A change message still waiting in the queue then reports no previous topic instead of one from
  // the project just left, unless the focus moves again before it is handled.
  FPreviousIdTopic.clear();
  FocusContent();
  QAbstractItemModel* m = FTree->model();
  const bool updates = FTree->updatesEnabled();
  FTree->setUpdatesEnabled(false);
  if (isVisible() && FTree->isVisible()) FTree->setFocus();
  FTree->expandAll();
  if (m && m->rowCount() > 0)
    FTree->selectionModel()->setCurrentIndex(m->index(0, qMax(0, Column(QStringLiteral("caption")))),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FTree->setUpdatesEnabled(updates);
}

void TfrmTableOfContents::DoAfterProjectOpen() {
  EnsureBound();
  FPreviousIdTopic.clear();
  // If restoring the saved state moves the focus, DoFocusedNodeChanged runs within this call.
  // FCurrentTopicStats, tested right after it, then describes the restored node.
  if (FSvcDevExpress) FSvcDevExpress->TreeList_LoadStatus(FTree, Column(QStringLiteral("idtopics")), kStatusKey);
  // A project whose saved status focuses the project topic, or that has no
  // status to restore, starts on its first topic.
  if (FCurrentTopicStats.IsProjectTopic || FCurrentTopicStats.Id.isEmpty()) FocusFirstTopic(false);
}

void TfrmTableOfContents::DoBeforeProjectSave() {
  if (FSvcDevExpress && FModel)
    FSvcDevExpress->TreeList_SaveStatus(FTree, Column(QStringLiteral("idtopics")), kStatusKey);
}

// --- current topic --------------------------------------------------------------------

void TfrmTableOfContents::DoFocusedNodeChanged() {
  const QModelIndex current = FTree->currentIndex();
  TXqvTopicStats s;
  s.AbsoluteIndex = -1;
  if (current.isValid()) {
    // The index is taken back to the source model because the parent and the absolute position
    // must not depend on what is filtered out. With no current node the record stays empty with a
    // position of -1.
    const QModelIndex source = SourceOf(current.siblingAtColumn(0));
    s.Id = NodeId(source);
    s.ParentId = source.siblingAtColumn(Column(QStringLiteral("idparent"))).data().toString();
    s.AbsoluteIndex = FModel ? FModel->AbsoluteIndexOf(source) : -1;
    s.IsProjectTopic = !source.parent().isValid();
  }
  if (s.Id == FCurrentTopicStats.Id) {
    // The same node after a change of the tree: only where it stands.
    FCurrentTopicStats = s;
    return;
  }
  // The record is updated before the table moves, so that code run by the locate already sees the
  // new topic as the current one.
  FPreviousIdTopic = FCurrentTopicStats.Id;
  FCurrentTopicStats = s;
  // The focus has moved to another node, so a topic still waiting for its row must not pull it
  // away later.
  FPendingLocate.clear();
  // The client table's cursor follows the focused node.
  if (FTable && !s.Id.isEmpty() && FTable->Active() && FTable->AsString(QStringLiteral("idtopics")) != s.Id) {
    // Locate calls AfterLocate, which leads to DoAfterLocate. The flag makes that return at once,
    // as the tree is already on the node. Failures are caught so that the flag is always reset;
    // otherwise later locates would be ignored.
    FSyncingCursor = true;
    try {
      FTable->Locate(QStringLiteral("idtopics"), {s.Id});
    } catch (...) {
      LogFailure(QStringLiteral("TfrmTableOfContents.tvTocFocusedNodeChanged"));
    }
    FSyncingCursor = false;
  }
  // Posted and not called, so that listeners run after the tree has finished its focus change. The
  // ids are read when the message is handled: going from A to B to C before that yields two
  // announcements, both from B to C.
  if (s.Id != FPreviousIdTopic) XqvPostMessage(this, WM_XQV_CURRENT_TOPIC_CHANGED);
}

void TfrmTableOfContents::DoCurrentTopicChanged() {
  if (!FSvcEvents) return;
  FSvcEvents->OnUICurrentTopicChanged().Invoke(FPreviousIdTopic, FCurrentTopicStats.Id);
  InvalidateTopicTitle();
}

void TfrmTableOfContents::InvalidateTopicTitle() {
  if (FSvcEvents) FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList{TopicTitleVariableId()});
}

void TfrmTableOfContents::DoAfterLocate() {
  if (FSyncingCursor || !FTable || !FModel) return;
  const QString id = FTable->AsString(QStringLiteral("idtopics"));
  // A newer locate replaces one that is still waiting, whether or not it leads to a change of
  // focus.
  FPendingLocate.clear();
  if (id.isEmpty() || id == FCurrentTopicStats.Id) return;
  // The model may not have seen the row yet (it was added just now); while
  // the controls are suspended the node is focused once the tree catches up.
  if (!FTable->ControlsDisabled()) FModel->Follow();
  FocusNodeOf(id);
}

void TfrmTableOfContents::FocusNodeOf(const QString& anId) {
  const QModelIndex source = FModel->IndexOfKey(anId);
  if (!source.isValid()) {
    // Keeps the id until the tree reports a new layout, when the constructor's handler tries
    // again. One id is held at a time, so the latest wins.
    FPendingLocate = anId;
    return;
  }
  FPendingLocate.clear();
  const QModelIndex mine = FTree->FindProxy()->mapFromSource(source);
  // The waiting id has been cleared above, so lifting the filter later does not make the focus
  // jump to this topic.
  if (!mine.isValid()) return;  // filtered out
  for (QModelIndex p = mine.parent(); p.isValid(); p = p.parent()) FTree->expand(p);
  // Leads back into DoFocusedNodeChanged. After a locate the table already stands on this id, so
  // the cursor is not moved a second time.
  FTree->selectionModel()->setCurrentIndex(mine.siblingAtColumn(qMax(0, Column(QStringLiteral("caption")))),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FTree->scrollTo(mine);
}

void TfrmTableOfContents::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  switch (aMsg) {
    case WM_XQV_CURRENT_TOPIC_CHANGED: DoCurrentTopicChanged(); break;
    case WM_XQV_REFRESH_FILTER_CHECKS: UpdateFilterActions(); break;
    case WM_XQV_CANCEL_TOC_EDIT: CancelEdit(); break;
    default: TXqvFrame::HandleBroadcastMessage(aMsg, aWParam, aLParam); break;
  }
}

// --- editing -----------------------------------------------------------------------------

bool TfrmTableOfContents::tvTocEditing(const QModelIndex& aIndex) const {
  // The project topic edits its caption only.
  if (FCurrentTopicStats.Id == ProjectTopicId() || IsProjectTopicNode(aIndex))
    return aIndex.column() == Column(QStringLiteral("caption"));
  return true;
}

void TfrmTableOfContents::tvTocEdited(const QModelIndex& aIndex, const QString& aText) {
  // An edit applies to the focused topic. The id of the edited cell is used only when no topic is
  // current.
  const QString id = FCurrentTopicStats.Id.isEmpty() ? NodeId(SourceOf(aIndex)) : FCurrentTopicStats.Id;
  try {
    const int col = aIndex.column();
    if (id.isEmpty() || !XqvTopics) return;
    if (col == Column(QStringLiteral("caption"))) {
      XqvTopics->SetTopicCaption(id, aText);
      InvalidateTopicTitle();
    } else if (col == Column(QStringLiteral("helpid"))) {
      XqvTopics->SetTopicHelpId(id, aText);
    } else if (col == Column(QStringLiteral("helpcontext"))) {
      bool ok = false;
      const int value = aText.trimmed().toInt(&ok);
      // Text that is not a whole number in the range of int is stored as 0: " 12 " gives 12, while
      // an empty text, "abc" and "3000000000" give 0.
      XqvTopics->SetTopicHelpContext(id, ok ? value : 0);
    }
  } catch (...) {
    // The call comes from the delegate inside Qt's event handling, where an exception must not
    // escape, so the failure is logged and the edit ends there.
    LogFailure(QStringLiteral("TfrmTableOfContents.tvTocEdited"));
  }
  FTree->viewport()->update();
}

void TfrmTableOfContents::CancelEdit() {
  if (!FTree->IsEditing()) return;
  if (FSvcDevExpress) FSvcDevExpress->TreeList_CancelEdit(FTree);
}

// --- keys -----------------------------------------------------------------------------------

bool TfrmTableOfContents::tvTocKeyDown(QKeyEvent* aEvent) {
  // The mask drops modifiers such as the one Qt sets for the numeric keypad, so Ctrl with a keypad
  // arrow works like the normal arrow. Combinations with Alt are refused just below, which also
  // leaves out AltGr where it is reported as Ctrl+Alt.
  const Qt::KeyboardModifiers mods = aEvent->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  if (!(mods & Qt::ControlModifier) || (mods & Qt::AltModifier)) return false;
  const bool shift = mods & Qt::ShiftModifier;
  const char* name = nullptr;
  // Shift has a meaning with Insert only, where it adds a child instead of a sibling command. With
  // the other keys it leaves no name, and the key goes on to the tree.
  switch (aEvent->key()) {
    case Qt::Key_Left: name = shift ? nullptr : "actnMoveLeft"; break;
    case Qt::Key_Up: name = shift ? nullptr : "actnMoveUp"; break;
    case Qt::Key_Right: name = shift ? nullptr : "actnMoveRight"; break;
    case Qt::Key_Down: name = shift ? nullptr : "actnMoveDown"; break;
    case Qt::Key_Insert: name = shift ? "actnTocAddChild" : "actnTocAdd"; break;
    case Qt::Key_Delete: name = shift ? nullptr : "actnTocDelete"; break;
    default: break;
  }
  if (!name || !modGeneralGui) return false;
  QAction* action = modGeneralGui->Action(QLatin1String(name));
  if (!action) return false;
  // The action's enabled state is brought up to date first: a key may come
  // before the next idle pass.
  modGeneralGui->actnList().UpdateActions();
  // A disabled command does not swallow the key: it goes on to tvTocKeyPress and then to the
  // tree's own handling.
  if (!action->isEnabled()) return false;
  action->trigger();
  return true;
}

bool TfrmTableOfContents::tvTocKeyPress(QKeyEvent* aEvent) {
  const QString text = aEvent->text();
  if (text.size() != 1) return false;
  // The tree keeps the expanded state on column 0, so the current index is moved there first.
  const QModelIndex current = FTree->currentIndex().siblingAtColumn(0);
  if (!current.isValid()) return false;
  const QChar c = text.at(0);
  if (c == QLatin1Char('+')) {
    FTree->expand(current);
  } else if (c == QLatin1Char('*')) {
    FTree->expandRecursively(current);
  } else if (c == QLatin1Char('-')) {
    FTree->collapse(current);
  } else if (c == QLatin1Char('/')) {
    // Collapses the node and everything below it, so opening it again shows a single level.
    // Returning true also keeps these four characters out of the incremental search.
    std::vector<QModelIndex> stack{current};
    while (!stack.empty()) {
      const QModelIndex n = stack.back();
      stack.pop_back();
      FTree->collapse(n);
      for (int r = 0; r < FTree->model()->rowCount(n); ++r) stack.push_back(FTree->model()->index(r, 0, n));
    }
  } else {
    return false;
  }
  return true;
}

// --- moves ----------------------------------------------------------------------------------

void TfrmTableOfContents::tvTocMoveTo(const QModelIndexList& aDragged, const QModelIndex& aTarget,
                                      TXqvTreeNodeAttachMode aMode) {
  if (aDragged.isEmpty()) return;
  // An open editor is closed before the tree changes under it, so no half-typed text is stored in
  // the course of the move.
  BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0);
  const TXqvDataCtrlGroups topics = 1u << dcgTopics;
  // Holds back the topic controls while several topics move. Each way out below must release them
  // again, including the one through the catch block.
  if (modDataConnection) modDataConnection->BeginUpdateDataControls(topics);
  try {
    const QString targetId = NodeId(aTarget);
    if (!targetId.isEmpty()) {
      // Source indexes: the model's own parent chain.
      QList<QPersistentModelIndex> nodes;
      for (const QModelIndex& i : aDragged) nodes.append(QPersistentModelIndex(i.siblingAtColumn(0)));
      // A topic dragged together with one of its ancestors is left out, since it travels along
      // with it. Dragging a chapter and a page inside it moves just the chapter, and the page
      // stays in its place there.
      auto hasAncestorIn = [&](const QModelIndex& aNode) {
        for (QModelIndex p = aNode.parent(); p.isValid(); p = p.parent())
          if (nodes.contains(QPersistentModelIndex(p))) return true;
        return false;
      };
      // Holds the target and all its ancestors. A dragged topic found here would have to move into
      // itself or its own branch, so it is skipped and the others still move.
      QSet<QPersistentModelIndex> targetLine;
      for (QModelIndex p = aTarget.siblingAtColumn(0); p.isValid(); p = p.parent())
        targetLine.insert(QPersistentModelIndex(p));
      // The ids are gathered before the first move, because moving topics changes the very tree
      // these checks walk through.
      QStringList ids;
      for (const QPersistentModelIndex& n : nodes) {
        if (!n.isValid() || hasAncestorIn(n) || targetLine.contains(n)) continue;
        const QString id = NodeId(n);
        if (!id.isEmpty() && id != targetId) ids.append(id);
      }
      // Depends on both enumerations giving the same number to the same way of attaching.
      const auto mode = static_cast<TXqvTopicsAttachMode>(aMode);
      for (const QString& id : ids)
        if (XqvTopics) XqvTopics->MoveTopic(id, targetId, mode);
    }
  } catch (...) {
    if (modDataConnection) modDataConnection->EndUpdateDataControls(topics);
    // The first failure ends the loop: topics already moved stay moved, and the remaining ones are
    // not tried.
    LogFailure(QStringLiteral("TfrmTableOfContents.tvTocMoveTo"));
    return;
  }
  if (modDataConnection) modDataConnection->EndUpdateDataControls(topics);
}

void TfrmTableOfContents::DoOnExecuteForEachSelectedTopics(bool aSuspendControls,
                                                            const TXqvSelectedExecMethod& aProc) {
  if (!aProc) return;
  const QModelIndexList selected = FTree->SelectedSourceRows();
  if (selected.isEmpty()) return;
  // The ids first: the procedure may add, move or delete topics.
  QStringList ids;
  for (const QModelIndex& i : selected) ids.append(NodeId(i));
  if (aSuspendControls && modDataConnection) modDataConnection->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  try {
    // The procedure can stop the run by returning true. The ids come from the selection and are
    // not checked again, so it may be handed a topic that an earlier step has deleted.
    for (const QString& id : ids)
      if (aProc(id)) break;
  } catch (...) {
    // The controls are released before the exception travels on. Unlike a move by mouse, the
    // caller learns of the failure and has to handle it.
    if (aSuspendControls && modDataConnection) modDataConnection->EndUpdateDataControls(kXqvAllDataCtrlGroups);
    throw;
  }
  if (aSuspendControls && modDataConnection) modDataConnection->EndUpdateDataControls(kXqvAllDataCtrlGroups);
}

void TfrmTableOfContents::LogFailure(const QString& aTrace) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
}

void RegisterFramePanelTableOfContents(xqv::di::Container& aContainer) {
  XqvRegisterFrame<IXqvCliFrameTableOfContentsPanel, TfrmTableOfContents>(aContainer);
}
