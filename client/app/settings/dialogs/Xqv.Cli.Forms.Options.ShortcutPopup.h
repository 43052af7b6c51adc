#pragma once
// The shortcut capture popup: a small modal window, on top, that takes
// every key pressed while it is active (Enter and Tab included) as the new
// shortcut and shows its text; Escape cancels. OK is reached with the mouse.
#include "Xqv.Cli.Forms.Options.Intf.h"
#include "Xqv.Di.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TwinShortcutEditor : public TXqvForm, public IXqvCliFormOptionsShortcutPopup {
 public:
  explicit TwinShortcutEditor(QWidget* aParent = nullptr);
  ~TwinShortcutEditor() override;

  int EditKeyboardShortcut(quint16& aValue) override;
  int ShowModal() override { return TXqvForm::ShowModal(); }

  // One key press as the window sees it (before any control): Escape
  // cancels, any other key becomes the shortcut. Qt key and modifiers.
  void FormKeyDown(int aKey, Qt::KeyboardModifiers aModifiers);
  quint16 KeyboardShortcut() const { return FKeyboardShortcut; }

  QLabel* lblTitle = nullptr;
  QLabel* lblSubTitle = nullptr;
  QLabel* imgHeader = nullptr;
  QLabel* lblShortcut = nullptr;
  QLineEdit* edShortcut = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void showEvent(QShowEvent* aEvent) override;
  void hideEvent(QHideEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  // The display rule: a different code is kept and its text shown.
  void DisplayShortcut(quint16 aValue);

  quint16 FKeyboardShortcut = 0;
  bool FPreviewing = false;
};

void RegisterFormOptionsShortcutPopup(xqv::di::Container& aContainer);
