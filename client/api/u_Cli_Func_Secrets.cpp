#include "u_Cli_Func_Secrets.h"

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Settings.h"  // XqvTrimBlanksAndControls
#include "Xqv.SysUtils.h"

TXqvSecrets* XqvSecrets = nullptr;

namespace {

// Resolved at every call: the service may be registered after the data
// connection made its function objects.
IXqvCliServiceSymmetricCrypto& Crypto() {
  return *xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>();
}

// The stored form of a key: deterministic, so the same key always finds the
// same row (values get a salt and vector of their own).
QString StoredKey(const QString& aKey) { return Crypto().EncryptLookupKey(aKey, QString(), seaAes256); }

IAdvancedSecrets& Typed(const TXqvMemDataTable& aTable) {
  if (IAdvancedSecrets* typed = XqvAdvanced<IAdvancedSecrets>(aTable)) return *typed;
  static TBizSecretsClientRules plain;  // a table without the client rules
  return plain;
}

// Base64 tells letter cases apart: the stored key is compared exactly.
bool LocateKey(TXqvMemDataTable& aTable, const QString& aStoredKey) {
  aTable.SetFiltered(false);
  return !aStoredKey.isEmpty() && aTable.Locate(QStringLiteral("key"), {aStoredKey});
}

}  // namespace

void TXqvSecrets::SetSecret(const QString& aKey, const QString& aValue, const QString& aPassword) {
  if (XqvTrimBlanksAndControls(aKey).isEmpty()) return;
  try {
    const QString key = StoredKey(aKey);
    const QString value = Crypto().Encrypt(aValue, aPassword, seaAes256);
    // The service answers the empty text when it fails (and logs why): an
    // entry without a findable key or a readable value is not stored.
    if (key.isEmpty() || value.isEmpty()) throw Exception(XqvTr("The secret could not be enciphered."));
    TXqvFuncStateGuard guard(*this);
    if (!guard.Saved()) return;
    TXqvMemDataTable& t = *FDataTable;
    if (LocateKey(t, key)) {
      t.Edit();
    } else {
      t.Append();
      try {
        Typed(t).Set_key(t, key);
      } catch (...) {
        t.Cancel();
        throw;
      }
    }
    XqvPostOrCancel(t, [&] { Typed(t).Set_value(t, value); });
  } catch (...) {
    LogFailure(QStringLiteral("TXqvSecrets.SetSecret(\"%s\", VALUE, PASSWORD)"), {aKey});
    throw;
  }
}

QString TXqvSecrets::GetSecret(const QString& aKey, const QString& aPassword) {
  if (XqvTrimBlanksAndControls(aKey).isEmpty()) return {};
  try {
    const QString key = StoredKey(aKey);
    QString stored;
    {
      TXqvFuncStateGuard guard(*this);
      if (!guard.Saved() || !LocateKey(*FDataTable, key)) return {};
      stored = Typed(*FDataTable).Get_value(*FDataTable);
    }
    return Crypto().Decrypt(stored, aPassword, seaAes256);
  } catch (...) {
    LogFailure(QStringLiteral("TXqvSecrets.GetSecret(\"%s\", PASSWORD)"), {aKey});
    throw;
  }
}

void TXqvSecrets::DeleteSecret(const QString& aKey) {
  if (XqvTrimBlanksAndControls(aKey).isEmpty()) return;
  try {
    const QString key = StoredKey(aKey);
    TXqvFuncStateGuard guard(*this);
    if (guard.Saved() && LocateKey(*FDataTable, key)) FDataTable->Delete();
  } catch (...) {
    LogFailure(QStringLiteral("TXqvSecrets.DeleteSecret(\"%s\")"), {aKey});
    throw;
  }
}
