/*
 * Keeps one loaded script with its name and path, compiles it through the engine this host owns,
 * and runs it or calls single functions in it. Loading only stores text; compiling turns that text
 * into the kept program, and running or calling works on that program, so the order is inject,
 * register the API, load, compile, then run or call. Printed text comes back through one print
 * event, and messages are copied into separate compile-time and run-time lists. Failures are
 * logged when a logging service was resolved; compiling, running and calling then rethrow them or,
 * if silent, return a plain failure value.
 */
#include "Xqv.Cli.Services.Scripter.h"

#include <QFile>
#include <QFileInfo>

#include "Xqv.Cli.Scripter.Natives.h"
#include "Xqv.Script.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"

namespace {

// True for an empty string too. Every code up to 32 counts as blank, so a tab or line break does,
// while a no-break space (160) does not.
bool IsBlank(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 32) return false;
  return true;
}

QString BoolText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

}  // namespace

// TXqvCliServiceScripter -------------------------------------------------------------------------------

TXqvCliServiceScripter::TXqvCliServiceScripter() { FCurrentScriptName.clear(); }

// The logging service is optional: it may stay null, which is why each catch block tests it before
// use.
void TXqvCliServiceScripter::Inject(xqv::di::Container& aContainer) {
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

bool TXqvCliServiceScripter::LoadFromString(const QString& aScriptContent, const QString& aScriptName) {
  try {
    FCurrentScriptName.clear();
    FScriptContent.clear();
    FCurrentScriptName = IsBlank(aScriptName) ? QStringLiteral("script") : aScriptName;
    FScriptContent = aScriptContent;
    return true;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter.LoadFromString(CONTENT, \"%s\")"), {aScriptName});
    throw;
  }
}

bool TXqvCliServiceScripter::LoadFromFile(const QString& aScriptFilePath, const QString& aScriptName) {
  try {
    FCurrentScriptName.clear();
    FScriptContent.clear();
    FScriptPath.clear();
    QFileInfo fi(aScriptFilePath);
    // A directory or a missing file ends here with name, text and path all cleared, so nothing of
    // the previous script remains loaded.
    if (aScriptFilePath.isEmpty() || !fi.isFile()) return false;
    QFile f(aScriptFilePath);
    if (!f.open(QIODevice::ReadOnly))
      throw EInOutError(QStringLiteral("Cannot open file \"%s\". %s"), {aScriptFilePath, f.errorString()});
    QString text = XqvDecodeTextDetect(f.readAll());
    // A blank name falls back to the file's own name: "scripts/hooks.pas" is loaded as
    // "hooks.pas".
    bool ok = LoadFromString(text, IsBlank(aScriptName) ? fi.fileName() : aScriptName);
    // Set only after the text was taken over, and absolute, so a later change of the working
    // directory does not affect it.
    FScriptPath = fi.absoluteFilePath();
    return ok;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter.LoadFromFile(\"%s\", \"%s\")"),
                                     {aScriptFilePath, aScriptName});
    throw;
  }
}

// The event is created on first request. Until someone asks for it, printed text is dropped in
// DoInvokeEvent_Print.
TXqvScriptPrintEvent& TXqvCliServiceScripter::OnPrint() {
  if (!FOnPrint) FOnPrint = std::make_unique<TXqvScriptPrintEvent>();
  return *FOnPrint;
}

void TXqvCliServiceScripter::DoInvokeEvent_Print(const QString& aMessage) {
  if (aMessage.isEmpty() || !FOnPrint) return;
  FOnPrint->Invoke(aMessage);
}

// TXqvCliServiceScripter_DWS ---------------------------------------------------------------------------

TXqvCliServiceScripter_DWS::TXqvCliServiceScripter_DWS() : FDwsCompiler(std::make_unique<TXqvScriptEngine>()) {}

// The program goes before the engine that compiled it, and the registration service last. A caller
// that kept the pointer from GetProgram still holds the program after this.
TXqvCliServiceScripter_DWS::~TXqvCliServiceScripter_DWS() {
  FDwsProgram.reset();
  FDwsCompiler.reset();
  FSvcDwsRegistration.reset();
}

void TXqvCliServiceScripter_DWS::Inject(xqv::di::Container& aContainer) {
  TXqvCliServiceScripter::Inject(aContainer);
  FSvcDwsRegistration = aContainer.TryResolve<IXqvCliServiceScripter_Registration>();
  // With this fallback the registration service is set after Inject. DeclareApi and
  // SetVariableAddress_GeneratorInfo use it without a test, so Inject must come first.
  if (!FSvcDwsRegistration) FSvcDwsRegistration = std::make_shared<TXqvCliServiceScripter_DWS_Registration>();
}

void TXqvCliServiceScripter_DWS::AppendMessages(const TXqvScriptMessageInfoList& aFrom, TXqvScriptMessageList& aTo) const {
  for (const TXqvScriptMessageInfo& m : aFrom) {
    TXqvScriptMessage s;
    s.line = m.line > 0 ? m.line : 0;
    s.col = m.line > 0 ? m.col : 0;
    s.msg = m.text;
    s.module = FCurrentScriptName;
    s.kind = m.kind == TXqvScriptMessageInfo::mkError ? llError
             : m.kind == TXqvScriptMessageInfo::mkWarning ? llWarning
                                                          : llInfo;
    aTo.push_back(s);
  }
}

// The check holds its own reference to the token, so a run in progress keeps the token it started
// with even if SetCancellationToken replaces it. Without a token the function is empty.
std::function<bool()> TXqvCliServiceScripter_DWS::CancelCheck() const {
  if (!FCancellationToken) return {};
  return [t = FCancellationToken] { return t->IsCanceled(); };
}

bool TXqvCliServiceScripter_DWS::CompileScript(bool isSilent) {
  // Outside the try block, so a failure to declare the API reaches the caller even when isSilent
  // is true.
  DeclarePendingApi();
  try {
    // Dropped before compiling: if Compile throws, no older program is left to run by mistake. A
    // program with script errors is still kept, though the result is False.
    FDwsProgram.reset();
    FMessagesCompileTime.clear();
    FDwsProgram = FDwsCompiler->Compile(FScriptContent, FCurrentScriptName, FScriptPath);
    bool ok = FDwsProgram->ErrorCount() == 0;
    AppendMessages(FDwsProgram->Messages(), FMessagesCompileTime);
    return ok;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter_DWS.CompileScript(%s)"), {BoolText(isSilent)});
    if (!isSilent) throw;
    return false;
  }
}

bool TXqvCliServiceScripter_DWS::RunScript(bool isSilent) {
  try {
    FMessagesRunTime.clear();
    if (!FDwsProgram) throw EInvalidOperation(QStringLiteral("There is no compiled program to run"));
    // the program is released on every way out: a new run needs a new compile
    std::shared_ptr<TXqvScriptProgram> prog = std::move(FDwsProgram);
    FDwsProgram.reset();
    auto ex = prog->BeginExecution([this](const QString& t) { DoInvokeEvent_Print(t); }, CancelCheck());
    // Must be set before RunMain, since each run has a new execution that knows nothing of earlier
    // settings.
    if (FPrintParts) ex->SetPrintParts(FPrintParts);
    ex->RunMain();
    AppendMessages(ex->Messages(), FMessagesRunTime);
    return ex->ErrorCount() == 0;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter_DWS.RunScript(%s)"), {BoolText(isSilent)});
    if (!isSilent) throw;
    return false;
  }
}

// Unlike RunScript, this keeps the program, so several functions can be called after one compile.
// Each call gets its own execution and leaves the run-time message list alone.
QVariant TXqvCliServiceScripter_DWS::RunFunction(const QString& aFunctionName, const QVariantList& aArgs, bool isSilent) {
  try {
    if (!FDwsProgram) throw EInvalidOperation(QStringLiteral("There is no compiled program to call"));
    if (!FDwsProgram->HasFunction(aFunctionName)) return QVariant();
    std::shared_ptr<TXqvScriptProgram> prog = FDwsProgram;  // a print handler may recompile
    auto ex = prog->BeginExecution([this](const QString& t) { DoInvokeEvent_Print(t); }, CancelCheck());
    if (FPrintParts) ex->SetPrintParts(FPrintParts);
    try {
      return ex->CallFunction(aFunctionName, aArgs);
    } catch (const TXqvScriptError& e) {
      // Turns the engine's error into the host's exception type. The outer catch then logs it and
      // either rethrows it or returns Null.
      throw EXqvScriptException(e.Message());
    }
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter_DWS.RunFunction(\"%s\", ARRAY, %s)"),
                                     {aFunctionName, BoolText(isSilent)});
    if (!isSilent) throw;
    return QVariant();
  }
}

// Declaring the whole API costs more than a small build's own work: a host
// that never compiles (the built-in one of a build without a hooks script)
// does without. A later call declares at once (and meets the registrars'
// once-only check, as it always did).
void TXqvCliServiceScripter_DWS::RegisterAll() {
  // The first call sets both flags and declares nothing; CompileScript or Engine does that later.
  // If a second call comes before either, it declares the pending API and then declares once more.
  if (!FApiAsked) {
    FApiAsked = true;
    FApiPending = true;
    return;
  }
  DeclarePendingApi();
  DeclareApi();
}

void TXqvCliServiceScripter_DWS::DeclarePendingApi() {
  if (!FApiPending) return;
  // Cleared before declaring, so a declaration that throws is not tried again by the next compile.
  FApiPending = false;
  DeclareApi();
}

void TXqvCliServiceScripter_DWS::DeclareApi() {
  try {
    FSvcDwsRegistration->RegisterAll(*FDwsCompiler);
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter_DWS.RegisterAll()"));
    throw;
  }
}

TXqvScriptEngine& TXqvCliServiceScripter_DWS::Engine() {
  DeclarePendingApi();
  return *FDwsCompiler;
}

void TXqvCliServiceScripter_DWS::SetUseHtmlFilter(bool doUseHtmlFilter) { FDwsCompiler->SetUseHtmlFilter(doUseHtmlFilter); }
bool TXqvCliServiceScripter_DWS::UseHtmlFilter() const { return FDwsCompiler->UseHtmlFilter(); }

// The reader looks at the owner's field when it is called, not now. The owner may fill the field
// later, but the field must outlive every use of the reader.
void TXqvCliServiceScripter_DWS::SetVariableAddress_GeneratorInfo(const void* anAddress, TXqvScriptGlobalReader aReader) {
  try {
    FGeneratorInfoAddress = anAddress;
    FSvcDwsRegistration->SetVariableAddress_GeneratorInfo(anAddress, std::move(aReader));
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceScripter_DWS.SetVariableAddress_GeneratorInfo(%d)"),
                                     {QVariant::fromValue(qulonglong(reinterpret_cast<quintptr>(anAddress)))});
    throw;
  }
}

void TXqvCliServiceScripter_DWS::SetCancellationToken(std::shared_ptr<IXqvServiceCancellationToken> aToken) {
  FCancellationToken = std::move(aToken);
}

void RegisterServiceScripterDws(xqv::di::Container& aContainer) {
  aContainer.RegisterTransient<IXqvCliServiceScripter, TXqvCliServiceScripter_DWS>();
}
