/*
 * Checks the container's rules with small counter and greeter types: singleton and transient
 * lifetimes, injection after construction, and what registering, unregistering and clearing do to
 * instances. Dependencies arrive through Inject, which resolves them from the container, so a
 * greeter's value comes from whichever counter is registered. Each test builds its own container,
 * so no registration carries over.
 */
#include <gtest/gtest.h>

#include "Xqv.Di.h"

using xqv::di::Container;

namespace {

struct ICounter {
  virtual ~ICounter() = default;
  virtual int Next() = 0;
};
struct Counter : ICounter {
  int n = 0;
  int Next() override { return ++n; }
};

struct IGreeter {
  virtual ~IGreeter() = default;
  virtual int CounterValue() = 0;
};
// Gets its dependency injected after construction.
struct Greeter : IGreeter, xqv::di::Injectable {
  std::shared_ptr<ICounter> FSvcCounter;
  bool sawFieldInConstructor = false;
  // Recorded before Inject can run, so it stays false when the container injects only after
  // construction.
  Greeter() { sawFieldInConstructor = FSvcCounter != nullptr; }
  void Inject(Container& c) override { FSvcCounter = c.Resolve<ICounter>(); }
  int CounterValue() override { return FSvcCounter->Next(); }
};

// Two singletons that refer to each other.
struct IA { virtual ~IA() = default; virtual int Id() = 0; };
struct IB { virtual ~IB() = default; virtual int Id() = 0; };
struct A : IA, xqv::di::Injectable {
  // Weak on both sides: two shared pointers would form a cycle and keep A and B alive after the
  // container lets go.
  std::weak_ptr<IB> b;
  void Inject(Container& c) override { b = c.Resolve<IB>(); }
  int Id() override { return 1; }
};
struct B : IB, xqv::di::Injectable {
  std::weak_ptr<IA> a;
  void Inject(Container& c) override { a = c.Resolve<IA>(); }
  int Id() override { return 2; }
};

}  // namespace

TEST(Container, SingletonAndTransientLifetimes) {
  Container c;
  c.RegisterSingleton<ICounter, Counter>();
  c.RegisterTransient<IGreeter, Greeter>();
  auto c1 = c.Resolve<ICounter>();
  auto c2 = c.Resolve<ICounter>();
  EXPECT_EQ(c1.get(), c2.get());
  auto g1 = c.Resolve<IGreeter>();
  auto g2 = c.Resolve<IGreeter>();
  EXPECT_NE(g1.get(), g2.get());
  // Both transients share the singleton they were injected with.
  EXPECT_EQ(g1->CounterValue(), 1);
  // The second greeter advances the same counter from 1 to 2; a counter of its own would give 1
  // again.
  EXPECT_EQ(g2->CounterValue(), 2);
  EXPECT_FALSE(static_cast<Greeter*>(g1.get())->sawFieldInConstructor);
}

TEST(Container, UnregisteredInterfaceFails) {
  Container c;
  EXPECT_THROW(c.Resolve<ICounter>(), xqv::di::ContainerError);
  EXPECT_EQ(c.TryResolve<ICounter>(), nullptr);
  EXPECT_FALSE(c.IsRegistered<ICounter>());
}

TEST(Container, AnUnregisteredInterfaceIsGoneButItsInstanceLivesUntilClear) {
  Container c;
  c.RegisterSingleton<ICounter, Counter>();
  // Held weakly, so after this statement only the container can keep the instance alive.
  std::weak_ptr<ICounter> made = c.Resolve<ICounter>();
  c.Unregister<ICounter>();
  EXPECT_FALSE(c.IsRegistered<ICounter>());
  EXPECT_EQ(c.TryResolve<ICounter>(), nullptr);
  EXPECT_FALSE(made.expired());
  c.Clear();
  EXPECT_TRUE(made.expired());
}

TEST(Container, MutualSingletonsResolve) {
  Container c;
  c.RegisterSingleton<IA, A>();
  c.RegisterSingleton<IB, B>();
  auto a = c.Resolve<IA>();
  auto* impl = static_cast<A*>(a.get());
  ASSERT_TRUE(impl->b.lock());
  EXPECT_EQ(impl->b.lock()->Id(), 2);
  // B must point back to the very A resolved above, not to a second one.
  EXPECT_EQ(static_cast<B*>(c.Resolve<IB>().get())->a.lock().get(), a.get());
}

TEST(Container, LaterRegistrationReplacesAndClearReleases) {
  Container c;
  c.RegisterSingleton<ICounter, Counter>();
  std::weak_ptr<ICounter> first = c.Resolve<ICounter>();
  auto fake = std::make_shared<Counter>();
  fake->n = 41;
  c.RegisterInstance<ICounter>(fake);
  EXPECT_TRUE(first.expired() || first.lock().get() != fake.get());
  // Starting from 41, Next gives 42 only on the fake; a fresh Counter would give 1.
  EXPECT_EQ(c.Resolve<ICounter>()->Next(), 42);
  c.Clear();
  EXPECT_FALSE(c.IsRegistered<ICounter>());
}
