#pragma once
// The windows and services of the other subsystems that the main window and
// the general module open or call: the topic editor page and the editor
// dialogs, the generate window and the build tag manager, the library item
// editor and the library windows, the importers and starter kits, the
// analyzer windows and the AI assistant.
//
// Each window implements its interface beside the form interface of the UI
// foundation (IXqvForm), which carries Show, ShowModal and SetFocus; the
// interfaces here hold only the operations of their own. A caller resolves
// the interface from the container and treats a missing registration as "no
// such window yet" (the command that needs it stays disabled).
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.Ai.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Intf.h"
#include "Xqv.EventProc.h"

class QBuffer;
class QIODevice;
class QObject;
class TCustomRichView;
class TCustomRichViewEdit;
class TCustomRVData;
class TCustomRVItemInfo;
class TXqvGeneratorClass;
class TXqvProjectStarterKit;
struct TXqvOpenAiSettings;
struct TXqvRichViewTextToTableOptions;

// ---- topic editor page and editor dialogs

// The topic editor page of the main window's page area. It applies the zoom
// the bus announces; its private message posts the pending edits of its URL
// box, else of its file-path box, into the topic.
class IXqvCliFramePageTopicEditor : public virtual IXqvCliFramePage {};

// The other pages of the main window's page area, and its panel frames
// that have no operations of their own yet.
class IXqvCliFramePageWelcome : public virtual IXqvCliFramePage {};
class IXqvCliFramePageProjectOptions : public virtual IXqvCliFramePage {};
class IXqvCliFrameKeywordsPanel : public virtual IXqvFrame {};
class IXqvCliFrameTopicPropertiesPanel : public virtual IXqvFrame {};

// The code-editor settings of the "ScriptEditor" section.
class IXqvCliServiceSynEdit : public virtual IXqvCliService {
 public:
  // The default of a setting; an unknown id raises.
  virtual QVariant GetDefaultSettingValue(const QString& aSettingId) = 0;
  // Applies the skin colours and the user's settings to a code editor
  // control; any other object is only logged.
  virtual void SetupSynEdit(QObject* aSynEdit) = 0;
};

// One syntax highlighter the program offers.
struct TXqvSyntaxHighlighterClass {
  QString ClassType;     // the highlighter's own class name
  QString FriendlyName;  // shown in menus
  QString Name;          // the language name stored with highlighted code
};
using TXqvSyntaxHighlighterClassArray = QList<TXqvSyntaxHighlighterClass>;

// The syntax highlighter dialog (shown modally).
class IXqvCliFormSyntaxHighlighterEdit {
 public:
  virtual ~IXqvCliFormSyntaxHighlighterEdit() = default;
};

// The script editor.
class IXqvCliFormScriptEdit {
 public:
  virtual ~IXqvCliFormScriptEdit() = default;
  using TCheckUniqueName = std::function<bool(const QString& aName)>;
  // Modal edit of one template script; on OK both strings hold the edited
  // name and content. Answers the modal result.
  virtual int EditTemplateScript(QString& aScriptName, QString& aScriptContent,
                                 const TCheckUniqueName& CheckUniqueNameMethod) = 0;
  // Shows the editor with the file and runs it; answers the modal result.
  virtual int ShowAndRunScript(const QString& aScriptPath) = 0;
};

// The find and replace dialog of the code editors (shown modeless, searching
// the editor of the last call).
class IXqvCliFormSynEditFindReplace {
 public:
  virtual ~IXqvCliFormSynEditFindReplace() = default;
  // Anything but a code editor raises "Invalid SynEdit control parameter".
  virtual void ShowFindReplaceDialog(QObject* aSynEditControl) = 0;
};

// The find and replace window: it fills the main window's result list and
// shows the results panel.
class IXqvCliFormFindAndReplace {
 public:
  virtual ~IXqvCliFormFindAndReplace() = default;
  // Shows the window on the text page with aText (Match case ticked, in the
  // whole project or the current document) and runs Find All.
  virtual void FindAllText(const QString& aText, bool doFindProjectWide) = 0;
};

// Called at most once per show of the auto-completion popup with the entry
// the author chose (the sender is the popup).
using TXqvAutoCompletionDone = std::function<void(QObject* aSender, const TXqvAutoCompletionAction& anAction)>;

// The auto-completion popup of a rich-text editor: it offers anchors,
// topics, library items or a hyperlink and hands the choice back; the caller
// changes the document.
class IXqvCliFormAutoCompletion {
 public:
  virtual ~IXqvCliFormAutoCompletion() = default;
  virtual TXqvAutoCompletionMode GetMode() = 0;
  // A new mode changes the caption; the list stays until it is filled again.
  virtual void SetMode(TXqvAutoCompletionMode aMode) = 0;
  // Shows the popup (modeless) for anEditor with the word typed so far:
  // "#" asks for an anchor, "!" for a library item, an address for a
  // hyperlink, anything else for a topic.
  virtual void ShowAutoCompletion(QObject* anEditor, const QString& aText, const TXqvAutoCompletionDone& aDone) = 0;
};

class IXqvCliFormAnchors {
 public:
  virtual ~IXqvCliFormAnchors() = default;
  // Answers the modal result; the changes are undoable edits of the editor.
  virtual int EditAnchors(TCustomRichViewEdit* anEditor) = 0;
};

// A new dialog per resolve.
class IXqvCliFormConditions {
 public:
  virtual ~IXqvCliFormConditions() = default;
  // Edits the operation and condition of an existing marker item (of the
  // data that holds it) in place.
  virtual int EditConditionalOperation(TCustomRVItemInfo* anItem, TCustomRVData* aData) = 0;
  // Asks for a new operation and condition (both emptied first).
  virtual int InsertConditionalOperation(QString& anOperation, QString& aCondition) = 0;
};

class IXqvCliFormReferenceEditor {
 public:
  virtual ~IXqvCliFormReferenceEditor() = default;
  // Edits a topic reference item (of the data that holds it) in place;
  // answers the modal result, or mrAbort (3) without showing anything for
  // an item of another kind.
  virtual int EditReferenceItem(TCustomRVItemInfo* anItem, TCustomRVData* aData) = 0;
  // On OK inserts a new reference at the caret; answers the modal result.
  virtual int InsertNewReferenceItem(TCustomRichViewEdit* anEditor) = 0;
};

class IXqvCliFormHyperlinkEdit {
 public:
  virtual ~IXqvCliFormHyperlinkEdit() = default;
  // With isFromEditor the style chosen in the dialog comes back, otherwise
  // the style name comes back empty.
  virtual bool EditHyperlink(bool isFromEditor, bool insertNew, QString& aText, QString& aTarget,
                             QString& aStyleName) = 0;
};

// A new dialog per resolve.
class IXqvCliDialogConvertTextToTable {
 public:
  virtual ~IXqvCliDialogConvertTextToTable() = default;
  virtual bool DefineConversionOptions(TXqvRichViewTextToTableOptions& anOptions) = 0;
};

// ---- object editors

// The bar-code editor: a new window per resolve, owned and released by its
// caller. aBarcodeData is an item's bar-code settings (the model's XML, or
// the packed text of older items); on OK it becomes the payload-only XML
// and the PNG picture comes back in a new buffer (left at its end: the
// caller rewinds it); on Cancel nothing comes back and the text is kept.
class IXqvCliFormEditorBarcode {
 public:
  virtual ~IXqvCliFormEditorBarcode() = default;
  virtual std::unique_ptr<QBuffer> EditBarcodeAndGeneratePNG(QString& aBarcodeData) = 0;
};

// The image-map editor (one window for the program's life). EditImageMap
// loads the picture (when given; read from its current position, the caller
// keeps it) and the areas of an image-map text, and answers whether the
// window closed with OK; it raises, without showing the window, on text it
// cannot read. GetImageMapText gives the areas as they are now.
class IXqvCliFormImageMapEdit {
 public:
  virtual ~IXqvCliFormImageMapEdit() = default;
  virtual bool EditImageMap(QIODevice* anImage, const QString& aMapData) = 0;
  virtual QString GetImageMapText() = 0;
};

// The image editor (one window for the program's life). EditFile opens the
// picture of aSource (when it holds a byte) or else of the file
// aFinalFileName, raising "Internal Error: no source or final file to load"
// without either; on OK the edited picture, its layers merged, is written
// to aFinalFileName in the format its extension names and replaces the
// bytes of aSource, and the answer is true; otherwise both stay untouched.
class IXqvCliFormImageEdit {
 public:
  virtual ~IXqvCliFormImageEdit() = default;
  virtual bool EditFile(const QString& aFinalFileName, QBuffer* aSource) = 0;
};

// The equation editor (one window for the program's life). anEquationData is
// an equation item's settings (the model's payload XML; empty or unreadable
// text gives the defaults); on OK it becomes the new XML and the PNG of the
// rendered equation comes back in a new buffer positioned at 0; on Cancel,
// or when no picture could be made, nothing comes back and the text is kept.
class IXqvCliFormEquationEditor {
 public:
  virtual ~IXqvCliFormEquationEditor() = default;
  virtual std::unique_ptr<QBuffer> EditEquationAndGeneratePNG(QString& anEquationData) = 0;
};

// ---- generation

class IXqvCliFormGenerate {
 public:
  virtual ~IXqvCliFormGenerate() = default;
  // 0: the Generate button and the Generation tab; 1: the Output tab only.
  virtual void SetLogMode(int aLogMode) = 0;
  // Generates the project's first build of the class's kind (or a temporary
  // one), shown modally; a class that is not a generator raises.
  virtual bool QuickGenerate(const TXqvGeneratorClass* aGeneratorClass, const QString& aTemplatePath) = 0;
};

// The per-build frames of the generate window: singletons that the window
// resolves once, embeds in its settings pages and tells the selected build
// whenever the selection changes. They keep no unsaved state: every edit is
// written at once through the build API.
class IXqvCliFrameBuildActions : public virtual IXqvFrame {
 public:
  virtual void SetCurrentBuildId(const QString& aBuildId) = 0;
};
class IXqvCliFrameLibraryOverrides : public virtual IXqvFrame {
 public:
  virtual void SetCurrentBuildId(const QString& aBuildId) = 0;
};
class IXqvCliFrameStyleOverride : public virtual IXqvFrame {
 public:
  virtual void SetCurrentBuildId(const QString& aBuildId) = 0;
};
class IXqvCliFrameBuildAssets : public virtual IXqvFrame {
 public:
  virtual void SetCurrentBuildId(const QString& aBuildId) = 0;
};
class IXqvCliFrameCryptWordPdf : public virtual IXqvFrame {
 public:
  virtual void SetCurrentBuildId(const QString& aBuildId, const QString& aBuildKind) = 0;
};
class IXqvCliFrameSignWordPdf : public virtual IXqvFrame {
 public:
  virtual void SetCurrentBuild(const QString& aBuildId, const QString& aBuildKind) = 0;
};

// The build tag manager (shown modally).
class IXqvCliFormManageBuildTags {
 public:
  virtual ~IXqvCliFormManageBuildTags() = default;
};

// ---- library items and media

class IXqvCliFrameLibraryPanel : public virtual IXqvFrame {
 public:
  virtual void FocusContent() = 0;
};

// The library item editor (one instance). Each insert prepares a new item of
// its kind under aParentItem and answers the modal result.
class IXqvCliFormLibItemEdit {
 public:
  virtual ~IXqvCliFormLibItemEdit() = default;
  virtual int InsertFolder(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertBarcode(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertCounter(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertDocument(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertHtmlCode(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertPicture(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertImageMap(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertMovie(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertVariable(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertSnippet(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertEquation(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int InsertDynamicContent(const QString& aParentItem, bool isInsertedInEditor) = 0;
  virtual int EditLibraryItem(const QString& aLibraryItem) = 0;
  // A counter edited from its reference in a topic brings the reference's
  // caption and custom id, and the reference itself to change on OK.
  virtual int EditLibraryItem(const QString& aLibraryItem, const TXqvLibItemEditOptions& aOptions) {
    (void)aOptions;
    return EditLibraryItem(aLibraryItem);
  }
  // After a successful insert: the new item, and for a counter the caption
  // and custom id chosen.
  virtual QString GetLibraryItemId() = 0;
  virtual QString GetCounterCaption() = 0;
  virtual QString GetCounterId() = 0;
};

// The raw-code editor frame (one instance) that the library item editor
// embeds for raw-code items: SetContent takes the stored content (the
// structured HTML/Markdown/Text form, or a legacy text that is all HTML),
// GetContent always answers the structured form.
class IXqvCliFrameLibItemEditorRawCode : public virtual IXqvFrame {
 public:
  virtual QString GetContent() = 0;
  virtual void SetContent(const QString& aContent) = 0;
};

// The dynamic-content editor frame (one instance): the content is the code
// editor's text unchanged; SetContent also empties the build log.
class IXqvCliFrameLibItemEditorDynamicContent : public virtual IXqvFrame {
 public:
  virtual QString GetContent() = 0;
  virtual void SetContent(const QString& aContent) = 0;
};

// A new window per resolve.
class IXqvCliFormExportTopic {
 public:
  virtual ~IXqvCliFormExportTopic() = default;
  // The window on its Export or Print tab with the topic; the answer is the
  // modal result, 2 (cancel) without showing the window when the topic
  // cannot be shown.
  virtual int ExportTopic(const QString& aTopicId) = 0;
  virtual int PrintTopic(const QString& aTopicId) = 0;
};

class IXqvCliFormTranslationEditor {
 public:
  virtual ~IXqvCliFormTranslationEditor() = default;
};

// The library item picker (one instance; the window is also an IXqvForm):
// lists the items of one kind and answers the id chosen, empty after Cancel
// or without a selected row.
class IXqvCliFormLibItemSelect {
 public:
  virtual ~IXqvCliFormLibItemSelect() = default;
  virtual QString SelectLibraryItem(int anItemKind) = 0;
};

// The bulk import of files into the library (shown modally).
class IXqvCliFormLibraryImport {
 public:
  virtual ~IXqvCliFormLibraryImport() = default;
  // Shows the window for the files under aParentId; answers the modal
  // result (0 and nothing shown for an empty list).
  virtual int ShowImportForFiles(const QStringList& aFileList, const QString& aParentId) = 0;
  // After the window closed with OK: the id of the item made from each row,
  // in the order the rows were added (empty for a row not imported).
  virtual QStringList LastImportedIds() { return {}; }
};

// ---- importers and starter kits

// A new instance per resolve. The lists are the service's own.
class IXqvCliServiceProjectsStarterKits : public virtual IXqvCliService {
 public:
  using TStarterKitList = QList<std::shared_ptr<TXqvProjectStarterKit>>;
  virtual void LoadUserStarterKits() = 0;
  virtual void LoadSystemStarterKits() = 0;
  virtual const TStarterKitList& GetUserStarterKits() = 0;
  virtual const TStarterKitList& GetSystemStarterKits() = 0;
  // The kit whose id equals anId ignoring case, or null.
  virtual std::shared_ptr<TXqvProjectStarterKit> GetUserStarterKitById(const QString& anId) = 0;
  virtual std::shared_ptr<TXqvProjectStarterKit> GetSystemStarterKitById(const QString& anId) = 0;
  // The user kit whose English title equals aTitle ignoring case, or null.
  virtual std::shared_ptr<TXqvProjectStarterKit> GetUserStarterKitByTitle(const QString& aTitle) = 0;
};

// One entry of an imported compiled help file's table of contents.
struct TXqvImportedTocEntry {
  QString Caption;
  int Level = 0;
};

// The CHM importer, made for one compiled help file or help project.
class IXqvImporterChm {
 public:
  virtual ~IXqvImporterChm() = default;
  // True after the file was unpacked and parsed; false after a failure (the
  // importer keeps the reason).
  virtual bool Import() = 0;
  virtual QList<TXqvImportedTocEntry> GetTableOfContents() = 0;
};
// Makes an importer for a file; registered by the importers.
using TXqvImporterChmFactory = std::function<std::unique_ptr<IXqvImporterChm>(const QString& aFileName)>;

// A new window per resolve.
class IXqvCliFormImport {
 public:
  virtual ~IXqvCliFormImport() = default;
};

// The dialog that lists another project file's topics, library items and
// keywords for choosing (a new dialog per resolve). True only when the
// dialog closed with Import and the chosen entries were taken.
class IXqvCliFormImportXqvProject {
 public:
  virtual ~IXqvCliFormImportXqvProject() = default;
  virtual bool ImportProject(const QString& aFileName) = 0;
};

// The dialog that imports a RoboHelp project (".rhpj", ".xpj") with the
// tables of contents and options the author chooses (a new dialog per
// resolve). True when the dialog closed with Import and the import ran
// through.
class IXqvCliFormImportRoboHelpProject {
 public:
  virtual ~IXqvCliFormImportRoboHelpProject() = default;
  virtual bool ImportProject(const QString& aFileName) = 0;
};

class IXqvCliFormStarterKitEditor {
 public:
  virtual ~IXqvCliFormStarterKitEditor() = default;
};

// ---- analyzer

class IXqvCliFormAnalyzerProject {
 public:
  virtual ~IXqvCliFormAnalyzerProject() = default;
};

class IXqvCliFormAnalyzerTopic {
 public:
  virtual ~IXqvCliFormAnalyzerTopic() = default;
  // Stores the topic, shows the window and runs the analysis.
  virtual void AnalyzeTopic(const QString& aTopicId) = 0;
};

// The merge dialog (one instance). Shows the items (ids sorted, each once)
// modally; on "Merge items" the chosen one remains, the others are deleted
// and every reference to them in topics points to it. The modal result.
class IXqvCliFormAnalyzerMerge {
 public:
  virtual ~IXqvCliFormAnalyzerMerge() = default;
  virtual int MergeLibraryItems(const QStringList& anItemIds) = 0;
};

// ---- AI assistant

// A new instance per resolve, holding one conversation. Its events run on
// the UI thread: begin before a request, then either chat (once per message
// of the answer) and end, or error and end.
class IXqvCliServiceOpenAI : public virtual IXqvCliService {
 public:
  using TNotifyEvent = TXqvEvent<IXqvCliServiceOpenAI*>;
  using TChatEvent = TXqvEvent<IXqvCliServiceOpenAI*, const TXqvOpenAiChat&>;
  using TErrorEvent = TXqvEvent<IXqvCliServiceOpenAI*, const QString&>;

  // Appends a user message unless the text is blank; sends nothing.
  virtual void AddUserMessage(const QString& aText) = 0;
  // Starts a new conversation with these instructions as its system message
  // (none when blank); raises before Setup.
  virtual void ClearChatHistory(const QString& anInstructions) = 0;
  // The endpoint's model ids in its order; failures raise.
  virtual QStringList GetModels() = 0;
  virtual TNotifyEvent& OnBeginWork() = 0;
  virtual TChatEvent& OnChat() = 0;
  virtual TNotifyEvent& OnEndWork() = 0;
  virtual TErrorEvent& OnError() = 0;
  // Appends the text as a user message (unless empty) and sends the whole
  // conversation; raises before Setup or with an empty conversation.
  virtual void SendMessage(const QString& aText) = 0;
  virtual void Setup(const TXqvOpenAiSettings& aSettings) = 0;
};

// The registry of the tool functions offered to the chat model (one
// instance). Execute runs the tool whose name equals aFunctionName ignoring
// the case of ASCII letters with the model's JSON arguments and answers its
// JSON result ({"error": ...} for an unknown name); GetPayload answers the
// JSON text of the request's "tools" array, one definition per tool, every
// object's members in the order written.
class IXqvCliServiceGenAIFunctions : public virtual IXqvCliService {
 public:
  virtual QString Execute(const QString& aFunctionName, const QString& anArguments) = 0;
  virtual QByteArray GetPayload() = 0;
};

class IXqvCliFormAiAssistant {
 public:
  virtual ~IXqvCliFormAiAssistant() = default;
  // Resets the chat; a non-blank initial text becomes a selection brought
  // from an editor; then shows the window modeless and on top.
  virtual void ShowAssistant(const QString& anInitialMarkdownContent) = 0;
};

// ---- topic chooser, built-in web server and remote server connection

// TXqvSelectTopicReturnValue (shared types) is empty when the author
// cancelled or no topic was focused.
class IXqvCliFormTopicsSelect {
 public:
  virtual ~IXqvCliFormTopicsSelect() = default;
  // Shows the chooser modally with aInitialTopicId focused when found.
  virtual TXqvSelectTopicReturnValue SelectTopic(const QString& aInitialTopicId) = 0;
};

class IXqvCliFormHttpServer {
 public:
  virtual ~IXqvCliFormHttpServer() = default;
  // Shows the window modally with the most recent path and the port setting.
  virtual void LaunchServer() = 0;
  // Shows the window modally with these values (the port setting when aPort
  // is negative) and starts serving as soon as it is shown.
  virtual void LaunchServer(const QString& aFileOrDirectory, int aPort, bool doLaunchWebBrowser) = 0;
};

// The warning before a generated local HTML file is opened directly, shown
// modally (IXqvForm::ShowModal): the yes result (6) means "serve the file".
class IXqvCliDialogHttpServerWarning : public virtual IXqvForm {
 public:
  ~IXqvCliDialogHttpServerWarning() override = default;
};

// The new project window, shown modally (IXqvForm::ShowModal): OK creates a
// project with the title, language and outline, Ignore one with the title
// and language only, anything else nothing.
class IXqvCliFormNewProject {
 public:
  virtual ~IXqvCliFormNewProject() = default;
  // The locale id of the chosen language.
  virtual int GetLanguageCode() = 0;
  // The title as typed.
  virtual QString GetTitle() = 0;
  // The outline, one topic a line after one TAB per level.
  virtual QStringList GetToc() = 0;
};

// Shown modally (IXqvForm::ShowModal); it rebinds the services to the TCP
// channel and logs in.
class IXqvCliFormServerConnection {
 public:
  virtual ~IXqvCliFormServerConnection() = default;
};
