#pragma once
// The importer of ".rhpj" RoboHelp projects: an XML project file naming the
// root folders of the project's content, tables of contents, snippets and
// variables. Every entry of the chosen TOC files ("*.toc" maps in the toc
// root folder; the default one named by the publishing presets) becomes a
// topic holding its HTML file; the content files no imported TOC lists
// become topics under one hidden "Invisible topics" topic; snippet files
// ("*.hts") and variable files ("*.var") become library items, and the
// keywords the topic files carry ("rh-index-keywords" meta elements) become
// keywords of their topics.
#include <QString>
#include <QStringList>

#include "u_Cli_ImporterRobohelp.h"

// The project's root folders, full paths with a trailing "/" (empty when the
// project names none). The import reads Content, Snippets, Toc and Variable.
struct TXqvImporterRobohelpRootFolders {
  QString Condition;
  QString Content;
  QString Glossary;
  QString Index;
  QString MicroContent;
  QString SeeAlso;
  QString Snippets;
  QString Toc;
  QString Variable;
};

class TXqvImporterRobohelpModern : public TXqvImporterRobohelp {
 public:
  explicit TXqvImporterRobohelpModern(const QString& aFileName);
  ~TXqvImporterRobohelpModern() override;
  static const TXqvImporterRobohelpClassInfo ClassInfo;

  bool ReadProjectFile() override;

  const TXqvImporterRobohelpRootFolders& RootFolders() const { return FRootFolders; }
  const QString& InvisibleTopicsParentId() const { return FInvisibleTopicsParentId; }

  // The trimmed title of an HTML file; empty when it has none or does not
  // exist.
  static QString GetHtmlTitle(const QString& aFileName);
  // The keywords the file's "rh-index-keywords" meta elements list (split at
  // ",", trimmed, empty pieces and repeats ignoring case dropped), in order.
  static void GetHtmlIndexKeywords(const QString& aFileName, QStringList* aKeywords);

 protected:
  bool DoImport() override;

 private:
  static QString GetChildNodeAttribute(const pugi::xml_node& aNode, const char* aChildName,
                                       const char* anAttributeName);
  void ReadTocFileNames();
  QString GetPresetTocFileName() const;
  bool CreateTocTopics(TXqvImporterRobohelpToc& aToc);
  void CreateTocItemTopic(pugi::xml_node aNode, const QString& aTocFileName, const QString& aParentTopicId);
  void CreateInvisibleTopics();
  bool ImportTocContents(TXqvImporterRobohelpToc& aToc);
  void ImportTocItemContent(const pugi::xml_node& aNode, const QString& aTocFileName);
  void ImportInvisibleTopicContents();
  void DoImportKeywords();
  void DoImportSnippets();
  void DoImportVariables();
  // The HTML title of a project file by the path a TOC or folder gives.
  QString TitleOf(const QString& aPath) const;

  QString FInvisibleTopicsParentId;
  // Files of the content folder no imported TOC lists, in creation order.
  QStringList FInvisibleTopicFiles;
  TXqvImporterRobohelpRootFolders FRootFolders;
};
