#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"

#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

void TDwsReg_ObjectExposer::RegisterInUnit(const TXqvScriptUnit& aUnit) {
  if (FUnit) throw Exception(QStringLiteral("XQV Api DWS registration must only be done once."));
  FUnit = aUnit;
  DoRegister();
}

TXqvScriptNativeRef TDwsReg_ObjectExposer::GlobalObject(const QString&) const { return {}; }

void TDwsReg_ObjectExposer::RefuseScriptCreate(TXqvScriptCallInfo& Info) {
  if (TXqvScriptNativeRef* n = Info.Native()) n->Reset();
  throw TXqvScriptError(XqvTr("This object can't be created from script. Use global instance instead."));
}

void TDwsReg_ObjectExposer::FreeExternalObject(TXqvScriptCallInfo& Info) {
  if (TXqvScriptNativeRef* n = Info.Native()) n->Reset();
}

TXqvScriptNative* XqvScriptNativeOf(const TXqvScriptNativeRef& aRef) { return aRef.As<TXqvScriptNative>(); }

namespace {

// Steps 1 and 2 of every reader: the class must be declared, the argument an
// object that is still alive.
TXqvScriptNativeRef ReadNative(TXqvScriptCallInfo& Info, int aIndex, const QString& aClassName) {
  if (!Info.HasClass(aClassName)) return {};
  TXqvScriptObjectRef o = Info.AsObject(aIndex);
  if (o.IsNil() || !o.Native()) return {};
  return *o.Native();
}

template <class T>
T* ReadTyped(TXqvScriptCallInfo& Info, int aIndex, const QString& aClassName) {
  TXqvScriptNativeRef r = ReadNative(Info, aIndex, aClassName);
  if (r.IsNull()) return nullptr;
  T* t = dynamic_cast<T*>(XqvScriptNativeOf(r));
  if (!t) throw TXqvScriptError(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
  return t;
}

}  // namespace

TXqvScriptNativeRef TDwsReg_ObjectExposer::NativeObjectParam(TXqvScriptCallInfo& Info, int aIndex) {
  return ReadNative(Info, aIndex, QStringLiteral("TObject"));
}
TXqvStream* TDwsReg_ObjectExposer::NativeStreamParam(TXqvScriptCallInfo& Info, int aIndex) {
  return ReadTyped<TXqvStream>(Info, aIndex, QStringLiteral("TStream"));
}
TXqvMemoryStream* TDwsReg_ObjectExposer::NativeMemoryStreamParam(TXqvScriptCallInfo& Info, int aIndex) {
  return ReadTyped<TXqvMemoryStream>(Info, aIndex, QStringLiteral("TMemoryStream"));
}
TXqvStringList* TDwsReg_ObjectExposer::NativeStringListParam(TXqvScriptCallInfo& Info, int aIndex) {
  return ReadTyped<TXqvStringList>(Info, aIndex, QStringLiteral("TStringList"));
}
TXqvGraphic* TDwsReg_ObjectExposer::NativeGraphicParam(TXqvScriptCallInfo& Info, int aIndex) {
  return ReadTyped<TXqvGraphic>(Info, aIndex, QStringLiteral("TGraphic"));
}

QObject* TDwsReg_ObjectExposer::NativeUiObjectParam(TXqvScriptCallInfo& Info, int aIndex) {
  auto* handle = dynamic_cast<TXqvScriptUiHandle*>(XqvScriptNativeOf(NativeObjectParam(Info, aIndex)));
  return handle ? handle->Object() : nullptr;
}

TXqvScriptHandler TDwsReg_ObjectExposer::Handler(TXqvScriptHandler aHandler) {
  return [h = std::move(aHandler)](TXqvScriptCallInfo& Info) {
    try {
      h(Info);
    } catch (const Exception& e) {
      throw TXqvScriptError(e.Message(), e.ClassName());
    }
  };
}

// Built-in procedures ------------------------------------------------------------------------------

static const TXqvScriptParams& PrintfParams() {
  static const TXqvScriptParams p{{QStringLiteral("fmt"), QStringLiteral("Variant")},
                                  {QStringLiteral("args"), QStringLiteral("array of const")}};
  return p;
}

void TDwsReg_PrintfFunction::Declare(TXqvScriptUnit& aUnit) {
  aUnit.AddFunction(QStringLiteral("Printf"), PrintfParams(), QString(), TDwsReg_ObjectExposer::Handler(&Eval));
}
void TDwsReg_PrintfFunction::Eval(TXqvScriptCallInfo& Info) {
  QVariantList args = Info.AsArray(1);
  Info.Print(Format(Info.AsString(0), args));
}

void TDwsReg_PrintfLnFunction::Declare(TXqvScriptUnit& aUnit) {
  aUnit.AddFunction(QStringLiteral("PrintfLn"), PrintfParams(), QString(), TDwsReg_ObjectExposer::Handler(&Eval));
}
void TDwsReg_PrintfLnFunction::Eval(TXqvScriptCallInfo& Info) {
  TDwsReg_PrintfFunction::Eval(Info);
  Info.Print(QStringLiteral("\r\n"));
}

void TDwsReg_ShowMessageFunction::Declare(TXqvScriptUnit& aUnit) {
  aUnit.AddFunction(QStringLiteral("ShowMessage"), {{QStringLiteral("msg"), QStringLiteral("String")}}, QString(),
                    TDwsReg_ObjectExposer::Handler(&Eval));
}
void TDwsReg_ShowMessageFunction::Eval(TXqvScriptCallInfo& Info) {
  auto svc = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  QString msg = Info.AsString(0);
  if (svc) svc->NotifyUser(msg, mtInformation, {mbOK}, -1);
}
