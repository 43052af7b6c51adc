#pragma once
// The rich-text readers' view of a zip archive (a DOCX package): the entry
// names and the bytes of one entry within a size bound, over TRVZipUnpacker
// (whose own limits and checks hold too: CRC-32, lengths, names that stay
// inside the archive).
#include "RVZip.h"
#include "Xqv.RichText.Readers.h"

#include <memory>

class QBuffer;

class TRVZipEntryReader : public IRVEntryReader {
 public:
  TRVZipEntryReader();
  ~TRVZipEntryReader() override;

  bool OpenFile(const QString& aFileName, QString& aError);
  bool OpenBytes(const QByteArray& aBytes, QString& aError);

  QStringList EntryNames() const override;
  // Names are matched exactly, else without regard to case (package part
  // names are case-insensitive).
  bool ReadEntry(const QString& aName, qint64 aMaxBytes, QByteArray& aBytes, QString& aError) override;

  // For TRVReaderSettings::OnOpenPackage: the file aFileName, or aBytes when
  // the name is empty.
  static std::unique_ptr<IRVEntryReader> Open(const QString& aFileName, const QByteArray& aBytes, QString& aError);

 private:
  TRVZipUnpacker FZip;
  QByteArray FBytes;
  std::unique_ptr<QBuffer> FBuffer;
};
