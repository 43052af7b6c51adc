/*
 * Fills and shows the shared preview window on behalf of the lists, and hides it again. It keeps
 * just a weak pointer, so the window's life stays with its owner.
 */
#include "Xqv.Cli.Services.HintManager.h"

#include "Xqv.Forms.h"
#include "Xqv.Services.DebugLogging.h"

void TXqvCliServiceHintManager::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

// Asks the container again whenever the weak pointer has expired, and returns null when no window
// is registered.
std::shared_ptr<IXqvCliFormHint> TXqvCliServiceHintManager::FormHint() {
  std::shared_ptr<IXqvCliFormHint> hint = FFormHint.lock();
  if (!hint) {
    hint = xqv::di::GlobalContainer().TryResolve<IXqvCliFormHint>();
    FFormHint = hint;
  }
  return hint;
}

void TXqvCliServiceHintManager::Hide() {
  // A window never asked for is not made only to be hidden.
  if (const auto form = std::dynamic_pointer_cast<IXqvForm>(FFormHint.lock())) form->Hide();
}

void TXqvCliServiceHintManager::ShowLibrayItemPreview(const QString& anItemId, int anItemKind, int anItemSource,
                                                      const QString& aTopTitle, const QString& aBottomTitle,
                                                      const QRect& aCallerBoundsRect, const QRect& aCallerRect) {
  try {
    const auto hint = FormHint();
    if (!hint) return;
    hint->SetTitle(aTopTitle);
    hint->SetSubTitle(aBottomTitle);
    // Shown before the item is set: the placement gives the preview its width, which decides
    // whether the picture is scaled.
    hint->ShowHintWindow(aCallerBoundsRect, aCallerRect);
    hint->SetLibraryItem(anItemId, anItemKind, anItemSource);
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(
          QStringLiteral("TXqvCliServiceHintManager.ShowLibrayItemPreview(\"%s\", %d, \"%s\", \"%s\", RECT, RECT"),
          {anItemId, anItemKind, aTopTitle, aBottomTitle});
    // The failure is logged with its arguments and then passed on to the caller.
    throw;
  }
}

void RegisterServiceHintManager(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceHintManager, TXqvCliServiceHintManager>();
}
