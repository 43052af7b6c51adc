#pragma once
// Fixtures of the document encryption and signing tests: PDF files made by
// the PDF writer, certificates made by the openssl tool, and the tools that
// judge the outputs.
#include <gtest/gtest.h>

#include <functional>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include "PdfTestSupport.h"  // also readable QString values in failures
#include "XqvTestSupport.h"

namespace cryptotest {

// A tool that the install script installs must be there when CI=true.
bool InCi();
#define CRYPTO_REQUIRE_TOOL(tool)                                              \
  do {                                                                         \
    if (!xqvtest::haveTool(QStringLiteral(tool))) {                            \
      if (::cryptotest::InCi()) FAIL() << tool " is missing (installed by scripts/install-deps.sh)"; \
      GTEST_SKIP() << tool " missing";                                         \
    }                                                                          \
  } while (0)

// The system's python3 (where the Debian python modules are).
QString Python();

// A PDF file by the PDF writer (the page of its own tests): one page per
// text, Helvetica.
QByteArray MakePdf(const QStringList& aPageTexts, bool doCompress = false, bool doXrefStream = false);

// Certificates made by openssl in aFolder: "key.pem" (the private key),
// "cert.pem", "cert.der" and "cert.p12" (PKCS#12 with aPassword, mode 0600).
struct TCertificateFiles {
  QString Key, CertPem, CertDer, Pkcs12;
  QString LegacyPkcs12;  // RC2 and 3DES, as older tools write them
};
// aKind: "rsa" or "dsa".
TCertificateFiles MakeCertificate(const QString& aFolder, const QString& aPassword, const QString& aKind = "rsa",
                                  const QString& aCommonName = "Scrivane Test");

// The docx fixture of the zip writer tests.
QString DocxFixture();

// qpdf's output (stdout and stderr) for the arguments; the exit code through
// aExitCode.
QString Qpdf(const QStringList& aArgs, int* aExitCode = nullptr);

// The message of the Exception aCall raises, or "<no error>".
QString Message(const std::function<void()>& aCall);

// Runs lo_open.py (LibreOffice through python3-uno) on the requests (see the
// script), one JSON answer per request; empty with aSkip set when LibreOffice
// or python3-uno is missing outside CI (in CI that is a failure).
QList<QJsonObject> RunLibreOffice(const QJsonArray& aRequests, const QString& aProfile, bool& aSkip);

// RC4 of the test's own.
QByteArray Rc4(const QByteArray& aKey, const QByteArray& aData);

// The raw bytes of stream object aObject (generation 0) of a PDF file that
// has classic objects ("n 0 obj ... stream ... endstream"), by its /Length.
QByteArray RawStreamOf(const QByteArray& aPdf, int aObject);

}  // namespace cryptotest
