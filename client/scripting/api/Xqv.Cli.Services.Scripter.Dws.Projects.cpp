// The base classes of the function layer as scripts see them, and the
// project classes with their two records.
#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.Binding.h"
#include "u_Cli_Func_Projects.h"

using namespace xqv::script;

namespace {
using Meta = TXqvFuncBaseMeta;
using MetaId = TXqvFuncBaseMetaWithId;
using Pr = TXqvProjects;

// Publishes the base classes that the other function classes name as their parents, then the
// project classes and their two records. Parents are given as text, so the base registration has
// to come before the classes that build on it. Values cross almost unchanged, apart from string
// lists: scripts hold TXqvStringList objects and the C++ side takes QStringList. This helper makes
// the conversion for list defaults, turning nil into an empty list so that the getters need no
// null test.
QStringList LinesOrEmpty(const TXqvStringList* aList) { return aList ? LinesOf(*aList) : QStringList(); }
}  // namespace

// Declares the root first and its two meta variants after it, since both name TXqvFuncBase as
// their parent.
void TDwsReg_XqvBase::DoRegister() {
  // A class that names this one as its parent offers both calls to scripts without listing them
  // again. They are bound as two independent procedures, and nothing in the binding pairs them, so
  // a script that calls one has to call the other itself.
  DeclareApiClass(U(), {"TXqvFuncBase", "TObject", true,
                        {
                            Proc("LockState", {}, Native(&TXqvFuncBase::LockState)),
                            Proc("UnlockState", {}, Native(&TXqvFuncBase::UnlockState)),
                        }});
  // Meta values addressed by key alone. Defaults are filled in on the script side:
  // GetItemMetaIntValue with only a key reaches C++ with -1, the Boolean getter with false and the
  // list getter with nil.
  DeclareApiClass(
      U(), {"TXqvFuncBaseMeta", "TXqvFuncBase", true,
            {
                Fn("GetItemMetaBoolValue", {P("aKey", "String"), P("aDefaultValue", "Boolean", false)}, "Boolean",
                   Native(&Meta::GetItemMetaBoolValue)),
                Fn("GetItemMetaIntValue", {P("aKey", "String"), P("aDefaultValue", "Integer", -1)}, "Integer",
                   Native(&Meta::GetItemMetaIntValue)),
                Fn("GetItemMetaListValue", {P("aKey", "String"), P("aDefaultValue", "TStringList", QVariant())},
                   "TStringList", Native([](Meta& o, QString aKey, TXqvStringList* aDefault) {
                     // The default is read and copied, not handed back: the result is built from
                     // the QStringList that the getter returns. A script that changes the result
                     // therefore leaves the list it passed as default alone.
                     return TXqvScriptStringListResult{o.GetItemMetaListValue(aKey, LinesOrEmpty(aDefault))};
                   })),
                Fn("GetItemMetaStringValue", {P("aKey", "String"), P("aDefaultValue", "String", QString())}, "String",
                   Native(&Meta::GetItemMetaStringValue)),
                Proc("SetItemMetaBoolValue", {P("aKey", "String"), P("aBoolValue", "Boolean")},
                     Native(&Meta::SetItemMetaBoolValue)),
                Proc("SetItemMetaIntValue", {P("aKey", "String"), P("anIntValue", "Integer")},
                     Native(&Meta::SetItemMetaIntValue)),
                // nil stores nothing
                Proc("SetItemMetaListValue", {P("aKey", "String"), P("anListValue", "TStringList")},
                     Native([](Meta& o, QString aKey, TXqvStringList* aList) {
                       // Nil and empty differ here. A list without lines passes the test and
                       // reaches the setter as an empty QStringList, whereas nil skips the call
                       // and leaves the stored value as it was. In the getter above, nil and an
                       // empty list amount to the same default.
                       if (aList) o.SetItemMetaListValue(aKey, LinesOf(*aList));
                     })),
                Proc("SetItemMetaStringValue", {P("aKey", "String"), P("anStringValue", "String")},
                     Native(&Meta::SetItemMetaStringValue)),
            }});
  // The same set of accessors with an item id in front, plus a call that drops the keys of one
  // item. Its parent is TXqvFuncBase and not TXqvFuncBaseMeta, so the versions without an id are
  // not inherited and can't be called on these objects.
  DeclareApiClass(
      U(),
      {"TXqvFuncBaseMetaWithId", "TXqvFuncBase", true,
       {
           Proc("DeleteAllKeysForItemId", {P("anItemId", "String")}, Native(&MetaId::DeleteAllKeysForItemId)),
           Fn("GetItemMetaBoolValue", {P("anItemId", "String"), P("aKey", "String"), P("aDefaultValue", "Boolean", false)},
              "Boolean", Native(&MetaId::GetItemMetaBoolValue)),
           Fn("GetItemMetaIntValue", {P("anItemId", "String"), P("aKey", "String"), P("aDefaultValue", "Integer", -1)},
              "Integer", Native(&MetaId::GetItemMetaIntValue)),
           Fn("GetItemMetaListValue",
              {P("anItemId", "String"), P("aKey", "String"), P("aDefaultValue", "TStringList", QVariant())}, "TStringList",
              Native([](MetaId& o, QString anItemId, QString aKey, TXqvStringList* aDefault) {
                // The id goes before the key here and in the declared parameters. Both are text,
                // so the compiler would not notice if the two changed places.
                return TXqvScriptStringListResult{o.GetItemMetaListValue(anItemId, aKey, LinesOrEmpty(aDefault))};
              })),
           Fn("GetItemMetaStringValue",
              {P("anItemId", "String"), P("aKey", "String"), P("aDefaultValue", "String", QString())}, "String",
              Native(&MetaId::GetItemMetaStringValue)),
           Proc("SetItemMetaBoolValue", {P("anItemId", "String"), P("aKey", "String"), P("aBoolValue", "Boolean")},
                Native(&MetaId::SetItemMetaBoolValue)),
           Proc("SetItemMetaIntValue", {P("anItemId", "String"), P("aKey", "String"), P("anIntValue", "Integer")},
                Native(&MetaId::SetItemMetaIntValue)),
           Proc("SetItemMetaListValue", {P("anItemId", "String"), P("aKey", "String"), P("anListValue", "TStringList")},
                Native([](MetaId& o, QString anItemId, QString aKey, TXqvStringList* aList) {
                  // Same rule as in the class without ids: an empty list is passed on, nil is not.
                  if (aList) o.SetItemMetaListValue(anItemId, aKey, LinesOf(*aList));
                })),
           Proc("SetItemMetaStringValue", {P("anItemId", "String"), P("aKey", "String"), P("anStringValue", "String")},
                Native(&MetaId::SetItemMetaStringValue)),
       }});
}

// Records first, then the classes in order of descent, because TXqvProjectsMetaEx names
// TXqvProjectsMeta as its parent.
void TDwsReg_XqvProjects::DoRegister() {
  // The fields come from the type's own runtime type information and are not listed here, unlike
  // the template records, which are written out by hand. The same holds for the date and time
  // format below.
  DeclareRecord(U(), TXqvProjectSettings::StaticRtti());
  DeclareRecord(U(), TXqvProjectDateTimeFormat::StaticRtti());
  // Most entries run on the project object, but GetProjectIsOpen is bound with Static and calls a
  // static C++ function, so it can answer without one. SetProjectModified and SetProjectNeverSaved
  // default to true: calling either without an argument sets the flag, and clearing it takes an
  // explicit False. NewProject and OpenProject return a String, while CopyProject, MoveProject and
  // DeleteProject return a Boolean, so scripts must test them differently.
  DeclareApiClass(
      U(), {"TXqvProjects", "TXqvFuncBase", true,
            {
                Proc("CloseProject", {}, Native(&Pr::CloseProject)),
                Fn("CopyProject", {P("aNewProjectName", "String"), P("OpenNewOne", "Boolean")}, "Boolean",
                   Native(&Pr::CopyProject)),
                Fn("DeleteProject", {}, "Boolean", Native(&Pr::DeleteProject)),
                Fn("GetProjectAuthor", {}, "String", Native(&Pr::GetProjectAuthor)),
                Fn("GetProjectBusy", {}, "Boolean", Native(&Pr::GetProjectBusy)),
                Fn("GetProjectCharset", {}, "Integer", Native(&Pr::GetProjectCharset)),
                Fn("GetProjectCharsetAsHtml", {}, "String", Native(&Pr::GetProjectCharsetAsHtml)),
                Fn("GetProjectClosing", {}, "Boolean", Native(&Pr::GetProjectClosing)),
                Fn("GetProjectComment", {}, "String", Native(&Pr::GetProjectComment)),
                Fn("GetProjectCopyright", {}, "String", Native(&Pr::GetProjectCopyright)),
                Fn("GetProjectCreating", {}, "Boolean", Native(&Pr::GetProjectCreating)),
                Fn("GetProjectCssContent", {}, "String", Native(&Pr::GetProjectCssContent)),
                Fn("GetProjectDefaultTopic", {}, "String", Native(&Pr::GetProjectDefaultTopic)),
                Fn("GetProjectId", {}, "String", Native(&Pr::GetProjectId)),
                // needs no object
                Fn("GetProjectIsOpen", {}, "Boolean", Static([] { return Pr::GetProjectIsOpen(); })),
                Fn("GetProjectLanguage", {}, "Integer", Native(&Pr::GetProjectLanguage)),
                Fn("GetProjectLanguageCode", {}, "String", Native(&Pr::GetProjectLanguageCode)),
                Fn("GetProjectLanguageCodeAsHtml", {P("ShortFormat", "Boolean")}, "String",
                   Native(&Pr::GetProjectLanguageCodeAsHtml)),
                Fn("GetProjectModified", {}, "Boolean", Native(&Pr::GetProjectModified)),
                Fn("GetProjectName", {}, "String", Native(&Pr::GetProjectName)),
                Fn("GetProjectNeverSaved", {}, "Boolean", Native(&Pr::GetProjectNeverSaved)),
                Fn("GetProjectOpenning", {}, "Boolean", Native(&Pr::GetProjectOpenning)),
                Fn("GetProjectSummary", {}, "String", Native(&Pr::GetProjectSummary)),
                Fn("GetProjectTitle", {}, "String", Native(&Pr::GetProjectTitle)),
                Fn("GetProjectVersion", {}, "String", Native(&Pr::GetProjectVersion)),
                Fn("MoveProject", {P("aNewProjectName", "String")}, "Boolean", Native(&Pr::MoveProject)),
                Fn("NewProject", {P("aProjectName", "String")}, "String", Native(&Pr::NewProject)),
                Fn("OpenProject", {P("aProjectName", "String"), P("doApplyMigrations", "Boolean")}, "String",
                   Native(&Pr::OpenProject)),
                Proc("SaveProject", {}, Native(&Pr::SaveProject)),
                Proc("SetProjectAuthor", {P("anAuthor", "String")}, Native(&Pr::SetProjectAuthor)),
                Proc("SetProjectCharset", {P("aCharSet", "Integer")}, Native(&Pr::SetProjectCharset)),
                Proc("SetProjectComment", {P("aComment", "String")}, Native(&Pr::SetProjectComment)),
                Proc("SetProjectCopyright", {P("aCopyrightValue", "String")}, Native(&Pr::SetProjectCopyright)),
                Proc("SetProjectDefaultTopic", {P("aDefaultTopic", "String")}, Native(&Pr::SetProjectDefaultTopic)),
                Proc("SetProjectLanguage", {P("aLanguage", "Integer")}, Native(&Pr::SetProjectLanguage)),
                Proc("SetProjectModified", {P("IsModified", "Boolean", true)}, Native(&Pr::SetProjectModified)),
                Proc("SetProjectNeverSaved", {P("IsProjectNeverSaved", "Boolean", true)},
                     Native(&Pr::SetProjectNeverSaved)),
                Proc("SetProjectSummary", {P("aSummary", "String")}, Native(&Pr::SetProjectSummary)),
                Proc("SetProjectTitle", {P("aProjectTitle", "String")}, Native(&Pr::SetProjectTitle)),
                Proc("SetProjectVersion", {P("aProjectVersion", "String")}, Native(&Pr::SetProjectVersion)),
                Fn("VacuumProject", {}, "Boolean", Native(&Pr::VacuumProject)),
            }});
  // Settings cross as one whole record. To change a single setting, a script reads the record,
  // alters the field and passes everything back; starting from a fresh record would also send the
  // fields it never filled.
  DeclareApiClass(U(), {"TXqvProjectsEx", "TXqvFuncBase", true,
                        {
                            Fn("GetProjectSettings", {}, "TXqvProjectSettings", Native(&TXqvProjectsEx::GetProjectSettings)),
                            Proc("SetProjectSettings", {P("aProjectSettings", "TXqvProjectSettings")},
                                 Native(&TXqvProjectsEx::SetProjectSettings)),
                        }});
  // Adds no members of its own: the accessors with an item id come from the parent. The class
  // still has to exist, as the type of its global and as the parent of the next one.
  DeclareApiClass(U(), {"TXqvProjectsMeta", "TXqvFuncBaseMetaWithId", true, {}});
  // Scripts reach the whole chain from here. GetItemMetaIntValue called on this class is found two
  // levels up, in TXqvFuncBaseMetaWithId, and LockState one level further, in TXqvFuncBase.
  DeclareApiClass(U(), {"TXqvProjectsMetaEx", "TXqvProjectsMeta", true,
                        {
                            Fn("GetProjectDateTimeFormat", {}, "TXqvProjectDateTimeFormat",
                               Native(&TXqvProjectsMetaEx::GetProjectDateTimeFormat)),
                            Proc("SetProjectDateTimeFormat", {P("aDateTimeFormat", "TXqvProjectDateTimeFormat")},
                                 Native(&TXqvProjectsMetaEx::SetProjectDateTimeFormat)),
                        }});
}

// Four globals, each with its own native object. The tests compare whole names, so their order
// doesn't matter even though "XqvProjects" is the beginning of the other three.
TXqvScriptNativeRef TDwsReg_XqvProjects::GlobalObject(const QString& aGlobalName) const {
  if (aGlobalName == u"XqvProjects") return GlobalRef(XqvProjects);
  if (aGlobalName == u"XqvProjectsEx") return GlobalRef(XqvProjectsEx);
  if (aGlobalName == u"XqvProjectsMeta") return GlobalRef(XqvProjectsMeta);
  if (aGlobalName == u"XqvProjectsMetaEx") return GlobalRef(XqvProjectsMetaEx);
  // Reached for a name that belongs to another registration or to none; the empty reference says
  // so.
  return {};
}
