// The generation side of the script API: the template catalogue, the state
// of the running generation, the search data of HTML output and the store of
// secrets.
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_JsSearchEngine.h"
#include "u_Cli_Func_Secrets.h"
#include "u_Cli_Func_Templates.h"

using namespace xqv::script;

// Publishes four native classes to scripts by adding types and classes to a script unit: the
// template catalogue, the running generation, the search data and the secrets. Each DoRegister
// pairs a signature written as script text with a C++ member function or a small lambda that is
// run on the native object. Value types come before the classes that name them, because signatures
// refer to types by name. GlobalObject is the other half: it maps a script global's name to the
// program's own object, so a script works on the same state as the rest of the program.
void TDwsReg_XqvTemplates::DoRegister() {
  TXqvScriptUnit& u = U();
  DeclareEnumeration(u, XqvRttiTypeOf<TXqvTemplateGroup>());
  // the variables first: the template record names their array
  FExposer_TXqvTemplateVariableInfoArray = std::make_unique<TDwsDynamicArrayExposer<TXqvTemplateVariableInfo>>(&u);
  // One shared type name for the text fields of both records. QString shares its data implicitly,
  // so repeating it in the lists copies no characters.
  const QString s = QStringLiteral("String");
  // The fields are listed by hand, so a member added to the C++ TXqvTemplateInfo needs its entry
  // here as well. The last field takes its type from DwsArray() of the exposer made above; if this
  // call came before that one, it would go through an empty pointer.
  u.AddRecord(QStringLiteral("TXqvTemplateInfo"), {{QStringLiteral("category"), s},
                                                    {QStringLiteral("name"), s},
                                                    {QStringLiteral("folder"), s},
                                                    {QStringLiteral("kind"), s},
                                                    {QStringLiteral("extension"), s},
                                                    {QStringLiteral("topicextension"), s},
                                                    {QStringLiteral("inherits"), s},
                                                    {QStringLiteral("standard"), QStringLiteral("Boolean")},
                                                    {QStringLiteral("variables"), FExposer_TXqvTemplateVariableInfoArray->DwsArray()}});
  // The record name passed here is the one just added, so the exposer builds on that hand-written
  // record. It is kept in a member and therefore lives as long as this registration object, not
  // just for the length of this call.
  FExposer_TXqvTemplateInfoArray =
      std::make_unique<TDwsDynamicArrayExposer<TXqvTemplateInfo>>(&u, QStringLiteral("TXqvTemplateInfo"));
  // The six members, then the children of the node.
  u.AddRecord(QStringLiteral("TXqvTemplateHierarchy"), {{QStringLiteral("name"), s},
                                                         {QStringLiteral("folder"), s},
                                                         {QStringLiteral("kind"), s},
                                                         {QStringLiteral("extension"), s},
                                                         {QStringLiteral("topicextension"), s},
                                                         {QStringLiteral("inherits"), s},
                                                         {QStringLiteral("subtemplates"), QStringLiteral("array of TXqvTemplateHierarchy")}});
  // A node's children have the node's own record type, which is why the field above spells its
  // type as text: no exposer for this record exists yet at that point. With this exposer made, the
  // class below can name an array of nodes as the result of GetTemplateCategoryHierarchy.
  FExposer_TXqvTemplateHierarchyArray =
      std::make_unique<TDwsDynamicArrayExposer<TXqvTemplateHierarchy>>(&u, QStringLiteral("TXqvTemplateHierarchy"));

  // The quoted parameter and result types stand beside the member pointer, not derived from it.
  // When a C++ signature changes, change both; for GetTemplateFromName that means two String
  // parameters, name first and kind second, and a swap of two texts would still compile.
  DeclareApiClass(u, {"TXqvTemplates", "TObject", true,
                      {
                          Fn("GetDefaultTemplateFor", {P("aTemplateKind", "String")}, "TXqvTemplateInfo",
                             Native(&TXqvTemplates::GetDefaultTemplateFor)),
                          Fn("GetTemplateCategoryHierarchy", {}, "TXqvTemplateHierarchyArray",
                             Native(&TXqvTemplates::GetTemplateCategoryHierarchy)),
                          Fn("GetTemplateFromName", {P("aTemplateName", "String"), P("aTemplateKind", "String")},
                             "TXqvTemplateInfo", Native(&TXqvTemplates::GetTemplateFromName)),
                          Fn("GetTemplateList", {}, "TXqvTemplateInfoArray", Native(&TXqvTemplates::GetTemplateList)),
                          Proc("UpdateTemplateList", {}, Native(&TXqvTemplates::UpdateTemplateList)),
                      }});
  // These calls start from a path or a folder instead of a catalogue name.
  // CopyAndMergeTemplateToFolder takes a TXqvTemplateInfo as input, so that record has to cross
  // from script to C++ as well as back.
  DeclareApiClass(u, {"TXqvTemplatesEx", "TObject", true,
                      {
                          Fn("CopyAndMergeTemplateToFolder",
                             {P("aTemplateInfo", "TXqvTemplateInfo"), P("aFolder", "String")}, "Boolean",
                             Native(&TXqvTemplatesEx::CopyAndMergeTemplateToFolder)),
                          Fn("GetTemplateInfoFromPath", {P("aTemplatePath", "String")}, "TXqvTemplateInfo",
                             Native(&TXqvTemplatesEx::GetTemplateInfoFromPath)),
                          Fn("GetTemplateKindFromPath", {P("aTemplatePath", "String")}, "String",
                             Native(&TXqvTemplatesEx::GetTemplateKindFromPath)),
                          Fn("GetTemplateRawNameFromPath", {P("aTemplatePath", "String")}, "String",
                             Native(&TXqvTemplatesEx::GetTemplateRawNameFromPath)),
                      }});
}

// Finds the native object by comparing the whole name, case included. "XqvTemplatesEx" fails the
// first test and matches the second, while "xqvtemplates" matches neither, so callers must pass
// the name in its declared spelling. The global is read during this call and not at registration.
TXqvScriptNativeRef TDwsReg_XqvTemplates::GlobalObject(const QString& aGlobalName) const {
  if (aGlobalName == u"XqvTemplates") return GlobalRef(XqvTemplates);
  if (aGlobalName == u"XqvTemplatesEx") return GlobalRef(XqvTemplatesEx);
  // An unknown name gives a default-made reference, which is how the caller learns that this
  // registration has no such global.
  return {};
}

// Shows the state of a generation as script properties. Behind each property stands a getter
// marked Private and, where writing is allowed, a setter marked the same way, so scripts use the
// property name. GetAssetsList, GetCustomSettingValue and GetGeneratedFiles have no property and
// are called as plain functions.
void TDwsReg_XqvGeneratorInfo::DoRegister() {
  using G = TXqvGeneratorInfo;
  // The property rows at the end find their accessors by text, so a new property needs the
  // function, the procedure and the row, with matching names. Assigning to OutputDir in a script,
  // for example, runs SetOutputDir, whose lambda writes the data member directly; CurrentFile goes
  // through a C++ method instead. An empty setter name, as in the version row, makes the property
  // read-only. The getter lambdas return by value, so a script receives a copy of the text.
  DeclareApiClass(
      U(), {"TXqvGeneratorInfo",
            "TObject",
            true,
            {
                Fn("GetAssetsList", {}, "TStringDynArray", Native(&G::GetAssetsList)),
                Fn("GetBOMOutput", {}, "Boolean", Native([](G& g) { return g.BOMOutput; })).Private(),
                Fn("GetForceOutputEncoding", {}, "Boolean", Native([](G& g) { return g.ForceOutputEncoding; })).Private(),
                Fn("GetCurrentBuildId", {}, "String", Native(&G::GetCurrentBuildId)).Private(),
                Fn("GetCurrentFile", {}, "String", Native(&G::GetCurrentFile)).Private(),
                Fn("GetCurrentTopic", {}, "String", Native(&G::GetCurrentTopic)).Private(),
                Fn("GetCustomSettingValue", {P("aCustomSetting", "String")}, "Variant", Native(&G::GetCustomSettingValue)),
                Fn("GetGeneratedFiles", {}, "TStringDynArray", Native(&G::GetGeneratedFiles)),
                Fn("GetScrivaneVersion", {}, "String", Native([](G& g) { return g.ScrivaneVersion; })).Private(),
                Fn("GetLogInfoCount", {}, "Integer", Native(&G::GetLogInfoCount)).Private(),
                Fn("GetLogWarningCount", {}, "Integer", Native(&G::GetLogWarningCount)).Private(),
                Fn("GetLogErrorCount", {}, "Integer", Native(&G::GetLogErrorCount)).Private(),
                Fn("GetOutputDir", {}, "String", Native([](G& g) { return g.OutputDir; })).Private(),
                Fn("GetOutputDirLib", {}, "String", Native(&G::GetOutputDirLib)).Private(),
                Fn("GetOutputFile", {}, "String", Native([](G& g) { return g.OutputFile; })).Private(),
                Fn("GetSeenTopics", {}, "TStringDynArray", Native(&G::GetSeenTopics)).Private(),
                Fn("GetTemplateInfo", {}, "TXqvTemplateInfo", Native(&G::GetTemplateInfo)).Private(),
                Proc("SetBOMOutput", {P("Value", "Boolean")}, Native([](G& g, bool v) { g.BOMOutput = v; })).Private(),
                Proc("SetCurrentBuildId", {P("Value", "String")}, Native(&G::SetCurrentBuildId)).Private(),
                Proc("SetCurrentFile", {P("Value", "String")}, Native(&G::SetCurrentFile)).Private(),
                Proc("SetCurrentTopic", {P("Value", "String")}, Native(&G::SetCurrentTopic)).Private(),
                Proc("SetForceOutputEncoding", {P("Value", "Boolean")},
                     Native([](G& g, bool v) { g.ForceOutputEncoding = v; }))
                    .Private(),
                Proc("SetLogInfoCount", {P("Value", "Integer")}, Native(&G::SetLogInfoCount)).Private(),
                Proc("SetLogWarningCount", {P("Value", "Integer")}, Native(&G::SetLogWarningCount)).Private(),
                Proc("SetLogErrorCount", {P("Value", "Integer")}, Native(&G::SetLogErrorCount)).Private(),
                Proc("SetOutputDir", {P("Value", "String")}, Native([](G& g, QString v) { g.OutputDir = v; })).Private(),
                Proc("SetOutputDirLib", {P("Value", "String")}, Native(&G::SetOutputDirLib)).Private(),
                Proc("SetOutputFile", {P("Value", "String")}, Native([](G& g, QString v) { g.OutputFile = v; })).Private(),
                Proc("SetSeenTopics", {P("Seen", "TStringDynArray")}, Native(&G::SetSeenTopics)).Private(),
                Proc("SetTemplateInfo", {P("Value", "TXqvTemplateInfo")}, Native(&G::SetTemplateInfo)).Private(),
            },
            {
                {"BOMOutput", "Boolean", "GetBOMOutput", "SetBOMOutput"},
                {"CurrentBuildId", "String", "GetCurrentBuildId", "SetCurrentBuildId"},
                {"CurrentFile", "String", "GetCurrentFile", "SetCurrentFile"},
                {"CurrentTopic", "String", "GetCurrentTopic", "SetCurrentTopic"},
                {"ForceOutputEncoding", "Boolean", "GetForceOutputEncoding", "SetForceOutputEncoding"},
                {"ScrivaneVersion", "String", "GetScrivaneVersion", ""},
                {"LogInfoCount", "Integer", "GetLogInfoCount", "SetLogInfoCount"},
                {"LogWarningCount", "Integer", "GetLogWarningCount", "SetLogWarningCount"},
                {"LogErrorCount", "Integer", "GetLogErrorCount", "SetLogErrorCount"},
                {"OutputDir", "String", "GetOutputDir", "SetOutputDir"},
                {"OutputDirLib", "String", "GetOutputDirLib", "SetOutputDirLib"},
                {"OutputFile", "String", "GetOutputFile", "SetOutputFile"},
                {"SeenTopics", "TStringDynArray", "GetSeenTopics", "SetSeenTopics"},
                {"TemplateInfo", "TXqvTemplateInfo", "GetTemplateInfo", "SetTemplateInfo"},
            }});
}

// The three calls work on one engine object. A script call with two arguments reaches
// AddSearchData with 3 as the word length, and one that passes 5 reaches it with 5.
void TDwsReg_XqvJsSearchEngine::DoRegister() {
  using J = TXqvJsSearchEngine;
  // The minimum word length's default lives in the script declaration only.
  DeclareApiClass(U(), {"TXqvJsSearchEngine", "TObject", true,
                        {
                            Proc("AddSearchData",
                                 {P("aSearchData", "String"), P("aAssociatedTopicId", "String"),
                                  P("nMinWordLength", "Integer", 3)},
                                 Native(&J::AddSearchData)),
                            Proc("ClearSearchData", {}, Native(&J::ClearSearchData)),
                            Fn("GetJsData", {}, "String", Native(&J::GetJsData)),
                        }});
}

TXqvScriptNativeRef TDwsReg_XqvJsSearchEngine::GlobalObject(const QString& aGlobalName) const {
  // Both branches of the conditional need a type, so the empty reference is spelled out here; a
  // bare pair of braces would not compile in this place.
  return aGlobalName == u"XqvJsSearchEngine" ? GlobalRef(XqvJsSearchEngine) : TXqvScriptNativeRef();
}

// TXqvFuncBase as the parent gives scripts LockState and UnlockState on this object too, so that
// name must match the one TDwsReg_XqvBase declares. The password comes last in both signatures
// because only trailing arguments can be left out of a call.
void TDwsReg_XqvSecrets::DoRegister() {
  using S = TXqvSecrets;
  // An omitted password is the empty text: the store's default pass phrase.
  DeclareApiClass(U(), {"TXqvSecrets", "TXqvFuncBase", true,
                        {
                            Proc("DeleteSecret", {P("aKey", "String")}, Native(&S::DeleteSecret)),
                            Fn("GetSecret", {P("aKey", "String"), P("aPassword", "String", QString())}, "String",
                               Native(&S::GetSecret)),
                            Proc("SetSecret",
                                 {P("aKey", "String"), P("aValue", "String"), P("aPassword", "String", QString())},
                                 Native(&S::SetSecret)),
                        }});
}

// Answers for a single name, compared with case; any other name gives an empty reference.
TXqvScriptNativeRef TDwsReg_XqvSecrets::GlobalObject(const QString& aGlobalName) const {
  return aGlobalName == u"XqvSecrets" ? GlobalRef(XqvSecrets) : TXqvScriptNativeRef();
}
