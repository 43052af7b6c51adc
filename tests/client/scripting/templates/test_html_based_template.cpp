// The HTML-based template model on disk: loading, saving to a copy (checked
// with diff -r and python3's configparser), variables, hooks, the pending
// asset actions, safe script writes, text encodings and linked folders.
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TemplateTestSupport.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_HtmlBasedTemplates.h"

namespace {

// The text mixes what the model knows with what it must carry along: "author", "tooltip" and the
// [custom] section have no field in it. The odd forms are deliberate inputs too: "[VAR_Mode]" has
// a capitalised prefix, "extra=picker=wheel" a second "=" that belongs to the value, "\"b|c\"" a
// separator inside quotes, and "weird" is no known kind.
const char* kFixtureInfo =
    "[config]\n"
    "name=Fixture\n"
    "category=Tests\n"
    "extension=html\n"
    "inherits=base\n"
    "linkformattopic=%helpid%.html\n"
    "linkformatanchor=%helpid%.html#%anchorname%\n"
    "topicextension=htm\n"
    "author=someone\n"
    "\n"
    "[var_Accent]\n"
    "name=Accent colour\n"
    "name.de=Akzentfarbe\n"
    "kind=Color\n"
    "default=#336699\n"
    "extra=picker=wheel\n"
    "tooltip=kept\n"
    "\n"
    "[VAR_Mode]\n"
    "name=Mode\n"
    "kind=enum\n"
    "default=a\n"
    "values=a|\"b|c\"|d\n"
    "\n"
    "[var_Odd]\n"
    "name=Odd\n"
    "kind=weird\n"
    "\n"
    "[custom]\n"
    "key=value\n";

// The dash and the accented letter take several bytes each in UTF-8, so reading or writing the
// script in another encoding shows up in the byte comparisons.
const QByteArray kIndexScript = QStringLiteral("<% PrintLn('目次 – índice'); %>\n").toUtf8();
const QByteArray kTagMovie = QStringLiteral("<video src=\"%LOCATION%\">映画</video>").toUtf8();

// An HTML template with variables, scripts, assets in sub-folders, a tag and
// a hook script without its "<%" and "%>".
void MakeHtmlFixture(const QString& aFolder) {
  // Put makes the parent folders itself, so aFolder need not exist and the files can be written in
  // whatever order.
  tpltest::Put(aFolder + QStringLiteral("/template.info"), kFixtureInfo);
  tpltest::Put(aFolder + QStringLiteral("/index.pas.html"), kIndexScript);
  tpltest::Put(aFolder + QStringLiteral("/topic.pas.htm"), "<%= XqvGeneratorInfo.CurrentFile %>");
  // Without ".pas." in its name this file must stay out of the scripts when loading, and a save
  // must leave it where it is.
  tpltest::Put(aFolder + QStringLiteral("/readme.txt"), "not a script");
  tpltest::Put(aFolder + QStringLiteral("/assets/css/site.css"), "body{}");
  tpltest::Put(aFolder + QStringLiteral("/assets/js/app.js"), "var a;");
  tpltest::Put(aFolder + QStringLiteral("/assets/.hidden"), "h");
  // Put writes files only, so the empty folder is made directly. It checks that a folder without
  // entries still appears in the asset tree, as "assets/img/".
  QDir().mkpath(aFolder + QStringLiteral("/assets/img"));
  // The file name carries the tag's data: the kind word "movie", then after the underscore the
  // extension "mp4" under which it is looked up.
  tpltest::Put(aFolder + QStringLiteral("/tags/movie_mp4.html"), kTagMovie);
  tpltest::Put(aFolder + QStringLiteral("/hooks/hooks.pas"), "function Hook_HelpIds: String;\nbegin\nend;\n");
}

QString Info(const QString& aFolder) { return aFolder + QStringLiteral("/template.info"); }

// Flattens a variable to 13 texts, so that whole lists compare with one EXPECT_EQ; expected rows
// must keep this field order. The enum values are joined with "¦" and not "|", because a value may
// hold "|" itself: the three values a, b|c and d give "a¦b|c¦d".
QStringList Describe(const TXqvHtmlBasedTemplateVariable& v) {
  return {v.Id,           v.Name,          v.NameDE,          v.NameES,       v.NameFR,
          v.Description,  v.DescriptionDE, v.DescriptionES,   v.DescriptionFR, v.GetKindAsString(),
          v.DefaultValue, v.EnumValues.join(QStringLiteral("¦")), v.Extra};
}

// Keeps the order of the items, so comparing two results also compares the order of the variables.
QList<QStringList> Describe(const TXqvHtmlBasedTemplateVariableList& aList) {
  QList<QStringList> r;
  for (const auto& v : aList.Items) r << Describe(v);
  return r;
}

// Folder names with the entries below them, "/" after folders.
QStringList Describe(const std::vector<TXqvHtmlBasedTemplateAssetsNode>& aNodes) {
  // Works depth first: a folder's line comes before those of its children, and each level puts its
  // own name in front of what the level below returned. "site.css" becomes "css/site.css" and then
  // "assets/css/site.css". Nothing is sorted here, so the expected lists also fix the order in
  // which the model keeps its nodes.
  QStringList r;
  for (const auto& n : aNodes) {
    r << n.Item.sName + (n.Item.isFolder ? QStringLiteral("/") : QString());
    for (const QString& c : Describe(n.Children)) r << n.Item.sName + QLatin1Char('/') + c;
  }
  return r;
}

// The container is global and outlives a single test. Running the registration before each test is
// harmless, since EnsureServices skips a service that is already there.
class HtmlBasedTemplate : public ::testing::Test {
 protected:
  void SetUp() override { tpltest::EnsureServices(); }
};

}  // namespace

TEST_F(HtmlBasedTemplate, LoadsEveryPartOfTheFolder) {
  xqvtest::TempDir dir;
  MakeHtmlFixture(dir.path());
  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(dir.path()));

  const TXqvHtmlBasedTemplateGlobalSettings& s = t.GlobalSettings();
  EXPECT_EQ(QStringList({s.FileExtension, s.Inherits_From, s.LinkFormatTopics, s.LinkFormatAnchors, s.TopicFileExtension}),
            QStringList({"html", "base", "%helpid%.html", "%helpid%.html#%anchorname%", "htm"}));
  // The capitalised prefix is a variable too; the kind word is read in any
  // case, an unknown one as "string".
  EXPECT_EQ(Describe(t.VariableList()),
            (QList<QStringList>{
                {"Accent", "Accent colour", "Akzentfarbe", "", "", "", "", "", "", "color", "#336699", "", "picker=wheel"},
                {"Mode", "Mode", "", "", "", "", "", "", "", "enum", "a", "a¦b|c¦d", ""},
                {"Odd", "Odd", "", "", "", "", "", "", "", "string", "", "", ""}}));
  // The look-up ignores case, so "mode" finds "Mode" at index 1; an unknown id gives -1 and no
  // exception.
  EXPECT_EQ(t.VariableList().FindById(QStringLiteral("mode")), 1);
  EXPECT_EQ(t.VariableList().FindById(QStringLiteral("none")), -1);

  // Only index.pas.html and topic.pas.htm count: readme.txt is no script, and hooks/hooks.pas lies
  // in a sub-folder and is loaded as the hook text. The ASSERT stops the test before at() could
  // throw on a missing name.
  ASSERT_EQ(t.Scripts().Scripts.size(), 2u);
  EXPECT_EQ(t.Scripts().Scripts.at(QStringLiteral("index.pas.html")), QString::fromUtf8(kIndexScript));
  EXPECT_TRUE(t.Scripts().Scripts.count(QStringLiteral("topic.pas.htm")));
  EXPECT_EQ(Describe(t.Assets().FileTree),
            QStringList({"assets/", "assets/.hidden", "assets/css/", "assets/css/site.css", "assets/img/", "assets/js/",
                         "assets/js/app.js"}));
  // The full path of a folder ends with "/".
  EXPECT_EQ(t.Assets().FileTree[0].Item.sFullPath, dir.path() + QStringLiteral("/assets/"));
  ASSERT_EQ(t.HtmlTags().Count(), 1);
  EXPECT_EQ(t.HtmlTags().GetTagContentFor(htkMovie, QStringLiteral("mp4")), QString::fromUtf8(kTagMovie));
  // Loading leaves the hook text as it is on disk. The "<%" and "%>" are added on saving, not
  // here.
  EXPECT_TRUE(t.Hooks().startsWith(QStringLiteral("function Hook_HelpIds")));

  // A missing file gives an empty template.
  t.LoadFromIniFile(dir.file(QStringLiteral("missing/template.info")));
  // The object still held the whole fixture, so these checks also show that a load clears what the
  // previous one left, even when the new file is missing.
  EXPECT_TRUE(t.VariableList().Items.empty());
  EXPECT_TRUE(t.Scripts().Scripts.empty());
  EXPECT_TRUE(t.Assets().FileTree.empty());
  EXPECT_EQ(t.HtmlTags().Count(), 0);
  EXPECT_TRUE(t.Hooks().isEmpty());
}

TEST_F(HtmlBasedTemplate, SavedToACopyChangesOnlyInfoAndHooks) {
  XQV_REQUIRE_TOOL("diff");
  xqvtest::TempDir dir;
  const QString original = dir.file(QStringLiteral("original")), copy = dir.file(QStringLiteral("copy"));
  MakeHtmlFixture(original);
  // The copy already has its own template.info, hidden file and empty folder when the save runs,
  // so whatever diff reports afterwards comes from the save alone.
  ASSERT_EQ(xqvtest::runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), original, copy}).exitCode, 0);

  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(original));
  t.SaveToIniFile(Info(copy));
  // DiffR puts A and B in place of the two paths. Scripts, tag and assets are missing from the
  // lines, so they are byte for byte the same after the save.
  EXPECT_EQ(tpltest::DiffR(original, copy),
            QStringList({"Files A/hooks/hooks.pas and B/hooks/hooks.pas differ",
                         "Files A/template.info and B/template.info differ"}));
  // The last "\n" of the fixture text is trimmed before the closing mark is added, while the line
  // ends inside the text stay "\n". Only the added parts use "\r\n".
  EXPECT_EQ(xqvtest::readFile(copy + QStringLiteral("/hooks/hooks.pas")),
            QByteArray("<%\r\n\r\nfunction Hook_HelpIds: String;\nbegin\nend;\r\n\r\n%>"));
  // Saving changes the model as well: Hooks() now returns the wrapped text that went to disk, not
  // the one that was loaded.
  EXPECT_EQ(t.Hooks(), QString::fromUtf8(xqvtest::readFile(copy + QStringLiteral("/hooks/hooks.pas"))));

  // What another INI reader makes of the written file: every key of the
  // model (empty ones too) and every key and section it does not know.
  const auto ini = tpltest::ConfigParser(Info(copy));
  // "[VAR_Mode]" comes back as "var_Mode". The names arrive sorted because they are the keys of a
  // QMap.
  EXPECT_EQ(ini.keys(), QStringList({"config", "custom", "var_Accent", "var_Mode", "var_Odd"}));
  EXPECT_EQ(ini["config"],
            (QMap<QString, QString>{{"name", "Fixture"}, {"category", "Tests"}, {"extension", "html"},
                                    {"inherits", "base"}, {"linkformattopic", "%helpid%.html"},
                                    {"linkformatanchor", "%helpid%.html#%anchorname%"}, {"topicextension", "htm"},
                                    {"author", "someone"}}));
  EXPECT_EQ(ini["custom"], (QMap<QString, QString>{{"key", "value"}}));
  // "Color" is written in lower case, the second "=" of "extra" survives, and language keys absent
  // from the fixture, such as "name.es", are now there with an empty value.
  EXPECT_EQ(ini["var_Accent"],
            (QMap<QString, QString>{{"name", "Accent colour"}, {"name.de", "Akzentfarbe"}, {"name.es", ""},
                                    {"name.fr", ""}, {"description", ""}, {"description.de", ""},
                                    {"description.es", ""}, {"description.fr", ""}, {"default", "#336699"},
                                    {"kind", "color"}, {"values", ""}, {"extra", "picker=wheel"}, {"tooltip", "kept"}}));
  // A value holding the separator is quoted again. Written bare, a|b|c|d would read back as four
  // values in place of three.
  EXPECT_EQ(ini["var_Mode"]["values"], QStringLiteral("a|\"b|c\"|d"));
  // The word "weird" is not kept: the kind became "string" on loading and is saved as such.
  EXPECT_EQ(ini["var_Odd"]["kind"], QStringLiteral("string"));
  EXPECT_EQ(ini["var_Odd"].size(), 11);

  // The copy reads back as the same template.
  TXqvHtmlBasedTemplate back;
  back.LoadFromIniFile(Info(copy));
  EXPECT_EQ(Describe(back.VariableList()), Describe(t.VariableList()));
  EXPECT_EQ(back.Scripts().Scripts, t.Scripts().Scripts);
  EXPECT_EQ(back.HtmlTags().GetItems()[0].Content, QString::fromUtf8(kTagMovie));
  // The text from the copy already has both marks, so reading it back gives exactly what the first
  // model holds after its save.
  EXPECT_EQ(back.Hooks(), t.Hooks());
}

TEST_F(HtmlBasedTemplate, HookTexts) {
  // White space around the text goes first, then each mark is judged by itself. "<% x" only gets
  // the end, "x %>" only the start, and a text with both is left alone.
  const QPair<const char*, const char*> cases[] = {
      {"<% x %>", "<% x %>"},
      {" \t\r\n<% x %>\r\n\n", "<% x %>"},
      {"x", "<%\r\n\r\nx\r\n\r\n%>"},
      {"<% x", "<% x\r\n\r\n%>"},
      {"x %>", "<%\r\n\r\nx %>"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(XqvHtmlBasedTemplateNormalizeHooks(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

  // An empty hook text leaves an existing hook file alone.
  xqvtest::TempDir dir;
  MakeHtmlFixture(dir.path());
  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(dir.path()));
  // With the loaded text this save would wrap the file in "<%" and "%>". The bytes expected below
  // have no marks, so the file was not written.
  t.SetHooks(QString());
  t.SaveToIniFile(Info(dir.path()));
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("hooks/hooks.pas"))),
            QByteArray("function Hook_HelpIds: String;\nbegin\nend;\n"));
}

TEST_F(HtmlBasedTemplate, VariablesWrittenAndReadBack) {
  xqvtest::TempDir dir;
  tpltest::Put(Info(dir.path()), "[config]\nname=Keep\n");
  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(dir.path()));
  TXqvHtmlBasedTemplateVariable v(QStringLiteral("Choice"));
  v.SetKindFromString(QStringLiteral("ENUM"));
  // These values strain the list format: quotes inside a value, and an empty value at the end.
  // Joined by Describe the list ends in "¦", so losing the empty one on the way would make the
  // comparison fail.
  v.EnumValues = {QStringLiteral("plain"), QStringLiteral("with \"quote\""), QString()};
  v.DefaultValue = QStringLiteral("plain");
  t.VariableList().Items.push_back(v);
  t.VariableList().Items.emplace_back(QStringLiteral("Second"));
  t.SaveToIniFile(Info(dir.path()));

  TXqvHtmlBasedTemplate back;
  back.LoadFromIniFile(Info(dir.path()));
  EXPECT_EQ(Describe(back.VariableList()), Describe(t.VariableList()));
  EXPECT_EQ(back.VariableList().Items[0].Kind, vkEnum);
  EXPECT_EQ(tpltest::ConfigParser(Info(dir.path()))["config"]["name"], QStringLiteral("Keep"));

  // Removing a variable removes its section with everything in it.
  back.VariableList().Items.erase(back.VariableList().Items.begin());
  // The file still has [var_Choice] from the first save. Sections of variables missing from the
  // model have to be deleted from it, unlike foreign sections such as [custom], which stay.
  back.SaveToIniFile(Info(dir.path()));
  EXPECT_EQ(tpltest::ConfigParser(Info(dir.path())).keys(), QStringList({"config", "var_Second"}));
}

TEST_F(HtmlBasedTemplate, PendingAssetActions) {
  XQV_REQUIRE_TOOL("diff");
  using A = TXqvHtmlBasedTemplateAssetsAction;
  // One action and its expected effect, given as edits to an untouched twin of the template
  // folder. A failing case lists no edits, because the assets must then be as they were.
  struct TCase {
    const char* name;
    A action;
    QMap<QString, QByteArray> changes;  // relative path -> content; "<dir>", or "" with remove
    QStringList removed;
    bool fails;
  };
  // Stands for the path of the file to import. The table is built before a case has its temporary
  // folder, so the loop puts the real path in.
  const QString source = QStringLiteral("%SOURCE%");
  // Paths start with "/" and are relative to the template folder, not to the file system.
  auto act = [](TXqvHtmlBasedTemplateAssetsActionKind aKind, const char* aPath, bool isFolder = false) {
    A a;
    a.kind = aKind;
    a.path = QString::fromUtf8(aPath);
    a.is_folder = isFolder;
    return a;
  };
  // Sets the one extra field a kind needs, chosen by member pointer. The action is passed by
  // value, so the result is a changed copy.
  auto with = [](A a, QString A::*aField, const QString& aValue) {
    a.*aField = aValue;
    return a;
  };
  // The rows fix how conflicts end. Adding or moving onto an existing file fails, while renaming
  // onto one is ignored without an error. A delete or move whose target is missing does nothing.
  // Renaming a folder takes its contents along.
  const TCase cases[] = {
      {"new file", act(akAddFile, "/assets/new.txt"), {{"assets/new.txt", ""}}, {}, false},
      {"new folder", act(akAddFile, "/assets/newdir", true), {{"assets/newdir", "<dir>"}}, {}, false},
      {"import", with(act(akAddFile, "/assets/sub/imported.txt"), &A::added_FilePath, source),
       {{"assets/sub/imported.txt", "SOURCE"}}, {}, false},
      {"import onto an existing file", with(act(akAddFile, "/assets/a.txt"), &A::added_FilePath, source), {}, {}, true},
      {"new file onto an existing file", act(akAddFile, "/assets/a.txt"), {}, {}, true},
      {"rename", with(act(akRenameFile, "/assets/a.txt"), &A::renamed_NewFileName, "/assets/renamed.txt"),
       {{"assets/renamed.txt", "A"}}, {"assets/a.txt"}, false},
      {"rename onto an existing file is ignored",
       with(act(akRenameFile, "/assets/a.txt"), &A::renamed_NewFileName, "/assets/sub/b.txt"), {}, {}, false},
      {"rename a folder", with(act(akRenameFile, "/assets/sub/", true), &A::renamed_NewFileName, "/assets/moved/"),
       {{"assets/moved", "<dir>"}, {"assets/moved/b.txt", "B"}}, {"assets/sub"}, false},
      {"move", with(act(akMoveFile, "/assets/a.txt"), &A::moved_NewPath, "/assets/sub/a.txt"),
       {{"assets/sub/a.txt", "A"}}, {"assets/a.txt"}, false},
      {"move onto an existing file", with(act(akMoveFile, "/assets/a.txt"), &A::moved_NewPath, "/assets/sub/b.txt"), {},
       {}, true},
      {"update", with(act(akUpdateFile, "/assets/a.txt"), &A::updated_ContentPath, source), {{"assets/a.txt", "SOURCE"}},
       {}, false},
      {"delete a folder", act(akDeleteFile, "/assets/sub", true), {}, {"assets/sub"}, false},
      {"delete of a missing target", act(akDeleteFile, "/assets/missing.txt"), {}, {}, false},
      {"move of a missing target", with(act(akMoveFile, "/assets/missing.txt"), &A::moved_NewPath, "/assets/x.txt"), {},
       {}, false},
      {"a path out of the template", act(akDeleteFile, "/assets/../../victim"), {}, {}, true},
  };
  for (const TCase& c : cases) {
    xqvtest::TempDir dir;
    const QString folder = dir.file(QStringLiteral("tpl")), expected = dir.file(QStringLiteral("expected"));
    // Both folders start out equal; the save works on "tpl" and the loops below edit "expected" by
    // hand.
    for (const QString& f : {folder, expected}) {
      tpltest::Put(f + QStringLiteral("/template.info"), "[config]\nextension=html\n");
      tpltest::Put(f + QStringLiteral("/assets/a.txt"), "A");
      tpltest::Put(f + QStringLiteral("/assets/sub/b.txt"), "B");
    }
    // Lies beside the template folder, where the last case points: in "tpl/assets/../../victim"
    // the first ".." leads back to "tpl", the second to the temporary folder.
    tpltest::Put(dir.file(QStringLiteral("victim/keep")), "K");
    tpltest::Put(dir.file(QStringLiteral("source.bin")), "SOURCE");
    for (const QString& r : c.removed) {
      const QString p = expected + QLatin1Char('/') + r;
      // QFile::remove cannot delete a folder, so folders go with their contents through QDir.
      if (QFileInfo(p).isDir()) QDir(p).removeRecursively();
      else QFile::remove(p);
    }
    for (auto it = c.changes.begin(); it != c.changes.end(); ++it) {
      if (it.value() == "<dir>") QDir().mkpath(expected + QLatin1Char('/') + it.key());
      else tpltest::Put(expected + QLatin1Char('/') + it.key(), it.value());
    }

    TXqvHtmlBasedTemplate t;
    t.LoadFromIniFile(Info(folder));
    A a = c.action;
    if (a.added_FilePath == source) a.added_FilePath = dir.file(QStringLiteral("source.bin"));
    if (a.updated_ContentPath == source) a.updated_ContentPath = dir.file(QStringLiteral("source.bin"));
    // The action is only queued here; the disk changes in SaveToIniFile.
    t.Assets().ActionList.push_back(a);
    // The file starts with "html", so finding "htm" after the save shows that template.info was
    // written in this run.
    t.GlobalSettings().FileExtension = QStringLiteral("htm");
    if (c.fails) {
      EXPECT_THROW(t.SaveToIniFile(Info(folder)), EInOutError) << c.name;
    } else {
      EXPECT_NO_THROW(t.SaveToIniFile(Info(folder))) << c.name;
    }
    // template.info is left out because the new extension changes it in each case.
    EXPECT_EQ(tpltest::DiffR(folder, expected, {QStringLiteral("template.info")}), QStringList()) << c.name;
    // "template.info" is written also when an action fails.
    EXPECT_EQ(tpltest::ConfigParser(Info(folder))["config"]["extension"], QStringLiteral("htm")) << c.name;
    // DiffR looks only inside the two folders, so the neighbour is checked separately.
    EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("victim/keep"))), QByteArray("K")) << c.name;
    // A save does not use up the list: the action is still in it after success as well as after an
    // exception.
    EXPECT_EQ(t.Assets().ActionList.size(), 1u) << c.name;
  }
}

TEST_F(HtmlBasedTemplate, AFailedScriptWriteKeepsEveryOldScript) {
  xqvtest::TempDir dir;
  MakeHtmlFixture(dir.path());
  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(dir.path()));
  // This drops the script from the model only. Its file stays on disk until a save succeeds.
  t.Scripts().Scripts.erase(QStringLiteral("topic.pas.htm"));
  t.Scripts().Scripts[QStringLiteral("index.pas.html")] = QStringLiteral("changed");
  t.Scripts().Scripts[QStringLiteral("new.pas.html")] = QStringLiteral("new");
  // A file cannot be written under the name of an existing folder, so the save fails at this
  // script while the change to index.pas.html is also waiting.
  QDir().mkpath(dir.file(QStringLiteral("new.pas.html")));  // a folder in the way
  t.GlobalSettings().TopicFileExtension = QStringLiteral("xhtml");
  EXPECT_THROW(t.SaveToIniFile(Info(dir.path())), EInOutError);
  // Neither half of the script update may have happened: the changed script still has its old
  // bytes, and the dropped one has not been removed.
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("index.pas.html"))), kIndexScript);
  EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("topic.pas.htm"))).isFile());
  EXPECT_EQ(tpltest::ConfigParser(Info(dir.path()))["config"]["topicextension"], QStringLiteral("xhtml"));

  // Out of the way, the same save writes the new scripts and then removes
  // the one no longer in the model.
  QDir(dir.file(QStringLiteral("new.pas.html"))).removeRecursively();
  // The same object is saved again without a reload, so a failed save must leave the model's
  // scripts as they were set.
  t.SaveToIniFile(Info(dir.path()));
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("index.pas.html"))), QByteArray("changed"));
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("new.pas.html"))), QByteArray("new"));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("topic.pas.htm"))));
  // Removing scripts that left the model must not touch files that were not scripts to begin with.
  EXPECT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("readme.txt"))));
}

TEST_F(HtmlBasedTemplate, TextFilesAreReadByTheirMarkAndWrittenAsUtf8) {
  const QString text = QStringLiteral("€ é 漢字");
  // The UTF-16 bytes are taken straight from the QString, two per unit, in the byte order of the
  // machine. The FF FE mark therefore matches on a little-endian one.
  const QPair<const char*, QByteArray> cases[] = {
      {"UTF-8", text.toUtf8()},
      {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
      {"UTF-16LE with mark", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
  };
  for (const auto& [name, bytes] : cases) {
    xqvtest::TempDir dir;
    tpltest::Put(Info(dir.path()), "[config]\n");
    tpltest::Put(dir.file(QStringLiteral("a.pas.txt")), bytes);
    TXqvHtmlBasedTemplate t;
    t.LoadFromIniFile(Info(dir.path()));
    EXPECT_EQ(t.Scripts().Scripts.at(QStringLiteral("a.pas.txt")), text) << name;
    t.SaveToIniFile(Info(dir.path()));
    // The result is the same for the three inputs: plain UTF-8 without a mark, whatever the file
    // had before.
    EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("a.pas.txt"))), text.toUtf8()) << name;
  }
  // Not UTF-8 and no mark: Windows-1252 (0x80 is the euro sign there).
  xqvtest::TempDir dir;
  // 0x80 cannot begin a UTF-8 character, which rules UTF-8 out. The INI file goes through the same
  // detection as the scripts.
  tpltest::Put(Info(dir.path()), "[config]\nextension=\x80\xE9\n");
  tpltest::Put(dir.file(QStringLiteral("a.pas.txt")), "\x80 \xE9 \x93q\x94");
  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(dir.path()));
  EXPECT_EQ(t.GlobalSettings().FileExtension, QStringLiteral("€é"));
  EXPECT_EQ(t.Scripts().Scripts.at(QStringLiteral("a.pas.txt")), QStringLiteral("€ é “q”"));
}

TEST_F(HtmlBasedTemplate, ALinkToItsParentAndPipesDoNotHoldUpTheLoad) {
  xqvtest::TempDir dir;
  MakeHtmlFixture(dir.path());
  // The link's target is relative to the folder the link is in, so assets/loop leads to the
  // template folder itself, and following it would reach assets/loop again without end.
  ASSERT_EQ(::symlink("..", QFile::encodeName(dir.file(QStringLiteral("assets/loop"))).constData()), 0);
  // Pipes named like a script or a tag are no files: reading them would wait forever.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("pipe.pas.html"))).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file(QStringLiteral("tags/movie_pipe.html"))).constData(), 0600), 0);
  TXqvHtmlBasedTemplate t;
  t.LoadFromIniFile(Info(dir.path()));
  EXPECT_EQ(Describe(t.Assets().FileTree),
            QStringList({"assets/", "assets/.hidden", "assets/css/", "assets/css/site.css", "assets/img/", "assets/js/",
                         "assets/js/app.js", "assets/loop/"}));
  // The loop entry is the last child of "assets". It is listed as a folder, but its contents are
  // not read.
  EXPECT_TRUE(t.Assets().FileTree[0].Children.back().Children.empty());
  // The counts equal those of the plain fixture, so both pipes were passed over although their
  // names fit.
  EXPECT_EQ(t.Scripts().Scripts.size(), 2u);
  EXPECT_EQ(t.HtmlTags().Count(), 1);
}
