#pragma once
// The full-text search data of HTML output: a template's script feeds the
// plain text of each generated topic, then writes the whole index as one
// JavaScript text that the output's pages load:
//   var aTl=[[link,caption],...];var oWl=[word,[[topic,count],...],...];
//   window.bSearchDataLoaded=true;
// with no white space or line break anywhere and nothing but ASCII (every
// unit above 127 as a \u escape). Element t of the topic list belongs to the
// topic with index t; the word list holds each word followed by its postings
// [topic index, occurrences]. Readers find a word by scanning the pairs;
// here words come in the order they were first met and postings by topic
// index.
//
// Words are runs of UTF-16 units between separators (the units 0, 9, 10, 13,
// 32, 33, 34, 36, 39 to 47, 58 to 63, 91 to 94, 123 and 125), with ASCII
// capitals lowered (no other letter changes); a word shorter than the
// minimum length given with the text is dropped. Topic ids are compared
// without letter case. The index lives until ClearSearchData.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

class TXqvJsSearchEngine {
 public:
  TXqvJsSearchEngine();
  ~TXqvJsSearchEngine();
  TXqvJsSearchEngine(const TXqvJsSearchEngine&) = delete;
  TXqvJsSearchEngine& operator=(const TXqvJsSearchEngine&) = delete;

  // Nothing when the text or the topic id is empty. With a minimum length of
  // 0 or less the empty text between two adjacent separators counts as a
  // word.
  void AddSearchData(const QString& aSearchData, const QString& aAssociatedTopicId, int nMinWordLength);
  void ClearSearchData();
  // The links are the topic's web address for a topic of kind 2 and its
  // help id otherwise, followed (while a generation runs) by "." and the
  // running template's topic extension; captions are the topics' captions.
  QString GetJsData() const;

  int TopicCount() const { return FTopicReferenceList.size(); }
  int WordCount() const {
    Drain();
    return static_cast<int>(FWords.size());
  }

 private:
  struct TWord {
    QString Text;
    size_t Hash = 0;
    std::vector<std::pair<int, int>> Postings;  // topic index, count; by topic index
  };
  struct TChunk;
  struct TChunkText;
  struct TMerger;
  // aHash: the word's hash, made while the text was read.
  void Offer(QStringView aWord, size_t aHash, int aTopicIndex, int aCount = 1) const;
  // The position of aWord in FWords, added when new.
  int WordIndex(QStringView aWord, size_t aHash) const;
  // Texts of many topics are read into words on worker threads, a chunk
  // at a time, and their words join the index in the order added: on a
  // merging thread of its own, so that the script's thread only hands them
  // over (here when no such thread can be had).
  void AddLater(const QString& aSearchData, int aTopicIndex, int nMinWordLength);
  // Every text added is in the index, which only this thread touches
  // until more texts are handed over.
  void Drain() const;
  void Merge(const TChunkText& aText) const;
  void MergeChunk(TChunk& aChunk) const;
  void MergeOnItsThread(TMerger& aMerger) const;

  QStringList FTopicReferenceList;    // topic ids; the position is the topic index
  QHash<QString, int> FTopicIndexes;  // case-folded id -> topic index
  QString FLastTopicId;               // as the last text gave it
  int FLastTopic = -1;                // its topic index
  // The word index; the texts still being read count in it once merged,
  // which every reader of it waits for (Drain).
  mutable std::vector<TWord> FWords;  // in the order first met
  // Open addressing over FWords (position + 1, 0 free), so that a word met
  // again is found from the text itself, without making a string of it.
  mutable std::vector<int> FWordSlots;
  mutable int FAddedDirectly = 0;                        // texts read here since the index was last read
  mutable bool FOnThreads = false;                       // the texts since then go to the workers
  mutable std::unique_ptr<TChunk> FFilling;  // texts not yet handed to the workers
  mutable std::unique_ptr<TMerger> FMerger;  // the chunks handed over, in the order added, and their merging
};

// A JSON string of aText as the search data writes it: plain ASCII.
QString XqvJsSearchString(const QString& aText);

extern TXqvJsSearchEngine* XqvJsSearchEngine;
