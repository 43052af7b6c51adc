#pragma once
// The Word generator (build kind "word"): the report document paginated
// once (so that the table of contents shows page numbers), saved as DOCX or,
// with "GenerateRTFFormat", as RTF with the template's headers and footers,
// then signed and encrypted when the build asks for it.
//
// The file is written under a temporary name beside the output; signing and
// encryption each read one temporary file and write the next; the last one
// takes the output name. A failed save leaves what was under the output
// name as it was; after a failed signing or encryption the file as it stood
// before that step takes the output name. No temporary file remains.
#include "Xqv.Cli.Generators.Base.Report.h"
#include "Xqv.Cli.Types.h"

class TXqvGeneratorWord : public TXqvGeneratorBaseReport, public IXqvGenerator_Word {
 public:
  TXqvGeneratorWord();

  static QString ClassKind() { return QStringLiteral("word"); }
  QString Kind() const override { return ClassKind(); }
  // The report variables, then "CountersAsText" and "GenerateRTFFormat".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  // What the build's settings give the signing service: "WordSignCommitment"
  // 1 created and approved, 2 approved, 3 created; false for 0 (none) and
  // any other value.
  static bool CommitmentTypeOf(int aStoredValue, TXqvOfficeSignCommitmentType& aType);

 protected:
  bool DoFinishReport() override;
  // Sign (encrypt) aInput into aOutput when the build asks for it; false
  // when it did not (aOutput then not written) because it is switched off
  // (aSkipped) or failed (aError says why).
  virtual bool DoSignDocument(const QString& anInput, const QString& anOutput, bool& aSkipped, QString& anError);
  virtual bool DoEncryptDocument(const QString& anInput, const QString& anOutput, bool& aSkipped, QString& anError);

 private:
  bool SaveDocument(const QString& aFileName);
  QString GenerationErrorLine(const QString& aReason) const;
};

// Enters TXqvGeneratorWord in the generator registry under "word".
void RegisterGeneratorWord();
