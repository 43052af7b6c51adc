// The font dialog opened from the ribbon for real: xdotool clicks the Font
// group's dialog launcher on the Write tab, types a size into the dialog and
// presses Enter; the selected text in the editor below takes that size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "../MainRibbonFixture.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "XqvRichViewEdit.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

bool WaitUntil(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 250 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

class FontDialogRibbonXvfb : public TMainRibbonFixture {};

TEST_F(FontDialogRibbonXvfb, TheLauncherOpensTheFontDialogAndASizeTypedThereIsApplied) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  auto* edit = new TXqvRichViewEdit;
  TCustomRVData& d = edit->RichViewEdit().RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Some text"), 0, 0);
  edit->Editor().ClearUndo();
  Window->setCentralWidget(edit);
  Window->resize(1280, 520);
  Window->move(0, 0);
  Window->show();
  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabWrite")));
  QApplication::processEvents();
  edit->Format();
  edit->Editor().SetSelectionBounds(0, 1, 0, 5);
  edit->activateWindow();
  edit->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return Gui->RVAControlPanel()->GetDefaultControl() == &edit->RichViewEdit(); }));
  Gui->UpdateActions();
  ASSERT_TRUE(A(QStringLiteral("rvActionFontEx"))->isEnabled());
  GrabWindow(Window.get());
  auto* launcher = Window->findChild<QToolButton*>(QStringLiteral("barGroupFontCaptionButton"));
  ASSERT_TRUE(launcher);
  ASSERT_TRUE(launcher->isVisible());

  // The dialog runs its own loop: it is answered from a timer inside it.
  QString seen;
  bool typed = false;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (typed || !dialog || !dialog->isVisible()) return;
    typed = true;
    seen = dialog->objectName();
    auto* size = dialog->findChild<QComboBox*>(QStringLiteral("cmbSize"));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->currentText(), "10");
    // Alt+S goes to the size box; its text replaced by 18; Enter is OK.
    EXPECT_TRUE(XdoKey(dialog, QStringLiteral("alt+s")));
    EXPECT_TRUE(WaitUntil([&] { return size->hasFocus(); }));
    EXPECT_TRUE(XdoKey(dialog, QStringLiteral("ctrl+a")));
    EXPECT_TRUE(XdoKey(dialog, QStringLiteral("1")));
    EXPECT_TRUE(XdoKey(dialog, QStringLiteral("8")));
    EXPECT_TRUE(WaitUntil([&] { return size->currentText() == "18"; }));
    EXPECT_TRUE(XdoKey(dialog, QStringLiteral("Return")));
  });
  poll.start();
  ASSERT_TRUE(XdoClickWidget(launcher));
  ASSERT_TRUE(WaitUntil([&] { return typed && !QApplication::activeModalWidget(); })) << typed;
  poll.stop();
  EXPECT_EQ(seen, "RVAFontDialog");
  ASSERT_GE(d.ItemCount(), 2);
  EXPECT_EQ(d.GetItemText(0), "Some");
  EXPECT_EQ(edit->Editor().Style().TextStyles[d.GetItemStyle(0)].SizeDouble, 36);
  EXPECT_EQ(edit->Editor().Style().TextStyles[d.GetItemStyle(1)].SizeDouble, 20);
}

}  // namespace
