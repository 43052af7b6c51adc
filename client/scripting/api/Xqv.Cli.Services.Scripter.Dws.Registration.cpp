#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"

#include "Xqv.Cli.Services.Scripter.Dws.Api.h"
#include "Xqv.Cli.Services.Scripter.Dws.System.h"
#include "Xqv.Services.DebugLogging.h"

#include <QMap>

#include <algorithm>
#include <type_traits>

namespace {
constexpr const char* kUnitSystem = "XqvSystem";
constexpr const char* kUnitApi = "XqvApi";
constexpr const char* kUnitBuiltins = "XqvBuiltins";
}  // namespace

const std::vector<TXqvDwsApiGlobal>& XqvDwsApiGlobals() {
  using A = TXqvDwsApiArea;
  static const std::vector<TXqvDwsApiGlobal> g{
      {"XqvBuilds", "TXqvBuilds", A::Builds},
      {"XqvBuildsEx", "TXqvBuildsEx", A::Builds},
      {"XqvBuildsMeta", "TXqvBuildsMeta", A::Builds},
      {"XqvBuildsMetaEx", "TXqvBuildsMetaEx", A::Builds},
      {"XqvBuildsActions", "TXqvBuildsActions", A::Builds},
      {"XqvBuildsLibraryOverrides", "TXqvBuildsLibraryOverrides", A::Builds},
      {"XqvBuildsStatus", "TXqvBuildsStatus", A::Builds},
      {"XqvBuildsStatusEx", "TXqvBuildsStatusEx", A::Builds},
      {"XqvBuildsStyles", "TXqvBuildsStyles", A::Builds},
      {"XqvBuildsTags", "TXqvBuildsTags", A::Builds},
      {"XqvBuildsTagsEx", "TXqvBuildsTagsEx", A::Builds},
      {"XqvDebug", "TXqvDebug", A::Debug},
      {"XqvDictionaries", "TXqvDictionaries", A::Dictionaries},
      {"XqvEditor", "TXqvEditor", A::Editor},
      {"XqvEditorHelper", "TXqvEditorHelper", A::Editor},
      {"XqvGeneratorInfo", "TXqvGeneratorInfo", A::GeneratorInfo},
      {"XqvJsSearchEngine", "TXqvJsSearchEngine", A::JsSearchEngine},
      {"XqvKeywords", "TXqvKeywords", A::Keywords},
      {"XqvKeywordsMeta", "TXqvKeywordsMeta", A::Topics},
      {"XqvLibraryItems", "TXqvLibraryItems", A::LibraryItems},
      {"XqvLibraryItemsEx", "TXqvLibraryItemsEx", A::LibraryItems},
      {"XqvLibraryItemsCache", "TXqvLibraryItemsCache", A::LibraryItems},
      {"XqvLibraryItemsMeta", "TXqvLibraryItemsMeta", A::LibraryItems},
      {"XqvProjects", "TXqvProjects", A::Projects},
      {"XqvProjectsEx", "TXqvProjectsEx", A::Projects},
      {"XqvProjectsMeta", "TXqvProjectsMeta", A::Projects},
      {"XqvProjectsMetaEx", "TXqvProjectsMetaEx", A::Projects},
      {"XqvSecrets", "TXqvSecrets", A::Secrets},
      {"XqvStatus", "TXqvStatus", A::Status},
      {"XqvTags", "TXqvTags", A::Tags},
      {"XqvTemplates", "TXqvTemplates", A::Templates},
      {"XqvTemplatesEx", "TXqvTemplatesEx", A::Templates},
      {"XqvTopics", "TXqvTopics", A::Topics},
      {"XqvTopicsEx", "TXqvTopicsEx", A::Topics},
      {"XqvTopicsKeywords", "TXqvTopicsKeywords", A::Topics},
      {"XqvTopicsKeywordsEx", "TXqvTopicsKeywordsEx", A::Topics},
      {"XqvTopicsMeta", "TXqvTopicsMeta", A::Topics},
      {"XqvTopicsProperties", "TXqvTopicsProperties", A::Topics},
      {"XqvTopicsTags", "TXqvTopicsTags", A::Topics},
      {"XqvUI", "TXqvUI", A::UI},
      {"XqvUtils", "TXqvUtils", A::Utils},
  };
  return g;
}

// The registrars of the areas come with their script classes; an area
// without one stays out of "XqvApi" (its globals too) until it lands here.
std::unique_ptr<TDwsReg_ObjectExposer> XqvCreateDwsApiRegistrar(TXqvDwsApiArea aArea) {
  switch (aArea) {
    case TXqvDwsApiArea::Functions: return std::make_unique<TDwsReg_Functions>();
    case TXqvDwsApiArea::Base: return std::make_unique<TDwsReg_XqvBase>();
    case TXqvDwsApiArea::Projects: return std::make_unique<TDwsReg_XqvProjects>();
    case TXqvDwsApiArea::Templates: return std::make_unique<TDwsReg_XqvTemplates>();
    case TXqvDwsApiArea::JsSearchEngine: return std::make_unique<TDwsReg_XqvJsSearchEngine>();
    case TXqvDwsApiArea::GeneratorInfo: return std::make_unique<TDwsReg_XqvGeneratorInfo>();
    case TXqvDwsApiArea::Topics: return std::make_unique<TDwsReg_XqvTopics>();
    case TXqvDwsApiArea::Secrets: return std::make_unique<TDwsReg_XqvSecrets>();
    case TXqvDwsApiArea::Utils: return std::make_unique<TDwsReg_XqvUtils>();
    case TXqvDwsApiArea::Builds: return std::make_unique<TDwsReg_XqvBuilds>();
    case TXqvDwsApiArea::Keywords: return std::make_unique<TDwsReg_XqvKeywords>();
    case TXqvDwsApiArea::LibraryItems: return std::make_unique<TDwsReg_XqvLibraryItems>();
    case TXqvDwsApiArea::Status: return std::make_unique<TDwsReg_XqvStatus>();
    case TXqvDwsApiArea::Tags: return std::make_unique<TDwsReg_XqvTags>();
    case TXqvDwsApiArea::UI: return std::make_unique<TDwsReg_XqvUI>();
    case TXqvDwsApiArea::Debug: return std::make_unique<TDwsReg_XqvDebug>();
    case TXqvDwsApiArea::Dictionaries: return std::make_unique<TDwsReg_XqvDictionaries>();
    case TXqvDwsApiArea::Editor: return std::make_unique<TDwsReg_XqvEditor>();
  }
  return nullptr;
}

static TXqvCliServiceScripter_DWS_Registration::TRegistrars ProgramRegistrars() {
  TXqvCliServiceScripter_DWS_Registration::TRegistrars r;
  for (int i = 0; i < XqvDwsApiAreaCount; ++i) r[size_t(i)] = XqvCreateDwsApiRegistrar(TXqvDwsApiArea(i));
  return r;
}

TXqvCliServiceScripter_DWS_Registration::TXqvCliServiceScripter_DWS_Registration()
    : TXqvCliServiceScripter_DWS_Registration(ProgramRegistrars()) {}

TXqvCliServiceScripter_DWS_Registration::TXqvCliServiceScripter_DWS_Registration(TRegistrars aRegistrars)
    : FObject_System(std::make_unique<TDwsReg_System>()), FRegistrars(std::move(aRegistrars)) {}

TXqvCliServiceScripter_DWS_Registration::~TXqvCliServiceScripter_DWS_Registration() {
  // the area registrars from the last back to the first, then the System one
  for (int i = XqvDwsApiAreaCount - 1; i >= 0; --i) FRegistrars[size_t(i)].reset();
  FObject_System.reset();
}

void TXqvCliServiceScripter_DWS_Registration::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

void TXqvCliServiceScripter_DWS_Registration::LogFailure(const QString& aTitle) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle);
}

void TXqvCliServiceScripter_DWS_Registration::RegisterAll(TXqvScriptEngine& aScripter) {
  try {
    DoRegisterGlobal(aScripter);
    DoRegisterSystem(aScripter);
    DoRegisterJsonExtension(aScripter);
    DoRegisterXqvApi(aScripter);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceScripter_DWS_Registration.RegisterAll(OBJECT)"));
    throw;
  }
}

void TXqvCliServiceScripter_DWS_Registration::DoRegisterGlobal(TXqvScriptEngine& aScripter) {
  try {
    // The built-in procedures live in a unit of their own that every script
    // uses implicitly; a second host or a second call declares nothing twice.
    if (aScripter.HasUnit(QString::fromLatin1(kUnitBuiltins))) return;
    TXqvScriptUnit u = aScripter.AddUnit(QString::fromLatin1(kUnitBuiltins));
    u.SetImplicitUse(true);
    TDwsReg_PrintfFunction::Declare(u);
    TDwsReg_PrintfLnFunction::Declare(u);
    TDwsReg_ShowMessageFunction::Declare(u);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceScripter_DWS_Registration.DoRegisterGlobal()"));
    throw;
  }
}

void TXqvCliServiceScripter_DWS_Registration::DoRegisterSystem(TXqvScriptEngine& aScripter) {
  try {
    TXqvScriptUnit u = aScripter.AddUnit(QString::fromLatin1(kUnitSystem));
    u.SetImplicitUse(true);
    FObject_System->RegisterInUnit(u);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceScripter_DWS_Registration.DoRegisterSystem()"));
    throw;
  }
}

void TXqvCliServiceScripter_DWS_Registration::DoRegisterJsonExtension(TXqvScriptEngine& aScripter) {
  try {
    // The engine's JSON module (JSON.Parse, JSON.Stringify, JSONVariant) is
    // part of its runtime library and present in every compile of this
    // engine: nothing to attach.
    (void)aScripter;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceScripter_DWS_Registration.DoRegisterJsonExtension(OBJECT)"));
    throw;
  }
}

void TXqvCliServiceScripter_DWS_Registration::DoRegisterXqvApi(TXqvScriptEngine& aScripter) {
  try {
    TXqvScriptUnit u = aScripter.AddUnit(QString::fromLatin1(kUnitApi));
    u.SetImplicitUse(true);
    u.AddDependency(QString::fromLatin1(kUnitSystem));
    for (auto& r : FRegistrars)
      if (r) r->RegisterInUnit(u);
    // The globals of the areas present, in their fixed order; each is read
    // afresh at every compile.
    for (const TXqvDwsApiGlobal& g : XqvDwsApiGlobals()) {
      if (!FRegistrars[size_t(g.Area)]) continue;
      u.AddGlobalObject(QString::fromLatin1(g.Name), QString::fromLatin1(g.ClassName),
                        [this, &g] { return DoOnAfterInitUnitTable_XqvApi(g); });
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceScripter_DWS_Registration.DoRegisterXqvApi()"));
    throw;
  }
}

TXqvScriptNativeRef TXqvCliServiceScripter_DWS_Registration::DoOnAfterInitUnitTable_XqvApi(const TXqvDwsApiGlobal& aGlobal) {
  try {
    if (aGlobal.Area == TXqvDwsApiArea::GeneratorInfo)
      return FReader_GeneratorInfo ? FReader_GeneratorInfo() : TXqvScriptNativeRef();
    const auto& r = FRegistrars[size_t(aGlobal.Area)];
    return r ? r->GlobalObject(QString::fromLatin1(aGlobal.Name)) : TXqvScriptNativeRef();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvCliServiceScripter_DWS_Registration.DoOnAfterInitUnitTable_XqvApi(OBJECT)"));
    throw;
  }
}

void TXqvCliServiceScripter_DWS_Registration::SetVariableAddress_GeneratorInfo(const void* anAddress,
                                                                              TXqvScriptGlobalReader aReader) {
  FAddress_GeneratorInfo = anAddress;
  FReader_GeneratorInfo = std::move(aReader);
}

void RegisterServiceScripterDwsRegistration(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceScripter_Registration, TXqvCliServiceScripter_DWS_Registration>();
}

// Array exposers ---------------------------------------------------------------------------------------

namespace xqv::script {

QString ScriptTypeOf(const TXqvRttiType& aType) {
  switch (aType.Kind) {
    case TXqvTypeKind::Char:
    case TXqvTypeKind::WChar:
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString:
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString:
      return QStringLiteral("String");
    case TXqvTypeKind::Integer:
    case TXqvTypeKind::Int64:
      return QStringLiteral("Integer");
    case TXqvTypeKind::Float:
      return QStringLiteral("Float");
    case TXqvTypeKind::Record:
    case TXqvTypeKind::MRecord:
      return aType.Name;
    case TXqvTypeKind::DynArray: {
      const TXqvRttiType* e = aType.ElementType;
      if (!e) return QStringLiteral("Variant");
      if (e->Kind == TXqvTypeKind::Record || e->Kind == TXqvTypeKind::MRecord) return e->Name + QStringLiteral("Array");
      QString et = ScriptTypeOf(*e);
      if (et == u"String") return QStringLiteral("TStringDynArray");
      if (et == u"Integer") return QStringLiteral("TXqvIntegerArray");
      return QStringLiteral("Variant");
    }
    default:
      return QStringLiteral("Variant");
  }
}

QVariant ScriptValueOf(const TXqvValue& aValue) {
  const TXqvRttiType* t = aValue.Type;
  if (!t) return {};
  switch (t->Kind) {
    case TXqvTypeKind::Char:
    case TXqvTypeKind::WChar:
      return QString(QChar(char16_t(aValue.Ordinal)));
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString:
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString:
      return aValue.Text;
    case TXqvTypeKind::Integer:
    case TXqvTypeKind::Int64:
      return qint64(aValue.Ordinal);
    case TXqvTypeKind::Float:
      return aValue.Float;
    case TXqvTypeKind::Enumeration:
      if (t->IsBoolean) return aValue.Ordinal != 0;
      return qint64(aValue.Ordinal);
    case TXqvTypeKind::Variant:
      return aValue.Variant;
    case TXqvTypeKind::Record:
    case TXqvTypeKind::MRecord: {
      QVariantMap m;
      if (!aValue.Record) return m;
      for (const TXqvRttiMember* f : t->GetFields()) m.insert(f->Name, ScriptValueOf(f->GetValue(aValue.Record.get())));
      return m;
    }
    case TXqvTypeKind::DynArray:
    case TXqvTypeKind::Array: {
      QVariantList l;
      for (const TXqvValue& e : aValue.Items) l << ScriptValueOf(e);
      return l;
    }
    default:
      return {};
  }
}

namespace {
// Which native field fills each field of a script record: the one that a
// lookup of the script field's name in ScriptValueOf's map finds (the map
// holds the last native field of a name; the first key in the map's order
// that equals the name without letter case wins). Kept per thread for the
// last record type and script field names asked, which is what a loop over
// one list call asks again and again.
using TFieldWrite = void (*)(TXqvScriptRecordWriter&, int, const void*);
struct TRecordFieldMap {
  const TXqvRttiType* Type = nullptr;
  std::vector<QString> Names;
  std::vector<const TXqvRttiMember*> Fields;  // per script field; nullptr: none
  std::vector<TFieldWrite> Writes;  // per script field, when the type has typed readers
  bool Usable = false;  // every native field readable
};

// Typed readers for the record that results copy most (the topic lists, one
// record per topic): they write what the reflection's getters give, without
// a reflected value per field. Used only while their names are the reflected
// fields' names, in order.
struct TFieldReader {
  const char* Name;
  TFieldWrite Write;
};
template <auto M>
void WriteMember(TXqvScriptRecordWriter& w, int i, const void* p) {
  const auto& v = static_cast<const TXqvTopicsInfo*>(p)->*M;
  if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) w.SetString(i, v);
  else w.SetInteger(i, qint64(v));
}
const std::vector<TFieldReader>* TypedReaders(const TXqvRttiType& aType) {
  using T = TXqvTopicsInfo;
  static const std::vector<TFieldReader> topics{
      {"Id", &WriteMember<&T::Id>},           {"Caption", &WriteMember<&T::Caption>},
      {"HelpId", &WriteMember<&T::HelpId>},   {"HelpContext", &WriteMember<&T::HelpContext>},
      {"Kind", &WriteMember<&T::Kind>},       {"Order", &WriteMember<&T::Order>},
      {"Visibility", &WriteMember<&T::Visibility>}, {"ParentId", &WriteMember<&T::ParentId>}};
  static_assert(std::is_same_v<decltype(T::HelpContext), int> && std::is_same_v<decltype(T::Kind), int> &&
                std::is_same_v<decltype(T::Order), int> && std::is_same_v<decltype(T::Visibility), int>);
  return &aType == &T::StaticRtti() ? &topics : nullptr;
}

const TRecordFieldMap& FieldMapFor(const TXqvRttiType& aType, const TXqvScriptRecordWriter& w) {
  thread_local TRecordFieldMap cache;
  const int n = w.FieldCount();
  bool same = cache.Type == &aType && int(cache.Names.size()) == n;
  for (int i = 0; same && i < n; ++i) same = cache.Names[size_t(i)] == w.FieldName(i);
  if (same) return cache;
  cache = TRecordFieldMap();
  QMap<QString, const TXqvRttiMember*> byName;
  bool usable = true;
  const std::vector<const TXqvRttiMember*> fields = aType.GetFields();
  for (const TXqvRttiMember* f : fields) {
    byName.insert(f->Name, f);
    if (!f->Getter) usable = false;
  }
  const std::vector<TFieldReader>* readers = TypedReaders(aType);
  if (readers && readers->size() == fields.size()) {
    for (size_t i = 0; readers && i < fields.size(); ++i)
      if (fields[i]->Name != QLatin1String((*readers)[i].Name)) readers = nullptr;
  } else {
    readers = nullptr;
  }
  for (int i = 0; i < n; ++i) {
    const QString& name = w.FieldName(i);
    const TXqvRttiMember* found = nullptr;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
      if (it.key().size() == name.size() && (it.key() == name || it.key().compare(name, Qt::CaseInsensitive) == 0)) {
        found = it.value();
        break;
      }
    cache.Names.push_back(name);
    cache.Fields.push_back(found);
    if (readers) {
      const auto at = std::find(fields.begin(), fields.end(), found);
      cache.Writes.push_back(found ? (*readers)[size_t(at - fields.begin())].Write : nullptr);
    }
  }
  cache.Type = &aType;
  cache.Usable = usable;
  return cache;
}

// One native field's value into a script field, as ScriptValueOf gives it.
void WriteField(TXqvScriptRecordWriter& w, int i, const TXqvValue& v) {
  const TXqvRttiType* t = v.Type;
  if (!t) {
    w.SetVariant(i, QVariant());
    return;
  }
  switch (t->Kind) {
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString:
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString:
      w.SetString(i, v.Text);
      return;
    case TXqvTypeKind::Integer:
    case TXqvTypeKind::Int64:
      w.SetInteger(i, qint64(v.Ordinal));
      return;
    case TXqvTypeKind::Float:
      w.SetFloat(i, v.Float);
      return;
    case TXqvTypeKind::Enumeration:
      if (t->IsBoolean) w.SetBoolean(i, v.Ordinal != 0);
      else w.SetInteger(i, qint64(v.Ordinal));
      return;
    default:
      w.SetVariant(i, ScriptValueOf(v));
      return;
  }
}
}  // namespace

bool SetRecordsResult(TXqvScriptCallInfo& c, const TXqvRttiType& aType, qsizetype aCount,
                      const std::function<const void*(qsizetype)>& aRow) {
  const TRecordFieldMap* map = nullptr;
  // A topic list's rows are plain values read by their members: the records
  // of a long list can be filled on several threads (the field map is made
  // on the first record, before any other is filled).
  const bool anywhere = TypedReaders(aType) != nullptr;
  return c.SetResultRecords(aCount, [&](qsizetype aIndex, TXqvScriptRecordWriter& w) {
    if (!map) map = &FieldMapFor(aType, w);
    const void* row = aRow(aIndex);
    // a native field that cannot be read fails the record as ScriptValueOf
    // fails it (every field is read there, in order)
    if (!map->Usable)
      for (const TXqvRttiMember* f : aType.GetFields()) f->GetValue(row);
    if (!map->Writes.empty()) {
      for (int i = 0, n = int(map->Writes.size()); i < n; ++i)
        if (TFieldWrite write = map->Writes[size_t(i)]) write(w, i, row);
      return;
    }
    for (int i = 0, n = int(map->Fields.size()); i < n; ++i)
      if (const TXqvRttiMember* f = map->Fields[size_t(i)]) WriteField(w, i, f->GetValue(row));
  }, anywhere);
}

TXqvValue NativeValueOf(const QVariant& aValue, const TXqvRttiType& aType) {
  TXqvValue v;
  v.Type = &aType;
  switch (aType.Kind) {
    case TXqvTypeKind::Char:
    case TXqvTypeKind::WChar: {
      const QString s = aValue.toString();
      v.Ordinal = s.isEmpty() ? 0 : s.at(0).unicode();
      break;
    }
    case TXqvTypeKind::String:
    case TXqvTypeKind::LString:
    case TXqvTypeKind::WString:
    case TXqvTypeKind::UString:
      v.Text = aValue.toString();
      break;
    case TXqvTypeKind::Integer:
    case TXqvTypeKind::Int64:
    case TXqvTypeKind::Set:
      v.Ordinal = aValue.toLongLong();
      break;
    case TXqvTypeKind::Enumeration:
      if (aType.IsBoolean) v.Ordinal = aValue.toBool() ? 1 : 0;
      else v.Ordinal = aValue.toLongLong();
      break;
    case TXqvTypeKind::Float:
      v.Float = aValue.toDouble();
      break;
    case TXqvTypeKind::Variant:
      v.Variant = aValue;
      break;
    case TXqvTypeKind::Record:
    case TXqvTypeKind::MRecord: {
      if (!aType.NewRecord) break;
      v.Record = aType.NewRecord();
      const QVariantMap m = aValue.toMap();
      for (const TXqvRttiMember* f : aType.GetFields()) {
        if (!f->Setter || !f->Type) continue;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
          if (it.key().compare(f->Name, Qt::CaseInsensitive) == 0) {
            f->SetValue(v.Record.get(), NativeValueOf(it.value(), *f->Type));
            break;
          }
      }
      break;
    }
    case TXqvTypeKind::DynArray:
    case TXqvTypeKind::Array:
      if (aType.ElementType)
        for (const QVariant& e : aValue.toList()) v.Items.push_back(NativeValueOf(e, *aType.ElementType));
      break;
    default:
      break;
  }
  return v;
}

void DeclareRecord(TXqvScriptUnit& aUnit, const TXqvRttiType& aType) {
  QList<std::pair<QString, QString>> fields;
  for (const TXqvRttiMember* f : aType.GetFields()) {
    const bool ofItself = f->Type && f->Type->Kind == TXqvTypeKind::DynArray && f->Type->ElementType == &aType;
    fields.append({f->Name, ofItself ? QStringLiteral("array of ") + aType.Name : ScriptTypeOf(*f->Type)});
  }
  aUnit.AddRecord(aType.Name, fields);
}

}  // namespace xqv::script
