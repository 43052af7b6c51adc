#pragma once
// The HTTP request build action: GET (the default), POST or PUT of a text to
// an address; success is a 200 answer, whose status line and body go to the
// generator's log.
#include "Xqv.Cli.Services.BuildActions.h"

class TXqvCliServiceBuildActionsHttpRequest : public TXqvCliService, public IXqvCliServiceBuildActionsHttpRequest {
 public:
  TXqvCliServiceBuildActionsHttpRequest();
  QString ServiceName() const override { return QStringLiteral("BuildActions.HttpRequest"); }
  bool RunAction(const TXqvBuildActionContent& aActionContent, IXqvGenerator* aGenerator) override;

 private:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterServiceBuildActionsHttpRequest(xqv::di::Container& aContainer);
