#pragma once
// One row of values, held compactly: an 8-byte cell per column plus a byte
// that tells what the cell holds. Integers, floats, Booleans and date-times
// sit in the cell itself; a text, a byte array or any other value sits in a
// small shared node the cell points to, so that equal texts of many rows
// cost one string. Values are handed out by value, as QVariant.
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>
#include <vector>

class TXqvMemRow {
  struct TNode;
  template <class T>
  struct TNodeOf;

 public:
  struct TDelete {
    void operator()(const TXqvMemRow* aRow) const noexcept;
  };
  using TPtr = std::unique_ptr<TXqvMemRow, TDelete>;
  // A further holder of a row another one owns (a view showing a store's
  // row as it was when the view last followed the store): the row lives
  // until every holder let go. The owner must not change a shared row in
  // place before the other holders took a copy of it.
  using TShared = std::unique_ptr<const TXqvMemRow, TDelete>;

  // A row of aWidth null values.
  static TPtr Create(int aWidth);
  static TPtr FromList(const QVariantList& aValues);
  TPtr Copy() const;
  TShared Share() const;
  // More than one holder.
  bool Shared() const { return FHolders.load(std::memory_order_acquire) > 1; }

  qint64 Id = 0;

  int Width() const { return FWidth; }
  int size() const { return FWidth; }
  // Null (an invalid QVariant) past the row's width.
  QVariant Value(int aColumn) const;
  QVariant operator[](int aColumn) const { return Value(aColumn); }
  QVariant value(int aColumn) const { return Value(aColumn); }
  QVariant at(int aColumn) const { return Value(aColumn); }
  // An invalid QVariant (a null value).
  bool IsNull(int aColumn) const;
  // The text of a cell that holds one, without a copy; nullptr otherwise.
  const QString* TextRef(int aColumn) const;
  QVariantList ToList() const;
  bool SameValues(const QVariantList& aValues) const;
  bool operator==(const TXqvMemRow& aOther) const;

  // Stores the value as it is (its type kept).
  void Set(int aColumn, const QVariant& aValue);
  void SetNull(int aColumn);
  void SetText(int aColumn, const QString& aText);
  void SetInteger(int aColumn, qint64 aValue);
  void SetFloat(int aColumn, double aValue);
  void SetBool(int aColumn, bool aValue);
  void SetInt32(int aColumn, qint32 aValue);
  // Sets every cell from the list (null past its end); a cell that holds an
  // equal value of the same type already is left as it is, so that its text
  // stays shared.
  void Assign(const QVariantList& aValues);
  // Another cell of another row (of any width) into this one, sharing its
  // text or bytes.
  void CopyCell(int aColumn, const TXqvMemRow& aFrom, int aFromColumn);

  // What a cell holds (the QVariant type it hands out).
  enum class TKind : quint8 {
    kNull,       // invalid QVariant
    kBool,       // bool
    kInt32,      // int
    kInt64,      // qlonglong
    kDouble,     // double
    kDateTime,   // QDateTime, in the cell
    kNullText,   // QString()
    kEmptyText,  // an empty, non-null QString
    kText,       // QString, in a shared node
    kBytes,      // QByteArray, in a shared node
    kOther       // any other QVariant, in a shared node
  };
  TKind Kind(int aColumn) const { return aColumn >= 0 && aColumn < FWidth ? Kinds()[aColumn] : TKind::kNull; }
  // The integer of a kInt32, kInt64 or kBool cell.
  qint64 Integer(int aColumn) const;
  double Float(int aColumn) const { return Cells()[aColumn].D; }

  // Shares equal texts of one column while rows are filled: a text met
  // before is stored as a second reference to the first one's node. A column
  // whose texts turn out to be nearly all different is left alone.
  class TTextSharing {
   public:
    TTextSharing() = default;
    TTextSharing(const TTextSharing&) = delete;
    TTextSharing& operator=(const TTextSharing&) = delete;
    TTextSharing(TTextSharing&&) noexcept;
    ~TTextSharing();
    void SetText(TXqvMemRow& aRow, int aColumn, QString&& aText);
    // Shares the text that a row's cell holds already.
    void Share(TXqvMemRow& aRow, int aColumn);

   private:
    static constexpr qsizetype kTrial = 256;
    QHash<QString, TNode*> FSeen;
    qsizetype FHits = 0;
    bool FGaveUp = false;
    void Forget();
    // Keeps aNode (one more reference) as the node of its text; gives up
    // sharing when the first texts turn out nearly all different.
    void Remember(const QString& aText, TNode* aNode);
  };

 private:
  union TCell {
    qint64 I;
    double D;
    TNode* N;
    alignas(QDateTime) unsigned char DateTime[sizeof(QDateTime)];
  };
  static_assert(sizeof(TCell) == 8, "a cell holds 8 bytes");

  explicit TXqvMemRow(int aWidth) : FWidth(aWidth) {}
  ~TXqvMemRow() = default;
  TXqvMemRow(const TXqvMemRow&) = delete;
  TXqvMemRow& operator=(const TXqvMemRow&) = delete;

  static size_t CellsOffset(int aWidth) { return (sizeof(TXqvMemRow) + static_cast<size_t>(aWidth) + 7) & ~size_t(7); }
  TKind* Kinds() { return reinterpret_cast<TKind*>(this + 1); }
  const TKind* Kinds() const { return reinterpret_cast<const TKind*>(this + 1); }
  TCell* Cells() { return reinterpret_cast<TCell*>(reinterpret_cast<char*>(this) + CellsOffset(FWidth)); }
  const TCell* Cells() const {
    return reinterpret_cast<const TCell*>(reinterpret_cast<const char*>(this) + CellsOffset(FWidth));
  }
  static TKind KindOf(const QVariant& aValue);
  void Release(int aColumn);
  void Reset(int aColumn);
  void SetNode(int aColumn, TKind aKind, TNode* aNode);
  void SetBits(int aColumn, TKind aKind, qint64 aBits);
  // Lets go of one reference to a node holding a T; the last one frees it.
  template <class T>
  static void Unref(TNode* aNode);

  int FWidth;
  mutable std::atomic<quint32> FHolders{1};
};
static_assert(sizeof(TXqvMemRow) == 16, "the holder count fits beside the width");

// The rows of a table as a list: read like a list of value lists (each row
// handed out as a QVariantList), filled from value lists, but held as
// compact rows, which a memory table takes over without a copy.
class TXqvMemRows {
 public:
  TXqvMemRows() = default;
  TXqvMemRows(std::initializer_list<QVariantList> aRows);
  TXqvMemRows(const QList<QVariantList>& aRows);
  TXqvMemRows(const TXqvMemRows& aOther);
  TXqvMemRows(TXqvMemRows&&) noexcept = default;
  TXqvMemRows& operator=(const TXqvMemRows& aOther);
  TXqvMemRows& operator=(TXqvMemRows&&) noexcept = default;
  ~TXqvMemRows() = default;

  qsizetype size() const { return static_cast<qsizetype>(FRows.size()); }
  bool isEmpty() const { return FRows.empty(); }
  void reserve(qsizetype aCount) { FRows.reserve(static_cast<size_t>(aCount)); }
  void clear() { FRows.clear(); }
  void append(const QVariantList& aValues) { FRows.push_back(TXqvMemRow::FromList(aValues)); }
  void append(TXqvMemRow::TPtr aRow) { FRows.push_back(std::move(aRow)); }
  TXqvMemRows& operator<<(const QVariantList& aValues) {
    append(aValues);
    return *this;
  }
  QVariantList operator[](qsizetype aIndex) const { return FRows[static_cast<size_t>(aIndex)]->ToList(); }
  QVariantList at(qsizetype aIndex) const { return (*this)[aIndex]; }
  const TXqvMemRow& Row(qsizetype aIndex) const { return *FRows[static_cast<size_t>(aIndex)]; }
  TXqvMemRow& Row(qsizetype aIndex) { return *FRows[static_cast<size_t>(aIndex)]; }
  QList<QVariantList> ToLists() const;
  bool operator==(const TXqvMemRows& aOther) const;
  bool operator==(const QList<QVariantList>& aOther) const;

  class const_iterator {
   public:
    using value_type = QVariantList;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    explicit const_iterator(std::vector<TXqvMemRow::TPtr>::const_iterator aAt) : FAt(aAt) {}
    QVariantList operator*() const { return (*FAt)->ToList(); }
    const_iterator& operator++() {
      ++FAt;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return FAt == o.FAt; }
    bool operator!=(const const_iterator& o) const { return FAt != o.FAt; }

   private:
    std::vector<TXqvMemRow::TPtr>::const_iterator FAt;
  };
  const_iterator begin() const { return const_iterator(FRows.cbegin()); }
  const_iterator end() const { return const_iterator(FRows.cend()); }

  // The rows themselves, for a table to take over.
  std::vector<TXqvMemRow::TPtr>& Rows() { return FRows; }

 private:
  std::vector<TXqvMemRow::TPtr> FRows;
};
