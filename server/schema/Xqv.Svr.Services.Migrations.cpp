/*
 * Creates, fills and upgrades the SQLite schema of a project file. For a new file CreateSchema
 * makes the tables and InsertInitialContent then writes the starting rows, the schema version
 * among them. For an existing file the version read by GetSchemaVersionFromDb goes to
 * ApplyMigrations, which hands it unchanged to each step in turn. The steps build on the helpers
 * of TXqvSvrMigration, where RunSubStep ties each change to the version that records it. Failures
 * are logged at each level they pass and thrown on, so one error leaves a trail from the SQL
 * statement up to the service call.
 */
#include "Xqv.Svr.Services.Migrations.h"

#include <QSet>

#include <algorithm>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Services.Migrations.V4ToV5.h"
#include "Xqv.Svr.Services.Migrations.V5ToV6.h"
#include "Xqv.Svr.Services.Migrations.V6ToV7.h"
#include "Xqv.Svr.Services.Migrations.V7ToV8.h"
#include "Xqv.Svr.Services.Migrations.V8_0ToV8_1.h"
#include "Xqv.Svr.Services.Migrations.V8_5ToV8_6.h"
#include "Xqv.Svr.Services.Migrations.V8_6ToV9.h"
#include "Xqv.Svr.Services.Migrations.V9_0ToV9_7.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.Svr.Utils.h"
#include "Xqv.Svr.Variables.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.BuiltInLibraryItems.h"

namespace {

QString Id(const char* aId) { return QString::fromLatin1(aId); }

// The version text written into new files: the one the application service
// set at start, else this library's own.
QString VersionText() {
  const QString v = ProgramVersion();
  return v.isEmpty() ? GetFileVersionString(QString(), QStringLiteral("%d.%d.%d.%d")) : v;
}

}  // namespace

// --- step base ------------------------------------------------------------

TXqvSvrMigration::TXqvSvrMigration()
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()) {}

// The logging service is optional: when the container has none the pointer is null and nothing is
// logged. The callers rethrow by themselves, so a missing log never hides a failure.
void TXqvSvrMigration::LogException(const QString& aTitle) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle);
}

// Binds no parameters, so the statement must be complete. The whole SQL text goes into the log
// title, which is what tells apart the statements of one sub-step.
void TXqvSvrMigration::ExecuteSql(TXqvSqlConnection& aConnection, const QString& aStatement) {
  try {
    TXqvSqlCommand cmd(aConnection, aStatement);
    cmd.Execute();
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrMigration.ExecuteSql(\"") + aStatement + QStringLiteral("\")"));
    throw;
  }
}

void TXqvSvrMigration::ExecuteSql(TXqvSqlConnection& aConnection, const QString& aFormat, const QVariantList& aArgs) {
  ExecuteSql(aConnection, Format(aFormat, aArgs));
}

// Replacing the old row relies on `key` being unique in xqvmeta. Without that, a second
// SchemaVersion row would be added, and GetSchemaVersionFromDb, which reads a single row, could
// return the older one.
void TXqvSvrMigration::SaveSchemaVersion(TXqvSqlConnection& aConnection, int aVersion) {
  try {
    aConnection.ExecSql(QStringLiteral("INSERT OR REPLACE INTO `xqvmeta` (`key`, `value`) VALUES (:key, :value)"),
                        {{QStringLiteral("key"), QStringLiteral("SchemaVersion")}, {QStringLiteral("value"), aVersion}});
  } catch (...) {
    LogException(Format(QStringLiteral("TXqvSvrMigration.SaveSchemaVersion(CONNECTION, %d)"), {aVersion}));
    throw;
  }
}

// Rebuilds the file so that pages freed by dropped or rewritten tables are given back. SQLite
// rejects VACUUM while a transaction is open, so call it after RunSubStep has returned and never
// from within its work.
void TXqvSvrMigration::VacuumDb(TXqvSqlConnection& aConnection) {
  try {
    aConnection.ExecSql(QStringLiteral("VACUUM"));
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrMigration.VacuumDb"));
    throw;
  }
}

// aSchemaVersion is the version read before the chain began and isn't refreshed between sub-steps,
// so thresholds must rise along the chain. A file read at 8600 runs 9000, 9005 and 9010; if 9010
// fails, the file stays at 9005, and the next run, now given 9005, starts again at 9010.
bool TXqvSvrMigration::RunSubStep(TXqvSqlConnection& aConnection, int aSchemaVersion, int aThreshold,
                                  const QString& aTitle, const std::function<void()>& aWork) {
  if (aSchemaVersion >= aThreshold) return false;
  try {
    TXqvSqlTransaction transaction(aConnection);
    try {
      aWork();
      // Written before the commit and in the same transaction, so the file can't hold the change
      // without its version or the version without its change.
      SaveSchemaVersion(aConnection, aThreshold);
      transaction.Commit();
    } catch (...) {
      // Logged while the transaction is still open; the rollback comes when the guard is destroyed
      // on the way out.
      if (FSvcDebugLogging) FSvcDebugLogging->LogError(QStringLiteral("Migration failed"));
      throw;  // the guard rolls back
    }
  } catch (...) {
    LogException(Format(aTitle + QStringLiteral("(CONNECTION, %d)"), {aSchemaVersion}));
    throw;
  }
  return true;
}

// Catches only Exception and its descendants; anything else still leaves the sub-step and rolls it
// back. After a false the caller's transaction goes on, so use it just for statements the rest of
// the work can do without, such as adding a column that may exist.
bool TXqvSvrMigration::TryExecuteSql(TXqvSqlConnection& aConnection, const QString& aStatement) {
  try {
    ExecuteSql(aConnection, aStatement);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

QString TXqvSvrMigration::StepName() const { return ClassName(); }

// Opens no transaction: undoing half-done work is left to a RunSubStep around it, as in the 7000
// sub-step. What it adds is a log title that names the procedure.
void TXqvSvrMigration::Run(const char* aProcedure, const std::function<void()>& aWork) {
  try {
    aWork();
  } catch (...) {
    LogException(StepName() + QLatin1Char('.') + QLatin1String(aProcedure));
    throw;
  }
}

// The tables come from the service's current creators and not from a copy of the layout as it was
// at aThreshold. A later step that alters such a table must therefore cope with finding its change
// already there, as the 9005 sub-step does with the checksum column. All tables of one call share
// a transaction, so an unknown name undoes those created before it.
bool TXqvSvrMigration::CreateTables(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations,
                                    int aSchemaVersion, int aThreshold, const char* aSubStep,
                                    std::initializer_list<const char*> aTables) {
  const QStringList tables = [&] {
    QStringList list;
    for (const char* t : aTables) list << QLatin1String(t);
    return list;
  }();
  return RunSubStep(aConnection, aSchemaVersion, aThreshold, StepName() + QLatin1Char('.') + QLatin1String(aSubStep),
                    [&] {
                      for (const QString& t : tables) XqvSvrCreateTable(aMigrations, aConnection, t);
                    });
}

// For `topics` this leaves `topics_old` and drops `topicsIndex`. IF EXISTS lets tables without
// that index pass, while the rename fails if a `topics_old` is already there.
void TXqvSvrMigration::RenameForRebuild(TXqvSqlConnection& aConnection, const QString& aTable) {
  ExecuteSql(aConnection, QStringLiteral("ALTER TABLE `%s` RENAME TO `%s_old`"), {aTable, aTable});
  ExecuteSql(aConnection, QStringLiteral("DROP INDEX IF EXISTS `%sIndex`"), {aTable});
}

// aSourceColumns gives the old names by position, and columns past its end keep the name they have
// in aColumns. With columns a, b, c and source columns x, the statement fills a, b, c from x, b,
// c. To rename only the third column, the first two must be listed as well. Target columns left
// out of aColumns get their defaults.
void TXqvSvrMigration::CopyColumns(TXqvSqlConnection& aConnection, const QString& aFrom, const QString& aTo,
                                   const QStringList& aColumns, const QStringList& aSourceColumns) {
  QStringList to, from;
  for (int i = 0; i < aColumns.size(); ++i) {
    to << QLatin1Char('`') + aColumns[i] + QLatin1Char('`');
    from << QLatin1Char('`') + (i < aSourceColumns.size() ? aSourceColumns[i] : aColumns[i]) + QLatin1Char('`');
  }
  ExecuteSql(aConnection, QStringLiteral("INSERT INTO `%s` (%s) SELECT %s FROM `%s`"),
             {aTo, to.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), aFrom});
}

void TXqvSvrMigration::DropTable(TXqvSqlConnection& aConnection, const QString& aTable) {
  ExecuteSql(aConnection, QStringLiteral("DROP TABLE `%s`"), {aTable});
}

// The columns must have the same names in the old and the new table; one left out of aColumns is
// lost when the old table is dropped. The copy has to meet the constraints of the new table, so
// clear duplicates and orphans first. Run it inside a sub-step: a failure halfway would otherwise
// leave the rows in the `_old` table.
void TXqvSvrMigration::RebuildTable(TXqvSqlConnection& aConnection, IXqvSvrServiceMigrations& aMigrations,
                                    const QString& aTable, const QStringList& aColumns) {
  RenameForRebuild(aConnection, aTable);
  XqvSvrCreateTable(aMigrations, aConnection, aTable);
  CopyColumns(aConnection, aTable + QStringLiteral("_old"), aTable, aColumns);
  DropTable(aConnection, aTable + QStringLiteral("_old"));
}

// Of equal rows with rowids 3, 5 and 9 only 3 stays. GROUP BY puts NULLs into one group, so rows
// that are NULL in the same columns count as equal too. aColumns must not be empty, as GROUP BY
// would then have nothing to group by and the statement would fail.
void TXqvSvrMigration::Deduplicate(TXqvSqlConnection& aConnection, const QString& aTable, const QStringList& aColumns) {
  QStringList cols;
  for (const QString& c : aColumns) cols << QLatin1Char('`') + c + QLatin1Char('`');
  ExecuteSql(aConnection, QStringLiteral("DELETE FROM `%s` WHERE rowid NOT IN (SELECT min(rowid) FROM `%s` GROUP BY %s)"),
             {aTable, aTable, cols.join(QStringLiteral(", "))});
}

// The inner IS NOT NULL matters: a single NULL in the list makes NOT IN yield NULL instead of
// true, and no orphan with an id would be deleted. When the owner table is empty, every row of
// aTable goes.
void TXqvSvrMigration::RemoveOrphans(TXqvSqlConnection& aConnection, const QString& aTable, const QString& aColumn,
                                     const QString& aOwnerTable, const QString& aOwnerColumn) {
  // A row without an owner id could never enter the rebuilt table, whose
  // owner column is part of the key: it counts as an orphan too.
  ExecuteSql(aConnection,
             QStringLiteral("DELETE FROM `%s` WHERE `%s` IS NULL OR `%s` NOT IN "
                            "(SELECT `%s` FROM `%s` WHERE `%s` IS NOT NULL)"),
             {aTable, aColumn, aColumn, aOwnerColumn, aOwnerTable, aOwnerColumn});
}

// The macro turns the table list into a chain of comparisons, each of which returns after its
// creator, so reaching the end means that no name matched. The comparison is case-sensitive.
// Creation goes through the interface, so the steps use whichever service was handed to them.
void XqvSvrCreateTable(IXqvSvrServiceMigrations& aMigrations, TXqvSqlConnection& aConnection, const QString& aTable) {
#define XQV_CREATE_BY_NAME(NAME, TABLE)              \
  if (aTable == QLatin1String(TABLE)) {              \
    aMigrations.CreateTable_##NAME(aConnection);     \
    return;                                          \
  }
  XQV_SVR_TABLE_CREATORS(XQV_CREATE_BY_NAME)
#undef XQV_CREATE_BY_NAME
  throw EArgumentException(QStringLiteral("Unknown table \"%1\"").arg(aTable));
}

// With a comma as separator, "Beta,alpha,,BETA" gives alpha, Beta: the spelling met first wins.
// Names aren't trimmed, so "a" and " a" stay two entries.
QStringList XqvSvrSplitNameList(const QString& aText, QChar aSeparator) {
  QStringList names;
  QSet<QString> seen;
  for (const QString& name : aText.split(aSeparator)) {
    if (name.isEmpty() || seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    names << name;
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}

// --- migrations service -----------------------------------------------------

void TXqvSvrServiceMigrations::Inject(xqv::di::Container& aContainer) {
  // Only the address is kept, for ApplyMigrations to resolve its steps later, so the container
  // must outlive this service.
  FContainer = &aContainer;
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

void TXqvSvrServiceMigrations::LogException(const QString& aTitle, const QVariantList& aArgs) {
  if (!FSvcDebugLogging) return;
  if (aArgs.isEmpty())
    FSvcDebugLogging->LogException(aTitle);
  else
    FSvcDebugLogging->LogException(aTitle, aArgs);
}

// Every CreateTable_ method of this class ends up here. aOperation serves only the log title.
// There is no transaction, so a failing index leaves the new table behind unless the caller has
// one open.
void TXqvSvrServiceMigrations::CreateTable(TXqvSqlConnection& aConnection, const QString& aTable,
                                           const char* aOperation) {
  try {
    const TXqvSvrTable* table = XqvSvrFindTable(aTable);
    if (!table) throw EArgumentException(QStringLiteral("Unknown table \"%1\"").arg(aTable));
    aConnection.ExecSql(XqvSvrCreateTableSql(*table));
    // Comes second because an index can be created only on an existing table.
    aConnection.ExecSql(XqvSvrCreateIndexSql(*table));
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.") + QLatin1String(aOperation));
    throw;
  }
}

// For the entry Builds this defines CreateTable_Builds, which creates "builds" and logs under
// "CreateTable_Builds". An entry added to the list gets its declaration, this body, its call in
// CreateSchema and its branch in XqvSvrCreateTable together, but XqvSvrFindTable must know the
// table as well or the creator throws.
#define XQV_DEFINE_CREATOR(NAME, TABLE)                                               \
  void TXqvSvrServiceMigrations::CreateTable_##NAME(TXqvSqlConnection& aConnection) { \
    CreateTable(aConnection, QStringLiteral(TABLE), "CreateTable_" #NAME);             \
  }
XQV_SVR_TABLE_CREATORS(XQV_DEFINE_CREATOR)
#undef XQV_DEFINE_CREATOR

void TXqvSvrServiceMigrations::CreateSchema(TXqvSqlConnection& aConnection) {
  try {
// Expands to one call per list entry, in list order. No version is recorded here; that is left to
// InsertContent_XqvMeta.
#define XQV_CALL_CREATOR(NAME, TABLE) CreateTable_##NAME(aConnection);
    XQV_SVR_TABLE_CREATORS(XQV_CALL_CREATOR)
#undef XQV_CALL_CREATOR
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.CreateSchema"));
    throw;
  }
}

// A new file starts at XQV_SCHEMA_VERSION, so the sub-steps up to 9700 pass it by. This is a plain
// INSERT, unlike SaveSchemaVersion, and is meant for an xqvmeta table that doesn't hold these keys
// yet.
void TXqvSvrServiceMigrations::InsertContent_XqvMeta(TXqvSqlConnection& aConnection) {
  try {
    TXqvSqlCommand cmd(aConnection, QStringLiteral("INSERT INTO `xqvmeta` (`key`, `value`) VALUES (:key, :value)"));
    cmd.SetParams({{QStringLiteral("key"), QStringLiteral("SchemaVersion")},
                   {QStringLiteral("value"), XQV_SCHEMA_VERSION}});
    cmd.Execute();
    cmd.SetParams({{QStringLiteral("key"), QStringLiteral("XqvVersion")}, {QStringLiteral("value"), VersionText()}});
    cmd.Execute();
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_XqvMeta"));
    throw;
  }
}

// Creates the project's id and hands it back through aProjectId, which the other inserts store in
// their `idproject` column.
void TXqvSvrServiceMigrations::InsertContent_Projects(TXqvSqlConnection& aConnection, QString& aProjectId) {
  try {
    aProjectId = NewCompactId(32);
    aConnection.ExecSql(
        QStringLiteral("INSERT INTO `projects` (`idproject`, `copyright`, `version`) "
                       "VALUES (:idproject, :copyright, :version)"),
        {{QStringLiteral("idproject"), aProjectId},
         {QStringLiteral("copyright"), XqvTr("Copyright \u00a9 <Dates> by <Authors>. All Rights Reserved.")},
         {QStringLiteral("version"), QStringLiteral("1.0")}});
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_Projects"));
    throw;
  }
}

void TXqvSvrServiceMigrations::InsertContent_Builds(TXqvSqlConnection& aConnection, const QString& aProjectId) {
  try {
    // The position in this list becomes the build's `order`, 0 for chm up to 7 for markdown. The
    // loop below counts to a literal 8, so change both together when adding or removing a kind.
    static const char* const kinds[] = {"chm", "html", "word", "pdf", "epub", "mobi", "qthelp", "markdown"};
    TXqvSqlCommand cmd(aConnection,
                       QStringLiteral("INSERT INTO `builds` (`idbuilds`, `order`, `name`, `kind`, `enabled`, "
                                      "`idproject`) VALUES (:idbuilds, :order, :name, :kind, :enabled, :idproject)"));
    for (int i = 0; i < 8; ++i) {
      cmd.SetParams({{QStringLiteral("idbuilds"), NewCompactId(32)},
                     {QStringLiteral("order"), i},
                     {QStringLiteral("name"), QString(QLatin1String(""))},
                     {QStringLiteral("kind"), QString::fromLatin1(kinds[i])},
                     {QStringLiteral("enabled"), -1},
                     {QStringLiteral("idproject"), aProjectId}});
      cmd.Execute();
    }
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_Builds"));
    throw;
  }
}

// Both ids are constants, so the project keyword has the same id in every project and can be found
// without a search.
void TXqvSvrServiceMigrations::InsertContent_Keywords(TXqvSqlConnection& aConnection, const QString& aProjectId) {
  try {
    aConnection.ExecSql(QStringLiteral("INSERT INTO `keywords` (`idkeywords`, `idparent`, `caption`, `idproject`) "
                                       "VALUES (:idkeywords, :idparent, :caption, :idproject)"),
                        {{QStringLiteral("idkeywords"), Id(XQV_ID_PROJECT_KEYWORD)},
                         {QStringLiteral("idparent"), Id(XQV_ID_TREE_ROOT)},
                         {QStringLiteral("caption"), XqvTr("Project keywords")},
                         {QStringLiteral("idproject"), aProjectId}});
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_Keywords"));
    throw;
  }
}

void TXqvSvrServiceMigrations::InsertContent_Library(TXqvSqlConnection& aConnection, const QString& aProjectId) {
  try {
    TXqvSqlCommand cmd(aConnection,
                       QStringLiteral("INSERT INTO `libraryitems` (`idlibraryitems`, `idparent`, `caption`, `kind`, "
                                      "`source`, `idproject`) VALUES (:idlibraryitems, :idparent, :caption, :kind, "
                                      ":source, :idproject)"));
    // Binds new values to the one command for each row. Source 1 is also what the 7000 sub-step
    // gives to older items without a known source.
    auto insert = [&](const QString& aId, const QString& aParent, const QString& aCaption, int aKind) {
      cmd.SetParams({{QStringLiteral("idlibraryitems"), aId},
                     {QStringLiteral("idparent"), aParent},
                     {QStringLiteral("caption"), aCaption},
                     {QStringLiteral("kind"), aKind},
                     {QStringLiteral("source"), 1},
                     {QStringLiteral("idproject"), aProjectId}});
      cmd.Execute();
    };
    // The root goes in first, as the built-in items below name it as their parent.
    insert(Id(XQV_ID_LIBRARY_ROOT), Id(XQV_ID_TREE_ROOT), XqvTr("Library items"), -1);
    for (const TXqvBuiltInLibraryItem& v : XqvBuiltInLibraryItems()) insert(v.Id, Id(XQV_ID_LIBRARY_ROOT), v.Caption, 4);
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_Library"));
    throw;
  }
}

void TXqvSvrServiceMigrations::InsertContent_Status(TXqvSqlConnection& aConnection, const QString& aProjectId) {
  try {
    struct Row {
      QString id;
      QString caption;
      int color;
    };
    // Only Complete has a constant id; the other three get new ids in each project, so code can't
    // refer to them by a fixed value.
    const Row rows[] = {{Id(XQV_ID_STATUS_COMPLETE), XqvTr("Complete"), 16777215},
                        {NewCompactId(32), XqvTr("Needs Review"), 15057820},
                        {NewCompactId(32), XqvTr("In Progress"), 6674943},
                        {NewCompactId(32), XqvTr("Out of Date"), 255}};
    TXqvSqlCommand cmd(aConnection,
                       QStringLiteral("INSERT INTO `status` (`idstatus`, `caption`, `order`, `color`, `idproject`) "
                                      "VALUES (:idstatus, :caption, :order, :color, :idproject)"));
    // Counts up with the rows, so their sequence in the array sets the stored order, 0 to 3.
    int order = 0;
    for (const Row& r : rows) {
      cmd.SetParams({{QStringLiteral("idstatus"), r.id},
                     {QStringLiteral("caption"), r.caption},
                     {QStringLiteral("order"), order++},
                     {QStringLiteral("color"), r.color},
                     {QStringLiteral("idproject"), aProjectId}});
      cmd.Execute();
    }
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_Status"));
    throw;
  }
}

void TXqvSvrServiceMigrations::InsertContent_Topics(TXqvSqlConnection& aConnection, const QString& aProjectId) {
  try {
    aConnection.ExecSql(QStringLiteral("INSERT INTO `topics` (`idtopics`, `idparent`, `order`, `caption`, "
                                       "`idproject`) VALUES (:idtopics, :idparent, :order, :caption, :idproject)"),
                        {{QStringLiteral("idtopics"), Id(XQV_ID_PROJECT_TOPIC)},
                         {QStringLiteral("idparent"), Id(XQV_ID_TREE_ROOT)},
                         {QStringLiteral("order"), -9999},
                         {QStringLiteral("caption"), XqvTr("Title of this help project")},
                         {QStringLiteral("idproject"), aProjectId}});
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertContent_Topics"));
    throw;
  }
}

// Expects the tables made by CreateSchema. No transaction is opened here, so a failure partway
// leaves the rows already written unless the caller rolls them back.
QString TXqvSvrServiceMigrations::InsertInitialContent(TXqvSqlConnection& aConnection) {
  try {
    QString projectId;
    InsertContent_XqvMeta(aConnection);
    // Has to precede the inserts below: projectId is empty until this call fills it.
    InsertContent_Projects(aConnection, projectId);
    InsertContent_Builds(aConnection, projectId);
    InsertContent_Keywords(aConnection, projectId);
    InsertContent_Library(aConnection, projectId);
    InsertContent_Status(aConnection, projectId);
    InsertContent_Topics(aConnection, projectId);
    return projectId;
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.InsertInitialContent"));
    throw;
  }
}

// The value is read as text and trimmed, so a stored " 8600 " gives 8600. A missing row becomes an
// empty text, which isn't a number, and so gives -1. A missing xqvmeta table is an error and
// throws.
int TXqvSvrServiceMigrations::GetSchemaVersionFromDb(TXqvSqlConnection& aConnection) {
  try {
    const QVariant v = aConnection.SelectValue(
        QStringLiteral("SELECT `value` FROM `xqvmeta` WHERE `key` = :key LIMIT 1"),
        {{QStringLiteral("key"), QStringLiteral("SchemaVersion")}});
    bool ok = false;
    const int version = v.toString().trimmed().toInt(&ok);
    return ok ? version : -1;
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.GetSchemaVersionFromDb"));
    throw;
  }
}

QString TXqvSvrServiceMigrations::GetProjectIdFromDb(TXqvSqlConnection& aConnection) {
  try {
    // Without an ORDER BY the choice among several rows would be open, so this counts on one
    // project per file.
    const QVariant v = aConnection.SelectValue(QStringLiteral("SELECT `idproject` FROM `projects` LIMIT 1"));
    return v.isValid() ? v.toString() : QString();
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.GetProjectIdFromDb"));
    throw;
  }
}

// Looks just for the XqvMig_LH42 row in projectsmeta; the schema version isn't checked here.
// Selecting the key instead of the value means that the marker counts whatever value it holds.
bool TXqvSvrServiceMigrations::IsMigrationFromV4Needed(TXqvSqlConnection& aConnection) {
  try {
    const QVariant v = aConnection.SelectValue(QStringLiteral("SELECT `key` FROM `projectsmeta` WHERE `key` = :key LIMIT 1"),
                                               {{QStringLiteral("key"), QStringLiteral("XqvMig_LH42")}});
    return !v.isValid();
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.IsMigrationFromV4Needed"));
    throw;
  }
}

namespace {
// The registered step, or the library's own when the container has none.
template <class I, class T>
std::shared_ptr<IXqvSvrServiceMigration> ResolveStep(xqv::di::Container& aContainer) {
  if (std::shared_ptr<I> step = aContainer.TryResolve<I>()) return step;
  return std::make_shared<T>();
}
}  // namespace

// Each step receives the version read at the start and decides by its own thresholds what to run.
// For a file at 8100, V7ToV8 and V8_0ToV8_1 create nothing, then 8600, 9000, 9005, 9010 and 9700
// run in turn.
void TXqvSvrServiceMigrations::ApplyMigrations(TXqvSqlConnection& aConnection, int aSchemaVersion) {
  try {
    // Checked before any step touches the file: 9700 passes, 9701 is refused.
    if (aSchemaVersion > XQV_SCHEMA_VERSION)
      throw Exception(XqvTr("This project can't be opened as it has been edited with a newer version of Scrivane. "
                            "Please use a newer version of Scrivane to open this project."));
    xqv::di::Container& c = FContainer ? *FContainer : xqv::di::GlobalContainer();
    // Each step is resolved just before it runs: a new instance per call.
    using Resolver = std::function<std::shared_ptr<IXqvSvrServiceMigration>()>;
    // Listed from oldest to newest. The order is essential: later steps work on tables that
    // earlier ones create, and the recorded version must only rise.
    const Resolver steps[] = {
        [&] { return ResolveStep<IXqvSvrServiceMigration_V4ToV5, TXqvSvrServiceMigration_V4ToV5>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V5ToV6, TXqvSvrServiceMigration_V5ToV6>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V6ToV7, TXqvSvrServiceMigration_V6ToV7>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V7ToV8, TXqvSvrServiceMigration_V7ToV8>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V8_0ToV8_1, TXqvSvrServiceMigration_V8_0ToV8_1>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V8_5ToV8_6, TXqvSvrServiceMigration_V8_5ToV8_6>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V8_6ToV9, TXqvSvrServiceMigration_V8_6ToV9>(c); },
        [&] { return ResolveStep<IXqvSvrServiceMigration_V9_0ToV9_7, TXqvSvrServiceMigration_V9_0ToV9_7>(c); },
    };
    // The returned pointer keeps the step alive until its ApplyMigration ends. An exception stops
    // the chain here, while sub-steps committed before it stay in the file.
    for (const Resolver& resolve : steps) resolve()->ApplyMigration(aConnection, aSchemaVersion, *this);
  } catch (...) {
    LogException(QStringLiteral("TXqvSvrServiceMigrations.ApplyMigrations"));
    throw;
  }
}

// A new step needs its line here and an entry in the array of ApplyMigrations. The array alone
// makes it run, as ResolveStep falls back to the built-in class; the registration is what lets a
// container supply another one.
void RegisterServiceMigrations(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvSvrServiceMigrations, TXqvSvrServiceMigrations>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V4ToV5, TXqvSvrServiceMigration_V4ToV5>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V5ToV6, TXqvSvrServiceMigration_V5ToV6>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V6ToV7, TXqvSvrServiceMigration_V6ToV7>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V7ToV8, TXqvSvrServiceMigration_V7ToV8>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V8_0ToV8_1, TXqvSvrServiceMigration_V8_0ToV8_1>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V8_5ToV8_6, TXqvSvrServiceMigration_V8_5ToV8_6>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V8_6ToV9, TXqvSvrServiceMigration_V8_6ToV9>();
  aContainer.RegisterTransient<IXqvSvrServiceMigration_V9_0ToV9_7, TXqvSvrServiceMigration_V9_0ToV9_7>();
}
