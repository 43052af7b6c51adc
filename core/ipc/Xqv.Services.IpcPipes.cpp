/*
 * Carries bytes and text lines between processes of one user over local sockets, with a client and
 * a server class that share the same helpers for splitting, writing and paths. The client is
 * driven by socket signals: readyRead and the close relay fill FBuffer, and DeliverLines turns it
 * into OnDataIn events. The server connects no signals and has to be polled through ProcessEvents,
 * which accepts peers, reads their bytes and raises the events. Both ends derive the socket file
 * from the pipe name with XqvPipeSocketPath, so equal names meet. Connecting and listening log
 * their failures and return, while the send methods log and rethrow.
 */
#include "Xqv.Services.IpcPipes.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <map>
#include <QStandardPaths>
#include <QUuid>

#include <functional>

#include <sys/socket.h>
#include <unistd.h>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

const QByteArray kEol("\r\n");
// A piece longer than this without a line end is delivered as it is.
constexpr qsizetype kMaxLine = 1 << 20;

QString BracedGuid() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

// Splits buffered input into line pieces and delivers each.
template <class Deliver>
void DeliverLines(QByteArray& aBuffer, Deliver aDeliver, bool aFlushAll) {
  // With "a\r\nb" in the buffer, "a" is delivered with true. "b" then stays for the next read, or
  // goes out with false when aFlushAll is set.
  for (;;) {
    const qsizetype eol = aBuffer.indexOf(kEol);
    if (eol >= 0) {
      const QByteArray piece = aBuffer.left(eol);
      // The line end is removed here but not passed on; the flag tells the handler that there was
      // one. The buffer is shortened before the handler runs, so the piece is not delivered twice.
      aBuffer.remove(0, eol + kEol.size());
      aDeliver(piece, true);
      continue;
    }
    // A rest of exactly 1048576 bytes still waits for its line end; one byte more sends it out as
    // an unfinished piece. An empty rest is not delivered, even on a flush.
    if (!aBuffer.isEmpty() && (aFlushAll || aBuffer.size() > kMaxLine)) {
      const QByteArray piece = aBuffer;
      aBuffer.clear();
      aDeliver(piece, false);
    }
    return;
  }
}

// Asks the kernel for the user id of the process at the other end. A closed socket (descriptor -1)
// or a failed query counts as a foreign user.
bool PeerIsOwnUser(QLocalSocket* aSocket) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  const int fd = static_cast<int>(aSocket->socketDescriptor());
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

QByteArray ReadWholeStream(QIODevice* aStream) {
  // Rewinds first, so that a stream the caller has just written or partly read is sent from its
  // start.
  aStream->seek(0);
  return aStream->readAll();
}

QByteArray ReadFileBytes(const QString& aFileName) {
  QFile f(aFileName);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%s\": %s"), {aFileName, f.errorString()});
  return f.readAll();
}

// Returns once the socket has handed over all bytes, so a caller can close the connection straight
// afterwards. A null or unconnected socket raises the same error.
void WriteAll(QLocalSocket* aSocket, const QByteArray& aBytes) {
  if (!aSocket || aSocket->state() != QLocalSocket::ConnectedState)
    throw EInOutError(QStringLiteral("Pipe is not connected"));
  // write may take fewer bytes than offered, so the loop goes on from where the last call stopped.
  qint64 done = 0;
  while (done < aBytes.size()) {
    const qint64 n = aSocket->write(aBytes.constData() + done, aBytes.size() - done);
    if (n < 0) throw EInOutError(QStringLiteral("Pipe write failed: %s"), {aSocket->errorString()});
    done += n;
  }
  // write only fills Qt's buffer; this loop drains it without needing an event loop. The 30
  // seconds apply to each wait, not to the whole transfer, so a slow peer that keeps reading does
  // not fail.
  while (aSocket->bytesToWrite() > 0)
    if (!aSocket->waitForBytesWritten(30000))
      throw EInOutError(QStringLiteral("Pipe write failed: %s"), {aSocket->errorString()});
}

// Runs a handler when the socket it belongs to reports its close. The
// signal is connected by its signature, through the socket's run-time
// meta-object, so that the program refers to no data of the network library
// and can bind that library on its first call. A direct connection, as the
// socket's other handlers: the close is handled while the signal is sent.
class TXqvPipeClosedRelay : public QObject {
  Q_OBJECT
 public:
  // The socket becomes the parent and deletes the relay with itself, which is why Connect can
  // create it with a bare new.
  TXqvPipeClosedRelay(QLocalSocket* aSocket, std::function<void()> aHandler)
      : QObject(aSocket), FHandler(std::move(aHandler)) {
    // A connection by signature is checked at run time only, so its result is kept for Connect to
    // test.
    FConnected = bool(QObject::connect(aSocket, SIGNAL(disconnected()), this, SLOT(Closed()), Qt::DirectConnection));
  }
  bool IsConnected() const { return FConnected; }

 public Q_SLOTS:
  void Closed() { FHandler(); }

 private:
  std::function<void()> FHandler;
  bool FConnected = false;
};

class TXqvServiceIpcPipesClient : public TXqvService, public IXqvServiceIpcPipesClient {
 public:
  ~TXqvServiceIpcPipesClient() override {
    // An exception that left the destructor would end the program.
    try {
      Disconnect();
    } catch (...) {
    }
  }
  void Inject(xqv::di::Container& c) override { FSvcDebugLogging = c.Resolve<IXqvServiceDebugLogging>(); }
  QString ServiceName() const override { return TXqvService::ServiceName(); }

  // Does not throw when the connection fails: the caller learns the outcome through OnConnected or
  // OnError.
  void Connect() override {
    try {
      // An earlier connection is closed first, and its OnDisconnected comes before the new
      // attempt.
      Disconnect();
      FSocket = std::make_unique<QLocalSocket>();
      QLocalSocket* s = FSocket.get();
      // Handlers are attached before connecting, so that data or a close arriving right after the
      // connection is not missed.
      QObject::connect(s, &QIODevice::readyRead, [this] { ReadPending(); });
      if (!(new TXqvPipeClosedRelay(s, [this] { HandleClosed(); }))->IsConnected())
        throw EInOutError(QStringLiteral("Cannot watch pipe \"%s\" for its close"), {FPipeName});
      s->connectToServer(XqvPipeSocketPath(FPipeName));
      if (!s->waitForConnected(5000)) {
        // The error is copied out before the reset, which destroys the socket that holds it.
        // OnError handlers then run with no socket in place.
        const QString err = s->errorString();
        const int code = static_cast<int>(s->error());
        FSocket.reset();
        FOnError.Invoke(code, err);
        // Caught by the handler below, so this ends in the log and not at the caller.
        throw EInOutError(QStringLiteral("Cannot connect to pipe \"%s\": %s"), {FPipeName, err});
      }
      // Set before the event, so that a handler calling Disconnect gets its OnDisconnected.
      FConnected = true;
      FOnConnected.Invoke();
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesClient.Connect()"));
    }
  }
  void Disconnect() override {
    try {
      if (!FSocket) return;
      // FSocket is empty from here on, so a Disconnect called from an event handler returns at
      // once.
      std::unique_ptr<QLocalSocket> s = std::move(FSocket);
      // Cuts the relay too; otherwise the close below would run HandleClosed and raise the event
      // from there.
      QObject::disconnect(s.get(), nullptr, nullptr, nullptr);
      if (s->state() == QLocalSocket::ConnectedState) {
        s->flush();
        s->disconnectFromServer();
      }
      // FConnected is already false when the peer closed first and HandleClosed reported it, so
      // OnDisconnected comes once per connection.
      if (FConnected) {
        FConnected = false;
        FOnDisconnected.Invoke();
      }
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesClient.Disconnect()"));
    }
  }
  QString GetPipeName() const override { return FPipeName; }
  void SetPipeName(const QString& aPipeName) override { FPipeName = aPipeName; }
  TXqvEvent<>& OnConnected() override { return FOnConnected; }
  TXqvEvent<const QString&, const QByteArray&, bool>& OnDataIn() override { return FOnDataIn; }
  TXqvEvent<>& OnDisconnected() override { return FOnDisconnected; }
  TXqvEvent<int, const QString&>& OnError() override { return FOnError; }

  void Send(const QByteArray& aBytes) override {
    try {
      WriteAll(FSocket.get(), aBytes);
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesClient.Send(BYTES)"));
      throw;
    }
  }
  void Send(QIODevice* aStream) override {
    if (!aStream) return;
    try {
      WriteAll(FSocket.get(), ReadWholeStream(aStream));
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesClient.Send(STREAM)"));
      throw;
    }
  }
  void SendFile(const QString& aFileName) override {
    try {
      WriteAll(FSocket.get(), ReadFileBytes(aFileName));
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesClient.SendFile(\"%s\")"), {aFileName});
      throw;
    }
  }
  void SendLine(const QString& aText) override {
    try {
      WriteAll(FSocket.get(), aText.toUtf8() + kEol);
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesClient.SendLine(\"%s\")"), {aText});
      throw;
    }
  }

 private:
  void Log(const QString& aTitle, const QVariantList& aArgs = {}) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, aArgs);
  }
  // Bytes of an unfinished line stay in FBuffer until a later read completes them.
  void ReadPending() {
    if (!FSocket) return;
    FBuffer += FSocket->readAll();
    DeliverLines(FBuffer, [this](const QByteArray& p, bool eol) { FOnDataIn.Invoke(QString::fromUtf8(p), p, eol); },
                 false);
  }
  // Order matters: the last bytes are read, then an unterminated rest is flushed, and only then is
  // OnDisconnected raised, so a handler has seen all data by that time. The socket object stays
  // until the next Connect or Disconnect.
  void HandleClosed() {
    ReadPending();
    DeliverLines(FBuffer, [this](const QByteArray& p, bool eol) { FOnDataIn.Invoke(QString::fromUtf8(p), p, eol); },
                 true);
    if (FConnected) {
      FConnected = false;
      FOnDisconnected.Invoke();
    }
  }

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvEvent<> FOnConnected;
  TXqvEvent<const QString&, const QByteArray&, bool> FOnDataIn;
  TXqvEvent<> FOnDisconnected;
  TXqvEvent<int, const QString&> FOnError;
  std::unique_ptr<QLocalSocket> FSocket;
  QString FPipeName;
  QByteArray FBuffer;
  bool FConnected = false;
};

class TXqvServiceIpcPipesServer : public TXqvService, public IXqvServiceIpcPipesServer {
 public:
  // A fresh GUID makes the server usable without SetPipeName; the other side then needs the name
  // from GetPipeName.
  TXqvServiceIpcPipesServer() : FPipeName(BracedGuid()) {}
  ~TXqvServiceIpcPipesServer() override { StopListening(); }
  void Inject(xqv::di::Container& c) override { FSvcDebugLogging = c.Resolve<IXqvServiceDebugLogging>(); }
  QString ServiceName() const override { return TXqvService::ServiceName(); }

  void Disconnect(int aConnectionId) override {
    auto it = FConnections.find(aConnectionId);
    if (it == FConnections.end()) return;
    // Starts the close but keeps the entry. The next ProcessEvents finds the socket no longer
    // connected, removes it and raises OnDisconnected. Unknown ids are ignored.
    it->second.socket->disconnectFromServer();
  }
  bool GetIsListening() const override { return FServer && FServer->isListening(); }
  QString GetPipeName() const override { return FPipeName; }
  void SetPipeName(const QString& aPipeName) override {
    const QString trimmed = aPipeName.trimmed();
    // A blank name gives a new GUID. While the server listens, the socket keeps its old path,
    // since the name is read in StartListening.
    FPipeName = trimmed.isEmpty() ? BracedGuid() : trimmed;
  }
  TXqvEvent<int>& OnConnected() override { return FOnConnected; }
  TXqvEvent<int, const QString&, const QByteArray&, bool>& OnDataIn() override { return FOnDataIn; }
  TXqvEvent<int>& OnDisconnected() override { return FOnDisconnected; }
  TXqvEvent<int, int, const QString&>& OnError() override { return FOnError; }

  // A failure is logged and not thrown, so GetIsListening tells whether it worked.
  void StartListening() override {
    try {
      if (GetIsListening()) return;
      FServer = std::make_unique<QLocalServer>();
      // Owner-only socket inside the user's own runtime folder.
      FServer->setSocketOptions(QLocalServer::UserAccessOption);
      const QString path = XqvPipeSocketPath(FPipeName);
      // A socket file left behind by a process that ended abruptly would make listen fail with the
      // address in use.
      QLocalServer::removeServer(path);
      if (!FServer->listen(path)) {
        const QString err = FServer->errorString();
        FServer.reset();
        throw EInOutError(QStringLiteral("Cannot listen on pipe \"%s\": %s"), {FPipeName, err});
      }
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesServer.StartListening()"));
    }
  }
  void StopListening() override {
    try {
      if (!GetIsListening()) return;
      // Closed before the connections are dropped, so that no new peer gets in. OnDisconnected is
      // not raised for connections ended here.
      FServer->close();
      for (auto& [id, c] : FConnections) c.socket->disconnectFromServer();
      FConnections.clear();
      FServer.reset();
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesServer.StopListening()"));
    }
  }

  void ProcessEvents() override {
    if (!GetIsListening()) return;
    // A time-out of 0 makes this a poll: the call returns at once when nobody is waiting.
    while (FServer->waitForNewConnection(0)) {
      while (QLocalSocket* s = FServer->nextPendingConnection()) {
        // Only a peer running as this user is served, whatever the socket
        // file's mode allows.
        if (!PeerIsOwnUser(s)) {
          s->abort();
          s->deleteLater();
          continue;
        }
        const int id = ++FNextId;
        Connection c;
        // The server object is the parent of its pending sockets. Clearing the parent leaves the
        // map entry as sole owner; otherwise the socket would be deleted twice.
        c.socket.reset(s);
        s->setParent(nullptr);
        FConnections.emplace(id, std::move(c));
        FOnConnected.Invoke(id);
      }
    }
    // The ids are copied because a handler may change the map while the loop runs.
    std::vector<int> ids;
    for (const auto& [id, c] : FConnections) ids.push_back(id);
    for (int id : ids) {
      auto it = FConnections.find(id);
      if (it == FConnections.end()) continue;
      QLocalSocket* s = it->second.socket.get();
      s->waitForReadyRead(0);
      it->second.buffer += s->readAll();
      // Taken after the read, so the last bytes of a closed peer are delivered, including a line
      // without an end.
      const bool closed = s->state() != QLocalSocket::ConnectedState;
      // The bytes move to a local buffer because a handler may call StopListening, which destroys
      // the entry. For the same reason the entry is looked up again after delivery.
      QByteArray buffer = std::move(it->second.buffer);
      it->second.buffer.clear();
      DeliverLines(
          buffer,
          [this, id](const QByteArray& p, bool eol) { FOnDataIn.Invoke(id, QString::fromUtf8(p), p, eol); },
          closed);
      it = FConnections.find(id);
      if (it == FConnections.end()) continue;
      // With "x\r\nyz" received, "x" has been delivered and "yz" is put back here for the next
      // round.
      it->second.buffer = buffer + it->second.buffer;
      if (closed) {
        // Removed before the event, so a handler that sends to this id gets the unknown connection
        // error.
        FConnections.erase(it);
        FOnDisconnected.Invoke(id);
      }
    }
  }

  void Send(int aId, const QByteArray& aBytes) override {
    try {
      WriteAll(Socket(aId), aBytes);
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesServer.Send(%d, BYTES)"), {aId});
      throw;
    }
  }
  void Send(int aId, QIODevice* aStream) override {
    if (!aStream) return;
    try {
      WriteAll(Socket(aId), ReadWholeStream(aStream));
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesServer.Send(%d, STREAM)"), {aId});
      throw;
    }
  }
  void SendFile(int aId, const QString& aFileName) override {
    try {
      WriteAll(Socket(aId), ReadFileBytes(aFileName));
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesServer.SendFile(%d, \"%s\")"), {aId, aFileName});
      throw;
    }
  }
  void SendLine(int aId, const QString& aText) override {
    try {
      WriteAll(Socket(aId), aText.toUtf8() + kEol);
    } catch (...) {
      Log(QStringLiteral("TXqvServiceIpcPipesServer.SendLine(%d, \"%s\")"), {aId, aText});
      throw;
    }
  }

 private:
  struct Connection {
    std::unique_ptr<QLocalSocket> socket;
    QByteArray buffer;
  };
  // Throws inside the try blocks of the send methods, so an unknown id is logged as well as
  // reported to the caller.
  QLocalSocket* Socket(int aId) {
    auto it = FConnections.find(aId);
    if (it == FConnections.end()) throw EArgumentException(QStringLiteral("Unknown connection %d"), {aId});
    return it->second.socket.get();
  }
  void Log(const QString& aTitle, const QVariantList& aArgs = {}) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle, aArgs);
  }

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvEvent<int> FOnConnected;
  TXqvEvent<int, const QString&, const QByteArray&, bool> FOnDataIn;
  TXqvEvent<int> FOnDisconnected;
  TXqvEvent<int, int, const QString&> FOnError;
  std::unique_ptr<QLocalServer> FServer;
  std::map<int, Connection> FConnections;
  QString FPipeName;
  // Incremented before use, so the first id is 1. It is not reset by StopListening, which keeps
  // old ids from matching new connections.
  int FNextId = 0;
};

}  // namespace

QString XqvPipeSocketPath(const QString& aPipeName) {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty()) dir = QDir::tempPath();
  // Pipe names are GUIDs or names of our own; anything that could leave the
  // folder is replaced.
  QString safe = aPipeName;
  // "a/b" becomes "a_b", for example. Client and server both pass through here, so a changed name
  // still leads to the same file.
  for (QChar& c : safe)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32) c = QLatin1Char('_');
  if (safe == QLatin1String(".") || safe == QLatin1String("..")) safe = QStringLiteral("_");
  return dir + QStringLiteral("/xqv-pipe-") + safe;
}

void RegisterServiceIpcPipes(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvServiceIpcPipesClient, TXqvServiceIpcPipesClient>();
  aContainer.RegisterTransient<IXqvServiceIpcPipesServer, TXqvServiceIpcPipesServer>();
}

#include "Xqv.Services.IpcPipes.moc"
