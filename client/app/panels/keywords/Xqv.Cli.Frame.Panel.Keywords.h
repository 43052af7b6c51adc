#pragma once
// The keywords panel: the project's keyword index as a tree under the
// project keyword (shown as "Project keywords"), bound to the user-interface
// keywords table. Each keyword shows whether it is associated with the
// current topic, and a click on that mark toggles the association; keywords
// are renamed in place and re-parented by drag and drop, and the tree can be
// narrowed to the current topic's keywords ("Associated only"). The tree
// never writes through itself: edits and drops go through the content API,
// and the tree shows the result through its binding.
//
// The node focused in the tree is the current keyword: focusing a node puts
// the user-interface keywords table on its row, and when the table's rows
// change the tree focuses the row the table stands on (so a keyword that a
// command made current is focused).
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.MarkedTree.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"
#include "u_Cli_Func_Keywords.h"

class QAction;
class QMenu;
class QToolBar;
class TXqvDataTreeModel;
class TXqvMemTableStore;
class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;

// What the keyword tree shows of the tree model: the caption in the first
// column (the one with the tree and the images), "Project keywords" for the
// project keyword, the caption editable on every other keyword (an edit goes
// to OnCaptionEdited and stores nothing here), and the "Associated only"
// filter (keywords whose id is in the criteria, with their ancestors).
class TXqvKeywordsModel : public QSortFilterProxyModel {
 public:
  explicit TXqvKeywordsModel(QObject* aParent = nullptr);

  // The store's column of the captions and of the ids; the first column of
  // this model shows the captions and the id column's place shows the first
  // column of the tree model.
  void SetColumns(int aCaptionColumn, int anIdColumn);
  int IdColumn() const { return FIdColumn == 0 ? FCaptionColumn : FIdColumn; }

  void SetFilterActive(bool aValue);
  bool FilterActive() const { return FFilterActive; }
  void SetFilterIds(const QStringList& anIds);
  void ClearFilterIds() { SetFilterIds({}); }
  const QSet<QString>& FilterIds() const { return FFilterIds; }

  // The keyword id of a node of this model.
  static QString KeyOf(const QModelIndex& anIndex);

  // An in-place edit of a caption ended: the keyword and the text typed.
  std::function<void(const QString& aKeywordId, const QString& aText)> OnCaptionEdited;

  QVariant data(const QModelIndex& anIndex, int aRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& anIndex, const QVariant& aValue, int aRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& anIndex) const override;

 protected:
  bool filterAcceptsRow(int aSourceRow, const QModelIndex& aSourceParent) const override;

 private:
  int SourceColumn(int aColumn) const;
  int FCaptionColumn = 0;
  int FIdColumn = 0;
  bool FFilterActive = false;
  QSet<QString> FFilterIds;
};

class TfrmKeywords : public TXqvFrame, public IXqvCliFrameKeywordsPanel {
 public:
  explicit TfrmKeywords(QWidget* aParent = nullptr);
  ~TfrmKeywords() override;

  void OnShow(bool aIsFirstTime) override;
  void FocusContent() override;
  QObject* GetFrameObject() override { return this; }
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  // ---- components
  TXqvMarkedTree* tvKeywords = nullptr;
  TXqvKeywordsModel* Keywords() const { return FKeywords; }
  QToolBar* barToolbarKeywords = nullptr;
  QMenu* mnuKeywords = nullptr;
  QMenu* mnuAddKeyword = nullptr;
  QMenu* barBtnKeywordsMove = nullptr;
  QAction* actnFilterAssociated = nullptr;

  // ---- operations
  // Re-reads the keywords of the current topic, repaints the marks, sets
  // the association action's check mark and follows them with the filter.
  void UpdateKeywordsAssociation();
  const QStringList& CurrentKeywordsAssociated() const { return FCurrentKeywordsAssociated; }
  // The image of a node (source index of the tree): 0 for the project
  // keyword, 2 for a keyword of the current topic, 1 otherwise.
  int NodeImageIndex(const QModelIndex& aNode) const;
  void SetFilterActive(bool aValue);
  bool FilterActive() const;
  void ApplyAssociatedFilter();
  void actnFilterAssociatedExecute();
  // Toggles the association of the current topic with the keyword.
  void ToggleAssociation(const QString& aKeywordId);
  // Moves the dropped keywords to the target with the attach mode; the
  // target and its ancestors among them are skipped.
  void DropKeywords(const QStringList& aDraggedIds, const QString& aTargetId, TXqvKeywordsAttachMode aMode);
  // Opens the in-place editor on the focused keyword (not the project
  // keyword); whether it opened.
  bool EditFocusedCaption();
  bool ToolbarVisible() const;
  void SetToolbarVisible(bool aValue);
  // The tree's node of a keyword (source index of the tree), invalid when
  // it is not shown.
  QModelIndex NodeOf(const QString& aKeywordId) const;
  // Focuses the row the user-interface keywords table stands on.
  void FocusTableRow();

 private:
  void Bind();
  void SetupTree();
  void Subscribe();
  void CurrentNodeChanged(const QModelIndex& aNode);
  void CaptionEdited(const QString& aKeywordId, const QString& aText);
  void ForEachSelected(const TXqvSelectedExecMethod& aProc);
  bool CommandKey(QKeyEvent* aEvent);
  bool RunAction(const char* aName);
  void RecolorForDarkSkin();
  void ApplyColumns();

  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<TXqvMemTableStore> FStore;
  std::unique_ptr<TXqvDataTreeModel> FModel;
  TXqvKeywordsModel* FKeywords = nullptr;
  int FStoreListener = 0;
  bool FFocusingTableRow = false;
  bool FTreeSetUp = false;
  QStringList FCurrentKeywordsAssociated;
  std::vector<std::function<void()>> FUnsubscribe;
};

void RegisterFramePanelKeywords(xqv::di::Container& aContainer);
