// The keyword index, the topic statuses and the tags as scripts see them.
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"

using namespace xqv::script;

namespace {
using K = TXqvKeywords;
using S = TXqvStatus;
using T = TXqvTags;
}  // namespace

// Publishes the keyword index, the topic statuses and the tags to scripts, each as one class over
// one global object of the program. Keywords and statuses are addressed by text ids and listed as
// arrays of records, so their registrations first make an array exposer and keep it in a member.
// Tags are addressed by name and listed as string lists, which needs no exposer. After
// registration, GlobalObject links each script global to its native object.
TDwsReg_XqvKeywords::TDwsReg_XqvKeywords() = default;
// Defaulted in this file, where the keyword header is included, so the code that destroys the
// exposer is compiled with TXqvKeywordsInfo fully defined. Moving it into a header that only
// forward-declares the type would break that.
TDwsReg_XqvKeywords::~TDwsReg_XqvKeywords() = default;

// The array type and the enumeration come first, since the class signatures below name both as
// text.
void TDwsReg_XqvKeywords::DoRegister() {
  TXqvScriptUnit& u = U();
  // Serves GetKeywordDirectChildrenList and GetKeywordList, which both return arrays of this
  // record.
  FExposer_TXqvKeywordsInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvKeywordsInfo>>(&u);
  // Needed by MoveKeyword, whose last parameter says how the keyword is attached to the referenced
  // one.
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvKeywordsAttachMode>());
  // One parameter description reused by the signatures that take a keyword id. Changing its name
  // or type here changes it in all of them.
  const auto id = P("aKeywordId", "String");
  // The names are what scripts write, spelling included, so renaming an entry breaks the scripts
  // that call it. GetKeywordList without an argument passes false, which leaves the project
  // keyword to be asked for explicitly. SetKeywordCaption hands back a String and not a Boolean,
  // so a script can't test it as a success flag the way it can with MoveKeyword.
  DeclareApiClass(
      u, {"TXqvKeywords", "TXqvFuncBase", true,
          {
              Fn("CreateKeyword", {}, "String", Native(&K::CreateKeyword)),
              Proc("DeleteAllKeywords", {}, Native(&K::DeleteAllKeywords)),
              Fn("DeleteKeyword", {id}, "Boolean", Native(&K::DeleteKeyword)),
              Fn("GenerateUniqueCaption",
                 {P("aBaseCaption", "String"), P("aParentId", "String"), P("aFilteredItems", "TStringDynArray")}, "String",
                 Native(&K::GenerateUniqueCaption)),
              Fn("GetKeywordByCaption", {P("aCaption", "String"), P("aParentId", "String")}, "String",
                 Native(&K::GetKeywordByCaption)),
              Fn("GetKeywordCaption", {id}, "String", Native(&K::GetKeywordCaption)),
              Fn("GetKeywordDirectChildrenCount", {id}, "Integer", Native(&K::GetKeywordDirectChildrenCount)),
              Fn("GetKeywordDirectChildrenList", {id}, "TXqvKeywordsInfoArray", Native(&K::GetKeywordDirectChildrenList)),
              Fn("GetKeywordLevel", {id}, "Integer", Native(&K::GetKeywordLevel)),
              Fn("GetKeywordList", {P("aIncludingProjectKeyword", "Boolean", false)}, "TXqvKeywordsInfoArray",
                 Native(&K::GetKeywordList)),
              Fn("GetKeywordNext", {id}, "String", Native(&K::GetKeywordNext)),
              Fn("GetKeywordNextSibbling", {id}, "String", Native(&K::GetKeywordNextSibbling)),
              Fn("GetKeywordParent", {id}, "String", Native(&K::GetKeywordParent)),
              Fn("GetKeywordPreviousSibbling", {id}, "String", Native(&K::GetKeywordPreviousSibbling)),
              Fn("GetProjectKeyword", {}, "String", Native(&K::GetProjectKeyword)),
              Fn("MoveKeyword", {id, P("aReferencedKeywordId", "String"), P("oAttachMode", "TXqvKeywordsAttachMode")},
                 "Boolean", Native(&K::MoveKeyword)),
              Fn("MoveKeywordLeft", {id}, "Boolean", Native(&K::MoveKeywordLeft)),
              Fn("MoveKeywordRight", {id}, "Boolean", Native(&K::MoveKeywordRight)),
              Fn("SetKeywordCaption", {id, P("sNewCaption", "String")}, "String", Native(&K::SetKeywordCaption)),
          }});
}

// Matches the one global of this registration with case; another name yields an empty reference.
TXqvScriptNativeRef TDwsReg_XqvKeywords::GlobalObject(const QString& aGlobalName) const {
  return aGlobalName == u"XqvKeywords" ? GlobalRef(XqvKeywords) : TXqvScriptNativeRef();
}

TDwsReg_XqvStatus::TDwsReg_XqvStatus() = default;
// Placed here for the same reason as the keyword destructor: the exposer's element type,
// TXqvStatusInfo, is complete at this point.
TDwsReg_XqvStatus::~TDwsReg_XqvStatus() = default;

void TDwsReg_XqvStatus::DoRegister() {
  TXqvScriptUnit& u = U();
  // Backs the result type of GetStatusList and must exist before the class that names it.
  FExposer_TXqvStatusInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvStatusInfo>>(&u);
  const auto id = P("aStatusId", "String");
  // In MoveStatusAfter and MoveStatusBefore the status to move comes first and its reference
  // second. Both are Strings, so a swapped order would compile and simply move the wrong status.
  // The four moves are procedures: a script gets no result from them and has to read
  // GetStatusOrder to see the effect. Colours cross as TColor in both directions.
  DeclareApiClass(u, {"TXqvStatus", "TXqvFuncBase", true,
                      {
                          Fn("CreateStatus", {}, "String", Native(&S::CreateStatus)),
                          Proc("DeleteAllStatus", {}, Native(&S::DeleteAllStatus)),
                          Fn("DeleteStatus", {id}, "Boolean", Native(&S::DeleteStatus)),
                          Fn("GetStatusByCaption", {P("aCaption", "String")}, "String", Native(&S::GetStatusByCaption)),
                          Fn("GetStatusCaption", {id}, "String", Native(&S::GetStatusCaption)),
                          Fn("GetStatusColor", {id}, "TColor", Native(&S::GetStatusColor)),
                          Fn("GetStatusCount", {}, "Integer", Native(&S::GetStatusCount)),
                          Fn("GetStatusFirst", {}, "String", Native(&S::GetStatusFirst)),
                          Fn("GetStatusList", {}, "TXqvStatusInfoArray", Native(&S::GetStatusList)),
                          Fn("GetStatusNext", {id}, "String", Native(&S::GetStatusNext)),
                          Fn("GetStatusOrder", {id}, "Integer", Native(&S::GetStatusOrder)),
                          Fn("GetStatusPrevious", {id}, "String", Native(&S::GetStatusPrevious)),
                          Proc("MoveStatusAfter", {id, P("aAfterStatusId", "String")}, Native(&S::MoveStatusAfter)),
                          Proc("MoveStatusBefore", {id, P("aBeforeStatusId", "String")}, Native(&S::MoveStatusBefore)),
                          Proc("MoveStatusFirst", {id}, Native(&S::MoveStatusFirst)),
                          Proc("MoveStatusLast", {id}, Native(&S::MoveStatusLast)),
                          Proc("SetStatusCaption", {id, P("aCaption", "String")}, Native(&S::SetStatusCaption)),
                          Proc("SetStatusColor", {id, P("aColor", "TColor")}, Native(&S::SetStatusColor)),
                      }});
}

TXqvScriptNativeRef TDwsReg_XqvStatus::GlobalObject(const QString& aGlobalName) const {
  return aGlobalName == u"XqvStatus" ? GlobalRef(XqvStatus) : TXqvScriptNativeRef();
}

// The three list getters share one adapter, while the other methods are bound directly.
void TDwsReg_XqvTags::DoRegister() {
  // The lists are new ones the script owns: changing them changes no tag.
  auto list = [](QStringList (T::*aGet)()) {
    // The member pointer is captured by value because the handler is kept after this helper
    // returns; a reference to aGet would dangle. The wrapper type marks the QStringList to be
    // delivered as a TStringList object, matching the declared result type.
    return Native([aGet](T& o) { return TXqvScriptStringListResult{(o.*aGet)()}; });
  };
  // GetTagCount has no default for its flag, so a script must say whether system tags count.
  DeclareApiClass(U(), {"TXqvTags", "TXqvFuncBase", true,
                        {
                            Fn("CreateTag", {P("aTagName", "String")}, "String", Native(&T::CreateTag)),
                            Proc("DeleteAllCustomTags", {}, Native(&T::DeleteAllCustomTags)),
                            Proc("DeleteCustomTag", {P("aTagName", "String")}, Native(&T::DeleteCustomTag)),
                            Fn("GetTagCount", {P("doIncludeSystemTags", "Boolean")}, "Integer", Native(&T::GetTagCount)),
                            Fn("GetTagListAll", {}, "TStringList", list(&T::GetTagListAll)),
                            Fn("GetTagListCustom", {}, "TStringList", list(&T::GetTagListCustom)),
                            Fn("GetTagListSystem", {}, "TStringList", list(&T::GetTagListSystem)),
                            Fn("IsSystemTag", {P("aTagName", "String")}, "Boolean", Native(&T::IsSystemTag)),
                        }});
}

// Only the exact name "XqvTags" gives an object here.
TXqvScriptNativeRef TDwsReg_XqvTags::GlobalObject(const QString& aGlobalName) const {
  return aGlobalName == u"XqvTags" ? GlobalRef(XqvTags) : TXqvScriptNativeRef();
}
