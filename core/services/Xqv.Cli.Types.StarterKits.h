#pragma once
// Starter kits: ready-made outlines offered for a new project, each a
// folder with "project.xml" (title, description and a table of contents of
// translatable captions and descriptions) and optionally "thumbnail.svg".
#include <QString>

#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Types.Tree.h"

namespace pugi {
class xml_document;
}

// The payload of one entry of a kit's table of contents.
class TXqvProjectStarterKitTocNodeData : public TXqvTreeCustomData {
 public:
  const TXqvTranslatableString& Caption() const { return FCaption; }
  void SetCaption(const TXqvTranslatableString& v) { FCaption = v; }
  TXqvTranslatableString& Caption() { return FCaption; }
  const TXqvTranslatableString& Description() const { return FDescription; }
  void SetDescription(const TXqvTranslatableString& v) { FDescription = v; }
  TXqvTranslatableString& Description() { return FDescription; }

  TXqvTranslatableString FCaption;
  TXqvTranslatableString FDescription;
};

class TXqvProjectStarterKitTocTree : public TXqvCustomTree<TXqvProjectStarterKitTocNodeData> {};

class TXqvProjectStarterKit {
 public:
  using TTocNode = TXqvTreeNode<TXqvProjectStarterKitTocNodeData>;

  const TXqvTranslatableString& Description() const { return FDescription; }
  void SetDescription(const TXqvTranslatableString& v) { FDescription = v; }
  const QString& Id() const { return FId; }
  void SetId(const QString& v) { FId = v; }
  // Full path of the thumbnail picture; not stored in "project.xml".
  const QString& ThumbnailPath() const { return FThumbnailPath; }
  void SetThumbnailPath(const QString& v) { FThumbnailPath = v; }
  const TXqvTranslatableString& Title() const { return FTitle; }
  void SetTitle(const TXqvTranslatableString& v) { FTitle = v; }
  TXqvProjectStarterKitTocTree& Toc() { return FToc; }
  const TXqvProjectStarterKitTocTree& Toc() const { return FToc; }

  void Reset();
  // A missing file leaves the kit reset; a file that is not acceptable XML
  // raises (after logging) and leaves the kit reset and partly filled.
  void LoadFromXml(const QString& aXmlFile);
  // A null document leaves the kit reset.
  void LoadFromXml(const pugi::xml_document* aXmlDocument);
  // Writes a new "project.xml" (replacing the file atomically).
  void SaveToXml(const QString& aXmlFile) const;
  // Appends the kit to the document; a null document does nothing.
  void SaveToXml(pugi::xml_document* aXmlDocument) const;

 private:
  TXqvTranslatableString FDescription;
  QString FId;
  QString FThumbnailPath;
  TXqvTranslatableString FTitle;
  TXqvProjectStarterKitTocTree FToc;
};
