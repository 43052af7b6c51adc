#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <mutex>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Xqv.Cli.Services.DocumentSecurity.h"  // XqvOpenSslError
#include "Xqv.Cli.Services.SecretStore.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr int cKeySize = 32;
constexpr int cBlockSize = 16;
// The deterministic form of earlier releases (and of look-up keys).
constexpr int cLegacyIterations = 2048;
// The form Encrypt writes: "XQV2:" and the Base64 of salt, vector, cipher
// text and HMAC-SHA256 of all that before it (the marker included).
const QByteArray cMarker = QByteArrayLiteral("XQV2:");
constexpr int cIterations = 100000;
constexpr int cSaltSize = 16;
constexpr int cTagSize = 32;

// The name under which the user's own phrase is kept in the secret store.
QString OwnPhraseSecretName() {
  return QString::fromLatin1(cXqvSymmetricCryptoSection) + QLatin1Char('/') +
         QString::fromLatin1(cXqvSymmetricCryptoOwnPhraseKey);
}

// A failure whose text is logged as it stands (the values never are).
class EXqvSymmetricCryptoFailure : public Exception {
 public:
  using Exception::Exception;
};

class TXqvCliServiceSymmetricCrypto_OpenSSL : public TXqvCliService, public IXqvCliServiceSymmetricCrypto {
 public:
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override {
    FContainer = &aContainer;
    FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
    FSvcSettings = aContainer.TryResolve<IXqvServiceSettings>();
  }

  QString Encrypt(const QString& aStringValue, const QString& aPassword,
                  TXqvSymmetricEncryptionAlgorithm anAlgorithm) override {
    try {
      CheckAlgorithm(anAlgorithm);
      const QByteArray pass = Password(aPassword).toUtf8();
      QByteArray salt(cSaltSize, '\0');
      QByteArray iv(cBlockSize, '\0');
      if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), cSaltSize) != 1 ||
          RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), cBlockSize) != 1)
        throw Exception(XqvOpenSslError("No random bytes"));
      const TKeys keys = DeriveKeys(pass, salt);
      QByteArray body = salt + iv + Cipher(keys.Cipher, iv, aStringValue.toUtf8(), true);
      body += Tag(keys.Mac, body);
      return QString::fromLatin1(cMarker + body.toBase64());
    } catch (...) {
      LogException(QStringLiteral("Encryption problem"));
      return QString();
    }
  }

  QString EncryptLookupKey(const QString& aStringValue, const QString& aPassword,
                           TXqvSymmetricEncryptionAlgorithm anAlgorithm) override {
    try {
      CheckAlgorithm(anAlgorithm);
      const QByteArray key = LegacyKey(Password(aPassword));
      return QString::fromLatin1(Cipher(key, QByteArray(cBlockSize, '\0'), aStringValue.toUtf8(), true).toBase64());
    } catch (...) {
      LogException(QStringLiteral("Encryption problem"));
      return QString();
    }
  }

  QString Decrypt(const QString& aStringValue, const QString& aPassword,
                  TXqvSymmetricEncryptionAlgorithm anAlgorithm) override {
    try {
      CheckAlgorithm(anAlgorithm);
      QString text64 = aStringValue.trimmed();
      const bool isMarked = text64.startsWith(QLatin1String(cMarker));
      if (isMarked) text64 = text64.mid(cMarker.size());
      const auto decoded = IsAscii(text64)
                               ? QByteArray::fromBase64Encoding(text64.toLatin1(), QByteArray::Base64Encoding |
                                                                                       QByteArray::AbortOnBase64DecodingErrors)
                               : QByteArray::FromBase64Result{{}, QByteArray::Base64DecodingStatus::IllegalCharacter};
      if (!decoded) {
        Log(QStringLiteral("Decryption problem: Invalid Base64 (%1)").arg(Base64Problem(decoded.decodingStatus)));
        return QString();
      }
      const QString password = Password(aPassword);
      QByteArray plain;
      try {
        plain = isMarked ? Open(password.toUtf8(), *decoded) : Cipher(LegacyKey(password), QByteArray(cBlockSize, '\0'),
                                                                      *decoded, false);
      } catch (const EConvertError&) {
        plain.clear();  // the check failed: wrong pass phrase or changed text
      }
      // A wrong password whose padding happens to check gives bytes that are
      // rarely UTF-8 (only the earlier form can get that far); those are
      // refused too rather than handed on as text.
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = plain.isEmpty() ? QString() : QString(utf8(plain));
      if (plain.isEmpty() || utf8.hasError()) {
        Log(QStringLiteral("Decryption problem or Incorrect password"));
        return QString();
      }
      return text;
    } catch (...) {
      LogException(QStringLiteral("Decryption problem or Incorrect password"));
      return QString();
    }
  }

  QString OwnPassPhrase() override {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    return LoadedOwnPhrase();
  }

  void SetOwnPassPhrase(const QString& aPassPhrase) override {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (!FSvcSettings) throw EInvalidOperation(QStringLiteral("No settings to keep the pass phrase in"));
    const QString phrase = XqvTrimBlanksAndControls(aPassPhrase).isEmpty() ? QString() : aPassPhrase;
    const std::shared_ptr<IXqvCliSecretStore> store =
        FContainer ? FContainer->TryResolve<IXqvCliSecretStore>() : nullptr;
    const QString section = QString::fromLatin1(cXqvSymmetricCryptoSection);
    if (!phrase.isEmpty() && !store) throw EInvalidOperation(XqvTr("There is no secret store to keep the pass phrase in."));
    const QString kept = store ? store->StoreSecret(OwnPhraseSecretName(), phrase) : QString();
    FSvcSettings->SetSettingValue(section, QString::fromLatin1(cXqvSymmetricCryptoOwnPhraseKey), kept);
    FSvcSettings->SetSettingValue(section, QString::fromLatin1(cXqvSymmetricCryptoOwnPhraseSetKey), !phrase.isEmpty());
    // A phrase written into the settings file by hand is now the store's.
    FSvcSettings->SetSettingValue(section, QString::fromLatin1(cXqvSymmetricCryptoPassPhraseKey), QString());
    FOwnPhrase = phrase;
    FOwnPhraseSource = OwnPhraseSource();
    FOwnPhraseLoaded = true;
  }

 private:
  struct TKeys {
    QByteArray Cipher;
    QByteArray Mac;
  };

  static void CheckAlgorithm(TXqvSymmetricEncryptionAlgorithm anAlgorithm) {
    if (anAlgorithm != seaAes256) throw EArgumentException(QStringLiteral("Unknown algorithm"));
  }

  static QString Base64Problem(QByteArray::Base64DecodingStatus aStatus) {
    switch (aStatus) {
      case QByteArray::Base64DecodingStatus::IllegalInputLength: return QStringLiteral("illegal input length");
      case QByteArray::Base64DecodingStatus::IllegalPadding: return QStringLiteral("illegal padding");
      default: return QStringLiteral("illegal character");
    }
  }

  static bool IsAscii(const QString& s) {
    for (QChar ch : s)
      if (ch.unicode() > 0x7F) return false;
    return true;
  }

  void Log(const QString& aText) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
  }
  void LogException(const QString& aTitle) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTitle);
  }

  QString Setting(const char* aKey, const QString& aDefault) {
    if (!FSvcSettings) return aDefault;
    const QString v = FSvcSettings->GetSettingValueAsString(QString::fromLatin1(cXqvSymmetricCryptoSection),
                                                            QString::fromLatin1(aKey), aDefault);
    return XqvTrimBlanksAndControls(v).isEmpty() ? aDefault : v;
  }

  // What the user's own phrase is read from: when it changes (another
  // load of the settings, an edited file), the phrase is read again.
  QStringList OwnPhraseSource() {
    if (!FSvcSettings) return {};
    const QString section = QString::fromLatin1(cXqvSymmetricCryptoSection);
    return {FSvcSettings->GetSettingValueAsString(section, QString::fromLatin1(cXqvSymmetricCryptoOwnPhraseSetKey),
                                                  QString()),
            FSvcSettings->GetSettingValueAsString(section, QString::fromLatin1(cXqvSymmetricCryptoOwnPhraseKey),
                                                  QString()),
            Setting(cXqvSymmetricCryptoPassPhraseKey, QString())};
  }

  // With FLock held. Raises when a phrase of the user's own is set but
  // cannot be read: the built-in one in its place would make values nobody
  // else of the team can read, and read none of theirs.
  QString LoadedOwnPhrase() {
    const QStringList source = OwnPhraseSource();
    if (FOwnPhraseLoaded && source == FOwnPhraseSource) return FOwnPhrase;
    QString phrase;
    const bool isSet = FSvcSettings && FSvcSettings->GetSettingValueAsBool(
                                           QString::fromLatin1(cXqvSymmetricCryptoSection),
                                           QString::fromLatin1(cXqvSymmetricCryptoOwnPhraseSetKey), false);
    if (isSet) {
      const std::shared_ptr<IXqvCliSecretStore> store =
          FContainer ? FContainer->TryResolve<IXqvCliSecretStore>() : nullptr;
      if (store) phrase = store->LoadSecret(OwnPhraseSecretName(), source.value(1));
      if (phrase.isEmpty())
        throw EXqvSymmetricCryptoFailure(XqvTr("The pass phrase of stored passwords cannot be read from the secret "
                                               "store."));
    } else {
      phrase = source.value(2);
    }
    FOwnPhrase = phrase;
    FOwnPhraseSource = source;
    FOwnPhraseLoaded = true;
    return phrase;
  }

  QString Password(const QString& aPassword) {
    const QString password = XqvTrimBlanksAndControls(aPassword);
    if (!password.isEmpty()) return password;
    std::lock_guard<std::recursive_mutex> lock(FLock);
    const QString own = LoadedOwnPhrase();
    return own.isEmpty() ? XqvSymmetricCryptoDefaultPassPhrase() : own;
  }

  QByteArray LegacyKey(const QString& aPassword) {
    const QByteArray pass = aPassword.toUtf8();
    const QByteArray salt = Setting(cXqvSymmetricCryptoSaltKey, XqvSymmetricCryptoDefaultSalt()).toUtf8();
    QByteArray key(cKeySize, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), static_cast<int>(pass.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                               cLegacyIterations, cKeySize, reinterpret_cast<unsigned char*>(key.data())) != 1)
      throw Exception(XqvOpenSslError("Key derivation failed"));
    return key;
  }

  // PBKDF2-HMAC-SHA256 of the pass phrase with the value's salt and the
  // salt setting; the cipher and check keys are HMACs of that. Derived keys
  // are kept for the values read again (a value has a salt of its own).
  TKeys DeriveKeys(const QByteArray& aPass, const QByteArray& aSalt) {
    const QByteArray salt = aSalt + Setting(cXqvSymmetricCryptoSaltKey, XqvSymmetricCryptoDefaultSalt()).toUtf8();
    QByteArray cacheKey = Hmac(salt, aPass);
    {
      std::lock_guard<std::recursive_mutex> lock(FLock);
      const auto it = FDerived.constFind(cacheKey);
      if (it != FDerived.constEnd()) return it.value();
    }
    QByteArray master(cKeySize, '\0');
    if (PKCS5_PBKDF2_HMAC(aPass.constData(), static_cast<int>(aPass.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          cIterations, EVP_sha256(), cKeySize, reinterpret_cast<unsigned char*>(master.data())) != 1)
      throw Exception(XqvOpenSslError("Key derivation failed"));
    const TKeys keys{Hmac(master, QByteArrayLiteral("cipher")), Hmac(master, QByteArrayLiteral("check"))};
    OPENSSL_cleanse(master.data(), size_t(master.size()));
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (FDerived.size() >= 256) FDerived.clear();
    FDerived.insert(cacheKey, keys);
    return keys;
  }

  static QByteArray Hmac(const QByteArray& aKey, const QByteArray& aData) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), aKey.constData(), static_cast<int>(aKey.size()),
              reinterpret_cast<const unsigned char*>(aData.constData()), size_t(aData.size()), out, &size))
      throw Exception(XqvOpenSslError("HMAC failed"));
    return QByteArray(reinterpret_cast<const char*>(out), int(size));
  }

  static QByteArray Tag(const QByteArray& aMacKey, const QByteArray& aBody) { return Hmac(aMacKey, cMarker + aBody); }

  // The plain bytes of a value of Encrypt's form; EConvertError when its
  // check fails (another pass phrase, or bytes changed).
  QByteArray Open(const QByteArray& aPass, const QByteArray& aValue) {
    if (aValue.size() < cSaltSize + cBlockSize + cBlockSize + cTagSize ||
        (aValue.size() - cSaltSize - cTagSize) % cBlockSize != 0)
      throw EConvertError(QStringLiteral("Too short"));
    const QByteArray salt = aValue.left(cSaltSize);
    const QByteArray body = aValue.left(aValue.size() - cTagSize);
    const QByteArray tag = aValue.right(cTagSize);
    const TKeys keys = DeriveKeys(aPass, salt);
    const QByteArray expected = Tag(keys.Mac, body);
    if (CRYPTO_memcmp(expected.constData(), tag.constData(), size_t(cTagSize)) != 0)
      throw EConvertError(QStringLiteral("Check failed"));
    return Cipher(keys.Cipher, aValue.mid(cSaltSize, cBlockSize), body.mid(cSaltSize + cBlockSize), false);
  }

  // AES-256-CBC with PKCS#7 padding. A padding that does not check on
  // deciphering raises EConvertError.
  static QByteArray Cipher(const QByteArray& aKey, const QByteArray& anIv, const QByteArray& aInput, bool doEncrypt) {
    TXqvOpenSslPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw Exception(XqvOpenSslError("Cipher context"));
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(aKey.constData()),
                          reinterpret_cast<const unsigned char*>(anIv.constData()), doEncrypt ? 1 : 0) != 1)
      throw Exception(XqvOpenSslError("Cipher set-up failed"));
    QByteArray out(aInput.size() + cBlockSize, '\0');
    int n1 = 0;
    int n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(aInput.constData()),
                         static_cast<int>(aInput.size())) != 1)
      throw Exception(XqvOpenSslError("Cipher failed"));
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
      ERR_clear_error();
      if (!doEncrypt) throw EConvertError(QStringLiteral("Invalid padding"));
      throw Exception(XqvOpenSslError("Cipher failed"));
    }
    out.truncate(n1 + n2);
    return out;
  }

  xqv::di::Container* FContainer = nullptr;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  // Recursive: reading the user's own phrase from the secret store deciphers
  // with the user's key through this service.
  std::recursive_mutex FLock;
  bool FOwnPhraseLoaded = false;
  QString FOwnPhrase;
  QStringList FOwnPhraseSource;
  QHash<QByteArray, TKeys> FDerived;
};

}  // namespace

// Shipped defaults: the same in every installation, since enciphered values
// travel with projects. They are settings, so an installation can move to
// values of its own (and then reads only what it enciphered itself).
QString XqvSymmetricCryptoDefaultPassPhrase() {
  return QStringLiteral("Lanterns5E18B50D4121B80E482EF9901FFD8767-F40509A30054C7701DFFD577849B09B4");
}

QString XqvSymmetricCryptoDefaultSalt() {
  return QStringLiteral("{03545946-A967-4C67-BD49-23F4B47B695E@E3762B8A-F761-4FAB-A07C-A611410A98F3}");
}

void RegisterServiceSymmetricCrypto(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceSymmetricCrypto, TXqvCliServiceSymmetricCrypto_OpenSSL>();
}
