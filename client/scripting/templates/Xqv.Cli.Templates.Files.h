#pragma once
// The file rules shared by the template models. Templates come from outside
// (downloaded, shared, copied), so every read is bounded and every listing
// stays inside the folder: linked folders are never entered.
#include <QByteArray>
#include <QFileInfoList>
#include <QString>

class IXqvServiceFiles;

// The most a template's text or content file may hold.
constexpr qint64 XqvTemplateFileMaxBytes = 64 * 1024 * 1024;

// The whole file; raises EInOutError when it cannot be read or is larger
// than XqvTemplateFileMaxBytes.
QByteArray XqvTemplateReadFile(const QString& aPath);
// The file as text (XqvDecodeTextDetect: byte-order mark, else UTF-8 when
// valid, else Windows-1252).
QString XqvTemplateReadTextFile(const QString& aPath);
// Replaces the file as a whole (a failed write leaves the old file); raises
// EInOutError.
void XqvTemplateWriteFile(const QString& aPath, const QByteArray& aBytes);
// UTF-8 without a byte-order mark.
void XqvTemplateWriteTextFile(const QString& aPath, const QString& aText);

// The entries of a folder (hidden ones included), in name order with letter
// case ignored, so that every machine lists a template the same way.
QFileInfoList XqvTemplateFolderEntries(const QString& aFolder);
// A folder that is no link: the only kind a walk enters.
bool XqvTemplateIsRealFolder(const QFileInfo& anEntry);

// Refuses (EInOutError) a file name that would leave its folder: empty, ".",
// "..", or holding "/" or a NUL character.
void XqvTemplateCheckFileName(const QString& aName, const QString& aWhat);
// Deletes a file, a link or a folder with everything in it through the files
// service; raises EInOutError when the service is missing or the entry stays.
void XqvTemplateDeleteEntry(IXqvServiceFiles* aFiles, const QString& aPath);

// aFolder with exactly one trailing "/".
QString XqvTemplateWithSlash(const QString& aFolder);
