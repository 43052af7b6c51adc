// The merge dialog and the hyperlinks report frame as real windows on an X
// server of the test's own: what they show is grabbed from the screen, and
// xdotool clicks a list entry and the merge button, and double-clicks a
// report row.
#include "AnalyzerFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "Xqv.Cli.Analyzer.Reporters.h"
#include "Xqv.Cli.Forms.Analyzer.Merge.h"
#include "Xqv.Cli.Frame.Analyzer.Hyperlinks.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_UI.h"

using namespace analyzertest;

namespace {

// The share of pixels that differ from the most common colour: a window
// that painted its content is far from uniform.
double Busy(const QImage& anImage) {
  // Counts the pixels of each colour and takes the largest group as background. With 10000 pixels
  // of which 9000 share a colour the result is 1 - 0.9 = 0.1; a single colour gives 0.
  QHash<QRgb, int> counts;
  for (int y = 0; y < anImage.height(); ++y)
    for (int x = 0; x < anImage.width(); ++x) ++counts[anImage.pixel(x, y)];
  int most = 0;
  for (int n : counts) most = std::max(most, n);
  const int all = anImage.width() * anImage.height();
  // An image without pixels gives 0 instead of a division by zero; the cast keeps the quotient
  // from being cut to an integer.
  return all == 0 ? 0 : 1.0 - double(most) / all;
}

// In screen coordinates, which the xdotool helpers expect.
QPoint Centre(QWidget* aWidget) { return aWidget->mapToGlobal(aWidget->rect().center()); }

class AnalyzerXvfb : public TAnalyzerFixture {};

TEST_F(AnalyzerXvfb, TheMergeDialogIsDrivenByTheMouse) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const QString a = NewItem(QStringLiteral("Alpha"), xlkPicture);
  const QString b = NewItem(QStringLiteral("Beta"), xlkPicture);
  TDoc d;
  d.Picture(a).Picture(b);
  const QString topic = NewTopic(QStringLiteral("T"), &d);
  Dialogs->Then(Pressed(mrOk));
  TwinAnalyzerMerge w;
  bool shown = false;
  // Runs inside the modal loop of MergeLibraryItems below, which does not return until the dialog
  // closes, so it is set up first.
  QTimer::singleShot(0, &w, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage shot = xqvtest::GrabWindow(&w);
    EXPECT_GT(Busy(shot), 0.05) << "the dialog painted its header, list and buttons";
    QTreeWidgetItem* beta = w.tvItems->topLevelItem(1);
    ASSERT_EQ(beta->text(0), QStringLiteral("Beta"));
    // visualItemRect is relative to the viewport, not to the tree widget, so the point is mapped
    // from the viewport.
    const QRect r = w.tvItems->visualItemRect(beta);
    EXPECT_TRUE(xqvtest::XdoClick(w.tvItems->viewport()->mapToGlobal(QPoint(r.left() + 60, r.center().y()))));
    QTest::qWait(100);
    EXPECT_EQ(beta->checkState(0), Qt::Checked) << "clicking an entry chooses it";
    // Tells the code after the modal call that the steps above were reached and not cut short by
    // an ASSERT, which would leave just the lambda.
    shown = true;
    EXPECT_TRUE(xqvtest::XdoClick(Centre(w.btnMerge)));
    QTest::qWait(200);
    // Closes a dialog the click did not close, so that the call returns and its result fails the
    // check instead of hanging.
    if (w.isVisible()) w.reject();
  });
  EXPECT_EQ(w.MergeLibraryItems({a, b}), mrOk);
  EXPECT_TRUE(shown);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(a), -1);
  SaveAndReopen();
  auto stored = Stored(topic);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->GetItemText(0), b);
  EXPECT_EQ(stored->GetItemText(1), b);
}

TEST_F(AnalyzerXvfb, ADoubleClickOnAReportRowOpensItsTopic) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TDoc d;
  d.Text(QStringLiteral("Go ")).LinkText(QStringLiteral("there"), QStringLiteral("urltopic,http://x.example,,"));
  const QString topic = NewTopic(QStringLiteral("Main"), &d);
  const QString other = NewTopic(QStringLiteral("Other"));
  TXqvForm host;
  host.resize(700, 300);
  auto* frame = new TfrmAnalyzerHyperlinks();
  frame->SetupAndShowFrame(&host, alClient, clNone);
  host.move(20, 20);
  host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  // Measured before the report is filled, as the level the drawn row must exceed.
  const double empty = Busy(xqvtest::GrabWindow(&host));
  {
    TXqvAnalyzer an;
    TXqvAnalyzerReporterLinks links(&an);
    ASSERT_TRUE(an.Analyze());
    TXqvFrameAnalyzerHyperlinkOptions o;
    o.DoGetTopicCaptionById = [&](const QString& anId) { return an.GetTopicCaptionForTopicId(anId); };
    o.ShowColumnFoundIn = true;
    frame->ShowResults(links.Links(), o);
  }
  QTest::qWait(100);
  EXPECT_GT(Busy(xqvtest::GrabWindow(&host)), empty) << "the row shows";
  // Makes the other topic current, so a change to Main must come from the double click.
  ASSERT_TRUE(XqvUI->SetCurrentTopic(other));
  TXqvGridView* g = frame->GridView();
  // The index comes from the view's own model; the project has one link, so row 0 is the one to
  // click. A hidden or missing cell would give an invalid rectangle.
  const QRect r = g->visualRect(g->model()->index(0, TfrmAnalyzerHyperlinks::grdLinksColCaption));
  ASSERT_TRUE(r.isValid());
  EXPECT_TRUE(xqvtest::XdoDoubleClick(g->viewport()->mapToGlobal(r.center())));
  QTest::qWait(200);
  EXPECT_EQ(XqvUI->GetCurrentTopic(), topic);
}

}  // namespace
