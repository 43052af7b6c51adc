#pragma once
// A document whose pages are drawn through the rich-text layer's drawing
// surface: each page records its drawing as display lists, kept
// compressed, and replays them onto its content stream when it is flushed
// or when the document is saved. A form XObject made by replaying one
// display list.
#include <QSize>
#include <memory>
#include <vector>

#include "Pdf.Document.h"
#include "Pdf.Objects.h"
#include "Xqv.RichText.DisplayList.h"

class TRVCanvas;
class TRVFontFaces;
class TRVRecorderCanvas;

class TPdfPageGdi : public TPdfPage {
 public:
  explicit TPdfPageGdi(TPdfDocument* ADoc);
  ~TPdfPageGdi() override;

  // The page's drawing: its display lists (one for each time its canvas was
  // closed), compressed, with their pictures; null when nothing was drawn.
  std::unique_ptr<TRVDisplayDocument> fVclMetaFileCompressed;
  // The canvas size in pixels.
  QSize fVclCanvasSize;
  // The canvas drawing now (recording one more list), or null.
  std::unique_ptr<TRVRecorderCanvas> fVclCurrentCanvas;

  // Ends the list being recorded and keeps it compressed.
  void CloseCanvas();
  bool HasDrawing() const;
};

class TPdfDocumentGdi : public TPdfDocument {
 public:
  explicit TPdfDocumentGdi(bool AUseOutlines = false, int ACodePage = 0, TPdfALevel APdfA = TPdfALevel::pdfaNone,
                           std::unique_ptr<TPdfEncryption> AEncryption = nullptr);
  ~TPdfDocumentGdi() override;

  // The drawing canvas of the current page, made on first use (null
  // without a page): device pixels at the screen resolution.
  TRVCanvas* VclCanvas();
  // Its size in pixels; empty without a page.
  QSize VclCanvasSize() const;

  TPdfCanvasRenderMetaFileTextPositioning UseMetaFileTextPositioning() const { return fUseMetaFileTextPositioning; }
  void SetUseMetaFileTextPositioning(TPdfCanvasRenderMetaFileTextPositioning V) { fUseMetaFileTextPositioning = V; }
  TPdfCanvasRenderMetaFileTextClipping UseMetaFileTextClipping() const { return fUseMetaFileTextClipping; }
  void SetUseMetaFileTextClipping(TPdfCanvasRenderMetaFileTextClipping V) { fUseMetaFileTextClipping = V; }
  float KerningHScaleBottom() const { return fKerningHScaleBottom; }
  void SetKerningHScaleBottom(float V) { fKerningHScaleBottom = V; }
  float KerningHScaleTop() const { return fKerningHScaleTop; }
  void SetKerningHScaleTop(float V) { fKerningHScaleTop = V; }

  // Closes the current page's canvas first; the new page's content is
  // written when the page is replayed.
  TPdfPage* AddPage() override;
  // Every page replayed and written in order.
  void SaveToStream(QIODevice* AStream, const QDateTime& ForceModDate = QDateTime()) override;
  // The current page replayed first when it is the last one.
  void SaveToStreamDirectPageFlush(bool FlushCurrentPageNow = false) override;

  TRVFontFaces& FontFaces() { return *fFaces; }

 protected:
  TPdfPage* CreatePageObject() override;

 private:
  TPdfPageGdi* CurrentPageGdi() const;
  // Replays the page's lists onto it (the canvas bound to it) and frees them.
  void ReplayPage(TPdfPageGdi* aPage);

  TPdfCanvasRenderMetaFileTextPositioning fUseMetaFileTextPositioning =
      TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification;
  TPdfCanvasRenderMetaFileTextClipping fUseMetaFileTextClipping = TPdfCanvasRenderMetaFileTextClipping::tcClipReference;
  float fKerningHScaleTop = 101;
  float fKerningHScaleBottom = 99;
  std::unique_ptr<TRVFontFaces> fFaces;
};

// A form XObject whose content is one display list replayed (one unit a
// pixel), with its own font resources.
class TPdfForm : public TPdfXObject {
 public:
  TPdfForm(TPdfDocumentGdi* aDoc, const std::vector<TRVDisplayRecord>& aMetaFile,
           const TRVDisplayDocument* aPictures = nullptr);
  TPdfDictionary* FontList() const { return fFontList; }

 private:
  TPdfDictionary* fFontList = nullptr;
};
