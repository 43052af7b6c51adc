/*
 * Runs an import inside a frame that undoes its side effects in a fixed order, even when DoImport
 * throws. Derived importers supply DoImport and report through UpdateProgress, AddError and
 * AddWarning, which skip a service that couldn't be resolved.
 */
#include "u_Cli_ImporterBase.h"

#include <QCoreApplication>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"

TXqvImporterBase::TXqvImporterBase(const QString& aFileName) : FFileName(aFileName) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcFormWaitStatus = c.TryResolve<IXqvCliFormWaitStatus>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
}

TXqvImporterBase::~TXqvImporterBase() = default;

QString TXqvImporterBase::ParentTopic() const {
  if (!XqvTopics) return FParentTopic;
  // An empty caption is taken as the sign that the id names no topic. Without the topic API the
  // stored id is returned unchecked.
  if (!FParentTopic.isEmpty() && !XqvTopics->GetTopicCaption(FParentTopic).isEmpty()) return FParentTopic;
  return XqvTopics->GetProjectTopic();
}

bool TXqvImporterBase::DoImport() { return true; }

void TXqvImporterBase::UpdateProgress(const QString& aText, int aPosition, int aMax) {
  // Handles pending events on both sides of the update, so other event handlers can run in the
  // middle of an import.
  QCoreApplication::processEvents();
  if (const auto wait = FSvcFormWaitStatus.lock()) wait->SetLog(aText, aPosition, aMax);
  QCoreApplication::processEvents();
}

void TXqvImporterBase::AddError(const QString& aMessage) {
  if (const auto wait = FSvcFormWaitStatus.lock()) wait->ForceClose();
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, mtError, {mbOK}, -1);
}

void TXqvImporterBase::AddWarning(const QString& aMessage) {
  if (const auto wait = FSvcFormWaitStatus.lock()) wait->ForceClose();
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, mtWarning, {mbOK}, -1);
}

bool TXqvImporterBase::Import() {
  FActive = true;
  // Restores what Import changed however DoImport ends.
  struct TFrame {
    // FActive is cleared before OnComplete, so a handler already sees the importer as inactive.
    TXqvImporterBase& Importer;
    ~TFrame() {
      if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
      Importer.FActive = false;
      if (Importer.OnComplete) Importer.OnComplete(&Importer);
    }
  } frame{*this};
  UpdateProgress(Format(XqvTr("Importing file %s"), {FFileName}), -1, -1);
  // Declared after the frame so that the controls come back before live
  // spelling resumes and OnComplete runs.
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  if (XqvDictionaries) XqvDictionaries->PauseLiveSpell();
  return DoImport();
}

TXqvImporterTempEditor::TXqvImporterTempEditor() {
  if (XqvEditor) FEditor = XqvEditor->CreateTemporaryEditor();
}

TXqvImporterTempEditor::~TXqvImporterTempEditor() {
  // Needs the same editor API that created the editor; with none created there is nothing to
  // destroy.
  if (XqvEditor && FEditor) XqvEditor->DestroyTemporaryEditor(FEditor);
}
