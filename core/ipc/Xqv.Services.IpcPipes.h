#pragma once
// Pipe client and server between running instances of the program, over
// local sockets in the user's runtime folder, reachable by the same user
// only. Lines end in CR LF; the server delivers its events on the thread
// that calls ProcessEvents.
#include <QByteArray>
#include <QString>

#include <memory>

#include "Xqv.EventProc.h"
#include "Xqv.Services.h"

class QIODevice;

class IXqvServiceIpcPipesClient : public virtual IXqvService {
 public:
  virtual void Connect() = 0;
  virtual void Disconnect() = 0;
  virtual QString GetPipeName() const = 0;
  virtual TXqvEvent<>& OnConnected() = 0;
  virtual TXqvEvent<const QString&, const QByteArray&, bool>& OnDataIn() = 0;
  virtual TXqvEvent<>& OnDisconnected() = 0;
  virtual TXqvEvent<int, const QString&>& OnError() = 0;
  virtual void Send(const QByteArray& aBytesContent) = 0;
  virtual void Send(QIODevice* aStreamContent) = 0;
  virtual void SendFile(const QString& aFileName) = 0;
  virtual void SendLine(const QString& aText) = 0;
  virtual void SetPipeName(const QString& aPipeName) = 0;
};

class IXqvServiceIpcPipesServer : public virtual IXqvService {
 public:
  virtual void Disconnect(int aConnectionId) = 0;
  virtual bool GetIsListening() const = 0;
  virtual QString GetPipeName() const = 0;
  virtual TXqvEvent<int>& OnConnected() = 0;
  virtual TXqvEvent<int, const QString&, const QByteArray&, bool>& OnDataIn() = 0;
  virtual TXqvEvent<int>& OnDisconnected() = 0;
  virtual TXqvEvent<int, int, const QString&>& OnError() = 0;
  virtual void ProcessEvents() = 0;
  virtual void Send(int aConnectionId, const QByteArray& aBytesContent) = 0;
  virtual void Send(int aConnectionId, QIODevice* aStreamContent) = 0;
  virtual void SendFile(int aConnectionId, const QString& aFileName) = 0;
  virtual void SendLine(int aConnectionId, const QString& aText) = 0;
  virtual void SetPipeName(const QString& aPipeName) = 0;
  virtual void StartListening() = 0;
  virtual void StopListening() = 0;
};

// Both transient: every resolve makes a new pipe end.
void RegisterServiceIpcPipes(xqv::di::Container& aContainer);

// The socket file that stands for a pipe name.
QString XqvPipeSocketPath(const QString& aPipeName);
