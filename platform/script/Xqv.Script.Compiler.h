#pragma once
// The compiler: tokens to a resolved node tree in a ProgramData.
#include "Xqv.Script.Core.h"

namespace xqvs {

struct CompileInput {
  QString source;
  QString scriptName;
  QString scriptPath;
  const std::vector<std::unique_ptr<UnitDecl>>* units = nullptr;
  TXqvScriptLimits limits;
};

void CompileProgram(const CompileInput& aIn, ProgramData& aOut);

// The runtime library: declarations of the built-in unit (Pascal headings
// and their native handlers) and the Pascal source of its classes.
void DeclareRuntime(UnitDecl& aUnit);

}  // namespace xqvs
