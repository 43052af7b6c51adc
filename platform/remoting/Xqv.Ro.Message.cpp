/*
 * Converts remoting messages and their typed values to little-endian bytes and back, and
 * date-times to day counts and back. Encoding runs from XqvRoEncodeMessage through
 * TXqvRoWriter::Value, which calls itself for records and arrays; decoding mirrors it through
 * TXqvRoReader, whose position advances with each read. The two sides must keep the same field
 * order, since the header carries no tags: a change to one needs the same change to the other.
 * Malformed input and type mismatches raise EXqvRoMessageError.
 */
#include "Xqv.Ro.Message.h"

#include <QDateTime>
#include <QtEndian>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {
constexpr char kMagic[4] = {'X', 'Q', 'R', 'M'};
// The decoder accepts exactly this number, so raising it cuts off peers that still send the old
// one.
constexpr quint8 kVersion = 1;

// One shared null that lives as long as the process, so that Field can return a reference even
// when it finds nothing.
const TXqvRoValue& NullValue() {
  static const TXqvRoValue v;
  return v;
}

[[noreturn]] void Fail(const QString& aText) { throw EXqvRoMessageError(aText); }

// aWhat is only the name quoted in the error text; it plays no part in the check.
[[noreturn]] void WrongType(const TXqvRoValue& v, TXqvRoType aWanted, const QString& aWhat) {
  Fail(QStringLiteral("Parameter \"%1\" is of type %2, expected %3")
           .arg(aWhat, XqvRoTypeName(v.Type), XqvRoTypeName(aWanted)));
}
}  // namespace

QString XqvRoTypeName(TXqvRoType aType) {
  switch (aType) {
    case TXqvRoType::Null: return QStringLiteral("Null");
    case TXqvRoType::Text: return QStringLiteral("Text");
    case TXqvRoType::Boolean: return QStringLiteral("Boolean");
    case TXqvRoType::Int32: return QStringLiteral("Int32");
    case TXqvRoType::Int64: return QStringLiteral("Int64");
    case TXqvRoType::Double: return QStringLiteral("Double");
    case TXqvRoType::DateTime: return QStringLiteral("DateTime");
    case TXqvRoType::Binary: return QStringLiteral("Binary");
    case TXqvRoType::StringArray: return QStringLiteral("StringArray");
    case TXqvRoType::Enum: return QStringLiteral("Enum");
    case TXqvRoType::Record: return QStringLiteral("Record");
    case TXqvRoType::Array: return QStringLiteral("Array");
  }
  // Reached only for a number outside the enumeration, so an error text can still be built for it.
  return QStringLiteral("Unknown");
}

EXqvRoMessageError::EXqvRoMessageError(const QString& aMessage)
    : std::runtime_error(aMessage.toStdString()), FMessage(aMessage) {}

// ---- values ----

TXqvRoValue TXqvRoValue::Text(const QString& aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Text;
  v.S = aValue;
  return v;
}
TXqvRoValue TXqvRoValue::Boolean(bool aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Boolean;
  v.B = aValue;
  return v;
}
TXqvRoValue TXqvRoValue::Int32(qint32 aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Int32;
  // Int32 and Int64 share I, and Type alone tells them apart; that is why AsInt64 can read either.
  v.I = aValue;
  return v;
}
TXqvRoValue TXqvRoValue::Int64(qint64 aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Int64;
  v.I = aValue;
  return v;
}
TXqvRoValue TXqvRoValue::Double(double aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Double;
  v.D = aValue;
  return v;
}
TXqvRoValue TXqvRoValue::DateTime(double aDays) {
  TXqvRoValue v;
  v.Type = TXqvRoType::DateTime;
  // Days are held in D as for Double, so only Type keeps a date from being read as a plain number.
  v.D = aDays;
  return v;
}
TXqvRoValue TXqvRoValue::Binary(const QByteArray& aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Binary;
  v.Bytes = aValue;
  return v;
}
TXqvRoValue TXqvRoValue::StringArray(const QStringList& aValue) {
  TXqvRoValue v;
  v.Type = TXqvRoType::StringArray;
  v.Strings = aValue;
  return v;
}
// An enumeration value is kept by name, not by ordinal: the type in TypeName and the value's name
// in S.
TXqvRoValue TXqvRoValue::Enum(const QString& aTypeName, const QString& aValueName) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Enum;
  v.TypeName = aTypeName;
  v.S = aValueName;
  return v;
}
TXqvRoValue TXqvRoValue::Record(const QString& aTypeName) { return Record(aTypeName, std::vector<TXqvRoField>()); }

TXqvRoValue TXqvRoValue::Array(const QString& aElementType) { return Array(aElementType, std::vector<TXqvRoValue>()); }

TXqvRoValue TXqvRoValue::Record(const QString& aTypeName, std::vector<TXqvRoField> aFields) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Record;
  v.TypeName = aTypeName;
  v.Fields = std::move(aFields);
  return v;
}
TXqvRoValue TXqvRoValue::Array(const QString& aElementType, std::vector<TXqvRoValue> aItems) {
  TXqvRoValue v;
  v.Type = TXqvRoType::Array;
  v.TypeName = aElementType;
  v.Items = std::move(aItems);
  return v;
}

// The As... readers check the type strictly. Text, Boolean, Int32, Int64, Binary and StringArray
// read Null as empty, false or 0; Double, DateTime and Enum have no such default and raise.
QString TXqvRoValue::AsText(const QString& aWhat) const {
  if (Type == TXqvRoType::Null) return {};
  if (Type != TXqvRoType::Text) WrongType(*this, TXqvRoType::Text, aWhat);
  return S;
}
bool TXqvRoValue::AsBoolean(const QString& aWhat) const {
  if (Type == TXqvRoType::Null) return false;
  if (Type != TXqvRoType::Boolean) WrongType(*this, TXqvRoType::Boolean, aWhat);
  return B;
}
// An Int64 is refused even when its number would fit, so the result is never silently cut.
qint32 TXqvRoValue::AsInt32(const QString& aWhat) const {
  if (Type == TXqvRoType::Null) return 0;
  if (Type != TXqvRoType::Int32) WrongType(*this, TXqvRoType::Int32, aWhat);
  return static_cast<qint32>(I);
}
qint64 TXqvRoValue::AsInt64(const QString& aWhat) const {
  if (Type == TXqvRoType::Null) return 0;
  // Int32 is accepted too, because widening loses nothing.
  if (Type != TXqvRoType::Int64 && Type != TXqvRoType::Int32) WrongType(*this, TXqvRoType::Int64, aWhat);
  return I;
}
double TXqvRoValue::AsDouble(const QString& aWhat) const {
  if (Type != TXqvRoType::Double) WrongType(*this, TXqvRoType::Double, aWhat);
  return D;
}
double TXqvRoValue::AsDateTime(const QString& aWhat) const {
  if (Type != TXqvRoType::DateTime) WrongType(*this, TXqvRoType::DateTime, aWhat);
  return D;
}
QByteArray TXqvRoValue::AsBinary(const QString& aWhat) const {
  if (Type == TXqvRoType::Null) return {};
  if (Type != TXqvRoType::Binary) WrongType(*this, TXqvRoType::Binary, aWhat);
  return Bytes;
}
QStringList TXqvRoValue::AsStringArray(const QString& aWhat) const {
  if (Type == TXqvRoType::Null) return {};
  if (Type != TXqvRoType::StringArray) WrongType(*this, TXqvRoType::StringArray, aWhat);
  return Strings;
}
QString TXqvRoValue::AsEnum(const QString& aTypeName, const QString& aWhat) const {
  if (Type != TXqvRoType::Enum) WrongType(*this, TXqvRoType::Enum, aWhat);
  // Type names match without regard to case. The value's name is returned as it stands; whether it
  // belongs to the enumeration is for the caller to check.
  if (TypeName.compare(aTypeName, Qt::CaseInsensitive) != 0)
    Fail(QStringLiteral("Parameter \"%1\" is of enumeration %2, expected %3").arg(aWhat, TypeName, aTypeName));
  return S;
}
// The first field of that name wins, ignoring case. An absent field reads as Null, so a caller
// can't tell it from one sent as Null. The reference points into this value and lasts only while
// Fields is left unchanged.
const TXqvRoValue& TXqvRoValue::Field(const QString& aName) const {
  for (const auto& f : Fields)
    if (f.Name.compare(aName, Qt::CaseInsensitive) == 0) return f.Value;
  return NullValue();
}
// Duplicates aren't checked: a second field of the same name is stored and written, but Field
// keeps finding the first.
void TXqvRoValue::AddField(const QString& aName, TXqvRoValue aValue) {
  Fields.push_back(TXqvRoField{aName, std::move(aValue)});
}

// Types are compared first, so Int32 5 and Int64 5 differ. Fields are compared in order: a record
// built as "b", "a" and sent without strict order comes back as "a", "b" and is not equal to the
// original.
bool TXqvRoValue::operator==(const TXqvRoValue& o) const {
  if (Type != o.Type) return false;
  switch (Type) {
    case TXqvRoType::Null: return true;
    case TXqvRoType::Text: return S == o.S;
    case TXqvRoType::Boolean: return B == o.B;
    case TXqvRoType::Int32:
    case TXqvRoType::Int64: return I == o.I;
    case TXqvRoType::Double:
    // NaN never equals itself, so it is matched explicitly; otherwise a decoded NaN would differ
    // from the one that was sent.
    case TXqvRoType::DateTime: return D == o.D || (std::isnan(D) && std::isnan(o.D));
    case TXqvRoType::Binary: return Bytes == o.Bytes;
    case TXqvRoType::StringArray: return Strings == o.Strings;
    case TXqvRoType::Enum: return TypeName == o.TypeName && S == o.S;
    case TXqvRoType::Record: return TypeName == o.TypeName && Fields == o.Fields;
    case TXqvRoType::Array: return TypeName == o.TypeName && Items == o.Items;
  }
  return false;
}

// ---- parameters ----

void TXqvRoParams::Add(const QString& aName, TXqvRoValue aValue) {
  FItems.push_back(TXqvRoField{aName, std::move(aValue)});
}
// Gives nullptr when absent. The pointer refers into FItems, so adding a parameter can invalidate
// it.
const TXqvRoValue* TXqvRoParams::Find(const QString& aName) const {
  for (const auto& f : FItems)
    if (f.Name.compare(aName, Qt::CaseInsensitive) == 0) return &f.Value;
  return nullptr;
}
// For required parameters: absence raises, while a parameter sent as Null is returned as it is.
const TXqvRoValue& TXqvRoParams::Get(const QString& aName) const {
  const TXqvRoValue* v = Find(aName);
  if (!v) Fail(QStringLiteral("Parameter \"%1\" is missing").arg(aName));
  return *v;
}

// ---- writer ----

void TXqvRoWriter::U32(quint32 v) {
  char b[4];
  // The byte order is fixed whatever the host uses: 258 goes out as 02 01 00 00.
  qToLittleEndian(v, b);
  FBuf.append(b, 4);
}
void TXqvRoWriter::I64(qint64 v) {
  char b[8];
  qToLittleEndian(v, b);
  FBuf.append(b, 8);
}
void TXqvRoWriter::F64(double v) {
  quint64 bits;
  // Copies the bit pattern, since converting the number to an integer would lose its fraction; F64
  // in the reader reverses this.
  std::memcpy(&bits, &v, 8);
  I64(static_cast<qint64>(bits));
}
void TXqvRoWriter::Text(const QString& v) {
  // The count is in UTF-16 units, not bytes: "ab" writes 2 and then four bytes. A null string and
  // an empty one both write 0.
  U32(static_cast<quint32>(v.size()));
  // On a little-endian host the string's memory already has the wire form and goes out in one
  // append.
  if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    FBuf.append(reinterpret_cast<const char*>(v.utf16()), v.size() * 2);
  } else {
    for (QChar c : v) {
      char b[2];
      qToLittleEndian(c.unicode(), b);
      FBuf.append(b, 2);
    }
  }
}
void TXqvRoWriter::Bytes(const QByteArray& v) {
  U32(static_cast<quint32>(v.size()));
  FBuf.append(v);
}

void TXqvRoWriter::Value(const TXqvRoValue& v, bool aStrictOrder) {
  // The type byte comes first because the reader chooses from it how to read what follows.
  U8(static_cast<quint8>(v.Type));
  switch (v.Type) {
    case TXqvRoType::Null: break;
    case TXqvRoType::Text: Text(v.S); break;
    case TXqvRoType::Boolean: U8(v.B ? 1 : 0); break;
    case TXqvRoType::Int32: U32(static_cast<quint32>(static_cast<qint32>(v.I))); break;
    case TXqvRoType::Int64: I64(v.I); break;
    case TXqvRoType::Double:
    case TXqvRoType::DateTime: F64(v.D); break;
    case TXqvRoType::Binary: Bytes(v.Bytes); break;
    case TXqvRoType::StringArray:
      U32(static_cast<quint32>(v.Strings.size()));
      for (const auto& s : v.Strings) Text(s);
      break;
    case TXqvRoType::Enum:
      Text(v.TypeName);
      Text(v.S);
      break;
    case TXqvRoType::Record: {
      Text(v.TypeName);
      U32(static_cast<quint32>(v.Fields.size()));
      // Without strict order the fields travel in alphabetical order of
      // their names; the reader finds them by name either way.
      std::vector<const TXqvRoField*> order;
      order.reserve(v.Fields.size());
      for (const auto& f : v.Fields) order.push_back(&f);
      // Sorts pointers, so the value itself stays as it was. The sort is stable: names equal apart
      // from case keep their order, and a lookup by name finds the same one before and after the
      // trip.
      if (!aStrictOrder)
        std::stable_sort(order.begin(), order.end(), [](const TXqvRoField* a, const TXqvRoField* b) {
          return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
        });
      for (const TXqvRoField* f : order) {
        Text(f->Name);
        Value(f->Value, aStrictOrder);
      }
      break;
    }
    case TXqvRoType::Array:
      Text(v.TypeName);
      U32(static_cast<quint32>(v.Items.size()));
      for (const auto& item : v.Items) Value(item, aStrictOrder);
      break;
  }
}

// ---- reader ----

void TXqvRoReader::Expect(qsizetype n) {
  // Compares with the bytes left instead of adding n to FPos, so a huge n can't overflow the sum.
  if (n < 0 || n > FSize - FPos) Fail(QStringLiteral("Message truncated at offset %1").arg(FPos));
}
// Hands out a pointer into the input, not a copy; callers copy from it what they keep.
const char* TXqvRoReader::Take(qsizetype n) {
  Expect(n);
  const char* p = FData + FPos;
  FPos += n;
  return p;
}
quint8 TXqvRoReader::U8() { return static_cast<quint8>(*Take(1)); }
quint32 TXqvRoReader::U32() { return qFromLittleEndian<quint32>(Take(4)); }
qint64 TXqvRoReader::I64() { return qFromLittleEndian<qint64>(Take(8)); }
double TXqvRoReader::F64() {
  quint64 bits = static_cast<quint64>(I64());
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}
// Reads an item count and refuses one the remaining bytes can't hold, before anyone reserves
// memory for it. With 10 bytes left and items of at least 4, 10 / 4 allows 2, so a count of 3
// raises. aMinItemSize must not exceed the smallest encoding of an item, or valid messages would
// be refused.
quint32 TXqvRoReader::Count(qsizetype aMinItemSize) {
  quint32 n = U32();
  if (aMinItemSize > 0 && static_cast<qint64>(n) > Remaining() / aMinItemSize)
    Fail(QStringLiteral("Count %1 at offset %2 exceeds the message").arg(n).arg(FPos - 4));
  return n;
}
QString TXqvRoReader::Text() {
  quint32 n = Count(2);
  const char* p = Take(static_cast<qsizetype>(n) * 2);
  // Left uninitialized because each unit is overwritten below.
  QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
  if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
    std::memcpy(s.data(), p, static_cast<size_t>(n) * 2);
  } else {
    for (quint32 i = 0; i < n; ++i) s[i] = QChar(qFromLittleEndian<quint16>(p + 2 * i));
  }
  return s;
}
// Text held to MaxNameLength, for identifiers. The check follows the read, so the offset in the
// error is the one after the name.
QString TXqvRoReader::Name() {
  QString s = Text();
  if (s.size() > FLimits.MaxNameLength) Fail(QStringLiteral("Name too long at offset %1").arg(FPos));
  return s;
}
QByteArray TXqvRoReader::Bytes() {
  quint32 n = Count(1);
  const char* p = Take(static_cast<qsizetype>(n));
  // Copies the bytes, so the value doesn't depend on the message buffer.
  return QByteArray(p, static_cast<qsizetype>(n));
}

// aDepth counts the records and arrays around this value. With MaxDepth 2 and a start at 0, an
// array inside a record is read, and a further container inside it raises; simple values there
// still pass. The limit bounds the recursion, and so the stack a message can use.
TXqvRoValue TXqvRoReader::Value(int aDepth) {
  TXqvRoValue v;
  quint8 t = U8();
  // Relies on Array having the highest type number; a type added after it must move this bound.
  if (t > static_cast<quint8>(TXqvRoType::Array)) Fail(QStringLiteral("Unknown value type %1").arg(t));
  v.Type = static_cast<TXqvRoType>(t);
  switch (v.Type) {
    case TXqvRoType::Null: break;
    case TXqvRoType::Text: v.S = Text(); break;
    case TXqvRoType::Boolean: {
      quint8 b = U8();
      // Only 0 and 1 are accepted, not any non-zero byte.
      if (b > 1) Fail(QStringLiteral("Invalid Boolean %1").arg(b));
      v.B = b == 1;
      break;
    }
    case TXqvRoType::Int32: v.I = I32(); break;
    case TXqvRoType::Int64: v.I = I64(); break;
    case TXqvRoType::Double:
    case TXqvRoType::DateTime: v.D = F64(); break;
    case TXqvRoType::Binary: v.Bytes = Bytes(); break;
    case TXqvRoType::StringArray: {
      // Even an empty string takes the 4 bytes of its length.
      quint32 n = Count(4);
      v.Strings.reserve(n);
      for (quint32 i = 0; i < n; ++i) v.Strings.append(Text());
      break;
    }
    case TXqvRoType::Enum:
      v.TypeName = Name();
      v.S = Name();
      break;
    case TXqvRoType::Record: {
      if (aDepth >= FLimits.MaxDepth) Fail(QStringLiteral("Values nested too deeply"));
      v.TypeName = Name();
      // A field takes at least 5 bytes: 4 for the length of its name and 1 for the type of its
      // value.
      quint32 n = Count(5);
      v.Fields.reserve(n);
      for (quint32 i = 0; i < n; ++i) {
        QString name = Name();
        v.Fields.push_back(TXqvRoField{name, Value(aDepth + 1)});
      }
      break;
    }
    case TXqvRoType::Array: {
      if (aDepth >= FLimits.MaxDepth) Fail(QStringLiteral("Values nested too deeply"));
      v.TypeName = Name();
      // An element can be a single byte, a Null's type. Elements carry their own types, which
      // aren't compared with TypeName.
      quint32 n = Count(1);
      v.Items.reserve(n);
      for (quint32 i = 0; i < n; ++i) v.Items.push_back(Value(aDepth + 1));
      break;
    }
  }
  return v;
}

// ---- messages ----

namespace {

// The bytes the binary values in v take, those of arrays and records included.
qsizetype BinaryRoom(const TXqvRoValue& v) {
  // Only an estimate for reserve: simple values and texts count as 0, and a result that is too
  // small costs a regrowth, not correctness. The 8 covers the type byte and the 4-byte length.
  switch (v.Type) {
    case TXqvRoType::Binary: return v.Bytes.size() + 8;
    case TXqvRoType::Array: {
      qsizetype room = 0;
      for (const auto& item : v.Items) room += BinaryRoom(item);
      return room;
    }
    case TXqvRoType::Record: {
      qsizetype room = 0;
      for (const auto& f : v.Fields) room += BinaryRoom(f.Value) + 2 * f.Name.size() + 8;
      return room;
    }
    default: return 0;
  }
}

}  // namespace

QByteArray XqvRoEncodeMessage(const TXqvRoMessage& m) {
  QByteArray out;
  // Binary results (a topic's content, a picture, the contents of a batch)
  // are most of the message: room for them at once, not by growing the
  // buffer step by step.
  qsizetype room = 128;
  for (const auto& p : m.Params.Items()) room += BinaryRoom(p.Value) + 2 * p.Name.size() + 16;
  out.reserve(room);
  TXqvRoWriter w(out);
  w.Raw(kMagic, 4);
  w.U8(kVersion);
  w.U8(static_cast<quint8>(m.Kind));
  w.U8(m.Flags);
  // Fills the header so that Sequence starts at offset 8; the decoder reads this byte and ignores
  // it.
  w.U8(0);
  w.U32(m.Sequence);
  const QByteArray id = m.ClientId.toRfc4122();
  w.Raw(id.constData(), 16);
  w.Text(m.LibraryName);
  w.Text(m.InterfaceName);
  w.Text(m.MessageName);
  // These two texts exist for this kind only; the decoder makes the same test to know whether to
  // read them.
  if (m.Kind == TXqvRoMessageKind::Exception) {
    w.Text(m.ExceptionClass);
    w.Text(m.ExceptionMessage);
  }
  w.U32(static_cast<quint32>(m.Params.Count()));
  for (const auto& p : m.Params.Items()) {
    w.Text(p.Name);
    // Strict order affects only the fields inside records; the parameters themselves are written
    // in the order they were added.
    w.Value(p.Value, m.StrictOrder());
  }
  return out;
}

// Avoids copying a large last value by building the message inside that value's own buffer, with
// everything before the bytes put into the free space in front of them. This works because the
// last parameter ends the message and a binary value ends with its bytes; anything added to the
// layout after the parameters would break it. The message is consumed: on this path its last value
// is left empty.
QByteArray XqvRoEncodeMessage(TXqvRoMessage&& m) {
  std::vector<TXqvRoField>& items = m.Params.Items();
  if (items.empty()) return XqvRoEncodeMessage(std::as_const(m));
  TXqvRoValue& last = items.back().Value;
  // Below this a copy costs less than the look.
  constexpr qsizetype kInPlace = 64 * 1024;
  // The buffer must belong to this value alone, since writing to a shared one would first copy it,
  // the very cost avoided here.
  if (last.Type != TXqvRoType::Binary || last.Bytes.size() < kInPlace || !last.Bytes.isDetached())
    return XqvRoEncodeMessage(std::as_const(m));
  // The message up to the last value's bytes: written with the bytes left
  // out, which leaves their length last.
  QByteArray bytes = std::move(last.Bytes);
  last.Bytes = QByteArray();
  QByteArray head = XqvRoEncodeMessage(std::as_const(m));
  // Without enough room in front, prepending would have to move the bytes, so they are put back
  // and the ordinary encoder does the work.
  if (bytes.data_ptr().freeSpaceAtBegin() < head.size()) {
    last.Bytes = std::move(bytes);
    return XqvRoEncodeMessage(std::as_const(m));
  }
  // The head was written with an empty value, so its last 4 bytes hold length 0; the real length
  // replaces them.
  qToLittleEndian(static_cast<quint32>(bytes.size()), head.data() + head.size() - 4);
  bytes.prepend(head);
  return bytes;
}

// Returns a message only if the whole of aData was read as one; every other outcome raises. The
// size limit is tested before anything is read.
TXqvRoMessage XqvRoDecodeMessage(const QByteArray& aData, const TXqvRoLimits& aLimits) {
  if (aData.size() > aLimits.MaxMessageSize)
    Fail(QStringLiteral("Message of %1 bytes exceeds the limit of %2 bytes").arg(aData.size()).arg(aLimits.MaxMessageSize));
  TXqvRoReader r(aData.constData(), aData.size(), aLimits);
  // The size is tested first so that very short data is reported as a foreign format, not as a
  // truncated message.
  if (aData.size() < 4 || std::memcmp(r.Take(4), kMagic, 4) != 0) Fail(QStringLiteral("Not a remoting message"));
  const quint8 version = r.U8();
  if (version != kVersion) Fail(QStringLiteral("Unsupported message version %1").arg(version));
  TXqvRoMessage m;
  const quint8 kind = r.U8();
  // The range is checked before the cast, so Kind always holds a number from 1 to 4.
  if (kind < 1 || kind > 4) Fail(QStringLiteral("Unknown message kind %1").arg(kind));
  m.Kind = static_cast<TXqvRoMessageKind>(kind);
  m.Flags = r.U8();
  r.U8();
  m.Sequence = r.U32();
  m.ClientId = QUuid::fromRfc4122(QByteArrayView(r.Take(16), 16));
  m.LibraryName = r.Name();
  m.InterfaceName = r.Name();
  m.MessageName = r.Name();
  if (m.Kind == TXqvRoMessageKind::Exception) {
    m.ExceptionClass = r.Name();
    // Read as Text, not Name: an error message may be longer than MaxNameLength.
    m.ExceptionMessage = r.Text();
  }
  const quint32 n = r.Count(5);
  m.Params.Items().reserve(n);
  for (quint32 i = 0; i < n; ++i) {
    QString name = r.Name();
    // Repeated names are kept; Find returns the first.
    m.Params.Add(name, r.Value());
  }
  // Leftover bytes mean that the sender's layout differs from this one, so the message is refused,
  // not partly accepted.
  if (r.Remaining() != 0) Fail(QStringLiteral("%1 bytes after the end of the message").arg(r.Remaining()));
  return m;
}

// Echoes the request's sequence, client and names so that the answer can be matched to it. Params
// starts empty for the caller to fill.
TXqvRoMessage XqvRoMakeResponse(const TXqvRoMessage& aRequest) {
  TXqvRoMessage m;
  m.Kind = TXqvRoMessageKind::Response;
  m.Flags = aRequest.Flags;
  m.Sequence = aRequest.Sequence;
  m.ClientId = aRequest.ClientId;
  m.LibraryName = aRequest.LibraryName;
  m.InterfaceName = aRequest.InterfaceName;
  m.MessageName = aRequest.MessageName;
  return m;
}

// Starts from the ordinary response to carry the same identification; aProperties travel as the
// parameters.
TXqvRoMessage XqvRoMakeException(const TXqvRoMessage& aRequest, const QString& aClass,
                                 const QString& aMessage, TXqvRoParams aProperties) {
  TXqvRoMessage m = XqvRoMakeResponse(aRequest);
  m.Kind = TXqvRoMessageKind::Exception;
  m.ExceptionClass = aClass;
  m.ExceptionMessage = aMessage;
  m.Params = std::move(aProperties);
  return m;
}

// ---- date-time ----

namespace {
// Day 0 of the day count, so 1.0 is 31 December 1899, 00:00 local time.
const QDate kEpoch(1899, 12, 30);
}

void XqvRoAskForLargePages(void* aAt, qsizetype aBytes) {
  // Rounding with this mask requires the large page size to be a power of two.
  constexpr quintptr kMask = quintptr(kXqvRoLargePage) - 1;
  const quintptr at = reinterpret_cast<quintptr>(aAt);
  // The start is rounded up and the end down, so only large pages wholly inside the block are
  // named. With page size P, a block from 0.5P to 2.5P asks for P to 2P; a block that holds no
  // whole page asks for nothing.
  const quintptr from = (at + kMask) & ~kMask;
  const quintptr to = (at + static_cast<quintptr>(std::max<qsizetype>(aBytes, 0))) & ~kMask;
  // The result is ignored because this is only a hint: the memory works the same if the kernel
  // declines.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

double XqvRoDateTimeToDays(const QDateTime& aValue) {
  // An invalid value becomes 0, which reads back as midnight of the epoch and not as invalid.
  if (!aValue.isValid()) return 0;
  // Most values are local already; converting them again costs a time-zone
  // look-up each.
  const QDateTime local = aValue.timeSpec() == Qt::LocalTime ? aValue : aValue.toLocalTime();
  const double days = static_cast<double>(kEpoch.daysTo(local.date()));
  // The share of a 24-hour day shown by the clock: 18:00 is 64800000 ms, giving 0.75.
  const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
  // Before the epoch the fraction still counts forward from midnight, as
  // the classic day-count form does (-1.25 is 29 December 1899, 06:00).
  return days >= 0 ? days + frac : days - frac;
}

QDateTime XqvRoDaysToDateTime(double aDays) {
  // Tested before the casts below, which are undefined for NaN or numbers out of range. The bound
  // is about 8200 years either side of the epoch; beyond it the result is an invalid QDateTime.
  if (!std::isfinite(aDays) || std::fabs(aDays) > 3.0e6) return {};
  // Cuts toward zero, unlike floor: -1.25 gives day -1 and fraction 0.25, the form
  // XqvRoDateTimeToDays writes.
  const double whole = std::trunc(aDays);
  const double frac = std::fabs(aDays - whole);
  // Rounds to the nearest millisecond, because most fractions of a day aren't exact in a double
  // and cutting could lose one.
  qint64 ms = std::llround(frac * 86400000.0);
  qint64 day = static_cast<qint64>(whole);
  // Rounding can fill the day: 1.9999999999 gives 86400000 ms, which is no time of day, so it
  // becomes day 2 at 00:00.
  if (ms >= 86400000) {
    ms -= 86400000;
    day += aDays >= 0 ? 1 : -1;
  }
  // The result is in local time, matching the conversion in the other direction.
  return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
