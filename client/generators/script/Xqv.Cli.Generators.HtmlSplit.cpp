#include "Xqv.Cli.Generators.HtmlSplit.h"

#include <QHash>

namespace {

bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

bool StartsAt(const QString& s, qsizetype i, QLatin1StringView what) {
  return QStringView(s).mid(i, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Reads a start or end tag at aPos ("<" followed by a letter, or "</" and a
// letter); false when the tag never closes.
bool ReadTag(const QString& s, qsizetype aPos, bool isEnd, TXqvHtmlToken& t, qsizetype& anEnd) {
  const qsizetype n = s.size();
  qsizetype i = aPos + (isEnd ? 2 : 1);
  const qsizetype nameStart = i;
  while (i < n && !IsSpace(s[i]) && s[i] != u'/' && s[i] != u'>' && s[i] != u'<') ++i;
  t.Name = s.mid(nameStart, i - nameStart);
  t.Kind = isEnd ? TXqvHtmlTokenKind::EndTag : TXqvHtmlTokenKind::StartTag;
  while (i < n) {
    while (i < n && IsSpace(s[i])) ++i;
    // A "<" outside a quoted value: this tag was never finished.
    if (i >= n || s[i] == u'<') return false;
    if (s[i] == u'>') break;
    if (s[i] == u'/') {
      if (i + 1 < n && s[i + 1] == u'>') {
        t.SelfClosing = true;
        ++i;
        break;
      }
      ++i;
      continue;
    }
    TXqvHtmlAttribute a;
    const qsizetype an = i;
    while (i < n && !IsSpace(s[i]) && s[i] != u'=' && s[i] != u'>' && s[i] != u'<' &&
           !(s[i] == u'/' && i + 1 < n && s[i + 1] == u'>'))
      ++i;
    a.Name = s.mid(an, i - an);
    qsizetype j = i;
    while (j < n && IsSpace(s[j])) ++j;
    if (j < n && s[j] == u'=') {
      ++j;
      while (j < n && IsSpace(s[j])) ++j;
      if (j >= n) return false;
      a.HasValue = true;
      if (s[j] == u'"' || s[j] == u'\'') {
        const QChar q = s[j];
        const qsizetype close = s.indexOf(q, j + 1);
        if (close < 0) return false;
        a.Value = s.mid(j + 1, close - j - 1);
        i = close + 1;
      } else {
        const qsizetype vs = j;
        while (j < n && !IsSpace(s[j]) && s[j] != u'>' && s[j] != u'<') ++j;
        a.Value = s.mid(vs, j - vs);
        i = j;
      }
    }
    if (!a.Name.isEmpty() && !isEnd) t.Attributes.push_back(std::move(a));
  }
  if (i >= n || s[i] != u'>') return false;
  t.Text = s.mid(aPos + 1, i - aPos - 1);
  anEnd = i + 1;
  return true;
}

}  // namespace

const TXqvHtmlAttribute* TXqvHtmlToken::Attribute(QStringView aName) const {
  for (const TXqvHtmlAttribute& a : Attributes)
    if (QStringView(a.Name).compare(aName, Qt::CaseInsensitive) == 0) return &a;
  return nullptr;
}

QString TXqvHtmlToken::Rebuilt() const {
  if (Kind == TXqvHtmlTokenKind::EndTag) return QStringLiteral("</") + Name + u'>';
  if (Kind != TXqvHtmlTokenKind::StartTag) return Text;
  QString r = u'<' + Name;
  for (const TXqvHtmlAttribute& a : Attributes) {
    r += u' ';
    r += a.Name;
    if (!a.HasValue) continue;
    if (!a.Value.contains(u'"'))
      r += QStringLiteral("=\"") + a.Value + u'"';
    else if (!a.Value.contains(u'\''))
      r += QStringLiteral("='") + a.Value + u'\'';
    else
      r += QStringLiteral("=\"") + QString(a.Value).replace(u'"', QLatin1String("&quot;")) + u'"';
  }
  r += SelfClosing ? QStringLiteral(" />") : QStringLiteral(">");
  return r;
}

void XqvTokenizeHtml(const QString& s, const std::function<void(const TXqvHtmlToken&)>& aSink) {
  const qsizetype n = s.size();
  qsizetype i = 0;
  qsizetype textStart = 0;
  const auto flushText = [&](qsizetype anEnd) {
    if (anEnd > textStart) {
      TXqvHtmlToken t;
      t.Text = s.mid(textStart, anEnd - textStart);
      aSink(t);
    }
  };
  while (i < n) {
    const qsizetype lt = s.indexOf(u'<', i);
    if (lt < 0) break;
    i = lt;
    TXqvHtmlToken t;
    qsizetype end = -1;
    if (StartsAt(s, i, QLatin1StringView("<!--"))) {
      const qsizetype close = s.indexOf(QLatin1StringView("-->"), i + 4);
      t.Kind = TXqvHtmlTokenKind::Comment;
      t.Text = s.mid(i + 4, close < 0 ? -1 : close - i - 4);
      end = close < 0 ? n : close + 3;
    } else if (StartsAt(s, i, QLatin1StringView("<?php"))) {
      const qsizetype close = s.indexOf(QLatin1StringView("?>"), i + 5);
      t.Kind = TXqvHtmlTokenKind::Php;
      t.Text = s.mid(i + 5, close < 0 ? -1 : close - i - 5).trimmed();
      end = close < 0 ? n : close + 2;
    } else if (i + 1 < n && (s[i + 1] == u'!' || s[i + 1] == u'?')) {
      const qsizetype close = s.indexOf(u'>', i + 2);
      if (close >= 0) {
        t.Kind = TXqvHtmlTokenKind::Other;
        t.Text = s.mid(i, close - i + 1);
        end = close + 1;
      }
    } else if (i + 2 < n && s[i + 1] == u'/' && IsLetter(s[i + 2])) {
      if (!ReadTag(s, i, true, t, end)) end = -1;
    } else if (i + 1 < n && IsLetter(s[i + 1])) {
      if (!ReadTag(s, i, false, t, end)) end = -1;
    }
    if (end < 0) {  // a "<" that opens nothing: text
      ++i;
      continue;
    }
    flushText(i);
    aSink(t);
    i = textStart = end;
    // Script and style contents are raw text up to their end tag.
    if (t.Kind == TXqvHtmlTokenKind::StartTag && !t.SelfClosing &&
        (t.Name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
         t.Name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
      const QString endTag = QStringLiteral("</") + t.Name;
      qsizetype close = s.indexOf(endTag, i, Qt::CaseInsensitive);
      if (close < 0) close = n;
      if (close > i) {
        TXqvHtmlToken raw;
        raw.Kind = TXqvHtmlTokenKind::RawText;
        raw.Text = s.mid(i, close - i);
        aSink(raw);
      }
      i = textStart = close;
    }
  }
  flushText(n);
}

QString XqvTrimPieceParagraphEdges(const QString& aPiece) {
  QString r = aPiece;
  if (r.size() > 2 && r.endsWith(QLatin1String("<p>"))) r.chop(3);
  if (r.size() > 3 && r.startsWith(QLatin1String("</p>"))) r.remove(0, 4);
  return r;
}

std::vector<std::pair<QString, QString>> XqvSplitHtml(const QString& aHtml, const QStringList& anExpectedKeys,
                                                      const TXqvHtmlSplitHooks& aHooks) {
  std::vector<std::pair<QString, QString>> pieces;
  QHash<QString, qsizetype> position;  // key to its place in the walk
  for (qsizetype k = 0; k < anExpectedKeys.size(); ++k) position.insert(anExpectedKeys[k], k);
  qsizetype nextExpected = 0;  // keys before it have had their piece
  QString current;             // the key of the open piece, empty between pieces
  QString text;
  pieces.reserve(anExpectedKeys.size());
  const auto close = [&] {
    pieces.emplace_back(current, XqvTrimPieceParagraphEdges(text));
    current.clear();
    text.clear();
  };
  XqvTokenizeHtml(aHtml, [&](const TXqvHtmlToken& t) {
    const bool isStart = t.Kind == TXqvHtmlTokenKind::StartTag;
    if (isStart && t.Name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0) {
      const TXqvHtmlAttribute* cls = t.Attribute(u"class");
      if (cls && cls->Value == QLatin1String("_XqvHtmlSepar")) {
        const TXqvHtmlAttribute* id = t.Attribute(u"id");
        if (!id) return;
        const QString key = id->Value.chopped(id->Value.isEmpty() ? 0 : 1);
        if (current.isEmpty() && id->Value.endsWith(u'S')) {
          const auto at = position.constFind(key);
          if (at != position.constEnd() && *at >= nextExpected) {
            nextExpected = *at + 1;
            current = key;
            return;
          }
        } else if (!current.isEmpty() && id->Value.endsWith(u'E') && key == current) {
          close();
          return;
        }
        if (current.isEmpty()) return;  // a stray separator between pieces
      }
      if (current.isEmpty()) return;
      QString inner = t.Text.trimmed();
      if (inner.endsWith(u'/')) inner.chop(1);
      text += u'<' + inner.trimmed() + QStringLiteral("/>");
      return;
    }
    if (current.isEmpty()) return;
    if (aHooks.NbspAsCharacter && t.Kind == TXqvHtmlTokenKind::Text) {
      QString decoded = QStringView(t.Text).toString();
      decoded.replace(QLatin1String("&nbsp;"), QString(QChar(0x00A0)));
      decoded.replace(QLatin1String("&nbsp"), QString(QChar(0x00A0)));
      text += decoded;
      return;
    }
    switch (t.Kind) {
      case TXqvHtmlTokenKind::Comment:
        text += QStringLiteral("<!-- ") + t.Text + QStringLiteral(" -->");
        break;
      case TXqvHtmlTokenKind::Php:
        text += QStringLiteral("<?php ") + t.Text + QStringLiteral(" ?>");
        break;
      case TXqvHtmlTokenKind::StartTag: {
        const bool isA = t.Name.compare(QLatin1String("a"), Qt::CaseInsensitive) == 0;
        const bool isImg = t.Name.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0;
        if (isA && aHooks.NewHref) {
          TXqvHtmlToken copy = t;
          for (TXqvHtmlAttribute& a : copy.Attributes)
            if (a.Name.compare(QLatin1String("href"), Qt::CaseInsensitive) == 0) {
              a.Value = aHooks.NewHref(a.Value);
              break;
            }
          text += copy.Rebuilt();
        } else if (isImg && aHooks.AdjustImage) {
          const TXqvHtmlAttribute* w = t.Attribute(u"width");
          const TXqvHtmlAttribute* h = t.Attribute(u"height");
          text += aHooks.AdjustImage(t.Rebuilt(), w ? w->Value : QString(), h ? h->Value : QString());
        } else {
          text += t.Rebuilt();
        }
        break;
      }
      case TXqvHtmlTokenKind::EndTag:
        text += t.Rebuilt();
        break;
      default:
        text += t.Text;
        break;
    }
  });
  if (!current.isEmpty()) close();  // an end separator that never came
  return pieces;
}
