#pragma once
// The conditions report: every conditional-section marker the conditions
// reporter found, with its operation, condition and the document holding
// it; filters by operation; locating selects the marker. Display only. A
// new frame per resolution.
#include <vector>

#include "Xqv.Cli.Frame.Analyzer.Base.h"

class TfrmAnalyzerConditions : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerConditions {
 public:
  explicit TfrmAnalyzerConditions(QWidget* aParent = nullptr);
  ~TfrmAnalyzerConditions() override;

  void ShowResults(const std::vector<TXqvAnalyzerReporterConditionInfo>& aResults,
                   const TXqvFrameAnalyzerConditionsOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int { grdConditionsColOperation, grdConditionsColCondition, grdConditionsColUsedByCaption,
               grdConditionsColUsedByTopicId, grdConditionsColUsedByLinearPos, grdConditionsColUsedBySelStart,
               grdConditionsColUsedBySelLength, grdConditionsColCount };

  QAction* actnLocate = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnFilterOnlyIf = nullptr;
  QAction* actnFilterOnlyIfNot = nullptr;
  QAction* actnFilterOnlyElse = nullptr;
  QAction* actnFilterOnlyEnd = nullptr;
  QAction* actnFilterClear = nullptr;

  void actnLocateExecute();

 protected:
  void UpdateActions() override;
};
