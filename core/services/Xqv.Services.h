#pragma once
// The service framework shared by both deliverables: the service base with
// its name and kind. Every service interface derives (virtually) from
// IXqvService; each implementation class derives from TXqvService (or from
// the program's or the server's base) and from its interface.
//
// The shared service interfaces each live in a header of their own
// (Xqv.Services.<Name>.h) together with their RegisterService<Name>
// procedure, so that a consumer includes only what it uses:
//   IXqvServiceCancellationToken, IXqvServiceClipboard, IXqvServiceDebugLogging,
//   IXqvServiceFileLocking, IXqvServiceHTTPClient, IXqvServiceFiles,
//   IXqvServiceXqvSQLiteProject, IXqvServiceHTML, IXqvServiceIpcPipesClient,
//   IXqvServiceIpcPipesServer, IXqvServiceLowLevel, IXqvServiceProcessExecution,
//   IXqvServiceResourceLocking, IXqvServiceSettings, IXqvServiceXml,
//   IXqvServiceDatabase (server library only).
#include <QString>

#include "Xqv.Di.h"

// Which deliverable a service serves.
enum TXqvServiceType { stBoth = 0, stClient = 1, stServer = 2 };

class IXqvService {
 public:
  virtual ~IXqvService() = default;
  virtual QString ServiceName() const = 0;
};

class TXqvService : public virtual IXqvService, public xqv::di::Injectable {
 public:
  // The class name without its service prefix ("TXqvServiceSettings" gives
  // "Settings"); "Global" for the bases and for classes without a prefix.
  QString ServiceName() const override;
  virtual TXqvServiceType ServiceType() const { return stBoth; }
  // The dynamic class name of the instance.
  QString ClassName() const;
};

// The rule behind ServiceName, on a bare class name.
QString XqvServiceNameFromClassName(const QString& aClassName);
