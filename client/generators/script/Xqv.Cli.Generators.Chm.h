#pragma once
// The CHM generator (build kind "chm"): compiled HTML help. The template's
// scripts write the pages, the style sheet and the HTML Help project with its
// contents and index into the output folder; the generator remembers the
// first ".hhp" written, runs the configured CHM compiler on it after the
// scripts and judges the run, then deletes everything written through the
// generator unless "KeepTemporaryFiles" is set, so that the compiled file
// stays.
//
// Two compilers are understood. Microsoft's hhc (a program named "hhc" or
// "hhc.exe") runs in its own folder and succeeds with exit code 1, or with
// another code when its only errors are HHC5003 ones. Any other program is
// taken for Free Pascal's chmcmd, which resolves the project's "Compiled
// file" against its working folder, exits 0 when it cannot find its project
// and leaves an empty file after a crash: it runs in the project file's
// folder and succeeds only with exit code 0 and a non-empty compiled file
// written during the run; after a failed run the compiled file it left is
// removed (an older one it did not touch stays).
//
// An output file name with characters outside printable ASCII is compiled
// under a temporary ASCII name in the output folder (the template names its
// project files after it) and the compiled file is renamed to the output
// file afterwards.
#include "Xqv.Cli.Generators.Base.Script.Html.h"

// Whether aCompilerPath names Microsoft's HTML Help compiler.
bool XqvIsHhcCompiler(const QString& aCompilerPath);

// The judgement of an hhc output after an exit code other than 1: false
// when no HHC5003 error is reported; otherwise those errors are removed from
// anOutput and the answer is whether no other error is left.
bool XqvCheckHhcOutput(QString& anOutput);

// The "Compiled file" of the [OPTIONS] section of an HTML Help project, as
// an absolute path (a relative one lies in the project's folder); the
// project's name with ".chm" when it names none; empty when the project
// cannot be read.
QString XqvHhpCompiledFile(const QString& aProjectFile);

class TXqvGeneratorChm : public TXqvGeneratorBaseScriptHtml, public IXqvGenerator_Chm {
 public:
  static QString ClassKind() { return QStringLiteral("chm"); }
  QString Kind() const override { return ClassKind(); }
  // The HTML script base's variables, then "KeepTemporaryFiles" and
  // "SaveImgSizeAsInches".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  // Every pooled write; the first ".hhp" of the run is the project to
  // compile, and its ".log" is listed with the generated files.
  void WriteToFile(const QString& aFileName, const QString& aText) override;
  QString ProjectFile() const { return FProjectFile_Hhp; }

 protected:
  bool DoBeforeCompile() override;
  bool DoAfterCompile() override;
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override;

 private:
  // The pooled files closed, the compiler run on the project and judged.
  bool CompileProject();
  bool RunCompiler(const QString& aCompiler);

  QString FProjectFile_Hhp;
  // The temporary ASCII name the template sees as its output file while the
  // output's own name holds other characters; empty otherwise.
  QString FCompiledUnderName;
};

// Enters TXqvGeneratorChm in the generator registry under "chm".
void RegisterGeneratorChm();
