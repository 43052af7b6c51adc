/*
 * Builds a tool's entry for a request's "tools" array by parsing the schema text the derived tool
 * supplies and wrapping it with the name, description and strict flag.
 */
#include "Xqv.Cli.ChatAI.ToolFunction.h"

#include <nlohmann/json.hpp>

QByteArray TXqvChatToolFunction::ToDefinition() const {
  using TJson = nlohmann::ordered_json;
  const QByteArray text = GetParameters().toUtf8();
  // Parsing runs without exceptions; malformed text gives a discarded value, caught by the next
  // test.
  TJson schema = TJson::parse(text.constBegin(), text.constEnd(), nullptr, false);
  if (schema.is_discarded() || !schema.is_object()) schema = TJson::object();
  TJson function = TJson::object();
  function["name"] = GetName().toStdString();
  function["description"] = GetDescription().toStdString();
  function["parameters"] = std::move(schema);
  function["strict"] = GetStrict();
  TJson definition = TJson::object();
  definition["type"] = GetType().toStdString();
  definition["function"] = std::move(function);
  return QByteArray::fromStdString(definition.dump(-1, ' ', false, TJson::error_handler_t::replace));
}
