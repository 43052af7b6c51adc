#pragma once
// Receives the server's events on a TCP channel and hands each to the
// handler registered for its sink ("DataUpdateEvent",
// "XqvSvrEventResourceLocked"). Runs on the channel's receiver thread: the
// handler brings the work to the main thread itself.
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>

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
  void RegisterEventHandler(const QString& aSinkName, IXqvEventSinkHandler* aHandler);
  void UnregisterEventHandler(const QString& aSinkName);
  void SetActive(bool aActive);
  bool Active() const;
  // Delivers one event (the channel calls this); events of sinks without a
  // handler, and failing handlers, are dropped.
  void Deliver(const TXqvRoMessage& aEvent);

 private:
  mutable std::mutex FLock;
  std::shared_ptr<TXqvRoTcpChannel> FChannel;
  IXqvEventSinkHandler* FHandler = nullptr;
  QSet<QString> FSinks;
  bool FActive = false;
};
