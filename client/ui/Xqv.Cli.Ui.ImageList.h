#pragma once
// The program's image lists: square icons kept as SVG text and drawn at any
// size, "currentColor" in the palette's text colour, so that every icon
// follows the light and dark palettes (and is drawn again after a palette
// change). Each list is filled from the committed index map
// (resources/Icons/ui/IconMap.tsv: list, index, icon, meaning); a position
// the map leaves free draws nothing. An entry's text can be read, its
// colours replaced and the entry rebuilt from a new text (the colour buttons
// and the dark keyword marks do this).
#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <memory>

#include "Xqv.Cli.SvgIconList.h"
#include "Xqv.EventProc.h"

class QPainter;
class QRect;

// The lists the program shows: the small (16 px) and large (32 px) lists of
// every command and dialog (one picture each, 342 positions), the topic
// icons (43), the keyword marks (4), the library item kinds (16), the CHM
// icons (11, 24 px) and the panel caption button (1, 10 px).
enum class TXqvImageListKind { Small, Large, Topic, Keyword, Library, Chm, Caption };

struct TXqvIconMapEntry {
  QString List;  // "main", "topic", "keyword", "library", "chm", "caption"
  int Index = -1;
  QString Icon;
  QString Meaning;
};

// The index map compiled into the program, in its order.
const QList<TXqvIconMapEntry>& XqvIconMap();
// The map's list name, position count and pixel size of a kind.
QString XqvImageListName(TXqvImageListKind aKind);
int XqvImageListCount(TXqvImageListKind aKind);
int XqvImageListSize(TXqvImageListKind aKind);
// The SVG text of a map icon: a Bootstrap name, "own:<file>", or a glyph with
// "+colorbar" or "+overlay"; empty for a name the program does not carry.
QString XqvIconSvgText(const QString& aIcon);

class TXqvImageList : public QObject, public IXqvSvgIconList {
 public:
  TXqvImageList(int aCount, int aSize, QObject* aParent = nullptr);
  ~TXqvImageList() override;
  // The list of that kind, filled from the map.
  static std::unique_ptr<TXqvImageList> Create(TXqvImageListKind aKind, QObject* aParent = nullptr);

  int Count() const { return int(FSvg.size()); }
  int Size() const { return FSize; }
  // Empty for a free position or an index out of range.
  QString GetSvgText(int aIndex) const override;
  // Rebuilds the entry from aSvg (empty frees the position); raises
  // EConvertError for a text that is no readable SVG, keeping the entry.
  void SetSvgText(int aIndex, const QString& aSvg) override;
  // Replaces every occurrence of each colour text (without regard to case)
  // in the entry's text and rebuilds it.
  void ReplaceSvgColors(int aIndex, const QList<QPair<QString, QString>>& aColors);

  // The picture at aSize pixels (the list's size when 0 or less); the
  // disabled mode draws in the palette's disabled text colour.
  QPixmap Pixmap(int aIndex, int aSize = 0, QIcon::Mode aMode = QIcon::Normal) const;
  QIcon Icon(int aIndex) const;
  void Draw(QPainter& aCanvas, const QRect& aRect, int aIndex, QIcon::Mode aMode = QIcon::Normal) const;

  // Raised after a palette change or a rebuilt entry: holders draw again.
  TXqvEvent<>& OnChange() { return FOnChange; }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  QVector<QString> FSvg;
  int FSize;
  mutable QHash<quint64, QPixmap> FCache;
  TXqvEvent<> FOnChange;
};

// The image list the program's windows use: the general module's answer to
// the event bus for the small and large lists, or a list of the window
// layer's own, filled from the map, for the other kinds and while nobody
// answers. The list belongs to the application object.
TXqvImageList* XqvProgramImageList(TXqvImageListKind aKind);

// The picture of a build kind ("chm", "html", "word", "pdf", "epub", "mobi",
// "qthelp", "markdown", "code", in any letter case): a rounded badge of the
// kind's colour with its letters, 16 x 16 at a device pixel ratio of 2; null
// for any other kind.
QImage XqvBuildKindImage(const QString& aKind);
