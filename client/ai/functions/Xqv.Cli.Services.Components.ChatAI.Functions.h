#pragma once
// The tool functions through which the AI assistant's chat model reads and
// changes the open project, and the registry that lists their definitions
// for a chat request and runs the model's calls.
//
// The model's arguments are outside input. Every tool reads them through
// TXqvGenAiFnArgs, which refuses a member of the wrong JSON type, and checks
// every id before it changes anything, so a refused call leaves the project
// as it was and answers {"error": "..."} in words the model can act on.
// Results are compact JSON in plain ASCII (other characters as \u escapes).
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Xqv.Cli.ChatAI.ToolFunction.h"
#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class IXqvServiceDebugLogging;

// The two texts a tool answers while no project is open.
extern const char* const kXqvGenAiProjectClosedA;  // "Project isn't opened yet. ..."
extern const char* const kXqvGenAiProjectClosedB;  // "Project is not opened yet. ..."

// The arguments of one call. Each getter answers the member's value, or its
// default when the member is absent or JSON null (both mean "not given");
// a member of another JSON type is noted as the call's first error and the
// default is answered. A tool checks Failed() before it acts.
class TXqvGenAiFnArgs {
 public:
  // Blank text counts as an empty object; text that is not a JSON object
  // fails the call with "Invalid JSON arguments".
  explicit TXqvGenAiFnArgs(const QString& anArguments);

  bool Failed() const { return !FError.isEmpty(); }
  const QString& Error() const { return FError; }
  const QJsonObject& Object() const { return FObject; }
  // Whether the member is present and not null.
  bool Given(const char* aName) const;

  // A string; a number or Boolean as its JSON text.
  QString String(const char* aName, const QString& aDefault = QString());
  // A whole number in the range of int, also given as decimal text.
  std::optional<int> Integer(const char* aName);
  // true or false, also the texts "true" and "false" in any letter case.
  std::optional<bool> Boolean(const char* aName);
  // An array whose elements are all strings.
  std::optional<QStringList> StringList(const char* aName);
  // A JSON object.
  std::optional<QJsonObject> Object(const char* aName);

 private:
  void Fail(const char* aName, const char* anExpected);
  QJsonObject FObject;
  QString FError;
};

// A result object as the compact ASCII text the model receives.
QString XqvGenAiResultText(const QJsonObject& aResult);
// {"error": aMessage}, with the extra members first (a list tool's empty
// array).
QString XqvGenAiErrorText(const QString& aMessage, const QJsonObject& anExtra = QJsonObject());

// The base of every tool. A tool keeps no state between calls.
class TXqvGenAiFn_Base : public TXqvChatToolFunction {
 public:
  TXqvGenAiFn_Base(const char* aName, const char* aDescription) : FName(aName), FDescription(aDescription) {}
  QString GetName() const override { return QString::fromLatin1(FName); }
  QString GetDescription() const override { return QString::fromUtf8(FDescription); }
  // An object schema without properties.
  QString GetParameters() const override;
  // The call's arguments text -> its JSON result text.
  virtual QString Execute(const QString& anArguments) = 0;

  // One member of an object: true when it exists and is JSON null (isNull)
  // or a value of the type asked for (aValue set); false when it is absent
  // (isNull true too) or of another type. A string may be given as a number or Boolean (its
  // JSON text), an integer as decimal text, a Boolean as the text "true" or
  // "false" in any letter case; a list only holds strings.
  static bool TryGetString(const QJsonObject& anObject, const QString& aName, QString& aValue, bool& isNull);
  static bool TryGetInteger(const QJsonObject& anObject, const QString& aName, int& aValue, bool& isNull);
  static bool TryGetBoolean(const QJsonObject& anObject, const QString& aName, bool& aValue, bool& isNull);
  static bool TryGetStringList(const QJsonObject& anObject, const QString& aName, QStringList& aValue, bool& isNull);

 private:
  const char* FName;
  const char* FDescription;
};

using TXqvGenAiFn_BaseClass = std::function<std::unique_ptr<TXqvGenAiFn_Base>()>;
// The tools in the order the registry creates them.
const std::vector<TXqvGenAiFn_BaseClass>& XqvGenAiFunctionClasses();

class TXqvCliServiceGenAIFunctions : public TXqvCliService, public IXqvCliServiceGenAIFunctions {
 public:
  TXqvCliServiceGenAIFunctions();
  ~TXqvCliServiceGenAIFunctions() override;
  void Inject(xqv::di::Container& aContainer) override;

  // A failure inside a tool is logged and answered as an "error" object,
  // so the model gets an answer for every call it made.
  QString Execute(const QString& aFunctionName, const QString& anArguments) override;
  QByteArray GetPayload() override;

 private:
  std::vector<std::unique_ptr<TXqvGenAiFn_Base>> FFunctionList;
  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
};

void RegisterServiceGenAIFunctions(xqv::di::Container& aContainer);
