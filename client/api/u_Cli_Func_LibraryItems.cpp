/*
 * Reads and edits the library item rows, holds changed payloads in temporary files until they are
 * sent to the server, draws items as pictures, and keeps an in-memory cache of captions and hints.
 * A payload write records a file path in a pending map; a save either sends and forgets entries
 * one at a time, or sends them all and forgets them after the commit. Row changes reach the cache
 * through hooks that mark ids in a deferred cache, whose flush refreshes entries through events.
 * Table cursor and filter are shared, so table work runs under a state guard.
 */
#include "u_Cli_Func_LibraryItems.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QtEndian>

#include <climits>

#include "Xqv.Cli.Data.Cache.h"
#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Cli.ImageList.h"
#include "Xqv.Cli.Pictures.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Color.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Readers.h"
#include "Xqv.RichText.Stream.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Types.h"
#include "Xqv.Utils.h"
#include "XqvServer_Intf.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Projects.h"
#include "u_Xqv_Variables.h"

// All four start as null and the code below tests them before use, so the parts work with some of
// them absent.
TXqvLibraryItems* XqvLibraryItems = nullptr;
TXqvLibraryItemsEx* XqvLibraryItemsEx = nullptr;
TXqvLibraryItemsCache* XqvLibraryItemsCache = nullptr;
TXqvLibraryItemsMeta* XqvLibraryItemsMeta = nullptr;

namespace {

const QString kId = QStringLiteral("idlibraryitems");
const QString kParent = QStringLiteral("idparent");
const QString kCaption = QStringLiteral("caption");
const QString kKind = QStringLiteral("kind");
const QString kSource = QStringLiteral("source");
// Upper bound for a single read or write step when payload bytes are copied.
constexpr qint64 kCopyBlockSize = 1024 * 1024;
// Serves only where the table or its caption column is not there to give a size.
constexpr int kDefaultCaptionSize = 45;

QString RootId() { return QString::fromLatin1(kXqvLibraryRootItemId); }

// An 8-bit column read back as a signed number (the root item's kind is -1).
int Int8Of(const QVariant& v, int aNull) {
  if (v.isNull() || !v.isValid()) return aNull;
  // The cast restores the sign of the stored byte: 255 comes back as -1, while 5 stays 5.
  return static_cast<qint8>(v.toInt());
}

// The caption index and every lookup in it must use this same fold, or counts would be kept under
// one key and searched under another.
QString FoldCaption(const QString& aCaption) { return XqvLowerAscii(aCaption); }

// The caption before numbering: filtered, trimmed, "NewItem" when nothing
// is left.
QString InitialCaptionUncut(const QString& aCaption) {
  const QString filtered = TXqvLibraryItemsEx::FilterCaptionString(aCaption).trimmed();
  return filtered.isEmpty() ? XqvTr("NewItem") : filtered;
}

// A picture of the bitmap class holding the image.
std::unique_ptr<TXqvPicture> BitmapOf(const QImage& anImage) {
  // Null in, null out: callers have to accept that no picture was made, for example when the image
  // could not be encoded.
  if (anImage.isNull()) return nullptr;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  if (!anImage.save(&buffer, "BMP")) return nullptr;
  std::unique_ptr<TXqvPicture> picture = XqvBitmapClass.Create();
  picture->LoadFromBytes(buffer.data());
  return picture;
}

// A single white pixel, which report output receives where other output gets a drawn placeholder.
std::unique_ptr<TXqvPicture> BlankBitmap() {
  QImage image(1, 1, QImage::Format_RGB32);
  image.fill(Qt::white);
  return BitmapOf(image);
}

}  // namespace

// --- length-prefixed text ------------------------------------------------------------

void StreamWriteLengthPrefixedString(QIODevice& aStream, const QString& aText) {
  // The count in front of the text is in UTF-8 bytes, not characters: a lone "é" is written as the
  // count 2 followed by two bytes.
  const QByteArray bytes = aText.toUtf8();
  if (bytes.size() > INT_MAX) throw EInOutError(QStringLiteral("Stream write error: the text is too long"));
  uchar head[4];
  // The byte order is fixed, so a payload written on one machine reads the same on another.
  qToLittleEndian<qint32>(static_cast<qint32>(bytes.size()), head);
  if (aStream.write(reinterpret_cast<const char*>(head), 4) != 4 || aStream.write(bytes) != bytes.size())
    throw EInOutError(QStringLiteral("Stream write error"));
}

// Reads what StreamWriteLengthPrefixedString wrote. A negative aMaxLength means no limit;
// otherwise the limit is compared with the byte count, not with the number of characters.
QString StreamReadLengthPrefixedString(QIODevice& aStream, qint64 aMaxLength) {
  const QString endOfStream = QStringLiteral("Unexpected end of stream.");
  char head[4];
  if (aStream.read(head, 4) != 4) throw EInOutError(endOfStream);
  const qint32 n = qFromLittleEndian<qint32>(head);
  if (n < 0 || (aMaxLength >= 0 && n > aMaxLength))
    throw EInOutError(Format(QStringLiteral("Stream read error: Invalid string length \"%d\""), {n}));
  // A count the stream cannot hold is refused before anything is allocated.
  if (!aStream.isSequential() && n > aStream.bytesAvailable()) throw EInOutError(endOfStream);
  QByteArray bytes;
  // A device may hand over less than was asked for, so the loop goes on until the count is
  // reached. The buffer grows with the data that really arrives, which matters for sequential
  // devices, where the count cannot be checked beforehand.
  while (bytes.size() < n) {
    const QByteArray part = aStream.read(std::min<qint64>(n - bytes.size(), kCopyBlockSize));
    // An empty part means the data ended early or the read failed; without this exit the loop
    // would never finish.
    if (part.isEmpty()) throw EInOutError(endOfStream);
    bytes += part;
  }
  QString text = QString::fromUtf8(bytes);
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// --- TXqvLibraryItems: helpers ---------------------------------------------------------

struct TXqvLibraryItems::TPayloadOps {
  // Item id to pending file. Three states matter: no entry means unchanged, a path means new
  // content, and an empty path means the payload is to be deleted.
  TPendingMap TXqvLibraryItems::*Map;
  // The id and path pairs handed over by _SendUpdates that still wait for _Committed.
  std::vector<std::pair<QString, QString>> TXqvLibraryItems::*Sent;
  QByteArray (IXqv_RO_Service_Xqv5::*Get)(const QString&);
  QString (IXqv_RO_Service_Xqv5::*Checksum)(const QString&);
  bool (IXqv_RO_Service_Xqv5::*Set)(const QString&, const QByteArray&);
  bool (IXqv_RO_Service_Xqv5::*Delete)(const QString&);
};

// Selects the set of member pointers for the main payload or the source payload, so that one body
// of code serves both. The sets are static, which keeps the returned reference valid for the whole
// run.
const TXqvLibraryItems::TPayloadOps& TXqvLibraryItems::Ops(bool isSource) {
  static const TPayloadOps content{&TXqvLibraryItems::FContentsToSave,
                                   &TXqvLibraryItems::FSentContents,
                                   &IXqv_RO_Service_Xqv5::GetLibraryItemContent,
                                   &IXqv_RO_Service_Xqv5::GetLibraryItemContentChecksum,
                                   &IXqv_RO_Service_Xqv5::SetLibraryItemContent,
                                   &IXqv_RO_Service_Xqv5::DeleteLibraryItemContent};
  static const TPayloadOps source{&TXqvLibraryItems::FSourceContentsToSave,
                                  &TXqvLibraryItems::FSentSourceContents,
                                  &IXqv_RO_Service_Xqv5::GetLibraryItemSourceContent,
                                  &IXqv_RO_Service_Xqv5::GetLibraryItemSourceContentChecksum,
                                  &IXqv_RO_Service_Xqv5::SetLibraryItemSourceContent,
                                  &IXqv_RO_Service_Xqv5::DeleteLibraryItemSourceContent};
  return isSource ? source : content;
}

TXqvLibraryItems::TXqvLibraryItems(TXqvMemDataTable* aDataTable) : TXqvFuncBase(aDataTable) {
  // Services are optional at this point. A service missing now is looked up again where it is
  // needed, so construction does not depend on the order of registration.
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
}

TXqvLibraryItems::~TXqvLibraryItems() = default;

IXqvServiceFiles& TXqvLibraryItems::Files() {
  if (!FSvcFiles) FSvcFiles = xqv::di::GlobalContainer().TryResolve<IXqvServiceFiles>();
  // File access has no fallback: without the service no pending path can be formed, so the caller
  // gets an exception instead of a null.
  if (!FSvcFiles) throw EInvalidOperation(QStringLiteral("No file service"));
  return *FSvcFiles;
}

IXqv_RO_Service_Xqv5& TXqvLibraryItems::Server() {
  if (!modDataConnection) throw EInvalidOperation(QStringLiteral("No data connection"));
  return modDataConnection->ServiceXqv5();
}

// Moves the shared cursor onto the item, so callers hold a state guard. An empty id, a missing
// table and a closed table all count as "not found".
bool TXqvLibraryItems::LocateItem(const QString& anItemId) {
  if (anItemId.isEmpty() || !FDataTable || !FDataTable->Active()) return false;
  return FDataTable->Locate(kId, {anItemId});
}

// A missing row and a null field both give an empty value; aFound is the way to tell them apart.
QVariant TXqvLibraryItems::ReadField(const QString& anItemId, const char* aField, bool* aFound) {
  if (aFound) *aFound = false;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !LocateItem(anItemId)) return {};
  if (aFound) *aFound = true;
  // The result is built before the guard goes out of scope, so it is read while the cursor still
  // stands on the item.
  return FDataTable->Value(QString::fromLatin1(aField));
}

bool TXqvLibraryItems::WriteField(const QString& anItemId, const char* aField, const QVariant& aValue) {
  TXqvFuncStateGuard g(*this);
  // Edit works on the current row, so nothing may be changed unless the item was found first.
  if (!g.Saved() || !LocateItem(anItemId)) return false;
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { FDataTable->SetValue(QString::fromLatin1(aField), aValue); });
  return true;
}

// The item counts as its own descendant. The climb leaves the cursor on another row, so a caller
// must locate its row again before editing.
bool TXqvLibraryItems::IsSelfOrDescendant(const QString& aCandidate, const QString& anItemId) {
  // Climbs from the candidate; the step bound ends the climb on a cyclic chain.
  QString cur = aCandidate;
  for (int steps = FDataTable->RecordCount() + 1; steps >= 0 && !cur.isEmpty(); --steps) {
    if (cur == anItemId) return true;
    // The comparison above comes first, so that asking about the root item itself still succeeds;
    // only then does reaching the root, or a missing row, end the climb with "no".
    if (cur == RootId() || !LocateItem(cur)) return false;
    cur = FDataTable->AsString(kParent);
  }
  return false;
}

// In server mode a change is sent right away; otherwise it stays pending until the next save.
// Callers run this after their guard has ended, when the table state is already restored.
void TXqvLibraryItems::ApplyIfServerMode() {
  if (modDataConnection && modDataConnection->IsServerMode()) _ApplyUpdates();
}

// The name is a fresh id and not the item's, so the main and source payloads of one item never
// share a file.
QString TXqvLibraryItems::NewPendingPath() {
  return Files().TempPath_GetSession(QStringLiteral("lib")) + NewCompactId(32);
}

// True means that a change is pending, not that a file exists: for a payload marked as deleted the
// result is true with an empty path.
bool TXqvLibraryItems::PendingContentPath(const QString& anItemId, QString& aPath, bool isSource) const {
  const TPendingMap& map = this->*(Ops(isSource).Map);
  const auto it = map.find(anItemId);
  if (it == map.end()) return false;
  aPath = it->second;
  return true;
}

// --- TXqvLibraryItems: fields ----------------------------------------------------------

QString TXqvLibraryItems::GetItemCaption(const QString& anItemId) { return ReadField(anItemId, "caption").toString(); }
QString TXqvLibraryItems::GetItemExtension(const QString& anItemId) {
  return ReadField(anItemId, "extension").toString();
}
QString TXqvLibraryItems::GetItemParent(const QString& anItemId) { return ReadField(anItemId, "idparent").toString(); }
QString TXqvLibraryItems::GetItemUrlFile(const QString& anItemId) { return ReadField(anItemId, "urlfile").toString(); }
QString TXqvLibraryItems::GetItemUrlLink(const QString& anItemId) { return ReadField(anItemId, "urllink").toString(); }
// The result -1 is given for a missing item and for a null field, and it is also the kind of the
// root item, so it does not prove that the item is absent.
int TXqvLibraryItems::GetItemKind(const QString& anItemId) { return Int8Of(ReadField(anItemId, "kind"), -1); }
int TXqvLibraryItems::GetItemSource(const QString& anItemId) { return Int8Of(ReadField(anItemId, "source"), -1); }

bool TXqvLibraryItems::SetItemExtension(const QString& anItemId, const QString& anExtension) {
  return WriteField(anItemId, "extension", anExtension);
}
bool TXqvLibraryItems::SetItemKind(const QString& anItemId, int aKind) {
  // Only the low byte is kept, read as signed: -1 stays -1, 255 also becomes -1, and 300 is stored
  // as 44.
  return WriteField(anItemId, "kind", static_cast<qint8>(aKind & 0xFF));
}
bool TXqvLibraryItems::SetItemSource(const QString& anItemId, int aSource) {
  return WriteField(anItemId, "source", static_cast<qint8>(aSource & 0xFF));
}
bool TXqvLibraryItems::SetItemUrlFile(const QString& anItemId, const QString& anUrlFile) {
  return WriteField(anItemId, "urlfile", anUrlFile);
}
bool TXqvLibraryItems::SetItemUrlLink(const QString& anItemId, const QString& anUrlLink) {
  return WriteField(anItemId, "urllink", anUrlLink);
}

// --- TXqvLibraryItems: tree and identity -----------------------------------------------

QString TXqvLibraryItems::GetProjectItem() {
  TXqvFuncStateGuard g(*this);
  // Empty when the table holds no root row, which callers take as "no library to work on".
  return g.Saved() && LocateItem(RootId()) ? RootId() : QString();
}

QString TXqvLibraryItems::GetItemByCaption(const QString& aCaption) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !FDataTable->Locate(kCaption, {aCaption})) return {};
  return FDataTable->AsString(kId);
}

QString TXqvLibraryItems::CreateItem() {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return {};
  const QString root = GetProjectItem();
  // A new item hangs under the root, so without a root row none is created.
  if (root.isEmpty()) return {};
  // The id is chosen before the row is added, so it can be returned without reading the row back.
  const QString id = NewCompactId(32);
  const QString caption = XqvLibraryItemsCache ? XqvLibraryItemsCache->GenerateUniqueCaption(XqvTr("NewItem"), {})
                                               : XqvTr("NewItem");
  // The kind is not set here; a caller that needs a certain kind sets it afterwards, as
  // SetVariableValueByName does.
  FDataTable->Append();
  XqvPostOrCancel(*FDataTable, [&] {
    FDataTable->SetValue(kCaption, caption);
    FDataTable->SetValue(kId, id);
    FDataTable->SetValue(kParent, root);
  });
  return id;
}

// Deletes the item together with everything below it. The result is false as soon as one row of
// the subtree refuses; rows deleted before that stay deleted. With children A and B, a refusal by
// B leaves B and the parent, but A is gone.
bool TXqvLibraryItems::DeleteItem(const QString& anItemId) {
  bool result = false;
  {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || anItemId == RootId()) return false;
    // Children first, leaves upwards; the first refusal keeps the item.
    // Children already on the way down (a looping parent chain) are left to
    // the call that met them first.
    struct TWalk {
      TXqvLibraryItems& Self;
      QSet<QString> Visited;
      bool Delete(const QString& anId) {
        Visited.insert(anId);
        TXqvMemDataTable& t = *Self.FDataTable;
        // The ids are gathered before anything is deleted, because the deletions and the nested
        // calls move the cursor and change the filter of this same table.
        QStringList children;
        t.SetFiltered(false);
        t.SetFilter(XqvFilterEquals(kParent, anId));
        t.SetFiltered(true);
        for (t.First(); !t.Eof(); t.Next()) children << t.AsString(kId);
        // The filter must be off before the descent: the nested calls and DeleteOne look for rows
        // that the children filter would hide.
        t.SetFiltered(false);
        t.SetFilter(QString());
        for (const QString& child : children) {
          if (Visited.contains(child)) continue;
          // The root is never deleted, even if damaged data lists it as somebody's child.
          if (child == RootId() || !Delete(child)) return false;
        }
        // The row itself goes last, so a refusal below never leaves children without their parent.
        return Self.DeleteOne(anId);
      }
    } walk{*this, {}};
    result = walk.Delete(anItemId);
  }
  // Runs outside the guard's block and also after a refusal, since part of the subtree may already
  // have left deletion marks to send.
  ApplyIfServerMode();
  return result;
}

// Deletes a single row and marks both of its payloads as deleted. The children must already be
// gone.
bool TXqvLibraryItems::DeleteOne(const QString& anItemId) {
  if (!LocateItem(anItemId)) return false;
  try {
    FDataTable->Delete();
    // The payloads go on the server with the next save: an empty path.
    bool ok = true;
    // The pass covers the main and the source payload, since the item may have either or both.
    for (bool isSource : {false, true}) {
      TPendingMap& map = this->*(Ops(isSource).Map);
      const auto it = map.find(anItemId);
      if (it != map.end() && !it->second.isEmpty() && QFileInfo::exists(it->second) && !QFile::remove(it->second))
        ok = false;
      // The mark is set even when nothing was pending, because the server may still hold a payload
      // from an earlier save.
      map[anItemId] = QString();
    }
    return ok;
  } catch (...) {
    // A refusal of the client rules (a system variable) or a failing
    // cascade: the item stays.
    return false;
  }
}

// Only the parent is ever written. Lists are sorted by caption, so the "first" and "insert" modes
// lead to the same result as the plain ones.
bool TXqvLibraryItems::MoveItem(const QString& anItemId, const QString& aReferencedItemId,
                                TXqvLibraryItemAttachMode oAttachMode) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || anItemId == RootId()) return false;
  // Both rows must exist. The order of the two lookups leaves the cursor on the item being moved.
  if (!LocateItem(aReferencedItemId) || !LocateItem(anItemId)) return false;
  switch (oAttachMode) {
    case xlamAdd:
    case xlamAddFirst:
    case xlamInsert: {
      // The root has no siblings, so nothing can be placed beside it.
      if (aReferencedItemId == RootId()) return false;
      // The cursor stands on the moved item after the check above; without this lookup the item's
      // own parent would be read instead of the reference's.
      LocateItem(aReferencedItemId);
      const QString parent = FDataTable->AsString(kParent);
      if (parent.isEmpty()) return false;
      // Being a sibling of the reference means being a child of its parent, so the rest, including
      // the cycle check, is left to the child branch.
      return MoveItem(anItemId, parent, xlamAddChild);
    }
    case xlamAddChild:
    case xlamAddChildFirst: {
      // Into the reference when it is a folder, else into the nearest folder
      // above it, else under the root item.
      QString target = aReferencedItemId;
      // Ids already passed; meeting one again means that the parent chain loops, and the move is
      // refused.
      QSet<QString> seen;
      // Stops on a folder, on the root or on an id without a row. Dropping A on picture P inside
      // folder F passes P and stops at F, so A ends up in F.
      while (LocateItem(target) && Int8Of(FDataTable->Value(kKind), -1) != xlkFolder && target != RootId()) {
        if (seen.contains(target)) return false;
        seen.insert(target);
        target = FDataTable->AsString(kParent);
      }
      // The loop also ends on a dangling parent id, so the target has to be confirmed as a real
      // row.
      if (!LocateItem(target)) return false;
      // The library stays a tree: never under the item itself or below it.
      if (IsSelfOrDescendant(target, anItemId)) return false;
      // The descent check climbed through other rows; without this second lookup the edit would
      // change the parent of the wrong one.
      if (!LocateItem(anItemId)) return false;
      FDataTable->Edit();
      XqvPostOrCancel(*FDataTable, [&] { FDataTable->SetValue(kParent, target); });
      return true;
    }
  }
  return false;
}

// Returns the caption as stored, which can differ from the one asked for after filtering, cutting
// or numbering. Empty means that nothing was renamed.
QString TXqvLibraryItems::SetItemCaption(const QString& anItemId, const QString& aCaption) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return {};
  // The item's own id is passed as ignored, so its present caption is no clash: renaming "Logo" to
  // "logo" gives "logo" and not a numbered form.
  const QString unique = XqvLibraryItemsCache ? XqvLibraryItemsCache->GenerateUniqueCaption(aCaption, {anItemId})
                                              : InitialCaptionUncut(aCaption).left(kDefaultCaptionSize);
  if (!LocateItem(anItemId)) return {};
  FDataTable->Edit();
  XqvPostOrCancel(*FDataTable, [&] { FDataTable->SetValue(kCaption, unique); });
  if (!LocateItem(anItemId)) return {};
  return FDataTable->AsString(kCaption);
}

TXqvLibraryItemsInfoArray TXqvLibraryItems::GetItemList(const QList<int>& aIncludingKinds) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved()) return {};
  TXqvMemDataTable& t = *FDataTable;
  // A filter left by the caller would hide rows, above all when no kinds are given and no new
  // filter is set. The guard restores the caller's state.
  t.SetFiltered(false);
  if (!aIncludingKinds.isEmpty()) {
    QStringList terms;
    // The kinds 1 and 3 give the filter "kind = 1 OR kind = 3"; an empty list means every kind.
    for (int kind : aIncludingKinds) terms << QStringLiteral("kind = %1").arg(kind);
    t.SetFilter(terms.join(QStringLiteral(" OR ")));
    t.SetFiltered(true);
  }
  t.Sort({kCaption}, {TXqvSortDirection::sdAscending});
  const int id = t.FieldIndex(kId), caption = t.FieldIndex(kCaption), ext = t.FieldIndex(QStringLiteral("extension")),
            kind = t.FieldIndex(kKind), source = t.FieldIndex(kSource);
  TXqvLibraryItemsInfoArray r;
  const int n = t.RecordCount();
  r.reserve(n);
  // Rows are read by position in the sorted and filtered view, with the column indexes looked up
  // once ahead of the loop.
  for (int i = 0; i < n; ++i) {
    TXqvLibraryItemsInfo info;
    info.Id = t.ValueAt(i, id).toString();
    info.Caption = t.ValueAt(i, caption).toString();
    info.Extension = t.ValueAt(i, ext).toString();
    info.Kind = Int8Of(t.ValueAt(i, kind), -1);
    info.Source = Int8Of(t.ValueAt(i, source), -1);
    r << info;
  }
  return r;
}

// Only the Id of each result is filled in; the other fields keep their defaults. The server
// compares the payloads it holds, so a change that is still pending here has no influence.
TXqvLibraryItemsInfoArray TXqvLibraryItems::GetItemsWithSameContent(const QString& anItemId,
                                                                   const QStringList& aFilteredItems) {
  TXqvLibraryItemsInfoArray r;
  for (const QString& id : Server().GetLibraryItemsWithSameContent(anItemId, aFilteredItems)) {
    TXqvLibraryItemsInfo info;
    info.Id = id;
    r << info;
  }
  return r;
}

bool TXqvLibraryItems::GetItemIsLocked(const QString& anItemId, QString& aLockUser, QDateTime& aLockDateTime) {
  // Cleared first, so that a name from an earlier call cannot survive a negative answer.
  aLockUser.clear();
  return Server().IsResourceLocked(XqvResourceType::LibraryItem, anItemId, aLockUser, aLockDateTime);
}

QString TXqvLibraryItems::GetItemUrlFileAbsolute(const QString& anItemId) {
  const QString stored = GetItemUrlFile(anItemId);
  if (stored.isEmpty()) return stored;
  const QFileInfo info(stored);
  if (info.isAbsolute()) return stored;
  // A relative path belongs to the project file's folder (the working
  // folder of the program is no place of the project's).
  const QString project = XqvProjects ? XqvProjects->GetProjectName() : QString();
  // With the project in "/w" and a stored path "img/a.png", the result is "/w/img/a.png" if that
  // file exists. If it does not, the stored relative path comes back, so callers must still test
  // for the file.
  if (!project.isEmpty()) {
    const QString beside = QFileInfo(project).absolutePath() + QLatin1Char('/') + stored;
    if (QFileInfo(beside).isFile()) return beside;
  }
  return stored;
}

// --- TXqvLibraryItems: payloads --------------------------------------------------------

std::unique_ptr<QBuffer> TXqvLibraryItems::ReadPayload(const QString& anItemId, const TPayloadOps& anOps) {
  {
    // The guard covers only the check that the item exists and ends before the payload is fetched.
    // Null means there is no such item; an item without a payload gives an empty buffer instead.
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateItem(anItemId)) return nullptr;
  }
  auto r = std::make_unique<QBuffer>();
  r->open(QIODevice::ReadWrite);
  // A pending change takes precedence over the server, so readers see unsaved content straight
  // away.
  const TPendingMap& map = this->*(anOps.Map);
  const auto it = map.find(anItemId);
  if (it != map.end()) {
    // A deleted payload, or a pending file that is gone, reads as empty.
    if (!it->second.isEmpty() && QFileInfo::exists(it->second)) r->write(XqvReadWholeFile(it->second));
  } else {
    QByteArray data;
    // Any failure of the fetch becomes one exception type with one message. The user is told here,
    // so callers that swallow the exception, such as GetItemContentAsText, do not hide the
    // problem.
    try {
      data = (Server().*(anOps.Get))(anItemId);
    } catch (...) {
      const QString message =
          Format(XqvTr("An error occurred while fetching the library item content from the project file. Make sure "
                       "this is a valid Scrivane project: %s"),
                 {XqvExceptionMessage(std::current_exception())});
      if (!FSvcUserNotification)
        FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
      if (FSvcUserNotification) FSvcUserNotification->NotifyUser(message, mtError, {mbOK}, -1);
      // Thrown whether or not a notification service was there to show the message.
      throw EXqvLibraryItemContentFetchError(message);
    }
    for (qint64 at = 0; at < data.size(); at += kCopyBlockSize)
      r->write(data.constData() + at, std::min<qint64>(kCopyBlockSize, data.size() - at));
  }
  // Writing left the position at the end; callers expect to read from the start.
  r->seek(0);
  return r;
}

std::unique_ptr<QBuffer> TXqvLibraryItems::GetItemContent(const QString& anItemId) {
  return ReadPayload(anItemId, Ops(false));
}
std::unique_ptr<QBuffer> TXqvLibraryItems::GetItemSourceContent(const QString& anItemId) {
  return ReadPayload(anItemId, Ops(true));
}

QString TXqvLibraryItems::GetItemContentAsText(const QString& anItemId) {
  {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateItem(anItemId)) return {};
    // The text of a system variable does not come from a payload, so it is answered before any
    // payload is read.
    if (Int8Of(FDataTable->Value(kKind), -1) == xlkSystemVariable) return GetSystemVariableValue(anItemId);
  }
  try {
    const std::unique_ptr<QBuffer> s = GetItemContent(anItemId);
    // An empty payload has no length in front to read and simply means empty text.
    if (!s || s->size() == 0) return {};
    return StreamReadLengthPrefixedString(*s, -1);
  } catch (...) {
    // A failed fetch and a malformed payload also give empty text, so an empty result does not
    // prove that the item has no content.
    return {};
  }
}

QString TXqvLibraryItems::GetItemSourceContentAsText(const QString& anItemId) {
  try {
    const std::unique_ptr<QBuffer> s = GetItemSourceContent(anItemId);
    if (!s || s->size() == 0) return {};
    if (!FSvcUtils) FSvcUtils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
    // Without the service the bytes are taken as plain UTF-8, which is what
    // SetItemSourceContentFromText writes in the same situation. The two fallbacks must stay
    // alike.
    return FSvcUtils ? FSvcUtils->StreamReadString(s.get(), -1) : QString::fromUtf8(s->data());
  } catch (...) {
    return {};
  }
}

QString TXqvLibraryItems::PayloadChecksum(const QString& anItemId, const TPayloadOps& anOps) {
  const TPendingMap& map = this->*(anOps.Map);
  const auto it = map.find(anItemId);
  // Without a pending change the server's value is the right one. With one, the checksum is taken
  // from the pending file, so unsaved content is already reflected.
  if (it == map.end()) return (Server().*(anOps.Checksum))(anItemId);
  // An empty payload has no checksum, as the server reports it.
  return it->second.isEmpty() ? QString() : XqvFileContentChecksum(it->second);
}

QString TXqvLibraryItems::GetItemContentChecksum(const QString& anItemId) { return PayloadChecksum(anItemId, Ops(false)); }
QString TXqvLibraryItems::GetItemSourceContentChecksum(const QString& anItemId) {
  return PayloadChecksum(anItemId, Ops(true));
}

// Copies the content into a pending file and records it. False means that the item or the table
// state was not available; a failed write throws.
bool TXqvLibraryItems::WritePayload(const QString& anItemId, QIODevice* aContent, const TPayloadOps& anOps) {
  bool result = false;
  {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved()) return false;
    if (LocateItem(anItemId)) {
      TPendingMap& map = this->*(anOps.Map);
      auto it = map.find(anItemId);
      // A deletion mark has an entry but no file, so it needs a new path just like an item without
      // an entry.
      const bool added = it == map.end() || it->second.isEmpty();
      // Repeated changes before a save rewrite the same file.
      const QString path = added ? NewPendingPath() : it->second;
      // The file is replaced whole or not at all: a failed write keeps the
      // change made before.
      QString reason;
      // The throw comes before the map is touched, so a pending deletion or an earlier change
      // stays exactly as it was.
      if (!XqvSaveWholeStreamToFile(aContent, path, &reason))
        throw EInOutError(Format(XqvTr("The pending content of the library item %s could not be written: %s"),
                                 {anItemId, reason}));
      // Recorded only once the file is complete, so a path in the map stands for content that was
      // fully written.
      map[anItemId] = path;
      result = true;
    }
  }
  // Outside the guard's block; in server mode this sends everything pending, not just this
  // payload.
  ApplyIfServerMode();
  return result;
}

bool TXqvLibraryItems::SetItemContent(const QString& anItemId, QIODevice* aContent) {
  return WritePayload(anItemId, aContent, Ops(false));
}
bool TXqvLibraryItems::SetItemSourceContent(const QString& anItemId, QIODevice* aContent) {
  return WritePayload(anItemId, aContent, Ops(true));
}

bool TXqvLibraryItems::SetItemContentFromBytes(const QString& anItemId, const QByteArray& aContent) {
  QBuffer b;
  b.setData(aContent);
  // The order matters: QBuffer ignores setData once it is open.
  b.open(QIODevice::ReadOnly);
  return SetItemContent(anItemId, &b);
}

bool TXqvLibraryItems::SetItemContentFromFile(const QString& anItemId, const QString& aContentFile) {
  // A missing file is an ordinary "no", while a file that exists but cannot be opened throws with
  // the reason.
  if (aContentFile.isEmpty() || !QFileInfo(aContentFile).isFile()) return false;
  QFile f(aContentFile);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {aContentFile, f.errorString()}));
  return SetItemContent(anItemId, &f);
}

bool TXqvLibraryItems::SetItemContentFromText(const QString& anItemId, const QString& aContentText) {
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  // The text carries its byte count in front, because GetItemContentAsText reads it back in that
  // form.
  StreamWriteLengthPrefixedString(b, aContentText);
  return SetItemContent(anItemId, &b);
}

bool TXqvLibraryItems::SetItemSourceContentFromText(const QString& anItemId, const QString& aContentText) {
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  // Source text uses the service's own string format, not the length-prefixed form of the main
  // payload, so the two kinds of text cannot be read by each other's methods.
  if (!FSvcUtils) FSvcUtils = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>();
  if (FSvcUtils)
    FSvcUtils->StreamWriteString(&b, aContentText);
  else
    b.write(aContentText.toUtf8());
  return SetItemSourceContent(anItemId, &b);
}

bool TXqvLibraryItems::RemoveItemContent(const QString& anItemId, bool isSource) {
  {
    TXqvFuncStateGuard g(*this);
    if (!g.Saved() || !LocateItem(anItemId)) return false;
    TPendingMap& map = this->*(Ops(isSource).Map);
    const auto it = map.find(anItemId);
    if (it != map.end() && !it->second.isEmpty()) QFile::remove(it->second);
    // The mark must stay in the map. Erasing the entry would make the payload still held by the
    // server visible again.
    map[anItemId] = QString();
  }
  ApplyIfServerMode();
  return true;
}

// Drops the pending change itself, whereas RemoveItemContent asks for a deletion. Afterwards reads
// go back to what the server holds.
void TXqvLibraryItems::ForgetPendingContent(const QString& anItemId, bool isSource) {
  TPendingMap& map = this->*(Ops(isSource).Map);
  const auto it = map.find(anItemId);
  if (it == map.end()) return;
  // The entry is kept when its file cannot be removed, so the change is neither lost nor half
  // forgotten.
  if (!it->second.isEmpty() && QFileInfo::exists(it->second) && !QFile::remove(it->second))
    throw EInOutError(Format(XqvTr("The pending content of the library item %s could not be removed."), {anItemId}));
  map.erase(it);
}

// --- TXqvLibraryItems: saving and discarding -------------------------------------------

void TXqvLibraryItems::SendEntry(const QString& anId, const QString& aPath, const TPayloadOps& anOps) {
  IXqv_RO_Service_Xqv5& server = Server();
  bool ok = false;
  // An empty path is the deletion mark, so it is sent as a delete and never as a write of zero
  // bytes.
  if (aPath.isEmpty()) {
    ok = (server.*(anOps.Delete))(anId);
  } else {
    // A pending file that is gone is a failure, never an empty payload.
    ok = (server.*(anOps.Set))(anId, XqvReadWholeFile(aPath));
  }
  // A refusal by result becomes an exception, so both save routines stop at the first entry that
  // was not stored.
  if (!ok) throw EInOutError(Format(XqvTr("The content of the library item %s could not be stored."), {anId}));
}

// Sends each pending payload and forgets it at once, with no commit to wait for. The other way to
// save is the pair _SendUpdates and _Committed.
void TXqvLibraryItems::_ApplyUpdates() {
  for (bool isSource : {false, true}) {
    const TPayloadOps& ops = Ops(isSource);
    TPendingMap& map = this->*(ops.Map);
    // Takes the first entry again on each pass, because the body erases the entry it has just
    // sent.
    while (!map.empty()) {
      // The pair is copied on purpose: id and path are still used after sending, and erasing by a
      // reference into the entry itself would be unsound.
      const auto [id, path] = *map.begin();
      SendEntry(id, path, ops);
      // Stored on its own: forgotten at once, so that a failure further on
      // sends only the rest again.
      if (!path.isEmpty()) QFile::remove(path);
      map.erase(id);
    }
    (this->*(ops.Sent)).clear();
  }
}

// First half of a save inside a transaction. The map and the files stay untouched, so a rollback
// needs no repair here.
void TXqvLibraryItems::_SendUpdates() {
  for (bool isSource : {false, true}) {
    const TPayloadOps& ops = Ops(isSource);
    auto& sent = this->*(ops.Sent);
    // Pairs left by an earlier save that was never committed must not be taken for part of this
    // one.
    sent.clear();
    for (const auto& [id, path] : this->*(ops.Map)) {
      SendEntry(id, path, ops);
      // The path is noted beside the id, so that _Committed can tell whether the entry has changed
      // in the meantime.
      sent.emplace_back(id, path);
    }
  }
}

// Second half of the save, to be called only after the commit: it forgets exactly what
// _SendUpdates delivered.
void TXqvLibraryItems::_Committed() {
  for (bool isSource : {false, true}) {
    const TPayloadOps& ops = Ops(isSource);
    TPendingMap& map = this->*(ops.Map);
    for (const auto& [id, path] : this->*(ops.Sent)) {
      const auto it = map.find(id);
      // An entry with another path is newer than what was sent. If a file was sent and the payload
      // was then removed, the path is now empty, so the deletion stays pending for the next save.
      if (it == map.end() || it->second != path) continue;
      if (!path.isEmpty()) QFile::remove(path);
      map.erase(it);
    }
    (this->*(ops.Sent)).clear();
  }
}

// Throws away all pending payload changes; later reads show what the server holds.
void TXqvLibraryItems::_CancelUpdates() {
  try {
    for (bool isSource : {false, true}) {
      const TPayloadOps& ops = Ops(isSource);
      TPendingMap& map = this->*(ops.Map);
      for (const auto& [id, path] : map) {
        // A file that cannot be deleted is only logged. It must not stop the discarding, as the
        // session's temporary folder can hold a stray file without harm to the data.
        if (path.isEmpty() || !QFileInfo::exists(path) || QFile::remove(path)) continue;
        if (FSvcDebugLogging)
          FSvcDebugLogging->LogWarning(QStringLiteral("TXqvLibraryItems._CancelUpdates.__DoCancelUpdates.Delete(\"%s\")"),
                                       {path});
      }
      // Cleared after the loop, so the entries go whether or not their files could be removed.
      map.clear();
      (this->*(ops.Sent)).clear();
    }
  } catch (...) {
    LogFailure(QStringLiteral("TXqvLibraryItems._CancelUpdates"));
    throw;
  }
}

// --- TXqvLibraryItemsEx -------------------------------------------------------------

TXqvLibraryItemsEx::TXqvLibraryItemsEx(TXqvMemDataTable* aDataTable) : TXqvFuncBase(aDataTable) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcGraphics = c.TryResolve<IXqvCliServiceGraphics>();
  FSvcUtils = c.TryResolve<IXqvCliServiceUtils>();
}

TXqvLibraryItemsEx::~TXqvLibraryItemsEx() = default;

IXqvCliServiceGraphics& TXqvLibraryItemsEx::Graphics() {
  if (!FSvcGraphics) FSvcGraphics = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceGraphics>();
  // The service keeps no state: a private one serves where the program's
  // container has none.
  if (!FSvcGraphics) FSvcGraphics = std::make_shared<TXqvCliServiceGraphics>();
  return *FSvcGraphics;
}

// Unwanted characters are dropped and not replaced, so different names can become equal: "a/b" and
// "ab" both give "ab". Only ASCII letters and digits are kept, along with space, hyphen and
// underscore.
QString TXqvLibraryItemsEx::FilterCaptionString(const QString& aCaption) {
  QString r;
  r.reserve(aCaption.size());
  for (const QChar c : aCaption) {
    const char16_t u = c.unicode();
    if (u == ' ' || u == '-' || u == '_' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
      r += c;
  }
  return r;
}

std::unique_ptr<TXqvPicture> TXqvLibraryItemsEx::PictureFromBytes(const QByteArray& aBytes) {
  if (aBytes.isEmpty()) return nullptr;
  const TXqvPictureClass* cls = nullptr;
  QString ext;
  // The format is recognised from the bytes, so a wrong file extension does no harm. Empty or
  // unrecognised data gives null.
  if (!Graphics().FindGraphicClass(aBytes, cls, ext) || !cls) return nullptr;
  std::unique_ptr<TXqvPicture> picture = cls->Create();
  // An exception on damaged data passes to the caller; the linked-file branch of
  // GetItemContentGraphic catches it.
  picture->LoadFromBytes(aBytes);
  return picture;
}

std::unique_ptr<TXqvPicture> TXqvLibraryItemsEx::Placeholder(const QString& aTitle, const QString& aDescription,
                                                             int aWidth, int aHeight, bool isDeleted) {
  // Zero or negative sizes are replaced one by one: a width of 0 with a height of 50 gives 320 by
  // 50.
  const int w = aWidth <= 0 ? 320 : aWidth;
  const int h = aHeight <= 0 ? 200 : aHeight;
  // The icon list is built on the first placeholder and kept for later ones. The library icon is
  // the first one added, which is why the drawing call below asks for index 0.
  if (!FImageList) {
    FImageList = std::make_unique<TXqvSvgImageList>(32);
    const QByteArray icon = XqvCliBuiltInIconSvg(QStringLiteral("library-item"));
    if (!icon.isEmpty()) FImageList->AddOwnSvg(icon);
  }
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull()) return nullptr;  // larger than any picture can be
  image.fill(Qt::white);
  {
    // The painter lives in its own block because it has to finish before the image is encoded.
    QPainter painter(&image);
    // The right and bottom edges are the last pixels, so a width of 320 is drawn from 0 to 319. A
    // deleted item gets red tones.
    Graphics().DrawLibItemFrame(painter, aTitle, aDescription, 0, 0, w - 1, h - 1, 96, FImageList.get(), 0,
                                XqvRGB(253, 246, 236), isDeleted ? XqvRGB(242, 178, 178) : XqvRGB(235, 215, 163),
                                isDeleted ? XqvRGB(255, 0, 0) : clWindowText, dsNormal, false);
  }
  return BitmapOf(image);
}

// Finds the picture by the item's source: stored bytes, a linked file or a link. Null means that
// there is nothing to show. Reports get a blank pixel in several cases where other output gets a
// placeholder that names the problem.
std::unique_ptr<TXqvPicture> TXqvLibraryItemsEx::GetItemContentGraphic(const QString& anItemId,
                                                                       int anEditorDisplayWidth,
                                                                       int anEditorDisplayHeight) {
  // HTML-family output writes the pictures itself.
  if (XqvGeneratorAs<IXqvGenerator_ScriptHtml>()) return nullptr;
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !XqvLibraryItems) return nullptr;
  TXqvLibraryItems& items = *XqvLibraryItems;
  const QString caption = items.GetItemCaption(anItemId);
  const int source = items.GetItemSource(anItemId);
  const bool report = XqvGeneratorAs<IXqvGenerator_Report>() != nullptr;
  const QString picture = XqvTr("Picture");
  auto placeholder = [&](const QString& aTitle, const QString& aDescription, bool isDeleted = false) {
    return Placeholder(aTitle, aDescription, anEditorDisplayWidth, anEditorDisplayHeight, isDeleted);
  };
  // Builds titles such as "BROKEN: Logo (Picture)", with the words translated.
  auto fileTitle = [&](const char* aWord) {
    return Format(QStringLiteral("%s: %s (%s)"), {XqvTr(aWord).toUpper(), caption, picture});
  };

  std::unique_ptr<TXqvPicture> r;
  switch (source) {
    case xlsStored: {
      const std::unique_ptr<QBuffer> content = items.GetItemContent(anItemId);
      // Empty or unrecognised stored content leaves the result null; no placeholder is drawn in
      // this branch.
      r = PictureFromBytes(content ? content->data() : QByteArray());
      break;
    }
    case xlsFile: {
      const QString path = items.GetItemUrlFileAbsolute(anItemId);
      if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
          const QByteArray bytes = XqvReadWholeFile(path);
          // An empty file gives a placeholder, or no picture at all in a report. Bytes in an
          // unknown format also give none.
          if (!bytes.isEmpty())
            r = PictureFromBytes(bytes);
          else if (!report)
            r = placeholder(fileTitle("Broken"), items.GetItemUrlFile(anItemId));
        } catch (const Exception& e) {
          // A damaged file is logged and replaced, so that one bad picture does not end the whole
          // run.
          TXqvGeneratorAbstract::LogException(e);
          r = report ? BlankBitmap() : placeholder(fileTitle("Invalid"), items.GetItemUrlFile(anItemId));
        }
      } else if (report) {
        r = BlankBitmap();
        // The warning goes to the running generator, if there is one; the blank pixel by itself
        // would tell the reader nothing.
        if (CurrentGenerator)
          CurrentGenerator->Log(XqvTr("An error occurred while including external library item ") + QLatin1Char('"') +
                                    caption + QLatin1Char('"') + XqvTr(". The linked file doesn't exist on this system."),
                                TXqvGeneratorLogType::ltWarning);
      } else {
        r = placeholder(fileTitle("File Not Found"), items.GetItemUrlFile(anItemId));
      }
      break;
    }
    case xlsUrl:
      // The link is not fetched; it only appears as the description in the placeholder.
      r = report ? BlankBitmap()
                 : placeholder(Format(QStringLiteral("%s (%s)"), {caption, picture}), items.GetItemUrlLink(anItemId));
      break;
    default:
      // A missing item reads as source -1 and ends up here, which explains the wording about a
      // deleted item.
      r = report ? BlankBitmap()
                 : placeholder(XqvTr("Associated library item has been deleted"),
                               XqvTr("This item can safely be removed or replaced by another one"), true);
      break;
  }
  if (r) Graphics().SetupSvgAntialiasing(r.get());
  return r;
}

bool TXqvLibraryItemsEx::SetItemContentGraphic(const QString& anItemId, TXqvPicture* aGraphic) {
  if (!aGraphic || !XqvLibraryItems) return false;
  QBuffer b;
  b.open(QIODevice::ReadWrite);
  aGraphic->SaveToStream(b);
  // Saving left the position at the end of the buffer, so it is rewound before the content is
  // handed on.
  b.seek(0);
  return XqvLibraryItems->SetItemContent(anItemId, &b);
}

// Sets the variable of that name and creates it if there is none.
void TXqvLibraryItemsEx::SetVariableValueByName(const QString& aVariableName, const QString& aVariableValue) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || !XqvLibraryItems) return;
  TXqvLibraryItems& items = *XqvLibraryItems;
  // The name as a variable's caption would hold it, so that a second call
  // with the same name finds the variable the first one made.
  const QString name = XqvLibraryItemsCache ? XqvLibraryItemsCache->InitialCaption(aVariableName)
                                            : InitialCaptionUncut(aVariableName).left(kDefaultCaptionSize);
  QString id;
  // Only items of the variable kind are searched, so a picture with the same caption is never
  // overwritten.
  for (const TXqvLibraryItemsInfo& v : items.GetItemList({xlkVariable}))
    if (XqvSameTextAscii(v.Caption, name)) {
      id = v.Id;
      break;
    }
  if (id.isEmpty()) {
    // A new item starts under the root with a generated caption, then receives its kind and its
    // name. Without a root row no item comes back and the value is not stored.
    id = items.CreateItem();
    if (id.isEmpty()) return;
    items.SetItemKind(id, xlkVariable);
    items.SetItemCaption(id, aVariableName);
  }
  items.SetItemContentFromText(id, aVariableValue);
}

TXqvEditorHtmlSteps& XqvEditorHtmlStepsHook() {
  // Created on first use, so it can be reached during start-up whatever the order of
  // initialisation. The steps are empty until somebody assigns them.
  static TXqvEditorHtmlSteps steps;
  return steps;
}

namespace {

// A hidden editor of the editor API, given back on every way out.
class TXqvHiddenEditor {
 public:
  // Only a reference to the steps is kept, so they must outlive this object; the static behind the
  // hook does.
  explicit TXqvHiddenEditor(const TXqvEditorHtmlSteps& aSteps) : FSteps(aSteps), FEditor(aSteps.CreateTemporaryEditor()) {}
  ~TXqvHiddenEditor() {
    // The destroy step is optional, and a failed creation leaves nothing to give back.
    if (FEditor && FSteps.DestroyTemporaryEditor) FSteps.DestroyTemporaryEditor(FEditor);
  }
  // A copy would give the same editor back twice.
  TXqvHiddenEditor(const TXqvHiddenEditor&) = delete;
  TXqvHiddenEditor& operator=(const TXqvHiddenEditor&) = delete;
  QObject* Editor() const { return FEditor; }

 private:
  const TXqvEditorHtmlSteps& FSteps;
  QObject* FEditor;
};

}  // namespace

// Converts HTML to the editor's own format and stores it as the item's content. An existing file
// takes precedence over the stream; with neither, an empty document is stored.
bool TXqvLibraryItemsEx::_SetItemContentRVF_FromHtml(const QString& anItemId, const QString& aFileName,
                                                     QIODevice* aStream) {
  const bool hasFile = !aFileName.isEmpty() && QFileInfo(aFileName).isFile();
  QString html;
  if (!hasFile && aStream && aStream->size() > 0) {
    // The caller may have left the stream at any position. Its HTML is expected with the byte
    // count in front.
    aStream->seek(0);
    html = StreamReadLengthPrefixedString(*aStream, -1);
  }
  QBuffer content;
  content.open(QIODevice::ReadWrite);
  const TXqvEditorHtmlSteps& steps = XqvEditorHtmlStepsHook();
  // All four steps are needed for this way; if one is missing, the built-in reader below does the
  // whole job.
  if (steps.CreateTemporaryEditor && steps.InsertContentFromHTMLFile && steps.InsertContentFromHTML &&
      steps.GetContentAsStream) {
    // The editor's set-up reads the links and pictures as the program does,
    // in the project's styles, relative names against the project folder.
    const TXqvHiddenEditor editor(steps);
    if (!editor.Editor()) throw EInvalidOperation(QStringLiteral("No hidden editor could be made for the HTML content."));
    if (hasFile) steps.InsertContentFromHTMLFile(editor.Editor(), aFileName);
    else if (!html.isEmpty()) steps.InsertContentFromHTML(editor.Editor(), html);
    // Must happen inside this block, because the hidden editor is destroyed at its end.
    steps.GetContentAsStream(editor.Editor(), &content);
  } else {
    TRVDocumentData document;
    // In the stream variant below, 65001 is the code page number of UTF-8 and has to match the
    // toUtf8 conversion beside it.
    TRVEditor editor(document);
    QString error;
    if (hasFile) {
      // A failed import throws before anything is stored, so the item keeps its old content.
      if (!InsertHTMLFromFileEd(editor, aFileName, 0, {}, &error)) throw EInOutError(error);
    } else if (!html.isEmpty() && !InsertHTMLFromStreamEd(editor, html.toUtf8(), QString(), 65001, {}, &error)) {
      throw EInOutError(error);
    }
    content.write(RVSaveToBytes(document, document.RVFOptions));
  }
  content.seek(0);
  return XqvLibraryItems && XqvLibraryItems->SetItemContent(anItemId, &content);
}

// --- TXqvLibraryItemsCache ----------------------------------------------------------

TXqvLibraryItemsCache::TXqvLibraryItemsCache(TXqvMemDataTable* aDataTable)
    : TXqvFuncBase(aDataTable),
      FSvcEvents(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceEvents>()),
      FDeferredCacheHandler(std::make_unique<TXqvCliDataCache>(QStringLiteral("LibraryItemsDeferredCache"))) {
  // The callbacks capture this object, so the handler must not outlive it; the destructor releases
  // it explicitly.
  FDeferredCacheHandler->OnCanFlush = [this] { return DoOnCanFlush(); };
  FDeferredCacheHandler->OnFlush = [this](const TXqvCliDataCacheFlushSnapshot& s) { DoOnFlush(s); };
  FDeferredCacheHandler->OnRequestDeferredFlush = [this] { DoOnOnRequestDeferredFlushLibraryItemsDeferredCache(); };
  // Without the event service the cache still works, because DoOnFlush then calls the two handlers
  // directly.
  if (!FSvcEvents) return;
  // The returned handles are kept, since the destructor needs them to unsubscribe.
  FSubDeletion = FSvcEvents->OnLibraryItemCacheDeletionNeeded().Add([this](QStringList ids) { DeletionNeeded(ids); });
  FSubInvalidation =
      FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Add([this](QStringList ids) { InvalidationNeeded(ids); });
  FSubBeforeClose = FSvcEvents->OnBeforeProjectClose().Add([this] { BeforeProjectClose(); });
}

TXqvLibraryItemsCache::~TXqvLibraryItemsCache() {
  if (FSvcEvents) {
    // Unsubscribing comes first, so no event can arrive while the members are being taken down.
    FSvcEvents->OnLibraryItemCacheDeletionNeeded().Remove(FSubDeletion);
    FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Remove(FSubInvalidation);
    FSvcEvents->OnBeforeProjectClose().Remove(FSubBeforeClose);
  }
  // The timer goes before the handler, because its callback uses the handler.
  FRetryTimer.reset();
  FDeferredCacheHandler.reset();
  ClearEntries();
}

int TXqvLibraryItemsCache::CaptionSizeLimit() const {
  if (!FDataTable) return kDefaultCaptionSize;
  const auto& columns = FDataTable->Store()->Columns();
  // A caption column without a size counts as unlimited. Half of the largest int stands for that
  // and leaves room for arithmetic on the limit.
  for (const TXqvDataColumnDef& c : columns)
    if (c.Name.compare(kCaption, Qt::CaseInsensitive) == 0) return c.Size > 0 ? c.Size : INT_MAX / 2;
  return kDefaultCaptionSize;
}

// Gives the same text that GenerateUniqueCaption tries first, so callers can search for a name as
// it would have been stored.
QString TXqvLibraryItemsCache::InitialCaption(const QString& aCaption) const {
  return InitialCaptionUncut(aCaption).left(CaptionSizeLimit());
}

// Returns the cleaned caption if it is free, else the first free numbered form. With "Logo" and
// "Logo 1" taken, "Logo" becomes "Logo 2". Only the cache index is asked, so it must be up to
// date; the result is not reserved in it.
QString TXqvLibraryItemsCache::GenerateUniqueCaption(const QString& anInitialCaption,
                                                     const QStringList& aFilteredItems) {
  const int limit = CaptionSizeLimit();
  const QString initial = InitialCaptionUncut(anInitialCaption);
  // The listed items' captions do not count.
  QHash<QString, int> ignored;
  // Captions are counted and not just noted, since several listed items may share one. Ids unknown
  // to the cache are skipped.
  for (const QString& id : aFilteredItems) {
    const auto it = FCacheData.find(id);
    if (it != FCacheData.end()) ++ignored[FoldCaption(it->second->Caption())];
  }
  auto taken = [&](const QString& aCandidate) {
    const QString key = FoldCaption(aCandidate);
    // Compares the holders with the ignored ones: two holders of which one is ignored leave one,
    // so the caption is taken.
    return FCaptionIndex.value(key) - ignored.value(key) > 0;
  };
  QString candidate = initial.left(limit);
  if (!taken(candidate)) return candidate;

  QString prefix;
  const int number = SplitTrailingNumber(initial, prefix);
  // A caption without a number starts at 0, and as the loop adds one before its first try, the
  // first form tested is 1.
  qint64 counter = number < 0 ? 0 : number;
  if (!prefix.endsWith(QLatin1Char(' '))) prefix += QLatin1Char(' ');
  // Remembered before a hint can raise the counter, because the hint is stored under the number
  // the search started from.
  const qint64 start = counter;

  // Numbers known to be taken are skipped. A hint holds while no numbered
  // form of the prefix has left the index, and serves only when no ignored
  // caption could be one of the candidates (every candidate starts with the
  // prefix's first limit - 19 characters).
  const QString foldedPrefix = FoldCaption(prefix);
  // A hint is valid only for the same start and the same size limit; start 0 with limit 45 gives
  // the key "0/45".
  const QString hintKey = QString::number(start) + QLatin1Char('/') + QString::number(limit);
  // A 64-bit counter has at most 19 digits, so with a limit of 45 at least 26 characters of a long
  // prefix survive in every candidate.
  const QString common = foldedPrefix.left(qMax(0, limit - 19));
  bool hintUsable = true;
  for (auto it = ignored.cbegin(); it != ignored.cend() && hintUsable; ++it)
    if (it.key().startsWith(common)) hintUsable = false;
  QHash<QString, qint64>& hints = FCaptionHints[foldedPrefix];
  if (hintUsable) {
    const auto hint = hints.constFind(hintKey);
    // One less than the hint, because the loop adds one first: a hint of 8 makes 8 the first
    // number tried. It is tried again since the caption last returned may never have been used.
    if (hint != hints.constEnd() && *hint - 1 > counter) counter = *hint - 1;
  }
  do {
    ++counter;
    const QString digits = QString::number(counter);
    // The prefix gives way to the number, never the reverse. With limit 10, the prefix "Long
    // caption " and the number 12 give "Long cap12".
    candidate = prefix.left(qMax(0, limit - int(digits.size()))) + digits;
  } while (taken(candidate));
  hints.insert(hintKey, counter);
  return candidate;
}

// The cache keeps ownership. The pointer ends with the entry, that is on deletion, on a full
// rebuild and when the project closes; refreshing a single item reuses the same object.
TXqvLibraryItemsCacheInfo* TXqvLibraryItemsCache::GetItemFromCache(const QString& anItemId) const {
  const auto it = FCacheData.find(anItemId);
  return it == FCacheData.end() ? nullptr : it->second.get();
}

// A count per caption and not a set, because several entries can hold the same one.
void TXqvLibraryItemsCache::IndexAdd(const QString& aCaption) { ++FCaptionIndex[FoldCaption(aCaption)]; }

void TXqvLibraryItemsCache::IndexRemove(const QString& aCaption) {
  const QString key = FoldCaption(aCaption);
  const auto it = FCaptionIndex.find(key);
  // While another entry still holds the caption it stays taken, so the hints remain right and
  // nothing more is to be done.
  if (it == FCaptionIndex.end() || --it.value() > 0) return;
  FCaptionIndex.erase(it);
  // A freed caption can be a numbered form: text, then digits. Its text is
  // the prefix of the hints it upsets; a caption of the full size may have
  // been cut from a longer prefix.
  qsizetype digitsAt = key.size();
  while (digitsAt > 0 && key.at(digitsAt - 1).isDigit() && key.at(digitsAt - 1).unicode() < 128) --digitsAt;
  // Without digits at the end it is no numbered form, so no hint depends on it.
  if (digitsAt == key.size()) return;
  // Freeing "logo 7" gives "logo ", the folded prefix under which the hint is kept. Dropping that
  // hint lets 7 be found again.
  const QString text = key.left(digitsAt);
  FCaptionHints.remove(text);
  if (key.size() >= CaptionSizeLimit())
    for (auto h = FCaptionHints.begin(); h != FCaptionHints.end();)
      h = h.key().startsWith(text) ? FCaptionHints.erase(h) : std::next(h);
}

// The only place where a cached caption changes, which keeps the index and the entry in step.
void TXqvLibraryItemsCache::PutCaption(TXqvLibraryItemsCacheInfo& anEntry, const QString& aCaption) {
  if (anEntry.Caption() == aCaption) return;
  // Uses the caption the entry still has, so it must run before the new one is set.
  IndexRemove(anEntry.Caption());
  IndexAdd(aCaption);
  anEntry.SetCaption(aCaption);
}

void TXqvLibraryItemsCache::RemoveEntry(const QString& anItemId) {
  const auto it = FCacheData.find(anItemId);
  if (it == FCacheData.end()) return;
  // The index needs the caption, so it is updated before the entry that holds it is erased.
  IndexRemove(it->second->Caption());
  FCacheData.erase(it);
}

// The three belong together: counts without entries would block captions, and hints are valid only
// for the index they were computed from.
void TXqvLibraryItemsCache::ClearEntries() {
  FCacheData.clear();
  FCaptionIndex.clear();
  FCaptionHints.clear();
}

QString TXqvLibraryItemsCacheInfo::HintDescription() const {
  // The description is fetched on first request and not when the row is read, so refreshing the
  // cache does not load the payload of every variable.
  if (!FDescriptionFromContent || !XqvLibraryItems) return FHintDescription;
  // An empty text may also be a read refused for now (the table being
  // edited): it is asked again next time.
  try {
    FHintDescription = XqvLibraryItems->GetItemContentAsText(FId);
  } catch (...) {
    FHintDescription.clear();
  }
  // Only a non-empty text ends the fetching; after that the stored text is returned until the
  // entry is refreshed.
  FDescriptionFromContent = FHintDescription.isEmpty();
  return FHintDescription;
}

// Creates or updates the entry of the table's current row. The table may be the shared one or a
// clone, so the caller decides which cursor moves.
void TXqvLibraryItemsCache::FillFromRow(TXqvMemDataTable& aTable) {
  // Everything is read from the row first: computing a hint may move the
  // shared cursor.
  const QString id = aTable.AsString(kId);
  // Entries are keyed by id, so a row without one cannot be cached.
  if (id.isEmpty()) return;
  const QString caption = aTable.AsString(kCaption);
  const int kind = Int8Of(aTable.Value(kKind), -1);
  const int source = Int8Of(aTable.Value(kSource), -1);
  const QString urlFile = aTable.AsString(QStringLiteral("urlfile"));
  const QString urlLink = aTable.AsString(QStringLiteral("urllink"));

  std::unique_ptr<TXqvLibraryItemsCacheInfo>& slot = FCacheData[id];
  if (!slot) {
    slot = std::make_unique<TXqvLibraryItemsCacheInfo>();
    // A new entry has an empty caption and is counted under it. PutCaption can then remove that
    // count like any other; without this line the index would be out of balance.
    IndexAdd(QString());
  }
  TXqvLibraryItemsCacheInfo& entry = *slot;
  // Kept before PutCaption overwrites it, for the comparison at the end.
  const QString previous = entry.Caption();
  entry.SetId(id);
  PutCaption(entry, caption);
  entry.SetKind(kind);
  entry.SetSource(source);
  // Only movies take their size from the item's metadata, with 320 by 200 where none is stored.
  if (kind == xlkMovie) {
    entry.SetWidth(XqvLibraryItemsMeta ? XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("width"), 320)
                                       : 320);
    entry.SetHeight(XqvLibraryItemsMeta ? XqvLibraryItemsMeta->GetItemMetaIntValue(id, QStringLiteral("height"), 200)
                                        : 200);
  }

  // Builds the line about the origin; a linked file "a.png" gives "Source: a.png" before
  // translation.
  auto sourceLine = [&](bool isFileForm) {
    QString where;
    if (source == xlsStored)
      where = XqvTr(isFileForm ? "Included file" : "Included content");
    else if (source == xlsFile)
      where = urlFile;
    else
      where = urlLink;
    return Format(QStringLiteral("%s: %s"), {XqvTr("Source"), where});
  };
  const char* word = nullptr;
  // Kinds without a description of their own keep the one they had.
  QString description = entry.FHintDescription;
  bool fromContent = false;
  switch (kind) {
    case xlkPicture: word = "Picture"; description = sourceLine(true); break;
    case xlkImageMap: word = "Image Map"; description = sourceLine(true); break;
    case xlkMovie: word = "Movie"; description = sourceLine(true); break;
    case xlkDocument: word = "Document"; description = sourceLine(true); break;
    case xlkDynamicContent: word = "Dynamic Content"; description = sourceLine(false); break;
    case xlkHtmlCode: word = "Raw Code"; description = sourceLine(false); break;
    case xlkVariable: word = "Variable"; fromContent = true; break;
    case xlkSystemVariable: word = "System Variable"; fromContent = true; break;
    case xlkSnippet: word = "Snippet"; description = sourceLine(false); break;
    case xlkBarCode: word = "Barcode"; description = sourceLine(false); break;
    case xlkCounter: word = "Counter"; description.clear(); break;
    case xlkEquation: word = "Equation"; description.clear(); break;
    // A kind not listed here also keeps its way of getting the description, whether from content
    // or from fixed text.
    default: fromContent = entry.FDescriptionFromContent; break;
  }
  // A picture captioned "Logo" gives "Logo  (Picture)"; an unlisted kind shows the bare caption.
  entry.SetHintTitle(word ? Format(QStringLiteral("%s  (%s)"), {caption, XqvTr(word)}) : caption);
  if (fromContent)
    entry.SetHintDescriptionFromContent();
  else
    entry.SetHintDescription(description);

  // Raised last, when the entry is complete, since listeners may read it. A newly cached item with
  // a caption counts as changed too, because its previous caption was empty.
  if (caption != previous && FSvcEvents) FSvcEvents->OnLibraryItemCaptionChanged().Invoke(id, caption);
}

void TXqvLibraryItemsCache::RefreshCacheItem(const QString& anItemId) {
  TXqvFuncStateGuard g(*this);
  if (!g.Saved() || anItemId.isEmpty()) return;
  // Whatever filter the shared cursor had is put back by the guard.
  FDataTable->SetFiltered(false);
  // A row that is not found leaves its entry as it was; removing entries is the task of
  // DeletionNeeded.
  if (!FDataTable->Locate(kId, {anItemId})) return;
  FillFromRow(*FDataTable);
}

void TXqvLibraryItemsCache::DeletionNeeded(const QStringList& anIds) {
  QStringList ids = anIds;
  // An empty list means every row, so a caller with nothing to delete must not call this.
  if (ids.isEmpty()) {
    // Every row the table holds now; entries of rows already gone stay.
    if (!FDataTable || !FDataTable->Active()) return;
    // The clone has a cursor of its own, so the shared one is not disturbed.
    const std::unique_ptr<TXqvMemDataTable> rows = FDataTable->Clone();
    const int col = rows->FieldIndex(kId);
    for (int i = 0, n = rows->RecordCount(); i < n; ++i) ids << rows->ValueAt(i, col).toString();
  }
  for (const QString& id : ids) RemoveEntry(id);
}

void TXqvLibraryItemsCache::InvalidationNeeded(const QStringList& anIds) {
  if (!anIds.isEmpty()) {
    // With ids given, each one is refreshed in place and the existing entry objects survive.
    for (const QString& id : anIds) RefreshCacheItem(id);
    return;
  }
  // Cleared before the table is checked, so a closed table leaves an empty cache and not stale
  // entries.
  ClearEntries();
  if (!FDataTable || !FDataTable->Active()) return;
  // A cursor of its own walks the rows in caption order; the hints may use
  // the shared one meanwhile.
  const std::unique_ptr<TXqvMemDataTable> rows = FDataTable->Clone();
  rows->Sort({kCaption}, {TXqvSortDirection::sdAscending});
  // As the cache was emptied, each row with a caption raises the caption event again.
  for (rows->First(); !rows->Eof(); rows->Next()) FillFromRow(*rows);
}

void TXqvLibraryItemsCache::BeforeProjectClose() {
  // Signals and timer are both stopped, or a late flush would fill the cache again from a project
  // that is closing.
  FDeferredCacheHandler->ClearPendingSignals();
  if (FRetryTimer) FRetryTimer->stop();
  ClearEntries();
}

bool TXqvLibraryItemsCache::DoOnCanFlush() {
  if (!FDeferredCacheHandler || !modDataConnection || !FDataTable) return false;
  const TXqvMemDataTable* ui = modDataConnection->DoGetTable_UI(QStringLiteral("libraryitems"));
  if (!ui) return false;
  auto editing = [](const TXqvMemDataTable& t) {
    return t.State() == TXqvDataSetState::dsEdit || t.State() == TXqvDataSetState::dsInsert;
  };
  // Both the user interface's table and this object's own must be out of edit and insert state,
  // because a refresh reads through the shared table and must not run into an unfinished change.
  return !editing(*ui) && !editing(*FDataTable);
}

void TXqvLibraryItemsCache::DoOnFlush(const TXqvCliDataCacheFlushSnapshot& aSnapshot) {
  // Going through the event reaches other subscribers as well; this object's own handler is called
  // through its subscription.
  auto deletion = [this](const QStringList& ids) {
    if (FSvcEvents)
      FSvcEvents->OnLibraryItemCacheDeletionNeeded().Invoke(ids);
    else
      DeletionNeeded(ids);
  };
  auto invalidation = [this](const QStringList& ids) {
    if (FSvcEvents)
      FSvcEvents->OnLibraryItemCacheInvalidationNeeded().Invoke(ids);
    else
      InvalidationNeeded(ids);
  };
  // Deletions run before refreshes. The emptiness checks here and below are essential, because an
  // empty list means "everything" to both handlers.
  if (!aSnapshot.DeletedItemIds.isEmpty()) deletion(aSnapshot.DeletedItemIds);
  // A request for all covers the single ids, so those are not sent separately.
  if (aSnapshot.RefreshRequested || aSnapshot.InvalidateAllRequested)
    invalidation({});
  else if (!aSnapshot.InvalidatedItemIds.isEmpty())
    invalidation(aSnapshot.InvalidatedItemIds);
}

void TXqvLibraryItemsCache::DoOnOnRequestDeferredFlushLibraryItemsDeferredCache() {
  // Server mode leaves the flush to the refresh timer of the network channel;
  // locally the cache flushes at once, so a posted or deleted row is in the
  // cache before the posting operation returns.
  if (modDataConnection && modDataConnection->IsServerMode()) return;
  // Posting or caption listeners may cause a new request during the flush. Starting a second flush
  // inside the first is avoided by only leaving a note.
  if (FInFlushRequest) {
    // Asked again from inside the flush: run once more when it is done.
    FFlushAgain = true;
    return;
  }
  FInFlushRequest = true;
  bool failed = false;
  try {
    do {
      // Reset before the flush and not after it, so that a request made during the flush is
      // noticed.
      FFlushAgain = false;
      // A refusal ends the loop, since trying again at once would meet the same open edit.
      if (!FDeferredCacheHandler->TryFlush()) break;
    } while (FFlushAgain);
  } catch (...) {
    // Logged by the deferred cache, which keeps the signals: a failing cache
    // refresh must not turn the post that caused it into a failure.
    failed = true;
  }
  // Reached after success, refusal and failure alike; otherwise all later requests would only
  // leave a note and never flush.
  FInFlushRequest = false;
  // Refused (a table is being edited) or failed: the signals would wait for
  // the next change; a later try on the event loop brings the cache up to
  // date once the edit is over.
  if (FDeferredCacheHandler->HasPendingSignals()) ScheduleRetry(failed ? 1000 : 250);
}

void TXqvLibraryItemsCache::ScheduleRetry(int aDelayMs) {
  // Without an application object there is no event loop to fire the timer, so the signals wait
  // for the next request.
  if (!QCoreApplication::instance()) return;
  // One single-shot timer is reused. Starting it while it runs restarts it, so several requests
  // collapse into one retry.
  if (!FRetryTimer) {
    FRetryTimer = std::make_unique<QTimer>();
    FRetryTimer->setSingleShot(true);
    QObject::connect(FRetryTimer.get(), &QTimer::timeout, [this] { Retry(); });
  }
  FRetryTimer->start(aDelayMs);
}

void TXqvLibraryItemsCache::Retry() {
  bool failed = false;
  try {
    FDeferredCacheHandler->TryFlush();
  } catch (...) {
    failed = true;
  }
  // The remaining signals decide, not the result of the flush. A failure waits 1000 ms and a
  // refusal 250 ms; once nothing is pending the retries end.
  if (FDeferredCacheHandler->HasPendingSignals()) ScheduleRetry(failed ? 1000 : 250);
}

// --- wiring ---------------------------------------------------------------------------

void XqvWireLibraryItems(TmodDataConnection& aModule) {
  // The hooks look at the global pointers when they are called and not now, so the library objects
  // may be created or released after the wiring.
  TXqvClientRuleHooks& rules = XqvClientRuleHooks();
  rules.LibraryItemsCacheMarkDeleted = [](const QString& anId) {
    if (XqvLibraryItemsCache) XqvLibraryItemsCache->DeferredCacheHandler()->MarkCacheItemDeleted(anId);
  };
  rules.LibraryItemsCacheMarkInvalidated = [](const QString& anId) {
    if (XqvLibraryItemsCache) XqvLibraryItemsCache->DeferredCacheHandler()->MarkCacheItemInvalidated(anId);
  };
  rules.LibraryItemsCacheMarkDataRefreshNeeded = [] {
    if (XqvLibraryItemsCache) XqvLibraryItemsCache->DeferredCacheHandler()->MarkDataRefreshNeeded();
  };
  // The payloads travel inside the save's transaction and are forgotten only
  // once it is committed: a failed save keeps every one for the next.
  aModule.SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausLibraryItemContents,
                              TXqvApplyUpdatesStepHandler{
                                  [] { return XqvLibraryItems && XqvLibraryItems->HasPendingUpdates(); },
                                  [] {
                                    if (XqvLibraryItems) XqvLibraryItems->_SendUpdates();
                                  },
                                  [] {
                                    if (XqvLibraryItems) XqvLibraryItems->_Committed();
                                  }});
  // The discard step is attached only if the projects object exists at this moment, so that object
  // has to be created before the wiring.
  if (XqvProjects)
    XqvProjects->CancelUpdates[1] = [] {
      if (XqvLibraryItems) XqvLibraryItems->_CancelUpdates();
    };
  XqvGeneratorGraphicContentHook() = [](const QString& anId, int aWidth, int aHeight) -> std::unique_ptr<TXqvPicture> {
    // Lets generators draw library items without depending on this class; without the object they
    // get no picture.
    return XqvLibraryItemsEx ? XqvLibraryItemsEx->GetItemContentGraphic(anId, aWidth, aHeight) : nullptr;
  };
}

// Takes back each hook set by XqvWireLibraryItems. A hook added there needs its counterpart here,
// or it would stay installed after the library is shut down.
void XqvUnwireLibraryItems() {
  TXqvClientRuleHooks& rules = XqvClientRuleHooks();
  rules.LibraryItemsCacheMarkDeleted = nullptr;
  rules.LibraryItemsCacheMarkInvalidated = nullptr;
  rules.LibraryItemsCacheMarkDataRefreshNeeded = nullptr;
  if (modDataConnection)
    modDataConnection->SetApplyUpdatesStep(TXqvApplyUpdatesStep::ausLibraryItemContents, TXqvApplyUpdatesStepHandler{});
  if (XqvProjects) XqvProjects->CancelUpdates[1] = nullptr;
  XqvGeneratorGraphicContentHook() = nullptr;
}

// Reflection of the record (scripts read it field by field).
const TXqvRttiType& TXqvLibraryItemsInfo::StaticRtti() {
  using T = TXqvLibraryItemsInfo;
  // Built once and shared by later calls. The field names given here are the ones scripts use, so
  // changing one breaks the scripts that read it.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("u_Cli_Func_LibraryItems.TXqvLibraryItemsInfo"))
                                     .Field(QStringLiteral("Id"), &T::Id)
                                     .Field(QStringLiteral("Caption"), &T::Caption)
                                     .Field(QStringLiteral("Extension"), &T::Extension)
                                     .Field(QStringLiteral("Kind"), &T::Kind)
                                     .Field(QStringLiteral("Source"), &T::Source)
                                     .Build();
  return t;
}
