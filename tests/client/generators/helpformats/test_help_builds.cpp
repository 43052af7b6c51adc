// Real builds of the default CHM and Qt Help templates on the fixture
// project: chmcmd's help read back by libchm-bin's enum_chmLib and
// extract_chmLib and by chmls, pages judged by tidy; qhelpgenerator's
// collection and compressed help read by sqlite3 and opened with
// QHelpEngineCore; the ".qhc" warning and the icon export.
#include <QHelpEngineCore>
#include <QHelpLink>
#include <QLibraryInfo>
#include <QStandardPaths>

#include "HelpFixture.h"

namespace {

using namespace helpformats;

// findExecutable searches the PATH and gives an absolute path, or an empty text when the program
// is not there.
QString Found(const QString& aProgram) { return QStandardPaths::findExecutable(aProgram); }

// Qt keeps this tool in its own folder for helper executables, which need not be on the PATH, so
// Found would not be enough. An empty result means the tool is missing, and the caller must test
// for it before using the path.
QString QtHelpGenerator() {
  const QString p = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/qhelpgenerator");
  return QFileInfo(p).isFile() ? p : QString();
}

// Adds SQL access to files the generators write. Qt's ".qch" and ".qhc" files are SQLite
// databases, so their contents can be checked without Qt's own reader.
class HelpBuilds : public HelpFixture {
 public:
  // Rows come back one per line with the last line break trimmed, so a single value can be
  // compared directly and a list split at line breaks. A failed query is recorded with sqlite3's
  // message but does not stop the test; the caller still gets whatever was printed.
  QString SqlOn(const QString& aFile, const QString& aQuery) {
    const auto r = xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
  }
};

TEST_F(HelpBuilds, ChmOfTheDefaultTemplate) {
  XQV_REQUIRE_TOOL("chmcmd");
  XQV_REQUIRE_TOOL("enum_chmLib");
  XQV_REQUIRE_TOOL("extract_chmLib");
  XQV_REQUIRE_TOOL("chmls");
  XQV_REQUIRE_TOOL("sqlite3");
  XQV_REQUIRE_TOOL("tidy");
  Fixture();
  // SetUp clears the compiler path before each test, so a test that compiles has to set it after
  // that.
  Options().ChmCompiler = Found(QStringLiteral("chmcmd"));
  // The checks below read the pages, the site maps and the "lib" folder from the output folder, so
  // this build has to leave them there.
  SetVariable(QStringLiteral("KeepTemporaryFiles"), QStringLiteral("1"));
  const QString site = out.path() + u'/';
  const QString chm = site + QStringLiteral("help.chm");
  ASSERT_TRUE(RunHelp<TXqvGeneratorChm>(DefaultTemplate("chm"), chm, QStringLiteral("chm")))
      << Lines.join(u'\n').toStdString();
  EXPECT_GT(QFileInfo(chm).size(), 0);

  // Every page, the site maps and the picture are in the help.
  const auto listed = xqvtest::runProcess(QStringLiteral("enum_chmLib"), {chm});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  QStringList inside;
  // A line counts if it names a "normal file" and has a tab followed by a slash. Skipping these
  // two characters leaves the path relative to the help's root: a tab and "/lib/a.png" give
  // "lib/a.png", the form the lists below use.
  for (const QString& line : QString::fromUtf8(listed.out).split(u'\n')) {
    const qsizetype slash = line.indexOf(QLatin1String("\t/"));
    if (slash >= 0 && line.contains(QLatin1String("normal file"))) inside << line.mid(slash + 2).trimmed();
  }
  // The hidden topic's page belongs here too: hiding takes it out of the contents, not out of the
  // help, because the first topic links to it.
  const QStringList pages{QStringLiteral("first.html"), QStringLiteral("second.html"), QStringLiteral("child.html"),
                          QStringLiteral("grand.html"), QStringLiteral("hidden.html")};
  for (const QString& f : pages + QStringList{QStringLiteral("help.hhc"), QStringLiteral("help.hhk"),
                                              QStringLiteral("xqv-project.css"), QStringLiteral("xqv-layout.css"),
                                              QStringLiteral("xqv-chm.js")})
    EXPECT_TRUE(inside.contains(f)) << f.toStdString() << " in " << inside.join(u' ').toStdString();
  // The picture's file name is not fixed by the test, so it is read from the folder. Without the
  // check for an empty list the loop would pass when no picture was written.
  const QStringList pictures = QDir(site + QStringLiteral("lib")).entryList(QDir::Files);
  ASSERT_FALSE(pictures.isEmpty());
  for (const QString& p : pictures) EXPECT_TRUE(inside.contains(QStringLiteral("lib/") + p)) << p.toStdString();

  // The pages taken out are those written, and they are valid.
  const QString taken = dir.file(QStringLiteral("taken"));
  const auto extracted = xqvtest::runProcess(QStringLiteral("extract_chmLib"), {chm, taken});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
  for (const QString& page : pages) {
    // cmp exits with 0 only when both files are the same byte for byte, so a page altered on its
    // way into the help shows up here.
    const auto same = xqvtest::runProcess(QStringLiteral("cmp"), {site + page, taken + u'/' + page});
    EXPECT_EQ(same.exitCode, 0) << page.toStdString() << same.out.toStdString();
    // tidy exits with 1 for warnings and 2 for errors, so expecting 0 rules out both. It has to be
    // told the encoding, as the pages are written in windows-1252.
    const auto tidy = xqvtest::runProcess(QStringLiteral("tidy"),
                                          {QStringLiteral("-e"), QStringLiteral("-q"), QStringLiteral("-win1252"), site + page});
    EXPECT_EQ(tidy.exitCode, 0) << page.toStdString() << ": " << tidy.err.toStdString();
  }
  const QString first = QString::fromLatin1(xqvtest::readFile(site + QStringLiteral("first.html")));
  EXPECT_TRUE(first.contains(QStringLiteral("charset=windows-1252"))) << first.toStdString();
  // Pages and site maps are in the code page they declare.
  for (const char* f : {"grand.html", "help.hhc"}) {
    const QByteArray bytes = xqvtest::readFile(site + QLatin1String(f));
    // In windows-1252 the accented letter is the single byte E9, in UTF-8 the pair C3 A9. Looking
    // for the first and ruling out the second catches a file that declares one encoding and is
    // written in the other.
    EXPECT_TRUE(bytes.contains("Grandchild \xe9t\xe9")) << f;
    EXPECT_FALSE(bytes.contains("\xc3\xa9")) << f;
  }
  const QString toc = QString::fromLatin1(xqvtest::readFile(site + QStringLiteral("help.hhc")));
  // The caption holds angle brackets, an ampersand and quotes, and each of them has to arrive
  // escaped.
  EXPECT_TRUE(toc.contains(QStringLiteral("First &lt;one&gt; &amp; &quot;quoted&quot;")));
  EXPECT_FALSE(toc.contains(QStringLiteral("hidden.html")));  // hidden in the contents
  const QString index = QString::fromLatin1(xqvtest::readFile(site + QStringLiteral("help.hhk")));
  // "Stripes" is a sub-keyword of another keyword, so finding it shows that the index goes below
  // the first level.
  EXPECT_TRUE(index.contains(QStringLiteral("Stripes"))) << index.toStdString();

  // Without "KeepTemporaryFiles" only the help and what the generator did
  // not write stay.
  xqvtest::TempDir clean;
  Write(clean.file(QStringLiteral("mine.txt")), "mine");
  SetVariable(QStringLiteral("KeepTemporaryFiles"), QStringLiteral("0"));
  Lines.clear();
  ASSERT_TRUE(RunHelp<TXqvGeneratorChm>(DefaultTemplate("chm"), clean.file(QStringLiteral("help.chm")),
                                        QStringLiteral("chm")))
      << Lines.join(u'\n').toStdString();
  // The whole folder is compared, so a leftover page or project file fails the test just as a
  // deleted "mine.txt" would.
  EXPECT_EQ(Tree(clean.path()), (QStringList{QStringLiteral("help.chm"), QStringLiteral("mine.txt")}));
  // The help contexts the help maps are those of the saved project.
  const auto aliases = xqvtest::runProcess(QStringLiteral("chmls"), {QStringLiteral("extractalias"), chm}, {}, 60000);
  ASSERT_EQ(aliases.exitCode, 0) << aliases.err.toStdString();
  QStringList mapped;
  for (const QString& line : QString::fromUtf8(xqvtest::readFile(site + QStringLiteral("help.ali"))).split(u'\n')) {
    const qsizetype eq = line.indexOf(u'=');
    // Lines without an equals sign hold no mapping. For the others, cutting the six letters of
    // "helpid" and the folder turns "helpid30=x/child.html" into "30=child.html", the form the
    // query below builds.
    if (eq < 0) continue;
    // "helpid<context>=<folder>/<page>"
    mapped << line.left(eq).mid(6) + u'=' + QFileInfo(line.mid(eq + 1).trimmed()).fileName();
  }
  // The contexts are compared as numbers to match the query's order; as text, 100 would come
  // before 30.
  std::sort(mapped.begin(), mapped.end(), [](const QString& a, const QString& b) {
    return a.section(u'=', 0, 0).toInt() < b.section(u'=', 0, 0).toInt();
  });
  // The query reads the stored project, so it has to be saved first. The builds work on the open
  // project and therefore stand above this line.
  SaveAndClose();
  const QString contexts = Sql(QStringLiteral(
      "select helpcontext || '=' || helpid || '.html' from topics where helpcontext <> 0 order by helpcontext;"));
  EXPECT_EQ(mapped.join(u'\n'), contexts);
  // Three line breaks mean four rows. This also keeps the comparison above from passing with two
  // empty lists. The grandchild has context 0 and is left out by the query.
  EXPECT_EQ(contexts.count(u'\n'), 3);  // first, second, child, hidden

}

// An output name beyond ASCII, in a folder of such a name: the compiler
// works under a temporary ASCII name in the output folder and the help
// takes the output's name, replacing an older file; the warning about such
// paths stays and nothing else is left behind.
TEST_F(HelpBuilds, ChmUnderANonAsciiName) {
  XQV_REQUIRE_TOOL("chmcmd");
  XQV_REQUIRE_TOOL("enum_chmLib");
  Fixture();
  Options().ChmCompiler = Found(QStringLiteral("chmcmd"));
  xqvtest::TempDir clean;
  const QString folder = clean.file(QStringLiteral("Hilfe-\u00e4"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString name = QStringLiteral("Hilfe-\u00e4\u00f6\u00fc \u65e5\u672c.chm");
  const QString chm = folder + u'/' + name;
  // The old content is plain text and no help file, so enum_chmLib can list the result below only
  // if the file was really replaced.
  Write(chm, "older");
  ASSERT_TRUE(RunHelp<TXqvGeneratorChm>(DefaultTemplate("chm"), chm, QStringLiteral("chm")))
      << Lines.join(u'\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("known problems with non ASCII paths")));
  EXPECT_EQ(Tree(folder), QStringList{name});
  const auto listed = xqvtest::runProcess(QStringLiteral("enum_chmLib"), {chm});
  ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
  // The site maps are looked for by extension alone, since the test does not fix their base name;
  // the pages and the style sheet have names of their own.
  for (const char* f : {"/first.html", "/grand.html", ".hhc", ".hhk", "/xqv-project.css"})
    EXPECT_TRUE(listed.out.contains(f)) << f << "\n" << listed.out.constData();
}

TEST_F(HelpBuilds, QtHelpOfTheDefaultTemplate) {
  XQV_REQUIRE_TOOL("sqlite3");
  const QString generator = QtHelpGenerator();
  if (generator.isEmpty()) {
    // On a build server a missing tool is a failure, so that the test cannot drop out there
    // unnoticed; elsewhere it is skipped.
    if (xqvtest::isCi()) FAIL() << "qhelpgenerator missing";
    GTEST_SKIP() << "qhelpgenerator missing";
  }
  Fixture();
  Options().QtCompiler = generator;
  const QString icon = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(icon, 1);
  XqvLibraryItems->SetItemSource(icon, 1);
  XqvLibraryItems->SetItemExtension(icon, QStringLiteral("png"));
  // The returned caption is kept because the name of the exported icon file is built from it
  // further down.
  const QString caption = XqvLibraryItems->SetItemCaption(icon, QStringLiteral("App icon"));
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromFile(icon, dir.file(QStringLiteral("pic.png"))));
  // This item is deleted but its id is kept and used as the "About" icon. That gives the warning
  // expected below, while the build still has to succeed.
  const QString gone = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(gone, 1);
  ASSERT_TRUE(XqvLibraryItems->DeleteItem(gone));
  SetVariable(QStringLiteral("ApplicationIcon"), icon);
  SetVariable(QStringLiteral("AboutIcon"), gone);
  SetVariable(QStringLiteral("AboutText"), QStringLiteral("About the sample"));
  SetVariable(QStringLiteral("Namespace"), QStringLiteral("org.example.sample"));

  const QString site = out.path() + u'/';
  const QString qhc = site + QStringLiteral("help.qhc");
  ASSERT_TRUE(RunHelp<TXqvGeneratorQtHelp>(DefaultTemplate("qthelp"), qhc, QStringLiteral("qthelp")))
      << Lines.join(u'\n').toStdString();
  EXPECT_FALSE(Logged(QStringLiteral("which is not \".qhc\"")));
  EXPECT_TRUE(Lines.contains(QStringLiteral(
      "3 A picture used for the following icon couldn't be found in the library: \"About icon\".")))
      << Lines.join(u'\n').toStdString();
  const QString qch = site + QStringLiteral("help.qch");
  ASSERT_TRUE(QFileInfo(qch).isFile());
  // What stays: the collection, the compressed help and the exported icon.
  const QString iconFile = QStringLiteral("lib/") + caption + QStringLiteral(".png");
  EXPECT_EQ(Tree(out.path()), (QStringList{QStringLiteral("help.qch"), QStringLiteral("help.qhc"), iconFile}));
  // Equal bytes show that the icon is exported as stored, not encoded anew.
  EXPECT_EQ(xqvtest::readFile(site + iconFile), xqvtest::readFile(dir.file(QStringLiteral("pic.png"))));

  EXPECT_EQ(SqlOn(qch, QStringLiteral("select Name from NamespaceTable;")), QStringLiteral("org.example.sample"));
  EXPECT_EQ(SqlOn(qch, QStringLiteral("select Name from FolderTable;")), QStringLiteral("doc"));
  const QString files = SqlOn(qch, QStringLiteral("select Name from FileNameTable order by Name;"));
  for (const char* f : {"first.html", "second.html", "child.html", "grand.html", "hidden.html", "xqv-project.css",
                        "xqv-layout.css"})
    EXPECT_TRUE(files.split(u'\n').contains(QLatin1String(f))) << f << " in " << files.toStdString();
  EXPECT_TRUE(files.contains(QStringLiteral("lib/"))) << files.toStdString();
  EXPECT_EQ(SqlOn(qch, QStringLiteral("select Title from FileNameTable where Name = 'grand.html';")),
            QString::fromUtf8("Grandchild \xc3\xa9t\xc3\xa9"));
  // The "Zebra" keyword belongs to two topics, so without "distinct" it could be listed twice. Its
  // ampersand and brackets must read back as plain characters, not as escapes.
  EXPECT_EQ(SqlOn(qch, QStringLiteral("select distinct Name from IndexTable order by Name;")),
            QStringLiteral("Stripes\nZebra & <co>"));
  EXPECT_TRUE(SqlOn(qhc, QStringLiteral("select Name from NamespaceTable;")).contains(QStringLiteral("org.example.sample")));

  {
    // The engine lives only in this block, so it is gone before the second build writes into the
    // same folder.
    QHelpEngineCore engine(qhc);
    // This has to come before setupData, which opens the collection; the engine then reads it
    // without changing it.
    engine.setReadOnly(true);
    ASSERT_TRUE(engine.setupData()) << engine.error().toStdString();
    EXPECT_TRUE(engine.registeredDocumentations().contains(QStringLiteral("org.example.sample")));
    const QList<QHelpLink> links = engine.documentsForKeyword(QStringLiteral("Stripes"));
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.first().url.toString(), QStringLiteral("qthelp://org.example.sample/doc/child.html"));
    const QByteArray page = engine.fileData(QUrl(QStringLiteral("qthelp://org.example.sample/doc/grand.html")));
    const qsizetype src = page.indexOf("src=\"lib/");
    ASSERT_GE(src, 0) << page.constData();
    // The five characters skipped are the attribute name, the equals sign and the opening quote.
    // With a match at 100 and the closing quote at 120, the path starts at 105 and has 15
    // characters, "lib/" included. It is relative to the page, so it is appended to the same
    // folder address.
    const QByteArray picture = page.mid(src + 5, page.indexOf('"', src + 5) - src - 5);
    EXPECT_EQ(engine.fileData(QUrl(QStringLiteral("qthelp://org.example.sample/doc/") + QString::fromUtf8(picture))),
              xqvtest::readFile(dir.file(QStringLiteral("pic.png"))));
  }

  // A changed icon replaces the file; an output named ".chm" warns and is
  // still compiled.
  QImage other(8, 8, QImage::Format_RGB32);
  other.fill(Qt::blue);
  ASSERT_TRUE(other.save(dir.file(QStringLiteral("other.png"))));
  // The item keeps its id and caption, so the export goes to the same file name and has to
  // overwrite the first icon.
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromFile(icon, dir.file(QStringLiteral("other.png"))));
  Lines.clear();
  ASSERT_TRUE(RunHelp<TXqvGeneratorQtHelp>(DefaultTemplate("qthelp"), site + QStringLiteral("help.chm"),
                                           QStringLiteral("qthelp")))
      << Lines.join(u'\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("You have specified an extension which is not \".qhc\"")));
  EXPECT_EQ(xqvtest::readFile(site + iconFile), xqvtest::readFile(dir.file(QStringLiteral("other.png"))));
  // The query succeeds only on an SQLite database, which shows that the output is a Qt help
  // collection in spite of its ".chm" name.
  EXPECT_TRUE(SqlOn(site + QStringLiteral("help.chm"), QStringLiteral("select Name from NamespaceTable;"))
                  .contains(QStringLiteral("org.example.sample")));
}

}  // namespace
