#pragma once
// The binary remoting message: requests, responses, exceptions and events
// with named, typed parameters in order. The byte layout is documented in
// docs/remoting.md; every read is bounds-checked and a message has a size
// limit, so a broken or hostile peer gets an error, never a crash.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <stdexcept>
#include <vector>

// Wire types of a value.
enum class TXqvRoType : quint8 {
  Null = 0,
  Text = 1,         // UTF-16 text
  Boolean = 2,
  Int32 = 3,
  Int64 = 4,
  Double = 5,
  DateTime = 6,     // days since 1899-12-30, time of day as fraction
  Binary = 7,       // byte stream
  StringArray = 8,
  Enum = 9,         // enumeration value by name
  Record = 10,      // named fields
  Array = 11,       // values of one element type
};
QString XqvRoTypeName(TXqvRoType aType);

enum class TXqvRoMessageKind : quint8 { Request = 1, Response = 2, Exception = 3, Event = 4 };

// Message flags.
constexpr quint8 kXqvRoFlagStrictOrder = 0x01;  // record fields in declaration order

// Limits that the decoder enforces.
struct TXqvRoLimits {
  qint64 MaxMessageSize = 256 * 1024 * 1024;  // bytes of one message
  int MaxDepth = 16;                          // nesting of records and arrays
  int MaxNameLength = 1024;                   // UTF-16 units of a name
};

// A message that cannot be read (or a value of the wrong type was asked for).
class EXqvRoMessageError : public std::runtime_error {
 public:
  explicit EXqvRoMessageError(const QString& aMessage);
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

struct TXqvRoField;

// One typed value. Only the members of its Type are meaningful.
struct TXqvRoValue {
  // Declared here, defined after TXqvRoField is complete (a record holds
  // fields that hold values).
  TXqvRoValue();
  TXqvRoValue(const TXqvRoValue&);
  TXqvRoValue(TXqvRoValue&&) noexcept;
  TXqvRoValue& operator=(const TXqvRoValue&);
  TXqvRoValue& operator=(TXqvRoValue&&) noexcept;
  ~TXqvRoValue();

  TXqvRoType Type = TXqvRoType::Null;
  bool B = false;
  qint64 I = 0;          // Int32, Int64
  double D = 0;          // Double, DateTime
  QString S;             // Text, Enum value name
  QByteArray Bytes;      // Binary
  QStringList Strings;   // StringArray
  QString TypeName;      // Enum type, Record type, Array element type
  std::vector<TXqvRoField> Fields;  // Record
  std::vector<TXqvRoValue> Items;   // Array

  static TXqvRoValue Text(const QString& aValue);
  static TXqvRoValue Boolean(bool aValue);
  static TXqvRoValue Int32(qint32 aValue);
  static TXqvRoValue Int64(qint64 aValue);
  static TXqvRoValue Double(double aValue);
  static TXqvRoValue DateTime(double aDays);
  static TXqvRoValue Binary(const QByteArray& aValue);
  static TXqvRoValue StringArray(const QStringList& aValue);
  static TXqvRoValue Enum(const QString& aTypeName, const QString& aValueName);
  // (No default arguments: the element types are incomplete here.)
  static TXqvRoValue Record(const QString& aTypeName);
  static TXqvRoValue Record(const QString& aTypeName, std::vector<TXqvRoField> aFields);
  static TXqvRoValue Array(const QString& aElementType);
  static TXqvRoValue Array(const QString& aElementType, std::vector<TXqvRoValue> aItems);

  // Typed reads; null reads as the type's empty value (a record field the
  // peer left out), a value of another type raises EXqvRoMessageError.
  QString AsText(const QString& aWhat = {}) const;
  bool AsBoolean(const QString& aWhat = {}) const;
  qint32 AsInt32(const QString& aWhat = {}) const;
  qint64 AsInt64(const QString& aWhat = {}) const;
  double AsDouble(const QString& aWhat = {}) const;
  double AsDateTime(const QString& aWhat = {}) const;
  QByteArray AsBinary(const QString& aWhat = {}) const;
  QStringList AsStringArray(const QString& aWhat = {}) const;
  QString AsEnum(const QString& aTypeName, const QString& aWhat = {}) const;
  // Record field by name (null value when absent).
  const TXqvRoValue& Field(const QString& aName) const;
  void AddField(const QString& aName, TXqvRoValue aValue);

  bool operator==(const TXqvRoValue& o) const;
};

struct TXqvRoField {
  QString Name;
  TXqvRoValue Value;
  bool operator==(const TXqvRoField& o) const { return Name == o.Name && Value == o.Value; }
};

inline TXqvRoValue::TXqvRoValue() = default;
inline TXqvRoValue::TXqvRoValue(const TXqvRoValue&) = default;
inline TXqvRoValue::TXqvRoValue(TXqvRoValue&&) noexcept = default;
inline TXqvRoValue& TXqvRoValue::operator=(const TXqvRoValue&) = default;
inline TXqvRoValue& TXqvRoValue::operator=(TXqvRoValue&&) noexcept = default;
inline TXqvRoValue::~TXqvRoValue() = default;

// Named parameters in order. Look-ups compare names without regard to case.
class TXqvRoParams {
 public:
  void Add(const QString& aName, TXqvRoValue aValue);
  const TXqvRoValue* Find(const QString& aName) const;
  // The value or EXqvRoMessageError when missing.
  const TXqvRoValue& Get(const QString& aName) const;
  QString GetText(const QString& aName) const { return Get(aName).AsText(aName); }
  bool GetBoolean(const QString& aName) const { return Get(aName).AsBoolean(aName); }
  qint32 GetInt32(const QString& aName) const { return Get(aName).AsInt32(aName); }
  qint64 GetInt64(const QString& aName) const { return Get(aName).AsInt64(aName); }
  double GetDateTime(const QString& aName) const { return Get(aName).AsDateTime(aName); }
  QByteArray GetBinary(const QString& aName) const { return Get(aName).AsBinary(aName); }
  QStringList GetStringArray(const QString& aName) const { return Get(aName).AsStringArray(aName); }
  QString GetEnum(const QString& aName, const QString& aTypeName) const {
    return Get(aName).AsEnum(aTypeName, aName);
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::vector<TXqvRoField>& Items() const { return FItems; }
  std::vector<TXqvRoField>& Items() { return FItems; }
  void Clear() { FItems.clear(); }

 private:
  std::vector<TXqvRoField> FItems;
};

struct TXqvRoMessage {
  TXqvRoMessageKind Kind = TXqvRoMessageKind::Request;
  quint8 Flags = 0;
  quint32 Sequence = 0;    // a response carries the sequence of its request
  QUuid ClientId;          // the session of the client
  QString LibraryName;     // "XqvServer"
  QString InterfaceName;   // service name, or event sink name for an event
  QString MessageName;     // operation name, or event name
  QString ExceptionClass;  // Exception only: class name of the failure
  QString ExceptionMessage;
  TXqvRoParams Params;     // parameters; of an exception: its published properties

  bool StrictOrder() const { return (Flags & kXqvRoFlagStrictOrder) != 0; }
};

QByteArray XqvRoEncodeMessage(const TXqvRoMessage& aMessage);
// The same bytes; a large binary last parameter whose buffer has free room
// in front (as a data-streams payload leaves) becomes the message's tail in
// place, with the rest of the message written into that room.
QByteArray XqvRoEncodeMessage(TXqvRoMessage&& aMessage);
// Raises EXqvRoMessageError for anything that is not exactly one well-formed
// message within the limits.
TXqvRoMessage XqvRoDecodeMessage(const QByteArray& aData, const TXqvRoLimits& aLimits = {});

// An exception response for a request (same client, service, operation, sequence).
TXqvRoMessage XqvRoMakeException(const TXqvRoMessage& aRequest, const QString& aClass,
                                 const QString& aMessage, TXqvRoParams aProperties = {});
// A response shell for a request.
TXqvRoMessage XqvRoMakeResponse(const TXqvRoMessage& aRequest);

// A buffer of many megabytes that is written through from its start (a
// data-streams payload, the block that carries a message across a library's
// edge) is asked to be backed by 2 MB pages, so that it faults in a few times
// rather than some thousands (a 4 KB fault costs microseconds). Only the
// whole large pages inside [aAt, aAt + aBytes) are asked for; a buffer that
// starts on a large page's boundary gets all of them. A hint: the buffer
// works the same without.
constexpr qsizetype kXqvRoLargePage = qsizetype(2) << 20;
void XqvRoAskForLargePages(void* aAt, qsizetype aBytes);

// Date-time values: days since 1899-12-30 (local time), time as fraction.
class QDateTime;
double XqvRoDateTimeToDays(const QDateTime& aValue);
QDateTime XqvRoDaysToDateTime(double aDays);

// Low-level primitives, shared with the data-access payloads.
class TXqvRoWriter {
 public:
  explicit TXqvRoWriter(QByteArray& aTarget) : FBuf(aTarget) {}
  void U8(quint8 v) { FBuf.append(static_cast<char>(v)); }
  void U32(quint32 v);
  void I64(qint64 v);
  void F64(double v);
  void Text(const QString& v);
  void Bytes(const QByteArray& v);
  void Raw(const char* p, qsizetype n) { FBuf.append(p, n); }
  void Value(const TXqvRoValue& v, bool aStrictOrder);

 private:
  QByteArray& FBuf;
};

class TXqvRoReader {
 public:
  TXqvRoReader(const char* aData, qsizetype aSize, const TXqvRoLimits& aLimits)
      : FData(aData), FSize(aSize), FLimits(aLimits) {}
  quint8 U8();
  quint32 U32();
  qint32 I32() { return static_cast<qint32>(U32()); }
  qint64 I64();
  double F64();
  QString Text();
  QString Name();  // text within MaxNameLength
  QByteArray Bytes();
  TXqvRoValue Value(int aDepth = 0);
  // A count of items that need at least aMinItemSize bytes each: refused when
  // the rest of the data cannot hold them.
  quint32 Count(qsizetype aMinItemSize);
  qsizetype Remaining() const { return FSize - FPos; }
  void Expect(qsizetype n);
  const char* Take(qsizetype n);
  const TXqvRoLimits& Limits() const { return FLimits; }

 private:
  const char* FData;
  qsizetype FSize;
  qsizetype FPos = 0;
  const TXqvRoLimits& FLimits;
};
