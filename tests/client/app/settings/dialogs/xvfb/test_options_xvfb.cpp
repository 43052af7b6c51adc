// The options dialog and the shortcut popup on a real X server: the eight
// tabs and the popup against goldens (the path edits, whose folders differ
// from run to run, masked), and a shortcut changed as a user changes it.
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "../OptionsFixture.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "XqvModalAnswers.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// The window's pixels with the edits of aPage painted over.
QImage Masked(QWidget* aWindow, QWidget* aPage) {
  // The grab is a copy, so the paint below leaves the widgets themselves untouched.
  QImage image = GrabWindow(aWindow);
  QPainter p(&image);
  // The search is recursive, so edits nested deeper in the page are covered too. aPage must lie
  // inside aWindow, since mapTo needs an ancestor to give window coordinates.
  for (QLineEdit* edit : aPage->findChildren<QLineEdit*>())
    if (edit->isVisible()) p.fillRect(QRect(edit->mapTo(aWindow, QPoint(0, 0)), edit->size()), Qt::magenta);
  return image;
}

class OptionsXvfb : public TOptionsFixture {
 protected:
  void SetUp() override {
    TOptionsFixture::SetUp();
    // A fatal failure here keeps the test body from running. The tests below send real X input,
    // which needs the xcb platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

TEST_F(OptionsXvfb, TheEightTabsLookAsTheyShould) {
  // In tab order: the index that selects a tab also picks its golden.
  const char* names[] = {"general", "importers", "compilers", "custom-paths",
                         "shortcuts", "script-editor", "syntax-highlighter", "ai-assistant"};
  TwinOptions& d = Dialog();
  // Must exist before ShowModal, which blocks until the answer closes the dialog.
  TModalAnswers answers({[&](QWidget* aShown) {
                           ASSERT_EQ(aShown, &d);
                           d.move(100, 100);
                           for (int i = 0; i < 8; ++i) {
                             d.lytMain->setCurrentIndex(i);
                             const bool isPaths = i == 2 || i == 3;  // folders of the run
                             EXPECT_TRUE(MatchesGolden(isPaths ? Masked(&d, d.lytMain->currentWidget()) : GrabWindow(&d),
                                                       Golden(QStringLiteral("options-") + QLatin1String(names[i]))))
                                 << names[i];
                           }
                           EXPECT_TRUE(XdoClickWidget(d.btnCancel));
                         }});
  EXPECT_EQ(d.ShowModal(), int(mrCancel));
}

TEST_F(OptionsXvfb, ThePopupLooksAsItShould) {
  auto form = xqv::di::GlobalContainer().Resolve<IXqvCliFormOptionsShortcutPopup>();
  auto* popup = dynamic_cast<TwinShortcutEditor*>(form.get());
  TModalAnswers answers({[&](QWidget* aShown) {
    ASSERT_EQ(aShown, popup);
    popup->move(150, 200);
    EXPECT_TRUE(MatchesGolden(GrabWindow(popup), Golden(QStringLiteral("shortcut-popup"))));
    EXPECT_TRUE(XdoClickWidget(popup->btnCancel));
  }});
  quint16 value = 0x4000 | 0x2000 | 'Z';
  EXPECT_EQ(popup->EditKeyboardShortcut(value), int(mrCancel));
}

// A small state machine driven by timers while ShowModal blocks. Each step first checks that the
// previous one has taken effect and otherwise returns without advancing step, so it is tried again
// 20 ms later. Real input arrives asynchronously, hence the polling.
TEST_F(OptionsXvfb, ShortcutChangedWithRealClicksAndKeys) {
  TwinOptions& d = Dialog();
  TwinShortcutEditor* popup = nullptr;
  int step = 0;
  auto run = [&](int aStep) {
    QWidget* modal = QApplication::activeModalWidget();
    switch (aStep) {
      case 0:
        if (modal != &d || !d.IsLoaded()) return;
        d.move(100, 100);
        GrabWindow(&d);  // exposed and painted
        // Raised before the click, here and in the steps below: if events run during the click,
        // this step is not entered a second time.
        step = 1;
        // tabRect is in the tab bar's own coordinates, the click needs screen coordinates. Tab 4
        // is "shortcuts" in the list of names above.
        EXPECT_TRUE(XdoClick(d.lytMain->tabBar()->mapToGlobal(d.lytMain->tabBar()->tabRect(4).center())));
        return;
      case 1:
        if (d.lytMain->currentIndex() != 4) return;
        GrabWindow(&d);
        step = 2;
        EXPECT_TRUE(XdoClickWidget(d.findChild<QWidget*>(QStringLiteral("btnEditFocusPanelToc"))));
        return;
      case 2:
        // Null as long as the active modal window is still the dialog. Step 3 uses the pointer,
        // and is reached only once it is set.
        popup = dynamic_cast<TwinShortcutEditor*>(modal);
        if (!popup || !popup->isVisible()) return;
        GrabWindow(popup);
        step = 3;
        EXPECT_TRUE(XdoKey(popup, QStringLiteral("ctrl+F2")));
        return;
      case 3:
        if (popup->edShortcut->text() != u"Ctrl+F2") return;
        step = 4;
        EXPECT_TRUE(XdoClickWidget(popup->btnOK));
        return;
      case 4:
        // The popup is closed once the dialog is the modal window again, and a nonzero tag shows
        // that the row has a shortcut. Only then is OK worth clicking.
        if (modal != &d || d.ShortcutRowTag(QStringLiteral("FocusPanelToc")) == 0) return;
        step = 5;
        EXPECT_TRUE(XdoClickWidget(d.btnOK));
        return;
    }
  };
  // One timer per step, because Qt does not fire a timer again while its own slot is running. If a
  // click opens the popup's modal loop inside one slot, the next step's timer still fires.
  QTimer timers[5];
  for (int i = 0; i < 5; ++i) {
    timers[i].setInterval(20);
    QObject::connect(&timers[i], &QTimer::timeout, [&, i] {
      if (step == i) run(i);
    });
    timers[i].start();
  }
  EXPECT_EQ(d.ShowModal(), int(mrOk));
  // No timer has index 5, so all of them idle after the last step.
  EXPECT_EQ(step, 5);
  // OK wrote Program.ini (what the program leaves at its end).
  EXPECT_EQ(IniSection(XqvCliProgramIniPath(), QStringLiteral("Shortcuts")).value(QStringLiteral("FocusPanelToc")),
            QStringLiteral("Ctrl+F2"));
}

}  // namespace
