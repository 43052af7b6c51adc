#pragma once
// The script host: a caller loads a script (from a file or a string), has it
// compiled with the whole script API registered, and then runs it or calls
// its functions by name. Compile and run-time messages are kept as
// TXqvScriptMessage lists; every printed text goes at once to OnPrint.
// Transient: every user resolves its own host.
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Services.Scripter.Dws.Registration.h"
#include "Xqv.EventProc.h"

class IXqvServiceDebugLogging;
class IXqvServiceCancellationToken;
class TXqvScriptEngine;
class TXqvScriptProgram;

// A script error that ends a function call of the host.
XQV_DECLARE_EXCEPTION(EXqvScriptException, Exception);

using TXqvScriptPrintEvent = TXqvEvent<const QString&>;

class IXqvCliServiceScripter : public virtual IXqvCliService {
 public:
  // True when the program has no error message.
  virtual bool CompileScript(bool isSilent) = 0;
  virtual const TXqvScriptMessageList& GetMessagesCompile() const = 0;
  virtual const TXqvScriptMessageList& GetMessagesRuntime() const = 0;
  // The kept compiled program, or null.
  virtual std::shared_ptr<TXqvScriptProgram> GetProgram() const = 0;
  // False when the file does not exist (name and text are then empty).
  virtual bool LoadFromFile(const QString& aScriptFilePath, const QString& aScriptName) = 0;
  virtual bool LoadFromString(const QString& aScriptContent, const QString& aScriptName) = 0;
  virtual void RegisterAll() = 0;
  // The function's result, or Null (no such function, or a silent failure).
  virtual QVariant RunFunction(const QString& aFunctionName, const QVariantList& aArgs, bool isSilent) = 0;
  // True when the run produced no error message; releases the program.
  virtual bool RunScript(bool isSilent) = 0;
  virtual void SetUseHtmlFilter(bool doUseHtmlFilter) = 0;
  // The owner's generator-info field, read at every compile (see the
  // registration service).
  virtual void SetVariableAddress_GeneratorInfo(const void* anAddress, TXqvScriptGlobalReader aReader) = 0;
  template <class T>
  void SetVariableAddress_GeneratorInfo(T* const* anAddress) {
    SetVariableAddress_GeneratorInfo(anAddress, [anAddress] {
      return anAddress && *anAddress ? TXqvScriptNativeRef::Unowned(*anAddress) : TXqvScriptNativeRef();
    });
  }
  // The field of an owner that holds its generator info by unique_ptr.
  template <class T>
  void SetVariableAddress_GeneratorInfo(const std::unique_ptr<T>* anAddress) {
    SetVariableAddress_GeneratorInfo(anAddress, [anAddress] {
      return anAddress && *anAddress ? TXqvScriptNativeRef::Unowned(anAddress->get()) : TXqvScriptNativeRef();
    });
  }
  // The caller's cancellation token: a cancelled token ends a running script
  // (and a function call) with a run-time error. Null: no cancellation.
  virtual void SetCancellationToken(std::shared_ptr<IXqvServiceCancellationToken> aToken) = 0;
  // Each handler receives one printed text (never an empty one; a line break
  // arrives as its own "\r\n").
  virtual TXqvScriptPrintEvent& OnPrint() = 0;
  // While set, a concatenation printed by the scripts run goes to aPrintParts
  // as its parts in order (see TXqvScriptExecution::SetPrintParts) instead
  // of going joined to OnPrint. Empty: everything goes to OnPrint.
  virtual void SetPrintParts(std::function<void(const QString* aParts, qsizetype aCount)> aPrintParts) = 0;
};

// What does not depend on the engine: the loaded script and the messages.
class TXqvCliServiceScripter : public TXqvCliService, public virtual IXqvCliServiceScripter {
 public:
  TXqvCliServiceScripter();
  QString ServiceName() const override { return TXqvService::ServiceName(); }
  void Inject(xqv::di::Container& aContainer) override;
  bool LoadFromString(const QString& aScriptContent, const QString& aScriptName) override;
  bool LoadFromFile(const QString& aScriptFilePath, const QString& aScriptName) override;
  const TXqvScriptMessageList& GetMessagesCompile() const override { return FMessagesCompileTime; }
  const TXqvScriptMessageList& GetMessagesRuntime() const override { return FMessagesRunTime; }
  TXqvScriptPrintEvent& OnPrint() override;
  void SetPrintParts(std::function<void(const QString*, qsizetype)> aPrintParts) override {
    FPrintParts = std::move(aPrintParts);
  }
  // Called by the execution for every printed text.
  void DoInvokeEvent_Print(const QString& aMessage);

  const QString& CurrentScriptName() const { return FCurrentScriptName; }
  const QString& ScriptContent() const { return FScriptContent; }

 protected:
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  QString FCurrentScriptName;
  QString FScriptContent;
  QString FScriptPath;  // the loaded file (includes are looked up beside it)
  TXqvScriptMessageList FMessagesCompileTime;
  TXqvScriptMessageList FMessagesRunTime;
  std::unique_ptr<TXqvScriptPrintEvent> FOnPrint;
  std::function<void(const QString*, qsizetype)> FPrintParts;
};

class TXqvCliServiceScripter_DWS : public TXqvCliServiceScripter {
 public:
  TXqvCliServiceScripter_DWS();
  ~TXqvCliServiceScripter_DWS() override;
  void Inject(xqv::di::Container& aContainer) override;

  bool CompileScript(bool isSilent) override;
  std::shared_ptr<TXqvScriptProgram> GetProgram() const override { return FDwsProgram; }
  void RegisterAll() override;
  QVariant RunFunction(const QString& aFunctionName, const QVariantList& aArgs, bool isSilent) override;
  bool RunScript(bool isSilent) override;
  void SetUseHtmlFilter(bool doUseHtmlFilter) override;
  using IXqvCliServiceScripter::SetVariableAddress_GeneratorInfo;
  void SetVariableAddress_GeneratorInfo(const void* anAddress, TXqvScriptGlobalReader aReader) override;
  void SetCancellationToken(std::shared_ptr<IXqvServiceCancellationToken> aToken) override;

  bool UseHtmlFilter() const;
  // With the API declared (what RegisterAll asked for is done first).
  TXqvScriptEngine& Engine();

 private:
  // The first RegisterAll only marks the API as asked for: it goes into the
  // engine before the engine is first handed out or compiles.
  void DeclarePendingApi();
  void DeclareApi();
  bool FApiAsked = false;
  bool FApiPending = false;
  void AppendMessages(const TXqvScriptMessageInfoList& aFrom, TXqvScriptMessageList& aTo) const;
  std::function<bool()> CancelCheck() const;
  std::shared_ptr<IXqvCliServiceScripter_Registration> FSvcDwsRegistration;
  std::shared_ptr<IXqvServiceCancellationToken> FCancellationToken;
  std::unique_ptr<TXqvScriptEngine> FDwsCompiler;
  std::shared_ptr<TXqvScriptProgram> FDwsProgram;
  const void* FGeneratorInfoAddress = nullptr;
};

// Registers TXqvCliServiceScripter_DWS as the transient for IXqvCliServiceScripter.
void RegisterServiceScripterDws(xqv::di::Container& aContainer);
