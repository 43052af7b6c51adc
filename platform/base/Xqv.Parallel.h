#pragma once
// Work shared out over the processor's cores. A job is a number of parts,
// each identified by its index; the parts run side by side and the caller
// joins their results in its own order, so what a job makes never depends
// on how many threads ran it or in which order the parts ended.
//
// Parts run on a pool of the job's own (not Qt's global pool, whose
// threads serve the windows' background work), and must touch only what
// their index owns plus what no thread writes while the job runs: never the
// client tables, the script engine or GUI objects.
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace xqvparallel {

inline std::atomic<int>& ThreadLimit() {
  static std::atomic<int> limit{0};
  return limit;
}

inline QThreadPool& Pool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool();  // lives as long as the process: workers may idle at exit
    p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    p->setExpiryTimeout(5000);
    return p;
  }();
  return *pool;
}

}  // namespace xqvparallel

// How many threads a job may use, the calling one included: the limit set
// by XqvSetParallelThreads, else the environment's XQV_THREADS (a number
// from 1 up), else the cores; at least 1.
inline int XqvParallelThreads() {
  const int limit = xqvparallel::ThreadLimit().load(std::memory_order_relaxed);
  if (limit > 0) return limit;
  static const int fromEnvironment = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("XQV_THREADS", &ok);
    return ok && n > 0 ? n : 0;
  }();
  return fromEnvironment > 0 ? fromEnvironment : std::max(1, QThread::idealThreadCount());
}

// 1 runs every job on the thread that waits for it (the single-threaded
// path), n > 1 allows n threads, 0 goes back to the cores. For tests and
// benchmarks, which compare the two paths.
inline void XqvSetParallelThreads(int aThreads) {
  xqvparallel::ThreadLimit().store(std::max(0, aThreads), std::memory_order_relaxed);
}

// A job started in the background. The worker threads take the parts in
// rising order; Wait(k) runs part k on the waiting thread when no worker has
// taken it yet, so a caller that walks the parts in order never waits for a
// part that has not begun. The destructor drops the parts not begun and
// waits for the running ones.
class TXqvParallelJob {
 public:
  // aWaitAtEnd false: the parts touch only what they own (what their
  // function holds), so the destructor drops the parts not begun and
  // returns without waiting for the running ones.
  TXqvParallelJob(int aCount, std::function<void(int)> aPart, int aWorkers = -1, bool aWaitAtEnd = true)
      : FState(std::make_shared<TState>(std::max(0, aCount), std::move(aPart))), FWaitAtEnd(aWaitAtEnd) {
    int workers = aWorkers >= 0 ? aWorkers : XqvParallelThreads() - 1;
    workers = std::min(workers, FState->Count);
    for (int w = 0; w < workers; ++w) {
      auto work = [s = FState] {
        for (int k = s->Next.fetch_add(1); k < s->Count; k = s->Next.fetch_add(1)) s->Claim(k);
      };
#ifdef XQV_PARALLEL_PLAIN_THREADS
      // Threads a sanitizer sees start (Qt's pool hands work over inside Qt).
      std::thread(std::move(work)).detach();
#else
      xqvparallel::Pool().start(std::move(work));
#endif
    }
  }
  ~TXqvParallelJob() {
    TState& s = *FState;
    for (int k = 0; k < s.Count; ++k) {
      int expected = kWaiting;
      s.Status[size_t(k)].compare_exchange_strong(expected, kDropped);
    }
    if (!FWaitAtEnd) return;
    // A worker may have taken a part just before it was dropped.
    std::unique_lock lock(s.Mutex);
    s.Ended.wait(lock, [&] {
      return std::none_of(s.Status.begin(), s.Status.end(), [](const std::atomic<int>& v) { return v.load() == kRunning; });
    });
  }
  TXqvParallelJob(const TXqvParallelJob&) = delete;
  TXqvParallelJob& operator=(const TXqvParallelJob&) = delete;

  int Count() const { return FState->Count; }
  // Runs part k here when no thread has begun it; true when it has ended
  // (here or elsewhere), false while another thread runs it. Never waits.
  bool RunHereUnlessBegun(int k) {
    if (k < 0 || k >= FState->Count) return false;
    return FState->Claim(k) || FState->Status[size_t(k)].load() == kDone;
  }
  // Whether part k has ended (never waits).
  bool Done(int k) const { return k >= 0 && k < FState->Count && FState->Status[size_t(k)].load() == kDone; }

  // Waits until part k has ended; raises again what the part raised.
  void Wait(int k) {
    TState& s = *FState;
    if (k < 0 || k >= s.Count) return;
    if (!s.Claim(k)) {
      std::unique_lock lock(s.Mutex);
      s.Ended.wait(lock, [&] { return s.Status[size_t(k)].load() == kDone; });
    }
    if (std::exception_ptr e = s.Errors[size_t(k)]) std::rethrow_exception(e);
  }

  // Waits for every part (helping with those not begun); then raises again
  // what the part of the lowest index raised, if any did.
  void WaitAll() {
    TState& s = *FState;
    for (int k = s.Next.fetch_add(1); k < s.Count; k = s.Next.fetch_add(1)) s.Claim(k);
    for (int k = 0; k < s.Count; ++k) {
      if (!s.Claim(k)) {
        std::unique_lock lock(s.Mutex);
        s.Ended.wait(lock, [&] { return s.Status[size_t(k)].load() == kDone; });
      }
    }
    // Taken out of the state, which a worker may be the last to let go of.
    for (std::exception_ptr& e : s.Errors)
      if (std::exception_ptr first = std::exchange(e, nullptr)) std::rethrow_exception(first);
  }

 private:
  enum : int { kWaiting = 0, kRunning = 1, kDone = 2, kDropped = 3 };
  struct TState {
    TState(int aCount, std::function<void(int)> aPart)
        : Count(aCount), Part(std::move(aPart)), Status(size_t(aCount)), Errors(size_t(aCount)) {}
    const int Count;
    const std::function<void(int)> Part;
    std::vector<std::atomic<int>> Status;
    std::vector<std::exception_ptr> Errors;  // each written by the thread that ran its part
    std::atomic<int> Next{0};
    std::mutex Mutex;
    std::condition_variable Ended;

    // Runs part k here unless another thread took it first.
    bool Claim(int k) {
      int expected = kWaiting;
      if (!Status[size_t(k)].compare_exchange_strong(expected, kRunning)) return false;
      try {
        Part(k);
      } catch (...) {
        Errors[size_t(k)] = std::current_exception();
      }
      {
        std::lock_guard lock(Mutex);
        Status[size_t(k)].store(kDone);
      }
      Ended.notify_all();
      return true;
    }
  };
  std::shared_ptr<TState> FState;
  bool FWaitAtEnd;
};

// Runs aPart(k) for every k in [0, aCount) and returns when all have ended:
// on the calling thread alone when there is a single part or a single
// thread is allowed, else on up to XqvParallelThreads() threads, the calling
// one among them. What the part of the lowest index raised is raised again
// (the parts after it may or may not have run).
inline void XqvParallelFor(int aCount, const std::function<void(int)>& aPart) {
  if (aCount <= 0) return;
  if (aCount == 1 || XqvParallelThreads() <= 1) {
    for (int k = 0; k < aCount; ++k) aPart(k);
    return;
  }
  TXqvParallelJob job(aCount, aPart);
  job.WaitAll();
}

// Gives aValue back on a thread of its own, which nothing waits for: freeing
// a large structure takes long, and the caller has no more use for it. With
// one thread allowed, or no thread to be had, it is given back here.
template <class T>
void XqvReleaseAside(T aValue) {
  if (XqvParallelThreads() <= 1) return;
  try {
    std::thread([gone = std::move(aValue)]() mutable { [[maybe_unused]] T dropped(std::move(gone)); }).detach();
  } catch (const std::system_error&) {
    // The thread's closure, holding the value, went with the failed start.
  }
}
