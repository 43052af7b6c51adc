#pragma once
// The symmetric-crypto service on OpenSSL. Encrypt writes "XQV2:" and the
// Base64 of a random salt (16 bytes), a random vector (16 bytes), the
// AES-256-CBC cipher text (PKCS#7 padding) and an HMAC-SHA256 of everything
// before it; the keys are HMACs of PBKDF2-HMAC-SHA256 (100000 iterations) of
// the pass phrase with the value's salt and the salt setting. Decrypt also
// reads the earlier form, which EncryptLookupKey still writes: key from
// PBKDF2-HMAC-SHA1 (2048 iterations, the salt setting), a zero vector, the
// Base64 of the cipher text. The default pass phrase and the salt are
// program settings (see Xqv.Cli.Services.SymmetricCrypto.h) read through the
// settings service when one is registered; their shipped defaults apply
// otherwise and when a setting is blank.
#include "Xqv.Di.h"

class QString;

// Registers TXqvCliServiceSymmetricCrypto_OpenSSL as the singleton for
// IXqvCliServiceSymmetricCrypto.
void RegisterServiceSymmetricCrypto(xqv::di::Container& aContainer);

// The shipped defaults of the two settings.
QString XqvSymmetricCryptoDefaultPassPhrase();
QString XqvSymmetricCryptoDefaultSalt();
