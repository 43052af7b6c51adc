#pragma once
// The user names a network server accepts, with salted password hashes
// (PBKDF2-HMAC-SHA256). Empty unless configured; a password is never kept or
// logged in clear.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>

class IXqvSvrUserStore {
 public:
  virtual ~IXqvSvrUserStore() = default;
  virtual bool Verify(const QString& aUserName, const QString& aPassword) const = 0;
};

class TXqvSvrUserStore : public IXqvSvrUserStore {
 public:
  // Adds or replaces a user; the password is hashed with a new random salt.
  void SetUser(const QString& aUserName, const QString& aPassword);
  void RemoveUser(const QString& aUserName);
  bool Verify(const QString& aUserName, const QString& aPassword) const override;
  // One line per user: name, salt, iterations and hash, separated by ":"
  // (salt and hash in hex); LoadLines skips lines it cannot read.
  QStringList SaveLines() const;
  void LoadLines(const QStringList& aLines);

  static constexpr int kIterations = 100000;

 private:
  struct Entry {
    QByteArray Salt;
    int Iterations = kIterations;
    QByteArray Hash;
  };
  static QByteArray Derive(const QString& aPassword, const QByteArray& aSalt, int aIterations);
  mutable std::mutex FLock;
  QHash<QString, Entry> FUsers;  // lower-case user name
};
