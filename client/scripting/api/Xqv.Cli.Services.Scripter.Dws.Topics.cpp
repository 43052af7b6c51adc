// The table of contents as scripts see it: the topics, the generated-topic
// walks, and each topic's keywords, tags, custom properties and meta values.
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_KeywordsMeta.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsMeta.h"
#include "u_Cli_Func_TopicsProperties.h"
#include "u_Cli_Func_TopicsTags.h"

using namespace xqv::script;

namespace {
using T = TXqvTopics;
using TEx = TXqvTopicsEx;
using TK = TXqvTopicsKeywords;
using TP = TXqvTopicsProperties;
using TT = TXqvTopicsTags;

// CreateMultipleTopics: the first list is read whole before anything is
// made; the new ids are appended to the second list, also when the
// operation fails half-way (the topics it made exist).
void CreateMultipleTopics(T& o, TXqvStringList* aTopicList, const QString& aParentTopic, TXqvStringList* aGeneratedIds) {
  // A nil list counts as an empty one. The lines are copied out, so a script may pass the same
  // list for both parameters: ids added to it later do not change the lines being processed.
  const QStringList lines = aTopicList ? LinesOf(*aTopicList) : QStringList();
  // Without a second list the caller does not want the ids, so the native gets a null pointer and
  // nothing is collected.
  if (!aGeneratedIds) {
    o.CreateMultipleTopics(lines, aParentTopic, nullptr);
    return;
  }
  // Declared before append on purpose of lifetime: locals are destroyed in reverse order, so ids
  // still exists when the destructor of append reads it.
  QStringList ids;
  // Copies the ids from its destructor, which runs on a normal return and also while an exception
  // leaves the function. A plain loop after the call would be skipped in the second case, and the
  // script would not learn which topics were made.
  struct TAppend {
    QStringList& From;
    TXqvStringList& To;
    ~TAppend() {
      // Ids are added in the order they were collected, after the lines already there. If the list
      // holds "x" and the operation fails after collecting two ids, the script finds three lines:
      // "x" and the two ids.
      for (const QString& id : From) To.Add(id);
    }
  } append{ids, *aGeneratedIds};
  // The native fills ids while it works. The script's own list is not touched until append is
  // destroyed at the end of this function.
  o.CreateMultipleTopics(lines, aParentTopic, &ids);
}

// SetTopicContent: the whole stream, as a copy; the script keeps its stream.
void SetTopicContent(T& o, const QString& aTopicId, TXqvStream* aContentStream) {
  // A nil stream is passed on as a null device, so the native method decides what a topic without
  // content means. It must be handled here because the copy below dereferences the pointer.
  if (!aContentStream) {
    o.SetTopicContent(aTopicId, nullptr);
    return;
  }
  // This local owns what Device hands out, so it has to stay in scope until SetTopicContent
  // returns. Building it inside a narrower block would leave the native with a dangling pointer.
  TXqvWholeStream whole(*aContentStream);
  o.SetTopicContent(aTopicId, whole.Device());
}
}  // namespace

// Constructor and destructor are defined here and not inline, so the code that destroys the
// exposer members is compiled where the element types of their arrays are included.
TDwsReg_XqvTopics::TDwsReg_XqvTopics() = default;
TDwsReg_XqvTopics::~TDwsReg_XqvTopics() = default;

// The array types and the enumeration are registered first, because the class declarations further
// down name them as result and parameter types. Types such as TStrings, TStream, TMemoryStream,
// TDateTime and TStringDynArray are not declared here; they come from the system unit and must be
// known to the script program as well.
void TDwsReg_XqvTopics::DoRegister() {
  TXqvScriptUnit& u = U();
  // The exposers are held in members, so they live as long as this registrar and not just for the
  // length of this call. Running DoRegister again would replace them.
  FExposer_TXqvTopicsInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvTopicsInfo>>(&u);
  FExposer_TXqvTopicsPropertyInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvTopicsPropertyInfo>>(&u);
  // The names and values come from the runtime type information of the C++ enumeration, so a value
  // added there needs no change here. MoveTopic uses the type for oAttachMode.
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvTopicsAttachMode>());
  // One description shared by the functions below that take a topic id. A two-argument P is a
  // required parameter; a third argument gives the default that makes it optional.
  const auto id = P("aTopicId", "String");

  // Each entry pairs a script signature with a native function. The script types are plain text,
  // so they must be kept in step by hand with the C++ parameters, in the same order. Native takes
  // either a member function or a free function whose first parameter is the object; the free form
  // serves the calls that must first convert lists or streams. The flag after the ancestor gives
  // the class its own constructor, one that refuses, so scripts reach the object through the
  // global names in GlobalObject.
  DeclareApiClass(
      u, {"TXqvTopics", "TXqvFuncBase", true,
          {
              // creating and deleting
              Fn("CreateTopic", {}, "String", Native(&T::CreateTopic)),
              Proc("CreateMultipleTopics",
                   {P("aTopicList", "TStrings"), P("aParentTopic", "String", QString()),
                    P("aGeneratedIds", "TStrings", QVariant())},
                   Native(&CreateMultipleTopics)),
              Fn("DeleteTopic", {id}, "Boolean", Native(&T::DeleteTopic)),
              Proc("DeleteAllTopics", {}, Native(&T::DeleteAllTopics)),
              // tree and navigation
              Fn("GetProjectTopic", {}, "String", Native(&T::GetProjectTopic)),
              Fn("GetTopicFirst", {}, "String", Native(&T::GetTopicFirst)),
              Fn("GetTopicLast", {}, "String", Native(&T::GetTopicLast)),
              Fn("GetTopicNext", {id}, "String", Native(&T::GetTopicNext)),
              Fn("GetTopicPrevious", {id}, "String", Native(&T::GetTopicPrevious)),
              Fn("GetTopicNextSibbling", {id}, "String", Native(&T::GetTopicNextSibbling)),
              Fn("GetTopicPreviousSibbling", {id}, "String", Native(&T::GetTopicPreviousSibbling)),
              Fn("GetTopicParent", {id}, "String", Native(&T::GetTopicParent)),
              Fn("GetTopicLevel", {id}, "Integer", Native(&T::GetTopicLevel)),
              Fn("GetTopicOrder", {id}, "Integer", Native(&T::GetTopicOrder)),
              Fn("GetTopicIndex", {id, P("isZeroBased", "Boolean", true)}, "Integer", Native(&T::GetTopicIndex)),
              Fn("GetTopicIndexHierarchy", {id, P("isZeroBased", "Boolean", true)}, "TXqvIntegerArray",
                 Native(&T::GetTopicIndexHierarchy)),
              Fn("GetTopicCount", {}, "Integer", Native(&T::GetTopicCount)),
              Fn("GetTopicDirectChildrenCount", {P("aParentId", "String")}, "Integer",
                 Native(&T::GetTopicDirectChildrenCount)),
              Fn("GetTopicDirectChildrenList", {P("aParentId", "String")}, "TXqvTopicsInfoArray",
                 Native(&T::GetTopicDirectChildrenList)),
              Fn("GetTopicList", {P("aIncludingProjectTopic", "Boolean", false)}, "TXqvTopicsInfoArray",
                 Native(&T::GetTopicList)),
              Fn("GetTopicListWithCaption", {P("aCaption", "String"), P("isPartialCaption", "Boolean", true)},
                 "TXqvTopicsInfoArray", Native(&T::GetTopicListWithCaption)),
              // moving
              Fn("MoveTopic", {id, P("aReferencedTopicId", "String"), P("oAttachMode", "TXqvTopicsAttachMode")}, "Boolean",
                 Native(&T::MoveTopic)),
              Fn("MoveTopicUp", {id}, "Boolean", Native(&T::MoveTopicUp)),
              Fn("MoveTopicDown", {id}, "Boolean", Native(&T::MoveTopicDown)),
              Fn("MoveTopicLeft", {id}, "Boolean", Native(&T::MoveTopicLeft)),
              Fn("MoveTopicRight", {id}, "Boolean", Native(&T::MoveTopicRight)),
              // the cursor of the API topics table
              Fn("GetCurrentTopic", {}, "String", Native(&T::GetCurrentTopic)),
              Fn("SetCurrentTopic", {id}, "Boolean", Native(&T::SetCurrentTopic)),
              // fields
              Fn("GetTopicCaption", {id}, "String", Native(&T::GetTopicCaption)),
              Proc("SetTopicCaption", {id, P("sNewCaption", "String")}, Native(&T::SetTopicCaption)),
              Fn("GetTopicDescription", {id}, "String", Native(&T::GetTopicDescription)),
              Proc("SetTopicDescription", {id, P("aDescription", "String")}, Native(&T::SetTopicDescription)),
              Fn("GetTopicHelpId", {id}, "String", Native(&T::GetTopicHelpId)),
              Fn("SetTopicHelpId", {id, P("aHelpId", "String")}, "String", Native(&T::SetTopicHelpId)),
              Fn("GetTopicHelpContext", {id}, "Integer", Native(&T::GetTopicHelpContext)),
              // the help context stored, as decimal text ("-1" without the topic)
              Fn("SetTopicHelpContext", {id, P("aHelpContext", "Integer")}, "String",
                 Native([](T& o, QString aTopicId, int aHelpContext) {
                   // The native returns a number, but this script function is declared as String,
                   // so 25 reaches the script as "25". GetTopicHelpContext is declared as Integer,
                   // so a script has to convert one of them before comparing the two.
                   return QString::number(o.SetTopicHelpContext(aTopicId, aHelpContext));
                 })),
              Fn("GetTopicKind", {id}, "Integer", Native(&T::GetTopicKind)),
              Fn("SetTopicKind", {id, P("aNewKind", "Integer")}, "Integer", Native(&T::SetTopicKind)),
              Fn("GetTopicVisibility", {id}, "Integer", Native(&T::GetTopicVisibility)),
              Proc("SetTopicVisibility", {id, P("aVisibility", "Integer")}, Native(&T::SetTopicVisibility)),
              Fn("GetTopicIconIndex", {id}, "Integer", Native(&T::GetTopicIconIndex)),
              Proc("SetTopicIconIndex", {id, P("nIconIndex", "Integer")}, Native(&T::SetTopicIconIndex)),
              Fn("GetTopicStatusId", {id}, "String", Native(&T::GetTopicStatusId)),
              Proc("SetTopicStatusId", {id, P("aStatusId", "String")}, Native(&T::SetTopicStatusId)),
              Fn("GetTopicUrlLink", {id}, "String", Native(&T::GetTopicUrlLink)),
              Proc("SetTopicUrlLink", {id, P("anUrlLink", "String")}, Native(&T::SetTopicUrlLink)),
              Fn("GetTopicUrlFile", {id}, "String", Native(&T::GetTopicUrlFile)),
              Proc("SetTopicUrlFile", {id, P("anUrlFile", "String")}, Native(&T::SetTopicUrlFile)),
              Fn("GetTopicHeaderKind", {id}, "Integer", Native(&T::GetTopicHeaderKind)),
              Proc("SetTopicHeaderKind", {id, P("anHeaderKind", "Integer")}, Native(&T::SetTopicHeaderKind)),
              Fn("GetTopicHeaderText", {id}, "String", Native(&T::GetTopicHeaderText)),
              Fn("SetTopicHeaderText", {id, P("anHeaderText", "String")}, "String", Native(&T::SetTopicHeaderText)),
              Fn("GetTopicHeaderTextCalculated", {id}, "String", Native(&T::GetTopicHeaderTextCalculated)),
              Fn("GetTopicFooterKind", {id}, "Integer", Native(&T::GetTopicFooterKind)),
              Proc("SetTopicFooterKind", {id, P("aFooterKind", "Integer")}, Native(&T::SetTopicFooterKind)),
              Fn("GetTopicFooterText", {id}, "String", Native(&T::GetTopicFooterText)),
              Fn("SetTopicFooterText", {id, P("aFooterText", "String")}, "String", Native(&T::SetTopicFooterText)),
              Fn("GetTopicFooterTextCalculated", {id}, "String", Native(&T::GetTopicFooterTextCalculated)),
              Fn("GetTopicCreationDateTime", {id}, "TDateTime", Native(&T::GetTopicCreationDateTime)),
              Fn("GetTopicModificationDateTime", {id}, "TDateTime", Native(&T::GetTopicModificationDateTime)),
              // unique help ids
              Fn("GenerateUniqueHelpId", {P("aBaseHelpId", "String"), P("aFilteredTopics", "TStringDynArray")}, "String",
                 Native(&T::GenerateUniqueHelpId)),
              Fn("GenerateUniqueHelpContext", {P("aBaseHelpContext", "Integer"), P("aFilteredTopics", "TStringDynArray")},
                 "Integer", Native(&T::GenerateUniqueHelpContext)),
              // content
              Fn("GetTopicContent", {id}, "TMemoryStream", Native(&T::GetTopicContent)),
              Proc("SetTopicContent", {id, P("aContentStream", "TStream")}, Native(&SetTopicContent)),
              Fn("GetTopicContentAsHtml", {id}, "String", Native(&T::GetTopicContentAsHtml)),
              Fn("GetTopicContentAsMarkdown", {id}, "String", Native(&T::GetTopicContentAsMarkdown)),
              Fn("GetTopicContentChecksum", {id}, "String", Native(&T::GetTopicContentChecksum)),
              // the clipboard
              Proc("CopyTopicToClipboard", {id, P("isCut", "Boolean")}, Native(&T::CopyTopicToClipboard)),
              Proc("PasteTopicFromClipboard", {P("aParentId", "String")}, Native(&T::PasteTopicFromClipboard)),
          }});

  // Optional and False unless given. Its place differs between the functions below:
  // GetTopicListGenerated takes it first, GetTopicNextGenerated second and GetTopicIndexGenerated
  // third. As arguments go by position, a script that wants it in GetTopicIndexGenerated must also
  // write isZeroBased.
  const auto hidden = P("doExcludeHiddenInToc", "Boolean", false);
  // Defaults are set function by function, so the same parameter name can start differently:
  // aIncludingProjectTopic is True for GetTopicCaptionHierarchy but False for
  // GetTopicListGenerated. Changing a default or the order of parameters alters the meaning of
  // existing scripts that leave arguments out, without any compile error for them.
  DeclareApiClass(
      u, {"TXqvTopicsEx", "TXqvFuncBase", true,
          {
              Fn("FindTopicWithHelpContext", {P("aHelpContext", "Integer")}, "String", Native(&TEx::FindTopicWithHelpContext)),
              Fn("FindTopicWithHelpId", {P("aHelpId", "String")}, "String", Native(&TEx::FindTopicWithHelpId)),
              Fn("GetTopicCaptionHierarchy", {id, P("aIncludingProjectTopic", "Boolean", true)}, "TStringDynArray",
                 Native(&TEx::GetTopicCaptionHierarchy)),
              Fn("GetTopicDirectChildrenCountGenerated", {P("aParentId", "String"), hidden}, "Integer",
                 Native(&TEx::GetTopicDirectChildrenCountGenerated)),
              Fn("GetTopicDirectChildrenListGenerated", {P("aParentId", "String"), hidden}, "TXqvTopicsInfoArray",
                 Native(&TEx::GetTopicDirectChildrenListGenerated)),
              Fn("GetTopicIndexGenerated", {id, P("isZeroBased", "Boolean", true), hidden}, "Integer",
                 Native(&TEx::GetTopicIndexGenerated)),
              Fn("GetTopicIndexHierarchyGenerated", {id, P("isZeroBased", "Boolean", true), hidden}, "TXqvIntegerArray",
                 Native(&TEx::GetTopicIndexHierarchyGenerated)),
              Fn("GetTopicIsGenerated", {id, hidden, P("doCheckParentVisibilityToo", "Boolean", true)}, "Boolean",
                 Native(&TEx::GetTopicIsGenerated)),
              Fn("GetTopicIsGeneratedForBuild",
                 {id, P("aBuildId", "String"), hidden, P("doCheckParentVisibilityToo", "Boolean", true)}, "Boolean",
                 Native(&TEx::GetTopicIsGeneratedForBuild)),
              Fn("GetTopicListGenerated", {hidden, P("aIncludingProjectTopic", "Boolean", false)}, "TXqvTopicsInfoArray",
                 Native(&TEx::GetTopicListGenerated)),
              Fn("GetTopicNextGenerated", {id, hidden}, "String", Native(&TEx::GetTopicNextGenerated)),
              Fn("GetTopicNextSibblingGenerated", {id, hidden}, "String", Native(&TEx::GetTopicNextSibblingGenerated)),
              Fn("GetTopicPreviousGenerated", {id, hidden}, "String", Native(&TEx::GetTopicPreviousGenerated)),
              Fn("GetTopicPreviousSibblingGenerated", {id, hidden}, "String",
                 Native(&TEx::GetTopicPreviousSibblingGenerated)),
              Proc("SynchronizeAllHelpIds", {}, Native(&TEx::SynchronizeAllHelpIds)),
          }});

  // Shared by both keyword classes, so the parameter keeps one name and type in each.
  const auto kw = P("aKeywordId", "String");
  // Functions that take both ids want the topic first and the keyword second. Both are Strings, so
  // the script compiler does not notice when they are swapped. The two list functions look from
  // one side each and return the ids as a TStringDynArray.
  DeclareApiClass(u, {"TXqvTopicsKeywords", "TXqvFuncBase", true,
                      {
                          Fn("AreTopicAndKeywordAssociated", {id, kw}, "Boolean", Native(&TK::AreTopicAndKeywordAssociated)),
                          Fn("AssociateTopicWithKeyword", {id, kw}, "Boolean", Native(&TK::AssociateTopicWithKeyword)),
                          Fn("DissociateTopicFromKeyword", {id, kw}, "Boolean", Native(&TK::DissociateTopicFromKeyword)),
                          Fn("GetKeywordsAssociatedWithTopic", {id}, "TStringDynArray",
                             Native(&TK::GetKeywordsAssociatedWithTopic)),
                          Fn("GetTopicsAssociatedWithKeyword", {kw}, "TStringDynArray",
                             Native(&TK::GetTopicsAssociatedWithKeyword)),
                      }});
  // No constructor of its own: the inherited one refuses as well.
  DeclareApiClass(u, {"TXqvTopicsKeywordsEx", "TXqvFuncBase", false,
                      {
                          Fn("GetGeneratedTopicsAssociatedWithKeyword", {kw}, "TStringDynArray",
                             Native(&TXqvTopicsKeywordsEx::GetGeneratedTopicsAssociatedWithKeyword)),
                      }});
  // The method list is empty because what scripts can call comes from the ancestor
  // TXqvFuncBaseMetaWithId, which has to be declared before this point. The class still needs its
  // own declaration, since the global XqvKeywordsMeta stands on a different native object from
  // XqvTopicsMeta.
  DeclareApiClass(u, {"TXqvKeywordsMeta", "TXqvFuncBaseMetaWithId", true, {}});
  DeclareApiClass(u, {"TXqvTopicsMeta", "TXqvFuncBaseMetaWithId", true, {}});

  // With the topic id this forms the key of a custom property, so the functions on a single
  // property take both. RenameTopicCustomProperty spells out its two names instead, as it needs an
  // old and a new one.
  const auto name = P("aCustomPropertyName", "String");
  // Deleting is declared as a procedure and gives no answer, while renaming and setting return a
  // Boolean. A script that must know whether a property is there before deleting it can ask
  // GetTopicCustomPropertyExists.
  DeclareApiClass(
      u, {"TXqvTopicsProperties", "TXqvFuncBase", true,
          {
              Proc("DeleteAllTopicCustomProperties", {id}, Native(&TP::DeleteAllTopicCustomProperties)),
              Proc("DeleteTopicCustomProperty", {id, name}, Native(&TP::DeleteTopicCustomProperty)),
              Fn("GetTopicCustomPropertiesList", {id}, "TXqvTopicsPropertyInfoArray",
                 Native(&TP::GetTopicCustomPropertiesList)),
              Fn("GetTopicCustomPropertyExists", {id, name}, "Boolean", Native(&TP::GetTopicCustomPropertyExists)),
              Fn("GetTopicCustomPropertyValue", {id, name}, "String", Native(&TP::GetTopicCustomPropertyValue)),
              Fn("RenameTopicCustomProperty",
                 {id, P("aOldCustomPropertyName", "String"), P("aNewCustomPropertyName", "String")}, "Boolean",
                 Native(&TP::RenameTopicCustomProperty)),
              // True when the value was stored
              Fn("SetTopicCustomPropertyValue", {id, name, P("aValue", "String")}, "Boolean",
                 Native(&TP::SetTopicCustomPropertyValue)),
          }});

  // Shared by the tag functions below. It is a String like the topic id, so the order matters here
  // too: topic first, tag second.
  const auto tag = P("aTagName", "String");
  // The calls for one topic and one tag return a Boolean. The two DissociateAll procedures take a
  // single key, either the tag or the topic, and report nothing, so a script that needs the
  // affected entries must read the matching list before the call.
  DeclareApiClass(u, {"TXqvTopicsTags", "TXqvFuncBase", true,
                      {
                          Fn("AreTopicAndTagAssociated", {id, tag}, "Boolean", Native(&TT::AreTopicAndTagAssociated)),
                          Fn("AssociateTopicWithTag", {id, tag}, "Boolean", Native(&TT::AssociateTopicWithTag)),
                          Proc("DissociateAllForTag", {tag}, Native(&TT::DissociateAllForTag)),
                          Proc("DissociateAllForTopic", {id}, Native(&TT::DissociateAllForTopic)),
                          Fn("DissociateTopicFromTag", {id, tag}, "Boolean", Native(&TT::DissociateTopicFromTag)),
                          Fn("GetTagsAssociatedWithTopic", {id}, "TStringDynArray", Native(&TT::GetTagsAssociatedWithTopic)),
                          Fn("GetTopicsAssociatedWithTag", {tag}, "TStringDynArray", Native(&TT::GetTopicsAssociatedWithTag)),
                      }});
}

// Gives the native object behind a global script name. Each class declared in DoRegister has one
// line here, its name without the leading T, so a new class needs both a declaration and a line.
// The comparison is case-sensitive, so the caller must pass the name exactly as spelled here.
TXqvScriptNativeRef TDwsReg_XqvTopics::GlobalObject(const QString& aGlobalName) const {
  if (aGlobalName == u"XqvTopics") return GlobalRef(XqvTopics);
  if (aGlobalName == u"XqvTopicsEx") return GlobalRef(XqvTopicsEx);
  if (aGlobalName == u"XqvTopicsKeywords") return GlobalRef(XqvTopicsKeywords);
  if (aGlobalName == u"XqvTopicsKeywordsEx") return GlobalRef(XqvTopicsKeywordsEx);
  if (aGlobalName == u"XqvKeywordsMeta") return GlobalRef(XqvKeywordsMeta);
  if (aGlobalName == u"XqvTopicsMeta") return GlobalRef(XqvTopicsMeta);
  if (aGlobalName == u"XqvTopicsProperties") return GlobalRef(XqvTopicsProperties);
  if (aGlobalName == u"XqvTopicsTags") return GlobalRef(XqvTopicsTags);
  // An empty reference tells the caller that the name does not belong to this registrar.
  return {};
}
