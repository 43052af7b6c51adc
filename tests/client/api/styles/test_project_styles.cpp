// The project's style templates on a project made by the real server
// library: stored, saved, read from outside with sqlite3 and loaded again
// property by property; damaged in the file; the default set from the user
// or system style file or the built-in set; and the change events.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "../generation/XqvFakeOptions.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.EventProc.h"
#include "Xqv.RichText.Binary.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.StyleTemplates.h"
#include "Xqv.Services.IniDocument.h"
#include "XqvClientServices.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Styles.h"

namespace {

// Options for the fixture whose two style folders are plain members. The getters read them at call
// time, so a test can point them elsewhere after registration.
class TStyleOptions : public TXqvFakeOptions {
 public:
  QString StylesSystem, StylesUser;
  QString GetStylesSystemPath() override { return StylesSystem; }
  QString GetStylesUserPath() override { return StylesUser; }
};

std::shared_ptr<TStyleOptions> Options() {
  return xqvtest::RegisteredInstance<TStyleOptions, IXqvCliOptionsSettings>();
}

// Serialises a template through its own binary writer, so one comparison of byte arrays covers
// whatever WriteTo writes. A property that WriteTo leaves out would go unnoticed here.
QByteArray Bytes(const TRVStyleTemplate& t) {
  QByteArray b;
  TRVBinaryWriter w(b);
  t.WriteTo(w);
  return b;
}

// Keeps the collection's order, so comparing two lists checks count and order as well as the
// names.
QStringList Names(const TRVStyleTemplateCollection& c) {
  QStringList names;
  for (int i = 0; i < c.Count(); ++i) names << c[i].Name;
  return names;
}

// Runs the sqlite3 tool on the file as a separate process, so the result doesn't depend on the
// client's own reading code. The tests close the project first. A failing query is reported
// without ending the test, and the output is trimmed so that a count compares equal to "1" without
// its line end.
QString Sql(const QString& aFile, const QString& aQuery) {
  const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QString::fromUtf8(r.out).trimmed();
}

// The 44 names of the built-in set, in order.
QStringList BuiltInNames() {
  QStringList names = {QStringLiteral("Normal"), QStringLiteral("Normal Indent"), QStringLiteral("No Spacing")};
  // Heading i lands at index i + 2: "heading 1" is template 3 and "heading 2" template 4. The key
  // names in the tests below rely on these positions.
  for (int i = 1; i <= 9; ++i) names << QStringLiteral("heading %1").arg(i);
  for (const char* n : {"List Paragraph", "Hyperlink", "Title", "Subtitle", "Emphasis", "Subtle Emphasis",
                        "Intense Emphasis", "Strong", "Quote", "Intense Quote", "Subtle Reference",
                        "Intense Reference", "Block Text", "HTML Variable", "HTML Code", "HTML Acronym",
                        "HTML Definition", "HTML Keyboard", "HTML Sample", "HTML Typewriter", "HTML Preformatted",
                        "HTML Cite", "header", "footer", "page number", "caption", "endnote reference",
                        "footnote reference", "endnote text", "footnote text", "Sidenote Reference", "Sidenote Text"})
    names << QLatin1String(n);
  return names;
}

class ProjectStyles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto bus = xqvtest::RegisterClientServices();
    // Both folders start out empty, so the default is the built-in set until a test writes a
    // default.xqs into one of them.
    Options()->StylesUser = user.path() + QLatin1Char('/');
    Options()->StylesSystem = system.path() + QLatin1Char('/');
    XqvRegisterFuncObjects();
    m = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    file = dir.file(QStringLiteral("book.xqv"));
    ASSERT_FALSE(XqvProjects->NewProject(file).isEmpty());
    // Subscribed only after the project exists, so events counts from 0 whatever its creation
    // raised.
    changes = std::make_unique<TXqvEventSubscription<IXqvCliServiceEvents::TOnStyleTemplatesChanged>>(
        bus->OnStyleTemplatesChanged(), [this] { ++events; });
  }
  void TearDown() override {
    // The subscription's callback captures the fixture, so it goes before the connection is torn
    // down.
    changes.reset();
    m.reset();
  }
  // Templates with parents, next links (one across the set, one a cycle)
  // and partial valid-property sets.
  static void Fill(TRVStyleTemplateCollection& c) {
    // The built-in set has to come first: the results of FindByName below are used as indexes
    // without a check.
    TXqvStyles::AddBuiltInStyleTemplates(c);
    TRVStyleTemplate& h2 = c[c.FindByName(QStringLiteral("heading 2"))];
    // Links are stored as ids, not positions. This one points forward, from index 4 to "Quote" at
    // index 20, so it refers to a template that comes later in the stored order.
    h2.NextId = c[c.FindByName(QStringLiteral("Quote"))].Id;
    h2.QuickAccess = false;
    h2.ParaStyle.Border.Style = TRVBorderStyle::rvbDouble;
    // Replaces the whole set of valid paragraph properties, leaving just these two marked.
    h2.ValidParaProperties = RVProp(rvpiBorder_Style) | RVProp(rvpiOutlineLevel);
    TRVStyleTemplate odd;
    // The name holds characters the stored form uses itself: the bar separates its entries and
    // double quotes enclose entries with spaces. Without proper quoting the name would split or
    // end early.
    odd.Name = QStringLiteral("Odd | \"one\", with \\ and 'quotes'");
    odd.Kind = TRVStyleTemplateKind::rvstkText;
    odd.TextStyle.FontName = QStringLiteral("DejaVu Sans Mono");
    // Language gets a value but its flag stays out of the valid set below, unlike the font name
    // and the colour.
    odd.TextStyle.Language = QStringLiteral("fr-FR");
    odd.TextStyle.Color = clHighlight;
    odd.ValidTextProperties = RVProp(rvfiFontName) | RVProp(rvfiColor);
    // The id to link to is the one Add returns. h2 refers into the collection, so it is no longer
    // used once Add has made it grow.
    const int id = c.Add(odd).Id;
    // The template becomes its own parent, the shortest possible cycle. Code that follows parents
    // without a stop would never end on it.
    c[c.Count() - 1].ParentId = id;
  }
  // Members are destroyed in reverse order, so the folders outlive the connection and the
  // subscription declared after them.
  xqvtest::TempDir dir, user, system;
  QString file;
  std::unique_ptr<TmodDataConnection> m;
  int events = 0;
  std::unique_ptr<TXqvEventSubscription<IXqvCliServiceEvents::TOnStyleTemplatesChanged>> changes;
};

TEST_F(ProjectStyles, SavedClosedAndReopenedTheyAreTheSame) {
  TRVStyle style;
  Fill(style.StyleTemplates);
  XqvStyles->_SaveToProject(&style);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // Saving templates to the project raises no change event; the load further down does.
  EXPECT_EQ(events, 0);

  // One row of the project, its lines those of the INI section.
  const QString project = Sql(file, QStringLiteral("SELECT idproject FROM projects"));
  EXPECT_EQ(Sql(file, QStringLiteral("SELECT count(*) FROM projectsmeta WHERE key = 'StyleTemplates' AND "
                                     "idproject = '%1'").arg(project)),
            QStringLiteral("1"));
  const QString value = Sql(file, QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'StyleTemplates'"));
  EXPECT_TRUE(value.startsWith(QLatin1String("[Styles]|StyleTemplate0.Id=1|StyleTemplate0.Name=Normal|")))
      << value.left(80).toStdString();
  // An entry with a space is quoted as a whole, key included, while "StyleTemplate0.Name=Normal"
  // above stands bare.
  EXPECT_TRUE(value.contains(QLatin1String("\"StyleTemplate4.Name=heading 2\""))) << value.toStdString();

  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  // A fresh style sheet, so nothing compared below can be left over from the one that was saved.
  TRVStyle loaded;
  XqvStyles->_LoadFromProject(&loaded);
  // One event, from the load alone: with a stored set there is no reset, which would add a second.
  EXPECT_EQ(events, 1);
  // Must stop the test on a mismatch, as the loop indexes both collections by the same count.
  ASSERT_EQ(loaded.StyleTemplates.Count(), style.StyleTemplates.Count());
  for (int i = 0; i < style.StyleTemplates.Count(); ++i)
    EXPECT_EQ(Bytes(loaded.StyleTemplates[i]), Bytes(style.StyleTemplates[i])) << i;
}

// The appended text also opens a section [Other] with its own StyleTemplate0.Name=X. The first
// template must keep the name "Normal", which shows that keys of a foreign section are not taken.
TEST_F(ProjectStyles, ADamagedStoredValueCostsOnlyItself) {
  TRVStyle style;
  Fill(style.StyleTemplates);
  XqvStyles->_SaveToProject(&style);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // heading 1 loses its size, and a line that is no key joins the value.
  Sql(file, QStringLiteral("UPDATE projectsmeta SET value = replace(value, 'StyleTemplate3.Text.Size=36', "
                           "'StyleTemplate3.Text.Size=huge') || '|no key at all|[Other]|StyleTemplate0.Name=X' "
                           "WHERE key = 'StyleTemplates'"));
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  TRVStyle loaded;
  XqvStyles->_LoadFromProject(&loaded);
  TRVStyleTemplateCollection& expected = style.StyleTemplates;
  // The unreadable size falls back to that of a new TFontInfo, not to the 36 of the built-in
  // heading. expected is a reference to the saved collection, so this change may only come after
  // the save.
  expected[3].TextStyle.SizeDouble = TFontInfo().SizeDouble;
  ASSERT_EQ(loaded.StyleTemplates.Count(), expected.Count());
  for (int i = 0; i < expected.Count(); ++i) EXPECT_EQ(Bytes(loaded.StyleTemplates[i]), Bytes(expected[i])) << i;
}

TEST_F(ProjectStyles, WithoutStoredTemplatesALoadTakesTheDefaultSet) {
  TRVStyle style;
  XqvStyles->_LoadFromProject(&style);
  EXPECT_EQ(Names(style.StyleTemplates), BuiltInNames());
  EXPECT_EQ(events, 2);  // the reset's and the load's
  // A stored empty value is no set either.
  XqvProjectsMeta->SetItemMetaListValue(XqvProjects->GetProjectId(), QStringLiteral("StyleTemplates"), {});
  // The style sheet already holds 44 templates from the first load; a count of 44 afterwards shows
  // that the set is replaced, not appended to.
  XqvStyles->_LoadFromProject(&style);
  EXPECT_EQ(style.StyleTemplates.Count(), 44);
  EXPECT_EQ(events, 4);
}

TEST_F(ProjectStyles, TheDefaultSetComesFromTheUserFileTheSystemFileOrTheBuiltInSet) {
  auto oneTemplate = [](const char* aName) {
    TRVStyleTemplateCollection c;
    TRVStyleTemplate t;
    t.Name = QLatin1String(aName);
    c.Add(t);
    return c;
  };
  const QString userFile = user.file(QStringLiteral("default.xqs"));
  const QString systemFile = system.file(QStringLiteral("default.xqs"));
  TXqvStyles::SaveStyleFile(oneTemplate("From the system"), systemFile);
  TXqvStyles::SaveStyleFile(oneTemplate("From the user"), userFile);
  // The file is an INI document that other tools read.
  const auto py = xqvtest::runProcess(
      QStringLiteral("/usr/bin/python3"),
      {QStringLiteral("-c"), QStringLiteral("import configparser,sys; c=configparser.RawConfigParser(); "
                                            "c.optionxform=str; c.read(sys.argv[1]); "
                                            "print(c['Styles']['StyleTemplate0.Name'])"),
       userFile});
  // If Python fails to read the file, its output is empty and the comparison fails with the Python
  // error as message.
  EXPECT_EQ(QString::fromUtf8(py.out).trimmed(), QStringLiteral("From the user")) << py.err.toStdString();

  TRVStyle style;
  // Both files exist at this point, so the result shows that the user file wins. Removing one file
  // at a time then uncovers the next source.
  XqvStyles->_ResetStyleTemplates(&style, true);
  EXPECT_EQ(Names(style.StyleTemplates), QStringList{QStringLiteral("From the user")});
  QFile::remove(userFile);
  XqvStyles->_ResetStyleTemplates(&style, true);
  EXPECT_EQ(Names(style.StyleTemplates), QStringList{QStringLiteral("From the system")});
  QFile::remove(systemFile);
  XqvStyles->_ResetStyleTemplates(&style, true);
  EXPECT_EQ(Names(style.StyleTemplates), BuiltInNames());
  EXPECT_EQ(events, 3);

  // A style file without templates leaves the collection empty.
  TXqvStyles::SaveStyleFile(TRVStyleTemplateCollection(), userFile);
  // An existing file counts even when it is empty: there is no fallback to the built-in set,
  // unlike an empty value stored in the project.
  XqvStyles->_ResetStyleTemplates(&style, true);
  EXPECT_EQ(style.StyleTemplates.Count(), 0);
  EXPECT_EQ(events, 4);

  // Without notification, or without a style sheet, no event.
  QFile::remove(userFile);
  XqvStyles->_ResetStyleTemplates(&style, false);
  EXPECT_EQ(style.StyleTemplates.Count(), 44);
  // A reset without a style sheet raises nothing even though notification is asked for, so the
  // count stays at 4.
  XqvStyles->_ResetStyleTemplates(nullptr, true);
  EXPECT_EQ(events, 4);
  // The notification called directly does raise its event for a null style sheet, so it is the
  // reset that holds back.
  XqvStyles->_NotifyStyleTemplatesChange(nullptr);
  EXPECT_EQ(events, 5);
}

}  // namespace
