#pragma once
// What a library item contributes to one build's output, replaced for that
// build only: another picture, movie or document, an external file or web
// address, other code, snippet, variable value, bar code, counter format,
// equation, image map or dynamic-content script. Every change is written at
// once through the build library override API.
#include <QBuffer>
#include <QString>

#include <memory>

#include "Xqv.Cli.Types.LibraryOverrides.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"

namespace xqv::di {
class Container;
}
class QTableWidget;
class QTableWidgetItem;
class TXqvVerticalGrid;
class TXqvVerticalGridRow;

class TfrmLibraryOverrides : public TXqvFrame, public IXqvCliFrameLibraryOverrides {
 public:
  // The editing state of one build and one library item.
  class TXqvModel_LibOverrides {
   public:
    TXqvModel_LibOverrides() { Reset(); }
    void Reset();
    const QString& CurrentlyEditedBuildId() const { return FBuildId; }
    // Forgets the item, keeps the id and reads the build's overrides.
    void SetCurrentlyEditedBuildId(const QString& aBuildId);
    const QString& CurrentlyEditedLibraryItemId() const { return FItemId; }
    // Loads the item's override (enabled flag, properties, content).
    void SetCurrentlyEditedLibraryItemId(const QString& anItemId);
    int CurrentlyEditedLibraryItemKind = -1;
    bool CurrentlyEditedLibraryItemEnabled() const { return FEnabled; }
    void SetCurrentlyEditedLibraryItemEnabled(bool isEnabled);
    const QByteArray& CurrentlyEditedLibraryItemContent() const { return FContent; }
    // Stores the content (empty: an empty blob).
    void SetCurrentlyEditedLibraryItemContent(const QByteArray& aContent);
    TXqvBuildLibraryOverrideProperties& CurrentlyEditedLibraryItemProperties() { return FProperties; }
    const TXqvBuildLibraryOverrideInfoArray& OverridesInfoList() const { return FOverrides; }
    bool HasContent() const { return !FContent.isEmpty(); }
    void SaveProperties();

   private:
    void ReloadOverrides();
    QString FBuildId, FItemId;
    bool FEnabled = false;
    QByteArray FContent;
    TXqvBuildLibraryOverrideProperties FProperties;
    TXqvBuildLibraryOverrideInfoArray FOverrides;
  };

  explicit TfrmLibraryOverrides(QWidget* aParent = nullptr);
  ~TfrmLibraryOverrides() override;
  void SetCurrentBuildId(const QString& aBuildId) override;
  void OnShow(bool aIsFirstTime) override;

  QTableWidget* grdLibItemsOverrides() const { return FItems; }
  TXqvVerticalGrid* grdProperties() const { return FProperties; }
  TXqvVerticalGridRow* Row(const char* aName) const;
  TXqvModel_LibOverrides& Model() { return FModel; }
  // The property rows' buttons, as their clicks run them.
  void ContentButton(int aButton);
  void SnippetButton(int aButton);
  void BarcodeButton(int aButton);
  void EquationButton(int aButton);
  void ImageMapButton();

 private:
  void LoadLibraryItemList();
  void UpdatePropertyRows();
  void ShowRowsForSource();
  void DoFocusedRowChanged();
  void DoOverriddenChanged(QTableWidgetItem* anItem);
  void AddTextRow(const char* aName, const QString& aCaption, const QString& aKey, bool isMemo);
  QString ChooseFile(int aKind);
  QString ContentText() const;

  TXqvModel_LibOverrides FModel;
  bool FLoading = false;
  QTableWidget* FItems = nullptr;
  TXqvVerticalGrid* FProperties = nullptr;
};

void RegisterFrameLibraryOverrides(xqv::di::Container& aContainer);
