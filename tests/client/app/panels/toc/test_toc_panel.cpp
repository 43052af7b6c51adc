// The table-of-contents panel offscreen over a copy of the sample project:
// order, images and fonts, filters, the current topic, editing, keys, moves,
// the iteration over the selection and the tree status kept in the project.
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyledItemDelegate>

#include "TocPanelFixture.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_StatusCache.h"
#include "u_Cli_Func_UI.h"

using namespace toctest;

namespace {

QStyleOptionViewItem OptionOf(QTreeView* aTree, const QModelIndex& anIndex, bool isSelected = false) {
  QStyleOptionViewItem o;
  o.initFrom(aTree);
  o.state = isSelected ? (QStyle::State_Enabled | QStyle::State_Selected) : QStyle::State_Enabled;
  struct TOpen : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
  };
  static_cast<TOpen*>(static_cast<QStyledItemDelegate*>(aTree->itemDelegate()))->initStyleOption(&o, anIndex);
  return o;
}

}  // namespace

TEST_F(TocPanel, ShowsTheTopicsByOrderAndKeepsExpansionAndSelectionThroughAMove) {
  ASSERT_EQ(Tree->model()->rowCount(), 1);
  EXPECT_EQ(IdOf(Tree->model()->index(0, 0)), kProject);
  EXPECT_EQ(Children(kProject), (QStringList{kWelcome, kGettingStarted, kWriting, kOrganizing, kPublishing}));
  EXPECT_EQ(Children(kWelcome), (QStringList{kAbout, kWhatsNew, kConventions, kSupport}));
  // Compact view: only the caption, no headers; the first topic focused after the open.
  EXPECT_FALSE(Panel->IsExtendedView());
  EXPECT_FALSE(Tree->header()->isVisible());
  for (int c = 0; c < Tree->model()->columnCount(); ++c)
    EXPECT_EQ(Tree->isColumnHidden(c), c != Panel->Column(QStringLiteral("caption"))) << c;
  EXPECT_EQ(Panel->GetCurrentTopicStats().Id, kWelcome);

  Tree->collapseAll();
  Tree->expand(Node(kProject));
  Tree->expand(Node(kWelcome));
  Focus(kWhatsNew);
  Tree->selectionModel()->select(Node(kSupport), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(XqvTopics->MoveTopic(kConventions, kWelcome, xtamAddChildFirst));
  Settle();
  EXPECT_EQ(Children(kWelcome), (QStringList{kConventions, kAbout, kWhatsNew, kSupport}));
  EXPECT_TRUE(Expanded(kWelcome));
  EXPECT_FALSE(Expanded(kGettingStarted));
  EXPECT_EQ(IdOf(Tree->currentIndex()), kWhatsNew);
  QStringList selected;
  for (const QModelIndex& i : Tree->SelectedSourceRows()) selected << Tree->IdOf(i);
  selected.sort();
  QStringList want{kWhatsNew, kSupport};
  want.sort();
  EXPECT_EQ(selected, want);
  // The focused topic's place follows the move.
  EXPECT_EQ(Panel->GetCurrentTopicStats().AbsoluteIndex, Panel->Model()->AbsoluteIndexOf(Panel->Model()->IndexOfKey(kWhatsNew)));

  // Extended view: headers and the two help columns; twice changes nothing.
  Panel->SetExtendedView(true);
  Panel->SetExtendedView(true);
  EXPECT_TRUE(Tree->header()->isVisible());
  EXPECT_FALSE(Tree->isColumnHidden(Panel->Column(QStringLiteral("helpid"))));
  EXPECT_FALSE(Tree->isColumnHidden(Panel->Column(QStringLiteral("helpcontext"))));
  EXPECT_EQ(Tree->model()->headerData(Panel->Column(QStringLiteral("helpid")), Qt::Horizontal).toString(),
            QStringLiteral("Help ID"));
  bool extended = false;
  Events->OnToggleTocTreeViewExtendedMode().Invoke(extended);
  EXPECT_FALSE(extended);
  EXPECT_FALSE(Panel->IsExtendedView());
}

TEST_F(TocPanel, ImagesFontsAndStatusImages) {
  XqvTopics->SetTopicIconIndex(kPublishing, 17);
  XqvTopics->SetTopicVisibility(kAbout, 2);
  XqvTopics->SetTopicStatusId(kWhatsNew, kNeedsReview);
  XqvTopics->SetTopicStatusId(kSupport, QStringLiteral("00000000000000000000000000000000"));
  XqvTopics->SetTopicStatusId(kConventions, kComplete);
  Settle();
  Tree->expand(Node(kWelcome));
  Tree->collapse(Node(kGettingStarted));
  Tree->collapse(Node(kPublishing));
  const struct {
    QString Id;
    int Image;
  } images[] = {
      {kProject, 42}, {kWelcome, 1}, {kGettingStarted, 0}, {kAbout, 8}, {kPublishing, 17},
  };
  for (const auto& c : images) EXPECT_EQ(Panel->NodeImageIndex(Node(c.Id)), c.Image) << c.Id.toStdString();
  Tree->expand(Node(kPublishing));
  EXPECT_EQ(Panel->NodeImageIndex(Node(kPublishing)), 17);  // a custom icon whatever the state

  const struct {
    QString Id;
    bool Selected, Italic, StrikeOut, Grey;
  } fonts[] = {
      {kNotes, false, true, false, true},   // hidden in the table of contents
      {kAbout, false, true, true, true},    // hidden
      {kAbout, true, true, true, false},    // selected: not grey
      {kWelcome, false, false, false, false},
  };
  Tree->expandAll();
  for (const auto& c : fonts) {
    const QStyleOptionViewItem o = OptionOf(Tree, Cap(c.Id), c.Selected);
    EXPECT_EQ(o.font.italic(), c.Italic) << c.Id.toStdString();
    EXPECT_EQ(o.font.strikeOut(), c.StrikeOut) << c.Id.toStdString();
    EXPECT_EQ(o.palette.color(QPalette::Text) == QColor(128, 128, 128), c.Grey) << c.Id.toStdString();
  }
  // The project topic's help id and context show no text.
  Panel->SetExtendedView(true);
  const QModelIndex project = Node(kProject);
  EXPECT_TRUE(OptionOf(Tree, project.siblingAtColumn(Panel->Column(QStringLiteral("helpid")))).text.isEmpty());
  EXPECT_FALSE(OptionOf(Tree, Node(kWelcome).siblingAtColumn(Panel->Column(QStringLiteral("helpid")))).text.isEmpty());

  // Status images: a known status; none for the built-in one or an unknown id.
  ASSERT_NE(XqvStatusCache, nullptr);
  const int review = [&] {
    const auto& list = XqvStatusCache->StatusList();
    for (int i = 0; i < list.size(); ++i)
      if (list[i].Id == kNeedsReview) return i;
    return -1;
  }();
  ASSERT_GE(review, 0);
  EXPECT_EQ(Panel->StatusImageIndex(Node(kWhatsNew)), review);
  EXPECT_EQ(Panel->StatusImageIndex(Node(kSupport)), -1);
  EXPECT_EQ(Panel->StatusImageIndex(Node(kConventions)), -1);
  EXPECT_EQ(Panel->StatusImageIndex(Node(kAbout)), -1);
  EXPECT_EQ(Panel->LastVisibleColumn(), Panel->Column(QStringLiteral("helpcontext")));
}

TEST_F(TocPanel, FiltersKeepTheProjectTopicAndReportTheirState) {
  QList<std::pair<int, bool>> reports;
  const auto sub = Events->OnFilterStatusChanged().Add(
      [&](TXqvUiFilterableControl aControl, bool isActive) { reports.append({int(aControl), isActive}); });
  XqvTopics->SetTopicStatusId(kWhatsNew, kInProgress);
  XqvTopics->SetTopicStatusId(kAbout, kComplete);
  // kSupport: an empty text; others null.
  XqvTopics->SetTopicStatusId(kSupport, QString(QLatin1String("")));
  Settle();
  auto shown = [&](const QString& anId) { return Node(anId).isValid(); };
  auto run = [&](const char* anAction) { Panel->Action(QLatin1String(anAction))->trigger(); };
  using F = TfrmTableOfContents::TXqvTocFilter;
  F& filter = Panel->CurrentFilter();

  // The built-in status lets empty and null pass.
  filter.ToggleVisibleTopicStatus(kComplete);
  Panel->ApplyTocFilter();
  EXPECT_TRUE(shown(kProject));
  EXPECT_TRUE(shown(kAbout));
  EXPECT_TRUE(shown(kSupport));
  EXPECT_TRUE(shown(kConventions));
  EXPECT_FALSE(shown(kWhatsNew));
  EXPECT_EQ(filter.GetStatusFilter().toList(), (QVariantList{kComplete, QString(QLatin1String("")), QVariant()}));
  // Another status only: its topics and their ancestors.
  filter.ResetStatus();
  filter.ToggleVisibleTopicStatus(kInProgress);
  Panel->ApplyTocFilter();
  EXPECT_TRUE(shown(kWhatsNew));
  EXPECT_TRUE(shown(kWelcome));
  EXPECT_TRUE(shown(kProject));
  EXPECT_FALSE(shown(kAbout));
  EXPECT_FALSE(shown(kGettingStarted));

  // "Any visibility" leaves the status criterion in force.
  run("actnFilterVisibilityHidden");
  run("actnFilterVisibilityAny");
  EXPECT_TRUE(Panel->IsFilterActive());
  EXPECT_FALSE(shown(kAbout));
  run("actnFilterClear");
  EXPECT_FALSE(Panel->IsFilterActive());
  EXPECT_TRUE(shown(kAbout));

  // Visibility 0 lets null pass; hidden topics go.
  XqvTopics->SetTopicVisibility(kAbout, 1);
  Settle();
  run("actnFilterVisibilityNormal");
  EXPECT_TRUE(shown(kWhatsNew));
  EXPECT_FALSE(shown(kAbout));
  EXPECT_FALSE(shown(kNotes));
  EXPECT_EQ(filter.GetVisibilityFilter().toList(), (QVariantList{0, QVariant()}));
  // Toggling "Hidden" twice is where it was, check mark off.
  run("actnFilterVisibilityHidden");
  run("actnFilterVisibilityHidden");
  Settle();
  EXPECT_EQ(filter.FilteredVisibility(), QList<int>{0});
  EXPECT_FALSE(Panel->Action(QStringLiteral("actnFilterVisibilityHidden"))->isChecked());
  EXPECT_TRUE(Panel->Action(QStringLiteral("actnFilterVisibilityNormal"))->isChecked());

  // Hiding the toolbar clears the filters; showing it brings nothing back.
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttTableOfContents, tvShow);
  EXPECT_TRUE(Panel->IsToolbarVisible());
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttTableOfContents, tvToggle);
  EXPECT_FALSE(Panel->IsToolbarVisible());
  EXPECT_FALSE(Panel->IsFilterActive());
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttTableOfContents, tvShow);
  EXPECT_FALSE(Panel->IsFilterActive());
  EXPECT_TRUE(filter.FilteredVisibility().isEmpty());

  const QList<std::pair<int, bool>> expected = {
      {fcToc, true},  {fcToc, true},  {fcToc, true},  {fcToc, true}, {fcToc, false},  // status, status, hidden, any, clear
      {fcToc, true},  {fcToc, true},  {fcToc, true},                                  // visible, hidden twice
      {fcToc, false},                                                                 // toolbar hidden
  };
  EXPECT_EQ(reports, expected);
  Events->OnFilterStatusChanged().Remove(sub);

  // The "Status" submenu: one check entry per status, then "Any status".
  filter.ToggleVisibleTopicStatus(kInProgress);
  Panel->RebuildStatusMenu();
  Panel->RebuildStatusMenu();
  const QList<TXqvBarItem*> items = Panel->barBtnFilterStatus()->LinkedItems();
  ASSERT_EQ(items.size(), XqvStatusCache->StatusList().size() + 1);
  EXPECT_EQ(items.last()->objectName(), QStringLiteral("barBtnFilterStatusAny"));
  EXPECT_TRUE(Panel->barBtnFilterStatus()->Link(items.size() - 1).BeginGroup);
  for (int i = 0; i < items.size() - 1; ++i) {
    EXPECT_EQ(items[i]->Caption(), XqvStatusCache->StatusList()[i].Caption);
    EXPECT_EQ(items[i]->IsChecked(), XqvStatusCache->StatusList()[i].Id == kInProgress);
  }
}

TEST_F(TocPanel, CurrentTopicEventsComeFromTheEventLoop) {
  QList<QStringList> changes;
  int invalidations = 0;
  const auto s1 = Events->OnUICurrentTopicChanged().Add(
      [&](QString aPrevious, QString aCurrent) { changes.append({aPrevious, aCurrent}); });
  const auto s2 = Events->OnLibraryItemCacheInvalidationNeeded().Add([&](QStringList anIds) {
    if (anIds == QStringList{TfrmTableOfContents::TopicTitleVariableId()}) ++invalidations;
  });
  Focus(kAbout);
  Settle();
  changes.clear();
  invalidations = 0;
  Focus(kWhatsNew);
  EXPECT_TRUE(changes.isEmpty());  // posted, not yet handled
  Settle();
  EXPECT_EQ(changes, (QList<QStringList>{{kAbout, kWhatsNew}}));
  EXPECT_EQ(invalidations, 1);
  // The client table's cursor follows (the facade's current topic).
  EXPECT_EQ(XqvUI->GetCurrentTopic(), kWhatsNew);
  Focus(kWhatsNew);
  Settle();
  EXPECT_EQ(changes.size(), 1);
  Tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
  Settle();
  EXPECT_EQ(changes.last(), (QStringList{kWhatsNew, QString()}));
  EXPECT_EQ(Panel->GetCurrentTopicStats().AbsoluteIndex, -1);
  // Moving to a topic through the facade focuses its node, expanding to it.
  Tree->collapseAll();
  ASSERT_TRUE(XqvUI->SetCurrentTopic(kRequirements));
  Settle();
  EXPECT_EQ(IdOf(Tree->currentIndex()), kRequirements);
  EXPECT_TRUE(Expanded(kInstalling));
  EXPECT_EQ(Panel->GetCurrentTopicStats().ParentId, kInstalling);
  EXPECT_FALSE(Panel->GetCurrentTopicStats().IsProjectTopic);
  // A topic made and looked up while the controls are suspended is focused
  // once the tree catches up.
  modDataConnection->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  const QString fresh = XqvTopics->CreateTopic();
  ASSERT_TRUE(XqvUI->SetCurrentTopic(fresh));
  modDataConnection->EndUpdateDataControls(kXqvAllDataCtrlGroups);
  Settle();
  EXPECT_EQ(IdOf(Tree->currentIndex()), fresh);
  EXPECT_EQ(Panel->GetCurrentTopicStats().Id, fresh);
  Events->OnUICurrentTopicChanged().Remove(s1);
  Events->OnLibraryItemCacheInvalidationNeeded().Remove(s2);
}

TEST_F(TocPanel, EditingGoesThroughTheContentApi) {
  const int caption = Panel->Column(QStringLiteral("caption"));
  const int helpId = Panel->Column(QStringLiteral("helpid"));
  const int helpContext = Panel->Column(QStringLiteral("helpcontext"));
  Panel->SetExtendedView(true);
  Focus(kAbout);
  Settle();
  // F2, a new caption, Enter: the caption and, following it, the help id.
  Tree->setFocus();
  QTest::keyClick(Tree, Qt::Key_F2);
  auto* editor = Tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("About the sample"));
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
  EXPECT_EQ(XqvTopics->GetTopicCaption(kAbout), QStringLiteral("About the sample"));
  EXPECT_NE(XqvTopics->GetTopicHelpId(kAbout), QStringLiteral("about"));
  EXPECT_EQ(Cap(kAbout).data().toString(), QStringLiteral("About the sample"));

  // The editing rule: the project topic edits its caption only.
  Focus(kProject);
  Settle();
  EXPECT_TRUE(Panel->tvTocEditing(Cap(kProject)));
  EXPECT_FALSE(Panel->tvTocEditing(Node(kProject).siblingAtColumn(helpId)));
  EXPECT_FALSE(Tree->edit(Node(kProject).siblingAtColumn(helpId), QAbstractItemView::EditKeyPressed, nullptr));
  Focus(kAbout);
  Settle();
  EXPECT_TRUE(Panel->tvTocEditing(Node(kAbout).siblingAtColumn(helpId)));

  // "12x" is 0; a number is stored; a help id is made unique by the API.
  Panel->tvTocEdited(Node(kAbout).siblingAtColumn(helpContext), QStringLiteral("12"));
  EXPECT_EQ(XqvTopics->GetTopicHelpContext(kAbout), 12);
  Panel->tvTocEdited(Node(kAbout).siblingAtColumn(helpContext), QStringLiteral("12x"));
  EXPECT_EQ(XqvTopics->GetTopicHelpContext(kAbout), 0);
  Panel->tvTocEdited(Node(kAbout).siblingAtColumn(helpId), QStringLiteral("welcome"));
  EXPECT_NE(XqvTopics->GetTopicHelpId(kAbout), QStringLiteral("welcome"));

  // A raising caption change is logged and swallowed; the tree shows the stored caption.
  auto* log = dynamic_cast<TXqvFakeDebugLogging*>(xqv::di::GlobalContainer().Resolve<IXqvServiceDebugLogging>().get());
  ASSERT_NE(log, nullptr);
  auto saved = XqvTopics->SynchronizeHelpId;
  XqvTopics->SynchronizeHelpId = []() -> bool { throw Exception(QStringLiteral("refused")); };
  EXPECT_NO_THROW(Panel->tvTocEdited(Node(kAbout).siblingAtColumn(caption), QStringLiteral("Never")));
  XqvTopics->SynchronizeHelpId = saved;
  EXPECT_TRUE(log->Lines.join(QLatin1Char('\n')).contains(QStringLiteral("TfrmTableOfContents.tvTocEdited")))
      << log->Lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(XqvTopics->GetTopicCaption(kAbout), QStringLiteral("About the sample"));
  EXPECT_EQ(Cap(kAbout).data().toString(), QStringLiteral("About the sample"));

  // The cancel message closes a running editor without writing.
  Tree->setFocus();
  QTest::keyClick(Tree, Qt::Key_F2);
  editor = Tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(Tree->IsEditing());
  editor->setText(QStringLiteral("Not written"));
  BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0);
  Settle();
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(XqvTopics->GetTopicCaption(kAbout), QStringLiteral("About the sample"));
  // Without a running edit the message does nothing.
  BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0);

  // EditTopicCaption opens the editor on the focused caption.
  Panel->EditTopicCaption();
  EXPECT_TRUE(Tree->IsEditing());
  BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0);
}

TEST_F(TocPanel, KeysRunTheTopicActionsOnlyWhenEnabled) {
  QStringList ran;
  const char* names[] = {"actnMoveLeft", "actnMoveUp", "actnMoveRight", "actnMoveDown",
                         "actnTocAdd", "actnTocAddChild", "actnTocDelete"};
  for (const char* n : names)
    Gui->actnList().AttachHandler(QLatin1String(n), [&ran](QAction* a) { ran << a->objectName(); },
                                  [](QAction* a) { a->setEnabled(true); });
  Tree->expandAll();
  Focus(kWhatsNew);
  Tree->setFocus();
  Settle();
  const struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    const char* Action;
  } keys[] = {
      {Qt::Key_Left, Qt::ControlModifier, "actnMoveLeft"},
      {Qt::Key_Up, Qt::ControlModifier, "actnMoveUp"},
      {Qt::Key_Right, Qt::ControlModifier, "actnMoveRight"},
      {Qt::Key_Down, Qt::ControlModifier, "actnMoveDown"},
      {Qt::Key_Insert, Qt::ControlModifier, "actnTocAdd"},
      {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier, "actnTocAddChild"},
      {Qt::Key_Delete, Qt::ControlModifier, "actnTocDelete"},
  };
  for (const auto& k : keys) {
    ran.clear();
    QTest::keyClick(Tree, k.Key, k.Mods);
    EXPECT_EQ(ran, QStringList{QLatin1String(k.Action)}) << k.Action;
    EXPECT_EQ(IdOf(Tree->currentIndex()), kWhatsNew) << k.Action;
  }
  // A disabled action: the key reaches the tree (Ctrl+Down moves the focus).
  Gui->actnList().AttachHandler(QStringLiteral("actnMoveDown"), [&ran](QAction* a) { ran << a->objectName(); },
                                [](QAction* a) { a->setEnabled(false); });
  ran.clear();
  QTest::keyClick(Tree, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(ran.isEmpty());
  EXPECT_EQ(IdOf(Tree->currentIndex()), kConventions);

  // "+", "*", "-", "/" on the focused node.
  Focus(kGettingStarted);
  Tree->collapseAll();
  QTest::keyClick(Tree, Qt::Key_Plus);
  EXPECT_TRUE(Expanded(kGettingStarted));
  EXPECT_FALSE(Expanded(kInstalling));
  QTest::keyClick(Tree, Qt::Key_Minus);
  EXPECT_FALSE(Expanded(kGettingStarted));
  QTest::keyClick(Tree, Qt::Key_Asterisk);
  EXPECT_TRUE(Expanded(kInstalling));
  QTest::keyClick(Tree, Qt::Key_Slash);
  EXPECT_FALSE(Expanded(kGettingStarted));
  Tree->expand(Node(kGettingStarted));
  EXPECT_FALSE(Expanded(kInstalling));

  // Typing a caption's start reaches it, expanding the way.
  Tree->collapseAll();
  Focus(kProject);
  Tree->keyboardSearch(QStringLiteral("System"));
  EXPECT_EQ(IdOf(Tree->currentIndex()), kRequirements);
  EXPECT_TRUE(Expanded(kInstalling));
}

TEST_F(TocPanel, MovesByTheFiveModesAndTheDragRules) {
  auto src = [&](const QString& anId) { return Panel->Model()->IndexOfKey(anId); };
  auto move = [&](const QStringList& aDragged, const QString& aTarget, TXqvTreeNodeAttachMode aMode) {
    QModelIndexList dragged;
    for (const QString& id : aDragged) dragged << src(id);
    Panel->tvTocMoveTo(dragged, src(aTarget), aMode);
    Settle();
  };
  // Welcome: About, What is new, Conventions (Keyboard conventions), Getting support.
  move({kSupport}, kAbout, namInsert);
  EXPECT_EQ(Children(kWelcome), (QStringList{kSupport, kAbout, kWhatsNew, kConventions}));
  move({kSupport}, kConventions, namAdd);
  EXPECT_EQ(Children(kWelcome), (QStringList{kAbout, kWhatsNew, kConventions, kSupport}));
  move({kSupport}, kAbout, namAddFirst);
  EXPECT_EQ(Children(kWelcome), (QStringList{kSupport, kAbout, kWhatsNew, kConventions}));
  move({kSupport}, kConventions, namAddChild);
  EXPECT_EQ(Children(kConventions), (QStringList{kKeyboard, kSupport}));
  move({kSupport}, kConventions, namAddChildFirst);
  EXPECT_EQ(Children(kConventions), (QStringList{kSupport, kKeyboard}));

  // A and B with Insert keep their order; with AddChildFirst they are reversed.
  move({kAbout, kWhatsNew}, kInstalling, namInsert);
  EXPECT_EQ(Children(kGettingStarted).mid(0, 3), (QStringList{kAbout, kWhatsNew, kInstalling}));
  move({kAbout, kWhatsNew}, kWelcome, namAddChildFirst);
  EXPECT_EQ(Children(kWelcome).mid(0, 2), (QStringList{kWhatsNew, kAbout}));

  // Onto its own descendant: nothing moves.
  const QString before = Sql(QStringLiteral("SELECT count(*) FROM topics"));
  move({kGettingStarted}, kRequirements, namAddChild);
  EXPECT_EQ(XqvTopics->GetTopicParent(kGettingStarted), kProject);
  // A parent dragged with its child: the parent moves, the child stays under it.
  move({kInstalling, kRequirements}, kWriting, namAddChild);
  EXPECT_EQ(XqvTopics->GetTopicParent(kInstalling), kWriting);
  EXPECT_EQ(XqvTopics->GetTopicParent(kRequirements), kInstalling);
  // A selection holding the target: the others move, the target stays.
  move({kAbout, kWhatsNew, kPublishing}, kPublishing, namAddChild);
  EXPECT_EQ(XqvTopics->GetTopicParent(kAbout), kPublishing);
  EXPECT_EQ(XqvTopics->GetTopicParent(kWhatsNew), kPublishing);
  EXPECT_EQ(XqvTopics->GetTopicParent(kPublishing), kProject);
  // Beside the project topic: refused by the content API, nothing changes.
  move({kAbout}, kProject, namInsert);
  EXPECT_EQ(XqvTopics->GetTopicParent(kAbout), kPublishing);
  // Nothing dragged, or a target without an id: nothing.
  Panel->tvTocMoveTo({}, src(kWelcome), namAddChild);
  Panel->tvTocMoveTo({src(kAbout)}, QModelIndex(), namAddChild);
  EXPECT_EQ(XqvTopics->GetTopicParent(kAbout), kPublishing);
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM topics")), before);
  // The controls are live again.
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
}

TEST_F(TocPanel, TheIterationCollectsTheIdsFirst) {
  Tree->expandAll();
  QStringList seen;
  int suspended = -1;
  auto proc = [&](const QString& anId) {
    seen << anId;
    suspended = modDataConnection->DataControlsUpdateCount();
    return false;
  };
  Select({});
  Events->OnExecuteForEachSelectedTopics().Invoke(true, proc);
  EXPECT_TRUE(seen.isEmpty());
  Select({kAbout, kSupport});
  Events->OnExecuteForEachSelectedTopics().Invoke(true, proc);
  EXPECT_EQ(seen, (QStringList{kAbout, kSupport}));
  EXPECT_GT(suspended, 0);
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
  seen.clear();
  Events->OnExecuteForEachSelectedTopics().Invoke(false, proc);
  EXPECT_EQ(seen.size(), 2);
  EXPECT_EQ(suspended, 0);
  // A procedure that deletes topics still gets every collected id.
  Select({kWelcome, kAbout, kGettingStarted});
  seen.clear();
  Events->OnExecuteForEachSelectedTopics().Invoke(true, [&](const QString& anId) {
    seen << anId;
    XqvTopics->DeleteTopic(anId);
    return false;
  });
  Settle();
  EXPECT_EQ(seen, (QStringList{kWelcome, kAbout, kGettingStarted}));
  EXPECT_FALSE(Node(kWelcome).isValid());
  EXPECT_FALSE(Node(kGettingStarted).isValid());
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
}

TEST_F(TocPanel, TheTreeStatusIsKeptInTheProject) {
  Tree->expandAll();
  Tree->collapse(Node(kGettingStarted));
  Tree->collapse(Node(kWriting));
  Focus(kSupport);
  Settle();
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  Settle();
  EXPECT_TRUE(Sql(QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'StatusToc'")).contains(kWriting + QStringLiteral("=0")));
  EXPECT_EQ(Tree->model()->rowCount(), 0);
  ASSERT_FALSE(XqvProjects->OpenProject(File, false).isEmpty());
  Settle();
  EXPECT_FALSE(Expanded(kGettingStarted));
  EXPECT_FALSE(Expanded(kWriting));
  EXPECT_TRUE(Expanded(kWelcome));
  EXPECT_EQ(IdOf(Tree->currentIndex()), kSupport);
  // A node added since the status was saved comes up expanded.
  XqvProjects->CloseProject();
  const QString fresh = QStringLiteral("F0000000000000000000000000000001");
  const QString child = QStringLiteral("F0000000000000000000000000000002");
  const QString copy = QStringLiteral(
      "INSERT INTO topics (idtopics, idparent, \"order\", kind, caption, helpid, visibility, iconindex, idproject) "
      "SELECT '%1', '%2', 99, kind, '%3', '%3', visibility, iconindex, idproject FROM topics WHERE idtopics = '%4';");
  Sql(copy.arg(fresh, kProject, QStringLiteral("Fresh"), kWelcome) + copy.arg(child, fresh, QStringLiteral("Child"), kWelcome));
  ASSERT_FALSE(XqvProjects->OpenProject(File, false).isEmpty());
  Settle();
  ASSERT_TRUE(Node(fresh).isValid());
  EXPECT_TRUE(Expanded(fresh));
  EXPECT_FALSE(Expanded(kWriting));
}
