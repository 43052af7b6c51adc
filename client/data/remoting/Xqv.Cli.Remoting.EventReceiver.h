#pragma once
// Receives the server's events on a TCP channel and hands each to the
// handler registered for its sink ("DataUpdateEvent",
// "XqvSvrEventResourceLocked"). Runs on the channel's event thread: the
// handler brings the work to the main thread itself.
//
// The handler is called outside the receiver's lock; unregistering its last
// sink, deactivating the receiver and freeing it wait for a delivery in
// progress (unless called from that delivery), so no event reaches a handler
// after it was withdrawn.
#include <QSet>
#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TXqvRoTcpChannel;
class IXqvEventSinkHandler;
struct TXqvRoMessage;

class TXqvCliRemotingEventReceiver {
 public:
  TXqvCliRemotingEventReceiver() = default;
  ~TXqvCliRemotingEventReceiver();
  TXqvCliRemotingEventReceiver(const TXqvCliRemotingEventReceiver&) = delete;
  TXqvCliRemotingEventReceiver& operator=(const TXqvCliRemotingEventReceiver&) = delete;

  void SetChannel(std::shared_ptr<TXqvRoTcpChannel> aChannel);
  std::shared_ptr<TXqvRoTcpChannel> Channel() const;
  // The message's service name the receiver listens for (informative).
  QString ServiceName;
  void RegisterEventHandler(const QString& aSinkName, IXqvEventSinkHandler* aHandler);
  void UnregisterEventHandler(const QString& aSinkName);
  void SetActive(bool aActive);
  bool Active() const;
  // Delivers one event (the channel calls this); events of sinks without a
  // handler are dropped; a failing delivery (an event its handler does not
  // implement, a broken event) is told to OnDeliveryFailed and dropped.
  void Deliver(const TXqvRoMessage& aEvent);
  std::function<void(const QString& aMessage)> OnDeliveryFailed;

 private:
  // Waits (lock held) until no delivery runs, unless this thread runs it.
  void WaitForDeliveries(std::unique_lock<std::mutex>& aLock);

  mutable std::mutex FLock;
  std::condition_variable FDelivered;
  std::shared_ptr<TXqvRoTcpChannel> FChannel;
  IXqvEventSinkHandler* FHandler = nullptr;
  QSet<QString> FSinks;
  bool FActive = false;
  int FDeliveries = 0;
  std::thread::id FDeliveringThread;
};
