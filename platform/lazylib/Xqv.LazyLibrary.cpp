#include "Xqv.LazyLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// A sanitizer's runtime refuses libraries opened with their own names first
// (its interceptors must stay in front): such builds open them as usual.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kOwnNamesFirst = 0;
#else
constexpr int kOwnNamesFirst = RTLD_DEEPBIND;
#endif

namespace {

std::mutex& LoadLock() {
  static std::mutex m;
  return m;
}

// Stands for a function that the loaded library lacks (another version of
// it than the program was built with).
[[noreturn]] void MissingFunction() {
  std::fputs("Scrivane: a function of a shared library is missing (a library of another version is installed)\n",
             stderr);
  std::abort();
}

bool Load(TXqvLazyLibrary* aLibrary, char* aError, unsigned aSize) {
  std::lock_guard<std::mutex> lock(LoadLock());
  if (aLibrary->State == 0) {
    // Local: the library and those below it resolve their names among the
    // program's start-up libraries and their own, never among those of
    // another library opened here before (libuemf below libemf2svg and
    // libwmflite below libwmf both define wmf_free, for one).
    aLibrary->Handle = ::dlopen(aLibrary->Soname, RTLD_NOW | RTLD_LOCAL | (aLibrary->OwnNamesFirst ? kOwnNamesFirst : 0));
    if (!aLibrary->Handle) {
      aLibrary->State = -1;
    } else {
      // Each function is looked up on its first call: a run calls a few
      // dozen of the hundreds (thousands, for libcrypto) a library exports,
      // and every lookup walks the loader's scopes.
      const char** nameOf = new const char*[aLibrary->Count ? aLibrary->Count : 1];
      const char* name = aLibrary->Names;
      for (unsigned i = 0; i < aLibrary->Count; ++i) {
        nameOf[i] = name;
        name += std::strlen(name) + 1;
      }
      aLibrary->NameOf = nameOf;
      __atomic_store_n(&aLibrary->State, 1, __ATOMIC_RELEASE);
    }
  }
  if (aLibrary->State == 1) return true;
  if (aError && aSize) {
    // dlerror() only tells the reason right after the failed call: open
    // again to get it (the loader keeps no half-loaded library).
    void* h = ::dlopen(aLibrary->Soname, RTLD_NOW | RTLD_LOCAL);
    const char* why = h ? nullptr : ::dlerror();
    std::snprintf(aError, aSize, "%s", why ? why : aLibrary->Soname);
  }
  return false;
}

}  // namespace

extern "C" {

int XqvLazyLibraryLoad(TXqvLazyLibrary* aLibrary, char* aError, unsigned aSize) {
  return Load(aLibrary, aError, aSize) ? 1 : 0;
}

// Called by the stubs (Xqv.LazyLibrary.Stub.S) on the first call of a
// function: the address to go on to.
__attribute__((visibility("hidden"))) void* XqvLazyResolve(TXqvLazyLibrary* aLibrary, unsigned aIndex) {
  char why[512];
  if (__atomic_load_n(&aLibrary->State, __ATOMIC_ACQUIRE) != 1 && !Load(aLibrary, why, sizeof why)) {
    std::fprintf(stderr, "Scrivane: the shared library %s cannot be loaded: %s\n", aLibrary->Soname, why);
    std::abort();
  }
  void* p = __atomic_load_n(&aLibrary->Table[aIndex], __ATOMIC_ACQUIRE);
  if (p) return p;
  // Threads that meet here at once each find the same address.
  p = ::dlsym(aLibrary->Handle, aLibrary->NameOf[aIndex]);
  if (!p) p = reinterpret_cast<void*>(&MissingFunction);
  __atomic_store_n(&aLibrary->Table[aIndex], p, __ATOMIC_RELEASE);
  return p;
}

}  // extern "C"

QString XqvLazyLibraryError(TXqvLazyLibrary* aLibrary, const QString& aWhat) {
  char why[512];
  if (Load(aLibrary, why, sizeof why)) return QString();
  return QStringLiteral("The %1 is not available (%2).").arg(aWhat, QString::fromLocal8Bit(why));
}
