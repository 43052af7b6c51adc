// The general module's topic and table-of-contents commands offscreen, over a
// copy of the sample project with the real server library, a stand-in main
// window and a stand-in table-of-contents panel; questions answered by
// script. What the commands stored is read back with sqlite3 after a save.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>

#include "TopicCommandsRig.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.Types.Tree.Entities.h"
#include "XqvScriptedDialogs.h"
#include "XqvTestSupport.h"
#include "m_Cli_General.TopicCommands.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_TopicsTags.h"

namespace {

using topictest::TRig;

class TExport : public IXqvCliFormExportTopic {
 public:
  static inline int Made = 0;
  static inline QStringList Calls;
  TExport() { ++Made; }
  int ExportTopic(const QString& aTopicId) override {
    Calls << QStringLiteral("export ") + aTopicId;
    return 2;
  }
  int PrintTopic(const QString& aTopicId) override {
    Calls << QStringLiteral("print ") + aTopicId;
    return 2;
  }
};

// The same scheme for the analyzer window: the construction count tells one shared instance from
// one made per call, and the log holds the bare topic ids.
class TAnalyzer : public IXqvCliFormAnalyzerTopic {
 public:
  static inline int Made = 0;
  static inline QStringList Calls;
  TAnalyzer() { ++Made; }
  void AnalyzeTopic(const QString& aTopicId) override { Calls << aTopicId; }
};

// Gives each test a fresh rig over its own copy of the sample project, with the configuration
// folder redirected to a temporary one. Tests run commands through Rig, queue answers in Dialogs
// and read broadcasts from Recorder.
class TopicCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable must point at the temporary folder before the rig builds the container, so that
    // services made there already see the redirected path.
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    Dialogs = std::make_shared<xqvtest::TScriptedDialogs>();
    Rig = std::make_unique<TRig>(Dialogs);
    Project = topictest::CopySample(FDir.file(QStringLiteral("sample")));
    // A fatal failure here ends SetUp and makes the framework skip the test body. TearDown still
    // runs, so it must cope with members that were not filled yet.
    ASSERT_FALSE(Project.isEmpty()) << "the sample project is not built";
    ASSERT_FALSE(XqvProjects->OpenProject(Project, false).isEmpty());
    // Comes after OpenProject, because the tree model is built over the user interface's topics
    // table of the open project.
    Rig->ShowTree();
  }
  void TearDown() override {
    // The recorder leaves the broadcast list first, so it hears nothing of the teardown. The rig
    // goes before Dialogs because its destructor still has to take the dialog provider out of the
    // notification service.
    Recorder.reset();
    Rig.reset();
    Dialogs.reset();
    // A variable that was unset was saved as an empty value and comes back empty, which the XDG
    // convention treats like unset.
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }

  static QString Id(const QString& aCaption) {
    // The first topic with the caption wins, so the tests rely on captions that occur once in the
    // sample.
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(true))
      if (t.Caption == aCaption) return t.Id;
    // A returning assertion cannot be used in a function with a result, so a missing caption is
    // recorded as a failure and the caller goes on with an empty id.
    ADD_FAILURE() << "no topic " << aCaption.toStdString();
    return {};
  }
  // Keeps the order in which the topic functions list the children. The placement checks compare
  // positions in this list, so it must not be sorted.
  static QStringList Children(const QString& aParent) {
    QStringList ids;
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicDirectChildrenList(aParent)) ids << t.Id;
    return ids;
  }
  // The rows of a query on the saved project, one per line.
  QString Sql(const QString& aQuery) {
    // The command-line tool opens the project file itself, so callers run SaveAndClose first. It
    // separates columns with | and prints NULL as nothing, so NULL and an empty string look alike
    // in the answer.
    const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("sqlite3"), {Project, aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out).trimmed();
  }
  // Saves and closes the project, so that sqlite3 may read the file.
  void SaveAndClose() {
    // After this the project is closed, so ids and anything else read through the topic functions
    // must be collected before the call. A failed assertion here leaves this helper but not the
    // calling test.
    XqvProjects->SaveProject();
    ASSERT_FALSE(XqvProjects->GetProjectModified());
    XqvProjects->CloseProject();
  }
  // Values are stored as strings under the open project's id, numbers included: icon 5 is written
  // as "5".
  void Meta(const char* aKey, const QString& aValue) {
    XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QString::fromLatin1(aKey), aValue);
  }
  // A snippet whose content is one paragraph of text.
  static QString Snippet(const QString& aText) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, xlkSnippet);
    XqvLibraryItems->SetItemSource(id, 1);  // stored in the project
    XqvLibraryItems->SetItemCaption(id, aText);
    // The text becomes the single item of a document in memory, which is then stored in the binary
    // rich-text format.
    TRVDocumentData doc;
    doc.AddNL(aText, 0, 0);
    XqvLibraryItems->SetItemContentFromBytes(id, RVSaveToBytes(doc, rvfoSaveBinary));
    return id;
  }
  // The topic added last (not among aBefore).
  static QString NewTopic(const QStringList& aBefore) {
    // Takes the first id missing from aBefore, so the answer is unambiguous when exactly one topic
    // was added since. When none was, it is empty.
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(true))
      if (!aBefore.contains(t.Id)) return t.Id;
    return {};
  }
  // Serves as the snapshot NewTopic compares with and, in the move checks, as a fingerprint of the
  // whole topic order.
  static QStringList AllIds() {
    QStringList ids;
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(true)) ids << t.Id;
    return ids;
  }
  QString Add(const char* anAction) {
    // The snapshot has to precede the command. If the command is disabled, that is recorded as a
    // failure and, with nothing created, the returned id is empty.
    const QStringList before = AllIds();
    EXPECT_TRUE(Rig->Run(anAction)) << anAction;
    return NewTopic(before);
  }

  xqvtest::TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  std::shared_ptr<xqvtest::TScriptedDialogs> Dialogs;
  std::unique_ptr<TRig> Rig;
  // Made with the fixture object, before SetUp builds the rig, so it may already hold messages
  // from opening the project. Tests that compare messages clear the list just before the command.
  std::unique_ptr<topictest::TBroadcastRecorder> Recorder = std::make_unique<topictest::TBroadcastRecorder>();
  QString Project;
};

}  // namespace

// Runs four add commands on the first, third and last of Welcome's children and checks where each
// new topic lands, that it becomes current and that exactly one caption edit starts.
TEST_F(TopicCommands, AddTopicPlacesTheNewTopicAndStartsTheCaptionEdit) {
  const QString welcome = Id(QStringLiteral("Welcome"));
  const QStringList siblings = Children(welcome);
  ASSERT_EQ(siblings.size(), 4);
  struct TCase {
    const char* Action;
    int Reference;  // among Welcome's children
  };
  const TCase cases[] = {{"actnTocAdd", 0},       {"actnTocAdd", 2},       {"actnTocAdd", 3},
                         {"actnTocAddChild", 0},  {"actnTocAddChild", 2},  {"actnTocAddChild", 3},
                         {"actnTocAddBefore", 0}, {"actnTocAddBefore", 2}, {"actnTocAddBefore", 3},
                         {"actnTocAddAfter", 0},  {"actnTocAddAfter", 2},  {"actnTocAddAfter", 3}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Action) + " on child " + std::to_string(c.Reference));
    // Read again in each round, so the expected list below is built from the children as they
    // stand now.
    const QStringList before = Children(welcome);
    const QString reference = before.at(c.Reference);
    Rig->SetCurrentTopic(reference);
    const int edits = Rig->Toc.CaptionEdits;
    Recorder->Messages.clear();
    const QString added = Add(c.Action);
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(XqvTopics->GetTopicCaption(added), QStringLiteral("New topic"));
    EXPECT_EQ(XqvUI->GetCurrentTopic(), added);
    EXPECT_EQ(Rig->Toc.CaptionEdits, edits + 1);
    // The assertion guards front() on an empty list. Further messages may follow, but a caption
    // edit that is still open has to be cancelled ahead of them.
    ASSERT_FALSE(Recorder->Messages.empty());
    EXPECT_EQ(Recorder->Messages.front(), WM_XQV_CANCEL_TOC_EDIT);
    const QString action = QString::fromLatin1(c.Action);
    // The plain add ignores the level of the current topic: although that is a child of Welcome,
    // the new topic goes last under the project topic.
    if (action == QLatin1String("actnTocAdd")) {
      EXPECT_EQ(Children(XQV_PROJECT_TOPIC_ID).last(), added);
    } else if (action == QLatin1String("actnTocAddChild")) {
      EXPECT_EQ(Children(reference).last(), added);
    } else {
      QStringList want = before;
      // With children a, b, c, d, adding before child 2 inserts at 2 and gives a, b, new, c, d.
      // Adding after child 3 inserts at 4, which is the end of the list.
      want.insert(action == QLatin1String("actnTocAddBefore") ? c.Reference : c.Reference + 1, added);
      EXPECT_EQ(Children(welcome), want);
    }
    // The next case starts from Welcome's four children again.
    XqvTopics->MoveTopic(added, XQV_PROJECT_TOPIC_ID, xtamAddChild);
  }

  // No current topic: nothing is created, the caption edit still starts.
  Rig->Events->OnUICurrentTopicChanged().Invoke(Rig->Core->CurrentTopicId(), QString());
  // The event above clears the current topic the module knows, while the user interface's own
  // cursor is not moved. Run also shows that the command stays enabled in this state.
  const int count = XqvTopics->GetTopicCount();
  const int edits = Rig->Toc.CaptionEdits;
  EXPECT_TRUE(Rig->Run("actnTocAdd"));
  EXPECT_EQ(XqvTopics->GetTopicCount(), count);
  EXPECT_EQ(Rig->Toc.CaptionEdits, edits + 1);
}

// Each case sets project defaults, adds one topic and remembers its id. The stored rows are
// compared after the loop, once the project is saved and closed for sqlite3.
TEST_F(TopicCommands, NewTopicDefaultsAndWhatTheSaveStores) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString snippet = Snippet(QStringLiteral("Written by the snippet"));
  // An id that was valid but no longer leads to an item, for the case of a default that names a
  // deleted snippet.
  const QString gone = Snippet(QStringLiteral("Deleted snippet"));
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(gone));
  const QString status = XqvStatus->GetStatusByCaption(QStringLiteral("In Progress"));
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, QString>> Defaults;
    QString Row;  // kind|headerkind|headertext|footerkind|footertext|urllink|urlfile|iconindex|visibility|idstatus
    // Build tags in alphabetical order, joined by commas; empty when the topic has none.
    QString Tags;
    bool Warned = false;
  };
  // The defaults and the stored kinds number the header differently: default 1 is stored as kind 2
  // (hidden) and default 2 as kind 1 (custom text). The address lands in urllink for kind 2, in
  // urlfile for kind 3 and nowhere for kind 1. The order matters, since the checks below reach the
  // two snippet cases as added[8] and added[9].
  const TCase cases[] = {
      {"nothing set", {}, QStringLiteral("0|0||0|||||-1|0|"), QString()},
      {"header 1 is hidden", {{"TDP_Header", "1"}, {"TDP_HeaderText", "Head"}},
       QStringLiteral("0|2|Head|0|||||-1|0|"), QString()},
      {"header 2 is the custom text", {{"TDP_Header", "2"}, {"TDP_HeaderText", "Head"}},
       QStringLiteral("0|1|Head|0|||||-1|0|"), QString()},
      {"footer 1 and 2", {{"TDP_Footer", "2"}, {"TDP_FooterText", "Foot"}},
       QStringLiteral("0|0||1|Foot||||-1|0|"), QString()},
      {"an empty topic", {{"TDP_Kind", "1"}, {"TDP_FileOrUrl", "https://example.org/"}},
       QStringLiteral("1|0||0|||||-1|0|"), QString()},
      {"a link to a URL", {{"TDP_Kind", "2"}, {"TDP_FileOrUrl", "https://example.org/"}},
       QStringLiteral("2|0||0||https://example.org/|||-1|0|"), QString()},
      {"a link to a file", {{"TDP_Kind", "3"}, {"TDP_FileOrUrl", "/tmp/page.html"}},
       QStringLiteral("3|0||0|||/tmp/page.html||-1|0|"), QString()},
      {"icon, visibility, status and two build tags",
       {{"TDP_Icon", "5"}, {"TDP_Visibility", "1"}, {"TDP_Status", status}, {"TDP_IncludedInBuilds", "html|pdf"}},
       QStringLiteral("0|0||0|||||5|1|") + status, QStringLiteral("html,pdf")},
      {"a snippet", {{"TDP_Content", snippet}}, QStringLiteral("0|0||0|||||-1|0|"), QString()},
      {"a deleted snippet", {{"TDP_Content", gone}}, QStringLiteral("0|0||0|||||-1|0|"), QString(), true},
  };
  // Has to name each key the cases set. All are deleted before a case, so neither an earlier case
  // nor the sample's own settings leak into the next topic.
  const QString keys[] = {"TDP_Icon",   "TDP_Kind",       "TDP_Content", "TDP_FileOrUrl",
                          "TDP_Header", "TDP_HeaderText", "TDP_Footer",  "TDP_FooterText",
                          "TDP_Status", "TDP_IncludedInBuilds", "TDP_Visibility"};
  Rig->SetCurrentTopic(Id(QStringLiteral("Welcome")));
  // An empty id here would make the status case pass without storing a status, so the lookup is
  // checked before the first add.
  ASSERT_FALSE(status.isEmpty());
  std::vector<QString> added;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const QString& k : keys)
      XqvProjectsMeta->DeleteKeyForItemId(XqvProjects->GetProjectId(), k);
    for (const auto& [key, value] : c.Defaults) Meta(key, value);
    // The count before the add shows afterwards that a warned case asked exactly once and that the
    // others asked nothing.
    const size_t requests = Dialogs->Requests().size();
    // Queued beforehand, because the warning is raised and answered while the command runs.
    if (c.Warned) Dialogs->Then({mrOk});
    added.push_back(Add("actnTocAdd"));
    ASSERT_FALSE(added.back().isEmpty());
    ASSERT_EQ(Dialogs->Requests().size(), requests + (c.Warned ? 1 : 0));
    if (c.Warned) {
      EXPECT_EQ(Dialogs->Last().Text, TXqvGeneralTopicCommands::SnippetMissingMessage());
      EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
      EXPECT_EQ(Dialogs->Last().HelpCtx, -1);
    }
  }
  // A topic the test writes with the same snippet.
  const QString reference = XqvTopics->CreateTopic();
  {
    // Puts the snippet into the topic through a temporary editor, without the add command, which
    // gives content to compare with. The editor belongs to this block and is destroyed once its
    // content is stored.
    QObject* editor = XqvEditor->CreateTemporaryEditor();
    ASSERT_TRUE(XqvEditor->InsertLibraryItemContent(editor, snippet));
    XqvEditor->SetAsTopicContent(editor, reference);
    XqvEditor->DestroyTemporaryEditor(editor);
  }
  // The topic whose snippet was gone holds an empty document.
  const QByteArray empty = XqvTopics->GetTopicContent(added[9])->data();
  TRVDocumentData doc;
  // No stored bytes at all also count as an empty document, so just existing bytes have to load.
  // After loading, either no item or a single item without text is accepted.
  if (!empty.isEmpty()) ASSERT_TRUE(RVLoadFromBytes(doc, empty));
  EXPECT_TRUE(doc.ItemCount() == 0 || (doc.ItemCount() == 1 && doc.GetItemText(0).isEmpty()));
  // The last point at which the topic functions can be used; from here on the checks read the
  // file.
  SaveAndClose();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const QString id = added[i];
    // Eleven columns in the order of Row, with urlcontent between urlfile and iconindex. It stays
    // empty in all the cases, which is why a plain topic shows five bars in a row before the
    // icon's -1.
    EXPECT_EQ(Sql(QStringLiteral("select kind, headerkind, headertext, footerkind, footertext, urllink, urlfile, "
                                 "urlcontent, iconindex, visibility, idstatus from topics where idtopics = '%1'")
                      .arg(id)),
              cases[i].Row);
    // The inner query sorts the tags, because group_concat alone promises no order. Without tags
    // it yields NULL, which reads as the empty string the case expects.
    EXPECT_EQ(Sql(QStringLiteral("select group_concat(tagName, ',') from (select tagName from topics_tags where "
                                 "idtopic = '%1' order by tagName)")
                      .arg(id)),
              cases[i].Tags);
  }
  // The snippet's topic holds what the snippet writes.
  const auto blob = [&](const QString& anId) {
    // Hex turns the binary content into text, so two documents can be compared as strings.
    return Sql(QStringLiteral("select hex(content) from topicscontent where idtopics = '%1'").arg(anId));
  };
  // Checked first, since two empty answers would make the comparison below pass.
  EXPECT_FALSE(blob(reference).isEmpty());
  EXPECT_EQ(blob(added[8]), blob(reference));
  EXPECT_NE(blob(added[9]), blob(reference));
}

TEST_F(TopicCommands, DeleteAsksAndKeepsTheProjectTopic) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // The ids are looked up while the topics exist; after the deletion Id could not find them.
  const QString started = Id(QStringLiteral("Getting started"));
  const QString installing = Id(QStringLiteral("Installing"));
  const QString requirements = Id(QStringLiteral("System requirements"));
  Rig->SetCurrentTopic(started);
  // The project topic is put first in the selection on purpose: everything else hangs below it, so
  // deleting it would take the whole tree and not just the six topics counted below.
  Rig->Toc.Selected = {XQV_PROJECT_TOPIC_ID, started};
  const int count = XqvTopics->GetTopicCount();

  // Refusing comes first, so the same selection can be used again for the confirmed run.
  Dialogs->Then({mrNo});
  EXPECT_TRUE(Rig->Run("actnTocDelete"));
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Are you sure you want to delete the selected topics and their "
                                                 "children ? This action can't be undone."));
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  EXPECT_EQ(XqvTopics->GetTopicCount(), count);

  Dialogs->Then({mrYes});
  EXPECT_TRUE(Rig->Run("actnTocDelete"));
  // The bus was asked to suspend the data controls while the topics were deleted.
  EXPECT_EQ(Rig->Toc.Suspensions.back(), true);
  // "Getting started" had four children, "Installing" one more.
  EXPECT_EQ(XqvTopics->GetTopicCount(), count - 6);
  EXPECT_FALSE(XqvTopics->GetTopicCaption(XQV_PROJECT_TOPIC_ID).isEmpty());
  SaveAndClose();
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from topics where idtopics in ('%1', '%2', '%3')")
                    .arg(started, installing, requirements)),
            QStringLiteral("0"));
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from topics where idtopics = '%1'").arg(XQV_PROJECT_TOPIC_ID)),
            QStringLiteral("1"));
}

TEST_F(TopicCommands, TheProjectTopicIsNeitherMovedNorDeletedAndKeepsRenameAndIcon) {
  // The project topic current: the topic rule's commands are off.
  Rig->SetCurrentTopic(XQV_PROJECT_TOPIC_ID);
  for (const char* off : {"actnTocDelete", "actnMoveUp", "actnMoveDown", "actnMoveLeft", "actnMoveRight",
                          "actnTocAddBefore", "actnTocAddAfter"})
    EXPECT_FALSE(Rig->Enabled(off)) << off;
  for (const char* on : {"actnTocRename", "actnTocSetDefaultIcon", "actnTocAdd", "actnTocAddChild"})
    EXPECT_TRUE(Rig->Enabled(on)) << on;
  const int edits = Rig->Toc.CaptionEdits;
  EXPECT_TRUE(Rig->Run("actnTocRename"));
  EXPECT_EQ(Rig->Toc.CaptionEdits, edits + 1);
  // An icon other than the default, so that the reset to -1 is visible.
  XqvTopics->SetTopicIconIndex(XQV_PROJECT_TOPIC_ID, 7);
  // The icon command works on the selection and not on the current topic, so the project topic has
  // to be selected as well.
  Rig->Toc.Selected = {XQV_PROJECT_TOPIC_ID};
  EXPECT_TRUE(Rig->Run("actnTocSetDefaultIcon"));
  EXPECT_EQ(XqvTopics->GetTopicIconIndex(XQV_PROJECT_TOPIC_ID), -1);

  // With the project topic in the selection, the moves leave it in place.
  Rig->SetCurrentTopic(Id(QStringLiteral("Writing topics")));
  // The selection still holds the project topic from the icon command, while the current topic,
  // which enables the moves, is an ordinary one. The commands therefore really run, and it is the
  // move itself that has to spare the project topic.
  const QStringList order = AllIds();
  const QString root = XqvTopics->GetTopicParent(XQV_PROJECT_TOPIC_ID);
  for (const char* move : {"actnMoveUp", "actnMoveDown", "actnMoveLeft", "actnMoveRight"}) {
    SCOPED_TRACE(move);
    EXPECT_TRUE(Rig->Run(move));
    EXPECT_EQ(Rig->Toc.Suspensions.back(), true);
    // Comparing all ids in order also catches a move that shifted some other topic.
    EXPECT_EQ(AllIds(), order);
    EXPECT_EQ(XqvTopics->GetTopicParent(XQV_PROJECT_TOPIC_ID), root);
  }
  // A real move still moves.
  Rig->Toc.Selected = {Id(QStringLiteral("Writing topics"))};
  EXPECT_TRUE(Rig->Run("actnMoveUp"));
  EXPECT_EQ(Children(XQV_PROJECT_TOPIC_ID).at(1), Id(QStringLiteral("Writing topics")));
}

// Runs the property commands one after another on the same three topics. The state they leave
// behind is used by the ribbon checks and by the final query, so the order of the steps counts.
TEST_F(TopicCommands, CommandsOnThreeSelectedTopicsAndTheirCheckMarks) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QStringList three = {Id(QStringLiteral("Lists")), Id(QStringLiteral("Tables")),
                             Id(QStringLiteral("Pictures"))};
  Rig->SetCurrentTopic(three[0]);
  Rig->Toc.Selected = three;
  const auto checked = [&](const char* aName) { return Rig->Action(aName)->isChecked(); };
  const auto box = [&](const char* aName) { return Rig->Bars.Item(QString::fromLatin1(aName))->IsEnabled(); };
  // Suspended is the flag the bus receives. Messages is the complete list in order, so an extra or
  // repeated broadcast fails too.
  struct TCase {
    const char* Action;
    const char* Column;
    int Value;
    bool Suspended;
    std::vector<unsigned> Messages;
    std::vector<const char*> Checked, Unchecked;
  };
  // Short names for the messages, to keep the table readable.
  const unsigned cancel = WM_XQV_CANCEL_TOC_EDIT, kind = WM_XQV_TOPIC_KIND_CHANGING,
                 props = WM_XQV_TOPIC_PROPERTIES_CHANGED;
  // The order decides what remains: visibility 0, kind 0, header hidden (2) and footer default
  // (0).
  const TCase cases[] = {
      // Suspended: the main window re-reads the topic tools on the message.
      {"actnTopicHidden", "visibility", 2, true, {cancel, props}, {}, {}},
      {"actnTopicHiddenInToc", "visibility", 1, true, {cancel, props}, {}, {}},
      {"actnTopicVisible", "visibility", 0, true, {cancel, props}, {}, {}},
      {"actnTopicLinkUrl", "kind", 2, false, {cancel, kind}, {}, {}},
      {"actnTopicEmpty", "kind", 1, false, {cancel, kind}, {}, {}},
      {"actnTopicNormal", "kind", 0, false, {cancel, kind}, {}, {}},
      {"actnTopicHeaderCustom", "headerkind", 1, false, {cancel},
       {"actnTopicHeaderCustom"}, {"actnTopicHeaderDefault", "actnTopicHeaderHidden"}},
      {"actnTopicHeaderHidden", "headerkind", 2, false, {cancel},
       {"actnTopicHeaderHidden"}, {"actnTopicHeaderDefault", "actnTopicHeaderCustom"}},
      {"actnTopicFooterCustom", "footerkind", 1, false, {cancel},
       {"actnTopicFooterCustom"}, {"actnTopicFooterDefault", "actnTopicFooterHidden"}},
      {"actnTopicFooterDefault", "footerkind", 0, false, {cancel},
       {"actnTopicFooterDefault"}, {"actnTopicFooterCustom", "actnTopicFooterHidden"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    Recorder->Messages.clear();
    ASSERT_TRUE(Rig->Run(c.Action));
    // The lists hold one cancel and at most one other message although three topics change, so a
    // command must broadcast once per run and not once per topic.
    EXPECT_EQ(Recorder->Messages, c.Messages);
    EXPECT_EQ(Rig->Toc.Suspensions.back(), c.Suspended);
    for (const QString& id : three) {
      const QString column = QString::fromLatin1(c.Column);
      // Picks the getter that belongs to the column; any name other than the first three reads the
      // footer kind.
      const int value = column == QLatin1String("visibility") ? XqvTopics->GetTopicVisibility(id)
                        : column == QLatin1String("kind")     ? XqvTopics->GetTopicKind(id)
                        : column == QLatin1String("headerkind") ? XqvTopics->GetTopicHeaderKind(id)
                                                                : XqvTopics->GetTopicFooterKind(id);
      EXPECT_EQ(value, c.Value) << c.Column;
    }
    for (const char* on : c.Checked) EXPECT_TRUE(checked(on)) << on;
    for (const char* off : c.Unchecked) EXPECT_FALSE(checked(off)) << off;
  }
  // The ribbon's custom-text boxes follow the header and footer commands;
  // the kinds leave them alone.
  EXPECT_FALSE(box("edBarTopicHeaderCustomText"));
  // The last header command of the table was Hidden and the last footer command Default, so both
  // boxes start out disabled.
  EXPECT_FALSE(box("edBarTopicFooterCustomText"));
  ASSERT_TRUE(Rig->Run("actnTopicHeaderCustom"));
  EXPECT_TRUE(box("edBarTopicHeaderCustomText"));
  ASSERT_TRUE(Rig->Run("actnTopicEmpty"));
  EXPECT_TRUE(box("edBarTopicHeaderCustomText"));
  EXPECT_FALSE(box("edBarTopicFooterCustomText"));

  // All Builds on two tagged topics.
  const QStringList tagged = {three[0], three[2]};
  // Two tags on each of two topics make four rows, which the command has to remove: a topic for
  // all builds carries no tags.
  for (const QString& id : tagged) {
    ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(id, QStringLiteral("html")));
    ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(id, QStringLiteral("pdf")));
  }
  Rig->Toc.Selected = tagged;
  // Cleared first so that the command has something to change. The rig creates the two tag buttons
  // checked, so their clearing shows as well.
  Rig->Bars.Item(QStringLiteral("barBtnIncludeAllBuilds"))->SetChecked(false);
  ASSERT_TRUE(Rig->Run("actnTopicIncludedInBuildAll"));
  EXPECT_TRUE(Rig->Toc.Suspensions.back());
  EXPECT_TRUE(Rig->Bars.Item(QStringLiteral("barBtnIncludeAllBuilds"))->IsChecked());
  EXPECT_FALSE(Rig->TagButton(0)->IsChecked());
  EXPECT_FALSE(Rig->TagButton(1)->IsChecked());

  // Without the main window the commands on the selection do nothing.
  Rig->Toc.Selected = three;  // visible until now
  // Adds a second answer for the main form, which sets the object to null after the rig's own
  // answer has run. It stays subscribed until the rig is destroyed, so checks that need the window
  // come before it.
  Rig->Answer(uiMainForm, nullptr);
  Recorder->Messages.clear();
  const size_t runs = Rig->Toc.Suspensions.size();
  ASSERT_TRUE(Rig->Run("actnTopicHidden"));
  EXPECT_EQ(Rig->Toc.Suspensions.size(), runs);
  EXPECT_TRUE(Recorder->Messages.empty());
  SaveAndClose();
  EXPECT_EQ(Sql(QStringLiteral("select count(*) from topics_tags where idtopic in ('%1', '%2')").arg(tagged[0], tagged[1])),
            QStringLiteral("0"));
  // Each group reads header, footer, kind. The custom header and the empty kind were set last and
  // the footer stayed at its default, hence 1, 0, 1 for each topic.
  EXPECT_EQ(Sql(QStringLiteral("select group_concat(headerkind || footerkind || kind, ' ') from (select * from topics "
                               "where idtopics in ('%1', '%2', '%3') order by idtopics)")
                    .arg(three[0], three[1], three[2])),
            QStringLiteral("101 101 101"));

}

TEST_F(TopicCommands, ExportPrintAndAnalyzeNeedTheirWindowsAndACurrentTopic) {
  const QString topic = Id(QStringLiteral("Lists"));
  Rig->SetCurrentTopic(topic);
  // Until their windows are registered, the commands stay disabled.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // The expected value is read from the container, so the check holds whether or not the program
  // registers these windows itself.
  for (const char* name : {"actnTopicExportToFile", "actnTopicExportPrint"})
    EXPECT_EQ(Rig->Enabled(name), c.IsRegistered<IXqvCliFormExportTopic>()) << name;
  EXPECT_EQ(Rig->Enabled("actnTopicAnalyze"), c.IsRegistered<IXqvCliFormAnalyzerTopic>());
  EXPECT_EQ(Rig->Enabled("actnTopicStats"), c.IsRegistered<IXqvCliFormAnalyzerProject>());

  // Transient makes a new object for each request and the singleton below is made once; the
  // construction counts further down depend on this difference.
  c.RegisterFactory<IXqvCliFormExportTopic>(xqv::di::Lifetime::Transient,
                                            [] { return std::make_shared<TExport>(); });
  c.RegisterFactory<IXqvCliFormAnalyzerTopic>(xqv::di::Lifetime::Singleton,
                                              [] { return std::make_shared<TAnalyzer>(); });
  // The commands are attached when the GUI part is built, so it has to be built again to notice
  // the new registrations.
  Rig->MakeGui();
  // Reset after MakeGui, so objects made while attaching the commands do not count.
  TExport::Made = TAnalyzer::Made = 0;
  TExport::Calls.clear();
  TAnalyzer::Calls.clear();

  // The UI's cursor on no topic: the message, nothing called.
  TXqvMemDataTable* ui = Rig->Data->DoGetTable_UI(QStringLiteral("topics"));
  // No row matches, so the user interface has no current topic while the module still knows
  // "Lists". The commands stay enabled and have to notice the missing topic themselves.
  ui->SetFilter(QStringLiteral("idtopics = 'NONE'"));
  ui->SetFiltered(true);
  ASSERT_TRUE(XqvUI->GetCurrentTopic().isEmpty());
  for (const char* name : {"actnTopicExportToFile", "actnTopicExportPrint", "actnTopicAnalyze"}) {
    SCOPED_TRACE(name);
    Dialogs->Then({mrOk});
    ASSERT_TRUE(Rig->Run(name));
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("No topics are selected. Select a topic first."));
    EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  }
  // The topic is checked before a window is requested, so the refused commands construct neither
  // kind.
  EXPECT_EQ(TExport::Made + TAnalyzer::Made, 0);
  ui->SetFiltered(false);
  Rig->SetCurrentTopic(topic);

  // Two rounds tell the lifetimes apart: two export commands in each give four windows, while the
  // two analyses share one.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Rig->Run("actnTopicExportToFile"));
    ASSERT_TRUE(Rig->Run("actnTopicExportPrint"));
    ASSERT_TRUE(Rig->Run("actnTopicAnalyze"));
  }
  EXPECT_EQ(TExport::Calls, (QStringList{QStringLiteral("export ") + topic, QStringLiteral("print ") + topic,
                                         QStringLiteral("export ") + topic, QStringLiteral("print ") + topic}));
  EXPECT_EQ(TExport::Made, 4);  // a new window per call
  EXPECT_EQ(TAnalyzer::Calls, (QStringList{topic, topic}));
  EXPECT_EQ(TAnalyzer::Made, 1);  // one analyzer
  // Topic Stats follows the project analyzer; with one it runs Analyze
  // project.
  EXPECT_EQ(Rig->Enabled("actnTopicStats"), c.IsRegistered<IXqvCliFormAnalyzerProject>());
  // Needs no behaviour of its own: it is there to be registered, which enables the command.
  class TProjectAnalyzer : public IXqvCliFormAnalyzerProject {};
  c.RegisterFactory<IXqvCliFormAnalyzerProject>(xqv::di::Lifetime::Singleton,
                                                [] { return std::make_shared<TProjectAnalyzer>(); });
  Rig->MakeGui();
  int analyses = 0;
  // Attached after MakeGui, because a new GUI part brings a new action list. The counter stands in
  // for the analysis, so the test sees that Topic Stats passes on to that action.
  Rig->Gui->actnList().AttachHandler(QStringLiteral("actnAnalyze"), [&](QAction*) { ++analyses; });
  ASSERT_TRUE(Rig->Run("actnTopicStats"));
  EXPECT_EQ(analyses, 1);
}

TEST_F(TopicCommands, ExtendedViewProjectOptionsAndTheTopicEvents) {
  // The pointer stays valid through this test because the GUI part is not rebuilt here.
  QAction* extended = Rig->Action("actnTocExtendedView");
  // The rig flips its flag and hands the new value back through the event's reference parameter,
  // and the action's check mark has to follow it both ways.
  ASSERT_TRUE(Rig->Run("actnTocExtendedView"));
  EXPECT_TRUE(Rig->Toc.Extended);
  EXPECT_TRUE(extended->isChecked());
  ASSERT_TRUE(Rig->Run("actnTocExtendedView"));
  EXPECT_FALSE(Rig->Toc.Extended);
  EXPECT_FALSE(extended->isChecked());

  Rig->SetCurrentTopic(Id(QStringLiteral("Lists")));
  // Starts from an ordinary topic, so the jump to the project topic is a visible change.
  ASSERT_TRUE(Rig->Run("actnProjectOptions"));
  EXPECT_EQ(XqvUI->GetCurrentTopic(), XQV_PROJECT_TOPIC_ID);

  // The events check the action of the new value, whatever the topic.
  struct TCase {
    int Event;  // 0 header, 1 footer, 2 visibility
    int Value;
    const char* Checked;
    std::vector<const char*> Unchecked;
  };
  // The order matters for visibility: value 2 checks the action first, so that value 1 has
  // something to clear.
  const TCase cases[] = {
      {0, 2, "actnTopicHeaderHidden", {"actnTopicHeaderDefault", "actnTopicHeaderCustom"}},
      {0, 0, "actnTopicHeaderDefault", {"actnTopicHeaderHidden", "actnTopicHeaderCustom"}},
      {1, 1, "actnTopicFooterCustom", {"actnTopicFooterDefault", "actnTopicFooterHidden"}},
      {2, 2, "actnTopicVisibility", {}},
      {2, 1, nullptr, {"actnTopicVisibility"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Event) + "/" + std::to_string(c.Value));
    // A made-up id rather than the current topic's, to show that the check marks follow the value
    // in the event.
    const QString other = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    // The arguments are the topic, the old value and the new one; the old value is fixed because
    // the expected check mark depends on the new one.
    if (c.Event == 0) Rig->Events->OnTopicHeaderKindChanged().Invoke(other, 1, c.Value);
    if (c.Event == 1) Rig->Events->OnTopicFooterKindChanged().Invoke(other, 0, c.Value);
    if (c.Event == 2) Rig->Events->OnTopicVisibilityChanged().Invoke(other, 0, c.Value);
    if (c.Checked) EXPECT_TRUE(Rig->Action(c.Checked)->isChecked()) << c.Checked;
    for (const char* off : c.Unchecked) EXPECT_FALSE(Rig->Action(off)->isChecked()) << off;
  }
}
