#pragma once
// The spelling report: one row per misspelled word the words-and-spelling
// reporter found in topics and snippets; locating selects the word (a
// snippet opens in the content editor); a word can go to the user
// dictionary; the spelling options open from here. A new frame per
// resolution.
#include <vector>

#include "Xqv.Cli.Frame.Analyzer.Base.h"

class TfrmAnalyzerSpelling : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerSpelling {
 public:
  explicit TfrmAnalyzerSpelling(QWidget* aParent = nullptr);
  ~TfrmAnalyzerSpelling() override;

  void ShowResults(const std::vector<TXqvAnalyzerRvItemSelection>& aResults,
                   const TXqvFrameAnalyzerSpellingOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int { grdSpellingColMisspelledWord, grdSpellingColFoundIn, grdSpellingColTopicId, grdSpellingColSnippetId,
               grdSpellingColSelectionStart, grdSpellingColSelectionLength, grdSpellingColCount };

  QAction* actnLocate = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnAddToDictionary = nullptr;
  QAction* actnSpellingOptions = nullptr;
  QAction* actnFilterTopics = nullptr;
  QAction* actnFilterSnippets = nullptr;
  QAction* actnFilterClear = nullptr;

  void actnLocateExecute();
  void actnAddToDictionaryExecute();
  void actnSpellingOptionsExecute();

 protected:
  void UpdateActions() override;

 private:
  QToolButton* FFilterButton = nullptr;
};
