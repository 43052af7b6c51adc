/*
 * Keeps an INI text in memory as a list of groups, each with a list of key/value pairs, so that
 * their order survives loading and saving. Hash indexes beside the lists map folded names to list
 * positions; lookups go through them, and each change must keep list and index in step. Loading
 * decodes line by line and hands the pairs to Write, which makes groups on demand, so comments and
 * groups without keys are not kept.
 */
#include "Xqv.Services.IniDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Xqv.AsciiCase.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"

namespace {
// Names compare case-insensitively by their case-folded form.
QString Folded(const QString& aName) { return XqvLowerAscii(aName, true); }
}  // namespace

void TXqvIniDocument::Clear() {
  FGroups.clear();
  FGroupIndex.clear();
}

void TXqvIniDocument::Load(const QString& aPath) {
  // Cleared before the file is opened: an absent or unreadable file leaves an empty document, not
  // the earlier content.
  Clear();
  QFile f(aPath);
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly)) throw EInOutError(QStringLiteral("Cannot read \"%1\": %2").arg(aPath, f.errorString()));
  LoadFromText(XqvDecodeTextDetect(f.readAll()));
}

void TXqvIniDocument::LoadFromText(const QString& aText) {
  Clear();
  QString group;
  for (QString line : aText.split(QLatin1Char('\n'))) {
    if (line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'))) continue;
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
      // The name is only remembered; Write adds the group with its first key. After an empty name,
      // "[]", lines are skipped until the next group line.
      group = XqvIniDecode(t.mid(1, t.size() - 2).trimmed());
      continue;
    }
    // The first "=" divides the line, so "a=b=c" gives the key "a" and the value "b=c". A line
    // that starts with "=" has no key and is skipped.
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0 || group.isEmpty()) continue;
    // Trimming comes before decoding, because blanks that appear only in the decoded text belong
    // to it. When a key is repeated, the last value wins.
    Write(group, XqvIniDecode(t.left(eq).trimmed()), XqvIniDecode(t.mid(eq + 1).trimmed()));
  }
}

QString TXqvIniDocument::SaveToText() const {
  QString text;
  for (const TGroup& g : FGroups) {
    text += QLatin1Char('[') + XqvIniEncode(g.Name, TIniToken::Section) + QStringLiteral("]\n");
    for (const auto& kv : g.Values)
      text += XqvIniEncode(kv.first, TIniToken::Key) + QLatin1Char('=') + XqvIniEncode(kv.second, TIniToken::Value) +
              QLatin1Char('\n');
    text += QLatin1Char('\n');
  }
  return text;
}

void TXqvIniDocument::Save(const QString& aPath) const { XqvSaveOwnerOnlyFile(aPath, SaveToText().toUtf8()); }

int TXqvIniDocument::IndexOf(const QString& aGroup) const { return FGroupIndex.value(Folded(aGroup), -1); }

int TXqvIniDocument::KeyIndex(const TGroup& aGroup, const QString& aKey) {
  return aGroup.Index.value(Folded(aKey), -1);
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

bool TXqvIniDocument::Read(const QString& aGroup, const QString& aKey, QString& aValue) const {
  const int gi = IndexOf(aGroup);
  if (gi < 0) return false;
  const int ki = KeyIndex(FGroups[gi], aKey);
  if (ki < 0) return false;
  // aValue is assigned only when the key is found.
  aValue = FGroups[gi].Values[ki].second;
  return true;
}

QString TXqvIniDocument::ReadString(const QString& aGroup, const QString& aKey, const QString& aDefault) const {
  QString v;
  return Read(aGroup, aKey, v) ? v : aDefault;
}

void TXqvIniDocument::Write(const QString& aGroup, const QString& aKey, const QString& aValue) {
  int gi = IndexOf(aGroup);
  if (gi < 0) {
    FGroups.append(TGroup{aGroup, {}, {}});
    gi = int(FGroups.size()) - 1;
    FGroupIndex.insert(Folded(aGroup), gi);
  }
  // Taken after the append above, which may move the elements and leave an earlier reference
  // dangling.
  TGroup& g = FGroups[gi];
  const int ki = KeyIndex(g, aKey);
  if (ki >= 0) {
    g.Values[ki].second = aValue;
  } else {
    g.Values.append({aKey, aValue});
    g.Index.insert(Folded(aKey), int(g.Values.size()) - 1);
  }
}

void TXqvIniDocument::DeleteKey(const QString& aGroup, const QString& aKey) {
  const int gi = IndexOf(aGroup);
  if (gi < 0) return;
  TGroup& g = FGroups[gi];
  const int ki = KeyIndex(g, aKey);
  if (ki < 0) return;
  g.Values.removeAt(ki);
  // The pairs behind the removed one have moved up by one, so all positions are entered anew. The
  // group stays even when its last key goes.
  g.Index.clear();
  for (int i = 0; i < g.Values.size(); ++i) g.Index.insert(Folded(g.Values[i].first), i);
}

void TXqvIniDocument::DeleteGroup(const QString& aGroup) {
  const int gi = IndexOf(aGroup);
  if (gi < 0) return;
  FGroups.removeAt(gi);
  // Later groups have moved up, so their old positions no longer hold.
  FGroupIndex.clear();
  for (int i = 0; i < FGroups.size(); ++i) FGroupIndex.insert(Folded(FGroups[i].Name), i);
}
