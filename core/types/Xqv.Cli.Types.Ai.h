#pragma once
// Records of the AI assistant: one answer of the chat service, and the
// descriptors of a function that the model may call with its typed
// parameters (as the tool registry reads them from tool definition files).
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Why the service ended an answer.
enum TXqvOpenAiFinishReason { frStop = 0, frLength, frFunctionCall, frContentFilter, frNull, frToolCalls };

struct TXqvOpenAiChatMessage {
  QString FRole;     // the speaker's role
  QString FContent;
};

// One answer of the chat service.
struct TXqvOpenAiChat {
  QString FId;
  TXqvOpenAiChatMessage FMessage;  // the complete message
  TXqvOpenAiChatMessage FDelta;    // a streamed increment
  TXqvOpenAiFinishReason FFinishReason = frStop;
};

// One parameter of a tool function.
class TXqvAIToolParameter {
 public:
  TXqvAIToolParameter(const QString& AName, const QString& ADataType, const QString& AItemDataType,
                      bool AHasDefault);

  const QString& Name() const { return FName; }
  void SetName(const QString& aValue) { FName = aValue; }
  // The JSON-schema type ("string" when the definition gives none).
  const QString& DataType() const { return FDataType; }
  void SetDataType(const QString& aValue) { FDataType = aValue; }
  // The item type when DataType is "array", else empty.
  const QString& ItemDataType() const { return FItemDataType; }
  void SetItemDataType(const QString& aValue) { FItemDataType = aValue; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& aValue) { FDescription = aValue; }
  // True for a parameter that is not required, so the model may leave it out.
  bool HasDefault() const { return FHasDefault; }
  void SetHasDefault(bool aValue) { FHasDefault = aValue; }
  const QStringList& EnumValues() const { return FEnumValues; }
  QStringList& EnumValues() { return FEnumValues; }
  void SetEnumValues(const QStringList& aValue) { FEnumValues = aValue; }

 private:
  QString FName;
  QString FDataType;
  QString FItemDataType;
  QString FDescription;
  bool FHasDefault = false;
  QStringList FEnumValues;
};

// A function offered to the model; owns its parameters.
class TXqvAiToolFunction {
 public:
  explicit TXqvAiToolFunction(const QString& AName);
  TXqvAiToolFunction(const TXqvAiToolFunction&) = delete;
  TXqvAiToolFunction& operator=(const TXqvAiToolFunction&) = delete;

  const QString& Name() const { return FName; }
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& aValue) { FDescription = aValue; }
  const std::vector<std::unique_ptr<TXqvAIToolParameter>>& Parameters() const { return FParameters; }

  // Appends a new parameter and returns it (still owned by the function).
  TXqvAIToolParameter* AddParameter(const QString& AName, const QString& AType, const QString& AItemType,
                                    bool AHasDefault);
  // The first parameter whose name equals AName, ASCII letters compared
  // without regard to case; null when there is none.
  TXqvAIToolParameter* FindParameter(const QString& AName) const;

 private:
  QString FName;
  QString FDescription;
  std::vector<std::unique_ptr<TXqvAIToolParameter>> FParameters;
};
