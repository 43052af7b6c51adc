/*
 * Raises the cancellation error for a flagged token and records the raise in FHasRaised, so later
 * once-only calls return quietly.
 */
#include "Xqv.Services.CancellationToken.h"

void TXqvCancellationToken::RaiseIfCanceled(bool doRaiseOnlyOnce) {
  if (!FIsCanceled) return;
  if (doRaiseOnlyOnce && FHasRaised) return;
  FHasRaised = true;
  throw EOperationCancelled(XqvTr("Operation canceled"));
}

void RegisterServiceCancellationToken(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvServiceCancellationToken, TXqvCancellationToken>();
}
