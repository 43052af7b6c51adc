// The report helper: pagination judged by the helper's own answers, floats,
// justified last lines and cell backgrounds offscreen, page-number items
// asked per page, and a generated report printed with the QPainter back end
// onto QPdfWriter and read back by poppler.
#include "LayoutFixtures.h"

#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.Stream.h"
#include "XqvTestSupport.h"

#include <gtest/gtest.h>

#include <QPdfWriter>
#include <QRegularExpression>

#include <climits>
#include <functional>
#include <map>
#include <set>

using namespace rvlayout;

namespace {

// Formats the whole document into pages of aWidth x aHeight (96 ppi).
int Paginate(TRVReportHelper& aHelper, int aWidth, int aHeight) {
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter p(&img);
  TRVPainterCanvas canvas(p);
  aHelper.Init(canvas, aWidth);
  int guard = 0;
  while (aHelper.FormatNextPage(aHeight) && ++guard < 10000) {}
  EXPECT_TRUE(aHelper.Finished());
  return aHelper.PagesCount();
}

// Page of every character of a text item, with the top of its line.
struct TCharPlace {
  int Page;
  qreal LineTop;
};
std::vector<TCharPlace> Places(TRVReportHelper& aHelper, TCustomRVData& aData, int aItemNo) {
  std::vector<TCharPlace> out;
  const int n = int(aData.GetItemText(aItemNo).size());
  for (int o = 1; o <= n; ++o)
    out.push_back({aHelper.GetPageNo(aData, aItemNo, o), aHelper.RichView().Layout().CaretRect(aData, aItemNo, o).top()});
  return out;
}

// Lines of the item on each page it is on.
std::map<int, std::set<int>> LinesPerPage(TRVReportHelper& aHelper, TCustomRVData& aData, int aItemNo) {
  std::map<int, std::set<int>> lines;
  for (const TCharPlace& c : Places(aHelper, aData, aItemNo)) lines[c.Page].insert(qRound(c.LineTop));
  return lines;
}

QString Words(int aCount, int aSeed) {
  static const QStringList kWords = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                                     QStringLiteral("delta"), QStringLiteral("echo"), QStringLiteral("foxtrot"),
                                     QStringLiteral("golf"), QStringLiteral("hotel")};
  QString s;
  for (int i = 0; i < aCount; ++i) s += kWords[(aSeed * 7 + i * 3) % kWords.size()] + QLatin1Char(' ');
  return s;
}

int AddKeepPara(TRVStyle& s, quint8 aOptions) {
  int p = AddPara(s, TRVAlignment::rvaLeft);
  s.ParaStyles[p].Options = aOptions;
  s.ParaStyles[p].SpaceAfter = 6;
  return p;
}

struct TPaginationCase {
  const char* Name;
  // Builds the document; aRuleOn switches the rule under test, so that each
  // case also shows that without the rule the document would break it.
  std::function<void(TCustomRichView&, bool aRuleOn)> Build;
  // Counts the places where the rule does not hold.
  std::function<int(TRVReportHelper&)> Violations;
  int Width = 400, Height = 300;
};

TEST(RichTextReport, PaginationRules) {
  const std::vector<TPaginationCase> cases = {
      {"keep with next: a heading never ends a page",
       [](TCustomRichView& v, bool on) {
         // Bodies kept whole, so that a heading often has no room for a line after it.
         int head = AddKeepPara(v.Style(), on ? rvpaoKeepWithNext : 0);
         int body = AddKeepPara(v.Style(), rvpaoKeepLinesTogether);
         for (int k = 0; k < 40; ++k) {
           v.RVData().AddNL(QStringLiteral("Heading %1").arg(k), 0, head);
           v.RVData().AddNL(Words(12 + k % 9 * 6, k), 0, body);
         }
       },
       [](TRVReportHelper& h) {
         TCustomRVData& d = h.RichView().RVData();
         int bad = 0;
         for (int i = 0; i + 1 < d.ItemCount(); i += 2) bad += h.GetPageNo(d, i, 1) != h.GetPageNo(d, i + 1, 1);
         return bad;
       }},
      {"widow and orphan control: never one line of a paragraph alone on a page",
       [](TCustomRichView& v, bool on) {
         int para = AddKeepPara(v.Style(), on ? rvpaoWidowOrphanControl : 0);
         for (int k = 0; k < 30; ++k) v.RVData().AddNL(Words(15 + k % 7 * 8, k), 0, para);
       },
       [](TRVReportHelper& h) {
         TCustomRVData& d = h.RichView().RVData();
         int bad = 0;
         for (int i = 0; i < d.ItemCount(); ++i) {
           auto lines = LinesPerPage(h, d, i);
           if (lines.size() > 1)
             for (const auto& [page, set] : lines) bad += set.size() < 2;
         }
         return bad;
       }},
      {"keep lines together: a paragraph is never split",
       [](TCustomRichView& v, bool on) {
         int para = AddKeepPara(v.Style(), on ? rvpaoKeepLinesTogether : 0);
         for (int k = 0; k < 30; ++k) v.RVData().AddNL(Words(15 + k % 7 * 8, k), 0, para);
       },
       [](TRVReportHelper& h) {
         TCustomRVData& d = h.RichView().RVData();
         int bad = 0;
         for (int i = 0; i < d.ItemCount(); ++i) bad += LinesPerPage(h, d, i).size() > 1;
         return bad;
       }},
      {"a row kept together is never split",
       [](TCustomRichView& v, bool on) {
         v.RVData().AddNL(QStringLiteral("Before the table"), 0, 0);
         TRVTableItemInfo* t = AddTable(v.RVData(), 12, 2, 0);
         for (int r = 0; r < 12; ++r) {
           t->Row(r).KeepTogether = on;
           t->Cell(r, 0)->SetItemText(0, Words(20 + r % 4 * 10, r));
         }
       },
       [](TRVReportHelper& h) {
         auto* t = static_cast<TRVTableItemInfo*>(h.RichView().RVData().GetItem(1));
         int bad = 0;
         for (int r = 0; r < t->RowCount(); ++r) bad += LinesPerPage(h, *t->Cell(r, 0), 0).size() > 1;
         return bad;
       },
       400, 330},
  };
  for (const TPaginationCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int violations[2] = {0, 0};
    for (bool on : {false, true}) {
      TRVReportHelper h;
      c.Build(h.RichView(), on);
      h.RichView().RVData().Normalize();
      int pages = Paginate(h, c.Width, c.Height);
      EXPECT_GT(pages, 2);
      violations[on] = c.Violations(h);
    }
    EXPECT_GT(violations[0], 0) << "the fixture does not test the rule";
    EXPECT_EQ(violations[1], 0);
  }
}

TEST(RichTextReport, PageBreaksRowsAndTallItems) {
  // N page breaks give N + 1 pages; a break before the first paragraph adds none.
  for (int n : {0, 1, 4}) {
    TRVReportHelper h;
    TRVDocumentData& d = h.RichView().RVData();
    d.AddNL(QStringLiteral("first"), 0, 0);
    d.GetItem(0)->SetOption(rvioPageBreakBefore, true);
    for (int k = 0; k < n; ++k) {
      d.AddNL(QStringLiteral("after break %1").arg(k), 0, 0);
      d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
    }
    EXPECT_EQ(Paginate(h, 400, 300), n + 1) << n;
    for (int k = 0; k < d.ItemCount(); ++k) EXPECT_EQ(h.GetPageNo(d, k, 1), k + 1);
  }
  // A row with a page break before starts a page.
  {
    TRVReportHelper h;
    TRVDocumentData& d = h.RichView().RVData();
    d.AddNL(QStringLiteral("Before"), 0, 0);
    TRVTableItemInfo* t = AddTable(d, 8, 2, 0);
    t->Row(5).PageBreakBefore = true;
    EXPECT_EQ(Paginate(h, 400, 600), 2);
    for (int r = 0; r < 8; ++r) EXPECT_EQ(h.GetPageNo(*t->Cell(r, 0), 0, 1), r < 5 ? 1 : 2) << r;
  }
  // Rows split where the table allows it, not where it does not.
  for (bool split : {true, false}) {
    TRVReportHelper h;
    TRVDocumentData& d = h.RichView().RVData();
    d.AddNL(Words(40, 1), 0, 0);
    TRVTableItemInfo* t = AddTable(d, 1, 2, 0);
    t->Cell(0, 0)->SetItemText(0, Words(200, 2));
    if (!split) t->PrintOptions &= ~quint8(rvtoRowsSplit);
    Paginate(h, 400, 300);
    auto lines = LinesPerPage(h, *t->Cell(0, 0), 0);
    if (split) EXPECT_GT(lines.size(), 1u);
    else EXPECT_EQ(h.GetPageNo(*t->Cell(0, 0), 0, 1), 2);
  }
  // A picture taller than the page gets a page of its own, clipped, and
  // formatting ends.
  {
    TRVReportHelper h;
    TRVDocumentData& d = h.RichView().RVData();
    d.AddNL(QStringLiteral("before"), 0, 0);
    TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("tall"), 0);
    pic->GraphicData = Png(10, 10, Qt::red);
    pic->ImageWidth = 100;
    pic->ImageHeight = 2000;
    d.AddNL(QStringLiteral("after"), 0, 0);
    EXPECT_EQ(Paginate(h, 400, 300), 3);
    EXPECT_EQ(h.GetPageNo(d, 1, 0), 2);
    EXPECT_EQ(h.GetPageNo(d, 2, 1), 3);
  }
  // Endnotes come after the body.
  {
    TRVReportHelper h;
    TRVDocumentData& d = h.RichView().RVData();
    for (int k = 0; k < 20; ++k) d.AddNL(Words(40, k), 0, 0);
    for (int k = 0; k < 2; ++k) {
      auto note = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
      note->Document().AddNL(Words(80, k), 0, 0);
      note->ParaNo = -1;
      d.AddItem(QString(), std::move(note));
    }
    d.AddNL(QStringLiteral("last words of the body"), 0, 0);
    int pages = Paginate(h, 400, 300);
    int bodyEnd = h.GetPageNo(d, d.ItemCount() - 1, 1);
    auto notes = d.GetNotes();
    ASSERT_EQ(notes.size(), 2u);
    int first = h.GetPageNo(notes[0]->Document(), 0, 1), second = h.GetPageNo(notes[1]->Document(), 0, 1);
    EXPECT_GE(first, bodyEnd);
    EXPECT_GE(second, first);
    EXPECT_EQ(h.GetPageNo(notes[1]->Document(), 0, int(notes[1]->Document().GetItemText(0).size())), pages);
    EXPECT_EQ(notes[1]->Counter, 2);
    EXPECT_EQ(d.NoteNumberText(*notes[1]), QStringLiteral("ii"));  // endnotes count in lower Roman by default
  }
  // An empty document has one empty page; an unbounded height gives one page.
  {
    TRVReportHelper h;
    EXPECT_EQ(Paginate(h, 400, 300), 1);
    for (int k = 0; k < 50; ++k) h.RichView().RVData().AddNL(Words(30, k), 0, 0);
    h.RichView().RVData().GetItem(20)->SetOption(rvioPageBreakBefore, true);
    EXPECT_EQ(Paginate(h, 400, INT_MAX), 1);
    EXPECT_GT(Paginate(h, 400, 300), 3);
    EXPECT_EQ(h.GetPageNo(h.RichView().RVData(), 999, 1), -1);
  }
}

TEST(RichTextReport, FloatsAndClearing) {
  TRichView v;
  v.SetClientSize(500, 800);
  TRVDocumentData& d = v.RVData();
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("float"), 0, TRVVAlign::rvvaLeft);
  pic->GraphicData = Png(120, 90, Qt::blue);
  d.AddNL(Words(120, 3), 0, -1);
  d.AddNL(QStringLiteral("Cleared"), 0, 0);
  d.GetItem(2)->SetOption(rvioClearLeft, true);
  TRVGraphicItemInfo* right = d.AddPicture(QStringLiteral("right"), 0, TRVVAlign::rvvaRight);
  right->GraphicData = Png(100, 200, Qt::green);
  d.AddNL(Words(20, 4), 0, -1);
  d.AddNL(QStringLiteral("Not cleared on the left"), 0, 0);
  d.GetItem(5)->SetOption(rvioClearLeft, true);
  v.Format();
  TRVLayout& L = v.Layout();
  QRectF f = L.GetItemCoords(d, 0);
  EXPECT_NEAR(f.width(), 120 + 2, 1);   // the picture with its padding
  EXPECT_NEAR(f.left(), 0, 0.5);
  // The text beside it starts at its right edge, and goes back to the left
  // once below it.
  QRectF first = L.CaretRect(d, 1, 1);
  EXPECT_NEAR(first.left(), f.right(), 1);
  EXPECT_LT(first.top(), f.bottom());
  auto lines = L.LineRects(d, 0);
  ASSERT_GT(lines.size(), 3u);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const QRectF& r) { return r.top() >= f.bottom() && r.left() < 1; }));
  // Clear-left starts below the float.
  EXPECT_GE(L.CaretRect(d, 2, 1).top(), f.bottom() - 0.5);
  // A right float narrows the lines from the right; clear-left does not
  // clear it.
  QRectF g = L.GetItemCoords(d, 3);
  EXPECT_NEAR(g.right(), L.Width(), 1);
  QRectF beside = L.CaretRect(d, 4, int(d.GetItemText(4).size()) + 1);
  EXPECT_LT(beside.right(), g.left() + 1);
  EXPECT_LT(L.CaretRect(d, 5, 1).top(), g.bottom());
  // The float is painted.
  QImage img = v.RenderDocument();
  EXPECT_EQ(img.pixelColor(f.center().toPoint() + QPoint(v.LeftMargin, v.TopMargin)), QColor(Qt::blue));
  // Typing beside the float keeps it where a full format puts it.
  TRichViewEdit e;
  e.SetClientSize(500, 800);
  e.RVData().AssignData(d);
  e.Format();
  e.Editor().SetCaret(1, 3);
  e.Editor().InsertText(QStringLiteral("typed words "));
  QRectF after = e.Layout().CaretRect(e.RVData(), 2, 1);
  e.Format();
  EXPECT_EQ(after, e.Layout().CaretRect(e.RVData(), 2, 1));
}

TEST(RichTextReport, JustifiedLastLineAndCellBackgroundsOffscreen) {
  // A justified last line reaches the right edge.
  {
    TRichView v;
    v.SetClientSize(400, 300);
    int p = AddPara(v.Style(), TRVAlignment::rvaJustify, 20, 20);
    v.Style().ParaStyles[p].LastLineAlignment = TRVLastLineAlignment::rvllaJustify;
    v.RVData().AddNL(kLorem + QStringLiteral("and the last line words"), 0, p);
    v.Format();
    auto rects = v.Layout().LineRects(v.RVData(), 0);
    ASSERT_GT(rects.size(), 1u);
    const QRectF last = rects.back();
    const qreal right = v.Layout().Width() - 20;
    EXPECT_NEAR(last.right(), right, 1.0);
    QImage img = v.RenderDocument();
    int ink = -1;
    for (int y = int(last.top()); y < int(last.bottom()); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y + v.TopMargin)) < 128) ink = std::max(ink, x - v.LeftMargin);
    EXPECT_GT(ink, right - 4);
    EXPECT_LE(ink, right + 1);
    // What makes the last line justify does not widen a table around it.
    TRVTableItemInfo* t = AddTable(v.RVData(), 1, 1, 0);
    t->Cell(0, 0)->SetItemText(0, QStringLiteral("short words"));
    t->Cell(0, 0)->GetItem(0)->ParaNo = p;
    v.Format();
    EXPECT_LT(v.Layout().Root()->Paras.back()->Table->Width, 150);
  }
  // Stretched and tiled cell backgrounds, answered by the picture-needed
  // event when the stream is read.
  TRVDocumentData src;
  TRVTableItemInfo* t = AddTable(src, 1, 2, 0);
  for (int c = 0; c < 2; ++c) {
    t->Cell(0, c)->BestWidth = 100;
    t->Cell(0, c)->BestHeight = 100;
    t->Cell(0, c)->BackgroundImageFileName = QStringLiteral("bg%1").arg(c);
    t->Cell(0, c)->Clear();
    t->Cell(0, c)->AddNL(QString(), 0, 0);
  }
  t->Cell(0, 0)->BackgroundStyle = TRVItemBackgroundStyle::rvbsStretched;
  t->Cell(0, 1)->BackgroundStyle = TRVItemBackgroundStyle::rvbsTiled;
  t->CellBorderWidth = 0;
  t->BorderWidth = 0;
  QImage quad(2, 2, QImage::Format_ARGB32);
  quad.setPixelColor(0, 0, Qt::red);
  quad.setPixelColor(1, 0, Qt::green);
  quad.setPixelColor(0, 1, Qt::blue);
  quad.setPixelColor(1, 1, Qt::yellow);
  QImage stripes(10, 10, QImage::Format_ARGB32);
  stripes.fill(Qt::white);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) stripes.setPixelColor(x, y, Qt::black);
  auto png = [](const QImage& i) {
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "PNG");
    return b;
  };
  TRichView v;
  v.SetClientSize(400, 300);
  v.RVData().OnRVFPictureNeeded = [&](TCustomRVData&, const QString& aName, TCustomRVItemInfo* aItem, int aRow,
                                      int aCol, QByteArray& aData, QString& aFormat) {
    auto* table = dynamic_cast<TRVTableItemInfo*>(aItem);
    if (!aName.isEmpty() || !table || aRow != 0) return false;
    aData = png(aCol == 0 ? quad : stripes);
    aFormat = QStringLiteral("png");
    return true;
  };
  ASSERT_TRUE(RVLoadFromBytes(v.RVData(), RVSaveToBytes(src, rvfoSaveTextStyles | rvfoSaveParaStyles)));
  auto* loaded = static_cast<TRVTableItemInfo*>(v.RVData().GetItem(0));
  EXPECT_FALSE(loaded->Cell(0, 1)->BackgroundImageData.isEmpty());
  v.Format();
  QImage img = v.RenderDocument();
  const TRVParaLayout& para = *v.Layout().Root()->Paras[0];
  QPointF origin(v.LeftMargin + para.TableLeft, v.TopMargin + para.Top + para.ContentTop);
  QRectF c0 = para.Table->CellAt(0, 0)->Rect.translated(origin), c1 = para.Table->CellAt(0, 1)->Rect.translated(origin);
  auto at = [&](const QRectF& r, qreal fx, qreal fy) {
    return img.pixelColor(QPointF(r.left() + r.width() * fx, r.top() + r.height() * fy).toPoint());
  };
  EXPECT_EQ(at(c0, 0.25, 0.25), QColor(Qt::red));
  EXPECT_EQ(at(c0, 0.75, 0.25), QColor(Qt::green));
  EXPECT_EQ(at(c0, 0.25, 0.75), QColor(Qt::blue));
  EXPECT_EQ(at(c0, 0.75, 0.75), QColor(Qt::yellow));
  for (int x = 0; x < 40; ++x) {
    QPoint p(int(c1.left()) + x, int(c1.center().y()));
    EXPECT_EQ(img.pixelColor(p), x % 10 < 5 ? QColor(Qt::black) : QColor(Qt::white)) << x;
  }
}

// An item that shows the page being formatted (or the count of pages), as
// the program's page-number items do through their size hook.
struct TPageCounter {
  int Current = 0;
  int Total = 0;
};
class TPageNumberItem : public TRVLabelItemInfo {
 public:
  TPageNumberItem(TPageCounter& aCounter, bool aTotal)
      : TRVLabelItemInfo(-9330, 0, QString()), Counter(aCounter), ShowTotal(aTotal) {}
  TPageCounter& Counter;
  bool ShowTotal;
  bool SawReport = false, SawScreen = false;
  TRVItemPtr Clone() const override { return TRVItemPtr(new TPageNumberItem(*this)); }
  bool GetSize(TRVMeasureContext& aContext, TRVItemSize& aSize) override {
    (aContext.IsReportRendering() ? SawReport : SawScreen) = true;
    Text = QString::number(ShowTotal ? Counter.Total : Counter.Current + 1);
    QSizeF s = aContext.TextSize(Text, TextStyleNo);
    aSize.Width = int(std::ceil(s.width()));
    aSize.Height = int(std::ceil(s.height()));
    aSize.Descent = int(s.height()) - aContext.Ascent(TextStyleNo);
    return true;
  }
};

void AddPageLine(TCustomRVData& aData, TPageCounter& aCounter, int aPara) {
  aData.AddNL(QStringLiteral("Page "), 0, aPara);
  aData.AddItem(QString(), std::make_unique<TPageNumberItem>(aCounter, false));
  aData.GetItem(aData.ItemCount() - 1)->SetOption(rvioSameAsPrev, true);
  aData.AddNL(QStringLiteral(" of "), 0, -1);
  aData.AddItem(QString(), std::make_unique<TPageNumberItem>(aCounter, true));
  aData.GetItem(aData.ItemCount() - 1)->SetOption(rvioSameAsPrev, true);
}

// The generator's loop: the current page is 0 before the first page and
// one more after each formatted page; the total is the highest reached.
int FormatPass(TRVReportHelper& aHelper, TRVCanvas& aCanvas, int aWidth, int aHeight, TPageCounter& aCounter) {
  aHelper.Init(aCanvas, aWidth);
  aCounter.Current = 0;
  while (aHelper.FormatNextPage(aHeight)) {
    ++aCounter.Current;
    aCounter.Total = std::max(aCounter.Total, aCounter.Current);
  }
  return aHelper.PagesCount();
}

TEST(RichTextReport, PageNumberItemsAreAskedPerPage) {
  TPageCounter counter;
  TRVReportHelper body, header;
  for (int k = 0; k < 60; ++k) body.RichView().RVData().AddNL(Words(25, k), 0, 0);
  AddPageLine(body.RichView().RVData(), counter, 0);
  auto* bodyTotal = static_cast<TPageNumberItem*>(body.RichView().RVData().GetItem(body.RichView().RVData().ItemCount() - 1));
  AddPageLine(header.RichView().RVData(), counter, 0);
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter p(&img);
  TRVPainterCanvas canvas(p);
  int n = FormatPass(body, canvas, 400, 300, counter);
  ASSERT_GT(n, 3);
  EXPECT_EQ(bodyTotal->Text, QString::number(n - 1));  // the first pass counts as it goes
  EXPECT_EQ(FormatPass(body, canvas, 400, 300, counter), n);
  EXPECT_EQ(bodyTotal->Text, QString::number(n));
  EXPECT_TRUE(bodyTotal->SawReport);
  EXPECT_FALSE(bodyTotal->SawScreen);
  // The header, paginated as one unbounded page per body page.
  auto* pageItem = static_cast<TPageNumberItem*>(header.RichView().RVData().GetItem(1));
  auto* totalItem = static_cast<TPageNumberItem*>(header.RichView().RVData().GetItem(3));
  for (int page = 0; page < n; ++page) {
    counter.Current = page;
    header.Init(canvas, 400);
    while (header.FormatNextPage(INT_MAX)) {}
    EXPECT_EQ(header.PagesCount(), 1);
    EXPECT_EQ(pageItem->Text, QString::number(page + 1));
    EXPECT_EQ(totalItem->Text, QString::number(n));
  }
  // The same item in a plain view is not rendered for a report.
  TRichView screen;
  AddPageLine(screen.RVData(), counter, 0);
  screen.Format();
  EXPECT_TRUE(static_cast<TPageNumberItem*>(screen.RVData().GetItem(1))->SawScreen);
  EXPECT_FALSE(screen.RVData().IsShownForReport());
  EXPECT_TRUE(header.RichView().RVData().IsShownForReport());
  EXPECT_EQ(header.RichView().RVData().Owner(), &header.RichView());
}

TEST(RichTextReport, DrawsAtTheCanvasResolution) {
  TRVReportHelper h;
  TRVDocumentData& d = h.RichView().RVData();
  TRVTableItemInfo* t = AddTable(d, 1, 1, 0);
  t->Cell(0, 0)->Color = 0x0000FF;  // red
  t->Cell(0, 0)->BestHeight = 50;
  Paginate(h, 200, 200);
  const TRVParaLayout& para = *h.RichView().Layout().Root()->Paras[0];
  QPointF c = para.Table->CellAt(0, 0)->Rect.center() + QPointF(para.TableLeft, para.ContentTop);
  for (int ppi : {96, 192, 300}) {
    QImage img(ppi * 3, ppi * 3, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      TRVPainterCanvas canvas(p, ppi);
      h.DrawPageAt(ppi / 4, ppi / 4, 1, canvas, ppi * 2);
    }
    QPoint at = (c * ppi / 96.0 + QPointF(ppi / 4, ppi / 4)).toPoint();
    EXPECT_EQ(img.pixelColor(at), QColor(Qt::red)) << ppi;
  }
}

// ------------------------------------------------------------ generated report into a PDF

struct TReportFixture {
  int Title = 0, Note = 0, Link = 0, HeadingPara = 0;
  std::vector<int> TitleItems;       // the item of each topic's title
  std::vector<std::pair<int, QString>> Footnotes;  // note item, its text
  TRVTableItemInfo* Table = nullptr;
  int TableItem = -1;
};

TReportFixture BuildReport(TCustomRichView& v, int aTopics) {
  TReportFixture f;
  TRVStyle& s = v.Style();
  s.TextStyles[0].FontName = QStringLiteral("Liberation Sans");
  f.Title = AddText(s, QStringLiteral("Liberation Sans"), 16, fsBold);
  f.Note = AddText(s, QStringLiteral("Liberation Sans"), 8);
  s.TextStyles[f.Note].SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  f.Link = AddText(s, QStringLiteral("Liberation Sans"), 10, fsUnderline);
  s.TextStyles[f.Link].Jump = true;
  f.HeadingPara = AddKeepPara(s, rvpaoKeepWithNext);
  int body = AddKeepPara(s, rvpaoWidowOrphanControl);
  TRVDocumentData& d = v.RVData();
  for (int k = 0; k < aTopics; ++k) {
    const QString id = QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
    d.AddNL(QStringLiteral("Topic title %1").arg(id), f.Title, f.HeadingPara);
    f.TitleItems.push_back(d.ItemCount() - 1);
    d.SetCheckpointInfo(d.ItemCount() - 1, QString::number(k), QStringLiteral("_topic_T%1").arg(id), true);
    d.GetItem(d.ItemCount() - 1)->SetOption(rvioClearLeft, true);
    d.GetItem(d.ItemCount() - 1)->SetOption(rvioClearRight, true);
    if (k % 7 == 3) {
      TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("pic"), body, k % 2 ? TRVVAlign::rvvaLeft : TRVVAlign::rvvaRight);
      pic->GraphicData = Png(80, 60, QColor(0x40, 0x80, 0xC0));
      d.AddNL(Words(40, k), 0, -1);
    }
    d.AddNL(Words(30 + k % 5 * 12, k), 0, body);
    d.AddNL(QStringLiteral(" see topic %1").arg(k + 1), f.Link, -1);
    if (k % 5 == 2) {
      auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
      note->TextStyleNo = f.Note;
      auto ref = std::make_unique<TRVNoteReferenceItemInfo>();
      ref->TextStyleNo = f.Note;
      ref->ParaNo = 0;
      note->Document().AddItem(QString(), std::move(ref));
      QString text = QStringLiteral(" Footnote text %1").arg(id);
      note->Document().AddNL(text, 0, -1);
      note->ParaNo = -1;
      d.AddItem(QString(), std::move(note));
      f.Footnotes.push_back({d.ItemCount() - 1, text.trimmed()});
      d.AddNL(Words(10, k + 1), 0, -1);
    }
    if (k == aTopics / 2) {
      TRVTableItemInfo* t = AddTable(d, 131, 2, 0);
      t->HeadingRowCount = 1;
      t->Cell(0, 0)->SetItemText(0, QStringLiteral("Heading column A"));
      t->Cell(0, 1)->SetItemText(0, QStringLiteral("Heading column B"));
      for (int r = 1; r < 131; ++r) {
        t->Cell(r, 0)->SetItemText(0, QStringLiteral("Row %1").arg(r));
        t->Cell(r, 1)->SetItemText(0, Words(3 + r % 3, r));
      }
      t->Cell(7, 1)->AddNL(QStringLiteral(" a link in a cell"), f.Link, -1);
      f.Table = t;
      f.TableItem = d.ItemCount() - 1;
    }
  }
  d.Normalize();
  return f;
}

QString PdfText(const QString& aPdf, int aPage) {
  auto r = xqvtest::runProcess(QStringLiteral("pdftotext"),
                               {QStringLiteral("-f"), QString::number(aPage), QStringLiteral("-l"),
                                QString::number(aPage), aPdf, QStringLiteral("-")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  // Lines broken inside names are joined again.
  return QString::fromUtf8(r.out).simplified();
}

bool HavePoppler() {
  bool have = xqvtest::haveTool(QStringLiteral("pdftotext")) && xqvtest::haveTool(QStringLiteral("pdfinfo"));
  if (!have && qEnvironmentVariable("CI") == QLatin1String("true")) ADD_FAILURE() << "poppler-utils is missing";
  return have;
}

TEST(RichTextReport, GeneratedReportPrintedToPdf) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo are missing";
  TRVReportHelper body, header;
  TPageCounter counter;
  TReportFixture f = BuildReport(body.RichView(), 200);
  AddPageLine(header.RichView().RVData(), counter, 0);
  ASSERT_EQ(body.RichView().RVData().ItemCount() > 0, true);
  TRVDocumentData& d = body.RichView().RVData();
  // Topic titles and footnotes after normalisation.
  f.TitleItems.clear();
  f.Footnotes.clear();
  for (int i = 0; i < d.ItemCount(); ++i) {
    if (const TRVCheckpoint* cp = d.GetItemCheckpoint(i); cp && cp->Name.startsWith(QLatin1String("_topic_")))
      f.TitleItems.push_back(i);
    if (auto* n = dynamic_cast<TRVNoteItemInfo*>(d.GetItem(i)))
      f.Footnotes.push_back({i, n->Document().GetItemText(n->Document().ItemCount() - 1).trimmed()});
    if (auto* t = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i))) f.Table = t;
  }
  ASSERT_EQ(f.TitleItems.size(), 200u);
  ASSERT_EQ(f.Footnotes.size(), 40u);
  ASSERT_NE(f.Table, nullptr);

  // A4 with 0.75 inch margins, at the writer's resolution.
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("report.pdf"));
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setResolution(600);
  const int ppi = writer.resolution();
  auto px = [&](int a96) { return a96 * ppi / 96; };
  const int margin = 72, pageW = 794, pageH = 1123;
  const int bodyW = px(pageW - 2 * margin), bodyH = px(pageH - 2 * margin);
  QPainter painter(&writer);
  int pages = 0;
  {
    TRVPainterCanvas canvas(painter, ppi);
    pages = FormatPass(body, canvas, bodyW, bodyH, counter);
    ASSERT_EQ(FormatPass(body, canvas, bodyW, bodyH, counter), pages);
  }
  ASSERT_GT(pages, 5);
  // Every link item is reported on the page where it starts, cells included
  // (and on the next one too when it wraps there).
  using TLink = std::pair<const TCustomRVData*, int>;
  std::map<int, std::set<TLink>> linksExpected, linksDrawn;
  d.IterateForward([&](TCustomRVData& aData, int aItemNo) {
    if (aData.GetItemStyle(aItemNo) == f.Link) linksExpected[body.GetPageNo(aData, aItemNo, 1) - 1].insert({&aData, aItemNo});
    return true;
  });
  body.OnDrawHyperlink = [&](TRVReportHelper&, TCustomRVData& aData, int aItemNo, const QRect& aRect) {
    EXPECT_EQ(aData.GetItemStyle(aItemNo), f.Link);
    EXPECT_TRUE(QRect(0, 0, bodyW, bodyH).contains(aRect)) << aRect.top();
    linksDrawn[counter.Current].insert({&aData, aItemNo});
  };
  std::map<QString, int> drawnOn;
  body.OnDrawCheckpoint = [&](TRVReportHelper&, TCustomRVData& aData, int aItemNo, int aX, int aY) {
    EXPECT_GE(aY, 0);
    EXPECT_LT(aY, bodyH);
    EXPECT_GE(aX, 0);
    drawnOn[aData.GetItemCheckpoint(aItemNo)->Name] = counter.Current;
  };
  for (int page = 0; page < pages; ++page) {
    if (page > 0) writer.newPage();
    counter.Current = page;
    TRVPainterCanvas canvas(painter, ppi);
    header.Init(canvas, bodyW);
    while (header.FormatNextPage(INT_MAX)) {}
    header.DrawPageAt(px(margin), px(24), 1, canvas, px(40));
    body.DrawPageAt(px(margin), px(margin), page + 1, canvas, bodyH);
  }
  painter.end();

  auto info = xqvtest::runProcess(QStringLiteral("pdfinfo"), {path});
  ASSERT_EQ(info.exitCode, 0) << info.err.constData();
  EXPECT_TRUE(QString::fromUtf8(info.out).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))))
      << info.out.constData();
  std::vector<QString> text(size_t(pages) + 1);
  for (int page = 1; page <= pages; ++page) {
    text[size_t(page)] = PdfText(path, page);
    EXPECT_TRUE(text[size_t(page)].contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
  }
  for (int k = 0; k < 200; ++k) {
    int item = f.TitleItems[size_t(k)];
    int page = body.GetPageNo(d, item, 1);
    const QString title = d.GetItemText(item);
    const QString name = d.GetItemCheckpoint(item)->Name;
    ASSERT_GE(page, 1) << title.toStdString();
    EXPECT_TRUE(text[size_t(page)].contains(title)) << title.toStdString() << " on page " << page;
    EXPECT_EQ(drawnOn[name], page - 1) << name.toStdString();
  }
  for (const auto& [page, links] : linksExpected)
    for (const TLink& l : links) EXPECT_TRUE(linksDrawn[page].count(l)) << page;
  for (const auto& [item, note] : f.Footnotes) {
    int page = body.GetPageNo(d, item, 0);
    ASSERT_GE(page, 1);
    EXPECT_TRUE(text[size_t(page)].contains(note)) << note.toStdString() << " on page " << page;
  }
  int first = body.GetPageNo(*f.Table->Cell(1, 0), 0, 1), last = body.GetPageNo(*f.Table->Cell(130, 0), 0, 1);
  EXPECT_GE(last - first, 2);
  for (int page = first; page <= last; ++page)
    EXPECT_TRUE(text[size_t(page)].contains(QStringLiteral("Heading column A"))) << page;
}

}  // namespace

// Every checkpoint and link aHelper draws, with its place, into aMarks.
void NoteMarks(TRVReportHelper& aHelper, std::vector<QString>& aMarks) {
  aHelper.OnDrawCheckpoint = [&aMarks](TRVReportHelper&, TCustomRVData& aData, int aItemNo, int aX, int aY) {
    aMarks.push_back(QStringLiteral("%1 %2 %3").arg(aData.GetItemCheckpoint(aItemNo)->Name).arg(aX).arg(aY));
  };
  aHelper.OnDrawHyperlink = [&aMarks](TRVReportHelper&, TCustomRVData& aData, int aItemNo, const QRect& aRect) {
    aMarks.push_back(QStringLiteral("%1 %2,%3").arg(aData.GetItemText(aItemNo)).arg(aRect.left()).arg(aRect.top()));
  };
}

// Page aPage of aHelper drawn on a white aWidth x aHeight image, and the
// marks (see NoteMarks) it drew.
std::pair<QImage, std::vector<QString>> DrawnPage(TRVReportHelper& aHelper, int aPage, int aWidth, int aHeight,
                                                  std::vector<QString>& aMarks) {
  aMarks.clear();
  QImage image(aWidth, aHeight, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  TRVPainterCanvas canvas(p);
  aHelper.DrawPageAt(0, 0, aPage, canvas, aHeight);
  return std::make_pair(image, aMarks);
}

// Two endnotes referred to from the first paragraph: the body items that
// refer to them are long gone when a last pagination that drops its drawn
// items draws the endnotes after the body.
void PrependEndnotes(TRVDocumentData& d) {
  TRVItemList rest = d.TakeItems(0, d.ItemCount(), false);
  d.AddNL(QStringLiteral("See the endnotes"), 0, 0);
  for (int k = 0; k < 2; ++k) {
    auto note = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
    note->Document().AddNL(Words(60, 50 + k), 0, 0);
    note->ParaNo = -1;
    d.AddItem(QString(), std::move(note));
  }
  d.InsertItems(d.ItemCount(), std::move(rest));
}

// A report laid out incrementally, each page drawn as soon as it is made and
// the layout above the next page let go of (and, for a last pagination, the
// document's items above it too), makes the same pages, draws each the same
// and reports the same checkpoints and links (also without drawing) as one
// laid out whole (floats, footnotes, endnotes, a table whose heading row
// repeats over several pages).
TEST(RichTextReport, IncrementalLayoutReleasedBehindThePages) {
  for (const bool dropItems : {false, true}) {
    SCOPED_TRACE(dropItems ? "items dropped" : "items kept");
    TRVReportHelper whole, incremental;
    BuildReport(whole.RichView(), 700);
    BuildReport(incremental.RichView(), 700);
    PrependEndnotes(whole.RichView().RVData());
    PrependEndnotes(incremental.RichView().RVData());
    const int items = whole.RichView().RVData().ItemCount();
    const int w = 400, h = 300;
    const int pages = Paginate(whole, w, h);
    ASSERT_GT(pages, 40);
    const size_t paras = whole.RichView().Layout().Root()->Paras.size();
    ASSERT_GT(paras, 1024u);
    std::vector<QString> marks;
    NoteMarks(whole, marks);
    NoteMarks(incremental, marks);
    auto draw = [&](TRVReportHelper& aHelper, int aPage) { return DrawnPage(aHelper, aPage, w, h, marks); };
    QImage img(1, 1, QImage::Format_ARGB32);
    QPainter painter(&img);
    TRVPainterCanvas canvas(painter);
    incremental.InitIncremental(canvas, w);
    size_t most = 0;
    for (int page = 1; page <= pages; ++page) {
      ASSERT_TRUE(incremental.FormatNextPage(h)) << page;
      marks.clear();
      incremental.ReportPageMarks(page);
      const std::vector<QString> reported = marks;
      const auto a = draw(whole, page), b = draw(incremental, page);
      EXPECT_EQ(b.second, a.second) << page;
      EXPECT_EQ(reported, a.second) << page;
      EXPECT_TRUE(a.first == b.first) << page;
      most = std::max(most, incremental.RichView().Layout().Root()->Paras.size());
      incremental.ReleaseFormattedPages(dropItems);
    }
    EXPECT_FALSE(incremental.FormatNextPage(h));
    EXPECT_TRUE(incremental.Finished());
    EXPECT_EQ(incremental.PagesCount(), pages);
    EXPECT_LT(most, paras * 3 / 4) << "the whole layout was held";
    TRVDocumentData& d = incremental.RichView().RVData();
    if (dropItems) {
      EXPECT_LT(d.ItemCount(), items / 2) << "the drawn items were kept";
      continue;
    }
    // What the released pages showed has no page any more; the last page's
    // items still have theirs.
    EXPECT_EQ(d.ItemCount(), items);
    EXPECT_EQ(incremental.GetPageNo(d, 0, 0), -1);
    EXPECT_EQ(incremental.GetPageNo(d, d.ItemCount() - 1, 0), pages);
  }
}

// Numbered steps of one list before every 40th topic title, and an endnote
// at the end of the document: numbering and endnotes that run over the
// whole document.
void AddStepsAndLastEndnote(TRVDocumentData& d) {
  TRVListInfo list;
  TRVListLevel* level = list.AddLevel();
  level->ListType = TRVListType::rvlstDecimal;
  level->FormatString = QStringLiteral("%0:s.");
  level->LeftIndent = 24;
  const int listNo = d.Style().ListStyles.Add(list);
  TRVItemList items = d.TakeItems(0, d.ItemCount(), false);
  int titles = 0;
  for (TRVItemPtr& item : items) {
    const TRVCheckpoint* cp = item->Checkpoint.get();
    if (cp && cp->Name.startsWith(QLatin1String("_topic_")) && titles++ % 40 == 0) {
      auto marker = std::make_unique<TRVMarkerItemInfo>();
      marker->ListNo = listNo;
      marker->ParaNo = 0;
      d.AddItem(QString(), std::move(marker));
      d.AddNL(QStringLiteral("Step before title %1").arg(titles), 0, -1);
    }
    d.InsertItem(d.ItemCount(), std::move(item));
  }
  d.AddNL(QStringLiteral("The last words refer to an endnote"), 0, 0);
  auto note = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
  note->Document().AddNL(QStringLiteral("The endnote of the last part"), 0, 0);
  note->ParaNo = -1;
  d.AddItem(QString(), std::move(note));
}

// A document handed over a part at a time (each part asked for when the
// pages need more) makes the same pages, drawn the same, with the same
// checkpoints and links, as the whole document: list numbers and note
// numbers count on across the parts and every part's endnotes follow the
// body.
TEST(RichTextReport, DocumentInPartsPaginatesAsWhole) {
  TRVReportHelper whole, parts;
  for (TRVReportHelper* h : {&whole, &parts}) {
    BuildReport(h->RichView(), 300);
    PrependEndnotes(h->RichView().RVData());
    AddStepsAndLastEndnote(h->RichView().RVData());
  }
  TRVDocumentData& d = parts.RichView().RVData();
  TRVItemList pending = d.TakeItems(0, d.ItemCount(), false);
  size_t next = 0;
  int asked = 0;
  parts.OnNeedItems = [&](TRVDocumentData& aDoc) {
    ++asked;
    if (next >= pending.size()) return false;
    // About 60 items, up to the start of a paragraph.
    TRVItemList part;
    do part.push_back(std::move(pending[next++]));
    while (next < pending.size() && (part.size() < 60 || (pending[next]->ItemOptions & rvioSameAsPrev)));
    aDoc.InsertItems(aDoc.ItemCount(), std::move(part));
    return true;
  };
  const int w = 400, h = 300;
  const int pages = Paginate(whole, w, h);
  ASSERT_GT(pages, 20);
  std::vector<QString> marks;
  NoteMarks(whole, marks);
  NoteMarks(parts, marks);
  auto draw = [&](TRVReportHelper& aHelper, int aPage) { return DrawnPage(aHelper, aPage, w, h, marks); };
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter painter(&img);
  TRVPainterCanvas canvas(painter);
  parts.InitIncremental(canvas, w);
  for (int page = 1; page <= pages; ++page) {
    ASSERT_TRUE(parts.FormatNextPage(h)) << page;
    const auto a = draw(whole, page), b = draw(parts, page);
    EXPECT_EQ(b.second, a.second) << page;
    EXPECT_TRUE(a.first == b.first) << page;
    parts.ReleaseFormattedPages(true);
  }
  EXPECT_FALSE(parts.FormatNextPage(h));
  EXPECT_EQ(parts.PagesCount(), pages);
  EXPECT_GE(asked, 10) << "the parts were not asked for one by one";
  EXPECT_EQ(next, pending.size());
  // The numbers the whole document shows, as a check on the case itself.
  const std::vector<TRVNoteItemInfo*> notes = whole.RichView().RVData().GetNotes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back()->StyleNo, rvsEndnote);
  EXPECT_EQ(notes.back()->Counter, 3);
}

// ------------------------------------------------------------ page edges, nested tables, footnotes per page

namespace {

// What each page (from 1) reports of its checkpoints (name, y on the page)
// and of its links (text, box on the page), without drawing.
struct TPageMarks {
  std::map<int, std::vector<std::pair<QString, int>>> Checkpoints;
  std::map<int, std::vector<std::pair<QString, QRect>>> Links;
};
TPageMarks MarksPerPage(TRVReportHelper& aHelper) {
  TPageMarks m;
  int page = 0;
  aHelper.OnDrawCheckpoint = [&](TRVReportHelper&, TCustomRVData& d, int i, int, int y) {
    m.Checkpoints[page].push_back({d.GetItemCheckpoint(i)->Name, y});
  };
  aHelper.OnDrawHyperlink = [&](TRVReportHelper&, TCustomRVData& d, int i, const QRect& r) {
    m.Links[page].push_back({d.GetItemText(i), r});
  };
  for (page = 1; page <= aHelper.PagesCount(); ++page) aHelper.ReportPageMarks(page);
  aHelper.OnDrawCheckpoint = nullptr;
  aHelper.OnDrawHyperlink = nullptr;
  return m;
}

// The text a page draws, run after run.
class TTextCanvas : public TRVBlankCanvas {
 public:
  QString Text;
  bool WantsTextPositions() const override { return true; }
  void DrawGlyphRun(const QPointF&, const QGlyphRun&, const QColor&, const QString& aText,
                    const std::vector<qreal>&) override {
    Text += aText + QLatin1Char('|');
  }
  void DrawText(const QRectF&, int, const QString& aText, const QFont&, const QColor&) override {
    Text += aText + QLatin1Char('|');
  }
};

int AddLinkStyle(TRVStyle& s) {
  int link = AddText(s, QStringLiteral("Liberation Sans"), 10, fsUnderline);
  s.TextStyles[link].Jump = true;
  return link;
}

}  // namespace

// A page that a paragraph starts drops the paragraph's space before, except
// the first page and a page the author's page break starts; the space after
// a page's last paragraph may run past its foot, so it never pushes that
// paragraph to the next page, and every page is filled as far as the lines
// themselves allow.
TEST(RichTextReport, SpaceBeforeAndAfterAtThePageEdges) {
  const int before = 30, after = 40, h = 300;
  TRVReportHelper helper;
  TRVDocumentData& d = helper.RichView().RVData();
  TRVStyle& s = helper.RichView().Style();
  const int para = AddPara(s, TRVAlignment::rvaLeft);
  s.ParaStyles[para].SpaceBefore = before;
  s.ParaStyles[para].SpaceAfter = after;
  std::set<QString> authorBreaks;
  for (int k = 0; k < 60; ++k) {
    d.AddNL(QStringLiteral("Paragraph %1").arg(k), 0, para);
    const QString name = QStringLiteral("p%1").arg(k);
    d.SetCheckpointInfo(k, QString(), name, false);
    if (k % 13 == 6) {
      d.GetItem(k)->SetOption(rvioPageBreakBefore, true);
      authorBreaks.insert(name);
    }
  }
  const int pages = Paginate(helper, 400, h);
  ASSERT_GT(pages, 10);
  const TPageMarks marks = MarksPerPage(helper);
  const TRVLayout& layout = helper.RichView().Layout();
  int overrun = 0;
  for (int page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    const auto& cps = marks.Checkpoints.at(page);
    ASSERT_FALSE(cps.empty());
    const auto& [first, y] = cps.front();
    const bool kept = page == 1 || authorBreaks.count(first);
    EXPECT_EQ(y, kept ? before : 0) << qPrintable(first);
    // The page's top in the layout, and where its lines and the next
    // page's first line end below it.
    const int k0 = first.mid(1).toInt(), kLast = cps.back().first.mid(1).toInt();
    const qreal top = layout.CaretRect(d, k0, 0).top() - y;
    const qreal bottom = layout.CaretRect(d, kLast, 0).bottom() - top;
    EXPECT_LE(bottom, h);
    overrun += bottom + after > h;
    if (page < pages && !authorBreaks.count(QStringLiteral("p%1").arg(kLast + 1)))
      EXPECT_GT(layout.CaretRect(d, kLast + 1, 0).bottom() - top, h) << "the page could hold one more line";
  }
  EXPECT_GT(overrun, 0) << "no page's last space after runs past its foot: the fixture does not test the rule";
}

// Nested tables split across pages between their rows, like top-level
// ones, at every depth: no row is cut or lost, and a page that goes on with
// the innermost table repeats the heading row of every table around it
// (and its own) above the rows it continues with.
TEST(RichTextReport, NestedTablesSplitAtRowsWithHeadingsRepeated) {
  for (const int levels : {2, 4}) {
    SCOPED_TRACE(levels);
    TRVReportHelper helper;
    TRVDocumentData& d = helper.RichView().RVData();
    const int link = AddLinkStyle(helper.RichView().Style());
    d.AddNL(QStringLiteral("Before the tables"), 0, 0);
    TCustomRVData* where = &d;
    const int rows = 60;
    for (int level = 0; level < levels; ++level) {
      const bool innermost = level == levels - 1;
      TRVTableItemInfo* t = AddTable(*where, innermost ? rows + 1 : 2, 2, -100);
      t->HeadingRowCount = 1;
      // The second column narrow, so that the innermost rows are one line.
      for (int r = 0; r < t->RowCount(); ++r) t->Cell(r, 1)->BestWidth = 60;
      t->Cell(0, 0)->SetItemText(0, QStringLiteral("Head %1").arg(level));
      t->Cell(0, 0)->GetItem(0)->StyleNo = link;
      if (innermost) {
        for (int r = 1; r <= rows; ++r) {
          t->Cell(r, 0)->SetItemText(0, QStringLiteral("Row %1").arg(r));
          t->Cell(r, 0)->GetItem(0)->StyleNo = link;
        }
      } else {
        t->Cell(1, 1)->SetItemText(0, Words(3, level));
        where = t->Cell(1, 0);
      }
    }
    d.AddNL(QStringLiteral("After the tables"), 0, 0);
    d.Normalize();
    const int h = 300;
    const int pages = Paginate(helper, 500, h);
    ASSERT_GT(pages, 3);
    const TPageMarks marks = MarksPerPage(helper);
    std::map<int, int> pageOfRow;
    for (const auto& [page, links] : marks.Links) {
      int firstRowTop = INT_MAX;
      std::map<int, int> headTop;  // level -> top of its repeated heading
      for (const auto& [text, r] : links) {
        EXPECT_LE(r.bottom(), h) << page << " " << qPrintable(text) << " is cut at the foot";
        if (text.startsWith(QLatin1String("Row "))) {
          const int row = text.mid(4).toInt();
          EXPECT_FALSE(pageOfRow.count(row)) << "row " << row << " is shown twice";
          pageOfRow[row] = page;
          firstRowTop = std::min(firstRowTop, r.top());
        } else {
          headTop[text.mid(5).toInt()] = r.top();
        }
      }
      if (firstRowTop == INT_MAX || (pageOfRow.count(1) && pageOfRow[1] == page)) continue;
      // A page going on with the innermost table.
      for (int level = 0; level < levels; ++level) {
        ASSERT_TRUE(headTop.count(level)) << "page " << page << " does not repeat the heading of level " << level;
        EXPECT_LT(headTop[level], firstRowTop) << page;
      }
      for (int level = 1; level < levels; ++level) EXPECT_GT(headTop[level], headTop[level - 1]) << page;
      // The repeated headings carry no text of the cells beside them, which
      // a PDF reader would find, select and copy though nothing shows it.
      TTextCanvas drawn;
      helper.DrawPageAt(0, 0, page, drawn, h);
      for (int level = 0; level + 1 < levels; ++level)
        for (const QString& word : Words(3, level).split(QLatin1Char(' '), Qt::SkipEmptyParts))
          EXPECT_FALSE(drawn.Text.contains(word)) << page << ": " << qPrintable(drawn.Text);
    }
    ASSERT_EQ(int(pageOfRow.size()), rows) << "rows are lost";
    for (int r = 2; r <= rows; ++r) EXPECT_GE(pageOfRow[r], pageOfRow[r - 1]) << r;
    EXPECT_GT(pageOfRow[rows], pageOfRow[1] + 1);
  }
}

// A row taller than a page that is not to be split (kept together, in a
// table whose rows do not split, a nested table's row kept together) is
// split between the lines of its cells all the same, losing no line.
TEST(RichTextReport, RowTallerThanAPageSplitsInsideItsCells) {
  struct TCase {
    const char* Name;
    std::function<TCustomRVData*(TRVDocumentData&)> Build;  // answers the cell of the long text
  };
  const std::vector<TCase> cases = {
      {"row kept together",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* t = AddTable(d, 2, 2, -100);
         t->Row(0).KeepTogether = true;
         return t->Cell(0, 0);
       }},
      {"table whose rows do not split",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* t = AddTable(d, 2, 2, -100);
         t->PrintOptions &= ~quint8(rvtoRowsSplit);
         return t->Cell(0, 1);
       }},
      {"nested row kept together",
       [](TRVDocumentData& d) {
         TRVTableItemInfo* outer = AddTable(d, 1, 2, -100);
         TRVTableItemInfo* inner = AddTable(*outer->Cell(0, 0), 2, 1, -100);
         inner->Row(1).KeepTogether = true;
         return inner->Cell(1, 0);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVReportHelper helper;
    TRVDocumentData& d = helper.RichView().RVData();
    const int link = AddLinkStyle(helper.RichView().Style());
    d.AddNL(QStringLiteral("Before"), 0, 0);
    TCustomRVData* cell = c.Build(d);
    cell->SetItemText(0, Words(400, 3));
    cell->GetItem(0)->StyleNo = link;
    d.AddNL(QStringLiteral("After"), 0, 0);
    d.Normalize();
    const int h = 300;
    Paginate(helper, 400, h);
    const TRVDataLayout* cellLayout = helper.RichView().Layout().LayoutOf(*cell);
    ASSERT_TRUE(cellLayout);
    const size_t lines = cellLayout->Paras.front()->Lines.size();
    ASSERT_GT(lines * 12, size_t(2 * h)) << "the row is not taller than a page";
    size_t shown = 0;
    std::set<int> pages;
    for (const auto& [page, links] : MarksPerPage(helper).Links)
      for (const auto& [text, r] : links) {
        ++shown;
        pages.insert(page);
        EXPECT_LE(r.bottom(), h) << page;
      }
    EXPECT_EQ(shown, lines);
    EXPECT_GE(pages.size(), 2u);
  }
}

// With FootnotePageReset the footnotes of every page are numbered from 1
// in the order of their references, whatever the pagination (pages of
// another height, pages made one after the other): each page's numbers
// are those it draws in the text and at its foot.
namespace {

// Forty paragraphs of different lengths, each with a footnote "Note k".
void AddNotedParagraphs(TRVDocumentData& d) {
  for (int k = 0; k < 40; ++k) {
    d.AddNL(Words(20 + k % 4 * 10, k), 0, 0);
    auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
    auto ref = std::make_unique<TRVNoteReferenceItemInfo>();
    ref->ParaNo = 0;
    note->Document().AddItem(QString(), std::move(ref));
    note->Document().AddNL(QStringLiteral(" Note %1").arg(k), 0, -1);
    note->ParaNo = -1;
    d.AddItem(QString(), std::move(note));
  }
  d.Normalize();
}

}  // namespace

TEST(RichTextReport, FootnotesNumberedPerPage) {
  TRVReportHelper helper;
  TRVDocumentData& d = helper.RichView().RVData();
  AddNotedParagraphs(d);
  auto numbersPerPage = [&](int aPage) {
    std::vector<int> numbers;
    for (TRVNoteItemInfo* n : d.GetNotes())
      if (helper.GetPageNo(n->Document(), 1, 1) == aPage) numbers.push_back(n->Counter);
    return numbers;
  };
  auto expectFromOne = [](const std::vector<int>& aNumbers, int aPage) {
    for (size_t i = 0; i < aNumbers.size(); ++i) EXPECT_EQ(aNumbers[i], int(i) + 1) << "page " << aPage;
  };
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset);
    helper.RichView().Style().FootnotePageReset = reset;
    for (const int h : {300, 220}) {
      const int pages = Paginate(helper, 400, h);
      ASSERT_GE(pages, 3);
      int notesSeen = 0, pagesWithSeveral = 0;
      for (int page = 1; page <= pages; ++page) {
        const std::vector<int> numbers = numbersPerPage(page);
        pagesWithSeveral += numbers.size() > 1;
        if (reset) {
          expectFromOne(numbers, page);
        } else {
          for (int n : numbers) EXPECT_EQ(n, ++notesSeen);
        }
      }
      EXPECT_GE(pagesWithSeveral, 3);
    }
  }
  // Made and drawn one page after the other, as the PDF build does.
  QImage img(1, 1, QImage::Format_ARGB32);
  QPainter painter(&img);
  TRVPainterCanvas canvas(painter);
  helper.InitIncremental(canvas, 400);
  for (int page = 1; helper.FormatNextPage(250); ++page) expectFromOne(numbersPerPage(page), page);

}

// Printed with FootnotePageReset: every page's foot lists its notes from 1,
// in the order of their references, and the text shows the same numbers.
TEST(RichTextReport, FootnotesNumberedPerPagePrinted) {
  if (!HavePoppler()) GTEST_SKIP() << "pdftotext and pdfinfo are missing";
  TRVReportHelper helper;
  AddNotedParagraphs(helper.RichView().RVData());
  helper.RichView().Style().FootnotePageReset = true;
  xqvtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("notes.pdf"));
  int pages = 0;
  {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    const int ppi = writer.resolution();
    QPainter pdf(&writer);
    TRVPainterCanvas pc(pdf, ppi);
    const int w = 300 * ppi / 96, h = 330 * ppi / 96;
    helper.InitIncremental(pc, w);
    for (; helper.FormatNextPage(h); ++pages) {
      if (pages > 0) writer.newPage();
      helper.DrawPageAt(20, 20, pages + 1, pc, h);
    }
  }
  ASSERT_GE(pages, 3);
  static const QRegularExpression foot(QStringLiteral("(\\d+) Note (\\d+)"));
  int seen = 0;
  for (int page = 1; page <= pages; ++page) {
    const QString text = PdfText(path, page);
    int expected = 0;
    for (auto it = foot.globalMatch(text); it.hasNext();) {
      const auto m = it.next();
      EXPECT_EQ(m.captured(1).toInt(), ++expected) << "page " << page << ": " << text.toStdString();
      EXPECT_EQ(m.captured(2).toInt(), seen++) << "page " << page;
    }
  }
  EXPECT_EQ(seen, 40);
}
