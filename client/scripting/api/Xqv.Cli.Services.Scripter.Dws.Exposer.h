#pragma once
// The base of every registrar of the script API: it binds a registrar to the
// one script unit it declares its symbols in (once only) and offers the
// handlers and argument readers that all registrars share. Also the three
// built-in procedures Printf, PrintfLn and ShowMessage.
#include <QString>

#include <functional>
#include <optional>

#include "Xqv.Script.h"

class TXqvScriptNative;
class TXqvStream;
class TXqvMemoryStream;
class TXqvStringList;
class TXqvGraphic;
class QObject;
class TXqvScriptEngine;

class TDwsReg_ObjectExposer {
 public:
  TDwsReg_ObjectExposer() = default;
  virtual ~TDwsReg_ObjectExposer() = default;
  TDwsReg_ObjectExposer(const TDwsReg_ObjectExposer&) = delete;
  TDwsReg_ObjectExposer& operator=(const TDwsReg_ObjectExposer&) = delete;

  // Binds the registrar to aUnit and declares its symbols; a second call
  // fails with "XQV Api DWS registration must only be done once." and leaves
  // the first unit bound.
  void RegisterInUnit(const TXqvScriptUnit& aUnit);
  bool IsRegistered() const { return FUnit.has_value(); }
  const TXqvScriptUnit* Unit() const { return FUnit ? &*FUnit : nullptr; }

  // The native object behind a global instance of this registrar's area, read
  // at every compile (an empty reference: a global without an object).
  virtual TXqvScriptNativeRef GlobalObject(const QString& aGlobalName) const;

  // Shared handlers.
  // Constructor of every API class served only by global instances.
  static void RefuseScriptCreate(TXqvScriptCallInfo& Info);
  // Destructor of classes whose script objects own their native object.
  static void FreeExternalObject(TXqvScriptCallInfo& Info);

  // Argument readers: the native object behind the script object passed at
  // aIndex, or nil (a nil argument, a destroyed object, or no unit of the
  // program declares the reader's class). The typed readers raise an invalid
  // type cast for a native object of another kind.
  static TXqvScriptNativeRef NativeObjectParam(TXqvScriptCallInfo& Info, int aIndex);
  static TXqvStream* NativeStreamParam(TXqvScriptCallInfo& Info, int aIndex);
  static TXqvMemoryStream* NativeMemoryStreamParam(TXqvScriptCallInfo& Info, int aIndex);
  static TXqvStringList* NativeStringListParam(TXqvScriptCallInfo& Info, int aIndex);
  static TXqvGraphic* NativeGraphicParam(TXqvScriptCallInfo& Info, int aIndex);
  // The user-interface object of a handle that XqvUI handed out: nil for
  // nil, a destroyed script object, a handle whose object the window has
  // destroyed, or any other object.
  static QObject* NativeUiObjectParam(TXqvScriptCallInfo& Info, int aIndex);

  // Wraps a handler so that a failure of the program reaches the script as an
  // exception of the same class with the native message.
  static TXqvScriptHandler Handler(TXqvScriptHandler aHandler);

 protected:
  // Declares the registrar's types, constants, functions and classes in
  // FUnit. The base declares nothing.
  virtual void DoRegister() {}
  // The unit being registered into (valid inside DoRegister and after).
  TXqvScriptUnit& U() { return *FUnit; }

 private:
  std::optional<TXqvScriptUnit> FUnit;
};

// The native object of a script object when it is one of the XqvSystem
// natives (else nullptr).
TXqvScriptNative* XqvScriptNativeOf(const TXqvScriptNativeRef& aRef);

// The built-in procedures, declared into a unit that every script uses
// implicitly: Printf(fmt: Variant; args: array of const) and PrintfLn format
// through the program's common format routine and print the text (PrintfLn
// then a line break); ShowMessage(msg: String) goes through the
// user-notification service as an information message with OK only.
class TDwsReg_PrintfFunction {
 public:
  static void Declare(TXqvScriptUnit& aUnit);
  static void Eval(TXqvScriptCallInfo& Info);
};
class TDwsReg_PrintfLnFunction : public TDwsReg_PrintfFunction {
 public:
  static void Declare(TXqvScriptUnit& aUnit);
  static void Eval(TXqvScriptCallInfo& Info);
};
class TDwsReg_ShowMessageFunction {
 public:
  static void Declare(TXqvScriptUnit& aUnit);
  static void Eval(TXqvScriptCallInfo& Info);
};
