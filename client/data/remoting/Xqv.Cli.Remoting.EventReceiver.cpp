#include "Xqv.Cli.Remoting.EventReceiver.h"

#include "Xqv.Ro.Tcp.h"
#include "XqvServer_Intf.h"

TXqvCliRemotingEventReceiver::~TXqvCliRemotingEventReceiver() { SetChannel(nullptr); }

void TXqvCliRemotingEventReceiver::SetChannel(std::shared_ptr<TXqvRoTcpChannel> aChannel) {
  std::shared_ptr<TXqvRoTcpChannel> old;
  {
    std::lock_guard<std::mutex> g(FLock);
    old = std::exchange(FChannel, aChannel);
  }
  if (old) old->SetEventHandler(nullptr);
  if (aChannel) aChannel->SetEventHandler([this](const TXqvRoMessage& aEvent) { Deliver(aEvent); });
}

void TXqvCliRemotingEventReceiver::RegisterEventHandler(const QString& aSinkName, IXqvEventSinkHandler* aHandler) {
  std::lock_guard<std::mutex> g(FLock);
  FHandler = aHandler;
  FSinks.insert(aSinkName);
}

void TXqvCliRemotingEventReceiver::UnregisterEventHandler(const QString& aSinkName) {
  std::lock_guard<std::mutex> g(FLock);
  FSinks.remove(aSinkName);
  if (FSinks.isEmpty()) FHandler = nullptr;
}

void TXqvCliRemotingEventReceiver::SetActive(bool aActive) {
  std::lock_guard<std::mutex> g(FLock);
  FActive = aActive;
}

bool TXqvCliRemotingEventReceiver::Active() const {
  std::lock_guard<std::mutex> g(FLock);
  return FActive;
}

void TXqvCliRemotingEventReceiver::Deliver(const TXqvRoMessage& aEvent) {
  IXqvEventSinkHandler* handler;
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FActive || !FSinks.contains(aEvent.InterfaceName)) return;
    handler = FHandler;
  }
  if (!handler) return;
  try {
    XqvServerDispatchEvent(aEvent, handler);
  } catch (...) {
  }
}
