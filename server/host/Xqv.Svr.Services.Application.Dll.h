#pragma once
// The application service of the server library: brings the server up when
// the library is loaded and takes it down when it is unloaded.
#include "Xqv.Svr.Services.h"

// The names under which the server's service definitions are published;
// the program's proxies use the same library name.
inline constexpr const char* kXqvRemotingLibraryName = "XqvServer";
inline constexpr const char* kXqvRemotingNamespace = "Scrivane";
inline constexpr const char* kXqvRemotingLibraryId = "{ECB657D8-5D18-47F8-9A61-33AE08D14DC5}";

class IXqvSvrServiceApplication : public virtual IXqvSvrService {
 public:
  virtual void CleanUp() = 0;
  virtual void Run() = 0;
};

class TXqvSvrServiceApplicationDll : public TXqvSvrService, public virtual IXqvSvrServiceApplication {
 public:
  ~TXqvSvrServiceApplicationDll() override;
  // Frees the data module and the service objects of the class factories.
  void CleanUp() override;
  // Creates the data module and registers its message with the in-process
  // server, after which requests can be served.
  void Run() override;
  bool IsRunning() const { return FRunning; }

 private:
  bool FRunning = false;
};

void RegisterSvrServiceApplication(xqv::di::Container& aContainer);
