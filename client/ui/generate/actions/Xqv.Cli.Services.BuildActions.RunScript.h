#pragma once
// The run-script build action: compiles and runs a plain script (the
// action's own text, else a script file) against the project, with the
// generator-info variable describing the build being generated; what the
// script prints and its messages go to the generator's log.
#include "Xqv.Cli.Services.BuildActions.h"

class TXqvGeneratorInfo;

class TXqvCliServiceBuildActionsRunScript : public TXqvCliService, public IXqvCliServiceBuildActionsRunScript {
 public:
  TXqvCliServiceBuildActionsRunScript();
  QString ServiceName() const override { return QStringLiteral("BuildActions.RunScript"); }
  bool RunAction(const TXqvBuildActionContent& aActionContent, IXqvGenerator* aGenerator) override;

 private:
  bool DoRun(const QString& aScript);
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  IXqvGenerator* FGenerator = nullptr;             // the run's generator (not owned)
  TXqvGeneratorInfo* FGeneratorInfoPtr = nullptr;  // the script's generator info, read through this
};

void RegisterServiceBuildActionsRunScript(xqv::di::Container& aContainer);
