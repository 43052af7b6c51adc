#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <memory>

#include <openssl/err.h>
#include <openssl/evp.h>

#include "Xqv.Cli.Services.DocumentSecurity.h"  // XqvOpenSslError
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {

constexpr int cIterations = 2048;
constexpr int cKeySize = 32;
constexpr int cBlockSize = 16;

class TXqvCliServiceSymmetricCrypto_OpenSSL : public TXqvCliService, public IXqvCliServiceSymmetricCrypto {
 public:
  QString ServiceName() const override { return TXqvCliService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override {
    FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
    FSvcSettings = aContainer.TryResolve<IXqvServiceSettings>();
  }

  QString Encrypt(const QString& aStringValue, const QString& aPassword,
                  TXqvSymmetricEncryptionAlgorithm anAlgorithm) override {
    try {
      const QByteArray key = DeriveKey(aPassword, anAlgorithm);
      const QByteArray cipher = Cipher(key, aStringValue.toUtf8(), true);
      return QString::fromLatin1(cipher.toBase64());
    } catch (...) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("Encryption problem"));
      return QString();
    }
  }

  QString Decrypt(const QString& aStringValue, const QString& aPassword,
                  TXqvSymmetricEncryptionAlgorithm anAlgorithm) override {
    try {
      const QByteArray key = DeriveKey(aPassword, anAlgorithm);
      const QString text64 = aStringValue.trimmed();
      const auto decoded = IsAscii(text64)
                               ? QByteArray::fromBase64Encoding(text64.toLatin1(), QByteArray::Base64Encoding |
                                                                                       QByteArray::AbortOnBase64DecodingErrors)
                               : QByteArray::FromBase64Result{{}, QByteArray::Base64DecodingStatus::IllegalCharacter};
      if (!decoded) {
        Log(QStringLiteral("Decryption problem: Invalid Base64 (%1)").arg(Base64Problem(decoded.decodingStatus)));
        return QString();
      }
      QByteArray plain;
      try {
        plain = Cipher(key, *decoded, false);
      } catch (const EConvertError&) {
        plain.clear();  // the padding did not check: wrong password or damaged text
      }
      // A wrong password whose padding happens to check gives bytes that are
      // rarely UTF-8; those are refused too rather than handed on as text.
      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString text = plain.isEmpty() ? QString() : QString(utf8(plain));
      if (plain.isEmpty() || utf8.hasError()) {
        Log(QStringLiteral("Decryption problem or Incorrect password"));
        return QString();
      }
      return text;
    } catch (...) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("Decryption problem or Incorrect password"));
      return QString();
    }
  }

 private:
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

  QString Setting(const char* aKey, const QString& aDefault) {
    if (!FSvcSettings) return aDefault;
    const QString v = FSvcSettings->GetSettingValueAsString(QString::fromLatin1(cXqvSymmetricCryptoSection),
                                                            QString::fromLatin1(aKey), aDefault);
    return XqvTrimBlanksAndControls(v).isEmpty() ? aDefault : v;
  }

  QByteArray DeriveKey(const QString& aPassword, TXqvSymmetricEncryptionAlgorithm anAlgorithm) {
    if (anAlgorithm != seaAes256) throw EArgumentException(QStringLiteral("Unknown algorithm"));
    QString password = XqvTrimBlanksAndControls(aPassword);
    if (password.isEmpty()) password = Setting(cXqvSymmetricCryptoPassPhraseKey, XqvSymmetricCryptoDefaultPassPhrase());
    const QByteArray pass = password.toUtf8();
    const QByteArray salt = Setting(cXqvSymmetricCryptoSaltKey, XqvSymmetricCryptoDefaultSalt()).toUtf8();
    QByteArray key(cKeySize, '\0');
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), static_cast<int>(pass.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                               cIterations, cKeySize, reinterpret_cast<unsigned char*>(key.data())) != 1)
      throw Exception(XqvOpenSslError("Key derivation failed"));
    return key;
  }

  // AES-256-CBC with PKCS#7 padding and a zero vector. A padding that does
  // not check on deciphering raises EConvertError.
  static QByteArray Cipher(const QByteArray& aKey, const QByteArray& aInput, bool doEncrypt) {
    TXqvOpenSslPtr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw Exception(XqvOpenSslError("Cipher context"));
    const unsigned char iv[cBlockSize] = {0};
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(aKey.constData()),
                          iv, doEncrypt ? 1 : 0) != 1)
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

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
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
