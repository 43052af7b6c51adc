// The secrets store with the program's crypto service, on a project of the
// real server library: round trips, wrong passwords, keys that differ by
// blanks, and neither keys nor values nor passwords in clear in the file
// (sqlite3 .dump) or in the debug log.
#include "../../../core/services/XqvFakeDebugLogging.h"
#include "BuildsSideFixture.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include <QSet>

#include "u_Cli_Func_Secrets.h"

using namespace buildside;

namespace {

class Secrets : public Project {
 protected:
  void BeforeConnection() override {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The function objects and the crypto service log into this one.
    static const auto log = [] {
      auto l = std::make_shared<TXqvFakeDebugLogging>();
      xqv::di::GlobalContainer().RegisterInstance<IXqvServiceDebugLogging>(l);
      return l;
    }();
    Log = log;
    if (!c.IsRegistered<IXqvCliServiceSymmetricCrypto>()) RegisterServiceSymmetricCrypto(c);
  }
  int Rows() { return XqvSecrets->DataTable()->Clone()->RecordCount(); }
  std::shared_ptr<TXqvFakeDebugLogging> Log;
};

}  // namespace

TEST_F(Secrets, ValuesComeBackOnlyWithTheirPasswordAndNothingIsInClear) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString build = Build(QStringLiteral("Pdf"));
  const QString owner = build + QStringLiteral("PdfOwnerPass");
  const QString user = build + QStringLiteral("PdfUserPass");
  XqvSecrets->SetSecret(owner, QStringLiteral("Owner-S3cret"), QStringLiteral("Pa55phrase"));
  XqvSecrets->SetSecret(user, QStringLiteral("User-S3cret"), QString());
  EXPECT_EQ(XqvSecrets->GetSecret(owner, QStringLiteral("Pa55phrase")), QStringLiteral("Owner-S3cret"));
  EXPECT_EQ(XqvSecrets->GetSecret(user, QString()), QStringLiteral("User-S3cret"));
  EXPECT_EQ(XqvSecrets->GetSecret(owner, QStringLiteral("wrong-guess")), QString());
  EXPECT_EQ(XqvSecrets->GetSecret(owner, QString()), QString());
  EXPECT_EQ(XqvSecrets->GetSecret(QStringLiteral("nothing stored"), QString()), QString());
  EXPECT_EQ(Rows(), 2);

  // Storing again replaces the value in the same row; keys that differ by
  // blanks are entries of their own; a blank key does nothing.
  XqvSecrets->SetSecret(owner, QStringLiteral("Owner-S3cret-2"), QStringLiteral("Pa55phrase"));
  XqvSecrets->SetSecret(QLatin1Char(' ') + owner, QStringLiteral("Spaced-S3cret"), QString());
  XqvSecrets->SetSecret(QStringLiteral(" \t"), QStringLiteral("Blank-S3cret"), QString());
  EXPECT_EQ(Rows(), 3);
  EXPECT_EQ(XqvSecrets->GetSecret(owner, QStringLiteral("Pa55phrase")), QStringLiteral("Owner-S3cret-2"));
  EXPECT_EQ(XqvSecrets->GetSecret(QLatin1Char(' ') + owner, QString()), QStringLiteral("Spaced-S3cret"));
  EXPECT_EQ(XqvSecrets->GetSecret(QStringLiteral(" \t"), QString()), QString());
  XqvSecrets->DeleteSecret(QStringLiteral(" "));
  XqvSecrets->DeleteSecret(QLatin1Char(' ') + owner);
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(XqvSecrets->GetSecret(owner, QStringLiteral("Pa55phrase")), QStringLiteral("Owner-S3cret-2"));

  SaveAndClose();
  const auto dump = xqvtest::runProcess(QStringLiteral("sqlite3"), {file, QStringLiteral(".dump secrets")});
  ASSERT_EQ(dump.exitCode, 0);
  const QString text = QString::fromUtf8(dump.out);
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM secrets")), QStringLiteral("2"));
  for (const QString& clear : {owner, user, build, QStringLiteral("PdfOwnerPass"), QStringLiteral("S3cret"),
                               QStringLiteral("Pa55phrase")})
    EXPECT_FALSE(text.contains(clear)) << clear.toStdString();

  // Reopened: the same keys find the same rows.
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  EXPECT_EQ(XqvSecrets->GetSecret(user, QString()), QStringLiteral("User-S3cret"));
  XqvSecrets->DeleteSecret(user);
  EXPECT_EQ(XqvSecrets->GetSecret(user, QString()), QString());

  // The wrong passwords above were logged by the crypto service; no log line
  // holds a value or a password.
  EXPECT_TRUE(Log->Contains(QStringLiteral("Decryption problem or Incorrect password")));
  for (const QString& line : Log->Lines)
    for (const QString& secret : {QStringLiteral("S3cret"), QStringLiteral("Pa55phrase"), QStringLiteral("wrong-guess")})
      EXPECT_FALSE(line.contains(secret)) << line.toStdString();
}

// Equal passwords stored for three builds are three different values in the
// file, and none of them reads with another pass phrase; a value of the
// deterministic form earlier releases wrote still reads.
TEST_F(Secrets, EqualPasswordsAreStoredApartAndReadOnlyWithTheirPassPhrase) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  QStringList names;
  for (const char* build : {"Pdf1", "Pdf2", "Pdf3"}) {
    names << Build(QLatin1String(build)) + QStringLiteral("PdfUserPass");
    XqvSecrets->SetSecret(names.back(), QStringLiteral("Same-Pa55"), QString());
  }
  const QString earlier = Build(QStringLiteral("Old")) + QStringLiteral("PdfUserPass");
  const QString project = XqvProjects->GetProjectId();
  SaveAndClose();

  const QStringList values = Sql(QStringLiteral("SELECT value FROM secrets")).split(QLatin1Char('\n'));
  ASSERT_EQ(values.size(), 3);
  EXPECT_EQ(QSet<QString>(values.begin(), values.end()).size(), 3);
  const auto crypto = xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>();
  for (const QString& value : values) {
    EXPECT_EQ(crypto->Decrypt(value, QString(), seaAes256), QStringLiteral("Same-Pa55"));
    EXPECT_EQ(crypto->Decrypt(value, QStringLiteral("Another team's phrase"), seaAes256), QString());
  }

  // What an earlier release stored: key and value both in the deterministic
  // form.
  Sql(QStringLiteral("INSERT INTO secrets (key, value, idproject) VALUES ('%1', '%2', '%3')")
          .arg(crypto->EncryptLookupKey(earlier, QString(), seaAes256),
               crypto->EncryptLookupKey(QStringLiteral("Old-Pa55"), QString(), seaAes256), project));
  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  EXPECT_EQ(XqvSecrets->GetSecret(earlier, QString()), QStringLiteral("Old-Pa55"));
  for (const QString& name : names) EXPECT_EQ(XqvSecrets->GetSecret(name, QString()), QStringLiteral("Same-Pa55"));
}
