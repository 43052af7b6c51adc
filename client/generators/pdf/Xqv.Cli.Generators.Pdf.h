#pragma once
// The PDF generator: the report document paginated (twice when the table of
// contents shows page numbers), then every page drawn with its header and
// footer onto the canvas of a PDF engine, which also tells where the page's
// checkpoints and links are; named destinations and links are added page by
// page, the outline and the build assets flagged "attachtodoc" follow, then
// encryption and signing.
//
// The class writes no PDF itself: every PDF operation is one of the
// PDFEngine... hooks, empty here; the generator registered for "pdf"
// implements them on our PDF writer.
//
// The engine writes into a hidden temporary file beside the output, which
// takes the output name only once complete; encryption and signing each
// read one temporary file and write the next. A failed run leaves what was
// under the output name untouched; after a failed encryption or signing the
// file as it stood before that step takes the output name. No temporary file
// remains.
#include <QHash>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

#include "Xqv.Cli.Generators.Base.Report.h"

class TRVCanvas;
class TRVReportHelper;

struct TXqvGeneratorPdfLinkToCheckpoint {
  QRectF Area;  // device pixels of the page drawing at the target resolution
  QString CheckpointName;
  int PageIndex = 0;
};

struct TXqvGeneratorPdfLinkToInternet {
  QRectF Area;
  int PageIndex = 0;
  QString URI;
};

class TXqvGeneratorPdf : public TXqvGeneratorBaseReport, public IXqvGenerator_Pdf {
 public:
  TXqvGeneratorPdf();
  ~TXqvGeneratorPdf() override;

  static QString ClassKind() { return QStringLiteral("pdf"); }
  QString Kind() const override { return ClassKind(); }
  // The report variables, then "DoNotGenerateBkm".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);
  // Topics per part of the document (100 unless set; 0 hands it over whole).
  using TXqvGeneratorBaseReport::SetTopicBatchSize;
  using TXqvGeneratorBaseReport::TopicBatchSize;


 protected:
  bool DoBeforeCompile() override;
  bool DoFinishReport() override;
  void DoOnDrawCheckpoints(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, int aX, int aY) override;
  void DoOnDrawHyperLinks(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, const QRect& aRect) override;
  // Notes the content anchors of each assembled part.
  void DoBatchAssembled(TCustomRVData& aData) override;

  // ---- the engine (empty here; the Boolean ones answer true)
  virtual void PDFEngineAddBookmark(TXqvGeneratorCheckPoint& aCheckpoint);
  // anArea: left, top, right, bottom at the target resolution.
  virtual void PDFEngineAddLinkToCheckpoint(const QRectF& anArea, int aPageNumber, double aPageTop,
                                            const QString& aCheckpointName);
  virtual void PDFEngineAddLinkToInternet(const QRectF& anArea, const QString& anUri);
  virtual void PDFEngineNewPage();
  virtual void PDFEngineAddOutline(TXqvGeneratorCheckPoint& aCheckpoint, const QString& aTitle,
                                   int aParentIndexInToc, int aPageNumber, double aPageTop);
  virtual void PDFEngineAddOutlineUrl(TXqvGeneratorCheckPoint& aCheckpoint, const QString& aTitle,
                                      int aParentIndexInToc, const QString& anUrl);
  virtual void PDFEngineAttachFile(const QString& aFilePath);
  // Every page is drawn: whatever the engine still does for the pages ends
  // here (what it raises fails the generation).
  virtual void PDFEnginePagesDrawn();
  virtual bool PDFEngineCreate();
  virtual bool PDFEngineFree();
  virtual void PDFEnginePageEnd();
  virtual TRVCanvas* PDFEngineGetCanvas();
  virtual bool PDFEngineStart();
  virtual bool PDFEngineFinish();
  virtual void PDFEngineUpdate();

  // The file the engine writes (a hidden name beside the output while the
  // run lasts).
  QString EngineFileName() const { return FEngineFileName; }
  // A value at the target resolution in device pixels of aCanvas, and back.
  double ToDevice(double aValue, const TRVCanvas& aCanvas) const;
  double FromDevice(double aValue, const TRVCanvas& aCanvas) const;
  // Pixels at the target resolution to PDF points.
  double PixelsToPoints(double aPixels) const { return aPixels * 72.0 / FDpiTarget; }

  // Encrypts (signs) anInput into anOutput when the build asks for it; false
  // when it is switched off (aSkipped set, nothing written). Failures raise.
  virtual bool DoEncryptDocument(const QString& anInput, const QString& anOutput, bool& aSkipped);
  virtual bool DoSignDocument(const QString& anInput, const QString& anOutput, bool& aSkipped);
  bool DoAttachBuildAssets();

 private:
  TRVReportHelper* NewRenderer();
  void SetupHeadersFooters();
  // The first pagination of the report on aCanvas: counts the pages and
  // notes the topics' pages for the contents.
  void Paginate(TRVCanvas& aCanvas);
  QHash<QString, int> TopicCheckpointPages() override;
  // The body's width and height in pixels of aCanvas.
  int BodyWidth(const TRVCanvas& aCanvas) const;
  int BodyHeight(const TRVCanvas& aCanvas) const;
  void DrawPdfPage(TRVCanvas& aCanvas);
  void DrawHeaderOrFooter(TRVReportHelper& aRenderer, const TRVRect& aRect, TRVCanvas& aCanvas);
  void BindEvents(bool aBind);
  void WriteCheckpointsForCurrentPage();
  void WriteLinksToCheckpointsForCurrentPage();
  // Every anchor name of the report (checkpoints and the contents' anchors)
  // by its lower-case form: the name as written and its checkpoint's index
  // (-1 until drawn).
  void IndexAnchorNames();
  // An anchor name by the hash of its lower-case form: the checkpoint that
  // bears it (-1 until drawn) and, for an anchor of the contents, its name
  // as first written (an index in FContentAnchors; -1 for a checkpoint's
  // own name). The names stay where they are held already.
  struct TAnchorName {
    uint32_t Hash = 0;
    int Checkpoint = -1;
    int Content = -1;
  };
  static uint32_t AnchorHash(const QString& aLowerName);
  QString AnchorNameOf(const TAnchorName& anAnchor) const;
  // The anchor whose name is aLowerName in lower case; null when none.
  TAnchorName* FindAnchor(const QString& aLowerName, uint32_t aHash);
  // Enters an anchor in hash order (after those of the same hash).
  void InsertAnchor(const TAnchorName& anAnchor);
  void WriteLinksToInternetForCurrentPage();
  void SavePdfToc();
  // Writes the PDF into the engine file; false after the log lines.
  bool WritePdf();
  QString GenerationErrorLine(const QString& aReason) const;
  // Where the page drawn by aSender begins on the page (target resolution).
  QPointF OriginOf(const TRVReportHelper& aSender) const;

  std::vector<TXqvGeneratorPdfLinkToCheckpoint> FLinksToCheckpoints;
  std::vector<TXqvGeneratorPdfLinkToInternet> FLinksToInternet;
  TRVReportHelper* FReportHeaderNormal = nullptr;
  TRVReportHelper* FReportHeaderFirst = nullptr;
  TRVReportHelper* FReportHeaderEven = nullptr;
  TRVReportHelper* FReportFooterNormal = nullptr;
  TRVReportHelper* FReportFooterFirst = nullptr;
  TRVReportHelper* FReportFooterEven = nullptr;
  QString FEngineFileName;
  // In hash order.
  std::vector<TAnchorName> FAnchorNames;
  // The anchors of the topics' contents, each name once (ignoring case) as
  // first written, noted as the parts are assembled.
  std::vector<QString> FContentAnchors;
  QHash<QString, int> FTopicPages;  // "_topic_" checkpoint -> page (from 1)
  // The checkpoints drawn on the page being made (indexes in the list).
  std::vector<int> FDrawnOnPage;
  // The canvas of the page being drawn (its resolution converts the events'
  // positions).
  const TRVCanvas* FDrawingCanvas = nullptr;
};
