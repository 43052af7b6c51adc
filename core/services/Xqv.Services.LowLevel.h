#pragma once
// Facts from the headers of an executable file (link time stamp, machine,
// subsystem). The file is read as bytes; nothing of it is loaded or run.
#include <QDateTime>
#include <QString>

#include "Xqv.Services.h"
#include "Xqv.Types.h"

class IXqvServiceLowLevel : public virtual IXqvService {
 public:
  // The link time stamp (UTC) of a PE executable; the zero date-time value
  // (1899-12-30) when the file is not one. An empty name means the running
  // program.
  virtual QDateTime GetApplicationTimeStamp(const QString& aFileName) = 0;
  virtual TXqvPEInfo GetPEInfo(const QString& aFileName) = 0;
};

class TXqvServiceLowLevel : public TXqvService, public IXqvServiceLowLevel {
 public:
  QDateTime GetApplicationTimeStamp(const QString& aFileName) override;
  TXqvPEInfo GetPEInfo(const QString& aFileName) override;
};

void RegisterServiceLowLevel(xqv::di::Container& aContainer);
