// The ePub importer: books packed here, unpacked, their package document and
// NCX map read, and the navigation points imported as topics with their
// pages and links; broken books are refused with the reason and leave the
// project as it was.
#include <gtest/gtest.h>

#include <map>

#include "ImportersFixture.h"
#include "RVZip.h"
#include "u_Cli_ImporterEpub.h"

namespace {

using TBook = std::map<QByteArray, QByteArray>;

// The package path in here must equal the key under which GoodBook packs the package document.
// FallbackPlacesOfThePackageAndTheMap replaces exactly this text, so a changed path would make
// that replace do nothing.
const QByteArray kContainer =
    "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>";

// The id goes in twice, as the manifest item's id and as the spine's toc attribute, so the two
// agree for any argument. The href counts from the folder of the package document: toc.ncx is
// found at OEBPS/toc.ncx.
QByteArray Opf(const QByteArray& aNcxId = "ncx", const QByteArray& aNcxHref = "toc.ncx") {
  return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">"
         "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Book</dc:title>"
         "<dc:identifier id=\"id\">urn:uuid:1</dc:identifier><dc:language>en</dc:language></metadata><manifest>"
         "<item id=\"" + aNcxId + "\" href=\"" + aNcxHref + "\" media-type=\"application/x-dtbncx+xml\"/>"
         "<item id=\"c1\" href=\"text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "<item id=\"c2\" href=\"text/other.xhtml\" media-type=\"application/xhtml+xml\"/>"
         "</manifest><spine toc=\"" + aNcxId + "\"><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>";
}

// Three points stand at the top level and n2 is nested in n1. n2 names the same page as n1 plus a
// fragment, and n4 climbs out of the book's folder. The tests below fix these captions, their
// order and their nesting.
const QByteArray kNcx =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
    "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n"
    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\"><head/><docTitle><text>Book</text></docTitle>"
    "<navMap>"
    "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>Chapter 1</text></navLabel><content src=\"text/ch1.xhtml\"/>"
    "<navPoint id=\"n2\" playOrder=\"2\"><navLabel><text>Section 2</text></navLabel>"
    "<content src=\"text/ch1.xhtml#sec2\"/></navPoint></navPoint>"
    "<navPoint id=\"n3\" playOrder=\"3\"><navLabel><text>Chapter 2</text></navLabel><content src=\"text/other.xhtml\"/>"
    "</navPoint>"
    "<navPoint id=\"n4\" playOrder=\"4\"><navLabel><text>Outside</text></navLabel>"
    "<content src=\"../../../../../../../../etc/hostname\"/></navPoint>"
    "</navMap></ncx>";

// The body goes in unescaped, so callers pass well-formed markup. The title is "t" on each page
// and is missing from the expected texts, which shows that the head is not imported as text.
QByteArray Page(const QByteArray& aBody) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
         "</head><body>" + aBody + "</body></html>";
}

// Returns a new map on each call, so a test can erase or overwrite entries without touching what
// other tests or cases pack.
TBook GoodBook() {
  return {{"mimetype", "application/epub+zip"},
          {"META-INF/container.xml", kContainer},
          {"OEBPS/content.opf", Opf()},
          {"OEBPS/toc.ncx", kNcx},
          {"OEBPS/text/ch1.xhtml",
           Page("<p>First page <a href=\"other.xhtml#Part\">next</a> <a href=\"#sec2\">here</a></p>"
                "<h2 id=\"sec2\">Second section</h2><p>More text.</p>")},
          {"OEBPS/text/other.xhtml", Page("<p id=\"Part\">Other page.</p>")}};
}

class ImporterEPub : public xqvtest::TImportersFixture {
 protected:
  // EXPECT is used because ASSERT needs a function returning void. A failed packing is therefore
  // recorded, and the path still goes back to the caller.
  QString Pack(const QString& aName, const TBook& aBook) {
    const QString path = FDir.file(aName);
    TRVZipPacker zip;
    EXPECT_TRUE(zip.CreateZipFile(path));
    // The map hands out its entries in byte order of their names, not in the order GoodBook lists
    // them.
    for (const auto& [name, bytes] : aBook) zip.Add(name, bytes);
    EXPECT_TRUE(zip.Close());
    return path;
  }
};

TEST_F(ImporterEPub, NavigationPointsBecomeTopicsWithTheirPagesAndLinks) {
  TXqvImporterEPub importer(Pack("book.epub", GoodBook()));
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  EXPECT_TRUE(Outline().isEmpty());  // nothing before AddTocToProject
  importer.AddTocToProject(Root);
  // A tab stands for one level of nesting, so n2 inside n1 reads "\tSection 2". The point whose
  // page lies outside the book still becomes a topic.
  EXPECT_EQ(Outline(), (QStringList{"Chapter 1", "\tSection 2", "Chapter 2", "Outside"}));
  const QString ch1 = TopicNamed("Chapter 1"), sec = TopicNamed("Section 2");
  // A point into a page loads the whole page again.
  EXPECT_EQ(Text(ch1), QStringLiteral("First page next here\r\nSecond section\r\nMore text."));
  EXPECT_EQ(Text(sec), Text(ch1));
  EXPECT_EQ(Text(TopicNamed("Chapter 2")), QStringLiteral("Other page."));
  EXPECT_EQ(Links(ch1), (QStringList{"Chapter 2#Part", "Chapter 1#sec2"}));
  // A point naming a file outside the book gets no content.
  EXPECT_EQ(Text(TopicNamed("Outside")), QString());
  // Only the presence of a help id is checked, not its value.
  EXPECT_EQ(XqvTopics->GetTopicHelpId(TopicNamed("Chapter 2")).isEmpty(), false);
}

TEST_F(ImporterEPub, FallbackPlacesOfThePackageAndTheMap) {
  TBook book = GoodBook();
  // The container names a package document that is not there; the NCX has
  // another id than "ncx".
  book["META-INF/container.xml"] = QByteArray(kContainer).replace("OEBPS/content.opf", "missing.opf");
  book["OEBPS/content.opf"] = Opf("toc", "toc.ncx");
  // A decoy at the top of the archive: it is named content.opf as well but has no manifest, so
  // picking it up would fail the path check below.
  book["content.opf"] = "<package/>";
  TXqvImporterEPub importer(Pack("fallback.epub", book));
  ASSERT_TRUE(importer.Import()) << Messages().join('\n').toStdString();
  // Only the end of the path is compared, because the test does not set the folder the book is
  // unpacked to.
  EXPECT_TRUE(importer.ContentFile().endsWith("/OEBPS/content.opf"));
  EXPECT_TRUE(importer.TocFile().endsWith("/OEBPS/toc.ncx"));
  // Nested points count too: three at the top level plus n2 make 4.
  EXPECT_EQ(importer.TocTree().size(), 4);
}

TEST_F(ImporterEPub, BrokenBooksAreRefusedWithTheReason) {
  struct TCase {
    const char* Name;
    // Changes a fresh good book in one respect, so the messages can be traced to that change.
    std::function<void(TBook&)> Break;
    QStringList Messages;
  };
  const QString prefix = "Error importing ePub file: ";
  const TCase cases[] = {
      {"nocontainer.epub", [](TBook& b) { b.erase("META-INF/container.xml"); },
       {prefix + "Can't find the content.opf file"}},
      {"badopf.epub", [](TBook& b) { b["OEBPS/content.opf"] = "<package><manifest/></package>"; },
       {prefix + "Content.opf file is malformed", prefix + "Can't process the content.opf file"}},
      {"garbledopf.epub", [](TBook& b) { b["OEBPS/content.opf"] = "<package><metadata>"; },
       {prefix + "Can't process the content.opf file"}},
      {"nonavmap.epub", [](TBook& b) { b["OEBPS/toc.ncx"] = "<ncx><head/></ncx>"; },
       {prefix + "Can't process the table of contents file"}},
      {"nonxc.epub",
       [](TBook& b) {
         // The manifest still names toc.ncx. The added nav.xhtml is not accepted in its place.
         b.erase("OEBPS/toc.ncx");
         b["OEBPS/nav.xhtml"] = Page("<nav/>");
       },
       {prefix + "Can't process the table of contents file"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBook book = GoodBook();
    c.Break(book);
    // Earlier cases have left their messages in the same list, so the comparison below starts at
    // this index.
    const size_t before = Dialogs->Requests().size();
    Expect(int(c.Messages.size()));
    TXqvImporterEPub importer(Pack(c.Name, book));
    EXPECT_FALSE(importer.Import());
    EXPECT_EQ(Messages().mid(int(before)), c.Messages);
  }
  // Bytes that are no zip archive, and archives whose entry climbs out
  // (backslashes are separators of other systems' archivers).
  const QList<QByteArray> climbers{"../escaped.txt", "..\\escaped.txt", "OEBPS\\..\\..\\escaped.txt"};
  // One message for the garbage file and one for each of the three climbing names, 4 in all.
  Expect(1 + int(climbers.size()));
  // The bytes begin with the signature of a zip entry, so looking at the first four bytes would
  // not be enough to refuse them.
  TXqvImporterEPub garbage(Write("garbage.epub", "PK\x03\x04garbage"));
  EXPECT_FALSE(garbage.Import());
  for (const QByteArray& name : climbers) {
    TBook climbing = GoodBook();
    // The rest of the book is good, so the entry's name is the sole cause of the refusal. The
    // third name goes down one folder and up two, which ends one level above the start.
    climbing[name] = "x";
    TXqvImporterEPub escape(Pack("climb.epub", climbing));
    EXPECT_FALSE(escape.Import()) << name.constData();
  }
  EXPECT_EQ(Messages().mid(Messages().size() - 1 - climbers.size()),
            QStringList(1 + climbers.size(), prefix + "Can't decompile the ePub file"));
  EXPECT_FALSE(QFileInfo::exists(FDir.file("escaped.txt")));
  EXPECT_TRUE(Outline().isEmpty());
}

// pandoc reads the same book: every imported page's text is text pandoc
// finds in it.
TEST_F(ImporterEPub, PagesReadAsPandocReadsTheBook) {
  XQV_REQUIRE_TOOL("pandoc");
  const QString file = Pack("book.epub", GoodBook());
  const xqvtest::ProcessResult r = xqvtest::runProcess("pandoc", {file, "-t", "plain", "--wrap=none"});
  ASSERT_EQ(r.exitCode, 0) << r.err.constData();
  // Whitespace runs shrink to one space on both sides, so "Second section\r\nMore text." and
  // pandoc's paragraphs split by blank lines compare alike.
  const QString pandoc = QString::fromUtf8(r.out).simplified();
  TXqvImporterEPub importer(file);
  ASSERT_TRUE(importer.Import());
  importer.AddTocToProject(Root);
  // The other two topics add nothing here: Section 2 repeats the text of Chapter 1, and Outside
  // has none.
  for (const char* caption : {"Chapter 1", "Chapter 2"}) {
    const QString text = Text(TopicNamed(caption)).simplified();
    // An empty text is contained in any string, so the next check would pass for a page that was
    // not loaded.
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(pandoc.contains(text)) << caption << ": " << text.toStdString() << " / " << pandoc.toStdString();
  }
}

}  // namespace
