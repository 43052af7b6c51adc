// XqvUI from scripts, over a stand-in main window that answers the event
// bus with trees (item models with a selection, no widgets) and a stand-in
// of the tree operations: the selection walks call the script's function
// back, stop when it answers True, give the script's exceptions back to it
// with the selection restored, survive a function that deletes what it
// visits; the window's objects cross as handles that never outlive them.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QPointer>
#include <QStandardItemModel>

#include <memory>

#include "../../api/XqvContentFixture.h"
#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.EventProc.h"
#include "XqvApiTestSupport.h"
#include "u_Cli_Func_Topics.h"

namespace {

// A tree of the window: ids in the first column, a selection.
class TStandInTree : public QObject {
 public:
  QStandardItemModel Model;
  // Built on the address of Model, so Model must stay declared above it: it is then constructed
  // first and destroyed last.
  QItemSelectionModel Selection{&Model};
  // appendRow gives the item to the model. The returned pointer is borrowed and dangles once its
  // row is removed or the tree is destroyed.
  QStandardItem* Add(const QString& anId, QStandardItem* aParent = nullptr) {
    auto* item = new QStandardItem(anId);
    (aParent ? aParent : Model.invisibleRootItem())->appendRow(item);
    return item;
  }
  void Select(const QList<QStandardItem*>& aItems) {
    Selection.clearSelection();
    for (QStandardItem* i : aItems) Selection.select(i->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Sorted, so tests compare which ids are selected and not the order in which they were selected.
  QStringList Selected() const {
    QStringList ids;
    for (const QModelIndex& i : Selection.selectedRows(0)) ids << i.data().toString();
    ids.sort();
    return ids;
  }
  // The rows whose id the topics table no longer has go, as the real tree
  // follows the table.
  void Follow(TXqvMemDataTable& aTopics) {
    // Runs from the last row to the first, so removing a row doesn't shift those still to be
    // looked at. Only top-level rows are checked.
    for (int r = Model.rowCount(); r-- > 0;) {
      const QString id = Model.item(r)->text();
      // Locate works on a clone, which leaves the current row of the table itself alone.
      auto c = aTopics.Clone();
      if (!c->Locate(QStringLiteral("idtopics"), {id})) Model.removeRow(r);
    }
  }
};

class TTreeOperations : public TXqvCliService, public IXqvCliServiceDevExpress {
 public:
  int CancelEditCalls = 0;
  // Persistent indexes move along with their rows when others are removed and turn invalid when
  // their own row goes, which a plain index does not. An object that is not a TStandInTree, or
  // null, gives an empty list.
  QList<QPersistentModelIndex> TreeList_SaveSelection(QObject* aTreeList) override {
    QList<QPersistentModelIndex> nodes;
    if (auto* t = dynamic_cast<TStandInTree*>(aTreeList))
      for (const QModelIndex& i : t->Selection.selectedRows(0)) nodes << QPersistentModelIndex(i);
    return nodes;
  }
  void TreeList_RestoreSelection(QObject* aTreeList, const QList<QPersistentModelIndex>& aList) override {
    auto* t = dynamic_cast<TStandInTree*>(aTreeList);
    if (!t) return;
    t->Selection.clearSelection();
    // Rows deleted since the save have invalid indexes and are skipped, so what comes back is the
    // part of the old selection that still exists.
    for (const QPersistentModelIndex& i : aList)
      if (i.isValid()) t->Selection.select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  void TreeList_CancelEdit(QObject*) override { ++CancelEditCalls; }
};

class ScriptApiUi : public ContentFixture {
 protected:
  const QString T1 = QStringLiteral("A0000000000000000000000000000001");
  const QString T2 = QStringLiteral("A0000000000000000000000000000002");
  const QString T3 = QStringLiteral("A0000000000000000000000000000003");

  void SetUp() override {
    ContentFixture::SetUp();
    xqvtest::RegisterApiServices();
    Ops = xqvtest::RegisteredInstance<TTreeOperations, IXqvCliServiceDevExpress>();
    // The instance may have been registered by an earlier test of the same process, so counting
    // starts again from zero.
    Ops->CancelEditCalls = 0;
    // The ids must be in the topics table as well as in the tree; otherwise Follow would remove
    // their rows the first time the tree is asked for.
    for (const QString& id : {T1, T2, T3}) Topic(id, PT);
    Toc = std::make_unique<TStandInTree>();
    Toc->setObjectName(QStringLiteral("toc"));
    for (const QString& id : {T1, T2, T3}) Items << Toc->Add(id);
    Library.setObjectName(QStringLiteral("library"));
    QStandardItem* folder = Library.Add(QStringLiteral("F"));
    Library.Add(QStringLiteral("F1"), folder);
    Library.Add(QStringLiteral("F2"), folder);
    Library.Add(QStringLiteral("I"));
    // Just the folder is selected, not F1 or F2, so a walk that went down into children would show
    // up in the output.
    Library.Select({folder});
    Bus = xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>();
    // Other control types get no answer, so for a script the keywords tree does not exist.
    Controls = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>>(
        Bus->OnUIControlNeeded(), [this](TUIControlType aType, TXqvUiObject& anAnswer) {
          if (aType == uiTreeToc && Toc && Answering) {
            // The tree catches up with the table only when somebody asks for it. A topic deleted
            // in a script keeps its row until the next GetControl or walk.
            Toc->Follow(T("topics"));
            anAnswer.ObjectInstance = Toc.get();
          }
          if (aType == uiTreeLibrary) anAnswer.ObjectInstance = &Library;
        });
    host = xqvtest::NewApiHost();
    // Probe(o): the object behind a handle ("nil" without one);
    // CloseToc: the window destroys its tree.
    TXqvScriptUnit u = host->Engine().AddUnit(QStringLiteral("UiProbe"));
    u.SetImplicitUse(true);
    u.AddFunction(QStringLiteral("Probe"), {{QStringLiteral("o"), QStringLiteral("TObject")}}, QStringLiteral("String"),
                  [](TXqvScriptCallInfo& c) {
                    // Gives null for an object that is not a window handle, such as XqvTopics, and
                    // for a handle whose object has been destroyed.
                    QObject* o = TDwsReg_ObjectExposer::NativeUiObjectParam(c, 0);
                    c.SetResult(o ? o->objectName() : QStringLiteral("nil"));
                  });
    u.AddFunction(QStringLiteral("CloseToc"), {}, QString(), [this](TXqvScriptCallInfo&) { Toc.reset(); });
  }
  void TearDown() override {
    // The host goes first because its CloseToc function holds this fixture, then the subscription,
    // so that the bus no longer calls into it when the base class tears down.
    host.reset();
    Controls.reset();
    ContentFixture::TearDown();
  }
  xqvtest::TScriptRun Run(const QString& aText) {
    return xqvtest::RunScript(*host, QStringLiteral("var T1 := '%1'; var T2 := '%2'; var T3 := '%3';\n").arg(T1, T2, T3) + aText);
  }

  std::shared_ptr<TTreeOperations> Ops;
  // Held by pointer so that CloseToc can destroy it in the middle of a script.
  std::unique_ptr<TStandInTree> Toc;
  // Borrowed from the model of Toc: valid only until their rows are removed or Toc is reset.
  QList<QStandardItem*> Items;
  TStandInTree Library;
  bool Answering = true;
  std::shared_ptr<IXqvCliServiceEvents> Bus;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnUIControlNeeded>> Controls;
  std::shared_ptr<TXqvCliServiceScripter_DWS> host;
};

}  // namespace

TEST_F(ScriptApiUi, WalksCallTheScriptBack) {
  Toc->Select({Items[0], Items[2]});
  const xqvtest::TScriptRun r = Run(QStringLiteral(R"(
var seen: String;
function Short(const s: String): String;
begin
  if Length(s) = 32 then Result := Copy(s, 32, 1) else Result := s;
end;
function All(aSelectedId: String): Boolean;
begin
  seen := seen + Short(aSelectedId) + ';';
  Result := False;
end;
function First(aSelectedId: String): Boolean;
begin
  seen := seen + Copy(aSelectedId, 32, 1) + ';';
  Result := True;
end;
begin
  XqvUI.ForEachSelectedTopicDo(All);
  PrintLn('all: ', seen);
  seen := '';
  XqvUI.ForEachSelectedTopicDo(First);
  PrintLn('first only: ', seen);
  seen := '';
  XqvUI.ForEachSelectedTopicDo(nil);
  PrintLn('nil: [', seen, ']');
  XqvUI.ForEachSelectedLibraryItemDo(@All);
  PrintLn('library: ', seen);
  seen := '';
  XqvUI.ForEachSelectedKeywordDo(All);
  PrintLn('no keywords tree: [', seen, ']');
end.)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // Topic ids have 32 characters and are cut to their last one, so T1 and T3 print as 1 and 3; the
  // library id F is shorter and stays whole. First answers True at once, so T3 is not visited in
  // the second walk.
  EXPECT_EQ(r.out.toStdString(), "all: 1;3;\r\nfirst only: 1;\r\nnil: []\r\nlibrary: F;\r\nno keywords tree: []\r\n");
  EXPECT_EQ(Toc->Selected(), (QStringList{T1, T3}));
  // The keywords walk adds nothing to the count either, as no tree answers for it.
  EXPECT_EQ(Ops->CancelEditCalls, 3);  // the two topic walks and the library walk, not the nil one
}

TEST_F(ScriptApiUi, AScriptErrorInsideAWalkReachesTheCaller) {
  Toc->Select({Items[1], Items[2]});
  const xqvtest::TScriptRun r = Run(QStringLiteral(R"(
type EWalk = class(Exception) end;
function Fail(aSelectedId: String): Boolean;
begin
  try
    XqvUI.SetCurrentTopic(aSelectedId);
    raise EWalk.Create('stopped at ' + XqvTopics.GetTopicCaption(aSelectedId) + Copy(aSelectedId, 32, 1));
  finally
    Print('finally;');
  end;
end;
function Crash(aSelectedId: String): Boolean;
var a: array of Integer;
begin
  Result := a[3] = 1;
end;
begin
  try
    XqvUI.ForEachSelectedTopicDo(Fail);
  except
    on E: EWalk do PrintLn(E.ClassName, ': ', E.Message);
  end;
  XqvUI.ForEachSelectedTopicDo(Crash);
  PrintLn('not reached');
end.)"));
  EXPECT_FALSE(r.ran);
  // The raise happens on T2, the first selected topic: its caption "New topic" plus the last
  // character of its id gives "New topic2". A single "finally;" before the message shows that T3
  // was not visited and that the script's finally block ran before its handler.
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("finally;EWalk: stopped at New topic2\r\n"))) << r.out.toStdString();
  EXPECT_FALSE(r.out.contains(QStringLiteral("not reached")));
  // Crash reads element 3 of an empty array and nothing in the script catches that, so the error
  // leaves the walk and ends the run.
  EXPECT_TRUE(r.messages.contains(QStringLiteral("out of"), Qt::CaseInsensitive)) << r.messages.toStdString();
  // the selection as it was, after both ways out
  EXPECT_EQ(Toc->Selected(), (QStringList{T2, T3}));
}

TEST_F(ScriptApiUi, AWalkWhoseFunctionDeletesWhatItVisitsEndsCleanly) {
  Toc->Select({Items[0], Items[1], Items[2]});
  const xqvtest::TScriptRun r = Run(QStringLiteral(R"(
// the first call deletes the last selected topic too: its id is still
// handed out, read before the walk began
function Delete(aSelectedId: String): Boolean;
begin
  Print(Copy(aSelectedId, 32, 1), ' ', XqvTopics.DeleteTopic(aSelectedId));
  if aSelectedId = T1 then XqvTopics.DeleteTopic(T3);
  Print(' ', XqvUI.GetControl(uiTreeToc) <> nil, ';');
  Result := False;
end;
begin
  XqvUI.ForEachSelectedTopicDo(Delete);
  PrintLn(XqvTopics.GetTopicCount);
end.)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // The first call deletes T1 and T3, the second T2. The third still gets the id of T3, and
  // DeleteTopic answers False because it is already gone. The one topic counted at the end is none
  // of these three.
  EXPECT_EQ(r.out.toStdString(), "1 True True;2 True True;3 False True;1\r\n");
  EXPECT_EQ(Toc->Model.rowCount(), 0);
  // All saved indexes have become invalid by now, so restoring the selection selects nothing.
  EXPECT_TRUE(Toc->Selected().isEmpty());
}

TEST_F(ScriptApiUi, HandlesOfTheWindowsObjects) {
  const xqvtest::TScriptRun r = Run(QStringLiteral(R"(
var h := XqvUI.GetControl(uiTreeToc);
PrintLn(h <> nil, ' ', h.ClassName, ' ', Probe(h), ' ', Probe(XqvUI.GetControl(uiTreeLibrary)), ' ', Probe(XqvTopics));
PrintLn(XqvUI.GetControl(uiTreeKeywords) = nil, ' ', XqvUI.GetTopicEditorObject = nil, ' ', XqvUI.GetCurrentFrame = nil);
CloseToc;
PrintLn(Probe(h), ' ', XqvUI.GetControl(uiTreeToc) = nil);
h.Free;
PrintLn(Probe(h));
PrintLn('[', XqvUI.CancelEditTree(uiTreeLibrary), ']');
PrintLn(XqvUI.SetCurrentTopicAndSelect(T2, 0, 1), ' ', XqvUI.SetCurrentTopicAndPlaceCursor(T2, 3), ' ',
        XqvUI.SetCurrentTopicAndShowCheckpoint('NOPE', 'a'), ' ', XqvUI.GetCurrentTopic = T2, ' ',
        XqvUI.SetCurrentTopicByHelpId('nobody'), ' ', XqvUI.SetCurrentTopicByHelpContext(-5));
)"));
  ASSERT_TRUE(r.ran) << r.messages.toStdString();
  // Handles are plain TObject instances to the script, whatever the native class. After CloseToc
  // the variable h still holds its handle, but Probe finds no object behind it, and Free on it
  // raises nothing. The failed checkpoint call leaves T2 as the current topic.
  EXPECT_EQ(r.out.toStdString(),
            "True TObject toc library nil\r\nTrue True True\r\nnil True\r\nnil\r\n[]\r\nTrue True False True False False\r\n");
  EXPECT_EQ(Ops->CancelEditCalls, 1);
}
