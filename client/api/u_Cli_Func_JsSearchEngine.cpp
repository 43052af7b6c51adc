#include "u_Cli_Func_JsSearchEngine.h"

#include <algorithm>
#include <array>

#include "Xqv.Cli.Generators.Running.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_Topics.h"

TXqvJsSearchEngine* XqvJsSearchEngine = nullptr;

namespace {

// The separators among the units 0 to 255.
const std::array<bool, 256>& Separators() {
  static const std::array<bool, 256> table = [] {
    std::array<bool, 256> t{};
    for (int c : {0, 9, 10, 13, 32, 33, 34, 36, 123, 125}) t[c] = true;
    for (int c = 39; c <= 47; ++c) t[c] = true;
    for (int c = 58; c <= 63; ++c) t[c] = true;
    for (int c = 91; c <= 94; ++c) t[c] = true;
    return t;
  }();
  return table;
}

const char kHex[] = "0123456789ABCDEF";

void AppendUnitEscape(QString& aOut, char16_t aUnit) {
  aOut += QLatin1String("\\u");
  for (int shift = 12; shift >= 0; shift -= 4) aOut += QLatin1Char(kHex[(aUnit >> shift) & 0xF]);
}

void AppendJsString(QString& aOut, const QString& aText) {
  aOut += QLatin1Char('"');
  for (const QChar ch : aText) {
    const char16_t u = ch.unicode();
    switch (u) {
      case 8: aOut += QLatin1String("\\b"); break;
      case 9: aOut += QLatin1String("\\t"); break;
      case 10: aOut += QLatin1String("\\n"); break;
      case 12: aOut += QLatin1String("\\f"); break;
      case 13: aOut += QLatin1String("\\r"); break;
      case '"': aOut += QLatin1String("\\\""); break;
      case '/': aOut += QLatin1String("\\/"); break;
      case '\\': aOut += QLatin1String("\\\\"); break;
      default:
        if (u < 32 || u > 127)
          AppendUnitEscape(aOut, u);
        else
          aOut += ch;
    }
  }
  aOut += QLatin1Char('"');
}

// The running template's topic extension without blanks, dots and slashes
// around it; empty outside a generation.
QString TopicLinkSuffix() {
  if (!CurrentGenerator || !CurrentGenerator->GetGeneratorInfo()) return {};
  const QString ext = CurrentGenerator->GetGeneratorInfo()->GetTemplateInfo().topicextension;
  auto edge = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('\\');
  };
  qsizetype b = 0, e = ext.size();
  while (b < e && edge(ext[b])) ++b;
  while (e > b && edge(ext[e - 1])) --e;
  return b < e ? QLatin1Char('.') + ext.mid(b, e - b) : QString();
}

}  // namespace

QString XqvJsSearchString(const QString& aText) {
  QString r;
  AppendJsString(r, aText);
  return r;
}

void TXqvJsSearchEngine::Offer(const QString& aWord, int aTopicIndex, int nMinWordLength) {
  if (aWord.size() < nMinWordLength) return;
  auto found = FWordIndexes.constFind(aWord);
  int w;
  if (found == FWordIndexes.constEnd()) {
    w = static_cast<int>(FWords.size());
    FWords.push_back({aWord, {}});
    FWordIndexes.insert(aWord, w);
  } else {
    w = found.value();
  }
  std::vector<std::pair<int, int>>& p = FWords[w].Postings;
  // A topic's text usually comes in one piece: its posting is the last one.
  if (!p.empty() && p.back().first == aTopicIndex) {
    ++p.back().second;
    return;
  }
  auto at = std::lower_bound(p.begin(), p.end(), aTopicIndex,
                             [](const std::pair<int, int>& a, int t) { return a.first < t; });
  if (at != p.end() && at->first == aTopicIndex)
    ++at->second;
  else
    p.insert(at, {aTopicIndex, 1});
}

void TXqvJsSearchEngine::AddSearchData(const QString& aSearchData, const QString& aAssociatedTopicId,
                                       int nMinWordLength) {
  if (aSearchData.isEmpty() || aAssociatedTopicId.isEmpty()) return;
  const QString folded = aAssociatedTopicId.toCaseFolded();
  int t = FTopicIndexes.value(folded, -1);
  if (t < 0) {
    t = FTopicReferenceList.size();
    FTopicReferenceList << aAssociatedTopicId;
    FTopicIndexes.insert(folded, t);
  }
  const std::array<bool, 256>& separators = Separators();
  QString word;
  for (const QChar ch : aSearchData) {
    const char16_t u = ch.unicode();
    if (u <= 255 && separators[u]) {
      Offer(word, t, nMinWordLength);
      word.resize(0);
    } else {
      word += (u >= 'A' && u <= 'Z') ? QChar(u + ('a' - 'A')) : ch;
    }
  }
  if (!word.isEmpty()) Offer(word, t, nMinWordLength);
}

void TXqvJsSearchEngine::ClearSearchData() {
  FTopicReferenceList.clear();
  FTopicIndexes.clear();
  FWords.clear();
  FWordIndexes.clear();
}

QString TXqvJsSearchEngine::GetJsData() const {
  const QString suffix = TopicLinkSuffix();
  QString r;
  r += QLatin1String("var aTl=[");
  for (int i = 0; i < FTopicReferenceList.size(); ++i) {
    const QString& id = FTopicReferenceList[i];
    QString link, caption;
    if (XqvTopics) {
      link = XqvTopics->GetTopicKind(id) == 2 ? XqvTopics->GetTopicUrlLink(id) : XqvTopics->GetTopicHelpId(id) + suffix;
      caption = XqvTopics->GetTopicCaption(id);
    } else {
      link = suffix;
    }
    if (i > 0) r += QLatin1Char(',');
    r += QLatin1Char('[');
    AppendJsString(r, link);
    r += QLatin1Char(',');
    AppendJsString(r, caption);
    r += QLatin1Char(']');
  }
  r += QLatin1String("];var oWl=[");
  bool first = true;
  for (const TWord& w : FWords) {
    if (!first) r += QLatin1Char(',');
    first = false;
    AppendJsString(r, w.Text);
    r += QLatin1String(",[");
    for (size_t k = 0; k < w.Postings.size(); ++k) {
      if (k > 0) r += QLatin1Char(',');
      r += QLatin1Char('[') + QString::number(w.Postings[k].first) + QLatin1Char(',') +
           QString::number(w.Postings[k].second) + QLatin1Char(']');
    }
    r += QLatin1Char(']');
  }
  r += QLatin1String("];window.bSearchDataLoaded=true;");
  return r;
}
