#pragma once
// For the fuzz targets that run a whole import of a help project written by
// the input: a small project held in memory (the client tables filled
// straight from rows, no server; payloads stay pending and are dropped
// between inputs), the folder the input unpacks into, and the checks every
// import must pass.
//
// The input is a list of files, each after a line "@@ NAME" (NAME relative
// to the project folder; "." and ".." segments are dropped), or a symbolic
// link "@@ NAME -> TARGET". In contents and link targets, %OUT% stands for
// the folder that holds the project folder, %IN% for the project folder.
//
// Beside the project folder lie files of every kind the importers read
// (pages, tables of contents, indexes, collections, presets, a picture),
// each carrying a mark no input can know: a project may name them by any
// path or link, but nothing of them may reach the project.
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace xqvfuzz {

// Once per process: the application, the services, the data connection.
void InitImportProject(int* aArgc, char*** aArgv);

// The input unpacked into a fresh project folder, and the project emptied
// (only the project topic, keyword and library root are left).
struct TUnpacked {
  QString Folder;      // the project folder, without a trailing "/"
  QStringList Files;   // the files written, full paths, in input order
  QString FileEndingWith(const QString& aSuffix) const;  // the first one
};
TUnpacked UnpackInput(const std::uint8_t* aData, std::size_t aSize);

// What the import made: every topic and keyword reaches its root, no more
// than aMaxItems of each, and no caption, text, keyword or library item
// holds anything of the files outside the project folder. Aborts otherwise.
void CheckProject(int aMaxItems);

// The messages shown since the last UnpackInput.
int ShownMessages();

}  // namespace xqvfuzz
