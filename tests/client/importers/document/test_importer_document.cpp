// The document importer: one topic or a topic tree split by headings, the
// anchors given to headings and the document's internal links pointing to
// the topic that holds their anchor; what pandoc reads of a DOCX file's
// headings is what the split makes of them.
#include <gtest/gtest.h>

#include <QUrl>

#include "ImportersFixture.h"
#include "u_Cli_ImporterDocument.h"

namespace {

class ImporterDocument : public xqvtest::TImportersFixture {
 protected:
  bool Run(const QString& aFile, bool doSplit, TXqvImporterDocumentSplitMode aMode = smOutlineLevel,
           const QList<int>& aLevels = {}) {
    TXqvImporterDocument importer(aFile);
    importer.Split = doSplit;
    importer.SplitMode = aMode;
    if (!aLevels.isEmpty()) {
      importer.SplitLevels.clear();
      for (const int v : aLevels)
        importer.SplitLevels.append(aMode == smFontSize ? TXqvImporterDocumentSplitLevel{v, 0}
                                                        : TXqvImporterDocumentSplitLevel{0, v});
    }
    return importer.Import();
  }
};

const QByteArray kLinked =
    "<html><body>"
    "<p>Intro <a href=\"#sec-b\">to B</a></p>"
    "<h1>Alpha</h1><p>Body A <a href=\"#SEC-B\">upper</a> <a href=\"#nowhere\">none</a></p>"
    "<h2 id=\"sec-b\">Beta</h2><p>Body B</p>"
    "<h2>Gamma</h2>"
    "<h1>Delta</h1><p>Body D <a href=\"#_Alpha\">built</a> <a href=\"#_Beta\">kept</a></p>"
    "</body></html>";

TEST_F(ImporterDocument, WholeDocumentIsOneTopicWithItsLinksPointingToIt) {
  ASSERT_TRUE(Run(Write(QStringLiteral("doc.html"), kLinked), false));
  EXPECT_EQ(Outline(), QStringList{"doc.html"});
  const QString t = TopicNamed(QStringLiteral("doc.html"));
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), t);
  // A heading with an anchor of its own keeps it; links written to the
  // built name reach it.
  EXPECT_EQ(Links(t), (QStringList{"doc.html#sec-b", "doc.html#SEC-B", "doc.html#nowhere", "doc.html#_Alpha",
                                   "doc.html#sec-b"}));
  const QStringList anchors = Anchors(t);
  EXPECT_TRUE(anchors.contains("_Alpha"));
  EXPECT_TRUE(anchors.contains("sec-b"));
  EXPECT_FALSE(anchors.contains("_Beta"));
  EXPECT_TRUE(anchors.contains("_Gamma"));
}

TEST_F(ImporterDocument, SplitByOutlineLevelNestsTopicsAndRedirectsLinks) {
  const QString parent = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(parent, QStringLiteral("Parent"));
  TXqvImporterDocument importer(Write(QStringLiteral("doc.html"), kLinked));
  importer.Split = true;
  importer.SetParentTopic(parent);
  ASSERT_TRUE(importer.Import());
  // Text before the first heading comes first, captioned with the file's
  // base name; two headings in a row leave the first without content.
  EXPECT_EQ(Outline(), (QStringList{"Parent", "\tdoc", "\tAlpha", "\t\tBeta", "\t\tGamma", "\tDelta"}));
  const QString intro = TopicNamed("doc"), alpha = TopicNamed("Alpha"), beta = TopicNamed("Beta"),
                gamma = TopicNamed("Gamma"), delta = TopicNamed("Delta");
  EXPECT_EQ(Text(intro), QStringLiteral("Intro to B"));
  EXPECT_EQ(Text(alpha), QStringLiteral("Body A upper none"));
  EXPECT_EQ(Text(beta), QStringLiteral("Body B"));
  EXPECT_EQ(Text(gamma), QString());
  EXPECT_EQ(Text(delta), QStringLiteral("Body D built kept"));
  EXPECT_EQ(Links(intro), QStringList{"Beta#sec-b"});
  // Another letter case still finds the anchor; an anchor no section holds
  // keeps the link as it was read.
  EXPECT_EQ(Links(alpha), (QStringList{"Beta#SEC-B", "ROOT#nowhere"}));
  EXPECT_EQ(Links(delta), (QStringList{"Alpha#_Alpha", "Beta#sec-b"}));
}

TEST_F(ImporterDocument, SplitEdgeCases) {
  struct TCase {
    const char* Name;
    QByteArray Html;
    TXqvImporterDocumentSplitMode Mode;
    QList<int> Levels;
    QStringList Outline;
  };
  const TCase cases[] = {
      // No heading matches: the whole document, captioned without extension.
      {"plain.html", "<p>One</p><p>Two</p>", smOutlineLevel, {}, {"plain"}},
      // The first heading is of the fourth level: still directly under the parent.
      {"deep.html", "<h4>Deep</h4><p>x</p><h1>Top</h1><p>y</p>", smOutlineLevel, {}, {"Deep", "Top"}},
      // Text before a first-level heading is its sibling, before a deeper one its parent.
      {"pre.html", "<p>pre</p><h2>Child</h2><p>c</p>", smOutlineLevel, {}, {"pre", "\tChild"}},
      // Font sizes 20 and 16 make two levels; 18 points stays body text.
      {"sizes.html",
       "<p style=\"font-size:20pt\">Big</p><p>a</p><p style=\"font-size:16pt\">Mid</p>"
       "<p style=\"font-size:18pt\">Eighteen</p>",
       smFontSize, {20, 16}, {"Big", "\tMid"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) XqvTopics->DeleteTopic(t.Id);
    ASSERT_TRUE(Run(Write(c.Name, c.Html), true, c.Mode, c.Levels));
    EXPECT_EQ(Outline(), c.Outline);
  }
}

TEST_F(ImporterDocument, AHeadingWithoutTextIsCaptionedEmptyTitle) {
  // A first-level heading of two blanks.
  ASSERT_TRUE(Run(Write(QStringLiteral("e.rtf"),
                        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\outlinelevel0 Named\\par\n"
                        "\\pard text\\par\n\\pard\\outlinelevel0   \\par\n\\pard more\\par}"),
                  true));
  EXPECT_EQ(Outline(), (QStringList{"Named", "[EMPTY TITLE]"}));
  EXPECT_EQ(Text(TopicNamed("[EMPTY TITLE]")), QStringLiteral("more"));
}

TEST_F(ImporterDocument, MissingAndUnreadableFilesAreReportedAndCreateNothing) {
  Expect(2);
  EXPECT_FALSE(Run(FDir.file(QStringLiteral("missing.docx")), true));
  // A DOCX that is no zip package.
  EXPECT_FALSE(Run(Write(QStringLiteral("broken.docx"), "PK\x03\x04 not really a package"), true));
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_EQ(Messages()[0], QStringLiteral("Error importing file - Input file doesn't exist"));
  EXPECT_TRUE(Messages()[1].startsWith(QStringLiteral("Error importing file - The file can't be read")));
  EXPECT_TRUE(Outline().isEmpty());
}

// pandoc writes a DOCX from Markdown and reads its headings back; the split
// makes one topic per heading, nested as pandoc reads the levels.
TEST_F(ImporterDocument, DocxHeadingsAsPandocReadsThem) {
  XQV_REQUIRE_TOOL("pandoc");
  const QString md = Write(QStringLiteral("src.md"),
                           "Preface text.\n\n# Install\n\nSteps.\n\n## On Linux\n\nApt.\n\n## On Mac\n\nBrew.\n\n"
                           "# Use\n\nRun it.\n\n### Deep option\n\nFlags.\n");
  const QString docx = FDir.file(QStringLiteral("guide.docx"));
  ASSERT_EQ(xqvtest::runProcess("pandoc", {md, "-o", docx}).exitCode, 0);
  const xqvtest::ProcessResult read = xqvtest::runProcess("pandoc", {docx, "-t", "markdown", "--markdown-headings=atx"});
  ASSERT_EQ(read.exitCode, 0);
  QStringList expected{"guide"};
  for (const QString& line : QString::fromUtf8(read.out).split('\n')) {
    int level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    if (level == 0 || level >= line.size() || line[level] != ' ') continue;
    // Nesting never jumps more than one level.
    const int previous = expected.size() > 1 ? expected.last().count('\t') : -1;
    expected << QString(std::min(level - 1, previous + 1), '\t') + line.mid(level + 1).trimmed();
  }
  ASSERT_EQ(expected.size(), 6) << expected.join('|').toStdString();
  ASSERT_TRUE(Run(docx, true));
  EXPECT_EQ(Outline(), expected);
  EXPECT_EQ(Text(TopicNamed("On Mac")), QStringLiteral("Brew."));

  // The same document as a Word 97 file, written by LibreOffice: it goes
  // through the office import converter and splits the same way.
  XQV_REQUIRE_TOOL("soffice");
  const QString profile = QUrl::fromLocalFile(FDir.file("profile")).toString();
  const QString outDir = FDir.file("doc");
  const xqvtest::ProcessResult conv = xqvtest::runProcess(
      "soffice", {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "doc", "--outdir", outDir, docx},
      {}, 120000);
  const QString doc = outDir + "/guide.doc";
  ASSERT_TRUE(QFileInfo::exists(doc)) << conv.out.constData() << conv.err.constData();
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false)) XqvTopics->DeleteTopic(t.Id);
  ASSERT_TRUE(Run(doc, true));
  EXPECT_EQ(Outline(), expected);
}

}  // namespace

TEST_F(ImporterDocument, MarkdownKeepsItsLinks) {
  const QString md = Write(QStringLiteral("guide.md"),
                           "# Guide\n\nSee [the site](https://example.com/docs \"Docs\"), [setup](setup.md#install), "
                           "[back](#guide) and <https://auto.example.org/>.\n");
  ASSERT_TRUE(Run(md, false));
  const QString t = TopicNamed(QStringLiteral("guide.md"));
  EXPECT_EQ(Links(t), (QStringList{"url:https://example.com/docs", "url:setup.md#install", "guide.md#guide",
                                   "url:https://auto.example.org/"}));
  // Split by headings as well (no section holds "guide": that link keeps
  // its target).
  XqvTopics->DeleteTopic(t);
  ASSERT_TRUE(Run(md, true));
  const QString g = TopicNamed(QStringLiteral("Guide"));
  ASSERT_FALSE(g.isEmpty()) << Outline().join(';').toStdString();
  EXPECT_EQ(Links(g), (QStringList{"url:https://example.com/docs", "url:setup.md#install", "ROOT#guide",
                                   "url:https://auto.example.org/"}));
}
