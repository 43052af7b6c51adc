#pragma once
// How the registrars of "XqvApi" declare a script class: one table per class,
// one row per method (name, kind, parameters with type, default and var mark,
// result type, native call), in declaration order. The native call is a
// member function of the class behind the script class, or a small function
// taking that object first; its C++ signature decides how each argument is
// read and how the result is handed back, so a handler is nothing but the
// call itself and every script signature is written once, in its row.
//
// Arguments by C++ type: QString, bool, int (clamped to 32 bits), qint64,
// double, an enumeration described by XQV_RTTI_ENUM (its ordinal, checked
// against the enumeration), QStringList (a TStringDynArray), QVariant, a
// reflected record (read member by member, by name), and the natives of
// "XqvSystem" behind class-typed arguments (TXqvStringList*, TXqvStream*,
// TXqvMemoryStream*; nil for nil or a destroyed object). Results: the same
// scalars, QDateTime (TDateTime days), QStringList, TXqvIntegerArray, a
// record or a list of records (copied field by field by name), and the
// object results TXqvScriptStringListResult and std::unique_ptr<QBuffer>
// (new script objects that the script owns; nil when the class is missing or
// there is no object).
//
// The native object of Self: function-layer objects are stored as
// TXqvFuncBase and cast to the row's class; every other kind is stored as its
// own class. A call on a script object without one fails with a script error.
// Values live in C++ objects for the length of the call, so whatever way the
// call ends, the temporary strings, lists and records are released.
#include <QBuffer>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"
#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"
#include "Xqv.Script.h"
#include "Xqv.Types.Rtti.h"
#include "u_Cli_Func_Base.h"

namespace xqv::script {

// The lines of a script string list.
QStringList LinesOf(const TXqvStringList& aList);

// The whole content of a script stream as a device to read from its start,
// whatever the stream's position (empty for a plain stream); the script's
// stream is neither kept nor changed.
class TXqvWholeStream {
 public:
  explicit TXqvWholeStream(const TXqvStream& aStream);
  QIODevice* Device() { return &FBuffer; }

 private:
  QByteArray FBytes;
  QBuffer FBuffer;
};

// An object of the user interface for the script: a new script object of
// class TObject that refers to it (nil for null).
struct TXqvScriptUiObjectResult {
  QObject* Object = nullptr;
};

// A new string list for the script (the result of a method declared with
// the result type TStringList).
struct TXqvScriptStringListResult {
  QStringList Lines;
};

// --- Arguments ---------------------------------------------------------------------------------------

template <class T, class = void>
struct TArg;

template <>
struct TArg<QString> {
  static QString Read(TXqvScriptCallInfo& c, int i) { return c.AsString(i); }
};
template <>
struct TArg<bool> {
  static bool Read(TXqvScriptCallInfo& c, int i) { return c.AsBoolean(i); }
};
template <>
struct TArg<int> {
  static int Read(TXqvScriptCallInfo& c, int i) { return int(std::clamp<qint64>(c.AsInteger(i), INT32_MIN, INT32_MAX)); }
};
template <>
struct TArg<qint64> {
  static qint64 Read(TXqvScriptCallInfo& c, int i) { return c.AsInteger(i); }
};
template <>
struct TArg<double> {
  static double Read(TXqvScriptCallInfo& c, int i) { return c.AsFloat(i); }
};
template <>
struct TArg<QVariant> {
  static QVariant Read(TXqvScriptCallInfo& c, int i) { return c.AsVariant(i); }
};
template <>
struct TArg<QList<int>> {
  static QList<int> Read(TXqvScriptCallInfo& c, int i) {
    QList<int> out;
    for (const QVariant& v : c.AsArray(i)) out << int(std::clamp<qint64>(v.toLongLong(), INT32_MIN, INT32_MAX));
    return out;
  }
};
template <>
struct TArg<TXqvScriptProcRef> {
  static TXqvScriptProcRef Read(TXqvScriptCallInfo& c, int i) { return c.AsProc(i); }
};
template <>
struct TArg<TXqvGraphic*> {
  static TXqvGraphic* Read(TXqvScriptCallInfo& c, int i) { return TDwsReg_ObjectExposer::NativeGraphicParam(c, i); }
};
template <>
struct TArg<QStringList> {
  static QStringList Read(TXqvScriptCallInfo& c, int i) {
    QStringList out;
    for (const QVariant& v : c.AsArray(i)) out << v.toString();
    return out;
  }
};
template <>
struct TArg<TXqvStringList*> {
  static TXqvStringList* Read(TXqvScriptCallInfo& c, int i) { return TDwsReg_ObjectExposer::NativeStringListParam(c, i); }
};
template <>
struct TArg<TXqvStream*> {
  static TXqvStream* Read(TXqvScriptCallInfo& c, int i) { return TDwsReg_ObjectExposer::NativeStreamParam(c, i); }
};
template <>
struct TArg<TXqvMemoryStream*> {
  static TXqvMemoryStream* Read(TXqvScriptCallInfo& c, int i) {
    return TDwsReg_ObjectExposer::NativeMemoryStreamParam(c, i);
  }
};
// An ordinal outside the enumeration would reach the program as a value it
// never handles; it is refused.
[[noreturn]] void RaiseEnumRange(const TXqvRttiType& aType, qint64 aValue);
template <class E>
struct TArg<E, std::enable_if_t<std::is_enum_v<E>>> {
  static E Read(TXqvScriptCallInfo& c, int i) {
    const TXqvRttiType& t = XqvRttiTypeOf<E>();
    const qint64 v = c.AsInteger(i);
    if (v < 0 || v >= t.EnumNames.size()) RaiseEnumRange(t, v);
    return E(v);
  }
};
template <class R>
struct TArg<R, std::enable_if_t<std::is_class_v<R> && xqv::rtti::HasStaticRtti<R>::value>> {
  static R Read(TXqvScriptCallInfo& c, int i) { return TDwsDynamicArrayExposer<R>::FromScript(c.AsVariant(i)); }
};

// --- Results -----------------------------------------------------------------------------------------

template <class T, class = void>
struct TResult;

template <class T>
struct TResult<T, std::enable_if_t<std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, qint64> ||
                                   std::is_same_v<T, double> || std::is_same_v<T, QVariant>>> {
  static void Write(TXqvScriptCallInfo& c, const T& v) { c.SetResult(QVariant::fromValue(v)); }
};
template <>
struct TResult<QString> {
  static void Write(TXqvScriptCallInfo& c, const QString& v) { c.SetResultText(v); }
};
template <>
struct TResult<QDateTime> {
  static void Write(TXqvScriptCallInfo& c, const QDateTime& v) { c.SetResult(XqvDateTimeToDays(v)); }
};
template <>
struct TResult<QStringList> {
  static void Write(TXqvScriptCallInfo& c, const QStringList& v) { c.SetResult(QVariant(v)); }
};
template <>
struct TResult<QList<int>> {
  static void Write(TXqvScriptCallInfo& c, const QList<int>& v) {
    QVariantList out;
    out.reserve(v.size());
    for (int e : v) out << qint64(e);
    c.SetResult(out);
  }
};
template <>
struct TResult<TXqvScriptStringListResult> {
  static void Write(TXqvScriptCallInfo& c, const TXqvScriptStringListResult& v);
};
template <>
struct TResult<TXqvScriptUiObjectResult> {
  static void Write(TXqvScriptCallInfo& c, const TXqvScriptUiObjectResult& v);
};
template <>
struct TResult<std::unique_ptr<QBuffer>> {
  static void Write(TXqvScriptCallInfo& c, const std::unique_ptr<QBuffer>& v);
};
template <class R>
struct TResult<R, std::enable_if_t<std::is_class_v<R> && xqv::rtti::HasStaticRtti<R>::value>> {
  static void Write(TXqvScriptCallInfo& c, const R& v) {
    if (!SetRecordsResult(c, R::StaticRtti(), 1, [&v](qsizetype) -> const void* { return &v; }))
      c.SetResult(ScriptValueOf(XqvToValue(v)));
  }
};
// Record arrays go through their exposer, field by field by name.
template <class R>
struct TRecords {
  template <class L>
  static void Write(TXqvScriptCallInfo& c, const L& v) {
    TDwsDynamicArrayExposer<R>::SetResult(c, v);
  }
};
template <class R>
struct TResult<std::vector<R>, std::enable_if_t<xqv::rtti::HasStaticRtti<R>::value>> : TRecords<R> {};
template <class R>
struct TResult<QList<R>, std::enable_if_t<xqv::rtti::HasStaticRtti<R>::value>> : TRecords<R> {};

// --- Self ----------------------------------------------------------------------------------------------

[[noreturn]] void RaiseNoObject(TXqvScriptCallInfo& c);

template <class C>
C& SelfOf(TXqvScriptCallInfo& c) {
  TXqvScriptNativeRef* n = c.Native();
  C* self = nullptr;
  if (n) {
    if constexpr (std::is_base_of_v<TXqvFuncBase, C>) self = dynamic_cast<C*>(n->As<TXqvFuncBase>());
    else self = n->As<C>();
  }
  if (!self) RaiseNoObject(c);
  return *self;
}

// The native object of a global: function-layer objects as TXqvFuncBase,
// every other kind as its own class; null gives a global without one.
template <class C>
TXqvScriptNativeRef GlobalRef(C* anObject) {
  if (!anObject) return {};
  if constexpr (std::is_base_of_v<TXqvFuncBase, C>) return TXqvScriptNativeRef::Unowned<TXqvFuncBase>(anObject);
  else return TXqvScriptNativeRef::Unowned<C>(anObject);
}

// --- Calls ---------------------------------------------------------------------------------------------

template <class R, class... A, class F, std::size_t... I>
void InvokeWith(TXqvScriptCallInfo& c, const F& f, std::index_sequence<I...>) {
  // braces read the arguments left to right
  std::tuple<std::decay_t<A>...> args{TArg<std::decay_t<A>>::Read(c, int(I))...};
  if constexpr (std::is_void_v<R>) {
    std::apply(f, args);
  } else {
    TResult<std::decay_t<R>>::Write(c, std::apply(f, args));
  }
}

template <class C, class R, class... A, class F>
TXqvScriptHandler SelfCall(F f) {
  return TDwsReg_ObjectExposer::Handler([f](TXqvScriptCallInfo& c) {
    C& self = SelfOf<C>(c);
    InvokeWith<R, A...>(c, [&](auto&... a) -> R { return f(self, a...); }, std::index_sequence_for<A...>{});
  });
}

template <class F>
struct TCallable : TCallable<decltype(&F::operator())> {};
template <class L, class R, class C, class... A>
struct TCallable<R (L::*)(C&, A...) const> {
  template <class F>
  static TXqvScriptHandler Make(F f) {
    return SelfCall<C, R, A...>(std::move(f));
  }
};

template <class R, class C, class... A>
struct TCallable<R (*)(C&, A...)> {
  template <class F>
  static TXqvScriptHandler Make(F f) {
    return SelfCall<C, R, A...>(f);
  }
};

// A call on the script object's native object: a member function, or a
// function taking the object first.
template <class C, class R, class... A>
TXqvScriptHandler Native(R (C::*aMethod)(A...)) {
  return SelfCall<C, R, A...>([aMethod](C& o, auto&... a) -> R { return (o.*aMethod)(a...); });
}
template <class C, class R, class... A>
TXqvScriptHandler Native(R (C::*aMethod)(A...) const) {
  return SelfCall<C, R, A...>([aMethod](C& o, auto&... a) -> R { return (o.*aMethod)(a...); });
}
template <class F, class = std::enable_if_t<!std::is_member_function_pointer_v<F>>>
TXqvScriptHandler Native(F f) {
  return TCallable<F>::Make(std::move(f));
}

// A call that needs no object (global functions, and classes whose global
// instance has none).
template <class F>
struct TStatic : TStatic<decltype(&F::operator())> {};
template <class L, class R, class... A>
struct TStatic<R (L::*)(A...) const> {
  template <class F>
  static TXqvScriptHandler Make(F f) {
    return TDwsReg_ObjectExposer::Handler([f](TXqvScriptCallInfo& c) {
      InvokeWith<R, A...>(c, [&](auto&... a) -> R { return f(a...); }, std::index_sequence_for<A...>{});
    });
  }
};
template <class F>
TXqvScriptHandler Static(F f) {
  return TStatic<F>::Make(std::move(f));
}

// --- Tables --------------------------------------------------------------------------------------------

// Parameters: a read-only value (P), with a default (P with a value), and a
// var parameter that the call writes back (V).
inline TXqvScriptParam P(const char* aName, const char* aType) {
  return TXqvScriptParam{QString::fromLatin1(aName), QString::fromLatin1(aType), TXqvScriptParam::pmConst, false, {}};
}
inline TXqvScriptParam P(const char* aName, const char* aType, const QVariant& aDefault) {
  return TXqvScriptParam{QString::fromLatin1(aName), QString::fromLatin1(aType), TXqvScriptParam::pmConst, true, aDefault};
}
inline TXqvScriptParam V(const char* aName, const char* aType) {
  return TXqvScriptParam{QString::fromLatin1(aName), QString::fromLatin1(aType), TXqvScriptParam::pmVar, false, {}};
}

// One row of a class table.
struct TXqvApiMethod {
  enum TKind { mkProcedure, mkFunction };
  TKind Kind = mkProcedure;
  QString Name;
  TXqvScriptParams Params;
  QString Result;  // empty for a procedure
  TXqvScriptHandler Call;
  bool IsOverloaded = false;
  bool IsPrivate = false;
  QString DeprecatedMessage;  // non-empty: calls compile with this warning
  TXqvApiMethod Overloaded() const {
    TXqvApiMethod m = *this;
    m.IsOverloaded = true;
    return m;
  }
  TXqvApiMethod Deprecated(const char* aMessage) const {
    TXqvApiMethod m = *this;
    m.DeprecatedMessage = QString::fromLatin1(aMessage);
    return m;
  }
  TXqvApiMethod Private() const {
    TXqvApiMethod m = *this;
    m.IsPrivate = true;
    return m;
  }
};
inline TXqvApiMethod Fn(const char* aName, TXqvScriptParams aParams, const char* aResult, TXqvScriptHandler aCall) {
  return {TXqvApiMethod::mkFunction, QString::fromLatin1(aName), std::move(aParams), QString::fromLatin1(aResult),
          std::move(aCall)};
}
inline TXqvApiMethod Proc(const char* aName, TXqvScriptParams aParams, TXqvScriptHandler aCall) {
  return {TXqvApiMethod::mkProcedure, QString::fromLatin1(aName), std::move(aParams), QString(), std::move(aCall)};
}

struct TXqvApiProperty {
  QString Name, Type, Read, Write;  // Write empty: read only
};

// A class of "XqvApi" as its registrar declares it.
struct TXqvApiClass {
  QString Name;
  QString Ancestor;
  // Own constructor Create, refusing (RefuseScriptCreate); without one the
  // inherited constructor serves (it refuses as well).
  bool OwnCreate = true;
  std::vector<TXqvApiMethod> Methods;
  std::vector<TXqvApiProperty> Properties;
};

// Declares the class, its constructor, its methods and then its properties
// in table order. A row whose kind and result disagree is a fault of the
// program and raises.
void DeclareApiClass(TXqvScriptUnit& aUnit, const TXqvApiClass& aClass);
// Declares global functions, one per row.
void DeclareApiFunctions(TXqvScriptUnit& aUnit, const std::vector<TXqvApiMethod>& aFunctions);
// Declares an enumeration from its reflection (names and ordinals).
void DeclareEnumeration(TXqvScriptUnit& aUnit, const TXqvRttiType& aType);

}  // namespace xqv::script
