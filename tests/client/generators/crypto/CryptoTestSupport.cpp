/*
 * Makes the inputs of the encryption and signing tests and runs the outside programs that judge
 * the results. PDF files are built in memory, certificates are written by openssl into the
 * caller's folder, and qpdf and a Python script for LibreOffice run as child processes whose
 * output goes back to the test. Failures of openssl and of the LibreOffice script are recorded
 * with EXPECT, so the helper still returns and the test goes on. Rc4 and RawStreamOf work on bytes
 * alone.
 */
#include "CryptoTestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include "Pdf.Document.h"
#include "Pdf.Info.h"
#include "PdfTestSupport.h"
#include "Xqv.SysUtils.h"

namespace cryptotest {

bool InCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

QString Python() { return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

QByteArray MakePdf(const QStringList& aPageTexts, bool doCompress, bool doXrefStream) {
  TPdfDocument doc;
  doc.SetGeneratePdf15File(doXrefStream);
  doc.SetCompressionMethod(doCompress ? TPdfCompressionMethod::cmFlateDecode : TPdfCompressionMethod::cmNone);
  doc.Info()->SetTitle(QStringLiteral("Encryption test"));
  // The Ž lies outside Latin-1, so unlike the title this string can't be kept as ASCII or Latin-1.
  doc.Info()->SetAuthor(QStringLiteral("Žofie Nováková"));
  // toLatin1 can't keep characters outside Latin-1, so page texts have to stay within it.
  for (const QString& text : aPageTexts) pdftest::AddPage(doc, text.toLatin1());
  return pdftest::Save(doc);
}

TCertificateFiles MakeCertificate(const QString& aFolder, const QString& aPassword, const QString& aKind,
                                  const QString& aCommonName) {
  TCertificateFiles f;
  f.Key = aFolder + "/key.pem";
  f.CertPem = aFolder + "/cert.pem";
  f.CertDer = aFolder + "/cert.der";
  f.Pkcs12 = aFolder + "/cert.p12";
  f.LegacyPkcs12 = aFolder + "/legacy.p12";
  if (aKind == QLatin1String("dsa")) {
    // A DSA key needs its parameters first; the request below reads them from this file through
    // "dsa:" and the path.
    const QString params = aFolder + "/dsaparam.pem";
    auto r = xqvtest::runProcess("openssl", {"dsaparam", "-out", params, "2048"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = xqvtest::runProcess("openssl", {"req", "-x509", "-newkey", "dsa:" + params, "-sha256", "-nodes", "-keyout",
                                        f.Key, "-out", f.CertPem, "-days", "30", "-subj", "/CN=" + aCommonName});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  } else {
    // "-nodes" leaves key.pem without a passphrase, so the pkcs12 calls below can read it without
    // asking.
    auto r = xqvtest::runProcess("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-sha256", "-nodes", "-keyout",
                                             f.Key, "-out", f.CertPem, "-days", "30", "-subj", "/CN=" + aCommonName});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  }
  auto r = xqvtest::runProcess("openssl", {"x509", "-in", f.CertPem, "-outform", "DER", "-out", f.CertDer});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The password travels in the environment, not on the command line.
  r = xqvtest::runProcess("openssl",
                          {"pkcs12", "-export", "-inkey", f.Key, "-in", f.CertPem, "-out", f.Pkcs12, "-passout", "env:XQV_P12_PASS"},
                          {}, 60000, {"XQV_P12_PASS=" + aPassword});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  r = xqvtest::runProcess("openssl",
                          {"pkcs12", "-export", "-legacy", "-inkey", f.Key, "-in", f.CertPem, "-out", f.LegacyPkcs12,
                           "-passout", "env:XQV_P12_PASS"},
                          {}, 60000, {"XQV_P12_PASS=" + aPassword});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  // These three files hold the private key, so they are cut to mode 0600 whatever the umask; the
  // signer refuses a PKCS#12 file that others may read.
  QFile::setPermissions(f.Pkcs12, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QFile::setPermissions(f.LegacyPkcs12, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  QFile::setPermissions(f.Key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return f;
}

QString DocxFixture() {
  return QStringLiteral(XQV_TEST_DATA_DIR) + QStringLiteral("/../../writers/zip/libreoffice-sample.docx");
}

QString Qpdf(const QStringList& aArgs, int* aExitCode) {
  const auto r = xqvtest::runProcess("qpdf", aArgs);
  if (aExitCode) *aExitCode = r.exitCode;
  // Standard error follows all of standard output, so the order in which the two were written is
  // lost.
  return QString::fromUtf8(r.out + r.err);
}

QString Message(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (const Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

QList<QJsonObject> RunLibreOffice(const QJsonArray& aRequests, const QString& aProfile, bool& aSkip) {
  aSkip = false;
  const bool haveOffice = xqvtest::haveTool("soffice");
  // The import is tried only when soffice was found.
  const bool haveUno = haveOffice && xqvtest::runProcess(Python(), {"-c", "import uno"}).exitCode == 0;
  if (!haveUno) {
    EXPECT_FALSE(InCi()) << "LibreOffice or python3-uno missing (installed by scripts/install-deps.sh)";
    aSkip = true;
    return {};
  }
  const auto r = xqvtest::runProcess(Python(), {QStringLiteral(XQV_TEST_DATA_DIR "/lo_open.py"), aProfile},
                                     QJsonDocument(aRequests).toJson(), 240000);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QList<QJsonObject> answers;
  // Empty output splits into one empty piece, which is skipped. A line that isn't JSON still adds
  // an empty object and so counts as an answer.
  for (const QByteArray& line : r.out.trimmed().split('\n'))
    if (!line.isEmpty()) answers << QJsonDocument::fromJson(line).object();
  EXPECT_EQ(answers.size(), aRequests.size()) << r.out.toStdString();
  return answers;
}

QByteArray Rc4(const QByteArray& aKey, const QByteArray& aData) {
  unsigned char s[256];
  for (int i = 0; i < 256; ++i) s[i] = uchar(i);
  // The key is repeated to fill 256 steps, a 16-byte key 16 times. It must not be empty, because
  // its size is the divisor.
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + uchar(aKey[i % aKey.size()])) & 0xFF;
    std::swap(s[i], s[j]);
  }
  QByteArray out = aData;
  for (int n = 0, i = 0, j = 0; n < out.size(); ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    // XOR with the keystream is its own inverse, so the same call enciphers and deciphers.
    out[n] = char(uchar(out[n]) ^ s[(s[i] + s[j]) & 0xFF]);
  }
  return out;
}

QByteArray RawStreamOf(const QByteArray& aPdf, int aObject) {
  // The leading newline keeps a search for object 2 from stopping at "12 0 obj".
  const QByteArray head = "\n" + QByteArray::number(aObject) + " 0 obj";
  qsizetype at = aPdf.indexOf(head);
  if (at < 0) return {};
  const qsizetype streamAt = aPdf.indexOf("stream", at);
  if (streamAt < 0) return {};
  const QByteArray dict = aPdf.mid(at, streamAt - at);
  static const QRegularExpression length(QStringLiteral("/Length (\\d+)"));
  const auto m = length.match(QString::fromLatin1(dict));
  if (!m.hasMatch()) return {};
  // Skips the six letters of "stream" and its line end: with the keyword at 100 the data starts at
  // 107 after LF and at 108 after CR LF.
  qsizetype data = streamAt + 6;
  if (aPdf.mid(data, 2) == "\r\n")
    data += 2;
  else
    data += 1;
  return aPdf.mid(data, m.captured(1).toLongLong());
}

}  // namespace cryptotest
