/*
 * Collects what a Qt help collection needs while the template runs, then compiles it with an
 * outside program. WriteToFile notes the project file as it passes by, and DoAfterCompile depends
 * on that note: it exports the icons, checks project and compiler, and starts the compiler. Icon
 * problems are only logged and leave the build's result alone, whereas a missing project or
 * compiler fails it. Temporary files are dealt with last, once the finalize stage is over.
 * Cancellation is passed on from every catch-all, so that it never ends up as an ordinary error
 * message.
 */
#include "Xqv.Cli.Generators.QtHelp.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Xqv.Cli.Generators.HelpCompilers.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"

namespace {

using LT = TXqvGeneratorLogType;

bool IsExistingFile(const QString& aPath) { return !aPath.isEmpty() && QFileInfo(aPath).isFile(); }

// Throws instead of returning empty bytes, so an unreadable picture can't be exported as an empty
// icon.
QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) throw EInOutError(Format(XqvTr("\"%s\" can't be read"), {aPath}));
  return f.readAll();
}

// aBytes into aTarget unless it already holds them; its folder is made.
void WriteIconFile(const QString& aTarget, const QByteArray& aBytes) {
  const QFileInfo target(aTarget);
  // The sizes are compared first, so the old file is read only when they match. An unchanged icon
  // keeps its file and time stamp.
  if (target.isFile() && target.size() == aBytes.size() && ReadAll(aTarget) == aBytes) return;
  if (!QDir().mkpath(target.absolutePath()))
    throw EInOutError(Format(XqvTr("The folder \"%s\" can't be created"), {target.absolutePath()}));
  // QSaveFile collects the bytes in a temporary file and replaces the target only in commit, so a
  // failed write leaves the older icon as it was.
  QSaveFile f(aTarget);
  // The order matters: commit runs only after a complete write, and without it the new bytes are
  // dropped.
  if (!f.open(QIODevice::WriteOnly) || f.write(aBytes) != aBytes.size() || !f.commit())
    throw EInOutError(Format(XqvTr("\"%s\" can't be written: %s"), {aTarget, f.errorString()}));
}

// A file name without folders, for a path inside the library-item folder.
QString CheckedFileName(const QString& aName) {
  // Both kinds of slash are refused on every platform. A caption "a/b" with the extension "png"
  // would give "a/b.png" and point into a subfolder; an empty caption with an empty extension
  // gives ".", which is refused too.
  if (aName.isEmpty() || aName.contains(u'/') || aName.contains(u'\\') || aName == QLatin1String("..") ||
      aName == QLatin1String("."))
    throw EInOutError(Format(XqvTr("\"%s\" is no valid file name"), {aName}));
  return aName;
}

}  // namespace

void TXqvGeneratorQtHelp::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBaseScriptHtml::AddCustomVariables(aVariableList);
  // Defaults are passed as text whatever the kind, so the switches use "0" and "1".
  const auto add = [&](const char* anId, const char* aKind, const char* aDefault, const char* aCaption,
                       const char* aDescription) {
    aVariableList.push_back(XqvHelpCompilerVariable(anId, aKind, aDefault, aCaption, aDescription));
  };
  add("AboutText", "memo", "", "About text", "Specify the text to replace the normal Qt Assistant about dialog text.");
  // The value of a "libpicture" variable is used as a library item id: DoAfterCompile reads
  // "AboutIcon" and "ApplicationIcon" back by these names and hands them to ExportIcon.
  add("AboutIcon", "libpicture", "", "About icon",
      "Specify the library item to use as an icon to replace the normal Qt Assistant about dialog icon.");
  add("AboutMenuText", "string", "", "About menu text",
      "Specify the text to replace the normal Qt Assistant about item text in the Help menu.");
  add("AddressBarEnabled", "bool", "0", "Address bar enabled",
      "If disabled, users can't change the address bar visibility in Qt Assistant.");
  add("AddressBarVisible", "bool", "0", "Address bar visible", "Specify if the address bar should be shown by default.");
  add("ApplicationIcon", "libpicture", "", "Application icon",
      "Specify the library item to use as an icon to replace the normal Qt Assistant application icon.");
  add("DocumentationManagerEnabled", "bool", "0", "Documentation manager enabled",
      "If disabled, the documentation manager is not shown in Qt Assistant preference dialog.");
  add("FilterEnabled", "bool", "0", "Filter enabled",
      "If disabled, users can't change any filter when running Qt Assistant.");
  add("FilterVisible", "bool", "0", "Filter visible", "Specify if the filter toolbar should be shown by default.");
  add("FullTextSearchFallback", "bool", "1", "Full text search fallback",
      "If enabled, Qt Assistant will use full text search if a keyword can't be found in the index.");
  aVariableList.push_back(XqvKeepTemporaryFilesVariable());
  add("Namespace", "string", "", "Namespace", "Specify the unique documentation namespace.");
  add("VirtualFolder", "string", "doc", "Virtual folder", "Specify the virtual directory name in the specified namespace.");
}

void TXqvGeneratorQtHelp::WriteToFile(const QString& aFileName, const QString& aText) {
  // The suffix is lowered first, so "Help.QHCP" counts too. A second project is still written but
  // doesn't replace the first. The name is noted before the write, which is why DoAfterCompile
  // checks that the file exists.
  if (FProjectFile.isEmpty() && QFileInfo(aFileName).suffix().toLower() == QLatin1String("qhcp"))
    FProjectFile = aFileName;
  TXqvGeneratorBaseScriptHtml::WriteToFile(aFileName, aText);
}

bool TXqvGeneratorQtHelp::DoBeforeCompile() {
  // Only a warning: "manual.QHC" passes silently, "manual.chm" is reported, and both builds go on.
  if (QFileInfo(FFileName).suffix().compare(QLatin1String("qhc"), Qt::CaseInsensitive) != 0)
    Log(XqvTr("You have specified an extension which is not \".qhc\" and that could cause generation problems with "
              "the Qt help compiler: consider changing it in case of generation errors."),
        LT::ltWarning);
  return TXqvGeneratorBaseScriptHtml::DoBeforeCompile();
}

bool TXqvGeneratorQtHelp::DoAfterCompile() {
  if (!TXqvGeneratorBaseScriptHtml::DoAfterCompile()) return false;
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  // The icons are exported before the compiler starts, so they are in place when it reads the
  // project. ExportIcon returns nothing, and a failed icon doesn't stop the steps below.
  ExportIcon(info.GetCustomSettingValue(QStringLiteral("AboutIcon")).toString(), XqvTr("About icon"));
  ExportIcon(info.GetCustomSettingValue(QStringLiteral("ApplicationIcon")).toString(), XqvTr("Application icon"));
  // Covers both a template that wrote no project, where the name is still empty, and a noted file
  // that isn't on disk.
  if (!IsExistingFile(FProjectFile)) {
    Log(XqvTr("The QtHelp template didn't generate any QHCP project file. The QtHelp generator can't continue."),
        LT::ltError);
    return false;
  }
  const QString compiler = FOptionsSettings ? FOptionsSettings->GetQtCompilerUserPath() : QString();
  if (!IsExistingFile(compiler)) {
    Log(XqvTr("The required QtHelp compiler hasn't been found on this system. Download and install it or set its "
              "path in the options dialog."),
        LT::ltError);
    return false;
  }
  Log(XqvTr("Running the QtHelp Compiler"), LT::ltInfo);
  try {
    QString output;
    const bool ok = RunProcessAndCaptureOutput(QFileInfo(compiler).absolutePath() + u'/', compiler,
                                               {FProjectFile, QStringLiteral("-o"), FFileName}, output, false);
    Log(output, ok ? LT::ltInfo : LT::ltError);
    // The compiler's own verdict is the result; its output has been logged either way.
    return ok;
  } catch (const EOperationCancelled&) {
    // Must stand before the catch-all, which would otherwise log a cancelled build as a compiler
    // error and return false.
    throw;
  } catch (...) {
    const QString message = XqvExceptionMessage(std::current_exception());
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorQtHelp.DoAfterCompile(\"%s\")"), {FProjectFile});
    Log(Format(XqvTr("An error occurred while generating the QtHelp documentation: %s."), {message}), LT::ltError);
    return false;
  }
}

void TXqvGeneratorQtHelp::ExportIcon(const QString& anId, const QString& aLabel) {
  const QString id = anId.trimmed();
  // No icon chosen is a normal case and leaves no log entry.
  if (id.isEmpty()) return;
  try {
    if (!XqvLibraryItems) throw EInvalidOperation(QStringLiteral("No library items"));
    const int kind = XqvLibraryItems->GetItemKind(id);
    const int source = XqvLibraryItems->GetItemSource(id);
    // A -1 from either query means the item can't be found, for instance because the id is stale;
    // that is worth a warning, not an error.
    if (kind == -1 || source == -1) {
      Log(Format(XqvTr("A picture used for the following icon couldn't be found in the library: \"%s\"."), {aLabel}),
          LT::ltWarning);
      return;
    }
    const QString folder = GetLibraryItemsExportPath();
    if (source == xlsStored) {
      // A stored item is named after its caption: "Logo" and "png" give "Logo.png". When both icon
      // variables name the same item, the second export finds equal bytes and leaves the file
      // alone.
      const QString name = CheckedFileName(
          QStringLiteral("%1.%2").arg(XqvLibraryItems->GetItemCaption(id), XqvLibraryItems->GetItemExtension(id)));
      const std::unique_ptr<QBuffer> content = XqvLibraryItems->GetItemContent(id);
      WriteIconFile(folder + name, content ? content->data() : QByteArray());
    } else if (source == xlsFile) {
      const QString file = XqvLibraryItems->GetItemUrlFileAbsolute(id);
      // Checked here so that the log names the external file as missing, rather than as unreadable
      // by ReadAll.
      if (!IsExistingFile(file)) throw EInOutError(Format(XqvTr("External file not found: %s"), {file}));
      WriteIconFile(folder + CheckedFileName(QFileInfo(file).fileName()), ReadAll(file));
    }
  } catch (const EOperationCancelled&) {
    throw;
  } catch (...) {
    // Everything but cancellation ends here, including a refused file name or a failed write, so
    // the caller carries on without this icon.
    const QString message = XqvExceptionMessage(std::current_exception());
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorQtHelp.ExportIcon(\"%s\", \"%s\")"), {anId, aLabel});
    Log(Format(XqvTr("An error occurred while generating the Qt Help icon \"%s\". Error message: \"%s\"."),
               {aLabel, message}),
        LT::ltError);
  }
}

bool TXqvGeneratorQtHelp::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  // The deletion runs before the base class handles the same event. Other stages, and the call
  // before finalize, go straight to the base.
  if (isAfter && aStageName == QLatin1String(cXqvGenerationStageFinalize)) DeleteTemporaryFiles();
  return TXqvGeneratorBaseScriptHtml::DoRunGenerationStage(aStageName, isAfter);
}

void RegisterGeneratorQtHelp() {
  XqvRegisterGeneratorClass(TXqvGeneratorQtHelp::ClassKind(),
                            &TXqvGeneratorClassOf<TXqvGeneratorQtHelp>::Instance());
}
