#pragma once
// The older clipboard of topics ("CF_Xqv3Topic") and the pipe offer of one
// library item ("CF_Xqv7PipeCS"). The editor core implements it; the
// function layer reaches it through the container.
#include <QString>

#include "Xqv.Services.h"

class IXqvCliServiceClipboardLegacy : public virtual IXqvService {
 public:
  // Offers one library item to another running instance over a pipe; an
  // empty id means the current library item of the user interface.
  virtual void CopyLibraryItem(const QString& aLibraryItemId) = 0;
  // Copies a topic with its sub-tree; an empty id means the current topic.
  virtual void CopyTopic(const QString& aTopicId) = 0;
  // As CopyTopic, marked as a cut.
  virtual void CutTopic(const QString& aTopicId) = 0;
  // Pastes the topics on the clipboard under the topic (empty: the current
  // topic; unknown: the project topic).
  virtual void Paste(const QString& aParentTopicId) = 0;
};
