#include "Xqv.Cli.Services.BuildActions.RunProgram.h"

#include <optional>

#include "Xqv.Cli.Services.BuildActions.Support.h"
#include "Xqv.Di.h"
#include "Xqv.Services.ProcessExecution.h"
#include "Xqv.Services.Settings.h"

using namespace xqv::buildactions;

TXqvCliServiceBuildActionsRunProgram::TXqvCliServiceBuildActionsRunProgram()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

namespace {

// The expected exit code; none (no check) for an empty text, a text that is
// no integer, and the value that stands for "no integer".
std::optional<qint64> ExpectedCode(const QString& aText) {
  bool ok = false;
  const qint64 v = aText.trimmed().toLongLong(&ok);
  if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max() || v == -2147483647)
    return std::nullopt;
  return v;
}

}  // namespace

bool TXqvCliServiceBuildActionsRunProgram::RunAction(const TXqvBuildActionContent& aActionContent,
                                                     IXqvGenerator* aGenerator) {
  return Traced(FSvcDebugLogging, "TXqvCliServiceBuildActionsRunProgram", [&] {
    QString workingDir = Text(aActionContent, "WorkingDirectory");
    const QString fileName = Text(aActionContent, "FileName");
    const QString arguments = Text(aActionContent, "Arguments");
    const std::optional<qint64> expected = ExpectedCode(Text(aActionContent, "OkReturnCode"));
    if (XqvTrimBlanksAndControls(workingDir).isEmpty()) workingDir = aGenerator->GetOutputPath();
    quint32 exitCode = 0;
    QString output;
    const bool ran = Guarded(aGenerator, XqvTr("An error occurred while running this program"), [&] {
      const auto process = xqv::di::GlobalContainer().Resolve<IXqvServiceProcessExecution>();
      TXqvProcessExecutionOption options;
      options.ShowWindow = Flag(aActionContent, "ShowWindow", true);
      options.TimeOut = -1;
      process->SetOptions(options);
      exitCode = process->RunProcess(workingDir, fileName, arguments, output);
      return true;
    });
    if (!ran) return false;
    // The exit code is unsigned, so an expected code below zero never matches.
    const bool ok = !expected || (*expected >= 0 && qint64(exitCode) == *expected);
    if (!output.isEmpty()) aGenerator->Log(output, ok ? TXqvGeneratorLogType::ltInfo : TXqvGeneratorLogType::ltError);
    return ok;
  });
}

void RegisterServiceBuildActionsRunProgram(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceBuildActionsRunProgram, TXqvCliServiceBuildActionsRunProgram>();
}
