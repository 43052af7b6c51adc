#pragma once
// The server's business rules: every change a client sends for a project
// table passes the rules of its table before it is written. They stamp rows
// with the open project's id, clean names and captions, compute content
// checksums and keep the fixed rows of a project from being deleted.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QList>

#include <memory>

// Fixed ids of the rows every project starts with.
#define XQV_ID_TREE_ROOT "B83B441ACA1447F09375D76FE462A435"
#define XQV_ID_PROJECT_TOPIC "923BBCA384CB4BD1B935C8C7AA8AB7CC"
#define XQV_ID_PROJECT_KEYWORD "C674637898DE49E3BB4167F6BFCE2FEB"
#define XQV_ID_LIBRARY_ROOT "0DD8935649914C1C90BDAF93AE2E51BF"
#define XQV_ID_STATUS_COMPLETE "921423C5A2124942A3A5AD9457115AB4"

enum TXqvSvrChangeType { ctInsert, ctUpdate, ctDelete };

// One row change. Values are keyed by column name; an invalid QVariant is
// NULL. For an update, a column missing from NewValues is left as stored.
struct TXqvSvrChange {
  TXqvSvrChangeType Type = ctInsert;
  QVariantMap OldValues;
  QVariantMap NewValues;
};

class TXqvSvrBusinessRules {
 public:
  virtual ~TXqvSvrBusinessRules() = default;
  // Called before the change is applied; setting aProcess to false skips
  // it (the row stays as it is, and that is no error). aProjectId is the
  // session's project id (empty without an open project).
  virtual void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess);

 protected:
  static void StampProject(TXqvSvrChange& aChange, const QString& aProjectId);
};

// The rules registered under aRulesId ("ServerRules.Topics"); null for an
// unknown id.
std::unique_ptr<TXqvSvrBusinessRules> XqvSvrCreateBusinessRules(const QString& aRulesId);
// The 30 registered ids, in registration order.
QStringList XqvSvrBusinessRulesIds();

// The stored checksum of a content: the MD5 digest as 32 lower-case
// hexadecimal digits; a null string for empty content.
QString XqvSvrContentChecksum(const QByteArray& aContent);
