#pragma once
// The anchors dialog: lists the anchors (named checkpoints) of one editor's
// document, table cells included, and adds an anchor at the caret, deletes
// one or goes to one. Every change is an undoable edit of the editor. One
// instance per run (container singleton); each call refills the list from
// the editor it is given, only the sort order stays.
#include <QString>

#include "Xqv.RichText.Edit.h"

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvCliServiceUserNotification;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QToolButton;
class TXqvGridView;

class TwinAnchors : public TXqvEditorDialog, public IXqvCliFormAnchors {
 public:
  explicit TwinAnchors(QWidget* aParent = nullptr);

  int EditAnchors(TCustomRichViewEdit* anEditor) override;

  // The grid's columns.
  enum TColumn { ColIcon, ColName, ColItemNo, ColRVData };

  TXqvGridView* grdAnchorsTableView1 = nullptr;
  QLabel* lblNoAnchors = nullptr;
  QLineEdit* edAnchorName = nullptr;
  QAction* actnNameError = nullptr;  // the error icon of the name box
  QAction* actnAddAnchor = nullptr;
  QAction* actnGotoAnchor = nullptr;
  QAction* actnDeleteAnchor = nullptr;
  QAction* actnSortByName = nullptr;
  QAction* actnSortByLocation = nullptr;
  QPushButton* btnAddAnchor = nullptr;
  QToolButton* btnGotoAnchor = nullptr;
  QToolButton* btnDeleteAnchor = nullptr;
  QToolButton* barBtnSortByName = nullptr;
  QToolButton* barBtnSortByLocation = nullptr;
  QPushButton* btnClose = nullptr;

  // The anchor name the editor's rule makes of a text: "bmk" before a first
  // character that cannot start a name, "_" for every later character that
  // is not allowed, at most 43 characters; empty stays empty.
  static QString MakeValidAnchorName(const QString& aText);
  // Letters, digits (Unicode) and underscores, at least one.
  static bool IsValidAnchorName(const QString& aName);

  // The records in the order shown: name, item number.
  QList<QPair<QString, int>> ShownAnchors() const;
  // Focuses the shown record of that name (exact), false when none.
  bool FocusAnchor(const QString& aName);

  void actnAddAnchorExecute();
  void actnDeleteAnchorExecute();
  void actnGotoAnchorExecute();
  void SortBy(TColumn aColumn);

 protected:
  void FormShow() override;

 private:
  void FillGrid();
  QString DefaultName() const;
  void CheckName();
  void UpdateActions();
  // The focused record's container (only while the document still holds
  // it) and item number.
  bool FocusedRecord(TCustomRVData*& aData, int& anItemNo) const;
  TCustomRVData* LiveData(quintptr aData) const;

  TCustomRichViewEdit* FEditor = nullptr;
  TCustomRVData* FRVData = nullptr;
  // Where FRVData lies in the document: an edit made before the anchor is
  // put (removing a duplicate) may replace the table that holds a cell.
  TRVDataPath FRVDataPath;
  int FItemNo = 0;
  int FOffset = 0;
  QStandardItemModel* FModel = nullptr;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

void RegisterFormAnchors(xqv::di::Container& aContainer);
