#pragma once
// Where the program keeps secrets of the user (the AI token): the desktop's
// secret store where there is one, else text enciphered with a key of the
// user's own. The settings keep only what StoreSecret returns. The client
// program registers an implementation; without one the secrets stay in the
// settings as the symmetric-crypto service enciphers them.
#include <QString>

class IXqvCliSecretStore {
 public:
  virtual ~IXqvCliSecretStore() = default;
  // Keeps aValue under aName (an empty value removes it) and returns the
  // text the settings keep in its place: empty when the desktop store holds
  // the secret, else the secret enciphered with the user's key. Raises when
  // it can be kept nowhere.
  virtual QString StoreSecret(const QString& aName, const QString& aValue) = 0;
  // The secret kept under aName, given the text StoreSecret returned for
  // it; empty when there is none or it cannot be read.
  virtual QString LoadSecret(const QString& aName, const QString& aSettingsText) = 0;
  // Whether a settings text is one of StoreSecret's (an empty text is); any
  // other text was stored before the store existed.
  virtual bool IsStoreText(const QString& aSettingsText) = 0;
};
