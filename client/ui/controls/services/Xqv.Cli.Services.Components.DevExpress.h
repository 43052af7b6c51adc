#pragma once
// TXqvCliServiceDevExpress: the container's singleton behind
// IXqvCliServiceDevExpress ("Components.DevExpress"), working on the
// program's own controls: TXqvBarManager, TXqvBar and the bar items,
// TXqvDockPanel and TXqvDockSite, TXqvGridView, TXqvTreeList (and any
// QTreeView for the tree operations), TXqvVerticalGrid and TXqvImageList.
//
// Stored forms:
// - A toolbar arrangement goes to the settings file that the root key names
//   (XqvSettingsFilePath), one group per link position,
//   "<bar name>\ItemLink<NNN>" with "ItemName" and "Visible" ("1"/"0").
//   Links of deleted items are skipped and leave a gap; a save overwrites
//   the positions it writes and removes none.
// - A tree's status goes to the open project's meta list under the
//   caller's key: "focusednode=<n>", "topnode=<n>" (absolute indexes, every
//   node counted depth-first), then "<id>=0" for each collapsed node that
//   has children, in absolute order.
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"

class IXqvCliOptionsGlobal;
class IXqvCliOptionsSettings;
class IXqvServiceDebugLogging;
class QPixmap;

// The SVG texts the three colour buttons are recoloured from (images 43, 44
// and 55 of the small and large lists, "#CCCCCC" for the colour and
// "#999999" for its shade), captured by the general module at start-up.
void XqvSetColorButtonSources(int anImageIndex, const QString& aSmallSvg, const QString& aLargeSvg);
// Forgets them all.
void XqvClearColorButtonSources();

class TXqvCliServiceDevExpress : public TXqvCliService, public IXqvCliServiceDevExpress {
 public:
  QString ServiceName() const override { return QStringLiteral("Components.DevExpress"); }
  void Inject(xqv::di::Container& aContainer) override;

  QStringList BarEditItem_GetMRUFontNames(QObject* aFontNameComboBox) override;
  void BarEditItem_SetMRUFontNames(QObject* aFontNameComboBox, const QStringList& aMURFontList) override;
  void DockPanelHide(QObject* aDockPanel) override;
  void DockPanelShow(QObject* aDockPanel, QObject* aDockSite, TXqvDockingType aDockType, int aDockPosition) override;
  void DockPanel_ShowParentDockPanel(QObject* aControl) override;
  TColor GetSkinColorFor(const QString& aGroupName, const QString& anElementName, TColor aDefaultValue) override;
  TXqvSkinSettings GetSkinSettings() override;
  void ImageListToImage(QObject* anImageList, int anImageIndex, QObject* anImage) override;
  void ImageListToImage(QObject* anImageList, int anImageIndex, QImage* anImage) override;
  void LoadFromRegistry_BarItems(QObject* aBar, const QString& aRootKey) override;
  void RepaintBarButtonColor(QObject* aBarButton, TColor aColor, bool ClNoneIsBlack) override;
  void SaveToRegistry_BarItems(QObject* aBar, const QString& aRootKey) override;
  void SetupCommonProperties_BarManager(QObject* aBarManager) override;
  void SetupCommonProperties_GridView(QObject* aGridView) override;
  void SetupCommonProperties_TreeList(QObject* aTreeList) override;
  void SetupCommonProperties_VerticalGrid(QObject* aVerticalGrid) override;
  void TreeList_ExpandFirstLevelAndSelectFirstChild(QObject* aTreeList) override;
  void TreeList_LoadStatus(QObject* aTreeList, int anIdColumnIndex, const QString& aMetaKey) override;
  void TreeList_RestoreCheckStatus(QObject* aTreeList, int IdColumnIndex, const QStringList& aCheckedNodeList) override;
  void TreeList_RestoreSelection(QObject* aTreeList, const QList<QPersistentModelIndex>& aList) override;
  QStringList TreeList_SaveCheckStatus(QObject* aTreeList, int IdColumnIndex) override;
  QList<QPersistentModelIndex> TreeList_SaveSelection(QObject* aTreeList) override;
  void TreeList_SaveStatus(QObject* aTreeList, int anIdColumnIndex, const QString& aMetaKey) override;
  void TreeList_SelectNodesByColumnIds(QObject* aTreeList, const QStringList& aIds, int anIdColumnIndex,
                                       bool doClearSelection, bool doCaseInsensitive) override;
  void TreeList_CancelEdit(QObject* aTreeList) override;

  // The colour a colour button shows for aColor: clNone becomes black or
  // light grey (0xEEEEEE).
  static TColor ColorButtonColor(TColor aColor, bool ClNoneIsBlack);

 private:
  void LogError(const QString& aText);
  void LogFailure(const QString& aTrace);
  std::shared_ptr<IXqvCliOptionsGlobal> OptionsGlobal();
  std::shared_ptr<IXqvCliOptionsSettings> OptionsSettings();
  bool FindPanelRemembered(const QString& aName);
  void CopyListImage(QObject* anImageList, int anImageIndex, const std::function<bool(const QPixmap&)>& aPut);

  std::shared_ptr<IXqvCliOptionsGlobal> FOptionsGlobal;
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

// Registers TXqvCliServiceDevExpress as the singleton for
// IXqvCliServiceDevExpress.
void RegisterServiceDevExpress(xqv::di::Container& aContainer);
