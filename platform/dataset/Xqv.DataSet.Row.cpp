/*
 * Stores a row as one heap block: the 16-byte object, a kind byte per column, padding, then the
 * cells. The kind byte decides how a cell is read and what must be let go, so writers release the
 * old content through Reset before they fill a cell. Two counts are kept apart: FHolders for the
 * owners of a whole row, Refs for the cells and sharing tables that point to one value node.
 * TTextSharing makes rows point to common text nodes while they are filled, and TXqvMemRows owns
 * rows as a list whose copies still share those nodes.
 */
#include "Xqv.DataSet.Row.h"

#include <atomic>
#include <cstring>
#include <new>

// A node is shared by every cell that holds its value (and by a text sharing
// that offers it to further rows); the last one to let go frees it. The count
// is atomic, so that rows copied on one thread may be dropped on another.
struct TXqvMemRow::TNode {
  std::atomic<int> Refs{1};
};

// There is no virtual destructor, so a node must be deleted as the exact type it was made as; the
// kind byte of its cell tells which.
template <class T>
struct TXqvMemRow::TNodeOf : TXqvMemRow::TNode {
  explicit TNodeOf(const T& aValue) : Value(aValue) {}
  explicit TNodeOf(T&& aValue) : Value(std::move(aValue)) {}
  T Value;
};

namespace {
// A kEmptyText cell stores no string, and TextRef needs an address that outlives the call, hence
// one static object.
const QString& EmptyText() {
  static const QString empty = QString(QLatin1String(""));
  return empty;
}
const QString& NullText() {
  static const QString null;
  return null;
}
}  // namespace

// --- row --------------------------------------------------------------------

void TXqvMemRow::TDelete::operator()(const TXqvMemRow* aRow) const noexcept {
  // The last holder frees the row (a row held once, the common case, without
  // a write to the count).
  if (aRow->FHolders.load(std::memory_order_acquire) != 1 &&
      aRow->FHolders.fetch_sub(1, std::memory_order_acq_rel) != 1)
    return;
  TXqvMemRow* row = const_cast<TXqvMemRow*>(aRow);
  // The cells lie behind the object, out of reach of its defaulted destructor, so dates and node
  // references are let go here first.
  for (int c = 0; c < row->FWidth; ++c) row->Release(c);
  // The block is larger than the class and came from ::operator new, hence the explicit destructor
  // call and the matching raw delete.
  row->~TXqvMemRow();
  ::operator delete(static_cast<void*>(row));
}

TXqvMemRow::TPtr TXqvMemRow::Create(int aWidth) {
  if (aWidth < 0) aWidth = 0;
  // For 3 columns CellsOffset rounds 16 + 3 + 7 = 26 down to a multiple of 8, which is 24; 3 cells
  // of 8 bytes then make 48 bytes in all.
  const size_t size = CellsOffset(aWidth) + sizeof(TCell) * static_cast<size_t>(aWidth);
  void* p = ::operator new(size);
  TXqvMemRow* r = new (p) TXqvMemRow(aWidth);
  // Only the kind bytes are cleared. The cells stay uninitialised, and Release and Value do not
  // touch them while their kind is kNull.
  std::memset(static_cast<void*>(r->Kinds()), 0, static_cast<size_t>(aWidth));
  static_assert(static_cast<int>(TKind::kNull) == 0);
  return TPtr(r);
}

TXqvMemRow::TPtr TXqvMemRow::FromList(const QVariantList& aValues) {
  TPtr r = Create(static_cast<int>(aValues.size()));
  for (int c = 0; c < r->FWidth; ++c) r->Set(c, aValues[c]);
  return r;
}

TXqvMemRow::TPtr TXqvMemRow::Copy() const {
  TPtr r = Create(FWidth);
  r->Id = Id;
  // The cells as they are, then a reference more to each node and a date
  // copied as the object it is.
  std::memcpy(static_cast<void*>(r->Cells()), Cells(), sizeof(TCell) * static_cast<size_t>(FWidth));
  for (int c = 0; c < FWidth; ++c) {
    const TKind k = Kinds()[c];
    if (k == TKind::kText || k == TKind::kBytes || k == TKind::kOther)
      Cells()[c].N->Refs.fetch_add(1, std::memory_order_relaxed);
    else if (k == TKind::kDateTime)
      new (r->Cells()[c].DateTime) QDateTime(*std::launder(reinterpret_cast<const QDateTime*>(Cells()[c].DateTime)));
  }
  // Until here the new row reads as all null; from now on its deleter answers for the dates and
  // references taken above.
  std::memcpy(static_cast<void*>(r->Kinds()), Kinds(), static_cast<size_t>(FWidth));
  return r;
}

TXqvMemRow::TShared TXqvMemRow::Share() const {
  FHolders.fetch_add(1, std::memory_order_relaxed);
  return TShared(this);
}

template <class T>
void TXqvMemRow::Unref(TNode* aNode) {
  // T must be the type the node was made with. The acq_rel order makes the work of other threads
  // on the node visible before the last one deletes it.
  if (aNode->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete static_cast<TNodeOf<T>*>(aNode);
}

// Leaves the kind byte as it was, so it may run only once per content: from Reset, which sets
// kNull next, or while the row is destroyed. A second call would drop the same reference twice.
void TXqvMemRow::Release(int aColumn) {
  TCell& cell = Cells()[aColumn];
  switch (Kinds()[aColumn]) {
    case TKind::kDateTime:
      std::launder(reinterpret_cast<QDateTime*>(cell.DateTime))->~QDateTime();
      break;
    case TKind::kText: Unref<QString>(cell.N); break;
    case TKind::kBytes: Unref<QByteArray>(cell.N); break;
    case TKind::kOther: Unref<QVariant>(cell.N); break;
    default: break;
  }
}

void TXqvMemRow::Reset(int aColumn) {
  Release(aColumn);
  Kinds()[aColumn] = TKind::kNull;
}

// Takes over one reference the caller has already counted. Counting must come first, because Reset
// may drop the last reference to this very node if the cell holds it already.
void TXqvMemRow::SetNode(int aColumn, TKind aKind, TNode* aNode) {
  Reset(aColumn);
  Kinds()[aColumn] = aKind;
  Cells()[aColumn].N = aNode;
}

void TXqvMemRow::SetBits(int aColumn, TKind aKind, qint64 aBits) {
  Reset(aColumn);
  Kinds()[aColumn] = aKind;
  Cells()[aColumn].I = aBits;
}

QVariant TXqvMemRow::Value(int aColumn) const {
  if (aColumn < 0 || aColumn >= FWidth) return QVariant();
  const TCell& cell = Cells()[aColumn];
  switch (Kinds()[aColumn]) {
    case TKind::kNull: return QVariant();
    case TKind::kBool: return QVariant(cell.I != 0);
    case TKind::kInt32: return QVariant(static_cast<int>(cell.I));
    case TKind::kInt64: return QVariant(static_cast<qlonglong>(cell.I));
    case TKind::kDouble: return QVariant(cell.D);
    case TKind::kDateTime: return QVariant(*std::launder(reinterpret_cast<const QDateTime*>(cell.DateTime)));
    case TKind::kNullText: return QVariant(NullText());
    case TKind::kEmptyText: return QVariant(EmptyText());
    case TKind::kText: return QVariant(static_cast<const TNodeOf<QString>*>(cell.N)->Value);
    case TKind::kBytes: return QVariant(static_cast<const TNodeOf<QByteArray>*>(cell.N)->Value);
    case TKind::kOther: return static_cast<const TNodeOf<QVariant>*>(cell.N)->Value;
  }
  return QVariant();
}

bool TXqvMemRow::IsNull(int aColumn) const {
  switch (Kind(aColumn)) {
    case TKind::kNull: return true;
    case TKind::kOther: {
      const QVariant& v = static_cast<const TNodeOf<QVariant>*>(Cells()[aColumn].N)->Value;
      return v.isNull() || !v.isValid();
    }
    default: return false;
  }
}

// Rely on the pointer only until the cell is changed or the row is freed.
const QString* TXqvMemRow::TextRef(int aColumn) const {
  switch (Kind(aColumn)) {
    case TKind::kNullText: return &NullText();
    case TKind::kEmptyText: return &EmptyText();
    case TKind::kText: return &static_cast<const TNodeOf<QString>*>(Cells()[aColumn].N)->Value;
    default: return nullptr;
  }
}

qint64 TXqvMemRow::Integer(int aColumn) const {
  switch (Kind(aColumn)) {
    case TKind::kBool:
    case TKind::kInt32:
    case TKind::kInt64: return Cells()[aColumn].I;
    default: return 0;
  }
}

QVariantList TXqvMemRow::ToList() const {
  QVariantList l;
  l.reserve(FWidth);
  for (int c = 0; c < FWidth; ++c) l.append(Value(c));
  return l;
}

bool TXqvMemRow::SameValues(const QVariantList& aValues) const {
  // No padding here, unlike in Assign: a list of another length is unequal even if the surplus is
  // all null.
  if (aValues.size() != FWidth) return false;
  for (int c = 0; c < FWidth; ++c)
    if (!(Value(c) == aValues[c])) return false;
  return true;
}

bool TXqvMemRow::operator==(const TXqvMemRow& aOther) const {
  if (aOther.FWidth != FWidth) return false;
  for (int c = 0; c < FWidth; ++c) {
    const TKind k = Kinds()[c];
    // The same kind with the same bits (or the same shared node) is equal at
    // once; anything else compares as QVariant does.
    if (k == aOther.Kinds()[c]) {
      if (k == TKind::kNull || k == TKind::kNullText || k == TKind::kEmptyText) continue;
      if ((k == TKind::kBool || k == TKind::kInt32 || k == TKind::kInt64) && Cells()[c].I == aOther.Cells()[c].I)
        continue;
      if ((k == TKind::kText || k == TKind::kBytes) && Cells()[c].N == aOther.Cells()[c].N) continue;
    }
    // Doubles come here even with the same bits, so NaN stays unequal to itself. Across kinds
    // QVariant decides: a kInt32 5 equals a kInt64 5, and a null text equals an empty one.
    if (!(Value(c) == aOther.Value(c))) return false;
  }
  return true;
}

// Like the other setters it does not check aColumn, which must lie between 0 and Width() - 1.
void TXqvMemRow::SetNull(int aColumn) { Reset(aColumn); }

void TXqvMemRow::SetInteger(int aColumn, qint64 aValue) { SetBits(aColumn, TKind::kInt64, aValue); }

void TXqvMemRow::SetBool(int aColumn, bool aValue) { SetBits(aColumn, TKind::kBool, aValue ? 1 : 0); }

void TXqvMemRow::SetInt32(int aColumn, qint32 aValue) { SetBits(aColumn, TKind::kInt32, aValue); }

void TXqvMemRow::SetFloat(int aColumn, double aValue) {
  Reset(aColumn);
  Kinds()[aColumn] = TKind::kDouble;
  Cells()[aColumn].D = aValue;
}

void TXqvMemRow::SetText(int aColumn, const QString& aText) {
  if (aText.isNull()) {
    Reset(aColumn);
    Kinds()[aColumn] = TKind::kNullText;
  } else if (aText.isEmpty()) {
    Reset(aColumn);
    Kinds()[aColumn] = TKind::kEmptyText;
  } else {
    // The node copies aText before SetNode resets the cell, so aText may be the string TextRef
    // returned for this same cell.
    SetNode(aColumn, TKind::kText, new TNodeOf<QString>(aText));
  }
}

void TXqvMemRow::Set(int aColumn, const QVariant& aValue) {
  if (!aValue.isValid()) {
    Reset(aColumn);
    return;
  }
  switch (aValue.typeId()) {
    case QMetaType::Bool: SetBool(aColumn, *static_cast<const bool*>(aValue.constData())); return;
    case QMetaType::Int: SetInt32(aColumn, *static_cast<const int*>(aValue.constData())); return;
    case QMetaType::LongLong: SetInteger(aColumn, *static_cast<const qlonglong*>(aValue.constData())); return;
    case QMetaType::Double: SetFloat(aColumn, *static_cast<const double*>(aValue.constData())); return;
    case QMetaType::QDateTime:
      Reset(aColumn);
      new (Cells()[aColumn].DateTime) QDateTime(*static_cast<const QDateTime*>(aValue.constData()));
      Kinds()[aColumn] = TKind::kDateTime;
      return;
    case QMetaType::QString: SetText(aColumn, *static_cast<const QString*>(aValue.constData())); return;
    case QMetaType::QByteArray:
      SetNode(aColumn, TKind::kBytes, new TNodeOf<QByteArray>(*static_cast<const QByteArray*>(aValue.constData())));
      return;
    // An unsigned int, for one, has no compact kind and is kept whole as a variant, so that Value
    // hands back the same type.
    default: SetNode(aColumn, TKind::kOther, new TNodeOf<QVariant>(aValue)); return;
  }
}

// Must pick the same kind as Set does for a value, since Assign compares the two; a type added to
// one has to be added to the other.
TXqvMemRow::TKind TXqvMemRow::KindOf(const QVariant& aValue) {
  if (!aValue.isValid()) return TKind::kNull;
  switch (aValue.typeId()) {
    case QMetaType::Bool: return TKind::kBool;
    case QMetaType::Int: return TKind::kInt32;
    case QMetaType::LongLong: return TKind::kInt64;
    case QMetaType::Double: return TKind::kDouble;
    case QMetaType::QDateTime: return TKind::kDateTime;
    case QMetaType::QString: {
      const QString* s = static_cast<const QString*>(aValue.constData());
      return s->isNull() ? TKind::kNullText : (s->isEmpty() ? TKind::kEmptyText : TKind::kText);
    }
    case QMetaType::QByteArray: return TKind::kBytes;
    default: return TKind::kOther;
  }
}

void TXqvMemRow::Assign(const QVariantList& aValues) {
  static const QVariant null;
  for (int c = 0; c < FWidth; ++c) {
    const QVariant& v = c < aValues.size() ? aValues[c] : null;
    const TKind k = KindOf(v);
    // Equality alone is too loose: a kInt64 5 would stay when an int 5 is assigned, and the cell
    // would keep its old type.
    if (k == Kinds()[c] && (k == TKind::kNull || k == TKind::kNullText || k == TKind::kEmptyText || Value(c) == v))
      continue;
    Set(c, v);
  }
}

void TXqvMemRow::CopyCell(int aColumn, const TXqvMemRow& aFrom, int aFromColumn) {
  if (&aFrom == this && aColumn == aFromColumn) return;
  // Kind gives kNull for a source column out of range, so such a copy clears the target cell.
  const TKind k = aFrom.Kind(aFromColumn);
  if (k == TKind::kNull) {
    Reset(aColumn);
    return;
  }
  const TCell& from = aFrom.Cells()[aFromColumn];
  switch (k) {
    case TKind::kText:
    case TKind::kBytes:
    case TKind::kOther:
      from.N->Refs.fetch_add(1, std::memory_order_relaxed);
      SetNode(aColumn, k, from.N);
      return;
    case TKind::kDateTime: {
      const QDateTime value = *std::launder(reinterpret_cast<const QDateTime*>(from.DateTime));
      Reset(aColumn);
      new (Cells()[aColumn].DateTime) QDateTime(value);
      Kinds()[aColumn] = k;
      return;
    }
    default: SetBits(aColumn, k, from.I); return;
  }
}

// --- text sharing -----------------------------------------------------------

TXqvMemRow::TTextSharing::TTextSharing(TTextSharing&& aOther) noexcept
    : FSeen(std::move(aOther.FSeen)), FHits(aOther.FHits), FGaveUp(aOther.FGaveUp) {
  // The references moved over with the table; the source must end up empty, or its destructor
  // would drop them a second time.
  aOther.FSeen = QHash<QString, TNode*>();
}

TXqvMemRow::TTextSharing::~TTextSharing() { Forget(); }

// Drops only the table's own references; texts still used by rows live on in their cells.
void TXqvMemRow::TTextSharing::Forget() {
  for (TNode* n : std::as_const(FSeen)) Unref<QString>(n);
  FSeen = QHash<QString, TNode*>();
}

void TXqvMemRow::TTextSharing::SetText(TXqvMemRow& aRow, int aColumn, QString&& aText) {
  if (FGaveUp || aText.isEmpty()) {
    aRow.SetText(aColumn, aText);
    return;
  }
  if (const auto it = FSeen.constFind(aText); it != FSeen.constEnd()) {
    it.value()->Refs.fetch_add(1, std::memory_order_relaxed);
    aRow.SetNode(aColumn, TKind::kText, it.value());
    ++FHits;
    return;
  }
  // The new node's 1 reference goes to the cell, and Remember adds one for the table.
  auto* node = new TNodeOf<QString>(std::move(aText));
  aRow.SetNode(aColumn, TKind::kText, node);
  Remember(node->Value, node);
}

void TXqvMemRow::TTextSharing::Remember(const QString& aText, TNode* aNode) {
  aNode->Refs.fetch_add(1, std::memory_order_relaxed);
  FSeen.insert(aText, aNode);
  // Judged once, when the 256th different text arrives: with fewer than 256 / 8 = 32 hits by then
  // the table is dropped for good, while a column with 32 or more goes on sharing and is not
  // tested again.
  if (FSeen.size() == kTrial && FHits < kTrial / 8) {
    Forget();
    FGaveUp = true;
  }
}

void TXqvMemRow::TTextSharing::Share(TXqvMemRow& aRow, int aColumn) {
  if (FGaveUp || aRow.Kind(aColumn) != TKind::kText) return;
  TNode* mine = aRow.Cells()[aColumn].N;
  const QString& text = static_cast<const TNodeOf<QString>*>(mine)->Value;
  if (const auto it = FSeen.constFind(text); it != FSeen.constEnd()) {
    if (it.value() != mine) {
      // SetNode frees the cell's own node if nobody else holds it, so text must not be read after
      // this.
      it.value()->Refs.fetch_add(1, std::memory_order_relaxed);
      aRow.SetNode(aColumn, TKind::kText, it.value());
    }
    ++FHits;
    return;
  }
  Remember(text, mine);
}

// --- row list ---------------------------------------------------------------

TXqvMemRows::TXqvMemRows(std::initializer_list<QVariantList> aRows) {
  FRows.reserve(aRows.size());
  for (const QVariantList& r : aRows) append(r);
}

TXqvMemRows::TXqvMemRows(const QList<QVariantList>& aRows) {
  FRows.reserve(static_cast<size_t>(aRows.size()));
  for (const QVariantList& r : aRows) append(r);
}

// Rows are copied rather than shared, because Row and Rows hand them out for writing and a change
// must not show in the other list.
TXqvMemRows::TXqvMemRows(const TXqvMemRows& aOther) {
  FRows.reserve(aOther.FRows.size());
  for (const auto& r : aOther.FRows) FRows.push_back(r->Copy());
}

TXqvMemRows& TXqvMemRows::operator=(const TXqvMemRows& aOther) {
  if (this != &aOther) {
    // The copy is complete before the old rows go, so a failed allocation leaves this list
    // unchanged.
    TXqvMemRows copy(aOther);
    FRows = std::move(copy.FRows);
  }
  return *this;
}

QList<QVariantList> TXqvMemRows::ToLists() const {
  QList<QVariantList> l;
  l.reserve(size());
  for (const auto& r : FRows) l.append(r->ToList());
  return l;
}

bool TXqvMemRows::operator==(const TXqvMemRows& aOther) const {
  if (aOther.FRows.size() != FRows.size()) return false;
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!(*FRows[i] == *aOther.FRows[i])) return false;
  return true;
}

bool TXqvMemRows::operator==(const QList<QVariantList>& aOther) const {
  if (aOther.size() != size()) return false;
  for (size_t i = 0; i < FRows.size(); ++i)
    if (!FRows[i]->SameValues(aOther[static_cast<qsizetype>(i)])) return false;
  return true;
}
