#pragma once
// The document importer: one word-processor or web document (".doc",
// ".docx", ".htm", ".html", ".md", ".rtf", ".rvf") becomes topics of the open
// project. The editor core reads the file into a hidden editor (links to
// places in the document become topic links to the current topic, embedded
// pictures become library items); every heading gets an anchor; then the
// whole document is stored as one topic, or, with Split, cut into one topic
// per heading, nested by heading level, with the document's internal links
// pointing to the topic that now holds their anchor.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "u_Cli_ImporterBase.h"

class QObject;
class TCustomRVData;
class TCustomRichViewEdit;

// What makes a paragraph a heading: the point size of its text, or the
// outline level of its paragraph style.
enum TXqvImporterDocumentSplitMode { smFontSize, smOutlineLevel };

// One heading level; its place in the level list is the nesting depth of the
// topics its headings make.
struct TXqvImporterDocumentSplitLevel {
  int FontSize = 0;
  int OutlineLevel = 0;
};

// One future topic: a contiguous range of the document's top-level items.
class TXqvImporterDocumentSection {
 public:
  // Anchor names in the range (sorted, no duplicates, letter case counts).
  QStringList Anchors;
  int Level = -1;
  // Item-offset convention of the rich-text layer: a text item runs from 1
  // to its length + 1, any other item from 0 to 1.
  int OffsetStart = 0;
  int OffsetEnd = 0;
  int SelStart = 0;
  int SelEnd = 0;
  // A section whose heading is followed at once by the next heading (or
  // ends the document) holds nothing.
  bool Empty = false;
  QString Title;
  QString TopicId;

  void AddAnchor(const QString& aName);
};

class TXqvImporterDocumentSections {
 public:
  int Count() const { return int(FItems.size()); }
  TXqvImporterDocumentSection& operator[](int i) const { return *FItems[size_t(i)]; }
  void Clear() { FItems.clear(); }
  void Insert(int anIndex, std::unique_ptr<TXqvImporterDocumentSection> aSection);
  // The anchor of top-level item aItemNo goes to the section whose range
  // holds that item; an item between ranges (a heading) belongs to the
  // section that follows it; past every range, to the last section.
  void AddAnchorToSection(const QString& anAnchorName, int aItemNo);
  // The first section holding the name exactly, else ignoring letter case;
  // nullptr when none does.
  TXqvImporterDocumentSection* GetSectionWithAnchor(const QString& anAnchorName) const;

 private:
  std::vector<std::unique_ptr<TXqvImporterDocumentSection>> FItems;
};

class TXqvImporterDocument : public TXqvImporterBase {
 public:
  // Split off, outline-level mode, nine levels: entry k has font size
  // 20 - k and outline level k + 1.
  explicit TXqvImporterDocument(const QString& aFileName);
  ~TXqvImporterDocument() override;

  bool Split = false;
  TXqvImporterDocumentSplitMode SplitMode = smOutlineLevel;
  QList<TXqvImporterDocumentSplitLevel> SplitLevels;

  // The sections of the last split run (for inspection).
  const TXqvImporterDocumentSections& Sections() const { return FSections; }

  // The anchor name given to a heading run: "_" + the text made XML-safe,
  // spaces as "_".
  static QString HeadingAnchorName(const QString& aText);

 protected:
  bool DoImport() override;

 private:
  void DoAddAnchorsToHeadings(TCustomRichViewEdit& anEditor);
  void DoFixAnchorsToSingleTopic(TCustomRichViewEdit& anEditor, const QString& aTopicId);
  void DoSplitToTopics(TCustomRichViewEdit& anEditor);
  void DoBuildSections(TCustomRichViewEdit& anEditor);
  void DoCreateSectionTopics(const QString& aParentTopicId);
  void DoFixAnchorsToSections(TCustomRichViewEdit& anEditor);
  void DoSetSectionsContent(TCustomRichViewEdit& anEditor);
  int GetSplitLevelIndex(int aValue) const;
  // The anchor substitute of a name (keys ignore letter case), or the name.
  QString Substitute(const QString& aName) const;

  // Built anchor name (lower-cased) -> the anchor the heading item had.
  QHash<QString, QString> FAnchorsSubstitutions;
  TXqvImporterDocumentSections FSections;
};
