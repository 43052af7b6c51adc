/*
 * Tests the Office encryption service, and the behaviour it shares with the PDF one, by reading
 * the output back with other decrypters. The fixture copies a docx into a temporary folder and
 * registers both services, and Encrypt makes one encrypted file from it. DecryptAgile takes that
 * file apart with libgsf and OpenSSL, checks the password and the HMAC, and returns the package
 * for comparison with the input; msoffcrypto and LibreOffice serve as further readers. The hash in
 * use is shared through gHash, which DecryptAgile sets from the document before it hashes
 * anything.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>

#include <unistd.h>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "CryptoTestSupport.h"
#include "Xqv.Cli.Services.OfficeEncryptor.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.SysUtils.h"

using namespace cryptotest;

namespace {

// The ö makes the encoding matter: the key is derived from UTF-16, while the Python script gets
// the password as UTF-8.
const QString kPassword = QStringLiteral("Geheim-Wört 1");

// --- An agile decrypter of the test's own -----------------------------------

struct Agile {
  QString error;  // empty when the document decrypted and every check held
  // Filled last, after every check has passed, so it is empty whenever error is set.
  QByteArray package;
  QString cipher;
  QString hash;
  int keyBits = 0;
};

// A missing stream and an empty one both give an empty array. The child is a reference of its own
// and is released here, while aOle stays with the caller.
QByteArray Stream(GsfInfile* aOle, const char* aName) {
  GsfInput* in = gsf_infile_child_by_name(aOle, aName);
  if (!in) return {};
  const gsf_off_t size = gsf_input_size(in);
  QByteArray data(qsizetype(size), '\0');
  if (size > 0) gsf_input_read(in, size_t(size), reinterpret_cast<guint8*>(data.data()));
  g_object_unref(in);
  return data;
}

// The hash the EncryptionInfo names (SHA512 unless set otherwise).
QString gHash = QStringLiteral("SHA512");
// Any name but SHA1 gives SHA-512. DecryptAgile notices another hash by its size: SHA256 with
// hashSize 32 doesn't match the 64 bytes of this digest.
const EVP_MD* HashMd() { return gHash == QLatin1String("SHA1") ? EVP_sha1() : EVP_sha512(); }

// Digests a followed by b with the hash gHash names, so in spite of its name it gives 20 bytes
// when that is SHA1.
QByteArray Sha512(const QByteArray& a, const QByteArray& b = {}) {
  QByteArray out(EVP_MD_get_size(HashMd()), '\0');
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, HashMd(), nullptr);
  EVP_DigestUpdate(ctx, a.constData(), size_t(a.size()));
  EVP_DigestUpdate(ctx, b.constData(), size_t(b.size()));
  EVP_DigestFinal_ex(ctx, reinterpret_cast<uchar*>(out.data()), nullptr);
  EVP_MD_CTX_free(ctx);
  return out;
}

// Deciphers one value or segment the way the format says: CBC without
// padding, the vector cut to the block size; RC4 with the digest of key and
// vector as the key of the piece.
QByteArray Decipher(const QString& aCipher, int aKeyBits, int aBlockSize, const QByteArray& aKey, const QByteArray& aIv,
                    const QByteArray& aData) {
  // The vector may be a whole digest of 20 or 64 bytes, of which a 16-byte block uses the first
  // 16.
  const QByteArray iv = aIv.left(aBlockSize);
  // RC4 takes no vector, so the vector is mixed into the key instead; otherwise all segments of a
  // package would share one keystream. With 128 bits the first 16 bytes of the digest are the key.
  if (aCipher == QLatin1String("RC4")) return Rc4(Sha512(aKey, iv).left(aKeyBits / 8), aData);
  const char* name = nullptr;
  if (aCipher == QLatin1String("AES")) name = aKeyBits == 128 ? "AES-128-CBC" : aKeyBits == 192 ? "AES-192-CBC" : "AES-256-CBC";
  if (aCipher == QLatin1String("RC2")) name = "RC2-CBC";
  if (aCipher == QLatin1String("DES")) name = "DES-CBC";
  if (aCipher == QLatin1String("3DES")) name = "DES-EDE3-CBC";
  // RC2 and DES are in OpenSSL's legacy provider, which DecryptAgile loads. An unknown name or a
  // failed fetch ends in an empty result, which the caller's comparisons then reject.
  EVP_CIPHER* c = name ? EVP_CIPHER_fetch(nullptr, name, nullptr) : nullptr;
  if (!c) return {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The cipher is set without a key first, because the key length has to be known before the key
  // is given; RC2 takes keys of several lengths.
  EVP_DecryptInit_ex2(ctx, c, nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, int(aKey.size()));
  EVP_DecryptInit_ex2(ctx, nullptr, reinterpret_cast<const uchar*>(aKey.constData()),
                      reinterpret_cast<const uchar*>(iv.constData()), nullptr);
  // With padding on, the last block would be held back and checked for PKCS padding, which these
  // values don't carry. Callers cut the surplus themselves.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  // The spare bytes give OpenSSL room beyond the input size; truncate below keeps what was really
  // written.
  QByteArray out(aData.size() + 32, '\0');
  int n1 = 0, n2 = 0;
  EVP_DecryptUpdate(ctx, reinterpret_cast<uchar*>(out.data()), &n1, reinterpret_cast<const uchar*>(aData.constData()),
                    int(aData.size()));
  EVP_DecryptFinal_ex(ctx, reinterpret_cast<uchar*>(out.data()) + n1, &n2);
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(c);
  out.truncate(n1 + n2);
  return out;
}

// Starts from a fresh result, so the cipher, hash and key size read so far are not passed on with
// the error.
Agile Failed(const QString& aWhy) {
  Agile a;
  a.error = aWhy;
  return a;
}

// Goes from the container to the parameters, the password check, the integrity check and last the
// package. The first step that fails names the error, which lets a test tell a wrong password from
// a damaged file.
Agile DecryptAgile(const QString& aFile, const QString& aPassword) {
  Agile r;
  // The static initializer runs once per process. Loading a provider by name stops OpenSSL from
  // loading the default one by itself, so both are named.
  static bool providers = [] {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    gsf_init();
    return true;
  }();
  (void)providers;
  GError* err = nullptr;
  GsfInput* file = gsf_input_stdio_new(QFile::encodeName(aFile).constData(), &err);
  GsfInfile* ole = file ? gsf_infile_msole_new(file, &err) : nullptr;
  if (!ole) {
    r.error = QStringLiteral("not a compound file");
    if (file) g_object_unref(file);
    if (err) g_error_free(err);
    return r;
  }
  // Both streams are copied into memory here, because the container and the file are released
  // before they are used.
  const QByteArray info = Stream(ole, "EncryptionInfo");
  const QByteArray package = Stream(ole, "EncryptedPackage");
  // The literal is split because D and a are hexadecimal digits and would otherwise be read as
  // part of the \x06 escape.
  GsfInput* spaces = gsf_infile_child_by_name(ole, "\x06" "DataSpaces");
  const bool haveSpaces = spaces != nullptr;
  if (spaces) g_object_unref(spaces);
  g_object_unref(ole);
  g_object_unref(file);
  if (!haveSpaces) return Failed(QStringLiteral("no data spaces"));
  // An agile EncryptionInfo starts with two 16-bit fours and a 32-bit 0x40, all little-endian. The
  // XML follows at byte 8.
  if (info.left(8).toHex() != "0400040040000000") return Failed(QStringLiteral("not agile"));

  QMap<QString, QXmlStreamAttributes> elements;
  QXmlStreamReader xml(info.mid(8));
  while (!xml.atEnd())
    if (xml.readNext() == QXmlStreamReader::StartElement) elements[xml.name().toString()] = xml.attributes();
  if (xml.hasError()) return Failed(QStringLiteral("bad XML: ") + xml.errorString());
  // A missing element gives empty attributes. The checks below turn that into an error: without
  // encryptedKey the spin count reads as 0, and without dataIntegrity the HMAC can't match.
  const QXmlStreamAttributes key = elements.value("keyData"), pw = elements.value("encryptedKey"),
                             integrity = elements.value("dataIntegrity");
  auto b64 = [](const QXmlStreamAttributes& a, const char* n) {
    return QByteArray::fromBase64(a.value(QLatin1String(n)).toLatin1());
  };
  r.cipher = key.value("cipherAlgorithm").toString();
  r.keyBits = key.value("keyBits").toInt();
  const int blockSize = key.value("blockSize").toInt();
  r.hash = key.value("hashAlgorithm").toString();
  // Must come before the first use of HashMd or Sha512, or the document would be checked with the
  // hash of the one before it.
  gHash = r.hash;
  const int hashSize = key.value("hashSize").toInt();
  // The loop below always makes 100000 rounds, so a document that names another count can't be
  // handled and is refused here.
  if (pw.value("hashAlgorithm") != r.hash || pw.value("spinCount").toInt() != 100000 ||
      hashSize != EVP_MD_get_size(HashMd()) ||
      key.value("cipherChaining") != QLatin1String("ChainingModeCBC"))
    return Failed(QStringLiteral("unexpected parameters"));

  // The password key.
  const QByteArray salt = b64(pw, "saltValue");
  // The password goes in as UTF-16 without a terminating zero, two bytes per unit: kPassword has
  // 13 units and gives 26 bytes.
  QByteArray h = Sha512(salt, QByteArray(reinterpret_cast<const char*>(aPassword.utf16()), aPassword.size() * 2));
  for (quint32 i = 0; i < 100000; ++i) {
    QByteArray counter(4, '\0');
    // The counter is little-endian and goes before the hash; round 258 gives the bytes 02 01 00
    // 00.
    for (int b = 0; b < 4; ++b) counter[b] = char((i >> (8 * b)) & 0xFF);
    h = Sha512(counter, h);
  }
  // One last hash with a fixed constant gives each of the three stored values a key of its own
  // from the same costly loop. AES-128 takes 16 of the 20 bytes of SHA-1, AES-192 24 of the 64 of
  // SHA-512.
  auto blockKey = [&](const char* hex) { return Sha512(h, QByteArray::fromHex(hex)).left(r.keyBits / 8); };
  const QByteArray verifierInput =
      Decipher(r.cipher, r.keyBits, blockSize, blockKey("fea7d2763b4b9e79"), salt, b64(pw, "encryptedVerifierHashInput"));
  const QByteArray verifierValue =
      Decipher(r.cipher, r.keyBits, blockSize, blockKey("d7aa0f6d3061344e"), salt, b64(pw, "encryptedVerifierHashValue"));
  // The stored value is the digest of the 16-byte input. A wrong password gives other keys and so
  // two values that don't fit together. The cut to hashSize drops block padding, as 20 bytes of
  // SHA-1 fill 32 with AES.
  if (Sha512(verifierInput.left(16)) != verifierValue.left(hashSize)) return Failed(QStringLiteral("wrong password"));
  // The package has its own key, and the password only unlocks that key. With AES-192 its 24 bytes
  // are stored in two blocks of 16, so the last 8 are cut off.
  const QByteArray secret =
      Decipher(r.cipher, r.keyBits, blockSize, blockKey("146e0be7abacd0d6"), salt, b64(pw, "encryptedKeyValue"))
          .left(r.keyBits / 8);

  // Integrity, then the package.
  const QByteArray keySalt = b64(key, "saltValue");
  // From here on the vectors come from the salt of keyData, not from the password's salt, and the
  // key is the package key.
  const QByteArray hmacKey = Decipher(r.cipher, r.keyBits, blockSize, secret,
                                      Sha512(keySalt, QByteArray::fromHex("5f2da7697cb39e93")), b64(integrity, "encryptedHmacKey"))
                                 .left(hashSize);
  const QByteArray hmacValue = Decipher(r.cipher, r.keyBits, blockSize, secret,
                                        Sha512(keySalt, QByteArray::fromHex("a0677f02b22c8433")),
                                        b64(integrity, "encryptedHmacValue"))
                                   .left(hashSize);
  QByteArray mac(hashSize, '\0');
  unsigned int macLen = 0;
  // The HMAC covers the stream as stored, still enciphered and with its 8-byte size in front, so
  // it is checked before anything is deciphered.
  HMAC(HashMd(), hmacKey.constData(), int(hmacKey.size()), reinterpret_cast<const uchar*>(package.constData()),
       size_t(package.size()), reinterpret_cast<uchar*>(mac.data()), &macLen);
  if (mac != hmacValue) return Failed(QStringLiteral("integrity check failed"));
  qint64 size = 0;
  // The first eight bytes are the plain size, little-endian: 00 10 followed by zeros is 4096.
  for (int b = 7; b >= 0; --b) size = (size << 8) | uchar(package[b]);
  QByteArray plain;
  // Each 4096-byte segment has its own vector from the salt and its number, so segment 1 starts at
  // 4104, behind the size field. Here the number follows the salt, while in the password loop the
  // counter comes first.
  for (int segment = 0, at = 8; at < package.size(); ++segment, at += 4096) {
    QByteArray index(4, '\0');
    for (int b = 0; b < 4; ++b) index[b] = char((segment >> (8 * b)) & 0xFF);
    plain += Decipher(r.cipher, r.keyBits, blockSize, secret, Sha512(keySalt, index), package.mid(at, 4096));
  }
  // The last segment is filled up to whole blocks: with AES a package of 5000 bytes deciphers to
  // 5008, and the stored size cuts it back.
  r.package = plain.left(size);
  return r;
}

class OfficeEncryptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake log keeps what the services write, so tests can check that the password never gets
    // there.
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceOfficeEncryptor(FContainer);
    RegisterServicePdfEncryptor(FContainer);
    FInput = FDir.file("sample.docx");
    ASSERT_TRUE(QFile::copy(DocxFixture(), FInput));
  }
  // aName must be new in the folder, since the service refuses an existing output file. The path
  // is returned even when encryption failed, with the failure recorded.
  QString Encrypt(TXqvOfficeEncryptionAlgorithm anAlgorithm, const QString& aName) {
    auto svc = FContainer.Resolve<IXqvCliServiceOfficeEncryptor>();
    svc->SetEncryptionAlgorithm(anAlgorithm);
    svc->SetPassword(kPassword);
    const QString out = FDir.file(aName);
    EXPECT_TRUE(svc->EncryptDocument(FInput, out));
    return out;
  }
  xqvtest::TempDir FDir;
  QString FInput;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
};

}  // namespace

TEST_F(OfficeEncryptorTest, EveryAlgorithmRoundTripsThroughAnAgileDecrypter) {
  const QByteArray original = xqvtest::readFile(FInput);
  // The key size of DES counts its parity bits, hence 64. The test expects SHA1 with AES-128 and
  // SHA512 with the others.
  const struct {
    TXqvOfficeEncryptionAlgorithm algorithm;
    const char* cipher;
    int keyBits;
  } cases[] = {{oeaRC2, "RC2", 128},    {oeaRC4, "RC4", 128},       {oeaDES, "DES", 64},
               {oea3DES, "3DES", 192},  {oeaAES128, "AES", 128},    {oeaAES192, "AES", 192},
               {oeaAES256, "AES", 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cipher + std::to_string(c.keyBits));
    const QString out = Encrypt(c.algorithm, QStringLiteral("%1-%2.docx").arg(c.cipher).arg(c.keyBits));
    const Agile a = DecryptAgile(out, kPassword);
    EXPECT_EQ(a.error, QString());
    EXPECT_EQ(a.cipher, QLatin1String(c.cipher));
    EXPECT_EQ(a.keyBits, c.keyBits);
    EXPECT_EQ(a.hash, c.algorithm == oeaAES128 ? QStringLiteral("SHA1") : QStringLiteral("SHA512"));
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two whole packages.
    EXPECT_TRUE(a.package == original);
    // Shows that the verifier check of the decrypter really tells passwords apart.
    EXPECT_EQ(DecryptAgile(out, "wrong").error, QStringLiteral("wrong password"));
  }
  EXPECT_FALSE(FLog->Contains(kPassword));
}

TEST_F(OfficeEncryptorTest, MsoffcryptoDecryptsEveryAesSizeWithItsChecks) {
  CRYPTO_REQUIRE_TOOL("/usr/bin/python3");
  // The interpreter may be there without the module, so the import is probed separately.
  const auto probe = xqvtest::runProcess(Python(), {"-c", "import msoffcrypto"});
  if (probe.exitCode != 0) {
    if (InCi()) FAIL() << "python3-msoffcrypto-tool missing";
    GTEST_SKIP() << "msoffcrypto missing";
  }
  // Password on standard input; password and integrity verified. Two
  // faults of msoffcrypto 5.0 are mended around it: it keeps deciphered
  // values with their block padding, so it compares a padded 32-byte SHA-1
  // verifier or HMAC with the 20-byte digest, and keeps the padded 32-byte
  // key of AES-192.
  const QString script = QStringLiteral(
      "import sys, msoffcrypto\n"
      "import msoffcrypto.method.ecma376_agile as agile\n"
      "pw = sys.stdin.read()\n"
      "f = msoffcrypto.OfficeFile(open(sys.argv[1], 'rb'))\n"
      "if f.info['passwordHashAlgorithm'] == 'SHA1':\n"
      "    plain = agile._decrypt_aes_cbc\n"
      "    agile._decrypt_aes_cbc = lambda d, k, iv: plain(d, k, iv)[:20] if len(d) == 32 else plain(d, k, iv)\n"
      "f.load_key(password=pw, verify_password=True)\n"
      "f.secret_key = f.secret_key[:f.info['passwordKeyBits'] // 8]\n"
      "f.decrypt(open(sys.argv[2], 'wb'), verify_integrity=True)\n");
  for (auto [algorithm, name] : {std::pair{oeaAES128, "aes128"}, {oeaAES192, "aes192"}, {oeaAES256, "aes256"}}) {
    const QString out = Encrypt(algorithm, QStringLiteral("%1.docx").arg(name));
    const QString plain = FDir.file(QStringLiteral("%1-plain.docx").arg(name));
    // The script reads to the end of its input, so the password is sent without a newline, which
    // would become part of it.
    auto r = xqvtest::runProcess(Python(), {"-c", script, out, plain}, kPassword.toUtf8());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const auto cmp = xqvtest::runProcess("cmp", {FInput, plain});
    EXPECT_EQ(cmp.exitCode, 0) << name << cmp.out.toStdString();
    // load_key raises before the script opens its output, and the name of the exception reaches
    // standard error in the traceback.
    r = xqvtest::runProcess(Python(), {"-c", script, out, FDir.file("wrong.docx")}, QByteArray("not it"));
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("InvalidKeyError")) << r.err.toStdString();
  }
}

TEST_F(OfficeEncryptorTest, LibreOfficeOpensAes128AndAes256WithThePasswordOnly) {
  const QString aes128 = Encrypt(oeaAES128, "lo-aes128.docx");
  const QString aes256 = Encrypt(oeaAES256, "lo-aes256.docx");
  QJsonArray requests;
  for (const QString& f : {aes128, aes256}) {
    // Each file is asked for twice, first with the right password, so even answers must open and
    // odd ones must not: answer 2 is AES-256 with the right password, answer 3 with the wrong one.
    requests.append(QJsonObject{{"file", f}, {"password", kPassword}});
    requests.append(QJsonObject{{"file", f}, {"password", "wrong"}});
  }
  bool skip = false;
  const QList<QJsonObject> answers = RunLibreOffice(requests, FDir.file("profile"), skip);
  if (skip) GTEST_SKIP() << "LibreOffice or python3-uno missing";
  // Stops here on a wrong count, because the loop below indexes four answers.
  ASSERT_EQ(answers.size(), 4);
  for (int i = 0; i < 4; ++i) {
    const QString shown = QString::fromUtf8(QJsonDocument(answers[i]).toJson(QJsonDocument::Compact));
    if (i % 2 == 0) {
      EXPECT_TRUE(answers[i]["opened"].toBool()) << shown.toStdString();
      EXPECT_TRUE(answers[i]["text"].toString().contains("Second paragraph with é and €")) << shown.toStdString();
    } else {
      EXPECT_FALSE(answers[i]["opened"].toBool()) << shown.toStdString();
    }
  }
}

// The edge cases of both services: after each failure nothing under the
// output path and no temporary file beside it.
TEST_F(OfficeEncryptorTest, FailuresLeaveNoOutputAndGiveTheirMessages) {
  const QString pdf = FDir.file("in.pdf");
  xqvtest::writeFile(pdf, MakePdf({"Some text"}));
  const QString text = FDir.file("notes.txt");
  xqvtest::writeFile(text, "Neither a package nor a PDF.\n");
  const QString existing = FDir.file("existing.out");
  xqvtest::writeFile(existing, "keep me");
  // A folder no file can be created in (root ignores folder permissions;
  // sysfs refuses new files to everyone).
  QString readOnly = FDir.file("ro");
  QDir().mkpath(readOnly);
  // Read and enter without write: the folder can still be listed for the comparison below, but no
  // file can be made in it.
  QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (::geteuid() == 0) readOnly = QStringLiteral("/sys");

  const QString prefix = QStringLiteral("An error occurred while encrypting the document: ");
  struct Case {
    const char* name;
    bool office;
    QString input, output, password, expected;  // expected: the start of the detail
  };
  const QString missing = FDir.file("missing.docx");
  const Case cases[] = {
      {"missing input", true, missing, FDir.file("a.docx"), kPassword,
       QStringLiteral("Input file \"%1\" couldn't be found on this system").arg(missing)},
      {"existing output", true, FInput, existing, kPassword,
       QStringLiteral("Output file \"%1\" already exists on this system").arg(existing)},
      {"existing output (PDF)", false, pdf, existing, kPassword,
       QStringLiteral("Output file \"%1\" already exists on this system").arg(existing)},
      {"empty password", true, FInput, FDir.file("b.docx"), QString(), QStringLiteral("Password is too short")},
      {"not a package", true, text, FDir.file("c.docx"), kPassword, QStringLiteral("Input file \"%1\" is not an Office").arg(text)},
      {"a PDF is not a package", true, pdf, FDir.file("d.docx"), kPassword, QStringLiteral("Input file \"%1\" is not an Office").arg(pdf)},
      {"not a PDF", false, text, FDir.file("e.pdf"), kPassword,
       QStringLiteral("Input file \"%1\" is not a PDF document that can be read").arg(text)},
      {"read-only folder", true, FInput, readOnly + "/f.docx", kPassword,
       QStringLiteral("Output file \"%1/f.docx\" can't be created").arg(readOnly)},
      {"read-only folder (PDF)", false, pdf, readOnly + "/g.pdf", kPassword,
       QStringLiteral("Output file \"%1/g.pdf\" can't be created").arg(readOnly)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Hidden entries are listed too, so a leftover temporary file with a leading dot would show
    // up. The listing after the call must equal this one.
    const QStringList before = QDir(QFileInfo(c.output).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden);
    QString message = QStringLiteral("<no error>");
    try {
      if (c.office) {
        auto svc = FContainer.Resolve<IXqvCliServiceOfficeEncryptor>();
        svc->SetPassword(c.password);
        svc->EncryptDocument(c.input, c.output);
      } else {
        auto svc = FContainer.Resolve<IXqvCliServicePdfEncryptor>();
        svc->SetPasswords(c.password, c.password);
        svc->EncryptDocument(c.input, c.output, false);
      }
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_TRUE(message.startsWith(prefix + c.expected)) << message.toStdString();
    // The existing file is the one output that must still be there; its content is compared after
    // the loop.
    if (c.output != existing) {
      EXPECT_FALSE(QFileInfo::exists(c.output));
    }
    EXPECT_EQ(QDir(QFileInfo(c.output).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden), before);
  }
  EXPECT_EQ(xqvtest::readFile(existing), QByteArray("keep me"));
  EXPECT_FALSE(FLog->Contains(kPassword));
  // The logged call shows both paths, and the line before makes sure the password is in no entry.
  EXPECT_TRUE(FLog->Contains(QStringLiteral("TXqvCliServiceOfficeEncryptor.EncryptDocument(\"%1\", \"%2\")")
                                 .arg(missing, FDir.file("a.docx"))));
}

TEST_F(OfficeEncryptorTest, AlgorithmNamesAreMatchedWithoutCase) {
  auto office = FContainer.Resolve<IXqvCliServiceOfficeEncryptor>();
  EXPECT_EQ(office->GetSupportedEncryptionAlgorithms(),
            QStringList({"RC2", "RC4", "DES", "3DES", "AES128", "AES192", "AES256"}));
  office->SetEncryptionAlgorithmAsString("3des");
  office->SetPassword(kPassword);
  ASSERT_TRUE(office->EncryptDocument(FInput, FDir.file("3des.docx")));
  // Decrypting shows that the lower-case name really selected the cipher and was not merely
  // accepted.
  EXPECT_EQ(DecryptAgile(FDir.file("3des.docx"), kPassword).cipher, QStringLiteral("3DES"));
  auto pdf = FContainer.Resolve<IXqvCliServicePdfEncryptor>();
  // The loop runs over plain addresses, as the two services are of different types; comparing the
  // address picks the one to call.
  for (auto* svc : {static_cast<void*>(office.get()), static_cast<void*>(pdf.get())}) {
    QString message;
    try {
      if (svc == office.get())
        office->SetEncryptionAlgorithmAsString("AES 512");
      else
        pdf->SetEncryptionAlgorithmAsString("AES 512");
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, QStringLiteral("Unknown encryption algorithm: \"AES 512\"."));
  }
  // The display name of the Acrobat X algorithm in lower case selects it.
  CRYPTO_REQUIRE_TOOL("qpdf");
  // All checks above run even where qpdf is missing, because the test is skipped only at this
  // point.
  const QString in = FDir.file("in.pdf");
  xqvtest::writeFile(in, MakePdf({"Some text"}));
  pdf->SetEncryptionAlgorithmAsString("aes 256 bits (acrobat x)");
  // No password was set on this service; unlike the Office one, it is expected to succeed without.
  ASSERT_TRUE(pdf->EncryptDocument(in, FDir.file("x.pdf"), false));
  // Revision 6 of the standard security handler is the AES-256 form of PDF 2.0. The newline keeps
  // longer numbers from matching.
  EXPECT_TRUE(Qpdf({"--show-encryption", FDir.file("x.pdf")}).contains("R = 6\n"));
}
