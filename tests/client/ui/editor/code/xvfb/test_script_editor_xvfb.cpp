// The script editor window on a real X server: the highlighted script as it
// looks (a golden), and F9 pressed through xdotool running it.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "../../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Forms.Editor.Script.h"
#include "Xqv.Cli.SynEdit.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

// How many pixels of the image have about this colour.
int CountColor(const QImage& anImage, const QColor& aColor) {
  int n = 0;
  for (int y = 0; y < anImage.height(); ++y)
    for (int x = 0; x < anImage.width(); ++x) {
      const QColor c = anImage.pixelColor(x, y);
      if (std::abs(c.red() - aColor.red()) < 40 && std::abs(c.green() - aColor.green()) < 40 &&
          std::abs(c.blue() - aColor.blue()) < 40)
        ++n;
    }
  return n;
}

}  // namespace

class ScriptEditorXvfb : public TProgramFixture {};

TEST_F(ScriptEditorXvfb, TheScriptIsHighlightedAndF9RunsIt) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const auto editor = xqv::di::GlobalContainer().Resolve<IXqvCliFormScriptEdit>();
  auto* win = dynamic_cast<TwinScriptEditor*>(editor.get());
  ASSERT_TRUE(win);
  win->resize(720, 520);
  win->move(40, 40);
  dynamic_cast<IXqvForm*>(win)->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
  win->Editor()->setPlainText(
      QStringLiteral("{ greets the log }\nbegin\n  // twice\n  PrintLn('Hello');\n  PrintLn('World');\nend."));
  win->Editor()->SetCaret(1, 1);
  QTest::qWait(100);
  const QImage shot = GrabWindow(win);
  EXPECT_TRUE(MatchesGolden(shot, QStringLiteral(XQV_TEST_DATA_DIR "/golden/script-editor.png")));
  // Key words navy, comments green, strings blue on the screen itself.
  const QRect area(win->Editor()->mapTo(win, QPoint(0, 0)), win->Editor()->size());
  const QImage text = shot.copy(area);
  EXPECT_GT(CountColor(text, QColor(0, 0, 128)), 20);
  EXPECT_GT(CountColor(text, QColor(0, 128, 0)), 20);
  EXPECT_GT(CountColor(text, QColor(0, 0, 255)), 20);
  // F9 from the keyboard runs the script.
  ASSERT_TRUE(XdoKey(win, QStringLiteral("F9")));
  ASSERT_TRUE(QTest::qWaitFor([&] { return win->Log()->topLevelItemCount() == 2; }, 5000));
  const QTreeWidgetItem* running = win->Log()->topLevelItem(1);
  ASSERT_GE(running->childCount(), 3);
  EXPECT_EQ(running->child(0)->text(0), QStringLiteral("Hello"));
  EXPECT_EQ(running->child(1)->text(0), QStringLiteral("World"));
  win->Editor()->SetModified(false);
  win->close();
}
