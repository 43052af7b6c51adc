#pragma once
// The general module's keyword commands: adding keywords (from the words
// selected in the topic editor, or "New keyword"), deleting, moving and
// renaming the keywords selected in the keywords panel, associating them
// with the current topic, and the dialog of a keyword's topics. Commands on
// the selection reach the panel only through the event bus (the panel calls
// the command once per selected keyword); every change goes through the
// content API.
#include <QObject>
#include <QString>

class TmodGeneralGui;

class TXqvGeneralKeywordCommands : public QObject {
 public:
  // Attaches the commands to the module's keyword actions.
  explicit TXqvGeneralKeywordCommands(TmodGeneralGui& aGui);

  // A new keyword associated with the current topic, beside the current
  // keyword (under it with doAddAsChild), captioned aCaption trimmed ("New
  // keyword" when empty) and made unique among its siblings; it becomes the
  // current keyword. Failures are logged and raised again.
  void AddKeyword(const QString& aCaption, bool doAddAsChild);

  void actnKeywordAddExecute(bool doAddAsChild);
  void actnKeywordDeleteExecute();
  void actnKeywordMoveExecute(bool doRight);
  void actnKeywordRenameExecute();
  void actnKeywordAssociationExecute();
  void actnKeywordAssociatedTopicsExecute();
  void actnTopicAddToKeywordsExecute();

 private:
  TmodGeneralGui& FGui;
};

// The module's keyword commands (made with the module), or null.
TXqvGeneralKeywordCommands* XqvKeywordCommands(TmodGeneralGui& aGui);
