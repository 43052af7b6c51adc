#pragma once
// The replay of a page's display list onto the canvas's current page: every
// drawing record becomes content-stream operators through the canvas. Pens,
// brushes and fonts are followed in a stack of device-context states, the
// mapping modes and world transforms give the page coordinates, paths are
// built across records, clips stay in force until the next clip change,
// pictures become image XObjects (one per identical picture in the whole
// document), text is fitted to the advances the layout gave it, and the
// comment records carry outline entries, bookmarks, links, JPEG files and
// optional-content marks.
#include <QByteArray>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <array>
#include <vector>

#include "Pdf.Canvas.h"
#include "Pdf.Geometry.h"
#include "Xqv.RichText.DisplayList.h"

class TPdfFontTrueType;

enum class TPdfGdiComment {
  pgcOutline,
  pgcBookmark,
  pgcLink,
  pgcLinkNoBorder,
  pgcJpegDirect,
  pgcBeginMarkContent,
  pgcEndMarkContent
};

// The metrics of a font object, in logical units: angle in degrees (from
// the orientation, else the escapement), ascent, descent and cell height.
struct TFontSpec {
  float angle = 0;
  float ascent = 0;
  float descent = 0;
  float cell = 0;
};

// An entry of the object table.
struct TPdfEnumObject {
  int kind = 0;  // 0 free, 1 pen, 2 brush, 6 font
  TPdfColor PenColor = 0;
  int PenStyle = 0;
  float PenWidth = 0;
  TFontSpec FontSpec;
  TRVDLLogFont LogFont;
  // The face the font was measured with (empty: none recorded).
  QString FaceFile;
  int FaceIndex = 0;
  TPdfColor BrushColor = 0;
  bool BrushNull = false;
  int BrushStyle = 0;
};

// One device-context state.
struct TPdfEnumState {
  QPointF Position;
  bool PositionSet = false;
  QSizeF WindowExt{1, 1}, ViewportExt{1, 1};
  QPointF WindowOrg, ViewportOrg;
  TPdfXForm WorldTransform;
  TPdfBox MetaRgn;
  TPdfBox ClipRect;
  bool ClipRgnNull = true;
  // The clip in force (page units), a union of boxes; meaningful when
  // ClipRgnNull is false (empty then: nothing is drawn).
  std::vector<TPdfBox> ClipBoxes;
  int MapMode = 1;
  int PolyFillMode = 1;
  int StretchBltMode = 3;
  int ArcDirection = 1;
  bool PenNull = false;
  TPdfColor PenColor = 0;
  int PenStyle = 0;
  float PenWidth = 0;
  bool BrushNull = true;
  TPdfColor BrushColor = 0;
  int BrushStyle = 0;
  TPdfColor TextColor = 0;
  int TextAlign = 0;
  int BkMode = 0;
  TPdfColor BkColor = 0;
  TFontSpec FontSpec;
  TRVDLLogFont LogFont;
  QString FaceFile;
  int FaceIndex = 0;
};

// The record renderer of one replay.
class TPdfEnum {
 public:
  // aPictures: the table the picture records index (none: pictures draw
  // nothing).
  explicit TPdfEnum(TPdfCanvas* ACanvas, const TRVDisplayDocument* aPictures = nullptr);

  // One record; aGlyphRun is the glyph run that follows a text record.
  void HandleRecord(const TRVDisplayRecord& aRecord, const TRVDLGlyphRun* aGlyphRun = nullptr);

  // The record handlers.
  void SaveDC();
  void RestoreDC();
  void NeedPen();
  void NeedBrushAndPen();
  void FlushPenBrush();
  void SelectObjectFromIndex(quint32 iObject);
  void TextOut(const TRVDLExtTextOutW& r, const TRVDLGlyphRun* aGlyphRun = nullptr);
  void ScaleMatrix(const TPdfXForm* Custom, int iMode);
  void HandleComment(TPdfGdiComment Kind, const TRVDisplayRecord& aRecord);
  void CreateFont(const TRVDLExtCreateFontIndirectW& ALogFont);
  // The picture aImage's source rectangle (xs, ys, ws, hs) drawn into the
  // destination (xd, yd, wd, hd); dwRop and transparent (a colour, -1 for
  // none) as the blit records give them; aAlpha: the blend of an alpha-blend
  // record (negative: none).
  void DrawBitmap(float xs, float ys, float ws, float hs, float xd, float yd, float wd, float hd, qint32 aImage,
                  const TPdfXForm* xSrcTransform, quint32 dwRop, qint64 transparent, qint64 aAlpha = -1,
                  bool aUpsideDown = false);
  void FillRectangle(const TRVDLRect& Rect, bool ResetNewPath);
  void InitMetaRgn(const TRVDLRect& ClientRect);
  void SetMetaRgn();
  TPdfBox IntersectClipRect(const TPdfBox& ClpRect, const TPdfBox& CurrRect) const;
  void ExtSelectClipRgn(const TRVDLExtSelectClipRgn& data);
  TPdfBox GetClipRect() const;
  void GradientFill(const TRVDLGradientFill& Data);
  // iType: 7 poly-polyline, 8 poly-polygon.
  void PolyPoly(const TRVDLPolyPolyRecord& Data, int iType);

  // Closes the clip left open at the end of the replay.
  void Finish();

  TPdfEnumState& Current() { return DC[size_t(nDC)]; }
  const TPdfEnumState& Current() const { return DC[size_t(nDC)]; }

  // Colours and pen last written (-1: unknown, forces the next write).
  qint64 fStrokeColor = -1;
  qint64 fFillColor = -1;
  int fPenStyle = -1;
  float fPenWidth = -1;
  bool fInLined = false;
  TPdfXForm fInitTransformMatrix;
  TPdfBox fInitMetaRgn;
  TPdfCanvas* Canvas;
  std::vector<TPdfEnumObject> Obj;
  int nDC = 0;
  std::array<TPdfEnumState, 32> DC;

 private:
  void SetFillColor(TPdfColor aColor);
  void SetStrokeColor(TPdfColor aColor);
  void ResetCaches();
  // Page coordinates of a logical point through the whole world transform.
  QPointF MapPoint(float x, float y) const;
  TPdfBox BoxOf(const TRVDLRect& aDeviceRect) const;
  void StrokePending();
  void EndOfFigure();
  void LeavePath() { Canvas->fNewPath = false; }
  void MoveTo(const TRVDLPoint& p) { Canvas->MoveToDevice(p.X, p.Y); }
  void LineTo(const TRVDLPoint& p) { Canvas->LineToDevice(p.X, p.Y); }
  // Writes the clip of the current state when it is not the one in force.
  void UpdateClip();
  void PolyRecord(const TRVDLPolyRecord& r, int aType);
  void PolyDraw(const TRVDLPolyDraw& r);
  void ArcRecord(const TRVDLArcRecord& r, int aKind);
  void SetPixel(const TRVDLSetPixelV& r);
  void FillRgn(const TRVDLFillRgn& r);
  void Blit(const TRVDLRect& aDest, qint32 aImage, quint32 aRop, const TRVDLRect& aSrc, const TRVDLXForm* aXForm,
            qint64 aTransparent, qint64 aAlpha, bool aUpsideDown);
  void DrawFace(const TRVDLGlyphRun& aRun, float c, float k);
  // The TrueType font of the current state's recorded face (null: none
  // usable).
  TPdfFontTrueType* FaceFont(float aSize);

  const TRVDisplayDocument* fPictures;
  // The clip written to the content stream ("q" ... "W n" left open).
  bool fClipOpen = false;
  std::vector<TPdfBox> fWrittenClip;
  // Marked-content sequences opened and not closed yet.
  int fMarkedContent = 0;
  // Face files that cannot serve as fonts.
  QSet<QString> fUnusableFaces;
  // Scratch buffers of the glyph runs.
  std::vector<uint16_t> fGlyphIds;
  std::vector<float> fGlyphX, fGlyphRise;
  std::vector<uint32_t> fGlyphStarts;
};

// Draws a display list on the canvas's current page (EPdfInvalidOperation
// "GetPage" without one). ScaleY 0 means ScaleX; pictures come from
// aPictures. The list is wrapped in "q" ... "Q", which is written even when a
// record fails (the failure then ends the replay).
void ReplayMetafile(
    TPdfCanvas* Canvas, const std::vector<TRVDisplayRecord>& MF, const TRVDisplayDocument* aPictures, float ScaleX = 1,
    float ScaleY = 0, float XOff = 0, float YOff = 0,
    TPdfCanvasRenderMetaFileTextPositioning TextPositioning =
        TPdfCanvasRenderMetaFileTextPositioning::tpSetTextJustification,
    float KerningHScaleBottom = 99, float KerningHScaleTop = 101,
    TPdfCanvasRenderMetaFileTextClipping TextClipping = TPdfCanvasRenderMetaFileTextClipping::tcClipReference);
