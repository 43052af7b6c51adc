// What library references and the program's pictures write into HTML: the
// movie's player with its location (stored, linked and web movies, CHM),
// pictures with class and id, image maps with their areas (HTML and XHTML),
// each page judged by xmllint; and counters' Word fields in a DOCX read by
// LibreOffice.
#include <QDirIterator>
#include <QRegularExpression>

#include "LibRefSupport.h"
#include "RVDocXWriter.h"
#include "RVZip.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.Services.YouTube.h"
#include "Xqv.RichText.Style.h"

using namespace libref;

namespace {

// A picture of 4 by 3 pixels is enough, because the tests that use it look at the tags around the
// image and not at its pixels.
QByteArray SmallPng() { return libtest::Picture(QSize(4, 3), "PNG"); }

// Every file below aFolder, relative to it.
QStringList FilesBelow(const QString& aFolder) {
  // Lists files but no folders, so an empty subfolder leaves the result empty.
  QStringList r;
  QDirIterator it(aFolder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) r << QDir(aFolder).relativeFilePath(it.next());
  // QDirIterator promises no order, so the list is sorted to make it comparable with a fixed list
  // of names.
  r.sort();
  return r;
}

// Tests that need library rows use this fixture; the ones that call plain functions use TEST and
// skip the setup of rows and item classes.
class LibraryHtml : public LibraryRows {
 protected:
  // A caption as a project file may hold it (the library's own caption
  // rules left aside).
  void RawCaption(const QString& anId, const QString& aCaption) {
    // The row has to be the current one before Edit. A failed ASSERT leaves only this helper, so
    // the calling test is marked as failed but goes on with the caption unchanged.
    ASSERT_TRUE(T().Locate(QStringLiteral("idlibraryitems"), {anId}));
    T().Edit();
    T().SetValue(QStringLiteral("caption"), aCaption);
    T().Post();
  }
};

// Puts five references in one document: two stored movies with the same caption, a web address, a
// linked file and a linked file that isn't there. One export then shows how names, sizes, players
// and warnings turn out side by side.
TEST_F(LibraryHtml, MoviePlayers) {
  XQV_REQUIRE_TOOL("xmllint");
  xqvtest::TempDir out;
  const QString folder = out.file(QStringLiteral("lib")) + QLatin1Char('/');
  // The caption holds slashes and "..", which would lead out of the library folder if used as a
  // path. The extension is in upper case, while the file name and the player key are expected with
  // "mp4".
  const QString stored = StoredBytes(QStringLiteral("a/../x"), xlkMovie, "movie bytes", QStringLiteral("MP4"));
  RawCaption(stored, QStringLiteral("a/../x"));
  XqvLibraryItemsMeta->SetItemMetaIntValue(stored, QStringLiteral("width"), 640);
  XqvLibraryItemsMeta->SetItemMetaIntValue(stored, QStringLiteral("height"), 360);
  // Same caption as the first movie but other bytes and no width or height, so it must get its own
  // file name and the size 320 by 200.
  const QString twin = StoredBytes(QStringLiteral("a/../x"), xlkMovie, "other bytes", QStringLiteral("mp4"));
  RawCaption(twin, QStringLiteral("a/../x"));
  const QString youTube = Item(QStringLiteral("Tube"), xlkMovie);
  XqvLibraryItems->SetItemSource(youTube, xlsUrl);
  // The address holds both kinds of quotes and angle brackets, which would break the src attribute
  // if they were written as they are.
  XqvLibraryItems->SetItemUrlLink(youTube, QStringLiteral("https://www.youtube.com/embed/abc?x=\"1\";y=<2>'"));
  const QString linkedFile = dir.file(QStringLiteral("clip.webm"));
  xqvtest::writeFile(linkedFile, "webm bytes");
  const QString linked = Item(QStringLiteral("Linked"), xlkMovie);
  XqvLibraryItems->SetItemSource(linked, xlsFile);
  XqvLibraryItems->SetItemUrlFile(linked, linkedFile);
  XqvLibraryItems->SetItemExtension(linked, QStringLiteral("webm"));
  const QString missing = Item(QStringLiteral("Missing"), xlkMovie);
  // The path is set but no file is ever written there, which leads to the warning checked below.
  XqvLibraryItems->SetItemSource(missing, xlsFile);
  XqvLibraryItems->SetItemUrlFile(missing, dir.file(QStringLiteral("nothere.mp4")));

  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("Movies:"), 0, 0);
  // The order matters: the first stored movie gets the plain name and its twin the suffix "_2",
  // and the player keys are recorded in this order.
  for (const QString& id : {stored, twin, youTube, linked, missing}) editortest::Append(doc, Ref<TXqvRVItemLibMovie>(id));

  // Outside an HTML-family generation nothing is written (not the label).
  EXPECT_FALSE(Html(doc).contains("old"));
  // No TXqvCurrentGeneratorScope is alive yet, so the export runs without a current generator and
  // has no player code to ask for.
  EXPECT_FALSE(Html(doc).contains("<object"));

  THtmlBuild build(folder);
  QByteArray body;
  {
    // The generator is current only while this object lives, so the export must run inside these
    // braces.
    TXqvCurrentGeneratorScope running(&build);
    body = Html(doc);
  }
  const QString html = QString::fromUtf8(body);
  // The stored movie under one safe name inside the folder, its twin under
  // a name of its own, with their sizes.
  EXPECT_TRUE(html.contains(QStringLiteral("<object width=\"640\" height=\"360\" data=\"lib/a_.._x.mp4\"></object>")))
      << body.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("<object width=\"320\" height=\"200\" data=\"lib/a_.._x_2.mp4\"></object>")));
  // Five references give three files: the web movie is only linked and the missing one has nothing
  // to copy.
  EXPECT_EQ(FilesBelow(out.path()), (QStringList{QStringLiteral("lib/a_.._x.mp4"), QStringLiteral("lib/a_.._x_2.mp4"),
                                                 QStringLiteral("lib/clip.webm")}));
  // Comparing the bytes shows that the twin, exported later, did not overwrite the first movie.
  EXPECT_EQ(xqvtest::readFile(folder + QStringLiteral("a_.._x.mp4")), QByteArray("movie bytes"));
  EXPECT_EQ(xqvtest::readFile(folder + QStringLiteral("clip.webm")), QByteArray("webm bytes"));
  // The generator records the full path of the file, while the HTML holds the path relative to the
  // page, "lib/".
  EXPECT_TRUE(build.GetGeneratorInfo()->GetGeneratedFiles().contains(folder + QStringLiteral("a_.._x.mp4")));
  // The web address: the "youtube" player, the quotes and brackets of the
  // address percent-encoded.
  EXPECT_TRUE(html.contains(QStringLiteral(
      "<iframe class=\"youtube\" width=\"320\" height=\"200\" "
      "src=\"https://www.youtube.com/embed/abc?x=%221%22;y=%3C2%3E%27\"></iframe>")))
      << body.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("data=\"lib/clip.webm\"")));
  // Four keys for five references, since no player is asked for when the linked file is missing.
  EXPECT_EQ(build.Keys, (QStringList{QStringLiteral("mp4"), QStringLiteral("mp4"), QStringLiteral("youtube"),
                                     QStringLiteral("webm")}));
  // The missing file: a warning, nothing written.
  EXPECT_TRUE(build.Lines.contains(QStringLiteral("An error occurred while including external library item "
                                                  "\"Missing\". The linked file doesn't exist on this system.")));
  EXPECT_EQ(XmllintPage(body).toStdString(), "");

  // A CHM build refers to the library folder and writes no file.
  xqvtest::TempDir chmOut;
  // TChmBuild has the same player code and export folder as THtmlBuild and differs only by the
  // IXqvGenerator_Chm interface, so a different result comes from that interface.
  TChmBuild chm(chmOut.file(QStringLiteral("lib")) + QLatin1Char('/'));
  TRVDocumentData one;
  editortest::Append(one, Ref<TXqvRVItemLibMovie>(stored));
  // Declared after chm, so it is destroyed first and the current generator never outlives its
  // scope.
  TXqvCurrentGeneratorScope running(&chm);
  EXPECT_TRUE(QString::fromUtf8(Html(one)).contains(QStringLiteral("data=\"lib/a_.._x.mp4\"")));
  EXPECT_TRUE(FilesBelow(chmOut.path()).isEmpty());
}

TEST(VideoLinks, YouTubeAddresses) {
  TXqvCliServiceYouTube service;
  // The scheme may be missing and letter case doesn't count, but a host without a path is refused.
  // The last two addresses contain "youtube.com" inside a longer host name, so a plain search for
  // that text would wrongly accept them.
  const std::pair<const char*, bool> cases[] = {
      {"https://www.youtube.com/watch?v=abc", true}, {"http://m.youtube.com/watch?v=abc", true},
      {"//youtube-nocookie.com/embed/x", true},      {"youtu.be/abc", true},
      {"HTTPS://YOUTU.BE/abc", true},                {"https://youtube/abc", true},
      {"https://www.youtube.com", false},            {"https://vimeo.com/1", false},
      {"https://notyoutube.com/x", false},           {"https://www.youtube.com.evil.org/x", false},
  };
  for (const auto& [url, expected] : cases)
    EXPECT_EQ(service.IsUrlFromYouTube(QString::fromLatin1(url)), expected) << url;
}

TEST_F(LibraryHtml, PicturesWriteTheirClassAndId) {
  XQV_REQUIRE_TOOL("xmllint");
  struct TCase {
    QString Classes, Id;
    QByteArray Expected;
  };
  // Each expected text starts with a space and holds whole attributes, class before id, with
  // quotes, angle brackets and ampersands escaped.
  const TCase cases[] = {
      {QStringLiteral("wide shadow"), QString(), " class=\"wide shadow\""},
      {QStringLiteral("a\"b <c>"), QStringLiteral("p&1"), " class=\"a&quot;b &lt;c&gt;\" id=\"p&amp;1\""},
      {QString(), QStringLiteral("logo"), " id=\"logo\""},
      {QString(), QString(), ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected.toStdString());
    TRVDocumentData doc;
    // The picture is moved into the document below, so its class and id are set before that.
    auto picture = std::make_unique<TXqvRVGraphicItemInfo>(SmallPng(), QStringLiteral("png"), TRVVAlign::rvvaBaseline);
    picture->XqvHtmlClassNames = c.Classes;
    picture->XqvId = c.Id;
    editortest::Append(doc, std::move(picture), QStringLiteral("https://example.com/p.png"));
    const QByteArray body = Html(doc);
    // The match ends at the first ">", so an unescaped one in the class "a"b <c>" would cut the
    // tag short and the id check would fail.
    const QRegularExpressionMatch img = QRegularExpression(QStringLiteral("<img [^>]*>")).match(QString::fromUtf8(body));
    ASSERT_TRUE(img.hasMatch()) << body.toStdString();
    // Checks both directions: a filled field gives its attribute, an empty one leaves it out
    // instead of writing an empty value.
    EXPECT_EQ(img.captured(0).contains(QStringLiteral(" class=")), !c.Classes.isEmpty());
    EXPECT_EQ(img.captured(0).contains(QStringLiteral(" id=\"")), !c.Id.isEmpty());
    EXPECT_TRUE(body.contains(c.Expected)) << body.toStdString();
    EXPECT_EQ(XmllintPage(body).toStdString(), "");
  }
}

// An area is a kind, its numbers, a title and a link, split by "|". R takes four numbers, C three,
// and P a count of points followed by two numbers for each, so "P|3" is followed by six.
TEST(ImageMapAreas, ConversionTable) {
  struct TCase {
    const char* Name;
    QString Text;
    QString Expected;
  };
  const QString href = QStringLiteral(" href=\"https://example.com/?a=1&amp;b=2\" ");
  // An incomplete area is dropped and the ones before it stay: "R|1|2|3|4|text" lacks its link, so
  // only the circle remains. "P|9" would need 18 numbers but four tokens follow, so nothing is
  // written. An unknown kind ends the reading even if a valid area follows. In a quoted title "|"
  // doesn't split and a doubled quote stands for one.
  const TCase cases[] = {
      {"rectangle with quotes", QStringLiteral("R|1|2|30|40|say \"hi\" <now>|https://example.com/?a=1&b=2"),
       QStringLiteral("<area shape=\"rect\" coords=\"1,2,30,40\" alt=\"say &#34;hi&#34; &lt;now&gt;\" "
                      "title=\"say &#34;hi&#34; &lt;now&gt;\"") + href + QLatin1Char('>')},
      {"circle and polygon",
       QStringLiteral("C|5|6|7|c|https://example.com/?a=1&b=2|P|3|0|0|10|0|5|9|p|https://example.com/?a=1&b=2"),
       QStringLiteral("<area shape=\"circle\" coords=\"5,6,7\" alt=\"c\" title=\"c\"") + href +
           QStringLiteral("><area shape=\"poly\" coords=\"0,0,10,0,5,9\" alt=\"p\" title=\"p\"") + href +
           QLatin1Char('>')},
      {"polygon of 0 points", QStringLiteral("P|0|none|https://example.com/?a=1&b=2"),
       QStringLiteral("<area shape=\"poly\" coords=\"\" alt=\"none\" title=\"none\"") + href + QLatin1Char('>')},
      {"tokens run out", QStringLiteral("C|1|2|3|c|https://example.com/?a=1&b=2|R|1|2|3|4|text"),
       QStringLiteral("<area shape=\"circle\" coords=\"1,2,3\" alt=\"c\" title=\"c\"") + href + QLatin1Char('>')},
      {"polygon count beyond the tokens", QStringLiteral("P|9|1|2|t|l"), QString()},
      {"another token ends it", QStringLiteral("X|R|1|2|3|4|t|l"), QString()},
      {"a coordinate that is no number reads as 0", QStringLiteral("R|1\"|2|3|4|t|l"),
       QStringLiteral("<area shape=\"rect\" coords=\"0,2,3,4\" alt=\"t\" title=\"t\" href=\"l\" >")},
      {"quoted title holding | and quotes",
       QStringLiteral("R|1|2|3|4|\"a|b \"\"c\"\"\"|l|C|5|6|7|next|n"),
       QStringLiteral("<area shape=\"rect\" coords=\"1,2,3,4\" alt=\"a|b &#34;c&#34;\" title=\"a|b &#34;c&#34;\" "
                      "href=\"l\" ><area shape=\"circle\" coords=\"5,6,7\" alt=\"next\" title=\"next\" href=\"n\" >")},
      {"empty", QString(), QString()},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TXqvRVItemImageMap::ConvertImageMapTextToHtml(c.Text), c.Expected) << c.Name;
  // With true as second argument the areas are closed the XHTML way.
  EXPECT_TRUE(TXqvRVItemImageMap::ConvertImageMapTextToHtml(QStringLiteral("C|1|2|3|c|l"), true).endsWith(" />"));
}

TEST_F(LibraryHtml, ImageMapsInHtmlAndXhtml) {
  XQV_REQUIRE_TOOL("xmllint");
  const QString id = Item(QStringLiteral("Map"), xlkImageMap);
  XqvLibraryItemsMeta->SetItemMetaStringValue(
      id, QStringLiteral("imagemap"), QStringLiteral("R|1|2|30|40|a \"b\"|https://example.com/?q=1&r=2|C|5|5|3|c|x"));
  TRVDocumentData doc;
  // The same library item is used twice on purpose, because map names must be unique within a
  // page.
  for (int i = 0; i < 2; ++i) {
    auto map = std::make_unique<TXqvRVItemImageMap>(SmallPng(), QStringLiteral("png"), TRVVAlign::rvvaBaseline);
    map->XqvHtmlClassNames = QStringLiteral("map");
    // The id given here is the only link between the picture and the library item that holds the
    // areas.
    editortest::Append(doc, std::move(map), id);
  }
  for (bool xhtml : {false, true}) {
    SCOPED_TRACE(xhtml ? "XHTML" : "HTML");
    const QByteArray body = Html(doc, xhtml);
    const QString text = QString::fromUtf8(body);
    QStringList names;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("usemap=\"#(\\w+)\"")).globalMatch(text);
    while (it.hasNext()) names << it.next().captured(1);
    // Stops the test unless there are two names, as the next lines read names[0] and names[1].
    ASSERT_EQ(names.size(), 2) << body.toStdString();
    EXPECT_NE(names[0], names[1]);
    EXPECT_EQ(names[0].size(), 32);
    for (const QString& n : names) EXPECT_TRUE(text.contains(QStringLiteral("<map name=\"%1\"><area").arg(n)));
    // Two pictures with a rectangle and a circle each make four areas.
    EXPECT_EQ(text.count(QStringLiteral("<area ")), 4);
    EXPECT_TRUE(text.contains(QStringLiteral("class=\"map\"")));
    EXPECT_EQ(XmllintPage(body, xhtml).toStdString(), "");
  }
}

TEST_F(LibraryHtml, CountersWriteWordSequenceFields) {
  XQV_REQUIRE_TOOL("soffice");
  XQV_REQUIRE_TOOL("xmllint");
  const QString id = Stored(QStringLiteral("Figure"), xlkCounter, QStringLiteral("Figure {n}: {caption}"));
  // The format for a counter without a caption; the second counter below uses it, so its text ends
  // after the number with no colon.
  XqvLibraryItemsMeta->SetItemMetaStringValue(id, QStringLiteral("fmtempty"), QStringLiteral("Figure {n}"));
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("Start"), 0, 0);
  const QString captions[] = {QStringLiteral("Setup"), QString(), QStringLiteral("Done & <ok>")};
  for (int i = 0; i < 3; ++i) {
    doc.AddNL(QStringLiteral("See "), 0, 0);
    auto counter = Ref<TXqvRVItemLibCounter>(id);
    counter->SetCaption(captions[i]);
    // The numbers 1, 2 and 3 are set by hand, as nothing in this test counts the items.
    counter->GeneratedCountValue = i + 1;
    editortest::Append(doc, std::move(counter));
    // The -1 continues the paragraph begun by "See ", so text, counter and ending are read back as
    // one line.
    doc.AddNL(QStringLiteral(" here."), 0, -1);
  }
  editortest::TFakeReportGenerator report;
  TXqvCurrentGeneratorScope running(&report);
  doc.RTFOptions = 920;
  doc.BindNested();
  TRVDocXSaveControl control(doc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(control.SaveDocXToStream(buf)) << control.Messages.join('\n').toStdString();
  xqvtest::TempDir out;
  const QString file = out.file(QStringLiteral("counters.docx"));
  xqvtest::writeFile(file, buf.data());

  // document.xml: well formed, three SEQ fields where the counters stand.
  QBuffer zipped;
  // A second buffer over the same bytes, opened for reading from the start, since buf is open for
  // writing only.
  zipped.setData(buf.data());
  zipped.open(QIODevice::ReadOnly);
  TRVZipUnpacker unzip;
  ASSERT_TRUE(unzip.OpenZipStream(&zipped));
  QByteArray documentXml;
  for (int i = 0; i < unzip.FileCount(); ++i)
    if (unzip.FileNames(i) == "word/document.xml") unzip.ExtractBytes(i, documentXml);
  // If the archive had no word/document.xml, documentXml would still be empty and this count would
  // fail.
  EXPECT_EQ(documentXml.count("SEQ Figure"), 3) << documentXml.toStdString();
  const xqvtest::ProcessResult lint =
      xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, documentXml);
  EXPECT_EQ(lint.exitCode, 0) << lint.err.toStdString();

  // LibreOffice gets a profile of its own in the temporary folder, so the run doesn't depend on
  // the user's settings or on an instance that is already open.
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      QStringLiteral("soffice"),
      {QStringLiteral("--headless"), QStringLiteral("--norestore"),
       QStringLiteral("-env:UserInstallation=file://") + out.file(QStringLiteral("profile")),
       QStringLiteral("--convert-to"), QStringLiteral("txt"), QStringLiteral("--outdir"), out.path(), file},
      {}, 180000);
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The converter keeps the base name, so counters.docx becomes counters.txt in the output folder.
  const QString text = QString::fromUtf8(xqvtest::readFile(out.file(QStringLiteral("counters.txt"))));
  EXPECT_TRUE(text.contains(QStringLiteral("See Figure 1: Setup here."))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("See Figure 2 here."))) << text.toStdString();
  // The ampersand and brackets must come back as plain characters, which shows they were escaped
  // once and not twice in the XML.
  EXPECT_TRUE(text.contains(QStringLiteral("See Figure 3: Done & <ok> here."))) << text.toStdString();
}

}  // namespace
