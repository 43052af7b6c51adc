/*
 * Connects the generation, tool, search, history and favourite commands to the module's named
 * actions. The constructor hands the core's navigation history to the facade hook if nobody has
 * done so yet, then Attach pairs each action name with a small handler, and in some cases with a
 * second function that sets the action's enabled state. Handlers fetch their window from the
 * container at the moment the command runs, so no window is held between calls. Moves through the
 * history and jumps to favourites both end in the facade's SetCurrentTopicByUrl.
 */
#include "m_Cli_General.GenerationCommands.h"

#include <QAction>
#include <QWidget>

#include <memory>

#include "Xqv.Cli.Forms.Options.Intf.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Types.NavigationHistory.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.CommandSupport.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_Status.h"
#include "w_Cli_TemplateEditor.h"

using namespace xqv::general_commands;

namespace {

// The caller has to keep the returned pointer in a variable for as long as it uses the window,
// because FormOf hands back a plain reference that keeps nothing alive.
template <class I>
std::shared_ptr<I> Window() {
  return xqv::di::GlobalContainer().Resolve<I>();
}

// Every window also implements the form interface, which shows it.
template <class I>
IXqvForm& FormOf(const std::shared_ptr<I>& aWindow) {
  // The two interfaces are unrelated types, so only a dynamic cast can get from one to the other.
  // A null window also casts to null and ends in the same exception.
  auto* form = dynamic_cast<IXqvForm*>(aWindow.get());
  if (!form) throw Exception(QStringLiteral("The window is not a form"));
  return *form;
}

// The window stays owned by the local pointer until ShowModal returns.
template <class I>
void ShowModal() {
  const std::shared_ptr<I> window = Window<I>();
  FormOf(window).ShowModal();
}

// Shown beside the main window, with the focus.
template <class I>
void ShowAndFocus() {
  // Show comes before SetFocus, since a window that is still hidden cannot take the keyboard
  // focus.
  const std::shared_ptr<I> window = Window<I>();
  IXqvForm& form = FormOf(window);
  form.Show();
  form.SetFocus();
}

// An action without a "Tag" property yields an invalid variant, which converts to 0. Zero
// therefore means "no number", and the favourite commands refuse anything below 1.
int TagOf(QObject* aSender) {
  auto* action = qobject_cast<QAction*>(aSender);
  return action ? action->property("Tag").toInt() : 0;
}

// The output kinds of the eight quick generations.
struct TQuickKind {
  const char* Action;
  const char* Kind;
};
// Each row ties an action name to the kind string given to the generator lookup: triggering
// actnGenerateQtHelp asks for "qthelp". A new output format needs a row here and an action of that
// name.
constexpr TQuickKind kQuickKinds[] = {
    {"actnGenerateChmDoc", "chm"},   {"actnGenerateHtmlDoc", "html"},    {"actnGenerateWordDoc", "word"},
    {"actnGeneratePdfDoc", "pdf"},   {"actnGenerateEpubDoc", "epub"},    {"actnGenerateMobiDoc", "mobi"},
    {"actnGenerateQtHelp", "qthelp"}, {"actnGenerateMarkdown", "markdown"},
};

}  // namespace

// Number 3 gives "Favorite_3". Favourites are saved in projects under this key, so changing its
// form would leave the saved ones unreachable.
QString XqvFavoriteKey(int aNumber) { return QStringLiteral("Favorite_") + QString::number(aNumber); }

TXqvGeneralGenerationCommands::TXqvGeneralGenerationCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  // The facade records each topic the editor shows in the module's history.
  if (!XqvUINavigationHistoryHook()) {
    // The hook captures the core and not this object, so it relies only on the core staying alive.
    // FHandsHistory remembers that this object filled the hook; an object that found it filled
    // must not empty it later.
    TmodGeneral* core = &FGui.Core();
    XqvUINavigationHistoryHook() = [core] { return &core->NavigationHistory(); };
    FHandsHistory = true;
  }
  Attach();
}

// As a child of the module, this object is normally deleted by the QObject base destructor, when
// the module's own members are already gone. Nothing here may therefore reach through FGui.
TXqvGeneralGenerationCommands::~TXqvGeneralGenerationCommands() {
  if (FHandsHistory) XqvUINavigationHistoryHook() = nullptr;
}

// Commands that depend on a container window go through AttachHandlerWhenRegistered. Those that
// build their own dialog, or need none, use the list directly and are attached in any case.
void TXqvGeneralGenerationCommands::Attach() {
  TmodGeneralGui& g = FGui;
  TXqvActionList& list = g.actnList();
  const auto name = [](const char* aName) { return QString::fromLatin1(aName); };

  // ---- generation
  g.AttachHandlerWhenRegistered<IXqvCliFormGenerate>(name("actnGenerate"), [this](QAction*) { actnGenerateExecute(); });
  for (const TQuickKind& k : kQuickKinds) {
    // Captured by value, because the handler runs long after this loop has ended.
    const QString kind = QString::fromLatin1(k.Kind);
    g.AttachHandlerWhenRegistered<IXqvCliFormGenerate>(name(k.Action),
                                                       [this, kind](QAction*) { QuickGenerateKind(kind); });
  }
  g.AttachHandlerWhenRegistered<IXqvCliFormManageBuildTags>(name("actnManageBuildTags"), [](QAction*) {
    ShowModal<IXqvCliFormManageBuildTags>();
  });

  // ---- tools and windows
  g.AttachHandlerWhenRegistered<IXqvCliFormImport>(name("actnImport"),
                                                   [](QAction*) { ShowModal<IXqvCliFormImport>(); });
  g.AttachHandlerWhenRegistered<IXqvCliFormAnalyzerProject>(name("actnAnalyze"), [](QAction*) {
    ShowAndFocus<IXqvCliFormAnalyzerProject>();
  });
  // The assistant starts a new conversation about the topic editor's
  // selection, if there is one.
  g.AttachHandlerWhenRegistered<IXqvCliFormAiAssistant>(name("actnAiAssistant"), [](QAction*) {
    // Stays empty when there is no facade or no topic editor; the assistant is opened all the
    // same.
    QString selection;
    if (XqvUI && XqvEditor)
      if (QObject* editor = XqvUI->GetTopicEditorObject()) selection = XqvEditor->GetSelectionAsMarkdown(editor);
    Window<IXqvCliFormAiAssistant>()->ShowAssistant(selection);
  });
  g.AttachHandlerWhenRegistered<IXqvCliFormHttpServer>(name("actnLaunchWebServer"), [](QAction*) {
    Window<IXqvCliFormHttpServer>()->LaunchServer();
  });
  g.AttachHandlerWhenRegistered<IXqvCliFormOptions>(name("actnOptions"),
                                                    [](QAction*) { ShowModal<IXqvCliFormOptions>(); });
  g.AttachHandlerWhenRegistered<IXqvCliFormScriptEdit>(name("actnScriptEditor"), [](QAction*) {
    ShowAndFocus<IXqvCliFormScriptEdit>();
  });
  list.AttachHandler(name("actnReportTemplateEditor"), [](QAction*) {
    // Built for this one call and destroyed when the handler ends, unlike the windows taken from
    // the container.
    const auto window = std::make_unique<TwinEditTemplate>();
    window->EditTemplates(QString(), QString());
  });
  g.AttachHandlerWhenRegistered<IXqvCliFormStarterKitEditor>(name("actnStarterKitEditor"), [](QAction*) {
    ShowModal<IXqvCliFormStarterKitEditor>();
  });
  g.AttachHandlerWhenRegistered<IXqvCliFormTranslationEditor>(name("actnTranslationEditor"), [](QAction*) {
    ShowAndFocus<IXqvCliFormTranslationEditor>();
  });
  list.AttachHandler(name("acntStatusManage"), [](QAction*) {
    const auto dialog = std::make_unique<TwinStatus>();
    dialog->ShowModal();
  });

  // ---- search
  g.AttachHandlerWhenRegistered<IXqvCliFormFindAndReplace>(name("actnSearchFindAndReplace"), [](QAction*) {
    const auto window = Window<IXqvCliFormFindAndReplace>();
    FormOf(window).Show();
  });
  // The result list is looked up anew on each update, so the action also goes grey when the list
  // has no lines or does not exist.
  list.AttachHandler(
      name("actnSearchClearResults"), [this](QAction*) { actnSearchClearResultsExecute(); },
      [this](QAction* a) {
        IXqvCliFindResultsList* results = FindResultsList();
        a->setEnabled(results && results->LineCount() > 0);
      });
  list.AttachHandler(
      name("actnSearchLocate"), [this](QAction*) { actnSearchLocateExecute(); },
      [this](QAction* a) {
        IXqvCliFindResultsList* results = FindResultsList();
        a->setEnabled(results && results->SelectedLine() > 0);
      });

  // ---- navigation
  TXqvNavigationHistory* history = &g.Core().NavigationHistory();
  // The enabling functions keep the address of the history, so the core must keep one and the same
  // history object for as long as these actions exist.
  list.AttachHandler(
      name("actnHistoryPrevious"), [this](QAction*) { actnHistoryPreviousExecute(); },
      [history](QAction* a) { a->setEnabled(history->CanGoBack()); });
  list.AttachHandler(
      name("actnHistoryNext"), [this](QAction*) { actnHistoryNextExecute(); },
      [history](QAction* a) { a->setEnabled(history->CanGoForward()); });
  // The number in the name only finds the action; the handler reads the number from the action's
  // tag. actnFavoriteSetTo3 must therefore carry tag 3, or it would write to another favourite.
  for (int n = 1; n <= 9; ++n) {
    list.AttachHandler(QStringLiteral("actnFavoriteSetTo%1").arg(n),
                       [this](QAction* a) { actnFavoriteSetToExecute(a); });
    list.AttachHandler(QStringLiteral("actnFavoriteNavigateTo%1").arg(n),
                       [this](QAction* a) { actnFavoriteNavigateToExecute(a); });
  }
}

// ---- generation

void TXqvGeneralGenerationCommands::actnGenerateExecute() {
  const auto window = Window<IXqvCliFormGenerate>();
  // Set before the window is shown, so that it already applies when the window appears.
  window->SetLogMode(0);
  FormOf(window).ShowModal();
}

void TXqvGeneralGenerationCommands::QuickGenerateKind(const QString& aKind) {
  DoQuickGenerate(XqvGetGeneratorClass(aKind, QString()));
}

// The suspension must be ended exactly once on both ways out, or the data controls would stay
// frozen after a failed generation. The data module is read once, so begin and end reach the same
// object, and without one the generation simply runs unsuspended.
void TXqvGeneralGenerationCommands::DoQuickGenerate(const TXqvGeneratorClass* aGeneratorClass) {
  const auto window = Window<IXqvCliFormGenerate>();
  TmodDataConnection* data = modDataConnection;
  if (data) data->BeginUpdateDataControls(kXqvAllDataCtrlGroups);
  try {
    window->QuickGenerate(aGeneratorClass, QString());
  } catch (...) {
    if (data) data->EndUpdateDataControls(kXqvAllDataCtrlGroups);
    throw;
  }
  if (data) data->EndUpdateDataControls(kXqvAllDataCtrlGroups);
}

// ---- search

IXqvCliFindResultsList* TXqvGeneralGenerationCommands::FindResultsList() {
  // The guarded pointer becomes null when the widget is destroyed, and the next call then searches
  // again.
  if (!FFindResults) {
    // The list is a component of the main window; found once.
    if (QObject* main = MainWindow())
      FFindResults = main->findChild<QWidget*>(QStringLiteral("lbFindResults"));
  }
  // A null pointer, or a widget of that name which lacks the interface, gives null here, so
  // callers test the result.
  return dynamic_cast<IXqvCliFindResultsList*>(FFindResults.data());
}

void TXqvGeneralGenerationCommands::actnSearchClearResultsExecute() {
  if (IXqvCliFindResultsList* results = FindResultsList()) results->ClearResults();
}

void TXqvGeneralGenerationCommands::actnSearchLocateExecute() {
  IXqvCliFindResultsList* results = FindResultsList();
  if (!results || !XqvUI) return;
  const int line = results->SelectedLine();
  if (line < 0) return;
  // A line may have no result behind it; then the current topic stays as it is.
  const TXqvFindResult* found = results->Result(line);
  if (!found) return;
  XqvUI->SetCurrentTopicAndSelect(found->NodeId, found->SelStart, found->SelLength);
}

// ---- navigation

void TXqvGeneralGenerationCommands::MoveInHistory(bool doForward) {
  TXqvNavigationHistory& history = FGui.Core().NavigationHistory();
  // Tested again here because the public commands can be called without passing through the
  // action's enabled state.
  if (doForward ? !history.CanGoForward() : !history.CanGoBack()) return;
  const QString url = doForward ? history.Forward() : history.Back();
  // The topic this opens records no entry of its own.
  history.SetIsNextPushActionFromHistory(true);
  if (!XqvUI) return;
  // Read before the move, since comparing the topic before and after is the only sign here of
  // whether a topic was loaded.
  const QString before = XqvUI->GetCurrentTopic();
  XqvUI->SetCurrentTopicByUrl(url);
  // No topic is loaded when the place is in the current topic or its topic
  // is gone, so no push comes to take the mark: the next visit must count.
  if (XqvUI->GetCurrentTopic() == before) history.SetIsNextPushActionFromHistory(false);
}

void TXqvGeneralGenerationCommands::actnHistoryPreviousExecute() { MoveInHistory(false); }

void TXqvGeneralGenerationCommands::actnHistoryNextExecute() { MoveInHistory(true); }

void TXqvGeneralGenerationCommands::actnFavoriteSetToExecute(QObject* aSender) {
  const int n = TagOf(aSender);
  if (n < 1 || !XqvUI || !XqvProjects || !XqvProjectsMeta) return;
  // Favourites are stored under the id of the open project, so each project has its own set. The
  // place is kept as a URL, the form that SetCurrentTopicByUrl takes back.
  XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), XqvFavoriteKey(n),
                                          XqvUI->GetCurrentTopicAsUrl());
}

void TXqvGeneralGenerationCommands::actnFavoriteNavigateToExecute(QObject* aSender) {
  const int n = TagOf(aSender);
  if (n < 1 || !XqvUI || !XqvProjects || !XqvProjectsMeta) return;
  // A favourite that was never set reads as empty and leads nowhere.
  const QString place = XqvProjectsMeta->GetItemMetaStringValue(XqvProjects->GetProjectId(), XqvFavoriteKey(n));
  // A place whose topic is gone selects nothing.
  if (!place.isEmpty()) XqvUI->SetCurrentTopicByUrl(place);
}
