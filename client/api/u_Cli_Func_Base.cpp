/*
 * Lets several objects work on in-memory tables without disturbing each other's cursor, filter and
 * sort order, and builds key/value storage on that. A meta method saves the table state through a
 * guard before it works; a failure is logged and raised again. The plain meta class finds a row by
 * key, the one with an id by owner and key, and in both the typed getters and setters go through
 * the raw ones as text. The free functions copy, read, save and checksum streams and files, and
 * convert meta texts.
 */
#include "u_Cli_Func_Base.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include "Xqv.DataSet.Filter.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

TXqvMeta* XqvMeta = nullptr;

namespace {
const QChar kListDelimiter = QLatin1Char('|');
const QChar kQuote = QLatin1Char('"');

bool IsNullVariant(const QVariant& v) { return !v.isValid() || v.isNull(); }

// Edits or appends inside one step; a failure cancels the pending row first.
template <class F>
void Guarded(TXqvMemDataTable& t, F aWork) {
  try {
    aWork();
  } catch (...) {
    t.Cancel();
    throw;
  }
}
}  // namespace

// One slot per object in order of construction; a slot may be null after its object has gone.
// SaveAllFuncTableStates indexes its states by these positions.
std::vector<TXqvFuncBase*>& GlobalFuncInstanceList() {
  static std::vector<TXqvFuncBase*> list;
  return list;
}

TXqvFuncBase::TXqvFuncBase(TXqvMemDataTable* aDataTable)
    : FSvcDebugLogging(xqv::di::GlobalContainer().TryResolve<IXqvServiceDebugLogging>()), FDataTable(aDataTable) {
  GlobalFuncInstanceList().push_back(this);
}

TXqvFuncBase::~TXqvFuncBase() {
  // The list only ever grows while the function objects live; an object that
  // goes away early must not leave a dangling entry.
  auto& l = GlobalFuncInstanceList();
  // The slot is blanked, not erased, so the others keep their positions; trailing blanks are
  // dropped. From A, B, C the end of B leaves A, null, C, and the end of C then leaves A alone.
  for (auto& p : l)
    if (p == this) p = nullptr;
  while (!l.empty() && !l.back()) l.pop_back();
}

void TXqvFuncBase::LogFailure(const QString& aTitleFmt, const QVariantList& aArgs) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitleFmt, aArgs);
}

bool TXqvFuncBase::SaveTableState(TXqvFuncTableState& aState, TXqvMemDataTable* aTable) const {
  // Inside a lock this reports success and leaves aState as it came. With its DataTable null,
  // RestoreTableState later does nothing, so the cursor stays where the locked work put it.
  if (FLockStateCount > 0) return true;
  TXqvMemDataTable* t = aTable ? aTable : FDataTable;
  if (!t || !t->Active()) return false;
  aState.DataTable = t;
  aState.RecNo = t->RecNo();
  aState.Filter = t->Filter();
  aState.Filtered = t->Filtered();
  aState.SortDirections = t->SortDirections();
  aState.SortFieldNames = t->SortFieldNames();
  return true;
}

// The store's rows stand for the cursor's view only when nothing is being edited and no sort order
// or filter is in force. aFilterReplaced lifts the filter condition for a caller that would set a
// filter of its own anyway.
bool TXqvFuncBase::CanReadStore(bool aFilterReplaced) const {
  const TXqvMemDataTable* t = FDataTable;
  return FLockStateCount == 0 && t && t->Active() && t->State() == TXqvDataSetState::dsBrowse &&
         (aFilterReplaced || !t->Filtered()) && t->SortFieldNames().isEmpty();
}

bool TXqvFuncBase::SortDiffers(const TXqvFuncTableState& aState) {
  if (!aState.DataTable) return false;
  const QList<TXqvSortDirection> dirs = aState.DataTable->SortDirections();
  const QStringList fields = aState.DataTable->SortFieldNames();
  if (dirs.size() != aState.SortDirections.size() || fields.size() != aState.SortFieldNames.size()) return true;
  for (int i = 0; i < dirs.size(); ++i)
    if (dirs[i] != aState.SortDirections[i]) return true;
  for (int i = 0; i < fields.size(); ++i)
    if (fields[i] != aState.SortFieldNames[i]) return true;
  return false;
}

void TXqvFuncBase::RestoreTableState(const TXqvFuncTableState& aState) const {
  if (!aState.DataTable || FLockStateCount > 0) return;
  TXqvMemDataTable* t = aState.DataTable;
  // A row left in edit or insert mode is dropped, not posted.
  if (t->State() == TXqvDataSetState::dsEdit || t->State() == TXqvDataSetState::dsInsert) t->Cancel();
  t->SetFilter(aState.Filter);
  t->SetFiltered(aState.Filtered);
  // Sorts again only if the order differs from the saved one; a mere look-up leaves it alone.
  if (SortDiffers(aState)) t->Sort(aState.SortFieldNames, aState.SortDirections);
  // Last, because a record number is a position in the current view: set before the filter and the
  // order are back, it could land on another row.
  t->SetRecNo(aState.RecNo);
}

bool SaveAllFuncTableStates(std::vector<TXqvFuncTableState>& aStates) {
  auto& list = GlobalFuncInstanceList();
  // One state per list slot, at the same index. A null slot or unusable table leaves its state
  // empty and makes the result false, but the remaining tables are still saved.
  aStates.assign(list.size(), TXqvFuncTableState());
  bool all = true;
  for (size_t i = 0; i < list.size(); ++i)
    if (!list[i] || !list[i]->SaveTableState(aStates[i])) all = false;
  return all;
}

void RestoreAllFuncTableStates(const std::vector<TXqvFuncTableState>& aStates) {
  auto& list = GlobalFuncInstanceList();
  if (list.empty() || !list.front()) throw Exception(QStringLiteral("Invalid global DB func instance list"));
  // The front object only lends its method: the table comes from the state, so one object can
  // restore them all. States without a table are skipped. Its lock count still applies: above 0,
  // nothing is restored.
  for (const TXqvFuncTableState& s : aStates) list.front()->RestoreTableState(s);
}

QString XqvContentChecksum(const QByteArray& aContent) {
  // Empty content gives an empty text and not the MD5 of nothing, so callers can tell it from a
  // real checksum; XqvFileContentChecksum keeps the same rule for files.
  if (aContent.isEmpty()) return {};
  return QString::fromLatin1(QCryptographicHash::hash(aContent, QCryptographicHash::Md5).toHex());
}

QByteArray XqvReadWholeStream(QIODevice& aStream) {
  // A stream opened here stays open; the position is put back at the end, so a caller in the
  // middle of reading is not disturbed.
  if (!aStream.isOpen()) aStream.open(QIODevice::ReadOnly);
  const qint64 pos = aStream.pos();
  aStream.seek(0);
  const QByteArray data = aStream.readAll();
  aStream.seek(pos);
  return data;
}

namespace {
// 1,048,576 bytes: streams are copied and files hashed in blocks of this size, so memory use does
// not grow with their length.
constexpr qint64 kCopyBlockSize = 1024 * 1024;
}  // namespace

void XqvCopyWholeStream(QIODevice& aSource, QIODevice& aTarget) {
  if (!aSource.isOpen()) aSource.open(QIODevice::ReadOnly);
  // A sequential device such as a socket has no position to go back to, so it is copied from where
  // it stands.
  const bool seekable = !aSource.isSequential();
  const qint64 pos = seekable ? aSource.pos() : 0;
  if (seekable) aSource.seek(0);
  QByteArray block;
  for (;;) {
    block = aSource.read(kCopyBlockSize);
    if (block.isEmpty()) break;
    if (aTarget.write(block) != block.size()) {
      if (seekable) aSource.seek(pos);
      throw EInOutError(QStringLiteral("Stream write error: %1").arg(aTarget.errorString()));
    }
  }
  if (seekable) aSource.seek(pos);
}

bool XqvSaveWholeStreamToFile(QIODevice* aSource, const QString& aPath, QString* aReason) {
  // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed save
  // leaves an existing file as it was. A null source gives an empty file.
  QSaveFile file(aPath);
  bool written = file.open(QIODevice::WriteOnly);
  if (written && aSource) {
    try {
      XqvCopyWholeStream(*aSource, file);
    } catch (...) {
      written = false;
    }
  }
  if (written && file.commit()) return true;
  // Read before cancelWriting, which puts an error text of its own in place.
  if (aReason) *aReason = file.errorString();
  file.cancelWriting();
  return false;
}

QByteArray XqvReadWholeFile(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {aPath, f.errorString()}));
  QByteArray data = f.readAll();
  // readAll returns what it got before an error, so without this test a truncated file would pass
  // for a whole one.
  if (f.error() != QFileDevice::NoError)
    throw EInOutError(Format(QStringLiteral("Cannot read file \"%s\". %s"), {aPath, f.errorString()}));
  return data;
}

QString XqvFileContentChecksum(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash md5(QCryptographicHash::Md5);
  qint64 total = 0;
  for (QByteArray block = f.read(kCopyBlockSize); !block.isEmpty(); block = f.read(kCopyBlockSize)) {
    md5.addData(block);
    total += block.size();
  }
  return total == 0 ? QString() : QString::fromLatin1(md5.result().toHex());
}

// "-1" reads back as true because XqvMetaTextToBool takes a number other than 0 as true.
QString XqvMetaBoolText(bool aValue) { return aValue ? QStringLiteral("-1") : QStringLiteral("0"); }

bool XqvMetaTextToBool(const QString& aText, bool aDefault) {
  const QString t = aText.trimmed();
  // The words are tried first, in any letter case, then a number: " TRUE ", "-1" and "2" give
  // true, "0.0" gives false, and "yes" or an empty text gives aDefault.
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double d = t.toDouble(&ok);
  return ok ? d != 0 : aDefault;
}

namespace {
QString StripCrLf(QString s) {
  // Takes off one line end at most: "abc" followed by CR LF becomes "abc". A text of nothing but
  // one line end has size 2 and stays.
  if (s.size() > 2 && s.endsWith(QLatin1String("\r\n"))) s.chop(2);
  return s;
}
}  // namespace

int XqvMetaTextToInt(const QString& aText, int aDefault) {
  bool ok = false;
  // toInt takes whole numbers in int range only, so "12.5" and "3000000000" both give aDefault.
  const int v = aText.trimmed().toInt(&ok);
  return ok ? v : aDefault;
}

// --- plain key/value --------------------------------------------------------

QVariant TXqvFuncBaseMeta::GetItemMetaRawValue(const QString& aKey) const {
  try {
    // An invalid result means the key was not found or the table could not be used; a stored null
    // comes back as an empty string. Callers tell the two apart with isValid().
    QVariant result;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return result;
    if (FDataTable->Locate(QStringLiteral("key"), {aKey}, true)) {
      const QVariant v = FDataTable->Value(QStringLiteral("value"));
      result = IsNullVariant(v) ? QVariant(QString()) : v;
    }
    return result;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMeta.GetItemMetaRawValue(\"%s\")"), {aKey});
    throw;
  }
}

void TXqvFuncBaseMeta::SetItemMetaRawValue(const QString& aKey, const QVariant& aValue) {
  if (aKey.isEmpty()) return;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    TXqvMemDataTable& t = *FDataTable;
    Guarded(t, [&] {
      // Looks the key up without regard to letter case, so writing "title" over a stored "Title"
      // changes the value and keeps the old spelling.
      if (t.Locate(QStringLiteral("key"), {aKey}, true)) {
        t.Edit();
      } else {
        t.Append();
        t.SetValue(QStringLiteral("key"), aKey);
      }
      t.SetValue(QStringLiteral("value"), aValue);
      t.Post();
    });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMeta.SetItemMetaRawValue(\"%s\")"), {aKey});
    throw;
  }
}

QString TXqvFuncBaseMeta::GetItemMetaStringValue(const QString& aKey, const QString& aDefaultValue) const {
  const QVariant v = GetItemMetaRawValue(aKey);
  // The default stands in when no value was found; a stored empty text is returned as empty.
  if (!v.isValid()) return aDefaultValue;
  return StripCrLf(v.toString());
}

bool TXqvFuncBaseMeta::GetItemMetaBoolValue(const QString& aKey, bool aDefaultValue) const {
  // Passing an empty default here makes a missing key and an empty value alike, and both give
  // aDefaultValue.
  const QString s = GetItemMetaStringValue(aKey, QString());
  return s.isEmpty() ? aDefaultValue : XqvMetaTextToBool(s, aDefaultValue);
}

int TXqvFuncBaseMeta::GetItemMetaIntValue(const QString& aKey, int aDefaultValue) const {
  const QString s = GetItemMetaStringValue(aKey, QString());
  return s.isEmpty() ? aDefaultValue : XqvMetaTextToInt(s, aDefaultValue);
}

QStringList TXqvFuncBaseMeta::GetItemMetaListValue(const QString& aKey, const QStringList& aDefaultValue) const {
  const QVariant v = GetItemMetaRawValue(aKey);
  const QString text = v.isValid() ? v.toString() : QString();
  if (text.isEmpty()) return aDefaultValue;
  return XqvDelimitedTextParse(text, kListDelimiter, kQuote, true);
}

void TXqvFuncBaseMeta::SetItemMetaStringValue(const QString& aKey, const QString& aStringValue) {
  SetItemMetaRawValue(aKey, aStringValue);
}
void TXqvFuncBaseMeta::SetItemMetaBoolValue(const QString& aKey, bool aBoolValue) {
  SetItemMetaRawValue(aKey, XqvMetaBoolText(aBoolValue));
}
void TXqvFuncBaseMeta::SetItemMetaIntValue(const QString& aKey, int anIntValue) {
  SetItemMetaRawValue(aKey, QString::number(anIntValue));
}
void TXqvFuncBaseMeta::SetItemMetaListValue(const QString& aKey, const QStringList& aListValue,
                                            bool aStrictDelimiter) {
  SetItemMetaRawValue(aKey, XqvDelimitedTextBuild(aListValue, kListDelimiter, kQuote, aStrictDelimiter));
}

// --- key/value per owner ----------------------------------------------------

QVariant TXqvFuncBaseMetaWithId::GetItemMetaRawValue(const QString& anItemId, const QString& aKey) const {
  const QString idField = GetItemIdFieldName();
  // An empty name from GetItemIdFieldName means there is no owner column to search, so look-ups
  // find nothing and writes do nothing.
  if (idField.isEmpty()) return QVariant();
  try {
    QVariant result;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return result;
    if (FDataTable->Locate(idField + QStringLiteral(";key"), {anItemId, aKey}, true)) {
      const QVariant v = FDataTable->Value(QStringLiteral("value"));
      result = IsNullVariant(v) ? QVariant(QString()) : v;
    }
    return result;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMetaWithId.GetItemMetaRawValue(\"%s\", \"%s\")"), {anItemId, aKey});
    throw;
  }
}

void TXqvFuncBaseMetaWithId::SetItemMetaRawValue(const QString& anItemId, const QString& aKey,
                                                 const QVariant& aValue) {
  const QString idField = GetItemIdFieldName();
  if (idField.isEmpty() || anItemId.isEmpty() || aKey.isEmpty()) return;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    TXqvMemDataTable& t = *FDataTable;
    Guarded(t, [&] {
      if (t.Locate(idField + QStringLiteral(";key"), {anItemId, aKey}, true)) {
        t.Edit();
      } else {
        t.Append();
        t.SetValue(idField, anItemId);
        t.SetValue(QStringLiteral("key"), aKey);
      }
      t.SetValue(QStringLiteral("value"), aValue);
      t.Post();
    });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMetaWithId.SetItemMetaRawValue(\"%s\", \"%s\")"), {anItemId, aKey});
    throw;
  }
}

QString TXqvFuncBaseMetaWithId::GetItemMetaStringValue(const QString& anItemId, const QString& aKey,
                                                       const QString& aDefaultValue) const {
  const QVariant v = GetItemMetaRawValue(anItemId, aKey);
  if (!v.isValid()) return aDefaultValue;
  return StripCrLf(v.toString());
}

bool TXqvFuncBaseMetaWithId::GetItemMetaBoolValue(const QString& anItemId, const QString& aKey,
                                                  bool aDefaultValue) const {
  const QString s = GetItemMetaStringValue(anItemId, aKey, QString());
  return s.isEmpty() ? aDefaultValue : XqvMetaTextToBool(s, aDefaultValue);
}

int TXqvFuncBaseMetaWithId::GetItemMetaIntValue(const QString& anItemId, const QString& aKey,
                                                int aDefaultValue) const {
  const QString s = GetItemMetaStringValue(anItemId, aKey, QString());
  return s.isEmpty() ? aDefaultValue : XqvMetaTextToInt(s, aDefaultValue);
}

QStringList TXqvFuncBaseMetaWithId::GetItemMetaListValue(const QString& anItemId, const QString& aKey,
                                                         const QStringList& aDefaultValue,
                                                         bool aStrictDelimiter) const {
  const QVariant v = GetItemMetaRawValue(anItemId, aKey);
  const QString text = v.isValid() ? v.toString() : QString();
  if (text.isEmpty()) return aDefaultValue;
  return XqvDelimitedTextParse(text, kListDelimiter, kQuote, aStrictDelimiter);
}

void TXqvFuncBaseMetaWithId::SetItemMetaStringValue(const QString& anItemId, const QString& aKey,
                                                    const QString& aStringValue) {
  SetItemMetaRawValue(anItemId, aKey, aStringValue);
}
void TXqvFuncBaseMetaWithId::SetItemMetaBoolValue(const QString& anItemId, const QString& aKey, bool aBoolValue) {
  SetItemMetaRawValue(anItemId, aKey, XqvMetaBoolText(aBoolValue));
}
void TXqvFuncBaseMetaWithId::SetItemMetaIntValue(const QString& anItemId, const QString& aKey, int anIntValue) {
  SetItemMetaRawValue(anItemId, aKey, QString::number(anIntValue));
}
void TXqvFuncBaseMetaWithId::SetItemMetaListValue(const QString& anItemId, const QString& aKey,
                                                  const QStringList& aListValue, bool aStrictDelimiter) {
  SetItemMetaRawValue(anItemId, aKey, XqvDelimitedTextBuild(aListValue, kListDelimiter, kQuote, aStrictDelimiter));
}

void TXqvFuncBaseMetaWithId::DeleteAllKeysForItemId(const QString& anItemId) {
  // Trimmed, so an id of blanks counts as empty and returns before a row is touched.
  const QString id = anItemId.trimmed();
  const QString idField = GetItemIdFieldName();
  if (id.isEmpty() || idField.isEmpty()) return;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    TXqvMemDataTable& t = *FDataTable;
    t.SetFilter(XqvFilterEquals(idField, id));
    t.SetFiltered(true);
    t.First();
    while (!t.IsEmpty()) t.Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMetaWithId.DeleteAllKeysForItemId(\"%s\")"), {id});
    throw;
  }
}

void TXqvFuncBaseMetaWithId::DeleteKeyForItemId(const QString& anItemId, const QString& aKey) {
  const QString id = anItemId.trimmed(), key = aKey.trimmed();
  const QString idField = GetItemIdFieldName();
  if (id.isEmpty() || key.isEmpty() || idField.isEmpty()) return;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    if (FDataTable->Locate(idField + QStringLiteral(";key"), {id, key}, true)) FDataTable->Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMetaWithId.DeleteKeyForItemId(\"%s\", \"%s\")"), {id, key});
    throw;
  }
}

void TXqvFuncBaseMetaWithId::DuplicateAllKeysToItemId(const QString& aSourceItemId, const QString& aDestItemId) {
  const QString src = aSourceItemId.trimmed(), dst = aDestItemId.trimmed();
  const QString idField = GetItemIdFieldName();
  if (src.isEmpty() || dst.isEmpty() || idField.isEmpty()) return;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    TXqvMemDataTable& t = *FDataTable;
    t.SetFilter(XqvFilterEquals(idField, src));
    t.SetFiltered(true);
    // The rows are gathered before the first append, since appending moves the cursor the loop
    // steps with.
    QList<QPair<QString, QVariant>> pairs;  // keeps the first order of keys
    QHash<QString, int> seen;
    for (t.First(); !t.Eof(); t.Next()) {
      const QString key = t.AsString(QStringLiteral("key"));
      const QVariant value = t.Value(QStringLiteral("value"));
      auto it = seen.find(key);
      if (it == seen.end()) {
        seen.insert(key, pairs.size());
        pairs.append({key, value});
      } else {
        // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 becomes
        // a=3, b=2. The comparison here heeds letter case, unlike the Locate calls of this class.
        pairs[it.value()].second = value;
      }
    }
    // The filter still selects the source id, which the new rows do not carry, so it is switched
    // off before they are added.
    t.SetFiltered(false);
    for (const auto& pair : pairs) {
      // Each row is a step of its own: a failure cancels that row, while rows posted before it
      // stay. Keys the destination already holds are not looked up, so it should hold none of
      // them.
      Guarded(t, [&] {
        t.Append();
        t.SetValue(idField, dst);
        t.SetValue(QStringLiteral("key"), pair.first);
        t.SetValue(QStringLiteral("value"), pair.second);
        t.Post();
      });
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMetaWithId.DuplicateAllKeysToItemId(\"%s\", \"%s\")"), {src, dst});
    throw;
  }
}

QHash<QString, QString> TXqvFuncBaseMetaWithId::ListAllKeyValuesForItemId(const QString& anItemId) const {
  QHash<QString, QString> result;
  const QString id = anItemId.trimmed();
  const QString idField = GetItemIdFieldName();
  if (id.isEmpty() || idField.isEmpty()) return result;
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return result;
    TXqvMemDataTable& t = *FDataTable;
    t.SetFilter(XqvFilterEquals(idField, id));
    t.SetFiltered(true);
    for (t.First(); !t.Eof(); t.Next()) {
      // Rows without a key are left out. Of rows with an equal key the later one wins, and the
      // hash does not keep the table's order.
      if (t.IsNull(QStringLiteral("key"))) continue;
      result.insert(t.AsString(QStringLiteral("key")), t.AsString(QStringLiteral("value")));
    }
    return result;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvFuncBaseMetaWithId.ListAllKeyValuesForItemId(\"%s\")"), {id});
    throw;
  }
}
