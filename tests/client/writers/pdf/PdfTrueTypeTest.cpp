// TrueType fonts and Unicode text: the WinAnsi font and its Identity-H
// companion, embedding whole or subset, ToUnicode, shaping, the fallback
// font; checked with pdffonts, pdftotext, pdftoppm, qpdf and fontTools.
#include <gtest/gtest.h>

#include <QFile>

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>

#include <hb.h>

#include "Pdf.Document.h"
#include "Pdf.FontTrueType.h"
#include "Pdf.TrueType.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "XqvTestSupport.h"

using namespace pdftest;

namespace {

const QString kSans = QStringLiteral("Liberation Sans");
const QString kMono = QStringLiteral("Liberation Mono");
const QString kCjk = QStringLiteral("WenQuanYi Zen Hei Mono");  // face 1 of a collection
const QString kArabic = QStringLiteral("Noto Sans Arabic");
const QString kHebrew = QStringLiteral("Noto Sans Hebrew");
const QString kMath = QStringLiteral("Noto Sans Math");
const QString kNoto = QStringLiteral("Noto Sans");

// Reads the operators written so far straight from the content stream, so a test can match them
// without saving the document.
QByteArray Content(TPdfDocument& aDoc) { return aDoc.Canvas()->Contents()->Writer().ToPdfString(); }

// Gives null for a null font as well as for a font of another class.
TPdfFontTrueType* Ttf(TPdfFont* f) { return dynamic_cast<TPdfFontTrueType*>(f); }

// A document with one page open. The embedding switch is set before the page is added, and the
// canvas is fetched after it.
struct Doc {
  TPdfDocument doc;
  TPdfCanvas* c = nullptr;
  explicit Doc(bool aEmbed = true) {
    doc.SetEmbeddedTtf(aEmbed);
    doc.AddPage();
    c = doc.Canvas();
  }
  TPdfFontTrueType* Font(const QString& aFamily, float aSize = 12, TPdfFontStyles aStyle = {}) {
    TPdfFont* f = c->SetFont(aFamily, aSize, aStyle);
    EXPECT_NE(f, nullptr) << aFamily.toStdString();
    // TrueTypeFontsIndex counts from 1, hence the - 1. EXPECT_NE does not stop the test, so a null
    // font looks up index -1, which yields a default value and fails the comparison instead of
    // crashing.
    EXPECT_EQ(doc.TrueTypeFonts().value(f ? f->TrueTypeFontsIndex() - 1 : -1), aFamily);
    return Ttf(f);
  }
};

// pdffonts' rows: name, type, encoding, emb, sub.
struct FontRow {
  QString name, type;
  bool emb = false, sub = false;
};
QList<FontRow> PdfFonts(const QByteArray& aPdf) {
  QList<FontRow> rows;
  const QList<QByteArray> lines = RunOnPdf("pdffonts", {"%PDF%"}, aPdf).split('\n');
  // The first two lines are the column titles and the dashes below them.
  for (int i = 2; i < lines.size(); ++i) {
    const QString line = QString::fromUtf8(lines[i]);
    // The lazy ".*?" skips the encoding column. Three yes/no columns must follow, of which the
    // first two are kept as emb and sub. Lines that do not match, such as tool messages, give no
    // row.
    static const QRegularExpression re(
        QStringLiteral("^(\\S+)\\s+(TrueType|CID TrueType|Type 1|Type 3|CID Type 0C?)\\s+.*?\\s(yes|no)\\s+(yes|no)\\s+(yes|no)"));
    const auto m = re.match(line);
    if (m.hasMatch()) rows.append({m.captured(1), m.captured(2), m.captured(3) == "yes", m.captured(4) == "yes"});
  }
  return rows;
}

// pdftotext's text, without the embedding marks it puts around
// right-to-left runs.
QString PdfText(const QByteArray& aPdf) {
  // The final "-" sends the text to standard output. RunOnPdf appends the error output, so a
  // warning from the tool would show up in the text too.
  QString text = QString::fromUtf8(RunOnPdf("pdftotext", {"-enc", "UTF-8", "%PDF%", "-"}, aPdf));
  static const QRegularExpression marks(QStringLiteral("[\\x{202A}-\\x{202E}]"));
  return text.remove(marks);
}

// Dark pixels of page 1 rendered at 36 dpi.
int InkOf(const QByteArray& aPdf) {
  xqvtest::TempDir dir;
  const QString pdf = dir.file("p.pdf");
  xqvtest::writeFile(pdf, aPdf);
  // At 36 dpi a pixel covers 2 by 2 points. The tool adds the page number to the given prefix,
  // which makes "page-1.png" for a single-page document. If it writes no file, the image is null
  // with height 0 and the count stays 0.
  xqvtest::runProcess("pdftoppm", {"-r", "36", "-gray", "-png", "-f", "1", "-l", "1", pdf, dir.file("page")});
  QImage page(dir.file("page-1.png"));
  int dark = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
  return dark;
}

// A value that is not a string becomes an empty reference, which finds nothing, so a broken chain
// of lookups ends in an empty object.
QJsonObject ObjectOf(const QJsonObject& aObjects, const QJsonValue& aRef) { return QpdfObject(aObjects, aRef.toString()); }

// The fonts of page 1 by resource name.
QJsonObject PageFonts(const QJsonObject& aObjects) {
  // Walks trailer, catalog, page tree and first kid. This needs the first kid to be a page itself,
  // with its resources and font dictionary written inline: an indirect reference there is a string
  // in the JSON and would give an empty result.
  const QJsonObject trailer = aObjects.value("trailer").toObject().value("value").toObject();
  const QJsonObject pages = ObjectOf(aObjects, ObjectOf(aObjects, trailer.value("/Root")).value("/Pages"));
  const QJsonObject page = ObjectOf(aObjects, pages.value("/Kids").toArray().at(0));
  return page.value("/Resources").toObject().value("/Font").toObject();
}

QByteArray StreamData(const QByteArray& aPdf, const QString& aRef) {
  // qpdf wants the bare object number, so "12 0 R" is cut to "12". The data comes back with the
  // stream's filters undone.
  return RunOnPdf("qpdf", {"--show-object=" + aRef.section(' ', 0, 0), "--filtered-stream-data", "%PDF%"}, aPdf);
}

}  // namespace

TEST(PdfTrueType, PdffontsShowsTheSubsetAndItsCompanion) {
  XQV_REQUIRE_TOOL("pdffonts");
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("pdftotext");
  // By default a subset is embedded, with the whole-font switch the full file, and for an ignored
  // family nothing. The ignore entry is in lower case while the font is requested as "Liberation
  // Sans", so the third case also needs a match that disregards case.
  struct Case {
    bool whole;
    bool ignored;
    bool emb, sub;
  } cases[] = {{false, false, true, true}, {true, false, true, false}, {false, true, false, false}};
  for (const Case& k : cases) {
    Doc d;
    d.doc.SetEmbeddedWholeTtf(k.whole);
    if (k.ignored) d.doc.EmbeddedTtfIgnore() << QStringLiteral("liberation sans");
    d.Font(kSans);
    // The umlaut, the sharp s and the dash exist in WinAnsi, but the omega and the "ő" do not. The
    // one string therefore needs both the simple font and its companion.
    d.c->TextOutW(72, 700, QStringLiteral("Grüße — Ωmega ő"));
    const QByteArray pdf = Save(d.doc);
    EXPECT_EQ(QpdfCheck(pdf), QString());
    const QList<FontRow> rows = PdfFonts(pdf);
    // Must stop the test on failure, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 2) << RunOnPdf("pdffonts", {"%PDF%"}, pdf).constData();
    EXPECT_EQ(rows[0].type, "TrueType");
    EXPECT_EQ(rows[1].type, "CID TrueType");
    for (const FontRow& r : rows) {
      EXPECT_TRUE(r.name.endsWith("LiberationSans")) << r.name.toStdString();
      EXPECT_EQ(r.emb, k.emb) << r.name.toStdString();
    }
    EXPECT_EQ(rows[0].sub, k.sub);
    // A subset's name starts with six capitals and a plus sign. The endsWith check above accepts
    // names with and without this tag.
    static const QRegularExpression tag(QStringLiteral("^[A-Z]{6}\\+"));
    EXPECT_EQ(tag.match(rows[0].name).hasMatch(), k.sub) << rows[0].name.toStdString();
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Grüße — Ωmega ő")));
  }
}

TEST(PdfTrueType, TextOfEveryScriptReadsBack) {
  XQV_REQUIRE_TOOL("pdftotext");
  XQV_REQUIRE_TOOL("pdftoppm");
  XQV_REQUIRE_TOOL("qpdf");
  // The mathematical letters lie above U+FFFF, so each takes two UTF-16 units in the string and
  // has to come back as one character.
  struct Case {
    const QString* family;
    QString text;
    QString expected;  // what pdftotext gives, when not the text itself
  } cases[] = {
      {&kSans, QStringLiteral("Latin: naïve café"), {}},
      {&kCjk, QStringLiteral("中文字體 日本語"), {}},
      {&kArabic, QStringLiteral("السلام عليكم لا"), {}},
      {&kHebrew, QStringLiteral("שלום עולם"), {}},
      {&kMath, QStringLiteral("𝐀𝐁 = 𝔸"), {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.family->toStdString());
    Doc d;
    d.doc.SetUseUniscribe(true);
    d.Font(*k.family, 24);
    d.c->TextOutW(72, 700, k.text);
    const QByteArray pdf = Save(d.doc);
    EXPECT_EQ(QpdfCheck(pdf), QString());
    // Trimming drops the line ends and the form feed that pdftotext puts after a page.
    const QString text = PdfText(pdf).trimmed();
    EXPECT_EQ(text, k.expected.isEmpty() ? k.text : k.expected);
    // Extracted text comes from the character mapping and could be right even if the outlines were
    // empty, so the rendered page is checked as well.
    EXPECT_GT(InkOf(pdf), 40) << "the glyphs are drawn";
  }
}

TEST(PdfTrueType, ShapingWritesRightToLeftGlyphsInVisualOrder) {
  Doc shaped;
  shaped.doc.SetUseUniscribe(true);
  TPdfFontTrueType* font = shaped.Font(kArabic);
  const QString arabic = QStringLiteral("لا سلام");
  shaped.c->ShowText(arabic);
  const QByteArray withShaping = Content(shaped.doc);
  // One glyph run, no literal: the lam-alef ligature makes fewer glyphs
  // than characters.
  const QByteArray run = withShaping.mid(withShaping.indexOf('<'));
  EXPECT_TRUE(run.endsWith("> Tj\n")) << withShaping.constData();
  // The 6 bytes are "<" and "> Tj\n", and a glyph takes 4 hex digits. Five glyphs would make a run
  // of 26 bytes, and (26 - 6) / 4 = 5 is below the 7 characters of the text.
  EXPECT_LT((run.size() - 6) / 4, arabic.size());
  // With shaping the space is part of the glyph run too, unlike in the unshaped case below.
  EXPECT_FALSE(withShaping.contains('('));
  ASSERT_NE(font->UnicodeFont(), nullptr);

  Doc plain;
  plain.Font(kArabic);
  plain.c->ShowText(arabic);
  const QByteArray without = Content(plain.doc);
  // Character by character: a run per word, the space a literal between.
  EXPECT_EQ(without.count("> Tj\n"), 2) << without.constData();
  EXPECT_TRUE(without.contains("( ) Tj\n"));

  // Left-to-right Latin text is not shaped even with shaping on.
  Doc latin;
  latin.doc.SetUseUniscribe(true);
  latin.Font(kSans);
  // The true argument moves to the next line first, so the text is shown with the ' operator
  // instead of Tj.
  latin.c->ShowText(QStringLiteral("office"), true);
  EXPECT_TRUE(Content(latin.doc).endsWith("(office) '\n"));
}

TEST(PdfTrueType, GlyphRunsShapedElsewhereKeepTheirText) {
  XQV_REQUIRE_TOOL("pdftotext");
  XQV_REQUIRE_TOOL("qpdf");
  // A display list shapes "office" itself and hands over glyphs and
  // clusters; the ligature glyph has no character of its own.
  Doc d;
  TPdfFontTrueType* font = d.Font(QStringLiteral("DejaVu Sans"), 24);
  hb_font_t* hb = font->Face()->HarfBuzzFont();
  ASSERT_NE(hb, nullptr);
  hb_buffer_t* buf = hb_buffer_create();
  const QString word = QStringLiteral("office");
  hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(word.utf16()), int(word.size()), 0, int(word.size()));
  // Fills in direction, script and language from the text; hb_shape needs the direction to be set.
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hb, buf, nullptr, 0);
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  std::vector<uint16_t> glyphs;
  std::vector<TPdfGlyphCluster> clusters;
  for (unsigned i = 0; i < n; ++i) {
    // After shaping, the codepoint field holds a glyph index, no longer a character.
    glyphs.push_back(uint16_t(info[i].codepoint));
    // Clusters are offsets in UTF-16 units, so they index the QString directly. A glyph's text
    // runs to the start of the next cluster, or to the end of the word for the last glyph. With
    // clusters 0, 1, 4, 5 the second glyph gets mid(1, 3), "ffi". This relies on the clusters
    // rising, as they do in left-to-right text.
    const unsigned end = i + 1 < n ? info[i + 1].cluster : unsigned(word.size());
    clusters.push_back({int(i), 1, word.mid(info[i].cluster, end - info[i].cluster)});
  }
  // The info array belongs to the buffer, so the buffer may go only after the loop has copied what
  // it needs.
  hb_buffer_destroy(buf);
  // Without a ligature every glyph would stand for one character, and the test would prove nothing
  // about clusters.
  ASSERT_LT(glyphs.size(), size_t(word.size())) << "the font has an ffi ligature";
  d.c->BeginText();
  d.c->MoveTextPoint(72, 700);
  d.c->Contents()->Writer().AddGlyphs(glyphs.data(), int(glyphs.size()), d.c, nullptr, &clusters);
  d.c->EndText();
  const QByteArray pdf = Save(d.doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  EXPECT_EQ(PdfText(pdf).trimmed(), word);
}

TEST(PdfTrueType, EmbeddedFontFilesParseAndMatchTheContent) {
  XQV_REQUIRE_TOOL("qpdf");
  XQV_REQUIRE_TOOL("ttx");
  XQV_REQUIRE_TOOL("python3");
  Doc d;
  TPdfFontTrueType* font = d.Font(kNoto, 14);
  const QString text = QStringLiteral("Widths ĳ Ŋ ŧ Ω ∑ → done");
  d.c->TextOutW(72, 700, text);
  const QByteArray pdf = Save(d.doc);
  const QJsonObject objects = QpdfObjects(pdf);
  const QJsonObject fonts = PageFonts(objects);
  QJsonObject type0;
  // The composite font is found by its subtype, so the test does not depend on the resource name.
  for (const QString& key : fonts.keys()) {
    const QJsonObject f = ObjectOf(objects, fonts.value(key));
    if (f.value("/Subtype").toString() == "/Type0") type0 = f;
  }
  ASSERT_FALSE(type0.isEmpty());
  const QJsonObject cid = ObjectOf(objects, type0.value("/DescendantFonts").toArray().at(0));
  const QJsonObject descriptor = ObjectOf(objects, cid.value("/FontDescriptor"));
  const QByteArray ttf = StreamData(pdf, descriptor.value("/FontFile2").toString());
  // A failed qpdf run would return only a short message here, which the size check keeps from
  // being taken for a font.
  ASSERT_GT(ttf.size(), 1000);
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file("f.ttf"), ttf);
  const auto listed = xqvtest::runProcess("ttx", {"-l", dir.file("f.ttf")});
  EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
  EXPECT_TRUE(listed.out.contains("glyf")) << listed.out.constData();
  EXPECT_FALSE(listed.out.contains("GSUB")) << "only the glyph tables stay";

  // Every glyph of the content has an outline in the file and its cmap entry
  // (for characters of the map); the /W widths are FreeType's advances
  // scaled to 1000 (Noto Sans has 1000 units per em).
  QMap<int, int> widths;
  const QJsonArray warray = cid.value("/W").toArray();
  // Reads /W as pairs of a glyph id and an array with a single width: [5 [600] 9 [250]] gives 5 →
  // 600 and 9 → 250. Further widths in one array would be skipped.
  for (int i = 0; i + 1 < warray.size(); i += 2) widths[warray.at(i).toInt()] = warray.at(i + 1).toArray().at(0).toInt();
  // An empty map would let the loops below pass without checking anything.
  ASSERT_FALSE(widths.isEmpty());
  TPdfFreeTypeFace& ft = font->Face()->FreeType();
  for (auto it = widths.begin(); it != widths.end(); ++it) EXPECT_EQ(it.value(), ft.Advance(unsigned(it.key()))) << it.key();
  QStringList gids;
  for (int g : widths.keys()) gids << QString::number(g);
  // The script looks up each glyph id by its position in the glyph order and lists those with no
  // contours. Composite glyphs report -1 and pass, while a blank glyph such as a space would be
  // listed. It also prints the glyph id that the file's cmap gives for U+03A9.
  const auto check = xqvtest::runProcess(
      "/usr/bin/python3",
      {"-c",
       "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\ng=f['glyf']\norder=f.getGlyphOrder()\n"
       "bad=[i for i in map(int, sys.argv[2].split(',')) if g[order[i]].numberOfContours==0]\n"
       "cmap=f.getBestCmap()\nprint('bad', bad, 'omega', order.index(cmap[0x3A9]))",
       dir.file("f.ttf"), gids.join(',')});
  EXPECT_EQ(check.exitCode, 0) << check.err.constData();
  EXPECT_TRUE(check.out.startsWith("bad []")) << check.out.constData();
  // The id used in the document must equal the one in the subset file, because the content
  // addresses glyphs by these ids.
  const int omega = font->UsedWide(font->FindOrAddUsedWideChar(0x3A9)).Glyph;
  EXPECT_TRUE(check.out.trimmed().endsWith(QByteArray("omega " + QByteArray::number(omega)))) << "glyph ids are kept";
}

TEST(PdfTrueType, FontDictionaryEdgeCases) {
  XQV_REQUIRE_TOOL("qpdf");
  // FirstChar / LastChar bound the used codes; unused codes between are 0.
  {
    Doc d;
    d.Font(kSans);
    d.c->ShowText(QStringLiteral("AC"));
    const QByteArray pdf = Save(d.doc);
    EXPECT_EQ(QpdfCheck(pdf), QString());
    const QJsonObject objects = QpdfObjects(pdf);
    // The simple font is F0; its companion would be F1.
    const QJsonObject f = ObjectOf(objects, PageFonts(objects).value("/F0"));
    EXPECT_EQ(f.value("/FirstChar").toInt(), 65);
    EXPECT_EQ(f.value("/LastChar").toInt(), 67);
    EXPECT_EQ(f.value("/Widths").toArray(), QJsonArray({667, 0, 722}));
    EXPECT_FALSE(PageFonts(objects).contains("/F1")) << "no companion for WinAnsi text";
  }
  // A character the font lacks, without fallback: glyph 0, kept out of
  // ToUnicode; a fixed-width font writes DW and no W.
  {
    Doc d;
    d.doc.SetUseFontFallBack(false);
    TPdfFontTrueType* mono = d.Font(kMono);
    d.c->ShowText(QStringLiteral("Ω中"));
    EXPECT_EQ(mono->UsedWide(mono->FindOrAddUsedWideChar(U'中')).Glyph, 0);
    // The run ends in 0000, so the missing character still takes a place in the text as glyph 0.
    EXPECT_TRUE(Content(d.doc).contains("0000> Tj")) << Content(d.doc).constData();
    const QByteArray pdf = Save(d.doc);
    EXPECT_EQ(QpdfCheck(pdf), QString());
    const QJsonObject objects = QpdfObjects(pdf);
    const QJsonObject type0 = ObjectOf(objects, PageFonts(objects).value("/F1"));
    const QJsonObject cid = ObjectOf(objects, type0.value("/DescendantFonts").toArray().at(0));
    EXPECT_EQ(cid.value("/DW").toInt(), 600);
    EXPECT_FALSE(cid.contains("/W"));
    EXPECT_EQ(type0.value("/BaseFont").toString(), "/LiberationMono") << "the Type0 name stays plain";
    EXPECT_TRUE(cid.value("/BaseFont").toString().contains("+LiberationMono"));
    const QByteArray toUnicode = StreamData(pdf, type0.value("/ToUnicode").toString());
    EXPECT_TRUE(toUnicode.contains("<03A9>"));
    // The code space range itself starts with "<0000> <". A mapping for glyph 0 would make a
    // second match, and the one bfchar entry checked below is the omega's.
    EXPECT_EQ(toUnicode.count("<0000> <"), 1) << "only the code space range: " << toUnicode.constData();
    EXPECT_TRUE(toUnicode.contains("1 beginbfchar")) << toUnicode.constData();
  }
  // A standard font shows "?" for what WinAnsi lacks.
  {
    TPdfDocument doc;
    doc.SetStandardFontsReplace(true);
    doc.AddPage();
    doc.Canvas()->SetFont(QStringLiteral("Arial"), 10, {});
    doc.Canvas()->ShowText(QStringLiteral("a中b"));
    // Cutting at the parenthesis leaves out the font selection in front of it.
    EXPECT_EQ(Content(doc).mid(Content(doc).indexOf('(')), "(a?b) Tj\n");
  }
}

TEST(PdfTrueType, RunsAroundSpacesAndTheFallbackFont) {
  XQV_REQUIRE_TOOL("qpdf");
  // Literal and hex runs around a space in CJK text, each run in its font.
  Doc d;
  d.Font(kCjk);
  d.c->ShowText(QStringLiteral("中 文"), true);
  QByteArray content = Content(d.doc);
  // Only the first run uses the ' operator; a second one would move down another line. The space
  // is shown from the simple font F0, so the font changes before and after it.
  static const QRegularExpression cjk(
      QStringLiteral("^/F0 12 Tf\n/F1 12 Tf\n<[0-9A-F]{4}> '\n/F0 12 Tf\n\\( \\) Tj\n/F1 12 Tf\n<[0-9A-F]{4}> Tj\n$"));
  EXPECT_TRUE(cjk.match(QString::fromLatin1(content)).hasMatch()) << content.constData();

  // A character missing from Liberation Sans goes to the fallback font's
  // companion, and back for the next character the font has.
  Doc f;
  f.doc.SetFontFallBackName(kCjk);
  ASSERT_EQ(f.doc.FontFallBackName(), kCjk);
  f.Font(kSans);
  f.c->ShowText(QStringLiteral("Ω中Ω"));
  content = Content(f.doc);
  // Sans and its companion are F0 and F1, the fallback font and its companion F2 and F3. F2 is
  // never selected because all three characters are shown as hex runs from companions.
  static const QRegularExpression fallback(QStringLiteral(
      "^/F0 12 Tf\n/F1 12 Tf\n<[0-9A-F]{4}> Tj\n/F3 12 Tf\n<[0-9A-F]{4}> Tj\n/F1 12 Tf\n<[0-9A-F]{4}> Tj\n$"));
  EXPECT_TRUE(fallback.match(QString::fromLatin1(content)).hasMatch()) << content.constData();
  EXPECT_EQ(f.doc.Fonts()[2]->Name(), "WenQuanYiZenHeiMono");
  // The glyph is a full em wide, so at size 12 it measures 12.
  EXPECT_FLOAT_EQ(f.c->UnicodeTextWidth(QStringLiteral("中")), 12.0f) << "measured in the fallback font";
  EXPECT_EQ(QpdfCheck(Save(f.doc)), QString());

  // PDF/A without any fallback family: a missing character is an error.
  TPdfDocument pdfa(false, 0, TPdfALevel::pdfa1B);
  pdfa.SetFontFallBackName(QStringLiteral("No Such Family"));
  pdfa.AddPage();
  pdfa.Canvas()->SetFont(kSans, 12, {});
  // Caught by hand so that the message can be compared; reaching ADD_FAILURE means nothing was
  // thrown.
  try {
    pdfa.Canvas()->ShowText(QStringLiteral("中"));
    ADD_FAILURE();
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("PDF/A expects font fallback to be enabled, and the required font is not "
                                          "available on this system"));
  }
}

TEST(PdfTrueType, SymbolFontsMapThroughTheCodePageByte) {
  XQV_REQUIRE_TOOL("python3");
  // A face whose only map is the symbol one: "A" is reached at 0xF041.
  xqvtest::TempDir dir;
  const QString path = dir.file("symbol.ttf");
  // Builds a font of two glyphs, .notdef as 0 and a box as 1. The ordinary character map is then
  // replaced by a single table of platform 3, encoding 0, the Windows symbol map.
  const auto made = xqvtest::runProcess(
      "/usr/bin/python3",
      {"-c",
       "import sys\nfrom fontTools.fontBuilder import FontBuilder\nfrom fontTools.pens.ttGlyphPen import TTGlyphPen\n"
       "from fontTools.ttLib.tables._c_m_a_p import cmap_format_4\n"
       "fb=FontBuilder(1000, isTTF=True)\nfb.setupGlyphOrder(['.notdef','box'])\n"
       "fb.setupCharacterMap({0x41:'box'})\n"
       "p=TTGlyphPen(None)\np.moveTo((100,0));p.lineTo((100,700));p.lineTo((600,700));p.lineTo((600,0));p.closePath()\n"
       "fb.setupGlyf({'.notdef':TTGlyphPen(None).glyph(),'box':p.glyph()})\n"
       "fb.setupHorizontalMetrics({'.notdef':(500,0),'box':(700,100)})\nfb.setupHorizontalHeader(ascent=800, descent=-200)\n"
       "fb.setupNameTable({'familyName':'Symbolic','styleName':'Regular'})\nfb.setupOS2()\nfb.setupPost()\n"
       "t=cmap_format_4(4)\nt.platformID=3\nt.platEncID=0\nt.language=0\nt.cmap={0xF041:'box'}\n"
       "fb.font['cmap'].tables=[t]\nfb.save(sys.argv[1])",
       path});
  ASSERT_EQ(made.exitCode, 0) << made.err.constData();
  TPdfDocument doc;
  doc.AddPage();
  TPdfFontFile file;
  file.File = path;
  auto face = std::make_shared<TPdfFontFace>(file);
  ASSERT_TRUE(face->FreeType().IsOpen());
  TPdfLogFont lf;
  // 2 is the Windows symbol character set.
  lf.lfCharSet = 2;
  auto* font = new TPdfFontTrueType(&doc, 0, {}, lf, nullptr, face);
  EXPECT_TRUE(font->IsSymbolFont());
  // The byte for "A" is 0x41, and 0xF000 + 0x41 = 0xF041 is the only mapped code, so the box with
  // its advance of 700 is found.
  const TUsedWide a = font->UsedWide(font->FindOrAddUsedWideChar('A'));
  EXPECT_EQ(a.Glyph, 1);
  EXPECT_EQ(a.Width, 700);
  doc.Canvas()->SetPdfFont(font, 10);
  doc.Canvas()->ShowText(QStringLiteral("AA"));
  EXPECT_TRUE(Content(doc).endsWith("<0001> Tj\n<0001> Tj\n")) << "each WinAnsi character of a symbol font is a run";
  // 4 is the Symbolic flag of a font descriptor.
  EXPECT_EQ(font->FontDescriptor()->PdfNumberByName("Flags")->Value(), 4);
}

TEST(PdfTrueType, TableReaderChecksItsInput) {
  // Real tables of Liberation Sans, and each cut short.
  TPdfFreeTypeFace ft(FindFontFace(kSans, false, false).File, 0);
  ASSERT_TRUE(ft.IsOpen());
  ASSERT_TRUE(ft.HasTrueTypeOutlines());
  const QByteArray cmap = ft.Table("cmap"), head = ft.Table("head"), hhea = ft.Table("hhea"), hmtx = ft.Table("hmtx");
  TPdfTtf whole(cmap, head, hhea, hmtx, false);
  // Shows that the uncut tables are read, which gives the empty results below their meaning.
  ASSERT_GT(whole.Chars().size(), 1000u);
  EXPECT_EQ(whole.UnitsPerEm(), 2048);
  const TPdfTtfChar* a = whole.Find('A');
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Glyph, ft.GlyphOf('A'));
  // 1366 * 1000 / 2048 is 666.99, so the width must be rounded; cutting off the fraction would
  // give 666.
  EXPECT_EQ(a->Width, 667) << "1366 units of 2048 scaled to 1000";
  // The cuts at 3 and 11 fall inside the 4-byte header and the first 8-byte encoding record. A cut
  // table may give fewer characters or none, but those it does give must agree with FreeType.
  for (int cut : {0, 3, 11, 40, int(cmap.size()) / 2}) {
    TPdfTtf broken(cmap.left(cut), head, hhea, hmtx, false);
    for (const TPdfTtfChar& c : broken.Chars()) EXPECT_EQ(c.Glyph, ft.GlyphOf(c.Code)) << "what is read is right";
  }
  // The 20 bytes still include the units per em at offset 18, yet a head table this short must
  // yield no characters.
  EXPECT_TRUE(TPdfTtf(cmap, head.left(20), hhea, hmtx, false).Chars().empty());
  EXPECT_TRUE(TPdfTtf(cmap, head, hhea, QByteArray(), false).Chars().empty());
  // The strip keeps ten tables and a valid checksum adjustment.
  QFile f(FindFontFace(kSans, false, false).File);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray stripped = StripTrueTypeTables(f.readAll());
  const uint8_t* p = reinterpret_cast<const uint8_t*>(stripped.constData());
  // The table count is a big-endian 16-bit number at offset 4.
  EXPECT_EQ((p[4] << 8) | p[5], 10);
  uint32_t sum = 0;
  // Adds the file up as big-endian 32-bit words, letting the sum wrap. The casts come before the
  // shifts so that a high top byte does not overflow a signed int.
  for (qsizetype i = 0; i + 3 < stripped.size(); i += 4)
    sum += (uint32_t(p[i]) << 24) | (uint32_t(p[i + 1]) << 16) | (uint32_t(p[i + 2]) << 8) | p[i + 3];
  EXPECT_EQ(sum, 0xB1B0AFBAu) << "the whole file sums to the magic number";
  // Input too short to hold a table directory comes back unchanged.
  EXPECT_EQ(StripTrueTypeTables("short"), "short");
  // Starts at -1 so that a lookup which leaves the index unset is noticed. The last argument of
  // the calls is the number of faces in the collection.
  int index = -1;
  EXPECT_TRUE(FindTtcFaceIndex(QStringLiteral("MS PGothic"), index, 3));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(FindTtcFaceIndex(QStringLiteral("Dotumche"), index, 2)) << "beyond the face count";
  EXPECT_TRUE(FindTtcFaceIndex(QStringLiteral("新宋体"), index, 2));
}
