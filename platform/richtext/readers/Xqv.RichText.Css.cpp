/*
 * Turns CSS text into declarations the HTML reader can apply, and parses the values found in them.
 * A sheet is stripped of comments, cut into selector and block pairs and kept as one rule per
 * accepted selector. Match then picks the rules for an element and joins their declarations from
 * weakest to strongest, so a caller that applies them in order lets the last one win. Style
 * attributes go through the same declaration parser without a sheet. The value parsers answer
 * false for text they do not understand.
 */
#include "Xqv.RichText.Css.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QString StripComments(const QString& s) {
  QString out;
  out.reserve(s.size());
  qsizetype i = 0;
  while (i < s.size()) {
    if (s[i] == QLatin1Char('/') && i + 1 < s.size() && s[i + 1] == QLatin1Char('*')) {
      const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
      if (end < 0) break;
      i = end + 2;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// One compound selector: element, .class ..., #id; false for anything else.
bool ParseSelector(const QString& aText, TRVCssRule& r) {
  // Both parts are optional but the pattern is anchored: "p.note#x", ".note" and "*" pass, while
  // "div p", "a:hover" and "a[href]" fail as a whole.
  static const QRegularExpression re(
      QStringLiteral("^([A-Za-z][A-Za-z0-9]*|\\*)?((?:[.#][A-Za-z_\\-][A-Za-z0-9_\\-]*)*)$"));
  const QString sel = aText.trimmed();
  if (sel.isEmpty()) return false;
  const auto m = re.match(sel);
  if (!m.hasMatch()) return false;
  r.Element = m.captured(1) == QLatin1String("*") ? QString() : m.captured(1).toLower();
  static const QRegularExpression part(QStringLiteral("([.#])([A-Za-z_\\-][A-Za-z0-9_\\-]*)"));
  auto it = part.globalMatch(m.captured(2));
  int ids = 0;
  while (it.hasNext()) {
    const auto pm = it.next();
    if (pm.captured(1) == QLatin1String("#")) {
      // A rule holds one id, so a selector naming two is refused.
      if (!r.Id.isEmpty()) return false;
      r.Id = pm.captured(2);
      ++ids;
    } else {
      r.Classes.append(pm.captured(2));
    }
  }
  // Ids weigh more than classes and classes more than an element: "p.note#x" gives 10000 + 100 + 1
  // = 10101.
  r.Specificity = ids * 10000 + int(r.Classes.size()) * 100 + (r.Element.isEmpty() ? 0 : 1);
  return true;
}

}  // namespace

TRVCssDeclarations RVCssParseDeclarations(const QString& aText) {
  TRVCssDeclarations out;
  const QStringList parts = StripComments(aText).split(QLatin1Char(';'));
  for (const QString& p : parts) {
    const qsizetype colon = p.indexOf(QLatin1Char(':'));
    // Drops pieces without a colon or without a name. Only the first colon splits, so the value
    // may hold further ones.
    if (colon <= 0) continue;
    const QString name = p.left(colon).trimmed().toLower();
    QString value = p.mid(colon + 1).trimmed();
    // Cut off so that the value parsers see "red" and not "red !important".
    if (value.endsWith(QLatin1String("!important"), Qt::CaseInsensitive)) value.chop(10);
    if (!name.isEmpty() && name.size() < 64 && value.size() < 4096) out.append({name, value.trimmed()});
    if (out.size() > 200) break;
  }
  return out;
}

void TRVCssSheet::AddSheet(const QString& aText, int aMaxRules) {
  const QString text = StripComments(aText);
  qsizetype i = 0;
  while (i < text.size() && FRules.size() < aMaxRules) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), i);
    if (open < 0) break;
    const QString selectors = text.mid(i, open - i).trimmed();
    // The block up to its matching brace (at-rules hold nested blocks).
    int depth = 1;
    // Counting depth makes a whole at-rule one block, so the rules nested in it are skipped with
    // it.
    qsizetype j = open + 1;
    while (j < text.size() && depth > 0) {
      if (text[j] == QLatin1Char('{')) ++depth;
      else if (text[j] == QLatin1Char('}')) --depth;
      ++j;
    }
    // For a closed block j is one past the brace: in "p{a:b}" open is 1 and j is 6, which leaves
    // the 3 characters "a:b".
    const QString body = text.mid(open + 1, j - open - 2);
    i = j;
    if (selectors.startsWith(QLatin1Char('@'))) continue;   // @media, @font-face, ...: not ours
    const TRVCssDeclarations decls = RVCssParseDeclarations(body);
    if (decls.isEmpty()) continue;
    // Each selector of a list becomes its own rule with its own specificity; "h1, a:hover" still
    // keeps the rule for h1.
    for (const QString& s : selectors.split(QLatin1Char(','))) {
      TRVCssRule r;
      if (!ParseSelector(s, r)) continue;
      // The count runs on over several sheets, so a later sheet wins between equal specificities.
      r.Order = int(FRules.size());
      r.Declarations = decls;
      FRules.append(r);
    }
  }
}

TRVCssDeclarations TRVCssSheet::Match(const QString& aElement, const QStringList& aClasses, const QString& aId) const {
  std::vector<const TRVCssRule*> hits;
  for (const TRVCssRule& r : FRules) {
    // The comparison is case-sensitive and rule elements are stored in lower case, so aElement
    // must come in lower case.
    if (!r.Element.isEmpty() && r.Element != aElement) continue;
    if (!r.Id.isEmpty() && r.Id != aId) continue;
    bool ok = true;
    for (const QString& c : r.Classes)
      if (!aClasses.contains(c)) {
        ok = false;
        break;
      }
    if (ok) hits.push_back(&r);
  }
  // Weakest first: a property set twice stays in the result twice, and the stronger one comes
  // later.
  std::stable_sort(hits.begin(), hits.end(), [](const TRVCssRule* a, const TRVCssRule* b) {
    return a->Specificity != b->Specificity ? a->Specificity < b->Specificity : a->Order < b->Order;
  });
  TRVCssDeclarations out;
  for (const TRVCssRule* r : hits) out += r->Declarations;
  return out;
}

bool RVCssParseColor(const QString& aText, TRVColor& aColor) {
  const QString t = aText.trimmed().toLower();
  auto rgb = [&](int r, int g, int b) {
    // Red goes into the lowest byte: 255, 128, 0 becomes 0x000080FF.
    aColor = TRVColor(qBound(0, r, 255)) | TRVColor(qBound(0, g, 255)) << 8 | TRVColor(qBound(0, b, 255)) << 16;
    return true;
  };
  if (t.startsWith(QLatin1Char('#'))) {
    bool ok = false;
    const QString h = t.mid(1);
    const uint v = h.toUInt(&ok, 16);
    if (!ok) return false;
    // Times 17 doubles a hex digit: "#f80" gives 255, 136, 0.
    if (h.size() == 3) return rgb(((v >> 8) & 0xF) * 17, ((v >> 4) & 0xF) * 17, (v & 0xF) * 17);
    if (h.size() == 6) return rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return false;
  }
  static const QRegularExpression fn(QStringLiteral("^rgba?\\(\\s*([0-9.]+%?)\\s*[, ]\\s*([0-9.]+%?)\\s*[, ]\\s*([0-9.]+%?)\\s*(?:[,/]\\s*([0-9.]+%?)\\s*)?\\)$"));
  const auto m = fn.match(t);
  if (m.hasMatch()) {
    auto comp = [](const QString& s) {
      return s.endsWith(QLatin1Char('%')) ? int(std::lround(s.chopped(1).toDouble() * 2.55)) : int(std::lround(s.toDouble()));
    };
    if (!m.captured(4).isEmpty()) {
      const QString a = m.captured(4);
      const double alpha = a.endsWith(QLatin1Char('%')) ? a.chopped(1).toDouble() / 100 : a.toDouble();
      // Only a fully transparent colour becomes clNone; with any alpha above zero the colour is
      // taken as opaque.
      if (alpha <= 0) {
        aColor = clNone;
        return true;
      }
    }
    return rgb(comp(m.captured(1)), comp(m.captured(2)), comp(m.captured(3)));
  }
  if (t == QLatin1String("transparent")) {
    aColor = clNone;
    return true;
  }
  static const QHash<QString, uint> names = {
      {QStringLiteral("black"), 0x000000},  {QStringLiteral("white"), 0xFFFFFF},   {QStringLiteral("red"), 0xFF0000},
      {QStringLiteral("lime"), 0x00FF00},   {QStringLiteral("green"), 0x008000},   {QStringLiteral("blue"), 0x0000FF},
      {QStringLiteral("yellow"), 0xFFFF00}, {QStringLiteral("aqua"), 0x00FFFF},    {QStringLiteral("cyan"), 0x00FFFF},
      {QStringLiteral("fuchsia"), 0xFF00FF}, {QStringLiteral("magenta"), 0xFF00FF}, {QStringLiteral("silver"), 0xC0C0C0},
      {QStringLiteral("gray"), 0x808080},   {QStringLiteral("grey"), 0x808080},    {QStringLiteral("maroon"), 0x800000},
      {QStringLiteral("olive"), 0x808000},  {QStringLiteral("navy"), 0x000080},    {QStringLiteral("purple"), 0x800080},
      {QStringLiteral("teal"), 0x008080},   {QStringLiteral("orange"), 0xFFA500},
  };
  auto it = names.constFind(t);
  if (it == names.constEnd()) return false;
  // The table is written as 0xRRGGBB, so its bytes are taken apart and packed in the model's
  // order.
  return rgb(int(*it >> 16), int((*it >> 8) & 0xFF), int(*it & 0xFF));
}

bool RVCssParseFontSize(const QString& aText, double aParentPoints, double& aPoints) {
  const QString t = aText.trimmed().toLower();
  static const QHash<QString, double> keywords = {
      {QStringLiteral("xx-small"), 7.5}, {QStringLiteral("x-small"), 7.5}, {QStringLiteral("small"), 10},
      {QStringLiteral("medium"), 12},    {QStringLiteral("large"), 13.5},  {QStringLiteral("x-large"), 18},
      {QStringLiteral("xx-large"), 24},  {QStringLiteral("xxx-large"), 36}};
  if (auto it = keywords.constFind(t); it != keywords.constEnd()) {
    aPoints = *it;
    return true;
  }
  if (t == QLatin1String("smaller")) {
    aPoints = aParentPoints / 1.2;
    return true;
  }
  if (t == QLatin1String("larger")) {
    aPoints = aParentPoints * 1.2;
    return true;
  }
  // A number without a unit counts as pixels: "16" gives 12 points.
  static const QRegularExpression re(QStringLiteral("^([0-9]*\\.?[0-9]+)\\s*(pt|px|em|rem|%|pc|in|cm|mm)?$"));
  const auto m = re.match(t);
  if (!m.hasMatch()) return false;
  const double v = m.captured(1).toDouble();
  const QString u = m.captured(2);
  if (u == QLatin1String("pt")) aPoints = v;
  else if (u == QLatin1String("px") || u.isEmpty()) aPoints = v * 0.75;
  else if (u == QLatin1String("em")) aPoints = v * aParentPoints;
  else if (u == QLatin1String("rem")) aPoints = v * 12;
  else if (u == QLatin1String("%")) aPoints = v * aParentPoints / 100;
  else if (u == QLatin1String("pc")) aPoints = v * 12;
  else if (u == QLatin1String("in")) aPoints = v * 72;
  else if (u == QLatin1String("cm")) aPoints = v * 72 / 2.54;
  else aPoints = v * 72 / 25.4;
  // Refuses zero, but aPoints has been written by then, so callers must go by the result.
  if (!(aPoints > 0)) return false;
  aPoints = qBound(1.0, aPoints, 1638.0);
  return true;
}

bool RVCssParseLength(const QString& aText, double aFontPixels, int& aPixels) {
  const QString t = aText.trimmed().toLower();
  // "auto" counts as zero here; any other number needs a unit.
  if (t == QLatin1String("0") || t == QLatin1String("auto")) {
    aPixels = 0;
    return true;
  }
  static const QRegularExpression re(QStringLiteral("^(-?[0-9]*\\.?[0-9]+)\\s*(px|pt|em|rem|in|cm|mm|pc)$"));
  const auto m = re.match(t);
  if (!m.hasMatch()) return false;
  const double v = m.captured(1).toDouble();
  const QString u = m.captured(2);
  double px;
  if (u == QLatin1String("px")) px = v;
  else if (u == QLatin1String("pt")) px = v * 96 / 72;
  else if (u == QLatin1String("em")) px = v * aFontPixels;
  else if (u == QLatin1String("rem")) px = v * 16;
  else if (u == QLatin1String("in")) px = v * 96;
  else if (u == QLatin1String("cm")) px = v * 96 / 2.54;
  else if (u == QLatin1String("pc")) px = v * 16;
  else px = v * 96 / 25.4;
  // Bounded before rounding so that a huge number still fits an int; "12pt" gives 16.
  aPixels = int(std::lround(qBound(-20000.0, px, 20000.0)));
  return true;
}

int RVPointsToHalfPoints(double aPoints, bool aHalfPointPrecision) {
  // 10.5 points give 21 at half-point precision, else 11 whole points and so 22.
  return aHalfPointPrecision ? int(std::lround(aPoints * 2)) : int(std::lround(aPoints)) * 2;
}
