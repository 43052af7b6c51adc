// The screencast helper XqvDebug and the spelling dictionaries as scripts
// see them.
#include "Xqv.Cli.Services.Debug.Intf.h"
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "Xqv.Di.h"
#include "u_Cli_Func_Dictionaries.h"

using namespace xqv::script;

namespace {
using D = TXqvDictionaries;

// Checks at the moment of the call, so a missing service shows up as a script error with a
// readable message instead of a null dereference.
IXqvCliServiceDebug& RequiredDebug(const std::shared_ptr<IXqvCliServiceDebug>& aService) {
  if (!aService) throw TXqvScriptError(QStringLiteral("The debug service is not available"));
  return *aService;
}

// Locale ids are unsigned natively; a negative script value names no locale.
quint32 LocaleOf(int anId) { return anId < 0 ? 0u : quint32(anId); }
}  // namespace

// The service is looked up once, when the registrar is made, and may be missing: the pointer is
// then empty, and registration still succeeds.
TDwsReg_XqvDebug::TDwsReg_XqvDebug()
    : FSvcDebug(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceDebug>()) {}

void TDwsReg_XqvDebug::DoRegister() {
  // The lambda captures the registrar and not the service, and the handlers hold copies of it.
  // They may therefore run only while this registrar exists. Each call goes through RequiredDebug
  // again, so the class can be declared without a service.
  const auto d = [this]() -> IXqvCliServiceDebug& { return RequiredDebug(FSvcDebug); };
  // The handlers never look at the instance: XqvDebug has no object.
  DeclareApiClass(U(), {"TXqvDebug", "TObject", true,
                        {
                            Proc("CleanMainFormCaption", {}, Static([d]() { d().CleanMainFormCaption(); })),
                            Proc("PrepareForScreencast", {}, Static([d]() { d().PrepareForScreencast(); })),
                            Proc("SetMainFormSize", {P("aWidth", "Integer", 1280), P("aHeight", "Integer", 720)},
                                 Static([d](int w, int h) { d().SetMainFormSize(w, h); })),
                        }});
}

// Defaulted in this file, where the types behind the exposer member are complete.
TDwsReg_XqvDictionaries::TDwsReg_XqvDictionaries() = default;
TDwsReg_XqvDictionaries::~TDwsReg_XqvDictionaries() = default;

// The array exposer comes first, since both list methods return TXqvDictionaryInfoArray. It is
// held in a member to outlive this call.
void TDwsReg_XqvDictionaries::DoRegister() {
  TXqvScriptUnit& u = U();
  FExposer_TXqvDictionaryInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvDictionaryInfo>>(&u);
  DeclareApiClass(
      u, {"TXqvDictionaries", "TObject", true,
          {
              Proc("ClearDictionaries", {}, Native(&D::ClearDictionaries)),
              Proc("DisableAllDictionaries", {}, Native(&D::DisableAllDictionaries)),
              // The native operation reads the list unchecked: nil changes nothing.
              Fn("EnableDictionaries", {P("aLocalIdList", "TStringList"), P("DisabledOthers", "Boolean", true)},
                 "Boolean", Native([](D& o, TXqvStringList* aList, bool aDisableOthers) {
                   // With nil the script gets False and the dictionaries already enabled stay so,
                   // even when DisabledOthers is True.
                   return aList ? o.EnableDictionaries(LinesOf(*aList), aDisableOthers) : false;
                 })),
              Fn("EnableDictionary", {P("aLocaleId", "Integer"), P("DisabledOthers", "Boolean", true)}, "Boolean",
                 Native([](D& o, int anId, bool aDisableOthers) {
                   // A script value of 1033 arrives as 1033, while -1 becomes 0; a plain cast
                   // would have turned -1 into 4294967295.
                   return o.EnableDictionary(LocaleOf(anId), aDisableOthers);
                 })),
              Fn("GetActiveDictionariesCount", {}, "Integer", Native(&D::GetActiveDictionariesCount)),
              Fn("GetActiveDictionariesList", {}, "TXqvDictionaryInfoArray", Native(&D::GetActiveDictionariesList)),
              Fn("GetDictionariesCount", {}, "Integer", Native(&D::GetDictionariesCount)),
              Fn("GetDictionariesList", {}, "TXqvDictionaryInfoArray", Native(&D::GetDictionariesList)),
              Fn("GetDictionaryInfo", {P("aLocaleId", "Integer")}, "TXqvDictionaryInfo",
                 Native([](D& o, int anId) { return o.GetDictionaryInfo(LocaleOf(anId)); })),
              Fn("InstallOOoDictionay", {P("aFileName", "String")}, "Boolean", Native(&D::InstallOOoDictionay)),
              Proc("PauseLiveSpell", {}, Native(&D::PauseLiveSpell)),
              Fn("ReloadDictionaries", {}, "Boolean", Native(&D::ReloadDictionaries)),
              Proc("SwitchDictionaryStatus", {P("aLocalId", "Integer")},
                   Native([](D& o, int anId) { o.SwitchDictionaryStatus(LocaleOf(anId)); })),
              Proc("UpdateLiveSpell", {}, Native(&D::UpdateLiveSpell)),
          }});
}

// An exact, case-sensitive match on the one global of this class; other names give an empty
// reference.
TXqvScriptNativeRef TDwsReg_XqvDictionaries::GlobalObject(const QString& aGlobalName) const {
  return aGlobalName == u"XqvDictionaries" ? GlobalRef(XqvDictionaries) : TXqvScriptNativeRef();
}
