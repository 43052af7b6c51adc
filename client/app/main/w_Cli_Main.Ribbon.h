#pragma once
// The main window's command surface: the ribbon with its tabs, contexts,
// groups, menus, quick-access toolbar, search box and backstage view, the
// bar manager that owns every item, the status bar (topic statistics, spell
// check tools, zoom, lock keys), the two skins and the four colour pickers with their
// colour bars. Everything is built into a ribbon window from the general
// module's actions: the window places the parts, the actions bring
// captions, images, shortcuts, enabling and execution.
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.Types.h"

class QAction;
class QSlider;
class IXqvCliFrameTableOfContentsPanel;
class IXqvCliServiceEvents;
class TXqvBackstageView;
class TXqvBar;
class TXqvBarButton;
class TXqvBarItem;
class TXqvBarManager;
class TXqvBarStatic;
class TXqvDevExColorPicker;
class TXqvPopupMenu;
class TXqvRibbon;
class TXqvRibbonContext;
class TXqvRibbonForm;
class TXqvRibbonStatusBar;
class TXqvKeyboardStatePanel;
class TXqvMainGalleries;
class TXqvMainTopicTools;
class TXqvRibbonTab;
class TmodGeneralGui;

// A skin: its name and the name of its palette (kept as identifiers).
struct TXqvSkinData {
  const char* SkinName;
  const char* PaletteName;
};
extern const TXqvSkinData XqvSkinData[2];

class TXqvMainRibbon {
 public:
  // Builds every part into aForm (ribbon, backstage view, status bar) and
  // points the general module's colour hooks at the repaint routines.
  TXqvMainRibbon(TXqvRibbonForm& aForm, TmodGeneralGui& aGeneral);
  ~TXqvMainRibbon();
  TXqvMainRibbon(const TXqvMainRibbon&) = delete;
  TXqvMainRibbon& operator=(const TXqvMainRibbon&) = delete;

  TXqvBarManager* barManager() const { return FManager; }
  TXqvRibbon* barRibbon() const { return FRibbon; }
  TXqvBackstageView* barBackstageView() const { return FBackstage; }
  TXqvRibbonStatusBar* barStatus() const { return FStatus; }
  TXqvPopupMenu* mnuToc() const { return FMnuToc; }
  QSlider* trackZoomLevel() const { return FTrackZoom; }
  TXqvBarStatic* barLblZoomLevel() const { return FLblZoom; }
  TXqvKeyboardStatePanel* barKeyboardState() const { return FKeyboardState; }
  // The galleries and generated menus (filled and driven at run time).
  TXqvMainGalleries* Galleries() const { return FGalleries.get(); }
  // The topic, font and picture property edits and the contextual tabs.
  TXqvMainTopicTools* TopicTools() const { return FTopicTools.get(); }
  TXqvRibbonTab* Tab(const QString& aName) const;
  TXqvRibbonContext* PictureTools() const { return FPictureTools; }
  TXqvRibbonContext* TableTools() const { return FTableTools; }
  // The bold style of the style repository (context menus of the editors).
  QFont stlBold() const { return FStlBold; }
  // Action names the layout binds that the action list does not hold (empty
  // when the table and the layout agree).
  QStringList MissingActions() const { return FMissing; }

  TXqvDevExColorPicker* FontColorPicker() const { return FFontColorPicker.get(); }
  TXqvDevExColorPicker* FontBackColorPicker() const { return FFontBackColorPicker.get(); }
  TXqvDevExColorPicker* ParaColorPicker() const { return FParaColorPicker.get(); }
  TXqvDevExColorPicker* PictureBackColorPicker() const { return FPictureBackColorPicker.get(); }

  // ---- skins
  bool IsDarkSkin() const;
  // 0 or 1; another value raises "Unknown skin type => " and the number.
  // The skin already shown does nothing; otherwise its palette applies to
  // the whole application and the bus hears OnSkinChanged.
  void SetSkin(TXqvSkinType aSkinType);
  QString SkinName() const { return FSkinName; }

  // ---- colour bars of the four colour buttons (the module's hooks)
  void RepaintTextColorButton();
  void RepaintHighlightColorButton();
  void RepaintParagraphColorButton();
  void RepaintPictureBackColorButton();
  // The end of start-up: the first three bars in the default colour.
  void RepaintColorButtonsWithDefault();
  // Gives the pickers the module's colour dialog.
  void SetPickersColorDialog();

  // Eight buttons of the ribbon copied into a toolbar of another bar
  // manager (the table-of-contents panel's).
  void FillTocToolbar(TXqvBar* aToolbar);

  // ---- status bar
  // The track bar's position (clamped to 10..500); every change stores it,
  // shows it and raises OnZoomLevelChanged.
  void SetZoomPosition(int aPosition);
  int ZoomPosition() const;
  void DoOnZoomLevelChangeNeeded(TXqvZoomLevelDirection aDirection);
  void SetZoomEnabled(bool aEnabled);
  // The table-of-contents frame the statistics ask (null: none known).
  void SetTocFrame(IXqvCliFrameTableOfContentsPanel* aFrame) { FTocFrame = aFrame; }
  void UpdateTopicStats(const QString& aTopicId);
  QString CurrentTopicId() const { return FCurrentTopicId; }

  // The ribbon's help button (the program help's table of contents).
  void barRibbonHelpButtonClick();

 private:
  void BuildTabs();
  void BuildMenus();
  void BuildBackstage();
  void BuildStatusBar();
  void BuildPickers();
  void BuildScreenTips();
  QAction* Act(const QString& aName);
  TXqvBarButton* Button(const QString& aName, const QString& anAction, const QString& aKeyTip = {});
  TXqvBarItem* Entry(const QString& anAction);
  void trackZoomLevelPropertiesChange();
  void PickerChanged(TXqvDevExColorPicker* aPicker);
  void RepaintButton(const QString& aButton, TColor aColor, bool isText);

  TXqvRibbonForm& FForm;
  TmodGeneralGui& FGeneral;
  std::shared_ptr<IXqvCliServiceEvents> FEvents;
  TXqvBarManager* FManager = nullptr;
  TXqvRibbon* FRibbon = nullptr;
  TXqvBackstageView* FBackstage = nullptr;
  TXqvRibbonStatusBar* FStatus = nullptr;
  TXqvPopupMenu* FMnuToc = nullptr;
  TXqvRibbonContext* FPictureTools = nullptr;
  TXqvRibbonContext* FTableTools = nullptr;
  QSlider* FTrackZoom = nullptr;
  TXqvBarStatic* FLblZoom = nullptr;
  TXqvKeyboardStatePanel* FKeyboardState = nullptr;
  QFont FStlBold;
  QStringList FMissing;
  QString FSkinName = QStringLiteral("Office2019Colorful");
  QString FCurrentTopicId;
  IXqvCliFrameTableOfContentsPanel* FTocFrame = nullptr;
  std::unique_ptr<TXqvDevExColorPicker> FFontColorPicker, FFontBackColorPicker, FParaColorPicker,
      FPictureBackColorPicker;
  std::vector<std::function<void()>> FUnsubscribe;
  std::unique_ptr<TXqvMainGalleries> FGalleries;
  std::unique_ptr<TXqvMainTopicTools> FTopicTools;
};
