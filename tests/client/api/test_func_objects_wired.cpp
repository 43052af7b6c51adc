// The function layer as the program puts it together: one registration, the
// data connection over the real server library, and projects, topics,
// keywords, statuses, tags and topic properties used together on one
// project, saved, read from outside with sqlite3 and reopened. Destruction,
// and a creation that fails half-way, leave no global and no hook behind.
#include <QDir>

#include <algorithm>

#include "XqvRecordedNotifications.h"
#include "XqvContentFixture.h"
#include "Xqv.Cli.Types.Generators.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_JsSearchEngine.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Secrets.h"
#include "u_Cli_Func_StatusCache.h"
#include "u_Cli_Func_Styles.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_UI.h"

namespace {

QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  return QString::fromUtf8(r.out).trimmed();
}

// Every function object that exists, by global.
std::vector<std::pair<const char*, const void*>> Globals() {
  return {{"XqvUI", XqvUI},
          {"XqvStyles", XqvStyles},
          {"XqvMeta", XqvMeta},
          {"XqvProjects", XqvProjects},
          {"XqvProjectsEx", XqvProjectsEx},
          {"XqvProjectsMeta", XqvProjectsMeta},
          {"XqvProjectsMetaEx", XqvProjectsMetaEx},
          {"XqvBuilds", XqvBuilds},
          {"XqvBuildsEx", XqvBuildsEx},
          {"XqvBuildsStatus", XqvBuildsStatus},
          {"XqvBuildsStatusEx", XqvBuildsStatusEx},
          {"XqvBuildsTags", XqvBuildsTags},
          {"XqvBuildsTagsEx", XqvBuildsTagsEx},
          {"XqvBuildsMeta", XqvBuildsMeta},
          {"XqvBuildsMetaEx", XqvBuildsMetaEx},
          {"XqvBuildsActions", XqvBuildsActions},
          {"XqvBuildsAssets", XqvBuildsAssets},
          {"XqvBuildsAssetsContent", XqvBuildsAssetsContent},
          {"XqvBuildsAssetsMeta", XqvBuildsAssetsMeta},
          {"XqvBuildsLibraryOverrides", XqvBuildsLibraryOverrides},
          {"XqvBuildsStyles", XqvBuildsStyles},
          {"XqvJsSearchEngine", XqvJsSearchEngine},
          {"XqvSecrets", XqvSecrets},
          {"XqvTemplates", XqvTemplates},
          {"XqvTemplatesEx", XqvTemplatesEx},
          {"XqvTopics", XqvTopics},
          {"XqvTopicsEx", XqvTopicsEx},
          {"XqvTopicsContent", XqvTopicsContent},
          {"XqvTopics_Fast", XqvTopics_Fast},
          {"XqvTopicsMeta", XqvTopicsMeta},
          {"XqvTopicsProperties", XqvTopicsProperties},
          {"XqvTopicsTags", XqvTopicsTags},
          {"XqvKeywords", XqvKeywords},
          {"XqvKeywordsEx", XqvKeywordsEx},
          {"XqvKeywordsMeta", XqvKeywordsMeta},
          {"XqvTopicsKeywords", XqvTopicsKeywords},
          {"XqvTopicsKeywordsEx", XqvTopicsKeywordsEx},
          {"XqvLibraryItems", XqvLibraryItems},
          {"XqvLibraryItemsEx", XqvLibraryItemsEx},
          {"XqvLibraryItemsCache", XqvLibraryItemsCache},
          {"XqvLibraryItemsMeta", XqvLibraryItemsMeta},
          {"XqvStatus", XqvStatus},
          {"XqvStatusCache", XqvStatusCache},
          {"XqvTags", XqvTags}};
}

// Nothing of the function layer is reachable any more.
void ExpectNothingLeft() {
  for (const auto& [name, p] : Globals()) EXPECT_EQ(p, nullptr) << name;
  EXPECT_EQ(modDataConnection, nullptr);
  EXPECT_FALSE(XqvTopicIsGeneratedHook());
  const TXqvClientRuleHooks& rules = XqvClientRuleHooks();
  EXPECT_FALSE(rules.ProjectId);
  EXPECT_FALSE(rules.BuiltInLibraryCaption);
  EXPECT_FALSE(rules.ApiTable);
  EXPECT_FALSE(rules.LibraryItemsCacheMarkDeleted || rules.LibraryItemsCacheMarkInvalidated ||
               rules.LibraryItemsCacheMarkDataRefreshNeeded);
  EXPECT_FALSE(XqvGeneratorGraphicContentHook());
  EXPECT_TRUE(rules.Cascades.isEmpty()) << rules.Cascades.keys().join(QLatin1Char(',')).toStdString();
}

QStringList Sorted(QStringList aList) {
  aList.sort();
  return aList;
}

class FuncObjectsWired : public ::testing::Test {
 protected:
  void SetUp() override {
    XqvTestBus();
    XqvRegisterFuncObjects();
  }
  void TearDown() override { m.reset(); }
  std::unique_ptr<TmodDataConnection> m;
  xqvtest::TempDir dir;
};

}  // namespace

TEST_F(FuncObjectsWired, OneProjectThroughEveryObjectSavedAndReopened) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  ExpectNothingLeft();
  m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  ASSERT_EQ(modDataConnection, m.get());
  for (const auto& [name, p] : Globals()) ASSERT_NE(p, nullptr) << name;

  const QString file = dir.file(QStringLiteral("wired.xqv"));
  const QString id = XqvProjects->NewProject(file);
  ASSERT_FALSE(id.isEmpty());
  const QString pt = XqvTopics->GetProjectTopic();
  ASSERT_EQ(pt, QString::fromLatin1(kXqvProjectTopicId));

  // The title goes through the topic caption setter: the help id follows.
  XqvProjects->SetProjectTitle(QStringLiteral("User's Guide"));
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("User's Guide"));
  EXPECT_EQ(XqvTopics->GetTopicHelpId(pt), QStringLiteral("UsersGuide"));

  const QString a = XqvTopics->CreateTopic(), b = XqvTopics->CreateTopic(), c = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(a, QStringLiteral("Install"));
  XqvTopics->SetTopicCaption(b, QStringLiteral("Hidden"));
  XqvTopics->SetTopicCaption(c, QStringLiteral("Removed"));
  XqvTopics->SetTopicVisibility(b, 2);

  // Statuses: a topic takes only a status that exists.
  const QString st = XqvStatus->CreateStatus();
  XqvStatus->SetStatusCaption(st, QStringLiteral("Reviewed"));
  XqvTopics->SetTopicStatusId(a, st);
  XqvTopics->SetTopicStatusId(a, QStringLiteral("NOSUCHSTATUS"));
  XqvTopics->SetTopicStatusId(b, QStringLiteral("NOSUCHSTATUS"));
  EXPECT_EQ(XqvTopics->GetTopicStatusId(a), st);
  EXPECT_NE(XqvTopics->GetTopicStatusId(b), QStringLiteral("NOSUCHSTATUS"));

  // Keywords: the hidden topic is associated but not generated.
  const QString k = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(k, QStringLiteral("setup"));
  for (const QString& t : {a, b, c}) ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(t, k));
  EXPECT_EQ(Sorted(XqvTopicsKeywordsEx->GetGeneratedTopicsAssociatedWithKeyword(k)), Sorted({a, c}));

  XqvTags->CreateTag(QStringLiteral("Print"));
  for (const QString& t : {a, c}) ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(t, QStringLiteral("Print")));
  XqvTopicsProperties->SetTopicCustomPropertyValue(a, QStringLiteral("Owner"), QStringLiteral("Ann"));
  XqvTopicsProperties->SetTopicCustomPropertyValue(c, QStringLiteral("Owner"), QStringLiteral("Bob"));
  XqvTopicsMeta->SetItemMetaStringValue(c, QStringLiteral("Note"), QStringLiteral("x"));

  // Deleting a topic takes its keyword, tag, property and meta rows along.
  ASSERT_TRUE(XqvTopics->DeleteTopic(c));
  EXPECT_EQ(Sorted(XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(k)), Sorted({a, b}));
  EXPECT_EQ(XqvTopicsTags->GetTopicsAssociatedWithTag(QStringLiteral("Print")), QStringList{a});
  EXPECT_TRUE(XqvProjects->GetProjectModified());

  XqvProjects->SaveProject();
  EXPECT_FALSE(XqvProjects->GetProjectModified());
  XqvProjects->CloseProject();  // sqlite3 reads the file while the program has it closed

  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption||'|'||helpid FROM topics WHERE idtopics='%1'").arg(pt)),
            QStringLiteral("User's Guide|UsersGuide"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption||'|'||idstatus FROM topics WHERE idtopics='%1'").arg(a)),
            QStringLiteral("Install|") + st);
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT visibility FROM topics WHERE idtopics='%1'").arg(b)), QStringLiteral("2"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(*) FROM topics WHERE idtopics='%1'").arg(c)), QStringLiteral("0"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT caption FROM status WHERE idstatus='%1'").arg(st)), QStringLiteral("Reviewed"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic FROM topics_keywords WHERE idkeyword='%1' ORDER BY 1").arg(k)),
            Sorted({a, b}).join(QLatin1Char('\n')));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic||'|'||tagName FROM topics_tags")), a + QStringLiteral("|Print"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT idtopic||'|'||key||'|'||value FROM topicsproperties")),
            a + QStringLiteral("|Owner|Ann"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(*) FROM topicsmeta WHERE idtopic='%1'").arg(c)), QStringLiteral("0"));

  // Reopened, everything reads back through the same objects.
  ASSERT_EQ(XqvProjects->OpenProject(file, false), id);
  EXPECT_EQ(XqvProjects->GetProjectTitle(), QStringLiteral("User's Guide"));
  EXPECT_EQ(XqvTopics->GetTopicStatusId(a), st);
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(k), QStringLiteral("setup"));
  EXPECT_EQ(XqvTopicsKeywordsEx->GetGeneratedTopicsAssociatedWithKeyword(k), QStringList{a});
  EXPECT_EQ(XqvTopicsProperties->GetTopicCustomPropertyValue(a, QStringLiteral("Owner")), QStringLiteral("Ann"));
  EXPECT_TRUE(XqvTags->IsCustomTag(QStringLiteral("Print")));
  XqvProjects->CloseProject();

  m.reset();
  ExpectNothingLeft();
}

TEST_F(FuncObjectsWired, FailedCreationIsUndoneAndAFetchFailureReachesTheUser) {
  // A creation that fails after some objects exist frees them all again.
  TmodDataConnection::TFuncObjectFactory& factory = TmodDataConnection::FuncObjectFactory();
  const TmodDataConnection::TFuncObjectFactory saved = factory;
  factory.Create = [saved](TmodDataConnection& aModule) {
    saved.Create(aModule);
    throw EInvalidOperation(QStringLiteral("a later object failed"));
  };
  EXPECT_THROW(TmodDataConnection(dir.file(QStringLiteral("missing.so"))), EInvalidOperation);
  factory = saved;
  ExpectNothingLeft();

  // A topic document the server cannot give is told to the user once, as an
  // error, through the notification service.
  auto notes = std::make_shared<xqvtest::TRecordedNotifications>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliServiceUserNotification>(notes);
  m = std::make_unique<TmodDataConnection>(dir.file(QStringLiteral("missing.so")));
  EXPECT_THROW(XqvTopicsContent->GetTopicContent(QStringLiteral("T1")), EXqvTopicContentFetchError);
  ASSERT_EQ(notes->GetPastNotifications().size(), 1u);
  EXPECT_EQ(notes->GetPastNotifications()[0].DlgType, mtError);
  EXPECT_TRUE(notes->GetPastNotifications()[0].Msg.startsWith(QLatin1String("An error occurred while fetching the topic content")))
      << notes->GetPastNotifications()[0].Msg.toStdString();
  m.reset();
  ExpectNothingLeft();
}

TEST_F(FuncObjectsWired, ExtensionsTakeTheirPlacesInBothOrders) {
  // An object of a higher target is made between the templates (23) and the
  // topics (26), and freed between the templates and the topics again, the
  // higher place first; one past the last place comes last and goes first.
  QStringList log;
  auto at = [&log](const char* aWhat) {
    return [&log, aWhat] {
      log << QString::fromLatin1(aWhat) + QLatin1Char(':') + QLatin1String(XqvTemplatesEx ? "T" : "-") +
                 QLatin1String(XqvTopics ? "P" : "-") + QLatin1String(XqvTags ? "G" : "-");
    };
  };
  XqvRegisterFuncObjectExtension(25, at("make25"), at("free25"));
  XqvRegisterFuncObjectExtension(24, at("make24"), at("free24"));
  XqvRegisterFuncObjectExtension(48, at("make48"), at("free48"));
  EXPECT_THROW(XqvRegisterFuncObjectExtension(26, {}, {}), std::invalid_argument);
  m = std::make_unique<TmodDataConnection>(dir.file(QStringLiteral("missing.so")));
  m.reset();
  XqvUnregisterFuncObjectExtension(24);
  XqvUnregisterFuncObjectExtension(25);
  XqvUnregisterFuncObjectExtension(48);
  // Freeing runs in the destruction order: the UI and projects objects go
  // first, the templates just before 25 and 24, the topics after them.
  EXPECT_EQ(log, (QStringList{"make24:T--", "make25:T--", "make48:TPG", "free48:TPG", "free25:-PG",
                              "free24:-PG"}));
  ExpectNothingLeft();
}
