/*
 * Binds the keyword actions to handlers that change keywords through the global content objects
 * and reach the keywords panel over the event bus. The object keeps no keyword state of its own:
 * the current topic, the current keyword and the selection are asked for on every run. When a
 * service, the content objects or a needed window is absent, the step that needs it is skipped
 * silently. Commands that change which topics belong to a keyword finish by requesting an
 * association refresh; deleting, moving and renaming do not.
 */
#include "m_Cli_General.KeywordCommands.h"

#include <QAction>
#include <QKeySequence>

#include <memory>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Forms.KeywordAssociation.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Utils.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_UI.h"

namespace {

// Resolves on each call instead of caching, so a service registered later is still found; callers
// must test the result for null.
template <class I>
std::shared_ptr<I> Find() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

QObject* MainWindow() { return XqvUI ? XqvUI->GetControl(uiMainForm) : nullptr; }

void UpdateAssociations() {
  if (const auto events = Find<IXqvCliServiceEvents>()) events->OnUpdateKeywordsAssociationNeeded().Invoke();
}

void ShowKeywordsPanel(bool doEdit) {
  if (const auto events = Find<IXqvCliServiceEvents>()) events->OnPanelShowNeeded().Invoke(ptKeywords, doEdit);
}

// Calls aProc once per keyword selected in the keywords panel.
void ForEachSelectedKeyword(const std::function<void(const QString& anId)>& aProc) {
  const auto events = Find<IXqvCliServiceEvents>();
  if (!events) return;
  // The lambda holds aProc by reference, and callers pass lambdas that refer to their own locals,
  // so the callback must not be kept or run after Invoke returns. Empty ids are dropped here,
  // which spares the callers that test.
  events->OnExecuteForEachSelectedKeywords().Invoke([&aProc](const QString& anId) {
    if (!anId.isEmpty()) aProc(anId);
    return false;
  });
}

// The content API's keyword objects exist while the data connection does.
bool ContentReady() { return XqvKeywords && XqvTopicsKeywords; }

void CancelKeywordEdits() { BroadcastMessage(WM_XQV_CANCEL_KEYWORD_EDIT, 0, 0); }

}  // namespace

// The action list must already exist in aGui. The handlers capture this, so they must not run once
// this object is gone; making aGui the parent ties the lifetime to the module and lets
// XqvKeywordCommands find the object.
TXqvGeneralKeywordCommands::TXqvGeneralKeywordCommands(TmodGeneralGui& aGui) : QObject(&aGui), FGui(aGui) {
  TXqvActionList& list = FGui.actnList();
  const auto on = [&](const char* aName, std::function<void()> aBody) {
    list.AttachHandler(QString::fromLatin1(aName), [aBody = std::move(aBody)](QAction*) { aBody(); });
  };
  on("actnKeywordAdd", [this] { actnKeywordAddExecute(false); });
  on("actnKeywordAddChild", [this] { actnKeywordAddExecute(true); });
  on("actnKeywordDelete", [this] { actnKeywordDeleteExecute(); });
  on("actnKeywordMoveLeft", [this] { actnKeywordMoveExecute(false); });
  on("actnKeywordMoveRight", [this] { actnKeywordMoveExecute(true); });
  on("actnKeywordRename", [this] { actnKeywordRenameExecute(); });
  on("actnKeywordAssociation", [this] { actnKeywordAssociationExecute(); });
  on("actnKeywordAssociatedTopics", [this] { actnKeywordAssociatedTopicsExecute(); });
  on("actnTopicAddToKeywords", [this] { actnTopicAddToKeywordsExecute(); });
  // A check button: the keywords panel sets its mark from the focused keyword.
  if (QAction* a = FGui.Action(QStringLiteral("actnKeywordAssociation"))) a->setCheckable(true);
  // Ctrl+K is only a default: a shortcut the action already has is kept.
  if (QAction* a = FGui.Action(QStringLiteral("actnTopicAddToKeywords")))
    if (a->shortcut().isEmpty()) a->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
}

void TXqvGeneralKeywordCommands::AddKeyword(const QString& aCaption, bool doAddAsChild) {
  if (!ContentReady()) return;
  try {
    // A caption of blanks only trims to empty and ends up as "New keyword" below.
    const QString caption = aCaption.trimmed();
    const QString current = XqvUI ? XqvUI->GetCurrentKeyword() : QString();
    const QString topic = FGui.Core().CurrentTopicId();
    // One bit per control group. The suspension lasts to the end of the try block, so the refresh
    // and the selection of the new keyword happen under it; after an exception it is released
    // before the catch block logs.
    TXqvDataControlsSuspended suspended((1u << dcgTopics) | (1u << dcgKeywors));
    const QString id = XqvKeywords->CreateKeyword();
    if (id.isEmpty()) return;  // no project open
    // Refused without effect for no topic or the project topic.
    XqvTopicsKeywords->AssociateTopicWithKeyword(topic, id);
    // Moved before it is captioned, so the caption is set among the siblings the keyword will
    // finally have. Without a current keyword, a child request leaves it where it was created.
    if (!current.isEmpty() && doAddAsChild) XqvKeywords->MoveKeyword(id, current, xkamAddChild);
    // The caption applies also when no keyword is current (a keyword made
    // from selected text keeps that text).
    XqvKeywords->SetKeywordCaption(id, caption.isEmpty() ? XqvTr("New keyword") : caption);
    UpdateAssociations();
    if (XqvUI) XqvUI->SetCurrentKeyword(id);
  } catch (...) {
    if (const auto log = Find<IXqvServiceDebugLogging>())
      log->LogException(QStringLiteral("TmodGeneral.AddKeyword(\"%s\", %s)"),
                        {aCaption, doAddAsChild ? QStringLiteral("True") : QStringLiteral("False")});
    throw;
  }
}

// The selection is used only when the default control is an editor that accepts changes; a null
// panel or a plain viewer makes the cast give null and keeps the default caption. The panel opens
// even if AddKeyword returned early, but not if it threw.
void TXqvGeneralKeywordCommands::actnKeywordAddExecute(bool doAddAsChild) {
  QString caption = XqvTr("New keyword");
  IXqvRVAControlPanel* panel = FGui.RVAControlPanel();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(panel ? panel->GetDefaultControl() : nullptr);
  if (edit && edit->CanChange() && edit->Editor().SelectionExists()) caption = edit->Editor().GetSelText().trimmed();
  AddKeyword(caption, doAddAsChild);
  ShowKeywordsPanel(true);
}

// Any answer other than Yes, or no service to ask with, deletes nothing.
void TXqvGeneralKeywordCommands::actnKeywordDeleteExecute() {
  if (!MainWindow() || !ContentReady()) return;
  const auto ui = Find<IXqvCliServiceUserNotification>();
  if (!ui || ui->NotifyUser(XqvTr("Are you sure you want to delete the selected keywords and their children ? This "
                                  "action can't be undone."),
                            mtConfirmation, {mbYes, mbNo}, -1) != mrYes)
    return;
  CancelKeywordEdits();
  ForEachSelectedKeyword([](const QString& anId) {
    // Checked again before each deletion: a pending edit or insert is cancelled, so it isn't left
    // open on a row about to go. Without the table the deletion still runs.
    if (TXqvMemDataTable* table = modDataConnection ? modDataConnection->DoGetTable_UI(QStringLiteral("keywords")) : nullptr)
      if (table->State() != TXqvDataSetState::dsBrowse) table->Cancel();
    XqvKeywords->DeleteKeyword(anId);
  });
}

void TXqvGeneralKeywordCommands::actnKeywordMoveExecute(bool doRight) {
  if (!ContentReady()) return;
  CancelKeywordEdits();
  ForEachSelectedKeyword([doRight](const QString& anId) {
    if (doRight)
      XqvKeywords->MoveKeywordRight(anId);
    else
      XqvKeywords->MoveKeywordLeft(anId);
  });
}

// Changes no caption itself; it asks for the panel in edit mode.
void TXqvGeneralKeywordCommands::actnKeywordRenameExecute() { ShowKeywordsPanel(true); }

void TXqvGeneralKeywordCommands::actnKeywordAssociationExecute() {
  if (!MainWindow() || !ContentReady()) return;
  const QString topic = FGui.Core().CurrentTopicId();
  const QString keyword = XqvUI ? XqvUI->GetCurrentKeyword() : QString();
  // The focused keyword decides the direction for the whole selection.
  const bool dissociate = XqvTopicsKeywords->AreTopicAndKeywordAssociated(topic, keyword);
  ForEachSelectedKeyword([&](const QString& anId) {
    if (dissociate)
      XqvTopicsKeywords->DissociateTopicFromKeyword(topic, anId);
    else
      XqvTopicsKeywords->AssociateTopicWithKeyword(topic, anId);
  });
  UpdateAssociations();
}

void TXqvGeneralKeywordCommands::actnKeywordAssociatedTopicsExecute() {
  QObject* main = MainWindow();
  if (!main) return;
  auto dialog = std::make_unique<TwinKeywordAssociation>(FGui.ilKeywordIcons(), qobject_cast<QWidget*>(main));
  // Only OK triggers the refresh.
  if (dialog->ShowAssociation(XqvUI ? XqvUI->GetCurrentKeyword() : QString()) == mrOk) UpdateAssociations();
}

void TXqvGeneralKeywordCommands::actnTopicAddToKeywordsExecute() {
  IXqvRVAControlPanel* panel = FGui.RVAControlPanel();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(panel ? panel->GetDefaultControl() : nullptr);
  auto* widget = edit ? dynamic_cast<TRVEditWidget*>(edit->Host) : nullptr;
  if (!widget || !widget->FocusedEx() || !ContentReady()) return;
  // With nothing selected, the word at the caret becomes the selection and stays selected
  // afterwards. Blank text ends the command before anything is suspended or created.
  if (!edit->Editor().SelectionExists()) widget->SelectWordAtCaret();
  const QString text = edit->Editor().GetSelText().trimmed();
  if (text.isEmpty()) return;
  {
    // The inner block ends the suspension before the refresh is requested, unlike in AddKeyword.
    TXqvDataControlsSuspended suspended(kXqvAllDataCtrlGroups);
    // A top-level keyword of that caption in any letter case is reused.
    QString id = XqvKeywords->GetKeywordByCaption(text, XQV_PROJECT_KEYWORD_ID);
    if (id.isEmpty()) {
      id = XqvKeywords->CreateKeyword();
      XqvKeywords->SetKeywordCaption(id, text);
    }
    XqvTopicsKeywords->AssociateTopicWithKeyword(FGui.Core().CurrentTopicId(), id);
  }
  UpdateAssociations();
}

TXqvGeneralKeywordCommands* XqvKeywordCommands(TmodGeneralGui& aGui) {
  // The class has no Q_OBJECT macro, so qobject_cast can't identify it and dynamic_cast is needed.
  // Only direct children are searched.
  for (QObject* child : aGui.children())
    if (auto* commands = dynamic_cast<TXqvGeneralKeywordCommands*>(child)) return commands;
  return nullptr;
}
