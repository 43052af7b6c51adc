/*
 * Turns the pages and project written by a template's scripts into one compiled help file by
 * running an outside compiler. DoBeforeCompile forgets the last run's project and may swap the
 * output name, the WriteToFile calls then pick up the new project's path, and DoAfterCompile goes
 * through CompileProject to RunCompiler. FProjectFile_Hhp and FCompiledUnderName carry the state
 * between these steps, so their order matters. The temporary files go only after the finalize
 * stage, when the compiler no longer needs them.
 */
#include "Xqv.Cli.Generators.Chm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <utility>

#include "Xqv.Cli.Generators.HelpCompilers.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Generator.h"

namespace {

using LT = TXqvGeneratorLogType;

// What a path was before the compiler ran, to tell a file it wrote from one
// it left alone.
struct TFileStamp {
  // While this is false the other fields keep their zeros, so two stamps of a missing file compare
  // equal.
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};

  // An empty path, a failed stat and anything but a regular file all give the default stamp, so a
  // folder at that path counts as no file. stat follows links, so a link is judged by its target.
  static TFileStamp Of(const QString& aPath) {
    TFileStamp s;
    struct stat st {};
    if (aPath.isEmpty() || ::stat(QFile::encodeName(aPath).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Size = st.st_size;
    s.Modified = st.st_mtim;
    return s;
  }
  // Size and time show a rewrite in place, device and inode a file that was deleted and made anew
  // or renamed into place.
  bool SameAs(const TFileStamp& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

bool IsExistingFile(const QString& aPath) { return !aPath.isEmpty() && QFileInfo(aPath).isFile(); }

}  // namespace

// --- free steps -------------------------------------------------------------------

bool XqvIsHhcCompiler(const QString& aCompilerPath) {
  // Backslashes are turned first because QFileInfo splits at '/' here: "C:\Tools\HHC.EXE" gives
  // "HHC.EXE", which matches below without regard to case.
  const QString name = QFileInfo(QString(aCompilerPath).replace(u'\\', u'/')).fileName();
  return name.compare(QLatin1String("hhc"), Qt::CaseInsensitive) == 0 ||
         name.compare(QLatin1String("hhc.exe"), Qt::CaseInsensitive) == 0;
}

bool XqvCheckHhcOutput(QString& anOutput) {
  // The dot does not cross a line break, so a match runs to the last full stop of its own line and
  // leaves the following messages alone.
  static const QRegularExpression ignored(
      QStringLiteral("HHC5003: Error:.*\\."),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
  // Any code counts, but only with the word "error" after the colon: "HHC5010: Error" matches,
  // "HHC1003: Warning" does not.
  static const QRegularExpression error(QStringLiteral("HHC\\w+:\\s*error"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::MultilineOption);
  // With no HHC5003 message there is nothing to excuse the exit code, so the failure stands and
  // the output keeps its text.
  if (!anOutput.contains(ignored)) return false;
  // This has to come before the search for other errors, because an HHC5003 message matches that
  // pattern too and the answer would then be false every time.
  anOutput.remove(ignored);
  anOutput = NormalizeLineBreaks(anOutput);
  return !anOutput.contains(error);
}

QString XqvHhpCompiledFile(const QString& aProjectFile) {
  QFile f(aProjectFile);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QFileInfo project(aProjectFile);
  const QString folder = project.absolutePath();
  QString value;
  bool inOptions = false;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    // File names are the system's (UTF-8); the rest of the project may be
    // in the language's code page, which this look-up does not need.
    const QString line = QString::fromUtf8(raw).trimmed();
    // Any other section header switches the flag off again, so a "Compiled file" line outside
    // [OPTIONS] is not taken.
    if (line.startsWith(u'[')) {
      inOptions = line.compare(QLatin1String("[OPTIONS]"), Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inOptions || line.startsWith(u';')) continue;
    // The cut is at the first '=', so the value may hold more of them. In "/docs/guide.hhp" the
    // line "Compiled file = out\help.chm" gives "out\help.chm" and in the end
    // "/docs/out/help.chm".
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.left(eq).trimmed().compare(QLatin1String("Compiled file"), Qt::CaseInsensitive) != 0) continue;
    value = line.mid(eq + 1).trimmed();
    break;
  }
  value.replace(u'\\', u'/');
  // Reached for a missing key and for one with an empty value. Only the last suffix is dropped:
  // "guide.v2.hhp" gives "guide.v2.chm".
  if (value.isEmpty()) value = project.completeBaseName() + QStringLiteral(".chm");
  // An absolute value passes through absoluteFilePath unchanged; cleanPath then resolves any ".."
  // parts.
  return QDir::cleanPath(QDir(folder).absoluteFilePath(value));
}

// --- the class ----------------------------------------------------------------------

void TXqvGeneratorChm::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorBaseScriptHtml::AddCustomVariables(aVariableList);
  aVariableList.push_back(XqvKeepTemporaryFilesVariable());
  aVariableList.push_back(XqvHelpCompilerVariable(
      "SaveImgSizeAsInches", "bool", "0", "Force image sizes as Inches",
      "Force image sizes and convert them from Pixels to Inches. This can produce better results for high resolution "
      "screens."));
}

void TXqvGeneratorChm::WriteToFile(const QString& aFileName, const QString& aText) {
  // Once the field is set, a further project is still written but not compiled. Lower-casing lets
  // "Help.HHP" count as well.
  if (FProjectFile_Hhp.isEmpty() && QFileInfo(aFileName).suffix().toLower() == QLatin1String("hhp")) {
    FProjectFile_Hhp = aFileName;
    // The compiler's log, when the project asks for one, goes with the
    // other temporary files.
    const QFileInfo fi(aFileName);
    GetGeneratorInfo()->_GeneratedFiles().append(fi.path() + u'/' + fi.completeBaseName() + QStringLiteral(".log"));
  }
  TXqvGeneratorBaseScriptHtml::WriteToFile(aFileName, aText);
}

bool TXqvGeneratorChm::DoBeforeCompile() {
  if (StripNonPrintableChars(FFileName) != FFileName)
    Log(XqvTr("The Microsoft HTML help compiler has known problems with non ASCII paths. You may consider exporting "
              "your CHM documentation elsewhere."),
        LT::ltWarning);
  // An object used for a second run would otherwise keep the earlier project, since WriteToFile
  // fills only an empty field.
  FProjectFile_Hhp.clear();
  // The template names the project, its site maps and the compiled file
  // after the output file, and writes those names in the project's code
  // page, which the compiler does not take for the file system's names: a
  // name with other characters is compiled under a temporary ASCII one in
  // the output folder and the compiled file renamed afterwards.
  FCompiledUnderName.clear();
  // Only the name decides about the detour, while the warning above looks at the whole path: a
  // folder with other characters is warned about but compiled in place.
  const QString name = QFileInfo(FFileName).fileName();
  if (StripNonPrintableChars(name) != name) {
    FCompiledUnderName = OutputPath() + QStringLiteral("xqv-chm-") + NewCompactId(12).toLower() + QStringLiteral(".chm");
    // Set before the inherited call, so that what follows sees the temporary name. FFileName keeps
    // the real one, which DoAfterCompile puts back.
    GetGeneratorInfo()->OutputFile = FCompiledUnderName;
  }
  return TXqvGeneratorBaseScriptHtml::DoBeforeCompile();
}

bool TXqvGeneratorChm::DoAfterCompile() {
  const bool ok = CompileProject();
  if (FCompiledUnderName.isEmpty()) return ok;
  // The real name returns after a failed compile too, before either outcome is handled.
  GetGeneratorInfo()->OutputFile = FFileName;
  // Emptying the field here ends the detour, so no later step takes the temporary name for a
  // current one.
  const QString temporary = std::exchange(FCompiledUnderName, QString());
  if (!ok) {
    QFile::remove(temporary);  // nobody looks for it under that name
    return false;
  }
  // A template of the user's own may have named another compiled file.
  if (!QFileInfo(temporary).isFile()) return true;
  // What the compiler wrote under the temporary name takes the output's.
  if (QFileInfo::exists(FFileName) && !QFile::remove(FFileName)) {
    QFile::remove(temporary);
    Log(Format(XqvTr("The compiled file \"%s\" can't be replaced."), {FFileName}), LT::ltError);
    return false;
  }
  // QFile::rename does not overwrite, which is why an existing output file had to be removed
  // first.
  if (!QFile::rename(temporary, FFileName)) {
    QFile::remove(temporary);
    Log(Format(XqvTr("The compiled file can't be renamed to \"%s\"."), {FFileName}), LT::ltError);
    return false;
  }
  return true;
}

bool TXqvGeneratorChm::CompileProject() {
  // The pooled files are closed in this step; the compiler must not start before the project and
  // its pages are complete on disk.
  if (!TXqvGeneratorBaseScriptHtml::DoAfterCompile()) return false;
  if (!IsExistingFile(FProjectFile_Hhp)) {
    Log(XqvTr("The CHM template didn't generate any HHP project file. The CHM generator can't continue."),
        LT::ltError);
    return false;
  }
  // Without settings the path is empty and ends in the same error as a compiler that is not
  // installed.
  const QString compiler = FOptionsSettings ? FOptionsSettings->GetChmCompilerUserPath() : QString();
  if (!IsExistingFile(compiler)) {
    Log(XqvTr("The required Microsoft HTML HelpWorkshop CHM compiler hasn't been found on this system. Download and "
              "install it or set its path in the options dialog."),
        LT::ltError);
    return false;
  }
  Log(XqvTr("Running the Microsoft HTML Help Compiler"), LT::ltInfo);
  try {
    return RunCompiler(compiler);
  } catch (const EOperationCancelled&) {
    // A cancelled run must reach the caller as such, not be logged as a compiler error and turned
    // into false.
    throw;
  } catch (...) {
    const QString message = XqvExceptionMessage(std::current_exception());
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorChm.DoAfterCompile(\"%s\")"), {FProjectFile_Hhp});
    Log(Format(XqvTr("An error occurred while generating the CHM documentation: %s."), {message}), LT::ltError);
    return false;
  }
}

bool TXqvGeneratorChm::RunCompiler(const QString& aCompiler) {
  QString output;
  const QStringList arguments{FProjectFile_Hhp};
  if (XqvIsHhcCompiler(aCompiler)) {
    const QString folder = QFileInfo(aCompiler).absolutePath() + u'/';
    bool ok = RunProcessAndCaptureOutput(folder, aCompiler, arguments, output, false,
                                         [](int anExitCode) { return anExitCode == 1; });
    // The output is read only after a failed exit code. The check may cut the ignored messages out
    // of it, so the log below shows what is left.
    if (!ok) ok = XqvCheckHhcOutput(output);
    Log(output, ok ? LT::ltInfo : LT::ltError);
    return ok;
  }
  // chmcmd: its exit code alone does not tell a compiled file from none.
  const QString compiled = XqvHhpCompiledFile(FProjectFile_Hhp);
  // Taken before the start, since a compiled file from an earlier build may already lie there and
  // would pass for this run's result.
  const TFileStamp before = TFileStamp::Of(compiled);
  const QString folder = QFileInfo(FProjectFile_Hhp).absolutePath() + u'/';
  bool ok = RunProcessAndCaptureOutput(folder, aCompiler, arguments, output, false);
  const TFileStamp after = TFileStamp::Of(compiled);
  const bool written = after.Exists && !after.SameAs(before);
  // Exit code 0 is not enough. An old file left alone gives written = false and fails; a new file
  // of 0 bytes gives written = true, fails on its size and is removed below.
  if (ok && !(written && after.Size > 0)) {
    ok = false;
    output += (output.isEmpty() ? QString() : QStringLiteral("\n")) +
              Format(XqvTr("The CHM compiler didn't write the compiled file \"%s\"."), {compiled});
  }
  if (!ok && written) QFile::remove(compiled);
  Log(output, ok ? LT::ltInfo : LT::ltError);
  return ok;
}

bool TXqvGeneratorChm::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  // Deletion waits for the far side of the finalize stage, because the compiler and the stage
  // itself may still need the files.
  if (isAfter && aStageName == QLatin1String(cXqvGenerationStageFinalize)) DeleteTemporaryFiles();
  return TXqvGeneratorBaseScriptHtml::DoRunGenerationStage(aStageName, isAfter);
}

void RegisterGeneratorChm() {
  XqvRegisterGeneratorClass(TXqvGeneratorChm::ClassKind(), &TXqvGeneratorClassOf<TXqvGeneratorChm>::Instance());
}
