#pragma once
// The library item picker: a small modal dialog that lists the library items
// of one kind (by caption) and answers the id of the one the author picks.
// One instance per run; every call rebuilds the rows and drops any find text
// the author left.
#include <QString>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QLabel;
class QPushButton;
class QStandardItemModel;
class TXqvGridView;

class TwinLibItemSelect : public TXqvForm, public IXqvCliFormLibItemSelect {
 public:
  // The columns of the grid.
  static constexpr int grdLibItemsTableView1ColIcon = 0;     // the kind (Qt::UserRole), drawn as its icon
  static constexpr int grdLibItemsTableView1ColCaption = 1;
  static constexpr int grdLibItemsTableView1ColId = 2;

  explicit TwinLibItemSelect(QWidget* aParent = nullptr);
  ~TwinLibItemSelect() override;

  QString SelectLibraryItem(int anItemKind) override;

  TXqvGridView* grdLibItems = nullptr;
  QLabel* lblNoItems = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QStandardItemModel* Model() const { return FModel; }

 protected:
  void FormShow() override;

 private:
  void Fill(int anItemKind);
  QString Chosen() const;
  QStandardItemModel* FModel = nullptr;
};

void RegisterFormLibItemSelect(xqv::di::Container& aContainer);
