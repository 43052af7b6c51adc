#include "Xqv.Services.Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <cmath>
#include <limits>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

// ---------------------------------------------------------------------------
// Text forms of the typed values
// ---------------------------------------------------------------------------

QString XqvSettingsFloatToText(double aValue) {
  if (std::isnan(aValue)) return QStringLiteral("NAN");
  if (std::isinf(aValue)) return aValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  // 15 significant digits, exponent form only for very large or small values;
  // the exponent is written without "+" and leading zeros ("1.5E20").
  const QString s = QString::number(aValue, 'g', 15);
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  if (e < 0) return s;
  bool ok = false;
  const int exponent = s.mid(e + 1).toInt(&ok);
  return s.left(e) + QLatin1Char('E') + QString::number(ok ? exponent : 0);
}

bool XqvSettingsTextToFloat(const QString& aText, double& aValue) {
  QLocale c = QLocale::c();
  c.setNumberOptions(QLocale::RejectGroupSeparator);
  const QString t = aText.trimmed();
  if (t.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0) {
    aValue = std::numeric_limits<double>::infinity();
    return true;
  }
  if (t.compare(QLatin1String("-INF"), Qt::CaseInsensitive) == 0) {
    aValue = -std::numeric_limits<double>::infinity();
    return true;
  }
  if (t.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0) {
    aValue = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  bool ok = false;
  const double v = c.toDouble(t, &ok);
  if (!ok || !std::isfinite(v)) return false;
  aValue = v;
  return true;
}

bool XqvSettingsTextToInteger(const QString& aText, int& aValue) {
  // Decimal with an optional sign, or hexadecimal after "$", "0x" or "x".
  qsizetype i = 0;
  const qsizetype n = aText.size();
  while (i < n && aText[i] == QLatin1Char(' ')) ++i;
  bool negative = false;
  if (i < n && (aText[i] == QLatin1Char('-') || aText[i] == QLatin1Char('+'))) {
    negative = aText[i] == QLatin1Char('-');
    ++i;
  }
  int base = 10;
  if (i < n && aText[i] == QLatin1Char('$')) {
    base = 16;
    ++i;
  } else if (i + 1 < n && aText[i] == QLatin1Char('0') && (aText[i + 1] == QLatin1Char('x') || aText[i + 1] == QLatin1Char('X'))) {
    base = 16;
    i += 2;
  } else if (i < n && (aText[i] == QLatin1Char('x') || aText[i] == QLatin1Char('X'))) {
    base = 16;
    ++i;
  }
  if (i >= n) return false;
  quint64 v = 0;
  for (; i < n; ++i) {
    const char16_t ch = aText[i].unicode();
    int d = -1;
    if (ch >= u'0' && ch <= u'9') d = ch - u'0';
    else if (base == 16 && ch >= u'a' && ch <= u'f') d = ch - u'a' + 10;
    else if (base == 16 && ch >= u'A' && ch <= u'F') d = ch - u'A' + 10;
    if (d < 0) return false;
    v = v * base + static_cast<quint64>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  if (base == 10) {
    if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
    aValue = negative ? static_cast<int>(-static_cast<qint64>(v)) : static_cast<int>(v);
  } else {
    // Hexadecimal covers the whole 32-bit pattern ("$FFFFFFFF" is -1).
    const int bits = static_cast<int>(static_cast<quint32>(v));
    aValue = negative ? -bits : bits;
  }
  return true;
}

bool XqvSettingsTextToBool(const QString& aText, bool& aValue) {
  int i = 0;
  if (XqvSettingsTextToInteger(aText, i)) {
    aValue = i != 0;
    return true;
  }
  if (aText.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    aValue = true;
    return true;
  }
  if (aText.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    aValue = false;
    return true;
  }
  return false;
}

QString XqvSettingsListToText(const QStringList& aList) {
  if (aList.size() == 1 && aList.first().isEmpty()) return QStringLiteral("\"\"");
  QStringList parts;
  parts.reserve(aList.size());
  for (const QString& item : aList) {
    if (item.contains(QLatin1Char('|')) || item.contains(QLatin1Char('"'))) {
      QString q = item;
      q.replace(QLatin1String("\""), QLatin1String("\"\""));
      parts << QLatin1Char('"') + q + QLatin1Char('"');
    } else {
      parts << item;
    }
  }
  return parts.join(QLatin1Char('|'));
}

QString XqvTrimBlanksAndControls(const QString& aText) {
  qsizetype b = 0;
  qsizetype e = aText.size();
  while (b < e && aText[b].unicode() <= 32) ++b;
  while (e > b && aText[e - 1].unicode() <= 32) --e;
  return aText.mid(b, e - b);
}

// ---------------------------------------------------------------------------
// The settings file
// ---------------------------------------------------------------------------

QString XqvSettingsFilePath(const QString& aKeyPath) {
  static const QRegularExpression sep(QStringLiteral("[\\\\/]"));
  QStringList parts = aKeyPath.split(sep, Qt::SkipEmptyParts);
  if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
    parts.removeFirst();
  if (parts.isEmpty()) throw EArgumentException(QStringLiteral("Invalid settings key path \"%1\"").arg(aKeyPath));
  for (const QString& p : parts) {
    if (p.trimmed().isEmpty() || p == QLatin1String(".") || p == QLatin1String("..") || p.contains(QChar(0)))
      throw EArgumentException(QStringLiteral("Invalid settings key path \"%1\"").arg(aKeyPath));
  }
  const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (root.isEmpty()) throw EInOutError(QStringLiteral("No configuration folder for the settings"));
  const QString file = parts.takeLast() + QStringLiteral(".ini");
  parts.prepend(root);
  parts << file;
  return parts.join(QLatin1Char('/'));
}

// Keys, values and group names are written as they are unless the INI form
// (or a reader such as Python's configparser) would change them; those are
// written in double quotes with backslash escapes. The escapes never produce
// "=" or ":", so a quoted key never splits.
static bool NeedsQuoting(const QString& s, TIniToken aKind) {
  if (s.isEmpty()) return aKind != TIniToken::Value;
  const QChar first = s.front();
  const QChar last = s.back();
  // Readers trim every kind of white space at both ends.
  if (first.isSpace() || last.isSpace() || first == QLatin1Char('"')) return true;
  for (QChar ch : s) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) return true;
    if (aKind == TIniToken::Key && (ch == QLatin1Char('=') || ch == QLatin1Char(':'))) return true;
  }
  if (aKind == TIniToken::Key &&
      (first == QLatin1Char('[') || first == QLatin1Char(';') || first == QLatin1Char('#')))
    return true;
  if (aKind == TIniToken::Section && s == QLatin1String("DEFAULT")) return true;
  return false;
}

QString XqvIniEncode(const QString& s, TIniToken aKind) {
  if (!NeedsQuoting(s, aKind)) return s;
  QString r;
  r.reserve(s.size() + 8);
  r += QLatin1Char('"');
  for (QChar ch : s) {
    const char16_t u = ch.unicode();
    switch (u) {
      case u'\\': r += QLatin1String("\\\\"); break;
      case u'"': r += QLatin1String("\\\""); break;
      case u'\n': r += QLatin1String("\\n"); break;
      case u'\r': r += QLatin1String("\\r"); break;
      case u'\t': r += QLatin1String("\\t"); break;
      default:
        if (u < 0x20 || u == 0x7F || u == u'=' || u == u':')
          r += QStringLiteral("\\x") + QStringLiteral("%1").arg(static_cast<uint>(u), 2, 16, QLatin1Char('0')).toUpper();
        else
          r += ch;
    }
  }
  r += QLatin1Char('"');
  return r;
}

// Reverses IniEncode; text that is not a well-formed quoted token is taken
// as it stands.
QString XqvIniDecode(const QString& s) {
  if (s.size() < 2 || s.front() != QLatin1Char('"') || s.back() != QLatin1Char('"')) return s;
  QString r;
  r.reserve(s.size());
  for (qsizetype i = 1; i < s.size() - 1; ++i) {
    const QChar ch = s[i];
    if (ch == QLatin1Char('"')) return s;
    if (ch != QLatin1Char('\\')) {
      r += ch;
      continue;
    }
    if (++i >= s.size() - 1) return s;
    switch (s[i].unicode()) {
      case u'\\': r += QLatin1Char('\\'); break;
      case u'"': r += QLatin1Char('"'); break;
      case u'n': r += QLatin1Char('\n'); break;
      case u'r': r += QLatin1Char('\r'); break;
      case u't': r += QLatin1Char('\t'); break;
      case u'x': {
        if (i + 2 >= s.size()) return s;
        bool ok = false;
        const uint code = QStringView(s).mid(i + 1, 2).toUInt(&ok, 16);
        if (!ok) return s;
        r += QChar(static_cast<char16_t>(code));
        i += 2;
        break;
      }
      default:
        return s;
    }
  }
  return r;
}

namespace {


struct TSettingsSection {
  QString Name;
  QList<QPair<QString, QString>> Values;  // key, text, in order of adding
  QHash<QString, qsizetype> Index;        // folded key -> position
};

class TXqvServiceSettings : public TXqvService, public IXqvServiceSettings {
 public:
  QString ServiceName() const override { return QStringLiteral("Settings"); }
  TXqvServiceType ServiceType() const override { return stBoth; }

  void Inject(xqv::di::Container& aContainer) override {
    FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
  }

  void LoadSettingsFromRegistry(const QString& aKeyPath) override {
    if (FCounterLockLoad > 0) return;
    ClearAll();
    BeginUpdate();
    QString path;
    try {
      path = XqvSettingsFilePath(aKeyPath);
      FUnreadable.remove(path);
      QFile f(path);
      if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly)) {
          // A later save must not replace a file that could not be read.
          FUnreadable.insert(path);
          throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
        }
        const QByteArray data = f.readAll();
        if (f.error() != QFileDevice::NoError) {
          FUnreadable.insert(path);
          throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(path, f.errorString()));
        }
        ParseInto(QString::fromUtf8(data), path);
      }
    } catch (...) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("LoadSettingsFromRegistry(\"%s\"; Counter=%d)"),
                                       {aKeyPath, FCounterLockLoad});
    }
    EndUpdate();
  }

  void SaveSettingsToRegistry(const QString& aKeyPath) override {
    BeginUpdate();
    try {
      const QString path = XqvSettingsFilePath(aKeyPath);
      if (FUnreadable.contains(path))
        throw EInOutError(QStringLiteral("\"%1\" could not be read at load; left unchanged").arg(path));
      QString text;
      for (const TSettingsSection& s : FSections) {
        if (s.Name.isEmpty()) continue;
        text += QLatin1Char('[') + XqvIniEncode(s.Name, TIniToken::Section) + QStringLiteral("]\n");
        for (const auto& kv : s.Values)
          text += XqvIniEncode(kv.first, TIniToken::Key) + QLatin1Char('=') + XqvIniEncode(kv.second, TIniToken::Value) +
                  QLatin1Char('\n');
        text += QLatin1Char('\n');
      }
      XqvSaveOwnerOnlyFile(path, text.toUtf8());
    } catch (...) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("SaveSettingsToRegistry(\"%s\")"), {aKeyPath});
    }
    EndUpdate();
  }

  void ClearAll() override {
    FSections.clear();
    FSectionIndex.clear();
  }

  void ClearSection(const QString& aSection) override {
    const auto it = FSectionIndex.constFind(aSection.toCaseFolded());
    if (it == FSectionIndex.constEnd()) return;
    TSettingsSection& s = FSections[*it];
    s.Values.clear();
    s.Index.clear();
  }

  void BeginLockLoad() override { ++FCounterLockLoad; }
  void EndLockLoad() override { FCounterLockLoad = qMax(0, FCounterLockLoad - 1); }
  void BeginUpdate() override { ++FCounterLockUpdate; }
  void EndUpdate() override { FCounterLockUpdate = qMax(0, FCounterLockUpdate - 1); }

  bool GetSettingValueAsBool(const QString& aSection, const QString& aKey, bool aDefaultValue) override {
    QString t;
    bool v = aDefaultValue;
    if (Lookup(aSection, aKey, t) && XqvSettingsTextToBool(t, v)) return v;
    return aDefaultValue;
  }
  double GetSettingValueAsFloat(const QString& aSection, const QString& aKey, double aDefaultValue) override {
    QString t;
    double v = aDefaultValue;
    if (Lookup(aSection, aKey, t) && XqvSettingsTextToFloat(t, v)) return v;
    return aDefaultValue;
  }
  int GetSettingValueAsInteger(const QString& aSection, const QString& aKey, int aDefaultValue) override {
    QString t;
    int v = aDefaultValue;
    if (Lookup(aSection, aKey, t) && XqvSettingsTextToInteger(t, v)) return v;
    return aDefaultValue;
  }
  QStringList GetSettingValueAsList(const QString& aSection, const QString& aKey,
                                    const QStringList& aDefaultValue) override {
    QString t;
    if (Lookup(aSection, aKey, t) && !t.isEmpty()) return XqvSplitDelimitedStrict(t, QLatin1Char('|'));
    return aDefaultValue;
  }
  QString GetSettingValueAsString(const QString& aSection, const QString& aKey,
                                  const QString& aDefaultValue) override {
    QString t;
    return Lookup(aSection, aKey, t) ? t : aDefaultValue;
  }

  void SetSettingValue(const QString& aSection, const QString& aKey, bool aValue) override {
    Store(aSection, aKey, aValue ? QStringLiteral("-1") : QStringLiteral("0"));
  }
  void SetSettingValue(const QString& aSection, const QString& aKey, double aValue) override {
    Store(aSection, aKey, XqvSettingsFloatToText(aValue));
  }
  void SetSettingValue(const QString& aSection, const QString& aKey, int aValue) override {
    Store(aSection, aKey, QString::number(aValue));
  }
  void SetSettingValue(const QString& aSection, const QString& aKey, const QStringList& aValue) override {
    Store(aSection, aKey, XqvSettingsListToText(aValue));
  }
  void SetSettingValue(const QString& aSection, const QString& aKey, const QString& aValue) override {
    Store(aSection, aKey, aValue);
  }
  void SetSettingValue(const QString& aSection, const QString& aKey, const QVariant& aValue) override {
    switch (aValue.typeId()) {
      case QMetaType::Bool:
        SetSettingValue(aSection, aKey, aValue.toBool());
        return;
      case QMetaType::Double:
      case QMetaType::Float:
        SetSettingValue(aSection, aKey, aValue.toDouble());
        return;
      default:
        Store(aSection, aKey, aValue.toString());
    }
  }

  TXqvSettingValueChangedEvent& OnSettingValueChanged() override { return FOnSettingValueChanged; }

 private:
  TSettingsSection& Section(const QString& aSection) {
    const QString name = XqvTrimBlanksAndControls(aSection);
    if (name.isEmpty()) throw EArgumentException(QStringLiteral("Invalid settings section: empty sections not allowed."));
    const QString folded = name.toCaseFolded();
    auto it = FSectionIndex.constFind(folded);
    if (it != FSectionIndex.constEnd()) return FSections[*it];
    FSections.append(TSettingsSection{name, {}, {}});
    FSectionIndex.insert(folded, FSections.size() - 1);
    return FSections.last();
  }

  bool Lookup(const QString& aSection, const QString& aKey, QString& aText) {
    const TSettingsSection& s = Section(aSection);
    const auto it = s.Index.constFind(aKey.toCaseFolded());
    if (it == s.Index.constEnd()) return false;
    aText = s.Values[*it].second;
    return true;
  }

  void Store(const QString& aSection, const QString& aKey, const QString& aText) {
    TSettingsSection& s = Section(aSection);
    const QString folded = aKey.toCaseFolded();
    QString old;
    const auto it = s.Index.constFind(folded);
    if (it != s.Index.constEnd()) {
      old = s.Values[*it].second;
      s.Values[*it].second = aText;
    } else {
      s.Values.append({aKey, aText});
      s.Index.insert(folded, s.Values.size() - 1);
    }
    if (old != aText) FOnSettingValueChanged.Invoke(aSection, aKey, old, aText);
  }

  // Reads the groups of an INI text into the store. A line that cannot be
  // read is skipped with a warning, so one damaged line never costs the
  // settings after it.
  void ParseInto(const QString& aText, const QString& aPath) {
    QString section;
    int lineNo = 0;
    const QStringList lines = aText.split(QLatin1Char('\n'));
    for (QString line : lines) {
      ++lineNo;
      if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
      if (lineNo == 1 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
      const QString t = line.trimmed();
      if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) continue;
      if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        section = XqvIniDecode(t.mid(1, t.size() - 2));
        if (XqvTrimBlanksAndControls(section).isEmpty()) {
          Warn(aPath, lineNo, QStringLiteral("group without a name"));
          section.clear();
        }
        continue;
      }
      const qsizetype eq = t.indexOf(QLatin1Char('='));
      if (eq < 0) {
        Warn(aPath, lineNo, QStringLiteral("no \"=\""));
        continue;
      }
      // Values directly under the key path (before any group) are not
      // part of the store.
      if (section.isEmpty()) continue;
      const QString key = XqvIniDecode(t.left(eq).trimmed());
      const QString value = XqvIniDecode(t.mid(eq + 1).trimmed());
      Store(section, key, value);
    }
  }

  void Warn(const QString& aPath, int aLine, const QString& aWhat) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogWarning(QStringLiteral("Settings file \"%s\", line %d skipped: %s"), {aPath, aLine, aWhat});
  }

  std::shared_ptr<IXqvServiceDebugLogging> FSvcDebugLogging;
  int FCounterLockLoad = 0;
  int FCounterLockUpdate = 0;
  TXqvSettingValueChangedEvent FOnSettingValueChanged;
  QList<TSettingsSection> FSections;
  QHash<QString, qsizetype> FSectionIndex;  // folded name -> position
  QSet<QString> FUnreadable;                // files whose load failed to read them
};

}  // namespace

void RegisterServiceSettings(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvServiceSettings, TXqvServiceSettings>();
}

void XqvSaveOwnerOnlyFile(const QString& aPath, const QByteArray& aBytes) {
  const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  QFile current(aPath);
  if ((current.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)) == ownerOnly &&
      current.size() == aBytes.size() && current.open(QIODevice::ReadOnly) && current.readAll() == aBytes)
    return;
  current.close();
  const QString folder = QFileInfo(aPath).absolutePath();
  if (!QDir(folder).exists()) {
    if (!QDir().mkpath(folder)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // The new content goes to a temporary file that replaces the old one only
  // once it is completely written.
  QSaveFile f(aPath);
  if (!f.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(aPath, f.errorString()));
  if (!f.setPermissions(ownerOnly)) throw EInOutError(QStringLiteral("Cannot restrict access to \"%1\"").arg(aPath));
  if (f.write(aBytes) != aBytes.size() || !f.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(aPath, f.errorString()));
}
