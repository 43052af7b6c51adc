#include "Xqv.Cli.Templates.Files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"

QByteArray XqvTemplateReadFile(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly))
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aPath, f.errorString()));
  // Read in pieces up to the bound: a file that grows while it is read, or
  // a device that reports no size, is refused instead of filling the memory.
  QByteArray bytes;
  for (;;) {
    const QByteArray piece = f.read(1024 * 1024);
    if (piece.isEmpty()) break;
    bytes += piece;
    if (bytes.size() > XqvTemplateFileMaxBytes)
      throw EInOutError(QStringLiteral("The file \"%1\" is too large (more than %2 bytes)").arg(aPath).arg(XqvTemplateFileMaxBytes));
  }
  if (f.error() != QFileDevice::NoError)
    throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aPath, f.errorString()));
  // A piece is read into room for the whole bound; a template's streams stay
  // loaded for the whole build, so they keep only what they hold.
  bytes.squeeze();
  return bytes;
}

QString XqvTemplateReadTextFile(const QString& aPath) { return XqvDecodeTextDetect(XqvTemplateReadFile(aPath)); }

void XqvTemplateWriteFile(const QString& aPath, const QByteArray& aBytes) {
  if (QFileInfo(aPath).isDir())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(aPath));
  QSaveFile f(aPath);
  if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size() || !f.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(aPath, f.errorString()));
}

void XqvTemplateWriteTextFile(const QString& aPath, const QString& aText) { XqvTemplateWriteFile(aPath, aText.toUtf8()); }

QFileInfoList XqvTemplateFolderEntries(const QString& aFolder) {
  return QDir(aFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name | QDir::IgnoreCase);
}

bool XqvTemplateIsRealFolder(const QFileInfo& anEntry) { return anEntry.isDir() && !anEntry.isSymLink(); }

void XqvTemplateCheckFileName(const QString& aName, const QString& aWhat) {
  if (aName.isEmpty() || aName == QLatin1String(".") || aName == QLatin1String("..") ||
      aName.contains(QLatin1Char('/')) || aName.contains(QChar(0)))
    throw EInOutError(QStringLiteral("Invalid %1 file name \"%2\"").arg(aWhat, aName));
}

void XqvTemplateDeleteEntry(IXqvServiceFiles* aFiles, const QString& aPath) {
  if (!aFiles) throw EInvalidOperation(QStringLiteral("Cannot delete \"%1\": no files service").arg(aPath));
  if (!aFiles->DeleteFileOrDirectory(aPath, false) || QFileInfo(aPath).exists() || QFileInfo(aPath).isSymLink())
    throw EInOutError(QStringLiteral("Cannot delete \"%1\"").arg(aPath));
}

QString XqvTemplateWithSlash(const QString& aFolder) {
  QString r = aFolder;
  while (r.size() > 1 && r.endsWith(QLatin1Char('/'))) r.chop(1);
  return r.endsWith(QLatin1Char('/')) ? r : r + QLatin1Char('/');
}
