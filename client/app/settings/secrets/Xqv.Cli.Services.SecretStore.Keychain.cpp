#include "Xqv.Cli.Services.SecretStore.Keychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QRandomGenerator>
#include <QSaveFile>

#include <qt6keychain/keychain.h>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.SysUtils.h"

namespace {

const QString kService = QStringLiteral("Scrivane");

// How long a secret service may take to answer.
constexpr int kJobTimeoutMs = 20000;

// Whether a session bus answers (the secret service lives there); asked
// once, so a missing bus costs nothing afterwards.
bool HaveSessionBus() {
  static const bool connected = QDBusConnection::sessionBus().isConnected();
  return connected;
}

// Runs a keychain job to its end (the secret service answers over D-Bus).
bool RunJob(QKeychain::Job& aJob) {
  if (!HaveSessionBus()) return false;
  aJob.setAutoDelete(false);
  QEventLoop loop;
  // The job's signal is connected by its signature: the library is bound on
  // first use, and a connection to a member-function pointer would need its
  // meta-object (data) at start. The end of the job starts `done`, which
  // then tells it from the time-out.
  QTimer done;
  done.setSingleShot(true);
  done.setInterval(kJobTimeoutMs);
  QObject::connect(&aJob, SIGNAL(finished(QKeychain::Job*)), &done, SLOT(start()));
  QObject::connect(&aJob, SIGNAL(finished(QKeychain::Job*)), &loop, SLOT(quit()));
  QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
  aJob.start();
  if (!done.isActive()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return done.isActive() && aJob.error() == QKeychain::NoError;
}

class TXqvCliSecretStore : public IXqvCliSecretStore {
 public:
  QString StoreSecret(const QString& aName, const QString& aValue) override {
    if (aValue.isEmpty()) {
      QKeychain::DeletePasswordJob job(kService);
      job.setKey(aName);
      RunJob(job);  // nothing there is as good as deleted
      return QString();
    }
    QKeychain::WritePasswordJob job(kService);
    job.setKey(aName);
    job.setTextData(aValue);
    if (RunJob(job)) return QString();
    // No secret service: enciphered with the user's own key.
    const QString cipher = Crypto()->Encrypt(aValue, UserKey(true), seaAes256);
    if (cipher.isEmpty()) throw Exception(QStringLiteral("The secret \"%1\" could not be stored").arg(aName));
    return QLatin1String(XqvSecretStoreKeyPrefix) + cipher;
  }

  QString LoadSecret(const QString& aName, const QString& aSettingsText) override {
    if (aSettingsText.startsWith(QLatin1String(XqvSecretStoreKeyPrefix))) {
      const QString key = UserKey(false);
      if (key.isEmpty()) return QString();
      return Crypto()->Decrypt(aSettingsText.mid(qsizetype(strlen(XqvSecretStoreKeyPrefix))), key, seaAes256);
    }
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(aName);
    return RunJob(job) ? job.textData() : QString();
  }

  bool IsStoreText(const QString& aSettingsText) override {
    return aSettingsText.isEmpty() || aSettingsText.startsWith(QLatin1String(XqvSecretStoreKeyPrefix));
  }

 private:
  static std::shared_ptr<IXqvCliServiceSymmetricCrypto> Crypto() {
    return xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>();
  }

  // The user's key (64 hex digits), made on first need when doCreate.
  static QString UserKey(bool doCreate) {
    const QString path = XqvSecretStoreKeyPath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray key = file.readAll().trimmed();
      if (key.size() == 64) return QString::fromLatin1(key);
    }
    if (!doCreate) return QString();
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()),
                                         reinterpret_cast<quint32*>(raw.data() + raw.size()));
    const QByteArray key = raw.toHex();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(key) != key.size() ||
        !out.commit())
      throw EInOutError(QStringLiteral("\"%1\" could not be written").arg(path));
    return QString::fromLatin1(key);
  }
};

}  // namespace

QString XqvSecretStoreKeyPath() {
  return QFileInfo(XqvCliProgramIniPath()).absolutePath() + QStringLiteral("/Secrets.key");
}

void RegisterServiceSecretStore(xqv::di::Container& aContainer) {
  aContainer.RegisterFactory<IXqvCliSecretStore>(xqv::di::Lifetime::Singleton,
                                                 [] { return std::make_shared<TXqvCliSecretStore>(); });
}
