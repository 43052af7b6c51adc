#pragma once
// The warning shown before a generated local HTML file is opened directly:
// browsers block the scripts of pages opened from disk, so it offers the
// built-in web server instead. Its link ends it with the yes result (6),
// which means "serve the file"; any other result means "open it directly".
// However it closes, "General"/"ShowHttpServerWarn" gets the state of its
// "Show again" box.
#include <QString>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Forms.h"

class IXqvCliOptionsSettings;
class IXqvServiceSettings;
class QCheckBox;
class QLabel;
class QPushButton;

namespace xqv::di {
class Container;
}

class TwinDialogHttpServerWarning : public TXqvForm, public IXqvCliDialogHttpServerWarning {
 public:
  explicit TwinDialogHttpServerWarning(QWidget* aParent = nullptr);
  int ShowModal() override { return TXqvForm::ShowModal(); }
  void lytLinkLaunchServerCaptionClick();

  QLabel* imgHeader = nullptr;
  QLabel* lblExplanation = nullptr;
  QLabel* lytLinkLaunchServer = nullptr;
  QPushButton* btnClose = nullptr;
  QCheckBox* cbShowAgain = nullptr;

 protected:
  bool FormCloseQuery() override;

 private:
  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
};

// Opens a generated local HTML file the way the author chose: directly when
// the warning is turned off; otherwise after the warning, through the
// built-in web server (on the "HttpServerPort" setting, with the browser)
// when the author took its link, else directly. "Directly" is the desktop's
// handler for the file.
void XqvOpenLocalHtmlFile(const QString& aFileName);

// Registers the warning as a singleton for IXqvCliDialogHttpServerWarning.
void RegisterDialogHttpServerWarning(xqv::di::Container& aContainer);
