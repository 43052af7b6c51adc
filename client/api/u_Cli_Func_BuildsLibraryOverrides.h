#pragma once
// The library overrides of the builds ("builds_library_overrides"): for the
// time of its generation a build can replace a library item's values (a
// picture shown in one output only, another value of a variable, another
// caption format of a counter, another equation, ...). One row per pair
// (build, library item) holds an enabled flag and the override values as
// XML (TXqvBuildLibraryOverrideProperties); the replacement content and
// source content of a pair live on the project server only.
//
// Pending contents: a content or source set here is written into a file of
// the per-run temporary folder ("blo_content", "blo_source") and sent by the
// project's save, as its last content step, inside the save's one
// transaction; the entries and their files are forgotten only once the save
// is committed, so a failed save sends them all again. In server mode each
// change is sent at once, each entry forgotten right after its own call.
// Deleting an override records a removal of both server copies. Closing the
// project without saving discards what is pending.
//
// Generation: before a build is compiled, _DoApplyOverrideToBuild writes the
// build's enabled overrides into the library items (the values each item
// had are kept first: its fields as stored, its content and, where the
// override writes it, its source content in files of "orig_content", and its
// meta values); after the build _DoRestoreOriginalsToBuild puts every item
// back as it was: fields, content (a content that was empty is cleared
// again, an unsaved change of the item is kept), source content, meta values
// (keys the override added are removed). An item whose restore fails stays
// cached and is put back before the next save sends anything (or the next
// apply), so override values never reach the project file.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Associations.h"
#include "Xqv.Types.Rtti.h"

class QBuffer;
class QIODevice;
class IAdvancedBuilds_Library_Overrides;
class IXqvCliServiceEvents;
class IXqvCliServiceUserNotification;
class IXqvServiceFiles;
class IXqv_RO_Service_Xqv5;
class TmodDataConnection;

struct TXqvBuildLibraryOverrideInfo {
  QString idBuild;
  QString idLibraryItem;
  bool isEnabled = false;
  QString Properties;
  bool operator==(const TXqvBuildLibraryOverrideInfo&) const = default;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvBuildLibraryOverrideInfoArray = QList<TXqvBuildLibraryOverrideInfo>;

// An override's content could not be read from the project server. Raised
// (after the user was told) instead of answering an empty content, which a
// generation would put into the item.
XQV_DECLARE_EXCEPTION(EXqvBuildLibraryOverrideContentFetchError, Exception);

// The state of one library item before a build's override was applied.
class TXqvBuildLibraryOverrideCachedItemContent {
 public:
  TXqvBuildLibraryOverrideCachedItemContent() = default;
  // Deletes the saved content files (a failure to do so is ignored).
  ~TXqvBuildLibraryOverrideCachedItemContent();
  TXqvBuildLibraryOverrideCachedItemContent(const TXqvBuildLibraryOverrideCachedItemContent&) = delete;
  TXqvBuildLibraryOverrideCachedItemContent& operator=(const TXqvBuildLibraryOverrideCachedItemContent&) = delete;

  QString ContentFilePath;  // a copy of the item's content; empty when it had none
  QString Extension;
  int Kind = 0;
  QHash<QString, QString> MetaValues;  // every meta key and value of the item
  int Source = 0;
  QString UrlFile;
  QString UrlLink;

  // What the complete restore needs besides.
  QString SourceContentFilePath;  // a copy of the source content (equations), empty when none
  QVariantList StoredFields;      // extension, source, urlfile, urllink as stored (nulls kept)
  bool HadPendingContent = false;  // an unsaved change of the item's content
  bool HadPendingSource = false;
  bool AppliedInServerMode = false;  // what the apply wrote went to the server at once
  // What the apply wrote and the restore has not put back yet.
  bool ContentWritten = false;
  bool SourceWritten = false;
  QStringList WrittenMetaKeys;
  bool Restored = false;
};

class TXqvBuildsLibraryOverrides : public TXqvFuncBaseFiltered {
 public:
  // Resolves the file, user notification and event services (each again
  // when first needed, if missing then); before every project save the
  // items not yet restored are put back.
  explicit TXqvBuildsLibraryOverrides(TXqvMemDataTable* aDataTable);
  // Frees the cache (deleting the saved item contents); neither sends nor
  // deletes pending files (closing the project does).
  ~TXqvBuildsLibraryOverrides() override;

  // Reading. A pair without a row gives an empty record (isEnabled false),
  // no stream; lists are in the table's order.
  TXqvBuildLibraryOverrideInfo GetBuildLibraryOverrideInfo(const QString& idBuild, const QString& idLibraryItem);
  TXqvBuildLibraryOverrideInfoArray GetBuildLibraryOverrideInfoListForBuild(const QString& idBuild);
  TXqvBuildLibraryOverrideInfoArray GetBuildLibraryOverrideInfoListForLibraryItem(const QString& idLibraryItem);
  // A new buffer owned by the caller, positioned at 0: the pending file's
  // bytes when there is an entry (empty for a pending removal or a file
  // that is gone), else the server's copy. Raises
  // EXqvBuildLibraryOverrideContentFetchError when that cannot be read.
  std::unique_ptr<QBuffer> GetBuildLibraryOverrideContent(const QString& idBuild, const QString& idLibraryItem);
  std::unique_ptr<QBuffer> GetBuildLibraryOverrideSource(const QString& idBuild, const QString& idLibraryItem);
  // MD5 as 32 lower-case hexadecimal characters, without looking for the
  // row: of the pending file with an entry (empty for none, an empty file
  // or a pending removal), else the server's.
  QString GetBuildLibraryOverrideContentChecksum(const QString& idBuild, const QString& idLibraryItem);
  QString GetBuildLibraryOverrideSourceChecksum(const QString& idBuild, const QString& idLibraryItem);

  // Writing: nothing at all unless the build and the library item exist.
  // The row is edited, or appended with the two ids.
  void SetBuildLibraryOverrideInfo(const QString& idBuild, const QString& idLibraryItem, bool isEnabled,
                                   const QString& Properties);
  void SetBuildLibraryOverrideEnabled(const QString& idBuild, const QString& idLibraryItem, bool isEnabled);
  // A new row keeps the table's default enabled flag (disabled).
  void SetBuildLibraryOverrideProperties(const QString& idBuild, const QString& idLibraryItem,
                                         const QString& Properties);
  // The whole stream (an empty content for a null or empty one) into the
  // pair's pending file, replacing a pending removal; a new row holds only
  // the two ids. Server mode sends at once.
  void SetBuildLibraryOverrideContent(const QString& idBuild, const QString& idLibraryItem, QIODevice* aContentStream);
  void SetBuildLibraryOverrideSource(const QString& idBuild, const QString& idLibraryItem, QIODevice* aSourceStream);

  // Removing: the row, its pending files, and the server's two copies with
  // the next save.
  void DeleteLibraryOverride(const QString& idBuild, const QString& idLibraryItem);
  void DeleteAllLibraryOverridesForBuild(const QString& idBuild);
  void DeleteAllLibraryOverridesForLibraryItem(const QString& idLibraryItem);

  // Server exchange. _ApplyUpdates sends every pending entry on its own
  // (server mode), forgetting each with its file right after its call
  // succeeded; a failure stops there and leaves the rest pending.
  void _ApplyUpdates();
  // The save's step: sends every entry and keeps it; _Committed forgets
  // what was sent once the save is committed.
  void _SendUpdates();
  void _Committed();
  // Deletes every pending file (a failed deletion is logged, the next file
  // still tried) and forgets both stores; the items kept by an apply are
  // forgotten too (they belonged to the closed project).
  void _CancelUpdates();
  bool HasPendingUpdates() const { return !FContentsToSave.empty() || !FSourceContentsToSave.empty(); }
  // The pair's pending path ("" for a removal); false without entry.
  bool PendingContentPath(const QString& idBuild, const QString& idLibraryItem, QString& aPath,
                          bool isSource = false) const;

  // Generation. The apply first puts back what an earlier restore left
  // (raising when it cannot), then keeps the values of each item of the
  // build's enabled overrides and applies the override by the item's kind;
  // a failure ends it, the items handled so far staying cached. The
  // restore puts back every cached item not restored yet; it goes on past
  // an item that fails and raises the first failure at the end (the
  // argument is not used: the cache holds the items of the last apply).
  void _DoApplyOverrideToBuild(const QString& idBuild);
  void _DoRestoreOriginalsToBuild(const QString& idBuild);
  // The cached state of an item of the last apply, or null.
  const TXqvBuildLibraryOverrideCachedItemContent* CachedItem(const QString& idLibraryItem) const;
  int CachedItemCount() const { return static_cast<int>(FCachedOverriddenContent.size()); }
  // Whether a cached item still waits to be put back.
  bool HasUnrestoredItems() const;

 private:
  struct TPending {
    QString idBuild;
    QString idLibraryItem;
    QString Path;  // empty: a removal of the server's copy
  };
  // By the pair folded to lower case (ids compare without letter case).
  using TPendingMap = std::map<QString, TPending>;
  struct TStoreOps;
  static const TStoreOps& Ops(bool isSource);
  static QString PairKey(const QString& idBuild, const QString& idLibraryItem);

  IAdvancedBuilds_Library_Overrides& Typed() const;
  bool LocatePair(const QString& idBuild, const QString& idLibraryItem);
  TXqvBuildLibraryOverrideInfo CurrentInfo() const;
  // Whether both the build and the library item exist.
  static bool PairExists(const QString& idBuild, const QString& idLibraryItem);
  // Locates or appends the pair's row, lets aWrite set columns, posts.
  template <class F>
  void WritePair(const QString& idBuild, const QString& idLibraryItem, F&& aWrite);
  std::unique_ptr<QBuffer> ReadPayload(const QString& idBuild, const QString& idLibraryItem, const TStoreOps& anOps);
  QString PayloadChecksum(const QString& idBuild, const QString& idLibraryItem, const TStoreOps& anOps);
  void WritePayload(const QString& idBuild, const QString& idLibraryItem, QIODevice* aStream, const TStoreOps& anOps);
  void SendEntry(const TPending& anEntry, const TStoreOps& anOps);
  void ApplyIfServerMode();
  QString NewTempPath(const QString& aSubFolder);
  IXqvServiceFiles& Files();
  static IXqv_RO_Service_Xqv5& Server();
  void NotifyFetchFailure(const QString& aMessage);

  // Generation helpers.
  TXqvBuildLibraryOverrideCachedItemContent* CacheItem(const QString& anItemId);
  void ApplyOverride(const TXqvBuildLibraryOverrideInfo& anOverride, TXqvBuildLibraryOverrideCachedItemContent& aCache);
  void RestoreItem(const QString& anItemId, TXqvBuildLibraryOverrideCachedItemContent& aCache);
  // Puts back every cached item not restored yet; raises the first failure.
  void RestoreUnrestored(const char* aCaller);

  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  quint64 FSubBeforeSave = 0;
  TPendingMap FContentsToSave;
  TPendingMap FSourceContentsToSave;
  // What the running save sent (pair key and path), forgotten once it
  // commits.
  std::vector<std::pair<QString, QString>> FSentContents, FSentSourceContents;
  // The items of the last apply, in the order they were handled.
  std::vector<std::pair<QString, std::unique_ptr<TXqvBuildLibraryOverrideCachedItemContent>>> FCachedOverriddenContent;
};

// Ties the object to the data connection: the save's last content step and
// slot 2 of the close's discards; undone by the unwiring.
void XqvWireBuildsLibraryOverrides(TmodDataConnection& aModule);
void XqvUnwireBuildsLibraryOverrides();

extern TXqvBuildsLibraryOverrides* XqvBuildsLibraryOverrides;
