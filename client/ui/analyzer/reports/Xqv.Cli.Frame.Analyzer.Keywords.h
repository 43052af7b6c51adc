#pragma once
// The keywords report: the project's keywords with the number of topics
// associated with each, and the topics of the focused keyword in a second
// list below. Filters the unused keywords, makes a keyword the current one
// in the keyword index, opens the association dialog for it, merges several
// keywords into a new one and deletes keywords. A new frame per resolution.
#include <QMap>

#include "Xqv.Cli.Frame.Analyzer.Base.h"

class IXqvServiceDebugLogging;
class QStandardItemModel;

class TfrmAnalyzerKeywods : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerKeywords {
 public:
  explicit TfrmAnalyzerKeywods(QWidget* aParent = nullptr);
  ~TfrmAnalyzerKeywods() override;

  void ShowResults(const QMap<QString, TXqvAnalyzerReporterKeywordsInfo>& aResults,
                   const TXqvFrameAnalyzerKeywordsOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int { grdKeywordsColId, grdKeywordsColCaption, grdKeywordsColNbOfTopics, grdKeywordsColCount };
  enum : int { grdKeywordsLvl2ColTopicId, grdKeywordsLvl2ColTopicCaption, grdKeywordsLvl2ColCount };

  // The second level: the topics of the focused keyword.
  TXqvGridView* GridView2() const { return grdKeywordsTableView2; }
  QStandardItemModel* Model2() const { return FModel2; }

  QAction* actnLocate = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnManageAssociated = nullptr;
  QAction* actnMerge = nullptr;
  QAction* actnDelete = nullptr;
  QAction* actnFilterUnused = nullptr;
  QAction* actnFilterClear = nullptr;

  void actnLocateExecute();
  void actnManageAssociatedExecute();
  void actnDeleteExecute();
  void actnMergeExecute();

 protected:
  void UpdateActions() override;
  void OnParentFormHide() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  // Fills the second level for the keyword of the master row (posted after
  // the focus moved, so that the list is filled once the grid settled).
  void SecondLevelGridRequired(int aMasterRow);
  void ClearSecondLevel();
  QStringList SelectedIds() const;

  const QMap<QString, TXqvAnalyzerReporterKeywordsInfo>* FKeywordList = nullptr;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvGridView* grdKeywordsTableView2 = nullptr;
  QStandardItemModel* FModel2 = nullptr;
  QToolButton* FFilterButton = nullptr;
  bool FShowSecondLevel = false;
};
