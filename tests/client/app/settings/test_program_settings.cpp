// The program settings: recent-list rules, zoom, shortcuts, folders, the
// compiler probe, the resets and the round trip through Program.ini.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "SettingsTestSupport.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.SysUtils.h"

namespace {

// Drives the program settings object in-process and checks both what its getters return and what
// reaches the ini file. Each test first builds a TSettingsHome, which supplies the scratch and
// documents folders, and then a TSettingsStart, which hands out the options object. Files that are
// to be loaded must be written between these two steps. Several tests go around the object and
// open the ini file with TXqvIniDocument, so a mistake made alike in loading and saving does not
// cancel out.
QStringList Paths(const TXqvCliOptionsSettingsRecentList& aList) {
  QStringList r;
  for (const auto& e : aList) r << e.path;
  return r;
}

// Creates the parent folders too, so callers can name a path in a folder that does not exist yet.
// The default content is for tests where only the file's existence counts.
void MakeFile(const QString& aPath, const QByteArray& aData = "x") {
  QDir().mkpath(QFileInfo(aPath).absolutePath());
  xqvtest::writeFile(aPath, aData);
}

}  // namespace

TEST(ProgramSettings, RecentListRules) {
  TSettingsHome home;
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  const QString dir = home.Scratch(QStringLiteral("projects"));
  // Only A.xqv is created. B.xqv is added below without existing, so a project need not be on disk
  // to be listed.
  MakeFile(dir + QStringLiteral("/A.xqv"));

  // List is a reference to the live list. It is bound when the table is built, before any Act has
  // run, and therefore shows the state after Act when the loop reads it.
  struct TCase {
    const char* What;
    std::function<void()> Act;
    TXqvCliOptionsSettingsRecentList& List;
    QStringList Paths;
    QStringList Names;
  };
  const QString a = dir + QStringLiteral("/A.xqv"), b = dir + QStringLiteral("/B.xqv");
  const QString missing = home.Scratch(QStringLiteral("gone/folder"));
  // The cases share one options object and build on each other: each expected list is the result
  // of all the actions above it. Moving, removing or inserting a case changes what the later ones
  // must expect.
  const TCase cases[] = {
      {"blank adds nothing", [&] { o.AddRecentProject(QStringLiteral("   ")); }, o.GetRecentProjects(), {}, {}},
      {"trimmed, name is the file name", [&] { o.AddRecentProject(QStringLiteral("  ") + a + QStringLiteral(" ")); },
       o.GetRecentProjects(), {a}, {QStringLiteral("A.xqv")}},
      {"newest first", [&] { o.AddRecentProject(b); }, o.GetRecentProjects(), {b, a}, {QStringLiteral("B.xqv"), QStringLiteral("A.xqv")}},
      {"other letter case moves to the front, keeps its stored form",
       [&] { o.AddRecentProject(a.toUpper()); }, o.GetRecentProjects(), {a, b}, {QStringLiteral("A.xqv"), QStringLiteral("B.xqv")}},
      {"a project file given as a place stores its folder", [&] { o.AddRecentPlace(a); }, o.GetRecentPlaces(), {dir},
       {QStringLiteral("projects")}},
      {"a missing folder is kept, trailing slash dropped", [&] { o.AddRecentPlace(missing + QLatin1Char('/')); },
       o.GetRecentPlaces(), {missing, dir}, {QStringLiteral("folder"), QStringLiteral("projects")}},
      {"the root stays a path", [&] { o.AddRecentPlace(QStringLiteral("/")); }, o.GetRecentPlaces(),
       {QStringLiteral("/"), missing, dir}, {QStringLiteral("/"), QStringLiteral("folder"), QStringLiteral("projects")}},
      {"delete ignores ASCII case", [&] { o.DeleteRecentPlace(missing.toUpper()); }, o.GetRecentPlaces(),
       {QStringLiteral("/"), dir}, {QStringLiteral("/"), QStringLiteral("projects")}},
      {"delete of an unknown path does nothing", [&] { o.DeleteRecentProject(QStringLiteral("/nowhere.xqv")); },
       o.GetRecentProjects(), {a, b}, {QStringLiteral("A.xqv"), QStringLiteral("B.xqv")}},
  };
  for (const TCase& c : cases) {
    c.Act();
    // Paths here is the helper function, while c.Paths is the expected list of the case.
    EXPECT_EQ(Paths(c.List), c.Paths) << c.What;
    QStringList names;
    for (const auto& e : c.List) names << e.name;
    EXPECT_EQ(names, c.Names) << c.What;
  }

  // A tenth entry drops the oldest; each list keeps its own nine.
  for (int i = 0; i < 10; ++i) o.AddRecentHttpServerPaths(dir + QStringLiteral("/site%1").arg(i));
  // Ten paths go in, site0 to site9. With nine kept and the newest in front, the list runs from
  // site9 down to site1, and site0 has dropped out.
  ASSERT_EQ(o.GetRecentHttpServerPaths().size(), 9);
  EXPECT_EQ(o.GetRecentHttpServerPaths().first().path, dir + QStringLiteral("/site9"));
  EXPECT_EQ(o.GetRecentHttpServerPaths().last().path, dir + QStringLiteral("/site1"));
  // The ten additions above went to another list, so the two projects left by the table are still
  // there.
  EXPECT_EQ(o.GetRecentProjects().size(), 2);
}

TEST(ProgramSettings, RoundTripThroughProgramIni) {
  TSettingsHome home;
  const QString dir = home.Scratch(QStringLiteral("p"));
  QStringList projects;
  {
    // Nothing in this block asks for a save, yet the file is read right after it. The settings
    // must therefore be on disk by the time start is destroyed, and the closing brace is part of
    // the test.
    TSettingsStart start;
    IXqvCliOptionsSettings& o = start.Options();
    for (int i = 0; i < 4; ++i) o.AddRecentProject(dir + QStringLiteral("/Project %1.xqv").arg(i));
    o.AddRecentPlace(dir);
    o.SetZoomLevel(150);
    o.SetFindPanelVisible(QStringLiteral("tlTopics"), true);
    o.SetFindPanelVisible(QStringLiteral("gridBuilds"), true);
    // Panel ids ignore case: this call switches off the gridBuilds entry set just above instead of
    // adding a second one.
    o.SetFindPanelVisible(QStringLiteral("GRIDBUILDS"), false);
    // 0x4000 is the Ctrl bit and 0x2000 the Shift bit, with the key code in the low byte. The
    // value is stored as text, here Shift+Ctrl+K.
    o.SetShortCutFor(QStringLiteral("StyleNormal"), 0x4000 | 0x2000 | 'K');
    o.SetKindleGenUserPath(QStringLiteral("/opt/kindle/kindlegen"));
    o.SetOutputUserPath(home.Scratch(QStringLiteral("out")));
    // Copied out as plain strings, because the list itself belongs to the options object that ends
    // with this block.
    projects = Paths(o.GetRecentProjects());
  }
  TXqvIniDocument doc;
  doc.Load(XqvCliProgramIniPath());
  // Key 0 holds the newest entry. Project 3 was added last, so it comes first.
  EXPECT_EQ(doc.ReadString(QStringLiteral("RecentProjects"), QStringLiteral("0")), dir + QStringLiteral("/Project 3.xqv"));
  EXPECT_EQ(doc.ReadString(QStringLiteral("Shortcuts"), QStringLiteral("StyleNormal")), QStringLiteral("Shift+Ctrl+K"));
  EXPECT_EQ(doc.ReadString(QStringLiteral("Program"), QStringLiteral("ZoomLevel")), QStringLiteral("150"));
  // The mask picks out the read bits of group and others; zero means neither may read the file.
  EXPECT_EQ(QFileInfo(XqvCliProgramIniPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  // A second start has only the file to go by, so from here on each value has made the whole trip.
  TSettingsStart again;
  IXqvCliOptionsSettings& o = again.Options();
  EXPECT_EQ(Paths(o.GetRecentProjects()), projects);
  EXPECT_EQ(Paths(o.GetRecentPlaces()), QStringList{dir});
  EXPECT_EQ(o.GetZoomLevel(), 150);
  // The id was set as tlTopics, so case does not matter after a reload either.
  EXPECT_TRUE(o.IsFindPanelVisible(QStringLiteral("TLTOPICS")));
  EXPECT_FALSE(o.IsFindPanelVisible(QStringLiteral("gridBuilds")));
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("StyleNormal")).ShortCutValue(), 0x6000 | 'K');
  EXPECT_EQ(o.GetKindleGenUserPath(), QStringLiteral("/opt/kindle/kindlegen"));
  // The folder was set without a trailing slash and comes back with one.
  EXPECT_EQ(o.GetOutputUserPath(), home.Scratch(QStringLiteral("out/")));
}

TEST(ProgramSettings, StoredValuesAreCheckedAtLoad) {
  TSettingsHome home;
  // The file is saved before TSettingsStart is built, because the checks under test happen while
  // the settings load.
  TXqvIniDocument doc;
  doc.Write(QStringLiteral("Program"), QStringLiteral("ZoomLevel"), QStringLiteral("0"));
  doc.Write(QStringLiteral("Shortcuts"), QStringLiteral("Help"), QStringLiteral("Ctrl+NoSuchKey"));
  // An entry with empty text does not mean "no shortcut": the default is used, as for text that
  // cannot be parsed.
  doc.Write(QStringLiteral("Shortcuts"), QStringLiteral("ZoomPlus"), QString());
  doc.Write(QStringLiteral("Shortcuts"), QStringLiteral("ZoomReset"), QStringLiteral("Alt+F9"));
  // Entries come back in their keys' order, not the file's.
  doc.Write(QStringLiteral("RecentProjects"), QStringLiteral("1"), QStringLiteral("/p/older.xqv"));
  // Written after key 1 on purpose, so that file order and key order differ.
  doc.Write(QStringLiteral("RecentProjects"), QStringLiteral("0"), QStringLiteral("/p/newest.xqv"));
  doc.Save(XqvCliProgramIniPath());
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  // Out-of-range zoom is moved to the nearest limit, not replaced by the default of 100.
  EXPECT_EQ(o.GetZoomLevel(), 10);
  // 112 is the key code of F1, the default for Help. The unknown key name makes the whole stored
  // text void, so its Ctrl is not kept.
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("Help")).ShortCutValue(), 112);
  // 16491 is 0x4000 + 107, the Ctrl bit and the plus key of the number pad.
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("ZoomPlus")).ShortCutValue(), 16491);
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("ZoomReset")).ShortCutText(), QStringLiteral("Alt+F9"));
  EXPECT_EQ(Paths(o.GetRecentProjects()), (QStringList{QStringLiteral("/p/newest.xqv"), QStringLiteral("/p/older.xqv")}));
}

TEST(ProgramSettings, ZoomAndShortcuts) {
  TSettingsHome home;
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  // The range is 10 to 500 with both ends included: 5 becomes 10, 1000 becomes 500, and a value
  // inside such as 230 is kept as it is.
  for (const auto& [in, out] : {std::pair{5, 10}, {1000, 500}, {10, 10}, {500, 500}, {230, 230}}) {
    o.SetZoomLevel(in);
    EXPECT_EQ(o.GetZoomLevel(), out) << in;
  }
  const TXqvShortCut toc = o.GetShortCutFor(QStringLiteral("FocusPanelToc"));
  // 16497 is 0x4000 + 0x71, that is Ctrl and the key code of F2.
  EXPECT_EQ(toc.ShortCutValue(), 16497);
  EXPECT_EQ(toc.ShortCutText(), QStringLiteral("Ctrl+F2"));
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("StyleDemotePara")).ShortCutText(), QStringLiteral("Shift+Alt+Right"));
  // Shortcut ids differ in this from the find panel ids, which ignore case. An id that is not
  // found gives 0, the value for no shortcut.
  EXPECT_EQ(o.GetDefaultShortCutFor(QStringLiteral("focuspaneltoc")), 0) << "ids compare exactly";
  // An unknown id is no error: the caller gets a shortcut with value 0 and empty text.
  const TXqvShortCut unknown = o.GetShortCutFor(QStringLiteral("NoSuchId"));
  EXPECT_EQ(unknown.ShortCutValue(), 0);
  EXPECT_TRUE(unknown.ShortCutText().isEmpty());
  // The key code and the modifiers are passed apart here, unlike the single number that
  // SetShortCutFor takes.
  EXPECT_TRUE(o.IsShortCutFor(QStringLiteral("FocusPanelToc"), 0x71, xssCtrl));
  // The modifier state has to match as a whole. An extra bit makes the answer false even though
  // Ctrl is down and the key is right.
  EXPECT_FALSE(o.IsShortCutFor(QStringLiteral("FocusPanelToc"), 0x71, xssCtrl | 0x10)) << "a mouse bit";
  EXPECT_FALSE(o.IsShortCutFor(QStringLiteral("FocusPanelToc"), 0x71, xssCtrl | xssShift));
  // 0x8000 is the Alt bit.
  o.SetShortCutFor(QStringLiteral("FocusPanelToc"), 0x8000 | 'T');
  EXPECT_TRUE(o.IsShortCutFor(QStringLiteral("FocusPanelToc"), 'T', xssAlt));
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("FocusPanelToc")).ShortCutText(), QStringLiteral("Alt+T"));
  // Drops the user's Alt+T, so the lookup falls back to the default of Ctrl+F2.
  o.ResetKeyboardShortcuts();
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("FocusPanelToc")).ShortCutValue(), 16497);
}

TEST(ProgramSettings, Folders) {
  TSettingsHome home;
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  // Nothing has been stored yet, so this is the default below the documents folder, with its
  // trailing slash.
  EXPECT_EQ(o.GetProjectsUserPath(), home.Documents() + QStringLiteral("Scrivane/Projects/"));
  EXPECT_EQ(XqvCliDefaultProjectsFolder(), home.Documents() + QStringLiteral("Scrivane/Projects/"));
  EXPECT_TRUE(o.GetTemplatesSystemPath().endsWith(QStringLiteral("/Templates/")));
  EXPECT_EQ(o.GetTemplatesSystemPath(), o.GetBaseSystemPath() + QStringLiteral("Templates/"));
  EXPECT_EQ(o.GetSyntaxHighlightersSystemPath(), o.GetBaseSystemPath() + QStringLiteral("Syntax/"));
  o.SetStylesUserPath(QStringLiteral("relative/styles"));
  // A relative folder is resolved against the current directory, so the result depends on where
  // the process was started.
  EXPECT_EQ(o.GetStylesUserPath(), QDir::currentPath() + QStringLiteral("/relative/styles/"));
  // The projects path was asked for above, and asking did not create the folder.
  EXPECT_FALSE(QFileInfo::exists(home.Documents() + QStringLiteral("Scrivane/Projects")));
  // Only the dictionaries getter makes its folder.
  EXPECT_TRUE(QFileInfo(o.GetDictionariesUserPath()).isDir());

  int reloads = 0;
  // The counter shows how often listeners are told, which must follow real changes and not calls
  // of the setter.
  o.OnDictionariesUserPathChanged().Add([&] { ++reloads; });
  o.SetDictionariesUserPath(QString());
  o.SetDictionariesUserPath(home.Documents() + QStringLiteral("Scrivane/Dictionaries/"));
  EXPECT_EQ(reloads, 1) << "the default became explicit once; the same value again changes nothing";
  // A different folder is a real change, so the count goes from 1 to 2.
  o.SetDictionariesUserPath(home.Scratch(QStringLiteral("dic")));
  EXPECT_EQ(reloads, 2);

  // The last open/save folder: the first place while it exists.
  EXPECT_EQ(o.GetLastProjectOpenSavePath(), home.Documents() + QStringLiteral("Scrivane/Projects/"));
  const QString place = home.Scratch(QStringLiteral("place"));
  QDir().mkpath(place);
  o.AddRecentPlace(place);
  // The place comes back as stored, without a trailing slash, while the default folder has one.
  // Callers that append a file name must allow for both.
  EXPECT_EQ(o.GetLastProjectOpenSavePath(), place);
  QDir(place).removeRecursively();
  // The folder is looked up on disk at each call: the place was not deleted from the list, only
  // its folder was removed.
  EXPECT_EQ(o.GetLastProjectOpenSavePath(), home.Documents() + QStringLiteral("Scrivane/Projects/"));
}

TEST(ProgramSettings, ChmCompilerIsFoundOnPath) {
  TSettingsHome home;
  const QString bin = home.Scratch(QStringLiteral("bin"));
  const QString fake = bin + QStringLiteral("/chmcmd");
  MakeFile(fake, "#!/bin/sh\nexit 0\n");
  // The search on PATH is for a program that can be run, so the fake needs its execute bit.
  QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString stored = home.Scratch(QStringLiteral("tools/my-chmcmd"));
  // Left without an execute bit: for a stored path it is enough that the file exists.
  MakeFile(stored);
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();

  // Points PATH at a folder without the compiler, so that one installed on the machine cannot be
  // found and change the result.
  qputenv("PATH", home.Scratch(QStringLiteral("empty")).toLocal8Bit());
  EXPECT_TRUE(o.GetChmCompilerUserPath().isEmpty()) << "nothing stored, nothing on PATH";
  o.SetChmCompilerUserPath(home.Scratch(QStringLiteral("tools/gone")));
  EXPECT_EQ(o.GetChmCompilerUserPath(), home.Scratch(QStringLiteral("tools/gone"))) << "kept while nothing is found";

  qputenv("PATH", bin.toLocal8Bit());
  o.SetChmCompilerUserPath(stored);
  EXPECT_EQ(o.GetChmCompilerUserPath(), stored) << "a stored path that exists wins";
  o.SetChmCompilerUserPath(home.Scratch(QStringLiteral("tools/gone")));
  // The order is: a stored path that exists, then a find on PATH, then the stored path even though
  // it is gone.
  EXPECT_EQ(o.GetChmCompilerUserPath(), fake) << "a stored path that is gone is replaced";
  o.SaveToRegistry();
  TXqvIniDocument doc;
  doc.Load(XqvCliProgramIniPath());
  // The found path is also what gets saved, so the path that was gone does not return at the next
  // start.
  EXPECT_EQ(doc.ReadString(QStringLiteral("Program"), QStringLiteral("HtmlHelpWS")), fake);
}

TEST(ProgramSettings, ResetsAndTheirStatusBits) {
  TSettingsHome home;
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  auto settings = start.Get<IXqvServiceSettings>();
  // From here on each part that a reset covers gets a value other than its default, since a reset
  // of untouched settings would prove nothing.
  settings->SetSettingValue(QStringLiteral("Forms"), QStringLiteral("winMainLeft"), 10);
  settings->SetSettingValue(QStringLiteral("Importers"), QStringLiteral("UseBuiltInChmDecompiler"), true);
  settings->SetSettingValue(QStringLiteral("General"), QStringLiteral("Skin"), QStringLiteral("Office2019Black"));
  MakeFile(XqvCliDockingIniPath(), "[Docking]\na=1\n");
  MakeFile(XqvCliBarsIniPath(), "[Bars]\na=1\n");
  o.AddRecentProject(QStringLiteral("/p/a.xqv"));
  o.SetZoomLevel(200);
  o.SetFindPanelVisible(QStringLiteral("tl"), true);
  o.SetQtCompilerUserPath(QStringLiteral("/usr/bin/qhelpgenerator"));
  o.SetBackupUserPath(QStringLiteral("/b"));
  o.SetShortCutFor(QStringLiteral("Help"), 113);
  // Changing settings sets no status bit; only the resets do.
  EXPECT_EQ(o.GetResetStatus(), 0);

  o.ResetFormsDocksToolbars();
  EXPECT_EQ(o.GetResetStatus(), rsFormsDocksToolbars);
  EXPECT_FALSE(QFileInfo::exists(XqvCliDockingIniPath()));
  EXPECT_FALSE(QFileInfo::exists(XqvCliBarsIniPath()));
  // The fallback of -1 differs from the stored 10, so getting it back means the entry is gone.
  EXPECT_EQ(settings->GetSettingValueAsInteger(QStringLiteral("Forms"), QStringLiteral("winMainLeft"), -1), -1);
  EXPECT_EQ(o.GetZoomLevel(), 200) << "one reset touches only its own part";
  o.ResetFormsDocksToolbars();  // nothing left to delete: still fine
  EXPECT_EQ(o.GetResetStatus(), rsFormsDocksToolbars);

  o.ResetAll();
  // 0x3F has the low six bits set. The forms bit from the earlier reset is among them, as the
  // status gathers bits and does not start over.
  EXPECT_EQ(o.GetResetStatus(), 0x3F);
  EXPECT_TRUE(o.GetRecentProjects().isEmpty());
  EXPECT_EQ(o.GetZoomLevel(), 100);
  EXPECT_FALSE(o.IsFindPanelVisible(QStringLiteral("tl")));
  EXPECT_TRUE(o.GetQtCompilerUserPath().isEmpty());
  EXPECT_EQ(o.GetBackupUserPath(), home.Documents() + QStringLiteral("Scrivane/Backup/"));
  // Help was set to 113, F2, and is back at 112, F1.
  EXPECT_EQ(o.GetShortCutFor(QStringLiteral("Help")).ShortCutValue(), 112);
  EXPECT_FALSE(settings->GetSettingValueAsBool(QStringLiteral("Importers"), QStringLiteral("UseBuiltInChmDecompiler"), false));
  // The skin outlives even ResetAll, which clears its own parts and not the whole settings store.
  EXPECT_EQ(settings->GetSettingValueAsString(QStringLiteral("General"), QStringLiteral("Skin"), QString()),
            QStringLiteral("Office2019Black"));
}

TEST(ProgramSettings, LanguageFlagIsReadAndWrittenAtEachCall) {
  TSettingsHome home;
  TSettingsStart start;
  IXqvCliOptionsSettings& o = start.Options();
  EXPECT_FALSE(o.GetLanguageChangedSinceLastRun());
  // This setter writes to the file at once; there is no save before the file is read below.
  o.SetLanguageChangedSinceLastRun(true);
  TXqvIniDocument doc;
  doc.Load(XqvCliProgramIniPath());
  EXPECT_EQ(doc.ReadString(QStringLiteral("Program"), QStringLiteral("LangChanged")), QStringLiteral("1"));
  // Changes the file behind the object's back. A getter that kept its own copy would still answer
  // true.
  doc.Write(QStringLiteral("Program"), QStringLiteral("LangChanged"), QStringLiteral("0"));
  doc.Save(XqvCliProgramIniPath());
  EXPECT_FALSE(o.GetLanguageChangedSinceLastRun()) << "not cached";
  o.SetLanguageChangedSinceLastRun(true);
  // A full save writes the other settings held in memory and must not wipe a flag that lives only
  // in the file.
  o.SaveToRegistry();
  EXPECT_TRUE(o.GetLanguageChangedSinceLastRun()) << "the whole save keeps the flag";
}

TEST(ProgramSettings, UnreadableFileIsNotReplaced) {
  TSettingsHome home;
  MakeFile(XqvCliProgramIniPath(), "[RecentProjects]\n0=/p/keep.xqv\n");
  // Write-only, so that replacing the file would be possible while reading it is not. That is the
  // case in which a save could lose the old entries.
  QFile::setPermissions(XqvCliProgramIniPath(), QFileDevice::WriteOwner);
  {
    // Root may read a file whatever its mode, so the block runs with lower rights. They end with
    // the block, before the modes are changed back.
    const xqvtest::TUnprivileged user({home.Scratch(QString())});
    ASSERT_TRUE(user.ok()) << user.error().toStdString();
    ASSERT_FALSE(QFile(XqvCliProgramIniPath()).open(QIODevice::ReadOnly)) << "the file modes must apply";
    TSettingsStart start;
    start.Options().AddRecentProject(QStringLiteral("/p/new.xqv"));
    // The old list could not be loaded, so memory holds only the new project. Saving that would
    // drop keep.xqv, which is why the save has to throw.
    EXPECT_THROW(start.Options().SaveToRegistry(), EInOutError);
  }
  QFile::setPermissions(XqvCliProgramIniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // Compared after the block has ended, so the check also covers anything done while start was
  // destroyed.
  EXPECT_EQ(xqvtest::readFile(XqvCliProgramIniPath()), QByteArray("[RecentProjects]\n0=/p/keep.xqv\n"));
}

TEST(ProgramSettings, IniTextThatReadersWouldChangeIsQuoted) {
  TSettingsHome home;
  const QString path = home.Scratch(QStringLiteral("t.ini"));
  TXqvIniDocument doc;
  // Each value has something a plain ini line would lose or misread: blanks at the ends, a line
  // break, quotes of its own, separators, or no text.
  const QStringList values = {QStringLiteral(" "), QStringLiteral(" lead"), QStringLiteral("a\nb"),
                              QStringLiteral("\"q\""), QStringLiteral("x=y:z"), QString()};
  for (int i = 0; i < values.size(); ++i) doc.Write(QStringLiteral("G"), QString::number(i), values[i]);
  // Unquoted, this key would look like a section header, and its equals sign would end the key too
  // early.
  doc.Write(QStringLiteral("G"), QStringLiteral("[odd=key]"), QStringLiteral("v"));
  doc.Save(path);
  TXqvIniDocument back;
  back.Load(path);
  // Written under G and read under g: section names ignore case, as do the keys in the check
  // below.
  for (int i = 0; i < values.size(); ++i) EXPECT_EQ(back.ReadString(QStringLiteral("g"), QString::number(i)), values[i]) << i;
  EXPECT_EQ(back.ReadString(QStringLiteral("G"), QStringLiteral("[ODD=KEY]")), QStringLiteral("v"));
}
