#pragma once
// Small helpers shared by the general module's command groups (internal to
// this folder: included by the command sources only).
#include <QObject>
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_UI.h"

namespace xqv::general_commands {

// The registered service or window, null when there is none.
template <class I>
std::shared_ptr<I> Find() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

// Asks the user; -1 when nothing can ask.
inline int Notify(const QString& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons) {
  const auto ui = Find<IXqvCliServiceUserNotification>();
  return ui ? ui->NotifyUser(aMessage, aType, aButtons, -1) : -1;
}

inline QObject* MainWindow() { return XqvUI ? XqvUI->GetControl(uiMainForm) : nullptr; }

inline TCustomRichViewEdit* EditOf(QObject* anObject) {
  return dynamic_cast<TCustomRichViewEdit*>(RVControlOf(anObject));
}

// The widget that shows a control follows an edit made from outside.
inline void Refresh(TCustomRichView* aControl) {
  if (!aControl) return;
  if (auto* w = dynamic_cast<TRVEditWidget*>(aControl->Host)) w->AfterEdit();
}

// Runs aBody when leaving the scope, however it is left.
template <class F>
struct TFinally {
  F Body;
  ~TFinally() { Body(); }
};
template <class F>
TFinally(F) -> TFinally<F>;

// Runs aBody; a failure is logged under aTrace and passed on.
template <class F>
void Logged(const char* aTrace, F&& aBody) {
  try {
    aBody();
  } catch (...) {
    if (const auto log = Find<IXqvServiceDebugLogging>()) log->LogException(QString::fromLatin1(aTrace));
    throw;
  }
}

}  // namespace xqv::general_commands
