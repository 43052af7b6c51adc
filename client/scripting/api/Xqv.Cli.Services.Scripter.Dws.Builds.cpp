// The builds of the project as scripts see them, with their settings and
// their side tables: actions, library overrides, statuses, styles and tags.
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsTags.h"

using namespace xqv::script;

namespace {
using B = TXqvBuilds;
using BM = TXqvBuildsMetaEx;
using A = TXqvBuildsActions;
using LO = TXqvBuildsLibraryOverrides;
using St = TXqvBuildsStatus;
using Sy = TXqvBuildsStyles;
using Tg = TXqvBuildsTags;
using TgEx = TXqvBuildsTagsEx;

// A nil list and an empty list both become an empty QStringList, so the native filter has a single
// "nothing given" case to deal with. The result is a copy of the lines; the script's own list is
// not touched.
QStringList LinesOrEmpty(const TXqvStringList* aList) { return aList ? LinesOf(*aList) : QStringList(); }

// A library override's content from a script stream: the whole stream,
// whatever its position; afterwards the stream stands at its end, as after
// a copy of all of it. nil stores empty content.
template <void (LO::*Set)(const QString&, const QString&, QIODevice*)>
void SetOverridePayload(LO& o, const QString& idBuild, const QString& idLibraryItem, TXqvMemoryStream* aStream) {
  // Nil is still handed to the setter rather than skipped, which lets a script clear what is
  // stored for the pair of ids. The branch has to return, because the code below dereferences the
  // stream.
  if (!aStream) {
    (o.*Set)(idBuild, idLibraryItem, nullptr);
    return;
  }
  // The device handed to the setter comes from this local wrapper, so the setter may use it only
  // during the call and must not keep the pointer.
  TXqvWholeStream whole(*aStream);
  (o.*Set)(idBuild, idLibraryItem, whole.Device());
  // The end is taken from the stream's size, not from how much the setter read. With a 100-byte
  // stream standing at 40, the setter is offered all 100 bytes and the script finds the position
  // at 100 afterwards. If the setter throws, this line is not reached.
  aStream->SetPosition(aStream->Size());
}

// The condition lists are the script's own string lists, changed in place
// (the list object is never replaced): the native operation works on a copy
// of the lines, and only what it changed is carried back, so lines it kept
// keep their attached objects.
bool ConditionAdd(TgEx& o, const QString& aCondition, TXqvStringList* aList) {
  // Without a list there is nothing to carry back, so the native call gets the null pointer and
  // its answer goes straight to the script.
  if (!aList) return o.ConditionAdd(aCondition, nullptr);
  QStringList lines = LinesOf(*aList);
  // On False the copy is dropped, so the script's list stays exactly as it was, whatever the
  // native call did to the copy.
  if (!o.ConditionAdd(aCondition, &lines)) return false;
  // Relies on the native call appending: the new line must be the last one of the copy. With x and
  // y in the list and a copy that comes back as x, y, z, only z is added, and entries 0 and 1 are
  // never rewritten. The text is taken from the copy and not from aCondition, so the script gets
  // the line in the form the native call gave it.
  aList->Add(lines.last());
  return true;
}

// Works out which line the native call took away by comparing the copy before and after, then
// deletes that one entry from the script's list. This holds only if a successful native call
// removes exactly one line and keeps the others in order; a call that removed two would leave the
// script's list one line too long.
bool ConditionRemove(TgEx& o, const QString& aCondition, TXqvStringList* aList) {
  if (!aList) return o.ConditionRemove(aCondition, nullptr);
  const QStringList before = LinesOf(*aList);
  QStringList after = before;
  if (!o.ConditionRemove(aCondition, &after)) return false;
  // The first index at which the two copies differ is the removed line. Before a, b, c and after
  // a, c: index 0 matches, index 1 has c against b, so 1 is deleted. If the last line went, the
  // loop runs out at after.size(), here 2, which is just the index of c. With a, a, b shortened to
  // a, b it stops at 1; the remaining text is the same whichever a is deleted.
  int i = 0;
  while (i < after.size() && after[i] == before[i]) ++i;
  // The index is in range as long as the native call shortened the copy, since i is at most
  // after.size() and that is then smaller than the script list's count.
  aList->Delete(i);
  return true;
}

// Common body of ConditionInvert and ConditionReset, with the native method chosen at compile
// time. These operations may change any number of lines, so there is no single difference to carry
// over as in ConditionAdd and ConditionRemove, and the list is refilled as a whole.
template <void (TgEx::*Replace)(QStringList*)>
void ConditionReplace(TgEx& o, TXqvStringList* aList) {
  // Nil is passed on, so the native method decides what it means; the return keeps the code below
  // from dereferencing it.
  if (!aList) {
    (o.*Replace)(nullptr);
    return;
  }
  QStringList lines = LinesOf(*aList);
  (o.*Replace)(&lines);
  // Clearing waits until the native call has returned: if that call throws, the script's list
  // still has its old lines. The list object itself stays the same, so other script variables that
  // refer to it see the new lines too.
  aList->Clear();
  // Lines go back in the order of the copy and as text only; objects attached to the former
  // entries are not attached again.
  for (const QString& line : lines) aList->Add(line);
}
}  // namespace

// Constructor and destructor are defaulted in this file, where the exposer and record types are
// complete. Destroying the exposers through their unique_ptr members needs the complete types.
TDwsReg_XqvBuilds::TDwsReg_XqvBuilds() = default;
TDwsReg_XqvBuilds::~TDwsReg_XqvBuilds() = default;

// Fills the script unit in two steps: first the dynamic array types, then the classes whose
// methods return them. Each class is a table whose rows pair a script signature with the handler
// that runs for it. A type name in a signature is a plain string, so the C++ compiler does not
// catch a misspelt one.
void TDwsReg_XqvBuilds::DoRegister() {
  TXqvScriptUnit& u = U();
  // The exposers are kept in members, so they live as long as this registrar and not just for this
  // call. Running DoRegister again would replace them and destroy the earlier ones.
  FExposer_TXqvBuildActionInstanceInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvBuildActionInstanceInfo>>(&u);
  FExposer_TXqvBuildInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvBuildInfo>>(&u);
  // The member's name lacks the "Array" of its neighbours, but it is the same kind of exposer; the
  // script type used by the library override lists below is TXqvBuildLibraryOverrideInfoArray.
  FExposer_TXqvBuildLibraryOverrideInfo = std::make_unique<TDwsDynamicArrayExposer<TXqvBuildLibraryOverrideInfo>>(&u);
  FExposer_TXqvBuildStyleInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvBuildStyleInfo>>(&u);
  // One parameter description shared by the tables below, so that a build id has the same name and
  // type in their signatures. The library overrides use a different name and have descriptions of
  // their own.
  const auto id = P("aBuildId", "String");

  // Arguments are read by position, so the order and types in a row must match the parameters of
  // the native method beside it. This matters most where all of them are strings: in
  // MoveBuildAfter the build to move comes first and the one it goes behind second, and a swapped
  // pair would still compile.
  DeclareApiClass(u, {"TXqvBuilds", "TXqvFuncBase", true,
                      {
                          Fn("CreateBuild", {}, "String", Native(&B::CreateBuild)),
                          Proc("DeleteAllBuilds", {}, Native(&B::DeleteAllBuilds)),
                          Proc("DeleteBuild", {id}, Native(&B::DeleteBuild)),
                          Fn("GetBuildEnabled", {id}, "Boolean", Native(&B::GetBuildEnabled)),
                          Fn("GetBuildFirst", {}, "String", Native(&B::GetBuildFirst)),
                          Fn("GetBuildFirstOfKind", {P("aBuildKind", "String")}, "String", Native(&B::GetBuildFirstOfKind)),
                          Fn("GetBuildKind", {id}, "String", Native(&B::GetBuildKind)),
                          Fn("GetBuildLast", {}, "String", Native(&B::GetBuildLast)),
                          Fn("GetBuildList", {}, "TXqvBuildInfoArray", Native(&B::GetBuildList)),
                          Fn("GetBuildName", {id}, "String", Native(&B::GetBuildName)),
                          Fn("GetBuildNext", {id}, "String", Native(&B::GetBuildNext)),
                          Fn("GetBuildOrder", {id}, "Integer", Native(&B::GetBuildOrder)),
                          Fn("GetBuildOutput", {id}, "String", Native(&B::GetBuildOutput)),
                          Fn("GetBuildPrevious", {id}, "String", Native(&B::GetBuildPrevious)),
                          Fn("GetBuildTemplate", {id}, "String", Native(&B::GetBuildTemplate)),
                          Fn("GetBuildWithName", {P("aBuildName", "String")}, "String", Native(&B::GetBuildWithName)),
                          Proc("MoveBuildAfter", {id, P("aAfterBuildId", "String")}, Native(&B::MoveBuildAfter)),
                          Proc("MoveBuildBefore", {id, P("aBeforeBuildId", "String")}, Native(&B::MoveBuildBefore)),
                          Proc("MoveBuildFirst", {id}, Native(&B::MoveBuildFirst)),
                          Proc("MoveBuildLast", {id}, Native(&B::MoveBuildLast)),
                          Proc("SetBuildEnabled", {id, P("aIsEnabled", "Boolean")}, Native(&B::SetBuildEnabled)),
                          Proc("SetBuildKind", {id, P("aBuildKind", "String")}, Native(&B::SetBuildKind)),
                          Proc("SetBuildName", {id, P("aName", "String")}, Native(&B::SetBuildName)),
                          Proc("SetBuildOutput", {id, P("aOutput", "String")}, Native(&B::SetBuildOutput)),
                          Proc("SetBuildTemplate", {id, P("aTemplateName", "String")}, Native(&B::SetBuildTemplate)),
                      }});
  // Not a descendant of TXqvBuilds: its methods are its own three.
  DeclareApiClass(
      u, {"TXqvBuildsEx", "TXqvFuncBase", true,
          {
              // the lists are only read; nil or empty: no filter
              Fn("GetBuildListFilteredByName",
                 {P("aOnlyBuildsNamed", "TStringList", QVariant()), P("aExceptBuildsNamed", "TStringList", QVariant())},
                 "TXqvBuildInfoArray", Native([](TXqvBuildsEx& o, TXqvStringList* aOnly, TXqvStringList* anExcept) {
                   // The lambda stands between script and native method because the native filter
                   // takes string lists by value and knows nothing of script lists. Each argument
                   // is converted separately, so a script can give only one of the two filters and
                   // leave the other nil.
                   return o.GetBuildListFilteredByName(LinesOrEmpty(aOnly), LinesOrEmpty(anExcept));
                 })),
              Fn("GetBuildTemplateOrDefault", {id}, "String", Native(&TXqvBuildsEx::GetBuildTemplateOrDefault)),
              Fn("GetValidBuildOutput", {id, P("aBuildOutput", "String")}, "String",
                 Native(&TXqvBuildsEx::GetValidBuildOutput)),
          }});
  // Adds no methods, but has to be known to scripts because TXqvBuildsMetaEx below names it as its
  // ancestor. What a script can call on it comes from TXqvFuncBaseMetaWithId.
  DeclareApiClass(u, {"TXqvBuildsMeta", "TXqvFuncBaseMetaWithId", true, {}});
  // Settings overrides travel as whole records, one for date and time formats and one for project
  // settings, each with a getter, a setter and a reset. The include-default flags of the getters
  // have no default value, so a script must state them. The date setter's name lacks the "Format"
  // that its getter and reset have; scripts call it by exactly this name.
  DeclareApiClass(
      u, {"TXqvBuildsMetaEx", "TXqvBuildsMeta", true,
          {
              Fn("GetChmButtonVisibilityHex", {id}, "String", Native(&BM::GetChmButtonVisibilityHex)),
              Fn("GetChmNavigationPaneStyleHex", {id}, "String", Native(&BM::GetChmNavigationPaneStyleHex)),
              Fn("GetProjectDateTimeFormatOverrides", {id, P("doIncludeDefaultProjectFormat", "Boolean")},
                 "TXqvProjectDateTimeFormat", Native(&BM::GetProjectDateTimeFormatOverrides)),
              Fn("GetProjectSettingsOverrides", {id, P("doIncludeDefaultProjectSettings", "Boolean")}, "TXqvProjectSettings",
                 Native(&BM::GetProjectSettingsOverrides)),
              Proc("ResetProjectDateTimeFormatOverrides", {id}, Native(&BM::ResetProjectDateTimeFormatOverrides)),
              Proc("ResetProjectSettingsOverrides", {id}, Native(&BM::ResetProjectSettingsOverrides)),
              Proc("SetProjectDateTimeOverrides", {id, P("aDateTimeFormat", "TXqvProjectDateTimeFormat")},
                   Native(&BM::SetProjectDateTimeOverrides)),
              Proc("SetProjectSettingsOverrides", {id, P("aProjectSettings", "TXqvProjectSettings")},
                   Native(&BM::SetProjectSettingsOverrides)),
          }});

  // The side tables.
  const auto action = P("aBuildActionId", "String");
  // Most methods need only the action id; the build id is used where a build's actions are
  // created, listed, started from or cleared. Listing, first, next and previous go through lambdas
  // because the native methods take two more flags that scripts do not see. All four pass True for
  // both, so a walk from GetBuildActionFirst through GetBuildActionNext covers the same set as
  // GetBuildActionsList; changing the flags in one of them would break that match.
  DeclareApiClass(
      u, {"TXqvBuildsActions", "TXqvFuncBase", true,
          {
              Proc("CopyBuildActionsToBuild", {P("aSourceBuildId", "String"), P("aDestBuildId", "String")},
                   Native(&A::CopyBuildActionsToBuild)),
              Fn("CreateBuildAction", {id}, "String", Native(&A::CreateBuildAction)),
              Proc("DeleteAllBuildActions", {id}, Native(&A::DeleteAllBuildActions)),
              Fn("DeleteBuildAction", {action}, "Boolean", Native(&A::DeleteBuildAction)),
              Fn("GetBuildActionInfo", {action}, "TXqvBuildActionInstanceInfo", Native(&A::GetBuildActionInfo)),
              // pre-build and post-build actions together
              Fn("GetBuildActionsList", {id}, "TXqvBuildActionInstanceInfoArray",
                 Native([](A& o, QString aBuildId) { return o.GetBuildActionsList(aBuildId, true, true); })),
              Proc("MoveBuildActionUp", {action}, Native(&A::MoveBuildActionUp)),
              Proc("MoveBuildActionDown", {action}, Native(&A::MoveBuildActionDown)),
              Proc("MoveBuildActionFirst", {action}, Native(&A::MoveBuildActionFirst)),
              Proc("MoveBuildActionLast", {action}, Native(&A::MoveBuildActionLast)),
              Proc("MoveBuildActionAfter", {action, P("aAfterBuildActionId", "String")},
                   Native(&A::MoveBuildActionAfter)),
              Proc("MoveBuildActionBefore", {action, P("aBeforeBuildActionId", "String")},
                   Native(&A::MoveBuildActionBefore)),
              Fn("GetBuildActionFirst", {id}, "String",
                 Native([](A& o, QString aBuildId) { return o.GetBuildActionFirst(aBuildId, true, true); })),
              Fn("GetBuildActionNext", {action}, "String",
                 Native([](A& o, QString anActionId) { return o.GetBuildActionNext(anActionId, true, true); })),
              Fn("GetBuildActionPrevious", {action}, "String",
                 Native([](A& o, QString anActionId) { return o.GetBuildActionPrevious(anActionId, true, true); })),
              Fn("GetBuildActionName", {action}, "String", Native(&A::GetBuildActionName)),
              Fn("GetBuildActionDescription", {action}, "String", Native(&A::GetBuildActionDescription)),
              Fn("GetBuildActionContent", {action}, "String", Native(&A::GetBuildActionContent)),
              Fn("GetBuildActionActionType", {action}, "String", Native(&A::GetBuildActionActionType)),
              Fn("GetBuildActionKind", {action}, "Integer", Native(&A::GetBuildActionKind)),
              Fn("GetBuildActionEnabled", {action}, "Boolean", Native(&A::GetBuildActionEnabled)),
              Fn("GetBuildActionOrder", {action}, "Integer", Native(&A::GetBuildActionOrder)),
              Proc("SetBuildActionName", {action, P("aBuildActionName", "String")}, Native(&A::SetBuildActionName)),
              Proc("SetBuildActionDescription", {action, P("aBuildActionDescription", "String")},
                   Native(&A::SetBuildActionDescription)),
              Proc("SetBuildActionContent", {action, P("aBuildActionContent", "String")},
                   Native(&A::SetBuildActionContent)),
              Proc("SetBuildActionActionType", {action, P("aBuildActionActionType", "String")},
                   Native(&A::SetBuildActionActionType)),
              Proc("SetBuildActionKind", {action, P("aBuildActionKind", "Integer")}, Native(&A::SetBuildActionKind)),
              Proc("SetBuildActionEnabled", {action, P("aBuildActionEnabled", "Boolean")},
                   Native(&A::SetBuildActionEnabled)),
          }});

  // Named idBuild here and not aBuildId, so the shared build id description from above cannot be
  // reused for this class.
  const auto ob = P("idBuild", "String");
  const auto oi = P("idLibraryItem", "String");
  // An override is found by the pair of build and library item, in that order; both are strings,
  // so a swap goes unnoticed by the type check. Content and source are two separate payloads, each
  // with getter, checksum and setter. Their setters run through SetOverridePayload, instantiated
  // with the native method to call, so both treat nil and the stream position alike.
  DeclareApiClass(
      u, {"TXqvBuildsLibraryOverrides", "TXqvFuncBase", true,
          {
              Fn("GetBuildLibraryOverrideInfo", {ob, oi}, "TXqvBuildLibraryOverrideInfo",
                 Native(&LO::GetBuildLibraryOverrideInfo)),
              Proc("SetBuildLibraryOverrideInfo", {ob, oi, P("isEnabled", "Boolean"), P("Properties", "String")},
                   Native(&LO::SetBuildLibraryOverrideInfo)),
              Proc("SetBuildLibraryOverrideEnabled", {ob, oi, P("isEnabled", "Boolean")},
                   Native(&LO::SetBuildLibraryOverrideEnabled)),
              Proc("SetBuildLibraryOverrideProperties", {ob, oi, P("Properties", "String")},
                   Native(&LO::SetBuildLibraryOverrideProperties)),
              Proc("DeleteLibraryOverride", {ob, oi}, Native(&LO::DeleteLibraryOverride)),
              Proc("DeleteAllLibraryOverridesForBuild", {ob}, Native(&LO::DeleteAllLibraryOverridesForBuild)),
              Proc("DeleteAllLibraryOverridesForLibraryItem", {oi}, Native(&LO::DeleteAllLibraryOverridesForLibraryItem)),
              Fn("GetBuildLibraryOverrideInfoListForBuild", {ob}, "TXqvBuildLibraryOverrideInfoArray",
                 Native(&LO::GetBuildLibraryOverrideInfoListForBuild)),
              Fn("GetBuildLibraryOverrideInfoListForLibraryItem", {oi}, "TXqvBuildLibraryOverrideInfoArray",
                 Native(&LO::GetBuildLibraryOverrideInfoListForLibraryItem)),
              Fn("GetBuildLibraryOverrideContent", {ob, oi}, "TMemoryStream", Native(&LO::GetBuildLibraryOverrideContent)),
              Fn("GetBuildLibraryOverrideContentChecksum", {ob, oi}, "String",
                 Native(&LO::GetBuildLibraryOverrideContentChecksum)),
              Proc("SetBuildLibraryOverrideContent", {ob, oi, P("aContentStream", "TMemoryStream")},
                   Native(&SetOverridePayload<&LO::SetBuildLibraryOverrideContent>)),
              Fn("GetBuildLibraryOverrideSource", {ob, oi}, "TMemoryStream", Native(&LO::GetBuildLibraryOverrideSource)),
              Fn("GetBuildLibraryOverrideSourceChecksum", {ob, oi}, "String",
                 Native(&LO::GetBuildLibraryOverrideSourceChecksum)),
              Proc("SetBuildLibraryOverrideSource", {ob, oi, P("aContentStream", "TMemoryStream")},
                   Native(&SetOverridePayload<&LO::SetBuildLibraryOverrideSource>)),
          }});

  const auto status = P("aStatusId", "String");
  // The association can be read from both sides: the statuses of a build, or the builds of a
  // status. Methods that touch a single pair report a Boolean, while the two DissociateAll methods
  // report nothing, so a script cannot tell from them whether there was anything to remove.
  DeclareApiClass(u, {"TXqvBuildsStatus", "TXqvFuncBase", true,
                      {
                          Fn("AreBuildAndStatusAssociated", {id, status}, "Boolean", Native(&St::AreBuildAndStatusAssociated)),
                          Fn("AssociateBuildWithStatus", {id, status}, "Boolean", Native(&St::AssociateBuildWithStatus)),
                          Proc("DissociateAllForStatus", {status}, Native(&St::DissociateAllForStatus)),
                          Proc("DissociateAllForBuild", {id}, Native(&St::DissociateAllForBuild)),
                          Fn("DissociateBuildFromStatus", {id, status}, "Boolean", Native(&St::DissociateBuildFromStatus)),
                          Fn("GetStatusAssociatedWithBuild", {id}, "TStringDynArray",
                             Native(&St::GetStatusAssociatedWithBuild)),
                          Fn("GetBuildsAssociatedWithStatus", {status}, "TStringDynArray",
                             Native(&St::GetBuildsAssociatedWithStatus)),
                      }});

  const auto style = P("aStyleName", "String");
  // A style has no id of its own: the build id and the style name together identify it, with the
  // build first. CopyBuildStylesToBuild takes the source before the destination.
  DeclareApiClass(u, {"TXqvBuildsStyles", "TXqvFuncBase", true,
                      {
                          Proc("CopyBuildStylesToBuild", {P("aSourceBuildId", "String"), P("aDestBuildId", "String")},
                               Native(&Sy::CopyBuildStylesToBuild)),
                          Proc("DeleteAllBuildStyles", {id}, Native(&Sy::DeleteAllBuildStyles)),
                          Proc("DeleteBuildStyle", {id, style}, Native(&Sy::DeleteBuildStyle)),
                          Fn("GetBuildStyleContent", {id, style}, "String", Native(&Sy::GetBuildStyleContent)),
                          Fn("GetBuildStyleEnabled", {id, style}, "Boolean", Native(&Sy::GetBuildStyleEnabled)),
                          Fn("GetBuildStyleList", {id}, "TXqvBuildStyleInfoArray", Native(&Sy::GetBuildStyleList)),
                          Proc("SetBuildStyleContent", {id, style, P("aContent", "String")},
                               Native(&Sy::SetBuildStyleContent)),
                          Proc("SetBuildStyleEnabled", {id, style, P("isEnabled", "Boolean")},
                               Native(&Sy::SetBuildStyleEnabled)),
                      }});

  // Shared by the two IsTopicIncludedInBuild methods below, one in the status class and one in the
  // tags class.
  const auto topic = P("aTopicId", "String");
  // Here the topic id comes first and the build id second, unlike the other rows of the status
  // tables, where the build leads. Both are strings, so only the order tells them apart.
  DeclareApiClass(u, {"TXqvBuildsStatusEx", "TObject", true,
                      {
                          Fn("IsTopicIncludedInBuild", {topic, id}, "Boolean",
                             Native(&TXqvBuildsStatusEx::IsTopicIncludedInBuild)),
                      }});

  // TObject, not TXqvFuncBase: LockState and UnlockState are not offered.
  const auto tag = P("aTagName", "String");
  // Laid out like TXqvBuildsStatus, with a tag name in place of the status id; only the ancestor
  // differs. A change to one of the two tables usually has a counterpart in the other.
  DeclareApiClass(u, {"TXqvBuildsTags", "TObject", true,
                      {
                          Fn("AreBuildAndTagAssociated", {id, tag}, "Boolean", Native(&Tg::AreBuildAndTagAssociated)),
                          Fn("AssociateBuildWithTag", {id, tag}, "Boolean", Native(&Tg::AssociateBuildWithTag)),
                          Proc("DissociateAllForTag", {tag}, Native(&Tg::DissociateAllForTag)),
                          Proc("DissociateAllForBuild", {id}, Native(&Tg::DissociateAllForBuild)),
                          Fn("DissociateBuildFromTag", {id, tag}, "Boolean", Native(&Tg::DissociateBuildFromTag)),
                          Fn("GetTagsAssociatedWithBuild", {id}, "TStringDynArray", Native(&Tg::GetTagsAssociatedWithBuild)),
                          Fn("GetBuildsAssociatedWithTag", {tag}, "TStringDynArray", Native(&Tg::GetBuildsAssociatedWithTag)),
                      }});

  // Declared as a var parameter, so a script has to pass a variable. The handlers alter the list
  // that variable refers to and leave the variable itself alone.
  const auto list = V("aConditionList", "TStringList");
  // The four condition rows are bound to the free functions at the top and not to the native
  // methods of the same names, because a script list has to be translated to a QStringList and
  // back. Native accepts such a function when its first parameter is the object.
  // IsTopicIncludedInBuild needs no translation and is bound directly.
  DeclareApiClass(u, {"TXqvBuildsTagsEx", "TObject", true,
                      {
                          // True when the condition was added
                          Fn("ConditionAdd", {P("aCondition", "String"), list}, "Boolean", Native(&ConditionAdd)),
                          Proc("ConditionInvert", {list}, Native(&ConditionReplace<&TgEx::ConditionInvert>)),
                          Fn("ConditionRemove", {P("aCondition", "String"), list}, "Boolean", Native(&ConditionRemove)),
                          Proc("ConditionReset", {list}, Native(&ConditionReplace<&TgEx::ConditionReset>)),
                          Fn("IsTopicIncludedInBuild", {topic, id}, "Boolean", Native(&TgEx::IsTopicIncludedInBuild)),
                      }});
}

// Finds the native object behind a global script name. The names are those of the classes declared
// in DoRegister without the leading T, so a new class that is to have a global needs a table there
// and a branch here. The comparison is exact and case-sensitive: "xqvbuilds" finds nothing.
TXqvScriptNativeRef TDwsReg_XqvBuilds::GlobalObject(const QString& aGlobalName) const {
  if (aGlobalName == u"XqvBuilds") return GlobalRef(XqvBuilds);
  if (aGlobalName == u"XqvBuildsEx") return GlobalRef(XqvBuildsEx);
  if (aGlobalName == u"XqvBuildsMeta") return GlobalRef(XqvBuildsMeta);
  if (aGlobalName == u"XqvBuildsMetaEx") return GlobalRef(XqvBuildsMetaEx);
  if (aGlobalName == u"XqvBuildsActions") return GlobalRef(XqvBuildsActions);
  if (aGlobalName == u"XqvBuildsLibraryOverrides") return GlobalRef(XqvBuildsLibraryOverrides);
  if (aGlobalName == u"XqvBuildsStatus") return GlobalRef(XqvBuildsStatus);
  if (aGlobalName == u"XqvBuildsStatusEx") return GlobalRef(XqvBuildsStatusEx);
  if (aGlobalName == u"XqvBuildsStyles") return GlobalRef(XqvBuildsStyles);
  if (aGlobalName == u"XqvBuildsTags") return GlobalRef(XqvBuildsTags);
  if (aGlobalName == u"XqvBuildsTagsEx") return GlobalRef(XqvBuildsTagsEx);
  // An empty reference tells the caller that the name does not belong to this registrar.
  return {};
}
