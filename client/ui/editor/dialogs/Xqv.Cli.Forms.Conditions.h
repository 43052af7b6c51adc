#pragma once
// The conditions dialog: the operation of a conditional marker ("IF",
// "IF NOT", "ELSE IF", "ELSE IF NOT", "ELSE", "END") and, for the If family,
// its condition — the build tags whose presence (or absence) decides whether
// the content after the marker is generated. A new window for each use
// (transient registration), so every call starts from the designed state.
#include <QString>

#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvCliServiceUserNotification;
class QLabel;
class QListWidget;
class QRadioButton;
class QStackedWidget;

class TwinCondition : public TXqvEditorDialog, public IXqvCliFormConditions {
 public:
  explicit TwinCondition(QWidget* aParent = nullptr);

  // Raises "Invalid item argument" for an item that is no marker, and
  // "Unknown operation" (the marker unchanged) when the window closes on
  // the If page with no operation chosen. On OK the marker takes the new
  // operation and condition as one undoable change of its editor.
  int EditConditionalOperation(TCustomRVItemInfo* anItem, TCustomRVData* aData) override;
  int InsertConditionalOperation(QString& anOperation, QString& aCondition) override;

  enum TPage { pgIf, pgElse, pgEnd };

  TXqvDialogGallery* galOperations = nullptr;
  QStackedWidget* pcHyperlink = nullptr;
  QWidget* tsIf = nullptr;
  QWidget* tsElse = nullptr;
  QWidget* tsEnd = nullptr;
  QRadioButton* rbIf = nullptr;
  QRadioButton* rbIfNot = nullptr;
  QRadioButton* rbElseIf = nullptr;
  QRadioButton* rbElseIfNot = nullptr;
  QLabel* lblManageTags = nullptr;
  QListWidget* lbConditions = nullptr;

  // The tags listed: the system tags, then the project's custom tags; those
  // named by aCondition (split at ",", letter case ignored) are checked.
  void FillTagList(const QString& aCondition);
  // The checked tags, upper-cased, joined by ",".
  QString CheckedCondition() const;
  void lblManageTagsClick();

 protected:
  void FormShow() override;
  bool CanCloseWithOk() override;

 private:
  // The operation and condition the window shows.
  void ReadResult(QString& anOperation, QString& aCondition) const;
  QList<QRadioButton*> Radios() const { return {rbIf, rbIfNot, rbElseIf, rbElseIfNot}; }
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
};

void RegisterFormConditions(xqv::di::Container& aContainer);
