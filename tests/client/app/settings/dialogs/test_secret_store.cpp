// The AI token saved with OK: in the desktop's secret store (a keyring on
// a private session bus) or, without one, enciphered with the user's key;
// never in clear in Settings.ini or Program.ini.
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "OptionsFixture.h"

namespace {

using xqvtest::OptionsProcess;
using xqvtest::TOptionsFixture;

const QString kToken = QStringLiteral("sk-test-4f1c9a7e");

class SecretStore : public TOptionsFixture {
 protected:
  void SaveTokenWithOk() {
    Run([](TwinOptions& d) { d.edAiToken->setText(kToken); });
    Settings->SaveSettingsToRegistry(QLatin1String(xqvtest::kSettingsKey));
    Options->SaveToRegistry();
  }
  static QByteArray Read(const QString& aPath) {
    QFile f(aPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString StoredToken() { return Saved(QStringLiteral("AiAssistant")).value(QStringLiteral("Token")); }
};

TEST_F(SecretStore, WithoutSecretServiceTheUsersKey) {
  SaveTokenWithOk();
  const QString stored = StoredToken();
  ASSERT_TRUE(stored.startsWith(QLatin1String(XqvSecretStoreKeyPrefix))) << stored.toStdString();
  const xqvtest::ProcessResult mode =
      xqvtest::runProcess(QStringLiteral("stat"), {QStringLiteral("-c"), QStringLiteral("%a"), XqvSecretStoreKeyPath()});
  EXPECT_EQ(mode.out.trimmed(), QByteArray("600"));
  EXPECT_FALSE(Read(SettingsIni()).contains(kToken.toUtf8()));
  EXPECT_FALSE(Read(XqvCliProgramIniPath()).contains(kToken.toUtf8()));
  // The shipped pass phrase does not decipher it.
  auto crypto = xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>();
  EXPECT_NE(crypto->Decrypt(stored.mid(qsizetype(strlen(XqvSecretStoreKeyPrefix))), QString(), seaAes256), kToken);
  TXqvOpenAiSettings back;
  back.LoadSettings();
  EXPECT_EQ(back.GetToken(), kToken);
  // The dialog shows it masked.
  Run([](TwinOptions& d) {
    EXPECT_EQ(d.edAiToken->text(), kToken);
    EXPECT_EQ(d.edAiToken->echoMode(), QLineEdit::Password);
  });

  // A token stored the old way moves on its first read.
  Settings->SetSettingValue(QStringLiteral("AiAssistant"), QStringLiteral("Token"),
                            crypto->Encrypt(QStringLiteral("sk-old"), QString(), seaAes256));
  TXqvOpenAiSettings old;
  old.LoadSettings();
  EXPECT_EQ(old.GetToken(), QStringLiteral("sk-old"));
  EXPECT_TRUE(StoredToken().startsWith(QLatin1String(XqvSecretStoreKeyPrefix)));
  // An emptied token leaves nothing.
  old.SetToken(QString());
  old.SaveSettings();
  EXPECT_TRUE(StoredToken().isEmpty());
}

// The pass phrase of stored passwords, set in the options dialog: kept as
// the token is (here with the user's key), shown masked, used for every
// value enciphered without a password from then on; emptied, the built-in
// phrase is back.
TEST_F(SecretStore, PassPhraseOfStoredPasswords) {
  const QString phrase = QStringLiteral("Our team's phrase 7");
  auto crypto = xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>();
  const QString before = crypto->Encrypt(QStringLiteral("pdf-password"), QString(), seaAes256);
  Run([&](TwinOptions& d) {
    EXPECT_EQ(d.edPassPhrase->text(), QString());
    EXPECT_EQ(d.edPassPhrase->echoMode(), QLineEdit::Password);
    d.edPassPhrase->setText(phrase);
  });
  Settings->SaveSettingsToRegistry(QLatin1String(xqvtest::kSettingsKey));
  EXPECT_TRUE(Saved(QStringLiteral("SymmetricCrypto")).value(QStringLiteral("OwnPassPhrase"))
                  .startsWith(QLatin1String(XqvSecretStoreKeyPrefix)));
  EXPECT_FALSE(Read(SettingsIni()).contains(phrase.toUtf8()));
  EXPECT_EQ(crypto->OwnPassPhrase(), phrase);
  const QString after = crypto->Encrypt(QStringLiteral("pdf-password"), QString(), seaAes256);
  EXPECT_EQ(crypto->Decrypt(after, phrase, seaAes256), QStringLiteral("pdf-password"));
  EXPECT_EQ(crypto->Decrypt(after, XqvSymmetricCryptoDefaultPassPhrase(), seaAes256), QString());
  EXPECT_EQ(crypto->Decrypt(before, QString(), seaAes256), QString());  // enter it again
  Run([&](TwinOptions& d) {
    EXPECT_EQ(d.edPassPhrase->text(), phrase);
    d.edPassPhrase->clear();
  });
  EXPECT_EQ(crypto->OwnPassPhrase(), QString());
  EXPECT_EQ(crypto->Decrypt(before, QString(), seaAes256), QStringLiteral("pdf-password"));
  EXPECT_EQ(crypto->Decrypt(after, QString(), seaAes256), QString());
}

// Run again inside a private session bus with an unlocked keyring; the
// inner run checks the files and asks secret-tool for the token.
TEST_F(SecretStore, DesktopKeyring) {
  if (!qgetenv("XQV_SECRET_CHILD").isEmpty()) {
    // The pass phrase of stored passwords goes to the keyring too.
    Run([](TwinOptions& d) { d.edPassPhrase->setText(QStringLiteral("keyring-phrase-3")); });
    const xqvtest::ProcessResult phrase = xqvtest::runProcess(
        QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Scrivane"), QStringLiteral("user"),
         QStringLiteral("SymmetricCrypto/OwnPassPhrase")});
    EXPECT_EQ(QString::fromUtf8(phrase.out).trimmed(), QStringLiteral("keyring-phrase-3"));
    EXPECT_TRUE(Settings->GetSettingValueAsString(QStringLiteral("SymmetricCrypto"), QStringLiteral("OwnPassPhrase"),
                                                  QStringLiteral("?"))
                    .isEmpty());
    SaveTokenWithOk();
    EXPECT_TRUE(StoredToken().isEmpty()) << "the keyring holds it";
    EXPECT_FALSE(QFile::exists(XqvSecretStoreKeyPath()));
    for (const QString& file : {SettingsIni(), XqvCliProgramIniPath()})
      EXPECT_FALSE(Read(file).contains(kToken.toUtf8())) << file.toStdString();
    const xqvtest::ProcessResult lookup = xqvtest::runProcess(
        QStringLiteral("secret-tool"),
        {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Scrivane"), QStringLiteral("user"),
         QStringLiteral("AiAssistant/Token")});
    EXPECT_EQ(lookup.exitCode, 0) << lookup.err.constData();
    EXPECT_EQ(QString::fromUtf8(lookup.out).trimmed(), kToken);
    TXqvOpenAiSettings back;
    back.LoadSettings();
    EXPECT_EQ(back.GetToken(), kToken);
    return;
  }
  for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"})
    if (!xqvtest::useTool(QLatin1String(tool))) GTEST_SKIP() << tool << " missing";
  xqvtest::TempDir keyringHome;
  const QString script = QStringLiteral(
      "printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || exit 90\n"
      "exec \"$0\" --gtest_filter=SecretStore.DesktopKeyring\n");
  const xqvtest::ProcessResult r = xqvtest::runProcess(
      QStringLiteral("dbus-run-session"),
      {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, QCoreApplication::applicationFilePath()},
      {}, 50000,
      {QStringLiteral("XQV_SECRET_CHILD=1"), QStringLiteral("HOME=") + keyringHome.path(),
       QStringLiteral("XDG_DATA_HOME=") + keyringHome.file(QStringLiteral("data")),
       QStringLiteral("XDG_RUNTIME_DIR=") + keyringHome.path()});
  EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.constData();
  EXPECT_FALSE(r.out.contains(kToken.toUtf8())) << "nothing logs the token";
  EXPECT_FALSE(r.out.contains("keyring-phrase-3")) << "nothing logs the pass phrase";
  EXPECT_FALSE(r.err.contains(kToken.toUtf8())) << "nothing logs the token";
}

}  // namespace
