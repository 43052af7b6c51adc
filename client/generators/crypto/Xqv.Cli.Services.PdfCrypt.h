#pragma once
// The pieces of PDF encryption that are ours (libqpdf writes only the
// password handler): the string and stream ciphers of a file key (RC4, AES-128
// and AES-256 with their per-object keys) and the serialisation of libqpdf
// objects with their strings enciphered, for files and updates written here.
#include <QByteArray>

#include <QString>

#include <functional>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "Xqv.Cli.Types.h"

// Opens a PDF file with libqpdf (warnings kept quiet). A file that cannot be
// read, or that the password does not open, raises
// EXqvDocumentSecurityException (dseBadInput) with a message naming the file.
void XqvPdfOpen(QPDF& aPdf, const QString& aFilePath, const QString& aPassword = QString());
// The same for a file in memory (aData must outlive aPdf); aFilePath names it
// in messages.
void XqvPdfOpenMemory(QPDF& aPdf, const QString& aFilePath, const QByteArray& aData,
                      const QString& aPassword = QString());
// Runs aWork on an opened file: libqpdf reads objects lazily, so damage can
// surface there too; it is reported like a damaged file.
void XqvPdfGuard(const QString& aFilePath, const std::function<void()>& aWork);

// The /P value of the permissions: the bits of the granted operations, the
// reserved bits set. aOnlyBasic (40-bit RC4) knows only print, modify, copy
// and annotate and sets the later bits.
qint32 XqvPdfPermissionValue(const TXqvPdfEncryptionPermissions& aPermissions, bool aOnlyBasic);

enum class TXqvPdfCipherMethod {
  pcmNone,   // strings and streams stay in clear
  pcmRC4,    // V1/V2 and the crypt filter V2: per-object keys from MD5
  pcmAESV2,  // AES-128-CBC, per-object keys from MD5 with "sAlT"
  pcmAESV3,  // AES-256-CBC with the file key itself
};

class TXqvPdfCipher {
 public:
  TXqvPdfCipher() = default;
  TXqvPdfCipher(TXqvPdfCipherMethod aMethod, QByteArray aFileKey);
  ~TXqvPdfCipher();
  TXqvPdfCipher(const TXqvPdfCipher&) = delete;
  TXqvPdfCipher& operator=(const TXqvPdfCipher&) = delete;
  TXqvPdfCipher(TXqvPdfCipher&& o) noexcept;
  TXqvPdfCipher& operator=(TXqvPdfCipher&& o) noexcept;

  TXqvPdfCipherMethod Method() const { return FMethod; }
  bool IsActive() const { return FMethod != TXqvPdfCipherMethod::pcmNone; }
  // The bytes of a string or stream of object aObject (generation aGeneration)
  // as the file stores them; AES puts a fresh random vector in front.
  QByteArray Encrypt(int aObject, int aGeneration, const QByteArray& aPlain) const;
  // The reverse; raises on a damaged AES text.
  QByteArray Decrypt(int aObject, int aGeneration, const QByteArray& aStored) const;

 private:
  QByteArray ObjectKey(int aObject, int aGeneration) const;
  TXqvPdfCipherMethod FMethod = TXqvPdfCipherMethod::pcmNone;
  QByteArray FFileKey;
};

// Writes objects as PDF text. Strings of the object being written are
// enciphered for its number unless the filter says to keep one in clear.
class TXqvPdfSerializer {
 public:
  // (dictionary holding the string or null, key or empty) -> keep in clear.
  using TClearFilter = std::function<bool(QPDFObjectHandle& aDictionary, const std::string& aKey)>;

  explicit TXqvPdfSerializer(const TXqvPdfCipher* aCipher = nullptr) : FCipher(aCipher) {}
  void SetClearFilter(TClearFilter aFilter) { FClearFilter = std::move(aFilter); }

  // A direct object (references are written as "n g R").
  QByteArray Value(QPDFObjectHandle aObject, int aObjectNumber, int aGeneration);
  // "n g obj ... endobj" of an indirect object; a stream gets its raw data
  // (as aStreamData when given) enciphered unless doEncryptStream is false,
  // and a /Length to match.
  QByteArray IndirectObject(QPDFObjectHandle aObject, int aObjectNumber, int aGeneration,
                            bool doEncryptStream = true, const QByteArray* aStreamData = nullptr);

  static QByteArray Name(const std::string& aName);
  static QByteArray HexString(const QByteArray& aBytes);

 private:
  void Append(QByteArray& aOut, QPDFObjectHandle aObject, int aObjectNumber, int aGeneration,
              QPDFObjectHandle* aParent, const std::string& aKey, int aDepth);
  const TXqvPdfCipher* FCipher;
  TClearFilter FClearFilter;
};
