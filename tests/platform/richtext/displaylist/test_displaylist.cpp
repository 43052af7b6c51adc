// The display list: fixture pages drawn directly and replayed from their
// recorded lists, text records checked against the font files with
// fonttools and hb-shape, pictures kept once, compression, and damaged
// lists.
#include "../layout/LayoutFixtures.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.DisplayList.h"
#include "Xqv.RichText.Player.h"
#include "Xqv.RichText.Recorder.h"
#include "Xqv.RichText.ReportHelper.h"
#include "XqvTestSupport.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPdfWriter>
#include <QSvgRenderer>

#include <climits>
#include <map>
#include <set>
#include <thread>
#include <cmath>

using namespace rvlayout;

namespace {

// Tells whether a command line tool is there. With CI=true in the environment a missing tool also
// records a failure, so a check left out there still turns the run red; elsewhere the caller just
// returns early or skips.
bool RequireTool(const char* aTool) {
  bool have = xqvtest::haveTool(QString::fromLatin1(aTool));
  if (!have && qEnvironmentVariable("CI") == QLatin1String("true")) ADD_FAILURE() << aTool << " is missing";
  return have;
}

// A wavy underline as the program's reference items draw it, under a label.
class TWavyItem : public TRVLabelItemInfo {
 public:
  TWavyItem() : TRVLabelItemInfo(-9670, 0, QStringLiteral("reference")) {}
  TRVItemPtr Clone() const override { return TRVItemPtr(new TWavyItem(*this)); }
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) override {
    aContext.Canvas().DrawText(aRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Text, aContext.TextFont(0),
                               QColor(Qt::darkBlue));
    QPolygonF wave;
    // The wave steps 2 pixels right per point, even points 2 above the bottom and odd ones on it.
    // With left 10 and bottom 30 it runs (10,28), (12,30), (14,28). The loop includes width / 2,
    // so even a rect of zero width gives one point.
    for (int k = 0; k <= aRect.width() / 2; ++k) wave << QPointF(aRect.left() + 2 * k, aRect.bottom() - (k % 2 ? 0 : 2));
    aContext.Canvas().DrawPolyline(wave, QPen(QColor(0x00, 0x80, 0x00), 1));
    return true;
  }
};

// An item that draws beyond its box (its cell clips it).
class TOverflowItem : public TRVLabelItemInfo {
 public:
  TOverflowItem() : TRVLabelItemInfo(-9671, 0, QString()) {}
  TRVItemPtr Clone() const override { return TRVItemPtr(new TOverflowItem(*this)); }
  bool GetSize(TRVMeasureContext&, TRVItemSize& aSize) override {
    // The layout reserves only this small box, while Paint fills far more; the difference is what
    // the cell has to cut off.
    aSize = {20, 20, 20, 0};
    return true;
  }
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) override {
    // adjusted moves the edges, so a 20 by 20 rect becomes 420 wide and 90 high. Any of this
    // orange outside the cell, in one drawing and not in the other, shows up in the pixel
    // comparison.
    aContext.Canvas().FillRect(QRectF(aRect).adjusted(-200, -10, 200, 60), QColor(0xFF, 0x80, 0x00));
    return true;
  }
};

// A picture drawn by QtSvg through a painter the canvas hands out.
class TSvgItem : public TRVLabelItemInfo {
 public:
  TSvgItem() : TRVLabelItemInfo(-9672, 0, QString()) {}
  TRVItemPtr Clone() const override { return TRVItemPtr(new TSvgItem(*this)); }
  bool GetSize(TRVMeasureContext&, TRVItemSize& aSize) override {
    aSize = {120, 60, 120, 0};
    return true;
  }
  bool Paint(TRVPaintContext& aContext, const QRect& aRect, quint32) override {
    // The rect is captured by value, so the callback does not depend on the lifetime of Paint's
    // arguments.
    aContext.Canvas().DrawWithPainter(aRect, [aRect](QPainter& p) {
      static const QByteArray svg =
          "<svg xmlns='http://www.w3.org/2000/svg' width='120' height='60' viewBox='0 0 120 60'>"
          "<rect x='2' y='2' width='116' height='56' fill='#e0f0ff' stroke='#004080' stroke-width='3'/>"
          "<circle cx='30' cy='30' r='20' fill='#c00000'/>"
          "<path d='M60 50 L80 10 L100 50 Z' fill='#008000' stroke='#000000' stroke-width='2'/>"
          "</svg>";
      QSvgRenderer r(svg);
      r.render(&p, QRectF(aRect));
    });
    return true;
  }
};

template <class T>
void AddInline(TCustomRVData& aData, std::unique_ptr<T> aItem) {
  // The paragraph number has to be set before the move, since aItem is null afterwards. It is the
  // same -1 that BuildFixture passes to AddNL and AddPicture for content that goes on in the
  // paragraph already begun.
  aItem->ParaNo = -1;
  aData.AddItem(QString(), std::move(aItem));
}

// Fixture pages: styled text, a table with borders, backgrounds and a
// clipped cell, pictures, a wavy underline, an SVG.
void BuildFixture(TCustomRichView& v) {
  TRVStyle& s = v.Style();
  // Text added with style 0 below is set in this font, the body text and the label in the clipped
  // cell among them.
  s.TextStyles[0].FontName = QStringLiteral("Liberation Sans");
  int bold = AddText(s, QStringLiteral("Liberation Sans"), 16, fsBold);
  int serif = AddText(s, QStringLiteral("Liberation Serif"), 12, fsItalic | fsUnderline);
  int mono = AddText(s, QStringLiteral("DejaVu Sans Mono"), 10);
  s.TextStyles[mono].Color = 0x0000C0;
  s.TextStyles[mono].BackColor = 0xC0FFFF;
  int just = AddPara(s, TRVAlignment::rvaJustify, 10, 10, 20);
  TRVDocumentData& d = v.RVData();
  // Each round has to fit one page of kPageW by kPageH: the replay test insists on exactly two
  // pages, so content added here may not spill over.
  for (int page = 0; page < 2; ++page) {
    d.AddNL(QStringLiteral("Fixture page %1 heading").arg(page + 1), bold, 0);
    // The option goes on the heading just added, found as the last item, so this has to come
    // before anything else is appended. The first page needs no break.
    if (page) d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
    d.AddNL(kLorem + kLorem, 0, just);
    d.AddNL(QStringLiteral("Serif words "), serif, 0);
    d.AddNL(QStringLiteral("mono words "), mono, -1);
    AddInline(d, std::make_unique<TWavyItem>());
    TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("logo"), -1, TRVVAlign::rvvaAbsMiddle);
    pic->GraphicData = Png(48, 32, QColor(0x40, 0x80, 0xC0));
    TRVTableItemInfo* t = AddTable(d, 3, 3, 0);
    t->Colors[0] = 0xF0F0F0;
    t->Cell(0, 0)->Color = 0xFFE0E0;
    t->Cell(1, 1)->Color = 0xE0FFE0;
    // The cell is emptied first, so that it holds just a short label and the item that overflows.
    t->Cell(2, 2)->Clear();
    t->Cell(2, 2)->AddNL(QStringLiteral("clip"), 0, 0);
    AddInline(*t->Cell(2, 2), std::make_unique<TOverflowItem>());
    d.AddNL(QStringLiteral("An SVG picture: "), 0, 0);
    AddInline(d, std::make_unique<TSvgItem>());
    d.AddNL(kLorem, 0, 0);
  }
  d.Normalize();
}

// Pixels where two pictures differ clearly.
double Differing(const QImage& a, const QImage& b) {
  // Pictures of different sizes count as wholly different, which fails the bound and also keeps
  // the loop from reading b outside its area.
  if (a.size() != b.size()) return 1;
  qint64 bad = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // A pixel counts when one of its channels is off by more than 64: 100 against 164 passes,
      // 100 against 165 does not. Alpha is not compared.
      if (std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 || std::abs(qBlue(p) - qBlue(q)) > 64)
        ++bad;
    }
  // The result is a share from 0 to 1, not a count, and needs pictures that are not empty.
  return double(bad) / (a.width() * a.height());
}

// One page size for formatting, recording and the pictures. They have to agree, or the direct and
// the replayed page would no longer line up pixel by pixel.
constexpr int kPageW = 600, kPageH = 800;

QImage Blank() {
  // A new QImage has undefined pixels, so the fill is needed before two pages can be compared.
  QImage img(kPageW, kPageH, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  return img;
}

// Records every page of the helper into a document.
void RecordPages(TRVReportHelper& aHelper, TRVDisplayDocument& aDoc) {
  // The helper counts pages from 1 and the document from 0, so in an empty document page 1 of the
  // helper becomes page 0. The helper must have been paginated already, or there is nothing to
  // loop over.
  for (int page = 1; page <= aHelper.PagesCount(); ++page) {
    TRVRecorderCanvas rec(aDoc, QSizeF(kPageW, kPageH));
    aHelper.DrawPageAt(0, 0, page, rec, kPageH);
    rec.EndPage();
  }
}

// Lays out the whole document and returns its page count. The tiny image is there only to give
// Init a canvas; the pages are drawn later on canvases of their own.
int Paginate(TRVReportHelper& aHelper) {
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter p(&img);
  TRVPainterCanvas canvas(p);
  aHelper.Init(canvas, kPageW);
  // Each call formats one more page and returns false when there is none left, so the body stays
  // empty.
  while (aHelper.FormatNextPage(kPageH)) {}
  return aHelper.PagesCount();
}

// Reads page aPage, counted from 0, and plays it on a white picture. The checks are EXPECT because
// ASSERT cannot be used in a function that returns a value; after a failure the picture comes back
// anyway and the caller's comparison goes on.
QImage Played(const TRVDisplayDocument& aDoc, int aPage) {
  QImage img = Blank();
  std::vector<TRVDisplayRecord> records;
  QString error;
  EXPECT_TRUE(aDoc.ReadPage(aPage, records, &error)) << error.toStdString();
  QPainter p(&img);
  EXPECT_TRUE(RVPlayDisplayList(records, aDoc, p, &error)) << error.toStdString();
  return img;
}

TEST(RichTextDisplayList, FixturePagesReplayAsDrawn) {
  TRVReportHelper h;
  BuildFixture(h.RichView());
  ASSERT_EQ(Paginate(h), 2);
  TRVDisplayDocument doc;
  RecordPages(h, doc);
  ASSERT_EQ(doc.PageCount(), 2);
  for (int page = 0; page < 2; ++page) {
    QImage direct = Blank();
    {
      // The inner block ends the painter before the picture is compared.
      QPainter p(&direct);
      TRVPainterCanvas canvas(p);
      h.DrawPageAt(0, 0, page + 1, canvas, kPageH);
    }
    QImage played = Played(doc, page);
    // Within a small bound: the records carry no antialiasing, so the edges
    // of what QtSvg draws antialiased come out hard.
    double diff = Differing(direct, played);
    // The bound is a share of the page: 0.003 of 600 by 800 pixels is 1440. Past it both pictures
    // are saved, so that the difference can be looked at.
    if (diff > 0.003) {
      direct.save(QStringLiteral("/tmp/dl-direct-%1.png").arg(page));
      played.save(QStringLiteral("/tmp/dl-played-%1.png").arg(page));
    }
    EXPECT_LT(diff, 0.003) << "page " << page;
  }
  // Both printed to PDF give the same text, page by page.
  if (!RequireTool("pdftotext")) return;
  xqvtest::TempDir dir;
  // Prints both pages to one PDF, drawn directly or played from the records. An ASSERT in here
  // leaves only the lambda; the test goes on to compare the texts.
  auto print = [&](const QString& aPath, bool aPlayed) {
    QPdfWriter w(aPath);
    // Page sizes are in points, 72 to the inch, so 600 by 800 pixels at 96 per inch become 450 by
    // 600 points. With the resolution of 96 below, one painter unit is one layout pixel again.
    w.setPageSize(QPageSize(QSizeF(kPageW * 72.0 / 96, kPageH * 72.0 / 96), QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(96);
    // The painter opens the first page, so size, margins and resolution are set before it. It is
    // declared after the writer and so ends first; the file is complete when the lambda returns,
    // which pdftotext relies on.
    QPainter p(&w);
    for (int page = 0; page < 2; ++page) {
      // The writer starts with a page, so a new one is asked for only between pages.
      if (page) w.newPage();
      if (aPlayed) {
        std::vector<TRVDisplayRecord> records;
        ASSERT_TRUE(doc.ReadPage(page, records));
        ASSERT_TRUE(RVPlayDisplayList(records, doc, p));
      } else {
        TRVPainterCanvas canvas(p);
        h.DrawPageAt(0, 0, page + 1, canvas, kPageH);
      }
    }
  };
  print(dir.file(QStringLiteral("direct.pdf")), false);
  print(dir.file(QStringLiteral("played.pdf")), true);
  for (int page = 1; page <= 2; ++page) {
    auto text = [&](const QString& aPdf) {
      // Equal first and last page numbers take out a single page, and "-" sends the text to
      // standard output. simplified() folds runs of white space, so only the words and their order
      // are compared.
      auto r = xqvtest::runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page),
                                                                 QStringLiteral("-l"), QString::number(page), aPdf,
                                                                 QStringLiteral("-")});
      EXPECT_EQ(r.exitCode, 0);
      return QString::fromUtf8(r.out).simplified();
    };
    QString direct = text(dir.file(QStringLiteral("direct.pdf")));
    // Without this two PDFs with no text at all would compare as equal.
    EXPECT_TRUE(direct.contains(QStringLiteral("Fixture page %1 heading").arg(page)));
    EXPECT_EQ(direct, text(dir.file(QStringLiteral("played.pdf")))) << page;
  }
}

// ---- text records against the font files

struct TTextRecord {
  QString Path;
  // Stays -1, with an empty Path, when the selected font has no face record.
  int Index = -1;
  QString Text;
  // Glyph ids, and for each glyph the index in Text of the character it comes from. Both stay
  // empty when no glyph run follows the text.
  std::vector<quint32> Glyphs, Clusters;
  double Advance = 0;
  std::vector<float> Dx;
  bool RightToLeft = false;
};

// Walks the list in order, keeping the font selected last, as a text record does not name its
// font. For each text it gathers the font file, the advances and the glyphs.
std::vector<TTextRecord> TextRecords(const std::vector<TRVDisplayRecord>& aRecords) {
  std::map<quint32, std::pair<QString, int>> faces;
  std::set<quint32> fonts;
  quint32 font = 0;
  std::vector<TTextRecord> out;
  for (size_t k = 0; k < aRecords.size(); ++k) {
    // Selections also name brushes and other objects, so the font indexes are remembered. If font
    // 5 is selected and then brush 2, the text that follows still belongs to font 5.
    if (auto* f = std::get_if<TRVDLExtCreateFontIndirectW>(&aRecords[k])) fonts.insert(f->Index);
    if (auto* f = std::get_if<TRVDLFontFace>(&aRecords[k])) faces[f->Index] = {f->FilePath, int(f->FaceIndex)};
    if (auto* s = std::get_if<TRVDLSelectObject>(&aRecords[k]); s && fonts.count(s->Index)) font = s->Index;
    auto* t = std::get_if<TRVDLExtTextOutW>(&aRecords[k]);
    if (!t) continue;
    TTextRecord r;
    auto face = faces.find(font);
    if (face != faces.end()) std::tie(r.Path, r.Index) = face->second;
    r.Text = t->Text;
    r.RightToLeft = t->Options & rvdl::EtoRtlReading;
    for (float d : t->Dx) r.Advance += d;
    r.Dx = t->Dx;
    // A glyph run belongs to the text only when it is the very next record; the bound keeps a text
    // at the end of the list from looking past it.
    if (k + 1 < aRecords.size())
      if (auto* g = std::get_if<TRVDLGlyphRun>(&aRecords[k + 1])) {
        r.Glyphs = g->Glyphs;
        r.Clusters = g->Clusters;
      }
    out.push_back(r);
  }
  return out;
}

TEST(RichTextDisplayList, TextRecordsMatchTheirFontFiles) {
  if (!RequireTool("hb-shape") || !QFileInfo(QStringLiteral("/usr/bin/python3")).isFile())
    GTEST_SKIP() << "python3 or hb-shape missing";
  struct TScript {
    const char* Name;
    QString Font;
    QString Text;
    bool Shaped;  // checked against hb-shape rather than the cmap
  };
  const std::vector<TScript> scripts = {
      {"Latin", QStringLiteral("Liberation Sans"), QStringLiteral("Quick brown jumps over the lazy dog"), false},
      {"Cyrillic", QStringLiteral("Noto Sans"), QStringLiteral("Съешь же ещё этих мягких булок"), false},
      {"CJK", QStringLiteral("Noto Sans CJK SC"), QStringLiteral("中文字体测试文本汉字"), false},
      {"Arabic", QStringLiteral("Noto Sans Arabic"), QStringLiteral("مرحبا بالعالم العربي"), true},
  };
  TRVReportHelper h;
  TRVStyle& s = h.RichView().Style();
  std::vector<int> items;
  for (const TScript& sc : scripts) {
    int style = AddText(s, sc.Font, 14);
    h.RichView().RVData().AddNL(sc.Text, style, 0);
    // The item's index is noted right after it is added, for the layout queries further down.
    items.push_back(h.RichView().RVData().ItemCount() - 1);
  }
  ASSERT_EQ(Paginate(h), 1);
  TRVDisplayDocument doc;
  RecordPages(h, doc);
  std::vector<TRVDisplayRecord> records;
  ASSERT_TRUE(doc.ReadPage(0, records));
  std::vector<TTextRecord> texts = TextRecords(records);
  // Each script must give exactly one text record, in the order added, because texts[i] is matched
  // with scripts[i] from here on. A text that wrapped would give more and shift the pairs.
  ASSERT_EQ(texts.size(), scripts.size());
  {
    // The clusters left to the page's taker and found on another thread
    // with faces of its own: the records are those shaped at once.
    TRVDisplayDocument later;
    TRVRecorderCanvas rec(later, QSizeF(kPageW, kPageH));
    rec.SetClustersLater(true);
    h.DrawPageAt(0, 0, 1, rec, kPageH);
    const QByteArray bytes = rec.TakePage();
    const std::vector<TRVPendingClusters> pending = rec.TakePendingClusters();
    EXPECT_EQ(pending.size(), scripts.size());
    std::vector<TRVDisplayRecord> fitted;
    ASSERT_TRUE(TRVDisplayListReader::Read(bytes, fitted));
    bool fit = false;
    // The thread is joined at once, so the references it captures stay valid and fit can be read
    // without a lock.
    std::thread([&] {
      TRVFontFaces faces;
      fit = TRVRecorderCanvas::FitPendingClusters(faces, pending, fitted);
    }).join();
    EXPECT_TRUE(fit);
    // Records are compared by the bytes they are written as, which covers their fields without a
    // comparison for each kind.
    auto bytesOf = [](const std::vector<TRVDisplayRecord>& aRecords) {
      TRVDisplayListWriter w;
      for (const TRVDisplayRecord& r : aRecords) w.Add(r);
      return w.Take();
    };
    EXPECT_TRUE(bytesOf(fitted) == bytesOf(records));
    // A pending run that names no glyph run is refused.
    EXPECT_FALSE(TRVRecorderCanvas::FitPendingClusters(*std::make_unique<TRVFontFaces>(), {{0}}, fitted));
  }
  QJsonArray checks;
  for (size_t i = 0; i < scripts.size(); ++i) {
    const TTextRecord& t = texts[i];
    SCOPED_TRACE(scripts[i].Name);
    EXPECT_EQ(t.Text, scripts[i].Text);
    ASSERT_TRUE(QFileInfo(t.Path).isFile()) << t.Path.toStdString();
    ASSERT_FALSE(t.Glyphs.empty());
    // The advances add up to the run's width in the layout.
    QRectF box = h.RichView().Layout().GetItemCoords(h.RichView().RVData(), items[i]);
    EXPECT_NEAR(t.Advance, box.width(), 0.5);
    // Each advance is the distance of the line's cursor positions.
    if (!t.RightToLeft) {
      TRVLayout& L = h.RichView().Layout();
      // Caret offset 1 is before the first character, so the position after character c is offset
      // c + 2. With advances 8 and 6, offset 2 lies at x0 + 8 and offset 3 at x0 + 14. Right to
      // left text is left out, as this sum runs rightwards only.
      const qreal x0 = L.CaretRect(h.RichView().RVData(), items[i], 1).left();
      qreal sum = 0;
      for (int c = 0; c < t.Text.size(); ++c) {
        sum += t.Dx[size_t(c)];
        EXPECT_NEAR(x0 + sum, L.CaretRect(h.RichView().RVData(), items[i], c + 2).left(), 0.01) << c;
      }
    }
    QJsonObject c;
    c[QStringLiteral("name")] = QString::fromLatin1(scripts[i].Name);
    c[QStringLiteral("path")] = t.Path;
    c[QStringLiteral("index")] = t.Index;
    c[QStringLiteral("text")] = t.Text;
    c[QStringLiteral("shaped")] = scripts[i].Shaped;
    QJsonArray glyphs, clusters;
    // QJsonValue has no constructor for quint32, so the numbers are widened to qint64.
    for (quint32 g : t.Glyphs) glyphs.append(qint64(g));
    for (quint32 cl : t.Clusters) clusters.append(qint64(cl));
    c[QStringLiteral("glyphs")] = glyphs;
    c[QStringLiteral("clusters")] = clusters;
    checks.append(c);
  }
  // Index 2 is the CJK entry of scripts; reordering that table means changing these two checks.
  EXPECT_TRUE(texts[2].Path.endsWith(QLatin1String(".ttc")));
  EXPECT_GT(texts[2].Index, 0);  // a face of a collection other than the first
  // fonttools opens each face; cmap glyphs for the simple scripts, hb-shape
  // for the shaped one.
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file(QStringLiteral("checks.json")), QJsonDocument(checks).toJson());
  // For unshaped text the script looks up the character at each glyph's cluster in the font's cmap
  // and compares glyph ids. Shaped text must give the same glyph and cluster pairs as hb-shape, in
  // the same order. Python counts code points and QString UTF-16 units; the texts have no
  // character outside the BMP, so both count alike. Mismatches are printed and make the exit code
  // 1.
  const QByteArray script = R"PY(
import json, subprocess, sys
from fontTools.ttLib import TTFont
failures = []
for c in json.load(open(sys.argv[1])):
    font = TTFont(c["path"], fontNumber=c["index"], lazy=True)
    if c["shaped"]:
        out = subprocess.run(["hb-shape", "--no-glyph-names", "--no-positions", "--output-format=json",
                              "--face-index=%d" % c["index"], c["path"], c["text"]],
                             capture_output=True, text=True, check=True).stdout
        hb = json.loads(out)
        mine = list(zip(c["glyphs"], c["clusters"]))
        theirs = [(g["g"], g["cl"]) for g in hb]
        if mine != theirs:
            failures.append("%s: %s != hb-shape %s" % (c["name"], mine, theirs))
    else:
        cmap = font.getBestCmap()
        for g, cl in zip(c["glyphs"], c["clusters"]):
            want = font.getGlyphID(cmap[ord(c["text"][cl])])
            if g != want:
                failures.append("%s: glyph %d for %r, cmap has %d" % (c["name"], g, c["text"][cl], want))
print("\n".join(failures))
sys.exit(1 if failures else 0)
)PY";
  xqvtest::writeFile(dir.file(QStringLiteral("check.py")), script);
  auto r = xqvtest::runProcess(QStringLiteral("/usr/bin/python3"),
                               {dir.file(QStringLiteral("check.py")), dir.file(QStringLiteral("checks.json"))});
  EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
}

// Texts kept across pages give the records of texts laid out afresh, whether
// they are met for the first time or again, in another place or alignment;
// a change of font, flags or width is not taken for the same text.
TEST(RichTextDisplayList, KeptTextsRecordAsLaidOutAfresh) {
  QFont sans(QStringLiteral("Liberation Sans"));
  sans.setPixelSize(14);
  QFont bigger = sans;
  bigger.setPixelSize(17);
  const QString dots = QString(40, QLatin1Char('.'));
  const QString words = QStringLiteral("A title long enough to wrap over several lines of the box");
  // The same six draws go to each canvas: the dots again at a fractional position with another
  // alignment, then in a larger font; the words wrapped at 120 and at 200, then on a single line.
  // Each pair differs in something the kept texts must tell apart or may share.
  auto draw = [&](TRVRecorderCanvas& aCanvas) {
    const int line = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    aCanvas.DrawText(QRectF(10, 10, 300, 20), line, dots, sans, Qt::black);
    aCanvas.DrawText(QRectF(40.5, 60, 300, 20), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, dots, sans,
                     Qt::red);
    aCanvas.DrawText(QRectF(10, 90, 300, 20), line, dots, bigger, Qt::black);
    aCanvas.DrawText(QRectF(10, 120, 120, 120), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, words, sans,
                     Qt::blue);
    aCanvas.DrawText(QRectF(10, 260, 200, 120), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, words, sans,
                     Qt::blue);
    aCanvas.DrawText(QRectF(10, 400, 200, 40), line, words, sans, Qt::blue);
  };
  TRVDisplayDocument doc;
  TRVRecorderCanvas fresh(doc, QSizeF(kPageW, kPageH));
  draw(fresh);
  const QByteArray expected = fresh.TakePage();
  // Guards the comparison below, which two empty pages would pass.
  ASSERT_FALSE(expected.isEmpty());
  // Declared outside the loop, as both recorders get its address: page 0 fills it and page 1 meets
  // every text again.
  TRVShapedTexts kept;
  for (int page = 0; page < 2; ++page) {
    TRVRecorderCanvas rec(doc, QSizeF(kPageW, kPageH));
    rec.SetShapedTexts(&kept);
    draw(rec);
    EXPECT_EQ(rec.TakePage(), expected) << "page " << page;
  }
}

TEST(RichTextDisplayList, PicturesOnceEmptyPagesAndStoredLists) {
  // The same picture on ten pages is one image of the document.
  TRVReportHelper h;
  TRVDocumentData& d = h.RichView().RVData();
  QByteArray logo = Png(40, 40, Qt::darkGreen);
  for (int k = 0; k < 10; ++k) {
    d.AddNL(QStringLiteral("Page %1").arg(k), 0, 0);
    if (k) d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
    d.AddPicture(QStringLiteral("logo"), -1)->GraphicData = logo;
  }
  ASSERT_EQ(Paginate(h), 10);
  TRVDisplayDocument doc;
  RecordPages(h, doc);
  EXPECT_EQ(doc.PageCount(), 10);
  EXPECT_EQ(doc.ImageCount(), 1);
  // An empty page is a header and an end.
  TRVRecorderCanvas empty(doc, QSizeF(kPageW, kPageH));
  empty.EndPage();
  std::vector<TRVDisplayRecord> records;
  // The ten pages of the helper took indexes 0 to 9, so the empty one is 10.
  ASSERT_TRUE(doc.ReadPage(10, records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<TRVDLHeader>(records[0]));
  EXPECT_TRUE(std::holds_alternative<TRVDLEof>(records[1]));
  // A compressed page, stored and read back, replays to the same pixels as
  // the list before compression.
  TRVRecorderCanvas rec(doc, QSizeF(kPageW, kPageH));
  h.DrawPageAt(0, 0, 3, rec, kPageH);
  // EndPage both returns the raw bytes and adds the page to the document, so the last compressed
  // page is the same list. Recording anything else in between would break that pairing.
  const QByteArray raw = rec.EndPage();
  xqvtest::TempDir dir;
  xqvtest::writeFile(dir.file(QStringLiteral("page.xqdl")), doc.CompressedPage(doc.PageCount() - 1));
  const QByteArray stored = xqvtest::readFile(dir.file(QStringLiteral("page.xqdl")));
  EXPECT_LT(stored.size(), raw.size());
  std::vector<TRVDisplayRecord> fromRaw, fromStored;
  ASSERT_TRUE(TRVDisplayListReader::Read(raw, fromRaw));
  ASSERT_TRUE(TRVDisplayListReader::ReadCompressed(stored, fromStored));
  QImage a = Blank(), b = Blank();
  {
    QPainter p(&a);
    ASSERT_TRUE(RVPlayDisplayList(fromRaw, doc, p));
    QPainter q(&b);
    // Both replays use the same document, since the lists only refer to pictures and the document
    // holds them.
    ASSERT_TRUE(RVPlayDisplayList(fromStored, doc, q));
  }
  EXPECT_EQ(a, b);
  EXPECT_LT(Differing(a, Blank()), 1.0);
  // Canvas states nested deeper than a list may hold still give a list
  // that reads (the deepest levels are kept by the recorder alone).
  {
    TRVRecorderCanvas deep(doc, QSizeF(kPageW, kPageH));
    for (int k = 0; k < 40; ++k) {
      deep.Save();
      // The clips move inwards with each level, the last one starting at (39, 39).
      deep.ClipRect(QRectF(k, k, 500, 500));
      deep.FillRect(QRectF(k, k, 10, 10), QColor(k * 5, 0, 0));
    }
    for (int k = 0; k < 40; ++k) deep.Restore();
    // All levels are undone by now, so the square must show. If a deep clip were still in force,
    // this fill would be cut away and pixel (2, 2) would keep the near black of the first squares.
    deep.FillRect(QRectF(0, 0, 10, 10), Qt::blue);
    std::vector<TRVDisplayRecord> out;
    QString error;
    EXPECT_TRUE(TRVDisplayListReader::Read(deep.EndPage(), out, &error)) << error.toStdString();
    QImage img = Blank();
    QPainter p(&img);
    EXPECT_TRUE(RVPlayDisplayList(out, doc, p, &error)) << error.toStdString();
    p.end();
    EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::blue));
  }
  // Written and read again, a list keeps every record.
  TRVDisplayListWriter w;
  for (const TRVDisplayRecord& r : fromStored) w.Add(r);
  std::vector<TRVDisplayRecord> again;
  ASSERT_TRUE(TRVDisplayListReader::Read(w.Bytes(), again));
  ASSERT_EQ(again.size(), fromStored.size());
  TRVDisplayListWriter w2;
  for (const TRVDisplayRecord& r : again) w2.Add(r);
  // The size check above only counts records; equal bytes show that their contents came through as
  // well.
  EXPECT_EQ(w2.Bytes(), w.Bytes());
}

TEST(RichTextDisplayList, DamagedListsAreRefusedOrSkipped) {
  auto list = [](const std::vector<TRVDisplayRecord>& aRecords) {
    TRVDisplayListWriter w;
    for (const TRVDisplayRecord& r : aRecords) w.Add(r);
    return w.Take();
  };
  TRVDLHeader header;
  // The size of the object table: the brush at index 1 fits, while index 7 further down lies
  // outside.
  header.Handles = 3;
  const QByteArray good = list({header, TRVDLCreateBrushIndirect{1, 0, 0xFF, 0}, TRVDLSelectObject{1},
                                TRVDLRectangle{{0, 0, 10, 10}}, TRVDLEof{}});
  std::vector<TRVDisplayRecord> out;
  QString error;
  ASSERT_TRUE(TRVDisplayListReader::Read(good, out, &error)) << error.toStdString();
  // Every truncation is refused (or ends on a record boundary).
  for (qsizetype n = 1; n < good.size(); ++n) {
    bool ok = TRVDisplayListReader::Read(good.left(n), out, &error);
    if (ok) EXPECT_LT(out.size(), 5u);
  }
  // Unknown kinds are skipped with a note; forged counts and object indexes
  // outside the table are refused; so are saves past 32 states and
  // restores without their save.
  QByteArray unknown = good;
  quint16 kind = 999;
  // The rectangle is found by searching for its own written bytes, and its first two bytes are the
  // kind. data() detaches the copy, so good stays intact for the later checks. Of five records
  // four remain, and one note is made.
  std::memcpy(unknown.data() + good.indexOf(list({TRVDLRectangle{{0, 0, 10, 10}}})), &kind, 2);
  QStringList skipped;
  ASSERT_TRUE(TRVDisplayListReader::Read(unknown, out, &error, &skipped));
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(skipped.size(), 1);
  QByteArray forged = list({header, TRVDLPolyline{{{0, 0, 1, 1}, {{0, 0}, {1, 1}}}}});
  quint32 huge = 0x7FFFFFFF;
  // The list ends with two points of two 4-byte floats, 16 bytes, and the point count sits in the
  // 4 bytes before them, so it starts 20 bytes from the end.
  std::memcpy(forged.data() + forged.size() - 4 * 4 - 4, &huge, 4);
  EXPECT_FALSE(TRVDisplayListReader::Read(forged, out, &error));
  EXPECT_FALSE(TRVDisplayListReader::Read(list({header, TRVDLSelectObject{7}}), out, &error));
  EXPECT_FALSE(TRVDisplayListReader::Read(list({header, TRVDLRestoreDC{-1}}), out, &error));
  std::vector<TRVDisplayRecord> deep{header};
  // The state a list starts in counts too: 32 saves would make 33 states and are refused, 31 make
  // 32 and are read once one is popped.
  for (int k = 0; k < 32; ++k) deep.push_back(TRVDLSaveDC{});
  EXPECT_FALSE(TRVDisplayListReader::Read(list(deep), out, &error));
  deep.pop_back();
  EXPECT_TRUE(TRVDisplayListReader::Read(list(deep), out, &error)) << error.toStdString();
  // A list has to begin with its header; an end record alone is not enough.
  EXPECT_FALSE(TRVDisplayListReader::Read(list({TRVDLEof{}}), out, &error));
  // Coordinates must be finite and within range: NaN is refused here and 1e9 on the next line.
  EXPECT_FALSE(TRVDisplayListReader::Read(list({header, TRVDLLineTo{{std::nanf(""), 0}}}), out, &error));
  EXPECT_FALSE(TRVDisplayListReader::Read(list({header, TRVDLLineTo{{0, 1e9f}}}), out, &error));
  EXPECT_TRUE(error.startsWith(QLatin1String("Invalid display list")));
  // A compressed page that lies about its size, or is no page, is refused.
  QByteArray page = TRVDisplayDocument::Compress(good);
  QByteArray lying = page;
  quint32 size = 1u << 30;
  // The unpacked size is stored at offset 4, after the four letters of the mark. Here it claims 1
  // GiB for a list of a few records.
  std::memcpy(lying.data() + 4, &size, 4);
  EXPECT_FALSE(TRVDisplayListReader::ReadCompressed(lying, out, &error));
  // The length is given because the text holds zero bytes, at which the plain constructor would
  // stop: 4 for the mark, 4 for the size and 7 for the rest make 15.
  EXPECT_FALSE(TRVDisplayListReader::ReadCompressed(QByteArray("XQDL\x05\0\0\0garbage", 15), out, &error));
  EXPECT_TRUE(TRVDisplayListReader::ReadCompressed(page, out, &error));
  // A picture outside the document's table is refused by the document.
  TRVDisplayDocument doc;
  // This document has no pictures, so any picture index is outside its table. The refusal is
  // expected when the page is read, not when it is added.
  doc.AddPage(list({header, TRVDLStretchBlt{{}, {0, 0, 5, 5}, rvdl::SrcCopy, {0, 0, 1, 1}, {}, 0, 4}, TRVDLEof{}}));
  EXPECT_FALSE(doc.ReadPage(0, out, &error));
}

}  // namespace
