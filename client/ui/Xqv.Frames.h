#pragma once
// The base of every embedded frame of the program (pages of the main window,
// dock panels, backstage pages, frames inside dialogs):
// - OnShow (with a first-time flag), OnHide and a deferred OnAfterShow, driven
//   by the frame's own visibility flag, so that a frame may be shown inside
//   a window that is hidden;
// - OnParentFormShow and OnParentFormHide when the hosting base window is
//   shown or closes (SetupAndShowFrame subscribes; the subscriptions go
//   with the frame);
// - membership in the list of frames that receive the UI-wide broadcasts;
// - typed settings in the settings section "Forms" under the frame's
//   component name (its objectName) followed by the key.
// Other parts reach frames through interfaces derived from IXqvFrameBase.
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Color.h"
#include "Xqv.Forms.h"
#include "Xqv.Utils.h"

class IXqvServiceDebugLogging;

// Where SetupAndShowFrame puts the frame in its parent: nowhere in
// particular, along one side, or filling the parent.
enum TXqvAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The base interface of the frames (the operations every frame offers
// before its own). It extends the frame as the non-visual layers see it, so
// a page or panel interface deriving from IXqvFrame is met by the same
// GetFrameObject.
class IXqvFrameBase : public virtual IXqvFrame {
 public:
  virtual void BringToFront() = 0;
  virtual bool CanFocus() = 0;
  virtual bool Focused() = 0;
  // Makes the frame invisible, which runs OnHide.
  virtual void Hide() = 0;
  virtual void SendToBack() = 0;
  virtual void SetFocus() = 0;
  // Makes the frame visible, which runs OnShow.
  virtual void Show() = 0;
  // Puts the keyboard focus into the frame's main control.
  virtual void FocusContent() = 0;
  // The top-level window that contains the frame, or null.
  virtual QWidget* GetParentForm() = 0;
  // Pixels per inch of that window's screen; 96 without a window.
  virtual int GetParentFormDPI() = 0;
  virtual bool IsCreating() = 0;
  // The frame's own visibility flag.
  virtual bool IsVisible() = 0;
  virtual void OnHide() = 0;
  virtual void OnShow(bool aIsFirstTime) = 0;
  // Places the frame into aParent (the current parent when null) with
  // aAlign, gives it aColor unless that is clNone, follows the hosting base
  // window's show and hide events, and shows it.
  virtual IXqvFrameBase* SetupAndShowFrame(QWidget* aParent, TXqvAlign aAlign, TColor aColor) = 0;
  virtual bool GetFrameSettingValueAsBool(const QString& aKey, bool aDefaultValue) = 0;
  virtual double GetFrameSettingValueAsFloat(const QString& aKey, double aDefaultValue) = 0;
  virtual int GetFrameSettingValueAsInteger(const QString& aKey, int aDefaultValue) = 0;
  virtual QStringList GetFrameSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) = 0;
  virtual QString GetFrameSettingValueAsString(const QString& aKey, const QString& aDefaultValue) = 0;
  virtual void SetFrameSettingValue(const QString& aKey, bool aValue) = 0;
  virtual void SetFrameSettingValue(const QString& aKey, double aValue) = 0;
  virtual void SetFrameSettingValue(const QString& aKey, int aValue) = 0;
  virtual void SetFrameSettingValue(const QString& aKey, const QStringList& aValue) = 0;
  virtual void SetFrameSettingValue(const QString& aKey, const QString& aValue) = 0;
  virtual void SetFrameSettingValue(const QString& aKey, const QVariant& aValue) = 0;
};

class TXqvFrame : public QFrame, public virtual IXqvFrameBase, public IXqvBroadcastReceiver {
 public:
  explicit TXqvFrame(QWidget* aParent = nullptr);
  ~TXqvFrame() override;

  void BringToFront() override;
  bool CanFocus() override;
  bool Focused() override;
  void Hide() override;
  void SendToBack() override;
  void SetFocus() override;
  void Show() override;
  void FocusContent() override;
  QObject* GetFrameObject() override { return this; }
  QWidget* GetParentForm() override;
  int GetParentFormDPI() override;
  bool IsCreating() override { return FIsCreating; }
  bool IsVisible() override { return FVisible; }
  void OnHide() override {}
  void OnShow(bool aIsFirstTime) override { (void)aIsFirstTime; }
  IXqvFrameBase* SetupAndShowFrame(QWidget* aParent, TXqvAlign aAlign, TColor aColor) override;
  bool GetFrameSettingValueAsBool(const QString& aKey, bool aDefaultValue) override;
  double GetFrameSettingValueAsFloat(const QString& aKey, double aDefaultValue) override;
  int GetFrameSettingValueAsInteger(const QString& aKey, int aDefaultValue) override;
  QStringList GetFrameSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) override;
  QString GetFrameSettingValueAsString(const QString& aKey, const QString& aDefaultValue) override;
  void SetFrameSettingValue(const QString& aKey, bool aValue) override;
  void SetFrameSettingValue(const QString& aKey, double aValue) override;
  void SetFrameSettingValue(const QString& aKey, int aValue) override;
  void SetFrameSettingValue(const QString& aKey, const QStringList& aValue) override;
  void SetFrameSettingValue(const QString& aKey, const QString& aValue) override;
  void SetFrameSettingValue(const QString& aKey, const QVariant& aValue) override;

  // True before and during the first show.
  bool IsFirstTimeShown() const { return FNbTimeShown < 2; }
  int GetNbTimeShown() const { return FNbTimeShown; }

  // CM_AfterShow calls OnAfterShow; descendants that take other broadcasts
  // override this and call it.
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  // Every visibility change goes through here (show, hide, setVisible).
  void setVisible(bool aVisible) override;

 protected:
  virtual void OnAfterShow() {}
  virtual void OnParentFormHide() {}
  virtual void OnParentFormShow() {}

 private:
  struct TSubscription;
  void VisibleChanging(bool isShowing);
  void ApplyAlign(TXqvAlign aAlign);

  bool FIsCreating = true;
  int FNbTimeShown = 0;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  TXqvComponentSettings FSvcSettings;
  bool FVisible = false;
  bool FQuiet = false;  // a parent change: Qt's own hiding is no visibility change of ours
  std::vector<std::unique_ptr<TSubscription>> FSubscriptions;
};
