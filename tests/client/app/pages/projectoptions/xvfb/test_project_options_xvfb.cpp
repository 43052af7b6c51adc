// The project options page on a real X server over a copy of the sample
// project: each tab and the date and time format dialog against its golden,
// then "Include external file" picked in "Kind :" with the mouse, a file
// name typed in the row that appears and Enter pressed; the saved project
// holds both.
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <functional>

#include "../ProjectOptionsFixture.h"
#include "XqvWidgetTests.h"
#include "w_Cli_DateTimeFormat.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// Waits (processing events) until aDone holds, at most aMs.
bool WaitFor(const std::function<bool()>& aDone, int aMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (!aDone()) {
    if (t.elapsed() > aMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class ProjectOptionsXvfb : public TProjectOptionsFixture {
 protected:
  void SetUp() override {
    TProjectOptionsFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

}  // namespace

TEST_F(ProjectOptionsXvfb, TabsAndDateDialogAgainstTheirGoldens) {
  TfrmProjectOptions& page = ShowPage();
  Host->move(60, 60);
  ASSERT_TRUE(WaitFor([&] { return Host->isVisible() && Host->windowHandle() && Host->windowHandle()->isExposed(); }));
  const char* names[] = {"project-options-project", "project-options-language", "project-options-automated"};
  for (int i = 0; i < 3; ++i) {
    page.tabs->setCurrentIndex(i);
    page.tabs->setFocus();  // no caret blinking in a field
    QApplication::processEvents();
    EXPECT_TRUE(MatchesGolden(GrabWindow(Host.get()), Golden(QLatin1String(names[i])))) << names[i];
  }
  bool grabbed = false;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<TwinDateTimeFormat*>(QApplication::activeModalWidget());
    if (!dialog || grabbed || !dialog->isVisible()) return;
    grabbed = true;
    // The preview of a focused pattern holds the time of day: the grab is
    // taken with the focus on a button.
    dialog->btnCancel->setFocus();
    dialog->UpdatePreview(dialog->btnCancel);
    dialog->move(100, 100);
    QApplication::processEvents();
    EXPECT_TRUE(MatchesGolden(GrabWindow(dialog), Golden(QStringLiteral("date-time-format-dialog"))));
    EXPECT_TRUE(XdoKey(dialog, QStringLiteral("Escape")));
  });
  poll.start();
  page.tabs->setCurrentIndex(1);
  page.lblDateTimeFormatCustomize->click();
  EXPECT_TRUE(grabbed);
}

TEST_F(ProjectOptionsXvfb, ExternalFileKindPickedAndTypedWithRealClicksAndKeys) {
  TfrmProjectOptions& page = ShowPage();
  Host->move(60, 60);
  page.tabs->setCurrentIndex(2);
  ASSERT_TRUE(WaitFor([&] { return page.cmbTopicKind->isVisible() && Host->windowHandle()->isExposed(); }));
  ASSERT_TRUE(XdoClickWidget(page.cmbTopicKind));
  QAbstractItemView* list = page.cmbTopicKind->view();
  ASSERT_TRUE(WaitFor([&] { return list->isVisible(); }));
  const QRect item = list->visualRect(list->model()->index(3, 0));
  ASSERT_TRUE(XdoClick(list->viewport()->mapToGlobal(item.center())));
  ASSERT_TRUE(WaitFor([&] { return page.cmbTopicKind->currentIndex() == 3 && page.edTopicFileOrUrl->isVisible(); }));
  EXPECT_EQ(page.RowCaption(page.edTopicFileOrUrl), QStringLiteral("File :"));
  ASSERT_TRUE(XdoClickWidget(page.edTopicFileOrUrl));
  ASSERT_TRUE(WaitFor([&] { return page.edTopicFileOrUrl->hasFocus(); }));
  EXPECT_TRUE(XdoType(Host.get(), QStringLiteral("chapter.html")));
  EXPECT_TRUE(XdoKey(Host.get(), QStringLiteral("Return")));
  ASSERT_TRUE(WaitFor([&] { return Meta("TDP_FileOrUrl") == QStringLiteral("chapter.html"); }));
  EXPECT_EQ(SaveAndQuery(QStringLiteral("SELECT key || '=' || value FROM projectsmeta WHERE key IN ('TDP_Kind', "
                                        "'TDP_FileOrUrl') ORDER BY key")),
            QStringLiteral("TDP_FileOrUrl=chapter.html\nTDP_Kind=3"));
}
