#include "Xqv.Cli.Services.BuildActions.HttpRequest.h"

#include "Xqv.Cli.Services.BuildActions.Support.h"
#include "Xqv.Di.h"
#include "Xqv.Services.HTTP.Client.h"

using namespace xqv::buildactions;

TXqvCliServiceBuildActionsHttpRequest::TXqvCliServiceBuildActionsHttpRequest()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

bool TXqvCliServiceBuildActionsHttpRequest::RunAction(const TXqvBuildActionContent& aActionContent,
                                                      IXqvGenerator* aGenerator) {
  return Traced(FSvcDebugLogging, "TXqvCliServiceBuildActionsHttpRequest", [&] {
    const QString url = Text(aActionContent, "Url");
    const QString method = Text(aActionContent, "Method");
    const QString content = Text(aActionContent, "Content");
    const QString contentType = Text(aActionContent, "ContentType");
    int statusCode = 0;
    QString statusText, body;
    const bool sent = Guarded(aGenerator, XqvTr("An error occurred while performing the HTTP request"), [&] {
      const auto client = xqv::di::GlobalContainer().Resolve<IXqvServiceHTTPClient>();
      client->SetContentType(contentType);
      if (method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0)
        body = client->Post(url, content, statusCode, statusText);
      else if (method.compare(QLatin1String("PUT"), Qt::CaseInsensitive) == 0)
        body = client->Put(url, content, statusCode, statusText);
      else
        body = client->Get(url, statusCode, statusText);
      return true;
    });
    if (!sent) return false;
    const bool ok = statusCode == 200;
    aGenerator->Log(Format(XqvTr("HTTP request returned with status: \"%s\" (%d)"), {statusText, statusCode}),
                    ok ? TXqvGeneratorLogType::ltInfo : TXqvGeneratorLogType::ltError);
    aGenerator->Log(body, TXqvGeneratorLogType::ltInfo);
    return ok;
  });
}

void RegisterServiceBuildActionsHttpRequest(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceBuildActionsHttpRequest, TXqvCliServiceBuildActionsHttpRequest>();
}
