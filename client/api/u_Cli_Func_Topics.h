#pragma once
// The table of contents: creating, deleting, moving, walking and listing
// topics, each topic's columns with the unique help id and help context
// rules (TXqvTopics), bulk creation for importers (TXqvTopics_Fast) and the
// store of topic documents changed on the client and not yet sent to the
// project server (TXqvTopicsContent).
//
// The four topic objects share one API clone of "topics" and so one cursor.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Base.h"

class QIODevice;
class QBuffer;
class TXqvTreeTopic;

enum TXqvTopicsAttachMode {
  xtamAdd,            // last child of the reference's parent
  xtamAddFirst,       // first child of the reference's parent
  xtamAddChild,       // last child of the reference
  xtamAddChildFirst,  // first child of the reference
  xtamInsert          // just before the reference, under its parent
};
XQV_RTTI_ENUM(TXqvTopicsAttachMode, "u_Cli_Func_Topics.TXqvTopicsAttachMode", "xtamAdd", "xtamAddFirst", "xtamAddChild",
              "xtamAddChildFirst", "xtamInsert")
using TXqvIntegerArray = QList<int>;

// The parent id of the project topic; it names no row.
inline constexpr const char* kXqvTreeRootId = "B83B441ACA1447F09375D76FE462A435";

// The visibility rule over a topics table: a hidden topic (visibility 2),
// or one below a hidden topic, is not shown; hidden-in-contents (1) and null
// count as visible. A broken or looping parent chain ends the walk.
bool XqvTopicIsVisibleWithAncestors(TXqvMemDataTable& aTopics, const QString& aTopicId);

// Keeps the characters a help id may hold ("-", digits, ASCII letters, "_")
// after stripping accents: the strings service's rule (it must be registered
// in the global container).
QString XqvFilterHelpId(const QString& aHelpId);

// The project server's topic content operations, so tests can stand in for
// the server; the default forwards to the data connection's service.
class IXqvTopicContentServer {
 public:
  virtual ~IXqvTopicContentServer() = default;
  virtual QByteArray GetTopicContent(const QString& aTopicId) = 0;
  virtual QString GetTopicContentChecksum(const QString& aTopicId) = 0;
  virtual bool SetTopicContent(const QString& aTopicId, const QByteArray& aContent) = 0;
  // The documents of many topics in the order asked, each what
  // GetTopicContent answers; the default reads them one by one.
  virtual QList<QByteArray> GetTopicsContent(const QStringList& aTopicIds);
  // A reader of many documents (as GetTopicsContent) that other threads may
  // call, side by side with each other and with this thread; empty when
  // this server is read on the main thread only. It raises what the read
  // raises and reports nothing.
  virtual std::function<QList<QByteArray>(const QStringList& aTopicIds)> ReaderForThreads() { return {}; }
};
std::shared_ptr<IXqvTopicContentServer> XqvDataConnectionTopicContentServer();

// A topic document could not be read from the project server. Raised
// instead of answering an empty document, so that no caller can mistake the
// failure for an empty topic and save that over the real content.
XQV_DECLARE_EXCEPTION(EXqvTopicContentFetchError, Exception);

// Reads by id leave the cursor alone while the table shows every row in the
// store's order (no filter, no sort, no row being edited, no batch holding
// the state): they answer from the store's index of ids, and a parent's
// children from lists kept for the store's version. Otherwise they locate
// through the cursor under the cursor protocol, as writes always do.
// The topics' help ids as GetTopicHelpId gives them, read once: the rows in
// parts read side by side, the part of the earlier rows first (the first row
// of an id answers, as a look-up finds it).
struct TXqvTopicHelpIds {
  std::vector<QHash<QString, QString>> Parts;
  // Empty for an id no row holds.
  QString Value(const QString& aTopicId) const {
    for (const QHash<QString, QString>& part : Parts)
      if (const auto it = part.constFind(aTopicId); it != part.constEnd()) return *it;
    return {};
  }
};

class TXqvTopics : public TXqvFuncBase {
 public:
  explicit TXqvTopics(TXqvMemDataTable* aDataTable);
  ~TXqvTopics() override;

  // Structure.
  QString CreateTopic();
  void CreateMultipleTopics(const QStringList& aTopicList, const QString& aParentTopic, QStringList* aGeneratedIds);
  bool DeleteTopic(const QString& aTopicId);
  void DeleteAllTopics();
  // Refuses (false) to move the project topic, to move a topic under itself
  // or one of its descendants and to attach to a topic that does not exist.
  bool MoveTopic(const QString& aTopicId, const QString& aReferencedTopicId, TXqvTopicsAttachMode oAttachMode);
  bool MoveTopicUp(const QString& aTopicId);
  bool MoveTopicDown(const QString& aTopicId);
  bool MoveTopicLeft(const QString& aTopicId);
  bool MoveTopicRight(const QString& aTopicId);

  // Walks, counts and lists. Every climb over parent links ends, also on a
  // broken or cyclic chain (the not-found result then).
  QString GetProjectTopic();
  QString GetTopicParent(const QString& aTopicId);
  int GetTopicOrder(const QString& aTopicId);
  int GetTopicLevel(const QString& aTopicId);
  QString GetTopicFirst();
  QString GetTopicLast();
  QString GetTopicNext(const QString& aTopicId);
  QString GetTopicPrevious(const QString& aTopicId);
  QString GetTopicNextSibbling(const QString& aTopicId);
  QString GetTopicPreviousSibbling(const QString& aTopicId);
  int GetTopicIndex(const QString& aTopicId, bool isZeroBased);
  TXqvIntegerArray GetTopicIndexHierarchy(const QString& aTopicId, bool isZeroBased);
  int GetTopicDirectChildrenCount(const QString& aParentId);
  TXqvTopicsInfoArray GetTopicDirectChildrenList(const QString& aParentId);
  int GetTopicCount();
  TXqvTopicsInfoArray GetTopicList(bool aIncludingProjectTopic);
  TXqvTopicsInfoArray GetTopicListWithCaption(const QString& aCaption, bool isPartialCaption);
  TXqvTopicsInfo GetTopicInfo(const QString& aTopicId);

  // Cursor.
  QString GetCurrentTopic() const;
  bool SetCurrentTopic(const QString& aTopicId);

  // Columns.
  QString GetTopicCaption(const QString& aTopicId);
  // The caption of a topic, and in aFound whether the id names a topic that
  // SetCurrentTopic would move to (a walk that follows topics without moving
  // the cursor at each one needs both).
  QString FindTopicCaption(const QString& aTopicId, bool& aFound);
  void SetTopicCaption(const QString& aTopicId, const QString& sNewCaption);
  QString GetTopicDescription(const QString& aTopicId);
  void SetTopicDescription(const QString& aTopicId, const QString& aDescription);
  int GetTopicKind(const QString& aTopicId);
  int SetTopicKind(const QString& aTopicId, int aNewKind);
  int GetTopicVisibility(const QString& aTopicId);
  void SetTopicVisibility(const QString& aTopicId, int aVisibility);
  int GetTopicHeaderKind(const QString& aTopicId);
  void SetTopicHeaderKind(const QString& aTopicId, int anHeaderKind);
  int GetTopicFooterKind(const QString& aTopicId);
  void SetTopicFooterKind(const QString& aTopicId, int aFooterKind);
  QString GetTopicHeaderText(const QString& aTopicId);
  QString SetTopicHeaderText(const QString& aTopicId, const QString& anHeaderText);
  QString GetTopicFooterText(const QString& aTopicId);
  QString SetTopicFooterText(const QString& aTopicId, const QString& aFooterText);
  QString GetTopicHelpId(const QString& aTopicId);
  // Every topic's help id as GetTopicHelpId gives it, read in one pass (for
  // readers on other threads while the topics stay as they are); null when
  // the rows cannot be read so.
  std::shared_ptr<const TXqvTopicHelpIds> PublishedHelpIds();
  QString SetTopicHelpId(const QString& aTopicId, const QString& aHelpId);
  int GetTopicHelpContext(const QString& aTopicId);
  int SetTopicHelpContext(const QString& aTopicId, int aHelpContext);
  int GetTopicIconIndex(const QString& aTopicId);
  void SetTopicIconIndex(const QString& aTopicId, int nIconIndex);
  QString GetTopicStatusId(const QString& aTopicId);
  void SetTopicStatusId(const QString& aTopicId, const QString& aStatusId);
  QString GetTopicUrlLink(const QString& aTopicId);
  void SetTopicUrlLink(const QString& aTopicId, const QString& anUrlLink);
  QString GetTopicUrlFile(const QString& aTopicId);
  void SetTopicUrlFile(const QString& aTopicId, const QString& anUrlFile);
  QDateTime GetTopicCreationDateTime(const QString& aTopicId);
  QDateTime GetTopicModificationDateTime(const QString& aTopicId);
  void _SetTopicModificationDateTime(const QString& aTopicId, const QDateTime& aModificationDateTime);
  QString GetTopicHeaderTextCalculated(const QString& aTopicId);
  QString GetTopicFooterTextCalculated(const QString& aTopicId);
  bool GetTopicIsLocked(const QString& aTopicId, QString& aLockUser, QDateTime& aLockDateTime);

  QString GenerateUniqueHelpId(const QString& aBaseHelpId, const QStringList& aFilteredTopics);
  int GenerateUniqueHelpContext(int aBaseHelpContext, const QStringList& aFilteredTopics);

  // Content. GetTopicContent: a new buffer owned by the caller, positioned
  // at 0; null when the id names no topic; raises EXqvTopicContentFetchError
  // when the server's copy cannot be read. The HTML and Markdown forms are
  // the running generator's pieces (an explanatory comment and the empty
  // text outside an HTML or a Markdown generation).
  std::unique_ptr<QBuffer> GetTopicContent(const QString& aTopicId);
  // Reads the documents of the ids that name topics ahead of their
  // GetTopicContent, in one batched server read (see TXqvTopicsContent).
  void PrefetchTopicContents(const QStringList& aTopicIds);
  // GetTopicContent's answer when it needs no read of the server: true with
  // aContent set for an id that names no topic (empty) or a topic with an
  // unsent local copy. False for the server's copy, which another thread may
  // read with XqvTopicsContent's ServerReaderForThreads; a read that fails
  // there is made again with GetTopicContent, which reports it.
  bool GetTopicContentWithoutServer(const QString& aTopicId, QByteArray& aContent);
  void SetTopicContent(const QString& aTopicId, QIODevice* aContentStream);
  QString GetTopicContentChecksum(const QString& aTopicId);
  QString GetTopicContentAsHtml(const QString& aTopicId);
  QString GetTopicContentAsMarkdown(const QString& aTopicId);

  // Clipboard: the legacy clipboard service of the container does the work
  // (nothing happens while none is registered).
  void CopyTopicToClipboard(const QString& aTopicId, bool isCut);
  void PasteTopicFromClipboard(const QString& aParentId);

  // The project's "SynchronizeHelpId" setting (default true); set by the
  // projects owner, absent in isolated use.
  std::function<bool()> SynchronizeHelpId;
  // Whether a status id names a status (set by the statuses owner; absent:
  // every non-empty id is accepted).
  std::function<bool(const QString&)> StatusExists;
  // The project copyright for the default footer text.
  std::function<QString()> ProjectCopyright;

 private:
  struct TReadCache;
  class TReadScope;
  class TTally;
  // The tally of help ids, help contexts and child orders, up to date with
  // the table's store; null when it cannot serve (no table, a cursor in the
  // middle of an edit, a state lock).
  TTally* Tally();
  // The order a topic takes as the last child of aParent, from the tally
  // (-1: the tally cannot tell).
  int TallyLastChildOrder(const QString& aTopicId, const QString& aParent);
  using TChildren = QList<QPair<QString, int>>;
  // Moves the cursor to the topic (writes).
  bool LocateTopic(const QString& aTopicId);
  // Whether a read may answer from the store without moving the cursor.
  bool DirectReads() const;
  // The row Locate would move to; found directly or by moving the cursor.
  const TXqvMemRow* FindTopic(const QString& aTopicId);
  // A column of the table by name (raises for an unknown one). aField is a
  // name as the code writes it, a literal: it is known again by its address.
  int Column(const char* aField) const;
  QVariant RowValue(const TXqvMemRow* aRow, const char* aField) const { return aRow->Value(Column(aField)); }
  // The number of rows a scan of the table meets.
  int RowCount() const;
  TXqvTopicsInfo RowRecord(const TXqvMemRow* aRow) const;
  QVariant ReadField(const QString& aTopicId, const char* aField, bool* aFound = nullptr);
  // Locates, edits, writes and posts one column (a failing post cancels the
  // row); logs and re-raises under the trace text.
  bool WriteField(const QString& aTopicId, const char* aField, const QVariant& aValue, const QString& aTraceFmt,
                  const QVariantList& aTraceArgs);
  TXqvTopicsInfo CurrentRecord(bool aWithOrder = true) const;
  // Ids and orders of the rows whose parent is aParentId, ascending by order
  // (equal orders in table order).
  std::shared_ptr<const TChildren> ChildrenByOrder(const QString& aParentId);
  // Whether aCandidate is aTopicId or lies below it.
  bool IsSelfOrDescendant(const QString& aCandidate, const QString& aTopicId);
  bool PlaceTopic(const QString& aTopicId, const QString& aParent, int anOrder);
  QString SiblingOf(const QString& aTopicId, bool aNext);
  QString HelpIdOut(const QString& aTopicId, const QString& aStored) const;
  int ReadOrder() const;
  std::unique_ptr<TReadCache> FCache;
  std::unique_ptr<TTally> FTally;
  // The first candidate when no row but those left out holds it (letter case
  // ignored); nothing when it is held or the rows cannot be read directly.
  std::optional<QString> FirstHelpIdIfFree(const QString& aBaseHelpId, const QStringList& aFilteredTopics);
  const TXqvMemTableStore* FHelpIdPassedIn = nullptr;  // the store whose first help-id questions were answered by a pass
  int FHelpIdPasses = 0;                               // how many of them
};

class TXqvTopics_Fast : public TXqvFuncBase {
 public:
  explicit TXqvTopics_Fast(TXqvMemDataTable* aDataTable);
  // Reads the whole table of contents into the caches. Duplicate help ids
  // or contexts in older data keep the first topic's entry.
  void RefreshCache();
  // Appends one topic under the project topic (order above every other)
  // and leaves the cursor on it; empty when there is no project topic.
  QString CreateTopic_Fast(const QString& aTopicCaption, int aTopicKind, const QString& aTopicUrlLink,
                           const QString& aTopicHelpId, int aTopicHelpContext);

 private:
  QHash<QString, QString> FCachedHelpIds;  // lower-cased help id -> topic id
  QHash<int, QString> FCachedHelpContext;
  int FCachedMaxOrder = 0;
  int FCachedMaxHelpContext = 0;
  bool FHasProjectTopic = false;
};

class TXqvTopicsContent : public TXqvFuncBase {
 public:
  explicit TXqvTopicsContent(TXqvMemDataTable* aDataTable,
                             std::shared_ptr<IXqvTopicContentServer> aServer = XqvDataConnectionTopicContentServer());
  // Always a copy, owned by the caller. Raises EXqvTopicContentFetchError
  // (after telling the user) when the server's copy cannot be read.
  QByteArray GetTopicContent(const QString& aTopicId);
  // Reads the server's documents of the ids (those with an unsent local copy
  // need none) in one batched read and keeps each for the next
  // GetTopicContent of its id, which takes it; a write or deletion of the
  // topic drops it. A read that fails keeps nothing and tells nobody: the
  // single reads then fail and report as they do. Replaces what an earlier
  // prefetch kept, so at most one batch is held.
  void PrefetchTopicContents(const QStringList& aTopicIds);
  void ForgetPrefetchedContents() { FPrefetched.clear(); }
  int PrefetchedCount() const { return static_cast<int>(FPrefetched.size()); }
  // The unsent local copy of the topic, or the one read ahead (taken): true
  // with aContent set; false when GetTopicContent would ask the server.
  bool TakeContentWithoutServer(const QString& aTopicId, QByteArray& aContent);
  // See IXqvTopicContentServer::ReaderForThreads (empty without a server).
  std::function<QList<QByteArray>(const QStringList& aTopicIds)> ServerReaderForThreads() const {
    return FServer ? FServer->ReaderForThreads() : nullptr;
  }
  QString GetTopicContentChecksum(const QString& aTopicId);
  void SetTopicContent(const QString& aTopicId, QIODevice* aContentStream);
  void DeleteItem(const QString& aTopicId);
  // Sends every unsent document and forgets them.
  void _ApplyUpdates();
  // Sends every unsent document and keeps them (a save forgets them once it
  // is committed, with _CancelUpdates).
  void _SendUpdates();
  void _CancelUpdates();
  int PendingCount() const { return static_cast<int>(FLocalData.size()); }

  // Tells the user about a failed fetch (absent: logged only).
  std::function<void(const QString& aMessage)> NotifyUser;
  // Server mode: every change is sent at once.
  std::function<bool()> IsServerMode;
  // Stamps the topic's modification time (set to XqvTopics' setter).
  std::function<void(const QString& aTopicId, const QDateTime& aWhen)> SetModificationTime;

 private:
  std::shared_ptr<IXqvTopicContentServer> FServer;
  std::map<QString, QByteArray> FLocalData;  // unsent documents by topic id
  QHash<QString, QByteArray> FPrefetched;    // read ahead, served once
};

// Which topics a build generates, and in which order. A topic is generated
// for a build when its visibility passes (null or 0; 1, hidden in the table
// of contents, unless the caller excludes such topics), the build's tag
// filter passes it and the build's status filter passes it; "with parents"
// asks the same of every ancestor up to the project topic. Without a build
// only visibility counts. The current build is the running generator's
// (CurrentBuildId); none outside a generation.
//
// The walks count only generated topics in table-of-contents pre-order
// (siblings ascending by order). While a generation runs with its
// generator cache ready, the list and the next/previous steps answer from
// the cache, so edits made during the generation do not change them. Help
// ids in the records pass through the running generator's Hook_HelpID.
//
// Every upward walk ends on a broken or cyclic parent chain (a topic met
// twice ends the climb); a topic whose chain never reaches the project
// topic is outside the table of contents and has no next or previous topic.
class TXqvTopicsEx : public TXqvFuncBase {
 public:
  explicit TXqvTopicsEx(TXqvMemDataTable* aDataTable);
  ~TXqvTopicsEx() override;

  // The first row, in the table's current order, whose help id equals
  // aHelpId (letter case ignored); empty when none.
  QString FindTopicWithHelpId(const QString& aHelpId);
  QString FindTopicWithHelpContext(int aHelpContext);
  // Captions from the top of the tree down to the topic; the project
  // topic's caption (the project title) first only when asked for.
  QStringList GetTopicCaptionHierarchy(const QString& aTopicId, bool aIncludingProjectTopic);
  // The inclusion rule. True for the project topic and for an id that names
  // no topic.
  bool GetTopicIsGeneratedForBuild(const QString& aTopicId, const QString& aBuildId, bool doExcludeHiddenInToc,
                                   bool doCheckParentVisibilityToo);
  // The inclusion rule for the current build.
  bool GetTopicIsGenerated(const QString& aTopicId, bool doExcludeHiddenInToc, bool doCheckParentVisibilityToo);
  // The inclusion rule explained check by check, naming the topic (the one
  // asked about or an ancestor) whose own data made a check fail. Here a
  // topic hidden in the table of contents counts as visible.
  TXqvTopicGenerationForBuildInfo GetTopicGenerationInfoForBuild(const QString& aTopicId, const QString& aBuildId);
  // The generated children, ascending by order (ancestors not tested).
  TXqvTopicsInfoArray GetTopicDirectChildrenListGenerated(const QString& aParentId, bool doExcludeHiddenInToc);
  int GetTopicDirectChildrenCountGenerated(const QString& aParentId, bool doExcludeHiddenInToc);
  // Every topic that is generated itself and whose ancestors are, in
  // pre-order.
  TXqvTopicsInfoArray GetTopicListGenerated(bool doExcludeHiddenInToc, bool aIncludingProjectTopic);
  // The next (previous) generated topic in pre-order, ancestors tested;
  // empty at the end (start).
  QString GetTopicNextGenerated(const QString& aTopicId, bool doExcludeHiddenInToc);
  QString GetTopicPreviousGenerated(const QString& aTopicId, bool doExcludeHiddenInToc);
  QString GetTopicNextSibblingGenerated(const QString& aTopicId, bool doExcludeHiddenInToc);
  QString GetTopicPreviousSibblingGenerated(const QString& aTopicId, bool doExcludeHiddenInToc);
  // The position among the generated siblings (the number of them when the
  // topic is not generated itself); -1 for the project topic or an unknown
  // id.
  int GetTopicIndexGenerated(const QString& aTopicId, bool isZeroBased, bool doExcludeHiddenInToc);
  // The positions from the top level down to the topic (2.1.3 numbering).
  TXqvIntegerArray GetTopicIndexHierarchyGenerated(const QString& aTopicId, bool isZeroBased,
                                                   bool doExcludeHiddenInToc);
  // Gives every topic the help id made from its caption, unique among the
  // other topics' current help ids; rows in the table's current order.
  void SynchronizeAllHelpIds();
  // The whole table of contents as a new tree (siblings by order); rows
  // that never reach the project topic are left out.
  std::unique_ptr<TXqvTreeTopic> _ToTree();

  // Lets go of the index the walks work on (rows, tags, the table of
  // contents' order); the next walk makes it again. The generator cache
  // calls it once its lists are made: while they are ready most walks are
  // answered from them, and a long build need not keep both.
  void ReleaseIndex();

 private:
  struct TIndex;
  struct TFilter;
  // The topics (and their tags) as of the tables' current versions.
  TIndex& Index();
  // The build's tag and status lists; null without a build.
  const TFilter* Filter(const QString& aBuildId);
  bool PassesSelf(int aRow, const TFilter* aFilter, bool doExcludeHiddenInToc);
  bool IsGenerated(const QString& aTopicId, const TFilter* aFilter, bool doExcludeHiddenInToc, bool doWithParents);
  // The same for the index row a walk stands on: its id's first row decides,
  // as a search by its id would find.
  bool IsGeneratedAt(int aRow, const TFilter* aFilter, bool doExcludeHiddenInToc, bool doWithParents);
  TXqvTopicsInfoArray ChildrenGenerated(const QString& aParentId, bool doExcludeHiddenInToc);
  QString StepGenerated(const QString& aTopicId, bool doExcludeHiddenInToc, int aDirection);
  QString SiblingGenerated(const QString& aTopicId, bool doExcludeHiddenInToc, int aDirection);
  int IndexGenerated(const QString& aTopicId, bool isZeroBased, bool doExcludeHiddenInToc);
  TXqvTopicsInfo Info(int aRow) const;
  std::unique_ptr<TIndex> FIndex;
  std::unique_ptr<TFilter> FFilter;
  // The table version (store, version) that a help-id search last read the
  // rows of: a second search of that version makes the index instead.
  std::pair<const void*, quint64> FHelpIdRowsRead{nullptr, 0};
};

// The build being generated (the running generator's CurrentBuildId);
// empty outside a generation.
QString XqvCurrentBuildId();

extern TXqvTopics* XqvTopics;
extern TXqvTopicsEx* XqvTopicsEx;
extern TXqvTopics_Fast* XqvTopics_Fast;
extern TXqvTopicsContent* XqvTopicsContent;
