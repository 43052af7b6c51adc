#pragma once
// The wrapped error form of the server: a general exception whose message is
// the operation's own text, a colon and a blank, then the caught failure's
// message and class name joined by " - " in double quotes
// ("An error occurred while trying to close the project: "disk full - EInOutError"").
#include <QString>

#include <exception>

// The composed message for aError.
QString XqvSvrWrappedMessage(const QString& aMessage, const std::exception_ptr& aError);
// Raises Exception with the composed message of the exception being handled
// (call inside a catch block).
[[noreturn]] void XqvSvrRaiseWrapped(const QString& aMessage);
