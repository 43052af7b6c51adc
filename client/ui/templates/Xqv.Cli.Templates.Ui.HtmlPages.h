#pragma once
// The "HTML Templates" pages of the template editor window: general
// settings, variables, script files, assets, custom HTML tags and the hooks
// script of an HTML-based template (CHM, HTML, ePub, Kindle, Qt Help,
// Markdown). Every command changes the window's working copy only and marks
// it modified; the asset commands record pending actions that the window's
// save applies to the folder, in the order they were made.
#include <QList>
#include <QObject>
#include <QString>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.h"

class IXqvServiceFiles;
class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class TwinEditTemplate;
class TXqvHtmlBasedTemplate;
class TXqvSynEdit;

// The asset tree: drops come only from the tree itself, and the pages move
// the nodes (the view's own move never runs).
class TXqvAssetTree : public QTreeWidget {
 public:
  using QTreeWidget::QTreeWidget;
  // Dragged nodes, target node, and whether the drop adds as a child.
  std::function<void(const QList<QTreeWidgetItem*>&, QTreeWidgetItem*, bool)> OnDropNodes;

 protected:
  void dragMoveEvent(QDragMoveEvent* aEvent) override;
  void dropEvent(QDropEvent* aEvent) override;
};

class TXqvTemplateHtmlPages : public QObject {
 public:
  // Builds the sections and pages into the window's HTML page set.
  explicit TXqvTemplateHtmlPages(TwinEditTemplate& aWindow);

  // Fills every page from the window's working copy (already loaded).
  void Load();

  // The commands (those that need a selection act on the current one).
  void NewVariable();
  void EditVariable();
  void DeleteVariable();
  void NewScript();
  void EditScript();
  void RenameScript();
  void DeleteScript();
  void NewFolder();
  void NewFile();
  void ImportAsset();
  void EditAsset(bool doChooseProgram);
  void RenameAsset();
  void DeleteAsset();
  void NewTagMovie();
  void EditTag();
  void DeleteTag();
  void HooksHelpId();
  // What a drop onto the asset tree does (also called by the view).
  void DropAssets(const QList<QTreeWidgetItem*>& aDragged, QTreeWidgetItem* aTarget, bool isAsChild);
  // The check of an accepted in-place edit of a script or asset name; an
  // empty answer takes it, otherwise the refusal shown.
  QString CheckScriptName(QTreeWidgetItem* anItem, const QString& aNewName) const;
  QString CheckAssetName(QTreeWidgetItem* anItem, const QString& aNewName) const;

  // Asset path of a node: "/assets/css/site.css", a folder's ending with
  // "/"; without the node itself, the path of its parent folder.
  static QString GetAssetNodePath(const QTreeWidgetItem* aNode, bool doIncludeNode);
  // The name and the picture (of the small command list) the tag grid shows
  // for a tag kind.
  static QString TagKindName(TXqvTemplateHtmlTagKind aKind);
  static int TagKindImageIndex(TXqvTemplateHtmlTagKind aKind);
  // Item data of the asset nodes.
  enum { RoleFullPath = Qt::UserRole + 1, RoleIsFolder, RoleTempEditedPath, RoleName };
  void UpdateActions();
  // The node's temporary copy for an outside edit, made at the first edit
  // (a copy of its file, or an empty file for one not saved yet).
  QString AssetTempCopy(QTreeWidgetItem* aNode);

  QListWidget* galHtmlSection = nullptr;
  QStackedWidget* pcHtmlTemplate = nullptr;
  QWidget* tsHtmlGeneral = nullptr;
  QWidget* tsHtmlVariables = nullptr;
  QWidget* tsHtmlScripts = nullptr;
  QWidget* tsHtmlAssets = nullptr;
  QWidget* tsHtmlTags = nullptr;
  QWidget* tsHooks = nullptr;
  QLineEdit* edFileExtension = nullptr;
  QComboBox* cmbInheritsFrom = nullptr;
  QLineEdit* edTopicFileExtension = nullptr;
  QLineEdit* edLinkFormatTopics = nullptr;
  QLineEdit* edLinkFormatAnchors = nullptr;
  QTableView* gridVariables = nullptr;
  QStandardItemModel* FVariablesModel = nullptr;
  QTreeWidget* tvScripts = nullptr;
  TXqvAssetTree* tvAssets = nullptr;
  QTableView* gridTags = nullptr;
  QStandardItemModel* FTagsModel = nullptr;
  TXqvSynEdit* edHooks = nullptr;

  QAction* actnNewVariable = nullptr;
  QAction* actnEditVariable = nullptr;
  QAction* actnDeleteVariable = nullptr;
  QAction* actnNewScript = nullptr;
  QAction* actnEditScript = nullptr;
  QAction* actnRenameScript = nullptr;
  QAction* actnDeleteScript = nullptr;
  QAction* actnNewFolder = nullptr;
  QAction* actnNewFile = nullptr;
  QAction* actnImportAsset = nullptr;
  QAction* actnEditAsset = nullptr;
  QAction* actnEditAssetWith = nullptr;
  QAction* actnRenameAsset = nullptr;
  QAction* actnDeleteAsset = nullptr;
  QAction* actnNewTag = nullptr;
  QAction* actnNewTagMovie = nullptr;
  QAction* actnEditTag = nullptr;
  QAction* actnDeleteTag = nullptr;
  QAction* actnHooksEdit = nullptr;
  QAction* actnHooksHelpId = nullptr;

 private:
  TXqvHtmlBasedTemplate& Model() const;
  bool IsStandard() const;
  void Modified();
  int Ask(const QString& aText, TMsgDlgType aType, TMsgDlgButtons aButtons) const;
  void FillGeneral();
  void FillVariables();
  void FillScripts();
  void FillAssets();
  void FillTags();
  void ShowSection(int aRow);
  QTreeWidgetItem* TopNode() const;
  QTreeWidgetItem* AddAssetNode(QTreeWidgetItem* aParent, const QString& aName, const QString& aFullPath,
                                bool isFolder);
  bool HasChild(const QTreeWidgetItem* aParent, const QString& aName, const QTreeWidgetItem* anExcept) const;
  void DeleteAssetNode(QTreeWidgetItem* aNode);
  void NewAssetEntry(bool isFolder);
  void ScriptItemChanged(QTreeWidgetItem* anItem);
  void AssetItemChanged(QTreeWidgetItem* anItem);

  TwinEditTemplate& FWindow;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  int FFilling = 0;
};
