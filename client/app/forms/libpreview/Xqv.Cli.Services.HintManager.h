#pragma once
// The hint manager: the entry point through which lists of library items
// show and hide the floating library item preview. The window is resolved
// from the container on first use and held weakly (the container owns it).
#include <memory>

#include "Xqv.Cli.Services.HintManager.Intf.h"
#include "Xqv.Di.h"

class IXqvServiceDebugLogging;

class TXqvCliServiceHintManager : public TXqvCliService, public IXqvCliServiceHintManager {
 public:
  void Inject(xqv::di::Container& aContainer) override;
  void Hide() override;
  void ShowLibrayItemPreview(const QString& anItemId, int anItemKind, int anItemSource, const QString& aTopTitle,
                             const QString& aBottomTitle, const QRect& aCallerBoundsRect,
                             const QRect& aCallerRect) override;

 private:
  std::shared_ptr<IXqvCliFormHint> FormHint();
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::weak_ptr<IXqvCliFormHint> FFormHint;
};

// Registers the service as a singleton.
void RegisterServiceHintManager(xqv::di::Container& aContainer);
