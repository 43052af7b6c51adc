#pragma once
// The service that runs one build action of the running generation (an
// upload, a request, a program, a script, a message). The generator's
// pipeline calls it for the pre-build and post-build actions of its build.
//
// Until the build actions themselves exist the container holds
// TXqvCliServiceBuildActionsUnavailable: it keeps the rule for disabled
// actions and fails every enabled one with an error line naming it, so a
// build with actions is never reported complete.
#include <QString>

#include "Xqv.Cli.Services.h"

namespace xqv::di {
class Container;
}

class IXqvCliServiceBuildActions : public virtual IXqvCliService {
 public:
  // False when no generator is running. A disabled action is not run: the
  // running generator logs "Action "<name>" didn't run as it is not enabled"
  // (info) and the result is true. An enabled action is run and its result
  // answered.
  virtual bool RunBuildAction(const QString& aBuildActionId) = 0;
};

class TXqvCliServiceBuildActionsUnavailable : public TXqvCliService, public IXqvCliServiceBuildActions {
 public:
  QString ServiceName() const override { return QStringLiteral("BuildActions"); }
  // Disabled actions as above; an enabled one logs "Action "<name>" can't
  // run: build actions are not available yet" (error) and gives false.
  bool RunBuildAction(const QString& aBuildActionId) override;
};

// Registers TXqvCliServiceBuildActionsUnavailable as the singleton for
// IXqvCliServiceBuildActions.
void RegisterServiceBuildActions(xqv::di::Container& aContainer);
