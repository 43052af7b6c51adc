#pragma once
// The dependency-injection container of a deliverable.
//
// Services are registered by interface type with singleton or transient
// lifetime; resolution constructs the implementation with its parameterless
// constructor and then calls its injection hook (TXqvInjectable::Inject), so
// constructors never see injected fields. Singletons are stored before their
// injection runs, so two singletons may refer to each other.
//
// Each deliverable owns one container; the process-wide service locator
// (GlobalContainer) is the container of the deliverable the code is linked
// into: the server library links its own copy with hidden symbols.
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace xqv::di {

class Container;

// Base of classes that want their FSvc... fields filled after construction.
class Injectable {
 public:
  virtual ~Injectable() = default;
  virtual void Inject(Container& aContainer) { (void)aContainer; }
};

// Raised when an interface has no registration (or a registration is made
// twice for one interface).
class ContainerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Lifetime { Singleton, Transient };

class Container {
 public:
  Container() = default;
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;
  ~Container();

  template <class I, class T>
  void RegisterSingleton() {
    Add(typeid(I), Lifetime::Singleton, MakeFactory<I, T>());
  }
  template <class I, class T>
  void RegisterTransient() {
    Add(typeid(I), Lifetime::Transient, MakeFactory<I, T>());
  }
  // Registers a factory (for objects that need arguments of their own).
  template <class I>
  void RegisterFactory(Lifetime aLifetime, std::function<std::shared_ptr<I>()> aFactory) {
    Add(typeid(I), aLifetime, [f = std::move(aFactory)](Container&) {
      return std::shared_ptr<void>(f());
    });
  }
  // Registers an existing object as the singleton for I.
  template <class I>
  void RegisterInstance(std::shared_ptr<I> aInstance) {
    std::lock_guard<std::recursive_mutex> g(FLock);
    Entry& e = AddLocked(typeid(I), Lifetime::Singleton, nullptr);
    e.instance = std::static_pointer_cast<void>(aInstance);
  }

  template <class I>
  std::shared_ptr<I> Resolve() {
    return std::static_pointer_cast<I>(ResolveRaw(typeid(I)));
  }
  // Null when I is not registered (no failure).
  template <class I>
  std::shared_ptr<I> TryResolve() {
    if (!IsRegistered<I>()) return nullptr;
    return Resolve<I>();
  }
  template <class I>
  bool IsRegistered() const {
    return IsRegisteredRaw(typeid(I));
  }

  // Forgets I's registration (a test that needs a service absent); an
  // instance already made lives on until Clear.
  template <class I>
  void Unregister() {
    UnregisterRaw(typeid(I));
  }

  // Ends the registration phase; later registrations still work (tests add
  // fakes), but the call documents the point where the deliverable is ready.
  void Build() { FBuilt = true; }
  bool IsBuilt() const { return FBuilt; }

  // Releases every singleton (in reverse order of creation) and every
  // registration.
  void Clear();

 private:
  using Factory = std::function<std::shared_ptr<void>(Container&)>;
  struct Entry {
    Lifetime lifetime = Lifetime::Transient;
    Factory factory;
    std::shared_ptr<void> instance;
  };

  template <class I, class T>
  static Factory MakeFactory() {
    static_assert(std::is_base_of_v<I, T>, "implementation must derive from its interface");
    return [](Container& c) -> std::shared_ptr<void> {
      std::shared_ptr<T> obj = std::make_shared<T>();
      std::shared_ptr<I> asInterface = obj;
      c.PendingInject(InjectHook(obj));
      return std::static_pointer_cast<void>(asInterface);
    };
  }
  template <class T>
  static std::function<void(Container&)> InjectHook(const std::shared_ptr<T>& aObj) {
    if constexpr (std::is_base_of_v<Injectable, T>) {
      std::weak_ptr<T> w = aObj;
      return [w](Container& c) {
        if (auto p = w.lock()) static_cast<Injectable&>(*p).Inject(c);
      };
    } else {
      return {};
    }
  }

  void Add(const std::type_info& aType, Lifetime aLifetime, Factory aFactory);
  Entry& AddLocked(const std::type_info& aType, Lifetime aLifetime, Factory aFactory);
  std::shared_ptr<void> ResolveRaw(const std::type_info& aType);
  bool IsRegisteredRaw(const std::type_info& aType) const;
  void UnregisterRaw(const std::type_info& aType);
  void PendingInject(std::function<void(Container&)> aHook) { FPendingHook = std::move(aHook); }

  mutable std::recursive_mutex FLock;
  std::unordered_map<std::type_index, Entry> FEntries;
  std::vector<std::shared_ptr<void>> FCreationOrder;
  std::function<void(Container&)> FPendingHook;
  bool FBuilt = false;
};

// The service locator of this deliverable.
Container& GlobalContainer();

// Shorthand for GlobalContainer().Resolve<I>().
template <class I>
std::shared_ptr<I> Resolve() {
  return GlobalContainer().Resolve<I>();
}

}  // namespace xqv::di
