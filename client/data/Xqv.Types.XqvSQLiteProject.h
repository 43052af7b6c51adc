#pragma once
// Reading another project file straight from its SQLite database (for the
// import of its topics, keywords and library items), without the project
// server. The file is opened read-only and only SELECT statements run.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "Xqv.SysUtils.h"
#include "Xqv.Types.SPModel.h"

struct sqlite3;

XQV_DECLARE_EXCEPTION(EXqvSQLiteBadFormat, Exception);
XQV_DECLARE_EXCEPTION(EXqvProjectBadSchemaVersion, Exception);

// The rows of one query, read whole, with a cursor.
class TXqvSPDataSet {
 public:
  QStringList Columns;
  QList<QVariantList> Rows;
  int RecNo = 0;  // 0-based current row
  bool Eof() const { return RecNo >= Rows.size(); }
  void First() { RecNo = 0; }
  void Next() { ++RecNo; }
  // The current row's value of a column (null when absent).
  QVariant Value(const QString& aField) const;
  QString AsString(const QString& aField) const;
  qint32 AsInteger(const QString& aField) const;
  QDateTime AsDateTime(const QString& aField) const;
};

struct TXqvSPModelBuild {
  QString idbuilds;
  qint32 order = 0;
  QString name, kind;
  bool enabled = false;
  QString output, template_, idproject, lockedby;
  static TXqvSPModelBuild FromDataSet(const TXqvSPDataSet& aDataSet);
};

// The topic, keyword and library item models are the core's (read by
// their FromDataSet here).

struct TXqvSPContentResolver {
  QString TableName, KeyField, ContentField;
  static TXqvSPContentResolver New(const QString& aTableName, const QString& aKeyField, const QString& aContentField) {
    return {aTableName, aKeyField, aContentField};
  }
  static TXqvSPContentResolver Empty() { return {}; }
  bool IsValid() const { return !TableName.isEmpty() && !KeyField.isEmpty() && !ContentField.isEmpty(); }
};

class IXqvSPDataRepository {
 public:
  virtual ~IXqvSPDataRepository() = default;
  virtual void CloseConnection() = 0;
  virtual QVariantList GetValues(const QString& aTableName, const QString& aKeyField, const QVariant& aKeyValue,
                                 const QStringList& aFields) = 0;
  virtual QString GetKeyValue(const QString& aTableName, const QString& aKeyField, const QString& aKey) = 0;
  virtual QByteArray GetBlobStream(const QString& aTableName, const QString& anIDField, const QString& anIDValue,
                                   const QString& aContentField) = 0;
  virtual QVariant GetScalar(const QString& aSql, const QVariantList& aParams) = 0;
  // Parameters bound by position; the data set belongs to the caller.
  virtual std::unique_ptr<TXqvSPDataSet> Query(const QString& aSql, const QVariantList& aParams) = 0;
  virtual QString GetProjectId() = 0;
};

class TXqvSPDataRepository : public IXqvSPDataRepository {
 public:
  // Opens the file read-only and fixes the project id (the first row of the
  // projects table when aProjectId is empty). A file that cannot be opened
  // as a database raises EXqvSQLiteBadFormat naming the path.
  TXqvSPDataRepository(const QString& aProjectPath, const QString& aProjectsTable, const QString& aProjectsIdField,
                       const QString& aProjectId);
  ~TXqvSPDataRepository() override;
  void CloseConnection() override;
  QVariantList GetValues(const QString& aTableName, const QString& aKeyField, const QVariant& aKeyValue,
                         const QStringList& aFields) override;
  QString GetKeyValue(const QString& aTableName, const QString& aKeyField, const QString& aKey) override;
  QByteArray GetBlobStream(const QString& aTableName, const QString& anIDField, const QString& anIDValue,
                           const QString& aContentField) override;
  QVariant GetScalar(const QString& aSql, const QVariantList& aParams) override;
  std::unique_ptr<TXqvSPDataSet> Query(const QString& aSql, const QVariantList& aParams) override;
  QString GetProjectId() override { return FProjectId; }

 private:
  sqlite3* FConnection = nullptr;
  QString FProjectsTable, FProjectsIdField, FProjectId;
};
