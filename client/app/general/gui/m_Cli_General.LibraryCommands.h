#pragma once
// The general module's library item commands: creating an item of each kind
// under the current library item, creating one and inserting it at the
// topic editor's caret in one step ("insert another"), and the commands on
// the library panel's selection (delete, properties, rename, insert in
// topic as placeholders or as content, import files).
//
// The library item editor and the import window are reached through their
// interfaces only: the commands that need them are attached when their
// interface is registered in the container, so until then their actions
// stay disabled. The library panel is reached through the event bus only
// (its tree, its selection, its focus), so without a panel no library item
// is current and the rules keep the commands on the selection disabled.
#include <QObject>
#include <QString>

class TmodGeneralGui;

class TXqvGeneralLibraryCommands : public QObject {
 public:
  // Attaches every command it can to the module's actions.
  explicit TXqvGeneralLibraryCommands(TmodGeneralGui& aGui);

  // A new item of the kind under the current library item (the editor
  // decides whether as a child or beside it), not inserted in an editor.
  void DoAddLibraryItem(int aKind);
  // A new item of the kind, inserted at the topic editor's caret when the
  // editor answers OK; the topic editor gets the focus back whatever the
  // answer. A kind the editor cannot create raises.
  void DoInsertOtherLibraryItem(int aKind);

  // ---- the selection of the library panel
  void actnLibraryDeleteExecute();
  void actnLibraryEditExecute();
  void actnLibraryRenameExecute();
  void actnLibraryInsertExecute();
  void actnLibraryInsertContentInTopicExecute();
  void actnLibraryImportExecute();

 private:
  void Attach();
  TmodGeneralGui& FGui;
};
