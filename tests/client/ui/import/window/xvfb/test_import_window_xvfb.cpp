// The general module's Import command opens the import window; the author
// picks the folder page with a click, types the folder, refreshes the list
// and presses Import: the files are topics and the window is gone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <set>

#include "../../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Forms.Import.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"

namespace {

class ImportWindowXvfb : public xqvtest::TGeneralModuleFixture {
 protected:
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    TGeneralModuleFixture::BeforeDataConnection();
  }
};

TEST_F(ImportWindowXvfb, TheImportCommandOpensTheWindowAndAFolderIsImported) {
  ASSERT_FALSE(NewProject().isEmpty());
  ASSERT_TRUE(QDir().mkpath(FDir.file("src")));
  xqvtest::writeFile(FDir.file("src/guide.md"), "# Guide\n\nRead me.\n");
  xqvtest::writeFile(FDir.file("src/notes.txt"), "Notes.\n");
  QAction* command = Gui->Action(QStringLiteral("actnImport"));
  ASSERT_TRUE(command);
  bool answered = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* win = dynamic_cast<TwinImport*>(QApplication::activeModalWidget());
    if (!win || answered) return;
    answered = true;
    poll.stop();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Import files and folders"));
    // What the X server shows is the window drawn, not an empty surface.
    const QImage shot = xqvtest::GrabWindow(win);
    ASSERT_FALSE(shot.isNull());
    std::set<QRgb> colours;
    for (int y = 0; y < shot.height(); y += 7)
      for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    // On the radio button's mark (the rest of its row takes no click).
    ASSERT_TRUE(xqvtest::XdoClick(win->rbFolder->mapToGlobal(QPoint(7, win->rbFolder->height() / 2))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return win->pcImport->currentIndex() == 1; }, 5000));
    ASSERT_TRUE(xqvtest::XdoClickWidget(win->edFolder));
    ASSERT_TRUE(QTest::qWaitFor([&] { return win->edFolder->hasFocus(); }, 5000));
    ASSERT_TRUE(xqvtest::XdoType(win, FDir.file("src")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return win->edFolder->text() == FDir.file("src"); }, 5000));
    win->actnRefresh->trigger();
    EXPECT_EQ(win->clFiles->count(), 2);
    ASSERT_TRUE(xqvtest::XdoClickWidget(win->btnImport));
  });
  poll.start();
  Gui->UpdateActions();
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  EXPECT_TRUE(answered);
  QStringList captions;
  for (const TXqvTopicsInfo& t : XqvTopics->GetTopicList(false))
    if (XqvTopics->GetTopicParent(t.Id) == XqvTopics->GetProjectTopic()) captions << t.Caption;
  EXPECT_TRUE(captions.contains("guide.md"));
  EXPECT_TRUE(captions.contains("notes.txt"));
}

}  // namespace
