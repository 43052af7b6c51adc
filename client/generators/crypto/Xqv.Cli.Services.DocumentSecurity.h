#pragma once
// What the document encryption and signing services share: the conditions
// their failures carry, certificate files (PKCS#12, PEM, DER) loaded through
// OpenSSL, the output file that is written beside its path and appears under
// it only when complete, and the wiping of secrets from memory.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <openssl/cms.h>
#include <openssl/pkcs12.h>
#include <openssl/types.h>
#include <openssl/x509.h>

#include "Xqv.Cli.Services.h"
#include "Xqv.EventProc.h"
#include "Xqv.SysUtils.h"

class IXqvServiceDebugLogging;

// Error codes the services report through their OnError events (and carry in
// EXqvDocumentSecurityException).
enum TXqvDocumentSecurityError {
  dseOther = 0,
  dseInputNotFound = 1,
  dseOutputExists = 2,
  dseCertificateNotFound = 3,
  dseCertificatePassword = 4,  // a PKCS#12 file whose MAC does not check
  dseCertificateFormat = 5,    // a file that is no certificate
  dseCertificateFile = 6,      // unsafe or unreadable certificate file
  dsePasswordTooShort = 7,
  dseBadInput = 8,             // an input the service cannot read
  dseOutput = 9,               // the output cannot be written
  dseTimeStamp = 10,           // the timestamp server or its reply
};

class EXqvDocumentSecurityException : public Exception {
 public:
  EXqvDocumentSecurityException(TXqvDocumentSecurityError aCode, const QString& aMessage)
      : Exception(aMessage), FCode(aCode) {}
  TXqvDocumentSecurityError Code() const { return FCode; }

 private:
  TXqvDocumentSecurityError FCode;
};

// The error code of any exception (dseOther for foreign ones).
TXqvDocumentSecurityError XqvDocumentSecurityErrorCode(const std::exception& aError);

// --- Secrets ----------------------------------------------------------------

// Overwrites the bytes (then empties the value). A QString shared with other
// copies is only released: wiping it would wipe the owners' text too.
void XqvWipe(QByteArray& aValue);
void XqvWipe(QString& aValue);
void XqvWipe(std::string& aValue);
// A private copy of a secret, which XqvWipe can then overwrite.
QString XqvPrivateCopy(const QString& aValue);

// Wipes the given strings when it goes out of scope.
class TXqvWipeOnExit {
 public:
  TXqvWipeOnExit(std::initializer_list<std::string*> aValues) : FValues(aValues) {}
  ~TXqvWipeOnExit() {
    for (std::string* v : FValues) XqvWipe(*v);
  }
  TXqvWipeOnExit(const TXqvWipeOnExit&) = delete;
  TXqvWipeOnExit& operator=(const TXqvWipeOnExit&) = delete;

 private:
  std::vector<std::string*> FValues;
};

// Keeps a byte buffer for a secret and wipes it on every way out.
class TXqvSecretBytes {
 public:
  TXqvSecretBytes() = default;
  explicit TXqvSecretBytes(QByteArray aValue) : FValue(std::move(aValue)) {}
  explicit TXqvSecretBytes(int aSize) : FValue(aSize, '\0') {}
  ~TXqvSecretBytes() { XqvWipe(FValue); }
  TXqvSecretBytes(const TXqvSecretBytes&) = delete;
  TXqvSecretBytes& operator=(const TXqvSecretBytes&) = delete;
  QByteArray& Bytes() { return FValue; }
  const QByteArray& Bytes() const { return FValue; }
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(FValue.data()); }
  const unsigned char* Data() const { return reinterpret_cast<const unsigned char*>(FValue.constData()); }
  int Size() const { return int(FValue.size()); }

 private:
  QByteArray FValue;
};

// --- OpenSSL ------------------------------------------------------------------

// The text of OpenSSL's last error after aWhat (and clears the queue).
QString XqvOpenSslError(const char* aWhat);
// Loads OpenSSL's legacy provider (RC2, RC4, DES, old PKCS#12 files) beside
// the default one, once per process; false when it is not installed.
bool XqvOpenSslLegacyAvailable();
// Cryptographically strong random bytes; raises when there are none.
QByteArray XqvRandomBytes(int aCount);
// RC4 (the same call enciphers and deciphers). Kept here rather than taken
// from OpenSSL, whose RC4 needs the legacy provider.
QByteArray XqvRc4(const QByteArray& aKey, const QByteArray& aData);
// A digest ("MD5", "SHA1", "SHA256", "SHA512", ...) of the concatenated parts.
QByteArray XqvDigest(const char* aAlgorithm, std::initializer_list<QByteArray> aParts);
// Block cipher in CBC mode through OpenSSL (aCipher as EVP_CIPHER_fetch names
// it); with doPad PKCS#7 padding, else the input must fill whole blocks.
QByteArray XqvCipherCbc(const char* aCipher, const QByteArray& aKey, const QByteArray& aIv, const QByteArray& aData,
                        bool doEncrypt, bool doPad);

struct TXqvOpenSslFree {
  void operator()(X509* p) const;
  void operator()(EVP_PKEY* p) const;
  void operator()(BIO* p) const;
  void operator()(EVP_CIPHER_CTX* p) const;
  void operator()(EVP_MD_CTX* p) const;
  void operator()(CMS_ContentInfo* p) const;
  void operator()(PKCS12* p) const;
  void operator()(stack_st_X509* p) const;
};
template <class T>
using TXqvOpenSslPtr = std::unique_ptr<T, TXqvOpenSslFree>;

// --- Certificates -------------------------------------------------------------

enum class TXqvCertificateUse {
  cuPublicKey,  // only the certificate is needed (PKCS#12, PEM or DER)
  cuSigning,    // the certificate and its private key, from a PKCS#12 file
};

struct TXqvCertificate {
  TXqvOpenSslPtr<X509> Certificate;
  TXqvOpenSslPtr<EVP_PKEY> PrivateKey;   // cuSigning only
  TXqvOpenSslPtr<stack_st_X509> Chain;   // further certificates of the file
  // The name of the key's algorithm ("rsaEncryption", "dsaEncryption", ...).
  QString KeyAlgorithmName() const;
};

// Loads a certificate file. Failures raise EXqvDocumentSecurityException:
// "Certificate file "%s" can't be found on this system" for a missing file,
// the password and format conditions, and for cuSigning a file that is not a
// regular file of bounded size readable and writable by its owner only.
std::unique_ptr<TXqvCertificate> XqvLoadCertificateFile(const QString& aFilePath, const QString& aPassword,
                                                        TXqvCertificateUse aUse);
// "An error occurred while processing the signing certificate: " followed by
// the condition's text, keeping the code.
EXqvDocumentSecurityException XqvCertificateProblem(const std::exception& aError);

// --- Service frame ---------------------------------------------------------

// The index of aName among aNames, compared without regard to case; raises
// "Unknown encryption algorithm: "%s"." (aKind names the algorithm's kind).
int XqvAlgorithmIndex(const QStringList& aNames, const QString& aName,
                      const QString& aKind = QStringLiteral("encryption"));
// A failure of a service operation: aPrefix, ": " and the failure's message,
// keeping its code.
EXqvDocumentSecurityException XqvOperationFailure(const std::exception& aError, const QString& aPrefix);

// The common frame of the four services: the debug log the container
// supplies, the two events and the failure of
// an operation (traced, reported through OnError, raised again wrapped).
class TXqvDocumentSecurityService : public TXqvCliService {
 public:
  void Inject(xqv::di::Container& aContainer) override;

 protected:
  // Logs the trace (a format with its arguments), raises OnError and
  // returns the failure to throw: aPrefix + ": " + the message.
  EXqvDocumentSecurityException Failure(const std::exception& aError, const QString& aPrefix,
                                        const QString& aTraceFormat, const QVariantList& aArgs);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvEvent<const QString&, const QString&> FOnDebugLog;
  TXqvEvent<int, const QString&> FOnError;
};

// --- Files --------------------------------------------------------------------

// "Input file "%s" couldn't be found on this system" and "Output file "%s"
// already exists on this system".
void XqvCheckDocumentPaths(const QString& aInputFilePath, const QString& aOutputFilePath);

// The document libraries are bound on first use (Xqv.LazyLibrary.h): each
// service asks for its own before it starts and fails with "The <what> is
// not available (<reason>)." when it cannot be loaded.
enum TXqvDocumentLibrary { dlPdf, dlCompoundFile, dlXml };
void XqvRequireDocumentLibrary(TXqvDocumentLibrary aLibrary);

// The output of a service: a new file beside the output path (same folder, so
// the final step is a rename), removed again unless Commit() moved it under
// the output path. Commit never replaces a file that appeared there meanwhile.
class TXqvDocumentOutput {
 public:
  explicit TXqvDocumentOutput(const QString& aOutputFilePath);
  ~TXqvDocumentOutput();
  TXqvDocumentOutput(const TXqvDocumentOutput&) = delete;
  TXqvDocumentOutput& operator=(const TXqvDocumentOutput&) = delete;

  QFile& File() { return FFile; }
  QString TemporaryPath() const { return FTemporaryPath; }
  // A stdio stream on the file for libraries that want one (closed by the
  // caller with fclose before Commit).
  FILE* NewStdioStream();
  // Flushes, syncs and moves the file under the output path.
  void Commit();

 private:
  QString FOutputFilePath;
  QString FTemporaryPath;
  QFile FFile;
  bool FCommitted = false;
};
