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

// Drives the topic editor page with real X input and checks what comes out of it: the window
// against a golden image, the text the topic store holds, and the requests that pass through the
// shared Events object. The tests share the fixture below, which insists on the xcb platform and
// pins the window's title, place and size. Each test waits until the window is exposed before it
// sends input or grabs pixels. Input from xdotool arrives through the X server, so a test also has
// to let the event loop run before it reads the outcome.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class TopicEditorPageXvfb : public TTopicEditorFixture {
 protected:
  void SetUp() override {
    TTopicEditorFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so without this check
    // the lines below would go on with a page that may not exist.
    if (HasFatalFailure()) return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    P->setWindowTitle(QStringLiteral("Topic Editor"));
    P->move(0, 0);
    P->resize(720, 420);
  }
};

TEST_F(TopicEditorPageXvfb, AUrlTopicHeldByItsAuthor) {
  const QString t = Topics[1];
  // Taken by reference, so the assignments below replace the calls the page holds and not those of
  // a copy.
  TXqvTopicLockCalls& l = P->LockCalls();
  l.IsServerMode = [] { return true; };
  l.UserName = [] { return QStringLiteral("anna"); };
  // The comma expression first writes the holder to the out parameter and then yields true. The
  // holder equals UserName above, which makes this the author's own lock and not somebody else's.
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
  // The click only gives the editor the focus, and it may land inside a word. Ctrl+End then moves
  // the caret to the end, so that the sentence goes in as one piece there.
  ASSERT_TRUE(XdoClickWidget(P->rvTopicContent()));
  ASSERT_TRUE(XdoKey(P, QStringLiteral("ctrl+End")));
  // execute blocks until xdotool exits and gives a negative number if it cannot be started or
  // crashes, so 0 also proves that the tool is there.
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                               QStringLiteral(" Typed on the page")}),
            0);
  // The event loop stood still while execute blocked, so the typed keys are handled during this
  // wait.
  QTest::qWait(300);
  EXPECT_TRUE(EditorText().contains(QStringLiteral(" Typed on the page"))) << EditorText().toStdString();
  EXPECT_TRUE(P->ContentModified());
  // Nothing here saves explicitly: leaving the topic is the step after which the store must hold
  // the sentence.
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
  // A negative style is tested first because it would be no valid index into TextStyles. The
  // search stops at the first link.
  for (int i = 0; i < d.ItemCount() && link < 0; ++i)
    if (d.GetItemStyle(i) >= 0 && e.Style().TextStyles[d.GetItemStyle(i)].Jump) link = i;
  ASSERT_GE(link, 0) << "the first topic links to others";
  const TXqvHyperlinkInfo target = XqvEditorHelper->GetHyperlinkInfoFromString(d.GetItemTag(link));
  ASSERT_EQ(target.Kind, TXqvHyperlinkKind::xlkTopic);
  const QPointF at = e.DocToClient(e.Layout().CaretRect(d, link, 2).center());
  const QPoint global = P->rvTopicContent()->viewport()->mapToGlobal(at.toPoint());
  // --sync holds the click back until the pointer has moved, and the closing keyup keeps Ctrl from
  // staying pressed for later input.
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
  // With the pointer in the far corner, a menu that opened at the mouse would miss the position
  // checks below.
  QTest::mouseMove(P, QPoint(5, 5));
  const QRectF caret = e.CaretRect();
  const QPoint bottom = P->rvTopicContent()->viewport()->mapToGlobal(
      e.DocToClient(QPointF(caret.left(), caret.bottom())).toPoint());
  Events->OnPopupNeededForRVEditor().Invoke(P->rvTopicContent());
  QWidget* menu = P->PopupMenuService() ? P->PopupMenuService()->PopupMenu() : nullptr;
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i < 50 && !menu->isVisible(); ++i) QTest::qWait(20);
  ASSERT_TRUE(menu->isVisible());
  // For a caret that ends at y 300, a menu top from 297 to 303 passes.
  EXPECT_LE(std::abs(menu->geometry().top() - bottom.y()), 3) << menu->geometry().top() << " " << bottom.y();
  EXPECT_LE(std::abs(menu->geometry().left() - bottom.x()), 3);
  // The menu is closed first, so that finding it visible at the end could only come from the
  // second request.
  menu->close();
  // Another editor's request is not the page's.
  QObject other;
  Events->OnPopupNeededForRVEditor().Invoke(&other);
  QTest::qWait(100);
  EXPECT_FALSE(menu->isVisible());
}

}  // namespace

namespace {

// The height of the first band of rows that hold black pixels (the text's,
// not the sample's blue picture): the first line of text as drawn.
int FirstInkBand(const QImage& anImage) {
  const auto black = [](QRgb c) { return qRed(c) < 80 && qGreen(c) < 80 && qBlue(c) < 80; };
  int first = -1;
  for (int y = 0; y < anImage.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < anImage.width() && !ink; ++x) ink = black(anImage.pixel(x, y));
    if (ink && first < 0) first = y;
    // Ink in rows 12 to 25 and none in row 26 gives 26 - 12 = 14.
    if (!ink && first >= 0) return y - first;
  }
  // A band that touches the bottom edge ends at the image's height. An image without ink gives 0.
  return first < 0 ? 0 : anImage.height() - first;
}

TEST_F(TopicEditorPageXvfb, TheDocumentDrawsLargerAtTwiceTheZoomAndCtrlWithTheWheelAsksForIt) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(P));
  QWidget* view = P->rvTopicContent()->viewport();
  const auto shot = [&] {
    QTest::qWait(100);
    return view->grab().toImage();
  };
  Events->OnZoomLevelChanged().Invoke(100);
  const QImage at100 = shot();
  Events->OnZoomLevelChanged().Invoke(200);
  EXPECT_EQ(P->DocumentPixelsPerInch(), 2 * P->GetParentFormDPI());
  const QImage at200 = shot();
  at200.save(QStringLiteral("topic-editor-at-200.png"));
  const int line100 = FirstInkBand(at100), line200 = FirstInkBand(at200);
  // Without this, two images without ink would pass the ratio checks, since 0 lies between 0 and
  // 0.
  ASSERT_GT(line100, 3);
  // Glyph heights are rounded, so anything from 1.5 to 2.5 times is accepted: a line of 13 rows
  // must become 19 to 32.
  EXPECT_GE(line200, line100 * 3 / 2) << line100 << " then " << line200;
  EXPECT_LE(line200, line100 * 5 / 2) << line100 << " then " << line200;
  Events->OnZoomLevelChanged().Invoke(100);

  // A real Ctrl with the wheel over the editor asks the main window for a
  // step and does not scroll.
  std::vector<TXqvZoomLevelDirection> asked;
  const auto id = Events->OnZoomLevelChangeNeeded().Add([&](TXqvZoomLevelDirection d) { asked.push_back(d); });
  const int scroll = P->rvTopicContent()->RichViewEdit().VScrollPos();
  const QPoint over = view->mapToGlobal(view->rect().center());
  // X reports a wheel step down as button 5, so one click of it stands for one step of the wheel.
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), QString::number(over.x()), QString::number(over.y()),
                               QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                               QStringLiteral("5"), QStringLiteral("keyup"), QStringLiteral("ctrl")}),
            0);
  // The result can be ignored: after a timeout the list is empty and the comparison below fails,
  // as it does when one step asks twice.
  QTest::qWaitFor([&] { return !asked.empty(); }, 3000);
  EXPECT_EQ(asked, std::vector<TXqvZoomLevelDirection>{zdDecreaseZoomLevel});
  EXPECT_EQ(P->rvTopicContent()->RichViewEdit().VScrollPos(), scroll);
  Events->OnZoomLevelChangeNeeded().Remove(id);
}

}  // namespace
