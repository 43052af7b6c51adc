/*
 * Reads fields at fixed offsets from the DOS and PE headers of a file. Both methods take the same
 * path: check the "MZ" mark, fetch the 32-bit header offset at byte 60, seek there and check the
 * PE signature. On a wrong signature the time stamp method returns the zero date-time, while
 * GetPEInfo raises an exception.
 */
#include "Xqv.Services.LowLevel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include "Xqv.SysUtils.h"

namespace {

constexpr quint16 kDosSignature = 0x5A4D;    // "MZ"
constexpr quint32 kPESignature = 0x00004550;  // "PE\0\0"

QString RunningImagePath() {
  const QString path = QCoreApplication::applicationFilePath();
  // Qt gives an empty path while no QCoreApplication exists; the kernel's link to the running
  // image serves then.
  if (!path.isEmpty()) return path;
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void OpenForReading(QFile& aFile) {
  if (!aFile.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(aFile.fileName(), aFile.errorString()));
}

// A short read becomes an exception, so the offsets the caller uses lie inside the returned data.
QByteArray ReadExactly(QFile& aFile, qint64 aSize) {
  QByteArray data = aFile.read(aSize);
  if (data.size() != aSize) throw EInOutError(QStringLiteral("Read beyond end of file"));
  return data;
}

}  // namespace

QDateTime TXqvServiceLowLevel::GetApplicationTimeStamp(const QString& aFileName) {
  QString name = aFileName.trimmed();
  if (name.isEmpty()) name = RunningImagePath();
  QFile f(name);
  OpenForReading(f);
  const QByteArray dos = ReadExactly(f, 64);
  if (XqvReadLittleEndian(dos, 0, 2) != kDosSignature) return XqvZeroDateTime();
  if (!f.seek(XqvReadLittleEndian(dos, 60, 4))) throw EInOutError(QStringLiteral("Seek error in \"%1\"").arg(name));
  const QByteArray nt = ReadExactly(f, 264);
  if (XqvReadLittleEndian(nt, 0, 4) != kPESignature) return XqvZeroDateTime();
  // The time stamp stands at offset 4 of the file header, which follows the four signature bytes,
  // hence 8.
  return QDateTime::fromSecsSinceEpoch(qint64(XqvReadLittleEndian(nt, 8, 4)), QTimeZone::utc());
}

TXqvPEInfo TXqvServiceLowLevel::GetPEInfo(const QString& aFileName) {
  if (!QFileInfo(aFileName).isFile())
    throw EFileNotFoundException(QStringLiteral("File \"%1\" doesn't exist.").arg(aFileName));
  QFile f(aFileName);
  OpenForReading(f);
  const QByteArray dos = f.read(64);
  if (dos.size() < 2 || XqvReadLittleEndian(dos, 0, 2) != kDosSignature)
    throw Exception(QStringLiteral("File \"%1\" has an invalid DOS file header").arg(aFileName));
  const QByteArray sig = f.seek(XqvReadLittleEndian(dos, 60, 4)) ? f.read(4) : QByteArray();
  if (sig.size() < 4 || XqvReadLittleEndian(sig, 0, 4) != kPESignature)
    throw Exception(QStringLiteral("File \"%1\" has an invalid PE header").arg(aFileName));
  const QByteArray fileHeader = f.read(20);
  TXqvPEInfo info;
  // Offset 16 of the file header holds the size of the optional header; 0 means that there is none
  // to read.
  if (XqvReadLittleEndian(fileHeader, 16, 2) != 0) info.UpdateFromHeaders(dos, fileHeader, f.read(240));
  else info.UpdateFromHeaders(dos, fileHeader);
  return info;
}

void RegisterServiceLowLevel(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceLowLevel, TXqvServiceLowLevel>();
}
