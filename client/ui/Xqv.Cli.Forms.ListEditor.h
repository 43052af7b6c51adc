#pragma once
// The list editor: a small modal dialog that edits an ordered list of
// texts (add, rename, delete, move up and down), then OK or Cancel. The
// caller creates it, calls EditList and releases it; it is not in the
// container. The names are asked for in input boxes of the user
// notification service (caption "Item name").
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Forms.h"

class IXqvCliServiceUserNotification;
class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QToolBar;

class TwinListEditor : public TXqvForm {
 public:
  explicit TwinListEditor(QWidget* aParent = nullptr);

  // Shows aList's texts; with OK (1) aList receives the edited texts in
  // their order, with any other result it stays as it was. The modal
  // result. Raises Exception for a null list.
  int EditList(QStringList* aList);

  // The actions' work (the actions call them).
  void actnAddItemExecute();
  void actnRenameItemExecute();
  void actnRemoveItemExecute();
  void actnMoveUpExecute();
  void actnMoveDownExecute();
  // Enables the actions that need a selected item.
  void UpdateActions();

  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* imgHeader = nullptr;
  QToolBar* barMain = nullptr;
  QListWidget* lbItems = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* actnAddItem = nullptr;
  QAction* actnRenameItem = nullptr;
  QAction* actnRemoveItem = nullptr;
  QAction* actnMoveUp = nullptr;
  QAction* actnMoveDown = nullptr;

  // The texts shown, in their order.
  QStringList Items() const;

 private:
  // The selected row, or -1 after the "No item selected" box.
  int ItemToActOn();
  void Swap(int aRow, int aOther);

  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};
