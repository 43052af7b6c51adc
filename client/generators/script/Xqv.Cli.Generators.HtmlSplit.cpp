#include "Xqv.Cli.Generators.HtmlSplit.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <memory>

#include "Xqv.Parallel.h"

namespace {

bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Whether s is aLower (lower-case ASCII), letter case ignored as Qt ignores
// it. A split asks this several times per tag, so ASCII is compared here; text
// beyond ASCII goes to Qt's folding (a few such letters fold to ASCII ones).
bool IsNamed(QStringView s, QLatin1StringView aLower) {
  if (s.size() != aLower.size()) return false;
  for (qsizetype k = 0; k < s.size(); ++k) {
    const char16_t c = s[k].unicode();
    if (c >= 0x80) return s.compare(aLower, Qt::CaseInsensitive) == 0;
    if ((c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) != char16_t(aLower[k].unicode())) return false;
  }
  return true;
}

bool StartsAt(QStringView s, qsizetype i, QLatin1StringView what) { return IsNamed(s.mid(i, what.size()), what); }

// A token as views into the HTML: the split reads a whole build's HTML and
// copies only what goes into the pieces.
struct TAttributeView {
  QStringView Name;
  QStringView Value;
  bool HasValue = false;
};

struct TTokenView {
  TXqvHtmlTokenKind Kind = TXqvHtmlTokenKind::Text;
  QStringView Text;
  QStringView Name;
  std::vector<TAttributeView> Attributes;
  bool SelfClosing = false;
  // Tags: the whole tag as read, and whether it is written as a rebuild
  // writes it (one blank before each attribute, values in double quotes, an
  // end tag bare): most are, the HTML writer's own tags, and are copied.
  QStringView Raw;
  bool Canonical = false;

  void Reset() {
    Kind = TXqvHtmlTokenKind::Text;
    Text = Name = Raw = QStringView();
    Attributes.clear();  // keeps its room for the next tag
    SelfClosing = false;
    Canonical = false;
  }

  const TAttributeView* Attribute(QLatin1StringView aLower) const {
    for (const TAttributeView& a : Attributes)
      if (IsNamed(a.Name, aLower)) return &a;
    return nullptr;
  }
};

// Reads a start or end tag at aPos ("<" followed by a letter, or "</" and a
// letter); false when the tag never closes.
bool ReadTag(QStringView s, qsizetype aPos, bool isEnd, TTokenView& t, qsizetype& anEnd) {
  const qsizetype n = s.size();
  qsizetype i = aPos + (isEnd ? 2 : 1);
  const qsizetype nameStart = i;
  while (i < n && !IsSpace(s[i]) && s[i] != u'/' && s[i] != u'>' && s[i] != u'<') ++i;
  t.Name = s.mid(nameStart, i - nameStart);
  t.Kind = isEnd ? TXqvHtmlTokenKind::EndTag : TXqvHtmlTokenKind::StartTag;
  bool canonical = true;
  while (i < n) {
    const qsizetype blanks = i;
    while (i < n && IsSpace(s[i])) ++i;
    // What a rebuild writes before an attribute or "/>": one blank.
    const bool oneBlank = i - blanks == 1 && s[blanks] == u' ';
    // A "<" outside a quoted value: this tag was never finished.
    if (i >= n || s[i] == u'<') return false;
    if (s[i] == u'>') {
      canonical = canonical && i == blanks;
      break;
    }
    if (s[i] == u'/') {
      if (i + 1 < n && s[i + 1] == u'>') {
        t.SelfClosing = true;
        canonical = canonical && oneBlank && !isEnd;
        ++i;
        break;
      }
      canonical = false;
      ++i;
      continue;
    }
    canonical = canonical && oneBlank && !isEnd;
    TAttributeView a;
    const qsizetype an = i;
    while (i < n && !IsSpace(s[i]) && s[i] != u'=' && s[i] != u'>' && s[i] != u'<' &&
           !(s[i] == u'/' && i + 1 < n && s[i + 1] == u'>'))
      ++i;
    a.Name = s.mid(an, i - an);
    qsizetype j = i;
    while (j < n && IsSpace(s[j])) ++j;
    if (j < n && s[j] == u'=') {
      canonical = canonical && j == i;
      ++j;
      const qsizetype afterEquals = j;
      while (j < n && IsSpace(s[j])) ++j;
      if (j >= n) return false;
      a.HasValue = true;
      canonical = canonical && j == afterEquals && s[j] == u'"';
      if (s[j] == u'"' || s[j] == u'\'') {
        const qsizetype close = s.indexOf(s[j], j + 1);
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
    if (!a.Name.isEmpty() && !isEnd)
      t.Attributes.push_back(a);
    else
      canonical = false;
  }
  if (i >= n || s[i] != u'>') return false;
  t.Text = s.mid(aPos + 1, i - aPos - 1);
  t.Raw = s.mid(aPos, i + 1 - aPos);
  t.Canonical = canonical;
  anEnd = i + 1;
  return true;
}

// The first "</" + aName at or after aFrom (letter case ignored), or -1.
qsizetype FindEndTag(QStringView s, qsizetype aFrom, QStringView aName) {
  for (qsizetype p = aFrom;; ++p) {
    p = s.indexOf(QLatin1StringView("</"), p);
    if (p < 0) return -1;
    if (s.mid(p + 2, aName.size()).compare(aName, Qt::CaseInsensitive) == 0) return p;
  }
}

// Tokenizes s from aStart (a place where a token may begin). With aStop
// (>= 0), stops where the scan reaches aStop between tokens and answers true;
// false when a token runs over aStop (the place is inside it) or the text
// ends first. Without aStop it reads to the end and answers true.
template <class Sink>
bool Tokenize(QStringView s, Sink&& aSink, qsizetype aStart = 0, qsizetype aStop = -1) {
  const qsizetype n = s.size();
  qsizetype i = aStart;
  qsizetype textStart = aStart;
  TTokenView t;
  TTokenView text;  // text and raw text: never a tag's attributes
  const auto flushText = [&](qsizetype anEnd) {
    if (anEnd > textStart) {
      text.Kind = TXqvHtmlTokenKind::Text;
      text.Text = s.mid(textStart, anEnd - textStart);
      aSink(text);
    }
  };
  while (i < n) {
    const qsizetype lt = s.indexOf(u'<', i);
    if (lt < 0) break;
    if (aStop >= 0 && lt >= aStop) {
      if (lt != aStop) return false;
      flushText(aStop);
      return true;
    }
    i = lt;
    t.Reset();
    qsizetype end = -1;
    const QChar next = i + 1 < n ? s[i + 1] : QChar();
    if (next == u'!' && StartsAt(s, i, QLatin1StringView("<!--"))) {
      const qsizetype close = s.indexOf(QLatin1StringView("-->"), i + 4);
      t.Kind = TXqvHtmlTokenKind::Comment;
      t.Text = s.mid(i + 4, close < 0 ? -1 : close - i - 4);
      end = close < 0 ? n : close + 3;
    } else if (next == u'?' && StartsAt(s, i, QLatin1StringView("<?php"))) {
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
        (IsNamed(t.Name, QLatin1StringView("script")) || IsNamed(t.Name, QLatin1StringView("style")))) {
      qsizetype close = FindEndTag(s, i, t.Name);
      if (close < 0) close = n;
      if (close > i) {
        text.Kind = TXqvHtmlTokenKind::RawText;
        text.Text = s.mid(i, close - i);
        aSink(text);
      }
      i = textStart = close;
    }
  }
  if (aStop >= 0) return false;
  flushText(n);
  return true;
}

// Text being written: appends go straight into its room. A piece is made of
// short runs, two or so per tag, and Qt's append cost more than the copying.
class TPieceText {
 public:
  explicit TPieceText(qsizetype aRoom = 256) : FBuf(aRoom, Qt::Uninitialized) {
    FBegin = FAt = FBuf.data();
    FEnd = FBegin + FBuf.size();
  }
  TPieceText(const TPieceText&) = delete;
  TPieceText& operator=(const TPieceText&) = delete;

  // Room for at least n characters at the end; Commit says where writing stopped.
  QChar* Room(qsizetype n) {
    if (FEnd - FAt < n) Grow(n);
    return FAt;
  }
  void Commit(QChar* anEnd) { FAt = anEnd; }

  TPieceText& operator+=(QStringView v) {
    QChar* p = Room(v.size());
    if (!v.isEmpty()) std::memcpy(static_cast<void*>(p), v.data(), size_t(v.size()) * sizeof(QChar));
    FAt = p + v.size();
    return *this;
  }
  TPieceText& operator+=(const QString& v) { return *this += QStringView(v); }
  TPieceText& operator+=(QLatin1StringView v) {
    QChar* p = Room(v.size());
    for (char c : v) *p++ = QLatin1Char(c);
    FAt = p;
    return *this;
  }
  TPieceText& operator+=(QChar c) {
    *Room(1) = c;
    ++FAt;
    return *this;
  }

  QStringView View() const { return QStringView(FBegin, FAt - FBegin); }
  void Clear() { FAt = FBegin; }

 private:
  void Grow(qsizetype n) {
    const qsizetype used = FAt - FBegin;
    FBuf.resize(std::max(2 * FBuf.size(), used + n));
    FBegin = FBuf.data();
    FAt = FBegin + used;
    FEnd = FBegin + FBuf.size();
  }
  QString FBuf;
  QChar* FBegin;
  QChar* FAt;
  QChar* FEnd;
};

// Appends a tag with every attribute value in quotes; the value of attribute
// anOverridden (an index, or -1) is replaced by anOverride. The tag is
// written straight into room made for its longest form (a piece is mostly
// tags: one append per name, blank and quote cost more than the copying).
template <class Token>
void AppendRebuilt(TPieceText& anOut, const Token& t, qsizetype anOverridden = -1, QStringView anOverride = {}) {
  const auto put = [](QChar*& p, QStringView aText) {
    std::copy(aText.begin(), aText.end(), p);
    p += aText.size();
  };
  const auto putLatin1 = [](QChar*& p, const char* aText) {
    for (; *aText; ++aText) *p++ = QLatin1Char(*aText);
  };
  if (t.Kind != TXqvHtmlTokenKind::StartTag && t.Kind != TXqvHtmlTokenKind::EndTag) {
    anOut += t.Text;
    return;
  }
  if constexpr (requires { t.Canonical; }) {
    if (t.Canonical && anOverridden < 0) {
      anOut += t.Raw;
      return;
    }
  }
  const QStringView name(t.Name);
  qsizetype room = name.size() + 4;  // "</" and ">", or "<" and " />"
  for (qsizetype k = 0; k < qsizetype(t.Attributes.size()); ++k) {
    const auto& a = t.Attributes[size_t(k)];
    const QStringView value = k == anOverridden ? anOverride : QStringView(a.Value);
    room += 1 + QStringView(a.Name).size() + (a.HasValue ? 3 + 6 * value.size() : 0);
  }
  QChar* const begin = anOut.Room(room);
  QChar* p = begin;
  if (t.Kind == TXqvHtmlTokenKind::EndTag) {
    putLatin1(p, "</");
    put(p, name);
    *p++ = u'>';
    anOut.Commit(p);
    return;
  }
  *p++ = u'<';
  put(p, name);
  for (qsizetype k = 0; k < qsizetype(t.Attributes.size()); ++k) {
    const auto& a = t.Attributes[size_t(k)];
    *p++ = u' ';
    put(p, QStringView(a.Name));
    if (!a.HasValue) continue;
    const QStringView value = k == anOverridden ? anOverride : QStringView(a.Value);
    if (!value.contains(u'"')) {
      putLatin1(p, "=\"");
      put(p, value);
      *p++ = u'"';
    } else if (!value.contains(u'\'')) {
      putLatin1(p, "='");
      put(p, value);
      *p++ = u'\'';
    } else {
      putLatin1(p, "=\"");
      for (QChar c : value) {
        if (c == u'"')
          putLatin1(p, "&quot;");
        else
          *p++ = c;
      }
      *p++ = u'"';
    }
  }
  putLatin1(p, t.SelfClosing ? " />" : ">");
  Q_ASSERT(p - begin <= room);
  anOut.Commit(p);
}

QStringView TrimmedPieceEdges(QStringView aPiece) {
  QStringView r = aPiece;
  if (r.size() > 2 && r.endsWith(QLatin1StringView("<p>"))) r.chop(3);
  if (r.size() > 3 && r.startsWith(QLatin1StringView("</p>"))) r = r.mid(4);
  return r;
}

}  // namespace

const TXqvHtmlAttribute* TXqvHtmlToken::Attribute(QStringView aName) const {
  for (const TXqvHtmlAttribute& a : Attributes)
    if (QStringView(a.Name).compare(aName, Qt::CaseInsensitive) == 0) return &a;
  return nullptr;
}

QString TXqvHtmlToken::Rebuilt() const {
  TPieceText r;
  AppendRebuilt(r, *this);
  return r.View().toString();
}

void XqvTokenizeHtml(const QString& s, const std::function<void(const TXqvHtmlToken&)>& aSink) {
  Tokenize(s, [&](const TTokenView& v) {
    TXqvHtmlToken t;
    t.Kind = v.Kind;
    t.Text = v.Text.toString();
    t.Name = v.Name.toString();
    t.SelfClosing = v.SelfClosing;
    t.Attributes.reserve(v.Attributes.size());
    for (const TAttributeView& a : v.Attributes)
      t.Attributes.push_back({a.Name.toString(), a.Value.toString(), a.HasValue});
    aSink(t);
  });
}

QString XqvTrimPieceParagraphEdges(const QString& aPiece) {
  const QStringView r = TrimmedPieceEdges(aPiece);
  return r.size() == aPiece.size() ? aPiece : r.toString();
}

namespace {

using TTextHeader = QTypedArrayData<char16_t>;

// The pieces one walk makes as parts of the HTML's own text: a part is a
// text that shares the HTML's block (which lives until the HTML and the last
// part have gone), ended as a text ends by a '\0' over the character after
// it. Those marks are written once every walk over the HTML has ended.
class TParts {
 public:
  explicit TParts(TTextHeader* aHeader) : FHeader(aHeader) {}
  TParts(const TParts&) = delete;
  TParts& operator=(const TParts&) = delete;
  ~TParts() {
    if (FCredit > 0) FHeader->ref_.fetchAndSubRelease(FCredit);
  }

  explicit operator bool() const { return FHeader != nullptr; }
  // Characters in the parts made.
  qsizetype Chars() const { return FChars; }

  // aText: a non-empty stretch of the HTML, with a character after it.
  QString Part(QStringView aText) {
    // References are taken a number at a time: the walks run side by side
    // and all count on the HTML's block.
    constexpr int kCredit = 256;
    if (FCredit == 0) {
      FHeader->ref_.fetchAndAddRelaxed(kCredit);
      FCredit = kCredit;
    }
    --FCredit;
    auto* begin = const_cast<char16_t*>(reinterpret_cast<const char16_t*>(aText.utf16()));
    FEnds.push_back(begin + aText.size());
    FChars += aText.size();
    return QString(QString::DataPointer(FHeader, begin, aText.size()));
  }
  void Mark() {
    for (char16_t* end : FEnds) *end = u'\0';
  }

 private:
  TTextHeader* FHeader;
  int FCredit = 0;  // references taken for parts still to be made
  qsizetype FChars = 0;
  std::vector<char16_t*> FEnds;  // of the parts made
};

// The splitter's walk over one stretch of the tokens: the open piece, the
// keys already met and the finished pieces (parts of the HTML's text when
// aShared is its block and the piece is written as it stands there).
class TSplitter {
 public:
  TSplitter(const QHash<QString, qsizetype>& aPosition, const TXqvHtmlSplitHooks& aHooks, qsizetype aNextExpected,
            qsizetype aRoom, TTextHeader* aShared)
      : FPosition(aPosition), FHooks(aHooks), FNextExpected(aNextExpected), FText(aRoom), FParts(aShared) {}

  std::vector<std::pair<QString, QString>> Pieces;

  TParts& Parts() { return FParts; }
  const QString& Current() const { return FCurrent; }
  qsizetype NextExpected() const { return FNextExpected; }
  // An end separator that never came: the open piece ends with the text.
  void Finish() {
    if (!FCurrent.isEmpty()) Close();
  }

  void operator()(const TTokenView& t) {
    const bool isStart = t.Kind == TXqvHtmlTokenKind::StartTag;
    if (isStart && IsNamed(t.Name, QLatin1StringView("br"))) {
      const TAttributeView* cls = t.Attribute(QLatin1StringView("class"));
      if (cls && cls->Value == QLatin1String("_XqvHtmlSepar")) {
        const TAttributeView* id = t.Attribute(QLatin1StringView("id"));
        if (!id) return;
        const QString key = id->Value.chopped(id->Value.isEmpty() ? 0 : 1).toString();
        if (FCurrent.isEmpty() && id->Value.endsWith(u'S')) {
          const auto at = FPosition.constFind(key);
          if (at != FPosition.constEnd() && *at >= FNextExpected) {
            FNextExpected = *at + 1;
            FCurrent = key;
            FFrom = t.Raw.data() + t.Raw.size();
            return;
          }
        } else if (!FCurrent.isEmpty() && id->Value.endsWith(u'E') && key == FCurrent) {
          Close(t.Raw.data());
          return;
        }
        if (FCurrent.isEmpty()) return;  // a stray separator between pieces
      }
      if (FCurrent.isEmpty()) return;
      QStringView inner = t.Text.trimmed();
      if (inner.endsWith(u'/')) inner.chop(1);
      FText += u'<';
      FText += inner.trimmed();
      FText += QLatin1StringView("/>");
      return;
    }
    if (FCurrent.isEmpty()) return;
    if (FHooks.NbspAsCharacter && t.Kind == TXqvHtmlTokenKind::Text) {
      QString decoded = QStringView(t.Text).toString();
      decoded.replace(QLatin1String("&nbsp;"), QString(QChar(0x00A0)));
      decoded.replace(QLatin1String("&nbsp"), QString(QChar(0x00A0)));
      FText += decoded;
      return;
    }
    switch (t.Kind) {
      case TXqvHtmlTokenKind::Comment:
        FText += QLatin1StringView("<!-- ");
        FText += t.Text;
        FText += QLatin1StringView(" -->");
        break;
      case TXqvHtmlTokenKind::Php:
        FText += QLatin1StringView("<?php ");
        FText += t.Text;
        FText += QLatin1StringView(" ?>");
        break;
      case TXqvHtmlTokenKind::StartTag: {
        const bool isA = IsNamed(t.Name, QLatin1StringView("a"));
        const bool isImg = IsNamed(t.Name, QLatin1StringView("img"));
        if (isA && FHooks.NewHref) {
          qsizetype href = -1;
          for (qsizetype k = 0; k < qsizetype(t.Attributes.size()); ++k)
            if (IsNamed(t.Attributes[size_t(k)].Name, QLatin1StringView("href"))) {
              href = k;
              break;
            }
          const QString value = href < 0 ? QString() : FHooks.NewHref(t.Attributes[size_t(href)].Value.toString());
          AppendRebuilt(FText, t, href, value);
        } else if (isImg && FHooks.AdjustImage) {
          const TAttributeView* w = t.Attribute(QLatin1StringView("width"));
          const TAttributeView* h = t.Attribute(QLatin1StringView("height"));
          FScratch.Clear();
          AppendRebuilt(FScratch, t);
          FText += FHooks.AdjustImage(FScratch.View().toString(), w ? w->Value.toString() : QString(),
                                      h ? h->Value.toString() : QString());
        } else {
          AppendRebuilt(FText, t);
        }
        break;
      }
      default:
        AppendRebuilt(FText, t);
        break;
    }
  }

 private:
  // aEnd: where the piece's text ends in the HTML (its end separator).
  void Close(const QChar* aEnd = nullptr) {
    const QStringView written = FText.View();
    const QStringView trimmed = TrimmedPieceEdges(written);
    if (FParts && aEnd && !trimmed.isEmpty() && QStringView(FFrom, aEnd) == written) {
      Pieces.emplace_back(FCurrent, FParts.Part(TrimmedPieceEdges(QStringView(FFrom, aEnd))));
    } else {
      Pieces.emplace_back(FCurrent, trimmed.toString());
    }
    FCurrent.clear();
    FText.Clear();
  }

  const QHash<QString, qsizetype>& FPosition;  // key to its place in the walk
  const TXqvHtmlSplitHooks& FHooks;
  qsizetype FNextExpected;  // keys before it have had their piece
  QString FCurrent;         // the key of the open piece, empty between pieces
  const QChar* FFrom = nullptr;  // where the open piece's text begins in the HTML
  // The open piece is written here; each finished piece is copied out at its
  // own size (unless it is a part of the HTML's text), so the buffer's room
  // serves every piece.
  TPieceText FText;
  TPieceText FScratch;
  TParts FParts;
};

// Topics per stretch of a split shared out over threads, and the fewest
// topics for which sharing out pays.
constexpr qsizetype kSplitStretch = 64;
constexpr qsizetype kSplitParallelFrom = 256;

// The start of every separator's text.
constexpr QLatin1StringView kSeparatorHead("<br class=\"_XqvHtmlSepar\" id=\"");

// Every place where aHtml holds kSeparatorHead, in rising order, with a
// hash of the id that follows (up to the next double quote): looked for
// side by side in stretches of the text (a place belongs to the stretch it
// begins in, its text may run over into the next one).
struct TSeparatorHead {
  qsizetype At;
  size_t IdHash;
};
std::vector<TSeparatorHead> SeparatorHeads(QStringView aHtml) {
  constexpr qsizetype kLookedForPerPart = qsizetype(1) << 20;
  const int parts = int((aHtml.size() + kLookedForPerPart - 1) / kLookedForPerPart);
  std::vector<std::vector<TSeparatorHead>> found(static_cast<size_t>(parts));
  XqvParallelFor(parts, [&](int j) {
    const qsizetype end = std::min(aHtml.size(), (j + 1) * kLookedForPerPart);
    for (qsizetype at = aHtml.indexOf(kSeparatorHead, j * kLookedForPerPart); at >= 0 && at < end;
         at = aHtml.indexOf(kSeparatorHead, at + 1)) {
      const qsizetype id = at + kSeparatorHead.size();
      const qsizetype quote = aHtml.indexOf(u'"', id);
      found[size_t(j)].push_back({at, qHash(aHtml.sliced(id, (quote < 0 ? aHtml.size() : quote) - id))});
    }
  });
  std::vector<TSeparatorHead> heads;
  size_t count = 0;
  for (const auto& f : found) count += f.size();
  heads.reserve(count);
  for (const auto& f : found) heads.insert(heads.end(), f.begin(), f.end());
  return heads;
}

// The split in stretches that start at the start separators of every
// kSplitStretch-th key, each tokenized on its own thread: false (and nothing
// made) when a stretch does not meet its neighbours as one walk would (a
// token running over the next stretch's start, a separator found elsewhere
// than in the order laid, a piece left open), so that the caller walks the
// whole text instead.
bool SplitInStretches(const QString& aHtml, const QStringList& aKeys, const QHash<QString, qsizetype>& aPosition,
                      const std::vector<TSeparatorHead>& aHeads, const TXqvHtmlSplitHooks& aHooks,
                      TTextHeader* aShared, qsizetype& aSharedChars, std::vector<std::pair<QString, QString>>& aPieces) {
  // Where each stretch starts, and the place of its first key: the first
  // start separator of that key after the one before, i.e. the first place
  // of a separator's start that goes on with the key (its id's hash tells
  // most places apart without reading the text there again, unless the key
  // holds a double quote, which ends the hashed id early).
  std::vector<qsizetype> starts{0}, firstKeys{0};
  size_t head = 0;
  qsizetype from = 0;
  for (qsizetype k = kSplitStretch; k < aKeys.size(); k += kSplitStretch) {
    const QString id = aKeys[k] + u'S';
    const QString rest = id + QStringLiteral("\"/>");
    const bool hashed = !id.contains(u'"');
    const size_t idHash = qHash(QStringView(id));
    const auto isStart = [&](const TSeparatorHead& h) {
      return h.At >= from && (!hashed || h.IdHash == idHash) &&
             QStringView(aHtml).sliced(h.At + kSeparatorHead.size()).startsWith(rest);
    };
    while (head < aHeads.size() && !isStart(aHeads[head])) ++head;
    if (head == aHeads.size()) return false;
    const qsizetype at = aHeads[head++].At;
    starts.push_back(at);
    firstKeys.push_back(k);
    from = at + kSeparatorHead.size() + rest.size();
  }
  const int stretches = int(starts.size());
  struct TStretch {
    std::unique_ptr<TSplitter> Splitter;
    bool Clean = false;
  };
  std::vector<TStretch> made(static_cast<size_t>(stretches));
  XqvParallelFor(stretches, [&](int j) {
    const size_t u = size_t(j);
    const bool last = j + 1 == stretches;
    made[u].Splitter = std::make_unique<TSplitter>(aPosition, aHooks, firstKeys[u], qsizetype(1) << 14, aShared);
    made[u].Clean = Tokenize(aHtml, *made[u].Splitter, starts[u], last ? -1 : starts[u + 1]);
  });
  for (int j = 0; j < stretches; ++j) {
    const TStretch& m = made[size_t(j)];
    if (!m.Clean) return false;
    // The next stretch opens its first key's piece as the one walk would:
    // with no piece open and that key still to come.
    if (j + 1 < stretches && (!m.Splitter->Current().isEmpty() || m.Splitter->NextExpected() > firstKeys[size_t(j) + 1]))
      return false;
    // And this one did open its first key's piece at its start.
    if (j > 0 && (m.Splitter->Pieces.empty() ? m.Splitter->Current() : m.Splitter->Pieces.front().first) !=
                     aKeys[firstKeys[size_t(j)]])
      return false;
  }
  made.back().Splitter->Finish();
  XqvParallelFor(stretches, [&made](int j) { made[size_t(j)].Splitter->Parts().Mark(); });
  size_t total = 0;
  for (const TStretch& m : made) {
    total += m.Splitter->Pieces.size();
    aSharedChars += m.Splitter->Parts().Chars();
  }
  aPieces.reserve(total);
  for (TStretch& m : made)
    for (auto& piece : m.Splitter->Pieces) aPieces.push_back(std::move(piece));
  return true;
}

std::vector<std::pair<QString, QString>> Split(const QString& aHtml, const QStringList& anExpectedKeys,
                                               const TXqvHtmlSplitHooks& aHooks, TTextHeader* aShared,
                                               qsizetype& aSharedChars) {
  QHash<QString, qsizetype> position;  // key to its place in the walk
  const auto place = [&] {
    position.reserve(anExpectedKeys.size());
    for (qsizetype k = 0; k < anExpectedKeys.size(); ++k) position.insert(anExpectedKeys[k], k);
  };
  std::vector<std::pair<QString, QString>> pieces;
  if (anExpectedKeys.size() >= kSplitParallelFrom && XqvParallelThreads() > 1) {
    // The keys are placed while the separators are looked for.
    std::vector<TSeparatorHead> heads;
    {
      TXqvParallelJob placing(1, [&](int) { place(); }, 1);
      heads = SeparatorHeads(aHtml);
      placing.Wait(0);
    }
    if (SplitInStretches(aHtml, anExpectedKeys, position, heads, aHooks, aShared, aSharedChars, pieces)) return pieces;
  } else {
    place();
  }
  TSplitter splitter(position, aHooks, 0, qsizetype(1) << 14, aShared);
  splitter.Pieces.reserve(size_t(anExpectedKeys.size()));
  Tokenize(aHtml, splitter);
  splitter.Finish();
  splitter.Parts().Mark();
  aSharedChars += splitter.Parts().Chars();
  return std::move(splitter.Pieces);
}

}  // namespace

std::vector<std::pair<QString, QString>> XqvSplitHtml(const QString& aHtml, const QStringList& anExpectedKeys,
                                                      const TXqvHtmlSplitHooks& aHooks) {
  qsizetype shared = 0;
  return Split(aHtml, anExpectedKeys, aHooks, nullptr, shared);
}

std::vector<std::pair<QString, QString>> XqvSplitHtmlSharing(QString& aHtml, const QStringList& anExpectedKeys,
                                                             const TXqvHtmlSplitHooks& aHooks) {
  if (aHtml.isEmpty()) return XqvSplitHtml(aHtml, anExpectedKeys, aHooks);
  aHtml.data();  // a block of its own, which the parts may share and mark
  qsizetype shared = 0;
  std::vector<std::pair<QString, QString>> pieces =
      Split(aHtml, anExpectedKeys, aHooks, aHtml.data_ptr().d_ptr(), shared);
  // Parts holding little of the HTML would keep all of it: copies then.
  if (shared > 0 && shared < aHtml.size() / 4 * 3) {
    const TTextHeader* header = aHtml.data_ptr().d_ptr();
    constexpr size_t kCopiedPerPart = 1024;
    XqvParallelFor(int((pieces.size() + kCopiedPerPart - 1) / kCopiedPerPart), [&](int j) {
      const size_t from = size_t(j) * kCopiedPerPart, to = std::min(pieces.size(), from + kCopiedPerPart);
      for (size_t k = from; k < to; ++k) {
        QString& text = pieces[k].second;
        if (text.data_ptr().d_ptr() == header) text = QStringView(text).toString();
      }
    });
  }
  return pieces;
}
