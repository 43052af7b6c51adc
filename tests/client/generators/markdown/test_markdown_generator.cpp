// The Markdown generator: how the saved text is cut into topics, which
// writer options a build forces, and a build of a fixture project through
// the default template, whose files cmark, xmllint and pandoc read.
#include <QDir>
#include <QRegularExpression>

#include "../XqvTopicContentFromFile.h"
#include "../script/ScriptFixture.h"
#include "Xqv.Cli.Generators.Markdown.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Control.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"

using namespace scriptgen;

namespace {

// Takes the marker from the class that defines it, so the cases follow its exact text. Cases that
// spell a marker by hand do so to get one that must not cut.
QString M(const char* anId) { return TXqvRVItemInvisibleMarkdownTopicSeparator::TopicComment(QLatin1String(anId)); }

// A marker cuts only where it is the next one the walk expects. Text that merely looks like a
// marker, or names a topic out of turn, stays in the topic that holds it.
TEST(MarkdownSplit, CutsAtTheMarkersOfTheWalk) {
  struct TCase {
    const char* name;
    QString text;
    // The topic ids in the order in which their texts were written; the splitter is given it
    // together with the text.
    QStringList walk;
    // Topics whose marker isn't found have no entry at all, unlike empty topics, which have an
    // empty one: "no marker" expects an empty map, "empty topic" expects "a" with "".
    std::map<QString, QString> expected;  // lower-cased ids
  };
  const QStringList abc{"A", "b", "C"};
  // The first case shows the trimming: line ends before the next marker or the end of the text are
  // dropped, so "one\n\n" gives "one", but blanks stay, so "  three  \r\n" gives "  three  ".
  const std::vector<TCase> cases{
      {"plain", M("A") + "one\n\n" + M("b") + "two" + M("C") + "  three  \r\n", abc,
       {{"a", "one"}, {"b", "two"}, {"c", "  three  "}}},
      {"empty topic", M("A") + M("b") + "two" + M("C"), abc, {{"a", ""}, {"b", "two"}, {"c", ""}}},
      {"start text inside a topic", M("A") + "x <!--XQV-MARKDOWN-TOPIC: y" + M("b") + "two" + M("C") + "3", abc,
       {{"a", "x <!--XQV-MARKDOWN-TOPIC: y"}, {"b", "two"}, {"c", "3"}}},
      {"marker of another topic inside a topic",
       M("A") + "x <!--XQV-MARKDOWN-TOPIC:C:XQV-MARKDOWN-TOPIC--> y" + M("b") + "two" + M("C") + "3", abc,
       {{"a", "x <!--XQV-MARKDOWN-TOPIC:C:XQV-MARKDOWN-TOPIC--> y"}, {"b", "two"}, {"c", "3"}}},
      {"unframed marker of the next topic inside a topic",
       M("A") + "x\n<!--XQV-MARKDOWN-TOPIC:b:XQV-MARKDOWN-TOPIC-->\ny" + M("b") + "two" + M("C") + "3", abc,
       {{"a", "x\n<!--XQV-MARKDOWN-TOPIC:b:XQV-MARKDOWN-TOPIC-->\ny"}, {"b", "two"}, {"c", "3"}}},
      {"an id out of the walk", M("A") + "1" + M("zz") + "2" + M("b") + "3" + M("C"), abc,
       {{"a", "1" + M("zz") + "2"}, {"b", "3"}, {"c", ""}}},
      {"end text missing", M("A") + "1\r\n<!--XQV-MARKDOWN-TOPIC:b" + "2", abc,
       {{"a", "1\r\n<!--XQV-MARKDOWN-TOPIC:b2"}}},
      {"no marker", QStringLiteral("text"), abc, {}},
  };
  for (const TCase& c : cases) {
    int checks = 0;
    // The callback has to run once for each topic cut out, and not at all for a text without
    // markers.
    const QHash<QString, QString> got = XqvSplitMarkdownTopics(c.text, c.walk, [&] { ++checks; });
    // QHash has no fixed order, so the result is copied to a sorted map that can be compared and
    // printed.
    std::map<QString, QString> asMap(got.keyValueBegin(), got.keyValueEnd());
    EXPECT_EQ(asMap, c.expected) << c.name;
    EXPECT_EQ(checks, int(c.expected.size())) << c.name;
  }
}

// The generator with the document's writer options recorded after they were
// forced, and the option set spoilt beforehand.
class TOptionProbe : public TXqvGeneratorMarkdown {
 public:
  // A copy, so the test can read the options after the run without reaching into the build's
  // editor.
  TRVMarkdownProperties Seen;

 protected:
  // Sets values the build must overrule. The plain assignment also clears the other option bits,
  // so a setext bit seen later can only have been set by the build, and a width other than 55
  // likewise.
  void DoPrepareTemporaryEditor(QObject* anEditor) override {
    TRVMarkdownProperties& p = TXqvEditor::RichViewOf(anEditor)->MarkdownProperties();
    p.SaveOptions = rvmdsoCompact;
    p.LineWidth = 55;
  }
  // Used here as the point after the options are set. Returning true lets the build go on.
  bool DoReplaceLibraryItems(QObject* anEditor) override {
    Seen = TXqvEditor::RichViewOf(anEditor)->MarkdownProperties();
    return true;
  }
};

class MarkdownBuild : public ScriptFixture {
 public:
  void SetUp() override {
    // The registrations come before the base SetUp, and the template copy after it.
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    XqvRegisterRichViewItemClasses();
    // SetUp runs before each test, but the static's initializer runs once in the process, so the
    // generator is registered a single time.
    static const bool registered = [] {
      RegisterGeneratorMarkdown();
      return true;
    }();
    (void)registered;
    ScriptFixture::SetUp();
    // A fatal assertion inside the called helper ends only that helper; the macro makes SetUp stop
    // too.
    ASSERT_NO_FATAL_FAILURE(CopyInstalledTemplates({"markdown"}));
    XqvBuilds->SetBuildKind(Build, TXqvGeneratorMarkdown::ClassKind());
    // The asterisks are there to be escaped: unescaped, they would turn "one" into emphasis in the
    // index heading.
    XqvProjects->SetProjectTitle(QStringLiteral("Guide *one*"));
  }

  // Makes aTopic's content from Markdown text read by the editor.
  void Content(const QString& aTopic, const QByteArray& aMarkdown) {
    // The same file is overwritten on each call, so it serves only until the content has been read
    // from it.
    const QString path = dir.file(QStringLiteral("in.md"));
    Write(path, aMarkdown);
    xqvtest::SetTopicContentFromFile(aTopic, path);
  }

  static xqvtest::ProcessResult Tool(const QString& aTool, const QStringList& anArgs) {
    return xqvtest::runProcess(aTool, anArgs);
  }
};

TEST_F(MarkdownBuild, ForcesTheBuildsWriterOptions) {
  // Each variable contradicts what TOptionProbe set: compact goes off, setext headings go on, and
  // the width "12x", which isn't a number, must end as 0, neither 12 nor the earlier 55.
  SetVariable(QStringLiteral("CompactMarkdownStyle"), QStringLiteral("false"));
  SetVariable(QStringLiteral("UseSetextStyleHeading"), QStringLiteral("true"));
  SetVariable(QStringLiteral("LineWidth"), QStringLiteral("12x"));
  auto g = Generator<TOptionProbe>();
  ASSERT_TRUE(Run(*g, S + QStringLiteral("markdown/default"), QStringLiteral("index.md")))
      << Lines.join('\n').toStdString();
  EXPECT_EQ(g->Seen.SaveOptions & rvmdsoCompact, 0u);
  EXPECT_NE(g->Seen.SaveOptions & rvmdsoUseSetextHeadings, 0u);
  EXPECT_EQ(g->Seen.LineWidth, 0);
}

TEST_F(MarkdownBuild, DefaultTemplateWritesReadableFiles) {
  XQV_REQUIRE_TOOL("cmark");
  XQV_REQUIRE_TOOL("xmllint");
  XQV_REQUIRE_TOOL("pandoc");
  // T1 "First" (help id first) and T2 "Second" (second) come from the
  // fixture; a child of Second, a topic hidden in the contents and a last one.
  const QString child = Topic(QStringLiteral("Child"), QStringLiteral("child"), 0);
  // Child becomes a subtopic of Second, which gives the index the nested level checked below.
  XqvTopics->MoveTopic(child, T2, xtamAddChild);
  const QString hidden = Topic(QStringLiteral("Hidden"), QStringLiteral("hidden"), 0);
  // Hidden topics drop out of the contents only; hidden.md is still expected among the files.
  XqvTopics->SetTopicVisibility(hidden, 1);
  const QString last = Topic(QStringLiteral("Last"), QStringLiteral("last"), 0);
  Content(T1, "Alpha *start* text\n");
  Content(T2, "## Middle part\n\n- item one\n- item **two**\n\nSee [the web](https://example.org/x).\n");
  Content(last, "Omega end text\n");
  auto g = Generator<TXqvGeneratorMarkdown>();
  // An empty template folder selects the default template.
  ASSERT_TRUE(Run(*g, QString(), QStringLiteral("index.md"))) << Lines.join('\n').toStdString();
  // The file names come from the help ids, not from the captions.
  EXPECT_EQ(Tree(out.path()),
            QStringList({"child.md", "first.md", "hidden.md", "index.md", "last.md", "second.md"}));

  for (const QString& f : Tree(out.path())) {
    const QString path = out.file(f);
    const QByteArray text = xqvtest::readFile(path);
    // A marker surviving in a file would mean that the split missed a topic's border.
    EXPECT_FALSE(text.contains("XQV-MARKDOWN-TOPIC")) << f.toStdString();
    EXPECT_EQ(Tool(QStringLiteral("cmark"), {QStringLiteral("--to"), QStringLiteral("xml"), path}).exitCode, 0);
    EXPECT_EQ(Tool(QStringLiteral("pandoc"), {QStringLiteral("-f"), QStringLiteral("commonmark"),
                                              QStringLiteral("-t"), QStringLiteral("json"), path}).exitCode, 0);
  }
  // Each topic holds its own text and none of its neighbours'.
  const std::map<QString, QByteArray> own{
      {"first.md", "Alpha"}, {"second.md", "Middle part"}, {"last.md", "Omega"}, {"child.md", "# Child"}};
  for (const auto& [f, mine] : own) {
    // Each of the four files is searched for its own text and for the other three's, which catches
    // text shifted to a neighbour. Child has no content, so its heading identifies it.
    const QByteArray text = xqvtest::readFile(out.file(f));
    EXPECT_TRUE(text.contains(mine)) << f.toStdString() << "\n" << text.toStdString();
    for (const auto& [other, theirs] : own)
      if (other != f) EXPECT_FALSE(text.contains(theirs)) << f.toStdString() << " holds " << theirs.toStdString();
  }

  // The middle topic's tree.
  const QString xml = dir.file(QStringLiteral("second.xml"));
  const auto tree = Tool(QStringLiteral("cmark"), {QStringLiteral("--to"), QStringLiteral("xml"), out.file("second.md")});
  Write(xml, tree.out);
  // Runs one XPath expression on the saved tree. string() takes the first match and count() gives
  // a number as text, hence the comparison with "2".
  auto xpath = [&](const char* anExpr) {
    const auto r = Tool(QStringLiteral("xmllint"),
                        {QStringLiteral("--xpath"), QLatin1String(anExpr), xml});
    return QString::fromUtf8(r.out).trimmed();
  };
  // cmark's XML has a default namespace: match by local name.
  EXPECT_EQ(xpath("string(//*[local-name()='heading'][@level='1'])"), QStringLiteral("Second"));
  // The content's own second-level heading keeps its level below the title's first-level one.
  EXPECT_EQ(xpath("string(//*[local-name()='heading'][@level='2'])"), QStringLiteral("Middle part"));
  EXPECT_EQ(xpath("count(//*[local-name()='item'])"), QStringLiteral("2"));
  EXPECT_EQ(xpath("string(//*[local-name()='strong'])"), QStringLiteral("two"));
  EXPECT_EQ(xpath("string(//*[local-name()='link']/@destination)"), QStringLiteral("https://example.org/x"));

  // The index: the contents as nested links, the hidden topic left out.
  const QString index = QString::fromUtf8(xqvtest::readFile(out.file("index.md")));
  // Angle brackets round the link targets and two blanks for the nested topic are part of the
  // expected text, so a change of the index layout shows here.
  EXPECT_TRUE(index.startsWith(QStringLiteral("# Guide \\*one\\*\n"))) << index.toStdString();
  EXPECT_TRUE(index.contains(QStringLiteral("\n- [First](<first.md>)\n- [Second](<second.md>)\n  - [Child](<child.md>)\n")))
      << index.toStdString();
  EXPECT_FALSE(index.contains(QStringLiteral("hidden.md")));
  EXPECT_EQ(g->GetTopicMarkdown(QStringLiteral("x")), QString());

  // Rendered to HTML (links to ".md" files mapped to ".html"), nothing is
  // broken (this linkchecker leaves outside links unchecked by default).
  XQV_REQUIRE_TOOL("linkchecker");
  const QString site = dir.file(QStringLiteral("site"));
  ASSERT_TRUE(QDir().mkpath(site));
  for (const QString& f : Tree(out.path())) {
    const auto html = Tool(QStringLiteral("cmark"), {out.file(f)});
    QString page = QString::fromUtf8(html.out);
    // The class [^":] stops at a colon, so only relative targets match: "first.md" becomes
    // "first.html", while an address with a scheme stays as it is.
    page.replace(QRegularExpression(QStringLiteral("href=\"([^\":]*)\\.md")), QStringLiteral("href=\"\\1.html"));
    // replace() changes the string it is called on, so it works on a copy of the loop's constant
    // name.
    Write(site + QLatin1Char('/') + QString(f).replace(QStringLiteral(".md"), QStringLiteral(".html")),
          "<!DOCTYPE html><html><head><title>t</title></head><body>" + page.toUtf8() + "</body></html>");
  }
  const auto checked = xqvtest::runLinkchecker(site + QStringLiteral("/index.html"), false);
  EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString();
  // The leading blank matters: without it "10 errors" would match as well.
  EXPECT_TRUE(QString::fromUtf8(checked.out).contains(QStringLiteral(" 0 errors"))) << checked.out.toStdString();
}

TEST_F(MarkdownBuild, FailingTemplateScriptFailsTheBuild) {
  const QString folder = S + QStringLiteral("markdown/broken");
  Write(folder + QStringLiteral("/template.info"), "[config]\nname=Broken\nextension=md\n");
  // The faulty assignment is on the third line of the file, counting the line of "<%", and that is
  // the line number the message must carry.
  Write(folder + QStringLiteral("/index.pas.md"), "<%\nvar a := 1;\na := ;\n%>");
  XqvTemplates->UpdateTemplateList();
  auto g = Generator<TXqvGeneratorMarkdown>();
  EXPECT_FALSE(Run(*g, folder, QStringLiteral("index.md")));
  EXPECT_TRUE(Lines.join('\n').contains(QRegularExpression(QStringLiteral("index\\.pas\\.md \\(3, "))))
      << Lines.join('\n').toStdString();
  EXPECT_EQ(XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_markdown"),
                                                    QStringLiteral("<none>")),
            QStringLiteral("<none>"));
}

TEST_F(MarkdownBuild, WithoutATopicEditorTheBuildFailsWithAReason) {
  // The global editor is taken away for the run alone. It is put back before the first check, so
  // later code, the fixture's clean-up included, finds it again whatever the result.
  TXqvEditor* const kept = std::exchange(XqvEditor, nullptr);
  auto g = Generator<TXqvGeneratorMarkdown>();
  const bool ok = Run(*g, QString(), QStringLiteral("index.md"));
  XqvEditor = kept;
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Lines.join('\n').contains(QLatin1String("no topic editor is available"))) << Lines.join('\n').toStdString();
}

}  // namespace
