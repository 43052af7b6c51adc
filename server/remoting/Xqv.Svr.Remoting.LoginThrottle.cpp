/*
 * Slows down and then refuses logins from peers that keep failing. Admit runs before the
 * credentials are checked and Record after, and both work on one map of peers guarded by FLock.
 * Only failures create an entry; an accepted login removes it.
 */
#include "Xqv.Svr.Remoting.LoginThrottle.h"

#include <thread>

#include "Xqv.Ro.Server.h"
#include "Xqv.SysUtils.h"

TXqvSvrLoginThrottle::TMillis TXqvSvrLoginThrottle::DelayAfter(int aFailures) const {
  if (aFailures < FSettings.FreeAttempts) return TMillis(0);
  TMillis d = FSettings.FirstDelay;
  // With the default settings 3 failures give 1 s, 4 give 2 s and 7 give 16 s; 8 would give 32 s
  // and is cut to 30 s. Stopping at the ceiling also keeps a large count from overflowing.
  for (int i = FSettings.FreeAttempts; i < aFailures && d < FSettings.MaxDelay; ++i) d *= 2;
  return std::min(d, FSettings.MaxDelay);
}

bool TXqvSvrLoginThrottle::IsStale(const TPeer& aPeer, TClock::time_point aNow) const {
  return !aPeer.Busy && aPeer.RefusedUntil <= aNow && aNow - aPeer.LastFailure >= FSettings.ForgetAfter;
}

void TXqvSvrLoginThrottle::Forget(TClock::time_point aNow) {
  for (auto it = FPeers.begin(); it != FPeers.end();) {
    if (IsStale(*it, aNow))
      it = FPeers.erase(it);
    else
      ++it;
  }
}

void TXqvSvrLoginThrottle::Admit(const QString& aPeer) {
  TMillis wait(0);
  {
    std::lock_guard<std::mutex> g(FLock);
    const TClock::time_point now = Now();
    auto it = FPeers.find(aPeer);
    if (it != FPeers.end() && IsStale(*it, now)) it = FPeers.erase(it);
    if (it == FPeers.end()) return;
    TPeer& p = *it;
    if (p.RefusedUntil > now) {
      // Rounded up, so that 20 seconds left reads as 1 minute and not 0.
      const auto minutes = std::chrono::ceil<std::chrono::minutes>(p.RefusedUntil - now).count();
      throw EXqvRoFault(QString::fromLatin1(kXqvSvrLoginRefused),
                        Format(XqvTr("Too many failed logins from %s. Logins from this address are refused for another %d minutes."),
                               {aPeer, static_cast<int>(minutes)}));
    }
    if (p.Failures < FSettings.FreeAttempts) return;
    if (p.Busy)
      throw EXqvRoFault(QString::fromLatin1(kXqvSvrLoginRefused),
                        Format(XqvTr("Another login from %s is being checked. Please try again in a moment."), {aPeer}));
    // Stays set until Record. A busy entry never becomes stale, so without that call the peer
    // would stay locked out.
    p.Busy = true;
    const auto since = std::chrono::duration_cast<TMillis>(now - p.LastFailure);
    if (since < DelayAfter(p.Failures)) wait = DelayAfter(p.Failures) - since;
  }
  // The wait happens after the lock is released, so other peers can log in meanwhile.
  if (wait.count() <= 0) return;
  if (Sleep)
    Sleep(wait);
  else
    std::this_thread::sleep_for(wait);
}

bool TXqvSvrLoginThrottle::Record(const QString& aPeer, bool isAccepted) {
  std::lock_guard<std::mutex> g(FLock);
  if (isAccepted) {
    FPeers.remove(aPeer);
    return false;
  }
  const TClock::time_point now = Now();
  if (const auto it = FPeers.find(aPeer); it != FPeers.end() && IsStale(*it, now)) FPeers.erase(it);
  if (!FPeers.contains(aPeer) && FPeers.size() >= FSettings.MaxPeers) {
    Forget(now);
    // Still full: the peer whose last failure is oldest goes (never one
    // whose login is under way).
    auto oldest = FPeers.end();
    for (auto it = FPeers.begin(); it != FPeers.end(); ++it)
      if (!it->Busy && (oldest == FPeers.end() || it->LastFailure < oldest->LastFailure)) oldest = it;
    if (oldest != FPeers.end()) FPeers.erase(oldest);
  }
  TPeer& p = FPeers[aPeer];
  p.Busy = false;
  ++p.Failures;
  p.LastFailure = now;
  // The count survives a refusal: by default that lasts 15 minutes and forgetting takes 60, so an
  // 11th failure soon after starts a new refusal.
  if (p.Failures < FSettings.RefuseAfter) return false;
  p.RefusedUntil = now + FSettings.RefusalTime;
  return true;
}
