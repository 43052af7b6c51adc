/*
 * Turns an office document into RTF by running an outside program in a temporary folder made for
 * that one run, then reading back the file it leaves there. A guard object owns the folder's
 * removal, so it must outlive every use of the folder. The list of converters is built anew at
 * each request, and the time-out is one value shared by all conversions and read just before each
 * run.
 */
#include "Xqv.Cli.Editor.OfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.ProcessExecution.h"
#include "Xqv.SysUtils.h"

namespace {
// An RTF file larger than this is not read.
constexpr qint64 kMaxRtfBytes = 256 * 1024 * 1024;

// Removes the conversion folder on every way out.
class TFolderGuard {
 public:
  TFolderGuard(std::shared_ptr<IXqvServiceFiles> aFiles, QString aPath)
      : FFiles(std::move(aFiles)), FPath(std::move(aPath)) {}
  ~TFolderGuard() {
    // The guard shares ownership of the files service, so the service is still there when the
    // folder has to go.
    if (FFiles) FFiles->DeleteDirectory(FPath, false);
    else QDir(FPath).removeRecursively();
  }
  TFolderGuard(const TFolderGuard&) = delete;
  TFolderGuard& operator=(const TFolderGuard&) = delete;

 private:
  std::shared_ptr<IXqvServiceFiles> FFiles;
  QString FPath;
};
}  // namespace

TXqvImportConverter::~TXqvImportConverter() = default;

TXqvLibreOfficeConverter::TXqvLibreOfficeConverter(QString aProgram) : FProgram(std::move(aProgram)) {}

QString TXqvLibreOfficeConverter::Filter() const {
  return QStringLiteral("*.odt;*.fodt;*.ott;*.doc;*.dot;*.wpd;*.wps;*.sxw;*.abw");
}

bool TXqvLibreOfficeConverter::ImportRTF(const QString& aFileName, QByteArray& aRtf) {
  // Cleared first, so that a false answer or an exception never leaves an earlier result behind.
  aRtf.clear();
  auto& c = xqv::di::GlobalContainer();
  auto files = c.TryResolve<IXqvServiceFiles>();
  auto process = c.TryResolve<IXqvServiceProcessExecution>();
  if (!files || !process) throw EInvalidOperation(QStringLiteral("The services to run a converter are missing"));
  const QString name = QUuid::createUuid().toString(QUuid::Id128).toUpper();
  QString folder = files->TempPath_GetVolatile(name);
  // Stands directly after the folder's creation: if the permission change below fails, the folder
  // is still removed.
  TFolderGuard guard(files, folder);
  if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    throw EInOutError(QStringLiteral("The conversion folder \"%1\" cannot be made private").arg(folder));
  // The paths below add their own slash.
  if (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  // An absolute path never reads as an option.
  const QString source = QFileInfo(aFileName).absoluteFilePath();
  // The profile is passed as a file URL, so a blank in the path has to appear as "%20".
  const QString profile = QUrl::fromLocalFile(folder + QStringLiteral("/profile")).toString(QUrl::FullyEncoded);
  const QStringList args{QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("rtf"),
                         QStringLiteral("--outdir"), folder, QStringLiteral("-env:UserInstallation=") + profile,
                         source};
  TXqvProcessExecutionOption options;
  options.TimeOut = XqvImportConverterTimeOut();
  process->SetOptions(options);
  QString output;
  const quint32 rc = process->RunProcess(folder, FProgram, args, output);
  if (rc == IXqvServiceProcessExecution::cExitCodeTimeOut)
    throw EXqvProcessExecutionException(
        QStringLiteral("LibreOffice did not convert \"%1\" within %2 ms").arg(aFileName).arg(options.TimeOut));
  // The result carries the source's name with only the last suffix replaced: "plan.v2.doc" gives
  // "plan.v2.rtf".
  QFile rtf(folder + QLatin1Char('/') + QFileInfo(source).completeBaseName() + QStringLiteral(".rtf"));
  // Apart from a time-out, the outcome is judged by this file and not by the exit code.
  if (!rtf.exists()) return false;
  if (rtf.size() > kMaxRtfBytes || !rtf.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("The converted file of \"%1\" cannot be read").arg(aFileName));
  aRtf = rtf.readAll();
  return !aRtf.isEmpty();
}

std::vector<std::unique_ptr<TXqvImportConverter>> XqvImportConverters() {
  std::vector<std::unique_ptr<TXqvImportConverter>> list;
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (!soffice.isEmpty()) list.push_back(std::make_unique<TXqvLibreOfficeConverter>(soffice));
  return list;
}

// Hands out a reference, so assigning to the call's result changes the limit for later
// conversions.
int& XqvImportConverterTimeOut() {
  static int timeOut = 120000;
  return timeOut;
}
