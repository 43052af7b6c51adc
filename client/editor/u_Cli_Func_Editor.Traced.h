#pragma once
// The failure convention of the editor API's operations, shared by the units
// that define them: a failure is written to the debug log under the
// operation's trace and raised again.
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_Editor.h"

template <class F>
auto TXqvEditor::Traced(const QString& aTrace, F&& aBody) -> decltype(aBody()) {
  try {
    return aBody();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, aTrace);
    throw;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
    throw;
  }
}
