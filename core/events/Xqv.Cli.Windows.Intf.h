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
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"

class QBuffer;
class QImage;
class QObject;
class QWidget;
struct TXqvFindResult;

// A window of the program (the UI foundation's base classes implement it).
// The interfaces of particular windows derive from it or sit beside it.
class IXqvForm {
 public:
  virtual ~IXqvForm() = default;
  virtual void BringToFront() = 0;
  virtual bool CanFocus() = 0;
  virtual bool Focused() = 0;
  virtual void Hide() = 0;
  virtual void SendToBack() = 0;
  virtual void SetFocus() = 0;
  virtual void Show() = 0;
  // The modal result (TXqvModalResult): mrOk, mrCancel (also for a window
  // closed by the window manager or Escape), or what the window ended with.
  virtual int ShowModal() = 0;
  virtual void BeginLockForm(TColor aColor) = 0;
  virtual void EndLockForm(bool doForceUnlock) = 0;
  virtual TColor GetColorBackground() = 0;
  virtual QWidget* GetFormObject() = 0;
  // True before and during the first show.
  virtual bool IsFirstTimeShown() = 0;
  virtual bool IsVisible() = 0;
  virtual void SetPopupParent(QWidget* aParentForm) = 0;
  virtual bool GetFormSettingValueAsBool(const QString& aKey, bool aDefaultValue) = 0;
  virtual double GetFormSettingValueAsFloat(const QString& aKey, double aDefaultValue) = 0;
  virtual int GetFormSettingValueAsInteger(const QString& aKey, int aDefaultValue) = 0;
  virtual QStringList GetFormSettingValueAsList(const QString& aKey, const QStringList& aDefaultValue) = 0;
  virtual QString GetFormSettingValueAsString(const QString& aKey, const QString& aDefaultValue) = 0;
  virtual void SetFormSettingValue(const QString& aKey, bool aValue) = 0;
  virtual void SetFormSettingValue(const QString& aKey, double aValue) = 0;
  virtual void SetFormSettingValue(const QString& aKey, int aValue) = 0;
  virtual void SetFormSettingValue(const QString& aKey, const QStringList& aValue) = 0;
  virtual void SetFormSettingValue(const QString& aKey, const QString& aValue) = 0;
  virtual void SetFormSettingValue(const QString& aKey, const QVariant& aValue) = 0;
};

// The shared wait window: not modal, without a cancel button; the user
// cannot close it (Escape, the window manager) until ForceClose.
class IXqvCliFormWaitStatus : public virtual IXqvForm {
 public:
  // Closes the window.
  virtual void ForceClose() = 0;
  // The status line (an empty text shows "Please wait...") and the progress:
  // a moving bar without an end when aPos < 0, aMax < 1 or aMax < aPos.
  virtual void SetLog(const QString& aText, int aPos, int aMax) = 0;
  // The header texts; shows the window when it is hidden.
  virtual void ShowMessage(const QString& aTitle, const QString& aMessage) = 0;
};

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
  // The page's caption and image (main list) for the page area, reloading
  // it from the project (keeping the caret and selection when asked) and
  // bringing it up to date. Neutral unless a page overrides them.
  virtual QString GetCaption() { return {}; }
  virtual int GetImageIndex() { return -1; }
  virtual void ReloadContent(bool doRestorePositionAndSelection) { (void)doRestorePositionAndSelection; }
  virtual void UpdateContent() {}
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
  // Puts the topic commands on the table-of-contents panel's toolbar (a
  // bar of the panel's own bar manager).
  virtual void FillTocToolbar(QObject* aToolbar) { (void)aToolbar; }
};

// The main window's find results list as the search commands use it (the
// window's list object, "lbFindResults", implements it). Line 0 is the
// heading; each later line may carry one result, owned by the list.
class IXqvCliFindResultsList {
 public:
  virtual ~IXqvCliFindResultsList() = default;
  virtual int LineCount() const = 0;
  // The selected line, -1 when none is.
  virtual int SelectedLine() const = 0;
  // The result the line carries, null for none.
  virtual TXqvFindResult* Result(int aLine) const = 0;
  // From the last line to the first: frees the line's result, then deletes
  // the line.
  virtual void ClearResults() = 0;
  // Adds a line at the end; the list owns its result (null for none).
  virtual void AddLine(const QString& aText, std::unique_ptr<TXqvFindResult> aResult) = 0;
};

// The table-of-contents panel.
class IXqvCliFrameTableOfContentsPanel {
 public:
  virtual ~IXqvCliFrameTableOfContentsPanel() = default;
  // Focuses the tree and opens its in-place editor on the focused caption.
  virtual void EditTopicCaption() {}
  // Focuses the tree (every node expanded with doExpandAll) and its first
  // topic: the first child of the first top-level node, or that node when
  // it has no child.
  virtual void FocusFirstTopic(bool doExpandAll) = 0;
  // Where the focused topic stands (no id when nothing is focused).
  virtual TXqvTopicStats GetCurrentTopicStats() { return {}; }
  // Extended: column headers, help id and help context columns shown;
  // compact: only the caption column.
  virtual void SetExtendedView(bool isExtended) { (void)isExtended; }
};

// The content-editor window (resolved from the container, one per use).
class IXqvCliFormContentEditor {
 public:
  virtual ~IXqvCliFormContentEditor() = default;
  // Shows the native rich-text file modally; a missing or empty file opens
  // an empty document and saving creates it. The answer is the window's
  // modal result: 1 when the file was saved.
  virtual int EditFile(const QString& aDocumentFile, bool isSnippetMode) = 0;
  // Shows the native rich-text stream modally (file commands hidden in
  // snippet mode), with aSelStart/aSelLength selected when both are >= 0,
  // else the caret at aLinearPos when >= 0 (linear positions). Saving
  // rewrites the stream with the edited document. The answer is the
  // window's modal result: 1 when the user saved and closed.
  virtual int EditStream(QBuffer& aDocumentStream, bool isSnippetMode, int aSelStart, int aSelLength,
                         int aLinearPos) = 0;
};

// The common behaviour of the program's controls, applied by every window:
// dock panels, palette colours, image lists and the colour buttons, the
// font combo's recent names, the user's toolbar arrangement, the common
// set-up of grids, tree lists and property grids, and the status, checks
// and selection of trees. Controls travel as plain objects; each operation
// checks the class it needs and, for a wrong one, logs and does nothing.
// A tree is any QTreeView with a model: a node is the index of its first
// column, the id column a column of the view's model.
//
// Every operation but the first three tree operations answers neutrally
// (nothing done, empty answers) unless overridden, so that a stand-in
// serving only the tree selection stays small.
class IXqvCliServiceDevExpress : public virtual IXqvCliService {
 public:
  // The font combo's recent names, most recent first; replacing them keeps
  // the order given (an empty list empties it).
  virtual QStringList BarEditItem_GetMRUFontNames(QObject* aFontNameComboBox) {
    (void)aFontNameComboBox;
    return {};
  }
  virtual void BarEditItem_SetMRUFontNames(QObject* aFontNameComboBox, const QStringList& aMURFontList) {
    (void)aFontNameComboBox, (void)aMURFontList;
  }
  virtual void DockPanelHide(QObject* aDockPanel) { (void)aDockPanel; }
  virtual void DockPanelShow(QObject* aDockPanel, QObject* aDockSite, TXqvDockingType aDockType, int aDockPosition) {
    (void)aDockPanel, (void)aDockSite, (void)aDockType, (void)aDockPosition;
  }
  virtual void DockPanel_ShowParentDockPanel(QObject* aControl) { (void)aControl; }
  virtual TColor GetSkinColorFor(const QString& aGroupName, const QString& anElementName, TColor aDefaultValue) {
    (void)aGroupName, (void)anElementName;
    return aDefaultValue;
  }
  virtual TXqvSkinSettings GetSkinSettings() { return {}; }
  // anImage is an image control (QLabel) or an image (QImage).
  virtual void ImageListToImage(QObject* anImageList, int anImageIndex, QObject* anImage) {
    (void)anImageList, (void)anImageIndex, (void)anImage;
  }
  virtual void ImageListToImage(QObject* anImageList, int anImageIndex, QImage* anImage) {
    (void)anImageList, (void)anImageIndex, (void)anImage;
  }
  virtual void LoadFromRegistry_BarItems(QObject* aBar, const QString& aRootKey) { (void)aBar, (void)aRootKey; }
  virtual void RepaintBarButtonColor(QObject* aBarButton, TColor aColor, bool ClNoneIsBlack) {
    (void)aBarButton, (void)aColor, (void)ClNoneIsBlack;
  }
  virtual void SaveToRegistry_BarItems(QObject* aBar, const QString& aRootKey) { (void)aBar, (void)aRootKey; }
  virtual void SetupCommonProperties_BarManager(QObject* aBarManager) { (void)aBarManager; }
  virtual void SetupCommonProperties_GridView(QObject* aGridView) { (void)aGridView; }
  virtual void SetupCommonProperties_TreeList(QObject* aTreeList) { (void)aTreeList; }
  virtual void SetupCommonProperties_VerticalGrid(QObject* aVerticalGrid) { (void)aVerticalGrid; }
  virtual void TreeList_ExpandFirstLevelAndSelectFirstChild(QObject* aTreeList) { (void)aTreeList; }
  // The expansion, focused node and top node kept in the open project's
  // meta list under aMetaKey.
  virtual void TreeList_LoadStatus(QObject* aTreeList, int anIdColumnIndex, const QString& aMetaKey) {
    (void)aTreeList, (void)anIdColumnIndex, (void)aMetaKey;
  }
  virtual void TreeList_RestoreCheckStatus(QObject* aTreeList, int IdColumnIndex,
                                           const QStringList& aCheckedNodeList) {
    (void)aTreeList, (void)IdColumnIndex, (void)aCheckedNodeList;
  }
  // Selects exactly the nodes of aList again (those that still exist).
  virtual void TreeList_RestoreSelection(QObject* aTreeList, const QList<QPersistentModelIndex>& aList) = 0;
  virtual QStringList TreeList_SaveCheckStatus(QObject* aTreeList, int IdColumnIndex) {
    (void)aTreeList, (void)IdColumnIndex;
    return {};
  }
  // The selected nodes, in the tree's selection order.
  virtual QList<QPersistentModelIndex> TreeList_SaveSelection(QObject* aTreeList) = 0;
  virtual void TreeList_SaveStatus(QObject* aTreeList, int anIdColumnIndex, const QString& aMetaKey) {
    (void)aTreeList, (void)anIdColumnIndex, (void)aMetaKey;
  }
  virtual void TreeList_SelectNodesByColumnIds(QObject* aTreeList, const QStringList& aIds, int anIdColumnIndex,
                                               bool doClearSelection, bool doCaseInsensitive) {
    (void)aTreeList, (void)aIds, (void)anIdColumnIndex, (void)doClearSelection, (void)doCaseInsensitive;
  }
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
