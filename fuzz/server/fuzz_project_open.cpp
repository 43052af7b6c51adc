// Opens arbitrary bytes as a project file: every outcome must be a clean
// refusal or an open project whose tables can be read, never a crash.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "Xqv.Svr.Data.SQLite.h"
#include "Xqv.Svr.Schema.ProjectDatabase.h"
#include "Xqv.Svr.Schema.Tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("fuzz.xqv"));
  QFile::remove(path + QStringLiteral("-journal"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(aData), static_cast<qint64>(aSize));
  }
  try {
    TXqvSvrProjectDatabase db;
    db.Open(path);
    db.SchemaVersion();
    db.ProjectId();
    for (const TXqvSvrTable& t : XqvSvrTables()) {
      try {
        TXqvSqlCommand cmd(db.Connection(), QStringLiteral("SELECT * FROM `%1`").arg(t.Name));
        for (bool row = cmd.Open(); row; row = cmd.Next())
          for (int i = 0; i < cmd.FieldCount(); ++i) cmd.Field(i);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
