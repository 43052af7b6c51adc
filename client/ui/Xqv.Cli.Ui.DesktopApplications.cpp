/*
 * Finds the installed applications that can open a file, and starts programs. A lookup reads the
 * desktop entries and caches into a temporary index, applies the association lists on top and
 * returns copies, so nothing is kept between calls and changes on disk show up in the next one. To
 * start an application, its Exec value is first split into an argument list, which then goes to
 * the detached start with the program as its first element. Qt Assistant is located by folder and
 * started through the same function.
 */
#include "Xqv.Cli.Ui.DesktopApplications.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

#include "Xqv.SysUtils.h"

namespace {

// One group of a desktop-entry style file: key -> raw value.
using TGroup = QHash<QString, QString>;

// The groups of a key file ("[Group]" headers, "key=value" lines, "#"
// comments); unreadable files give nothing.
QHash<QString, TGroup> ReadKeyFile(const QString& aPath) {
  QHash<QString, TGroup> groups;
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) return groups;
  QString group;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      group = line.mid(1, line.size() - 2);
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips lines without "=", lines with an empty key and keys before the first group header.
    if (eq <= 0 || group.isEmpty()) continue;
    TGroup& g = groups[group];
    const QString key = line.left(eq).trimmed();
    // The first occurrence of a key in a group wins, also when the group's header is repeated.
    // Only the first "=" separates, so "Exec=env A=1 app" has the value "env A=1 app".
    if (!g.contains(key)) g.insert(key, line.mid(eq + 1).trimmed());
  }
  return groups;
}

// The string escapes of a desktop-entry value: \s \n \t \r \\.
QString Unescape(const QString& aValue) {
  QString out;
  out.reserve(aValue.size());
  for (qsizetype i = 0; i < aValue.size(); ++i) {
    const QChar c = aValue[i];
    if (c != QLatin1Char('\\') || i + 1 >= aValue.size()) {
      out += c;
      continue;
    }
    const QChar n = aValue[++i];
    if (n == QLatin1Char('s')) out += QLatin1Char(' ');
    else if (n == QLatin1Char('n')) out += QLatin1Char('\n');
    else if (n == QLatin1Char('t')) out += QLatin1Char('\t');
    else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
    else if (n == QLatin1Char('\\')) out += QLatin1Char('\\');
    else {
      // An unknown escape keeps its backslash, because the Exec quoting needs it later: \" passes
      // through unchanged, and \\$ becomes \$, which XqvSplitDesktopExec reduces to $ inside
      // quotes.
      out += c;
      out += n;
    }
  }
  return out;
}

QStringList SplitList(const QString& aValue) {
  QStringList items;
  // Lists usually end with a semicolon, which must not produce an empty last item.
  for (const QString& item : aValue.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString t = item.trimmed();
    if (!t.isEmpty()) items << t;
  }
  return items;
}

// The value of a localised key: key[lang_COUNTRY], key[lang], key.
QString Localised(const TGroup& aGroup, const QString& aKey) {
  const QString locale = QLocale().name();  // "de_DE"
  const QString lang = locale.section(QLatin1Char('_'), 0, 0);
  const QStringList keys{aKey + QLatin1Char('[') + locale + QLatin1Char(']'),
                         aKey + QLatin1Char('[') + lang + QLatin1Char(']'), aKey};
  for (const QString& k : keys) {
    const auto it = aGroup.constFind(k);
    if (it != aGroup.constEnd()) return Unescape(it.value());
  }
  return {};
}

bool IsTrue(const TGroup& aGroup, const char* aKey) {
  return aGroup.value(QLatin1String(aKey)).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The "applications" folders, the user's first.
QStringList ApplicationFolders() {
  QStringList folders;
  for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    folders << QDir::cleanPath(d + QStringLiteral("/applications"));
  folders.removeDuplicates();
  return folders;
}

// The lowercased names of the current desktop (XDG_CURRENT_DESKTOP).
QStringList CurrentDesktops() {
  QStringList names;
  for (const QString& n : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    names << n.toLower();
  return names;
}

// The mimeapps.list files in precedence order.
QStringList MimeAppsLists() {
  QStringList lists;
  const QStringList desktops = CurrentDesktops();
  auto add = [&](const QString& aFolder) {
    // In each folder the lists of the current desktop come before the general one: "ubuntu:GNOME"
    // gives ubuntu-mimeapps.list, gnome-mimeapps.list, then mimeapps.list.
    for (const QString& d : desktops) lists << aFolder + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
    lists << aFolder + QStringLiteral("/mimeapps.list");
  };
  for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) add(d);
  for (const QString& d : ApplicationFolders()) add(d);
  lists.removeDuplicates();
  return lists;
}

// Every desktop entry below the application folders, by id; the first
// folder that has an id wins (a hidden entry there hides the id).
class TEntries {
 public:
  TEntries() {
    for (const QString& folder : ApplicationFolders()) {
      QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        QString id = QDir(folder).relativeFilePath(path);
        // The id is the path below the folder with dashes for slashes, the form the lists use:
        // "kde/edit.desktop" becomes "kde-edit.desktop".
        id.replace(QLatin1Char('/'), QLatin1Char('-'));
        // Unusable entries are stored too, so that they block the same id in later folders; Find
        // filters them out.
        if (FById.contains(id)) continue;
        FById.insert(id, Read(id, path));
      }
      const QString cache = folder + QStringLiteral("/mimeinfo.cache");
      // A missing cache file gives an empty group, and the folder then contributes only its
      // entries' own MimeType keys.
      const TGroup group = ReadKeyFile(cache).value(QStringLiteral("MIME Cache"));
      for (auto i = group.constBegin(); i != group.constEnd(); ++i)
        for (const QString& id : SplitList(i.value())) FCached[i.key()] << id;
    }
  }
  // Null when the id has no usable entry.
  const TXqvDesktopApplication* Find(const QString& aId) const {
    // The pointer refers into FById, which does not change after construction, so it stays valid
    // as long as this object lives.
    const auto it = FById.constFind(aId);
    return it != FById.constEnd() && it->Usable ? &it->App : nullptr;
  }
  // The ids of the entries that name the type (cache and MimeType keys).
  QStringList Handling(const QString& aMimeType) const {
    // Cached ids come first, in folder order. They may name entries that do not exist or are
    // unusable, so callers must pass them through Find.
    QStringList ids = FCached.value(aMimeType);
    QStringList own;
    for (auto it = FById.constBegin(); it != FById.constEnd(); ++it)
      if (it->MimeTypes.contains(aMimeType)) own << it.key();
    // QHash has no fixed iteration order; sorting keeps the result the same from run to run.
    std::sort(own.begin(), own.end());
    ids << own;
    ids.removeDuplicates();
    return ids;
  }

 private:
  struct TEntry {
    TXqvDesktopApplication App;
    QStringList MimeTypes;
    bool Usable = false;
  };
  static TEntry Read(const QString& aId, const QString& aPath) {
    TEntry e;
    const TGroup g = ReadKeyFile(aPath).value(QStringLiteral("Desktop Entry"));
    e.App.Id = aId;
    e.App.FilePath = aPath;
    e.App.Name = Localised(g, QStringLiteral("Name"));
    e.App.Icon = Unescape(g.value(QStringLiteral("Icon")));
    e.App.Exec = Unescape(g.value(QStringLiteral("Exec")));
    e.MimeTypes = SplitList(g.value(QStringLiteral("MimeType")));
    const QString tryExec = Unescape(g.value(QStringLiteral("TryExec")));
    // TryExec may be a bare name, searched in PATH, or an absolute path, which must be executable.
    // An empty one sets no condition.
    e.Usable = g.value(QStringLiteral("Type")) == QLatin1String("Application") && !e.App.Exec.isEmpty() &&
               !IsTrue(g, "Hidden") && !IsTrue(g, "Terminal") &&
               (tryExec.isEmpty() || !QStandardPaths::findExecutable(tryExec).isEmpty() ||
                (tryExec.startsWith(QLatin1Char('/')) && QFileInfo(tryExec).isExecutable()));
    // Falls back to the id so that a chooser has something to display.
    if (e.App.Name.isEmpty()) e.App.Name = aId;
    return e;
  }
  QHash<QString, TEntry> FById;
  QHash<QString, QStringList> FCached;
};

}  // namespace

QList<TXqvDesktopApplication> XqvDesktopApplicationsForMimeType(const QString& aMimeType) {
  // Built anew for each lookup; the pointers from Find are used only within this call.
  const TEntries entries;
  QStringList types{aMimeType};
  const QMimeType mime = QMimeDatabase().mimeTypeForName(aMimeType);
  if (mime.isValid()) {
    if (mime.name() != aMimeType) types << mime.name();  // an alias's own name
    // Ancestors follow the type itself, so more specific handlers are listed first. A name the
    // MIME database does not know is looked up just as given.
    types << mime.allAncestors();
  }
  types.removeDuplicates();

  // The associations of the lists, in precedence order: a removal hides
  // what lists of lower precedence and the entries themselves add.
  QStringList defaults;
  QHash<QString, QStringList> added;
  QHash<QString, QSet<QString>> removed;
  for (const QString& list : MimeAppsLists()) {
    const auto groups = ReadKeyFile(list);
    for (const QString& type : types) {
      // Removals are read before the additions of the same list, so an id in both is not added. A
      // removal does not undo an addition from an earlier list, which has precedence, and it
      // counts only for the type it is given for.
      for (const QString& id : SplitList(groups.value(QStringLiteral("Removed Associations")).value(type)))
        removed[type].insert(id);
      for (const QString& id : SplitList(groups.value(QStringLiteral("Added Associations")).value(type)))
        if (!removed[type].contains(id)) added[type] << id;
      // Only the requested type's defaults count; a default of a parent type gets no place at the
      // front.
      if (type == types.first())
        defaults << SplitList(groups.value(QStringLiteral("Default Applications")).value(type));
    }
  }

  QList<TXqvDesktopApplication> apps;
  QSet<QString> listed;
  // Adds an application once, at its earliest position, and passes over ids without a usable
  // entry. The id is marked as listed only when it was really added.
  auto take = [&](const QString& aId) {
    if (listed.contains(aId)) return;
    if (const TXqvDesktopApplication* app = entries.Find(aId)) {
      listed.insert(aId);
      apps << *app;
    }
  };
  // Only the first default with a usable entry is put in front; later ones appear where their
  // associations place them.
  for (const QString& id : defaults) {
    if (entries.Find(id)) {
      take(id);
      break;
    }
  }
  // Finishes one type completely, additions before entries, before it goes on to the next
  // ancestor.
  for (const QString& type : types) {
    for (const QString& id : added.value(type)) take(id);
    for (const QString& id : entries.Handling(type))
      if (!removed.value(type).contains(id)) take(id);
  }
  return apps;
}

QList<TXqvDesktopApplication> XqvDesktopApplicationsForFile(const QString& aFilePath) {
  // For a file it cannot identify Qt reports application/octet-stream, so there is still a type
  // name to look up.
  return XqvDesktopApplicationsForMimeType(QMimeDatabase().mimeTypeForFile(aFilePath).name());
}

// Works in two passes, quoting first and field codes second, so that blanks or quotes in the path
// cannot split it. With "/tmp/a b.txt", the line viewer --open=%f %i gives two elements: "viewer"
// and "--open=/tmp/a b.txt".
bool XqvSplitDesktopExec(const QString& aExec, const QString& aFilePath, QStringList& aCommand, QString& aError) {
  // First the quoting: a list of arguments.
  QStringList args;
  QString current;
  // Kept apart from current being empty, so that a pair of quotes with nothing between them still
  // counts as an argument.
  bool inArg = false;
  bool inQuote = false;
  for (qsizetype i = 0; i < aExec.size(); ++i) {
    const QChar c = aExec[i];
    if (inQuote) {
      if (c == QLatin1Char('"')) {
        inQuote = false;
      } else if (c == QLatin1Char('\\') && i + 1 < aExec.size() &&
                 QStringLiteral("\"`$\\").contains(aExec[i + 1])) {
        // Only these four characters lose their backslash inside quotes; before any other
        // character it stays in the text as written.
        current += aExec[++i];
      } else {
        current += c;
      }
      continue;
    }
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      if (inArg) args << current;
      current.clear();
      inArg = false;
    } else if (c == QLatin1Char('"')) {
      inQuote = true;
      inArg = true;
    } else if (c == QLatin1Char('\\')) {
      if (i + 1 >= aExec.size()) {
        aError = XqvTr("The command line ends with a lone backslash.");
        return false;
      }
      current += aExec[++i];
      inArg = true;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inQuote) {
    aError = XqvTr("The command line has a quote that is not closed.");
    return false;
  }
  // The last argument has no blank after it to end it, so it is added here.
  if (inArg) args << current;

  // Then the field codes.
  QStringList command;
  bool fileGiven = false;
  for (const QString& arg : args) {
    QString out;
    bool hadCode = false;
    for (qsizetype i = 0; i < arg.size(); ++i) {
      if (arg[i] != QLatin1Char('%')) {
        out += arg[i];
        continue;
      }
      if (i + 1 >= arg.size()) {
        // A lone "%" at the end of an argument is treated like a code without a value, and the
        // argument is dropped.
        hadCode = true;
        break;
      }
      const QChar code = arg[++i];
      if (code == QLatin1Char('%')) {
        out += QLatin1Char('%');
      } else if (QStringLiteral("fFuU").contains(code)) {
        // The path joins any text around the code, and each file code in the line receives it.
        out += aFilePath;
        fileGiven = true;
      } else {
        hadCode = true;
      }
    }
    // An argument made for a code that has no value here (an icon, a
    // name) would be an option without its value: it goes.
    if (hadCode) continue;
    command << out;
  }
  // Reached for a blank line, and also when every argument was dropped, as with a line of just
  // "%i".
  if (command.isEmpty()) {
    aError = XqvTr("The command line names no program.");
    return false;
  }
  // A line such as "editor --new" would otherwise start the program without the file.
  if (!fileGiven) command << aFilePath;
  // Assigned only after the checks, so aCommand keeps its old content on failure.
  aCommand = command;
  return true;
}

bool XqvStartDetached(const QStringList& aCommand, QString& aError) {
  if (aCommand.isEmpty() || aCommand.first().isEmpty()) {
    aError = XqvTr("No program is given.");
    return false;
  }
  QString program = aCommand.first();
  // A bare name is resolved here, which lets a missing program be reported by name instead of as a
  // failed start.
  if (!program.contains(QLatin1Char('/'))) {
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
      aError = Format(XqvTr("The program \"%s\" is not found."), {program});
      return false;
    }
    program = found;
  } else if (!QFileInfo(program).isFile() || !QFileInfo(program).isExecutable()) {
    aError = Format(XqvTr("\"%s\" is no program that can be started."), {program});
    return false;
  }
  // The detached program does not depend on this object, which is destroyed on return while the
  // program goes on running.
  QProcess process;
  process.setProgram(program);
  process.setArguments(aCommand.mid(1));
  // Gives the program an empty standard input, so that it does not read from the terminal this
  // process was started in.
  process.setStandardInputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    aError = Format(XqvTr("The program \"%s\" cannot be started."), {program});
    return false;
  }
  return true;
}

QString XqvQtBinariesFolder() { return QLibraryInfo::path(QLibraryInfo::BinariesPath); }

QString XqvQtAssistantProgram(const QString& aQtHelpGeneratorPath, const QString& aQtBinariesFolder) {
  const auto programIn = [](const QString& aFolder) {
    // An empty folder must be refused, because QDir takes it as the current directory and a
    // program lying there would be found.
    if (aFolder.isEmpty()) return QString();
    const QFileInfo program(QDir(aFolder).filePath(QStringLiteral("assistant")));
    return program.isFile() && program.isExecutable() ? program.absoluteFilePath() : QString();
  };
  if (!aQtHelpGeneratorPath.isEmpty()) {
    const QFileInfo generator(aQtHelpGeneratorPath);
    // A folder is searched itself, a file by the folder it lies in: "/opt/qt/bin/qhelpgenerator"
    // leads to "/opt/qt/bin/assistant".
    const QString beside = programIn(generator.isDir() ? generator.absoluteFilePath() : generator.absolutePath());
    if (!beside.isEmpty()) return beside;
  }
  return programIn(aQtBinariesFolder);
}

bool XqvStartQtAssistant(const QString& aCollectionFile, const QString& aQtHelpGeneratorPath,
                         const QString& aQtBinariesFolder) {
  const QString program = XqvQtAssistantProgram(aQtHelpGeneratorPath, aQtBinariesFolder);
  QString error;
  // With no program found nothing is started. The found path is absolute, so the start skips the
  // PATH search; the error text is dropped and the caller learns only false.
  return !program.isEmpty() && XqvStartDetached({program, QStringLiteral("-collectionFile"), aCollectionFile}, error);
}
