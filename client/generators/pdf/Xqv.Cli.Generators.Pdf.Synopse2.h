#pragma once
// The generator of the build kind "pdf": the PDF generator's engine on our
// PDF writer. Each page is recorded into a display list (one display
// document holds the page being drawn and its pictures; a recorder canvas
// is made for each page), replayed into the current PDF page and flushed to
// the file at once, so memory holds only the page being made. The build's
// PDF settings (page layout and mode, viewer preferences, compression, font
// embedding, font fallback, complex-script shaping) and the document
// information are applied before the first page.
#include <QFile>
#include <QHash>
#include <QSize>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Pdf.Document.h"
#include "Xqv.Cli.Generators.Pdf.h"

class TRVDisplayDocument;
class TRVFontFaces;
class TRVRecorderCanvas;

// The writer's document as the generator uses it (its named destinations,
// its page canvas).
class TXqvPDFDocument : public TPdfDocument {
 public:
  using TPdfDocument::TPdfDocument;
};

class TXqvGeneratorPdfSynopse2 : public TXqvGeneratorPdf {
 public:
  TXqvGeneratorPdfSynopse2();
  ~TXqvGeneratorPdfSynopse2() override;

  // The PDF variables, then "FontFallBackName" and "UseUniscribe".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);
  // The user's message for a writer's refusal of a font size or character
  // spacing (aWriterMessage names the operation); empty for other errors.
  static QString WriterErrorMessage(const QString& aWriterMessage);

 protected:
  void PDFEngineAddBookmark(TXqvGeneratorCheckPoint& aCheckpoint) override;
  void PDFEngineAddLinkToCheckpoint(const QRectF& anArea, int aPageNumber, double aPageTop,
                                    const QString& aCheckpointName) override;
  void PDFEngineAddLinkToInternet(const QRectF& anArea, const QString& anUri) override;
  void PDFEngineNewPage() override;
  void PDFEngineAddOutline(TXqvGeneratorCheckPoint& aCheckpoint, const QString& aTitle, int aParentIndexInToc,
                           int aPageNumber, double aPageTop) override;
  void PDFEngineAddOutlineUrl(TXqvGeneratorCheckPoint& aCheckpoint, const QString& aTitle, int aParentIndexInToc,
                              const QString& anUrl) override;
  void PDFEngineAttachFile(const QString& aFilePath) override;
  bool PDFEngineCreate() override;
  bool PDFEngineFree() override;
  void PDFEnginePageEnd() override;
  TRVCanvas* PDFEngineGetCanvas() override;
  bool PDFEngineStart() override;
  bool PDFEngineFinish() override;
  void PDFEngineUpdate() override;

  std::unique_ptr<TXqvPDFDocument> FPDFEngine;
  std::unique_ptr<TRVFontFaces> FFaces;
  std::unique_ptr<TRVDisplayDocument> FMetaFile;
  std::unique_ptr<TRVRecorderCanvas> FCanvas;
  QSize FCanvasSize;
  std::unique_ptr<QFile> FFileStream;
  // The checkpoints by the hash of their names (hash, index in the list).
  std::vector<std::pair<uint32_t, int>> FFirstByName;

 private:
  // A device rectangle of the current page from an area at the target
  // resolution.
  TPdfRect PdfRectOf(const QRectF& anArea) const;
};

// Enters TXqvGeneratorPdfSynopse2 in the generator registry under "pdf".
void RegisterGeneratorPdf();
