/*
 * Tests the Office signing service by signing a copy of the docx fixture and then looking at the
 * result from outside. A test calls MakeCertificate and then Signer, which loads that certificate
 * into a service, sets a commitment if it wants one and calls SignDocument. Entries unpacks the
 * files so that parts can be compared before and after, ElementText and Relationships read the XML
 * in them, and LibreOffice judges the signature itself. Other tests cover hash names and
 * certificates that have to be refused.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "CryptoTestSupport.h"
#include "RVZip.h"
#include "Xqv.Cli.Services.OfficeSigner.h"
#include "Xqv.SysUtils.h"

using namespace cryptotest;

namespace {

const QString kCertPassword = QStringLiteral("p12-Secret");

class OfficeSignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    // No certificate is made in SetUp, so a test that needs none also runs without openssl.
    RegisterServiceOfficeSigner(FContainer);
    FInput = FDir.file("sample.docx");
    ASSERT_TRUE(QFile::copy(DocxFixture(), FInput));
  }
  std::shared_ptr<IXqvCliServiceOfficeSigner> Signer() {
    // MakeCertificate has to run first; until then FCert is empty and the result is null.
    if (!FCert.Pkcs12.isEmpty()) {
      auto svc = FContainer.Resolve<IXqvCliServiceOfficeSigner>();
      EXPECT_TRUE(svc->SetSigningCertificate(FCert.Pkcs12, kCertPassword));
      return svc;
    }
    return nullptr;
  }
  // The namespace is needed because this method hides the function of the same name. The kind is
  // left at its default, RSA.
  void MakeCertificate() { FCert = cryptotest::MakeCertificate(FDir.path(), kCertPassword); }
  // Every entry of a zip file by name.
  static QMap<QByteArray, QByteArray> Entries(const QString& aZip) {
    QMap<QByteArray, QByteArray> out;
    TRVZipUnpacker zip;
    EXPECT_TRUE(zip.OpenZipFile(aZip));
    for (int i = 0; i < zip.FileCount(); ++i) {
      QByteArray data;
      EXPECT_TRUE(zip.ExtractBytes(i, data));
      // The map sorts by name, so the order of entries in the zip file plays no part in
      // comparisons. Of two entries with the same name the later one stays.
      out[zip.FileNames(i)] = data;
    }
    return out;
  }

  xqvtest::TempDir FDir;
  QString FInput;
  TCertificateFiles FCert;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
};

// The text of the first element with this local name.
QString ElementText(const QByteArray& aXml, const QString& aName) {
  // Matches the local name, whatever the prefix, and returns the text with entities resolved. The
  // marker for a missing element keeps it apart from an empty one.
  QXmlStreamReader r(aXml);
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == aName) return r.readElementText();
  return QStringLiteral("<missing %1>").arg(aName);
}

// The relationships of a relationship part, each as "Id Type Target".
QStringList Relationships(const QByteArray& aXml) {
  // Keeps document order, so relationships that change places count as a difference, while white
  // space between them doesn't.
  QStringList out;
  QXmlStreamReader r(aXml);
  while (!r.atEnd())
    if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship"))
      out << r.attributes().value("Id").toString() + ' ' + r.attributes().value("Type").toString() + ' ' +
                 r.attributes().value("Target").toString();
  return out;
}

}  // namespace

TEST_F(OfficeSignerTest, LibreOfficeFindsTheSignatureValidUntilAPartChanges) {
  CRYPTO_REQUIRE_TOOL("openssl");
  MakeCertificate();
  auto svc = Signer();
  TXqvOfficeSignCommitmentPurpose purpose;
  purpose.Purpose = QStringLiteral("Release");
  purpose.SignerRole = QStringLiteral("Author");
  purpose.City = QStringLiteral("Köln");
  svc->SetSigningCommitment(oscApproved, purpose);
  const QString signedFile = FDir.file("signed.docx");
  ASSERT_TRUE(svc->SignDocument(FInput, signedFile));

  // Every part the signature does not add or extend is byte-identical; a
  // relationship part may lose the white space between its relationships
  // (which verifiers read differently), never a relationship.
  const auto before = Entries(FInput);
  const auto after = Entries(signedFile);
  for (auto it = before.begin(); it != before.end(); ++it) {
    // These two parts have to announce the new signature parts, so they can't stay the same.
    if (it.key() == "[Content_Types].xml" || it.key() == "_rels/.rels") continue;
    if (it.key().endsWith(".rels")) {
      EXPECT_EQ(Relationships(after.value(it.key())), Relationships(it.value())) << it.key().toStdString();
      continue;
    }
    // A part that got lost reads as an empty array here and so fails the comparison too, unless it
    // was empty before.
    EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
    // A second, independent reader of the zip file, used only where it is installed.
    if (xqvtest::haveTool("unzip")) {
      const auto p = xqvtest::runProcess("unzip", {"-p", signedFile, QString::fromUtf8(it.key())});
      EXPECT_TRUE(p.out == it.value()) << it.key().toStdString();
    }
  }
  EXPECT_TRUE(after.contains("_xmlsignatures/sig1.xml"));
  EXPECT_TRUE(after.contains("_xmlsignatures/origin.sigs"));

  // A changed part breaks the signature.
  const QString tampered = FDir.file("tampered.docx");
  {
    TRVZipPacker zip;
    ASSERT_TRUE(zip.CreateZipFile(tampered));
    for (auto it = after.begin(); it != after.end(); ++it) {
      QByteArray data = it.value();
      // Only the document text changes and the signature parts are copied as they are. If the
      // phrase were not found, the copy would stay validly signed and the last check of this test
      // would fail.
      if (it.key() == "word/document.xml") data.replace("Second paragraph", "Changed paragraph");
      ASSERT_TRUE(zip.Add(it.key(), data));
    }
    // Closed before LibreOffice is asked to open the file.
    ASSERT_TRUE(zip.Close());
  }

  QJsonArray requests;
  requests.append(QJsonObject{{"file", signedFile}, {"signatures", true}});
  requests.append(QJsonObject{{"file", tampered}, {"signatures", true}});
  bool skip = false;
  const QList<QJsonObject> answers = RunLibreOffice(requests, FDir.file("profile"), skip);
  if (skip) GTEST_SKIP() << "LibreOffice or python3-uno missing";
  ASSERT_EQ(answers.size(), 2);
  const QJsonArray good = answers[0]["signatures"].toArray();
  ASSERT_EQ(good.size(), 1) << QJsonDocument(answers[0]).toJson().toStdString();
  EXPECT_TRUE(good[0].toObject()["valid"].toBool()) << QJsonDocument(answers[0]).toJson().toStdString();
  const QJsonArray bad = answers[1]["signatures"].toArray();
  // The changed file must still list its signature, as present but not valid; an empty list would
  // not show that the change was noticed.
  ASSERT_EQ(bad.size(), 1) << QJsonDocument(answers[1]).toJson().toStdString();
  EXPECT_FALSE(bad[0].toObject()["valid"].toBool()) << QJsonDocument(answers[1]).toJson().toStdString();
}

TEST_F(OfficeSignerTest, CommitmentRoleAndPlaceAreEscapedTextInTheirElements) {
  CRYPTO_REQUIRE_TOOL("openssl");
  MakeCertificate();
  auto svc = Signer();
  TXqvOfficeSignCommitmentPurpose purpose;
  purpose.Purpose = QStringLiteral("Purpose \"quoted\"");
  // Either character would break the XML if it were written unescaped.
  purpose.SignerRole = QStringLiteral("<&");
  purpose.Address = QStringLiteral("Main Street 1");
  // Unescaped, this would end the City element early and add an element of its own. Escaped, it
  // comes back as the same text.
  purpose.City = QStringLiteral("</xd:City><evil/>");
  purpose.Zip = QStringLiteral("12345");
  purpose.Country = QStringLiteral("DE");
  svc->SetSigningCommitment(oscCreatedAndApproved, purpose);
  ASSERT_TRUE(svc->SignDocument(FInput, FDir.file("a.docx")));
  // The same instance keeps certificate and commitment for later calls.
  ASSERT_TRUE(svc->SignDocument(FInput, FDir.file("b.docx")));
  for (const QString& f : {FDir.file("a.docx"), FDir.file("b.docx")}) {
    const QByteArray xml = Entries(f).value("_xmlsignatures/sig1.xml");
    EXPECT_EQ(ElementText(xml, "ClaimedRole"), QStringLiteral("<&"));
    // The XML reader resolves the escapes, so the text must equal what was set, character for
    // character.
    EXPECT_EQ(ElementText(xml, "City"), purpose.City);
    EXPECT_EQ(ElementText(xml, "SignatureComments"), purpose.Purpose);
    EXPECT_EQ(ElementText(xml, "Address1"), purpose.Address);
    // The commitment chosen above decides both the identifier and the description in the next
    // check.
    EXPECT_EQ(ElementText(xml, "Identifier"), QStringLiteral("http://uri.etsi.org/01903/v1.2.2#ProofOfOrigin"));
    EXPECT_EQ(ElementText(xml, "Description"), QStringLiteral("Created and approved this document"));
    // Looks at the raw bytes, where the escaped text has no literal "<" and so can't match.
    EXPECT_FALSE(xml.contains("<evil/>"));
  }
}

TEST_F(OfficeSignerTest, OnlySha256IsAccepted) {
  auto svc = FContainer.Resolve<IXqvCliServiceOfficeSigner>();
  EXPECT_EQ(svc->GetSupportedHashingAlgorithms(), QStringList{"SHA256"});
  // Names are matched without case, as with the encryption algorithms.
  EXPECT_EQ(Message([&] { svc->SetHashAlgorithmAsString("sha256"); }), QStringLiteral("<no error>"));
  // A hash known by name but not supported gives the bare message, while a name not known at all,
  // such as MD5 below, is quoted in it.
  EXPECT_EQ(Message([&] { svc->SetHashAlgorithmAsString("SHA512"); }), QStringLiteral("Unknown hashing algorithm"));
  EXPECT_EQ(Message([&] { svc->SetHashAlgorithmAsString("sha3 256"); }), QStringLiteral("Unknown hashing algorithm"));
  EXPECT_EQ(Message([&] { svc->SetHashAlgorithmAsString("MD5"); }),
            QStringLiteral("Unknown hashing algorithm: \"MD5\"."));
  // The setter that takes the enum value refuses in the same way as the one that takes a name.
  EXPECT_EQ(Message([&] { svc->SetHashAlgorithm(oshaSha1); }), QStringLiteral("Unknown hashing algorithm"));
}

TEST_F(OfficeSignerTest, CertificateProblemsFailWithTheirMessagesAndWriteNothing) {
  CRYPTO_REQUIRE_TOOL("openssl");
  MakeCertificate();
  // Same certificate and right password, but mode 0644, so only the permissions can be the reason
  // for the refusal.
  const QString shared = FDir.file("shared.p12");
  ASSERT_TRUE(QFile::copy(FCert.Pkcs12, shared));
  QFile::setPermissions(shared, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther);
  const QString notACertificate = FDir.file("notes.txt");
  xqvtest::writeFile(notACertificate, "no certificate");
  // Mode 0600 rules out the permissions, which leaves the content as the reason.
  QFile::setPermissions(notACertificate, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const QString prefix = QStringLiteral("An error occurred while processing the signing certificate: ");
  struct Case {
    QString file, password, detail;
  };
  const Case cases[] = {
      {shared, kCertPassword,
       QStringLiteral("Certificate file \"%1\" holds a private key but other users may access it (permissions 0644)")
           .arg(shared)},
      {FCert.Pkcs12, "wrong", "Specified password doesn't seem to be valid for this certificate"},
      {notACertificate, kCertPassword, "Specified certificate file is not a valid or supported certificate format"},
  };
  for (const Case& c : cases) {
    auto svc = FContainer.Resolve<IXqvCliServiceOfficeSigner>();
    const QString m = Message([&] { svc->SetSigningCertificate(c.file, c.password); });
    EXPECT_TRUE(m.startsWith(prefix + c.detail)) << m.toStdString();
    const QString out = FDir.file("out.docx");
    // After a refused certificate, signing with the same instance must fail as well, with the
    // message of the signing step and not that of the certificate.
    EXPECT_TRUE(Message([&] { svc->SignDocument(FInput, out); }).startsWith("An error occurred while signing the document: "));
    // All rounds use the same output name, which works only because none of them leaves a file.
    EXPECT_FALSE(QFileInfo::exists(out));
  }
  // The log shows the word PASSWORD in place of the value, and the next check makes sure the value
  // itself is in no entry.
  EXPECT_TRUE(FLog->Contains(QStringLiteral("TXqvCliServiceOfficeSigner.SetSigningCertificate(\"%1\", PASSWORD)").arg(shared)));
  EXPECT_FALSE(FLog->Contains(kCertPassword));
}
