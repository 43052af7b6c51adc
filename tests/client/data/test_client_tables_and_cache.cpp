/*
 * Checks the client's table registry and the cache that gathers change signals, with no server
 * involved. The first test reads the column layouts, sets up the tables and looks them up by name
 * through the API and UI getters. The cache tests mark items and read the merged result back from
 * a snapshot. Signals wait until a flush hands them to OnFlush; an open mutation or a refusing
 * OnCanFlush holds the flush back, and a flush that throws leaves them pending.
 */
#include <gtest/gtest.h>

#include "Xqv.Cli.Data.Cache.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.SysUtils.h"

TEST(ClientTables, LayoutsAndLookUp) {
  const auto& layouts = XqvClientTableLayouts();
  ASSERT_EQ(layouts.size(), 24);
  EXPECT_EQ(layouts.front().LogicalName, QStringLiteral("xqvmeta"));
  EXPECT_EQ(layouts.back().LogicalName, QStringLiteral("builds_assetsmeta"));
  int topicColumns = 0;
  for (const auto& l : layouts)
    if (l.LogicalName == QLatin1String("topics")) {
      // Columns are checked by position, so a column inserted before index 16 moves iconindex and
      // fails here.
      topicColumns = l.Columns.size();
      EXPECT_EQ(l.Columns[16].Name, QStringLiteral("iconindex"));
      EXPECT_EQ(l.Columns[16].DefaultValue.toInt(), -1);
      EXPECT_EQ(l.Columns[4].BusinessRulesId, QStringLiteral("ClientRules.Topics.Caption"));
    }
  EXPECT_EQ(topicColumns, 22);

  TXqvCliDataTables tables;
  tables.SetupDataTables();
  // The lookup ignores case: "TOPICS" finds the topics table. The API table is a clone with its
  // own name but the same store as the UI table.
  TXqvMemDataTable* api = tables.DoGetTable_API(QStringLiteral("TOPICS"));
  EXPECT_EQ(api->Name, QStringLiteral("tbl_topics_clone"));
  EXPECT_EQ(api->Store(), tables.DoGetTable_UI(QStringLiteral("topics"))->Store());
  EXPECT_EQ(api->Store()->BusinessRulesId, QStringLiteral("ClientRules.Topics"));
  try {
    tables.DoGetTable_UI(QStringLiteral("topicscontent"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Internal Error: Couldn't get UI table \"topicscontent\""));
  }
  TXqvMemDataTable* t = nullptr;
  EXPECT_THROW(tables.DoOnDataTableNeeded(QStringLiteral("nope"), false, t), Exception);
}

TEST(DataCache, SignalsMergeAndDeferredFlush) {
  TXqvCliDataCache c(QStringLiteral("items"));
  int deferred = 0;
  c.OnRequestDeferredFlush = [&] { ++deferred; };
  c.MarkCacheItemInvalidated(QStringLiteral("A"));
  c.MarkCacheItemDeleted(QStringLiteral("a"));  // other case: the same id
  c.MarkCacheItemInvalidated(QStringLiteral("A"));  // deleted wins
  // Three signals ask for one deferred flush, because the request made by the first is still
  // waiting.
  EXPECT_EQ(deferred, 1);
  auto snap = c.PeekPendingSnapshot();
  // The surviving id is spelled as in the delete call, "a", not as in the earlier "A".
  EXPECT_EQ(snap.DeletedItemIds, QStringList{QStringLiteral("a")});
  EXPECT_TRUE(snap.InvalidatedItemIds.isEmpty());

  c.MarkCacheItemInvalidated(QStringLiteral("B"));
  c.MarkCacheRebuildNeeded();
  c.MarkCacheItemInvalidated(QStringLiteral("C"));  // ignored until the flush
  c.MarkDataRefreshNeeded();
  c.MarkCacheItemDeleted(QStringLiteral("D"));
  // The four are the deleted ids "a" and "D", the rebuild and the data refresh. The rebuild
  // dropped "B" and kept "C" out, but deletions are still recorded.
  EXPECT_EQ(c.PendingSignalCount(), 4);
  snap = c.PeekPendingSnapshot();
  EXPECT_TRUE(snap.InvalidateAllRequested);
  EXPECT_TRUE(snap.InvalidatedItemIds.isEmpty());

  // No callback: nothing is lost.
  EXPECT_FALSE(c.TryFlush());
  bool allow = false;
  c.OnCanFlush = [&] { return allow; };
  QList<TXqvCliDataCacheFlushSnapshot> flushed;
  c.OnFlush = [&](const TXqvCliDataCacheFlushSnapshot& s) { flushed << s; };
  EXPECT_FALSE(c.TryFlush());
  allow = true;
  c.BeginMutation(QStringLiteral("x"));
  c.BeginMutation(QStringLiteral("y"));
  c.EndMutation(QStringLiteral("y"));
  // Ending "y" leaves the depth at 1, so nothing is flushed although OnCanFlush now agrees.
  EXPECT_TRUE(flushed.isEmpty());
  c.EndMutation(QStringLiteral("x"));  // depth 0: flushes
  ASSERT_EQ(flushed.size(), 1);
  EXPECT_FALSE(c.HasPendingSignals());
  c.EndMutation(QStringLiteral("z"));  // unbalanced: only a warning
  EXPECT_EQ(c.MutationDepth(), 0);
}

TEST(DataCache, FailedFlushKeepsEverything) {
  TXqvCliDataCache c(QStringLiteral("items"));
  c.MarkCacheItemInvalidated(QStringLiteral("A"));
  c.MarkCacheItemDeleted(QStringLiteral("B"));
  bool first = true;
  c.OnFlush = [&](const TXqvCliDataCacheFlushSnapshot&) {
    if (first) {
      first = false;
      c.MarkCacheItemDeleted(QStringLiteral("A"));  // newer signal during the flush
      throw Exception(QStringLiteral("flush failed"));
    }
  };
  EXPECT_THROW(c.TryFlush(), Exception);
  const auto snap = c.PeekPendingSnapshot();
  // The failed snapshot held "A" as invalidated and "B" as deleted. Merged back with the newer
  // deletion of "A", both end up as deleted.
  EXPECT_EQ(snap.DeletedItemIds, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
  EXPECT_TRUE(snap.InvalidatedItemIds.isEmpty());
  EXPECT_TRUE(c.TryFlush());
}
