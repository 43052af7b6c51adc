#pragma once
// What the two importers of RoboHelp help projects share (the ".xpj" one and
// the ".rhpj" one): the choice of importer by the project file's extension,
// the project-level values read from the project file, the tables of
// contents (TOCs) the project offers and which of them a run imports, the
// import switches, one keyword per keyword text, the path and file-key rules,
// the conversion of the links of imported topic files into the program's
// hyperlink targets, and the import of one topic file into one topic.
//
// Everything a project file names is read only when it lies inside the
// project's folder: a project file is outside input and must not make the
// importer read other files of the computer.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "u_Cli_ImporterBase.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class QObject;
class TXqvImporterRobohelp;

enum TXqvImporterRobohelpTocType { rhttUnknown, rhttBook, rhttOnline };

// Which TOCs a run imports: the default one only, those named in
// TocNamesToImport, or every TOC of the project.
enum TXqvImporterRobohelpTocImportMode { timSingle, timSpecific, timAll };

// One TOC a project offers.
struct TXqvImporterRobohelpTocInfo {
  bool FIsDefault = false;
  QString FName;
  TXqvImporterRobohelpTocType FTocType = rhttUnknown;

  static TXqvImporterRobohelpTocInfo Create(const QString& aName, TXqvImporterRobohelpTocType aTocType,
                                            bool aIsDefault);
  // "Book", "Online" (translated), or empty for an unknown type.
  QString GetTocTypeAsString() const;
};
using TXqvImporterRobohelpTocInfos = QList<TXqvImporterRobohelpTocInfo>;

// One TOC file loaded for a run.
class TXqvImporterRobohelpToc {
 public:
  TXqvImporterRobohelpToc(const QString& aName, const QString& aFileName, const QString& aParentTopicId);
  ~TXqvImporterRobohelpToc();
  TXqvImporterRobohelpToc(const TXqvImporterRobohelpToc&) = delete;
  TXqvImporterRobohelpToc& operator=(const TXqvImporterRobohelpToc&) = delete;

  const QString& FileName() const { return FFileName; }
  const QString& Name() const { return FName; }
  const QString& ParentTopicId() const { return FParentTopicId; }
  void SetParentTopicId(const QString& aValue) { FParentTopicId = aValue; }
  pugi::xml_document& XmlDocument() const { return *FXmlDocument; }

 private:
  QString FFileName;
  QString FName;
  QString FParentTopicId;
  std::unique_ptr<pugi::xml_document> FXmlDocument;
};
using TXqvImporterRobohelpTocs = std::vector<std::unique_ptr<TXqvImporterRobohelpToc>>;

// The class of a RoboHelp importer: its name and its constructor.
struct TXqvImporterRobohelpClassInfo {
  const char* ClassName;
  std::unique_ptr<TXqvImporterRobohelp> (*Create)(const QString& aFileName);
};
using TXqvImporterRobohelpClass = const TXqvImporterRobohelpClassInfo*;

class TXqvImporterRobohelp : public TXqvImporterBase {
 public:
  explicit TXqvImporterRobohelp(const QString& aFileName);
  ~TXqvImporterRobohelp() override;

  // The importer class for a project file by its extension (trimmed, any
  // letter case): the modern one for ".rhpj", the legacy one for ".xpj",
  // nullptr for anything else.
  static TXqvImporterRobohelpClass GetImporterClassForFileName(const QString& aFileName);
  // A new importer of that class; raises Exception "Can't create importer
  // for this file type." for any other extension.
  static std::unique_ptr<TXqvImporterRobohelp> CreateImporterForFileName(const QString& aFileName);
  // The TOCs a project file offers (the list is emptied first and stays
  // empty when the project file cannot be read; nothing happens without a
  // list). An unsupported extension raises as CreateImporterForFileName.
  static void GetProjectTocInfos(const QString& aProjectFileName, TXqvImporterRobohelpTocInfos* aTocInfos);
  static void GetProjectTocNames(const QString& aProjectFileName, QStringList* aTocNames);

  // Copies of the TOCs the last project file read offers, in order.
  void GetAvailableTocInfos(TXqvImporterRobohelpTocInfos* aTocInfos) const;
  // The TOC names a run with the current mode imports.
  void GetResolvedTocNamesToImport(QStringList* aTocNames) const;

  // Reads the project file (after ClearProject); false after the failure
  // was reported.
  virtual bool ReadProjectFile() = 0;

  const QStringList& AvailableTocNames() const { return FAvailableTocNames; }
  const QString& DefaultTocName() const { return FDefaultTocName; }
  const QString& Language() const { return FLanguage; }
  // The project file's folder, with a trailing "/".
  const QString& ProjectRootPath() const { return FProjectRootPath; }
  const QString& ProjectTitle() const { return FProjectTitle; }
  // Names for timSpecific; the caller fills the list (compared ignoring
  // letter case).
  QStringList& TocNamesToImport() { return FTocNamesToImport; }
  const QStringList& TocNamesToImport() const { return FTocNamesToImport; }

  bool ImportKeywords() const { return FImportKeywords; }
  void SetImportKeywords(bool aValue) { FImportKeywords = aValue; }
  bool ImportSnippets() const { return FImportSnippets; }
  void SetImportSnippets(bool aValue) { FImportSnippets = aValue; }
  bool ImportVariables() const { return FImportVariables; }
  void SetImportVariables(bool aValue) { FImportVariables = aValue; }
  TXqvImporterRobohelpTocImportMode TocImportMode() const { return FTocImportMode; }
  void SetTocImportMode(TXqvImporterRobohelpTocImportMode aValue) { FTocImportMode = aValue; }

  // ---- path and link rules (public so that they can be checked alone)
  // aPath trimmed, "\" read as "/", relative ones combined with aBasePath,
  // normalised; empty for an empty path or "undefined". Raises
  // EInOutError for a path holding a character no path can hold.
  static QString ResolvePath(const QString& aBasePath, const QString& aPath, bool doIncludeTrailingDelimiter = false);
  QString ResolveProjectPath(const QString& aPath, bool doIncludeTrailingDelimiter = false) const;
  // The key files are compared and looked up by: the full, normalised path
  // without a trailing "/", lower-cased.
  static QString GetFileKey(const QString& aPath);
  // The file name without folder and extension, trimmed.
  static QString GetFileBaseName(const QString& aFileName);
  // The hyperlink tag of a link read from the topic file aSourceFileKey:
  // "#x" is x in the current topic, web and mail addresses stay addresses,
  // a file of the import (by key in aFileToTopicId) is a link to its topic;
  // anchors are lower-cased. Empty for an empty target.
  static QString ResolveHyperlink(const QString& aSourceFileKey, const QHash<QString, QString>& aFileToTopicId,
                                  const QString& aTarget, const QString& aExtras);

 protected:
  void ClearTocs();
  void ClearProject();
  // ClearProject, and what a run made of the project file (file and topic
  // maps, loaded TOCs, snippet and variable maps).
  void ClearImportState();
  // Parses the project file and, when its document element is named
  // aRootName (ignoring case), sets the project folder and hands the
  // element to aRead; an empty title then becomes the project file's base
  // name. False after "Invalid RoboHelp project file." or "Failed to read
  // RoboHelp project file." and the reason was reported.
  bool ReadProjectDocument(const char* aRootName, const std::function<void(const pugi::xml_node& aProject)>& aRead);
  // The first steps of an import: the project file must exist
  // ("Error importing file - Input file doesn't exist") and be read.
  bool StartImport();
  // Reports aText, a line break and the message of the exception being
  // handled (call inside a catch block).
  void ReportCurrentException(const char* aText);
  void AddAvailableToc(const QString& aName, const QString& aFileName, TXqvImporterRobohelpTocType aTocType);
  void SetDefaultToc(const QString& aName);
  QString GetTocFileName(const QString& aName) const;
  bool FindAvailableTocInfo(const QString& aName, TXqvImporterRobohelpTocInfo& aTocInfo) const;

  // An existing file of the project's folder for a path read from the
  // project: the path itself, else the same path with other letter case
  // (the projects come from case-blind file systems); empty when there is
  // none or it lies outside the project's folder.
  QString ProjectFile(const QString& aPath) const;
  QString ProjectFolder(const QString& aPath) const;

  // XML access: the trimmed text of aNode's child element named aName
  // (exact), the trimmed value of aNode's attribute; empty when missing.
  static QString GetChildNodeText(const pugi::xml_node& aNode, const char* aName);
  static QString GetNodeAttribute(const pugi::xml_node& aNode, const char* aName);
  // The child elements of aNode whose names are aName ignoring case.
  static std::vector<pugi::xml_node> ChildElements(const pugi::xml_node& aNode, const char* aName);

  // One keyword per keyword text (ignoring case) for the run; empty for an
  // empty caption.
  QString GetOrCreateKeyword(const QString& aCaption);
  bool KnowsKeyword(const QString& aCaption) const;

  // The topic file's HTML as aTopicId's content (read into a fresh hidden
  // editor, so no styles or history of another file carry over), its links
  // converted against FFileToTopicId, its pictures moved into the library
  // and its anchors lower-cased (as link bookmarks are); a missing or
  // unreadable file leaves the topic as it was.
  void ImportTopicFile(const QString& aTopicId, const QString& aFilePath);

  // A topic as the last child of aParentTopicId, with that caption (shown
  // as progress).
  QString CreateChildTopic(const QString& aParentTopicId, const QString& aCaption);
  // A library item of that kind and caption under the library root, its
  // content stored in the project.
  QString CreateLibraryItem(int aKind, const QString& aCaption);
  // The TOC files of the names (skipping those without an existing file)
  // parsed into FImportedTocs; a file that cannot be parsed raises, with
  // aFailure, a line break and the file's path when aFailure is given.
  void LoadTocs(const QStringList& aTocNames, const char* aFailure = nullptr);
  // A snippet item made from an HTML file, a variable item with its text;
  // both remembered in their maps.
  void AddSnippet(const QString& aFile);
  void AddVariable(const QString& aName, const QString& aValue);
  // The topic made from a TOC entry is kept on the loaded entry element for
  // the run.
  static void SetEntryTopic(pugi::xml_node aNode, const QString& aTopicId);
  static QString GetEntryTopic(const pugi::xml_node& aNode);
  static void ClearEntryTopics(pugi::xml_document& aDocument);
  // aPath's file key maps to aTopicId unless it is mapped already (the
  // first entry for a file wins); the file is remembered with its path as
  // written, in mapping order.
  void MapFileToTopic(const QString& aPath, const QString& aTopicId);
  // The files of aFolder (and its subfolders with doRecurse) whose names
  // match one of the wildcards, sorted by full path.
  static QStringList FilesIn(const QString& aFolder, const QStringList& aWildcards, bool doRecurse);
  // Parses an XML file (safely: no DTD, bounded size and nesting); raises
  // with the reason when it cannot be read or parsed.
  static void LoadXmlFile(pugi::xml_document& aDocument, const QString& aFileName);
  // The document element (the first element child), null when none.
  static pugi::xml_node DocumentElement(const pugi::xml_document& aDocument);

  QString FCurrentTopicFileName;
  // File key -> topic id.
  QHash<QString, QString> FFileToTopicId;
  struct TMappedFile {
    QString Key;
    QString Path;
  };
  std::vector<TMappedFile> FMappedFiles;
  TXqvImporterRobohelpTocs FImportedTocs;
  QHash<QString, QString> FSnippetFileToItemId;
  QHash<QString, QString> FVariableNameToItemId;

  TXqvImporterRobohelpTocInfos FAvailableTocInfos;
  QStringList FAvailableTocNames;
  QString FDefaultTocFileName;
  QString FDefaultTocName;
  bool FImportKeywords = true;
  bool FImportSnippets = true;
  bool FImportVariables = true;
  QHash<QString, QString> FKeywordToKeywordId;
  QString FLanguage;
  QString FProjectRootPath;
  QString FProjectTitle;
  QHash<QString, QString> FTocFileNames;
  TXqvImporterRobohelpTocImportMode FTocImportMode = timSingle;
  QStringList FTocNamesToImport;

 private:
  void DoReadHyperlink(const QString& aTarget, const QString& anExtras, QString& anItemTag);
};
