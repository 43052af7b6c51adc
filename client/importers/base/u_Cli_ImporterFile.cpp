/*
 * Creates the topic in the tree first, then fills it from the file through a hidden editor.
 */
#include "u_Cli_ImporterFile.h"

#include <QFileInfo>

#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"

bool TXqvImporterFile::DoImport() {
  if (!QFileInfo(FileName()).isFile()) {
    AddError(XqvTr("Error importing file - Input file doesn't exist"));
    return false;
  }
  // Checked before CreateTopic, so a missing API leaves no empty topic behind.
  if (!XqvTopics || !XqvEditor) return false;
  const QString topic = XqvTopics->CreateTopic();
  XqvTopics->MoveTopic(topic, ParentTopic(), xtamAddChild);
  XqvTopics->SetTopicCaption(topic, QFileInfo(FileName()).fileName());
  XqvTopics->SetCurrentTopic(topic);
  // Lives until the return, after SetAsTopicContent has used it.
  TXqvImporterTempEditor temp;
  XqvEditor->InsertFile(temp.Editor(), FileName());
  XqvEditor->SetAsTopicContent(temp.Editor(), topic);
  return true;
}
