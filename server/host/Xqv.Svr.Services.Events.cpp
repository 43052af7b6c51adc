/*
 * Registers the event hub as a singleton, so raisers and listeners share it.
 */
#include "Xqv.Svr.Services.Events.h"

void RegisterSvrServiceEvents(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvSvrServiceEvents, TXqvSvrServiceEvents>();
}
