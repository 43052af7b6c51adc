#pragma once
// The importer of ".xpj" RoboHelp projects: an XML project file naming the
// project's TOC files, index files and collection files. Every entry of the
// chosen TOCs becomes a topic holding its HTML file, the index files of
// those TOCs become keywords (nested as the index nests them) of the topics
// their sections name, and the snippet and variable collections become
// library items.
#include <QHash>
#include <QString>

#include "u_Cli_ImporterRobohelp.h"

// Full paths of the project's collection files (empty when not named). The
// import reads Snippet and Variable.
struct TXqvImporterRobohelpLegacyCollectionFiles {
  QString BuildTag;
  QString Folder;
  QString Map;
  QString Snippet;
  QString Variable;
};

class TXqvImporterRobohelpLegacy : public TXqvImporterRobohelp {
 public:
  explicit TXqvImporterRobohelpLegacy(const QString& aFileName);
  ~TXqvImporterRobohelpLegacy() override;
  static const TXqvImporterRobohelpClassInfo ClassInfo;

  bool ReadProjectFile() override;

  const TXqvImporterRobohelpLegacyCollectionFiles& CollectionFiles() const { return FCollectionFiles; }
  const QString& DefaultIndexFileName() const { return FDefaultIndexFileName; }
  // The index file that goes with a TOC: the one of the same base name,
  // else the default index for the default TOC; empty for none.
  QString GetIndexFileForToc(const QString& aTocName) const;

 protected:
  bool DoImport() override;

 private:
  void ReadIndexFileNames(const pugi::xml_node& aProject);
  void ReadTocFileNames(const pugi::xml_node& aProject);
  void CreateTocTopics(TXqvImporterRobohelpToc& aToc);
  void CreateTocItemTopic(pugi::xml_node aNode, TXqvImporterRobohelpToc& aToc, const QString& aParentTopicId);
  void ImportTocContents(TXqvImporterRobohelpToc& aToc);
  void ImportTocItemContent(const pugi::xml_node& aNode, TXqvImporterRobohelpToc& aToc);
  void DoImportKeywords();
  void ImportKeywordItem(const pugi::xml_node& aNode, const QString& aParentKeywordId);
  void DoImportSnippets();
  void DoImportVariables();

  TXqvImporterRobohelpLegacyCollectionFiles FCollectionFiles;
  QString FDefaultIndexFileName;
  // Lower-cased base name -> index file path.
  QHash<QString, QString> FIndexFileNames;
};
