#include "Xqv.Cli.Termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iterator>

namespace {

constexpr int WatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read anywhere: only a lock-free atomic and a
// descriptor number are shared with it. The signal is taken by exchange, so
// two requests that arrive together (on two threads, or one interrupting the
// other's handler) are still a first and a second.
std::atomic<int> TerminationSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "used in signal handlers");
volatile std::sig_atomic_t WakeWriteFd = -1;
int WakeReadFd = -1;
struct sigaction PreviousHandlers[std::size(WatchedSignals)];
bool WatchActive = false;

struct sigaction PreviousAlarmHandler;

// Ends the process by aSignal's default action (so that whoever sent it sees
// the program end by it), whatever the thread's signal mask.
void EndBySignal(int aSignal) {
  ::signal(aSignal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, aSignal);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(aSignal);
  ::_exit(128 + aSignal);
}

extern "C" void XqvOnTerminationSignal(int aSignal) {
  // Asked again while the first request is handled: end now.
  if (TerminationSignal.exchange(aSignal) != 0) EndBySignal(aSignal);
  const int fd = WakeWriteFd;
  if (fd >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
  }
  // A run that does not come to its end in time is stuck (in a call that
  // waits for ever, say) and would otherwise need a second request.
  ::alarm(XqvCliTerminationGraceSeconds);
}

// The request was made and is the reason the run ends: its exit code, as a
// run that could stop on its own gives it (the temporary folders it leaves
// are removed by the next start).
extern "C" void XqvOnTerminationGraceOver(int) {
  if (TerminationSignal.load() != 0) ::_exit(XqvCliExitCodeTerminated);
}

class TTerminationToken : public IXqvServiceCancellationToken {
 public:
  void Cancel() override { FToken.Cancel(); }
  bool IsCanceled() const override { return TerminationSignal != 0 || FToken.IsCanceled(); }
  void RaiseIfCanceled(bool doRaiseOnlyOnce) override {
    if (TerminationSignal != 0) FToken.Cancel();
    FToken.RaiseIfCanceled(doRaiseOnlyOnce);
  }
  void Reset() override { FToken.Reset(); }

 private:
  TXqvCancellationToken FToken;
};

}  // namespace

TXqvCliTerminationWatch::TXqvCliTerminationWatch() {
  TerminationSignal.store(0);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    WakeReadFd = fds[0];
    WakeWriteFd = fds[1];
  }
  struct sigaction sa {};
  sa.sa_handler = XqvOnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  // No SA_RESTART: a blocking wait (the key prompt) returns so that it can
  // look at the request.
  for (size_t i = 0; i < std::size(WatchedSignals); ++i) ::sigaction(WatchedSignals[i], &sa, &PreviousHandlers[i]);
  struct sigaction grace {};
  grace.sa_handler = XqvOnTerminationGraceOver;
  sigemptyset(&grace.sa_mask);
  ::sigaction(SIGALRM, &grace, &PreviousAlarmHandler);
  WatchActive = true;
}

TXqvCliTerminationWatch::~TXqvCliTerminationWatch() {
  if (!WatchActive) return;
  for (size_t i = 0; i < std::size(WatchedSignals); ++i) ::sigaction(WatchedSignals[i], &PreviousHandlers[i], nullptr);
  // After a request the grace still runs for the rest of the way out.
  if (TerminationSignal == 0) ::sigaction(SIGALRM, &PreviousAlarmHandler, nullptr);
  WatchActive = false;
  const int writeFd = WakeWriteFd;
  WakeWriteFd = -1;
  if (writeFd >= 0) ::close(writeFd);
  if (WakeReadFd >= 0) ::close(WakeReadFd);
  WakeReadFd = -1;
}

int XqvCliTerminationSignal() { return TerminationSignal; }

int XqvCliTerminationWakeDescriptor() { return WakeReadFd; }

std::shared_ptr<IXqvServiceCancellationToken> XqvCliNewTerminationToken() {
  return std::make_shared<TTerminationToken>();
}
