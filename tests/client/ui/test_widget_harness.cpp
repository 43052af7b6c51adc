// The harness the widget tests stand on must fail loudly: a modal window
// nobody answers fails the test (instead of hanging the run), and a picture
// that moved away from its golden fails with the pictures to look at.
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "XqvTestSupport.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

TEST(WidgetHarness, AnUnansweredModalWindowFailsTheTestAndIsClosed) {
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("Nobody answers"));
  // The watchdog has to exist before exec(), which blocks this function until the dialog ends.
  TModalWatchdog watchdog(200);
  // -1 is neither Accepted (1) nor Rejected (0), so the later comparison proves that exec()
  // returned and set the result.
  int result = -1;
  QElapsedTimer clock;
  clock.start();
  // The macro catches the failure raised while the statement runs and passes only if there is
  // exactly one, nonfatal, with this text in it.
  EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "a modal window stayed unanswered: \"Nobody answers\"");
  EXPECT_LT(clock.elapsed(), 5000) << "the watchdog's own timeout, not a later one";
  EXPECT_EQ(result, int(QDialog::Rejected));
  EXPECT_FALSE(dialog.isVisible());
}

TEST(WidgetHarness, GoldenPicturesToleranceFailuresAndRewriting) {
  TempDir dir;
  const QString out = dir.path() + QStringLiteral("/out");
  // The old value is kept to be put back at the end; a null array means the variable was not set,
  // which differs from set but empty.
  const QByteArray oldOut = qgetenv("XQV_TEST_OUT_DIR");
  qputenv("XQV_TEST_OUT_DIR", out.toUtf8());
  QImage picture(100, 50, QImage::Format_RGB32);
  picture.fill(QColor(200, 210, 220));
  const QString golden = dir.path() + QStringLiteral("/golden/sample.png");

  EXPECT_FALSE(MatchesGolden(picture, golden)) << "no golden yet";
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("/golden-failures/sample.actual.png")));
  // With this variable set, the call writes the golden and succeeds. It is unset again so that the
  // next call really compares with the file.
  qputenv("XQV_UPDATE_GOLDEN", "1");
  EXPECT_TRUE(MatchesGolden(picture, golden));
  qunsetenv("XQV_UPDATE_GOLDEN");
  EXPECT_TRUE(MatchesGolden(picture, golden));

  QImage nearly = picture;
  // Each channel moves by 10: 200 to 210, 210 to 200 and 220 to 230.
  nearly.fill(QColor(210, 200, 230));  // every channel within the tolerance
  nearly.setPixel(3, 3, qRgb(0, 0, 0));  // one pixel of 5000 may differ
  EXPECT_TRUE(MatchesGolden(nearly, golden));

  QImage moved = picture;
  // The rectangle covers 20 * 10 = 200 pixels, the number the message must name. The temporary
  // painter ends with the statement, so the picture is complete before it is compared.
  QPainter(&moved).fillRect(10, 10, 20, 10, Qt::black);
  // The first failure left a file of this name; without removing it, the check below could read an
  // old picture.
  QFile::remove(out + QStringLiteral("/golden-failures/sample.actual.png"));
  const ::testing::AssertionResult differs = MatchesGolden(moved, golden);
  EXPECT_FALSE(differs);
  EXPECT_NE(std::string(differs.message()).find("200 pixels differ"), std::string::npos) << differs.message();
  EXPECT_EQ(QImage(out + QStringLiteral("/golden-failures/sample.actual.png")), moved);
  const QImage diff(out + QStringLiteral("/golden-failures/sample.diff.png"));
  ASSERT_FALSE(diff.isNull());
  // The rectangle spans x 10 to 29 and y 10 to 19, so (15, 15) lies inside it and is marked red,
  // while (50, 40) lies outside.
  EXPECT_EQ(QColor(diff.pixel(15, 15)), QColor(255, 0, 0));
  EXPECT_NE(QColor(diff.pixel(50, 40)), QColor(255, 0, 0));

  EXPECT_FALSE(MatchesGolden(picture.copy(0, 0, 100, 49), golden)) << "another size";
  if (oldOut.isNull()) qunsetenv("XQV_TEST_OUT_DIR");
  else qputenv("XQV_TEST_OUT_DIR", oldOut);
}
