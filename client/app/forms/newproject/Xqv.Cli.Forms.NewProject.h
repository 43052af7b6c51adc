#pragma once
// The new project window: the author picks an empty project, the wizard
// (an outline typed by hand or imported from another project or a compiled
// help file) or a starter kit, whose table of contents becomes the outline.
// It creates nothing itself: the New project command reads the result and
// the three values. One window for the run, reset by every show.
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
class TXqvProjectStarterKit;

namespace xqv::di {
class Container;
}

class TwinNewProject : public TXqvForm, public IXqvCliFormNewProject {
 public:
  using TKitList = QList<std::shared_ptr<TXqvProjectStarterKit>>;

  explicit TwinNewProject(QWidget* aParent = nullptr);
  ~TwinNewProject() override;

  int GetLanguageCode() override;
  QString GetTitle() override;
  QStringList GetToc() override;

  // The gallery's item tags: the empty project and the wizard; a kit's
  // item carries the kit's id.
  static constexpr int kTagEmpty = -1;
  static constexpr int kTagWizard = -2;

  void actnWizardNextExecute();
  void actnWizardBackExecute();
  void actnImportTocExecute();
  // Indenting works on the caret's line.
  void actnTocIndentExecute();
  void actnTocIndentDecExecute();
  // Replaces the outline with what aFile holds (a project file, or a
  // compiled help file through the CHM importer); a message when it cannot.
  void ImportTocFrom(const QString& aFile);
  // The gallery rebuilt with these kits (user kits first).
  void RebuildStarterKits(const TKitList& aUserKits, const TKitList& aSystemKits);

  int CurrentStep() const { return FCurrentStep; }
  // Tests follow the kit refreshes: how many rebuilds were applied.
  int KitRebuilds() const { return FKitRebuilds; }

  QLineEdit* edNewProjectTitle = nullptr;
  QComboBox* cbNewProjectLanguage = nullptr;
  QStackedWidget* grpWizard = nullptr;
  QWidget* grpNewProject = nullptr;
  QWidget* grpToc = nullptr;
  QListWidget* galProjectSelection = nullptr;
  QListWidgetItem* galItemNewProjectEmpty = nullptr;
  QListWidgetItem* galItemNewProjectWizard = nullptr;
  QListWidgetItem* galCustomStarterKits = nullptr;  // the group's heading
  QListWidgetItem* galSystemStarterKits = nullptr;  // the group's heading
  QPlainTextEdit* edNewProjectToc = nullptr;
  QAction* actnTocIndent = nullptr;
  QAction* actnTocIndentDec = nullptr;
  QAction* actnImportToc = nullptr;
  QPushButton* btnEmptyProject = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnBack = nullptr;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void FormCreate();
  void UpdateActions();
  QListWidgetItem* CheckedItem() const;
  void DoRefreshStarterKits();
  void ClearKitItems();
  void SetCurrentStep(int aStep);
  bool CaretLineExists() const;

  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvCliServiceProjectsStarterKits> FSvcStarterKits;
  int FCurrentStep = 0;
  int FKitRebuilds = 0;
  TKitList FUserKits, FSystemKits;
  // Each show's refresh has its number: only the newest one's kits are shown.
  std::shared_ptr<std::atomic<int>> FRefreshNumber;
};

// The outline of a kit's table of contents: depth first, one TAB per level
// below the kit's root, captions in the interface language.
QStringList XqvStarterKitOutline(const TXqvProjectStarterKit& aKit);

// Registers TwinNewProject as the singleton for IXqvCliFormNewProject.
void RegisterFormNewProject(xqv::di::Container& aContainer);
