// The keywords report as a real window on an X server of the test's own:
// xdotool clicks a keyword, and the list below shows its topics on the
// screen.
#include "AnalyzerFixture.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Frame.Analyzer.Keywords.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_TopicsKeywords.h"

using namespace analyzertest;

namespace {

// The share of pixels that differ from the most common colour.
double Busy(const QImage& anImage) {
  // QHash starts a missing key at zero, so the first pixel of a colour counts as one. With 90 of
  // 100 pixels in one colour the result is 1 - 90/100 = 0.1; a plain image gives 0.
  QHash<QRgb, int> counts;
  for (int y = 0; y < anImage.height(); ++y)
    for (int x = 0; x < anImage.width(); ++x) ++counts[anImage.pixel(x, y)];
  int most = 0;
  for (int n : counts) most = std::max(most, n);
  const int all = anImage.width() * anImage.height();
  // A null or empty image has no pixels and counts as plain, which also avoids dividing by zero.
  return all == 0 ? 0 : 1.0 - double(most) / all;
}

class AnalyzerReportsXvfb : public TAnalyzerFixture {};

TEST_F(AnalyzerReportsXvfb, ClickingAKeywordShowsItsTopicsBelow) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const QString a = NewTopic(QStringLiteral("First topic"));
  const QString b = NewTopic(QStringLiteral("Second topic"));
  const QString k = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(k, QStringLiteral("shared"));
  ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(a, k));
  ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(b, k));
  TXqvForm host;
  host.resize(600, 400);
  auto* frame = new TfrmAnalyzerKeywods();
  frame->SetupAndShowFrame(&host, alClient, clNone);
  host.move(20, 20);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  TXqvAnalyzer an;
  // The reporter is tied to the analyzer before Analyze runs, so that pass can fill its list.
  TXqvAnalyzerReporterKeywords keywords(&an);
  ASSERT_TRUE(an.Analyze());
  TXqvFrameAnalyzerKeywordsOptions o;
  o.ShowFilters = o.ShowSecondLevelGrid = true;
  frame->ShowResults(keywords.KeywordsList(), o);
  QTest::qWait(100);
  TXqvGridView* detail = frame->GridView2();
  ASSERT_TRUE(detail->isVisible());
  // The grid need not be blank before the click, so the later grab is compared with this value and
  // not with zero.
  const double before = Busy(detail->grab().toImage());
  TXqvGridView* g = frame->GridView();
  // Row 0 is the one keyword created above. visualRect answers in viewport coordinates, so the
  // viewport, not the view, maps the centre to the screen.
  const QRect r = g->visualRect(g->model()->index(0, TfrmAnalyzerKeywods::grdKeywordsColCaption));
  ASSERT_TRUE(r.isValid());
  EXPECT_TRUE(xqvtest::XdoClick(g->viewport()->mapToGlobal(r.center())));
  // The click comes in through the X server, so the event loop has to run before the second model
  // is read.
  QTest::qWait(300);
  ASSERT_EQ(frame->Model2()->rowCount(), 2);
  EXPECT_GT(Busy(detail->grab().toImage()), before) << "the topics show";
  EXPECT_GT(Busy(xqvtest::GrabWindow(&host)), 0.0);
}

}  // namespace
