/*
 * Turns JSON tool descriptions into TXqvAiToolFunction objects and turns those objects back into
 * the definitions a chat request carries. A folder scan feeds its files one by one through the
 * reader, which yields either a tool for the list or an error text for the log; writing walks that
 * list and builds the definitions afresh. Strictness is applied while writing, so the flag can
 * change after a scan without reading the files again. Enumeration values pass through the tool
 * object as text and get their JSON type back from the parameter's type.
 */
#include "Xqv.Cli.Services.AIToolsRegistry.Dws.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

// The files are read, and the definitions written, with their members in
// the order they stand in: a model is shown the parameters as the author of
// the file lists them.
using TJson = nlohmann::ordered_json;

// A missing key and a value of another type both read as an empty string, so callers test for
// emptiness alone: "name": 5 counts as a missing name.
QString Text(const TJson& anObject, const char* aKey) {
  const auto it = anObject.find(aKey);
  return it != anObject.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

std::string Utf8(const QString& aText) { return aText.toStdString(); }

// The text of an enumeration value as the file gives it.
QString ValueText(const TJson& aValue) {
  if (aValue.is_string()) return QString::fromStdString(aValue.get<std::string>());
  if (aValue.is_boolean()) return aValue.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  // is_number_integer holds for unsigned values too; the inner test picks the unsigned read, so a
  // value above the signed 64-bit range keeps its digits.
  if (aValue.is_number_integer())
    return aValue.is_number_unsigned() ? QString::number(aValue.get<quint64>()) : QString::number(aValue.get<qint64>());
  if (aValue.is_number_float()) {
    // A whole number written as 5.0 becomes "5", which EnumValue can read back for an integer
    // parameter; 2.5 stays "2.5", and 17 significant digits are enough to restore a double from
    // its text.
    const double d = aValue.get<double>();
    // The range first: a double beyond 64 bits has no integer to compare with.
    return qAbs(d) < 9e15 && d == static_cast<double>(static_cast<qint64>(d)) ? QString::number(static_cast<qint64>(d))
                                                                               : QString::number(d, 'g', 17);
  }
  if (aValue.is_null()) return QStringLiteral("null");
  return QString::fromStdString(aValue.dump(-1, ' ', false, TJson::error_handler_t::replace));
}

// An enumeration value converted by the parameter's type.
TJson EnumValue(const QString& aDataType, const QString& aText) {
  // The text " 7 " of an integer parameter becomes the number 7, and text that does not parse
  // becomes 0. For a boolean the word true, in whatever letter case, gives true and other text
  // false.
  bool ok = false;
  if (aDataType.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0) {
    const qint64 v = aText.trimmed().toLongLong(&ok);
    return ok ? TJson(v) : TJson(0);
  }
  if (aDataType.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0) {
    const double v = aText.trimmed().toDouble(&ok);
    return ok ? TJson(v) : TJson(0);
  }
  if (aDataType.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0)
    return TJson(aText.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
  return TJson(Utf8(aText));
}

// The strict form lists all parameters as required and marks the optional ones by a nullable type.
// An integer "limit" with a default gets the type ["integer","null"] and a place in "required"; in
// the loose form it is plain "integer" and left out of "required".
TJson DefinitionOf(const TXqvAiToolFunction& aTool, bool aStrict) {
  TJson properties = TJson::object();
  TJson required = TJson::array();
  for (const auto& p : aTool.Parameters()) {
    TJson property = TJson::object();
    if (aStrict && p->HasDefault())
      property["type"] = TJson::array({Utf8(p->DataType()), "null"});
    else
      property["type"] = Utf8(p->DataType());
    if (!p->EnumValues().isEmpty()) {
      TJson values = TJson::array();
      for (const QString& v : p->EnumValues()) values.push_back(EnumValue(p->DataType(), v));
      property["enum"] = std::move(values);
    }
    if (p->DataType() == QLatin1String("array") && !p->ItemDataType().isEmpty()) {
      TJson items = TJson::object();
      items["type"] = Utf8(p->ItemDataType());
      property["items"] = std::move(items);
    }
    property["description"] = Utf8(p->Description());
    properties[Utf8(p->Name())] = std::move(property);
    if (aStrict || !p->HasDefault()) required.push_back(Utf8(p->Name()));
  }
  // The JSON type keeps insertion order, so the order of these assignments is the order of the
  // members in the text.
  TJson parameters = TJson::object();
  parameters["type"] = "object";
  if (aStrict) parameters["additionalProperties"] = false;
  parameters["properties"] = std::move(properties);
  parameters["required"] = std::move(required);
  TJson function = TJson::object();
  function["name"] = Utf8(aTool.Name());
  function["description"] = Utf8(aTool.Description());
  if (aStrict) function["strict"] = true;
  function["parameters"] = std::move(parameters);
  TJson definition = TJson::object();
  definition["type"] = "function";
  definition["function"] = std::move(function);
  return definition;
}

QByteArray TextOf(const TJson& aValue) {
  // Compact, on one line; bytes that are not valid UTF-8 are replaced instead of making dump
  // throw.
  return QByteArray::fromStdString(aValue.dump(-1, ' ', false, TJson::error_handler_t::replace));
}

}  // namespace

std::unique_ptr<TXqvAiToolFunction> XqvReadAiToolDefinition(const QByteArray& aBytes, QString& anError) {
  QByteArray bytes = aBytes;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  // The last argument turns exceptions off: malformed text comes back as a discarded value, tested
  // next.
  const TJson root = TJson::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    anError = QStringLiteral("Invalid JSON content");
    return nullptr;
  }
  const QString name = Text(root, "name");
  if (name.isEmpty()) {
    anError = QStringLiteral("Missing \"name\" in tool definition.");
    return nullptr;
  }
  auto tool = std::make_unique<TXqvAiToolFunction>(name);
  tool->SetDescription(Text(root, "description"));
  const auto parametersIt = root.find("parameters");
  // A tool without a usable "parameters" object is still valid and is returned with no parameters.
  if (parametersIt == root.end() || !parametersIt->is_object()) return tool;
  const TJson& parameters = *parametersIt;
  QStringList required;
  if (const auto r = parameters.find("required"); r != parameters.end() && r->is_array())
    for (const TJson& name : *r)
      if (name.is_string()) required << QString::fromStdString(name.get<std::string>());
  const auto propertiesIt = parameters.find("properties");
  if (propertiesIt == parameters.end() || !propertiesIt->is_object()) return tool;
  for (const auto& [key, value] : propertiesIt->items()) {
    // A property whose schema is not an object is read as if it were empty, giving a string
    // parameter without description. It is static because p refers to it.
    static const TJson none = TJson::object();
    const TJson& p = value.is_object() ? value : none;
    const QString parameterName = QString::fromStdString(key);
    QString type = Text(p, "type");
    if (type.isEmpty()) type = QStringLiteral("string");
    QString itemType;
    if (type == QLatin1String("array"))
      if (const auto items = p.find("items"); items != p.end() && items->is_object()) itemType = Text(*items, "type");
    // Being absent from "required" is what marks a parameter as optional. With the properties path
    // and limit and "required": ["path"], limit has a default; without a "required" array both
    // would.
    const bool hasDefault = !required.contains(parameterName, Qt::CaseInsensitive);
    TXqvAIToolParameter* parameter = tool->AddParameter(parameterName, type, itemType, hasDefault);
    parameter->SetDescription(Text(p, "description"));
    if (const auto values = p.find("enum"); values != p.end() && values->is_array())
      for (const TJson& e : *values) parameter->EnumValues() << ValueText(e);
  }
  return tool;
}

QByteArray XqvAiToolDefinitionJson(const TXqvAiToolFunction& aTool, bool aStrict) {
  return TextOf(DefinitionOf(aTool, aStrict));
}

void TXqvCliServiceAiToolsRegistry_Dws::LoadFile(const QString& aFileName) {
  try {
    QFile file(aFileName);
    if (!file.exists()) return Log(QStringLiteral("File not found: ") + aFileName);
    if (!file.open(QIODevice::ReadOnly)) throw EInOutError(file.errorString());
    QString error;
    auto tool = XqvReadAiToolDefinition(file.readAll(), error);
    if (!tool) return Log(error);
    FTools.push_back(std::move(tool));
  } catch (...) {
    Log(QStringLiteral("Error parsing file \"%1\": %2")
            .arg(QFileInfo(aFileName).fileName(), XqvExceptionMessage(std::current_exception())));
  }
}

void TXqvCliServiceAiToolsRegistry_Dws::ScanDirectory(const QString& aDirectory) {
  const QDir dir(aDirectory);
  // An empty name is refused separately because QDir takes it as the working directory, which
  // would then be scanned.
  if (aDirectory.isEmpty() || !dir.exists()) return Log(QStringLiteral("Directory not found: ") + aDirectory);
  const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  for (const QString& name : names) LoadFile(dir.filePath(name));
}

QByteArray TXqvCliServiceAiToolsRegistry_Dws::ToJSONArray() {
  TJson tools = TJson::array();
  for (const auto& tool : FTools) tools.push_back(DefinitionOf(*tool, FStrictSchema));
  return TextOf(tools);
}

void RegisterServiceAiToolsRegistry(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceAiToolsRegistry, TXqvCliServiceAiToolsRegistry_Dws>();
}
