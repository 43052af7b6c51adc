// The main window's ribbon on a real X server (Xvfb), in a bare window of
// the test's own with a project open: each tab (the two contextual ones with
// their context shown), the backstage view, the status bar and the open
// text colour picker, in the light and the dark skin, against goldens; the
// key tips H then AT run "add topic"; xdotool drops the text colour's menu
// down, clicks a swatch, and the bar under the button's glyph takes it.
// Caps Lock pressed through xdotool turns the CAPS panel on, then off.
// The non-printing characters button, clicked, turns the marks on in the
// editor below the ribbon and off again on the second click.
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../MainRibbonFixture.h"
#include "w_Cli_Main.KeyboardState.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Gallery.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "XqvRichViewEdit.h"
#include "XqvWidgetTests.h"
#include "m_Cli_General.EditorCommands.h"
#include "Xqv.RichText.Control.h"
#include "u_Cli_Func_Projects.h"
#include "u_Xqv_DevExColorPicker.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 150 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

class MainRibbonXvfb : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    AttachAll();
    ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
    Gui->_DoFinishLoading();
    Main->RepaintColorButtonsWithDefault();
    Gui->UpdateActions();
    Window->setWindowTitle(QStringLiteral("Main"));
    Window->resize(1280, 330);
    Window->move(0, 0);
    Window->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    TMainRibbonFixture::TearDown();
  }

  void LooksAsItShould(const QString& aSkin) {
    TXqvRibbon* r = Main->barRibbon();
    for (int i = 0; i < r->TabCount(); ++i) {
      TXqvRibbonTab* tab = r->Tab(i);
      Main->PictureTools()->SetVisible(tab->Context() == Main->PictureTools());
      Main->TableTools()->SetVisible(tab->Context() == Main->TableTools());
      r->SetActiveTab(tab);
      Gui->UpdateActions();
      EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()), Golden(tab->objectName() + aSkin))) << tab->objectName().toStdString();
    }
    Main->PictureTools()->SetVisible(false);
    Main->TableTools()->SetVisible(false);
    r->SetActiveTab(Main->Tab(QStringLiteral("barTabHome")));
    EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()).copy(Main->barStatus()->geometry()), Golden(QStringLiteral("status") + aSkin)));

    r->ApplicationButton()->click();
    ASSERT_TRUE(Main->barBackstageView()->IsShown());
    EXPECT_TRUE(MatchesGolden(GrabWindow(Window.get()), Golden(QStringLiteral("backstage") + aSkin)));
    Main->barBackstageView()->CloseUp();

    QMenu* menu = M->PopupMenu(QStringLiteral("popFontColor"))->Popup(Window->mapToGlobal(QPoint(300, 120)));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(MatchesGolden(GrabWindow(menu), Golden(QStringLiteral("picker") + aSkin)));
    menu->close();
  }
};

}  // namespace

TEST_F(MainRibbonXvfb, TheRibbonLooksAsItShouldInBothSkins) {
  LooksAsItShould(QStringLiteral("-light"));
  Main->SetSkin(skOffice2019Black);
  QApplication::processEvents();
  LooksAsItShould(QStringLiteral("-dark"));
}

TEST_F(MainRibbonXvfb, KeyTipsHThenATAddATopic) {
  int added = 0;
  Gui->actnList().AttachHandler(QStringLiteral("actnTocAdd"), [&](QAction*) { ++added; });
  Gui->UpdateActions();
  GrabWindow(Window.get());
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("alt")));
  ASSERT_TRUE(WaitFor([&] { return Main->barRibbon()->KeyTipLevel() == 1; }));
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("h")));
  ASSERT_TRUE(WaitFor([&] { return Main->barRibbon()->KeyTipLevel() == 2; }));
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("a")));
  ASSERT_TRUE(XdoKey(Window.get(), QStringLiteral("t")));
  EXPECT_TRUE(WaitFor([&] { return added == 1; }));
}

TEST_F(MainRibbonXvfb, AClickedSwatchColoursTheTextColourBar) {
  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabWrite")));
  // No editor here: the colour command is enabled by a rule of the test's.
  Gui->actnList().AttachHandler(QStringLiteral("actnFontColor"), [](QAction*) {}, [](QAction* a) { a->setEnabled(true); });
  Gui->UpdateActions();
  GrabWindow(Window.get());
  QWidget* button = Main->barRibbon()->ItemView(I("barBtnTextColor"));
  ASSERT_NE(button, nullptr);
  TXqvGalleryGroupItem* green = Main->FontColorPicker()->StandardColorsGroup()->Item(5);  // 0,176,80
  bool clicked = false;
  QTimer::singleShot(700, [&] {
    auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no menu open";
    const QList<TXqvGalleryView*> views = XqvFindViews<TXqvGalleryView>(menu);
    ASSERT_FALSE(views.isEmpty()) << "no gallery in " << menu->objectName().toStdString();
    const QRect cell = views.first()->ItemRect(green);
    ASSERT_FALSE(cell.isEmpty());
    clicked = XdoClick(views.first()->mapToGlobal(cell.center()));
  });
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() - 4, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return clicked && !QApplication::activePopupWidget(); }));
  EXPECT_TRUE(WaitFor([&] { return Gui->CurrentTextColor() == XqvRGB(0, 176, 80); }));
  // The bar under the glyph shows the colour on screen.
  QTest::qWait(100);
  const QImage shot = GrabWindow(Window.get()).copy(QRect(button->mapTo(Window.get(), QPoint(0, 0)), button->size()));
  int greens = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (qAbs(c.red() - 0) < 20 && qAbs(c.green() - 176) < 20 && qAbs(c.blue() - 80) < 20) ++greens;
    }
  EXPECT_GE(greens, 10);
}

TEST_F(MainRibbonXvfb, TheNonPrintingCharactersButtonShowsAndHidesTheMarks) {
  // The module's own editor commands over the stand-ins, and an editor with
  // the focus in the window's content: the control panel's target.
  TXqvGeneralEditorCommands commands(*Gui);
  auto* edit = new TXqvRichViewEdit;
  TCustomRVData& d = edit->RichViewEdit().RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Two words\tand a tab"), 0, 0);
  d.AddNL(QStringLiteral("Second  paragraph"), 0, 0);
  edit->Editor().ClearUndo();
  Window->setCentralWidget(edit);
  Window->resize(1280, 520);
  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabWrite")));
  QApplication::processEvents();
  edit->Format();
  edit->activateWindow();
  edit->setFocus();
  ASSERT_TRUE(WaitFor([&] { return Gui->RVAControlPanel()->GetDefaultControl() == &edit->RichViewEdit(); }));
  Gui->UpdateActions();
  QAction* action = A(QStringLiteral("actnShowSpecialChars"));
  ASSERT_TRUE(action->isEnabled());
  ASSERT_FALSE(action->isChecked());
  QWidget* button = Main->barRibbon()->ItemView(I("barBtnNonPrintingChars"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return bool(edit->RichViewEdit().Options & rvoShowSpecialCharacters); }));
  EXPECT_TRUE(action->isChecked());
  // The marks are drawn on screen in their own colour: a dot per space, an
  // arrow for the tab and a pilcrow per paragraph; none once switched off.
  const auto markPixels = [&] {
    QTest::qWait(100);
    const QImage shot =
        GrabWindow(Window.get()).copy(QRect(edit->mapTo(Window.get(), QPoint(0, 0)), edit->size()));
    int marks = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (qAbs(c.red() - 0x50) < 24 && qAbs(c.green() - 0x78) < 24 && qAbs(c.blue() - 0xC8) < 24) ++marks;
      }
    return marks;
  };
  EXPECT_GE(markPixels(), 12);

  // A point beside the first: xdotool's synced move waits for a motion.
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() / 2 + 2, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return !(edit->RichViewEdit().Options & rvoShowSpecialCharacters); }));
  EXPECT_FALSE(action->isChecked());
  EXPECT_EQ(markPixels(), 0);
}

namespace {
// What the X server says of a lock's indicator ("xset q": "Caps Lock:   on").
bool XsetSaysOn(const QString& aIndicator) {
  QProcess xset;
  xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
  if (!xset.waitForFinished(5000)) return false;
  const QString out = QString::fromLocal8Bit(xset.readAllStandardOutput());
  const QRegularExpression re(QRegularExpression::escape(aIndicator) + QStringLiteral(":\\s+(on|off)"));
  const QRegularExpressionMatch m = re.match(out);
  EXPECT_TRUE(m.hasMatch()) << out.toStdString();
  return m.captured(1) == QLatin1String("on");
}

// A plain key press of xdotool into the window (no modifier clearing, which
// would toggle the lock itself).
bool XdoPlainKey(QWidget* aWindow, const QString& aKey) {
  aWindow->activateWindow();
  const QString id = QString::number(aWindow->winId());
  if (QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}) != 0)
    return false;
  QTest::qWait(50);
  return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), aKey}) == 0;
}
}  // namespace

TEST_F(MainRibbonXvfb, CapsLockTurnsTheCapsPanelOnAndOff) {
  TXqvKeyboardStatePanel* panel = Main->barKeyboardState();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->KeyLabel(TXqvLockKey::Caps)->text(), QStringLiteral("CAPS"));
  GrabWindow(Window.get());
  ASSERT_FALSE(XsetSaysOn(QStringLiteral("Caps Lock")));
  ASSERT_FALSE(panel->IsOn(TXqvLockKey::Caps));
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    ASSERT_TRUE(XdoPlainKey(Window.get(), QStringLiteral("Caps_Lock")));
    EXPECT_TRUE(WaitFor([&] { return panel->IsOn(TXqvLockKey::Caps) == on; }));
    EXPECT_EQ(XsetSaysOn(QStringLiteral("Caps Lock")), on);
    EXPECT_EQ(panel->KeyLabel(TXqvLockKey::Caps)->isEnabled(), on);
    EXPECT_EQ(panel->KeyLabel(TXqvLockKey::Caps)->text(), QStringLiteral("CAPS"));
    EXPECT_FALSE(panel->IsOn(TXqvLockKey::Scroll));
  }
  // Num Lock through the same indicators.
  const bool numBefore = XsetSaysOn(QStringLiteral("Num Lock"));
  ASSERT_TRUE(XdoPlainKey(Window.get(), QStringLiteral("Num_Lock")));
  EXPECT_TRUE(WaitFor([&] { return panel->IsOn(TXqvLockKey::Num) == !numBefore; }));
  EXPECT_EQ(XsetSaysOn(QStringLiteral("Num Lock")), !numBefore);
  ASSERT_TRUE(XdoPlainKey(Window.get(), QStringLiteral("Num_Lock")));
  EXPECT_TRUE(WaitFor([&] { return panel->IsOn(TXqvLockKey::Num) == numBefore; }));
}
