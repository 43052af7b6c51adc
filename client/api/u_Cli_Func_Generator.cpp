/*
 * Holds what template scripts set and read during a generation, and passes topic changes on to the
 * content API. A variable's value is put together from the template, which gives its kind and
 * default, and the build meta, which may override that default. The template info and build id
 * must therefore be set before a variable is asked for.
 */
#include "u_Cli_Func_Generator.h"

#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Types.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Topics.h"

TXqvGeneratorInfo::TXqvGeneratorInfo() : FSvcUtils(xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUtils>()) {}

TXqvGeneratorInfo::~TXqvGeneratorInfo() = default;

void TXqvGeneratorInfo::SetCurrentFile(const QString& Value) {
  qsizetype i = 0;
  // Stops at the first other character: "../img/a.png" becomes "img/a.png", and ".." becomes
  // empty.
  while (i < Value.size() && (Value[i] == QLatin1Char('.') || Value[i] == QLatin1Char('/') || Value[i] == QLatin1Char('\\')))
    ++i;
  FCurrentFile = Value.mid(i);
}

void TXqvGeneratorInfo::SetCurrentTopic(const QString& Value) {
  FCurrentTopic = Value;
  if (XqvTopics) XqvTopics->SetCurrentTopic(Value);
}

QVariant TXqvGeneratorInfo::GetCustomSettingValue(const QString& aCustomSetting) const {
  const TXqvTemplateVariableInfo* found = nullptr;
  for (const TXqvTemplateVariableInfo& v : FTemplateInfo.variables) {
    // The first match in template order wins, so a later variable with the same id is not reached.
    if (XqvSameTextAscii(aCustomSetting, v.id) || XqvSameTextAscii(aCustomSetting, QStringLiteral("var_") + v.id)) {
      found = &v;
      break;
    }
  }
  if (!found) return {};
  const QString& kind = found->kind;
  const QString& def = found->default_;
  // Without the build meta object (no project) every variable has its default.
  auto text = [&] { return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaStringValue(FCurrentBuildId, aCustomSetting, def) : def; };
  auto integer = [&](int aDefault) {
    return XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaIntValue(FCurrentBuildId, aCustomSetting, aDefault) : aDefault;
  };
  if (kind == QLatin1String("string") || kind == QLatin1String("libpicture") || kind == QLatin1String("memo") ||
      kind == QLatin1String("enum"))
    return QVariant(text());
  if (kind == QLatin1String("int")) return QVariant(qint32(integer(XqvMetaTextToInt(def, 0))));
  if (kind == QLatin1String("bool")) {
    const bool d = XqvMetaTextToBool(def, true);
    return QVariant(XqvBuildsMeta ? XqvBuildsMeta->GetItemMetaBoolValue(FCurrentBuildId, aCustomSetting, d) : d);
  }
  // Only the default is parsed as hexadecimal; the build's value is read as an integer. Without
  // the utilities service the default is 0.
  if (kind == QLatin1String("color")) return QVariant(qint32(integer(FSvcUtils ? int(FSvcUtils->HexToTColor(def)) : 0)));
  // A valid variant, unlike the one for an unknown variable.
  return QVariant(QString());
}
