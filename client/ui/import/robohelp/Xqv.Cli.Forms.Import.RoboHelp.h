#pragma once
// The dialog that runs the import of a RoboHelp project (".rhpj" or ".xpj"):
// the author chooses the tables of contents (the default one, all, or the
// ones checked in a list) and whether keywords, variables and snippets come
// along; Import runs the importer that fits the project file under the wait
// window, and the dialog closes.
#include <QComboBox>
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class IXqvCliFormWaitStatus;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QToolButton;
class QWidget;

// A drop-down list with a check box per item: the popup stays open while
// items are checked, and the closed box shows the checked items' short
// descriptions joined by ", ".
class TXqvCheckedComboBox : public QComboBox {
 public:
  static constexpr int ShortDescriptionRole = Qt::UserRole + 1;
  explicit TXqvCheckedComboBox(QWidget* aParent = nullptr);
  void ClearItems();
  // A new checkable item, unchecked.
  void AddItem(const QString& aDescription, const QString& aShortDescription, bool isEnabled = true);
  int Count() const;
  QString Description(int anIndex) const;
  QString ShortDescription(int anIndex) const;
  bool IsChecked(int anIndex) const;
  void SetChecked(int anIndex, bool aChecked);
  // The short descriptions of the checked items, in list order.
  QStringList CheckedShortDescriptions() const;
  QString DisplayText() const;

  void hidePopup() override;

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
  void paintEvent(QPaintEvent* anEvent) override;

 private:
  QStandardItemModel* FModel;
  bool FKeepOpen = false;
};

class TwinImportRoboHelpProject : public TXqvForm, public IXqvCliFormImportRoboHelpProject {
 public:
  explicit TwinImportRoboHelpProject(QWidget* aParent = nullptr);
  ~TwinImportRoboHelpProject() override;

  bool ImportProject(const QString& aFileName) override;

  // Checks the single choice and the three options, then lists the
  // project's tables of contents.
  void ResetOptions();
  // Lists the tables of contents of the project in the path box, every one
  // checked, and names the default one in the single choice.
  void LoadProjectTocs();
  // False (after saying so) when the specific choice has nothing checked.
  bool ValidateTocSelection();
  // The single choice's caption; "[B]" and "[/B]" mark a bold run.
  QString SingleTocCaption() const { return FSingleTocCaption; }
  // The result of the last import that ran (false before any).
  bool LastImportResult() const { return FLastImportResult; }

  void done(int aResult) override;

  // The controls, as the layout names them.
  QLineEdit* edProjectPath = nullptr;
  QToolButton* btnProjectPath = nullptr;
  QRadioButton* rbTocImportSingle = nullptr;
  QLabel* lblTocImportSingle = nullptr;
  QRadioButton* rbTocImportAll = nullptr;
  QRadioButton* rbTocImportSpecific = nullptr;
  QWidget* lytCmbImportedTocs = nullptr;
  TXqvCheckedComboBox* cmbImportedTocs = nullptr;
  QCheckBox* cbImportKeywords = nullptr;
  QCheckBox* cbImportVariables = nullptr;
  QCheckBox* cbImportSnippets = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnImport = nullptr;

 protected:
  bool FormCloseQuery() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void edProjectPathPropertiesButtonClick();
  void rbTocImportSingleClick();
  void SetSingleTocCaption(const QString& aCaption);
  bool RunImport();
  void ShowError(const QString& aFileName, const QString& aReason);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::weak_ptr<IXqvCliFormWaitStatus> FSvcFormWaitStatus;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QString FInitialCaption_ImportSingleToc;
  QString FSingleTocCaption;
  int FClosingResult = 0;
  bool FLastImportResult = false;
};

void RegisterFormImportRoboHelpProject(xqv::di::Container& aContainer);
