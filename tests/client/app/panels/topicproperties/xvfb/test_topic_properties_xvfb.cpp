// The topic properties panel and the ribbon's "Format" tab on a real X
// server (Xvfb), over a copy of the sample project, against goldens: the
// panel with a custom property and two aliases; the tab with a picture
// selected in the editor below the ribbon. xdotool opens the topic
// properties menu, types a new help id into its box and presses Enter: the
// topic stores it and the panel shows it at once.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTimer>

#include "../../../main/TopicToolsFixture.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "XqvWidgetTests.h"
#include "f_Cli_TopicProperties.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 150 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

class TopicPropertiesXvfb : public TTopicToolsFixture {
 protected:
  void SetUp() override {
    TTopicToolsFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Held = xqv::di::GlobalContainer().Resolve<IXqvCliFrameTopicPropertiesPanel>();
    F = dynamic_cast<TfrmTopicProperties*>(Held.get());
    ASSERT_TRUE(F);
    // Made after the first change: the next one fills it.
    MakeCurrent(Topics[1]);
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    Held.reset();
    TTopicToolsFixture::TearDown();
  }
  std::shared_ptr<IXqvCliFrameTopicPropertiesPanel> Held;
  TfrmTopicProperties* F = nullptr;
};

TEST_F(TopicPropertiesXvfb, ThePanelWithACustomPropertyAndTwoAliases) {
  const QString t = Topics[1];
  XqvTopicsMeta->SetItemMetaStringValue(t, QStringLiteral("Aliases"), QStringLiteral("start|begin"));
  XqvTopics->SetTopicDescription(t, QStringLiteral("First steps"));
  XqvTopics->SetTopicHelpContext(t, 1200);
  XqvTopicsProperties->SetTopicCustomPropertyValue(t, QStringLiteral("Audience"), QStringLiteral("Authors"));
  MakeCurrent(t);
  F->setWindowTitle(QStringLiteral("Topic properties"));
  F->resize(260, 320);
  F->move(0, 0);
  F->show();
  QApplication::processEvents();
  const QImage shot = GrabWindow(F);
  EXPECT_TRUE(MatchesGolden(shot, Golden(QStringLiteral("topic-properties"))));
}

TEST_F(TopicPropertiesXvfb, TheFormatTabWithAPictureSelected) {
  // The window holds the editor; the fixture deletes it first.
  Window->setCentralWidget(E.get());
  Window->setWindowTitle(QStringLiteral("Main"));
  Window->resize(1280, 330);
  Window->move(0, 0);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  LoadPicture();
  XqvEditor->SetCurrentPictureAltText(E.get(), QStringLiteral("Blue box"));
  TXqvEventEditorContext c;
  c.FInPicture = true;
  Events->OnTopicEditorContextToolsChanged().Invoke(E.get(), c);
  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabPictureFormat")));
  QApplication::processEvents();
  EXPECT_EQ(Ed("barEdPictureWidth")->Text(), QStringLiteral("20"));
  const QImage shot = GrabWindow(Window.get());
  // Only the ribbon: the editor's caret blinks.
  EXPECT_TRUE(MatchesGolden(shot.copy(QRect(QPoint(0, 0), Main->barRibbon()->geometry().bottomRight() + QPoint(1, 1))),
                            Golden(QStringLiteral("format-tab"))));
}

TEST_F(TopicPropertiesXvfb, AHelpIdTypedInTheRibbonReachesThePanel) {
  const QString t = Topics[1];
  Window->setWindowTitle(QStringLiteral("Main"));
  Window->resize(1280, 330);
  Window->move(0, 0);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Gui->UpdateActions();
  F->resize(260, 320);
  F->move(0, 400);
  F->show();
  GrabWindow(Window.get());
  Main->barRibbon()->SetActiveTab(Main->Tab(QStringLiteral("barTabHome")));
  QApplication::processEvents();
  QWidget* button = Main->barRibbon()->ItemView(I("barBtnTopicProperties"));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  bool typed = false;
  QTimer::singleShot(700, [&] {
    auto* menu = dynamic_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu) << "no menu open";
    QLineEdit* box = nullptr;
    for (TXqvEditView* v : XqvFindViews<TXqvEditView>(menu))
      if (v->Item() == I("edBarTopicId")) box = qobject_cast<QLineEdit*>(v->Editor());
    ASSERT_TRUE(box) << "no help id box";
    ASSERT_TRUE(XdoClick(box->mapToGlobal(box->rect().center())));
    QTest::qWait(100);
    box->selectAll();
    typed = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("typed-help-id")}) == 0 &&
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}) == 0;
    // The menu stays up after Enter; closing it ends its loop.
    QTimer::singleShot(600, [] {
      while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
  });
  ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() / 2, button->height() / 2))));
  ASSERT_TRUE(WaitFor([&] { return typed; }));
  EXPECT_TRUE(WaitFor([&] { return XqvTopics->GetTopicHelpId(t) == QStringLiteral("typed-help-id"); }))
      << XqvTopics->GetTopicHelpId(t).toStdString();
  EXPECT_EQ(F->grdCustomTopicProperties()->RowByName(QStringLiteral("xqv_sys_h31p1d_xqv"))->Value().toString(),
            QStringLiteral("typed-help-id"));
}

}  // namespace
