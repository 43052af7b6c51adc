#pragma once
// Database helpers of the server library: a parent/child row set as
// indented text (one caption a line, a tab per level, lines joined by CR LF).
#include <QString>

#include <memory>

#include "Xqv.Services.h"

struct TXqvDaDataStream;
class IXqvServiceDebugLogging;

class IXqvServiceDatabase : public virtual IXqvService {
 public:
  // The rows below the row whose aFieldId is aRootId, siblings ordered by
  // aFieldOrder; a row whose parent is not among the rows goes under the
  // root. Empty text when the root row is missing. Never raises.
  virtual QString DataSetToTreeStringIndented(const TXqvDaDataStream& aDataSet, const QString& aFieldId,
                                              const QString& aFieldParentId, const QString& aFieldOrder,
                                              const QString& aFieldCaption, const QString& aRootId) = 0;
};

class TXqvServiceDatabase : public TXqvService, public virtual IXqvServiceDatabase {
 public:
  void Inject(xqv::di::Container& aContainer) override;
  QString DataSetToTreeStringIndented(const TXqvDaDataStream& aDataSet, const QString& aFieldId,
                                      const QString& aFieldParentId, const QString& aFieldOrder,
                                      const QString& aFieldCaption, const QString& aRootId) override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterServiceDatabase(xqv::di::Container& aContainer);
