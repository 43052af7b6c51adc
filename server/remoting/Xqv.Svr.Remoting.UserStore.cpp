#include "Xqv.Svr.Remoting.UserStore.h"

#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

QByteArray TXqvSvrUserStore::Derive(const QString& aPassword, const QByteArray& aSalt, int aIterations) {
  const QByteArray pw = aPassword.toUtf8();
  QByteArray out(32, Qt::Uninitialized);
  if (PKCS5_PBKDF2_HMAC(pw.constData(), static_cast<int>(pw.size()),
                        reinterpret_cast<const unsigned char*>(aSalt.constData()), static_cast<int>(aSalt.size()),
                        aIterations, EVP_sha256(), static_cast<int>(out.size()),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    return {};
  return out;
}

void TXqvSvrUserStore::SetUser(const QString& aUserName, const QString& aPassword) {
  Entry e;
  e.Salt.resize(16);
  if (RAND_bytes(reinterpret_cast<unsigned char*>(e.Salt.data()), 16) != 1) return;
  e.Hash = Derive(aPassword, e.Salt, e.Iterations);
  if (e.Hash.isEmpty()) return;
  std::lock_guard<std::mutex> g(FLock);
  FUsers.insert(aUserName.toLower(), e);
}

void TXqvSvrUserStore::RemoveUser(const QString& aUserName) {
  std::lock_guard<std::mutex> g(FLock);
  FUsers.remove(aUserName.toLower());
}

bool TXqvSvrUserStore::Verify(const QString& aUserName, const QString& aPassword) const {
  Entry e;
  {
    std::lock_guard<std::mutex> g(FLock);
    auto it = FUsers.constFind(aUserName.toLower());
    if (it == FUsers.constEnd()) return false;
    e = it.value();
  }
  const QByteArray h = Derive(aPassword, e.Salt, e.Iterations);
  return h.size() == e.Hash.size() && !h.isEmpty() && CRYPTO_memcmp(h.constData(), e.Hash.constData(), h.size()) == 0;
}

QStringList TXqvSvrUserStore::SaveLines() const {
  std::lock_guard<std::mutex> g(FLock);
  QStringList lines;
  for (auto it = FUsers.constBegin(); it != FUsers.constEnd(); ++it)
    lines.append(QStringLiteral("%1:%2:%3:%4")
                     .arg(it.key(), QString::fromLatin1(it->Salt.toHex()))
                     .arg(it->Iterations)
                     .arg(QString::fromLatin1(it->Hash.toHex())));
  return lines;
}

void TXqvSvrUserStore::LoadLines(const QStringList& aLines) {
  std::lock_guard<std::mutex> g(FLock);
  for (const QString& line : aLines) {
    const QStringList parts = line.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 4 || parts[0].isEmpty()) continue;
    bool ok = false;
    Entry e;
    e.Iterations = parts[2].toInt(&ok);
    e.Salt = QByteArray::fromHex(parts[1].toLatin1());
    e.Hash = QByteArray::fromHex(parts[3].toLatin1());
    if (!ok || e.Iterations < 1000 || e.Salt.size() < 8 || e.Hash.size() != 32) continue;
    FUsers.insert(parts[0].toLower(), e);
  }
}
