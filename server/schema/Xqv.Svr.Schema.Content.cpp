/*
 * Stores, reads and deletes content blobs keyed by one or two ids in the SQLite tables of a
 * project. Apart from the batch read of topics and the search for identical library contents, the
 * public methods just name a table and its key values and hand over to Get, Checksum, Set or
 * Delete, which derive the SQL from the table's key fields. Reads take their statements from a
 * cache shared by all instances and filled on first use of a table; writes and deletes compose
 * theirs on each call. Ids are matched to key fields by position, so their order in a call must
 * follow the table's key.
 */
#include "Xqv.Svr.Schema.Content.h"

#include <QDateTime>
#include <QSet>

#include <mutex>
#include <string>
#include <unordered_map>

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.Tables.h"
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"

namespace {

// SQL cannot bind identifiers as parameters, so table and column names go into the statement text,
// in the backticks SQLite accepts as quotes.
QString Quoted(const QString& aName) { return QLatin1Char('`') + aName + QLatin1Char('`'); }

// "`k1` = :k0 AND `k2` = :k1" for the key columns of a content table.
QString KeyCondition(const TXqvSvrTable& aTable, const QStringList& aKey, TXqvSqlParams& aParams) {
  // The order of KeyFields decides which value lands in which column, here as well as in Set and
  // KeyParams. All three number the parameters from k0 in this order and have to stay in step.
  const QStringList fields = aTable.KeyFields();
  Q_ASSERT(fields.size() == aKey.size());
  QStringList parts;
  for (int i = 0; i < fields.size(); ++i) {
    parts << Quoted(fields[i]) + QStringLiteral(" = :k%1").arg(i);
    aParams.append({QStringLiteral("k%1").arg(i), aKey.value(i)});
  }
  return parts.join(QStringLiteral(" AND "));
}

// The result of the lookup is dereferenced at once, so aName must be a table the schema knows.
const TXqvSvrTable& Table(const char* aName) { return *XqvSvrFindTable(QLatin1String(aName)); }

// The reads of a content table by key, made once per table (the schema does
// not change): a build reads every topic's content, and finding the table and
// writing the statement cost more than the read's own setup.
struct TContentReads {
  // Both statements share one WHERE clause, which is why a single list of parameter names serves
  // both.
  QString Content, Checksum;  // the statements
  QStringList KeyParams;      // "k0", "k1", ...
};

const TContentReads& ReadsOf(const char* aTable) {
  // Never destroyed: contents are read until the library is let go, after
  // the destruction of statics. A map's elements stay where they are.
  static auto* const made = new std::unordered_map<std::string, TContentReads>();
  static std::mutex lock;
  // Held while a new entry is filled, so a second thread asking for the same table waits until its
  // statements are complete. The reference handed out is used after the lock is gone, which works
  // because an entry is neither changed nor erased once filled.
  const std::lock_guard guard(lock);
  // The key is a std::string, so tables are found by the text of the name and not by the address
  // of the literal.
  const auto [at, isNew] = made->try_emplace(aTable);
  TContentReads& r = at->second;
  if (isNew) {
    TXqvSqlParams keys;
    // The key fields are passed as their own values merely to get the count right: only the
    // parameter names in keys are kept. A key of one field `f` gives KeyParams {"k0"} and the
    // condition `f` = :k0.
    const QString where = KeyCondition(Table(aTable), Table(aTable).KeyFields(), keys);
    for (const auto& k : keys) r.KeyParams << k.first;
    const QString tail = QStringLiteral(" FROM ") + Quoted(QLatin1String(aTable)) + QStringLiteral(" WHERE ") + where +
                         QStringLiteral(" AND `idproject` = :idproject");
    r.Content = QStringLiteral("SELECT `content`") + tail;
    r.Checksum = QStringLiteral("SELECT `checksum`") + tail;
  }
  return r;
}

// Pairs the cached names with the values of one read. The key {"b1", "i7"} gives idproject, k0 =
// "b1" and k1 = "i7".
TXqvSqlParams KeyParams(const TContentReads& aReads, const QStringList& aKey, const QString& aProjectId) {
  Q_ASSERT(aReads.KeyParams.size() == aKey.size());
  TXqvSqlParams params{{QStringLiteral("idproject"), aProjectId}};
  params.reserve(aReads.KeyParams.size() + 1);
  for (int i = 0; i < aReads.KeyParams.size(); ++i) params.append({aReads.KeyParams[i], aKey.value(i)});
  return params;
}

}  // namespace

TXqvSvrProjectContent::TXqvSvrProjectContent(TXqvSqlConnection& aConnection, const QString& aProjectId)
    : FConnection(aConnection), FProjectId(aProjectId) {}

QByteArray TXqvSvrProjectContent::Get(const char* aTable, const QStringList& aKey) {
  const TContentReads& reads = ReadsOf(aTable);
  const QVariant v = FConnection.SelectValue(reads.Content, KeyParams(reads, aKey, FProjectId));
  // Anything that is not a byte array comes back as a null QByteArray instead of being converted,
  // so a caller cannot tell from the result why there was no content.
  return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

// Answers the checksum that Set stored, without loading the content or calculating anything from
// it.
QString TXqvSvrProjectContent::Checksum(const char* aTable, const QStringList& aKey) {
  const TContentReads& reads = ReadsOf(aTable);
  const QVariant v = FConnection.SelectValue(reads.Checksum, KeyParams(reads, aKey, FProjectId));
  // An invalid value becomes an empty string that is not null.
  return v.isValid() ? v.toString() : QString(QLatin1String(""));
}

// REPLACE removes a row with the same key and inserts a new one, so columns not named here would
// fall back to their defaults. For the key fields `a` and `b` the columns are `a`, `b`, `content`,
// `idproject`, `checksum` and the values :k0, :k1, :content, :idproject, :checksum.
void TXqvSvrProjectContent::Set(const char* aTable, const QStringList& aKey, const QByteArray& aContent) {
  const TXqvSvrTable& table = Table(aTable);
  const QStringList fields = table.KeyFields();
  TXqvSqlParams params;
  QStringList columns, values;
  for (int i = 0; i < fields.size(); ++i) {
    columns << Quoted(fields[i]);
    values << QStringLiteral(":k%1").arg(i);
    params.append({QStringLiteral("k%1").arg(i), aKey.value(i)});
  }
  const QString checksum = XqvSvrContentChecksum(aContent);
  // A null array is swapped for an empty one that is not null, so that both are handed on alike
  // and the row does not depend on how the caller expressed "no content".
  params.append({QStringLiteral("content"), aContent.isNull() ? QByteArray("") : aContent});
  params.append({QStringLiteral("idproject"), FProjectId});
  // An invalid QVariant carries a missing checksum on as no value, distinct from an empty string.
  params.append({QStringLiteral("checksum"), checksum.isNull() ? QVariant() : QVariant(checksum)});
  FConnection.ExecSql(QStringLiteral("INSERT OR REPLACE INTO ") + Quoted(table.Name) + QStringLiteral(" (") +
                          columns.join(QStringLiteral(", ")) +
                          QStringLiteral(", `content`, `idproject`, `checksum`) VALUES (") +
                          values.join(QStringLiteral(", ")) + QStringLiteral(", :content, :idproject, :checksum)"),
                      params);
}

// The key alone selects the row. The result is true whether or not there was a row to delete.
bool TXqvSvrProjectContent::Delete(const char* aTable, const QStringList& aKey) {
  TXqvSqlParams params;
  const QString where = KeyCondition(Table(aTable), aKey, params);
  FConnection.ExecSql(QStringLiteral("DELETE FROM ") + Quoted(QLatin1String(aTable)) + QStringLiteral(" WHERE ") +
                          where,
                      params);
  return true;
}

QByteArray TXqvSvrProjectContent::GetTopicContent(const QString& aTopicId) { return Get("topicscontent", {aTopicId}); }
QString TXqvSvrProjectContent::GetTopicContentChecksum(const QString& aTopicId) {
  return Checksum("topicscontent", {aTopicId});
}
QList<QByteArray> TXqvSvrProjectContent::GetTopicsContent(const QStringList& aTopicIds, qint64 aByteBudget) {
  // One statement bound once, only the topic changing from read to read.
  const TContentReads& reads = ReadsOf("topicscontent");
  // The batch read varies exactly one parameter, so it works only for a table whose key is a
  // single field.
  Q_ASSERT(reads.KeyParams.size() == 1);
  qint64 bytes = 0;
  const QList<QVariant> values =
      FConnection.SelectValueEach(reads.Content, {{QStringLiteral("idproject"), FProjectId}}, reads.KeyParams.first(),
                                  aTopicIds, [&](const QVariant& aContent) {
                                    // Values that are not byte arrays add nothing to the total, so
                                    // ids without content never use up the budget.
                                    if (aContent.typeId() == QMetaType::QByteArray) bytes += aContent.toByteArray().size();
                                    // Tested after a document has been counted, so the one that
                                    // reaches the budget is still part of the answer. With a
                                    // budget of 100 and sizes 60, 50 and 30 the total goes 60,
                                    // then 110, and reading stops after two documents. A budget of
                                    // zero stops after the first.
                                    return bytes < aByteBudget;
                                  });
  QList<QByteArray> result;
  result.reserve(values.size());
  // Applies the same rule as Get and keeps one entry per value read, so the result lines up with
  // the first ids of aTopicIds and its size tells the caller where to go on.
  for (const QVariant& v : values) result.append(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray());
  return result;
}
bool TXqvSvrProjectContent::SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent) {
  // Makes the two statements one unit: Release is reached only when both have run, and an
  // exception from either skips it.
  TXqvSqlSavepoint savepoint(FConnection, "xqvtopiccontent");
  Set("topicscontent", {aTopicId}, aTopicContent);
  FConnection.ExecSql(QStringLiteral("UPDATE `topics` SET `datemodified` = :datemodified WHERE `idtopics` = :topicid"),
                      {{QStringLiteral("datemodified"), QDateTime::currentDateTime()},
                       {QStringLiteral("topicid"), aTopicId}});
  savepoint.Release();
  return true;
}

QByteArray TXqvSvrProjectContent::GetLibraryItemContent(const QString& anItemId) {
  return Get("libraryitemscontent", {anItemId});
}
QString TXqvSvrProjectContent::GetLibraryItemContentChecksum(const QString& anItemId) {
  return Checksum("libraryitemscontent", {anItemId});
}
bool TXqvSvrProjectContent::SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent) {
  Set("libraryitemscontent", {anItemId}, anItemContent);
  return true;
}
bool TXqvSvrProjectContent::DeleteLibraryItemContent(const QString& anItemId) {
  return Delete("libraryitemscontent", {anItemId});
}

QByteArray TXqvSvrProjectContent::GetLibraryItemSourceContent(const QString& anItemId) {
  return Get("libraryitemssourcecontent", {anItemId});
}
QString TXqvSvrProjectContent::GetLibraryItemSourceContentChecksum(const QString& anItemId) {
  return Checksum("libraryitemssourcecontent", {anItemId});
}
// Source and content of a library item live in separate tables, so writing or deleting one leaves
// the other as it is.
bool TXqvSvrProjectContent::SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent) {
  Set("libraryitemssourcecontent", {anItemId}, anItemContent);
  return true;
}
bool TXqvSvrProjectContent::DeleteLibraryItemSourceContent(const QString& anItemId) {
  return Delete("libraryitemssourcecontent", {anItemId});
}

QByteArray TXqvSvrProjectContent::GetBuildAssetContent(const QString& aBuildAssetId) {
  return Get("builds_assetscontent", {aBuildAssetId});
}
QString TXqvSvrProjectContent::GetBuildAssetContentChecksum(const QString& aBuildAssetId) {
  return Checksum("builds_assetscontent", {aBuildAssetId});
}
bool TXqvSvrProjectContent::SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aBuildAssetContent) {
  Set("builds_assetscontent", {aBuildAssetId}, aBuildAssetContent);
  return true;
}

QByteArray TXqvSvrProjectContent::GetBuilds_Library_Overrides_Content(const QString& aBuildId,
                                                                      const QString& aLibraryItemId) {
  // Build id first, library item id second: all the override methods pass the two in this order,
  // and swapping them in one place would address a different row.
  return Get("builds_library_overrides_content", {aBuildId, aLibraryItemId});
}
QString TXqvSvrProjectContent::GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId,
                                                                           const QString& aLibraryItemId) {
  return Checksum("builds_library_overrides_content", {aBuildId, aLibraryItemId});
}
bool TXqvSvrProjectContent::SetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId,
                                                                const QByteArray& aContent) {
  Set("builds_library_overrides_content", {aBuildId, aLibraryItemId}, aContent);
  return true;
}
bool TXqvSvrProjectContent::Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId) {
  return Delete("builds_library_overrides_content", {aBuildId, aLibraryItemId});
}

QByteArray TXqvSvrProjectContent::GetBuilds_Library_Overrides_Source(const QString& aBuildId,
                                                                     const QString& aLibraryItemId) {
  return Get("builds_library_overrides_source", {aBuildId, aLibraryItemId});
}
QString TXqvSvrProjectContent::GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId,
                                                                          const QString& aLibraryItemId) {
  return Checksum("builds_library_overrides_source", {aBuildId, aLibraryItemId});
}
bool TXqvSvrProjectContent::SetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId,
                                                               const QByteArray& aContent) {
  Set("builds_library_overrides_source", {aBuildId, aLibraryItemId}, aContent);
  return true;
}
bool TXqvSvrProjectContent::Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId) {
  return Delete("builds_library_overrides_source", {aBuildId, aLibraryItemId});
}

// Joins the table with itself: b is the row of anItemId, a runs over the project's other rows.
// Without a row for the item, or with NULL content, nothing matches, since NULL equals nothing in
// SQL. Two empty contents do count as the same. The order of the ids is not defined, as the query
// has no ORDER BY.
QStringList TXqvSvrProjectContent::GetLibraryItemsWithSameContent(const QString& anItemId,
                                                                   const QStringList& anExclusionList) {
  // Lengths first, so that only contents of equal length are compared.
  TXqvSqlCommand cmd(FConnection,
                     QStringLiteral("SELECT a.`idlibraryitems` FROM `libraryitemscontent` a, `libraryitemscontent` b "
                                    "WHERE b.`idlibraryitems` = :itemid AND b.`idproject` = :idproject "
                                    "AND a.`idproject` = :idproject AND a.`idlibraryitems` <> :itemid "
                                    "AND length(a.`content`) = length(b.`content`) AND a.`content` = b.`content`"));
  cmd.SetParams({{QStringLiteral("itemid"), anItemId}, {QStringLiteral("idproject"), FProjectId}});
  // Exclusions are filtered here and not in the SQL, so the statement stays the same however long
  // the list is.
  const QSet<QString> excluded(anExclusionList.begin(), anExclusionList.end());
  QStringList result;
  for (bool row = cmd.Open(); row; row = cmd.Next()) {
    const QString id = cmd.Field(0).toString();
    if (!excluded.contains(id)) result << id;
  }
  return result;
}
