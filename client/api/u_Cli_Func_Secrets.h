#pragma once
// The project's store of values that must not lie in its tables as plain
// text (the passwords of a build's document encryption and signing, stored
// under the build id followed by "WordCryptPass", "PdfOwnerPass",
// "PdfUserPass", "PdfCertPass" or "SignCertPass"), over the client table
// "secrets".
//
// Both the key and the value are stored enciphered by the symmetric-crypto
// service of the container: the key with the empty password (the service's
// default pass phrase), which gives the same text for the same key every
// time so that the entry can be found again; the value with the caller's
// password. The key is enciphered exactly as passed: keys that differ by
// blanks are different entries. A key that is blank after trimming blanks
// and control characters stores, reads and deletes nothing. Traces show the
// key, never the value or the password.
#include <QString>

#include "u_Cli_Func_Base.h"

class TXqvSecrets : public TXqvFuncBase {
 public:
  using TXqvFuncBase::TXqvFuncBase;

  // An empty password selects the service's default pass phrase.
  void SetSecret(const QString& aKey, const QString& aValue, const QString& aPassword);
  // The empty text when there is no entry or it cannot be deciphered (a
  // wrong password among other reasons).
  QString GetSecret(const QString& aKey, const QString& aPassword);
  void DeleteSecret(const QString& aKey);
};

extern TXqvSecrets* XqvSecrets;
