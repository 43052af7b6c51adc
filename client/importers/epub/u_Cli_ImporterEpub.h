#pragma once
// The ePub importer: Import unpacks the book into a working folder, finds the
// package document through "META-INF/container.xml", reads its manifest and
// the NCX navigation map. AddTocToProject then makes one topic per
// navigation point, in the map's order and nesting, each holding the content
// document its point names. The reading order (spine) is not consulted, and
// documents that no navigation point names are not imported.
#include <QString>

#include <memory>

#include "u_Cli_ImporterBase.h"
#include "u_Cli_ImporterEpub.Package.h"

class IXqvServiceFiles;

class TXqvImporterEPub : public TXqvImporterBase {
 public:
  explicit TXqvImporterEPub(const QString& aFileName);
  ~TXqvImporterEPub() override;

  // After a successful Import: the topics, under aParentTopic.
  void AddTocToProject(const QString& aParentTopic);

  const TEPubTOC& TocTree() const { return FTocTree; }
  const TEPubManifest& Manifest() const { return FManifestList; }
  const QString& ContentFile() const { return FContentFile; }
  const QString& TocFile() const { return FTocFile; }

  // Entries unpacked from one book at most, and bytes in all.
  static constexpr int kMaxEntries = 100000;
  static constexpr qint64 kMaxBytes = qint64(2) << 30;

 protected:
  bool DoImport() override;

 private:
  bool ExtractEPub();
  bool FindContentFile();
  bool ProcessContentFile();
  bool ProcessTocFile();
  // The page file of a navigation point inside the working folder; empty
  // when none exists there.
  QString PageFile(const QString& anUrl) const;
  QString LinkTag(const QString& aTarget, const QString& anExtras) const;

  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  QString FContentFile;
  QString FTocFile;
  int FCurrentItemIndex = 0;
  int FInitialTopicLevel = 0;
  QString FPreviousTopic;
  TEPubTOC FTocTree;
  int FTotalItems = 0;
  TEPubManifest FManifestList;
};
