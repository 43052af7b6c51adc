/*
 * Passes large streams between processes through the clipboard: the bytes go into POSIX shared
 * memory, and the clipboard carries just a small binary block naming the sections. On the copy
 * side BeginCopy, AddStream and EndCopy run in that order; publishing moves the operation into a
 * pending table, which keeps its sections alive until cleanup or the end of the service. On the
 * paste side the block is parsed into a cache, which is replaced when the clipboard shows another
 * operation id, and streams are then read by index. For a cut, ConfirmPaste posts a named
 * semaphore that the copying side polls.
 */
#include "Xqv.Services.Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QIODevice>
#include <QMimeData>
#include <QRegularExpression>
#include <QtEndian>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "Xqv.Di.h"

namespace {

// Signature 4, version 2, three single bytes, id 16, stream count 4 and offset of the first record
// 4: 33 bytes in total.
constexpr int kHeaderSize = 33;
constexpr int kMaxBlock = 1048576;
constexpr qint64 kChunk = 65536;

// Reads errno, so call it before any cleanup that makes further system calls and may overwrite the
// value.
QString SysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

[[noreturn]] void Fail(const QString& aMessage) { throw EXqvClipboardException(aMessage); }

// Gives 32 hex digits without braces or dashes. The upper case matters: the name patterns accept
// A-F but not a-f.
QString Compact(const QUuid& aId) { return aId.toString(QUuid::Id128).toUpper(); }

QString SectionName(const QUuid& aId, int aIndex) {
  return QStringLiteral("Local\\XqvClip_Data_") + Compact(aId) + QLatin1Char('_') + QString::number(aIndex);
}
QString EventName(const QUuid& aId) { return QStringLiteral("Local\\XqvClip_Event_") + Compact(aId); }

// "Local\XqvClip_Event_<id>" -> "/XqvClip_Event_<uid>_<id>": the names carry
// the user id, so instances of different users never meet.
QByteArray ShmNameFor(const QString& aLogical, const QRegularExpression& aPattern) {
  if (!aPattern.match(aLogical).hasMatch()) return {};
  QString rest = aLogical.mid(6);  // after "Local\"
  const qsizetype us = rest.indexOf(QLatin1Char('_'), 8);  // after "XqvClip_"
  return (QLatin1Char('/') + rest.left(us) + QLatin1Char('_') + QString::number(getuid()) + rest.mid(us)).toLatin1();
}

QByteArray EventShmName(const QString& aLogical) {
  static const QRegularExpression re(QStringLiteral("^Local\\\\XqvClip_Event_[0-9A-F]{32}$"));
  return ShmNameFor(aLogical, re);
}

void PutU16(QByteArray& b, quint16 v) {
  char t[2];
  qToLittleEndian(v, t);
  b.append(t, 2);
}
void PutI32(QByteArray& b, qint32 v) {
  char t[4];
  qToLittleEndian(v, t);
  b.append(t, 4);
}
void PutI64(QByteArray& b, qint64 v) {
  char t[8];
  qToLittleEndian(v, t);
  b.append(t, 8);
}
// Writes UTF-16 code units with no terminator, so the length stored before the text counts code
// units, and the text takes twice as many bytes.
void PutText(QByteArray& b, const QString& s) {
  for (QChar c : s) PutU16(b, c.unicode());
}

// A plain record that frees nothing itself, so copying it into the list is harmless; the operation
// holding the list releases the handle, the view and the name.
struct TXqvStreamMMFInfo {
  TXqvClipboardStreamInfo Info;
  int MMFHandle = -1;
  void* MappedView = nullptr;
  QString MMFName;
  QByteArray ShmName;
};

// Owns the sections and the event of one copy or cut. Destroying it removes their names, after
// which another process can no longer open them.
struct TXqvClipboardOperation {
  QUuid OperationID;
  bool IsCut = false;
  QDateTime CreatedAt;
  QList<TXqvStreamMMFInfo> Streams;
  QString AlternativeText;
  // Stays null for a plain copy; only a cut has an event.
  sem_t* CutCompleteEvent = nullptr;
  QByteArray EventName;
  // Latched once the event has been seen as signalled, so later queries need not look at the
  // semaphore again.
  bool PasteConfirmed = false;

  ~TXqvClipboardOperation() { ReleaseResources(); }
  void ReleaseResources() {
    for (TXqvStreamMMFInfo& s : Streams) {
      // Info.Size has to be the length that was mapped, which is why AddStream stores the size it
      // worked out rather than the one passed in.
      if (s.MappedView) munmap(s.MappedView, static_cast<size_t>(s.Info.Size));
      if (s.MMFHandle >= 0) close(s.MMFHandle);
      // This process made the section: it goes with the operation.
      if (!s.ShmName.isEmpty()) shm_unlink(s.ShmName.constData());
    }
    Streams.clear();
    if (CutCompleteEvent) {
      sem_close(CutCompleteEvent);
      sem_unlink(EventName.constData());
      CutCompleteEvent = nullptr;
    }
  }
  // Looks at the semaphore's count without taking it down, so a signalled event stays signalled
  // for later calls. An operation without an event reports false.
  bool EventSignalled() const {
    if (!CutCompleteEvent) return false;
    int v = 0;
    return sem_getvalue(CutCompleteEvent, &v) == 0 && v > 0;
  }
};

// The operation being built, the published ones and the paste cache all live in the instance, so
// waiting for a cut or cleaning up must go to the same object that made the copy.
class TXqvServiceClipboard : public IXqvServiceClipboard {
 public:
  TXqvServiceClipboard() = default;
  ~TXqvServiceClipboard() override { CancelCopy(); }

  QUuid BeginCopy(bool IsCut) override {
    if (FCurrentCopyOp) Fail(QStringLiteral("A copy operation is already in progress. Call EndCopy or CancelCopy first."));
    auto op = std::make_unique<TXqvClipboardOperation>();
    op->OperationID = QUuid::createUuid();
    op->CreatedAt = QDateTime::currentDateTime();
    op->IsCut = IsCut;
    if (IsCut) {
      op->EventName = EventShmName(EventName(op->OperationID));
      // The count starts at 0, meaning not yet pasted, and O_EXCL refuses a name that already
      // exists. On failure the operation is dropped before it holds an event, so nothing gets
      // unlinked.
      sem_t* s = sem_open(op->EventName.constData(), O_CREAT | O_EXCL, 0600, 0);
      if (s == SEM_FAILED) Fail(QStringLiteral("Failed to create cut completion event: ") + SysError());
      op->CutCompleteEvent = s;
    }
    FCurrentCopyOp = std::move(op);
    return FCurrentCopyOp->OperationID;
  }

  qint32 AddStream(const TXqvClipboardStreamInfo& Info, QIODevice* Source) override {
    if (!FCurrentCopyOp) Fail(QStringLiteral("No copy operation in progress. Call BeginCopy first."));
    qint64 size = Info.Size;
    // Without a given size, everything from the current position is taken: a 100-byte source at
    // position 40 yields 60 bytes.
    if (size < 1 && Source) size = Source->size() - Source->pos();
    if (size < 1 || !Source) Fail(QStringLiteral("Stream is empty or size is invalid"));
    // The index is also the last part of the section name, which keeps names distinct within one
    // operation.
    const int index = static_cast<int>(FCurrentCopyOp->Streams.size());
    TXqvStreamMMFInfo s;
    s.Info = Info;
    s.Info.Size = size;
    s.MMFName = SectionName(FCurrentCopyOp->OperationID, index);
    s.ShmName = XqvClipboardShmName(s.MMFName);
    const int fd = shm_open(s.ShmName.constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) Fail(Format(QStringLiteral("Failed to create MMF for stream %d: %s"), {index, SysError()}));
    // Captures s by reference, so it sees the view once that is set. It covers failures up to the
    // append; from then on the operation owns the handle, the view and the name.
    auto undo = [&] {
      if (s.MappedView && s.MappedView != MAP_FAILED) munmap(s.MappedView, static_cast<size_t>(size));
      close(fd);
      shm_unlink(s.ShmName.constData());
    };
    // A new shared memory object has length zero and must be grown before its mapping can be
    // written.
    if (ftruncate(fd, size) != 0) {
      // The error text is taken first because the calls in undo may change errno.
      const QString err = SysError();
      undo();
      Fail(Format(QStringLiteral("Failed to create MMF for stream %d: %s"), {index, err}));
    }
    void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      const QString err = SysError();
      s.MappedView = nullptr;
      undo();
      Fail(Format(QStringLiteral("Failed to map view for stream %d: %s"), {index, err}));
    }
    s.MappedView = view;
    qint64 done = 0;
    char* dst = static_cast<char*>(view);
    while (done < size) {
      // A read may return less than asked for, so the loop goes on from what arrived. A source
      // that ends before the declared size fails the whole stream; one that is longer is read only
      // up to that size.
      const qint64 n = Source->read(dst + done, qMin(kChunk, size - done));
      if (n <= 0) {
        undo();
        Fail(Format(QStringLiteral("Unexpected end of source stream at position %d"), {done}));
      }
      done += n;
    }
    s.MMFHandle = fd;
    FCurrentCopyOp->Streams.append(s);
    return index;
  }

  void SetAlternativeText(const QString& Text) override {
    if (!FCurrentCopyOp) Fail(QStringLiteral("No copy operation in progress. Call BeginCopy first."));
    FCurrentCopyOp->AlternativeText = Text;
  }

  void EndCopy() override { Publish(); }
  // Without a clipboard object of its own, the caller's open session is the
  // application clipboard: the block is set on it directly.
  void EndCopyToOpenClipboard() override { Publish(); }

  // Affects only the operation still being built; published ones have moved to the pending table
  // and stay. Without a current operation it does nothing.
  void CancelCopy() override { FCurrentCopyOp.reset(); }

  bool CanPaste() override {
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    return m && m->hasFormat(XqvLargeStreamClipboardMime());
  }

  TXqvClipboardPasteInfo GetPasteInfo() override {
    Refresh();
    TXqvClipboardPasteInfo r;
    r.OperationID = FPaste.OperationID;
    r.WasCut = FPaste.IsCut;
    r.StreamCount = static_cast<qint32>(FPaste.Streams.size());
    return r;
  }

  TXqvClipboardStreamInfo GetStreamInfo(qint32 Index) override {
    Refresh();
    CheckIndex(Index);
    return FPaste.Streams[Index];
  }

  void ReadStream(qint32 Index, QIODevice* Dest) override {
    // Must come before the index check, since it may replace the cached stream list with that of a
    // newer clipboard block.
    Refresh();
    CheckIndex(Index);
    const TXqvClipboardStreamInfo& info = FPaste.Streams[Index];
    // The name comes from the clipboard block, so it has to fit the expected pattern before it is
    // opened; otherwise it comes back empty and the read fails.
    const QByteArray shm = XqvClipboardShmName(FPaste.SectionNames[Index]);
    const int fd = shm.isEmpty() ? -1 : shm_open(shm.constData(), O_RDONLY, 0);
    if (fd < 0)
      Fail(Format(QStringLiteral("Failed to open MMF for stream %d: %s"),
                  {Index, shm.isEmpty() ? QStringLiteral("invalid section name") : SysError()}));
    struct stat st {};
    // The block comes from another process: its size must match the section.
    if (fstat(fd, &st) != 0 || st.st_uid != getuid() || info.Size < 0 || st.st_size < info.Size) {
      close(fd);
      Fail(Format(QStringLiteral("Failed to map view for stream %d: %s"),
                  {Index, QStringLiteral("the section is smaller than the stream")}));
    }
    // mmap rejects a length of zero, so an empty stream ends here as a success with nothing
    // written.
    if (info.Size == 0) {
      close(fd);
      return;
    }
    void* view = mmap(nullptr, static_cast<size_t>(info.Size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
      const QString err = SysError();
      close(fd);
      Fail(Format(QStringLiteral("Failed to map view for stream %d: %s"), {Index, err}));
    }
    // A null Dest gives -1, which cannot equal the positive size, so it ends in the same failure
    // as a short write, after the view and handle are released.
    const qint64 written = Dest ? Dest->write(static_cast<const char*>(view), info.Size) : -1;
    munmap(view, static_cast<size_t>(info.Size));
    close(fd);
    if (written != info.Size) Fail(Format(QStringLiteral("Failed to write stream %d"), {Index}));
  }

  // Reads the ordinary clipboard text without Refresh, so it also returns text when the custom
  // block is absent, and an empty string instead of an exception.
  QString GetAlternativeText() override {
    try {
      const QMimeData* m = QGuiApplication::clipboard()->mimeData();
      return m && m->hasText() ? m->text() : QString();
    } catch (...) {
      return QString();
    }
  }

  void ConfirmPaste() override {
    // Does not refresh: it confirms the operation last loaded by GetPasteInfo, GetStreamInfo or
    // ReadStream, so one of these has to run first.
    if (!FPasteValid) Fail(QStringLiteral("No paste operation in progress"));
    if (!FPaste.IsCut) return;
    const QByteArray name = EventShmName(EventName(FPaste.OperationID));
    sem_t* s = name.isEmpty() ? SEM_FAILED : sem_open(name.constData(), 0);
    if (s != SEM_FAILED) {
      int v = 0;
      // Posts only from zero, so confirming again later does not raise the count further; the
      // semaphore acts as a flag that stays set.
      if (sem_getvalue(s, &v) == 0 && v == 0) sem_post(s);
      sem_close(s);
    }
    // After a cut is confirmed the cache is dropped, and another ConfirmPaste fails until the
    // block has been loaded again.
    FPasteValid = false;
  }

  bool IsCutComplete(const QUuid& OperationID) override { return WaitForCutComplete(OperationID, 0); }

  // Blocks the calling thread while polling. Returns false for an id that is unknown or already
  // cleaned up, and for a plain copy; a timeout of 0 looks just once.
  bool WaitForCutComplete(const QUuid& OperationID, quint32 TimeoutMS) override {
    auto it = FPendingOperations.find(Compact(OperationID));
    if (it == FPendingOperations.end()) return false;
    TXqvClipboardOperation& op = *it.value();
    if (op.PasteConfirmed) return true;
    if (!op.CutCompleteEvent) return false;
    bool signalled = op.EventSignalled();
    if (!signalled && TimeoutMS > 0) {
      // Poll: the event stays set once set, so waiting means looking again.
      const qint64 deadline = TimeoutMS == 0xFFFFFFFFu ? -1 : QDateTime::currentMSecsSinceEpoch() + TimeoutMS;
      while (!signalled && (deadline < 0 || QDateTime::currentMSecsSinceEpoch() < deadline)) {
        timespec ts{0, 5 * 1000 * 1000};
        nanosleep(&ts, nullptr);
        signalled = op.EventSignalled();
      }
    }
    if (signalled) op.PasteConfirmed = true;
    return signalled;
  }

  TXqvClipboardCutCompleteEvent GetOnCutComplete() const override { return FOnCutComplete; }
  void SetOnCutComplete(const TXqvClipboardCutCompleteEvent& Value) override { FOnCutComplete = Value; }
  // Nothing is rendered on demand, because Publish puts the complete block on the clipboard at
  // once.
  void HandleRenderFormat(quint32) override {}
  void HandleRenderAllFormats() override {}

  void HandleDestroyClipboard() override {
    FPasteValid = false;
    // Ids are gathered first and reported after the loop, so a handler may call Cleanup without
    // disturbing the iteration. An operation already marked as confirmed, here or by
    // WaitForCutComplete, is not reported again.
    QList<QUuid> done;
    for (auto& op : FPendingOperations) {
      if (op->IsCut && !op->PasteConfirmed && op->EventSignalled()) {
        op->PasteConfirmed = true;
        done << op->OperationID;
      }
    }
    if (FOnCutComplete)
      for (const QUuid& id : done) FOnCutComplete(this, id);
  }

  // Dropping the entry destroys the operation and unlinks its sections, so a paste that has not
  // yet opened a stream will fail from then on.
  void Cleanup(const QUuid& OperationID) override { FPendingOperations.remove(Compact(OperationID)); }

  void CleanupStale(qint32 MaxAgeSeconds) override {
    // Age counts from BeginCopy. With 60, operations begun 60 or more seconds ago go; with 0,
    // those begun up to now. Widening before the multiplication keeps large ages from overflowing.
    const QDateTime cutoff = QDateTime::currentDateTime().addMSecs(-qint64(MaxAgeSeconds) * 1000);
    for (auto it = FPendingOperations.begin(); it != FPendingOperations.end();) {
      if (it.value()->CreatedAt <= cutoff) it = FPendingOperations.erase(it);
      else ++it;
    }
  }

 private:
  void Publish() {
    if (!FCurrentCopyOp) Fail(QStringLiteral("No copy operation in progress. Call BeginCopy first."));
    if (FCurrentCopyOp->Streams.isEmpty()) {
      // Publishing without streams also discards the operation, so the caller has to start over
      // with BeginCopy.
      FCurrentCopyOp.reset();
      Fail(QStringLiteral("No streams added to copy operation."));
    }
    try {
      TXqvClipboardMetadata meta;
      meta.OperationID = FCurrentCopyOp->OperationID;
      meta.IsCut = FCurrentCopyOp->IsCut;
      meta.HasAlternativeText = !FCurrentCopyOp->AlternativeText.isEmpty();
      for (const TXqvStreamMMFInfo& s : FCurrentCopyOp->Streams) {
        meta.Streams << s.Info;
        meta.SectionNames << s.MMFName;
      }
      const QByteArray block = XqvBuildClipboardMetadata(meta);
      auto* mime = new QMimeData();
      mime->setData(XqvLargeStreamClipboardMime(), block);
      if (meta.HasAlternativeText) mime->setText(FCurrentCopyOp->AlternativeText);
      // The clipboard takes ownership of the mime object.
      QGuiApplication::clipboard()->setMimeData(mime);
    } catch (...) {
      FCurrentCopyOp.reset();
      throw;
    }
    const QString key = Compact(FCurrentCopyOp->OperationID);
    // The move leaves the current operation null, which lets BeginCopy run again, while the table
    // keeps the sections available to readers.
    FPendingOperations.insert(key, std::shared_ptr<TXqvClipboardOperation>(std::move(FCurrentCopyOp)));
    FPasteValid = false;
  }

  void Refresh() {
    if (!CanPaste()) Fail(QStringLiteral("Custom clipboard format not available"));
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    const QByteArray block = m ? m->data(XqvLargeStreamClipboardMime()) : QByteArray();
    if (block.isEmpty()) Fail(QStringLiteral("Custom clipboard format not available"));
    // Compares just the id at bytes 9 to 24 with the cached one, sparing a full parse on each call
    // while the same operation is on the clipboard.
    if (FPasteValid && block.size() >= kHeaderSize && block.startsWith("XQVC")) {
      const char* p = block.constData();
      const QUuid id(qFromLittleEndian<quint32>(p + 9), qFromLittleEndian<quint16>(p + 13),
                     qFromLittleEndian<quint16>(p + 15), uchar(p[17]), uchar(p[18]), uchar(p[19]), uchar(p[20]),
                     uchar(p[21]), uchar(p[22]), uchar(p[23]), uchar(p[24]));
      if (id == FPaste.OperationID) return;
    }
    // Cleared before parsing, so a block that throws leaves no stale cache marked as valid.
    FPasteValid = false;
    FPaste = TXqvClipboardMetadata();
    FPaste = XqvParseClipboardMetadata(block);
    FPasteValid = true;
  }

  void CheckIndex(qint32 Index) const {
    const int count = static_cast<int>(FPaste.Streams.size());
    if (Index < 0 || Index >= count)
      Fail(Format(QStringLiteral("Stream index %d out of range (0..%d)"), {Index, count - 1}));
  }

  std::unique_ptr<TXqvClipboardOperation> FCurrentCopyOp;
  QHash<QString, std::shared_ptr<TXqvClipboardOperation>> FPendingOperations;
  TXqvClipboardCutCompleteEvent FOnCutComplete;
  TXqvClipboardMetadata FPaste;
  bool FPasteValid = false;
};

}  // namespace

QString XqvLargeStreamClipboardMime() { return QStringLiteral("application/x-XqvClipboard_LargeStream_v1"); }

// Accepts an index of one to nine digits; any other count of digits gives an empty name.
QByteArray XqvClipboardShmName(const QString& aSectionName) {
  static const QRegularExpression re(QStringLiteral("^Local\\\\XqvClip_Data_[0-9A-F]{32}_[0-9]{1,9}$"));
  return ShmNameFor(aSectionName, re);
}

QByteArray XqvBuildClipboardMetadata(const TXqvClipboardMetadata& aMeta) {
  qint64 total = kHeaderSize;
  for (int i = 0; i < aMeta.Streams.size(); ++i) {
    const auto& s = aMeta.Streams[i];
    // A record has 29 fixed bytes plus two per character. One stream with a 5-character file name,
    // no custom format name and a 53-character section name gives 33 + 29 + 2 * 58 = 178 bytes.
    total += 29 + 2 * (qint64(s.CustomFormatName.size()) + s.FileName.size() + aMeta.SectionNames.value(i).size());
  }
  if (total > kMaxBlock) Fail(QStringLiteral("Metadata exceeds maximum size"));
  QByteArray b;
  b.reserve(static_cast<qsizetype>(total));
  b.append("XQVC", 4);
  PutU16(b, 1);
  b.append(char(aMeta.IsCut ? 1 : 0));
  b.append(char(aMeta.HasAlternativeText ? 1 : 0));
  b.append(char(0));
  PutI32(b, static_cast<qint32>(aMeta.OperationID.data1));
  PutU16(b, aMeta.OperationID.data2);
  PutU16(b, aMeta.OperationID.data3);
  b.append(reinterpret_cast<const char*>(aMeta.OperationID.data4), 8);
  PutI32(b, static_cast<qint32>(aMeta.Streams.size()));
  // Stores where the records start; the parser follows this offset instead of assuming the
  // header's length.
  PutI32(b, kHeaderSize);
  for (int i = 0; i < aMeta.Streams.size(); ++i) {
    const auto& s = aMeta.Streams[i];
    b.append(char(s.Format));
    PutI64(b, s.Size);
    PutI64(b, s.UserTag);
    PutI32(b, static_cast<qint32>(s.CustomFormatName.size()));
    PutI32(b, static_cast<qint32>(s.FileName.size()));
    PutText(b, s.CustomFormatName);
    PutText(b, s.FileName);
    // Yields an empty name when there are fewer section names than streams, matching the size
    // computed above.
    const QString name = aMeta.SectionNames.value(i);
    PutI32(b, static_cast<qint32>(name.size()));
    PutText(b, name);
  }
  return b;
}

TXqvClipboardMetadata XqvParseClipboardMetadata(const QByteArray& aBlock) {
  const qint64 size = aBlock.size();
  if (size < kHeaderSize) Fail(QStringLiteral("Invalid clipboard data: too small"));
  const char* p = aBlock.constData();
  if (std::memcmp(p, "XQVC", 4) != 0) Fail(QStringLiteral("Invalid clipboard data: bad signature"));
  const quint16 version = qFromLittleEndian<quint16>(p + 4);
  if (version != 1) Fail(Format(QStringLiteral("Unsupported clipboard format version: %d"), {int(version)}));
  TXqvClipboardMetadata m;
  m.IsCut = p[6] != 0;
  m.HasAlternativeText = p[7] != 0;
  m.OperationID = QUuid(qFromLittleEndian<quint32>(p + 9), qFromLittleEndian<quint16>(p + 13),
                        qFromLittleEndian<quint16>(p + 15), uchar(p[17]), uchar(p[18]), uchar(p[19]), uchar(p[20]),
                        uchar(p[21]), uchar(p[22]), uchar(p[23]), uchar(p[24]));
  const qint32 count = qFromLittleEndian<qint32>(p + 25);
  qint64 pos = qFromLittleEndian<qint32>(p + 29);
  // Every record takes at least 29 bytes: a count the block cannot hold is a
  // truncated block, not a reason to allocate.
  if (count < 0 || pos < kHeaderSize || pos > size || qint64(count) * 29 > size - pos)
    Fail(QStringLiteral("Invalid clipboard data: truncated"));
  // Advances pos past the text it reads. A zero or negative length gives an empty string and
  // leaves pos where it is.
  auto readText = [&](qint32 len) -> QString {
    if (len < 1) return QString();
    if (qint64(len) * 2 > size - pos) Fail(QStringLiteral("Invalid clipboard data: truncated"));
    QString s(len, Qt::Uninitialized);
    for (qint32 i = 0; i < len; ++i) s[i] = QChar(qFromLittleEndian<quint16>(p + pos + 2 * i));
    pos += 2 * qint64(len);
    return s;
  };
  for (qint32 i = 0; i < count; ++i) {
    // Still needed after the check on the count, because the texts of earlier records may have
    // used up the space.
    if (size - pos < 25) Fail(QStringLiteral("Invalid clipboard data: truncated"));
    TXqvClipboardStreamInfo s;
    const int fmt = uchar(p[pos]);
    // A format number beyond the known range is read as xcsfCustom rather than rejected.
    s.Format = fmt <= xcsfCustom ? static_cast<TXqvClipboardStreamFormat>(fmt) : xcsfCustom;
    // Taken as it stands, even if negative; ReadStream checks it against the real section.
    s.Size = qFromLittleEndian<qint64>(p + pos + 1);
    s.UserTag = qFromLittleEndian<qint64>(p + pos + 9);
    const qint32 f = qFromLittleEndian<qint32>(p + pos + 17);
    const qint32 n = qFromLittleEndian<qint32>(p + pos + 21);
    pos += 25;
    s.CustomFormatName = readText(f);
    s.FileName = readText(n);
    if (size - pos < 4) Fail(QStringLiteral("Invalid clipboard data: truncated"));
    const qint32 sl = qFromLittleEndian<qint32>(p + pos);
    pos += 4;
    const QString section = readText(sl);
    m.Streams << s;
    m.SectionNames << section;
  }
  return m;
}

void RegisterServiceClipboard(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceClipboard, TXqvServiceClipboard>();
}
