#pragma once
// What the build-action types share: the guard that turns a failure of the
// action's own work into one error line of the generator's log, and the
// reading of a content value with the action's default.
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.Types.BuildActions.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace xqv::buildactions {

inline QString Text(const TXqvBuildActionContent& aContent, const char* aProperty, const QString& aDefault = {}) {
  return BuildActionValueAsString(aContent.GetValue(QLatin1String(aProperty), aDefault));
}
// A Boolean value: "true" in any letter case or "1" is true, other text
// false; an absent value gives the default.
inline bool Flag(const TXqvBuildActionContent& aContent, const char* aProperty, bool aDefault) {
  const QVariant v = aContent.GetValue(QLatin1String(aProperty));
  if (!v.isValid() || v.isNull()) return aDefault;
  return BuildActionValueAsBoolean(v);
}

// Runs the action's work; an exception from it (other than the generation's
// cancellation) becomes the line "<aMessage>: "<exception message>"" (error)
// and false.
inline bool Guarded(IXqvGenerator* aGenerator, const QString& aMessage, const std::function<bool()>& aWork) {
  try {
    return aWork();
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    aGenerator->Log(Format(QStringLiteral("%s: \"%s\""), {aMessage, XqvExceptionMessage(std::current_exception())}),
                    TXqvGeneratorLogType::ltError);
    return false;
  }
}

// The outer trace of an action: any exception outside the guarded work is
// logged with the class name and raised again.
inline bool Traced(const std::shared_ptr<IXqvServiceDebugLogging>& aLog, const char* aClassName,
                   const std::function<bool()>& aRun) {
  try {
    return aRun();
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    if (aLog) aLog->LogException(QLatin1String(aClassName) + QStringLiteral(".RunAction(OBJECT)"));
    throw;
  }
}

}  // namespace xqv::buildactions
