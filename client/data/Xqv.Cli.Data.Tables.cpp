/*
 * Turns the macro model into table layouts and the layouts into in-memory tables. The layouts are
 * built once, on first use, by expanding the model and adding indexes and rule ids.
 * SetupDataTables then makes a store for each layout with two table objects on it, UI and its
 * clone API, and must run before a table is asked for. Lookups ignore letter case, and an unknown
 * name is logged and thrown as an exception, not returned as null.
 */
#include "Xqv.Cli.Data.Tables.h"

#include "Xqv.Cli.Data.Tables.Model.h"

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

using DT = TXqvDataType;

// Splits the flag bits into two fields: KR (3) sets both, K (1) only InPrimaryKey, R (2) only
// Required, N (0) neither.
TXqvDataColumnDef Col(const char* aName, DT aType, int aSize, int aFlags, QVariant aDefault) {
  TXqvDataColumnDef c;
  c.Name = QString::fromLatin1(aName);
  c.DataType = aType;
  c.Size = aSize;
  c.InPrimaryKey = (aFlags & XqvColFlags_K) != 0;
  c.Required = (aFlags & XqvColFlags_R) != 0;
  c.DefaultValue = aDefault;
  return c;
}

// The storage type of a column kind of the model.
constexpr DT XqvDataTypeText = DT::ftString;
// The names matter: the column macro pastes the kind word onto XqvDataType, so a new kind in the
// model needs a constant here.
constexpr DT XqvDataTypeMemo = DT::ftMemo;
constexpr DT XqvDataTypeInt8 = DT::ftShortInt;
constexpr DT XqvDataTypeInt32 = DT::ftInteger;
constexpr DT XqvDataTypeDate = DT::ftDateTime;

// Without aFields the index name doubles as its one field. With "idbuild;idlibraryitem" the index
// is named idbuild but covers two fields.
TXqvIndexDef Idx(const char* aName, bool aPrimary, bool aUnique, bool aCi, const char* aFields = nullptr) {
  TXqvIndexDef i;
  i.Name = QString::fromLatin1(aName);
  i.Fields = QString::fromLatin1(aFields ? aFields : aName).split(QLatin1Char(';'));
  i.Primary = aPrimary;
  i.Unique = aUnique;
  i.CaseInsensitive = aCi;
  return i;
}
TXqvIndexDef Pk(const char* n) { return Idx(n, true, true, true); }
TXqvIndexDef Ci(const char* n) { return Idx(n, false, false, true); }
TXqvIndexDef Plain(const char* n) { return Idx(n, false, false, false); }

// The indexes of the tables that have any.
QList<TXqvIndexDef> IndexesOf(const QString& aTable) {
  // Keys must be spelled exactly like the logical names, as this lookup respects case. A table not
  // listed, such as tags or secrets, gets an empty list and so no index.
  static const QHash<QString, QList<TXqvIndexDef>> indexes{
      {QStringLiteral("xqvmeta"), {Pk("key")}},
      {QStringLiteral("keywords"), {Pk("idkeywords"), Ci("idparent"), Ci("idproject"), Ci("caption")}},
      {QStringLiteral("keywordsmeta"), {Pk("key"), Ci("idkeywords"), Ci("idproject")}},
      {QStringLiteral("libraryitems"),
       {Pk("idlibraryitems"), Ci("idparent"), Plain("kind"), Ci("idproject"), Ci("caption")}},
      {QStringLiteral("libraryitemsmeta"), {Ci("key"), Ci("idlibraryitem"), Ci("idproject")}},
      {QStringLiteral("projects"), {Pk("idproject")}},
      {QStringLiteral("projectsmeta"), {Ci("key"), Ci("idproject")}},
      {QStringLiteral("topics"), {Pk("idtopics"), Ci("idparent"), Plain("order"), Plain("helpid"), Ci("idproject")}},
      {QStringLiteral("topics_keywords"), {Ci("idtopic"), Ci("idkeyword"), Ci("idproject")}},
      {QStringLiteral("topicsmeta"), {Idx("key", true, false, true), Idx("idtopic", true, false, true), Ci("idproject")}},
      {QStringLiteral("builds"), {Pk("idbuilds"), Plain("order"), Ci("idproject")}},
      {QStringLiteral("buildsmeta"), {Ci("key"), Ci("idbuild"), Ci("idproject")}},
      {QStringLiteral("topicsproperties"),
       {Idx("key", true, false, true), Idx("idtopic", true, false, true), Ci("idproject")}},
      {QStringLiteral("builds_library_overrides"),
       {Idx("idbuild", true, true, true, "idbuild;idlibraryitem"), Ci("idproject")}},
      {QStringLiteral("builds_assets"), {Pk("idbuildasset"), Ci("idbuild"), Ci("idproject")}},
      {QStringLiteral("builds_assetsmeta"), {Ci("key"), Ci("idbuildasset"), Ci("idproject")}},
  };
  return indexes.value(aTable);
}

QList<TXqvClientTableLayout> BuildLayouts() {
  QList<TXqvClientTableLayout> l;
// For example, C(value, Memo, 0, N, ) becomes Col("value", XqvDataTypeMemo, 0, XqvColFlags_N,
// QVariant()): the empty last argument gives an invalid QVariant, meaning no default, whereas 0
// gives a QVariant holding the number 0.
#define XQV_LAYOUT_COLUMN(name, kind, size, flags, def) \
  cols << Col(#name, XqvDataType##kind, size, XqvColFlags_##flags, QVariant(def));
// The braces give each table its own cols, so the repeated expansions do not clash. The suffix and
// the rules class are not used here.
#define XQV_LAYOUT_TABLE(logical, Adv, aClass, aRulesId)                                            \
  {                                                                                                 \
    QList<TXqvDataColumnDef> cols;                                                                  \
    XQV_TABLE_##logical(XQV_LAYOUT_COLUMN)                                                          \
    l << TXqvClientTableLayout{QStringLiteral(#logical), QStringLiteral(aRulesId), cols, IndexesOf(QStringLiteral(#logical))}; \
  }
  XQV_CLIENT_TABLES(XQV_LAYOUT_TABLE)
#undef XQV_LAYOUT_TABLE
#undef XQV_LAYOUT_COLUMN
  // Column rule ids.
  for (TXqvClientTableLayout& t : l) {
    // The rule id of a projects column is its name with a capital first letter: author gives
    // ClientRules.Projects.Author.
    for (TXqvDataColumnDef& c : t.Columns) {
      if (t.LogicalName == QLatin1String("projects") &&
          (c.Name == QLatin1String("author") || c.Name == QLatin1String("comment") ||
           c.Name == QLatin1String("copyright") || c.Name == QLatin1String("summary") ||
           c.Name == QLatin1String("version")))
        c.BusinessRulesId = QStringLiteral("ClientRules.Projects.") + c.Name.left(1).toUpper() + c.Name.mid(1);
      if (t.LogicalName == QLatin1String("topics") && c.Name == QLatin1String("caption"))
        c.BusinessRulesId = QString::fromLatin1(XQV_RULES_TOPICS_CAPTION);
    }
  }
  return l;
}

}  // namespace

// The static list is filled on the first call and lives until the program ends, so callers may
// keep the reference.
const QList<TXqvClientTableLayout>& XqvClientTableLayouts() {
  static const QList<TXqvClientTableLayout> layouts = BuildLayouts();
  return layouts;
}

TXqvCliDataTables::TXqvCliDataTables() = default;
TXqvCliDataTables::~TXqvCliDataTables() = default;

// Starts afresh each time: the old pairs leave the map and new stores are made. Plain table
// pointers taken before a repeated call must not be used after it.
void TXqvCliDataTables::SetupDataTables() {
  FTables.clear();
  FOrder.clear();
  for (const TXqvClientTableLayout& layout : XqvClientTableLayouts()) {
    auto store = std::make_shared<TXqvMemTableStore>(layout.LogicalName);
    // Columns go in before the indexes, whose fields name them.
    store->SetColumns(layout.Columns);
    store->BusinessRulesId = layout.BusinessRulesId;
    for (const TXqvIndexDef& i : layout.Indexes) store->AddIndex(i);
    auto pair = std::make_shared<Pair>();
    pair->UI = std::make_unique<TXqvMemDataTable>(store, QStringLiteral("tbl_") + layout.LogicalName);
    // API is cloned from UI, so UI has to exist first.
    pair->API = pair->UI->Clone(QStringLiteral("tbl_") + layout.LogicalName + QStringLiteral("_clone"));
    // The lower-case key makes lookups ignore case, while FOrder keeps the names as written and in
    // model order.
    FTables.insert(layout.LogicalName.toLower(), pair);
    FOrder << layout.LogicalName;
  }
}

namespace {
// Does nothing when no log service is registered, so the caller's rethrow still reports the
// failure.
void LogFailure(const QString& aTitle, const QVariantList& aArgs) {
  if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) log->LogException(aTitle, aArgs);
}
}  // namespace

// The returned pointer stays owned by the pair in FTables; callers must not delete it.
TXqvMemDataTable* TXqvCliDataTables::DoGetTable_API(const QString& aName) const {
  try {
    auto it = FTables.find(aName.toLower());
    if (it == FTables.end()) throw Exception(QStringLiteral("Internal Error: Couldn't get API table \"%s\""), {aName});
    return it.value()->API.get();
  } catch (...) {
    LogFailure(QStringLiteral("TmodDataConnection.DoGetTable_API(\"%s\")"), {aName});
    throw;
  }
}

TXqvMemDataTable* TXqvCliDataTables::DoGetTable_UI(const QString& aName) const {
  try {
    auto it = FTables.find(aName.toLower());
    if (it == FTables.end()) throw Exception(QStringLiteral("Internal Error: Couldn't get UI table \"%s\""), {aName});
    return it.value()->UI.get();
  } catch (...) {
    LogFailure(QStringLiteral("TmodDataConnection.DoGetTable_UI(\"%s\")"), {aName});
    throw;
  }
}

// The getter has already logged a failure when it arrives here, so one unknown name leaves two log
// entries, the second telling which kind of table was wanted. On failure aTable keeps its former
// value.
void TXqvCliDataTables::DoOnDataTableNeeded(const QString& aTableName, bool isUI, TXqvMemDataTable*& aTable) const {
  try {
    aTable = isUI ? DoGetTable_UI(aTableName) : DoGetTable_API(aTableName);
  } catch (...) {
    LogFailure(QStringLiteral("TmodDataConnection.DoOnDataTableNeeded(\"%s\", %s)"),
               {aTableName, isUI ? QStringLiteral("-1") : QStringLiteral("0")});
    throw;
  }
}

QStringList TXqvCliDataTables::LogicalNames() const { return FOrder; }

// Reached through the UI table, so an unknown name throws here as well. The shared pointer keeps
// the store alive even after the tables are set up anew.
std::shared_ptr<TXqvMemTableStore> TXqvCliDataTables::Store(const QString& aName) const {
  return DoGetTable_UI(aName)->Store();
}
