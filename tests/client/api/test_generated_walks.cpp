// The generated-topic walks on one project of the real server library, made
// through the API, saved and reopened: topics of every visibility, tags
// (build kinds among them), statuses (one deleted) and three builds answer
// one table of cases, without a generation, with a running generator that
// rewrites help ids, and with its cache ready. A parent cycle written into
// the file with sqlite3 leaves every walk with an answer.
#include <QDir>

#include "XqvContentFixture.h"
#include "XqvFakeGenerator.h"
#include "Xqv.Parallel.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

class GeneratedWalks : public ::testing::Test {
 protected:
  // The table of contents (name, parent, visibility, tags, status):
  //   Guide (project topic)
  //     Intro            Setup [Beta]    TocHidden (1)    BelowTocHidden
  //     Reference [pdf]  Api (Draft)
  //     Secret (2)       BelowSecret
  //     Notes (Old, a status deleted afterwards)
  void SetUp() override {
    XqvTestBus();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("walks.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
    XqvProjects->SetProjectTitle(QStringLiteral("Guide"));
    XqvTags->CreateTag(QStringLiteral("Beta"));
    draft = XqvStatus->CreateStatus();
    old = XqvStatus->CreateStatus();
    Topic("Intro", PT);
    Topic("Setup", "Intro", 0, {QStringLiteral("Beta")});
    Topic("TocHidden", "Intro", 1);
    Topic("BelowTocHidden", "TocHidden");
    Topic("Reference", PT, 0, {QStringLiteral("pdf")});
    Topic("Api", "Reference", 0, {}, draft);
    Topic("Secret", PT, 2);
    Topic("BelowSecret", "Secret");
    Topic("Notes", PT, 0, {}, old);
    // Web: Beta and its kind; Print: its kind, complete topics only;
    // Help: Beta and its kind, draft topics (and the deleted status) only.
    web = Build("Web", "html", {QStringLiteral("Beta")}, {});
    print = Build("Print", "pdf", {}, {QString::fromLatin1(kXqvBuiltInStatusId)});
    help = Build("Help", "chm", {QStringLiteral("Beta")}, {draft, old});
    ASSERT_TRUE(XqvStatus->DeleteStatus(old));
    keyword = XqvKeywords->CreateKeyword();
    for (const char* t : {"Intro", "Reference", "Secret"})
      ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(Id(t), keyword));
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  }
  void TearDown() override { m.reset(); }

  void Topic(const char* aName, const QString& aParent, int aVisibility = 0, const QStringList& aTags = {},
             const QString& aStatus = QString()) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, QLatin1String(aName));
    ASSERT_TRUE(XqvTopics->MoveTopic(id, aParent, xtamAddChild));
    XqvTopics->SetTopicVisibility(id, aVisibility);
    for (const QString& tag : aTags) ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(id, tag));
    if (!aStatus.isEmpty()) XqvTopics->SetTopicStatusId(id, aStatus);
    ids.insert(QLatin1String(aName), id);
    names.insert(id, QLatin1String(aName));
  }
  void Topic(const char* aName, const char* aParent, int aVisibility = 0, const QStringList& aTags = {},
             const QString& aStatus = QString()) {
    Topic(aName, Id(aParent), aVisibility, aTags, aStatus);
  }
  QString Build(const char* aName, const char* aKind, const QStringList& aTags, const QStringList& aStatuses) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(id, QLatin1String(aName));
    XqvBuilds->SetBuildKind(id, QLatin1String(aKind));
    for (const QString& t : aTags) EXPECT_TRUE(XqvBuildsTags->AssociateBuildWithTag(id, t));
    for (const QString& s : aStatuses) EXPECT_TRUE(XqvBuildsStatus->AssociateBuildWithStatus(id, s));
    return id;
  }
  QString Id(const char* aName) const {
    if (QLatin1String(aName) == QLatin1String("Guide")) return PT;
    return ids.value(QLatin1String(aName), QLatin1String(aName));
  }
  QString Name(const QString& anId) const { return anId == PT ? QStringLiteral("Guide") : names.value(anId, anId); }
  std::string Names(const TXqvTopicsInfoArray& aList) const {
    QStringList r;
    for (const TXqvTopicsInfo& i : aList) r << Name(i.Id);
    return r.join(QLatin1Char(' ')).toStdString();
  }
  std::string Names(const QStringList& anIds) const {
    QStringList r;
    for (const QString& id : anIds) r << Name(id);
    return r.join(QLatin1Char(' ')).toStdString();
  }
  // Every step of a walk from aStart until it answers empty (at most 50).
  std::string Walk(const char* aStart, bool doExclude, bool aForward) {
    QStringList r;
    QString cur = Id(aStart);
    for (int i = 0; i < 50; ++i) {
      cur = aForward ? XqvTopicsEx->GetTopicNextGenerated(cur, doExclude)
                     : XqvTopicsEx->GetTopicPreviousGenerated(cur, doExclude);
      if (cur.isEmpty()) return Names(r);
      r << cur;
    }
    ADD_FAILURE() << "the walk does not end";
    return {};
  }
  std::string Chain(const char* aTopic, bool isZeroBased, bool doExclude) {
    QStringList r;
    for (int i : XqvTopicsEx->GetTopicIndexHierarchyGenerated(Id(aTopic), isZeroBased, doExclude)) r << QString::number(i);
    return r.join(QLatin1Char('.')).toStdString();
  }
  std::string Path(const char* aTopic, bool aWithProject) {
    return XqvTopicsEx->GetTopicCaptionHierarchy(Id(aTopic), aWithProject).join(QLatin1Char('/')).toStdString();
  }

  const QString PT = QString::fromLatin1(kXqvProjectTopicId);
  xqvtest::TempDir dir;
  QString file, draft, old, web, print, help, keyword;
  QHash<QString, QString> ids, names;
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace

TEST_F(GeneratedWalks, TheInclusionRuleForEveryBuild) {
  struct Case {
    const char* Topic;
    QString Build;
    bool ExcludeHiddenInToc, WithParents, Generated;
  };
  const QString none;
  const std::vector<Case> cases{
      // Without a build only visibility counts, the tags of no build exclude.
      {"Setup", none, false, true, true},
      {"Reference", none, false, true, true},
      {"Secret", none, false, false, false},
      {"BelowSecret", none, false, false, true},
      {"BelowSecret", none, false, true, false},
      {"TocHidden", none, false, false, true},
      {"TocHidden", none, true, false, false},
      {"BelowTocHidden", none, true, false, true},
      {"BelowTocHidden", none, true, true, false},
      {"Guide", help, true, true, true},  // the project topic
      {"NOSUCHTOPIC", web, false, true, true},
      // Web: untagged, Beta and html topics.
      {"Setup", web, false, true, true},
      {"Reference", web, false, false, false},
      {"Api", web, false, false, true},
      {"Api", web, false, true, false},
      {"Notes", web, false, true, true},
      // Print: untagged and pdf topics of the built-in status; a deleted
      // status counts as the built-in one.
      {"Setup", print, false, false, false},
      {"Reference", print, false, true, true},
      {"Api", print, false, false, false},
      {"Notes", print, false, true, true},
      {"BelowTocHidden", print, false, true, true},
      // Help: draft topics only; the deleted status matches none.
      {"Intro", help, false, false, false},
      {"Api", help, false, false, true},
      {"Api", help, false, true, false},
      {"Notes", help, false, false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(XqvTopicsEx->GetTopicIsGeneratedForBuild(Id(k.Topic), k.Build, k.ExcludeHiddenInToc, k.WithParents),
              k.Generated)
        << k.Topic << " for " << XqvBuilds->GetBuildName(k.Build).toStdString() << " " << k.ExcludeHiddenInToc << " "
        << k.WithParents;
  }
}

TEST_F(GeneratedWalks, TheVerdictExplainedWithItsCulprits) {
  struct Case {
    const char* Topic;
    QString Build;
    bool Exists, Generated;
    const char* VisibilityCulprit;
    const char* TagsCulprit;
    const char* StatusCulprit;
    QStringList TopicTags, MatchingTags;
    QString TopicStatus;
  };
  const QString complete = QString::fromLatin1(kXqvBuiltInStatusId);
  const std::vector<Case> cases{
      {"BelowSecret", web, true, false, "Secret", "", "", {}, {}, complete},
      {"Api", web, true, false, "", "Reference", "", {QStringLiteral("pdf")}, {}, draft},
      {"Api", print, true, false, "", "", "Api", {}, {}, draft},
      {"Notes", help, true, false, "", "", "Notes", {}, {}, complete},  // its status was deleted
      {"Setup", web, true, true, "", "", "", {QStringLiteral("Beta")}, {QStringLiteral("Beta")}, complete},
      {"BelowTocHidden", QString(), true, true, "", "", "", {}, {}, complete},  // hidden in the contents counts as visible
      {"Setup", QString(), true, true, "", "", "", {QStringLiteral("Beta")}, {}, complete},
      {"Guide", web, false, false, "", "", "", {}, {}, QString()},
      {"NOSUCHTOPIC", web, false, false, "", "", "", {}, {}, QString()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.Topic) + " for " + XqvBuilds->GetBuildName(k.Build).toStdString());
    const TXqvTopicGenerationForBuildInfo i = XqvTopicsEx->GetTopicGenerationInfoForBuild(Id(k.Topic), k.Build);
    EXPECT_EQ(i.TopicId, Id(k.Topic));
    EXPECT_EQ(i.TopicExists, k.Exists);
    EXPECT_EQ(i.IsVisibleForBuild, k.Generated);
    EXPECT_EQ(i.TopicCaption, k.Exists ? QLatin1String(k.Topic) : QString());
    EXPECT_EQ(i.Visibility.IsVisible, !*k.VisibilityCulprit);
    EXPECT_EQ(Name(i.Visibility.CulpritTopicId).toStdString(), k.VisibilityCulprit);
    EXPECT_EQ(i.Tags.IsIncluded, !*k.TagsCulprit);
    EXPECT_EQ(Name(i.Tags.CulpritTopicId).toStdString(), k.TagsCulprit);
    EXPECT_EQ(i.Status.IsIncluded, !*k.StatusCulprit);
    EXPECT_EQ(Name(i.Status.CulpritTopicId).toStdString(), k.StatusCulprit);
    EXPECT_EQ(i.Tags.TopicTags, k.TopicTags);
    EXPECT_EQ(i.Tags.MatchingTags, k.MatchingTags);
    EXPECT_EQ(i.Status.TopicStatusId, k.TopicStatus);
  }
  const TXqvTopicGenerationForBuildInfo h = XqvTopicsEx->GetTopicGenerationInfoForBuild(Id("Api"), help);
  EXPECT_EQ(h.BuildName, QStringLiteral("Help"));
  EXPECT_EQ(h.BuildKind, QStringLiteral("chm"));
  EXPECT_EQ(h.Tags.BuildTags, (QStringList{QStringLiteral("Beta"), QStringLiteral("chm")}));
  EXPECT_EQ(h.Status.BuildStatusIds, (QStringList{draft, old}));
  const TXqvTopicGenerationForBuildInfo n = XqvTopicsEx->GetTopicGenerationInfoForBuild(Id("Api"), QString());
  EXPECT_TRUE(n.BuildName.isEmpty());
  EXPECT_TRUE(n.Tags.BuildTags.isEmpty());
  EXPECT_TRUE(n.Status.BuildStatusIds.isEmpty());
}

TEST_F(GeneratedWalks, ListsStepsIndexesAndPathsWithAndWithoutAGeneration) {
  struct Expected {
    std::string All, NoTocHidden, Forward, Backward, NextSibling, Chain, Keyword;
    int NotesIndex;
    QString HelpIdPrefix;
  };
  auto check = [&](const Expected& e) {
    EXPECT_EQ(Names(XqvTopicsEx->GetTopicListGenerated(false, true)), e.All);
    EXPECT_EQ(Names(XqvTopicsEx->GetTopicListGenerated(true, false)), e.NoTocHidden);
    EXPECT_EQ(Walk("Guide", false, true), e.Forward);
    EXPECT_EQ(Walk("Notes", false, false), e.Backward);
    EXPECT_EQ(Name(XqvTopicsEx->GetTopicNextSibblingGenerated(Id("Intro"), false)).toStdString(), e.NextSibling);
    EXPECT_EQ(XqvTopicsEx->GetTopicIndexGenerated(Id("Notes"), true, false), e.NotesIndex);
    EXPECT_EQ(XqvTopicsEx->GetTopicIndexGenerated(Id("Notes"), false, false), e.NotesIndex + 1);
    EXPECT_EQ(Chain("BelowTocHidden", true, false), e.Chain);
    EXPECT_EQ(Names(XqvTopicsKeywordsEx->GetGeneratedTopicsAssociatedWithKeyword(keyword)), e.Keyword);
    const TXqvTopicsInfoArray list = XqvTopicsEx->GetTopicListGenerated(false, false);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().HelpId, e.HelpIdPrefix + QStringLiteral("Intro"));
    EXPECT_EQ(list.front().Caption, QStringLiteral("Intro"));
    EXPECT_EQ(list.front().ParentId, PT);
  };
  // Not generating: visibility alone.
  const Expected alone{"Guide Intro Setup TocHidden BelowTocHidden Reference Api Notes",
                       "Intro Setup Reference Api Notes", "Intro Setup TocHidden BelowTocHidden Reference Api Notes",
                       "Api Reference BelowTocHidden TocHidden Setup Intro Guide", "Reference", "0.1.0",
                       "Intro Reference", 2, QString()};
  check(alone);
  // Let go of (and freed on a thread aside when threads are allowed), the
  // index is made again by the next walk, also after the topics changed.
  for (const int threads : {4, 1}) {
    XqvSetParallelThreads(threads);
    XqvTopicsEx->ReleaseIndex();
    check(alone);
    XqvTopics->SetTopicCaption(Id("Notes"), QStringLiteral("Notes again"));
    XqvTopicsEx->ReleaseIndex();
    EXPECT_EQ(XqvTopicsEx->GetTopicListGenerated(false, true).back().Caption, QStringLiteral("Notes again"));
    XqvTopics->SetTopicCaption(Id("Notes"), QStringLiteral("Notes"));
  }
  XqvSetParallelThreads(0);
  EXPECT_TRUE(XqvTopicsEx->GetTopicNextGenerated(Id("Notes"), false).isEmpty());
  EXPECT_TRUE(XqvTopicsEx->GetTopicPreviousGenerated(PT, false).isEmpty());
  EXPECT_EQ(XqvTopicsEx->GetTopicIndexGenerated(Id("Secret"), true, false), 3);  // not generated: the count
  EXPECT_EQ(XqvTopicsEx->GetTopicIndexGenerated(PT, true, false), -1);
  EXPECT_EQ(Chain("Intro", false, false), "1");
  EXPECT_EQ(Chain("NOSUCHTOPIC", false, false), "");
  EXPECT_EQ(Name(XqvTopicsEx->GetTopicPreviousSibblingGenerated(Id("Notes"), false)).toStdString(), "Reference");
  EXPECT_EQ(Names(XqvTopicsEx->GetTopicDirectChildrenListGenerated(Id("Intro"), true)), "Setup");
  EXPECT_EQ(XqvTopicsEx->GetTopicDirectChildrenCountGenerated(PT, false), 3);
  EXPECT_EQ(Path("BelowTocHidden", false), "Intro/TocHidden/BelowTocHidden");
  EXPECT_EQ(Path("BelowTocHidden", true), "Guide/Intro/TocHidden/BelowTocHidden");
  EXPECT_EQ(Path("Intro", false), "Intro");
  EXPECT_EQ(Path("Guide", false), "Guide");
  EXPECT_EQ(Path("NOSUCHTOPIC", true), "");

  // Generating Web: Reference (pdf) and everything below it drop out; help
  // ids are the generator's.
  TXqvFakeGenerator generator;
  generator.HelpIdPrefix = QStringLiteral("web-");
  generator.SetAssociatedBuildId(web);
  {
    TXqvCurrentGeneratorScope running(&generator);
    const Expected generating{"Guide Intro Setup TocHidden BelowTocHidden Notes", "Intro Setup Notes",
                              "Intro Setup TocHidden BelowTocHidden Notes",
                              "BelowTocHidden TocHidden Setup Intro Guide", "Notes", "0.1.0", "Intro", 1,
                              QStringLiteral("web-")};
    check(generating);
    EXPECT_FALSE(XqvTopicsEx->GetTopicIsGenerated(Id("Api"), false, true));
    EXPECT_TRUE(XqvTopicsEx->GetTopicIsGenerated(Id("Api"), false, false));

    // With the cache ready the three cached walks keep their answers while
    // the topics change under the generation; the other walks follow.
    auto cache = std::make_shared<TXqvFakeGeneratorCache>();
    cache->Source = [](bool exclude) { return XqvTopicsEx->GetTopicListGenerated(exclude, true); };
    generator.SetGeneratorCache(cache);
    cache->BuildCache();
    XqvTopics->SetTopicVisibility(Id("Notes"), 2);
    EXPECT_EQ(Names(XqvTopicsEx->GetTopicListGenerated(false, true)), generating.All);
    EXPECT_EQ(Walk("Guide", false, true), generating.Forward);
    EXPECT_EQ(Walk("Notes", false, false), generating.Backward);
    EXPECT_TRUE(XqvTopicsEx->GetTopicNextGenerated(Id("Api"), false).isEmpty());  // not in the cache
    EXPECT_FALSE(XqvTopicsEx->GetTopicIsGenerated(Id("Notes"), false, true));
    EXPECT_TRUE(XqvTopicsEx->GetTopicNextSibblingGenerated(Id("Intro"), false).isEmpty());
    EXPECT_EQ(XqvTopicsKeywordsEx->GetGeneratedTopicsAssociatedWithKeyword(keyword), QStringList{Id("Intro")});
  }
  // The generation over, the walks read the table again.
  EXPECT_EQ(Walk("Guide", false, true), "Intro Setup TocHidden BelowTocHidden Reference Api");
  EXPECT_EQ(XqvTopicsEx->GetTopicListGenerated(false, false).front().HelpId, XqvTopics->GetTopicHelpId(Id("Intro")));
}

TEST_F(GeneratedWalks, FindHelpIdsResynchronizeAndTheTree) {
  XqvTopics->SetTopicHelpId(Id("Api"), QStringLiteral("api-ref"));
  XqvTopics->SetTopicHelpContext(Id("Api"), 4711);
  EXPECT_EQ(XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("API-REF")), Id("Api"));
  EXPECT_EQ(XqvTopicsEx->FindTopicWithHelpContext(4711), Id("Api"));
  EXPECT_TRUE(XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("nothing")).isEmpty());
  EXPECT_TRUE(XqvTopicsEx->FindTopicWithHelpContext(-4711).isEmpty());
  // A sorted table is searched in its own order.
  XqvTopics->DataTable()->Sort({QStringLiteral("caption")}, {TXqvSortDirection::sdDescending});
  EXPECT_EQ(XqvTopicsEx->FindTopicWithHelpId(QStringLiteral("api-REF")), Id("Api"));
  XqvTopics->DataTable()->Sort({}, {});

  // Every help id is made from its caption again, unique among the others.
  XqvTopics->SetTopicCaption(Id("Notes"), QStringLiteral("Setup"));
  XqvTopics->SetTopicHelpId(Id("Notes"), QStringLiteral("Whatever"));
  XqvTopicsEx->SynchronizeAllHelpIds();
  EXPECT_EQ(XqvTopics->GetTopicHelpId(Id("Api")), QStringLiteral("Api"));
  QStringList setups{XqvTopics->GetTopicHelpId(Id("Setup")), XqvTopics->GetTopicHelpId(Id("Notes"))};
  setups.sort();
  EXPECT_EQ(setups, (QStringList{QStringLiteral("Setup"), QStringLiteral("Setup1")}));
  EXPECT_EQ(XqvTopics->GetTopicHelpId(PT), QStringLiteral("Guide"));

  const std::unique_ptr<TXqvTreeTopic> tree = XqvTopicsEx->_ToTree();
  QStringList shape;
  tree->ForEach(
      tree->Root(),
      [&](TXqvTreeTopic::Node* n, void*) {
        int depth = 0;
        for (auto* p = n->Parent(); p; p = p->Parent()) ++depth;
        shape << QString(depth, QLatin1Char('-')) + n->Data()->FCaption;
        return true;
      },
      nullptr);
  EXPECT_EQ(shape.join(QLatin1Char(' ')).toStdString(),
            "Guide -Intro --Setup --TocHidden ---BelowTocHidden -Reference --Api -Secret --BelowSecret -Setup");
  EXPECT_EQ(tree->Root()->Data()->Id(), PT);
}

// A search by help id reads the rows when the walks' index is not made (or
// is out of date) and a second search of the same table version makes the
// index: all answer alike, the first row whose help id is the same
// lower-cased, whatever the case of either. Two help ids that differ only in
// case come from a file written elsewhere.
TEST_F(GeneratedWalks, AHelpIdSearchAnswersAlikeWithAndWithoutTheIndex) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XqvProjects->CloseProject();
  Sql(file, QStringLiteral("update topics set helpid='\u00C4rger' where idtopics='%1'").arg(Id("Intro")));
  Sql(file, QStringLiteral("update topics set helpid='\u00E4RGER' where idtopics='%1'").arg(Id("Notes")));
  Sql(file, QStringLiteral("update topics set helpid='api-ref' where idtopics='%1'").arg(Id("Api")));
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  const struct {
    const char* helpId;
    const char* topic;  // empty: none
  } cases[] = {{"\u00E4rger", "Intro"}, {"\u00C4RGER", "Intro"}, {"API-Ref", "Api"}, {"api", ""}, {"", ""}};
  int icon = 0;
  for (const auto& c : cases) {
    XqvTopics->SetTopicIconIndex(Id("Setup"), ++icon);  // a new table version
    for (const char* way : {"the rows", "the index made", "the index"})
      EXPECT_EQ(Name(XqvTopicsEx->FindTopicWithHelpId(QString::fromUtf8(c.helpId))).toStdString(), c.topic)
          << c.helpId << " by " << way;
  }
}

TEST_F(GeneratedWalks, AParentCycleInTheFileLeavesEveryWalkWithAnAnswer) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XqvProjects->CloseProject();
  // Reference and Api become each other's parent: both leave the contents.
  Sql(file, QStringLiteral("update topics set idparent='%1' where idtopics='%2'").arg(Id("Api"), Id("Reference")));
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());

  EXPECT_EQ(Names(XqvTopicsEx->GetTopicListGenerated(false, true)), "Guide Intro Setup TocHidden BelowTocHidden Notes");
  EXPECT_EQ(Walk("Guide", false, true), "Intro Setup TocHidden BelowTocHidden Notes");
  EXPECT_EQ(Walk("Notes", false, false), "BelowTocHidden TocHidden Setup Intro Guide");
  EXPECT_EQ(Walk("Api", false, true), "");
  EXPECT_EQ(Walk("Api", false, false), "");
  EXPECT_TRUE(XqvTopicsEx->GetTopicIsGeneratedForBuild(Id("Api"), QString(), false, true));
  EXPECT_FALSE(XqvTopicsEx->GetTopicIsGeneratedForBuild(Id("Api"), web, false, true));  // Reference is pdf
  const TXqvTopicGenerationForBuildInfo i = XqvTopicsEx->GetTopicGenerationInfoForBuild(Id("Api"), web);
  EXPECT_TRUE(i.TopicExists);
  EXPECT_EQ(Name(i.Tags.CulpritTopicId).toStdString(), "Reference");
  EXPECT_EQ(Path("Api", true), "Reference/Api");
  EXPECT_EQ(Chain("Api", true, false), "0.0");
  EXPECT_TRUE(XqvTopicsEx->GetTopicNextSibblingGenerated(Id("Api"), false).isEmpty());
  EXPECT_EQ(XqvTopicsEx->GetTopicIndexGenerated(Id("Reference"), true, false), 0);
  const std::unique_ptr<TXqvTreeTopic> tree = XqvTopicsEx->_ToTree();
  int nodes = tree->ForEach(tree->Root(), [](TXqvTreeTopic::Node*, void*) { return true; }, nullptr);
  EXPECT_EQ(nodes, 8);  // the ten topics without the two of the cycle
}
