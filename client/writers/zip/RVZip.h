#pragma once
// The zip container of the DOCX and ePub packages: a writer that produces
// exactly one kind of archive (one disk, entries deflated or stored, no data
// descriptors, no extra fields, no comments, no Zip64; a name that is not
// ASCII is marked as UTF-8) and a reader for DOCX import.
//
// Neither side raises. The writer reports a failed entry or a failed close as
// false; an archive that would overflow the format's 16- and 32-bit fields is
// such a failure, never a silently truncated file. The reader is given files
// from outside: it trusts no declared size, checks the CRC-32 and the length
// of every extracted entry and refuses an archive whose entry names would
// leave the folder the archive is unpacked into. LastError() says why.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QFile;
class QIODevice;

// The standard CRC-32 of zip and PNG (reflected polynomial 0xEDB88320).
uint32_t ZipCrc32(const void* aData, int64_t aLength, uint32_t aCrc = 0);

#pragma pack(push, 1)
struct TRVZipCommonFileHeader {
  uint16_t VersionNeededToExtract = 20;
  uint16_t GeneralPurposeBitFlag = 0;
  uint16_t CompressionMethod = 8;
  uint32_t LastModFileTimeDate = 0;
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;
  uint16_t ExtraFieldLength = 0;
};

// One record of the central directory.
struct TRVZipFileHeader {
  uint32_t CentralFileHeaderSignature = 0x02014B50;
  uint16_t VersionMadeBy = 20;
  TRVZipCommonFileHeader CommonFileHeader;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalFileAttributes = 0;
  uint32_t ExternalFileAttributes = 0;
  uint32_t RelativeOffsetOfLocalHeader = 0;
};
#pragma pack(pop)
static_assert(sizeof(TRVZipCommonFileHeader) == 26);
static_assert(sizeof(TRVZipFileHeader) == 46);

// MS-DOS time (low 16 bits) and date (high 16 bits) of a local date-time;
// 0 outside 1980..2107.
class QDateTime;
uint32_t ZipDosDateTime(const QDateTime& aLocal);

class TRVCustomZip {
 public:
  TRVCustomZip();
  virtual ~TRVCustomZip();
  TRVCustomZip(const TRVCustomZip&) = delete;
  TRVCustomZip& operator=(const TRVCustomZip&) = delete;

  virtual bool Close();
  // Why the last operation failed (empty after a success).
  const QString& LastError() const { return FLastError; }

 protected:
  QIODevice* FZipStream = nullptr;
  std::unique_ptr<QFile> FOwnedFile;  // set when the object opened the file itself
  std::vector<TRVZipFileHeader> FCentralDirectory;
  QList<QByteArray> FFileNames;
  QString FZipFileName;
  QString FLastError;
};

enum class TRVZipMethod : uint16_t { Stored = 0, Deflated = 8 };

// Called once an entry is written, with its name (as given), its header and
// the number of its bytes written (its uncompressed size). An exception it
// raises passes through Add to the caller, after the entry was added.
using TRVZipProgressEvent =
    std::function<void(const QByteArray& aFileName, const TRVZipCommonFileHeader& aHeader, int64_t aPosition)>;

// An entry's content made ready to be written: deflated (or stored) with its
// CRC-32. Made by TRVZipPacker::Prepare, which touches nothing but its
// arguments, so that the entries of an archive can be made ready on several
// threads and then added in their order: the archive is byte for byte the
// one that adding them one by one makes.
struct TRVZipPreparedEntry {
  QByteArray Data;  // the bytes that go into the archive
  uint32_t Crc32 = 0;
  int64_t UncompressedSize = 0;
  TRVZipMethod Method = TRVZipMethod::Deflated;
  bool Ready = false;  // false when the content could not be deflated
  bool OutOfMemory = false;
};

class TRVZipPacker : public TRVCustomZip {
 public:
  // aContent is copied only when stored.
  static TRVZipPreparedEntry Prepare(const void* aContent, int64_t aSize,
                                     TRVZipMethod aMethod = TRVZipMethod::Deflated);
  static TRVZipPreparedEntry Prepare(const QByteArray& aContent, TRVZipMethod aMethod = TRVZipMethod::Deflated) {
    if (aMethod == TRVZipMethod::Stored) return PrepareStored(aContent.constData(), aContent.size(), aContent);
    return Prepare(aContent.constData(), aContent.size(), aMethod);
  }

  // The same for a large content, deflated in parts side by side (each
  // primed with the 32 KiB before it and ended on a byte boundary, the last
  // ending the stream): one deflate stream that inflates to the content, its
  // bytes not those of one deflate run. Prepare below two parts or on one
  // thread.
  static TRVZipPreparedEntry PrepareInParts(const QByteArray& aContent);

  ~TRVZipPacker() override;

  TRVZipProgressEvent OnProgress;

  // Creates (or truncates) the file; false when it cannot be created.
  bool CreateZipFile(const QString& aFileName);
  // Writes the archive into the caller's stream from its current position.
  void CreateZipInStream(QIODevice* aStream);
  // Appends one entry (deflated unless aMethod says stored); the name is
  // written as given, in UTF-8 when it is not ASCII. False (and Failed from
  // then on) when it cannot be written or the archive would outgrow the
  // format.
  bool Add(const QByteArray& aFileName, const void* aContent, int64_t aSize,
           TRVZipMethod aMethod = TRVZipMethod::Deflated);
  bool Add(const QByteArray& aFileName, const QByteArray& aContent, TRVZipMethod aMethod = TRVZipMethod::Deflated) {
    return Add(aFileName, aContent.constData(), aContent.size(), aMethod);
  }
  // Appends an entry made ready by Prepare, as Add does with its content.
  bool Add(const QByteArray& aFileName, const TRVZipPreparedEntry& anEntry);
  // Writes the central directory and the end record; false without a stream,
  // after a failed entry (an own file is then deleted) or on a write error.
  bool Close() override;
  bool Failed() const { return FFailed; }

 private:
  bool Fail(const QString& aWhy);
  bool AddEntry(const QByteArray& aFileName, const TRVZipPreparedEntry& anEntry);
  // A stored entry of aContent: aShared when it holds those bytes (shared, not
  // copied), else the bytes where they are (valid while the caller keeps them).
  static TRVZipPreparedEntry PrepareStored(const void* aContent, int64_t aSize, const QByteArray& aShared);
  bool FFailed = false;
};

class TRVZipUnpacker : public TRVCustomZip {
 public:
  ~TRVZipUnpacker() override;

  bool OpenZipFile(const QString& aFileName);
  // Reads the directory of an archive that starts at the stream's current
  // position; the stream stays the caller's.
  bool OpenZipStream(QIODevice* aStream);
  bool Close() override;

  int FileCount() const { return FFileNames.size(); }
  QByteArray FileNames(int aIndex) const;
  int IndexOf(const QByteArray& aFileName) const;
  bool FileExists(const QByteArray& aFileName) const { return IndexOf(aFileName) >= 0; }
  // A new memory stream holding the entry (positioned at its end), or null.
  std::unique_ptr<QBuffer> ExtractFile(const QByteArray& aFileName);
  std::unique_ptr<QBuffer> ExtractFileByIndex(int aIndex);
  // The same content as bytes; false when the entry cannot be extracted.
  bool ExtractBytes(int aIndex, QByteArray& aContent);

  // Largest entry the reader inflates (1 GiB unless changed); a bigger
  // declared size is refused before anything is inflated.
  void SetMaxEntrySize(int64_t aBytes) { FMaxEntrySize = aBytes; }
  int64_t MaxEntrySize() const { return FMaxEntrySize; }

  // True for a relative name that stays inside the folder it is unpacked
  // into (backslashes are read as slashes before): see XqvIsSafeRelativeName.
  static bool IsSafeEntryName(const QByteArray& aName);

 private:
  bool Refuse(const QString& aWhy);
  bool ReadAt(int64_t aPos, void* aData, int64_t aLength);
  int64_t FStartFileData = 0;
  int64_t FEndFileData = 0;
  int64_t FMaxEntrySize = int64_t(1) << 30;
};
