#pragma once
// What the chat-completions client knows of a tool function: the type word
// of a definition ("function"), the strict flag, and the definition object
// that goes into a request's "tools" array. The program's tools derive from
// it and add their names, descriptions, parameter schemas and execution.
#include <QByteArray>
#include <QString>

class TXqvChatToolFunction {
 public:
  virtual ~TXqvChatToolFunction() = default;

  virtual QString GetName() const = 0;
  virtual QString GetDescription() const = 0;
  // The JSON-schema text of the parameters: one complete JSON object.
  virtual QString GetParameters() const = 0;

  virtual QString GetType() const { return QStringLiteral("function"); }
  virtual bool GetStrict() const { return FStrict; }
  virtual void SetStrict(bool aValue) { FStrict = aValue; }

  // The JSON text of {"type": <type>, "function": {"name", "description",
  // "parameters" (the schema text parsed), "strict"}}, every object's
  // members in the order written (the schema's properties as the tool lists
  // them). A schema text that does not parse as an object gives an empty
  // parameters object.
  QByteArray ToDefinition() const;

 private:
  bool FStrict = false;
};
