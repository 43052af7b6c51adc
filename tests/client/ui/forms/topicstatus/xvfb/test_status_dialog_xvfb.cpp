// The topic status dialog on a real X server over a new project left with
// the built-in status only: the window against its golden, then a status made
// as a user makes it: "Review" typed and Enter, Move up clicked twice, OK
// clicked; the saved project holds it first, and the main window's topic
// status submenu, opened with a real click, lists it first.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QTest>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include "../StatusDialogFixture.h"
#include "XqvWidgetTests.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Forms.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Topics.h"
#include "w_Cli_Main.Ribbon.h"
#include "w_Cli_Status.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class TMainWindow : public TXqvRibbonForm {
 public:
  TMainWindow() { setObjectName(QStringLiteral("winMain")); }
};

// The general module is made as the program makes it; the main window's
// ribbon only once the dialog is closed (its skin would change the
// dialog's look against its golden).
class StatusDialogXvfb : public TStatusDialogFixture {
 protected:
  void SetUp() override {
    FPalette = QApplication::palette();
    TStatusDialogFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Main.reset();
    Window.reset();
    TStatusDialogFixture::TearDown();
    XqvClearColorButtonSources();
    QApplication::setPalette(FPalette);
  }
  void BeforeDataConnection() override {
    Core = std::make_unique<TmodGeneral>();
    modGeneral = Core.get();
    Gui = std::make_unique<TmodGeneralGui>(*Core);
  }
  void AfterDataConnection() override {
    Gui.reset();
    Core.reset();
  }
  void MakeMainWindow() {
    Window = std::make_unique<TMainWindow>();
    Main = std::make_unique<TXqvMainRibbon>(*Window, *Gui);
  }

  std::unique_ptr<TmodGeneral> Core;
  std::unique_ptr<TmodGeneralGui> Gui;
  std::unique_ptr<TMainWindow> Window;
  std::unique_ptr<TXqvMainRibbon> Main;

 private:
  QPalette FPalette;
};

bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 150 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

// The captions of a menu's entries made for status buttons (the manage
// entry and the section left out), as they stand on screen.
QStringList StatusEntries(QMenu* aMenu) {
  QStringList out;
  for (QAction* a : aMenu->actions()) {
    auto* entry = dynamic_cast<TXqvMenuAction*>(a);
    if (!entry || !entry->Item() || entry->Item()->Description().isEmpty()) continue;
    out << a->text().remove(QLatin1Char('&'));
  }
  return out;
}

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

  // The topic status submenu of the table of contents' menu (a topic
  // current, so it is enabled), opened by a click on its entry.
  MakeMainWindow();
  const QString topic = XqvTopics->CreateTopic();
  ASSERT_FALSE(topic.isEmpty());
  Events->OnUICurrentTopicChanged().Invoke(QString(), topic);
  Gui->UpdateActions();
  QMenu* toc = Main->barManager()->PopupMenu(QStringLiteral("mnuToc"))->Popup(QPoint(120, 120));
  ASSERT_TRUE(toc);
  ASSERT_TRUE(WaitFor([&] { return toc->isVisible(); }));
  QAction* statusEntry = nullptr;
  for (QAction* a : toc->actions())
    if (a->menu() && a->menu()->objectName() == u"barBtnTopicStatus") statusEntry = a;
  ASSERT_TRUE(statusEntry);
  ASSERT_TRUE(statusEntry->isEnabled());
  QMenu* statusMenu = statusEntry->menu();
  EXPECT_TRUE(XdoClick(toc->mapToGlobal(toc->actionGeometry(statusEntry).center())));
  ASSERT_TRUE(WaitFor([&] { return statusMenu->isVisible(); }));
  EXPECT_EQ(StatusEntries(statusMenu), QStringList({QStringLiteral("Review"), QStringLiteral("Complete")}));
  EXPECT_FALSE(GrabWindow(statusMenu).isNull());
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();  // the server keeps the file locked while open
  EXPECT_EQ(Sqlite(project, QStringLiteral("SELECT caption FROM status ORDER BY `order`")),
            QStringLiteral("Review\nComplete"));
}
