// The composition of the main program's container: every unit's
// registration procedure, called in one fixed order. Lifetimes are the
// units' own (T marks the transient ones); a unit that is not in the tree yet
// keeps its place here as a comment and is called at that place when it
// lands. No unit registers itself.
#include "Xqv.Cli.Init.h"

#include "w_Cli_StylesSelect.h"
#include "f_Cli_Page_ProjectOptions.h"
#include "f_Cli_TopicProperties.h"
#include "Xqv.Cli.Forms.Dictionaries.Install.h"
#include "Xqv.Cli.Dialog.ConvertTextToTable.h"
#include "Xqv.Cli.Dialogs.HttpServerWarning.h"
#include "Xqv.Cli.Forms.Anchors.h"
#include "Xqv.Cli.Forms.Conditions.h"
#include "Xqv.Cli.Forms.Editor.Image.h"
#include "Xqv.Cli.Forms.Editor.Objects.h"
#include "Xqv.Cli.Forms.Editor.Reference.h"
#include "Xqv.Cli.Forms.Hyperlink.Edit.h"
#include "Xqv.Cli.Forms.HttpServer.h"
#include "Xqv.Cli.Forms.Import.h"
#include "Xqv.Cli.Forms.Import.XqvProject.h"
#include "Xqv.Cli.Forms.Import.RoboHelp.h"
#include "Xqv.Cli.Forms.Server.Connection.h"
#include "Xqv.Cli.Forms.NewProject.h"
#include "Xqv.Cli.Forms.Server.Login.h"
#include "Xqv.Cli.Forms.Server.NewProject.h"
#include "Xqv.Cli.Forms.WaitStatus.EditExternalFile.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "Xqv.Cli.Frames.Panel.TableOfContents.h"
#include "Xqv.Cli.Models.LibItem.Registry.h"
#include "Xqv.Cli.Options.Build.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Options.Settings.h"
#include "Xqv.Cli.Options.Script.h"
#include "Xqv.Cli.Services.Api.Styles.h"
#include "Xqv.Cli.Services.Api.Utils.h"
#include "Xqv.Cli.Services.Application.h"
#include "Xqv.Cli.Frame.Generate.BuildActions.h"
#include "Xqv.Cli.Frame.Generate.BuildAssets.h"
#include "Xqv.Cli.Frame.Generate.CryptWordPdf.h"
#include "Xqv.Cli.Frame.Generate.LibraryOverrides.h"
#include "Xqv.Cli.Frame.Generate.StyleOverride.h"
#include "Xqv.Cli.Frame.Generate.SignWordPdf.h"
#include "Xqv.Cli.Services.BuildActions.h"
#include "Xqv.Cli.Forms.AiAssistant.h"
#include "Xqv.Cli.Dialog.AiAssistant.License.h"
#include "Xqv.Cli.Services.AIToolsRegistry.Dws.h"
#include "Xqv.Cli.Services.Components.ChatAI.h"
#include "Xqv.Cli.Services.CommandLine.h"
#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.Clipboard.Handler.h"
#include "Xqv.Cli.Services.Clipboard.Legacy.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Services.OfficeEncryptor.h"
#include "Xqv.Cli.Services.OfficeSigner.h"
#include "Xqv.Cli.Services.PdfEncryptor.h"
#include "Xqv.Cli.Services.PdfSigner.h"
#include "Xqv.Cli.Services.Components.ChatAI.Functions.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.Cli.Services.Debug.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.Generator.Cache.h"
#include "Xqv.Cli.Generators.Base.h"
#include "Xqv.Cli.Generators.Code.h"
#include "Xqv.Cli.Generators.Epub.h"
#include "Xqv.Cli.Generators.Html.h"
#include "Xqv.Cli.Generators.Chm.h"
#include "Xqv.Cli.Generators.Kindle.h"
#include "Xqv.Cli.Generators.QtHelp.h"
#include "Xqv.Cli.Generators.Markdown.h"
#include "Xqv.Cli.Generators.Word.h"
#include "Xqv.Cli.Generators.Pdf.Synopse2.h"
#include "Xqv.Cli.Forms.Options.h"
#include "Xqv.Cli.Forms.Options.ShortcutPopup.h"
#include "Xqv.Cli.Forms.Topics.Select.h"
#include "Xqv.Cli.Forms.Analyzer.Merge.h"
#include "Xqv.Cli.Forms.Analyzer.Register.h"
#include "Xqv.Cli.Frame.Analyzer.Hyperlinks.h"
#include "Xqv.Cli.Frame.Analyzer.Reports.h"
#include "Xqv.Cli.Forms.FindAndReplace.h"
#include "Xqv.Cli.Forms.AutoCompletion.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.HttpServer.h"
#include "Xqv.Cli.Services.Localization.h"
#include "Xqv.Cli.Services.Logging.h"
#include "Xqv.Cli.Services.Projects.StarterKits.h"
#include "Xqv.Cli.Forms.StarterKit.Edit.h"
#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.SecretStore.Keychain.h"
#include "Xqv.Cli.Services.Strings.h"
#include "Xqv.Cli.Services.Templates.HTML.Tags.h"
#include "Xqv.Cli.Services.UserNotification.h"
#include "Xqv.Cli.Services.YouTube.h"
#include "Xqv.Cli.Services.Components.ImageEn.h"
#include "Xqv.Cli.Services.Components.WebViewHost.h"
#include "Xqv.Cli.Forms.Editor.Equation.h"
#include "Xqv.Cli.Forms.Hint.h"
#include "Xqv.Cli.Forms.LibItems.Edit.h"
#include "Xqv.Cli.CodeEditors.Registration.h"
#include "Xqv.Cli.Services.HintManager.h"
#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.HTML.h"
#include "Xqv.Services.HTTP.Client.h"
#include "Xqv.Services.IpcPipes.h"
#include "Xqv.Services.LowLevel.h"
#include "Xqv.Services.ProcessExecution.h"
#include "Xqv.Services.ResourceLocking.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Services.Xml.h"
#include "f_Cli_Page.Welcome.h"
#include "Xqv.Cli.Frame.Page.TopicEditor.h"
#include "Xqv.Cli.Forms.Editor.Content.h"
#include "w_Cli_Main.Backstage.h"
#include "m_Cli_General.RVActions.h"
#include "Xqv.Cli.Frame.Panel.Keywords.h"
#include "Xqv.Cli.Frame.Panel.LibraryItems.h"
#include "Xqv.Cli.Forms.LibItems.Select.h"
#include "w_Cli_LibraryImport.h"
#include "Xqv.Cli.Forms.Generate.h"
#include "Xqv.Cli.Frame.LibItems.RawCodeEditor.h"
#include "Xqv.Cli.Forms.Export.Topic.h"
#include "Xqv.Cli.Forms.Translation.Editor.h"


void TXqvCliInit::BuildDiContainer() {
  xqv::di::Container& c = xqv::di::GlobalContainer();

  // 1. Option holders.
  RegisterOptionsBuild(c);
  RegisterOptionsGlobal(c);
  RegisterOptionsSettings(c);
  RegisterOptionsScript(c);

  // 2. Library item models, all T, each also entering its kind in the
  // item-kind registry: BarCode, Counter, Document, DynamicContent, Equation,
  // Folder, RawCode, ImageMap, Movie, Picture, Snippet, Variable.
  XqvRegisterLibraryItemModels(c);

  // 3. Shared services.
  RegisterServiceCancellationToken(c);  // T
  RegisterServiceClipboard(c);
  RegisterServiceDebugLogging(c, TXqvLogIdentity::Client);
  RegisterServiceFileLocking(c);
  RegisterServiceFiles(c);
  // XqvSQLiteProject (T)
  RegisterServiceHTML(c);
  RegisterServiceHTTPClient(c);  // T
  RegisterServiceIpcPipes(c);    // IPC.Pipes.Client (T), IPC.Pipes.Server (T)
  RegisterServiceLowLevel(c);
  RegisterServiceProcessExecution(c);  // T
  RegisterServiceResourceLocking(c);
  RegisterServiceSettings(c);
  RegisterServiceXml(c);  // Xml

  // 4. Client services.
  RegisterServiceAiToolsRegistry(c);  // AIToolsRegistry.Dws
  RegisterServiceApiStyles(c);
  RegisterServiceApiUtils(c);
  RegisterServiceApplication(c);
  // BuildActions, BuildActions.FtpUpload (T), BuildActions.HttpRequest (T),
  // BuildActions.RunProgram (T), BuildActions.RunScript (T),
  // BuildActions.ShowMessage (T), Components.SecureBlackBox.FtpsClient (T),
  // Components.SecureBlackBox.SftpClient (T)
  RegisterServiceBuildActions(c);
  RegisterServiceClipboardHandler(c);  // Clipboard.Handler
  RegisterServiceClipboardLegacy(c);   // Clipboard.Legacy
  RegisterServiceCommandLine(c);
  RegisterServiceDevExpress(c);  // Components.DevExpress
  // Components.ImageEn,
  RegisterServiceChatAI(c);  // Components.ChatAI (T)
  RegisterServiceGenAIFunctions(c);  // Components.ChatAI.Functions
  RegisterServiceRichView(c);  // Components.RichView
  RegisterServiceRichViewDevExpressPopupMenu(c);  // Components.RichView.DevExpressPopupMenu (T)
  RegisterRVAStyleTemplatesDialog(c);  // the editing actions' style templates dialog
  RegisterServiceRichViewXml(c);  // Components.RichView.Xml
  RegisterServiceOfficeEncryptor(c);  // T
  RegisterServiceOfficeSigner(c);     // T
  RegisterServicePdfEncryptor(c);     // T
  RegisterServicePdfSigner(c);        // T
  RegisterServiceSymmetricCrypto(c);  // Components.mORMot.SymmetricCrypto
  // Components.SynEdit, Components.WebViewHost
  RegisterServiceConsole(c);
  RegisterServiceDebug(c);
  RegisterServiceEvents(c);
  RegisterServiceGeneratorCache(c);  // Generator.Cache (T)
  // The generator classes by build kind (the template catalogue asks them
  // for their build variables when it first reads the templates).
  RegisterGeneratorCode();
  RegisterGeneratorHtml();
  RegisterGeneratorChm();
  RegisterGeneratorQtHelp();
  RegisterGeneratorMarkdown();
  RegisterGeneratorWord();
  RegisterGeneratorEPub();
  RegisterGeneratorKindle();
  RegisterGeneratorPdf();
  RegisterServiceGraphics(c);
  RegisterServiceImageEn(c);  // Components.ImageEn
  RegisterServiceWebViewHost(c);  // Components.WebViewHost
  RegisterServiceHintManager(c);  // HintManager
  RegisterServiceHttpServer(c);  // T
  RegisterServiceLocalization(c);
  RegisterServiceLogging(c);
  RegisterServiceProjectsStarterKits(c);  // Projects.StarterKits (T)
  RegisterServiceScripterDws(c);              // T
  RegisterServiceScripterDwsRegistration(c);  // T
  RegisterServiceSecretStore(c);
  RegisterServiceStrings(c);
  RegisterCodeEditors(c);  // Components.SynEdit, SyntaxHighlighter and the code-editor windows
  RegisterServiceTemplatesHtmlTags(c);  // T
  RegisterServiceUserNotification(c);
  RegisterServiceUtils(c);
  // HTMLEncode asks the running generator for its output encoding.
  SetRunningGenerationProbe([]() -> std::optional<TXqvRunningGenerationEncoding> {
    const auto running = TXqvGeneratorBase::RunningEncoding();
    if (!running) return std::nullopt;
    return TXqvRunningGenerationEncoding{running->ForceOutputEncoding, running->ProjectCharset};
  });
  RegisterServiceYouTube(c);

  // 5. Windows: AiAssistant, Analyzer.Merge, Analyzer.Project,
  // Analyzer.Topic, Anchors, AutoCompletion, Components.SynEdit.FindReplace,
  // Conditions (T),
  RegisterFormAnalyzerMerge(c);
  RegisterAnalyzerWindows(c);  // Analyzer.Project, Analyzer.Topic, Analyzer.GenerationMatrix (T)
  RegisterFormAiAssistant(c);
  RegisterFormAnchors(c);
  RegisterFormConditions(c);  // T
  RegisterFormDictionariesInstall(c);
  RegisterFormHint(c);
  // Editor.Content, Editor.Equation,
  RegisterFormEditorContent(c);
  // Editor.Image, Editor.ImageMap, Editor.Reference, Editor.Script,
  RegisterFormEditorReference(c);
  RegisterFormEditorEquation(c);  // Editor.Equation
  RegisterFormsEditorObjects(c);  // Editor.Barcode (T), Editor.ImageMap
  RegisterFormEditorImage(c);  // Editor.Image
  RegisterFormLibItemEdit(c);
  // Export.Topic (T), FindAndReplace, Generate, Hint, HttpServer (T),
  RegisterFormExportTopic(c);  // T
  RegisterFormGenerate(c);
  RegisterFormManageBuildTags(c);  // T
  RegisterFormFindAndReplace(c);
  RegisterFormAutoCompletion(c);
  RegisterFormHttpServer(c);  // T
  // Hyperlink.Edit, Import (T), Import.XqvProject (T), Import.RoboHelp (T),
  RegisterFormHyperlinkEdit(c);
  RegisterFormImport(c);  // T, with the CHM importer factory
  RegisterFormImportXqvProject(c);  // T, with the direct project file reader
  RegisterFormImportRoboHelpProject(c);  // T
  // LibItems.Edit, LibItems.Select, NewProject,
  RegisterFormLibItemSelect(c);
  RegisterFormLibraryImport(c);  // T
  RegisterFormOptions(c);
  RegisterFormOptionsShortcutPopup(c);
  RegisterFormStylesSelect(c);
  RegisterFormServerConnection(c);
  RegisterFormNewProject(c);
  RegisterFormServerLogin(c);
  RegisterFormServerNewProject(c);
  // Server.Connection, Server.Login,
  // Server.NewProject, StarterKit.Edit, Styles.Select, Topics.Select,
  RegisterFormStarterKitEdit(c);
  RegisterFormTopicsSelect(c);
  // Translation.Editor,
  RegisterFormTranslationEditor(c);
  RegisterFormWaitStatus(c);
  RegisterFormWaitEditExternalFile(c);

  // 6. Frames: Analyzer.Anchors (T), Analyzer.Characters (T),
  // Analyzer.Conditions (T), Analyzer.GenerationMatrix (T),
  // Analyzer.Hyperlinks (T), Analyzer.IncomingLinks (T), Analyzer.Keywords (T),
  // Analyzer.LibraryItems (T), Analyzer.Spelling (T), Backstage.Help,
  // Backstage.Recent, Generate.BuildActions, Generate.BuildAssets,
  // Generate.CryptWordPdf, Generate.LibraryOverrides, Generate.SignWordPdf,
  // Generate.StyleOverride, LibItems.DynamicContent, LibItems.RawCodeEditor,
  // Page.ProjectOptions, Page.TopicEditor, Page.Welcome, Panel.Keywords,
  // Panel.LibraryItems, Panel.TableOfContents, Panel.TopicProperties.
  RegisterFramesLibItemsCode(c);  // LibItems.RawCodeEditor, LibItems.DynamicContent
  RegisterFrameAnalyzerHyperlinks(c);  // Analyzer.Hyperlinks (T)
  RegisterFrameAnalyzerReports(c);  // the other analyzer reports (T)
  RegisterFrameBuildActions(c);   // Generate.BuildActions
  RegisterFrameBuildAssets(c);    // Generate.BuildAssets
  RegisterFrameCryptWordPdf(c);   // Generate.CryptWordPdf
  RegisterFrameLibraryOverrides(c);  // Generate.LibraryOverrides
  RegisterFrameSignWordPdf(c);    // Generate.SignWordPdf
  RegisterFrameStyleOverride(c);  // Generate.StyleOverride
  RegisterFramePageProjectOptions(c);
  RegisterFramePanelKeywords(c);
  RegisterFramePanelLibraryItems(c);
  RegisterFramePanelTableOfContents(c);
  RegisterFramePageWelcome(c);
  RegisterFramePageTopicEditor(c);
  RegisterFramesBackstage(c);
  RegisterFrameTopicProperties(c);

  // 7. Dialogs: AiAssistant.License, ConvertTextToTable (T),
  // HttpServerWarning.
  RegisterDialogAiAssistantLicense(c);
  RegisterDialogConvertTextToTable(c);  // T
  RegisterDialogHttpServerWarning(c);

  c.Build();
}
