/*
 * Keeps one unowned pointer for the windows to share, and asks the event bus for the style
 * repository afresh at each call.
 */
#include "Xqv.Cli.Ui.Shared.h"

#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.StyleRepository.h"
#include "Xqv.Di.h"

namespace {
IXqvCliUiShared* GShared = nullptr;
}

IXqvCliUiShared* XqvUiShared() { return GShared; }

void XqvSetUiShared(IXqvCliUiShared* aShared) { GShared = aShared; }

TRVStyleTemplateCollection* XqvProjectStyleTemplates() {
  const auto events = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
  if (!events) return nullptr;
  QObject* answer = nullptr;
  events->OnMainRVStyleTemplateNeeded().Invoke(answer);
  // No answer, or one of another class, ends as null here.
  auto* repository = dynamic_cast<TXqvStyleRepository*>(answer);
  return repository ? &repository->Style.StyleTemplates : nullptr;
}
