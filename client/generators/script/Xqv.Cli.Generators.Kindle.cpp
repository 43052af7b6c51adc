/*
 * Extends the ePub build with a compression choice and turns the finished pages into a book
 * through an outside converter. PackageFiles looks up the converter's path, gets the command line
 * from KindleGenArguments, runs the program and then checks on disk that a new book appeared. The
 * compression level travels as a translated caption, so the variable list and the argument builder
 * must use the same XqvTr texts.
 */
#include "Xqv.Cli.Generators.Kindle.h"

#include <QDateTime>
#include <QFileInfo>

#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.Cli.Types.TranslatableString.h"
#include "Xqv.Utils.h"
#include "u_Cli_Func_Generator.h"

namespace {

using LT = TXqvGeneratorLogType;

}  // namespace

void TXqvGeneratorKindle::AddCustomVariables(TXqvTemplateVariableInfoArray& aVariableList) {
  TXqvGeneratorEPub::AddCustomVariables(aVariableList);
  TXqvTemplateVariableInfo v;
  v.id = QStringLiteral("MobiCompressionLvl");
  v.kind = QStringLiteral("enum");
  // The default has to be one of the captions joined with "|" below; KindleGenArguments compares
  // against these texts, not against a position in the list.
  v.default_ = XqvTr("Standard compression");
  v.values = Format(QStringLiteral("%s|%s|%s"),
                    {XqvTr("No compression"), XqvTr("Standard compression"), XqvTr("Kindle huffdic compression")});
  v.extra = QStringLiteral("notsorted");
  v.name = XqvTr("Compression level");
  v.description = XqvTr("Specify the compression level for the final documentation.");
  aVariableList.push_back(v);
}

QString TXqvGeneratorKindle::GetHtmlExportPath() { return FOutputPath; }

QStringList TXqvGeneratorKindle::KindleGenArguments(const QString& anOutputPath, const QString& anOutputFile,
                                                    const QString& aCompression, int aLangId) {
  // Languages other than the three tested below end up as "en".
  QString locale = QStringLiteral("en");
  if (aLangId == 7) locale = QStringLiteral("de");
  else if (aLangId == 10) locale = QStringLiteral("es");
  else if (aLangId == 12) locale = QStringLiteral("fr");
  // This also serves any caption that matches neither test, such as an empty one or one stored
  // under another UI language. Language 7 with the caption for "No compression" gives "-c0 -locale
  // de".
  QString compression = QStringLiteral("-c1");
  if (aCompression == XqvTr("No compression")) compression = QStringLiteral("-c0");
  else if (aCompression == XqvTr("Kindle huffdic compression")) compression = QStringLiteral("-c2");
  // Only the bare file name follows "-o", while PackageFiles looks for the result under the full
  // FFileName.
  return {anOutputPath + QStringLiteral("content.opf"), QStringLiteral("-o"), QFileInfo(anOutputFile).fileName(),
          compression, QStringLiteral("-locale"), locale};
}

bool TXqvGeneratorKindle::PackageFiles() {
  Log(XqvTr("Building Mobipocket file") + QStringLiteral("..."), LT::ltInfo);
  // Without a settings service the path reads as empty and ends in the same "not found" error as a
  // wrong path.
  const QString program = FOptionsSettings ? FOptionsSettings->GetKindleGenUserPath() : QString();
  if (program.isEmpty() || !QFileInfo(program).isFile()) {
    Log(XqvTr("The required Amazon Kindle Generator hasn't been found on this system. Download and install it or set "
              "its path in the options dialog."),
        LT::ltError);
    return false;
  }
  Log(XqvTr("Running the Amazon Kindle Generator"), LT::ltInfo);
  try {
    const QStringList arguments = KindleGenArguments(
        FOutputPath, FFileName, GetGeneratorInfo()->GetCustomSettingValue(QStringLiteral("MobiCompressionLvl")).toString(),
        XqvGetActiveLangId(9));
    // A book left from an earlier run must not pass for this run's.
    const QFileInfo before(FFileName);
    const bool existed = before.exists();
    const QDateTime stamp = existed ? before.lastModified() : QDateTime();
    QString folder = QFileInfo(program).absolutePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    QString output;
    // Exit code 1 counts as success as well, so the code alone doesn't prove that a book was
    // written; the check after the run settles it.
    bool ok = RunProcessAndCaptureOutput(folder, program, arguments, output, false,
                                         [](int aCode) { return aCode == 0 || aCode == 1; },
                                         QStringConverter::Utf8);
    if (!output.isEmpty()) Log(output, ok ? LT::ltInfo : LT::ltError);
    if (ok) {
      // A new QFileInfo is needed because the object made before the run may answer from its
      // cached values.
      const QFileInfo after(FFileName);
      // A book stamped 10:00 before the run and still 10:00 after it is a failure; one that didn't
      // exist before passes with any time.
      if (!after.isFile() || (existed && after.lastModified() == stamp)) {
        Log(Format(XqvTr("The Amazon Kindle Generator didn't write the book \"%s\""), {FFileName}), LT::ltError);
        ok = false;
      }
    }
    return ok;
  } catch (const Exception& E) {
    Log(Format(XqvTr("An error occurred while generating the Mobipocket/Kindle documentation: %s."), {E.Message()}),
        LT::ltError);
  } catch (const std::exception& e) {
    Log(Format(XqvTr("An error occurred while generating the Mobipocket/Kindle documentation: %s."),
               {QString::fromUtf8(e.what())}),
        LT::ltError);
  }
  // Reached only after one of the handlers has logged its error.
  return false;
}

void RegisterGeneratorKindle() {
  XqvRegisterGeneratorClass(TXqvGeneratorKindle::ClassKind(), &TXqvGeneratorClassOf<TXqvGeneratorKindle>::Instance());
}
