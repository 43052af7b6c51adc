#include "RVLinkTargets.h"

QString RVPercentEncodeLinkTarget(const QString& aTarget) {
  if (aTarget.startsWith(QLatin1String("data:"))) return aTarget;
  static const char kHex[] = "0123456789ABCDEF";
  QString e;
  e.reserve(aTarget.size() + 8);
  for (QChar ch : aTarget) {
    const char16_t u = ch.unicode();
    if (u == '\r' || u == '\n' || u == ' ' || u == '"' || u == '%' || u == '+') {
      e += QLatin1Char('%');
      e += QLatin1Char(kHex[u >> 4]);
      e += QLatin1Char(kHex[u & 0xF]);
    } else {
      e += ch;
    }
  }
  return e;
}
