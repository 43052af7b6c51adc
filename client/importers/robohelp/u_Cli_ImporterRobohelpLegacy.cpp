/*
 * Reads an XML project into topics, keywords and library items in two stages. ReadProjectFile
 * records the collection paths, the index table and the available TOCs; DoImport then works from
 * that state. Each chosen TOC is walked twice: the first walk creates the topics and ties them to
 * XML nodes and file paths, the second imports the linked files into them. Keywords come last,
 * because index sections name files and are matched to topics through the file-to-topic map that
 * the first walk fills.
 */
#include "u_Cli_ImporterRobohelpLegacy.h"

#include <QFileInfo>

#include <pugixml.hpp>

#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"

// Pairs the class name with a factory, so that code holding only this record can create the
// importer for a file name.
const TXqvImporterRobohelpClassInfo TXqvImporterRobohelpLegacy::ClassInfo = {
    "TXqvImporterRobohelpLegacy", [](const QString& aFileName) -> std::unique_ptr<TXqvImporterRobohelp> {
      return std::make_unique<TXqvImporterRobohelpLegacy>(aFileName);
    }};

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// An Index or TOC entry whose "default" child says "default".
bool MarkedDefault(const QString& aText) { return aText.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0; }

}  // namespace

TXqvImporterRobohelpLegacy::TXqvImporterRobohelpLegacy(const QString& aFileName) : TXqvImporterRobohelp(aFileName) {}

TXqvImporterRobohelpLegacy::~TXqvImporterRobohelpLegacy() = default;

// ------------------------------------------------------------ project file

bool TXqvImporterRobohelpLegacy::ReadProjectFile() {
  // Dropped before the document is opened, so that a failed read cannot leave index or collection
  // paths of an earlier project behind.
  FDefaultIndexFileName.clear();
  FIndexFileNames.clear();
  FCollectionFiles = {};
  ClearImportState();
  return ReadProjectDocument("rhpml", [this](const pugi::xml_node& project) {
    const pugi::xml_node properties = project.child("projectproperties");
    FProjectTitle = GetChildNodeText(properties, "projecttitle");
    FLanguage = GetChildNodeText(properties, "language");
    const pugi::xml_node collections = project.child("Collections");
    FCollectionFiles.BuildTag = ResolveProjectPath(GetChildNodeText(collections, "BuildTagCollectionFilename"));
    FCollectionFiles.Folder = ResolveProjectPath(GetChildNodeText(collections, "FolderCollectionFilename"));
    FCollectionFiles.Map = ResolveProjectPath(GetChildNodeText(collections, "MapFileCollectionFilename"));
    FCollectionFiles.Snippet = ResolveProjectPath(GetChildNodeText(collections, "SnippetCollectionFilename"));
    FCollectionFiles.Variable = ResolveProjectPath(GetChildNodeText(collections, "VariableCollectionFilename"));
    ReadIndexFileNames(project);
    ReadTocFileNames(project);
  });
}

void TXqvImporterRobohelpLegacy::ReadIndexFileNames(const pugi::xml_node& aProject) {
  FDefaultIndexFileName.clear();
  FIndexFileNames.clear();
  for (const pugi::xml_node& entry : ChildElements(aProject.child("IndexFileNames"), "Index")) {
    const QString path = ResolveProjectPath(GetChildNodeText(entry, "file"));
    if (path.isEmpty()) continue;
    const QString key = GetFileBaseName(path).toLower();
    // The first file of a base name keeps the key: after "Main", a later "MAIN" in another folder
    // is not entered. It can still become the default index below, since that test does not depend
    // on the insertion. If several entries are marked, the last one wins.
    if (!FIndexFileNames.contains(key)) FIndexFileNames.insert(key, path);
    if (MarkedDefault(GetChildNodeText(entry, "default"))) FDefaultIndexFileName = path;
  }
  // A sole index needs no mark. With two or more and none marked the default stays empty, and only
  // TOCs with an index of their own base name get keywords.
  if (FDefaultIndexFileName.isEmpty() && FIndexFileNames.size() == 1)
    FDefaultIndexFileName = FIndexFileNames.cbegin().value();
}

void TXqvImporterRobohelpLegacy::ReadTocFileNames(const pugi::xml_node& aProject) {
  ClearTocs();
  bool marked = false;
  for (const pugi::xml_node& entry : ChildElements(aProject.child("TOCFileNames"), "TOC")) {
    const QString path = ResolveProjectPath(GetChildNodeText(entry, "file"));
    if (path.isEmpty()) continue;
    const QString name = GetFileBaseName(path);
    // The project entry tells nothing about the kind of TOC here, so the type is left unknown.
    AddAvailableToc(name, path, rhttUnknown);
    if (MarkedDefault(GetChildNodeText(entry, "default"))) {
      SetDefaultToc(name);
      marked = true;
    }
  }
  // Without a marked entry, the first TOC listed becomes the default.
  if (!marked && !FAvailableTocNames.isEmpty()) SetDefaultToc(FAvailableTocNames.first());
}

// With index keys "guide" and "main", TOC "Guide" gets the first by name. A default TOC "Help" has
// no key of its own and gets FDefaultIndexFileName, which may be empty. Another TOC "Notes" gets
// nothing, so the default index is not spread over unrelated TOCs.
QString TXqvImporterRobohelpLegacy::GetIndexFileForToc(const QString& aTocName) const {
  const QString name = aTocName.trimmed();
  if (name.isEmpty()) return {};
  const auto found = FIndexFileNames.constFind(name.toLower());
  if (found != FIndexFileNames.constEnd()) return found.value();
  if (name.compare(FDefaultTocName.trimmed(), Qt::CaseInsensitive) == 0) return FDefaultIndexFileName;
  return {};
}

// ------------------------------------------------------------------ import

bool TXqvImporterRobohelpLegacy::DoImport() {
  if (!StartImport()) return false;
  try {
    if (ImportVariables()) DoImportVariables();
    if (ImportSnippets()) DoImportSnippets();
    UpdateProgress(XqvTr("Importing topics"), -1, -1);
    QStringList names;
    GetResolvedTocNamesToImport(&names);
    LoadTocs(names, "No valid table of contents is available for import.");
    // A loop of its own, so that the entries of all TOCs have their topics before the first file
    // is imported.
    for (const auto& toc : FImportedTocs) CreateTocTopics(*toc);
    for (const auto& toc : FImportedTocs) ImportTocContents(*toc);
    if (ImportKeywords()) DoImportKeywords();
  } catch (const std::exception&) {
    // The variable and snippet steps and each index file handle their own exceptions, so one
    // unreadable collection does not end the import. An exception from the TOC steps arrives here
    // and does.
    ReportCurrentException("Failed to import RoboHelp project.");
    return false;
  }
  return true;
}


void TXqvImporterRobohelpLegacy::CreateTocTopics(TXqvImporterRobohelpToc& aToc) {
  const pugi::xml_node root = DocumentElement(aToc.XmlDocument());
  if (!root || !XqvXmlNameIs(root, "toc")) return;
  const std::vector<pugi::xml_node> items = ChildElements(root, "item");
  if (items.empty()) return;
  // A single TOC puts its entries straight below the chosen parent; two or more get a topic each,
  // named after the TOC, to keep their entries apart. A TOC without items has returned by now and
  // leaves no empty topic.
  if (FImportedTocs.size() < 2) aToc.SetParentTopicId(ParentTopic());
  else aToc.SetParentTopicId(CreateChildTopic(ParentTopic(), aToc.Name()));
  for (const pugi::xml_node& item : items) CreateTocItemTopic(item, aToc, aToc.ParentTopicId());
}

void TXqvImporterRobohelpLegacy::CreateTocItemTopic(pugi::xml_node aNode, TXqvImporterRobohelpToc& aToc,
                                                    const QString& aParentTopicId) {
  QString caption = GetNodeAttribute(aNode, "name");
  const QString path = ResolveProjectPath(GetNodeAttribute(aNode, "link"));
  // An unnamed entry takes the base name of its linked file. With no link either, it is called
  // "Book" if the node has content and "Topic" if not.
  if (caption.isEmpty() && !path.isEmpty()) caption = GetFileBaseName(path);
  if (caption.isEmpty()) caption = aNode.first_child() ? XqvTr("Book") : XqvTr("Topic");
  const QString topic = CreateChildTopic(aParentTopicId, caption);
  // Without a topic there is no parent for the nested items, so the whole branch is left out.
  if (topic.isEmpty()) return;
  // The second walk finds the topic again through this node, so both walks must use the same
  // loaded document of aToc.
  SetEntryTopic(aNode, topic);
  if (!path.isEmpty()) MapFileToTopic(path, topic);
  for (const pugi::xml_node& item : ChildElements(aNode, "item")) CreateTocItemTopic(item, aToc, topic);
}

void TXqvImporterRobohelpLegacy::ImportTocContents(TXqvImporterRobohelpToc& aToc) {
  const pugi::xml_node root = DocumentElement(aToc.XmlDocument());
  if (!root || !XqvXmlNameIs(root, "toc")) return;
  for (const pugi::xml_node& item : ChildElements(root, "item")) ImportTocItemContent(item, aToc);
}

void TXqvImporterRobohelpLegacy::ImportTocItemContent(const pugi::xml_node& aNode, TXqvImporterRobohelpToc& aToc) {
  const QString topic = GetEntryTopic(aNode);
  const QString path = ResolveProjectPath(GetNodeAttribute(aNode, "link"));
  // An entry without a link keeps its empty topic, but its nested items are still visited.
  if (!topic.isEmpty() && !path.isEmpty()) ImportTopicFile(topic, path);
  for (const pugi::xml_node& item : ChildElements(aNode, "item")) ImportTocItemContent(item, aToc);
}

// --------------------------------------------------------------- keywords

void TXqvImporterRobohelpLegacy::DoImportKeywords() {
  if (FImportedTocs.empty()) return;
  QStringList files;
  for (const auto& toc : FImportedTocs) {
    const QString file = ProjectFile(GetIndexFileForToc(toc->Name()));
    // Two TOCs can lead to one file, for example when the default TOC falls back to an index that
    // another TOC matches by name. It is read once.
    if (!file.isEmpty() && !files.contains(file, Qt::CaseInsensitive)) files << file;
  }
  if (files.isEmpty()) return;
  UpdateProgress(XqvTr("Importing keywords"), -1, -1);
  for (const QString& file : std::as_const(files)) {
    // Caught for each file: a broken index adds an error and the next one is still read.
    try {
      pugi::xml_document document;
      LoadXmlFile(document, file);
      const pugi::xml_node root = DocumentElement(document);
      if (!root || !XqvXmlNameIs(root, "index")) continue;
      for (const pugi::xml_node& item : ChildElements(root, "item")) ImportKeywordItem(item, QString());
    } catch (const std::exception&) {
      AddError(XqvTr("Unable to read the RoboHelp keyword file.") + kCrLf + file + kCrLf +
               XqvExceptionMessage(std::current_exception()));
    }
  }
}

void TXqvImporterRobohelpLegacy::ImportKeywordItem(const pugi::xml_node& aNode, const QString& aParentKeywordId) {
  const QString name = GetNodeAttribute(aNode, "name");
  QString keyword;
  if (!name.isEmpty()) {
    // Must be asked before GetOrCreateKeyword, after which the name would no longer count as new.
    // If "Print" is first met at the top level and again below "File", it stays at the top level
    // and only gains the topics of the second entry.
    const bool isNew = !KnowsKeyword(name);
    if (isNew) UpdateProgress(Format(XqvTr("Creating keyword \"%s\""), {name}), -1, -1);
    keyword = GetOrCreateKeyword(name);
    // A keyword met before keeps its place.
    if (isNew && !keyword.isEmpty() && !aParentKeywordId.isEmpty() && XqvKeywords)
      XqvKeywords->MoveKeyword(keyword, aParentKeywordId, xkamAddChild);
  }
  if (!keyword.isEmpty() && XqvTopicsKeywords)
    for (const pugi::xml_node& section : ChildElements(aNode, "section")) {
      // A section whose file became no topic in this import finds nothing in the map and is
      // skipped.
      const QString topic = FFileToTopicId.value(GetFileKey(ResolveProjectPath(GetNodeAttribute(section, "link"))));
      if (!topic.isEmpty()) XqvTopicsKeywords->AssociateTopicWithKeyword(topic, keyword);
    }
  // Items below an unnamed entry move up to the nearest named one: with "A", then an unnamed
  // entry, then "B", keyword "B" goes below "A".
  for (const pugi::xml_node& item : ChildElements(aNode, "item"))
    ImportKeywordItem(item, keyword.isEmpty() ? aParentKeywordId : keyword);
}

// --------------------------------------------------- snippets and variables

void TXqvImporterRobohelpLegacy::DoImportSnippets() {
  const QString collection = ProjectFile(FCollectionFiles.Snippet);
  if (collection.isEmpty()) return;
  UpdateProgress(XqvTr("Importing snippets"), -1, -1);
  try {
    pugi::xml_document document;
    LoadXmlFile(document, collection);
    for (const pugi::xml_node& entry : ChildElements(DocumentElement(document).child("files"), "file")) {
      const QString file = ProjectFile(ResolveProjectPath(GetChildNodeText(entry, "name")));
      if (!file.isEmpty()) AddSnippet(file);
    }
  } catch (const std::exception&) {
    // Snippets added before the failure stay, and DoImport carries on with the topics.
    ReportCurrentException("Unable to read the RoboHelp snippet collection.");
  }
}

void TXqvImporterRobohelpLegacy::DoImportVariables() {
  const QString collection = ProjectFile(FCollectionFiles.Variable);
  if (collection.isEmpty()) return;
  UpdateProgress(XqvTr("Importing variables"), -1, -1);
  try {
    pugi::xml_document document;
    LoadXmlFile(document, collection);
    for (const pugi::xml_node& entry :
         ChildElements(DocumentElement(document).child("variables"), "variable"))
      AddVariable(GetChildNodeText(entry, "name"), GetChildNodeText(entry, "value"));
  } catch (const std::exception&) {
    ReportCurrentException("Unable to read the RoboHelp variable collection.");
  }
}
