#pragma once
// The run-program build action: starts a program with its arguments in a
// working folder (the build's output folder when none is given), waits for
// it without a time-out and checks its exit code when an expected one is
// set; the program's output goes to the generator's log.
#include "Xqv.Cli.Services.BuildActions.h"

class TXqvCliServiceBuildActionsRunProgram : public TXqvCliService, public IXqvCliServiceBuildActionsRunProgram {
 public:
  TXqvCliServiceBuildActionsRunProgram();
  QString ServiceName() const override { return QStringLiteral("BuildActions.RunProgram"); }
  bool RunAction(const TXqvBuildActionContent& aActionContent, IXqvGenerator* aGenerator) override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterServiceBuildActionsRunProgram(xqv::di::Container& aContainer);
