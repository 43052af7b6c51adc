#pragma once
// Runs work of another thread on the main thread (the thread of the
// application object) and waits for it: the synchronous hand-over through
// which the channel's events and the server's events reach the program.
//
// A hand-over can be given up (Cancel): every wait on it returns at once and
// work not yet started is dropped, so a thread that waits can never hold up
// the main thread once that is tearing the connection down. Work that runs
// on the main thread checks the cancellation there, so it never runs after
// Cancel returned on the main thread.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class TXqvCliMainThreadHandOver : public std::enable_shared_from_this<TXqvCliMainThreadHandOver> {
 public:
  static std::shared_ptr<TXqvCliMainThreadHandOver> Create();
  // Runs aWork on the main thread and waits until it has run (at once when
  // called on the main thread). False when it did not run: the hand-over was
  // given up, or there is no application object to run it.
  bool Run(std::function<void()> aWork);
  // Posts aWork to the main thread without waiting (dropped when given up).
  bool Post(std::function<void()> aWork);
  void Cancel();
  bool Cancelled() const;

  static bool IsMainThread();

 private:
  TXqvCliMainThreadHandOver() = default;
  struct TTask;
  mutable std::mutex FLock;
  std::condition_variable FCond;
  bool FCancelled = false;
};
