/*
 * Builds the user-interface half of the general module and decides when its actions are enabled.
 * The constructor creates image lists, the action list, the control panel and the dialogs in order
 * of dependence, then subscribes to events, fills the global hooks and lastly creates the command
 * objects, which need all of that. Afterwards the event loop and opening menus call UpdateActions;
 * the action list comes back through RunRule to the update methods, which share their answers for
 * the length of one pass. Other code gets at the components through modGeneralGui or by raising
 * OnUIControlNeeded.
 */
#include "m_Cli_General.Gui.h"
#include "m_Cli_General.ClipboardCommands.h"
#include "m_Cli_General.EditorCommands.h"
#include "m_Cli_General.GenerationCommands.h"
#include "m_Cli_General.LibraryCommands.h"
#include "m_Cli_General.KeywordCommands.h"
#include "m_Cli_General.ProjectCommands.h"
#include "m_Cli_General.RVActions.h"
#include "m_Cli_General.TopicCommands.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>

#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Ui.Dialogs.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Spelling.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.Tree.Entities.h"
#include "m_Cli_DataConnection.h"
#include "m_Cli_General.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_UI.h"

// Set by the first module constructed and cleared by that same one. The hooks read it when they
// are called, not when they are installed, so they must cope with null.
TmodGeneralGui* modGeneralGui = nullptr;

namespace {

// One colour for each letter from A to P. The pattern in SetCustomColorsText accepts the same
// sixteen letters, so the two have to change together.
constexpr int kCustomColorCount = 16;
// Used when the answer about the library tree names no usable column.
constexpr int kKindColumnDefault = 2;
// The value in the tree's kind column that makes the LibraryNotSystem rule disable an action.
constexpr int kSystemLibraryItemKind = 4;

// Adds a handler and stores the closure that removes it again. The closure refers to the event
// itself, so the event has to live until the destructor has run the closures.
template <class Event, class Handler>
void Subscribe(std::vector<std::function<void()>>& aUnsubscribe, Event& anEvent, Handler&& aHandler) {
  const auto id = anEvent.Add(std::forward<Handler>(aHandler));
  aUnsubscribe.push_back([&anEvent, id] { anEvent.Remove(id); });
}

QAction* AsAction(QObject* aSender) { return qobject_cast<QAction*>(aSender); }

// Red goes into the lowest byte and blue into the highest: red 255, green 128, blue 0 becomes
// 0x0080FF, not the 0xFF8000 of web notation. Alpha is dropped.
TColor ToTColor(const QColor& aColor) {
  return TColor(aColor.red()) | (TColor(aColor.green()) << 8) | (TColor(aColor.blue()) << 16);
}
// The inverse of ToTColor: 0x0080FF gives back red 255, green 128, blue 0. Bits above the lower 24
// are ignored.
QColor FromTColor(TColor aColor) { return QColor(int(aColor & 0xFF), int((aColor >> 8) & 0xFF), int((aColor >> 16) & 0xFF)); }

// Runs a rule before each menu of the application shows.
class TMenuShowWatcher : public QObject {
 public:
  explicit TMenuShowWatcher(TmodGeneralGui& aModule) : QObject(&aModule), FModule(aModule) {}
  // Installed on the application, this sees the events of all its objects, hence the cheap type
  // test before the cast. The filter runs before the menu handles its Show event, so the entries
  // are up to date when it appears. Returning false lets the event go on to the menu.
  bool eventFilter(QObject* aWatched, QEvent* anEvent) override {
    if (anEvent->type() == QEvent::Show && qobject_cast<QMenu*>(aWatched)) FModule.UpdateActions();
    return false;
  }

 private:
  TmodGeneralGui& FModule;
};

}  // namespace

TmodGeneralGui::TmodGeneralGui(TmodGeneral& aCore, QObject* aOwner) : QObject(aOwner), FCore(aCore) {
  setObjectName(QStringLiteral("modGeneralGui"));
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcDebugLogging = c.Resolve<IXqvServiceDebugLogging>();
  FSvcEvents = c.Resolve<IXqvCliServiceEvents>();
  // Settings and control panel are optional. Code that uses the settings tests them for null, and
  // a missing panel is replaced by an adapter further down.
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FControlPanel = c.TryResolve<IXqvRVAControlPanel>();

  auto list = [](TXqvImageListKind aKind, const char* aName) {
    std::unique_ptr<TXqvImageList> l = TXqvImageList::Create(aKind);
    l->setObjectName(QString::fromLatin1(aName));
    return l;
  };
  FSmall = list(TXqvImageListKind::Small, "ilSmallImages");
  FLarge = list(TXqvImageListKind::Large, "ilLargeImages");
  FTopic = list(TXqvImageListKind::Topic, "ilTopicIcons");
  FKeyword = list(TXqvImageListKind::Keyword, "ilKeywordIcons");
  FLibrary = list(TXqvImageListKind::Library, "ilLibraryIcons");
  FChm = list(TXqvImageListKind::Chm, "ilChmIcons");
  FCaption = list(TXqvImageListKind::Caption, "ilCaptionImages");

  // Takes the small image list, so the lists have to exist first.
  FActionList = std::make_unique<TXqvActionList>(FSmall.get());
  FActionList->SetRuleRunner([this](TXqvActionRule aRule, QAction* aSender) { RunRule(aRule, aSender); });
  // Whatever a command changes in the editor it works on is one undo step,
  // taken back when the command fails half-way. The editor may go while
  // the command runs (a window closed): then nothing is left to end.
  FActionList->SetCommandScope([this](const std::function<void()>& aRun) {
    IXqvRVAControlPanel* panel = RVAControlPanel();
    // The editor is fixed when the command starts, so begin and end reach the same one even if the
    // focus moves meanwhile. The guarded pointer turns null when the editor is destroyed; the cast
    // in the closing function then gives null and nothing is touched.
    QPointer<TCustomRichView> target = panel ? panel->GetDefaultControl() : nullptr;
    auto* edit = dynamic_cast<TCustomRichViewEdit*>(target.data());
    // With no editor, or with a view that cannot be edited, the command runs without an undo step.
    if (!edit) {
      aRun();
      return;
    }
    edit->Editor().BeginCommand();
    const auto end = [&](bool aFailed) {
      if (auto* e = dynamic_cast<TCustomRichViewEdit*>(target.data())) e->Editor().EndCommand(aFailed);
    };
    try {
      aRun();
    } catch (...) {
      // The undo step is closed as failed before the exception goes on; otherwise the editor would
      // be left inside an open command.
      end(true);
      throw;
    }
    end(false);
  });
  // The adapter works on the action list, so this cannot move above its creation. From here on the
  // constructor can count on a panel.
  if (!FControlPanel) FControlPanel = std::make_shared<TXqvRVAControlPanelAdapter>(FActionList.get());
  XqvAttachRVAHandlers(*this);

  FOpenDialog = std::make_unique<TXqvFileDialog>(TXqvFileDialog::dkOpen);
  FOpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  FSaveDialog = std::make_unique<TXqvFileDialog>(TXqvFileDialog::dkSave);
  FSaveDialog->setObjectName(QStringLiteral("SaveDialog"));
  FColorDialog = std::make_unique<QColorDialog>();
  FColorDialog->setObjectName(QStringLiteral("ColorDialog"));
  // TColor has no room for transparency, so the dialog does not offer any.
  FColorDialog->setOption(QColorDialog::ShowAlphaChannel, false);
  FColorDialog->setOption(QColorDialog::DontUseNativeDialog, true);
  // The finished signal comes after cancelling as well as after confirming, so custom colours the
  // author defined are saved in both cases.
  connect(FColorDialog.get(), &QDialog::finished, this, [this](int) { ColorDialogClose(); });
  // The dialog only points to the printer and does not own it, so the printer has to be created
  // first.
  FPrinter = std::make_unique<QPrinter>();
  FPrintDialog = std::make_unique<QPrintDialog>(FPrinter.get());
  FPrintDialog->setObjectName(QStringLiteral("PrintDialog"));
  FPrintDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);

  FHyperlinkForm = [this](bool InsertNew, QString& aText, QString& aTarget, QString& aStyleName) {
    return rvActionInsertHyperlinkHyperlinkForm(InsertNew, aText, aTarget, aStyleName);
  };

  IXqvCliServiceEvents& e = *FSvcEvents;
  Subscribe(FUnsubscribe, e.OnLocalizationNeeded(), [this] { DoOnLocalizationNeeded(); });
  Subscribe(FUnsubscribe, e.OnUIControlNeeded(),
            [this](TUIControlType aType, TXqvUiObject& anObject) { DoOnUIControlNeeded(int(aType), anObject); });

  // The cast adjusts the pointer to the interface part of the module; a null module stays null.
  XqvCurrentColorSources().GeneralModule = [] { return static_cast<IXqvFormHandlesTextAndParagraphColors*>(modGeneralGui); };
  // False means there is no module or no panel to ask. True can still come with a null control,
  // when the focused editor's widget offers no live spelling, so the caller has to test both.
  XqvDictionariesDefaultControlHook() = [](IXqvLiveSpellingView*& aControl) {
    if (!modGeneralGui || !modGeneralGui->RVAControlPanel()) return false;
    // The panel answers with the editor's document; live spelling is the
    // widget's that hosts it.
    aControl = dynamic_cast<IXqvLiveSpellingView*>(XqvRVADefaultWidget(modGeneralGui->RVAControlPanel()));
    return true;
  };
  // The core calls this later, when loading finishes. It captures this module, so the destructor
  // has to take it back.
  FCore.SetFinishLoadingHook([this] { _DoFinishLoading(); });
  // Created last because their constructors receive the module and may use its action list at
  // once. TXqvGeneralGenerationCommands, for one, attaches its handlers while being constructed
  // and makes itself a child of the module, so no pointer to it is kept.
  FEditorCommands = new TXqvGeneralEditorCommands(*this);
  new TXqvGeneralGenerationCommands(*this);
  new TXqvGeneralLibraryCommands(*this);
  new TXqvGeneralKeywordCommands(*this);
  new TXqvGeneralTopicCommands(*this);
  new TXqvGeneralClipboardCommands(*this);
  new TXqvGeneralProjectCommands(*this);
  if (!modGeneralGui) {
    modGeneralGui = this;
    XqvSetUiShared(this);
  }
  WatchEventLoop();
}

TmodGeneralGui::~TmodGeneralGui() {
  // Handlers are removed before the members go, so that no event can reach a module that is half
  // destroyed.
  for (const auto& leave : FUnsubscribe) leave();
  FCore.SetFinishLoadingHook({});
  // Only the module that holds the global pointer empties the hooks; the end of a second instance
  // leaves the first one working.
  if (modGeneralGui == this) {
    modGeneralGui = nullptr;
    XqvSetUiShared(nullptr);
    XqvCurrentColorSources().GeneralModule = nullptr;
    XqvDictionariesDefaultControlHook() = nullptr;
  }
}

void TmodGeneralGui::WatchEventLoop() {
  // One pass when the loop is about to wait after it handled something: a
  // burst of events costs one pass, an idle loop none.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
    connect(d, &QAbstractEventDispatcher::awake, this, [this] { FEventsHandled = true; });
    connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
      if (!FEventsHandled) return;
      // Cleared before the pass, so that a wake-up arriving while the rules run leads to another
      // pass and is not lost.
      FEventsHandled = false;
      UpdateActions();
    });
  }
  // Menus exist only in a widget application; under a plain core application no filter is
  // installed.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()))
    QCoreApplication::instance()->installEventFilter(new TMenuShowWatcher(*this));
}

QAction* TmodGeneralGui::Action(const QString& aName) const { return FActionList->FindAction(aName); }

// Runs a pass first, so the decision rests on the present state and not on that of the last idle
// moment. False means an unknown name or a disabled action; true says that the action was
// triggered, not that its command achieved anything.
bool TmodGeneralGui::RunActionIfEnabled(const QString& aName) {
  QAction* a = Action(aName);
  if (!a) return false;
  UpdateActions();
  if (!a->isEnabled()) return false;
  a->trigger();
  return true;
}

void TmodGeneralGui::UpdateActions() {
  // Answers are kept only for the length of one pass. Emptying them on both sides makes sure that
  // no rule sees a project or selection from an earlier pass.
  FPass = {};
  FInPass = true;
  // Ends the pass in a destructor, so it also ends when a rule throws. Otherwise FInPass would
  // stay set and later questions would get outdated answers.
  struct TEnd {
    TmodGeneralGui& M;
    ~TEnd() {
      M.FInPass = false;
      M.FPass = {};
    }
  } end{*this};
  FActionList->UpdateActions();
}

// Returns one answer of the pass, chosen by a pointer to its field. Inside a pass the first rule
// to ask does the reading and the others get the copy: if thirty actions depend on an open
// project, GetProjectIsOpen is called once. Outside a pass each call reads afresh. A read that
// throws stores nothing, so the next rule tries again.
template <class T, class F>
T TmodGeneralGui::Answered(std::optional<T> TPassAnswers::*aField, F&& aRead) const {
  if (!FInPass) return aRead();
  std::optional<T>& cached = FPass.*aField;
  if (!cached) cached = aRead();
  return *cached;
}

// ---- finishing

void TmodGeneralGui::_DoFinishLoading() {
  // 1. The colour buttons are recoloured from the pictures of the text,
  // highlight and paragraph colours, small and large.
  for (const int index : {44, 43, 55}) {
    // The same index must hold the matching picture in both lists. An empty text in either one
    // ends the loading with an exception, before the custom colours and the control panel are set
    // up.
    const QString small = FSmall->GetSvgText(index);
    const QString large = FLarge->GetSvgText(index);
    if (small.isEmpty() || large.isEmpty())
      throw Exception(XqvTr("Image %d of the image lists holds no picture"), {index});
    XqvSetColorButtonSources(index, small, large);
  }
  // 2. The colour dialog's custom colours.
  if (FSvcSettings)
    SetCustomColorsText(
        FSvcSettings->GetSettingValueAsString(QStringLiteral("General"), QStringLiteral("CustomColors"), QString()));
  // 3. and 4. The editing actions' files and spell checker.
  if (FControlPanel) {
    // The filter text repeats the extension, so the two have to change together; the same holds
    // for the style files below.
    FControlPanel->SetContentFiles(QStringLiteral("xqc"), XqvTr("Scrivane content file  (*.xqc)|*.xqc"),
                                   XqvTr("Scrivane Format"));
    FControlPanel->SetStyleFiles(QStringLiteral("xqs"), XqvTr("Scrivane style file  (*.xqs)|*.xqs"));
    FControlPanel->SetSpellChecker(XqvDictionaries);
  }
}

// ---- components

void TmodGeneralGui::ImageListImageToCxImage(TXqvImageList* anImageList, int anImageIndex, QObject* aCxImage) {
  // A null argument or an index outside the list is passed over silently, while an object of the
  // wrong type counts as a programming error: it is logged and thrown on to the caller.
  if (!anImageList || !aCxImage || anImageIndex < 0 || anImageIndex >= anImageList->Count()) return;
  try {
    auto* label = qobject_cast<QLabel*>(aCxImage);
    if (!label) throw Exception(XqvTr("Object passed as parameter is not an image control"));
    label->setPixmap(anImageList->Pixmap(anImageIndex));
  } catch (...) {
    FSvcDebugLogging->LogException(QStringLiteral("TmodGeneral.ImageListImageToCxImage"));
    throw;
  }
}

IXqvCliFrameTableOfContentsPanel* TmodGeneralGui::GetTocPanel() {
  // The panel is asked for through the event on each call and not remembered, so the result
  // follows the window that answers. Null when the answer is not such a panel.
  TXqvUiObject answer;
  FSvcEvents->OnUIControlNeeded().Invoke(uiPanelToc, answer);
  return dynamic_cast<IXqvCliFrameTableOfContentsPanel*>(answer.ObjectInstance);
}

// Answers for the components this module owns; the receiver gets a bare pointer and must not
// delete it. For other kinds it leaves before the assignment, since storing null would wipe out an
// answer that another handler has already given.
void TmodGeneralGui::DoOnUIControlNeeded(int aControlType, TXqvUiObject& anUiObject) {
  QObject* answer = nullptr;
  switch (aControlType) {
    case uiActionInsertHyperlink: answer = Action(QStringLiteral("rvActionInsertHyperlink")); break;
    case uiMainActionList: answer = FActionList.get(); break;
    case uiStyleRepository: answer = &FCore.RVStyleTemplates(); break;
    case uiImageListSmall: answer = FSmall.get(); break;
    case uiImageListLarge: answer = FLarge.get(); break;
    case uiDialogOpen: answer = FOpenDialog.get(); break;
    case uiDialogSave: answer = FSaveDialog.get(); break;
    case uiDialogColor: answer = FColorDialog.get(); break;
    case uiDialogPrint: answer = FPrintDialog.get(); break;
    default: return;  // the main window and the panels answer the others
  }
  anUiObject.ObjectInstance = answer;
}

// Language 7, for example, gives the panel the name "German" and sets the image message language
// to 3. Any language not listed falls back to 1 and leaves the panel's language name alone, but
// the actions are still localized. The image message language is set even without a panel.
void TmodGeneralGui::DoOnLocalizationNeeded() {
  QString language;
  switch (XqvGetActiveLangId(9)) {
    case 7: language = QStringLiteral("German"), FImageMessageLanguage = 3; break;
    case 10: language = QStringLiteral("Spanish"), FImageMessageLanguage = 4; break;
    case 12: language = QStringLiteral("French"), FImageMessageLanguage = 5; break;
    default: FImageMessageLanguage = 1; break;
  }
  if (!FControlPanel) return;
  // The name goes first, so that LocalizeActions finds it already set.
  if (!language.isEmpty()) FControlPanel->SetLanguageName(language);
  FControlPanel->LocalizeActions();
}

// ---- custom colours

QString TmodGeneralGui::CustomColorsText() const {
  // Writes one line per colour, the hex digits in TColor order with blue first: a first colour of
  // red 255, green 128, blue 0 gives "ColorA=0080FF". Padding with zeros keeps every value at six
  // digits.
  QStringList lines;
  for (int i = 0; i < kCustomColorCount; ++i)
    lines << QStringLiteral("Color%1=%2")
                 .arg(QChar(u'A' + i))
                 .arg(QStringLiteral("%1").arg(ToTColor(QColorDialog::customColor(i)), 6, 16, QLatin1Char('0')).toUpper());
  return lines.join(QLatin1Char('\n'));
}

// Reads the text that CustomColorsText writes. Lines may come in any order, and a colour whose
// line is missing or malformed keeps its value. "ColorC=0000FF" sets index 2 to pure red, because
// the lowest byte is red.
void TmodGeneralGui::SetCustomColorsText(const QString& aText) {
  static const QRegularExpression line(QStringLiteral("^\\s*Color([A-Pa-p])\\s*=\\s*([0-9A-Fa-f]{1,8})\\s*$"));
  for (const QString& l : aText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const QRegularExpressionMatch m = line.match(l);
    if (!m.hasMatch()) continue;
    bool ok = false;
    // At most eight hex digits pass the pattern, which always fits 32 bits; larger values than
    // 0xFFFFFF are sorted out afterwards.
    const quint32 value = m.captured(2).toUInt(&ok, 16);
    if (!ok || value > 0xFFFFFF) continue;  // "no colour" and damaged values keep the colour
    QColorDialog::setCustomColor(m.captured(1).toUpper().at(0).unicode() - u'A', FromTColor(value));
  }
}

// Writes to the same section and key that _DoFinishLoading reads at the next start.
void TmodGeneralGui::ColorDialogClose() {
  if (FSvcSettings)
    FSvcSettings->SetSettingValue(QStringLiteral("General"), QStringLiteral("CustomColors"), CustomColorsText());
}

// ---- shared state

namespace {
// Stores a new value and tells the main window; the same value does nothing.
template <class T>
void SetAndTell(T& aField, T aValue, const std::function<void()>& aTell) {
  // The comparison also stops a loop, should the window answer the notice by setting the same
  // value again. The field is stored before the call, so a hook that reads the module sees the new
  // value.
  if (aValue == aField) return;
  aField = aValue;
  if (aTell) aTell();
}
}  // namespace

void TmodGeneralGui::SetCurrentTextColor(TColor aValue) {
  SetAndTell(FCurrentTextColor, aValue, FWindowHooks.RepaintTextColorButton);
}

void TmodGeneralGui::SetCurrentHighlightColor(TColor aValue) {
  SetAndTell(FCurrentHighlightColor, aValue, FWindowHooks.RepaintHighlightColorButton);
}

void TmodGeneralGui::SetCurrentParaColor(TColor aValue) {
  SetAndTell(FCurrentParaColor, aValue, FWindowHooks.RepaintParagraphColorButton);
}

void TmodGeneralGui::SetCurrentPictureBackColor(TColor aValue) {
  SetAndTell(FCurrentPictureBackColor, aValue, FWindowHooks.RepaintPictureBackColorButton);
}

void TmodGeneralGui::SetCurrentStyleTemplateId(int aValue) {
  // This hook takes the id, so it is wrapped to fit the parameterless callback. The wrapper itself
  // is never empty, so it has to test the hook on its own.
  SetAndTell(FCurrentStyleTemplateId, aValue,
             std::function<void()>([this, aValue] {
               if (FWindowHooks.SelectStyleTemplate) FWindowHooks.SelectStyleTemplate(aValue);
             }));
}

// With true the function becomes empty, so whoever calls it has to test it first; false restores
// the handler that the constructor installs.
void TmodGeneralGui::SetHyperlinkUseStandardAction(bool aValue) {
  FHyperlinkUseStandardAction = aValue;
  if (aValue) {
    FHyperlinkForm = nullptr;
  } else {
    FHyperlinkForm = [this](bool InsertNew, QString& aText, QString& aTarget, QString& aStyleName) {
      return rvActionInsertHyperlinkHyperlinkForm(InsertNew, aText, aTarget, aStyleName);
    };
  }
}

bool TmodGeneralGui::rvActionInsertHyperlinkHyperlinkForm(bool InsertNew, QString& aText, QString& aTarget,
                                                          QString& aStyleName) {
  const auto form = xqv::di::GlobalContainer().TryResolve<IXqvCliFormHyperlinkEdit>();
  // Without a registered form this counts as cancelled, and the three strings stay as they came
  // in.
  if (!form) return false;
  return form->EditHyperlink(true, InsertNew, aText, aTarget, aStyleName);
}

// ---- enabling rules

bool TmodGeneralGui::ProjectIsOpen() const {
  return Answered(&TPassAnswers::Open, [] { return TXqvProjects::GetProjectIsOpen(); });
}

bool TmodGeneralGui::TopicSelected(bool doAcceptProjectTopic) const {
  // The project's own entry has a topic id too. While it is current, the Topic rule disables its
  // actions and the TopicOrProject rule enables them.
  const QString topic = FCore.CurrentTopicId();
  return !topic.isEmpty() && (doAcceptProjectTopic || topic != XQV_PROJECT_TOPIC_ID);
}

bool TmodGeneralGui::KeywordSelected() const {
  // A non-empty id is not enough, because the project entry among the keywords has one as well;
  // the library's root item is ruled out in the same way below.
  return Answered(&TPassAnswers::Keyword, [] {
    if (!XqvUI) return false;
    const QString keyword = XqvUI->GetCurrentKeyword();
    return !keyword.isEmpty() && keyword != XQV_PROJECT_KEYWORD_ID;
  });
}

bool TmodGeneralGui::LibraryItemSelected() const {
  return Answered(&TPassAnswers::LibraryItem, [] {
    if (!XqvUI) return false;
    const QString item = XqvUI->GetCurrentLibraryItemId();
    return !item.isEmpty() && item != XQV_ROOT_LIBRARY_ITEM_ID;
  });
}

// Like the update methods that follow, this takes any sender and ignores one that is not an
// action.
void TmodGeneralGui::actnProjectIsOpenUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(ProjectIsOpen());
}

void TmodGeneralGui::actnSaveUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender))
    a->setEnabled(ProjectIsOpen() && Answered(&TPassAnswers::Modified, [] {
                    return XqvProjects && XqvProjects->GetProjectModified();
                  }));
}

void TmodGeneralGui::actnProjectIsOpenAndTopicSelectedUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(ProjectIsOpen() && TopicSelected(false));
}

void TmodGeneralGui::actnProjectIsOpenAndTopicOrProjectSelectedUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(ProjectIsOpen() && TopicSelected(true));
}

void TmodGeneralGui::actnProjectIsOpenAndKeywordSelectedUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(ProjectIsOpen() && KeywordSelected());
}

void TmodGeneralGui::actnProjectIsOpenAndTopicAndKeywordSelectedUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(ProjectIsOpen() && TopicSelected(false) && KeywordSelected());
}

void TmodGeneralGui::actnProjectIsOpenAndTopicAndLibraryItemSelectedUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(ProjectIsOpen() && TopicSelected(false) && LibraryItemSelected());
}

void TmodGeneralGui::actnProjectIsOpenAndLibraryItemSelectedNotSystemUpdate(QObject* Sender) {
  QAction* a = AsAction(Sender);
  if (!a) return;
  // Tree and column number come from a single event and are kept as a pair, so several actions
  // with this rule raise it once per pass. The tree pointer is dropped at the end of the pass and
  // cannot outlive its window there.
  const auto answer = Answered(&TPassAnswers::LibraryTree, [this] {
    TXqvUiObject o;
    FSvcEvents->OnUIControlNeeded().Invoke(uiTreeLibrary, o);
    return std::make_pair(o.ObjectInstance, o.Properties.GetValue(QStringLiteral("ColKindIdx"), kKindColumnDefault));
  });
  auto* tree = dynamic_cast<TXqvTreeList*>(answer.first);
  if (!tree) return;  // no library tree to judge by
  // The valid current row is also a condition for the block below, which reads a neighbouring cell
  // of that row.
  bool enabled = ProjectIsOpen() && LibraryItemSelected() && tree->currentIndex().isValid();
  if (enabled) {
    bool ok = false;
    int column = answer.second.toInt(&ok);
    if (!ok) column = kKindColumnDefault;
    const QModelIndex kind = tree->currentIndex().siblingAtColumn(column);
    // A kind cell of 4 disables the action, and one of 1 leaves it enabled. A row without that
    // column, or with a cell that is not a number and so reads as 0, counts as changeable.
    enabled = !kind.isValid() || kind.data().toInt() != kSystemLibraryItemKind;
  }
  a->setEnabled(enabled);
}

// Any control the panel names is enough here; the table rule below also demands that it can be
// edited.
void TmodGeneralGui::actnRichViewEditIsFocusedUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) a->setEnabled(FControlPanel && FControlPanel->GetDefaultControl());
}

void TmodGeneralGui::actnRichViewEditIsFocusedAndTableSelectedUpdate(QObject* Sender) {
  QAction* a = AsAction(Sender);
  if (!a) return;
  // A view that only displays text fails this cast and disables the action.
  auto* editor = FControlPanel ? dynamic_cast<TCustomRichViewEdit*>(FControlPanel->GetDefaultControl()) : nullptr;
  a->setEnabled(editor && editor->CanChange() && editor->Editor().GetCurrentTable());
}

void TmodGeneralGui::actnUpdateHideAndDisableWhenProjectIsClosed(QObject* Sender) {
  if (QAction* a = AsAction(Sender)) {
    // A hidden action cannot be enabled: show it first.
    const bool open = ProjectIsOpen();
    a->setVisible(open);
    a->setEnabled(open);
  }
}

// Judges by the database connection and the focused editor, without asking whether a project is
// open.
void TmodGeneralGui::rvActionDummyEnabledUpdate(QObject* Sender) {
  if (QAction* a = AsAction(Sender))
    a->setEnabled(modDataConnection && modDataConnection->IsConnected() && FControlPanel &&
                  FControlPanel->GetDefaultControl());
}

// Explains a disabled action to the author. It does not look at the enabled state, so it is meant
// for actions already known to be disabled. A missing project is named before anything else: an
// action with the Topic rule gives "Open a project first." while none is open, and asks for a
// topic once one is. An unknown action gets an empty text.
QString TmodGeneralGui::UnavailableReason(const QAction* anAction) const {
  const TXqvActionDef* d = anAction && FActionList ? FActionList->Definition(anAction) : nullptr;
  if (!d) return QString();
  const bool open = ProjectIsOpen();
  const QString noProject = XqvTr("Open a project first.");
  const QString noTopic = XqvTr("Select a topic in the table of contents first.");
  const QString noEditor = XqvTr("Needs a topic open in the topic editor.");
  // A new rule needs its text here too, or it falls to the default and the action stays without an
  // explanation.
  switch (d->Rule) {
    case TXqvActionRule::ProjectOpen:
    case TXqvActionRule::HideWhenClosed: return open ? QString() : noProject;
    case TXqvActionRule::ProjectOpenModified: return open ? XqvTr("The project has no unsaved changes.") : noProject;
    case TXqvActionRule::Topic:
    case TXqvActionRule::TopicOrProject: return open ? noTopic : noProject;
    case TXqvActionRule::Keyword:
      return open ? XqvTr("Select a keyword in the keywords panel first.") : noProject;
    case TXqvActionRule::TopicAndKeyword:
      return open ? XqvTr("Select a topic and a keyword first.") : noProject;
    case TXqvActionRule::TopicAndLibrary:
      return open ? XqvTr("Select a topic and a library item first.") : noProject;
    case TXqvActionRule::LibraryNotSystem:
      return open ? XqvTr("Select a library item that can be changed first.") : noProject;
    case TXqvActionRule::Editor:
    case TXqvActionRule::Pack:
    case TXqvActionRule::DummyEnabled: return noEditor;
    case TXqvActionRule::EditorTable: return XqvTr("Place the caret in a table of the topic first.");
    default: return QString();
  }
}

// Sends each rule to its update method; None and Custom leave the action's state untouched. The
// sender must not be null, since the Always case uses it directly. With no default branch, a
// compiler can warn when a new rule is missing here.
void TmodGeneralGui::RunRule(TXqvActionRule aRule, QAction* aSender) {
  switch (aRule) {
    case TXqvActionRule::None:
    case TXqvActionRule::Custom: break;
    case TXqvActionRule::Always: aSender->setEnabled(true); break;
    case TXqvActionRule::ProjectOpen: actnProjectIsOpenUpdate(aSender); break;
    case TXqvActionRule::ProjectOpenModified: actnSaveUpdate(aSender); break;
    case TXqvActionRule::Topic: actnProjectIsOpenAndTopicSelectedUpdate(aSender); break;
    case TXqvActionRule::TopicOrProject: actnProjectIsOpenAndTopicOrProjectSelectedUpdate(aSender); break;
    case TXqvActionRule::Keyword: actnProjectIsOpenAndKeywordSelectedUpdate(aSender); break;
    case TXqvActionRule::TopicAndKeyword: actnProjectIsOpenAndTopicAndKeywordSelectedUpdate(aSender); break;
    case TXqvActionRule::TopicAndLibrary: actnProjectIsOpenAndTopicAndLibraryItemSelectedUpdate(aSender); break;
    case TXqvActionRule::LibraryNotSystem: actnProjectIsOpenAndLibraryItemSelectedNotSystemUpdate(aSender); break;
    case TXqvActionRule::Editor:
    case TXqvActionRule::Pack: actnRichViewEditIsFocusedUpdate(aSender); break;
    case TXqvActionRule::EditorTable: actnRichViewEditIsFocusedAndTableSelectedUpdate(aSender); break;
    case TXqvActionRule::HideWhenClosed: actnUpdateHideAndDisableWhenProjectIsClosed(aSender); break;
    case TXqvActionRule::DummyEnabled: rvActionDummyEnabledUpdate(aSender); break;
  }
}
