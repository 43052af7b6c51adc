/*
 * Hands a function from any thread to the application object's thread through Qt's event queue,
 * either without waiting or with a blocking wait. One mutex and one condition variable serve the
 * waiting callers, and each caller tests its own task record. The queued lambdas hold a shared_ptr
 * to the hand-over, so it has to be owned by one, which the factory ensures.
 */
#include "Xqv.Cli.Remoting.MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

struct TXqvCliMainThreadHandOver::TTask {
  std::function<void()> Work;
  bool Done = false;
  bool Ran = false;
};

std::shared_ptr<TXqvCliMainThreadHandOver> TXqvCliMainThreadHandOver::Create() {
  return std::shared_ptr<TXqvCliMainThreadHandOver>(new TXqvCliMainThreadHandOver());
}

bool TXqvCliMainThreadHandOver::IsMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

bool TXqvCliMainThreadHandOver::Cancelled() const {
  std::lock_guard<std::mutex> g(FLock);
  return FCancelled;
}

// The flag is set under the same lock that Run holds while it tests its wait condition, so a
// waiter can't miss the wake-up. Nothing resets it: a cancelled hand-over stays cancelled.
void TXqvCliMainThreadHandOver::Cancel() {
  std::lock_guard<std::mutex> g(FLock);
  FCancelled = true;
  FCond.notify_all();
}

bool TXqvCliMainThreadHandOver::Post(std::function<void()> aWork) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || Cancelled()) return false;
  std::shared_ptr<TXqvCliMainThreadHandOver> self = shared_from_this();
  return QMetaObject::invokeMethod(
      app,
      [self, work = std::move(aWork)] {
        if (self->Cancelled()) return;
        try {
          work();
        } catch (...) {
          // Nothing may leave through the event loop.
        }
      },
      Qt::QueuedConnection);
}

bool TXqvCliMainThreadHandOver::Run(std::function<void()> aWork) {
  if (Cancelled()) return false;
  if (IsMainThread()) {
    aWork();
    return true;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Shared with the queued lambda, because Cancel can let this caller leave while the lambda is
  // still queued.
  auto task = std::make_shared<TTask>();
  task->Work = std::move(aWork);
  std::shared_ptr<TXqvCliMainThreadHandOver> self = shared_from_this();
  const bool posted = QMetaObject::invokeMethod(
      app,
      [self, task] {
        // Checked here, on the main thread: after a Cancel made there,
        // nothing of the hand-over runs any more.
        bool ran = false;
        if (!self->Cancelled()) {
          ran = true;
          try {
            task->Work();
          } catch (...) {
            // Nothing may leave through the event loop.
          }
        }
        // Releases what the work captured here on the main thread, before the waiting caller
        // wakes.
        task->Work = nullptr;
        std::lock_guard<std::mutex> g(self->FLock);
        task->Done = true;
        task->Ran = ran;
        self->FCond.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) return false;
  std::unique_lock<std::mutex> g(FLock);
  FCond.wait(g, [&] { return task->Done || FCancelled; });
  return task->Ran;
}
