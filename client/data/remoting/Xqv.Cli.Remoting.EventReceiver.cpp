/*
 * Passes events from a TCP channel to one handler, filtered by sink name and by the active flag.
 * Deliver counts itself in under the lock, calls the handler without it and counts itself out
 * again. Withdrawing the handler or deactivating waits on that count, so the handler can be freed
 * afterwards, except when the withdrawal comes from within the delivery itself.
 */
#include "Xqv.Cli.Remoting.EventReceiver.h"

#include "Xqv.Ro.Tcp.h"
#include "XqvServer_Intf.h"

TXqvCliRemotingEventReceiver::~TXqvCliRemotingEventReceiver() {
  // The channel waits for its delivery in progress (which may be ours).
  SetChannel(nullptr);
  std::unique_lock<std::mutex> g(FLock);
  FActive = false;
  FHandler = nullptr;
  WaitForDeliveries(g);
}

void TXqvCliRemotingEventReceiver::SetChannel(std::shared_ptr<TXqvRoTcpChannel> aChannel) {
  std::shared_ptr<TXqvRoTcpChannel> old;
  {
    std::lock_guard<std::mutex> g(FLock);
    old = std::exchange(FChannel, aChannel);
  }
  // Called outside FLock: the channel waits here for a running delivery, and that delivery needs
  // FLock to finish. Setting the same channel again skips the detach.
  if (old && old != aChannel) old->SetEventHandler(nullptr);
  if (aChannel) aChannel->SetEventHandler([this](const TXqvRoMessage& aEvent) { Deliver(aEvent); });
}

std::shared_ptr<TXqvRoTcpChannel> TXqvCliRemotingEventReceiver::Channel() const {
  std::lock_guard<std::mutex> g(FLock);
  return FChannel;
}

void TXqvCliRemotingEventReceiver::WaitForDeliveries(std::unique_lock<std::mutex>& aLock) {
  // A handler that withdraws itself during its own event would otherwise wait forever for its own
  // return.
  if (FDeliveries > 0 && FDeliveringThread == std::this_thread::get_id()) return;
  FDelivered.wait(aLock, [this] { return FDeliveries == 0; });
}

void TXqvCliRemotingEventReceiver::RegisterEventHandler(const QString& aSinkName, IXqvEventSinkHandler* aHandler) {
  std::lock_guard<std::mutex> g(FLock);
  // There is one handler for all sinks, so a later registration with another handler replaces it
  // for the earlier sinks too.
  FHandler = aHandler;
  FSinks.insert(aSinkName);
}

void TXqvCliRemotingEventReceiver::UnregisterEventHandler(const QString& aSinkName) {
  std::unique_lock<std::mutex> g(FLock);
  FSinks.remove(aSinkName);
  // While another sink remains the handler stays in place, and the call returns without waiting.
  if (!FSinks.isEmpty()) return;
  FHandler = nullptr;
  WaitForDeliveries(g);
}

void TXqvCliRemotingEventReceiver::SetActive(bool aActive) {
  std::unique_lock<std::mutex> g(FLock);
  FActive = aActive;
  if (!aActive) WaitForDeliveries(g);
}

bool TXqvCliRemotingEventReceiver::Active() const {
  std::lock_guard<std::mutex> g(FLock);
  return FActive;
}

void TXqvCliRemotingEventReceiver::Deliver(const TXqvRoMessage& aEvent) {
  IXqvEventSinkHandler* handler;
  std::function<void(const QString&)> failed;
  {
    std::lock_guard<std::mutex> g(FLock);
    // Checked under the same lock as the count below: a concurrent SetActive(false) either stops
    // the event here or sees it counted and waits.
    if (!FActive || !FHandler || !FSinks.contains(aEvent.InterfaceName)) return;
    handler = FHandler;
    failed = OnDeliveryFailed;
    ++FDeliveries;
    FDeliveringThread = std::this_thread::get_id();
  }
  try {
    XqvServerDispatchEvent(aEvent, handler);
  } catch (const std::exception& e) {
    // Exceptions from the report are swallowed too, so the count below is always taken back and no
    // waiter hangs.
    if (failed) {
      try {
        failed(QString::fromUtf8(e.what()));
      } catch (...) {
      }
    }
  } catch (...) {
  }
  std::lock_guard<std::mutex> g(FLock);
  if (--FDeliveries == 0) FDeliveringThread = std::thread::id();
  FDelivered.notify_all();
}
