#pragma once
// The two base classes of every window of the program: TXqvForm for dialogs
// and tool windows, TXqvRibbonForm for the windows that carry a ribbon (the
// main window and the large editors). Both hand their behaviour to one
// TXqvFormManager, which the window creates and owns:
// - the placement (position, size, state) is kept per window in the settings
//   section "Forms" under the window's component name (its objectName)
//   followed by "Dpi", "Left", "Top", "Width", "Height" and "State", sizes at
//   96 pixels per inch; it is restored, scaled to the window's screen and
//   pulled back onto a screen, at every show, and written once per show
//   cycle (at the close, else at the destruction, or at exit);
// - typed per-window settings under the same section and name;
// - a show counter (IsFirstTimeShown);
// - the show and hide events that embedded frames follow;
// - CM_FormShown posted to every other form and registered frame after a
//   show, and CM_AfterShow posted to the window itself, which calls
//   OnAfterShow once the show has completed (inside the modal loop for a
//   modal window);
// - a nestable lock that lays a semi-opaque layer of a colour over the window.
// Other parts reach windows only through interfaces derived from IXqvForm.
#include <QDialog>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Color.h"
#include "Xqv.EventProc.h"
#include "Xqv.Utils.h"

class IXqvServiceSettings;
class QEventLoop;
class TXqvLockOverlay;

// The show and hide events of the base windows: handlers get the window.
using TXqvFormEvent = TXqvEvent<QObject*>;

class IXqvMulticastFormShowHideEvents {
 public:
  virtual ~IXqvMulticastFormShowHideEvents() = default;
  // Fired when the window closes (a close that its own handler allowed).
  virtual TXqvFormEvent& OnFormHide() = 0;
  // Fired at every show.
  virtual TXqvFormEvent& OnFormShow() = 0;
  // Expires when the two events go with their window, so that a subscriber
  // that outlives the window does not touch them.
  virtual std::weak_ptr<void> FormEventsLifetime() = 0;
};

// A window class that implements this marker gets its own taskbar button: it
// never becomes a transient of its popup parent.
class IXqvFormShowsIconOnTaskbar {
 public:
  virtual ~IXqvFormShowsIconOnTaskbar() = default;
};

// What the manager asks of the window it serves (both base classes).
class IXqvFormManagerHost {
 public:
  virtual ~IXqvFormManagerHost() = default;
  virtual QWidget* ManagedWidget() = 0;
  virtual IXqvBroadcastReceiver* ManagedReceiver() = 0;
  // The window's own show handler and close query (false refuses the close).
  virtual void DoFormShow() = 0;
  virtual bool DoFormCloseQuery() = 0;
  virtual void FireFormShow() = 0;
  virtual void FireFormHide() = 0;
};

// The typed settings of one window or frame: section "Forms", key = the
// component's objectName immediately followed by the setting's name. A
// missing or unconvertible value gives the caller's default; without a
// settings service nothing is kept.
class TXqvComponentSettings {
 public:
  TXqvComponentSettings();
  void SetComponent(const QObject* aComponent) { FComponent = aComponent; }
  IXqvServiceSettings* Service() const { return FSvcSettings.get(); }
  bool GetBool(const QString& aKey, bool aDefaultValue) const;
  double GetFloat(const QString& aKey, double aDefaultValue) const;
  int GetInteger(const QString& aKey, int aDefaultValue) const;
  QStringList GetList(const QString& aKey, const QStringList& aDefaultValue) const;
  QString GetString(const QString& aKey, const QString& aDefaultValue) const;
  void Set(const QString& aKey, bool aValue) const;
  void Set(const QString& aKey, double aValue) const;
  void Set(const QString& aKey, int aValue) const;
  void Set(const QString& aKey, const QStringList& aValue) const;
  void Set(const QString& aKey, const QString& aValue) const;
  void Set(const QString& aKey, const QVariant& aValue) const;

 private:
  QString Key(const QString& aKey) const;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  const QObject* FComponent = nullptr;
};

class TXqvFormManager {
 public:
  TXqvFormManager();
  ~TXqvFormManager();
  TXqvFormManager(const TXqvFormManager&) = delete;
  TXqvFormManager& operator=(const TXqvFormManager&) = delete;

  void Form_Create(IXqvFormManagerHost* aForm);
  void Form_BeginLockForm(TColor aColor);
  void Form_EndLockForm(bool doForceUnlock);
  bool Form_GetFormSettingValueAsBool(const QString& aKey, bool aDefaultValue);
  double Form_GetFormSettingValueAsFloat(const QString& aKey, double aDefaultValue);
  int Form_GetFormSettingValueAsInteger(const QString& aKey, int aDefaultValue);
  QStringList Form_GetFormSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue);
  QString Form_GetFormSettingValueAsString(const QString& aKey, const QString& aDefaultValue);
  bool Form_IsFirstTimeShown() const { return FNbTimeShown < 2; }
  void Form_SetFormSettingValue(const QString& aKey, bool aValue);
  void Form_SetFormSettingValue(const QString& aKey, double aValue);
  void Form_SetFormSettingValue(const QString& aKey, int aValue);
  void Form_SetFormSettingValue(const QString& aKey, const QStringList& aValue);
  void Form_SetFormSettingValue(const QString& aKey, const QString& aValue);
  void Form_SetFormSettingValue(const QString& aKey, const QVariant& aValue);

  // The hooks the base classes call: at every show, at a close request (true
  // when the window may close) and at the destruction.
  void Form_OnShow();
  bool Form_OnCloseQuery();
  void Form_OnDestroy();

  // True when the settings hold a placement for the window ("Dpi" > 0).
  bool HasPositionSettings();
  void RestorePositionSettings();
  void SavePositionSettings();
  // Centres the window on the primary screen unless it overlaps some screen
  // by more than 100 x 100 pixels.
  void EnsureOnScreen();

  int GetLockFormCount() const { return FLockFormCount; }
  int GetNbTimeShown() const { return FNbTimeShown; }
  bool GetPositionSettingsSaved() const { return FPositionSettingsSaved; }
  bool IsLockOverlayShown() const;

  // Writes the placement of every live window that was shown and whose
  // placement of its current show is not written yet; the run routine calls
  // it before it saves the settings at exit.
  static void SaveOpenFormsPositionSettings();

 private:
  QWidget* Widget() const { return FManagedForm.data(); }

  TXqvComponentSettings FSettings;
  IXqvFormManagerHost* FHost = nullptr;
  QPointer<QWidget> FManagedForm;
  int FLockFormCount = 0;
  int FNbTimeShown = 0;
  bool FPositionSettingsSaved = false;
  QPointer<TXqvLockOverlay> FOverlay;  // a child of the window
};

// What both base classes share, over the Qt window class they stand on.
template <class TQtBase>
class TXqvFormBase : public TQtBase,
                     public virtual IXqvForm,
                     public IXqvMulticastFormShowHideEvents,
                     public IXqvBroadcastReceiver,
                     public IXqvFormManagerHost {
 public:
  explicit TXqvFormBase(QWidget* aParent);
  ~TXqvFormBase() override;

  void BringToFront() override;
  bool CanFocus() override;
  bool Focused() override;
  void Hide() override;
  void SendToBack() override;
  void SetFocus() override;
  void Show() override;
  void BeginLockForm(TColor aColor) override;
  void EndLockForm(bool doForceUnlock) override;
  TColor GetColorBackground() override;
  QWidget* GetFormObject() override { return this; }
  bool IsFirstTimeShown() override;
  bool IsVisible() override;
  void SetPopupParent(QWidget* aParentForm) override;
  bool GetFormSettingValueAsBool(const QString& aKey, bool aDefaultValue) override;
  double GetFormSettingValueAsFloat(const QString& aKey, double aDefaultValue) override;
  int GetFormSettingValueAsInteger(const QString& aKey, int aDefaultValue) override;
  QStringList GetFormSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) override;
  QString GetFormSettingValueAsString(const QString& aKey, const QString& aDefaultValue) override;
  void SetFormSettingValue(const QString& aKey, bool aValue) override;
  void SetFormSettingValue(const QString& aKey, double aValue) override;
  void SetFormSettingValue(const QString& aKey, int aValue) override;
  void SetFormSettingValue(const QString& aKey, const QStringList& aValue) override;
  void SetFormSettingValue(const QString& aKey, const QString& aValue) override;
  void SetFormSettingValue(const QString& aKey, const QVariant& aValue) override;

  TXqvFormEvent& OnFormHide() override;
  TXqvFormEvent& OnFormShow() override;
  std::weak_ptr<void> FormEventsLifetime() override;

  // CM_AfterShow calls OnAfterShow; descendants that take other messages
  // override this and call it.
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  TXqvFormManager& FormManager() { return *FXqvFormManager; }

  QWidget* ManagedWidget() override { return this; }
  IXqvBroadcastReceiver* ManagedReceiver() override { return this; }
  void DoFormShow() override { FormShow(); }
  bool DoFormCloseQuery() override { return FormCloseQuery(); }
  void FireFormShow() override;
  void FireFormHide() override;

 protected:
  // After the show has completed and the event loop ran again (inside the
  // modal loop for a modal window).
  virtual void OnAfterShow() {}
  // The window's own show handler, after the placement was restored.
  virtual void FormShow() {}
  // The window's own close query: false refuses the close.
  virtual bool FormCloseQuery() { return true; }

  void showEvent(QShowEvent* aEvent) override;

 private:
  struct TEvents {
    TXqvFormEvent Hide;
    TXqvFormEvent Show;
  };
  std::unique_ptr<TXqvFormManager> FXqvFormManager;
  std::shared_ptr<TEvents> FEvents;
};

extern template class TXqvFormBase<QDialog>;
extern template class TXqvFormBase<QMainWindow>;

// Dialogs and tool windows. Every close (accept, reject, Escape, the window
// manager) asks the close query first; a refused close keeps it open.
class TXqvForm : public TXqvFormBase<QDialog> {
 public:
  explicit TXqvForm(QWidget* aParent = nullptr);
  int ShowModal() override;
  void done(int aResult) override;
};

// Windows that carry a ribbon: the ribbon control takes the slot above the
// window's content.
class TXqvRibbonForm : public TXqvFormBase<QMainWindow> {
 public:
  explicit TXqvRibbonForm(QWidget* aParent = nullptr);
  // The ribbon goes above the content; the window owns it.
  void SetRibbon(QWidget* aRibbon);
  QWidget* GetRibbon() const;
  // The ribbon's background ("xqvColorBackground") when it publishes one.
  TColor GetColorBackground() override;
  int ShowModal() override;
  // Ends a modal show with aResult (the close query still runs).
  void SetModalResult(int aResult);
  int GetModalResult() const { return FModalResult; }

 protected:
  void closeEvent(QCloseEvent* aEvent) override;

 private:
  QEventLoop* FModalLoop = nullptr;
  int FModalResult = 0;
};

// Keeps aWindow above aParent's window while that one is shown (the window
// manager's transient hint) without making it a Qt child of it, so that a
// window the container holds is never destroyed with another; a null
// aParent lets it go.
void XqvSetTransientParent(QWidget* aWindow, QWidget* aParent);

// The settings section of every window's and frame's own settings.
inline constexpr char XqvFormsSection[] = "Forms";
