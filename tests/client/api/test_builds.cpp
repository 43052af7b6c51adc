// Builds, their status filter and their tags, on a project of the real
// server library where the file matters (moves, names and the cascade of a
// deletion read back with sqlite3) and on in-memory tables for the
// association and condition-list rules.
#include <QDir>
#include <QFile>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Services.Settings.h"
#include "XqvContentFixture.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Runs the sqlite3 tool on the file and returns what it prints, with rows split by a line break
// and columns by '|'. Trimming takes off the final line break, so the expected strings end without
// one. A non-zero exit code is reported with the tool's error text, but the calling test goes on,
// because EXPECT is not fatal.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

// "name:order" of every build in list order.
QString Orders() {
  // The joined string pins down both the sequence of the list and the stored numbers: "A:1 D:5"
  // says that A comes first and that the gap between 1 and 5 is kept.
  QStringList r;
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) r << QStringLiteral("%1:%2").arg(b.Name).arg(b.Order);
  return r.join(QLatin1Char(' '));
}

// Gives each test its own connection and a new project file in a temporary folder. Tests change
// the project through the global function objects and call SaveAndClose before Sql, which sees
// only what has reached the file.
class BuildsProject : public ::testing::Test {
 protected:
  // The steps build on each other: the hook runs while there is no connection yet, and NewProject
  // needs the connection made just before it. A project that cannot be created is a fatal failure
  // here, and GoogleTest then skips the test body.
  void SetUp() override {
    XqvTestBus();
    BeforeConnection();
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("builds.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
  }
  // Drops the connection while the whole fixture is still alive. Members of a derived fixture are
  // destroyed before those of this class, so without the reset the connection would outlive the
  // folders and settings of BuildsOutput.
  void TearDown() override { m.reset(); }
  // Hook for derived fixtures that must prepare something before the function objects are
  // registered and the connection is made.
  virtual void BeforeConnection() {}
  // Creates a build through the public calls and returns its id. Without a kind the build keeps an
  // empty one, as D does in the file row "D||6|0" of the first test.
  QString Build(const QString& aName, const QString& aKind = QString()) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(id, aName);
    if (!aKind.isEmpty()) XqvBuilds->SetBuildKind(id, aKind);
    return id;
  }
  // Saving has to come first, as the rows are read from the file afterwards. After this call a
  // test that wants the function objects again must reopen the project.
  void SaveAndClose() {
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();  // sqlite3 reads the file while the program has it closed
  }
  xqvtest::TempDir dir;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
};

// The options settings exist before the data connection, as in the
// program: a user template of kind html whose output files end in .html,
// and an output folder of its own.
class BuildsOutput : public BuildsProject {
 protected:
  // The configuration folder is redirected before the settings services are registered and
  // resolved, so that they start out from the temporary folder. The container is global and
  // outlives a single test, hence the two checks against registering twice and the paths being set
  // anew each time.
  void BeforeConnection() override {
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (!c.IsRegistered<IXqvServiceSettings>()) RegisterServiceSettings(c);
    if (!c.IsRegistered<IXqvCliOptionsSettings>()) RegisterOptionsSettings(c);
    options = c.Resolve<IXqvCliOptionsSettings>();
    ASSERT_TRUE(QDir().mkpath(templates.file(QStringLiteral("html/ScrivaneTestWeb"))));
    // The template sits in a folder named after its kind, html, and then after itself. Its
    // extension entry is what gives the expected output names their ".html"; a template that is
    // not found leaves the name ending in a bare dot.
    QFile info(templates.file(QStringLiteral("html/ScrivaneTestWeb/template.info")));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.write("[config]\nname=ScrivaneTestWeb\nextension=html\n");
    info.close();
    // Both paths are handed over with a closing slash; the output test asserts that slash because
    // it appends folder names directly to the path.
    options->SetTemplatesUserPath(templates.path() + QLatin1Char('/'));
    options->SetOutputUserPath(output.path() + QLatin1Char('/'));
  }
  xqvtest::TempDir config, output, templates;
  std::shared_ptr<IXqvCliOptionsSettings> options;
};

// Runs on the tables of ContentFixture without a project file, so results are checked through the
// function objects and row counts instead of Sql.
class BuildsInMemory : public ContentFixture {
 protected:
  QString NewBuild(const QString& aKind) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(id, aKind);
    return id;
  }
};

}  // namespace

// Goes from the builds of a new project, through an emptied one, to four builds with chosen orders
// that are moved step by step, and finally compares the saved rows with the state reached in
// memory.
TEST_F(BuildsProject, MovesNamesAndOrdersAsTheFileHoldsThem) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // A new project has one unnamed build per kind, listed under its kind.
  EXPECT_EQ(Orders().toStdString(),
            "Build chm documentation:0 Build html documentation:1 Build word documentation:2 "
            "Build pdf documentation:3 Build epub documentation:4 Build mobi documentation:5 "
            "Build qthelp documentation:6 Build markdown documentation:7");
  // Clears the eight default builds, so that the orders below start again from 0 and the lookups
  // meet an empty table.
  XqvBuilds->DeleteAllBuilds();
  // Nothing to find in an empty project; a missing build reads as enabled.
  EXPECT_TRUE(XqvBuilds->GetBuildFirst().isEmpty());
  EXPECT_TRUE(XqvBuilds->GetBuildList().isEmpty());
  EXPECT_TRUE(XqvBuilds->GetBuildEnabled(QStringLiteral("NOSUCHBUILD")));
  // Order 0 is also the order of a project's first build, so the number alone does not tell a
  // missing build from an existing one.
  EXPECT_EQ(XqvBuilds->GetBuildOrder(QStringLiteral("NOSUCHBUILD")), 0);
  EXPECT_TRUE(XqvBuilds->GetBuildNext(QStringLiteral("NOSUCHBUILD")).isEmpty());

  // A created build is disabled and has a default name, while a missing build reads as enabled.
  const QString first = XqvBuilds->CreateBuild();
  EXPECT_EQ(XqvBuilds->GetBuildName(first), QStringLiteral("New build"));
  EXPECT_EQ(XqvBuilds->GetBuildOrder(first), 0);  // the first build of a project
  EXPECT_FALSE(XqvBuilds->GetBuildEnabled(first));
  // Removing it empties the table again; otherwise A would not get order 0 below.
  XqvBuilds->DeleteBuild(first);

  // The declarators run from left to right, which gives A to D the orders 0 to 3. The kind of B is
  // written in capitals for the lookup by "pdf" further down, and the file shows that it is stored
  // as given.
  const QString a = Build(QStringLiteral("A"), QStringLiteral("html")), b = Build(QStringLiteral("B"), QStringLiteral("PDF")),
                c = Build(QStringLiteral("C"), QStringLiteral("chm")), d = Build(QStringLiteral("D"));
  EXPECT_EQ(Orders().toStdString(), "A:0 B:1 C:2 D:3");  // each new build after the last
  // Spreads the orders to 1, 5, 6 and 9. With the gapless 0 to 3, a move that renumbers every
  // build from zero could not be told from one that changes only the builds from the target
  // onwards.
  XqvBuilds->_SetBuildOrder(a, 1);
  XqvBuilds->_SetBuildOrder(b, 5);
  XqvBuilds->_SetBuildOrder(c, 6);
  XqvBuilds->_SetBuildOrder(d, 9);

  // One move and the complete list expected after it. The moves are not independent: each starts
  // from the result of the one before, so inserting or reordering cases changes the later
  // expectations.
  struct Case {
    const char* Move;
    std::function<void()> Run;
    const char* Expected;
  };
  // Two results are easy to misread. MoveBuildLast gives C the highest order plus one even though
  // C is already last, so 7 becomes 8. MoveBuildFirst takes over the lowest order instead of going
  // to 0: with D:5 B:6 A:7 C:8, C takes 5 and D, B and A become 6, 7 and 8. Repeating that move
  // changes nothing.
  const std::vector<Case> cases{
      // Before a build at order 5: the moved build takes 5, the reference
      // and the builds after it 6, 7, ... (D counted where it stood).
      {"D before B", [&] { XqvBuilds->MoveBuildBefore(d, b); }, "A:1 D:5 B:6 C:7"},
      {"onto itself", [&] {
         // Three calls that must leave the list alone: a build moved after itself, one moved
         // before itself, and one moved before a build that does not exist.
         XqvBuilds->MoveBuildAfter(a, a);
         XqvBuilds->MoveBuildBefore(c, c);
         XqvBuilds->MoveBuildBefore(a, QStringLiteral("NOSUCHBUILD"));
       }, "A:1 D:5 B:6 C:7"},
      {"last on the last", [&] { XqvBuilds->MoveBuildLast(c); }, "A:1 D:5 B:6 C:8"},
      {"A after B", [&] { XqvBuilds->MoveBuildAfter(a, b); }, "D:5 B:6 A:7 C:8"},
      {"C first", [&] { XqvBuilds->MoveBuildFirst(c); }, "C:5 D:6 B:7 A:8"},
      {"first already first", [&] { XqvBuilds->MoveBuildFirst(c); }, "C:5 D:6 B:7 A:8"},
  };
  for (const Case& k : cases) {
    k.Run();
    EXPECT_EQ(Orders().toStdString(), k.Expected) << k.Move;
  }
  // The list now reads C, D, B, A, and the neighbour lookups follow it. Past either end they
  // return an empty id.
  EXPECT_EQ(XqvBuilds->GetBuildFirst(), c);
  EXPECT_EQ(XqvBuilds->GetBuildLast(), a);
  EXPECT_EQ(XqvBuilds->GetBuildNext(d), b);
  EXPECT_EQ(XqvBuilds->GetBuildPrevious(d), c);
  EXPECT_TRUE(XqvBuilds->GetBuildPrevious(c).isEmpty());
  EXPECT_TRUE(XqvBuilds->GetBuildNext(a).isEmpty());
  EXPECT_EQ(XqvBuilds->GetBuildFirstOfKind(QStringLiteral("pdf")), b);  // letter case ignored
  EXPECT_TRUE(XqvBuilds->GetBuildFirstOfKind(QStringLiteral("epub")).isEmpty());

  // A is the last of the list, at order 8, so the record read with last() below is the one changed
  // here.
  XqvBuilds->SetBuildEnabled(a, true);
  // The tab and the line break are removed, not replaced by a blank: "Web\tsite\n" is saved as
  // "Website".
  XqvBuilds->SetBuildName(b, QStringLiteral("Web\tsite\n"));  // cleaned by the rules when posted
  XqvBuilds->SetBuildOutput(a, QStringLiteral("/out/a.html"));
  XqvBuilds->SetBuildTemplate(a, QStringLiteral("Tpl"));
  const TXqvBuildInfo info = XqvBuilds->GetBuildList().last();
  // Compares the whole record at once. The initialiser is positional: id, kind, name, enabled,
  // order, output and template, so a field added to or moved within the type affects this line.
  EXPECT_EQ(info, (TXqvBuildInfo{a, QStringLiteral("html"), QStringLiteral("A"), true, 8, QStringLiteral("/out/a.html"),
                                 QStringLiteral("Tpl")}));
  SaveAndClose();
  // The column name order is an SQL keyword and needs the quotes. An enabled build is stored as -1
  // and a disabled one as 0.
  EXPECT_EQ(Sql(file, QStringLiteral("select name,kind,\"order\",enabled from builds order by \"order\"")),
            QStringLiteral("C|chm|5|0\nD||6|0\nWebsite|PDF|7|0\nA|html|8|-1"));
}

// Follows an empty stored name through reading, searching and filtering, and then shows the two
// ways a name gets written: by any post of the build and by clearing the name.
TEST_F(BuildsProject, AnUnnamedBuildIsListedSelectedAndFoundUnderItsKind) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // The builds of a new project are stored without a name.
  const QString web = XqvBuilds->GetBuildFirstOfKind(QStringLiteral("html")),
                print = XqvBuilds->GetBuildFirstOfKind(QStringLiteral("pdf"));
  XqvBuilds->SetBuildEnabled(print, false);  // posting a build stores its default name
  SaveAndClose();
  // The brackets make the empty name visible. A missing row or a NULL name would print nothing at
  // all, while an empty string prints "[]".
  ASSERT_EQ(Sql(file, QStringLiteral("select '['||name||']' from builds where idbuilds='%1'").arg(web)), QStringLiteral("[]"));
  // The ids are kept across saving and opening, so web and print still address the same builds.
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());

  const QString name = QStringLiteral("Build html documentation");
  // The row is still empty here; the name is made from the kind when it is read. Search, list and
  // filter all work with that made name.
  EXPECT_EQ(XqvBuilds->GetBuildName(web), name);
  EXPECT_EQ(XqvBuilds->GetBuildWithName(QStringLiteral("BUILD HTML documentation")), web);
  EXPECT_EQ(XqvBuilds->GetBuildList()[1].Name, name);

  // Only names the builds to take and Except those to leave out; Names is what must remain, in the
  // order returned.
  struct Selection {
    QStringList Only, Except;
    QStringList Names;
  };
  const QString pdf = QStringLiteral("Build pdf documentation");
  // Except wins over Only: taking pdf and html but excepting pdf leaves html, and excepting the
  // one selected build leaves nothing. Both lists ignore letter case, and a name that matches no
  // build, such as "nothing", has no effect.
  const std::vector<Selection> selections{
      // The disabled build is selected like the enabled one.
      {{QStringLiteral("build html DOCUMENTATION"), QStringLiteral("nothing")}, {}, {name}},
      {{pdf}, {QStringLiteral("BUILD PDF documentation")}, {}},
      {{pdf, name}, {pdf}, {name}},
      {{name, pdf}, {QStringLiteral("nothing")}, {name, pdf}},  // list order kept
  };
  for (const Selection& s : selections) {
    QStringList names;
    for (const TXqvBuildInfo& b : XqvBuildsEx->GetBuildListFilteredByName(s.Only, s.Except)) names << b.Name;
    EXPECT_EQ(names, s.Names) << s.Only.join(QLatin1Char(',')).toStdString() << " / "
                              << s.Except.join(QLatin1Char(',')).toStdString();
  }

  // A typed write of the name is cleaned by the rules; an emptied name is
  // stored as the default name of its kind.
  IAdvancedBuilds* typed = XqvAdvanced<IAdvancedBuilds>(*XqvBuilds->DataTable());
  ASSERT_NE(typed, nullptr);
  TXqvMemDataTable& t = *XqvBuilds->DataTable();
  // The typed write goes to the row the cursor stands on, so the build must be located and put
  // into edit mode first, and Post makes the change final. The carriage return, line feed and form
  // feed are dropped, which turns the text into "Printready".
  ASSERT_TRUE(t.Locate(QStringLiteral("idbuilds"), {print}));
  t.Edit();
  typed->Set_name(t, QStringLiteral("Print\r\nready\f"));
  t.Post();
  XqvBuilds->SetBuildName(web, QString());
  // With both lists left out, nothing is filtered and all eight builds come back.
  EXPECT_EQ(XqvBuildsEx->GetBuildListFilteredByName().size(), 8);
  SaveAndClose();
  EXPECT_EQ(Sql(file, QStringLiteral("select name||'|'||enabled from builds where kind in ('html','pdf') order by \"order\"")),
            QStringLiteral("Build html documentation|-1\nPrintready|0"));
}

// Gives two builds the same tags and status and deletes one of them, so the rows left behind show
// that the cascade stops at the deleted build.
TEST_F(BuildsProject, DeletingABuildTakesItsStatusAndTagRows) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString a = Build(QStringLiteral("A"), QStringLiteral("html")), b = Build(QStringLiteral("B"), QStringLiteral("pdf"));
  XqvTags->CreateTag(QStringLiteral("Beta"));
  const QString draft = XqvStatus->CreateStatus();
  for (const QString& id : {a, b}) {
    ASSERT_TRUE(XqvBuildsTags->AssociateBuildWithTag(id, QStringLiteral("Beta")));
    // The tag chm was not created here, yet it can be associated, as it is one of the system tags.
    ASSERT_TRUE(XqvBuildsTags->AssociateBuildWithTag(id, QStringLiteral("chm")));
    ASSERT_TRUE(XqvBuildsStatus->AssociateBuildWithStatus(id, draft));
  }
  XqvBuilds->DeleteBuild(a);
  // Checked in memory first and then in the file, so a cascade that ran only on one side would
  // show.
  EXPECT_TRUE(XqvBuildsTags->GetTagsAssociatedWithBuild(a).isEmpty());
  EXPECT_TRUE(XqvBuildsStatus->GetStatusAssociatedWithBuild(a).isEmpty());
  SaveAndClose();
  EXPECT_EQ(Sql(file, QStringLiteral("select count(*) from builds where idbuilds in ('%1','%2')").arg(a, b)),
            QStringLiteral("1"));
  EXPECT_EQ(Sql(file, QStringLiteral("select idbuild||'|'||tagName from builds_tags order by tagName")),
            b + QStringLiteral("|Beta\n") + b + QStringLiteral("|chm"));
  // The whole table is selected without a condition, so a leftover row of A would add a second
  // line and fail the comparison.
  EXPECT_EQ(Sql(file, QStringLiteral("select idbuild||'|'||idstatus from builds_status")), b + QLatin1Char('|') + draft);
}

TEST_F(BuildsOutput, TheDefaultOutputStaysOneFolderBelowTheUserOutputFolder) {
  // The title becomes the file name once the accent and the colon are gone: "My Café: Guide" gives
  // "My Cafe Guide".
  XqvProjects->SetProjectTitle(QStringLiteral("My Café: Guide"));

  const QString web = Build(QStringLiteral("Web"), QStringLiteral("html"));
  XqvBuilds->SetBuildTemplate(web, QStringLiteral("ScrivaneTestWeb"));
  const QString out = options->GetOutputUserPath();
  ASSERT_TRUE(out.endsWith(QLatin1Char('/')));
  struct Case {
    const char* Name;
    const char* Template;
    QString Given, Expected;
  };
  // Without a given output the path is the user folder, a folder named after the build, the title
  // and the template's extension. A given output is trimmed and used as it is, but one of blanks
  // only counts as not given. In the name, leading dots, path parts and outer blanks are dropped,
  // so "..\\..\\etc" becomes "etc"; the name "/" leaves nothing, and the kind html takes its
  // place.
  const std::vector<Case> cases{
      {"Web", "ScrivaneTestWeb", QString(), out + QStringLiteral("Web/My Cafe Guide.html")},
      {"Web", "ScrivaneTestWeb", QStringLiteral("  /chosen/out.html "), QStringLiteral("/chosen/out.html")},
      {"Web", "NoSuchTemplate", QStringLiteral("   "), out + QStringLiteral("Web/My Cafe Guide.")},
      // A shared project cannot make the output leave the folder.
      {"../x", "ScrivaneTestWeb", QString(), out + QStringLiteral("x/My Cafe Guide.html")},
      {"..\\..\\etc", "ScrivaneTestWeb", QString(), out + QStringLiteral("etc/My Cafe Guide.html")},
      {".hidden", "ScrivaneTestWeb", QString(), out + QStringLiteral("hidden/My Cafe Guide.html")},
      {"/", "ScrivaneTestWeb", QString(), out + QStringLiteral("html/My Cafe Guide.html")},
      {"  Web site  ", "ScrivaneTestWeb", QString(), out + QStringLiteral("Web site/My Cafe Guide.html")},
  };
  // All cases reuse one build of kind html and overwrite its name and template. The last case
  // leaves ScrivaneTestWeb set, which the first check after the loop relies on.
  for (const Case& k : cases) {
    XqvBuilds->SetBuildName(web, QLatin1String(k.Name));
    XqvBuilds->SetBuildTemplate(web, QLatin1String(k.Template));
    EXPECT_EQ(XqvBuildsEx->GetValidBuildOutput(web, k.Given), k.Expected) << k.Name << " " << k.Template;
  }

  // The template or its kind's default.
  EXPECT_EQ(XqvBuildsEx->GetBuildTemplateOrDefault(web), QStringLiteral("ScrivaneTestWeb"));
  XqvBuilds->SetBuildTemplate(web, QString());
  // The default is asked for instead of written down, and checked for being non-empty first, so
  // that two empty names cannot pass as equal.
  const QString fallback = XqvTemplates->GetDefaultTemplateFor(QStringLiteral("html")).name;
  EXPECT_FALSE(fallback.isEmpty());
  EXPECT_EQ(XqvBuildsEx->GetBuildTemplateOrDefault(web), fallback);
  // A build without a kind has no default to fall back on, so the result stays empty.
  const QString bare = XqvBuilds->CreateBuild();
  EXPECT_TRUE(XqvBuildsEx->GetBuildTemplateOrDefault(bare).isEmpty());
}

TEST_F(BuildsInMemory, TagAndStatusAssociationsAndConditionLists) {
  XqvTags->CreateTag(QStringLiteral("Beta"));
  XqvTags->CreateTag(QStringLiteral("release"));
  const QString b = NewBuild(QStringLiteral("chm"));
  const QString draft = XqvStatus->CreateStatus();
  Add("status", {{"idstatus", QString::fromLatin1(kXqvBuiltInStatusId)}, {"caption", QStringLiteral("Complete")}});

  // Result tells whether the pair is in the wanted state afterwards, not whether a row changed.
  // The row counts carry that second part, and they add up from case to case.
  struct Assoc {
    const char* What;
    std::function<bool()> Run;
    bool Result;
    int TagRows, StatusRows;
  };
  // "beta" finds the tag "Beta" and makes row 1; "BETA" finds the same pair, so there is still one
  // row, and "HTML" makes the second. Dissociating is stricter: "BETA" does not equal the stored
  // "beta", so the call returns true and both rows stay. The status cases follow the same pattern
  // with the id in lower case.
  const std::vector<Assoc> associations{
      {"tag in another letter case", [&] { return XqvBuildsTags->AssociateBuildWithTag(b, QStringLiteral("beta")); }, true, 1, 0},
      {"the same pair again", [&] { return XqvBuildsTags->AssociateBuildWithTag(b, QStringLiteral("BETA")); }, true, 1, 0},
      {"a system tag", [&] { return XqvBuildsTags->AssociateBuildWithTag(b, QStringLiteral("HTML")); }, true, 2, 0},
      {"no such tag", [&] { return XqvBuildsTags->AssociateBuildWithTag(b, QStringLiteral("gamma")); }, false, 2, 0},
      {"no such build", [&] { return XqvBuildsTags->AssociateBuildWithTag(QStringLiteral("NOBUILD"), QStringLiteral("Beta")); },
       false, 2, 0},
      {"exact letter case to dissociate", [&] { return XqvBuildsTags->DissociateBuildFromTag(b, QStringLiteral("BETA")); },
       true, 2, 0},
      {"a status", [&] { return XqvBuildsStatus->AssociateBuildWithStatus(b, draft); }, true, 2, 1},
      {"the status again, lower case", [&] { return XqvBuildsStatus->AssociateBuildWithStatus(b, draft.toLower()); },
       true, 2, 1},
      {"no such status", [&] { return XqvBuildsStatus->AssociateBuildWithStatus(b, QStringLiteral("NOSTATUS")); }, false, 2, 1},
      {"status of no build", [&] { return XqvBuildsStatus->AssociateBuildWithStatus(QStringLiteral("NOBUILD"), draft); },
       false, 2, 1},
      {"dissociating nothing", [&] { return XqvBuildsStatus->DissociateBuildFromStatus(b, draft.toLower()); }, true, 2, 1},
  };
  for (const Assoc& a : associations) {
    EXPECT_EQ(a.Run(), a.Result) << a.What;
    EXPECT_EQ(Count("builds_tags"), a.TagRows) << a.What;
    EXPECT_EQ(Count("builds_status"), a.StatusRows) << a.What;
  }
  // The association keeps the spelling it was made with, "beta", and not that of the tag.
  EXPECT_EQ(XqvBuildsTags->GetTagsAssociatedWithBuild(b), (QStringList{QStringLiteral("beta"), QStringLiteral("HTML")}));
  EXPECT_TRUE(XqvBuildsTags->AreBuildAndTagAssociated(b.toLower(), QStringLiteral("Beta")));
  // Listing the builds of a tag compares exactly with the stored spelling, whereas the check for a
  // single pair above ignores letter case.
  EXPECT_EQ(XqvBuildsTags->GetBuildsAssociatedWithTag(QStringLiteral("beta")), QStringList{b});
  EXPECT_TRUE(XqvBuildsTags->GetBuildsAssociatedWithTag(QStringLiteral("Beta")).isEmpty());
  EXPECT_TRUE(XqvBuildsStatus->AreBuildAndStatusAssociated(b, draft.toLower()));
  EXPECT_EQ(XqvBuildsStatus->GetBuildsAssociatedWithStatus(draft), QStringList{b});
  XqvBuildsStatus->DissociateAllForStatus(draft);
  // "HTML" is spelled as stored, so its row goes and only the one for "beta" is left.
  XqvBuildsTags->DissociateAllForTag(QStringLiteral("HTML"));
  EXPECT_EQ(Count("builds_status"), 0);
  EXPECT_EQ(Count("builds_tags"), 1);

  // Condition lists: names added upper-cased, compared without letter case.
  TXqvBuildsTagsEx& ex = *XqvBuildsTagsEx;
  // All steps work on this one list through its pointer, so each begins with what the step before
  // left.
  QStringList list;
  const QStringList all = XqvTags->GetTagListAll();
  // Result is true when the list changed; the invert and reset steps return nothing themselves, so
  // their lambdas supply a fixed true.
  struct Step {
    const char* What;
    std::function<bool()> Run;
    bool Result;
    QStringList After;
  };
  // Inverting the empty list gives every tag in its own spelling, and inverting that gives none.
  // Reset fills the list with all tags again, whatever it held.
  const std::vector<Step> steps{
      {"add an existing tag", [&] { return ex.ConditionAdd(QStringLiteral("beta"), &list); }, true, {QStringLiteral("BETA")}},
      {"add it again", [&] { return ex.ConditionAdd(QStringLiteral("Beta"), &list); }, false, {QStringLiteral("BETA")}},
      {"add no tag", [&] { return ex.ConditionAdd(QStringLiteral("gamma"), &list); }, false, {QStringLiteral("BETA")}},
      {"remove it", [&] { return ex.ConditionRemove(QStringLiteral("beta"), &list); }, true, {}},
      {"remove it again", [&] { return ex.ConditionRemove(QStringLiteral("beta"), &list); }, false, {}},
      {"invert the empty list", [&] { ex.ConditionInvert(&list); return true; }, true, all},
      {"invert every tag", [&] { ex.ConditionInvert(&list); return true; }, true, {}},
      {"reset", [&] { ex.ConditionReset(&list); return true; }, true, all},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.Run(), s.Result) << s.What;
    EXPECT_EQ(list, s.After) << s.What;
  }
  EXPECT_TRUE(all.contains(QStringLiteral("qthelp")));
  EXPECT_TRUE(all.contains(QStringLiteral("Beta")));
  // A null list is accepted by all four calls: adding and removing report false, the other two
  // simply return.
  EXPECT_FALSE(ex.ConditionAdd(QStringLiteral("beta"), nullptr));
  ex.ConditionInvert(nullptr);
  ex.ConditionReset(nullptr);
  EXPECT_FALSE(ex.ConditionRemove(QStringLiteral("beta"), nullptr));
}

// Sets up five builds and four topics so that tags and status are judged apart: a topic may pass
// one filter of a build and fail the other.
TEST_F(BuildsInMemory, TheTagAndStatusFiltersOfABuild) {
  XqvTags->CreateTag(QStringLiteral("beta"));
  XqvTags->CreateTag(QStringLiteral("release"));
  Add("status", {{"idstatus", QString::fromLatin1(kXqvBuiltInStatusId)}, {"caption", QStringLiteral("Complete")}});
  const QString draft = XqvStatus->CreateStatus(), gone = XqvStatus->CreateStatus();
  const QString release = NewBuild(QStringLiteral("html")), chm = NewBuild(QStringLiteral("chm")),
                plain = NewBuild(QStringLiteral("pdf")), drafts = NewBuild(QStringLiteral("html")),
                complete = NewBuild(QStringLiteral("html"));
  XqvBuildsTags->AssociateBuildWithTag(release, QStringLiteral("release"));
  XqvBuildsTags->AssociateBuildWithTag(chm, QStringLiteral("release"));
  XqvBuildsStatus->AssociateBuildWithStatus(drafts, draft);
  // The status has to be associated while it still exists, since a status that is not found is
  // refused.
  XqvBuildsStatus->AssociateBuildWithStatus(drafts, gone);
  XqvBuildsStatus->AssociateBuildWithStatus(complete, QString::fromLatin1(kXqvBuiltInStatusId));

  struct TopicDef {
    const char* Id;
    QStringList Tags;
    QString Status;
  };
  // UNTAGGED keeps both an empty tag list and no status. "CHM" is written in capitals while the
  // build's kind is "chm", so the match between them must ignore letter case.
  const std::vector<TopicDef> topics{
      {"UNTAGGED", {}, QString()},
      {"BETA", {QStringLiteral("beta")}, draft},
      {"BETACHM", {QStringLiteral("beta"), QStringLiteral("CHM")}, gone},
      {"PDFONLY", {QStringLiteral("pdf")}, QString::fromLatin1(kXqvBuiltInStatusId)},
  };
  for (const TopicDef& d : topics) {
    Topic(QLatin1String(d.Id), PT);
    for (const QString& tag : d.Tags) ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(QLatin1String(d.Id), tag));
    if (!d.Status.isEmpty()) XqvTopics->SetTopicStatusId(QLatin1String(d.Id), d.Status);
  }
  // The topic of a status deleted after it was given counts as complete.
  ASSERT_TRUE(XqvStatus->DeleteStatus(gone));
  ASSERT_EQ(XqvTopics->GetTopicStatusId(QStringLiteral("BETACHM")), gone);

  struct Case {
    const char* Topic;
    QString Build;
    bool Tags, Status;
  };
  // BETACHM carries beta and CHM; the build chm has the tag release and its own kind, and the kind
  // is enough to match. A build without any status, such as release, takes topics of every status.
  // UNTAGGED fails for drafts because no status counts as the built-in one, while the project
  // topic passes the same build. An unknown topic and build pass both filters.
  const std::vector<Case> cases{
      {"UNTAGGED", release, true, true},  // an untagged topic is in every build
      {"BETA", release, false, true},     // its only tag is not the build's
      {"BETACHM", release, false, true},
      {"BETACHM", chm, true, true},       // it also carries the build's kind
      {"PDFONLY", plain, true, true},     // a build without tags: untagged and its kind
      {"PDFONLY", release, false, true},
      {"BETA", plain, false, true},
      {"UNTAGGED", drafts, true, false},  // no status: the built-in one
      {"BETA", drafts, false, true},
      {"BETACHM", drafts, false, false},  // the deleted status matches no topic
      {"BETACHM", complete, false, true},
      {"PDFONLY", complete, false, true},
      {"BETA", complete, false, false},
      {"923BBCA384CB4BD1B935C8C7AA8AB7CC", drafts, true, true},  // the project topic
      {"NOSUCHTOPIC", QStringLiteral("NOSUCHBUILD"), true, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(XqvBuildsTagsEx->IsTopicIncludedInBuild(QLatin1String(k.Topic), k.Build), k.Tags) << k.Topic;
    EXPECT_EQ(XqvBuildsStatusEx->IsTopicIncludedInBuild(QLatin1String(k.Topic), k.Build), k.Status) << k.Topic;
  }
}
