#pragma once
// The code generator (build kind "code"): the text files that a code
// template's scripts print from the project data, such as a C header of help
// contexts. It is the script generator base with its own kind and nothing
// more: no HTML is assembled, no build variable added, no outside program
// started, and no written file is deleted at the end.
#include "Xqv.Cli.Generators.Base.Script.h"

// What the running code generator answers (nothing beyond the script family).
class IXqvGenerator_Code : public virtual IXqvGenerator_Script {};

class TXqvGeneratorCode : public TXqvGeneratorBaseScript, public IXqvGenerator_Code {
 public:
  static QString ClassKind() { return QStringLiteral("code"); }
  QString Kind() const override { return ClassKind(); }
};

// Enters TXqvGeneratorCode in the generator registry under "code" (the
// program's start-up calls it before the template catalogue is read).
void RegisterGeneratorCode();
