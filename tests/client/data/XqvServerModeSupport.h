#pragma once
// What the server-mode tests share: a network user's line of the user file,
// waiting with the event loop running, a login dialog that answers in turn,
// and a form that records the program's private messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <deque>
#include <functional>
#include <optional>

#include "Xqv.Cli.Forms.ServerLogin.Intf.h"
#include "Xqv.Utils.h"
#include "XqvTestSupport.h"

namespace xqvtest {

// A user line as "name:salt:iterations:hash", hashed by openssl.
inline QString UserLine(const QString& aName, const QString& aPassword, const QString& aHexSalt, int anIterations = 100000) {
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      QStringLiteral("openssl"),
      {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"), QStringLiteral("-kdfopt"),
       QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"), QStringLiteral("pass:") + aPassword,
       QStringLiteral("-kdfopt"), QStringLiteral("hexsalt:") + aHexSalt, QStringLiteral("-kdfopt"),
       QStringLiteral("iter:%1").arg(anIterations), QStringLiteral("PBKDF2")});
  EXPECT_EQ(r.exitCode, 0) << r.err.constData();
  const QString hash = QString::fromLatin1(r.out.trimmed()).remove(QLatin1Char(':')).toLower();
  return QStringLiteral("%1:%2:%3:%4").arg(aName, aHexSalt).arg(anIterations).arg(hash);
}

// Runs the event loop until aDone (false when aMs passed first).
inline bool WaitFor(const std::function<bool()>& aDone, int aMs = 10000) {
  QElapsedTimer t;
  t.start();
  while (!aDone()) {
    if (t.elapsed() > aMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  return true;
}
inline void Pump(int aMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < aMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The login dialog: records how it was asked and answers in turn (nothing
// left, or an empty answer: cancelled).
struct TStubServerLogin : IXqvCliFormServerLogin {
  struct Asked {
    QString User, Password;
    bool Error;
  };
  QList<Asked> Calls;
  std::deque<std::optional<std::pair<QString, QString>>> Answers;
  bool Login(QString& aUserName, QString& aPassword, bool isError) override {
    Calls << Asked{aUserName, aPassword, isError};
    if (Answers.empty()) return false;
    const auto a = Answers.front();
    Answers.pop_front();
    if (!a) return false;
    aUserName = a->first;
    aPassword = a->second;
    return true;
  }
};

struct TRecordingForm : IXqvBroadcastReceiver {
  QList<std::pair<unsigned, quintptr>> Messages;
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr) override { Messages << std::pair{aMsg, aWParam}; }
};

}  // namespace xqvtest
