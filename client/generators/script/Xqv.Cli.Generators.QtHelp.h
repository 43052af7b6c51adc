#pragma once
// The Qt Help generator (build kind "qthelp"): a Qt help collection (".qhc")
// for Qt Assistant. The template's scripts write the pages, the style sheet,
// the Qt help project and the collection project (".qhcp"); the generator
// remembers the first ".qhcp" written, exports the two icons chosen in the
// build into the library-item folder, runs the configured collection
// generator (qhelpgenerator) on the project with the output file as its
// target, and deletes everything written through the generator unless
// "KeepTemporaryFiles" is set. The collection, the compressed help it
// registers and the icons stay.
#include "Xqv.Cli.Generators.Base.Script.Html.h"

// What the running Qt Help generator answers (nothing beyond the HTML
// family).
class IXqvGenerator_Qthelp : public virtual IXqvGenerator_ScriptHtml {};

class TXqvGeneratorQtHelp : public TXqvGeneratorBaseScriptHtml, public IXqvGenerator_Qthelp {
 public:
  static QString ClassKind() { return QStringLiteral("qthelp"); }
  QString Kind() const override { return ClassKind(); }
  // The HTML script base's variables, then the thirteen of the Qt projects
  // (texts, icons, viewer options, namespace, virtual folder).
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  // Every pooled write; the first ".qhcp" of the run is the project to
  // compile.
  void WriteToFile(const QString& aFileName, const QString& aText) override;
  QString ProjectFile() const { return FProjectFile; }

 protected:
  bool DoBeforeCompile() override;
  bool DoAfterCompile() override;
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override;

 private:
  // The picture of the library item the build variable anId names, written
  // into the library-item folder (replacing an older file that differs).
  void ExportIcon(const QString& anId, const QString& aLabel);

  QString FProjectFile;
};

// Enters TXqvGeneratorQtHelp in the generator registry under "qthelp".
void RegisterGeneratorQtHelp();
