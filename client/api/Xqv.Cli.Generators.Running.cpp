/*
 * Holds the pointer to the running generator and the base behaviour that generator classes inherit
 * or override. Lines pass through Log, which updates the counters in the generator's info and then
 * calls the virtual WriteLogLine; progress and exception messages take the same path. Operations
 * that need a concrete generator answer neutrally here or throw.
 */
#include "Xqv.Cli.Generators.Running.h"

#include "Xqv.Cli.Types.Generators.h"
#include "Xqv.RichText.SaveHooks.h"
#include "u_Cli_Func_Generator.h"

TXqvGeneratorAbstract* CurrentGenerator = nullptr;

TXqvGeneratorAbstract::TXqvGeneratorAbstract() : FGeneratorInfo(std::make_unique<TXqvGeneratorInfo>()) {}

// Defined here and not in the header, where TXqvGeneratorInfo is only declared: the unique_ptr
// needs the complete type to delete it.
TXqvGeneratorAbstract::~TXqvGeneratorAbstract() {
  // A generator freed while published must not stay reachable.
  if (CurrentGenerator == this) CurrentGenerator = nullptr;
}

QString TXqvGeneratorAbstract::Hook_HelpID(const QString& aTopicId, const QString& aOriginalHelpId) {
  (void)aTopicId;
  return aOriginalHelpId;
}

void TXqvGeneratorAbstract::Log(const QString& aLogLines, TXqvGeneratorLogType aLogType) {
  TXqvGeneratorInfo& info = *FGeneratorInfo;
  switch (aLogType) {
    case TXqvGeneratorLogType::ltInfo: info.SetLogInfoCount(info.GetLogInfoCount() + 1); break;
    case TXqvGeneratorLogType::ltWarning: info.SetLogWarningCount(info.GetLogWarningCount() + 1); break;
    case TXqvGeneratorLogType::ltError: info.SetLogErrorCount(info.GetLogErrorCount() + 1); break;
    default: break;
  }
  // Runs after the counting, so an implementation that reads the counters finds this line
  // included. Types without a counter, such as ltVolatile, are still written.
  WriteLogLine(aLogLines, aLogType);
}

// Being static, it reaches the log through CurrentGenerator, and since Log is virtual an override
// sees the message too.
void TXqvGeneratorAbstract::LogException(const Exception& E) {
  if (!CurrentGenerator) return;
  const QString what = E.ClassName() + QStringLiteral(": ") + E.Message();
  CurrentGenerator->Log(Format(XqvTr("An exception occurred: [ %s ]"), {what}), TXqvGeneratorLogType::ltError);
}

void TXqvGeneratorAbstract::SetAssociatedBuildId(const QString& aBuildId) { FGeneratorInfo->SetCurrentBuildId(aBuildId); }

const TXqvGeneratorClass* TXqvGeneratorAbstract::GetGeneratorClassFromBuildKind(const QString& aBuildKind) {
  return XqvGetGeneratorClass(aBuildKind, QString());
}

bool TXqvGeneratorAbstract::GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage,
                                               QString& aBookmarkName) {
  (void)aTopicId;
  (void)aTitle;
  (void)aPage;
  (void)aBookmarkName;
  return false;
}

void TXqvGeneratorAbstract::DoOnRvProgress(TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone) {
  (void)aOperation;
  const int percent = aStage == TRVProgressStage::rvpstgStarting ? 0
                      : aStage == TRVProgressStage::rvpstgEnding ? 100
                                                                 : aPercentDone;
  // As a volatile line, progress leaves the info, warning and error counts unchanged however often
  // it is reported.
  Log(QStringLiteral("Progress: %1%").arg(percent), TXqvGeneratorLogType::ltVolatile);
}

void TXqvGeneratorAbstract::LogIndent(bool aIndent) {
  if (aIndent) ++FLogIndent;
  else if (FLogIndent > 0) --FLogIndent;
}

QString TXqvGeneratorAbstract::RunBuiltInScript(const QString& aScript, const QString& aName) {
  (void)aScript;
  // Throwing keeps a caller from taking an empty result for the output of a script that never ran.
  throw Exception(QStringLiteral("The generator has no built-in script engine to run \"%1\"").arg(aName));
}
