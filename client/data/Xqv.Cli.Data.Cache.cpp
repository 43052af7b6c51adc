/*
 * Pending change signals build up in two sorted id lists and two flags, and TryFlush hands them to
 * OnFlush as one snapshot. Marks record a signal and ask for a deferred flush, while the end of
 * the outermost mutation tries to flush at once. A flush that is refused keeps the signals, and
 * one that throws merges them back with whatever arrived meanwhile. No lock guards this state, so
 * one thread at a time may use an instance.
 */
#include "Xqv.Cli.Data.Cache.h"

#include <algorithm>

#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"

// The log is optional: TryResolve may yield null, so each use of FSvcDebugLogging tests it first.
TXqvCliDataCache::TXqvCliDataCache(const QString& aName)
    : FName(aName), FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

TXqvCliDataCache::~TXqvCliDataCache() = default;

// The lists stay sorted without letter case; ids differing only in case are
// one id.
bool TXqvCliDataCache::Contains(const QStringList& aList, const QString& aId) {
  // The binary search is valid only while the list is sorted by this same comparison, so ids must
  // enter through AddUniqueId.
  auto it = std::lower_bound(aList.begin(), aList.end(), aId,
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return it != aList.end() && it->compare(aId, Qt::CaseInsensitive) == 0;
}

void TXqvCliDataCache::AddUniqueId(QStringList& aList, const QString& aId) {
  if (aId.isEmpty()) return;
  auto it = std::lower_bound(aList.begin(), aList.end(), aId,
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  // The first spelling wins: adding "AB" to a list that holds "ab" changes nothing.
  if (it != aList.end() && it->compare(aId, Qt::CaseInsensitive) == 0) return;
  aList.insert(it, aId);
}

void TXqvCliDataCache::RemoveId(QStringList& aList, const QString& aId) {
  if (aId.isEmpty()) return;
  auto it = std::lower_bound(aList.begin(), aList.end(), aId,
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  if (it != aList.end() && it->compare(aId, Qt::CaseInsensitive) == 0) aList.erase(it);
}

void TXqvCliDataCache::BeginMutation(const QString& aSource) {
  (void)aSource;
  ++FMutationDepth;
}

// Nested mutations flush once: with depth 2, the first call leaves 1 and does nothing more, the
// second reaches 0 and calls TryFlush. A call without a matching begin logs a warning and does not
// flush.
void TXqvCliDataCache::EndMutation(const QString& aSource) {
  if (FMutationDepth <= 0) {
    FMutationDepth = 0;
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogWarning(
          QStringLiteral("TXqvCliDataCache.EndMutation(%s): mutation depth is already zero for \"%s\""),
          {aSource, FName});
    return;
  }
  if (--FMutationDepth == 0) TryFlush();
}

void TXqvCliDataCache::RequestDeferredFlush() {
  if (FDeferredFlushRequested) return;
  // Set before the callback runs, so a callback that calls TryFlush directly and is refused
  // returns here without calling itself again.
  FDeferredFlushRequested = true;
  if (OnRequestDeferredFlush) OnRequestDeferredFlush();
}

void TXqvCliDataCache::MarkCacheItemDeleted(const QString& aItemId) {
  if (aItemId.isEmpty()) return;
  // A deletion outranks an invalidation, so an id never stands in both lists. Invalidating "a" and
  // then deleting "A" leaves just the deletion.
  RemoveId(FInvalidatedItemIds, aItemId);
  AddUniqueId(FDeletedItemIds, aItemId);
  RequestDeferredFlush();
}

void TXqvCliDataCache::MarkCacheItemInvalidated(const QString& aItemId) {
  // A pending rebuild already covers each single item, so the id need not be kept.
  if (aItemId.isEmpty() || FInvalidateAllRequested) return;
  if (Contains(FDeletedItemIds, aItemId)) return;
  AddUniqueId(FInvalidatedItemIds, aItemId);
  RequestDeferredFlush();
}

void TXqvCliDataCache::MarkCacheItemsDeleted(const QStringList& aItemIds) {
  for (const QString& id : aItemIds) MarkCacheItemDeleted(id);
}

void TXqvCliDataCache::MarkCacheItemsInvalidated(const QStringList& aItemIds) {
  for (const QString& id : aItemIds) MarkCacheItemInvalidated(id);
}

void TXqvCliDataCache::MarkCacheRebuildNeeded() {
  FInvalidateAllRequested = true;
  // Deleted ids stay, because the owner still has to learn which items are gone.
  FInvalidatedItemIds.clear();
  RequestDeferredFlush();
}

void TXqvCliDataCache::MarkDataRefreshNeeded() {
  FRefreshRequested = true;
  RequestDeferredFlush();
}

bool TXqvCliDataCache::HasPendingSignals() const {
  return FRefreshRequested || FInvalidateAllRequested || !FDeletedItemIds.isEmpty() || !FInvalidatedItemIds.isEmpty();
}

int TXqvCliDataCache::PendingSignalCount() const {
  // Each flag counts as one signal: a rebuild, a refresh and two deleted ids give 4.
  return (FInvalidateAllRequested ? 1 : 0) + (FRefreshRequested ? 1 : 0) + FDeletedItemIds.size() +
         FInvalidatedItemIds.size();
}

TXqvCliDataCacheFlushSnapshot TXqvCliDataCache::BuildSnapshot() const {
  TXqvCliDataCacheFlushSnapshot s;
  s.DeletedItemIds = FDeletedItemIds;
  if (!FInvalidateAllRequested) s.InvalidatedItemIds = FInvalidatedItemIds;
  s.InvalidateAllRequested = FInvalidateAllRequested;
  s.RefreshRequested = FRefreshRequested;
  return s;
}

TXqvCliDataCacheFlushSnapshot TXqvCliDataCache::PeekPendingSnapshot() const { return BuildSnapshot(); }

void TXqvCliDataCache::ResetSignals() {
  FDeletedItemIds.clear();
  FInvalidatedItemIds.clear();
  FInvalidateAllRequested = false;
  FRefreshRequested = false;
}

void TXqvCliDataCache::ClearPendingSignals() {
  ResetSignals();
  // Dropping the request mark as well lets the next signal ask for a deferred flush again.
  FDeferredFlushRequested = false;
}

// Merges a failed batch into signals that came in during the flush, keeping the same precedence:
// deletion over invalidation, rebuild over single invalidations.
void TXqvCliDataCache::RestoreSnapshot(const TXqvCliDataCacheFlushSnapshot& s) {
  if (s.RefreshRequested) FRefreshRequested = true;
  if (s.InvalidateAllRequested) {
    FInvalidateAllRequested = true;
    FInvalidatedItemIds.clear();
  }
  for (const QString& id : s.DeletedItemIds) {
    RemoveId(FInvalidatedItemIds, id);
    AddUniqueId(FDeletedItemIds, id);
  }
  if (FInvalidateAllRequested) return;
  for (const QString& id : s.InvalidatedItemIds)
    if (!Contains(FDeletedItemIds, id)) AddUniqueId(FInvalidatedItemIds, id);
}

// Returns true only when OnFlush ran and returned normally. With signals pending, an open
// mutation, a running flush, a refusing OnCanFlush or an absent OnFlush leaves them in place and
// asks for a later try.
bool TXqvCliDataCache::TryFlush() {
  if (!HasPendingSignals()) return false;
  if (FIsFlushing || FMutationDepth > 0) {
    RequestDeferredFlush();
    return false;
  }
  if (OnCanFlush && !OnCanFlush()) {
    RequestDeferredFlush();
    return false;
  }
  if (!OnFlush) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogWarning(QStringLiteral("TXqvCliDataCache.TryFlush(%s): no OnFlush callback assigned"),
                                   {FName});
    RequestDeferredFlush();
    return false;
  }
  const TXqvCliDataCacheFlushSnapshot snapshot = BuildSnapshot();
  // OnCanFlush ran after the first check and may have cleared the signals, so the snapshot is
  // tested again.
  if (!snapshot.RefreshRequested && !snapshot.InvalidateAllRequested && snapshot.DeletedItemIds.isEmpty() &&
      snapshot.InvalidatedItemIds.isEmpty())
    return false;
  // Cleared before the callback, so that signals marked inside OnFlush collect for the next batch
  // instead of being wiped afterwards.
  ResetSignals();
  FDeferredFlushRequested = false;
  FIsFlushing = true;
  try {
    OnFlush(snapshot);
  } catch (...) {
    FIsFlushing = false;
    RestoreSnapshot(snapshot);
    // A mark made inside OnFlush may have set this already; without the reset the request below
    // would be swallowed.
    FDeferredFlushRequested = false;
    RequestDeferredFlush();
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvCliDataCache.TryFlush(%s)"), {FName});
    throw;
  }
  FIsFlushing = false;
  if (HasPendingSignals()) {
    // A request made during the flush could only be refused while FIsFlushing was set, so a new
    // one is sent now.
    FDeferredFlushRequested = false;
    RequestDeferredFlush();
  }
  return true;
}
