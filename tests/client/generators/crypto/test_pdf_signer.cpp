/*
 * Signs small PDFs with throwaway certificates and has pdfsig, qpdf and openssl check the results.
 * RSA and DSA key files are made once for the suite, while folder, container and log are new for
 * each test. Input() writes a document, Signer() gives a configured service, and SignDocument()
 * appends one signature, or two when a timestamp server is set. Signatures() and TimeStampOf()
 * then take the CMS data back out of the signed bytes for openssl to verify. The timestamp tests
 * run a local server process, which must have reported its port before its address is used.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <openssl/cms.h>
#include <openssl/x509.h>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "CryptoTestSupport.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.Cli.Services.PdfSigner.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.SysUtils.h"

using namespace cryptotest;

namespace {

const QString kCertPassword = QStringLiteral("p12-Secret");
const QString kUser = QStringLiteral("user-Pw1");
const QString kOwner = QStringLiteral("owner-Pw2");

// range repeats the /ByteRange array: offset and length of the part before the contents, then
// offset and length of the part after them. Element 0 stays 0, since the pattern in Signatures()
// matches only that.
struct Signature {
  QByteArray cms;
  qint64 range[4] = {0, 0, 0, 0};
};

// The signatures of a file, in file order: contents and byte ranges.
QList<Signature> Signatures(const QByteArray& aPdf) {
  QList<Signature> out;
  // Extra spaces are allowed after the numbers, so an array padded to a fixed width still matches.
  // /Contents has to follow directly and in lower-case hex.
  static const QRegularExpression re(
      QStringLiteral("/ByteRange \\[0 (\\d+) +(\\d+) +(\\d+) *\\] /Contents <([0-9a-f]+)>"));
  auto it = re.globalMatch(QString::fromLatin1(aPdf));
  while (it.hasNext()) {
    const auto m = it.next();
    Signature s;
    s.range[1] = m.captured(1).toLongLong();
    s.range[2] = m.captured(2).toLongLong();
    s.range[3] = m.captured(3).toLongLong();
    // The DER is followed by zero padding; its own length ends it.
    QByteArray der = QByteArray::fromHex(m.captured(4).toLatin1());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    // d2i moves p past the structure it parsed, so p minus the start is the DER's true length:
    // 2000 bytes of DER in 8192 bytes of contents are cut back to 2000. If parsing fails, the
    // padded bytes are kept.
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, long(der.size()));
    if (cms) {
      der.truncate(p - reinterpret_cast<const unsigned char*>(der.constData()));
      CMS_ContentInfo_free(cms);
    }
    s.cms = der;
    out << s;
  }
  return out;
}

// The signature value and the timestamp token (DER) of a CMS signature.
std::pair<QByteArray, QByteArray> TimeStampOf(const QByteArray& aCms) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(aCms.constData());
  CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, long(aCms.size()));
  if (!cms) return {};
  // Only the first signer is read. The get0 calls return pointers into cms, so signature and token
  // are copied into byte arrays before CMS_ContentInfo_free().
  CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms), 0);
  const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(si);
  const QByteArray signature(reinterpret_cast<const char*>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
  QByteArray token;
  const int at = CMS_unsigned_get_attr_by_NID(si, NID_id_smime_aa_timeStampToken, -1);
  if (at >= 0) {
    ASN1_TYPE* t = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(si, at), 0);
    // For a SEQUENCE, OpenSSL keeps the full encoding, tag and length included, so these bytes
    // form a complete DER token.
    if (t && t->type == V_ASN1_SEQUENCE)
      token = QByteArray(reinterpret_cast<const char*>(t->value.sequence->data), t->value.sequence->length);
  }
  CMS_ContentInfo_free(cms);
  return {signature, token};
}

class PdfSignerTest : public ::testing::Test {
 protected:
  // The certificates are generated once and shared by the suite. Without openssl the two records
  // stay empty, so a test has to require that tool before it uses Signer().
  static void SetUpTestSuite() {
    sDir = new xqvtest::TempDir;
    if (!xqvtest::haveTool("openssl")) return;
    QDir().mkpath(sDir->file("rsa"));
    QDir().mkpath(sDir->file("dsa"));
    sRsa = MakeCertificate(sDir->file("rsa"), kCertPassword, "rsa", "Scrivane RSA Signer");
    sDsa = MakeCertificate(sDir->file("dsa"), kCertPassword, "dsa", "Scrivane DSA Signer");
  }
  static void TearDownTestSuite() {
    delete sDir;
    sDir = nullptr;
  }
  void SetUp() override {
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    // Keeps requests to the local timestamp server from going through a proxy set in the
    // environment; put in place before the HTTP client is registered.
    qputenv("no_proxy", "127.0.0.1,localhost");
    RegisterServiceHTTPClient(FContainer);
    RegisterServicePdfSigner(FContainer);
    RegisterServicePdfEncryptor(FContainer);
  }
  std::shared_ptr<IXqvCliServicePdfSigner> Signer(const TCertificateFiles& aCert) {
    auto svc = FContainer.Resolve<IXqvCliServicePdfSigner>();
    svc->SetSigningCertificate(aCert.Pkcs12, kCertPassword);
    svc->SetAuthorName(QStringLiteral("Žofie Nováková"));
    svc->SetReason(QStringLiteral("Release 1.0"));
    return svc;
  }
  QString Input(const QString& aName, bool doXrefStream = false) {
    const QString path = FDir.file(aName);
    xqvtest::writeFile(path, MakePdf({"Signed page one", "Signed page two"}, doXrefStream, doXrefStream));
    return path;
  }
  // pdfsig's report (with the user password when given).
  static QString PdfSig(const QString& aFile, const QString& aPassword = QString()) {
    // -nocert leaves certificate validation out, so "Signature is Valid" speaks of the digest and
    // signature alone, which suits a test certificate.
    QStringList args{"-nocert"};
    if (!aPassword.isEmpty()) args << "-upw" << aPassword;
    const auto r = xqvtest::runProcess("pdfsig", args << aFile);
    return QString::fromUtf8(r.out + r.err);
  }
  // openssl cms -verify over the byte ranges (which reach the end of the
  // revision they sign); the CMS dump through aDump.
  void ExpectCmsVerifies(const QByteArray& aPdf, const Signature& aSig, QString* aDump = nullptr) {
    const QString der = FDir.file("sig.der"), data = FDir.file("data.bin");
    xqvtest::writeFile(der, aSig.cms);
    // Joins the signed bytes without the gap that holds the signature itself. With a range of 0,
    // 1000, 9000, 500 these are bytes 0 to 999 and 9000 to 9499, and the first 9500 bytes of the
    // file must close with %%EOF. For the first of two signatures that is the end of the first
    // update, not of the file.
    xqvtest::writeFile(data, aPdf.mid(0, aSig.range[1]) + aPdf.mid(aSig.range[2], aSig.range[3]));
    EXPECT_TRUE(aPdf.mid(0, aSig.range[2] + aSig.range[3]).endsWith("%%EOF\n"));
    // -content supplies the data, as the CMS is detached; -binary stops line-end conversion;
    // -noverify skips the signer's certificate chain but still checks the signature.
    const auto r = xqvtest::runProcess("openssl", {"cms", "-verify", "-binary", "-noverify", "-inform", "DER", "-in", der,
                                                   "-content", data, "-out", "/dev/null"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Verification successful")) << r.err.toStdString();
    if (aDump) {
      const auto d = xqvtest::runProcess("openssl", {"cms", "-cmsout", "-print", "-inform", "DER", "-in", der});
      *aDump = QString::fromUtf8(d.out);
    }
  }

  // Created in SetUpTestSuite() and shared, so tests must not change the files below it; FDir is
  // the private folder of one test.
  static inline xqvtest::TempDir* sDir = nullptr;
  static inline TCertificateFiles sRsa, sDsa;
  xqvtest::TempDir FDir;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
};

}  // namespace

TEST_F(PdfSignerTest, RsaAndDsaSignaturesVerifyWithPopplerQpdfAndOpenssl) {
  CRYPTO_REQUIRE_TOOL("openssl");
  CRYPTO_REQUIRE_TOOL("pdfsig");
  CRYPTO_REQUIRE_TOOL("qpdf");
  struct Case {
    const char* name;
    const TCertificateFiles* cert;
    bool xrefStream;
    const char* digest;
  };
  // The DSA row expects SHA-1 and the RSA rows SHA-256. The middle row has its cross-references in
  // a stream, so the update must cope with both forms.
  const Case cases[] = {{"rsa-table", &sRsa, false, "sha256"},
                        {"rsa-stream", &sRsa, true, "sha256"},
                        {"dsa-table", &sDsa, false, "sha1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString in = Input(QStringLiteral("%1.pdf").arg(c.name), c.xrefStream);
    const QString out = FDir.file(QStringLiteral("%1-signed.pdf").arg(c.name));
    ASSERT_TRUE(Signer(*c.cert)->SignDocument(in, out));
    const QByteArray input = xqvtest::readFile(in), output = xqvtest::readFile(out);
    EXPECT_TRUE(output.startsWith(input));

    const QString report = PdfSig(out);
    EXPECT_EQ(report.count("Signature #"), 1) << report.toStdString();
    EXPECT_TRUE(report.contains("Signature Validation: Signature is Valid.")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signature Type: ETSI.CAdES.detached")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signature Field Name: Signature1")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signer full Distinguished Name: CN=Scrivane")) << report.toStdString();
    int exit = 0;
    const QString check = Qpdf({"--check", out}, &exit);
    EXPECT_EQ(exit, 0) << check.toStdString();
    // The form holds the field, whose widget sits on the first page.
    const QString form = Qpdf({"--json", "--json-key=acroform", out});
    EXPECT_TRUE(form.contains("\"hasacroform\": true")) << form.toStdString();
    EXPECT_TRUE(form.contains("\"fieldtype\": \"/Sig\"")) << form.toStdString();
    EXPECT_TRUE(form.contains("\"fullname\": \"Signature1\"")) << form.toStdString();
    EXPECT_TRUE(form.contains("\"pageposfrom1\": 1")) << form.toStdString();
    // Follows the chain from trailer to /Root to /AcroForm by object number, innermost expression
    // first. A pattern that finds nothing captures an empty number, so a broken link ends in the
    // failed /SigFlags check.
    const auto root = QRegularExpression(QStringLiteral("/AcroForm (\\d+) 0 R"))
                          .match(Qpdf({"--show-object=" + QRegularExpression(QStringLiteral("/Root (\\d+) 0 R"))
                                                              .match(Qpdf({"--show-object=trailer", out}))
                                                              .captured(1),
                                       out}));
    // 3 is bit 1, signatures exist, plus bit 2, append only.
    EXPECT_TRUE(Qpdf({"--show-object=" + root.captured(1), out}).contains("/SigFlags 3"));

    const auto sigs = Signatures(output);
    ASSERT_EQ(sigs.size(), 1);
    QString dump;
    ExpectCmsVerifies(output, sigs[0], &dump);
    // In the version 1 check further down, the " (" after the name matters: without it
    // "signingCertificate" would also match "signingCertificateV2".
    EXPECT_TRUE(dump.contains(QStringLiteral("algorithm: %1").arg(c.digest))) << dump.toStdString();
    // CAdES: the signing certificate attribute (its version 1 with SHA-1).
    EXPECT_TRUE(dump.contains(QByteArray(c.digest) == "sha1" ? "id-smime-aa-signingCertificate ("
                                                             : "id-smime-aa-signingCertificateV2"))
        << dump.toStdString();
  }
  EXPECT_FALSE(FLog->Contains(kCertPassword));
}

TEST_F(PdfSignerTest, EncryptedInputsAreSignedWithTheirPasswordOnly) {
  CRYPTO_REQUIRE_TOOL("openssl");
  CRYPTO_REQUIRE_TOOL("pdfsig");
  CRYPTO_REQUIRE_TOOL("qpdf");
  const QString plain = Input("plain.pdf");
  for (auto [algorithm, revision] : {std::pair{peaAES_128, 4}, {peaAES_256_Extended, 6}}) {
    SCOPED_TRACE(revision);
    auto encryptor = FContainer.Resolve<IXqvCliServicePdfEncryptor>();
    encryptor->SetEncryptionAlgorithm(algorithm);
    encryptor->SetPasswords(kOwner, kUser);
    const QString in = FDir.file(QStringLiteral("r%1.pdf").arg(revision));
    ASSERT_TRUE(encryptor->EncryptDocument(plain, in, false));

    // First without a password: the signer has to refuse and leave no file. The same input is then
    // signed with the user password, which shows that the refusal was due to the password alone.
    const QString refused = FDir.file(QStringLiteral("r%1-nopw.pdf").arg(revision));
    const QString m = Message([&] { Signer(sRsa)->SignDocument(in, refused); });
    EXPECT_TRUE(m.contains("is encrypted and the password given does not open it")) << m.toStdString();
    EXPECT_FALSE(QFileInfo::exists(refused));

    auto svc = Signer(sRsa);
    svc->SetEncryptionPassword(kUser);
    const QString out = FDir.file(QStringLiteral("r%1-signed.pdf").arg(revision));
    ASSERT_TRUE(svc->SignDocument(in, out));
    // The update is added behind the ciphertext; the file is not decrypted and written anew.
    EXPECT_TRUE(xqvtest::readFile(out).startsWith(xqvtest::readFile(in)));
    int exit = 0;
    const QString check = Qpdf({"--check", "--password=" + kUser, out}, &exit);
    EXPECT_EQ(exit, 0) << check.toStdString();
    // The strings the update added read back through the file key.
    const QString form = Qpdf({"--password=" + kUser, "--json", "--json-key=acroform", out});
    EXPECT_TRUE(form.contains("\"fullname\": \"Signature1\"")) << form.toStdString();
    // Encryption covers strings and streams, not the dictionary structure, so the reference to the
    // signature can be found in the raw file. The /V of the encryption dictionary is a plain
    // number without "0 R" and does not match.
    const QString sig = Qpdf({"--password=" + kUser, "--show-object=" +
                                  QRegularExpression(QStringLiteral("/V (\\d+) 0 R")).match(QString::fromLatin1(xqvtest::readFile(out))).captured(1),
                              out});
    EXPECT_TRUE(sig.contains("/Reason (Release 1.0)")) << sig.toStdString();
    const QString report = PdfSig(out, kUser);
    EXPECT_TRUE(report.contains("Signature Validation: Signature is Valid.")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signing Time:")) << report.toStdString();
    EXPECT_TRUE(report.contains("Signature Field Name: Signature1")) << report.toStdString();
  }
  EXPECT_FALSE(FLog->Contains(kUser));
}

namespace {

// The timestamp server of the tests: openssl ts -reply behind python3.
class TsaServer {
 public:
  explicit TsaServer(const QString& aFolder) : FFolder(aFolder) {
    // A CA and the TSA's own certificate (time stamping only).
    const QString caKey = aFolder + "/tsacakey.pem", key = aFolder + "/tsakey.pem", cert = aFolder + "/tsa.pem";
    FCert = aFolder + "/tsaca.pem";
    auto r = xqvtest::runProcess("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", caKey, "-out",
                                             FCert, "-days", "30", "-subj", "/CN=Scrivane Test TSA CA"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The CA signs a second certificate for the server. openssl ts accepts a signer only if
    // timeStamping is its critical extended key usage, hence that extension.
    r = xqvtest::runProcess("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                        "-days", "30", "-subj", "/CN=Scrivane Test TSA", "-CA", FCert, "-CAkey", caKey,
                                        "-addext", "extendedKeyUsage=critical,timeStamping", "-addext",
                                        "keyUsage=critical,digitalSignature", "-addext", "basicConstraints=CA:false"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // openssl ts takes its serial numbers from this file and counts it up with each reply.
    xqvtest::writeFile(aFolder + "/tsaserial", "01\n");
    const QString config = aFolder + "/tsa.cnf";
    xqvtest::writeFile(config, QStringLiteral("[ tsa ]\ndefault_tsa = tsa1\n[ tsa1 ]\nserial = %1/tsaserial\n"
                                              "signer_cert = %2\ncerts = %2\nsigner_key = %3\nsigner_digest = sha256\n"
                                              "default_policy = 1.2.3.4.1\ndigests = sha1, sha256, sha512\n"
                                              "accuracy = secs:1\nordering = yes\ntsa_name = no\n"
                                              "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n")
                                   .arg(aFolder, cert, key)
                                   .toUtf8());
    FLog = aFolder + "/queries.log";
    FProcess.start(Python(), {QStringLiteral(XQV_TEST_DATA_DIR "/tsa_server.py"), config, FLog});
    if (FProcess.waitForStarted(10000)) {
      // The server's first line is its port. The loop waits until a whole line is in, or gives up
      // when 10 seconds pass without output. Without a usable line toInt() gives 0, which is why
      // tests assert that Port() is above 0 before going on.
      while (!FProcess.canReadLine() && FProcess.waitForReadyRead(10000)) {
      }
      FPort = FProcess.readLine().trimmed().toInt();
    }
  }
  ~TsaServer() {
    // The process gets end of input first and 5 seconds to finish; after that it is killed and
    // waited for, so no server outlives its test.
    FProcess.closeWriteChannel();
    if (!FProcess.waitForFinished(5000)) {
      FProcess.kill();
      FProcess.waitForFinished();
    }
  }
  QString Url(const char* aMode) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(FPort).arg(aMode); }
  // Counts log lines, so it is a running total over the server's life.
  int Queries() const { return xqvtest::readFile(FLog).count('\n'); }
  const QString& Certificate() const { return FCert; }
  int Port() const { return FPort; }

 private:
  QString FFolder, FCert, FLog;
  QProcess FProcess;
  int FPort = 0;
};

}  // namespace

TEST_F(PdfSignerTest, TheTimestampPassAddsASecondSignatureWithACheckedToken) {
  CRYPTO_REQUIRE_TOOL("openssl");
  CRYPTO_REQUIRE_TOOL("pdfsig");
  TsaServer tsa(FDir.path());
  ASSERT_GT(tsa.Port(), 0);
  const QString in = Input("in.pdf");

  auto svc = Signer(sRsa);
  svc->SetTimeStamp(true, tsa.Url("good"));
  const QString out = FDir.file("stamped.pdf");
  ASSERT_TRUE(svc->SignDocument(in, out));
  // Two signatures but one query: the first pass signs without a timestamp, the second carries the
  // token.
  EXPECT_EQ(tsa.Queries(), 1);
  const QByteArray output = xqvtest::readFile(out);
  EXPECT_TRUE(output.startsWith(xqvtest::readFile(in)));
  const QString report = PdfSig(out);
  EXPECT_EQ(report.count("Signature #"), 2) << report.toStdString();
  EXPECT_EQ(report.count("Signature Validation: Signature is Valid."), 2) << report.toStdString();
  EXPECT_TRUE(report.contains("Signature Field Name: Signature2")) << report.toStdString();

  const auto sigs = Signatures(output);
  ASSERT_EQ(sigs.size(), 2);
  ExpectCmsVerifies(output, sigs[0]);
  ExpectCmsVerifies(output, sigs[1]);
  EXPECT_TRUE(TimeStampOf(sigs[0].cms).second.isEmpty());
  // openssl ts -verify accepts the token for the signature it stamps.
  const auto [signature, token] = TimeStampOf(sigs[1].cms);
  ASSERT_FALSE(token.isEmpty());
  xqvtest::writeFile(FDir.file("token.der"), token);
  xqvtest::writeFile(FDir.file("signature.bin"), signature);
  // -token_in says the file is a bare token and not a whole reply. -data names the signature
  // value, since a signature timestamp covers those bytes rather than the document. The CA must be
  // given, as the server's certificate is signed by it.
  const auto v = xqvtest::runProcess("openssl", {"ts", "-verify", "-in", FDir.file("token.der"), "-token_in", "-data",
                                                 FDir.file("signature.bin"), "-CAfile", tsa.Certificate()});
  EXPECT_EQ(v.exitCode, 0) << QByteArray(v.out + v.err).toStdString();
  EXPECT_TRUE(v.out.contains("Verification: OK")) << QByteArray(v.out + v.err).toStdString();

  // Without a server address there is one pass and no query.
  svc->SetTimeStamp(true, QString());
  ASSERT_TRUE(svc->SignDocument(in, FDir.file("once.pdf")));
  EXPECT_EQ(tsa.Queries(), 1);
  EXPECT_EQ(Signatures(xqvtest::readFile(FDir.file("once.pdf"))).size(), 1);
}

TEST_F(PdfSignerTest, ABadTimestampReplyFailsThePassAndLeavesTheOnceSignedFile) {
  CRYPTO_REQUIRE_TOOL("openssl");
  CRYPTO_REQUIRE_TOOL("pdfsig");
  TsaServer tsa(FDir.path());
  ASSERT_GT(tsa.Port(), 0);
  const QString in = Input("in.pdf");
  const struct {
    const char* mode;
    const char* message;
  } cases[] = {{"nonce", "The timestamp reply does not answer the request"},
               {"imprint", "The timestamp reply does not answer the request"},
               {"refused", "The timestamp server refused the request (status 2)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    auto svc = Signer(sRsa);
    svc->SetTimeStamp(true, tsa.Url(c.mode));
    int code = -1;
    svc->OnError().Add([&](int aCode, const QString&) { code = aCode; });
    const QString out = FDir.file(QStringLiteral("%1.pdf").arg(c.mode));
    const QString m = Message([&] { svc->SignDocument(in, out); });
    EXPECT_TRUE(m.startsWith(QStringLiteral("An error occurred while signing the document: ") + c.message)) << m.toStdString();
    EXPECT_GT(code, 0);
    // The first pass had finished before the timestamp failed, so the output keeps one valid
    // signature although the call reports an error.
    const QString report = PdfSig(out);
    EXPECT_EQ(report.count("Signature #"), 1) << report.toStdString();
    EXPECT_TRUE(report.contains("Signature Validation: Signature is Valid.")) << report.toStdString();
    // Looks for hidden leftovers beside the output: for nonce.pdf the pattern is ".nonce.pdf*".
    // QDir::Hidden is needed because such names start with a dot.
    EXPECT_EQ(QDir(FDir.path()).entryList({"." + QFileInfo(out).fileName() + "*"}, QDir::Hidden | QDir::Files).size(), 0);
  }
  // One query for each of the three cases, so a rejected reply is not asked for again.
  EXPECT_EQ(tsa.Queries(), 3);
}

TEST_F(PdfSignerTest, CertificateProblemsFailWithTheirMessagesAndWriteNothing) {
  CRYPTO_REQUIRE_TOOL("openssl");
  const QString in = Input("in.pdf");
  // A copy, so the wider permissions do not touch the certificate shared by the suite. Read and
  // write for the owner and read for group and others is the 0644 in the expected message.
  const QString shared = FDir.file("shared.p12");
  ASSERT_TRUE(QFile::copy(sRsa.Pkcs12, shared));
  QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
  const QString notACertificate = FDir.file("notes.txt");
  xqvtest::writeFile(notACertificate, "no certificate");
  // Owner-only access, so the permission check cannot be what rejects this file and its format
  // message is reached.
  QFile::setPermissions(notACertificate, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QString prefix = QStringLiteral(
      "An error occurred while signing the document: An error occurred while processing the signing certificate: ");
  const struct {
    QString file, password, detail;
  } cases[] = {
      {shared, kCertPassword, QStringLiteral("Certificate file \"%1\" holds a private key but other users may access it (permissions 0644)").arg(shared)},
      {sRsa.Pkcs12, "wrong", "Specified password doesn't seem to be valid for this certificate"},
      {notACertificate, kCertPassword, "Specified certificate file is not a valid or supported certificate format"},
      {FDir.file("missing.p12"), kCertPassword,
       QStringLiteral("Certificate file \"%1\" can't be found on this system").arg(FDir.file("missing.p12"))},
  };
  for (const auto& c : cases) {
    auto svc = FContainer.Resolve<IXqvCliServicePdfSigner>();
    svc->SetSigningCertificate(c.file, c.password);
    const QString out = FDir.file("out.pdf");
    const QString m = Message([&] { svc->SignDocument(in, out); });
    EXPECT_TRUE(m.startsWith(prefix + c.detail)) << m.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
  }
  EXPECT_TRUE(FLog->Contains("TXqvCliServicePdfSigner.DoLoadCertificate(OBJECT)"));
  EXPECT_TRUE(FLog->Contains(QStringLiteral("TXqvCliServicePdfSigner.SignDocument(\"%1\", \"%2\")").arg(in, FDir.file("out.pdf"))));
  EXPECT_FALSE(FLog->Contains(kCertPassword));
}
