/*
 * Holds the model of the project tables and turns it into SQL text. Short helpers build columns
 * whose field type follows from the declared SQL type, and BuildTables puts them together into one
 * list that is made on first use and then only read. The lookups hand out pointers into that list,
 * and the CREATE TABLE, CREATE INDEX and SELECT texts are all derived from the same entries. The
 * order of the columns in an entry is therefore also their order in the database, in served rows
 * and in the key.
 */
#include "Xqv.Svr.Schema.Tables.h"

#include <QRegularExpression>

namespace {

// Bits for the aFlags of Col. PK already implies NOT NULL there, so NN is needed only for a
// mandatory column outside the key.
enum : int { PK = 1, NN = 2 };

// Derives the field type and size from the SQL type text: "NVARCHAR(255)" gives Text with size
// 255, "NCHAR(32)" gives FixedChar with size 32. The default goes to both the database and the
// served schema; a caller that wants them to differ changes one afterwards. An invalid QVariant
// means no default, while 0 is a real one.
TXqvSvrColumn Col(const char* aName, const char* aType, int aFlags = 0, QVariant aDefault = {}) {
  TXqvSvrColumn c;
  c.Name = QString::fromLatin1(aName);
  c.SqlType = QString::fromLatin1(aType);
  c.PrimaryKey = (aFlags & PK) != 0;
  // SQLite accepts NULL in a primary key column of a type like these unless the column says NOT
  // NULL, so key columns get it here.
  c.NotNull = (aFlags & (PK | NN)) != 0;
  c.SqlDefault = aDefault;
  c.ServedDefault = aDefault;
  // Compiled once for all columns. It is anchored at both ends and case-sensitive, so a type
  // without a length, or in lower case, does not match.
  static const QRegularExpression sized(QStringLiteral("^(NVARCHAR|NCHAR)\\((\\d+)\\)$"));
  const QRegularExpressionMatch m = sized.match(c.SqlType);
  if (m.hasMatch()) {
    c.FieldType = m.captured(1) == QLatin1String("NCHAR") ? TXqvSvrFieldType::FixedChar : TXqvSvrFieldType::Text;
    c.Size = m.captured(2).toInt();
  } else if (c.SqlType == QLatin1String("INT")) {
    c.FieldType = TXqvSvrFieldType::Int32;
  } else if (c.SqlType == QLatin1String("TINYINT")) {
    c.FieldType = TXqvSvrFieldType::Int8;
  } else if (c.SqlType == QLatin1String("DATETIME")) {
    c.FieldType = TXqvSvrFieldType::DateTime;
  } else if (c.SqlType == QLatin1String("BLOB")) {
    c.FieldType = TXqvSvrFieldType::Blob;
  } else {
    // A type spelled in a way that no branch knows ends here too, without an error.
    c.FieldType = TXqvSvrFieldType::Memo;  // NTEXT, TEXT, NVARCHAR without a length
  }
  return c;
}

TXqvSvrColumn Id(const char* aName, int aFlags = 0) { return Col(aName, "NVARCHAR(32)", aFlags); }
// TXqvSvrTableAccess limits its reads to the session's project when a table has a column of this
// name, so a table without it is read whole.
TXqvSvrColumn IdProject() { return Id("idproject"); }
TXqvSvrColumn LockedBy() { return Id("lockedby"); }
// Always part of the primary key. A table that marks a second column with PK gets a composite key.
TXqvSvrColumn Key() { return Col("key", "NVARCHAR(255)", PK); }
TXqvSvrColumn Value() { return Col("value", "NTEXT"); }
TXqvSvrColumn Content() { return Col("content", "BLOB"); }
// The name matters: IsContentTable recognizes a content table by this column.
TXqvSvrColumn Checksum() { return Col("checksum", "NCHAR(32)"); }
// Some content datasets serve their checksum as variable text.
TXqvSvrColumn ChecksumServedAsText() {
  TXqvSvrColumn c = Checksum();
  // Only the field type changes; SqlType stays NCHAR(32) and Size stays 32, so the created table
  // is the same as with Checksum().
  c.FieldType = TXqvSvrFieldType::Text;
  return c;
}

// Index columns: "name" or "name:nc" for a NOCASE column.
QList<TXqvSvrIndexColumn> Index(std::initializer_list<const char*> aColumns) {
  QList<TXqvSvrIndexColumn> list;
  for (const char* columnText : aColumns) {
    const QString s = QString::fromLatin1(columnText);
    const bool nc = s.endsWith(QLatin1String(":nc"));
    // "key:nc" becomes {"key", true} and "idproject" becomes {"idproject", false}. The names are
    // not compared with the table's columns here.
    list.append({nc ? s.chopped(3) : s, nc});
  }
  return list;
}

// aRules is the name that UpdateData puts after "ServerRules." to create the business rules. If
// that yields none, each change to the table comes back as failed.
TXqvSvrTable Table(const char* aName, const char* aRules, QList<TXqvSvrColumn> aColumns,
                   QList<TXqvSvrIndexColumn> aIndex) {
  return {QString::fromLatin1(aName), QString::fromLatin1(aRules), std::move(aColumns), std::move(aIndex)};
}

// A meta table: key/value pairs per owner.
TXqvSvrTable Meta(const char* aName, const char* aRules, const char* aOwner, QList<TXqvSvrIndexColumn> aIndex) {
  // The key is (key, owner), so an owner holds each key once, while different owners can use the
  // same key.
  return Table(aName, aRules, {Key(), Value(), Id(aOwner, PK), IdProject(), LockedBy()}, std::move(aIndex));
}

QList<TXqvSvrTable> BuildTables() {
  QList<TXqvSvrTable> t;
  t << Table("xqvmeta", "XqvMeta", {Key(), Value(), LockedBy()}, Index({"key:nc"}));
  t << Table("projects", "Projects",
             {Id("idproject", PK), Col("author", "NVARCHAR(255)"), Col("summary", "NVARCHAR(255)"),
              Col("copyright", "NVARCHAR(255)"), Col("comment", "NTEXT"), Col("version", "NVARCHAR(20)"),
              Col("language", "INT", 0, 1033), Col("charset", "INT", 0, 0), Id("iddefaulttopic"),
              Col("datecreated", "DATETIME"), Col("datemodified", "DATETIME"), LockedBy()},
             Index({"idproject"}));
  // Not built with Meta, because the owner is the project itself and idproject would then appear
  // twice.
  t << Table("projectsmeta", "ProjectsMeta", {Key(), Value(), Id("idproject", PK), LockedBy()},
             Index({"key:nc", "idproject"}));
  // The key is idbuilds here but idbuild in tables such as buildsmeta and builds_status; topics
  // and topicsmeta differ in the same way (idtopics, idtopic). A field name taken from the wrong
  // table is refused as unknown.
  t << Table("builds", "Builds",
             {Id("idbuilds", PK), Col("order", "INT"), Col("name", "NVARCHAR(255)"), Col("kind", "NVARCHAR(16)"),
              Col("enabled", "TINYINT", 0, 0), Col("output", "NVARCHAR(1024)"), Col("template", "NVARCHAR(1024)"),
              IdProject(), LockedBy()},
             Index({"idbuilds", "order", "name:nc", "kind", "enabled", "idproject"}));
  t << Meta("buildsmeta", "BuildsMeta", "idbuild", Index({"key:nc", "idbuild", "idproject"}));
  t << Table("builds_actions", "Builds_Actions",
             {Id("idaction", PK), Col("name", "NVARCHAR(255)"), Col("description", "NVARCHAR(1020)"),
              Col("actiontype", "NVARCHAR(32)"), Col("content", "NTEXT"), Col("kind", "TINYINT", 0, 1),
              Col("enabled", "TINYINT", 0, -1), Col("order", "INT"), Id("idbuild", NN), IdProject(), LockedBy()},
             Index({"idaction", "idbuild", "idproject"}));
  t << Table("builds_assets", "Builds_Assets",
             {Id("idbuildasset", PK), Id("idbuild", NN), Col("outputpath", "NTEXT"), Col("sourcepath", "NTEXT"),
              Col("source", "TINYINT", 0, -1), IdProject(), LockedBy()},
             Index({"idbuildasset", "idbuild", "idproject", "outputpath:nc", "sourcepath:nc"}));
  t << Meta("builds_assetsmeta", "Builds_AssetsMeta", "idbuildasset",
            Index({"key:nc", "idbuildasset", "idproject"}));
  t << Table("builds_assetscontent", "Builds_AssetsContent",
             {Id("idbuildasset", PK), Content(), IdProject(), LockedBy(), Checksum()},
             Index({"idbuildasset", "idproject"}));
  t << Table("builds_status", "Builds_Status", {Id("idbuild", PK), Id("idstatus", PK), IdProject(), LockedBy()},
             Index({"idbuild", "idstatus", "idproject"}));
  t << Table("builds_styles", "Builds_Styles",
             {Id("idbuild", PK), Col("name", "NVARCHAR(255)", PK), Col("content", "TEXT"),
              Col("enabled", "TINYINT", 0, 0), IdProject(), LockedBy()},
             Index({"idbuild", "name", "idproject"}));
  // NOCASE applies to the index only. The primary key has no collation of its own, so SQLite
  // compares it byte by byte, and "Draft" and "draft" can both exist for one build.
  t << Table("builds_tags", "Builds_Tags",
             {Id("idbuild", PK), Col("tagName", "NVARCHAR(255)", PK), IdProject(), LockedBy()},
             Index({"idbuild", "tagName:nc", "idproject"}));
  t << Table("builds_library_overrides", "Builds_Library_Overrides",
             {Id("idbuild", PK), Id("idlibraryitem", PK), Col("enabled", "TINYINT", 0, 0), Col("properties", "NTEXT"),
              IdProject(), LockedBy()},
             Index({"idbuild", "idlibraryitem", "idproject"}));
  // The two tables share their columns and index and differ only in name and rules.
  for (const char* name : {"builds_library_overrides_content", "builds_library_overrides_source"}) {
    const bool isContent = QLatin1String(name).endsWith(QLatin1String("content"));
    t << Table(name, isContent ? "Builds_Library_Overrides_Content" : "Builds_Library_Overrides_Source",
               {Id("idbuild", PK), Id("idlibraryitem", PK), Content(), Checksum(), IdProject(), LockedBy()},
               Index({"idbuild", "idlibraryitem", "idproject"}));
  }
  t << Table("keywords", "Keywords",
             {Id("idkeywords", PK), Id("idparent"), Col("caption", "NVARCHAR(255)"), IdProject(), LockedBy()},
             Index({"idkeywords", "idparent", "idproject", "caption:nc"}));
  t << Meta("keywordsmeta", "KeywordsMeta", "idkeywords", Index({"key:nc", "idkeywords", "idproject"}));
  {
    // Col sets both defaults to 1 and the next line replaces the served one, so CREATE TABLE still
    // writes DEFAULT 1.
    TXqvSvrColumn source = Col("source", "TINYINT", 0, 1);
    source.ServedDefault = -1;  // the served schema gives new client rows -1
    t << Table("libraryitems", "LibraryItems",
               {Id("idlibraryitems", PK), Id("idparent"), Col("caption", "NVARCHAR(45)"),
                Col("extension", "NVARCHAR(16)"), Col("urllink", "NVARCHAR(512)"), Col("urlfile", "NVARCHAR(512)"),
                Col("kind", "TINYINT", 0, -1), source, IdProject(), LockedBy()},
               Index({"idlibraryitems", "idparent", "kind", "idproject", "caption:nc"}));
  }
  t << Meta("libraryitemsmeta", "LibraryItemsMeta", "idlibraryitem",
            Index({"key:nc", "idlibraryitem", "idproject"}));
  // With the BLOB in its own table under the same idlibraryitems, reading all fields of
  // libraryitems does not load the contents.
  t << Table("libraryitemscontent", "LibraryItemsContent",
             {Id("idlibraryitems", PK), Content(), IdProject(), LockedBy(), ChecksumServedAsText()},
             Index({"idlibraryitems", "idproject"}));
  t << Table("libraryitemssourcecontent", "LibraryItemsSourceContent",
             {Id("idlibraryitems", PK), Content(), IdProject(), LockedBy(), ChecksumServedAsText()},
             Index({"idlibraryitems", "idproject"}));
  // NVARCHAR without a length makes the value a Memo field, not a Text field.
  t << Table("secrets", "Secrets", {Key(), Col("value", "NVARCHAR"), IdProject(), LockedBy()},
             Index({"key:nc", "idproject"}));
  t << Table("status", "Status",
             {Id("idstatus", PK), Col("caption", "NVARCHAR(255)"), Col("order", "INT"), Col("color", "INT"),
              IdProject(), LockedBy()},
             Index({"idstatus", "caption:nc", "order", "idproject"}));
  t << Table("tags", "Tags", {Col("name", "NVARCHAR(255)", PK), IdProject(), LockedBy()},
             Index({"name:nc", "idproject"}));
  t << Table("topics", "Topics",
             {Id("idtopics", PK),
              Id("idparent"),
              Col("order", "INT"),
              Col("kind", "TINYINT", 0, 0),
              Col("caption", "NVARCHAR(255)"),
              Col("description", "NTEXT"),
              Col("urllink", "NVARCHAR(1024)"),
              Col("urlfile", "NVARCHAR(1024)"),
              Col("urlcontent", "NVARCHAR(1024)"),
              Col("headertext", "NTEXT"),
              Col("headerkind", "TINYINT", 0, 0),
              Col("footertext", "NTEXT"),
              Col("footerkind", "TINYINT", 0, 0),
              Col("helpid", "NVARCHAR(32)"),
              Col("helpcontext", "INT"),
              Col("visibility", "TINYINT", 0, 0),
              Col("iconindex", "INT", 0, -1),
              Id("idstatus"),
              Col("datecreated", "DATETIME"),
              Col("datemodified", "DATETIME"),
              IdProject(),
              LockedBy()},
             Index({"idtopics", "idparent", "order", "kind", "helpid", "helpcontext", "visibility", "idstatus",
                    "idproject"}));
  t << Meta("topicsmeta", "TopicsMeta", "idtopic", Index({"key:nc", "idtopic", "idproject"}));
  t << Table("topicscontent", "TopicsContent",
             {Id("idtopics", PK), Content(), IdProject(), LockedBy(), ChecksumServedAsText()},
             Index({"idtopics", "idproject"}));
  // Same columns as topicsmeta, but the index begins with idtopic, so SQLite can search it by
  // topic alone; the primary key begins with key.
  t << Meta("topicsproperties", "TopicsProperties", "idtopic", Index({"idtopic", "key:nc", "idproject"}));
  t << Table("topics_tags", "Topics_Tags",
             {Id("idtopic", PK), Col("tagName", "NVARCHAR(255)", PK), IdProject(), LockedBy()},
             Index({"idtopic", "tagName:nc", "idproject"}));
  t << Table("topics_keywords", "Topics_Keywords", {Id("idtopic", PK), Id("idkeyword", PK), IdProject(), LockedBy()},
             Index({"idtopic", "idkeyword", "idproject"}));
  return t;
}

QString Quoted(const QString& aName) { return QLatin1Char('`') + aName + QLatin1Char('`'); }

}  // namespace

QStringList TXqvSvrTable::FieldNames() const {
  QStringList names;
  for (const TXqvSvrColumn& c : Columns) names << c.Name;
  return names;
}

// Key fields in column order, for example idtopic, tagName for topics_tags. The write statements
// number their key parameters in this order and bind the values by walking it again, so it must
// stay stable. A table needs at least one key column, or its WHERE and PRIMARY KEY clauses would
// be empty.
QStringList TXqvSvrTable::KeyFields() const {
  QStringList names;
  for (const TXqvSvrColumn& c : Columns)
    if (c.PrimaryKey) names << c.Name;
  return names;
}

// Ignores case and returns the model's column, so that callers can put its own spelling into SQL:
// "TAGNAME" finds tagName. The pointer lives as long as the table; nullptr means there is no such
// column.
const TXqvSvrColumn* TXqvSvrTable::Column(const QString& aName) const {
  for (const TXqvSvrColumn& c : Columns)
    if (c.Name.compare(aName, Qt::CaseInsensitive) == 0) return &c;
  return nullptr;
}

// Tests for checksum and not for content, since builds_styles and builds_actions have a content
// column without being content tables.
bool TXqvSvrTable::IsContentTable() const { return HasColumn(QStringLiteral("checksum")); }

// Built on the first call, which C++ makes thread-safe, and constant afterwards. The write
// statements use a table's address as part of their cache key, so tables must not move or be
// rebuilt.
const QList<TXqvSvrTable>& XqvSvrTables() {
  static const QList<TXqvSvrTable> tables = BuildTables();
  return tables;
}

// Ignores case; nullptr for an unknown name. The pointer stays valid because the list is static.
const TXqvSvrTable* XqvSvrFindTable(const QString& aName) {
  for (const TXqvSvrTable& t : XqvSvrTables())
    if (t.Name.compare(aName, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

// This order, not that of BuildTables, is the order of the served schema. Every name must exist in
// BuildTables, because XqvSvrServedSchema dereferences the lookup without a test.
QStringList XqvSvrServedDatasetNames() {
  return {QStringLiteral("xqvmeta"),
          QStringLiteral("libraryitemsmeta"),
          QStringLiteral("status"),
          QStringLiteral("topics_keywords"),
          QStringLiteral("topicsmeta"),
          QStringLiteral("projects"),
          QStringLiteral("projectsmeta"),
          QStringLiteral("topics"),
          QStringLiteral("keywordsmeta"),
          QStringLiteral("keywords"),
          QStringLiteral("libraryitems"),
          QStringLiteral("libraryitemscontent"),
          QStringLiteral("topicscontent"),
          QStringLiteral("builds"),
          QStringLiteral("buildsmeta"),
          QStringLiteral("tags"),
          QStringLiteral("topics_tags"),
          QStringLiteral("builds_tags"),
          QStringLiteral("builds_status"),
          QStringLiteral("topicsproperties"),
          QStringLiteral("builds_styles"),
          QStringLiteral("secrets"),
          QStringLiteral("builds_actions"),
          QStringLiteral("libraryitemssourcecontent"),
          QStringLiteral("builds_library_overrides_content"),
          QStringLiteral("builds_library_overrides_source"),
          QStringLiteral("builds_library_overrides"),
          QStringLiteral("builds_assets"),
          QStringLiteral("builds_assetscontent"),
          QStringLiteral("builds_assetsmeta")};
}

// For tags this gives CREATE TABLE `tags` (`name` NVARCHAR(255) NOT NULL, `idproject` NVARCHAR(32)
// NULL, `lockedby` NVARCHAR(32) NULL, PRIMARY KEY (`name`)). There is no IF NOT EXISTS, so it
// fails when the table is already there.
QString XqvSvrCreateTableSql(const TXqvSvrTable& aTable) {
  QStringList parts;
  for (const TXqvSvrColumn& c : aTable.Columns) {
    QString def = Quoted(c.Name) + QLatin1Char(' ') + c.SqlType +
                  (c.NotNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
    // Tests validity, not the value, so a default of 0 is written as DEFAULT 0. Defaults are
    // written as integers; a text default would need quoting here.
    if (c.SqlDefault.isValid()) def += QStringLiteral(" DEFAULT ") + QString::number(c.SqlDefault.toInt());
    parts << def;
  }
  QStringList key;
  for (const QString& k : aTable.KeyFields()) key << Quoted(k);
  // A clause of the table, not of a column, because a key can span two columns.
  parts << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
  return QStringLiteral("CREATE TABLE ") + Quoted(aTable.Name) + QStringLiteral(" (") +
         parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// One non-unique index over all listed columns. Their order counts, since SQLite searches an index
// from its leftmost column.
QString XqvSvrCreateIndexSql(const TXqvSvrTable& aTable) {
  QStringList cols;
  for (const TXqvSvrIndexColumn& c : aTable.IndexColumns)
    cols << Quoted(c.Name) + (c.NoCase ? QStringLiteral(" collate NOCASE") : QString());
  return QStringLiteral("CREATE INDEX ") + Quoted(aTable.IndexName()) + QStringLiteral(" ON ") + Quoted(aTable.Name) +
         QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A template: both marks must be replaced before it runs. GetData puts "1 = 1" for {WHERE} when
// there is no condition, and nothing for {ORDERBY} when no order is asked for.
QString XqvSvrServedStatement(const TXqvSvrTable& aTable) {
  QStringList fields;
  for (const TXqvSvrColumn& c : aTable.Columns) fields << QLatin1Char('"') + c.Name + QLatin1Char('"');
  return QStringLiteral("SELECT ") + fields.join(QStringLiteral(",")) + QStringLiteral(" FROM \"") + aTable.Name +
         QStringLiteral("\" WHERE {WHERE} {ORDERBY}");
}
