#pragma once
// TwinTranslationEditor: the "Translate project" window. Its tree lists the
// project's translatable items under four roots (the project, the topics of
// the table of contents in their order and nesting, the library and the
// keywords) and the page beside it follows the focused item. The window is
// the frame of a translation workflow that this program leaves open: its
// language commands, its filter panel and its pages carry no behaviour, and
// nothing but the tree is read from the project. One instance; each showing
// rebuilds the tree.
#include <QString>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QAction;
class QComboBox;
class QDockWidget;
class QModelIndex;
class QStandardItem;
class QStandardItemModel;
class QTabWidget;
class QTableWidget;
class TXqvTreeList;

class TwinTranslationEditor : public TXqvRibbonForm, public IXqvCliFormTranslationEditor {
 public:
  enum TColumn { colCaption = 0, colId = 1 };

  explicit TwinTranslationEditor(QWidget* aParent = nullptr);
  ~TwinTranslationEditor() override;

  // Clears the tree and fills it from the open project.
  void RebuildTree();
  // The page for a node id: "Info", "Project", "Library item", "Keywords" or
  // "Topic" (prefixes compared with case).
  static QString PageNameForId(const QString& anId);
  // aFocused: a node of the tree's model; an invalid one changes nothing.
  void tvTranslatableItemsFocusedNodeChanged(const QModelIndex& aFocused);
  QStandardItemModel* Model() const { return FModel; }

  TXqvTreeList* tvTranslatableItems = nullptr;
  QTabWidget* pcMain = nullptr;
  QTableWidget* grdProject = nullptr;
  QComboBox* cbLanguage = nullptr;
  QDockWidget* dpTranslatableItems = nullptr;
  QDockWidget* dpFilters = nullptr;
  QAction* actnCurrentLanguage = nullptr;
  QAction* actnAddLanguage = nullptr;
  QAction* actnDeleteLanguage = nullptr;
  QAction* actnManageLanguages = nullptr;

 protected:
  void FormShow() override;

 private:
  // A node with its caption and id under aParent (a root when null).
  QStandardItem* AddNode(QStandardItem* aParent, const QString& aCaption, const QString& anId);
  QStandardItemModel* FModel = nullptr;
};

void RegisterFormTranslationEditor(xqv::di::Container& aContainer);
