#pragma once
// The layout of a project file as the sqlite3 tool lists it, and the layout
// every project file must have (the hand-written listing next to the tests).
#include <QStringList>

#include <ostream>

#include "XqvTestSupport.h"

// Readable failure messages for texts and text lists.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace xqvtest {

inline QStringList Sqlite3Lines(const QString& aFile, const QString& aSql, int* aExitCode = nullptr,
                                const QByteArray& aInput = {}) {
  QStringList args{QStringLiteral("-batch"), aFile};
  if (!aSql.isEmpty()) args << aSql;
  const ProcessResult r = runProcess(QStringLiteral("sqlite3"), args, aInput);
  if (aExitCode) *aExitCode = r.exitCode;
  return QString::fromUtf8(r.out + r.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

inline QStringList ExpectedSchemaListing() {
  QStringList lines;
  for (const QString& line : QString::fromUtf8(readFile(QStringLiteral(XQV_TEST_DATA_DIR "/project_schema.txt")))
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    if (!line.startsWith(QLatin1Char('#'))) lines << line;
  lines.sort();
  return lines;
}

inline QStringList SchemaListing(const QString& aFile) {
  QStringList lines = Sqlite3Lines(
      aFile,
      QStringLiteral("SELECT 'column', m.name, p.cid, p.name, p.type, p.\"notnull\", ifnull(p.dflt_value, ''), p.pk "
                     "FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table'; "
                     "SELECT 'index', m.tbl_name, m.name, x.seqno, x.name, x.coll FROM sqlite_master m, "
                     "pragma_index_xinfo(m.name) x WHERE m.type = 'index' AND m.sql IS NOT NULL AND x.key = 1;"));
  lines.sort();
  return lines;
}

}  // namespace xqvtest
