#pragma once
// Runs the body of a public operation: a failure is logged with the
// operation's trace text ("Class.Method(...)") and raised again.
#include <QString>

#include <exception>

#include "Xqv.Services.DebugLogging.h"

template <class F>
auto XqvCodeEditorsTraced(IXqvServiceDebugLogging* aLog, const QString& aTrace, F&& aBody) -> decltype(aBody()) {
  try {
    return aBody();
  } catch (const std::exception& e) {
    if (aLog) aLog->LogException(e, aTrace);
    throw;
  }
}
