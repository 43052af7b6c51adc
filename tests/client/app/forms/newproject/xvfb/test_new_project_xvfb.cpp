// The new project window as a person sees and uses it: both pages, with a
// custom and a system starter kit (the custom one with its thumbnail),
// against goldens; then the New project command shows it, xdotool types a
// title, takes the wizard, types two lines with Tab between them and creates
// the project, which a scripted Save as writes where sqlite3 reads it.
#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "NewProjectSupport.h"
#include "Xqv.Cli.Forms.NewProject.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Di.h"
#include "XqvProgramFixture.h"
#include "XqvWidgetTests.h"
#include "m_Cli_General.Actions.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Projects.h"

using namespace xqvtest;

namespace {

// The macro must be a quoted string literal, because it is joined to "/golden/" at compile time.
// Names come without extension: "new-project-choice" gives golden/new-project-choice.png under the
// data folder.
QString Golden(const char* aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + QLatin1String(aName) + QStringLiteral(".png");
}

class NewProjectXvfb : public xqvnewproject::TNewProjectFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    // xdotool and the window grabs need a real X11 display. A failed ASSERT in SetUp keeps the
    // test body from running on another platform.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }
};

TEST_F(NewProjectXvfb, BothPagesLookAsTheyShouldAndAProjectIsMadeWithRealKeys) {
  // The command below has to show this same instance, since the timer watches it and the steps
  // reach into its widgets.
  auto window = xqv::di::GlobalContainer().Resolve<IXqvCliFormNewProject>();
  auto& w = *dynamic_cast<TwinNewProject*>(window.get());
  bool acted = false;
  // The window is shown inside trigger(), so the steps have to run from a timer that was started
  // beforehand.
  auto* poll = new QTimer(&w);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, &w, [&] {
    if (!w.isVisible() || !QTest::qWaitForWindowExposed(&w)) return;
    // Stopped before the steps, so that a later tick can't run them a second time.
    poll->stop();
    acted = true;
    w.move(60, 60);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.KitRebuilds() > 0; }));
    QTest::qWait(100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&w), Golden("new-project-choice")));
    EXPECT_TRUE(XdoClickWidget(w.edNewProjectTitle));
    // Selects the title already there, so that typing replaces it.
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("ctrl+a")));
    EXPECT_TRUE(XdoType(&w, QStringLiteral("Network guide")));
    // A list item is no widget. Its rectangle is in viewport coordinates, so the viewport and not
    // the list maps the centre to the screen.
    const QRect r = w.galProjectSelection->visualItemRect(w.galItemNewProjectWizard);
    EXPECT_TRUE(XdoClick(w.galProjectSelection->viewport()->mapToGlobal(r.center())));
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("Return")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.CurrentStep() == 1; }));
    QTest::qWait(100);
    EXPECT_TRUE(MatchesGolden(GrabWindow(&w), Golden("new-project-outline")));
    EXPECT_TRUE(XdoClickWidget(w.edNewProjectToc));
    // The outline is emptied first, because the text is compared whole below.
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("ctrl+a")));
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("BackSpace")));
    EXPECT_TRUE(XdoType(&w, QStringLiteral("Parent")));
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("Return")));
    EXPECT_TRUE(XdoKey(&w, QStringLiteral("Tab")));
    EXPECT_TRUE(XdoType(&w, QStringLiteral("Child")));
    // Keys arrive through the X server some time after xdotool sends them, hence the wait. Tab has
    // to insert a character here and leave the focus where it is.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.edNewProjectToc->toPlainText() == QStringLiteral("Parent\n\tChild"); }))
        << w.edNewProjectToc->toPlainText().toStdString();
    EXPECT_EQ(QApplication::focusWidget(), w.edNewProjectToc);
    EXPECT_TRUE(XdoClickWidget(w.btnNext));
  });
  poll->start();
  QAction* action = Gui->actnList().FindAction(QStringLiteral("actnNewProject"));
  // Brings the enabled state up to date, as trigger() does nothing on a disabled action.
  Gui->actnList().UpdateAction(action);
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  ASSERT_TRUE(acted);
  ASSERT_TRUE(XqvProjects->GetProjectIsOpen());
  EXPECT_TRUE(XqvProjects->GetProjectNeverSaved());

  const QString file = FDir.file(QStringLiteral("Network.xqv"));
  TDialogAnswer save;
  save.Confirm = true;
  save.Files = {file};
  Dialogs->Then(save);
  ASSERT_TRUE(Core->DoSaveProjectAs());
  XqvProjects->CloseProject();
  // The top topic is the one whose parent id is no topic in the table. It carries the title typed
  // on the first page.
  EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT caption FROM topics WHERE idparent NOT IN (SELECT idtopics FROM topics)")),
            QStringLiteral("Network guide"));
  // The tab before "Child" must have become a parent link to the line above it.
  EXPECT_EQ(Sqlite(file, QStringLiteral("SELECT p.caption FROM topics t JOIN topics p ON t.idparent = p.idtopics "
                                        "WHERE t.caption = 'Child'")),
            QStringLiteral("Parent"));
}

}  // namespace
