#pragma once
// Asks for the name of a project to create on a network server and whether
// to open it. Closing with OK trims the name; an empty name or one that is
// no valid file name keeps the window open with a message.
#include <QString>

#include <memory>

#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace xqv::di {
class Container;
}

class IXqvCliFormServerNewProject : public virtual IXqvForm {
 public:
  ~IXqvCliFormServerNewProject() override = default;
  // Shows the window modally: true on OK with the trimmed name and the
  // state of "Open project"; otherwise false with an empty name.
  virtual bool RequestNewProjectName(QString& aNewProjectName, bool& doOpenProject) = 0;
};

class TwinServerNewProject : public TXqvForm, public IXqvCliFormServerNewProject {
 public:
  explicit TwinServerNewProject(QWidget* aParent = nullptr);
  int ShowModal() override { return TXqvForm::ShowModal(); }
  bool RequestNewProjectName(QString& aNewProjectName, bool& doOpenProject) override;
  void done(int aResult) override;

  QLabel* imgHeader = nullptr;
  QLineEdit* edNewProjectName = nullptr;
  QCheckBox* cbOpenProject = nullptr;
  QPushButton* btnCreateProject = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  bool FormCloseQuery() override;

 private:
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FClosingResult = 0;
};

// True when aName (already trimmed) can name a project file on any server:
// not empty, no control character and none of \ / : * ? " < > |.
bool XqvIsValidServerProjectName(const QString& aName);

// Registers TwinServerNewProject as the singleton for IXqvCliFormServerNewProject.
void RegisterFormServerNewProject(xqv::di::Container& aContainer);
