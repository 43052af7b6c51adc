// The topic editor page's edit lock (server mode): the lock panel shows the
// server's view of the held topic's lock; only the author holding the lock
// may change the topic.
#include <QLineEdit>

#include "Xqv.Cli.Frame.Page.TopicEditor.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Cli.Ui.Shared.h"

namespace {
constexpr int kImageLocked = 266, kImageUnlocked = 267;
}

void TfrmTopicEditor::ShowLockState(int anImage, const QColor& aColor, const QString& anAction,
                                    const QString& anInfo) {
  FLockImageIndex = anImage;
  if (XqvUiShared()) XqvUiShared()->ImageListImageToCxImage(XqvUiShared()->ilLargeImages(), anImage, FLockImage);
  QPalette p = FLockPanel->palette();
  p.setColor(QPalette::Window, aColor);
  p.setColor(QPalette::WindowText, Qt::black);
  FLockPanel->setPalette(p);
  FLockUnlock->setText(anAction);
  FLockInfo->setText(anInfo);
}

void TfrmTopicEditor::UpdateLockState() {
  if (!IsServerMode()) return;
  SetIsReadOnly(true);
  QString holder;
  const bool locked = FLock.IsLocked && FLock.IsLocked(FCurrentTopicId, holder);
  const QString readOnly = XqvTr("This topic is read-only. Lock it to edit it.");
  if (!locked)
    ShowLockState(kImageLocked, QColor(207, 226, 255), XqvTr("Lock topic"), readOnly);
  else if (holder != (FLock.UserName ? FLock.UserName() : QString()))
    ShowLockState(kImageLocked, QColor(248, 215, 218), XqvTr("Lock topic"),
                  readOnly + QLatin1Char(' ') + XqvTr("It is currently locked by \"%s\".").replace(QLatin1String("%s"), holder));
  else {
    SetIsReadOnly(false);
    ShowLockState(kImageUnlocked, QColor(209, 231, 221), XqvTr("Unlock topic"),
                  XqvTr("This topic is open for editing. It is currently locked by you."));
  }
}

void TfrmTopicEditor::SetIsReadOnly(bool aValue) {
  if (aValue == FIsReadOnly) return;
  FIsReadOnly = aValue;
  FEdit->RichViewEdit().ReadOnly() = aValue || FUnreadable;
  for (QWidget* panel : FPanels) panel->setEnabled(!aValue);
  for (QWidget* header : FHeaders) header->setVisible(!aValue);
}

void TfrmTopicEditor::lblLockUnlockClick() {
  const auto refresh = qScopeGuard([this] { UpdateLockState(); });
  if (FLockUnlock->text() == XqvTr("Unlock topic")) {
    if (FLock.Unlock) FLock.Unlock(FCurrentTopicId);
    return;
  }
  const QString available =
      XqvTr("This topic is now available for exclusive editing. Switch topic or click \"Unlock\" to release it.");
  const QString refused = XqvTr("This resource couldn't be locked and is currently read-only.");
  if (FLock.Lock && FLock.Lock(FCurrentTopicId, false)) {
    Notify(available, mtInformation, {mbOK});
    return;
  }
  QString holder;
  if (FLock.IsLocked) FLock.IsLocked(FCurrentTopicId, holder);
  if (holder == (FLock.UserName ? FLock.UserName() : QString())) return;
  const QString question = XqvTr("This resource is already locked by \"%s\". Force resource lock ? Note: this could "
                                 "overwrite the modifications done by someone else.")
                               .replace(QLatin1String("%s"), holder);
  if (Notify(question, mtWarning, {mbYes, mbNo}) == mrYes && FLock.Lock && FLock.Lock(FCurrentTopicId, true)) {
    Notify(available, mtInformation, {mbOK});
    return;
  }
  Notify(refused, mtError, {mbOK});
}

void TfrmTopicEditor::DoOnResourceLockedOrUnlocked(const QString& aResourceId, const QString&, bool) {
  if (aResourceId == FCurrentTopicId) UpdateLockState();
}
