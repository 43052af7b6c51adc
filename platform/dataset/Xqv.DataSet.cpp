/*
 * Keeps client tables in memory and gives cursors over them. The store owns the rows, the log of
 * net changes per row and hash indexes on columns; a cursor holds a filtered or sorted list of
 * pointers into those rows. An edit gathers in the cursor's buffer until Post hands it to the
 * store, which logs it, carries indexes and followers over to the coming version, then calls Touch
 * to move the version and notify listeners. Cursors compare versions and refresh their list when
 * next read, so several can share one store.
 */
#include "Xqv.DataSet.h"

#include <QVarLengthArray>
#include <QDateTime>
#include <QSet>

#include <algorithm>

#include "Xqv.DataSet.Filter.h"

// --- store ------------------------------------------------------------------

namespace {
// Folds one UTF-16 unit by itself. Half of a surrogate pair cannot be folded alone, so all
// surrogates map to one marker, as would a fold that needs more than 16 bits. Different texts can
// therefore share a key, never the reverse, which is why look-ups check the rows they find.
char16_t FoldedUnit(char16_t aUnit) {
  const char32_t f = QChar::isSurrogate(aUnit) ? 0xD800 : QChar::toCaseFolded(char32_t(aUnit));
  return f > 0xFFFF ? char16_t(0xD800) : char16_t(f);
}
// The key of a text in an index that ignores letter case: every two texts
// that QString::compare finds equal without case meet under it (each unit
// folded, every surrogate alike; the look-ups compare the rows they find).
QString FoldedKey(const QString& aText) {
  // A text that folding leaves as it is serves as its own key (shared with
  // the row, no copy per indexed row).
  qsizetype first = 0;
  while (first < aText.size() && FoldedUnit(aText.at(first).unicode()) == aText.at(first).unicode()) ++first;
  if (first == aText.size()) return aText;
  QString k = aText;
  // data() detaches the copy from the shared text, so the folding below does not write into the
  // caller's string.
  QChar* out = k.data();
  for (qsizetype i = first; i < aText.size(); ++i) out[i] = QChar(FoldedUnit(aText.at(i).unicode()));
  return k;
}
// The text form is the key whatever the column's type, so a look-up must turn its value into text
// the same way: the integer 42 is found under "42".
QString IndexKey(const QVariant& aValue, bool aCaseInsensitive) {
  return aCaseInsensitive ? FoldedKey(aValue.toString()) : aValue.toString();
}
// Indexes are kept per column and letter-case mode.
int IndexSlot(int aColumn, bool aCaseInsensitive) { return aColumn * 2 + (aCaseInsensitive ? 1 : 0); }

// XqvCompareValues of two rows' cells, texts and integers compared where
// they are held.
int CompareCells(const TXqvMemRow& a, const TXqvMemRow& b, int aColumn) {
  using K = TXqvMemRow::TKind;
  // The second cell is asked for only when the first is a text; a null pointer for either one
  // sends the pair on to the comparisons below.
  const QString* x = a.TextRef(aColumn);
  const QString* y = x ? b.TextRef(aColumn) : nullptr;
  if (x && y) {
    int c = x->compare(*y, Qt::CaseInsensitive);
    // Texts equal but for case still get a fixed order here, so a result of 0 means the same
    // spelling.
    if (c == 0) c = x->compare(*y, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const auto integer = [](K k) { return k == K::kBool || k == K::kInt32 || k == K::kInt64; };
  if (integer(a.Kind(aColumn)) && integer(b.Kind(aColumn))) {
    const qint64 i = a.Integer(aColumn), j = b.Integer(aColumn);
    return i < j ? -1 : (i > j ? 1 : 0);
  }
  return XqvCompareValues(a.Value(aColumn), b.Value(aColumn));
}
}  // namespace

// The store starts without columns; SetColumns has to run before rows are loaded, since LoadRows
// takes its width from them.
TXqvMemTableStore::TXqvMemTableStore(const QString& aLogicalName) : FLogicalName(aLogicalName) {}
TXqvMemTableStore::~TXqvMemTableStore() = default;

// Rows are laid out by column number, so the columns may change only while there are none;
// otherwise cells would be read under the wrong definition.
void TXqvMemTableStore::SetColumns(const QList<TXqvDataColumnDef>& aColumns) {
  if (!FRows.empty()) throw EXqvDataSetError(QStringLiteral("Cannot change the columns of a table that holds rows"));
  FColumns = aColumns;
  Touch();
}

int TXqvMemTableStore::ColumnIndex(const QString& aName) const {
  // Names equal but for letter case have the same length (the comparison
  // folds unit by unit): the length rules most columns out at no cost, and a
  // name spelt as the column is found without folding.
  for (int i = 0; i < FColumns.size(); ++i) {
    const QString& name = FColumns[i].Name;
    if (name.size() == aName.size() && (name == aName || name.compare(aName, Qt::CaseInsensitive) == 0)) return i;
  }
  return -1;
}

// Ends a change of the rows or columns. The kind and the version are set before the notification,
// because a listener that refreshes a cursor reads both. Each call counts as one step: a view
// exactly one version behind may replay the last change instead of rebuilding.
void TXqvMemTableStore::Touch(TLastChange aKind) {
  FLastChange = aKind;
  ++FVersion;
  NotifyChanged();
}

// Carries the cached indexes over one row change; no old values means an insert, no new values a
// delete. It runs before Touch and stamps an index it kept up with FVersion + 1, so the caller
// must call Touch exactly once afterwards. An index left unstamped falls behind and EqualityIndex
// rebuilds it.
void TXqvMemTableStore::FollowInIndexes(const TXqvMemRow* aRow, const QVariantList* aOld, const QVariantList* aNew) {
  for (auto it = FIndexCache.begin(); it != FIndexCache.end(); ++it) {
    IndexCache& c = it.value();
    if (c.Version != FVersion) continue;  // stale already: rebuilt when asked for
    // Undoes IndexSlot: slot 7 is column 3 without letter case, slot 6 the same column with it.
    const int col = it.key() / 2;
    auto keyOf = [&](const QVariantList* aValues, QString& aKey) {
      // Reports no key for a missing or null value, as EqualityIndex leaves null cells out of its
      // map too.
      if (!aValues || col >= aValues->size()) return false;
      const QVariant& v = aValues->at(col);
      if (v.isNull() || !v.isValid()) return false;
      aKey = IndexKey(v, c.CaseInsensitive);
      return true;
    };
    QString oldKey, newKey;
    const bool hasOld = keyOf(aOld, oldKey), hasNew = keyOf(aNew, newKey);
    // The indexed value stays the same and an update keeps the row object, so the stored pointer
    // still holds and only the version moves on.
    if (hasOld && hasNew && oldKey == newKey) {
      c.Version = FVersion + 1;
      continue;
    }
    // Key and pointer are removed together, so other rows under the same key stay listed.
    if (hasOld) c.Map.remove(oldKey, aRow);
    // A key's rows are listed in store order; a row joining a key that other
    // rows hold may belong before them, so such an index is rebuilt.
    if (hasNew) {
      // Leaving the version alone makes the index stale, so it does not matter that the old key
      // was already taken out.
      if (c.Map.contains(newKey)) continue;
      c.Map.insert(newKey, aRow);
    }
    c.Version = FVersion + 1;
  }
}

// Null and an already registered follower are ignored, so a follower is told of each change once.
// The store keeps a plain pointer and does not own it.
void TXqvMemTableStore::AddRowFollower(IRowFollower* aFollower) {
  if (!aFollower) return;
  for (const auto& f : FFollowers)
    if (f.first == aFollower) return;
  FFollowers.emplace_back(aFollower, 0);  // built on its first catch-up
}

void TXqvMemTableStore::RemoveRowFollower(IRowFollower* aFollower) {
  std::erase_if(FFollowers, [aFollower](const auto& f) { return f.first == aFollower; });
}

// Brings one follower up to date: rebuilt from the whole store when it missed something, left
// alone when its version is current.
void TXqvMemTableStore::CatchUp(IRowFollower* aFollower) {
  for (auto& [f, version] : FFollowers)
    if (f == aFollower && version != FVersion) {
      version = 0;  // a rebuild that raises leaves it stale
      f->Rebuild(*this);
      version = FVersion;
    }
}

// Passes one row change on to followers that are up to date: Leave with the old values, then Enter
// with the row as it is now. An update must therefore call it after the new values are assigned.
// Like the indexes, followers are stamped for the version the following Touch reaches.
void TXqvMemTableStore::TellFollowers(const QVariantList* aOld, const TXqvMemRow* aNow) {
  for (auto& [f, version] : FFollowers) {
    if (version != FVersion) continue;  // stale already: rebuilt when asked for
    try {
      if (aOld) f->Leave(*aOld);
      if (aNow) f->Enter(*aNow);
      version = FVersion + 1;
    } catch (...) {
      version = 0;  // half told: it starts over at its next catch-up
    }
  }
}

// Does nothing while controls are disabled; the version has moved all the same, and EnableControls
// sends a single notification later.
void TXqvMemTableStore::NotifyChanged() {
  if (ControlsDisabledCount > 0) return;
  // The loop walks a copy, so a listener may add or remove listeners without upsetting the
  // iteration.
  const auto listeners = FListeners;
  for (auto& [id, f] : listeners)
    if (f) f();
}

// Returns the id that RemoveChangeListener takes. The counter is shared with the row-changing
// listeners, so an id belongs to one of the two lists only.
int TXqvMemTableStore::AddChangeListener(std::function<void()> aListener) {
  FListeners.emplace_back(++FNextListener, std::move(aListener));
  return FNextListener;
}

int TXqvMemTableStore::AddRowChangingListener(std::function<void(const TXqvMemRow&)> aListener) {
  FRowChangingListeners.emplace_back(++FNextListener, std::move(aListener));
  return FNextListener;
}

void TXqvMemTableStore::RemoveRowChangingListener(int aId) {
  auto& l = FRowChangingListeners;
  l.erase(std::remove_if(l.begin(), l.end(), [&](const auto& p) { return p.first == aId; }), l.end());
}

// Has to run before the row's values are overwritten: a listener that shares the row gets its last
// chance to copy the old ones. A row nobody shares needs no warning, which keeps plain updates
// cheap.
void TXqvMemTableStore::BeforeRowChange(const TXqvMemRow& aRow) {
  if (!aRow.Shared()) return;
  const auto listeners = FRowChangingListeners;
  for (auto& [id, f] : listeners)
    if (f) f(aRow);
}

void TXqvMemTableStore::RemoveChangeListener(int aId) {
  FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(), [&](const auto& p) { return p.first == aId; }),
                   FListeners.end());
}

// Turns a value into the form its column stores, or raises when it does not convert. Null and
// invalid both become an invalid QVariant. Integer columns of each width give a qlonglong, so
// cells compare alike whatever type the caller passed.
QVariant TXqvMemTableStore::Coerce(int aColumn, const QVariant& aValue) const {
  if (!aValue.isValid() || aValue.isNull()) return QVariant();
  bool ok = true;
  switch (FColumns[aColumn].DataType) {
    case TXqvDataType::ftString:
    case TXqvDataType::ftMemo:
      return aValue.toString();
    case TXqvDataType::ftShortInt: {
      // A Boolean becomes -1 or 0 here, the convention of 8-bit columns; the wider integer columns
      // store true as 1.
      const qlonglong v = aValue.typeId() == QMetaType::Bool ? (aValue.toBool() ? -1 : 0) : aValue.toLongLong(&ok);
      if (!ok) throw EXqvDataSetError(QStringLiteral("'%1' is not a valid integer").arg(aValue.toString()));
      // Narrowed to the column's width, then widened for storage: 200 in an 8-bit column is kept
      // as -56.
      return static_cast<qlonglong>(static_cast<qint8>(v));
    }
    case TXqvDataType::ftSmallInt: {
      const qlonglong v = aValue.toLongLong(&ok);
      if (!ok) throw EXqvDataSetError(QStringLiteral("'%1' is not a valid integer").arg(aValue.toString()));
      return static_cast<qlonglong>(static_cast<qint16>(v));
    }
    case TXqvDataType::ftInteger: {
      const qlonglong v = aValue.toLongLong(&ok);
      if (!ok) throw EXqvDataSetError(QStringLiteral("'%1' is not a valid integer").arg(aValue.toString()));
      return static_cast<qlonglong>(static_cast<qint32>(v));
    }
    case TXqvDataType::ftLargeInt: {
      const qlonglong v = aValue.toLongLong(&ok);
      if (!ok) throw EXqvDataSetError(QStringLiteral("'%1' is not a valid integer").arg(aValue.toString()));
      return v;
    }
    case TXqvDataType::ftFloat: {
      const double v = aValue.toDouble(&ok);
      if (!ok) throw EXqvDataSetError(QStringLiteral("'%1' is not a valid number").arg(aValue.toString()));
      return v;
    }
    case TXqvDataType::ftDateTime:
      if (aValue.typeId() == QMetaType::QDateTime) return aValue;
      if (aValue.canConvert<QDateTime>()) return aValue.toDateTime();
      throw EXqvDataSetError(QStringLiteral("'%1' is not a valid date and time").arg(aValue.toString()));
    case TXqvDataType::ftBlob:
      return aValue.toByteArray();
  }
  return aValue;
}

// Closing drops the rows together with their pending changes, opening only sets the flag. Setting
// the state it already has does not move the version.
void TXqvMemTableStore::SetActive(bool aActive) {
  if (FActive == aActive) return;
  FActive = aActive;
  if (!aActive) {
    FRows.clear();
    FIdsAscending = true;
    FRowPos.clear();
    FRowPosValid = false;
    FChanges.clear();
    FChangeOrder.clear();
  }
  Touch();
}

// Does for a cell inside a row what Coerce does for a QVariant. Cells already of the column's kind
// are left or converted in place, which spares a bulk load a QVariant per cell; other combinations
// fall through to Coerce at the end and may raise.
void TXqvMemTableStore::CoerceCell(TXqvMemRow& aRow, int aColumn) const {
  using K = TXqvMemRow::TKind;
  const K kind = aRow.Kind(aColumn);
  if (kind == K::kNull) return;
  // Booleans are kept apart because an 8-bit column turns true into -1, while the other numeric
  // columns take it as 1.
  const bool integer = kind == K::kInt32 || kind == K::kInt64;
  // The common cases in place, as Coerce would give them.
  switch (FColumns[aColumn].DataType) {
    case TXqvDataType::ftString:
    case TXqvDataType::ftMemo:
      if (kind == K::kText || kind == K::kNullText || kind == K::kEmptyText) return;
      break;
    case TXqvDataType::ftShortInt:
      if (integer) return aRow.SetInteger(aColumn, static_cast<qint8>(aRow.Integer(aColumn)));
      if (kind == K::kBool) return aRow.SetInteger(aColumn, aRow.Integer(aColumn) ? -1 : 0);
      break;
    case TXqvDataType::ftSmallInt:
      if (integer || kind == K::kBool) return aRow.SetInteger(aColumn, static_cast<qint16>(aRow.Integer(aColumn)));
      break;
    case TXqvDataType::ftInteger:
      if (integer || kind == K::kBool) return aRow.SetInteger(aColumn, static_cast<qint32>(aRow.Integer(aColumn)));
      break;
    case TXqvDataType::ftLargeInt:
      if (integer || kind == K::kBool) return aRow.SetInteger(aColumn, aRow.Integer(aColumn));
      break;
    case TXqvDataType::ftFloat:
      if (kind == K::kDouble) return;
      if (integer || kind == K::kBool) return aRow.SetFloat(aColumn, static_cast<double>(aRow.Integer(aColumn)));
      break;
    case TXqvDataType::ftDateTime:
      if (kind == K::kDateTime) return;
      break;
    case TXqvDataType::ftBlob:
      if (kind == K::kBytes) return;
      break;
  }
  aRow.Set(aColumn, Coerce(aColumn, aRow.Value(aColumn)));
}

// Replaces all rows with a loaded set and empties the change log. aSource names the incoming cell
// for each store column: with {2, 0}, column 0 reads cell 2 and column 1 reads cell 0. An empty
// list means the cells already stand in column order. The rows are taken over, not copied, unless
// they need reshaping.
void TXqvMemTableStore::LoadRows(TXqvMemRows aRows, const QList<int>& aSource) {
  const int width = static_cast<int>(FColumns.size());
  std::vector<TXqvMemRow::TTextSharing> sharing(static_cast<size_t>(width));
  std::vector<bool> text(static_cast<size_t>(width));
  for (int c = 0; c < width; ++c)
    text[static_cast<size_t>(c)] =
        FColumns[c].DataType == TXqvDataType::ftString || FColumns[c].DataType == TXqvDataType::ftMemo;
  const bool remap = !aSource.isEmpty();
  // Every value is coerced before the store changes, so that a bad one
  // leaves the rows as they were.
  std::vector<TXqvMemRow::TPtr>& rows = aRows.Rows();
  for (TXqvMemRow::TPtr& r : rows) {
    if (remap || r->Width() != width) {
      // The store's shape: each column from its cell of the incoming row.
      TXqvMemRow::TPtr shaped = TXqvMemRow::Create(width);
      for (int c = 0; c < width; ++c) {
        // A store column that has no source, or one beyond the incoming row, is not copied and
        // keeps the empty cell of the new row.
        const int from = remap ? (c < aSource.size() ? aSource[c] : -1) : c;
        if (from >= 0 && from < r->Width()) shaped->CopyCell(c, *r, from);
      }
      r = std::move(shaped);
    }
    for (int c = 0; c < width; ++c) {
      CoerceCell(*r, c);
      // Sharing comes after coercion, so it works on the text the cell will really hold.
      if (text[static_cast<size_t>(c)]) sharing[static_cast<size_t>(c)].Share(*r, c);
    }
  }
  sharing.clear();
  // Ids go on from the last one given rather than starting over, so an id kept from the previous
  // rows cannot name a new one. They also rise in store order, which TakeRows relies on.
  for (auto& row : rows) row->Id = FNextRowId++;
  TakeRows(std::move(rows));
  Touch();
  if (Rules) Rules->AfterRefresh(*this);
}

// Installs rows as the server's state: no pending changes, store open. The ids must ascend, as the
// flag set here lets PosOf search by them. The version is not moved, so the caller has to call
// Touch.
void TXqvMemTableStore::TakeRows(std::vector<TXqvMemRow::TPtr>&& aRows) {
  FRows = std::move(aRows);
  FIdsAscending = true;
  FRowPos = QHash<qint64, int>();
  FRowPosValid = false;
  FChanges.clear();
  FChangeOrder.clear();
  FActive = true;
}

// Empties the table without logging deletions, so the cleared rows are not among the changes
// reported. Unlike closing, it leaves the active state alone.
void TXqvMemTableStore::Clear() {
  FRows.clear();
  FIdsAscending = true;
  FRowPos = QHash<qint64, int>();
  FRowPosValid = false;
  FChanges.clear();
  FChangeOrder.clear();
  Touch();
}

// Finds a row's position, or -1. With ascending ids it tries a direct guess, then a binary search:
// for ids 10, 11, 12, 14, id 12 is found at guess 2, while id 14 guesses 4, past the end, and the
// search gives 3. Once ids are out of order it uses a hash of positions, built on demand.
int TXqvMemTableStore::PosOf(qint64 aRowId) const {
  if (FIdsAscending) {
    const qint64 n = static_cast<qint64>(FRows.size());
    if (n == 0) return -1;
    // Nothing deleted before the row: its id tells where it is.
    const qint64 guess = aRowId - FRows.front()->Id;
    if (guess >= 0 && guess < n && FRows[static_cast<size_t>(guess)]->Id == aRowId) return static_cast<int>(guess);
    auto it = std::lower_bound(FRows.begin(), FRows.end(), aRowId,
                               [](const TXqvMemRow::TPtr& r, qint64 id) { return r->Id < id; });
    return it != FRows.end() && (*it)->Id == aRowId ? static_cast<int>(it - FRows.begin()) : -1;
  }
  if (!FRowPosValid) {
    FRowPos.clear();
    FRowPos.reserve(static_cast<qsizetype>(FRows.size()));
    for (int i = 0; i < static_cast<int>(FRows.size()); ++i) FRowPos.insert(FRows[i]->Id, i);
    FRowPosValid = true;
  }
  return FRowPos.value(aRowId, -1);
}

const TXqvMemRow* TXqvMemTableStore::FindRow(qint64 aRowId) const {
  const int p = PosOf(aRowId);
  return p < 0 ? nullptr : FRows[p].get();
}

// Folds a change into the row's single pending entry, so the log holds net changes. Update after
// insert stays an insert with the newest values; a second update keeps the first old values;
// delete after update becomes a delete that still carries the values from before the update.
void TXqvMemTableStore::Log(qint64 aRowId, TXqvChangeKind aKind, const QVariantList& aOld, const QVariantList& aNew) {
  auto it = FChanges.find(aRowId);
  if (it == FChanges.end()) {
    // The same sequence number goes into the entry and into the order list; that pair is how
    // IsLive recognises an order entry that still counts.
    FChanges.insert(aRowId, Pending{aKind, aOld, aNew, ++FChangeSeq});
    FChangeOrder.push_back({aRowId, FChangeSeq});
    return;
  }
  Pending& p = it.value();
  if (p.Kind == TXqvChangeKind::ckInsert) {
    if (aKind == TXqvChangeKind::ckDelete) {
      // Inserted and deleted before the server saw it: nothing to send.
      DropChange(aRowId);
    } else {
      p.New = aNew;
    }
    // p refers into the hash and is no longer valid after DropChange, so nothing may use it past
    // this point.
    return;
  }
  if (p.Kind == TXqvChangeKind::ckUpdate) {
    if (aKind == TXqvChangeKind::ckDelete) {
      p.Kind = TXqvChangeKind::ckDelete;
      p.New.clear();
    } else {
      p.New = aNew;
    }
  }
}

// Adds a row at the end and logs it as an insert. Values are taken as given, one per column in
// column order; coercing them is up to the caller, as the cursor does in SetValue and Append. The
// returned row belongs to the store, and its address survives growth of the list because rows are
// held by pointer.
const TXqvMemRow* TXqvMemTableStore::InsertRow(const QVariantList& aValues) {
  TXqvMemRow::TPtr row = TXqvMemRow::FromList(aValues);
  row->Id = FNextRowId++;
  const TXqvMemRow* r = row.get();
  // The size before the push is the new row's position. The hash is extended only when it is in
  // use and current; otherwise PosOf rebuilds it when needed.
  if (!FIdsAscending && FRowPosValid) FRowPos.insert(r->Id, static_cast<int>(FRows.size()));
  FRows.push_back(std::move(row));
  Log(r->Id, TXqvChangeKind::ckInsert, {}, aValues);
  FollowInIndexes(r, nullptr, &aValues);
  TellFollowers(nullptr, r);
  Touch(TLastChange::lcAppend);
  return r;
}

// Replaces a row's values, raising when the id is unknown. The order matters: the old values are
// copied first, sharers are warned before Assign, and followers are told after it because Enter
// reads the changed row.
void TXqvMemTableStore::UpdateRow(qint64 aRowId, const QVariantList& aValues) {
  const int p = PosOf(aRowId);
  if (p < 0) throw EXqvDataSetError(QStringLiteral("Record not found"));
  TXqvMemRow& row = *FRows[p];
  // Posting unchanged values leaves no trace: no log entry, no new version, no notification.
  if (row.SameValues(aValues)) return;
  const QVariantList old = row.ToList();
  Log(aRowId, TXqvChangeKind::ckUpdate, old, aValues);
  FollowInIndexes(&row, &old, &aValues);
  BeforeRowChange(row);
  row.Assign(aValues);
  TellFollowers(&old, &row);
  // Set before Touch, since listeners called from there may ask which row changed.
  FLastUpdatedId = aRowId;
  Touch(TLastChange::lcUpdate);
}

// Removes a row, raising when the id is unknown. Indexes and followers are told while the row
// still exists, since the index maps hold its address.
void TXqvMemTableStore::DeleteRow(qint64 aRowId) {
  const int p = PosOf(aRowId);
  if (p < 0) throw EXqvDataSetError(QStringLiteral("Record not found"));
  const QVariantList old = FRows[p]->ToList();
  Log(aRowId, TXqvChangeKind::ckDelete, old, {});
  FollowInIndexes(FRows[p].get(), &old, nullptr);
  TellFollowers(&old, nullptr);
  FLastRemovedPos = p;
  // Kept as an identity for views to compare with their own pointer; the row itself may be gone
  // after the erase below.
  FLastRemovedRow = FRows[p].get();
  FLastRemovedId = aRowId;
  FRows.erase(FRows.begin() + p);
  // Rows behind the erased one moved up, so the hashed positions no longer fit. Ascending ids stay
  // ascending, and that flag needs no change.
  FRowPosValid = false;
  Touch(TLastChange::lcRemove);
}

// An order entry counts only while the row's pending change has the same sequence number. If row 5
// is changed as number 1, committed, then changed again as number 4, the entry with 1 is dead and
// the one with 4 is live.
bool TXqvMemTableStore::IsLive(const OrderEntry& aEntry) const {
  auto it = FChanges.constFind(aEntry.Id);
  return it != FChanges.constEnd() && it->Seq == aEntry.Seq;
}

// Forgets a row's pending change. Its entry in the order list stays behind as a dead one, because
// searching the list on each call would make committing many rows quadratic. With 49 live changes,
// 100 order entries are compacted; with 50 they are not yet.
void TXqvMemTableStore::DropChange(qint64 aRowId) {
  if (FChanges.remove(aRowId) == 0) return;
  // Compact once the stale entries outnumber the live ones.
  if (FChangeOrder.size() > 64 && FChangeOrder.size() > 2 * static_cast<size_t>(FChanges.size())) {
    FChangeOrder.erase(std::remove_if(FChangeOrder.begin(), FChangeOrder.end(),
                                      [this](const OrderEntry& e) { return !IsLive(e); }),
                       FChangeOrder.end());
  }
}

// Lists the pending changes in the order the rows were first changed: a row updated early and
// deleted late still appears at its early place. Status and message keep their defaults.
QList<TXqvDeltaChange> TXqvMemTableStore::GetChanges() const {
  QList<TXqvDeltaChange> out;
  out.reserve(FChanges.size());
  for (const OrderEntry& e : FChangeOrder) {
    if (!IsLive(e)) continue;
    const Pending& p = *FChanges.constFind(e.Id);
    TXqvDeltaChange c;
    c.RowId = e.Id;
    c.Kind = p.Kind;
    c.OldValues = p.Old;
    c.NewValues = p.New;
    out.append(c);
  }
  return out;
}

// Accepts the changes as they stand. The rows already hold the new values, so neither the version
// moves nor is anyone notified.
void TXqvMemTableStore::CommitChanges() {
  FChanges.clear();
  FChangeOrder.clear();
}

void TXqvMemTableStore::CommitChange(qint64 aRowId) { DropChange(aRowId); }

// Undoes the pending changes, newest first, and ends with an empty log. Indexes and followers are
// not told row by row; the single Touch at the end leaves them a version behind, and they rebuild
// when next asked.
void TXqvMemTableStore::RevertChanges() {
  for (auto it = FChangeOrder.rbegin(); it != FChangeOrder.rend(); ++it) {
    if (!IsLive(*it)) continue;
    const Pending& p = *FChanges.constFind(it->Id);
    const int pos = PosOf(it->Id);
    switch (p.Kind) {
      case TXqvChangeKind::ckInsert:
        if (pos >= 0) {
          FRows.erase(FRows.begin() + pos);
          FRowPosValid = false;
        }
        break;
      case TXqvChangeKind::ckUpdate:
        if (pos >= 0) {
          BeforeRowChange(*FRows[pos]);
          FRows[pos]->Assign(p.Old);
        }
        break;
      case TXqvChangeKind::ckDelete: {
        TXqvMemRow::TPtr row = TXqvMemRow::FromList(p.Old);
        row->Id = it->Id;
        // A deleted row returns at the end under its old id. With rows 1, 2, 3 and row 2 deleted,
        // the result is 1, 3, 2: the ids no longer ascend, and PosOf must switch to its hash.
        if (!FRows.empty() && FRows.back()->Id > row->Id) FIdsAscending = false;
        FRows.push_back(std::move(row));
        FRowPosValid = false;
        break;
      }
    }
  }
  CommitChanges();
  Touch();
}

// Gives the map from a column's text key to its rows, rebuilt only when a change was not carried
// over. Null cells are left out, so it cannot answer a search for null. The map holds plain row
// pointers and is altered in place by later changes, so use it at once and do not keep it.
const QMultiHash<QString, const TXqvMemRow*>& TXqvMemTableStore::EqualityIndex(int aColumn, bool aCaseInsensitive) {
  IndexCache& c = FIndexCache[IndexSlot(aColumn, aCaseInsensitive)];
  if (c.Version != FVersion || c.CaseInsensitive != aCaseInsensitive) {
    c.Map.clear();
    c.Map.reserve(static_cast<qsizetype>(FRows.size()));
    // Insert in reverse so that values() lists rows in store order.
    for (auto it = FRows.rbegin(); it != FRows.rend(); ++it) {
      const TXqvMemRow& r = **it;
      if (r.IsNull(aColumn)) continue;
      const QString* t = r.TextRef(aColumn);
      // A text held by the row is used directly; other kinds go through their QVariant's text.
      c.Map.insert(t ? (aCaseInsensitive ? FoldedKey(*t) : *t) : IndexKey(r.Value(aColumn), aCaseInsensitive), &r);
    }
    c.Version = FVersion;
    c.CaseInsensitive = aCaseInsensitive;
  }
  return c.Map;
}

// --- cursor -----------------------------------------------------------------

TXqvMemDataTable::TXqvMemDataTable(std::shared_ptr<TXqvMemTableStore> aStore, const QString& aName)
    : Name(aName), FStore(std::move(aStore)) {}

TXqvMemDataTable::~TXqvMemDataTable() = default;

// The new cursor shares the rows and pending changes but starts with no filter, no sort order and
// a position of its own.
std::unique_ptr<TXqvMemDataTable> TXqvMemDataTable::Clone(const QString& aName) const {
  return std::make_unique<TXqvMemDataTable>(FStore, aName);
}

// Closing the store makes each of its cursors inactive without their having to be told.
TXqvDataSetState TXqvMemDataTable::State() const {
  return FStore->Active() ? FState : TXqvDataSetState::dsInactive;
}

// Brings the row list up to date before it is read: nothing to do at the same version, a small
// patch when FollowLastChange can manage it, otherwise a full rebuild. Members that use FView or
// FPos call it first, as the pointers may belong to rows a newer version has dropped.
void TXqvMemDataTable::EnsureView() const {
  if (!FViewDirty && FViewVersion == FStore->Version()) return;
  if (FollowLastChange()) return;
  // The row is remembered by id, because its old pointer may no longer be valid after a reload.
  const qint64 keep = FPosRowId;
  FView.clear();
  const int n = FStore->RowCount();
  std::shared_ptr<TXqvCompiledFilter> filter = FFiltered ? FCompiled : nullptr;
  if (filter && filter->IsPureEquality() && !filter->EqualityTerms().empty()) {
    // "field = 'value'" filters are answered from the column's hash index,
    // so walking a tree by parent id stays linear overall.
    const auto& first = filter->EqualityTerms().front();
    // Only the first term picks the candidates, with letter case observed; Matches then checks the
    // whole filter on each one.
    const auto& index = FStore->EqualityIndex(first.first, false);
    const QString key = first.second.toString();
    // The index lists a key's rows in store order.
    auto range = index.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
      if (filter->Matches(*it.value())) FView.push_back(it.value());
  } else {
    FView.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const TXqvMemRow* r = FStore->RowAt(i);
      if (!filter || filter->Matches(*r)) FView.push_back(r);
    }
  }
  if (!FSortFields.isEmpty()) {
    std::vector<int> cols;
    for (const QString& f : FSortFields) cols.push_back(FStore->ColumnIndex(f));
    // A stable sort leaves rows with equal sort values in store order, so the view does not
    // shuffle between rebuilds.
    std::stable_sort(FView.begin(), FView.end(), [&](const TXqvMemRow* a, const TXqvMemRow* b) {
      for (size_t k = 0; k < cols.size(); ++k) {
        // A sort field the store no longer has is skipped instead of raising while the view is
        // being read.
        if (cols[k] < 0) continue;
        int c = CompareCells(*a, *b, cols[k]);
        if (k < static_cast<size_t>(FSortDirs.size()) && FSortDirs[static_cast<int>(k)] == TXqvSortDirection::sdDescending)
          c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    });
  }
  FViewVersion = FStore->Version();
  FViewDirty = false;
  PlaceInView(keep, -1);
}

// Patches the list for a single insert, update or delete instead of rebuilding it. Returns false,
// before changing anything, when the view is filtered or sorted, has missed more than one change,
// or does not have the expected number of rows; EnsureView then rebuilds.
bool TXqvMemDataTable::FollowLastChange() const {
  // Only a view that is the store's own order, one change behind.
  if (FViewDirty || FFiltered || !FSortFields.isEmpty() || FViewVersion + 1 != FStore->Version()) return false;
  const qint64 keep = FPosRowId;
  const int n = FStore->RowCount();
  int hint = FPos;
  switch (FStore->LastChange()) {
    case TXqvMemTableStore::TLastChange::lcUpdate:
      // The same rows in the same order.
      if (static_cast<int>(FView.size()) != n) return false;
      break;
    case TXqvMemTableStore::TLastChange::lcAppend:
      if (static_cast<int>(FView.size()) + 1 != n) return false;
      FView.push_back(FStore->RowAt(n - 1));
      if (keep == FStore->RowAt(n - 1)->Id) hint = n - 1;  // the cursor that posted it
      break;
    case TXqvMemTableStore::TLastChange::lcRemove: {
      const int p = FStore->LastRemovedPos();
      // n is the count after the removal, so p may equal it: deleting the last of five rows gives
      // p = 4 and n = 4. Comparing the pointer confirms that the view had that very row there.
      if (static_cast<int>(FView.size()) != n + 1 || p < 0 || p > n || FView[static_cast<size_t>(p)] != FStore->LastRemovedRow())
        return false;
      FView.erase(FView.begin() + p);
      if (keep == FStore->LastRemovedId())
        hint = -2;  // the cursor's row is gone
      else if (FPos > p)
        hint = FPos - 1;
      break;
    }
    default:
      return false;
  }
  FViewVersion = FStore->Version();
  // When the cursor's own row was removed, no id is passed, and PlaceInView keeps the position, on
  // which the following row now stands.
  PlaceInView(hint == -2 ? 0 : keep, hint);
  return true;
}

// Settles the cursor after the list changed. The hint is tried first to spare a scan; a wrong hint
// costs only time, since the id is compared.
void TXqvMemDataTable::PlaceInView(qint64 aKeep, int aHint) const {
  // Stay on the same row when it is still visible; else keep the position.
  int pos = -1;
  if (aKeep != 0) {
    if (aHint >= 0 && aHint < static_cast<int>(FView.size()) && FView[static_cast<size_t>(aHint)]->Id == aKeep) {
      pos = aHint;
    } else {
      for (size_t i = 0; i < FView.size(); ++i)
        if (FView[i]->Id == aKeep) {
          pos = static_cast<int>(i);
          break;
        }
    }
  }
  // The row is not in view, so the old position is clamped: position 4 in a list now of four rows
  // becomes 3, and a cursor not yet placed (-1) goes to the first row.
  if (pos < 0 && !FView.empty()) pos = qBound(0, FPos, static_cast<int>(FView.size()) - 1);
  FPos = FView.empty() ? -1 : pos;
  FPosRowId = FPos >= 0 ? FView[FPos]->Id : 0;
  if (FView.empty()) FEof = FBof = true;
}

// The stored row under the cursor, null when the view is empty. It does not show the edit buffer;
// Value does. The row belongs to the store, so the pointer should not be kept across changes.
const TXqvMemRow* TXqvMemDataTable::CurrentRow() const {
  EnsureView();
  return FPos >= 0 ? FView[FPos] : nullptr;
}

// Checks only that the store is open, not the cursor's state, so callers deal with a running edit
// or insert themselves.
void TXqvMemDataTable::RequireBrowse(const char* aWhat) const {
  if (!FStore->Active()) throw EXqvDataSetError(QStringLiteral("Cannot perform this operation on a closed dataset"));
  (void)aWhat;
}

// Like the other moves, it posts a running edit first; if Post raises, the cursor stays where it
// was, still editing.
void TXqvMemDataTable::First() {
  if (FState != TXqvDataSetState::dsBrowse) Post();
  EnsureView();
  FPos = FView.empty() ? -1 : 0;
  FPosRowId = FPos >= 0 ? FView[0]->Id : 0;
  FBof = true;
  FEof = FView.empty();
}

void TXqvMemDataTable::Last() {
  if (FState != TXqvDataSetState::dsBrowse) Post();
  EnsureView();
  FPos = static_cast<int>(FView.size()) - 1;
  FPosRowId = FPos >= 0 ? FView[FPos]->Id : 0;
  FEof = true;
  FBof = FView.empty();
}

// On the last row the position stays and only FEof is set. A loop until Eof over three rows thus
// sees all three: the third call to Next ends it.
void TXqvMemDataTable::Next() {
  if (FState != TXqvDataSetState::dsBrowse) Post();
  EnsureView();
  if (FPos + 1 < static_cast<int>(FView.size())) {
    ++FPos;
    FPosRowId = FView[FPos]->Id;
    FBof = false;
    FEof = false;
  } else {
    FEof = true;
  }
}

// The mirror of Next: on the first row it stays and sets FBof.
void TXqvMemDataTable::Prior() {
  if (FState != TXqvDataSetState::dsBrowse) Post();
  EnsureView();
  if (FPos > 0) {
    --FPos;
    FPosRowId = FView[FPos]->Id;
    FEof = false;
    FBof = false;
  } else {
    FBof = true;
  }
}

bool TXqvMemDataTable::Eof() const {
  EnsureView();
  return FEof || FView.empty();
}

bool TXqvMemDataTable::Bof() const {
  EnsureView();
  return FBof || FView.empty();
}

int TXqvMemDataTable::RecordCount() const {
  if (!FStore->Active()) return 0;
  EnsureView();
  return static_cast<int>(FView.size());
}

// Counts from 1; 0 means an empty view or a new row that has no place yet.
int TXqvMemDataTable::RecNo() const {
  if (FState == TXqvDataSetState::dsInsert) return 0;
  EnsureView();
  return FPos + 1;
}

// Out-of-range numbers are clamped: 0 goes to the first row, a number beyond the count to the
// last. An empty view is left as it is.
void TXqvMemDataTable::SetRecNo(int aRecNo) {
  if (FState != TXqvDataSetState::dsBrowse) Post();
  EnsureView();
  if (FView.empty()) return;
  FPos = qBound(0, aRecNo - 1, static_cast<int>(FView.size()) - 1);
  FPosRowId = FView[FPos]->Id;
  FEof = FBof = false;
}

// Reads a cell by its position in the view without moving the cursor. It shows stored values, not
// those of a running edit, and gives an invalid value outside the range.
QVariant TXqvMemDataTable::ValueAt(int aIndex, int aColumn) const {
  EnsureView();
  if (aIndex < 0 || aIndex >= static_cast<int>(FView.size()) || aColumn < 0 || aColumn >= FStore->Columns().size())
    return QVariant();
  return FView[aIndex]->Value(aColumn);
}

qint64 TXqvMemDataTable::CurrentRowId() const {
  const TXqvMemRow* r = CurrentRow();
  return r ? r->Id : 0;
}

// Looks only among the rows in view, so a row the filter hides is not found, and the cursor then
// stays where it was.
bool TXqvMemDataTable::GotoRowId(qint64 aRowId) {
  EnsureView();
  for (size_t i = 0; i < FView.size(); ++i) {
    if (FView[i]->Id == aRowId) {
      FPos = static_cast<int>(i);
      FPosRowId = aRowId;
      FEof = FBof = false;
      if (AfterLocate) AfterLocate(*this);
      return true;
    }
  }
  return false;
}

// Moves to the first row in view order whose fields equal the values, the field names separated by
// semicolons. Returns false without moving when there is none; raises on an unknown field or when
// the counts differ. A running edit is posted first, even if the search then fails.
bool TXqvMemDataTable::Locate(const QString& aFields, const QVariantList& aValues, bool aCaseInsensitive) {
  if (!FStore->Active()) return false;
  if (FState != TXqvDataSetState::dsBrowse) Post();
  // Most callers look for one field: its name is not split into a list.
  QVarLengthArray<int, 4> cols;
  if (!aFields.contains(QLatin1Char(';'))) {
    if (const QString name = aFields.trimmed(); !name.isEmpty()) cols.push_back(FieldIndex(name));
  } else {
    for (const QString& n : aFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) cols.push_back(FieldIndex(n.trimmed()));
  }
  if (cols.empty() || static_cast<int>(cols.size()) != aValues.size())
    throw EXqvDataSetError(QStringLiteral("Locate needs one value per field"));
  EnsureView();
  const Qt::CaseSensitivity cs = aCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
  // The wanted values are turned into text once, not again for each row compared.
  QVarLengthArray<QString, 4> wanted;
  for (const QVariant& v : aValues) wanted.push_back(v.toString());
  auto matches = [&](const TXqvMemRow* r) {
    for (qsizetype k = 0; k < cols.size(); ++k) {
      const QVariant& want = aValues[k];
      const bool wn = want.isNull() || !want.isValid();
      if (const QString* text = r->TextRef(cols[k])) {
        // A text (never null) against the wanted value's text.
        if (wn || text->compare(wanted[k], cs) != 0) return false;
        continue;
      }
      const QVariant have = r->Value(cols[k]);
      const bool hn = have.isNull() || !have.isValid();
      bool ok;
      // Null matches only null; it does not equal an empty text or zero.
      if (hn || wn) {
        ok = hn && wn;
      } else if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
        ok = have.toString().compare(wanted[k], cs) == 0;
      } else {
        ok = XqvCompareValues(have, want) == 0;
      }
      if (!ok) return false;
    }
    return true;
  };
  auto moveTo = [&](size_t i) {
    FPos = static_cast<int>(i);
    FPosRowId = FView[i]->Id;
    FEof = FBof = false;
    if (AfterLocate) AfterLocate(*this);
  };
  // A text first column in a view of the store's own order: the rows that
  // hold its value come from the column's hash index, in store order, and
  // the first that holds the other values too is the one a scan would meet.
  if (!FFiltered && FSortFields.isEmpty() && aValues[0].isValid() && !aValues[0].isNull()) {
    const TXqvDataType type = FStore->Columns()[cols[0]].DataType;
    if (type == TXqvDataType::ftString || type == TXqvDataType::ftMemo) {
      const auto& index = FStore->EqualityIndex(cols[0], aCaseInsensitive);
      bool follows = true;
      for (auto [it, end] = index.equal_range(IndexKey(aValues[0], aCaseInsensitive)); it != end; ++it) {
        // An index without letter case can list rows whose keys merely collide, and the other
        // fields are untested, so each candidate is checked in full.
        if (!matches(it.value())) continue;
        const int pos = FStore->PositionOf(it.value()->Id);
        // The store's position is also the view's position here, and comparing the pointers proves
        // it before the cursor moves.
        if (pos >= 0 && pos < static_cast<int>(FView.size()) && FView[static_cast<size_t>(pos)] == it.value()) {
          moveTo(static_cast<size_t>(pos));
          return true;
        }
        follows = false;  // (a view that does not follow the store: the scan below decides)
        break;
      }
      // The index lists each row with that first value, so once all candidates fail a scan could
      // find nothing more.
      if (follows) return false;
    }
  }
  for (size_t i = 0; i < FView.size(); ++i)
    if (matches(FView[i])) {
      moveTo(i);
      return true;
    }
  return false;
}

// The new text is compiled and its fields bound before anything is stored, so an exception leaves
// the old filter in force.
void TXqvMemDataTable::SetFilter(const QString& aFilter) {
  if (aFilter == FFilterText) return;
  std::shared_ptr<TXqvCompiledFilter> f = TXqvCompiledFilter::Compile(aFilter);
  f->Bind([this](const QString& n) { return FStore->ColumnIndex(n); });
  FFilterText = aFilter;
  FCompiled = std::move(f);
  // While filtering is off the view does not depend on the text, so it need not be rebuilt.
  if (FFiltered) FViewDirty = true;
}

// Switches the filter on or off. The text is compiled here if that has not happened yet, before
// the flag changes, so a failure leaves filtering off.
void TXqvMemDataTable::SetFiltered(bool aFiltered) {
  if (aFiltered == FFiltered) return;
  if (aFiltered && !FCompiled) {
    FCompiled = TXqvCompiledFilter::Compile(FFilterText);
    FCompiled->Bind([this](const QString& n) { return FStore->ColumnIndex(n); });
  }
  FFiltered = aFiltered;
  FViewDirty = true;
}

void TXqvMemDataTable::Sort(const QStringList& aFields, const QList<TXqvSortDirection>& aDirections) {
  // Called only for its exception: an unknown field stops the sort before the present order is
  // lost.
  for (const QString& f : aFields) FieldIndex(f);
  // An empty list returns the view to store order. Directions missing at the end are filled up as
  // ascending.
  FSortFields = aFields;
  FSortDirs = aDirections;
  while (FSortDirs.size() < FSortFields.size()) FSortDirs.append(TXqvSortDirection::sdAscending);
  FViewDirty = true;
}

// The raising form of the store's ColumnIndex, for callers that cannot go on without the field.
int TXqvMemDataTable::FieldIndex(const QString& aName) const {
  const int i = FStore->ColumnIndex(aName);
  if (i < 0) throw EXqvDataSetError(QStringLiteral("Field '%1' not found").arg(aName));
  return i;
}

// While editing or inserting this reads the buffer, so rules and forms see values not yet posted;
// in browse state it reads the current row, and an empty view gives an invalid value.
QVariant TXqvMemDataTable::Value(int aColumn) const {
  if (aColumn < 0 || aColumn >= FStore->Columns().size())
    throw EXqvDataSetError(QStringLiteral("Field index %1 out of range").arg(aColumn));
  if (FState != TXqvDataSetState::dsBrowse) return FBuffer[aColumn];
  const TXqvMemRow* r = CurrentRow();
  return r ? r->Value(aColumn) : QVariant();
}

// The store's row stays untouched until Post, so during an edit it still holds the old values. It
// is looked up by the edited row's id, not the cursor's position; a new row has no old value.
QVariant TXqvMemDataTable::OldValue(int aColumn) const {
  if (aColumn < 0 || aColumn >= FStore->Columns().size())
    throw EXqvDataSetError(QStringLiteral("Field index %1 out of range").arg(aColumn));
  if (FState == TXqvDataSetState::dsInsert) return QVariant();
  const TXqvMemRow* r = FState == TXqvDataSetState::dsEdit ? FStore->FindRow(FEditRowId) : CurrentRow();
  return r ? r->Value(aColumn) : QVariant();
}

QString TXqvMemDataTable::AsString(const QString& aField) const {
  const QVariant v = Value(aField);
  if (v.isNull() || !v.isValid()) return QString();
  // Fifteen digits hide binary rounding: 0.1 + 0.2 reads "0.3" and not "0.30000000000000004".
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

// Null reads as 0, while a value that is no integer raises, so bad text is not mistaken for zero.
qint64 TXqvMemDataTable::AsInteger(const QString& aField) const {
  const QVariant v = Value(aField);
  if (v.isNull() || !v.isValid()) return 0;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  if (!ok) throw EXqvDataSetError(QStringLiteral("'%1' is not a valid integer").arg(v.toString()));
  return n;
}

// Null is false and a nonzero number true, including the -1 that 8-bit columns store. Of texts,
// "true" in any case and nonzero integers count as true; "yes" is false.
bool TXqvMemDataTable::AsBoolean(const QString& aField) const {
  const QVariant v = Value(aField);
  if (v.isNull() || !v.isValid()) return false;
  if (v.typeId() == QMetaType::QString) {
    const QString s = v.toString();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    return s.toLongLong() != 0;
  }
  return v.toLongLong() != 0;
}

double TXqvMemDataTable::AsFloat(const QString& aField) const {
  const QVariant v = Value(aField);
  return v.isNull() || !v.isValid() ? 0.0 : v.toDouble();
}

bool TXqvMemDataTable::IsNull(const QString& aField) const {
  const QVariant v = Value(aField);
  return v.isNull() || !v.isValid();
}

// Writes to the buffer only, so other cursors see nothing until Post. The value is coerced first;
// one that does not convert raises and leaves the buffer as it was.
void TXqvMemDataTable::SetValue(int aColumn, const QVariant& aValue) {
  if (FState == TXqvDataSetState::dsBrowse)
    throw EXqvDataSetError(QStringLiteral("Dataset not in edit or insert mode"));
  if (aColumn < 0 || aColumn >= FBuffer.size())
    throw EXqvDataSetError(QStringLiteral("Field index %1 out of range").arg(aColumn));
  const QVariant coerced = FStore->Coerce(aColumn, aValue);
  const QVariant old = FBuffer[aColumn];
  // Stored before the rules are called, so that a rule reading the column through the cursor finds
  // the new value.
  FBuffer[aColumn] = coerced;
  // The rules hear of real changes only; a rule that sets the same value again therefore does not
  // set itself off once more.
  const bool changed = old.isNull() != coerced.isNull() || old != coerced;
  if (changed && FStore->Rules) FStore->Rules->OnColumnChange(*this, aColumn, old, coerced);
}

// Copies the current row into the buffer; the store is not changed before Post. Calling it during
// an edit or insert does nothing, so values already entered are kept.
void TXqvMemDataTable::Edit() {
  RequireBrowse("Edit");
  if (FState == TXqvDataSetState::dsEdit || FState == TXqvDataSetState::dsInsert) return;
  const TXqvMemRow* r = CurrentRow();
  if (!r) throw EXqvDataSetError(QStringLiteral("Cannot edit: the dataset is empty"));
  FBuffer = r->ToList();
  FEditRowId = r->Id;
  FState = TXqvDataSetState::dsEdit;
  if (AfterEdit) AfterEdit(*this);
}

void TXqvMemDataTable::Append() {
  RequireBrowse("Append");
  if (FState != TXqvDataSetState::dsBrowse) Post();
  FBuffer.clear();
  const auto& cols = FStore->Columns();
  for (int c = 0; c < cols.size(); ++c) FBuffer.append(FStore->Coerce(c, cols[c].DefaultValue));
  FEditRowId = 0;
  // The state is set before the rules run, as SetValue refuses to write in browse state and
  // OnNewRecord may want to fill in fields.
  FState = TXqvDataSetState::dsInsert;
  if (FStore->Rules) FStore->Rules->OnNewRecord(*this);
  if (AfterInsert) AfterInsert(*this);
}

// Hands the buffer to the store. BeforePost runs ahead of the check for required fields, so rules
// can still supply them. An exception from either leaves the state and the buffer as they are, and
// the user can correct the values and post again.
void TXqvMemDataTable::Post() {
  if (FState == TXqvDataSetState::dsBrowse) return;
  if (FStore->Rules) FStore->Rules->BeforePost(*this);
  const auto& cols = FStore->Columns();
  for (int c = 0; c < cols.size(); ++c)
    if (cols[c].Required && (FBuffer[c].isNull() || !FBuffer[c].isValid()))
      throw EXqvDataSetError(QStringLiteral("Field '%1' must have a value").arg(cols[c].Name));
  if (FState == TXqvDataSetState::dsInsert) {
    const TXqvMemRow* r = FStore->InsertRow(FBuffer);
    // The view goes by this id, so the cursor ends on the posted row if the filter shows it.
    FPosRowId = r->Id;
  } else {
    FStore->UpdateRow(FEditRowId, FBuffer);
    FPosRowId = FEditRowId;
  }
  FState = TXqvDataSetState::dsBrowse;
  FBuffer.clear();
  FEditRowId = 0;
  // The store's version moved (unless nothing changed): the view follows.
  EnsureView();
  FEof = FBof = false;
  if (FStore->Rules) FStore->Rules->AfterPost(*this);
  if (AfterPost) AfterPost(*this);
}

// Dropping the buffer is enough, since nothing had reached the store. The position was not moved
// by Edit or Append, so the cursor is back on the row it had before.
void TXqvMemDataTable::Cancel() {
  if (FState == TXqvDataSetState::dsBrowse) return;
  FState = TXqvDataSetState::dsBrowse;
  FBuffer.clear();
  FEditRowId = 0;
  if (AfterCancel) AfterCancel(*this);
}

// A new row not yet posted is simply cancelled; a running edit is dropped and its row deleted.
// Raises when the store is closed or the view is empty.
void TXqvMemDataTable::Delete() {
  RequireBrowse("Delete");
  if (FState == TXqvDataSetState::dsInsert) {
    Cancel();
    return;
  }
  if (FState == TXqvDataSetState::dsEdit) Cancel();
  const TXqvMemRow* r = CurrentRow();
  if (!r) throw EXqvDataSetError(QStringLiteral("Cannot delete: the dataset is empty"));
  if (FStore->Rules) FStore->Rules->BeforeDelete(*this);
  const int pos = FPos;
  // The id is copied out because r must not be read once the store has erased the row.
  const qint64 id = r->Id;
  FStore->DeleteRow(id);
  // The next row becomes current (the previous one when the last was deleted).
  FPosRowId = 0;
  FPos = pos;
  EnsureView();
  if (FStore->Rules) FStore->Rules->AfterDelete(*this);
  if (AfterDelete) AfterDelete(*this);
}

// Disabling is counted, so nested uses work: only the call that brings the count to zero notifies,
// once for all changes made meanwhile. A surplus call does nothing.
void TXqvMemDataTable::EnableControls() {
  if (FStore->ControlsDisabledCount > 0 && --FStore->ControlsDisabledCount == 0) FStore->NotifyChanged();
}
