/*
 * Prepares link targets for writing, by encoding a few special characters or by separating address
 * and anchor.
 */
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
      // The two hex digits cover the whole code, as each listed character is below 256: a blank
      // (0x20) becomes "%20".
      e += QLatin1Char(kHex[u >> 4]);
      e += QLatin1Char(kHex[u & 0xF]);
    } else {
      e += ch;
    }
  }
  return e;
}

void RVSplitLinkTarget(const QString& aTarget, QString& aAddress, QString& aAnchor) {
  aAddress = aTarget;
  aAnchor.clear();
  if (aTarget.startsWith(QLatin1Char('#'))) {
    aAddress.clear();
    aAnchor = aTarget.mid(1);
    return;
  }
  // In "C#x.htm#top" the first "#" follows "C", without a dot, so the second one splits.
  for (qsizetype p = aTarget.indexOf(QLatin1Char('#')); p >= 0; p = aTarget.indexOf(QLatin1Char('#'), p + 1)) {
    if (aTarget.left(p).contains(QLatin1Char('.'))) {
      aAddress = aTarget.left(p);
      aAnchor = aTarget.mid(p + 1);
      return;
    }
  }
}
