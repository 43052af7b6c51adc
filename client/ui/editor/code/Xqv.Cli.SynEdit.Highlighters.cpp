#include "Xqv.Cli.SynEdit.Highlighters.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "Xqv.Cli.SynEdit.Grammar.h"

namespace {

// Appends a run, merged with the previous one when both share an attribute.
void Emit(TXqvSynTokens& aTokens, int aStart, int aLength, const TXqvSynAttribute* anAttr) {
  if (aLength <= 0) return;
  if (!aTokens.isEmpty()) {
    TXqvSynToken& last = aTokens.last();
    if (last.Attribute == anAttr && last.Start + last.Length == aStart) {
      last.Length += aLength;
      return;
    }
  }
  aTokens.append({aStart, aLength, anAttr});
}

void AppendShifted(TXqvSynTokens& aTokens, const TXqvSynTokens& aPart, int anOffset) {
  for (const TXqvSynToken& t : aPart) Emit(aTokens, t.Start + anOffset, t.Length, t.Attribute);
}

bool ParseColor(const QString& aValue, TColor& aColor) {
  bool ok = false;
  const qlonglong v = aValue.trimmed().toLongLong(&ok);
  if (!ok || v < 0 || v > 0xFFFFFFFFLL) return false;
  aColor = TColor(v);
  return true;
}

}  // namespace

TXqvSynAttribute* TXqvSynHighlighter::Attribute(const QString& aName) {
  for (TXqvSynAttribute& a : Attributes())
    if (a.Name == aName) return &a;
  return nullptr;
}

void TXqvSynHighlighter::LoadSchemeText(const QString& aText) {
  TXqvSynAttribute* current = nullptr;
  for (QString line : aText.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      current = Attribute(line.mid(1, line.size() - 2).trimmed());
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!current || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);
    TColor color = 0;
    if (key.compare(QLatin1String("Background"), Qt::CaseInsensitive) == 0) {
      if (ParseColor(value, color)) current->Background = color;
    } else if (key.compare(QLatin1String("Foreground"), Qt::CaseInsensitive) == 0) {
      if (ParseColor(value, color)) current->Foreground = color;
    } else if (key.compare(QLatin1String("Style"), Qt::CaseInsensitive) == 0) {
      bool ok = false;
      const int style = value.trimmed().toInt(&ok);
      if (ok) current->Style = style & (xfsBold | xfsItalic | xfsUnderline | xfsStrikeOut);
    }
  }
}

bool TXqvSynHighlighter::LoadFromFile(const QString& aFileName) {
  QFile f(aFileName);
  // Scheme files are a few hundred bytes; anything huge is not one.
  if (!f.open(QIODevice::ReadOnly) || f.size() > 1 << 20) return false;
  LoadSchemeText(QString::fromUtf8(f.readAll()));
  return true;
}

QString TXqvSynHighlighter::SchemeText() const {
  QString text;
  for (const TXqvSynAttribute& a : Attributes())
    text += QStringLiteral("[%1]\r\nBackground=%2\r\nForeground=%3\r\nStyle=%4\r\n\r\n")
                .arg(a.Name)
                .arg(a.Background)
                .arg(a.Foreground)
                .arg(a.Style);
  return text;
}

bool TXqvSynHighlighter::SaveToFile(const QString& aFileName) const {
  QSaveFile f(aFileName);
  if (!f.open(QIODevice::WriteOnly)) return false;
  f.write(SchemeText().toUtf8());
  return f.commit();
}

TXqvSynTokens TXqvSynRuleHighlighter::TokenizeLine(QStringView aLine, int& aState) const {
  const TXqvSynGrammar& g = *FGrammar;
  if (aState < 0 || aState >= int(g.States.size())) aState = 0;
  const QString line = aLine.toString();
  TXqvSynTokens tokens;
  int pos = 0;
  while (pos < line.size()) {
    const TXqvSynState& state = g.States[aState];
    bool matched = false;
    for (const TXqvSynRule& rule : state.Rules) {
      const QRegularExpressionMatch m =
          rule.Pattern.match(line, pos, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
      if (!m.hasMatch() || m.capturedLength() == 0) continue;
      int attr = rule.Attr;
      if (rule.Words) {
        const QString word = g.CaseSensitive ? m.captured() : m.captured().toLower();
        attr = g.KeyWords.value(word, g.Identifier);
      }
      Emit(tokens, pos, int(m.capturedLength()), &FAttributes[size_t(attr)]);
      pos += int(m.capturedLength());
      if (rule.Next >= 0) aState = rule.Next;
      matched = true;
      break;
    }
    if (!matched) {
      Emit(tokens, pos, 1, &FAttributes[size_t(state.Default)]);
      ++pos;
    }
  }
  if (g.States[aState].LineEnd >= 0) aState = g.States[aState].LineEnd;
  return tokens;
}

QStringList XqvSplitCodeLines(const QString& aText) {
  QString text = aText;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text.split(QLatin1Char('\n'));
}

QList<TXqvSynTokens> XqvTokenizeText(const TXqvSynHighlighter& aHighlighter, const QStringList& aLines) {
  QList<TXqvSynTokens> result;
  int state = 0;
  for (const QString& line : aLines) result.append(aHighlighter.TokenizeLine(line, state));
  return result;
}

const QList<TXqvSynLanguage>& XqvSynLanguages() {
  static const QList<TXqvSynLanguage> languages = [] {
    QList<TXqvSynLanguage> list;
    for (const std::shared_ptr<const TXqvSynGrammar>& g : XqvBuildSynGrammars())
      list.append({g->ClassType, g->FriendlyName, g->Name, [g]() -> std::unique_ptr<TXqvSynHighlighter> {
                     return std::make_unique<TXqvSynRuleHighlighter>(g);
                   }});
    return list;
  }();
  return languages;
}

std::unique_ptr<TXqvSynHighlighter> XqvCreateSynHighlighter(const QString& aLanguageName) {
  for (const TXqvSynLanguage& l : XqvSynLanguages())
    if (l.Name == aLanguageName) return l.Create();
  return nullptr;
}

// --- several languages in one text ------------------------------------------

// The state packs the embedded scheme (0: none) in the top bits, the default
// highlighter's state in the middle ones and the embedded one's at the bottom.
namespace {
constexpr int kInnerBits = 12;
constexpr int kInnerMask = (1 << kInnerBits) - 1;
int Pack(int aScheme, int aOuter, int anInner) {
  return (aScheme << (2 * kInnerBits)) | ((aOuter & kInnerMask) << kInnerBits) | (anInner & kInnerMask);
}
}  // namespace

TXqvSynMultiHighlighter::TXqvSynMultiHighlighter(std::unique_ptr<TXqvSynHighlighter> aDefault)
    : FDefault(std::move(aDefault)) {}

void TXqvSynMultiHighlighter::AddScheme(const QString& aName, const QString& aStartExpr, const QString& anEndExpr,
                                        std::unique_ptr<TXqvSynHighlighter> aHighlighter) {
  FSchemes.push_back({aName, aStartExpr, anEndExpr, std::move(aHighlighter)});
}

TXqvSynTokens TXqvSynMultiHighlighter::TokenizeLine(QStringView aLine, int& aState) const {
  int scheme = aState < 0 ? 0 : aState >> (2 * kInnerBits);
  int outer = aState < 0 ? 0 : (aState >> kInnerBits) & kInnerMask;
  int inner = aState < 0 ? 0 : aState & kInnerMask;
  if (scheme > int(FSchemes.size())) scheme = 0;
  TXqvSynTokens tokens;
  int pos = 0;
  const int len = int(aLine.size());
  while (pos < len) {
    if (scheme == 0) {
      // The earliest start marker; at one position the first scheme wins.
      int best = -1, bestPos = len;
      for (size_t i = 0; i < FSchemes.size(); ++i) {
        const int at = int(aLine.indexOf(FSchemes[i].StartExpr, pos, Qt::CaseInsensitive));
        if (at >= 0 && at < bestPos) best = int(i), bestPos = at;
      }
      const int end = best < 0 ? len : bestPos + int(FSchemes[size_t(best)].StartExpr.size());
      AppendShifted(tokens, FDefault->TokenizeLine(aLine.mid(pos, end - pos), outer), pos);
      pos = end;
      if (best >= 0) scheme = best + 1, inner = 0;
    } else {
      const TScheme& s = FSchemes[size_t(scheme - 1)];
      const int at = int(aLine.indexOf(s.EndExpr, pos, Qt::CaseInsensitive));
      const int end = at < 0 ? len : at;
      AppendShifted(tokens, s.Highlighter->TokenizeLine(aLine.mid(pos, end - pos), inner), pos);
      pos = end;
      if (at >= 0) {
        const int markerEnd = at + int(s.EndExpr.size());
        AppendShifted(tokens, FDefault->TokenizeLine(aLine.mid(at, markerEnd - at), outer), at);
        pos = markerEnd;
        scheme = 0;
      }
    }
  }
  aState = Pack(scheme, outer, inner);
  return tokens;
}

std::unique_ptr<TXqvSynMultiHighlighter> XqvCreateTemplateHighlighter() {
  auto multi = std::make_unique<TXqvSynMultiHighlighter>(XqvCreateSynHighlighter(QStringLiteral("HTML")));
  const auto css = [] { return XqvCreateSynHighlighter(QStringLiteral("CascadingStyleSheet")); };
  const auto js = [] { return XqvCreateSynHighlighter(QStringLiteral("JavaScript")); };
  multi->AddScheme(QStringLiteral("CSS Full"), QStringLiteral("<style type=\"text/css\">"), QStringLiteral("</style>"),
                   css());
  multi->AddScheme(QStringLiteral("CSS"), QStringLiteral("<style>"), QStringLiteral("</style>"), css());
  multi->AddScheme(QStringLiteral("JS Full"),
                   QStringLiteral("<script language=\"JavaScript\" type=\"text/javascript\">"),
                   QStringLiteral("</script>"), js());
  multi->AddScheme(QStringLiteral("JS Light"), QStringLiteral("<script type=\"text/javascript\">"),
                   QStringLiteral("</script>"), js());
  multi->AddScheme(QStringLiteral("JS"), QStringLiteral("<script>"), QStringLiteral("</script>"), js());
  multi->AddScheme(QStringLiteral("Pascal"), QStringLiteral("<%"), QStringLiteral("%>"),
                   XqvCreateSynHighlighter(QStringLiteral("ObjectPascal")));
  return multi;
}
