/*
 * Encrypts an Office Open XML package under a password and writes it as a compound file with agile
 * encryption. EncryptDocument checks paths, password, algorithm and input before it creates the
 * output, then Write does the work and Commit puts the file under its path. A random secret key
 * enciphers the package; keys derived from the password encipher that secret key and a verifier.
 * The package stream is written first, because the HMAC gathered over it goes into the
 * EncryptionInfo XML that follows. A caller sets the password, and the algorithm if the default
 * will not do, before it calls EncryptDocument.
 */
#include "Xqv.Cli.Services.OfficeEncryptor.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "RVZip.h"
#include "Xqv.Cli.Services.DocumentSecurity.h"
#include "Xqv.Services.DebugLogging.h"

namespace {

// The order matters: SetEncryptionAlgorithmAsString casts the index found here straight to
// TXqvOfficeEncryptionAlgorithm, so a name added or moved here needs the same change in the enum.
const QStringList cAlgorithmNames = {"RC2", "RC4", "DES", "3DES", "AES128", "AES192", "AES256"};

// Also written to the XML as spinCount, from which a reader learns how often to repeat the hash.
constexpr int cSpinCount = 100000;
// Must not fall below the largest block size (16): the password salt itself, cut to the block
// size, is the vector for the verifier and the secret key.
constexpr int cSaltSize = 16;
// A multiple of both block sizes in use (8 and 16), so only the last segment of a package can need
// padding.
constexpr int cSegmentSize = 4096;

// The block keys of the agile encryption.
const QByteArray cBlockVerifierInput = QByteArray::fromHex("fea7d2763b4b9e79");
// The verifier and key-value blocks are hashed after the spun password hash, which gives three
// different keys from one password. The format fixes these bytes; with others, readers would
// derive other keys.
const QByteArray cBlockVerifierValue = QByteArray::fromHex("d7aa0f6d3061344e");
const QByteArray cBlockKeyValue = QByteArray::fromHex("146e0be7abacd0d6");
// Unlike the three above, this block and the next yield vectors, not keys: they are hashed with
// the key data salt, and the secret key does the enciphering.
const QByteArray cBlockHmacKey = QByteArray::fromHex("5f2da7697cb39e93");
const QByteArray cBlockHmacValue = QByteArray::fromHex("a0677f02b22c8433");

// One row per algorithm. Name, KeyBits, BlockSize, Hash and HashSize are written to the XML as
// well as used for the work, so a wrong entry misleads readers of the file. HashSize must be the
// digest's true length, which THash checks.
struct TCipherInfo {
  const char* Name;        // cipherAlgorithm of the EncryptionInfo
  const char* OpenSslName; // null: RC4
  int KeyBits;
  int BlockSize;
  const char* Hash;        // hashAlgorithm
  int HashSize;
};

// SHA-512 throughout, except with AES-128, which readers (LibreOffice among
// them) accept only with SHA-1, the pairing of the format's 128-bit profile.
TCipherInfo CipherInfo(TXqvOfficeEncryptionAlgorithm anAlgorithm) {
  switch (anAlgorithm) {
    case oeaRC2: return {"RC2", "RC2-CBC", 128, 8, "SHA512", 64};
    // RC4 is a stream cipher, yet its block size of 16 still counts: Encipher pads the data to it
    // and cuts the vector to it.
    case oeaRC4: return {"RC4", nullptr, 128, 16, "SHA512", 64};
    case oeaDES: return {"DES", "DES-CBC", 64, 8, "SHA512", 64};
    case oea3DES: return {"3DES", "DES-EDE3-CBC", 192, 8, "SHA512", 64};
    case oeaAES128: return {"AES", "AES-128-CBC", 128, 16, "SHA1", 20};
    case oeaAES192: return {"AES", "AES-192-CBC", 192, 16, "SHA512", 64};
    case oeaAES256: return {"AES", "AES-256-CBC", 256, 16, "SHA512", 64};
  }
  // Reached by a value outside the cases, such as a number cast to the enum.
  throw Exception(QStringLiteral("Unknown encryption algorithm"));
}

// Least significant byte first whatever the host's byte order: 258 (0x102) becomes 02 01 00 00.
QByteArray Le32(quint32 aValue) {
  QByteArray b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char((aValue >> (8 * i)) & 0xFF);
  return b;
}

QByteArray Le64(quint64 aValue) {
  QByteArray b(8, '\0');
  for (int i = 0; i < 8; ++i) b[i] = char((aValue >> (8 * i)) & 0xFF);
  return b;
}

// A length-prefixed UTF-16 text padded to four bytes (the data-space
// structures of the compound file).
QByteArray UnicodeLpP4(const QString& aText) {
  // The length prefix counts the bytes of the text, without terminator or padding.
  // "StrongEncryptionDataSpace" has 25 characters, so the prefix is 50; prefix and text make 54
  // bytes, and two zeros bring them to 56.
  QByteArray chars(reinterpret_cast<const char*>(aText.utf16()), aText.size() * 2);
  QByteArray out = Le32(quint32(chars.size())) + chars;
  while (out.size() % 4) out.append('\0');
  return out;
}

// Fills up with zeros and leaves whole blocks as they are: 20 bytes become 32 with blocks of 16,
// while 16 stay 16. Nothing in the result tells where the data ended, so a reader needs the true
// length from elsewhere, such as the size at the head of EncryptedPackage.
QByteArray PadTo(const QByteArray& aData, int aBlockSize) {
  QByteArray out = aData;
  const qsizetype rest = out.size() % aBlockSize;
  if (rest) out.append(QByteArray(aBlockSize - rest, '\0'));
  return out;
}

// The hash with one context reused (the 100,000 spins of the key derivation).
class THash {
 public:
  THash(const char* aName, int aSize) : FCtx(EVP_MD_CTX_new()), FMd(EVP_MD_fetch(nullptr, aName, nullptr)), FSize(aSize) {
    // The size check protects the callers' buffers: the raw Hash overload writes a full digest to
    // aOut without knowing how much room there is.
    if (!FCtx || !FMd || EVP_MD_get_size(FMd) != aSize) throw Exception(XqvOpenSslError(aName));
  }
  ~THash() { EVP_MD_free(FMd); }
  int Size() const { return FSize; }
  // Hashes a followed by b into aOut, which must hold Size() bytes. aOut may be the same memory as
  // an input, since the digest is written only after both have been read; the spin loop relies on
  // this.
  void Hash(const unsigned char* a, size_t an, const unsigned char* b, size_t bn, unsigned char* aOut) {
    unsigned int n = 0;
    // Initialising again discards whatever state the previous digest left, which is what makes the
    // one context reusable.
    if (EVP_DigestInit_ex(FCtx.get(), FMd, nullptr) != 1 || EVP_DigestUpdate(FCtx.get(), a, an) != 1 ||
        EVP_DigestUpdate(FCtx.get(), b, bn) != 1 || EVP_DigestFinal_ex(FCtx.get(), aOut, &n) != 1)
      throw Exception(XqvOpenSslError("Digest"));
  }
  QByteArray Hash(const QByteArray& a, const QByteArray& b) {
    QByteArray out(FSize, '\0');
    Hash(reinterpret_cast<const unsigned char*>(a.constData()), size_t(a.size()),
         reinterpret_cast<const unsigned char*>(b.constData()), size_t(b.size()),
         reinterpret_cast<unsigned char*>(out.data()));
    return out;
  }

 private:
  TXqvOpenSslPtr<EVP_MD_CTX> FCtx;
  EVP_MD* FMd;
  int FSize;
};

// The HMAC over the EncryptedPackage as it is written.
class THmac {
 public:
  // FSize, the room Result() provides, is taken from the key's length, so the key must be at least
  // as long as the digest. Write passes a key of exactly the hash size.
  THmac(const char* aHash, const QByteArray& aKey) : FSize(int(aKey.size())) {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    FCtx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    // The context holds its own reference to the algorithm, so this one can go at once; freeing
    // null does nothing.
    EVP_MAC_free(mac);
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(aHash), 0),
                           OSSL_PARAM_construct_end()};
    if (!FCtx || EVP_MAC_init(FCtx, reinterpret_cast<const unsigned char*>(aKey.constData()), size_t(aKey.size()),
                              params) != 1)
      throw Exception(XqvOpenSslError("HMAC"));
  }
  ~THmac() { EVP_MAC_CTX_free(FCtx); }
  void Add(const QByteArray& aData) {
    if (EVP_MAC_update(FCtx, reinterpret_cast<const unsigned char*>(aData.constData()), size_t(aData.size())) != 1)
      throw Exception(XqvOpenSslError("HMAC"));
  }
  // Finishes the computation, so it is called once, after the last Add.
  QByteArray Result() {
    QByteArray out(FSize, '\0');
    size_t n = 0;
    if (EVP_MAC_final(FCtx, reinterpret_cast<unsigned char*>(out.data()), &n, size_t(out.size())) != 1)
      throw Exception(XqvOpenSslError("HMAC"));
    out.truncate(qsizetype(n));
    return out;
  }

 private:
  EVP_MAC_CTX* FCtx = nullptr;
  int FSize;
};

// A stream of the compound file.
class TGsfStream {
 public:
  TGsfStream(GsfOutfile* aParent, const char* aName, bool isStorage)
      : FOutput(gsf_outfile_new_child(aParent, aName, isStorage ? TRUE : FALSE)) {
    if (!FOutput) throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The compound file cannot be made"));
  }
  // Closes a stream that was left open by an exception. A failure here goes unreported, so the
  // normal path must call Close(), which raises.
  ~TGsfStream() {
    if (!FClosed) gsf_output_close(FOutput);
    g_object_unref(FOutput);
  }
  GsfOutfile* Storage() { return GSF_OUTFILE(FOutput); }
  void Write(const QByteArray& aData) {
    if (!gsf_output_write(FOutput, size_t(aData.size()), reinterpret_cast<const guint8*>(aData.constData())))
      Fail();
  }
  void Close() {
    // Set before the attempt, so that the destructor does not close a second time when this close
    // fails.
    FClosed = true;
    if (!gsf_output_close(FOutput)) Fail();
  }

 private:
  [[noreturn]] void Fail() {
    const GError* e = gsf_output_error(FOutput);
    throw EXqvDocumentSecurityException(
        dseOutput, QStringLiteral("The encrypted document could not be written: %1")
                       .arg(e && e->message ? QString::fromUtf8(e->message) : QStringLiteral("write error")));
  }
  GsfOutput* FOutput;
  bool FClosed = false;
};

class TXqvCliServiceOfficeEncryptor : public TXqvDocumentSecurityService, public IXqvCliServiceOfficeEncryptor {
 public:
  ~TXqvCliServiceOfficeEncryptor() override { XqvWipe(FPassword); }

  QString ServiceName() const override { return TXqvDocumentSecurityService::ServiceName(); }

  QStringList GetSupportedEncryptionAlgorithms() override { return cAlgorithmNames; }
  TXqvEvent<const QString&, const QString&>& OnDebugLog() override { return FOnDebugLog; }
  TXqvEvent<int, const QString&>& OnError() override { return FOnError; }
  void SetEncryptionAlgorithm(TXqvOfficeEncryptionAlgorithm anAlgorithm) override { FAlgorithm = anAlgorithm; }
  void SetEncryptionAlgorithmAsString(const QString& anAlgorithm) override {
    FAlgorithm = static_cast<TXqvOfficeEncryptionAlgorithm>(XqvAlgorithmIndex(GetSupportedEncryptionAlgorithms(), anAlgorithm));
  }
  void SetPassword(const QString& aPassword) override {
    // The old password is overwritten before it is replaced. The new one is kept as a private copy
    // because XqvWipe only releases a string that others share, which would leave the text in
    // memory.
    XqvWipe(FPassword);
    FPassword = XqvPrivateCopy(aPassword);
  }

  // Returns true or raises; it never returns false. Everything caught here leaves through Failure,
  // which traces it, raises OnError and adds the prefix.
  bool EncryptDocument(const QString& aInputFilePath, const QString& aOutputFilePath) override {
    try {
      XqvCheckDocumentPaths(aInputFilePath, aOutputFilePath);
      XqvRequireDocumentLibrary(dlCompoundFile);
      FOnDebugLog(QStringLiteral("EncryptDocument"), QFileInfo(aInputFilePath).fileName());
      const TCipherInfo cipher = CipherInfo(FAlgorithm);
      if (FPassword.isEmpty())
        throw EXqvDocumentSecurityException(dsePasswordTooShort, QStringLiteral("Password is too short"));
      // RC2 and DES come from the legacy provider. RC4 does not need it, since XqvRc4 is
      // implemented in our own code, and 3DES is in the default provider.
      if ((FAlgorithm == oeaRC2 || FAlgorithm == oeaDES) && !XqvOpenSslLegacyAvailable())
        throw Exception(QStringLiteral("The algorithm %1 needs OpenSSL's legacy provider, which is not installed")
                            .arg(QString::fromLatin1(cipher.Name)));
      CheckPackage(aInputFilePath);
      QFile input(aInputFilePath);
      if (!input.open(QIODevice::ReadOnly))
        throw EXqvDocumentSecurityException(
            dseBadInput, QStringLiteral("Input file \"%1\" can't be read: %2").arg(aInputFilePath, input.errorString()));
      // Created after the checks, so a refused input leaves no temporary file. If Write or Commit
      // raises, the destructor removes it.
      TXqvDocumentOutput output(aOutputFilePath);
      Write(input, cipher, output);
      output.Commit();
      FOnDebugLog(QStringLiteral("DocumentEncrypted"), QFileInfo(aOutputFilePath).fileName());
      return true;
    } catch (const std::exception& e) {
      throw Failure(e, QStringLiteral("An error occurred while encrypting the document"), QStringLiteral("TXqvCliServiceOfficeEncryptor.EncryptDocument(\"%s\", \"%s\")"),
                    {aInputFilePath, aOutputFilePath});
    }
  }

 private:
  // Looks for the content types part and does not examine the rest. A document that is already
  // encrypted is a compound file, not a zip package, and is turned away here.
  static void CheckPackage(const QString& aFilePath) {
    TRVZipUnpacker zip;
    if (!zip.OpenZipFile(aFilePath) || !zip.FileExists("[Content_Types].xml"))
      throw EXqvDocumentSecurityException(
          dseBadInput,
          QStringLiteral("Input file \"%1\" is not an Office Open XML document (a zip package with "
                         "\"[Content_Types].xml\")")
              .arg(aFilePath));
  }

  // A value or segment enciphered with aKey and the vector aIv (cut to the
  // block size). RC4 takes no vector: each piece gets a key of its own, the
  // digest of the key and the vector, so that no two pieces share a key
  // stream.
  static QByteArray Encipher(const TCipherInfo& aCipher, const QByteArray& aKey, const QByteArray& aIv,
                             const QByteArray& aData) {
    const QByteArray padded = PadTo(aData, aCipher.BlockSize);
    if (!aCipher.OpenSslName) {
      // For example, SHA-512 gives 64 bytes, of which the first 16 become the 128-bit key. The
      // derived key is wiped when the block is left.
      TXqvSecretBytes key(XqvDigest(aCipher.Hash, {aKey, aIv.left(aCipher.BlockSize)}).left(aCipher.KeyBits / 8));
      return XqvRc4(key.Bytes(), padded);
    }
    // PKCS#7 padding stays off because the data already fills whole blocks; turning it on would
    // add a further block to every segment.
    return XqvCipherCbc(aCipher.OpenSslName, aKey, aIv.left(aCipher.BlockSize), padded, true, false);
  }

  void Write(QFile& anInput, const TCipherInfo& aCipher, TXqvDocumentOutput& anOutput) {
    static std::once_flag gsfOnce;
    // The library is set up once per process, even when several threads encrypt at the same time.
    std::call_once(gsfOnce, [] { gsf_init(); });
    THash sha(aCipher.Hash, aCipher.HashSize);
    const int hashSize = aCipher.HashSize;
    const int keyBytes = aCipher.KeyBits / 8;

    // The password key: the hash of salt and password, spun 100,000 times.
    const QByteArray passwordSalt = XqvRandomBytes(cSaltSize);
    TXqvSecretBytes spun(hashSize);
    {
      // The password enters the hash as UTF-16 code units without terminator. This copy lives just
      // as long as the spin needs it and is then wiped.
      TXqvSecretBytes password(QByteArray(reinterpret_cast<const char*>(FPassword.utf16()), FPassword.size() * 2));
      sha.Hash(reinterpret_cast<const unsigned char*>(passwordSalt.constData()), size_t(passwordSalt.size()),
               password.Data(), size_t(password.Size()), spun.Data());
      unsigned char counter[4];
      for (quint32 i = 0; i < quint32(cSpinCount); ++i) {
        for (int b = 0; b < 4; ++b) counter[b] = static_cast<unsigned char>((i >> (8 * b)) & 0xFF);
        // Each round hashes the round number, low byte first, followed by the previous digest, and
        // overwrites that digest. Round 256 has the counter bytes 00 01 00 00.
        sha.Hash(counter, 4, spun.Data(), size_t(hashSize), spun.Data());
      }
    }
    // A key longer than the hash is padded with 0x36.
    auto blockKey = [&](const QByteArray& aBlock) {
      // Takes the leading bytes of the digest: 32 of 64 for AES-256, 16 of 20 for AES-128 with
      // SHA-1.
      QByteArray key = sha.Hash(spun.Bytes(), aBlock).left(keyBytes);
      if (key.size() < keyBytes) key.append(QByteArray(keyBytes - key.size(), char(0x36)));
      return key;
    };

    // This key enciphers the package; the password only protects the key. It has to survive until
    // the HMAC key and value are enciphered further down.
    TXqvSecretBytes secretKey(XqvRandomBytes(keyBytes));
    const QByteArray keyDataSalt = XqvRandomBytes(cSaltSize);
    const QByteArray verifierInput = XqvRandomBytes(cSaltSize);
    QByteArray encryptedVerifierInput, encryptedVerifierValue, encryptedKeyValue;
    {
      TXqvSecretBytes k1(blockKey(cBlockVerifierInput)), k2(blockKey(cBlockVerifierValue)),
          k3(blockKey(cBlockKeyValue));
      encryptedVerifierInput = Encipher(aCipher, k1.Bytes(), passwordSalt, verifierInput);
      // A reader deciphers both verifier values and compares the hash of the first with the second
      // to tell whether the password is right. With SHA-1 the 20 bytes are padded to 32.
      encryptedVerifierValue = Encipher(aCipher, k2.Bytes(), passwordSalt, sha.Hash(verifierInput, QByteArray()));
      encryptedKeyValue = Encipher(aCipher, k3.Bytes(), passwordSalt, secretKey.Bytes());
    }

    FILE* file = anOutput.NewStdioStream();
    // Holds a reference to the pointer, so setting file to null later disarms it. It must be
    // declared before oleCloser: destruction runs in reverse, and closing the compound file may
    // still write to this stream.
    struct FileCloser {
      FILE*& f;
      ~FileCloser() {
        if (f) std::fclose(f);
      }
    } fileCloser{file};
    // TRUE keeps the FILE open when the sink closes, which leaves the fclose to this function.
    GsfOutput* sink = gsf_output_stdio_new_FILE(QFile::encodeName(anOutput.TemporaryPath()).constData(), file, TRUE);
    if (!sink) throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The output file cannot be written"));
    GsfOutfile* ole = gsf_outfile_msole_new(sink);
    struct OleCloser {
      GsfOutput* sink;
      GsfOutfile* ole;
      bool closed = false;
      ~OleCloser() {
        if (ole) {
          if (!closed) gsf_output_close(GSF_OUTPUT(ole));
          g_object_unref(ole);
        }
        // The sink may have been closed along with the compound file, hence the test. Both objects
        // are released separately, as the compound file holds a reference of its own.
        if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
        g_object_unref(sink);
      }
    } oleCloser{sink, ole};
    if (!ole) throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The compound file cannot be made"));

    // The package, enciphered in segments of 4,096 bytes, behind its size;
    // the HMAC covers the stream as stored.
    const QByteArray hmacKey = XqvRandomBytes(hashSize);
    THmac hmac(aCipher.Hash, hmacKey);
    const qint64 size = anInput.size();
    {
      TGsfStream package(ole, "EncryptedPackage", false);
      // The size is stored unenciphered and lets a reader cut off the padding. A package of 10,001
      // bytes with blocks of 16 gives segments of 4,096, 4,096 and 1,809 bytes, the last padded to
      // 1,824, so the stream is 8 + 10,016 bytes long.
      const QByteArray head = Le64(quint64(size));
      package.Write(head);
      hmac.Add(head);
      qint64 done = 0;
      for (quint32 segment = 0;; ++segment) {
        const QByteArray plain = anInput.read(cSegmentSize);
        if (plain.isEmpty()) break;
        done += plain.size();
        // The segment number makes the vector differ from segment to segment, so equal plain
        // segments do not encipher alike. Encipher cuts the digest to the block size.
        const QByteArray iv = sha.Hash(keyDataSalt, Le32(segment));
        const QByteArray enciphered = Encipher(aCipher, secretKey.Bytes(), iv, plain);
        package.Write(enciphered);
        hmac.Add(enciphered);
      }
      // A read error also yields an empty array and ends the loop like the end of the file. The
      // count must match too, because the size has already been written at the head.
      if (anInput.error() != QFileDevice::NoError || done != size)
        throw EXqvDocumentSecurityException(dseBadInput, QStringLiteral("Input file \"%1\" could not be read whole")
                                                             .arg(anInput.fileName()));
      package.Close();
    }
    const QByteArray hmacValue = hmac.Result();
    const QByteArray encryptedHmacKey =
        Encipher(aCipher, secretKey.Bytes(), sha.Hash(keyDataSalt, cBlockHmacKey), hmacKey);
    const QByteArray encryptedHmacValue =
        Encipher(aCipher, secretKey.Bytes(), sha.Hash(keyDataSalt, cBlockHmacValue), hmacValue);

    // Used for both keyData and encryptedKey, since the package and the password blocks share
    // cipher, hash and salt size. The names come from the CipherInfo table and need no XML
    // escaping.
    const QByteArray cipherAttributes = "saltSize=\"" + QByteArray::number(cSaltSize) + "\" blockSize=\"" +
                                        QByteArray::number(aCipher.BlockSize) + "\" keyBits=\"" +
                                        QByteArray::number(aCipher.KeyBits) + "\" hashSize=\"" +
                                        QByteArray::number(hashSize) + "\" cipherAlgorithm=\"" + aCipher.Name +
                                        "\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" + aCipher.Hash + "\"";
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
        "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
        "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\" "
        "xmlns:c=\"http://schemas.microsoft.com/office/2006/keyEncryptor/certificate\">"
        "<keyData " + cipherAttributes + " saltValue=\"" + keyDataSalt.toBase64() + "\"/>"
        "<dataIntegrity encryptedHmacKey=\"" + encryptedHmacKey.toBase64() + "\" encryptedHmacValue=\"" +
        encryptedHmacValue.toBase64() + "\"/>"
        "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
        "<p:encryptedKey spinCount=\"" + QByteArray::number(cSpinCount) + "\" " + cipherAttributes +
        " saltValue=\"" + passwordSalt.toBase64() + "\" encryptedVerifierHashInput=\"" +
        encryptedVerifierInput.toBase64() + "\" encryptedVerifierHashValue=\"" + encryptedVerifierValue.toBase64() +
        "\" encryptedKeyValue=\"" + encryptedKeyValue.toBase64() + "\"/></keyEncryptor></keyEncryptors></encryption>";
    {
      // Version 4.4 (agile), flags 0x40.
      TGsfStream info(ole, "EncryptionInfo", false);
      // Built from hex because the header contains zero bytes, at which a plain string literal
      // would end when appended.
      info.Write(QByteArray::fromHex("0400040040000000") + xml);
      info.Close();
    }
    WriteDataSpaces(ole);

    // Set first, so that oleCloser does not close again if the close below fails.
    oleCloser.closed = true;
    // Closing the compound file closes its sink too.
    if (!gsf_output_close(GSF_OUTPUT(ole)) || (!gsf_output_is_closed(sink) && !gsf_output_close(sink)))
      throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The encrypted document could not be written"));
    FILE* f = file;
    // From here on this function closes the stream itself, and fileCloser must not do so again.
    file = nullptr;
    // Buffered data may first fail to reach the disk here. The error state has to be read before
    // fclose, after which the stream is gone; the close itself has to precede the caller's Commit.
    const bool failed = std::fflush(f) != 0 || std::ferror(f);
    std::fclose(f);
    if (failed)
      throw EXqvDocumentSecurityException(dseOutput, QStringLiteral("The encrypted document could not be written"));
  }

  // The data spaces that tell readers the package is the encrypted one.
  static void WriteDataSpaces(GsfOutfile* anOle) {
    // The literal is split because "D" and "a" are hex digits, which the compiler would otherwise
    // read as part of the \x escape.
    TGsfStream spaces(anOle, "\x06" "DataSpaces", true);
    {
      TGsfStream version(spaces.Storage(), "Version", false);
      version.Write(UnicodeLpP4(QStringLiteral("Microsoft.Container.DataSpaces")) +
                    QByteArray::fromHex("010000000100000001000000"));
      version.Close();
    }
    {
      // The names form a chain: this entry ties the EncryptedPackage stream to
      // StrongEncryptionDataSpace, the stream of that name under DataSpaceInfo names
      // StrongEncryptionTransform, and that is the storage under TransformInfo. A name changed in
      // one place breaks the chain.
      const QByteArray entry = Le32(1) + Le32(0) + UnicodeLpP4(QStringLiteral("EncryptedPackage")) +
                               UnicodeLpP4(QStringLiteral("StrongEncryptionDataSpace"));
      TGsfStream map(spaces.Storage(), "DataSpaceMap", false);
      // The entry's length includes its own four bytes: 4 + 4 + 36 + 56 = 100 bytes of content are
      // recorded as 104.
      map.Write(Le32(8) + Le32(1) + Le32(quint32(entry.size() + 4)) + entry);
      map.Close();
    }
    {
      TGsfStream infoFolder(spaces.Storage(), "DataSpaceInfo", true);
      TGsfStream info(infoFolder.Storage(), "StrongEncryptionDataSpace", false);
      info.Write(Le32(8) + Le32(1) + UnicodeLpP4(QStringLiteral("StrongEncryptionTransform")));
      info.Close();
      infoFolder.Close();
    }
    {
      TGsfStream transformFolder(spaces.Storage(), "TransformInfo", true);
      TGsfStream transform(transformFolder.Storage(), "StrongEncryptionTransform", true);
      TGsfStream primary(transform.Storage(), "\x06" "Primary", false);
      const QByteArray id = UnicodeLpP4(QStringLiteral("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}"));
      // This length covers itself, the number after it and the identifier, but not the name that
      // follows: 8 + 80 = 88.
      primary.Write(Le32(quint32(8 + id.size())) + Le32(1) + id +
                    UnicodeLpP4(QStringLiteral("Microsoft.Container.EncryptionTransform")) +
                    QByteArray::fromHex("010000000100000001000000") +
                    // no encryption name, block size 0, cipher mode 0, reserved 4
                    Le32(0) + Le32(0) + Le32(0) + Le32(4));
      // Closed from the inside out, each stream or storage before the one that contains it.
      primary.Close();
      transform.Close();
      transformFolder.Close();
    }
    spaces.Close();
  }

  TXqvOfficeEncryptionAlgorithm FAlgorithm = oeaAES256;
  QString FPassword;
};

}  // namespace

// Each instance holds one caller's password, algorithm and event handlers, so a shared one would
// mix the settings of different callers.
void RegisterServiceOfficeEncryptor(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceOfficeEncryptor, TXqvCliServiceOfficeEncryptor>();
}
