#pragma once
// The generator of the build kind "pdf": the PDF generator's engine on our
// PDF writer. Each page is recorded into a display list (one display
// document holds the page being drawn and its pictures; a recorder canvas
// is made for each page), replayed into the current PDF page and flushed to
// the file at once, so memory holds only the page being made. In a build of
// many pages on more than one thread, what a page does to the writer (its
// replay, the flush, its destinations and links) runs on a worker in the
// order it was asked for, one page behind the drawing, while the next page
// is laid out and drawn; the writer is then touched by that worker alone
// until the last page is done. The build's
// PDF settings (page layout and mode, viewer preferences, compression, font
// embedding, font fallback, complex-script shaping) and the document
// information are applied before the first page.
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Pdf.Document.h"
#include "Xqv.Cli.Generators.Pdf.h"

class TRVDisplayDocument;
class TRVFontFaces;
class TRVRecorderCanvas;
class TRVShapedTexts;
class TXqvParallelJob;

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

  // The pages whose writing went to a worker (for checks).
  int PagesOnWorker = 0;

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
  void PDFEnginePagesDrawn() override;
  bool PDFEngineCreate() override;
  bool PDFEngineFree() override;
  void PDFEnginePageEnd() override;
  TRVCanvas* PDFEngineGetCanvas() override;
  bool PDFEngineStart() override;
  bool PDFEngineFinish() override;
  void PDFEngineUpdate() override;

  std::unique_ptr<TXqvPDFDocument> FPDFEngine;
  std::unique_ptr<TRVFontFaces> FFaces;
  // The leaders and other texts drawn as text, laid out once for all pages.
  std::unique_ptr<TRVShapedTexts> FTexts;
  std::unique_ptr<TRVDisplayDocument> FMetaFile;
  std::unique_ptr<TRVRecorderCanvas> FCanvas;
  QSize FCanvasSize;
  std::unique_ptr<QFile> FFileStream;
  // The checkpoints by the hash of their names (hash, index in the list).
  std::vector<std::pair<uint32_t, int>> FFirstByName;

 private:
  // What pages do to the writer, in the order asked for. A step may leave
  // warnings (an exception's message, then the warning) for the drawing
  // thread to log.
  struct TWriterSteps {
    std::vector<std::function<void(TWriterSteps&)>> Steps;
    std::vector<std::pair<QString, QString>> Warnings;
  };
  // Runs aStep on the writer now, or, while pages go to a worker, after the
  // steps asked for before it.
  void Post(std::function<void(TWriterSteps&)> aStep);
  // Waits for the worker's steps (raising again what they raised) and logs
  // their warnings; then hands it the steps posted since.
  void LaunchSteps();
  // Waits until every posted step has run.
  void DrainSteps();
  void LogWarnings(TWriterSteps& aSteps);
  // Whether pages go to a worker (decided at the first page drawn).
  bool FOnWorker = false;
  bool FWorkerDecided = false;
  std::unique_ptr<TWriterSteps> FPending, FRunningSteps;
  std::unique_ptr<TXqvParallelJob> FRunning;
  // The faces the worker shapes the pages' texts with, for their clusters.
  std::unique_ptr<TRVFontFaces> FWorkerFaces;
  // The named destinations asked for (the writer's list may lag behind).
  QSet<QByteArray> FDestinationNames;
  // The writer's page size and resolution, read once before any worker.
  int FScreenPpi = 0;
  unsigned FPageWidth = 0, FPageHeight = 0;
  // A device rectangle of the current page from an area at the target
  // resolution.
  TPdfRect PdfRectOf(const QRectF& anArea) const;
};

// Enters TXqvGeneratorPdfSynopse2 in the generator registry under "pdf".
void RegisterGeneratorPdf();
