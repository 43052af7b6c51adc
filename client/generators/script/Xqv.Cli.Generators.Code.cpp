/*
 * Puts the code generator's class in the registry under its kind.
 */
#include "Xqv.Cli.Generators.Code.h"

#include "Xqv.Cli.Types.Generators.h"

void RegisterGeneratorCode() {
  XqvRegisterGeneratorClass(TXqvGeneratorCode::ClassKind(), &TXqvGeneratorClassOf<TXqvGeneratorCode>::Instance());
}
