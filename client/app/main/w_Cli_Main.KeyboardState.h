#pragma once
// The status bar's keyboard-state panel: CAPS, NUM and SCRL, each caption
// shown the same way whether its lock is on or off, drawn enabled while the
// lock is on and greyed while it is off. The states come from the X
// server's keyboard indicators; without an X display (offscreen, Wayland)
// every key shows off.
#include <QWidget>

class QLabel;

enum class TXqvLockKey { Caps, Num, Scroll };

class TXqvKeyboardStatePanel : public QWidget {
 public:
  explicit TXqvKeyboardStatePanel(QWidget* aParent = nullptr);
  ~TXqvKeyboardStatePanel() override;

  // The state last read (false without an X display).
  bool IsOn(TXqvLockKey aKey) const;
  QLabel* KeyLabel(TXqvLockKey aKey) const;
  // Reads the indicators again and shows them; the panel does this itself
  // on every key event of the application and when one of its windows gets
  // the focus.
  void Refresh();

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

 private:
  struct TState;
  QLabel* FLabels[3] = {};
  bool FOn[3] = {};
  TState* FState = nullptr;
};
