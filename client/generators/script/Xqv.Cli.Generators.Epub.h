#pragma once
// The ePub generator (build kind "epub"): the template's scripts write the
// book's files into the output folder ("mimetype", META-INF, and the pages,
// style sheet and package documents under "OEBPS/"); the generator makes the
// topic HTML fit for XHTML (anchors with "id", "&nbsp;" as the character,
// the writer's XHTML form), makes the cover picture a JPEG, and at the end
// packs the output folder into the book: "mimetype" first and stored, every
// other file deflated under its path relative to the output folder. The
// book is written beside the output file and put in its place only when it
// is complete, so a failed or cancelled run leaves an earlier book as it
// was. The intermediate files are then deleted unless the build keeps them.
#include <memory>

#include "Xqv.Cli.Generators.Base.Script.Html.h"

class IXqvCliServiceGraphics;
struct TRVZipCommonFileHeader;

class TXqvGeneratorEPub : public TXqvGeneratorBaseScriptHtml, public virtual IXqvGenerator_Epub {
 public:
  TXqvGeneratorEPub();
  ~TXqvGeneratorEPub() override;

  static QString ClassKind() { return QStringLiteral("epub"); }
  QString Kind() const override { return ClassKind(); }
  // The HTML script base's variables ("NormalStyleExport" defaulting to
  // "0", "FontSizeAsPercent" to "1"), then "KeepTemporaryFiles", "BookId"
  // and "CoverPicture".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);
  // The output folder followed by "OEBPS/".
  QString GetHtmlExportPath() override;
  // Packs the output folder into the output file; false (logged) when it
  // cannot.
  virtual bool PackageFiles();

 protected:
  bool DoBeforeCompile() override;
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override;
  bool DoRunBuildActions(int aWhen) override;
  // Every anchor start tag of the piece gets its first "name" attribute as
  // "id" (XHTML anchors are ids).
  void AppendHtmlPiece(const QString& aKey, const QString& aHtml) override;
  void DoBeforeHtmlSplit() override;
  void DoAfterHtmlSplit() override;

  // Whether the run had succeeded up to the finalization (its post-build
  // actions ran and reported success).
  bool RunSucceededSoFar() const { return FRunSucceeded; }

  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  int FCompressionProcessedFileCount = 0;
  int FCompressionTotalFileCount = 0;

 private:
  void GenerateCoverPicture();
  void OnZipProgress(const TRVZipCommonFileHeader& aHeader, int64_t aPosition);
  void AddGeneratedFile(const QString& aPath);

  bool FRunSucceeded = false;
  bool FSavedSplitNbsp = false;
};

// aHtml with the first " name=" (letter case ignored, outside quoted
// values) of every "<a" start tag written " id="; a tag that already has an
// id keeps its name.
QString XqvAnchorNamesAsIds(const QString& aHtml);

// Enters TXqvGeneratorEPub in the generator registry under "epub".
void RegisterGeneratorEPub();
