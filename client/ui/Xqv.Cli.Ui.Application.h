#pragma once
// The application object of the GUI and the one handler of failures that
// reach the user interface: whatever escapes an event handler, a form hook
// or a deferred call is logged and shown in an error box through the user
// notification service, and the program goes on.
#include <QApplication>
#include <QString>

class QObject;

class TXqvApplication : public QApplication {
 public:
  TXqvApplication(int& aArgc, char** aArgv);
  // Hands what an event handler raises to XqvHandleApplicationException.
  bool notify(QObject* aReceiver, QEvent* aEvent) override;
};

// Call inside a catch block: logs the exception being handled with aTrace
// (the failing operation) and tells the user its message in an error box.
// Never raises; a failure inside the handler itself is dropped.
void XqvHandleApplicationException(const QString& aTrace) noexcept;

// Runs aCall and hands what it raises to XqvHandleApplicationException.
template <class F>
void XqvGuarded(const QString& aTrace, F&& aCall) noexcept {
  try {
    aCall();
  } catch (...) {
    XqvHandleApplicationException(aTrace);
  }
}

// Posts a private message to one receiver (an object that also implements
// IXqvBroadcastReceiver): it is handled from the event loop after the
// current work, and not at all when the receiver has been destroyed by then.
void XqvPostMessage(QObject* aReceiver, unsigned aMsg, quintptr aWParam = 0, qintptr aLParam = 0);
