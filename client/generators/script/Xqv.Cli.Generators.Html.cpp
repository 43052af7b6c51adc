/*
 * Checks the output name against the topics' help ids before the base class prepares the build.
 */
#include "Xqv.Cli.Generators.Html.h"

#include <QFileInfo>

#include "Xqv.Cli.Types.Generators.h"
#include "u_Cli_Func_Topics.h"

bool TXqvGeneratorHtml::DoBeforeCompile() {
  // Only the last suffix is dropped: "guide.v2.html" is looked up as "guide.v2".
  const QString name = QFileInfo(GetFileName()).completeBaseName();
  // A match only logs; the base class alone decides the result.
  if (!name.isEmpty() && XqvTopicsEx && !XqvTopicsEx->FindTopicWithHelpId(name).isEmpty())
    Log(XqvTr("The output file name is the same as one of the topics' help id: this could cause problems."),
        TXqvGeneratorLogType::ltWarning);
  return TXqvGeneratorBaseScriptHtml::DoBeforeCompile();
}

void RegisterGeneratorHtml() {
  XqvRegisterGeneratorClass(TXqvGeneratorHtml::ClassKind(), &TXqvGeneratorClassOf<TXqvGeneratorHtml>::Instance());
}
