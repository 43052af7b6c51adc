// The data connection without a server (tables filled straight from rows):
// the client rules at the table events, the cascades, the topic column
// notifications and the nesting of suspended data controls; the save path's
// handling of the server's per-change answers.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "Xqv.Version.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"

namespace {

// The ProjectId hook returns this id, so it is what posted rows are expected to carry in
// idproject.
const QString kProject = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kTopic = QString::fromLatin1(kXqvProjectTopicId);

// The static initializer registers the event services once per process. Later calls only resolve
// them, so the tests share one bus and have to remove their own subscriptions.
std::shared_ptr<IXqvCliServiceEvents> Bus() {
  static const bool registered = [] {
    RegisterServiceEvents(xqv::di::GlobalContainer());
    return true;
  }();
  (void)registered;
  return xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>();
}

// Runs f and returns the message of the Exception it throws. If nothing is thrown, the marker text
// comes back, so a comparison with an expected message fails instead of passing silently.
// Exceptions of other types go through to the caller.
QString Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

// Gives each test a new connection with empty, open tables and no library to load. The rule hooks
// are global and outlive the connection, so whatever a test installs there has to be taken out
// again.
class DataConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    Bus();
    // No missing.so is created in this directory, so the connection gets a library path with no
    // file behind it.
    xqvtest::TempDir none;
    m = std::make_unique<TmodDataConnection>(none.file(QStringLiteral("missing.so")));
    XqvClientRuleHooks().ProjectId = [] { return kProject; };
    // Every table opens empty, as after opening a new project.
    for (const QString& n : m->Tables().LogicalNames()) m->Tables().Store(n)->LoadRows({});
  }
  // Only the ProjectId hook is reset here. Tests that set Cascades or BuiltInLibraryCaption clear
  // them themselves, otherwise the next test would run with their lambdas.
  void TearDown() override {
    XqvClientRuleHooks().ProjectId = nullptr;
    m.reset();
  }
  TXqvMemDataTable& T(const char* aName) { return *m->DoGetTable_API(QString::fromLatin1(aName)); }
  // Appends one row through the table's normal edit path, so the insert, column and post rules run
  // as they would for a user's edit. Values are set in list order; columns not listed are left to
  // the rules and defaults.
  void Add(const char* aTable, const QList<std::pair<const char*, QVariant>>& aValues) {
    TXqvMemDataTable& t = T(aTable);
    t.Append();
    for (const auto& [f, v] : aValues) t.SetValue(QString::fromLatin1(f), v);
    t.Post();
  }
  int Count(const char* aTable) { return T(aTable).RecordCount(); }
  // Returns a separate cursor placed on the row, so the shared table's own position is not moved.
  // The caller owns it; in At(...)->Delete() it lives to the end of that statement. A row that
  // isn't found is reported as a test failure, but the cursor is still returned.
  std::unique_ptr<TXqvMemDataTable> At(const char* aTable, const char* aField, const QString& aId) {
    auto c = T(aTable).Clone();
    EXPECT_TRUE(c->Locate(QString::fromLatin1(aField), {aId})) << aTable << " " << aId.toStdString();
    return c;
  }
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace

TEST_F(DataConnection, NothingLoadsTheLibraryBeforeTheFirstCall) {
  EXPECT_FALSE(m->ChannelDLL().IsLoaded());
  EXPECT_FALSE(m->IsConnected());
  EXPECT_FALSE(m->IsLoggedIn());
  // Bound and loaded are separate states: the connection is bound to the DLL from the start, while
  // the library is still not loaded.
  EXPECT_TRUE(m->IsBoundToDLL());
  m->Logout();  // not logged in: sends nothing
  // A save with nothing pending makes no call either.
  m->ApplyUpdates();
  EXPECT_FALSE(m->ChannelDLL().IsLoaded());
}

TEST_F(DataConnection, DefaultsStampAndSanitizedCaptionsOnPost) {
  // T1 is posted with nothing but its id, so its caption, kind, iconindex and idproject below come
  // from the defaults and the project stamp.
  Add("topics", {{"idtopics", QStringLiteral("T1")}});
  Add("topics", {{"idtopics", QStringLiteral("T2")}, {"caption", QStringLiteral("a\tb\nc")}, {"iconindex", -5}});
  // An icon index of 0 has to survive the post, whereas the -5 of T2 falls back to -1.
  Add("topics", {{"idtopics", QStringLiteral("T3")}, {"iconindex", 0}});
  // The project topic can't keep another visibility: the posted 2 is stored as 0.
  Add("topics", {{"idtopics", kTopic}, {"caption", QStringLiteral("P")}, {"visibility", 2}});
  auto t1 = At("topics", "idtopics", QStringLiteral("T1"));
  EXPECT_EQ(t1->AsString(QStringLiteral("caption")), QStringLiteral("New topic"));
  EXPECT_EQ(t1->AsInteger(QStringLiteral("kind")), 0);
  EXPECT_EQ(t1->AsInteger(QStringLiteral("iconindex")), -1);
  EXPECT_EQ(t1->AsString(QStringLiteral("idproject")), kProject);
  auto t2 = At("topics", "idtopics", QStringLiteral("T2"));
  // The expected text comes from SanitizeName itself, which ties the rule to that helper. The
  // check for the line break below does not depend on it.
  EXPECT_EQ(t2->AsString(QStringLiteral("caption")), SanitizeName(QStringLiteral("a\tb\nc")));
  EXPECT_FALSE(t2->AsString(QStringLiteral("caption")).contains(QLatin1Char('\n')));
  EXPECT_EQ(t2->AsInteger(QStringLiteral("iconindex")), -1);
  EXPECT_EQ(At("topics", "idtopics", QStringLiteral("T3"))->AsInteger(QStringLiteral("iconindex")), 0);
  EXPECT_EQ(At("topics", "idtopics", kTopic)->AsInteger(QStringLiteral("visibility")), 0);

  // Library items: extensions lower-cased without the point; kind 4 keeps source 1.
  struct {
    const char* ext;
    QVariant stored;
  } cases[] = {{".PNG", QStringLiteral("png")}, {"Png", QStringLiteral("png")}, {"", QStringLiteral("")}};
  int n = 0;
  for (const auto& c : cases) {
    // The ids L1, L2 and L3 give each case its own row to look up.
    const QString id = QStringLiteral("L%1").arg(++n);
    Add("libraryitems", {{"idlibraryitems", id}, {"extension", QString::fromLatin1(c.ext)}, {"kind", 1}});
    EXPECT_EQ(At("libraryitems", "idlibraryitems", id)->Value(QStringLiteral("extension")), c.stored) << c.ext;
  }
  // The caption of a kind 4 item comes from this hook, so the posted "x" is replaced. The hook is
  // taken out right after the post because it is global.
  XqvClientRuleHooks().BuiltInLibraryCaption = [](const QString&) { return QStringLiteral("Project title"); };
  Add("libraryitems", {{"idlibraryitems", QStringLiteral("SYS")}, {"kind", 4}, {"source", 2}, {"caption", QStringLiteral("x")}});
  XqvClientRuleHooks().BuiltInLibraryCaption = nullptr;
  auto sys = At("libraryitems", "idlibraryitems", QStringLiteral("SYS"));
  EXPECT_EQ(sys->AsInteger(QStringLiteral("source")), 1);
  EXPECT_EQ(sys->AsString(QStringLiteral("caption")), QStringLiteral("Project title"));

  // Builds: an empty name takes the default name with the kind.
  Add("builds", {{"idbuilds", QStringLiteral("B1")}, {"kind", QStringLiteral("pdf")}});
  EXPECT_EQ(At("builds", "idbuilds", QStringLiteral("B1"))->AsString(QStringLiteral("name")),
            QStringLiteral("Build pdf documentation"));
  // The project keyword's caption is fixed.
  Add("keywords", {{"idkeywords", QString::fromLatin1(kXqvProjectKeywordId)}, {"caption", QStringLiteral("Mine")}});
  EXPECT_EQ(At("keywords", "idkeywords", QString::fromLatin1(kXqvProjectKeywordId))->AsString(QStringLiteral("caption")),
            QStringLiteral("Project keywords"));
  // The program version is written into its key, whatever was posted.
  Add("xqvmeta", {{"key", QStringLiteral("XqvVersion")}, {"value", QStringLiteral("1.0")}});
  EXPECT_EQ(At("xqvmeta", "key", QStringLiteral("XqvVersion"))->AsString(QStringLiteral("value")), XqvProgramVersion());
}

TEST_F(DataConnection, BuiltInRowsRefuseDeletion) {
  Add("topics", {{"idtopics", kTopic}});
  Add("status", {{"idstatus", QString::fromLatin1(kXqvBuiltInStatusId)}});
  Add("libraryitems", {{"idlibraryitems", QStringLiteral("SYS")}, {"kind", 4}});
  Add("xqvmeta", {{"key", QStringLiteral("SchemaVersion")}, {"value", QStringLiteral("9700")}});
  Add("xqvmeta", {{"key", QStringLiteral("XqvVersion")}});
  struct {
    const char* table;
    const char* field;
    QString id;
    const char* message;
  } cases[] = {
      {"topics", "idtopics", kTopic, "Project topic can't be deleted."},
      {"status", "idstatus", QString::fromLatin1(kXqvBuiltInStatusId), "The \"Complete\" status can't be deleted."},
      {"libraryitems", "idlibraryitems", QStringLiteral("SYS"), "System variables can't be deleted."},
      {"xqvmeta", "key", QStringLiteral("SchemaVersion"), "This Scrivane system key can't be deleted."},
      {"xqvmeta", "key", QStringLiteral("XqvVersion"), "This Scrivane system key can't be deleted."},
  };
  for (const auto& c : cases) {
    auto row = At(c.table, c.field, c.id);
    const int before = Count(c.table);
    // The refusal is thrown out of Delete itself, and the unchanged row count shows that it comes
    // before the row is removed.
    EXPECT_EQ(Message([&] { row->Delete(); }), QString::fromLatin1(c.message)) << c.table;
    EXPECT_EQ(Count(c.table), before) << c.table;
  }
}

TEST_F(DataConnection, DeletionsCascadeToSideTablesAndHooks) {
  const QString b = QStringLiteral("B1"), other = QStringLiteral("B2");
  Add("builds", {{"idbuilds", b}, {"kind", QStringLiteral("html")}});
  // Both builds get one row in every side table, with ids such as "B1A" and "B1S". A cascade that
  // ignored the build id would remove the rows of B2 as well and leave 0 instead of 1.
  for (const QString& id : {b, other}) {
    Add("builds_actions", {{"idaction", QString(id + QStringLiteral("A"))}, {"idbuild", id}});
    Add("builds_assets", {{"idbuildasset", QString(id + QStringLiteral("S"))}, {"idbuild", id}});
    Add("builds_library_overrides", {{"idbuild", id}, {"idlibraryitem", QStringLiteral("L")}});
    Add("builds_status", {{"idbuild", id}, {"idstatus", QStringLiteral("S")}});
    Add("builds_styles", {{"idbuild", id}, {"name", QStringLiteral("n")}});
    Add("builds_tags", {{"idbuild", id}, {"tagName", QStringLiteral("t")}});
  }
  QStringList droppedAssets, droppedTopics;
  // Cascade steps are found by name. These two only record the id they are given, in place of the
  // content stores that would drop the item.
  XqvClientRuleHooks().Cascades.insert(QStringLiteral("XqvBuildsAssetsContent.DeleteItem"),
                                       [&](const QString& id) { droppedAssets << id; });
  XqvClientRuleHooks().Cascades.insert(QStringLiteral("XqvTopicsContent.DeleteItem"),
                                       [&](const QString& id) { droppedTopics << id; });
  At("builds", "idbuilds", b)->Delete();
  for (const char* t : {"builds_actions", "builds_assets", "builds_library_overrides", "builds_status",
                        "builds_styles", "builds_tags"})
    EXPECT_EQ(Count(t), 1) << t;  // only the other build's row stays
  // The hook gets the id of the asset, "B1S", not that of the build: the cascade reaches the
  // contents through the deleted asset rows.
  EXPECT_EQ(droppedAssets, QStringList{QStringLiteral("B1S")});

  Add("topics", {{"idtopics", QStringLiteral("T1")}});
  Add("topicsmeta", {{"key", QStringLiteral("k")}, {"idtopic", QStringLiteral("T1")}});
  Add("topics_keywords", {{"idtopic", QStringLiteral("T1")}, {"idkeyword", QStringLiteral("K1")}});
  // T2 uses the same keyword. This link has to outlive the deletion of T1, which leaves a count of
  // 1, and goes only when keyword K1 is deleted further down.
  Add("topics_keywords", {{"idtopic", QStringLiteral("T2")}, {"idkeyword", QStringLiteral("K1")}});
  Add("topicsproperties", {{"key", QStringLiteral("p")}, {"idtopic", QStringLiteral("T1")}});
  Add("topics_tags", {{"idtopic", QStringLiteral("T1")}, {"tagName", QStringLiteral("t")}});
  QStringList propertyEvents;
  const int sub = Bus()->OnTopicCustomPropertiesChanged().Add([&](QString id) { propertyEvents << id; });
  At("topics", "idtopics", QStringLiteral("T1"))->Delete();
  // The handler writes to a local list and the bus outlives this test, so the subscription has to
  // end here.
  Bus()->OnTopicCustomPropertiesChanged().Remove(sub);
  EXPECT_EQ(droppedTopics, QStringList{QStringLiteral("T1")});
  EXPECT_EQ(Count("topicsmeta"), 0);
  EXPECT_EQ(Count("topics_keywords"), 1);
  EXPECT_EQ(Count("topicsproperties"), 0);
  EXPECT_EQ(Count("topics_tags"), 0);
  EXPECT_EQ(propertyEvents, QStringList{QString()});  // a deleted property names no topic

  Add("keywords", {{"idkeywords", QStringLiteral("K1")}});
  Add("keywordsmeta", {{"key", QStringLiteral("k")}, {"idkeywords", QStringLiteral("K1")}});
  At("keywords", "idkeywords", QStringLiteral("K1"))->Delete();
  EXPECT_EQ(Count("keywordsmeta"), 0);
  EXPECT_EQ(Count("topics_keywords"), 0);
  // The lambdas refer to local lists, so they must be gone before the test ends.
  XqvClientRuleHooks().Cascades.clear();

  // A failing cascade step keeps the row.
  Add("topics", {{"idtopics", QStringLiteral("T9")}});
  XqvClientRuleHooks().Cascades.insert(QStringLiteral("XqvTopicsTags.DissociateAllForTopic"),
                                       [](const QString&) { throw Exception(QStringLiteral("side table failed")); });
  // The step's exception leaves through Delete before the topic is removed. T1 was deleted
  // earlier, so the single row counted below is T9.
  EXPECT_EQ(Message([&] { At("topics", "idtopics", QStringLiteral("T9"))->Delete(); }), QStringLiteral("side table failed"));
  XqvClientRuleHooks().Cascades.clear();
  EXPECT_EQ(Count("topics"), 1);
}

TEST_F(DataConnection, TopicColumnNotificationsAndSuspendedControls) {
  Add("topics", {{"idtopics", QStringLiteral("T1")}});
  QList<QVariantList> seen;
  const int sub = Bus()->OnTopicVisibilityChanged().Add([&](QString id, int o, int n) { seen << QVariantList{id, o, n}; });
  TXqvMemDataTable& ui = *m->DoGetTable_UI(QStringLiteral("topics"));
  ASSERT_TRUE(ui.Locate(QStringLiteral("idtopics"), {QStringLiteral("T1")}));
  ui.Edit();
  // Starts the column from null to show that a null old value is reported as 0. Clearing the list
  // then drops anything this step itself reported.
  ui.SetNull(QStringLiteral("visibility"));
  seen.clear();
  ui.SetValue(QStringLiteral("visibility"), 2);
  ui.Post();
  // One entry also shows that Post does not report the change a second time.
  EXPECT_EQ(seen, (QList<QVariantList>{{QStringLiteral("T1"), 0, 2}}));

  // Three nested begins disable each table once; only the third end enables.
  m->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  m->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  m->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  // The connection counts the nesting itself and disables a table only at the outermost begin, so
  // the table's own count is 1 and not 3.
  EXPECT_EQ(ui.Store()->ControlsDisabledCount, 1);
  seen.clear();
  ui.Edit();
  ui.SetValue(QStringLiteral("visibility"), 1);
  ui.Post();
  EXPECT_TRUE(seen.isEmpty());  // suspended
  m->EndUpdateDataControls(kXqvAllDataCtrlGroups);
  m->EndUpdateDataControls(kXqvAllDataCtrlGroups);
  // Two of the three ends leave one begin open, so the controls have to stay disabled.
  EXPECT_TRUE(ui.ControlsDisabled());
  m->EndUpdateDataControls(kXqvAllDataCtrlGroups);
  EXPECT_FALSE(ui.ControlsDisabled());
  // An unmatched end keeps the count at 0 and still enables fully.
  ui.DisableControls();
  // Two direct calls raise the table's own count to 2 without the connection's counter knowing.
  // The single end below still has to bring the table back to enabled, not just down to 1.
  ui.DisableControls();
  m->EndUpdateDataControls(1u << dcgTopics);
  EXPECT_EQ(m->DataControlsUpdateCount(), 0);
  EXPECT_FALSE(ui.ControlsDisabled());
  // A group only touches its own tables.
  m->ForceDataControlsDeactivation(1u << dcgLibrary);
  EXPECT_FALSE(ui.ControlsDisabled());
  EXPECT_TRUE(m->DoGetTable_UI(QStringLiteral("libraryitemsmeta"))->ControlsDisabled());
  m->ForceDataControlsActivation(kXqvAllDataCtrlGroups);
  Bus()->OnTopicVisibilityChanged().Remove(sub);
}

TEST_F(DataConnection, DataChangedHandlerAndAFailedSave) {
  int changes = 0;
  m->OnDataChanged = [&] { ++changes; };
  Add("tags", {{"name", QStringLiteral("x")}});
  // A lower bound, so further notifications during the same insert don't break the test.
  EXPECT_GE(changes, 2);  // after insert and after post
  QStringList order;
  // Registers a content step that would record its run; the list staying empty proves that the
  // save stopped before it.
  m->SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausTopicContents, [&] { order << QStringLiteral("topics"); });
  // The save opens on the server first: without a library that call fails
  // and no content step runs.
  EXPECT_THROW(m->ApplyUpdates(), std::exception);
  EXPECT_TRUE(order.isEmpty());
  EXPECT_TRUE(T("tags").Store()->HasChanges());  // still pending
}

namespace {
// Records the message numbers in the order they arrive and ignores both parameters.
struct TReceiver : IXqvBroadcastReceiver {
  QList<unsigned> Got;
  void HandleBroadcastMessage(unsigned aMsg, quintptr, qintptr) override { Got << aMsg; }
};
}  // namespace

TEST_F(DataConnection, ColumnRulesTellTheWindowsAndStatusChangesTheBus) {
  TReceiver frame;
  RegisterBroadcastFrame(&frame);
  Add("topics", {{"idtopics", kTopic}, {"caption", QStringLiteral("Old")}});
  Add("topics", {{"idtopics", QStringLiteral("T1")}, {"caption", QStringLiteral("Other")}});
  // The notices are posted, so they arrive only when the event loop runs. Handling them here and
  // then clearing the list keeps the setup rows out of the checks that follow.
  QCoreApplication::processEvents();
  frame.Got.clear();
  // Renames a topic to "New", which differs from both captions set above, so the column really
  // changes. The events are processed before returning, so the caller can check the list at once.
  auto rename = [&](const QString& id) {
    auto c = At("topics", "idtopics", id);
    c->Edit();
    c->SetValue(QStringLiteral("caption"), QStringLiteral("New"));
    c->Post();
    QCoreApplication::processEvents();
  };
  rename(QStringLiteral("T1"));
  EXPECT_TRUE(frame.Got.isEmpty());  // any other topic posts nothing
  rename(kTopic);
  EXPECT_EQ(frame.Got, QList<unsigned>{WM_XQV_PROJECT_TITLE_CHANGED});
  frame.Got.clear();
  Add("projects", {{"idproject", kProject}});
  QCoreApplication::processEvents();
  frame.Got.clear();
  auto p = At("projects", "idproject", kProject);
  p->Edit();
  p->SetValue(QStringLiteral("author"), QStringLiteral("Ann"));
  p->SetValue(QStringLiteral("language"), 1036);  // no notice for the language
  p->Post();
  QCoreApplication::processEvents();
  // Two columns changed but one message arrived: the author raises it and the language adds none.
  EXPECT_EQ(frame.Got, QList<unsigned>{WM_XQV_PROJECT_PROPERTIES_CHANGED});
  // The receiver is a local object, so its registration has to end before the test returns.
  RegisterBroadcastFrame(&frame, true);

  int statusEvents = 0;
  const int sub = Bus()->OnStatusListChanged().Add([&] { ++statusEvents; });
  Add("status", {{"idstatus", QStringLiteral("S1")}});
  At("status", "idstatus", QStringLiteral("S1"))->Delete();
  // The table is already empty after the deletion. Loading no rows still counts as a refresh and
  // raises the third event, so the notice does not depend on the contents having changed.
  T("status").Store()->LoadRows({});
  Bus()->OnStatusListChanged().Remove(sub);
  EXPECT_EQ(statusEvents, 3);  // after post, after delete, after refresh
}
