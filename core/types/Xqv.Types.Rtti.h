#pragma once
// Reflection of the program's own classes and records: each reflectable type
// declares its fields, properties and constructors once (a builder in its
// StaticRtti() function), and generic code (the XML serialiser, factories by
// type name) works on those descriptions. TXqvRttiUtils holds the helpers
// that create and inspect values through them.
//
// A class is reflectable when it derives from TXqvObject and has
//   static const TXqvRttiType& StaticRtti();
// built with TXqvRttiClassBuilder; a record (struct) has the same function
// built with TXqvRttiRecordBuilder; an enumeration is described by
// XQV_RTTI_ENUM next to its declaration. Object members are held as
// std::shared_ptr<T>. XQV_RTTI_REGISTER(T) in the type's .cpp makes it
// findable by its qualified name from program start.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "Xqv.Types.h"

// Value categories, numbered as the serialiser's messages report them.
enum class TXqvTypeKind : int {
  Unknown = 0, Integer = 1, Char = 2, Enumeration = 3, Float = 4, String = 5, Set = 6,
  Class = 7, Method = 8, WChar = 9, LString = 10, WString = 11, Variant = 12, Array = 13,
  Record = 14, Interface = 15, Int64 = 16, DynArray = 17, UString = 18, ClassRef = 19,
  Pointer = 20, Procedure = 21, MRecord = 22
};
enum class TXqvOrdType { SByte, UByte, SWord, UWord, SLong, ULong };
enum class TXqvFloatType { Single, Double, Extended, Comp, Currency };
// Which float types stand for calendar values.
enum class TXqvFloatFlavour { Number, Date, Time, DateTime };
enum class TXqvMemberVisibility { Private, Protected, Public, Published };

// Root of the reflectable classes.
class TXqvObject {
 public:
  virtual ~TXqvObject() = default;
};

class TXqvRttiType;

// A value with its type: one slot per category.
struct TXqvValue {
  const TXqvRttiType* Type = nullptr;
  qint64 Ordinal = 0;  // integers (unsigned 64-bit as bits), characters, enumerators, set bits
  double Float = 0;    // floats; calendar values as day counts (XqvDateTimeToDays)
  QString Text;        // strings (8-bit strings hold their UTF-8 decoded)
  QVariant Variant;    // variants
  std::shared_ptr<TXqvObject> Object;
  std::vector<TXqvValue> Items;  // arrays
  std::shared_ptr<void> Record;  // the record's own storage
  bool IsEmpty() const { return Type == nullptr; }
};

// Anything the reflection describes: types, members, constructors.
class TXqvRttiObject {
 public:
  virtual ~TXqvRttiObject() = default;
  QString Name;
};

class TXqvRttiMember : public TXqvRttiObject {
 public:
  const TXqvRttiType* Type = nullptr;
  const TXqvRttiType* Parent = nullptr;  // the declaring type
  TXqvMemberVisibility Visibility = TXqvMemberVisibility::Public;
  bool IsProperty = false;
  bool IsReadable = true;
  bool IsWritable = true;
  // aInstance: a TXqvObject* for class members, the record's address for
  // record fields.
  std::function<TXqvValue(const void* aInstance)> Getter;
  std::function<void(void* aInstance, const TXqvValue& aValue)> Setter;

  TXqvValue GetValue(const void* aInstance) const;
  void SetValue(void* aInstance, const TXqvValue& aValue) const;
};

class TXqvRttiConstructor : public TXqvRttiObject {
 public:
  std::vector<const TXqvRttiType*> Parameters;
  std::function<std::shared_ptr<TXqvObject>(const std::vector<TXqvValue>&)> Invoke;
};

class TXqvRttiType : public TXqvRttiObject {
 public:
  QString QualifiedName;
  TXqvTypeKind Kind = TXqvTypeKind::Unknown;
  // Integers: width and sign; Int64: IsUnsigned.
  TXqvOrdType OrdType = TXqvOrdType::SLong;
  bool IsUnsigned = false;
  TXqvFloatType FloatType = TXqvFloatType::Double;
  TXqvFloatFlavour FloatFlavour = TXqvFloatFlavour::Number;
  // Enumerations.
  bool IsBoolean = false;
  QStringList EnumNames;
  // Sets and arrays: the element type; fixed arrays: their length.
  const TXqvRttiType* ElementType = nullptr;
  int ArrayLength = 0;
  // Classes.
  const TXqvRttiType* ParentClass = nullptr;
  // Own constructors in declaration order. C++ cannot run an ancestor's
  // constructor on a derived class, so a class lists every constructor it
  // offers to generic creation itself.
  std::vector<TXqvRttiConstructor> Constructors;
  // Classes and records: own members in declaration order.
  std::vector<TXqvRttiMember> OwnFields;
  std::vector<TXqvRttiMember> OwnProperties;
  // Records: a new value-initialised record.
  std::function<std::shared_ptr<void>()> NewRecord;

  // Own members first, then each ancestor's, nearest first.
  std::vector<const TXqvRttiMember*> GetFields() const;
  std::vector<const TXqvRttiMember*> GetProperties() const;
  bool InheritsFrom(const TXqvRttiType* aClass) const;  // true for the class itself
  bool IsOrdinal() const;
};

// The process-wide registry of descriptions.
class TXqvRtti {
 public:
  // Takes a finished description; the returned reference lives for the
  // process. aCppType: the C++ type (for the run-time class of objects).
  static const TXqvRttiType& Register(std::unique_ptr<TXqvRttiType> aType,
                                      const std::type_info* aCppType);
  static const TXqvRttiType* FindType(const QString& aQualifiedName);
  // The description of the object's run-time class (null when that class is
  // not reflectable).
  static const TXqvRttiType* TypeOfObject(const TXqvObject* aObject);
  // The root class TXqvObject.
  static const TXqvRttiType& RootClass();
  // Built-in descriptions.
  static const TXqvRttiType& Builtin(TXqvTypeKind aKind, TXqvOrdType aOrd = TXqvOrdType::SLong);
  static const TXqvRttiType& Integer(TXqvOrdType aOrd);
  static const TXqvRttiType& Int64(bool aUnsigned);
  static const TXqvRttiType& FloatType(TXqvFloatType aType, TXqvFloatFlavour aFlavour);
  static const TXqvRttiType& Boolean();
  static const TXqvRttiType& Enum(const std::type_info& aCppType, const QString& aQualifiedName,
                                  const QStringList& aNames);
  static const TXqvRttiType& SetOf(const TXqvRttiType& aElement);
  static const TXqvRttiType& DynArrayOf(const TXqvRttiType& aElement);
  static const TXqvRttiType& ArrayOf(const TXqvRttiType& aElement, int aLength);
  // A type that the serialiser does not handle (interfaces, pointers,
  // procedures, method pointers, class references).
  static const TXqvRttiType& Opaque(TXqvTypeKind aKind);
};

// A set of up to 32 enumerators of E, bit n standing for ordinal n.
template <class E>
struct TXqvSet {
  quint32 Bits = 0;
  TXqvSet() = default;
  TXqvSet(std::initializer_list<E> aItems) {
    for (E e : aItems) Include(e);
  }
  bool Contains(E e) const { return int(e) < 32 && (Bits >> int(e)) & 1u; }
  void Include(E e) {
    if (int(e) < 32) Bits |= 1u << int(e);
  }
  void Exclude(E e) {
    if (int(e) < 32) Bits &= ~(1u << int(e));
  }
  bool operator==(const TXqvSet&) const = default;
};

// Describes an enumeration (next to its declaration, same namespace):
//   XQV_RTTI_ENUM(TMyEnum, "Unit.TMyEnum", "meOne", "meTwo")
#define XQV_RTTI_ENUM(E, QUALNAME, ...)                                                       \
  inline const TXqvRttiType& XqvRttiEnumType(E*) {                                            \
    static const TXqvRttiType& t = TXqvRtti::Enum(typeid(E), QStringLiteral(QUALNAME),        \
                                                  QStringList{__VA_ARGS__});                  \
    return t;                                                                                 \
  }

// Registers a type at program start so that it is found by name.
#define XQV_RTTI_REGISTER(T) \
  static const TXqvRttiType& XqvRttiRegistered_##T [[maybe_unused]] = T::StaticRtti()

// --- Conversions between C++ values and TXqvValue ---------------------------

template <class T, class = void>
struct TXqvRttiTraits;  // specialised below

template <class T>
const TXqvRttiType& XqvRttiTypeOf() {
  return TXqvRttiTraits<std::decay_t<T>>::Type();
}
template <class T>
TXqvValue XqvToValue(const T& aValue) {
  return TXqvRttiTraits<std::decay_t<T>>::ToValue(aValue);
}
template <class T>
std::decay_t<T> XqvFromValue(const TXqvValue& aValue) {
  return TXqvRttiTraits<std::decay_t<T>>::FromValue(aValue);
}

namespace xqv::rtti {
template <class T>
constexpr TXqvOrdType OrdTypeOf() {
  if constexpr (sizeof(T) == 1) return std::is_signed_v<T> ? TXqvOrdType::SByte : TXqvOrdType::UByte;
  else if constexpr (sizeof(T) == 2) return std::is_signed_v<T> ? TXqvOrdType::SWord : TXqvOrdType::UWord;
  else return std::is_signed_v<T> ? TXqvOrdType::SLong : TXqvOrdType::ULong;
}
template <class T, class = void>
struct HasStaticRtti : std::false_type {};
template <class T>
struct HasStaticRtti<T, std::void_t<decltype(T::StaticRtti())>> : std::true_type {};
template <class T, class = void>
struct HasEnumRtti : std::false_type {};
template <class T>
struct HasEnumRtti<T, std::void_t<decltype(XqvRttiEnumType(static_cast<T*>(nullptr)))>> : std::true_type {};
template <class T>
inline TXqvValue Make(const TXqvRttiType& aType) {
  TXqvValue v;
  v.Type = &aType;
  return v;
}
}  // namespace xqv::rtti

template <>
struct TXqvRttiTraits<bool> {
  static const TXqvRttiType& Type() { return TXqvRtti::Boolean(); }
  static TXqvValue ToValue(bool v) {
    auto r = xqv::rtti::Make<bool>(Type());
    r.Ordinal = v ? 1 : 0;
    return r;
  }
  static bool FromValue(const TXqvValue& v) { return v.Ordinal != 0; }
};

template <class T>
struct TXqvRttiTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char> && !std::is_same_v<T, char16_t>>> {
  static const TXqvRttiType& Type() {
    if constexpr (sizeof(T) == 8) return TXqvRtti::Int64(std::is_unsigned_v<T>);
    else return TXqvRtti::Integer(xqv::rtti::OrdTypeOf<T>());
  }
  static TXqvValue ToValue(T v) {
    auto r = xqv::rtti::Make<T>(Type());
    r.Ordinal = qint64(v);
    return r;
  }
  static T FromValue(const TXqvValue& v) { return T(v.Ordinal); }
};

template <>
struct TXqvRttiTraits<char> {
  static const TXqvRttiType& Type() { return TXqvRtti::Builtin(TXqvTypeKind::Char); }
  static TXqvValue ToValue(char v) {
    auto r = xqv::rtti::Make<char>(Type());
    r.Ordinal = quint8(v);
    return r;
  }
  static char FromValue(const TXqvValue& v) { return char(v.Ordinal); }
};

template <>
struct TXqvRttiTraits<QChar> {
  static const TXqvRttiType& Type() { return TXqvRtti::Builtin(TXqvTypeKind::WChar); }
  static TXqvValue ToValue(QChar v) {
    auto r = xqv::rtti::Make<QChar>(Type());
    r.Ordinal = v.unicode();
    return r;
  }
  static QChar FromValue(const TXqvValue& v) { return QChar(char16_t(v.Ordinal)); }
};

template <class T>
struct TXqvRttiTraits<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const TXqvRttiType& Type() {
    if constexpr (std::is_same_v<T, float>)
      return TXqvRtti::FloatType(TXqvFloatType::Single, TXqvFloatFlavour::Number);
    else if constexpr (std::is_same_v<T, double>)
      return TXqvRtti::FloatType(TXqvFloatType::Double, TXqvFloatFlavour::Number);
    else
      return TXqvRtti::FloatType(TXqvFloatType::Extended, TXqvFloatFlavour::Number);
  }
  static TXqvValue ToValue(T v) {
    auto r = xqv::rtti::Make<T>(Type());
    r.Float = double(v);
    return r;
  }
  static T FromValue(const TXqvValue& v) { return T(v.Float); }
};

template <>
struct TXqvRttiTraits<QDateTime> {
  static const TXqvRttiType& Type() {
    return TXqvRtti::FloatType(TXqvFloatType::Double, TXqvFloatFlavour::DateTime);
  }
  static TXqvValue ToValue(const QDateTime& v) {
    auto r = xqv::rtti::Make<QDateTime>(Type());
    r.Float = XqvDateTimeToDays(v);
    return r;
  }
  static QDateTime FromValue(const TXqvValue& v) { return XqvDaysToDateTime(v.Float); }
};
template <>
struct TXqvRttiTraits<QDate> {
  static const TXqvRttiType& Type() {
    return TXqvRtti::FloatType(TXqvFloatType::Double, TXqvFloatFlavour::Date);
  }
  static TXqvValue ToValue(const QDate& v) {
    auto r = xqv::rtti::Make<QDate>(Type());
    r.Float = XqvDateTimeToDays(QDateTime(v, QTime(0, 0)));
    return r;
  }
  static QDate FromValue(const TXqvValue& v) { return XqvDaysToDateTime(v.Float).date(); }
};
template <>
struct TXqvRttiTraits<QTime> {
  static const TXqvRttiType& Type() {
    return TXqvRtti::FloatType(TXqvFloatType::Double, TXqvFloatFlavour::Time);
  }
  static TXqvValue ToValue(const QTime& v) {
    auto r = xqv::rtti::Make<QTime>(Type());
    r.Float = v.isValid() ? v.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    return r;
  }
  static QTime FromValue(const TXqvValue& v) { return XqvDaysToDateTime(v.Float).time(); }
};

template <>
struct TXqvRttiTraits<QString> {
  static const TXqvRttiType& Type() { return TXqvRtti::Builtin(TXqvTypeKind::UString); }
  static TXqvValue ToValue(const QString& v) {
    auto r = xqv::rtti::Make<QString>(Type());
    r.Text = v;
    return r;
  }
  static QString FromValue(const TXqvValue& v) { return v.Text; }
};

// 8-bit strings hold UTF-8.
template <>
struct TXqvRttiTraits<QByteArray> {
  static const TXqvRttiType& Type() { return TXqvRtti::Builtin(TXqvTypeKind::LString); }
  static TXqvValue ToValue(const QByteArray& v) {
    auto r = xqv::rtti::Make<QByteArray>(Type());
    r.Text = QString::fromUtf8(v);
    return r;
  }
  static QByteArray FromValue(const TXqvValue& v) { return v.Text.toUtf8(); }
};

template <>
struct TXqvRttiTraits<QVariant> {
  static const TXqvRttiType& Type() { return TXqvRtti::Builtin(TXqvTypeKind::Variant); }
  static TXqvValue ToValue(const QVariant& v) {
    auto r = xqv::rtti::Make<QVariant>(Type());
    r.Variant = v;
    return r;
  }
  static QVariant FromValue(const TXqvValue& v) { return v.Variant; }
};

template <class E>
struct TXqvRttiTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const TXqvRttiType& Type() {
    static_assert(xqv::rtti::HasEnumRtti<E>::value, "describe the enumeration with XQV_RTTI_ENUM");
    return XqvRttiEnumType(static_cast<E*>(nullptr));
  }
  static TXqvValue ToValue(E v) {
    auto r = xqv::rtti::Make<E>(Type());
    r.Ordinal = qint64(v);
    return r;
  }
  static E FromValue(const TXqvValue& v) { return E(v.Ordinal); }
};

template <class E>
struct TXqvRttiTraits<TXqvSet<E>> {
  static const TXqvRttiType& Type() { return TXqvRtti::SetOf(XqvRttiTypeOf<E>()); }
  static TXqvValue ToValue(const TXqvSet<E>& v) {
    auto r = xqv::rtti::Make<E>(Type());
    r.Ordinal = v.Bits;
    return r;
  }
  static TXqvSet<E> FromValue(const TXqvValue& v) {
    TXqvSet<E> s;
    s.Bits = quint32(v.Ordinal);
    return s;
  }
};

// Objects (reflectable classes, held by shared_ptr).
template <class T>
struct TXqvRttiTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<TXqvObject, T>>> {
  static const TXqvRttiType& Type() { return T::StaticRtti(); }
  static TXqvValue ToValue(const std::shared_ptr<T>& v) {
    auto r = xqv::rtti::Make<T>(Type());
    r.Object = v;
    return r;
  }
  static std::shared_ptr<T> FromValue(const TXqvValue& v) { return std::dynamic_pointer_cast<T>(v.Object); }
};

// Interfaces: described, never converted.
template <class T>
struct TXqvRttiTraits<std::shared_ptr<T>, std::enable_if_t<!std::is_base_of_v<TXqvObject, T>>> {
  static const TXqvRttiType& Type() { return TXqvRtti::Opaque(TXqvTypeKind::Interface); }
  static TXqvValue ToValue(const std::shared_ptr<T>&) { return xqv::rtti::Make<T>(Type()); }
  static std::shared_ptr<T> FromValue(const TXqvValue&) { return nullptr; }
};
template <class T>
struct TXqvRttiTraits<T*> {
  static const TXqvRttiType& Type() { return TXqvRtti::Opaque(TXqvTypeKind::Pointer); }
  static TXqvValue ToValue(T*) { return xqv::rtti::Make<T>(Type()); }
  static T* FromValue(const TXqvValue&) { return nullptr; }
};
template <class F>
struct TXqvRttiTraits<std::function<F>> {
  static const TXqvRttiType& Type() { return TXqvRtti::Opaque(TXqvTypeKind::Procedure); }
  static TXqvValue ToValue(const std::function<F>&) { return xqv::rtti::Make<F>(Type()); }
  static std::function<F> FromValue(const TXqvValue&) { return {}; }
};

template <class T>
struct TXqvRttiTraits<std::vector<T>> {
  static const TXqvRttiType& Type() { return TXqvRtti::DynArrayOf(XqvRttiTypeOf<T>()); }
  static TXqvValue ToValue(const std::vector<T>& v) {
    auto r = xqv::rtti::Make<T>(Type());
    r.Items.reserve(v.size());
    for (const T& e : v) r.Items.push_back(XqvToValue(e));
    return r;
  }
  static std::vector<T> FromValue(const TXqvValue& v) {
    std::vector<T> out;
    out.reserve(v.Items.size());
    for (const TXqvValue& e : v.Items) out.push_back(XqvFromValue<T>(e));
    return out;
  }
};

template <class T, std::size_t N>
struct TXqvRttiTraits<std::array<T, N>> {
  static const TXqvRttiType& Type() { return TXqvRtti::ArrayOf(XqvRttiTypeOf<T>(), int(N)); }
  static TXqvValue ToValue(const std::array<T, N>& v) {
    auto r = xqv::rtti::Make<T>(Type());
    for (const T& e : v) r.Items.push_back(XqvToValue(e));
    return r;
  }
  static std::array<T, N> FromValue(const TXqvValue& v) {
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N && i < v.Items.size(); ++i) out[i] = XqvFromValue<T>(v.Items[i]);
    return out;
  }
};

// Records (structs with StaticRtti()).
template <class T>
struct TXqvRttiTraits<T, std::enable_if_t<std::is_class_v<T> && !std::is_base_of_v<TXqvObject, T> &&
                                          xqv::rtti::HasStaticRtti<T>::value>> {
  static const TXqvRttiType& Type() { return T::StaticRtti(); }
  static TXqvValue ToValue(const T& v) {
    auto r = xqv::rtti::Make<T>(Type());
    r.Record = std::make_shared<T>(v);
    return r;
  }
  static T FromValue(const TXqvValue& v) {
    return v.Record ? *static_cast<const T*>(v.Record.get()) : T();
  }
};

// --- Builders ----------------------------------------------------------------

namespace xqv::rtti {
template <class Owner, bool IsClass>
Owner* Cast(void* p) {
  if constexpr (IsClass) return static_cast<Owner*>(static_cast<TXqvObject*>(p));
  else return static_cast<Owner*>(p);
}
template <class Owner, bool IsClass>
const Owner* Cast(const void* p) {
  if constexpr (IsClass) return static_cast<const Owner*>(static_cast<const TXqvObject*>(p));
  else return static_cast<const Owner*>(p);
}
}  // namespace xqv::rtti

template <class T, bool IsClass, class Derived>
class TXqvRttiBuilderBase {
 public:
  // A data member; fields are always readable.
  template <class V>
  Derived& Field(const QString& aName, V T::*aField,
                 TXqvMemberVisibility aVisibility = TXqvMemberVisibility::Public, bool aWritable = true) {
    TXqvRttiMember m = NewMember(aName, XqvRttiTypeOf<V>(), aVisibility, false);
    m.IsWritable = aWritable;
    m.Getter = [aField](const void* p) { return XqvToValue(xqv::rtti::Cast<T, IsClass>(p)->*aField); };
    m.Setter = [aField](void* p, const TXqvValue& v) { xqv::rtti::Cast<T, IsClass>(p)->*aField = XqvFromValue<V>(v); };
    FType->OwnFields.push_back(std::move(m));
    return self();
  }
  // A dynamic array of the type being described itself (a tree of records):
  // its element is this description, which the plain Field cannot name while
  // it is being built.
  Derived& SelfArrayField(const QString& aName, std::vector<T> T::*aField,
                          TXqvMemberVisibility aVisibility = TXqvMemberVisibility::Public) {
    TXqvRttiMember m = NewMember(aName, TXqvRtti::DynArrayOf(*FType), aVisibility, false);
    m.Getter = [aField](const void* p) { return XqvToValue(xqv::rtti::Cast<T, IsClass>(p)->*aField); };
    m.Setter = [aField](void* p, const TXqvValue& v) {
      xqv::rtti::Cast<T, IsClass>(p)->*aField = XqvFromValue<std::vector<T>>(v);
    };
    FType->OwnFields.push_back(std::move(m));
    return self();
  }
  // A property read through a getter and written through a setter.
  template <class R, class A>
  Derived& Property(const QString& aName, R (T::*aGetter)() const, void (T::*aSetter)(A),
                    TXqvMemberVisibility aVisibility = TXqvMemberVisibility::Published) {
    using V = std::decay_t<R>;
    TXqvRttiMember m = NewMember(aName, XqvRttiTypeOf<V>(), aVisibility, true);
    m.Getter = [aGetter](const void* p) { return XqvToValue((xqv::rtti::Cast<T, IsClass>(p)->*aGetter)()); };
    m.Setter = [aSetter](void* p, const TXqvValue& v) {
      (xqv::rtti::Cast<T, IsClass>(p)->*aSetter)(XqvFromValue<std::decay_t<A>>(v));
    };
    FType->OwnProperties.push_back(std::move(m));
    return self();
  }
  template <class R>
  Derived& ReadOnlyProperty(const QString& aName, R (T::*aGetter)() const,
                            TXqvMemberVisibility aVisibility = TXqvMemberVisibility::Published) {
    using V = std::decay_t<R>;
    TXqvRttiMember m = NewMember(aName, XqvRttiTypeOf<V>(), aVisibility, true);
    m.IsWritable = false;
    m.Getter = [aGetter](const void* p) { return XqvToValue((xqv::rtti::Cast<T, IsClass>(p)->*aGetter)()); };
    FType->OwnProperties.push_back(std::move(m));
    return self();
  }
  // A property backed directly by a data member.
  template <class V>
  Derived& FieldProperty(const QString& aName, V T::*aField,
                         TXqvMemberVisibility aVisibility = TXqvMemberVisibility::Published,
                         bool aWritable = true) {
    TXqvRttiMember m = NewMember(aName, XqvRttiTypeOf<V>(), aVisibility, true);
    m.IsWritable = aWritable;
    m.Getter = [aField](const void* p) { return XqvToValue(xqv::rtti::Cast<T, IsClass>(p)->*aField); };
    m.Setter = [aField](void* p, const TXqvValue& v) { xqv::rtti::Cast<T, IsClass>(p)->*aField = XqvFromValue<V>(v); };
    FType->OwnProperties.push_back(std::move(m));
    return self();
  }
  // A property of a kind that generic code does not handle (an event, a
  // class reference, ...): described, not accessible.
  Derived& OpaqueProperty(const QString& aName, TXqvTypeKind aKind,
                          TXqvMemberVisibility aVisibility = TXqvMemberVisibility::Published) {
    TXqvRttiMember m = NewMember(aName, TXqvRtti::Opaque(aKind), aVisibility, true);
    FType->OwnProperties.push_back(std::move(m));
    return self();
  }

 protected:
  TXqvRttiBuilderBase(const QString& aQualifiedName, TXqvTypeKind aKind) : FType(new TXqvRttiType) {
    FType->QualifiedName = aQualifiedName;
    const qsizetype dot = aQualifiedName.lastIndexOf(QLatin1Char('.'));
    FType->Name = dot >= 0 ? aQualifiedName.mid(dot + 1) : aQualifiedName;
    FType->Kind = aKind;
  }
  Derived& self() { return static_cast<Derived&>(*this); }
  TXqvRttiMember NewMember(const QString& aName, const TXqvRttiType& aType, TXqvMemberVisibility aVis,
                           bool aIsProperty) {
    TXqvRttiMember m;
    m.Name = aName;
    m.Type = &aType;
    m.Visibility = aVis;
    m.IsProperty = aIsProperty;
    return m;
  }
  std::unique_ptr<TXqvRttiType> FType;
};

// Describes class T (deriving from Base, itself reflectable or TXqvObject).
template <class T, class Base = TXqvObject>
class TXqvRttiClassBuilder : public TXqvRttiBuilderBase<T, true, TXqvRttiClassBuilder<T, Base>> {
  using Super = TXqvRttiBuilderBase<T, true, TXqvRttiClassBuilder<T, Base>>;

 public:
  explicit TXqvRttiClassBuilder(const QString& aQualifiedName) : Super(aQualifiedName, TXqvTypeKind::Class) {
    static_assert(std::is_base_of_v<Base, T> && std::is_base_of_v<TXqvObject, Base>);
    if constexpr (std::is_same_v<Base, TXqvObject>) this->FType->ParentClass = &TXqvRtti::RootClass();
    else this->FType->ParentClass = &Base::StaticRtti();
  }
  // A constructor taking arguments of the types Args (in order).
  template <class... Args, class F>
  TXqvRttiClassBuilder& Constructor(F aMake) {
    TXqvRttiConstructor c;
    c.Name = QStringLiteral("Create");
    c.Parameters = {&XqvRttiTypeOf<Args>()...};
    c.Invoke = [aMake](const std::vector<TXqvValue>& v) -> std::shared_ptr<TXqvObject> {
      return Call<Args...>(aMake, v, std::index_sequence_for<Args...>{});
    };
    this->FType->Constructors.push_back(std::move(c));
    return *this;
  }
  const TXqvRttiType& Build() { return TXqvRtti::Register(std::move(this->FType), &typeid(T)); }

 private:
  template <class... Args, class F, std::size_t... I>
  static std::shared_ptr<TXqvObject> Call(const F& aMake, const std::vector<TXqvValue>& v,
                                          std::index_sequence<I...>) {
    return aMake(XqvFromValue<Args>(v[I])...);
  }
};

// Describes record T. aManaged marks a record with managed operations.
template <class T>
class TXqvRttiRecordBuilder : public TXqvRttiBuilderBase<T, false, TXqvRttiRecordBuilder<T>> {
  using Super = TXqvRttiBuilderBase<T, false, TXqvRttiRecordBuilder<T>>;

 public:
  explicit TXqvRttiRecordBuilder(const QString& aQualifiedName, bool aManaged = false)
      : Super(aQualifiedName, aManaged ? TXqvTypeKind::MRecord : TXqvTypeKind::Record) {
    this->FType->NewRecord = [] { return std::static_pointer_cast<void>(std::make_shared<T>()); };
  }
  const TXqvRttiType& Build() { return TXqvRtti::Register(std::move(this->FType), &typeid(T)); }
};

// --- Helpers -----------------------------------------------------------------

class TXqvRttiUtils {
 public:
  static bool IsDynamicArrayOf(const TXqvRttiType* ARttiType, const TXqvRttiType* AClass,
                               bool AAllowInherithance);
  static bool IsObjectOfType(const TXqvRttiType* ARttiType, const TXqvRttiType* AClass,
                             bool AAllowInherithance);
  // Releases every object element of an array value.
  static void FreeArrayItems(TXqvValue& AData);
  static TXqvValue CreateNewValue(const TXqvRttiType* AType);
  static TXqvValue CreateInstanceValue(const TXqvRttiType* AType);
  static std::shared_ptr<TXqvObject> CreateInstance(const TXqvRttiType* AType);
  static std::shared_ptr<TXqvObject> CreateInstance(const QString& ATypeName);
  static std::shared_ptr<TXqvObject> CreateInstance(const TXqvRttiType* AType, const QString& AValue);
  static std::shared_ptr<TXqvObject> CreateInstance(const QString& ATypeName, const QString& AValue);
  static std::shared_ptr<TXqvObject> CreateInstance(const TXqvRttiType* AType,
                                                    const std::vector<TXqvValue>& Args);
  static std::shared_ptr<TXqvObject> CreateInstance(const QString& ATypeName,
                                                    const std::vector<TXqvValue>& Args);
  static int ForEachField(const TXqvObject* AInstance,
                          const std::function<bool(const TXqvRttiMember&)>& ADoSomething);
  static const TXqvRttiType* GetType(const TXqvValue& AValue) { return AValue.Type; }
  static const TXqvRttiType* GetType(const TXqvRttiObject* AObject);
  static const TXqvRttiType* GetSetElementType(const TXqvRttiType* ASetType);
  // Steps from the class up to the root class; -1 for anything that is not a
  // class.
  static int ClassDistanceFromRoot(const TXqvRttiType* AInfo);
};
