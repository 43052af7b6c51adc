#pragma once
// Paginated output of rich-text documents. The report view is a rich view
// whose document is laid out, drawn and written for a report (custom items
// ask IsReportRendering, checkpoints are never drawn). The report helper
// lays its document out at a page width, formats it page by page to a
// maximum height (page breaks, keep-with-next, keep-lines-together, widow
// and orphan control, table rows split or kept whole with heading rows
// repeated, nested tables split at their rows like top-level ones, a page's
// first paragraph without its space before unless an author's page break
// starts the page, the space after at a page's foot never pushing a line
// over, footnotes at the foot of their page, numbered per page with
// FootnotePageReset, endnotes after the body),
// answers the page of an item and draws a page onto a canvas, raising an
// event for every checkpoint and hyperlink item it draws.
//
// Sizes and positions passed in and out are pixels of the canvas given to
// Init (its Ppi); the layout itself stays at 96 ppi and the canvas scales.
#include "Xqv.RichText.Control.h"

#include <QRect>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TRVCanvas;

// The rich view of a report helper.
class TReportRichView : public TCustomRichView {
 public:
  TReportRichView();
  bool IsReportView() const override { return true; }
  // Puts the control's options into its layout (report rendering on,
  // checkpoints hidden).
  void PrepareLayout() const { ApplyLayoutOptions(); }
};

class TRVReportHelper;
// A checkpoint drawn on a page: its position relative to the page's origin.
using TRVDrawCheckpointEvent =
    std::function<void(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, int aX, int aY)>;
// A hyperlink item drawn on a page: its box relative to the page's origin
// (one event per line the item runs over).
using TRVDrawHyperlinkEvent =
    std::function<void(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, const QRect& aRect)>;

// A QObject, so that the program hands it around as it hands controls.
class TRVReportHelper : public QObject {
 public:
  TRVReportHelper();
  ~TRVReportHelper();
  TRVReportHelper(const TRVReportHelper&) = delete;
  TRVReportHelper& operator=(const TRVReportHelper&) = delete;

  TReportRichView& RichView() { return FView; }
  const TReportRichView& RichView() const { return FView; }

  // Lays the document out at aWidth and starts the pagination over; pages
  // formatted before are dropped.
  void Init(TRVCanvas& aCanvas, int aWidth);
  // The same for a caller that formats (and draws) the pages one after the
  // other: the body is laid out only as far as the pages being made need,
  // and ReleaseFormattedPages lets go of what lies above the next page (and
  // of what the pages made so far would draw), so that a long report never
  // holds its whole layout. Pages made before the last release can be
  // neither drawn nor asked about.
  // With aDrawn, each page is drawn as soon as it is made.
  void InitIncremental(TRVCanvas& aCanvas, int aWidth, bool aDrawn = false);
  // With aDropItems, for the last pagination of the document, the items
  // above the layout kept go too (the notes among them stay alive for their
  // pages' footnotes and for the endnotes): the document cannot be
  // paginated, drawn or asked about again above what is left of it.
  void ReleaseFormattedPages(bool aDropItems = false);
  // Raises the checkpoint and hyperlink events of page aPageNo (from 1) as
  // DrawPageAt does, positions in pixels of the canvas given to Init,
  // without drawing.
  void ReportPageMarks(int aPageNo);
  // Formats the next page, at most aMaxHeight high; false when nothing was
  // left to format. The first call after Init always makes a page (an empty
  // document has one empty page); with a maximum height of 2147483647 the
  // whole document is one page. Size hooks of the items on the page are
  // asked while it is formatted, so they see the page being made.
  bool FormatNextPage(int aMaxHeight);
  // True once the whole document is on pages.
  bool Finished() const { return FFinished; }
  int PagesCount() const;
  // The page (from 1) that shows position aOffs of item aItemNo of aData,
  // any document of the view (the body, table cells, notes; a footnote is
  // on its reference's page); -1 when no formatted page shows it.
  int GetPageNo(const TCustomRVData& aData, int aItemNo, int aOffs) const;
  // Draws page aPageNo (from 1), its top left corner at (aLeft, aTop), at
  // most aHeight high. Nothing for a page that does not exist.
  void DrawPageAt(int aLeft, int aTop, int aPageNo, TRVCanvas& aCanvas, int aHeight);
  // Releases the pages and the layout (the document stays).
  void Clear();

  // For a document handed over in parts (an incremental pagination only):
  // asked whenever the pages being made need more of the body than the
  // document holds, to append the next part's root items to it (the first
  // of them starting a paragraph); answers false once there is none left.
  // List and note numbers count on from part to part, and the endnotes of
  // each part follow the body after those of the parts before, as for the
  // whole document.
  std::function<bool(TRVDocumentData& aDoc)> OnNeedItems;

  // Without it the page area is filled with the document's colour first.
  bool TransparentBackground = false;
  TRVDrawCheckpointEvent OnDrawCheckpoint;
  TRVDrawHyperlinkEvent OnDrawHyperlink;

 private:
  class TPaginator;
  void Start(TRVCanvas& aCanvas, int aWidth, bool anIncremental, bool aDrawn = false);
  void ReportMarks(int aPageIndex, qreal aHeight, int aPpi,
                   const std::vector<std::pair<const TRVDataLayout*, qreal>>& aNotes);
  TReportRichView FView;
  std::unique_ptr<TPaginator> FPages;
  // Items dropped from the document that hold notes: the paginator's
  // footnote and endnote layouts refer to their documents.
  TRVItemList FKeptNotes;
  int FPpi = 96;
  bool FFinished = false;
};
