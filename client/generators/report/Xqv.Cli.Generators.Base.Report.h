#pragma once
// The base of the generators that produce one paginated document (Word,
// PDF). It reads the build's report template, assembles every generated
// topic into one hidden editor (cover, table of contents, numbered headings,
// topic contents), resolves conditions, counters and library items, shrinks
// pictures wider than the page, attaches the six headers and footers and
// moves the finished document into a report helper. Descendants paginate it
// and write their file in DoFinishReport.
//
// Marks of the assembled document: a checkpoint "_topic_" + help id before
// each topic (tag: its index in the checkpoint list); table-of-contents
// lines tagged "topiclink,<topic id>" with a page-number item "XXXXX" tagged
// "P#" + topic id; "RESET_CONDITIONS" markers around each content; topic
// beginner and separator markers with the topic id.
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "Xqv.Cli.Generators.Base.h"
#include "Xqv.Cli.Types.Generators.h"
#include "u_Cli_ReportsTemplates.h"

class IXqvCliServiceUtils;
class QRect;
class TCustomRVData;
class TRVDocumentData;
class TRVReportHelper;

class TXqvGeneratorBaseReport : public TXqvGeneratorBase, public IXqvGenerator_Report {
 public:
  TXqvGeneratorBaseReport();
  ~TXqvGeneratorBaseReport() override;

  // The base's variables, then "TocTitle", "HideCoverPage", "HideToc" and
  // "TocMaxLevels".
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  int GetCurrentPageNumber() override { return FCurrentPageNumber; }
  int GetTotalPageNumber() override { return FTotalPageNumber; }
  // Stores the page being produced; the total follows the highest value.
  void SetCurrentPageNumber(int aValue);

  // Caption, "_topic_" + help id and the page of that checkpoint (-1 when
  // no checkpoint of that name has a page) of a generated topic.
  bool GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage, QString& aBookmarkName) override;
  // The report helper's page (from 1) of the topic's title checkpoint; -1.
  virtual int GetTopicTitlePageNb(const QString& aTopicId);

  const TXqvGeneratorCheckPointList& CheckpointList() const { return FCheckpointList; }
  const TXqvReportTemplate& TemplateInfo() const { return *FTemplateInfo; }
  TRVReportHelper& Report() const { return *FRVReport; }

 protected:
  bool DoBeforeCompile() override;
  bool DoCompile() override;
  bool DoAfterCompile() override;

  // Paginates and writes the file; true here.
  virtual bool DoFinishReport();
  virtual TXqvTopicsInfoArray GetGeneratedTopics(bool doExcludeHiddenInToc);
  virtual void DoOnDrawCheckpoints(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, int aX, int aY);
  virtual void DoOnDrawHyperLinks(TRVReportHelper& aSender, TCustomRVData& aData, int aItemNo, const QRect& aRect);

  double ScaleToDpiTarget(double aValue) const { return aValue * FDpiTarget / 96.0; }
  int ScaleToDpiTarget(int aValue) const { return int(qint64(aValue) * FDpiTarget / 96); }
  TXqvReportTemplateFontInfo& GetFontInfoForLevel(int aLevel);
  TXqvReportTemplateFontInfo& GetFontInfoForTocLevel(int aLevel);
  // Writes the pages of the paginated report into its table-of-contents
  // lines; nothing when "HideToc" is set. For a document in parts, the
  // parts read after it get their page numbers as they come.
  void UpdatePageNumbers();
  // Topics per part when the document is handed over in parts (each part
  // assembled, finished and stored in the volatile temporary folder on its
  // own, so that only one part is held at a time); 0, the default, hands the
  // whole document over in the report helper. For a descendant whose
  // paginations read the parts (AppendNextBatch).
  void SetTopicBatchSize(int aTopics) { FTopicBatchSize = aTopics > 0 ? aTopics : 0; }
  int TopicBatchSize() const { return FTopicBatchSize; }
  // A document in parts: the report helper's document is empty after the
  // assembly; AppendNextBatch appends the next stored part's items to aTo
  // (false after the last; a part that cannot be read raises) and
  // RewindBatches starts over from the first part.
  bool HasBatches() const { return !FBatches.empty(); }
  bool AppendNextBatch(TRVDocumentData& aTo);
  void RewindBatches() { FNextBatch = 0; }
  // Each finished part of the assembly (the whole document when it is not
  // in parts), before it is stored or handed over.
  virtual void DoBatchAssembled(TCustomRVData& aData);
  // The page (from 1) of each "_topic_" checkpoint of the paginated report,
  // as UpdatePageNumbers writes them; here asked of the report helper.
  virtual QHash<QString, int> TopicCheckpointPages();
  void ResizeFitPictures();
  void UpdatePageInfoAndStyles();

  // For the writers of the file: a hidden name beside aFileName that nothing
  // uses yet; aFrom moved over aTo (replacing it), false when it could not;
  // the screen's logical resolution (96 without a screen, as offscreen).
  static QString TemporaryNameBeside(const QString& aFileName);
  static bool MoveFileOver(const QString& aFrom, const QString& aTo);
  static int ScreenDpi();

  // A build variable with its default when the template does not list it.
  bool BoolVariable(const QString& anId, bool aDefault) const;
  int IntVariable(const QString& anId, int aDefault) const;
  QString TextVariable(const QString& anId, const QString& aDefault) const;

  // The assembly editor and the six header and footer editors (by
  // TRVHeaderFooterKind); the editor API's temporary editors.
  QObject* FRVEditor = nullptr;
  QObject* FRVHeaderFooter[6] = {};
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  int FCurrentPageNumber = 0;
  int FTotalPageNumber = 0;
  TXqvGeneratorCheckPointList FCheckpointList;
  int FDpiTarget = 96;
  TRVReportHelper* FRVReport = nullptr;
  std::unique_ptr<TXqvReportTemplate> FTemplateInfo;
  TXqvTopicsInfoArray FTopicsGenerated;
  TXqvTopicsInfoArray FTopicsGeneratedInToc;

 private:
  void AddTopicCheckpoint(const TXqvTopicsInfo& aTopic);
  // The topic's level (1 for a top-level topic), from FLevels where known.
  int TopicLevel(const QString& aTopicId);
  QString NumberingPrefix(const QString& aFormat, const QString& aTopicId, bool doExcludeHiddenInToc);
  void AddTableOfContents(bool& aPendingPageBreak);
  void AddTopics(bool& aPendingPageBreak);
  void LoadHeaderFooter(int aKind, const QByteArray& aStream);
  // Resolves conditions, counters, library items and picture sizes of what
  // the assembly editor holds; in parts, stores it and empties the editor.
  void FinishAssembledPart();
  void LogLibraryItemsMissing();
  void StoreBatch(TRVDocumentData& aData);
  void DropBatches();
  void WritePageNumbers(TCustomRVData& aData);
  int FTopicBatchSize = 0;
  bool FInParts = false;  // this run's document is assembled in parts
  int FPartsFinished = 0;
  bool FLibraryItemsMissing = false;
  // The stored parts: one file, each part's offset and size.
  QString FBatchFileName;
  std::unique_ptr<QFile> FBatchFile;
  std::vector<std::pair<qint64, qint64>> FBatches;
  size_t FNextBatch = 0;
  size_t FLastPartWithPageItems = 0;  // the pages of the contents go after it
  bool FPageNumbersKnown = false;
  QHash<QString, int> FContentsPages;
  // The 1-based index hierarchies of the topics among all generated topics
  // and among those shown in the contents, worked out once from the two
  // pre-order lists (asking the topic API per topic walks the whole tree).
  QHash<QString, QList<int>> FHierarchyAll, FHierarchyToc;
  QHash<QString, int> FTocIndex;  // topic id -> index in FTopicsGeneratedInToc
  QString FPendingCheckpointName, FPendingCheckpointTag;
  bool FHasPendingCheckpoint = false;
  // The last topic checkpoint of each level (an index in the list), while
  // the topics come in: a topic's parent is mostly the one a level above.
  std::vector<int> FCheckpointAtLevel;
  std::vector<QString> FTopicAtLevel, FHelpIdAtLevel;  // the topic of each and its help id
  QString FLastParentHelpId;  // shared by the next topics of the same parent
  // The levels of the generated topics, while they are assembled.
  QHash<QString, int> FLevels;
};
