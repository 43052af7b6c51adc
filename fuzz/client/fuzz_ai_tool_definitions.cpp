// Reads arbitrary bytes as a tool-definition file (the files are outside
// input): every text must give a tool or be refused with its message, never
// crash; a tool read must be written, strict and loose, as JSON that reads
// back with its parameters in the same order, and reading that definition's
// function again must give the same parameters.
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Xqv.Cli.Services.AIToolsRegistry.Dws.h"

namespace {

QStringList Names(const TXqvAiToolFunction& aTool) {
  QStringList names;
  for (const auto& p : aTool.Parameters()) names << p->Name();
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  QString error;
  const std::unique_ptr<TXqvAiToolFunction> tool = XqvReadAiToolDefinition(bytes, error);
  if (!tool) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  for (const bool strict : {true, false}) {
    const QByteArray written = XqvAiToolDefinitionJson(*tool, strict);
    if (!QJsonDocument::fromJson(written).isObject()) std::abort();
    // The function part of the definition is itself a definition file.
    const auto json = nlohmann::ordered_json::parse(written.toStdString(), nullptr, false);
    if (json.is_discarded()) std::abort();
    const std::string function = json["function"].dump();
    QString again;
    const auto reread = XqvReadAiToolDefinition(QByteArray::fromStdString(function), again);
    if (!reread || Names(*reread) != Names(*tool)) std::abort();
  }
  return 0;
}
