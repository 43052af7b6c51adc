#include "u_Cli_Func_TopicsProperties.h"


#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsTags.h"

TXqvTopicsProperties* XqvTopicsProperties = nullptr;

namespace {
const QString kKey = QStringLiteral("key");
const QString kValue = QStringLiteral("value");
const QString kTopic = QStringLiteral("idtopic");

// A failing edit or append is dropped quietly: the value stays as it was.
template <class F>
bool TryPost(TXqvMemDataTable& t, F aWork) {
  try {
    aWork();
    t.Post();
    return true;
  } catch (...) {
    t.Cancel();
    return false;
  }
}
}  // namespace

bool TXqvTopicsProperties::LocateProperty(const QString& aTopicId, const QString& aName) {
  TXqvMemDataTable& t = *FDataTable;
  t.SetFilter(XqvFilterEquals(kTopic, aTopicId));
  t.SetFiltered(true);
  return t.Locate(kKey, {aName}, true);
}

bool TXqvTopicsProperties::FindProperty(const QString& aTopicId, const QString& aName, const TXqvMemRow*& aRow) const {
  aRow = nullptr;
  std::vector<const TXqvMemRow*> rows;
  if (aName.isNull() || !RowsWhereEquals(kTopic, aTopicId, rows)) return false;
  if (rows.empty()) return true;
  const int key = FDataTable->FieldIndex(kKey);
  for (const TXqvMemRow* r : rows) {
    const QVariant k = r->Value(key);
    if (!k.isNull() && k.isValid() && k.toString().compare(aName, Qt::CaseInsensitive) == 0) {
      aRow = r;
      break;
    }
  }
  return true;
}

bool TXqvTopicsProperties::GetTopicCustomPropertyExists(const QString& aTopicId, const QString& aCustomPropertyName) {
  const TXqvMemRow* row = nullptr;
  if (FindProperty(aTopicId, aCustomPropertyName, row)) return row != nullptr;
  TXqvFuncStateGuard guard(*this);
  return guard.Saved() && LocateProperty(aTopicId, aCustomPropertyName);
}

QString TXqvTopicsProperties::GetTopicCustomPropertyValue(const QString& aTopicId, const QString& aCustomPropertyName) {
  const TXqvMemRow* row = nullptr;
  if (FindProperty(aTopicId, aCustomPropertyName, row))
    return row ? CellText(row->Value(FDataTable->FieldIndex(kValue))) : QString();
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateProperty(aTopicId, aCustomPropertyName)) return QString();
  return FDataTable->AsString(kValue);
}

TXqvTopicsPropertyInfoArray TXqvTopicsProperties::GetTopicCustomPropertiesList(const QString& aTopicId) {
  TXqvTopicsPropertyInfoArray result;
  std::vector<const TXqvMemRow*> rows;
  if (RowsWhereEquals(kTopic, aTopicId, rows)) {
    if (rows.empty()) return result;
    const int key = FDataTable->FieldIndex(kKey), value = FDataTable->FieldIndex(kValue),
              topic = FDataTable->FieldIndex(kTopic);
    result.reserve(static_cast<qsizetype>(rows.size()));
    for (const TXqvMemRow* r : rows)
      result.append({CellText(r->Value(key)), CellText(r->Value(value)), CellText(r->Value(topic))});
    return result;
  }
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return result;
  TXqvMemDataTable& t = *FDataTable;
  t.SetFilter(XqvFilterEquals(kTopic, aTopicId));
  t.SetFiltered(true);
  result.reserve(t.RecordCount());
  for (t.First(); !t.Eof(); t.Next()) result.append({t.AsString(kKey), t.AsString(kValue), t.AsString(kTopic)});
  return result;
}

bool TXqvTopicsProperties::SetTopicCustomPropertyValue(const QString& aTopicId, const QString& aCustomPropertyName,
                                                       const QString& aValue) {
  TXqvFuncStateGuard guard(*this);
  TXqvFuncStateGuard topics(*this, FTopicsTable);
  if (!guard.Saved() || !topics.Saved()) return false;
  FTopicsTable->SetFiltered(false);
  if (!FTopicsTable->Locate(QStringLiteral("idtopics"), {aTopicId})) return false;
  TXqvMemDataTable& t = *FDataTable;
  if (LocateProperty(aTopicId, aCustomPropertyName)) {
    t.Edit();
    return TryPost(t, [&] { t.SetValue(kValue, aValue); });
  }
  t.SetFiltered(false);
  t.Append();
  return TryPost(t, [&] {
    t.SetValue(kKey, aCustomPropertyName);
    t.SetValue(kValue, aValue);
    t.SetValue(kTopic, aTopicId);
  });
}

bool TXqvTopicsProperties::RenameTopicCustomProperty(const QString& aTopicId, const QString& aOldCustomPropertyName,
                                                     const QString& aNewCustomPropertyName) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return false;
  if (LocateProperty(aTopicId, aNewCustomPropertyName) || !LocateProperty(aTopicId, aOldCustomPropertyName))
    return false;
  TXqvMemDataTable& t = *FDataTable;
  t.Edit();
  return TryPost(t, [&] { t.SetValue(kKey, aNewCustomPropertyName); });
}

void TXqvTopicsProperties::DeleteTopicCustomProperty(const QString& aTopicId, const QString& aCustomPropertyName) {
  TXqvFuncStateGuard guard(*this);
  if (guard.Saved() && LocateProperty(aTopicId, aCustomPropertyName)) FDataTable->Delete();
}

void TXqvTopicsProperties::DeleteAllTopicCustomProperties(const QString& aTopicId) {
  DeleteWhere(XqvFilterEquals(kTopic, aTopicId));
}


const TXqvRttiType& TXqvTopicsPropertyInfo::StaticRtti() {
  using T = TXqvTopicsPropertyInfo;
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_TopicsProperties.TXqvTopicsPropertyInfo"))
                                     .Field(QStringLiteral("key"), &T::key)
                                     .Field(QStringLiteral("value"), &T::value)
                                     .Field(QStringLiteral("topicid"), &T::topicid)
                                     .Build();
  return t;
}
