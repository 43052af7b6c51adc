/*
 * Adjusts or refuses a row change before it is applied, with a rules class for each table that
 * needs more than the project stamp. A caller asks XqvSvrCreateBusinessRules for a rules id, gets
 * a new object built by the registry's factory and hands it the change. BeforeProcessChange then
 * edits NewValues in place, or sets aProcess to false for a delete that must not happen. Overrides
 * other than the one in TBizXqvMetaServerRules call the base method first, so the project id is
 * stamped before their own rules run. The rules classes declare no fields, so nothing carries over
 * between changes.
 */
#include "Xqv.Svr.Schemas.Xqv5.Custom.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <functional>

#include "Xqv.Svr.Utils.h"
#include "Xqv.Svr.Variables.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.BuiltInLibraryItems.h"

namespace {

const QString kProjectTopicId = QStringLiteral(XQV_ID_PROJECT_TOPIC);
const QString kProjectKeywordId = QStringLiteral(XQV_ID_PROJECT_KEYWORD);
const QString kBuiltInStatusId = QStringLiteral(XQV_ID_STATUS_COMPLETE);

// A missing field and a field holding null give the same answer here. Where the difference
// matters, as in an update that leaves a field alone, Has or Sets must be asked as well.
bool IsNull(const QVariantMap& aValues, const char* aField) {
  const QVariant v = aValues.value(QLatin1String(aField));
  return !v.isValid() || v.isNull();
}
bool Has(const QVariantMap& aValues, const char* aField) { return aValues.contains(QLatin1String(aField)); }
QString Text(const QVariantMap& aValues, const char* aField) { return aValues.value(QLatin1String(aField)).toString(); }
void Set(QVariantMap& aValues, const char* aField, const QVariant& aValue) { aValues.insert(QLatin1String(aField), aValue); }
bool IsWrite(const TXqvSvrChange& aChange) { return aChange.Type == ctInsert || aChange.Type == ctUpdate; }
// The value a row has after the change: the new one when the change
// carries it, else (an update leaving the field alone) the old one.
QVariant Value(const TXqvSvrChange& aChange, const char* aField) {
  // The condition groups as (Has or insert), so an insert gets an invalid value for a missing
  // field instead of looking at OldValues. An update without "kind" whose old row has kind 4
  // yields 4.
  return Has(aChange.NewValues, aField) || aChange.Type == ctInsert ? aChange.NewValues.value(QLatin1String(aField))
                                                                    : aChange.OldValues.value(QLatin1String(aField));
}
// A field the change sets: every field of an insert (a missing one is NULL),
// the fields an update carries.
bool Sets(const TXqvSvrChange& aChange, const char* aField) {
  return aChange.Type == ctInsert || Has(aChange.NewValues, aField);
}

// Cleans a build's name only when the change gives it a different one: an update that sends the
// old name back keeps it as it is, even if SanitizeName would alter it. For an insert the old name
// counts as empty.
class TBizBuildsServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    TXqvSvrBusinessRules::BeforeProcessChange(aChange, aProjectId, aProcess);
    if (!IsWrite(aChange) || !Has(aChange.NewValues, "name")) return;
    const QString name = Text(aChange.NewValues, "name");
    const QString old = aChange.Type == ctInsert ? QString() : Text(aChange.OldValues, "name");
    if (name != old && !IsNull(aChange.NewValues, "name")) Set(aChange.NewValues, "name", SanitizeName(name));
  }
};

class TBizKeywordsServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    TXqvSvrBusinessRules::BeforeProcessChange(aChange, aProjectId, aProcess);
    if (!IsWrite(aChange)) return;
    const QString id = Value(aChange, "idkeywords").toString();
    const QString caption = XqvTr("Project keywords");
    // An update that omits the caption reads as empty text here, so the fixed caption is written
    // in that case too. The id goes through Value because an update may hold it only in OldValues.
    if (id == kProjectKeywordId && Text(aChange.NewValues, "caption") != caption)
      Set(aChange.NewValues, "caption", caption);
  }
};

class TBizLibraryItemsServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    TXqvSvrBusinessRules::BeforeProcessChange(aChange, aProjectId, aProcess);
    if (aChange.Type == ctDelete) {
      // A row of kind 4 survives the delete. The other field rules are skipped for deletes, which
      // have no new values to correct.
      if (aChange.OldValues.value(QStringLiteral("kind")).toInt() == 4) aProcess = false;
      return;
    }
    QVariantMap& v = aChange.NewValues;
    // Extensions are kept in lower case without the leading dot: ".PNG" becomes "png". Just one
    // dot is removed, so "..a" becomes ".a". A null or missing extension stays as it is.
    if (!IsNull(v, "extension")) {
      QString ext = Text(v, "extension").toLower();
      if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
      Set(v, "extension", ext);
    }
    const QVariant kind = Value(aChange, "kind");
    // For kind 4 the caption follows from the row's id and source is fixed at 1. IsNull is also
    // true for a missing field, so an update that mentions neither still writes both.
    if (kind.isValid() && !kind.isNull() && kind.toInt() == 4) {
      const QString caption = XqvBuiltInLibraryItemCaption(Value(aChange, "idlibraryitems").toString());
      if (IsNull(v, "caption") || Text(v, "caption") != caption) Set(v, "caption", caption);
      if (IsNull(v, "source") || v.value(QStringLiteral("source")).toInt() != 1) Set(v, "source", 1);
    }
  }
};

class TBizStatusServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    TXqvSvrBusinessRules::BeforeProcessChange(aChange, aProjectId, aProcess);
    // This row may be updated but not deleted. The id is compared with its letter case.
    if (aChange.Type == ctDelete && Text(aChange.OldValues, "idstatus") == kBuiltInStatusId) aProcess = false;
  }
};

class TBizTopicsServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    TXqvSvrBusinessRules::BeforeProcessChange(aChange, aProjectId, aProcess);
    if (aChange.Type == ctDelete) {
      if (Text(aChange.OldValues, "idtopics") == kProjectTopicId) aProcess = false;
      return;
    }
    QVariantMap& v = aChange.NewValues;
    // An insert without a caption and an update that sets it to NULL both get the default text. An
    // update that does not carry the caption skips this block and keeps the old one.
    if (Sets(aChange, "caption")) {
      if (IsNull(v, "caption")) {
        Set(v, "caption", XqvTr("New topic"));
      } else if (Text(v, "caption") != Text(aChange.OldValues, "caption")) {
        Set(v, "caption", SanitizeName(Text(v, "caption")));
      }
    }
    // Sets protects partial updates: IsNull alone is true for a field the update leaves out, so
    // changing just the caption would otherwise reset kind to 0.
    if (Sets(aChange, "kind") && IsNull(v, "kind")) Set(v, "kind", 0);
    // The lowest icon index let through is -1: NULL and -5 both become -1, while 0 and 7 pass
    // unchanged.
    if (Sets(aChange, "iconindex") && (IsNull(v, "iconindex") || v.value(QStringLiteral("iconindex")).toInt() < -1))
      Set(v, "iconindex", -1);
    // There is no Sets test here on purpose of the rule: any insert or update of this topic writes
    // visibility 0, even when the change does not mention that field.
    if (Value(aChange, "idtopics").toString() == kProjectTopicId) Set(v, "visibility", 0);
    // The current local time replaces any value the client sent for this column. An insert sets
    // datecreated, an update datemodified.
    Set(v, aChange.Type == ctInsert ? "datecreated" : "datemodified", QDateTime::currentDateTime());
  }
};

// Shared by the tables that hold content. An insert is handled even without content, while an
// update that leaves the content alone skips the hashing.
class TXqvSvrContentServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    TXqvSvrBusinessRules::BeforeProcessChange(aChange, aProjectId, aProcess);
    // The checksum always follows the content, whatever the client sent.
    if (!IsWrite(aChange) || !Sets(aChange, "content")) return;
    const QString checksum = IsNull(aChange.NewValues, "content")
                                 ? QString()
                                 : XqvSvrContentChecksum(aChange.NewValues.value(QStringLiteral("content")).toByteArray());
    // NULL content and empty content both arrive here as a null string. It is turned into an
    // invalid QVariant, which stands for NULL in a change, so the column does not get an empty
    // text.
    Set(aChange.NewValues, "checksum", checksum.isNull() ? QVariant() : QVariant(checksum));
  }
};

class TBizXqvMetaServerRules : public TXqvSvrBusinessRules {
 public:
  void BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) override {
    // No project stamp: the table has no project column.
    const QString key = aChange.Type == ctDelete || !Has(aChange.NewValues, "key") ? Text(aChange.OldValues, "key")
                                                                                     : Text(aChange.NewValues, "key");
    // Writing this row is allowed, but the value sent is replaced by ProgramVersion, or by the
    // file version string when that is empty. Deleting it is refused.
    if (key == QLatin1String("XqvVersion")) {
      if (aChange.Type == ctDelete)
        aProcess = false;
      else
        Set(aChange.NewValues, "value", ProgramVersion().isEmpty()
                                            ? GetFileVersionString(QString(), QStringLiteral("%d.%d.%d.%d"))
                                            : ProgramVersion());
    } else if (key == QLatin1String("SchemaVersion") && aChange.Type == ctDelete) {
      // Only the delete is refused; a new SchemaVersion value passes through as sent.
      aProcess = false;
    }
  }
};

using Factory = std::function<std::unique_ptr<TXqvSvrBusinessRules>()>;
// Lets the registry hold types instead of objects: each call of the returned factory makes a new
// T, owned by the caller.
template <class T>
Factory Make() {
  return [] { return std::unique_ptr<TXqvSvrBusinessRules>(new T()); };
}

// The list is built on the first call and then reused. Its order is what XqvSvrBusinessRulesIds
// reports. Tables with no rules of their own name the base class, which just stamps the project
// id; leaving an entry out would make its id unknown and its lookup return null.
const QList<QPair<QString, Factory>>& Registry() {
  static const QList<QPair<QString, Factory>> registry = {
      {QStringLiteral("ServerRules.Builds"), Make<TBizBuildsServerRules>()},
      {QStringLiteral("ServerRules.BuildsMeta"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_Actions"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_Assets"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_AssetsContent"), Make<TXqvSvrContentServerRules>()},
      {QStringLiteral("ServerRules.Builds_AssetsMeta"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_Library_Overrides"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_Library_Overrides_Content"), Make<TXqvSvrContentServerRules>()},
      {QStringLiteral("ServerRules.Builds_Library_Overrides_Source"), Make<TXqvSvrContentServerRules>()},
      {QStringLiteral("ServerRules.Builds_Status"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_Styles"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Builds_Tags"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.XqvMeta"), Make<TBizXqvMetaServerRules>()},
      {QStringLiteral("ServerRules.Keywords"), Make<TBizKeywordsServerRules>()},
      {QStringLiteral("ServerRules.KeywordsMeta"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.LibraryItems"), Make<TBizLibraryItemsServerRules>()},
      {QStringLiteral("ServerRules.LibraryItemsMeta"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.LibraryItemsContent"), Make<TXqvSvrContentServerRules>()},
      {QStringLiteral("ServerRules.LibraryItemsSourceContent"), Make<TXqvSvrContentServerRules>()},
      {QStringLiteral("ServerRules.Projects"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.ProjectsMeta"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Secrets"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Status"), Make<TBizStatusServerRules>()},
      {QStringLiteral("ServerRules.Tags"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Topics"), Make<TBizTopicsServerRules>()},
      {QStringLiteral("ServerRules.TopicsMeta"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.TopicsContent"), Make<TXqvSvrContentServerRules>()},
      {QStringLiteral("ServerRules.TopicsProperties"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Topics_Keywords"), Make<TXqvSvrBusinessRules>()},
      {QStringLiteral("ServerRules.Topics_Tags"), Make<TXqvSvrBusinessRules>()},
  };
  return registry;
}

}  // namespace

// Overwrites any idproject the client sent. A null id is replaced by an empty, non-null string,
// and deletes are left untouched.
void TXqvSvrBusinessRules::StampProject(TXqvSvrChange& aChange, const QString& aProjectId) {
  if (IsWrite(aChange)) Set(aChange.NewValues, "idproject", aProjectId.isNull() ? QString(QLatin1String("")) : aProjectId);
}

// The rules only ever set aProcess to false, so the caller must pass it in as true.
void TXqvSvrBusinessRules::BeforeProcessChange(TXqvSvrChange& aChange, const QString& aProjectId, bool& aProcess) {
  (void)aProcess;
  StampProject(aChange, aProjectId);
}

std::unique_ptr<TXqvSvrBusinessRules> XqvSvrCreateBusinessRules(const QString& aRulesId) {
  // The match is exact, including letter case.
  for (const auto& entry : Registry())
    if (entry.first == aRulesId) return entry.second();
  return nullptr;
}

QStringList XqvSvrBusinessRulesIds() {
  QStringList ids;
  for (const auto& entry : Registry()) ids << entry.first;
  return ids;
}

QString XqvSvrContentChecksum(const QByteArray& aContent) {
  // Without this exit empty content would get a checksum too, since MD5 of zero bytes is still a
  // 32-digit value.
  if (aContent.isEmpty()) return {};
  return QString::fromLatin1(QCryptographicHash::hash(aContent, QCryptographicHash::Md5).toHex());
}
