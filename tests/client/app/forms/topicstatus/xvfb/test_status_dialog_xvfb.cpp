// The topic status dialog on a real X server over a new project left with
// the built-in status only: the window against its golden, then a status made
// as a user makes it: "Review" typed and Enter, Move up clicked twice, OK
// clicked; the saved project holds it first.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "../StatusDialogFixture.h"
#include "XqvWidgetTests.h"
#include "Xqv.Forms.h"
#include "w_Cli_Status.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class StatusDialogXvfb : public TStatusDialogFixture {
 protected:
  void SetUp() override {
    TStatusDialogFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

}  // namespace

TEST_F(StatusDialogXvfb, AStatusTypedMovedUpAndStoredWithRealKeysAndClicks) {
  const QString project = NewProject();
  ASSERT_FALSE(project.isEmpty());
  // The built-in status alone.
  for (const TXqvStatusInfo& s : XqvStatus->GetStatusList())
    if (s.Id != QLatin1String(XqvBuiltInStatusId)) XqvStatus->DeleteStatus(s.Id);
  ASSERT_EQ(StoredCaptions(), QStringList({QStringLiteral("Complete")}));
  Rebuilds = 0;
  TwinStatus dialog;
  QWidget* up = dialog.barStatus->widgetForAction(dialog.actnMoveStatusUp);
  ASSERT_TRUE(up);
  // Each step waits for what the one before brings; a click or a key is
  // handled while xdotool's caller processes events.
  int step = 0;
  auto run = [&](int aStep) {
    switch (aStep) {
      case 0:
        if (QApplication::activeModalWidget() != &dialog || !dialog.isVisible()) return;
        dialog.move(100, 100);
        EXPECT_TRUE(MatchesGolden(GrabWindow(&dialog), Golden(QStringLiteral("status-dialog"))));
        step = 1;
        EXPECT_TRUE(XdoClickWidget(dialog.edStatus));
        for (const char* key : {"R", "e", "v", "i", "e", "w", "Return"})
          EXPECT_TRUE(XdoKey(&dialog, QLatin1String(key)));
        return;
      case 1:
        if (dialog.Rows().size() != 2) return;
        EXPECT_EQ(dialog.Rows()[1].Caption, QStringLiteral("Review"));
        step = 2;
        EXPECT_TRUE(XdoClickWidget(up));
        return;
      case 2:
        if (dialog.Rows()[0].Caption != u"Review") return;
        step = 3;
        // Already first: the second click changes nothing. (Two pixels
        // beside the first: xdotool's synchronous move waits for a motion.)
        EXPECT_TRUE(XdoClick(up->mapToGlobal(up->rect().center() + QPoint(2, 0))));
        return;
      case 3:
        step = 4;
        EXPECT_EQ(dialog.Rows()[0].Caption, QStringLiteral("Review"));
        EXPECT_TRUE(XdoClickWidget(dialog.btnOK));
        return;
    }
  };
  QTimer timers[4];
  for (int i = 0; i < 4; ++i) {
    timers[i].setInterval(i == 3 ? 300 : 20);
    QObject::connect(&timers[i], &QTimer::timeout, [&, i] {
      if (step == i) run(i);
    });
    timers[i].start();
  }
  EXPECT_EQ(dialog.ShowModal(), int(mrOk));
  EXPECT_EQ(step, 4);
  EXPECT_EQ(Rebuilds, 1);
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();  // the server keeps the file locked while open
  EXPECT_EQ(Sqlite(project, QStringLiteral("SELECT caption FROM status ORDER BY `order`")),
            QStringLiteral("Review\nComplete"));
}
