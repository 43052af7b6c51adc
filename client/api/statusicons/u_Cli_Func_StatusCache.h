#pragma once
// The status list and one 16 x 16 icon per status, kept for the user
// interface and rebuilt when the event bus reports a change of the status
// list; a batch bracketed by OnStatusListBeginUpdate / OnStatusListEndUpdate
// rebuilds once, when the outermost bracket closes.
#include <QByteArray>
#include <QString>

#include <memory>

#include "Xqv.Cli.ImageList.h"
#include "u_Cli_Func_Status.h"

class IXqvCliServiceEvents;

// The status icons, 16 x 16, in list order.
class TXqvStatusImageList : public TXqvSvgImageList {
 public:
  TXqvStatusImageList() : TXqvSvgImageList(16) {}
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

extern TXqvStatusCache* XqvStatusCache;
