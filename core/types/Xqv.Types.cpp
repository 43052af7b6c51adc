#include "Xqv.Types.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>
#include <limits>

QString XqvColorToHex(TColor aColor, bool aNeedPound) {
  const TColor c = XqvColorToRGB(aColor);
  const QString hex = QStringLiteral("%1%2%3")
                          .arg(XqvColorRed(c), 2, 16, QLatin1Char('0'))
                          .arg(XqvColorGreen(c), 2, 16, QLatin1Char('0'))
                          .arg(XqvColorBlue(c), 2, 16, QLatin1Char('0'))
                          .toUpper();
  return aNeedPound ? QLatin1Char('#') + hex : hex;
}

// --- Text ------------------------------------------------------------------

bool XqvSameTextAscii(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

QString XqvLowerAscii(const QString& aText) {
  QString r = aText;
  for (QChar& ch : r)
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) ch = QChar(ch.unicode() + 32);
  return r;
}

// --- TXqvPairList ----------------------------------------------------------

int TXqvPairList::IndexOf(const QString& aKey) const {
  for (int i = 0; i < FKeys.size(); ++i)
    if (XqvSameTextAscii(FKeys[i], aKey)) return i;
  return -1;
}

QVariant TXqvPairList::GetValue(const QString& aKey, const QVariant& aDefaultValue) const {
  const int i = IndexOf(aKey);
  return i < 0 ? aDefaultValue : FValues[i];
}

void TXqvPairList::SetValue(const QString& aKey, const QVariant& aValue) {
  const int i = IndexOf(aKey);
  if (i >= 0) {
    FValues[i] = aValue;
  } else {
    FKeys.append(aKey);
    FValues.append(aValue);
  }
}

void TXqvPairList::DeleteValue(const QString& aKey) {
  const int i = IndexOf(aKey);
  if (i < 0) return;
  FKeys.removeAt(i);
  FValues.removeAt(i);
}

// --- TXqvPEInfo ------------------------------------------------------------

quint32 XqvReadLittleEndian(const QByteArray& aData, int aOffset, int aSize) {
  quint32 v = 0;
  for (int i = aSize - 1; i >= 0; --i) {
    const qint64 at = qint64(aOffset) + i;
    v = (v << 8) | (at >= 0 && at < aData.size() ? quint8(aData[at]) : 0u);
  }
  return v;
}

void TXqvPEInfo::UpdateFromHeaders(const QByteArray& aDosHeader, const QByteArray& aPEHeader) {
  FCheckSum = int(XqvReadLittleEndian(aDosHeader, 18, 2));
  FIs64Bit = false;
  switch (XqvReadLittleEndian(aPEHeader, 0, 2)) {
    case 0x014C: FArchitecture = QStringLiteral("Intel 386"); break;
    case 0x0162: FArchitecture = QStringLiteral("MIPS little-endian, 0x160 big-endian"); break;
    case 0x0166:
    case 0x0168: FArchitecture = QStringLiteral("MIPS little-endian"); break;
    case 0x0184: FArchitecture = QStringLiteral("Alpha_AXP"); break;
    case 0x01F0: FArchitecture = QStringLiteral("IBM PowerPC Little-Endian"); break;
    case 0x0200: FArchitecture = QStringLiteral("Intel 64"); FIs64Bit = true; break;
    case 0x0284: FArchitecture = QStringLiteral("Alpha 64"); FIs64Bit = true; break;
    case 0x8664: FArchitecture = QStringLiteral("AMD64"); FIs64Bit = true; break;
    default: FArchitecture = QStringLiteral("UNKNOWN"); break;
  }
  FTimeStamp = QDateTime::fromSecsSinceEpoch(qint64(XqvReadLittleEndian(aPEHeader, 4, 4)), QTimeZone::utc());
}

void TXqvPEInfo::UpdateFromHeaders(const QByteArray& aDosHeader, const QByteArray& aPEHeader,
                                   const QByteArray& aOptionalHeader) {
  UpdateFromHeaders(aDosHeader, aPEHeader);
  FIsGui = XqvReadLittleEndian(aOptionalHeader, 68, 2) == 2;
}

// --- Dates -----------------------------------------------------------------

QDateTime XqvZeroDateTime() { return QDateTime(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc()); }

double XqvDateTimeToDays(const QDateTime& aValue) {
  if (!aValue.isValid()) return 0;
  const QDateTime utc(aValue.date(), aValue.time(), QTimeZone::utc());
  const qint64 ms = XqvZeroDateTime().msecsTo(utc);
  return double(ms) / 86400000.0;
}

QDateTime XqvDaysToDateTime(double aDays) {
  if (!std::isfinite(aDays)) return XqvZeroDateTime();
  return XqvZeroDateTime().addMSecs(qint64(std::llround(aDays * 86400000.0)));
}

bool XqvTryStrToFloatInvariant(const QString& aText, double& aValue) {
  const QByteArray s = aText.trimmed().toLatin1();
  if (s.isEmpty()) return false;
  const char* b = s.constData();
  const char* e = b + s.size();
  if (*b == '+') ++b;
  // Digits only: no "inf" or "nan" words.
  const char* first = (b < e && *b == '-') ? b + 1 : b;
  if (first >= e || !((*first >= '0' && *first <= '9') || *first == '.')) return false;
  const auto r = std::from_chars(b, e, aValue, std::chars_format::general);
  if (r.ptr != e) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Too small is a zero; too large is an infinity of the number's sign.
    const bool tiny = QByteArray(b, int(e - b)).toLower().contains("e-");
    aValue = tiny ? 0.0 : (*b == '-' ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
    return true;
  }
  return r.ec == std::errc();
}
