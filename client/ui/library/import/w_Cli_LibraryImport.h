#pragma once
// The mass import window: a list of files becomes library items in one go.
// Each supported file (a picture, movie or document, guessed from its
// extension) gets a row with the caption it will have, the kind it is
// imported as (a picture may become an image map) and whether its bytes are
// stored in the project or the item links to the file; all items go into
// one chosen folder. A new window for each use.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStandardItemModel;
class QToolBar;
class TXqvGridView;
class TwinLibraryImport;

// The combo editors of the "Import As" and "Source" columns, filled from
// the row's rules before they open; a choice is stored at once.
class TXqvLibraryImportDelegate : public QStyledItemDelegate {
 public:
  explicit TXqvLibraryImportDelegate(TwinLibraryImport* aOwner);
  QWidget* createEditor(QWidget* aParent, const QStyleOptionViewItem& anOption,
                        const QModelIndex& anIndex) const override;
  void setEditorData(QWidget* anEditor, const QModelIndex& anIndex) const override;
  void setModelData(QWidget* anEditor, QAbstractItemModel* aModel, const QModelIndex& anIndex) const override;

 private:
  TwinLibraryImport* FOwner;
};

class TwinLibraryImport : public TXqvForm, public IXqvCliFormLibraryImport {
 public:
  // The columns of the grid (values in Qt::UserRole).
  static constexpr int grdItemsTableView1ColName = 0;
  static constexpr int grdItemsTableView1ColImportType = 1;
  static constexpr int grdItemsTableView1ColSource = 2;
  static constexpr int grdItemsTableView1ColFilePath = 3;
  static constexpr int grdItemsTableView1ColInitialItemKind = 4;

  explicit TwinLibraryImport(QWidget* aParent = nullptr);
  ~TwinLibraryImport() override;

  // IXqvCliFormLibraryImport: 0 and nothing shown for an empty list.
  int ShowImportForFiles(const QStringList& aFileList, const QString& aParentId) override;
  QStringList LastImportedIds() override { return FLastImportedIds; }

  // One row for an existing file of a supported kind; false otherwise.
  bool AddItem(const QString& anItemPath);
  // True when at least one row was added.
  bool AddItems(const QStringList& anItemList);
  void Reset();

  // The kind guessed from a file's extension: 1 picture, 3 document,
  // 2 movie, 0 when not supported.
  static int GuessKind(const QString& aFilePath);
  // What the two combos offer for a row.
  static QList<int> ImportAsChoices(int anInitialKind);
  static QList<int> SourceChoices(int anImportAs);
  // The path stored for a linked file: relative to the project file's folder
  // (with ".." steps) when asked and the project was saved; else as given.
  static QString UrlFileFor(const QString& aFilePath, const QString& aProjectFile, bool isRelative);

  // Actions.
  void actnAddFilesExecute();
  void actnRemoveItemExecute();
  void actnTogglePictureImageMapExecute();
  void actnToggleIncludedExternalExecute();
  void UpdateActions();
  // Dropped files (the grid's drop target).
  void AddDroppedFiles(const QStringList& aFiles);
  void lnkCreateFolderClick();
  // Fills the folder list and selects the folder to import into.
  void FillFolderList(const QString& aFolderToSelect);
  QString FolderToSelect() const;

  // Row access (rows in the order they were added).
  QStandardItemModel* Model() const { return FModel; }
  int RowCount() const;
  int ValueAt(int aRow, int aColumn) const;
  void SetValueAt(int aRow, int aColumn, int aValue);
  QString TextAt(int aRow, int aColumn) const;
  // Rows selected in the grid (model rows).
  QList<int> SelectedRows() const;
  void SelectRows(const QList<int>& aRows);

  // Components.
  TXqvGridView* grdItems = nullptr;
  QLabel* lblNoItems = nullptr;
  QToolBar* barImportItems = nullptr;
  QAction* actnAddFiles = nullptr;
  QAction* actnRemoveItem = nullptr;
  QAction* actnTogglePictureImageMap = nullptr;
  QAction* actnToggleIncludedExternal = nullptr;
  QComboBox* cbParentFolder = nullptr;
  QLabel* lnkCreateFolder = nullptr;
  QCheckBox* chkRelativePath = nullptr;
  QProgressBar* pbImport = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QWidget* pnlLayout = nullptr;

  void done(int aResult) override;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

 private:
  // Imports every row; false when the library item API failed (the error is
  // reported, the window stays open).
  bool Import();
  void ShowEmptyText();
  void NoFilesAddedWarning();

  QStandardItemModel* FModel = nullptr;
  QStringList FFileListToImport;
  QString FParentIdToSelect;
  QStringList FLastImportedIds;
};

void RegisterFormLibraryImport(xqv::di::Container& aContainer);
