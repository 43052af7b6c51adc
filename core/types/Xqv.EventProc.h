#pragma once
// Multicast events: the form in which services expose notifications. An
// "On..." getter returns a TXqvEvent to which handlers are added; Invoke calls
// every handler in the order of adding. A handler removed while an Invoke
// runs is not called again by that Invoke; one added during an Invoke is
// first called by the next one. A handler's exception reaches the caller of
// Invoke and ends that Invoke.
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

template <class... Args>
class TXqvEvent {
 public:
  using Handler = std::function<void(Args...)>;
  using HandlerId = quint64;

  TXqvEvent() = default;
  TXqvEvent(const TXqvEvent&) = delete;
  TXqvEvent& operator=(const TXqvEvent&) = delete;

  // Adds a handler and returns the id that removes it again (0 for an empty
  // handler, which is not added).
  HandlerId Add(Handler aHandler) {
    if (!aHandler) return 0;
    std::lock_guard<std::mutex> g(FLock);
    auto slot = std::make_shared<Slot>();
    slot->id = ++FNextId;
    slot->handler = std::move(aHandler);
    FSlots.push_back(slot);
    return slot->id;
  }

  void Remove(HandlerId aId) {
    std::lock_guard<std::mutex> g(FLock);
    for (auto it = FSlots.begin(); it != FSlots.end(); ++it) {
      if ((*it)->id == aId) {
        (*it)->alive = false;
        FSlots.erase(it);
        return;
      }
    }
  }

  void Clear() {
    std::lock_guard<std::mutex> g(FLock);
    for (auto& s : FSlots) s->alive = false;
    FSlots.clear();
  }

  bool IsEmpty() const {
    std::lock_guard<std::mutex> g(FLock);
    return FSlots.empty();
  }
  int Count() const {
    std::lock_guard<std::mutex> g(FLock);
    return static_cast<int>(FSlots.size());
  }

  template <class... CallArgs>
  void Invoke(CallArgs&&... aArgs) const {
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
      std::lock_guard<std::mutex> g(FLock);
      snapshot = FSlots;
    }
    for (const auto& s : snapshot) {
      if (s->alive) s->handler(aArgs...);
    }
  }
  template <class... CallArgs>
  void operator()(CallArgs&&... aArgs) const {
    Invoke(std::forward<CallArgs>(aArgs)...);
  }

 private:
  struct Slot {
    HandlerId id = 0;
    Handler handler;
    bool alive = true;
  };
  mutable std::mutex FLock;
  std::vector<std::shared_ptr<Slot>> FSlots;
  HandlerId FNextId = 0;
};

// Keeps a handler added for its own lifetime (removes it on destruction).
template <class Event>
class TXqvEventSubscription {
 public:
  TXqvEventSubscription() = default;
  TXqvEventSubscription(Event& aEvent, typename Event::Handler aHandler)
      : FEvent(&aEvent), FId(aEvent.Add(std::move(aHandler))) {}
  TXqvEventSubscription(const TXqvEventSubscription&) = delete;
  TXqvEventSubscription& operator=(const TXqvEventSubscription&) = delete;
  TXqvEventSubscription(TXqvEventSubscription&& o) noexcept : FEvent(o.FEvent), FId(o.FId) {
    o.FEvent = nullptr;
  }
  ~TXqvEventSubscription() { Reset(); }
  void Reset() {
    if (FEvent) FEvent->Remove(FId);
    FEvent = nullptr;
  }

 private:
  Event* FEvent = nullptr;
  typename Event::HandlerId FId = 0;
};
