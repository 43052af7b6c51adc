#pragma once
// Enciphering of short texts (stored passwords, access tokens, secrets) with
// a password. The operations never raise: a failure is written to the debug
// log and gives an empty text. With an empty (or blank) password the default
// pass phrase is used. Enciphering is deterministic: the same text, password
// and algorithm always give the same Base64 text, so enciphered keys can be
// looked up.
//
// The implementation lives with the generators (client/generators/crypto);
// core code reaches it through this interface and the container.
#include <QString>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"  // TXqvSymmetricEncryptionAlgorithm

class IXqvCliServiceSymmetricCrypto : public virtual IXqvCliService {
 public:
  virtual QString Decrypt(const QString& aStringValue, const QString& aPassword,
                          TXqvSymmetricEncryptionAlgorithm anAlgorithm) = 0;
  virtual QString Encrypt(const QString& aStringValue, const QString& aPassword,
                          TXqvSymmetricEncryptionAlgorithm anAlgorithm) = 0;
};

// Program settings of the service (section, keys). Their shipped defaults are
// fixed values that every installation shares, since texts enciphered by one
// installation are read by others that share a project.
inline constexpr const char* cXqvSymmetricCryptoSection = "SymmetricCrypto";
inline constexpr const char* cXqvSymmetricCryptoPassPhraseKey = "DefaultPassPhrase";
inline constexpr const char* cXqvSymmetricCryptoSaltKey = "KeyDerivationSalt";
