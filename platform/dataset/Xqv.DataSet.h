#pragma once
// Client memory tables. A TXqvMemTableStore holds one table's rows (with
// stable ids, states and original values), its change log, a version counter
// and its rule hooks; any number of TXqvMemDataTable cursors work over one
// store, each with its own position, filter and sort. A clone is a new cursor
// over the same store, so clones share rows and change log.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.DataSet.Row.h"
#include "Xqv.DataSet.Types.h"

class TXqvMemDataTable;
class TXqvMemTableStore;
class TXqvCompiledFilter;

// Hooks a table's business rules attach to every cursor of a store.
class IXqvTableRules {
 public:
  virtual ~IXqvTableRules() = default;
  virtual void OnNewRecord(TXqvMemDataTable& aTable) { (void)aTable; }
  virtual void BeforePost(TXqvMemDataTable& aTable) { (void)aTable; }
  virtual void AfterPost(TXqvMemDataTable& aTable) { (void)aTable; }
  virtual void BeforeDelete(TXqvMemDataTable& aTable) { (void)aTable; }
  virtual void AfterDelete(TXqvMemDataTable& aTable) { (void)aTable; }
  // The store's rows were (re)read from the server.
  virtual void AfterRefresh(TXqvMemTableStore& aStore) { (void)aStore; }
  // A column's value changed in the edit buffer.
  virtual void OnColumnChange(TXqvMemDataTable& aTable, int aColumn, const QVariant& aOld, const QVariant& aNew) {
    (void)aTable, (void)aColumn, (void)aOld, (void)aNew;
  }
};

class TXqvMemTableStore : public std::enable_shared_from_this<TXqvMemTableStore> {
 public:
  explicit TXqvMemTableStore(const QString& aLogicalName = QString());
  ~TXqvMemTableStore();

  const QString& LogicalName() const { return FLogicalName; }
  // Columns can be set while the store holds no rows.
  void SetColumns(const QList<TXqvDataColumnDef>& aColumns);
  const QList<TXqvDataColumnDef>& Columns() const { return FColumns; }
  TXqvDataColumnDef& Column(int aIndex) { return FColumns[aIndex]; }
  int ColumnIndex(const QString& aName) const;  // -1 when unknown; case-insensitive
  void AddIndex(const TXqvIndexDef& aIndex) { FIndexes.append(aIndex); }
  const QList<TXqvIndexDef>& Indexes() const { return FIndexes; }

  QString BusinessRulesId;
  std::shared_ptr<IXqvTableRules> Rules;

  // Replaces every row (as read from the server) and clears the change log.
  // The rows handed in become the store's rows, each value coerced to its
  // column in place; equal texts of a column share one string. aSource, when
  // given, names for each column of the store the cell of an incoming row
  // that holds its value (-1: none). A value that does not fit its column
  // raises and leaves the store as it was.
  void LoadRows(TXqvMemRows aRows, const QList<int>& aSource = {});
  // Drops every row and the change log.
  void Clear();
  bool Active() const { return FActive; }
  void SetActive(bool aActive);

  int RowCount() const { return static_cast<int>(FRows.size()); }
  const TXqvMemRow* RowAt(int aIndex) const { return FRows[aIndex].get(); }
  const TXqvMemRow* FindRow(qint64 aRowId) const;
  quint64 Version() const { return FVersion; }

  // The change log, in the order of first change per row.
  QList<TXqvDeltaChange> GetChanges() const;
  bool HasChanges() const { return !FChanges.isEmpty(); }
  // Forgets the log (after the server took it).
  void CommitChanges();
  // Forgets the logged change of one row (the server took that one only).
  void CommitChange(qint64 aRowId);
  // Puts every logged change back (rows return to their original values).
  void RevertChanges();

  // Equality index of one column, valid for the current version. Built
  // indexes follow single-row changes (they are rebuilt only when a change
  // could upset the store order of a key's rows).
  const QMultiHash<QString, const TXqvMemRow*>& EqualityIndex(int aColumn, bool aCaseInsensitive);
  // The position of a row in the store's order; -1 when it is not there.
  int PositionOf(qint64 aRowId) const { return PosOf(aRowId); }

  // The last change to the rows, so that a cursor whose view is the store's
  // own order can follow one step without rebuilding its view.
  enum class TLastChange { lcOther, lcAppend, lcUpdate, lcRemove };
  TLastChange LastChange() const { return FLastChange; }
  // Of a removal: where the row was, and its address (gone; compared only).
  int LastRemovedPos() const { return FLastRemovedPos; }
  const TXqvMemRow* LastRemovedRow() const { return FLastRemovedRow; }
  qint64 LastRemovedId() const { return FLastRemovedId; }
  // Of an update: the row changed.
  qint64 LastUpdatedId() const { return FLastUpdatedId; }

  // Bound controls: while disabled, change notifications are held back.
  int ControlsDisabledCount = 0;
  // Listeners called after every change while controls are enabled (and once
  // when they are enabled again).
  int AddChangeListener(std::function<void()> aListener);
  void RemoveChangeListener(int aId);
  void NotifyChanged();
  // Listeners told before a row that someone else shares too changes its
  // values in place (whether controls are disabled or not), so that a
  // holder keeps the values it shows; a shared row the store drops lives on
  // with its other holders.
  int AddRowChangingListener(std::function<void(const TXqvMemRow&)> aListener);
  void RemoveRowChangingListener(int aId);

  // Something a caller keeps along with the rows (counts, sets, indexes of
  // its own): told of every single-row change while it is up to date, so
  // that it never has to walk all rows again; built anew from every row when
  // it missed a change (a load, a revert, a clear, or before its first use).
  class IRowFollower {
   public:
    virtual ~IRowFollower() = default;
    virtual void Rebuild(const TXqvMemTableStore& aStore) = 0;
    // A row as it now stands (just inserted, or after an update).
    virtual void Enter(const TXqvMemRow& aRow) = 0;
    // The values of a row that goes (deleted, or before an update).
    virtual void Leave(const QVariantList& aValues) = 0;
  };
  // The follower stays registered until it is removed (its owner removes it
  // before it goes; the store only calls it, never deletes it).
  void AddRowFollower(IRowFollower* aFollower);
  void RemoveRowFollower(IRowFollower* aFollower);
  // Brings a registered follower up to the current rows.
  void CatchUp(IRowFollower* aFollower);

  // Changes through cursors.
  const TXqvMemRow* InsertRow(const QVariantList& aValues);
  void UpdateRow(qint64 aRowId, const QVariantList& aValues);
  void DeleteRow(qint64 aRowId);

  // Coerces a value to a column's type (8-bit columns wrap, as the 8-bit
  // storage does).
  QVariant Coerce(int aColumn, const QVariant& aValue) const;

 private:
  void Touch(TLastChange aKind = TLastChange::lcOther);
  // Before a row of the store changes in place.
  void BeforeRowChange(const TXqvMemRow& aRow);
  // Brings the built equality indexes along with one row's change (before
  // the version moves); an index that cannot follow is left to be rebuilt.
  void FollowInIndexes(const TXqvMemRow* aRow, const QVariantList* aOld, const QVariantList* aNew);
  // Tells the followers that are up to date of one row's change (before the
  // version moves): aOld, the values that go, aNow, the row as it stands.
  void TellFollowers(const QVariantList* aOld, const TXqvMemRow* aNow);
  // Brings a cell to its column's type; raises for a value that does not fit.
  void CoerceCell(TXqvMemRow& aRow, int aColumn) const;
  void TakeRows(std::vector<TXqvMemRow::TPtr>&& aRows);
  void Log(qint64 aRowId, TXqvChangeKind aKind, const QVariantList& aOld, const QVariantList& aNew);

  QString FLogicalName;
  QList<TXqvDataColumnDef> FColumns;
  QList<TXqvIndexDef> FIndexes;
  std::vector<TXqvMemRow::TPtr> FRows;
  // Rows stand in ascending id order (loading numbers them in turn, inserts
  // append a greater id, deletes keep the order) until a revert puts a
  // deleted row back at the end: until then a row's position follows from
  // its id, else from FRowPos.
  bool FIdsAscending = true;
  mutable QHash<qint64, int> FRowPos;  // row id -> position in FRows, rebuilt lazily
  mutable bool FRowPosValid = false;
  qint64 FNextRowId = 1;
  quint64 FVersion = 1;
  TLastChange FLastChange = TLastChange::lcOther;
  int FLastRemovedPos = -1;
  const TXqvMemRow* FLastRemovedRow = nullptr;
  qint64 FLastRemovedId = 0;
  qint64 FLastUpdatedId = 0;
  bool FActive = false;
  struct Pending {
    TXqvChangeKind Kind;
    QVariantList Old;
    QVariantList New;
    quint64 Seq;
  };
  QHash<qint64, Pending> FChanges;
  // First-change order; an entry counts while its row's pending change has
  // the same sequence number (dropping a change leaves a stale entry, so
  // committing rows one by one stays linear).
  struct OrderEntry {
    qint64 Id;
    quint64 Seq;
  };
  std::vector<OrderEntry> FChangeOrder;
  bool IsLive(const OrderEntry& aEntry) const;
  void DropChange(qint64 aRowId);
  quint64 FChangeSeq = 0;
  struct IndexCache {
    quint64 Version = 0;
    bool CaseInsensitive = false;
    QMultiHash<QString, const TXqvMemRow*> Map;
  };
  QHash<int, IndexCache> FIndexCache;
  std::vector<std::pair<IRowFollower*, quint64>> FFollowers;  // with the version each one stands at
  std::vector<std::pair<int, std::function<void()>>> FListeners;
  std::vector<std::pair<int, std::function<void(const TXqvMemRow&)>>> FRowChangingListeners;
  int FNextListener = 0;

  int PosOf(qint64 aRowId) const;
};

// A cursor over a store.
class TXqvMemDataTable {
 public:
  explicit TXqvMemDataTable(std::shared_ptr<TXqvMemTableStore> aStore, const QString& aName = QString());
  ~TXqvMemDataTable();
  TXqvMemDataTable(const TXqvMemDataTable&) = delete;
  TXqvMemDataTable& operator=(const TXqvMemDataTable&) = delete;

  // A new cursor over the same rows and change log.
  std::unique_ptr<TXqvMemDataTable> Clone(const QString& aName = QString()) const;
  const std::shared_ptr<TXqvMemTableStore>& Store() const { return FStore; }
  QString Name;

  bool Active() const { return FStore->Active(); }
  TXqvDataSetState State() const;

  // Navigation.
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const;
  bool Bof() const;
  int RecordCount() const;
  int RecNo() const;  // 1-based; 0 when there is no current row
  void SetRecNo(int aRecNo);
  bool IsEmpty() const { return RecordCount() == 0; }
  // The current row's id, 0 when none.
  qint64 CurrentRowId() const;
  // A value of the visible row at a 0-based index (for views).
  QVariant ValueAt(int aIndex, int aColumn) const;
  bool GotoRowId(qint64 aRowId);

  // Fields joined with ";"; values in the same order.
  bool Locate(const QString& aFields, const QVariantList& aValues, bool aCaseInsensitive = false);

  // Filter and sort.
  QString Filter() const { return FFilterText; }
  void SetFilter(const QString& aFilter);
  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool aFiltered);
  QStringList SortFieldNames() const { return FSortFields; }
  QList<TXqvSortDirection> SortDirections() const { return FSortDirs; }
  void Sort(const QStringList& aFields, const QList<TXqvSortDirection>& aDirections);

  // Field access on the current row (the edit buffer while editing).
  int FieldIndex(const QString& aName) const;  // raises for an unknown field
  int FieldCount() const { return FStore->Columns().size(); }
  QVariant Value(const QString& aField) const { return Value(FieldIndex(aField)); }
  QVariant Value(int aColumn) const;
  // The stored value of the row being edited or of the current row (null
  // while inserting): the value before the edit buffer's changes.
  QVariant OldValue(int aColumn) const;
  QString AsString(const QString& aField) const;
  qint64 AsInteger(const QString& aField) const;
  bool AsBoolean(const QString& aField) const;
  double AsFloat(const QString& aField) const;
  bool IsNull(const QString& aField) const;
  void SetValue(const QString& aField, const QVariant& aValue) { SetValue(FieldIndex(aField), aValue); }
  void SetValue(int aColumn, const QVariant& aValue);
  void SetNull(const QString& aField) { SetValue(aField, QVariant()); }

  // Editing.
  void Edit();
  void Append();
  void Insert() { Append(); }
  void Post();
  void Cancel();
  void Delete();

  // Events of this cursor.
  std::function<void(TXqvMemDataTable&)> AfterEdit, AfterInsert, AfterDelete, AfterPost, AfterCancel;
  // After Locate or GotoRowId put the cursor on a row: a view bound to the
  // cursor follows the record someone looked up.
  std::function<void(TXqvMemDataTable&)> AfterLocate;

  // Bound controls, with a nesting count (shared by every cursor of a store).
  void DisableControls() { ++FStore->ControlsDisabledCount; }
  void EnableControls();
  bool ControlsDisabled() const { return FStore->ControlsDisabledCount > 0; }

 private:
  void EnsureView() const;
  // Follows the store's last change in a view that is the store's own order
  // (no filter, no sort); false when the view must be rebuilt.
  bool FollowLastChange() const;
  // Puts the cursor back on the row it stood on (aHint: where that row is
  // likely to be now), else keeps the position.
  void PlaceInView(qint64 aKeep, int aHint) const;
  void RequireBrowse(const char* aWhat) const;
  const TXqvMemRow* CurrentRow() const;

  std::shared_ptr<TXqvMemTableStore> FStore;
  QString FFilterText;
  bool FFiltered = false;
  std::shared_ptr<TXqvCompiledFilter> FCompiled;
  QStringList FSortFields;
  QList<TXqvSortDirection> FSortDirs;

  // The visible rows, rebuilt when the store's version, the filter or the
  // sort changed.
  mutable std::vector<const TXqvMemRow*> FView;
  mutable quint64 FViewVersion = 0;
  mutable bool FViewDirty = true;
  mutable int FPos = -1;  // index into FView
  mutable qint64 FPosRowId = 0;
  mutable bool FEof = true;
  mutable bool FBof = true;

  TXqvDataSetState FState = TXqvDataSetState::dsBrowse;
  QVariantList FBuffer;
  qint64 FEditRowId = 0;
};
