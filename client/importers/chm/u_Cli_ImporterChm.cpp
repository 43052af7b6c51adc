/*
 * Fills the project from an unpacked help file in stages that depend on each other. DoImport gets
 * the files into OutputPath and reads them into FTocTree, FStringList and FKeywordsTree.
 * AddTocToProject then creates the topics and notes their ids twice: in the FTocTree entries,
 * where LinkTag looks for them, and by page in FFileToTopicId, which AddKeywordsToProject uses, so
 * topics must be added before keywords. Paths are built by appending a name straight to
 * OutputPath, which therefore has to end in a slash.
 */
#include "u_Cli_ImporterChm.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterToc.h"

namespace {

// What one entry, and the whole file, may unpack to.
constexpr qint64 kMaxChmEntryBytes = qint64(512) << 20;
// 2048 << 20 is 2147483648, one more than a 32-bit int holds, hence the qint64.
constexpr qint64 kMaxChmTotalBytes = qint64(2048) << 20;

// Trimmed of the given characters at both ends.
QString TrimChars(QString aText, const QString& aChars) {
  while (!aText.isEmpty() && aChars.contains(aText.front())) aText.remove(0, 1);
  while (!aText.isEmpty() && aChars.contains(aText.back())) aText.chop(1);
  return aText;
}

}  // namespace

// A service that is not registered leaves its pointer null, so the uses below test it first.
// Without the options the extractor is sought on the search path only; without the logging service
// refusals are still reported to the user.
TXqvImporterChm::TXqvImporterChm(const QString& aFileName) : TXqvImporterBase(aFileName) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcFiles = c.TryResolve<IXqvServiceFiles>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
}

TXqvImporterChm::~TXqvImporterChm() = default;

QList<TXqvImportedTocEntry> TXqvImporterChm::GetTableOfContents() {
  QList<TXqvImportedTocEntry> out;
  for (const TChmTOCItem& e : FTocTree) out.append({e.sName, e.Level});
  return out;
}

// The vendors path is joined without a separator, so it has to end in one itself.
QString TXqvImporterChm::Extractor() const {
  if (FOptionsSettings) {
    const QString vendored = FOptionsSettings->GetVendorsSystemPath() + QStringLiteral("chmls/chmls");
    if (QFileInfo(vendored).isExecutable()) return vendored;
  }
  return QStandardPaths::findExecutable(QStringLiteral("chmls"));
}

// Only a missing input file or a failed unpacking makes the import fail. Refused entries add an
// error message but the import goes on, and the results of reading the table of contents and the
// index are not looked at, so a book without either still succeeds.
bool TXqvImporterChm::DoImport() {
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  QString error;
  if (!DecompileChm(error)) {
    AddError(XqvTr("Error importing CHM file - Can't decompile the CHM file") + QStringLiteral("\r\n") + error);
    return false;
  }
  if (!FRefusedEntries.isEmpty()) {
    // With 12 refused entries, 10 names and "..." are shown.
    QStringList shown = FRefusedEntries.mid(0, 10);
    for (QString& name : shown) name.replace(QChar(0), QLatin1Char('?'));
    if (FRefusedEntries.size() > shown.size()) shown << QStringLiteral("...");
    AddError(XqvTr("Error importing CHM file - These entries were not imported, since their names lead out of the "
                   "import folder:") +
             QStringLiteral("\r\n") + shown.join(QStringLiteral("\r\n")));
  }
  if (XqvTopics_Fast) XqvTopics_Fast->RefreshCache();
  // The order matters: the context numbers are written into the entries of FTocTree and found
  // through FStringList, so both must be filled first. Reading the table of contents again would
  // clear the numbers.
  ParseTocFile(QString());
  if (ParseStringsFile(QString())) ParseIvbFile(QString());
  ParseIndexFile(QString());
  return true;
}

bool TXqvImporterChm::DecompileChm(QString& anError) {
  UpdateProgress(XqvTr("Decompiling CHM file") + QStringLiteral("..."), -1, -1);
  // A help project must return before the emptying further down: its folder holds the user's own
  // files, which would be deleted.
  if (QFileInfo(FileName()).suffix().compare(QLatin1String("hhp"), Qt::CaseInsensitive) == 0) {
    UpdateProgress(XqvTr("CHM file already decompiled"), -1, -1);
    SetOutputPath(QFileInfo(FileName()).absolutePath() + QLatin1Char('/'));
    return true;
  }
  const QString program = Extractor();
  if (program.isEmpty()) return false;
  if (OutputPath().isEmpty()) {
    // A folder of the importer's own: emptying the whole volatile folder
    // would take other work's files with it.
    if (!FSvcFiles) return false;
    SetOutputPath(FSvcFiles->TempPath_GetVolatile(QStringLiteral("chm")));
  } else if (!QDir().mkpath(OutputPath())) {
    return false;
  }
  QString out = QDir(OutputPath()).absolutePath();
  if (!out.endsWith(QLatin1Char('/'))) out += QLatin1Char('/');
  SetOutputPath(out);
  {
    QDir folder(out);
    // Emptied because ExtractEntries never overwrites: a file left from an earlier run would stay
    // in place of the new one. This also applies to an output folder that was set beforehand.
    for (const QFileInfo& e : folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      // A link to a folder is removed as a link; what it points to stays.
      if (e.isDir() && !e.isSymLink()) QDir(e.filePath()).removeRecursively();
      else QFile::remove(e.filePath());
    }
  }
  return ExtractEntries(program, out, anError);
}

// Unpacks one entry per run of the extractor. Succeeds as soon as one file was written; entries
// that are skipped, refused or cannot be placed do not stop the loop, while exceeding a size limit
// ends it at once and leaves the files already written.
bool TXqvImporterChm::ExtractEntries(const QString& aProgram, const QString& anOut, QString& anError) {
  // The extractor lists the entries and writes each one to a path of our
  // choosing: it never builds a path from a name in the file, which anyone
  // may have made.
  const QString chm = QFileInfo(FileName()).absoluteFilePath();
  const QString programFolder = QFileInfo(aProgram).absolutePath();
  QString listing;
  if (!RunProcessAndCaptureOutput(programFolder, aProgram, {QStringLiteral("--no-page"), QStringLiteral("list"), chm},
                                  listing)) {
    anError = listing;
    return false;
  }
  const QList<TXqvChmListedEntry> entries = XqvChmReadListing(listing);
  // Links are resolved here, so that it can be compared with the resolved folder of each entry.
  // Empty when the folder does not exist, and then no entry is written.
  const QString canonicalOut = QFileInfo(anOut).canonicalFilePath();
  qint64 total = 0;
  int written = 0;
  QString failure;
  FRefusedEntries.clear();
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const TXqvChmListedEntry& entry = entries[i];
    UpdateProgress(XqvTr("Decompiling CHM file") + QStringLiteral("..."), int(i), int(entries.size()));
    QString relative;
    const TXqvChmEntryUse use = XqvChmEntryUse(entry.Name, &relative);
    if (use == TXqvChmEntryUse::Skipped) continue;
    if (use == TXqvChmEntryUse::Refused) {
      FRefusedEntries.append(entry.Name);
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogWarning(QStringLiteral("CHM import: refused the entry \"%s\" of \"%s\": its name may "
                                                    "lead out of the import folder"),
                                     {QString(entry.Name).replace(QChar(0), QLatin1Char('?')), chm});
      continue;
    }
    // Counted from the listed sizes before anything is extracted, and only for entries to be
    // written. Four entries of 512 MiB add up to exactly 2048 MiB and pass; one more byte stops
    // the import.
    total += std::max<qint64>(0, entry.Size);
    if (entry.Size > kMaxChmEntryBytes || total > kMaxChmTotalBytes) {
      anError = Format(XqvTr("The CHM file unpacks to more than %d MiB."), {int(kMaxChmTotalBytes >> 20)});
      return false;
    }
    const QString target = anOut + relative;
    const QString folder = QFileInfo(target).path();
    // The folder the entry goes in is made here and must lie in the working
    // folder (a name is checked, and so is what the disk makes of it).
    if (!QDir().mkpath(folder)) continue;
    // Must come after mkpath: the canonical path of a folder that does not exist is empty.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The added slash keeps a neighbour out: "/tmp/chm2" starts with "/tmp/chm" but not with
    // "/tmp/chm/".
    if (canonicalOut.isEmpty() ||
        (canonicalFolder != canonicalOut && !canonicalFolder.startsWith(canonicalOut + QLatin1Char('/'))))
      continue;
    // exists() follows links and is false for a dangling one, so links are tested separately. Of
    // two entries with the same target the first one stays.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) continue;
    QString output;
    // A successful run alone does not count; the file must be there as well.
    if (RunProcessAndCaptureOutput(programFolder, aProgram, {QStringLiteral("extract"), chm, entry.Name, target},
                                   output) &&
        QFileInfo(target).isFile())
      ++written;
    else
      failure = output;
  }
  if (written > 0) return true;
  // Nothing could be unpacked: the extractor's own words tell why.
  const QString why = (entries.isEmpty() ? listing : failure).trimmed();
  anError = XqvTr("The file is not a compiled help file or is damaged.");
  if (!why.isEmpty()) anError += QStringLiteral("\r\n") + why;
  return false;
}

// Looks in the working folder itself, not below it. QDir matches the pattern without regard to
// letter case, so "*.hhc" finds "Book.HHC" too, and sorting by name keeps the choice the same on
// every run. Empty when nothing matches.
QString TXqvImporterChm::FirstFile(const QString& aPattern) const {
  // A link of the folder that leads out of it names another file of the
  // computer, not one of the help file.
  for (const QString& name : QDir(OutputPath()).entryList({aPattern}, QDir::Files | QDir::Hidden, QDir::Name))
    if (XqvImporterPathIsInside(OutputPath(), OutputPath() + name)) return OutputPath() + name;
  return {};
}

// An empty path or a folder means the first ".hhc" of the working folder; a given folder is not
// itself searched. A file that cannot be read arrives as empty bytes, which hold no list, so the
// result is false and FTocTree is left empty.
bool TXqvImporterChm::ParseTocFile(const QString& aPath) {
  UpdateProgress(XqvTr("Parsing table of contents file") + QStringLiteral("..."), -1, -1);
  const QString file = aPath.isEmpty() || QFileInfo(aPath).isDir() ? FirstFile(QStringLiteral("*.hhc")) : aPath;
  if (file.isEmpty()) {
    AddError(XqvTr("Error importing CHM file - Table of contents file doesn't exist"));
    return false;
  }
  return XqvChmReadSiteMap(XqvImporterReadFile(file), false, FTocTree);
}

// Unlike the table of contents, a missing index is no error for the user: it only returns false.
bool TXqvImporterChm::ParseIndexFile(const QString& aPath) {
  UpdateProgress(XqvTr("Parsing keywords file") + QStringLiteral("..."), -1, -1);
  const QString file = aPath.isEmpty() || QFileInfo(aPath).isDir() ? FirstFile(QStringLiteral("*.hhk")) : aPath;
  if (file.isEmpty()) return false;
  return XqvChmReadSiteMap(XqvImporterReadFile(file), true, FKeywordsTree);
}

bool TXqvImporterChm::ParseStringsFile(const QString&) {
  UpdateProgress(XqvTr("Parsing string file") + QStringLiteral("..."), -1, -1);
  const QString file = OutputPath() + QStringLiteral("#STRINGS");
  if (!XqvImporterPathIsInside(OutputPath(), file)) return false;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // Reads at most 64 MiB; a longer file is cut there, not refused as XqvImporterReadFile would do.
  FStringList = XqvChmReadStrings(f.read(64 * 1024 * 1024));
  return true;
}

// Needs FStringList and FTocTree filled. A pair whose page is not in the table of contents changes
// nothing.
bool TXqvImporterChm::ParseIvbFile(const QString&) {
  UpdateProgress(XqvTr("Parsing IVB file") + QStringLiteral("..."), -1, -1);
  const QString file = FirstFile(QStringLiteral("#IVB"));
  if (file.isEmpty()) return false;
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  XqvChmApplyIvb(f.read(64 * 1024 * 1024), FStringList, FTocTree);
  return true;
}

// Answers the tag for a link while AddTocToProject loads a page. The first entry in contents order
// that matches decides; when it has no topic, the answer is empty and the link stays as written.
QString TXqvImporterChm::LinkTag(const QString& aTarget, const QString& anExtras) const {
  // Stripped from both sides, so that relative and rooted forms meet: the folder "../html/" with
  // "Page.htm" becomes "html/Page.htm" and matches the entry "/html/page.htm".
  static const QString kEnds = QStringLiteral("/\\.");
  return XqvImporterLinkTag(aTarget, anExtras, true, [this](const QString& aPath, const QString& aDocument) {
    const QString wanted = aPath.isEmpty() ? QString()
                                           : TrimChars(aPath, kEnds) + QLatin1Char('/') +
                                                 TrimChars(aDocument, QStringLiteral("/\\")).replace('\\', '/');
    // A link without a folder names a page of any folder by its whole name
    // ("x.htm" is not "index.htm").
    const auto pageName = [](const QString& anUrl) {
      // Without a separator both searches give -1, so mid(0) returns the whole text; "html\x.htm"
      // gives "x.htm".
      return anUrl.mid(std::max(anUrl.lastIndexOf(QLatin1Char('/')), anUrl.lastIndexOf(QLatin1Char('\\'))) + 1);
    };
    for (const TChmTOCItem& e : FTocTree) {
      const bool match =
          aPath.isEmpty()
              ? pageName(e.sUrl).compare(aDocument, Qt::CaseInsensitive) == 0
              : TrimChars(e.sUrl, kEnds).replace('\\', '/').compare(wanted, Qt::CaseInsensitive) == 0;
      if (match) return e.sAssociatedTopicId;
    }
    return QString();
  });
}

// Works in two passes. The first creates and places every topic, the second loads the pages; a
// link may lead to a page further down the contents, so all the ids must be known before the first
// page is read.
void TXqvImporterChm::AddTocToProject(const QString& aParentTopic) {
  if (!XqvTopics || !XqvTopics_Fast || !XqvEditor) return;
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  const QString project = XqvTopics->GetProjectTopic();
  QString previous = aParentTopic.isEmpty() ? project : aParentTopic;
  const int initial = std::max(0, XqvTopics->GetTopicLevel(previous));
  int previousLevel = initial;
  FTotalItems = int(FTocTree.size());
  FCurrentItemIndex = 0;
  const TXqvImporterTreeOps ops = XqvImporterTopicTreeOps();
  for (TChmTOCItem& e : FTocTree) {
    UpdateProgress(Format(XqvTr("Creating topic \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    // An entry with a web address becomes a topic of kind 2 that holds the address; the second
    // pass passes over it, as it loads pages only into topics of kind 0.
    const QString topic = IsUrl(e.sUrl) ? XqvTopics_Fast->CreateTopic_Fast(e.sName, 2, e.sUrl, QString(), -1)
                                        : XqvTopics_Fast->CreateTopic_Fast(e.sName, 0, QString(), e.sName,
                                                                           e.nHelpContext);
    // previous stays as it was, so the next entry is placed after the last topic that was really
    // created.
    if (topic.isEmpty()) continue;
    // Under a parent at level 1, an outermost entry (level 0) gets level 2 and its child level 3.
    const int level = e.Level + initial + 1;
    XqvImporterPlaceInTree(ops, topic, level, previousLevel, previous);
    e.sAssociatedTopicId = topic;
    const QString key = e.sUrl.toLower();
    // When several entries name the same page, the first topic keeps it; keywords are then
    // associated with that one.
    if (!key.isEmpty() && !FFileToTopicId.contains(key)) FFileToTopicId.insert(key, topic);
    previous = topic;
    previousLevel = level;
  }
  FCurrentItemIndex = 0;
  for (const TChmTOCItem& e : FTocTree) {
    UpdateProgress(Format(XqvTr("Updating topic \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    if (e.sAssociatedTopicId.isEmpty() || e.sAssociatedTopicId == project ||
        XqvTopics->GetTopicKind(e.sAssociatedTopicId) != 0 || e.sUrl.isEmpty())
      continue;
    // Links of the form "#x" refer to the current topic, so it must be set before the page is
    // read.
    XqvTopics->SetCurrentTopic(e.sAssociatedTopicId);
    QString page = OutputPath() + QString(e.sUrl).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Decoded only when no file has the name as written, so a name that really contains "%20" is
    // found first; otherwise "my%20page.htm" is sought as "my page.htm".
    if (!QFileInfo(page).isFile()) page = QUrl::fromPercentEncoding(page.toUtf8());
    // A page is a file of the help file, never another one of the computer.
    if (!QFileInfo(page).isFile() || !XqvImporterPathIsInside(OutputPath(), page)) continue;
    TXqvImporterTempEditor temp;
    // Set before InsertFile, since the links are reported while the page is being read.
    if (TCustomRichView* view = RVControlOf(temp.Editor()))
      view->OnReadHyperlink = [this](const QString& aTarget, const QString& anExtras, TRVReaderFormat, int&,
                                     QString& anItemTag, QString&) {
        if (!aTarget.isEmpty()) anItemTag = LinkTag(aTarget, anExtras);
      };
    if (!XqvEditor->InsertFile(temp.Editor(), page)) continue;
    // LinkTag lower-cases the anchors in links; the anchors themselves must follow, or the links
    // would miss them.
    if (XqvEditorHelper) XqvEditorHelper->ReplaceAnchorsToLowercase(temp.Editor());
    XqvEditor->SetAsTopicContent(temp.Editor(), e.sAssociatedTopicId);
  }
}

// Run after AddTocToProject: FFileToTopicId is filled there, and without it the keywords are
// created but associated with no topic.
void TXqvImporterChm::AddKeywordsToProject(const QString& aParentKeyword) {
  if (!XqvKeywords) return;
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  const QString root = XqvKeywords->GetProjectKeyword();
  QString previous = aParentKeyword.isEmpty() ? root : aParentKeyword;
  const int initial = std::max(0, XqvKeywords->GetKeywordLevel(previous));
  int previousLevel = initial;
  // The same placing routine as for topics, here given the keyword tree's operations.
  TXqvImporterTreeOps ops;
  ops.Parent = [](const QString& anId) { return XqvKeywords->GetKeywordParent(anId); };
  ops.Root = [root] { return root; };
  ops.Move = [](const QString& anId, const QString& aReference, bool asChild) {
    XqvKeywords->MoveKeyword(anId, aReference, asChild ? xkamAddChild : xkamAdd);
  };
  FTotalItems = int(FKeywordsTree.size());
  FCurrentItemIndex = 0;
  for (TChmTOCItem& e : FKeywordsTree) {
    UpdateProgress(Format(XqvTr("Creating keyword \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    const QString keyword = XqvKeywords->CreateKeyword();
    if (keyword.isEmpty()) continue;
    XqvKeywords->SetKeywordCaption(keyword, e.sName);
    if (XqvTopicsKeywords)
      for (const QString& url : std::as_const(e.aUrlList)) {
        // Keys are lower-cased page paths, so the page must be lower-cased as well. A page that no
        // topic was made for is passed over.
        const auto topic = FFileToTopicId.constFind(url.toLower());
        if (topic != FFileToTopicId.constEnd()) XqvTopicsKeywords->AssociateTopicWithKeyword(topic.value(), keyword);
      }
    const int level = e.Level + initial + 1;
    XqvImporterPlaceInTree(ops, keyword, level, previousLevel, previous);
    e.sAssociatedTopicId = keyword;
    previous = keyword;
    previousLevel = level;
  }
}

// Registers a maker rather than an importer: each call returns a new importer that the caller
// owns, with its own lists and output folder setting.
void RegisterImporterChmFactory(xqv::di::Container& aContainer) {
  aContainer.RegisterInstance<TXqvImporterChmFactory>(
      std::make_shared<TXqvImporterChmFactory>([](const QString& aFileName) -> std::unique_ptr<IXqvImporterChm> {
        return std::make_unique<TXqvImporterChm>(aFileName);
      }));
}
