// The compiler rules of the CHM and Qt Help generators, as one table over a
// fake compiler that records its working folder and arguments and answers
// what the row says: chmcmd's exit codes and compiled files, hhc's exit
// codes and HHC5003 output, Qt's exit codes; no compiler, no project, two
// projects. Also the build variables of both classes.
#include "HelpFixture.h"

namespace {

using namespace helpformats;

// Kind settles several things in CompilerRules at once: the option that takes the fake's path, the
// project extension, the generator class, and the folder and arguments expected in the record.
enum class TKind { Chm, Qt };
enum class TProjects { None, One, Two };

// One row is one complete run in folders of its own. The fields from Exit to Older prepare the
// run; Result, Logged and Compiled say what must be found after it.
struct TRow {
  const char* Name;
  TKind Kind;
  const char* Compiler;  // file name of the fake in its folder; "" none configured; "missing" a path that is gone
  TProjects Projects;
  int Exit;
  const char* Output;
  const char* Write;  // what the fake writes at the compiled file: "none", "empty" or the content
  // Tells a fresh compiled file from a stale one: with exit 0 and "old" still in place, chmcmd's
  // run has to fail although a file exists under the right name.
  const char* Older;  // an older compiled file before the run ("" none)
  bool Result;
  // The number is the log type that the fixture puts before the text. In this table each
  // succeeding row expects type 2 and each failing row type 4, so the same compiler output changes
  // its type with the outcome.
  const char* Logged;  // a line of the log: "<type> <text part>"
  // "none" asks that the path not exist, which is stricter than "no content": an empty file left
  // by the compiler has to be deleted by the generator.
  const char* Compiled;  // the compiled file after the run: "none", or its content
};

// The two CHM compilers are judged by opposite rules. chmcmd needs exit 0 and a newly written,
// non-empty file. hhc passes with exit 1 even when its output names errors, and with exit 0 only
// if HHC5003 is the sole error; that message is then cut from the log, so "HHC5003: ... a.htm.
// tail" leaves " tail".
const TRow kRows[] = {
    {"chmcmd writes", TKind::Chm, "chmcmd", TProjects::One, 0, "Writing CHM", "CHM", "", true, "2 Writing CHM", "CHM"},
    {"chmcmd writes over an older", TKind::Chm, "chmcmd", TProjects::One, 0, "", "CHM", "old", true,
     "2 Running the Microsoft HTML Help Compiler", "CHM"},
    {"chmcmd exit 0 writes nothing", TKind::Chm, "chmcmd", TProjects::One, 0, "Note: nothing", "none", "", false,
     "4 Note: nothing", "none"},
    {"chmcmd exit 0 leaves the older", TKind::Chm, "chmcmd", TProjects::One, 0, "", "none", "old", false,
     "4 The CHM compiler didn't write the compiled file", "old"},
    {"chmcmd exit 0 empty file", TKind::Chm, "chmcmd", TProjects::One, 0, "", "empty", "", false,
     "4 The CHM compiler didn't write the compiled file", "none"},
    {"chmcmd crash 217", TKind::Chm, "chmcmd", TProjects::One, 217, "Runtime error 217", "empty", "", false,
     "4 Runtime error 217", "none"},
    {"hhc exit 1 with errors", TKind::Chm, "hhc.exe", TProjects::One, 1, "HHC6003: Error: one.", "none", "", true,
     "2 HHC6003: Error: one.", "none"},
    {"hhc exit 0 only HHC5003", TKind::Chm, "hhc", TProjects::One, 0,
     "Compiling\nHHC5003: Error: Compilation failed while compiling a.htm. tail\nDone", "none", "", true,
     "2 Compiling\n tail\nDone", "none"},
    {"hhc HHC5003 and another", TKind::Chm, "hhc", TProjects::One, 0, "HHC5003: Error: x.\nHHC3004: Error: y.", "none",
     "", false, "4 HHC3004: Error: y.", "none"},
    {"hhc exit 0 no HHC5003", TKind::Chm, "hhc", TProjects::One, 0, "all fine", "none", "", false, "4 all fine", "none"},
    {"chm no compiler", TKind::Chm, "", TProjects::One, 0, "", "CHM", "", false,
     "4 The required Microsoft HTML HelpWorkshop CHM compiler hasn't been found", "none"},
    {"chm compiler gone", TKind::Chm, "missing", TProjects::One, 0, "", "CHM", "", false,
     "4 The required Microsoft HTML HelpWorkshop CHM compiler hasn't been found", "none"},
    {"chm no project", TKind::Chm, "chmcmd", TProjects::None, 0, "", "CHM", "", false,
     "4 The CHM template didn't generate any HHP project file", "none"},
    {"chm two projects", TKind::Chm, "chmcmd", TProjects::Two, 0, "", "CHM", "", true,
     "2 Running the Microsoft HTML Help Compiler", "CHM"},
    {"qt exit 0", TKind::Qt, "qhelpgenerator", TProjects::One, 0, "Documentation successfully generated.", "QHC", "",
     true, "2 Documentation successfully generated.", "QHC"},
    {"qt exit 1", TKind::Qt, "qhelpgenerator", TProjects::One, 1, "Error in line 3", "none", "", false,
     "4 Error in line 3", "none"},
    {"qt no compiler", TKind::Qt, "", TProjects::One, 0, "", "QHC", "", false,
     "4 The required QtHelp compiler hasn't been found on this system", "none"},
    {"qt no project", TKind::Qt, "qhelpgenerator", TProjects::None, 0, "", "QHC", "", false,
     "4 The QtHelp template didn't generate any QHCP project file", "none"},
    {"qt two projects", TKind::Qt, "qhelpgenerator", TProjects::Two, 0, "", "QHC", "", true,
     "2 Running the QtHelp Compiler", "QHC"},
};

// The fake: records "cwd=" and one "arg=" per argument, writes the compiled
// file as FAKE_WRITE says (and the compiler log beside the project), prints
// FAKE_OUT and ends with FAKE_EXIT.
const char* const kFake =
    "#!/bin/sh\n"
    "{ printf 'cwd=%s\\n' \"$PWD\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done; } >> \"$FAKE_RECORD\"\n"
    "case \"$FAKE_WRITE\" in\n"
    "  none) ;;\n"
    "  empty) : > \"$FAKE_TARGET\" ;;\n"
    "  *) printf '%s' \"$FAKE_WRITE\" > \"$FAKE_TARGET\" ;;\n"
    "esac\n"
    "[ -n \"$FAKE_LOG\" ] && printf 'log' > \"$FAKE_LOG\"\n"
    "printf '%s' \"$FAKE_OUT\"\n"
    "exit \"$FAKE_EXIT\"\n";

// The environment and the options outlive a row, so each pass sets all of them again, including
// those it needs empty. The fake reads its part of the row from the FAKE_ variables, which it
// inherits through the generator.
TEST_F(HelpFixture, CompilerRules) {
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    // New folders for each row keep one row's record or compiled file from satisfying the checks
    // of the next.
    xqvtest::TempDir output, tools;
    const bool chm = row.Kind == TKind::Chm;
    // The fake gets a folder of its own below tools, so that a working folder equal to the
    // compiler's can be told from the output folder.
    const QString bin = tools.path() + QStringLiteral("/bin/");
    QString compiler;
    // The path is set but nothing is written there, which separates "configured and gone" from the
    // rows whose option is empty.
    if (QLatin1String(row.Compiler) == QLatin1String("missing")) {
      compiler = bin + QStringLiteral("chmcmd");
    } else if (*row.Compiler) {
      compiler = bin + QLatin1String(row.Compiler);
      Write(compiler, kFake);
      // The script is started as a program, so the owner needs the execute right as well.
      QFile::setPermissions(compiler, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    (chm ? Options().ChmCompiler : Options().QtCompiler) = compiler;
    // The projects: "p" and, for two, "q" after it.
    const QString ext = chm ? QStringLiteral("hhp") : QStringLiteral("qhcp");
    // Builds the template's script: assigning CurrentFile directs the following Print to that
    // file. For two projects the order is p, q, page.html, and p is the one that must be compiled.
    QByteArray script = "<%\n";
    const int projects = row.Projects == TProjects::None ? 0 : row.Projects == TProjects::One ? 1 : 2;
    for (int i = 0; i < projects; ++i)
      script += "XqvGeneratorInfo.CurrentFile := '" + QByteArray(i == 0 ? "p." : "q.") + ext.toLatin1() +
                "';\nPrint('[OPTIONS]' + #10 + 'Compiled file=out.chm' + #10);\n";
    // The page is written in each row, so a row without projects still generates output that has
    // to be cleaned up after the failure.
    script += "XqvGeneratorInfo.CurrentFile := 'page.html';\nPrint('<p>page</p>');\n%>";
    const QString folder = HelpTemplate(chm ? "chm" : "qthelp", row.Name, {{QStringLiteral("a.pas.txt"), script}});
    const QString root = output.path() + u'/';
    // For CHM this is the name the project text gives in "Compiled file=out.chm"; for Qt the name
    // reaches the compiler as the -o argument instead.
    const QString compiled = root + (chm ? QStringLiteral("out.chm") : QStringLiteral("help.qhc"));
    if (*row.Older) Write(compiled, row.Older);
    const QString record = tools.path() + QStringLiteral("/record.txt");
    qputenv("FAKE_RECORD", record.toLocal8Bit());
    qputenv("FAKE_EXIT", QByteArray::number(row.Exit));
    qputenv("FAKE_OUT", row.Output);
    qputenv("FAKE_WRITE", row.Write);
    qputenv("FAKE_TARGET", compiled.toLocal8Bit());
    // An empty value makes the fake skip its log. In the CHM rows p.log lands in the output
    // folder, where the last check expects it to be gone.
    qputenv("FAKE_LOG", chm ? (root + QStringLiteral("p.log")).toLocal8Bit() : QByteArray());

    // Without this, a message of an earlier row could satisfy the check of Logged.
    Lines.clear();
    XqvBuilds->SetBuildKind(Build, chm ? QStringLiteral("chm") : QStringLiteral("qthelp"));
    bool result = false;
    if (chm) {
      auto g = Generator<TXqvGeneratorChm>();
      g->SetFileName(compiled);
      g->SetTemplatePath(folder);
      result = g->Compile();
    } else {
      auto g = Generator<TXqvGeneratorQtHelp>();
      g->SetFileName(compiled);
      g->SetTemplatePath(folder);
      result = g->Compile();
    }
    EXPECT_EQ(result, row.Result) << Lines.join(u'\n').toStdString();
    // The whole entry is compared first, which matters for output of several lines: "2 Compiling\n
    // tail\nDone" is a single entry.
    EXPECT_TRUE(Lines.contains(QLatin1String(row.Logged)) || Logged(QLatin1String(row.Logged)))
        << row.Logged << "\n" << Lines.join(u'\n').toStdString();
    if (QLatin1String(row.Compiled) == QLatin1String("none"))
      EXPECT_FALSE(QFileInfo::exists(compiled));
    else
      EXPECT_EQ(xqvtest::readFile(compiled), QByteArray(row.Compiled));

    // Started once on the first project, or not at all.
    const bool started = !compiler.isEmpty() && QFileInfo(compiler).isFile() && projects > 0;
    ASSERT_EQ(QFileInfo::exists(record), started);
    if (started) {
      const QString project = root + u'p' + u'.' + ext;
      // chmcmd runs in the output folder, while hhc and the Qt compiler run in the folder they are
      // stored in.
      const QString cwd = chm && !XqvIsHhcCompiler(compiler) ? output.path() : tools.path() + QStringLiteral("/bin");
      const QStringList expected =
          chm ? QStringList{QStringLiteral("cwd=") + cwd, QStringLiteral("arg=") + project}
              : QStringList{QStringLiteral("cwd=") + cwd, QStringLiteral("arg=") + project, QStringLiteral("arg=-o"),
                            QStringLiteral("arg=") + compiled};
      // The fake appends to its record, so a second start, for instance on project q, would add
      // lines and break this exact comparison.
      EXPECT_EQ(QString::fromUtf8(xqvtest::readFile(record)).split(u'\n', Qt::SkipEmptyParts), expected);
    }
    // Whatever the outcome, only what the generator did not write stays:
    // the compiled file and the compiler's output (its log is listed too).
    QStringList left = Tree(output.path());
    // The compiled file was judged above. Anything else, be it a project, page.html or p.log,
    // counts as left behind.
    left.removeAll(QFileInfo(compiled).fileName());
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
  }
}

// With no compiler set both runs fail, so only the warning differs: it must come from the path and
// can't depend on a compilation.
TEST_F(HelpFixture, NonAsciiOutputPathWarns) {
  Options().ChmCompiler.clear();
  XqvBuilds->SetBuildKind(Build, QStringLiteral("chm"));
  const QString folder = HelpTemplate("chm", "plain", {{QStringLiteral("a.pas.txt"), "<% Print('x'); %>"}});
  for (const auto& [name, warned] : {std::pair{"help.chm", false}, std::pair{"aidé.chm", true}}) {
    Lines.clear();
    auto g = Generator<TXqvGeneratorChm>();
    g->SetFileName(out.file(QString::fromUtf8(name)));
    g->SetTemplatePath(folder);
    EXPECT_FALSE(g->Compile());
    EXPECT_EQ(Logged(QStringLiteral("known problems with non ASCII paths")), warned) << name;
  }
}

// The extension is compared without regard to case, so HELP.QHC passes, while a wrong extension
// and none at all are both reported.
TEST_F(HelpFixture, QtOutputExtensionWarns) {
  Options().QtCompiler.clear();
  XqvBuilds->SetBuildKind(Build, QStringLiteral("qthelp"));
  const QString folder = HelpTemplate("qthelp", "plain", {{QStringLiteral("a.pas.txt"), "<% Print('x'); %>"}});
  for (const auto& [name, warned] :
       {std::pair{"help.qhc", false}, std::pair{"HELP.QHC", false}, std::pair{"help.chm", true}, std::pair{"help", true}}) {
    Lines.clear();
    auto g = Generator<TXqvGeneratorQtHelp>();
    g->SetFileName(out.file(QLatin1String(name)));
    g->SetTemplatePath(folder);
    EXPECT_FALSE(g->Compile());  // no project written
    EXPECT_EQ(Logged(QStringLiteral("which is not \".qhc\"")), warned) << name;
  }
}

TEST_F(HelpFixture, BuildVariables) {
  TXqvTemplateVariableInfoArray chm, qt;
  TXqvGeneratorChm::AddCustomVariables(chm);
  TXqvGeneratorQtHelp::AddCustomVariables(qt);
  // Lists the variables from aFrom on as "id kind default". An empty default leaves a blank at the
  // end, as in "AboutText memo ".
  const auto tail = [](const TXqvTemplateVariableInfoArray& vars, size_t aFrom) {
    QStringList r;
    for (size_t i = aFrom; i < vars.size(); ++i)
      r << QStringLiteral("%1 %2 %3").arg(vars[i].id, vars[i].kind, vars[i].default_);
    return r;
  };
  // The first ten variables are checked by number only: 10 + 2 for CHM here, and 10 + 13 for Qt
  // below.
  ASSERT_EQ(chm.size(), 12u);
  EXPECT_EQ(tail(chm, 10), (QStringList{QStringLiteral("KeepTemporaryFiles bool 0"),
                                        QStringLiteral("SaveImgSizeAsInches bool 0")}));
  ASSERT_EQ(qt.size(), 23u);
  EXPECT_EQ(tail(qt, 10),
            (QStringList{"AboutText memo ", "AboutIcon libpicture ", "AboutMenuText string ", "AddressBarEnabled bool 0",
                         "AddressBarVisible bool 0", "ApplicationIcon libpicture ",
                         "DocumentationManagerEnabled bool 0", "FilterEnabled bool 0", "FilterVisible bool 0",
                         "FullTextSearchFallback bool 1", "KeepTemporaryFiles bool 0", "Namespace string ",
                         "VirtualFolder string doc"}));
  // KeepTemporaryFiles is the eleventh of the Qt class's own variables, hence index 10 + 10. The
  // size assertion above keeps the index in range.
  EXPECT_EQ(qt[20].name, QStringLiteral("Keep temporary files"));
  TXqvGeneratorQtHelp g;
  EXPECT_NE(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(&g), nullptr);
  EXPECT_NE(XqvGeneratorAs<IXqvGenerator_Qthelp>(&g), nullptr);
  // The classes must stay distinguishable by interface: a Qt Help generator doesn't answer to the
  // CHM interface.
  EXPECT_EQ(XqvGeneratorAs<IXqvGenerator_Chm>(&g), nullptr);
  TXqvGeneratorChm c;
  EXPECT_NE(XqvGeneratorAs<IXqvGenerator_Chm>(&c), nullptr);
}

TEST(HhpCompiledFile, ReadFromTheOptions) {
  xqvtest::TempDir d;
  const QString p = d.file(QStringLiteral("x/help.hhp"));
  // Row one turns a backslash into a folder below the project's. Row two ignores the key outside
  // [OPTIONS] and the commented one, matches names in any case, trims blanks and resolves "../"
  // from x. Row three falls back to the project's name with .chm.
  struct {
    const char* Text;
    const char* Expected;  // relative to d
  } rows[] = {
      {"[OPTIONS]\r\nTitle=t\r\nCompiled file=out\\sub.chm\r\n", "x/out/sub.chm"},
      {"[FILES]\nCompiled file=no.chm\n[options]\n;Compiled file=c.chm\ncompiled FILE = ../up.chm \n", "up.chm"},
      {"[OPTIONS]\nTitle=t\n", "x/help.chm"},
  };
  for (const auto& r : rows) {
    Write(p, r.Text);
    EXPECT_EQ(XqvHhpCompiledFile(p), d.file(QLatin1String(r.Expected))) << r.Text;
  }
  // An absolute path is taken as it stands, not joined to the project's folder.
  Write(d.file(QStringLiteral("abs.hhp")), ("[OPTIONS]\nCompiled file=" + d.file(QStringLiteral("a.chm")) + "\n").toUtf8());
  EXPECT_EQ(XqvHhpCompiledFile(d.file(QStringLiteral("abs.hhp"))), d.file(QStringLiteral("a.chm")));
  // An unreadable project gives an empty path, not the name derived from the project as when only
  // the key is absent.
  EXPECT_TRUE(XqvHhpCompiledFile(d.file(QStringLiteral("gone.hhp"))).isEmpty());
}

}  // namespace
