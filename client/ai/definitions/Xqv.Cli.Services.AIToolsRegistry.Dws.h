#pragma once
// Tool definitions read from "*.json" files of a folder (one tool per file)
// and written as the "tools" array of a chat request. The registry only
// describes tools; it runs none. The files are outside input: every problem
// is reported through OnLog with ltError and the file is skipped.
#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Types.Ai.h"
#include "Xqv.EventProc.h"
#include "Xqv.Types.h"

namespace xqv::di {
class Container;
}

class IXqvCliServiceAiToolsRegistry : public virtual IXqvCliService {
 public:
  using TLogEvent = TXqvEvent<IXqvCliServiceAiToolsRegistry*, TXqvLogType, const QString&>;
  virtual TLogEvent& OnLog() = 0;
  // Appends the tools of every "*.json" file directly in the folder (by
  // name); the tools loaded before stay.
  virtual void ScanDirectory(const QString& aDirectory) = 0;
  virtual void SetStrictSchema(bool aValue) = 0;
  // The JSON text of an array of one definition per loaded tool, in load
  // order, every object's members in the order written (a parameter's
  // place is the one its file gives it).
  virtual QByteArray ToJSONArray() = 0;
};

// Reads one tool definition; null with anError ("Invalid JSON content",
// "Missing \"name\" in tool definition.") when the bytes do not hold one.
std::unique_ptr<TXqvAiToolFunction> XqvReadAiToolDefinition(const QByteArray& aBytes, QString& anError);
// The JSON text of the request definition of one tool, strict or not.
QByteArray XqvAiToolDefinitionJson(const TXqvAiToolFunction& aTool, bool aStrict);

class TXqvCliServiceAiToolsRegistry_Dws : public TXqvCliService, public IXqvCliServiceAiToolsRegistry {
 public:
  QString ServiceName() const override { return QStringLiteral("AIToolsRegistry.Dws"); }
  TLogEvent& OnLog() override { return FOnLog; }
  void ScanDirectory(const QString& aDirectory) override;
  void SetStrictSchema(bool aValue) override { FStrictSchema = aValue; }
  QByteArray ToJSONArray() override;

  const std::vector<std::unique_ptr<TXqvAiToolFunction>>& Tools() const { return FTools; }

 private:
  void LoadFile(const QString& aFileName);
  void Log(const QString& aText) { FOnLog.Invoke(this, ltError, aText); }

  TLogEvent FOnLog;
  std::vector<std::unique_ptr<TXqvAiToolFunction>> FTools;
  bool FStrictSchema = true;
};

// Registers the registry as the singleton IXqvCliServiceAiToolsRegistry.
void RegisterServiceAiToolsRegistry(xqv::di::Container& aContainer);
