#include "Xqv.Cli.Data.Tables.h"

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

namespace {

using DT = TXqvDataType;

TXqvDataColumnDef Col(const char* aName, DT aType, int aSize = 0, bool aKey = false, bool aRequired = false,
                      QVariant aDefault = QVariant()) {
  TXqvDataColumnDef c;
  c.Name = QString::fromLatin1(aName);
  c.DataType = aType;
  c.Size = aSize;
  c.InPrimaryKey = aKey;
  c.Required = aRequired;
  c.DefaultValue = aDefault;
  return c;
}
TXqvDataColumnDef Text(const char* n, int size, bool key = false, bool req = false) {
  return Col(n, DT::ftString, size, key, req);
}
TXqvDataColumnDef Memo(const char* n) { return Col(n, DT::ftMemo); }
TXqvDataColumnDef Int8(const char* n, int def) { return Col(n, DT::ftShortInt, 0, false, false, def); }
TXqvDataColumnDef Int32(const char* n, QVariant def = QVariant()) { return Col(n, DT::ftInteger, 0, false, false, def); }
TXqvDataColumnDef Date(const char* n) { return Col(n, DT::ftDateTime); }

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

TXqvClientTableLayout L(const char* aName, const char* aRules, QList<TXqvDataColumnDef> aCols,
                        QList<TXqvIndexDef> aIdx = {}) {
  return {QString::fromLatin1(aName), QString::fromLatin1(aRules), std::move(aCols), std::move(aIdx)};
}

QList<TXqvClientTableLayout> BuildLayouts() {
  const TXqvDataColumnDef idproject = Text("idproject", 32), lockedby = Text("lockedby", 32);
  QList<TXqvClientTableLayout> l;
  l << L("xqvmeta", "ClientRules.XqvMeta", {Text("key", 255, true, true), Memo("value"), lockedby}, {Pk("key")});
  l << L("keywords", "ClientRules.Keywords",
         {Text("idkeywords", 32, true, true), Text("idparent", 32), Text("caption", 255), idproject, lockedby},
         {Pk("idkeywords"), Ci("idparent"), Ci("idproject"), Ci("caption")});
  l << L("keywordsmeta", "ClientRules.KeywordsMeta",
         {Text("key", 255, true, true), Memo("value"), Text("idkeywords", 32, true), idproject, lockedby},
         {Pk("key"), Ci("idkeywords"), Ci("idproject")});
  l << L("libraryitems", "ClientRules.LibraryItems",
         {Text("idlibraryitems", 32, true, true), Text("idparent", 32), Text("caption", 45), Text("extension", 16),
          Text("urllink", 512), Text("urlfile", 512), Int8("kind", -1), Int8("source", -1), idproject, lockedby},
         {Pk("idlibraryitems"), Ci("idparent"), Plain("kind"), Ci("idproject"), Ci("caption")});
  l << L("libraryitemsmeta", "ClientRules.LibraryItemsMeta",
         {Text("key", 255, true, true), Memo("value"), Text("idlibraryitem", 32, true), idproject, lockedby},
         {Ci("key"), Ci("idlibraryitem"), Ci("idproject")});
  l << L("projects", "ClientRules.Projects",
         {Text("idproject", 32, true, true), Text("author", 255), Text("summary", 255), Text("copyright", 255),
          Memo("comment"), Text("version", 20), Int32("language", 1033), Int32("charset", 0),
          Text("iddefaulttopic", 32), Date("datecreated"), Date("datemodified"), lockedby},
         {Pk("idproject")});
  l << L("projectsmeta", "ClientRules.ProjectsMeta",
         {Text("key", 255, true, true), Memo("value"), Text("idproject", 32, true), lockedby},
         {Ci("key"), Ci("idproject")});
  l << L("status", "ClientRules.Status",
         {Text("idstatus", 32, true, true), Text("caption", 255), Int32("order"), Int32("color"), idproject, lockedby});
  l << L("topics", "ClientRules.Topics",
         {Text("idtopics", 32, true, true), Text("idparent", 32), Int32("order"), Int8("kind", 0), Text("caption", 255),
          Memo("description"), Text("urllink", 1024), Text("urlfile", 1024), Text("urlcontent", 1024),
          Memo("headertext"), Int8("headerkind", 0), Memo("footertext"), Int8("footerkind", 0), Text("helpid", 32),
          Int32("helpcontext"), Int8("visibility", 0), Int32("iconindex", -1), Text("idstatus", 32),
          Date("datecreated"), Date("datemodified"), idproject, lockedby},
         {Pk("idtopics"), Ci("idparent"), Plain("order"), Plain("helpid"), Ci("idproject")});
  l << L("topics_keywords", "ClientRules.Topics_Keywords",
         {Text("idtopic", 32, true), Text("idkeyword", 32, true), idproject, lockedby},
         {Ci("idtopic"), Ci("idkeyword"), Ci("idproject")});
  l << L("topicsmeta", "ClientRules.TopicsMeta",
         {Text("key", 255, true, true), Memo("value"), Text("idtopic", 32, true), idproject, lockedby},
         {Idx("key", true, false, true), Idx("idtopic", true, false, true), Ci("idproject")});
  l << L("builds", "ClientRules.Builds",
         {Text("idbuilds", 32, true, true), Int32("order"), Text("name", 255), Text("kind", 16), Int8("enabled", 0),
          Text("output", 1024), Text("template", 1024), idproject, lockedby},
         {Pk("idbuilds"), Plain("order"), Ci("idproject")});
  l << L("buildsmeta", "ClientRules.BuildsMeta",
         {Text("key", 255, true, true), Memo("value"), Text("idbuild", 32, true, true), idproject, lockedby},
         {Ci("key"), Ci("idbuild"), Ci("idproject")});
  l << L("tags", "ClientRules.Tags", {Text("name", 255, true, true), idproject, lockedby});
  l << L("topics_tags", "ClientRules.Topics_Tags",
         {Text("idtopic", 32, true, true), Text("tagName", 255, true, true), idproject, lockedby});
  l << L("builds_tags", "ClientRules.BuildsTags",
         {Text("idbuild", 32, true, true), Text("tagName", 255, true, true), idproject, lockedby});
  l << L("builds_status", "ClientRules.BuildsStatus",
         {Text("idbuild", 32, true, true), Text("idstatus", 32, true, true), idproject, lockedby});
  l << L("topicsproperties", "ClientRules.TopicsProperties",
         {Text("key", 255, true, true), Memo("value"), Text("idtopic", 32, true, true), idproject, lockedby},
         {Idx("key", true, false, true), Idx("idtopic", true, false, true), Ci("idproject")});
  l << L("builds_styles", "ClientRules.BuildsStyles",
         {Text("idbuild", 32, true, true), Text("name", 255, true, true), Memo("content"), Int8("enabled", 0),
          idproject, lockedby});
  l << L("secrets", "ClientRules.Secrets", {Text("key", 255, true, true), Memo("value"), idproject, lockedby});
  l << L("builds_actions", "ClientRules.BuildsActions",
         {Text("idaction", 32, true, true), Text("name", 255), Text("description", 1020), Text("actiontype", 32),
          Memo("content"), Int8("kind", 1), Int8("enabled", -1), Int32("order"), Text("idbuild", 32, false, true),
          idproject, lockedby});
  l << L("builds_library_overrides", "ClientRules.BuildsLibraryOverrides",
         {Text("idbuild", 32, true, true), Text("idlibraryitem", 32, true, true), Int8("enabled", 0),
          Memo("properties"), idproject, lockedby},
         {Idx("idbuild", true, true, true, "idbuild;idlibraryitem"), Ci("idproject")});
  l << L("builds_assets", "ClientRules.BuildsAssets",
         {Text("idbuildasset", 32, true, true), Text("idbuild", 32, false, true), Memo("outputpath"),
          Memo("sourcepath"), Int8("source", -1), idproject, lockedby},
         {Pk("idbuildasset"), Ci("idbuild"), Ci("idproject")});
  l << L("builds_assetsmeta", "ClientRules.BuildsAssetsMeta",
         {Text("key", 255, true, true), Memo("value"), Text("idbuildasset", 32, true, true), idproject, lockedby},
         {Ci("key"), Ci("idbuildasset"), Ci("idproject")});
  // Column rule ids.
  for (TXqvClientTableLayout& t : l) {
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

const QList<TXqvClientTableLayout>& XqvClientTableLayouts() {
  static const QList<TXqvClientTableLayout> layouts = BuildLayouts();
  return layouts;
}

TXqvCliDataTables::TXqvCliDataTables() = default;
TXqvCliDataTables::~TXqvCliDataTables() = default;

void TXqvCliDataTables::SetupDataTables() {
  FTables.clear();
  FOrder.clear();
  for (const TXqvClientTableLayout& layout : XqvClientTableLayouts()) {
    auto store = std::make_shared<TXqvMemTableStore>(layout.LogicalName);
    store->SetColumns(layout.Columns);
    store->BusinessRulesId = layout.BusinessRulesId;
    for (const TXqvIndexDef& i : layout.Indexes) store->AddIndex(i);
    auto pair = std::make_shared<Pair>();
    pair->UI = std::make_unique<TXqvMemDataTable>(store, QStringLiteral("tbl_") + layout.LogicalName);
    pair->API = pair->UI->Clone(QStringLiteral("tbl_") + layout.LogicalName + QStringLiteral("_clone"));
    FTables.insert(layout.LogicalName.toLower(), pair);
    FOrder << layout.LogicalName;
  }
}

namespace {
void LogFailure(const QString& aTitle, const QVariantList& aArgs) {
  if (auto log = xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) log->LogException(aTitle, aArgs);
}
}  // namespace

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

std::shared_ptr<TXqvMemTableStore> TXqvCliDataTables::Store(const QString& aName) const {
  return DoGetTable_UI(aName)->Store();
}
