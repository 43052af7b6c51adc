/*
 * Binds the topic and table-of-contents actions to their work by name and keeps the related check
 * marks in step with topic events. A triggered action runs either its own method or a small
 * per-topic function that ExecuteForEachSelectedTopic hands to the event bus; the changes
 * themselves go through XqvTopics and XqvTopicsTags. Header, footer and visibility changes come
 * back as events, and their handlers set the check marks. The event service, the main window and
 * the ribbon are looked up at the time of use, and a missing one quietly ends the step that needs
 * it.
 */
#include "m_Cli_General.TopicCommands.h"

#include <QAction>

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.DataSet.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsTags.h"
#include "u_Cli_Func_UI.h"

namespace {

// The position in the array is the kind value given to SetTopicHeaderKind and compared in
// CheckOneOf, so the order must stay: 0 default, 1 custom, 2 hidden. The footer array follows the
// same rule.
constexpr const char* kHeaderActions[3] = {"actnTopicHeaderDefault", "actnTopicHeaderCustom", "actnTopicHeaderHidden"};
constexpr const char* kFooterActions[3] = {"actnTopicFooterDefault", "actnTopicFooterCustom", "actnTopicFooterHidden"};
// The tag buttons of the included-in-builds submenu come after its first
// four entries (manage tags, "Builds", all builds, a separator).
constexpr int kFixedBuildEntries = 4;

// Without a notification service the answer is -1, which a caller comparing with mrYes takes as a
// refusal.
int Notify(const QString& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  const auto ui = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  return ui ? ui->NotifyUser(aMessage, aType, aButtons, -1) : -1;
}

// Asks over the event bus instead of holding a pointer: a listener writes the control into answer
// during Invoke. Callers read null as "there is no such control now", so the result is fetched
// again for each use and not stored.
QObject* UiControl(TUIControlType aType) {
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!events) return nullptr;
  TXqvUiObject answer;
  events->OnUIControlNeeded().Invoke(aType, answer);
  return answer.ObjectInstance;
}

// The cast turns a missing control and one of another type into the same null, so callers need a
// single test.
TXqvBarManager* BarManager() { return dynamic_cast<TXqvBarManager*>(UiControl(uiMainBarManager)); }

// The header and footer defaults number "hidden" and "custom text" the
// other way round from the topic row.
int SwapHiddenAndCustom(int aValue) { return aValue == 1 ? 2 : aValue == 2 ? 1 : aValue; }

// The client topics table's data-aware controls stay quiet for the scope.
class TTopicsControlsDisabled {
 public:
  // The table is looked up once and kept, so the destructor enables the very table that was
  // disabled here. Without a data connection FTable is null and both ends do nothing.
  TTopicsControlsDisabled()
      : FTable(modDataConnection ? modDataConnection->DoGetTable_UI(QStringLiteral("topics")) : nullptr) {
    if (FTable) FTable->DisableControls();
  }
  ~TTopicsControlsDisabled() {
    if (FTable) FTable->EnableControls();
  }
  // A copy would call EnableControls a second time for one DisableControls.
  TTopicsControlsDisabled(const TTopicsControlsDisabled&) = delete;
  TTopicsControlsDisabled& operator=(const TTopicsControlsDisabled&) = delete;

 private:
  TXqvMemDataTable* FTable;
};

// A temporary editor, destroyed on every way out.
class TTemporaryEditor {
 public:
  // XqvEditor is used without a test here and in the destructor, so it has to exist for the whole
  // life of this object.
  TTemporaryEditor() : FEditor(XqvEditor->CreateTemporaryEditor()) {}
  ~TTemporaryEditor() { XqvEditor->DestroyTemporaryEditor(FEditor); }
  TTemporaryEditor(const TTemporaryEditor&) = delete;
  TTemporaryEditor& operator=(const TTemporaryEditor&) = delete;
  QObject* Get() const { return FEditor; }

 private:
  QObject* FEditor;
};

}  // namespace

// The commands are attached before the event service is looked up, so they exist even when the
// service is missing; only the check-mark handlers are then left out.
TXqvGeneralTopicCommands::TXqvGeneralTopicCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  Attach();
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!events) return;
  std::weak_ptr<IXqvCliServiceEvents> weak = events;
  // Adds the handler and stores a matching removal for the destructor. The selector fetches the
  // event again from the locked service, so no reference to an event is kept that could outlive
  // its service.
  const auto keep = [&](auto& anEvent, auto aHandler, auto aSelector) {
    const auto id = anEvent.Add(std::move(aHandler));
    FUnsubscribe.push_back([weak, id, aSelector] {
      // The weak pointer doesn't keep the service alive; if it is already gone, its handler lists
      // went with it and nothing is left to remove.
      if (const auto e = weak.lock()) (e.get()->*aSelector)().Remove(id);
    });
  };
  keep(events->OnTopicHeaderKindChanged(),
       [this](QString aTopic, int anOld, int aNew) { DoOnTopicHeaderKindChanged(aTopic, anOld, aNew); },
       &IXqvCliServiceEvents::OnTopicHeaderKindChanged);
  keep(events->OnTopicFooterKindChanged(),
       [this](QString aTopic, int anOld, int aNew) { DoOnTopicFooterKindChanged(aTopic, anOld, aNew); },
       &IXqvCliServiceEvents::OnTopicFooterKindChanged);
  keep(events->OnTopicVisibilityChanged(),
       [this](QString aTopic, int anOld, int aNew) { DoOnTopicVisibilityChanged(aTopic, anOld, aNew); },
       &IXqvCliServiceEvents::OnTopicVisibilityChanged);
}

// The handlers capture this, so they must leave the events before the object goes. As a QObject
// child this object may be deleted from the parent's base destructor, when the TmodGeneralGui part
// no longer exists, so FGui must not be used here.
TXqvGeneralTopicCommands::~TXqvGeneralTopicCommands() {
  for (const auto& leave : FUnsubscribe) leave();
}

QString TXqvGeneralTopicCommands::SnippetMissingMessage() {
  return XqvTr(
      "The specified topic snippet can't be found anymore. Creating an empty topic instead. Navigate to the "
      "project's automated settings to fix this problem.");
}

void TXqvGeneralTopicCommands::Attach() {
  TXqvActionList& list = FGui.actnList();
  // Drops the QAction argument for commands that don't need their sender. The extended view does
  // need it and is attached to the list directly.
  const auto on = [&](const char* aName, std::function<void()> aBody) {
    list.AttachHandler(QString::fromLatin1(aName), [aBody = std::move(aBody)](QAction*) { aBody(); });
  };
  // Commands whose per-topic work is one content API call.
  const auto each = [&](const char* aName, bool doSuspend, std::function<void(const QString&)> aProc,
                        unsigned aMessageBefore = 0, std::function<void()> anAfter = {}) {
    on(aName, [this, doSuspend, aProc = std::move(aProc), aMessageBefore, anAfter = std::move(anAfter)] {
      // Created anew for each trigger, so the message before goes out once per command and not
      // once per topic.
      bool ran = false;
      ExecuteForEachSelectedTopic(doSuspend, [&](const QString& anId) {
        // Sent from inside the loop so that it goes out only when there is at least one selected
        // topic, and still before the first change.
        if (!ran && aMessageBefore) BroadcastMessage(aMessageBefore, 0, 0);
        ran = true;
        aProc(anId);
      });
      // Runs once after the loop, since it refreshes the window and not a topic.
      if (anAfter && UiControl(uiMainForm)) anAfter();
    });
  };

  on("actnTocDelete", [this] { actnTocDeleteExecute(); });
  each("actnMoveUp", true, [](const QString& id) { XqvTopics->MoveTopicUp(id); });
  each("actnMoveDown", true, [](const QString& id) { XqvTopics->MoveTopicDown(id); });
  each("actnMoveLeft", true, [](const QString& id) { XqvTopics->MoveTopicLeft(id); });
  each("actnMoveRight", true, [](const QString& id) { XqvTopics->MoveTopicRight(id); });
  // -1 is also the fallback for TDP_Icon in ApplyNewTopicDefaults, so both places agree on the
  // value for the default icon.
  each("actnTocSetDefaultIcon", true, [](const QString& id) { XqvTopics->SetTopicIconIndex(id, -1); });

  // Kinds: the topic editor page first posts its pending URL and file edits.
  const std::pair<const char*, int> kinds[] = {
      {"actnTopicNormal", 0}, {"actnTopicEmpty", 1}, {"actnTopicLinkUrl", 2}, {"actnTopicLinkFile", 3}};
  // The init capture copies the number, because a structured binding can't be captured by plain
  // name before C++20. The name is needed only while attaching.
  for (const auto& [name, kind] : kinds)
    each(name, false, [kind = kind](const QString& id) { XqvTopics->SetTopicKind(id, kind); },
         WM_XQV_TOPIC_KIND_CHANGING);

  // The loop index is both the array position and the stored kind. For kind 2 the "Hidden" actions
  // set kind 2 and disable the custom-text boxes; only kind 1 enables them.
  for (int kind = 0; kind < 3; ++kind) {
    each(kHeaderActions[kind], false, [kind](const QString& id) { XqvTopics->SetTopicHeaderKind(id, kind); }, 0,
         [this, kind] { EnableCustomTextBox("edBarTopicHeaderCustomText", kind == 1); });
    each(kFooterActions[kind], false, [kind](const QString& id) { XqvTopics->SetTopicFooterKind(id, kind); }, 0,
         [this, kind] { EnableCustomTextBox("edBarTopicFooterCustomText", kind == 1); });
  }

  const std::pair<const char*, int> visibilities[] = {
      {"actnTopicVisible", 0}, {"actnTopicHiddenInToc", 1}, {"actnTopicHidden", 2}};
  // The zero means no message beforehand; the properties message follows once, after the last
  // topic has its new visibility.
  for (const auto& [name, visibility] : visibilities)
    each(name, true, [visibility = visibility](const QString& id) { XqvTopics->SetTopicVisibility(id, visibility); },
         0, [] { BroadcastMessage(WM_XQV_TOPIC_PROPERTIES_CHANGED, 0, 0); });

  on("actnTopicIncludedInBuildAll", [this] { actnTopicIncludedInBuildAllExecute(); });

  // The lambda may keep the bare pointer after the loop because the names are string literals,
  // which live as long as the program.
  for (const char* name : {"actnTocAdd", "actnTocAddChild", "actnTocAddBefore", "actnTocAddAfter"})
    on(name, [this, name] { actnTocAddExecute(QString::fromLatin1(name)); });
  on("actnTocRename", [this] { actnTocRenameExecute(); });
  list.AttachHandler(QStringLiteral("actnTocExtendedView"), [this](QAction* a) { actnTocExtendedViewExecute(a); });
  on("actnProjectOptions", [this] { actnProjectOptionsExecute(); });

  // The windows of later parts: until one is registered its commands stay
  // disabled.
  FGui.AttachHandlerWhenRegistered<IXqvCliFormExportTopic>(QStringLiteral("actnTopicExportToFile"),
                                                          [this](QAction*) { actnTopicExportToFileExecute(); });
  FGui.AttachHandlerWhenRegistered<IXqvCliFormExportTopic>(QStringLiteral("actnTopicExportPrint"),
                                                          [this](QAction*) { actnTopicExportPrintExecute(); });
  FGui.AttachHandlerWhenRegistered<IXqvCliFormAnalyzerTopic>(QStringLiteral("actnTopicAnalyze"),
                                                            [this](QAction*) { actnTopicAnalyzeExecute(); });
  // Has no window code of its own: it triggers actnAnalyze, so the two commands can't drift apart.
  // QAction::trigger does nothing while that action is disabled.
  FGui.AttachHandlerWhenRegistered<IXqvCliFormAnalyzerProject>(QStringLiteral("actnTopicStats"), [this](QAction*) {
    if (QAction* analyze = FGui.Action(QStringLiteral("actnAnalyze"))) analyze->trigger();
  });
}

void TXqvGeneralTopicCommands::ExecuteForEachSelectedTopic(bool doSuspendDataControls,
                                                           const std::function<void(const QString&)>& aProc) {
  if (!UiControl(uiMainForm)) return;
  BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0);
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!events) return;
  // The callback refers to aProc, and through it to locals of the callers such as ran and any. It
  // is valid only during Invoke, so a listener must not store it for later.
  events->OnExecuteForEachSelectedTopics().Invoke(doSuspendDataControls, [&aProc](const QString& anId) {
    aProc(anId);
    return false;  // every selected topic
  });
}

// ---- adding

void TXqvGeneralTopicCommands::actnTocAddExecute(const QString& anActionName) {
  BroadcastMessage(WM_XQV_CANCEL_TOC_EDIT, 0, 0);
  {
    // The inner scope ends before the caption edit below, so the data-aware controls are awake
    // again when the panel is asked to edit.
    TTopicsControlsDisabled quiet;
    const QString current = FGui.Core().CurrentTopicId();
    if (!current.isEmpty()) {
      // The topic is created first and placed afterwards. Plain actnTocAdd matches none of the
      // names below and leaves it where CreateTopic put it.
      const QString id = XqvTopics->CreateTopic();
      if (anActionName == QLatin1String("actnTocAddChild")) {
        XqvTopics->MoveTopic(id, current, xtamAddChild);
      } else if (anActionName == QLatin1String("actnTocAddBefore")) {
        XqvTopics->MoveTopic(id, current, xtamInsert);
      } else if (anActionName == QLatin1String("actnTocAddAfter")) {
        // "After" is built from an insert before the current topic and one step down: with A, B, C
        // and B current, the order becomes A, N, B, C and then A, B, N, C.
        XqvTopics->MoveTopic(id, current, xtamInsert);
        XqvTopics->MoveTopicDown(id);
      }
      // The defaults come before the selection, so the topic already has its kind, content and
      // header settings when the UI switches to it.
      ApplyNewTopicDefaults(id);
      if (XqvUI) XqvUI->SetCurrentTopic(id);
    }
  }
  // The author types the new title at once.
  if (IXqvCliFrameTableOfContentsPanel* panel = FGui.GetTocPanel()) panel->EditTopicCaption();
}

// Copies the project's TDP_ settings to the topic one by one; where a number is read, the last
// argument is the value used if the setting is missing. XqvProjectsMeta is dereferenced at once,
// so it must exist.
void TXqvGeneralTopicCommands::ApplyNewTopicDefaults(const QString& aTopicId) {
  const QString project = XqvProjects->GetProjectId();
  TXqvProjectsMeta& meta = *XqvProjectsMeta;
  XqvTopics->SetTopicIconIndex(aTopicId, meta.GetItemMetaIntValue(project, QStringLiteral("TDP_Icon"), -1));
  // The kind decides which content setting is read: a snippet for 0, the shared TDP_FileOrUrl for
  // 2 and 3, nothing for 1.
  const int kind = meta.GetItemMetaIntValue(project, QStringLiteral("TDP_Kind"), 0);
  XqvTopics->SetTopicKind(aTopicId, kind);
  switch (kind) {
    case 0: {
      const QString snippet = meta.GetItemMetaStringValue(project, QStringLiteral("TDP_Content"));
      // With no snippet chosen, no temporary editor is created and no content is written.
      if (snippet.isEmpty()) break;
      TTemporaryEditor editor;
      if (!XqvEditor->InsertLibraryItemContent(editor.Get(), snippet)) {
        // What a failed insertion may have left goes: the topic is empty.
        XqvEditor->Clear(editor.Get());
        Notify(SnippetMissingMessage(), mtWarning, {mbOK});
      }
      // Reached after a failed insertion too: the cleared editor is then stored, which gives the
      // empty topic the warning speaks of.
      XqvEditor->SetAsTopicContent(editor.Get(), aTopicId);
      break;
    }
    case 2:
      XqvTopics->SetTopicUrlLink(aTopicId, meta.GetItemMetaStringValue(project, QStringLiteral("TDP_FileOrUrl")));
      break;
    case 3:
      XqvTopics->SetTopicUrlFile(aTopicId, meta.GetItemMetaStringValue(project, QStringLiteral("TDP_FileOrUrl")));
      break;
    default: break;  // an empty topic gets nothing
  }
  // A stored 1 (hidden) becomes topic kind 2, a stored 2 (custom text) becomes 1, and 0 stays 0.
  // The texts are stored whatever the kind, so they are there if the topic is later switched to
  // custom.
  XqvTopics->SetTopicHeaderKind(aTopicId,
                                SwapHiddenAndCustom(meta.GetItemMetaIntValue(project, QStringLiteral("TDP_Header"), 0)));
  XqvTopics->SetTopicHeaderText(aTopicId, meta.GetItemMetaStringValue(project, QStringLiteral("TDP_HeaderText")));
  XqvTopics->SetTopicFooterKind(aTopicId,
                                SwapHiddenAndCustom(meta.GetItemMetaIntValue(project, QStringLiteral("TDP_Footer"), 0)));
  XqvTopics->SetTopicFooterText(aTopicId, meta.GetItemMetaStringValue(project, QStringLiteral("TDP_FooterText")));
  XqvTopics->SetTopicStatusId(aTopicId, meta.GetItemMetaStringValue(project, QStringLiteral("TDP_Status")));
  // Leaves a topic without tags when the list is empty, which is the state
  // actnTopicIncludedInBuildAllExecute uses for "in every build".
  for (const QString& tag : meta.GetItemMetaListValue(project, QStringLiteral("TDP_IncludedInBuilds")))
    if (!tag.isEmpty()) XqvTopicsTags->AssociateTopicWithTag(aTopicId, tag);
  XqvTopics->SetTopicVisibility(aTopicId, meta.GetItemMetaIntValue(project, QStringLiteral("TDP_Visibility"), 0));
}

// ---- the other commands

void TXqvGeneralTopicCommands::actnTocDeleteExecute() {
  // Tested before the question, because without the main window ExecuteForEachSelectedTopic would
  // do nothing with the answer.
  if (!UiControl(uiMainForm)) return;
  if (Notify(XqvTr("Are you sure you want to delete the selected topics and their children ? This action can't be "
                   "undone."),
             mtConfirmation, {mbYes, mbNo}) != mrYes)
    return;
  ExecuteForEachSelectedTopic(true, [](const QString& anId) { XqvTopics->DeleteTopic(anId); });
}

void TXqvGeneralTopicCommands::actnTocRenameExecute() {
  if (FGui.Core().CurrentTopicId().isEmpty()) return;
  if (IXqvCliFrameTableOfContentsPanel* panel = FGui.GetTocPanel()) panel->EditTopicCaption();
}

// The sender's check state is only a proposal. The event may overwrite extended, and the result is
// written back to the action, so the mark shows the panel's real mode; without the service it
// stays as it was.
void TXqvGeneralTopicCommands::actnTocExtendedViewExecute(QAction* aSender) {
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  // The panel switches and answers the mode it switched to.
  bool extended = aSender && aSender->isChecked();
  if (events) events->OnToggleTocTreeViewExtendedMode().Invoke(extended);
  if (aSender) aSender->setChecked(extended);
}

// An empty result means the user has already been told, so callers just return without a message
// of their own.
QString TXqvGeneralTopicCommands::CurrentTopicOrTell() {
  const QString topic = XqvUI ? XqvUI->GetCurrentTopic() : QString();
  if (topic.isEmpty()) Notify(XqvTr("No topics are selected. Select a topic first."), mtError, {mbOK});
  return topic;
}

void TXqvGeneralTopicCommands::actnTopicExportToFileExecute() {
  const QString topic = CurrentTopicOrTell();
  if (topic.isEmpty()) return;
  // A new export window each time.
  xqv::di::GlobalContainer().Resolve<IXqvCliFormExportTopic>()->ExportTopic(topic);
}

void TXqvGeneralTopicCommands::actnTopicExportPrintExecute() {
  const QString topic = CurrentTopicOrTell();
  if (topic.isEmpty()) return;
  xqv::di::GlobalContainer().Resolve<IXqvCliFormExportTopic>()->PrintTopic(topic);
}

void TXqvGeneralTopicCommands::actnTopicAnalyzeExecute() {
  const QString topic = CurrentTopicOrTell();
  if (topic.isEmpty()) return;
  xqv::di::GlobalContainer().Resolve<IXqvCliFormAnalyzerTopic>()->AnalyzeTopic(topic);
}

void TXqvGeneralTopicCommands::actnTopicIncludedInBuildAllExecute() {
  bool any = false;
  ExecuteForEachSelectedTopic(true, [&any](const QString& anId) {
    any = true;
    XqvTopicsTags->DissociateAllForTopic(anId);
  });
  // Stays false without a main window or a selection; the submenu then keeps its marks, as no
  // topic was changed.
  if (!any) return;
  // The current topic is now in every build: the submenu shows it so.
  TXqvBarManager* bars = BarManager();
  if (!bars) return;
  if (TXqvBarItem* all = bars->Item(QStringLiteral("barBtnIncludeAllBuilds"))) all->SetChecked(true);
  if (auto* menu = dynamic_cast<TXqvBarSubItem*>(bars->Item(QStringLiteral("barBtnTopicIncludedInBuilds")))) {
    const QList<TXqvBarItem*> entries = menu->LinkedItems();
    // With six entries, 0 to 3 are left alone and 4 and 5 are unchecked. Entries that aren't
    // buttons are skipped by the cast.
    for (int i = kFixedBuildEntries; i < entries.size(); ++i)
      if (auto* tag = dynamic_cast<TXqvBarButton*>(entries[i])) tag->SetChecked(false);
  }
}

// The project options have no window of their own here: making the project's topic the current one
// brings them up.
void TXqvGeneralTopicCommands::actnProjectOptionsExecute() {
  if (XqvUI && XqvTopics) XqvUI->SetCurrentTopic(XqvTopics->GetProjectTopic());
}

void TXqvGeneralTopicCommands::EnableCustomTextBox(const char* anItemName, bool isEnabled) {
  if (TXqvBarManager* bars = BarManager())
    if (TXqvBarItem* box = bars->Item(QLatin1String(anItemName))) box->SetEnabled(isEnabled);
}

// ---- topic events

void TXqvGeneralTopicCommands::CheckOneOf(const char* const (&aNames)[3], int aValue) {
  for (int i = 0; i < 3; ++i)
    if (QAction* a = FGui.Action(QLatin1String(aNames[i]))) a->setChecked(i == aValue);
}

// Called through the event, so the marks also follow changes that didn't start from these
// commands, and the commands needn't set them.
void TXqvGeneralTopicCommands::DoOnTopicHeaderKindChanged(const QString&, int, int aNewKind) {
  CheckOneOf(kHeaderActions, aNewKind);
}

void TXqvGeneralTopicCommands::DoOnTopicFooterKindChanged(const QString&, int, int aNewKind) {
  CheckOneOf(kFooterActions, aNewKind);
}

// Only 2, fully hidden, sets the mark; 1, hidden in the table of contents, leaves it off like 0.
void TXqvGeneralTopicCommands::DoOnTopicVisibilityChanged(const QString&, int, int aNew) {
  if (QAction* a = FGui.Action(QStringLiteral("actnTopicVisibility"))) a->setChecked(aNew == 2);
}
