/*
 * Unpacks an ePub book to a folder, finds its package document and navigation map, and builds
 * project topics from the map. DoImport runs the steps in a fixed order, each leaving its result
 * in a member for the next: the output path, the content file, the manifest, the contents file and
 * the contents tree. It creates no topics itself; AddTocToProject does that from FTocTree and
 * therefore needs a successful DoImport before it. The unpacked files must still be on disk then,
 * as the pages are read at that point.
 */
#include "u_Cli_ImporterEpub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include "RVZip.h"
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.Files.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_ImporterToc.h"

namespace {

QString Slashed(const QString& aFolder) {
  return aFolder.endsWith(QLatin1Char('/')) ? aFolder : aFolder + QLatin1Char('/');
}

// The part before the last "#".
QString WithoutFragment(const QString& anUrl) {
  const int hash = anUrl.lastIndexOf(QLatin1Char('#'));
  return hash < 0 ? anUrl : anUrl.left(hash);
}

}  // namespace

TXqvImporterEPub::TXqvImporterEPub(const QString& aFileName) : TXqvImporterBase(aFileName) {
  // The service may be absent; ExtractEPub needs it only when no output path has been set.
  FSvcFiles = xqv::di::GlobalContainer().TryResolve<IXqvServiceFiles>();
}

TXqvImporterEPub::~TXqvImporterEPub() = default;

bool TXqvImporterEPub::DoImport() {
  const auto fail = [this](const char* aWhy) {
    AddError(Format(XqvTr("Error importing ePub file: %s"), {XqvTr(aWhy)}));
    return false;
  };
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  if (!ExtractEPub()) return fail("Can't decompile the ePub file");
  if (!FindContentFile()) return fail("Can't find the content.opf file");
  // A malformed package adds its own error inside ProcessContentFile, and this general one follows
  // it.
  if (!ProcessContentFile()) return fail("Can't process the content.opf file");
  if (!ProcessTocFile()) return fail("Can't process the table of contents file");
  return true;
}

bool TXqvImporterEPub::ExtractEPub() {
  if (!QFileInfo(FileName()).isFile()) return false;
  if (OutputPath().isEmpty()) {
    // A folder of its own in the volatile temporary folder: what an earlier
    // book left there must not stand in for what this one lacks.
    if (!FSvcFiles) return false;
    SetOutputPath(FSvcFiles->TempPath_GetVolatile(QStringLiteral("epub-") +
                                                  QUuid::createUuid().toString(QUuid::Id128)));
  } else if (!QDir().mkpath(OutputPath())) {
    return false;
  }
  // Makes the path absolute and ends it with exactly one slash. The later steps rely on that, as
  // they append names such as "META-INF/container.xml" directly.
  SetOutputPath(Slashed(QDir::cleanPath(QDir(OutputPath()).absolutePath())));
  TRVZipUnpacker zip;
  if (!zip.OpenZipFile(FileName())) return false;
  // The entry count is checked before anything is unpacked. The byte total can only be checked as
  // entries are inflated, so a book that exceeds it fails with the earlier entries already
  // written.
  if (zip.FileCount() > kMaxEntries) return false;
  qint64 total = 0;
  const QDir out(OutputPath());
  for (int i = 0; i < zip.FileCount(); ++i) {
    const QByteArray name = zip.FileNames(i);
    // One refused name fails the whole book; the entry is not just skipped.
    if (!TRVZipUnpacker::IsSafeEntryName(name)) return false;
    const QString rel = QString::fromUtf8(name);
    if (rel.endsWith(QLatin1Char('/'))) {
      if (!out.mkpath(rel)) return false;
      continue;
    }
    QByteArray bytes;
    if (!zip.ExtractBytes(i, bytes)) return false;
    total += bytes.size();
    if (total > kMaxBytes) return false;
    const QString path = out.filePath(rel);
    // Folders are made from each file's own path, because an archive need not contain entries for
    // its directories.
    if (!QDir().mkpath(QFileInfo(path).path())) return false;
    QFile f(path);
    // A short write counts as a failure, so a full disk does not leave a cut-off page to be
    // imported.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return false;
  }
  return true;
}

bool TXqvImporterEPub::FindContentFile() {
  UpdateProgress(XqvTr("Looking for content.opf file") + QStringLiteral("..."), -1, -1);
  FContentFile.clear();
  const QString container = OutputPath() + QStringLiteral("META-INF/container.xml");
  // Without container.xml the search ends here; the usual locations below are tried only when the
  // container names no usable file.
  if (!QFileInfo(container).isFile()) return false;
  const QString full = XqvEPubReadContainer(XqvImporterReadFile(container));
  if (!full.isEmpty()) {
    const QString candidate = OutputPath() + QString(full).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The path comes from the book and may contain "..", so the file must exist and also lie
    // inside the output folder.
    if (QFileInfo(candidate).isFile() && XqvImporterPathIsInside(OutputPath(), candidate)) {
      FContentFile = candidate;
      return true;
    }
  }
  for (const char* fallback : {"OEBPS/content.opf", "content.opf"}) {
    const QString candidate = OutputPath() + QLatin1String(fallback);
    if (QFileInfo(candidate).isFile()) {
      FContentFile = candidate;
      return true;
    }
  }
  return false;
}

bool TXqvImporterEPub::ProcessContentFile() {
  UpdateProgress(XqvTr("Processing content.opf file") + QStringLiteral("..."), -1, -1);
  FTocFile.clear();
  if (!QFileInfo(FContentFile).isFile()) return false;
  bool malformed = false;
  // Has to be emptied here, because XqvEPubReadPackage only adds to it.
  FManifestList.clear();
  if (XqvEPubReadPackage(XqvImporterReadFile(FContentFile), FManifestList, malformed)) return true;
  if (malformed)
    AddError(Format(XqvTr("Error importing ePub file: %s"), {XqvTr("Content.opf file is malformed")}));
  return false;
}

bool TXqvImporterEPub::ProcessTocFile() {
  UpdateProgress(XqvTr("Processing content.opf file") + QStringLiteral("..."), -1, -1);
  FTocTree.clear();
  // Looks for the manifest id "ncx" in exactly this letter case. The href is relative to the
  // package document: with "OEBPS/content.opf" and "toc.ncx" the candidate is "OEBPS/toc.ncx"
  // under the output folder.
  const auto ncx = FManifestList.constFind(QStringLiteral("ncx"));
  if (ncx != FManifestList.constEnd()) {
    const QString candidate = QFileInfo(FContentFile).path() + QLatin1Char('/') + ncx->sHref;
    if (QFileInfo(candidate).isFile() && XqvImporterPathIsInside(OutputPath(), candidate)) FTocFile = candidate;
  }
  if (FTocFile.isEmpty())
    for (const char* fallback : {"OEBPS/toc.ncx", "toc.ncx"}) {
      const QString candidate = OutputPath() + QLatin1String(fallback);
      if (QFileInfo(candidate).isFile()) {
        FTocFile = candidate;
        break;
      }
    }
  if (FTocFile.isEmpty()) return false;
  return XqvEPubReadNcx(XqvImporterReadFile(FTocFile), FTocTree);
}

QString TXqvImporterEPub::PageFile(const QString& anUrl) const {
  const QString decoded = QUrl::fromPercentEncoding(anUrl.toUtf8());
  QStringList candidates;
  // The address is tried as written first, then percent-decoded, each with and without its
  // fragment, since a file name may itself contain "#". For "ch%201.xhtml#s2" the file "ch
  // 1.xhtml" is found by the decoded form without "#s2". Folders are tried in the order contents
  // file, "OEBPS", output root.
  for (const QString& url : {anUrl, decoded}) {
    const QString bare = WithoutFragment(url);
    candidates << QFileInfo(FTocFile).path() + QLatin1Char('/') + url
               << QFileInfo(FTocFile).path() + QLatin1Char('/') + bare << OutputPath() + QStringLiteral("OEBPS/") + url
               << OutputPath() + QStringLiteral("OEBPS/") + bare << OutputPath() + url << OutputPath() + bare;
  }
  // An empty address yields only folder paths, which isFile rejects, so the result is empty and
  // the topic gets no page.
  for (const QString& c : candidates)
    if (QFileInfo(c).isFile() && XqvImporterPathIsInside(OutputPath(), c)) return c;
  return {};
}

QString TXqvImporterEPub::LinkTag(const QString& aTarget, const QString& anExtras) const {
  return XqvImporterLinkTag(aTarget, anExtras, false, [this](const QString&, const QString& aDocument) {
    // The first matching entry in reading order decides the topic. An empty id is returned when
    // none matches.
    for (const TEPubTOCItem& e : FTocTree)
      if (e.sUrl.contains(aDocument, Qt::CaseInsensitive)) return e.sAssociatedTopicId;
    return QString();
  });
}

// Works in two passes. The first creates all topics and stores their ids in FTocTree; the second
// loads the pages, whose links are resolved through those ids. In a single pass, a link to a later
// chapter would find no topic yet.
void TXqvImporterEPub::AddTocToProject(const QString& aParentTopic) {
  if (!XqvTopics || !XqvEditor) return;
  TXqvDataControlsSuspended frozen(kXqvAllDataCtrlGroups);
  const QString project = XqvTopics->GetProjectTopic();
  const QString parent = aParentTopic.isEmpty() ? project : aParentTopic;
  FPreviousTopic = parent;
  FInitialTopicLevel = std::max(0, XqvTopics->GetTopicLevel(parent));
  FTotalItems = int(FTocTree.size());
  FCurrentItemIndex = 0;
  const TXqvImporterTreeOps ops = XqvImporterTopicTreeOps();
  for (TEPubTOCItem& e : FTocTree) {
    UpdateProgress(Format(XqvTr("Creating topic \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    const int previousLevel = XqvTopics->GetTopicLevel(FPreviousTopic);
    const QString topic = XqvTopics->CreateTopic();
    // The wanted level is counted from the parent: under a parent at level 2, an entry at level 0
    // goes to 3 and its child to 4. FPreviousTopic starts as the parent, so the first entry has
    // something to be placed against.
    XqvImporterPlaceInTree(ops, topic, e.Level + FInitialTopicLevel + 1, previousLevel, FPreviousTopic);
    XqvTopics->SetTopicCaption(topic, e.sName);
    if (IsUrl(e.sUrl)) {
      // The kind set here is not 0, so the second pass leaves this topic alone and loads no page
      // for it.
      XqvTopics->SetTopicKind(topic, 2);
      XqvTopics->SetTopicUrlLink(topic, e.sUrl);
    } else {
      XqvTopics->SetTopicHelpId(topic, e.sName);
    }
    e.sAssociatedTopicId = topic;
    FPreviousTopic = topic;
  }
  FCurrentItemIndex = 0;
  for (const TEPubTOCItem& e : FTocTree) {
    UpdateProgress(Format(XqvTr("Updating topic \"%s\""), {e.sName}), FCurrentItemIndex++, FTotalItems);
    if (e.sAssociatedTopicId.isEmpty() || e.sAssociatedTopicId == project ||
        XqvTopics->GetTopicKind(e.sAssociatedTopicId) != 0)
      continue;
    XqvTopics->SetCurrentTopic(e.sAssociatedTopicId);
    const QString page = PageFile(e.sUrl);
    if (page.isEmpty()) continue;
    // A new editor for each entry keeps one page's content out of the next topic.
    TXqvImporterTempEditor temp;
    if (TCustomRichView* view = RVControlOf(temp.Editor()))
      view->OnReadHyperlink = [this](const QString& aTarget, const QString& anExtras, TRVReaderFormat, int&,
                                     QString& anItemTag, QString&) {
        if (!aTarget.isEmpty()) anItemTag = LinkTag(aTarget, anExtras);
      };
    if (XqvEditor->InsertFile(temp.Editor(), page)) XqvEditor->SetAsTopicContent(temp.Editor(), e.sAssociatedTopicId);
  }
}
