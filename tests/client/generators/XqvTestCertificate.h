#pragma once
// Generator tests that sign their output make a PKCS#12 certificate (RSA, its
// key inside, mode 0600 as the signing services require) with openssl.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "XqvTestSupport.h"

namespace xqvtest {

// "cert.p12" in aFolder, protected by aPassword (handed through the
// environment, never on the command line).
inline QString MakeSigningCertificate(const QString& aFolder, const QString& aPassword) {
  const QString key = aFolder + QStringLiteral("/key.pem"), cert = aFolder + QStringLiteral("/cert.pem"),
                p12 = aFolder + QStringLiteral("/cert.p12");
  auto r = runProcess("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-sha256", "-nodes", "-keyout", key, "-out",
                                  cert, "-days", "30", "-subj", "/CN=Scrivane Test"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  r = runProcess("openssl", {"pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12, "-passout",
                             "env:XQV_P12_PASS"},
                 {}, 60000, {"XQV_P12_PASS=" + aPassword});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  QFile::setPermissions(p12, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return p12;
}

}  // namespace xqvtest
