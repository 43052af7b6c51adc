/*
 * Keeps a copy of the status list and draws one icon per entry, so an icon's index equals its
 * status's index in the list. Events drive it: begin and end events move a counter, and a change
 * event or the closing end calls Rebuild, which then tells its listeners. Nothing is loaded at
 * construction; the list stays empty until the first such event.
 */
#include "u_Cli_Func_StatusCache.h"

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "m_Cli_DataConnection.h"

TXqvStatusCache* XqvStatusCache = nullptr;

QByteArray XqvStatusIconSvg(int aColor) {
  const QString fill = QStringLiteral("#") + XqvColorToHex(TColor(aColor), false);
  const QString ring = QStringLiteral("#") + XqvColorToHex(XqvGraphicsColorDarkenOrLighten(TColor(aColor), 50), false);
  // The disc of radius 5 ends beneath the ring, which covers radius 4 to 6, so no gap shows
  // between the two.
  return Format(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><title>sc</title>"
                               "<circle cx=\"8\" cy=\"8\" r=\"5\" style=\"fill:%s\"/>"
                               "<path d=\"M8,4A4,4,0,1,1,4,8,4,4,0,0,1,8,4M8,2a6,6,0,1,0,6,6A6,6,0,0,0,8,2Z\" "
                               "style=\"fill:%s\"/></svg>"),
                {fill, ring})
      .toUtf8();
}

TXqvStatusCache::TXqvStatusCache()
    : FImgListStatus(std::make_unique<TXqvStatusImageList>()),
      FSvcEvents(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>()) {
  if (!FSvcEvents) return;
  FSubBegin = FSvcEvents->OnStatusListBeginUpdate().Add([this] { ++FStatusListUpdateCount; });
  FSubEnd = FSvcEvents->OnStatusListEndUpdate().Add([this] {
    if (--FStatusListUpdateCount < 1) {
      // An end event without a begin takes the counter to -1; setting it back to 0 keeps the next
      // batch balanced.
      FStatusListUpdateCount = 0;
      Rebuild();
    }
  });
  FSubChanged = FSvcEvents->OnStatusListChanged().Add([this] { Rebuild(); });
}

TXqvStatusCache::~TXqvStatusCache() {
  if (!FSvcEvents) return;
  // The callbacks hold this, so they must be gone before the object is.
  FSvcEvents->OnStatusListBeginUpdate().Remove(FSubBegin);
  FSvcEvents->OnStatusListEndUpdate().Remove(FSubEnd);
  FSvcEvents->OnStatusListChanged().Remove(FSubChanged);
}

void TXqvStatusCache::Rebuild() {
  if (FStatusListUpdateCount >= 1) return;
  // The listeners hear of the rebuild whether it worked or not; a failure
  // then goes on to whoever raised the triggering event.
  auto raise = [this] {
    if (FSvcEvents) FSvcEvents->OnStatusListCacheUpdated().Invoke();
  };
  TXqvStatusImageList& list = *FImgListStatus;
  try {
    FStatusList = XqvStatus ? XqvStatus->GetStatusList() : TXqvStatusInfoArray();
    list.BeginUpdate();
    list.Clear();
    for (const TXqvStatusInfo& s : FStatusList) list.AddOwnSvg(XqvStatusIconSvg(s.Color));
    list.EndUpdate();
  } catch (...) {
    list.EndUpdate();
    raise();
    throw;
  }
  raise();
}
