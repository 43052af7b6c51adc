/*
 * Wires the server's services into a dependency container and ties server start and stop to the
 * library being loaded and unloaded. Loading registers the remoting services, fills and builds the
 * global container, then resolves the application service from it and runs it, so these steps
 * cannot be swapped. Unloading goes the other way: the application service cleans up while the
 * container still holds it, and then the container is cleared.
 */
#include "Xqv.Svr.Init.h"

#include "Xqv.Di.h"
#include "Xqv.Services.Database.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.LowLevel.h"
#include "Xqv.Services.ProcessExecution.h"
#include "Xqv.Services.ResourceLocking.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Svr.Options.Global.h"
#include "Xqv.Svr.Remoting.Services.h"
#include "Xqv.Svr.Services.Application.Dll.h"
#include "Xqv.Svr.Services.Connections.h"
#include "Xqv.Svr.Services.Events.h"
#include "Xqv.Svr.Services.Migrations.h"


// The HTTP client and the XML service are left out: nothing in the library
// uses them, and the library links no network or XML code.
void TXqvSvrInit::BuildDiContainer(xqv::di::Container& c) {
  RegisterSvrOptionsGlobal(c);
  RegisterServiceDatabase(c);
  RegisterServiceDebugLogging(c, TXqvLogIdentity::Server);
  RegisterServiceFileLocking(c);
  RegisterServiceFiles(c);
  RegisterServiceLowLevel(c);
  RegisterServiceProcessExecution(c);
  RegisterServiceResourceLocking(c);
  RegisterServiceSettings(c);
  RegisterSvrServiceApplication(c);
  RegisterSvrServiceConnections(c);
  RegisterSvrServiceEvents(c);
  RegisterServiceMigrations(c);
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
    // TryResolve because a failed load may have left no application service to clean up.
    if (auto app = xqv::di::GlobalContainer().TryResolve<IXqvSvrServiceApplication>()) app->CleanUp();
  } catch (...) {
  }
  // Outside the try block, so the container is cleared even when CleanUp throws.
  xqv::di::GlobalContainer().Clear();
}
