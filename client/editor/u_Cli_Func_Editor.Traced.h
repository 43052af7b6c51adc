#pragma once
// The failure convention of the editor API's operations, shared by the units
// that define them: a failure is written to the debug log under the
// operation's trace and raised again.
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_Editor.h"

template <class T, class F>
auto TXqvEditor::TracedLazily(T&& aMakeTrace, F&& aBody) -> decltype(aBody()) {
  try {
    return aBody();
  } catch (const std::exception& e) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(e, aMakeTrace());
    throw;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aMakeTrace());
    throw;
  }
}

template <class F>
auto TXqvEditor::Traced(const QString& aTrace, F&& aBody) -> decltype(aBody()) {
  return TracedLazily([&aTrace] { return aTrace; }, std::forward<F>(aBody));
}
