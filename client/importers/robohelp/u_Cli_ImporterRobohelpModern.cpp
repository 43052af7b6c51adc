/*
 * Imports a project whose root folders hold the TOCs, topics, snippets and variables as separate
 * files. ReadProjectFile resolves those folders, lists the TOC files and picks a default with the
 * help of the publishing presets. DoImport creates topics for all TOC entries, then "invisible"
 * topics for content files no TOC has claimed, and only then imports the contents. Both kinds of
 * topic enter the same file map, which decides what counts as unclaimed and which later drives the
 * keyword import from the HTML files' own metadata.
 */
#include "u_Cli_ImporterRobohelpModern.h"

#include <QDir>
#include <QFileInfo>

#include <gumbo.h>
#include <pugixml.hpp>

#include <functional>

#include "Xqv.RichText.Readers.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_ImporterToc.h"

// Pairs the class name with a factory, so that code holding only this record can create the
// importer for a file name.
const TXqvImporterRobohelpClassInfo TXqvImporterRobohelpModern::ClassInfo = {
    "TXqvImporterRobohelpModern", [](const QString& aFileName) -> std::unique_ptr<TXqvImporterRobohelp> {
      return std::make_unique<TXqvImporterRobohelpModern>(aFileName);
    }};

namespace {

// Walks the parsed HTML depth-first (with a stack: topic files may nest
// deeply) until aVisit answers false.
void WalkHtml(const QString& aFileName, const std::function<bool(const GumboNode*)>& aVisit) {
  if (!QFileInfo(aFileName).isFile()) return;
  const QByteArray bytes = XqvImporterReadFile(aFileName);
  if (bytes.isEmpty()) return;
  // Gumbo takes UTF-8 only, so the bytes are decoded first and encoded again. The buffer must
  // outlive the parse tree, whose nodes keep pointers into the source text.
  const QByteArray utf8 = RVDecodeHtmlBytes(bytes, 0).toUtf8();
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
  if (!output) return;
  std::vector<const GumboNode*> stack{output->document};
  while (!stack.empty()) {
    const GumboNode* n = stack.back();
    stack.pop_back();
    // Leaves the loop rather than the function, so that the parse tree is still released below.
    if (n->type == GUMBO_NODE_ELEMENT && !aVisit(n)) break;
    const GumboVector* children = n->type == GUMBO_NODE_DOCUMENT  ? &n->v.document.children
                                  : n->type == GUMBO_NODE_ELEMENT ? &n->v.element.children
                                                                  : nullptr;
    // Pushed last to first, so the first child is popped first: children A, B, C go on as C, B, A,
    // and A with all its descendants is visited before B. Callers rely on this document order.
    if (children)
      for (unsigned i = children->length; i > 0; --i) stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
  }
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

// aNode must be an element, because v is a union and another node type would be read wrongly. A
// missing attribute and an empty one both come back as an empty string.
QString HtmlAttribute(const GumboNode* aNode, const char* aName) {
  const GumboAttribute* a = gumbo_get_attribute(&aNode->v.element.attributes, aName);
  return a ? QString::fromUtf8(a->value) : QString();
}

// Joins only the text directly inside the element, which is enough for a title, since HTML parses
// its content as plain text. The same precondition on aNode applies.
QString HtmlText(const GumboNode* aNode) {
  QString out;
  const GumboVector& children = aNode->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) {
    const auto* c = static_cast<const GumboNode*>(children.data[i]);
    if (c->type == GUMBO_NODE_TEXT || c->type == GUMBO_NODE_WHITESPACE) out += QString::fromUtf8(c->v.text.text);
  }
  return out;
}

}  // namespace

TXqvImporterRobohelpModern::TXqvImporterRobohelpModern(const QString& aFileName) : TXqvImporterRobohelp(aFileName) {}

TXqvImporterRobohelpModern::~TXqvImporterRobohelpModern() = default;

QString TXqvImporterRobohelpModern::GetHtmlTitle(const QString& aFileName) {
  QString title;
  WalkHtml(aFileName, [&](const GumboNode* n) {
    // The first title element ends the walk, even if it is blank; the result is then empty and
    // callers fall back to another caption.
    if (n->v.element.tag != GUMBO_TAG_TITLE) return true;
    title = HtmlText(n).trimmed();
    return false;
  });
  return title;
}

void TXqvImporterRobohelpModern::GetHtmlIndexKeywords(const QString& aFileName, QStringList* aKeywords) {
  // If the file does not exist, the caller's list is left as it was; it is cleared only after this
  // test.
  if (!aKeywords || !QFileInfo(aFileName).isFile()) return;
  aKeywords->clear();
  WalkHtml(aFileName, [&](const GumboNode* n) {
    if (n->v.element.tag != GUMBO_TAG_META ||
        HtmlAttribute(n, "name").compare(QLatin1String("rh-index-keywords"), Qt::CaseInsensitive) != 0)
      return true;
    // Content "Print, print,, Save" gives "Print" and "Save": pieces are trimmed, empty ones
    // dropped, and repeats in another case ignored.
    for (const QString& piece : HtmlAttribute(n, "content").split(QLatin1Char(','))) {
      const QString keyword = piece.trimmed();
      if (!keyword.isEmpty() && !aKeywords->contains(keyword, Qt::CaseInsensitive)) aKeywords->append(keyword);
    }
    // Goes on after a match, so several such meta elements in one file add up.
    return true;
  });
}

QString TXqvImporterRobohelpModern::TitleOf(const QString& aPath) const {
  const QString file = ProjectFile(aPath);
  // A path that ProjectFile does not accept yields no title, and the file is not opened.
  return file.isEmpty() ? QString() : GetHtmlTitle(file);
}

QString TXqvImporterRobohelpModern::GetChildNodeAttribute(const pugi::xml_node& aNode, const char* aChildName,
                                                          const char* anAttributeName) {
  if (!aNode) return {};
  return GetNodeAttribute(aNode.child(aChildName), anAttributeName);
}

// ------------------------------------------------------------ project file

bool TXqvImporterRobohelpModern::ReadProjectFile() {
  FInvisibleTopicsParentId.clear();
  FInvisibleTopicFiles.clear();
  FRootFolders = {};
  ClearImportState();
  return ReadProjectDocument("project", [this](const pugi::xml_node& project) {
    FProjectTitle = GetChildNodeText(project, "title");
    FLanguage = GetChildNodeText(project.child("preferences"), "language");
    // A root folder that lies outside the project's folder is taken as not
    // given: a project names its own folders only.
    const auto root = [&](const char* aKind) {
      return ProjectFolder(ResolveProjectPath(GetChildNodeAttribute(project, aKind, "root"), true));
    };
    FRootFolders.Condition = root("condition");
    FRootFolders.Content = root("content");
    FRootFolders.Glossary = root("glossary");
    FRootFolders.Index = root("index");
    FRootFolders.MicroContent = root("microcontent");
    FRootFolders.SeeAlso = root("seealso");
    FRootFolders.Snippets = root("snippets");
    FRootFolders.Toc = root("toc");
    FRootFolders.Variable = root("variable");
    // Needs FRootFolders.Toc, so it has to follow the assignments above.
    ReadTocFileNames();
  });
}

void TXqvImporterRobohelpModern::ReadTocFileNames() {
  ClearTocs();
  if (FRootFolders.Toc.isEmpty()) return;
  QString firstOnline;
  for (const QString& file : FilesIn(FRootFolders.Toc, {QStringLiteral("*.toc")}, false)) {
    if (ProjectFile(file).isEmpty()) continue;
    TXqvImporterRobohelpTocType type = rhttUnknown;
    try {
      pugi::xml_document document;
      LoadXmlFile(document, file);
      const QString kind = GetNodeAttribute(DocumentElement(document), "type").toLower();
      // The type comes from the root element's "type" attribute. A file with another value, or one
      // that cannot be loaded, is still listed, with its type unknown.
      if (kind == QLatin1String("booktoc")) type = rhttBook;
      else if (kind == QLatin1String("toc")) type = rhttOnline;
    } catch (const std::exception&) {
      type = rhttUnknown;
    }
    const QString name = QFileInfo(file).completeBaseName();
    AddAvailableToc(name, file, type);
    if (type == rhttOnline && firstOnline.isEmpty()) firstOnline = name;
  }
  // The preset's TOC is held in the default fields only for now; each branch below either sets a
  // listed TOC or clears both fields.
  FDefaultTocFileName = GetPresetTocFileName();
  if (!FDefaultTocFileName.isEmpty()) FDefaultTocName = QFileInfo(FDefaultTocFileName).completeBaseName();
  const QString preset = FDefaultTocName;
  TXqvImporterRobohelpTocInfo info;
  const bool presetAvailable = !preset.isEmpty() && FindAvailableTocInfo(preset, info);
  // An online TOC is preferred. If the preset names the book TOC "Print" and the folder also holds
  // the online TOC "Main", "Main" becomes the default. A preset naming an online TOC wins over the
  // first one found. Only without any online TOC can the preset choose another type.
  if (!firstOnline.isEmpty()) {
    SetDefaultToc(presetAvailable && info.FTocType == rhttOnline ? info.FName : firstOnline);
  } else if (presetAvailable) {
    SetDefaultToc(info.FName);
  } else if (!FAvailableTocNames.isEmpty()) {
    // A preset naming a TOC the toc folder does not hold cannot be imported:
    // the first TOC there stands in.
    SetDefaultToc(FAvailableTocNames.first());
  } else {
    FDefaultTocName.clear();
    FDefaultTocFileName.clear();
  }
}

QString TXqvImporterRobohelpModern::GetPresetTocFileName() const {
  if (FProjectRootPath.isEmpty()) return {};
  // The folder name is appended directly, so FProjectRootPath has to end with a separator.
  const QString folder = ProjectFolder(FProjectRootPath + QStringLiteral("publish/presets"));
  if (folder.isEmpty()) return {};
  QString best;
  // Below the lowest score, so that a preset of an unlisted type, which scores 0, can still be
  // chosen when nothing better exists.
  int bestScore = -1;
  for (const QString& file : FilesIn(folder, {QStringLiteral("*.preset")}, false)) {
    try {
      if (ProjectFile(file).isEmpty()) continue;
      pugi::xml_document document;
      LoadXmlFile(document, file);
      const pugi::xml_node root = DocumentElement(document);
      // The path in a preset is relative to the preset file, not to the project. Presets without a
      // usable TOC drop out before scoring.
      const QString toc = ProjectFile(
          ResolvePath(QFileInfo(file).path(), GetChildNodeText(root.child("content").child("toc"), "path")));
      if (toc.isEmpty()) continue;
      const QString name = GetChildNodeText(root, "name").toLower();
      const QString type = GetChildNodeText(root, "type").toLower();
      int score = 0;
      // The name is tested before the type, so a preset called "Responsive HTML5" scores 400
      // whatever its type says.
      if (name == QLatin1String("responsive html5")) score = 400;
      else if (type == QLatin1String("html5")) score = 300;
      else if (type == QLatin1String("frameless")) score = 250;
      else if (type == QLatin1String("multiscreenhtml5")) score = 200;
      else if (type == QLatin1String("chm")) score = 100;
      else if (type == QLatin1String("epub")) score = 50;
      // Strictly greater, so the first preset found keeps a tie. Scores of 50, 300 and 300 in that
      // order select the second preset.
      if (score > bestScore) {
        bestScore = score;
        best = toc;
      }
    } catch (const std::exception&) {
      // An unreadable preset only does not count.
    }
  }
  return best;
}

// ------------------------------------------------------------------ import

bool TXqvImporterRobohelpModern::DoImport() {
  if (!StartImport()) return false;
  try {
    if (ImportVariables()) {
      UpdateProgress(XqvTr("Importing variables"), -1, -1);
      DoImportVariables();
    }
    if (ImportSnippets()) {
      UpdateProgress(XqvTr("Importing snippets"), -1, -1);
      DoImportSnippets();
    }
    UpdateProgress(XqvTr("Importing topics"), -1, -1);
    QStringList names;
    GetResolvedTocNamesToImport(&names);
    if (names.isEmpty()) {
      AddError(XqvTr("No table of contents is available for import."));
      return false;
    }
    LoadTocs(names);
    if (FImportedTocs.empty()) {
      AddError(XqvTr("No valid table of contents is available for import."));
      return false;
    }
    // The first TOC that fails ends the import; CreateTocTopics has then already added the error.
    for (const auto& toc : FImportedTocs)
      if (!CreateTocTopics(*toc)) return false;
    // Must follow the topics of all TOCs: a file counts as invisible only if none of them has
    // mapped it.
    CreateInvisibleTopics();
    for (const auto& toc : FImportedTocs)
      if (!ImportTocContents(*toc)) return false;
    ImportInvisibleTopicContents();
    // Comes after both kinds of topic exist, because DoImportKeywords goes through the mapped
    // files.
    if (ImportKeywords()) {
      UpdateProgress(XqvTr("Importing keywords"), -1, -1);
      DoImportKeywords();
    }
  } catch (const std::exception&) {
    // DoImportVariables has no handler of its own, so an exception while a variable file is loaded
    // arrives here and ends the import before any topic is created.
    ReportCurrentException("Failed to import RoboHelp project.");
    return false;
  }
  return true;
}


namespace {

// The "book" and "page" entries directly below aNode, in order.
std::vector<pugi::xml_node> Entries(const pugi::xml_node& aNode) {
  std::vector<pugi::xml_node> out;
  for (const pugi::xml_node& n : aNode.children())
    if (n.type() == pugi::node_element && (XqvXmlNameIs(n, "book") || XqvXmlNameIs(n, "page"))) out.push_back(n);
  return out;
}

}  // namespace

bool TXqvImporterRobohelpModern::CreateTocTopics(TXqvImporterRobohelpToc& aToc) {
  const pugi::xml_node map = DocumentElement(aToc.XmlDocument());
  if (!map || !XqvXmlNameIs(map, "map")) {
    // The import stops here: say why.
    AddError(XqvTr("Failed to read table of contents file.") + QStringLiteral("\r\n") + aToc.FileName());
    return false;
  }
  try {
    // A single TOC puts its entries directly below the chosen parent; with two or more, each gets
    // a topic of its own name to hold them.
    if (FImportedTocs.size() < 2) aToc.SetParentTopicId(ParentTopic());
    else aToc.SetParentTopicId(CreateChildTopic(ParentTopic(), aToc.Name()));
    for (const pugi::xml_node& entry : Entries(map)) CreateTocItemTopic(entry, aToc.FileName(), aToc.ParentTopicId());
    return true;
  } catch (const std::exception&) {
    ReportCurrentException("Failed to read table of contents file.");
    return false;
  }
}

void TXqvImporterRobohelpModern::CreateTocItemTopic(pugi::xml_node aNode, const QString& aTocFileName,
                                                    const QString& aParentTopicId) {
  const bool isBook = XqvXmlNameIs(aNode, "book");
  QString caption = GetNodeAttribute(aNode, "navtitle");
  // Links are relative to the folder of the TOC file. ImportTocItemContent resolves them the same
  // way, so both walks arrive at the same path.
  const QString path = ResolvePath(QFileInfo(aTocFileName).path(), GetNodeAttribute(aNode, "href"));
  // Reading the title means parsing the HTML file, so it is done only when the entry has no
  // "navtitle". After it come the entry's own "title" child, the file's base name and finally a
  // generic word. An entry without "navtitle" that links to an untitled "setup.htm" and has no
  // "title" child is named after the file.
  if (caption.isEmpty() && !path.isEmpty()) caption = TitleOf(path);
  if (caption.isEmpty()) caption = GetChildNodeText(aNode, "title");
  if (caption.isEmpty() && !path.isEmpty()) caption = GetFileBaseName(path);
  if (caption.isEmpty()) caption = isBook ? XqvTr("Book") : XqvTr("Topic");
  const QString topic = CreateChildTopic(aParentTopicId, caption);
  // Entries nested in this one would have no parent, so the branch ends here.
  if (topic.isEmpty()) return;
  // Ties the topic to the XML node, where ImportTocItemContent looks it up in the second walk.
  SetEntryTopic(aNode, topic);
  if (!path.isEmpty()) MapFileToTopic(path, topic);
  // Only a book passes its nested entries on; those below a page get no topic here.
  if (isBook)
    for (const pugi::xml_node& entry : Entries(aNode)) CreateTocItemTopic(entry, aTocFileName, topic);
}

void TXqvImporterRobohelpModern::CreateInvisibleTopics() {
  if (FRootFolders.Content.isEmpty() || !XqvTopics) return;
  for (const QString& file : FilesIn(FRootFolders.Content, {QStringLiteral("*.htm"), QStringLiteral("*.html")}, true)) {
    // Files claimed by a TOC are already in the map under the same key and are passed over.
    if (FFileToTopicId.contains(GetFileKey(file)) || ProjectFile(file).isEmpty()) continue;
    // The parent topic is made when the first unclaimed file turns up, so a project without such
    // files gets no empty "Invisible topics" entry.
    if (FInvisibleTopicsParentId.isEmpty()) {
      FInvisibleTopicsParentId = CreateChildTopic(ParentTopic(), XqvTr("Invisible topics"));
      if (FInvisibleTopicsParentId.isEmpty()) return;
      XqvTopics->SetTopicVisibility(FInvisibleTopicsParentId, 1);
    }
    QString caption = GetHtmlTitle(file);
    if (caption.isEmpty()) caption = GetFileBaseName(file);
    const QString topic = CreateChildTopic(FInvisibleTopicsParentId, caption);
    if (topic.isEmpty()) continue;
    // Mapping the file also includes it in the keyword import, just like a file from a TOC.
    MapFileToTopic(file, topic);
    // Remembered so that ImportInvisibleTopicContents can fill these topics once the TOC contents
    // are in.
    FInvisibleTopicFiles.append(file);
  }
}

bool TXqvImporterRobohelpModern::ImportTocContents(TXqvImporterRobohelpToc& aToc) {
  const pugi::xml_node map = DocumentElement(aToc.XmlDocument());
  // Adds no error of its own: CreateTocTopics has already tested the same document and reported a
  // wrong root element.
  if (!map || !XqvXmlNameIs(map, "map")) return false;
  try {
    for (const pugi::xml_node& entry : Entries(map)) ImportTocItemContent(entry, aToc.FileName());
    return true;
  } catch (const std::exception&) {
    ReportCurrentException("Failed to import topic content.");
    return false;
  }
}

void TXqvImporterRobohelpModern::ImportTocItemContent(const pugi::xml_node& aNode, const QString& aTocFileName) {
  const QString topic = GetEntryTopic(aNode);
  const QString href = GetNodeAttribute(aNode, "href");
  if (!href.isEmpty()) ImportTopicFile(topic, ResolvePath(QFileInfo(aTocFileName).path(), href));
  for (const pugi::xml_node& entry : Entries(aNode)) ImportTocItemContent(entry, aTocFileName);
}

void TXqvImporterRobohelpModern::ImportInvisibleTopicContents() {
  for (const QString& file : std::as_const(FInvisibleTopicFiles))
    ImportTopicFile(FFileToTopicId.value(GetFileKey(file)), file);
}

void TXqvImporterRobohelpModern::DoImportKeywords() {
  if (!XqvTopicsKeywords) return;
  // Covers TOC files and invisible ones alike, since both were entered through MapFileToTopic. The
  // keywords come as a flat list here and are given no parent.
  for (const TMappedFile& mapped : FMappedFiles) {
    const QString file = ProjectFile(mapped.Path);
    if (file.isEmpty()) continue;
    QStringList keywords;
    GetHtmlIndexKeywords(file, &keywords);
    const QString topic = FFileToTopicId.value(mapped.Key);
    if (keywords.isEmpty() || topic.isEmpty()) continue;
    for (const QString& keyword : std::as_const(keywords)) {
      // Asked before the keyword is created, so the progress text appears once for a new keyword
      // and not for each topic that uses it.
      if (!KnowsKeyword(keyword)) UpdateProgress(Format(XqvTr("Creating keyword \"%s\""), {keyword}), -1, -1);
      const QString id = GetOrCreateKeyword(keyword);
      if (!id.isEmpty()) XqvTopicsKeywords->AssociateTopicWithKeyword(topic, id);
    }
  }
}

void TXqvImporterRobohelpModern::DoImportSnippets() {
  if (FRootFolders.Snippets.isEmpty()) return;
  for (const QString& file : FilesIn(FRootFolders.Snippets, {QStringLiteral("*.hts")}, true))
    if (!ProjectFile(file).isEmpty()) AddSnippet(file);
}

void TXqvImporterRobohelpModern::DoImportVariables() {
  if (FRootFolders.Variable.isEmpty()) return;
  for (const QString& file : FilesIn(FRootFolders.Variable, {QStringLiteral("*.var")}, true)) {
    if (ProjectFile(file).isEmpty()) continue;
    pugi::xml_document document;
    LoadXmlFile(document, file);
    const pugi::xml_node map = DocumentElement(document);
    // A file with another root element is skipped without an error, and the remaining files are
    // still read.
    if (!map || !XqvXmlNameIs(map, "map")) continue;
    // The name is in the "keys" attribute and the value lies three levels down: a keydef with keys
    // "Product" whose topicmeta, keywords and keyword elements end in the text "Editor" gives the
    // variable "Product" with the value "Editor". Missing levels need no test, as pugixml answers
    // child() on a null node with another null node.
    for (const pugi::xml_node& keydef : ChildElements(map, "keydef"))
      AddVariable(GetNodeAttribute(keydef, "keys"),
                  GetChildNodeText(keydef.child("topicmeta").child("keywords"), "keyword"));
  }
}
