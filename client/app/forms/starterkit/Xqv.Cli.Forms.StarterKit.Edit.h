#pragma once
// The starter-kit editor: creates, duplicates, deletes and edits the
// author's own starter kits (title, description and table of contents, each
// text in English with French, German and Spanish translations), written to
// the user kits folder as "project.xml" in a folder named after the kit's
// English title. One window for the whole run; it keeps the open kit between
// showings and reloads the kit list on each.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Forms.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceUserNotification;
class QAction;
class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;
class TXqvProjectStarterKit;

namespace xqv::di {
class Container;
}

class TwinStarterKitEditor : public TXqvForm, public IXqvCliFormStarterKitEditor {
 public:
  // The topics tree's columns; the translations are hidden.
  enum TColumn {
    colCaption = 0, colDescription, colTranslate, colFrenchCaption, colGermanCaption, colSpanishCaption,
    colFrenchDescription, colGermanDescription, colSpanishDescription, colCount
  };

  explicit TwinStarterKitEditor(QWidget* aParent = nullptr);
  ~TwinStarterKitEditor() override;

  // Actions, as the tool bars run them.
  void actnNewExecute();
  void actnDuplicateExecute();
  void actnDeleteKitExecute();
  bool actnSaveExecute();
  void actnAddExecute();
  void actnAddChildExecute();
  void actnEditExecute();
  void actnDeleteTopicExecute();
  void actnTranslateExecute();
  void UpdateActions();

  // Opens the user kit whose English title is aTitle (after the save
  // question when the open kit is modified).
  void OpenStarterKit(const QString& aTitle);
  // Focuses the kit row of that title (which opens it); with none, the
  // editor is emptied.
  void SelectStarterKitByTitle(const QString& aTitle);
  // Whether the drag of aNode may land at aTarget (the item the drop is on,
  // or next to it when isBeside; null for the empty area below the rows).
  bool CanDropTopic(QTreeWidgetItem* aNode, QTreeWidgetItem* aTarget, bool isBeside) const;
  // Marks the open kit as changed (the tree's edits and moves do this).
  void SetModified() { FModified = true; }

  bool Modified() const { return FModified; }
  const QString& StarterKitTitle() const { return FStarterKitTitle; }
  const QString& StarterKitId() const { return FStarterKitId; }

  // Asks the six translations of a node ("Translate topic properties");
  // false when cancelled. Tests may replace it.
  std::function<bool(QStringList& aValues)> TranslateQuery;

  QTreeWidget* tvStarterKits = nullptr;
  QTreeWidget* tvTopics = nullptr;
  QGroupBox* grpProperties = nullptr;
  QAction* actnNew = nullptr;
  QAction* actnDuplicate = nullptr;
  QAction* actnDeleteKit = nullptr;
  QAction* actnSave = nullptr;
  QAction* actnAdd = nullptr;
  QAction* actnAddChild = nullptr;
  QAction* actnEdit = nullptr;
  QAction* actnDeleteTopic = nullptr;

 protected:
  void FormShow() override;

 private:
  void FillStarterKitList();
  void SetStarterKitTitle(const QString& aTitle);
  // The save question of a modified kit: false when the author cancelled or
  // the save failed (the caller stays where it is).
  bool CheckModifiedBeforeLeaving();
  // Asks a new kit name (input box, both checks); empty when cancelled or
  // refused.
  QString AskNewStarterKitName();
  // The kit's folder in the user kits folder, or empty (after the message)
  // when the title cannot name a folder there.
  QString StarterKitFolder(const QString& aTitle);
  void WriteStarterKit(const TXqvProjectStarterKit& aKit, const QString& aFolder);
  QTreeWidgetItem* AddTopicNode(QTreeWidgetItem* aParent);
  void SetNodeValues(QTreeWidgetItem* aNode, const TXqvTranslatableString& aCaption,
                     const TXqvTranslatableString& aDescription);
  void RefreshNodeDecorations();
  void KitRowChanged(QTreeWidgetItem* aCurrent, QTreeWidgetItem* aPrevious);

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceProjectsStarterKits> FSvcStarterKits;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  QString FStarterKitId;
  QString FStarterKitTitle;
  QString FInitialCaption;
  bool FModified = false;
  bool FFilling = false;
};

// The folder-name rule of kit names: no control characters, wildcards or
// reserved punctuation, and not "." or "..".
bool XqvIsValidStarterKitName(const QString& aName);

void RegisterFormStarterKitEdit(xqv::di::Container& aContainer);
