#pragma once
// A build's assets: extra files delivered beside the generated
// documentation (or, for a PDF build, attached to the document), each with
// its output path and either content kept in the project or an external
// file. Every change is written at once through the build assets API.
#include <QString>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"

namespace xqv::di {
class Container;
}
class QAction;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class TXqvVerticalGrid;
class TXqvVerticalGridRow;

class TfrmBuildAssets : public TXqvFrame, public IXqvCliFrameBuildAssets {
 public:
  explicit TfrmBuildAssets(QWidget* aParent = nullptr);
  void SetCurrentBuildId(const QString& aBuildId) override;
  void OnParentFormHide() override;
  void OnParentFormShow() override;

  QTableWidget* grdBuildAssets() const { return FAssets; }
  TXqvVerticalGrid* grdAssetProperties() const { return FProperties; }
  TXqvVerticalGridRow* rowSourceKind() const { return FSourceKind; }
  TXqvVerticalGridRow* rowSourceInternal() const { return FSourceInternal; }
  TXqvVerticalGridRow* rowSourceExternal() const { return FSourceExternal; }
  QAction* actnDelete() const { return FDelete; }
  const QString& CurrentAssetId() const { return FCurrentlyEditedBuildAssetId; }

  void AddBuildAsset();
  void DeleteBuildAsset();
  // The output path cell's rule: blanks, dots and slashes off both ends,
  // slashes turned into backslashes.
  static QString NormalizedOutputPath(const QString& aText);

 private:
  void LoadAssetList(const QString& anIdToSelect);
  void UpdateAssetProperties();
  void DoCellChanged(QTableWidgetItem* anItem);
  void DoSourceKindChanged();

  QString FCurrentlyEditedBuildId;
  QString FCurrentlyEditedBuildAssetId;
  QString FCurrentlyEditedBuildKind;
  bool FLoading = false;
  QSplitter* FSplitter = nullptr;
  QWidget* FPropertiesGroup = nullptr;
  QTableWidget* FAssets = nullptr;
  TXqvVerticalGrid* FProperties = nullptr;
  TXqvVerticalGridRow* FSourceKind = nullptr;
  TXqvVerticalGridRow* FSourceInternal = nullptr;
  TXqvVerticalGridRow* FSourceExternal = nullptr;
  QAction* FAdd = nullptr;
  QAction* FDelete = nullptr;
};

void RegisterFrameBuildAssets(xqv::di::Container& aContainer);
