#pragma once
// The message build action: a modal information box that the generation
// waits for (the console prints it), or one line of the generator's log.
#include "Xqv.Cli.Services.BuildActions.h"

class TXqvCliServiceBuildActionsShowMessage : public TXqvCliService, public IXqvCliServiceBuildActionsShowMessage {
 public:
  TXqvCliServiceBuildActionsShowMessage();
  QString ServiceName() const override { return QStringLiteral("BuildActions.ShowMessage"); }
  // Always true.
  bool RunAction(const TXqvBuildActionContent& aActionContent, IXqvGenerator* aGenerator) override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterServiceBuildActionsShowMessage(xqv::di::Container& aContainer);
