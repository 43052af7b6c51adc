#pragma once
// The HTML website generator (build kind "html"): a static site written by
// the template's scripts from the topic pieces and the CSS that the HTML
// script base prepares. It adds its kind, its registration and one warning:
// an output file named like a topic's help id.
#include "Xqv.Cli.Generators.Base.Script.Html.h"

class TXqvGeneratorHtml : public TXqvGeneratorBaseScriptHtml, public IXqvGenerator_Html {
 public:
  static QString ClassKind() { return QStringLiteral("html"); }
  QString Kind() const override { return ClassKind(); }
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
    TXqvGeneratorBaseScriptHtml::AddCustomVariables(aVariableList);
  }

 protected:
  bool DoBeforeCompile() override;
  bool DoNamesPagesAsTopicLinks() const override { return true; }
};

// Enters TXqvGeneratorHtml in the generator registry under "html".
void RegisterGeneratorHtml();
