/*
 * Loads the server library on demand and passes request blocks through its C entry points.
 * Dispatch first makes sure the library is loaded, copies the entry points under the lock and then
 * makes the call without holding it. Load and Unload change the handle and the entry points
 * together under that lock and run their callbacks after releasing it.
 */
#include "Xqv.Cli.Remoting.DllChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include "Xqv.Ro.Message.h"
#include "Xqv.Ro.Server.h"

TXqvCliRemotingDllChannel::~TXqvCliRemotingDllChannel() {
  // Unload runs the OnDLLUnloaded callback, and an exception leaving a destructor would end the
  // program.
  try {
    Unload();
  } catch (...) {
  }
}

QString TXqvCliRemotingDllChannel::DefaultLibraryName() {
  // Without an application object there is no executable path to ask for, so the current directory
  // is used; both give the full path that Load demands.
  const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return QDir(dir).filePath(QStringLiteral("libxqv10lsvr.so"));
}

void TXqvCliRemotingDllChannel::Load() {
  std::function<void()> loaded;
  {
    std::lock_guard<std::recursive_mutex> g(FLock);
    if (FHandle) return;
    const QString path = LibraryName.isEmpty() ? DefaultLibraryName() : LibraryName;
    // Only a full path: the library is never looked up on a search path.
    if (!QFileInfo(path).isAbsolute())
      throw EXqvRoTransportError(QStringLiteral("The server library must be given by its full path: \"%1\"").arg(path));
    const QByteArray native = QFile::encodeName(path);
    // RTLD_NOW resolves the library's symbols here, so a missing one fails the load and not some
    // later call.
    void* h = ::dlopen(native.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      const char* err = ::dlerror();
      throw EXqvRoTransportError(QStringLiteral("Cannot load the server library \"%1\": %2")
                                     .arg(path, QString::fromLocal8Bit(err ? err : "unknown error")));
    }
    auto process = reinterpret_cast<ProcessFn>(::dlsym(h, "DLLProcessMessage"));
    auto release = reinterpret_cast<FreeFn>(::dlsym(h, "DLLFreeMessage"));
    if (!process || !release) {
      ::dlclose(h);
      throw EXqvRoTransportError(QStringLiteral("Not a project server library"));
    }
    FHandle = h;
    FProcess = process;
    FFree = release;
    // These two exports are optional: when either is null the channel still works and
    // HasEventRegistration returns false.
    FRegister = ::dlsym(h, "DLLRegisterEventHandler");
    FUnregister = ::dlsym(h, "DLLUnRegisterEventHandler");
    loaded = OnDLLLoaded;
  }
  // Runs with FHandle already set, so a call made from the callback enters Dispatch, finds the
  // library loaded and goes straight through without a second load.
  if (loaded) loaded();
}

void TXqvCliRemotingDllChannel::Unload() {
  std::function<void()> unloaded;
  {
    std::lock_guard<std::recursive_mutex> g(FLock);
    if (!FHandle) return;
    ::dlclose(FHandle);
    FHandle = nullptr;
    FProcess = nullptr;
    FFree = nullptr;
    FRegister = FUnregister = nullptr;
    unloaded = OnDLLUnloaded;
  }
  if (unloaded) unloaded();
}

bool TXqvCliRemotingDllChannel::IsLoaded() const {
  std::lock_guard<std::recursive_mutex> g(FLock);
  return FHandle != nullptr;
}

bool TXqvCliRemotingDllChannel::HasEventRegistration() const {
  std::lock_guard<std::recursive_mutex> g(FLock);
  return FRegister != nullptr && FUnregister != nullptr;
}

QByteArray TXqvCliRemotingDllChannel::Dispatch(const QByteArray& aRequest) {
  Load();
  ProcessFn process;
  FreeFn release;
  {
    std::lock_guard<std::recursive_mutex> g(FLock);
    process = FProcess;
    release = FFree;
  }
  // Null if Unload ran after Load returned and before the lock was taken.
  if (!process) throw EXqvRoTransportError(QStringLiteral("The server library is not loaded"));
  // Frees a block on every way out, including the throws below. Memory must go back to the side
  // that allocated it: the response through the library's own free function, the request, which
  // has no f, through XqvRoFreeBlock.
  struct Block {
    void* p;
    FreeFn f;
    ~Block() {
      if (p) (f ? f(p) : XqvRoFreeBlock(p));
    }
  };
  Block request{XqvRoMakeBlock(aRequest), nullptr};
  if (!request.p) throw EXqvRoTransportError(QStringLiteral("Out of memory for the request"));
  Block response{process(request.p), release};
  QByteArray answer;
  if (!XqvRoReadBlock(response.p, answer, TXqvRoLimits{}.MaxMessageSize))
    throw EXqvRoTransportError(QStringLiteral("The server library returned no response"));
  return answer;
}
