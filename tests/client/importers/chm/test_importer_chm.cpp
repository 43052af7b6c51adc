// The CHM importer: a help project read in place and the same project
// compiled by chmcmd and unpacked by chmls give the same topics, keywords
// and links; damaged or incomplete files are refused or read as far as they
// go; the site-map and context-table readers on their own.
#include <gtest/gtest.h>

#include <QProcess>
#include <QtEndian>

#include "ImportersFixture.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterChm.h"

namespace {

// Writes small help projects into the test folder, imports them and checks topics, links, anchors,
// keywords and messages. An import has two stages: Import() reads the source into TocTree() and
// KeywordsTree(), then AddTocToProject() and AddKeywordsToProject() turn these trees into topics
// and keywords. Some tests run both stages, others stop after the first and look at the trees. The
// ChmSiteMap tests at the end need no project and give literal input straight to the parsing
// functions.
const QByteArray kToc =
    "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\"><HTML><HEAD>"
    "<OBJECT type=\"text/site properties\"><param name=\"Window Styles\" value=\"0x800025\"></OBJECT></HEAD><BODY>"
    "<UL>"
    "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Welcome\"><param name=\"Local\" "
    "value=\"html/page.htm#part\"></OBJECT>"
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Other page\">"
    "<param name=\"Local\" value=\"html/other.htm\"></OBJECT>"
    "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Again\">"
    "<param name=\"Local\" value=\"html/page.htm\"></OBJECT></UL>"
    "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Web\">"
    "<param name=\"Local\" value=\"https://example.com/x\"></OBJECT>"
    "</UL></BODY></HTML>";

// The first entry has two Name values and the reader keeps the later one, so it becomes "Page One"
// and not "Alpha". The nested entry has two Local values and keeps both, which ties one keyword to
// two pages.
const QByteArray kIndex =
    "<HTML><BODY><UL>"
    "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Alpha\"><param name=\"Name\" value=\"Page One\">"
    "<param name=\"Local\" value=\"html/page.htm\"></OBJECT>"
    "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Sub\">"
    "<param name=\"Local\" value=\"html/other.htm\"><param name=\"Local\" value=\"html/page.htm\"></OBJECT></UL>"
    "</UL></BODY></HTML>";

const QByteArray kProject =
    "[OPTIONS]\r\nCompiled file=help.chm\r\nContents file=toc.hhc\r\nIndex file=index.hhk\r\n"
    "Default topic=html/page.htm\r\nTitle=Help\r\n\r\n[FILES]\r\nhtml/page.htm\r\nhtml/other.htm\r\n";

class ImporterChm : public xqvtest::TImportersFixture {
 protected:
  // The help project's folder; its .hhp file.
  QString HelpProject(const QByteArray& aToc = kToc) {
    // Write() truncates, so a second call brings all five files back to their first state; the
    // test with the links relies on this in each round.
    Write("help/toc.hhc", aToc);
    Write("help/index.hhk", kIndex);
    // One link of each kind: an anchor in the same page, a path that starts from the page's own
    // folder html/, goes up and comes back down to html/other.htm, and a mail address. The anchors
    // have capitals so that lower-casing shows in the results.
    Write("help/html/page.htm",
          "<html><body><p>Page one <a href=\"#Part\">here</a> <a href=\"../html/other.htm#Sec\">other</a> "
          "<a href=\"mailto:a@example.com\">mail</a></p><p id=\"Part\">Part</p></body></html>");
    Write("help/html/other.htm", "<html><body><h1 id=\"Sec\">Other</h1><p>Text</p></body></html>");
    return Write("help/help.hhp", kProject);
  }
  // chmcmd writes the compiled file into its working folder: the project's.
  static bool Compile(const QString& anHhp, QString& anOutput) {
    QProcess p;
    p.setWorkingDirectory(QFileInfo(anHhp).path());
    // With both channels merged, the tool's error lines are part of the output that a failed
    // assertion prints.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("chmcmd", {QFileInfo(anHhp).fileName()});
    // False when the tool couldn't start or ran longer than 60 seconds; the exit code means
    // something only after a finished run.
    const bool done = p.waitForFinished(60000);
    anOutput = QString::fromUtf8(p.readAll());
    return done && p.exitCode() == 0;
  }
  // A failed ASSERT_TRUE leaves only this function, not the test, so the caller's checks still run
  // afterwards. Topics are added before keywords because the keywords are tied to topics that must
  // already exist.
  void ImportAll(const QString& aFile) {
    TXqvImporterChm importer(aFile);
    ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
    importer.AddTocToProject(Root);
    importer.AddKeywordsToProject(XqvKeywords->GetProjectKeyword());
  }
  // Shared by the in-place and the compiled import, which is what holds the two to the same
  // result.
  void ExpectImported() {
    EXPECT_EQ(Outline(), (QStringList{"Welcome", "\tOther page", "\tAgain", "Web"}));
    const QString welcome = TopicNamed("Welcome");
    EXPECT_EQ(XqvTopics->GetTopicKind(TopicNamed("Web")), 2);
    EXPECT_EQ(XqvTopics->GetTopicUrlLink(TopicNamed("Web")), QStringLiteral("https://example.com/x"));
    EXPECT_EQ(Text(welcome), QStringLiteral("Page one here other mail\r\nPart"));
    // Anchors are lower-cased, and so are the links to them.
    EXPECT_EQ(Links(welcome), (QStringList{"Welcome#part", "Other page#sec", "url:mailto:a@example.com"}));
    EXPECT_TRUE(Anchors(welcome).contains("part"));
    // "Welcome" and "Again" both name html/page.htm, so one page gives two topics with the same
    // text; in the keywords below only the earlier one, "Welcome", appears.
    EXPECT_EQ(Text(TopicNamed("Again")), Text(welcome));
    // Keyword associations use the first topic of a page.
    EXPECT_EQ(Keywords(), (QStringList{"Page One: Welcome", "\tSub: Other page,Welcome"}));
  }
};

TEST_F(ImporterChm, HelpProjectReadInPlace) {
  ImportAll(HelpProject());
  ExpectImported();
}

TEST_F(ImporterChm, CompiledHelpFileUnpackedByChmls) {
  XQV_REQUIRE_TOOL("chmcmd");
  XQV_REQUIRE_TOOL("chmls");
  const QString hhp = HelpProject();
  QString output;
  ASSERT_TRUE(Compile(hhp, output)) << output.toStdString();
  const QString chm = QFileInfo(hhp).path() + "/help.chm";
  ASSERT_TRUE(QFileInfo(chm).isFile()) << output.toStdString();
  // Moved away from its sources, so that only the unpacked copy can serve.
  const QString moved = FDir.file("moved.chm");
  ASSERT_TRUE(QFile::rename(chm, moved));
  QDir(QFileInfo(hhp).path()).removeRecursively();
  ImportAll(moved);
  ExpectImported();
}

TEST_F(ImporterChm, DamagedFilesAreRefusedWithTheExtractorsOutput) {
  XQV_REQUIRE_TOOL("chmcmd");
  XQV_REQUIRE_TOOL("chmls");
  const QString hhp = HelpProject();
  QString output;
  ASSERT_TRUE(Compile(hhp, output)) << output.toStdString();
  const QByteArray whole = xqvtest::readFile(QFileInfo(hhp).path() + "/help.chm");
  // Makes sure that the first 120 bytes used below are a real cut and not the whole file.
  ASSERT_GT(whole.size(), 200);
  // Three kinds of damage: a real file cut short, the CHM signature with nothing valid behind it,
  // and an empty file.
  for (const QByteArray& bytes : {whole.left(120), QByteArray("ITSF garbage"), QByteArray()}) {
    // Queued once per round, since each of the three files brings up its own error box.
    Expect();
    TXqvImporterChm importer(Write("broken.chm", bytes));
    EXPECT_FALSE(importer.Import());
    EXPECT_TRUE(Messages().last().startsWith("Error importing CHM file - Can't decompile the CHM file"))
        << Messages().last().toStdString();
  }
  EXPECT_TRUE(Outline().isEmpty());
  EXPECT_TRUE(Keywords().isEmpty());
}

TEST_F(ImporterChm, AMissingTableOfContentsIsReportedButTheIndexStillReads) {
  const QString hhp = HelpProject();
  QFile::remove(QFileInfo(hhp).path() + "/toc.hhc");
  Expect();
  TXqvImporterChm importer(hhp);
  // The missing contents file costs one message and leaves an empty tree, but Import() still
  // succeeds, and both entries of kIndex are read.
  EXPECT_TRUE(importer.Import());
  EXPECT_EQ(Messages(), QStringList{"Error importing CHM file - Table of contents file doesn't exist"});
  EXPECT_TRUE(importer.TocTree().isEmpty());
  EXPECT_EQ(importer.KeywordsTree().size(), 2);
}

TEST_F(ImporterChm, TopicsGoUnderADeeperParent) {
  const QString a = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(a, "A");
  const QString b = XqvTopics->CreateTopic();
  XqvTopics->MoveTopic(b, a, xtamAddChild);
  XqvTopics->SetTopicCaption(b, "B");
  TXqvImporterChm importer(HelpProject());
  ASSERT_TRUE(importer.Import());
  // Entry levels count from the given parent: B stands at one tab, so "Welcome" (level 0) gets two
  // tabs and "Other page" (level 1) three.
  importer.AddTocToProject(b);
  EXPECT_EQ(Outline(), (QStringList{"A", "\tB", "\t\tWelcome", "\t\t\tOther page", "\t\t\tAgain", "\t\tWeb"}));
}

// A link without a folder names a page by its whole file name, in any
// folder and letter case; part of a name is no page.
TEST_F(ImporterChm, ALinkWithoutAFolderNamesAWholePage) {
  const QString hhp = HelpProject(
      "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Links\">"
      "<param name=\"Local\" value=\"links.htm\"></OBJECT>"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Other page\">"
      "<param name=\"Local\" value=\"html\\other.htm\"></OBJECT></UL>");
  Write("help/links.htm",
        "<html><body><p><a href=\"other.htm#Sec\">a</a> <a href=\"OTHER.HTM\">b</a> <a href=\"her.htm\">c</a> "
        "<a href=\"other.htm.bak\">d</a> <a href=\"links.htm#x\">e</a></p></body></html>");
  ImportAll(hhp);
  // The first two links find html/other.htm by its bare name; the second has no anchor, so nothing
  // follows the "#". "her.htm" is only the tail of "other.htm", and "other.htm.bak" only begins
  // with it, so both stay plain addresses. The last link names its own page. The contents entry
  // for "Other page" is written with a backslash and still matches the page.
  EXPECT_EQ(Links(TopicNamed("Links")), (QStringList{"Other page#sec", "Other page#", "url:her.htm",
                                                     "url:other.htm.bak", "Links#x"}));
}

// The folder's table of contents, index and context tables are its own
// files: a link among them that leads out of the folder is not followed
// (one that stays inside is).
TEST_F(ImporterChm, TheFolderFilesAreReadOnlyFromInsideIt) {
  const QByteArray outsideToc =
      "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Outside\">"
      "<param name=\"Local\" value=\"html/page.htm\"></OBJECT></UL>";
  // The table starts with four bytes that come before the pairs. The one pair added here is
  // context number 77 with offset 0 in the strings table, where "html/other.htm" begins.
  QByteArray ivb(4, '\0');
  for (const quint32 v : {quint32(77), quint32(0)}) {
    char le[4];
    qToLittleEndian(v, le);
    ivb.append(le, 4);
  }
  const QString hhp = HelpProject();
  const QString folder = QFileInfo(hhp).path();
  Write("outside.hhc", outsideToc);
  Write("outside.hhk", outsideToc);
  // The closing zero byte is needed: a string without one isn't read, and this case would then
  // give 0 contexts whether or not the link was followed.
  Write("outside-strings", QByteArray("html/other.htm") + '\0');
  Write("help/inner/other.hhk", outsideToc);
  struct TCase {
    const char* Link;
    QString Target;
    QStringList Toc;      // entry names read
    QStringList Index;    // index names read
    int Contexts;         // entries given a context number
  } cases[] = {
      {"toc.hhc", FDir.file("outside.hhc"), {}, {"Page One", "Sub"}, 0},
      {"index.hhk", FDir.file("outside.hhk"), {"Welcome", "Other page", "Again", "Web"}, {}, 0},
      {"index.hhk", folder + "/inner/other.hhk", {"Welcome", "Other page", "Again", "Web"}, {"Outside"}, 0},
      {"#STRINGS", FDir.file("outside-strings"), {"Welcome", "Other page", "Again", "Web"}, {"Page One", "Sub"}, 0},
      {"#STRINGS", folder + "/inner/strings", {"Welcome", "Other page", "Again", "Web"}, {"Page One", "Sub"}, 1},
  };
  for (const TCase& c : cases) {
    // Puts back whatever the round before removed or replaced, so each case differs from the plain
    // project by one link only.
    HelpProject();
    Write("help/inner/strings", QByteArray("html/other.htm") + '\0');
    Write("help/#IVB", ivb);
    // QFile::link() doesn't overwrite, so the real file has to go first. For "#STRINGS" there is
    // none, and the failed removal does no harm.
    QFile::remove(folder + '/' + c.Link);
    ASSERT_TRUE(QFile::link(c.Target, folder + '/' + c.Link)) << c.Link;
    // Only the case without a contents file shows a box. An index or strings table that isn't
    // followed is left out silently, which is why one message remains at the end of all five
    // rounds.
    if (c.Toc.isEmpty()) Expect();
    TXqvImporterChm importer(hhp);
    EXPECT_TRUE(importer.Import());
    QStringList toc, index;
    int contexts = 0;
    for (const TChmTOCItem& e : importer.TocTree()) {
      toc << e.sName;
      // "Other page" is the entry for html/other.htm, so it is the one that gets 77 when the
      // strings table is read.
      contexts += e.nHelpContext == 77 ? 1 : 0;
    }
    for (const TChmTOCItem& e : importer.KeywordsTree()) index << e.sName;
    EXPECT_EQ(toc, c.Toc) << c.Link << " -> " << c.Target.toStdString();
    EXPECT_EQ(index, c.Index) << c.Link << " -> " << c.Target.toStdString();
    EXPECT_EQ(contexts, c.Contexts) << c.Link << " -> " << c.Target.toStdString();
    // The link must be gone before HelpProject() runs again: opening it for writing would truncate
    // the file it points to instead of making a new one.
    QFile::remove(folder + '/' + c.Link);
  }
  EXPECT_EQ(Messages(), QStringList{"Error importing CHM file - Table of contents file doesn't exist"});
}

// A help file whose file list and table of contents name an entry that
// climbs out of the folder it is unpacked into: that entry is refused and
// told, nothing is written outside, and the other pages import.
TEST_F(ImporterChm, AnEntryThatLeadsOutOfTheFolderIsRefused) {
  XQV_REQUIRE_TOOL("chmcmd");
  XQV_REQUIRE_TOOL("chmls");
  const QByteArray toc =
      "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Page\">"
      "<param name=\"Local\" value=\"html/page.htm\"></OBJECT>"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Evil\">"
      "<param name=\"Local\" value=\"/../../../outside/x.htm\"></OBJECT></UL>";
  // chmcmd takes the file list's names as they stand: the project sits
  // three folders below the test folder, so the entry's source is
  // <test folder>/outside/x.htm, where an unpacking into w/1/2 would put it.
  Write("a/b/c/toc.hhc", toc);
  Write("a/b/c/html/page.htm", "<html><body><p>Page one</p></body></html>");
  const QString outside = Write("outside/x.htm", "<html><body><p>Planted</p></body></html>");
  const QString hhp = Write("a/b/c/help.hhp",
                            "[OPTIONS]\r\nCompiled file=help.chm\r\nContents file=toc.hhc\r\nTitle=Help\r\n\r\n"
                            "[FILES]\r\nhtml/page.htm\r\n../../../outside/x.htm\r\n");
  QString output;
  ASSERT_TRUE(Compile(hhp, output)) << output.toStdString();
  const QString chm = FDir.file("evil.chm");
  ASSERT_TRUE(QFile::rename(FDir.file("a/b/c/help.chm"), chm));
  // The source and its folder go away before the import, so anything found there afterwards can
  // only come from the unpacking. rmdir() also fails if the folder still holds something.
  ASSERT_TRUE(QFile::remove(outside));
  ASSERT_TRUE(QDir().rmdir(FDir.file("outside")));
  QDir(FDir.file("a")).removeRecursively();

  Expect();
  TXqvImporterChm importer(chm);
  importer.SetOutputPath(FDir.file("w/1/2"));
  // A refused entry doesn't fail the import; it is listed in RefusedEntries() and told in a single
  // message.
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  EXPECT_EQ(importer.RefusedEntries(), QStringList{"/../../../outside/x.htm"});
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].contains("/../../../outside/x.htm")) << Messages()[0].toStdString();
  importer.AddTocToProject(Root);
  EXPECT_FALSE(QFileInfo::exists(outside));
  EXPECT_FALSE(QFileInfo::exists(FDir.file("outside")));
  // The contents entry still makes its topic, because the outline follows the table of contents
  // and not the unpacked pages. With no page behind it, the topic stays empty.
  EXPECT_EQ(Outline(), (QStringList{"Page", "Evil"}));
  EXPECT_EQ(Text(TopicNamed("Page")), QStringLiteral("Page one"));
  EXPECT_TRUE(Text(TopicNamed("Evil")).isEmpty());
}

TEST(ChmSiteMap, EntriesOfTheListingAndWhereTheyGo) {
  const QString listing = QStringLiteral(
      "chmls, a CHM utility. (c) 2010 Free Pascal core.\n\n"
      "<Section> <Offset> <UnCompSize>  <Name>\n"
      " 0               0            0  /\n"
      " 1            3119         4096  /#IDXHDR\n"
      " 1            2793            9  /html/sp ace/a b.htm\r\n"
      " 0            4340           60  ::DataSpace/NameList\n"
      "Total Files in chm: 4\n");
  // The banner, the column heads and the total line give no entries, which leaves four rows. A
  // name runs to the end of its line, so its spaces stay, but the \r that ends the third row isn't
  // part of it.
  const QList<TXqvChmListedEntry> entries = XqvChmReadListing(listing);
  ASSERT_EQ(entries.size(), 4);
  EXPECT_EQ(entries[2].Name, QStringLiteral("/html/sp ace/a b.htm"));
  EXPECT_EQ(entries[2].Size, 9);

  // A usable name loses its leading slash and otherwise stays as it is, even with "/./" inside. At
  // the top level "#STRINGS" and "#IVB" are kept while "#SYSTEM" and "$OBJINST" are skipped;
  // deeper down, "#x.htm" is an ordinary page. Two dots count only as a whole path part, so "a..b"
  // passes and "/html/.." doesn't. A backslash, a drive letter, a second leading slash or a zero
  // character is enough for a refusal.
  const struct {
    QString Name;
    TXqvChmEntryUse Use;
    const char* Path;
  } cases[] = {
      {"/html/a.htm", TXqvChmEntryUse::File, "html/a.htm"},
      {"/#STRINGS", TXqvChmEntryUse::File, "#STRINGS"},
      {"/#IVB", TXqvChmEntryUse::File, "#IVB"},
      {"/html/#x.htm", TXqvChmEntryUse::File, "html/#x.htm"},
      {"/a..b/c.htm", TXqvChmEntryUse::File, "a..b/c.htm"},
      {"/#SYSTEM", TXqvChmEntryUse::Skipped, ""},
      {"/$OBJINST", TXqvChmEntryUse::Skipped, ""},
      {"::DataSpace/NameList", TXqvChmEntryUse::Skipped, ""},
      {"/html/", TXqvChmEntryUse::Skipped, ""},
      {"/../../../outside/x.htm", TXqvChmEntryUse::Refused, ""},
      {"/html/../../x.htm", TXqvChmEntryUse::Refused, ""},
      {"/html/..", TXqvChmEntryUse::Refused, ""},
      {"//etc/x.htm", TXqvChmEntryUse::Refused, ""},
      {"/..\\x.htm", TXqvChmEntryUse::Refused, ""},
      {"/a\\b.htm", TXqvChmEntryUse::Refused, ""},
      {"/C:/x.htm", TXqvChmEntryUse::Refused, ""},
      {"/c:x.htm", TXqvChmEntryUse::Refused, ""},
      {QStringLiteral("/a") + QChar(0) + QStringLiteral("b.htm"), TXqvChmEntryUse::Refused, ""},
      {"/", TXqvChmEntryUse::Skipped, ""},
      {"/.", TXqvChmEntryUse::Skipped, ""},
      {"./.", TXqvChmEntryUse::Skipped, ""},
      {"/html/./a.htm", TXqvChmEntryUse::File, "html/./a.htm"},
  };
  for (const auto& c : cases) {
    // New for each case, so a skipped or refused name has to leave the path empty.
    QString path;
    EXPECT_EQ(XqvChmEntryUse(c.Name, &path), c.Use) << c.Name.toStdString();
    EXPECT_EQ(path, QString::fromLatin1(c.Path)) << c.Name.toStdString();
  }
}

TEST(ChmSiteMap, ReadsNestingNamesAndPages) {
  TChmTOC toc;
  ASSERT_TRUE(XqvChmReadSiteMap(kToc, false, toc));
  ASSERT_EQ(toc.size(), 4);
  EXPECT_EQ(toc[0].sUrl, QStringLiteral("html/page.htm"));  // without "#part"
  // The level is the depth of the lists: "Web" comes after the inner list has closed and is back
  // at 0. The LI tags are never closed, so they can't be used for counting.
  EXPECT_EQ((QList<int>{toc[0].Level, toc[1].Level, toc[2].Level, toc[3].Level}), (QList<int>{0, 1, 1, 0}));
  TChmTOC index;
  ASSERT_TRUE(XqvChmReadSiteMap(kIndex, true, index));
  EXPECT_EQ(index[0].sName, QStringLiteral("Page One"));
  EXPECT_EQ(index[1].aUrlList, (QStringList{"html/other.htm", "html/page.htm"}));
  // Text without a list, and objects before the first list, give nothing.
  EXPECT_FALSE(XqvChmReadSiteMap("<OBJECT><param name=Name value=x></OBJECT>", false, toc));
  // A declared character set is honoured.
  ASSERT_TRUE(XqvChmReadSiteMap("<meta charset=\"windows-1252\"><UL><LI><OBJECT><param name=\"Name\" "
                                "value=\"Caf\xe9\"></OBJECT></UL>",
                                false, toc));
  // Byte e9 is é in windows-1252, here compared with its UTF-8 form. Entry 0 was "Welcome" after
  // the first read, so the old entries must have been dropped, not added to. value(0) gives an
  // empty entry instead of an invalid access if the list has none.
  EXPECT_EQ(toc.value(0).sName, QString::fromUtf8("Caf\xc3\xa9"));
}

TEST(ChmSiteMap, ContextNumbersFromTheStringAndIvbTables) {
  TChmTOC toc(2);
  toc[0].sUrl = "a.htm";
  toc[1].sUrl = "B.htm";
  // The length is given because the literal contains zero bytes, at which the constructor would
  // otherwise stop. The keys are byte offsets: "a.htm" takes 0 to 4 and its zero byte 5, so
  // "b.htm" starts at 6 and "tail" at 12, which makes 16 bytes.
  const QHash<int, QString> strings = XqvChmReadStrings(QByteArray("a.htm\0b.htm\0tail", 16));
  EXPECT_EQ(strings.value(0), QStringLiteral("a.htm"));
  EXPECT_EQ(strings.value(6), QStringLiteral("b.htm"));
  EXPECT_FALSE(strings.contains(12));  // no closing zero byte
  QByteArray ivb(4, '\0');
  // Each pair is a context number and an offset into the strings: 42 leads to "a.htm" and 7 to
  // "b.htm", while 9 points to 999, where no string starts, and must be passed over.
  for (const auto& [context, offset] : std::initializer_list<std::pair<quint32, quint32>>{{42, 0}, {7, 6}, {9, 999}}) {
    char pair[8];
    // Written byte by byte in little-endian order, so the table is the same whatever the byte
    // order of the machine.
    qToLittleEndian(context, pair);
    qToLittleEndian(offset, pair + 4);
    ivb.append(pair, 8);
  }
  ivb.append("xyz", 3);  // a partial pair at the end
  XqvChmApplyIvb(ivb, strings, toc);
  EXPECT_EQ(toc[0].nHelpContext, 42);
  EXPECT_EQ(toc[1].nHelpContext, -1);  // "b.htm" is not "B.htm"
}

}  // namespace
