// The main window offscreen over the general module's GUI part and the real
// server library: titles, the dock site's design layout, the page host with
// registered and missing pages, closing and the dock layout kept in
// Docking.ini; the panels beside the welcome page, floating panels, the
// scroll-bar setting, screens of another resolution and the set-up at
// creation.
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QTest>
#include <QSettings>
#include <QToolButton>

#include "MainRibbonFixture.h"
#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.StyleInspector.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Utils.h"
#include "m_Cli_General.RVActions.h"
#include "w_Cli_Main.ScrollBars.h"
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
  // The welcome page shown at start puts the panels away; they come back as
  // when a topic's page replaces it.
  void ShowPanels() {
    QApplication::processEvents();
    BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 1, 0);
  }
  std::unique_ptr<TwinMain> Win;
};

TEST(MainWindowTitle, Cases) {
  const struct {
    const char* Project;
    bool Modified;
    const char* Title;
  } cases[] = {
      {"", false, "Scrivane"},
      {"   ", true, "Scrivane"},
      {"/home/u/My Help.xqv", false, "My Help.xqv - Scrivane"},
      {"My Help.xqv  ", false, "My Help.xqv - Scrivane"},
      {"/a/b/sample.xqv", true, "*sample.xqv - Scrivane"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(XqvMainWindowTitle(QString::fromUtf8(c.Project), c.Modified), QString::fromUtf8(c.Title)) << c.Project;
}

TEST_F(MainWindow, DesignLayoutAndMissingPages) {
  Create();
  EXPECT_EQ(Win->objectName(), QStringLiteral("winMain"));
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("Scrivane"));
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
  // With the library frame registered its toolbar toggle is enabled.
  const QList<QToolButton*> toggles = Win->pnlLibrary()->CaptionBar()->CustomButtons();
  ASSERT_EQ(toggles.size(), 1);
  EXPECT_TRUE(toggles[0]->isEnabled());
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
  // A change marks the title until the project is saved; closed, the
  // program's name alone.
  XqvProjects->SetProjectModified(true);
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("*p.xqv - Scrivane"));
  XqvProjects->SaveProject();
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("p.xqv - Scrivane"));
  XqvProjects->SetProjectModified(true);
  XqvProjects->CloseProject();
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("Scrivane"));
  ASSERT_FALSE(XqvProjects->OpenProject(FDir.file(QStringLiteral("p.xqv")), false).isEmpty());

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
  Win->dockManager()->SetPanelVisible(Win->pnlToc(), false);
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
  // A hidden panel comes back at the start (the find results do not).
  EXPECT_TRUE(Win->pnlToc()->IsPanelVisible());
  EXPECT_FALSE(Win->pnlFindResults()->IsPanelVisible());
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

// An edit with the focus in the topic properties panel, docked or floating.
TCountingEdit* FocusedEditInTopicProperties(TwinMain& aWin, bool isFloating) {
  auto* edit = new TCountingEdit;
  TXqvDockPanel* props = aWin.pnlTopicProperties();
  props->SetContent(edit);
  aWin.dockManager()->SetAutoHide(props, false);
  aWin.show();
  if (isFloating) aWin.dockManager()->ToggleFloating(props);
  QApplication::setActiveWindow(isFloating ? static_cast<QWidget*>(props) : &aWin);
  edit->setFocus();
  QApplication::processEvents();
  return edit;
}

TEST_F(MainWindow, ShortcutsActAndTheKeyGoesOn) {
  Create();
  ShowPanels();
  TCountingEdit* edit = FocusedEditInTopicProperties(*Win, false);
  ASSERT_EQ(QApplication::focusWidget(), edit);
  // Ctrl+F2 (the table of contents) and a key no shortcut names.
  QTest::keyClick(edit, Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(edit->Keys, 1);
  EXPECT_EQ(Win->dockManager()->ActivePanel(), Win->pnlToc());
  QTest::keyClick(edit, Qt::Key_A);
  EXPECT_EQ(edit->Keys, 2);
  EXPECT_EQ(Win->dockManager()->ActivePanel(), Win->pnlToc());
  // Ctrl+F3: the topic editor's control (the bus's answer) takes the focus.
  TCustomRichView editor;
  int focused = 0;
  editor.OnCanFocus = [] { return true; };
  editor.OnSetFocus = [&] { ++focused; };
  const auto id = Events->OnTopicEditorRvEditorNeeded().Add([&](QObject*& anEditor) { anEditor = &editor; });
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F3, Qt::ControlModifier);
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(edit->Keys, 3);
  EXPECT_EQ(Win->dockManager()->ActivePanel(), nullptr);
  Events->OnTopicEditorRvEditorNeeded().Remove(id);
  // A command's own key runs it wherever the focus is in the window.
  QAction* save = Gui->actnList().FindAction(QStringLiteral("actnSave"));
  ASSERT_NE(save, nullptr);
  save->setEnabled(true);
  int saved = 0;
  const auto connection = QObject::connect(save, &QAction::triggered, [&] { ++saved; });
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(saved, 1);
  QObject::disconnect(connection);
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

namespace {

// The states of the five panels: auto-hidden, shown (its place or button).
struct TPanelStates {
  bool TocAuto, Toc, LibAuto, Lib, KwAuto, Kw, PropsAuto, Props, FindAuto, Find;
};

TPanelStates StatesOf(TwinMain& aWin) {
  return {aWin.pnlToc()->IsAutoHidden(),         aWin.pnlToc()->IsPanelVisible(),
          aWin.pnlLibrary()->IsAutoHidden(),     aWin.pnlLibrary()->IsPanelVisible(),
          aWin.pnlKeywords()->IsAutoHidden(),    aWin.pnlKeywords()->IsPanelVisible(),
          aWin.pnlTopicProperties()->IsAutoHidden(), aWin.pnlTopicProperties()->IsPanelVisible(),
          aWin.pnlFindResults()->IsAutoHidden(), aWin.pnlFindResults()->IsPanelVisible()};
}

std::string Text(const TPanelStates& s) {
  return QStringLiteral("toc %1%2 lib %3%4 kw %5%6 props %7%8 find %9%10")
      .arg(s.TocAuto).arg(s.Toc).arg(s.LibAuto).arg(s.Lib).arg(s.KwAuto).arg(s.Kw)
      .arg(s.PropsAuto).arg(s.Props).arg(s.FindAuto).arg(s.Find).toStdString();
}

}  // namespace

// The welcome page hides the five panels and gives them back as they were;
// the table of contents, library, keywords and topic properties always come
// back, the find results only when they were shown.
TEST_F(MainWindow, PanelsBesideTheWelcomePage) {
  Create();
  ShowPanels();
  TXqvDockSite* dock = Win->dockManager();
  const struct {
    const char* Name;
    std::function<void()> Arrange;
    TPanelStates After;
  } cases[] = {
      {"design", [] {}, {false, true, true, true, true, true, true, true, false, false}},
      {"library hidden, find results shown",
       [&] {
         dock->SetAutoHide(Win->pnlLibrary(), false);
         dock->SetPanelVisible(Win->pnlLibrary(), false);
         dock->SetPanelVisible(Win->pnlFindResults(), true);
       },
       {false, true, false, true, false, true, true, true, false, true}},
      {"table of contents and topic properties hidden, find results hidden",
       [&] {
         dock->SetPanelVisible(Win->pnlToc(), false);
         dock->SetAutoHide(Win->pnlTopicProperties(), false);
         dock->SetPanelVisible(Win->pnlTopicProperties(), false);
         dock->SetPanelVisible(Win->pnlFindResults(), false);
       },
       {false, true, false, true, false, true, false, true, false, false}},
  };
  for (const auto& c : cases) {
    c.Arrange();
    BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 0, 0);
    EXPECT_EQ(Text(StatesOf(*Win)), Text({false, false, false, false, false, false, false, false, false, false}))
        << c.Name;
    // Shown again while the panels are away: the states kept stay the user's.
    BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 0, 0);
    BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 1, 0);
    EXPECT_EQ(Text(StatesOf(*Win)), Text(c.After)) << c.Name;
    EXPECT_FALSE(Win->PanelsHiddenForWelcome());
  }
  // Hidden without having been shown: nothing moves.
  dock->SetPanelVisible(Win->pnlToc(), false);
  BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 1, 0);
  EXPECT_FALSE(Win->pnlToc()->IsPanelVisible());
}

// Closing while the welcome page has the panels away keeps the user's
// layout, not the empty one.
TEST_F(MainWindow, ClosingBesideTheWelcomePageKeepsTheUsersLayout) {
  Create();
  ShowPanels();
  Win->dockManager()->SetAutoHide(Win->pnlTopicProperties(), false);
  BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 0, 0);
  ASSERT_TRUE(Win->FormCloseQuery());
  Win.reset();
  TXqvCliInit::ClearAfterCreateProcedures();
  Create();
  EXPECT_EQ(Text(StatesOf(*Win)), Text({false, true, true, true, true, true, false, true, false, false}));
}

// A floating panel: the window's shortcuts work in it and the key still
// reaches its control; its close button does not close it.
TEST_F(MainWindow, FloatingPanelsTakeTheShortcutsAndStay) {
  Create();
  ShowPanels();
  TCountingEdit* edit = FocusedEditInTopicProperties(*Win, true);
  ASSERT_TRUE(Win->pnlTopicProperties()->IsFloating());
  ASSERT_EQ(QApplication::focusWidget(), edit);
  QTest::keyClick(edit, Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(edit->Keys, 1);
  EXPECT_EQ(Win->dockManager()->ActivePanel(), Win->pnlToc());

  Win->dockManager()->ToggleFloating(Win->pnlToc());
  ASSERT_TRUE(Win->pnlToc()->IsFloating());
  Win->pnlToc()->CaptionBar()->CloseButton()->click();
  QApplication::processEvents();
  EXPECT_TRUE(Win->pnlToc()->isVisible());
  EXPECT_TRUE(Win->pnlToc()->IsPanelVisible());
}

// "General"/"AutoHideScrollbars": the style's transient scroll bars over
// the content, or classic ones beside it; at the show and when the options
// change; a skin change keeps the mode and the skin keeps its colours.
TEST_F(MainWindow, ScrollBarsFollowTheSetting) {
  Create();
  ShowPanels();
  TXqvFindResultsList* list = Win->lbFindResults();
  for (int i = 0; i < 200; ++i) list->AddLine(QStringLiteral("line %1").arg(i));
  Win->dockManager()->SetPanelVisible(Win->pnlFindResults(), true);
  Win->show();
  QApplication::processEvents();
  const auto overlaid = [list] { return list->viewport()->width() == list->contentsRect().width(); };
  EXPECT_TRUE(XqvAutoHideScrollbars());
  EXPECT_TRUE(overlaid());

  auto store = xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>();
  store->SetSettingValue(QStringLiteral("General"), QStringLiteral("AutoHideScrollbars"), false);
  Events->OnSettingsChanged().Invoke();
  QApplication::processEvents();
  EXPECT_FALSE(XqvAutoHideScrollbars());
  EXPECT_FALSE(overlaid());
  EXPECT_GT(list->verticalScrollBar()->width(), 0);

  Win->SetSkin(skOffice2019Black);
  const QColor dark = QApplication::palette().color(QPalette::Window);
  store->SetSettingValue(QStringLiteral("General"), QStringLiteral("AutoHideScrollbars"), true);
  Events->OnSettingsChanged().Invoke();
  QApplication::processEvents();
  EXPECT_TRUE(XqvAutoHideScrollbars());
  EXPECT_TRUE(overlaid());
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark);
  EXPECT_TRUE(Win->IsDarkSkin());
}

// Moving to a screen of another resolution is the window's resolution
// change: the shown style inspector reads again, the bus hears it with the
// window; a screen of the same resolution is no change.
TEST_F(MainWindow, AnotherScreensResolutionIsADpiChange) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_GE(screens.size(), 2);
  ASSERT_NE(screens[0]->logicalDotsPerInch(), screens[1]->logicalDotsPerInch());
  Create();
  std::vector<QObject*> heard;
  const auto id = Events->OnMainFormDpiChanged().Add([&](QObject* aWindow) { heard.push_back(aWindow); });
  auto* rva = dynamic_cast<TXqvRVAControlPanelAdapter*>(Gui->RVAControlPanel());
  ASSERT_TRUE(rva);
  Win->show();
  QApplication::processEvents();
  EXPECT_TRUE(heard.empty());
  rva->StyleInspector().show();
  const int refreshes = rva->StyleInspector().RefreshCount();
  Win->windowHandle()->setScreen(screens[1]);
  QApplication::processEvents();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], static_cast<QObject*>(Win.get()));
  EXPECT_GT(rva->StyleInspector().RefreshCount(), refreshes);
  Win->windowHandle()->setScreen(screens[0]);
  QApplication::processEvents();
  EXPECT_EQ(heard.size(), 2u);
  rva->StyleInspector().hide();
  Events->OnMainFormDpiChanged().Remove(id);
}

// What the window sets up at its creation: the desktop's id of the program,
// the bold style of the context menus, the Home tab and the recent projects
// first, the translation group hidden; after a change of the interface
// language the toolbars' stored captions are dropped (once).
TEST_F(MainWindow, CreationSetsUpTheRibbonAndTheDesktopId) {
  auto settings = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
  settings->SetLanguageChangedSinceLastRun(true);
  {
    QFile f(XqvCliBarsIniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[barQuickAccess]\nCaption=Schnellzugriff\nItems=\n");
  }
  Create();
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("XQV10"));
  EXPECT_FALSE(settings->GetLanguageChangedSinceLastRun());
  EXPECT_FALSE(QSettings(XqvCliBarsIniPath(), QSettings::IniFormat).contains(QStringLiteral("barQuickAccess/Caption")));

  TXqvUiObject answer;
  Events->OnUIControlNeeded().Invoke(uiMainBarStyleRepository, answer);
  ASSERT_TRUE(answer.ObjectInstance);
  EXPECT_EQ(answer.ObjectInstance->objectName(), QStringLiteral("barStyleRepository"));
  const QFont bold = answer.ObjectInstance->property("stlBold").value<QFont>();
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(bold.pixelSize(), 11);

  TXqvRibbon* ribbon = Win->MainRibbon().barRibbon();
  EXPECT_EQ(ribbon->ActiveTab()->objectName(), QStringLiteral("barTabHome"));
  EXPECT_EQ(Win->MainRibbon().barBackstageView()->ActiveSheet()->objectName(), QStringLiteral("barStageRecent"));
  EXPECT_FALSE(Win->MainRibbon().barManager()->Bar(QStringLiteral("barGroupTranslation"))->IsVisible());
  EXPECT_TRUE(Win->MainRibbon().barManager()->Bar(QStringLiteral("barGroupProject"))->IsVisible());
}
