/*
 * Opens a zip archive from a file or from bytes in memory and reads single entries out of it. Open
 * picks the source and hands out a reader only when opening succeeded. ReadEntry then works on the
 * shared FZip, whose size limit it changes during the call.
 */
#include "RVZipEntryReader.h"

#include <QBuffer>

TRVZipEntryReader::TRVZipEntryReader() = default;

TRVZipEntryReader::~TRVZipEntryReader() {
  // Closed here because members die in reverse order: FBuffer, which FZip may still read from,
  // would go before FZip.
  FZip.Close();
}

bool TRVZipEntryReader::OpenFile(const QString& aFileName, QString& aError) {
  if (FZip.OpenZipFile(aFileName)) return true;
  aError = QStringLiteral("The file \"%1\" is no readable zip archive: %2").arg(aFileName, FZip.LastError());
  return false;
}

bool TRVZipEntryReader::OpenBytes(const QByteArray& aBytes, QString& aError) {
  FBytes = aBytes;
  FBuffer = std::make_unique<QBuffer>(&FBytes);
  if (FBuffer->open(QIODevice::ReadOnly) && FZip.OpenZipStream(FBuffer.get())) return true;
  aError = QStringLiteral("The data is no readable zip archive: %1").arg(FZip.LastError());
  return false;
}

QStringList TRVZipEntryReader::EntryNames() const {
  QStringList names;
  for (int i = 0; i < FZip.FileCount(); ++i) names << QString::fromUtf8(FZip.FileNames(i));
  return names;
}

bool TRVZipEntryReader::ReadEntry(const QString& aName, qint64 aMaxBytes, QByteArray& aBytes, QString& aError) {
  aBytes.clear();
  int index = FZip.IndexOf(aName.toUtf8());
  // Runs only when the exact lookup failed, and stops at the first match.
  for (int i = 0; index < 0 && i < FZip.FileCount(); ++i)
    if (QString::fromUtf8(FZip.FileNames(i)).compare(aName, Qt::CaseInsensitive) == 0) index = i;
  if (index < 0) {
    aError = QStringLiteral("the archive has no entry \"%1\"").arg(aName);
    return false;
  }
  const int64_t saved = FZip.MaxEntrySize();
  // A request can only tighten the limit: with 100 saved, 500 stays 100, 20 gives 20 and -1 gives
  // 0.
  FZip.SetMaxEntrySize(std::min<int64_t>(saved, std::max<qint64>(aMaxBytes, 0)));
  const bool ok = FZip.ExtractBytes(index, aBytes);
  FZip.SetMaxEntrySize(saved);
  if (!ok) aError = FZip.LastError();
  return ok;
}

std::unique_ptr<IRVEntryReader> TRVZipEntryReader::Open(const QString& aFileName, const QByteArray& aBytes,
                                                       QString& aError) {
  auto reader = std::make_unique<TRVZipEntryReader>();
  if (!(aFileName.isEmpty() ? reader->OpenBytes(aBytes, aError) : reader->OpenFile(aFileName, aError))) return nullptr;
  return reader;
}
