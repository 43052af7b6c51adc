// Drives the RoboHelp importers' rules for what a project file or topic
// page names, with arbitrary text: paths resolved against a folder, file
// keys, base names, links of a topic page turned into the program's link
// targets, the case-blind lookup of project files (over a fixed project
// folder with links into and out of it), and the title and index keywords
// of a page.
//
// The input's lines: the page the link is read from (relative to the
// project folder), the link target, the link's extras, then paths to look
// up. %IN% stands for the project folder, %OUT% for the folder holding it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzImportProject.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_ImporterRobohelpModern.h"

namespace {

// The lookups of an importer over a project folder of our own.
class TLookup : public TXqvImporterRobohelp {
 public:
  explicit TLookup(const QString& aRoot) : TXqvImporterRobohelp(QString()) { FProjectRootPath = aRoot + '/'; }
  bool ReadProjectFile() override { return true; }
  using TXqvImporterRobohelp::ProjectFile;
  using TXqvImporterRobohelp::ProjectFolder;
};

QTemporaryDir* Base = nullptr;
QString Root;
// The project's plain files (no links), as written.
QStringList Files;
TLookup* Lookup = nullptr;
QHash<QString, QString> FileToTopic;
QString CurrentTopic;

void Put(const QString& aName, const QByteArray& aBytes) {
  const QString path = Base->filePath(aName);
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::abort();
  f.write(aBytes);
}

bool Inside(const QString& aFound) {
  const QString root = QFileInfo(Root).canonicalFilePath();
  const QString found = QFileInfo(aFound).canonicalFilePath();
  return !found.isEmpty() && (found == root || found.startsWith(root + QLatin1Char('/')));
}

void CheckResolvedPath(const QString& aBase, const QString& aPath, bool doTrail) {
  QString resolved;
  try {
    resolved = TXqvImporterRobohelp::ResolvePath(aBase, aPath, doTrail);
  } catch (const EInOutError&) {
    if (!aPath.contains(QChar(0))) std::abort();
    return;
  }
  const QString trimmed = aPath.trimmed();
  const bool none = trimmed.isEmpty() || trimmed.compare(QLatin1String("undefined"), Qt::CaseInsensitive) == 0;
  if (resolved.isEmpty() != none) std::abort();
  if (none) return;
  if (!QDir::isAbsolutePath(resolved) || resolved.contains(QLatin1Char('\\'))) std::abort();
  if (doTrail != resolved.endsWith(QLatin1Char('/')) && resolved != QLatin1String("/")) std::abort();
  const QString bare = doTrail && resolved != QLatin1String("/") ? resolved.chopped(1) : resolved;
  if (QDir::cleanPath(bare) != bare) std::abort();
}

void CheckLookup(const QString& aPath) {
  const QString file = Lookup->ProjectFile(aPath);
  if (!file.isEmpty() && (!QFileInfo(file).isFile() || !Inside(file))) std::abort();
  const QString folder = Lookup->ProjectFolder(aPath);
  if (!folder.isEmpty() && (!QFileInfo(folder).isDir() || !Inside(folder) || !folder.endsWith(QLatin1Char('/'))))
    std::abort();
  // A project file named in any letter case below the folder is found (the
  // names of the fixed folder differ in more than case).
  if (!aPath.startsWith(Root + QLatin1Char('/'))) return;
  for (const QString& known : std::as_const(Files))
    if (QDir::cleanPath(aPath).compare(known, Qt::CaseInsensitive) == 0 &&
        QFileInfo(file).canonicalFilePath() != QFileInfo(known).canonicalFilePath())
      std::abort();
}

void CheckLink(const QString& aSourceKey, const QString& aTarget, const QString& anExtras) {
  const QString tag = TXqvImporterRobohelp::ResolveHyperlink(aSourceKey, FileToTopic, aTarget, anExtras);
  if (aTarget.isEmpty()) {
    if (!tag.isEmpty()) std::abort();
    return;
  }
  const TXqvHyperlinkInfo h = XqvEditorHelper->GetHyperlinkInfoFromString(tag);
  if (h.Kind == TXqvHyperlinkKind::xlkTopic) {
    if (h.Param1 != CurrentTopic && !FileToTopic.values().contains(h.Param1)) std::abort();
    if (h.Param2 != h.Param2.toLower()) std::abort();
  } else if (h.Kind == TXqvHyperlinkKind::xlkInternetMail) {
    if (h.Param1 != aTarget || h.Param2 != anExtras) std::abort();
  } else {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* aArgc, char*** aArgv) {
  xqvfuzz::InitImportProject(aArgc, aArgv);
  Base = new QTemporaryDir();
  if (!Base->isValid()) std::abort();
  std::atexit([] { delete Base; });  // the folder goes with the process
  Root = Base->filePath(QStringLiteral("rh"));
  for (const char* name : {"Content/Sub/Topic.htm", "Content/Other/Page Two.HTML", "Content/\xc3\xa4pfel.htm",
                           "toc/Main.toc", "Snippets/Note.hts"}) {
    Put(QStringLiteral("rh/") + QString::fromUtf8(name), "<html><head><title>T</title></head></html>");
    Files << Root + QLatin1Char('/') + QString::fromUtf8(name);
  }
  Put(QStringLiteral("outside.htm"), "outside");
  Put(QStringLiteral("rh-other/file.htm"), "outside");
  QFile::link(Base->filePath(QStringLiteral("outside.htm")), Root + QStringLiteral("/link-out.htm"));
  QFile::link(Base->filePath(QStringLiteral("rh-other")), Root + QStringLiteral("/folder-out"));
  QFile::link(Root + QStringLiteral("/Content/Sub/Topic.htm"), Root + QStringLiteral("/link-in.htm"));
  QFile::link(Root, Root + QStringLiteral("/loop"));
  std::atexit([] { Base->remove(); });
  Lookup = new TLookup(Root);
  CurrentTopic = XqvTopics->CreateTopic();
  XqvTopics->SetCurrentTopic(CurrentTopic);
  for (const QString& f : std::as_const(Files)) FileToTopic.insert(TXqvImporterRobohelp::GetFileKey(f), XqvTopics->CreateTopic());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  text.replace(QLatin1String("%IN%"), Root).replace(QLatin1String("%OUT%"), Base->path());
  const QStringList lines = text.split(QLatin1Char('\n'));
  const QString source = Root + QLatin1Char('/') + lines.value(0);
  const QString sourceKey = TXqvImporterRobohelp::GetFileKey(source);
  if (!sourceKey.isEmpty() && (sourceKey != sourceKey.toLower() || !QDir::isAbsolutePath(sourceKey))) std::abort();
  CheckLink(sourceKey, lines.value(1), lines.value(2));
  for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 16); ++i) {
    const QString& line = lines[i];
    CheckResolvedPath(QFileInfo(source).path(), line, i % 2 == 1);
    const QString name = TXqvImporterRobohelp::GetFileBaseName(line);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name != name.trimmed()) std::abort();
    const QString key = TXqvImporterRobohelp::GetFileKey(line);
    if (key != key.toLower() || (key.isEmpty() != line.trimmed().isEmpty())) std::abort();
    if (i >= 3) {
      try {
        CheckLookup(TXqvImporterRobohelp::ResolvePath(Root, line));
      } catch (const EInOutError&) {
      }
    }
  }

  // The whole input as a topic page.
  const QString page = Base->filePath(QStringLiteral("page.htm"));
  {
    QFile f(page);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(reinterpret_cast<const char*>(aData), qint64(aSize));
  }
  const QString title = TXqvImporterRobohelpModern::GetHtmlTitle(page);
  if (title != title.trimmed()) std::abort();
  QStringList keywords;
  TXqvImporterRobohelpModern::GetHtmlIndexKeywords(page, &keywords);
  for (qsizetype i = 0; i < keywords.size(); ++i) {
    const QString& k = keywords[i];
    if (k.isEmpty() || k != k.trimmed() || k.contains(QLatin1Char(','))) std::abort();
    for (qsizetype j = 0; j < i; ++j)
      if (keywords[j].compare(k, Qt::CaseInsensitive) == 0) std::abort();
  }
  return 0;
}
