#pragma once
// The lower-case (or case-folded) form of a name, as QString::toLower
// (toCaseFolded) gives it, for names that are nearly always ASCII: those
// lower letter by letter, and only other text goes to Qt's tables. Used where
// every identifier or key is lowered (the script compiler, INI lookups).
#include <QString>

inline QString XqvLowerAscii(const QString& aText, bool aFold = false) {
  const QChar* p = aText.constData();
  const qsizetype n = aText.size();
  qsizetype i = 0;
  for (; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c >= 0x80) return aFold ? aText.toCaseFolded() : aText.toLower();
    if (c >= u'A' && c <= u'Z') break;
  }
  if (i == n) return aText;
  QString r(n, Qt::Uninitialized);
  QChar* d = r.data();
  for (qsizetype j = 0; j < n; ++j) {
    const char16_t c = p[j].unicode();
    if (c >= 0x80) return aFold ? aText.toCaseFolded() : aText.toLower();
    d[j] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
  }
  return r;
}
