// Deciphering any text never crashes or raises; enciphering any text and
// deciphering the result gives the text back.
#include <QString>

#include <cstdlib>

#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static xqv::di::Container* c = [] {
    auto* container = new xqv::di::Container;
    RegisterServiceSymmetricCrypto(*container);
    return container;
  }();
  static auto crypto = c->Resolve<IXqvCliServiceSymmetricCrypto>();
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
  crypto->Decrypt(text, QString(), seaAes256);
  if (!text.isEmpty()) {
    const QString cipher = crypto->Encrypt(text, QStringLiteral("pw"), seaAes256);
    if (crypto->Decrypt(cipher, QStringLiteral("pw"), seaAes256) != text) std::abort();
  }
  return 0;
}
