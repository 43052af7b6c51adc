/*
 * Composes one message from an operation's text and any caught exception; the raising form applies
 * it to the exception in flight.
 */
#include "Xqv.Svr.WrappedErrors.h"

#include "Xqv.SysUtils.h"

QString XqvSvrWrappedMessage(const QString& aMessage, const std::exception_ptr& aError) {
  return Format(QStringLiteral("%s: \"%s - %s\""),
                {aMessage, XqvExceptionMessage(aError), XqvExceptionClassName(aError)});
}

void XqvSvrRaiseWrapped(const QString& aMessage) {
  throw Exception(XqvSvrWrappedMessage(aMessage, std::current_exception()));
}
