/*
 * Translates typed service calls into named parameters for the remote service, and the named
 * results back into C++ values. Each proxy method packs its arguments with Params, goes through
 * TXqvProxyBase::Call and unpacks "Result" and any out parameters. Two tables work in the other
 * direction: one turns an exception class name from the server into a C++ exception, the other
 * turns an event name into a call on a sink interface. XqvServerIntfInitialize fills both tables
 * and has to run before they are needed; XqvServerIntfFinalize empties them.
 */
#include "XqvServer_Intf.h"

#include <QHash>

#include <mutex>

#include "Xqv.Ro.Server.h"

namespace {
// The name of the enum type goes along with each resource type that is sent, and the event invoker
// passes the same name when it reads one.
const QString kResourceType = QStringLiteral("XqvResourceType");

TXqvRoValue T(const QString& s) { return TXqvRoValue::Text(s); }
TXqvRoValue B(bool b) { return TXqvRoValue::Boolean(b); }
TXqvRoValue Bin(const QByteArray& b) { return TXqvRoValue::Binary(b); }
TXqvRoValue RT(XqvResourceType t) { return TXqvRoValue::Enum(kResourceType, XqvResourceTypeName(t)); }

// Builds the parameters in the order in which they are listed. The names are the ones used on the
// wire, so they must stay as they are even when a C++ argument is renamed.
TXqvRoParams Params(std::initializer_list<std::pair<const char*, TXqvRoValue>> aItems) {
  TXqvRoParams p;
  for (const auto& [name, value] : aItems) p.Add(QString::fromLatin1(name), value);
  return p;
}
// The return value of an operation travels as a parameter named "Result", next to its out
// parameters. The helpers differ only in the type they read it as.
QString ResultText(const TXqvRoParams& p) { return p.GetText(QStringLiteral("Result")); }
bool ResultBool(const TXqvRoParams& p) { return p.GetBoolean(QStringLiteral("Result")); }
QByteArray ResultBinary(const TXqvRoParams& p) { return p.GetBinary(QStringLiteral("Result")); }
QStringList ResultStrings(const TXqvRoParams& p) { return p.GetStringArray(QStringLiteral("Result")); }

// Throws by the static type E, so that callers can catch the specific class. The class name sent
// by the server is kept as well, which matters for the default handler: there the C++ type is only
// EXqvServerException and the name alone tells which error it was.
template <class E>
void Raise(const TXqvRoMessage& m) {
  E e(m.ExceptionMessage);
  e.SetServerClassName(m.ExceptionClass);
  throw e;
}
}  // namespace

// Goes by the class name that the server sent and not by the C++ type, since a session refusal has
// no C++ class of its own here.
bool XqvIsLoginNeeded(const EXqvServerException& aError) {
  return aError.ServerClassName() == QLatin1String(kXqvRoSessionNotFound);
}

// ---- records ----

SXqvProjectTocEntry XqvTocEntryFromValue(const TXqvRoValue& v) {
  // The fields are looked up by name, so their order in the record doesn't matter. Ids are text,
  // while order, kind and icon index are 32-bit numbers.
  SXqvProjectTocEntry e;
  e.Id = v.Field(QStringLiteral("Id")).AsText(QStringLiteral("Id"));
  e.ParentId = v.Field(QStringLiteral("ParentId")).AsText(QStringLiteral("ParentId"));
  e.Order = v.Field(QStringLiteral("Order")).AsInt32(QStringLiteral("Order"));
  e.Kind = v.Field(QStringLiteral("Kind")).AsInt32(QStringLiteral("Kind"));
  e.Caption = v.Field(QStringLiteral("Caption")).AsText(QStringLiteral("Caption"));
  e.Description = v.Field(QStringLiteral("Description")).AsText(QStringLiteral("Description"));
  e.IconIndex = v.Field(QStringLiteral("IconIndex")).AsInt32(QStringLiteral("IconIndex"));
  return e;
}

AXqvProjectTocEntry XqvTocEntriesFromValue(const TXqvRoValue& v) {
  // An empty table of contents is an array without items and gives an empty list. Anything other
  // than an array is raised as a message error, so a malformed answer can't pass for an empty
  // project.
  if (v.Type != TXqvRoType::Array) throw EXqvRoMessageError(QStringLiteral("Result is not an array"));
  AXqvProjectTocEntry l;
  l.reserve(static_cast<qsizetype>(v.Items.size()));
  for (const auto& item : v.Items) l.append(XqvTocEntryFromValue(item));
  return l;
}

AXqvProjectInfo XqvProjectInfosFromValue(const TXqvRoValue& v) {
  if (v.Type != TXqvRoType::Array) throw EXqvRoMessageError(QStringLiteral("Result is not an array"));
  AXqvProjectInfo l;
  for (const auto& item : v.Items) {
    SXqvProjectInfo i;
    i.FileName = item.Field(QStringLiteral("FileName")).AsText(QStringLiteral("FileName"));
    // Read as 64 bits, because a file of 2 GiB or more (from 2147483648 bytes) doesn't fit in a
    // signed 32-bit number.
    i.FileSize = item.Field(QStringLiteral("FileSize")).AsInt64(QStringLiteral("FileSize"));
    l.append(i);
  }
  return l;
}

// These names are the wire form of the enum. Invoke_OnResourceLockedOrUnlocked maps the same names
// back, so a new resource type has to be added in both places.
QString XqvResourceTypeName(XqvResourceType aType) {
  switch (aType) {
    case XqvResourceType::LibraryItem: return QStringLiteral("LibraryItem");
    case XqvResourceType::Topic: return QStringLiteral("Topic");
  }
  // Any other value travels by its number, which the server refuses.
  return QString::number(static_cast<int>(aType));
}

// ---- proxies ----

TXqvProxyBase::TXqvProxyBase(const TXqvRoRemoteService& aService, const char* aWireName)
    : FService(aService), FWireName(QString::fromLatin1(aWireName)) {}

// A service name set by the creator of the proxy wins; the built-in wire name is used only when
// that one is empty.
QString TXqvProxyBase::InterfaceName() const {
  return FService.ServiceName.isEmpty() ? FWireName : FService.ServiceName;
}

// Works on a copy of the service, so the resolved name is filled in for this call only and
// FService keeps what it was given. Nearly every proxy method ends up here, and an exception
// raised by the call passes through to its caller.
TXqvRoParams TXqvProxyBase::Call(const char* aOperation, TXqvRoParams aParams) const {
  TXqvRoRemoteService s = FService;
  s.ServiceName = InterfaceName();
  return s.Call(QString::fromLatin1(aOperation), std::move(aParams));
}

bool TXqv_RO_Service_Login_Proxy::LoginEx(const QString& aLoginString) {
  return ResultBool(Call("LoginEx", Params({{"aLoginString", T(aLoginString)}})));
}
void TXqv_RO_Service_Login_Proxy::Logout() { Call("Logout"); }
bool TXqv_RO_Service_Login_Proxy::Login(const QString& aUserID, const QString& aPassword, TXqvUserInfo& aUserInfo) {
  const TXqvRoParams r = Call("Login", Params({{"aUserID", T(aUserID)}, {"aPassword", T(aPassword)}}));
  const bool ok = ResultBool(r);
  // Reset only after the call returned, so when the call throws, the caller's record is untouched.
  // When the answer carries no user info, the caller gets a blank record and not the old one.
  aUserInfo = TXqvUserInfo{};
  if (const TXqvRoValue* info = r.Find(QStringLiteral("aUserInfo"))) {
    aUserInfo.SessionID = info->Field(QStringLiteral("SessionID")).AsText(QStringLiteral("SessionID"));
    aUserInfo.UserID = info->Field(QStringLiteral("UserID")).AsText(QStringLiteral("UserID"));
  }
  return ok;
}

AXqvProjectTocEntry TXqv_RO_Service_Projects_Proxy::GetTableOfContents(const QString& aProjectPath) {
  return XqvTocEntriesFromValue(
      Call("GetTableOfContents", Params({{"aProjectPath", T(aProjectPath)}})).Get(QStringLiteral("Result")));
}
QString TXqv_RO_Service_Projects_Proxy::GetTableOfContentsAsIndentedString(const QString& aProjectPath) {
  return ResultText(Call("GetTableOfContentsAsIndentedString", Params({{"aProjectPath", T(aProjectPath)}})));
}
AXqvProjectInfo TXqv_RO_Service_Projects_Proxy::ListProjects() {
  return XqvProjectInfosFromValue(Call("ListProjects").Get(QStringLiteral("Result")));
}

// The schema is a binary block inside the message: the message layer yields the bytes from
// "Result", then the XqvDa decoder reads the schema from them.
TXqvDaSchema TXqv_RO_Service_Xqv5_Proxy::GetSchema(const QString& aFilter) {
  return XqvDaDecodeSchema(ResultBinary(Call("GetSchema", Params({{"aFilter", T(aFilter)}}))));
}
// The table names travel as a string array, but the request details as one encoded binary block.
// Both lists are passed on as given; their lengths are not compared here.
QList<TXqvDaDataStream> TXqv_RO_Service_Xqv5_Proxy::GetData(const QStringList& aTableNameArray,
                                                            const QList<TXqvDaTableRequest>& aTableRequestInfoArray) {
  return XqvDaDecodeDataStreams(ResultBinary(Call(
      "GetData", Params({{"aTableNameArray", TXqvRoValue::StringArray(aTableNameArray)},
                         {"aTableRequestInfoArray", Bin(XqvDaEncodeRequests(aTableRequestInfoArray))}}))));
}
// Deltas go both ways: the changes are encoded into one binary parameter, and the answer is
// decoded as a list of deltas too.
QList<TXqvDaDelta> TXqv_RO_Service_Xqv5_Proxy::UpdateData(const QList<TXqvDaDelta>& aDelta) {
  return XqvDaDecodeDeltas(ResultBinary(Call("UpdateData", Params({{"aDelta", Bin(XqvDaEncodeDeltas(aDelta))}}))));
}
QString TXqv_RO_Service_Xqv5_Proxy::GetDatasetScripts(const QString& DatasetNames) {
  return ResultText(Call("GetDatasetScripts", Params({{"DatasetNames", T(DatasetNames)}})));
}
// The leading underscore belongs to the operation name on the wire.
void TXqv_RO_Service_Xqv5_Proxy::_GenerateException() { Call("_GenerateException"); }
bool TXqv_RO_Service_Xqv5_Proxy::BackupProject(const QString& aBackupLocation) {
  return ResultBool(Call("BackupProject", Params({{"aBackupLocation", T(aBackupLocation)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::CloseProject() { return ResultBool(Call("CloseProject")); }
bool TXqv_RO_Service_Xqv5_Proxy::CopyProject(const QString& aNewProjectName, bool OpenNewOne) {
  return ResultBool(Call("CopyProject", Params({{"aNewProjectName", T(aNewProjectName)}, {"OpenNewOne", B(OpenNewOne)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::DeleteProject(const QString& aProjectName) {
  return ResultBool(Call("DeleteProject", Params({{"aProjectName", T(aProjectName)}})));
}
// The date arrives as a number of days and is converted to a QDateTime here, as is the lock time
// in IsResourceLocked.
QDateTime TXqv_RO_Service_Xqv5_Proxy::GetDateTime() {
  return XqvRoDaysToDateTime(Call("GetDateTime").GetDateTime(QStringLiteral("Result")));
}
QString TXqv_RO_Service_Xqv5_Proxy::GetDbVersion() { return ResultText(Call("GetDbVersion")); }
qint64 TXqv_RO_Service_Xqv5_Proxy::GetMemoryUsed_FastMM() {
  return Call("GetMemoryUsed_FastMM").GetInt64(QStringLiteral("Result"));
}
qint64 TXqv_RO_Service_Xqv5_Proxy::GetMemoryUsed_PageFile() {
  return Call("GetMemoryUsed_PageFile").GetInt64(QStringLiteral("Result"));
}
bool TXqv_RO_Service_Xqv5_Proxy::IsResourceLocked(XqvResourceType aResourceType, const QString& aResourceId,
                                                  QString& isLockedBy, QDateTime& aLockedDateTime) {
  // Emptied before anything is sent, so a failed call leaves it empty.
  isLockedBy.clear();
  // If this throws, aLockedDateTime still holds what the caller passed in, since it is assigned
  // only from an answer.
  const TXqvRoParams r = Call("IsResourceLocked", Params({{"aResourceType", RT(aResourceType)}, {"aResourceId", T(aResourceId)}}));
  const bool locked = ResultBool(r);
  // The out parameters are read whatever the result is, so the return value has to be checked
  // before the user name and the time are taken as those of a lock.
  isLockedBy = r.GetText(QStringLiteral("isLockedBy"));
  aLockedDateTime = XqvRoDaysToDateTime(r.GetDateTime(QStringLiteral("aLockedDateTime")));
  return locked;
}
// The force flag is only passed on; whether an existing lock gives way is decided by the server.
// False is an ordinary result, while failures arrive as exceptions.
bool TXqv_RO_Service_Xqv5_Proxy::LockResource(XqvResourceType aResourceType, const QString& aResourceId, bool doForceLock) {
  return ResultBool(Call("LockResource", Params({{"aResourceType", RT(aResourceType)},
                                                  {"aResourceId", T(aResourceId)},
                                                  {"doForceLock", B(doForceLock)}})));
}
// There is no result to check: the returned parameters are dropped, and a failure shows only as an
// exception from Call.
void TXqv_RO_Service_Xqv5_Proxy::UnlockResource(XqvResourceType aResourceType, const QString& aResourceId) {
  Call("UnlockResource", Params({{"aResourceType", RT(aResourceType)}, {"aResourceId", T(aResourceId)}}));
}
QStringList TXqv_RO_Service_Xqv5_Proxy::MigrateDirectory(const QString& aDirectory) {
  return ResultStrings(Call("MigrateDirectory", Params({{"aDirectory", T(aDirectory)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::MoveProject(const QString& aNewProjectName) {
  return ResultBool(Call("MoveProject", Params({{"aNewProjectName", T(aNewProjectName)}})));
}
QString TXqv_RO_Service_Xqv5_Proxy::NewProject(const QString& aProjectName) {
  return ResultText(Call("NewProject", Params({{"aProjectName", T(aProjectName)}})));
}
// Returns text and not a success flag, like NewProject and unlike CopyProject or MoveProject, so a
// caller can't test it as a boolean.
QString TXqv_RO_Service_Xqv5_Proxy::OpenProject(const QString& aProjectName, bool doApplyMigrations) {
  return ResultText(
      Call("OpenProject", Params({{"aProjectName", T(aProjectName)}, {"doApplyMigrations", B(doApplyMigrations)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::VacuumProject() { return ResultBool(Call("VacuumProject")); }
QByteArray TXqv_RO_Service_Xqv5_Proxy::GetBuildAssetContent(const QString& aBuildAssetId) {
  return ResultBinary(Call("GetBuildAssetContent", Params({{"aBuildAssetId", T(aBuildAssetId)}})));
}
QString TXqv_RO_Service_Xqv5_Proxy::GetBuildAssetContentChecksum(const QString& aBuildAssetId) {
  return ResultText(Call("GetBuildAssetContentChecksum", Params({{"aBuildAssetId", T(aBuildAssetId)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aBuildAssetContent) {
  return ResultBool(Call("SetBuildAssetContent",
                         Params({{"aBuildAssetId", T(aBuildAssetId)}, {"aBuildAssetContent", Bin(aBuildAssetContent)}})));
}
// An override is addressed by the pair of build id and library item id. The operations for its
// content and those for its source take the same pair and differ only in the operation name, so a
// mix-up of the two would compile and be sent without complaint.
bool TXqv_RO_Service_Xqv5_Proxy::Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId) {
  return ResultBool(Call("Delete_Library_Overrides_Content",
                         Params({{"aBuildId", T(aBuildId)}, {"aLibraryItemId", T(aLibraryItemId)}})));
}
QByteArray TXqv_RO_Service_Xqv5_Proxy::GetBuilds_Library_Overrides_Content(const QString& aBuildId,
                                                                           const QString& aLibraryItemId) {
  return ResultBinary(Call("GetBuilds_Library_Overrides_Content",
                           Params({{"aBuildId", T(aBuildId)}, {"aLibraryItemId", T(aLibraryItemId)}})));
}
// Only the checksum text crosses the network here, not the content itself.
QString TXqv_RO_Service_Xqv5_Proxy::GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId,
                                                                                 const QString& aLibraryItemId) {
  return ResultText(Call("GetBuilds_Library_Overrides_Content_Checksum",
                         Params({{"aBuildId", T(aBuildId)}, {"aLibraryItemId", T(aLibraryItemId)}})));
}
// The bytes are sent under the name "aContent", here and in the source variant, whereas the
// library item operations call theirs "anItemContent".
bool TXqv_RO_Service_Xqv5_Proxy::SetBuilds_Library_Overrides_Content(const QString& aBuildId,
                                                                     const QString& aLibraryItemId,
                                                                     const QByteArray& aContent) {
  return ResultBool(Call("SetBuilds_Library_Overrides_Content", Params({{"aBuildId", T(aBuildId)},
                                                                         {"aLibraryItemId", T(aLibraryItemId)},
                                                                         {"aContent", Bin(aContent)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId) {
  return ResultBool(Call("Delete_Library_Overrides_Source",
                         Params({{"aBuildId", T(aBuildId)}, {"aLibraryItemId", T(aLibraryItemId)}})));
}
QByteArray TXqv_RO_Service_Xqv5_Proxy::GetBuilds_Library_Overrides_Source(const QString& aBuildId,
                                                                          const QString& aLibraryItemId) {
  return ResultBinary(Call("GetBuilds_Library_Overrides_Source",
                           Params({{"aBuildId", T(aBuildId)}, {"aLibraryItemId", T(aLibraryItemId)}})));
}
QString TXqv_RO_Service_Xqv5_Proxy::GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId,
                                                                                const QString& aLibraryItemId) {
  return ResultText(Call("GetBuilds_Library_Overrides_Source_Checksum",
                         Params({{"aBuildId", T(aBuildId)}, {"aLibraryItemId", T(aLibraryItemId)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::SetBuilds_Library_Overrides_Source(const QString& aBuildId,
                                                                    const QString& aLibraryItemId,
                                                                    const QByteArray& aContent) {
  return ResultBool(Call("SetBuilds_Library_Overrides_Source", Params({{"aBuildId", T(aBuildId)},
                                                                        {"aLibraryItemId", T(aLibraryItemId)},
                                                                        {"aContent", Bin(aContent)}})));
}
QByteArray TXqv_RO_Service_Xqv5_Proxy::GetLibraryItemContent(const QString& anItemId) {
  return ResultBinary(Call("GetLibraryItemContent", Params({{"anItemId", T(anItemId)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent) {
  return ResultBool(Call("SetLibraryItemContent", Params({{"anItemId", T(anItemId)}, {"anItemContent", Bin(anItemContent)}})));
}
QString TXqv_RO_Service_Xqv5_Proxy::GetLibraryItemContentChecksum(const QString& anItemId) {
  return ResultText(Call("GetLibraryItemContentChecksum", Params({{"anItemId", T(anItemId)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::DeleteLibraryItemContent(const QString& anItemId) {
  return ResultBool(Call("DeleteLibraryItemContent", Params({{"anItemId", T(anItemId)}})));
}
// The spelling "anExclustionList" is part of the wire format. Correcting it on this side alone
// would change the name of the parameter that is sent.
QStringList TXqv_RO_Service_Xqv5_Proxy::GetLibraryItemsWithSameContent(const QString& anItemId,
                                                                       const QStringList& anExclustionList) {
  return ResultStrings(Call("GetLibraryItemsWithSameContent",
                            Params({{"anItemId", T(anItemId)},
                                    {"anExclustionList", TXqvRoValue::StringArray(anExclustionList)}})));
}
QByteArray TXqv_RO_Service_Xqv5_Proxy::GetLibraryItemSourceContent(const QString& anItemId) {
  return ResultBinary(Call("GetLibraryItemSourceContent", Params({{"anItemId", T(anItemId)}})));
}
// Uses the same parameter names as SetLibraryItemContent, so the operation name is the only thing
// that tells source from content.
bool TXqv_RO_Service_Xqv5_Proxy::SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent) {
  return ResultBool(
      Call("SetLibraryItemSourceContent", Params({{"anItemId", T(anItemId)}, {"anItemContent", Bin(anItemContent)}})));
}
QString TXqv_RO_Service_Xqv5_Proxy::GetLibraryItemSourceContentChecksum(const QString& anItemId) {
  return ResultText(Call("GetLibraryItemSourceContentChecksum", Params({{"anItemId", T(anItemId)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::DeleteLibraryItemSourceContent(const QString& anItemId) {
  return ResultBool(Call("DeleteLibraryItemSourceContent", Params({{"anItemId", T(anItemId)}})));
}
QByteArray TXqv_RO_Service_Xqv5_Proxy::GetTopicContent(const QString& aTopicId) {
  return ResultBinary(Call("GetTopicContent", Params({{"aTopicId", T(aTopicId)}})));
}
// The plain form for implementations without a batched read: one call per id, in the order given,
// so result i belongs to aTopicIds[i]. An empty list makes no call, and if one read throws, the
// contents read before it are lost with the result.
QList<QByteArray> IXqv_RO_Service_Xqv5::GetTopicsContent(const QStringList& aTopicIds) {
  QList<QByteArray> result;
  result.reserve(aTopicIds.size());
  for (const QString& id : aTopicIds) result.append(GetTopicContent(id));
  return result;
}

// Accepts fewer contents than were asked for, as long as there is at least one. With 10 asked, an
// answer of 4 is taken as the first 4, while 0 or 11 is raised as a message error. Contents carry
// no id, so they are matched to the ids by position alone.
QList<QByteArray> XqvTopicsContentFromResult(const TXqvRoParams& aResult, qsizetype anAsked) {
  const TXqvRoValue& v = aResult.Get(QStringLiteral("Result"));
  if (v.Type != TXqvRoType::Array) throw EXqvRoMessageError(QStringLiteral("Result is not an array"));
  // The batched read advances by the number of contents received. An empty answer would leave it
  // in place, and it would ask for the same ids again without end.
  if (v.Items.empty() && anAsked > 0) throw EXqvRoMessageError(QStringLiteral("No topic content in the answer"));
  if (qsizetype(v.Items.size()) > anAsked)
    throw EXqvRoMessageError(QStringLiteral("%1 topic contents in the answer, %2 asked for")
                                 .arg(qsizetype(v.Items.size()))
                                 .arg(anAsked));
  QList<QByteArray> l;
  l.reserve(qsizetype(v.Items.size()));
  for (const TXqvRoValue& item : v.Items) l.append(item.AsBinary(QStringLiteral("Result")));
  return l;
}

// Reads in batches and continues wherever the last answer stopped. Say a batch may hold 3 and 7
// ids are asked for: if the first answer brings only 2 contents, next becomes 2 and the following
// batch asks for the ids at 2, 3 and 4. The result keeps the order of aTopicIds.
QList<QByteArray> TXqv_RO_Service_Xqv5_Proxy::GetTopicsContent(const QStringList& aTopicIds) {
  QList<QByteArray> result;
  result.reserve(aTopicIds.size());
  qsizetype next = 0;
  while (next < aTopicIds.size() && !FNoBatchedContentReads) {
    const QStringList ids = aTopicIds.mid(next, kXqvMaxTopicsPerContentRead);
    TXqvRoParams answer;
    try {
      answer = Call("GetTopicsContent", Params({{"aTopicIds", TXqvRoValue::StringArray(ids)}}));
    } catch (const EXqvServerException& e) {
      // An older server: the same documents, one call each.
      if (e.ServerClassName() != QLatin1String(kXqvRoUnknownOperation)) throw;
      // Remembered in the proxy, so later reads skip the batched attempt and don't pay for a
      // refused call each time. Any other server exception was passed on before this point.
      FNoBatchedContentReads = true;
      break;
    }
    // Counts the contents that really came, not the ids that were asked for, because the answer
    // may be shorter than the batch.
    for (QByteArray& content : XqvTopicsContentFromResult(answer, ids.size())) {
      result.append(std::move(content));
      ++next;
    }
  }
  // Picks up at next, so contents that earlier batches delivered are kept and not read twice.
  // After a complete batched read this loop has nothing left to do.
  for (; next < aTopicIds.size(); ++next) result.append(GetTopicContent(aTopicIds[next]));
  return result;
}
QString TXqv_RO_Service_Xqv5_Proxy::GetTopicContentChecksum(const QString& aTopicId) {
  return ResultText(Call("GetTopicContentChecksum", Params({{"aTopicId", T(aTopicId)}})));
}
bool TXqv_RO_Service_Xqv5_Proxy::SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent) {
  return ResultBool(Call("SetTopicContent", Params({{"aTopicId", T(aTopicId)}, {"aTopicContent", Bin(aTopicContent)}})));
}
// The proxy keeps no record of an open save. The caller has to pair each BeginSave with a commit
// or a rollback, also when something throws in between.
void TXqv_RO_Service_Xqv5_Proxy::BeginSave() { Call("BeginSave"); }
void TXqv_RO_Service_Xqv5_Proxy::CommitSave() { Call("CommitSave"); }
void TXqv_RO_Service_Xqv5_Proxy::RollbackSave() { Call("RollbackSave"); }

// ---- events ----

void TDataUpdateEvent_Invoker::Invoke_OnDataUpdate(const TXqvRoMessage& aMessage, IXqvEventSinkHandler* aHandler) {
  // The cast gives null for a null handler as well as for one that lacks the interface, so the
  // check below covers both.
  auto* sink = dynamic_cast<IDataUpdateEvent*>(aHandler);
  if (!sink)
    throw EIntfCastError(QStringLiteral("Critical error in TDataUpdateEvent_Invoker.Invoke_OnDataUpdate: __Target "
                                        "does not support IDataUpdateEvent interface"));
  const QString table = aMessage.Params.GetText(QStringLiteral("TableName"));
  sink->OnDataUpdate(table);
}

// Unpacks the event completely before it calls the sink, so a message with an unknown resource
// type raises an error and the handler is never told half of it.
void TXqvSvrEventResourceLocked_Invoker::Invoke_OnResourceLockedOrUnlocked(const TXqvRoMessage& aMessage,
                                                                           IXqvEventSinkHandler* aHandler) {
  auto* sink = dynamic_cast<IXqvSvrEventResourceLocked*>(aHandler);
  if (!sink)
    throw EIntfCastError(QStringLiteral("Critical error in TXqvSvrEventResourceLocked_Invoker."
                                        "Invoke_OnResourceLockedOrUnlocked: __Target does not support "
                                        "IXqvSvrEventResourceLocked interface"));
  const QString typeName = aMessage.Params.GetEnum(QStringLiteral("aResourceType"), kResourceType);
  XqvResourceType type;
  // The reverse of XqvResourceTypeName, but stricter: a number sent in place of a name is not
  // accepted.
  if (typeName == QLatin1String("LibraryItem"))
    type = XqvResourceType::LibraryItem;
  else if (typeName == QLatin1String("Topic"))
    type = XqvResourceType::Topic;
  else
    throw EXqvRoMessageError(QStringLiteral("Unknown resource type \"%1\"").arg(typeName));
  const QString id = aMessage.Params.GetText(QStringLiteral("aResourceId"));
  const QString user = aMessage.Params.GetText(QStringLiteral("aFromUserName"));
  const bool locked = aMessage.Params.GetBoolean(QStringLiteral("isResourceLocked"));
  sink->OnResourceLockedOrUnlocked(type, id, user, locked);
}

namespace {
using Invoker = void (*)(const TXqvRoMessage&, IXqvEventSinkHandler*);
// Guards the table of invokers, which may be read by a thread that delivers events while another
// one registers or clears.
std::mutex gInvokersLock;
// A function-local static is created on first use, so the table is ready no matter in which order
// other static objects are initialized.
QHash<QString, Invoker>& Invokers() {
  static QHash<QString, Invoker> h;  // "sink.Invoke_event"
  return h;
}
}  // namespace

// Interface and message name form the key: "DataUpdateEvent" and "OnDataUpdate" give
// "DataUpdateEvent.Invoke_OnDataUpdate". False means that no invoker is registered under it;
// errors from an invoker or a handler pass through as exceptions.
bool XqvServerDispatchEvent(const TXqvRoMessage& aEvent, IXqvEventSinkHandler* aHandler) {
  Invoker inv = nullptr;
  {
    // The lock covers the lookup only. Were it held during the call, a handler that dispatches
    // another event would block on this non-recursive mutex.
    std::lock_guard<std::mutex> g(gInvokersLock);
    inv = Invokers().value(aEvent.InterfaceName + QStringLiteral(".Invoke_") + aEvent.MessageName);
  }
  if (!inv) return false;
  inv(aEvent, aHandler);
  return true;
}

// ---- registration ----

void XqvServerIntfInitialize() {
  TXqvRoExceptionRegistry& r = XqvRoExceptionRegistry();
  // Catches every class name without an entry of its own, so an unfamiliar server error still
  // arrives as EXqvServerException with its name attached.
  r.SetDefault(Raise<EXqvServerException>);
  r.Register(QStringLiteral("EXqvServerException"), Raise<EXqvServerException>);
  r.Register(QStringLiteral("EXqvProjectFileDoesntExistException"), Raise<EXqvProjectFileDoesntExistException>);
  r.Register(QStringLiteral("EXqvProjectFileIsReadOnlyException"), Raise<EXqvProjectFileIsReadOnlyException>);
  r.Register(QStringLiteral("EXqvProjectFormatIsUnknownException"), Raise<EXqvProjectFormatIsUnknownException>);
  r.Register(QStringLiteral("EXqvProjectIsLockedException"), Raise<EXqvProjectIsLockedException>);
  r.Register(QStringLiteral("EXqvProjectIsTooNewException"), Raise<EXqvProjectIsTooNewException>);
  // Needs its own function, because this exception takes a version number besides the message and
  // Raise passes only the message.
  r.Register(QStringLiteral("EXqvProjectIsTooOldException"), [](const TXqvRoMessage& m) {
    const TXqvRoValue* v = m.Params.Find(QStringLiteral("VersionToUseToMigrate"));
    // A parameter that is absent or not an Int32 counts as 0: the Int32 value 7 arrives as 7, but
    // the text "7" gives 0. A missing detail therefore doesn't replace the real error with a
    // decoding error.
    EXqvProjectIsTooOldException e(m.ExceptionMessage, v && v->Type == TXqvRoType::Int32 ? v->AsInt32() : 0);
    e.SetServerClassName(m.ExceptionClass);
    throw e;
  });
  r.Register(QStringLiteral("EXqvProjectNeedsMigrationException"), Raise<EXqvProjectNeedsMigrationException>);
  std::lock_guard<std::mutex> g(gInvokersLock);
  // The key has to be exactly what XqvServerDispatchEvent puts together. Inserting an existing key
  // replaces its value, so a repeated initialization leaves no duplicates.
  Invokers().insert(QStringLiteral("DataUpdateEvent.Invoke_OnDataUpdate"), &TDataUpdateEvent_Invoker::Invoke_OnDataUpdate);
  Invokers().insert(QStringLiteral("XqvSvrEventResourceLocked.Invoke_OnResourceLockedOrUnlocked"),
                    &TXqvSvrEventResourceLocked_Invoker::Invoke_OnResourceLockedOrUnlocked);
}

void XqvServerIntfFinalize() {
  TXqvRoExceptionRegistry& r = XqvRoExceptionRegistry();
  // Has to list the same names as XqvServerIntfInitialize; a class added only there would stay
  // registered after this.
  for (const char* n : {"EXqvServerException", "EXqvProjectFileDoesntExistException",
                        "EXqvProjectFileIsReadOnlyException", "EXqvProjectFormatIsUnknownException",
                        "EXqvProjectIsLockedException", "EXqvProjectIsTooNewException",
                        "EXqvProjectIsTooOldException", "EXqvProjectNeedsMigrationException"})
    r.Unregister(QString::fromLatin1(n));
  r.SetDefault(nullptr);
  std::lock_guard<std::mutex> g(gInvokersLock);
  // From here on XqvServerDispatchEvent returns false for each event until the table is filled
  // again.
  Invokers().clear();
}
