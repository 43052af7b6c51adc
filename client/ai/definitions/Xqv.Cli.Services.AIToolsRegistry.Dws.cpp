#include "Xqv.Cli.Services.AIToolsRegistry.Dws.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

// The text of an enumeration value as the file gives it.
QString ValueText(const QJsonValue& aValue) {
  switch (aValue.type()) {
    case QJsonValue::String: return aValue.toString();
    case QJsonValue::Bool: return aValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = aValue.toDouble();
      return d == static_cast<double>(static_cast<qint64>(d)) && qAbs(d) < 9e15 ? QString::number(static_cast<qint64>(d))
                                                                                 : QString::number(d, 'g', 17);
    }
    case QJsonValue::Null: return QStringLiteral("null");
    default: return QString::fromUtf8(QJsonDocument::fromVariant(aValue.toVariant()).toJson(QJsonDocument::Compact));
  }
}

// An enumeration value converted by the parameter's type.
QJsonValue EnumValue(const QString& aDataType, const QString& aText) {
  bool ok = false;
  if (aDataType.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0) {
    const qint64 v = aText.trimmed().toLongLong(&ok);
    return ok ? QJsonValue(v) : QJsonValue(0);
  }
  if (aDataType.compare(QLatin1String("number"), Qt::CaseInsensitive) == 0) {
    const double v = aText.trimmed().toDouble(&ok);
    return ok ? QJsonValue(v) : QJsonValue(0);
  }
  if (aDataType.compare(QLatin1String("boolean"), Qt::CaseInsensitive) == 0)
    return QJsonValue(aText.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
  return QJsonValue(aText);
}

}  // namespace

std::unique_ptr<TXqvAiToolFunction> XqvReadAiToolDefinition(const QByteArray& aBytes, QString& anError) {
  QByteArray bytes = aBytes;
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
    anError = QStringLiteral("Invalid JSON content");
    return nullptr;
  }
  const QJsonObject root = doc.object();
  const QString name = root.value(QLatin1String("name")).toString();
  if (name.isEmpty()) {
    anError = QStringLiteral("Missing \"name\" in tool definition.");
    return nullptr;
  }
  auto tool = std::make_unique<TXqvAiToolFunction>(name);
  tool->SetDescription(root.value(QLatin1String("description")).toString());
  const QJsonObject parameters = root.value(QLatin1String("parameters")).toObject();
  QStringList required;
  for (const QJsonValue& r : parameters.value(QLatin1String("required")).toArray()) required << r.toString();
  const QJsonObject properties = parameters.value(QLatin1String("properties")).toObject();
  // QJsonObject iterates its members by name, which is also the order they
  // are written in again.
  for (auto it = properties.begin(); it != properties.end(); ++it) {
    const QJsonObject p = it.value().toObject();
    QString type = p.value(QLatin1String("type")).toString();
    if (type.isEmpty()) type = QStringLiteral("string");
    QString itemType;
    if (type == QLatin1String("array"))
      itemType = p.value(QLatin1String("items")).toObject().value(QLatin1String("type")).toString();
    const bool hasDefault = !required.contains(it.key(), Qt::CaseInsensitive);
    TXqvAIToolParameter* parameter = tool->AddParameter(it.key(), type, itemType, hasDefault);
    parameter->SetDescription(p.value(QLatin1String("description")).toString());
    for (const QJsonValue& e : p.value(QLatin1String("enum")).toArray()) parameter->EnumValues() << ValueText(e);
  }
  return tool;
}

QJsonObject XqvAiToolDefinitionJson(const TXqvAiToolFunction& aTool, bool aStrict) {
  QJsonObject properties;
  QJsonArray required;
  for (const auto& p : aTool.Parameters()) {
    QJsonObject property;
    if (aStrict && p->HasDefault())
      property.insert(QStringLiteral("type"), QJsonArray{p->DataType(), QStringLiteral("null")});
    else
      property.insert(QStringLiteral("type"), p->DataType());
    if (!p->EnumValues().isEmpty()) {
      QJsonArray values;
      for (const QString& v : p->EnumValues()) values.append(EnumValue(p->DataType(), v));
      property.insert(QStringLiteral("enum"), values);
    }
    if (p->DataType() == QLatin1String("array") && !p->ItemDataType().isEmpty())
      property.insert(QStringLiteral("items"), QJsonObject{{QStringLiteral("type"), p->ItemDataType()}});
    property.insert(QStringLiteral("description"), p->Description());
    properties.insert(p->Name(), property);
    if (aStrict || !p->HasDefault()) required.append(p->Name());
  }
  QJsonObject parameters{{QStringLiteral("type"), QStringLiteral("object")},
                         {QStringLiteral("properties"), properties},
                         {QStringLiteral("required"), required}};
  if (aStrict) parameters.insert(QStringLiteral("additionalProperties"), false);
  QJsonObject function{{QStringLiteral("name"), aTool.Name()},
                       {QStringLiteral("description"), aTool.Description()},
                       {QStringLiteral("parameters"), parameters}};
  if (aStrict) function.insert(QStringLiteral("strict"), true);
  return QJsonObject{{QStringLiteral("type"), QStringLiteral("function")}, {QStringLiteral("function"), function}};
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
  if (aDirectory.isEmpty() || !dir.exists()) return Log(QStringLiteral("Directory not found: ") + aDirectory);
  const QStringList names = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
  for (const QString& name : names) LoadFile(dir.filePath(name));
}

QJsonArray TXqvCliServiceAiToolsRegistry_Dws::ToJSONArray() {
  QJsonArray tools;
  for (const auto& tool : FTools) tools.append(XqvAiToolDefinitionJson(*tool, FStrictSchema));
  return tools;
}

void RegisterServiceAiToolsRegistry(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceAiToolsRegistry, TXqvCliServiceAiToolsRegistry_Dws>();
}
