#include "u_Cli_Func_BuildsAssets.h"

#include <QBuffer>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Di.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_Projects.h"

TXqvBuildsAssets* XqvBuildsAssets = nullptr;
TXqvBuildsAssetsContent* XqvBuildsAssetsContent = nullptr;
TXqvBuildsAssetsMeta* XqvBuildsAssetsMeta = nullptr;

namespace {

const QString kId = QStringLiteral("idbuildasset");
const QString kBuild = QStringLiteral("idbuild");
const QString kContentTable = QStringLiteral("builds_assetscontent");

bool IsPathEdge(QChar c) {
  return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\');
}

class TDataConnectionBuildAssetContentServer : public IXqvBuildAssetContentServer {
 public:
  QByteArray GetBuildAssetContent(const QString& anId) override { return Svc().GetBuildAssetContent(anId); }
  QString GetBuildAssetContentChecksum(const QString& anId) override {
    return Svc().GetBuildAssetContentChecksum(anId);
  }
  bool SetBuildAssetContent(const QString& anId, const QByteArray& aContent) override {
    return Svc().SetBuildAssetContent(anId, aContent);
  }
  // The server has no operation of its own for this: the rows go as a
  // delete delta of the content table, inside the save like every write.
  void DeleteBuildAssetContents(const QStringList& anIds) override {
    if (anIds.isEmpty()) return;
    TXqvDaDelta delta;
    delta.TableName = kContentTable;
    delta.FieldNames = QStringList{kId};
    delta.KeyFields = QStringList{kId};
    for (const QString& id : anIds) {
      TXqvDaChange change;
      change.RecId = delta.Changes.size();
      change.Kind = TXqvDaChangeKind::Delete;
      change.OldValues = QVariantList{id};
      delta.Changes << change;
    }
    for (const TXqvDaDelta& d : Svc().UpdateData({delta}))
      for (const TXqvDaChange& c : d.Changes)
        if (c.Status == TXqvDaChangeStatus::Failed)
          throw EInOutError(Format(XqvTr("The content of a deleted build asset could not be removed: %s"),
                                   {c.Message}));
  }

 private:
  static IXqv_RO_Service_Xqv5& Svc() {
    if (!modDataConnection) throw EInvalidOperation(QStringLiteral("No data connection"));
    return modDataConnection->ServiceXqv5();
  }
};

}  // namespace

QString XqvNormalizeBuildAssetOutputPath(const QString& anOutputPath) {
  qsizetype b = 0;
  qsizetype e = anOutputPath.size();
  while (b < e && IsPathEdge(anOutputPath[b])) ++b;
  while (e > b && IsPathEdge(anOutputPath[e - 1])) --e;
  QString path = anOutputPath.mid(b, e - b);
  path.replace(QLatin1Char('/'), QLatin1Char('\\'));
  return path;
}

bool XqvBuildAssetOutputPathStaysInside(const QString& aPath) {
  QString path = aPath;
  path.replace(QLatin1Char('/'), QLatin1Char('\\'));
  for (const QString& part : path.split(QLatin1Char('\\')))
    if (part == QLatin1String("..")) return false;
  return true;
}

QString XqvBuildAssetOutputPathToRelative(const QString& aStoredPath) {
  QString path = XqvNormalizeBuildAssetOutputPath(aStoredPath);
  if (!XqvBuildAssetOutputPathStaysInside(path)) return {};
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return path;
}

std::shared_ptr<IXqvBuildAssetContentServer> XqvDataConnectionBuildAssetContentServer() {
  return std::make_shared<TDataConnectionBuildAssetContentServer>();
}

// --- TXqvBuildsAssets ---------------------------------------------------------------

IAdvancedBuildsAssets& TXqvBuildsAssets::Typed() const {
  if (IAdvancedBuildsAssets* typed = XqvAdvanced<IAdvancedBuildsAssets>(*FDataTable)) return *typed;
  static TBizBuildsAssetsClientRules plain;  // a table without the client rules
  return plain;
}

bool TXqvBuildsAssets::LocateAsset(const QString& aBuildAssetId) {
  FDataTable->SetFiltered(false);
  return !aBuildAssetId.isEmpty() && FDataTable->Locate(kId, {aBuildAssetId});
}

TXqvBuildAssetInfo TXqvBuildsAssets::CurrentInfo() const {
  const TXqvMemDataTable& t = *FDataTable;
  const IAdvancedBuildsAssets& a = Typed();
  return {a.Get_idbuildasset(t), a.Get_idbuild(t), a.Get_outputpath(t), a.Get_sourcepath(t), a.Get_source(t)};
}

template <class F>
void TXqvBuildsAssets::WriteAsset(const QString& aBuildAssetId, F&& aWrite) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return;
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { aWrite(Typed(), *FDataTable); });
}

QString TXqvBuildsAssets::CreateBuildAsset(const QString& aBuildId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !XqvBuildExists(aBuildId)) return {};
  const QString id = NewCompactId(32);
  FDataTable->Append();
  XqvPostOrCancel(*FDataTable, [&] {
    Typed().Set_idbuildasset(*FDataTable, id);
    Typed().Set_idbuild(*FDataTable, aBuildId);
    Typed().Set_source(*FDataTable, xbasInternal);
  });
  return id;
}

void TXqvBuildsAssets::DeleteAllBuildAssets(const QString& aBuildId) { DeleteWhere(XqvFilterEquals(kBuild, aBuildId)); }

bool TXqvBuildsAssets::DeleteBuildAsset(const QString& aBuildAssetId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return false;
  try {
    FDataTable->Delete();
    return true;
  } catch (...) {
    return false;
  }
}

TXqvBuildAssetInfo TXqvBuildsAssets::GetBuildAssetInfo(const QString& aBuildAssetId) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return {};
    return CurrentInfo();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsAssets.GetBuildAssetInfo(\"%s\")"), {aBuildAssetId});
    throw;
  }
}

TXqvBuildAssetInfoArray TXqvBuildsAssets::GetBuildAssetInfoList(const QString& aBuildId) {
  try {
    return RecordsWhere<TXqvBuildAssetInfo>(XqvFilterEquals(kBuild, aBuildId),
                                            [this](const TXqvMemDataTable&) { return CurrentInfo(); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsAssets.GetBuildAssetInfoList(\"%s\")"), {aBuildId});
    throw;
  }
}

std::unique_ptr<QBuffer> TXqvBuildsAssets::GetBuildAssetContent(const QString& aBuildAssetId) {
  {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return nullptr;
  }
  if (!XqvBuildsAssetsContent) throw EXqvBuildAssetContentFetchError(QStringLiteral("No build asset content store"));
  auto r = std::make_unique<QBuffer>();
  r->setData(XqvBuildsAssetsContent->GetBuildAssetContent(aBuildAssetId));
  r->open(QIODevice::ReadWrite);
  r->seek(0);
  return r;
}

QString TXqvBuildsAssets::GetBuildAssetContentChecksum(const QString& aBuildAssetId) {
  return XqvBuildsAssetsContent ? XqvBuildsAssetsContent->GetBuildAssetContentChecksum(aBuildAssetId) : QString();
}

QString TXqvBuildsAssets::GetBuildAssetOutputPath(const QString& aBuildAssetId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return {};
  return Typed().Get_outputpath(*FDataTable);
}

QString TXqvBuildsAssets::GetBuildAssetSourcePath(const QString& aBuildAssetId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return {};
  return Typed().Get_sourcepath(*FDataTable);
}

int TXqvBuildsAssets::GetBuildAssetSource(const QString& aBuildAssetId) {
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return xbasInternal;
  return Typed().Get_source(*FDataTable);
}

void TXqvBuildsAssets::SetBuildAssetContent(const QString& aBuildAssetId, QIODevice* aContentStream) {
  try {
    {
      TXqvFuncStateGuard guard(*this);
      if (!guard.Saved() || !LocateAsset(aBuildAssetId)) return;
    }
    if (XqvBuildsAssetsContent) XqvBuildsAssetsContent->SetBuildAssetContent(aBuildAssetId, aContentStream);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsAssets.SetBuildAssetContent(\"%s\", STREAM)"), {aBuildAssetId});
    throw;
  }
}

void TXqvBuildsAssets::SetBuildAssetOutputPath(const QString& aBuildAssetId, const QString& aOutputPath) {
  try {
    // A path that still climbs out of the output folder is refused: a
    // shared project must not make a build write elsewhere.
    const QString path = XqvNormalizeBuildAssetOutputPath(aOutputPath);
    if (!XqvBuildAssetOutputPathStaysInside(path)) return;
    WriteAsset(aBuildAssetId, [&](IAdvancedBuildsAssets& a, TXqvMemDataTable& t) { a.Set_outputpath(t, path); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsAssets.SetBuildAssetOutputPath(\"%s\", \"%s\")"),
               {aBuildAssetId, aOutputPath});
    throw;
  }
}

void TXqvBuildsAssets::SetBuildAssetSourcePath(const QString& aBuildAssetId, const QString& aSourcePath) {
  try {
    WriteAsset(aBuildAssetId, [&](IAdvancedBuildsAssets& a, TXqvMemDataTable& t) { a.Set_sourcepath(t, aSourcePath); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsAssets.SetBuildAssetSourcePath(\"%s\", \"%s\")"),
               {aBuildAssetId, aSourcePath});
    throw;
  }
}

void TXqvBuildsAssets::SetBuildAssetSource(const QString& aBuildAssetId, int aSource) {
  try {
    WriteAsset(aBuildAssetId,
               [&](IAdvancedBuildsAssets& a, TXqvMemDataTable& t) { a.Set_source(t, static_cast<qint8>(aSource)); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsAssets.SetBuildAssetSource(\"%s\", %d)"), {aBuildAssetId, aSource});
    throw;
  }
}

// --- TXqvBuildsAssetsContent ---------------------------------------------------------

TXqvBuildsAssetsContent::TXqvBuildsAssetsContent(TXqvMemDataTable* aDataTable,
                                                 std::shared_ptr<IXqvBuildAssetContentServer> aServer)
    : TXqvFuncBase(aDataTable),
      FServer(std::move(aServer)),
      FSvcUserNotification(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>()) {}

bool TXqvBuildsAssetsContent::IsServerMode() const { return modDataConnection && modDataConnection->IsServerMode(); }

void TXqvBuildsAssetsContent::DeleteItem(const QString& aBuildAssetId) {
  FLocalData.erase(aBuildAssetId);
  FDeleted.insert(aBuildAssetId);
  if (IsServerMode()) _ApplyUpdates();
}

QByteArray TXqvBuildsAssetsContent::GetBuildAssetContent(const QString& aBuildAssetId) {
  const auto local = FLocalData.find(aBuildAssetId);
  if (local != FLocalData.end()) return local->second;
  if (FDeleted.contains(aBuildAssetId)) return {};  // goes with the next save
  try {
    if (!FServer) throw EInvalidOperation(QStringLiteral("No project server"));
    return FServer->GetBuildAssetContent(aBuildAssetId);
  } catch (...) {
    const QString message =
        Format(XqvTr("An error occurred while fetching the build asset content from the project file. Make sure this "
                     "is a valid Scrivane project: %s"),
               {XqvExceptionMessage(std::current_exception())});
    LogFailure(QStringLiteral("TXqvBuildsAssetsContent.GetBuildAssetContent(\"%s\")"), {aBuildAssetId});
    if (!FSvcUserNotification)
      FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
    if (FSvcUserNotification) FSvcUserNotification->NotifyUser(message, mtError, {mbOK}, -1);
    throw EXqvBuildAssetContentFetchError(message);
  }
}

QString TXqvBuildsAssetsContent::GetBuildAssetContentChecksum(const QString& aBuildAssetId) {
  const auto local = FLocalData.find(aBuildAssetId);
  if (local != FLocalData.end()) return XqvContentChecksum(local->second);
  if (FDeleted.contains(aBuildAssetId)) return {};
  return FServer ? FServer->GetBuildAssetContentChecksum(aBuildAssetId) : QString();
}

void TXqvBuildsAssetsContent::SetBuildAssetContent(const QString& aBuildAssetId, QIODevice* aContentStream) {
  if (!aContentStream || aContentStream->size() == 0) return;
  const QByteArray data = XqvReadWholeStream(*aContentStream);
  if (data.isEmpty()) return;
  FLocalData[aBuildAssetId] = data;
  FDeleted.remove(aBuildAssetId);
  if (IsServerMode()) _ApplyUpdates();
}

void TXqvBuildsAssetsContent::_ApplyUpdates() {
  _SendUpdates();
  _CancelUpdates();
}

void TXqvBuildsAssetsContent::_SendUpdates() {
  if (!HasPendingUpdates()) return;
  if (!FServer) throw EInvalidOperation(QStringLiteral("No project server"));
  FServer->DeleteBuildAssetContents(QStringList(FDeleted.cbegin(), FDeleted.cend()));
  for (const auto& [id, data] : FLocalData)
    if (!FServer->SetBuildAssetContent(id, data))
      throw EInOutError(Format(XqvTr("The content of the build asset %s could not be stored."), {id}));
}

void TXqvBuildsAssetsContent::_CancelUpdates() {
  FLocalData.clear();
  FDeleted.clear();
}

// --- wiring ------------------------------------------------------------------------

void XqvWireBuildsAssets(TmodDataConnection& aModule) {
  // The contents travel inside the save's transaction and are forgotten only
  // once it is committed: a failed save keeps every one for the next.
  aModule.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausBuildAssetContents,
                              TXqvApplyUpdatesStepHandler{
                                  [] { return XqvBuildsAssetsContent && XqvBuildsAssetsContent->HasPendingUpdates(); },
                                  [] {
                                    if (XqvBuildsAssetsContent) XqvBuildsAssetsContent->_SendUpdates();
                                  },
                                  [] {
                                    if (XqvBuildsAssetsContent) XqvBuildsAssetsContent->_CancelUpdates();
                                  }});
  if (XqvProjects)
    XqvProjects->CancelUpdates[0] = [] {
      if (XqvBuildsAssetsContent) XqvBuildsAssetsContent->_CancelUpdates();
    };
}

void XqvUnwireBuildsAssets() {
  if (modDataConnection)
    modDataConnection->SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausBuildAssetContents, TXqvApplyUpdatesStepHandler{});
  if (XqvProjects) XqvProjects->CancelUpdates[0] = nullptr;
}
