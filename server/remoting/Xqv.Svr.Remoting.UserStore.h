#pragma once
// The user names a network server accepts, with salted password hashes
// (PBKDF2-HMAC-SHA256). Empty unless configured; a password is never kept or
// logged in clear.
//
// The configuration is a file, "ServerUsers.conf" beside the settings file
// unless the server is given another path: one user per line,
// "name:salt:iterations:hash" with salt and hash in hexadecimal (a salt of
// at least 8 bytes, at least 1000 iterations, a 32-byte hash), the form
// SaveLines writes. Blank lines and lines starting with "#" are skipped.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

class IXqvSvrUserStore {
 public:
  virtual ~IXqvSvrUserStore() = default;
  virtual bool Verify(const QString& aUserName, const QString& aPassword) const = 0;
};

class TXqvSvrUserStore : public IXqvSvrUserStore {
 public:
  // Adds or replaces a user; the password is hashed with a new random salt.
  // Raises EArgumentException for a name that a line of the file could not
  // carry back: empty, holding ":" or a control character (a line break
  // would forge a line of its own), or with blanks at either end.
  void SetUser(const QString& aUserName, const QString& aPassword);
  void RemoveUser(const QString& aUserName);
  bool Verify(const QString& aUserName, const QString& aPassword) const override;
  int Count() const;
  // One line per user (see above).
  QStringList SaveLines() const;
  // Adds the users of the lines; returns the numbers (from 1) of the lines
  // it skipped because it could not read them.
  QList<int> LoadLines(const QStringList& aLines);
  static bool IsValidUserName(const QString& aUserName);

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

// "ServerUsers.conf" in the folder of the settings file.
QString XqvSvrDefaultUserStorePath();

// What reading a user file gave: the warnings (a line skipped, named by its
// number) and the error that made it refuse the whole file (empty when it
// was read).
struct TXqvSvrUserStoreLoadResult {
  QString Error;
  QStringList Warnings;
};

// Reads the user file into aStore. A file that does not exist, is no regular
// file, is a symbolic link, or that group or others may read or write is
// refused (it holds the password hashes, and whoever may write it may add a
// user), and so is a file over 1 MiB.
TXqvSvrUserStoreLoadResult XqvSvrLoadUserStoreFile(const QString& aPath, TXqvSvrUserStore& aStore);

// Reads a file that holds secrets: refused (the reason is returned; empty
// when it was read into aData) when it does not exist, is no regular file,
// is a symbolic link, group or others may read or write it, or it is larger
// than aMaxSize.
QString XqvSvrReadPrivateFile(const QString& aPath, qint64 aMaxSize, QByteArray& aData);
