// Any Program.ini loads without a crash into the program settings, and the
// file they save reads back to the same values: a second save writes the
// same bytes.
#include <cstdlib>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Di.h"
#include "Xqv.Services.IniDocument.h"
#include "Xqv.Services.Settings.h"

namespace {
QTemporaryDir* gDir = nullptr;

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One program start and end: load at creation, save at destruction.
void StartAndEnd() {
  xqv::di::Container c;
  RegisterServiceSettings(c);
  RegisterOptionsSettings(c);
  c.Build();
  auto o = c.Resolve<IXqvCliOptionsSettings>();
  o->GetRecentProjects();
  o->GetShortCutFor(QStringLiteral("Help"));
  c.Clear();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDir = new QTemporaryDir;
  std::atexit([] { delete gDir; });  // the folder goes with the process
  qputenv("XDG_CONFIG_HOME", gDir->path().toUtf8());
  qputenv("HOME", gDir->path().toUtf8());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QString path = XqvCliProgramIniPath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QByteArray input(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(input);
  }
  // The document alone: a load, save, load and save ends on the same bytes.
  TXqvIniDocument doc;
  doc.Load(path);
  const QString copy = path + QStringLiteral(".copy");
  doc.Save(copy);
  TXqvIniDocument again;
  again.Load(copy);
  const QByteArray first = ReadAll(copy);
  again.Save(copy);
  if (ReadAll(copy) != first) std::abort();

  StartAndEnd();
  const QByteArray saved = ReadAll(path);
  StartAndEnd();
  if (ReadAll(path) != saved) std::abort();
  return 0;
}
