#pragma once
// Wrong passwords from the network, counted per peer (the peer key of the
// TCP listener: an IPv4 address or an IPv6 /64 network). After a few free
// attempts each further login from that peer waits, twice as long after
// every failure up to a ceiling; after RefuseAfter failures the peer's logins
// are refused outright for RefusalSeconds, and again after each failure that
// follows. While a peer's login waits or is checked, another one from it is
// refused (parallel connections do not multiply the attempts). An accepted
// login forgets the peer, and so does an hour without a failure.
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

class TXqvSvrLoginThrottle {
 public:
  using TClock = std::chrono::steady_clock;
  using TMillis = std::chrono::milliseconds;

  struct TSettings {
    int FreeAttempts = 3;
    TMillis FirstDelay{1000};
    TMillis MaxDelay{30000};
    int RefuseAfter = 10;
    std::chrono::seconds RefusalTime{15 * 60};
    std::chrono::seconds ForgetAfter{60 * 60};
    int MaxPeers = 10000;  // peers remembered at once (the oldest go first)
  };

  TXqvSvrLoginThrottle() = default;
  explicit TXqvSvrLoginThrottle(const TSettings& aSettings) : FSettings(aSettings) {}

  // The clock and the wait (tests give their own: no test waits for real).
  std::function<TClock::time_point()> Now = [] { return TClock::now(); };
  std::function<void(TMillis)> Sleep;  // null: std::this_thread::sleep_for

  // Before a network login is checked: waits as long as the peer's failures
  // ask, or raises EXqvRoFault ("EXqvLoginRefusedException") when its logins
  // are refused now. Every Admit that returns must be followed by Record,
  // which answers true when this failure starts a refusal.
  void Admit(const QString& aPeer);
  bool Record(const QString& aPeer, bool isAccepted);

  // The wait before the next login of a peer with aFailures failures.
  TMillis DelayAfter(int aFailures) const;
  const TSettings& Settings() const { return FSettings; }

 private:
  struct TPeer {
    int Failures = 0;
    TClock::time_point LastFailure;
    TClock::time_point RefusedUntil;
    bool Busy = false;  // a login of the peer waits or is being checked
  };
  bool IsStale(const TPeer& aPeer, TClock::time_point aNow) const;
  void Forget(TClock::time_point aNow);

  TSettings FSettings;
  std::mutex FLock;
  QHash<QString, TPeer> FPeers;
};

// The class name of a refused login attempt.
inline constexpr const char* kXqvSvrLoginRefused = "EXqvLoginRefusedException";
