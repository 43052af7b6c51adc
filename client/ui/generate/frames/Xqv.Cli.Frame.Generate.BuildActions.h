#pragma once
// The build actions of one build in the generate window: the pre-build or
// post-build group listed, an action added from a type's template, its
// name, description, enabled flag and property values edited, the group
// ordered, actions deleted and copied to other builds. Every change is
// written at once through the build-action API.
#include <QString>

#include <memory>

#include "Xqv.Cli.Types.BuildActions.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"

namespace xqv::di {
class Container;
}
class IXqvCliServiceBuildActions;
class IXqvCliServiceStrings;
class IXqvCliServiceSymmetricCrypto;
class IXqvCliServiceUserNotification;
class QAction;
class QLabel;
class QMenu;
class QRadioButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QToolBar;
class TXqvVerticalGrid;
class TXqvVerticalGridRow;

class TfrmBuildActions : public TXqvFrame, public IXqvCliFrameBuildActions {
 public:
  explicit TfrmBuildActions(QWidget* aParent = nullptr);
  ~TfrmBuildActions() override;

  void SetCurrentBuildId(const QString& aBuildId) override;
  QObject* GetFrameObject() override { return this; }
  void OnParentFormHide() override;
  void OnParentFormShow() override;

  // The controls, for the window and the checks.
  QRadioButton* rbPreBuild() const { return FPreBuild; }
  QRadioButton* rbPostBuild() const { return FPostBuild; }
  QTableWidget* grdActions() const { return FActions; }
  TXqvVerticalGrid* grdActionProperties() const { return FProperties; }
  QLabel* lblActionPropertyInfo() const { return FPropertyInfo; }
  QMenu* mnuAddAction() const { return FAddMenu; }
  QMenu* mnuCopyToBuild() const { return FCopyMenu; }
  QAction* actnEdit() const { return FEdit; }
  QAction* actnDelete() const { return FDelete; }
  QAction* actnMoveUp() const { return FMoveUp; }
  QAction* actnMoveDown() const { return FMoveDown; }
  // The focused action's values (null when no row is focused).
  const TXqvBuildActionContent* CurrentContent() const { return FCurrentlyEditedBuildAction.get(); }

  // The commands, as their buttons run them.
  void AddBuildActionFromTemplate(const QString& aTypeId);
  void DeleteSelectedActions();
  void MoveSelectedActions(bool isUp);
  void CopyActionsToBuild(const QString& aBuildId);

 private:
  void LoadActionTemplates();
  void LoadActionList(const QString& aIdToFocus, bool doGoToFirst, bool doGoToLast);
  void FillCopyMenu();
  void UpdateActions();
  void DoFocusedRowChanged();
  void DoPropertyChanged(TXqvVerticalGridRow& aRow);
  void DoCellChanged(QTableWidgetItem* anItem);
  QString RowId(int aRow) const;
  QStringList SelectedIds() const;
  const TXqvBuildActionProperty* PropertyOf(const TXqvVerticalGridRow& aRow) const;

  QString FCurrentlyEditedBuildId;
  std::unique_ptr<TXqvBuildActionContent> FCurrentlyEditedBuildAction;
  const TXqvBuildActionTemplate* FCurrentlyEditedBuildActionTemplate = nullptr;
  bool FLoading = false;

  QRadioButton* FPreBuild = nullptr;
  QRadioButton* FPostBuild = nullptr;
  QToolBar* FToolBar = nullptr;
  QMenu* FAddMenu = nullptr;
  QMenu* FCopyMenu = nullptr;
  QAction* FEdit = nullptr;
  QAction* FDelete = nullptr;
  QAction* FMoveUp = nullptr;
  QAction* FMoveDown = nullptr;
  QSplitter* FSplitter = nullptr;
  QWidget* FPropertiesGroup = nullptr;
  QTableWidget* FActions = nullptr;
  TXqvVerticalGrid* FProperties = nullptr;
  QLabel* FPropertyInfo = nullptr;

  std::shared_ptr<IXqvCliServiceBuildActions> FSvcBuildActions;
  std::shared_ptr<IXqvCliServiceSymmetricCrypto> FSvcCrypto;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// The frame (a singleton) for IXqvCliFrameBuildActions.
void RegisterFrameBuildActions(xqv::di::Container& aContainer);
