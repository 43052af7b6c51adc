#pragma once
// The topic properties panel: a property grid over the current topic with
// its system properties (description, help id, help context), its HTML
// property (aliases), its Word/PDF property (page break before) and its
// custom properties, free key/value pairs that templates read. Every edit is
// stored at once through the content API and the stored value read back;
// changes made elsewhere come back through the event bus.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Frames.h"

class QAction;
class QToolBar;
class IXqvCliServiceDevExpress;
class IXqvCliServiceEvents;
class IXqvCliServiceUserNotification;
class TXqvVerticalGrid;
class TXqvVerticalGridRow;

class TfrmTopicProperties : public TXqvFrame, public IXqvCliFrameTopicPropertiesPanel {
 public:
  explicit TfrmTopicProperties(QWidget* aParent = nullptr);
  ~TfrmTopicProperties() override;

  QObject* GetFrameObject() override { return this; }
  void FocusContent() override;

  TXqvVerticalGrid* grdCustomTopicProperties() const { return FGrid; }
  QToolBar* barTopicProperties() const { return FBar; }
  QAction* actnTopicCustomPropertyAdd() const { return FAdd; }
  QAction* actnTopicCustomPropertyRename() const { return FRename; }
  QAction* actnTopicCustomPropertyDelete() const { return FDelete; }
  QString CurrentTopicId() const { return FCurrentTopicId; }
  QString CurrentlyEditedCustomProperty() const { return FCurrentlyEditedCustomProperty; }

  // The rows (system rows and categories are made once, custom rows at
  // every fill).
  void FillPropertyGrid();
  void grdCustomTopicPropertiesEdited(TXqvVerticalGridRow& aRow);
  void grdCustomTopicPropertiesItemChanged(TXqvVerticalGridRow* aRow);
  // The aliases row's button: the list editor on the "|"-split value.
  void EditAliases();
  void actnTopicCustomPropertyAddExecute();
  void actnTopicCustomPropertyRenameExecute();
  void actnTopicCustomPropertyDeleteExecute();
  // Enables the three actions by their rules.
  void UpdateActions();

  // "%d alias(es)" for a "|"-delimited value.
  static QString AliasesText(const QString& aValue);

 private:
  TXqvVerticalGridRow* Row(const char* aName) const;
  bool IsCurrentTopic(const QString& aTopicId) const;
  void Notify(const QString& aMessage);
  bool Ask(const QString& aCaption, const QString& aPrompt, QString& anAnswer);

  std::shared_ptr<IXqvCliServiceDevExpress> FSvcDevExpress;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  TXqvVerticalGrid* FGrid = nullptr;
  QToolBar* FBar = nullptr;
  QAction* FAdd = nullptr;
  QAction* FRename = nullptr;
  QAction* FDelete = nullptr;
  QString FCurrentTopicId;
  QString FCurrentlyEditedCustomProperty;
  bool FInEdit = false;
  std::vector<std::function<void()>> FUnsubscribe;
};

// Registers the panel as the singleton for IXqvCliFrameTopicPropertiesPanel.
void RegisterFrameTopicProperties(xqv::di::Container& aContainer);
