#include <gtest/gtest.h>

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "XqvTestSupport.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Services.Settings.h"

namespace {

class SymmetricCryptoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FLog = std::make_shared<TXqvFakeDebugLogging>();
    FContainer.RegisterInstance<IXqvServiceDebugLogging>(FLog);
    RegisterServiceSettings(FContainer);
    RegisterServiceSymmetricCrypto(FContainer);
    FCrypto = FContainer.Resolve<IXqvCliServiceSymmetricCrypto>();
    FSettings = FContainer.Resolve<IXqvServiceSettings>();
  }
  QString Enc(const QString& aText, const QString& aPassword = QString()) {
    return FCrypto->Encrypt(aText, aPassword, seaAes256);
  }
  QString Dec(const QString& aText, const QString& aPassword = QString()) {
    return FCrypto->Decrypt(aText, aPassword, seaAes256);
  }

  std::shared_ptr<TXqvFakeDebugLogging> FLog;
  xqv::di::Container FContainer;
  std::shared_ptr<IXqvCliServiceSymmetricCrypto> FCrypto;
  std::shared_ptr<IXqvServiceSettings> FSettings;
};

TEST_F(SymmetricCryptoTest, RoundTripsOfLatinCjkAndEmptyTexts) {
  const QString texts[] = {QStringLiteral("Hello, World"), QStringLiteral("Grüße aus Köln"),
                           QStringLiteral("漢字かな交じり文 한국어"), QStringLiteral("\U0001F600 emoji"),
                           QString(4000, QLatin1Char('x'))};
  for (const QString& password : {QString(), QStringLiteral("s3cret pass"), QStringLiteral("пароль")}) {
    for (const QString& t : texts) {
      const QString c = Enc(t, password);
      EXPECT_FALSE(c.isEmpty());
      EXPECT_NE(c, t);
      EXPECT_EQ(Dec(c, password), t) << t.left(20).toStdString();
    }
  }
  EXPECT_TRUE(FLog->Lines.isEmpty()) << FLog->Lines.join(QLatin1Char('\n')).toStdString();

  // The empty text is one padding block; it reads back as empty, and (as
  // for every empty result) the log says so.
  const QString empty = Enc(QString());
  EXPECT_EQ(empty.size(), 24);
  EXPECT_EQ(Dec(empty), QString());
  EXPECT_TRUE(FLog->Contains(QStringLiteral("Decryption problem or Incorrect password")));
}

TEST_F(SymmetricCryptoTest, DeterministicAndEqualToTheStandardAlgorithms) {
  const QString text = QStringLiteral("Grüße 漢字");
  EXPECT_EQ(Enc(text), Enc(text));
  EXPECT_EQ(Enc(text, QStringLiteral(" \t")), Enc(text));
  EXPECT_EQ(Enc(text, QStringLiteral("  pw  ")), Enc(text, QStringLiteral("pw")));
  EXPECT_NE(Enc(text, QStringLiteral("pw")), Enc(text));

  // An independent computation: PBKDF2-HMAC-SHA1 by Python, AES-256-CBC with
  // a zero vector and PKCS#7 by the openssl tool.
  if (!xqvtest::useTool(QStringLiteral("python3")) || !xqvtest::useTool(QStringLiteral("openssl")))
    GTEST_SKIP() << "python3 or openssl missing";
  const auto key = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import hashlib,sys; print(hashlib.pbkdf2_hmac('sha1', sys.argv[1].encode(), "
                      "sys.argv[2].encode(), 2048, 32).hex())"),
       XqvSymmetricCryptoDefaultPassPhrase(), XqvSymmetricCryptoDefaultSalt()});
  ASSERT_EQ(key.exitCode, 0);
  const auto cipher = xqvtest::runProcess(
      QStringLiteral("openssl"),
      {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"), QString::fromLatin1(key.out.trimmed()),
       QStringLiteral("-iv"), QString(32, QLatin1Char('0')), QStringLiteral("-a"), QStringLiteral("-A")},
      text.toUtf8());
  ASSERT_EQ(cipher.exitCode, 0) << cipher.err.toStdString();
  EXPECT_EQ(Enc(text), QString::fromLatin1(cipher.out.trimmed()));

  // Bytes that decipher with a valid padding but are not UTF-8 (what a
  // wrong password gives now and then) are refused, not handed on as text.
  const auto notText = xqvtest::runProcess(
      QStringLiteral("openssl"),
      {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"), QString::fromLatin1(key.out.trimmed()),
       QStringLiteral("-iv"), QString(32, QLatin1Char('0')), QStringLiteral("-a"), QStringLiteral("-A")},
      QByteArray("\xff\xfe\xc3", 3));
  ASSERT_EQ(notText.exitCode, 0);
  FLog->Lines.clear();
  EXPECT_EQ(Dec(QString::fromLatin1(notText.out.trimmed())), QString());
  EXPECT_EQ(FLog->Lines, QStringList{QStringLiteral("Decryption problem or Incorrect password")});
}

TEST_F(SymmetricCryptoTest, FailuresGiveAnEmptyTextAndALogLine) {
  const QString secret = QStringLiteral("token-ABC-123");
  const QString c = Enc(secret, QStringLiteral("right"));
  EXPECT_EQ(Dec(c, QStringLiteral("wrong")), QString());
  EXPECT_TRUE(FLog->Contains(QStringLiteral("Decryption problem or Incorrect password")));

  FLog->Lines.clear();
  for (const QString& bad : {QStringLiteral("not base64 !!"), QStringLiteral("Grüße"), QStringLiteral("abc")}) {
    EXPECT_EQ(Dec(bad), QString());
  }
  EXPECT_EQ(FLog->Lines.size(), 3);
  EXPECT_TRUE(FLog->Lines.first().startsWith(QStringLiteral("Decryption problem: Invalid Base64 (")));

  // Base64 of something that is not a whole number of blocks.
  EXPECT_EQ(Dec(QStringLiteral("AAAA")), QString());
  EXPECT_EQ(FCrypto->Encrypt(secret, QString(), static_cast<TXqvSymmetricEncryptionAlgorithm>(7)), QString());
  EXPECT_TRUE(FLog->Contains(QStringLiteral("Encryption problem: Unknown algorithm")));
  EXPECT_EQ(FCrypto->Decrypt(c, QStringLiteral("right"), static_cast<TXqvSymmetricEncryptionAlgorithm>(7)), QString());
  EXPECT_FALSE(FLog->Contains(secret));
}

TEST_F(SymmetricCryptoTest, PassPhraseAndSaltAreSettings) {
  const QString text = QStringLiteral("stored password");
  const QString withDefaults = Enc(text);
  const QString section = QString::fromLatin1(cXqvSymmetricCryptoSection);
  const QString phraseKey = QString::fromLatin1(cXqvSymmetricCryptoPassPhraseKey);
  const QString saltKey = QString::fromLatin1(cXqvSymmetricCryptoSaltKey);

  // The shipped defaults have the documented form.
  EXPECT_EQ(XqvSymmetricCryptoDefaultPassPhrase().size(), 73);
  EXPECT_EQ(XqvSymmetricCryptoDefaultSalt().size(), 75);

  // Without a password the pass phrase setting is the password.
  FSettings->SetSettingValue(section, phraseKey, QStringLiteral("installation phrase"));
  EXPECT_NE(Enc(text), withDefaults);
  EXPECT_EQ(Enc(text), Enc(text, QStringLiteral("installation phrase")));
  FSettings->SetSettingValue(section, phraseKey, QStringLiteral("   "));
  EXPECT_EQ(Enc(text), withDefaults);

  FSettings->SetSettingValue(section, saltKey, QStringLiteral("{other salt}"));
  const QString otherSalt = Enc(text);
  EXPECT_NE(otherSalt, withDefaults);
  EXPECT_EQ(Dec(otherSalt), text);
  FSettings->SetSettingValue(section, saltKey, QString());
  EXPECT_EQ(Dec(withDefaults), text);
}

}  // namespace
