/*
 * Fills build-variable records from literals; the keep-files variable goes through the general
 * helper and starts out as "0".
 */
#include "Xqv.Cli.Generators.HelpCompilers.h"

#include "Xqv.SysUtils.h"

TXqvTemplateVariableInfo XqvHelpCompilerVariable(const char* anId, const char* aKind, const char* aDefault,
                                                 const char* aCaption, const char* aDescription) {
  TXqvTemplateVariableInfo v;
  // Latin-1 decoding turns each byte into one character, so these three arguments must stay within
  // ASCII or Latin-1, not UTF-8.
  v.id = QLatin1String(anId);
  v.kind = QLatin1String(aKind);
  v.default_ = QLatin1String(aDefault);
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

TXqvTemplateVariableInfo XqvKeepTemporaryFilesVariable() {
  return XqvHelpCompilerVariable("KeepTemporaryFiles", "bool", "0", "Keep temporary files",
                                 "Temporary files created to generate the documentation are kept if checked.");
}
