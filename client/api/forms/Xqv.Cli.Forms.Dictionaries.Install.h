#pragma once
// The window in which the author picks a dictionary extension package
// (".oxt") on disk and installs it with XqvDictionaries->InstallOOoDictionay.
// One window for the run: the container creates it on first use and keeps
// it, so the path box keeps its text between two showings.
#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

#include "Xqv.Di.h"

class IXqvCliServiceStrings;
class IXqvCliServiceUserNotification;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class IXqvCliFormDictionariesInstall {
 public:
  virtual ~IXqvCliFormDictionariesInstall() = default;
  // Shows the window modally; the dialog's result.
  virtual int ShowModal() = 0;
};

class TwinInstallDictionaries : public QDialog, public IXqvCliFormDictionariesInstall {
 public:
  explicit TwinInstallDictionaries(QWidget* aParent = nullptr);
  int ShowModal() override;

  QWidget* pnlHeader;
  QWidget* pnlSubHeader;
  QLabel* imgHeader;
  QLabel* lblTitle;
  QLabel* lblSubtitle;
  QLabel* lblDictionaryFile;
  QLineEdit* edDictionaryPath;
  QToolButton* edDictionaryPathButton;  // the path box's ellipsis button
  QWidget* pnlFileInfo;
  QLabel* imgFileInfo;
  QLabel* lblFileInfo;
  QWidget* pnlFooter;
  QPushButton* btnCreateProject;  // "Install dictionary", the default button
  QPushButton* btnCancel;

 protected:
  void FormCreate();
  void edDictionaryPathPropertiesButtonClick();
  void btnCreateProjectClick();
  void lblFileInfoClick();
  // The file-open dialog: the chosen package, empty when cancelled. It
  // starts in the folder remembered for dictionaries and remembers the
  // folder of the choice.
  virtual QString ChooseDictionaryFile();
  // Opens the download page in the default browser.
  virtual void OpenDownloadPage(const QUrl& anAddress);

 private:
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

// The dictionary download page: the settings value "Dictionaries" /
// "DownloadPageUrl", else the office suite's extension catalogue filtered to
// dictionaries. Only web addresses (http, https) are taken from the setting.
QUrl XqvDictionariesDownloadPage();

// Registers TwinInstallDictionaries as the singleton for
// IXqvCliFormDictionariesInstall (created on first use; needs a QApplication).
void RegisterFormDictionariesInstall(xqv::di::Container& aContainer);
