/*
 * Starts and stops the server inside the library, with FRunning making both calls repeatable. Run
 * creates the data module first, because the event repository and the dispatcher it hands to the
 * in-process server belong to that module.
 */
#include "Xqv.Svr.Services.Application.Dll.h"

#include "Xqv.Ro.Server.h"
#include "Xqv.Svr.Utils.h"
#include "Xqv.Svr.Variables.h"
#include "m_Svr_DataConnection.h"

TXqvSvrServiceApplicationDll::~TXqvSvrServiceApplicationDll() {
  try {
    CleanUp();
  } catch (...) {
  }
}

void TXqvSvrServiceApplicationDll::Run() {
  if (FRunning) return;
  SetProgramVersion(GetFileVersionString(QString(), QStringLiteral("%d.%d.%d.%d")));
  SetServerDataModule(std::make_unique<TServerDataModule>());
  TServerDataModule* dm = ServerDataModule();
  XqvRoInProcessServer().SetEventRepository(&dm->EventRepository());
  XqvRoInProcessServer().RegisterDispatcher(dm->Message());
  FRunning = true;
}

void TXqvSvrServiceApplicationDll::CleanUp() {
  if (!FRunning) return;
  // Cleared before the work, so the destructor's later call returns at once.
  FRunning = false;
  if (TServerDataModule* dm = ServerDataModule()) XqvRoInProcessServer().UnregisterDispatcher(dm->Message().get());
  // The server lets go of the repository pointer before the module owning it is freed.
  XqvRoInProcessServer().SetEventRepository(nullptr);
  SetServerDataModule(nullptr);
  XqvRoClassFactories().Clear();
}

void RegisterSvrServiceApplication(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvSvrServiceApplication, TXqvSvrServiceApplicationDll>();
}
