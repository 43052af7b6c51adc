#pragma once
// The topic status dialog: the project's list of topic statuses in a grid
// (caption edited in place, colour from a combo of the HTML 4 colours or
// the colour dialog), statuses added, reordered and deleted in memory, and
// written to the project in one batch on OK. Cancel and the close box
// discard everything. Callers create it without owner, call ShowModal and
// release it; it is not in the container.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "Xqv.Forms.h"
#include "Xqv.Types.h"

class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QToolBar;
class QToolButton;
class TXqvGridView;

// The built-in status "Complete": never deleted, its colour fixed.
inline constexpr char XqvBuiltInStatusId[] = "921423C5A2124942A3A5AD9457115AB4";

// The HTML 4 colour names with their colours, in the combo's order.
struct TXqvHtmlColor {
  const char* Name;
  TColor Color;
};
const QList<TXqvHtmlColor>& XqvHtml4Colors();

class TwinStatus : public TXqvForm {
 public:
  // The grid's columns (id and order hidden).
  enum TColumn { colIdstatus = 0, colCaption = 1, colOrder = 2, colColor = 3 };

  explicit TwinStatus(QWidget* aParent = nullptr);
  ~TwinStatus() override;

  // One grid row as it stands.
  struct TRow {
    QString Id;
    QString Caption;
    int Order = 0;
    TColor Color = 0;
  };
  // The rows in display order (ascending order).
  QList<TRow> Rows() const;
  const QStringList& DeletedIdList() const { return FDeletedIdList; }

  // Whether the row of the grid's source model holds the built-in status
  // (a row without id counts as one).
  bool IsBuiltInRow(int aSourceRow) const;
  // The colour cell of that row may be edited.
  bool ColorEditable(int aSourceRow) const;
  // Sets a row's colour (the colour editors do).
  void SetRowColor(int aSourceRow, TColor aColor);

  void actnAddStatusExecute();
  void actnMoveStatusUpExecute();
  void actnMoveStatusDownExecute();
  void actnDeleteStatusExecute();
  void UpdateActions();

  // Writes the grid to the project between the begin and end notifications
  // of the status list (the end on every way out); raises what the project
  // raises.
  void ApplyChanges();

  QLabel* lblTitle = nullptr;
  QLabel* lblSubtitle = nullptr;
  QLabel* imgHeader = nullptr;
  QLineEdit* edStatus = nullptr;
  QToolButton* btnAddStatus = nullptr;
  QToolBar* barStatus = nullptr;
  TXqvGridView* grdStatus = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QAction* actnAddStatus = nullptr;
  QAction* actnMoveStatusUp = nullptr;
  QAction* actnMoveStatusDown = nullptr;
  QAction* actnDeleteStatus = nullptr;
  QStandardItemModel* Model() const { return FModel; }

  // OK applies the changes first; a failure is reported and keeps the
  // dialog open.
  void done(int aResult) override;

 private:
  void LoadStatusList();
  void AppendRow(const QString& anId, const QString& aCaption, TColor aColor, int anOrder);
  int OrderOf(int aSourceRow) const;
  // The source rows by ascending order (equal orders in row order).
  QList<int> SortedSourceRows() const;
  void SetOrder(int aSourceRow, int anOrder);
  void MoveFocused(int aDirection);

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QStandardItemModel* FModel = nullptr;  // a child
  QStringList FDeletedIdList;
};
