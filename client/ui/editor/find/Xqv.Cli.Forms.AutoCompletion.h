#pragma once
// The auto-completion popup of a rich-text editor: while typing, the author
// picks an anchor of the document, a topic, a library item or a hyperlink
// to the typed address from a filtered list without leaving the keyboard.
// The popup hands the choice to the caller's callback; it never changes the
// document. One instance per run; closing and losing activation only hide it.
#include <QHash>
#include <QPointer>
#include <QString>
#include <tuple>
#include <vector>

#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Forms.h"

class QAction;
class QActionGroup;
class QLineEdit;
class QStandardItemModel;
class QToolBar;
class TXqvGridView;

class TwinAutoCompletion : public TXqvForm, public IXqvCliFormAutoCompletion {
 public:
  // The fixed id of the hyperlink entry.
  static const QString HyperlinkEntryId;
  // The grid's columns.
  static constexpr int grdItemsTableView1ColId = 0;
  static constexpr int grdItemsTableView1ColKind = 1;
  static constexpr int grdItemsTableView1ColCaption = 2;

  explicit TwinAutoCompletion(QWidget* aParent = nullptr);
  ~TwinAutoCompletion() override;

  // ---- IXqvCliFormAutoCompletion
  TXqvAutoCompletionMode GetMode() override { return FMode; }
  void SetMode(TXqvAutoCompletionMode aMode) override;
  void ShowAutoCompletion(QObject* anEditor, const QString& aText, const TXqvAutoCompletionDone& aDone) override;

  // The mode a typed word asks for, and the word without its mode sign.
  static TXqvAutoCompletionMode ModeForText(const QString& aText, QString& aFilterText);
  // The breadcrumbs of the listed topics: id -> captions from the topmost
  // ancestor below the project topic down to the topic, joined by " > ".
  static QHash<QString, QString> BuildBreadcrumbs(const std::vector<TXqvTopicsInfo>& aTopics);

  // Fills the list for the current mode (each filler reads its source only
  // in its own mode).
  void FillList();
  // Writes aText into the filter edit (without its change notice) and
  // filters the list with it; the first passing row gets the focus.
  void ApplyFilter(const QString& aText);
  // The chosen row goes to the callback (when there are both), then the
  // popup closes.
  void Accept();
  // The visible rows in their order: id and caption.
  int VisibleRowCount() const;
  QString VisibleRowId(int aRow) const;
  QString VisibleRowCaption(int aRow) const;
  int VisibleRowKind(int aRow) const;
  int CurrentVisibleRow() const;
  // The breadcrumb hint of a visible row (topic mode only).
  QString VisibleRowHint(int aRow) const;
  const QHash<QString, QString>& Breadcrumbs() const { return FBreadcrumbMap; }

  QToolBar* barAutoCompletion = nullptr;
  QAction* actnLinkToInternet = nullptr;
  QAction* actnLinkToTopic = nullptr;
  QAction* actnLinkToAnchor = nullptr;
  QAction* actnInsertLibItem = nullptr;
  QLineEdit* edFilter = nullptr;
  TXqvGridView* grdItems = nullptr;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
  void changeEvent(QEvent* anEvent) override;
  void hideEvent(QHideEvent* anEvent) override;

 private:
  void UpdateCaption();
  void ExecuteModeAction(TXqvAutoCompletionMode aMode);
  QAction* ActionOf(TXqvAutoCompletionMode aMode) const;
  void SetRows(const QList<std::tuple<QString, int, QString>>& aRows);
  void FillAnchors();
  void FillTopics();
  void FillLibraryItems();
  void FillHyperlink();
  void MoveRow(int aDelta);
  bool HandleKey(QKeyEvent* anEvent);

  TXqvAutoCompletionMode FMode = amInsertTopicLink;
  QPointer<QObject> FRve;  // not owned: null once the editor is gone
  TXqvAutoCompletionDone FDoneMethode;
  QHash<QString, QString> FBreadcrumbMap;
  QString FGrdFilter;
  QStandardItemModel* FModel = nullptr;
  QActionGroup* FModes = nullptr;
  bool FAccepting = false;
};

void RegisterFormAutoCompletion(xqv::di::Container& aContainer);
