/*
 * Writes zip archives entry by entry and reads them back from a seekable device. Content first
 * becomes a prepared entry (raw deflate or stored bytes, plus a CRC-32); adding it sends local
 * header, name and data to the stream and keeps a directory record in memory. Closing the writer
 * puts those records and the end record after the data, so the archive has no directory until
 * then. The reader goes the other way: end record, directory, then each entry through its local
 * header. Both sides keep headers and names in two lists matched by index. A failed write blocks
 * the writer until a new archive is begun, while a refused extraction leaves the other entries
 * readable.
 */
#include "RVZip.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>

#include <zlib.h>

#include "Xqv.Parallel.h"
#include "Xqv.SafeName.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Stored low byte first, so 0x04034B50 appears in the file as 50 4B 03 04, the letters "PK"
// followed by 3 and 4.
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
// These three sizes cover the fixed part of each record. The name, extra field and comment follow
// it and have to be added when stepping to the next item.
constexpr int kLocalHeaderSize = 30;
constexpr int kCentralHeaderSize = 46;
constexpr int kEndRecordSize = 22;
constexpr int64_t kEndSearchSpan = 65535;
constexpr int64_t kCopyBlock = 1 << 20;
// 0xFFFF and 0xFFFFFFFF mean "look in the Zip64 record" to every reader, so
// the largest count and size this format can hold is one less.
constexpr int64_t kMaxEntries = 0xFFFE;
constexpr int64_t kMaxField32 = 0xFFFFFFFELL;

// Fields are split into bytes by hand, so the output is little-endian on every host and p needs no
// alignment.
void Put16(char* p, uint16_t v) {
  p[0] = char(v & 0xFF);
  p[1] = char(v >> 8);
}
void Put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}
// The uint8_t casts matter where char is signed: without them a byte such as 0x80 would be
// sign-extended and fill the upper bits.
uint16_t Get16(const char* p) {
  return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
uint32_t Get32(const char* p) {
  // Each byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted by
  // 24 would not fit a signed int.
  return uint32_t(uint8_t(p[0])) | (uint32_t(uint8_t(p[1])) << 8) |
         (uint32_t(uint8_t(p[2])) << 16) | (uint32_t(uint8_t(p[3])) << 24);
}

// Writes the 26 bytes that local and central headers have in common. They start at offset 4 of a
// local header (4 + 26 = 30, its whole size) and at offset 6 of a central one, whose own fields
// resume at 32. GetCommon must use the same offsets.
void PutCommon(char* p, const TRVZipCommonFileHeader& h) {
  Put16(p + 0, h.VersionNeededToExtract);
  Put16(p + 2, h.GeneralPurposeBitFlag);
  Put16(p + 4, h.CompressionMethod);
  Put32(p + 6, h.LastModFileTimeDate);
  Put32(p + 10, h.Crc32);
  Put32(p + 14, h.CompressedSize);
  Put32(p + 18, h.UncompressedSize);
  Put16(p + 22, h.FileNameLength);
  Put16(p + 24, h.ExtraFieldLength);
}
TRVZipCommonFileHeader GetCommon(const char* p) {
  TRVZipCommonFileHeader h;
  h.VersionNeededToExtract = Get16(p + 0);
  h.GeneralPurposeBitFlag = Get16(p + 2);
  h.CompressionMethod = Get16(p + 4);
  h.LastModFileTimeDate = Get32(p + 6);
  h.Crc32 = Get32(p + 10);
  h.CompressedSize = Get32(p + 14);
  h.UncompressedSize = Get32(p + 18);
  h.FileNameLength = Get16(p + 22);
  h.ExtraFieldLength = Get16(p + 24);
  return h;
}

// A device may take fewer bytes than offered, so the rest is offered again. A result of 0 counts
// as failure, otherwise a device that accepts nothing would keep the loop running forever.
bool WriteAll(QIODevice* aStream, const char* aData, int64_t aLength) {
  while (aLength > 0) {
    const int64_t n = aStream->write(aData, aLength);
    if (n <= 0) return false;
    aData += n;
    aLength -= n;
  }
  return true;
}

// Deflates the whole content at zlib's default level into raw deflate data
// (what the zlib wrapper holds between its 2-byte header and its Adler-32).
// With a dictionary (the bytes just before the content) and Z_SYNC_FLUSH it
// makes one part of a longer stream instead: primed with what came before,
// ended on a byte boundary, the stream left open.
bool DeflateRaw(const void* aContent, int64_t aSize, QByteArray& aOut, const void* aDictionary = nullptr,
                int aDictionarySize = 0, int aFlush = Z_FINISH) {
  z_stream z{};
  // Negative window bits (-15) select raw deflate with a 32 KiB window. ExtractBytes passes the
  // same value to inflateInit2.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  if (aDictionarySize > 0 &&
      deflateSetDictionary(&z, static_cast<const Bytef*>(aDictionary), uInt(aDictionarySize)) != Z_OK) {
    deflateEnd(&z);
    return false;
  }
  QByteArray out;
  // The bound normally lets one pass do, and the first allocation is capped at 1 GiB. The loop
  // enlarges the buffer if more room is needed.
  out.resize(qsizetype(std::min<uLong>(deflateBound(&z, uLong(aSize)), uLong(1) << 30)));
  z.next_in = static_cast<Bytef*>(const_cast<void*>(aContent));
  z.avail_in = uInt(aSize);  // the caller keeps aSize below 4 GiB
  int ret = Z_OK;
  while (ret != Z_STREAM_END) {
    // The write position is taken from total_out on each round rather than kept as a pointer,
    // since a resize can move the buffer.
    const int64_t done = int64_t(z.total_out);
    if (done == out.size()) out.resize(out.size() + std::max<qsizetype>(out.size() / 2, 4096));
    z.next_out = reinterpret_cast<Bytef*>(out.data()) + done;
    // avail_out is a 32-bit count, so a larger free space is offered in pieces of at most 1 GiB.
    z.avail_out = uInt(std::min<int64_t>(out.size() - done, int64_t(1) << 30));
    ret = deflate(&z, aFlush);
    // Z_BUF_ERROR means no progress was possible with the room given. It is not fatal: the next
    // round offers more output space.
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
      deflateEnd(&z);
      return false;
    }
    // A flushed part is complete once its input is taken and room is left.
    if (aFlush != Z_FINISH && ret == Z_OK && z.avail_in == 0 && z.avail_out > 0) break;
  }
  const int64_t total = int64_t(z.total_out);
  deflateEnd(&z);
  // The buffer was sized by estimate; its length becomes the entry's compressed size, so the
  // unused tail has to go.
  out.truncate(qsizetype(total));
  aOut = std::move(out);
  return true;
}

// Lower-casing of the Western 8-bit code page used for name look-ups.
QByteArray AnsiLower(const QByteArray& aName) {
  // Works on a copy, byte by byte. Capitals from 0xC0 to 0xDE lie 0x20 below their small letters,
  // except 0xD7, the multiplication sign; the three at 0x8A, 0x8C and 0x8E lie 0x10 below, and
  // 0x9F pairs with 0xFF.
  QByteArray r = aName;
  for (char& c : r) {
    const uint8_t b = uint8_t(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7))
      c = char(b + 0x20);
    else if (b == 0x8A || b == 0x8C || b == 0x8E)
      c = char(b + 0x10);
    else if (b == 0x9F)
      c = char(0xFF);
  }
  return r;
}

}  // namespace

// aCrc is the checksum of the bytes before these, so a long content can be summed in pieces by
// passing each result to the next call. An empty piece returns aCrc unchanged; zlib itself would
// answer a null pointer with its initial value and lose the running sum.
uint32_t ZipCrc32(const void* aData, int64_t aLength, uint32_t aCrc) {
  // zlib's (the same polynomial and conditioning, several bytes a step).
  if (aLength <= 0) return aCrc;
  return uint32_t(crc32_z(aCrc, static_cast<const Bytef*>(aData), z_size_t(aLength)));
}

// Seconds are halved to fit 5 bits, so odd ones round down. 2024-05-17 13:45:31 gives the time 15
// + 45 * 32 + 13 * 2048 = 0x6DAF and the date 17 + 5 * 32 + 44 * 512 = 0x58B1, together
// 0x58B16DAF. The year has 7 bits counted from 1980, hence the limit of 2107.
uint32_t ZipDosDateTime(const QDateTime& aLocal) {
  const QDate d = aLocal.date();
  const QTime t = aLocal.time();
  if (!d.isValid() || d.year() < 1980 || d.year() > 2107) return 0;
  const uint32_t time = uint32_t(t.second() / 2) | (uint32_t(t.minute()) << 5) | (uint32_t(t.hour()) << 11);
  const uint32_t date = uint32_t(d.day()) | (uint32_t(d.month()) << 5) | (uint32_t(d.year() - 1980) << 9);
  return time | (date << 16);
}

// ---------------------------------------------------------------------------

TRVCustomZip::TRVCustomZip() = default;

TRVCustomZip::~TRVCustomZip() = default;

// Returns whether a stream was attached, so a second call is harmless and gives false. FZipStream
// may point into FOwnedFile and is cleared before that file is destroyed. FLastError is left
// alone, so the reason for a failure survives the close.
bool TRVCustomZip::Close() {
  const bool hadStream = FZipStream != nullptr;
  FCentralDirectory.clear();
  FFileNames.clear();
  FZipStream = nullptr;
  if (FOwnedFile) {
    FOwnedFile->close();
    FOwnedFile.reset();
  }
  FZipFileName.clear();
  return hadStream;
}

// ---------------------------------------------------------------------------

TRVZipPacker::~TRVZipPacker() { Close(); }

// The base Close only resets the state; it writes no directory for an archive that was still open.
// The file becomes a member only once it is open, so after a failure no stream is attached and Add
// reports that no archive is open.
bool TRVZipPacker::CreateZipFile(const QString& aFileName) {
  TRVCustomZip::Close();
  FFailed = false;
  FLastError.clear();
  auto file = std::make_unique<QFile>(aFileName);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    FLastError = QStringLiteral("Cannot create \"%1\": %2").arg(aFileName, file->errorString());
    return false;
  }
  FOwnedFile = std::move(file);
  FZipStream = FOwnedFile.get();
  FZipFileName = aFileName;
  return true;
}

// The stream stays the caller's and must outlive this object or its Close, because the destructor
// also closes and may still write the directory. With no owned file, Close neither flushes nor
// deletes anything.
void TRVZipPacker::CreateZipInStream(QIODevice* aStream) {
  TRVCustomZip::Close();
  FFailed = false;
  FLastError.clear();
  FZipStream = aStream;
}

// Keeps the first reason, since later failures tend to be consequences of it. FFailed stays set
// until the next archive is created. The result is always false so that callers can return it
// directly.
bool TRVZipPacker::Fail(const QString& aWhy) {
  FFailed = true;
  if (FLastError.isEmpty()) FLastError = aWhy;
  return false;
}

// The entry may merely point at the caller's bytes, so these must stay alive and unchanged until
// AddEntry has written them. A size of -1 marks invalid content, and an oversized one keeps its
// real size, which lets AddEntry name the right reason.
TRVZipPreparedEntry TRVZipPacker::PrepareStored(const void* aContent, int64_t aSize, const QByteArray& aShared) {
  TRVZipPreparedEntry e;
  e.Method = TRVZipMethod::Stored;
  e.UncompressedSize = aSize < 0 || (aSize > 0 && !aContent) ? -1 : aSize;
  if (e.UncompressedSize < 0 || aSize > kMaxField32) return e;
  e.Data = aShared.constData() == aContent ? aShared
                                           : QByteArray::fromRawData(static_cast<const char*>(aContent), qsizetype(aSize));
  e.Crc32 = ZipCrc32(aContent, aSize);
  e.Ready = true;
  return e;
}

// Never reports an error itself: the outcome is recorded in the entry, and AddEntry turns it into
// a message. Stored bytes are copied here, so the entry does not depend on the caller's buffer.
TRVZipPreparedEntry TRVZipPacker::Prepare(const void* aContent, int64_t aSize, TRVZipMethod aMethod) {
  TRVZipPreparedEntry e;
  e.Method = aMethod;
  // Add says why an entry is not ready, in the order it checks.
  e.UncompressedSize = aSize < 0 || (aSize > 0 && !aContent) ? -1 : aSize;
  if (e.UncompressedSize < 0 || aSize > kMaxField32) return e;
  try {
    if (aMethod == TRVZipMethod::Stored)
      e.Data = QByteArray(static_cast<const char*>(aContent), qsizetype(aSize));
    else if (!DeflateRaw(aSize ? aContent : "", aSize, e.Data))
      return e;
    e.Crc32 = ZipCrc32(aContent, aSize);
    e.Ready = true;
  } catch (...) {
    // A partly built result is dropped, and the flag lets AddEntry tell lack of memory from a
    // deflate failure.
    e.Data.clear();
    e.OutOfMemory = true;
  }
  return e;
}

// Cuts the content into 1 MiB parts, rounding up. 2.5 MiB gives three parts of 1, 1 and 0.5 MiB;
// the second starts at 1048576 and is primed with the 32768 bytes from 1015808 on. The parts can
// be joined because whoever inflates them has already produced those bytes when the second part
// refers to them.
TRVZipPreparedEntry TRVZipPacker::PrepareInParts(const QByteArray& aContent) {
  constexpr qsizetype kPart = qsizetype(1) << 20, kWindow = 32768;
  const qsizetype size = aContent.size();
  const int parts = int((size + kPart - 1) / kPart);
  if (parts < 2 || XqvParallelThreads() <= 1) return Prepare(aContent);
  TRVZipPreparedEntry e;
  e.Method = TRVZipMethod::Deflated;
  e.UncompressedSize = size;
  if (size > kMaxField32) return e;
  try {
    std::vector<QByteArray> data(static_cast<size_t>(parts));
    std::vector<uint32_t> crcs(static_cast<size_t>(parts));
    // One char per part rather than vector<bool>, which packs several flags into one word that
    // threads would then write at the same time.
    std::vector<char> done(size_t(parts), 0);
    const char* p = aContent.constData();
    XqvParallelFor(parts, [&](int k) {
      const qsizetype from = qsizetype(k) * kPart, length = std::min(kPart, size - from);
      // The first part has nothing before it, so its window is 0 and DeflateRaw sets no
      // dictionary.
      const qsizetype window = std::min(kWindow, from);
      done[size_t(k)] = DeflateRaw(p + from, length, data[size_t(k)], p + from - window, int(window),
                                   k + 1 < parts ? Z_SYNC_FLUSH : Z_FINISH);
      crcs[size_t(k)] = ZipCrc32(p + from, length);
    });
    // One failed part spoils the whole stream. The entry is returned not ready, and AddEntry
    // reports that it cannot be compressed.
    if (std::find(done.begin(), done.end(), 0) != done.end()) return e;
    qsizetype total = 0;
    for (const QByteArray& d : data) total += d.size();
    e.Data.reserve(total);
    uint32_t crc = 0;
    for (int k = 0; k < parts; ++k) {
      e.Data += data[size_t(k)];
      // Each part is released as soon as it is appended, so the joined data and all the parts are
      // not held in full together.
      data[size_t(k)] = QByteArray();
      const qsizetype length = std::min(kPart, size - qsizetype(k) * kPart);
      // crc32_combine needs the length of the second piece, here the uncompressed length of part
      // k, which is shorter than kPart for a last part that is not full.
      crc = k == 0 ? crcs[0] : uint32_t(crc32_combine(crc, crcs[size_t(k)], z_off_t(length)));
    }
    e.Crc32 = crc;
    e.Ready = true;
  } catch (...) {
    e.Data.clear();
    e.OutOfMemory = true;
  }
  return e;
}

bool TRVZipPacker::Add(const QByteArray& aFileName, const void* aContent, int64_t aSize, TRVZipMethod aMethod) {
  // Tested before preparing, so that no content is compressed for an archive that has already
  // failed.
  if (FFailed) return false;
  if (aMethod != TRVZipMethod::Stored) return Add(aFileName, Prepare(aContent, aSize, aMethod));
  // A stored entry is written from the caller's bytes, never copied.
  return Add(aFileName, PrepareStored(aContent, aSize, QByteArray()));
}

// AddEntry has just pushed the header that back() returns, so the handler sees the final sizes and
// CRC-32.
bool TRVZipPacker::Add(const QByteArray& aFileName, const TRVZipPreparedEntry& anEntry) {
  if (!AddEntry(aFileName, anEntry)) return false;
  // Outside the entry's own error handling: a handler that raises (a
  // cancellation) reaches the caller.
  if (OnProgress) OnProgress(aFileName, FCentralDirectory.back().CommonFileHeader, anEntry.UncompressedSize);
  return true;
}

// Every check comes before the first write, and the directory record is stored only after header,
// name and data have gone out. An error in between leaves partial bytes in the stream, but FFailed
// then keeps Close from writing a directory over them.
bool TRVZipPacker::AddEntry(const QByteArray& aFileName, const TRVZipPreparedEntry& anEntry) {
  if (FFailed) return false;
  try {
    if (!FZipStream) return Fail(QStringLiteral("No archive is open"));
    // Refuse what the 16- and 32-bit fields cannot hold before writing a byte.
    if (int64_t(FCentralDirectory.size()) >= kMaxEntries)
      return Fail(QStringLiteral("Too many entries for a zip archive"));
    if (aFileName.size() > 0xFFFF) return Fail(QStringLiteral("Entry name too long"));
    const int64_t aSize = anEntry.UncompressedSize;
    if (aSize < 0) return Fail(QStringLiteral("Invalid entry content"));
    if (aSize > kMaxField32)
      return Fail(QStringLiteral("Entry \"%1\" is too large for a zip archive").arg(QString::fromLatin1(aFileName)));
    // Taken before anything is written, since the directory must point at the start of the local
    // header.
    const int64_t offset = FZipStream->pos();
    if (offset < 0 || offset > kMaxField32)
      return Fail(QStringLiteral("Archive too large for a zip archive"));
    // Thrown so that a shortage met during preparation gets the same message as one met here. It
    // has to precede the Ready test, because such an entry is not ready either.
    if (anEntry.OutOfMemory) throw std::bad_alloc();
    if (!anEntry.Ready) return Fail(QStringLiteral("Cannot compress \"%1\"").arg(QString::fromUtf8(aFileName)));

    TRVZipFileHeader record;
    TRVZipCommonFileHeader& h = record.CommonFileHeader;
    h.LastModFileTimeDate = ZipDosDateTime(QDateTime::currentDateTime());
    h.UncompressedSize = uint32_t(aSize);
    h.FileNameLength = uint16_t(aFileName.size());
    // Bit 11: the name is UTF-8 (readers take an unmarked name as CP437).
    if (std::any_of(aFileName.begin(), aFileName.end(), [](char c) { return uint8_t(c) >= 0x80; }))
      h.GeneralPurposeBitFlag |= 0x0800;
    const char* data = anEntry.Data.constData();
    const int64_t dataSize = anEntry.Data.size();
    if (anEntry.Method == TRVZipMethod::Stored) {
      // A new header already starts with method 8 and version 20, the values of a deflated entry,
      // so only stored entries change them.
      h.CompressionMethod = 0;
      h.VersionNeededToExtract = 10;
    } else if (dataSize > kMaxField32) {
      // Deflate can make incompressible data slightly larger, so content that passed the size
      // check above may still exceed the limit once packed. Stored data has the size already
      // checked.
      return Fail(QStringLiteral("Entry \"%1\" is too large for a zip archive").arg(QString::fromUtf8(aFileName)));
    }
    h.CompressedSize = uint32_t(dataSize);
    h.Crc32 = anEntry.Crc32;

    char local[kLocalHeaderSize];
    Put32(local, kLocalSignature);
    PutCommon(local + 4, h);
    if (!WriteAll(FZipStream, local, kLocalHeaderSize) ||
        !WriteAll(FZipStream, aFileName.constData(), aFileName.size()) ||
        (dataSize > 0 && !WriteAll(FZipStream, data, dataSize)))
      return Fail(QStringLiteral("Cannot write the archive: %1").arg(FZipStream->errorString()));
    record.RelativeOffsetOfLocalHeader = uint32_t(offset);
    FCentralDirectory.push_back(record);
    FFileNames.append(aFileName);
    return true;
  } catch (...) {
    return Fail(QStringLiteral("Out of memory while adding \"%1\"").arg(QString::fromLatin1(aFileName)));
  }
}

// Gives false when no stream is attached, which is also what the destructor gets after an explicit
// Close. Whatever the outcome, the object ends up detached and can begin a new archive.
bool TRVZipPacker::Close() {
  if (!FZipStream) return false;
  bool ok = !FFailed;
  try {
    if (ok) {
      // Where the directory begins. It goes into the end record, and the directory's size is
      // measured from it.
      const int64_t start = FZipStream->pos();
      if (start < 0 || start > kMaxField32) ok = Fail(QStringLiteral("Archive too large for a zip archive"));
      for (size_t i = 0; ok && i < FCentralDirectory.size(); ++i) {
        const TRVZipFileHeader& r = FCentralDirectory[i];
        char buf[kCentralHeaderSize];
        Put32(buf, kCentralSignature);
        Put16(buf + 4, r.VersionMadeBy);
        PutCommon(buf + 6, r.CommonFileHeader);
        Put16(buf + 32, r.FileCommentLength);
        Put16(buf + 34, r.DiskNumberStart);
        Put16(buf + 36, r.InternalFileAttributes);
        Put32(buf + 38, r.ExternalFileAttributes);
        Put32(buf + 42, r.RelativeOffsetOfLocalHeader);
        // Names are kept apart from the fixed records and matched by index. This loop runs only if
        // no entry failed, so both lists have the same length.
        const QByteArray& name = FFileNames[qsizetype(i)];
        if (!WriteAll(FZipStream, buf, sizeof buf) || !WriteAll(FZipStream, name.constData(), name.size()))
          ok = Fail(QStringLiteral("Cannot write the archive: %1").arg(FZipStream->errorString()));
      }
      const int64_t size = FZipStream->pos() - start;
      if (ok && size > kMaxField32) ok = Fail(QStringLiteral("Archive too large for a zip archive"));
      if (ok) {
        // Zero-filled, so the disk numbers and the comment length stay 0. The entry count is
        // written twice, for this disk and for the whole archive; AddEntry's limit makes it fit 16
        // bits.
        char end[kEndRecordSize] = {};
        Put32(end, kEndSignature);
        Put16(end + 8, uint16_t(FCentralDirectory.size()));
        Put16(end + 10, uint16_t(FCentralDirectory.size()));
        Put32(end + 12, uint32_t(size));
        Put32(end + 16, uint32_t(start));
        if (!WriteAll(FZipStream, end, sizeof end))
          ok = Fail(QStringLiteral("Cannot write the archive: %1").arg(FZipStream->errorString()));
      }
      // QFile buffers its writes, so an error such as a full disk may show up only at this flush.
      // Without it an incomplete file could be reported as a success.
      if (ok && FOwnedFile && !FOwnedFile->flush())
        ok = Fail(QStringLiteral("Cannot write the archive: %1").arg(FOwnedFile->errorString()));
    }
  } catch (...) {
    ok = Fail(QStringLiteral("Out of memory while closing the archive"));
  }
  // Has to come before the base Close, which destroys the file object. A caller's stream is not
  // touched and keeps whatever was written.
  if (!ok && FOwnedFile) {
    FOwnedFile->close();
    FOwnedFile->remove();
  }
  // FFailed and FLastError are not reset by this call, so Failed() and LastError() still describe
  // the result afterwards.
  TRVCustomZip::Close();
  return ok;
}

// ---------------------------------------------------------------------------

TRVZipUnpacker::~TRVZipUnpacker() { Close(); }

bool TRVZipUnpacker::Close() {
  FStartFileData = 0;
  FEndFileData = 0;
  return TRVCustomZip::Close();
}

// Replaces any earlier message and, unlike the writer's Fail, sets no lasting state: after one
// damaged entry the next can still be extracted.
bool TRVZipUnpacker::Refuse(const QString& aWhy) {
  FLastError = aWhy;
  return false;
}

// Reads exactly aLength bytes or fails. Short reads are continued, and reaching the end early
// counts as failure. FZipStream must be set.
bool TRVZipUnpacker::ReadAt(int64_t aPos, void* aData, int64_t aLength) {
  if (aPos < 0 || !FZipStream->seek(aPos)) return false;
  char* p = static_cast<char*>(aData);
  while (aLength > 0) {
    const int64_t n = FZipStream->read(p, aLength);
    if (n <= 0) return false;
    p += n;
    aLength -= n;
  }
  return true;
}

bool TRVZipUnpacker::OpenZipFile(const QString& aFileName) {
  Close();
  FLastError.clear();
  auto file = std::make_unique<QFile>(aFileName);
  if (!file->open(QIODevice::ReadOnly))
    return Refuse(QStringLiteral("Cannot open \"%1\": %2").arg(aFileName, file->errorString()));
  QFile* raw = file.get();
  // Ownership moves to the member only after this call, because OpenZipStream starts with Close,
  // which would destroy an owned file. On failure it has detached the stream again before the
  // local file goes away.
  if (!OpenZipStream(raw)) return false;
  FOwnedFile = std::move(file);
  FZipFileName = aFileName;
  return true;
}

// Sequential devices are refused because reading needs the size and seeks in both directions. Any
// failure closes the reader, so it holds either the complete directory or nothing.
bool TRVZipUnpacker::OpenZipStream(QIODevice* aStream) {
  Close();
  FLastError.clear();
  if (!aStream || !aStream->isReadable() || aStream->isSequential())
    return Refuse(QStringLiteral("The archive stream cannot be read"));
  try {
    FZipStream = aStream;
    // Offsets inside the archive are counted from here, which lets it begin in the middle of a
    // larger stream.
    FStartFileData = aStream->pos();
    const int64_t streamSize = aStream->size();
    if (streamSize - FStartFileData <= 0) {
      Close();
      return Refuse(QStringLiteral("The archive is empty"));
    }
    // The end record: the last "PK\5\6" with a whole record behind it
    // within the last 64 KiB.
    const int64_t tailStart = std::max(FStartFileData, streamSize - kEndSearchSpan);
    QByteArray tail(streamSize - tailStart, '\0');
    if (!ReadAt(tailStart, tail.data(), tail.size())) {
      Close();
      return Refuse(QStringLiteral("Cannot read the archive"));
    }
    int64_t endPos = -1;
    // Searches backwards from the last position where all 22 bytes still fit: in a tail of 100
    // bytes it starts at 78. A tail shorter than 22 bytes skips the loop and leaves endPos at -1.
    for (int64_t p = tail.size() - kEndRecordSize; p >= 0; --p)
      if (Get32(tail.constData() + p) == kEndSignature) {
        endPos = p;
        break;
      }
    if (endPos < 0) {
      Close();
      return Refuse(QStringLiteral("Not a zip archive: no end of central directory record"));
    }
    const char* end = tail.constData() + endPos;
    const int count = Get16(end + 10);
    const int64_t dirSize = Get32(end + 12);
    FEndFileData = Get32(end + 16);
    const int64_t dirStart = FStartFileData + FEndFileData;
    // The directory must end before the end record and have room for every announced entry, so 3
    // entries need at least 138 bytes. Done before the allocation below, this keeps a false size
    // from asking for more memory than the stream is long.
    if (dirStart + dirSize > tailStart + endPos || dirSize < int64_t(count) * kCentralHeaderSize) {
      Close();
      return Refuse(QStringLiteral("The archive is truncated or damaged: its central directory lies outside the file"));
    }
    // Read the whole directory in one bounded block and parse it from memory.
    QByteArray dir(dirSize, '\0');
    if (!ReadAt(dirStart, dir.data(), dir.size())) {
      Close();
      return Refuse(QStringLiteral("Cannot read the central directory"));
    }
    int64_t p = 0;
    for (int i = 0; i < count; ++i) {
      // The room is tested before the signature, so that no byte beyond the block is read.
      if (p + kCentralHeaderSize > dir.size() || Get32(dir.constData() + p) != kCentralSignature) {
        Close();
        return Refuse(QStringLiteral("The central directory is damaged (entry %1)").arg(i));
      }
      const char* r = dir.constData() + p;
      TRVZipFileHeader rec;
      rec.VersionMadeBy = Get16(r + 4);
      rec.CommonFileHeader = GetCommon(r + 6);
      rec.FileCommentLength = Get16(r + 32);
      rec.DiskNumberStart = Get16(r + 34);
      rec.InternalFileAttributes = Get16(r + 36);
      rec.ExternalFileAttributes = Get32(r + 38);
      rec.RelativeOffsetOfLocalHeader = Get32(r + 42);
      p += kCentralHeaderSize;
      const int64_t nameLen = rec.CommonFileHeader.FileNameLength;
      const int64_t skip = int64_t(rec.CommonFileHeader.ExtraFieldLength) + rec.FileCommentLength;
      // Covers the variable part of the record (name, extra field, comment) before any of it is
      // used, so p never passes the end of the block.
      if (p + nameLen + skip > dir.size()) {
        Close();
        return Refuse(QStringLiteral("The central directory is damaged (entry %1)").arg(i));
      }
      QByteArray name = dir.mid(p, nameLen);
      // Done before the name check, so that a backslash cannot hide a folder change from it.
      // Stored names therefore contain only forward slashes, and look-ups must use them too.
      name.replace('\\', '/');
      p += nameLen + skip;
      // One such name refuses the whole archive, and Close drops the entries read so far.
      if (!IsSafeEntryName(name)) {
        Close();
        return Refuse(QStringLiteral("The archive holds an entry whose name leaves its folder: \"%1\"")
                          .arg(QString::fromLatin1(name.replace('\0', '?'))));
      }
      FCentralDirectory.push_back(rec);
      FFileNames.append(name);
    }
    return true;
  } catch (...) {
    Close();
    return Refuse(QStringLiteral("Out of memory while reading the archive"));
  }
}

bool TRVZipUnpacker::IsSafeEntryName(const QByteArray& aName) { return XqvIsSafeRelativeName(aName); }

QByteArray TRVZipUnpacker::FileNames(int aIndex) const {
  return aIndex >= 0 && aIndex < FFileNames.size() ? FFileNames[aIndex] : QByteArray();
}

// Compares without regard to case by lowering both names, and scans the list from the start on
// each call. When several entries share a name, the first wins.
int TRVZipUnpacker::IndexOf(const QByteArray& aFileName) const {
  const QByteArray wanted = AnsiLower(aFileName);
  for (int i = 0; i < FFileNames.size(); ++i)
    if (AnsiLower(FFileNames[i]) == wanted) return i;
  return -1;
}

std::unique_ptr<QBuffer> TRVZipUnpacker::ExtractFile(const QByteArray& aFileName) {
  const int index = IndexOf(aFileName);
  if (index < 0) {
    FLastError = QStringLiteral("No entry \"%1\" in the archive").arg(QString::fromLatin1(aFileName));
    return nullptr;
  }
  return ExtractFileByIndex(index);
}

std::unique_ptr<QBuffer> TRVZipUnpacker::ExtractFileByIndex(int aIndex) {
  QByteArray content;
  if (!ExtractBytes(aIndex, content)) return nullptr;
  try {
    auto buffer = std::make_unique<QBuffer>();
    // The data has to be set before open, because QBuffer ignores setData on an open buffer.
    buffer->setData(content);
    buffer->open(QIODevice::ReadWrite);
    buffer->seek(buffer->size());
    return buffer;
  } catch (...) {
    FLastError = QStringLiteral("Out of memory");
    return nullptr;
  }
}

// aContent is emptied at once and filled only after every check has passed, so a failed call never
// leaves partial data in it.
bool TRVZipUnpacker::ExtractBytes(int aIndex, QByteArray& aContent) {
  aContent.clear();
  FLastError.clear();
  if (!FZipStream) return Refuse(QStringLiteral("No archive is open"));
  if (aIndex < 0 || aIndex >= int(FCentralDirectory.size()))
    return Refuse(QStringLiteral("Entry index %1 out of range").arg(aIndex));
  const TRVZipFileHeader& rec = FCentralDirectory[size_t(aIndex)];
  const TRVZipCommonFileHeader& h = rec.CommonFileHeader;
  const QString name = QString::fromLatin1(FFileNames[aIndex]);
  try {
    char local[kLocalHeaderSize];
    const int64_t localPos = FStartFileData + rec.RelativeOffsetOfLocalHeader;
    if (!ReadAt(localPos, local, kLocalHeaderSize) || Get32(local) != kLocalSignature)
      return Refuse(QStringLiteral("Entry \"%1\": its local header is missing or damaged").arg(name));
    // The local header's own name and extra lengths are used, since its extra field may differ
    // from the central one. A header at 100 with a 19-byte name and no extra field puts the data
    // at 100 + 30 + 19 = 149.
    const int64_t dataPos = localPos + kLocalHeaderSize + Get16(local + 26) + Get16(local + 28);
    // Sizes come from the central record (the local ones may be in a data
    // descriptor); they bound the reading but are checked, not trusted.
    const int64_t packed = h.CompressedSize;
    const int64_t size = h.UncompressedSize;
    // Comes before any output is allocated, so the limit also bounds memory use.
    if (size > FMaxEntrySize)
      return Refuse(QStringLiteral("Entry \"%1\" is larger than the %2 bytes allowed").arg(name).arg(FMaxEntrySize));
    if (dataPos + packed > FZipStream->size())
      return Refuse(QStringLiteral("Entry \"%1\" is truncated").arg(name));
    if (!FZipStream->seek(dataPos)) return Refuse(QStringLiteral("Cannot read entry \"%1\"").arg(name));

    QByteArray out;
    if (h.CompressionMethod == 0) {
      if (packed != size) return Refuse(QStringLiteral("Entry \"%1\" is damaged: stored sizes differ").arg(name));
      int64_t done = 0;
      while (done < size) {
        const int64_t block = std::min(kCopyBlock, size - done);
        out.resize(done + block);
        if (FZipStream->read(out.data() + done, block) != block)
          return Refuse(QStringLiteral("Entry \"%1\" is truncated").arg(name));
        done += block;
      }
    } else if (h.CompressionMethod == 8) {
      z_stream z{};
      if (inflateInit2(&z, -15) != Z_OK) return Refuse(QStringLiteral("Cannot inflate \"%1\"").arg(name));
      struct Guard {
        z_stream* z;
        // Frees the inflate state on every way out, including the early returns below and an
        // exception from a resize.
        ~Guard() { inflateEnd(z); }
      } guard{&z};
      // Grow the output as data arrives (never allocate what is merely
      // declared) and stop one byte past the declared size.
      out.resize(qsizetype(std::min<int64_t>(std::max<int64_t>(size, 1), 4096)));
      QByteArray in(qsizetype(std::min<int64_t>(std::max<int64_t>(packed, 1), 65536)), '\0');
      int64_t remaining = packed;
      int64_t produced = 0;
      int ret = Z_OK;
      while (ret != Z_STREAM_END) {
        if (z.avail_in == 0) {
          if (remaining == 0) return Refuse(QStringLiteral("Entry \"%1\" is truncated or corrupt").arg(name));
          const int64_t n = FZipStream->read(in.data(), std::min<int64_t>(in.size(), remaining));
          if (n <= 0) return Refuse(QStringLiteral("Entry \"%1\" is truncated").arg(name));
          remaining -= n;
          z.next_in = reinterpret_cast<Bytef*>(in.data());
          z.avail_in = uInt(n);
        }
        if (produced == out.size()) {
          // The buffer doubles but stops at size + 1. A declared size of 10000 gives 4096, 8192,
          // then 10001 bytes; only data longer than declared can fill that last byte, which is how
          // an overlong entry is noticed.
          if (produced > size) break;
          out.resize(qsizetype(std::min<int64_t>(out.size() * 2, size + 1)));
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
        z.avail_out = uInt(out.size() - produced);
        ret = inflate(&z, Z_NO_FLUSH);
        produced = int64_t(z.total_out);
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR)
          return Refuse(QStringLiteral("Entry \"%1\" is corrupt").arg(name));
        if (produced > size) break;
      }
      if (produced > size)
        return Refuse(QStringLiteral("Entry \"%1\" inflates beyond its declared size").arg(name));
      out.resize(produced);
    } else {
      return Refuse(QStringLiteral("Entry \"%1\" uses unsupported compression method %2").arg(name).arg(h.CompressionMethod));
    }
    // Catches a stream that ends properly but too early; the overlong case has already been
    // refused above.
    if (out.size() != size)
      return Refuse(QStringLiteral("Entry \"%1\" is damaged: %2 bytes instead of %3").arg(name).arg(out.size()).arg(size));
    // The checksum covers the uncompressed bytes, so this test serves both methods.
    if (ZipCrc32(out.constData(), out.size()) != h.Crc32)
      return Refuse(QStringLiteral("Entry \"%1\" is damaged: CRC-32 mismatch").arg(name));
    aContent = std::move(out);
    return true;
  } catch (...) {
    aContent.clear();
    return Refuse(QStringLiteral("Out of memory while extracting \"%1\"").arg(name));
  }
}
