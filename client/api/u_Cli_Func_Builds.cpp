#include "u_Cli_Func_Builds.h"

#include <QBuffer>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Templates.h"

TXqvBuilds* XqvBuilds = nullptr;
TXqvBuildsEx* XqvBuildsEx = nullptr;

namespace {

const QString kId = QStringLiteral("idbuilds");
const QString kOrder = QStringLiteral("order");

}  // namespace

QString XqvAsOnePathComponent(const QString& aName) {
  QString s = aName;
  s.remove(QLatin1Char('/'));
  s.remove(QLatin1Char('\\'));
  s = s.trimmed();
  int dots = 0;
  while (dots < s.size() && s[dots] == QLatin1Char('.')) ++dots;
  return s.mid(dots).trimmed();
}

// Every build has a name to read: an unnamed one answers its default name.
bool XqvBuildExists(const QString& aBuildId) { return XqvBuilds && !XqvBuilds->GetBuildName(aBuildId).isEmpty(); }

// --- TXqvBuilds -------------------------------------------------------------------

IAdvancedBuilds& TXqvBuilds::Typed() const {
  if (IAdvancedBuilds* typed = XqvAdvanced<IAdvancedBuilds>(*FDataTable)) return *typed;
  // A table without the client rules (isolated use) still reads names by
  // the same rule.
  static TBizBuildsClientRules plain;
  return plain;
}

bool TXqvBuilds::LocateBuild(const QString& aBuildId) {
  FDataTable->SetFiltered(false);
  return !aBuildId.isEmpty() && FDataTable->Locate(kId, {aBuildId});
}

void TXqvBuilds::SortByOrder() {
  FDataTable->SetFiltered(false);
  FDataTable->Sort({kOrder}, {TXqvSortDirection::sdAscending});
}

QStringList TXqvBuilds::IdsInOrder() {
  SortByOrder();
  QStringList ids;
  ids.reserve(FDataTable->RecordCount());
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) ids << Typed().Get_idbuilds(*FDataTable);
  return ids;
}

TXqvBuildInfo TXqvBuilds::CurrentInfo() const {
  const TXqvMemDataTable& t = *FDataTable;
  const IAdvancedBuilds& b = Typed();
  TXqvBuildInfo i;
  i.Id = b.Get_idbuilds(t);
  i.Kind = b.Get_kind(t);
  i.Name = b.Get_name(t);
  i.Enabled = b.Get_enabled(t) != 0;
  i.Order = b.Get_order(t);
  i.Output = b.Get_output(t);
  i.Template = b.Get_template(t);
  return i;
}

template <class F>
void TXqvBuilds::WriteBuild(const QString& aBuildId, F&& aWrite) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateBuild(aBuildId)) return;
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { aWrite(Typed(), *FDataTable); });
}

QString TXqvBuilds::CreateBuild() {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return {};
    const QString id = NewCompactId(32);
    FDataTable->Append();
    XqvPostOrCancel(*FDataTable, [&] {
      Typed().Set_idbuilds(*FDataTable, id);
      Typed().Set_name(*FDataTable, XqvTr("New build"));
    });
    MoveBuildLast(id);
    return id;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.CreateBuild"));
    throw;
  }
}

void TXqvBuilds::DeleteBuild(const QString& aBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (guard.Saved() && LocateBuild(aBuildId)) FDataTable->Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.DeleteBuild(\"%s\")"), {aBuildId});
    throw;
  }
}

void TXqvBuilds::DeleteAllBuilds() {
  try {
    DeleteWhere(QString());  // no filter: every row
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.DeleteAllBuilds"));
    throw;
  }
}

bool TXqvBuilds::GetBuildEnabled(const QString& aBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateBuild(aBuildId)) return true;
    return Typed().Get_enabled(*FDataTable) != 0;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildEnabled(\"%s\")"), {aBuildId});
    throw;
  }
}

#define XQV_BUILDS_TEXT_GETTER(aMethod, aColumn)                                  \
  QString TXqvBuilds::aMethod(const QString& aBuildId) {                          \
    try {                                                                         \
      TXqvFuncStateGuard guard(*this);                                            \
      if (!guard.Saved() || !LocateBuild(aBuildId)) return {};                    \
      return Typed().Get_##aColumn(*FDataTable);                                  \
    } catch (...) {                                                               \
      LogFailure(QStringLiteral("TXqvBuilds." #aMethod "(\"%s\")"), {aBuildId}); \
      throw;                                                                      \
    }                                                                             \
  }
XQV_BUILDS_TEXT_GETTER(GetBuildKind, kind)
XQV_BUILDS_TEXT_GETTER(GetBuildName, name)
XQV_BUILDS_TEXT_GETTER(GetBuildOutput, output)
XQV_BUILDS_TEXT_GETTER(GetBuildTemplate, template)
#undef XQV_BUILDS_TEXT_GETTER

int TXqvBuilds::GetBuildOrder(const QString& aBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateBuild(aBuildId)) return 0;
    return Typed().Get_order(*FDataTable);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildOrder(\"%s\")"), {aBuildId});
    throw;
  }
}

TXqvBuildInfoArray TXqvBuilds::GetBuildList() {
  try {
    TXqvBuildInfoArray r;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return r;
    SortByOrder();
    r.reserve(FDataTable->RecordCount());
    for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) r << CurrentInfo();
    return r;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildList"));
    throw;
  }
}

QString TXqvBuilds::GetBuildFirst() {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return {};
    const QStringList ids = IdsInOrder();
    return ids.isEmpty() ? QString() : ids.first();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildFirst"));
    throw;
  }
}

QString TXqvBuilds::GetBuildLast() {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return {};
    const QStringList ids = IdsInOrder();
    return ids.isEmpty() ? QString() : ids.last();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildLast"));
    throw;
  }
}

QString TXqvBuilds::GetBuildFirstOfKind(const QString& aBuildKind) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return {};
    SortByOrder();
    for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next())
      if (Typed().Get_kind(*FDataTable).compare(aBuildKind, Qt::CaseInsensitive) == 0)
        return Typed().Get_idbuilds(*FDataTable);
    return {};
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildFirstOfKind(\"%s\")"), {aBuildKind});
    throw;
  }
}

QString TXqvBuilds::NeighbourOf(const QString& aBuildId, int aStep) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return {};
  const QStringList ids = IdsInOrder();
  const qsizetype i = ids.indexOf(aBuildId);
  if (i < 0 || i + aStep < 0 || i + aStep >= ids.size()) return {};
  return ids[i + aStep];
}

QString TXqvBuilds::GetBuildNext(const QString& aBuildId) {
  try {
    return NeighbourOf(aBuildId, 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildNext(\"%s\")"), {aBuildId});
    throw;
  }
}

QString TXqvBuilds::GetBuildPrevious(const QString& aBuildId) {
  try {
    return NeighbourOf(aBuildId, -1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildPrevious(\"%s\")"), {aBuildId});
    throw;
  }
}

QString TXqvBuilds::GetBuildWithName(const QString& aBuildName) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return {};
    FDataTable->SetFiltered(false);
    for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next())
      if (XqvSameTextAscii(Typed().Get_name(*FDataTable), aBuildName)) return Typed().Get_idbuilds(*FDataTable);
    return {};
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.GetBuildWithName(\"%s\")"), {aBuildName});
    throw;
  }
}

void TXqvBuilds::MoveBuildAfter(const QString& aBuildId, const QString& aAfterBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || aBuildId == aAfterBuildId) return;
    const QStringList ids = IdsInOrder();
    const qsizetype ref = ids.indexOf(aAfterBuildId);
    if (ref < 0 || !ids.contains(aBuildId)) return;
    const int r = GetBuildOrder(aAfterBuildId);
    int next = r + 2;
    for (qsizetype i = ref + 1; i < ids.size(); ++i) _SetBuildOrder(ids[i], next++);
    _SetBuildOrder(aBuildId, r + 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.MoveBuildAfter(\"%s\", \"%s\")"), {aBuildId, aAfterBuildId});
    throw;
  }
}

void TXqvBuilds::MoveBuildBefore(const QString& aBuildId, const QString& aBeforeBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || aBuildId == aBeforeBuildId) return;
    const QStringList ids = IdsInOrder();
    const qsizetype ref = ids.indexOf(aBeforeBuildId);
    if (ref < 0 || !ids.contains(aBuildId)) return;
    const int r = GetBuildOrder(aBeforeBuildId);
    int next = r + 1;
    for (qsizetype i = ref; i < ids.size(); ++i) _SetBuildOrder(ids[i], next++);
    _SetBuildOrder(aBuildId, r);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.MoveBuildBefore(\"%s\", \"%s\")"), {aBuildId, aBeforeBuildId});
    throw;
  }
}

void TXqvBuilds::MoveBuildFirst(const QString& aBuildId) {
  try {
    const QString first = GetBuildFirst();
    if (first == aBuildId) return;
    if (first.isEmpty())
      _SetBuildOrder(aBuildId, 0);
    else
      MoveBuildBefore(aBuildId, first);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.MoveBuildFirst(\"%s\")"), {aBuildId});
    throw;
  }
}

void TXqvBuilds::MoveBuildLast(const QString& aBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateBuild(aBuildId)) return;
    SortByOrder();
    FDataTable->Last();
    const bool isNull = Typed().IsNull_order(*FDataTable);
    const int last = Typed().Get_order(*FDataTable);
    _SetBuildOrder(aBuildId, isNull ? 0 : last + 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.MoveBuildLast(\"%s\")"), {aBuildId});
    throw;
  }
}

void TXqvBuilds::SetBuildEnabled(const QString& aBuildId, bool aIsEnabled) {
  try {
    WriteBuild(aBuildId, [&](IAdvancedBuilds& b, TXqvMemDataTable& t) { b.Set_enabled(t, aIsEnabled ? -1 : 0); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds.SetBuildEnabled(\"%s\", %s)"),
               {aBuildId, aIsEnabled ? QStringLiteral("True") : QStringLiteral("False")});
    throw;
  }
}

#define XQV_BUILDS_TEXT_SETTER(aMethod, aColumn, anArg)                                                      \
  void TXqvBuilds::aMethod(const QString& aBuildId, const QString& anArg) {                                  \
    try {                                                                                                    \
      WriteBuild(aBuildId, [&](IAdvancedBuilds& b, TXqvMemDataTable& t) { b.Set_##aColumn(t, anArg); });    \
    } catch (...) {                                                                                          \
      LogFailure(QStringLiteral("TXqvBuilds." #aMethod "(\"%s\", \"%s\")"), {aBuildId, anArg});     \
      throw;                                                                                                 \
    }                                                                                                        \
  }
XQV_BUILDS_TEXT_SETTER(SetBuildKind, kind, aBuildKind)
XQV_BUILDS_TEXT_SETTER(SetBuildName, name, aName)
XQV_BUILDS_TEXT_SETTER(SetBuildOutput, output, aOutput)
XQV_BUILDS_TEXT_SETTER(SetBuildTemplate, template, aTemplateName)
#undef XQV_BUILDS_TEXT_SETTER

void TXqvBuilds::_SetBuildOrder(const QString& aBuildId, int anOrder) {
  try {
    WriteBuild(aBuildId, [&](IAdvancedBuilds& b, TXqvMemDataTable& t) { b.Set_order(t, anOrder); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuilds._SetBuildOrder(\"%s\", %d)"), {aBuildId, anOrder});
    throw;
  }
}

// --- TXqvBuildsEx -----------------------------------------------------------------

TXqvBuildsEx::TXqvBuildsEx(TXqvMemDataTable* aDataTable)
    : TXqvFuncBase(aDataTable),
      FOptionsSettings(xqv::di::GlobalContainer().TryResolve<IXqvCliOptionsSettings>()),
      FSvcStrings(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceStrings>()) {}

IXqvCliOptionsSettings& TXqvBuildsEx::Options() {
  if (!FOptionsSettings) FOptionsSettings = xqv::di::GlobalContainer().Resolve<IXqvCliOptionsSettings>();
  return *FOptionsSettings;
}

IXqvCliServiceStrings& TXqvBuildsEx::Strings() {
  if (!FSvcStrings) FSvcStrings = xqv::di::GlobalContainer().Resolve<IXqvCliServiceStrings>();
  return *FSvcStrings;
}

QString TXqvBuildsEx::DuplicateBuild(const QString& aBuildId) {
  if (aBuildId.isEmpty() || !XqvBuildExists(aBuildId)) return {};
  TXqvBuilds& builds = *XqvBuilds;
  const QString name = builds.GetBuildName(aBuildId), kind = builds.GetBuildKind(aBuildId),
                output = builds.GetBuildOutput(aBuildId), templateName = builds.GetBuildTemplate(aBuildId);
  const bool enabled = builds.GetBuildEnabled(aBuildId);
  const QString id = builds.CreateBuild();
  if (id.isEmpty()) return {};
  builds.SetBuildName(id, name);
  builds.SetBuildKind(id, kind);
  builds.SetBuildEnabled(id, enabled);
  builds.SetBuildOutput(id, output);
  builds.SetBuildTemplate(id, templateName);
  if (XqvBuildsActions) XqvBuildsActions->CopyBuildActionsToBuild(aBuildId, id);
  if (TXqvBuildsLibraryOverrides* overrides = XqvBuildsLibraryOverrides) {
    for (const TXqvBuildLibraryOverrideInfo& o : overrides->GetBuildLibraryOverrideInfoListForBuild(aBuildId)) {
      overrides->SetBuildLibraryOverrideInfo(id, o.idLibraryItem, o.isEnabled, o.Properties);
      // Empty contents are not copied: the copy reads as empty all the same.
      if (const auto content = overrides->GetBuildLibraryOverrideContent(aBuildId, o.idLibraryItem);
          content && content->size() > 0)
        overrides->SetBuildLibraryOverrideContent(id, o.idLibraryItem, content.get());
      if (const auto source = overrides->GetBuildLibraryOverrideSource(aBuildId, o.idLibraryItem);
          source && source->size() > 0)
        overrides->SetBuildLibraryOverrideSource(id, o.idLibraryItem, source.get());
    }
  }
  if (XqvBuildsMeta) XqvBuildsMeta->DuplicateAllKeysToItemId(aBuildId, id);
  if (XqvBuildsStatus)
    for (const QString& status : XqvBuildsStatus->GetStatusAssociatedWithBuild(aBuildId))
      XqvBuildsStatus->AssociateBuildWithStatus(id, status);
  if (XqvBuildsStyles) XqvBuildsStyles->CopyBuildStylesToBuild(aBuildId, id);
  if (XqvBuildsTags)
    for (const QString& tag : XqvBuildsTags->GetTagsAssociatedWithBuild(aBuildId))
      XqvBuildsTags->AssociateBuildWithTag(id, tag);
  return id;
}

TXqvBuildInfoArray TXqvBuildsEx::GetBuildListFilteredByName(const QStringList& aOnlyBuildsNamed,
                                                            const QStringList& aExceptBuildsNamed) {
  if (!XqvBuilds) return {};
  auto named = [](const QStringList& aNames, const QString& aName) {
    for (const QString& n : aNames)
      if (XqvSameTextAscii(n, aName)) return true;
    return false;
  };
  TXqvBuildInfoArray r;
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) {
    if (!aOnlyBuildsNamed.isEmpty() && !named(aOnlyBuildsNamed, b.Name)) continue;
    if (!aExceptBuildsNamed.isEmpty() && named(aExceptBuildsNamed, b.Name)) continue;
    r << b;
  }
  return r;
}

QString TXqvBuildsEx::GetBuildTemplateOrDefault(const QString& aBuildId) {
  if (!XqvBuilds) return {};
  const QString name = XqvBuilds->GetBuildTemplate(aBuildId);
  if (!name.isEmpty()) return name;
  const QString kind = XqvBuilds->GetBuildKind(aBuildId);
  if (kind.isEmpty() || !XqvTemplates) return {};
  return XqvTemplates->GetDefaultTemplateFor(kind).name;
}

QString TXqvBuildsEx::GetValidBuildOutput(const QString& aBuildId, const QString& aBuildOutput) {
  const QString given = aBuildOutput.trimmed();
  if (!given.isEmpty()) return given;
  const QString kind = XqvBuilds ? XqvBuilds->GetBuildKind(aBuildId) : QString();
  QString folder = XqvAsOnePathComponent(XqvBuilds ? XqvBuilds->GetBuildName(aBuildId) : QString());
  if (folder.isEmpty()) folder = XqvAsOnePathComponent(kind);
  const QString title = XqvProjects ? XqvProjects->GetProjectTitle().trimmed() : QString();
  const QString file = Strings().FilterAlphaNumericString(title, true, true, true);
  const QString extension =
      XqvTemplates ? XqvTemplates->GetTemplateFromName(GetBuildTemplateOrDefault(aBuildId), kind).extension : QString();
  QString path = Options().GetOutputUserPath();
  if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  if (!folder.isEmpty()) path += folder + QLatin1Char('/');
  return path + file + QLatin1Char('.') + extension;
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvBuildInfo::StaticRtti() {
  using T = TXqvBuildInfo;
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_Builds.TXqvBuildInfo"))
                                     .Field(QStringLiteral("Id"), &T::Id)
                                     .Field(QStringLiteral("Kind"), &T::Kind)
                                     .Field(QStringLiteral("Name"), &T::Name)
                                     .Field(QStringLiteral("Enabled"), &T::Enabled)
                                     .Field(QStringLiteral("Order"), &T::Order)
                                     .Field(QStringLiteral("Output"), &T::Output)
                                     .Field(QStringLiteral("Template"), &T::Template)
                                     .Build();
  return t;
}
