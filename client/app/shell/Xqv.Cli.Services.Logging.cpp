/*
 * Turns messages into marked and tagged lines and sends them to the console service and to an
 * optional log file. Inject must run first, because logging calls read the global options and may
 * use the console. InitLogging then opens the file; until it does, WriteToFile drops its text. The
 * level helpers funnel into Log, which decides on visibility, builds the line and hands it to
 * LogRaw when the console shows it, or straight to WriteToFile when it does not.
 */
#include "Xqv.Cli.Services.Logging.h"

#include <QFile>
#include <QRegularExpression>

#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Console.h"
#include "Xqv.SysUtils.h"

// Verbose, like a value outside the enum, leaves the switch and gets the final mark.
QString XqvCliLoggingLevelMark(TXqvCliServiceLoggingLevel aLevel) {
  switch (aLevel) {
    case llInfo: return QStringLiteral("(i)");
    case llWarning: return QStringLiteral("/!\\");
    case llError: return QStringLiteral("[X]");
    case llVerbose: break;
  }
  return QStringLiteral("...");
}

namespace {

IXqvCliServiceConsoleColor LevelColor(TXqvCliServiceLoggingLevel aLevel) {
  switch (aLevel) {
    case llInfo: return ccCyan;
    case llWarning: return ccYellow;
    case llError: return ccLightRed;
    case llVerbose: break;
  }
  return ccWhite;
}

}  // namespace

// The file is opened without the Text flag, so the CR LF pairs made by WriteToFile reach it
// untranslated.
bool XqvCliOpenLogFile(QFile& aFile) {
  return aFile.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TXqvCliServiceLogging::TXqvCliServiceLogging() = default;
TXqvCliServiceLogging::~TXqvCliServiceLogging() = default;

void TXqvCliServiceLogging::Inject(xqv::di::Container& aContainer) {
  FOptionGlobal = aContainer.Resolve<IXqvCliOptionsGlobal>();
  FSvcConsole = aContainer.Resolve<IXqvCliServiceConsole>();
}

// The writer is stored only after a successful open, so an exception leaves FLogFileWriter as it
// was.
void TXqvCliServiceLogging::InitLogging() {
  const QString path = FOptionGlobal->GetLogFilePath().trimmed();
  if (path.isEmpty()) return;
  auto file = std::make_unique<QFile>(path);
  if (!XqvCliOpenLogFile(*file))
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file->errorString()));
  FLogFileWriter = std::move(file);
}

void TXqvCliServiceLogging::WriteToFile(const QString& aText) {
  if (!FLogFileWriter) return;
  // Every line of the file ends with CR LF, also those inside one text.
  static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
  // The optional CR in the pattern keeps an existing CR LF from becoming CR CR LF: "a\nb\r\nc" is
  // written as "a\r\nb\r\nc\r\n".
  QString text = aText;
  text.replace(lineBreak, QStringLiteral("\r\n"));
  FLogFileWriter->write((text + QStringLiteral("\r\n")).toUtf8());
  // Hands the line to the system at once, so it does not sit in QFile's buffer if the program ends
  // abruptly.
  FLogFileWriter->flush();
}

void TXqvCliServiceLogging::LogRaw(const QString& aValue) {
  if (!FOptionGlobal->GetIsVerySilent()) FSvcConsole->WriteLn(aValue);
  WriteToFile(aValue);
}

void TXqvCliServiceLogging::LogRaw(const QString& aFormat, const QVariantList& aData) {
  LogRaw(Format(aFormat, aData));
}

void TXqvCliServiceLogging::Log(const QString& aValue, TXqvCliServiceLoggingLevel aLevel, const QString& aService) {
  // With verbose mode off, an llVerbose line gives false here, yet it still goes on to the file if
  // one is open.
  const bool shown = !FOptionGlobal->GetIsVerySilent() && (FOptionGlobal->GetIsVerbose() || aLevel != llVerbose);
  // A build logs a progress line per topic: one that neither the console
  // nor a log file takes is not even made.
  if (!shown && !FLogFileWriter) return;
  const QString line = Format(QStringLiteral("%s [%s] - %s"), {XqvCliLoggingLevelMark(aLevel), aService.toUpper(), aValue});
  if (shown) {
    // The colour has to surround the write. LogRaw also writes to the file, so this branch must
    // not call WriteToFile itself or the line would appear there twice.
    FSvcConsole->SetTextColor(LevelColor(aLevel));
    LogRaw(line);
    FSvcConsole->ResetColors();
  } else {
    WriteToFile(line);
  }
}

void TXqvCliServiceLogging::Log(const QString& aFormat, const QVariantList& aData, TXqvCliServiceLoggingLevel aLevel,
                                const QString& aService) {
  Log(Format(aFormat, aData), aLevel, aService);
}

void TXqvCliServiceLogging::LogInfo(const QString& aValue, const QString& aService) { Log(aValue, llInfo, aService); }

void TXqvCliServiceLogging::LogInfo(const QString& aFormat, const QVariantList& aData, const QString& aService) {
  Log(Format(aFormat, aData), llInfo, aService);
}

void TXqvCliServiceLogging::LogVerbose(const QString& aValue, const QString& aService) {
  if (FOptionGlobal->GetIsVerbose()) Log(aValue, llVerbose, aService);
}

void TXqvCliServiceLogging::LogVerbose(const QString& aFormat, const QVariantList& aData, const QString& aService) {
  // Testing the option before Format spares the formatting work for messages that would be
  // dropped.
  if (FOptionGlobal->GetIsVerbose()) Log(Format(aFormat, aData), llVerbose, aService);
}

void TXqvCliServiceLogging::LogWarning(const QString& aValue, const QString& aService) {
  Log(aValue, llWarning, aService);
}

void TXqvCliServiceLogging::LogWarning(const QString& aFormat, const QVariantList& aData, const QString& aService) {
  Log(Format(aFormat, aData), llWarning, aService);
}

void TXqvCliServiceLogging::LogError(const QString& aValue, const QString& aService) { Log(aValue, llError, aService); }

void TXqvCliServiceLogging::LogError(const QString& aFormat, const QVariantList& aData, const QString& aService) {
  Log(Format(aFormat, aData), llError, aService);
}

void TXqvCliServiceLogging::WaitForUserInput() {
  if (!FOptionGlobal->GetIsSilent()) FSvcConsole->Pause(QString());
}

void RegisterServiceLogging(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceLogging, TXqvCliServiceLogging>();
}
