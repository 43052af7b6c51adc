#pragma once
// The desktop's applications for a file, read from the freedesktop.org
// desktop entries ("applications" below the XDG data folders), the
// mimeapps.list files of the XDG configuration and data folders and the
// mimeinfo.cache files, and started the way a desktop starts them: the
// entry's Exec line split into a program and its arguments by the
// desktop-entry quoting rules, the file put in place of its field code, the
// program started detached with that argument list (never through a shell).
#include <QList>
#include <QString>
#include <QStringList>

struct TXqvDesktopApplication {
  QString Id;        // the desktop-file id ("org.example.Editor.desktop")
  QString FilePath;  // the desktop entry file
  QString Name;      // in the user's language where the entry has it
  QString Icon;      // an icon name of the theme, or a file path
  QString Exec;      // the Exec value with its string escapes resolved
};

// The applications whose entries handle aMimeType: the default one first
// (mimeapps.list), then the added associations, then every other entry
// that names the type (mimeinfo.cache or the entry's MimeType key), then
// those of the type's parent types; removed associations, hidden entries,
// entries whose TryExec program is missing and entries that need a
// terminal are left out.
QList<TXqvDesktopApplication> XqvDesktopApplicationsForMimeType(const QString& aMimeType);
// The same for a file, typed by the shared MIME database (its name first).
QList<TXqvDesktopApplication> XqvDesktopApplicationsForFile(const QString& aFilePath);

// Splits an Exec value into the program and its arguments: blanks separate
// arguments outside double quotes; inside them a backslash keeps the next
// '"', '`', '$' or '\'. "%f", "%F", "%u" and "%U" become aFilePath (one
// argument), "%%" a percent sign, an argument
// with any other field code is dropped; without a file field code the
// path is added at the end. False, with aError, for a line that cannot be
// split (an open quote, a lone backslash at the end, no program).
bool XqvSplitDesktopExec(const QString& aExec, const QString& aFilePath, QStringList& aCommand, QString& aError);

// Starts aCommand (program, then arguments) detached; a program without a
// slash is looked up in PATH. False, with aError, when it cannot start.
bool XqvStartDetached(const QStringList& aCommand, QString& aError);

// Qt Assistant, the viewer of Qt Help collections: the program "assistant"
// beside the configured Qt Help compiler (aQtHelpGeneratorPath, the
// compiler's file or its folder), else in aQtBinariesFolder, where the Qt 6
// packages install their programs; empty when neither has it.
QString XqvQtBinariesFolder();
QString XqvQtAssistantProgram(const QString& aQtHelpGeneratorPath,
                              const QString& aQtBinariesFolder = XqvQtBinariesFolder());
// Starts that program on a collection file ("-collectionFile" and the path,
// two arguments); false when it is missing or does not start.
bool XqvStartQtAssistant(const QString& aCollectionFile, const QString& aQtHelpGeneratorPath,
                         const QString& aQtBinariesFolder = XqvQtBinariesFolder());
