#pragma once
// The user-facing output of console mode: header and usage texts, progress
// lines, the generators' log, error reports and the console form of user
// notifications. Every line goes to the console as the quiet options allow
// and to the log file named on the command line (appended, UTF-8, CR LF,
// flushed per line). Not the developer trace of the debug-logging service.
#include <QString>
#include <QVariantList>

#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.h"

class IXqvCliOptionsGlobal;
class IXqvCliServiceConsole;
class QFile;

class IXqvCliServiceLogging : public virtual IXqvCliService {
 public:
  // Opens the log file of the global options (nothing for a blank path);
  // raises EInOutError when it cannot be opened.
  virtual void InitLogging() = 0;
  // Without mark, tag or colour.
  virtual void LogRaw(const QString& aValue) = 0;
  virtual void LogRaw(const QString& aFormat, const QVariantList& aData) = 0;
  // "<mark> [<TAG>] - <text>"; a verbose line reaches the console only in
  // verbose mode, the log file always.
  virtual void Log(const QString& aValue, TXqvCliServiceLoggingLevel aLevel, const QString& aService) = 0;
  virtual void Log(const QString& aFormat, const QVariantList& aData, TXqvCliServiceLoggingLevel aLevel,
                   const QString& aService) = 0;
  virtual void LogInfo(const QString& aValue, const QString& aService) = 0;
  virtual void LogInfo(const QString& aFormat, const QVariantList& aData, const QString& aService) = 0;
  // Nothing at all (not even in the file) unless verbose mode is on.
  virtual void LogVerbose(const QString& aValue, const QString& aService) = 0;
  virtual void LogVerbose(const QString& aFormat, const QVariantList& aData, const QString& aService) = 0;
  virtual void LogWarning(const QString& aValue, const QString& aService) = 0;
  virtual void LogWarning(const QString& aFormat, const QVariantList& aData, const QString& aService) = 0;
  virtual void LogError(const QString& aValue, const QString& aService) = 0;
  virtual void LogError(const QString& aFormat, const QVariantList& aData, const QString& aService) = 0;
  // The console's pause ("Press any key...") unless silent.
  virtual void WaitForUserInput() = 0;
};

class TXqvCliServiceLogging : public TXqvCliService, public IXqvCliServiceLogging {
 public:
  TXqvCliServiceLogging();
  ~TXqvCliServiceLogging() override;
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;

  void InitLogging() override;
  void LogRaw(const QString& aValue) override;
  void LogRaw(const QString& aFormat, const QVariantList& aData) override;
  void Log(const QString& aValue, TXqvCliServiceLoggingLevel aLevel, const QString& aService) override;
  void Log(const QString& aFormat, const QVariantList& aData, TXqvCliServiceLoggingLevel aLevel,
           const QString& aService) override;
  void LogInfo(const QString& aValue, const QString& aService) override;
  void LogInfo(const QString& aFormat, const QVariantList& aData, const QString& aService) override;
  void LogVerbose(const QString& aValue, const QString& aService) override;
  void LogVerbose(const QString& aFormat, const QVariantList& aData, const QString& aService) override;
  void LogWarning(const QString& aValue, const QString& aService) override;
  void LogWarning(const QString& aFormat, const QVariantList& aData, const QString& aService) override;
  void LogError(const QString& aValue, const QString& aService) override;
  void LogError(const QString& aFormat, const QVariantList& aData, const QString& aService) override;
  void WaitForUserInput() override;

 private:
  void WriteToFile(const QString& aText);

  std::shared_ptr<IXqvCliOptionsGlobal> FOptionGlobal;
  std::shared_ptr<IXqvCliServiceConsole> FSvcConsole;
  std::unique_ptr<QFile> FLogFileWriter;
};

// The mark that starts a line of the level ("(i)", "/!\", "[X]", "...").
QString XqvCliLoggingLevelMark(TXqvCliServiceLoggingLevel aLevel);

// Opens the log file of the command line for appending; a new file is made
// readable by the user only (a file that exists keeps its mode: it may be a
// device or a file the user shares on purpose).
bool XqvCliOpenLogFile(QFile& aFile);

// Registers TXqvCliServiceLogging as the singleton for IXqvCliServiceLogging.
void RegisterServiceLogging(xqv::di::Container& aContainer);
