#pragma once
// The registration of the whole script API into one script host's engine:
// the built-in procedures, the unit "XqvSystem", the engine's JSON module and
// the unit "XqvApi" (used implicitly, depending on "XqvSystem") with its
// registrars in a fixed order and its global instances, bound again at every
// compile. Every host has its own registration service (transient).
//
// TDwsDynamicArrayExposer<T> declares a script record for a native record T
// from the reflection registry, with a dynamic array of it, and copies native
// arrays into script values field by field by name.
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Services.Scripter.Dws.Exposer.h"
#include "Xqv.Script.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Rtti.h"

class IXqvServiceDebugLogging;
class TDwsReg_System;

// Reads the owner's generator-info field at the moment of a compile.
using TXqvScriptGlobalReader = std::function<TXqvScriptNativeRef()>;

class IXqvCliServiceScripter_Registration : public virtual IXqvCliService {
 public:
  virtual int GetTypeId_TXqvGeneratorInfo() = 0;
  // Registers the script API into aScripter; once per service.
  virtual void RegisterAll(TXqvScriptEngine& aScripter) = 0;
  virtual void RegisterCompiler(void* aCompiler) = 0;
  virtual void RegisterRuntime(void* aRuntime, void* aClassImporter) = 0;
  virtual void RegisterVariables(void* aRuntime) = 0;
  // anAddress: the owner's field (for the trace); aReader reads the object
  // that the field holds, at every compile.
  virtual void SetVariableAddress_GeneratorInfo(const void* anAddress, TXqvScriptGlobalReader aReader) = 0;

  // The usual form: the address of a field that holds a T* or a
  // std::shared_ptr<T>.
  template <class T>
  void SetVariableAddress_GeneratorInfo(T* const* anAddress) {
    SetVariableAddress_GeneratorInfo(anAddress, [anAddress] {
      return anAddress && *anAddress ? TXqvScriptNativeRef::Unowned(*anAddress) : TXqvScriptNativeRef();
    });
  }
  template <class T>
  void SetVariableAddress_GeneratorInfo(const std::shared_ptr<T>* anAddress) {
    SetVariableAddress_GeneratorInfo(anAddress, [anAddress] {
      return anAddress && *anAddress ? TXqvScriptNativeRef::Unowned(anAddress->get()) : TXqvScriptNativeRef();
    });
  }
  template <class T>
  void SetVariableAddress_GeneratorInfo(const std::unique_ptr<T>* anAddress) {
    SetVariableAddress_GeneratorInfo(anAddress, [anAddress] {
      return anAddress && *anAddress ? TXqvScriptNativeRef::Unowned(anAddress->get()) : TXqvScriptNativeRef();
    });
  }
};

// The areas of "XqvApi", in the order of their registration.
enum class TXqvDwsApiArea {
  Functions, Base, Projects, Templates, Builds, Debug, Dictionaries, Editor, JsSearchEngine, GeneratorInfo,
  Keywords, LibraryItems, Secrets, Status, Tags, Topics, UI, Utils
};
constexpr int XqvDwsApiAreaCount = int(TXqvDwsApiArea::Utils) + 1;

// One global instance of "XqvApi": its name, script class and area.
struct TXqvDwsApiGlobal {
  const char* Name;
  const char* ClassName;
  TXqvDwsApiArea Area;
};
// The 41 globals, in binding order.
const std::vector<TXqvDwsApiGlobal>& XqvDwsApiGlobals();

// Creates the registrar of an area (nullptr while the area has none in the
// program yet).
std::unique_ptr<TDwsReg_ObjectExposer> XqvCreateDwsApiRegistrar(TXqvDwsApiArea aArea);

class TXqvCliServiceScripter_DWS_Registration : public TXqvCliService, public IXqvCliServiceScripter_Registration {
 public:
  using TRegistrars = std::array<std::unique_ptr<TDwsReg_ObjectExposer>, XqvDwsApiAreaCount>;
  // The program's registrars (XqvCreateDwsApiRegistrar for every area).
  TXqvCliServiceScripter_DWS_Registration();
  // Other registrars for the areas (an empty slot: the area is left out).
  explicit TXqvCliServiceScripter_DWS_Registration(TRegistrars aRegistrars);
  ~TXqvCliServiceScripter_DWS_Registration() override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  int GetTypeId_TXqvGeneratorInfo() override { return 0; }
  void RegisterAll(TXqvScriptEngine& aScripter) override;
  void RegisterCompiler(void*) override {}
  void RegisterRuntime(void*, void*) override {}
  void RegisterVariables(void*) override {}
  using IXqvCliServiceScripter_Registration::SetVariableAddress_GeneratorInfo;
  void SetVariableAddress_GeneratorInfo(const void* anAddress, TXqvScriptGlobalReader aReader) override;

 protected:
  void DoRegisterGlobal(TXqvScriptEngine& aScripter);
  void DoRegisterSystem(TXqvScriptEngine& aScripter);
  void DoRegisterJsonExtension(TXqvScriptEngine& aScripter);
  void DoRegisterXqvApi(TXqvScriptEngine& aScripter);
  // The object of one global at this compile.
  TXqvScriptNativeRef DoOnAfterInitUnitTable_XqvApi(const TXqvDwsApiGlobal& aGlobal);

 private:
  void LogFailure(const QString& aTitle);
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  const void* FAddress_GeneratorInfo = nullptr;
  TXqvScriptGlobalReader FReader_GeneratorInfo;
  std::unique_ptr<TDwsReg_System> FObject_System;
  TRegistrars FRegistrars;
};

// Registers TXqvCliServiceScripter_DWS_Registration as the transient for
// IXqvCliServiceScripter_Registration.
void RegisterServiceScripterDwsRegistration(xqv::di::Container& aContainer);

// --- Array exposers ------------------------------------------------------------------------------

namespace xqv::script {
// The script type of a reflected field: strings "String", integers
// "Integer", floats "Float", records their own name, dynamic arrays their
// array name, every other type (Booleans and enumerations too) "Variant".
QString ScriptTypeOf(const TXqvRttiType& aType);
// A reflected value as the engine takes it (records as QVariantMap by field
// name, arrays as QVariantList).
QVariant ScriptValueOf(const TXqvValue& aValue);
// The reverse, for record arguments: a script value read into a value of
// aType (records member by member by name, letter case ignored; a member the
// script value lacks keeps its default).
TXqvValue NativeValueOf(const QVariant& aValue, const TXqvRttiType& aType);
// Sets c's result, a record or an array of records, straight from aCount
// native records of aType (aRow gives each one's address): every field of the
// script record takes the native field that ScriptValueOf's map would have
// given it (same name, letter case ignored), converted as SetResult converts.
// False, with nothing set, where that direct way does not apply (the result
// is of another type); the caller then goes through ScriptValueOf.
bool SetRecordsResult(TXqvScriptCallInfo& c, const TXqvRttiType& aType, qsizetype aCount,
                      const std::function<const void*(qsizetype)>& aRow);
// Declares the record of aType (fields in order) in aUnit under its name; a
// field that is a dynamic array of the record itself is "array of" it.
void DeclareRecord(TXqvScriptUnit& aUnit, const TXqvRttiType& aType);
}  // namespace xqv::script

template <class T>
class TDwsDynamicArrayExposer {
 public:
  // Declares the script record of T (unless aSymbol names one the registrar
  // declared by hand) and the dynamic array "<record>Array" in aOwner.
  explicit TDwsDynamicArrayExposer(TXqvScriptUnit* aOwner, const QString& aSymbol = QString())
      : FRttiType(T::StaticRtti()) {
    if (!aOwner) throw EArgumentException(QStringLiteral("Owner must be instance of TdwsUnit."));
    FDwsSymbol = aSymbol.isEmpty() ? FRttiType.Name : aSymbol;
    if (aSymbol.isEmpty()) xqv::script::DeclareRecord(*aOwner, FRttiType);
    FDwsArray = FDwsSymbol + QStringLiteral("Array");
    aOwner->AddDynArray(FDwsArray, FDwsSymbol);
  }
  const QString& DwsArray() const { return FDwsArray; }
  const QString& DwsSymbol() const { return FDwsSymbol; }

  // Sets Info's result to a script array of the values, copied field by field
  // by name.
  template <class L = std::vector<T>>
  void SetInfo(TXqvScriptCallInfo& Info, const L& Values) const {
    SetResult(Info, Values);
  }
  // The same without the detour through QVariant where the result's type
  // allows it.
  template <class L = std::vector<T>>
  static void SetResult(TXqvScriptCallInfo& Info, const L& Values) {
    if (!xqv::script::SetRecordsResult(Info, T::StaticRtti(), qsizetype(Values.size()),
                                       [&Values](qsizetype i) -> const void* { return &Values[i]; }))
      Info.SetResult(ToScript(Values));
  }
  template <class L = std::vector<T>>
  static QVariantList ToScript(const L& Values) {
    QVariantList out;
    out.reserve(qsizetype(Values.size()));
    for (const T& v : Values) out << xqv::script::ScriptValueOf(XqvToValue(v));
    return out;
  }
  // The reverse copy, for record arguments: one script record into a native
  // one, field by field by name.
  static T FromScript(const QVariant& aRecord) {
    return XqvFromValue<T>(xqv::script::NativeValueOf(aRecord, T::StaticRtti()));
  }

 private:
  const TXqvRttiType& FRttiType;
  QString FDwsSymbol;
  QString FDwsArray;
};
