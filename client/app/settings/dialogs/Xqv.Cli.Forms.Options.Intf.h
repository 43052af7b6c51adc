#pragma once
// The options dialog and the shortcut capture popup as the rest of the
// program reaches them (container singletons).
#include <QtGlobal>

#include "Xqv.Forms.h"

// The program options dialog; callers use ShowModal.
class IXqvCliFormOptions : public virtual IXqvForm {};

// The small window in which the user presses one shortcut's keys.
class IXqvCliFormOptionsShortcutPopup : public virtual IXqvForm {
 public:
  // Shows aValue (a shortcut code: virtual key in the low byte, 0x2000
  // Shift, 0x4000 Ctrl, 0x8000 Alt), then the window modally; with OK (1)
  // aValue receives the captured code, otherwise it stays. The modal result.
  virtual int EditKeyboardShortcut(quint16& aValue) = 0;
};
