// The external-file edit window and the list editor on a real X server:
// grabbed and compared with committed goldens, and "Finish Editing" clicked
// for real (xdotool) while the desktop's default application (a python3
// script of the test's desktop, through xdg-open) has edited the copy.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "../../UiTestFixture.h"
#include "../ScratchDesktop.h"
#include "XqvModalAnswers.h"
#include "XqvWidgetTests.h"
#include "Xqv.Cli.Forms.ListEditor.h"
#include "Xqv.Cli.Forms.WaitStatus.EditExternalFile.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class ExtEditXvfbTest : public TUiFixture {
 protected:
  void SetUp() override {
    TScratchDesktop::Files();
    TUiFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

}  // namespace

TEST_F(ExtEditXvfbTest, TheEditWindowLooksAsItShouldAndAClickOnFinishKeepsTheChanges) {
  TScratchDesktop desktop;
  const QString source = desktop.Source(QStringLiteral("style.css"), "body { color: #333; }\n");
  TwinWaitEditExternalFile window;
  bool clicked = false;
  TModalAnswers answers({[&](QWidget* aWindow) {
    ASSERT_EQ(aWindow, &window);
    desktop.WaitForRecord();
    window.move(100, 100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&window), Golden(QStringLiteral("edit-external-file"))));
    clicked = XdoClickWidget(window.Items[0]);
  }});
  EXPECT_EQ(window.EditFile(source), int(mrOk));
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(readFile(source).contains(kEditedLine));
}

TEST_F(ExtEditXvfbTest, TheListEditorLooksAsItShould) {
  TwinListEditor editor;
  QStringList list{QStringLiteral("Getting started"), QStringLiteral("Installation"), QStringLiteral("Licence")};
  TModalAnswers answers({[&](QWidget* aWindow) {
    ASSERT_EQ(aWindow, &editor);
    editor.move(100, 100);
    editor.lbItems->setCurrentRow(1);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&editor), Golden(QStringLiteral("list-editor"))));
    EXPECT_TRUE(XdoClickWidget(editor.btnCancel));
  }});
  EXPECT_EQ(editor.EditList(&list), int(mrCancel));
}
