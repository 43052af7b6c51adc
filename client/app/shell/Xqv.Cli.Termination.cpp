#include "Xqv.Cli.Termination.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iterator>

namespace {

constexpr int WatchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler, read anywhere: only a sig_atomic_t and a
// descriptor number are shared with it.
volatile std::sig_atomic_t TerminationSignal = 0;
volatile std::sig_atomic_t WakeWriteFd = -1;
int WakeReadFd = -1;
struct sigaction PreviousHandlers[std::size(WatchedSignals)];
bool WatchActive = false;

extern "C" void XqvOnTerminationSignal(int aSignal) {
  if (TerminationSignal != 0) {
    // Asked again while the first request is handled: end now.
    ::signal(aSignal, SIG_DFL);
    ::raise(aSignal);
    return;
  }
  TerminationSignal = aSignal;
  const int fd = WakeWriteFd;
  if (fd >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd, &c, 1);
  }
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
  TerminationSignal = 0;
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
  WatchActive = true;
}

TXqvCliTerminationWatch::~TXqvCliTerminationWatch() {
  if (!WatchActive) return;
  for (size_t i = 0; i < std::size(WatchedSignals); ++i) ::sigaction(WatchedSignals[i], &PreviousHandlers[i], nullptr);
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
