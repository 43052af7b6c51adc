/*
 * Reads the JSON arguments a tool is called with, writes the JSON text it answers with, and keeps
 * the registry that finds a tool by name and runs it. The TryGet functions read one member of an
 * object and tell apart missing, null and mistyped values. TXqvGenAiFnArgs parses the whole
 * argument text, reads through them and records the first problem in FError. The registry fills
 * its list once, in its constructor; Execute and GetPayload then walk that list in the same order.
 * Exceptions of the two caught kinds leave Execute as an error result.
 */
#include "Xqv.Cli.Services.Components.ChatAI.Functions.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Xqv.Cli.Services.Components.ChatAI.Functions.Tools.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Types.h"

const char* const kXqvGenAiProjectClosedA = "Project isn't opened yet. Open a new project or create a new one first";
const char* const kXqvGenAiProjectClosedB = "Project is not opened yet. Open a project or create a new one first";

// ------------------------------------------------------------ members

namespace {

// The JSON text of a number: whole numbers without a fraction.
QString NumberText(double aValue) {
  // The bound is 2^53: below it a double holds whole numbers exactly and the cast to qint64 can't
  // overflow. So 3.0 gives "3", while 0.5 goes to the 17-digit form below, which is enough digits
  // to read the same double back.
  if (std::isfinite(aValue) && aValue == std::floor(aValue) && std::fabs(aValue) < 9.007199254740992e15)
    return QString::number(static_cast<qint64>(aValue));
  return QString::number(aValue, 'g', 17);
}

bool IntegerOfText(const QString& aText, int& aValue) {
  // Decimal digits with an optional sign, nothing else (no blanks, no
  // exponent, no hexadecimal).
  if (aText.isEmpty()) return false;
  for (int i = 0; i < aText.size(); ++i) {
    const QChar c = aText.at(i);
    // isDigit also accepts digits of other scripts, hence the limit to ASCII. A sign counts only
    // in first place with something after it: "-5" passes, "-" and "5-" don't.
    if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+') && aText.size() > 1))
      return false;
  }
  bool ok = false;
  // The loop checks the form only; toInt still refuses values outside int, such as "2147483648",
  // and aValue then stays as it was.
  const int v = aText.toInt(&ok);
  if (ok) aValue = v;
  return ok;
}

}  // namespace

// The four TryGet functions share one contract. A missing member returns false with isNull set, an
// explicit null returns true with isNull set, and a wrong type returns false with isNull clear.
// aValue is written only when a usable value was found.
bool TXqvGenAiFn_Base::TryGetString(const QJsonObject& anObject, const QString& aName, QString& aValue, bool& isNull) {
  const QJsonValue v = anObject.value(aName);
  isNull = v.isUndefined() || v.isNull();
  if (v.isUndefined()) return false;
  if (isNull) return true;
  // Numbers and booleans are taken as their text, so an id sent as 12 instead of "12" still works.
  // Arrays and objects are refused.
  if (v.isString()) aValue = v.toString();
  else if (v.isDouble()) aValue = NumberText(v.toDouble());
  else if (v.isBool()) aValue = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  else return false;
  return true;
}

bool TXqvGenAiFn_Base::TryGetInteger(const QJsonObject& anObject, const QString& aName, int& aValue, bool& isNull) {
  const QJsonValue v = anObject.value(aName);
  isNull = v.isUndefined() || v.isNull();
  if (v.isUndefined()) return false;
  if (isNull) return true;
  if (v.isDouble()) {
    const double d = v.toDouble();
    // The range is tested before the cast, because converting an out-of-range double to int is
    // undefined. 2.0 is accepted as 2, 2.5 is refused.
    if (!std::isfinite(d) || d != std::floor(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
      return false;
    aValue = static_cast<int>(d);
    return true;
  }
  return v.isString() && IntegerOfText(v.toString(), aValue);
}

bool TXqvGenAiFn_Base::TryGetBoolean(const QJsonObject& anObject, const QString& aName, bool& aValue, bool& isNull) {
  const QJsonValue v = anObject.value(aName);
  isNull = v.isUndefined() || v.isNull();
  if (v.isUndefined()) return false;
  if (isNull) return true;
  if (v.isBool()) {
    aValue = v.toBool();
    return true;
  }
  // The words true and false are also accepted as strings; numbers such as 1 or 0 are not.
  if (!v.isString()) return false;
  if (XqvSameTextAscii(v.toString(), QStringLiteral("true"))) aValue = true;
  else if (XqvSameTextAscii(v.toString(), QStringLiteral("false"))) aValue = false;
  else return false;
  return true;
}

bool TXqvGenAiFn_Base::TryGetStringList(const QJsonObject& anObject, const QString& aName, QStringList& aValue,
                                        bool& isNull) {
  const QJsonValue v = anObject.value(aName);
  isNull = v.isUndefined() || v.isNull();
  if (v.isUndefined()) return false;
  if (isNull) return true;
  if (!v.isArray()) return false;
  // Collected in a local list, so that ["a", 1] fails at its second element without leaving half a
  // list in aValue.
  QStringList list;
  for (const QJsonValue& e : v.toArray()) {
    if (!e.isString()) return false;
    list << e.toString();
  }
  aValue = list;
  return true;
}

// ------------------------------------------------------------ arguments

TXqvGenAiFnArgs::TXqvGenAiFnArgs(const QString& anArguments) {
  // Blank text counts as a call without arguments: FObject stays empty and no error is set.
  if (anArguments.trimmed().isEmpty()) return;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(anArguments.toUtf8(), &error);
  // Valid JSON that isn't an object, such as [1], is refused too. FObject then stays empty, so the
  // getters find nothing given and only FError shows the failure.
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    FError = QStringLiteral("Invalid JSON arguments");
    return;
  }
  FObject = doc.object();
}

bool TXqvGenAiFnArgs::Given(const char* aName) const {
  const QJsonValue v = FObject.value(QLatin1String(aName));
  return !v.isUndefined() && !v.isNull();
}

void TXqvGenAiFnArgs::Fail(const char* aName, const char* anExpected) {
  // Only the first failure is kept, so a tool can read several arguments in a row and check for an
  // error once afterwards.
  if (FError.isEmpty())
    FError = QStringLiteral("Invalid %1. Expected %2").arg(QLatin1String(aName), QLatin1String(anExpected));
}

QString TXqvGenAiFnArgs::String(const char* aName, const QString& aDefault) {
  QString value;
  bool isNull = false;
  // TryGetString returns false for a missing member as well as for a wrong type; Given separates
  // the two, since only the second is an error.
  if (!TXqvGenAiFn_Base::TryGetString(FObject, QLatin1String(aName), value, isNull) && Given(aName)) {
    Fail(aName, "a string or null");
    return aDefault;
  }
  // A null passes the check above with value still empty, so it must be turned into the default
  // here. An empty string that was given is returned as it is.
  return Given(aName) ? value : aDefault;
}

std::optional<int> TXqvGenAiFnArgs::Integer(const char* aName) {
  int value = 0;
  bool isNull = false;
  if (!TXqvGenAiFn_Base::TryGetInteger(FObject, QLatin1String(aName), value, isNull) && Given(aName)) {
    Fail(aName, "an integer or null");
    return std::nullopt;
  }
  // An empty optional stands for missing, null and invalid alike; only the recorded error tells
  // the last one apart.
  return Given(aName) ? std::optional<int>(value) : std::nullopt;
}

std::optional<bool> TXqvGenAiFnArgs::Boolean(const char* aName) {
  bool value = false;
  bool isNull = false;
  if (!TXqvGenAiFn_Base::TryGetBoolean(FObject, QLatin1String(aName), value, isNull) && Given(aName)) {
    Fail(aName, "true, false or null");
    return std::nullopt;
  }
  return Given(aName) ? std::optional<bool>(value) : std::nullopt;
}

std::optional<QStringList> TXqvGenAiFnArgs::StringList(const char* aName) {
  QStringList value;
  bool isNull = false;
  if (!TXqvGenAiFn_Base::TryGetStringList(FObject, QLatin1String(aName), value, isNull) && Given(aName)) {
    Fail(aName, "an array of strings or null");
    return std::nullopt;
  }
  // An empty array gives a list without elements, which differs from the empty optional of a
  // missing or null argument.
  return Given(aName) ? std::optional<QStringList>(value) : std::nullopt;
}

std::optional<QJsonObject> TXqvGenAiFnArgs::Object(const char* aName) {
  const QJsonValue v = FObject.value(QLatin1String(aName));
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isObject()) {
    Fail(aName, "an object or null");
    return std::nullopt;
  }
  return v.toObject();
}

// ------------------------------------------------------------ results

QString XqvGenAiResultText(const QJsonObject& aResult) {
  const QString utf = QString::fromUtf8(QJsonDocument(aResult).toJson(QJsonDocument::Compact));
  // Outside string values the text is ASCII already, so every other
  // character sits inside a string, where a \u escape reads back the same.
  QString out;
  out.reserve(utf.size());
  for (const QChar c : utf) {
    if (c.unicode() < 128) out += c;
    else out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
  }
  return out;
}

QString XqvGenAiErrorText(const QString& aMessage, const QJsonObject& anExtra) {
  QJsonObject result = anExtra;
  // Inserted after the extra members are copied, so the message replaces any "error" member among
  // them.
  result.insert(QStringLiteral("error"), aMessage);
  return XqvGenAiResultText(result);
}

// ------------------------------------------------------------ base

QString TXqvGenAiFn_Base::GetParameters() const {
  return QStringLiteral(R"({"type":"object","properties":{},"required":[],"additionalProperties":false})");
}

// ------------------------------------------------------------ registry

TXqvCliServiceGenAIFunctions::TXqvCliServiceGenAIFunctions() {
  QSet<QString> names;
  for (const TXqvGenAiFn_BaseClass& make : XqvGenAiFunctionClasses()) {
    std::unique_ptr<TXqvGenAiFn_Base> fn = make();
    fn->SetStrict(true);
    // Names are compared in lower case because Execute returns at the first match; a second tool
    // with the same name could never be reached.
    const QString key = XqvLowerAscii(fn->GetName());
    if (names.contains(key))
      throw std::logic_error("Duplicate AI tool function name: " + fn->GetName().toStdString());
    names.insert(key);
    FFunctionList.push_back(std::move(fn));
  }
}

TXqvCliServiceGenAIFunctions::~TXqvCliServiceGenAIFunctions() = default;

void TXqvCliServiceGenAIFunctions::Inject(xqv::di::Container& aContainer) {
  // The logger is optional: Execute tests the pointer before each use.
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

QString TXqvCliServiceGenAIFunctions::Execute(const QString& aFunctionName, const QString& anArguments) {
  for (const auto& fn : FFunctionList) {
    if (!XqvSameTextAscii(fn->GetName(), aFunctionName)) continue;
    try {
      return fn->Execute(anArguments);
    } catch (const Exception& e) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceGenAIFunctions.Execute(\"%s\")"), {aFunctionName});
      // Both texts go into one arg call, which fills the places in a single pass, so a "%1" inside
      // the message isn't replaced by mistake.
      return XqvGenAiErrorText(QStringLiteral("The tool \"%1\" failed: %2").arg(fn->GetName(), e.Message()));
    } catch (const std::exception& e) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvCliServiceGenAIFunctions.Execute(\"%s\")"), {aFunctionName});
      return XqvGenAiErrorText(
          QStringLiteral("The tool \"%1\" failed: %2").arg(fn->GetName(), QString::fromUtf8(e.what())));
    }
  }
  return XqvGenAiErrorText(QStringLiteral("Function \"%1\" doesn't exist").arg(aFunctionName));
}

QByteArray TXqvCliServiceGenAIFunctions::GetPayload() {
  QByteArray payload = "[";
  for (const auto& fn : FFunctionList) {
    // The size is 1 while only the bracket is there, so the comma goes before each definition but
    // the first. An empty list gives "[]".
    if (payload.size() > 1) payload += ',';
    payload += fn->ToDefinition();
  }
  return payload + ']';
}

void RegisterServiceGenAIFunctions(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceGenAIFunctions, TXqvCliServiceGenAIFunctions>();
}
