// The default code template: a build of a fixture project writes a C header
// that gcc accepts with every warning as an error, whose constants are the
// help contexts sqlite3 reads from the saved project, named from the help ids
// the hook script leaves.
#include <map>

#include "ScriptFixture.h"

using namespace scriptgen;

namespace {

class CodeTemplate : public ScriptFixture {
 public:
  void SetUp() override {
    ScriptFixture::SetUp();
    XqvProjects->SetProjectTitle(QStringLiteral("Ends */ here\r\nsecond /* line \\"));
    Topic(QStringLiteral("Start"), QStringLiteral("getting-started"), 30);
    Topic(QStringLiteral("Start again"), QStringLiteral("Getting_Started"), 40);
    Topic(QStringLiteral("Nothing"), QStringLiteral("zero"), 0);
    Topic(QStringLiteral("Guard"), QStringLiteral("h-included"), 60);
  }

  // The help ids and contexts of the saved project's topics with a context.
  QStringList StoredContexts() {
    const QString projectTopic = XqvTopics->GetProjectTopic();
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    return Sql(QStringLiteral("SELECT helpid || '=' || helpcontext FROM topics WHERE helpcontext <> 0 AND "
                              "idtopics <> '%1' ORDER BY helpid")
                   .arg(projectTopic))
        .split(QLatin1Char('\n'));
  }

  // Compiles a C program that includes the header twice and prints each
  // constant under the help id it stands for; its output, sorted.
  QStringList CompileAndRun(const QString& aHeader, const std::map<QString, QString>& aNames) {
    QByteArray c = "#include \"" + QFileInfo(aHeader).fileName().toUtf8() + "\"\n#include \"" +
                   QFileInfo(aHeader).fileName().toUtf8() + "\"\n#include <stdio.h>\nint main(void) {\n";
    for (const auto& [helpId, name] : aNames)
      c += "  printf(\"%s=%d\\n\", \"" + helpId.toUtf8() + "\", " + name.toUtf8() + ");\n";
    c += "  return 0;\n}\n";
    const QString source = prog.file(QStringLiteral("main.c")), exe = prog.file(QStringLiteral("main"));
    xqvtest::writeFile(source, c);
    const QStringList strict{QStringLiteral("-Wall"), QStringLiteral("-Wextra"), QStringLiteral("-Werror"),
                             QStringLiteral("-I"), QFileInfo(aHeader).path()};
    const auto syntax = xqvtest::runProcess(QStringLiteral("gcc"), QStringList{QStringLiteral("-fsyntax-only")} + strict + QStringList{source});
    EXPECT_EQ(syntax.exitCode, 0) << syntax.err.toStdString() << xqvtest::readFile(aHeader).toStdString();
    const auto built = xqvtest::runProcess(QStringLiteral("gcc"), strict + QStringList{QStringLiteral("-o"), exe, source});
    EXPECT_EQ(built.exitCode, 0) << built.err.toStdString();
    const auto ran = xqvtest::runProcess(exe, {});
    EXPECT_EQ(ran.exitCode, 0);
    QStringList lines = QString::fromUtf8(ran.out).trimmed().split(QLatin1Char('\n'));
    lines.sort();
    return lines;
  }

  static QStringList Defines(const QByteArray& aHeader) {
    QStringList r;
    for (const QByteArray& l : aHeader.split('\n'))
      if (l.startsWith("#define HELP_") && l.count(' ') == 2) r << QString::fromUtf8(l);
    return r;
  }

  xqvtest::TempDir prog;
};

}  // namespace

TEST_F(CodeTemplate, HeaderHoldsTheProjectsHelpContexts) {
  XQV_REQUIRE_TOOL("gcc");
  XQV_REQUIRE_TOOL("sqlite3");
  auto g = Generator<TXqvGeneratorCode>();
  // No template named: the kind's default, c-consts.
  ASSERT_TRUE(Run(*g, QString(), QStringLiteral("help.h"))) << Lines.join('\n').toStdString();
  const QString header = out.file(QStringLiteral("help.h"));
  EXPECT_EQ(g->GetFileName(), header);
  EXPECT_EQ(Tree(out.path()), QStringList({"help.h"}));
  EXPECT_EQ(LastGenerated(), header);
  const QByteArray text = xqvtest::readFile(header);
  EXPECT_TRUE(text.contains("#ifndef HELP_H_INCLUDED\n#define HELP_H_INCLUDED\n")) << text.toStdString();
  // The title on the comment's first line, broken up where it would end the comment.
  const QByteArray first = text.left(text.indexOf('\n'));
  EXPECT_TRUE(first.contains("Ends * / here") && first.contains("second / * line")) << text.toStdString();
  EXPECT_TRUE(text.contains(QByteArray(QByteArray(" * generated on ") + QDate::currentDate().toString(Qt::ISODate).toUtf8())));

  const std::map<QString, QString> names{{"first", "HELP_FIRST"},
                                         {"second", "HELP_SECOND"},
                                         {"getting-started", "HELP_GETTING_STARTED"},
                                         {"Getting_Started", "HELP_GETTING_STARTED_2"},
                                         {"h-included", "HELP_H_INCLUDED_2"}};
  const QStringList stored = StoredContexts();
  EXPECT_EQ(Defines(text).size(), stored.size());
  EXPECT_EQ(int(names.size()), stored.size());
  QStringList expected = stored;
  expected.sort();
  EXPECT_EQ(CompileAndRun(header, names), expected);
}

TEST_F(CodeTemplate, HookScriptRenamesTheConstants) {
  XQV_REQUIRE_TOOL("gcc");
  SetVariable(QStringLiteral("OverriddenHookScript"),
              QStringLiteral("function Hook_HelpIds(const aTopicId, aHelpId: String): String;\nbegin\n"
                             "  if aHelpId = 'first' then Result := 'renamed-one';\n"
                             "  if aHelpId = 'second' then Result := '2nd \u00e9t\u00e9.x';\nend;"));
  auto g = Generator<TXqvGeneratorCode>();
  ASSERT_TRUE(Run(*g, S + QStringLiteral("code/c-consts"), QStringLiteral("hooked.h")));
  const QByteArray text = xqvtest::readFile(out.file(QStringLiteral("hooked.h")));
  EXPECT_TRUE(text.contains("#define HELP_RENAMED_ONE 10\n")) << text.toStdString();
  EXPECT_FALSE(text.contains("HELP_FIRST"));
  // Characters a C name cannot hold become "_".
  EXPECT_TRUE(text.contains("#define HELP_2ND__T__X 20\n")) << text.toStdString();
  EXPECT_EQ(CompileAndRun(out.file(QStringLiteral("hooked.h")), {{"renamed", "HELP_RENAMED_ONE"}, {"2nd", "HELP_2ND__T__X"}}),
            QStringList({"2nd=20", "renamed=10"}));
}
