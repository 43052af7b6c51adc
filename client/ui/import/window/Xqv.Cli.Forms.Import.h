#pragma once
// The import window: the one place where the author imports existing
// material, a single file or the chosen files of a folder. It turns the
// choice into import instructions, creates a project first when none is
// open, and hands every file to the importer its extension selects (CHM,
// ePub, document, text) or, for a RoboHelp project or another project of
// the program, to the dialog of that kind of project. It carries the document importer's split options
// and can rebuild the source folder tree as topics. A new window per
// resolve, shown modally.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "u_Cli_ImporterBase.h"

class IXqvCliFormWaitStatus;
class IXqvCliServiceUserNotification;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TXqvImportInstructionList;

class TwinImport : public TXqvForm, public IXqvCliFormImport {
 public:
  explicit TwinImport(QWidget* aParent = nullptr);
  ~TwinImport() override;

  // The extensions (with their dot) a folder scan lists: a file is listed
  // when its extension, letter case unchanged, occurs in this text.
  static const QString kFolderExtensions;
  // The file dialog's filter lines.
  static QStringList FileFilter();

  // Imports the instructions' files; true when the last file handled was
  // imported (each importer shows its own errors).
  bool ImportFiles(const TXqvImportInstructionList& anInstructions);
  // Builds the instruction list from the page shown and imports it (the
  // Import button); true when the window closed.
  bool ImportAndClose();
  // Refreshes the folder page's file list.
  void RefreshFolder();
  // Files of the last run that did not exist.
  const QList<TXqvImporterError>& ErrorList() const { return FErrorList; }

  // The controls, as the layout names them.
  QRadioButton* rbFile = nullptr;
  QRadioButton* rbFolder = nullptr;
  QStackedWidget* pcImport = nullptr;
  QLineEdit* edFile = nullptr;
  QToolButton* btnPickFile = nullptr;
  QCheckBox* cbSplit = nullptr;
  QWidget* pnlSplit = nullptr;
  QRadioButton* rbSplitFontSize = nullptr;
  QRadioButton* rbSplitOutlineLevel = nullptr;
  QTreeWidget* tlSplitLevels = nullptr;
  QLineEdit* edFolder = nullptr;
  QToolButton* btnPickFolder = nullptr;
  QListWidget* clFiles = nullptr;
  QAction* actnIncludeSubFolders = nullptr;
  QAction* actnRecreateHierarchy = nullptr;
  QAction* actnRefresh = nullptr;
  QAction* actnCheckAll = nullptr;
  QAction* actnCheckNone = nullptr;
  QPushButton* btnImport = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void FormShow() override;

 private:
  void PickFile();
  void PickFolder();
  void FilePathChanged();
  void SplitModeChanged();
  void SplitLevelChanged(QTreeWidgetItem* anItem);
  void ScanFolder(const QString& aRoot, const QString& aFolder, bool doIncludeSubFolders);
  void CheckAll(bool doCheck);
  // The id of the topic standing for the instruction's folders, made on the
  // way (only folder topics of this run are reused).
  QString FolderTopic(const QStringList& aFolders);
  bool RunImporter(TXqvImporterBase& anImporter);
  template <class I>
  bool RunProjectWindow(const QString& aFile);

  std::weak_ptr<IXqvCliFormWaitStatus> FSvcFormWaitStatus;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QString FBasePath;
  QList<TXqvImporterError> FErrorList;
  // Folder topics of this run: the path of folder names (joined by "/")
  // to the topic id; the root is the project topic.
  QMap<QStringList, QString> FTopicHierarchy;
  bool FUpdatingCheck = false;
};

void RegisterFormImport(xqv::di::Container& aContainer);
