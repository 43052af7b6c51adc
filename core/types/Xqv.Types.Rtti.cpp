/*
 * Keeps the program's run-time type descriptions in one process-wide registry and creates objects
 * and values from them. New types go through Add, which takes ownership and indexes them by name
 * and C++ type; built-in and derived types are made on first request and cached, so that a type
 * can be compared by its address. The TXqvRttiUtils functions look a type up, walk its ParentClass
 * chain or constructors, and return a TXqvValue or a shared object. One recursive lock guards the
 * registry's tables, but not the contents of a type that was already handed out.
 */
#include "Xqv.Types.Rtti.h"

#include <QHash>

#include <map>
#include <mutex>
#include <unordered_map>

#include "Xqv.SysUtils.h"

namespace {

// Types owns the descriptions and the other tables point into it. Holding them by unique_ptr keeps
// their addresses fixed when the vector grows; storing them by value would break those pointers
// and the references given to callers.
struct TRegistry {
  // Recursive because Builtin and DerivedType hold it while they call Add, which locks it again; a
  // plain mutex would deadlock there.
  std::recursive_mutex Lock;
  std::vector<std::unique_ptr<TXqvRttiType>> Types;
  QHash<QString, const TXqvRttiType*> ByName;
  std::unordered_map<std::type_index, const TXqvRttiType*> ByCppType;
  std::map<std::pair<int, int>, const TXqvRttiType*> Builtins;  // (kind, variant)
  // The shape is -1 for a set, -2 for a dynamic array, and otherwise the length of a fixed array.
  std::map<std::pair<const TXqvRttiType*, int>, const TXqvRttiType*> Derived;  // (element, shape)
};

TRegistry& Registry() {
  // The registry is never deleted, so references to its types stay valid even while other static
  // objects are being destroyed at exit.
  static TRegistry* r = new TRegistry;  // lives for the process
  return *r;
}

// The first registration wins. If the C++ type is already known, aType is dropped and the earlier
// description returned, so callers must go on with the returned reference. A second type with a
// taken name is still stored, but FindType keeps returning the first.
const TXqvRttiType& Add(std::unique_ptr<TXqvRttiType> aType, const std::type_info* aCppType) {
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  if (aCppType) {
    auto it = r.ByCppType.find(std::type_index(*aCppType));
    if (it != r.ByCppType.end()) return *it->second;
  }
  // Taken before the move, which leaves aType empty.
  const TXqvRttiType* t = aType.get();
  r.Types.push_back(std::move(aType));
  if (!t->QualifiedName.isEmpty() && !r.ByName.contains(t->QualifiedName)) r.ByName.insert(t->QualifiedName, t);
  if (aCppType) r.ByCppType.emplace(std::type_index(*aCppType), t);
  return *t;
}

std::unique_ptr<TXqvRttiType> NewType(const QString& aQualifiedName, TXqvTypeKind aKind) {
  auto t = std::make_unique<TXqvRttiType>();
  t->QualifiedName = aQualifiedName;
  // The short name is what follows the last dot: "System.Integer" gives "Integer", and a name
  // without a dot is used whole.
  const qsizetype dot = aQualifiedName.lastIndexOf(QLatin1Char('.'));
  t->Name = dot >= 0 ? aQualifiedName.mid(dot + 1) : aQualifiedName;
  t->Kind = aKind;
  return t;
}

// A built-in type made once per (kind, variant).
template <class F>
const TXqvRttiType& Builtin(int aKind, int aVariant, F aMake) {
  // Search, creation and insertion happen under one lock, so two threads asking at once get the
  // same type. aMake runs only when the key is missing.
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  auto it = r.Builtins.find({aKind, aVariant});
  if (it != r.Builtins.end()) return *it->second;
  const TXqvRttiType& t = Add(aMake(), nullptr);
  r.Builtins.emplace(std::make_pair(aKind, aVariant), &t);
  return t;
}

// The counterpart of Builtin for types made from an element type. The key holds the element's
// address, so asking twice for the same element and shape gives the same type.
template <class F>
const TXqvRttiType& DerivedType(const TXqvRttiType* aElement, int aShape, F aMake) {
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  auto it = r.Derived.find({aElement, aShape});
  if (it != r.Derived.end()) return *it->second;
  const TXqvRttiType& t = Add(aMake(), nullptr);
  r.Derived.emplace(std::make_pair(aElement, aShape), &t);
  return t;
}

bool IsStringKind(TXqvTypeKind k) {
  return k == TXqvTypeKind::String || k == TXqvTypeKind::LString || k == TXqvTypeKind::WString ||
         k == TXqvTypeKind::UString;
}

}  // namespace

// --- Members and types -------------------------------------------------------

TXqvValue TXqvRttiMember::GetValue(const void* aInstance) const {
  // Raises an Exception that names the member, so a caller learns which one has no getter.
  if (!Getter) throw Exception(QStringLiteral("Member \"%1\" cannot be read").arg(Name));
  return Getter(aInstance);
}

void TXqvRttiMember::SetValue(void* aInstance, const TXqvValue& aValue) const {
  // Both conditions count: a member may have a setter and still be marked as not writable.
  if (!Setter || !IsWritable) throw Exception(QStringLiteral("Member \"%1\" cannot be written").arg(Name));
  Setter(aInstance, aValue);
}

// Lists the class's own fields first and then those of each ancestor, up to the root. A name
// declared at two levels appears twice, the derived one first. The pointers refer to the members
// inside the types, so they hold as long as those member lists are not changed.
std::vector<const TXqvRttiMember*> TXqvRttiType::GetFields() const {
  std::vector<const TXqvRttiMember*> out;
  for (const TXqvRttiType* t = this; t; t = t->ParentClass)
    for (const TXqvRttiMember& m : t->OwnFields) out.push_back(&m);
  return out;
}

// Same order and lifetime of the pointers as in GetFields.
std::vector<const TXqvRttiMember*> TXqvRttiType::GetProperties() const {
  std::vector<const TXqvRttiMember*> out;
  for (const TXqvRttiType* t = this; t; t = t->ParentClass)
    for (const TXqvRttiMember& m : t->OwnProperties) out.push_back(&m);
  return out;
}

// A type counts as inheriting from itself. A null aClass gives false, because the loop stops
// before it compares null.
bool TXqvRttiType::InheritsFrom(const TXqvRttiType* aClass) const {
  for (const TXqvRttiType* t = this; t; t = t->ParentClass)
    if (t == aClass) return true;
  return false;
}

bool TXqvRttiType::IsOrdinal() const {
  return Kind == TXqvTypeKind::Integer || Kind == TXqvTypeKind::Char || Kind == TXqvTypeKind::WChar ||
         Kind == TXqvTypeKind::Enumeration || Kind == TXqvTypeKind::Int64;
}

// --- Registry ----------------------------------------------------------------

const TXqvRttiType& TXqvRtti::Register(std::unique_ptr<TXqvRttiType> aType, const std::type_info* aCppType) {
  // With a null aCppType the type can be found by name but not through TypeOfObject, and repeated
  // registrations are not recognised as the same.
  return Add(std::move(aType), aCppType);
}

// The name must match exactly, including its prefix. Built-in types are made on demand, so
// "System.Integer" is found only after something has asked for that type.
const TXqvRttiType* TXqvRtti::FindType(const QString& aQualifiedName) {
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  return r.ByName.value(aQualifiedName, nullptr);
}

// Looks for exactly the class that typeid reports. A class that isn't registered gives null; its
// registered ancestors are not tried.
const TXqvRttiType* TXqvRtti::TypeOfObject(const TXqvObject* aObject) {
  if (!aObject) return nullptr;
  TRegistry& r = Registry();
  std::lock_guard<std::recursive_mutex> g(r.Lock);
  auto it = r.ByCppType.find(std::type_index(typeid(*aObject)));
  return it == r.ByCppType.end() ? nullptr : it->second;
}

// The local static runs the registration once, and later calls return the reference without
// touching the registry. The "Create" constructor has no parameters, which is what lets
// CreateInstanceValue pick it.
const TXqvRttiType& TXqvRtti::RootClass() {
  static const TXqvRttiType& t = [] () -> const TXqvRttiType& {
    auto n = NewType(QStringLiteral("System.TXqvObject"), TXqvTypeKind::Class);
    TXqvRttiConstructor c;
    c.Name = QStringLiteral("Create");
    c.Invoke = [](const std::vector<TXqvValue>&) { return std::make_shared<TXqvObject>(); };
    n->Constructors.push_back(std::move(c));
    return Add(std::move(n), &typeid(TXqvObject));
  }();
  return t;
}

const TXqvRttiType& TXqvRtti::Builtin(TXqvTypeKind aKind, TXqvOrdType aOrd) {
  // These kinds have variants and their own factories, so they are passed on to share those cache
  // entries. aOrd matters for Integer alone; Int64 means the signed one, Float the plain Double,
  // and Enumeration the Boolean type.
  switch (aKind) {
    case TXqvTypeKind::Integer: return Integer(aOrd);
    case TXqvTypeKind::Int64: return Int64(false);
    case TXqvTypeKind::Float: return FloatType(TXqvFloatType::Double, TXqvFloatFlavour::Number);
    case TXqvTypeKind::Enumeration: return Boolean();
    default: break;
  }
  // The leading "::" selects the caching template above; inside this class the bare name would
  // find the member function.
  return ::Builtin(int(aKind), 0, [aKind] {
    QString name;
    switch (aKind) {
      case TXqvTypeKind::Char: name = QStringLiteral("System.AnsiChar"); break;
      case TXqvTypeKind::WChar: name = QStringLiteral("System.Char"); break;
      case TXqvTypeKind::String: name = QStringLiteral("System.ShortString"); break;
      case TXqvTypeKind::LString: name = QStringLiteral("System.UTF8String"); break;
      case TXqvTypeKind::WString: name = QStringLiteral("System.WideString"); break;
      case TXqvTypeKind::UString: name = QStringLiteral("System.string"); break;
      case TXqvTypeKind::Variant: name = QStringLiteral("System.Variant"); break;
      default: name = QStringLiteral("System.Kind%1").arg(int(aKind)); break;
    }
    return NewType(name, aKind);
  });
}

const TXqvRttiType& TXqvRtti::Integer(TXqvOrdType aOrd) {
  return ::Builtin(int(TXqvTypeKind::Integer), int(aOrd), [aOrd] {
    // Indexed by the value of aOrd, so the names must stay in the order of the TXqvOrdType
    // enumerators.
    static const char* const names[] = {"System.ShortInt", "System.Byte", "System.SmallInt",
                                        "System.Word", "System.Integer", "System.Cardinal"};
    auto t = NewType(QLatin1String(names[int(aOrd)]), TXqvTypeKind::Integer);
    t->OrdType = aOrd;
    t->IsUnsigned = aOrd == TXqvOrdType::UByte || aOrd == TXqvOrdType::UWord || aOrd == TXqvOrdType::ULong;
    return t;
  });
}

const TXqvRttiType& TXqvRtti::Int64(bool aUnsigned) {
  return ::Builtin(int(TXqvTypeKind::Int64), aUnsigned ? 1 : 0, [aUnsigned] {
    auto t = NewType(aUnsigned ? QStringLiteral("System.UInt64") : QStringLiteral("System.Int64"),
                     TXqvTypeKind::Int64);
    t->IsUnsigned = aUnsigned;
    return t;
  });
}

const TXqvRttiType& TXqvRtti::FloatType(TXqvFloatType aType, TXqvFloatFlavour aFlavour) {
  // The key joins both choices in one number: type 1 with flavour 3 gives 13. It stays unique as
  // long as flavour values are below 10.
  return ::Builtin(int(TXqvTypeKind::Float), int(aType) * 10 + int(aFlavour), [aType, aFlavour] {
    static const char* const names[] = {"System.Single", "System.Double", "System.Extended", "System.Comp",
                                        "System.Currency"};
    QString name = QLatin1String(names[int(aType)]);
    // A date or time flavour replaces the name of the storage type, so two storage types with the
    // same flavour share a name, and FindType returns the one made first.
    if (aFlavour == TXqvFloatFlavour::Date) name = QStringLiteral("System.TDate");
    else if (aFlavour == TXqvFloatFlavour::Time) name = QStringLiteral("System.TTime");
    else if (aFlavour == TXqvFloatFlavour::DateTime) name = QStringLiteral("System.TDateTime");
    auto t = NewType(name, TXqvTypeKind::Float);
    t->FloatType = aType;
    t->FloatFlavour = aFlavour;
    return t;
  });
}

const TXqvRttiType& TXqvRtti::Boolean() {
  return ::Builtin(int(TXqvTypeKind::Enumeration), 0, [] {
    auto t = NewType(QStringLiteral("System.Boolean"), TXqvTypeKind::Enumeration);
    t->IsBoolean = true;
    // The order matters: False is at index 0 and True at index 1, matching their ordinal values.
    t->EnumNames = {QStringLiteral("False"), QStringLiteral("True")};
    return t;
  });
}

// The description is built on each call but kept only the first time for a C++ type; a later call
// with other names gets the first description back unchanged.
const TXqvRttiType& TXqvRtti::Enum(const std::type_info& aCppType, const QString& aQualifiedName,
                                   const QStringList& aNames) {
  auto t = NewType(aQualifiedName, TXqvTypeKind::Enumeration);
  t->EnumNames = aNames;
  return Add(std::move(t), &aCppType);
}

// The new type stores the element's address, so aElement must live as long as the registry, as any
// registered type does. An element named "Boolean" gives "set of Boolean".
const TXqvRttiType& TXqvRtti::SetOf(const TXqvRttiType& aElement) {
  return DerivedType(&aElement, -1, [&aElement] {
    auto t = NewType(QStringLiteral("set of ") + aElement.Name, TXqvTypeKind::Set);
    t->ElementType = &aElement;
    return t;
  });
}

const TXqvRttiType& TXqvRtti::DynArrayOf(const TXqvRttiType& aElement) {
  return DerivedType(&aElement, -2, [&aElement] {
    auto t = NewType(QStringLiteral("TArray<") + aElement.QualifiedName + QLatin1Char('>'), TXqvTypeKind::DynArray);
    t->ElementType = &aElement;
    return t;
  });
}

// The length is itself the shape in the cache key, so lengths 3 and 4 of one element are two
// types. It must not be negative, because -1 and -2 stand for the set and the dynamic array.
const TXqvRttiType& TXqvRtti::ArrayOf(const TXqvRttiType& aElement, int aLength) {
  return DerivedType(&aElement, aLength, [&aElement, aLength] {
    auto t = NewType(QStringLiteral("array[%1] of %2").arg(aLength).arg(aElement.Name), TXqvTypeKind::Array);
    t->ElementType = &aElement;
    t->ArrayLength = aLength;
    return t;
  });
}

// These types carry a kind and a name, with no element, member or constructor information.
const TXqvRttiType& TXqvRtti::Opaque(TXqvTypeKind aKind) {
  return ::Builtin(int(aKind), 0, [aKind] {
    QString name;
    switch (aKind) {
      case TXqvTypeKind::Interface: name = QStringLiteral("System.IInterface"); break;
      case TXqvTypeKind::Pointer: name = QStringLiteral("System.Pointer"); break;
      case TXqvTypeKind::Procedure: name = QStringLiteral("System.TProc"); break;
      case TXqvTypeKind::Method: name = QStringLiteral("System.TMethod"); break;
      case TXqvTypeKind::ClassRef: name = QStringLiteral("System.TClass"); break;
      default: name = QStringLiteral("System.Kind%1").arg(int(aKind)); break;
    }
    return NewType(name, aKind);
  });
}

// --- TXqvRttiUtils -----------------------------------------------------------

bool TXqvRttiUtils::IsObjectOfType(const TXqvRttiType* ARttiType, const TXqvRttiType* AClass,
                                   bool AAllowInherithance) {
  // A null on either side, or a type that is not a class, gives false and no exception. Without
  // AAllowInherithance the two must be the same description, compared by address.
  if (!ARttiType || !AClass || ARttiType->Kind != TXqvTypeKind::Class) return false;
  return ARttiType == AClass || (AAllowInherithance && ARttiType->InheritsFrom(AClass));
}

// Fixed arrays don't qualify, as their kind is Array. The element type may be null, since
// IsObjectOfType tests for it.
bool TXqvRttiUtils::IsDynamicArrayOf(const TXqvRttiType* ARttiType, const TXqvRttiType* AClass,
                                     bool AAllowInherithance) {
  return ARttiType && ARttiType->Kind == TXqvTypeKind::DynArray &&
         IsObjectOfType(ARttiType->ElementType, AClass, AAllowInherithance);
}

// Lets go of the array's references; an object is destroyed when no other shared_ptr holds it. The
// items stay in place, so the length doesn't change, and arrays nested inside them are not
// entered.
void TXqvRttiUtils::FreeArrayItems(TXqvValue& AData) {
  for (TXqvValue& item : AData.Items) item.Object.reset();
}

// Simple kinds are reduced to one standard type each, so the value's Type can differ from AType: a
// Word gives an Integer, an enumeration a Byte, a Single a Double, and a WideString a string.
// Records and dynamic arrays keep AType, and classes get an instance. Other kinds, such as sets
// and fixed arrays, raise an Exception, as does null.
TXqvValue TXqvRttiUtils::CreateNewValue(const TXqvRttiType* AType) {
  TXqvValue v;
  if (!AType) throw Exception(QStringLiteral("Error creating type [%1]").arg(QString()));
  switch (AType->Kind) {
    case TXqvTypeKind::Integer: v.Type = &TXqvRtti::Integer(TXqvOrdType::SLong); break;
    case TXqvTypeKind::Char: v.Type = &TXqvRtti::Builtin(TXqvTypeKind::Char); break;
    case TXqvTypeKind::Enumeration: v.Type = &TXqvRtti::Integer(TXqvOrdType::UByte); break;
    case TXqvTypeKind::Float: v.Type = &TXqvRtti::FloatType(TXqvFloatType::Double, TXqvFloatFlavour::Number); break;
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString: v.Type = &TXqvRtti::Builtin(TXqvTypeKind::LString); break;
    case TXqvTypeKind::Class: return CreateInstanceValue(AType);
    case TXqvTypeKind::WChar: v.Type = &TXqvRtti::Builtin(TXqvTypeKind::WChar); break;
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString: v.Type = &TXqvRtti::Builtin(TXqvTypeKind::UString); break;
    case TXqvTypeKind::Variant: v.Type = &TXqvRtti::Builtin(TXqvTypeKind::Variant); break;
    case TXqvTypeKind::Record:
    case TXqvTypeKind::MRecord:
      v.Type = AType;
      // Without a NewRecord function the value still has its record type, but no record storage is
      // made.
      if (AType->NewRecord) v.Record = AType->NewRecord();
      break;
    case TXqvTypeKind::DynArray: v.Type = AType; break;
    case TXqvTypeKind::Int64: v.Type = &TXqvRtti::Int64(false); break;
    default: throw Exception(QStringLiteral("Error creating type [%1]").arg(AType->Name));
  }
  return v;
}

// Uses the first constructor without parameters that AType itself lists; those of ancestors are
// not searched. If there is none, or AType is not a class, the value has its type but an empty
// Object. A null AType gives the root class as type, also without an object.
TXqvValue TXqvRttiUtils::CreateInstanceValue(const TXqvRttiType* AType) {
  TXqvValue v;
  v.Type = AType ? AType : &TXqvRtti::RootClass();
  if (!AType || AType->Kind != TXqvTypeKind::Class) return v;
  for (const TXqvRttiConstructor& c : AType->Constructors) {
    if (c.Parameters.empty()) {
      v.Object = c.Invoke({});
      break;
    }
  }
  return v;
}

std::shared_ptr<TXqvObject> TXqvRttiUtils::CreateInstance(const TXqvRttiType* AType) {
  return CreateInstanceValue(AType).Object;
}

std::shared_ptr<TXqvObject> TXqvRttiUtils::CreateInstance(const QString& ATypeName) {
  const TXqvRttiType* t = TXqvRtti::FindType(ATypeName);
  // An unknown name gives null, the same result as a class without a parameterless constructor, so
  // the caller can't tell the two apart.
  return t ? CreateInstance(t) : nullptr;
}

// Takes the first constructor whose single parameter is of a string kind, in the order they are
// listed. Unlike the overload with an argument list, it returns null and doesn't throw when none
// fits.
std::shared_ptr<TXqvObject> TXqvRttiUtils::CreateInstance(const TXqvRttiType* AType, const QString& AValue) {
  if (!AType || AType->Kind != TXqvTypeKind::Class) return nullptr;
  for (const TXqvRttiConstructor& c : AType->Constructors) {
    if (c.Parameters.size() == 1 && IsStringKind(c.Parameters[0]->Kind)) {
      TXqvValue arg = XqvToValue(AValue);
      // The value is given the parameter's exact string type, so the constructor sees the type it
      // declared.
      arg.Type = c.Parameters[0];
      return c.Invoke({arg});
    }
  }
  return nullptr;
}

std::shared_ptr<TXqvObject> TXqvRttiUtils::CreateInstance(const QString& ATypeName, const QString& AValue) {
  const TXqvRttiType* t = TXqvRtti::FindType(ATypeName);
  return t ? CreateInstance(t, AValue) : nullptr;
}

namespace {
// The argument as the parameter's type: ordinals, floats and strings convert
// within their families (an ordinal also to a float); anything else must be
// of the parameter's own kind.
TXqvValue CoerceArgument(const TXqvValue& aArg, const TXqvRttiType* aParam) {
  // An argument without a type is passed on unchanged, so the constructor has to cope with it.
  if (!aArg.Type || aArg.Type == aParam) return aArg;
  TXqvValue v = aArg;
  // Set before the tests, so every return below carries the parameter's type; in several cases
  // this is the whole conversion.
  v.Type = aParam;
  const TXqvRttiType* from = aArg.Type;
  if (aParam->IsOrdinal() && from->IsOrdinal()) return v;
  if (aParam->Kind == TXqvTypeKind::Float && from->IsOrdinal()) {
    // Ordinals and floats are held in separate fields, so the number has to be copied across: an
    // Ordinal of 5 becomes a Float of 5.0.
    v.Float = double(aArg.Ordinal);
    return v;
  }
  if (aParam->Kind == TXqvTypeKind::Float && from->Kind == TXqvTypeKind::Float) return v;
  if (IsStringKind(aParam->Kind) && IsStringKind(from->Kind)) return v;
  if (aParam->Kind == from->Kind) return v;
  throw Exception(QStringLiteral("Invalid class typecast"));
}
}  // namespace

// The first constructor with the right number of parameters is chosen by that count alone. If an
// argument then doesn't fit, CoerceArgument throws and no further constructor is tried. A null
// AType returns null, while a type that isn't a class, or has no constructor of that length,
// raises an Exception.
std::shared_ptr<TXqvObject> TXqvRttiUtils::CreateInstance(const TXqvRttiType* AType,
                                                          const std::vector<TXqvValue>& Args) {
  if (!AType) return nullptr;
  if (AType->Kind == TXqvTypeKind::Class) {
    for (const TXqvRttiConstructor& c : AType->Constructors) {
      if (c.Parameters.size() != Args.size()) continue;
      std::vector<TXqvValue> args;
      for (std::size_t i = 0; i < Args.size(); ++i) args.push_back(CoerceArgument(Args[i], c.Parameters[i]));
      return c.Invoke(args);
    }
  }
  throw Exception(QStringLiteral("TXqvRttiUtils.CreateInstance: can't create object [%1]").arg(AType->Name));
}

std::shared_ptr<TXqvObject> TXqvRttiUtils::CreateInstance(const QString& ATypeName,
                                                          const std::vector<TXqvValue>& Args) {
  const TXqvRttiType* t = TXqvRtti::FindType(ATypeName);
  return t ? CreateInstance(t, Args) : nullptr;
}

// Visits own fields before inherited ones until the callback returns false, and the refused field
// isn't counted: a refusal at the third field returns 2. A null instance, an empty callback or an
// unregistered class gives 0.
int TXqvRttiUtils::ForEachField(const TXqvObject* AInstance,
                                const std::function<bool(const TXqvRttiMember&)>& ADoSomething) {
  if (!ADoSomething || !AInstance) return 0;
  const TXqvRttiType* t = TXqvRtti::TypeOfObject(AInstance);
  if (!t) return 0;
  int accepted = 0;
  for (const TXqvRttiMember* f : t->GetFields()) {
    if (!ADoSomething(*f)) break;
    ++accepted;
  }
  return accepted;
}

const TXqvRttiType* TXqvRttiUtils::GetType(const TXqvRttiObject* AObject) {
  // Only members have a type here. The cast also yields null for a null AObject, so that case ends
  // in the same exception.
  if (const auto* m = dynamic_cast<const TXqvRttiMember*>(AObject)) return m->Type;
  throw Exception(QStringLiteral("Object doesn't have a type"));
}

const TXqvRttiType* TXqvRttiUtils::GetSetElementType(const TXqvRttiType* ASetType) {
  return ASetType && ASetType->Kind == TXqvTypeKind::Set ? ASetType->ElementType : nullptr;
}

// Counts the parents above the class: one without a parent gives 0, its direct child 1. Null and
// types that aren't classes give -1, which no class can return.
int TXqvRttiUtils::ClassDistanceFromRoot(const TXqvRttiType* AInfo) {
  if (!AInfo || AInfo->Kind != TXqvTypeKind::Class) return -1;
  int steps = 0;
  for (const TXqvRttiType* t = AInfo->ParentClass; t; t = t->ParentClass) ++steps;
  return steps;
}
