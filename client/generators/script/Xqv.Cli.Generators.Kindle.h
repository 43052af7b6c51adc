#pragma once
// The Kindle generator (build kind "mobi"): the ePub generator whose pages
// go straight into the output folder and whose packing step runs the Kindle
// converter set in the options ("KindleGen") on the package document
// "content.opf" there, instead of writing a zip container. The converter is
// an outside program: without one configured the generation fails with the
// "not found" message, and with "KeepTemporaryFiles" the output folder keeps
// the book's sources (an expanded ePub) for a converter of the user's own.
#include "Xqv.Cli.Generators.Epub.h"

// What the running Kindle generator answers (an ePub-family generator).
class IXqvGenerator_Kindle : public virtual IXqvGenerator_Epub {};

class TXqvGeneratorKindle : public TXqvGeneratorEPub, public virtual IXqvGenerator_Kindle {
 public:
  static QString ClassKind() { return QStringLiteral("mobi"); }
  QString Kind() const override { return ClassKind(); }
  // The ePub variables, then "MobiCompressionLvl" (three captions of the UI
  // language, in this order).
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);
  // The output folder itself.
  QString GetHtmlExportPath() override;
  // Runs the converter; true only when it reports success (exit code 0 or
  // 1) and the book exists, newly written, under the output file's path.
  bool PackageFiles() override;

  // The converter's arguments for the output folder (with its trailing
  // "/"), the output file, the build's compression caption and the UI's
  // primary language id.
  static QStringList KindleGenArguments(const QString& anOutputPath, const QString& anOutputFile,
                                        const QString& aCompression, int aLangId);
};

// Enters TXqvGeneratorKindle in the generator registry under "mobi".
void RegisterGeneratorKindle();
