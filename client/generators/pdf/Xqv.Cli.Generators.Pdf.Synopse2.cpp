/*
 * Draws the pages of a PDF into recorded display lists and replays them into a PDF document that
 * streams its pages to a file. The engine has to be created, updated with the build's settings and
 * started, in that order, before pages are drawn; finishing and freeing close the sequence. Work
 * on the document during the pages goes through Post, which runs a step at once or queues it for a
 * worker that writes one page while the next is being drawn. LaunchSteps keeps at most one such
 * job running, so steps reach the document in the order they were posted. Code that touches the
 * document directly after the drawing has begun must call DrainSteps first.
 */
#include "Xqv.Cli.Generators.Pdf.Synopse2.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

#include "Pdf.Canvas.h"
#include "Pdf.Info.h"
#include "Pdf.Objects.h"
#include "Pdf.Outlines.h"
#include "Pdf.Replay.h"
#include "Pdf.Write.h"
#include "Xqv.RichText.DisplayList.h"
#include "Xqv.RichText.FontFaces.h"
#include "Xqv.RichText.Recorder.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Parallel.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Version.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"

namespace {

// The default is stored untranslated, unlike caption and description, because it is a value and
// not a text for display.
TXqvTemplateVariableInfo Variable(const char* anId, const char* aKind, const char* aCaption,
                                  const char* aDescription, const QString& aDefault) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QLatin1String(aKind);
  v.default_ = aDefault;
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

// Clamps before the cast, since converting a double outside the range of int is undefined. Under
// the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double aValue) {
  return int(std::nearbyint(std::clamp(aValue, -2147483648.0, 2147483647.0)));
}

// Runs aStep; a failure goes to the generation's log as an exception line
// and answers false.
template <class F>
bool Guarded(F&& aStep) {
  // What aStep did before it failed is not undone; PDFEngineFree clears away a half-built engine.
  // An exception of another type passes through to the caller.
  try {
    aStep();
    return true;
  } catch (const Exception& e) {
    TXqvGeneratorAbstract::LogException(e);
  } catch (const std::exception& e) {
    TXqvGeneratorAbstract::LogException(Exception(QString::fromLocal8Bit(e.what())));
  }
  return false;
}

// Fewer pages are written on the drawing thread: a worker would save
// nothing there.
constexpr int kWorkerMinPages = 8;

// Applies when the build stores no exclusion list of its own; PDFEngineUpdate joins the names with
// "|" to get the same form as a stored value.
const QStringList& DefaultEmbedExclusions() {
  static const QStringList names{QStringLiteral("Arial"), QStringLiteral("Courier"), QStringLiteral("Courier New"),
                                 QStringLiteral("Times New Roman")};
  return names;
}

}  // namespace

// The resolution that areas and page measures are scaled to; PdfRectOf converts from it to the
// writer's.
TXqvGeneratorPdfSynopse2::TXqvGeneratorPdfSynopse2() { FDpiTarget = ScreenDpi(); }

TXqvGeneratorPdfSynopse2::~TXqvGeneratorPdfSynopse2() {
  // A worker still writing a page ends before the writer goes.
  FRunning.reset();
  // Queued steps hold a plain pointer to these faces, so they go after the job that may be using
  // them.
  FWorkerFaces.reset();
  // The canvas looks up its faces and pictures in the objects below it.
  FCanvas.reset();
  FFileStream.reset();
}

void TXqvGeneratorPdfSynopse2::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  try {
    TXqvGeneratorPdf::AddCustomVariables(aVariableList);
    aVariableList.push_back(Variable("FontFallBackName", "string", "Font fallback name",
                                     "Font fallback to use for characters not existing in the current font.",
                                     QString()));
    aVariableList.push_back(Variable("UseUniscribe", "bool", "Use Windows Uniscribe API",
                                     "Could produce better results for some Middle-East and Asian languages, but "
                                     "slower.",
                                     QStringLiteral("0")));
  } catch (...) {
    // The failure is logged if a logging service is registered, and reaches the caller in either
    // case.
    if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>())
      log->LogException(QStringLiteral("TXqvGeneratorPdfSynopse2.AddCustomVariables"));
    throw;
  }
}

// ---------------------------------------------------------------- life of the engine

bool TXqvGeneratorPdfSynopse2::PDFEngineCreate() {
  if (!TXqvGeneratorPdf::PDFEngineCreate()) return false;
  return Guarded([&] {
    // The canvas refers to the faces, shaped texts and display document replaced below, so it goes
    // first. Likewise the job goes before the steps it runs and before the document those steps
    // write to.
    FCanvas.reset();
    FRunning.reset();
    FPending.reset();
    FRunningSteps.reset();
    // The choice between direct writing and the worker is made anew for this document, in
    // PDFEngineGetCanvas.
    FOnWorker = FWorkerDecided = false;
    FDestinationNames.clear();
    FPDFEngine = std::make_unique<TXqvPDFDocument>(true, 0, TPdfALevel::pdfaNone, nullptr);
    FFaces = std::make_unique<TRVFontFaces>();
    FTexts = std::make_unique<TRVShapedTexts>();
    FMetaFile = std::make_unique<TRVDisplayDocument>();
  });
}

// Needs the document from PDFEngineCreate and has to run before PDFEngineStart, which reads the
// page size set here. Unlike the neighbouring engine steps, a failure is logged and thrown on
// instead of being answered with false.
void TXqvGeneratorPdfSynopse2::PDFEngineUpdate() {
  TXqvGeneratorPdf::PDFEngineUpdate();
  try {
    TXqvPDFDocument& doc = *FPDFEngine;
    doc.SetUseUniscribe(BoolVariable(QStringLiteral("UseUniscribe"), false));
    const QString fallback = TextVariable(QStringLiteral("FontFallBackName"), QString()).trimmed();
    // A blank name leaves the document's own fallback settings as they are.
    if (!fallback.isEmpty()) {
      doc.SetUseFontFallBack(true);
      doc.SetFontFallBackName(fallback);
    }
    const TXqvReportTemplatePageInfo& page = FTemplateInfo->PageInfo;
    doc.SetDefaultPageLandscape(page.Landscape());
    // From template pixels to the target resolution, then to whole points. The lower limit of 1
    // keeps a tiny measure from vanishing: 0.3 points would round to 0.
    doc.SetDefaultPageWidth(unsigned(std::max(1, Round(PixelsToPoints(ScaleToDpiTarget(page.CalculatedWidth()))))));
    doc.SetDefaultPageHeight(
        unsigned(std::max(1, Round(PixelsToPoints(ScaleToDpiTarget(page.CalculatedHeight()))))));

    TPdfInfo* info = doc.Info();
    if (info) {
      info->SetCreator(QStringLiteral("Scrivane ") + XqvProgramVersion());
      if (XqvProjects) {
        info->SetAuthor(XqvProjects->GetProjectAuthor());
        info->SetTitle(XqvProjects->GetProjectTitle());
        info->SetSubject(XqvProjects->GetProjectSummary());
      }
      info->SetCreationDate(QDateTime::currentDateTime());
      info->SetModDate(QDateTime::currentDateTime());
    }

    const QString build = GetGeneratorInfo()->GetCurrentBuildId();
    // Without the builds' metadata service the default is used, so the settings below need no
    // check of their own.
    auto metaInt = [&](const char* aKey, int aDefault) {
      return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaIntValue(build, QLatin1String(aKey), aDefault) : aDefault;
    };
    auto metaBool = [&](const char* aKey) {
      return XqvBuildsMeta && XqvBuildsMeta->GetItemMetaBoolValue(build, QLatin1String(aKey), false);
    };
    TPdfCatalog* root = doc.Root();
    // The default 1 has no case of its own: it takes the one-column branch together with unknown
    // numbers. The page mode below treats 0 in the same way.
    switch (metaInt("PdfPageLayout", 1)) {
      case 0: root->SetPageLayout(TPdfPageLayout::plSinglePage); break;
      case 2: root->SetPageLayout(TPdfPageLayout::plTwoColumnLeft); break;
      case 3: root->SetPageLayout(TPdfPageLayout::plTwoColumnRight); break;
      default: root->SetPageLayout(TPdfPageLayout::plOneColumn); break;
    }
    switch (metaInt("PdfPageMode", 0)) {
      case 1: root->SetPageMode(TPdfPageMode::pmUseOutlines); break;
      case 2: root->SetPageMode(TPdfPageMode::pmUseThumbs); break;
      case 3: root->SetPageMode(TPdfPageMode::pmFullScreen); break;
      default: root->SetPageMode(TPdfPageMode::pmUseNone); break;
    }
    TPdfViewerPreferences preferences;
    if (metaBool("PdfCenterWindow")) preferences |= vpCenterWindow;
    if (metaBool("PdfFitWindow")) preferences |= vpFitWindow;
    if (metaBool("PdfHideMenu")) preferences |= vpHideMenubar;
    if (metaBool("PdfHideToolbar")) preferences |= vpHideToolbar;
    if (metaBool("PdfHideWindowUI")) preferences |= vpHideWindowUI;
    root->SetViewerPreference(preferences);
    // The level acts as a switch: 1 and 9 both give Flate, while 0 or a negative number writes
    // uncompressed.
    doc.SetCompressionMethod(metaInt("PdfCompressionLevel", 3) >= 1 ? TPdfCompressionMethod::cmFlateDecode
                                                                    : TPdfCompressionMethod::cmNone);
    // 0 embeds no fonts and 2 embeds whole font files; 1 and unknown numbers embed without the
    // whole-file switch.
    switch (metaInt("PdfFontEmbed", 1)) {
      case 0: doc.SetEmbeddedTtf(false); doc.SetEmbeddedWholeTtf(false); break;
      case 2: doc.SetEmbeddedTtf(true); doc.SetEmbeddedWholeTtf(true); break;
      default: doc.SetEmbeddedTtf(true); doc.SetEmbeddedWholeTtf(false); break;
    }
    const QString stored =
        XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaStringValue(build, QStringLiteral("PdfFontEmbedExclude"),
                                                              DefaultEmbedExclusions().join(QLatin1Char('|')))
                      : DefaultEmbedExclusions().join(QLatin1Char('|'));
    // This is the document's own list, so it is emptied before the build's names go in. A stored
    // "Arial| |Courier " gives Arial and Courier; a text of separators and blanks alone excludes
    // nothing.
    QStringList& ignore = doc.EmbeddedTtfIgnore();
    ignore.clear();
    for (const QString& name : stored.split(QLatin1Char('|'), Qt::SkipEmptyParts))
      if (!name.trimmed().isEmpty()) ignore << name.trimmed();
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorPdfSynopse2.PDFEngineUpdate"));
    throw;
  }
}

bool TXqvGeneratorPdfSynopse2::PDFEngineStart() {
  if (!TXqvGeneratorPdf::PDFEngineStart()) return false;
  return Guarded([&] {
    auto file = std::make_unique<QFile>(EngineFileName());
    // A new file only: the name was chosen free, anything there is not ours.
    if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
      throw EInOutError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {EngineFileName(), file->errorString()}));
    // Taken over only once it is open, so a failed start leaves no stream behind.
    FFileStream = std::move(file);
    // Copied now because the worker may be using the document later, while PDFEngineGetCanvas
    // needs these numbers on the drawing thread.
    FScreenPpi = FPDFEngine->ScreenLogPixels();
    FPageWidth = FPDFEngine->DefaultPageWidth();
    FPageHeight = FPDFEngine->DefaultPageHeight();
    // Streaming begins before the first page is added. The worker has not been chosen yet, so that
    // page is added at once and not queued.
    FPDFEngine->SaveToStreamDirectBegin(FFileStream.get());
    PDFEngineNewPage();
  });
}

// ---------------------------------------------------------------- the writer's steps

void TXqvGeneratorPdfSynopse2::Post(std::function<void(TWriterSteps&)> aStep) {
  // Run directly, a step's failure reaches the caller at once. Queued, it comes out of a later
  // LaunchSteps, when another page may already be in work, so a step has to carry what it needs
  // with it and must not rely on the state of the drawing.
  if (!FOnWorker) {
    TWriterSteps here;
    aStep(here);
    LogWarnings(here);
    return;
  }
  if (!FPending) FPending = std::make_unique<TWriterSteps>();
  FPending->Steps.push_back(std::move(aStep));
}

// Waits for the running batch, then starts the pending one. The wait keeps the drawing from
// running more than one batch ahead and the document from being used by two batches at once.
void TXqvGeneratorPdfSynopse2::LaunchSteps() {
  if (FRunning) {
    // Taken off first: a failure leaves nothing running behind.
    std::unique_ptr<TXqvParallelJob> job = std::move(FRunning);
    std::unique_ptr<TWriterSteps> steps = std::move(FRunningSteps);
    job->Wait(0);
    job.reset();
    // The worker just collects its warnings; they are logged here, on the thread that draws.
    LogWarnings(*steps);
  }
  if (!FPending || FPending->Steps.empty()) return;
  FRunningSteps = std::move(FPending);
  // The steps live on the heap under FRunningSteps, so this pointer stays valid while the job
  // runs, provided FRunningSteps is not reset before FRunning.
  TWriterSteps* steps = FRunningSteps.get();
  FRunning = std::make_unique<TXqvParallelJob>(
      1,
      [steps](int) {
        // One task runs the whole batch in sequence, because a page must be added before anything
        // is put on it and flushed after that.
        for (auto& step : steps->Steps) {
          step(*steps);
          step = nullptr;  // a page's records go as soon as they are written
        }
      },
      1);
}

// The first call waits for the running batch and starts the pending one; the second waits for that
// one and finds nothing more to start. Without a worker both calls do nothing.
void TXqvGeneratorPdfSynopse2::DrainSteps() {
  LaunchSteps();
  LaunchSteps();
}

// Clears the list afterwards, so that a warning is not logged twice.
void TXqvGeneratorPdfSynopse2::LogWarnings(TWriterSteps& aSteps) {
  for (const auto& [error, warning] : aSteps.Warnings) {
    if (!error.isEmpty()) LogException(Exception(error));
    Log(warning, TXqvGeneratorLogType::ltWarning);
  }
  aSteps.Warnings.clear();
}

// After the last page the document belongs to the calling thread again, and later posts run at
// once.
void TXqvGeneratorPdfSynopse2::PDFEnginePagesDrawn() {
  TXqvGeneratorPdf::PDFEnginePagesDrawn();
  DrainSteps();
  FOnWorker = false;
}

// ---------------------------------------------------------------- pages

void TXqvGeneratorPdfSynopse2::PDFEngineNewPage() {
  TXqvGeneratorPdf::PDFEngineNewPage();
  // The page before this one is complete: its steps go to the worker.
  if (FOnWorker) LaunchSteps();
  // Queued as the first step of the new page's batch, so the links and records posted after it
  // land on this page.
  TXqvPDFDocument* doc = FPDFEngine.get();
  Post([doc](TWriterSteps&) { doc->AddPage(); });
}

TRVCanvas* TXqvGeneratorPdfSynopse2::PDFEngineGetCanvas() {
  // A page total of 0 means that the pages are still being counted. The decision is taken once:
  // with two or more threads, 7 pages are written directly and 8 go to the worker.
  if (!FWorkerDecided && GetTotalPageNumber() > 0) {
    // Paginated: the pages are counted, and the drawing begins.
    FWorkerDecided = true;
    FOnWorker = XqvParallelThreads() > 1 && GetTotalPageNumber() >= kWorkerMinPages;
    if (FOnWorker) {
      // The worker gets font faces of its own, because the canvas goes on using FFaces while a
      // page is being written.
      FWorkerFaces = std::make_unique<TRVFontFaces>();
      // The texts' clusters are found by the worker too.
      if (FCanvas) FCanvas->SetClustersLater(true);
    }
  }
  // PDFEnginePageEnd takes away the canvas and its display document, so both are made again at the
  // first request on the next page.
  if (!FCanvas && FPDFEngine) {
    if (!FMetaFile) FMetaFile = std::make_unique<TRVDisplayDocument>();
    // The page in pixels of the writer's screen resolution, which its page
    // canvas maps to points.
    const int ppi = FScreenPpi > 0 ? FScreenPpi : FPDFEngine->ScreenLogPixels();
    const qint64 width = FScreenPpi > 0 ? FPageWidth : FPDFEngine->DefaultPageWidth();
    const qint64 height = FScreenPpi > 0 ? FPageHeight : FPDFEngine->DefaultPageHeight();
    // Points to pixels, cut to whole numbers: a page of 595 by 842 points at 96 pixels per inch
    // gives 793 by 1122.
    FCanvasSize = QSize(int(width * ppi / 72), int(height * ppi / 72));
    FCanvas = std::make_unique<TRVRecorderCanvas>(*FMetaFile, QSizeF(FCanvasSize), FFaces.get());
    FCanvas->SetClustersLater(FOnWorker);
    FCanvas->SetShapedTexts(FTexts.get());
  }
  return FCanvas.get();
}

void TXqvGeneratorPdfSynopse2::PDFEnginePageEnd() {
  TXqvGeneratorPdf::PDFEnginePageEnd();
  QByteArray records;
  std::vector<TRVPendingClusters> clusters;
  // The records and open clusters are taken out before the canvas goes, and the canvas goes before
  // the display document it draws into is handed on. A page that asked for no canvas has empty
  // records.
  if (FCanvas) {
    records = FCanvas->TakePage();
    clusters = FCanvas->TakePendingClusters();
    FCanvas.reset();
  }
  CheckCancellation();
  if (FOnWorker) ++PagesOnWorker;
  // The page's pictures go with its records; the next page gets a table of
  // its own.
  std::shared_ptr<TRVDisplayDocument> pictures(std::move(FMetaFile));
  TXqvPDFDocument* doc = FPDFEngine.get();
  TRVFontFaces* faces = FWorkerFaces.get();
  // std::function needs a callable that can be copied, so the pictures are held by a shared
  // pointer and not a unique one. The lambda is mutable because it fills in the clusters and
  // releases the records.
  Post([doc, pictures, faces, records = std::move(records), clusters = std::move(clusters)](TWriterSteps&) mutable {
    if (!records.isEmpty()) {
      std::vector<TRVDisplayRecord> list;
      QString error;
      if (!TRVDisplayListReader::Read(records, list, &error))
        throw EPdfInvalidValue(Format(QStringLiteral("ReplayMetafile: %s"), {error}));
      // Clusters are left open just when a worker was chosen, and then the faces exist too; open
      // clusters without faces count as an error. They have to be filled into the list before the
      // replay reads it.
      if (!clusters.empty() && (!faces || !TRVRecorderCanvas::FitPendingClusters(*faces, clusters, list)))
        throw EPdfInvalidValue(QStringLiteral("ReplayMetafile: a text's glyph run is missing"));
      // The decoded list is enough from here on, so the raw bytes are not kept in memory during
      // the replay.
      records = QByteArray();
      try {
        ReplayMetafile(doc->Canvas(), list, pictures.get(), 1.0f, 0.0f, 0.0f, 0.0f,
                       TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification, 99.0f, 101.0f,
                       TPdfCanvasRenderMetaFileTextClipping::tcClipReference);
      } catch (const EPdfInvalidValue& e) {
        // A known limit becomes a message the user can act on; another error goes on unchanged.
        const QString message = WriterErrorMessage(e.Message());
        if (!message.isEmpty()) throw Exception(message);
        throw;
      }
    }
    // Runs for a page without records too, so each page that was added is also flushed.
    doc->SaveToStreamDirectPageFlush(false);
  });
}

// Recognizes the error by the name of the setter in the writer's text, so it depends on that
// wording. An empty answer means that the error is not a known one.
QString TXqvGeneratorPdfSynopse2::WriterErrorMessage(const QString& aWriterMessage) {
  if (aWriterMessage.contains(QStringLiteral("SetFontSize")))
    return Format(XqvTr("This project uses a font size which is not supported as it is higher than %d."), {2000});
  if (aWriterMessage.contains(QStringLiteral("SetCharSpace")))
    return Format(XqvTr("This project uses character spacing which is not supported as it is lower than %d or "
                        "higher than %d."),
                  {-30, 300});
  return QString();
}

bool TXqvGeneratorPdfSynopse2::PDFEngineFinish() {
  if (!TXqvGeneratorPdf::PDFEngineFinish()) return false;
  try {
    // Writes out what is still queued before the document is completed. A failure in those steps
    // is raised here and answered with false.
    DrainSteps();
    FOnWorker = false;
    // The destinations by name in the catalog, so that "file.pdf#name"
    // opens at a topic or an anchor (each checkpoint's bookmark).
    FPDFEngine->AddNamedDestinations();
    // The outline is made: the checkpoints' names by hash go.
    FFirstByName = {};
    // Completes the file, so the named destinations have to be in the catalog by now.
    FPDFEngine->SaveToStreamDirectEnd();
    // Flushed and checked before the close, because QFile ignores flush errors when closing; a
    // full disk would otherwise pass for success.
    const bool ok = FFileStream->flush() && FFileStream->error() == QFileDevice::NoError;
    FFileStream->close();
    FFileStream.reset();
    return ok;
  } catch (...) {
    return false;
  }
}

// Works after a failed start as well, since resetting an empty pointer does nothing.
bool TXqvGeneratorPdfSynopse2::PDFEngineFree() {
  if (!TXqvGeneratorPdf::PDFEngineFree()) return false;
  return Guarded([&] {
    // A page being written ends first; the steps not begun are dropped.
    FRunning.reset();
    FWorkerFaces.reset();
    FRunningSteps.reset();
    FPending.reset();
    FOnWorker = false;
    // Released from user to used: the canvas before the display document, faces and texts it
    // refers to, and the document before the stream it writes to.
    FCanvas.reset();
    FMetaFile.reset();
    FPDFEngine.reset();
    FFaces.reset();
    FTexts.reset();
    // A file left open by a failure.
    FFileStream.reset();
  });
}

// ---------------------------------------------------------------- navigation

TPdfRect TXqvGeneratorPdfSynopse2::PdfRectOf(const QRectF& anArea) const {
  // Runs among the writer's steps: the canvas maps on the page the area is on.
  // Areas are at the target resolution; the page canvas maps pixels of the
  // writer's screen resolution.
  const double k = double(FPDFEngine->ScreenLogPixels()) / FDpiTarget;
  // Each edge is rounded to a whole target pixel first and again after scaling. With a writer
  // resolution of 96 and a target of 192, k is 0.5, and a left edge of 101.4 becomes 101, then
  // 50.5, then 50.
  TPdfIntRect r;
  r.Left = Round(Round(anArea.left()) * k);
  r.Top = Round(Round(anArea.top()) * k);
  r.Right = Round(Round(anArea.right()) * k);
  r.Bottom = Round(Round(anArea.bottom()) * k);
  return FPDFEngine->Canvas()->RectToPdfRect(r, true);
}

void TXqvGeneratorPdfSynopse2::PDFEngineAddBookmark(TXqvGeneratorCheckPoint& aCheckpoint) {
  TXqvGeneratorPdf::PDFEngineAddBookmark(aCheckpoint);
  const QByteArray name = aCheckpoint.Name().toUtf8();
  // The names are checked here: the writer's own list may not have the
  // pages before this one yet.
  if (name.isEmpty() || FDestinationNames.contains(name)) {
    Log(Format(XqvTr("Anchor with name \"%s\" already exists or is invalid"), {aCheckpoint.Name()}),
        TXqvGeneratorLogType::ltWarning);
    return;
  }
  // The name is taken as soon as the step is posted, so a second checkpoint with it is refused
  // even while the first still waits for the worker. Names are compared as bytes, letter case
  // included.
  FDestinationNames.insert(name);
  // PDF measures upwards from the bottom of the page: a top of 200 on a page 1000 high becomes 800
  // before the conversion to points.
  const double y = ScaleToDpiTarget(FTemplateInfo->PageInfo.CalculatedHeight()) - aCheckpoint.PageTop();
  const float top = float(PixelsToPoints(y));
  TXqvPDFDocument* doc = FPDFEngine.get();
  // A failure is kept as a warning instead of being thrown, so a missing anchor does not end the
  // whole file.
  Post([doc, top, name, shown = aCheckpoint.Name()](TWriterSteps& aSteps) {
    try {
      doc->CreateBookMark(top, name);
    } catch (const Exception& e) {
      aSteps.Warnings.emplace_back(e.Message(),
                                   Format(XqvTr("Couldn't create the anchor named \"%s\""), {shown}));
    }
  });
}

void TXqvGeneratorPdfSynopse2::PDFEngineAddLinkToCheckpoint(const QRectF& anArea, int aPageNumber, double aPageTop,
                                                            const QString& aCheckpointName) {
  TXqvGeneratorPdf::PDFEngineAddLinkToCheckpoint(anArea, aPageNumber, aPageTop, aCheckpointName);
  // The area is mapped inside the step, when the writer has reached the page it belongs to;
  // mapping it here could use an earlier page's canvas. Page number and top go to the base class
  // alone, as the writer finds the target by name.
  Post([this, anArea, name = aCheckpointName.toUtf8()](TWriterSteps&) {
    FPDFEngine->CreateLink(PdfRectOf(anArea), name, TPdfAnnotationBorder::abSolid, 0);
  });
}

void TXqvGeneratorPdfSynopse2::PDFEngineAddLinkToInternet(const QRectF& anArea, const QString& anUri) {
  TXqvGeneratorPdf::PDFEngineAddLinkToInternet(anArea, anUri);
  // Mapped inside the step for the same reason as a link to a checkpoint.
  Post([this, anArea, uri = anUri.toUtf8()](TWriterSteps&) {
    FPDFEngine->CreateHyperLink(PdfRectOf(anArea), uri, TPdfAnnotationBorder::abSolid, 0);
  });
}

void TXqvGeneratorPdfSynopse2::PDFEngineAddOutline(TXqvGeneratorCheckPoint& aCheckpoint, const QString& aTitle,
                                                   int aParentIndexInToc, int aPageNumber, double aPageTop) {
  TXqvGeneratorPdf::PDFEngineAddOutline(aCheckpoint, aTitle, aParentIndexInToc, aPageNumber, aPageTop);
  // The search below needs the bookmarks of the pages posted so far, which exist only after their
  // steps have run.
  DrainSteps();
  const int destination = FPDFEngine->FindBookMark(aCheckpoint.Name().toUtf8());
  TPdfOutlineEntry* parent = nullptr;
  if (!aCheckpoint.ParentCheckpointName().isEmpty()) {
    // The first checkpoint of each name, in list order (names compared as
    // they are); the list does not change while the outline is made.
    // By the hash of the name, in list order within one hash, so that the
    // first of a name is the first found.
    const TXqvGeneratorCheckPointList& list = CheckpointList();
    // Folds the hash to 32 bits with a fixed seed, so the stored names and the searched one are
    // hashed alike. Different names may share a value, which is why the name itself is compared
    // below.
    auto hashOf = [](const QString& aName) {
      const size_t h = qHash(QStringView(aName), 0);
      return uint32_t(h ^ (uint64_t(h) >> 32));
    };
    // Built at the first outline that has a parent and used again for the later ones, which saves
    // a search through the whole list each time; PDFEngineFinish drops it.
    if (FFirstByName.empty() && !list.empty()) {
      FFirstByName.reserve(list.size());
      for (size_t i = 0; i < list.size(); ++i) FFirstByName.push_back({hashOf(list[i]->Name()), int(i)});
      std::stable_sort(FFirstByName.begin(), FFirstByName.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    const QString parentName = aCheckpoint.ParentCheckpointName();
    const uint32_t hash = hashOf(parentName);
    auto it = std::lower_bound(FFirstByName.begin(), FFirstByName.end(), hash,
                               [](const auto& a, uint32_t h) { return a.first < h; });
    for (; it != FFirstByName.end() && it->first == hash && !parent; ++it)
      if (size_t(it->second) < list.size() && list[size_t(it->second)]->Name() == parentName) {
        // Null while the parent has no outline entry yet, and the new entry then goes to the top
        // level. Parents therefore have to be added before their children.
        parent = static_cast<TPdfOutlineEntry*>(list[size_t(it->second)]->AssociatedPdfOutline());
        break;
      }
  }
  TPdfOutlineEntry* entry = nullptr;
  if (parent) {
    entry = parent->AddChild(-1);
    entry->SetTitle(aTitle);
  } else {
    entry = FPDFEngine->CreateOutline(aTitle, 0, -1.0f);
  }
  if (entry) {
    // Remembered at the checkpoint, where the lookup above finds it for the children.
    aCheckpoint.SetAssociatedPdfOutline(entry);
    entry->SetBookMark(destination);
  }
}

void TXqvGeneratorPdfSynopse2::PDFEngineAddOutlineUrl(TXqvGeneratorCheckPoint& aCheckpoint, const QString& aTitle,
                                                      int aParentIndexInToc, const QString& anUrl) {
  TXqvGeneratorPdf::PDFEngineAddOutlineUrl(aCheckpoint, aTitle, aParentIndexInToc, anUrl);
  // The worker may still be using the document, so its steps end before an entry is created from
  // this thread.
  DrainSteps();
  FPDFEngine->CreateOutline(aTitle, 0, 0.0f);
}

void TXqvGeneratorPdfSynopse2::PDFEngineAttachFile(const QString& aFilePath) {
  TXqvGeneratorPdf::PDFEngineAttachFile(aFilePath);
  // Attaching changes the document directly as well, so queued page steps have to be finished
  // first.
  DrainSteps();
  FPDFEngine->CreateFileAttachment(aFilePath);
}

// Has to be called before a PDF generator can be found in the registry by its kind.
void RegisterGeneratorPdf() {
  XqvRegisterGeneratorClass(TXqvGeneratorPdfSynopse2::ClassKind(),
                            &TXqvGeneratorClassOf<TXqvGeneratorPdfSynopse2>::Instance());
}
