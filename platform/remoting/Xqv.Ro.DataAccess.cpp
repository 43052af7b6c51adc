/*
 * Translates data-access structures to and from binary payloads, and turns conditions and sort
 * orders into SQL text. The four payload kinds share a six-byte header, and a decoder reads fields
 * in exactly the order in which its encoder wrote them, throwing EXqvRoMessageError on a value it
 * refuses. Table rows can be encoded in one call or piece by piece through TXqvDaStreamsWriter.
 * Decoding them tries several threads first and falls back to a single pass. The SQL builders take
 * field names from the table schema and pass values as binds, never as text.
 */
#include "Xqv.Ro.DataAccess.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Xqv.Parallel.h"

namespace {
constexpr char kMagic[4] = {'X', 'Q', 'D', 'A'};
constexpr quint8 kVersion = 1;
enum class PayloadKind : quint8 { Schema = 1, Requests = 2, Streams = 3, Deltas = 4 };
// Applied when the SQL is built, not when a condition is decoded.
constexpr int kMaxInValues = 1000;

[[noreturn]] void Fail(const QString& aText) { throw EXqvRoMessageError(aText); }

// Six bytes: four of magic, one of version and one of kind. ExpectHeader tests for that length
// before it takes anything.
void Header(TXqvRoWriter& w, PayloadKind k) {
  w.Raw(kMagic, 4);
  w.U8(kVersion);
  w.U8(static_cast<quint8>(k));
}
void ExpectHeader(TXqvRoReader& r, PayloadKind k) {
  // The length is tested first, so a payload of fewer than six bytes gets this message and the
  // reads below stay within the data.
  if (r.Remaining() < 6 || std::memcmp(r.Take(4), kMagic, 4) != 0) Fail(QStringLiteral("Not a data-access payload"));
  const quint8 v = r.U8();
  if (v != kVersion) Fail(QStringLiteral("Unsupported data-access payload version %1").arg(v));
  if (r.U8() != static_cast<quint8>(k)) Fail(QStringLiteral("Unexpected data-access payload kind"));
}
// Leftover bytes mean that writer and reader disagree about the layout, so they are an error even
// when the fields before them decoded well.
void ExpectEnd(const TXqvRoReader& r) {
  if (r.Remaining() != 0) Fail(QStringLiteral("%1 bytes after the end of the payload").arg(r.Remaining()));
}

// Scalar values: the remoting type tag, then the value.
void WriteVariant(TXqvRoWriter& w, const QVariant& v) {
  if (!v.isValid() || v.isNull()) {
    w.U8(static_cast<quint8>(TXqvRoType::Null));
    return;
  }
  switch (v.typeId()) {
    case QMetaType::Bool:
      w.U8(static_cast<quint8>(TXqvRoType::Boolean));
      w.U8(v.toBool() ? 1 : 0);
      return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::UShort:
      // Types that fit a signed 32-bit value share this tag, so the reader returns an int for a
      // short or a char. UInt belongs to the next group because 4294967295 would not fit.
      w.U8(static_cast<quint8>(TXqvRoType::Int32));
      w.U32(static_cast<quint32>(v.toInt()));
      return;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
      w.U8(static_cast<quint8>(TXqvRoType::Int64));
      w.I64(v.toLongLong());
      return;
    case QMetaType::Double:
    case QMetaType::Float:
      w.U8(static_cast<quint8>(TXqvRoType::Double));
      w.F64(v.toDouble());
      return;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
      // A plain date is sent as a date-time too. The tag does not keep the difference, so the
      // reader returns a QDateTime for both.
      w.U8(static_cast<quint8>(TXqvRoType::DateTime));
      w.F64(XqvRoDateTimeToDays(v.toDateTime()));
      return;
    case QMetaType::QByteArray:
      w.U8(static_cast<quint8>(TXqvRoType::Binary));
      w.Bytes(v.toByteArray());
      return;
    default:
      // Types without a case of their own travel as their string form and come back as text.
      w.U8(static_cast<quint8>(TXqvRoType::Text));
      w.Text(v.toString());
      return;
  }
}

// The value that follows its type tag t.
QVariant ReadValueOfType(TXqvRoReader& r, quint8 t) {
  switch (static_cast<TXqvRoType>(t)) {
    case TXqvRoType::Null: return QVariant();
    case TXqvRoType::Text: return r.Text();
    case TXqvRoType::Boolean: {
      const quint8 b = r.U8();
      // Only 0 and 1 are accepted. SkipCell applies the same rule, and the two must agree for the
      // threaded read to refuse what this one refuses.
      if (b > 1) Fail(QStringLiteral("Invalid Boolean %1").arg(b));
      return b == 1;
    }
    case TXqvRoType::Int32: return r.I32();
    case TXqvRoType::Int64: return r.I64();
    case TXqvRoType::Double: return r.F64();
    case TXqvRoType::DateTime: return XqvRoDaysToDateTime(r.F64());
    case TXqvRoType::Binary: return r.Bytes();
    default: Fail(QStringLiteral("Invalid value type %1 in a data-access payload").arg(t));
  }
}

QVariant ReadVariant(TXqvRoReader& r) { return ReadValueOfType(r, r.U8()); }

// A cell of a row, written as WriteVariant writes the value it holds.
void WriteCell(TXqvRoWriter& w, const TXqvMemRow& aRow, int aColumn) {
  using K = TXqvMemRow::TKind;
  switch (aRow.Kind(aColumn)) {
    case K::kNull: w.U8(static_cast<quint8>(TXqvRoType::Null)); return;
    case K::kBool:
      w.U8(static_cast<quint8>(TXqvRoType::Boolean));
      w.U8(aRow.Integer(aColumn) ? 1 : 0);
      return;
    case K::kInt32:
      w.U8(static_cast<quint8>(TXqvRoType::Int32));
      w.U32(static_cast<quint32>(static_cast<qint32>(aRow.Integer(aColumn))));
      return;
    case K::kInt64:
      w.U8(static_cast<quint8>(TXqvRoType::Int64));
      w.I64(aRow.Integer(aColumn));
      return;
    case K::kDouble:
      w.U8(static_cast<quint8>(TXqvRoType::Double));
      w.F64(aRow.Float(aColumn));
      return;
    case K::kNullText:
    case K::kEmptyText:
    case K::kText:
      // The three text states go out under the Text tag. A null text is therefore not sent as a
      // Null cell.
      w.U8(static_cast<quint8>(TXqvRoType::Text));
      w.Text(*aRow.TextRef(aColumn));
      return;
    // Kinds not listed above go through a QVariant, which picks the tag by the value's type.
    default: WriteVariant(w, aRow.Value(aColumn)); return;
  }
}

// The date-times of one payload: making a local date-time costs a
// time-zone look-up, and many rows share theirs (made or changed
// together), so each value is made once. Given up when the values turn out
// nearly all different.
class TDateTimes {
 public:
  QDateTime Of(double aDays) {
    if (!FKeep) return XqvRoDaysToDateTime(aDays);
    quint64 key;
    // The bit pattern is the key, so a hit needs exactly the same double. It also lets a NaN find
    // its own entry, which comparing doubles would not.
    std::memcpy(&key, &aDays, sizeof key);
    ++FAsks;
    auto it = FMade.constFind(key);
    if (it != FMade.constEnd()) {
      ++FHits;
      return it.value();
    }
    const QDateTime made = XqvRoDaysToDateTime(aDays);
    // Judged once, when the 1024th request is a miss. With 200 hits by then the cache is dropped
    // and later values are made directly; with 300 it stays for the rest of the payload.
    if (FAsks == 1024 && FHits < 256) {
      FKeep = false;
      FMade.clear();
    } else {
      FMade.insert(key, made);
    }
    return made;
  }

 private:
  QHash<quint64, QDateTime> FMade;
  qsizetype FAsks = 0, FHits = 0;
  bool FKeep = true;
};

// A value read straight into a row's cell (texts and numbers without a
// QVariant between); a date-time goes to aDate(row, column, days).
template <class FDate>
void ReadCell(TXqvRoReader& r, TXqvMemRow& aRow, int aColumn, FDate&& aDate) {
  const quint8 t = r.U8();
  switch (static_cast<TXqvRoType>(t)) {
    case TXqvRoType::DateTime: aDate(aRow, aColumn, r.F64()); return;
    case TXqvRoType::Null: return;
    case TXqvRoType::Text: aRow.SetText(aColumn, r.Text()); return;
    case TXqvRoType::Int32: aRow.SetInt32(aColumn, r.I32()); return;
    case TXqvRoType::Int64: aRow.SetInteger(aColumn, r.I64()); return;
    case TXqvRoType::Double: aRow.SetFloat(aColumn, r.F64()); return;
    // Booleans and binaries take this path, and so do invalid tags, which ReadValueOfType refuses
    // with an exception.
    default: aRow.Set(aColumn, ReadValueOfType(r, t)); return;
  }
}

// Steps over a row's cell as ReadCell reads it; false for a value ReadCell
// refuses.
bool SkipCell(TXqvRoReader& r) {
  switch (static_cast<TXqvRoType>(r.U8())) {
    case TXqvRoType::Null: return true;
    // The count is in UTF-16 units, so 5 units step over 10 bytes. It is widened before the
    // multiplication to keep the product out of 32-bit arithmetic.
    case TXqvRoType::Text: r.Take(qsizetype(r.Count(2)) * 2); return true;
    case TXqvRoType::Boolean: return r.U8() <= 1;
    case TXqvRoType::Int32: r.Take(4); return true;
    case TXqvRoType::Int64:
    case TXqvRoType::Double:
    case TXqvRoType::DateTime: r.Take(8); return true;
    case TXqvRoType::Binary: r.Take(r.Count(1)); return true;
    default: return false;
  }
}

template <class FDate>
void ReadRows(TXqvRoReader& r, quint32 aRows, int aWidth, std::vector<TXqvMemRow::TPtr>& aOut, FDate&& aDate) {
  for (quint32 k = 0; k < aRows; ++k) {
    TXqvMemRow::TPtr row = TXqvMemRow::Create(aWidth);
    for (int f = 0; f < aWidth; ++f) ReadCell(r, *row, f, aDate);
    aOut.push_back(std::move(row));
  }
}

// A large table's rows are made side by side, a stretch of rows per part:
// making the rows' texts and cells is most of a read of many rows. A walk
// that only steps over the cells finds where each stretch begins. Making a
// local date-time takes a lock of the time-zone code, so the parts only note
// their date-times, which are made afterwards in row order, as one pass
// would make them. Anything that the walk or a part refuses sends the
// caller back to reading the rows in one pass, which raises what it always
// raised. True when the rows are read and r stands after them.
constexpr quint32 kRowsPerPart = 4096;
bool ReadRowsSideBySide(TXqvRoReader& r, const char* aData, qsizetype aSize, quint32 aRows, int aWidth,
                        std::vector<TXqvMemRow::TPtr>& aOut, TDateTimes& aDates) {
  // Below 8192 rows, or with a single thread, the caller's one pass does the work.
  if (aRows < 2 * kRowsPerPart || XqvParallelThreads() < 2) return false;
  // Rounds up: 10000 rows make 3 parts, starting at rows 0, 4096 and 8192, and the last one holds
  // 1808 rows.
  const int parts = int((aRows + kRowsPerPart - 1) / kRowsPerPart);
  std::vector<qsizetype> starts(static_cast<size_t>(parts));
  qsizetype end = 0;
  try {
    // A copy does the walking, so r has not moved when this function returns false and the caller
    // can read the same rows from it.
    TXqvRoReader walk = r;
    for (quint32 k = 0; k < aRows; ++k) {
      // Offsets count from the start of the whole payload, not from the first row, because each
      // part opens its own reader at aData.
      if (k % kRowsPerPart == 0) starts[k / kRowsPerPart] = aSize - walk.Remaining();
      for (int f = 0; f < aWidth; ++f)
        if (!SkipCell(walk)) return false;
    }
    end = aSize - walk.Remaining();
  } catch (const EXqvRoMessageError&) {
    return false;
  }
  struct TDateCell {
    // Points at the row object, not at its TPtr. Moving the pointer into another vector or growing
    // mine.Rows does not move the row.
    TXqvMemRow* Row;
    int Column;
    double Days;
  };
  struct TPart {
    std::vector<TXqvMemRow::TPtr> Rows;
    std::vector<TDateCell> Dates;
  };
  std::vector<TPart> made(static_cast<size_t>(parts));
  try {
    XqvParallelFor(parts, [&](int k) {
      // Each part has its own reader and its own element of made, so the threads share only data
      // that they do not change.
      TXqvRoReader part(aData, aSize, r.Limits());
      part.Take(starts[size_t(k)]);
      const quint32 count = std::min(kRowsPerPart, aRows - quint32(k) * kRowsPerPart);
      TPart& mine = made[size_t(k)];
      mine.Rows.reserve(count);
      ReadRows(part, count, aWidth, mine.Rows, [&mine](TXqvMemRow& aRow, int aColumn, double aDays) {
        mine.Dates.push_back({&aRow, aColumn, aDays});
      });
    });
  } catch (...) {
    // Nothing has been added to aOut and r has not moved, so the fallback starts from the same
    // state. The rows made so far are discarded with made.
    return false;
  }
  for (TPart& p : made) {
    // Runs on the calling thread, because TDateTimes has no lock. Going through the parts in order
    // also keeps the rows in payload order.
    for (const TDateCell& d : p.Dates) d.Row->Set(d.Column, aDates.Of(d.Days));
    for (TXqvMemRow::TPtr& row : p.Rows) aOut.push_back(std::move(row));
  }
  // Moves r from the first row to the end of the last. If r stands at byte 100 and end is 900, it
  // takes 800.
  r.Take(end - (aSize - r.Remaining()));
  return true;
}

void WriteValues(TXqvRoWriter& w, const QVariantList& l) {
  w.U32(static_cast<quint32>(l.size()));
  for (const auto& v : l) WriteVariant(w, v);
}
QVariantList ReadValues(TXqvRoReader& r) {
  // The argument of Count is the fewest bytes one item occupies, here the lone type tag of a null.
  // The decoders below derive theirs in the same way, so it must follow a change of layout.
  const quint32 n = r.Count(1);
  QVariantList l;
  l.reserve(n);
  for (quint32 i = 0; i < n; ++i) l.append(ReadVariant(r));
  return l;
}
void WriteStrings(TXqvRoWriter& w, const QStringList& l) {
  w.U32(static_cast<quint32>(l.size()));
  for (const auto& s : l) w.Text(s);
}
QStringList ReadNames(TXqvRoReader& r) {
  // An empty name still takes its four-byte length.
  const quint32 n = r.Count(4);
  QStringList l;
  l.reserve(n);
  for (quint32 i = 0; i < n; ++i) l.append(r.Name());
  return l;
}

void WriteFields(TXqvRoWriter& w, const QList<TXqvDaField>& fields) {
  w.U32(static_cast<quint32>(fields.size()));
  for (const auto& f : fields) {
    w.Text(f.Name);
    w.U8(static_cast<quint8>(f.Type));
    w.U32(static_cast<quint32>(f.Size));
    // Bit 0 is Required and bit 1 is InPrimaryKey, so a required key field is written as 3.
    // ReadFields refuses anything above that, and a new flag needs its limit raised.
    w.U8((f.Required ? 1 : 0) | (f.InPrimaryKey ? 2 : 0));
    WriteVariant(w, f.Default);
  }
}
QList<TXqvDaField> ReadFields(TXqvRoReader& r) {
  // Eleven bytes at least: 4 for the name's length, 1 for the type, 4 for the size, 1 for the
  // flags and 1 for the default's tag.
  const quint32 n = r.Count(11);
  QList<TXqvDaField> fields;
  fields.reserve(n);
  for (quint32 i = 0; i < n; ++i) {
    TXqvDaField f;
    f.Name = r.Name();
    const quint8 t = r.U8();
    // Checked before the cast so that no unknown enumerator gets into the model. A type numbered
    // after Int16 is refused until this bound is moved.
    if (t < 1 || t > static_cast<quint8>(TXqvDaFieldType::Int16)) Fail(QStringLiteral("Unknown field type %1").arg(t));
    f.Type = static_cast<TXqvDaFieldType>(t);
    f.Size = r.I32();
    if (f.Size < 0) Fail(QStringLiteral("Negative field size"));
    const quint8 flags = r.U8();
    if (flags > 3) Fail(QStringLiteral("Invalid field flags %1").arg(flags));
    f.Required = flags & 1;
    f.InPrimaryKey = flags & 2;
    f.Default = ReadVariant(r);
    fields.append(f);
  }
  return fields;
}

// Writes the tree depth first, a node's kind before its content. None has no content, Compare has
// a field, an operator and values, and the other kinds have a count followed by their children.
void WriteCondition(TXqvRoWriter& w, const TXqvDaCondition& c) {
  w.U8(static_cast<quint8>(c.NodeKind));
  switch (c.NodeKind) {
    case TXqvDaCondition::Kind::None: break;
    case TXqvDaCondition::Kind::Compare:
      w.Text(c.Field);
      w.U8(static_cast<quint8>(c.Op));
      WriteValues(w, c.Values);
      break;
    default:
      w.U32(static_cast<quint32>(c.Children.size()));
      for (const auto& ch : c.Children) WriteCondition(w, ch);
  }
}
TXqvDaCondition ReadCondition(TXqvRoReader& r, int aDepth) {
  // The root is at depth 0, so a MaxDepth of 1 admits the root and its direct children. The check
  // bounds the recursion, whose depth the payload decides.
  if (aDepth > r.Limits().MaxDepth) Fail(QStringLiteral("Condition nested too deeply"));
  TXqvDaCondition c;
  const quint8 k = r.U8();
  if (k > static_cast<quint8>(TXqvDaCondition::Kind::Not)) Fail(QStringLiteral("Unknown condition kind %1").arg(k));
  c.NodeKind = static_cast<TXqvDaCondition::Kind>(k);
  switch (c.NodeKind) {
    case TXqvDaCondition::Kind::None: break;
    case TXqvDaCondition::Kind::Compare: {
      c.Field = r.Name();
      const quint8 op = r.U8();
      if (op < 1 || op > static_cast<quint8>(TXqvDaOperator::In)) Fail(QStringLiteral("Unknown operator %1").arg(op));
      c.Op = static_cast<TXqvDaOperator>(op);
      // The number of values is not matched to the operator here. BuildWhere does that when the
      // condition becomes SQL.
      c.Values = ReadValues(r);
      break;
    }
    default: {
      const quint32 n = r.Count(1);
      for (quint32 i = 0; i < n; ++i) c.Children.append(ReadCondition(r, aDepth + 1));
    }
  }
  return c;
}
}  // namespace

// ---- model ----

bool TXqvDaField::operator==(const TXqvDaField& o) const {
  return Name == o.Name && Type == o.Type && Size == o.Size && Required == o.Required &&
         InPrimaryKey == o.InPrimaryKey && Default == o.Default;
}
// Ignores case and returns the first match in field order, or -1 when there is none.
int TXqvDaTableSchema::IndexOf(const QString& aField) const {
  for (int i = 0; i < Fields.size(); ++i)
    if (Fields[i].Name.compare(aField, Qt::CaseInsensitive) == 0) return i;
  return -1;
}
QStringList TXqvDaTableSchema::FieldNames() const {
  QStringList l;
  for (const auto& f : Fields) l.append(f.Name);
  return l;
}
QStringList TXqvDaTableSchema::KeyFields() const {
  QStringList l;
  for (const auto& f : Fields)
    if (f.InPrimaryKey) l.append(f.Name);
  return l;
}
// The pointer refers into Tables, so it holds only while the schema lives and its list is not
// changed. It is null for an unknown table.
const TXqvDaTableSchema* TXqvDaSchema::Find(const QString& aTable) const {
  for (const auto& t : Tables)
    if (t.Name.compare(aTable, Qt::CaseInsensitive) == 0) return &t;
  return nullptr;
}

TXqvDaCondition TXqvDaCondition::Compare(const QString& aField, TXqvDaOperator aOp, QVariantList aValues) {
  TXqvDaCondition c;
  c.NodeKind = Kind::Compare;
  c.Field = aField;
  c.Op = aOp;
  c.Values = std::move(aValues);
  return c;
}
TXqvDaCondition TXqvDaCondition::And(QList<TXqvDaCondition> aChildren) {
  TXqvDaCondition c;
  c.NodeKind = Kind::And;
  c.Children = std::move(aChildren);
  return c;
}
TXqvDaCondition TXqvDaCondition::Or(QList<TXqvDaCondition> aChildren) {
  TXqvDaCondition c;
  c.NodeKind = Kind::Or;
  c.Children = std::move(aChildren);
  return c;
}
TXqvDaCondition TXqvDaCondition::Not(TXqvDaCondition aChild) {
  TXqvDaCondition c;
  c.NodeKind = Kind::Not;
  // BuildWhere accepts a Not only with exactly one child, which this constructor provides.
  c.Children = {std::move(aChild)};
  return c;
}
// Compares structure, not meaning: the same children in another order make a different condition,
// and field names must match in case although IndexOf ignores it.
bool TXqvDaCondition::operator==(const TXqvDaCondition& o) const {
  return NodeKind == o.NodeKind && Field == o.Field && Op == o.Op && Values == o.Values && Children == o.Children;
}
bool TXqvDaTableRequest::operator==(const TXqvDaTableRequest& o) const {
  return TableName == o.TableName && FieldNames == o.FieldNames && Where == o.Where && OrderBy == o.OrderBy &&
         MaxRecords == o.MaxRecords;
}
bool TXqvDaDataStream::operator==(const TXqvDaDataStream& o) const {
  return TableName == o.TableName && Fields == o.Fields && Rows == o.Rows;
}
bool TXqvDaChange::operator==(const TXqvDaChange& o) const {
  return RecId == o.RecId && Kind == o.Kind && OldValues == o.OldValues && NewValues == o.NewValues &&
         Status == o.Status && Message == o.Message;
}
bool TXqvDaDelta::operator==(const TXqvDaDelta& o) const {
  return TableName == o.TableName && FieldNames == o.FieldNames && KeyFields == o.KeyFields && Changes == o.Changes;
}

// ---- codecs ----

QByteArray XqvDaEncodeSchema(const TXqvDaSchema& aSchema) {
  QByteArray out;
  TXqvRoWriter w(out);
  Header(w, PayloadKind::Schema);
  w.U32(static_cast<quint32>(aSchema.Tables.size()));
  for (const auto& t : aSchema.Tables) {
    w.Text(t.Name);
    WriteFields(w, t.Fields);
  }
  return out;
}
TXqvDaSchema XqvDaDecodeSchema(const QByteArray& aData, const TXqvRoLimits& aLimits) {
  // The total size is tested before anything is read or allocated for the content.
  if (aData.size() > aLimits.MaxMessageSize) Fail(QStringLiteral("Payload exceeds the size limit"));
  TXqvRoReader r(aData.constData(), aData.size(), aLimits);
  ExpectHeader(r, PayloadKind::Schema);
  TXqvDaSchema s;
  // A table takes at least 8 bytes, an empty name's length and a field count.
  const quint32 n = r.Count(8);
  for (quint32 i = 0; i < n; ++i) {
    TXqvDaTableSchema t;
    t.Name = r.Name();
    t.Fields = ReadFields(r);
    s.Tables.append(t);
  }
  ExpectEnd(r);
  return s;
}

QByteArray XqvDaEncodeRequests(const QList<TXqvDaTableRequest>& aRequests) {
  QByteArray out;
  TXqvRoWriter w(out);
  Header(w, PayloadKind::Requests);
  w.U32(static_cast<quint32>(aRequests.size()));
  for (const auto& q : aRequests) {
    w.Text(q.TableName);
    WriteStrings(w, q.FieldNames);
    WriteCondition(w, q.Where);
    w.U32(static_cast<quint32>(q.OrderBy.size()));
    for (const auto& o : q.OrderBy) {
      w.Text(o.Field);
      w.U8(o.Descending ? 1 : 0);
    }
    // The limit is signed: -1 goes out as 0xFFFFFFFF and is read back with I32. It is the lowest
    // value the decoder accepts.
    w.U32(static_cast<quint32>(q.MaxRecords));
  }
  return out;
}
QList<TXqvDaTableRequest> XqvDaDecodeRequests(const QByteArray& aData, const TXqvRoLimits& aLimits) {
  if (aData.size() > aLimits.MaxMessageSize) Fail(QStringLiteral("Payload exceeds the size limit"));
  TXqvRoReader r(aData.constData(), aData.size(), aLimits);
  ExpectHeader(r, PayloadKind::Requests);
  QList<TXqvDaTableRequest> l;
  // The least request is 17 bytes: 4 for the table name, 4 for the field count, 1 for an empty
  // condition, 4 for the sort count and 4 for the record limit.
  const quint32 n = r.Count(17);
  for (quint32 i = 0; i < n; ++i) {
    TXqvDaTableRequest q;
    q.TableName = r.Name();
    q.FieldNames = ReadNames(r);
    q.Where = ReadCondition(r, 0);
    const quint32 no = r.Count(5);
    for (quint32 j = 0; j < no; ++j) {
      TXqvDaOrder o;
      o.Field = r.Name();
      const quint8 d = r.U8();
      if (d > 1) Fail(QStringLiteral("Invalid sort direction"));
      o.Descending = d == 1;
      q.OrderBy.append(o);
    }
    q.MaxRecords = r.I32();
    if (q.MaxRecords < -1) Fail(QStringLiteral("Invalid record limit"));
    l.append(q);
  }
  ExpectEnd(r);
  return l;
}

QByteArray XqvDaEncodeDataStreams(const QList<TXqvDaDataStream>& aStreams) {
  QByteArray out;
  TXqvRoWriter w(out);
  Header(w, PayloadKind::Streams);
  w.U32(static_cast<quint32>(aStreams.size()));
  for (const auto& s : aStreams) {
    w.Text(s.TableName);
    WriteFields(w, s.Fields);
    w.U32(static_cast<quint32>(s.Rows.size()));
    const int width = static_cast<int>(s.Fields.size());
    for (qsizetype k = 0; k < s.Rows.size(); ++k) {
      // Every row holds exactly one value per field; short rows are padded
      // with nulls (a cell past a row's width is null) so that the reader
      // can rely on the shape.
      const TXqvMemRow& row = s.Rows.Row(k);
      for (int i = 0; i < width; ++i) WriteCell(w, row, i);
    }
  }
  return out;
}
namespace {
// The free room kept in front of a streams payload: the message that
// carries it is written there in place of copying the payload behind it.
constexpr qsizetype kMessageRoom = 1024;

// A payload's buffer that grows past a megabyte is a large table's (a
// project's topics): it then leaps to kLeapTo, of which only what is written
// is backed by memory (up to the large page it ends in), instead of being
// copied at each doubling.
constexpr qsizetype kLeapFrom = qsizetype(1) << 20;
constexpr qsizetype kLeapTo = qsizetype(32) << 20;

// An empty byte array of room for aBytes, with kMessageRoom free in front.
// A buffer of many megabytes starts on a large page's boundary and asks for
// large pages; the stretch skipped in front of it is never touched.
QByteArray WithRoomInFront(qsizetype aBytes) {
  aBytes = std::max<qsizetype>(aBytes, 1);
  const bool large = aBytes >= 2 * kXqvRoLargePage;
  // One extra large page is allocated so that, wherever the aligned start falls, aBytes still fit
  // behind it.
  QByteArray b(kMessageRoom + (large ? kXqvRoLargePage : 0) + aBytes, Qt::Uninitialized);
  qsizetype front = kMessageRoom;
  if (large) {
    const quintptr start = reinterpret_cast<quintptr>(b.constData()) + kMessageRoom;
    // The distance up to the next page boundary, which needs a page size that is a power of two.
    // With a page of 0x1000 and a start of 0x1234 it gives 0xDCC, and the sum is 0x2000; an
    // aligned start gives 0.
    front += static_cast<qsizetype>((quintptr(0) - start) & quintptr(kXqvRoLargePage - 1));
  }
  b.remove(0, front);  // erasing at the front only moves the start
  // Asked before its first byte is written (a page faulted in before would
  // keep its stretch on small pages).
  if (large) XqvRoAskForLargePages(b.data(), b.capacity() - b.data_ptr().freeSpaceAtBegin());
  // Truncating keeps the allocation and the room in front, whereas clear() would give up both.
  b.truncate(0);
  return b;
}
}  // namespace

// The stream count goes out here, before any stream exists, and is not corrected later. The caller
// must therefore begin exactly aStreams streams.
TXqvDaStreamsWriter::TXqvDaStreamsWriter(qsizetype aStreams) : FOut(WithRoomInFront(4096)) {
  Header(FWriter, PayloadKind::Streams);
  FWriter.U32(static_cast<quint32>(aStreams));
  Spread();
}

// Shrinks FOut to the FLen bytes really written, so that FWriter appends right behind them. Spread
// undoes this, and code that uses FWriter must stand between the two.
void TXqvDaStreamsWriter::Cut() { FOut.truncate(FLen); }

void TXqvDaStreamsWriter::Spread() {
  FLen = FOut.size();
  // Makes the whole buffer addressable, so cells can be written through pointers without resizing
  // for each one. The room in front is subtracted because asking for more than what lies behind it
  // would reallocate. From here FLen, not FOut.size(), is the payload's length.
  FOut.resize(FOut.capacity() - FOut.data_ptr().freeSpaceAtBegin());
  FCap = FOut.size();
}

void TXqvDaStreamsWriter::Grow(qsizetype n) {
  // Doubled when it runs out (or leapt, see kLeapTo): a table's payload runs
  // to megabytes, and each growth copies (and touches fresh pages for) all
  // of it.
  qsizetype want = std::max(FLen + n, 2 * FCap);
  // With FCap at 600000 the doubled size is 1200000, which is past kLeapFrom, so the buffer
  // becomes 32 MiB at once. Beyond 16 MiB doubling decides again.
  if (want >= kLeapFrom) want = std::max(want, kLeapTo);
  QByteArray grown = WithRoomInFront(want);
  grown.resize(FLen);
  // Only the written bytes are copied. Pointers into the old buffer end here, which is why the
  // open row count and text are remembered as offsets.
  std::memcpy(grown.data(), FOut.constData(), static_cast<size_t>(FLen));
  FOut = std::move(grown);
  Spread();
}

void TXqvDaStreamsWriter::EndStream() {
  // A negative offset means that no stream is open, so the first BeginStream and a Take without
  // streams pass through here harmlessly.
  if (FRowsAt < 0) return;
  // Overwrites the zero that BeginStream left as a placeholder, since the number of rows is known
  // only at the end.
  qToLittleEndian(FRows, FOut.data() + FRowsAt);
  FRowsAt = -1;
}

void TXqvDaStreamsWriter::BeginStream(const QString& aTableName, const QList<TXqvDaField>& aFields) {
  EndStream();
  Cut();
  FWriter.Text(aTableName);
  WriteFields(FWriter, aFields);
  // Taken after the fields and before the placeholder is written, so it is the offset of the count
  // itself.
  FRowsAt = FOut.size();
  FRows = 0;
  FWriter.U32(0);
  Spread();
}

// Gives the caller room for up to aMaxUnits UTF-16 units to fill in native byte order. EndText
// must follow with the number used before anything else is written, because the length is still
// unset and the reserved space is still counted at its maximum.
char16_t* TXqvDaStreamsWriter::BeginText(qsizetype aMaxUnits) {
  *Room(1) = static_cast<char>(TXqvRoType::Text);
  // Noted after the tag, so it points at the four-byte length.
  FTextAt = FLen;
  char* room = Room(4 + aMaxUnits * 2) + 4;
  // The payload packs its values without padding: a text that starts at an
  // odd address is written to an aligned scratch first.
  FTextInScratch = reinterpret_cast<quintptr>(room) % alignof(char16_t) != 0;
  if (!FTextInScratch) return reinterpret_cast<char16_t*>(room);
  // At least one unit, so that data() gives a usable pointer for an empty text as well.
  FTextScratch.resize(static_cast<size_t>(std::max<qsizetype>(aMaxUnits, 1)));
  return FTextScratch.data();
}

void TXqvDaStreamsWriter::EndText(qsizetype aUnits) {
  qToLittleEndian(static_cast<quint32>(aUnits), FOut.data() + FTextAt);
  // Computed afresh from the offset, since the text may sit in the scratch and not in the payload.
  char* room = FOut.data() + FTextAt + 4;
  if (FTextInScratch) {
    if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
      for (qsizetype i = 0; i < aUnits; ++i) FTextScratch[size_t(i)] = qToLittleEndian(FTextScratch[size_t(i)]);
    std::memcpy(room, FTextScratch.data(), static_cast<size_t>(aUnits) * 2);
  } else if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
    char16_t* units = reinterpret_cast<char16_t*>(room);
    for (qsizetype i = 0; i < aUnits; ++i) units[i] = qToLittleEndian(units[i]);
  }
  // Gives back the unused part of the reservation: BeginText(100) reserved 204 bytes, and
  // EndText(30) leaves 64 of them, 4 for the length and 60 for the text.
  FLen = FTextAt + 4 + aUnits * 2;
  FTextAt = -1;
}

// Encodes one value by way of a scratch row, so its bytes are those WriteCell gives for a stored
// cell. The result refers to FCell and is overwritten by the next call.
const QByteArray& TXqvDaStreamsWriter::CellOf(const QVariant& aValue) {
  FCell.resize(0);
  TXqvRoWriter w(FCell);
  FScratch->Set(0, aValue);
  WriteCell(w, *FScratch, 0);
  // Lets go of the value, so a large text or binary is not held until the next call.
  FScratch->SetNull(0);
  return FCell;
}

// Closes the open stream and cuts the spare capacity off the size before handing the buffer over.
// The header is written only by the constructor, so one writer yields one payload.
QByteArray TXqvDaStreamsWriter::Take() {
  EndStream();
  Cut();
  QByteArray done = std::move(FOut);
  FOut = QByteArray();
  FLen = FCap = 0;
  return done;
}

QList<TXqvDaDataStream> XqvDaDecodeDataStreams(const QByteArray& aData, const TXqvRoLimits& aLimits) {
  if (aData.size() > aLimits.MaxMessageSize) Fail(QStringLiteral("Payload exceeds the size limit"));
  TXqvRoReader r(aData.constData(), aData.size(), aLimits);
  ExpectHeader(r, PayloadKind::Streams);
  QList<TXqvDaDataStream> l;
  // Shared by the streams of the payload, so tables whose rows carry the same times profit from
  // each other.
  TDateTimes dates;
  const quint32 n = r.Count(12);
  for (quint32 i = 0; i < n; ++i) {
    TXqvDaDataStream s;
    s.TableName = r.Name();
    s.Fields = ReadFields(r);
    const qsizetype width = s.Fields.size();
    // A row takes at least one tag byte per field, so with 5 fields each row accounts for at least
    // 5 bytes.
    const quint32 rows = r.Count(width > 0 ? width : 1);
    // Rows without fields would occupy no bytes, and their number would then have nothing in the
    // payload to back it.
    if (width == 0 && rows > 0) Fail(QStringLiteral("Rows without fields"));
    s.Rows.reserve(rows);
    // On false neither r nor the rows have changed, and the single pass reads them from the start
    // and raises the error if one is there.
    if (!ReadRowsSideBySide(r, aData.constData(), aData.size(), rows, static_cast<int>(width), s.Rows.Rows(), dates))
      ReadRows(r, rows, static_cast<int>(width), s.Rows.Rows(),
               [&dates](TXqvMemRow& aRow, int aColumn, double aDays) { aRow.Set(aColumn, dates.Of(aDays)); });
    l.append(std::move(s));
  }
  ExpectEnd(r);
  return l;
}

QByteArray XqvDaEncodeDeltas(const QList<TXqvDaDelta>& aDeltas) {
  QByteArray out;
  TXqvRoWriter w(out);
  Header(w, PayloadKind::Deltas);
  w.U32(static_cast<quint32>(aDeltas.size()));
  for (const auto& d : aDeltas) {
    w.Text(d.TableName);
    WriteStrings(w, d.FieldNames);
    WriteStrings(w, d.KeyFields);
    w.U32(static_cast<quint32>(d.Changes.size()));
    for (const auto& c : d.Changes) {
      w.I64(c.RecId);
      w.U8(static_cast<quint8>(c.Kind));
      WriteValues(w, c.OldValues);
      WriteValues(w, c.NewValues);
      w.U8(static_cast<quint8>(c.Status));
      w.Text(c.Message);
    }
  }
  return out;
}
QList<TXqvDaDelta> XqvDaDecodeDeltas(const QByteArray& aData, const TXqvRoLimits& aLimits) {
  if (aData.size() > aLimits.MaxMessageSize) Fail(QStringLiteral("Payload exceeds the size limit"));
  TXqvRoReader r(aData.constData(), aData.size(), aLimits);
  ExpectHeader(r, PayloadKind::Deltas);
  QList<TXqvDaDelta> l;
  // Four 4-byte values at least: the table name's length, the field count, the key count and the
  // change count.
  const quint32 n = r.Count(16);
  for (quint32 i = 0; i < n; ++i) {
    TXqvDaDelta d;
    d.TableName = r.Name();
    d.FieldNames = ReadNames(r);
    d.KeyFields = ReadNames(r);
    for (const auto& k : d.KeyFields)
      if (!d.FieldNames.contains(k, Qt::CaseInsensitive)) Fail(QStringLiteral("Key field \"%1\" is not a field of the delta").arg(k));
    // A change takes at least 22 bytes: 8 for the record id, 1 for the kind, 4 for each of the two
    // value counts, 1 for the status and 4 for the message's length.
    const quint32 nc = r.Count(22);
    for (quint32 j = 0; j < nc; ++j) {
      TXqvDaChange c;
      c.RecId = r.I64();
      const quint8 k = r.U8();
      if (k < 1 || k > 3) Fail(QStringLiteral("Unknown change kind %1").arg(k));
      c.Kind = static_cast<TXqvDaChangeKind>(k);
      c.OldValues = ReadValues(r);
      c.NewValues = ReadValues(r);
      // Values are matched to FieldNames by position, so a list must be empty or have one value
      // per field. Either side may be empty, whatever the change kind.
      for (const QVariantList* vals : {&c.OldValues, &c.NewValues})
        if (!vals->isEmpty() && vals->size() != d.FieldNames.size())
          Fail(QStringLiteral("A change of \"%1\" has %2 values for %3 fields").arg(d.TableName).arg(vals->size()).arg(d.FieldNames.size()));
      const quint8 st = r.U8();
      if (st > 2) Fail(QStringLiteral("Unknown change status %1").arg(st));
      c.Status = static_cast<TXqvDaChangeStatus>(st);
      c.Message = r.Text();
      d.Changes.append(std::move(c));
    }
    l.append(std::move(d));
  }
  ExpectEnd(r);
  return l;
}

// ---- SQL clauses ----

namespace {
QString QuotedField(const QString& aField, const TXqvDaTableSchema& aTable) {
  // The lookup ignores case: asking for "name" where the schema has "Name" yields the latter in
  // backticks. An unknown field throws, so it does not reach the SQL.
  const int i = aTable.IndexOf(aField);
  if (i < 0) Fail(QStringLiteral("Unknown field \"%1\" of table \"%2\"").arg(aField, aTable.Name));
  // The schema's own spelling, never the peer's text.
  return QLatin1Char('`') + aTable.Fields[i].Name + QLatin1Char('`');
}

// Appends to sql and binds in step, so the nth question mark belongs to the nth bind. An And of A
// = 1 and B in (2, 3) gives (`A` = ? AND `B` IN (?, ?)) with the binds 1, 2, 3. After an exception
// both outputs may be half filled.
void BuildWhere(const TXqvDaCondition& c, const TXqvDaTableSchema& t, int aDepth, int aMaxDepth, QString& sql,
                QVariantList& binds) {
  if (aDepth > aMaxDepth) Fail(QStringLiteral("Condition nested too deeply"));
  using K = TXqvDaCondition::Kind;
  switch (c.NodeKind) {
    // An empty condition inside a tree counts as true, so it does not restrict an And around it.
    case K::None: sql += QStringLiteral("1"); return;
    case K::Not:
      if (c.Children.size() != 1) Fail(QStringLiteral("NOT needs exactly one condition"));
      sql += QStringLiteral("NOT (");
      BuildWhere(c.Children[0], t, aDepth + 1, aMaxDepth, sql, binds);
      sql += QLatin1Char(')');
      return;
    case K::And:
    case K::Or: {
      if (c.Children.isEmpty()) {
        // No conditions under And is true and none under Or is false, the values that leave a
        // surrounding And or Or unchanged. Writing the parentheses with nothing between them would
        // not be valid SQL.
        sql += c.NodeKind == K::And ? QStringLiteral("1") : QStringLiteral("0");
        return;
      }
      const QString glue = c.NodeKind == K::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
      // The parentheses keep the tree's grouping, as AND binds tighter than OR in SQL.
      sql += QLatin1Char('(');
      for (int i = 0; i < c.Children.size(); ++i) {
        if (i) sql += glue;
        BuildWhere(c.Children[i], t, aDepth + 1, aMaxDepth, sql, binds);
      }
      sql += QLatin1Char(')');
      return;
    }
    case K::Compare: break;
  }
  const QString field = QuotedField(c.Field, t);
  // Shared by the operators with a single operand. The count is checked here because decoding
  // accepts any number of values.
  auto one = [&](const char* op) {
    if (c.Values.size() != 1) Fail(QStringLiteral("Comparison of \"%1\" needs one value").arg(c.Field));
    sql += field + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?");
    binds.append(c.Values[0]);
  };
  switch (c.Op) {
    case TXqvDaOperator::Equal: one("="); break;
    case TXqvDaOperator::NotEqual: one("<>"); break;
    case TXqvDaOperator::Less: one("<"); break;
    case TXqvDaOperator::LessOrEqual: one("<="); break;
    case TXqvDaOperator::Greater: one(">"); break;
    case TXqvDaOperator::GreaterOrEqual: one(">="); break;
    case TXqvDaOperator::Like:
      // Tested before one() so that a wrong count or a value that is not text gets the message
      // about LIKE.
      if (c.Values.size() != 1 || c.Values[0].typeId() != QMetaType::QString)
        Fail(QStringLiteral("LIKE on \"%1\" needs one text value").arg(c.Field));
      one("LIKE");
      break;
    case TXqvDaOperator::IsNull:
    case TXqvDaOperator::IsNotNull:
      // A null test writes no placeholder, so a value given with it would have no place in the
      // statement.
      if (!c.Values.isEmpty()) Fail(QStringLiteral("A null test of \"%1\" takes no value").arg(c.Field));
      sql += field + (c.Op == TXqvDaOperator::IsNull ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
      break;
    case TXqvDaOperator::In:
      // At least one value is needed because IN () is not valid SQL, and the upper bound limits
      // the number of placeholders.
      if (c.Values.isEmpty() || c.Values.size() > kMaxInValues)
        Fail(QStringLiteral("IN on \"%1\" needs 1 to %2 values").arg(c.Field).arg(kMaxInValues));
      sql += field + QStringLiteral(" IN (");
      for (int i = 0; i < c.Values.size(); ++i) {
        sql += i ? QStringLiteral(", ?") : QStringLiteral("?");
        binds.append(c.Values[i]);
      }
      sql += QLatin1Char(')');
      break;
  }
}
}  // namespace

TXqvDaSqlClause XqvDaBuildWhere(const TXqvDaCondition& aCondition, const TXqvDaTableSchema& aTable, int aMaxDepth) {
  TXqvDaSqlClause r;
  // An empty condition gives an empty clause at the top level, not the "1" that BuildWhere writes
  // for one inside a tree.
  if (aCondition.IsEmpty()) return r;
  BuildWhere(aCondition, aTable, 0, aMaxDepth, r.Sql, r.Binds);
  return r;
}

// Returns the list without the ORDER BY keywords, such as `Name` DESC, `Id` ASC, with the first
// entry as the main sort key. No entries give an empty string, and an unknown field throws.
QString XqvDaBuildOrderBy(const QList<TXqvDaOrder>& aOrder, const TXqvDaTableSchema& aTable) {
  QString s;
  for (const auto& o : aOrder) {
    if (!s.isEmpty()) s += QStringLiteral(", ");
    s += QuotedField(o.Field, aTable) + (o.Descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
  }
  return s;
}
