// The script generator base through the code generator: which template files
// run and where their text goes, the hook script, the library-item folder,
// cleaning the output folder, current files that would leave it, and the
// deletion of temporary files.
#include <QFile>
#include <QRegularExpression>

#include "ScriptFixture.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Types.Generators.h"

using namespace scriptgen;

namespace {
// A template script that writes aText into aFile.
QByteArray Prints(const char* aFile, const char* aText) {
  // Both arguments are pasted into single-quoted script strings as they are, so neither may hold
  // an apostrophe. The file name is set before Print, because printed text goes to whichever file
  // is current at that moment.
  return QByteArray("<% XqvGeneratorInfo.CurrentFile := '") + aFile + "'; Print('" + aText + "'); %>";
}
// Each id is followed by a space, the last one too, so a project whose topics have the ids first
// and second gives "first second " with a space at the end. Expected outputs must include that
// space.
const char* kHookPrintingHelpIds =
    "<% var t := XqvTopics.GetTopicList(False); var i: Integer;\n"
    "for i := 0 to High(t) do Print(t[i].HelpId + ' '); %>";
}  // namespace

TEST_F(ScriptFixture, RegisteredUnderCodeWithTheScriptVariables) {
  const TXqvGeneratorClass* cls = TXqvGeneratorBase::GetGeneratorClassFromBuildKind(QStringLiteral("Code"));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->ClassName(), QStringLiteral("TXqvGeneratorCode"));
  const auto g = cls->Create();
  // The cast gives null for an interface the generator does not offer. The three checks together
  // place the code generator: it runs scripts and has its own code interface, but it is not one of
  // the HTML generators.
  EXPECT_NE(XqvGeneratorAs<IXqvGenerator_Script>(g.get()), nullptr);
  EXPECT_NE(XqvGeneratorAs<IXqvGenerator_Code>(g.get()), nullptr);
  EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(g.get()), nullptr);
  // The catalogue appends the class's variables to every code template.
  const TXqvTemplateInfo t = XqvTemplates->GetDefaultTemplateFor(QStringLiteral("code"));
  EXPECT_EQ(QFileInfo(t.folder).fileName(), QStringLiteral("c-consts"));
  EXPECT_EQ(t.extension, QStringLiteral("h"));
  // Flattening each variable to one string such as "LibOutputSubDirectory:string=lib" checks id,
  // kind, default and order in a single comparison, and a mismatch prints as readable text.
  const auto ids = [](const TXqvTemplateVariableInfoArray& aList) {
    QStringList r;
    for (const auto& v : aList) r << v.id + QLatin1Char(':') + v.kind + QLatin1Char('=') + v.default_;
    return r;
  };
  TXqvTemplateVariableInfoArray own;
  // Asked directly, the class gives its variables in its own order, which is why this list is
  // compared unsorted.
  cls->AddCustomVariables(own);
  const QStringList expected{"CleanOutputDirectory:enum=Never", "LibOutputSubDirectory:string=lib",
                             "OverriddenHookScript:memo=", "OverriddenLinkFormatTopics:string=",
                             "OverriddenLinkFormatAnchors:string=", "OverriddenTopicFileExtension:string="};
  EXPECT_EQ(ids(own), expected);
  // The choices are one string split by bars. The default "Never" has to be spelled exactly as one
  // of them, since the cleaning test shows that captions are compared by letter case.
  EXPECT_EQ(own[0].values, QStringLiteral("Never|Ask Before|Always"));
  EXPECT_EQ(own[0].name, QStringLiteral("Clean output directory"));
  // The catalogue lists them by name.
  QStringList sorted = expected;
  // The sort ignores letter case, as the catalogue's does. Because the whole list must be equal,
  // this also requires that the default template brings no variables of its own.
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(ids(t.variables), sorted);
}

TEST_F(ScriptFixture, TemplateFilesRunInNameOrderIntoTheirFiles) {
  // A script is a file with a lower-case ".pas" before its last extension, and that part is cut
  // from the name to give the default output: "index.pas.html" prints into index.html. Only the
  // last one is cut, so "topic.pas.pas.html" gives topic.pas.html. The names "index.pas.html" and
  // "index.PAS.html" differ only in case, so the test needs a file system that tells them apart.
  const QString t = Template(QStringLiteral("files"),
                             {{"index.pas.html", "<% Print('index'); %>"},
                              {"topic.pas.pas.html", "<% Print('topic'); %>"},
                              {"index.PAS.html", "<% Print('not a script'); %>"},
                              {"notes.txt", "plain"},
                              {"c.pas.txt", Prints("order.txt", "c")},
                              {"B.pas.txt", Prints("order.txt", "B")},
                              {"a.pas.txt", Prints("./order.txt", "a")}});
  auto g = Generator();
  ASSERT_TRUE(Run(*g, t));
  EXPECT_EQ(Tree(out.path()), QStringList({"index.html", "order.txt", "topic.pas.html"}));
  EXPECT_EQ(xqvtest::readFile(out.file("index.html")), "index");
  EXPECT_EQ(xqvtest::readFile(out.file("topic.pas.html")), "topic");
  // Three scripts share this file, which shows two rules at once. The order ignores case, as a
  // plain byte order would put B first and give "Bac". The text is also appended between scripts,
  // and "./order.txt" counts as the same file as "order.txt".
  EXPECT_EQ(xqvtest::readFile(out.file("order.txt")), "aBc");
  // The build's own file name is recorded as generated although no script wrote doc.txt, as the
  // folder listing above shows.
  EXPECT_EQ(LastGenerated(), out.file("doc.txt"));

  // Without any script the step succeeds and writes nothing.
  const QString none = Template(QStringLiteral("none"), {{"readme.txt", "x"}});
  auto g2 = Generator();
  EXPECT_TRUE(Run(*g2, none, QStringLiteral("empty/doc.txt")));
  EXPECT_FALSE(QFileInfo::exists(out.file("empty/doc.txt")));
  EXPECT_TRUE(Logged(QStringLiteral("Processing template files...")));
}

TEST_F(ScriptFixture, ScriptErrorsEndTheGeneration) {
  struct Row {
    const char* Name;
    QByteArray First;
    QString Line;  // a regular expression the log matches
  } rows[] = {
      {"compile error in line 3", "<%\nvar i: Integer;\ni := ;\n%>",
       QStringLiteral("^4 \\[Error\\] a\\.pas\\.txt \\(3, \\d+\\): \\S")},
      {"run-time error", "<% raise Exception.Create('stop here'); %>", QStringLiteral("stop here")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Lines.clear();
    // Each row gets a template folder of its own, named after the row with underscores for spaces.
    // The failing script is named a and the good one b, so name order puts the failure first.
    const QString t = Template(QString::fromLatin1(r.Name).replace(' ', '_'),
                               {{"a.pas.txt", r.First}, {"b.pas.txt", Prints("b.txt", "b")}});
    auto g = Generator();
    EXPECT_FALSE(Run(*g, t));
    EXPECT_FALSE(Lines.filter(QRegularExpression(r.Line)).isEmpty()) << Lines.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(out.file("b.txt")));  // the second script never ran
    EXPECT_EQ(LastGenerated(), QStringLiteral("<none>"));
  }
  // A template folder that is gone.
  Lines.clear();
  auto g = Generator();
  EXPECT_FALSE(Run(*g, S + QStringLiteral("code/gone")));
  EXPECT_TRUE(Logged(QStringLiteral(
      "The template folder can't be found on this system. Make sure the specified template is available.")));
  EXPECT_EQ(LastGenerated(), QStringLiteral("<none>"));
}

TEST_F(ScriptFixture, HookScriptPublishesHelpIds) {
  // The hook sets Result for 'first' alone. For 'second' the result stays empty, and an empty
  // result means that the stored id is kept, hence "premier second ". The PrintLn is there to show
  // that a hook's printing reaches no output file.
  const char* changeFirst =
      "function Hook_HelpIds(const aTopicId, aHelpId: String): String;\n"
      "begin\n  PrintLn('printed by the hook');\n  if aHelpId = 'first' then Result := 'premier';\nend;\n";
  struct Row {
    const char* Name;
    QByteArray HookFile;  // hooks/hooks.pas, or nothing
    QString Override;     // the build's override
    // False means that the build must fail, whether the hook does not compile or raises while it
    // runs. Output is then left empty and is not compared.
    bool Result;
    QString Output;
    QString Line;
  } rows[] = {
      {"no hook", {}, {}, true, "first second ", "Hooks script and overrides not found for this template"},
      {"without script tags", changeFirst, {}, true, "premier second ", "Using hook file from template"},
      {"with script tags", QByteArray("\r\n  <%") + changeFirst + "%>\n", {}, true, "premier second ", {}},
      {"empty results", "function Hook_HelpIds(const a, b: String): String; begin end;", {}, true, "first second ", {}},
      {"override wins", "function Hook_HelpIds(const a, b: String): String; begin Result := 'file'; end;",
       QStringLiteral("function Hook_HelpIds(const a, b: String): String;\nbegin\n  if b = 'second' then Result := 'zweite';\nend;"),
       true, "first zweite ", "Using hook override"},
      {"compile error", "function Hook_HelpIds(: String;", {}, false, {}, "errors occurred while building script"},
      {"error in the function", "function Hook_HelpIds(const a, b: String): String; begin raise Exception.Create('bad hook'); end;",
       {}, false, {}, "An error occurred while running hook script method \"Hook_HelpIds\": \"Error: Exception: bad hook"},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Lines.clear();
    const QString name = QStringLiteral("hook%1").arg(++n);
    QList<QPair<QString, QByteArray>> files{{"ids.pas.txt", kHookPrintingHelpIds}};
    // An empty HookFile creates no file at all, which is a different case from a hook file without
    // content. The first row depends on this to get the "not found" message.
    if (!r.HookFile.isEmpty()) files.append({"hooks/hooks.pas", r.HookFile});
    const QString t = Template(name, files);
    // The variable is set in every row, also to an empty text, so that the override of one row
    // cannot decide the rows after it. An empty override lets the template's hook file apply.
    SetVariable(QStringLiteral("OverriddenHookScript"), r.Override);
    auto g = Generator();
    EXPECT_EQ(Run(*g, t, name + QStringLiteral("/doc.txt")), r.Result);
    if (r.Result) EXPECT_EQ(QString::fromUtf8(xqvtest::readFile(out.file(name + "/ids.txt"))), r.Output);
    if (!r.Line.isEmpty()) EXPECT_TRUE(Logged(r.Line)) << Lines.join('\n').toStdString();
    // What the hook printed went nowhere.
    for (const QString& f : Tree(out.path()))
      EXPECT_FALSE(xqvtest::readFile(out.file(f)).contains("printed by the hook")) << f.toStdString();
    // The hook file is input for the generator, so it must not turn up beside the pages.
    EXPECT_FALSE(QFileInfo::exists(out.file(name + "/hooks.pas")));
  }
  // Outside a generation the stored help ids are published again.
  EXPECT_EQ(XqvTopics->GetTopicHelpId(T1), QStringLiteral("first"));
}

TEST_F(ScriptFixture, LibraryFolderLinkFormatsAndTopicExtension) {
  // The script prints the library folder and the topic extension with a bar between them, so one
  // file shows both. The config gives a topic link format but leaves the anchor format empty, so
  // that an anchor format seen later can only come from the override.
  const QString t = Template(QStringLiteral("lib"), {{"lib.pas.txt", "<% Print(XqvGeneratorInfo.OutputDirLib + '|' + XqvGeneratorInfo.TemplateInfo.topicextension); %>"}},
                             "[config]\nname=Lib\nlinkformattopic=%helpid%.htm\nlinkformatanchor=\n");
  struct Row {
    const char* Value;  // nullptr: not set
    // The value is trimmed, backslashes become slashes, outer slashes and a leading "./" go, and
    // one slash is added at the end: "\pics\small\" gives "pics/small/" and " ./a.b/ " gives
    // "a.b/". Blanks or a lone "." mean the output folder itself, and then the result is empty,
    // without a slash.
    QString Url;
  } rows[] = {{nullptr, "lib/"}, {"/images/", "images/"}, {"\\pics\\small\\", "pics/small/"},
              {"   ", ""}, {".", ""}, {" ./a.b/ ", "a.b/"}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Value ? r.Value : "default");
    // The row without a value comes first, before any row has set the variable, so it sees the
    // default "lib".
    if (r.Value) SetVariable(QStringLiteral("LibOutputSubDirectory"), QString::fromLatin1(r.Value));
    // Here n is still 0 in the first row, which therefore runs without overrides. It is raised
    // below, before the build, so the checks after the build ask for n > 1 to mean the same rows.
    SetVariable(QStringLiteral("OverriddenLinkFormatAnchors"), n ? QStringLiteral("#%anchorname%") : QString());
    SetVariable(QStringLiteral("OverriddenTopicFileExtension"), n ? QStringLiteral(" htm ") : QString());
    const QString sub = QStringLiteral("run%1/").arg(++n);
    auto g = Generator();
    ASSERT_TRUE(Run(*g, t, sub + QStringLiteral("doc.txt")));
    // The extension was set as " htm " with blanks around it and must arrive as "htm". In the
    // first row nothing follows the bar.
    EXPECT_EQ(QString::fromUtf8(xqvtest::readFile(out.file(sub + "lib.txt"))),
              r.Url + (n > 1 ? QStringLiteral("|htm") : QStringLiteral("|")));
    // The path is emptied when the build ends, so it can only be compared through the value noted
    // while the build ran.
    EXPECT_EQ(g->LibPathSeen, out.file(sub + r.Url));
    EXPECT_EQ(g->GetLibraryItemsExportPath(), QString());  // emptied at the end
    // No row overrides the topic format, so the template's own must come through each time, also
    // next to an overridden anchor format.
    EXPECT_EQ(g->LinkTopicSeen, QStringLiteral("%helpid%.htm"));
    EXPECT_EQ(g->LinkAnchorSeen, n > 1 ? QStringLiteral("#%anchorname%") : QString());
  }
}

TEST_F(ScriptFixture, CleaningTheOutputFolder) {
  const QString t = Template(QStringLiteral("clean"), {{"new.pas.txt", "<% Print('new'); %>"}});
  const QString question = QStringLiteral(
      "Output directory is not empty: this can cause files to be overwritten and generation problems. Do you want to "
      "clean the output directory ? WARNING: This will delete any file and folder in \"%1/\".");
  const QString warning =
      QStringLiteral("Output directory is not empty: this can cause files to be overwritten and generation problems.");
  struct Row {
    const char* Caption;  // nullptr: the default
    // Only mrYes cleans. The last row asks and gets -1, which is neither button, and that must
    // count as a refusal. In rows that do not ask, the -1 plays no part.
    int Answer;
    // Only the exact captions "Always" and "Ask Before" have an effect. An unknown caption such as
    // "Nie", or "always" in lower case, acts like "Never", so a doubtful setting deletes nothing.
    // A refused question logs no warning, since its text has already said the same.
    bool Asked, Cleaned, Warned;
  } rows[] = {{nullptr, -1, false, false, true},    {"Never", -1, false, false, true},
              {"Nie", -1, false, false, true},      {"always", -1, false, false, true},
              {"Always", -1, false, true, false},   {"Ask Before", mrYes, true, true, false},
              {"Ask Before", mrNo, true, false, false}, {"Ask Before", -1, true, false, false}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(r.Caption ? r.Caption : "default")).arg(r.Answer).toStdString());
    Lines.clear();
    // The recorded questions outlast a generator, so they are emptied for each row. Otherwise the
    // count below would include those of earlier rows.
    User().Asked.clear();
    User().Answer = r.Answer;
    if (r.Caption) SetVariable(QStringLiteral("CleanOutputDirectory"), QString::fromLatin1(r.Caption));
    const QString folder = out.file(QStringLiteral("c%1").arg(++n));
    // The old file lies in a subfolder, so cleaning has to remove folders as well as files.
    Write(folder + QStringLiteral("/old/old.txt"), "old");
    auto g = Generator();
    ASSERT_TRUE(Run(*g, t, QStringLiteral("c%1/doc.txt").arg(n)));
    // new.txt is expected in every row: declining the question only skips the cleaning, and the
    // build goes on.
    EXPECT_EQ(Tree(folder), r.Cleaned ? QStringList({"new.txt"}) : QStringList({"new.txt", "old/old.txt"}));
    EXPECT_EQ(Logged(QStringLiteral("Output directory is not empty and is being cleaned...")), r.Cleaned);
    EXPECT_EQ(LoggedCount(warning), r.Warned ? 1 : 0);
    // This one must end the test on failure, because front() below may not be called on an empty
    // list.
    ASSERT_EQ(User().Asked.size(), r.Asked ? 1u : 0u);
    if (r.Asked) {
      const auto& a = User().Asked.front();
      EXPECT_EQ(a.Msg, question.arg(folder));
      EXPECT_EQ(a.DlgType, mtWarning);
      EXPECT_EQ(a.Buttons, TMsgDlgButtons({mbYes, mbNo}));
      EXPECT_EQ(a.HelpCtx, -1);
    }
    // Cleaned folders went to the desktop trash.
    if (r.Cleaned) EXPECT_TRUE(Tree(data.path()).filter(QStringLiteral("old.txt")).size() >= 1);
  }
  // An empty output folder is never cleaned and gives no warning.
  Lines.clear();
  // "Never" is the setting that warns about a filled folder, so silence here can only come from
  // the folder being empty.
  SetVariable(QStringLiteral("CleanOutputDirectory"), QStringLiteral("Never"));
  QDir().mkpath(out.file(QStringLiteral("fresh")));
  auto g = Generator();
  ASSERT_TRUE(Run(*g, t, QStringLiteral("fresh/doc.txt")));
  EXPECT_FALSE(Logged(warning));
}

TEST_F(ScriptFixture, FoldersThatAreNeverCleaned) {
  const QString t = Template(QStringLiteral("keep"), {});
  // "Always" cleans without asking, so in this test nothing but the rule about folders stands
  // between the check and the deletion.
  SetVariable(QStringLiteral("CleanOutputDirectory"), QStringLiteral("Always"));
  xqvtest::TempDir home;
  Write(home.file(QStringLiteral("mine.txt")), "mine");
  const QByteArray savedHome = qgetenv("HOME");
  // HOME points to a temporary folder while the rows run, so the home folder case cannot touch the
  // real one. The checks up to the line that restores it are all of the kind that continue on
  // failure. One that returned early would leave HOME on a deleted folder for later tests.
  qputenv("HOME", home.path().toLocal8Bit());
  xqvtest::TempDir links;
  // The second argument is the link that is made. Its path says nothing about where it leads, so
  // the rule can only get these rows right by following the link first.
  QFile::link(QStringLiteral("/"), links.file(QStringLiteral("root")));
  QFile::link(dir.path(), links.file(QStringLiteral("project")));
  Write(out.file(QStringLiteral("target/data.txt")), "data");
  QFile::link(out.file(QStringLiteral("target")), links.file(QStringLiteral("good")));
  struct Row {
    const char* Name;
    QString Folder;
    bool Cleaned;
    bool Small;  // small enough to compare before and after
  } rows[] = {
      {"the root through ..", QStringLiteral("/tmp/.."), false, false},
      {"the home folder", home.path(), false, true},
      {"the project's folder", dir.path(), false, true},
      {"a folder holding the template", sys.path(), false, true},
      {"the template", t, false, true},
      {"a link to the root", links.file(QStringLiteral("root")), false, false},
      {"a link to the project's folder", links.file(QStringLiteral("project")) + QStringLiteral("/."), false, true},
      {"a link to an ordinary folder", links.file(QStringLiteral("good")), true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Lines.clear();
    // The root is not listed, as that would walk the entire file system. For it, the log alone
    // shows that nothing was cleaned.
    const QStringList before = r.Small ? Tree(r.Folder) : QStringList();
    auto g = Generator();
    g->SetFileName(r.Folder + QStringLiteral("/doc.txt"));
    g->SetTemplatePath(t);
    g->GetGeneratorInfo()->SetTemplateInfo(XqvTemplatesEx->GetTemplateInfoFromPath(t));
    // Only the check of the output folder is called, not a whole build, so no page gets written
    // into the root, the home folder or the project's folder.
    g->DoCheckOutputDirectory();
    EXPECT_EQ(Logged(QStringLiteral("being cleaned")), r.Cleaned);
    if (r.Cleaned) {
      EXPECT_TRUE(Tree(r.Folder).isEmpty());
      EXPECT_TRUE(QFileInfo(r.Folder).isSymLink());  // the link still leads to the output
    } else {
      // A protected folder is treated as under "Never": it is left as it is, and the warning is
      // logged even though the setting says "Always".
      EXPECT_TRUE(Logged(QStringLiteral("Output directory is not empty")));
      if (r.Small) EXPECT_EQ(Tree(r.Folder), before);
    }
  }
  qputenv("HOME", savedHome);
  EXPECT_TRUE(QFileInfo::exists(file));
  // The rule itself, for folders no test may touch.
  for (const char* f : {"/", "/usr", "/tmp", "/tmp/", "/home", "/tmp/../etc", ""})
    EXPECT_FALSE(XqvIsCleanableOutputFolder(QString::fromLatin1(f), {})) << f;
  // The list holds paths that must survive. A folder is cleanable only if it contains none of
  // them: the output folder holds neither of these two, but in the next check it holds
  // target/data.txt and is refused.
  EXPECT_TRUE(XqvIsCleanableOutputFolder(out.path(), {file, t}));
  EXPECT_FALSE(XqvIsCleanableOutputFolder(out.path(), {out.file(QStringLiteral("target/data.txt"))}));
}

TEST_F(ScriptFixture, CurrentFilesOutsideTheOutputFolderAreRefused) {
  xqvtest::TempDir outside;
  struct Row {
    const char* CurrentFile;
    // Leading slashes and a leading ".." are dropped, so "/tmp/x.txt" and "../x.txt" land inside
    // the output folder. A ".." further on is resolved, and the name is refused if it climbs out:
    // "a/../../x.txt" goes one level down and two up. "a/../b/./x.txt" stays inside and becomes
    // b/x.txt.
    const char* Written;  // relative to the output folder, or nullptr when refused
  } rows[] = {{"a/../../x.txt", nullptr},      {"a\\..\\..\\x.txt", nullptr}, {"sub/../../../x.txt", nullptr},
              {"away/x.txt", nullptr},         {"linked.txt", nullptr},       {"/tmp/x.txt", "tmp/x.txt"},
              {"../x.txt", "x.txt"},           {"a/../b/./x.txt", "b/x.txt"}, {"deep/er/x.txt", "deep/er/x.txt"},
              {"plain.txt", "plain.txt"}};
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.CurrentFile);
    Lines.clear();
    const QString t = Template(QStringLiteral("esc%1").arg(++n),
                               {{"e.pas.txt", QByteArray("<% XqvGeneratorInfo.CurrentFile := '") + r.CurrentFile +
                                                  "'; Print('escaped'); Print('again'); %>"}});
    // The output folder lies two levels deep so that an escape would still land where the test can
    // see it. From o/r1/, "a/../../x.txt" would reach o/x.txt, and from o/r3/,
    // "sub/../../../x.txt" would reach x.txt. Both places are checked below.
    const QString sub = QStringLiteral("o/r%1/").arg(n);
    if (QByteArray(r.CurrentFile).startsWith("away/")) {
      QDir().mkpath(out.file(sub));
      QFile::link(outside.path(), out.file(sub + QStringLiteral("away")));
    }
    if (QByteArray(r.CurrentFile).startsWith("linked")) {  // the file itself a link to one outside
      QDir().mkpath(out.file(sub));
      // The link's target does not exist. Opening the link for writing would create it, and the
      // outside folder would then no longer be empty.
      QFile::link(outside.file(QStringLiteral("target.txt")), out.file(sub + QStringLiteral("linked.txt")));
    }
    if (QByteArray(r.CurrentFile).startsWith("plain")) {  // a page of an earlier build, written over
      QDir().mkpath(out.file(sub));
      QFile old(out.file(sub + QStringLiteral("plain.txt")));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      // The old page is longer than the "escapedagain" written over it, so a file that was not cut
      // to length would show the rest of the old text. The file object closes at the end of this
      // block, before the build starts.
      old.write("an older and longer page");
    }
    auto g = Generator();
    const bool ok = Run(*g, t, sub + QStringLiteral("doc.txt"));
    EXPECT_EQ(ok, r.Written != nullptr);
    EXPECT_TRUE(Tree(outside.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("o/x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("x.txt"))));
    if (r.Written) {
      EXPECT_EQ(xqvtest::readFile(out.file(sub + r.Written)), "escapedagain");
    } else {
      const bool linked = QByteArray(r.CurrentFile).startsWith("linked");
      // The refused link itself must remain in place, neither replaced by a file nor removed. In
      // the other refused rows no file may be left behind at all.
      EXPECT_EQ(Tree(out.file(sub)), linked ? QStringList{QStringLiteral("linked.txt")} : QStringList());
      // The script prints twice into the refused file, yet the message may appear only once.
      EXPECT_EQ(LoggedCount(QStringLiteral("lies outside the output directory")), 1) << Lines.join('\n').toStdString();
      EXPECT_TRUE(Logged(QString::fromLatin1(r.CurrentFile)));
      EXPECT_EQ(LastGenerated(), QStringLiteral("<none>"));
    }
  }
  // A current file that names the output folder itself is not outside, but no file either.
  Lines.clear();
  const QString t = Template(QStringLiteral("itself"), {{"e.pas.txt", "<% XqvGeneratorInfo.CurrentFile := './'; Print('x'); %>"}});
  auto g = Generator();
  EXPECT_FALSE(Run(*g, t, QStringLiteral("o/itself/doc.txt")));
  // The expected text has no closing quote, so it holds whether or not the logged path ends with a
  // slash.
  EXPECT_TRUE(Logged(QStringLiteral("Couldn't write to file: \"") + out.file(QStringLiteral("o/itself"))));
  EXPECT_FALSE(Logged(QStringLiteral("lies outside")));
}

// Pages of plain names, one after the other in one run, into a folder whose
// listing (taken at the first page) holds a link leading out, a page of an
// earlier build and a folder: each name is judged as a lone one would be.
TEST_F(ScriptFixture, PlainNamesInTheOutputFolderAreJudgedOneByOne) {
  xqvtest::TempDir outside;
  const QString sub = QStringLiteral("plain/");
  QDir().mkpath(out.file(sub + QStringLiteral("folder.txt")));
  Write(out.file(sub + QStringLiteral("old.txt")), "an older and longer page");
  QFile::link(outside.file(QStringLiteral("target.txt")), out.file(sub + QStringLiteral("linked.txt")));
  struct Row {
    const char* CurrentFile;
    // The first name comes back at the end: by then the file exists on disk but not in the
    // listing, and its text must be continued, not started again. "x.." contains two dots but is
    // an ordinary name, and "a\b.txt" is not plain, since the backslash makes a folder.
    const char* Written;  // relative to the output folder, or nullptr when nothing is
  } rows[] = {{"first.txt", "first.txt"}, {"fresh.txt", "fresh.txt"}, {"old.txt", "old.txt"},
              {"linked.txt", nullptr},    {"a\\b.txt", "a/b.txt"},  {"x..", "x.."},
              {"folder.txt", nullptr},    {"first.txt", "first.txt"}};
  QByteArray script = "<% ";
  for (const Row& r : rows)
    script += QByteArray("XqvGeneratorInfo.CurrentFile := '") + r.CurrentFile + "'; Print('[" + r.CurrentFile + "]');\n";
  script += "%>";
  const QString t = Template(QStringLiteral("plains"), {{"p.pas.txt", script}});
  auto g = Generator();
  // The result is not compared, because two of the names cannot be written. What matters is that
  // the names after linked.txt are still printed, so one refused page does not hold back the
  // others.
  Run(*g, t, sub + QStringLiteral("doc.txt"));
  EXPECT_TRUE(Tree(outside.path()).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(out.file(QStringLiteral("x.txt"))));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.CurrentFile);
    const QByteArray printed = QByteArray("[") + r.CurrentFile + "]";
    if (r.Written) EXPECT_TRUE(xqvtest::readFile(out.file(sub + r.Written)).contains(printed));
  }
  EXPECT_EQ(xqvtest::readFile(out.file(sub + QStringLiteral("first.txt"))), "[first.txt][first.txt]");
  // old.txt was there before the run, so its first print replaces the content, while first.txt
  // above, made by this run, is appended to.
  EXPECT_EQ(xqvtest::readFile(out.file(sub + QStringLiteral("old.txt"))), "[old.txt]");
  EXPECT_TRUE(QFileInfo(out.file(sub + QStringLiteral("folder.txt"))).isDir());
  EXPECT_TRUE(QFileInfo(out.file(sub + QStringLiteral("linked.txt"))).isSymLink());
  EXPECT_EQ(LoggedCount(QStringLiteral("lies outside")), 1) << Lines.join('\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("\"linked.txt\" lies outside")));
  EXPECT_TRUE(Logged(QStringLiteral("Couldn't write to file: \"") + out.file(sub + QStringLiteral("folder.txt"))))
      << Lines.join('\n').toStdString();
}

// The pool writes its files behind the printing: a script that reads or
// saves a file itself meets the pages it printed before as printed, and a
// page it saved over is continued by what it prints there afterwards.
TEST_F(ScriptFixture, ScriptsMeetTheFilesTheyPrinted) {
  // The script's own load and save calls get full paths, while CurrentFile takes names relative to
  // the output folder. Both ways must lead to the same file.
  const QByteArray a = out.file(QStringLiteral("rw/a.txt")).toUtf8();
  const QByteArray b = out.file(QStringLiteral("rw/b.txt")).toUtf8();
  const QByteArray script =
      "<% XqvGeneratorInfo.CurrentFile := 'a.txt'; Print('first'); Print(' page');\n"
      "XqvGeneratorInfo.CurrentFile := 'b.txt'; Print('old');\n"
      "XqvGeneratorInfo.CurrentFile := 'c.txt';\n"
      "var l := TStringList.Create; l.LoadFromFile('" + a + "'); Print('[' + Trim(l.Text) + ']');\n"
      "var m := TMemoryStream.Create; m.LoadFromFile('" + b + "'); Print(IntToStr(m.Size));\n"
      "l.Text := 'saved'; l.SaveToFile('" + b + "');\n"
      "XqvGeneratorInfo.CurrentFile := 'b.txt'; Print('+more');\n"
      "XqvGeneratorInfo.CurrentFile := 'c.txt'; l.LoadFromFile('" + b + "'); Print('|' + Trim(l.Text)); %>";
  const QString t = Template(QStringLiteral("readback"), {{"s.pas.txt", script}});
  auto g = Generator();
  ASSERT_TRUE(Run(*g, t, QStringLiteral("rw/doc.txt"))) << Lines.join('\n').toStdString();
  // The 3 is the size of 'old', so printed pages carry no byte order mark. Trim cuts only the
  // outer ends, so the line break that saving added after 'saved' stays in front of "+more".
  EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("rw/c.txt"))), "[first page]3|saved\r\n+more");
  EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("rw/a.txt"))), "first page");
  // The saved page keeps its byte order mark and line break, and "+more" follows them. Had the
  // page been started again, or written from text held since before the save, they would be gone.
  EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("rw/b.txt"))), "\xEF\xBB\xBF" "saved\r\n+more");
}

TEST_F(ScriptFixture, DeletingTemporaryFiles) {
  const QString t = Template(QStringLiteral("temp"),
                             {{"a.pas.txt", Prints("sub/a.txt", "a")},
                              {"b.pas.txt", Prints("sub/deep/b.txt", "b")},
                              {"c.pas.txt", Prints("c.txt", "c")},
                              {"assets/style.css", "css"}},
                             "[config]\nname=Temp\n[var_KeepTemporaryFiles]\nkind=bool\ndefault=0\n");
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "deleted");
    Lines.clear();
    SetVariable(QStringLiteral("KeepTemporaryFiles"), keep ? QStringLiteral("1") : QStringLiteral("0"));
    const QString sub = keep ? QStringLiteral("keep/") : QStringLiteral("del/");
    // This file exists before the build, in a folder the scripts also print into, so deletion has
    // to go by what the build wrote and not by folder.
    Write(out.file(sub + QStringLiteral("sub/foreign.txt")), "foreign");
    auto g = Generator();
    // Set in both passes, so that the template's variable alone decides whether the files stay.
    g->DeleteAfter = true;
    ASSERT_TRUE(Run(*g, t, sub + QStringLiteral("doc.txt")));
    if (keep) {
      // style.css lies in the template's assets folder but is copied straight into the output
      // folder. Being copied by the build, it counts as temporary and is deleted in the other pass
      // too.
      EXPECT_EQ(Tree(out.file(sub)), QStringList({"c.txt", "style.css", "sub/a.txt", "sub/deep/b.txt", "sub/foreign.txt"}));
      EXPECT_TRUE(Logged(QStringLiteral("Keeping temporary files. Location: ") + out.file(sub)));
    } else {
      // The folder that still holds a file of its own stays; the emptied one goes.
      EXPECT_EQ(Tree(out.file(sub)), QStringList({"sub/foreign.txt"}));
      EXPECT_FALSE(QFileInfo::exists(out.file(sub + "sub/deep")));
      EXPECT_TRUE(QFileInfo(out.file(sub)).isDir());
      EXPECT_TRUE(Logged(QStringLiteral("Deleting temporary directories")));
    }
  }
}

TEST_F(ScriptFixture, CancelEndsARunningScript) {
  auto g = Generator();
  // Cancelling comes before the script is even loaded, so the request must last through loading
  // and compiling until the run.
  g->Cancel();
  // The loop has no end of its own. If the cancel were ignored, this test would hang instead of
  // failing.
  g->FSvcScripter->LoadFromString(QStringLiteral("<% while True do ; %>"), QStringLiteral("loop"));
  // A cancelled generator must still compile. Without this check, the false below could come from
  // a script that was not ready to run.
  ASSERT_TRUE(g->FSvcScripter->CompileScript(true));
  EXPECT_FALSE(g->FSvcScripter->RunScript(true));
  EXPECT_FALSE(g->FSvcScripter->GetMessagesRuntime().empty());
}
