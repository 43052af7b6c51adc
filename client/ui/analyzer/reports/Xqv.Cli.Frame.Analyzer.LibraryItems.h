#pragma once
// The library items report: one row per item and place of use (topics and
// the template settings of builds), an unused item with one row of its own,
// references to missing items as broken rows. Previews the item under the
// mouse, locates a use in a topic, selects copies of an item, hands the
// selected items to the merge dialog and deletes items. A new frame per
// resolution.
#include <QMap>

#include "Xqv.Cli.Frame.Analyzer.Base.h"

class IXqvCliServiceHintManager;
class IXqvServiceDebugLogging;

class TfrmAnalyzerLibraryItems : public TfrmAnalyzerBase, public IXqvCliFrameAnalyzerLibraryItems {
 public:
  explicit TfrmAnalyzerLibraryItems(QWidget* aParent = nullptr);
  ~TfrmAnalyzerLibraryItems() override;

  void ShowResults(const QMap<QString, TXqvAnalyzerReporterLibItemInfo>& aResults,
                   const TXqvFrameAnalyzerLibraryItemsOptions& aOptions) override;
  QObject* GetFrameInfoObject() override { return TfrmAnalyzerBase::GetFrameInfoObject(); }

  enum : int {
    grdLibItemsColId, grdLibItemsColKind, grdLibItemsColCaption, grdLibItemsColSource, grdLibItemsColUsedByUrl,
    grdLibItemsColUsedByCaption, grdLibItemsColLinearPos, grdLibItemsColSelStart, grdLibItemsColSelLength,
    grdLibItemsColCount
  };
  // The texts of the kind and source columns (empty for values without one).
  static QString KindText(int aKind);
  static QString SourceText(int aSource);

  QAction* actnLocate = nullptr;
  QAction* actnFilter = nullptr;
  QAction* actnSelectSimilar = nullptr;
  QAction* actnMerge = nullptr;
  QAction* actnDelete = nullptr;
  QAction* actFilterUnused = nullptr;
  QAction* actnFilterBroken = nullptr;
  QAction* actnFilterClear = nullptr;

  void actnLocateExecute();
  void actnSelectSimilarExecute();
  void actnMergeExecute();
  void actnDeleteExecute();
  // The preview for the row under the mouse (-1: none).
  void HoverRow(int aRow, const QRect& aRowRect);

 protected:
  void UpdateActions() override;
  void OnParentFormHide() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  // Offers to save first when the project has unsaved changes.
  void AskToSave();
  std::shared_ptr<IXqvCliServiceHintManager> FSvcHintManager;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QToolButton* FUnusedButton = nullptr;
  int FCurrentLibItemHoverNode = -1;
};
