/*
 * Runs a project in memory, turns a fuzzer input into files of a project folder and checks what an
 * import made of them. InitImportProject comes first and once: it creates the base folder, the
 * random mark, the tables and the services that the other functions reach through globals.
 * UnpackInput then empties the project and writes the input's files, and after the import
 * CheckProject walks topics, keywords and library items. Marked files lie beside the project
 * folder, so a mark found in the project shows that an importer read outside it. A failed check
 * aborts the process.
 */
#include "FuzzImportProject.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.Di.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.h"
#include "XqvRecordedNotifications.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace xqvfuzz {

namespace {

// Found in the files outside the project folder only: new for every
// process, and searched for by a loop of our own, so that the fuzzer cannot
// learn it from a comparison it watches and write it into an input.
QByteArray Mark;

// Data, Notes and Base are set by InitImportProject and used without a null check everywhere else,
// so nothing here may run before it.
TmodDataConnection* Data = nullptr;
std::shared_ptr<xqvtest::TRecordedNotifications> Notes;
QTemporaryDir* Base = nullptr;

QString BasePath() { return Base->path(); }
// A folder below the base, so that "../outside.htm" seen from the project names one of the marked
// files.
QString ProjectPath() { return Base->filePath(QStringLiteral("in")); }

void Add(const char* aTable, const QList<std::pair<const char*, QVariant>>& aValues) {
  TXqvMemDataTable& t = *Data->DoGetTable_API(QString::fromLatin1(aTable));
  t.Append();
  for (const auto& [f, v] : aValues) t.SetValue(QString::fromLatin1(f), v);
  t.Post();
}

void WriteFile(const QString& aPath, const QByteArray& aBytes) {
  QDir().mkpath(QFileInfo(aPath).path());
  QFile f(aPath);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(aBytes);
}

// Files of every kind an importer reads, each one marked.
void WriteOutsideFiles() {
  const QByteArray& m = Mark;
  // The mark stands in the title, the index keywords and the body, so it shows whichever of them
  // an importer takes over. The image leads on to the marked picture.
  const QByteArray page = "<html><head><title>" + m + "</title><meta name=\"rh-index-keywords\" content=\"" + m +
                          "\"></head><body><p>" + m + "</p><img src=\"outside.png\"></body></html>";
  const QString out = BasePath() + QLatin1Char('/');
  for (const char* name : {"outside.htm", "outside.html", "outside.hts", "content/outside.htm"})
    WriteFile(out + QLatin1String(name), page);
  WriteFile(out + QStringLiteral("outside.toc"),
            "<map type=\"toc\"><page navtitle=\"" + m + "\" href=\"outside.htm\"/><book><title>" + m +
                "</title></book></map>");
  WriteFile(out + QStringLiteral("outside.xml"),
            "<toc><item name=\"" + m + "\" link=\"outside.htm\"/></toc>");
  WriteFile(out + QStringLiteral("outside.idx"), "<index><item name=\"" + m + "\"/></index>");
  WriteFile(out + QStringLiteral("outside.var"),
            "<map><keydef keys=\"" + m + "\"><topicmeta><keywords><keyword>" + m +
                "</keyword></keywords></topicmeta></keydef></map>");
  WriteFile(out + QStringLiteral("outside.col"),
            "<c><variables><variable><name>" + m + "</name><value>" + m +
                "</value></variable></variables><files><file><name>outside.hts</name></file></files></c>");
  // The preset carries no mark itself: it names outside.toc, whose entries do.
  WriteFile(out + QStringLiteral("outside.preset"),
            "<preset><name>Responsive HTML5</name><content><toc><path>outside.toc</path></toc></content></preset>");
  WriteFile(out + QStringLiteral("outside.hhc"),
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + m +
                "\"><param name=\"Local\" value=\"outside.htm\"></object></ul>");
  WriteFile(out + QStringLiteral("outside.hhk"),
            "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + m + "\"></object></ul>");
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(QColor(1, 2, 3));
  // Pixels cannot hold the mark, so it goes into the PNG as a text entry and is found when the
  // file's bytes are copied.
  picture.setText(QStringLiteral("Comment"), QString::fromLatin1(Mark));
  picture.save(out + QStringLiteral("outside.png"), "PNG");
}

// An empty project: its topic, keyword and library root.
void ResetProject() {
  // What the previous input left pending must go as well as the rows, or CheckProject would blame
  // this input for it.
  XqvTopicsContent->_CancelUpdates();
  XqvLibraryItems->_CancelUpdates();
  for (const QString& n : Data->Tables().LogicalNames()) Data->Tables().Store(n)->LoadRows({});
  Add("keywords", {{"idkeywords", QString::fromLatin1(kXqvProjectKeywordId)}, {"idparent", XQV_TREE_ROOT_ID}});
  Add("topics", {{"idtopics", QString::fromLatin1(kXqvProjectTopicId)}, {"caption", QStringLiteral("Project")}});
  Add("libraryitems", {{"idlibraryitems", QString::fromLatin1(kXqvLibraryRootItemId)},
                       {"idparent", QStringLiteral("B83B441ACA1447F09375D76FE462A435")},
                       {"caption", QStringLiteral("Library items")},
                       {"kind", -1},
                       {"source", 1}});
}

bool Marked(const QByteArray& aBytes) {
  // The bound keeps the inner loop inside aBytes: with a mark of 15 bytes and a text of 20, the
  // starts 0 to 5 are tried, and a text shorter than the mark has none. An empty mark would match
  // everything, so Mark must be set before the first search.
  for (qsizetype i = 0; i + Mark.size() <= aBytes.size(); ++i) {
    qsizetype n = 0;
    while (n < Mark.size() && aBytes[i + n] == Mark[n]) ++n;
    if (n == Mark.size()) return true;
  }
  return false;
}
// The mark is plain ASCII, so its bytes are the same in UTF-8.
bool Marked(const QString& aText) { return Marked(aText.toUtf8()); }

// abort runs no atexit handlers, so after a failed check the base folder stays on disk.
[[noreturn]] void Fail(const char* aWhat, const QString& aDetail = {}) {
  fprintf(stderr, "import check failed: %s %s\n", aWhat, aDetail.toUtf8().constData());
  std::abort();
}

// aId's parent chain reaches aRoot within aMax steps.
template <typename TParent>
bool Reaches(const QString& aId, const QString& aRoot, int aMax, TParent aParent) {
  QString id = aId;
  // The limit ends the walk when parents form a ring, such as A under B under A. With aMax 2 three
  // ids are tested: aId itself, its parent and its grandparent. The root therefore reaches itself,
  // and an empty id means the chain ended elsewhere.
  for (int i = 0; i <= aMax; ++i) {
    if (id == aRoot) return true;
    if (id.isEmpty()) return false;
    id = aParent(id);
  }
  return false;
}

// The segments of a name from the input, without "." and "..".
QString CleanName(const QString& aName) {
  QStringList kept;
  // "..\a//./b" becomes "a/b". A leading slash disappears too, so an absolute name turns into one
  // below the project folder; a name of dots and slashes alone gives an empty text, which the
  // caller skips.
  for (const QString& s : QString(aName).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
    if (!s.isEmpty() && s != QLatin1String(".") && s != QLatin1String("..") && !s.contains(QChar(0))) kept << s;
  return kept.join(QLatin1Char('/'));
}

// aPath can be written by the fuzzer itself: its nearest existing folder
// lies in the project folder (no link of the input leads the writes out of
// it) and nothing is there yet but a plain file.
bool WritableInside(const QString& aPath) {
  const QString root = QFileInfo(ProjectPath()).canonicalFilePath();
  // Climbs from the wanted folder to the nearest one that exists, as the missing ones would be
  // made below it. The length test stops the climb at the project folder.
  QString folder = QFileInfo(aPath).path();
  while (!QFileInfo(folder).isDir() && folder.length() > ProjectPath().length()) folder = QFileInfo(folder).path();
  const QString parent = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty() || parent.isEmpty()) return false;
  // The slash matters: without it a sibling such as "/t/inner" would pass as lying in "/t/in".
  // Both paths are canonical, so after a link "a" to the base folder, a file "a/x" resolves to the
  // base and is refused.
  if (parent != root && !parent.startsWith(root + QLatin1Char('/'))) return false;
  const QFileInfo target(aPath);
  // A link is refused even if its target is missing, because opening it for writing would write
  // where it points.
  return !target.isSymLink() && !target.isDir();
}

}  // namespace

QString TUnpacked::FileEndingWith(const QString& aSuffix) const {
  // Files keeps the order of the input, so the first match there wins; links are not in the list.
  for (const QString& f : Files)
    if (f.endsWith(aSuffix, Qt::CaseInsensitive)) return f;
  return {};
}

void InitImportProject(int* aArgc, char*** aArgv) {
  // Qt reads this when the application object is made, so it must be set before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Kept for the process's life, like the project, so that nothing the
  // fonts hold is freed at exit and reported as lost.
  static QGuiApplication* app = new QGuiApplication(*aArgc, *aArgv);
  (void)app;
  // "Zq" and at most 13 base-36 digits: only letters and digits, which need no escaping in the
  // HTML and XML files.
  Mark = "Zq" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
  Base = new QTemporaryDir();
  if (!Base->isValid()) std::abort();
  // Exit handlers run in reverse order of registration, so this delete comes after the handler
  // registered further down, which still uses Base.
  std::atexit([] { delete Base; });  // the folder goes with the process
  xqv::di::Container& c = xqv::di::GlobalContainer();
  RegisterServiceEvents(c);
  RegisterServiceUtils(c);
  RegisterServiceStrings(c);
  RegisterServiceHTML(c);
  RegisterServiceFiles(c);
  Notes = std::make_shared<xqvtest::TRecordedNotifications>();
  c.RegisterInstance<IXqvCliServiceUserNotification>(Notes);
  XqvRegisterFuncObjects();
  XqvRegisterEditor();
  XqvRegisterEditorHelper();
  XqvRegisterRichViewItemClasses();
  // Never loaded: every table is filled from rows.
  Data = new TmodDataConnection(QStringLiteral("/nonexistent/libxqv10lsvr.so"));
  XqvClientRuleHooks().ProjectId = [] { return QStringLiteral("P"); };
  ResetProject();
  // The process ends without freeing the services: what they and this
  // harness wrote into the temporary folder goes at exit.
  std::atexit([] {
    XqvTopicsContent->_CancelUpdates();
    XqvLibraryItems->_CancelUpdates();
    if (const auto files = xqv::di::GlobalContainer().TryResolve<IXqvServiceFiles>()) {
      // The folder to remove is the parent of the session path. It is deleted only if it holds an
      // entry named "session", so a path laid out differently is left alone.
      QDir session(files->TempPath_GetSession(QString()));
      if (session.cdUp() && session.exists(QStringLiteral("session"))) session.removeRecursively();
    }
    Base->remove();
  });
  if (!TXqvProjects::GetProjectIsOpen() || !XqvTopics || !XqvEditor || !XqvEditorHelper || !XqvLibraryItems)
    std::abort();
  // Needs Mark and Base. The files are written once and serve all inputs, since UnpackInput clears
  // only the project folder.
  WriteOutsideFiles();
}

// A line "@@ name" starts a file and the lines up to the next such line are its content; "@@ name
// -> target" makes a link instead. Anything before the first header is dropped.
TUnpacked UnpackInput(const std::uint8_t* aData, std::size_t aSize) {
  ResetProject();
  Notes->Clear();
  TUnpacked r;
  r.Folder = ProjectPath();
  // Links are removed as links, not followed, so the marked files they point to survive.
  QDir(r.Folder).removeRecursively();
  QDir().mkpath(r.Folder);
  const QByteArray input(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  const QByteArray out = BasePath().toUtf8(), in = r.Folder.toUtf8();
  // Takes a copy, as replace works in place. The placeholders let an input name absolute paths
  // although the temporary folder differs in each process.
  const auto expand = [&](QByteArray aBytes) { return aBytes.replace("%OUT%", out).replace("%IN%", in); };
  QString name;
  QByteArray content;
  int count = 0;
  const auto flush = [&] {
    const int arrow = name.indexOf(QLatin1String(" -> "));
    const QString clean = CleanName(arrow < 0 ? name : name.left(arrow).trimmed());
    // The target is not cleaned: a link may lead out of the project, as in "a.htm ->
    // %OUT%/outside.htm", to see whether an importer lets outside content in.
    const QString target = arrow < 0 ? QString() : QString::fromUtf8(expand(name.mid(arrow + 4).trimmed().toUtf8()));
    name.clear();
    // At most 32 entries are handled. Refused ones count too, but names that clean to nothing do
    // not.
    if (clean.isEmpty() || ++count > 32) return;
    const QString path = r.Folder + QLatin1Char('/') + clean;
    // The check comes before mkpath, which could otherwise create folders outside through a link
    // made by an earlier entry.
    if (!WritableInside(path) || !QDir().mkpath(QFileInfo(path).path())) return;
    if (arrow >= 0) {
      QFile::link(target, path);
      return;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(expand(content));
    // A name given twice is listed twice, and the later content replaces the earlier.
    r.Files << path;
  };
  bool started = false;
  for (const QByteArray& line : input.split('\n')) {
    if (line.startsWith("@@ ")) {
      if (started) flush();
      started = true;
      name = QString::fromUtf8(line.mid(3)).trimmed();
      content.clear();
      continue;
    }
    content += line;
    // Every line gets its break back, even the last: "@@ a" followed by "x" without a final break
    // gives "x" with one, and input that already ends in a break gains a second.
    content += '\n';
  }
  // No header follows the last entry, so it is written here.
  if (started) flush();
  return r;
}

void CheckProject(int aMaxItems) {
  const QString projectTopic = XqvTopics->GetProjectTopic();
  const TXqvTopicsInfoArray topics = XqvTopics->GetTopicList(false);
  // Tested before the parent walks, whose step limit rests on it: in a sound tree no chain is
  // longer than the number of topics.
  if (qsizetype(topics.size()) > aMaxItems) Fail("too many topics", QString::number(topics.size()));
  for (const TXqvTopicsInfo& t : topics) {
    if (!Reaches(t.Id, projectTopic, aMaxItems + 1, [](const QString& anId) { return XqvTopics->GetTopicParent(anId); }))
      Fail("a topic out of the tree", t.Caption);
    if (Marked(t.Caption)) Fail("an outside caption", t.Caption);
    QByteArray bytes;
    try {
      bytes = XqvTopicsContent->GetTopicContent(t.Id);
    } catch (const Exception&) {
      continue;  // not set by the import: there is no server to ask
    }
    if (bytes.isEmpty()) continue;
    QBuffer content(&bytes);
    content.open(QIODevice::ReadOnly);
    if (Marked(bytes)) Fail("outside bytes in a topic", t.Caption);
    QObject* editor = XqvEditor->CreateTemporaryEditor();
    XqvEditor->SetContent(editor, &content);
    // Text stored in another encoding would escape the byte search above, so the content is also
    // loaded into an editor and its plain text searched.
    const QString text = XqvEditor->GetContentAsText(editor);
    XqvEditor->DestroyTemporaryEditor(editor);
    if (Marked(text)) Fail("outside text in a topic", t.Caption);
  }
  const QString projectKeyword = XqvKeywords->GetProjectKeyword();
  const TXqvKeywordsInfoArray keywords = XqvKeywords->GetKeywordList(false);
  if (qsizetype(keywords.size()) > aMaxItems) Fail("too many keywords", QString::number(keywords.size()));
  for (const TXqvKeywordsInfo& k : keywords) {
    if (!Reaches(k.Id, projectKeyword, aMaxItems + 1,
                 [](const QString& anId) { return XqvKeywords->GetKeywordParent(anId); }))
      Fail("a keyword out of the tree", k.Caption);
    if (Marked(k.Caption)) Fail("an outside keyword", k.Caption);
  }
  for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({})) {
    if (Marked(i.Caption)) Fail("an outside library item", i.Caption);
    // What the import stored is pending (there is no server to ask).
    for (const bool source : {false, true}) {
      QString path;
      if (!XqvLibraryItems->PendingContentPath(i.Id, path, source) || path.isEmpty()) continue;
      QFile f(path);
      if (f.open(QIODevice::ReadOnly) && Marked(f.readAll())) Fail("outside bytes in a library item", i.Caption);
    }
  }
}

// Counts the messages since the last UnpackInput, which clears the list.
int ShownMessages() { return int(Notes->GetPastNotifications().size()); }

}  // namespace xqvfuzz

// Every import target sets up the application, whose font libraries keep
// caches to the end of the process: not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its name and reads one rule per line, matching each
  // against the module names in a leak's stack.
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\n";
}
