#include "u_Cli_ImporterWinhelp.Project.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include "Xqv.RichText.CodePages.h"

namespace {

QString TrimChars(QString aText, QChar aChar) {
  while (!aText.isEmpty() && aText.front() == aChar) aText.remove(0, 1);
  while (!aText.isEmpty() && aText.back() == aChar) aText.chop(1);
  return aText;
}

// A reference that is text of its own: its first backslash is not escaped by
// the one before it, and between its escaped braces no group brace opens or
// closes (taking it out would change the document's groups).
bool IsPlainReference(const QString& aText, qsizetype aStart, qsizetype anEnd) {
  qsizetype before = 0;
  while (aStart - before > 0 && aText[aStart - before - 1] == QLatin1Char('\\')) ++before;
  // An odd count means the backslash is itself escaped: in \\{bmc the brace opens a real group.
  // With \\\{bmc the count is two and the reference stands.
  if (before % 2 != 0) return false;
  for (qsizetype i = aStart; i < anEnd; ++i) {
    const QChar c = aText[i];
    if (c == QLatin1Char('\\')) {
      if (i == anEnd - 2) return true;   // the closing "\}"
      // Skips the escaped character, so an escaped brace is not taken for a group. If the text
      // ends in \\}, the final brace is reached unescaped and the reference is refused.
      ++i;
    } else if (c == QLatin1Char('{') || c == QLatin1Char('}')) {
      return false;
    }
  }
  return false;
}

}  // namespace

QString XqvWinhelpDecodeText(const QByteArray& aBytes) {
  // Stateless makes a sequence cut off at the end count as an error instead of being held back for
  // a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(aBytes);
  if (!utf8.hasError()) return text;
  if (RVCodePageToUnicode(aBytes, 1252, text)) return text;
  // Latin-1 has a character for every byte, so some text always comes back.
  return QString::fromLatin1(aBytes);
}

TXqvWinhelpProject XqvWinhelpReadProject(const QString& aText) {
  TXqvWinhelpProject project;
  QString section;
  for (const QStringView raw : QStringView(aText).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const QString line = raw.trimmed().toString();
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // "[MAP]" becomes "MAP"; the last character is dropped without being looked at.
      section = line.mid(1, line.size() - 2);
      continue;
    }
    if (section == QLatin1String("OPTIONS")) {
      const QStringList parts = line.split(QLatin1Char('='));
      if (parts.size() < 2) continue;
      const QString& key = parts[0];
      const QString& value = parts[1];
      if (key == QLatin1String("TITLE")) {
        project.HasTitle = true;
        project.Title = value;
      } else if (key == QLatin1String("COPYRIGHT")) {
        project.HasCopyright = true;
        project.Copyright = value;
      } else if (key == QLatin1String("INDEX_SEPARATORS")) {
        project.HasIndexSeparators = true;
        // The line was trimmed before the quotes come off, so blanks inside them survive as
        // separators.
        project.IndexSeparators = TrimChars(value, QLatin1Char('"'));
      }
    } else if (section == QLatin1String("FILES")) {
      project.Files.append(line);
    } else if (section == QLatin1String("MAP")) {
      const QStringList parts = line.split(QLatin1Char(' '));
      if (parts.size() < 2) continue;
      bool ok = false;
      const int number = parts[1].toInt(&ok, 10);
      // "intro 12" gives 12, "intro 0x0C" gives -1; the entry is kept either way.
      project.Map.append({parts[0], ok ? number : -1});
    }
  }
  return project;
}

QByteArray XqvWinhelpReplacePictureReferences(const QByteArray& aRtf, int* aCount) {
  if (aCount) *aCount = 0;
  if (aRtf.isEmpty()) return aRtf;
  // Latin-1 maps every byte to one character and back, so the rest of the
  // file is written back byte for byte.
  const QString text = QString::fromLatin1(aRtf);
  // The shortest match ends at the first "\}", and since the dot matches no line end, a reference
  // broken across lines is not found.
  static const QRegularExpression kReference(QStringLiteral("\\\\\\{bm(c|l|r|ct) .*?\\\\\\}"),
                                             QRegularExpression::CaseInsensitiveOption);
  QString out;
  out.reserve(text.size());
  qsizetype last = 0;
  int count = 0;
  for (QRegularExpressionMatchIterator it = kReference.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // The end of the last copied part stays where it is, so the skipped reference is copied with
    // the text around it.
    if (!IsPlainReference(text, m.capturedStart(0), m.capturedEnd(0))) continue;
    const QString match = m.captured(0);
    // The pattern requires a blank, so one is always found. From \{bmc  bm3.bmp\} the name is
    // "bm3.bmp", ended by a blank or the closing backslash.
    qsizetype p = match.indexOf(QLatin1Char(' '));
    while (p < match.size() && match[p] == QLatin1Char(' ')) ++p;
    qsizetype end = p;
    while (end < match.size() && match[end] != QLatin1Char(' ') && match[end] != QLatin1Char('\\')) ++end;
    const QString name = match.mid(p, end - p);
    out += QStringView(text).mid(last, m.capturedStart(0) - last);
    out += QStringLiteral("{\\field{\\*\\fldinst XQVBMP %1}{\\fldrslt}}").arg(name);
    last = m.capturedEnd(0);
    ++count;
  }
  if (aCount) *aCount = count;
  if (count == 0) return aRtf;
  out += QStringView(text).mid(last);
  return out.toLatin1();
}

QString XqvWinhelpValidLink(const QString& aText) {
  // "other.hlp#intro>second" gives "intro". The part up to "#" goes first, so a ">" before it does
  // not count.
  const qsizetype hash = aText.indexOf(QLatin1Char('#'));
  QString link = hash < 0 ? aText : aText.mid(hash + 1);
  const qsizetype window = link.indexOf(QLatin1Char('>'));
  if (window >= 0) link.truncate(window);
  return link.trimmed();
}

// "% intro %" gives "intro", and text of only blanks and "%" gives an empty id. Those inside the
// id stay.
QString XqvWinhelpLookupId(const QString& anId) {
  qsizetype first = 0, last = anId.size();
  const auto trimmed = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('%'); };
  while (first < last && trimmed(anId[first])) ++first;
  while (last > first && trimmed(anId[last - 1])) --last;
  return anId.mid(first, last - first);
}
