#pragma once
// The service that runs one build action of the running generation (an
// upload, a request, a program, a script, a message) and lists the action
// types the program knows. The generator's pipeline calls RunBuildAction for
// the pre-build and post-build actions of its build; the build actions frame
// lists the types.
#include <QString>

#include <memory>
#include <vector>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.BuildActions.h"

using TXqvBuildActionTemplateList = std::vector<std::unique_ptr<TXqvBuildActionTemplate>>;

class IXqvCliServiceBuildActions : public virtual IXqvCliService {
 public:
  // The templates of the build-action folder, sorted by their display name
  // without regard to case; owned by the service.
  virtual const TXqvBuildActionTemplateList& GetAvailableBuildActionTemplates() = 0;
  // The first template whose id equals the argument ignoring case; null
  // when none.
  virtual const TXqvBuildActionTemplate* GetBuildActionTemplate(const QString& aBuildActionTypeId) = 0;
  // False when no generator is running (nothing logged). A disabled action
  // is not run: the running generator logs "Action "<name>" didn't run as it
  // is not enabled" (info) and the result is true. An enabled action is run
  // by the service of its type and its result answered.
  virtual bool RunBuildAction(const QString& aBuildActionId) = 0;
};
