#include <gtest/gtest.h>

#include <QSet>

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
      EXPECT_TRUE(c.startsWith(QStringLiteral("XQV2:"))) << c.toStdString();
      EXPECT_FALSE(c.contains(t));
      EXPECT_EQ(Dec(c, password), t) << t.left(20).toStdString();
    }
  }
  EXPECT_TRUE(FLog->Lines.isEmpty()) << FLog->Lines.join(QLatin1Char('\n')).toStdString();
  // Blank and trimmed passwords are the default and the trimmed one.
  EXPECT_EQ(Dec(Enc(QStringLiteral("t"), QStringLiteral(" \t"))), QStringLiteral("t"));
  EXPECT_EQ(Dec(Enc(QStringLiteral("t"), QStringLiteral("  pw  ")), QStringLiteral("pw")), QStringLiteral("t"));

  // The empty text is one padding block; it reads back as empty, and (as
  // for every empty result) the log says so.
  const QString empty = Enc(QString());
  EXPECT_EQ(empty.size(), 5 + 108);  // marker, Base64 of salt, vector, one block and check
  EXPECT_EQ(Dec(empty), QString());
  EXPECT_TRUE(FLog->Contains(QStringLiteral("Decryption problem or Incorrect password")));
}

// Each value has a salt and vector of its own: equal passwords stored twice
// give two texts, and nothing of one tells the other.
TEST_F(SymmetricCryptoTest, EqualTextsGiveDifferentValues) {
  const QString text = QStringLiteral("same password");
  QSet<QString> seen;
  for (int i = 0; i < 20; ++i) seen.insert(Enc(text));
  EXPECT_EQ(seen.size(), 20);
  for (const QString& c : seen) EXPECT_EQ(Dec(c), text);
  // The look-up form stays deterministic.
  EXPECT_EQ(FCrypto->EncryptLookupKey(text, QString(), seaAes256), FCrypto->EncryptLookupKey(text, QString(), seaAes256));
}

// python3 and the openssl tool read what Encrypt writes and write what
// Decrypt reads in the earlier form, which EncryptLookupKey still gives.
TEST_F(SymmetricCryptoTest, BothFormsAreTheStandardAlgorithms) {
  if (!xqvtest::useTool(QStringLiteral("python3")) || !xqvtest::useTool(QStringLiteral("openssl")))
    GTEST_SKIP() << "python3 or openssl missing";
  const QString text = QStringLiteral("Grüße 漢字");
  const QString phrase = XqvSymmetricCryptoDefaultPassPhrase();
  const QString salt = XqvSymmetricCryptoDefaultSalt();

  // Encrypt's form: salt, vector, cipher text and check.
  const QString value = Enc(text);
  const auto opened = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral(
           "import base64,hashlib,hmac,subprocess,sys\n"
           "v=sys.argv[1]; assert v.startswith('XQV2:'); b=base64.b64decode(v[5:])\n"
           "salt,iv,ct,tag=b[:16],b[16:32],b[32:-32],b[-32:]\n"
           "m=hashlib.pbkdf2_hmac('sha256',sys.argv[2].encode(),salt+sys.argv[3].encode(),100000,32)\n"
           "k=hmac.new(m,b'cipher',hashlib.sha256).digest(); c=hmac.new(m,b'check',hashlib.sha256).digest()\n"
           "assert hmac.compare_digest(hmac.new(c,b'XQV2:'+b[:-32],hashlib.sha256).digest(),tag)\n"
           "sys.stdout.buffer.write(subprocess.run(['openssl','enc','-d','-aes-256-cbc','-K',k.hex(),'-iv',iv.hex()],"
           "input=ct,capture_output=True,check=True).stdout)"),
       value, phrase, salt});
  ASSERT_EQ(opened.exitCode, 0) << opened.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(opened.out), text);

  // The earlier form: PBKDF2-HMAC-SHA1, a zero vector, no check.
  const auto key = xqvtest::runProcess(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import hashlib,sys; print(hashlib.pbkdf2_hmac('sha1', sys.argv[1].encode(), "
                      "sys.argv[2].encode(), 2048, 32).hex())"),
       phrase, salt});
  ASSERT_EQ(key.exitCode, 0);
  const auto legacy = [&](const QByteArray& aPlain) {
    return xqvtest::runProcess(QStringLiteral("openssl"),
                               {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                                QString::fromLatin1(key.out.trimmed()), QStringLiteral("-iv"),
                                QString(32, QLatin1Char('0')), QStringLiteral("-a"), QStringLiteral("-A")},
                               aPlain);
  };
  const auto cipher = legacy(text.toUtf8());
  ASSERT_EQ(cipher.exitCode, 0) << cipher.err.toStdString();
  EXPECT_EQ(Dec(QString::fromLatin1(cipher.out.trimmed())), text);
  EXPECT_EQ(FCrypto->EncryptLookupKey(text, QString(), seaAes256), QString::fromLatin1(cipher.out.trimmed()));

  // Bytes that decipher with a valid padding but are not UTF-8 (what a
  // wrong password gives now and then in that form) are refused, not handed
  // on as text.
  const auto notText = legacy(QByteArray("\xff\xfe\xc3", 3));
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
  // A value changed anywhere fails its check.
  QByteArray bytes = QByteArray::fromBase64(c.mid(5).toLatin1());
  for (qsizetype at : {qsizetype(0), qsizetype(20), qsizetype(40), bytes.size() - 1}) {
    QByteArray changed = bytes;
    changed[at] = char(changed[at] ^ 1);
    EXPECT_EQ(Dec(QStringLiteral("XQV2:") + QString::fromLatin1(changed.toBase64()), QStringLiteral("right")), QString())
        << at;
  }
  EXPECT_EQ(Dec(QStringLiteral("XQV2:") + QString::fromLatin1(bytes.left(40).toBase64()), QStringLiteral("right")),
            QString());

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
  EXPECT_FALSE(FLog->Contains(QStringLiteral("right")));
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

  // Without a password the pass phrase setting is the password: what the
  // built-in phrase enciphered no longer reads.
  FSettings->SetSettingValue(section, phraseKey, QStringLiteral("installation phrase"));
  EXPECT_EQ(FCrypto->OwnPassPhrase(), QStringLiteral("installation phrase"));
  const QString withSetting = Enc(text);
  EXPECT_EQ(Dec(withSetting, QStringLiteral("installation phrase")), text);
  EXPECT_EQ(Dec(withDefaults), QString());
  FSettings->SetSettingValue(section, phraseKey, QStringLiteral("   "));
  EXPECT_EQ(FCrypto->OwnPassPhrase(), QString());
  EXPECT_EQ(Dec(withDefaults), text);
  EXPECT_EQ(Dec(withSetting), QString());

  FSettings->SetSettingValue(section, saltKey, QStringLiteral("{other salt}"));
  const QString otherSalt = Enc(text);
  EXPECT_EQ(Dec(otherSalt), text);
  EXPECT_EQ(Dec(withDefaults), QString());
  FSettings->SetSettingValue(section, saltKey, QString());
  EXPECT_EQ(Dec(withDefaults), text);
}

}  // namespace
