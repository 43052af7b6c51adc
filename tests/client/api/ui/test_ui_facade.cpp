// The UI facade against stand-ins of the windows: a stub main window, tree
// views over item models with a stand-in of the tree operations, an edit
// control that a stub topic editor page loads and hands out on the event
// bus, and a content editor; and with nobody listening at all.
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeView>

#include <functional>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "../libraryitems/LibraryItemsFixture.h"
#include "Xqv.Cli.Types.NavigationHistory.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.EventProc.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.Types.Uri.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

// ------------------------------------------------------------ stand-ins

std::shared_ptr<TXqvFakeDebugLogging> Log() {
  // The facade's warnings end up in this shared log, so its lines are cleared before a test looks
  // for one.
  return xqvtest::RegisteredInstance<TXqvFakeDebugLogging, IXqvServiceDebugLogging>();
}

// The tree operations over QTreeView: the selected rows of the first
// column, in selection order.
class TTreeOperations : public TXqvCliService, public IXqvCliServiceDevExpress {
 public:
  // Counts across calls on the shared instance. The fixture sets it back to 0 before each of its
  // tests.
  int CancelEditCalls = 0;
  QList<QPersistentModelIndex> TreeList_SaveSelection(QObject* aTreeList) override {
    QList<QPersistentModelIndex> nodes;
    // An object that is not a QTreeView, or null, gives an empty list.
    if (auto view = qobject_cast<QTreeView*>(aTreeList))
      for (const QModelIndex& i : view->selectionModel()->selectedRows(0)) nodes << QPersistentModelIndex(i);
    return nodes;
  }
  void TreeList_RestoreSelection(QObject* aTreeList, const QList<QPersistentModelIndex>& aList) override {
    auto view = qobject_cast<QTreeView*>(aTreeList);
    if (!view) return;
    view->selectionModel()->clearSelection();
    // A persistent index turns invalid when its row is removed, so such rows are skipped. Whole
    // rows are selected because selectedRows, which saves the selection, reports a row only when
    // all its columns are selected.
    for (const QPersistentModelIndex& i : aList)
      if (i.isValid()) view->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void TreeList_CancelEdit(QObject*) override { ++CancelEditCalls; }
};

std::shared_ptr<TTreeOperations> TreeOperations() {
  return xqvtest::RegisteredInstance<TTreeOperations, IXqvCliServiceDevExpress>();
}

// The content editor: answers what the test says, after changing the stream.
class TContentEditor : public IXqvCliFormContentEditor {
 public:
  int Calls = 0;
  // What EditStream returns. The snippet test uses 1 for saved and 2 for cancelled.
  int Answer = 0;
  QByteArray Seen;
  int EditFile(const QString&, bool) override {
    ADD_FAILURE() << "no file is edited here";
    return 2;
  }
  int EditStream(QBuffer& aDocumentStream, bool isSnippetMode, int aSelStart, int aSelLength,
                 int aLinearPos) override {
    ++Calls;
    EXPECT_TRUE(isSnippetMode);
    // The tests that reach the editor pass 1, 2 and 3, so arguments handed on in the wrong order
    // are noticed.
    EXPECT_EQ(QList<int>({aSelStart, aSelLength, aLinearPos}), QList<int>({1, 2, 3}));
    Seen = aDocumentStream.data();
    // The stream is changed whatever the answer is, so a cancelled edit that was stored all the
    // same would show up as "edited" in the item.
    aDocumentStream.buffer() = QByteArrayLiteral("edited");
    return Answer;
  }
};

std::shared_ptr<TContentEditor> ContentEditor() {
  return xqvtest::RegisteredInstance<TContentEditor, IXqvCliFormContentEditor>();
}

// It is a QObject as well as the main form interface because the event bus hands controls out as
// QObject pointers. Skins and backstage switches are recorded in call order for the tests to
// compare.
class TStubMainWindow : public QObject, public IXqvCliFormMain {
 public:
  TXqvSkinType Skin = skOffice2019Colorful;
  QList<TXqvSkinType> Applied;
  QList<bool> Backstage;
  bool IsDarkSkin() override { return Skin == skOffice2019Black; }
  void SetSkin(TXqvSkinType aSkinType) override {
    Applied << aSkinType;
    Skin = aSkinType;
  }
  void SetBackstageVisible(bool doShow) override { Backstage << doShow; }
};

// A tree of ids (first column) and captions over a standard item model.
struct TTree {
  // Declared before the view, so the view is destroyed first and does not outlive its model.
  QStandardItemModel Model;
  QTreeView View;
  TTree() {
    View.setModel(&Model);
    View.setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  // Returns the item of the id column, which is also the one to pass as the parent of further
  // rows. The model takes ownership of both items.
  QStandardItem* Add(const QString& anId, QStandardItem* aParent = nullptr) {
    QList<QStandardItem*> row{new QStandardItem(anId), new QStandardItem(QStringLiteral("Caption of ") + anId)};
    // An empty id becomes a null value, which makes a node without an id for the iteration test.
    if (anId.isEmpty()) row[0]->setData(QVariant(), Qt::DisplayRole);
    (aParent ? aParent : Model.invisibleRootItem())->appendRow(row);
    return row[0];
  }
  void Select(const QList<QStandardItem*>& aItems) {
    View.selectionModel()->clearSelection();
    for (QStandardItem* i : aItems)
      View.selectionModel()->select(i->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QStringList Selected() const {
    QStringList ids;
    for (const QModelIndex& i : View.selectionModel()->selectedRows(0)) ids << i.data().toString();
    ids.sort();
    // Sorted by the line above, so two selections compare equal whatever order the rows were
    // selected in.
    return ids;
  }
};

// The topic editor page: loads the UI table's current topic into its edit
// control (one long paragraph per line) and reports it ready.
class TStubTopicPage {
 public:
  TRichViewEdit Editor;
  QString Loaded;
  int Loads = 0;
  int Focused = 0;
  bool CanFocus = true;
  TStubTopicPage() {
    // Far too low for the 40 lines that Follow loads, so a position near the end can be shown only
    // by scrolling.
    Editor.SetClientSize(300, 80);
    // Reads the flag at the time of the call, so a test can switch CanFocus off later.
    Editor.OnCanFocus = [this] { return CanFocus; };
    Editor.OnSetFocus = [this] { ++Focused; };
  }
  // What the page does when the UI table's cursor moved.
  void Follow(IXqvCliServiceEvents& aBus, const QString& aCurrent) {
    // A topic already shown is not loaded again and no ready event follows. A position on that
    // topic therefore has to be applied without waiting for the event.
    if (aCurrent == Loaded) return;
    Loaded = aCurrent;
    ++Loads;
    TRVDocumentData& d = Editor.RVData();
    d.Clear();
    for (int i = 0; i < 40; ++i) d.AddNL(QStringLiteral("Line %1 of %2").arg(i).arg(aCurrent), 0, 0);
    d.SetCheckpointInfo(30, QString(), QStringLiteral("anchor30"), false);
    Editor.Format();
    // The caret starts at 0 and the ready event comes last, once the document is formatted. A
    // caret elsewhere after a load was therefore put there by a listener to the event.
    Editor.SetLinearCaretPos(0);
    aBus.OnTopicEditorReady().Invoke(&Editor);
  }
};

// A negative number leaves that part out of the link, while 0 is written. TopicLink(T3, 11, 0, 11)
// thus carries a selection length of 0, and TopicLink(T2) carries the id alone.
QString TopicLink(const QString& anId, int aSelStart = -1, int aSelLength = -1, int aLinearPos = -1) {
  TXqvUriTopic link;
  link.SetTopicId(anId);
  if (aSelStart >= 0) link.SetSelectionStart(aSelStart);
  if (aSelLength >= 0) link.SetSelectionLength(aSelLength);
  if (aLinearPos >= 0) link.SetLinearPosition(aLinearPos);
  return link.ToString();
}

// ------------------------------------------------------------ fixture

class UiFacade : public libtest::RowsFixture {
 protected:
  const QString T1 = QStringLiteral("A0000000000000000000000000000001");
  const QString T2 = QStringLiteral("A0000000000000000000000000000002");
  const QString T3 = QStringLiteral("A0000000000000000000000000000003");

  void SetUp() override {
    Log()->Lines.clear();
    TreeOperations()->CancelEditCalls = 0;
    *ContentEditor() = TContentEditor();
    // The base fixture goes first, because the lines below add rows and use the connection it
    // provides.
    RowsFixture::SetUp();
    Bus = xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>();
    Add({{"idtopics", QVariant(QString::fromLatin1(kXqvProjectTopicId))}}, "topics");
    // Caption, help id and help context come from the last digit of the id. T2 gets caption "2",
    // help id "help_2" and help context 102.
    for (const QString& id : {T1, T2, T3})
      Add({{"idtopics", QVariant(id)},
           {"idparent", QVariant(QString::fromLatin1(kXqvProjectTopicId))},
           {"caption", QVariant(id.right(1))},
           {"helpid", QVariant(QStringLiteral("help_") + id.right(1))},
           {"helpcontext", QVariant(100 + id.right(1).toInt())}},
          "topics");
    UI().Locate(QStringLiteral("idtopics"), {T1});
    // Answers from ControlMap at the time of the request. For a kind that is not in the map the
    // answer stays untouched, as if nobody had one.
    Controls = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>>(
        Bus->OnUIControlNeeded(), [this](TUIControlType aType, TXqvUiObject& anAnswer) {
          if (QObject* o = ControlMap.value(aType)) anAnswer.ObjectInstance = o;
        });
    EditorNeeded = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnTopicEditorRvEditorNeeded>>(
        Bus->OnTopicEditorRvEditorNeeded(), [this](QObject*& anEditor) { anEditor = &Page.Editor; });
    ControlMap = {{uiMainForm, &Main}, {uiTreeToc, &Toc.View}, {uiTreeLibrary, &Library.View}};
    // Each test starts with T1 both current in the table and loaded in the page, so Page.Loads is
    // 1.
    Page.Follow(*Bus, T1);
  }
  void TearDown() override {
    // The history test sets a hook that refers to a local variable of its body, which is gone by
    // now.
    XqvUINavigationHistoryHook() = nullptr;
    // Both handlers use members of this fixture, so they are unsubscribed before anything is taken
    // down.
    Controls.reset();
    EditorNeeded.reset();
    RowsFixture::TearDown();
  }
  // The table behind the user interface, whose cursor decides which topic is the current one.
  TXqvMemDataTable& UI() { return *m->DoGetTable_UI(QStringLiteral("topics")); }
  QString Current() { return UI().AsString(QStringLiteral("idtopics")); }
  // The page follows the table's cursor, as the real one does.
  void Follow() { Page.Follow(*Bus, Current()); }

  std::shared_ptr<IXqvCliServiceEvents> Bus;
  TStubMainWindow Main;
  TTree Toc, Library;
  TStubTopicPage Page;
  // Plain pointers to members of the fixture; the map owns nothing.
  QHash<int, QObject*> ControlMap;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>> Controls;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnTopicEditorRvEditorNeeded>> EditorNeeded;
};

// ------------------------------------------------------------ tests

TEST(UiFacadeAlone, WithNobodyListeningEveryAnswerIsNeutral) {
  // The services are registered, but no window, tree or editor has subscribed to the events, so
  // requests for a control stay unanswered.
  xqvtest::RegisterClientServices();
  TreeOperations();
  ContentEditor()->Calls = 0;
  TXqvUI ui;
  int calls = 0;
  // Returning false lets an iteration go on, so the 0 expected below means the method was not
  // called at all, not that it stopped early.
  const TXqvSelectedExecMethod count = [&calls](const QString&) {
    ++calls;
    return false;
  };
  // The question is kept as a function so that the loop below asks it and can name the failing
  // one. Answers that are pointers are turned into true for null, since a QVariant holds the
  // result.
  struct {
    const char* what;
    std::function<QVariant()> ask;
    QVariant expected;
  } const cases[] = {
      {"GetCurrentTopic", [&] { return QVariant(ui.GetCurrentTopic()); }, QString()},
      {"GetCurrentKeyword", [&] { return QVariant(ui.GetCurrentKeyword()); }, QString()},
      {"GetCurrentLibraryItemId", [&] { return QVariant(ui.GetCurrentLibraryItemId()); }, QString()},
      {"SetCurrentTopic", [&] { return QVariant(ui.SetCurrentTopic(QStringLiteral("T"))); }, false},
      {"SetCurrentKeyword", [&] { return QVariant(ui.SetCurrentKeyword(QStringLiteral("K"))); }, false},
      {"GetControl of every kind",
       [&] {
         // Walks the enumeration by number from the first to the last kind and reports false as
         // soon as one of them yields a control.
         for (int t = uiActionInsertHyperlink; t <= uiDialogPrint; ++t)
           if (ui.GetControl(TUIControlType(t))) return QVariant(false);
         return QVariant(true);
       },
       true},
      {"GetCurrentControl", [&] { return QVariant(ui.GetCurrentControl() == nullptr); }, true},
      {"GetCurrentFrame", [&] { return QVariant(ui.GetCurrentFrame() == nullptr); }, true},
      {"GetTopicEditorObject", [&] { return QVariant(ui.GetTopicEditorObject() == nullptr); }, true},
      {"IsDarkSkin", [&] { return QVariant(ui.IsDarkSkin()); }, false},
      {"GetCurrentTopicAsUrl", [&] { return QVariant(ui.GetCurrentTopicAsUrl()); }, QString()},
      {"GetCurrentSelectedTopics", [&] { return QVariant(ui.GetCurrentSelectedTopics()); }, QStringList()},
      {"SetCurrentTopicByUrl", [&] { return QVariant(ui.SetCurrentTopicByUrl(TopicLink(QStringLiteral("T")))); },
       false},
      {"SetCurrentTopicByHelpId", [&] { return QVariant(ui.SetCurrentTopicByHelpId(QStringLiteral("h"))); }, false},
      {"EditSnippetContent", [&] { return QVariant(ui.EditSnippetContent(QStringLiteral("S"), 1, 2, 3)); }, false},
      {"the iterations",
       [&] {
         ui.ForEachSelectedTopicDo(count);
         ui.ForEachSelectedKeywordDo(count);
         ui.ForEachSelectedLibraryItemDo(count, true);
         return QVariant(calls);
       },
       0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ask(), c.expected) << c.what;
  // Nothing to stand in for: skins and switches do nothing.
  ui.SetApplicationSkin(QStringLiteral("Office2019Black"));
  ui.ShowHideBackstageView(true);
  ui.FocusFirstTopic(true);
  ui.SaveCurrentFrame();
  ui.CancelEditTree(uiTreeToc);
  // CancelEditTree found no tree, so the call did not reach the tree operations.
  EXPECT_EQ(TreeOperations()->CancelEditCalls, 0);
  EXPECT_EQ(ContentEditor()->Calls, 0);
}

TEST_F(UiFacade, CurrentItemsAndTopicLinks) {
  EXPECT_EQ(XqvUI->GetCurrentTopic(), T1);
  EXPECT_TRUE(XqvUI->SetCurrentTopic(T2));
  EXPECT_EQ(Current(), T2);
  EXPECT_FALSE(XqvUI->SetCurrentTopic(T2.toLower()));  // exact ids
  // Unlike topic ids, help ids match in any letter case: HELP_3 finds help_3, the row of T3.
  EXPECT_TRUE(XqvUI->SetCurrentTopicByHelpId(QStringLiteral("HELP_3")));
  EXPECT_EQ(Current(), T3);
  // 101 is 100 plus the last digit of T1.
  EXPECT_TRUE(XqvUI->SetCurrentTopicByHelpContext(101));
  EXPECT_EQ(Current(), T1);
  EXPECT_FALSE(XqvUI->SetCurrentTopicByHelpContext(999));
  Follow();

  // A web address changes nothing and leaves nothing pending.
  EXPECT_FALSE(XqvUI->SetCurrentTopicByUrl(QStringLiteral("https://www.example.com/?$xqv-linearpos$=4")));
  // A link with a position but no topic id is refused too, and its position 4 must not be kept.
  EXPECT_FALSE(XqvUI->SetCurrentTopicByUrl(TopicLink(QString(), -1, -1, 4)));
  EXPECT_EQ(Current(), T1);
  // A bare topic link is SetCurrentTopic.
  EXPECT_TRUE(XqvUI->SetCurrentTopicByUrl(TopicLink(T2)));
  EXPECT_EQ(Current(), T2);
  EXPECT_FALSE(XqvUI->SetCurrentTopicByUrl(TopicLink(QStringLiteral("B0000000000000000000000000000009"))));
  // Loading T2 raises the ready event, so a position 4 kept from the refused links would move the
  // caret off 0.
  Follow();
  EXPECT_EQ(Page.Editor.GetLinearCaretPos(), 0);  // nothing was pending

  // Only a linear position, for a topic that does not exist: true, and the
  // position waits for the next editor-ready event.
  EXPECT_TRUE(XqvUI->SetCurrentTopicByUrl(TopicLink(QStringLiteral("B0000000000000000000000000000009"), -1, -1, 25)));
  EXPECT_EQ(Current(), T2);
  EXPECT_EQ(Page.Editor.GetLinearCaretPos(), 0);
  // Raised by hand, because the current topic did not change and Follow would return without an
  // event.
  Bus->OnTopicEditorReady().Invoke(&Page.Editor);
  EXPECT_EQ(Page.Editor.GetLinearCaretPos(), 25);
  // The first focus of this test. The loads before it had no position waiting and left the focus
  // alone.
  EXPECT_EQ(Page.Focused, 1);
  // Applied once: the next ready event leaves the caret alone.
  Page.Editor.SetLinearCaretPos(3);
  Bus->OnTopicEditorReady().Invoke(&Page.Editor);
  EXPECT_EQ(Page.Editor.GetLinearCaretPos(), 3);

  // The link of the current topic carries the editor's selection and caret.
  Page.Editor.SetLinearSelection(10, 4);
  // A selection from 10 with length 4 ends at 14, and that is where the caret stands.
  EXPECT_EQ(XqvUI->GetCurrentTopicAsUrl(), TopicLink(T2, 10, 4, 14));
  // Clears the selection first, so that finding it again below proves the link set it.
  Page.Editor.SetLinearSelection(0, 0);
  EXPECT_TRUE(XqvUI->SetCurrentTopicByUrl(TopicLink(T2, 10, 4, 14)));
  // Start values that no selection has, so results that were not filled in are noticed.
  int start = -1, length = -1;
  Page.Editor.GetLinearSelection(start, length);
  EXPECT_EQ(QList<int>({start, length}), QList<int>({10, 4}));
}

TEST_F(UiFacade, APositionOnTheTopicShownAppliesAtOnceAndShows) {
  const int loads = Page.Loads;
  // The length of the whole document. A selection starting 12 before it lies near the last line,
  // well below the visible 80 pixels.
  const int far = RVLinearLength(Page.Editor.RVData());
  XqvUI->SetCurrentTopicAndSelect(T1, far - 12, 7);
  Follow();
  // Follow had nothing to do because T1 was already loaded, so the selection checked below was set
  // by the facade directly.
  EXPECT_EQ(Page.Loads, loads);  // not loaded again
  int start = -1, length = -1;
  Page.Editor.GetLinearSelection(start, length);
  EXPECT_EQ(QList<int>({start, length}), QList<int>({far - 12, 7}));
  EXPECT_EQ(Page.Focused, 1);
  // Scrolled so that the selection shows.
  const QRectF caret = Page.Editor.CaretRect();
  // The scroll position counts steps of VSmallStep, so the product is the top of the view in
  // pixels. The top margin is added to the caret below to bring both to the same origin.
  const int viewTop = Page.Editor.VScrollPos() * Page.Editor.VSmallStep;
  // Above 0 means that the view did scroll. The two checks after it require the whole height of
  // the caret to lie inside the view.
  EXPECT_GT(viewTop, 0);
  EXPECT_GE(caret.top() + Page.Editor.TopMargin, viewTop);
  EXPECT_LE(caret.bottom() + Page.Editor.TopMargin, viewTop + Page.Editor.ClientHeight());

  // An anchor on the topic shown; a control that cannot take the focus
  // gets none.
  Page.CanFocus = false;
  XqvUI->SetCurrentTopicAndShowCheckpoint(T1, QStringLiteral("anchor30"));
  // Item 30 is the one Follow gave the anchor to; the expected caret is its linear position at
  // offset 1.
  EXPECT_EQ(Page.Editor.GetLinearCaretPos(), RVGetLinearPosition(Page.Editor.RVData(), Page.Editor.RVData(), 30, 1));
  // Still the one focus from the selection above, although the caret has moved.
  EXPECT_EQ(Page.Focused, 1);

  // Another topic: applied once the page has loaded it.
  XqvUI->SetCurrentTopicAndPlaceCursor(T3, 9);
  EXPECT_EQ(Current(), T3);
  // The page still holds T1 here. The position must wait for T3 and not be applied to the old
  // document.
  EXPECT_NE(Page.Editor.GetLinearCaretPos(), 9);
  Follow();
  EXPECT_EQ(Page.Loaded, T3);
  EXPECT_EQ(Page.Editor.GetLinearCaretPos(), 9);
}

TEST_F(UiFacade, TheHistoryHoldsTheLinkWithThePositionJustApplied) {
  TXqvNavigationHistory history;
  // Set after SetUp loaded T1, so the history starts empty and T2 becomes its first entry.
  XqvUINavigationHistoryHook() = [&history] { return &history; };
  XqvUI->SetCurrentTopicAndSelect(T2, 5, 3);
  Follow();
  EXPECT_EQ(history.Count(), 1);
  // The last number is the caret at the end of the selection, 5 + 3 = 8. An entry made before the
  // position was applied would not carry these numbers.
  EXPECT_EQ(history.Current(), TopicLink(T2, 5, 3, 8));
  XqvUI->SetCurrentTopicAndPlaceCursor(T3, 11);
  Follow();
  EXPECT_EQ(history.Count(), 2);
  // A bare caret position reads back as a selection of length 0 that starts at the caret, hence
  // 11, 0, 11.
  EXPECT_EQ(history.Current(), TopicLink(T3, 11, 0, 11));
}

TEST_F(UiFacade, IterationsStopWhenAskedAndKeepTheSelection) {
  QStandardItem* a = Toc.Add(T1);
  QStandardItem* b = Toc.Add(T2);
  QStandardItem* none = Toc.Add(QString());
  QStandardItem* c = Toc.Add(T3);
  // Four rows are selected, one of them without an id.
  Toc.Select({a, b, none, c});
  const QStringList before = Toc.Selected();

  // The method may change the selection (opening the topic does): it is
  // put back afterwards.
  QStringList seen;
  XqvUI->ForEachSelectedTopicDo([&](const QString& anId) {
    seen << anId;
    // Replaces the selection in the middle of the iteration. The true below then ends it, so one
    // id is seen although three selected rows have one.
    Toc.Select({c});
    return true;
  });
  EXPECT_EQ(seen.size(), 1);
  EXPECT_EQ(Toc.Selected(), before);
  EXPECT_EQ(TreeOperations()->CancelEditCalls, 1);  // an in-place edit ends first

  // Every node but the one without an id; the selection still the same.
  QStringList ids = XqvUI->GetCurrentSelectedTopics();
  // The order of the selected rows is not part of what is tested, so the ids are sorted before the
  // comparison.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{T1, T2, T3}));
  EXPECT_EQ(Toc.Selected(), before);

  // A failing method: the selection comes back all the same.
  EXPECT_THROW(XqvUI->ForEachSelectedTopicDo([&](const QString&) -> bool {
    // Empties the selection before throwing, so the rows checked below can be there only because
    // the facade put them back on the way out.
    Toc.Select({});
    throw EInvalidOperation(QStringLiteral("x"));
  }),
               EInvalidOperation);
  EXPECT_EQ(Toc.Selected(), before);
}

TEST_F(UiFacade, AFolderAndOneOfItsItemsHandTheItemOutOnce) {
  // The tree built here is F with I1, I2 and F2, then I3 inside F2, and Other beside F. Other is
  // not selected and must not turn up in any result.
  QStandardItem* folder = Library.Add(QStringLiteral("F"));
  QStandardItem* i1 = Library.Add(QStringLiteral("I1"), folder);
  Library.Add(QStringLiteral("I2"), folder);
  QStandardItem* sub = Library.Add(QStringLiteral("F2"), folder);
  Library.Add(QStringLiteral("I3"), sub);
  Library.Add(QStringLiteral("Other"));
  // I1 is selected itself and is also reached through its folder, the case where it could be
  // handed out twice.
  Library.Select({i1, folder});
  // Gathers the ids in the order they are handed out and asks to stop at aStopAt. The default is
  // an empty string, which matches none of the ids in this tree, so the iteration then runs to its
  // end.
  auto collect = [this](bool aChildren, const QString& aStopAt = QString()) {
    QStringList seen;
    XqvUI->ForEachSelectedLibraryItemDo(
        [&](const QString& anId) {
          seen << anId;
          return anId == aStopAt;
        },
        aChildren);
    return seen;
  };
  QStringList withChildren = collect(true);
  // Checked by count first, so that a duplicate is reported as such.
  EXPECT_EQ(withChildren.count(QStringLiteral("I1")), 1);
  withChildren.sort();
  EXPECT_EQ(withChildren, (QStringList{QStringLiteral("F"), QStringLiteral("F2"), QStringLiteral("I1"),
                                       QStringLiteral("I2"), QStringLiteral("I3")}));
  // Parent before children, children in their order.
  QStringList folderFirst;
  Library.Select({folder});
  folderFirst = collect(true);
  EXPECT_EQ(folderFirst, (QStringList{QStringLiteral("F"), QStringLiteral("I1"), QStringLiteral("I2"),
                                      QStringLiteral("F2"), QStringLiteral("I3")}));
  // The order is F, I1, I2, so stopping at I2 leaves three ids. F2 and the I3 inside it are no
  // longer visited, which shows that the stop also ends the walk through the children.
  EXPECT_EQ(collect(true, QStringLiteral("I2")).size(), 3);  // stops everything
  Library.Select({i1, folder});
  // Without children a selected folder stands for itself alone, so I2, F2 and I3 are missing.
  QStringList plain = collect(false);
  plain.sort();
  EXPECT_EQ(plain, (QStringList{QStringLiteral("F"), QStringLiteral("I1")}));
}

TEST_F(UiFacade, SnippetsOpenOnlyWithContentAndACancelStoresNothing) {
  const QString empty = Item(QStringLiteral("Empty"), 7);
  // This item exists but has no content, while the id two lines below has no item at all. Both
  // must be refused before the editor opens, which the count of 0 calls confirms.
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromBytes(empty, QByteArray()));
  EXPECT_FALSE(XqvUI->EditSnippetContent(empty, 1, 2, 3));
  EXPECT_FALSE(XqvUI->EditSnippetContent(QStringLiteral("NO_SUCH_ITEM"), 1, 2, 3));
  EXPECT_EQ(ContentEditor()->Calls, 0);

  const QString snippet = Item(QStringLiteral("Snippet"), 7);
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromBytes(snippet, QByteArrayLiteral("document")));
  ContentEditor()->Answer = 2;  // cancelled
  EXPECT_FALSE(XqvUI->EditSnippetContent(snippet, 1, 2, 3));
  EXPECT_EQ(ContentEditor()->Calls, 1);
  // The stub keeps the bytes it was given before overwriting the stream, so this shows what the
  // editor received.
  EXPECT_EQ(ContentEditor()->Seen, QByteArrayLiteral("document"));
  // The stream already held "edited" when the answer 2 came back, yet the stored content is
  // unchanged.
  EXPECT_EQ(XqvLibraryItems->GetItemContent(snippet)->data(), QByteArrayLiteral("document"));

  ContentEditor()->Answer = 1;  // saved
  EXPECT_TRUE(XqvUI->EditSnippetContent(snippet, 1, 2, 3));
  EXPECT_EQ(XqvLibraryItems->GetItemContent(snippet)->data(), QByteArrayLiteral("edited"));
}

TEST_F(UiFacade, SkinNamesInAnyLetterCase) {
  // An unknown or empty name falls back to the colorful skin and must leave a warning; known names
  // must leave none.
  struct {
    const char* name;
    TXqvSkinType skin;
    bool warned;
  } const cases[] = {
      {"office2019black", skOffice2019Black, false},
      {"OFFICE2019COLORFUL", skOffice2019Colorful, false},
      {"Office2019Black", skOffice2019Black, false},
      {"Metropolis", skOffice2019Colorful, true},
      {"", skOffice2019Colorful, true},
  };
  for (const auto& c : cases) {
    // Cleared for each name, so a warning found below belongs to this call.
    Log()->Lines.clear();
    XqvUI->SetApplicationSkin(QLatin1String(c.name));
    // Must stop the test here, since last() may not be called on an empty list.
    ASSERT_FALSE(Main.Applied.isEmpty());
    EXPECT_EQ(Main.Applied.last(), c.skin) << c.name;
    // The stub answers from the skin it was given last, so this checks the way through the main
    // window and back.
    EXPECT_EQ(XqvUI->IsDarkSkin(), c.skin == skOffice2019Black) << c.name;
    const QString warning =
        QStringLiteral("Unknown skin name \"%1\". Defaulting to \"Office2019Colorful\"").arg(QLatin1String(c.name));
    EXPECT_EQ(Log()->Contains(warning), c.warned) << c.name;
  }
  XqvUI->ShowHideBackstageView(true);
  XqvUI->ShowHideBackstageView(false);
  EXPECT_EQ(Main.Backstage, (QList<bool>{true, false}));
}

}  // namespace
