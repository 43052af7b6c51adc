#pragma once
// The document state that the PDF objects rely on (cross-reference table,
// trailer, catalog, Info, compression, file format, encryption, code page)
// and the direct streaming of the file: header, objects as they are
// flushed, and at the end the remaining objects, the cross-reference
// section and the trailer.
#include <QByteArray>
#include <QDateTime>

#include <cstdint>
#include <memory>
#include <vector>

#include "Pdf.Encryption.h"
#include "Pdf.Objects.h"

class QIODevice;
class TPdfCatalog;
class TPdfCodePageConverter;
class TPdfEncryption;
class TPdfInfo;
class TPdfTrailer;
class TPdfXref;

enum class TPdfCompressionMethod { cmNone, cmFlateDecode };
enum class TPdfFileFormat { pdf13, pdf14, pdf15, pdf16, pdf17 };

class TPdfDocument {
 public:
  // ACodePage 0: the code page of the user's locale. Takes the encryption.
  explicit TPdfDocument(int ACodePage = 0, std::unique_ptr<TPdfEncryption> AEncryption = nullptr);
  virtual ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  // Discards every object and starts an empty document.
  void NewDoc();

  TPdfXref* XRef() const { return fXRef.get(); }
  TPdfTrailer* Trailer() const { return fTrailer.get(); }
  TPdfInfo* Info() const { return fInfo.get(); }
  TPdfCatalog* Root() const { return fRoot.get(); }
  TPdfDictionary* CurrentPages() const { return fCurrentPages; }
  TPdfEncryption* Encryption() const { return fEncryption.get(); }
  TPdfDictionary* EncryptionObject() const { return fEncryptionObject; }
  void SetEncryptionObject(TPdfDictionary* D) { fEncryptionObject = D; }
  const QByteArray& FileID() const { return fFileID; }

  TPdfCompressionMethod CompressionMethod() const { return fCompressionMethod; }
  void SetCompressionMethod(TPdfCompressionMethod V) { fCompressionMethod = V; }
  TPdfFileFormat FileFormat() const { return fFileFormat; }
  // The format only grows through this call.
  void RaiseFileFormat(TPdfFileFormat aAtLeast);
  bool GeneratePdf15File() const { return fFileFormat > TPdfFileFormat::pdf14; }
  void SetGeneratePdf15File(bool V);
  int ForceJPEGCompression() const { return fForceJPEGCompression; }
  void SetForceJPEGCompression(int V) { fForceJPEGCompression = V; }
  int CodePage() const;
  const TPdfCodePageConverter& Engine() const { return *fEngine; }
  // UTF-8 text in the document's code page.
  QByteArray ToPdfString(const QByteArray& aUtf8) const;

  // A /Pages node: appended to aParent when that is one, else the root.
  TPdfDictionary* CreatePages(TPdfDictionary* aParent);

  // Direct streaming.
  void SaveToStreamDirectBegin(QIODevice* AStream, const QDateTime& ForceModDate = QDateTime());
  // Writes every object not written yet and not kept for the end.
  void SaveToStreamDirectPageFlush();
  void SaveToStreamDirectEnd();
  void SaveToStream(QIODevice* AStream, const QDateTime& ForceModDate = QDateTime());
  bool SaveToFile(const QString& aFileName);

  // The object being written, for the encryption.
  int fCurrentObjectNumber = 0;
  int fCurrentGenerationNumber = 0;

 private:
  void WritePendingObjects(bool aAll);
  std::unique_ptr<TPdfCodePageConverter> fEngine;
  std::unique_ptr<TPdfEncryption> fEncryption;
  std::unique_ptr<TPdfXref> fXRef;
  std::unique_ptr<TPdfTrailer> fTrailer;
  std::unique_ptr<TPdfInfo> fInfo;
  std::unique_ptr<TPdfCatalog> fRoot;
  TPdfDictionary* fCurrentPages = nullptr;
  TPdfDictionary* fEncryptionObject = nullptr;
  TPdfCompressionMethod fCompressionMethod = TPdfCompressionMethod::cmFlateDecode;
  TPdfFileFormat fFileFormat = TPdfFileFormat::pdf14;
  int fForceJPEGCompression = 0;
  QByteArray fFileID;
  std::unique_ptr<TPdfWrite> fSaveToStreamWriter;
};

// Names the writer in the Info dictionary.
QString PdfProducerBanner();
