#pragma once
// The in-process channel: loads the project server library by its full path
// on the first call (RTLD_NOW | RTLD_LOCAL, so its symbols never bind to the
// program's) and passes each request block to its DLLProcessMessage.
#include <QString>

#include <functional>
#include <mutex>

#include "Xqv.Ro.Client.h"

class TXqvCliRemotingDllChannel : public IXqvRoTransportChannel {
 public:
  explicit TXqvCliRemotingDllChannel(QString aLibraryName = {}) : LibraryName(std::move(aLibraryName)) {}
  ~TXqvCliRemotingDllChannel() override;
  TXqvCliRemotingDllChannel(const TXqvCliRemotingDllChannel&) = delete;
  TXqvCliRemotingDllChannel& operator=(const TXqvCliRemotingDllChannel&) = delete;

  // The server library beside the program's executable.
  static QString DefaultLibraryName();

  // Loads the library (once). Raises EXqvRoTransportError for a relative
  // path, a library that cannot be loaded, or one without the message entry
  // point ("Not a project server library").
  void Load();
  void Unload();
  bool IsLoaded() const;
  // Whether the library offers event registration (the optional exports).
  bool HasEventRegistration() const;

  QByteArray Dispatch(const QByteArray& aRequest) override;

  QString LibraryName;
  // In-process the server sends no events: off unless switched on.
  bool ActiveEvents = false;
  // Run right after loading (the data connection logs in here) and after
  // unloading; the loading call is still in progress but the channel is
  // usable.
  std::function<void()> OnDLLLoaded;
  std::function<void()> OnDLLUnloaded;

 private:
  using ProcessFn = void* (*)(const void*);
  using FreeFn = void (*)(void*);
  mutable std::recursive_mutex FLock;
  void* FHandle = nullptr;
  ProcessFn FProcess = nullptr;
  FreeFn FFree = nullptr;
  void* FRegister = nullptr;
  void* FUnregister = nullptr;
};
