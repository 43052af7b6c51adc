#pragma once
// The analyzer engine: walks the documents of the open project (every topic
// with content of its own and, when a reporter asks for them, every snippet)
// in one hidden editor, offers each loaded document whole to every
// registered reporter, then each of its items (table cells before their
// table, from the last item to the first), and stores a document again when
// a reporter asks for it. What is collected or changed is the reporters'
// business (Xqv.Cli.Analyzer.Reporters.h, Xqv.Cli.Analyzer.Modifiers.h).
//
// Usage: create the analyzer, create the reporters with it as parent (they
// register themselves), set their inputs and OnProgress, run one of the
// analyse operations, read the results, destroy the reporters, then the
// analyzer. Everything runs on the UI thread; each progress report lets the
// UI handle its pending events.
//
// This header stays light: it names the rich-text classes only.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_LibraryItems.h"

class QObject;
class TCustomRVData;
class TCustomRVItemInfo;
class TCustomRichViewEdit;
class TXqvAnalyzer;

using TXqvAnalyzerProgress = std::function<void(TXqvAnalyzer* Sender, int aPosition, int aMax)>;

class TXqvAnalyzerReporter {
 public:
  // Registers the reporter with aParent (which must outlive it).
  explicit TXqvAnalyzerReporter(TXqvAnalyzer* aParent);
  // Unregisters the reporter.
  virtual ~TXqvAnalyzerReporter();
  TXqvAnalyzerReporter(const TXqvAnalyzerReporter&) = delete;
  TXqvAnalyzerReporter& operator=(const TXqvAnalyzerReporter&) = delete;

  TXqvAnalyzer* Parent() const { return FParent; }

  // Every item walked: ItemId is the analyzer's CurrentItemId, RVData the
  // item container holding the item (the document or a table cell), ItemNo
  // its index there. doContinue = false ends the walk of the document.
  virtual void CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                        bool& doContinue);
  // Whether the reporter wants the snippets walked too.
  virtual bool DoProcessSnippets();
  // Asked after each document: true stores it again.
  virtual bool DoSaveBack();
  // Once after the last document (not when the run failed).
  virtual void Finished();
  // Once per loaded document, before its items, with the hidden editor.
  virtual void ProcessWholeDocument(TCustomRichViewEdit& RVEditor);
  // Once before the first document.
  virtual void Starting();

 private:
  TXqvAnalyzer* FParent;
};

class TXqvAnalyzer {
 public:
  TXqvAnalyzer();
  virtual ~TXqvAnalyzer();
  TXqvAnalyzer(const TXqvAnalyzer&) = delete;
  TXqvAnalyzer& operator=(const TXqvAnalyzer&) = delete;

  void RegisterReporter(TXqvAnalyzerReporter* aReporter);
  void UnregisterReporter(TXqvAnalyzerReporter* aReporter);

  // The whole project. Lists that cannot be read raise (the data-aware
  // controls resumed first); a failure during the walk answers false.
  bool Analyze();
  // One topic, or the given topics in that order (no build or library list).
  bool AnalyzeSingleTopic(const QString& aTopicId);
  bool AnalyzeTopicList(const QStringList& aTopicIdList);

  // Look-ups in the lists of the last run (exact ids, first match).
  QString GetBuildCaptionForBuildId(const QString& aBuildId) const;
  int GetLibItemKindFromLibItemId(const QString& anItemId) const;
  QString GetSnippetCaptionForLibItemId(const QString& anItemId) const;
  QString GetTopicCaptionForTopicId(const QString& aTopicId) const;

  // The topic id while topics are walked, the snippet id while snippets are.
  QString CurrentItemId() const { return FMode == amTopics ? FCurrentTopicId : FCurrentSnippetId; }
  QString CurrentSnippetId() const { return FCurrentSnippetId; }
  QString CurrentTopicId() const { return FCurrentTopicId; }
  TXqvAnalyzerMode Mode() const { return FMode; }
  const TXqvBuildInfoArray& BuildList() const { return FBuildList; }
  const TXqvLibraryItemsInfoArray& LibItemList() const { return FLibItemList; }
  const TXqvLibraryItemsInfoArray& SnippetList() const { return FSnippetList; }
  const TXqvTopicsInfoArray& TopicList() const { return FTopicList; }
  TXqvAnalyzerProgress OnProgress;

 protected:
  virtual bool DoAnalyze();
  virtual TXqvBuildInfoArray LoadBuildList();
  virtual TXqvLibraryItemsInfoArray LoadLibItemList();
  virtual TXqvLibraryItemsInfoArray LoadSnippetList(bool aWanted);
  virtual TXqvTopicsInfoArray LoadTopicList();

 private:
  void ProcessDocument(TCustomRichViewEdit& anEditor);
  bool WalkItems(TCustomRVData& aData);
  void ReportProgress(int aPosition, int aMax);

  std::vector<TXqvAnalyzerReporter*> FAnalyzerReporterList;
  QString FCurrentTopicId;
  QString FCurrentSnippetId;
  TXqvBuildInfoArray FBuildList;
  TXqvLibraryItemsInfoArray FLibItemList;
  TXqvAnalyzerMode FMode = amTopics;
  TXqvLibraryItemsInfoArray FSnippetList;
  TXqvTopicsInfoArray FTopicList;
};

// ---- found places

// Where an item lies in the linear text of the whole document (aRoot): its
// start (before the first character of a text item, before any other item)
// and its length (to after its last character, or after the item; an empty
// text item has length 1 when its style gives empty items a width, else 0).
struct TXqvAnalyzerItemRange {
  int LinearPos = -1;
  int SelStart = -1;
  int SelLength = -1;
};
TXqvAnalyzerItemRange XqvAnalyzerItemRange(const TCustomRVData& aRoot, const TCustomRVData& aData, int anItemNo);
// The root document of the item container.
const TCustomRVData& XqvAnalyzerRootOf(const TCustomRVData& aData);

// The location strings of found places: "topic://<id>#<pos>|<start>|<length>"
// for a place in a topic or snippet, "build://<id>" for a build's reference.
QString XqvAnalyzerTopicLocation(const QString& aDocumentId, const TXqvAnalyzerItemRange& aRange);
QString XqvAnalyzerBuildLocation(const QString& aBuildId);
struct TXqvAnalyzerLocation {
  QString Scheme;
  QString Id;
  int LinearPos = -1;
  int SelStart = -1;
  int SelLength = -1;
};
// A missing or non-numeric position reads as -1; text without "://" gives
// empty scheme and id.
TXqvAnalyzerLocation XqvAnalyzerParseLocation(const QString& aLocation);

// ---- items

// Whether the item is a hyperlink (a text item in a hyperlink style, a hot
// picture, a library picture with a target).
bool XqvAnalyzerIsHyperlink(const TCustomRVData& aData, int anItemNo);
// The library item an item refers to: the LibItemId of a library item
// reference, the name of a picture (a library item id or a web address);
// empty for other items.
QString XqvAnalyzerReferencedLibItemId(const TCustomRVItemInfo& anItem);
// Whether the item names its library item by its text (a picture).
bool XqvAnalyzerIsPictureItem(const TCustomRVItemInfo& anItem);
