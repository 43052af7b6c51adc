#pragma once
// The dock site of a main window and its panels.
// - TXqvDockPanel (QDockWidget; its component name is its object name, which
//   the stored layout uses): a caption with an image of the small list, the
//   caption buttons (maximise within its container and back, the auto-hide
//   pin, close, and custom buttons with images of their own list), a close
//   query whose refusal keeps the panel, floating allowed or not, and a
//   double click on the caption that floats or docks it.
// - TXqvDockSite over the window's QMainWindow: panels docked, tabbed,
//   floating (over their window; their key presses reach the site's key
//   handler too) or auto-hidden: an auto-hidden panel, or its whole tabbed
//   container, leaves its dock area and shows as a button on a bar at its
//   edge; a click slides it over the central area, it slides back when it
//   loses the focus (or the pointer leaves while the focus is elsewhere),
//   and the pin docks it again where it was. Update brackets, the active
//   panel, and the layout saved to bytes and restored; a restore refuses
//   anything but a whole, well-formed layout of exactly the site's panels
//   and then leaves the current layout as it was.
#include <QByteArray>
#include <QDockWidget>
#include <QFrame>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <vector>

class QKeyEvent;
class QLabel;
class QToolBar;
class QVBoxLayout;
class TXqvDockSite;
class TXqvDockPanel;
class TXqvImageList;

// The caption of a panel (docked or floating, and the slid-out copy).
class TXqvDockCaption : public QFrame {
 public:
  TXqvDockCaption(TXqvDockPanel* aPanel, bool aSlidOut, QWidget* aParent);
  void Refresh();
  QToolButton* MaximizeButton() const { return FMaximize; }
  QToolButton* PinButton() const { return FPin; }
  QToolButton* CloseButton() const { return FClose; }
  QList<QToolButton*> CustomButtons() const { return FCustom; }
  QLabel* TextLabel() const { return FText; }

 protected:
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;

 private:
  TXqvDockPanel* FPanel;
  bool FSlidOut;
  QLabel* FImage;
  QLabel* FText;
  QList<QToolButton*> FCustom;
  QToolButton* FMaximize;
  QToolButton* FPin;
  QToolButton* FClose;
};

class TXqvDockPanel : public QDockWidget {
 public:
  TXqvDockPanel(TXqvDockSite* aSite, const QString& aName, const QString& aCaption, int aImageIndex);
  ~TXqvDockPanel() override;

  TXqvDockSite* Site() const { return FSite; }
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& aCaption);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int aImageIndex);

  // The panel's content (the panel keeps it while it is auto-hidden).
  void SetContent(QWidget* aContent);
  QWidget* Content() const { return FContent; }

  // Caption buttons.
  void SetCaptionButtons(bool aMaximize, bool aPin, bool aClose);
  bool HasMaximizeButton() const { return FHasMaximize; }
  bool HasPinButton() const { return FHasPin; }
  bool HasCloseButton() const { return FHasClose; }
  struct TCustomButton {
    TXqvImageList* Images = nullptr;
    int ImageIndex = -1;
    QString Hint;
    std::function<void()> OnClick;
  };
  int AddCustomButton(const TCustomButton& aButton);
  const std::vector<TCustomButton>& CustomButtons() const { return FCustomButtons; }
  TXqvDockCaption* CaptionBar() const { return FCaption; }

  void SetAllowFloating(bool aAllow);
  bool AllowFloating() const { return FAllowFloating; }

  // Asked before the panel closes; false keeps it.
  std::function<bool(TXqvDockPanel&)> OnCloseQuery;

  // States.
  bool IsAutoHidden() const { return FAutoHide; }
  bool IsFloating() const { return !FAutoHide && isFloating(); }
  bool IsDocked() const;
  bool IsPanelVisible() const { return FPanelVisible; }
  // Where the panel is: its window for a floating panel, the edge bar for an
  // auto-hidden one, the main window for a docked one; null when it has no
  // place in the site.
  QWidget* PanelParent() const;
  Qt::DockWidgetArea DockArea() const;
  // The width (left and right edges) or height the panel slides out with.
  int AutoHideSize() const { return FAutoHideSize; }
  void SetAutoHideSize(int aSize) { FAutoHideSize = aSize; }

 protected:
  void closeEvent(QCloseEvent* aEvent) override;

 private:
  friend class TXqvDockSite;
  friend class TXqvDockCaption;
  TXqvDockSite* FSite;
  TXqvDockCaption* FCaption = nullptr;
  QPointer<QWidget> FContent;
  int FImageIndex = -1;
  bool FHasMaximize = true, FHasPin = true, FHasClose = true;
  std::vector<TCustomButton> FCustomButtons;
  bool FAllowFloating = true;
  bool FAutoHide = false;
  bool FPanelVisible = true;
  Qt::DockWidgetArea FAutoHideArea = Qt::RightDockWidgetArea;
  int FAutoHideGroup = 0;  // panels that went together come back together
  int FAutoHideSize = 200;
};

class TXqvDockSite : public QObject {
 public:
  explicit TXqvDockSite(QMainWindow* aWindow);
  ~TXqvDockSite() override;

  QMainWindow* Window() const { return FWindow; }
  // The small list the captions take their images from.
  void SetImages(TXqvImageList* aImages);
  TXqvImageList* Images() const { return FImages; }

  // A new panel docked in aArea with a width (left, right) or height.
  TXqvDockPanel* AddPanel(const QString& aName, const QString& aCaption, int aImageIndex, Qt::DockWidgetArea aArea,
                          int aSize);
  // Puts aPanel into the tabbed container of aInto.
  void TabPanels(TXqvDockPanel* aInto, TXqvDockPanel* aPanel);
  TXqvDockPanel* Panel(const QString& aName) const;
  const QList<TXqvDockPanel*>& Panels() const { return FPanels; }
  // The panel whose content holds aWidget (also while the panel is
  // auto-hidden and its content waits in the slide window).
  TXqvDockPanel* PanelOfContent(const QWidget* aWidget) const;
  // The panels sharing aPanel's tabbed container (aPanel first).
  QList<TXqvDockPanel*> ContainerOf(TXqvDockPanel* aPanel) const;

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdates; }

  // Shows a panel where it is (docked, floating, or its button on the bar),
  // or hides it.
  void SetPanelVisible(TXqvDockPanel* aPanel, bool aVisible);
  // Auto-hide on or off for the panel's whole tabbed container.
  void SetAutoHide(TXqvDockPanel* aPanel, bool aAutoHide);
  void ToggleFloating(TXqvDockPanel* aPanel);
  // Maximises a docked panel within its dock area (the other panels of the
  // area step aside) and back.
  void ToggleMaximized(TXqvDockPanel* aPanel);
  bool IsMaximized(const TXqvDockPanel* aPanel) const { return FMaximized == aPanel; }

  // The bar of an edge (created when first needed) and its buttons.
  QToolBar* AutoHideBar(Qt::DockWidgetArea aArea) const;
  QList<QToolButton*> AutoHideButtons(Qt::DockWidgetArea aArea) const;
  void SlideOut(TXqvDockPanel* aPanel, bool aFocus = true);
  void SlideIn();
  TXqvDockPanel* SlidOutPanel() const { return FSlid; }
  QFrame* SlideWindow() const { return FSlide; }
  int AnimationMs = 150;
  int LeaveDelayMs = 400;

  TXqvDockPanel* ActivePanel() const { return FActive; }
  void SetActivePanel(TXqvDockPanel* aPanel);
  std::function<void(TXqvDockPanel*)> OnActivePanelChanged;

  // Key presses inside floating panels (the window's own key handler sees
  // the others); the key still reaches the focused control.
  std::function<void(QKeyEvent&)> OnFloatingKeyPress;

  QByteArray SaveLayout();
  bool RestoreLayout(const QByteArray& aLayout);

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  friend class TXqvDockPanel;
  struct TPanelState {
    QString Name;
    bool AutoHide = false;
    bool Visible = true;
    qint32 Size = 0;
    qint32 Group = 0;
  };
  static bool ParseLayout(const QByteArray& aLayout, QByteArray& aQtState, QList<TPanelState>& aPanels);
  void ApplyStates(const QList<TPanelState>& aPanels);
  void LeaveAutoHide(TXqvDockPanel* aPanel);
  void EnterAutoHide(TXqvDockPanel* aPanel, Qt::DockWidgetArea aArea, int aGroup);
  void RebuildBars();
  void DropSlideCaption();
  QRect SlideGeometry(TXqvDockPanel* aPanel) const;
  void FocusChanged(QWidget* aNow);
  void SetActive(TXqvDockPanel* aPanel);
  TXqvDockPanel* PanelOf(QWidget* aWidget) const;

  QMainWindow* FWindow;
  TXqvImageList* FImages = nullptr;
  QList<TXqvDockPanel*> FPanels;
  int FUpdates = 0;
  int FNextGroup = 0;
  bool FBarsDirty = false;
  QList<QToolBar*> FBars;
  QFrame* FSlide = nullptr;
  QVBoxLayout* FSlideLayout = nullptr;
  TXqvDockCaption* FSlideCaption = nullptr;
  TXqvDockPanel* FSlid = nullptr;
  QTimer FLeaveTimer;
  TXqvDockPanel* FActive = nullptr;
  TXqvDockPanel* FMaximized = nullptr;
  QList<TXqvDockPanel*> FSteppedAside;
  const QEvent* FLastKey = nullptr;
  QPointer<QWidget> FLastKeyTarget;
};

// Begin/end update of a site on every way out.
class TXqvDockUpdate {
 public:
  explicit TXqvDockUpdate(TXqvDockSite& aSite) : FSite(aSite) { FSite.BeginUpdate(); }
  ~TXqvDockUpdate() { FSite.EndUpdate(); }
  TXqvDockUpdate(const TXqvDockUpdate&) = delete;
  TXqvDockUpdate& operator=(const TXqvDockUpdate&) = delete;

 private:
  TXqvDockSite& FSite;
};

// The dock panel that holds a widget, docked, floating or auto-hidden
// (nullptr when none does).
TXqvDockPanel* XqvDockPanelOf(const QWidget* aWidget);
