#pragma once
// Enciphering of short texts (stored passwords, access tokens, secrets) with
// a password. The operations never raise: a failure is written to the debug
// log and gives an empty text. With an empty (or blank) password the pass
// phrase of stored passwords is used: the user's own when one is set (a team
// sets the same one for the projects it shares), else the one built into the
// program, which protects nothing from anyone who has the program.
//
// Encrypt gives every value a random salt and vector of its own (kept with
// it) and a check of its bytes: equal texts give different results, and a
// wrong pass phrase or a changed value is told, never deciphered to garbage.
// Decrypt also reads the deterministic form earlier releases wrote.
// EncryptLookupKey is that deterministic form, for the names under which
// secrets are found again; never for a secret value.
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
  virtual QString EncryptLookupKey(const QString& aStringValue, const QString& aPassword,
                                   TXqvSymmetricEncryptionAlgorithm anAlgorithm) = 0;
  // The user's own pass phrase (empty while the built-in one is used); set
  // through the options dialog, kept in the desktop's secret store (or
  // enciphered with the user's key where there is none). Setting the empty
  // text goes back to the built-in phrase. SetOwnPassPhrase raises when the
  // phrase can be kept nowhere.
  virtual QString OwnPassPhrase() = 0;
  virtual void SetOwnPassPhrase(const QString& aPassPhrase) = 0;
};

// Program settings of the service (section, keys). Their shipped defaults are
// fixed values that every installation shares, since texts enciphered by one
// installation are read by others that share a project. "DefaultPassPhrase"
// (clear text, for installations set up by editing the file) is read when
// no phrase of the user's own is kept; "OwnPassPhrase" holds what the secret
// store returned for the user's own and "OwnPassPhraseSet" whether there is
// one.
inline constexpr const char* cXqvSymmetricCryptoSection = "SymmetricCrypto";
inline constexpr const char* cXqvSymmetricCryptoPassPhraseKey = "DefaultPassPhrase";
inline constexpr const char* cXqvSymmetricCryptoSaltKey = "KeyDerivationSalt";
inline constexpr const char* cXqvSymmetricCryptoOwnPhraseKey = "OwnPassPhrase";
inline constexpr const char* cXqvSymmetricCryptoOwnPhraseSetKey = "OwnPassPhraseSet";
