#pragma once
// Layered pictures: the layers of the image editor as plain values, their
// graphics items in a scene (the layered image view), merging them into one
// picture, and the layer file (the stamps' "*.xqv-stamp" files and the
// editor's clipboard format).
//
// A layer is a box (position and size in picture pixels, turned about its
// centre) with what it shows: a picture, a text, a numbered shape, a line or
// a polyline (points in box coordinates). In a scene the layers are stacked
// by their z value; the background (a picture layer marked as such) is
// layer 0.
//
// Layer file, version 1 (little-endian):
//   "XQVLAYER" (8 bytes), quint16 version, quint16 0,
//   qint32 width, qint32 height (the box the layers sit in),
//   quint32 layer count, then per layer: quint32 length and that many bytes
//   of fields, each quint16 tag, quint32 length, bytes. Readers skip fields
//   with tags they don't know, so later versions may add fields.
#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "Xqv.SysUtils.h"

class QGraphicsScene;
class QIODevice;
class QPainter;

enum TXqvImageLayerKind : quint8 { ilkImage = 0, ilkText = 1, ilkShape = 2, ilkLine = 3, ilkPolyline = 4 };

struct TXqvImageLayerData {
  TXqvImageLayerKind Kind = ilkImage;
  QString Name;
  QPointF Pos;  // top-left corner of the box
  QSizeF Size{0, 0};
  double Rotation = 0;  // degrees, clockwise, about the box centre
  double Opacity = 1;
  bool Visible = true;
  int GroupId = 0;  // layers with the same non-zero id move and select together
  QImage Image;     // picture layers
  QString Text;     // text layers (drawn in FillColor)
  QString FontFamily;
  double FontSize = 24;
  bool Bold = false;
  bool Italic = false;
  int ShapeNo = 0;   // shape layers
  QPolygonF Points;  // lines (two points) and polylines
  bool Closed = false;
  bool Smooth = false;
  QColor FillColor = QColor(0x83, 0xBE, 0xEC);
  QColor BorderColor = QColor(Qt::black);
  double BorderWidth = 1;
};

// Painting a layer in its box coordinates ((0,0) to Size), and painting it
// where it sits in the picture (position and rotation applied).
void XqvPaintLayer(QPainter* aPainter, const TXqvImageLayerData& aLayer);
void XqvPaintLayerPlaced(QPainter* aPainter, const TXqvImageLayerData& aLayer);
// The picture with the layers painted over each other in order (hidden ones
// left out), aSize large; transparent where no layer paints.
QImage XqvMergeLayers(const QList<TXqvImageLayerData>& aLayers, const QSize& aSize);
// The box of a line or polyline after its points changed: the points are
// shifted to start at 0,0 and the position follows, so nothing moves.
void XqvFitLayerToPoints(TXqvImageLayerData& aLayer);
// Turns a shape or line layer into a polyline of its outline; false (the
// layer unchanged) for pictures and texts, which have no outline.
bool XqvLayerToPolyline(TXqvImageLayerData& aLayer);

// A layer in a scene. The item's position and rotation are the layer's; the
// rest is kept in Data().
class TXqvImageLayerItem : public QGraphicsItem {
 public:
  explicit TXqvImageLayerItem(const TXqvImageLayerData& aData, bool isBackground = false);
  enum { Type = UserType + 0x5A1 };
  int type() const override { return Type; }
  bool IsBackground() const { return FBackground; }
  // The layer as a value (position and rotation from the item).
  TXqvImageLayerData Data() const;
  void SetData(const TXqvImageLayerData& aData);
  // The box in scene coordinates (rotation left out).
  QRectF Box() const { return QRectF(pos(), FData.Size); }
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, QWidget* aWidget) override;

 private:
  TXqvImageLayerData FData;
  bool FBackground;
};

// The layers of a scene from the bottom up (the background first when there
// is one), and the selected ones in the same order.
QList<TXqvImageLayerItem*> XqvImageLayers(const QGraphicsScene* aScene);
QList<TXqvImageLayerItem*> XqvSelectedImageLayers(const QGraphicsScene* aScene);
// Adds a layer on top of the others.
TXqvImageLayerItem* XqvAddImageLayer(QGraphicsScene* aScene, const TXqvImageLayerData& aData,
                                     bool isBackground = false);

struct TXqvLayerFile {
  QSize Size;
  QList<TXqvImageLayerData> Layers;
};

inline constexpr quint16 kXqvLayerFileVersion = 1;

// Raised for a layer file that is not one or is damaged; the message says
// what is wrong.
XQV_DECLARE_EXCEPTION(EXqvLayerFile, Exception);

QByteArray XqvLayerFileBytes(const TXqvLayerFile& aFile);
// Reads a whole layer file; anything but a sound file of a version up to
// ours raises EXqvLayerFile.
TXqvLayerFile XqvLayerFileFromBytes(const QByteArray& aBytes);
// The same over files (writes go through a temporary file; a failure
// raises EInOutError).
void XqvSaveLayerFile(const TXqvLayerFile& aFile, const QString& aFileName);
TXqvLayerFile XqvLoadLayerFile(const QString& aFileName);
