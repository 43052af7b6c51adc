// The template editor's pages on a real X server: the asset page, the
// contents preview of a Word template and the text layout dialog against
// goldens, and an asset dragged with the mouse (xdotool) onto a folder of
// the tree, the replace prompt answered with a click, the move on disk
// after the save.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "../TemplateEditorFixture.h"
#include "Xqv.Cli.Templates.Ui.HtmlPages.h"
#include "Xqv.Cli.Templates.Ui.ReportPages.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "XqvModalAnswers.h"
#include "XqvWidgetTests.h"
#include "u_Cli_ReportsTemplates.h"
#include "w_Cli_TemplateEditor.h"
#include "w_Cli_TemplateTextLayout.h"

using namespace xqvtest;

namespace {

QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// Gives the html template Mine an asset tree with a deliberate name clash, site.css both at the
// top and inside css, plus a Word template to switch to. Dragging the top file onto css therefore
// has something to replace.
class TemplatePagesXvfbTest : public TTemplateEditorFixture {
 protected:
  void SetUp() override {
    TTemplateEditorFixture::SetUp();
    // A fatal failure here makes GoogleTest skip the test body, so no golden is compared and no
    // xdotool click is sent on another platform plugin.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString assets = UserRoot + QStringLiteral("html/Mine/assets/");
    QDir().mkpath(assets + QStringLiteral("css"));
    QDir().mkpath(assets + QStringLiteral("img"));
    // The two site.css files differ in content so that a comparison on disk can tell which one
    // survived a move.
    writeFile(assets + QStringLiteral("site.css"), "top");
    writeFile(assets + QStringLiteral("css/site.css"), "in css");
    writeFile(assets + QStringLiteral("img/logo.png"), "png");
    Template(UserRoot, QStringLiteral("word"), QStringLiteral("MyWord"), QStringLiteral("MyWord"),
             QStringLiteral("Office"), QStringLiteral(".docx"));
  }
  // Looks at direct children only, by exact text in column 0, and gives nullptr when none matches.
  // The parent is dereferenced unchecked, so in a nested call the inner lookup must succeed.
  static QTreeWidgetItem* Child(QTreeWidgetItem* aParent, const QString& aName) {
    for (int i = 0; i < aParent->childCount(); ++i)
      if (aParent->child(i)->text(0) == aName) return aParent->child(i);
    return nullptr;
  }
};

}  // namespace

TEST_F(TemplatePagesXvfbTest, TheAssetPageAndTheContentsPreviewLookAsTheyShould) {
  TwinEditTemplate window;
  // Must be set up before EditTemplates, which blocks until the window closes; the click on
  // btnClose at the end of the lambda is what lets that call return.
  TModalAnswers answers({[&](QWidget* aShown) {
    ASSERT_EQ(aShown, &window);
    window.move(100, 100);
    window.HtmlPages().galHtmlSection->setCurrentRow(3);
    window.HtmlPages().tvAssets->expandAll();
    EXPECT_TRUE(MatchesGolden(GrabWindow(&window), Golden(QStringLiteral("template-pages-assets"))));
    // The same window now goes from the html template to the Word one, so the second golden also
    // covers the switch of pages.
    window.cmbTemplate->setCurrentIndex(window.cmbTemplate->findText(QStringLiteral("MyWord")));
    window.ReportPages().galReportSection->setCurrentRow(3);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&window), Golden(QStringLiteral("template-pages-toc"))));
    EXPECT_TRUE(XdoClickWidget(window.btnClose));
  }});
  EXPECT_EQ(window.EditTemplates(QStringLiteral("Mine"), QStringLiteral("html")), int(mrCancel));
}

TEST_F(TemplatePagesXvfbTest, TheTextLayoutDialogLooksAsItShould) {
  // These values show up in the golden picture, so changing one means renewing the picture.
  TXqvReportTemplateFontInfo info(QStringLiteral("level1"));
  info.Font = QStringLiteral("DejaVu Sans");
  info.Size = 16;
  info.Bold = true;
  info.NumberingFormat = QStringLiteral("n.n");
  TwinReportTemplateTextLayout dialog;
  TModalAnswers answers({[&](QWidget* aShown) {
    ASSERT_EQ(aShown, &dialog);
    dialog.move(100, 100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&dialog), Golden(QStringLiteral("template-text-layout"))));
    EXPECT_TRUE(XdoClickWidget(dialog.btnCancel));
  }});
  EXPECT_EQ(dialog.EditFontInfo(info, tlmTitle), int(mrCancel));
}

TEST_F(TemplatePagesXvfbTest, AnAssetDraggedOntoAFolderWithTheReplacePromptAnswered) {
  // The real dialogs are needed here because step 1 looks for the replace prompt as a modal widget
  // and clicks it.
  Service->SetDialogProvider(std::make_shared<TXqvCliUserNotificationDialogs>());
  TwinEditTemplate window;
  // Number of the step still waiting for its moment. A step raises it before it acts, because its
  // action may process events and the next timer must then already see the new value. It ends at
  // 3, for which there is no timer.
  int step = 0;
  QProcess drag;
  // A step whose condition doesn't hold yet returns without touching step, so its timer simply
  // tries again on the next tick.
  auto run = [&](int aStep) {
    QWidget* modal = QApplication::activeModalWidget();
    switch (aStep) {
      case 0: {
        if (modal != &window || !window.isVisible()) return;
        window.move(100, 100);
        TXqvTemplateHtmlPages& p = window.HtmlPages();
        p.galHtmlSection->setCurrentRow(3);
        p.tvAssets->expandAll();
        // The picture is discarded; the grab gets the moved and expanded window painted before
        // item positions are read.
        GrabWindow(&window);
        QTreeWidgetItem* top = p.tvAssets->topLevelItem(0);
        const QRect from = p.tvAssets->visualItemRect(Child(top, QStringLiteral("site.css")));
        const QRect to = p.tvAssets->visualItemRect(Child(top, QStringLiteral("css")));
        // visualItemRect answers in viewport coordinates, so the viewport and not the tree widget
        // has to do the mapping to the screen.
        const QPoint a = p.tvAssets->viewport()->mapToGlobal(from.center());
        const QPoint b = p.tvAssets->viewport()->mapToGlobal(to.center());
        // The drag runs its own loop in the program, so xdotool runs beside it.
        QStringList script{QStringLiteral("xdotool mousemove --sync %1 %2 mousedown 1").arg(a.x()).arg(a.y())};
        // Qt starts a drag only after the pointer has travelled some distance with the button
        // down, hence many small moves. With a.y 200 and b.y 176, i = 1 gives 200 - 24 / 12 = 198
        // and i = 12 lands on 176 exactly.
        for (int i = 1; i <= 12; ++i) {
          const QPoint m = a + (b - a) * i / 12;
          script << QStringLiteral("sleep 0.05") << QStringLiteral("xdotool mousemove %1 %2").arg(m.x()).arg(m.y());
        }
        // The pause leaves the program time to handle the last move before the button is released
        // over the folder.
        script << QStringLiteral("sleep 0.3") << QStringLiteral("xdotool mouseup 1");
        step = 1;
        drag.start(QStringLiteral("sh"), {QStringLiteral("-c"), script.join(QStringLiteral(" && "))});
        return;
      }
      case 1: {
        if (!modal || modal == &window || !modal->isVisible()) return;
        step = 2;
        bool told = false;
        for (QLabel* l : modal->findChildren<QLabel*>())
          told = told || l->text().contains(QStringLiteral("Do you want to replace that asset ?"));
        EXPECT_TRUE(told);
        QAbstractButton* yes = nullptr;
        // Button texts may carry a mnemonic mark, so "&Yes" is compared as "Yes".
        for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
          if (b->text().remove(QLatin1Char('&')) == u"Yes") yes = b;
        ASSERT_TRUE(yes);
        EXPECT_TRUE(XdoClickWidget(yes));
        return;
      }
      case 2:
        // Waits for the prompt to be gone and the script to have ended, so that the click on Save
        // can't mix with the drag's own mouse events.
        if (modal != &window || drag.state() != QProcess::NotRunning) return;
        step = 3;
        EXPECT_TRUE(Child(Child(window.HtmlPages().tvAssets->topLevelItem(0), QStringLiteral("css")),
                          QStringLiteral("site.css")));
        EXPECT_TRUE(XdoClickWidget(window.btnSave));
        return;
    }
  };
  QTimer timers[3];
  for (int i = 0; i < 3; ++i) {
    timers[i].setInterval(20);
    // i is captured by value since each timer needs its own number; the rest is by reference and
    // outlives the modal loop.
    QObject::connect(&timers[i], &QTimer::timeout, [&, i] {
      if (step == i) run(i);
    });
    timers[i].start();
  }
  EXPECT_EQ(window.EditTemplates(QStringLiteral("Mine"), QStringLiteral("html")), int(mrOk));
  // Returns at once if the script has already ended, otherwise waits at most five seconds.
  drag.waitForFinished(5000);
  EXPECT_EQ(step, 3);
  // The folder as the move left it.
  const QString expected = Roots.path() + QStringLiteral("/expected");
  QDir().mkpath(expected + QStringLiteral("/css"));
  QDir().mkpath(expected + QStringLiteral("/img"));
  // css/site.css must now hold "top", the dragged file's content, and not "in css". No site.css is
  // made at the top level, so one left behind there would make diff -r exit with 1.
  writeFile(expected + QStringLiteral("/css/site.css"), "top");
  writeFile(expected + QStringLiteral("/img/logo.png"), "png");
  const ProcessResult r = runProcess(QStringLiteral("diff"),
                                     {QStringLiteral("-r"), expected, UserRoot + QStringLiteral("html/Mine/assets")});
  EXPECT_EQ(r.exitCode, 0) << r.out.constData();
}
