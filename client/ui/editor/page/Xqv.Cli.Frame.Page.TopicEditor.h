#pragma once
// The topic editor page (TfrmTopicEditor, container singleton behind
// IXqvCliFramePageTopicEditor): the page of the main window's page area that
// shows the current topic of the table of contents. A normal topic's
// content is edited in the rich-text editor; empty topics and topics linked
// to an address or a file get an information sheet each, with the address
// or file path box and the links that convert the topic to another kind.
//
// The page loads the topic's document through the content API when the
// current topic changes, stores it back when it was changed (before the
// next topic is loaded, when the page hides, and when the UI facade asks
// for pending edits), follows the topic's kind, header and footer kinds,
// the project's style templates, the zoom and the display settings, and
// tells the ribbon and the panels what is at the caret (style template,
// font, table, picture or equation). In server mode its lock panel shows
// who holds the topic's edit lock, and the topic is read-only unless the
// author holds it.
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Editor.ItemHints.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Frames.h"
#include "Xqv.Cli.Editor.DarkSkin.h"
#include "XqvRichViewEdit.h"

class QDropEvent;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class TCustomRVItemInfo;
class IXqvCliOptionsSettings;
class IXqvCliServiceEvents;
class IXqvCliServiceRichViewDevExpressPopupMenu;
class IXqvCliServiceUserNotification;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;

// A label that reads as a link and runs OnClick when clicked.
class TXqvLinkLabel : public QLabel {
 public:
  explicit TXqvLinkLabel(const QString& aText, QWidget* aParent = nullptr);
  std::function<void()> OnClick;
  // What a click does (also for checks).
  void Click() {
    if (OnClick && isEnabled()) OnClick();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* anEvent) override;
};

// The ruler above the editor: the page width, the margins and the current
// paragraph's indents, in pixels at the editor's zoom.
class TXqvTopicRuler : public QWidget {
 public:
  explicit TXqvTopicRuler(QWidget* aParent = nullptr);
  // Percent of the document at 100 %; 96 pixels per inch at 100.
  int Zoom = 100;
  int ScreenRes = 96;
  int LeftMargin = 0, RightMargin = 0;
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
  // Reads the margins and the caret paragraph's indents of the editor.
  void UpdateRulerMargins(TRVEditWidget& anEditor);
  void UpdateRulerIndents(TRVEditWidget& anEditor);
  // The ruler's own texts (its unit's hint) in the current UI language.
  void Localize();
  QSize sizeHint() const override { return {200, 22}; }

 protected:
  void paintEvent(QPaintEvent* anEvent) override;
};

// The path of the current topic in the table of contents, with the history
// buttons.
class TXqvMemTableStore;
class TXqvTopicBreadCrumb : public QFrame {
 public:
  explicit TXqvTopicBreadCrumb(QWidget* aParent = nullptr);
  ~TXqvTopicBreadCrumb() override;
  // The path to a topic; it follows renames and moves of the topic and of
  // its ancestors in the topics table as they happen.
  void SetTopic(const QString& aTopicId);
  // The history buttons run the general module's actions.
  void BindActions(QAction* aPrevious, QAction* aNext);
  // The path as plain text.
  QString PathText() const;
  // What a click on the path's part for aTopicId does.
  void ActivatePart(const QString& aTopicId);
  QToolButton* btnPrevious() const { return FPrevious; }
  QToolButton* btnNext() const { return FNext; }

 private:
  void Refresh();
  void FollowTopics();
  QToolButton* FPrevious = nullptr;
  QToolButton* FNext = nullptr;
  QLabel* FPath = nullptr;
  QString FTopicId;
  std::shared_ptr<TXqvMemTableStore> FTopics;
  int FTopicsListener = 0;
  bool FRefreshPending = false;
};

// The page's edit control: the program's edit control whose item hints the
// page composes, shown in the dark skin while the program has it.
class TXqvTopicContentEdit : public TXqvDarkSkinView<TXqvRichViewEdit> {
 public:
  using TXqvDarkSkinView<TXqvRichViewEdit>::TXqvDarkSkinView;
  std::function<void(TCustomRVData& aData, int anItemNo, QString& aHintText)> OnItemHint;
  QString HintFor(TCustomRVData& aData, int anItemNo) const { return ItemHint(aData, anItemNo); }

 protected:
  QString ItemHint(TCustomRVData& aData, int anItemNo) const override;
};

// What the page asks of the project server about edit locks; the content
// API by default (checks replace them).
struct TXqvTopicLockCalls {
  std::function<bool()> IsServerMode;
  std::function<QString()> UserName;
  std::function<bool(const QString& aTopicId, QString& aLockUser)> IsLocked;
  std::function<bool(const QString& aTopicId, bool doForce)> Lock;
  std::function<void(const QString& aTopicId)> Unlock;
};

class TfrmTopicEditor : public TXqvFrame, public virtual IXqvCliFramePageTopicEditor {
 public:
  explicit TfrmTopicEditor(QWidget* aParent = nullptr);
  ~TfrmTopicEditor() override;

  // ---- page operations
  QString GetCaption() override;
  int GetImageIndex() override { return 25; }
  void ReloadContent(bool doRestorePositionAndSelection) override;
  void SaveContent(bool doForceSaving) override;
  void UpdateContent() override;

  void OnShow(bool aIsFirstTime) override;
  void OnHide() override;
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override;

  // ---- state
  bool IsBusy() const;
  QString CurrentTopicId() const { return FCurrentTopicId; }
  bool ContentModified() const { return FContentModified; }
  bool IsReadOnly() const { return FIsReadOnly; }
  // Document pixels per inch of the editor at the current zoom.
  int DocumentPixelsPerInch() const { return FEdit->DocumentPixelsPerInch(); }

  // ---- kinds, zoom, settings
  void ShowTopicKind(int aKind);
  void ShowHeaderKind(int aKind);
  void ShowFooterKind(int aKind);
  void SetZoomLevel(int aPercent);
  // Stores the address or file path being typed (the one with the focus,
  // the address first).
  void PostPendingEdits();
  // A conversion link: the pending edits first, then the new kind.
  void ConvertTopicKind(int aNewKind);
  void DoOnSettingValueChanged(const QString& aSection, const QString& aKey, const QString& anOldValue,
                               const QString& aNewValue);
  void DoOnStyleTemplatesChanged();
  // The file box's button: a file chosen becomes the box's text and is
  // stored.
  void edFilePathButtonClick();
  void edSpecifyUrlButtonClick();

  // ---- context menu, spelling, hints, caret notifications
  void DoSetupPopupMenu();
  void DoOnPopupNeededForRVEditor(QObject* anEditor);
  void DoOnPopup(QObject* aMenu);
  void DoOnLiveSpellAdd(QObject* aView, const QString& aWord);
  void DoOnLiveSpellGetSuggestions(const QString& aWord, QStringList& aList);
  void DoOnLiveSpellIgnoreAll(QObject* aView, const QString& aWord);
  void rvTopicContentSpellingCheck(const QString& aWord, int aStyleNo, bool& aMisspelled);
  void rvTopicContentEnter();
  void rvTopicContentExit();
  void rvTopicContentItemHint(TCustomRVData& aData, int anItemNo, QString& aHintText);
  void rvTopicContentCurParaStyleChanged();
  void rvTopicContentCurTextStyleChanged();
  void rvTopicContentSelect();
  // A picture resized with the mouse: the ribbon's width and height boxes
  // show its new size.
  void rvTopicContentItemResize(TCustomRVData& aData, int anItemNo);
  void UpdateCurrentStyleTemplate();
  // Where a menu opened from the keyboard goes: below the caret's line, in
  // screen coordinates.
  QPoint GetPopupPoint() const;

  // ---- links, objects, drops
  // Follows the link of an item (Ctrl+click).
  void rvTopicContentJump(TCustomRVData& aData, int anItemNo);
  // The topic a navigation link leads to from the current topic; empty for
  // none.
  QString NavigationTarget(const QString& aTarget, const QString& aOption) const;
  // A double-click at a client point: the object editor of the item there.
  void rvTopicContentDblClick(const QPoint& aClientPos);
  void EditObject(TCustomRVData& aData, int anItemNo);
  // Dropped files: one document is inserted at the caret, others go to the
  // library import. False (after a warning) when the document could not be
  // inserted.
  bool rvTopicContentDropFiles(const QStringList& aFiles);
  // A library item dragged from the library panel dropped at the caret.
  void rvTopicContentDragDrop();
  bool IsLibraryTreeDrag(const QDropEvent* aDrop) const;
  void rvTopicContentAfterPaste();
  void DoOnAddWordToKeywords(QObject* anEditor, const QString& aWord);
  // Ctrl+Space in the page's editor: the auto-completion popup (not modal)
  // with the word at the caret; its choice goes to AutoCompletionDone.
  void DoOnAutoCompletionNeeded(QObject* anEditor, const QString& aText);
  // The chosen entry replaces the typed word (the word at the caret, with
  // only blanks as delimiters, when nothing is selected), then a space.
  void AutoCompletionDone(const TXqvAutoCompletionAction& anAction);
  // Opens the auto-completion popup in place of the program's own one.
  std::function<void(QObject* anEditor, const QString& aText,
                     std::function<void(const TXqvAutoCompletionAction& anAction)> aDone)>
      OnShowAutoCompletion;
  void DoOnLibraryItemCaptionChanged(const QString& anId, const QString& aNewCaption);
  // Opens an address or file outside the program (the desktop's default
  // program unless set).
  std::function<void(const QString& aTarget)> OnOpenExternal;

  // ---- edit lock
  void UpdateLockState();
  void SetIsReadOnly(bool aValue);
  void lblLockUnlockClick();
  void DoOnResourceLockedOrUnlocked(const QString& aResourceId, const QString& aUserName, bool isLocked);
  TXqvTopicLockCalls& LockCalls() { return FLock; }

  // ---- parts (for checks and the layout)
  TXqvTopicContentEdit* rvTopicContent() const { return FEdit; }
  QStackedWidget* pcTopicKind() const { return FKinds; }
  QWidget* pcTabNormalTopic() const { return FTabNormal; }
  QWidget* pcTabEmptyTopic() const { return FTabEmpty; }
  QWidget* pcTabLinkedToUrl() const { return FTabUrl; }
  QWidget* pcTabLinkedToFile() const { return FTabFile; }
  QWidget* pnlNormalTopicHeader() const { return FHeaders[0]; }
  QWidget* pnlEmptyTopicHeader() const { return FHeaders[1]; }
  QWidget* pnlLinkUrlHeader() const { return FHeaders[2]; }
  QWidget* pnlInsertFileHeader() const { return FHeaders[3]; }
  QWidget* pnlEmptyTopic() const { return FPanels[0]; }
  QWidget* pnlLinkToUrl() const { return FPanels[1]; }
  QWidget* pnlInsertFile() const { return FPanels[2]; }
  TXqvLinkLabel* lblTopicHeaderKind() const { return FHeaderKind; }
  TXqvLinkLabel* lblTopicFooterKind() const { return FFooterKind; }
  // The conversion links of a sheet (1 empty, 2 URL, 3 file), in order.
  const std::vector<TXqvLinkLabel*>& ConversionLinks(int aSheetKind) const { return FConversions[aSheetKind - 1]; }
  QLineEdit* edSpecifyUrl() const { return FUrl; }
  QLineEdit* edFilePath() const { return FFile; }
  TXqvTopicRuler* RVRuler() const { return FRuler; }
  // Shown while the held topic's stored content cannot be read.
  QLabel* lblUnreadableContent() const { return FUnreadableNotice; }
  TXqvTopicBreadCrumb* BreadCrumbTopic() const { return FBreadCrumb; }
  QFrame* pnlLock() const { return FLockPanel; }
  QLabel* imgLock() const { return FLockImage; }
  QLabel* lblLockInfo() const { return FLockInfo; }
  TXqvLinkLabel* lblLockUnlock() const { return FLockUnlock; }
  // The lock image shown last (an index of the large image list).
  int LockImageIndex() const { return FLockImageIndex; }
  IXqvCliServiceRichViewDevExpressPopupMenu* PopupMenuService() const { return FSvcRichViewDevExPopupMenu.get(); }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
  // No size of its own: the page area's share of the main window decides
  // (the dock panels beside it keep their widths).
  QSize sizeHint() const override { return {}; }
  QSize minimumSizeHint() const override { return {}; }

 private:
  void BuildLayout();
  QWidget* BuildSheet(int aKind);
  void SetupRVDefaults();
  void SetupBreadCrumb();
  void Subscribe();
  void SetHeaderImages();
  void PopupMainMenu(const char* aMenuName, QWidget* aBelow);
  void AttachToControlPanel(bool doAttach);
  void ApplyDisplaySettings();
  void FillLinkBoxes();
  void FollowCaret();
  bool IsCurrentTopic(const QString& aTopicId) const;
  bool IsServerMode() const;
  void ShowLockState(int anImage, const QColor& aColor, const QString& anAction, const QString& anInfo);
  int Notify(const QString& aMessage, TMsgDlgType aType, TMsgDlgButtons aButtons);
  // Logs the exception being handled with aTrace and raises it again.
  [[noreturn]] void LogAndRaise(const QString& aTrace);
  void LogOnly(const QString& aTrace);

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvCliServiceRichViewDevExpressPopupMenu> FSvcRichViewDevExPopupMenu;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::shared_ptr<IXqvServiceDebugLogging> FLog;
  std::shared_ptr<IXqvServiceSettings> FSettings;
  std::vector<std::function<void()>> FUnsubscribe;
  TXqvTopicLockCalls FLock;
  // The control's own spelling check (the dictionaries' checker).
  decltype(TRVEditWidget::OnSpellingCheck) FControlSpellingCheck;

  QString FCurrentTopicId;
  bool FContentModified = false;
  bool FReloadingEditorContent = false;
  bool FHiding = false;
  bool FIsReadOnly = false;
  bool FCreating = true;
  bool FSaving = false;
  bool FPopupSetUp = false;
  // The held topic's stored content could not be read.
  bool FUnreadable = false;
  TXqvItemHints FHints;
  int FLockImageIndex = -1;
  // What the caret notifications saw last.
  int FLastTextStyle = -2, FLastParaStyle = -2;
  const TCustomRVItemInfo* FLastItem = nullptr;
  bool FLastInCell = false;

  TXqvTopicBreadCrumb* FBreadCrumb = nullptr;
  QFrame* FLockPanel = nullptr;
  QLabel* FLockImage = nullptr;
  QLabel* FLockInfo = nullptr;
  TXqvLinkLabel* FLockUnlock = nullptr;
  QStackedWidget* FKinds = nullptr;
  QWidget* FTabNormal = nullptr;
  QWidget* FTabEmpty = nullptr;
  QWidget* FTabUrl = nullptr;
  QWidget* FTabFile = nullptr;
  QWidget* FHeaders[4] = {};
  QLabel* FHeaderImages[4] = {};
  QWidget* FPanels[3] = {};
  std::vector<TXqvLinkLabel*> FConversions[3];
  TXqvLinkLabel* FHeaderKind = nullptr;
  TXqvLinkLabel* FFooterKind = nullptr;
  QLineEdit* FUrl = nullptr;
  QLineEdit* FFile = nullptr;
  QLabel* FUnreadableNotice = nullptr;
  TXqvTopicRuler* FRuler = nullptr;
  TXqvTopicContentEdit* FEdit = nullptr;
};

// The container registration (singleton).
void RegisterFramePageTopicEditor(xqv::di::Container& aContainer);
