// Documents nobody here wrote, imported as the import window imports them
// and written back as text: the words pandoc reads in each are there, in
// order, and the pictures and tables LibreOffice finds in it are there too.
// A Word document that LibreOffice makes of an ODT with a text box, a
// metafile picture, a banded table and a second section with a header of
// its own reaches the topic whole.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

#include "ImportersFixture.h"
#include "RVZipEntryReader.h"
#include "XqvTestMetafiles.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Readers.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_ImporterDocument.h"

namespace {

// pandoc's TeX for an equation in the equation's own order: \underset and
// \overset take their script before the base they stand under or over,
// where the document (and a text of it) has the base first.
QString InReadingOrder(const QString& aTex) {
  QString out;
  // The balanced group that starts at aAt ("{...}"), without its braces;
  // aAt moves past it.
  auto group = [&](qsizetype& aAt) {
    while (aAt < aTex.size() && aTex[aAt].isSpace()) ++aAt;
    if (aAt >= aTex.size() || aTex[aAt] != QLatin1Char('{')) return QString();
    int depth = 0;
    const qsizetype start = aAt;
    for (; aAt < aTex.size(); ++aAt) {
      if (aTex[aAt] == QLatin1Char('\\')) {
        ++aAt;
        continue;
      }
      if (aTex[aAt] == QLatin1Char('{')) ++depth;
      if (aTex[aAt] == QLatin1Char('}') && --depth == 0) break;
    }
    const QString inner = aTex.mid(start + 1, aAt - start - 1);
    ++aAt;
    return inner;
  };
  for (qsizetype i = 0; i < aTex.size();) {
    QStringView rest = QStringView(aTex).mid(i);
    if (rest.startsWith(u"\\underset{") || rest.startsWith(u"\\overset{")) {
      qsizetype at = i + (rest.startsWith(u"\\underset") ? 9 : 8);
      const QString script = group(at), base = group(at);
      out += QLatin1Char(' ') + InReadingOrder(base) + QLatin1Char(' ') + InReadingOrder(script) + QLatin1Char(' ');
      i = at;
      continue;
    }
    out += aTex[i++];
  }
  return out;
}

// The words of a text: runs of letters and digits, compatibility forms
// folded (pandoc writes superscript digits as "²"). pandoc writes
// equations it cannot show as text in TeX; the names of TeX commands are
// markup, not words of the document.
QStringList Words(QString aText) {
  static const QRegularExpression tex(QStringLiteral("\\\\[A-Za-z]+"));
  static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
  aText.replace(tex, QStringLiteral(" "));
  aText = aText.normalized(QString::NormalizationForm_KC);
  QStringList out;
  for (auto it = word.globalMatch(aText); it.hasNext();) out << it.next().captured();
  return out;
}

// How many of aExpected's words the letters and digits of aActual hold in
// the same order, each word as a run of its own (the most that can be found
// so). The runs are matched without regard to the blanks between them: where
// an equation's scripts meet, pandoc's TeX has word boundaries that a text
// of the equation does not.
int InOrder(const QStringList& aExpected, const QStringList& aActual) {
  const QString text = aActual.join(QString());
  const qsizetype n = text.size();
  std::vector<int> prev(size_t(n) + 1, 0), cur(prev.size(), 0);
  for (const QString& w : aExpected) {
    const qsizetype l = w.size();
    cur[0] = prev[0];
    for (qsizetype p = 1; p <= n; ++p) {
      int best = std::max(prev[size_t(p)], cur[size_t(p - 1)]);
      if (p >= l && QStringView(text).mid(p - l, l) == w) best = std::max(best, prev[size_t(p - l)] + 1);
      cur[size_t(p)] = best;
    }
    std::swap(prev, cur);
  }
  return prev.back();
}

struct TCounts {
  int Pictures = 0;
  int Tables = 0;
  bool operator==(const TCounts&) const = default;
};
void PrintTo(const TCounts& c, std::ostream* os) { *os << c.Pictures << " pictures, " << c.Tables << " tables"; }

// LibreOffice's own reading: the files converted to ODT in one run, then
// the frames that hold a picture and the tables of each content.xml.
QHash<QString, TCounts> LibreOfficeCounts(const QStringList& aFiles, const QString& aFolder) {
  QHash<QString, TCounts> out;
  const QString profile = QUrl::fromLocalFile(aFolder + QStringLiteral("/profile")).toString();
  QStringList args{"-env:UserInstallation=" + profile, "--headless", "--convert-to", "odt", "--outdir",
                   aFolder + QStringLiteral("/odt")};
  const xqvtest::ProcessResult r = xqvtest::runProcess(QStringLiteral("soffice"), args + aFiles, {}, 300000);
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  static const QRegularExpression frame(QStringLiteral("<draw:frame[\\s>][\\s\\S]*?</draw:frame>"));
  static const QRegularExpression image(QStringLiteral("<draw:image[\\s>/]"));
  static const QRegularExpression table(QStringLiteral("<table:table[\\s>]"));
  for (const QString& f : aFiles) {
    TRVZipEntryReader odt;
    QString error;
    QByteArray content;
    const QString name = aFolder + QStringLiteral("/odt/") + QFileInfo(f).completeBaseName() + QStringLiteral(".odt");
    EXPECT_TRUE(odt.OpenFile(name, error) && odt.ReadEntry(QStringLiteral("content.xml"), 64 << 20, content, error))
        << name.toStdString() << ": " << error.toStdString();
    const QString xml = QString::fromUtf8(content);
    TCounts c;
    for (auto it = frame.globalMatch(xml); it.hasNext();)
      if (it.next().captured().contains(image)) ++c.Pictures;
    c.Tables = int(xml.count(table));
    out.insert(f, c);
  }
  return out;
}

class ImporterFidelity : public xqvtest::TImportersFixture {
 protected:
  // The file imported as one topic, as the import window does by default.
  QString Import(const QString& aFile) {
    TXqvImporterDocument importer(aFile);
    EXPECT_TRUE(importer.Import()) << aFile.toStdString();
    return TopicNamed(QFileInfo(aFile).fileName());
  }
  TCounts Counts(const QString& aTopicId) {
    const auto loaded = Load(aTopicId);
    TCounts c;
    loaded->Edit().RVData().IterateForward([&](TCustomRVData& d, int i) {
      const int s = d.GetItemStyle(i);
      if (s == rvsPicture || s == rvsHotPicture) ++c.Pictures;
      if (s == rvsTable) ++c.Tables;
      return true;
    });
    return c;
  }
  // Every file: at least 99.5 % of pandoc's words in order, and
  // LibreOffice's pictures and tables.
  void CheckAgainstPandocAndLibreOffice(const QStringList& aFiles) {
    ASSERT_FALSE(aFiles.isEmpty());
    const QHash<QString, TCounts> office = LibreOfficeCounts(aFiles, FDir.file(QStringLiteral("lo")));
    for (const QString& f : aFiles) {
      SCOPED_TRACE(f.toStdString());
      const xqvtest::ProcessResult p =
          xqvtest::runProcess(QStringLiteral("pandoc"), {QStringLiteral("-t"), QStringLiteral("plain"),
                                                          QStringLiteral("--wrap=none"), f});
      ASSERT_EQ(p.exitCode, 0) << p.err.constData();
      const QStringList expected = Words(InReadingOrder(QString::fromUtf8(p.out)));
      ASSERT_FALSE(expected.isEmpty());
      const QString topic = Import(f);
      ASSERT_FALSE(topic.isEmpty());
      const QStringList actual = Words(Text(topic));
      const int found = InOrder(expected, actual);
      EXPECT_GE(found * 1000, expected.size() * 995)
          << found << " of " << expected.size() << " words\npandoc: " << expected.join(' ').toStdString()
          << "\nimported: " << actual.join(' ').toStdString();
      EXPECT_EQ(Counts(topic), office.value(f));
    }
  }
};

TEST_F(ImporterFidelity, WordDocumentsOfTheTexGyreMathFonts) {
  if (!xqvtest::useTool(QStringLiteral("pandoc")) || !xqvtest::useTool(QStringLiteral("soffice"))) GTEST_SKIP();
  const QString root = xqvtest::unpackTestPackage(QStringLiteral("fonts-texgyre-math"), FDir.file(QStringLiteral("pkg")));
  if (root.isEmpty()) GTEST_SKIP() << "fonts-texgyre-math was not fetched";
  const QDir docs(root + QStringLiteral("/usr/share/texmf/doc/fonts/tex-gyre-math"));
  QStringList files;
  for (const QString& f : docs.entryList({QStringLiteral("*.docx")}, QDir::Files, QDir::Name)) files << docs.filePath(f);
  CheckAgainstPandocAndLibreOffice(files);
}

TEST_F(ImporterFidelity, RtfHelpFilesOfTheSuperColliderPlugins) {
  if (!xqvtest::useTool(QStringLiteral("pandoc")) || !xqvtest::useTool(QStringLiteral("soffice"))) GTEST_SKIP();
  const QString root = xqvtest::unpackTestPackage(QStringLiteral("sc3-plugins-language"), FDir.file(QStringLiteral("pkg")));
  if (root.isEmpty()) GTEST_SKIP() << "sc3-plugins-language was not fetched";
  // A few of its help files: Mac Roman text, Unicode escapes, the longest
  // ones, tab stops and styles.
  const QString base = root + QStringLiteral("/usr/share/SuperCollider/Extensions/SC3plugins/");
  QStringList files;
  for (const char* f : {"BhobUGens/help/Henon2DC.help.rtf", "MCLDUGens/Help/FincoSprottL.help.rtf",
                        "BhobUGens/help/Gendy5.help.rtf", "StkUGens/STKinstructions.rtf", "TagSystemUGens/Help/Dfsm.rtf"})
    files << base + QLatin1String(f);
  CheckAgainstPandocAndLibreOffice(files);
}

// The ODT as LibreOffice writes one whose table has a table style applied:
// the style itself, and the colours it gave the cells.
QByteArray MixedOdt() {
  const QByteArray wmf = xqvtest::RedRectangleWmf().toBase64();
  auto cell = [](const char* aStyle, const char* aText) -> QByteArray {
    return QByteArray("<table:table-cell table:style-name=\"") + aStyle + "\"><text:p>" + aText +
           "</text:p></table:table-cell>";
  };
  auto row = [&](const char* aStyle, const char* a, const char* b) -> QByteArray {
    return "<table:table-row>" + cell(aStyle, a) + cell(aStyle, b) + "</table:table-row>";
  };
  return QByteArray(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
             "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:styles>"
             "<style:style style:name=\"Standard\" style:family=\"paragraph\"/>"
             "<style:style style:name=\"SecondStart\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
             "style:master-page-name=\"Second\"/>"
             "<style:style style:name=\"Banded.1\" style:family=\"table-cell\"><style:table-cell-properties "
             "fo:background-color=\"#4472c4\"/></style:style>"
             "<style:style style:name=\"Banded.2\" style:family=\"table-cell\"><style:table-cell-properties "
             "fo:background-color=\"#d9e2f3\"/></style:style>"
             "<table:table-template table:name=\"Banded\" table:first-row-end-column=\"row\" "
             "table:first-row-start-column=\"row\"><table:first-row table:style-name=\"Banded.1\"/>"
             "<table:odd-rows table:style-name=\"Banded.2\"/></table:table-template></office:styles>"
             "<office:automatic-styles>"
             "<style:style style:name=\"T.Head\" style:family=\"table-cell\"><style:table-cell-properties "
             "fo:background-color=\"#4472c4\" fo:border=\"0.5pt solid #000000\"/></style:style>"
             "<style:style style:name=\"T.Band\" style:family=\"table-cell\"><style:table-cell-properties "
             "fo:background-color=\"#d9e2f3\" fo:border=\"0.5pt solid #000000\"/></style:style>"
             "<style:style style:name=\"T.Plain\" style:family=\"table-cell\"><style:table-cell-properties "
             "fo:background-color=\"transparent\" fo:border=\"0.5pt solid #000000\"/></style:style>"
             "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"21cm\" "
             "fo:page-height=\"29.7cm\" fo:margin=\"2cm\"/><style:header-style/></style:page-layout>"
             "</office:automatic-styles><office:master-styles>"
             "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"><style:header><text:p>Main "
             "header text</text:p></style:header></style:master-page>"
             "<style:master-page style:name=\"Second\" style:page-layout-name=\"pm1\"><style:header><text:p>Second "
             "header text</text:p></style:header></style:master-page></office:master-styles>"
             "<office:body><office:text>"
             "<text:p text:style-name=\"Standard\">First paragraph of the body.</text:p>"
             "<text:p text:style-name=\"Standard\">Anchor paragraph <draw:frame draw:name=\"Box\" "
             "text:anchor-type=\"paragraph\" svg:width=\"5cm\" svg:height=\"2cm\"><draw:text-box><text:p>Words inside "
             "the text box.</text:p></draw:text-box></draw:frame>after the box.</text:p>"
             "<text:p text:style-name=\"Standard\">A picture: <draw:frame draw:name=\"Metafile\" "
             "text:anchor-type=\"as-char\" svg:width=\"2.646cm\" svg:height=\"1.323cm\"><draw:image>"
             "<office:binary-data>") +
         wmf +
         "</office:binary-data></draw:image></draw:frame></text:p>"
         "<table:table table:name=\"T\" table:template-name=\"Banded\" table:use-first-row-styles=\"true\" "
         "table:use-banding-rows-styles=\"true\"><table:table-column table:number-columns-repeated=\"2\"/>" +
         row("T.Head", "Head one", "Head two") + row("T.Band", "Band a", "Band b") +
         row("T.Plain", "Plain a", "Plain b") + row("T.Band", "Band c", "Band d") +
         "</table:table>"
         "<text:p text:style-name=\"SecondStart\">Second section starts here.</text:p>"
         "<text:p text:style-name=\"Standard\">Last words.</text:p></office:text></office:body></office:document>";
}

TEST_F(ImporterFidelity, WordDocumentMadeByLibreOfficeReachesTheTopicWhole) {
  if (!xqvtest::useTool(QStringLiteral("soffice"))) GTEST_SKIP();
  const QString odt = Write(QStringLiteral("mixed.fodt"), MixedOdt());
  const QString profile = QUrl::fromLocalFile(FDir.file(QStringLiteral("profile"))).toString();
  const xqvtest::ProcessResult lo = xqvtest::runProcess(
      QStringLiteral("soffice"), {"-env:UserInstallation=" + profile, "--headless", "--convert-to", "docx", "--outdir",
                                  FDir.path(), odt},
      {}, 300000);
  ASSERT_EQ(lo.exitCode, 0) << lo.err.constData();
  const QString docx = FDir.file(QStringLiteral("mixed.docx"));
  ASSERT_TRUE(QFileInfo::exists(docx));

  Expect();   // the note of what was not kept
  const QString topic = Import(docx);
  ASSERT_FALSE(topic.isEmpty());
  // Every text of the body, the text box after its paragraph, the cells.
  const QString text = Text(topic);
  const QStringList lines = text.split(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), Qt::SkipEmptyParts);
  for (const char* t : {"First paragraph of the body.", "Anchor paragraph after the box.", "Words inside the text box.",
                        "A picture:", "Head one", "Band d", "Second section starts here.", "Last words."})
    EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
  const qsizetype anchor = lines.indexOf(QStringLiteral("Anchor paragraph after the box."));
  ASSERT_GE(anchor, 0) << text.toStdString();
  EXPECT_EQ(lines.value(anchor + 1), QStringLiteral("Words inside the text box."));
  // The later section's header is named, not dropped silently.
  const QStringList messages = Messages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QLatin1String("section 2 (\"Second header text\")"))) << messages[0].toStdString();

  // The metafile became a picture library item that draws: red inside the
  // rectangle, nothing around it.
  const auto loaded = Load(topic);
  TCustomRVData& doc = loaded->Edit().RVData();
  QStringList pictures;
  QList<TRVColor> colours;
  doc.IterateForward([&](TCustomRVData& d, int i) {
    if (d.GetItemStyle(i) == rvsPicture) pictures << d.GetItemText(i);
    if (auto* cell = dynamic_cast<TRVTableCellData*>(&d); cell && i == 0) colours << cell->Color;
    return true;
  });
  ASSERT_EQ(pictures.size(), 1);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(pictures[0]), 1);
  const std::unique_ptr<QBuffer> data = XqvLibraryItems->GetItemContent(pictures[0]);
  ASSERT_TRUE(data);
  QImage image;
  ASSERT_TRUE(image.loadFromData(data->data())) << XqvLibraryItems->GetItemExtension(pictures[0]).toStdString();
  EXPECT_EQ(image.size(), QSize(100, 50));
  EXPECT_EQ(image.pixelColor(35, 25), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(3, 3).alpha(), 0);
  // The banded cells keep their colours (as the layer keeps them: blue,
  // green, red).
  EXPECT_EQ(colours, (QList<TRVColor>{0xC47244, 0xC47244, 0xF3E2D9, 0xF3E2D9, clNone, clNone, 0xF3E2D9, 0xF3E2D9}));

  // The first section's header is the document's.
  TRVDocumentData read;
  TRVEditor editor(read);
  TRVReaderSettings settings;
  settings.OnOpenPackage = &TRVZipEntryReader::Open;
  ASSERT_TRUE(InsertDocXFromFileEd(editor, docx, settings));
  TCustomRVData* header = read.FindHeaderFooter(rvhfHeader);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->GetPlainText().trimmed(), QStringLiteral("Main header text"));
}

}  // namespace
