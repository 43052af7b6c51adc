#pragma once
// The preview web server: a small static HTTP server that serves the files
// of one folder, so that generated HTML output can be looked at through a
// web address (browsers restrict the scripts of pages opened from disk).
//
// It listens on the loopback addresses only (127.0.0.1 and, where the system
// has it, ::1): the folder is an author's unpublished output. Only requests
// whose Host names a loopback address or "localhost" and the port are
// answered (others get 421). A request's header must come whole within about
// a second, and connections waiting for theirs hold no thread, so slow
// clients do not keep others waiting. HEAD, GET and POST are answered alike;
// a missing file, a folder or a path that leads out of the folder gets a 404
// page naming the asked path and listing the folder's HTML files, any
// failure a 500 page.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

#include "Xqv.Cli.Services.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class IXqvServiceDebugLogging;
class IXqvServiceFiles;
class TXqvHttpListener;

class IXqvCliServiceHttpServer : public virtual IXqvCliService {
 public:
  // True while the server listens.
  virtual bool IsActive() = 0;
  // The folder to serve; every request reads it afresh.
  virtual void SetBasePath(const QString& aValue) = 0;
  // The port the next Start listens on.
  virtual void SetPort(int aValue) = 0;
  // Starts listening unless it already does. Raises when the port is not
  // from 1 to 65535 or cannot be bound; the server is then not active.
  virtual void Start() = 0;
  // Stops listening and closes the connections unless already stopped;
  // never raises.
  virtual void Stop() = 0;
};

// Media types by file extension: a table of common types, to which pairs can
// be added for extensions it lacks.
class TXqvMimeTable {
 public:
  TXqvMimeTable();
  // An extension already in the table keeps its type. The extension is
  // given with its dot (".woff2").
  void AddMimeType(const QString& anExtension, const QString& aMimeType);
  // The type of the file's last extension, ignoring case;
  // "application/octet-stream" when the table does not know it.
  QString GetFileMIMEType(const QString& aFileName) const;

 private:
  QHash<QString, QString> FTypes;
};

// The file that a request's document path (the decoded URL path) names
// inside aBasePath, with symbolic links followed, as a canonical path. Empty
// when it names no regular file there: missing, a folder, outside the base
// folder (through "..", an encoded "..", or a link), or a NUL byte in either
// path. Both paths are file-system bytes.
QByteArray XqvHttpServerResolveFile(const QByteArray& aBasePath, const QByteArray& aDocumentPath);

// True when a request's Host header (aHost) names this server on aPort: a
// loopback address (127.x.x.x, [::1]) or "localhost", with the port (which
// may be left out only for port 80).
bool XqvHttpServerHostIsAllowed(const QByteArray& aHost, int aPort);

class TXqvCliServiceHttpServer : public TXqvCliService, public IXqvCliServiceHttpServer {
 public:
  TXqvCliServiceHttpServer();
  ~TXqvCliServiceHttpServer() override;
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  bool IsActive() override;
  void SetBasePath(const QString& aValue) override;
  void SetPort(int aValue) override;
  void Start() override;
  void Stop() override;

 private:
  QString BasePath() const;
  // Answers one request (on a connection thread).
  void CommandGet(const httplib::Request& aRequest, httplib::Response& aResponse);
  void ServeFileOrNotFound(const httplib::Request& aRequest, httplib::Response& aResponse,
                           const QString& aBasePath);

  mutable std::mutex FBasePathLock;
  QString FBasePath;
  std::unique_ptr<TXqvHttpListener> FHTTPServer;
  std::unique_ptr<TXqvMimeTable> FMIMEMap;
  int FPort = 8080;
  // The port of the last Start, read by the connection threads.
  std::atomic<int> FListeningPort{0};
  // The pages' footer, taken at Start.
  QString FFooter;
  // Title and message of each failure while constructing, logged on injection.
  QList<QStringList> FCreateFailures;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
};

// Registers TXqvCliServiceHttpServer for IXqvCliServiceHttpServer as
// transient: every resolution makes a new server.
void RegisterServiceHttpServer(xqv::di::Container& aContainer);
