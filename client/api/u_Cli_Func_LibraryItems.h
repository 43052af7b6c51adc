#pragma once
// The project library: its items (one row each in "libraryitems", the rows
// forming the library tree) and the two payloads of every item that live
// only on the project server, the content and the source content.
//
//   TXqvLibraryItems       items, moves, captions, fields, and the payload
//                          changes kept in pending files until the save
//   TXqvLibraryItemsEx     the caption filter, an item as a picture (for
//                          display and for paginated output), variables by
//                          name, HTML stored as rich-text content
//   TXqvLibraryItemsCache  display information per item (captions, hints,
//                          movie sizes) kept current through the event bus
//                          and a deferred signal aggregator, and the rule
//                          that makes captions unique
//   TXqvLibraryItemsMeta   the key/value rows of each item
//
// The first three share one API clone of "libraryitems" and so one cursor.
//
// Pending payloads: a change is written into a file of the per-run temporary
// folder's "lib" subfolder and sent by the save (inside the save's one
// transaction on the server); the files are removed only once the save is
// committed, so a save that failed can be repeated. In server mode each
// change is sent at once. Closing the project discards what was not saved.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Base.h"
#include "Xqv.Types.Rtti.h"

class QBuffer;
class QIODevice;
class QObject;
class QTimer;
class TXqvCliDataCache;
class TXqvPicture;
class TXqvSvgImageList;
class TmodDataConnection;
struct TXqvCliDataCacheFlushSnapshot;
class IXqvCliServiceEvents;
class IXqvCliServiceGraphics;
class IXqvCliServiceUserNotification;
class IXqvCliServiceUtils;
class IXqvServiceFiles;
class IXqv_RO_Service_Xqv5;

// The root item of every project's library.
inline constexpr const char* kXqvLibraryRootItemId = "0DD8935649914C1C90BDAF93AE2E51BF";

// Library item kinds.
enum : int {
  xlkRoot = -1, xlkPicture = 1, xlkMovie = 2, xlkDocument = 3, xlkSystemVariable = 4, xlkVariable = 5,
  xlkHtmlCode = 6, xlkSnippet = 7, xlkFolder = 8, xlkImageMap = 9, xlkBarCode = 10, xlkCounter = 11,
  xlkEquation = 12, xlkDynamicContent = 13
};
// Where an item's content comes from.
enum : int { xlsStored = 1, xlsFile = 2, xlsUrl = 3 };

// Where a moved item goes relative to a reference item. Library items have
// no sibling order: the first three put the item beside the reference, the
// other two into it (or into the nearest folder above it).
enum TXqvLibraryItemAttachMode { xlamAdd, xlamAddFirst, xlamAddChild, xlamAddChildFirst, xlamInsert };
XQV_RTTI_ENUM(TXqvLibraryItemAttachMode, "u_Cli_Func_LibraryItems.TXqvLibraryItemAttachMode", "xlamAdd", "xlamAddFirst",
              "xlamAddChild", "xlamAddChildFirst", "xlamInsert")

struct TXqvLibraryItemsInfo {
  QString Id;
  QString Caption;
  QString Extension;
  int Kind = 0;
  int Source = 0;
  // Scripts read the record field by field.
  static const TXqvRttiType& StaticRtti();
};
using TXqvLibraryItemsInfoArray = QList<TXqvLibraryItemsInfo>;

// Length-prefixed text, the payload form of a variable's value: a 4-byte
// little-endian signed byte count, then that many bytes of UTF-8 (no
// byte-order mark written; a leading one is dropped on reading). The reader
// raises "Unexpected end of stream." when fewer than 4 (or fewer than the
// counted) bytes remain, and "Stream read error: Invalid string length "N""
// for a negative count or one above a non-negative aMaxLength.
void StreamWriteLengthPrefixedString(QIODevice& aStream, const QString& aText);
QString StreamReadLengthPrefixedString(QIODevice& aStream, qint64 aMaxLength = -1);

// A payload could not be read from the project server. Raised (after the
// user was told) instead of answering an empty payload, which a later save
// would write over the real one.
XQV_DECLARE_EXCEPTION(EXqvLibraryItemContentFetchError, Exception);

class TXqvLibraryItems : public TXqvFuncBase {
 public:
  explicit TXqvLibraryItems(TXqvMemDataTable* aDataTable);
  // Neither sends nor deletes pending files (closing the project does).
  ~TXqvLibraryItems() override;

  // Fields of one row; the empty result for an id that names no row.
  QString GetItemCaption(const QString& anItemId);
  QString GetItemExtension(const QString& anItemId);
  QString GetItemParent(const QString& anItemId);
  QString GetItemUrlFile(const QString& anItemId);
  QString GetItemUrlLink(const QString& anItemId);
  int GetItemKind(const QString& anItemId);
  int GetItemSource(const QString& anItemId);
  bool SetItemExtension(const QString& anItemId, const QString& anExtension);
  bool SetItemKind(const QString& anItemId, int aKind);
  bool SetItemSource(const QString& anItemId, int aSource);
  bool SetItemUrlFile(const QString& anItemId, const QString& anUrlFile);
  bool SetItemUrlLink(const QString& anItemId, const QString& anUrlLink);

  // Tree and identity.
  QString GetProjectItem();
  QString GetItemByCaption(const QString& aCaption);
  QString CreateItem();
  // Deletes the item with its descendants, leaves first; the root item and
  // system variables are refused (false; what was deleted before a refusal
  // stays deleted). Both payloads of every deleted item are deleted on the
  // server by the next save.
  bool DeleteItem(const QString& anItemId);
  // Refuses (false) the root item, a missing item or reference, and a move
  // under the item itself or one of its descendants.
  bool MoveItem(const QString& anItemId, const QString& aReferencedItemId, TXqvLibraryItemAttachMode oAttachMode);
  // The caption stored: made unique among the cached captions (the item's
  // own excepted) and normalised by the client rules.
  QString SetItemCaption(const QString& anItemId, const QString& aCaption);
  // Items of the given kinds (all for none), sorted by caption.
  TXqvLibraryItemsInfoArray GetItemList(const QList<int>& aIncludingKinds);
  // As the server finds them among the stored contents (only Id is filled).
  TXqvLibraryItemsInfoArray GetItemsWithSameContent(const QString& anItemId, const QStringList& aFilteredItems);
  bool GetItemIsLocked(const QString& anItemId, QString& aLockUser, QDateTime& aLockDateTime);
  QString GetItemUrlFileAbsolute(const QString& anItemId);

  // Payloads. A read prefers the pending change (a deleted payload reads as
  // empty) over the server's copy; it is a new buffer owned by the caller,
  // positioned at 0, null when the id names no row. A server copy that
  // cannot be read is told to the user and raises
  // EXqvLibraryItemContentFetchError.
  std::unique_ptr<QBuffer> GetItemContent(const QString& anItemId);
  std::unique_ptr<QBuffer> GetItemSourceContent(const QString& anItemId);
  // A variable's text (a system variable's computed one); empty when the
  // payload is no length-prefixed text or cannot be read.
  QString GetItemContentAsText(const QString& anItemId);
  QString GetItemSourceContentAsText(const QString& anItemId);
  // MD5 as 32 lower-case hexadecimal characters: of the pending file when
  // there is one (empty for a deleted or empty payload), else the server's.
  QString GetItemContentChecksum(const QString& anItemId);
  QString GetItemSourceContentChecksum(const QString& anItemId);
  // Writes the whole stream (from its first byte; null or empty: an empty
  // payload) into the item's pending file; false for an unknown id.
  bool SetItemContent(const QString& anItemId, QIODevice* aContent);
  bool SetItemSourceContent(const QString& anItemId, QIODevice* aContent);
  bool SetItemContentFromBytes(const QString& anItemId, const QByteArray& aContent);
  bool SetItemContentFromFile(const QString& anItemId, const QString& aContentFile);
  bool SetItemContentFromText(const QString& anItemId, const QString& aContentText);
  bool SetItemSourceContentFromText(const QString& anItemId, const QString& aContentText);
  // Removes the payload from the project: the server's copy is deleted by
  // the next save (at once in server mode) and the payload reads as empty
  // meanwhile. False for an unknown id.
  bool RemoveItemContent(const QString& anItemId, bool isSource = false);
  // Forgets the payload's pending change and deletes its file, so that the
  // server's copy is the payload again (the library overrides put an item
  // back this way after a generation). Raises when the file stays.
  void ForgetPendingContent(const QString& anItemId, bool isSource = false);

  // Sends every pending change on its own (server mode), removing each entry
  // and its file right after its call succeeded; a failure stops there and
  // leaves the rest pending.
  void _ApplyUpdates();
  // The save's step: sends every pending change and keeps it; _Committed
  // forgets what was sent once the save is committed.
  void _SendUpdates();
  void _Committed();
  // Deletes every pending file and forgets every pending change.
  void _CancelUpdates();
  bool HasPendingUpdates() const { return !FContentsToSave.empty() || !FSourceContentsToSave.empty(); }
  // The pending path of an item ("" for a deletion); false without entry.
  bool PendingContentPath(const QString& anItemId, QString& aPath, bool isSource = false) const;

 private:
  using TPendingMap = std::map<QString, QString>;
  struct TPayloadOps;
  static const TPayloadOps& Ops(bool isSource);
  bool LocateItem(const QString& anItemId);
  QVariant ReadField(const QString& anItemId, const char* aField, bool* aFound = nullptr);
  bool WriteField(const QString& anItemId, const char* aField, const QVariant& aValue);
  bool IsSelfOrDescendant(const QString& aCandidate, const QString& anItemId);
  // Deletes the row and marks both payloads for deletion on the server.
  bool DeleteOne(const QString& anItemId);
  std::unique_ptr<QBuffer> ReadPayload(const QString& anItemId, const TPayloadOps& anOps);
  QString PayloadChecksum(const QString& anItemId, const TPayloadOps& anOps);
  bool WritePayload(const QString& anItemId, QIODevice* aContent, const TPayloadOps& anOps);
  void SendEntry(const QString& anId, const QString& aPath, const TPayloadOps& anOps);
  void ApplyIfServerMode();
  QString NewPendingPath();
  IXqvServiceFiles& Files();
  static IXqv_RO_Service_Xqv5& Server();

  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  TPendingMap FContentsToSave;
  TPendingMap FSourceContentsToSave;
  // What the running save sent (id and path), forgotten once it commits.
  std::vector<std::pair<QString, QString>> FSentContents, FSentSourceContents;
};

// The editor API's steps by which HTML becomes rich-text content: a hidden
// editor with the program's set-up and the project's styles, the HTML read
// into it (a file, or text with the project folder as base path), and its
// content as a native stream. The editor core sets them when it makes its
// function object. Unset (isolated use), the HTML is read into a bare
// document.
struct TXqvEditorHtmlSteps {
  std::function<QObject*()> CreateTemporaryEditor;
  std::function<void(QObject* anEditor)> DestroyTemporaryEditor;
  std::function<bool(QObject* anEditor, const QString& aFilePath)> InsertContentFromHTMLFile;
  std::function<void(QObject* anEditor, const QString& aHtmlContent)> InsertContentFromHTML;
  std::function<void(QObject* anEditor, QIODevice* aStream)> GetContentAsStream;
};
TXqvEditorHtmlSteps& XqvEditorHtmlStepsHook();

class TXqvLibraryItemsEx : public TXqvFuncBase {
 public:
  explicit TXqvLibraryItemsEx(TXqvMemDataTable* aDataTable);
  ~TXqvLibraryItemsEx() override;

  // Keeps blanks, "-", "_", the digits and the ASCII letters.
  static QString FilterCaptionString(const QString& aCaption);
  // The item as a new picture owned by the caller, or null: none at all
  // while an HTML-family generator runs; a framed placeholder for display
  // (a 1x1 blank bitmap in paginated output) where the item has no picture
  // of its own. aEditorDisplayWidth/Height size the placeholder (320 x 200
  // for 0 or less).
  std::unique_ptr<TXqvPicture> GetItemContentGraphic(const QString& anItemId, int anEditorDisplayWidth,
                                                     int anEditorDisplayHeight);
  bool SetItemContentGraphic(const QString& anItemId, TXqvPicture* aGraphic);
  // Writes a variable's text, creating the variable when no variable has
  // that (filtered, trimmed) name in any letter case.
  void SetVariableValueByName(const QString& aVariableName, const QString& aVariableValue);
  // HTML (a file, else a length-prefixed text stream) read into a hidden
  // editor of the editor API and stored as the item's rich-text content.
  bool _SetItemContentRVF_FromHtml(const QString& anItemId, const QString& aFileName, QIODevice* aStream);
  // A picture of the class the bytes' format names; null for no bytes or
  // bytes of no known picture format.
  std::unique_ptr<TXqvPicture> PictureFromBytes(const QByteArray& aBytes);

 private:
  std::unique_ptr<TXqvPicture> Placeholder(const QString& aTitle, const QString& aDescription, int aWidth,
                                           int aHeight, bool isDeleted);
  IXqvCliServiceGraphics& Graphics();

  std::shared_ptr<IXqvCliServiceGraphics> FSvcGraphics;
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  std::unique_ptr<TXqvSvgImageList> FImageList;  // the library item icon, index 0
};

class TXqvLibraryItemsCacheInfo {
 public:
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& aValue) { FCaption = aValue; }
  int Height() const { return FHeight; }
  void SetHeight(int aValue) { FHeight = aValue; }
  // A variable's description is its content as text, read from the project
  // when first asked for (a hint shows it): filling the cache reads no
  // contents.
  QString HintDescription() const;
  void SetHintDescription(const QString& aValue) {
    FHintDescription = aValue;
    FDescriptionFromContent = false;
  }
  void SetHintDescriptionFromContent() {
    FHintDescription.clear();
    FDescriptionFromContent = true;
  }
  QString HintTitle() const { return FHintTitle; }
  void SetHintTitle(const QString& aValue) { FHintTitle = aValue; }
  QString Id() const { return FId; }
  void SetId(const QString& aValue) { FId = aValue; }
  int Kind() const { return FKind; }
  void SetKind(int aValue) { FKind = aValue; }
  int Source() const { return FSource; }
  void SetSource(int aValue) { FSource = aValue; }
  int Width() const { return FWidth; }
  void SetWidth(int aValue) { FWidth = aValue; }

 private:
  friend class TXqvLibraryItemsCache;
  QString FCaption;
  qint32 FHeight = 0;
  mutable QString FHintDescription;
  mutable bool FDescriptionFromContent = false;
  QString FHintTitle;
  QString FId;
  qint32 FKind = 0;
  qint32 FSource = 0;
  qint32 FWidth = 0;
};

class TXqvLibraryItemsCache : public TXqvFuncBase {
 public:
  explicit TXqvLibraryItemsCache(TXqvMemDataTable* aDataTable);
  ~TXqvLibraryItemsCache() override;

  // A caption that no other cached item uses, letter case ignored for the
  // ASCII letters; the items of aFilteredItems do not count.
  QString GenerateUniqueCaption(const QString& anInitialCaption, const QStringList& aFilteredItems);
  // The cached entry (owned by the cache) or null; fills nothing.
  TXqvLibraryItemsCacheInfo* GetItemFromCache(const QString& anItemId) const;
  TXqvCliDataCache* DeferredCacheHandler() const { return FDeferredCacheHandler.get(); }
  int CachedCount() const { return static_cast<int>(FCacheData.size()); }

  // The caption GenerateUniqueCaption starts from: filtered, trimmed,
  // "NewItem" when nothing is left, cut to the caption column's size.
  QString InitialCaption(const QString& aCaption) const;

 private:
  int CaptionSizeLimit() const;
  void RefreshCacheItem(const QString& anItemId);
  void FillFromRow(TXqvMemDataTable& aTable);
  void PutCaption(TXqvLibraryItemsCacheInfo& anEntry, const QString& aCaption);
  void RemoveEntry(const QString& anItemId);
  void IndexAdd(const QString& aCaption);
  void IndexRemove(const QString& aCaption);
  void ClearEntries();
  bool DoOnCanFlush();
  void DoOnFlush(const TXqvCliDataCacheFlushSnapshot& aSnapshot);
  void DoOnOnRequestDeferredFlushLibraryItemsDeferredCache();
  void ScheduleRetry(int aDelayMs);
  void Retry();
  void DeletionNeeded(const QStringList& anIds);
  void InvalidationNeeded(const QStringList& anIds);
  void BeforeProjectClose();

  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::unordered_map<QString, std::unique_ptr<TXqvLibraryItemsCacheInfo>> FCacheData;
  std::unique_ptr<TXqvCliDataCache> FDeferredCacheHandler;
  // Captions of the entries, folded to ASCII lower case, with their counts.
  QHash<QString, int> FCaptionIndex;
  // Numbering hints, by folded prefix, then by starting number and size
  // limit: the last number found free; every number between was taken. A
  // hint is dropped when a caption that could be one of its numbered forms
  // leaves the index.
  QHash<QString, QHash<QString, qint64>> FCaptionHints;
  std::unique_ptr<QTimer> FRetryTimer;
  quint64 FSubDeletion = 0, FSubInvalidation = 0, FSubBeforeClose = 0;
  bool FInFlushRequest = false;
  bool FFlushAgain = false;
};

class TXqvLibraryItemsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idlibraryitem"); }
};

// Ties the library objects to the data connection: the save's content step,
// the close's discard slot, the client rules' cache marks and the picture
// hook of the generation records. Undone by XqvUnwireLibraryItems.
void XqvWireLibraryItems(TmodDataConnection& aModule);
void XqvUnwireLibraryItems();

extern TXqvLibraryItems* XqvLibraryItems;
extern TXqvLibraryItemsEx* XqvLibraryItemsEx;
extern TXqvLibraryItemsCache* XqvLibraryItemsCache;
extern TXqvLibraryItemsMeta* XqvLibraryItemsMeta;
