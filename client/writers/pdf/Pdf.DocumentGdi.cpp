/*
 * Turns drawing recorded on a page's canvas into PDF content, but not before the page is flushed
 * in streaming or the document is saved. VclCanvas opens a recorder on the current page,
 * CloseCanvas ends its list, and ReplayPage plays the lists kept so far and drops them. These
 * steps share the PDF canvas and its current page: a replay draws on whatever page is bound there,
 * so the caller binds the right one first. TPdfForm borrows the same canvas for a single list and
 * hands it back.
 */
#include "Pdf.DocumentGdi.h"

#include <algorithm>
#include <cmath>

#include "Pdf.Replay.h"
#include "Pdf.Write.h"
#include "Xqv.RichText.FontFaces.h"
#include "Xqv.RichText.Recorder.h"

namespace {

// Replays every list of a display document onto the canvas's page.
void ReplayLists(TPdfCanvas* aCanvas, const TRVDisplayDocument& aLists,
                 TPdfCanvasRenderMetaFileTextPositioning aPositioning, float aBottom, float aTop,
                 TPdfCanvasRenderMetaFileTextClipping aClipping) {
  std::vector<TRVDisplayRecord> records;
  for (int i = 0; i < aLists.PageCount(); ++i) {
    QString error;
    // A list that cannot be read ends the replay with an exception; the lists before it are
    // already on the page by then.
    if (!aLists.ReadPage(i, records, &error)) throw EPdfInvalidValue(QStringLiteral("ReplayMetafile: %s"), {error});
    ReplayMetafile(aCanvas, records, &aLists, 1, 0, 0, 0, aPositioning, aBottom, aTop, aClipping);
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TPdfPageGdi::TPdfPageGdi(TPdfDocument* ADoc) : TPdfPage(ADoc) {}

// Defined here because the header only forward-declares the recorder, and its unique_ptr needs the
// complete type. Members go in reverse order, so the recorder ends before the display document it
// was made on.
TPdfPageGdi::~TPdfPageGdi() = default;

void TPdfPageGdi::CloseCanvas() {
  if (!fVclCurrentCanvas) return;
  // The list is ended while its recorder still exists. A second call finds no canvas and does
  // nothing.
  fVclCurrentCanvas->EndPage();
  fVclCurrentCanvas.reset();
}

// An open canvas counts as drawing even when nothing has been drawn on it yet.
bool TPdfPageGdi::HasDrawing() const {
  return fVclCurrentCanvas || (fVclMetaFileCompressed && fVclMetaFileCompressed->PageCount() > 0);
}

// ---------------------------------------------------------------------------

TPdfDocumentGdi::TPdfDocumentGdi(bool AUseOutlines, int ACodePage, TPdfALevel APdfA,
                                 std::unique_ptr<TPdfEncryption> AEncryption)
    : TPdfDocument(AUseOutlines, ACodePage, APdfA, std::move(AEncryption)), fFaces(std::make_unique<TRVFontFaces>()) {}

// The faces belong to this class and are gone before the base destructor runs. A released page is
// null in RawPages, which the cast passes over.
TPdfDocumentGdi::~TPdfDocumentGdi() {
  // The canvases look up their fonts here: they go first.
  for (TPdfPage* p : RawPages())
    if (auto* g = dynamic_cast<TPdfPageGdi*>(p)) g->fVclCurrentCanvas.reset();
}

TPdfPage* TPdfDocumentGdi::CreatePageObject() { return new TPdfPageGdi(this); }

// Null without a page, and also when the current page is of another class.
TPdfPageGdi* TPdfDocumentGdi::CurrentPageGdi() const { return dynamic_cast<TPdfPageGdi*>(Canvas()->PageOrNull()); }

TRVCanvas* TPdfDocumentGdi::VclCanvas() {
  TPdfPageGdi* page = CurrentPageGdi();
  if (!page) return nullptr;
  if (!page->fVclCurrentCanvas) {
    // Drawing goes on where it stopped: a new list is replayed after the
    // ones recorded before.
    if (!page->fVclMetaFileCompressed) page->fVclMetaFileCompressed = std::make_unique<TRVDisplayDocument>();
    // Points to pixels, cut down to whole ones: 595 points at 96 pixels per inch give 595 * 96 /
    // 72 = 793. The product is taken in 64 bits so that a large page cannot overflow it.
    page->fVclCanvasSize = QSize(int(int64_t(page->PageWidth()) * ScreenLogPixels() / 72),
                                 int(int64_t(page->PageHeight()) * ScreenLogPixels() / 72));
    page->fVclCurrentCanvas =
        std::make_unique<TRVRecorderCanvas>(*page->fVclMetaFileCompressed, QSizeF(page->fVclCanvasSize), fFaces.get());
  }
  return page->fVclCurrentCanvas.get();
}

// Computed afresh from the page, while an open canvas keeps the size it was made with; the two
// differ if the page is resized in between.
QSize TPdfDocumentGdi::VclCanvasSize() const {
  TPdfPageGdi* page = CurrentPageGdi();
  if (!page) return QSize();
  return QSize(int(int64_t(page->PageWidth()) * ScreenLogPixels() / 72),
               int(int64_t(page->PageHeight()) * ScreenLogPixels() / 72));
}

TPdfPage* TPdfDocumentGdi::AddPage() {
  // Done before the base call, because the lookup goes by the canvas's current page.
  if (TPdfPageGdi* page = CurrentPageGdi()) page->CloseCanvas();
  TPdfPage* page = TPdfDocument::AddPage();
  // Keeps a flush from writing the content stream before the lists have been replayed into it;
  // ForceSaveNow in ReplayPage lifts this.
  if (auto* contents = dynamic_cast<TPdfStream*>(page->ValueByName("Contents"))) contents->SetSaveAtTheEnd(true);
  return page;
}

void TPdfDocumentGdi::ReplayPage(TPdfPageGdi* aPage) {
  aPage->CloseCanvas();
  // Comes before the test for lists, so the content of a page without drawing is released for
  // writing too.
  if (auto* contents = dynamic_cast<TPdfStream*>(aPage->ValueByName("Contents"))) contents->ForceSaveNow();
  if (!aPage->fVclMetaFileCompressed) return;
  // The lists are freed however the replay ends.
  std::unique_ptr<TRVDisplayDocument> lists = std::move(aPage->fVclMetaFileCompressed);
  ReplayLists(Canvas(), *lists, fUseMetaFileTextPositioning, fKerningHScaleBottom, fKerningHScaleTop,
              fUseMetaFileTextClipping);
}

void TPdfDocumentGdi::SaveToStreamDirectPageFlush(bool FlushCurrentPageNow) {
  TPdfPageGdi* page = CurrentPageGdi();
  // Outside streaming, or when the canvas has gone back to an earlier page, the lists stay
  // unplayed.
  if (page && !RawPages().empty() && RawPages().back() == page && IsStreaming()) ReplayPage(page);
  TPdfDocument::SaveToStreamDirectPageFlush(FlushCurrentPageNow);
}

void TPdfDocumentGdi::SaveToStream(QIODevice* AStream, const QDateTime& ForceModDate) {
  // Checked before anything reaches the stream.
  if (!Canvas()->PageOrNull()) throw EPdfInvalidOperation(QStringLiteral("GetPage"));
  SaveToStreamDirectBegin(AStream, ForceModDate);
  const std::vector<TPdfPage*> pages = RawPages();
  for (TPdfPage* p : pages) {
    Canvas()->SetPage(p);
    if (auto* page = dynamic_cast<TPdfPageGdi*>(p)) ReplayPage(page);
    // The base version is named explicitly, as the override would go through the replay step
    // again.
    TPdfDocument::SaveToStreamDirectPageFlush(false);
    // Written: its content needs no memory any more.
    if (auto* contents = dynamic_cast<TPdfStream*>(p->ValueByName("Contents")))
      if (XRef()->IsWritten(contents->ObjectNumber())) XRef()->ReleaseValue(contents->ObjectNumber());
  }
  SaveToStreamDirectEnd();
}

// ---------------------------------------------------------------------------

TPdfForm::TPdfForm(TPdfDocumentGdi* aDoc, const std::vector<TRVDisplayRecord>& aMetaFile,
                   const TRVDisplayDocument* aPictures)
    : TPdfXObject(aDoc) {
  // The size comes from a header in first place; without one it is 0 by 0, and the empty BBox lets
  // nothing show.
  const TRVDLHeader* header = aMetaFile.empty() ? nullptr : std::get_if<TRVDLHeader>(&aMetaFile.front());
  const double width = header ? header->Size.Cx : 0, height = header ? header->Size.Cy : 0;
  TPdfXref* xref = aDoc->XRef();
  fAttributes->AddItem("Type", "XObject");
  fAttributes->AddItem("Subtype", "Form");
  fAttributes->AddItem("BBox", TPdfArray::CreateReals(xref, {0, 0, width, height}));
  fAttributes->AddItem("Matrix", new TPdfRawText("[1 0 0 1 0 0]"));
  auto* resources = new TPdfDictionary(xref);
  fFontList = new TPdfDictionary(xref);
  resources->AddItem("Font", fFontList);
  resources->AddItem("ProcSet", TPdfArray::CreateNames(xref, {"PDF", "Text", "ImageC"}));
  fAttributes->AddItem("Resources", resources);

  // The canvas draws on a page of the form's own for the replay, one unit a
  // pixel, and comes back to its page however the replay ends.
  TPdfCanvas* canvas = aDoc->Canvas();
  TPdfPage* previous = canvas->PageOrNull();
  TPdfPageGdi page(aDoc);
  // Clamped before rounding so that the result fits an int: 3e9 becomes 10000000. The BBox keeps
  // the unclamped size.
  page.SetPageHeight(int(std::lround(std::clamp(height, 0.0, 1e7))));
  page.SetPageWidth(int(std::lround(std::clamp(width, 0.0, 1e7))));
  auto* pageResources = new TPdfDictionary(xref);
  pageResources->AddItem("XObject", new TPdfDictionary(xref));
  page.AddItem("Resources", pageResources);
  // Declared after the temporary page and so destroyed before it: the canvas has left that page by
  // the time it goes, also when the replay throws.
  struct Rebind {
    TPdfCanvas* c;
    TPdfPage* p;
    ~Rebind() { c->SetPage(p); }
  } rebind{canvas, previous};
  canvas->SetDetachedPage(&page, this, fFontList);
  canvas->fFactor = 1;
  // Positioning, kerning limits and clipping are fixed here; the document's own settings do not
  // affect forms.
  ReplayMetafile(canvas, aMetaFile, aPictures, 1, 0, 0, 0,
                 TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification, 99, 101,
                 TPdfCanvasRenderMetaFileTextClipping::tcAlwaysClip);
  // The pictures and groups the replay used become the form's resources.
  for (const char* kind : {"XObject", "Properties"}) {
    const TPdfDictionary* used = pageResources->PdfDictionaryByName(kind);
    // No Properties dictionary was set up above, so it may be absent; an empty kind adds no entry
    // to the form.
    if (!used || used->ItemCount() == 0) continue;
    auto* mine = new TPdfDictionary(xref);
    for (int i = 0; i < used->ItemCount(); ++i)
      mine->AddItem(used->Items(i)->Key(), used->ValueByName(used->Items(i)->Key()));
    resources->AddItem(kind, mine);
  }
}
