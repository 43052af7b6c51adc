/*
 * Binds the event bus interface to one shared instance per container.
 */
#include "Xqv.Cli.Services.Events.h"

void RegisterServiceEvents(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceEvents, TXqvCliServiceEvents>();
}
