#pragma once
// A list of square icons kept as SVG documents, drawn at any size: the image
// lists of the program (status icons, the library item icon of the
// placeholder pictures, the windows' icon sets later).
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

class QPainter;
class QRect;

class TXqvSvgImageList {
 public:
  // aSize: the icons' own size in pixels at 96 dpi.
  explicit TXqvSvgImageList(int aSize = 16) : FSize(aSize) {}
  int Width() const { return FSize; }
  int Height() const { return FSize; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() { FUpdateCount = FUpdateCount > 0 ? FUpdateCount - 1 : 0; }
  void Clear() { FSvg.clear(); }
  // Raises EConvertError when the document is not a readable SVG.
  void AddSvg(const QByteArray& aSvg);
  // The same for an icon that the program makes itself and knows to be
  // readable: it is only parsed when drawn, so that a run which draws no
  // icon never loads the SVG library.
  void AddOwnSvg(const QByteArray& aSvg) { FSvg.append(aSvg); }
  int Count() const { return static_cast<int>(FSvg.size()); }
  const QByteArray& Svg(int aIndex) const { return FSvg[aIndex]; }
  // The icon drawn on a transparent square of aSize pixels (the icons' own
  // size when 0 or less); an index out of range gives the empty square.
  QImage Image(int aIndex, int aSize = 0) const;
  QIcon Icon(int aIndex) const;
  // Draws the icon stretched into the rectangle; nothing for an index out
  // of range.
  void Draw(QPainter& aCanvas, const QRect& aRect, int aIndex) const;

 private:
  int FSize;
  QList<QByteArray> FSvg;
  int FUpdateCount = 0;
};

// The icons the program carries inside itself (the folder resources/Icons
// of the source tree), by file name without extension ("library-item");
// empty for an unknown name.
QByteArray XqvCliBuiltInIconSvg(const QString& aName);
