/*
 * Changes are marked, optionally between BeginMutation and EndMutation, and reach the owner
 * through three callbacks: one asks for a later TryFlush, one may refuse the flush, one receives
 * the snapshot. The owner must call TryFlush in answer to a deferred request, since marking alone
 * does not flush.
 */
#pragma once
// Collects change signals for a client-side cache of derived data (items to
// rebuild, items gone, rebuild all, data re-read) and hands them to the
// cache's owner in one batch when the owner accepts; a failed flush loses
// nothing.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IXqvServiceDebugLogging;

struct TXqvCliDataCacheFlushSnapshot {
  QStringList DeletedItemIds;
  // Empty when InvalidateAllRequested is set, as the rebuild covers these ids.
  QStringList InvalidatedItemIds;
  bool InvalidateAllRequested = false;
  bool RefreshRequested = false;
};

using TXqvCliDataCacheCanFlushFunc = std::function<bool()>;
using TXqvCliDataCacheFlushProc = std::function<void(const TXqvCliDataCacheFlushSnapshot&)>;
using TXqvCliDataCacheSimpleProc = std::function<void()>;

class TXqvCliDataCache {
 public:
  explicit TXqvCliDataCache(const QString& aName);
  ~TXqvCliDataCache();

  // Optional; when unset, no flush is refused on its account.
  TXqvCliDataCacheCanFlushFunc OnCanFlush;
  // May mark new signals, which go into the next batch. An exception from it restores the batch
  // and leaves TryFlush.
  TXqvCliDataCacheFlushProc OnFlush;
  TXqvCliDataCacheSimpleProc OnRequestDeferredFlush;

  int MutationDepth() const { return FMutationDepth; }
  void BeginMutation(const QString& aSource);
  void EndMutation(const QString& aSource);
  void MarkCacheItemDeleted(const QString& aItemId);
  void MarkCacheItemInvalidated(const QString& aItemId);
  void MarkCacheItemsDeleted(const QStringList& aItemIds);
  void MarkCacheItemsInvalidated(const QStringList& aItemIds);
  void MarkCacheRebuildNeeded();
  void MarkDataRefreshNeeded();
  bool HasPendingSignals() const;
  int PendingSignalCount() const;
  // Copies the pending signals without consuming them.
  TXqvCliDataCacheFlushSnapshot PeekPendingSnapshot() const;
  void ClearPendingSignals();
  bool TryFlush();

 private:
  void RequestDeferredFlush();
  TXqvCliDataCacheFlushSnapshot BuildSnapshot() const;
  void ResetSignals();
  void RestoreSnapshot(const TXqvCliDataCacheFlushSnapshot& aSnapshot);
  static void AddUniqueId(QStringList& aList, const QString& aId);
  static void RemoveId(QStringList& aList, const QString& aId);
  static bool Contains(const QStringList& aList, const QString& aId);

  QString FName;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QStringList FDeletedItemIds;
  QStringList FInvalidatedItemIds;
  bool FInvalidateAllRequested = false;
  bool FRefreshRequested = false;
  int FMutationDepth = 0;
  bool FIsFlushing = false;
  // True from a request until a flush starts or the signals are cleared, so many marks cause one
  // callback.
  bool FDeferredFlushRequested = false;
};
