#include "Xqv.Cli.SynEdit.Folding.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// What opens a block and what closes it, per language.
struct TFoldRules {
  TXqvSynFoldKind Kind = TXqvSynFoldKind::None;
  QString Brackets;                 // pairs: "{}[]"
  QHash<QString, QString> Words;    // opening word -> closing word (lower case)
  bool CaseSensitive = true;        // markup names
  bool VoidElements = false;        // HTML's elements without end tag
};

const QHash<QString, QString>& PascalWords() {
  static const QHash<QString, QString> w{{"begin", "end"}, {"case", "end"},  {"try", "end"},
                                         {"asm", "end"},   {"record", "end"}, {"repeat", "until"}};
  return w;
}

TFoldRules RulesOf(const QString& aLanguage) {
  TFoldRules r;
  static const QSet<QString> braces{"CandCPlusPlus", "CSharp", "CascadingStyleSheet", "Java", "JavaScript",
                                    "PHP",           "Perl",   "AWK",                 "TclTk", "LLVM IR",
                                    "Web IDL",       "Unreal"};
  if (braces.contains(aLanguage)) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Brackets = QStringLiteral("{}");
  } else if (aLanguage == QLatin1String("JSON")) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Brackets = QStringLiteral("{}[]");
  } else if (aLanguage == QLatin1String("ObjectPascal") || aLanguage == QLatin1String("InnoSetupScript")) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Words = PascalWords();
  } else if (aLanguage == QLatin1String("SQL")) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Words = {{"begin", "end"}, {"case", "end"}};
  } else if (aLanguage == QLatin1String("BorlandForms")) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Words = {{"object", "end"}, {"inherited", "end"}, {"inline", "end"}, {"item", "end"}};
  } else if (aLanguage == QLatin1String("Resource")) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Brackets = QStringLiteral("{}");
    r.Words = {{"begin", "end"}};
  } else if (aLanguage == QLatin1String("UNIXShellScript")) {
    r.Kind = TXqvSynFoldKind::Blocks;
    r.Brackets = QStringLiteral("{}");
    r.Words = {{"if", "fi"}, {"case", "esac"}, {"do", "done"}};
  } else if (aLanguage == QLatin1String("HTML")) {
    r.Kind = TXqvSynFoldKind::Markup;
    r.CaseSensitive = false;
    r.VoidElements = true;
  } else if (aLanguage == QLatin1String("XML")) {
    r.Kind = TXqvSynFoldKind::Markup;
  } else if (aLanguage == QLatin1String("Python") || aLanguage == QLatin1String("YAML")) {
    r.Kind = TXqvSynFoldKind::Indentation;
  }
  return r;
}

// Comments, strings and quoted values hold no code.
bool IsCode(const TXqvSynToken& aToken) {
  if (!aToken.Attribute) return true;
  const QString& n = aToken.Attribute->Name;
  return !(n.contains(QLatin1String("Comment")) || n.contains(QLatin1String("String")) ||
           n == QLatin1String("Attribute_Value") || n == QLatin1String("CDATA_Section") ||
           n == QLatin1String("DOCTYPE_Section") || n == QLatin1String("Character"));
}

struct TOpen {
  QString Closer;
  int Line;
};

// Closes the innermost open block that aCloser ends (and any left open
// inside it); a closer that ends none is ignored.
void Close(QList<TOpen>& aStack, const QString& aCloser, int aLine, TXqvSynFoldRegions& aRegions) {
  for (int i = int(aStack.size()) - 1; i >= 0; --i)
    if (aStack[i].Closer == aCloser) {
      if (aStack[i].Line < aLine) aRegions.append({aStack[i].Line, aLine});
      aStack.resize(i);
      return;
    }
}

TXqvSynFoldRegions BlockRegions(const TFoldRules& r, const QList<TXqvSynTokens>& aTokens, const QStringList& aLines) {
  static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
  TXqvSynFoldRegions regions;
  QList<TOpen> stack;
  for (int line = 0; line < aLines.size(); ++line) {
    const QString& text = aLines[line];
    for (const TXqvSynToken& t : aTokens[line]) {
      if (!IsCode(t)) continue;
      const QStringView part = QStringView(text).mid(t.Start, t.Length);
      if (!r.Brackets.isEmpty())
        for (QChar c : part) {
          const qsizetype b = r.Brackets.indexOf(c);
          if (b < 0) continue;
          if (b % 2 == 0)
            stack.append({QString(r.Brackets[b + 1]), line});
          else
            Close(stack, QString(c), line, regions);
        }
      if (!r.Words.isEmpty())
        for (auto m = word.globalMatch(part); m.hasNext();) {
          const QString w = m.next().captured().toLower();
          const auto opener = r.Words.constFind(w);
          if (opener != r.Words.cend())
            stack.append({opener.value(), line});
          else
            Close(stack, w, line, regions);
        }
    }
  }
  return regions;
}

bool IsVoidElement(const QString& aName) {
  static const QSet<QString> names{"area", "base",  "br",   "col",   "embed",  "hr",    "img",
                                   "input", "link", "meta", "param", "source", "track", "wbr"};
  return names.contains(aName);
}

TXqvSynFoldRegions MarkupRegions(const TFoldRules& r, const QList<TXqvSynTokens>& aTokens,
                                 const QStringList& aLines) {
  static const QRegularExpression tag(QStringLiteral("(</?)([A-Za-z_][\\w:.-]*)|(/?>)"));
  TXqvSynFoldRegions regions;
  QList<TOpen> stack;  // Closer: the element's name
  QString pending;
  bool pendingClose = false;
  int pendingLine = -1;
  for (int line = 0; line < aLines.size(); ++line) {
    const QString& text = aLines[line];
    for (const TXqvSynToken& t : aTokens[line]) {
      // Only the tag marks themselves (the text between tags may hold "<").
      if (!t.Attribute || (t.Attribute->Name != QLatin1String("Tag") &&
                           t.Attribute->Name != QLatin1String("Element_Name")))
        continue;
      const QStringView part = QStringView(text).mid(t.Start, t.Length);
      for (auto m = tag.globalMatch(part); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        if (found.capturedLength(2) > 0) {
          pending = r.CaseSensitive ? found.captured(2) : found.captured(2).toLower();
          pendingClose = found.capturedLength(1) == 2;
          pendingLine = line;
          continue;
        }
        if (pending.isEmpty()) continue;
        if (pendingClose)
          Close(stack, pending, line, regions);
        else if (found.captured(3) == QLatin1String(">") && !(r.VoidElements && IsVoidElement(pending)))
          stack.append({pending, pendingLine});
        pending.clear();
      }
    }
  }
  return regions;
}

int Indent(const QString& aLine, int aTabWidth = 8) {
  int width = 0;
  for (QChar c : aLine) {
    if (c == QLatin1Char(' '))
      ++width;
    else if (c == QLatin1Char('\t'))
      width += aTabWidth - width % aTabWidth;
    else
      break;
  }
  return width;
}

TXqvSynFoldRegions IndentationRegions(const QList<TXqvSynTokens>& aTokens, const QStringList& aLines) {
  // A line holding only a comment or blanks does not end a block.
  const auto counts = [&](int aLine) {
    for (const TXqvSynToken& t : aTokens[aLine])
      if (IsCode(t) && !QStringView(aLines[aLine]).mid(t.Start, t.Length).trimmed().isEmpty()) return true;
    return false;
  };
  TXqvSynFoldRegions regions;
  const int n = int(aLines.size());
  for (int line = 0; line < n; ++line) {
    if (!counts(line)) continue;
    const int own = Indent(aLines[line]);
    int last = line;
    for (int next = line + 1; next < n; ++next) {
      if (!counts(next)) continue;
      if (Indent(aLines[next]) <= own) break;
      last = next;
    }
    if (last > line) regions.append({line, last});
  }
  return regions;
}

}  // namespace

TXqvSynFoldKind XqvSynFoldKind(const QString& aLanguageName) { return RulesOf(aLanguageName).Kind; }

TXqvSynFoldRegions XqvSynFoldRegions(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines) {
  const TFoldRules rules = RulesOf(aHighlighter.LanguageName());
  if (rules.Kind == TXqvSynFoldKind::None || aLines.size() < 2) return {};
  const QList<TXqvSynTokens> tokens = XqvTokenizeText(aHighlighter, aLines);
  TXqvSynFoldRegions found = rules.Kind == TXqvSynFoldKind::Markup        ? MarkupRegions(rules, tokens, aLines)
                             : rules.Kind == TXqvSynFoldKind::Indentation ? IndentationRegions(tokens, aLines)
                                                                          : BlockRegions(rules, tokens, aLines);
  // One region per first line: the widest.
  QMap<int, int> widest;
  for (const TXqvSynFoldRegion& r : found) widest[r.FirstLine] = std::max(widest.value(r.FirstLine, 0), r.LastLine);
  TXqvSynFoldRegions regions;
  for (auto it = widest.cbegin(); it != widest.cend(); ++it) {
    int last = it.value();
    // "} else {": the closing line stays shown with the region it opens.
    if (widest.contains(last)) --last;
    if (last > it.key()) regions.append({it.key(), last});
  }
  return regions;
}
