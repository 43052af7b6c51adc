// Generation support on a project made by the real server library: the build
// meta masks and overrides, template variables read for a build, the system
// variables in the project's language, their captions against the rows a
// new project holds, and the recent lists an open fills in Program.ini.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Types.BuiltInLibraryItems.h"
#include "XqvFakeGenerator.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Xqv_Variables.h"

namespace {

template <class I>
void Ensure(void (*aRegister)(xqv::di::Container&)) {
  if (!xqv::di::GlobalContainer().IsRegistered<I>()) aRegister(xqv::di::GlobalContainer());
}

class GenerationSupport : public ::testing::Test {
 protected:
  // The services go into the container before the data connection is made, and the connection must
  // exist before XqvProjects is used, since that pointer is null without one. If the new project
  // gets no id, the ASSERT ends SetUp; googletest then skips the test body but still runs
  // TearDown.
  void SetUp() override {
    Ensure<IXqvCliServiceEvents>(RegisterServiceEvents);
    Ensure<IXqvCliServiceUtils>(RegisterServiceUtils);
    Ensure<IXqvCliServiceStrings>(RegisterServiceStrings);
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("book.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
  }
  // The clock hook is shared by the whole process, so a fixed date left in it would reach later
  // tests. The connection is released while the temporary folder with the project still exists,
  // because the members are destroyed after TearDown.
  void TearDown() override {
    XqvSystemVariablesClock() = nullptr;
    m.reset();
  }
  // Empties the key (an empty value means no override).
  void Meta(const char* aKey, const QString& aValue) {
    XqvBuildsMeta->SetItemMetaStringValue(Build, QLatin1String(aKey), aValue);
  }
  // These tests create no build under this id. Meta values are simply stored and read back by it.
  const QString Build = QStringLiteral("B0000000000000000000000000000001");
  xqvtest::TempDir dir;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
};

}  // namespace

TEST_F(GenerationSupport, HtmlHelpWindowMasks) {
  const char* buttons[] = {"WinBtnShowHideVisible", "WinBtnLocateVisible", "WinBtnPreviousVisible",
                           "WinBtnNextVisible",     "WinBtnStopVisible",   "WinBtnRefreshVisible",
                           "WinBtnHomeVisible",     "WinBtnPrintVisible",  "WinBtnOptionsVisible",
                           "WinBtnJump1Visible",    "WinBtnJump2Visible"};
  // With no key stored, each button takes its own default. 0x304E has six bits set, so six of the
  // eleven buttons start visible.
  EXPECT_EQ(XqvBuildsMetaEx->GetChmButtonVisibilityHex(Build), QStringLiteral("0x304E"));
  EXPECT_EQ(XqvBuildsMetaEx->GetChmNavigationPaneStyleHex(Build), QStringLiteral("0x61520"));
  for (const char* key : buttons) Meta(key, QStringLiteral("-1"));
  // "-1" reads as true. All eleven keys on give 0xC387E, which has eleven bits set, among them the
  // six of the default.
  EXPECT_EQ(XqvBuildsMetaEx->GetChmButtonVisibilityHex(Build), QStringLiteral("0xC387E"));
  for (const char* key : {"WinPosSave", "WinTabSearchVisible", "WinTabFavoriteVisible", "WinBtnCaptionVisible"})
    Meta(key, QStringLiteral("0"));
  // Three bits of the default go (0x40000, 0x1000 and 0x400) while 0x40 appears: 0x61520 - 0x41400
  // + 0x40 = 0x20160. Switching a key off can therefore set a bit, and a plain OR over the enabled
  // keys would give a wrong mask.
  EXPECT_EQ(XqvBuildsMetaEx->GetChmNavigationPaneStyleHex(Build), QStringLiteral("0x20160"));
  // "True" and "1" read as true; text without a Boolean meaning as the default.
  for (const char* key : buttons) Meta(key, QString());
  Meta("WinBtnStopVisible", QStringLiteral("True"));
  Meta("WinBtnRefreshVisible", QStringLiteral("1"));
  Meta("WinBtnHomeVisible", QStringLiteral("abc"));
  // Stop and Refresh are off by default, so turning them on adds 0x30 to 0x304E. The text "abc"
  // leaves Home at its default instead of hiding it.
  EXPECT_EQ(XqvBuildsMetaEx->GetChmButtonVisibilityHex(Build), QStringLiteral("0x307E"));
  // An empty build id finds none of the keys just stored for Build and gets the defaults.
  EXPECT_TRUE(XqvBuildsMetaEx->GetChmButtonVisibilityHex(QString()) == QStringLiteral("0x304E"));
}

TEST_F(GenerationSupport, ProjectOverridesWithAndWithoutTheProjectsValues) {
  TXqvProjectSettings project;
  project.Title = QStringLiteral("The Book");
  project.Author = QStringLiteral("Ann");
  project.Version = QStringLiteral("2.0");
  project.Language = 1036;
  XqvProjectsEx->SetProjectSettings(project);
  project = XqvProjectsEx->GetProjectSettings();

  // The flag decides what a field without an override shows. With false it stays recognisable as
  // unset, by an empty text or by -1 for the two numbers; with true the project's own value fills
  // the gap.
  TXqvProjectSettings none = XqvBuildsMetaEx->GetProjectSettingsOverrides(Build, false);
  EXPECT_TRUE(none.Title.isEmpty() && none.Author.isEmpty() && none.Comment.isEmpty());
  EXPECT_EQ(none.Language, -1);
  EXPECT_EQ(none.Charset, -1);
  TXqvProjectSettings withProject = XqvBuildsMetaEx->GetProjectSettingsOverrides(Build, true);
  EXPECT_EQ(withProject.Author, QStringLiteral("Ann"));
  EXPECT_EQ(withProject.Language, 1036);

  // Starting from the unset record means that just two fields carry an override. The empty texts
  // and the -1 of Charset are taken as "no override", so Author and Title still come from the
  // project below.
  TXqvProjectSettings overrides = none;
  overrides.Language = 1031;
  overrides.Version = QStringLiteral("  ");  // blanks are an override
  XqvBuildsMetaEx->SetProjectSettingsOverrides(Build, overrides);
  withProject = XqvBuildsMetaEx->GetProjectSettingsOverrides(Build, true);
  EXPECT_EQ(withProject.Author, QStringLiteral("Ann"));
  EXPECT_EQ(withProject.Title, QStringLiteral("The Book"));
  EXPECT_EQ(withProject.Version, QStringLiteral("  "));
  EXPECT_EQ(withProject.Language, 1031);
  EXPECT_EQ(XqvBuildsMetaEx->GetProjectSettingsOverrides(Build, false).Charset, -1);
  XqvBuildsMetaEx->ResetProjectSettingsOverrides(Build);
  EXPECT_EQ(XqvBuildsMetaEx->GetProjectSettingsOverrides(Build, true).Version, QStringLiteral("2.0"));
  // Reset empties the values but removes no rows. A row that exists is therefore no proof of an
  // override; the value has to be looked at.
  EXPECT_EQ(XqvBuildsMeta->ListAllKeyValuesForItemId(Build).size(), 9);  // the keys stay

  const TXqvProjectDateTimeFormat formats = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  TXqvProjectDateTimeFormat f;
  f.MonthLong = QStringLiteral("mmm");
  // Fields fall back one by one: f fills in MonthLong alone, so Date still equals the project's
  // pattern with true and is empty with false.
  XqvBuildsMetaEx->SetProjectDateTimeOverrides(Build, f);
  EXPECT_EQ(XqvBuildsMetaEx->GetProjectDateTimeFormatOverrides(Build, true).MonthLong, QStringLiteral("mmm"));
  EXPECT_EQ(XqvBuildsMetaEx->GetProjectDateTimeFormatOverrides(Build, true).Date, formats.Date);
  EXPECT_TRUE(XqvBuildsMetaEx->GetProjectDateTimeFormatOverrides(Build, false).Date.isEmpty());
  XqvBuildsMetaEx->ResetProjectDateTimeFormatOverrides(Build);
  const TXqvProjectDateTimeFormat back = XqvBuildsMetaEx->GetProjectDateTimeFormatOverrides(Build, true);
  EXPECT_EQ(back.MonthLong, formats.MonthLong);
  EXPECT_EQ(back.CurrentDateTime, formats.CurrentDateTime);
}

TEST_F(GenerationSupport, TemplateVariablesForTheCurrentBuild) {
  TXqvTemplateInfo t;
  // The default is plain text for every kind. It is converted when the value is asked for, so a
  // default that does not fit its kind, such as "x" for an int, shows up there and not here.
  auto add = [&t](const char* anId, const char* aKind, const char* aDefault) {
    TXqvTemplateVariableInfo v;
    v.id = QLatin1String(anId);
    v.kind = QLatin1String(aKind);
    v.default_ = QLatin1String(aDefault);
    t.variables.push_back(v);
  };
  add("Title", "string", "Help");
  add("Pic", "libpicture", "");
  add("Count", "int", "x");
  add("Count2", "int", "7");
  add("Flag", "bool", "");
  add("Flag2", "bool", "False");
  add("Colour", "color", "#FF8000");
  add("Mode", "Int", "5");
  TXqvGeneratorInfo info;
  info.SetTemplateInfo(t);
  info.SetCurrentBuildId(Build);
  // Title has a value under the prefixed key alone, so asking for the bare id misses it and gives
  // "Help". Count2 and Flag2 are stored under their bare ids and win over the defaults 7 and
  // False. Unknown has a stored value but no declared variable.
  Meta("var_title", QStringLiteral("Mine"));
  Meta("Count2", QStringLiteral("42"));
  Meta("Flag2", QStringLiteral("-1"));
  Meta("Unknown", QStringLiteral("stored"));
  // Expected fixes the type of the answer as well as its value. A colour comes back with red in
  // the lowest byte: #FF8000 has red FF, green 80 and blue 00, which gives 0x000080FF. Kinds are
  // matched with their letter case, so "Int" yields an empty string and not 5, whereas an
  // undeclared variable yields an invalid QVariant.
  const struct {
    const char* Ask;
    QVariant Expected;
  } cases[] = {
      {"Title", QStringLiteral("Help")},       // the bare id: its own key, unset
      {"var_title", QStringLiteral("Mine")},   // the prefixed name: the key as written
      {"VAR_TITLE", QStringLiteral("Mine")},
      {"pic", QString()},
      {"Count", 0},                            // default not a number
      {"count2", 42},
      {"Flag", true},                          // empty default
      {"Flag2", true},
      {"Colour", int(0x000080FF)},
      {"Mode", QString()},                     // a kind in other letter case
      {"Unknown", QVariant()},                 // no such variable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ask);
    const QVariant v = info.GetCustomSettingValue(QLatin1String(c.Ask));
    // The type needs its own check, because QVariant compares numeric types by value: true and 1
    // would count as equal in the check that follows.
    EXPECT_EQ(v.typeId(), c.Expected.typeId());
    EXPECT_EQ(v, c.Expected);
  }
}

TEST_F(GenerationSupport, SystemVariablesInTheProjectsLanguage) {
  XQV_REQUIRE_TOOL("sqlite3");
  // 15 March 2026 is a Sunday, so the names and years below have fixed answers. The hook replaces
  // the real time until TearDown clears it.
  XqvSystemVariablesClock() = [] { return QDateTime(QDate(2026, 3, 15), QTime(10, 20, 30)); };
  XqvProjects->SetProjectLanguage(1031);
  XqvProjects->SetProjectTitle(QStringLiteral("Handbuch"));
  auto value = [](const char* anId) { return GetSystemVariableValue(QLatin1String(anId)); };
  EXPECT_EQ(value("D0BCC520090046CB9857363166EEB75C"), QLocale(QLocale::German).monthName(3));  // Month - long
  // The check above asks QLocale on both sides and would pass even if no German names were
  // available. The literal rules that out.
  EXPECT_EQ(value("D0BCC520090046CB9857363166EEB75C"), QStringLiteral("März"));
  EXPECT_EQ(value("09911E0E49C44D75A706105FB8797E5A"), QStringLiteral("2026"));  // Year - long
  EXPECT_EQ(value("7F954CA9E198407099F1CF5A85D20F09"), QStringLiteral("26"));    // Year
  EXPECT_EQ(value("476707ED1F624EE48FF896D15DD5211A"), QStringLiteral("Sonntag"));
  EXPECT_EQ(value(kXqvSysVarProjectTitle), QStringLiteral("Handbuch"));
  // Empty text is a regular answer for these two, distinct from the "error" that a failed
  // computation gives.
  EXPECT_TRUE(value(kXqvSysVarCurrentPageNumber).isEmpty());
  EXPECT_TRUE(value(kXqvSysVarTotalNumberOfPages).isEmpty());
  // An id in lower case is none of them.
  const QString lower = QString::fromLatin1(kXqvSysVarProjectTitle).toLower();
  EXPECT_FALSE(IsSystemVariableId(lower));
  EXPECT_TRUE(GetSystemVariableValue(lower).isEmpty());
  EXPECT_TRUE(GetBuiltInLibraryFolderCaption(lower).isEmpty());

  // "Topic Title": the topic selected in the interface, and during a
  // generation the topic being generated.
  const QString selected = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(selected, QStringLiteral("Selected"));
  const QString generated = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(generated, QStringLiteral("Generated"));
  // A subscriber hands the table back through the reference argument. The pointer stays null if
  // nobody answers, hence the ASSERT before it is used.
  TXqvMemDataTable* ui = nullptr;
  xqv::di::GlobalContainer().Resolve<IXqvCliServiceEvents>()->OnDataTableNeeded().Invoke(QStringLiteral("topics"), true, ui);
  ASSERT_TRUE(ui);
  ASSERT_TRUE(ui->Locate(QStringLiteral("idtopics"), {selected}));
  // The two sources now differ: the interface table stands on one topic and the current topic is
  // the other. With no generator running, the current topic must be ignored.
  XqvTopics->SetCurrentTopic(generated);
  EXPECT_EQ(value(kXqvSysVarTopicTitle), QStringLiteral("Selected"));
  {
    TXqvFakeGenerator generator;
    // The scope makes this generator the current one until the block ends, and during that time
    // the topic given to SetCurrentTopic counts. It is declared after the generator, so it is
    // destroyed first.
    TXqvCurrentGeneratorScope running(&generator);
    EXPECT_EQ(value(kXqvSysVarTopicTitle), QStringLiteral("Generated"));
  }

  // Editing a built-in item restores its caption.
  TXqvMemDataTable& items = *m->DoGetTable_API(QStringLiteral("libraryitems"));
  ASSERT_TRUE(items.Locate(QStringLiteral("idlibraryitems"), {QString::fromLatin1(kXqvSysVarTopicTitle)}));
  items.Edit();
  items.SetValue(QStringLiteral("caption"), QStringLiteral("Mine"));
  items.Post();
  // The caption comes back in English although the project's language is 1031, so it is a fixed
  // text and not a translated one.
  EXPECT_EQ(items.AsString(QStringLiteral("caption")), QStringLiteral("Topic Title"));

  // The captions are those of the rows a new project holds.
  XqvProjects->CloseProject();
  // The rows are read in rowid order and compared as a list, so the file must hold the built-in
  // items in the order of XqvBuiltInLibraryItems, not merely the same set.
  const auto rows = xqvtest::runProcess(
      QStringLiteral("sqlite3"),
      {file, QStringLiteral("SELECT idlibraryitems||'|'||caption FROM libraryitems WHERE kind=4 ORDER BY rowid")});
  QStringList expected;
  for (const TXqvBuiltInLibraryItem& item : XqvBuiltInLibraryItems()) {
    EXPECT_TRUE(IsSystemVariableId(item.Id));
    expected << item.Id + QLatin1Char('|') + GetBuiltInLibraryFolderCaption(item.Id);
  }
  EXPECT_EQ(QString::fromUtf8(rows.out).trimmed().split(QLatin1Char('\n')), expected);
  // The fixed count catches an item missing from both sides, which the comparison above would let
  // pass.
  EXPECT_EQ(expected.size(), 20);
}

// A plain TEST makes no connection, and the fixture's TearDown has released those of earlier
// tests. A value that needs the absent project comes back as the text "error" instead of an
// exception, while a caption needs no project at all.
TEST(SystemVariables, AFailingComputationAnswersError) {
  ASSERT_EQ(XqvProjects, nullptr);  // no data connection, no project
  EXPECT_EQ(GetSystemVariableValue(QString::fromLatin1(kXqvSysVarProjectTitle)), QStringLiteral("error"));
  EXPECT_EQ(GetSystemVariableValue(QStringLiteral("48024B1A532C487987F5A4AC6F9F5148")), QStringLiteral("error"));
  EXPECT_EQ(GetBuiltInLibraryFolderCaption(QString::fromLatin1(kXqvSysVarProjectTitle)), QStringLiteral("Project Title"));
}

TEST_F(GenerationSupport, AnOpenedProjectHeadsTheRecentLists) {
  XQV_REQUIRE_TOOL("python3");
  xqvtest::TempDir config;
  // Set before the settings services are registered and resolved, so that Program.ini is looked
  // for in the temporary folder and not in the user's own configuration.
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  Ensure<IXqvServiceSettings>(RegisterServiceSettings);
  Ensure<IXqvCliOptionsSettings>(RegisterOptionsSettings);
  const auto options = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  xqvtest::TempDir elsewhere;
  // These entries go in first so that the open has something to push down from 0 to 1. The file
  // other.xqv is not created here; the list needs its path alone.
  options->AddRecentPlace(elsewhere.path());
  options->AddRecentProject(elsewhere.file(QStringLiteral("other.xqv")));
  ASSERT_FALSE(XqvProjects->OpenProject(file, true).isEmpty());
  // Despite its name, this call writes the Program.ini that Python reads next.
  options->SaveToRegistry();
  // An independent parser reads the file. With interpolation off, a % in a path is taken
  // literally. A missing section or key raises KeyError, so Python exits with a non-zero code and
  // the ASSERT below prints its message.
  const auto py = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import configparser,sys\n"
                      "c=configparser.ConfigParser(interpolation=None)\n"
                      "c.read(sys.argv[1], encoding='utf-8')\n"
                      "print(c['RecentProjects']['0'], c['RecentProjects']['1'], sep='|')\n"
                      "print(c['RecentPlaces']['0'], c['RecentPlaces']['1'], sep='|')\n"),
       XqvCliProgramIniPath()});
  ASSERT_EQ(py.exitCode, 0) << py.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(py.out), file + QLatin1Char('|') + elsewhere.file(QStringLiteral("other.xqv")) +
                                           QLatin1Char('\n') + dir.path() + QLatin1Char('|') + elsewhere.path() +
                                           QLatin1Char('\n'));
}
