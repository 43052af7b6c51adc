// The topic editor page on a real X server (Xvfb) over a copy of the sample
// project: a URL topic held by its author in server mode against a golden,
// and a sentence typed into the editor with xdotool that the page stores.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>

#include "../TopicEditorFixture.h"
#include "XqvWidgetTests.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class TopicEditorPageXvfb : public TTopicEditorFixture {
 protected:
  void SetUp() override {
    TTopicEditorFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    P->setWindowTitle(QStringLiteral("Topic Editor"));
    P->move(0, 0);
    P->resize(720, 420);
  }
};

TEST_F(TopicEditorPageXvfb, AUrlTopicHeldByItsAuthor) {
  const QString t = Topics[1];
  TXqvTopicLockCalls& l = P->LockCalls();
  l.IsServerMode = [] { return true; };
  l.UserName = [] { return QStringLiteral("anna"); };
  l.IsLocked = [](const QString&, QString& aHolder) { return aHolder = QStringLiteral("anna"), true; };
  XqvTopics->SetTopicUrlLink(t, QStringLiteral("https://example.org/help"));
  XqvTopics->SetTopicKind(t, 2);
  P->Hide();
  XqvUI->SetCurrentTopic(t);
  P->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  EXPECT_EQ(P->edSpecifyUrl()->text(), QStringLiteral("https://example.org/help"));
  EXPECT_TRUE(MatchesGolden(GrabWindow(P), Golden(QStringLiteral("url-topic-locked-by-author"))));
}

TEST_F(TopicEditorPageXvfb, ASentenceTypedIntoTheEditorIsStored) {
  const QString t = Topics[0];
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  ASSERT_TRUE(XdoClickWidget(P->rvTopicContent()));
  ASSERT_TRUE(XdoKey(P, QStringLiteral("ctrl+End")));
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                               QStringLiteral(" Typed on the page")}),
            0);
  QTest::qWait(300);
  EXPECT_TRUE(EditorText().contains(QStringLiteral(" Typed on the page"))) << EditorText().toStdString();
  EXPECT_TRUE(P->ContentModified());
  MakeCurrent(Topics[1]);
  EXPECT_TRUE(StoredText(t).contains(QStringLiteral(" Typed on the page")));
}

}  // namespace

namespace {

TEST_F(TopicEditorPageXvfb, ACtrlClickOnALinkSelectsItsTopic) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  TCustomRichViewEdit& e = P->rvTopicContent()->RichViewEdit();
  const TCustomRVData& d = e.RVData();
  int link = -1;
  for (int i = 0; i < d.ItemCount() && link < 0; ++i)
    if (d.GetItemStyle(i) >= 0 && e.Style().TextStyles[d.GetItemStyle(i)].Jump) link = i;
  ASSERT_GE(link, 0) << "the first topic links to others";
  const TXqvHyperlinkInfo target = XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItemTag(link));
  ASSERT_EQ(target.Kind, TXqvHyperlinkKind::xlkTopic);
  const QPointF at = e.DocToClient(e.Layout().CaretRect(d, link, 2).center());
  const QPoint global = P->rvTopicContent()->viewport()->mapToGlobal(at.toPoint());
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                               QString::number(global.y()), QStringLiteral("keydown"), QStringLiteral("ctrl"),
                               QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("keyup"),
                               QStringLiteral("ctrl")}),
            0);
  for (int i = 0; i < 50 && XqvUI->GetCurrentTopic() != target.Param1; ++i) QTest::qWait(20);
  EXPECT_EQ(XqvUI->GetCurrentTopic(), target.Param1);
}

}  // namespace

namespace {

TEST_F(TopicEditorPageXvfb, TheMenuKeyOpensTheMenuBelowTheCaretsLine) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  TCustomRichViewEdit& e = P->rvTopicContent()->RichViewEdit();
  const TCustomRVData& d = e.RVData();
  // The caret in the last line, away from the mouse.
  e.Editor().SetCaretIn(d, d.ItemCount() - 1, d.GetOffsAfterItem(d.ItemCount() - 1));
  P->rvTopicContent()->AfterEdit();
  QTest::mouseMove(P, QPoint(5, 5));
  const QRectF caret = e.CaretRect();
  const QPoint bottom = P->rvTopicContent()->viewport()->mapToGlobal(
      e.DocToClient(QPointF(caret.left(), caret.bottom())).toPoint());
  Events->OnPopupNeededForRVEditor().Invoke(P->rvTopicContent());
  QWidget* menu = P->PopupMenuService() ? P->PopupMenuService()->PopupMenu() : nullptr;
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i < 50 && !menu->isVisible(); ++i) QTest::qWait(20);
  ASSERT_TRUE(menu->isVisible());
  EXPECT_LE(std::abs(menu->geometry().top() - bottom.y()), 3) << menu->geometry().top() << " " << bottom.y();
  EXPECT_LE(std::abs(menu->geometry().left() - bottom.x()), 3);
  menu->close();
  // Another editor's request is not the page's.
  QObject other;
  Events->OnPopupNeededForRVEditor().Invoke(&other);
  QTest::qWait(100);
  EXPECT_FALSE(menu->isVisible());
}

}  // namespace
