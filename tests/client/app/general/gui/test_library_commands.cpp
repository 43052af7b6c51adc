// The general module's library item commands offscreen, over a copy of the
// sample project on the program's container with the real server library:
// a stand-in library item editor (its insert operations answered by the
// test), a stand-in library tree answering the selection, and a shown edit
// widget as the topic editor. After each command the project is saved and
// sqlite3 reads the "libraryitems" and "topicscontent" rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardItemModel>
#include <QTest>

#include <map>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.DataSet.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.Utils.h"
#include "XqvRichViewEdit.h"
#include "XqvScriptedDialogs.h"
#include "XqvStandInControlPanel.h"
#include "XqvTestSupport.h"
#include "EditorCommandsFixture.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.LibraryCommands.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"

namespace {

// Encodes a solid image to PNG entirely in memory. The format has to be named because a buffer has
// no file name from which QImage could derive it. The returned bytes are a copy that outlives the
// local buffer.
QByteArray Png(int aWidth, int aHeight) {
  QImage image(aWidth, aHeight, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

// The library item editor: records each call, answers the next scripted
// result and, on OK, makes the item of that kind under the parent.
class TLibItemEdit : public IXqvCliFormLibItemEdit {
 public:
  // InsertedInEditor keeps the flag the command passed in: false from the actnLibraryAdd...
  // actions, true from the actnInsert...Other ones.
  struct TCall {
    QString Operation, Parent;
    bool InsertedInEditor = false;
  };
  // Filled before the answer is taken, so cancelled calls are listed too. EditLibraryItem does not
  // add here; it adds to Edited.
  QList<TCall> Calls;
  QList<int> Answers;  // mrOk or mrCancel, in turn (mrCancel when none left)
  // LastId changes only when an insert is answered mrOk, so after a cancel it still names the item
  // created before. The counter's caption and id are fixed values that the counter test finds
  // again on the item inserted in the text.
  QString LastId, CounterCaption = QStringLiteral("Setup"), CounterId = QStringLiteral("cst1");
  QStringList Edited;

  // The insert overrides all end here, differing only in the operation name and the kind number.
  // Each call uses up one answer. With Answers = {mrCancel, mrOk}, the first call creates nothing,
  // the second creates an item, and a third is cancelled because the list is empty.
  int Insert(const char* anOperation, int aKind, const QString& aParent, bool isInserted) {
    Calls.push_back({QString::fromLatin1(anOperation), aParent, isInserted});
    const int answer = Answers.isEmpty() ? mrCancel : Answers.takeFirst();
    if (answer != mrOk) return answer;
    // The item must exist before the rest, as every setter below addresses it by this id.
    LastId = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(LastId, aKind);
    XqvLibraryItems->SetItemCaption(LastId, QStringLiteral("New %1").arg(aKind));
    XqvLibraryItems->MoveItem(LastId, aParent, xlamAddChild);
    // Kind 1 is the only one given content, here a real 12 by 8 PNG, because the picture test goes
    // on to insert this item in the edit widget. setData has to come before open: QBuffer ignores
    // it once the device is open.
    if (aKind == 1) {
      QBuffer content;
      content.setData(Png(12, 8));
      content.open(QIODevice::ReadOnly);
      XqvLibraryItems->SetItemContent(LastId, &content);
      XqvLibraryItems->SetItemSource(LastId, 1);
      XqvLibraryItems->SetItemExtension(LastId, QStringLiteral("png"));
    }
    return answer;
  }
  // The kinds passed here run from 1 to 13 without 4. The last test relies on that gap when it
  // asks for kind 4 and expects an exception.
  int InsertFolder(const QString& p, bool i) override { return Insert("InsertFolder", 8, p, i); }
  int InsertBarcode(const QString& p, bool i) override { return Insert("InsertBarcode", 10, p, i); }
  int InsertCounter(const QString& p, bool i) override { return Insert("InsertCounter", 11, p, i); }
  int InsertDocument(const QString& p, bool i) override { return Insert("InsertDocument", 3, p, i); }
  int InsertHtmlCode(const QString& p, bool i) override { return Insert("InsertHtmlCode", 6, p, i); }
  int InsertPicture(const QString& p, bool i) override { return Insert("InsertPicture", 1, p, i); }
  int InsertImageMap(const QString& p, bool i) override { return Insert("InsertImageMap", 9, p, i); }
  int InsertMovie(const QString& p, bool i) override { return Insert("InsertMovie", 2, p, i); }
  int InsertVariable(const QString& p, bool i) override { return Insert("InsertVariable", 5, p, i); }
  int InsertSnippet(const QString& p, bool i) override { return Insert("InsertSnippet", 7, p, i); }
  int InsertEquation(const QString& p, bool i) override { return Insert("InsertEquation", 12, p, i); }
  int InsertDynamicContent(const QString& p, bool i) override { return Insert("InsertDynamicContent", 13, p, i); }
  // Only notes the id and reports OK; the item itself is left unchanged.
  int EditLibraryItem(const QString& anItem) override {
    Edited << anItem;
    return mrOk;
  }
  QString GetLibraryItemId() override { return LastId; }
  QString GetCounterCaption() override { return CounterCaption; }
  QString GetCounterId() override { return CounterId; }
};

// The library panel's part of the private messages: it counts the requests
// to cancel an in-place caption edit.
class TCancelEditCounter : public IXqvBroadcastReceiver {
 public:
  // Registration holds a plain pointer to this object, so the destructor has to take it back.
  // Tests declare the counter as a local just before the commands they measure, and it counts from
  // zero from that point on.
  TCancelEditCounter() { RegisterBroadcastFrame(this); }
  ~TCancelEditCounter() override { RegisterBroadcastFrame(this, true); }
  int Count = 0;
  // The comparison adds 1 for the cancel request and 0 for any other broadcast.
  void HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) override { Count += aMsg == WM_XQV_CANCEL_LIBRARY_EDIT; }
};

// The import window: a real base window whose modal show only counts.
class TLibraryImport : public TXqvForm, public IXqvCliFormLibraryImport {
 public:
  // Static because the factory makes a new window for each request and the test never holds that
  // instance. The count therefore survives from one test to the next and must be set to zero
  // before it is used.
  static inline int Shown = 0;
  static inline QWidget* Owner = nullptr;
  int ShowImportForFiles(const QStringList&, const QString&) override { return 0; }
  int ShowModal() override {
    ++Shown;
    Owner = parentWidget();
    return mrCancel;
  }
};

class LibraryItemCommands : public xqvtest::TEditorCommandsFixture {
 protected:
  // The program registers its library item editor; these tests start
  // without it and register their stand-in where they need one.
  void BeforeDataConnection() override {
    // Without this the first test could not see the create actions disabled, since the program's
    // own editor would still be found in the container.
    xqv::di::GlobalContainer().Unregister<IXqvCliFormLibItemEdit>();
    TEditorCommandsFixture::BeforeDataConnection();
  }
  void SetUp() override {
    TEditorCommandsFixture::SetUp();
    ASSERT_TRUE(QFileInfo(xqvtest::sampleProject()).isFile()) << "the sample is built first";
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    // A fatal assertion inside a helper only leaves that helper, so the wrapper is what stops
    // SetUp when the editor cannot be shown.
    ASSERT_NO_FATAL_FAILURE(ShowEditor());
    Listen(Events->OnTopicEditorRvEditorNeeded(), [this](QObject*& anEditor) { anEditor = E.get(); });
    // The lookup reads the topics table, so the project has to be open by now.
    Topic = Id("topics", "idtopics", "caption", "Conventions");
    Events->OnUICurrentTopicChanged().Invoke(QString(), Topic);
  }
  void TearDown() override {
    // The handlers go first because they use Tree, E and sometimes locals of a test body that has
    // already ended. Commands was built on *Gui, so it is released before the base fixture is torn
    // down.
    for (const auto& leave : FUnsubscribe) leave();
    Commands.reset();
    Tree.reset();
    TEditorCommandsFixture::TearDown();
  }
  // Subscribes for the length of one test. The event is kept by reference and the handler's id by
  // value, so the event must still exist when TearDown runs the stored removal.
  template <class Event, class Handler>
  void Listen(Event& anEvent, Handler&& aHandler) {
    const auto id = anEvent.Add(std::forward<Handler>(aHandler));
    FUnsubscribe.push_back([&anEvent, id] { anEvent.Remove(id); });
  }
  // Keeps the path in Project, where Sql later finds the file. SetUp takes an empty result as a
  // failed opening.
  QString OpenSampleCopy() {
    Project = xqvtest::copySample(FDir.file(QStringLiteral("sample")));
    return XqvProjects->OpenProject(Project, false);
  }
  // The table comes back through the reference argument of the event and stays null if no handler
  // sets it. Callers use it directly, so a project must be open.
  TXqvMemDataTable* Table(const char* aName) {
    TXqvMemDataTable* t = nullptr;
    Events->OnDataTableNeeded().Invoke(QString::fromLatin1(aName), true, t);
    return t;
  }
  // The id of the row whose field has that value.
  QString Id(const char* aTable, const char* anIdField, const char* aField, const char* aValue) {
    // Stops at the first match, so a repeated caption gives the earliest row. The scan moves the
    // table's cursor and leaves it on the row found, which is why ids are looked up before
    // SelectInTree makes an item current.
    TXqvMemDataTable* t = Table(aTable);
    for (t->First(); !t->Eof(); t->Next())
      if (t->AsString(QString::fromLatin1(aField)) == QString::fromUtf8(aValue))
        return t->AsString(QString::fromLatin1(anIdField));
    // Not fatal: the test is marked failed but runs on with an empty id.
    ADD_FAILURE() << aValue;
    return {};
  }
  QString Item(const char* aCaption) { return Id("libraryitems", "idlibraryitems", "caption", aCaption); }
  void MakeCurrent(const QString& anItem) {
    // The current library item is the row under the table's cursor, so locating the row makes it
    // current.
    ASSERT_TRUE(Table("libraryitems")->Locate(QStringLiteral("idlibraryitems"), {anItem}));
  }
  // The library panel's part: its tree (caption, id, kind) answering the
  // bus, with these items selected in this order, the first one focused.
  void SelectInTree(const QStringList& anItems) {
    // Each call builds a new tree and model. The tree is replaced first, so the old one is gone
    // before the model it shows. The handlers below read Tree when they are called and so find the
    // newest one.
    Tree = std::make_unique<TXqvTreeList>();
    Model = std::make_unique<QStandardItemModel>(0, 3);
    Tree->SetSourceModel(Model.get());
    // Column 1 holds the id that IdOf returns. The kind is in column 2, which the commands learn
    // from the ColKindIdx property set below.
    Tree->SetIdColumn(1);
    Tree->SetMultiSelect(true);
    for (const QString& id : anItems)
      Model->appendRow({new QStandardItem(XqvLibraryItems->GetItemCaption(id)), new QStandardItem(id),
                        new QStandardItem(QString::number(XqvLibraryItems->GetItemKind(id)))});
    for (int r = 0; r < Model->rowCount(); ++r) Tree->SelectSourceIndex(Model->index(r, 0), true);
    Tree->SetFocusedSourceIndex(Model->index(0, 0));
    if (!anItems.isEmpty()) MakeCurrent(anItems.first());
    // One subscription serves every later call in the test. A second one would hand each selected
    // id to the command twice.
    if (FTreeAnswered) return;
    FTreeAnswered = true;
    Listen(Events->OnUIControlNeeded(), [this](TUIControlType t, TXqvUiObject& o) {
      // Requests for other controls pass through with the answer object untouched.
      if (t != uiTreeLibrary || !Tree) return;
      o.ObjectInstance = Tree.get();
      o.Properties.SetValue(QStringLiteral("ColKindIdx"), 2);
    });
    Listen(Events->OnExecuteForEachSelectedLibraryItems(), [this](const TXqvSelectedExecMethod& aProc) {
      // The ids are gathered before the first call, so no model index is held while aProc changes
      // the library. A true result from aProc ends the walk early.
      QStringList ids;
      for (const QModelIndex& node : Tree->SelectedSourceRows()) ids << Tree->IdOf(node);
      for (const QString& id : ids)
        if (aProc(id)) return;
    });
  }
  // Lists ids in the order SelectedSourceRows gives, so a comparison checks both the selection and
  // its order.
  QStringList SelectedInTree() const {
    QStringList ids;
    for (const QModelIndex& node : Tree->SelectedSourceRows()) ids << Tree->IdOf(node);
    return ids;
  }
  // The commands over what the container holds now.
  void MakeCommands() { Commands = std::make_unique<TXqvGeneralLibraryCommands>(*Gui); }
  // The container and the test share one object, so a test can script Answers and read Calls on
  // the very editor the commands use. Register it before MakeCommands.
  std::shared_ptr<TLibItemEdit> RegisterEditor() {
    auto editor = std::make_shared<TLibItemEdit>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormLibItemEdit>(editor);
    return editor;
  }
  bool Enabled(const QString& aName) {
    // The enabled state depends on the selection and the registered services, so it is refreshed
    // before each reading.
    Gui->UpdateActions();
    QAction* a = Gui->Action(aName);
    EXPECT_TRUE(a) << aName.toStdString();
    return a && a->isEnabled();
  }
  // QAction ignores trigger while disabled, so without this assertion a disabled command would
  // look like one that ran without effect. The assertion leaves only Run; the calling test
  // continues.
  void Run(const QString& aName) {
    ASSERT_TRUE(Enabled(aName)) << aName.toStdString();
    Gui->Action(aName)->trigger();
  }
  TCustomRichViewEdit& Edit() { return static_cast<TCustomRichViewEdit&>(E->HostedControl()); }
  // A missing answer is turned into an empty list, so the two cannot be told apart here.
  QStringList Used() { return XqvEditor->GetUsedLibraryItems(&E->HostedControl()).value_or(QStringList()); }
  // Saves and closes the project, then asks sqlite3.
  QString Sql(const QString& aQuery) {
    // Reads the project file as it is on disk and does not save anything itself. Call SaveAndClose
    // first to see new changes; the checksums taken at the start of a test are those of the
    // untouched copy.
    const xqvtest::ProcessResult r =
        xqvtest::runProcess(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), Project, aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out).trimmed();
  }
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
  }
  // Comparing this value before and after a save shows whether the stored content of a topic
  // changed.
  QString TopicChecksum(const QString& aTopic) {
    return Sql(QStringLiteral("SELECT checksum FROM topicscontent WHERE idtopics='%1'").arg(aTopic));
  }

  std::unique_ptr<TXqvGeneralLibraryCommands> Commands;
  std::unique_ptr<QStandardItemModel> Model;
  // Declared after Model so that it is destroyed before it.
  std::unique_ptr<TXqvTreeList> Tree;
  std::vector<std::function<void()>> FUnsubscribe;
  bool FTreeAnswered = false;
  QString Project, Topic;
};

const QStringList kCreateActions = {
    "actnLibraryAddFolder",   "actnLibraryAddBarcode",  "actnLibraryAddCounter",  "actnLibraryAddDocument",
    "actnLibraryAddHtmlCode", "actnLibraryAddImage",    "actnLibraryAddImageMap", "actnLibraryAddMovie",
    "actnLibraryAddVariable", "actnLibraryAddSnippet",  "actnLibraryAddEquation", "actnLibraryAddDynamicContent"};
// There are eleven here against twelve create actions: a folder can be added to the library but
// has no action that puts it in a topic.
const QStringList kOtherActions = {
    "actnInsertPictureOther",  "actnInsertMovieOther",   "actnInsertDocumentOther", "actnInsertVariableOther",
    "actnInsertHtmlCodeOther", "actnInsertSnippetOther", "actnInsertImageMapOther", "actnInsertBarcodeOther",
    "actnInsertCounterOther",  "actnInsertEquationOther", "actnInsertDynamicContentOther"};
// These work on the selected items, so they stay disabled until a tree answers for the panel.
const QStringList kSelectionActions = {"actnLibraryDelete", "actnLibraryEdit", "actnLibraryRename",
                                       "actnLibraryInsert", "actnLibraryInsertContentInTopic"};

}  // namespace

TEST_F(LibraryItemCommands, WithoutTheEditorAndThePanelTheCommandsAreDisabled) {
  MakeCommands();
  for (const QString& name : kCreateActions + kOtherActions + kSelectionActions)
    EXPECT_FALSE(Enabled(name)) << name.toStdString();
  // The program's container registers the import window itself.
  EXPECT_TRUE(Enabled(QStringLiteral("actnLibraryImport")));
  // With the editor and the import window registered and the panel's tree
  // answering, each group is enabled.
  RegisterEditor();
  xqv::di::GlobalContainer().RegisterFactory<IXqvCliFormLibraryImport>(
      xqv::di::Lifetime::Transient, [] { return std::make_shared<TLibraryImport>(); });
  // Built again because the first set was made before the editor and the import window were
  // registered.
  MakeCommands();
  SelectInTree({Item("ProductName")});
  for (const QString& name : kCreateActions + kOtherActions + kSelectionActions + QStringList{"actnLibraryImport"})
    EXPECT_TRUE(Enabled(name)) << name.toStdString();
  // A built-in variable focused: delete, properties and rename off.
  SelectInTree({Item("Project Title")});
  // Only these three are checked for the built-in variable; the two insert actions are not part of
  // this expectation.
  for (const char* name : {"actnLibraryDelete", "actnLibraryEdit", "actnLibraryRename"})
    EXPECT_FALSE(Enabled(QString::fromLatin1(name))) << name;
}

TEST_F(LibraryItemCommands, CreateCommandsAskTheEditorUnderTheCurrentItemAndTheOthersReachThePanel) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const auto editor = RegisterEditor();
  xqv::di::GlobalContainer().RegisterFactory<IXqvCliFormLibraryImport>(
      xqv::di::Lifetime::Transient, [] { return std::make_shared<TLibraryImport>(); });
  MakeCommands();
  const QString pictures = Item("Pictures");
  SelectInTree({pictures});
  // std::map walks its keys in alphabetical order, so actnLibraryAddVariable runs last. Eleven
  // cancelled calls come first, and the single item created cannot affect the parent expected for
  // them.
  const std::map<QString, QString> operations = {
      {"actnLibraryAddFolder", "InsertFolder"},       {"actnLibraryAddBarcode", "InsertBarcode"},
      {"actnLibraryAddCounter", "InsertCounter"},     {"actnLibraryAddDocument", "InsertDocument"},
      {"actnLibraryAddHtmlCode", "InsertHtmlCode"},   {"actnLibraryAddImage", "InsertPicture"},
      {"actnLibraryAddImageMap", "InsertImageMap"},   {"actnLibraryAddMovie", "InsertMovie"},
      {"actnLibraryAddVariable", "InsertVariable"},   {"actnLibraryAddSnippet", "InsertSnippet"},
      {"actnLibraryAddEquation", "InsertEquation"},   {"actnLibraryAddDynamicContent", "InsertDynamicContent"}};
  // Compared after the loop to show that the new variable went into the library only and not into
  // the text.
  const int itemsBefore = Used().size();
  for (const auto& [action, operation] : operations) {
    editor->Answers = {action == "actnLibraryAddVariable" ? mrOk : mrCancel};
    Run(action);
    ASSERT_FALSE(editor->Calls.isEmpty());
    EXPECT_EQ(editor->Calls.last().Operation, operation);
    EXPECT_EQ(editor->Calls.last().Parent, pictures) << action.toStdString();
    EXPECT_FALSE(editor->Calls.last().InsertedInEditor);
  }
  EXPECT_EQ(editor->Calls.size(), 12);
  EXPECT_EQ(Used().size(), itemsBefore) << "nothing inserted in the editor";
  const QString created = editor->LastId;

  // Item properties, Rename, Import files.
  SelectInTree({Item("ProductName")});
  int renames = 0;
  // Counts only requests that name the library panel and also ask for editing; merely showing the
  // panel does not count. The handler refers to a local, which is fine because TearDown removes it
  // before anything else.
  Listen(Events->OnPanelShowNeeded(), [&renames](TXqvPanelType aPanel, bool doEdit) {
    renames += aPanel == ptLibrary && doEdit;
  });
  // Created after the twelve create commands, so the count of 1 below belongs to actnLibraryEdit
  // alone.
  TCancelEditCounter panel;
  Run(QStringLiteral("actnLibraryEdit"));
  EXPECT_EQ(panel.Count, 1);
  EXPECT_EQ(editor->Edited, QStringList{Item("ProductName")});
  Run(QStringLiteral("actnLibraryRename"));
  EXPECT_EQ(renames, 1);
  TLibraryImport::Shown = 0;
  Run(QStringLiteral("actnLibraryImport"));
  EXPECT_EQ(TLibraryImport::Shown, 1);

  SaveAndClose();
  // Joins parent and kind in one text, so a single comparison checks both. The 5 is the kind
  // InsertVariable passes.
  EXPECT_EQ(Sql(QStringLiteral("SELECT idparent || ' ' || kind FROM libraryitems WHERE idlibraryitems='%1'").arg(created)),
            pictures + QStringLiteral(" 5"));
}

TEST_F(LibraryItemCommands, DeleteTriesEveryItemAndWarnsAboutTheReadOnlyOnes) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  MakeCommands();
  const QString product = Item("ProductName"), title = Item("Project Title"), workflow = Item("Workflow");
  // Taken from the file before any command runs, to be compared once the project is saved.
  const QString before = TopicChecksum(Topic);
  // No: nothing deleted, no warning; the panel's caption edit was cancelled
  // first.
  TCancelEditCounter panel;
  SelectInTree({product, workflow});
  Dialogs->Then({mrNo});
  Run(QStringLiteral("actnLibraryDelete"));
  EXPECT_EQ(panel.Count, 1);
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Are you sure you want to delete the selected library items ? This "
                                                 "action can't be undone."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  // The kind can still be read as 5, which shows that the item survived the refusal.
  EXPECT_EQ(XqvLibraryItems->GetItemKind(product), 5);
  // Yes on a selection holding a built-in variable (the focused node is
  // deletable, so the command is enabled).
  SelectInTree({product, title, workflow});
  // Two answers are needed: Yes for the confirmation, then OK for the warning. With the one
  // request from the refused deletion, that makes the three expected below.
  Dialogs->Then({mrYes}).Then({mrOk});
  Run(QStringLiteral("actnLibraryDelete"));
  ASSERT_EQ(Dialogs->Requests().size(), 3u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Some library items couldn't be deleted. Some items such as the "
                                                 "system variables are read-only."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
  EXPECT_EQ(Dialogs->Last().HelpCtx, -1);
  // A folder and its child selected together: the child goes with the folder.
  const QString pictures = Item("Pictures"), logo = Item("Logo");
  SelectInTree({pictures, logo});
  // Only the confirmation is scripted, and the count goes from 3 to 4. Treating the child, already
  // gone with its folder, as a failure would add a warning and make it 5.
  Dialogs->Then({mrYes});
  Run(QStringLiteral("actnLibraryDelete"));
  EXPECT_EQ(Dialogs->Requests().size(), 4u) << "no warning";

  SaveAndClose();
  const QString ids = QStringLiteral("'%1','%2','%3','%4','%5'").arg(product, title, workflow, pictures, logo);
  // Five ids are asked for and one caption comes back. This proves that the read-only item in the
  // middle of the selection did not stop the deletion of Workflow after it.
  EXPECT_EQ(Sql(QStringLiteral("SELECT caption FROM libraryitems WHERE idlibraryitems IN (%1)").arg(ids)),
            QStringLiteral("Project Title"));
  EXPECT_EQ(TopicChecksum(Topic), before) << "no topic changed";
}

TEST_F(LibraryItemCommands, InsertInTopicInsertsTheSelectionInOrderAndKeepsItSelected) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  MakeCommands();
  const QString before = TopicChecksum(Topic);
  // The same list serves as the selection, as the expected order of references in the text and as
  // the selection expected afterwards.
  const QStringList three = {Item("Colour-bands"), Item("ProductName"), Item("Logo")};
  SelectInTree(three);
  // Read-only: nothing.
  Edit().ReadOnly() = true;
  // Run requires the action to be enabled, so this shows that a read-only editor does not disable
  // the command; the command simply inserts nothing.
  Run(QStringLiteral("actnLibraryInsert"));
  EXPECT_TRUE(Used().isEmpty());
  Edit().ReadOnly() = false;
  // Created after the read-only attempt, so that the count of 1 covers the second run only.
  TCancelEditCounter panel;
  Run(QStringLiteral("actnLibraryInsert"));
  EXPECT_EQ(panel.Count, 1);
  EXPECT_EQ(Used(), three);
  EXPECT_EQ(SelectedInTree(), three);

  // Insert content: the variable's text goes in, the picture cannot.
  SelectInTree({Item("ProductName"), Item("Workflow")});
  // Answers the warning about the item that could not be inserted.
  Dialogs->Then({mrOk});
  Run(QStringLiteral("actnLibraryInsertContentInTopic"));
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Some library items couldn't be inserted. They might not support "
                                                 "it, or their source is not available."));
  // GetUsedLibraryItems reports references. The variable's text adds none, so the list remains the
  // three items inserted before.
  EXPECT_EQ(Used(), three) << "content, not references";

  // The test itself puts the widget's content in the topic, so that the save below has the
  // insertions to write.
  XqvEditor->SetAsTopicContent(E.get(), Topic);
  // A second topic serves as the control: its checksum must stay the same while that of the edited
  // topic changes.
  const QString other = Id("topics", "idtopics", "caption", "Welcome");
  const QString otherBefore = TopicChecksum(other);
  SaveAndClose();
  EXPECT_NE(TopicChecksum(Topic), before);
  EXPECT_EQ(TopicChecksum(other), otherBefore);
}

TEST_F(LibraryItemCommands, InsertAnotherReplacesThePictureNamesTheCounterAndRefocusesTheEditor) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const auto editor = RegisterEditor();
  MakeCommands();
  const QString pictures = Item("Pictures"), logo = Item("Logo");
  SelectInTree({pictures});
  // Takes the focus away before each command. Without it the edit widget might simply have kept
  // the focus, and the check below would prove nothing.
  QWidget other;
  other.show();
  // A picture at the caret.
  XqvEditor->InsertLibraryItem(E.get(), logo, false);
  // Offset 0 puts the caret in front of the picture just inserted. The replacement and the later
  // position of the counter both depend on this.
  Edit().Editor().SetCaret(Edit().Editor().GetCurrentItemNo(), 0);
  ASSERT_EQ(Used(), QStringList{logo});

  struct TCase {
    const char* Action;
    int Answer;
    const char* Operation;
  };
  // The order matters. The cancelled call must leave the logo in place, the accepted one replaces
  // it, and the counter is then added beside the new picture.
  const TCase cases[] = {{"actnInsertPictureOther", mrCancel, "InsertPicture"},
                         {"actnInsertPictureOther", mrOk, "InsertPicture"},
                         {"actnInsertCounterOther", mrOk, "InsertCounter"}};
  QStringList created;
  for (const TCase& c : cases) {
    other.setFocus();
    editor->Answers = {c.Answer};
    Run(QString::fromLatin1(c.Action));
    EXPECT_EQ(editor->Calls.last().Operation, QString::fromLatin1(c.Operation));
    EXPECT_EQ(editor->Calls.last().Parent, pictures);
    EXPECT_TRUE(editor->Calls.last().InsertedInEditor);
    // Expected after the cancelled call as well, not only after an insertion.
    EXPECT_EQ(QApplication::focusWidget(), E.get()) << c.Action << " " << c.Answer;
    // Ends up as {new picture, counter}, the order of the two accepted calls.
    if (c.Answer == mrOk) created << editor->LastId;
  }
  // The picture at the caret was replaced (the counter went in at the caret,
  // before it).
  QStringList used = Used();
  ASSERT_EQ(used.size(), 2) << used.join(QLatin1Char(' ')).toStdString();
  // Creation order is reversed in the text: created[1], the counter, stands before created[0], the
  // picture. Two entries in all also mean that the logo's reference is gone.
  EXPECT_EQ(used, (QStringList{created.value(1), created.value(0)}));
  TXqvRVItemLibCounter* counter = nullptr;
  // References alone do not show the counter's own settings, so the item is found in the document
  // by its type. If there were several, the last would be taken.
  for (int i = 0; i < Edit().RVData().ItemCount(); ++i)
    if (auto* c = dynamic_cast<TXqvRVItemLibCounter*>(Edit().RVData().GetItem(i))) counter = c;
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Caption(), QStringLiteral("Setup"));
  EXPECT_EQ(counter->IdCustom, QStringLiteral("cst1"));
  EXPECT_TRUE(counter->Text.contains(QStringLiteral("Setup"))) << counter->Text.toStdString();

  // A kind the editor cannot create.
  for (const int kind : {4, 8, 0, 99}) {
    // Calls the method directly because no action leads to these kinds. Kind 8 is the one
    // InsertFolder creates, yet it is refused here; 4 has no insert method, and 0 and 99 lie
    // outside the numbers in use.
    try {
      Commands->DoInsertOtherLibraryItem(kind);
      // Reached only when nothing was thrown. It is not fatal, so the remaining kinds are still
      // tried.
      ADD_FAILURE() << kind;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("INTERNAL ERROR: Unknown library item kind \"%1\".").arg(kind));
    }
  }

  XqvEditor->SetAsTopicContent(E.get(), Topic);
  SaveAndClose();
  // Both accepted items must be stored under the folder that was selected, including those made
  // for insertion in the text.
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM libraryitems WHERE idparent='%1' AND idlibraryitems IN ('%2','%3')")
                    .arg(pictures, created.value(0), created.value(1))),
            QStringLiteral("2"));
}
