#pragma once
// What the generators share that hand the template's output to an outside
// help compiler (CHM, Qt Help): their build variables.
#include <QString>

#include "Xqv.Cli.Types.h"

// A build variable of a generator class: caption and description in the
// user-interface language, the language-specific fields, values and extra
// empty.
TXqvTemplateVariableInfo XqvHelpCompilerVariable(const char* anId, const char* aKind, const char* aDefault,
                                                 const char* aCaption, const char* aDescription);

// "KeepTemporaryFiles": the pages and projects the compiler read stay in the
// output folder when it is true.
TXqvTemplateVariableInfo XqvKeepTemporaryFilesVariable();
