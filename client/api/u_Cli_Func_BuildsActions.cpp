#include "u_Cli_Func_BuildsActions.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Builds.h"

TXqvBuildsActions* XqvBuildsActions = nullptr;

namespace {
const QString kId = QStringLiteral("idaction");
const QString kBuild = QStringLiteral("idbuild");
const QString kOrder = QStringLiteral("order");
}  // namespace

IAdvancedBuildsActions& TXqvBuildsActions::Typed() const {
  if (IAdvancedBuildsActions* typed = XqvAdvanced<IAdvancedBuildsActions>(*FDataTable)) return *typed;
  static TBizBuildsActionsClientRules plain;  // a table without the client rules
  return plain;
}

bool TXqvBuildsActions::LocateAction(const QString& aBuildActionId) {
  FDataTable->SetFiltered(false);
  return !aBuildActionId.isEmpty() && FDataTable->Locate(kId, {aBuildActionId});
}

void TXqvBuildsActions::SelectActions(const QString& aBuildId, bool doIncludePre, bool doIncludePost) {
  QString filter = XqvFilterEquals(kBuild, aBuildId);
  if (!doIncludePre) filter += QStringLiteral(" AND (kind IS NULL OR kind <> 0)");
  if (!doIncludePost) filter += QStringLiteral(" AND (kind IS NULL OR kind <> 1)");
  FDataTable->SetFilter(filter);
  FDataTable->SetFiltered(true);
  FDataTable->Sort({kOrder}, {TXqvSortDirection::sdAscending});
}

QStringList TXqvBuildsActions::SelectedIds() {
  QStringList ids;
  ids.reserve(FDataTable->RecordCount());
  for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) ids << Typed().Get_idaction(*FDataTable);
  return ids;
}

TXqvBuildActionInstanceInfo TXqvBuildsActions::CurrentInfo() const {
  const TXqvMemDataTable& t = *FDataTable;
  const IAdvancedBuildsActions& a = Typed();
  TXqvBuildActionInstanceInfo i;
  i.id = a.Get_idaction(t);
  i.name = a.Get_name(t);
  i.description = a.Get_description(t);
  i.actiontype = a.Get_actiontype(t);
  i.content = a.Get_content(t);
  i.kind = a.Get_kind(t);
  i.enabled = a.Get_enabled(t) != 0;
  i.order = a.Get_order(t);
  return i;
}

template <class F>
void TXqvBuildsActions::WriteAction(const QString& aBuildActionId, F&& aWrite) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAction(aBuildActionId)) return;
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { aWrite(Typed(), *FDataTable); });
}

template <class R, class F>
R TXqvBuildsActions::ReadAction(const QString& aBuildActionId, R aDefault, F&& aRead) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAction(aBuildActionId)) return aDefault;
  return aRead(Typed(), *FDataTable);
}

QString TXqvBuildsActions::CreateBuildAction(const QString& aBuildId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !XqvBuildExists(aBuildId)) return {};
  const QString id = NewCompactId(32);
  FDataTable->Append();
  XqvPostOrCancel(*FDataTable, [&] {
    Typed().Set_idaction(*FDataTable, id);
    Typed().Set_idbuild(*FDataTable, aBuildId);
  });
  MoveBuildActionLast(id);
  return id;
}

void TXqvBuildsActions::DeleteAllBuildActions(const QString& aBuildId) { DeleteWhere(XqvFilterEquals(kBuild, aBuildId)); }

bool TXqvBuildsActions::DeleteBuildAction(const QString& aBuildActionId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAction(aBuildActionId)) return false;
  try {
    FDataTable->Delete();
    return true;
  } catch (...) {
    return false;
  }
}

void TXqvBuildsActions::CopyBuildActionsToBuild(const QString& aSourceBuildId, const QString& aDestBuildId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || aSourceBuildId == aDestBuildId) return;
    DeleteAllBuildActions(aDestBuildId);
    FDataTable->SetFiltered(false);
    if (FDataTable->IsEmpty()) return;
    for (const TXqvBuildActionInstanceInfo& a : GetBuildActionsList(aSourceBuildId, true, true)) {
      const QString id = CreateBuildAction(aDestBuildId);
      if (id.isEmpty()) return;  // no build has the destination id
      WriteAction(id, [&](IAdvancedBuildsActions& w, TXqvMemDataTable& t) {
        w.Set_name(t, a.name);
        w.Set_description(t, a.description);
        w.Set_content(t, a.content);
        w.Set_actiontype(t, a.actiontype);
        w.Set_kind(t, static_cast<qint8>(a.kind));
        w.Set_enabled(t, a.enabled ? -1 : 0);
      });
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.CopyBuildActionsToBuild(\"%s\", \"%s\")"),
               {aSourceBuildId, aDestBuildId});
    throw;
  }
}

TXqvBuildActionInstanceInfo TXqvBuildsActions::GetBuildActionInfo(const QString& aBuildActionId) {
  try {
    return ReadAction(aBuildActionId, TXqvBuildActionInstanceInfo(),
                      [this](IAdvancedBuildsActions&, TXqvMemDataTable&) { return CurrentInfo(); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.GetBuildActionInfo(\"%s\")"), {aBuildActionId});
    throw;
  }
}

TXqvBuildActionInstanceInfoArray TXqvBuildsActions::GetBuildActionsList(const QString& aBuildId,
                                                                        bool doIncludePreBuildActions,
                                                                        bool doIncludePostBuildActions) {
  try {
    TXqvBuildActionInstanceInfoArray r;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return r;
    SelectActions(aBuildId, doIncludePreBuildActions, doIncludePostBuildActions);
    r.reserve(FDataTable->RecordCount());
    for (FDataTable->First(); !FDataTable->Eof(); FDataTable->Next()) r << CurrentInfo();
    return r;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.GetBuildActionsList(\"%s\", %s, %s)"),
               {aBuildId, XqvMetaBoolText(doIncludePreBuildActions), XqvMetaBoolText(doIncludePostBuildActions)});
    throw;
  }
}

// --- moves ------------------------------------------------------------------------

void TXqvBuildsActions::MoveBuildActionUp(const QString& aBuildActionId) {
  try {
    if (aBuildActionId.isEmpty()) return;
    // An id that names no action has no previous action either.
    const int kind = GetBuildActionKind(aBuildActionId);
    const QString previous = GetBuildActionPrevious(aBuildActionId, kind == 0, kind == 1);
    if (!previous.isEmpty()) MoveBuildActionBefore(aBuildActionId, previous);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.MoveBuildActionUp(\"%s\")"), {aBuildActionId});
    throw;
  }
}

void TXqvBuildsActions::MoveBuildActionDown(const QString& aBuildActionId) {
  try {
    if (aBuildActionId.isEmpty()) return;
    const int kind = GetBuildActionKind(aBuildActionId);
    const QString next = GetBuildActionNext(aBuildActionId, kind == 0, kind == 1);
    if (!next.isEmpty()) MoveBuildActionAfter(aBuildActionId, next);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.MoveBuildActionDown(\"%s\")"), {aBuildActionId});
    throw;
  }
}

void TXqvBuildsActions::MoveBuildActionFirst(const QString& aBuildActionId) {
  try {
    const QString build = ReadAction(aBuildActionId, QString(), [](IAdvancedBuildsActions& a, TXqvMemDataTable& t) {
      return a.Get_idbuild(t);
    });
    if (build.isEmpty()) return;
    const QString first = GetBuildActionFirst(build, true, true);
    if (first == aBuildActionId) return;
    if (first.isEmpty())
      _SetBuildActionOrder(aBuildActionId, 0);
    else
      MoveBuildActionBefore(aBuildActionId, first);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.MoveBuildActionFirst(\"%s\")"), {aBuildActionId});
    throw;
  }
}

void TXqvBuildsActions::MoveBuildActionLast(const QString& aBuildActionId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateAction(aBuildActionId)) return;
    SelectActions(Typed().Get_idbuild(*FDataTable), true, true);
    FDataTable->Last();
    const bool isNull = Typed().IsNull_order(*FDataTable);
    const int last = Typed().Get_order(*FDataTable);
    _SetBuildActionOrder(aBuildActionId, isNull ? 0 : last + 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.MoveBuildActionLast(\"%s\")"), {aBuildActionId});
    throw;
  }
}

void TXqvBuildsActions::MoveBuildActionAfter(const QString& aBuildActionId, const QString& aAfterBuildActionId) {
  try {
    if (aBuildActionId == aAfterBuildActionId) return;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateAction(aBuildActionId)) return;
    SelectActions(Typed().Get_idbuild(*FDataTable), true, true);
    const QStringList ids = SelectedIds();
    const qsizetype ref = ids.indexOf(aAfterBuildActionId);
    if (ref < 0) return;
    FDataTable->Locate(kId, {aAfterBuildActionId});
    const int c = Typed().Get_order(*FDataTable);
    int next = c + 2;
    for (qsizetype i = ref + 1; i < ids.size(); ++i) _SetBuildActionOrder(ids[i], next++);
    _SetBuildActionOrder(aBuildActionId, c + 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.MoveBuildActionAfter(\"%s\", \"%s\")"),
               {aBuildActionId, aAfterBuildActionId});
    throw;
  }
}

void TXqvBuildsActions::MoveBuildActionBefore(const QString& aBuildActionId, const QString& aBeforeBuildActionId) {
  try {
    if (aBuildActionId == aBeforeBuildActionId || aBuildActionId.isEmpty() || aBeforeBuildActionId.isEmpty()) return;
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateAction(aBuildActionId)) return;
    SelectActions(Typed().Get_idbuild(*FDataTable), true, true);
    const QStringList ids = SelectedIds();
    const qsizetype ref = ids.indexOf(aBeforeBuildActionId);
    if (ref < 0) return;
    FDataTable->Locate(kId, {aBeforeBuildActionId});
    const int a = Typed().Get_order(*FDataTable);
    int next = a + 1;
    for (qsizetype i = ref; i < ids.size(); ++i) _SetBuildActionOrder(ids[i], next++);
    _SetBuildActionOrder(aBuildActionId, a);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.MoveBuildActionBefore(\"%s\", \"%s\")"),
               {aBuildActionId, aBeforeBuildActionId});
    throw;
  }
}

// --- walks ------------------------------------------------------------------------

QString TXqvBuildsActions::GetBuildActionFirst(const QString& aBuildId, bool doIncludePreBuildActions,
                                               bool doIncludePostBuildActions) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return {};
    SelectActions(aBuildId, doIncludePreBuildActions, doIncludePostBuildActions);
    FDataTable->First();
    return FDataTable->Eof() ? QString() : Typed().Get_idaction(*FDataTable);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.GetBuildActionFirst(\"%s\", %s, %s)"),
               {aBuildId, XqvMetaBoolText(doIncludePreBuildActions), XqvMetaBoolText(doIncludePostBuildActions)});
    throw;
  }
}

QString TXqvBuildsActions::Neighbour(const QString& aBuildActionId, bool doIncludePre, bool doIncludePost,
                                     int aStep) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAction(aBuildActionId)) return {};
  SelectActions(Typed().Get_idbuild(*FDataTable), doIncludePre, doIncludePost);
  const QStringList ids = SelectedIds();
  const qsizetype i = ids.indexOf(aBuildActionId);
  if (i < 0 || i + aStep < 0 || i + aStep >= ids.size()) return {};
  return ids[i + aStep];
}

QString TXqvBuildsActions::GetBuildActionNext(const QString& aBuildActionId, bool doIncludePreBuildActions,
                                              bool doIncludePostBuildActions) {
  try {
    return Neighbour(aBuildActionId, doIncludePreBuildActions, doIncludePostBuildActions, 1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.GetBuildActionNext(\"%s\", %s, %s)"),
               {aBuildActionId, XqvMetaBoolText(doIncludePreBuildActions), XqvMetaBoolText(doIncludePostBuildActions)});
    throw;
  }
}

QString TXqvBuildsActions::GetBuildActionPrevious(const QString& aBuildActionId, bool doIncludePreBuildActions,
                                                  bool doIncludePostBuildActions) {
  try {
    return Neighbour(aBuildActionId, doIncludePreBuildActions, doIncludePostBuildActions, -1);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.GetBuildActionPrevious(\"%s\", %s, %s)"),
               {aBuildActionId, XqvMetaBoolText(doIncludePreBuildActions), XqvMetaBoolText(doIncludePostBuildActions)});
    throw;
  }
}

// --- fields -----------------------------------------------------------------------

#define XQV_ACTIONS_TEXT_GETTER(aMethod, aColumn)                                                                   \
  QString TXqvBuildsActions::aMethod(const QString& aBuildActionId) {                                               \
    return ReadAction(aBuildActionId, QString(),                                                                    \
                      [](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { return a.Get_##aColumn(t); });           \
  }
XQV_ACTIONS_TEXT_GETTER(GetBuildActionName, name)
XQV_ACTIONS_TEXT_GETTER(GetBuildActionDescription, description)
XQV_ACTIONS_TEXT_GETTER(GetBuildActionContent, content)
XQV_ACTIONS_TEXT_GETTER(GetBuildActionActionType, actiontype)
#undef XQV_ACTIONS_TEXT_GETTER

int TXqvBuildsActions::GetBuildActionKind(const QString& aBuildActionId) {
  return ReadAction(aBuildActionId, 1, [](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { return a.Get_kind(t); });
}

bool TXqvBuildsActions::GetBuildActionEnabled(const QString& aBuildActionId) {
  return ReadAction(aBuildActionId, true,
                    [](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { return a.Get_enabled(t) != 0; });
}

int TXqvBuildsActions::GetBuildActionOrder(const QString& aBuildActionId) {
  return ReadAction(aBuildActionId, 0, [](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { return a.Get_order(t); });
}

#define XQV_ACTIONS_TEXT_SETTER(aMethod, aColumn, anArg, aTraceArg)                                                 \
  void TXqvBuildsActions::aMethod(const QString& aBuildActionId, const QString& anArg) {                           \
    try {                                                                                                           \
      WriteAction(aBuildActionId, [&](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { a.Set_##aColumn(t, anArg); }); \
    } catch (...) {                                                                                                 \
      LogFailure(QStringLiteral("TXqvBuildsActions." #aMethod "(\"%s\", " aTraceArg ")"), {aBuildActionId, anArg}); \
      throw;                                                                                                        \
    }                                                                                                               \
  }
XQV_ACTIONS_TEXT_SETTER(SetBuildActionName, name, aBuildActionName, "\"%s\"")
XQV_ACTIONS_TEXT_SETTER(SetBuildActionDescription, description, aBuildActionDescription, "\"%s\"")
XQV_ACTIONS_TEXT_SETTER(SetBuildActionActionType, actiontype, aBuildActionActionType, "\"%s\"")
#undef XQV_ACTIONS_TEXT_SETTER

void TXqvBuildsActions::SetBuildActionContent(const QString& aBuildActionId, const QString& aBuildActionContent) {
  try {
    WriteAction(aBuildActionId,
                [&](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { a.Set_content(t, aBuildActionContent); });
  } catch (...) {
    // The content holds the action's settings, upload passwords among them.
    LogFailure(QStringLiteral("TXqvBuildsActions.SetBuildActionContent(\"%s\", VALUE)"), {aBuildActionId});
    throw;
  }
}

void TXqvBuildsActions::SetBuildActionKind(const QString& aBuildActionId, int aBuildActionKind) {
  try {
    WriteAction(aBuildActionId, [&](IAdvancedBuildsActions& a, TXqvMemDataTable& t) {
      a.Set_kind(t, static_cast<qint8>(aBuildActionKind));
    });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.SetBuildActionKind(\"%s\", %d)"), {aBuildActionId, aBuildActionKind});
    throw;
  }
}

void TXqvBuildsActions::SetBuildActionEnabled(const QString& aBuildActionId, bool aBuildActionEnabled) {
  try {
    WriteAction(aBuildActionId,
                [&](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { a.Set_enabled(t, aBuildActionEnabled ? -1 : 0); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions.SetBuildActionEnabled(\"%s\", %s)"),
               {aBuildActionId, XqvMetaBoolText(aBuildActionEnabled)});
    throw;
  }
}

void TXqvBuildsActions::_SetBuildActionOrder(const QString& aBuildActionId, int anOrder) {
  try {
    WriteAction(aBuildActionId, [&](IAdvancedBuildsActions& a, TXqvMemDataTable& t) { a.Set_order(t, anOrder); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsActions._SetBuildActionOrder(\"%s\", %d)"), {aBuildActionId, anOrder});
    throw;
  }
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvBuildActionInstanceInfo::StaticRtti() {
  using T = TXqvBuildActionInstanceInfo;
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_BuildsActions.TXqvBuildActionInstanceInfo"))
                                     .Field(QStringLiteral("id"), &T::id)
                                     .Field(QStringLiteral("name"), &T::name)
                                     .Field(QStringLiteral("description"), &T::description)
                                     .Field(QStringLiteral("actiontype"), &T::actiontype)
                                     .Field(QStringLiteral("content"), &T::content)
                                     .Field(QStringLiteral("kind"), &T::kind)
                                     .Field(QStringLiteral("enabled"), &T::enabled)
                                     .Field(QStringLiteral("order"), &T::order)
                                     .Build();
  return t;
}
