// Any "template.info" loads into the HTML-based and the report template
// models without a crash, and what they save is stable: the saved file,
// loaded and saved again, gives the same bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_HtmlBasedTemplates.h"
#include "u_Cli_ReportsTemplates.h"

namespace {
QTemporaryDir* gDir = nullptr;

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(aBytes) != aBytes.size()) std::abort();
}

QString FreshFolder(const QString& aName) {
  const QString path = gDir->path() + QLatin1Char('/') + aName;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path + QStringLiteral("/template.info");
}

// Loads anInfo, saves it to a fresh copy, and the copy to another: both
// saves must write the same bytes.
template <class T>
void LoadSaveTwice(const QString& anInfo, const QByteArray& anInput) {
  const QString first = FreshFolder(QStringLiteral("first")), second = FreshFolder(QStringLiteral("second"));
  try {
    T model;
    model.LoadFromIniFile(anInfo);
    WriteAll(first, anInput);  // the report model saves only into an existing file
    model.SaveToIniFile(first);
    T again;
    again.LoadFromIniFile(first);
    WriteAll(second, ReadAll(first));
    again.SaveToIniFile(second);
  } catch (const Exception&) {
    std::abort();  // nothing here may fail: the folders are ours and writable
  }
  if (ReadAll(first) != ReadAll(second)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every run writes a dozen files, each flushed to disk on commit: a memory
  // file system keeps that from dominating the run.
  gDir = QDir(QStringLiteral("/dev/shm")).exists() ? new QTemporaryDir(QStringLiteral("/dev/shm/xqv-fuzz-XXXXXX"))
                                                   : new QTemporaryDir;
  xqv::di::Container& c = xqv::di::GlobalContainer();
  RegisterServiceFiles(c);
  RegisterServiceHTML(c);
  std::atexit([] { delete gDir; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  if (aSize > 256 * 1024) return 0;
  const QByteArray input(reinterpret_cast<const char*>(aData), static_cast<qsizetype>(aSize));
  const QString info = FreshFolder(QStringLiteral("input"));
  WriteAll(info, input);
  LoadSaveTwice<TXqvHtmlBasedTemplate>(info, input);
  LoadSaveTwice<TXqvReportTemplate>(info, input);
  return 0;
}
