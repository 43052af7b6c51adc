// The four C entry points of the project server library and its load and
// unload handlers. An exchange block is a 4-byte little-endian length
// followed by one message; a block that the library returns is freed by the
// caller with DLLFreeMessage.
#include <QByteArray>
#include <QUuid>

#include "Xqv.Ro.Server.h"
#include "Xqv.Svr.Init.h"

#define XQV_EXPORT extern "C" __attribute__((visibility("default")))

// The event callback a client hands to DLLRegisterEventHandler: Dispatch
// receives each event block (valid during the call only).
struct XqvDllEventCallback {
  void* Context;
  void (*Dispatch)(void* aContext, const void* aEventBlock);
};

namespace {
__attribute__((constructor)) void LibraryLoaded() { XqvSvrLibraryAttach(); }
__attribute__((destructor)) void LibraryUnloaded() { XqvSvrLibraryDetach(); }

QUuid SessionIdOf(const void* aSessionId) {
  return aSessionId ? QUuid::fromRfc4122(QByteArrayView(static_cast<const char*>(aSessionId), 16)) : QUuid();
}
}  // namespace

// Never raises: server failures travel inside the response; null only when
// no memory is left for the response block.
XQV_EXPORT void* DLLProcessMessage(const void* aRequest) {
  try {
    QByteArray request;
    if (!XqvRoReadBlock(aRequest, request, TXqvRoLimits{}.MaxMessageSize)) request.clear();
    return XqvRoMakeBlock(XqvRoInProcessServer().ProcessMessage(request));
  } catch (...) {
    return nullptr;
  }
}

// aSessionId: 16 bytes of the session's GUID (RFC 4122 order). With a null
// callback it only answers whether events can be registered.
XQV_EXPORT int DLLRegisterEventHandler(const void* aSessionId, const XqvDllEventCallback* aCallback) {
  try {
    TXqvRoEventRepository* repo = XqvRoInProcessServer().EventRepository();
    if (!repo) return 0;
    if (aCallback && aCallback->Dispatch) {
      const XqvDllEventCallback cb = *aCallback;
      repo->RegisterSink(SessionIdOf(aSessionId), [cb](const QByteArray& aEvent) {
        void* block = XqvRoMakeBlock(aEvent);
        if (!block) return;
        cb.Dispatch(cb.Context, block);
        XqvRoFreeBlock(block);
      });
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

XQV_EXPORT void DLLUnRegisterEventHandler(const void* aSessionId) {
  try {
    if (TXqvRoEventRepository* repo = XqvRoInProcessServer().EventRepository()) repo->UnregisterSink(SessionIdOf(aSessionId));
  } catch (...) {
  }
}

XQV_EXPORT void DLLFreeMessage(void* aBlock) { XqvRoFreeBlock(aBlock); }
