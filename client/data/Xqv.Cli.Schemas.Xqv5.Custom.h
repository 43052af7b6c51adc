#pragma once
// The client's business rules: they run inside the client tables at their
// events, whichever cursor (UI table, API clone, script) changed the row.
// They stamp every posted row with the open project's id, give new rows
// their defaults and sanitized captions, refuse to delete the built-in rows
// and cascade deletions to side tables and content caches.
//
// What the rules call outside this folder (the open project's id, the
// function objects that own side tables and content caches) is reached
// through TXqvClientRuleHooks; a hook that nobody set is skipped, and the
// side-table cascades then delete the rows straight in the client tables.
//
// Each table's rules class implements the typed interface of its table
// (IAdvanced<Table>, see Xqv.Cli.Schemas.Xqv5.Intf.h): the function layer
// reads and writes columns through it, so an override of a typed accessor
// applies to every reader.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "Xqv.Cli.Schemas.Xqv5.Intf.h"
#include "Xqv.DataSet.h"

class TXqvCliDataTables;

inline constexpr const char* kXqvProjectTopicId = "923BBCA384CB4BD1B935C8C7AA8AB7CC";
inline constexpr const char* kXqvProjectKeywordId = "C674637898DE49E3BB4167F6BFCE2FEB";
inline constexpr const char* kXqvBuiltInStatusId = "921423C5A2124942A3A5AD9457115AB4";

// Private window messages the rules post to every open form and frame
// (WM_XQV_PROJECT_TITLE_CHANGED, WM_XQV_PROJECT_PROPERTIES_CHANGED).
#include "Xqv.Cli.Types.Messages.h"

struct TXqvClientRuleHooks {
  using TIdProc = std::function<void(const QString& anId)>;
  // XqvProjects.GetProjectId.
  std::function<QString()> ProjectId;
  // Cascade targets by "<global instance>.<operation>", for example
  // "XqvTopicsContent.DeleteItem" or "XqvBuildsTags.DissociateAllForBuild".
  QHash<QString, TIdProc> Cascades;
  // GetBuiltInLibraryFolderCaption: the caption of a built-in system variable.
  std::function<QString(const QString& anId)> BuiltInLibraryCaption;
  // The library item cache's deferred handler (absent while no cache exists).
  TIdProc LibraryItemsCacheMarkDeleted;
  TIdProc LibraryItemsCacheMarkInvalidated;
  std::function<void()> LibraryItemsCacheMarkDataRefreshNeeded;
  // The data connection's column notifications (after the column rules).
  std::function<void(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld, const QVariant& aNew)> ColumnChanged;
  // Looks up the API clone of a logical table (set by the data connection).
  std::function<TXqvMemDataTable*(const QString& aName)> ApiTable;
};
TXqvClientRuleHooks& XqvClientRuleHooks();

// The common part of every table's rules: the project stamp before a post,
// the column rules by their ids, and the hooks of the subclasses.
class TXqvBizClientRules : public IXqvTableRules {
 public:
  explicit TXqvBizClientRules(bool doStampProject = true) : FStampProject(doStampProject) {}
  void BeforePost(TXqvMemDataTable& aTable) override;
  void OnColumnChange(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld, const QVariant& aNew) override;

 protected:
  virtual void DoBeforePost(TXqvMemDataTable& aTable) { (void)aTable; }
  // Writes the sanitized caption when the column's value changed.
  static void SanitizeChangedColumn(TXqvMemDataTable& aTable, const QString& aField, const QString& aCurrent);
  // Calls a cascade hook, or deletes the rows of aTable whose aField equals
  // anId when the hook is absent (aTable empty: nothing to fall back on).
  static void Cascade(const char* aHook, const QString& anId, const char* aTable = nullptr,
                      const char* aField = nullptr);

 private:
  bool FStampProject;
};

// The typed interfaces of the tables as the client rules extend them; each
// is answered by its table's rules object (XqvAdvanced). Only
// IAdvancedBuilds_Library_Overrides adds an operation of its own.
class IAdvancedXqvMeta : public Ixqvmeta {};
class IAdvancedBuilds : public Ibuilds {};
class IAdvancedBuildsMeta : public Ibuildsmeta {};
class IAdvancedBuildsActions : public Ibuilds_actions {};
class IAdvancedBuildsAssets : public Ibuilds_assets {};
class IAdvancedBuildsAssetsMeta : public Ibuilds_assetsmeta {};
class IAdvancedBuilds_Library_Overrides : public Ibuilds_library_overrides {
 public:
  // Moves aTable to the row of the pair (ids compared case-insensitively);
  // false when there is none.
  virtual bool LocateItem(TXqvMemDataTable& aTable, const QString& idBuild, const QString& idLibraryItem) = 0;
};
class IAdvancedBuildsStatus : public Ibuilds_status {};
class IAdvancedBuildsStyles : public Ibuilds_styles {};
class IAdvancedBuildsTags : public Ibuilds_tags {};
class IAdvancedKeywords : public Ikeywords {};
class IAdvancedKeywordsMeta : public Ikeywordsmeta {};
class IAdvancedLibraryItems : public Ilibraryitems {};
class IAdvancedLibraryItemsMeta : public Ilibraryitemsmeta {};
class IAdvancedProjects : public Iprojects {};
class IAdvancedProjectsMeta : public Iprojectsmeta {};
class IAdvancedSecrets : public Isecrets {};
class IAdvancedstatus : public Istatus {};
class IAdvancedTags : public Itags {};
class IAdvancedTopics : public Itopics {};
class IAdvancedTopicsMeta : public Itopicsmeta {};
class IAdvancedTopicsProperties : public Itopicsproperties {};
class IAdvancedTopicsKeywords : public Itopics_keywords {};
class IAdvancedTopicsTags : public Itopics_tags {};

// The typed interface I of a table: its rules object; null when the table
// has no rules or rules of another table.
template <class I>
I* XqvAdvanced(const TXqvMemDataTable& aTable) {
  return aTable.Store() ? dynamic_cast<I*>(aTable.Store()->Rules.get()) : nullptr;
}

class TBizXqvMetaClientRules : public TxqvmetaDataTableRules<TXqvBizClientRules, IAdvancedXqvMeta> {
 public:
  TBizXqvMetaClientRules() : TxqvmetaDataTableRules(false) {}
  void BeforeDelete(TXqvMemDataTable& aTable) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizBuildsClientRules : public TbuildsDataTableRules<TXqvBizClientRules, IAdvancedBuilds> {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
  // An empty name reads as "Build %s documentation" with the build's kind.
  QString Get_name(const TXqvMemDataTable& aTable) const override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizBuildsAssetsClientRules : public Tbuilds_assetsDataTableRules<TXqvBizClientRules, IAdvancedBuildsAssets> {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
};

class TBizBuilds_Library_Overrides_ClientRules
    : public Tbuilds_library_overridesDataTableRules<TXqvBizClientRules, IAdvancedBuilds_Library_Overrides> {
 public:
  bool LocateItem(TXqvMemDataTable& aTable, const QString& idBuild, const QString& idLibraryItem) override;
};

class TBizKeywordsClientRules : public TkeywordsDataTableRules<TXqvBizClientRules, IAdvancedKeywords> {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizLibraryItemsClientRules : public TlibraryitemsDataTableRules<TXqvBizClientRules, IAdvancedLibraryItems> {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
  void AfterPost(TXqvMemDataTable& aTable) override;
  void AfterRefresh(TXqvMemTableStore& aStore) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizStatusClientRules : public TstatusDataTableRules<TXqvBizClientRules, IAdvancedstatus> {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
  void AfterPost(TXqvMemDataTable& aTable) override;
  void AfterDelete(TXqvMemDataTable& aTable) override;
  void AfterRefresh(TXqvMemTableStore& aStore) override;
};

class TBizTopicsClientRules : public TtopicsDataTableRules<TXqvBizClientRules, IAdvancedTopics> {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizTopicsPropertiesClientRules
    : public TtopicspropertiesDataTableRules<TXqvBizClientRules, IAdvancedTopicsProperties> {
 public:
  void AfterPost(TXqvMemDataTable& aTable) override;
  void AfterDelete(TXqvMemDataTable& aTable) override;
  void AfterRefresh(TXqvMemTableStore& aStore) override;
};

// The tables whose rules only stamp the project id.
#define XQV_PLAIN_CLIENT_RULES(aClass, logical, Adv) \
  class aClass : public T##logical##DataTableRules<TXqvBizClientRules, IAdvanced##Adv> {};
XQV_PLAIN_CLIENT_RULES(TBizBuildsMetaClientRules, buildsmeta, BuildsMeta)
XQV_PLAIN_CLIENT_RULES(TBizBuildsActionsClientRules, builds_actions, BuildsActions)
XQV_PLAIN_CLIENT_RULES(TBizBuildsAssetsMetaClientRules, builds_assetsmeta, BuildsAssetsMeta)
XQV_PLAIN_CLIENT_RULES(TBizBuildsStatusClientRules, builds_status, BuildsStatus)
XQV_PLAIN_CLIENT_RULES(TBizBuildsStylesClientRules, builds_styles, BuildsStyles)
XQV_PLAIN_CLIENT_RULES(TBizBuildsTagsClientRules, builds_tags, BuildsTags)
XQV_PLAIN_CLIENT_RULES(TBizKeywordsMetaClientRules, keywordsmeta, KeywordsMeta)
XQV_PLAIN_CLIENT_RULES(TBizLibraryItemsMetaClientRules, libraryitemsmeta, LibraryItemsMeta)
XQV_PLAIN_CLIENT_RULES(TBizProjectsClientRules, projects, Projects)
XQV_PLAIN_CLIENT_RULES(TBizProjectsMetaClientRules, projectsmeta, ProjectsMeta)
XQV_PLAIN_CLIENT_RULES(TBizSecretsClientRules, secrets, Secrets)
XQV_PLAIN_CLIENT_RULES(TBizTagsClientRules, tags, Tags)
XQV_PLAIN_CLIENT_RULES(TBizTopicsMetaClientRules, topicsmeta, TopicsMeta)
XQV_PLAIN_CLIENT_RULES(TBizTopicsKeywordsClientRules, topics_keywords, TopicsKeywords)
XQV_PLAIN_CLIENT_RULES(TBizTopicsTagsClientRules, topics_tags, TopicsTags)
#undef XQV_PLAIN_CLIENT_RULES

// A new rules object for a table-level id ("ClientRules.Topics", ...);
// null for an unknown id.
std::shared_ptr<IXqvTableRules> XqvCreateClientRules(const QString& aRulesId);
// Attaches the rules of every table's business-rule id to its store.
void XqvAttachClientRules(const TXqvCliDataTables& aTables);
