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
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "Xqv.DataSet.h"

class TXqvCliDataTables;

inline constexpr const char* kXqvProjectTopicId = "923BBCA384CB4BD1B935C8C7AA8AB7CC";
inline constexpr const char* kXqvProjectKeywordId = "C674637898DE49E3BB4167F6BFCE2FEB";
inline constexpr const char* kXqvBuiltInStatusId = "921423C5A2124942A3A5AD9457115AB4";

// Private window messages the rules post to every open form and frame.
inline constexpr unsigned WM_XQV_PROJECT_TITLE_CHANGED = 0x8038;
inline constexpr unsigned WM_XQV_PROJECT_PROPERTIES_CHANGED = 0x8049;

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

class TBizXqvMetaClientRules : public TXqvBizClientRules {
 public:
  TBizXqvMetaClientRules() : TXqvBizClientRules(false) {}
  void BeforeDelete(TXqvMemDataTable& aTable) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizBuildsClientRules : public TXqvBizClientRules {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
  // The typed read of the name: an empty name reads as "Build %s
  // documentation" with the build's kind.
  static QString ReadName(const TXqvMemDataTable& aTable);

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizBuildsAssetsClientRules : public TXqvBizClientRules {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
};

class TBizBuilds_Library_Overrides_ClientRules : public TXqvBizClientRules {
 public:
  // Moves aTable to the row of the pair (ids compared case-insensitively).
  static bool LocateItem(TXqvMemDataTable& aTable, const QString& idBuild, const QString& idLibraryItem);
};

class TBizKeywordsClientRules : public TXqvBizClientRules {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizLibraryItemsClientRules : public TXqvBizClientRules {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
  void AfterPost(TXqvMemDataTable& aTable) override;
  void AfterRefresh(TXqvMemTableStore& aStore) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizStatusClientRules : public TXqvBizClientRules {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;
  void AfterPost(TXqvMemDataTable& aTable) override;
  void AfterDelete(TXqvMemDataTable& aTable) override;
  void AfterRefresh(TXqvMemTableStore& aStore) override;
};

class TBizTopicsClientRules : public TXqvBizClientRules {
 public:
  void BeforeDelete(TXqvMemDataTable& aTable) override;

 protected:
  void DoBeforePost(TXqvMemDataTable& aTable) override;
};

class TBizTopicsPropertiesClientRules : public TXqvBizClientRules {
 public:
  void AfterPost(TXqvMemDataTable& aTable) override;
  void AfterDelete(TXqvMemDataTable& aTable) override;
  void AfterRefresh(TXqvMemTableStore& aStore) override;
};

// A new rules object for a table-level id ("ClientRules.Topics", ...);
// null for an unknown id.
std::shared_ptr<IXqvTableRules> XqvCreateClientRules(const QString& aRulesId);
// Attaches the rules of every table's business-rule id to its store.
void XqvAttachClientRules(const TXqvCliDataTables& aTables);
