/*
 * Stands in for a drawing target: an override either appends one record to a public vector or does
 * nothing, so a test passes the canvas to drawing code and then reads the vectors. Order is kept
 * within one vector but not between vectors. Clipping, translation and saved states are ignored,
 * so coordinates are stored exactly as passed in. Of a pen only the colour is kept.
 */
#pragma once
// A canvas that records what is drawn on it, for the drawing tests.
#include <QFont>
#include <QPolygonF>
#include <QString>

#include <vector>

#include "Xqv.RichText.Canvas.h"

namespace editortest {

class TRecordingCanvas : public TRVCanvas {
 public:
  struct TFill {
    QRectF Rect;
    QColor Color;
  };
  struct TStroke {
    // One of Rect and Points is filled by the drawing method; the other stays default.
    QRectF Rect;  // rectangles
    QPolygonF Points;  // lines (2 points) and polylines
    QColor Color;
  };
  struct TText {
    QRectF Rect;
    int Flags;
    QString Text;
    QFont Font;
    QColor Color;
  };
  std::vector<TFill> Fills;
  std::vector<TStroke> Rects, Lines, Polylines;
  std::vector<TText> Texts;
  std::vector<QRectF> Images;

  // Glyph runs, painter callbacks and state calls leave no record, so the canvas still counts as
  // empty after them.
  bool Empty() const {
    return Fills.empty() && Rects.empty() && Lines.empty() && Polylines.empty() && Texts.empty() && Images.empty();
  }
  void FillRect(const QRectF& aRect, const QColor& aColor) override { Fills.push_back({aRect, aColor}); }
  void DrawRect(const QRectF& aRect, const QPen& aPen) override { Rects.push_back({aRect, {}, aPen.color()}); }
  void DrawLine(const QPointF& aFrom, const QPointF& aTo, const QPen& aPen) override {
    Lines.push_back({{}, QPolygonF({aFrom, aTo}), aPen.color()});
  }
  void DrawPolyline(const QPolygonF& aPoints, const QPen& aPen) override {
    Polylines.push_back({{}, aPoints, aPen.color()});
  }
  void DrawGlyphRun(const QPointF&, const QGlyphRun&, const QColor&, const QString&, const std::vector<qreal>&) override {}
  void DrawText(const QRectF& aRect, int aFlags, const QString& aText, const QFont& aFont,
                const QColor& aColor) override {
    Texts.push_back({aRect, aFlags, aText, aFont, aColor});
  }
  void DrawImage(const QRectF& aRect, const QImage&) override { Images.push_back(aRect); }
  void DrawWithPainter(const QRectF&, const std::function<void(QPainter&)>&) override {}
  void Save() override {}
  void Restore() override {}
  void ClipRect(const QRectF&) override {}
  void Translate(const QPointF&) override {}
};

}  // namespace editortest
