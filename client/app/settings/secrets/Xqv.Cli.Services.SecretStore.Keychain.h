#pragma once
// The secret store of the client program: the desktop's secret service
// (QtKeychain over the Secret Service, service name "Scrivane"). Where no
// secret service answers, secrets are enciphered with a random key of the
// user's own, kept in "Secrets.key" (mode 0600) beside the settings, never
// with the pass phrase every installation shares.
#include <QString>

#include "Xqv.Cli.Services.SecretStore.h"
#include "Xqv.Di.h"

// The settings text of a secret enciphered with the user's key begins so.
inline constexpr char XqvSecretStoreKeyPrefix[] = "xqvkey1:";

// The key file beside the settings.
QString XqvSecretStoreKeyPath();

// Registers the store as the singleton for IXqvCliSecretStore.
void RegisterServiceSecretStore(xqv::di::Container& aContainer);
