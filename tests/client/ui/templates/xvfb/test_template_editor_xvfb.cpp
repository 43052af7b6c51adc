// The template editor window on a real X server: the window with a user
// template current and the HTML tag dialog against goldens, and a new
// template made as a user makes it: a click on New, one on the kind in its
// menu, the name typed into the program's own input box and Enter.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include "../TemplateEditorFixture.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "XqvModalAnswers.h"
#include "XqvWidgetTests.h"
#include "w_Cli_TemplateEditor.h"
#include "w_Cli_TemplateHtmlTag.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class TemplateEditorXvfbTest : public TTemplateEditorFixture {
 protected:
  void SetUp() override {
    TTemplateEditorFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

}  // namespace

TEST_F(TemplateEditorXvfbTest, TheWindowWithAUserTemplateLooksAsItShould) {
  TwinEditTemplate window;
  TModalAnswers answers({[&](QWidget* aShown) {
    ASSERT_EQ(aShown, &window);
    window.move(100, 100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&window), Golden(QStringLiteral("template-editor"))));
    EXPECT_TRUE(XdoClickWidget(window.btnClose));
  }});
  EXPECT_EQ(window.EditTemplates(QStringLiteral("Mine"), QStringLiteral("html")), int(mrCancel));
}

TEST_F(TemplateEditorXvfbTest, TheHtmlTagDialogLooksAsItShould) {
  TXqvCliServiceTemplateHtmlTag tag;
  tag.Extensions = {QStringLiteral("mp4"), QStringLiteral("webm")};
  tag.Content = QStringLiteral(
      "<video width=\"%WIDTH%\" height=\"%HEIGHT%\" controls>\n"
      "  <source src=\"%LOCATION%\">\n</video>");
  TwinTemplateHtmlTag dialog;
  TModalAnswers answers({[&](QWidget* aShown) {
    ASSERT_EQ(aShown, &dialog);
    dialog.move(100, 100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&dialog), Golden(QStringLiteral("template-html-tag"))));
    EXPECT_TRUE(XdoClickWidget(dialog.btnClose));
  }});
  EXPECT_EQ(dialog.EditHtmlTag(tag), int(mrCancel));
}

TEST_F(TemplateEditorXvfbTest, NewTemplateWithRealClicksAndKeys) {
  Service->SetDialogProvider(std::make_shared<TXqvCliUserNotificationDialogs>());
  TwinEditTemplate window;
  // Each step waits for what the one before brings up. A click or a key is
  // handled while xdotool's caller processes events, so the menu and the
  // input box run their loops inside a step: each step has a timer of its
  // own, which still fires there.
  int step = 0;
  auto run = [&](int aStep) {
    QWidget* modal = QApplication::activeModalWidget();
    switch (aStep) {
      case 0:
        if (modal != &window || !window.isVisible()) return;
        window.move(100, 100);
        GrabWindow(&window);  // exposed and painted
        step = 1;
        EXPECT_TRUE(XdoClickWidget(window.btnNew));
        return;
      case 1: {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        step = 2;
        EXPECT_TRUE(XdoClick(menu->mapToGlobal(menu->actionGeometry(window.actnNewHtmlTemplate).center())));
        return;
      }
      case 2:
        if (!modal || modal == &window || !modal->isVisible() || !modal->findChild<QLineEdit*>()) return;
        step = 3;
        for (const char* key : {"g", "u", "i", "d", "e", "space", "t", "w", "o"})
          EXPECT_TRUE(XdoKey(modal, QLatin1String(key)));
        EXPECT_TRUE(XdoKey(modal, QStringLiteral("Return")));
        return;
      case 3:
        if (modal != &window || window.cmbTemplate->currentText() != u"guide two") return;
        step = 4;
        EXPECT_EQ(window.CurrentTemplate().name, QStringLiteral("guide two"));
        EXPECT_TRUE(XdoClickWidget(window.btnClose));
        return;
    }
  };
  QTimer timers[4];
  for (int i = 0; i < 4; ++i) {
    timers[i].setInterval(20);
    QObject::connect(&timers[i], &QTimer::timeout, [&, i] {
      if (step == i) run(i);
    });
    timers[i].start();
  }
  EXPECT_EQ(window.EditTemplates(QString(), QString()), int(mrCancel));
  EXPECT_EQ(step, 4);
  EXPECT_TRUE(QFileInfo::exists(UserRoot + QStringLiteral("html/guide two/template.info")));
  EXPECT_GE(window.cmbTemplate->findText(QStringLiteral("guide two")), 0);
}
