/*
 * Keeps service registrations by interface type and builds the objects behind them on request.
 * ResolveRaw finds the entry, runs its factory, stores a singleton, and then runs the injection
 * hook that the factory left in FPendingHook. FLock guards the shared state and is recursive
 * because factories and hooks call back into the container on the same thread. FCreationOrder
 * holds a second reference to the singletons made here, which Clear uses to order their release.
 */
#include "Xqv.Di.h"

#include <cxxabi.h>

#include <cstdlib>
#include <vector>

namespace xqv::di {

namespace {
std::string Demangled(const std::type_info& aType) {
  int status = 0;
  char* s = abi::__cxa_demangle(aType.name(), nullptr, nullptr, &status);
  std::string r = (status == 0 && s) ? s : aType.name();
  std::free(s);
  return r;
}
}  // namespace

Container::~Container() { Clear(); }

void Container::Clear() {
  // The list is swapped out so that these objects are destroyed after the lock is released.
  // Resetting the entries first leaves the list holding the container's last reference to them.
  std::vector<std::shared_ptr<void>> order;
  {
    std::lock_guard<std::recursive_mutex> g(FLock);
    order.swap(FCreationOrder);
    for (auto& [k, e] : FEntries) e.instance.reset();
  }
  // Singletons go in reverse order of creation, so a service outlives the
  // services created after it (which may use it in their destructors).
  while (!order.empty()) order.pop_back();
  std::lock_guard<std::recursive_mutex> g(FLock);
  FEntries.clear();
  FBuilt = false;
}

void Container::Add(const std::type_info& aType, Lifetime aLifetime, Factory aFactory) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  AddLocked(aType, aLifetime, std::move(aFactory));
}

Container::Entry& Container::AddLocked(const std::type_info& aType, Lifetime aLifetime,
                                       Factory aFactory) {
  // A later registration replaces an earlier one: tests put fakes in place
  // of real services this way.
  Entry& e = FEntries[std::type_index(aType)];
  e.lifetime = aLifetime;
  e.factory = std::move(aFactory);
  e.instance.reset();
  return e;
}

void Container::UnregisterRaw(const std::type_info& aType) {
  std::lock_guard<std::recursive_mutex> g(FLock);
  FEntries.erase(std::type_index(aType));
}

bool Container::IsRegisteredRaw(const std::type_info& aType) const {
  std::lock_guard<std::recursive_mutex> g(FLock);
  return FEntries.count(std::type_index(aType)) != 0;
}

std::shared_ptr<void> Container::ResolveRaw(const std::type_info& aType) {
  std::unique_lock<std::recursive_mutex> g(FLock);
  auto it = FEntries.find(std::type_index(aType));
  if (it == FEntries.end())
    throw ContainerError("No registration for interface " + Demangled(aType));
  Entry& e = it->second;
  if (e.lifetime == Lifetime::Singleton && e.instance) return e.instance;
  if (!e.factory) throw ContainerError("No factory for interface " + Demangled(aType));
  FPendingHook = nullptr;
  std::shared_ptr<void> obj = e.factory(*this);
  std::function<void(Container&)> hook = std::move(FPendingHook);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly before a
  // nested resolve can look at it.
  FPendingHook = nullptr;
  if (e.lifetime == Lifetime::Singleton) {
    e.instance = obj;
    FCreationOrder.push_back(obj);
  }
  // Runs after the singleton is stored: if A's hook resolves B and B's hook resolves A, the second
  // request gets the stored A instead of building another.
  if (hook) hook(*this);
  return obj;
}

Container& GlobalContainer() {
  static Container* c = new Container();  // never destroyed before exit handlers
  return *c;
}

}  // namespace xqv::di
