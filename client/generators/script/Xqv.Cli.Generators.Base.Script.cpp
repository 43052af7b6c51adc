#include "Xqv.Cli.Generators.Base.Script.h"

#include <QDir>
#include <QScopeGuard>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Templates.Files.h"
#include "Xqv.Di.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.IniDocument.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"
#include "u_Cli_HtmlBasedTemplates.h"

namespace {

using LT = TXqvGeneratorLogType;

QString WithSlash(const QString& aPath) {
  if (aPath.isEmpty() || aPath.endsWith(QLatin1Char('/'))) return aPath;
  return aPath + QLatin1Char('/');
}

// aPath itself when it exists, else its nearest existing folder, resolved;
// empty when nothing on the way resolves (a dangling link).
QString ResolvedExisting(const QString& aPath) {
  QString p = QDir::cleanPath(aPath);
  for (;;) {
    const QFileInfo fi(p);
    if (fi.exists() || fi.isSymLink()) return fi.canonicalFilePath();
    const QString up = fi.absolutePath();
    if (up == p) return {};
    p = up;
  }
}

// The names in a folder that its listing does not give as plain files, each
// with the kind it gives (DT_LNK, DT_DIR, ..., DT_UNKNOWN where the file
// system does not tell): a name not among them was a plain file or was not
// there, which is the same to the walk below, and a folder of an earlier
// build's pages holds little else. None when it cannot be read or does not
// exist.
QHash<QString, unsigned char> FolderNames(const QString& aFolder) {
  QHash<QString, unsigned char> names;
  if (DIR* dir = ::opendir(QFile::encodeName(aFolder).constData())) {
    while (const dirent* e = ::readdir(dir))
      if (e->d_type != DT_REG && std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.insert(QFile::decodeName(e->d_name), e->d_type);
    ::closedir(dir);
  }
  return names;
}

// Whether the part of aTarget below aRoot (aTarget lies lexically inside it,
// clean) is free of links: every part that exists is a real folder or file,
// and what does not exist yet ends the walk. Then aTarget resolves inside
// aRoot whatever aRoot itself resolves to, and nothing needs resolving. False
// also when a part cannot be looked at (the full resolution then judges).
// aNames: the names other than plain files each folder held when a page was
// first printed into it; a page whose name was not there then is no link
// (nothing but the build's own real files is made there since), and is not
// looked up: a look-up of a name that does not exist waits on the pool's
// writer making the pages beside it. A name that was a plain file then is
// not looked up either: a build made again into its old site would look up
// every page.
bool HasNoLinkBelow(const QString& aRoot, const QString& aTarget, TXqvFolderListings& aNames) {
  struct stat st {};
  // The output folder is looked at once per build, when its names are listed.
  if (!aNames.contains(aRoot)) {
    if (::stat(QFile::encodeName(aRoot).constData(), &st) != 0) return false;
    aNames.insert(aRoot, FolderNames(aRoot));
  }
  qsizetype from = aRoot.size() + (aRoot.endsWith(QLatin1Char('/')) ? 0 : 1);
  while (from <= aTarget.size()) {
    qsizetype slash = aTarget.indexOf(QLatin1Char('/'), from);
    if (slash < 0) {
      slash = aTarget.size();
      const QString folder = aTarget.left(from - 1);
      auto known = aNames.constFind(folder);
      if (known == aNames.constEnd()) known = aNames.insert(folder, FolderNames(folder));
      if (known->isEmpty()) return true;
      const auto listed = known->constFind(aTarget.mid(from));
      if (listed == known->constEnd()) return true;
    }
    if (::lstat(QFile::encodeName(aTarget.left(slash)).constData(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return false;
    from = slash + 1;
  }
  return true;
}

// A name that cleaning leaves as it is when put below a folder: no folder
// separator (a backslash counts as one) and neither "." nor "..".
bool IsPlainName(const QString& aName) {
  const qsizetype n = aName.size();
  if (n == 0 || (n <= 2 && aName.front() == QLatin1Char('.') && aName.back() == QLatin1Char('.'))) return false;
  for (const QChar c : aName)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\')) return false;
  return true;
}

bool IsSameOrInside(const QString& aPath, const QString& aFolder) {
  if (aPath == aFolder) return true;
  return aPath.startsWith(WithSlash(aFolder));
}

TXqvTemplateVariableInfo Variable(const char* anId, const char* aKind, const QString& aDefault, const QString& aValues,
                                  const char* aCaption, const char* aDescription) {
  TXqvTemplateVariableInfo v;
  v.id = QLatin1String(anId);
  v.kind = QLatin1String(aKind);
  v.default_ = aDefault;
  v.values = aValues;
  v.name = XqvTr(aCaption);
  v.description = XqvTr(aDescription);
  return v;
}

QString NotEmptyWarning() {
  return XqvTr("Output directory is not empty: this can cause files to be overwritten and generation problems.");
}

}  // namespace

// --- Free helpers -------------------------------------------------------------

bool XqvIsCleanableOutputFolder(const QString& aFolder, const QStringList& aKeptPaths) {
  const QString resolved = QFileInfo(QDir::cleanPath(aFolder)).canonicalFilePath();
  if (resolved.isEmpty() || !XqvIsDeletablePath(resolved, true)) return false;
  // "/usr", "/tmp", "/home": nothing the program writes lives right below the root.
  if (resolved.count(QLatin1Char('/')) <= 1) return false;
  for (const QString& kept : aKeptPaths) {
    if (kept.trimmed().isEmpty()) continue;
    QString k = ResolvedExisting(kept);
    if (k.isEmpty()) k = QDir::cleanPath(QFileInfo(kept).absoluteFilePath());
    if (IsSameOrInside(k, resolved)) return false;
  }
  return true;
}

QString XqvWrapInScriptTags(const QString& aText) {
  const QString trimmed = aText.trimmed();
  QString r = aText;
  if (!trimmed.startsWith(QLatin1String("<%"))) r.prepend(QLatin1String("<%"));
  if (!trimmed.endsWith(QLatin1String("%>"))) r.append(QLatin1String("%>"));
  return r;
}

// --- Creation -------------------------------------------------------------------

TXqvGeneratorBaseScript::TXqvGeneratorBaseScript() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FSvcUserNotification = c.TryResolve<IXqvCliServiceUserNotification>();
  FSvcScripter = c.Resolve<IXqvCliServiceScripter>();
  FIsProcessingHooks = false;
  FInfoPtr = GetGeneratorInfo();
  FSvcScripter->RegisterAll();
  FSvcScripter->SetVariableAddress_GeneratorInfo(&FInfoPtr);
  FSvcScripter->SetUseHtmlFilter(true);
  FSvcScripter->SetCancellationToken(FCancellationToken);
  FPrintSubscription.emplace(FSvcScripter->OnPrint(), [this](const QString& aText) { DoOnScriptPrint(aText); });
}

TXqvGeneratorBaseScript::~TXqvGeneratorBaseScript() { FPrintSubscription.reset(); }

void TXqvGeneratorBaseScript::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBase::AddCustomVariables(aVariableList);
  const QString never = XqvTr("Never");
  const QString values = QStringList{never, XqvTr("Ask Before"), XqvTr("Always")}.join(QLatin1Char('|'));
  aVariableList.push_back(Variable("CleanOutputDirectory", "enum", never, values, "Clean output directory",
                                   "Optionally clean the output directory before generation starts. WARNING: deletes "
                                   "any file and folder in that directory."));
  aVariableList.push_back(Variable("LibOutputSubDirectory", "string", QStringLiteral("lib"), QString(),
                                   "Library item directory",
                                   "Define the sub-directory where library items are generated."));
  aVariableList.push_back(Variable("OverriddenHookScript", "memo", QString(), QString(), "Override: Hook script",
                                   "Override the template's hook script to alter the generation process to fine-tune "
                                   "it for specific requirements."));
  aVariableList.push_back(Variable("OverriddenLinkFormatTopics", "string", QString(), QString(),
                                   "Override: Link format to topics",
                                   "Override the template's link format to topics. Available variables include "
                                   "%topicid%, %helpid% and %anchorname%."));
  aVariableList.push_back(Variable("OverriddenLinkFormatAnchors", "string", QString(), QString(),
                                   "Override: Link format to anchors",
                                   "Override the template's link format to anchors. Available variables include "
                                   "%topicid%, %helpid% and %anchorname%."));
  aVariableList.push_back(Variable("OverriddenTopicFileExtension", "string", QString(), QString(),
                                   "Override: Topic file extension",
                                   "Override the template's topic file extension. Templates usually use this to "
                                   "generate individual topic filenames."));
}

void TXqvGeneratorBaseScript::DebugLog(const QString& aTrace) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
}

// --- Simple reads ------------------------------------------------------------------

QString TXqvGeneratorBaseScript::Hook_HelpID(const QString& aTopicId, const QString& aOriginalHelpId) {
  const QString inherited = TXqvGeneratorBase::Hook_HelpID(aTopicId, aOriginalHelpId);
  const auto it = FHook_HelpId_To_HelpId.constFind(aOriginalHelpId);
  return it != FHook_HelpId_To_HelpId.constEnd() ? *it : inherited;
}

QString TXqvGeneratorBaseScript::GetDefaultLinkFormat(bool isTopicLink) {
  (void)isTopicLink;
  return {};
}

QString TXqvGeneratorBaseScript::GetLibraryItemsExportFolder() { return FLibraryItemsExportPath; }

QString TXqvGeneratorBaseScript::GetHtmlExportPath() { return FOutputPath; }

// --- Stages, library folder and hook script -------------------------------------

bool TXqvGeneratorBaseScript::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  if (aStageName == QLatin1String(cXqvGenerationStageFinalize) && isAfter) FLibraryItemsExportPath.clear();
  if (!TXqvGeneratorBase::DoRunGenerationStage(aStageName, isAfter)) return false;
  if (aStageName == QLatin1String(cXqvGenerationStageInit) && !isAfter) {
    FIsProcessingHooks = false;
    FHookFailed = false;
    FRefusedFiles.clear();
    FFolderNames.clear();
    FRootOf.clear();
    FRootNames.reset();
    FPrintJudged = false;
    return true;
  }
  if (aStageName == QLatin1String(cXqvGenerationStageBuildCache) && !isAfter) {
    const bool prepared = PrepareLibraryItemsExportPath();
    const bool hooked = DoRunHook(0);
    if (!hooked) FHookFailed = true;
    return prepared && hooked;
  }
  return true;
}

bool TXqvGeneratorBaseScript::PrepareLibraryItemsExportPath() {
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  QString sub = info.GetCustomSettingValue(QStringLiteral("LibOutputSubDirectory")).toString();
  const auto strip = [](QChar ch) {
    return ch == QLatin1Char(' ') || ch == QLatin1Char('.') || ch == QLatin1Char('/') || ch == QLatin1Char('\\');
  };
  while (!sub.isEmpty() && strip(sub.front())) sub.remove(0, 1);
  while (!sub.isEmpty() && strip(sub.back())) sub.chop(1);
  sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!sub.isEmpty()) sub += QLatin1Char('/');
  info.SetOutputDirLib(sub);
  FLibraryItemsExportPath = WithSlash(GetHtmlExportPath() + sub);
  return true;
}

bool TXqvGeneratorBaseScript::DoRunHook(int aHookKind) {
  FIsProcessingHooks = true;
  Log(XqvTr("Processing hooks script") + QStringLiteral("..."), LT::ltInfo);
  LogIndent(true);
  struct TDone {
    TXqvGeneratorBaseScript& G;
    ~TDone() {
      G.LogIndent(false);
      G.FIsProcessingHooks = false;
    }
  } done{*this};
  if (aHookKind != 0) throw Exception(XqvTr("Unknown script hook kind"));

  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  QString text = info.GetCustomSettingValue(QStringLiteral("OverriddenHookScript")).toString();
  QString name;
  const QString hookFile = FTemplatePath + QStringLiteral("hooks/hooks.pas");
  if (!text.isEmpty()) {
    Log(XqvTr("Using hook override"), LT::ltInfo);
    name = XqvTr("Override: Hook script");
  } else if (QFileInfo(hookFile).isFile()) {
    text = XqvTemplateReadTextFile(hookFile);
    Log(XqvTr("Using hook file from template"), LT::ltInfo);
    name = QStringLiteral("hooks.pas");
  } else {
    Log(XqvTr("Hooks script and overrides not found for this template"), LT::ltText);
    return true;
  }
  text = XqvWrapInScriptTags(text);
  info.SetCurrentFile(name);
  info.BOMOutput = false;
  info.ForceOutputEncoding = false;
  Log(XqvTr("Reading") + QLatin1Char(' ') + XqvTr("hook scripts"), LT::ltVolatile);
  FSvcScripter->LoadFromString(text, name);
  Log(XqvTr("Building") + QLatin1Char(' ') + XqvTr("hook scripts"), LT::ltVolatile);
  const bool ok = FSvcScripter->CompileScript(true);
  LogScriptCompileResult(ok, FSvcScripter->GetMessagesCompile());
  if (ok) _DoRunHook_HelpId();
  return ok;
}

void TXqvGeneratorBaseScript::_DoRunHook_HelpId() {
  FHook_HelpId_To_HelpId.clear();
  const TXqvTopicsInfoArray topics = XqvTopics ? XqvTopics->GetTopicList(false) : TXqvTopicsInfoArray();
  for (const TXqvTopicsInfo& topic : topics) {
    try {
      const QVariant r =
          FSvcScripter->RunFunction(QStringLiteral("Hook_HelpIds"), {topic.Id, topic.HelpId}, false);
      const QString published = r.isNull() ? QString() : r.toString();
      if (!published.isEmpty()) FHook_HelpId_To_HelpId.insert(topic.HelpId, published);
    } catch (const EOperationCancelled&) {
      throw;
    } catch (const Exception& E) {
      DebugLog(QStringLiteral("TXqvGeneratorBaseScript.DoRunHook._DoRunHook_HelpId"));
      // Help ids that only some topics got are no output to report as complete.
      FHookFailed = true;
      Log(Format(XqvTr("An error occurred while running hook script method \"%s\": \"%s\""),
                 {QStringLiteral("Hook_HelpIds"), E.Message()}),
          LT::ltError);
      return;
    }
  }
}

// --- Before compiling: link formats and the topic extension ---------------------

bool TXqvGeneratorBaseScript::DoBeforeCompile() {
  if (!TXqvGeneratorBase::DoBeforeCompile()) return false;
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  FLinkFormatTopic = GetDefaultLinkFormat(true);
  FLinkFormatAnchor = GetDefaultLinkFormat(false);
  const QString infoFile = FTemplatePath + QStringLiteral("template.info");
  if (QFileInfo(infoFile).isFile()) {
    try {
      FLinkFormatTopic = info.GetCustomSettingValue(QStringLiteral("OverriddenLinkFormatTopics")).toString();
      FLinkFormatAnchor = info.GetCustomSettingValue(QStringLiteral("OverriddenLinkFormatAnchors")).toString();
      if (FLinkFormatTopic.isEmpty() || FLinkFormatAnchor.isEmpty()) {
        TXqvIniDocument ini;
        ini.Load(infoFile);
        TXqvHtmlBasedTemplateGlobalSettings settings;
        settings.LoadFromIni(ini);
        if (FLinkFormatTopic.isEmpty()) FLinkFormatTopic = settings.LinkFormatTopics;
        if (FLinkFormatAnchor.isEmpty()) FLinkFormatAnchor = settings.LinkFormatAnchors;
      }
      if (FLinkFormatTopic.isEmpty()) FLinkFormatTopic = GetDefaultLinkFormat(true);
      if (FLinkFormatAnchor.isEmpty()) FLinkFormatAnchor = GetDefaultLinkFormat(false);
    } catch (const EOperationCancelled&) {
      throw;
    } catch (const Exception&) {
      Log(XqvTr("Couldn't read link or anchor format from template info file."), LT::ltWarning);
      DebugLog(QStringLiteral("TXqvGeneratorBaseScript.DoBeforeCompile"));
    }
  }
  const QString extension = info.GetCustomSettingValue(QStringLiteral("OverriddenTopicFileExtension")).toString();
  if (!extension.isEmpty()) {
    TXqvTemplateInfo t = info.GetTemplateInfo();
    t.topicextension = extension.trimmed();
    info.SetTemplateInfo(t);
  }
  // A hook that did not compile or stopped half-way leaves help ids other
  // than those the template asked for.
  return !FHookFailed;
}

// --- Cleaning the output folder ----------------------------------------------------

void TXqvGeneratorBaseScript::DoCheckOutputDirectory() {
  TXqvGeneratorBase::DoCheckOutputDirectory();
  const QDir dir(FOutputPath);
  if (FOutputPath.isEmpty() || !dir.exists() ||
      dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
    return;
  const QString choice = GetGeneratorInfo()->GetCustomSettingValue(QStringLiteral("CleanOutputDirectory")).toString();
  bool doClean = false;
  if (choice == XqvTr("Ask Before")) {
    // No answer (the silent console) cleans nothing.
    if (FSvcUserNotification) {
      const QString question =
          NotEmptyWarning() + QLatin1Char(' ') +
          Format(XqvTr("Do you want to clean the output directory ? WARNING: This will delete any file and folder in "
                       "\"%s\"."),
                 {FOutputPath});
      doClean = FSvcUserNotification->NotifyUser(question, mtWarning, {mbYes, mbNo}, -1) == mrYes;
    }
  } else if (choice == XqvTr("Always")) {
    doClean = true;
  } else {
    Log(NotEmptyWarning(), LT::ltWarning);
    return;
  }
  if (!doClean) return;
  const QString project = XqvProjects ? XqvProjects->GetProjectName() : QString();
  if (!XqvIsCleanableOutputFolder(FOutputPath, {project, FTemplatePath})) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogError(QStringLiteral("The output folder \"%1\" is not cleaned: it must stay").arg(FOutputPath));
    Log(NotEmptyWarning(), LT::ltWarning);
    return;
  }
  try {
    Log(XqvTr("Output directory is not empty and is being cleaned") + QStringLiteral("..."), LT::ltInfo);
    // The folder a link names is emptied, so that the link still leads to the output.
    const QString resolved = QFileInfo(QDir::cleanPath(FOutputPath)).canonicalFilePath();
    if (!FSvcFiles->DeleteDirectory(resolved, true))
      throw EInOutError(Format(XqvTr("\"%s\" could not be moved to the trash"), {resolved}));
    if (!QDir().mkpath(resolved)) throw EInOutError(Format(XqvTr("The folder \"%s\" can't be created"), {resolved}));
  } catch (const EOperationCancelled&) {
    throw;
  } catch (const Exception& E) {
    DebugLog(QStringLiteral("TXqvGeneratorBaseScript.DoCheckOutputDirectory"));
    Log(Format(XqvTr("An error occurred while cleaning the output directory. Some files and folders might remain in "
                     "that directory and could cause generation problems. Error message: \"%s\"."),
               {E.Message()}),
        LT::ltWarning);
  }
}

// --- The template scripts -----------------------------------------------------------

bool TXqvGeneratorBaseScript::DoCompile() {
  if (!TXqvGeneratorBase::DoCompile()) return false;
  Log(XqvTr("Processing template files") + QStringLiteral("..."), LT::ltInfo);
  // Name order, so that every run and every machine runs them alike.
  for (const QFileInfo& entry : XqvTemplateFolderEntries(FTemplatePath)) {
    CheckCancellation();
    if (!entry.isFile()) continue;
    const QString name = entry.fileName();
    if (!name.contains(QLatin1String(".pas."))) continue;
    if (!RunTemplateScript(entry.filePath(), name)) return false;
  }
  return FRefusedFiles.isEmpty();
}

bool TXqvGeneratorBaseScript::RunTemplateScript(const QString& aPath, const QString& aName) {
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  QString output = aName;
  output.remove(output.indexOf(QLatin1String(".pas")), 4);
  info.SetCurrentFile(output);
  info.BOMOutput = false;
  info.ForceOutputEncoding = false;
  Log(XqvTr("Reading") + QLatin1Char(' ') + aName, LT::ltVolatile);
  if (!FSvcScripter->LoadFromFile(aPath, aName)) {
    Log(Format(XqvTr("The template file \"%s\" can't be read"), {aPath}), LT::ltError);
    return false;
  }
  Log(XqvTr("Building") + QLatin1Char(' ') + aName, LT::ltVolatile);
  bool ok = FSvcScripter->CompileScript(true);
  LogScriptCompileResult(ok, FSvcScripter->GetMessagesCompile());
  CheckCancellation();
  if (!ok) return false;
  Log(XqvTr("Running") + QLatin1Char(' ') + aName, LT::ltVolatile);
  {
    // Printed concatenations reach the pool as their parts: the pool keeps
    // each text as it is, so a page's text is not copied into a joined one.
    FSvcScripter->SetPrintParts([this](const QString* aParts, qsizetype aCount) { DoOnScriptPrintParts(aParts, aCount); });
    const auto noParts = qScopeGuard([this] { FSvcScripter->SetPrintParts({}); });
    ok = FSvcScripter->RunScript(true);
  }
  if (!ok) LogScriptMessages(FSvcScripter->GetMessagesRuntime());
  CheckCancellation();
  return ok;
}

QString TXqvGeneratorBaseScript::OutputFileFor(const QString& aCurrentFile) const {
  if (FRootOf.isNull() || FRootOf.constData() != FOutputPath.constData() || FRootOf.size() != FOutputPath.size()) {
    // (The kept copy holds the path's storage: the same address is the same path.)
    FRootOf = FOutputPath;
    FRoot = QDir::cleanPath(FOutputPath);
    FRootNames.reset();
  }
  const QString& root = FRoot;
  if (!FRootNames) {
    const auto listed = FFolderNames.constFind(root);
    if (listed != FFolderNames.constEnd()) FRootNames = *listed;
  }
  // A plain name below a clean absolute folder is clean as it is: what the
  // long road below would answer for it, without the cleaning and the
  // folder's look-up.
  if (FRootNames && root.startsWith(QLatin1Char('/')) && root.size() > 1 && IsPlainName(aCurrentFile)) {
    if (FRootNames->isEmpty() || !FRootNames->contains(aCurrentFile)) return root + QLatin1Char('/') + aCurrentFile;
  }
  // Templates written elsewhere separate folders with "\".
  const QString target = QDir::cleanPath(root + QLatin1Char('/') + QString(aCurrentFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
  // The folder itself is no file either, but the pool reports that by path.
  if (target != root && !target.startsWith(WithSlash(root))) return {};
  if (target != root && HasNoLinkBelow(root, target, FFolderNames)) return target;
  // A link on the way must not lead out of the folder either.
  const QString resolvedRoot = QFileInfo(root).canonicalFilePath();
  const QString resolvedTarget = ResolvedExisting(target);
  if (resolvedRoot.isEmpty() || resolvedTarget.isEmpty() || !IsSameOrInside(resolvedTarget, resolvedRoot)) return {};
  return target;
}

const QString& TXqvGeneratorBaseScript::PrintTarget() {
  const QString current = GetGeneratorInfo()->GetCurrentFile();
  // Mostly still the text judged last, known equal without a compare.
  const bool same = current.constData() == FPrintFile.constData() && current.size() == FPrintFile.size();
  if (!FPrintJudged || (!same && current != FPrintFile)) {
    FPrintFile = current;
    FPrintTarget = OutputFileFor(current);
    FPrintJudged = true;
  }
  if (FPrintTarget.isEmpty() && !FRefusedFiles.contains(current)) {
    FRefusedFiles.insert(current);
    Log(Format(XqvTr("The output file \"%s\" lies outside the output directory \"%s\": nothing is written to it"),
               {current, FOutputPath}),
        LT::ltError);
  }
  return FPrintTarget;
}

void TXqvGeneratorBaseScript::DoOnScriptPrint(const QString& aText) {
  if (FIsProcessingHooks) return;
  const QString& target = PrintTarget();
  if (!target.isEmpty()) WriteToFile(target, aText);
}

void TXqvGeneratorBaseScript::DoOnScriptPrintParts(const QString* aParts, qsizetype aCount) {
  if (FIsProcessingHooks) return;
  const QString& target = PrintTarget();
  if (target.isEmpty()) return;
  if (GetGeneratorInfo()->ForceOutputEncoding) {
    // Encoded to the code page as the one text it was printed as.
    QString joined;
    for (qsizetype i = 0; i < aCount; ++i) joined += aParts[i];
    WriteToFile(target, joined);
    return;
  }
  WriteToFile(target, aParts, aCount);
}

// --- Temporary files ------------------------------------------------------------------

void TXqvGeneratorBaseScript::DeleteTemporaryFiles() {
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  if (info.GetCustomSettingValue(QStringLiteral("KeepTemporaryFiles")).toBool()) {
    Log(Format(XqvTr("Keeping temporary files. Location: %s"), {FOutputPath}), LT::ltInfo);
    return;
  }
  Log(XqvTr("Deleting temporary files"), LT::ltInfo);
  QStringList folders;
  for (const QString& path : info.GetGeneratedFiles()) {
    const QFileInfo fi(path);
    const QString folder = WithSlash(fi.absolutePath());
    if (!folders.contains(folder, Qt::CaseInsensitive)) folders << folder;
    if (!fi.exists() && !fi.isSymLink()) continue;
    try {
      Log(Format(XqvTr("Deleting file %s"), {path}), LT::ltVolatile);
      if (!FSvcFiles->DeleteFile(path, false)) throw EInOutError(Format(XqvTr("\"%s\" can't be deleted"), {path}));
    } catch (const EOperationCancelled&) {
      throw;
    } catch (const Exception& E) {
      Log(Format(XqvTr("An error occurred while deleting a temporary file: %s"), {E.Message()}), LT::ltWarning);
    }
  }
  Log(XqvTr("Deleting temporary directories"), LT::ltInfo);
  std::stable_sort(folders.begin(), folders.end(),
                   [](const QString& a, const QString& b) { return a.size() < b.size(); });
  for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
    const QDir dir(*it);
    if (!dir.exists() || !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) continue;
    try {
      Log(Format(XqvTr("Deleting directory %s"), {*it}), LT::ltVolatile);
      if (!QDir().rmdir(*it)) throw EInOutError(Format(XqvTr("\"%s\" can't be deleted"), {*it}));
    } catch (const EOperationCancelled&) {
      throw;
    } catch (const Exception& E) {
      Log(Format(XqvTr("An error occurred while deleting a temporary directory: %s"), {E.Message()}), LT::ltWarning);
    }
  }
}
