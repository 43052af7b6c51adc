/*
 * Drives the assistant window and its consent dialog as real windows on an X server: text, keys
 * and clicks go in from outside the widgets, and results are read from grabbed pixels, widget
 * state, the clipboard and the requests a fake chat server recorded. Input reaches the widgets as
 * later events, so each such step is followed by a wait for its effect. A grab comes after the
 * window is exposed, since nothing need be painted before that.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>

#include "AssistantFixture.h"
#include "Xqv.Cli.Dialog.AiAssistant.License.h"
#include "XqvWidgetTests.h"

using namespace aitest;
using namespace xqvtest;

namespace {

class AssistantWindowXvfb : public TAssistantFixture {};

// Pixels of a clearly blue colour (links) inside aRect.
int BluePixels(const QImage& anImage, const QRect& aRect) {
  int n = 0;
  for (int y = aRect.top(); y <= aRect.bottom(); ++y)
    for (int x = aRect.left(); x <= aRect.right(); ++x) {
      const QColor c = anImage.pixelColor(x, y);
      // Plain blue (0, 0, 255) counts; white fails on red and green, and so does a half-blended
      // glyph edge such as (128, 128, 255), so the count is lower than the drawn area.
      if (c.blue() > 180 && c.red() < 90 && c.green() < 90) ++n;
    }
  return n;
}

TEST_F(AssistantWindowXvfb, AQuestionTypedAndSentWithEnterShowsItsAnswer) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  TwinAiAssistant& w = Window();
  w.move(60, 40);
  w.ShowAssistant(QString());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QImage empty = GrabWindow(&w);
  const QRect output(w.rvOutput->mapTo(&w, QPoint(0, 0)), w.rvOutput->size());
  EXPECT_EQ(BluePixels(empty, output), 0);

  // Queued before Return is pressed, so the answer is there when the request comes in.
  Server.Replies << TXqvFakeChatServer::Reply(
      200, XqvChatAnswer(QStringLiteral("## Summary\n\nThe topic explains **installation**. See https://example.com")));
  ASSERT_TRUE(XdoType(&w, QStringLiteral("Summarize the topic")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w.rvInput->ShowsPlaceholder(); }, 5000));
  ASSERT_TRUE(XdoKey(&w, QStringLiteral("Return")));
  // Both parts are needed: the window is not busy before the request goes out either, so that test
  // alone could end the wait at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Server.Requests.isEmpty() && !w.IsBusy(); }, 10000));
  QTest::qWait(200);
  EXPECT_EQ(Server.Requests[0].Json().value("messages").toArray().at(1).toObject().value("content").toString().trimmed(),
            QStringLiteral("Summarize the topic"));

  const QImage answered = GrabWindow(&w);
  answered.save(QString::fromLocal8Bit(qgetenv("XQV_TEST_OUT_DIR")) + QStringLiteral("/assistant-answered.png"));
  // The conversation now holds drawn text and blue links (the address and "Copy").
  EXPECT_GT(BluePixels(answered, output), 40);
  int differing = 0;
  for (int y = output.top(); y <= output.bottom(); ++y)
    for (int x = output.left(); x <= output.right(); ++x)
      if (answered.pixel(x, y) != empty.pixel(x, y)) ++differing;
  EXPECT_GT(differing, 2000);
  // The input is empty again and shows its placeholder.
  EXPECT_TRUE(w.rvInput->ShowsPlaceholder());
  EXPECT_TRUE(w.rvInput->isEnabled());

  // A real click on "Copy" (the lowest blue text) puts the answer on the clipboard.
  QPoint copy(-1, -1);
  // The inner break leaves one row only; the outer condition on copy.y() then ends the search at
  // the lowest row with blue, at its leftmost blue pixel.
  for (int y = output.bottom(); y >= output.top() && copy.y() < 0; --y)
    for (int x = output.left(); x <= output.right(); ++x) {
      const QColor c = answered.pixelColor(x, y);
      if (c.blue() > 180 && c.red() < 90 && c.green() < 90) {
        copy = QPoint(x, y);
        break;
      }
    }
  ASSERT_GE(copy.y(), 0);
  // Emptied first so that text found afterwards comes from the click.
  QApplication::clipboard()->clear();
  ASSERT_TRUE(XdoClick(w.mapToGlobal(copy)));
  ASSERT_TRUE(QTest::qWaitFor(
      [] { return QApplication::clipboard()->text().contains(QStringLiteral("installation")); }, 5000))
      << QApplication::clipboard()->text().toStdString();
  EXPECT_TRUE(w.isVisible());
}

TEST_F(AssistantWindowXvfb, TheConsentDialogShowsTheNoticeAndItsLinks) {
  auto dialog = xqv::di::GlobalContainer().Resolve<IXqvCliDialogAiAssistantLicense>();
  auto& d = *dynamic_cast<TwinDialogAiAssistantLicense*>(dialog.get());
  d.move(60, 40);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const QImage shot = GrabWindow(&d);
  shot.save(QString::fromLocal8Bit(qgetenv("XQV_TEST_OUT_DIR")) + QStringLiteral("/consent.png"));
  const QRect notice(d.lblMessage->mapTo(&d, QPoint(0, 0)), d.lblMessage->size());
  // The three links of the notice are drawn in the link colour.
  int links = 0;
  for (int y = notice.top(); y <= notice.bottom(); ++y)
    for (int x = notice.left(); x <= notice.right(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Looser than BluePixels: (0, 100, 200) counts although its green is over 90, while grey
      // (200, 200, 200) does not, as blue must exceed red by more than 60.
      if (c.blue() > 150 && c.blue() > c.red() + 60) ++links;
    }
  EXPECT_GT(links, 60);
  EXPECT_FALSE(d.btnContinue->isEnabled());
  ASSERT_TRUE(XdoClickWidget(d.lytItemCbAgreement));
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.btnContinue->isEnabled(); }, 5000));
  d.hide();
}

}  // namespace
