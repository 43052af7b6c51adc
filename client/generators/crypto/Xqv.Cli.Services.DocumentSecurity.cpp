/*
 * Loads signing and public-key certificates, wraps the OpenSSL digests, ciphers and random bytes
 * that document protection needs, and puts finished documents in place under their final name. A
 * certificate file goes through ReadCertificateFile into memory and is then tried as PKCS#12 and,
 * when no private key is needed, as PEM and DER. Errors travel as exceptions:
 * EXqvDocumentSecurityException carries a code, and XqvOperationFailure adds a prefix while
 * keeping that code. OpenSSL's error queue is shared state of the thread, so functions here clear
 * it around attempts that may fail, and XqvOpenSslError empties it. An output is built as a
 * temporary file by TXqvDocumentOutput and appears under its real name when Commit succeeds;
 * otherwise the destructor removes it.
 */
#include "Xqv.Cli.Services.DocumentSecurity.h"

#include "Xqv.LazyLibrary.h"
#include "Xqv.Services.DebugLogging.h"

// The four libraries that XqvRequireDocumentLibrary asks for; gobject is needed along with gsf for
// compound files.
XQV_DECLARE_LAZY_LIBRARY(qpdf);
XQV_DECLARE_LAZY_LIBRARY(gsf);
XQV_DECLARE_LAZY_LIBRARY(gobject);
XQV_DECLARE_LAZY_LIBRARY(xml2);

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

namespace {

// Certificate files are small; anything larger is not one.
constexpr qint64 cMaxCertificateFileSize = 4 * 1024 * 1024;

QString SystemError(int aErrno) { return QString::fromLocal8Bit(std::strerror(aErrno)); }

[[noreturn]] void RaiseCertificate(TXqvDocumentSecurityError aCode, const QString& aMessage) {
  throw EXqvDocumentSecurityException(aCode, aMessage);
}

// Clears the queue first, so that entries left by rejected parse attempts do not turn up in the
// message of a later OpenSSL failure on this thread.
[[noreturn]] void RaiseNotACertificate() {
  ERR_clear_error();
  RaiseCertificate(dseCertificateFormat,
                   QStringLiteral("Specified certificate file is not a valid or supported certificate format"));
}

[[noreturn]] void RaiseBadPassword() {
  ERR_clear_error();
  RaiseCertificate(dseCertificatePassword,
                   QStringLiteral("Specified password doesn't seem to be valid for this certificate"));
}

// Reads the certificate file: a regular file of bounded size; for a file
// holding a private key that is to be used, one that no other user may read
// or write.
QByteArray ReadCertificateFile(const QString& aFilePath, bool doRequirePrivate) {
  const QByteArray path = QFile::encodeName(aFilePath);
  // O_NONBLOCK keeps the open from hanging on a named pipe without a writer, and O_NOCTTY keeps a
  // terminal device from becoming the controlling one. Such files are then turned down by the
  // S_ISREG check.
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    // errno is saved before any string is built, since those calls may change it.
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR)
      RaiseCertificate(dseCertificateNotFound,
                       QStringLiteral("Certificate file \"%1\" can't be found on this system").arg(aFilePath));
    RaiseCertificate(dseCertificateFile,
                     QStringLiteral("Certificate file \"%1\" can't be read: %2").arg(aFilePath, SystemError(e)));
  }
  // Closes the descriptor on every way out, including the exceptions raised below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // The checks use the open descriptor, not the path, so the file examined is the one read even if
  // the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    RaiseCertificate(dseCertificateFile,
                     QStringLiteral("Certificate file \"%1\" is not a regular file").arg(aFilePath));
  if (st.st_size > cMaxCertificateFileSize)
    RaiseCertificate(dseCertificateFile, QStringLiteral("Certificate file \"%1\" is too large (%2 bytes)")
                                             .arg(aFilePath)
                                             .arg(qint64(st.st_size)));
  // Any group or other permission bit is refused: mode 0640 has the group read bit and raises with
  // "0640" in the text, while 0600 and 0400 pass. Certificates loaded without need of the private
  // key skip this check and the owner check.
  if (doRequirePrivate && (st.st_mode & (S_IRWXG | S_IRWXO)))
    RaiseCertificate(dseCertificateFile,
                     QStringLiteral("Certificate file \"%1\" holds a private key but other users may access it "
                                    "(permissions %2); allow only its owner to read it (chmod 600)")
                         .arg(aFilePath)
                         .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0'))));
  if (doRequirePrivate && st.st_uid != ::geteuid())
    RaiseCertificate(dseCertificateFile,
                     QStringLiteral("Certificate file \"%1\" holds a private key but belongs to another user")
                         .arg(aFilePath));
  QByteArray data;
  // With the whole size reserved, appending does not reallocate unless the file grows, so no
  // outgrown buffers with key bytes are left behind in freed memory.
  data.reserve(qsizetype(st.st_size));
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      RaiseCertificate(dseCertificateFile,
                       QStringLiteral("Certificate file \"%1\" can't be read: %2").arg(aFilePath, SystemError(errno)));
    if (n == 0) break;
    // The size is checked again while reading, because the file may grow after fstat. The limit
    // also keeps the length well within the int that MemoryBio passes on.
    if (data.size() + n > cMaxCertificateFileSize)
      RaiseCertificate(dseCertificateFile, QStringLiteral("Certificate file \"%1\" is too large").arg(aFilePath));
    data.append(buf, n);
  }
  OPENSSL_cleanse(buf, sizeof buf);
  return data;
}

// The BIO reads straight from aData without copying it, so aData must stay alive and unchanged as
// long as the BIO is used.
TXqvOpenSslPtr<BIO> MemoryBio(const QByteArray& aData) {
  TXqvOpenSslPtr<BIO> bio(BIO_new_mem_buf(aData.constData(), int(aData.size())));
  if (!bio) throw Exception(XqvOpenSslError("Memory"));
  return bio;
}

// A PKCS#12 file: its MAC tells a wrong password apart from a damaged file.
std::unique_ptr<TXqvCertificate> LoadPkcs12(PKCS12* aP12, const QString& aPassword, TXqvCertificateUse aUse) {
  TXqvSecretBytes pass(aPassword.toUtf8());
  // An empty password may have been stored as "no password" by other tools.
  const char* passes[2] = {pass.Bytes().constData(), nullptr};
  // PKCS#12 derives different keys from an empty password and from none, so "" is tried both ways,
  // first as an empty string and then as a null pointer. A password such as "abc" gets one try.
  const int passCount = aPassword.isEmpty() ? 2 : 1;
  const char* chosen = nullptr;
  bool found = false;
  if (PKCS12_mac_present(aP12)) {
    for (int i = 0; i < passCount && !found; ++i) {
      if (PKCS12_verify_mac(aP12, passes[i], passes[i] ? int(pass.Size()) : 0) == 1) {
        chosen = passes[i];
        found = true;
      }
    }
    if (!found) RaiseBadPassword();
  } else {
    // Without a MAC nothing can be verified beforehand, so the password is taken as given and
    // PKCS12_parse decides.
    chosen = passes[0];
  }
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  // Files of older tools encipher their bags with RC2 or 3DES, which need
  // the legacy provider: loaded only when such a file comes.
  bool parsed = PKCS12_parse(aP12, chosen, &key, &cert, &ca) == 1;
  if (!parsed && XqvOpenSslLegacyAvailable()) {
    // XqvOpenSslError reports the oldest entry of the queue; clearing it here makes a failure
    // message speak of the second attempt, not the first.
    ERR_clear_error();
    parsed = PKCS12_parse(aP12, chosen, &key, &cert, &ca) == 1;
  }
  if (!parsed) {
    // Without a MAC only the decryption of the bags can tell.
    if (!PKCS12_mac_present(aP12)) RaiseBadPassword();
    throw Exception(XqvOpenSslError("The certificate file can't be read"));
  }
  auto result = std::make_unique<TXqvCertificate>();
  // The objects from PKCS12_parse belong to the caller. They are handed to result before the
  // checks below, so that an exception there frees them.
  result->Certificate.reset(cert);
  result->PrivateKey.reset(key);
  result->Chain.reset(ca);
  if (!result->Certificate) RaiseNotACertificate();
  if (aUse == TXqvCertificateUse::cuSigning) {
    if (!result->PrivateKey)
      RaiseCertificate(dseCertificateFormat, QStringLiteral("The certificate file holds no private key"));
    // Catches a key and a certificate that do not form a pair here, before anything is signed with
    // them.
    if (X509_check_private_key(result->Certificate.get(), result->PrivateKey.get()) != 1)
      RaiseCertificate(dseCertificateFormat,
                       QStringLiteral("The private key of the certificate file does not belong to its certificate"));
  } else {
    result->PrivateKey.reset();  // not needed: freed (and cleared) at once
  }
  // Even a successful load can leave entries behind, for example from the first password tried.
  ERR_clear_error();
  return result;
}

}  // namespace

TXqvDocumentSecurityError XqvDocumentSecurityErrorCode(const std::exception& aError) {
  // Exceptions of other types, such as the plain Exception thrown with an OpenSSL message, have no
  // code of their own and count as dseOther.
  if (const auto* e = dynamic_cast<const EXqvDocumentSecurityException*>(&aError)) return e->Code();
  return dseOther;
}

// --- Secrets ------------------------------------------------------------------

void XqvWipe(QByteArray& aValue) {
  // A shared buffer is not overwritten: data() would first detach, so the zeros would go into a
  // fresh copy while the original stayed as it was for its other holders. In that case this value
  // merely lets go of its share.
  if (!aValue.isEmpty() && aValue.isDetached()) OPENSSL_cleanse(aValue.data(), size_t(aValue.size()));
  aValue.clear();
}

// Works like the QByteArray form, but QString holds UTF-16 units, so 8 characters mean 16 bytes to
// overwrite.
void XqvWipe(QString& aValue) {
  if (!aValue.isEmpty() && aValue.isDetached())
    OPENSSL_cleanse(aValue.data(), size_t(aValue.size()) * sizeof(QChar));
  aValue.clear();
}

void XqvWipe(std::string& aValue) {
  // The bytes are overwritten before clear(), which sets the length to zero but leaves the old
  // contents in the buffer.
  if (!aValue.empty()) OPENSSL_cleanse(aValue.data(), aValue.size());
  aValue.clear();
  aValue.shrink_to_fit();
}

// Makes a deep copy through the pointer-and-length constructor. Plain assignment would share the
// buffer, and XqvWipe does not overwrite shared buffers. An empty value gives a null string.
QString XqvPrivateCopy(const QString& aValue) {
  if (aValue.isEmpty()) return QString();
  return QString(aValue.constData(), aValue.size());
}

// --- OpenSSL ------------------------------------------------------------------

QString XqvOpenSslError(const char* aWhat) {
  // Takes the oldest entry, usually the cause, and drops the rest. It has to be called right after
  // the failure and once per failure: with an empty queue the result is aWhat alone, without a
  // colon.
  const unsigned long e = ERR_get_error();
  ERR_clear_error();
  char buf[256] = {0};
  if (e) ERR_error_string_n(e, buf, sizeof buf);
  return QString::fromLatin1(aWhat) + (e ? QStringLiteral(": ") + QString::fromLatin1(buf) : QString());
}

bool XqvOpenSslLegacyAvailable() {
  // The outcome is kept for the life of the process: if the legacy provider could not be loaded
  // the first time, later calls return false without trying again. call_once makes concurrent
  // first callers wait for the result.
  static bool available = false;
  static std::once_flag once;
  std::call_once(once, [] {
    // Loading a provider by hand switches the implicit default off, so the
    // default provider is loaded as well; both stay for the process.
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER* def = OSSL_PROVIDER_load(nullptr, "default");
    available = legacy && def;
    ERR_clear_error();
  });
  return available;
}

// Raises rather than returning weak or partly filled bytes when the generator fails. A count of 0
// gives an empty array without asking the generator.
QByteArray XqvRandomBytes(int aCount) {
  QByteArray out(aCount, '\0');
  if (aCount > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), aCount) != 1)
    throw Exception(XqvOpenSslError("No random bytes"));
  return out;
}

// RC4 is its own inverse, so the same call enciphers and deciphers. The key stream starts afresh
// on each call; data split over two calls therefore does not give the same bytes as one call with
// all of it.
QByteArray XqvRc4(const QByteArray& aKey, const QByteArray& aData) {
  unsigned char S[256];
  for (int i = 0; i < 256; ++i) S[i] = static_cast<unsigned char>(i);
  const int keyLen = int(aKey.size());
  // Guards the modulo below against division by zero; an empty key leaves the table in its initial
  // order. Shorter keys repeat: with 5 bytes, step 7 uses key byte 2.
  if (keyLen > 0) {
    for (int i = 0, j = 0; i < 256; ++i) {
      j = (j + S[i] + static_cast<unsigned char>(aKey[i % keyLen])) & 0xFF;
      std::swap(S[i], S[j]);
    }
  }
  QByteArray out(aData.size(), Qt::Uninitialized);
  int i = 0, j = 0;
  for (qsizetype n = 0; n < aData.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + S[i]) & 0xFF;
    std::swap(S[i], S[j]);
    out[n] = char(static_cast<unsigned char>(aData[n]) ^ S[(S[i] + S[j]) & 0xFF]);
  }
  // The table's state would allow the key stream to be continued, so it does not stay on the
  // stack.
  OPENSSL_cleanse(S, sizeof S);
  return out;
}

// Hashes the parts as one run of bytes without separators: {"ab", "c"} gives the same digest as
// {"abc"}. Callers that need the boundaries to count must put them into the data.
QByteArray XqvDigest(const char* aAlgorithm, std::initializer_list<QByteArray> aParts) {
  TXqvOpenSslPtr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
  EVP_MD* md = EVP_MD_fetch(nullptr, aAlgorithm, nullptr);
  // Frees the fetched digest also when one of the checks below throws; EVP_MD_free accepts null.
  struct MdFree {
    EVP_MD* md;
    ~MdFree() { EVP_MD_free(md); }
  } mdFree{md};
  if (!ctx || !md || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) throw Exception(XqvOpenSslError("Digest"));
  for (const QByteArray& part : aParts)
    if (EVP_DigestUpdate(ctx.get(), part.constData(), size_t(part.size())) != 1)
      throw Exception(XqvOpenSslError("Digest"));
  QByteArray out(EVP_MAX_MD_SIZE, '\0');
  unsigned int n = 0;
  if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n) != 1)
    throw Exception(XqvOpenSslError("Digest"));
  // The buffer has room for the largest digest and is cut to the real length, for example from 64
  // to 32 bytes for SHA-256.
  out.truncate(int(n));
  return out;
}

QByteArray XqvCipherCbc(const char* aCipher, const QByteArray& aKey, const QByteArray& aIv, const QByteArray& aData,
                        bool doEncrypt, bool doPad) {
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, aCipher, nullptr);
  // RC2 and DES live in the legacy provider, loaded when first asked for.
  if (!cipher && XqvOpenSslLegacyAvailable()) {
    // Drops the record of the failed first lookup, so that a later message does not quote it.
    ERR_clear_error();
    cipher = EVP_CIPHER_fetch(nullptr, aCipher, nullptr);
  }
  struct CipherFree {
    EVP_CIPHER* c;
    ~CipherFree() { EVP_CIPHER_free(c); }
  } cipherFree{cipher};
  if (!cipher) throw Exception(XqvOpenSslError(aCipher));
  TXqvOpenSslPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
  // The cipher is set without key and vector first, because the key length must be settled before
  // the key is read. RC2, for instance, expects 16 bytes by default but may be given a 5-byte key.
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, nullptr, nullptr, doEncrypt ? 1 : 0, nullptr) != 1)
    throw Exception(XqvOpenSslError("Cipher set-up failed"));
  // OpenSSL takes the key as a bare pointer and reads as many bytes as the context says. A cipher
  // with a fixed key length refuses another one here, which ends in an exception.
  if (EVP_CIPHER_CTX_get_key_length(ctx.get()) != int(aKey.size()) &&
      EVP_CIPHER_CTX_set_key_length(ctx.get(), int(aKey.size())) != 1)
    throw Exception(XqvOpenSslError("Cipher key length"));
  // The vector is a bare pointer too, so a short one would be read past its end. Of a longer one
  // just the first ivLen bytes count.
  const int ivLen = EVP_CIPHER_CTX_get_iv_length(ctx.get());
  if (aIv.size() < ivLen) throw Exception(QStringLiteral("Cipher vector too short"));
  if (EVP_CipherInit_ex2(ctx.get(), nullptr, reinterpret_cast<const unsigned char*>(aKey.constData()),
                         reinterpret_cast<const unsigned char*>(aIv.constData()), doEncrypt ? 1 : 0, nullptr) != 1)
    throw Exception(XqvOpenSslError("Cipher set-up failed"));
  // Without padding the data must be a whole number of blocks, otherwise EVP_CipherFinal_ex fails:
  // 32 bytes work with AES, 30 do not.
  EVP_CIPHER_CTX_set_padding(ctx.get(), doPad ? 1 : 0);
  // Padding adds at most one block: 16 bytes padded with AES become 32, which fits in the 48
  // reserved here.
  QByteArray out(aData.size() + EVP_MAX_BLOCK_LENGTH, '\0');
  int n1 = 0, n2 = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(aData.constData()),
                       int(aData.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
    throw Exception(XqvOpenSslError(doEncrypt ? "Encryption failed" : "Decryption failed"));
  out.truncate(n1 + n2);
  return out;
}

void TXqvOpenSslFree::operator()(X509* p) const { X509_free(p); }
void TXqvOpenSslFree::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
// Frees a whole chain of BIOs, not just the first, so a chain needs a single owner at its head.
void TXqvOpenSslFree::operator()(BIO* p) const { BIO_free_all(p); }
void TXqvOpenSslFree::operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
void TXqvOpenSslFree::operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
void TXqvOpenSslFree::operator()(CMS_ContentInfo* p) const { CMS_ContentInfo_free(p); }
void TXqvOpenSslFree::operator()(PKCS12* p) const { PKCS12_free(p); }
// Releases the certificates in the stack as well as the stack itself; code that keeps one of them
// longer needs its own reference.
void TXqvOpenSslFree::operator()(stack_st_X509* p) const { sk_X509_pop_free(p, X509_free); }

// --- Certificates -------------------------------------------------------------

QString TXqvCertificate::KeyAlgorithmName() const {
  // The objects fetched below are borrowed from the certificate and must not be freed. The result
  // is OpenSSL's long name, such as "rsaEncryption", or "undefined" for an algorithm it does not
  // know; without a certificate it is empty.
  if (!Certificate) return QString();
  const X509_PUBKEY* pub = X509_get_X509_PUBKEY(Certificate.get());
  ASN1_OBJECT* alg = nullptr;
  if (!pub || X509_PUBKEY_get0_param(&alg, nullptr, nullptr, nullptr, pub) != 1 || !alg) return QString();
  return QString::fromLatin1(OBJ_nid2ln(OBJ_obj2nid(alg)));
}

std::unique_ptr<TXqvCertificate> XqvLoadCertificateFile(const QString& aFilePath, const QString& aPassword,
                                                        TXqvCertificateUse aUse) {
  // Entries from earlier work on this thread would otherwise be reported as the reason for a
  // failure here.
  ERR_clear_error();
  const bool signing = aUse == TXqvCertificateUse::cuSigning;
  // Loading for signing turns on the permission and owner checks, since the private key will be
  // used.
  TXqvSecretBytes data(ReadCertificateFile(aFilePath, signing));

  {
    auto bio = MemoryBio(data.Bytes());
    TXqvOpenSslPtr<PKCS12> p12(d2i_PKCS12_bio(bio.get(), nullptr));
    // Once the data parses as PKCS#12 the decision is final: a wrong password raises from
    // LoadPkcs12 and the other formats are not tried. The password plays no part in those.
    if (p12) return LoadPkcs12(p12.get(), aPassword, aUse);
  }
  // The formats below yield a certificate without a private key, which is no use for signing.
  if (signing) RaiseNotACertificate();
  ERR_clear_error();
  // A public key needs only the certificate: PEM or DER.
  auto result = std::make_unique<TXqvCertificate>();
  {
    // Each attempt gets a new BIO, because the one before has already consumed some or all of its
    // bytes.
    auto bio = MemoryBio(data.Bytes());
    result->Certificate.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  }
  if (!result->Certificate) {
    ERR_clear_error();
    auto bio = MemoryBio(data.Bytes());
    result->Certificate.reset(d2i_X509_bio(bio.get(), nullptr));
  }
  if (!result->Certificate) RaiseNotACertificate();
  ERR_clear_error();
  return result;
}

// Returns the exception for the caller to throw. A code such as dseCertificatePassword survives
// the added prefix.
EXqvDocumentSecurityException XqvCertificateProblem(const std::exception& aError) {
  return XqvOperationFailure(aError, QStringLiteral("An error occurred while processing the signing certificate"));
}

// --- Service frame ----------------------------------------------------------

int XqvAlgorithmIndex(const QStringList& aNames, const QString& aName, const QString& aKind) {
  // Compares without regard to case and returns the first match: "aes" in {"RC4", "AES"} gives 1.
  // Callers depend on the order of aNames, so reordering such a list changes what the index means.
  for (int i = 0; i < aNames.size(); ++i)
    if (aNames[i].compare(aName, Qt::CaseInsensitive) == 0) return i;
  throw Exception(QStringLiteral("Unknown %1 algorithm: \"%2\".").arg(aKind, aName));
}

EXqvDocumentSecurityException XqvOperationFailure(const std::exception& aError, const QString& aPrefix) {
  // The project's own exceptions supply their text through Message(); for other standard
  // exceptions what() is read as UTF-8.
  const auto* own = dynamic_cast<const Exception*>(&aError);
  return EXqvDocumentSecurityException(XqvDocumentSecurityErrorCode(aError),
                                       aPrefix + QStringLiteral(": ") +
                                           (own ? own->Message() : QString::fromUtf8(aError.what())));
}

void TXqvDocumentSecurityService::Inject(xqv::di::Container& aContainer) {
  // The logging service is optional: Failure tests the pointer before using it.
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

EXqvDocumentSecurityException TXqvDocumentSecurityService::Failure(const std::exception& aError, const QString& aPrefix,
                                                                   const QString& aTraceFormat,
                                                                   const QVariantList& aArgs) {
  // The log gets the original error with its trace text, while FOnError and the caller get the
  // prefixed one. Nothing is thrown here; the caller has to throw the returned exception.
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aError, aTraceFormat, aArgs);
  EXqvDocumentSecurityException failure = XqvOperationFailure(aError, aPrefix);
  FOnError(int(failure.Code()), failure.Message());
  return failure;
}

// --- Files --------------------------------------------------------------------

void XqvRequireDocumentLibrary(TXqvDocumentLibrary aLibrary) {
  // Stays empty as long as the libraries asked for can be used; a text in it becomes the message
  // of the exception. Calling this before work begins turns a missing library into an ordinary
  // error.
  QString missing;
  switch (aLibrary) {
    case dlPdf: missing = XqvLazyLibraryError(XQV_LAZY_LIBRARY(qpdf), QStringLiteral("PDF library (libqpdf)")); break;
    case dlCompoundFile:
      // Compound files need both libraries. The second is asked for when the first is there, so
      // the message names the first one missing.
      missing = XqvLazyLibraryError(XQV_LAZY_LIBRARY(gsf), QStringLiteral("compound-file library (libgsf)"));
      if (missing.isEmpty())
        missing = XqvLazyLibraryError(XQV_LAZY_LIBRARY(gobject), QStringLiteral("object library (libgobject)"));
      break;
    case dlXml: missing = XqvLazyLibraryError(XQV_LAZY_LIBRARY(xml2), QStringLiteral("XML library (libxml2)")); break;
  }
  if (!missing.isEmpty()) throw EXqvDocumentSecurityException(dseOther, missing);
}

void XqvCheckDocumentPaths(const QString& aInputFilePath, const QString& aOutputFilePath) {
  // isFile follows symbolic links, so a link to a regular file is accepted as input, while a
  // folder is not.
  const QFileInfo input(aInputFilePath);
  if (aInputFilePath.isEmpty() || !input.isFile())
    throw EXqvDocumentSecurityException(
        dseInputNotFound, QStringLiteral("Input file \"%1\" couldn't be found on this system").arg(aInputFilePath));
  const QFileInfo output(aOutputFilePath);
  // exists() is false for a symbolic link whose target is gone, hence the separate question. This
  // is an early answer for the user; Commit looks again, since the file may appear in the
  // meantime.
  if (output.exists() || output.isSymLink())
    throw EXqvDocumentSecurityException(
        dseOutputExists, QStringLiteral("Output file \"%1\" already exists on this system").arg(aOutputFilePath));
  if (aOutputFilePath.isEmpty())
    throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("No output file given"));
}

TXqvDocumentOutput::TXqvDocumentOutput(const QString& aOutputFilePath) : FOutputFilePath(aOutputFilePath) {
  const QFileInfo info(aOutputFilePath);
  const QString folder = info.absolutePath();
  int lastErrno = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The temporary file lies in the output's own folder because link and rename work within one
    // file system. For "a.pdf" the name is ".a.pdf.", 12 hexadecimal digits and ".tmp".
    const QString name = folder + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                         QString::fromLatin1(XqvRandomBytes(6).toHex()) + QStringLiteral(".tmp");
    // 0666 less the umask: the finished file gets the usual permissions.
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      FTemporaryPath = name;
      // On success FFile owns the descriptor and closes it. On failure both descriptor and file
      // are removed at once, because the destructor does not run for an object whose constructor
      // throws.
      if (!FFile.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(QFile::encodeName(name).constData());
        break;
      }
      return;
    }
    lastErrno = errno;
    // A name already taken is worth another try with new random bytes; any other error, such as a
    // missing folder, would just repeat itself.
    if (lastErrno != EEXIST) break;
  }
  throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("Output file \"%1\" can't be created: %2")
                                                     .arg(aOutputFilePath, SystemError(lastErrno ? lastErrno : EIO)));
}

TXqvDocumentOutput::~TXqvDocumentOutput() {
  // After a successful Commit the temporary name is gone. In all other cases, including a Commit
  // that threw, the unfinished file is closed and deleted.
  if (FCommitted) return;
  const QString name = FTemporaryPath;
  FFile.close();
  if (!name.isEmpty()) ::unlink(QFile::encodeName(name).constData());
}

FILE* TXqvDocumentOutput::NewStdioStream() {
  // The stream gets a duplicate descriptor, so fclose leaves FFile open; both share one file
  // position. The caller owns the stream and must close it before Commit, or data still in its
  // buffer would be missing from the synced file.
  const int fd = ::dup(FFile.handle());
  FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!f) {
    if (fd >= 0) ::close(fd);
    throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("Output file \"%1\" can't be written: %2")
                                                       .arg(FOutputFilePath, SystemError(errno)));
  }
  return f;
}

void TXqvDocumentOutput::Commit() {
  const QString temp = FTemporaryPath;
  auto fail = [&](int aErrno) {
    throw EXqvDocumentSecurityException(
        dseOutput, QStringLiteral("Output file \"%1\" can't be written: %2").arg(FOutputFilePath, SystemError(aErrno)));
  };
  // The order matters: Qt's buffer goes to the system, fsync takes it to the disk, and then the
  // file receives its final name. A crash in between should not leave a half-written document
  // under that name.
  if (!FFile.flush()) fail(EIO);
  // EINVAL means that this kind of file does not support syncing, which is no write error.
  if (::fsync(FFile.handle()) != 0 && errno != EINVAL) fail(errno);
  FFile.close();
  // close() returns nothing, so a write that failed during closing shows up in error().
  if (FFile.error() != QFileDevice::NoError) fail(EIO);
  const QByteArray from = QFile::encodeName(temp);
  const QByteArray to = QFile::encodeName(FOutputFilePath);
  // A hard link never replaces an existing file; file systems without links
  // get a rename after one more look.
  if (::link(from.constData(), to.constData()) == 0) {
    ::unlink(from.constData());
  } else {
    // Kept at once, as the calls that follow may overwrite errno.
    const int e = errno;
    if (e == EEXIST)
      throw EXqvDocumentSecurityException(
          dseOutputExists, QStringLiteral("Output file \"%1\" already exists on this system").arg(FOutputFilePath));
    // These codes mean that a hard link is not possible here, so rename is tried instead; anything
    // else, such as a full disk, is final.
    if (e != EPERM && e != EOPNOTSUPP && e != EXDEV && e != EMLINK) fail(e);
    if (QFileInfo::exists(FOutputFilePath))
      throw EXqvDocumentSecurityException(
          dseOutputExists, QStringLiteral("Output file \"%1\" already exists on this system").arg(FOutputFilePath));
    if (::rename(from.constData(), to.constData()) != 0) fail(errno);
  }
  // Set last, so that an exception from any step above still lets the destructor delete the
  // temporary file.
  FCommitted = true;
}
