#pragma once
// For one build only, other text, paragraph, border and background, and
// hyperlink-hover properties of any of the project's style templates: the
// list of the project's styles with the build's override switch, and the
// description of the focused style with links that edit or reset each of
// its sections. Every change is written at once through the build styles
// API; a generation of the build applies the enabled overrides.
#include <QString>
#include <QTextBrowser>

#include <memory>
#include <optional>

#include "Xqv.Cli.Editor.DarkSkin.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"
#include "Xqv.RichText.Style.h"

namespace xqv::di {
class Container;
}
class IXqvCliServiceApiStyles;
class IXqvCliServiceRichViewXml;
class IXqvCliServiceUserNotification;
class QAction;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class TRVAControlPanel;

class TfrmStyleOverride : public TXqvFrame, public IXqvCliFrameStyleOverride {
 public:
  explicit TfrmStyleOverride(QWidget* aParent = nullptr);
  ~TfrmStyleOverride() override;

  void SetCurrentBuildId(const QString& aBuildId) override;
  void OnShow(bool aIsFirstTime) override;

  // The controls and state, as the user sees and drives them.
  QTableWidget* grdStyles() const { return FStyles; }
  TXqvDarkSkinView<QTextBrowser>* rvPreview() const { return FPreview; }
  // The panel the property dialogs go through (its create-form event sees
  // every dialog before it shows).
  TRVAControlPanel& Panel() const { return *FPanel; }
  const QString& CurrentlyEditedBuildId() const { return FCurrentlyEditedBuildId; }
  // The style being edited, or nullptr.
  const TRVStyleTemplate* CurrentlyEditedStyle() const {
    return FCurrentlyEditedStyle ? &*FCurrentlyEditedStyle : nullptr;
  }
  // A toolbar command by object name ("actnOverrideAll", ...), or nullptr.
  QAction* Action(const QString& aName) const;
  QMenu* CopyToBuildMenu() const { return FCopyMenu; }

  // A link of the preview, by its number (see TXqvStyleOverrideLink).
  void rvPreviewJump(int aTag);
  // The "Copy to build" menu rebuilt, as each time it opens.
  void FillCopyToBuildMenu();

 private:
  enum TBulk { bkAll, bkNone, bkInvert, bkSelection, bkInvertSelection };
  void LoadStyleList();
  void DoFocusedRowChanged();
  void DoOverriddenChanged(QTableWidgetItem* anItem);
  void UpdateStylePreview();
  void StoreEditedStyle();
  void SetOverridden(TBulk aBulk);
  void ResetContents(bool isAll);
  void CopyToBuild(const QString& aBuildId);
  void UpdateActions();
  bool Confirm(const QString& aText);
  QString RowName(int aRow) const;
  QList<int> SelectedRows() const;
  // The project's template named as the edited style, or nullptr.
  TRVStyleTemplate* ProjectStyle() const;
  bool EditHover(TFontInfo& aFont, TRVPropertySet& aChanged);

  QString FCurrentlyEditedBuildId;
  std::optional<TRVStyleTemplate> FCurrentlyEditedStyle;
  bool FLoading = false;
  QTableWidget* FStyles = nullptr;
  TXqvDarkSkinView<QTextBrowser>* FPreview = nullptr;
  QMenu* FCopyMenu = nullptr;
  std::unique_ptr<TRVAControlPanel> FPanel;
  std::shared_ptr<IXqvCliServiceApiStyles> FSvcApiStyles;
  std::shared_ptr<IXqvCliServiceRichViewXml> FSvcRichViewXML;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// Registers the frame as the singleton of IXqvCliFrameStyleOverride.
void RegisterFrameStyleOverride(xqv::di::Container& aContainer);
