// The PDF generator on the default pdf template: the file as qpdf and
// poppler read it (structure, outline, destinations, links, attachments,
// page size, document information, fonts, text per page), the build's PDF
// settings, the failure paths, and encryption then signing.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>

#include "../XqvTestCertificate.h"
#include "../ReportFixture.h"
#include "Pdf.Document.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Cli.Generators.Pdf.Synopse2.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.Cli.Services.PdfSigner.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Secrets.h"

using namespace scriptgen;

namespace {

// The generator with the engine's font settings kept after they were set.
class TPdfProbe : public TXqvGeneratorPdfSynopse2 {
 public:
  // Public copies of the engine's settings, which the tests read once the run is over.
  bool FallBackUsed = false;
  QString FallBackName;
  bool UniscribeUsed = false;

 protected:
  // The base call has to come first, as it puts the build's settings into the engine; copying
  // before it would record the values from before the update.
  void PDFEngineUpdate() override {
    TXqvGeneratorPdfSynopse2::PDFEngineUpdate();
    FallBackUsed = FPDFEngine->UseFontFallBack();
    FallBackName = FPDFEngine->FontFallBackName();
    UniscribeUsed = FPDFEngine->UseUniscribe();
  }
};

using Tool = xqvtest::ProcessResult;

// Shortens the calls to outside programs. A failing program isn't reported here: the caller has to
// look at exitCode.
Tool Exec(const QString& aTool, const QStringList& anArgs) { return xqvtest::runProcess(aTool, anArgs); }

// qpdf's objects ("obj:N 0 R" -> value) and trailer.
QJsonObject QpdfObjects(const QString& aFile, const QString& aPassword = QString()) {
  // Version 2 of qpdf's JSON holds an array under "qpdf": a header first, then the objects. Hence
  // at(1) below. If qpdf fails, the unparsable output becomes an empty object and the lookups that
  // follow find nothing.
  QStringList args{QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf")};
  if (!aPassword.isEmpty()) args << QStringLiteral("--password=") + aPassword;
  const Tool r = Exec(QStringLiteral("qpdf"), args << aFile);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  return QJsonDocument::fromJson(r.out).object().value("qpdf").toArray().at(1).toObject();
}
// Follows one reference: "12 0 R" is looked up as "obj:12 0 R" and gives that object's "value".
// Anything else is returned unchanged, so callers needn't know whether an entry is stored directly
// or by reference. Streams have no "value" entry and are read separately.
QJsonValue Value(const QJsonObject& anObjects, const QJsonValue& aRefOrValue) {
  if (aRefOrValue.isString() && aRefOrValue.toString().endsWith(QStringLiteral(" R")))
    return anObjects.value(QStringLiteral("obj:") + aRefOrValue.toString()).toObject().value("value");
  return aRefOrValue;
}
// Gives an empty dictionary if the value is absent or of another kind, so lookups can be chained
// without checks.
QJsonObject Dict(const QJsonObject& anObjects, const QJsonValue& aRefOrValue) {
  return Value(anObjects, aRefOrValue).toObject();
}
// The trailer's /Root leads to the catalog, from which the pages, the outline and the destinations
// are reached.
QJsonObject Catalog(const QJsonObject& anObjects) {
  return Dict(anObjects, anObjects.value("trailer").toObject().value("value").toObject().value("/Root"));
}
// Returns references, not page dictionaries; Links and Destinations find page numbers by comparing
// with them. Only the first level of the page tree is read, so the generator's files need a flat
// /Kids array.
QJsonArray Pages(const QJsonObject& anObjects) {
  return Dict(anObjects, Catalog(anObjects).value("/Pages")).value("/Kids").toArray();
}

// The decoded content streams of the pages, one after the other: what the
// pages draw, glyphs and their places included.
QByteArray PageContents(const QString& aFile) {
  // Asks for the stream data within the JSON and with the general filters undone, so two files are
  // compared by their drawing operators and not by their compressed bytes.
  const Tool r = Exec(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                                               QStringLiteral("--json-stream-data=inline"),
                                               QStringLiteral("--decode-level=generalized"), aFile});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QJsonObject objects = QJsonDocument::fromJson(r.out).object().value("qpdf").toArray().at(1).toObject();
  QByteArray all;
  for (const QJsonValue& page : Pages(objects)) {
    QJsonValue contents = Dict(objects, page).value("/Contents");
    // /Contents may be one reference or an array of them; wrapping the single one lets the same
    // loop read both.
    const QJsonArray parts = contents.isArray() ? contents.toArray() : QJsonArray{contents};
    for (const QJsonValue& c : parts) {
      // A stream object keeps its data under "stream", which Value() doesn't read, so the object
      // is looked up directly.
      const QJsonObject stream = objects.value(QStringLiteral("obj:") + c.toString()).toObject().value("stream").toObject();
      // The data is base64 text. The line feed keeps the last operator of one stream apart from
      // the first of the next.
      all += QByteArray::fromBase64(stream.value("data").toString().toLatin1()) + '\n';
    }
  }
  return all;
}

// The outline as "title" lines, children indented by two blanks.
void OutlineLines(const QJsonObject& anObjects, const QJsonValue& aFirst, int aDepth, QStringList& aLines) {
  QJsonValue at = aFirst;
  // The bound ends the walk if /Next entries form a ring. A level may have up to 1000 entries,
  // more than the largest document here needs.
  for (int guard = 0; guard < 1000 && at.isString(); ++guard) {
    const QJsonObject e = Dict(anObjects, at);
    QString title = e.value("/Title").toString();
    // qpdf puts a kind before each string, as in "u:1 First". All up to the first colon goes;
    // without a colon indexOf gives -1, and nothing is removed.
    title.remove(0, title.indexOf(QLatin1Char(':')) + 1);
    aLines << QString(aDepth * 2, QLatin1Char(' ')) + title;
    // Children are listed before the next sibling, which gives reading order: "2 Second", then "
    // 2.1 Child", then "3 Third".
    OutlineLines(anObjects, e.value("/First"), aDepth + 1, aLines);
    at = e.value("/Next");
  }
}
QStringList Outline(const QJsonObject& anObjects) {
  QStringList lines;
  const QJsonValue outlines = Catalog(anObjects).value("/Outlines");
  // A file without an outline has no /Outlines reference and gives an empty list, which the test
  // without bookmarks relies on.
  if (outlines.isString()) OutlineLines(anObjects, Dict(anObjects, outlines).value("/First"), 0, lines);
  return lines;
}

// Every link of every page: "page|kind|target" (a /Dest's page number
// from 1, or the URI).
QStringList Links(const QJsonObject& anObjects) {
  const QJsonArray pages = Pages(anObjects);
  // Turns a page reference into its number from 1. A target that isn't among the pages gives 0,
  // which no expected line contains.
  auto pageOf = [&](const QJsonValue& aRef) {
    for (int i = 0; i < pages.size(); ++i)
      if (pages.at(i) == aRef) return i + 1;
    return 0;
  };
  QStringList r;
  for (int p = 0; p < pages.size(); ++p)
    for (const QJsonValue& a : Dict(anObjects, pages.at(p)).value("/Annots").toArray()) {
      const QJsonObject link = Dict(anObjects, a);
      if (link.value("/Subtype").toString() != QStringLiteral("/Link")) continue;
      // The first element of a destination array is the page reference. An entry with such an
      // array counts as a link within the document; only without one is the /A action read for its
      // address.
      const QJsonArray dest = Value(anObjects, link.value("/Dest")).toArray();
      if (!dest.isEmpty())
        r << QStringLiteral("%1|dest|%2").arg(p + 1).arg(pageOf(dest.at(0)));
      else if (link.contains("/A"))
        r << QStringLiteral("%1|uri|%2").arg(p + 1).arg(
                 Dict(anObjects, link.value("/A")).value("/URI").toString().mid(2));
      else
        r << QStringLiteral("%1|none|").arg(p + 1);
    }
  return r;
}

// The catalog's named destinations: name -> page from 1.
QMap<QString, int> Destinations(const QJsonObject& anObjects) {
  const QJsonArray pages = Pages(anObjects);
  QMap<QString, int> r;
  const QJsonObject dests = Dict(anObjects, Catalog(anObjects).value("/Dests"));
  for (auto it = dests.begin(); it != dests.end(); ++it) {
    const QJsonArray d = Value(anObjects, it.value()).toArray();
    // The name loses its leading slash. An unknown page gives -1 + 1 = 0. The map sorts by name,
    // so keys() can be compared with a fixed list.
    r.insert(it.key().mid(1), int(pages.toVariantList().indexOf(d.at(0).toVariant())) + 1);
  }
  return r;
}

// First and last page are the same number, so a text found here is known to be on that very page;
// "-" sends it to the output instead of a file.
QString PageText(const QString& aFile, int aPage) {
  const Tool t = Exec(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"),
                                                   QString::number(aPage), QStringLiteral("-l"),
                                                   QString::number(aPage), aFile, QStringLiteral("-")});
  EXPECT_EQ(t.exitCode, 0) << t.err.toStdString();
  return QString::fromUtf8(t.out);
}

class PdfBuild : public reportgen::ReportFixture {
 public:
  void SetUp() override { SetUpReport(TXqvGeneratorPdf::ClassKind(), [] { RegisterGeneratorPdf(); }); }
  QString Default() const { return S + QStringLiteral("pdf/default"); }
  // Stored on the build, so a value stays for later runs within the same test until it is set
  // again or deleted.
  void Meta(const QString& aKey, const QString& aValue) { XqvBuildsMeta->SetItemMetaStringValue(Build, aKey, aValue); }
  // A topic's content made by aFill on an editor's document (its styles
  // included).
  static void Rich(const QString& aTopic, const std::function<void(TRVDocumentData&)>& aFill) {
    // The content is made in a temporary editor, stored in the topic and the editor released
    // afterwards; aFill must not keep references to the document.
    QObject* e = XqvEditor->CreateTemporaryEditor();
    auto* rv = dynamic_cast<TCustomRichView*>(TXqvEditor::RichViewOf(e));
    ASSERT_NE(rv, nullptr);
    aFill(rv->RVData());
    XqvEditor->SetAsTopicContent(e, aTopic);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  // Returns the index of a new link style in this document's own style list. The index means
  // nothing in another document, so each aFill has to call this for itself.
  static int LinkStyle(TRVDocumentData& d) {
    TFontInfo f;
    f.Jump = true;
    f.FontName = QStringLiteral("Liberation Sans");
    return d.Style().TextStyles.Add(f);
  }
  QStringList Folder(const QString& aSub = QString()) const {
    // Hidden files are listed too, so a leftover temporary file with a dot name would show.
    return QDir(out.path() + aSub).entryList(QDir::Files | QDir::Hidden);
  }
};

TEST_F(PdfBuild, DefaultTemplateFileAsReadersSeeIt) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  XQV_REQUIRE_TOOL("pdfinfo");
  XQV_REQUIRE_TOOL("pdffonts");
  // First: links to an anchor named in other letter case, to a missing
  // anchor, to a topic and to the web; the anchor on a page of its own.
  // Second with Child; Third at the root.
  const QString child = Topic(QStringLiteral("Child"), QStringLiteral("child-topic"), 30);
  XqvTopics->MoveTopic(child, T2, xtamAddChild);
  const QString third = Topic(QStringLiteral("Third"), QStringLiteral("third"), 40);
  const QString t1 = T1;
  Rich(T1, [&](TRVDocumentData& d) {
    const int link = LinkStyle(d);
    d.AddNL(QStringLiteral("Alpha text"), 0, 0);
    // The tag holds the topic and the anchor, divided by commas. "Intro" differs in case from the
    // "intro" set below and must still find it.
    d.AddNL(QStringLiteral("Intro link"), link, 0, QStringLiteral("topiclink,%1,Intro,").arg(t1));
    // No item carries this anchor. The text must stay plain, and the expected links below have no
    // entry for it.
    d.AddNL(QStringLiteral("Lost link"), link, 0, QStringLiteral("topiclink,%1,nowhere,").arg(t1));
    d.AddNL(QStringLiteral("Child link"), link, 0, QStringLiteral("topiclink,%1,,").arg(child));
    d.AddNL(QStringLiteral("Web link"), link, 0, QStringLiteral("https://example.com/a"));
    d.AddNL(QStringLiteral("Blank link"), link, 0, QStringLiteral("topiclink,%1,my anchor,").arg(t1));
    d.AddNL(QStringLiteral("Intro here"), 0, 0);
    // The break moves the anchor to the page after the links, so a link resolved to the anchor can
    // be told from one resolved to the topic's start.
    d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
    d.SetCheckpointInfo(d.ItemCount() - 1, {}, QStringLiteral("intro"), false);
    d.AddNL(QStringLiteral("Blank anchor"), 0, 0);
    d.SetCheckpointInfo(d.ItemCount() - 1, {}, QStringLiteral("my anchor"), false);
  });
  Rich(child, [](TRVDocumentData& d) { d.AddNL(QStringLiteral("Gamma text"), 0, 0); });
  // Build assets: one flagged stored file, one not flagged, one flagged
  // whose file is gone.
  auto asset = [&](const QString& aPath, int aSource, bool anAttach) {
    // Source 1 takes its content from the buffer, source 2 from a path. That path is never written
    // in this test, which gives the asset whose file is gone.
    const QString id = XqvBuildsAssets->CreateBuildAsset(Build);
    XqvBuildsAssets->SetBuildAssetSource(id, aSource);
    XqvBuildsAssets->SetBuildAssetOutputPath(id, aPath);
    if (aSource == 2) XqvBuildsAssets->SetBuildAssetSourcePath(id, dir.file(QStringLiteral("gone.bin")));
    QBuffer content;
    content.setData("a,b\n1,2\n");
    content.open(QIODevice::ReadOnly);
    if (aSource == 1) XqvBuildsAssets->SetBuildAssetContent(id, &content);
    if (anAttach) XqvBuildsAssetsMeta->SetItemMetaBoolValue(id, QString::fromLatin1(kXqvBuildAssetAttachToDoc), true);
  };
  // The three assets part ways: table.csv is attached to the PDF and not exported, notes.txt is
  // exported beside it, and gone.bin only leaves a message.
  asset(QStringLiteral("data/table.csv"), 1, true);
  asset(QStringLiteral("notes.txt"), 1, false);
  asset(QStringLiteral("gone.bin"), 2, true);
  // A copy of the default template whose even pages have a header of their own.
  const QString even = S + QStringLiteral("pdf/even");
  ASSERT_EQ(Exec(QStringLiteral("cp"), {QStringLiteral("-r"), Default(), even}).exitCode, 0);
  QByteArray info = xqvtest::readFile(even + QStringLiteral("/template.info"));
  // The copy gets a name of its own, so it can stand in the template list beside Default, and its
  // switch for using the default header on even pages is turned off.
  info.replace("name=Default", "name=Even").replace("header-EvenAsDefault=1", "header-EvenAsDefault=0");
  Write(even + QStringLiteral("/template.info"), info);
  {
    TRVDocumentData d;
    d.AddNL(QStringLiteral("Even header"), 0, 0);
    // The styles are stored with the text because the header is a document of its own, read
    // without the one that made it.
    Write(even + QStringLiteral("/header-even.xqc"), RVSaveToBytes(d, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles));
  }
  XqvTemplates->UpdateTemplateList();

  QDir().mkpath(out.file(QStringLiteral("Print")));
  auto g = Generator<TXqvGeneratorPdfSynopse2>();
  ASSERT_TRUE(Run(*g, even, QStringLiteral("Print/sample.pdf"))) << Lines.join('\n').toStdString();
  const QString pdf = out.file(QStringLiteral("Print/sample.pdf"));
  // A help for debugging: with XQV_DBG set to a path, the PDF is kept there after the test's
  // folder is gone.
  if (qEnvironmentVariableIsSet("XQV_DBG")) QFile::copy(pdf, qEnvironmentVariable("XQV_DBG"));
  // The unflagged asset is exported beside the file; no temporary file.
  EXPECT_EQ(Folder(QStringLiteral("/Print")), QStringList({"notes.txt", "sample.pdf"}));
  EXPECT_TRUE(Logged(QStringLiteral("Source file doesn't exist: asset file hasn't been created.")));
  // Page numbers in the contents are known only after a first layout, so a second pass has to
  // update the pages. The test without contents expects no such line.
  EXPECT_TRUE(Logged(QStringLiteral("Updating page #")));
  // The order of the two steps matters even when both are skipped: encrypting after signing would
  // change the signed bytes.
  EXPECT_LT(Lines.indexOf(QRegularExpression(QStringLiteral(".*Skipping document encrypting"))),
            Lines.indexOf(QRegularExpression(QStringLiteral(".*Skipping document signing"))));

  const Tool check = Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
  const QJsonObject objects = QpdfObjects(pdf);
  EXPECT_EQ(Outline(objects), QStringList({"1 First", "2 Second", "  2.1 Child", "3 Third"}));
  const QMap<QString, int> dests = Destinations(objects);
  // The keys arrive sorted, and "_" sorts before small letters, so the topics come before the
  // anchors.
  EXPECT_EQ(dests.keys(), QStringList({"_topic_child-topic", "_topic_first", "_topic_second", "_topic_third",
                                       "intro", "my anchor"}));
  // Links of First's page: the anchor (in other letter case) on the next
  // page, Child, the anchor with a blank, then the web; none for the missing
  // anchor.
  const int first = dests.value(QStringLiteral("_topic_first"));
  // First's own destination is on the page with the links, its anchor on the page after the break.
  EXPECT_EQ(dests.value(QStringLiteral("intro")), first + 1);
  const QStringList links = Links(objects);
  // The pattern ends with the bar, so page 1 wouldn't also match page 10. Five links were written
  // and four are expected, the web address last although it was written before the last anchor
  // link.
  EXPECT_EQ(links.filter(QRegularExpression(QStringLiteral("^%1\\|").arg(first))),
            QStringList({QStringLiteral("%1|dest|%2").arg(first).arg(first + 1),
                         QStringLiteral("%1|dest|%2").arg(first).arg(dests.value(QStringLiteral("_topic_child-topic"))),
                         QStringLiteral("%1|dest|%2").arg(first).arg(first + 1),
                         QStringLiteral("%1|uri|https://example.com/a").arg(first)}))
      << links.join('\n').toStdString();
  const Tool attachments = Exec(QStringLiteral("qpdf"), {QStringLiteral("--list-attachments"), pdf});
  // qpdf lists each attachment on a line with "->", so one such line means that neither the
  // unflagged nor the lost file was attached.
  EXPECT_EQ(QString::fromUtf8(attachments.out).split('\n', Qt::SkipEmptyParts).filter(QStringLiteral("->")).size(), 1)
      << attachments.out.toStdString();
  EXPECT_TRUE(attachments.out.startsWith("table.csv")) << attachments.out.toStdString();

  // Page size of A4, title, author, creator.
  const QString pdfInfo = QString::fromUtf8(Exec(QStringLiteral("pdfinfo"), {pdf}).out);
  EXPECT_TRUE(pdfInfo.contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts")))) << pdfInfo.toStdString();
  EXPECT_TRUE(pdfInfo.contains(QRegularExpression(QStringLiteral("Title:\\s+Sample Guide"))));
  EXPECT_TRUE(pdfInfo.contains(QRegularExpression(QStringLiteral("Author:\\s+Ada Writer"))));
  EXPECT_TRUE(pdfInfo.contains(QRegularExpression(QStringLiteral("Creator:\\s+Scrivane \\d+\\.\\d+\\.\\d+\\.\\d+"))));
  const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo).captured(1).toInt();
  EXPECT_EQ(pages, 6);

  // The fonts embedded as subsets.
  const QString fonts = QString::fromUtf8(Exec(QStringLiteral("pdffonts"), {pdf}).out);
  // The first two lines are the table's heading. Composite fonts are left out, since they have
  // another type and encoding than the pattern asks for.
  for (const QString& line : fonts.split('\n').mid(2, -1))
    if (!line.trimmed().isEmpty() && line.contains(QStringLiteral("TrueType")) && !line.contains(QStringLiteral("CID")))
      EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+\\s+TrueType\\s+WinAnsi\\s+yes\\s+yes\\s")).match(line).hasMatch())
          << line.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
  EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif")));

  // The contents name each heading's page; headers and footers by page.
  const QString contents = PageText(pdf, 2);
  // Reads a contents line as number, one-word caption, dots and page, such as "2.1 Child ..... 5".
  // Captions of several words wouldn't match, so the topics here have one word each.
  const QRegularExpression line(QStringLiteral("^\\s*(\\d[\\d.]*) (\\w+)\\s*\\.+\\s*(\\d+)\\s*$"),
                                QRegularExpression::MultilineOption);
  int listed = 0;
  for (auto it = line.globalMatch(contents); it.hasNext(); ++listed) {
    const auto m = it.next();
    const QString heading = m.captured(1) + QLatin1Char(' ') + m.captured(2);
    // Opens the page the contents name and looks for number and caption there, so a number left
    // from the first pass would show.
    EXPECT_TRUE(PageText(pdf, m.captured(3).toInt()).contains(heading)) << heading.toStdString();
  }
  // Guards the loop above, which would pass without a single match.
  EXPECT_EQ(listed, 4) << contents.toStdString();
  // Page 1 and page 3 are odd and page 2 is even, so these three pages show that the even header
  // replaces the default one on even pages alone.
  const QString cover = PageText(pdf, 1), third3 = PageText(pdf, 3);
  EXPECT_TRUE(cover.contains(QStringLiteral("Ada Writer")));
  EXPECT_FALSE(cover.contains(QStringLiteral("Even header")));
  EXPECT_TRUE(cover.contains(QStringLiteral("Page 1 of 6"))) << cover.toStdString();
  EXPECT_TRUE(contents.contains(QStringLiteral("Even header"))) << contents.toStdString();
  EXPECT_TRUE(contents.contains(QStringLiteral("Page 2 of 6")));
  EXPECT_FALSE(third3.contains(QStringLiteral("Even header")));
  EXPECT_TRUE(third3.contains(QStringLiteral("Sample Guide"))) << third3.toStdString();
  EXPECT_TRUE(third3.contains(QStringLiteral("Page 3 of 6")));
}

// The build's PDF settings as one table: each row sets the stored values
// it names (the others at their defaults) and reads the file back.
TEST_F(PdfBuild, BuildSettingsReachTheFile) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdffonts");
  const QString t1 = T1;
  Rich(T1, [&](TRVDocumentData& d) {
    const int link = LinkStyle(d);
    d.AddNL(QStringLiteral("Alpha text"), 0, 0);
    d.AddNL(QStringLiteral("Second link"), link, 0, QStringLiteral("topiclink,%1,,").arg(T2));
    TFontInfo serif;
    serif.FontName = QStringLiteral("Liberation Serif");
    d.AddNL(QStringLiteral("Serif text"), d.Style().TextStyles.Add(serif), 0);
  });
  // The values each case starts from. They are written out because the build keeps its settings
  // from one case to the next.
  const QList<QPair<QString, QString>> defaults{
      {"PdfPageLayout", "1"},  {"PdfPageMode", "0"},           {"PdfCenterWindow", "0"}, {"PdfFitWindow", "0"},
      {"PdfHideMenu", "0"},    {"PdfHideToolbar", "0"},        {"PdfHideWindowUI", "0"}, {"PdfCompressionLevel", "3"},
      {"PdfFontEmbed", "1"},   {"FontFallBackName", ""},       {"UseUniscribe", "0"},    {"DoNotGenerateBkm", "0"}};
  struct TCase {
    const char* name;
    QList<QPair<QString, QString>> values;
    // Receives the file's objects, the table of pdffonts and the generator, as some settings show
    // only in the engine and not in the file.
    std::function<void(const QJsonObject& anObjects, const QString& aFonts, const TPdfProbe& g)> check;
  };
  auto catalog = [](const QJsonObject& o, const char* aKey) { return Catalog(o).value(QLatin1String(aKey)).toString(); };
  auto filter = [](const QJsonObject& o) {
    // Looks at the first page's content stream only. A stream without compression has no /Filter
    // entry and gives an empty string.
    const QString contents = Dict(o, Pages(o).at(0)).value("/Contents").toString();
    return o.value(QStringLiteral("obj:") + contents).toObject().value("stream").toObject().value("dict").toObject()
        .value("/Filter").toString();
  };
  auto embedded = [](const QString& aFonts, const QString& aFamily) {
    // "sub" and "emb" of the family's WinAnsi rows: "yes yes", "no yes", "no no".
    QStringList r;
    for (const QString& line : aFonts.split('\n'))
      if (line.contains(aFamily) && line.contains(QStringLiteral("WinAnsi"))) {
        // The 7 is the length of "WinAnsi"; the columns after it say whether the font is embedded
        // and whether it is a subset.
        const QStringList cols = line.mid(line.indexOf(QStringLiteral("WinAnsi")) + 7).simplified().split(' ');
        // A "+" in the row comes from the six-letter prefix of a subset's name.
        // "ABCDEF+LiberationSans TrueType WinAnsi yes yes" thus gives "yes yes+", and a wholly
        // embedded font "yes no".
        r << cols.value(0) + QLatin1Char(' ') + cols.value(1) + (line.contains(QLatin1Char('+')) ? "+" : "");
      }
    // Several fonts of one family with the same result count once, so the expected text doesn't
    // depend on how many there are.
    r.removeDuplicates();
    return r.join(QLatin1Char(','));
  };
  const std::vector<TCase> cases{
      {"defaults", {},
       [&](const QJsonObject& o, const QString& f, const TPdfProbe& g) {
         EXPECT_EQ(catalog(o, "/PageLayout"), "/OneColumn");
         EXPECT_EQ(catalog(o, "/PageMode"), "/UseNone");
         // With all viewer switches off the dictionary must be absent, not merely filled with
         // false values.
         EXPECT_FALSE(Catalog(o).contains("/ViewerPreferences"));
         EXPECT_EQ(filter(o), "/FlateDecode");
         EXPECT_EQ(embedded(f, "LiberationSans"), "yes yes+");
         EXPECT_EQ(embedded(f, "LiberationSerif"), "yes yes+");
         EXPECT_FALSE(g.UniscribeUsed);
         EXPECT_EQ(Outline(o), QStringList({"1 First", "2 Second"}));
       }},
      {"single page, outline shown", {{"PdfPageLayout", "0"}, {"PdfPageMode", "1"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) {
         EXPECT_EQ(catalog(o, "/PageLayout"), "/SinglePage");
         EXPECT_EQ(catalog(o, "/PageMode"), "/UseOutlines");
       }},
      {"two columns left, thumbnails", {{"PdfPageLayout", "2"}, {"PdfPageMode", "2"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) {
         EXPECT_EQ(catalog(o, "/PageLayout"), "/TwoColumnLeft");
         EXPECT_EQ(catalog(o, "/PageMode"), "/UseThumbs");
       }},
      {"two columns right, full screen", {{"PdfPageLayout", "3"}, {"PdfPageMode", "3"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) {
         EXPECT_EQ(catalog(o, "/PageLayout"), "/TwoColumnRight");
         EXPECT_EQ(catalog(o, "/PageMode"), "/FullScreen");
       }},
      {"out of range", {{"PdfPageLayout", "7"}, {"PdfPageMode", "7"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) {
         // A stored number outside the known choices gives the same result as the default
         // settings, not an error.
         EXPECT_EQ(catalog(o, "/PageLayout"), "/OneColumn");
         EXPECT_EQ(catalog(o, "/PageMode"), "/UseNone");
       }},
      {"viewer preferences",
       {{"PdfCenterWindow", "1"}, {"PdfFitWindow", "1"}, {"PdfHideMenu", "1"}, {"PdfHideToolbar", "1"},
        {"PdfHideWindowUI", "1"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) {
         const QJsonObject v = Dict(o, Catalog(o).value("/ViewerPreferences"));
         for (const char* key : {"/CenterWindow", "/FitWindow", "/HideMenubar", "/HideToolbar", "/HideWindowUI"})
           EXPECT_TRUE(v.value(QLatin1String(key)).toBool()) << key;
       }},
      {"no compression", {{"PdfCompressionLevel", "0"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) { EXPECT_EQ(filter(o), QString()); }},
      {"fastest compression", {{"PdfCompressionLevel", "1"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) { EXPECT_EQ(filter(o), "/FlateDecode"); }},
      {"normal compression", {{"PdfCompressionLevel", "2"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) { EXPECT_EQ(filter(o), "/FlateDecode"); }},
      {"whole fonts", {{"PdfFontEmbed", "2"}},
       [&](const QJsonObject&, const QString& f, const TPdfProbe&) {
         // No "+" here: a font embedded whole keeps its plain name.
         EXPECT_EQ(embedded(f, "LiberationSans"), "yes no");
       }},
      {"no fonts", {{"PdfFontEmbed", "0"}},
       [&](const QJsonObject&, const QString& f, const TPdfProbe&) {
         EXPECT_EQ(embedded(f, "LiberationSans"), "no no");
         EXPECT_EQ(embedded(f, "LiberationSerif"), "no no");
       }},
      {"an excluded family", {{"PdfFontEmbedExclude", "Courier|Liberation Serif"}},
       [&](const QJsonObject&, const QString& f, const TPdfProbe&) {
         EXPECT_EQ(embedded(f, "LiberationSans"), "yes yes+");
         // The names in the list are divided by a bar. Only the named family loses its embedding;
         // Sans is still embedded as a subset.
         EXPECT_EQ(embedded(f, "LiberationSerif"), "no no");
       }},
      {"a fallback of blanks, shaping", {{"FontFallBackName", "   "}, {"UseUniscribe", "1"}},
       [&](const QJsonObject&, const QString&, const TPdfProbe& g) {
         // A name made of blanks counts as none, so the engine must keep a usable font name.
         EXPECT_NE(g.FallBackName.trimmed(), QString());
         EXPECT_TRUE(g.UniscribeUsed);
       }},
      {"a fallback font", {{"FontFallBackName", " DejaVu Sans "}},
       [&](const QJsonObject&, const QString&, const TPdfProbe& g) {
         EXPECT_TRUE(g.FallBackUsed);
         // The blanks round the stored name are trimmed before it reaches the engine.
         EXPECT_EQ(g.FallBackName, "DejaVu Sans");
       }},
      {"no bookmarks", {{"DoNotGenerateBkm", "1"}},
       [&](const QJsonObject& o, const QString&, const TPdfProbe&) {
         EXPECT_EQ(Outline(o), QStringList());
         // Links within the document need the destinations, so these stay when the outline is
         // turned off.
         EXPECT_EQ(Destinations(o).keys(), QStringList({"_topic_first", "_topic_second"}));
         // The contents lines (caption and page number) and the link in First.
         EXPECT_EQ(Links(o).filter(QStringLiteral("|dest|")).size(), 5) << Links(o).join(' ').toStdString();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The order counts: defaults first, then the case's own values over them.
    for (const auto& [key, value] : defaults) Meta(key, value);
    // This key isn't among the defaults, so it is deleted; otherwise the excluded family would
    // also be excluded in the cases that follow.
    XqvBuildsMeta->DeleteKeyForItemId(Build, QStringLiteral("PdfFontEmbedExclude"));
    for (const auto& [key, value] : c.values) Meta(key, value);
    Lines.clear();
    auto g = Generator<TPdfProbe>();
    ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.pdf"))) << Lines.join('\n').toStdString();
    const QString pdf = out.file(QStringLiteral("doc.pdf"));
    const Tool check = Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    // The probe must still exist here, as the checks read its copied settings.
    c.check(QpdfObjects(pdf), QString::fromUtf8(Exec(QStringLiteral("pdffonts"), {pdf}).out), *g);
  }
}

TEST_F(PdfBuild, OnePassWithoutContentsAndFailuresWithTheirMessages) {
  // Without the contents the report is paginated once.
  SetVariable(QStringLiteral("HideToc"), QStringLiteral("1"));
  {
    Rich(T1, [](TRVDocumentData& d) {
      // Both lines carry the same anchor name, so the second collides with the first.
      for (const char* text : {"One", "Two"}) {
        d.AddNL(QLatin1String(text), 0, 0);
        d.SetCheckpointInfo(d.ItemCount() - 1, {}, QStringLiteral("dup"), false);
      }
    });
    auto g = Generator<TPdfProbe>();
    ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.pdf"))) << Lines.join('\n').toStdString();
    // Without a contents list no page number has to be filled in later, so the pages are built
    // once and no updating pass is logged.
    EXPECT_TRUE(Logged(QStringLiteral("Building page #0")));
    EXPECT_FALSE(Logged(QStringLiteral("Updating page")));
    // The second anchor of one name gets no destination.
    EXPECT_EQ(LoggedCount(QStringLiteral("Anchor with name \"dup\" already exists or is invalid")), 1);
  }
  // A font the writer refuses: the step fails with the user's message and
  // leaves no file, on the first page or on a later page of a long document
  // (whose pages are written on a worker).
  for (const int before : {0, 400}) {
    SCOPED_TRACE(before);
    Lines.clear();
    Rich(T1, [&](TRVDocumentData& d) {
      // With 0 the refused text comes at the start of the topic; with 400 it has long runs of
      // ordinary lines before and after it, so the error arises while a worker is writing pages.
      for (int i = 0; i < before; ++i) d.AddNL(QStringLiteral("Line %1").arg(i), 0, 0);
      TFontInfo huge;
      huge.FontName = QStringLiteral("Liberation Sans");
      // SizeDouble holds twice the size, so 4002 stands for 2001 points, just above the limit of
      // 2000 named in the message.
      huge.SizeDouble = 4002;
      d.AddNL(QStringLiteral("W"), d.Style().TextStyles.Add(huge), 0);
      for (int i = 0; i < before; ++i) d.AddNL(QStringLiteral("After %1").arg(i), 0, 0);
    });
    // The thread count is a global setting. It is put back to 0 straight after the run, ahead of
    // the checks, so that it can't affect other tests.
    XqvSetParallelThreads(4);
    auto g = Generator<TPdfProbe>();
    EXPECT_FALSE(Run(*g, Default(), QStringLiteral("big.pdf")));
    XqvSetParallelThreads(0);
    // Confirms that the two rounds really take different paths; otherwise the second would only
    // repeat the first.
    EXPECT_EQ(g->PagesOnWorker > 0, before > 0);
    // Two messages are expected: this one names the cause, and the general one after it comes from
    // the failed generation.
    EXPECT_TRUE(Logged(QStringLiteral("An error occurred while generating the PDF documentation: \"This project uses a "
                                      "font size which is not supported as it is higher than 2000.\".")))
        << Lines.join('\n').toStdString();
    EXPECT_TRUE(Logged(QStringLiteral("An error occurred while generating the documentation: \"Make sure the file is "
                                      "not already in use\".")));
    // doc.pdf is from the successful run above. Neither big.pdf nor a temporary file may stand
    // beside it.
    EXPECT_EQ(Folder(), QStringList({"doc.pdf"}));
  }
  // Character spacing is carried by the glyph positions; a refusal of the
  // writer's spacing operator would still read so.
  EXPECT_EQ(TXqvGeneratorPdfSynopse2::WriterErrorMessage(QStringLiteral("SetCharSpace")),
            QStringLiteral("This project uses character spacing which is not supported as it is lower than -30 or "
                           "higher than 300."));
  // An operator without a message of its own gives an empty string.
  EXPECT_EQ(TXqvGeneratorPdfSynopse2::WriterErrorMessage(QStringLiteral("SetWordSpace")), QString());
}

TEST_F(PdfBuild, ContentsOnTheFirstPageLinkEachTopicOnce) {
  XQV_REQUIRE_TOOL("qpdf");
  // Without the cover the contents begin on the first page: each of its
  // lines links its topic from its caption and from its page number, as on
  // the contents' other pages, and nothing else links there.
  SetVariable(QStringLiteral("HideCoverPage"), QStringLiteral("1"));
  auto g = Generator<TPdfProbe>();
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.pdf"))) << Lines.join('\n').toStdString();
  const QJsonObject objects = QpdfObjects(out.file(QStringLiteral("doc.pdf")));
  const QMap<QString, int> dests = Destinations(objects);
  // Fatal on purpose: with a name absent, value() would give page 0 and the comparison below would
  // mislead.
  ASSERT_EQ(dests.keys(), QStringList({"_topic_first", "_topic_second"}));
  const QStringList links = Links(objects);
  // All links of page 1 are compared as a full list, so a doubled link fails the test just as a
  // lost one does.
  EXPECT_EQ(links.filter(QRegularExpression(QStringLiteral("^1\\|"))),
            QStringList({QStringLiteral("1|dest|%1").arg(dests.value(QStringLiteral("_topic_first"))),
                         QStringLiteral("1|dest|%1").arg(dests.value(QStringLiteral("_topic_first"))),
                         QStringLiteral("1|dest|%1").arg(dests.value(QStringLiteral("_topic_second"))),
                         QStringLiteral("1|dest|%1").arg(dests.value(QStringLiteral("_topic_second")))}))
      << links.join('\n').toStdString();
}

// The document handed over a part at a time gives the file of the whole
// document, with what runs on across the parts: counters, numbered lists,
// endnotes, links to anchors of other parts, the contents' page numbers.
TEST_F(PdfBuild, PartsGiveTheFileOfTheWholeDocument) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  // A counter shared by all topics. Its number must run on across the topics, while the caption
  // comes from the single item.
  const QString figure = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(figure, xlkCounter);
  XqvLibraryItems->SetItemCaption(figure, QStringLiteral("Figure"));
  XqvLibraryItems->SetItemSource(figure, xlsStored);
  XqvLibraryItems->SetItemContentFromText(figure, QStringLiteral("Fig. {n}: {caption}"));
  const QString third = Topic(QStringLiteral("Third"), QStringLiteral("third"), 30);
  const QString fourth = Topic(QStringLiteral("Fourth"), QStringLiteral("fourth"), 40);
  // Fourth goes below Third, so the outline has a second level, and with three topics to a part it
  // is cut off from its parent.
  XqvTopics->MoveTopic(fourth, third, xtamAddChild);
  // Each topic: a counter, a numbered list of two items, an endnote, and a
  // link to the anchor of the topic after it (the last to the first's).
  const QStringList topics{T1, T2, third, fourth};
  for (int t = 0; t < topics.size(); ++t) {
    // The remainder closes the ring: the last topic, 3, links to (3 + 1) % 4 = 0. So there are
    // links to later parts and one back to the first.
    const QString next = topics[(t + 1) % topics.size()];
    Rich(topics[t], [&](TRVDocumentData& d) {
      const int link = LinkStyle(d);
      TRVListInfo list;
      TRVListLevel* level = list.AddLevel();
      level->ListType = TRVListType::rvlstDecimal;
      level->FormatString = QStringLiteral("%0:s.");
      level->LeftIndent = 24;
      // Each topic adds the list to its own styles, so the lists are separate entries that the
      // build has to bring together in the same way, however the document is cut.
      const int listNo = d.Style().ListStyles.Add(list);
      d.AddNL(QStringLiteral("Anchor of part %1").arg(t), 0, 0);
      d.SetCheckpointInfo(d.ItemCount() - 1, {}, QStringLiteral("part%1").arg(t), false);
      for (int k = 0; k < 2; ++k) {
        auto marker = std::make_unique<TRVMarkerItemInfo>();
        marker->ListNo = listNo;
        marker->ParaNo = 0;
        d.AddItem(QString(), std::move(marker));
        // Paragraph -1 continues the line begun by the marker; any other number would put the text
        // on a line of its own.
        d.AddNL(QStringLiteral("Step %1 of topic %2").arg(k).arg(t), 0, -1);
      }
      auto counter = std::make_unique<TXqvRVItemLibCounter>(0, QString());
      counter->SetLibItemId(figure);
      // Captions count from 0 and the counter from 1, so the last topic reads "Fig. 4: Shot 3". A
      // counter restarted in each part would read "Fig. 1" there.
      counter->SetCaption(QStringLiteral("Shot %1").arg(t));
      counter->ParaNo = 0;
      d.AddItem(QString(), std::move(counter));
      d.AddNL(QStringLiteral("Noted text %1").arg(t), 0, 0);
      auto note = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
      // The note has a document of its own, whose text appears away from the place of the mark.
      // With parts, that text must still come out where the whole document has it.
      note->Document().AddNL(QStringLiteral("Endnote of topic %1").arg(t), 0, 0);
      note->ParaNo = -1;
      d.AddItem(QString(), std::move(note));
      d.AddNL(QStringLiteral("To the next part"), link, 0,
              QStringLiteral("topiclink,%1,part%2,").arg(next).arg((t + 1) % topics.size()));
      d.AddNL(QStringLiteral("Filler"), 0, 0);
      // Gives each topic a second page, so a slip in the page count of one part would move all
      // destinations after it.
      d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
    });
  }
  // The folder where the generator keeps its stored parts during a run; build() checks that none
  // remain.
  const QString volatileFolder = xqv::di::GlobalContainer().Resolve<IXqvServiceFiles>()->TempPath_GetVolatile();
  struct TResult {
    QStringList Log, Outline, Links;
    QMap<QString, int> Destinations;
    QString Text;
  };
  // Runs one build and gathers what can be compared. A batch size of 0 hands over the whole
  // document at once, a positive one that many topics at a time.
  auto build = [&](int aTopicsPerPart, const QString& aName) {
    TResult r;
    Lines.clear();
    auto g = Generator<TXqvGeneratorPdfSynopse2>();
    g->SetTopicBatchSize(aTopicsPerPart);
    EXPECT_TRUE(Run(*g, Default(), aName)) << Lines.join('\n').toStdString();
    const QString pdf = out.file(aName);
    const Tool check = Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    const QJsonObject objects = QpdfObjects(pdf);
    r.Outline = Outline(objects);
    r.Links = Links(objects);
    r.Destinations = Destinations(objects);
    // Without page options pdftotext gives all pages, so contents, numbers, notes and page order
    // are compared in one string.
    r.Text = QString::fromUtf8(Exec(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).out);
    // The lines that stay (progress lines follow the parts).
    for (const QString& line : std::as_const(Lines))
      if (!line.startsWith(QStringLiteral("%1 ").arg(int(TXqvGeneratorLogType::ltVolatile)))) r.Log << line;
    // No stored part is left behind.
    EXPECT_TRUE(QDir(volatileFolder).entryList({QStringLiteral("*.parts")}, QDir::Files | QDir::Hidden).isEmpty());
    // The check for leftover parts runs while the generator still exists, so its destructor can't
    // be what removed them.
    return r;
  };
  const TResult whole = build(0, QStringLiteral("whole.pdf"));
  // What the whole document shows across the topics.
  EXPECT_TRUE(whole.Text.contains(QStringLiteral("Fig. 4: Shot 3"))) << whole.Text.toStdString();
  EXPECT_TRUE(whole.Text.contains(QStringLiteral("Endnote of topic 3")));
  for (const char* name : {"_topic_first", "_topic_fourth", "part0", "part3"})
    EXPECT_TRUE(whole.Destinations.contains(QLatin1String(name))) << name;
  // Four links between the topics, and eight in the contents: two for each of the four topics.
  EXPECT_EQ(whole.Links.filter(QStringLiteral("|dest|")).size(), 4 + 8) << whole.Links.join('\n').toStdString();
  auto text = [](const QStringList& aLines) { return aLines.join('\n').toStdString(); };
  // Writes the map as lines, so a failing comparison shows the names and pages that differ.
  auto dests = [](const QMap<QString, int>& aMap) {
    QStringList r;
    for (auto it = aMap.cbegin(); it != aMap.cend(); ++it) r << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    return r.join('\n').toStdString();
  };
  // With four topics, 1 gives four parts and 3 gives a full part and a rest of one topic.
  for (const int perPart : {1, 3}) {
    SCOPED_TRACE(perPart);
    const TResult parts = build(perPart, QStringLiteral("parts%1.pdf").arg(perPart));
    EXPECT_EQ(parts.Text.toStdString(), whole.Text.toStdString());
    EXPECT_EQ(text(parts.Outline), text(whole.Outline));
    EXPECT_EQ(dests(parts.Destinations), dests(whole.Destinations));
    EXPECT_EQ(text(parts.Links), text(whole.Links));
    // The remaining log must agree as well, so cutting the document neither repeats nor loses a
    // message.
    EXPECT_EQ(text(parts.Log), text(whole.Log));
  }
}

TEST_F(PdfBuild, ReadOnlyFolderGivesTheStartErrorAndNoFile) {
  const QString locked = out.file(QStringLiteral("locked"));
  ASSERT_TRUE(QDir().mkpath(locked));
  auto g = Generator<TXqvGeneratorPdfSynopse2>();
  // Starts as true, so the check below can only pass if the run itself returned false.
  bool result = true;
  {
    // The superuser may write to a folder whatever its permissions, so the run takes place as an
    // ordinary user, given access to the folders the build needs. The block ends that state before
    // the results are checked.
    const xqvtest::TUnprivileged user({dir.path(), out.path(), sys.path()});
    ASSERT_TRUE(user.ok()) << user.error().toStdString();
    ::chmod(QFile::encodeName(locked).constData(), 0555);
    // The folder is closed just before the run and opened again right after it, as the test's
    // folders must be removable at the end.
    result = Run(*g, Default(), QStringLiteral("locked/doc.pdf"));
    ::chmod(QFile::encodeName(locked).constData(), 0755);
  }
  EXPECT_FALSE(result);
  // The failure must be reported at the start, before any page is made, and the general message
  // follows it.
  EXPECT_TRUE(Logged(QStringLiteral(
      "An error occurred while starting the PDF generator. Make sure the file is not already in use.")))
      << Lines.join('\n').toStdString();
  EXPECT_TRUE(Logged(QStringLiteral("An error occurred while generating the documentation: \"Make sure the file is "
                                    "not already in use\".")));
  EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(PdfBuild, CancelledWhilePagesAreMadeLeavesNoFile) {
  // A second topic gives a second page; the run is cancelled on its way,
  // or while the parts of the document (one topic each) are assembled.
  Rich(T2, [](TRVDocumentData& d) { d.AddNL(QStringLiteral("Beta text"), 0, 0); });
  const QString volatileFolder = xqv::di::GlobalContainer().Resolve<IXqvServiceFiles>()->TempPath_GetVolatile();
  // The first line is logged while pages are being created, the second while a topic's part is
  // being prepared, so both stages are interrupted.
  for (const char* at : {"Creating page #1", "Preparing Second"}) {
    SCOPED_TRACE(at);
    Lines.clear();
    Write(out.file(QStringLiteral("doc.pdf")), "earlier output");
    auto g = Generator<TXqvGeneratorPdfSynopse2>();
    // One topic to a part, so stored parts can exist at the time of the cancel.
    g->SetTopicBatchSize(1);
    TXqvGeneratorPdfSynopse2* raw = g.get();
    // Takes the place of the fixture's handler, so it has to fill Lines itself, in the "type text"
    // form that Logged and the other checks expect.
    g->OnLog = [&](TXqvObject*, const QString& aLine, TXqvGeneratorLogType aType, int) {
      Lines << QStringLiteral("%1 %2").arg(int(aType)).arg(aLine);
      // Cancels from within the log call, which ties the cancel to a fixed point of the build
      // instead of to timing.
      if (aLine == QLatin1String(at)) raw->Cancel();
    };
    EXPECT_FALSE(Run(*g, Default(), QStringLiteral("doc.pdf")));
    EXPECT_TRUE(Logged(QStringLiteral("Generation has been canceled"))) << Lines.join('\n').toStdString();
    // The build must stop before the file is written, not write it and delete it afterwards.
    EXPECT_FALSE(Logged(QStringLiteral("Generating PDF file")));
    // What was under the output name stays; no temporary file, no stored
    // part while the generator is still there.
    EXPECT_EQ(Folder(), QStringList({"doc.pdf"}));
    // The earlier content shows that the output name isn't touched until a build has succeeded.
    EXPECT_EQ(xqvtest::readFile(out.file(QStringLiteral("doc.pdf"))), QByteArray("earlier output"));
    EXPECT_TRUE(QDir(volatileFolder).entryList({QStringLiteral("*.parts")}, QDir::Files | QDir::Hidden).isEmpty());
  }
}

// Adds to PdfBuild a build with both encryption and signing turned on. The certificate's path and
// password are left to each test, as they decide whether the signing succeeds.
class PdfSecurity : public PdfBuild {
 public:
  void SetUp() override {
    PdfBuild::SetUp();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container is global and keeps its services from test to test, so each one is registered
    // only if it isn't there yet.
    if (!c.IsRegistered<IXqvCliServicePdfSigner>()) RegisterServicePdfSigner(c);
    if (!c.IsRegistered<IXqvCliServicePdfEncryptor>()) RegisterServicePdfEncryptor(c);
    if (!c.IsRegistered<IXqvCliServiceSymmetricCrypto>()) RegisterServiceSymmetricCrypto(c);
    Rich(T1, [](TRVDocumentData& d) { d.AddNL(QStringLiteral("Alpha text"), 0, 0); });
    Meta(QStringLiteral("CryptEnabled"), QStringLiteral("1"));
    // The passwords are stored as secrets under the build's id followed by a name, apart from the
    // build's ordinary settings.
    XqvSecrets->SetSecret(Build + QStringLiteral("PdfOwnerPass"), QStringLiteral("owner pw"), QString());
    XqvSecrets->SetSecret(Build + QStringLiteral("PdfUserPass"), QStringLiteral("user pw"), QString());
    Meta(QStringLiteral("SignDocumentEnabled"), QStringLiteral("1"));
    Meta(QStringLiteral("SignerRole"), QStringLiteral("Ada Writer"));
    Meta(QStringLiteral("SignPurpose"), QStringLiteral("Release"));
  }
};

TEST_F(PdfSecurity, EncryptedThenSignedWithNoTemporaryFile) {
  XQV_REQUIRE_TOOL("openssl");
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdfsig");
  // Makes a certificate for this test alone; the password given here must be the one stored below
  // for the signing to succeed.
  const QString p12 = xqvtest::MakeSigningCertificate(dir.path(), QStringLiteral("cert pass"));
  Meta(QStringLiteral("SignCertPath"), p12);
  XqvSecrets->SetSecret(Build + QStringLiteral("SignCertPass"), QStringLiteral("cert pass"), QString());
  auto g = Generator<TXqvGeneratorPdfSynopse2>();
  ASSERT_TRUE(Run(*g, Default(), QStringLiteral("doc.pdf"))) << Lines.join('\n').toStdString();
  // Signing comes second because a signature covers the file's bytes as they are. Encrypting
  // afterwards would change them and make it invalid.
  EXPECT_LT(Lines.indexOf(QRegularExpression(QStringLiteral(".*Encrypting document\\.\\.\\."))),
            Lines.indexOf(QRegularExpression(QStringLiteral(".*Signing document\\.\\.\\."))));
  EXPECT_EQ(Folder(), QStringList({"doc.pdf"}));
  // The log is shown to the user and may be passed on, so no password may appear in it.
  EXPECT_FALSE(Logged(QStringLiteral("cert pass")) || Logged(QStringLiteral("owner pw")));
  const QString pdf = out.file(QStringLiteral("doc.pdf"));
  const Tool shown = Exec(QStringLiteral("qpdf"), {QStringLiteral("--password=user pw"),
                                                   QStringLiteral("--show-encryption"), pdf});
  EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
  EXPECT_TRUE(shown.out.contains("R = 5")) << shown.out.toStdString();
  // The user password isn't empty, so qpdf must fail without one. This shows that the content
  // really is locked and not just marked as encrypted.
  EXPECT_NE(Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}).exitCode, 0) << "opens without a password";
  // The owner password has to open the file too, apart from the user password tried above.
  const Tool check = Exec(QStringLiteral("qpdf"), {QStringLiteral("--password=owner pw"), QStringLiteral("--check"), pdf});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
  // The signature covers the encrypted file.
  const Tool sig = Exec(QStringLiteral("pdfsig"), {QStringLiteral("-nocert"), QStringLiteral("-upw"),
                                                   QStringLiteral("user pw"), pdf});
  EXPECT_TRUE(sig.out.contains("Signature Validation: Signature is Valid.")) << sig.out.toStdString()
                                                                              << sig.err.toStdString();
  EXPECT_TRUE(sig.out.contains("Signature Type: ETSI.CAdES.detached")) << sig.out.toStdString();
}

TEST_F(PdfSecurity, FailedSigningLeavesTheEncryptedFile) {
  XQV_REQUIRE_TOOL("openssl");
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdfsig");
  const QString p12 = xqvtest::MakeSigningCertificate(dir.path(), QStringLiteral("cert pass"));
  Meta(QStringLiteral("SignCertPath"), p12);
  // Differs from the password the certificate was made with, so the signing fails at opening the
  // certificate, after the encryption is done.
  XqvSecrets->SetSecret(Build + QStringLiteral("SignCertPass"), QStringLiteral("wrong"), QString());
  auto g = Generator<TXqvGeneratorPdfSynopse2>();
  EXPECT_FALSE(Run(*g, Default(), QStringLiteral("doc.pdf")));
  // Only the beginning is compared, as the reason after the quote comes from the signing step.
  EXPECT_TRUE(Logged(QStringLiteral("An error occurred while generating the documentation: \"")))
      << Lines.join('\n').toStdString();
  EXPECT_FALSE(Logged(QStringLiteral("wrong")));
  // The result of a failed signing is the encrypted file under its final name, although Run
  // returned false, and no half-signed copy beside it.
  EXPECT_EQ(Folder(), QStringList({"doc.pdf"}));
  const QString pdf = out.file(QStringLiteral("doc.pdf"));
  const Tool shown = Exec(QStringLiteral("qpdf"), {QStringLiteral("--password=user pw"),
                                                   QStringLiteral("--show-encryption"), pdf});
  EXPECT_TRUE(shown.out.contains("R = 5")) << shown.out.toStdString();
  const Tool sig = Exec(QStringLiteral("pdfsig"), {QStringLiteral("-upw"), QStringLiteral("user pw"), pdf});
  // pdfsig numbers the signatures it finds, so no "Signature #1" means that the file has none at
  // all.
  EXPECT_FALSE(sig.out.contains("Signature #1")) << sig.out.toStdString();
}

}  // namespace

namespace {

// The PDF generator with its report helper reachable after the build.
class TLayoutProbe : public TXqvGeneratorPdfSynopse2 {
 public:
  using TXqvGeneratorBaseReport::FRVReport;
};

// A long manual has its paragraphs shaped and broken into lines on worker
// threads (read whole or in parts): the pages, their text, the outline, the
// destinations and the links are those of the single-threaded build. 500
// topics in chapters whose sections run on from page to page: long
// paragraphs in two styles, list items, and a link to the next topic's
// anchor in each.
TEST_F(PdfBuild, ManyTopicsOnThreadsMakeTheSamePages) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  QStringList topics;
  for (int k = 0; k < 500; ++k) {
    topics << Topic(QStringLiteral("Topic %1").arg(k), QStringLiteral("t%1").arg(k), 100 + k);
    // Topics 0, 50, 100 and so on up to 450 stay at the root and the others move one level down:
    // ten chapters of 49 sections each.
    if (k % 50 != 0) ASSERT_TRUE(XqvTopics->MoveTopicRight(topics.back()));
  }
  for (int k = 0; k < topics.size(); ++k)
    Rich(topics[k], [&](TRVDocumentData& d) {
      const int link = LinkStyle(d);
      TFontInfo bold;
      bold.Style = fsBold;
      const int strong = d.Style().TextStyles.Add(bold);
      TRVListInfo list;
      list.AddLevel()->ListType = TRVListType::rvlstBullet;
      const int listNo = d.Style().ListStyles.Add(list);
      d.AddNL(QStringLiteral("Anchor of part %1").arg(k), 0, 0);
      d.SetCheckpointInfo(d.ItemCount() - 1, {}, QStringLiteral("part%1").arg(k), false);
      QString words;
      // The word length follows from the topic's number, so each build gets the same text: topic 1
      // gives 1 + 31 % 7 = 4 letters, "word", ninety times over.
      for (int w = 0; w < 90; ++w) words += QStringLiteral("wording").left(1 + (k * 31 + w * 7) % 7) + u' ';
      d.AddNL(words, 0, 0);
      // Continues the paragraph in the second style, one to four times, so lines have to be broken
      // across a change of font.
      d.AddNL(QStringLiteral("and in bold %1 ").arg(k).repeated(1 + k % 4), strong, -1);
      for (int i = 0; i < 2; ++i) {
        auto marker = std::make_unique<TRVMarkerItemInfo>();
        marker->ListNo = listNo;
        marker->ParaNo = 0;
        d.AddItem(QString(), std::move(marker));
        d.AddNL(QStringLiteral("Item %1 of topic %2").arg(i).arg(k), 0, -1);
      }
      // The last topic links back to the first: (499 + 1) % 500 = 0.
      const int next = (k + 1) % int(topics.size());
      d.AddNL(QStringLiteral("To the next part"), link, 0,
              QStringLiteral("topiclink,%1,part%2,").arg(topics[next]).arg(next));
    });
  struct TResult {
    // Ahead and Painted count work done in advance. They are no part of the result to compare, but
    // show whether the threads took part.
    int Pages = 0, Ahead = 0, Painted = 0;
    QStringList Outline, Links;
    QMap<QString, int> Destinations;
    QString Text;
    QByteArray Contents;
  };
  auto build = [&](int aThreads, int aTopicsPerPart, const QString& aName) {
    TResult r;
    // Set for this run only and put back to 0 after it, before the layout's counts are read.
    XqvSetParallelThreads(aThreads);
    auto g = Generator<TLayoutProbe>();
    g->SetTopicBatchSize(aTopicsPerPart);
    EXPECT_TRUE(Run(*g, Default(), aName)) << Lines.join('\n').toStdString();
    XqvSetParallelThreads(0);
    // The report helper belongs to the generator, so the counts are taken while g still exists.
    r.Ahead = g->FRVReport->RichView().Layout().AheadParagraphs;
    r.Painted = g->FRVReport->RichView().Layout().PaintedAhead;
    // With one thread no page may be written on a worker, so the reference build is truly
    // single-threaded.
    EXPECT_EQ(g->PagesOnWorker > 0, aThreads > 1);
    const QString pdf = out.file(aName);
    const Tool check = Exec(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
    const QJsonObject objects = QpdfObjects(pdf);
    r.Pages = int(Pages(objects).size());
    r.Outline = Outline(objects);
    r.Links = Links(objects);
    r.Destinations = Destinations(objects);
    r.Text = QString::fromUtf8(Exec(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).out);
    r.Contents = PageContents(pdf);
    return r;
  };
  // The reference: one thread, the whole document at once. Both later builds are measured against
  // it.
  const TResult one = build(1, 0, QStringLiteral("one.pdf"));
  EXPECT_EQ(one.Ahead, 0);
  EXPECT_EQ(one.Painted, 0);
  // Makes sure the document is long enough for the comparison to mean something.
  EXPECT_GT(one.Pages, 100);
  // The contents' lines and the links to the next parts.
  EXPECT_GE(one.Links.filter(QStringLiteral("|dest|")).size(), 500 + 500);
  auto text = [](const QStringList& aLines) { return aLines.join('\n').toStdString(); };
  // The first round changes only the number of threads; the second also hands the document over in
  // parts of 64 topics.
  for (const int perPart : {0, 64}) {
    SCOPED_TRACE(perPart);
    // The name carries the batch size, so the two files don't overwrite each other and both can be
    // looked at after a failure.
    const TResult many = build(4, perPart, QStringLiteral("many%1.pdf").arg(perPart));
    // Parts are short documents: only some of them are long enough.
    EXPECT_GT(many.Ahead, perPart ? 100 : 1000);
    // Shaped ahead while the pages are drawn, drawn from the runs found there.
    EXPECT_GT(many.Painted, perPart ? 50 : 500);
    EXPECT_EQ(many.Pages, one.Pages);
    // Compared as a truth value, so a failure doesn't print two texts of more than a hundred
    // pages.
    EXPECT_TRUE(many.Text == one.Text);
    // Drawn alike to the glyph and its place.
    EXPECT_GT(one.Contents.size(), 100000);
    // The size check just before keeps two empty results from passing as equal.
    EXPECT_TRUE(many.Contents == one.Contents);
    EXPECT_EQ(text(many.Outline), text(one.Outline));
    EXPECT_TRUE(many.Destinations == one.Destinations);
    EXPECT_EQ(text(many.Links), text(one.Links));
  }
}

}  // namespace
