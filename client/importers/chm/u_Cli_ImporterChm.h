#pragma once
// The CHM importer: a compiled help file (".chm") is unpacked into a working
// folder by chmls, which lists its entries and extracts each one to a path
// the importer chooses (names that could lead out of the folder are
// refused); a help project (".hhp") is used in place, its folder being the
// working folder. Import reads the folder's table of
// contents (".hhc"), the context tables "#STRINGS" and "#IVB" and the index
// (".hhk") into two lists; AddTocToProject then makes one topic per entry,
// each holding its page with the links rewritten, and AddKeywordsToProject
// one keyword per index entry, associated with the topics of its pages.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "u_Cli_ImporterBase.h"
#include "u_Cli_ImporterChm.SiteMap.h"

class IXqvCliOptionsSettings;
class IXqvServiceDebugLogging;
class IXqvServiceFiles;

class TXqvImporterChm : public TXqvImporterBase, public IXqvImporterChm {
 public:
  explicit TXqvImporterChm(const QString& aFileName);
  ~TXqvImporterChm() override;

  bool Import() override { return TXqvImporterBase::Import(); }
  // The table of contents read by Import, as captions and levels.
  QList<TXqvImportedTocEntry> GetTableOfContents() override;

  void AddTocToProject(const QString& aParentTopic);
  void AddKeywordsToProject(const QString& aParentKeyword);

  TChmTOC& TocTree() { return FTocTree; }
  TChmTOC& KeywordsTree() { return FKeywordsTree; }
  // The entries of the compiled file that were not unpacked because their
  // names could lead out of the working folder (told to the user and logged).
  const QStringList& RefusedEntries() const { return FRefusedEntries; }

  // The extractor: "chmls/chmls" in the program's vendors folder when it is
  // there, else chmls on the search path; empty when neither exists.
  QString Extractor() const;

 protected:
  bool DoImport() override;

 private:
  bool DecompileChm(QString& anError);
  bool ExtractEntries(const QString& aProgram, const QString& anOut, QString& anError);
  bool ParseTocFile(const QString& aPath);
  bool ParseStringsFile(const QString& aPath);
  bool ParseIvbFile(const QString& aPath);
  bool ParseIndexFile(const QString& aPath);
  // The first file of the working folder matching the pattern (by name)
  // that lies inside the folder.
  QString FirstFile(const QString& aPattern) const;
  QString LinkTag(const QString& aTarget, const QString& anExtras) const;

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  int FCurrentItemIndex = 0;
  int FTotalItems = 0;
  // Page path (letter case ignored: the keys are lower-cased) -> topic.
  QHash<QString, QString> FFileToTopicId;
  QHash<int, QString> FStringList;
  QStringList FRefusedEntries;
  TChmTOC FKeywordsTree;
  TChmTOC FTocTree;
};

// Registers the factory the new-project window makes CHM importers with.
void RegisterImporterChmFactory(xqv::di::Container& aContainer);
