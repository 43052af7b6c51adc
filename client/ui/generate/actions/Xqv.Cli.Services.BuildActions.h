#pragma once
// The build-action service: the action types of the program's build-action
// folder, and the run of one action of the build being generated, handed to
// the service of its type (upload, HTTP request, run program, run script,
// message). Each type's service is transient: every run resolves a new one.
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.BuildActions.Intf.h"

namespace xqv::di {
class Container;
}
class IXqvGenerator;
class IXqvServiceDebugLogging;
struct TXqvBuildActionInstanceInfo;

// One action type's runner: runs the action with these values, writes its
// lines into the generator's log and answers whether it succeeded.
class IXqvCliServiceBuildActionInstance : public virtual IXqvCliService {
 public:
  virtual bool RunAction(const TXqvBuildActionContent& aActionContent, IXqvGenerator* aGenerator) = 0;
};
class IXqvCliServiceBuildActionsFtpUpload : public virtual IXqvCliServiceBuildActionInstance {};
class IXqvCliServiceBuildActionsHttpRequest : public virtual IXqvCliServiceBuildActionInstance {};
class IXqvCliServiceBuildActionsRunProgram : public virtual IXqvCliServiceBuildActionInstance {};
class IXqvCliServiceBuildActionsRunScript : public virtual IXqvCliServiceBuildActionInstance {};
class IXqvCliServiceBuildActionsShowMessage : public virtual IXqvCliServiceBuildActionInstance {};

class TXqvCliServiceBuildActions : public TXqvCliService, public IXqvCliServiceBuildActions {
 public:
  // Loads the templates of the program's build-action folder; a template
  // file that cannot be read raises (after logging), so that the container
  // hands out no half-loaded service.
  TXqvCliServiceBuildActions();
  // Loads the templates of the given folder (the tests' own).
  explicit TXqvCliServiceBuildActions(const QString& aBuildActionsFolder);
  QString ServiceName() const override { return QStringLiteral("BuildActions"); }

  const TXqvBuildActionTemplateList& GetAvailableBuildActionTemplates() override { return FTemplates; }
  const TXqvBuildActionTemplate* GetBuildActionTemplate(const QString& aBuildActionTypeId) override;
  bool RunBuildAction(const QString& aBuildActionId) override;

 protected:
  virtual bool DoRunBuildaction(const TXqvBuildActionInstanceInfo& aInfo);

 private:
  void LoadTemplates(const QString& aFolder);
  TXqvBuildActionTemplateList FTemplates;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// The service (singleton) and the five action types (transient).
void RegisterServiceBuildActions(xqv::di::Container& aContainer);
