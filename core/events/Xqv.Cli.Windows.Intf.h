#pragma once
// The windows of the main program as the non-visual layers see them. The
// function layer and the scripts reach a window only as one of these
// interfaces, on an object that the event bus handed out (the main window,
// a panel, the page frame shown) or that the container resolves (the
// content editor); the windows implement them. Objects travel as QObject,
// so a caller asks for an interface with dynamic_cast and treats a null
// answer as "no such window".
#include <QList>
#include <QPersistentModelIndex>
#include <QStringList>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"

class QBuffer;
class QObject;

// A frame of the main window.
class IXqvFrame {
 public:
  virtual ~IXqvFrame() = default;
  // The frame itself as an object.
  virtual QObject* GetFrameObject() = 0;
};

// A page shown in the main window's page area (topic editor, welcome page,
// project options).
class IXqvCliFramePage : public virtual IXqvFrame {
 public:
  // Stores the page's pending edits (the topic editor writes the topic
  // content when it is modified, or always with doForceSaving).
  virtual void SaveContent(bool doForceSaving) = 0;
};

// The main window.
class IXqvCliFormMain {
 public:
  virtual ~IXqvCliFormMain() = default;
  // True while the dark skin is applied.
  virtual bool IsDarkSkin() = 0;
  // Applies the skin and its palette and raises the bus's skin-changed
  // event; nothing when that skin is already applied.
  virtual void SetSkin(TXqvSkinType aSkinType) = 0;
  virtual void SetBackstageVisible(bool doShow) = 0;
};

// The table-of-contents panel.
class IXqvCliFrameTableOfContentsPanel {
 public:
  virtual ~IXqvCliFrameTableOfContentsPanel() = default;
  // Focuses the tree (every node expanded with doExpandAll) and its first
  // topic: the first child of the first top-level node, or that node when
  // it has no child.
  virtual void FocusFirstTopic(bool doExpandAll) = 0;
};

// The content-editor window (resolved from the container, one per use).
class IXqvCliFormContentEditor {
 public:
  virtual ~IXqvCliFormContentEditor() = default;
  // Shows the native rich-text stream modally (file commands hidden in
  // snippet mode), with aSelStart/aSelLength selected when both are >= 0,
  // else the caret at aLinearPos when >= 0 (linear positions). Saving
  // rewrites the stream with the edited document. The answer is the
  // window's modal result: 1 when the user saved and closed.
  virtual int EditStream(QBuffer& aDocumentStream, bool isSnippetMode, int aSelStart, int aSelLength,
                         int aLinearPos) = 0;
};

// The tree operations of the UI foundation, on the tree controls that the
// bus hands out (uiTreeToc, uiTreeKeywords, uiTreeLibrary). A node is the
// index of its first column, whose text is the node's id.
class IXqvCliServiceDevExpress : public virtual IXqvCliService {
 public:
  // The selected nodes, in the tree's selection order.
  virtual QList<QPersistentModelIndex> TreeList_SaveSelection(QObject* aTreeList) = 0;
  // Selects exactly the nodes of aList again (those that still exist).
  virtual void TreeList_RestoreSelection(QObject* aTreeList, const QList<QPersistentModelIndex>& aList) = 0;
  // While the tree edits a node in place: closes the in-place editor
  // without storing, ends the node edit as cancelled and drops the tree's
  // pending change. Nothing otherwise.
  virtual void TreeList_CancelEdit(QObject* aTreeList) = 0;
  // Selects the nodes whose text in the column is one of the ids (optionally
  // clearing the selection first). Trees that cannot do it select nothing.
  virtual void TreeList_SelectNodesByColumnIds(QObject* aTreeList, int aColumnIndex, const QStringList& anIds,
                                               bool doClearSelection, bool isCaseSensitive) {
    (void)aTreeList, (void)aColumnIndex, (void)anIds, (void)doClearSelection, (void)isCaseSensitive;
  }
};
