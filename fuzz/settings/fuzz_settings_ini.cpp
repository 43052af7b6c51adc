// Any settings file loads without a crash, and what a load keeps survives a
// save and a second load exactly: the second save writes the same bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "Xqv.Services.Settings.h"

namespace {
QTemporaryDir* gDir = nullptr;
const QString kKeyPath = QStringLiteral("Software\\Fuzz\\Settings");

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<IXqvServiceSettings> NewStore(xqv::di::Container& c) {
  RegisterServiceSettings(c);
  return c.Resolve<IXqvServiceSettings>();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = new QTemporaryDir;
  std::atexit([] { delete gDir; });  // the folder goes with the process
  qputenv("XDG_CONFIG_HOME", gDir->path().toUtf8());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QString path = XqvSettingsFilePath(kKeyPath);
  QDir().mkpath(QFileInfo(path).absolutePath());
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(aData), static_cast<qint64>(aSize));
  }
  xqv::di::Container c1, c2;
  auto first = NewStore(c1);
  first->LoadSettingsFromRegistry(kKeyPath);
  first->SaveSettingsToRegistry(kKeyPath);
  const QByteArray once = ReadAll(path);
  auto second = NewStore(c2);
  second->LoadSettingsFromRegistry(kKeyPath);
  second->SaveSettingsToRegistry(kKeyPath);
  if (ReadAll(path) != once) std::abort();
  return 0;
}
