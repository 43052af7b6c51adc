#pragma once
// The style selection dialog: the project's style templates in a grid with
// a check column, the caller's ignored names left out; OK returns the
// checked styles.
#include <QString>
#include <QStringList>

#include "Xqv.Cli.Types.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QAction;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QToolBar;
class IXqvCliServiceApiStyles;
class IXqvCliServiceDevExpress;
class TXqvGridView;

class IXqvCliFormStylesSelect : public virtual IXqvForm {
 public:
  // Shows the dialog modally with every style whose name is not in
  // aIgnoredList (compared without case). aSelectedList is emptied first;
  // on OK it receives the checked styles (id and name, in the grid's order)
  // and the answer is true.
  virtual bool SelectStyles(const QStringList& aIgnoredList, TXqvStyleArray& aSelectedList) = 0;
};

class TwinStylesSelect : public TXqvForm, public IXqvCliFormStylesSelect {
 public:
  explicit TwinStylesSelect(QWidget* aParent = nullptr);
  ~TwinStylesSelect() override;

  bool SelectStyles(const QStringList& aIgnoredList, TXqvStyleArray& aSelectedList) override;

  // Fills the grid (every row unchecked); what SelectStyles does before it
  // shows the dialog.
  void FillGrid(const QStringList& aIgnoredList);
  // The checked rows, in the grid's order.
  TXqvStyleArray CheckedStyles() const;
  // Row count and check state by view row (for the tests and the actions).
  int RowCount() const;
  bool IsRowChecked(int aViewRow) const;
  QString RowName(int aViewRow) const;

  // The controls, as the layout names them.
  QLabel* imgHeader = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QToolBar* barManageStyles = nullptr;
  TXqvGridView* grdStyles = nullptr;
  QStandardItemModel* grdStylesTableView1 = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* actnCheckAll = nullptr;
  QAction* actnCheckNone = nullptr;
  QAction* actnCheckSelection = nullptr;
  QAction* actnUncheckSelection = nullptr;
  QAction* actnCheckInvert = nullptr;

  static constexpr int ColSelected = 0;
  static constexpr int ColName = 1;
  static constexpr int ColId = 2;

 private:
  enum class TCheck { Check, Uncheck, Invert };
  // Changes the check column of every row (or the highlighted ones only).
  void SetChecks(TCheck aHow, bool doHighlightedOnly);
  void UpdateActions();

  std::shared_ptr<IXqvCliServiceApiStyles> FSvcApiStyles;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
};

// Registers TwinStylesSelect as the singleton for IXqvCliFormStylesSelect.
void RegisterFormStylesSelect(xqv::di::Container& aContainer);
