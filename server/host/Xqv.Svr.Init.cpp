#include "Xqv.Svr.Init.h"

#include "Xqv.Di.h"
#include "Xqv.Services.Database.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Remoting.Services.h"
#include "Xqv.Svr.Services.Application.Dll.h"
#include "Xqv.Svr.Services.Connections.h"

void TXqvSvrInit::BuildDiContainer(xqv::di::Container& c) {
  RegisterServiceDatabase(c);
  RegisterServiceDebugLogging(c, TXqvLogIdentity::Server);
  RegisterSvrServiceApplication(c);
  RegisterSvrServiceConnections(c);
  c.Build();
}

void TXqvSvrInit::BuildDiContainer() { BuildDiContainer(xqv::di::GlobalContainer()); }

void XqvSvrLibraryAttach() {
  try {
    XqvSvrRegisterRemotingServices();
    TXqvSvrInit::BuildDiContainer();
    xqv::di::Resolve<IXqvSvrServiceApplication>()->Run();
  } catch (...) {
  }
}

void XqvSvrLibraryDetach() {
  try {
    if (auto app = xqv::di::GlobalContainer().TryResolve<IXqvSvrServiceApplication>()) app->CleanUp();
  } catch (...) {
  }
  xqv::di::GlobalContainer().Clear();
}
