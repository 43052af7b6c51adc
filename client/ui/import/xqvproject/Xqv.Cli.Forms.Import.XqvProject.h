#pragma once
// The dialog that lists another project file of the program (".xqv") for
// an import into the open project: its topics, library items and keywords,
// each in a tree with check boxes, and the options of each kind. The other
// file is read directly, read-only, through the project file reader of the
// data connection, never opened as the current project; the reader keeps
// the file open from the load until the dialog closes.
//
// Import copies the chosen entries into the open project (the copier of
// u_Cli_ImporterXqvProject.h, under the shared wait window) before the
// dialog closes; ImportProject answers whether that copy succeeded.
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"
#include "u_Cli_ImporterXqvProject.h"

class IXqvCliFormWaitStatus;
class IXqvCliServiceDevExpress;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class IXqvServiceXqvSQLiteProject;
class IXqvSPDataRepository;
class QAbstractButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QWidget;
class TXqvTreeList;

// A search condition over a tree list: a node whose value in ColumnIndex,
// read as a string (empty for no value), equals ValueToFind.
class TXqvTreeFindByColumnValue {
 public:
  TXqvTreeFindByColumnValue(int aColumnIndex, const QString& aValueToFind)
      : ColumnIndex(aColumnIndex), ValueToFind(aValueToFind) {}
  bool Matches(const QModelIndex& aNode) const;
  // The first matching node of the tree's source model, depth-first;
  // invalid when none matches.
  QModelIndex FindIn(const TXqvTreeList& aTree) const;
  int ColumnIndex;
  QString ValueToFind;
};

class TwinImportXqvProject : public TXqvForm, public IXqvCliFormImportXqvProject {
 public:
  explicit TwinImportXqvProject(QWidget* aParent = nullptr);
  ~TwinImportXqvProject() override;

  bool ImportProject(const QString& aFileName) override;

  // The ids of the element tree's nodes.
  static const QString kNodeProject, kNodeTopics, kNodeLibrary, kNodeKeywords, kNodeStatus, kNodeTags;

  // Columns of the trees.
  static constexpr int ColElement = 0, ColElementId = 1;
  static constexpr int ColTopicCaption = 0, ColTopicId = 1, ColTopicOrder = 2, ColTopicIconIndex = 3;
  static constexpr int ColLibCaption = 0, ColLibId = 1, ColLibKind = 2, ColLibSource = 3;
  static constexpr int ColKeywordCaption = 0, ColKeywordId = 1, ColKeywordTopics = 2;

  // The sibling order of the library tree: folders first, then captions
  // compared without regard to case. <0, 0 or >0.
  static int tvLibraryItemsCompare(int aKindA, const QString& aCaptionA, int aKindB, const QString& aCaptionB);
  // The node images of the content trees, and the library node's overlay
  // (-1 for none).
  int tvTopicsGetNodeImageIndex(const QModelIndex& aNode) const;
  int tvLibraryItemsGetNodeImageIndex(const QModelIndex& aNode) const;
  int tvLibraryItemsGetNodeOverlayIndex(const QModelIndex& aNode) const;

  // Runs the update rules of the actions (after every change of a check
  // item or of an element node).
  void UpdateActions();
  // The element tree's node of an id, invalid when none.
  QModelIndex FindElementNode(const QString& anId) const;
  // The element tree refuses every collapse.
  bool tvElementsCollapsing(const QModelIndex& aNode) const;
  // The file of the other project, as loaded.
  QString ProjectFilePath() const { return FProjectFilePath; }
  // True while the other project's file is held open.
  bool HoldsRepository() const { return bool(FXqvDataRepository); }
  // What the dialog's choices ask to copy.
  TXqvXqvProjectSelection Selection() const;
  // After an Import: old id -> new id of the copied topics and library
  // items, and the library items (old ids) the copied topics use.
  const QHash<QString, QString>& ImportedTopics() const { return FImportedTopics; }
  const QHash<QString, QString>& ImportedLibraryItems() const { return FImportedLibraryItems; }
  const QStringList& ReferencesLibraryItems() const { return FReferencesLibraryItems; }

  // The controls, as the layout names them.
  TXqvTreeList* tvElements = nullptr;
  QSplitter* splitter = nullptr;
  QStackedWidget* lytElements = nullptr;
  QWidget *lytTabTopics = nullptr, *lytTabLibrary = nullptr, *lytTabKeywords = nullptr, *lytTabStatus = nullptr,
          *lytTabTags = nullptr, *lytTabHelp = nullptr;
  TXqvTreeList* tvTopics = nullptr;
  TXqvTreeList* tvLibraryItems = nullptr;
  TXqvTreeList* tvKeywords = nullptr;
  QCheckBox *cbImportTopics = nullptr, *cbImportOnlyReferencedLibraryItems = nullptr,
            *cbImportLibraryItems = nullptr, *cbImportKeywords = nullptr, *cbImportOnlyLinkedKeywords = nullptr;
  QRadioButton *rbStyleKeepOriginal = nullptr, *rbStyleUseCurrentProject = nullptr;
  QAction *actnImportTopics = nullptr, *actnImportKeywords = nullptr, *actnImportOnlyLinkedKeywords = nullptr,
          *actnImportLibraryItems = nullptr, *actnImportOnlyReferencedLibraryItems = nullptr,
          *actnStyleKeepOriginal = nullptr, *actnStyleUseCurrentProject = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnImport = nullptr;
  QStandardItemModel *FElementsModel = nullptr, *FTopicsModel = nullptr, *FLibraryModel = nullptr,
                     *FKeywordsModel = nullptr;

  void done(int aResult) override;

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  void DoLoadProject();
  void _DoLoadTopics();
  void _DoLoadKeywords();
  void _DoLoadLibraryItems();
  // Empties a content tree, fills it and checks every node; a failure is
  // logged under aTrace.
  void LoadContentTree(TXqvTreeList* aTree, QStandardItemModel* aModel, const char* aTrace,
                       const std::function<void()>& aFill);
  void BuildElementTree();
  // Runs the copy under the wait window; its result.
  bool RunImport();
  void SetupContentTree(TXqvTreeList* aTree, QStandardItemModel* aModel);
  void tvElementsFocusedNodeChanged();
  void tvElementsNodeCheckChanged(const QModelIndex& aNode, bool aChecked);
  void tvElementsResize();
  // Checking a node of a content tree checks (or unchecks) every node below.
  void CheckChildren(TXqvTreeList* aTree, const QModelIndex& aNode, bool aChecked);
  void SetElementNodeChecked(const QString& anId, bool aChecked);
  void actnImportTopicsUpdate();
  void actnImportKeywordsUpdate();
  void actnImportOnlyLinkedKeywordsUpdate();
  void actnImportLibraryItemsUpdate();
  void actnImportOnlyReferencedLibraryItemsUpdate();
  void actnStyleHandlingUpdate();
  QAction* NewAction(const char* aName, const QString& aCaption, bool isChecked);
  QWidget* NewPage(const char* aName, const QString& aTitle);

  std::shared_ptr<IXqvSPDataRepository> FXqvDataRepository;
  QHash<QString, QString> FImportedLibraryItems;
  QHash<QString, QString> FImportedTopics;
  QString FProjectFilePath;
  QStringList FReferencesLibraryItems;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::weak_ptr<IXqvCliFormWaitStatus> FSvcFormWaitStatus;
  std::shared_ptr<IXqvServiceXqvSQLiteProject> FSvcXqvSQLiteProject;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FClosingResult = 0;
  bool FLastImportResult = false;
  bool FUpdating = false;
};

void RegisterFormImportXqvProject(xqv::di::Container& aContainer);
