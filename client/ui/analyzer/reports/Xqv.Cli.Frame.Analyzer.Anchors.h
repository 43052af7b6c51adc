#pragma once
// The anchors report: every anchor the links reporter found in topics and
// snippets, with where it is; locating places the caret on it (a snippet
// opens in the content editor). Display only. A new frame per resolution.
#include <vector>

#include "Xqv.Cli.Frame.Analyzer.Base.h"

class TfrmAnalyzerAnchors : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerAnchors {
 public:
  explicit TfrmAnalyzerAnchors(QWidget* aParent = nullptr);
  ~TfrmAnalyzerAnchors() override;

  void ShowResults(const std::vector<TXqvAnalyzerReporterLinkInfo>& aResults,
                   const TXqvFrameAnalyzerAnchorsOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int { grdAnchorsColName, grdAnchorsColFoundIn, grdAnchorsColTopicId, grdAnchorsColSnippetId,
               grdAnchorsColLinearPos, grdAnchorsColCount };

  QAction* actnLocate = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnFilterTopics = nullptr;
  QAction* ActnFilterSnippets = nullptr;
  QAction* actnFilterClear = nullptr;

 protected:
  void UpdateActions() override;

 private:
  QToolButton* FFilterButton = nullptr;
};
