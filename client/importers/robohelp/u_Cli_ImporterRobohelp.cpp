/*
 * Shared groundwork for importing a help project: it reads the project file, keeps the list of
 * tables of contents it offers, and turns topic files, snippets and variables into items of the
 * open project. Reading sets the project folder first, because the path lookups search below it.
 * Links between topic files are resolved through a map from file key to topic id, so a run has to
 * fill that map before it imports the first topic file; a link to a file not yet mapped stays a
 * plain address. Lookup keys for files, names and keywords are lower-cased throughout, so spelling
 * differences in letter case do not split entries.
 */
#include "u_Cli_ImporterRobohelp.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>

#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_EditorHelper.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_ImporterRobohelpLegacy.h"
#include "u_Cli_ImporterRobohelpModern.h"
#include "u_Cli_ImporterToc.h"

// ---------------------------------------------------------------- TOC info

TXqvImporterRobohelpTocInfo TXqvImporterRobohelpTocInfo::Create(const QString& aName,
                                                                TXqvImporterRobohelpTocType aTocType,
                                                                bool aIsDefault) {
  TXqvImporterRobohelpTocInfo r;
  r.FIsDefault = aIsDefault;
  r.FName = aName;
  r.FTocType = aTocType;
  return r;
}

QString TXqvImporterRobohelpTocInfo::GetTocTypeAsString() const {
  switch (FTocType) {
    case rhttBook: return XqvTr("Book");
    case rhttOnline: return XqvTr("Online");
    default: return {};
  }
}

// The document starts empty; LoadTocs parses the file into it. Nodes taken from it are handles
// into this object and die with it.
TXqvImporterRobohelpToc::TXqvImporterRobohelpToc(const QString& aName, const QString& aFileName,
                                                 const QString& aParentTopicId)
    : FFileName(aFileName),
      FName(aName),
      FParentTopicId(aParentTopicId),
      FXmlDocument(std::make_unique<pugi::xml_document>()) {}

// Defined here because the header only forward-declares pugi::xml_document, and the unique_ptr
// needs the complete type to delete it.
TXqvImporterRobohelpToc::~TXqvImporterRobohelpToc() = default;

// ------------------------------------------------------------ the importer

TXqvImporterRobohelp::TXqvImporterRobohelp(const QString& aFileName) : TXqvImporterBase(aFileName) { ClearTocs(); }

TXqvImporterRobohelp::~TXqvImporterRobohelp() = default;

// Only the text after the last dot counts, so "Guide.v2.XPJ" gives "xpj" and the legacy class. The
// result points to a static object, which the caller must not delete.
TXqvImporterRobohelpClass TXqvImporterRobohelp::GetImporterClassForFileName(const QString& aFileName) {
  const QString extension = QFileInfo(aFileName.trimmed()).suffix().toLower();
  if (extension == QLatin1String("rhpj")) return &TXqvImporterRobohelpModern::ClassInfo;
  if (extension == QLatin1String("xpj")) return &TXqvImporterRobohelpLegacy::ClassInfo;
  return nullptr;
}

std::unique_ptr<TXqvImporterRobohelp> TXqvImporterRobohelp::CreateImporterForFileName(const QString& aFileName) {
  const TXqvImporterRobohelpClass cls = GetImporterClassForFileName(aFileName);
  if (!cls) throw Exception(XqvTr("Can't create importer for this file type."));
  return cls->Create(aFileName);
}

void TXqvImporterRobohelp::GetProjectTocInfos(const QString& aProjectFileName,
                                              TXqvImporterRobohelpTocInfos* aTocInfos) {
  if (!aTocInfos) return;
  aTocInfos->clear();
  // The list is emptied before this line, so it is already empty when an unsupported extension
  // raises here. The importer is temporary and the list receives copies.
  const std::unique_ptr<TXqvImporterRobohelp> importer = CreateImporterForFileName(aProjectFileName);
  if (importer->ReadProjectFile()) importer->GetAvailableTocInfos(aTocInfos);
}

void TXqvImporterRobohelp::GetProjectTocNames(const QString& aProjectFileName, QStringList* aTocNames) {
  if (!aTocNames) return;
  aTocNames->clear();
  const std::unique_ptr<TXqvImporterRobohelp> importer = CreateImporterForFileName(aProjectFileName);
  if (importer->ReadProjectFile()) *aTocNames = importer->AvailableTocNames();
}

void TXqvImporterRobohelp::GetAvailableTocInfos(TXqvImporterRobohelpTocInfos* aTocInfos) const {
  if (!aTocInfos) return;
  *aTocInfos = FAvailableTocInfos;
}

// In timSpecific mode the result keeps the caller's order and spelling, not the project's: with
// "Main" and "Web" on offer and "web", "WEB", "Old" requested, it is just "web". That spelling
// still finds its file, since GetTocFileName lower-cases the name.
void TXqvImporterRobohelp::GetResolvedTocNamesToImport(QStringList* aTocNames) const {
  if (!aTocNames) return;
  aTocNames->clear();
  switch (FTocImportMode) {
    case timSingle:
      // Without a default TOC the first one on offer stands in; with neither, the list stays empty
      // and no TOC is imported.
      if (!FDefaultTocName.isEmpty()) aTocNames->append(FDefaultTocName);
      else if (!FAvailableTocNames.isEmpty()) aTocNames->append(FAvailableTocNames.first());
      break;
    case timSpecific:
      for (const QString& name : FTocNamesToImport)
        if (FAvailableTocNames.contains(name, Qt::CaseInsensitive) && !aTocNames->contains(name, Qt::CaseInsensitive))
          aTocNames->append(name);
      break;
    case timAll: *aTocNames = FAvailableTocNames; break;
  }
}

// Drops only what was read from a project file. The import mode and TocNamesToImport are the
// caller's settings and survive, so they can be set before the project is read.
void TXqvImporterRobohelp::ClearTocs() {
  FDefaultTocFileName.clear();
  FDefaultTocName.clear();
  FAvailableTocInfos.clear();
  FAvailableTocNames.clear();
  FTocFileNames.clear();
}

void TXqvImporterRobohelp::ClearProject() {
  FLanguage.clear();
  FProjectRootPath.clear();
  FProjectTitle.clear();
  // Keyword ids are forgotten too, so after this GetOrCreateKeyword makes a new keyword even for a
  // caption it handled before.
  FKeywordToKeywordId.clear();
  ClearTocs();
}

// The first TOC of a name wins, ignoring letter case; a later "MAIN" after "Main" is dropped
// together with its file name. A TOC without a file name is still offered, but LoadTocs later
// skips it.
void TXqvImporterRobohelp::AddAvailableToc(const QString& aName, const QString& aFileName,
                                           TXqvImporterRobohelpTocType aTocType) {
  if (aName.isEmpty() || FAvailableTocNames.contains(aName, Qt::CaseInsensitive)) return;
  FAvailableTocNames.append(aName);
  const QString key = aName.toLower();
  if (!aFileName.isEmpty() && !FTocFileNames.contains(key)) FTocFileNames.insert(key, aFileName);
  FAvailableTocInfos.append(TXqvImporterRobohelpTocInfo::Create(aName, aTocType, false));
}

// Call this after the AddAvailableToc calls: the file name and the default flags are worked out
// from the TOCs known at this moment, and one added later gets a false flag. The name is kept even
// when no TOC matches it.
void TXqvImporterRobohelp::SetDefaultToc(const QString& aName) {
  FDefaultTocName = aName;
  FDefaultTocFileName = GetTocFileName(aName);
  for (TXqvImporterRobohelpTocInfo& info : FAvailableTocInfos)
    info.FIsDefault = info.FName.compare(aName, Qt::CaseInsensitive) == 0;
}

QString TXqvImporterRobohelp::GetTocFileName(const QString& aName) const {
  return FTocFileNames.value(aName.trimmed().toLower());
}

// aTocInfo is written only when the result is true; otherwise it keeps its former content.
bool TXqvImporterRobohelp::FindAvailableTocInfo(const QString& aName, TXqvImporterRobohelpTocInfo& aTocInfo) const {
  for (const TXqvImporterRobohelpTocInfo& info : FAvailableTocInfos)
    if (info.FName.compare(aName, Qt::CaseInsensitive) == 0) {
      aTocInfo = info;
      return true;
    }
  return false;
}

void TXqvImporterRobohelp::ClearImportState() {
  FCurrentTopicFileName.clear();
  FFileToTopicId.clear();
  FMappedFiles.clear();
  // Frees the loaded TOC documents, so no node taken from them may be used after this.
  FImportedTocs.clear();
  FSnippetFileToItemId.clear();
  FVariableNameToItemId.clear();
  ClearProject();
}

void TXqvImporterRobohelp::ReportCurrentException(const char* aText) {
  AddError(XqvTr(aText) + QStringLiteral("\r\n") + XqvExceptionMessage(std::current_exception()));
}

// The try block also covers aRead, so a std::exception thrown while a derived importer reads its
// values is reported here and gives false. Values stored before the throw are not rolled back.
bool TXqvImporterRobohelp::ReadProjectDocument(const char* aRootName,
                                               const std::function<void(const pugi::xml_node&)>& aRead) {
  try {
    pugi::xml_document document;
    LoadXmlFile(document, FileName());
    const pugi::xml_node project = DocumentElement(document);
    if (!project || !XqvXmlNameIs(project, aRootName)) {
      AddError(XqvTr("Invalid RoboHelp project file."));
      return false;
    }
    // This has to precede aRead, which may resolve paths against the project folder. For
    // "/books/Guide/Guide.rhpj" it becomes "/books/Guide/"; a file directly under "/" already
    // yields "/", hence the test before adding a slash.
    FProjectRootPath = QFileInfo(QFileInfo(FileName()).absoluteFilePath()).path();
    if (!FProjectRootPath.endsWith(QLatin1Char('/'))) FProjectRootPath += QLatin1Char('/');
    aRead(project);
    // Runs after aRead, so a title found in the project file takes precedence over the file name.
    if (FProjectTitle.isEmpty()) FProjectTitle = GetFileBaseName(FileName());
    return true;
  } catch (const std::exception&) {
    ReportCurrentException("Failed to read RoboHelp project file.");
    return false;
  }
}

void TXqvImporterRobohelp::LoadTocs(const QStringList& aTocNames, const char* aFailure) {
  FImportedTocs.clear();
  for (const QString& name : aTocNames) {
    // A TOC with no known file, or whose file is not found in the project folder, gives an empty
    // path here and is passed over without an error.
    const QString file = ProjectFile(GetTocFileName(name));
    if (file.isEmpty()) continue;
    auto toc = std::make_unique<TXqvImporterRobohelpToc>(name, file, QString());
    try {
      LoadXmlFile(toc->XmlDocument(), file);
    } catch (const std::exception&) {
      // The bare throw passes on the original exception with its type; with aFailure a new one
      // naming the file replaces it. Either way the TOCs loaded before the failing one remain in
      // FImportedTocs.
      if (!aFailure) throw;
      throw Exception(XqvTr(aFailure) + QStringLiteral("\r\n") + file);
    }
    // Must happen before any SetEntryTopic call on this document, since it would erase the marks
    // of the run as well.
    ClearEntryTopics(toc->XmlDocument());
    FImportedTocs.push_back(std::move(toc));
  }
}

// The existence test comes first so that a missing file gets its own message instead of a general
// read failure.
bool TXqvImporterRobohelp::StartImport() {
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  UpdateProgress(XqvTr("Importing project"), -1, -1);
  return ReadProjectFile();
}

// ------------------------------------------------------------------- paths

QString TXqvImporterRobohelp::ResolvePath(const QString& aBasePath, const QString& aPath,
                                          bool doIncludeTrailingDelimiter) {
  // With the base "/p/Guide/", "..\img\a.png" becomes "/p/img/a.png". The result may thus lie
  // outside the base folder and need not exist; ProjectFile and ProjectFolder are what test both.
  QString path = aPath.trimmed();
  if (path.isEmpty() || path.compare(QLatin1String("undefined"), Qt::CaseInsensitive) == 0) return {};
  if (path.contains(QChar(0))) throw EInOutError(Format(XqvTr("Invalid path: %s"), {path}));
  // The projects are written on systems whose folder separator is "\".
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (QDir::isRelativePath(path)) {
    QString base = aBasePath;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir(base).filePath(path);
  }
  path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // cleanPath has just removed any trailing slash, so it is put back on request; the root "/"
  // keeps its own and must not get a second.
  if (doIncludeTrailingDelimiter && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

QString TXqvImporterRobohelp::ResolveProjectPath(const QString& aPath, bool doIncludeTrailingDelimiter) const {
  return ResolvePath(FProjectRootPath, aPath, doIncludeTrailingDelimiter);
}

// A key serves for comparing, not for opening: on a file system that heeds letter case the
// lower-cased path may not exist. A relative path is completed from the current directory of the
// process, so pass full paths to get stable keys.
QString TXqvImporterRobohelp::GetFileKey(const QString& aPath) {
  QString path = aPath.trimmed();
  if (path.isEmpty()) return {};
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // cleanPath drops a trailing "/" (but keeps the root itself).
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
}

// Splits at both kinds of slash and cuts at the last dot only: "C:\docs\User.Guide.xpj" gives
// "User.Guide". A name such as ".htm" gives an empty string, which AddSnippet takes as nothing to
// import.
QString TXqvImporterRobohelp::GetFileBaseName(const QString& aFileName) {
  QString name = aFileName;
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) name = name.left(dot);
  return name.trimmed();
}

namespace {

// aPath below the project folder aRoot, found as it is written or, segment
// by segment, ignoring letter case; empty when none exists (or it leaves the
// folder).
QString FindInFolder(const QString& aRoot, const QString& aPath, bool wantFolder) {
  if (aRoot.isEmpty() || aPath.isEmpty()) return {};
  const QString root = QDir::cleanPath(aRoot);
  const QString path = QDir::cleanPath(aPath);
  const auto fits = [&](const QString& aFound) {
    const QFileInfo info(aFound);
    if (wantFolder ? !info.isDir() : !info.isFile()) return false;
    // Canonical paths have symbolic links resolved, so a link inside the folder that leads
    // elsewhere does not fit. The slash added to the root keeps "/p/Guide2/a.htm" from passing as
    // part of "/p/Guide". A path that does not exist fails the file or folder test above.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    return !canonicalRoot.isEmpty() &&
           (canonical == canonicalRoot || canonical.startsWith(canonicalRoot + QLatin1Char('/')));
  };
  if (fits(path)) return path;
  // A path outside the root comes back with a leading "..", or still absolute when it is on
  // another Windows drive. Both are turned away before any folder is listed.
  const QString relative = QDir(root).relativeFilePath(path);
  if (relative.isEmpty() || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")) ||
      QDir::isAbsolutePath(relative))
    return {};
  // Walks down one segment at a time: for "/p/Guide/Img/Logo.PNG" stored as "img/logo.png", "Img"
  // is matched to "img" and then "Logo.PNG" to "logo.png". An exact name is preferred over one
  // that differs in case, and the first listed match is final; the walk does not go back to try
  // another.
  QString reached = root;
  for (const QString& segment : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    const QString direct = reached + QLatin1Char('/') + segment;
    if (QFileInfo::exists(direct)) {
      reached = direct;
      continue;
    }
    QString match;
    for (const QString& entry : QDir(reached).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
      if (entry.compare(segment, Qt::CaseInsensitive) == 0) {
        match = entry;
        break;
      }
    if (match.isEmpty()) return {};
    reached += QLatin1Char('/') + match;
  }
  // The path put together from matches is tested again, because a segment may be a symbolic link
  // out of the folder, or the last one a folder where a file is wanted.
  return fits(reached) ? reached : QString();
}

}  // namespace

QString TXqvImporterRobohelp::ProjectFile(const QString& aPath) const {
  return FindInFolder(FProjectRootPath, aPath, false);
}

QString TXqvImporterRobohelp::ProjectFolder(const QString& aPath) const {
  QString found = FindInFolder(FProjectRootPath, aPath, true);
  if (!found.isEmpty() && !found.endsWith(QLatin1Char('/'))) found += QLatin1Char('/');
  return found;
}

// --------------------------------------------------------------------- XML

QString TXqvImporterRobohelp::GetChildNodeText(const pugi::xml_node& aNode, const char* aName) {
  if (!aNode) return {};
  const pugi::xml_node child = aNode.child(aName);
  return child ? XqvXmlText(child).trimmed() : QString();
}

QString TXqvImporterRobohelp::GetNodeAttribute(const pugi::xml_node& aNode, const char* aName) {
  if (!aNode) return {};
  const pugi::xml_attribute a = aNode.attribute(aName);
  return a ? QString::fromUtf8(a.value()).trimmed() : QString();
}

// The nodes returned are handles into aNode's document and are valid only as long as that document
// lives.
std::vector<pugi::xml_node> TXqvImporterRobohelp::ChildElements(const pugi::xml_node& aNode, const char* aName) {
  std::vector<pugi::xml_node> out;
  if (!aNode) return out;
  for (const pugi::xml_node& n : aNode.children())
    if (n.type() == pugi::node_element && XqvXmlNameIs(n, aName)) out.push_back(n);
  return out;
}

// ---------------------------------------------------------------- keywords

bool TXqvImporterRobohelp::KnowsKeyword(const QString& aCaption) const {
  // Looks only at keywords this importer has handled since the last ClearProject, not at those the
  // open project already holds.
  return FKeywordToKeywordId.contains(aCaption.trimmed().toLower());
}

// The first spelling becomes the caption: after "Install", " install " returns the same id and
// changes nothing. A failed creation is not remembered, so the next call with that caption tries
// again.
QString TXqvImporterRobohelp::GetOrCreateKeyword(const QString& aCaption) {
  const QString caption = aCaption.trimmed();
  if (caption.isEmpty() || !XqvKeywords) return {};
  const QString key = caption.toLower();
  const auto known = FKeywordToKeywordId.constFind(key);
  if (known != FKeywordToKeywordId.constEnd()) return known.value();
  const QString id = XqvKeywords->CreateKeyword();
  if (!id.isEmpty()) {
    XqvKeywords->SetKeywordCaption(id, caption);
    FKeywordToKeywordId.insert(key, id);
  }
  return id;
}

// ------------------------------------------------------------------- links

QString TXqvImporterRobohelp::ResolveHyperlink(const QString& aSourceFileKey,
                                               const QHash<QString, QString>& aFileToTopicId,
                                               const QString& aTarget, const QString& aExtras) {
  if (aTarget.isEmpty() || !XqvEditorHelper) return {};
  TXqvHyperlinkInfo h;
  const auto topicLink = [&](const QString& aTopic, const QString& anAnchor) {
    h.Kind = TXqvHyperlinkKind::xlkTopic;
    h.Param1 = aTopic;
    h.Param2 = anAnchor.toLower();
    return XqvEditorHelper->SetHyperlinkInfoToString(h);
  };
  const auto addressLink = [&] {
    h.Kind = TXqvHyperlinkKind::xlkInternetMail;
    h.Param1 = aTarget;
    h.Param2 = aExtras;
    return XqvEditorHelper->SetHyperlinkInfoToString(h);
  };
  // A link within the page needs the current topic to be the one being imported, which
  // ImportTopicFile arranges before it reads the HTML. "#Top" becomes the anchor "top" of that
  // topic.
  if (aTarget.startsWith(QLatin1Char('#')))
    return topicLink(XqvTopics ? XqvTopics->GetCurrentTopic() : QString(), aTarget.mid(1));
  // Tested before the split at "#", so a web address keeps its fragment and is stored whole.
  if (IsUrl(aTarget) || IsMailToLink(aTarget)) return addressLink();
  // From the source key "/p/guide/a.htm", the target "Sub\B%20C.htm#Intro" splits into a path and
  // the bookmark "Intro". The path decodes to "Sub/B C.htm", the key becomes "/p/guide/sub/b
  // c.htm", and a mapped file gives a link to its topic with the anchor "intro".
  const int hash = aTarget.indexOf(QLatin1Char('#'));
  const QString path = hash < 0 ? aTarget : aTarget.left(hash);
  QString bookmark = hash < 0 ? QString() : aTarget.mid(hash + 1);
  QString filePath;
  if (!path.isEmpty()) {
    // Backslashes would be escaped by the URI reader: read them as "/".
    const QUrl uri(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // Takes the path part alone, so a query such as "?x=1" after the file name does not stop the
    // file from being found.
    filePath = uri.path(QUrl::FullyDecoded);
    if (hash < 0) bookmark = uri.fragment(QUrl::FullyDecoded);
  }
  // A target without a path part refers to the source file itself, so its key is the starting
  // value.
  QString key = aSourceFileKey;
  if (!filePath.isEmpty()) {
    try {
      key = GetFileKey(ResolvePath(QFileInfo(aSourceFileKey).path(), filePath));
    } catch (const Exception&) {
      // A path that cannot be resolved keeps the target as written, as an address, so one bad link
      // does not end the import of the page.
      return addressLink();
    }
  }
  const auto topic = aFileToTopicId.constFind(key);
  if (!key.isEmpty() && topic != aFileToTopicId.constEnd()) return topicLink(topic.value(), bookmark);
  return addressLink();
}

// An empty target leaves anItemTag as the reader passed it in.
void TXqvImporterRobohelp::DoReadHyperlink(const QString& aTarget, const QString& anExtras, QString& anItemTag) {
  if (!aTarget.isEmpty()) anItemTag = ResolveHyperlink(FCurrentTopicFileName, FFileToTopicId, aTarget, anExtras);
}

// ------------------------------------------------------- topics and items

void TXqvImporterRobohelp::ImportTopicFile(const QString& aTopicId, const QString& aFilePath) {
  if (!XqvEditor || !XqvTopics || aTopicId.isEmpty() || aFilePath.isEmpty()) return;
  const QString file = ProjectFile(aFilePath);
  if (file.isEmpty()) return;
  // The file key and the current topic are set before the HTML is read, because the link handler
  // runs during the reading and depends on both: the key gives the folder for relative links, the
  // topic the owner of "#" links.
  FCurrentTopicFileName = GetFileKey(file);
  XqvTopics->SetCurrentTopic(aTopicId);
  TXqvImporterTempEditor temp;
  if (!temp.Editor()) return;
  // The handler has to be in place before the insertion below; set afterwards, it would miss the
  // links of this file.
  if (TCustomRichView* view = RVControlOf(temp.Editor()))
    view->OnReadHyperlink = [this](const QString& aTarget, const QString& anExtras, TRVReaderFormat, int&,
                                   QString& anItemTag, QString&) { DoReadHyperlink(aTarget, anExtras, anItemTag); };
  // On failure the method leaves before SetAsTopicContent, so the topic's content is untouched,
  // though the current topic has already been switched.
  if (!XqvEditor->InsertContentFromHTMLFile(temp.Editor(), file)) return;
  // A picture the topic file names outside the project's folder stays out,
  // as a picture that was not found does.
  if (TCustomRichView* view = RVControlOf(temp.Editor()))
    view->RVData().IterateForward([this](TCustomRVData& aData, int anItemNo) {
      auto* picture = dynamic_cast<TRVGraphicItemInfo*>(aData.GetItem(anItemNo));
      // This check comes before ImportImagesToLibrary, so an emptied picture has no data left to
      // be copied there. Pictures without a file name are not touched.
      if (picture && !picture->ImageFileName.isEmpty() && ProjectFile(picture->ImageFileName).isEmpty()) {
        // Only the picture's data and name are emptied; the item itself stays, so the item numbers
        // do not shift while the iteration is running.
        picture->GraphicData.clear();
        picture->GraphicFormat.clear();
        picture->ImageFileName.clear();
      }
      return true;
    });
  // Both changes are made in the temporary editor, so they have to precede the hand-over to the
  // topic.
  if (XqvEditorHelper) {
    XqvEditorHelper->ImportImagesToLibrary(temp.Editor());
    XqvEditorHelper->ReplaceAnchorsToLowercase(temp.Editor());
  }
  XqvEditor->SetAsTopicContent(temp.Editor(), aTopicId);
}

// An empty result means that no topic was made. Callers can pass it on to MapFileToTopic and
// ImportTopicFile, which both ignore an empty id.
QString TXqvImporterRobohelp::CreateChildTopic(const QString& aParentTopicId, const QString& aCaption) {
  if (!XqvTopics) return {};
  const QString topic = XqvTopics->CreateTopic();
  if (topic.isEmpty()) return {};
  XqvTopics->MoveTopic(topic, aParentTopicId, xtamAddChild);
  XqvTopics->SetTopicCaption(topic, aCaption);
  UpdateProgress(Format(XqvTr("Creating topic \"%s\""), {aCaption}), -1, -1);
  return topic;
}

// aKind is 7 for the snippets of AddSnippet and 5 for the variables of AddVariable; only kind 7
// gets a file extension. An empty result means no item was created.
QString TXqvImporterRobohelp::CreateLibraryItem(int aKind, const QString& aCaption) {
  if (!XqvLibraryItems) return {};
  const QString item = XqvLibraryItems->CreateItem();
  if (item.isEmpty()) return {};
  XqvLibraryItems->SetItemKind(item, aKind);
  XqvLibraryItems->SetItemCaption(item, aCaption);
  // As the library item editor stores them: content kept in the project,
  // snippets as native rich text.
  XqvLibraryItems->SetItemSource(item, 1);
  if (aKind == 7) XqvLibraryItems->SetItemExtension(item, QStringLiteral("rvf"));
  return item;
}

// The caption is the file's base name. aFile is passed on as given, without a ProjectFile lookup,
// so the caller supplies a path that already exists. Adding the same file twice makes two items,
// and the map then points to the later one.
void TXqvImporterRobohelp::AddSnippet(const QString& aFile) {
  const QString caption = GetFileBaseName(aFile);
  if (caption.isEmpty() || !XqvLibraryItemsEx) return;
  const QString item = CreateLibraryItem(7, caption);
  if (item.isEmpty()) return;
  XqvLibraryItemsEx->_SetItemContentRVF_FromHtml(item, aFile, nullptr);
  FSnippetFileToItemId.insert(GetFileKey(aFile), item);
}

void TXqvImporterRobohelp::AddVariable(const QString& aName, const QString& aValue) {
  if (aName.isEmpty() || !XqvLibraryItems) return;
  const QString item = CreateLibraryItem(5, aName);
  if (item.isEmpty()) return;
  XqvLibraryItems->SetItemContentFromText(item, aValue);
  // The caption keeps the project's spelling while the map key is lower-cased, so lookups have to
  // lower-case the name too. For names that differ only in case the last item added is the one
  // found.
  FVariableNameToItemId.insert(aName.toLower(), item);
}

namespace {
constexpr const char* kTopicIdAttribute = "xqv-topic-id";
}  // namespace

// An existing mark is overwritten, so an entry carries one topic id at a time. The node is passed
// by value but is a handle, so the change lands in the loaded document; the file on disk is not
// written.
void TXqvImporterRobohelp::SetEntryTopic(pugi::xml_node aNode, const QString& aTopicId) {
  pugi::xml_attribute mark = aNode.attribute(kTopicIdAttribute);
  if (!mark) mark = aNode.append_attribute(kTopicIdAttribute);
  mark.set_value(aTopicId.toUtf8().constData());
}

QString TXqvImporterRobohelp::GetEntryTopic(const pugi::xml_node& aNode) {
  return GetNodeAttribute(aNode, kTopicIdAttribute);
}

void TXqvImporterRobohelp::ClearEntryTopics(pugi::xml_document& aDocument) {
  // A mark written into the file itself must not address a topic of the
  // open project: only marks of this run count.
  std::vector<pugi::xml_node> stack{aDocument};
  // An explicit stack instead of recursion keeps deeply nested entries from using up the call
  // stack. The order of the visits does not matter, as each element is treated alone.
  while (!stack.empty()) {
    pugi::xml_node n = stack.back();
    stack.pop_back();
    n.remove_attribute(kTopicIdAttribute);
    for (const pugi::xml_node& c : n.children())
      if (c.type() == pugi::node_element) stack.push_back(c);
  }
}

// If two TOC entries name "Intro.htm" and "intro.HTM" in one folder, they share a key and links to
// the file lead to the first entry's topic. FMappedFiles exists beside the hash because a QHash
// has no dependable order.
void TXqvImporterRobohelp::MapFileToTopic(const QString& aPath, const QString& aTopicId) {
  const QString key = GetFileKey(aPath);
  if (key.isEmpty() || aTopicId.isEmpty() || FFileToTopicId.contains(key)) return;
  FFileToTopicId.insert(key, aTopicId);
  FMappedFiles.push_back({key, aPath});
}

// Hidden files are included, and linked subfolders are not followed. A missing folder gives an
// empty list, not an error.
QStringList TXqvImporterRobohelp::FilesIn(const QString& aFolder, const QStringList& aWildcards, bool doRecurse) {
  QStringList out;
  if (aFolder.isEmpty() || !QFileInfo(aFolder).isDir()) return out;
  QDirIterator it(aFolder, aWildcards, QDir::Files | QDir::Hidden,
                  doRecurse ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
  while (it.hasNext()) out << QDir::cleanPath(it.next());
  // The iterator delivers files in no fixed order, so they are sorted to make runs repeatable.
  // Letter case is ignored first, putting "a.htm" before "B.htm"; the exact comparison then
  // settles names that differ only in case.
  std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  return out;
}

void TXqvImporterRobohelp::LoadXmlFile(pugi::xml_document& aDocument, const QString& aFileName) {
  XqvXmlLoadFile(aDocument, aFileName);
}

// Skips whatever may stand before the root element, such as comments or the XML declaration. The
// null node returned for a document without elements tests as false, which ReadProjectDocument
// relies on to report an invalid project.
pugi::xml_node TXqvImporterRobohelp::DocumentElement(const pugi::xml_document& aDocument) {
  for (const pugi::xml_node& n : aDocument.children())
    if (n.type() == pugi::node_element) return n;
  return {};
}
