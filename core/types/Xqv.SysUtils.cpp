/*
 * Turns types, exceptions and values into text, and reads and writes delimited lists. An exception
 * holds its message twice, as a QString and as the UTF-8 bytes behind what(), and the two
 * exception helpers rethrow a stored exception to find out what it is. Format walks its pattern
 * once, taking arguments as directives need them, and reports a mismatch through FormatError. The
 * delimited text functions are a pair: Build quotes what Parse would otherwise split. The
 * process-end flag is the one piece of state kept here between calls.
 */
#include "Xqv.SysUtils.h"

#include <QCoreApplication>
#include <QLocale>

#include <cxxabi.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

// Falls back to the raw type name when demangling fails. Template arguments must go before the
// search for the last "::", because they may hold qualified names themselves:
// "ns::TList<ns::TItem>" becomes "ns::TList" and then "TList", while the other order would end
// inside the brackets.
QString XqvClassNameOf(const std::type_info& aType) {
  int status = 0;
  char* s = abi::__cxa_demangle(aType.name(), nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && s ? s : aType.name());
  // The demangler allocates its result with malloc, so it is released with free, after QString has
  // copied it; free accepts the null left by a failure.
  std::free(s);
  // Drop namespaces and template arguments: the class name is the last
  // component before any "<".
  const qsizetype lt = name.indexOf(QLatin1Char('<'));
  if (lt >= 0) name.truncate(lt);
  const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
  if (colon >= 0) name = name.mid(colon + 2);
  return name;
}

Exception::Exception(const QString& aMessage) { SetMessage(aMessage); }

Exception::Exception(const QString& aFormat, const QVariantList& aArgs) {
  SetMessage(Format(aFormat, aArgs));
}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& aMessage) {
  FMessage = aMessage;
  // what() returns a pointer into these bytes, so they must be stored in the object and change
  // together with FMessage. A pointer taken earlier must not be used after another SetMessage.
  FWhat = aMessage.toUtf8();
}

// An exception_ptr can't be inspected directly, so it is rethrown and caught here. Exception
// derives from std::exception and has to be caught first, or its own message would be reached only
// through what(). A null pointer gives an empty string.
QString XqvExceptionMessage(const std::exception_ptr& aError) {
  if (!aError) return QString();
  try {
    std::rethrow_exception(aError);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown exception");
  }
}

QString XqvExceptionClassName(const std::exception_ptr& aError) {
  if (!aError) return QString();
  try {
    std::rethrow_exception(aError);
  } catch (const Exception& e) {
    return e.ClassName();
  } catch (const std::exception& e) {
    // typeid on the caught reference gives the dynamic type, so a std::runtime_error is reported
    // as "runtime_error", not as its base.
    return XqvClassNameOf(typeid(e));
  } catch (...) {
    return QStringLiteral("Exception");
  }
}

namespace {

[[noreturn]] void FormatError(const QString& aFormat) {
  // The message is built with arg() and not with Format, so reporting a bad pattern doesn't run
  // that pattern again.
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(aFormat));
}

// Bool is not in the list, so a bool argument fails %d, %u and %x, but %s accepts it through its
// string conversion.
bool IsIntegral(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
      return true;
    default:
      return false;
  }
}

bool IsFloat(const QVariant& v) {
  return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// The width is a minimum: longer text is returned uncut, and the -1 that stands for "no width"
// falls under the same test.
QString Pad(const QString& s, int width, bool left) {
  if (width <= s.size()) return s;
  const QString fill(width - s.size(), QLatin1Char(' '));
  return left ? s + fill : fill + s;
}

// Digits with thousands separators ("1,234,567.89").
QString Grouped(const QString& digits) {
  qsizetype dot = digits.indexOf(QLatin1Char('.'));
  QString intPart = dot < 0 ? digits : digits.left(dot);
  const QString frac = dot < 0 ? QString() : digits.mid(dot);
  bool neg = intPart.startsWith(QLatin1Char('-'));
  // The sign is taken off before counting, or "-123456" would become "-,123,456". A comma goes in
  // where the number of digits left is a multiple of three: "1234567.89" gets them before index 1
  // and 4, giving "1,234,567.89".
  if (neg) intPart.remove(0, 1);
  QString out;
  for (qsizetype i = 0; i < intPart.size(); ++i) {
    if (i > 0 && (intPart.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += intPart[i];
  }
  return (neg ? QStringLiteral("-") : QString()) + out + frac;
}

}  // namespace

// The cursor i and argIndex are shared with the two lambdas below, which advance them as a side
// effect. Arguments left over at the end are ignored, while a missing one raises EConvertError.
QString Format(const QString& aFormat, const QVariantList& aArgs) {
  QString out;
  out.reserve(aFormat.size() + 16);
  int argIndex = 0;
  const qsizetype n = aFormat.size();
  qsizetype i = 0;
  auto nextArg = [&]() -> const QVariant& {
    if (argIndex < 0 || argIndex >= aArgs.size()) FormatError(aFormat);
    return aArgs[argIndex++];
  };
  // Returns whether a number was present. A "*" takes its argument before the value does, so "%*d"
  // with 5 and 42 pads 42 to five places.
  auto readNumber = [&](int& value) -> bool {
    if (i < n && aFormat[i] == QLatin1Char('*')) {
      const QVariant& a = nextArg();
      if (!IsIntegral(a)) FormatError(aFormat);
      value = a.toInt();
      ++i;
      return true;
    }
    bool any = false;
    value = 0;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would give a wrong
    // number, hence the limit to codes below 128. The cap of 100000 stops the value long before an
    // int could overflow.
    while (i < n && aFormat[i].isDigit() && aFormat[i].unicode() < 128) {
      value = value * 10 + (aFormat[i].unicode() - '0');
      if (value > 100000) FormatError(aFormat);
      ++i;
      any = true;
    }
    return any;
  };
  while (i < n) {
    const QChar c = aFormat[i];
    if (c != QLatin1Char('%')) {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= n) FormatError(aFormat);
    if (aFormat[i] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      ++i;
      continue;
    }
    // [index:]
    {
      // Looks ahead with j, because digits here may be an index or a width. Only a following ":"
      // moves i; in "%5d" the 5 is left for the width.
      qsizetype j = i;
      int idx = 0;
      while (j < n && aFormat[j].unicode() >= '0' && aFormat[j].unicode() <= '9' && idx < 100000)
        idx = idx * 10 + (aFormat[j++].unicode() - '0');
      if (j < n && aFormat[j] == QLatin1Char(':')) {
        // Later directives go on from the new position: "%1:s %s" uses arguments 1 and 2.
        argIndex = idx;  // "%:s" (no digits) means index 0
        i = j + 1;
      }
    }
    bool left = false;
    if (i < n && aFormat[i] == QLatin1Char('-')) {
      left = true;
      ++i;
    }
    int width = -1, prec = -1;
    {
      int w = 0;
      if (readNumber(w)) width = w;
    }
    if (i < n && aFormat[i] == QLatin1Char('.')) {
      ++i;
      int p = 0;
      // The result is ignored on purpose of the grammar: a "." without digits means precision 0,
      // not "no precision".
      readNumber(p);
      prec = p;
    }
    if (i >= n) FormatError(aFormat);
    const QChar type = aFormat[i].toLower();
    ++i;
    const QVariant& arg = nextArg();
    QString s;
    switch (type.unicode()) {
      case 'd': {
        if (!IsIntegral(arg)) FormatError(aFormat);
        const qlonglong v = arg.toLongLong();
        // Zeros are added to the digits before the sign goes on, so "%.5d" with -42 gives
        // "-00042".
        s = QString::number(v < 0 ? -v : v);
        if (prec > 0 && s.size() < prec) s = QString(prec - s.size(), QLatin1Char('0')) + s;
        if (v < 0) s.prepend(QLatin1Char('-'));
        break;
      }
      case 'u': {
        if (!IsIntegral(arg)) FormatError(aFormat);
        s = QString::number(static_cast<quint32>(arg.toLongLong()));
        if (prec > 0 && s.size() < prec) s = QString(prec - s.size(), QLatin1Char('0')) + s;
        break;
      }
      case 'x': {
        if (!IsIntegral(arg)) FormatError(aFormat);
        qulonglong v = arg.toULongLong();
        // Without this step a negative int would be widened to 64 bits: -1 would print sixteen F's
        // and not "FFFFFFFF".
        if (arg.typeId() == QMetaType::Int) v = static_cast<quint32>(arg.toInt());
        s = QString::number(v, 16).toUpper();
        if (prec > 0 && s.size() < prec) s = QString(prec - s.size(), QLatin1Char('0')) + s;
        break;
      }
      case 'e': case 'f': case 'g': case 'n': case 'm': {
        if (!IsFloat(arg) && !IsIntegral(arg)) FormatError(aFormat);
        const double v = arg.toDouble();
        if (type == QLatin1Char('e')) {
          // The directive counts significant digits, QString::number the digits after the point,
          // hence the minus one: "%.3e" with 1234.5 gives "1.23E+03".
          s = QString::number(v, 'E', prec < 0 ? 15 : qMax(0, prec - 1));
        } else if (type == QLatin1Char('f')) {
          s = QString::number(v, 'f', prec < 0 ? 2 : prec);
        } else if (type == QLatin1Char('g')) {
          s = QString::number(v, 'G', prec < 0 ? 15 : qMax(1, prec));
        } else if (type == QLatin1Char('n')) {
          s = Grouped(QString::number(v, 'f', prec < 0 ? 2 : prec));
        } else {
          s = Grouped(QString::number(v, 'f', prec < 0 ? 2 : prec));
          s = QLocale::c().currencySymbol() + s;
        }
        break;
      }
      case 'p': {
        s = QString::number(arg.toULongLong(), 16).toUpper().rightJustified(16, QLatin1Char('0'));
        break;
      }
      case 's': {
        if (!arg.canConvert<QString>() || IsFloat(arg) || IsIntegral(arg)) {
          if (arg.typeId() != QMetaType::QString && arg.typeId() != QMetaType::QChar &&
              arg.typeId() != QMetaType::QByteArray)
            FormatError(aFormat);
        }
        s = arg.toString();
        // Precision cuts the text before Pad applies the width, so "%5.3s" with "abcdef" gives two
        // blanks and "abc".
        if (prec >= 0 && s.size() > prec) s.truncate(prec);
        break;
      }
      default:
        FormatError(aFormat);
    }
    out += Pad(s, width, left);
  }
  return out;
}

QString XqvTr(const char* aText) { return QCoreApplication::translate("Xqv", aText); }

QStringList XqvSplitDelimitedStrict(const QString& aText, QChar aDelimiter, QChar aQuote) {
  return XqvDelimitedTextParse(aText, aDelimiter, aQuote, true);
}

// When not strict, blanks separate items as the delimiter does: a, "b ""c""" d read with comma and
// double quote gives the three items a, b "c" and d. Empty text never enters the loop and gives an
// empty list.
QStringList XqvDelimitedTextParse(const QString& aText, QChar aDelimiter, QChar aQuote, bool aStrict) {
  QStringList items;
  const qsizetype n = aText.size();
  qsizetype i = 0;
  auto isBlank = [&](qsizetype k) { return k < n && aText[k].unicode() >= 1 && aText[k].unicode() <= ' '; };
  if (!aStrict)
    while (isBlank(i)) ++i;
  while (i < n) {
    QString item;
    if (aText[i] == aQuote) {
      // A quoted item runs to the matching quote; a doubled quote is one.
      ++i;
      // A quote that is never closed raises no error; the item then runs to the end of the text.
      while (i < n) {
        if (aText[i] == aQuote) {
          if (i + 1 < n && aText[i + 1] == aQuote) {
            item += aQuote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += aText[i++];
      }
    } else {
      const qsizetype start = i;
      while (i < n && aText[i] != aDelimiter && (aStrict || aText[i].unicode() > ' ')) ++i;
      item = aText.mid(start, i - start);
    }
    items.append(item);
    if (!aStrict)
      while (isBlank(i)) ++i;
    if (i < n && aText[i] == aDelimiter) {
      // The loop ends at the end of the text, so the empty item after a final delimiter has to be
      // added here: "a," gives "a" and "".
      if (i + 1 == n) items.append(QString());
      do {
        ++i;
      } while (!aStrict && isBlank(i));
    }
  }
  return items;
}

QString XqvDelimitedTextBuild(const QStringList& aItems, QChar aDelimiter, QChar aQuote, bool aStrict) {
  // Joining one empty item would give empty text, which Parse reads as no items at all; the two
  // quotes keep the item.
  if (aItems.size() == 1 && aItems[0].isEmpty()) return QString(2, aQuote);
  QStringList out;
  out.reserve(aItems.size());
  for (const QString& s : aItems) {
    bool quote = false;
    for (QChar c : s) {
      if (c == aQuote || c == aDelimiter || (!aStrict && c.unicode() <= ' ')) {
        quote = true;
        break;
      }
    }
    if (quote) {
      QString q = s;
      // Inner quotes are doubled before the outer pair is added, so a"b is written as "a""b" and
      // Parse gets the same item back.
      q.replace(aQuote, QString(2, aQuote));
      out.append(aQuote + q + aQuote);
    } else {
      out.append(s);
    }
  }
  return out.join(aDelimiter);
}

namespace {
// Atomic, so one thread can set it while others read it without a lock.
std::atomic<bool> GProcessEndsWithoutFreeing{false};
}  // namespace

void XqvSetProcessEndsWithoutFreeing(bool aValue) { GProcessEndsWithoutFreeing.store(aValue); }
bool XqvProcessEndsWithoutFreeing() { return GProcessEndsWithoutFreeing.load(); }
