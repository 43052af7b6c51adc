#pragma once
// The recorder back end of the drawing surface: what the layout (or any
// code drawing through a TRVCanvas) draws on a page becomes the page's
// display list, in device pixels at 96 ppi. Text keeps its source text,
// per-character advances from the layout's line positions, the glyph ids
// of the layout's glyph runs, clusters from HarfBuzz and the font file and
// face index. Code that draws with Qt (DrawWithPainter) gets a QPainter on
// a paint engine of ours that records its paths, shapes, text and pictures.
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.DisplayList.h"

#include <QHash>
#include <QRawFont>
#include <QSizeF>

#include <memory>

#include "Xqv.RichText.FontFaces.h"

// A text's glyph run whose clusters are to be found later (by
// TRVRecorderCanvas::FitPendingClusters, on any thread with faces of its
// own): the run's index among the page's records, the face and size it was
// drawn with, its direction and the width the layout gave the text.
struct TRVPendingClusters {
  int Record = 0;
  TRVFontFile File;
  qreal PixelSize = 0;
  bool RightToLeft = false;
  qreal Width = 0;
};

// Texts drawn by TRVRecorderCanvas::DrawText, kept by their owner across
// pages (on the thread that records): the same text in the same font,
// flags and width is laid out and broken into glyph runs once. A report's
// contents repeat their leaders many times over.
class TRVShapedTexts {
 public:
  TRVShapedTexts();
  ~TRVShapedTexts();
  TRVShapedTexts(const TRVShapedTexts&) = delete;
  TRVShapedTexts& operator=(const TRVShapedTexts&) = delete;

 private:
  friend class TRVRecorderCanvas;
  struct TEntry;
  // The entry of the text, laid out when it is not yet kept.
  const TEntry& Get(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont);
  QHash<QString, std::vector<std::shared_ptr<TEntry>>> FEntries;
  int FCount = 0;
};

class TRVRecorderCanvas : public TRVCanvas {
 public:
  // Records one page of aPageSize pixels into aDocument (its pictures go
  // into the document's table). aFaces looks up font files; the recorder
  // makes its own when none is given.
  TRVRecorderCanvas(TRVDisplayDocument& aDocument, const QSizeF& aPageSize, TRVFontFaces* aFaces = nullptr);
  ~TRVRecorderCanvas() override;

  // Closes the page and hands it to the document (compressed); answers the
  // page's records before compression. The canvas records nothing more.
  QByteArray EndPage();
  // Closes the page and answers its records without handing them to the
  // document (its pictures stay there), for a caller that replays the page
  // at once and keeps nothing.
  QByteArray TakePage();
  // With aLater, a text's glyph run is recorded with its clusters spread
  // over the text, and the HarfBuzz shaping that finds them is left to the
  // taker of the page (TakePendingClusters), which may do it on another
  // thread; the records are then those of a recorder that shapes at once.
  void SetClustersLater(bool aLater) { FClustersLater = aLater; }
  // DrawText takes its layouts from aTexts (which outlives the canvas).
  void SetShapedTexts(TRVShapedTexts* aTexts) { FTexts = aTexts; }
  std::vector<TRVPendingClusters> TakePendingClusters() { return std::move(FPendingClusters); }
  // Finds the clusters of the runs aPending names in the page's records
  // read back; false when one is not a glyph run.
  static bool FitPendingClusters(TRVFontFaces& aFaces, const std::vector<TRVPendingClusters>& aPending,
                                 std::vector<TRVDisplayRecord>& aRecords);
  // The records written so far (before EndPage), for checks.
  const TRVDisplayListWriter& Writer() const { return FWriter; }

  void FillRect(const QRectF& aRect, const QColor& aColor) override;
  void DrawRect(const QRectF& aRect, const QPen& aPen) override;
  void DrawLine(const QPointF& aFrom, const QPointF& aTo, const QPen& aPen) override;
  void DrawPolyline(const QPolygonF& aPoints, const QPen& aPen) override;
  void DrawGlyphRun(const QPointF& aOrigin, const QGlyphRun& aRun, const QColor& aColor, const QString& aText,
                    const std::vector<qreal>& aCharX) override;
  bool WantsTextPositions() const override { return true; }
  void DrawText(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont,
                const QColor& aColor) override;
  void DrawImage(const QRectF& aRect, const QImage& aImage) override;
  void DrawWithPainter(const QRectF& aRect, const std::function<void(QPainter& aPainter)>& aPaint) override;
  void Save() override;
  void Restore() override;
  void ClipRect(const QRectF& aRect) override;
  void Translate(const QPointF& aOffset) override;

  // ---- for the paint engine of DrawWithPainter: page coordinates
  void SelectPen(const QPen& aPen, qreal aScale = 1);
  void SelectBrush(const QColor& aColor, bool aNull);
  void SetPolyFillMode(bool aWinding);
  void Add(const TRVDisplayRecord& aRecord) { FWriter.Add(aRecord); }
  QPointF Offset() const { return FState.Offset; }
  int AddImage(const QImage& aImage) { return FDocument.AddImage(aImage); }

 private:
  // What the canvas wants (the offset), and what the recorded device
  // context holds (selected objects, text settings).
  struct TState {
    QPointF Offset;
  };
  struct TDc {
    quint32 Pen = rvdl::StockObject | rvdl::BlackPen;
    quint32 Brush = rvdl::StockObject | rvdl::WhiteBrush;
    quint32 Font = 0;
    quint32 TextColor = 0;
    bool TextColorSet = false;
    bool TextMode = false;
    quint32 PolyFill = rvdl::Alternate;
  };
  quint32 NewIndex() { return FNextIndex++; }
  void Select(quint32& aCurrent, quint32 aIndex);
  void SelectFont(const QRawFont& aFont);
  void SetTextColor(const QColor& aColor);
  static void SpreadClusters(TRVDLGlyphRun& aRun, bool aRightToLeft);
  // The clusters of aRun from HarfBuzz's shaping of its text with aFile's
  // face; false when the face cannot shape it.
  static bool FitClusters(TRVFontFaces& aFaces, const TRVFontFile& aFile, qreal aPixelSize, bool aRightToLeft,
                          qreal aWidth, TRVDLGlyphRun& aRun);
  void TextRecord(const QPointF& aReference, const QRectF& aBounds, const QGlyphRun& aRun, const QString& aText,
                  const std::vector<qreal>& aCharX, const QPointF& aOrigin);

  TRVDisplayDocument& FDocument;
  std::unique_ptr<TRVFontFaces> FOwnFaces;
  TRVFontFaces* FFaces;
  QSizeF FPageSize;
  TRVDisplayListWriter FWriter;
  TState FState;
  TDc FDc;
  std::vector<std::pair<TState, bool>> FStack;   // with whether a SaveDC was written
  std::vector<TDc> FDcStack;
  quint32 FNextIndex = 1;
  QHash<QString, quint32> FPens, FBrushes, FFonts;
  bool FEnded = false;
  QRawFont FLastFont;
  quint32 FLastFontIndex = 0;
  TRVFontFile FLastFile;
  bool FClustersLater = false;
  std::vector<TRVPendingClusters> FPendingClusters;
  TRVShapedTexts* FTexts = nullptr;
};
