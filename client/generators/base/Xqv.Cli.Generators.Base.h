#pragma once
// The common ancestor of every output generator and its fixed generation
// pipeline.
//
// A driver (the generate window, the console build, a quick-generate
// action) looks the class up by build kind (GetGeneratorClassFromBuildKind),
// creates one generator through the class reference and owns it
// (std::unique_ptr); it sets OnLog, the output file, the template folder and
// the build, calls Compile once, reads LastResult and the generator info and
// frees the generator. Interface pointers handed out never own it.
//
// Compile suspends the data-aware controls, publishes the generator as
// CurrentGenerator, resolves and prepares the template (one level of
// inheritance merged into a work folder of the session temporary folder,
// the template's assets copied) and the output file, builds the
// generated-topic cache, runs the pre-build actions, the three format steps
// (DoBeforeCompile, DoCompile, DoAfterCompile) and the post-build actions,
// records the output file in the project ("LastGenerated_" + kind), cleans
// up and restores every project change the run made (library items,
// library overrides, project settings, date formats, current topic, live
// spelling), and exports the build's assets. Three stages give the format
// branches hooks (DoRunGenerationStage). Cancellation is cooperative: every
// log line, pooled write, build-action step and format step checks the
// generator's token, which raises once ("Operation canceled"); Compile()
// turns it into the log line "Generation has been canceled" and false.
//
// Output files go through a pool keyed by path without letter case, written
// in UTF-8 (with a byte-order mark when the template asks) or in the
// project's ANSI code page (ForceOutputEncoding). A file that cannot be
// opened or written is reported by path and makes the generation fail.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Xqv.Cli.Generators.Running.h"
#include "Xqv.Types.Rtti.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_Projects.h"

class IXqvCliOptionsSettings;
class IXqvCliServiceBuildActions;
class IXqvCliServiceRichView;
class IXqvCliServiceRichViewXml;
class IXqvCliServiceScripter;
class IXqvCliServiceStrings;
class IXqvServiceCancellationToken;
class IXqvServiceDebugLogging;
class IXqvServiceFiles;
class IXqvServiceSettings;
class QFile;
class TCustomRichView;
class TXqvGeneratorBase;

// What the utility service's HTML encoder asks of the running generation.
struct TXqvGeneratorRunningEncoding {
  bool ForceOutputEncoding = false;
  int ProjectCharset = 0;
};

// The stage names handed to DoRunGenerationStage.
inline constexpr const char* cXqvGenerationStageInit = "GenerationStage_Base_InitGeneration";
inline constexpr const char* cXqvGenerationStageBuildCache = "GenerationStage_Base_BuildCache";
inline constexpr const char* cXqvGenerationStageFinalize = "GenerationStage_Base_FinalizeGeneration";

// The driver's log handler (TOnGeneratorLogEvent) receives the generator as
// its sender, one line, its type and the indent level.
class TXqvGeneratorBase : public TXqvGeneratorAbstract, public TXqvObject {
 public:
  // Resolves the services (the cache, the cancellation token and the
  // built-in scripter are the generator's own) and prepares the built-in
  // scripter (script API, generator info, HTML filter, print buffer).
  TXqvGeneratorBase();
  ~TXqvGeneratorBase() override;

  static QString ClassKind() { return {}; }
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) { (void)aVariableList; }
  QString Kind() const override { return ClassKind(); }

  // --- What drivers call
  void Cancel() override;
  // Compile(FileName, TemplatePath); a cancellation ends as the log line
  // "Generation has been canceled" and false; other failures are raised.
  bool Compile() override;
  // The pipeline.
  bool Compile(const QString& aFileName, const QString& aTemplatePath) override;
  QString GetFileName() const override { return FFileName; }
  // A relative name is put behind the project file's folder (logged); the
  // output path becomes its folder with a trailing "/".
  void SetFileName(const QString& Value) override;
  QString TemplatePath() const { return FTemplatePath; }
  // Stored with a trailing "/".
  void SetTemplatePath(const QString& Value);
  QString OutputPath() const { return FOutputPath; }
  bool LastResult() const { return FLastResult; }
  const TXqvGeneratedCounterList& GeneratedCounterList() const { return FGeneratedCounterList; }
  TOnGeneratorLogEvent OnLog;

  // --- The log
  // The line (counted), then the cancellation check.
  void Log(const QString& aLogLines, TXqvGeneratorLogType aLogType) override;
  // Compile and run-time messages of a script, one line each.
  void LogScriptMessages(const TXqvScriptMessageList& aMessages);
  // The summary line of a compilation, then its messages.
  void LogScriptCompileResult(bool aSucceeded, const TXqvScriptMessageList& aMessages);

  // --- What the format branches, writers and scripts call
  // Appends text to an output file through the pool.
  virtual void WriteToFile(const QString& aFileName, const QString& aText);
  // Appends texts in order, as one WriteToFile each would (the file is
  // looked up once).
  void WriteToFile(const QString& aFileName, const QString* aTexts, qsizetype aCount);
  // Caption, -1 and "_topic_" + help id of a topic the build generates.
  bool GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage, QString& aBookmarkName) override;
  // Cancellation check, then the progress line.
  void DoOnRvProgress(TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone) override;
  // Compiles and runs a dynamic-content script (an HTML-filtered page) with
  // the built-in scripter and answers what it printed.
  QString RunBuiltInScript(const QString& aScript, const QString& aName) override;
  // Loads the build's enabled style overrides into the editor's style
  // templates of the same names.
  void DoOverrideStyles(TCustomRichView* anEditor, bool doLogVolatile);
  // Numbers the counter items of an assembled document per counter library
  // item, in document order across the topics. With aContinue the document
  // is the next part of one assembled in parts: its numbers follow those of
  // the parts before. aBuiltInOnly: ranges [first, end) of the document's
  // own items, in rising order, that hold built-in items only (and so no
  // counter, topic beginner or separator): the walk passes over them.
  void DoUpdateCounters(TCustomRichView* anEditor, bool aContinue = false,
                        const std::vector<std::pair<int, int>>* aBuiltInOnly = nullptr);

  // The running generator's output encoding, or nothing when no generator
  // of this family runs (the utility service's probe asks it).
  static std::optional<TXqvGeneratorRunningEncoding> RunningEncoding();

 protected:
  // The format steps: false reports failure; raise only for real errors.
  // An override of DoBeforeCompile calls this one before it writes output or
  // reads project data; an override of DoAfterCompile that reads the files
  // written during the run calls this one first (it closes them).
  virtual bool DoBeforeCompile();
  virtual bool DoCompile();
  virtual bool DoAfterCompile();
  virtual void DoCheckOutputDirectory() {}
  // Called before (isAfter false) and after each stage; false from the
  // before call skips the stage's body and its after call. An override
  // hands stage names it does not handle to this one.
  virtual bool DoRunGenerationStage(const QString& aStageName, bool isAfter);
  // 0: the pre-build actions, 1: the post-build actions.
  virtual bool DoRunBuildActions(int aWhen);

  // The counted line to OnLog, without the cancellation check.
  void DoLog(const QString& aLogLines, TXqvGeneratorLogType aLogType);
  void WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType aLogType) override;
  // Raises EOperationCancelled once after Cancel.
  void CheckCancellation();
  // Whether an output file could not be written (once what was handed to
  // the pool's writer is written).
  bool HasPendingWriteErrors();
  // What the pool has been handed is on disk and no file of it is left
  // open: a script is about to read or write a file by itself.
  void FinishPendingOutput() override;
  // Starts making, empty, the files the build expects to print (aPaths,
  // called on another thread, names them as the pool will be given them),
  // while it still does other work. Files made so and not printed are
  // deleted when the pool is closed or a script turns to the files itself.
  void MakeFilesAhead(std::function<QStringList()> aPaths);

  std::shared_ptr<IXqvCliOptionsSettings> FOptionsSettings;
  std::shared_ptr<IXqvCliServiceBuildActions> FSvcBuildsActions;
  std::shared_ptr<IXqvCliServiceScripter> FSvcBuiltInScripter;
  std::shared_ptr<IXqvServiceFiles> FSvcFiles;
  std::shared_ptr<IXqvCliServiceRichView> FSvcRichView;
  std::shared_ptr<IXqvCliServiceRichViewXml> FSvcRichViewXml;
  std::shared_ptr<IXqvServiceSettings> FSvcSettings;
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  std::shared_ptr<IXqvServiceCancellationToken> FCancellationToken;
  QString FBuildInScripterOutput;
  QString FTemplatePath;
  TXqvBuildStyleInfoArray FOverridenStyles;
  bool FOverridenStyles_SomeAreEnabled = false;

 private:
  struct TPooledFile;
  class TOutputWriter;
  class TFilesAhead;
  void EndFilesAhead();
  bool RunStage(const std::function<bool()>& aStage, const QString& aStageName);
  void ResolveTemplateAndOutput(const QString& aFileName, const QString& aTemplatePath);
  bool PrepareOutputAndTemplate();
  bool TemplateUpdateWithInheritance();
  bool TemplateCopyAssets();
  void LoadOverridenStyles();
  void UseFirstGeneratedTopicAsDefault();
  void DoOverrideLibrarItems();
  void DoOverrideProjectSettings();
  void RecordLastGenerated();
  void CloseFilePool();
  void WritePooled(const QString& aText);
  void HandOverPrinted();
  void _CleanUp();
  void _CleanUpFilePool();
  void _CleanUpLibraryItems();
  bool DoExportBuildAssets();
  void ExportBuildAsset(const TXqvBuildAssetInfo& anAsset);
  void DebugLogException(const QString& aTrace) const;
  void DebugLogError(const QString& aText) const;
  QString CurrentBuildId() const;

  TXqvGeneratorInfo* FGeneratorInfoPtr = nullptr;  // the scripter reads the info through it
  std::optional<int> FEncodingCodePage;            // the pool's ANSI code page
  int FEncodingCharset = 0;
  std::optional<QHash<QString, std::shared_ptr<TPooledFile>>> FFilePool;
  qsizetype FExpectedFiles = 0;  // files a build of this project is likely to write
  std::shared_ptr<TPooledFile> FOpenPooled;  // the file being printed into FPrinted
  QByteArray FPrinted;                       // its bytes not yet handed to the writer (a code page's)
  QList<QString> FPrintedTexts;              // or its texts, to be written as UTF-8
  qsizetype FPrintedUnits = 0;               // their length
  qsizetype FPrintedPieces = 32;             // room for the texts of the next file: as many as the last one's
  bool FPrintedBom = false;                  // a new file gets the byte order mark
  std::unique_ptr<TFilesAhead> FFilesAhead;  // files being made before they are printed (outlives the writer)
  std::unique_ptr<TOutputWriter> FWriter;    // while the pool has been written to
  QSet<QString> FMadeFolders;                // output folders made or found in this build
  QStringList FErrorFilePool;  // sorted, letter case ignored, no duplicates
  // The generated files list's names, case folded, so that a write does not
  // scan the whole list; kept in step with the list by IsListedFile.
  struct TListedIndex {
    QSet<QString> Keys;
    QString Last;               // the list's last entry when it was indexed
    QString Asked, AskedKey;    // the name looked up last
    const QString* Data = nullptr;
    qsizetype Count = 0;
  } FListedIndex;
  // aKey: the name as the pool folds it.
  bool IsListedFile(const QStringList& aList, const QString& aFileName, const QString& aKey);
  std::optional<QStringList> FInitialLibItems;
  std::optional<TXqvProjectDateTimeFormat> FInitialProjectDateTimeFormat;
  std::optional<TXqvProjectSettings> FInitialProjectSettings;
  QStringList FInitialNullProjectFields;  // project fields that were null
  QStringList FInitialAbsentFormatKeys;   // date format keys the project did not store
  std::optional<QString> FInitialTopic;
  bool FLastResult = false;
  std::optional<TXqvEventSubscription<TXqvEvent<const QString&>>> FPrintSubscription;
  // The last number of each counter and the topic the numbering is in, kept
  // for the next part of a document assembled in parts.
  QHash<QString, int> FCounterLastNumbers;
  QString FCounterTopic;
};
