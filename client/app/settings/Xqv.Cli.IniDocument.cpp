/*
 * Keeps named groups of key and value pairs in memory and moves them between a UTF-8 INI file and
 * its callers. Load parses the lines and feeds each pair through Write, so a file follows the same
 * merging rules as calls from code; Save writes the groups back in their stored order. Encode and
 * Decode are a pair: a change to the escapes of one needs the same change in the other. Group and
 * key lookups ignore case and go through IndexOf and KeyIndex.
 */
#include "Xqv.Cli.IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "Xqv.SysUtils.h"

namespace {

// Text that an INI reader (ours, or Python's configparser) would change is
// written in double quotes with backslash escapes; everything else as it
// stands, so the files stay plain to read.
bool NeedsQuoting(const QString& s, bool isKey) {
  // An empty key must become "" because Load skips a line that starts with '='; an empty value can
  // stay bare.
  if (s.isEmpty()) return isKey;
  // Load trims names and values, so outer spaces survive only inside quotes. A leading quote is
  // escaped so that Decode does not take the text for a token of its own.
  if (s.front().isSpace() || s.back().isSpace() || s.front() == QLatin1Char('"')) return true;
  if (isKey && (s.front() == QLatin1Char('[') || s.front() == QLatin1Char(';') || s.front() == QLatin1Char('#')))
    return true;
  for (QChar ch : s) {
    if (ch.unicode() < 0x20 || ch.unicode() == 0x7F) return true;
    if (isKey && (ch == QLatin1Char('=') || ch == QLatin1Char(':'))) return true;
  }
  return false;
}

QString Encode(const QString& s, bool isKey) {
  if (!NeedsQuoting(s, isKey)) return s;
  QString r = QStringLiteral("\"");
  for (QChar ch : s) {
    switch (ch.unicode()) {
      case u'\\': r += QLatin1String("\\\\"); break;
      case u'"': r += QLatin1String("\\\""); break;
      case u'\n': r += QLatin1String("\\n"); break;
      case u'\r': r += QLatin1String("\\r"); break;
      case u'\t': r += QLatin1String("\\t"); break;
      default:
        // '=' is escaped although it is printable, because Load splits at the first '=' of the
        // line without looking at quotes. The key a=b is written as "a\x3Db".
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch == QLatin1Char('=') || ch == QLatin1Char(':'))
          r += QStringLiteral("\\x") + QStringLiteral("%1").arg(uint(ch.unicode()), 2, 16, QLatin1Char('0')).toUpper();
        else
          r += ch;
    }
  }
  return r + QLatin1Char('"');
}

// Text that is not a well-formed quoted token is taken as it stands.
QString Decode(const QString& s) {
  if (s.size() < 2 || s.front() != QLatin1Char('"') || s.back() != QLatin1Char('"')) return s;
  QString r;
  for (qsizetype i = 1; i < s.size() - 1; ++i) {
    const QChar ch = s[i];
    // A bare quote inside means the text merely begins and ends with quotes, as in "a" or "b", so
    // it is returned whole.
    if (ch == QLatin1Char('"')) return s;
    if (ch != QLatin1Char('\\')) {
      r += ch;
      continue;
    }
    // A backslash right before the last quote escapes that quote, which leaves the token unclosed.
    if (++i >= s.size() - 1) return s;
    switch (s[i].unicode()) {
      case u'\\': r += QLatin1Char('\\'); break;
      case u'"': r += QLatin1Char('"'); break;
      case u'n': r += QLatin1Char('\n'); break;
      case u'r': r += QLatin1Char('\r'); break;
      case u't': r += QLatin1Char('\t'); break;
      case u'x': {
        bool ok = false;
        // For \x3D, i stands on the x and the two digits give 0x3D, '='. Skipping 2 leaves i on
        // the D, and the loop steps past it.
        const uint code = i + 2 < s.size() ? QStringView(s).mid(i + 1, 2).toUInt(&ok, 16) : 0;
        if (!ok) return s;
        r += QChar(char16_t(code));
        i += 2;
        break;
      }
      default: return s;
    }
  }
  return r;
}

}  // namespace

void TXqvIniDocument::Load(const QString& aPath) {
  // Earlier content goes first, so a missing file gives an empty document rather than an error.
  FGroups.clear();
  QFile f(aPath);
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aPath, f.errorString()));
  const QString text = QString::fromUtf8(f.readAll());
  QString group;
  for (QString line : text.split(QLatin1Char('\n'))) {
    // trimmed() does not remove a byte order mark, which would hide the '[' of a first header.
    if (line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) continue;
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      group = Decode(t.mid(1, t.size() - 2).trimmed());
      continue;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // Lines without '=', with nothing before it, or ahead of the first group header are dropped,
    // and a later Save does not write them back.
    if (eq <= 0 || group.isEmpty()) continue;
    // When a key repeats, the last value wins but keeps the place and spelling of the first.
    Write(group, Decode(t.left(eq).trimmed()), Decode(t.mid(eq + 1).trimmed()));
  }
}

void TXqvIniDocument::Save(const QString& aPath) const {
  const QString folder = QFileInfo(aPath).absolutePath();
  if (!QDir(folder).exists()) {
    if (!QDir().mkpath(folder)) throw EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(folder));
    // Applies to a folder created here; an existing one keeps its permissions.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  QString text;
  for (const TGroup& g : FGroups) {
    text += QLatin1Char('[') + Encode(g.Name, true) + QStringLiteral("]\n");
    for (const auto& kv : g.Values) text += Encode(kv.first, true) + QLatin1Char('=') + Encode(kv.second, false) + QLatin1Char('\n');
    text += QLatin1Char('\n');
  }
  // QSaveFile writes to a temporary file and replaces the target in commit(), so an exception
  // before that leaves the old file as it was.
  QSaveFile f(aPath);
  if (!f.open(QIODevice::WriteOnly)) throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(aPath, f.errorString()));
  // Access is narrowed before the content is written.
  if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
    throw EInOutError(QStringLiteral("Cannot restrict access to \"%1\"").arg(aPath));
  const QByteArray bytes = text.toUtf8();
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(aPath, f.errorString()));
}

int TXqvIniDocument::IndexOf(const QString& aGroup) const {
  for (int i = 0; i < FGroups.size(); ++i)
    if (FGroups[i].Name.compare(aGroup, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

int TXqvIniDocument::KeyIndex(const TGroup& aGroup, const QString& aKey) {
  for (int i = 0; i < aGroup.Values.size(); ++i)
    if (aGroup.Values[i].first.compare(aKey, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QStringList TXqvIniDocument::GroupNames() const {
  QStringList r;
  for (const TGroup& g : FGroups) r << g.Name;
  return r;
}

QStringList TXqvIniDocument::Keys(const QString& aGroup) const {
  QStringList r;
  const int gi = IndexOf(aGroup);
  if (gi >= 0)
    for (const auto& kv : FGroups[gi].Values) r << kv.first;
  return r;
}

// Leaves aValue untouched when it returns false.
bool TXqvIniDocument::Read(const QString& aGroup, const QString& aKey, QString& aValue) const {
  const int gi = IndexOf(aGroup);
  if (gi < 0) return false;
  const int ki = KeyIndex(FGroups[gi], aKey);
  if (ki < 0) return false;
  aValue = FGroups[gi].Values[ki].second;
  return true;
}

QString TXqvIniDocument::ReadString(const QString& aGroup, const QString& aKey, const QString& aDefault) const {
  QString v;
  // A key that is present with an empty value yields the empty text, not the default.
  return Read(aGroup, aKey, v) ? v : aDefault;
}

void TXqvIniDocument::Write(const QString& aGroup, const QString& aKey, const QString& aValue) {
  int gi = IndexOf(aGroup);
  if (gi < 0) {
    FGroups.append(TGroup{aGroup, {}});
    gi = int(FGroups.size()) - 1;
  }
  // The reference is taken after the append, which may move the list's elements.
  TGroup& g = FGroups[gi];
  const int ki = KeyIndex(g, aKey);
  if (ki >= 0)
    g.Values[ki].second = aValue;
  else
    g.Values.append({aKey, aValue});
}

void TXqvIniDocument::DeleteKey(const QString& aGroup, const QString& aKey) {
  const int gi = IndexOf(aGroup);
  if (gi < 0) return;
  const int ki = KeyIndex(FGroups[gi], aKey);
  // A group that loses its last key stays in the list, and GroupNames still reports it.
  if (ki >= 0) FGroups[gi].Values.removeAt(ki);
}

void TXqvIniDocument::DeleteGroup(const QString& aGroup) {
  const int gi = IndexOf(aGroup);
  if (gi >= 0) FGroups.removeAt(gi);
}
