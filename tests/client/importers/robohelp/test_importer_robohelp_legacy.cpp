// The ".xpj" importer over project folders written here: TOC entries as
// topics with their contents and links, the index files of the imported
// TOCs as nested keywords, the snippet and variable collections as library
// items, and broken or hostile projects.
#include <gtest/gtest.h>

#include "RobohelpFixture.h"
#include "u_Cli_ImporterRobohelpLegacy.h"

namespace {

// The arguments are ready-made XML fragments, mostly from Entry, and go in unescaped. The spaces
// around the title are there to be trimmed: the import test expects "Legacy Help".
QByteArray ProjectFile(const QByteArray& aTocs, const QByteArray& anIndexes, const QByteArray& aCollections = {}) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rhpml version=\"1.0\">\n"
         "<projectproperties><projecttitle> Legacy Help </projecttitle><language>de-DE</language>"
         "</projectproperties>\n<Collections>" + aCollections + "</Collections>\n"
         "<IndexFileNames>" + anIndexes + "</IndexFileNames>\n<TOCFileNames>" + aTocs + "</TOCFileNames>\n</rhpml>\n";
}

// The default mark is a child element beside the file name, written only when asked for. Entries
// are joined with "+", and their order in the project file matters to the tests.
QByteArray Entry(const char* anElement, const QByteArray& aFile, bool isDefault = false) {
  return QByteArray("<") + anElement + "><file>" + aFile + "</file>" +
         (isDefault ? "<default>Default</default>" : "") + "</" + anElement + ">";
}

class ImporterRobohelpLegacy : public xqvtest::TRobohelpFixture {
 protected:
  // Writes a whole project and returns the path of its project file. Names are spelled with mixed
  // case and separators on purpose: the links say "topics/welcome.htm", "topics\\welcome.htm" and
  // "Topics/Details.htm", and they meet only through the file keys.
  QString Sample() {
    // Covers each way an entry gets its caption: its name, else the base name of its file
    // ("Details", not the page title "d"), else "Topic" for an empty entry and "Book" for one with
    // children. The welcome page is used twice.
    Put("Main.toc",
        "<toc><item name=\"Welcome\" link=\"topics\\welcome.htm\"><item link=\"Topics/Details.htm\"/><item/>"
        "<item><item name=\"Again\" link=\"topics/welcome.htm\"/></item></item></toc>");
    Put("Second.toc", "<toc><item name=\"Extra\" link=\"topics/extra.htm\"/></toc>");
    // On a case-sensitive disk "Details.htm" is not beside this page but in "Topics", so the first
    // link works only by key. "#INTRO" must find the anchor "Intro".
    Put("topics/welcome.htm",
        Html("w", "<p><a name=\"Intro\"></a>Welcome text <a href=\"Details.htm#More\">details</a> "
                  "<a href=\"extra.htm\">extra</a> <a href=\"#INTRO\">up</a></p>"));
    Put("Topics/Details.htm", Html("d", "<p>Details text</p><p><a name=\"More\"></a>more</p>"));
    Put("topics/extra.htm", Html("e", "<p>Extra text <a href=\"welcome.htm\">back</a></p>"));
    // "Advanced" is first met under Setup and again as "ADVANCED" at the top level. One keyword
    // per text means that the second adds its links to the first. The nameless item makes no
    // keyword, and its child moves up to the top level.
    Put("Main.idx",
        "<index><item name=\"Setup\"><section link=\"topics/welcome.htm\"/>"
        "<item name=\"Advanced\"><section link=\"topics/details.htm\"/></item></item>"
        "<item name=\"ADVANCED\"><section link=\"topics\\welcome.htm\"/><section link=\"topics/extra.htm\"/></item>"
        "<item name=\"Lonely\"/><item><item name=\"Under nothing\"/></item></index>");
    Put("Second.idx", "<index><item name=\"Extra key\"><section link=\"topics/extra.htm\"/></item></index>");
    Put("Unused.idx", "<index><item name=\"Never\"/></index>");
    // One listed snippet does not exist. It is passed over without a message, as the check for no
    // messages in the first test shows.
    Put("snippets.ssl",
        "<snippets><files><file><name>snippets\\Warn.hts</name></file><file><name>missing.hts</name></file>"
        "</files></snippets>");
    Put("snippets/Warn.hts", Html("s", "<p>Careful</p>"));
    // Two names differ only in case and both variables are to survive, while the nameless one is
    // dropped. The value " 10 " arrives trimmed.
    Put("vars.brv",
        "<vars><variables><variable><name>Version</name><value> 10 </value></variable>"
        "<variable><name>version</name><value>11</value></variable>"
        "<variable><name></name><value>x</value></variable></variables></vars>");
    return Put("help.xpj",
               ProjectFile(Entry("TOC", "Main.toc", true) + Entry("TOC", "Second.toc"),
                           Entry("Index", "Main.idx") + Entry("Index", "Second.idx") + Entry("Index", "Unused.idx"),
                           "<SnippetCollectionFilename>snippets.ssl</SnippetCollectionFilename>"
                           "<VariableCollectionFilename>vars.brv</VariableCollectionFilename>"));
  }
};

TEST_F(ImporterRobohelpLegacy, TheDefaultTocImportsWithContentsLinksIndexAndLibraryItems) {
  const QString project = Sample();
  // Main.idx goes with Main.toc by its name; no index is marked default.
  Put("help.xpj", ProjectFile(Entry("TOC", "Main.toc", true) + Entry("TOC", "Second.toc"),
                              Entry("Index", "Main.idx") + Entry("Index", "Second.idx"),
                              "<SnippetCollectionFilename>snippets.ssl</SnippetCollectionFilename>"
                              "<VariableCollectionFilename>vars.brv</VariableCollectionFilename>"));
  // The mode stays at timSingle, so just the TOC marked as default, Main, is imported.
  TXqvImporterRobohelpLegacy importer(project);
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  EXPECT_EQ(importer.ProjectTitle(), QStringLiteral("Legacy Help"));
  EXPECT_EQ(importer.Language(), QStringLiteral("de-DE"));
  EXPECT_EQ(importer.AvailableTocNames(), (QStringList{"Main", "Second"}));
  // A single TOC puts its entries straight into the project, with no topic for the TOC itself.
  EXPECT_EQ(Outline(), (QStringList{"Welcome", "\tDetails", "\tTopic", "\tBook", "\t\tAgain"}));
  const QString welcome = TopicNamed("Welcome"), details = TopicNamed("Details");
  EXPECT_TRUE(Text(welcome).startsWith("Welcome text"));
  EXPECT_EQ(Text(TopicNamed("Again")), Text(welcome));
  EXPECT_TRUE(Text(details).startsWith("Details text"));
  // extra.htm is not part of this import: its link stays as written.
  EXPECT_EQ(Links(welcome), (QStringList{"Details#more", "url:extra.htm", "Welcome#intro"}));
  // Anchors are lower-cased on import just as the links to them are, so "#More" and the anchor
  // "More" still meet.
  EXPECT_EQ(Anchors(details), QStringList{"more"});
  // Keywords come from Main.idx alone, so "Extra key" is missing. "ADVANCED" has not become a
  // second entry.
  EXPECT_EQ(KeywordOutline(), (QStringList{"Lonely", "Setup", "\tAdvanced", "Under nothing"}));
  // Setup links here directly. Advanced does so through its second, upper-case appearance in the
  // index.
  EXPECT_EQ(KeywordsOf(welcome), (QStringList{"Advanced", "Setup"}));
  EXPECT_EQ(KeywordsOf(details), QStringList{"Advanced"});
  // This topic shows the same file as Welcome, but a file's keywords go to one topic only, here
  // Welcome.
  EXPECT_TRUE(KeywordsOf(TopicNamed("Again")).isEmpty());
  EXPECT_EQ(Items(7), (QMap<QString, QString>{{"Warn", "Careful"}}));
  const QMap<QString, QString> variables = Items(5);
  EXPECT_EQ(variables.size(), 2);
  // Items is keyed by caption, so two entries mean that "version" did not overwrite "Version". The
  // values come in the order of the captions.
  EXPECT_EQ((QStringList(variables.values())), (QStringList{"10", "11"}));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(ImporterRobohelpLegacy, EveryTocGetsATopicOfItsOwnAndItsIndex) {
  TXqvImporterRobohelpLegacy importer(Sample());
  importer.SetTocImportMode(timAll);
  importer.SetImportSnippets(false);
  importer.SetImportVariables(false);
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  // With several TOCs each gets a topic named after it, and its entries sit one level deeper than
  // in a single import.
  EXPECT_EQ(Outline(), (QStringList{"Main", "\tWelcome", "\t\tDetails", "\t\tTopic", "\t\tBook", "\t\t\tAgain", "Second",
                                    "\tExtra"}));
  // The target comes from the second TOC, after the page that links to it, so links have to be
  // resolved with the topics of both TOCs known. A link without a fragment has an empty anchor.
  EXPECT_EQ(Links(TopicNamed("Welcome")).value(1), QStringLiteral("Extra#"));
  EXPECT_EQ(Links(TopicNamed("Extra")), QStringList{"Welcome#"});
  // Each index goes with the TOC of its name; Unused.idx with no imported
  // TOC, so it is not read.
  EXPECT_EQ(importer.GetIndexFileForToc(" main "), Folder() + "/Main.idx");
  // A name that matches no index file gives an empty path, not the index of another TOC.
  EXPECT_EQ(importer.GetIndexFileForToc("Other"), QString());
  EXPECT_TRUE(KeywordOutline().contains("Extra key"));
  EXPECT_FALSE(KeywordOutline().contains("Never"));
  // "Advanced" is from Main.idx although this topic belongs to the second TOC: an index reaches
  // the imported topics of the other TOC too.
  EXPECT_EQ(KeywordsOf(TopicNamed("Extra")), (QStringList{"Advanced", "Extra key"}));
  EXPECT_TRUE(Items(5).isEmpty() && Items(7).isEmpty());
}

TEST_F(ImporterRobohelpLegacy, TheDefaultTocAndIndexOfTheProjectFile) {
  // A TOC marked as default wins, else the first one listed is taken. For indexes the mark wins
  // too, and a sole index counts as default, but two unmarked ones give none. The entries
  // "undefined" and "" name no file and are skipped.
  struct TCase {
    QByteArray Tocs, Indexes;
    const char* DefaultToc;
    const char* DefaultIndex;
  } cases[] = {
      {Entry("TOC", "a.toc") + Entry("TOC", "b.toc", true), Entry("Index", "x.idx"), "b", "x.idx"},
      {Entry("TOC", "a.toc") + Entry("TOC", "b.toc"), Entry("Index", "x.idx") + Entry("Index", "y.idx", true), "a",
       "y.idx"},
      {Entry("TOC", "A.toc") + Entry("TOC", "sub\\a.toc"), Entry("Index", "x.idx") + Entry("Index", "y.idx"), "A", ""},
      {Entry("TOC", "undefined") + Entry("TOC", ""), "", "", ""},
  };
  for (const TCase& c : cases) {
    TXqvImporterRobohelpLegacy importer(Put("d.xpj", ProjectFile(c.Tocs, c.Indexes)));
    // Reading the project file is enough to settle the defaults. The TOC and index files it names
    // are not written by this test.
    ASSERT_TRUE(importer.ReadProjectFile());
    EXPECT_EQ(importer.DefaultTocName(), QString::fromUtf8(c.DefaultToc)) << c.Tocs.toStdString();
    // An empty string in the case stands for no default index; otherwise the importer holds the
    // full path, not the name from the project file.
    EXPECT_EQ(importer.DefaultIndexFileName(), *c.DefaultIndex ? Folder() + "/" + c.DefaultIndex : QString())
        << c.Indexes.toStdString();
  }
  QStringList names;
  TXqvImporterRobohelp::GetProjectTocNames(Put("n.xpj", ProjectFile(Entry("TOC", "b.toc") + Entry("TOC", "B.toc") +
                                                                        Entry("TOC", "a.toc"),
                                                                    "")),
                                           &names);
  // The names keep the order of the project file and are not sorted. "B" repeats "b" and the first
  // spelling stays.
  EXPECT_EQ(names, (QStringList{"b", "a"}));
}

TEST_F(ImporterRobohelpLegacy, UnreadableFilesAreReportedOneByOne) {
  // Writes the good project first; the lines below then overwrite some of its files.
  Sample();
  Put("Main.idx", "<index><item name=\"x\"");
  Put("snippets.ssl", "<snippets><files>");
  Put("vars.brv", "<vars><variables><variable><name>Kept</name><value>1</value></variable></variables></vars>");
  Expect(2);
  TXqvImporterRobohelpLegacy importer(FDir.file("rh/help.xpj"));
  // A broken snippet collection or index costs only its own items, so the import as a whole still
  // succeeds.
  ASSERT_TRUE(importer.Import());
  // One message each for the snippets and the index, in the order they are read: the snippet
  // collection comes before the index.
  ASSERT_EQ(Messages().size(), 2);
  EXPECT_TRUE(Messages()[0].startsWith("Unable to read the RoboHelp snippet collection.\r\n"));
  EXPECT_TRUE(Messages()[1].startsWith("Unable to read the RoboHelp keyword file.\r\n" + Folder() + "/Main.idx\r\n"))
      << Messages()[1].toStdString();
  EXPECT_EQ(Outline().size(), 5);
  EXPECT_EQ(Items(5).keys(), QStringList{"Kept"});
  // The broken index begins with an item "x", which must not turn up: nothing is taken from a file
  // that fails to parse.
  EXPECT_TRUE(KeywordOutline().isEmpty());

  // A TOC that cannot be parsed ends the run; the variables stay.
  Put("Main.toc", "<toc><item");
  Expect();
  // This run goes into the same project, so the counts below include what the first run left
  // there.
  TXqvImporterRobohelpLegacy broken(FDir.file("rh/help.xpj"));
  broken.SetImportSnippets(false);
  EXPECT_FALSE(broken.Import());
  EXPECT_EQ(Messages().last(), "Failed to import RoboHelp project.\r\nNo valid table of contents is available for "
                               "import.\r\n" + Folder() + "/Main.toc");
  EXPECT_EQ(Outline().size(), 5);
  // The variables were imported before the TOC failed. Items is keyed by caption, so a count of 2
  // also means that the second run's variable did not get the caption "Kept" again.
  EXPECT_EQ(Items(5).size(), 2);
}

TEST_F(ImporterRobohelpLegacy, BrokenProjectFilesAreRefused) {
  struct TCase {
    const char* File;
    QByteArray Bytes;
    const char* Message;
  } cases[] = {
      {"missing.xpj", {}, "Error importing file - Input file doesn't exist"},
      {"other.xpj", "<project/>", "Invalid RoboHelp project file."},
      {"empty.xpj", "", "Failed to read RoboHelp project file.\r\n"},
      {"broken.xpj", "<rhpml><TOCFileNames>", "Failed to read RoboHelp project file.\r\n"},
  };
  for (const TCase& c : cases) {
    // A null array means that the file is not written at all, while "" is empty but not null and
    // makes an empty file. The two lead to different messages: a missing file and one that cannot
    // be read.
    const QString file = c.Bytes.isNull() ? FDir.file(c.File) : Put(c.File, c.Bytes);
    Expect();
    TXqvImporterRobohelpLegacy importer(file);
    EXPECT_FALSE(importer.Import()) << c.File;
    EXPECT_TRUE(Messages().last().startsWith(c.Message)) << c.File << ": " << Messages().last().toStdString();
  }
  EXPECT_TRUE(Outline().isEmpty());
}

TEST_F(ImporterRobohelpLegacy, NothingOutsideTheProjectFolderIsRead) {
  // These files lie beside the project folder, not in it. Each holds something that would be
  // visible in the project if it were read.
  Write("secret/x.htm", Html("s", "<p>secret text</p>"));
  Write("secret/x.toc", "<toc><item name=\"Leak\" link=\"x.htm\"/></toc>");
  Write("secret/x.idx", "<index><item name=\"Leak\"/></index>");
  Write("secret/v.brv", "<v><variables><variable><name>Leak</name><value>1</value></variable></variables></v>");
  Put("Main.toc", "<toc><item name=\"Inside\" link=\"../secret/x.htm\"/></toc>");
  Put("Main.idx", "<index><item name=\"Kept\"><section link=\"../secret/x.htm\"/></item></index>");
  // The outside files are named in different ways: the TOC and the index by a path with "..", the
  // index also marked as default, and the variables by an absolute path.
  const QString project =
      Put("help.xpj", ProjectFile(Entry("TOC", "Main.toc", true) + Entry("TOC", "../secret/x.toc"),
                                  Entry("Index", "Main.idx") + Entry("Index", "../secret/x.idx", true),
                                  "<VariableCollectionFilename>" + FDir.file("secret/v.brv").toUtf8() +
                                      "</VariableCollectionFilename>"));
  TXqvImporterRobohelpLegacy importer(project);
  importer.SetTocImportMode(timAll);
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  // With the outside TOC dropped only Main is left, so its entry stands at the top level without a
  // topic for the TOC, even in timAll mode.
  EXPECT_EQ(Outline(), QStringList{"Inside"});
  // The entry keeps its topic and caption; just the page behind it is not loaded.
  EXPECT_EQ(Text(TopicNamed("Inside")), QString());
  // The section's link names no file inside: only the topic it names (by
  // key) gets the keyword, nothing is read.
  EXPECT_EQ(KeywordOutline(), QStringList{"Kept"});
  // An absolute path is held to the project folder as well, so the variable file is not read.
  EXPECT_TRUE(Items(5).isEmpty());
}

}  // namespace
