/*
 * Keeps, for a pair of build and library item, an override that replaces the item's fields,
 * content and meta values while the build is generated. Table rows hold the enabled flag and the
 * properties XML; content and source payloads wait in temp files listed in two pending maps, which
 * reads consult before the server. A save sends them through _SendUpdates and forgets them in
 * _Committed; in server mode a payload write goes out at once through _ApplyUpdates. For
 * generation, _DoApplyOverrideToBuild caches the item's own state before overwriting it, and
 * _DoRestoreOriginalsToBuild must follow. A failed restore is tried again before the next save or
 * apply.
 */
#include "u_Cli_Func_BuildsLibraryOverrides.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <exception>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.LibraryOverrides.h"
#include "Xqv.Cli.Types.RawCodeContent.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Types.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"

// Null until an instance is assigned. The handlers set in XqvWireBuildsLibraryOverrides read it
// when they are called, not when they are set, and do nothing while it is null.
TXqvBuildsLibraryOverrides* XqvBuildsLibraryOverrides = nullptr;

namespace {

const QString kBuild = QStringLiteral("idbuild");
const QString kItem = QStringLiteral("idlibraryitem");
const QString kLibraryItemId = QStringLiteral("idlibraryitems");
// The library item fields an override writes, restored as they were stored.
const QStringList kStoredFields = {QStringLiteral("extension"), QStringLiteral("source"), QStringLiteral("urlfile"),
                                   QStringLiteral("urllink")};

// The enabled column is a number: true is written as -1 and false as 0. CurrentInfo reads back any
// value other than 0 as true, so a row holding 1 counts as enabled too.
int FlagText(bool aValue) { return aValue ? -1 : 0; }

bool IsNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }
// Null-aware comparison: two nulls are the same, and a null differs from any real value. A field
// that was null and now holds an empty but non-null text therefore counts as changed, and
// WriteStoredFields puts the null back.
bool SameStored(const QVariant& a, const QVariant& b) {
  if (IsNullValue(a) || IsNullValue(b)) return IsNullValue(a) && IsNullValue(b);
  return a == b;
}

// Throws instead of returning null, so the apply and restore code can use the reference without a
// check of its own. ItemsMeta works the same way.
TXqvLibraryItems& Items() {
  if (!XqvLibraryItems) throw EInvalidOperation(QStringLiteral("No library items object"));
  return *XqvLibraryItems;
}
TXqvLibraryItemsMeta& ItemsMeta() {
  if (!XqvLibraryItemsMeta) throw EInvalidOperation(QStringLiteral("No library item meta object"));
  return *XqvLibraryItemsMeta;
}

bool IsServerMode() { return modDataConnection && modDataConnection->IsServerMode(); }

// An empty path or a file that is already gone is accepted quietly, and the result of the removal
// is ignored. Callers that want a failed removal logged call QFile::remove themselves.
void RemoveFile(const QString& aPath) {
  if (!aPath.isEmpty() && QFileInfo::exists(aPath)) QFile::remove(aPath);
}

}  // namespace

// --- the cached state of an item -------------------------------------------------

TXqvBuildLibraryOverrideCachedItemContent::~TXqvBuildLibraryOverrideCachedItemContent() {
  // The cached item owns its two kept files, so dropping it from FCachedOverriddenContent also
  // deletes them from disk. The cache must therefore outlive the restore that reads them.
  RemoveFile(ContentFilePath);
  RemoveFile(SourceContentFilePath);
}

// --- stores ------------------------------------------------------------------------

struct TXqvBuildsLibraryOverrides::TStoreOps {
  // Pointers to members, so that one routine serves both payload stores: this->*(ops.Map) reaches
  // the content map or the source map depending on which table Ops returned.
  TPendingMap TXqvBuildsLibraryOverrides::*Map;
  // Key and file path of the entries sent by the running save. _Committed compares them with the
  // map to see what may be forgotten.
  std::vector<std::pair<QString, QString>> TXqvBuildsLibraryOverrides::*Sent;
  // Subfolder of the session's temp folder in which new pending files of this store are created.
  const char* Folder;
  const char* Name;  // "Content" or "Source", in the operations' names
  QByteArray (IXqv_RO_Service_Xqv5::*Get)(const QString&, const QString&);
  QString (IXqv_RO_Service_Xqv5::*Checksum)(const QString&, const QString&);
  // Set and Delete report failure by returning false as well as by throwing; SendEntry turns a
  // false into an exception.
  bool (IXqv_RO_Service_Xqv5::*Set)(const QString&, const QString&, const QByteArray&);
  bool (IXqv_RO_Service_Xqv5::*Delete)(const QString&, const QString&);
};

// Both tables are function-local statics built on first use, so the returned reference stays valid
// and callers may keep it for a whole loop. A new store operation has to be filled in for both, in
// the order of the struct's fields.
const TXqvBuildsLibraryOverrides::TStoreOps& TXqvBuildsLibraryOverrides::Ops(bool isSource) {
  static const TStoreOps content{&TXqvBuildsLibraryOverrides::FContentsToSave,
                                 &TXqvBuildsLibraryOverrides::FSentContents,
                                 "blo_content",
                                 "Content",
                                 &IXqv_RO_Service_Xqv5::GetBuilds_Library_Overrides_Content,
                                 &IXqv_RO_Service_Xqv5::GetBuilds_Library_Overrides_Content_Checksum,
                                 &IXqv_RO_Service_Xqv5::SetBuilds_Library_Overrides_Content,
                                 &IXqv_RO_Service_Xqv5::Delete_Library_Overrides_Content};
  static const TStoreOps source{&TXqvBuildsLibraryOverrides::FSourceContentsToSave,
                                &TXqvBuildsLibraryOverrides::FSentSourceContents,
                                "blo_source",
                                "Source",
                                &IXqv_RO_Service_Xqv5::GetBuilds_Library_Overrides_Source,
                                &IXqv_RO_Service_Xqv5::GetBuilds_Library_Overrides_Source_Checksum,
                                &IXqv_RO_Service_Xqv5::SetBuilds_Library_Overrides_Source,
                                &IXqv_RO_Service_Xqv5::Delete_Library_Overrides_Source};
  return isSource ? source : content;
}

// Key of the pending maps. Ids are lowered, so "AB1" with "C2" gives "ab1|c2", and the same pair
// in other letter case finds the same entry. The ids as they were passed stay in TPending, since
// those are what the server is called with.
QString TXqvBuildsLibraryOverrides::PairKey(const QString& idBuild, const QString& idLibraryItem) {
  return XqvLowerAscii(idBuild) + QLatin1Char('|') + XqvLowerAscii(idLibraryItem);
}

// --- construction ----------------------------------------------------------------------

TXqvBuildsLibraryOverrides::TXqvBuildsLibraryOverrides(TXqvMemDataTable* aDataTable)
    : TXqvFuncBaseFiltered(aDataTable) {
  // A service that cannot be resolved leaves its member empty without an error. Files() and
  // NotifyFetchFailure try again when they are needed, but the events service is asked for just
  // here, so without it no restore is hooked in before a save.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcEvents = c.TryResolve<IXqvCliServiceEvents>();
  // Override values must never be saved: whatever a restore could not put
  // back is put back before the save sends anything (or the save fails).
  if (FSvcEvents)
    FSubBeforeSave = FSvcEvents->OnBeforeProjectSave().Add([this] {
      if (HasUnrestoredItems()) RestoreUnrestored("OnBeforeProjectSave");
    });
}

TXqvBuildsLibraryOverrides::~TXqvBuildsLibraryOverrides() {
  // The handler captured this, so it has to be taken off the event before the object goes away; a
  // later save would otherwise call into a destroyed object.
  if (FSvcEvents) FSvcEvents->OnBeforeProjectSave().Remove(FSubBeforeSave);
}

// Resolves late when the constructor found no file service, and throws when there is still none,
// so callers can use the reference directly.
IXqvServiceFiles& TXqvBuildsLibraryOverrides::Files() {
  if (!FSvcFiles) FSvcFiles = xqv::di::GlobalContainer().TryResolve<IXqvServiceFiles>();
  if (!FSvcFiles) throw EInvalidOperation(QStringLiteral("No file service"));
  return *FSvcFiles;
}

IXqv_RO_Service_Xqv5& TXqvBuildsLibraryOverrides::Server() {
  if (!modDataConnection) throw EInvalidOperation(QStringLiteral("No data connection"));
  return modDataConnection->ServiceXqv5();
}

// The folder path and the new id are joined with nothing in between, so the folder path must bring
// its own separator. The file itself is not created here.
QString TXqvBuildsLibraryOverrides::NewTempPath(const QString& aSubFolder) {
  return Files().TempPath_GetSession(aSubFolder) + NewCompactId(32);
}

// In server mode a payload change does not wait for a save: whatever is pending in either store is
// sent now. In local mode this does nothing and the entries stay pending.
void TXqvBuildsLibraryOverrides::ApplyIfServerMode() {
  if (IsServerMode()) _ApplyUpdates();
}

// Without a notification service the message is dropped here. That loses no error, because
// ReadPayload throws the same message right after this call.
void TXqvBuildsLibraryOverrides::NotifyFetchFailure(const QString& aMessage) {
  if (!FSvcUserNotification)
    FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(aMessage, mtError, {mbOK}, -1);
}

// --- rows ----------------------------------------------------------------------------------

IAdvancedBuilds_Library_Overrides& TXqvBuildsLibraryOverrides::Typed() const {
  // The accessor object takes the table as an argument on each call. That is what allows the one
  // static fallback below to serve several tables.
  if (auto* typed = XqvAdvanced<IAdvancedBuilds_Library_Overrides>(*FDataTable)) return *typed;
  static TBizBuilds_Library_Overrides_ClientRules plain;  // a table without the client rules
  return plain;
}

// Turns the table's filter off and moves its cursor, so callers take a TXqvFuncStateGuard first.
// An empty id gives false without a search, otherwise the cursor stands on the pair's row when the
// result is true.
bool TXqvBuildsLibraryOverrides::LocatePair(const QString& idBuild, const QString& idLibraryItem) {
  FDataTable->SetFiltered(false);
  return !idBuild.isEmpty() && !idLibraryItem.isEmpty() && Typed().LocateItem(*FDataTable, idBuild, idLibraryItem);
}

// Reads the row under the cursor without checking that there is one. It belongs after a successful
// LocatePair or inside a RecordsWhere callback.
TXqvBuildLibraryOverrideInfo TXqvBuildsLibraryOverrides::CurrentInfo() const {
  const TXqvMemDataTable& t = *FDataTable;
  const IAdvancedBuilds_Library_Overrides& a = Typed();
  return {a.Get_idbuild(t), a.Get_idlibraryitem(t), a.Get_enabled(t) != 0, a.Get_properties(t)};
}

// An item counts as existing when it has a caption, so one with an empty caption is treated like a
// missing one. Without a library items object the answer is false.
bool TXqvBuildsLibraryOverrides::PairExists(const QString& idBuild, const QString& idLibraryItem) {
  return XqvBuildExists(idBuild) && XqvLibraryItems && !XqvLibraryItems->GetItemCaption(idLibraryItem).isEmpty();
}

// Shared body of the row setters: finds the pair's row or appends one, then lets aWrite fill in
// the fields that the setter is about. A pair whose build or item does not exist is ignored
// without an error.
template <class F>
void TXqvBuildsLibraryOverrides::WritePair(const QString& idBuild, const QString& idLibraryItem, F&& aWrite) {
  if (!PairExists(idBuild, idLibraryItem)) return;
  TXqvFuncStateGuard guard(*this);
  if (!guard.Saved()) return;
  TXqvMemDataTable& t = *FDataTable;
  // The search has to come before Edit or Append, because it decides between them and moves the
  // cursor to the row to be edited.
  const bool found = LocatePair(idBuild, idLibraryItem);
  found ? t.Edit() : t.Append();
  // The fields are written between opening the row and posting it, all inside this call. The ids
  // are set on a new row only; an existing row was found by them and keeps its spelling.
  XqvPostOrCancel(t, [&] {
    if (!found) {
      Typed().Set_idbuild(t, idBuild);
      Typed().Set_idlibraryitem(t, idLibraryItem);
    }
    aWrite(Typed(), t);
  });
}

// A pair without a row gives a default record, not an error.
TXqvBuildLibraryOverrideInfo TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideInfo(const QString& idBuild,
                                                                                     const QString& idLibraryItem) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocatePair(idBuild, idLibraryItem)) return {};
    return CurrentInfo();
  } catch (...) {
    // The pattern used throughout the class: log the method with its arguments, then rethrow the
    // same exception so that the caller still sees the failure.
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.GetBuildLibraryOverrideInfo(\"%s\", \"%s\")"),
               {idBuild, idLibraryItem});
    throw;
  }
}

TXqvBuildLibraryOverrideInfoArray TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideInfoListForBuild(
    const QString& idBuild) {
  try {
    // The callback ignores its argument because CurrentInfo reads from FDataTable, whose cursor
    // stands on the matching row while the callback runs.
    return RecordsWhere<TXqvBuildLibraryOverrideInfo>(XqvFilterEquals(kBuild, idBuild),
                                                      [this](const TXqvMemDataTable&) { return CurrentInfo(); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.GetBuildLibraryOverrideInfoListForBuild(\"%s\")"), {idBuild});
    throw;
  }
}

TXqvBuildLibraryOverrideInfoArray TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideInfoListForLibraryItem(
    const QString& idLibraryItem) {
  try {
    return RecordsWhere<TXqvBuildLibraryOverrideInfo>(XqvFilterEquals(kItem, idLibraryItem),
                                                      [this](const TXqvMemDataTable&) { return CurrentInfo(); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.GetBuildLibraryOverrideInfoListForLibraryItem(\"%s\")"),
               {idLibraryItem});
    throw;
  }
}

void TXqvBuildsLibraryOverrides::SetBuildLibraryOverrideInfo(const QString& idBuild, const QString& idLibraryItem,
                                                             bool isEnabled, const QString& Properties) {
  try {
    WritePair(idBuild, idLibraryItem, [&](IAdvancedBuilds_Library_Overrides& a, TXqvMemDataTable& t) {
      a.Set_enabled(t, FlagText(isEnabled));
      a.Set_properties(t, Properties);
    });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.SetBuildLibraryOverrideInfo(\"%s\", \"%s\", %d, \"%s\")"),
               {idBuild, idLibraryItem, FlagText(isEnabled), Properties});
    throw;
  }
}

// Changes the flag alone. When the pair has no row yet one is created, and its properties stay as
// the appended row has them.
void TXqvBuildsLibraryOverrides::SetBuildLibraryOverrideEnabled(const QString& idBuild, const QString& idLibraryItem,
                                                                bool isEnabled) {
  try {
    WritePair(idBuild, idLibraryItem,
              [&](IAdvancedBuilds_Library_Overrides& a, TXqvMemDataTable& t) { a.Set_enabled(t, FlagText(isEnabled)); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.SetBuildLibraryOverrideEnabled(\"%s\", \"%s\", %d)"),
               {idBuild, idLibraryItem, FlagText(isEnabled)});
    throw;
  }
}

void TXqvBuildsLibraryOverrides::SetBuildLibraryOverrideProperties(const QString& idBuild,
                                                                   const QString& idLibraryItem,
                                                                   const QString& Properties) {
  try {
    WritePair(idBuild, idLibraryItem,
              [&](IAdvancedBuilds_Library_Overrides& a, TXqvMemDataTable& t) { a.Set_properties(t, Properties); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.SetBuildLibraryOverrideProperties(\"%s\", \"%s\", \"%s\")"),
               {idBuild, idLibraryItem, Properties});
    throw;
  }
}

// Removes the row and marks both payloads for removal. A pair without a row is left alone, so its
// pending entries are not touched either.
void TXqvBuildsLibraryOverrides::DeleteLibraryOverride(const QString& idBuild, const QString& idLibraryItem) {
  try {
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved() || !LocatePair(idBuild, idLibraryItem)) return;
    FDataTable->Delete();
    const QString key = PairKey(idBuild, idLibraryItem);
    // Both stores get a removal entry even when nothing was pending for the pair, because the
    // server may hold a payload from an earlier save.
    for (bool isSource : {false, true}) {
      TPendingMap& map = this->*(Ops(isSource).Map);
      const auto it = map.find(key);
      // A pending file that cannot be deleted is just logged. The entry is replaced in any case,
      // so that file is no longer going to be sent.
      if (it != map.end() && !it->second.Path.isEmpty() && QFileInfo::exists(it->second.Path) &&
          !QFile::remove(it->second.Path) && FSvcDebugLogging)
        FSvcDebugLogging->LogWarning(QStringLiteral("TXqvBuildsLibraryOverrides.DeleteLibraryOverride.Delete(\"%s\")"),
                                     {it->second.Path});
      // An entry with an empty path stands for a removal: SendEntry calls the store's Delete for
      // it, ReadPayload gives an empty buffer and PayloadChecksum an empty text.
      map[key] = TPending{idBuild, idLibraryItem, QString()};
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.DeleteLibraryOverride(\"%s\", \"%s\")"),
               {idBuild, idLibraryItem});
    throw;
  }
}

void TXqvBuildsLibraryOverrides::DeleteAllLibraryOverridesForBuild(const QString& idBuild) {
  try {
    // ListWhere hands over the item ids as a list before the first deletion, so removing rows from
    // the table does not disturb the loop.
    for (const QString& item : ListWhere(XqvFilterEquals(kBuild, idBuild), kItem)) DeleteLibraryOverride(idBuild, item);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.DeleteAllLibraryOverridesForBuild(\"%s\")"), {idBuild});
    throw;
  }
}

void TXqvBuildsLibraryOverrides::DeleteAllLibraryOverridesForLibraryItem(const QString& idLibraryItem) {
  try {
    for (const QString& build : ListWhere(XqvFilterEquals(kItem, idLibraryItem), kBuild))
      DeleteLibraryOverride(build, idLibraryItem);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.DeleteAllLibraryOverridesForLibraryItem(\"%s\")"),
               {idLibraryItem});
    throw;
  }
}

// --- contents ------------------------------------------------------------------------------

bool TXqvBuildsLibraryOverrides::PendingContentPath(const QString& idBuild, const QString& idLibraryItem,
                                                    QString& aPath, bool isSource) const {
  // True means that an unsaved change exists, not that there is a file: for a pending removal the
  // result is true and aPath is empty. When nothing is pending aPath is left as it was.
  const TPendingMap& map = this->*(Ops(isSource).Map);
  const auto it = map.find(PairKey(idBuild, idLibraryItem));
  if (it == map.end()) return false;
  aPath = it->second.Path;
  return true;
}

// Gives nullptr when the pair has no row, an empty buffer when the row has no payload, and
// otherwise the payload. An unsaved change wins over the server's copy, so callers see what they
// last wrote before it is saved.
std::unique_ptr<QBuffer> TXqvBuildsLibraryOverrides::ReadPayload(const QString& idBuild, const QString& idLibraryItem,
                                                                 const TStoreOps& anOps) {
  try {
    {
      // The guard lives in a block of its own, so it has ended before the file or the server is
      // read.
      TXqvFuncStateGuard guard(*this);
      if (!guard.Saved() || !LocatePair(idBuild, idLibraryItem)) return nullptr;
    }
    auto r = std::make_unique<QBuffer>();
    r->open(QIODevice::ReadWrite);
    const TPendingMap& map = this->*(anOps.Map);
    const auto it = map.find(PairKey(idBuild, idLibraryItem));
    if (it != map.end()) {
      // A pending removal, or a pending file that is gone, reads as empty.
      if (!it->second.Path.isEmpty() && QFileInfo::exists(it->second.Path)) {
        QFile f(it->second.Path);
        if (!f.open(QIODevice::ReadOnly))
          throw EInOutError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {it->second.Path, f.errorString()}));
        XqvCopyWholeStream(f, *r);
      }
    } else {
      QByteArray data;
      try {
        data = (Server().*(anOps.Get))(idBuild, idLibraryItem);
      } catch (...) {
        // A failed fetch is shown to the user and then replaced by an exception type of its own,
        // which lets callers tell it from other errors. The outer handler logs it on the way out.
        const QString message =
            Format(XqvTr("An error occurred while fetching the library override content from the project file. Make "
                         "sure this is a valid Scrivane project: %s"),
                   {XqvExceptionMessage(std::current_exception())});
        NotifyFetchFailure(message);
        throw EXqvBuildLibraryOverrideContentFetchError(message);
      }
      if (!data.isEmpty()) r->write(data);
    }
    // Writing left the position at the end; without the step back a reader would get nothing.
    r->seek(0);
    return r;
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.GetBuildLibraryOverride%s(\"%s\", \"%s\")"),
               {QString::fromLatin1(anOps.Name), idBuild, idLibraryItem});
    throw;
  }
}

std::unique_ptr<QBuffer> TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideContent(const QString& idBuild,
                                                                                     const QString& idLibraryItem) {
  return ReadPayload(idBuild, idLibraryItem, Ops(false));
}
std::unique_ptr<QBuffer> TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideSource(const QString& idBuild,
                                                                                    const QString& idLibraryItem) {
  return ReadPayload(idBuild, idLibraryItem, Ops(true));
}

// Looks at the pending map first and asks the server only when the pair has no entry there. Unlike
// ReadPayload it does not look for the row.
QString TXqvBuildsLibraryOverrides::PayloadChecksum(const QString& idBuild, const QString& idLibraryItem,
                                                    const TStoreOps& anOps) {
  try {
    const TPendingMap& map = this->*(anOps.Map);
    const auto it = map.find(PairKey(idBuild, idLibraryItem));
    if (it == map.end()) return (Server().*(anOps.Checksum))(idBuild, idLibraryItem);
    // Empty content has no checksum, as the server reports it.
    return it->second.Path.isEmpty() ? QString() : XqvFileContentChecksum(it->second.Path);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.GetBuildLibraryOverride%sChecksum(\"%s\", \"%s\")"),
               {QString::fromLatin1(anOps.Name), idBuild, idLibraryItem});
    throw;
  }
}

QString TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideContentChecksum(const QString& idBuild,
                                                                          const QString& idLibraryItem) {
  return PayloadChecksum(idBuild, idLibraryItem, Ops(false));
}
QString TXqvBuildsLibraryOverrides::GetBuildLibraryOverrideSourceChecksum(const QString& idBuild,
                                                                         const QString& idLibraryItem) {
  return PayloadChecksum(idBuild, idLibraryItem, Ops(true));
}

// Stores a payload in a temp file and lists it as pending. A pair whose build or item does not
// exist is ignored, and the stream is then not read.
void TXqvBuildsLibraryOverrides::WritePayload(const QString& idBuild, const QString& idLibraryItem, QIODevice* aStream,
                                              const TStoreOps& anOps) {
  try {
    if (!PairExists(idBuild, idLibraryItem)) return;
    {
      TXqvFuncStateGuard guard(*this);
      if (!guard.Saved()) return;
      // The payload belongs to a row, so a missing one is created first. Its flag and properties
      // stay as the append leaves them.
      if (!LocatePair(idBuild, idLibraryItem)) AppendPair(kBuild, idBuild, kItem, idLibraryItem);
    }
    TPendingMap& map = this->*(anOps.Map);
    const QString key = PairKey(idBuild, idLibraryItem);
    const auto it = map.find(key);
    // Repeated changes before a save rewrite the same file; a pending removal
    // gives way to a new file.
    const QString path = it != map.end() && !it->second.Path.isEmpty() ? it->second.Path : NewTempPath(anOps.Folder);
    QString reason;
    if (!XqvSaveWholeStreamToFile(aStream, path, &reason))
      throw EInOutError(Format(XqvTr("The pending content of the library override of %s for %s could not be written: %s"),
                               {idLibraryItem, idBuild, reason}));
    // Recorded after the file was written in full, so a failed first write leaves no entry that a
    // save would try to send. Over a pending removal this assignment turns the entry back into
    // content.
    map[key] = TPending{idBuild, idLibraryItem, path};
    // If sending fails here, the entry is still in the map and the exception reaches the caller
    // through the handler below.
    ApplyIfServerMode();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.SetBuildLibraryOverride%s(\"%s\", \"%s\", STREAM)"),
               {QString::fromLatin1(anOps.Name), idBuild, idLibraryItem});
    throw;
  }
}

void TXqvBuildsLibraryOverrides::SetBuildLibraryOverrideContent(const QString& idBuild, const QString& idLibraryItem,
                                                                QIODevice* aContentStream) {
  WritePayload(idBuild, idLibraryItem, aContentStream, Ops(false));
}
void TXqvBuildsLibraryOverrides::SetBuildLibraryOverrideSource(const QString& idBuild, const QString& idLibraryItem,
                                                               QIODevice* aSourceStream) {
  WritePayload(idBuild, idLibraryItem, aSourceStream, Ops(true));
}

// --- sending and discarding ------------------------------------------------------------

void TXqvBuildsLibraryOverrides::SendEntry(const TPending& anEntry, const TStoreOps& anOps) {
  // Chooses the call by the path: with an empty one the stored payload is deleted, otherwise the
  // whole file is read and set. The entry itself stays as it is; taking it out of the map is left
  // to the callers.
  IXqv_RO_Service_Xqv5& server = Server();
  // A pending file that is gone is a failure, never an empty content.
  const bool ok = anEntry.Path.isEmpty()
                      ? (server.*(anOps.Delete))(anEntry.idBuild, anEntry.idLibraryItem)
                      : (server.*(anOps.Set))(anEntry.idBuild, anEntry.idLibraryItem, XqvReadWholeFile(anEntry.Path));
  if (!ok)
    throw EInOutError(Format(XqvTr("The content of the library override of %s for %s could not be stored."),
                             {anEntry.idLibraryItem, anEntry.idBuild}));
}

// Sends and forgets entry by entry, all contents before all sources. With three contents pending
// and the second failing, the first is gone from the map, while the second, the third and the
// sources remain for the next call.
void TXqvBuildsLibraryOverrides::_ApplyUpdates() {
  try {
    for (bool isSource : {false, true}) {
      const TStoreOps& ops = Ops(isSource);
      TPendingMap& map = this->*(ops.Map);
      while (!map.empty()) {
        const TPending entry = map.begin()->second;
        SendEntry(entry, ops);
        // Stored on its own: forgotten at once, so that a failure further on
        // sends only the rest again.
        RemoveFile(entry.Path);
        map.erase(map.begin());
      }
      (this->*(ops.Sent)).clear();
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides._ApplyUpdates"));
    throw;
  }
}

// Sends without forgetting: the transaction around it may still fail, so the map and the files
// stay until _Committed. After a rollback the next save sends the same entries again.
void TXqvBuildsLibraryOverrides::_SendUpdates() {
  try {
    for (bool isSource : {false, true}) {
      const TStoreOps& ops = Ops(isSource);
      auto& sent = this->*(ops.Sent);
      // Leftovers of a save that was sent but not committed must go, or _Committed would take them
      // for entries of this one.
      sent.clear();
      for (const auto& [key, entry] : this->*(ops.Map)) {
        SendEntry(entry, ops);
        sent.emplace_back(key, entry.Path);
      }
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides._SendUpdates"));
    throw;
  }
}

void TXqvBuildsLibraryOverrides::_Committed() {
  for (bool isSource : {false, true}) {
    const TStoreOps& ops = Ops(isSource);
    TPendingMap& map = this->*(ops.Map);
    for (const auto& [key, path] : this->*(ops.Sent)) {
      const auto it = map.find(key);
      // An entry is forgotten only if it still has the path that was sent. If a file was sent and
      // the override was deleted before the commit, the entry now has an empty path, differs, and
      // stays pending as a removal.
      if (it == map.end() || it->second.Path != path) continue;
      RemoveFile(path);
      map.erase(it);
    }
    (this->*(ops.Sent)).clear();
  }
}

// Drops the unsaved payload changes of both stores along with their files, so reads go to the
// server again.
void TXqvBuildsLibraryOverrides::_CancelUpdates() {
  try {
    for (bool isSource : {false, true}) {
      const TStoreOps& ops = Ops(isSource);
      TPendingMap& map = this->*(ops.Map);
      for (const auto& [key, entry] : map) {
        // Skips removals, files already gone and files deleted just now; what is left is a file
        // that could not be deleted, which is logged and does not stop the cancel.
        if (entry.Path.isEmpty() || !QFileInfo::exists(entry.Path) || QFile::remove(entry.Path)) continue;
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogWarning(
              QStringLiteral("TXqvBuildsLibraryOverrides._CancelUpdates.__DoCancelUpdates.Delete(\"%s\")"),
              {entry.Path});
      }
      map.clear();
      (this->*(ops.Sent)).clear();
    }
    FCachedOverriddenContent.clear();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides._CancelUpdates"));
    throw;
  }
}

// --- generation ------------------------------------------------------------------------------

namespace {

// The stored values of the item's fields, read (or written) on the library
// items' table under its own saved state: nulls stay nulls.
bool ReadStoredFields(const TXqvFuncBase& anOwner, const QString& anItemId, QVariantList& aValues) {
  // Works on the library items' table rather than this object's own, so the guard is given that
  // table explicitly. The cursor and filter changed below are those of the items.
  TXqvMemDataTable* table = Items().DataTable();
  TXqvFuncStateGuard guard(anOwner, table);
  if (!guard.Saved()) return false;
  table->SetFiltered(false);
  if (anItemId.isEmpty() || !table->Locate(kLibraryItemId, {anItemId})) return false;
  aValues.clear();
  // The values are kept in the order of kStoredFields and WriteStoredFields takes them back by
  // index, so the list must not change between the two calls.
  for (const QString& f : kStoredFields) aValues << table->Value(f);
  return true;
}

// False when the item is gone (deleted meanwhile: nothing to put back).
bool WriteStoredFields(const TXqvFuncBase& anOwner, const QString& anItemId, const QVariantList& aValues) {
  TXqvMemDataTable* table = Items().DataTable();
  TXqvFuncStateGuard guard(anOwner, table);
  // This has to throw: with false RestoreItem would take the item for deleted, mark it restored
  // and leave the override's values in it.
  if (!guard.Saved()) throw EInvalidOperation(QStringLiteral("The library items table cannot be used"));
  table->SetFiltered(false);
  if (!table->Locate(kLibraryItemId, {anItemId})) return false;
  // Unchanged items are left alone, so a restore does not open and post a row that already holds
  // the original values. This also makes a repeated restore harmless for the fields.
  bool same = true;
  for (int i = 0; i < kStoredFields.size(); ++i) same = same && SameStored(table->Value(kStoredFields[i]), aValues[i]);
  if (same) return true;
  table->Edit();
  XqvPostOrCancel(*table, [&] {
    for (int i = 0; i < kStoredFields.size(); ++i) table->SetValue(kStoredFields[i], aValues[i]);
  });
  return true;
}

}  // namespace

// Compares ids without regard to ASCII letter case, as PairKey does, and gives nullptr for an item
// that is not cached. The result points into the cache and is gone once that is cleared.
const TXqvBuildLibraryOverrideCachedItemContent* TXqvBuildsLibraryOverrides::CachedItem(
    const QString& idLibraryItem) const {
  for (const auto& [id, item] : FCachedOverriddenContent)
    if (XqvSameTextAscii(id, idLibraryItem)) return item.get();
  return nullptr;
}

// Restored entries stay in the cache until the next apply or cancel, so a filled cache alone does
// not mean that there is work left.
bool TXqvBuildsLibraryOverrides::HasUnrestoredItems() const {
  for (const auto& entry : FCachedOverriddenContent)
    if (!entry.second->Restored) return true;
  return false;
}

// Takes down everything ApplyOverride may overwrite, and must therefore run before it. Gives
// nullptr, with nothing added to the cache, when the item does not exist.
TXqvBuildLibraryOverrideCachedItemContent* TXqvBuildsLibraryOverrides::CacheItem(const QString& anItemId) {
  TXqvLibraryItems& items = Items();
  auto cache = std::make_unique<TXqvBuildLibraryOverrideCachedItemContent>();
  if (!ReadStoredFields(*this, anItemId, cache->StoredFields)) return nullptr;  // no such item
  // Values as the item's getters give them. RestoreItem does not write these back but
  // StoredFields, which keep the nulls; Kind decides what ApplyOverride writes.
  cache->Extension = items.GetItemExtension(anItemId);
  cache->Kind = items.GetItemKind(anItemId);
  cache->Source = items.GetItemSource(anItemId);
  cache->UrlFile = items.GetItemUrlFile(anItemId);
  cache->UrlLink = items.GetItemUrlLink(anItemId);
  QString pending;
  // Asked before the apply, because the apply leaves pending changes of its own. Only the answers
  // matter here; the path is not used, as the content is copied below.
  cache->HadPendingContent = items.PendingContentPath(anItemId, pending, false);
  cache->HadPendingSource = items.PendingContentPath(anItemId, pending, true);
  // Kept with the item because the mode may be another one at restore time, and what was applied
  // in server mode has already reached the server.
  cache->AppliedInServerMode = IsServerMode();
  // The contents go to files: an apply holds no item content in memory.
  auto saveCopy = [this, &anItemId](const std::unique_ptr<QBuffer>& aContent) -> QString {
    // No file is made for missing or empty content. RestoreItem reads the empty path as "the item
    // had none".
    if (!aContent || aContent->size() == 0) return {};
    const QString path = NewTempPath(QStringLiteral("orig_content"));
    QString reason;
    if (!XqvSaveWholeStreamToFile(aContent.get(), path, &reason))
      throw EInOutError(Format(XqvTr("The content of the library item %s could not be kept: %s"), {anItemId, reason}));
    return path;
  };
  cache->ContentFilePath = saveCopy(items.GetItemContent(anItemId));
  // Only the equation override writes the source content.
  if (cache->Kind == xlkEquation) cache->SourceContentFilePath = saveCopy(items.GetItemSourceContent(anItemId));
  cache->MetaValues = ItemsMeta().ListAllKeyValuesForItemId(anItemId);
  // Added once everything has been read. If a step above throws, the cache gets no half-filled
  // entry, and the destructor removes the files already written.
  FCachedOverriddenContent.emplace_back(anItemId, std::move(cache));
  // Each entry is held by a unique_ptr, so this pointer stays valid when later items make the list
  // grow.
  return FCachedOverriddenContent.back().second.get();
}

// Writes the override over the live item and notes in aCache what was touched, so that RestoreItem
// undoes just that. The cache entry must already hold the item's own values.
void TXqvBuildsLibraryOverrides::ApplyOverride(const TXqvBuildLibraryOverrideInfo& anOverride,
                                               TXqvBuildLibraryOverrideCachedItemContent& aCache) {
  TXqvLibraryItems& items = Items();
  TXqvLibraryItemsMeta& meta = ItemsMeta();
  const QString& id = anOverride.idLibraryItem;
  TXqvBuildLibraryOverrideProperties p;
  p.LoadFromXml(anOverride.Properties);

  // Every value of the kind is written, whether or not the XML holds it.
  const auto extension = [&] { items.SetItemExtension(id, p.GetPropExtension()); };
  const auto source = [&] { items.SetItemSource(id, p.GetPropSource()); };
  const auto urlFile = [&] { items.SetItemUrlFile(id, p.GetPropFilePath()); };
  const auto urlLink = [&] { items.SetItemUrlLink(id, p.GetPropFileURL()); };
  // The override's own content (none stored empties the item's).
  const auto content = [&] {
    const std::unique_ptr<QBuffer> stream = GetBuildLibraryOverrideContent(anOverride.idBuild, id);
    // Set before the write, so a write that fails halfway is still undone by the restore.
    // contentText and noteMetaKey keep the same order.
    aCache.ContentWritten = true;
    items.SetItemContent(id, stream.get());
  };
  const auto contentText = [&](const QString& aText) {
    aCache.ContentWritten = true;
    items.SetItemContentFromText(id, aText);
  };
  const auto noteMetaKey = [&](const QString& aKey) {
    // Each key is listed once even if it is written twice, so the restore handles it once.
    if (!aCache.WrittenMetaKeys.contains(aKey)) aCache.WrittenMetaKeys << aKey;
  };
  const auto metaText = [&](const QString& aKey, const QString& aValue) {
    noteMetaKey(aKey);
    meta.SetItemMetaStringValue(id, aKey, aValue);
  };
  const auto metaInt = [&](const QString& aKey, int aValue) {
    noteMetaKey(aKey);
    meta.SetItemMetaIntValue(id, aKey, aValue);
  };

  // The kind is the one cached from the item, not something the override's XML says. A new kind
  // needs a case here, and any value it writes beyond the four stored fields, content and meta
  // keys must also be kept by CacheItem.
  switch (aCache.Kind) {
    case xlkPicture:
    case xlkDocument:
      extension(), source(), urlFile(), urlLink(), content();
      break;
    case xlkMovie:
      extension(), source(), urlFile(), urlLink();
      metaInt(QStringLiteral("width"), p.GetPropWidth());
      metaInt(QStringLiteral("height"), p.GetPropHeight());
      content();
      break;
    case xlkVariable:
      // The text comes from the override's XML and not from its content store. Counters, HTML code
      // and dynamic content are filled from the XML in the same way.
      contentText(p.GetPropVariableValue());
      break;
    case xlkHtmlCode:
      extension(), source(), urlFile();
      // The three texts are packed into a single structured content, because an item has one
      // content to write them to.
      contentText(TXqvRawCodeContent::SaveStructuredContent(p.GetPropHtmlContent(), p.GetPropMarkdownContent(),
                                                            p.GetPropTextContent()));
      break;
    case xlkSnippet:
      source(), urlFile(), content();
      break;
    case xlkImageMap:
      extension();
      metaText(QStringLiteral("imagemap"), p.GetPropImageMap());
      content();
      break;
    case xlkBarCode:
      content();
      break;
    case xlkCounter:
      metaText(QStringLiteral("fmtempty"), p.GetPropEmptyCaptionFormat());
      contentText(p.GetPropCaptionFormat());
      break;
    case xlkEquation:
      extension(), source(), content();
      aCache.SourceWritten = true;
      // The content comes from the override's content store, but the source content is the
      // equation text of the XML.
      items.SetItemSourceContentFromText(id, p.GetPropEquation());
      break;
    case xlkDynamicContent:
      extension(), source(), urlFile();
      contentText(p.GetPropDynamicContent());
      break;
    default:  // folders and unknown kinds: nothing (the item is still cached)
      break;
  }
}

// Puts back the fields, then the payloads, then the meta values. Each finished part clears its own
// mark in aCache, so a call repeated after an exception does only what is left.
void TXqvBuildsLibraryOverrides::RestoreItem(const QString& anItemId, TXqvBuildLibraryOverrideCachedItemContent& aCache) {
  TXqvLibraryItems& items = Items();
  // An item deleted meanwhile keeps its deletion (of its payloads too).
  if (!WriteStoredFields(*this, anItemId, aCache.StoredFields)) {
    aCache.Restored = true;
    return;
  }
  // Each payload the apply wrote. Without an unsaved change of its own the
  // item's payload is the server's copy: when nothing was sent (local mode
  // throughout) the apply's pending change is simply forgotten. Otherwise
  // the kept copy is written back (into the pending file of an unsaved
  // change, or to the server), or the payload removed when it had none.
  const bool serverSeen = aCache.AppliedInServerMode || IsServerMode();
  const auto restorePayload = [&](bool isSource, bool& aWritten, bool aHadPending, const QString& aSaved) {
    if (!aWritten) return;
    QString pending;
    if (!aHadPending && !serverSeen) {
      // The mark is set before the write, so there may be no pending change at all if that write
      // failed; then there is nothing to forget.
      if (items.PendingContentPath(anItemId, pending, isSource)) items.ForgetPendingContent(anItemId, isSource);
    } else {
      if (!aSaved.isEmpty()) {
        QFile saved(aSaved);
        if (!saved.open(QIODevice::ReadOnly))
          throw EInOutError(Format(XqvTr("The kept content of the library item %s cannot be read: %s"),
                                   {anItemId, saved.errorString()}));
        isSource ? items.SetItemSourceContent(anItemId, &saved) : items.SetItemContent(anItemId, &saved);
      } else if (aHadPending) {
        // The item's own unsaved change was empty, so an empty one is written back instead of
        // dropping the payload. With a kept copy, the branch above writes that copy.
        isSource ? items.SetItemSourceContent(anItemId, nullptr) : items.SetItemContent(anItemId, nullptr);
      } else {
        items.RemoveItemContent(anItemId, isSource);
      }
    }
    // Reached when the payload is back. After an exception the mark stays set and the next restore
    // tries this payload again.
    aWritten = false;
  };
  restorePayload(false, aCache.ContentWritten, aCache.HadPendingContent, aCache.ContentFilePath);
  restorePayload(true, aCache.SourceWritten, aCache.HadPendingSource, aCache.SourceContentFilePath);
  // The meta keys the apply wrote: their values back, or gone again.
  TXqvLibraryItemsMeta& meta = ItemsMeta();
  // A key leaves the list once its value is back, so one that fails is the first to be tried next
  // time.
  while (!aCache.WrittenMetaKeys.isEmpty()) {
    const QString key = aCache.WrittenMetaKeys.first();
    auto previous = aCache.MetaValues.constEnd();
    // Keys are matched without regard to ASCII letter case and written back under their old
    // spelling. If the apply wrote "width" and the item had "Width" with 640, then "Width" gets
    // 640 again; with no match the written key is deleted.
    for (auto it = aCache.MetaValues.constBegin(); it != aCache.MetaValues.constEnd(); ++it)
      if (XqvSameTextAscii(it.key(), key)) previous = it;
    if (previous != aCache.MetaValues.constEnd())
      meta.SetItemMetaStringValue(anItemId, previous.key(), previous.value());
    else
      meta.DeleteKeyForItemId(anItemId, key);
    aCache.WrittenMetaKeys.removeFirst();
  }
  aCache.Restored = true;
}

// One item that fails does not keep the others from being restored. Each failure is logged under
// the caller's name, and the first one is thrown at the end, so the caller knows that something is
// still unrestored.
void TXqvBuildsLibraryOverrides::RestoreUnrestored(const char* aCaller) {
  std::exception_ptr first;
  for (auto& [id, cache] : FCachedOverriddenContent) {
    if (cache->Restored) continue;
    try {
      RestoreItem(id, *cache);
    } catch (...) {
      LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides.%s.RestoreItem(\"%s\")"),
                 {QString::fromLatin1(aCaller), id});
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

// Writes the enabled overrides of a build into the live library items. If it fails partway, the
// items changed so far are in the cache unrestored, and the restore call puts them back.
void TXqvBuildsLibraryOverrides::_DoApplyOverrideToBuild(const QString& idBuild) {
  try {
    // What an earlier restore could not put back goes back first: its kept
    // values would be lost with the cache.
    if (HasUnrestoredItems()) RestoreUnrestored("_DoApplyOverrideToBuild");
    // Comes after the restore above has succeeded: clearing deletes the kept files. If that
    // restore throws, this line is not reached and the cache stays whole.
    FCachedOverriddenContent.clear();
    for (const TXqvBuildLibraryOverrideInfo& o : GetBuildLibraryOverrideInfoListForBuild(idBuild)) {
      // A second row for an item (its id in other letters) would keep the
      // first override's values as the item's own.
      if (!o.isEnabled || CachedItem(o.idLibraryItem)) continue;
      // An override whose item no longer exists is passed over without an error.
      if (TXqvBuildLibraryOverrideCachedItemContent* cache = CacheItem(o.idLibraryItem)) ApplyOverride(o, *cache);
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides._DoApplyOverrideToBuild(\"%s\")"), {idBuild});
    throw;
  }
}

// Restores whatever is unrestored in the cache; idBuild is used for the log alone. With nothing
// left to restore it does nothing, so calling it twice is harmless.
void TXqvBuildsLibraryOverrides::_DoRestoreOriginalsToBuild(const QString& idBuild) {
  try {
    RestoreUnrestored("_DoRestoreOriginalsToBuild");
  } catch (...) {
    LogFailure(QStringLiteral("TXqvBuildsLibraryOverrides._DoRestoreOriginalsToBuild(\"%s\")"), {idBuild});
    throw;
  }
}

// --- wiring ------------------------------------------------------------------------------------

void XqvWireBuildsLibraryOverrides(TmodDataConnection& aModule) {
  // The last content step of the save: sent inside its transaction,
  // forgotten only once it is committed.
  aModule.SetApplyUpdatesStep(
      TXqvApplyUpdatesStep::ausLibraryOverrideContents,
      TXqvApplyUpdatesStepHandler{
          [] { return XqvBuildsLibraryOverrides && XqvBuildsLibraryOverrides->HasPendingUpdates(); },
          [] {
            // The handlers capture nothing and look at the global pointer, so they may stay
            // registered after the object is gone.
            if (XqvBuildsLibraryOverrides) XqvBuildsLibraryOverrides->_SendUpdates();
          },
          [] {
            if (XqvBuildsLibraryOverrides) XqvBuildsLibraryOverrides->_Committed();
          }});
  // The cancel hook is set only if the projects object already exists at this point, so that
  // object has to be created before the wiring runs.
  if (XqvProjects)
    XqvProjects->CancelUpdates[2] = [] {
      if (XqvBuildsLibraryOverrides) XqvBuildsLibraryOverrides->_CancelUpdates();
    };
}

// Undoes the wiring: an empty handler replaces the save step and the same cancel slot is emptied.
// Either part is skipped when its object is already gone.
void XqvUnwireBuildsLibraryOverrides() {
  if (modDataConnection)
    modDataConnection->SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausLibraryOverrideContents,
                                           TXqvApplyUpdatesStepHandler{});
  if (XqvProjects) XqvProjects->CancelUpdates[2] = nullptr;
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvBuildLibraryOverrideInfo::StaticRtti() {
  using T = TXqvBuildLibraryOverrideInfo;
  // Built on the first call and shared afterwards. The field names are the ones scripts use, so a
  // renamed member must keep its text here or those scripts no longer find it.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_BuildsLibraryOverrides.TXqvBuildLibraryOverrideInfo"))
                                     .Field(QStringLiteral("idBuild"), &T::idBuild)
                                     .Field(QStringLiteral("idLibraryItem"), &T::idLibraryItem)
                                     .Field(QStringLiteral("isEnabled"), &T::isEnabled)
                                     .Field(QStringLiteral("Properties"), &T::Properties)
                                     .Build();
  return t;
}
