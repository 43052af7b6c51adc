#include "Xqv.Cli.Ui.Application.h"

#include <QMetaObject>
#include <QPointer>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"

TXqvApplication::TXqvApplication(int& aArgc, char** aArgv) : QApplication(aArgc, aArgv) {}

bool TXqvApplication::notify(QObject* aReceiver, QEvent* aEvent) {
  try {
    return QApplication::notify(aReceiver, aEvent);
  } catch (...) {
    XqvHandleApplicationException(QStringLiteral("TXqvApplication.notify"));
    return false;
  }
}

void XqvHandleApplicationException(const QString& aTrace) noexcept {
  // The error box runs an event loop; a failure while it is up is logged
  // but not shown on top of it.
  static bool showing = false;
  try {
    const std::exception_ptr error = std::current_exception();
    xqv::di::Container& c = xqv::di::GlobalContainer();
    if (auto logging = c.TryResolve<IXqvServiceDebugLogging>()) logging->LogException(aTrace);
    if (showing || !error) return;
    if (auto notification = c.TryResolve<IXqvCliServiceUserNotification>()) {
      showing = true;
      struct TReset {
        ~TReset() { showing = false; }
      } reset;
      notification->NotifyUser(XqvExceptionMessage(error), mtError, {mbOK}, -1);
    }
  } catch (...) {
  }
}

void XqvPostMessage(QObject* aReceiver, unsigned aMsg, quintptr aWParam, qintptr aLParam) {
  if (!aReceiver) return;
  // The receiver is the call's context: Qt drops the call when it is
  // destroyed before the event loop gets to it.
  QMetaObject::invokeMethod(
      aReceiver,
      [aReceiver, aMsg, aWParam, aLParam] {
        if (auto* r = dynamic_cast<IXqvBroadcastReceiver*>(aReceiver)) r->HandleBroadcastMessage(aMsg, aWParam, aLParam);
      },
      Qt::QueuedConnection);
}
