// The main window offscreen over the general module's GUI part and the real
// server library: titles, the dock site's design layout, the page host with
// registered and missing pages, closing and the dock layout kept in
// Docking.ini.
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QSettings>
#include <QToolButton>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"
#include "Xqv.Version.h"
#include "f_Cli_Page.Welcome.h"
#include "m_Cli_General.EditorCommands.h"
#include "u_Cli_Func_Projects.h"
#include "u_Xqv_DevExColorPicker.h"
#include "w_Cli_Main.h"
#include "w_Cli_Main.TopicTools.h"

namespace {

class TStandInPage : public TXqvFrame, public virtual IXqvCliFramePage {
 public:
  explicit TStandInPage(QString aCaption, int anImage) : FCaption(std::move(aCaption)), FImage(anImage) {}
  void SaveContent(bool) override {}
  QString GetCaption() override { return FCaption; }
  int GetImageIndex() override { return FImage; }
  void UpdateContent() override { ++Updates; }
  int Updates = 0;

 private:
  QString FCaption;
  int FImage;
};

class TStandInEditor : public TStandInPage, public IXqvCliFramePageTopicEditor {
 public:
  TStandInEditor() : TStandInPage(QStringLiteral("Editor"), 5) {}
};
class TStandInOptions : public TStandInPage, public IXqvCliFramePageProjectOptions {
 public:
  TStandInOptions() : TStandInPage(QStringLiteral("Project options"), 6) {}
};

class MainWindow : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    // The fixture's bare window is not needed: the main window builds its own ribbon.
    Main.reset();
    Window.reset();
  }
  void TearDown() override {
    Win.reset();
    TMainRibbonFixture::TearDown();
  }
  void Create() {
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
  }
  std::unique_ptr<TwinMain> Win;
};

TEST(MainWindowTitle, Cases) {
  const struct {
    const char* Project;
    const char* Title;
  } cases[] = {
      {"", "Scrivane"},
      {"   ", "Scrivane"},
      {"/home/u/My Help.xqv", "My Help.xqv - Scrivane"},
      {"My Help.xqv  ", "My Help.xqv - Scrivane"},
      {"/a/b/sample.xqv", "sample.xqv - Scrivane"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XqvMainWindowTitle(QString::fromUtf8(c.Project)), QString::fromUtf8(c.Title)) << c.Project;
  EXPECT_EQ(XqvMainWindowStartCaption(), QStringLiteral("Scrivane ") + XqvProgramVersion());
  EXPECT_EQ(XqvProgramVersion().split(QLatin1Char('.')).size(), 4);
}

TEST_F(MainWindow, DesignLayoutAndMissingPages) {
  Create();
  EXPECT_EQ(Win->objectName(), QStringLiteral("winMain"));
  EXPECT_EQ(Win->windowTitle(), XqvMainWindowStartCaption());
  const struct {
    TXqvDockPanel* Panel;
    const char* Caption;
    int Image;
    Qt::DockWidgetArea Area;
  } panels[] = {
      {Win->pnlToc(), "Table of contents", 21, Qt::LeftDockWidgetArea},
      {Win->pnlLibrary(), "Library", 22, Qt::RightDockWidgetArea},
      {Win->pnlKeywords(), "Keywords", 56, Qt::RightDockWidgetArea},
      {Win->pnlTopicProperties(), "Topic properties", 71, Qt::RightDockWidgetArea},
      {Win->pnlFindResults(), "Find results", 144, Qt::RightDockWidgetArea},
  };
  for (const auto& p : panels) {
    EXPECT_EQ(p.Panel->Caption(), QString::fromUtf8(p.Caption));
    EXPECT_EQ(p.Panel->ImageIndex(), p.Image);
    EXPECT_EQ(p.Panel->DockArea(), p.Area) << p.Caption;
  }
  EXPECT_FALSE(Win->pnlToc()->IsAutoHidden());
  EXPECT_TRUE(Win->pnlLibrary()->IsAutoHidden());
  EXPECT_TRUE(Win->pnlTopicProperties()->IsAutoHidden());
  EXPECT_FALSE(Win->pnlFindResults()->IsPanelVisible());
  EXPECT_FALSE(Win->pnlFindResults()->AllowFloating());
  EXPECT_TRUE(Win->pnlToc()->AllowFloating());
  // Panels can only be hidden, never closed.
  EXPECT_FALSE(Win->pnlToc()->OnCloseQuery(*Win->pnlToc()));
  // The registered welcome page is shown at start.
  IXqvCliFramePage* page = Win->CurrentFrame();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->GetCaption(), QStringLiteral("Welcome to Scrivane"));
  EXPECT_NE(dynamic_cast<TfrmWelcome*>(page), nullptr);
  // Without the library frame its toolbar toggle is disabled.
  const QList<QToolButton*> toggles = Win->pnlLibrary()->CaptionBar()->CustomButtons();
  ASSERT_EQ(toggles.size(), 1);
  EXPECT_FALSE(toggles[0]->isEnabled());
  EXPECT_TRUE(Win->pnlToc()->CaptionBar()->CustomButtons().value(0)->isEnabled());
  EXPECT_THROW(Win->ShowPage(nullptr), Exception);
}

TEST_F(MainWindow, PagesFollowTheCurrentTopic) {
  auto editor = std::make_shared<TStandInEditor>();
  auto options = std::make_shared<TStandInOptions>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFramePageTopicEditor>(editor);
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFramePageProjectOptions>(options);
  Create();
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  Events->OnProjectNameChanged().Invoke();
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("p.xqv - Scrivane"));

  Events->OnUICurrentTopicChanged().Invoke(QString(), QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC"));
  EXPECT_EQ(Win->CurrentFrame(), static_cast<IXqvCliFramePage*>(options.get()));
  EXPECT_FALSE(Win->MainRibbon().trackZoomLevel()->isEnabled());

  Events->OnUICurrentTopicChanged().Invoke(QString(), QStringLiteral("0123"));
  EXPECT_EQ(Win->CurrentFrame(), static_cast<IXqvCliFramePage*>(editor.get()));
  EXPECT_TRUE(Win->MainRibbon().trackZoomLevel()->isEnabled());
  EXPECT_TRUE(editor->IsVisible());
  EXPECT_FALSE(options->IsVisible());
  EXPECT_EQ(editor->Updates, 0);
  // The shown page again: only brought up to date.
  Events->OnUICurrentTopicChanged().Invoke(QString(), QStringLiteral("4567"));
  EXPECT_EQ(editor->Updates, 1);
  // The bus's question for the shown page.
  IXqvCliFramePage* asked = nullptr;
  Events->OnCurrentFrameNeeded().Invoke(asked);
  EXPECT_EQ(asked, static_cast<IXqvCliFramePage*>(editor.get()));
  Win.reset();
}

TEST_F(MainWindow, ClosingKeepsOrWritesTheLayout) {
  Create();
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
  XqvProjects->SetProjectModified(true);
  // Unanswered (silent) save question: the project and the window stay,
  // nothing is written.
  EXPECT_FALSE(Win->FormCloseQuery());
  EXPECT_FALSE(QFile::exists(XqvCliDockingIniPath()));
  XqvProjects->SetProjectModified(false);
  XqvProjects->SetProjectNeverSaved(false);
  Win->dockManager()->SetAutoHide(Win->pnlTopicProperties(), false);
  ASSERT_TRUE(Win->FormCloseQuery());
  ASSERT_TRUE(QFile::exists(XqvCliDockingIniPath()));
  QSettings ini(XqvCliDockingIniPath(), QSettings::IniFormat);
  EXPECT_FALSE(ini.value(QStringLiteral("Docking/Layout")).toString().isEmpty());
  // A second window restores the stored layout; a damaged one is refused
  // and the design layout stays.
  Win.reset();
  TXqvCliInit::ClearAfterCreateProcedures();
  Create();
  EXPECT_FALSE(Win->pnlTopicProperties()->IsAutoHidden());
  Win.reset();
  {
    QFile f(XqvCliDockingIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Docking]\nLayout=AAAAbm90IGEgbGF5b3V0\n");
  }
  TXqvCliInit::ClearAfterCreateProcedures();
  Create();
  EXPECT_TRUE(Win->pnlTopicProperties()->IsAutoHidden());
  EXPECT_FALSE(Win->pnlToc()->IsAutoHidden());
}

class TCountingEdit : public QLineEdit {
 public:
  int Keys = 0;

 protected:
  void keyPressEvent(QKeyEvent* aEvent) override {
    if (aEvent->key() != Qt::Key_Control) ++Keys;
    QLineEdit::keyPressEvent(aEvent);
  }
};

TEST_F(MainWindow, ShortcutsActAndTheKeyGoesOn) {
  Create();
  auto* edit = new TCountingEdit;
  Win->pnlTopicProperties()->SetContent(edit);
  Win->dockManager()->SetAutoHide(Win->pnlTopicProperties(), false);
  Win->show();
  QApplication::setActiveWindow(Win.get());
  edit->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), edit);
  // Ctrl+F2 (the table of contents) and a key no shortcut names.
  QTest::keyClick(edit, Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(edit->Keys, 1);
  EXPECT_EQ(Win->dockManager()->ActivePanel(), Win->pnlToc());
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(edit->Keys, 2);
  EXPECT_EQ(Win->dockManager()->ActivePanel(), Win->pnlToc());
}

}  // namespace

// The general module's colour commands reach the ribbon's four pickers
// through the window; once the window is gone they reach none.
TEST_F(MainWindow, EditorCommandsReachTheColourPickers) {
  Create();
  auto tools = xqv::di::GlobalContainer().TryResolve<IXqvCliMainWindowEditorTools>();
  ASSERT_TRUE(tools);
  const std::pair<TXqvColorPickerKind, TXqvDevExColorPicker*> pickers[] = {
      {TXqvColorPickerKind::Text, Win->MainRibbon().FontColorPicker()},
      {TXqvColorPickerKind::Highlight, Win->MainRibbon().FontBackColorPicker()},
      {TXqvColorPickerKind::Paragraph, Win->MainRibbon().ParaColorPicker()},
      {TXqvColorPickerKind::PictureBack, Win->MainRibbon().PictureBackColorPicker()}};
  for (const auto& [kind, picker] : pickers) {
    ASSERT_TRUE(picker);
    IXqvCliColorPicker* p = tools->ColorPicker(kind);
    ASSERT_TRUE(p) << int(kind);
    p->SetColorValue(0x00336699);
    EXPECT_EQ(picker->Color(), TColor(0x00336699)) << int(kind);
  }
  // The picture refreshes reach the ribbon's tools (no editor: nothing to
  // load), and nothing once the window is gone.
  tools->UpdatePictureInfo();
  tools->UpdatePictureInfo_WidthAndHeight();
  EXPECT_EQ(Win->MainRibbon().TopicTools()->PictureLoads(), 0);
  Win.reset();
  EXPECT_EQ(tools->ColorPicker(TXqvColorPickerKind::Text), nullptr);
  tools->UpdatePictureInfo();
}
