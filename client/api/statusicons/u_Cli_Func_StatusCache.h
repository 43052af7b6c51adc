#pragma once
// The status list and one 16 x 16 icon per status, kept for the user
// interface and rebuilt when the event bus reports a change of the status
// list; a batch bracketed by OnStatusListBeginUpdate / OnStatusListEndUpdate
// rebuilds once, when the outermost bracket closes.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>

#include "u_Cli_Func_Status.h"

class IXqvCliServiceEvents;

// The icons, in list order; each keeps its SVG document.
class TXqvStatusImageList {
 public:
  int Width() const { return 16; }
  int Height() const { return 16; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() { FUpdateCount = FUpdateCount > 0 ? FUpdateCount - 1 : 0; }
  void Clear() { FSvg.clear(); }
  // Raises when the document is not a readable SVG.
  void AddSvg(const QByteArray& aSvg);
  int Count() const { return static_cast<int>(FSvg.size()); }
  const QByteArray& Svg(int aIndex) const { return FSvg[aIndex]; }
  // The icon drawn at the given size (16 x 16 by default).
  QImage Image(int aIndex, int aSize = 16) const;
  QIcon Icon(int aIndex) const;

 private:
  QList<QByteArray> FSvg;
  int FUpdateCount = 0;
};

class TXqvStatusCache {
 public:
  TXqvStatusCache();
  ~TXqvStatusCache();
  TXqvStatusCache(const TXqvStatusCache&) = delete;
  TXqvStatusCache& operator=(const TXqvStatusCache&) = delete;

  const TXqvStatusImageList& ImgListStatus() const { return *FImgListStatus; }
  const TXqvStatusInfoArray& StatusList() const { return FStatusList; }
  int UpdateCount() const { return FStatusListUpdateCount; }

 private:
  void Rebuild();

  std::unique_ptr<TXqvStatusImageList> FImgListStatus;
  TXqvStatusInfoArray FStatusList;
  int FStatusListUpdateCount = 0;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  int FSubBegin = 0, FSubEnd = 0, FSubChanged = 0;
};

// The icon of one status: a disc of the colour inside a ring of the colour
// darkened (or lightened, for a colour that darkening would make black).
QByteArray XqvStatusIconSvg(int aColor);
// The colour darkened by aPercent percent, or lightened by as much when
// darkening gives black.
int XqvColorDarkenOrLighten(int aColor, int aPercent);

extern TXqvStatusCache* XqvStatusCache;
