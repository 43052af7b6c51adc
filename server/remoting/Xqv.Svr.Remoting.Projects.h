#pragma once
// "Xqv.RO.Service.Projects": the table of contents of any project file named
// by path, without opening it in the calling session; one object for the
// library's lifetime, one request at a time, a session required.
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Ro.Server.h"
#include "Xqv.Svr.Remoting.Types.h"

struct TXqvDaDataStream;
class IXqvServiceDatabase;
class IXqvServiceDebugLogging;

// Reads the rows of another project's `topics` table.
class IXqvSvrProjectFileReader {
 public:
  virtual ~IXqvSvrProjectFileReader() = default;
  // aColumns are fixed names of the caller, never text from a peer.
  virtual TXqvDaDataStream ReadTopics(const QString& aProjectPath, const QStringList& aColumns) = 0;
};

// Opens the file read-only on a connection of its own: a missing file is an
// error (nothing is created) and the file is closed again before the call
// returns, so it is never left locked.
class TXqvSvrProjectFileReaderSQLite : public IXqvSvrProjectFileReader {
 public:
  TXqvDaDataStream ReadTopics(const QString& aProjectPath, const QStringList& aColumns) override;
};

class TXqvSvrRemotingProjects : public TXqvRoServiceBase {
 public:
  TXqvSvrRemotingProjects();
  AXqvProjectTocEntry GetTableOfContents(const QString& aProjectPath);
  QString GetTableOfContentsAsIndentedString(const QString& aProjectPath);
  // The in-process library holds no list of projects: nothing.
  AXqvProjectInfo ListProjects();
  // A network peer's list: the ".xqv" files of the server's project folder
  // in name order, with their sizes.
  AXqvProjectInfo ListPeerProjects();

 private:
  // A network peer's path confined to the project folder; any path in process.
  QString PeerPath(const TXqvRoCallContext& aContext, const QString& aPath) const;
  std::shared_ptr<IXqvServiceDatabase> FSvcDatabase;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvSvrProjectFileReader> FReader;
};

// The id of the project topic, the root of every table of contents.
inline constexpr const char* kXqvProjectTopicId = "923BBCA384CB4BD1B935C8C7AA8AB7CC";

void XqvSvrRegisterRemotingProjects(TXqvRoClassFactories& aFactories);
