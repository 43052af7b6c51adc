/*
 * Runs at the row events of the client tables' stores: it normalizes a row before it is posted,
 * refuses deletions by throwing, clears dependent rows and tells the rest of the program what
 * changed. XqvAttachClientRules gives each store a rules object made from its BusinessRulesId, and
 * the store's events then drive the methods here. A post enters at BeforePost, which stamps the
 * project and then calls the table's DoBeforePost. Calls to code outside go through the single
 * XqvClientRuleHooks object, which is read anew at each event, so a hook may be set or replaced
 * after the rules are attached.
 */
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "Xqv.Version.h"

namespace {

QString L1(const char* s) { return QString::fromLatin1(s); }

// Writing a column needs edit or insert state, so rules that write without having compared values
// first ask this.
bool Editing(const TXqvMemDataTable& t) {
  return t.State() == TXqvDataSetState::dsEdit || t.State() == TXqvDataSetState::dsInsert;
}

// A text column of the current row (the edit buffer while editing); the
// empty text for null.
QString Text(const TXqvMemDataTable& t, const char* aField) { return t.AsString(L1(aField)); }
// Text() gives empty text for a null column too, so rules that must tell null from a stored empty
// text need this second test.
bool Null(const TXqvMemDataTable& t, const char* aField) { return t.IsNull(L1(aField)); }

// Gives null when no event service is registered; callers test the result and then skip the
// notification.
std::shared_ptr<IXqvCliServiceEvents> Events() {
  return xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>();
}

}  // namespace

TXqvClientRuleHooks& XqvClientRuleHooks() {
  static TXqvClientRuleHooks hooks;
  return hooks;
}

// --- base ---------------------------------------------------------------------

void TXqvBizClientRules::BeforePost(TXqvMemDataTable& aTable) {
  // The stamp comes before DoBeforePost, so the table's own rules already see the row with its
  // project id. It is rewritten at each post, even when the row has an id; without a provider the
  // column gets a null QString.
  if (FStampProject && Editing(aTable)) {
    const auto& provider = XqvClientRuleHooks().ProjectId;
    aTable.SetValue(QStringLiteral("idproject"), provider ? provider() : QString());
  }
  DoBeforePost(aTable);
}

// aColumn is a position in the store's column list, and the rule id kept there, not the column
// name, picks the reaction.
void TXqvBizClientRules::OnColumnChange(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld,
                                        const QVariant& aNew) {
  const QString& rulesId = aTable.Store()->Columns()[aColumn].BusinessRulesId;
  if (rulesId.startsWith(QLatin1String("ClientRules.Projects."))) {
    BroadcastPostMessage(WM_XQV_PROJECT_PROPERTIES_CHANGED, 0, 0);
  } else if (rulesId == QLatin1String(XQV_RULES_TOPICS_CAPTION)) {
    // Only the caption of the built-in project topic is the project title; other topics' captions
    // send no message. FieldIndex comes first because the id can be read only where that column
    // exists.
    if (aTable.FieldIndex(QStringLiteral("idtopics")) >= 0 && !Null(aTable, "idtopics") &&
        Text(aTable, "idtopics") == L1(kXqvProjectTopicId))
      BroadcastPostMessage(WM_XQV_PROJECT_TITLE_CHANGED, 0, 0);
  }
  // Called for every column, with or without a rule id, after the column's own reaction.
  if (const auto& f = XqvClientRuleHooks().ColumnChanged) f(aTable, aColumn, aOld, aNew);
}

// Leaves an unchanged value alone, even one that SanitizeName would alter, so posting some other
// column doesn't rewrite old captions. aCurrent is passed in because the caller may read the
// column through an accessor that supplies a default.
void TXqvBizClientRules::SanitizeChangedColumn(TXqvMemDataTable& aTable, const QString& aField,
                                               const QString& aCurrent) {
  const int col = aTable.FieldIndex(aField);
  const QVariant old = aTable.OldValue(col);
  const QString previous = old.isNull() || !old.isValid() ? QString() : old.toString();
  const bool wasNull = old.isNull() || !old.isValid();
  // Null and empty text both read as "", so the null flags are compared as well: going from null
  // to "" counts as a change.
  if (aCurrent != previous || wasNull != aTable.IsNull(aField)) {
    const QString clean = SanitizeName(aCurrent);
    // Writes only when the result differs, which avoids a needless column change. A column that
    // was cleared to null ends up as text.
    if (clean != aTable.AsString(aField) || aTable.IsNull(aField)) aTable.SetValue(col, clean);
  }
}

// A hook replaces the fallback completely: once it has run, no rows are deleted here. An entry
// holding an empty function counts as absent.
void TXqvBizClientRules::Cascade(const char* aHook, const QString& anId, const char* aTable, const char* aField) {
  const TXqvClientRuleHooks& hooks = XqvClientRuleHooks();
  const auto it = hooks.Cascades.constFind(L1(aHook));
  if (it != hooks.Cascades.constEnd() && it.value()) {
    it.value()(anId);
    return;
  }
  // Without a fallback table, an ApiTable hook or an open clone the cascade ends silently, and the
  // deletion that started it goes on.
  if (!aTable || !hooks.ApiTable) return;
  TXqvMemDataTable* api = hooks.ApiTable(L1(aTable));
  if (!api || !api->Active()) return;
  // A cursor of its own, so that nobody's position, filter or sort moves.
  std::unique_ptr<TXqvMemDataTable> cursor = api->Clone();
  cursor->First();
  while (!cursor->Eof()) {
    // The null test keeps an empty id from matching rows whose column is null. These deletions
    // raise the side table's own events, so its rules run too.
    if (cursor->AsString(L1(aField)) == anId && !cursor->IsNull(L1(aField))) {
      cursor->Delete();  // the next row becomes current
    } else {
      // Next() belongs to this branch alone: with matching rows 1 and 2, deleting 1 makes 2
      // current, and a further step would skip it.
      cursor->Next();
    }
  }
}

// --- per table ----------------------------------------------------------------

void TBizXqvMetaClientRules::DoBeforePost(TXqvMemDataTable& aTable) {
  // The version row takes the running program's version at each post, whatever value was assigned
  // to it.
  if (Editing(aTable) && Text(aTable, "key") == QLatin1String("XqvVersion"))
    aTable.SetValue(QStringLiteral("value"), XqvProgramVersion());
}

void TBizXqvMetaClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  const QString key = Text(aTable, "key");
  if (key == QLatin1String("XqvVersion") || key == QLatin1String("SchemaVersion"))
    throw Exception(XqvTr("This Scrivane system key can't be deleted."));
}

QString TBizBuildsClientRules::Get_name(const TXqvMemDataTable& aTable) const {
  // The qualified call reads the stored column; an unqualified one would come back to this
  // override and never end. The default is made on reading and stores nothing.
  const QString name = TbuildsDataTableRules::Get_name(aTable);
  if (!name.isEmpty()) return name;
  return Format(XqvTr("Build %s documentation"), {Get_kind(aTable)});
}

void TBizBuildsClientRules::DoBeforePost(TXqvMemDataTable& aTable) {
  // An empty name always counts as changed: it reads as the default name.
  const QString name = Get_name(aTable);
  // Asks the base accessor because Get_name never shows that the stored name is empty. Posting
  // makes the default permanent, so a later change of kind no longer alters the name.
  if (TbuildsDataTableRules::Get_name(aTable).isEmpty()) {
    Set_name(aTable, SanitizeName(name));
    return;
  }
  SanitizeChangedColumn(aTable, QStringLiteral("name"), name);
}

// Runs while the row still exists, since its id selects the dependent rows. In the fallback,
// deleting builds_assets rows triggers that table's BeforeDelete, which in turn asks for their
// content to be removed.
void TBizBuildsClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  if (Null(aTable, "idbuilds")) return;
  const QString id = Text(aTable, "idbuilds");
  Cascade("XqvBuildsActions.DeleteAllBuildActions", id, "builds_actions", "idbuild");
  Cascade("XqvBuildsAssets.DeleteAllBuildAssets", id, "builds_assets", "idbuild");
  Cascade("XqvBuildsLibraryOverrides.DeleteAllLibraryOverridesForBuild", id, "builds_library_overrides", "idbuild");
  Cascade("XqvBuildsStatus.DissociateAllForBuild", id, "builds_status", "idbuild");
  Cascade("XqvBuildsStyles.DeleteAllBuildStyles", id, "builds_styles", "idbuild");
  Cascade("XqvBuildsTags.DissociateAllForBuild", id, "builds_tags", "idbuild");
}

void TBizBuildsAssetsClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  // No fallback table is named, so without the hook nothing happens to the content.
  if (!Null(aTable, "idbuildasset")) Cascade("XqvBuildsAssetsContent.DeleteItem", Text(aTable, "idbuildasset"));
}

bool TBizBuilds_Library_Overrides_ClientRules::LocateItem(TXqvMemDataTable& aTable, const QString& idBuild,
                                                          const QString& idLibraryItem) {
  // The values must stand in the same order as the field names in the first argument.
  return aTable.Locate(QStringLiteral("idbuild;idlibraryitem"), {idBuild, idLibraryItem}, true);
}

void TBizKeywordsClientRules::DoBeforePost(TXqvMemDataTable& aTable) {
  // The built-in keyword keeps a fixed caption: whatever was typed is overwritten at the post.
  if (Text(aTable, "idkeywords") == L1(kXqvProjectKeywordId)) {
    const QString fixed = XqvTr("Project keywords");
    if (Text(aTable, "caption") != fixed || Null(aTable, "caption")) aTable.SetValue(QStringLiteral("caption"), fixed);
    return;
  }
  SanitizeChangedColumn(aTable, QStringLiteral("caption"), Text(aTable, "caption"));
}

void TBizKeywordsClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  if (Null(aTable, "idkeywords")) return;
  const QString id = Text(aTable, "idkeywords");
  Cascade("XqvKeywordsMeta.DeleteAllKeysForItemId", id, "keywordsmeta", "idkeywords");
  Cascade("XqvTopicsKeywords.DissociateKeywordFromAllTopics", id, "topics_keywords", "idkeyword");
}

void TBizLibraryItemsClientRules::DoBeforePost(TXqvMemDataTable& aTable) {
  if (!Null(aTable, "extension") && !Text(aTable, "extension").isEmpty()) {
    // Stored in lower case without its leading dot: ".PNG" becomes "png". Only one dot is removed,
    // so "..x" becomes ".x".
    QString ext = Text(aTable, "extension").toLower();
    if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
    if (ext != Text(aTable, "extension")) aTable.SetValue(QStringLiteral("extension"), ext);
  }
  // Kind 4 marks the system variables that BeforeDelete protects. Their caption comes from the
  // hook by id, or stays as it is without one, and their source is forced to 1; other items get
  // the usual caption cleaning.
  if (aTable.AsInteger(QStringLiteral("kind")) == 4 && !Null(aTable, "kind")) {
    if (const auto& builtIn = XqvClientRuleHooks().BuiltInLibraryCaption) {
      const QString caption = builtIn(Text(aTable, "idlibraryitems"));
      if (caption != Text(aTable, "caption")) aTable.SetValue(QStringLiteral("caption"), caption);
    }
    if (aTable.AsInteger(QStringLiteral("source")) != 1 || Null(aTable, "source"))
      aTable.SetValue(QStringLiteral("source"), 1);
  } else {
    SanitizeChangedColumn(aTable, QStringLiteral("caption"), Text(aTable, "caption"));
  }
}

void TBizLibraryItemsClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  // Thrown before the cache is told, so a refused deletion doesn't mark the item as deleted.
  if (!Null(aTable, "kind") && aTable.AsInteger(QStringLiteral("kind")) == 4)
    throw Exception(XqvTr("System variables can't be deleted."));
  if (const auto& f = XqvClientRuleHooks().LibraryItemsCacheMarkDeleted)
    if (!Null(aTable, "idlibraryitems")) f(Text(aTable, "idlibraryitems"));
}

void TBizLibraryItemsClientRules::AfterPost(TXqvMemDataTable& aTable) {
  if (const auto& f = XqvClientRuleHooks().LibraryItemsCacheMarkInvalidated)
    if (!Null(aTable, "idlibraryitems")) f(Text(aTable, "idlibraryitems"));
}

void TBizLibraryItemsClientRules::AfterRefresh(TXqvMemTableStore&) {
  if (const auto& f = XqvClientRuleHooks().LibraryItemsCacheMarkDataRefreshNeeded) f();
}

void TBizStatusClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  if (Text(aTable, "idstatus") == L1(kXqvBuiltInStatusId))
    throw Exception(XqvTr("The \"Complete\" status can't be deleted."));
}
namespace {
// Carries no row or id, so listeners have to read the list again. Posts, deletions and refreshes
// all end here.
void StatusListChanged() {
  if (auto ev = Events()) ev->OnStatusListChanged().Invoke();
}
}  // namespace
void TBizStatusClientRules::AfterPost(TXqvMemDataTable&) { StatusListChanged(); }
void TBizStatusClientRules::AfterDelete(TXqvMemDataTable&) { StatusListChanged(); }
void TBizStatusClientRules::AfterRefresh(TXqvMemTableStore&) { StatusListChanged(); }

void TBizTopicsClientRules::DoBeforePost(TXqvMemDataTable& aTable) {
  // Only a null caption gets the default; an empty text goes through the sanitizing path.
  if (Null(aTable, "caption"))
    aTable.SetValue(QStringLiteral("caption"), XqvTr("New topic"));
  else
    SanitizeChangedColumn(aTable, QStringLiteral("caption"), Text(aTable, "caption"));
  if (Null(aTable, "kind")) aTable.SetValue(QStringLiteral("kind"), 0);
  // -1 is the lowest value kept: -5 and null become -1, while 0 and above stay.
  if (Null(aTable, "iconindex") || aTable.AsInteger(QStringLiteral("iconindex")) < -1)
    aTable.SetValue(QStringLiteral("iconindex"), -1);
  if (Text(aTable, "idtopics") == L1(kXqvProjectTopicId) &&
      (Null(aTable, "visibility") || aTable.AsInteger(QStringLiteral("visibility")) != 0))
    aTable.SetValue(QStringLiteral("visibility"), 0);
}

void TBizTopicsClientRules::BeforeDelete(TXqvMemDataTable& aTable) {
  const QString id = Text(aTable, "idtopics");
  // Checked before the first cascade, so a refused deletion leaves the topic's content and links
  // in place.
  if (id == L1(kXqvProjectTopicId)) throw Exception(XqvTr("Project topic can't be deleted."));
  if (Null(aTable, "idtopics")) return;
  Cascade("XqvTopicsContent.DeleteItem", id);
  Cascade("XqvTopicsMeta.DeleteAllKeysForItemId", id, "topicsmeta", "idtopic");
  // Keywords and topics share topics_keywords; this side matches on idtopic, the keyword rules on
  // idkeyword.
  Cascade("XqvTopicsKeywords.DissociateTopicFromAllKeywords", id, "topics_keywords", "idtopic");
  Cascade("XqvTopicsProperties.DeleteAllTopicCustomProperties", id, "topicsproperties", "idtopic");
  Cascade("XqvTopicsTags.DissociateAllForTopic", id, "topics_tags", "idtopic");
}

namespace {
void TopicPropertiesChanged(const QString& aTopicId) {
  if (auto ev = Events()) ev->OnTopicCustomPropertiesChanged().Invoke(aTopicId);
}
}  // namespace
void TBizTopicsPropertiesClientRules::AfterPost(TXqvMemDataTable& aTable) {
  if (!Null(aTable, "idtopic")) TopicPropertiesChanged(Text(aTable, "idtopic"));
}
// The deleted row is no longer there to read, so listeners get an empty topic id.
void TBizTopicsPropertiesClientRules::AfterDelete(TXqvMemDataTable&) { TopicPropertiesChanged(QString()); }
void TBizTopicsPropertiesClientRules::AfterRefresh(TXqvMemTableStore& aStore) {
  // The row that stands current after a re-read is the first one.
  if (aStore.RowCount() == 0) return;
  const int col = aStore.ColumnIndex(QStringLiteral("idtopic"));
  const QVariant v = col >= 0 ? aStore.RowAt(0)->Value(col) : QVariant();
  if (!v.isNull() && v.isValid()) TopicPropertiesChanged(v.toString());
}

// --- registry -----------------------------------------------------------------

std::shared_ptr<IXqvTableRules> XqvCreateClientRules(const QString& aRulesId) {
  using F = std::function<std::shared_ptr<IXqvTableRules>()>;
  // Built once, at the first call: the macro adds one entry per client table, from rules id to a
  // function that makes its class. Each lookup then creates a new object.
  static const QHash<QString, F> factories = [] {
    QHash<QString, F> h;
#define XQV_RULES_FACTORY(logical, Adv, aClass, anId) \
  h.insert(QStringLiteral(anId), [] { return std::make_shared<aClass>(); });
    XQV_CLIENT_TABLES(XQV_RULES_FACTORY)
#undef XQV_RULES_FACTORY
    return h;
  }();
  const auto it = factories.constFind(aRulesId);
  return it == factories.constEnd() ? nullptr : it.value()();
}

// Needs the stores' BusinessRulesId to be filled in, so SetupDataTables comes first. An id without
// a factory sets Rules to null, and calling this again replaces the earlier objects.
void XqvAttachClientRules(const TXqvCliDataTables& aTables) {
  for (const QString& name : aTables.LogicalNames()) {
    const std::shared_ptr<TXqvMemTableStore> store = aTables.Store(name);
    store->Rules = XqvCreateClientRules(store->BusinessRulesId);
  }
}
