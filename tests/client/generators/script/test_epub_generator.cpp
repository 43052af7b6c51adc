// The ePub and Kindle generators over a fixture project with the default
// templates: the books judged by epubcheck, xmllint, python3's zipfile and
// pandoc; the packing rules and failures; the Kindle converter's call
// through a stand-in script that records what it was given.
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <unistd.h>

#include "RVZip.h"
#include "ScriptFixture.h"
#include "Xqv.Cli.Generators.Epub.h"
#include "Xqv.Cli.Generators.HtmlSplit.h"
#include "Xqv.Cli.Generators.Kindle.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

using namespace scriptgen;

// When CI is "true", checks guarded by Have(tool) || Strict() run even if the tool is absent, so a
// missing tool fails the test there instead of passing it by.
bool Strict() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

// Asks a shell, because "command -v" is a shell builtin and not a program that could be started
// directly. Exit code 0 means the name was found; the name goes into the command line unquoted, so
// pass plain tool names.
bool Have(const char* aTool) {
  return xqvtest::runProcess(QStringLiteral("sh"),
                             {QStringLiteral("-c"), QStringLiteral("command -v %1").arg(QLatin1String(aTool))})
             .exitCode == 0;
}

// The options with a Kindle converter of the test's choosing.
class TKindleOptions : public genbase::TOptions {
 public:
  // An empty path stands for a user who has set no converter; the rows of KindleConverterRules
  // also use a path at which no file exists.
  QString KindleGen;
  QString GetKindleGenUserPath() override { return KindleGen; }
};

// Opens protected members of the generator G to the tests and keeps the HTML pieces of a run. G
// has to derive from TXqvGeneratorBaseScriptHtml, since two of the using lines name that class
// directly.
template <class G>
class TProbeOf : public G {
 public:
  using G::FOptionsSettings;
  using TXqvGeneratorBaseScriptHtml::FSplitNbspAsCharacter;
  using TXqvGeneratorBaseScriptHtml::HtmlPieces;
  // Pieces by key, filled during the run: a topic's content is under its id followed by "-C", as
  // in Grand + "-C". It is empty until Compile gets as far as DoCompile.
  QHash<QString, QString> Seen;

 protected:
  bool DoCompile() override {
    // The pieces are taken inside the run because FSplitNbspAsCharacter is false again once
    // Compile has returned, so a later call could split the text differently.
    Seen = HtmlPieces();
    return G::DoCompile();
  }
};
using TEpubProbe = TProbeOf<TXqvGeneratorEPub>;
using TKindleProbe = TProbeOf<TXqvGeneratorKindle>;

// Registers what these tests need once per process, through the initialiser of a static local;
// later calls do nothing. User() comes first because it sets up the base services in the container
// that the following lines add to.
void Registered() {
  static const bool done = [] {
    User();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container is global to the process, so a graphics service that is already registered
    // there is kept.
    if (!c.IsRegistered<IXqvCliServiceGraphics>()) RegisterServiceGraphics(c);
    XqvRegisterEditor();
    XqvRegisterEditorHelper();
    RegisterGeneratorEPub();
    RegisterGeneratorKindle();
    return true;
  }();
  (void)done;
}

class EpubGeneratorTest : public ScriptFixture {
 public:
  void SetUp() override {
    Registered();
    ScriptFixture::SetUp();
    // A fatal assertion in a called function leaves only that function. The macro makes SetUp stop
    // as well, so that no test starts without its templates.
    ASSERT_NO_FATAL_FAILURE(CopyInstalledTemplates({"epub", "mobi"}));
    XqvBuilds->SetBuildKind(Build, QStringLiteral("epub"));
  }
  // S already ends with a slash: for "epub" the result is S followed by "epub/default".
  QString TemplateOf(const char* aKind) const { return S + QLatin1String(aKind) + QStringLiteral("/default"); }
  // Creates a picture item whose bytes are kept in the project rather than linked from a file, and
  // returns its id, which is also what the CoverPicture variable takes. The check inside is an
  // EXPECT because an ASSERT can't be used in a function that returns a value.
  QString StoredPicture(const QString& aCaption, const QByteArray& aBytes, const QString& anExt) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, xlkPicture);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    XqvLibraryItems->SetItemSource(id, xlsStored);
    XqvLibraryItems->SetItemExtension(id, anExt);
    EXPECT_TRUE(XqvLibraryItems->SetItemContentFromBytes(id, aBytes));
    return id;
  }
  // Encodes a picture of a single colour in memory. The same arguments have to give the same bytes
  // each time: the cover test calls it a second time and compares the result with the file in the
  // book.
  static QByteArray Png(Qt::GlobalColor aColor, int aWidth = 60, int aHeight = 80) {
    QImage img(aWidth, aHeight, QImage::Format_ARGB32);
    img.fill(aColor);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
  }
  // Three levels, a topic hidden in the contents (linked from another), an
  // anchor, a table, a nested list, a plain picture and a library picture
  // linked to "Café.png".
  void Fixture() {
    // The title and captions hold characters that have a meaning in XML, so a template that left
    // them unescaped would give files that xmllint and epubcheck reject.
    XqvProjects->SetProjectTitle(QStringLiteral("Fixture <book> & \"co\""));
    XqvTopics->SetTopicCaption(T1, QStringLiteral("First <one> & \"quoted\""));
    XqvTopics->SetTopicHelpId(T1, QStringLiteral("first"));
    XqvTopics->SetTopicHelpId(T2, QStringLiteral("second"));
    Child = Topic(QStringLiteral("Child 'a' & b"), QStringLiteral("child"), 0);
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Child));
    // A new topic starts at the top level, so Grand is moved right twice to get below Child, while
    // Child needed one move to get below T2. Child has to be in place first, or there would be no
    // second level to move under.
    Grand = Topic(QStringLiteral("Grandchild"), QStringLiteral("grand"), 0);
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Grand));
    ASSERT_TRUE(XqvTopics->MoveTopicRight(Grand));
    Hidden = Topic(QStringLiteral("Hidden one"), QStringLiteral("hidden"), 0);
    XqvTopics->SetTopicVisibility(Hidden, 1);
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.file(QStringLiteral("pic.png"))));
    Content(T1, QStringLiteral("<h2>Welcome</h2><p>Alpha text lives here &amp; there.</p>"
                               "<table border=\"1\"><tr><td>a</td><td>b</td></tr></table>"),
            Hidden);
    // The link names the anchor "spot", which is put into Grand's content further down. Without
    // that anchor the book would hold a link to a missing id.
    Content(T2, QStringLiteral("<p>Bravo text</p><ul><li>outer<ul><li>inner</li></ul></li><li>after</li></ul>"), Grand,
            QStringLiteral("spot"));
    Content(Hidden, QStringLiteral("<p>Only linked</p>"));
    // Captions are ASCII; a linked picture keeps its file's name.
    const QString cafeFile = dir.file(QStringLiteral("Caf\u00e9.png"));
    xqvtest::writeFile(cafeFile, Png(Qt::blue, 30, 30));
    const QString cafe = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(cafe, xlkPicture);
    XqvLibraryItems->SetItemCaption(cafe, QStringLiteral("Cafe"));
    XqvLibraryItems->SetItemSource(cafe, xlsFile);
    XqvLibraryItems->SetItemUrlFile(cafe, cafeFile);
    // Content() can insert neither a library item nor an anchor, so the last two topics go through
    // its steps by hand: create an editor, fill it, store it as the topic's content, destroy it.
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>Charlie text</p>"));
    XqvEditor->InsertLibraryItem(e, cafe, false);
    XqvEditor->SetAsTopicContent(e, Child);
    XqvEditor->DestroyTemporaryEditor(e);
    e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->InsertContentFromHTML(e, QStringLiteral("<p>Delta text</p>"));
    XqvEditor->InsertAnchorBeforeCurrentItem(e, QStringLiteral("spot"));
    XqvEditor->InsertFile(e, dir.file(QStringLiteral("pic.png")));
    XqvEditor->SetAsTopicContent(e, Grand);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  // The generator comes from Generator(), so it is already tied to Build and its log lines go to
  // Lines as "type text". Name G to get another probe, such as TKindleProbe.
  template <class G = TEpubProbe>
  std::unique_ptr<G> Make() {
    return Generator<G>();
  }
  // The entries of a zip file as python3's zipfile reads them: name,
  // method, flags, size.
  static QJsonArray ZipEntries(const QString& aPath) {
    // testzip() reads each entry and checks its CRC, so a damaged book ends the script with an
    // error and the array comes back empty. The entries keep the order of the zip directory, which
    // the order checks rely on.
    const auto r = xqvtest::runProcess(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile, json\nz = zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                        "print(json.dumps([[i.filename, i.compress_type, i.flag_bits, i.file_size] for i in "
                        "z.infolist()]))\n"),
         aPath});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).array();
  }
  // Keeps the order of the entries, so an index found in the names can be used on the array as
  // well.
  static QStringList Names(const QJsonArray& anEntries) {
    QStringList names;
    for (const auto& e : anEntries) names << e.toArray()[0].toString();
    return names;
  }
  // Topic ids set by Fixture(); they are empty in tests that don't call it.
  QString Child, Grand, Hidden;
};

// epubcheck with no error and no warning (its exit code alone passes
// warnings).
// Debian's epubcheck is an executable jar, which runs only where the kernel
// hands jars to java: java starts it everywhere.
void ExpectClean(const QStringList& anArguments) {
  // findExecutable may return a symbolic link, so the path is resolved to the jar itself before
  // java gets it.
  const QString jar = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("epubcheck"))).canonicalFilePath();
  ASSERT_FALSE(jar.isEmpty()) << "epubcheck missing";
  // A Java start on a busy machine can take a minute by itself.
  const auto r =
      xqvtest::runProcess(QStringLiteral("java"), QStringList{QStringLiteral("-jar"), jar} + anArguments, {}, 300000);
  // Both output streams are searched, so it doesn't matter on which of them a message is printed.
  const QString report = QString::fromUtf8(r.out + r.err);
  EXPECT_EQ(r.exitCode, 0) << report.toStdString();
  EXPECT_FALSE(report.contains(QLatin1String("WARNING"))) << report.toStdString();
  EXPECT_FALSE(report.contains(QLatin1String("ERROR"))) << report.toStdString();
}

// Builds the same project twice, first with neither cover nor book id and then with both, and
// compares the log of the two runs. The second book is then opened and read by several tools, each
// of which checks something the others don't.
TEST_F(EpubGeneratorTest, BooksOfTheDefaultTemplate) {
  Fixture();
  // Each book gets a subfolder of its own, so that the listing below shows what this one run left
  // behind.
  const QString plain = out.file(QStringLiteral("plain/book.epub"));
  auto g = Make();
  g->SetFileName(plain);
  g->SetTemplatePath(TemplateOf("epub"));
  ASSERT_TRUE(g->Compile()) << Lines.join(u'\n').toStdString();
  EXPECT_EQ(LoggedCount(QStringLiteral("Unique book ID hasn't been defined")), 1);
  EXPECT_EQ(LoggedCount(QStringLiteral("No cover picture has been set")), 1);
  // The flag is switched on for the length of a run; afterwards it has to be back at its default.
  EXPECT_FALSE(g->FSplitNbspAsCharacter);
  // Only the book is left.
  EXPECT_EQ(Tree(out.file(QStringLiteral("plain"))), QStringList{QStringLiteral("book.epub")});
  // Anchors are ids in the pieces.
  const QString grandPiece = g->Seen.value(Grand + QStringLiteral("-C"));
  EXPECT_TRUE(grandPiece.contains(QStringLiteral("<a id=\"spot\""))) << grandPiece.toStdString();
  EXPECT_FALSE(grandPiece.contains(QStringLiteral(" name="))) << grandPiece.toStdString();

  // With a PNG cover item and a book id.
  Lines.clear();
  // The cover is a PNG on purpose: the template's cover file is a JPEG, so the run has to convert
  // it, which the log line counted below shows.
  const QString cover = StoredPicture(QStringLiteral("Cover"), Png(Qt::green), QStringLiteral("png"));
  SetVariable(QStringLiteral("CoverPicture"), cover);
  SetVariable(QStringLiteral("BookId"), QStringLiteral("urn:isbn:9780000000002"));
  const QString covered = out.file(QStringLiteral("covered/book.epub"));
  auto h = Make();
  h->SetFileName(covered);
  h->SetTemplatePath(TemplateOf("epub"));
  ASSERT_TRUE(h->Compile()) << Lines.join(u'\n').toStdString();
  EXPECT_EQ(LoggedCount(QStringLiteral("Unique book ID hasn't been defined")), 0);
  EXPECT_EQ(LoggedCount(QStringLiteral("Generating a cover picture as a JPEG file...")), 1);

  // The skip leaves the whole test, so the checks by epubcheck, xmllint and pandoc further down
  // don't run either when python3 is absent outside CI.
  if (!Have("python3") && !Strict()) GTEST_SKIP() << "python3 missing";
  const QJsonArray entries = ZipEntries(covered);
  const QStringList names = Names(entries);
  ASSERT_FALSE(names.isEmpty());
  EXPECT_EQ(names[0], QStringLiteral("mimetype"));
  // Method 0 is an entry without compression. An ePub needs its mimetype first and stored, so that
  // readers can recognise the file from its leading bytes.
  EXPECT_EQ(entries[0].toArray()[1].toInt(), 0) << "stored";
  EXPECT_EQ(names.count(QStringLiteral("mimetype")), 1);
  for (const char* f : {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/nav.xhtml", "OEBPS/toc.ncx",
                        "OEBPS/first.xhtml", "OEBPS/second.xhtml", "OEBPS/child.xhtml", "OEBPS/grand.xhtml",
                        "OEBPS/hidden.xhtml", "OEBPS/xqv-project.css", "OEBPS/xqv-book.css", "OEBPS/_cover.jpg",
                        "OEBPS/lib/Cover.png"})
    EXPECT_TRUE(names.contains(QLatin1String(f))) << f << " in " << names.join(u' ').toStdString();
  // The library picture keeps its name, marked as UTF-8.
  const QString cafe = QStringLiteral("OEBPS/lib/Caf\u00e9.png");
  ASSERT_TRUE(names.contains(cafe)) << names.join(u' ').toStdString();
  // Element 2 of an entry is its flag field, where bit 11 (0x800) says that the name is encoded in
  // UTF-8. Without it an unpacker may read the "é" in another code page.
  EXPECT_EQ(entries[int(names.indexOf(cafe))].toArray()[2].toInt() & 0x800, 0x800);
  for (const QString& n : names) EXPECT_FALSE(n.contains(u'\\')) << n.toStdString();

  // The cover: JPEG bytes in "_cover.jpg", the item's own PNG in its copy.
  TRVZipUnpacker book;
  ASSERT_TRUE(book.OpenZipFile(covered));
  QByteArray jpeg, png;
  ASSERT_TRUE(book.ExtractBytes(book.IndexOf("OEBPS/_cover.jpg"), jpeg));
  ASSERT_TRUE(book.ExtractBytes(book.IndexOf("OEBPS/lib/Cover.png"), png));
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
  // Equal bytes show that the copy in "lib" is the stored item as it was, not a picture that was
  // decoded and encoded again.
  EXPECT_EQ(png, Png(Qt::green));
  QByteArray css;
  ASSERT_TRUE(book.ExtractBytes(book.IndexOf("OEBPS/xqv-project.css"), css));
  EXPECT_FALSE(css.contains("pt;")) << "font sizes as percent by default: " << css.constData();
  book.Close();

  if (Have("epubcheck") || Strict()) {
    ExpectClean({plain});
    ExpectClean({covered});
  }
  const QString unpacked = dir.file(QStringLiteral("unpacked"));
  ASSERT_EQ(xqvtest::runProcess(QStringLiteral("unzip"), {QStringLiteral("-q"), covered, QStringLiteral("-d"), unpacked})
                .exitCode,
            0);
  if (Have("xmllint") || Strict()) {
    for (const QString& f : Tree(unpacked)) {
      // Just the XML files are parsed; style sheets, pictures and the mimetype are not XML and
      // would be reported as errors.
      if (!f.endsWith(QLatin1String(".xhtml")) && !f.endsWith(QLatin1String(".opf")) &&
          !f.endsWith(QLatin1String(".ncx")))
        continue;
      const auto r = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), unpacked + u'/' + f});
      EXPECT_EQ(r.exitCode, 0) << f.toStdString() << ": " << r.err.toStdString();
    }
  }
  if (Have("pandoc") || Strict()) {
    const auto r = xqvtest::runProcess(QStringLiteral("pandoc"),
                                       {QStringLiteral("-f"), QStringLiteral("epub"), QStringLiteral("-t"),
                                        QStringLiteral("plain"), covered});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = QString::fromUtf8(r.out);
    // Each search starts where the last part was found, so a part that exists only earlier in the
    // text counts as missing. After a miss (-1) the position stays, and the remaining parts are
    // still checked from the last hit.
    qsizetype at = 0;
    // Titles and text in contents order (second holds the child, which
    // holds the grandchild).
    for (const char* part : {"First <one> & \"quoted\"", "Alpha text", "Second", "Bravo text", "Child 'a' & b",
                             "Charlie text", "Grandchild", "Delta text"}) {
      const qsizetype next = text.indexOf(QString::fromUtf8(part), at);
      EXPECT_GE(next, at) << part << " in\n" << text.toStdString();
      if (next >= 0) at = next;
    }
  }
}

// The packing on fixture templates: what is packed and in which order, and
// the failures, each leaving an earlier book as it was and no file of the
// run behind.
class EpubPackingTest : public EpubGeneratorTest {
 public:
  // Writes the template anew and returns its folder. What an earlier call left is removed first;
  // otherwise a mimetype from that call would still be there when withMimetype is false.
  QString Packing(const QByteArray& aScript, bool withMimetype = true) {
    const QString folder = S + QStringLiteral("epub/packing");
    QDir(folder).removeRecursively();
    Write(folder + QStringLiteral("/template.info"), "[config]\nname=Packing\nextension=epub\n");
    if (withMimetype) Write(folder + QStringLiteral("/assets/mimetype"), "application/epub+zip");
    Write(folder + QStringLiteral("/a.pas.txt"), aScript);
    XqvTemplates->UpdateTemplateList();
    return folder;
  }
};

// The script prints its files in an order unlike the expected one, so the result shows the
// packer's own order and not the order of writing.
TEST_F(EpubPackingTest, EntryOrderAndLeftOutFiles) {
  const QString folder = Packing(
      "<%\nXqvGeneratorInfo.CurrentFile := 'z.txt'; Print('z');\n"
      "XqvGeneratorInfo.CurrentFile := 'OEBPS/page.xhtml'; Print('p');\n"
      "XqvGeneratorInfo.CurrentFile := 'OEBPS/deeper/x.css'; Print('x');\n"
      "XqvGeneratorInfo.CurrentFile := 'OEBPS/mimetype'; Print('nested');\n"
      "XqvGeneratorInfo.CurrentFile := 'old.epub'; Print('old');\n"
      "XqvGeneratorInfo.CurrentFile := 'KEEP.EPUB'; Print('kept');\n"
      "XqvGeneratorInfo.CurrentFile := 'a.txt'; Print('a');\n%>");
  // Stands for the book of an earlier run. It lies in the folder being packed, must not end up
  // inside the new book, and is the ninth file in the count below.
  Write(out.file(QStringLiteral("book.epub")), "earlier book");
  auto g = Make();
  ASSERT_TRUE(Run(*g, folder, QStringLiteral("book.epub"))) << Lines.join(u'\n').toStdString();
  if (!Have("python3") && !Strict()) GTEST_SKIP() << "python3 missing";
  // The mimetype leads, then a folder's files come before those of its subfolders. "KEEP.EPUB"
  // precedes "a.txt" because capitals sort first, and it is packed because the ".epub" rule heeds
  // case. "old.epub", the nested mimetype and the earlier book are left out.
  EXPECT_EQ(Names(ZipEntries(out.file(QStringLiteral("book.epub")))),
            (QStringList{QStringLiteral("mimetype"), QStringLiteral("KEEP.EPUB"), QStringLiteral("a.txt"),
                         QStringLiteral("z.txt"), QStringLiteral("OEBPS/page.xhtml"), QStringLiteral("OEBPS/deeper/x.css")}));
  // Every file found counts, the left-out ones and the earlier book too:
  // 6 packed of 9.
  EXPECT_TRUE(Lines.filter(QStringLiteral("Progress: ")).endsWith(QStringLiteral("5 Progress: 67%")))
      << Lines.join(u'\n').toStdString();
  // Files left out of the book are deleted with the rest of the run's files, "old.epub" among
  // them.
  EXPECT_EQ(Tree(out.path()), QStringList{QStringLiteral("book.epub")});
}

// Each row makes the same run fail at another point, mostly by acting from inside the log handler,
// which is called while the packing is under way.
TEST_F(EpubPackingTest, FailuresLeaveTheEarlierBook) {
  const QByteArray script =
      "<%\nXqvGeneratorInfo.CurrentFile := 'a.txt'; Print('a');\n"
      "XqvGeneratorInfo.CurrentFile := 'b.txt'; Print('b');\n%>";
  struct Row {
    const char* Name;
    bool WithMimetype;
    // Run by the log handler at the first line holding Trigger.
    const char* Trigger;
    // Gets the running generator, so a row can cancel it as well as change files. It is empty,
    // like Trigger, in the row that fails without help.
    std::function<void(TXqvGeneratorEPub&)> Act;
    // A part of the error message, beginning or ending at the quote beside the file name, so that
    // the folder's path need not be known.
    const char* Expected;
    // Set where the failure depends on file permissions, which don't hold root back.
    bool NeedsNonRoot;
  };
  const QString outDir = out.path();
  // The file is deleted at the first progress line, when the list of files to pack has been made
  // but "b.txt" has not been read yet. Removing it sooner would just give a smaller book.
  const Row rows[] = {
      {"no mimetype", false, nullptr, nullptr, "mimetype\" doesn't exist", false},
      {"a file that cannot be read", true, "Progress: ",
       [&](TXqvGeneratorEPub&) { QFile::remove(outDir + QStringLiteral("/b.txt")); }, "b.txt\" can't be read", false},
      {"output in a read-only folder", true, "Building EPub file",
       [&](TXqvGeneratorEPub&) { QFile(outDir).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner); },
       "book.epub\" can't be created", true},
      {"cancelled at a progress line", true, "Progress: ", [](TXqvGeneratorEPub& g) { g.Cancel(); },
       "Operation canceled", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    if (row.NeedsNonRoot && geteuid() == 0) continue;  // root writes into read-only folders
    const QString folder = Packing(script, row.WithMimetype);
    const QString bookPath = out.file(QStringLiteral("book.epub"));
    Write(bookPath, "earlier book");
    Lines.clear();
    auto g = Make();
    bool acted = false;
    // Replaces the handler set by Generator(), so it has to fill Lines in the same format for the
    // checks below.
    g->OnLog = [&](TXqvObject*, const QString& aLine, TXqvGeneratorLogType aType, int) {
      Lines << QStringLiteral("%1 %2").arg(int(aType)).arg(aLine);
      // Progress lines come more than once in a run; the flag keeps the action to the first of
      // them.
      if (row.Trigger && !acted && aLine.contains(QLatin1String(row.Trigger))) {
        acted = true;
        row.Act(*g);
      }
    };
    EXPECT_FALSE(Run(*g, folder, QStringLiteral("book.epub")));
    // Write access is given back before anything is checked, whatever the row did, because the
    // next row and the removal of the test's folder need it.
    QFile(outDir).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(Logged(QStringLiteral("4 An error occurred while saving the file: \"")))
        << Lines.join(u'\n').toStdString();
    EXPECT_TRUE(Logged(QLatin1String(row.Expected))) << Lines.join(u'\n').toStdString();
    EXPECT_EQ(xqvtest::readFile(bookPath), QByteArray("earlier book"));
    // In the read-only row the run can't delete its own files either, so the full listing is
    // compared in the other rows only. The check after it holds for all rows: no partly written
    // "book.epub." file may remain.
    if (!row.NeedsNonRoot) {
      EXPECT_EQ(Tree(outDir), QStringList{QStringLiteral("book.epub")});
    }
    for (const QString& f : Tree(outDir)) EXPECT_FALSE(f.startsWith(QLatin1String("book.epub."))) << f.toStdString();
  }
}

// A run that failed before the packing keeps the earlier book too.
TEST_F(EpubPackingTest, AFailedRunDoesNotReplaceTheBook) {
  // The script writes "a.txt" and then divides by zero, so the run fails with a file already in
  // the output folder. That file has to go, and the packing must not start.
  const QString folder = Packing("<%\nXqvGeneratorInfo.CurrentFile := 'a.txt'; Print('a');\nvar n := 0; n := 1 div n;\n%>");
  const QString bookPath = out.file(QStringLiteral("book.epub"));
  Write(bookPath, "earlier book");
  auto g = Make();
  EXPECT_FALSE(Run(*g, folder, QStringLiteral("book.epub")));
  EXPECT_EQ(xqvtest::readFile(bookPath), QByteArray("earlier book"));
  EXPECT_EQ(Tree(out.path()), QStringList{QStringLiteral("book.epub")});
}

// In an "a" tag the first name attribute becomes an id, in any case of letters, unless the tag has
// an id already. Text inside a quoted value is not taken for an attribute. Other tags ("abbr"), a
// capital "A" tag and a tag that isn't closed stay as they are.
TEST(EpubRules, AnchorNamesBecomeIds) {
  const struct {
    const char* In;
    const char* Out;
  } rows[] = {
      {"<a name=\"x\"></a>", "<a id=\"x\"></a>"},
      {"<p><a name=\"x\"></a>text</p><a NAME=\"y\" href=\"#x\">", "<p><a id=\"x\"></a>text</p><a id=\"y\" href=\"#x\">"},
      {"<a title=\"a name=b\" name=\"x\">", "<a title=\"a name=b\" id=\"x\">"},
      {"<a name=\"x\" name=\"y\">", "<a id=\"x\" name=\"y\">"},
      {"<a id=\"i\" name=\"x\">", "<a id=\"i\" name=\"x\">"},
      {"<abbr name=\"x\">", "<abbr name=\"x\">"},
      {"<A name=\"x\">", "<A name=\"x\">"},
      {"text <a", "text <a"},
  };
  for (const auto& r : rows) EXPECT_EQ(XqvAnchorNamesAsIds(QLatin1String(r.In)), QLatin1String(r.Out)) << r.In;
}

TEST(EpubRules, NbspAsCharacterInTheSplitOnly) {
  // A piece lies between two separator elements whose ids are its key plus "S" and "E": key "k-C"
  // gives "k-CS" and "k-CE". The separators are not part of the piece.
  const QString html = QStringLiteral(
      "<br class=\"_XqvHtmlSepar\" id=\"k-CS\"><p>a&nbsp;b&nbspc &amp;nbsp; <b title=\"&nbsp;\">d</b></p>"
      "<br class=\"_XqvHtmlSepar\" id=\"k-CE\">");
  TXqvHtmlSplitHooks hooks;
  hooks.NbspAsCharacter = true;
  const auto pieces = XqvSplitHtml(html, {QStringLiteral("k-C")}, hooks);
  ASSERT_EQ(pieces.size(), 1u);
  // The entity becomes U+00A0 in text, with or without its semicolon. An escaped ampersand
  // followed by "nbsp;" is left alone, and so is an entity in an attribute value.
  EXPECT_EQ(pieces[0].second, QStringLiteral("<p>a\u00a0b\u00a0c &amp;nbsp; <b title=\"&nbsp;\">d</b></p>"));
  const auto asWritten = XqvSplitHtml(html, {QStringLiteral("k-C")}, TXqvHtmlSplitHooks());
  ASSERT_EQ(asWritten.size(), 1u);
  EXPECT_TRUE(asWritten[0].second.contains(QStringLiteral("a&nbsp;b&nbspc")));
}

TEST_F(EpubGeneratorTest, AfterAnEpubBuildHtmlStillDecodesNbsp) {
  Content(T1, QStringLiteral("<p>one&nbsp;two</p>"));
  auto g = Make();
  ASSERT_TRUE(Run(*g, TemplateOf("epub"), QStringLiteral("b.epub"))) << Lines.join(u'\n').toStdString();
  const QString piece = g->Seen.value(T1 + QStringLiteral("-C"));
  EXPECT_FALSE(piece.contains(QStringLiteral("&nbsp;"))) << piece.toStdString();
  EXPECT_FALSE(g->FSplitNbspAsCharacter);
  // The service is taken from the container after the build, so this would notice a build that
  // changed how entities are decoded for the whole process.
  auto utils = xqv::di::GlobalContainer().Resolve<IXqvCliServiceUtils>();
  EXPECT_EQ(utils->HTMLToText(QStringLiteral("<p>a&nbsp;b</p>")).trimmed(), QStringLiteral("a\u00a0b"));
}

TEST_F(EpubGeneratorTest, BuildVariables) {
  TXqvTemplateVariableInfoArray epub, kindle, html;
  TXqvGeneratorBaseScriptHtml::AddCustomVariables(html);
  TXqvGeneratorEPub::AddCustomVariables(epub);
  TXqvGeneratorKindle::AddCustomVariables(kindle);
  // The ePub variables are those of the HTML generator plus three at the end, and Kindle adds one
  // more. The checks below index by these sizes, so a wrong size has to stop the test here.
  ASSERT_EQ(epub.size(), html.size() + 3);
  const auto find = [](const TXqvTemplateVariableInfoArray& aList, const char* anId) {
    for (const auto& v : aList)
      if (v.id == QLatin1String(anId)) return v;
    // An id that isn't found gives an empty record, so the comparison fails with a readable
    // message.
    return TXqvTemplateVariableInfo();
  };
  // These two are not among the three added variables, so they are found by id in the part shared
  // with HTML.
  EXPECT_EQ(find(epub, "NormalStyleExport").default_, QStringLiteral("0"));
  EXPECT_EQ(find(epub, "FontSizeAsPercent").default_, QStringLiteral("1"));
  const char* const ids[] = {"KeepTemporaryFiles", "BookId", "CoverPicture"};
  const char* const kinds[] = {"bool", "string", "libpicture"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(epub[html.size() + i].id, QLatin1String(ids[i]));
    EXPECT_EQ(epub[html.size() + i].kind, QLatin1String(kinds[i]));
  }
  EXPECT_EQ(epub[html.size()].default_, QStringLiteral("0"));
  ASSERT_EQ(kindle.size(), epub.size() + 1);
  const TXqvTemplateVariableInfo& level = kindle.back();
  EXPECT_EQ(level.id, QStringLiteral("MobiCompressionLvl"));
  EXPECT_EQ(level.kind, QStringLiteral("enum"));
  EXPECT_EQ(level.default_, QStringLiteral("Standard compression"));
  EXPECT_EQ(level.values, QStringLiteral("No compression|Standard compression|Kindle huffdic compression"));
  EXPECT_EQ(level.extra, QStringLiteral("notsorted"));
  TXqvGeneratorKindle k;
  EXPECT_TRUE(XqvGeneratorAs<IXqvGenerator_Epub>(&k));
  EXPECT_TRUE(XqvGeneratorAs<IXqvGenerator_ScriptHtml>(&k));
}

// The Kindle converter's call, through a stand-in that records its working
// folder and arguments and writes the book or not.
TEST_F(EpubGeneratorTest, KindleConverterRules) {
  XqvBuilds->SetBuildKind(Build, QStringLiteral("mobi"));
  const QString record = dir.file(QStringLiteral("record.txt"));
  const QString tools = dir.file(QStringLiteral("tools"));
  const QString converter = tools + QStringLiteral("/kindlegen");
  // $1 is the package document, $3 the book's name beside it.
  Write(converter, QStringLiteral("#!/bin/sh\npwd > '%1'\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n"
                                  "echo \"converted \u00e9\"\n"
                                  "if [ \"$XQV_FAKE_BOOK\" = 1 ]; then echo book > \"$(dirname \"$1\")/$3\"; fi\n"
                                  "exit \"$XQV_FAKE_EXIT\"\n")
                        .arg(record)
                        .toUtf8());
  ASSERT_TRUE(QFile(converter).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner));
  struct Row {
    const char* Converter;  // "fake", "none" or "missing"
    int Exit;
    bool WritesBook;
    int LangId;
    const char* Compression;
    bool Succeeds;
    // Option and Locale are null in the rows where no converter can be started; the loop uses that
    // to tell the two groups apart.
    const char* Option;
    const char* Locale;
  };
  // Exit codes 0 and 1 succeed if the book was written, while 2 fails even with a book. A
  // compression that is empty or not in the list falls back to "-c1", and the language id 16 falls
  // back to "en".
  const Row rows[] = {
      {"fake", 0, true, 9, "Standard compression", true, "-c1", "en"},
      {"fake", 1, true, 7, "No compression", true, "-c0", "de"},
      {"fake", 2, true, 10, "Kindle huffdic compression", false, "-c2", "es"},
      {"fake", 0, false, 12, "Keine Komprimierung", false, "-c1", "fr"},
      {"fake", 0, true, 16, "", true, "-c1", "en"},
      {"none", 0, false, 9, "", false, nullptr, nullptr},
      {"missing", 0, false, 9, "", false, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(QStringLiteral("%1 exit %2 lang %3 %4")
                     .arg(QLatin1String(row.Converter))
                     .arg(row.Exit)
                     .arg(row.LangId)
                     .arg(QLatin1String(row.Compression))
                     .toStdString());
    // A record from the row before would hide a converter that was not called, and would break the
    // check that none was started.
    QFile::remove(record);
    QDir(out.path()).removeRecursively();
    qputenv("XQV_FAKE_EXIT", QByteArray::number(row.Exit));
    qputenv("XQV_FAKE_BOOK", row.WritesBook ? "1" : "0");
    SetVariable(QStringLiteral("MobiCompressionLvl"), QLatin1String(row.Compression));
    // The provider is global and its lambda refers to this row, so it is reset straight after the
    // run, before a check can leave the loop body.
    XqvSetActiveLangIdProvider([&](int) { return row.LangId; });
    Lines.clear();
    auto g = Make<TKindleProbe>();
    // The options are replaced for this generator alone. The output and template folders are
    // copied from the shared options so that it still works in the test's own folders.
    auto options = std::make_shared<TKindleOptions>();
    options->Output = genbase::Services().Options->Output;
    options->TemplatesSystem = genbase::Services().Options->TemplatesSystem;
    options->TemplatesUser = genbase::Services().Options->TemplatesUser;
    const QString kind = QLatin1String(row.Converter);
    // "none" leaves the path empty and "missing" names a file that isn't there; both must end in
    // the same message.
    options->KindleGen = kind == QLatin1String("fake") ? converter
                         : kind == QLatin1String("missing") ? tools + QStringLiteral("/nothing") : QString();
    g->FOptionsSettings = options;
    const bool ok = Run(*g, TemplateOf("mobi"), QStringLiteral("book.mobi"));
    XqvSetActiveLangIdProvider(nullptr);
    EXPECT_EQ(ok, row.Succeeds) << Lines.join(u'\n').toStdString();
    if (!row.Option) {
      EXPECT_TRUE(Logged(QStringLiteral("4 The required Amazon Kindle Generator hasn't been found on this system.")))
          << Lines.join(u'\n').toStdString();
      EXPECT_FALSE(QFileInfo::exists(record));
      continue;
    }
    const QStringList seen = QString::fromUtf8(xqvtest::readFile(record)).split(u'\n', Qt::SkipEmptyParts);
    // The converter runs in its own folder, so the package document is passed with its full path.
    // The book is passed as a bare name, since it is written beside that document.
    EXPECT_EQ(seen, (QStringList{tools, out.path() + QStringLiteral("/content.opf"), QStringLiteral("-o"),
                                 QStringLiteral("book.mobi"), QLatin1String(row.Option), QStringLiteral("-locale"),
                                 QLatin1String(row.Locale)}));
    // The converter's output, read as UTF-8: information when it succeeded.
    const int type = row.Exit <= 1 ? int(TXqvGeneratorLogType::ltInfo) : int(TXqvGeneratorLogType::ltError);
    EXPECT_TRUE(Logged(QStringLiteral("%1 converted \u00e9").arg(type))) << Lines.join(u'\n').toStdString();
    // A good exit code alone is not enough: with code 0 and no book, the run still has to report
    // an error.
    if (row.Exit <= 1 && !row.WritesBook) {
      EXPECT_TRUE(Logged(QStringLiteral("didn't write the book"))) << Lines.join(u'\n').toStdString();
    }
    // The book (not a file of the run) stays; the sources are deleted.
    EXPECT_EQ(Tree(out.path()), row.WritesBook ? QStringList{QStringLiteral("book.mobi")} : QStringList())
        << Lines.join(u'\n').toStdString();
  }
  qunsetenv("XQV_FAKE_EXIT");
  qunsetenv("XQV_FAKE_BOOK");

  // No converter, sources kept: the folder is an expanded book.
  SetVariable(QStringLiteral("KeepTemporaryFiles"), QStringLiteral("1"));
  // The folder is emptied first, so the files found below can only come from this run.
  QDir(out.path()).removeRecursively();
  Lines.clear();
  auto k = Make<TKindleProbe>();
  EXPECT_FALSE(Run(*k, TemplateOf("mobi"), QStringLiteral("book.mobi")));
  for (const char* f : {"mimetype", "META-INF/container.xml", "content.opf", "toc.ncx", "nav.xhtml", "xqv-project.css"})
    EXPECT_TRUE(QFileInfo::exists(out.file(QLatin1String(f)))) << f;
  // In this mode epubcheck takes a folder in place of a zipped book, so the sources are judged
  // although the run itself failed.
  if (Have("epubcheck") || Strict()) ExpectClean({QStringLiteral("--mode"), QStringLiteral("exp"), out.path()});
}

}  // namespace
