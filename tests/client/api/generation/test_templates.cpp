// The template catalogue over two template roots: an upper-case kind folder,
// a folder of no kind, a template without "template.info", a user template
// shadowing a system one, parents named exactly and in other letter case,
// categories and defaults, as one table; then copy-and-merge of a parent and
// its child, judged by diff and by Python's configparser.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include "../XqvFakeGenerator.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Di.h"
#include "XqvFakeOptions.h"
#include "XqvTestSupport.h"
#include "u_Cli_Func_Templates.h"

namespace {

// One options object for the whole program, as the container holds it.
TXqvFakeOptions& Options() {
  static const std::shared_ptr<TXqvFakeOptions> options = [] {
    auto o = std::make_shared<TXqvFakeOptions>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvCliOptionsSettings>(o);
    // The kind's generator class adds its own variable ("HideToc").
    XqvRegisterGeneratorClass(QStringLiteral("html"), &TXqvGeneratorClassOf<TXqvFakeGenerator>::Instance());
    return o;
  }();
  return *options;
}

void Write(const QString& aPath, const QByteArray& aText) {
  QDir().mkpath(QFileInfo(aPath).absolutePath());
  xqvtest::writeFile(aPath, aText);
}

class Templates : public ::testing::Test {
 protected:
  void SetUp() override {
    S = sys.path() + QLatin1Char('/');
    U = user.path() + QLatin1Char('/');
    Write(S + "HTML/default/template.info",
          "[config]\nname=Default\ncategory=Web\nextension=.html\n"
          "[var_Colour]\nname=Colour\nkind=color\ndefault=FF0000\nname.de=Farbe\n"
          "[VAR_Title]\nname=Title\ndescription=The page title\nkind=string\ndefault=Help\n");
    Write(S + "HTML/default/index.pas.html", "parent index");
    Write(S + "HTML/default/assets/site.css", "parent css");
    Write(S + "HTML/default/.svn/entries", "svn");
    QDir().mkpath(S + "HTML/bare");
    QDir().mkpath(S + "HTML/.hidden");
    Write(S + "notakind/x/template.info", "[config]\nname=X\n");
    Write(S + "pdf/aaa/template.info", "[config]\nname=Aaa\n");
    QDir().mkpath(S + "pdf/c-consts");
    Write(U + "HTML/zz-mine/template.info", "[config]\nname=Default\ncategory=Web\n");
    Write(U + "HTML/child/template.info",
          "[config]\nname=Child\ninherits=Default\n"
          "[var_Title]\nname=Title\nkind=string\ndefault=Child help\n[var_Extra]\nname=Extra\nkind=int\ndefault=x\n");
    Write(U + "HTML/child/index.pas.html", "child index");
    Write(U + "HTML/child/topic.pas.html", "child topic");
    Write(U + "HTML/lower/template.info", "[config]\nname=Lower\ninherits=DEFAULT\n");
    Write(U + "HTML/themed/template.info", "[config]\nname=Themed\ncategory=bare\n");
    Write(U + "notakind/y/template.info", "[config]\nname=Y\n");
    QDir().mkpath(U + "word/aaa");
    QDir().mkpath(U + "word/bbb");
    Options().TemplatesSystem = S;
    Options().TemplatesUser = U;
    catalogue = std::make_unique<TXqvTemplates>();
    XqvTemplates = catalogue.get();
  }
  void TearDown() override {
    XqvTemplates = nullptr;
    catalogue.reset();
  }
  static QStringList Ids(const TXqvTemplateVariableInfoArray& aVariables) {
    QStringList r;
    for (const auto& v : aVariables) r << v.id;
    return r;
  }
  static QString Tree(const TXqvTemplateHierarchyArray& aNodes) {
    QStringList r;
    for (const auto& n : aNodes) r << (n.subtemplates.empty() ? n.name : n.name + QLatin1Char('(') + Tree(n.subtemplates) + QLatin1Char(')'));
    return r.join(QLatin1Char(' '));
  }
  xqvtest::TempDir sys, user, out;
  QString S, U;
  std::unique_ptr<TXqvTemplates> catalogue;
};

}  // namespace

TEST_F(Templates, ListVariablesHierarchyAndDefaults) {
  const struct {
    const char* Name;
    const char* Kind;
    bool Standard;
    const char* Category;
    QString Folder;
    QStringList Variables;
  } expected[] = {
      {"bare", "HTML", true, "", S + "HTML/bare", {}},
      {"Default", "HTML", true, "Web", S + "HTML/default", {"Colour", "HideToc", "Title"}},
      {"Child", "HTML", false, "", U + "HTML/child", {"Colour", "Extra", "HideToc", "Title"}},
      {"Lower", "HTML", false, "", U + "HTML/lower", {"HideToc"}},  // parent named in other case: no merge
      {"Themed", "HTML", false, "bare", U + "HTML/themed", {"HideToc"}},
      {"Default", "HTML", false, "Web", U + "HTML/zz-mine", {"HideToc"}},
      {"Aaa", "pdf", true, "", S + "pdf/aaa", {}},
      {"c-consts", "pdf", true, "", S + "pdf/c-consts", {}},
      {"aaa", "word", false, "", U + "word/aaa", {}},
      {"bbb", "word", false, "", U + "word/bbb", {}},
  };
  const TXqvTemplateInfoArray& list = catalogue->GetTemplateList();
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list[i].name, QLatin1String(expected[i].Name));
    EXPECT_EQ(list[i].kind, QLatin1String(expected[i].Kind));
    EXPECT_EQ(list[i].standard, expected[i].Standard);
    EXPECT_EQ(list[i].category, QLatin1String(expected[i].Category));
    EXPECT_EQ(list[i].folder, expected[i].Folder);
    EXPECT_EQ(Ids(list[i].variables), expected[i].Variables);
  }
  // Sections and keys in any case; translations default to the plain text.
  const TXqvTemplateInfo& parent = list[1];
  EXPECT_EQ(parent.extension, QStringLiteral(".html"));
  EXPECT_EQ(parent.variables[0].name_de, QStringLiteral("Farbe"));
  EXPECT_EQ(parent.variables[0].name_fr, QStringLiteral("Colour"));
  EXPECT_EQ(parent.variables[2].description_es, QStringLiteral("The page title"));
  // The child's own value wins; the parent's list stays as it was.
  EXPECT_EQ(list[2].variables[3].default_, QStringLiteral("Child help"));
  EXPECT_EQ(parent.variables[2].default_, QStringLiteral("Help"));

  EXPECT_EQ(Tree(catalogue->GetTemplateCategoryHierarchy()),
            QStringLiteral("Aaa aaa bare(Themed) bbb c-consts Child Lower Web(Default Default)"));
  EXPECT_EQ(catalogue->GetTemplateCategoryHierarchy().back().kind, QStringLiteral("HTML"));

  // Look-ups: by name within a kind (the system template first), defaults by
  // folder name, else the kind's first template, else nothing.
  EXPECT_TRUE(catalogue->GetTemplateFromName(QStringLiteral("DEFAULT"), QStringLiteral("html")).standard);
  EXPECT_TRUE(catalogue->GetTemplateFromName(QStringLiteral("Default"), QStringLiteral("pdf")).name.isEmpty());
  const struct {
    const char* Kind;
    QString Folder;
  } defaults[] = {{"html", S + "HTML/default"}, {"PDF", S + "pdf/c-consts"}, {"word", U + "word/aaa"}, {"epub", QString()}};
  for (const auto& d : defaults) EXPECT_EQ(catalogue->GetDefaultTemplateFor(QLatin1String(d.Kind)).folder, d.Folder) << d.Kind;

  TXqvTemplatesEx ex;
  EXPECT_EQ(ex.GetTemplateInfoFromPath(S + "HTML/default/").name, QStringLiteral("Default"));
  EXPECT_EQ(ex.GetTemplateKindFromPath(U + "word/bbb"), QStringLiteral("word"));
  EXPECT_TRUE(ex.GetTemplateInfoFromPath(S + "html/default").name.isEmpty());
  EXPECT_EQ(ex.GetTemplateRawNameFromPath(S + "HTML/default/"), QStringLiteral("default"));
  EXPECT_EQ(ex.GetTemplateRawNameFromPath(QStringLiteral("default")), QStringLiteral("default"));
  EXPECT_TRUE(ex.GetTemplateRawNameFromPath(QString()).isEmpty());

  // A new user folder is scanned at once; one that is gone contributes
  // nothing.
  Options().SetTemplatesUserPath(out.file(QStringLiteral("missing/")));
  EXPECT_EQ(catalogue->GetTemplateList().size(), 4u);
}

// Kinds are read when first asked about; the answers must be those of a
// complete scan whatever the order of the questions. A second kind folder of
// the same kind in other letter case ("html" beside "HTML") is one kind: its
// template inherits from the other folder's parent.
TEST_F(Templates, AnswersBeforeTheWholeListMatchACompleteScan) {
  Write(U + "html/mixed/template.info", "[config]\nname=Mixed\ninherits=Default\n[var_Own]\nname=Own\n");
  auto text = [](const TXqvTemplateInfo& t) {
    QStringList vars;
    for (const auto& v : t.variables) vars << v.id + QLatin1Char('=') + v.default_;
    return QStringList{t.name, t.kind, t.folder, t.standard ? "std" : "user", t.category, t.extension, t.inherits,
                       vars.join(QLatin1Char(','))}
        .join(QLatin1Char('|'));
  };
  const QString noFolder = S + "html/default";  // the kind folder is "HTML": no template there
  auto ask = [&](const TXqvTemplates& c) {
    TXqvTemplatesEx ex;
    return QStringList{text(c.GetDefaultTemplateFor(QStringLiteral("word"))),
                       text(ex.GetTemplateInfoFromPath(S + "pdf/c-consts/")),
                       text(c.GetTemplateFromName(QStringLiteral("mixed"), QStringLiteral("Html"))),
                       text(c.GetTemplateFromName(QStringLiteral("child"), QStringLiteral("HTML"))),
                       text(ex.GetTemplateInfoFromPath(U + "html/mixed")),
                       text(ex.GetTemplateInfoFromPath(noFolder)),
                       text(c.GetDefaultTemplateFor(QStringLiteral("epub"))),
                       text(ex.GetTemplateInfoFromPath(S + "notakind/x"))};
  };
  TXqvTemplates onDemand;
  XqvTemplates = &onDemand;
  const QStringList early = ask(onDemand);
  QStringList earlyList;
  for (const auto& t : onDemand.GetTemplateList()) earlyList << text(t);
  const QString earlyTree = Tree(onDemand.GetTemplateCategoryHierarchy());

  onDemand.UpdateTemplateList();
  EXPECT_EQ(early, ask(onDemand));
  QStringList list;
  for (const auto& t : onDemand.GetTemplateList()) list << text(t);
  EXPECT_EQ(earlyList, list);
  EXPECT_EQ(earlyTree, Tree(onDemand.GetTemplateCategoryHierarchy()));
  // The merge reached across the two folders, and the list keeps the kind
  // folders' order: "HTML" (system, then user), "pdf", then "html", "word".
  EXPECT_TRUE(early[2].startsWith(QStringLiteral("Mixed|html|") + U + "html/mixed|user|||Default|Colour=FF0000,HideToc="))
      << early[2].toStdString();
  EXPECT_TRUE(early[2].endsWith(QStringLiteral(",Own=,Title=Help"))) << early[2].toStdString();
  ASSERT_EQ(list.size(), 11);
  EXPECT_TRUE(list[8].startsWith(QStringLiteral("Mixed|html|")));
  XqvTemplates = catalogue.get();
}

TEST_F(Templates, CopyAndMergeAParentAndThenItsChild) {
  XQV_REQUIRE_TOOL("diff");
  XQV_REQUIRE_TOOL("python3");
  TXqvTemplatesEx ex;
  const QString merged = out.file(QStringLiteral("merged"));
  const TXqvTemplateInfo child = catalogue->GetTemplateFromName(QStringLiteral("Child"), QStringLiteral("html"));
  ASSERT_TRUE(ex.CopyAndMergeTemplateToFolder(catalogue->GetTemplateFromName(child.inherits, child.kind), merged));
  ASSERT_TRUE(ex.CopyAndMergeTemplateToFolder(child, merged));

  const QString expected = out.file(QStringLiteral("expected"));
  Write(expected + "/index.pas.html", "child index");
  Write(expected + "/topic.pas.html", "child topic");
  Write(expected + "/assets/site.css", "parent css");
  const auto diff = xqvtest::runProcess(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-x"),
                                                                 QStringLiteral("template.info"), expected, merged});
  EXPECT_EQ(diff.exitCode, 0) << diff.out.toStdString();

  const auto py = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import configparser,sys\n"
                      "c=configparser.ConfigParser(interpolation=None)\n"
                      "c.read(sys.argv[1], encoding='utf-8')\n"
                      "print(c['config']['name'], c['config']['category'], c['config']['inherits'], sep='|')\n"
                      "print(c['var_Colour']['kind'], c['VAR_Title']['default'], c['var_Extra']['kind'], sep='|')\n"),
       merged + QStringLiteral("/template.info")});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(py.out), QStringLiteral("Child|Web|Default\ncolor|Child help|int\n"));

  // A template folder that is gone: false, and the running generation's log
  // says why.
  TXqvFakeGenerator generator;
  TXqvCurrentGeneratorScope running(&generator);
  TXqvTemplateInfo gone = child;
  gone.folder = out.file(QStringLiteral("gone"));
  EXPECT_FALSE(ex.CopyAndMergeTemplateToFolder(gone, out.file(QStringLiteral("other"))));
  ASSERT_EQ(generator.Lines.size(), 1);
  EXPECT_TRUE(generator.Lines[0].startsWith(QStringLiteral("4 An exception occurred: [ EInOutError: ")));
}

TEST_F(Templates, AnUnreadableInfoFileStopsARescanButNotTheStart) {
  const QString info = U + "HTML/lower/template.info";
  const xqvtest::TUnprivileged nobody({S, U});
  ASSERT_TRUE(nobody.ok()) << nobody.error().toStdString();
  ASSERT_TRUE(QFile::setPermissions(info, QFileDevice::WriteOwner));
  std::unique_ptr<TXqvTemplates> started;
  ASSERT_NO_THROW(started = std::make_unique<TXqvTemplates>());
  // The templates before it in list order are there.
  ASSERT_EQ(started->GetTemplateList().size(), 4u);
  EXPECT_EQ(started->GetTemplateList().back().name, QStringLiteral("lower"));
  EXPECT_THROW(started->UpdateTemplateList(), EInOutError);
  QFile::setPermissions(info, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(ProgramTemplates, EachStandardTemplateHasACaptionOfItsOwn) {
  // The program's own templates as the build installs them beside it: the
  // lists show each by its name, so no two may share one.
  Options().TemplatesSystem = QDir(xqvtest::binDir()).filePath(QStringLiteral("Templates")) + QLatin1Char('/');
  xqvtest::TempDir none;
  Options().TemplatesUser = none.path() + QLatin1Char('/');
  TXqvTemplates catalogue;
  QMap<QString, QStringList> kindsOfName;
  for (const TXqvTemplateInfo& t : catalogue.GetTemplateList()) {
    EXPECT_TRUE(t.standard) << t.name.toStdString();
    kindsOfName[t.name.toLower()] << t.kind;
  }
  EXPECT_GE(kindsOfName.size(), 9);
  for (auto it = kindsOfName.cbegin(); it != kindsOfName.cend(); ++it)
    EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(QLatin1Char(' ')).toStdString();
}
