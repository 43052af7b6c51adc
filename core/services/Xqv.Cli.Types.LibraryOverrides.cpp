/*
 * Reads and writes the named values of one override through the shared XML value map and parses
 * integers with a fallback.
 */
#include "Xqv.Cli.Types.LibraryOverrides.h"

int TXqvBuildLibraryOverrideProperties::IntegerValue(const QString& aKey, int aDefault) const {
  const QVariant v = GetValue(aKey);
  if (!v.isValid() || v.isNull()) return aDefault;
  bool ok = false;
  // Loaded values are texts, so integers are read through text too: "480" gives 480, "480px" gives
  // aDefault.
  const int n = TXqvXmlValueMap::ValueText(v).toInt(&ok, 10);
  return ok ? n : aDefault;
}

void TXqvBuildLibraryOverrideProperties::LoadFromXml(const QString& aXml) {
  try {
    AddFromXml(aXml);
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvBuildLibraryOverrideProperties.LoadFromXml(\"%s\")"), {aXml});
  }
}

QString TXqvBuildLibraryOverrideProperties::SaveToXml() const {
  try {
    return TXqvXmlValueMap::SaveToXml(QStringLiteral("properties"));
  } catch (...) {
    XqvLogCurrentException(QStringLiteral("TXqvBuildLibraryOverrideProperties.SaveToXml()"));
    return QString();
  }
}
