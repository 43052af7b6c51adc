#pragma once
// The base of the generators whose output the template's own scripts write
// (the HTML family, Markdown, code).
//
// Each generator has one script host of its own, with the script API
// registered, the generator's info bound as XqvGeneratorInfo, HTML-filter
// mode and the generator's cancellation token (Cancel also ends a running
// script). Before the cache stage the library-item folder is prepared and the
// template's hook script (hooks/hooks.pas, or the build's override) is
// compiled: its function Hook_HelpIds is asked once per topic and may publish
// another help id for it. The compile step then runs every file of the
// prepared template folder whose name holds ".pas.", in name order: the file
// index.pas.html starts writing index.html, and a script switches files by
// setting XqvGeneratorInfo.CurrentFile. Printed text goes through the output
// file pool to the output folder followed by the current file; a current file
// that would lie outside the output folder is refused (nothing written, an
// error line, the generation fails).
//
// A non-empty output folder may be cleaned first (build variable
// "CleanOutputDirectory": "Never", "Ask Before" or "Always" in the UI
// language) through the files service, into the desktop trash; a folder that
// must never go (the root, home, a top-level folder, one that is or holds the
// project or the template) is not cleaned and the not-empty warning is
// logged instead.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "Xqv.Cli.Generators.Base.h"
#include "Xqv.EventProc.h"

class IXqvCliServiceUserNotification;

// Output folders' names as listed, each with the kind the listing gave it.
using TXqvFolderListings = QHash<QString, QHash<QString, unsigned char>>;

// Whether a generation may empty aFolder: judged on the path with links
// followed and "." and ".." removed; never the root, the home folder or a
// folder holding it (the files service's delete guard), a top-level folder
// ("/usr", "/tmp"), or a folder that is or holds one of aKeptPaths.
bool XqvIsCleanableOutputFolder(const QString& aFolder, const QStringList& aKeptPaths);

// aText inside "<%" and "%>", each added only when the trimmed text does not
// already start (end) with it.
QString XqvWrapInScriptTags(const QString& aText);

class TXqvGeneratorBaseScript : public TXqvGeneratorBase, public virtual IXqvGenerator_Script {
 public:
  TXqvGeneratorBaseScript();
  ~TXqvGeneratorBaseScript() override;

  // The base's variables, then the six of every script-based generator.
  static void AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList);

  // The inherited help id, replaced by the hook script's one when it gave one
  // for aOriginalHelpId.
  QString Hook_HelpID(const QString& aTopicId, const QString& aOriginalHelpId) override;

  QString GetLibraryItemsExportPath() override { return FLibraryItemsExportPath; }
  QString GetLinkFormatAnchor() override { return FLinkFormatAnchor; }
  QString GetLinkFormatTopic() override { return FLinkFormatTopic; }

  // The link format a generator uses when neither the build nor the
  // template gives one (empty here).
  virtual QString GetDefaultLinkFormat(bool isTopicLink);
  virtual QString GetLibraryItemsExportFolder();
  // The folder the family writes its HTML into: the output folder here.
  virtual QString GetHtmlExportPath();

 protected:
  bool DoBeforeCompile() override;
  void DoCheckOutputDirectory() override;
  bool DoCompile() override;
  bool DoRunGenerationStage(const QString& aStageName, bool isAfter) override;

  // Removes the files the generation wrote and then the folders that held
  // them once empty (for generators whose script output is intermediate);
  // nothing when the build variable "KeepTemporaryFiles" is true.
  void DeleteTemporaryFiles();

  std::shared_ptr<IXqvCliServiceScripter> FSvcScripter;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  bool FIsProcessingHooks = false;
  QString FLibraryItemsExportPath;
  QString FLinkFormatAnchor;
  QString FLinkFormatTopic;
  QHash<QString, QString> FHook_HelpId_To_HelpId;

 private:
  bool PrepareLibraryItemsExportPath();
  bool DoRunHook(int aHookKind);
  void _DoRunHook_HelpId();
  bool RunTemplateScript(const QString& aPath, const QString& aName);
  void DoOnScriptPrint(const QString& aText);
  void DoOnScriptPrintParts(const QString* aParts, qsizetype aCount);
  // The file the current file's text goes to; empty (and reported once) when
  // it would lie outside the output folder.
  const QString& PrintTarget();
  // The file that text printed under aCurrentFile goes to; empty when it
  // would lie outside the output folder.
  QString OutputFileFor(const QString& aCurrentFile) const;
  void DebugLog(const QString& aTrace) const;

  TXqvGeneratorInfo* FInfoPtr = nullptr;  // the script host reads the info through it
  bool FHookFailed = false;
  QSet<QString> FRefusedFiles;
  QString FPrintFile;        // the current file the target below was judged for
  QString FPrintTarget;      // its path, or empty when refused
  bool FPrintJudged = false;
  // The names each output folder held when a page was first printed into it,
  // with their kinds.
  mutable TXqvFolderListings FFolderNames;
  // Most pages lie right in the output folder: the folder, clean, for the
  // output path it was cleaned from, and its listing once it is taken.
  mutable QString FRootOf;
  mutable QString FRoot;
  mutable std::optional<QHash<QString, unsigned char>> FRootNames;
  std::optional<TXqvEventSubscription<TXqvEvent<const QString&>>> FPrintSubscription;
};
