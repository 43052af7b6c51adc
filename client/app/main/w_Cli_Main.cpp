/*
 * Builds and runs the program's main window: a ribbon, five dock panels, and a central host that
 * shows one page at a time. The constructor sets up the design state, lays the stored layout over
 * it and subscribes to the events service; a deferred step then fills the panels with frames and
 * opens the project named in the options. From there events drive the window, as project and topic
 * changes pick the page and title. Services and frames come from the global container and may be
 * absent, so results are tested before use. Closing writes the layout and quick-access toolbar
 * back to where the next start reads them.
 */
#include "w_Cli_Main.h"
#include "w_Cli_Main.Backstage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.Intf.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.StyleInspector.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"
#include "m_Cli_General.EditorCommands.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.RVActions.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"
#include "u_Xqv_DevExColorPicker.h"
#include "w_Cli_Main.Messages.h"
#include "w_Cli_Main.Ribbon.h"
#include "w_Cli_Main.ScrollBars.h"
#include "w_Cli_Main.TopicTools.h"
#include "Xqv.Cli.Types.Messages.h"

// Set early in the constructor and cleared in the destructor, so it is null whenever no main
// window exists. Code that runs later, such as the deferred loading step, has to test it first.
TwinMain* winMain = nullptr;

namespace {

const QString AppTitle = QStringLiteral("Scrivane");
// The one topic id that DoOnUICurrentTopicChanged answers with the project options page instead of
// the topic editor.
const QString ProjectTopicId = QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC");
// Prefix for both the docking file's path and the quick-access toolbar's items. Loading and saving
// build their paths from it alike, so a changed value makes the next start miss what was stored
// before.
const QString SettingsRoot = QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\");
const QString DockingGroup = QStringLiteral("Docking");
const QString LayoutKey = QStringLiteral("Layout");

// Gives null when nothing is registered for the interface, which is a normal case here: callers
// skip the step, fall back to a default or show an empty page.
template <class I>
std::shared_ptr<I> TryResolve() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// Meant for catch blocks, with the name of the failing method as the trace. Without a logging
// service the failure passes silently.
void LogFailure(const QString& aTrace) {
  if (auto log = TryResolve<IXqvServiceDebugLogging>()) log->LogException(aTrace);
}

// What the general module's editor commands ask of the window: its four
// colour pickers. A command may run while the window is being torn down, so
// the window is looked at through a guarded pointer.
class TMainWindowEditorTools final : public IXqvCliMainWindowEditorTools {
 public:
  TMainWindowEditorTools(QWidget* aWindow, std::function<TXqvDevExColorPicker*(TXqvColorPickerKind)> aPickers,
                         std::function<TXqvMainTopicTools*()> aTools)
      : FWindow(aWindow), FPickers(std::move(aPickers)), FTools(std::move(aTools)) {}
  // One FPicker serves every kind and is retargeted by each call, so a returned pointer acts on
  // the picker asked for last. Use it before asking for another kind. Null is returned when the
  // window is gone or the ribbon has no such picker.
  IXqvCliColorPicker* ColorPicker(TXqvColorPickerKind aKind) override {
    FPicker.Target = FWindow ? FPickers(aKind) : nullptr;
    return FPicker.Target ? &FPicker : nullptr;
  }
  void UpdatePictureInfo() override {
    if (TXqvMainTopicTools* t = FWindow ? FTools() : nullptr) t->UpdatePictureInfo();
  }
  void UpdatePictureInfo_WidthAndHeight() override {
    if (TXqvMainTopicTools* t = FWindow ? FTools() : nullptr) t->UpdatePictureInfo_WidthAndHeight();
  }

 private:
  // Target is used without a test because ColorPicker hands this object out only after setting it
  // to something other than null.
  struct TPicker final : IXqvCliColorPicker {
    TXqvDevExColorPicker* Target = nullptr;
    void SetColorValue(TColor aColor) override { Target->SetColor(aColor); }
    void ColorValueChanged() override { Target->ColorChanged(); }
  } FPicker;
  // Becomes null by itself when the window is destroyed, so it is tested before either callback,
  // which capture the window, is called.
  QPointer<QWidget> FWindow;
  std::function<TXqvDevExColorPicker*(TXqvColorPickerKind)> FPickers;
  std::function<TXqvMainTopicTools*()> FTools;
};

}  // namespace

// ---- find results -----------------------------------------------------------

TXqvFindResultsList::TXqvFindResultsList(QWidget* aParent) : QListWidget(aParent) {
  setObjectName(QStringLiteral("lbFindResults"));
}

// The rows and their results are released together here, while both containers still exist.
TXqvFindResultsList::~TXqvFindResultsList() { ClearResults(); }

// Row n of the list belongs to FResults[n]. Both are appended to in the same call to keep them in
// step; a row added with addItem alone would shift the results of the lines after it. The list
// takes over aResult.
void TXqvFindResultsList::AddLine(const QString& aText, std::unique_ptr<TXqvFindResult> aResult) {
  addItem(aText);
  FResults.push_back(std::move(aResult));
}

// Gives -1 without a selection, a value that Result accepts and answers with null, so the two can
// be chained without a test between them.
int TXqvFindResultsList::SelectedLine() const {
  const QList<QListWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? -1 : row(selected.first());
}

// The list keeps ownership. The pointer is valid until ClearResults runs, so it must not be kept
// across a new search that clears the list.
TXqvFindResult* TXqvFindResultsList::Result(int aRow) const {
  return aRow >= 0 && aRow < int(FResults.size()) ? FResults[size_t(aRow)].get() : nullptr;
}

void TXqvFindResultsList::ClearResults() {
  setUpdatesEnabled(false);
  // Goes from the last row to the first, so that removing a row does not renumber those still to
  // come and i stays valid for both containers.
  for (int i = count() - 1; i >= 0; --i) {
    if (size_t(i) < FResults.size()) FResults[size_t(i)].reset();
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete takeItem(i);
  }
  FResults.clear();
  setUpdatesEnabled(true);
}

// ---- titles -----------------------------------------------------------------

QString XqvMainWindowTitle(const QString& aProjectFileName, bool isModified) {
  // Trimmed before and after the path is cut off: "/docs/ Guide.abc " first loses its last blank,
  // then the file name " Guide.abc" its leading one. With isModified set, the title becomes
  // "*Guide.abc - Scrivane".
  const QString name = QFileInfo(aProjectFileName.trimmed()).fileName().trimmed();
  // Without a project the program's name stands alone, and isModified has no effect.
  if (name.isEmpty()) return AppTitle;
  return (isModified ? QStringLiteral("*") : QString()) + name + QStringLiteral(" - ") + AppTitle;
}

// ---- the empty page ---------------------------------------------------------

// Stands where a page's interface is not registered: its caption only, and
// disabled, so that nothing in it looks usable.
class TwinMain::TEmptyPage : public TXqvFrame, public virtual IXqvCliFramePage {
 public:
  explicit TEmptyPage(QString aCaption) : FCaption(std::move(aCaption)) {
    setObjectName(QStringLiteral("EmptyPage"));
    setEnabled(false);
  }
  // There is nothing to edit on this page, so there is nothing to save.
  void SaveContent(bool) override {}
  // The caption is also the key by which EmptyPage finds a page it has already made.
  QString GetCaption() override { return FCaption; }

 private:
  QString FCaption;
};

// ---- the window -------------------------------------------------------------

TwinMain::TwinMain(TmodGeneralGui& aGeneral, QWidget* aParent) : TXqvRibbonForm(aParent), FGeneral(aGeneral) {
  setObjectName(QStringLiteral("winMain"));
  setWindowTitle(AppTitle);
  // Set before the loading procedure is registered below, since that procedure reaches the window
  // only through this pointer.
  winMain = this;
  // The desktop groups the program's windows under this id.
  QGuiApplication::setDesktopFileName(QStringLiteral("XQV10"));
  // The procedure captures nothing and looks at winMain when it runs, so a window destroyed before
  // that is skipped. Loading waits until then because the panel frames and pages come from the
  // container.
  TXqvCliInit::RegisterAfterCreateProcedure(10, [] {
    if (winMain) winMain->_DoFinishLoading();
  });
  FEvents = TryResolve<IXqvCliServiceEvents>();
  FRibbon = std::make_unique<TXqvMainRibbon>(*this, FGeneral);
  // The general module's commands answer their keys (Ctrl+S, Ctrl+N, ...)
  // wherever the focus is in the window; a control that takes a key for
  // itself (a text box's Ctrl+C) keeps it.
  for (QAction* a : FGeneral.actnList().Actions())
    if (!a->shortcut().isEmpty()) addAction(a);
  // The callbacks ask FRibbon at the time of each call, so they do not hold on to pickers or tools
  // that the ribbon might replace.
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliMainWindowEditorTools>(
      std::make_shared<TMainWindowEditorTools>(this, [this](TXqvColorPickerKind aKind) -> TXqvDevExColorPicker* {
        switch (aKind) {
          case TXqvColorPickerKind::Text: return FRibbon->FontColorPicker();
          case TXqvColorPickerKind::Highlight: return FRibbon->FontBackColorPicker();
          case TXqvColorPickerKind::Paragraph: return FRibbon->ParaColorPicker();
          case TXqvColorPickerKind::PictureBack: return FRibbon->PictureBackColorPicker();
        }
        return nullptr;
      }, [this] { return FRibbon ? FRibbon->TopicTools() : nullptr; }));
  // Has to come before the layout and panel states are applied below, as those steps use the panel
  // pointers set here.
  BuildDockSite();

  auto global = TryResolve<IXqvCliOptionsGlobal>();
  auto settings = TryResolve<IXqvCliOptionsSettings>();
  // After a reset the stored zoom, layout and quick-access toolbar are not read at all, so the
  // window starts as designed.
  if (global && global->GetResetSettings()) {
    ApplyDefaultPanelStates();
  } else {
    if (settings) FRibbon->SetZoomPosition(settings->GetZoomLevel());
    RestoreDockLayout();
    // Captions stored in another language give way to the new language's.
    if (settings && settings->GetLanguageChangedSinceLastRun()) {
      if (auto localization = TryResolve<IXqvCliServiceLocalization>())
        localization->ClearRibbonCustomCaptionFromRegistry();
      // Left set, the flag would have the custom captions dropped again at the next start.
      settings->SetLanguageChangedSinceLastRun(false);
    }
    auto store = TryResolve<IXqvServiceSettings>();
    const QString qat = store ? store->GetSettingValueAsString(QStringLiteral("General"), QStringLiteral("QatPosition"),
                                                               QStringLiteral("PosAbove"))
                              : QStringLiteral("PosAbove");
    // "PosBellow" is the spelling SaveQuickAccessToolbar writes. The two must match letter for
    // letter; any other value, or none, puts the toolbar above the ribbon.
    FRibbon->barRibbon()->SetQuickAccessPosition(qat == QLatin1String("PosBellow")
                                                     ? TXqvQuickAccessPosition::qtpBelowRibbon
                                                     : TXqvQuickAccessPosition::qtpAboveRibbon);
    LoadQuickAccessToolbar();
    // Only the quick-access toolbar keeps what the user made of it: the
    // ribbon's groups are never stored, so they stand as designed; each is
    // shown.
    for (int t = 0; t < FRibbon->barRibbon()->TabCount(); ++t)
      if (TXqvRibbonTab* tab = FRibbon->barRibbon()->Tab(t))
        for (int g = 0; g < tab->GroupCount(); ++g)
          if (TXqvBar* group = tab->Group(g)) group->SetVisible(true);
  }
  // Also after a reset: the contexts hidden, the Home tab and the recent
  // projects first, the server and translation commands hidden, the panels
  // no larger than the window allows.
  FRibbon->PictureTools()->SetVisible(false);
  FRibbon->TableTools()->SetVisible(false);
  FRibbon->barRibbon()->SetActiveTab(FRibbon->barRibbon()->Tab(QStringLiteral("barTabHome")));
  if (TXqvBackstageView* backstage = FRibbon->barBackstageView())
    for (int i = 0; i < backstage->SheetCount(); ++i)
      if (backstage->Sheet(i)->objectName() == QLatin1String("barStageRecent")) backstage->SetActiveSheet(backstage->Sheet(i));
  for (const char* name : {"barBtnServerConnect", "barBtnServerDisconnect", "barBtnTranslationEditor"})
    if (TXqvBarItem* item = FRibbon->barManager()->Item(QLatin1String(name))) item->SetVisible(false);
  if (TXqvBar* translation = FRibbon->barManager()->Bar(QStringLiteral("barGroupTranslation")))
    translation->SetVisible(false);
  LimitDockPanelSizes();

  // A plain object that carries the bold style as a dynamic property. It is the answer to
  // uiMainBarStyleRepository, and the window owns it as its parent.
  FStyleRepository = new QObject(this);
  FStyleRepository->setObjectName(QStringLiteral("barStyleRepository"));
  FStyleRepository->setProperty("stlBold", FRibbon->stlBold());

  if (FEvents) {
    // The removal functions below capture this copy, which keeps the events service alive until
    // the window has unsubscribed.
    auto events = FEvents;
    // Lets other code find the window's parts without knowing its class. A known type always
    // overwrites the answer, with null if the part is not there, as with the contents panel before
    // its frame is loaded.
    const auto control = FEvents->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anAnswer) {
      QObject* answer = nullptr;
      switch (aType) {
        case uiMainForm: answer = this; break;
        case uiMainRibbon: answer = FRibbon->barRibbon(); break;
        case uiMainBarManager: answer = FRibbon->barManager(); break;
        case uiMainBarStyleRepository: answer = FStyleRepository; break;
        case uiPopupToc: answer = FRibbon->mnuToc(); break;
        case uiPanelToc:
          if (auto* frame = dynamic_cast<IXqvFrame*>(FTocFrame.get())) answer = frame->GetFrameObject();
          break;
        // An unknown type leaves anAnswer as it came, so an answer given by another subscriber is
        // not wiped out.
        default: return;
      }
      anAnswer.ObjectInstance = answer;
    });
    // The page is null until the first ShowPage, so whoever asks has to expect that.
    const auto frame = FEvents->OnCurrentFrameNeeded().Add([this](IXqvCliFramePage*& aPage) { aPage = FCurrentFrame; });
    const auto name = FEvents->OnProjectNameChanged().Add([this] { DoOnProjectNameChanged(); });
    // Shares the handler of the name change because the title carries both: the file name and the
    // star for unsaved changes.
    const auto modified = FEvents->OnProjectModificationChanged().Add([this] { DoOnProjectNameChanged(); });
    const auto closed = FEvents->OnAfterProjectClose().Add([this] { ShowWelcomePage(); });
    const auto topic = FEvents->OnUICurrentTopicChanged().Add(
        [this](const QString&, const QString& aNewId) { DoOnUICurrentTopicChanged(aNewId); });
    // Each Add above needs its Remove in this list. The handlers capture this, and one left behind
    // would be called on a destroyed window.
    FUnsubscribe.push_back([events, control] { events->OnUIControlNeeded().Remove(control); });
    FUnsubscribe.push_back([events, frame] { events->OnCurrentFrameNeeded().Remove(frame); });
    FUnsubscribe.push_back([events, name] { events->OnProjectNameChanged().Remove(name); });
    FUnsubscribe.push_back([events, modified] { events->OnProjectModificationChanged().Remove(modified); });
    FUnsubscribe.push_back([events, closed] { events->OnAfterProjectClose().Remove(closed); });
    FUnsubscribe.push_back([events, topic] { events->OnUICurrentTopicChanged().Remove(topic); });
    const auto settingsChanged = FEvents->OnSettingsChanged().Add([this] { DoOnSettingsChanged(); });
    FUnsubscribe.push_back([events, settingsChanged] { events->OnSettingsChanged().Remove(settingsChanged); });
  }
  FMessages = std::make_unique<TXqvMainMessages>(*this, FGeneral.Core());
  // Installed on the application, so eventFilter sees the events of every object in the main
  // thread and has to sort out its own. Qt drops the filter when the window is destroyed.
  qApp->installEventFilter(this);
  resize(1156, 711 + 150);
  // Centres the window in the part of the primary screen that task bars and the like leave free.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TwinMain::~TwinMain() {
  // First of all, so that no event raised during the teardown reaches a window that is partly
  // gone.
  for (const auto& leave : FUnsubscribe) leave();
  if (FFindResults) FFindResults->ClearResults();
  // The pages and frames leave before the parts they live in.
  for (const QPointer<QWidget>& w : FForeignWidgets)
    if (w) w->setParent(nullptr);
  FCurrentFrame = nullptr;
  // These pages belong to FEmptyPages, so they too must not be left as children for Qt to delete.
  for (auto& page : FEmptyPages) page->setParent(nullptr);
  // Another window may have put itself here in the meantime; its pointer is left alone.
  if (winMain == this) winMain = nullptr;
}

void TwinMain::BuildDockSite() {
  FDock = new TXqvDockSite(this);
  FDock->setObjectName(QStringLiteral("dockManager"));
  FDock->SetImages(FGeneral.ilSmallImages());
  // The page host is the central area: not dockable, no caption of its own.
  FPnlMain = nullptr;
  FPageHost = new QWidget(this);
  FPageHost->setObjectName(QStringLiteral("pnlMain"));
  auto* layout = new QVBoxLayout(FPageHost);
  layout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(FPageHost);

  FPnlToc = FDock->AddPanel(QStringLiteral("pnlToc"), XqvTr("Table of contents"), 21, Qt::LeftDockWidgetArea, 233);
  FPnlLibrary = FDock->AddPanel(QStringLiteral("pnlLibrary"), XqvTr("Library"), 22, Qt::RightDockWidgetArea, 216);
  FPnlKeywords = FDock->AddPanel(QStringLiteral("pnlKeywords"), XqvTr("Keywords"), 56, Qt::RightDockWidgetArea, 216);
  // These two share one tabbed container, which is why RestorePanelsAfterWelcome takes care over
  // the order of its steps.
  FDock->TabPanels(FPnlLibrary, FPnlKeywords);
  FPnlTopicProperties =
      FDock->AddPanel(QStringLiteral("pnlTopicProperties"), XqvTr("Topic properties"), 71, Qt::RightDockWidgetArea, 216);
  FPnlFindResults =
      FDock->AddPanel(QStringLiteral("pnlFindResults"), XqvTr("Find results"), 144, Qt::RightDockWidgetArea, 216);
  // Unlike the other four, this panel cannot float, and it gets no OnCloseQuery below, so the user
  // may close it.
  FPnlFindResults->SetAllowFloating(false);

  // Find results: the toolbar over the list.
  auto* find = new QWidget;
  auto* findLayout = new QVBoxLayout(find);
  findLayout->setContentsMargins(0, 0, 0, 0);
  FFindResults = new TXqvFindResultsList(find);
  findLayout->addWidget(FFindResults);
  FPnlFindResults->SetContent(find);
  // Goes through the command's own action, so a double click does what the command does, and
  // nothing while the action is disabled.
  QObject::connect(FFindResults, &QListWidget::itemDoubleClicked, this, [this] {
    if (QAction* locate = FGeneral.Action(QStringLiteral("actnSearchLocate"))) locate->trigger();
  });

  // The custom caption button shows or hides the panel's own toolbar.
  const auto toolbarButton = [this](TXqvDockPanel* aPanel, TXqvToolbarType aType) {
    TXqvDockPanel::TCustomButton button;
    button.Images = FGeneral.ilCaptionImages();
    button.ImageIndex = 0;
    // The panel's toolbar is not touched here. The click only raises an event naming the toolbar
    // type, and whoever owns that toolbar reacts.
    button.OnClick = [this, aType] {
      if (FEvents) FEvents->OnToolbarVisibilityChangeNeeded().Invoke(aType, tvToggle);
    };
    aPanel->AddCustomButton(button);
  };
  toolbarButton(FPnlToc, ttTableOfContents);
  toolbarButton(FPnlLibrary, ttLibrary);
  toolbarButton(FPnlKeywords, ttKeywords);
  // A floating panel is a window of its own: its keys pass the window's
  // shortcuts too.
  FDock->OnFloatingKeyPress = [this](QKeyEvent& aKey) { FormKeyDown(aKey.key(), aKey.modifiers()); };
  // Answers the close query with false, which keeps the four working panels from being closed;
  // they can be moved or put into auto-hide instead.
  const auto refuse = [](TXqvDockPanel&) { return false; };
  for (TXqvDockPanel* p : {FPnlToc, FPnlLibrary, FPnlKeywords, FPnlTopicProperties}) {
    p->SetCaptionButtons(true, true, true);
    p->OnCloseQuery = refuse;
  }
  ApplyDefaultPanelStates();
}

// The design state: contents docked and open, find results away, the other three present but in
// auto-hide. It serves while the dock site is built and again after a settings reset.
void TwinMain::ApplyDefaultPanelStates() {
  const TXqvDockUpdate update(*FDock);
  FDock->SetAutoHide(FPnlFindResults, false);
  FDock->SetPanelVisible(FPnlFindResults, false);
  FDock->SetAutoHide(FPnlToc, false);
  FDock->SetPanelVisible(FPnlToc, true);
  for (TXqvDockPanel* p : {FPnlLibrary, FPnlKeywords, FPnlTopicProperties}) {
    FDock->SetPanelVisible(p, true);
    FDock->SetAutoHide(p, true);
  }
}

void TwinMain::RestoreDockLayout() {
  // Taken before anything is read, as the way back if the stored layout fails halfway through.
  const QByteArray design = FDock->SaveLayout();
  const TXqvDockUpdate update(*FDock);
  try {
    TXqvIniDocument doc;
    doc.Load(XqvSettingsFilePath(SettingsRoot + DockingGroup));
    // SaveDockLayout writes the binary layout as Base64 so that it fits a line of an ini file. At
    // a first start the entry is missing, stored is empty and the design layout stays untouched.
    const QByteArray stored = QByteArray::fromBase64(doc.ReadString(DockingGroup, LayoutKey).toLatin1());
    // A layout that is not ours, damaged or lacking a panel is refused as a
    // whole and the design layout stays.
    if (!stored.isEmpty() && !FDock->RestoreLayout(stored)) FDock->RestoreLayout(design);
  } catch (...) {
    FDock->RestoreLayout(design);
  }
  // The panels come back at every start, where the layout put them; only
  // the find results wait for a search.
  for (TXqvDockPanel* p : {FPnlToc, FPnlLibrary, FPnlKeywords, FPnlTopicProperties}) FDock->SetPanelVisible(p, true);
  FDock->SetPanelVisible(FPnlFindResults, false);
}

void TwinMain::LoadQuickAccessToolbar() {
  auto devEx = TryResolve<IXqvCliServiceDevExpress>();
  // Without the service or the toolbar the items stand as designed.
  if (!devEx || !FRibbon->barRibbon()->QuickAccessToolbar()) return;
  try {
    devEx->LoadFromRegistry_BarItems(FRibbon->barRibbon()->QuickAccessToolbar(), SettingsRoot + QStringLiteral("Bars"));
  } catch (...) {
    // logged by the service; the design items stay
  }
}

void TwinMain::LimitDockPanelSizes() {
  // A panel wider (floating: larger) than 70 % of the window is brought
  // down to that once; it is no maximum, so a docked panel still fills its
  // side from the ribbon to the status bar and can be widened again.
  QSize area = size();
  if (area.isEmpty())
    if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->size();
  // For a window of 1156 by 861 the limits are 809 by 603, rounded from 809.2 and 602.7.
  const int maxWidth = qRound(area.width() * 0.7), maxHeight = qRound(area.height() * 0.7);
  QList<QDockWidget*> wide;
  QList<int> widths;
  for (TXqvDockPanel* p : {FPnlToc, FPnlLibrary, FPnlKeywords, FPnlFindResults, FPnlTopicProperties}) {
    // An auto-hidden or hidden panel takes no room from the window now; a later resize of the
    // window looks at it again once it is open.
    if (p->IsAutoHidden() || p->isHidden()) continue;
    // A floating panel is its own window and can be resized directly. A docked one shares its
    // space with its neighbours, so it is collected and handed to resizeDocks, which settles the
    // widths in one go.
    if (p->IsFloating()) {
      if (p->width() > maxWidth || p->height() > maxHeight)
        p->resize(std::min(p->width(), maxWidth), std::min(p->height(), maxHeight));
    } else if (p->width() > maxWidth && dockWidgetArea(p) != Qt::BottomDockWidgetArea &&
               dockWidgetArea(p) != Qt::TopDockWidgetArea) {
      wide << p;
      widths << maxWidth;
    }
  }
  if (!wide.isEmpty()) resizeDocks(wide, widths, Qt::Horizontal);
}

void TwinMain::resizeEvent(QResizeEvent* aEvent) {
  TXqvRibbonForm::resizeEvent(aEvent);
  LimitDockPanelSizes();
}

bool TwinMain::IsDarkSkin() { return FRibbon->IsDarkSkin(); }
void TwinMain::SetSkin(TXqvSkinType aSkinType) { FRibbon->SetSkin(aSkinType); }
void TwinMain::FillTocToolbar(QObject* aToolbar) { FRibbon->FillTocToolbar(dynamic_cast<TXqvBar*>(aToolbar)); }

void TwinMain::SetBackstageVisible(bool doShow) {
  TXqvBackstageView* backstage = FRibbon->barBackstageView();
  if (!backstage) return;
  if (doShow)
    backstage->Popup(this);
  else
    backstage->CloseUp();
}

// Does nothing when the frame is null or its object is no widget. The widget is noted in
// FForeignWidgets because the window only borrows it; the destructor has to detach it before Qt
// deletes the children.
void TwinMain::EmbedPanelFrame(TXqvDockPanel* aPanel, IXqvFrame* aFrame) {
  if (!aFrame) return;
  auto* widget = qobject_cast<QWidget*>(aFrame->GetFrameObject());
  if (!widget) return;
  FForeignWidgets.emplace_back(widget);
  aPanel->SetContent(widget);
  if (auto* base = dynamic_cast<IXqvFrameBase*>(aFrame)) base->Show();
}

void TwinMain::_DoFinishLoading() {
  // Recorded before any frame is embedded, so that the captions kept as originals are the ones the
  // panels were built with.
  if (auto strings = TryResolve<IXqvCliServiceStrings>()) {
    strings->StringRepositorySet(QStringLiteral("OriginalTocCaption"), FPnlToc->Caption());
    strings->StringRepositorySet(QStringLiteral("OriginalLibraryCaption"), FPnlLibrary->Caption());
    strings->StringRepositorySet(QStringLiteral("OriginalKeywordsCaption"), FPnlKeywords->Caption());
  }
  // One form of title throughout: the program's name until a project opens.
  setWindowTitle(XqvMainWindowTitle(QString()));
  FRibbon->SetPickersColorDialog();
  if (auto store = TryResolve<IXqvServiceSettings>()) {
    const QString skin = store->GetSettingValueAsString(QStringLiteral("General"), QStringLiteral("Skin"),
                                                        QStringLiteral("Office2019Colorful"));
    // Only the black skin's name, in any case, selects black. Every other stored value falls back
    // to the colourful one.
    FRibbon->SetSkin(skin.compare(QLatin1String("Office2019Black"), Qt::CaseInsensitive) == 0 ? skOffice2019Black
                                                                                                : skOffice2019Colorful);
  }
  // The panel frames, each from the container when registered.
  const auto embed = [this](TXqvDockPanel* aPanel, auto aFrame) {
    if (!aFrame) return false;
    FHeld.push_back(aFrame);
    EmbedPanelFrame(aPanel, dynamic_cast<IXqvFrame*>(aFrame.get()));
    return true;
  };
  embed(FPnlKeywords, TryResolve<IXqvCliFrameKeywordsPanel>());
  const bool hasLibrary = embed(FPnlLibrary, TryResolve<IXqvCliFrameLibraryPanel>());
  embed(FPnlTopicProperties, TryResolve<IXqvCliFrameTopicPropertiesPanel>());
  // Also kept in a member, since the handler for uiPanelToc gives out this frame's object later.
  FTocFrame = TryResolve<IXqvCliFrameTableOfContentsPanel>();
  if (embed(FPnlToc, FTocFrame)) FRibbon->SetTocFrame(FTocFrame.get());
  // Without its frame the library stays empty and cannot be switched on.
  if (!hasLibrary)
    for (QToolButton* toggle : FPnlLibrary->CaptionBar()->CustomButtons()) toggle->setEnabled(false);
  FRibbon->RepaintColorButtonsWithDefault();
  XqvAttachBackstagePages(FRibbon->barBackstageView(), FHeld, FForeignWidgets);
  // Shown before a project is opened, so the window has a page even if no path was given or
  // opening fails.
  ShowWelcomePage();

  auto global = TryResolve<IXqvCliOptionsGlobal>();
  const QString path = global ? global->GetProjectPath() : QString();
  // A path that is empty, missing or a directory is ignored, and the welcome page stays.
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    // Lets the window paint itself before opening the project keeps this thread busy.
    QCoreApplication::processEvents();
    if (FGeneral.Core().OpenProject(path, false, false)) {
      QCoreApplication::processEvents();
      DoOnProjectNameChanged();
      // Comes last, as a topic can only be selected once its project is open.
      FMessages->SelectCommandLineTopic();
    }
  }
}

// Gives the same page for the same caption, so a repeated ShowWelcomePage without a registered
// page hands ShowPage the pointer it already shows, not a new page. The vector holds pointers, so
// pages returned earlier stay valid when it grows.
IXqvCliFramePage* TwinMain::EmptyPage(const QString& aCaption) {
  for (const auto& page : FEmptyPages)
    if (page->GetCaption() == aCaption) return page.get();
  FEmptyPages.push_back(std::make_unique<TEmptyPage>(aCaption));
  return FEmptyPages.back().get();
}

void TwinMain::ShowPage(IXqvCliFramePage* aPage) {
  // Callers must pass a page; those in this class put an empty one in place of a missing one.
  if (!aPage) throw Exception(QStringLiteral("Invalid page frame specified"));
  // The picture and table tabs depend on what is selected inside a page, so each change of page
  // starts with them hidden.
  FRibbon->PictureTools()->SetVisible(false);
  FRibbon->TableTools()->SetVisible(false);
  auto* base = dynamic_cast<IXqvFrameBase*>(aPage);
  // Asking for the current page again does not set it up anew: if visible it refreshes its
  // content, if hidden it is just shown.
  if (aPage == FCurrentFrame) {
    if (!base || base->IsVisible())
      aPage->UpdateContent();
    else
      base->Show();
  } else {
    // The old page is only hidden. It stays in the host's layout and comes back with its state.
    if (FCurrentFrame)
      if (auto* previous = dynamic_cast<IXqvFrameBase*>(FCurrentFrame)) previous->Hide();
    FCurrentFrame = aPage;
    if (base) {
      base->SetupAndShowFrame(FPageHost, alClient, GetColorBackground());
      if (auto* w = qobject_cast<QWidget*>(aPage->GetFrameObject())) {
        // A page shown before is still in the layout, so it is added the first time only.
        if (FPageHost->layout()->indexOf(w) < 0) FPageHost->layout()->addWidget(w);
        // Empty pages belong to FEmptyPages and are detached through that list, so they are not
        // borrowed widgets.
        if (!dynamic_cast<TEmptyPage*>(aPage)) FForeignWidgets.emplace_back(w);
      }
    }
    FPageHost->setWindowTitle(aPage->GetCaption());
    FPageHost->setProperty("xqvImageIndex", aPage->GetImageIndex());
  }
  // Zooming applies to the topic editor alone; with any other page the control is disabled.
  const bool isEditor = dynamic_cast<IXqvCliFramePageTopicEditor*>(FCurrentFrame) != nullptr;
  FRibbon->SetZoomEnabled(isEditor);
}

namespace {
// Gives a bare pointer, as ShowPage and FCurrentFrame use, and stores the shared one in aHeld so
// that the page outlives this call. Null means that nothing is registered and the caller shows an
// empty page.
template <class I>
IXqvCliFramePage* PageOf(std::vector<std::shared_ptr<void>>& aHeld) {
  auto page = xqv::di::GlobalContainer().TryResolve<I>();
  if (!page) return nullptr;
  aHeld.push_back(page);
  return page.get();
}
}  // namespace

void TwinMain::ShowWelcomePage() {
  IXqvCliFramePage* page = PageOf<IXqvCliFramePageWelcome>(FHeld);
  ShowPage(page ? page : EmptyPage(XqvTr("Welcome")));
}

void TwinMain::ShowTopicEditorPage() {
  IXqvCliFramePage* page = PageOf<IXqvCliFramePageTopicEditor>(FHeld);
  ShowPage(page ? page : EmptyPage(XqvTr("Topic Editor")));
}

void TwinMain::ShowProjectOptionsPage() {
  IXqvCliFramePage* page = PageOf<IXqvCliFramePageProjectOptions>(FHeld);
  ShowPage(page ? page : EmptyPage(XqvTr("Project Options")));
}

void TwinMain::DoOnProjectNameChanged() {
  // Without an open project the name is empty and the modified state is not asked for, which
  // brings the title back to the program's name.
  const bool open = XqvProjects && TXqvProjects::GetProjectIsOpen();
  const QString name = open ? XqvProjects->GetProjectName() : QString();
  setWindowTitle(XqvMainWindowTitle(name, open && XqvProjects->GetProjectModified()));
}

void TwinMain::DoOnUICurrentTopicChanged(const QString& aNewId) {
  try {
    // Topic changes can still arrive with no project open; they must not replace the page then
    // showing.
    if (!TXqvProjects::GetProjectIsOpen()) return;
    if (aNewId != ProjectTopicId)
      ShowTopicEditorPage();
    else
      ShowProjectOptionsPage();
    if (FEvents) FEvents->OnUpdateKeywordsAssociationNeeded().Invoke();
  } catch (...) {
    // Stops here, so that a page that fails to show does not carry its exception into the code
    // that raised the event.
    LogFailure(QStringLiteral("TwinMain.DoOnUICurrentTopicChanged"));
  }
}

bool TwinMain::FormCloseQuery() {
  // The project is asked first. If closing is refused there, nothing is written and the window
  // stays as it is.
  if (!FGeneral.Core().CanCloseCurrentProject()) return false;
  auto settings = TryResolve<IXqvCliOptionsSettings>();
  // When the user has asked for forms, docks and toolbars to be reset, saving now would bring back
  // the very state being dropped. Without a settings service the state is saved.
  if (!settings || !(settings->GetResetStatus() & rsFormsDocksToolbars)) {
    // The layout kept is the user's, not the one the welcome page hides.
    if (FPanelsHiddenForWelcome) RestorePanelsAfterWelcome();
    SaveDockLayout();
    SaveQuickAccessToolbar();
  }
  return true;
}

void TwinMain::SaveDockLayout() {
  try {
    const QString path = XqvSettingsFilePath(SettingsRoot + DockingGroup);
    TXqvIniDocument doc;
    // The existing file is read first, so that its other entries survive when the document is
    // written back whole.
    doc.Load(path);
    doc.Write(DockingGroup, LayoutKey, QString::fromLatin1(FDock->SaveLayout().toBase64()));
    doc.Save(path);
  } catch (...) {
    // A failure is logged and goes no further, since a layout that cannot be written must not keep
    // the window from closing.
    LogFailure(QStringLiteral("TwinMain.SaveDockLayout"));
  }
}

void TwinMain::SaveQuickAccessToolbar() {
  TXqvRibbon* ribbon = FRibbon->barRibbon();
  // Written before the return below, so the position is kept even when the service that stores the
  // items is missing.
  if (auto store = TryResolve<IXqvServiceSettings>())
    store->SetSettingValue(QStringLiteral("General"), QStringLiteral("QatPosition"),
                           ribbon->QuickAccessPosition() == TXqvQuickAccessPosition::qtpBelowRibbon
                               ? QStringLiteral("PosBellow")
                               : QStringLiteral("PosAbove"));
  auto devEx = TryResolve<IXqvCliServiceDevExpress>();
  if (!devEx || !ribbon->QuickAccessToolbar()) return;
  try {
    devEx->SaveToRegistry_BarItems(ribbon->QuickAccessToolbar(), SettingsRoot + QStringLiteral("Bars"));
  } catch (...) {
    // logged by the service
  }
}

void TwinMain::closeEvent(QCloseEvent* aEvent) {
  // The base asks FormCloseQuery (once) and keeps the window when refused.
  TXqvRibbonForm::closeEvent(aEvent);
  // A floating panel is a window of its own: left open, it would keep the
  // program running without its main window. The layout was saved above.
  if (aEvent->isAccepted())
    for (TXqvDockPanel* p : {FPnlToc, FPnlLibrary, FPnlKeywords, FPnlTopicProperties, FPnlFindResults})
      if (p->isFloating()) p->hide();
}

bool TwinMain::eventFilter(QObject* aWatched, QEvent* aEvent) {
  // FormDeactivate: the library item preview goes with the window's focus.
  if (aEvent->type() == QEvent::WindowDeactivate && aWatched == this)
    if (const auto hints = TryResolve<IXqvCliServiceHintManager>()) hints->Hide();
  // A key that a widget ignores travels on to its parents and passes this filter each time.
  // Accepting it only at the focus widget makes one key press run a shortcut once.
  if (aEvent->type() == QEvent::KeyPress && aWatched->isWidgetType() && aWatched == QApplication::focusWidget()) {
    QWidget* top = static_cast<QWidget*>(aWatched)->window();
    // Floating panels: the dock site's key handler.
    if (top == this) {
      const auto* key = static_cast<QKeyEvent*>(aEvent);
      FormKeyDown(key->key(), key->modifiers());
    }
  }
  // The filter only watches. Returning true would keep the event from its receiver, and no key
  // would reach the editor.
  return false;
}

void TwinMain::FormKeyDown(int aQtKey, Qt::KeyboardModifiers aModifiers) {
  auto settings = TryResolve<IXqvCliOptionsSettings>();
  const quint16 vk = XqvQtKeyToVirtualKey(aQtKey);
  // Shortcuts are compared as virtual keys; a result of 0 means this key has no counterpart, so
  // nothing can match.
  if (!settings || vk == 0) return;
  const TXqvShiftState shift = XqvQtModifiersToShiftState(aModifiers);
  // The panel becomes the active one in either case; focus moves into its content only if that is
  // a frame.
  const auto focusPanel = [this](TXqvDockPanel* aPanel) {
    FDock->SetActivePanel(aPanel);
    if (auto* frame = dynamic_cast<IXqvFrameBase*>(aPanel->Content())) frame->FocusContent();
  };
  const auto zoom = [this](TXqvZoomLevelDirection aDirection) {
    if (FEvents) FEvents->OnZoomLevelChangeNeeded().Invoke(aDirection);
  };
  // The names are the keys handed to IsShortCutFor and must keep this exact spelling,
  // "FocusPanelFindResuls" included. The entries capture locals by reference, so the table must
  // not outlive this call.
  const std::pair<const char*, std::function<void()>> shortcuts[] = {
      {"Help", [this] { FRibbon->barRibbonHelpButtonClick(); }},
      {"FocusPanelToc", [&] { focusPanel(FPnlToc); }},
      {"FocusPanelEditor",
       [this] {
         // The page host is no dock panel: no panel stays the active one.
         FDock->SetActivePanel(nullptr);
         if (!FPageHost->isVisible() || !XqvUI) return;
         if (auto* editor = dynamic_cast<TCustomRichView*>(XqvUI->GetTopicEditorObject()); editor && editor->CanFocus())
           editor->SetFocus();
       }},
      {"FocusPanelLibrary", [&] { focusPanel(FPnlLibrary); }},
      {"FocusPanelKeywords", [&] { focusPanel(FPnlKeywords); }},
      {"FocusPanelFindResuls",
       [this] {
         FDock->SetActivePanel(FPnlFindResults);
         if (FPnlFindResults->IsPanelVisible() && FFindResults->isVisible() && FFindResults->isEnabled())
           FFindResults->setFocus();
       }},
      {"FocusPanelTopicProperties", [&] { focusPanel(FPnlTopicProperties); }},
      {"ZoomPlus", [&] { zoom(zdIncreaseZoomLevel); }},
      {"ZoomMinus", [&] { zoom(zdDecreaseZoomLevel); }},
      {"ZoomReset", [&] { zoom(zdResetZoomLevel); }},
  };
  // The first match wins, so if two commands share a key, the one higher in the table runs and the
  // other does not.
  for (const auto& s : shortcuts)
    if (settings->IsShortCutFor(QLatin1String(s.first), vk, shift)) {
      s.second();
      return;
    }
}

// The topic tools are refreshed before the base sees the message, and the base gets every message,
// including the one handled here.
void TwinMain::HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  if (aMsg == WM_XQV_TOPIC_PROPERTIES_CHANGED && FRibbon && FRibbon->TopicTools())
    FRibbon->TopicTools()->UpdateTopicTools();
  TXqvRibbonForm::HandleBroadcastMessage(aMsg, aWParam, aLParam);
}

// ---- the panels beside the welcome page ---------------------------------------

void TwinMain::DoOnWelcomePageShown(quintptr aWParam) {
  // The value 1 brings the panels back, any other hides them. Without an earlier hiding there is
  // no saved status to go back to, so the panels are left alone.
  if (aWParam != 1)
    HidePanelsForWelcome();
  else if (FPanelsHiddenForWelcome)
    RestorePanelsAfterWelcome();
}

// Keeps each panel's two states in FSavedPanelStatus, then takes all five away.
// RestorePanelsAfterWelcome is the way back, also when the window closes while they are hidden.
void TwinMain::HidePanelsForWelcome() {
  // Shown again without having been hidden: the states kept are the user's.
  if (!FPanelsHiddenForWelcome) {
    TUiPanelStatus& s = FSavedPanelStatus;
    s.PanelFindResulsAutoHide = FPnlFindResults->IsAutoHidden();
    s.PanelFindResulsVisible = FPnlFindResults->IsPanelVisible();
    s.PanelKeywordsAutoHide = FPnlKeywords->IsAutoHidden();
    s.PanelKeywordsVisible = FPnlKeywords->IsPanelVisible();
    s.PanelLibraryAutoHide = FPnlLibrary->IsAutoHidden();
    s.PanelLibraryVisible = FPnlLibrary->IsPanelVisible();
    s.PanelTocAutoHide = FPnlToc->IsAutoHidden();
    s.PanelTocVisible = FPnlToc->IsPanelVisible();
    s.PanelTopicPropertiesAutoHide = FPnlTopicProperties->IsAutoHidden();
    s.PanelTopicPropertiesVisible = FPnlTopicProperties->IsPanelVisible();
  }
  // Set after the states are saved. A second call skips the saving; otherwise it would record the
  // hidden panels as the user's choice.
  FPanelsHiddenForWelcome = true;
  const TXqvDockUpdate update(*FDock);
  for (TXqvDockPanel* p : {FPnlFindResults, FPnlTopicProperties, FPnlKeywords, FPnlLibrary, FPnlToc}) {
    // Auto-hide is taken off first, so that no tab of a hidden panel is left at the window's edge.
    FDock->SetAutoHide(p, false);
    FDock->SetPanelVisible(p, false);
  }
}

void TwinMain::RestorePanelsAfterWelcome() {
  // Cleared so that the next hiding records the states afresh.
  FPanelsHiddenForWelcome = false;
  const TUiPanelStatus& s = FSavedPanelStatus;
  const TXqvDockUpdate update(*FDock);
  const struct {
    TXqvDockPanel* Panel;
    bool AutoHide, Visible;
  } saved[] = {{FPnlFindResults, s.PanelFindResulsAutoHide, s.PanelFindResulsVisible},
               {FPnlLibrary, s.PanelLibraryAutoHide, s.PanelLibraryVisible},
               {FPnlKeywords, s.PanelKeywordsAutoHide, s.PanelKeywordsVisible},
               {FPnlToc, s.PanelTocAutoHide, s.PanelTocVisible},
               {FPnlTopicProperties, s.PanelTopicPropertiesAutoHide, s.PanelTopicPropertiesVisible}};
  // Back in their places first, so that panels that shared a tabbed
  // container go into auto-hide together again.
  for (const auto& p : saved)
    if (p.AutoHide || p.Visible) FDock->SetPanelVisible(p.Panel, true);
  for (const auto& p : saved) FDock->SetAutoHide(p.Panel, p.AutoHide);
  // Corrects the first loop, which also showed panels that had been in auto-hide only.
  for (const auto& p : saved) FDock->SetPanelVisible(p.Panel, p.Visible);
  // Only the find results may stay away.
  for (TXqvDockPanel* p : {FPnlToc, FPnlLibrary, FPnlKeywords, FPnlTopicProperties})
    if (!p->IsAutoHidden() && !p->IsPanelVisible()) FDock->SetPanelVisible(p, true);
}

// ---- showing, settings, screens ---------------------------------------------

void TwinMain::FormShow() {
  // Once the application is shutting down there is nothing left to set up.
  if (QCoreApplication::closingDown()) return;
  try {
    DoOnSettingsChanged();
    // The native window exists only once the window is being shown, so the connection cannot be
    // made in the constructor. Testing FScreenConnection keeps later showings from connecting
    // again.
    if (QWindow* window = windowHandle(); window && !FScreenConnection) {
      FScreenConnection = QObject::connect(window, &QWindow::screenChanged, this, [this](QScreen* aScreen) { WatchScreen(aScreen); });
      WatchScreen(window->screen());
    }
  } catch (...) {
    LogFailure(QStringLiteral("TwinMain.FormShow"));
    // Thrown on after logging, so the caller still learns that showing failed.
    throw;
  }
}

// Runs at every show and after each settings change. Scroll bars hide themselves unless the
// setting says otherwise, also when there is no settings service.
void TwinMain::DoOnSettingsChanged() {
  auto store = TryResolve<IXqvServiceSettings>();
  XqvSetAutoHideScrollbars(
      store ? store->GetSettingValueAsBool(QStringLiteral("General"), QStringLiteral("AutoHideScrollbars"), true) : true);
}

namespace {
// The dots per inch that the window's contents are drawn at on aScreen.
int EffectiveDpi(const QScreen* aScreen) {
  // Takes in both kinds of scaling: 96 logical dots at a pixel ratio of 1.5 give 144. Without a
  // screen the result is 0, which WatchScreen ignores.
  return aScreen ? qRound(aScreen->logicalDotsPerInch() * aScreen->devicePixelRatio()) : 0;
}
}  // namespace

void TwinMain::WatchScreen(QScreen* aScreen) {
  // Only the current screen is watched; without this, the one the window has left would go on
  // reporting its changes.
  QObject::disconnect(FDpiConnection);
  const auto changed = [this](QScreen* aNow) {
    const int dpi = EffectiveDpi(aNow);
    // Moving to another screen with the same density is no change, so nothing is redrawn or
    // announced.
    if (dpi <= 0 || dpi == FDpi) return;
    const int old = FDpi;
    // Stored before the handler is called, so that the same value arriving again during the
    // handling is ignored. Going from 96 to 144 calls it with 96 and 144.
    FDpi = dpi;
    // The first look at the screen is no change.
    if (old > 0) FormAfterMonitorDpiChanged(old, dpi);
  };
  if (aScreen)
    FDpiConnection = QObject::connect(aScreen, &QScreen::logicalDotsPerInchChanged, this,
                                      [changed, aScreen] { changed(aScreen); });
  // Checked at once as well, because a move to a screen of another density does not raise that
  // screen's own change signal.
  changed(aScreen);
}

// The two densities are not needed here: an open style inspector redraws itself, and subscribers
// get the window to measure for themselves.
void TwinMain::FormAfterMonitorDpiChanged(int, int) {
  if (auto* panel = dynamic_cast<TXqvRVAControlPanelAdapter*>(FGeneral.RVAControlPanel()))
    if (panel->StyleInspectorVisible()) panel->StyleInspector().Refresh();
  if (FEvents) FEvents->OnMainFormDpiChanged().Invoke(this);
}
