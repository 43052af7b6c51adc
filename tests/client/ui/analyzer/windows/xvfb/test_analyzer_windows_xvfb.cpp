// The project analyzer window on an X server of the test's own: xdotool
// clicks "Analyze" and the gallery's "Charts" entry, and what the window
// shows is grabbed from the screen.
#include "AnalyzerFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "Xqv.Cli.Forms.Analyzer.Chart.h"
#include "Xqv.Cli.Forms.Analyzer.Project.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_Projects.h"

using namespace analyzertest;

namespace {

// How many pixels carry exactly aColour.
int Pixels(const QImage& anImage, const QColor& aColour) {
  int n = 0;
  for (int y = 0; y < anImage.height(); ++y)
    for (int x = 0; x < anImage.width(); ++x) n += QColor(anImage.pixel(x, y)).rgb() == aColour.rgb();
  return n;
}

class AnalyzerWindowXvfb : public TAnalyzerFixture {};

TEST_F(AnalyzerWindowXvfb, AnalyzeAndTheChartAreDrivenByTheMouse) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  XqvProjects->SetProjectTitle(QStringLiteral("Guide"));
  TDoc d;
  d.Text(QStringLiteral("Some words here"));
  const QString parent = NewTopic(QStringLiteral("Parent"), &d);
  const QString child = NewTopic(QStringLiteral("Child"));
  ASSERT_TRUE(XqvTopics->MoveTopic(child, parent, xtamAddChild));
  SaveAndReopen();
  auto intf = xqv::di::GlobalContainer().Resolve<IXqvCliFormAnalyzerProject>();
  auto* w = dynamic_cast<TwinAnalyzerProject*>(intf.get());
  ASSERT_TRUE(w);
  w->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_FALSE(xqvtest::GrabWindow(w).isNull());

  ASSERT_TRUE(xqvtest::XdoClickWidget(w->btnAnalyze));
  QTRY_COMPARE_WITH_TIMEOUT(w->btnAnalyze->text(), QStringLiteral("Refresh"), 10000);
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfTopics")), QStringLiteral("2"));
  EXPECT_EQ(w->RowValue(QStringLiteral("rowNbOfWords")), QStringLiteral("3"));

  QListWidgetItem* charts = w->galReports->findItems(QStringLiteral("Charts"), Qt::MatchExactly).value(0);
  ASSERT_TRUE(charts);
  const QRect r = w->galReports->visualItemRect(charts);
  ASSERT_TRUE(xqvtest::XdoClick(w->galReports->viewport()->mapToGlobal(r.center())));
  QTRY_COMPARE_WITH_TIMEOUT(w->ShownPage(), QStringLiteral("Charts"), 5000);
  QTest::qWait(200);
  const QImage chart = xqvtest::GrabWindow(w).copy(w->pcReport->geometry());
  // The root's, the first level's and the second level's colours.
  for (int level = 0; level < 3; ++level)
    EXPECT_GT(Pixels(chart, TXqvAnalyzerTopicChart::LevelColor(level, false)), 1000) << level;
  EXPECT_EQ(w->chtTopics->ShownNodes().size(), 3);
  w->close();
}

}  // namespace
