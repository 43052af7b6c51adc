/*
 * Encrypts small two-page PDFs and has outside tools judge the result: qpdf and pdftotext for
 * password encryption, openssl plus a key derivation done by hand for certificate encryption. The
 * fixture builds a container with a fake log and writes the input. A test then resolves a service,
 * sets what it needs and calls EncryptDocument(), whose last argument is true for a certificate
 * and false for passwords. Settings must be in place before that call. Tests that use secrets end
 * by searching the log for them.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <openssl/evp.h>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "CryptoTestSupport.h"
#include "Xqv.Cli.Services.DocumentSecurity.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"

using namespace cryptotest;

namespace {

const QString kUser = QStringLiteral("user-Pw1");
const QString kOwner = QStringLiteral("owner-Pw2");
const QString kCertPassword = QStringLiteral("p12-Secret");

class PdfEncryptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServicePdfEncryptor(FContainer);
    FInput = FDir.file("in.pdf");
    xqvtest::writeFile(FInput, MakePdf({"First page text", "Second page text"}));
  }
  std::shared_ptr<IXqvCliServicePdfEncryptor> NewService() {
    return FContainer.Resolve<IXqvCliServicePdfEncryptor>();
  }
  // No secret of the test reached the log.
  void ExpectNoSecretsLogged() {
    for (const QString& secret : {kUser, kOwner, kCertPassword})
      EXPECT_FALSE(FLog->Contains(secret)) << FLog->Lines.join('\n').toStdString();
  }
  // The object number of the first page's content stream.
  int ContentObject(const QString& aPdf) {
    // qpdf lists the pages in order, so the first match belongs to page one; "content: 7 0 R"
    // gives 7, and \s+ also spans a line break. Without a match the result is -1, which the caller
    // rules out by asserting a number above 0.
    const QString pages = Qpdf({"--show-pages", aPdf});
    const auto m = QRegularExpression(QStringLiteral("content:\\s+(\\d+) 0 R")).match(pages);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  xqvtest::TempDir FDir;
  QString FInput;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
};

TXqvPdfEncryptionPermissions AllPermissions() {
  TXqvPdfEncryptionPermissions p;
  p.Annotations = p.Assemble = p.Extract = p.ExtractForAccessibility = p.FillInForms = p.HighQualityPrint =
      p.LowQualityPrint = p.Modify = true;
  return p;
}

// The "name: allowed" lines of qpdf --show-encryption.
QMap<QString, bool> Capabilities(const QString& aShow) {
  // MultilineOption lets ^ and $ match at each line, so lines of other shapes, such as "R = 6",
  // are passed over. "print low resolution: not allowed" becomes the key "print low resolution"
  // with false. Text without such lines gives an empty map.
  QMap<QString, bool> caps;
  static const QRegularExpression line(QStringLiteral("^([a-z ]+): (allowed|not allowed)$"),
                                       QRegularExpression::MultilineOption);
  auto it = line.globalMatch(aShow);
  while (it.hasNext()) {
    const auto m = it.next();
    caps[m.captured(1)] = m.captured(2) == QLatin1String("allowed");
  }
  return caps;
}

}  // namespace

// Runs 15 encryptions, five algorithms times three permission sets, and reads each output back
// with the user password, the owner password and a wrong one.
TEST_F(PdfEncryptorTest, EveryAlgorithmWithEachPermissionSetPassesQpdfAndPoppler) {
  CRYPTO_REQUIRE_TOOL("qpdf");
  CRYPTO_REQUIRE_TOOL("pdftotext");
  struct Algorithm {
    TXqvPdfEncryptionAlgorithm value;
    int revision;
  };
  const Algorithm algorithms[] = {
      {peaRC4_40, 2}, {peaRC4_128, 3}, {peaAES_128, 4}, {peaAES_256, 5}, {peaAES_256_Extended, 6}};
  enum Set { All, LowPrintOnly, None };
  int run = 0;
  for (const Algorithm& a : algorithms) {
    for (Set set : {All, LowPrintOnly, None}) {
      SCOPED_TRACE(testing::Message() << "revision " << a.revision << " set " << set);
      // Alternates the metadata switch from run to run. Three sets per algorithm is an odd number,
      // so each algorithm meets both values: revision 2 gets true, false, true and revision 3 gets
      // false, true, false.
      const bool encryptMetadata = (run++ % 2) == 0;
      auto svc = NewService();
      svc->SetEncryptionAlgorithm(a.value);
      svc->SetPasswords(kOwner, kUser);
      svc->SetEncryptMetadata(encryptMetadata);
      TXqvPdfEncryptionPermissions p;
      if (set == All) p = AllPermissions();
      if (set == LowPrintOnly) p.LowQualityPrint = true;
      svc->SetPermissions(p);
      const QString out = FDir.file(QStringLiteral("out-%1-%2.pdf").arg(a.revision).arg(set));
      ASSERT_TRUE(svc->EncryptDocument(FInput, out, false));

      int exit = 0;
      const QString check = Qpdf({"--check", "--password=" + kUser, out}, &exit);
      EXPECT_EQ(exit, 0) << check.toStdString();
      EXPECT_TRUE(check.contains("No syntax or stream encoding errors")) << check.toStdString();

      const QString show = Qpdf({"--show-encryption", "--password=" + kUser, out});
      EXPECT_TRUE(show.contains(QStringLiteral("R = %1\n").arg(a.revision))) << show.toStdString();
      EXPECT_TRUE(show.contains("Supplied password is user password")) << show.toStdString();
      const QMap<QString, bool> caps = Capabilities(show);
      // Without this the loop below would pass on an empty map, for example if qpdf worded its
      // lines differently.
      ASSERT_GE(caps.size(), 8) << show.toStdString();
      for (auto it = caps.begin(); it != caps.end(); ++it) {
        bool expected = set == All;
        if (set == LowPrintOnly) expected = it.key() == QLatin1String("print low resolution");
        // Revision 2 knows one print bit: printing is printing at any quality.
        if (a.revision == 2 && it.key() == QLatin1String("print high resolution")) expected = set != None;
        // From revision 4 on libqpdf always grants extraction for
        // accessibility (PDF 2.0 has readers ignore that bit).
        if (a.revision >= 4 && it.key() == QLatin1String("extract for accessibility")) expected = true;
        EXPECT_EQ(it.value(), expected) << it.key().toStdString() << "\n" << show.toStdString();
      }

      // The metadata switch lives in the encryption dictionary (from revision
      // 4 on; earlier ones always encrypt metadata).
      const QString trailer = Qpdf({"--show-object=trailer", "--password=" + kUser, out});
      const auto ref = QRegularExpression(QStringLiteral("/Encrypt (\\d+) 0 R")).match(trailer);
      ASSERT_TRUE(ref.hasMatch()) << trailer.toStdString();
      // The trailer holds only a reference such as "/Encrypt 12 0 R", so the dictionary is fetched
      // by its number. At revision 3 the entry must be missing even when the switch is off; at
      // revision 4 and up it appears exactly when the switch is off.
      const QString encrypt = Qpdf({"--show-object=" + ref.captured(1), "--password=" + kUser, out});
      EXPECT_EQ(encrypt.contains("/EncryptMetadata false"), a.revision >= 4 && !encryptMetadata) << encrypt.toStdString();

      // The owner password opens it as owner.
      EXPECT_TRUE(Qpdf({"--show-encryption", "--password=" + kOwner, out}).contains("Supplied password is owner password"));

      auto text = xqvtest::runProcess("pdftotext", {"-upw", kUser, out, "-"});
      EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
      EXPECT_TRUE(text.out.contains("Second page text")) << text.out.toStdString();
      text = xqvtest::runProcess("pdftotext", {"-upw", "wrong", out, "-"});
      EXPECT_NE(text.exitCode, 0);
      EXPECT_FALSE(text.out.contains("page text"));
    }
  }
  ExpectNoSecretsLogged();
}

TEST_F(PdfEncryptorTest, AFreshServiceUsesAes256MetadataEncryptedNothingPermittedEmptyPasswords) {
  CRYPTO_REQUIRE_TOOL("qpdf");
  // No setter is called before EncryptDocument(), so the file shows the service's defaults.
  // Revision 5 is what the table of the previous test pairs with peaAES_256.
  auto svc = NewService();
  EXPECT_EQ(svc->GetSupportedEncryptionAlgorithms(),
            QStringList({"RC4 40 bits (Acrobat 4)", "RC4 128 bits (Acrobat 5)", "AES 128 bits (Acrobat 6, 7)",
                         "AES 256 bits (Acrobat 9)", "AES 256 bits (Acrobat X)"}));
  const QString out = FDir.file("fresh.pdf");
  ASSERT_TRUE(svc->EncryptDocument(FInput, out, false));
  const QString show = Qpdf({"--show-encryption", out});
  EXPECT_TRUE(show.contains("R = 5\n")) << show.toStdString();
  EXPECT_TRUE(show.contains("User password = \n")) << show.toStdString();
  EXPECT_TRUE(show.contains("print low resolution: not allowed")) << show.toStdString();
  const QMap<QString, bool> caps = Capabilities(show);
  for (auto it = caps.begin(); it != caps.end(); ++it)
    EXPECT_EQ(it.value(), it.key() == QLatin1String("extract for accessibility")) << it.key().toStdString();
  const QString trailer = Qpdf({"--show-object=trailer", out});
  const auto ref = QRegularExpression(QStringLiteral("/Encrypt (\\d+) 0 R")).match(trailer);
  ASSERT_TRUE(ref.hasMatch());
  EXPECT_FALSE(Qpdf({"--show-object=" + ref.captured(1), out}).contains("/EncryptMetadata false"));
  int exit = 0;
  Qpdf({"--check", out}, &exit);
  EXPECT_EQ(exit, 0);
}

namespace {

// aStored is a 16-byte IV followed by the ciphertext, so it must hold at least 16 bytes, and aKey
// is either 16 or 32 bytes long. A stored 48 bytes leave 32 of ciphertext, which unpad to 16 to 31
// bytes. The buffer has room to spare because the plain text is shorter than the input.
QByteArray AesCbcDecrypt(const QByteArray& aKey, const QByteArray& aStored) {
  const EVP_CIPHER* c = aKey.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  QByteArray out(aStored.size(), '\0');
  int n1 = 0, n2 = 0;
  EVP_DecryptInit_ex(ctx, c, nullptr, reinterpret_cast<const uchar*>(aKey.constData()),
                     reinterpret_cast<const uchar*>(aStored.constData()));
  EVP_DecryptUpdate(ctx, reinterpret_cast<uchar*>(out.data()), &n1,
                    reinterpret_cast<const uchar*>(aStored.constData()) + 16, int(aStored.size() - 16));
  // OpenSSL checks and strips the padding in this final call, so a wrong key usually shows here.
  // The marker returned then makes the caller's comparison fail.
  const bool ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<uchar*>(out.data()) + n1, &n2) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return QByteArray("<bad padding>");
  out.truncate(n1 + n2);
  return out;
}

}  // namespace

// Plays the part of a reader: it opens the recipient envelope with the private key, derives the
// file key from the seed inside, decrypts page one's content stream and compares it with the
// input's stream.
TEST_F(PdfEncryptorTest, CertificateEncryptionEnvelopesTheSeedForTheCertificatesKey) {
  CRYPTO_REQUIRE_TOOL("openssl");
  CRYPTO_REQUIRE_TOOL("qpdf");
  const TCertificateFiles cert = MakeCertificate(FDir.path(), kCertPassword);
  // The number is read from the input and used on the output too, so the comparison relies on the
  // encryptor keeping object numbers.
  const int contentObject = ContentObject(FInput);
  ASSERT_GT(contentObject, 0);
  const QByteArray original = RawStreamOf(xqvtest::readFile(FInput), contentObject);
  ASSERT_TRUE(original.contains("First page text"));

  struct Case {
    TXqvPdfEncryptionAlgorithm algorithm;
    QString certificate;
    bool encryptMetadata;
    int keyBytes;
    QCryptographicHash::Algorithm digest;
    const char* cipher;  // crypt filter, or "" for RC4 without filters
  };
  const Case cases[] = {
      {peaRC4_40, cert.Pkcs12, true, 5, QCryptographicHash::Sha1, ""},
      {peaRC4_128, cert.CertPem, true, 16, QCryptographicHash::Sha1, ""},
      {peaRC4_128, cert.LegacyPkcs12, true, 16, QCryptographicHash::Sha1, ""},
      {peaAES_128, cert.CertDer, false, 16, QCryptographicHash::Sha1, "/AESV2"},
      {peaAES_256, cert.Pkcs12, true, 32, QCryptographicHash::Sha256, "/AESV3"},
      {peaAES_256_Extended, cert.Pkcs12, false, 32, QCryptographicHash::Sha256, "/AESV3"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm);
    auto svc = NewService();
    svc->SetEncryptionAlgorithm(c.algorithm);
    svc->SetEncryptMetadata(c.encryptMetadata);
    TXqvPdfEncryptionPermissions p;
    p.LowQualityPrint = p.Extract = true;
    svc->SetPermissions(p);
    svc->SetSigningCertificate(c.certificate, kCertPassword);
    const QString out = FDir.file(QStringLiteral("cert-%1.pdf").arg(n++));
    ASSERT_TRUE(svc->EncryptDocument(FInput, out, true));
    const QByteArray pdf = xqvtest::readFile(out);
    EXPECT_TRUE(pdf.contains("/Filter /Adobe.PubSec"));
    if (*c.cipher) {
      EXPECT_TRUE(pdf.contains(QByteArray(QByteArray("/CFM ") + c.cipher)));
    }
    EXPECT_FALSE(pdf.contains("First page text"));

    // The recipient envelope opens with the test's private key.
    const auto m = QRegularExpression(QStringLiteral("/Recipients \\[<([0-9a-f]+)>\\]")).match(QString::fromLatin1(pdf));
    ASSERT_TRUE(m.hasMatch());
    // The pattern closes the array after one hex string, so a match also means there is a single
    // recipient.
    const QByteArray envelope = QByteArray::fromHex(m.captured(1).toLatin1());
    const QString envelopeFile = FDir.file("envelope.der");
    xqvtest::writeFile(envelopeFile, envelope);
    const auto opened = xqvtest::runProcess(
        "openssl", {"cms", "-decrypt", "-binary", "-inform", "DER", "-in", envelopeFile, "-inkey", cert.Key});
    ASSERT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    // 20 bytes of seed and 4 of permissions. In the last byte, 0xd4 is 0x04 for printing, 0x10 for
    // extraction and 0xc0 for reserved bits. The rows other than RC4 40 also have 0x0f00 clear,
    // the four permissions not granted here.
    ASSERT_EQ(opened.out.size(), 24);
    // Seed, then the permissions: print (low), copy, reserved bits.
    EXPECT_EQ(opened.out.mid(20).toHex(), c.algorithm == peaRC4_40 ? QByteArray("ffffffd4") : QByteArray("fffff0d4"));

    // The file key from seed and envelope decrypts the content stream.
    QCryptographicHash h(c.digest);
    // The digest runs over seed, then envelope, then four 0xFF bytes if a crypt filter leaves
    // metadata readable, and the order matters. Its front part is the key: RC4 40 keeps 5 of
    // SHA-1's 20 bytes, AES 256 keeps all 32 of SHA-256's.
    h.addData(opened.out.left(20));
    h.addData(envelope);
    if (!c.encryptMetadata && *c.cipher) h.addData(QByteArray(4, char(0xFF)));
    const QByteArray fileKey = h.result().left(c.keyBytes);
    const QByteArray stored = RawStreamOf(pdf, contentObject);
    ASSERT_FALSE(stored.isEmpty());
    QByteArray plain;
    if (QByteArray(c.cipher) == "/AESV3") {
      plain = AesCbcDecrypt(fileKey, stored);
    } else {
      // AESV3 used the file key as it is; here each object has its own. The salt is the object
      // number in three bytes, low byte first, then two bytes of generation, which is 0: object 7
      // gives 07 00 00 00 00. The third byte is not filled in, so the number must stay below
      // 65536.
      QByteArray salt = QByteArray::fromHex("000000" "0000");
      salt[0] = char(contentObject & 0xFF);
      salt[1] = char((contentObject >> 8) & 0xFF);
      const QByteArray aes = QByteArray(c.cipher) == "/AESV2" ? QByteArray("sAlT") : QByteArray();
      // The object key is five bytes longer than the file key but at most 16: 5 gives 10, and 16
      // gives 16 rather than 21.
      const QByteArray key =
          QCryptographicHash::hash(QByteArray(fileKey + salt + aes), QCryptographicHash::Md5).left(qMin(c.keyBytes + 5, 16));
      plain = aes.isEmpty() ? Rc4(key, stored) : AesCbcDecrypt(key, stored);
    }
    EXPECT_EQ(plain, original);

    // No Debian reader knows the handler; with its reference blanked out the
    // file's structure (objects, cross-reference table, pages) reads clean.
    QByteArray structure = pdf;
    const auto e = QRegularExpression(QStringLiteral("/Encrypt \\d+ 0 R")).match(QString::fromLatin1(pdf));
    ASSERT_TRUE(e.hasMatch());
    // Spaces of equal length keep every later byte at its offset, which the cross-reference table
    // depends on. fromLatin1() maps one byte to one character, so the match position is also a
    // byte position.
    structure.replace(e.capturedStart(), e.capturedLength(), QByteArray(e.capturedLength(), ' '));
    const QString plainFile = FDir.file("structure.pdf");
    xqvtest::writeFile(plainFile, structure);
    EXPECT_EQ(Qpdf({"--show-npages", plainFile}).trimmed(), QStringLiteral("2"));
    const QString check = Qpdf({"--check", plainFile});
    EXPECT_TRUE(check.contains("File is not encrypted")) << check.toStdString();
    // The streams are still ciphertext in this copy, so the messages are examined and the exit
    // code is not.
    EXPECT_FALSE(check.contains("damaged") || check.contains("xref")) << check.toStdString();
  }
  ExpectNoSecretsLogged();
}

TEST_F(PdfEncryptorTest, CertificateProblemsGiveTheirNestedMessages) {
  CRYPTO_REQUIRE_TOOL("openssl");
  const TCertificateFiles cert = MakeCertificate(FDir.path(), kCertPassword);
  const QString notACertificate = FDir.file("notes.txt");
  xqvtest::writeFile(notACertificate, "This is no certificate.\n");
  const QString missing = FDir.file("missing.p12");
  const QString prefix = QStringLiteral(
      "An error occurred while encrypting the document: An error occurred while processing the signing certificate: ");
  struct Case {
    QString file, password, detail;
  };
  const Case cases[] = {
      {cert.Pkcs12, "wrong password", "Specified password doesn't seem to be valid for this certificate"},
      {notACertificate, kCertPassword, "Specified certificate file is not a valid or supported certificate format"},
      {missing, kCertPassword, QStringLiteral("Certificate file \"%1\" can't be found on this system").arg(missing)},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto svc = NewService();
    svc->SetSigningCertificate(c.file, c.password);
    // Still -1 afterwards would mean the handler never ran; a positive value shows that OnError
    // fired with a code.
    int errorCode = -1;
    svc->OnError().Add([&](int aCode, const QString&) { errorCode = aCode; });
    const QString out = FDir.file(QStringLiteral("bad-%1.pdf").arg(n++));
    EXPECT_EQ(Message([&] { svc->EncryptDocument(FInput, out, true); }), prefix + c.detail);
    EXPECT_GT(errorCode, 0);
    EXPECT_FALSE(QFile::exists(out));
  }
  EXPECT_TRUE(FLog->Contains("TXqvCliServicePdfEncryptor.DoLoadCertificate(OBJECT)"));
  EXPECT_TRUE(FLog->Contains(QStringLiteral("TXqvCliServicePdfEncryptor.EncryptDocument(\"%1\"").arg(FInput)));
  ExpectNoSecretsLogged();
}
