#pragma once
// A script host with the program's whole script API (every registrar that
// exists), over the program's services in the global container, and a run
// that gathers what a script prints and its messages.
#include <QString>

#include <memory>

#include "Xqv.Cli.Services.Api.Utils.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Di.h"
#include "XqvClientServices.h"

namespace xqvtest {

inline void RegisterApiServices() {
  RegisterClientServices();
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvCliServiceApiUtils>()) RegisterServiceApiUtils(c);
}

inline std::shared_ptr<TXqvCliServiceScripter_DWS> NewApiHost() {
  RegisterApiServices();
  auto h = std::make_shared<TXqvCliServiceScripter_DWS>();
  xqv::di::Container none;  // the host makes the program's registration service itself
  h->Inject(none);
  h->RegisterAll();
  return h;
}

struct TScriptRun {
  bool compiled = false;
  bool ran = false;
  QString out;       // printed text
  QString messages;  // "[compile ...]" and "[run ...]" lines
};

inline TScriptRun RunScript(IXqvCliServiceScripter& aHost, const QString& aText, bool aRun = true) {
  TScriptRun r;
  const int id = aHost.OnPrint().Add([&](const QString& t) { r.out += t; });
  aHost.LoadFromString(aText, QString());
  r.compiled = aHost.CompileScript(true);
  for (const auto& m : aHost.GetMessagesCompile())
    r.messages += QStringLiteral("[compile (%1, %2) %3]\n").arg(m.line).arg(m.col).arg(m.msg);
  if (r.compiled && aRun) {
    r.ran = aHost.RunScript(true);
    for (const auto& m : aHost.GetMessagesRuntime()) r.messages += QStringLiteral("[run %1]\n").arg(m.msg);
  }
  aHost.OnPrint().Remove(id);
  return r;
}

}  // namespace xqvtest
