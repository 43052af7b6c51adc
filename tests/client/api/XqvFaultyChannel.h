#pragma once
// The in-process channel of a data connection with a fault: the FailAt-th
// call of FailOperation (every call for 0) is answered by an exception, as a
// refusing server does. Calls counts every operation by name.
#include <QHash>
#include <QString>

#include "Xqv.Cli.Remoting.DllChannel.h"
#include "Xqv.Ro.Message.h"

class TXqvFaultyChannel : public IXqvRoTransportChannel {
 public:
  explicit TXqvFaultyChannel(TXqvCliRemotingDllChannel& aInner) : FInner(aInner) {}
  QByteArray Dispatch(const QByteArray& aRequest) override {
    const TXqvRoMessage request = XqvRoDecodeMessage(aRequest);
    const int n = ++Calls[request.MessageName];
    if (request.MessageName == FailOperation && (FailAt == 0 || n == FailAt))
      return XqvRoEncodeMessage(
          XqvRoMakeException(request, QStringLiteral("EXqvServerException"), QStringLiteral("refused by the test")));
    return FInner.Dispatch(aRequest);
  }
  QHash<QString, int> Calls;
  QString FailOperation;
  int FailAt = 0;

 private:
  TXqvCliRemotingDllChannel& FInner;
};
