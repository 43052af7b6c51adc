#pragma once
// Bases of the function layer. Each function object works on one API table
// and leaves that table's cursor, filter and sort as it found them: an
// operation saves the state first and restores it on every way out
// (TXqvFuncStateGuard), unless the object is locked for a batch.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "Xqv.DataSet.h"

class IXqvServiceDebugLogging;
class QIODevice;

struct TXqvFuncTableState {
  TXqvMemDataTable* DataTable = nullptr;
  int RecNo = 0;
  QString Filter;
  bool Filtered = false;
  QList<TXqvSortDirection> SortDirections;
  QStringList SortFieldNames;
};

// Runs aWork on the row being edited or appended, then posts it; a failure
// of either cancels the row and passes on.
template <class F>
void XqvPostOrCancel(TXqvMemDataTable& aTable, F&& aWork) {
  try {
    aWork();
    aTable.Post();
  } catch (...) {
    aTable.Cancel();
    throw;
  }
}
inline void XqvPostOrCancel(TXqvMemDataTable& aTable) {
  XqvPostOrCancel(aTable, [] {});
}

class TXqvFuncBase {
 public:
  explicit TXqvFuncBase(TXqvMemDataTable* aDataTable);
  virtual ~TXqvFuncBase();
  TXqvFuncBase(const TXqvFuncBase&) = delete;
  TXqvFuncBase& operator=(const TXqvFuncBase&) = delete;

  void LockState() { ++FLockStateCount; }
  void UnlockState() { FLockStateCount = FLockStateCount > 0 ? FLockStateCount - 1 : 0; }
  int LockStateCount() const { return FLockStateCount; }
  TXqvMemDataTable* DataTable() const { return FDataTable; }

  bool SaveTableState(TXqvFuncTableState& aState, TXqvMemDataTable* aTable = nullptr) const;
  // Whether a read may answer from the table's store without moving the
  // cursor and find what a locate would: the table is open and shows the
  // store's rows in their own order (no sort; no filter, unless the read
  // replaces it anyway), no row is being edited (a locate would post it) and
  // no batch holds the state (a locate would leave the cursor on the row).
  bool CanReadStore(bool aFilterReplaced = false) const;
  void RestoreTableState(const TXqvFuncTableState& aState) const;
  static bool SortDiffers(const TXqvFuncTableState& aState);

 protected:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvMemDataTable* FDataTable;
  int FLockStateCount = 0;
  // Logs the exception being handled under a trace title (inside catch).
  void LogFailure(const QString& aTitleFmt, const QVariantList& aArgs = {}) const;
};

// Saves a table state on construction and restores it on every way out.
class TXqvFuncStateGuard {
 public:
  explicit TXqvFuncStateGuard(const TXqvFuncBase& aOwner, TXqvMemDataTable* aTable = nullptr)
      : FOwner(aOwner), FSaved(aOwner.SaveTableState(FState, aTable)) {}
  ~TXqvFuncStateGuard() {
    if (FSaved) FOwner.RestoreTableState(FState);
  }
  TXqvFuncStateGuard(const TXqvFuncStateGuard&) = delete;
  TXqvFuncStateGuard& operator=(const TXqvFuncStateGuard&) = delete;
  // False when the table is missing or closed: the operation returns its
  // empty result.
  bool Saved() const { return FSaved; }

 private:
  const TXqvFuncBase& FOwner;
  TXqvFuncTableState FState;
  bool FSaved;
};

// Every function object, in creation order.
std::vector<TXqvFuncBase*>& GlobalFuncInstanceList();
bool SaveAllFuncTableStates(std::vector<TXqvFuncTableState>& aStates);
void RestoreAllFuncTableStates(const std::vector<TXqvFuncTableState>& aStates);

// The checksum of a content blob as the project server keeps it: the MD5
// digest of the bytes as 32 lower-case hexadecimal characters; the empty
// text for no bytes.
QString XqvContentChecksum(const QByteArray& aContent);
// The whole stream from its start (opened for reading when it is closed),
// its position left where it was.
QByteArray XqvReadWholeStream(QIODevice& aStream);

// Content kept in files until it is sent (the pending stores of the
// function objects). Streams and files are copied in blocks of 1 MiB.
// Copies the whole of aSource, from its first byte, to aTarget; the
// source's position is put back. Raises EInOutError when a write fails.
void XqvCopyWholeStream(QIODevice& aSource, QIODevice& aTarget);
// Replaces the file at aPath, whole or not at all, by the whole of aSource
// (an empty file for a null source); false, with the reason, when that
// fails (the file is then as it was).
bool XqvSaveWholeStreamToFile(QIODevice* aSource, const QString& aPath, QString* aReason = nullptr);
// The file's bytes; raises EInOutError when it cannot be opened or read.
QByteArray XqvReadWholeFile(const QString& aPath);
// XqvContentChecksum of the file's bytes, read in blocks; empty when the
// file cannot be read.
QString XqvFileContentChecksum(const QString& aPath);

// Meta value encodings.
QString XqvMetaBoolText(bool aValue);
bool XqvMetaTextToBool(const QString& aText, bool aDefault);
// Decimal text as an integer; aDefault when it is not one.
int XqvMetaTextToInt(const QString& aText, int aDefault);

// Key/value rows of one table ("key", "value").
class TXqvFuncBaseMeta : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;

  QString GetItemMetaStringValue(const QString& aKey, const QString& aDefaultValue = QString()) const;
  bool GetItemMetaBoolValue(const QString& aKey, bool aDefaultValue) const;
  int GetItemMetaIntValue(const QString& aKey, int aDefaultValue) const;
  // A new list owned by the caller.
  QStringList GetItemMetaListValue(const QString& aKey, const QStringList& aDefaultValue = {}) const;
  void SetItemMetaStringValue(const QString& aKey, const QString& aStringValue);
  void SetItemMetaBoolValue(const QString& aKey, bool aBoolValue);
  void SetItemMetaIntValue(const QString& aKey, int anIntValue);
  void SetItemMetaListValue(const QString& aKey, const QStringList& aListValue, bool aStrictDelimiter = false);

 protected:
  QVariant GetItemMetaRawValue(const QString& aKey) const;
  void SetItemMetaRawValue(const QString& aKey, const QVariant& aValue);
};

// Key/value rows that belong to an owner entity.
class TXqvFuncBaseMetaWithId : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;
  virtual QString GetItemIdFieldName() const = 0;

  QString GetItemMetaStringValue(const QString& anItemId, const QString& aKey,
                                 const QString& aDefaultValue = QString()) const;
  bool GetItemMetaBoolValue(const QString& anItemId, const QString& aKey, bool aDefaultValue) const;
  int GetItemMetaIntValue(const QString& anItemId, const QString& aKey, int aDefaultValue) const;
  // Parses with the delimiting mode the default list brings (aStrictDelimiter).
  QStringList GetItemMetaListValue(const QString& anItemId, const QString& aKey, const QStringList& aDefaultValue = {},
                                   bool aStrictDelimiter = false) const;
  void SetItemMetaStringValue(const QString& anItemId, const QString& aKey, const QString& aStringValue);
  void SetItemMetaBoolValue(const QString& anItemId, const QString& aKey, bool aBoolValue);
  void SetItemMetaIntValue(const QString& anItemId, const QString& aKey, int anIntValue);
  void SetItemMetaListValue(const QString& anItemId, const QString& aKey, const QStringList& aListValue,
                            bool aStrictDelimiter = false);
  void DeleteAllKeysForItemId(const QString& anItemId);
  void DeleteKeyForItemId(const QString& anItemId, const QString& aKey);
  void DuplicateAllKeysToItemId(const QString& aSourceItemId, const QString& aDestItemId);
  QHash<QString, QString> ListAllKeyValuesForItemId(const QString& anItemId) const;

 protected:
  QVariant GetItemMetaRawValue(const QString& anItemId, const QString& aKey) const;
  void SetItemMetaRawValue(const QString& anItemId, const QString& aKey, const QVariant& aValue);
};

// The program's own meta table (xqvmeta) through the cursor protocol; it has
// no operations of its own.
class TXqvMeta : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;
};

extern TXqvMeta* XqvMeta;
