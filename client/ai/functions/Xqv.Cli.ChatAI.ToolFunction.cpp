#include "Xqv.Cli.ChatAI.ToolFunction.h"

#include <QJsonDocument>

QJsonObject TXqvChatToolFunction::ToDefinition() const {
  const QJsonDocument schema = QJsonDocument::fromJson(GetParameters().toUtf8());
  QJsonObject function;
  function.insert(QStringLiteral("name"), GetName());
  function.insert(QStringLiteral("description"), GetDescription());
  function.insert(QStringLiteral("parameters"), schema.isObject() ? schema.object() : QJsonObject());
  function.insert(QStringLiteral("strict"), GetStrict());
  QJsonObject definition;
  definition.insert(QStringLiteral("type"), GetType());
  definition.insert(QStringLiteral("function"), function);
  return definition;
}
