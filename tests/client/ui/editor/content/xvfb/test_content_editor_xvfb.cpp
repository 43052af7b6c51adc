// The content editor on a real X server (Xvfb) over a copy of the sample
// project: a snippet typed into with xdotool, the window against a golden,
// and Escape asking whether to save the change.
#include <QApplication>
#include <QProcess>

#include "../ContentEditorFixture.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class ContentEditorXvfb : public TContentEditorFixture {};

TEST_F(ContentEditorXvfb, TextTypedIntoASnippetIsSavedWhenEscapeIsAnsweredWithYes) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  // The zoom starts at its default whatever a run before stored.
  W->SetZoomLevel(100);
  W->move(0, 0);
  W->resize(760, 420);
  Dialogs->Then({.Result = mrYes});
  QByteArray stream = Document(QStringLiteral("A snippet"));
  QImage shot;
  const int result = Edit(stream, true, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    ASSERT_TRUE(XdoClickWidget(W->rvEditor()));
    ASSERT_TRUE(XdoKey(W, QStringLiteral("ctrl+End")));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                 QStringLiteral(" typed in")}),
              0);
    QTest::qWait(300);
    // The caret blinks: a picture without it.
    W->rvEditor()->clearFocus();
    QTest::qWait(100);
    shot = GrabWindow(W);
    W->rvEditor()->setFocus();
    ASSERT_TRUE(XdoKey(W, QStringLiteral("Escape")));
    QTest::qWait(300);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(TextOf(stream), QStringLiteral("A snippet typed in"));
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The content has been modified. Do you want to save it first ?"));
  EXPECT_TRUE(MatchesGolden(shot, Golden(QStringLiteral("snippet-typed-in"))));
}

}  // namespace
