/*
 * Checks the settings record for the AI assistant against registered settings and cipher services,
 * with the log faked. The fixture fills the global container that the record resolves from, and
 * points XDG_CONFIG_HOME at a temporary folder so that saving stays out of the user's
 * configuration. Values travel from one record through the settings service to a file and back
 * into a second record, and at the end the log lines are searched for the two secrets.
 */
#include <gtest/gtest.h>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.OpenAiSettings.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Services.Settings.h"

namespace {

// The record resolves its services through the service locator.
class OpenAiSettingsTest : public ::testing::Test {
 protected:
  // The variable is redirected before the settings service is registered and resolved, so that the
  // service does not start out from the user's own folder. Clear() first drops whatever an earlier
  // test left in the global container.
  void SetUp() override {
    FOldConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
    auto& c = xqv::di::GlobalContainer();
    c.Clear();
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    c.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceSettings(c);
    RegisterServiceSymmetricCrypto(c);
    FSettings = c.Resolve<IXqvServiceSettings>();
  }
  void TearDown() override {
    // The fixture's own reference is dropped before the container is emptied, and the variable is
    // restored last.
    FSettings.reset();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FOldConfigHome);
  }
  static void ExpectDefaults(const TXqvOpenAiSettings& s) {
    EXPECT_EQ(s.BaseURL(), QStringLiteral("https://api.openai.com/v1"));
    EXPECT_EQ(s.ConnectionTimeOut(), 60000);
    EXPECT_EQ(s.ResponseTimeout(), 60000);
    EXPECT_EQ(s.SendTimeOut(), 60000);
    EXPECT_EQ(s.Model(), QString());
    EXPECT_EQ(s.Organisation(), QString());
    EXPECT_EQ(s.Token_Encrypted(), QString());
    EXPECT_FALSE(s.ProxyEnabled());
    EXPECT_EQ(s.ProxyIp(), QString());
    EXPECT_EQ(s.ProxyPort(), 0);
    EXPECT_EQ(s.ProxyUserName(), QString());
    EXPECT_EQ(s.ProxyPassword_Encrypted(), QString());
  }

  xqvtest::TempDir FConfig;
  QByteArray FOldConfigHome;
  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  std::shared_ptr<IXqvServiceSettings> FSettings;
};

TEST_F(OpenAiSettingsTest, DefaultsSurviveAnEmptySection) {
  TXqvOpenAiSettings s;
  ExpectDefaults(s);
  EXPECT_EQ(s.GetToken(), QString());
  // Both fields are moved off their defaults first: with nothing stored, LoadSettings() has to put
  // the defaults back, not leave the current values standing.
  s.SetModel(QStringLiteral("m"));
  s.SetProxyEnabled(true);
  s.LoadSettings();
  ExpectDefaults(s);
}

TEST_F(OpenAiSettingsTest, TheTokenIsStoredEncipheredAndNeverLogged) {
  const QString token = QStringLiteral("sk-test-0123456789abcdef");
  const QString proxyPassword = QStringLiteral("proxy-pw-42");
  const auto crypto = xqv::di::Resolve<IXqvCliServiceSymmetricCrypto>();
  const QString keyPath = QStringLiteral("Software\\Morvane Software\\Scrivane\\V10\\Settings");
  {
    TXqvOpenAiSettings s;
    s.SetToken(token);
    EXPECT_NE(s.Token_Encrypted(), token);
    EXPECT_FALSE(s.Token_Encrypted().isEmpty());
    EXPECT_EQ(s.GetToken(), token);
    // Enciphered by the test itself, so GetProxyPassword() returns the plain text only if it uses
    // the same key and algorithm.
    s.SetProxyPassword_Encrypted(crypto->Encrypt(proxyPassword, QString(), seaAes256));
    EXPECT_EQ(s.GetProxyPassword(), proxyPassword);
    s.SetModel(QStringLiteral("gpt-4.1-mini"));
    s.SetResponseTimeout(1234);
    s.SetProxyEnabled(true);
    s.SetProxyIp(QStringLiteral("10.0.0.1"));
    s.SaveSettings();
    EXPECT_EQ(FSettings->GetSettingValueAsString(QStringLiteral("AiAssistant"), QStringLiteral("Token"), QString()),
              s.Token_Encrypted());
    EXPECT_EQ(FSettings->GetSettingValueAsInteger(QStringLiteral("AiAssistant"), QStringLiteral("ResponseTimeOut"), 0),
              1234);
  }
  FSettings->SaveSettingsToRegistry(keyPath);
  EXPECT_FALSE(xqvtest::readFile(XqvSettingsFilePath(keyPath)).contains(token.toUtf8()));

  // Emptying the service in memory first means the values below can only come from the file.
  FSettings->ClearAll();
  FSettings->LoadSettingsFromRegistry(keyPath);
  TXqvOpenAiSettings loaded;
  loaded.LoadSettings();
  EXPECT_EQ(loaded.GetToken(), token);
  EXPECT_EQ(loaded.Model(), QStringLiteral("gpt-4.1-mini"));
  EXPECT_EQ(loaded.ResponseTimeout(), 1234);
  // The proxy settings are not persisted here.
  EXPECT_FALSE(loaded.ProxyEnabled());
  EXPECT_EQ(loaded.ProxyIp(), QString());
  EXPECT_EQ(loaded.ProxyPassword_Encrypted(), QString());

  // A damaged stored token reads as empty.
  FSettings->SetSettingValue(QStringLiteral("AiAssistant"), QStringLiteral("Token"), QStringLiteral("%%not-base64%%"));
  loaded.LoadSettings();
  EXPECT_EQ(loaded.GetToken(), QString());
  EXPECT_TRUE(FLog->Contains(QStringLiteral("Invalid Base64")));
  // Covers the lines logged by every step above, the failed decoding included.
  for (const QString& line : FLog->Lines) {
    EXPECT_FALSE(line.contains(token)) << line.toStdString();
    EXPECT_FALSE(line.contains(proxyPassword)) << line.toStdString();
  }
}

}  // namespace
