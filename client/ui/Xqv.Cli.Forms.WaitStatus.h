#pragma once
// The small wait window shown while the program does a long piece of work on
// the main thread (migrating a project on open, importing, merging analyzer
// results): a title, a message, a status line and a progress bar. It is not
// modal, has no cancel button and refuses to be closed by the user (Escape,
// the window manager) until ForceClose. Its three operations may be called
// from any thread: from another thread they are queued to the main thread,
// in order, with copies of their arguments.
#include <QString>

#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QLabel;
class QProgressBar;

class TwinWaitStatus : public TXqvForm, public IXqvCliFormWaitStatus {
 public:
  explicit TwinWaitStatus(QWidget* aParent = nullptr);

  void ForceClose() override;
  void SetLog(const QString& aText, int aPos, int aMax) override;
  void ShowMessage(const QString& aTitle, const QString& aMessage) override;

  // The window's controls, as the layout names them.
  QLabel* lblTitle = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblStatus = nullptr;
  QLabel* imgHeader = nullptr;
  QProgressBar* ProgressBar = nullptr;
  bool IsMarquee() const { return FMarquee; }

 protected:
  void FormShow() override;
  bool FormCloseQuery() override { return FCloseAllowed; }

 private:
  bool FCloseAllowed = false;
  bool FMarquee = false;
};

// Registers TwinWaitStatus as the singleton for IXqvCliFormWaitStatus.
void RegisterFormWaitStatus(xqv::di::Container& aContainer);
