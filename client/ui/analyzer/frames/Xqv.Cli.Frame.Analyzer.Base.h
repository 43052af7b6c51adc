#pragma once
// What every report frame of the analyzer shares: a toolbar with the
// report's name, a read-only results grid (whole rows selected, columns
// fitted to the width) over an unbound model, filter criteria built in code
// (kept through a refill, so a filter chosen before a refresh still
// applies), the hidden location columns with the navigation from the
// focused row to the found place, the "Found in" text, the private analyzer
// runs with their progress sent to the hosting window, and the requests to
// that window. Closing the window empties the grid and the filter.
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include "Xqv.Cli.Interfaces.h"
#include "Xqv.Frames.h"

class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;
class IXqvCliServiceUserNotification;
class QAction;
class QMenu;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class TXqvAnalyzer;
class TXqvGridView;

// The filter criteria of a report grid: equality or "begins with" on one
// column each, joined by AND or OR; inactive, every row shows.
class TXqvAnalyzerGridFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  enum class TOperator { Equal, BeginsWith };
  struct TCriterion {
    int Column = 0;
    TOperator Operator = TOperator::Equal;
    QVariant Value;
  };
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  void Clear() { FCriteria.clear(); Changed(); }
  void SetRootOr(bool anOr) { FRootOr = anOr; Changed(); }
  void Add(int aColumn, TOperator anOperator, const QVariant& aValue) { FCriteria.append({aColumn, anOperator, aValue}); Changed(); }
  void SetActive(bool anActive) { FActive = anActive; Changed(); }
  bool Active() const { return FActive; }
  const QList<TCriterion>& Criteria() const { return FCriteria; }

 protected:
  bool filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const override;

 private:
  void Changed();
  QList<TCriterion> FCriteria;
  bool FRootOr = false;
  bool FActive = false;
  int FUpdating = 0;
  bool FPending = false;
};

class TfrmAnalyzerBase : public TXqvFrame, public virtual IXqvCliFrameAnalyzer_Base {
 public:
  // aColumnCaptions: every column of the grid, visible or hidden.
  TfrmAnalyzerBase(const QString& aName, const QString& aReportName, const QStringList& aColumnCaptions,
                   QWidget* aParent = nullptr);
  ~TfrmAnalyzerBase() override;

  QObject* GetFrameInfoObject() override;

  QToolBar* Toolbar() const { return FToolbar; }
  TXqvGridView* GridView() const { return FGrid; }
  QStandardItemModel* Model() const { return FModel; }
  TXqvAnalyzerGridFilter* Filter() const { return FFilter; }
  QMenu* PopupMenu() const { return FPopup; }

  // The rows shown after the filter (and find text), and the model rows of
  // the selected and the focused rows.
  int VisibleRowCount() const;
  QList<int> SelectedRows() const;
  int FocusedRow() const;
  QVariant Value(int aRow, int aColumn) const;

  // "Topic: <caption>" or "Snippet: <caption>".
  static QString FoundInText(TXqvAnalyzerMode aKind, const QString& aCaption);
  static QString BrokenText();

 protected:
  // ---- filling: the model suspended for the whole fill.
  void BeginFill(int aRowCount);
  void SetCell(int aRow, int aColumn, const QVariant& aValue);
  void EndFill();
  // Hides or shows an optional column; filtering on it follows.
  void SetColumnShown(int aColumn, bool aShown);
  bool ColumnShown(int aColumn) const;
  // Hides a location column for good.
  void HideColumn(int aColumn);

  // ---- actions
  QAction* AddAction(const char* aName, const QString& aCaption, std::function<void()> anExecute);
  // A drop-down button of the toolbar holding aActions.
  QToolButton* AddDropDown(QAction* aHolder, const QList<QAction*>& aActions);
  // Runs again whenever the selection or the rows change.
  virtual void UpdateActions() {}
  // Filters: one "begins with" criterion on aColumn, or one equality one
  // under an AND root; Clear deactivates.
  void FilterBeginsWith(int aColumn, const QString& aText);
  void FilterEquals(int aColumn, const QVariant& aValue, bool aRootOr = false);
  void ClearFilter();

  // ---- navigation from the focused row; aSelStartColumn -1 for frames
  // without selection columns. aReport: the gallery entry marked again
  // after a snippet was edited.
  void LocateFocusedRow(int aTopicIdColumn, int aSnippetIdColumn, int aLinearPosColumn, int aSelStartColumn,
                        int aSelLengthColumn, quint8 aReport);

  // ---- the hosting window
  template <class I>
  I* ParentFormAs() {
    return dynamic_cast<I*>(GetParentForm());
  }
  void RequestRefresh();
  void RequestProgress(int aPosition, int aMax);
  // Progress of a private analyzer goes to the window.
  void ForwardProgress(TXqvAnalyzer& anAnalyzer);
  // The main window's current page re-reads what it shows.
  void UpdateCurrentPage();

  void OnParentFormHide() override;

  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;

 private:
  QToolBar* FToolbar = nullptr;
  TXqvGridView* FGrid = nullptr;
  QStandardItemModel* FModel = nullptr;
  TXqvAnalyzerGridFilter* FFilter = nullptr;
  QMenu* FPopup = nullptr;
  QList<int> FHiddenColumns;
};
