#pragma once
// The symmetric-crypto service on OpenSSL: key from PBKDF2-HMAC-SHA1 (2048
// iterations, 32 bytes), AES-256-CBC with PKCS#7 padding and a zero vector,
// Base64 text. The default pass phrase and the salt are program settings
// (see Xqv.Cli.Services.SymmetricCrypto.h) read through the settings service
// when one is registered; their shipped defaults apply otherwise and when a
// setting is blank.
#include "Xqv.Di.h"

class QString;

// Registers TXqvCliServiceSymmetricCrypto_OpenSSL as the singleton for
// IXqvCliServiceSymmetricCrypto.
void RegisterServiceSymmetricCrypto(xqv::di::Container& aContainer);

// The shipped defaults of the two settings.
QString XqvSymmetricCryptoDefaultPassPhrase();
QString XqvSymmetricCryptoDefaultSalt();
