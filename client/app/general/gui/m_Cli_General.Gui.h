#pragma once
// The general module's GUI part: the action list, the image lists, the
// standard dialogs, the editing actions' control panel, the current colours
// and the enabling rules. It sits beside the module's core (TmodGeneral,
// which carries the project lifecycle and works without widgets) and below
// the main window, which it reaches only through the hooks the window sets.
// The console road never links it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Xqv.Cli.Ui.Shared.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Types.h"
#include "m_Cli_General.Actions.h"
#include "u_Cli_Func_EditorHelper.h"

class QAction;
class QColorDialog;
class QPrintDialog;
class QPrinter;
class TCustomRichView;
class TXqvDictionaries;
class TXqvFileDialog;
class TXqvGeneralEditorCommands;
class TXqvImageList;
class TmodGeneral;
class IXqvCliServiceEvents;
class IXqvServiceDebugLogging;
class IXqvServiceSettings;
struct TXqvUiObject;

// The rich-text editing actions' control panel, as far as the module sets it
// up: its language, the program's own file types, the spell checker and the
// editor the actions work on. The editing actions implement it; the module
// takes it from the container when it is registered there, or from
// SetRVAControlPanel.
class IXqvRVAControlPanel {
 public:
  virtual ~IXqvRVAControlPanel() = default;
  // "German", "Spanish", "French" (the panel keeps its language otherwise).
  virtual void SetLanguageName(const QString& aLanguageName) = 0;
  // The editing actions read their captions and hints again.
  virtual void LocalizeActions() = 0;
  // The native content files: default extension, filter and format title
  // (kept as given: the panel's own translation does not replace them).
  virtual void SetContentFiles(const QString& aDefaultExt, const QString& aFilter, const QString& aFormatTitle) = 0;
  virtual void SetStyleFiles(const QString& aDefaultExt, const QString& aFilter) = 0;
  virtual void SetSpellChecker(TXqvDictionaries* aDictionaries) = 0;
  // The editor that had the focus last (a topic or content editor), or null.
  virtual TCustomRichView* GetDefaultControl() = 0;
};

// What the module asks of the main window (the window sets these when it
// exists; unset, nothing is repainted or selected).
struct TXqvGeneralWindowHooks {
  std::function<void()> RepaintTextColorButton;
  std::function<void()> RepaintHighlightColorButton;
  std::function<void()> RepaintParagraphColorButton;
  std::function<void()> RepaintPictureBackColorButton;
  std::function<void(int aStyleTemplateId)> SelectStyleTemplate;
};

// The hyperlink action's form event: true to go on with the link (the text,
// target and style name as edited).
using TXqvHyperlinkFormEvent =
    std::function<bool(bool InsertNew, QString& aText, QString& aTarget, QString& aStyleName)>;

class TmodGeneralGui : public QObject, public IXqvFormHandlesTextAndParagraphColors, public IXqvCliUiShared {
 public:
  // Makes the components and the actions, subscribes to the bus and joins
  // the core's finishing procedure (its steps run first there). Needs a
  // QApplication; freed before the core it was made with.
  explicit TmodGeneralGui(TmodGeneral& aCore, QObject* aOwner = nullptr);
  ~TmodGeneralGui() override;
  TmodGeneralGui(const TmodGeneralGui&) = delete;
  TmodGeneralGui& operator=(const TmodGeneralGui&) = delete;

  TmodGeneral& Core() const { return FCore; }

  // ---- components
  TXqvActionList& actnList() const { return *FActionList; }
  QAction* Action(const QString& aName) const override;
  TXqvImageList* ilSmallImages() const override { return FSmall.get(); }
  TXqvImageList* ilLargeImages() const override { return FLarge.get(); }
  TXqvImageList* ilTopicIcons() const { return FTopic.get(); }
  TXqvImageList* ilKeywordIcons() const { return FKeyword.get(); }
  TXqvImageList* ilLibraryIcons() const { return FLibrary.get(); }
  TXqvImageList* ilChmIcons() const { return FChm.get(); }
  TXqvImageList* ilCaptionImages() const { return FCaption.get(); }
  TXqvFileDialog* OpenDialog() const { return FOpenDialog.get(); }
  TXqvFileDialog* SaveDialog() const { return FSaveDialog.get(); }
  QColorDialog* ColorDialog() const override { return FColorDialog.get(); }
  QPrintDialog* PrintDialog() const { return FPrintDialog.get(); }
  IXqvRVAControlPanel* RVAControlPanel() const { return FControlPanel.get(); }
  // The panel behind RVAControlPanel when it is the module's own, and its
  // default control.
  TRVAControlPanel* ControlPanel() const override;
  TCustomRichView* DefaultControl() const override { return FControlPanel ? FControlPanel->GetDefaultControl() : nullptr; }
  TrvActionInsertTable& ActionInsertTable() override;
  void SetRVAControlPanel(std::shared_ptr<IXqvRVAControlPanel> aPanel) { FControlPanel = std::move(aPanel); }
  // The editor commands (pictures, tables, insertion, styles, spelling, ...).
  TXqvGeneralEditorCommands* EditorCommands() const { return FEditorCommands; }

  // Attaches a command that needs the window or service I: only when I is
  // registered in the container (otherwise the action stays disabled).
  template <class I>
  bool AttachHandlerWhenRegistered(const QString& aName, TXqvActionList::TExecute anExecute,
                                   TXqvActionList::TUpdate anUpdate = {}) {
    if (!xqv::di::GlobalContainer().IsRegistered<I>()) return false;
    return FActionList->AttachHandler(aName, std::move(anExecute), std::move(anUpdate));
  }

  // ---- operations
  // Steps 1-4 of the finishing procedure: the colour buttons' sources, the
  // colour dialog's custom colours, the control panel's files and spell
  // checker. Failures propagate (the core logs and raises them again).
  void _DoFinishLoading();
  // Copies one image into an image control (a QLabel); nothing for a null
  // object or an index outside the list.
  void ImageListImageToCxImage(TXqvImageList* anImageList, int anImageIndex, QObject* aCxImage) override;
  // The table-of-contents panel, or null when none answers or it is another
  // kind of object.
  IXqvCliFrameTableOfContentsPanel* GetTocPanel();
  // Stores the colour dialog's custom colours in the settings.
  void ColorDialogClose();
  // The custom colours as stored: one "ColorA=RRGGBB" line per colour, A to
  // P, the value in the program's colour notation (blue in the high byte).
  QString CustomColorsText() const;
  // Reads such a text as far as it goes: a line it cannot read leaves its
  // colour as it was.
  void SetCustomColorsText(const QString& aText);

  // ---- shared state
  TColor CurrentTextColor() const { return FCurrentTextColor; }
  TColor CurrentHighlightColor() const { return FCurrentHighlightColor; }
  TColor CurrentParaColor() const { return FCurrentParaColor; }
  TColor CurrentPictureBackColor() const { return FCurrentPictureBackColor; }
  int CurrentStyleTemplateId() const override { return FCurrentStyleTemplateId; }
  void SetCurrentTextColor(TColor aValue) override;
  void SetCurrentHighlightColor(TColor aValue) override;
  void SetCurrentParaColor(TColor aValue) override;
  void SetCurrentPictureBackColor(TColor aValue);
  void SetCurrentStyleTemplateId(int aValue) override;
  TColor GetCurrentParaColor() override { return FCurrentParaColor; }
  TColor GetCurrentHighlightColor() override { return FCurrentHighlightColor; }
  TColor GetCurrentTextColor() override { return FCurrentTextColor; }
  bool HyperlinkUseStandardAction() const { return FHyperlinkUseStandardAction; }
  void SetHyperlinkUseStandardAction(bool aValue) override;
  // The hyperlink action's form event: the module's own dialog, or unset
  // while the standard form is used.
  const TXqvHyperlinkFormEvent& HyperlinkFormHandler() const { return FHyperlinkForm; }
  bool rvActionInsertHyperlinkHyperlinkForm(bool InsertNew, QString& aText, QString& aTarget, QString& aStyleName);
  // The image pack's message language chosen last (1 English, 3 German,
  // 4 Spanish, 5 French).
  int ImageMessageLanguage() const { return FImageMessageLanguage; }

  void SetWindowHooks(TXqvGeneralWindowHooks aHooks) { FWindowHooks = std::move(aHooks); }

  // ---- enabling rules (each sets its sender's Enabled; a sender that is
  // not an action is left alone; none raises)
  void actnProjectIsOpenUpdate(QObject* Sender);
  void actnSaveUpdate(QObject* Sender);
  void actnProjectIsOpenAndTopicSelectedUpdate(QObject* Sender);
  void actnProjectIsOpenAndTopicOrProjectSelectedUpdate(QObject* Sender);
  void actnProjectIsOpenAndKeywordSelectedUpdate(QObject* Sender);
  void actnProjectIsOpenAndTopicAndKeywordSelectedUpdate(QObject* Sender);
  void actnProjectIsOpenAndTopicAndLibraryItemSelectedUpdate(QObject* Sender);
  void actnProjectIsOpenAndLibraryItemSelectedNotSystemUpdate(QObject* Sender);
  void actnRichViewEditIsFocusedUpdate(QObject* Sender);
  void actnRichViewEditIsFocusedAndTableSelectedUpdate(QObject* Sender);
  void actnUpdateHideAndDisableWhenProjectIsClosed(QObject* Sender);
  void rvActionDummyEnabledUpdate(QObject* Sender);
  // Runs the rule of one kind on an action (the action list's pass).
  void RunRule(TXqvActionRule aRule, QAction* aSender);
  // Why a disabled action cannot run now, in the words of its rule (empty
  // when the rule says nothing about it).
  QString UnavailableReason(const QAction* anAction) const;
  // One coalesced pass of every rule (also called before a menu shows).
  void UpdateActions() override;
  // Runs the named action when it is enabled, its state brought up to date
  // first (a key may come before the next idle pass); whether it ran.
  bool RunActionIfEnabled(const QString& aName) override;

  // ---- event-bus handlers
  void DoOnUIControlNeeded(int aControlType, TXqvUiObject& anUiObject);
  void DoOnLocalizationNeeded();

 private:
  bool ProjectIsOpen() const;
  bool TopicSelected(bool doAcceptProjectTopic) const;
  bool KeywordSelected() const;
  bool LibraryItemSelected() const;
  void WatchEventLoop();

  TmodGeneral& FCore;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvCliServiceEvents> FSvcEvents;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;

  std::unique_ptr<TXqvImageList> FSmall, FLarge, FTopic, FKeyword, FLibrary, FChm, FCaption;
  std::unique_ptr<TXqvActionList> FActionList;
  std::unique_ptr<TXqvFileDialog> FOpenDialog, FSaveDialog;
  std::unique_ptr<QColorDialog> FColorDialog;
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPrintDialog> FPrintDialog;
  std::shared_ptr<IXqvRVAControlPanel> FControlPanel;
  TXqvGeneralEditorCommands* FEditorCommands = nullptr;  // a child

  TColor FCurrentHighlightColor = clNone;
  TColor FCurrentParaColor = clNone;
  TColor FCurrentTextColor = clBlack;
  TColor FCurrentPictureBackColor = clNone;
  int FCurrentStyleTemplateId = 0;
  bool FHyperlinkUseStandardAction = false;
  TXqvHyperlinkFormEvent FHyperlinkForm;
  int FImageMessageLanguage = 1;
  TXqvGeneralWindowHooks FWindowHooks;

  // What the rules ask, read once per pass (the answers cannot change
  // while a pass runs).
  struct TPassAnswers {
    std::optional<bool> Open, Modified, Keyword, LibraryItem;
    std::optional<std::pair<QObject*, QVariant>> LibraryTree;  // the tree and its "ColKindIdx"
  };
  template <class T, class F>
  T Answered(std::optional<T> TPassAnswers::*aField, F&& aRead) const;
  mutable TPassAnswers FPass;
  bool FInPass = false;
  bool FEventsHandled = false;
  std::vector<std::function<void()>> FUnsubscribe;
};

extern TmodGeneralGui* modGeneralGui;
