#include "Xqv.Cli.Services.HtmlText.h"

#include <gumbo.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "Xqv.Parallel.h"

namespace {

// --- The text, from a walk in document order ---------------------------------------

bool IsBlankForTrim(QChar c) { return c.unicode() < 33; }
bool IsInvisible(QChar c) { return c.unicode() < 33 || c.unicode() == 160; }
bool IsHtmlSpace(char16_t u) { return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f'; }

class THtmlTextWriter {
 public:
  // A line break (br) or a block edge (div, p, headings, pre, rows, hr).
  void Break(bool isLineBreak) {
    if (FState == sNone) return;
    if (isLineBreak) {
      if (FState != sParagraph) FState = sLine;
    } else {
      FState = sParagraph;
    }
  }

  // One text node of the tree.
  void Text(QStringView aRaw, bool isPreformatted) {
    QStringView piece = aRaw;
    if (!isPreformatted && NeedsCollapsing(aRaw)) {
      // Runs of HTML white space become one blank, as a browser shows them.
      // Most such nodes are the line ends and indents between tags: all of
      // it one blank.
      static const char16_t blank = u' ';
      if (std::all_of(aRaw.begin(), aRaw.end(), [](QChar c) { return IsHtmlSpace(c.unicode()); })) {
        piece = QStringView(&blank, 1);
      } else {
        FCollapsed.resize(aRaw.size());
        char16_t* const out = reinterpret_cast<char16_t*>(FCollapsed.data());
        qsizetype written = 0;
        bool inRun = false;
        for (QChar c : aRaw) {
          const char16_t u = c.unicode();
          if (IsHtmlSpace(u)) {
            if (!inRun) out[written++] = u' ';
            inRun = true;
          } else {
            out[written++] = u;
            inRun = false;
          }
        }
        piece = QStringView(out, written);
      }
    }
    if (piece.isEmpty()) return;
    if (std::all_of(piece.begin(), piece.end(), IsInvisible)) {
      // White space between two pieces of text keeps them apart; elsewhere
      // it means nothing.
      if (FState == sText || FState == sTextWs) {
        FOut += piece;
        FState = sSpaceWritten;
      }
      return;
    }
    switch (FState) {
      case sParagraph: FOut += QLatin1String("\r\n\r\n"); break;
      case sLine: FOut += QLatin1String("\r\n"); break;
      case sTextWs: FOut += QLatin1Char(' '); break;
      case sText:
        if (!isPreformatted && IsBlankForTrim(piece.front())) FOut += QLatin1Char(' ');
        break;
      case sNone:
      case sSpaceWritten: break;
    }
    if (isPreformatted) {
      FOut += piece;
      FState = sText;
    } else {
      qsizetype b = 0, e = piece.size();
      while (b < e && IsBlankForTrim(piece[b])) ++b;
      while (e > b && IsBlankForTrim(piece[e - 1])) --e;
      FOut += piece.mid(b, e - b);
      FState = IsBlankForTrim(piece.back()) ? sTextWs : sText;
    }
  }

  QString Result() { return std::move(FOut); }
  // The text is about as long as the markup's text: one allocation for it.
  void Reserve(qsizetype aSize) { FOut.reserve(aSize); }

 private:
  // Whether aText holds white space other than single blanks.
  static bool NeedsCollapsing(QStringView aText) {
    bool blank = false;
    for (QChar c : aText) {
      const char16_t u = c.unicode();
      if (u > ' ') {
        blank = false;
        continue;
      }
      if (u != ' ' ? IsHtmlSpace(u) : blank) return true;
      blank = u == ' ';
    }
    return false;
  }

  // sSpaceWritten: after text, with the blank between pieces already written.
  enum { sNone, sText, sTextWs, sLine, sParagraph, sSpaceWritten } FState = sNone;
  QString FOut;
  QString FCollapsed;
};

// --- Through the HTML5 parser ---------------------------------------------------------

bool IsBlockBreakTag(GumboTag t) {
  switch (t) {
    case GUMBO_TAG_DIV: case GUMBO_TAG_H1: case GUMBO_TAG_H2: case GUMBO_TAG_H3: case GUMBO_TAG_H4:
    case GUMBO_TAG_H5: case GUMBO_TAG_H6: case GUMBO_TAG_P: case GUMBO_TAG_PRE: case GUMBO_TAG_TR:
      return true;
    default:
      return false;
  }
}

// Elements whose content is never text of the page.
bool IsNonTextElement(GumboTag t) {
  return t == GUMBO_TAG_SCRIPT || t == GUMBO_TAG_STYLE || t == GUMBO_TAG_TITLE;
}

// The parser's memory. The parser frees its tree recursively, which a deeply
// nested document (some hundred thousand levels) turns into a stack
// overflow; so every block it holds is listed here and the whole tree is
// released in one sweep instead.
class TGumboMemory {
 public:
  TGumboMemory() = default;
  TGumboMemory(const TGumboMemory&) = delete;
  TGumboMemory& operator=(const TGumboMemory&) = delete;
  ~TGumboMemory() {
    for (THeader* h = FHead.Next; h != &FHead;) {
      THeader* next = h->Next;
      std::free(h);
      h = next;
    }
  }

  static void* Allocate(void* aMemory, size_t aSize) {
    auto* self = static_cast<TGumboMemory*>(aMemory);
    auto* h = static_cast<THeader*>(std::malloc(sizeof(THeader) + aSize));
    if (!h) std::abort();  // nothing can unwind through the parser's C frames
    h->Prev = &self->FHead;
    h->Next = self->FHead.Next;
    self->FHead.Next->Prev = h;
    self->FHead.Next = h;
    return h + 1;
  }

  static void Deallocate(void*, void* aBlock) {
    if (!aBlock) return;
    THeader* h = static_cast<THeader*>(aBlock) - 1;
    h->Prev->Next = h->Next;
    h->Next->Prev = h->Prev;
    std::free(h);
  }

 private:
  // Keeps the blocks aligned as malloc's own.
  struct alignas(std::max_align_t) THeader {
    THeader* Prev;
    THeader* Next;
  };
  THeader FHead{&FHead, &FHead};
};

// Walks the tree in document order without recursion (deeply nested input
// must not exhaust the stack).
QString GumboTreeToText(const GumboNode* aRoot) {
  THtmlTextWriter writer;
  struct TFrame {
    const GumboNode* Node;
    unsigned NextChild;
  };
  std::vector<TFrame> stack;
  int preDepth = 0;
  auto enter = [&](const GumboNode* n) {
    if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE && n->type != GUMBO_NODE_DOCUMENT) {
      if (n->type == GUMBO_NODE_TEXT || n->type == GUMBO_NODE_WHITESPACE || n->type == GUMBO_NODE_CDATA)
        writer.Text(QString::fromUtf8(n->v.text.text), preDepth > 0);
      return;
    }
    if (n->type != GUMBO_NODE_DOCUMENT) {
      const GumboTag tag = n->v.element.tag;
      if (IsNonTextElement(tag)) return;
      if (tag == GUMBO_TAG_BR || tag == GUMBO_TAG_HR || IsBlockBreakTag(tag)) writer.Break(tag == GUMBO_TAG_BR);
      if (tag == GUMBO_TAG_PRE) ++preDepth;
    }
    stack.push_back({n, 0});
  };
  enter(aRoot);
  while (!stack.empty()) {
    TFrame& top = stack.back();
    const GumboVector& children =
        top.Node->type == GUMBO_NODE_DOCUMENT ? top.Node->v.document.children : top.Node->v.element.children;
    if (top.NextChild < children.length) {
      const GumboNode* child = static_cast<const GumboNode*>(children.data[top.NextChild++]);
      enter(child);  // may grow the stack: top is not used after this
      continue;
    }
    const GumboNode* done = top.Node;
    stack.pop_back();
    if (done->type != GUMBO_NODE_DOCUMENT) {
      const GumboTag tag = done->v.element.tag;
      if (IsBlockBreakTag(tag)) writer.Break(false);
      if (tag == GUMBO_TAG_PRE) --preDepth;
    }
  }
  return writer.Result();
}

// --- The single scan of plainly nested markup -------------------------------------------

// What the scan must know of an element to tell that the parser's tree is the
// markup as written, and what the walk above does with it.
enum : unsigned {
  fVoid = 1u << 0,       // no content, no end tag
  fClosesP = 1u << 1,    // its start closes an open p (in button scope)
  fBlockBreak = 1u << 2,  // a block edge at its start and at its end
  fHeading = 1u << 3,
  fListItem = 1u << 4,   // li: closes an open li
  fDefItem = 1u << 5,    // dd, dt: close an open dd or dt
  fTableText = 1u << 6,  // text straight inside is moved out of the table
  fCell = 1u << 7,       // td, th, caption: a scope of its own
  fRaw = 1u << 8,        // contents are raw text, and no text of the page
  fLink = 1u << 9,       // a: closes an open a
  fPre = 1u << 10,
  fList = 1u << 11,      // ul, ol: where an open li is no longer looked for
  fDefList = 1u << 12,   // dl
};

enum TTag : unsigned char {
  tA, tAbbr, tAddress, tArea, tArticle, tAside, tB, tBdi, tBdo, tBig, tBlockquote, tBr, tCaption, tCenter, tCite,
  tCode, tCol, tColgroup, tData, tDd, tDel, tDfn, tDiv, tDl, tDt, tEm, tFigcaption, tFigure, tFont, tFooter, tH1,
  tH2, tH3, tH4, tH5, tH6, tHeader, tHr, tI, tImg, tIns, tKbd, tLabel, tLi, tMain, tMap, tMark, tNav, tOl, tP, tPre,
  tQ, tS, tSamp, tScript, tSection, tSmall, tSpan, tStrike, tStrong, tStyle, tSub, tSup, tTable, tTbody, tTd, tTfoot,
  tTh, tThead, tTime, tTitle, tTr, tTt, tU, tUl, tVar, tWbr
};

struct TTagInfo {
  const char* Name;  // sorted by name
  TTag Tag;
  unsigned Flags;
};

const TTagInfo kTags[] = {
    {"a", tA, fLink},
    {"abbr", tAbbr, 0},
    {"address", tAddress, fClosesP},
    {"area", tArea, fVoid},
    {"article", tArticle, fClosesP},
    {"aside", tAside, fClosesP},
    {"b", tB, 0},
    {"bdi", tBdi, 0},
    {"bdo", tBdo, 0},
    {"big", tBig, 0},
    {"blockquote", tBlockquote, fClosesP},
    {"br", tBr, fVoid},
    {"caption", tCaption, fCell},
    {"center", tCenter, fClosesP},
    {"cite", tCite, 0},
    {"code", tCode, 0},
    {"col", tCol, fVoid},
    {"colgroup", tColgroup, fTableText},
    {"data", tData, 0},
    {"dd", tDd, fClosesP | fDefItem},
    {"del", tDel, 0},
    {"dfn", tDfn, 0},
    {"div", tDiv, fClosesP | fBlockBreak},
    {"dl", tDl, fClosesP | fDefList},
    {"dt", tDt, fClosesP | fDefItem},
    {"em", tEm, 0},
    {"figcaption", tFigcaption, fClosesP},
    {"figure", tFigure, fClosesP},
    {"font", tFont, 0},
    {"footer", tFooter, fClosesP},
    {"h1", tH1, fClosesP | fBlockBreak | fHeading},
    {"h2", tH2, fClosesP | fBlockBreak | fHeading},
    {"h3", tH3, fClosesP | fBlockBreak | fHeading},
    {"h4", tH4, fClosesP | fBlockBreak | fHeading},
    {"h5", tH5, fClosesP | fBlockBreak | fHeading},
    {"h6", tH6, fClosesP | fBlockBreak | fHeading},
    {"header", tHeader, fClosesP},
    {"hr", tHr, fVoid | fClosesP},
    {"i", tI, 0},
    {"img", tImg, fVoid},
    {"ins", tIns, 0},
    {"kbd", tKbd, 0},
    {"label", tLabel, 0},
    {"li", tLi, fClosesP | fListItem},
    {"main", tMain, fClosesP},
    {"map", tMap, 0},
    {"mark", tMark, 0},
    {"nav", tNav, fClosesP},
    {"ol", tOl, fClosesP | fList},
    {"p", tP, fClosesP | fBlockBreak},
    {"pre", tPre, fClosesP | fBlockBreak | fPre},
    {"q", tQ, 0},
    {"s", tS, 0},
    {"samp", tSamp, 0},
    {"script", tScript, fRaw},
    {"section", tSection, fClosesP},
    {"small", tSmall, 0},
    {"span", tSpan, 0},
    {"strike", tStrike, 0},
    {"strong", tStrong, 0},
    {"style", tStyle, fRaw},
    {"sub", tSub, 0},
    {"sup", tSup, 0},
    {"table", tTable, fClosesP | fTableText},
    {"tbody", tTbody, fTableText},
    {"td", tTd, fCell},
    {"tfoot", tTfoot, fTableText},
    {"th", tTh, fCell},
    {"thead", tThead, fTableText},
    {"time", tTime, 0},
    {"title", tTitle, fRaw},
    {"tr", tTr, fBlockBreak | fTableText},
    {"tt", tTt, 0},
    {"u", tU, 0},
    {"ul", tUl, fClosesP | fList},
    {"var", tVar, 0},
    {"wbr", tWbr, fVoid},
};

// The element of a tag name (ASCII letters in any case, digits); nothing for
// a name the scan does not take.
const TTagInfo* FindTag(QStringView aName) {
  char name[12];
  if (aName.isEmpty() || aName.size() >= qsizetype(sizeof name)) return nullptr;
  for (qsizetype k = 0; k < aName.size(); ++k) {
    char16_t c = aName[k].unicode();
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return nullptr;
    name[k] = char(c);
  }
  name[aName.size()] = 0;
  // The names by first letter (the table is sorted): a page's few hundred
  // thousand tags are each found among a handful.
  static const std::array<std::pair<int, int>, 26> byLetter = [] {
    std::array<std::pair<int, int>, 26> r{};
    for (int k = int(std::size(kTags)) - 1; k >= 0; --k) {
      auto& g = r[size_t(kTags[k].Name[0] - 'a')];
      if (g.second == 0) g.second = k + 1;
      g.first = k;
    }
    return r;
  }();
  if (name[0] < 'a' || name[0] > 'z') return nullptr;
  const auto [from, to] = byLetter[size_t(name[0] - 'a')];
  for (int k = from; k < to; ++k) {
    const char* t = kTags[k].Name;
    qsizetype j = 0;
    while (name[j] && t[j] == name[j]) ++j;
    if (!name[j] && !t[j]) return &kTags[k];
  }
  return nullptr;
}

// Where a table part may stand: its parent must be one of these.
bool FitsTable(TTag aTag, const std::vector<const TTagInfo*>& anOpen) {
  const TTag parent = anOpen.empty() ? tSpan : anOpen.back()->Tag;
  switch (aTag) {
    case tTbody: case tThead: case tTfoot: case tCaption: case tColgroup: return parent == tTable;
    case tTr: return parent == tTable || parent == tTbody || parent == tThead || parent == tTfoot;
    case tTd: case tTh: return parent == tTr;
    case tCol: return parent == tColgroup;
    default: return true;
  }
}

class TPlainMarkupScan {
 public:
  explicit TPlainMarkupScan(QStringView aHtml) : s(aHtml), n(aHtml.size()) { FWriter.Reserve(n); }

  std::optional<QString> Run() {
    // The parser drops a byte order mark at the start, and also one that
    // follows leading blanks: a text holding one is left to the parser.
    if (s.contains(QChar(0xFEFF))) return std::nullopt;
    while (i < n) {
      if (s[i] == u'<' && i + 1 < n) {
        const char16_t c = s[i + 1].unicode();
        if (IsAsciiLetter(c) || c == '/' || c == '!' || c == '?') {
          if (!FlushText() || !Markup()) return std::nullopt;
          continue;
        }
      }
      // A run of plain characters goes in whole.
      qsizetype k = i;
      if (FPreDepth == 0) {
        // Outside preformatted text a CR, alone or before LF, counts as the
        // LF the parser reads: both are white space that collapses to one
        // blank, so the run may hold it as it stands.
        while (k < n && (IsPlainRunChar(s[k].unicode()) || s[k] == u'\r')) ++k;
      } else {
        while (k < n && IsPlainRunChar(s[k].unicode())) ++k;
      }
      if (k > i && !FSkipLineFeed) {
        // A text node is mostly one run: it is read where it stands.
        const QStringView run = s.mid(i, k - i);
        if (FText.isEmpty() && FRun.isEmpty())
          FRun = run;
        else
          Buffer() += run;
        i = k;
        continue;
      }
      if (!TextChar()) return std::nullopt;
    }
    if (!FlushText()) return std::nullopt;
    return FWriter.Result();
  }

 private:
  static bool IsAsciiLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9'); }
  // Text that needs no look at its neighbours: no markup, reference, CR,
  // control, surrogate or non-character.
  static bool IsPlainRunChar(char16_t c) {
    static constexpr auto ascii = [] {
      std::array<bool, 128> t{};
      for (char16_t a = 0; a < 0x7F; ++a) t[a] = a >= 0x20 ? a != '<' && a != '&' : a == '\t' || a == '\n' || a == '\f';
      return t;
    }();
    if (c < 0x80) return ascii[c];
    return c > 0x9F && (c < 0xD800 || (c > 0xDFFF && c < 0xFDD0) || (c > 0xFDEF && c < 0xFFFE));
  }

  // The text node's buffer, holding the run read in place so far.
  QString& Buffer() {
    if (!FRun.isEmpty()) {
      FText += FRun;
      FRun = QStringView();
    }
    return FText;
  }

  // A character the parser takes as it is (no control, no non-character, no
  // unpaired surrogate); a pair of surrogates is taken whole.
  bool PlainChar(QString& anOut) {
    const char16_t c = s[i].unicode();
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') return false;
    if ((c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE) return false;
    if (c == '\r') {  // the parser reads CR LF and a lone CR as LF
      anOut += QLatin1Char('\n');
      i += (i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
      return true;
    }
    if (QChar::isLowSurrogate(c)) return false;
    if (QChar::isHighSurrogate(c)) {
      if (i + 1 >= n || !QChar::isLowSurrogate(s[i + 1].unicode())) return false;
      const char32_t u = QChar::surrogateToUcs4(c, s[i + 1].unicode());
      if ((u & 0xFFFE) == 0xFFFE) return false;
      anOut += s[i];
      anOut += s[i + 1];
      i += 2;
      return true;
    }
    anOut += s[i++];
    return true;
  }

  // One character of text, or a reference the writer uses.
  bool TextChar() {
    if (FSkipLineFeed) {
      FSkipLineFeed = false;
      if (s[i] == u'\n' || s[i] == u'\r') {
        i += (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
        return true;
      }
      if (s[i] == u'&') return false;  // a line feed written as a reference
    }
    if (s[i] != u'&') return PlainChar(Buffer());
    if (i + 1 >= n || !(IsAsciiAlnum(s[i + 1].unicode()) || s[i + 1] == u'#')) {
      Buffer() += s[i++];
      return true;
    }
    static const struct {
      const char* Name;
      char16_t Char;
    } names[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", 0xA0}};
    for (const auto& r : names) {
      const QLatin1StringView name(r.Name);
      if (s.mid(i, name.size()) == name) {
        Buffer() += QChar(r.Char);
        i += name.size();
        return true;
      }
    }
    if (s[i + 1] != u'#') return false;
    qsizetype k = i + 2;
    const bool hex = k < n && (s[k] == u'x' || s[k] == u'X');
    if (hex) ++k;
    const qsizetype digits = k;
    char32_t value = 0;
    for (; k < n && k - digits < 7; ++k) {
      const char16_t c = s[k].unicode();
      int d = -1;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0) break;
      value = value * (hex ? 16 : 10) + char32_t(d);
    }
    if (k == digits || k >= n || s[k] != u';') return false;
    // Only what the parser keeps as it is (it replaces or maps the rest).
    const bool kept = value == '\t' || value == '\n' || value == '\f' || (value >= 0x20 && value < 0x7F) ||
                      (value >= 0xA0 && value < 0xD800) || (value >= 0xE000 && value < 0xFDD0) ||
                      (value > 0xFDEF && value <= 0x10FFFF && (value & 0xFFFE) != 0xFFFE);
    if (!kept) return false;
    if (value > 0xFFFF) {
      Buffer() += QChar(QChar::highSurrogate(value));
      Buffer() += QChar(QChar::lowSurrogate(value));
    } else {
      Buffer() += QChar(char16_t(value));
    }
    i = k + 1;
    return true;
  }

  // The text since the last markup, as one text node.
  bool FlushText() {
    const QStringView text = FRun.isEmpty() ? QStringView(FText) : FRun;
    if (text.isEmpty()) return true;
    if (!FOpen.empty() && (FOpen.back()->Flags & fTableText) &&
        !std::all_of(text.begin(), text.end(), [](QChar c) { return IsHtmlSpace(c.unicode()); }))
      return false;  // the parser moves it before the table
    FWriter.Text(text, FPreDepth > 0);
    FRun = QStringView();
    if (!FText.isEmpty()) FText.resize(0);
    return true;
  }

  // Markup at i ("<" and a letter, "/", "!" or "?").
  bool Markup() {
    FSkipLineFeed = false;
    const char16_t c = s[i + 1].unicode();
    if (c == '!') return Comment();
    if (c == '?') return false;  // a bogus comment
    if (c == '/') {
      if (i + 2 >= n || !IsAsciiLetter(s[i + 2].unicode())) return false;
      return EndTag();
    }
    return StartTag();
  }

  bool Comment() {
    if (s.mid(i, 4) != u"<!--") return false;
    const qsizetype body = i + 4;
    const qsizetype close = s.indexOf(u"-->", body);
    if (close < 0) return false;
    const QStringView text = s.mid(body, close - body);
    if (text.startsWith(u'>') || text.startsWith(u"->") || text.contains(u"--!")) return false;
    i = close + 3;
    return true;
  }

  // The name of a tag at i (after "<" or "</"), then its attributes up to ">".
  bool Tag(QStringView& aName, bool& isSelfClosing) {
    const qsizetype start = i;
    while (i < n && !IsHtmlSpace(s[i].unicode()) && s[i] != u'/' && s[i] != u'>') ++i;
    aName = s.mid(start, i - start);
    isSelfClosing = false;
    for (;;) {
      while (i < n && IsHtmlSpace(s[i].unicode())) ++i;
      if (i >= n) return false;  // the parser drops a tag cut off by the end
      if (s[i] == u'>') {
        ++i;
        return true;
      }
      if (s[i] == u'/') {
        ++i;
        if (i < n && s[i] == u'>') {
          isSelfClosing = true;
          ++i;
          return true;
        }
        continue;
      }
      // An attribute name: its first character may be anything left.
      ++i;
      while (i < n && !IsHtmlSpace(s[i].unicode()) && s[i] != u'/' && s[i] != u'>' && s[i] != u'=') ++i;
      while (i < n && IsHtmlSpace(s[i].unicode())) ++i;
      if (i >= n) return false;
      if (s[i] != u'=') continue;
      ++i;
      while (i < n && IsHtmlSpace(s[i].unicode())) ++i;
      if (i >= n) return false;
      if (s[i] == u'"' || s[i] == u'\'') {
        const qsizetype close = s.indexOf(s[i], i + 1);
        if (close < 0) return false;
        i = close + 1;
      } else {
        while (i < n && !IsHtmlSpace(s[i].unicode()) && s[i] != u'>') ++i;
      }
    }
  }

  bool StartTag() {
    ++i;
    QStringView name;
    bool selfClosing = false;
    if (!Tag(name, selfClosing)) return false;
    const TTagInfo* info = FindTag(name);
    if (!info) return false;
    const unsigned f = info->Flags;
    if (selfClosing && !(f & fVoid)) return false;  // the parser ignores the "/": an open element
    if (FOpen.size() >= 256) return false;
    // Straight inside a table, row or column group only table parts stand
    // where written (and scripts and styles).
    const bool inTable = !FOpen.empty() && (FOpen.back()->Flags & fTableText);
    const bool tablePart = info->Tag == tTbody || info->Tag == tThead || info->Tag == tTfoot ||
                           info->Tag == tTr || info->Tag == tTd || info->Tag == tTh || info->Tag == tCaption ||
                           info->Tag == tColgroup || info->Tag == tCol;
    if (inTable && !tablePart && info->Tag != tScript && info->Tag != tStyle) return false;
    if (tablePart && !FitsTable(info->Tag, FOpen)) return false;
    if (inTable && FOpen.back()->Tag == tColgroup && info->Tag != tCol) return false;
    // Starts that would close an element still open.
    for (auto it = FOpen.rbegin(); it != FOpen.rend(); ++it) {
      const unsigned o = (*it)->Flags;
      if (o & (fCell | fTableText)) break;  // a table or a cell: what is outside is out of reach
      if ((f & fClosesP) && (*it)->Tag == tP) return false;
      if ((f & fLink) && (*it)->Tag == tA) return false;
      if ((f & fListItem) && (*it)->Tag == tLi) return false;
      if ((f & fDefItem) && ((*it)->Tag == tDd || (*it)->Tag == tDt)) return false;
      if ((o & fList) && (f & fListItem)) break;
      if ((o & fDefList) && (f & fDefItem)) break;
    }
    if ((f & fHeading) && !FOpen.empty() && (FOpen.back()->Flags & fHeading)) return false;
    if (f & fRaw) return RawText(*info);
    if (info->Tag == tBr || info->Tag == tHr || (f & fBlockBreak)) FWriter.Break(info->Tag == tBr);
    if (f & fVoid) return true;
    FOpen.push_back(info);
    if (f & fPre) {
      ++FPreDepth;
      FSkipLineFeed = true;  // the parser drops a line feed right after the start
    }
    return true;
  }

  bool EndTag() {
    i += 2;
    QStringView name;
    bool selfClosing = false;
    if (!Tag(name, selfClosing)) return false;
    const TTagInfo* info = FindTag(name);
    if (!info || FOpen.empty() || FOpen.back() != info) return false;
    FOpen.pop_back();
    if (info->Flags & fBlockBreak) FWriter.Break(false);
    if (info->Flags & fPre) --FPreDepth;
    return true;
  }

  // The contents of a script, style or title, up to its end tag; none of it
  // is text of the page.
  bool RawText(const TTagInfo& anInfo) {
    const QLatin1StringView name(anInfo.Name);
    for (qsizetype from = i;;) {
      const qsizetype close = s.indexOf(u"</", from);
      if (close < 0) return false;
      const qsizetype after = close + 2 + name.size();
      if (after < n && s.mid(close + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0 &&
          (IsHtmlSpace(s[after].unicode()) || s[after] == u'/' || s[after] == u'>')) {
        // A script holding "<!--" may hide its end tag from the parser.
        if (anInfo.Tag == tScript && s.mid(i, close - i).contains(u"<!--")) return false;
        i = close + 2;
        QStringView end;
        bool selfClosing = false;
        return Tag(end, selfClosing);
      }
      from = close + 2;
    }
  }

  QStringView s;
  qsizetype n;
  qsizetype i = 0;
  THtmlTextWriter FWriter;
  QString FText;     // the text node being read
  QStringView FRun;  // or, while it is one run of the HTML, that run (FText empty)
  std::vector<const TTagInfo*> FOpen;
  int FPreDepth = 0;
  bool FSkipLineFeed = false;
};

}  // namespace

std::optional<QString> XqvHtmlToTextOfPlainMarkup(QStringView aHtml) { return TPlainMarkupScan(aHtml).Run(); }

QString XqvHtmlToTextByParser(const QString& aHtml) {
  if (aHtml.isEmpty()) return QString();
  const QByteArray utf8 = aHtml.toUtf8();
  TGumboMemory memory;  // frees the whole tree on every way out
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;  // the errors are of no use here
  options.allocator = &TGumboMemory::Allocate;
  options.deallocator = &TGumboMemory::Deallocate;
  options.userdata = &memory;
  const GumboOutput* parsed = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
  return parsed ? GumboTreeToText(parsed->document) : QString();
}

namespace {

QString HtmlToText(const QString& aHtml) {
  if (std::optional<QString> text = XqvHtmlToTextOfPlainMarkup(aHtml)) return *std::move(text);
  return XqvHtmlToTextByParser(aHtml);
}

// Texts worked out ahead, in parts of a few HTML texts each.
class THtmlTextAhead {
 public:
  static constexpr int kPerPart = 16;
  // A few workers keep well ahead of the pages being written, and leave the
  // other cores to the page writer and whatever else runs.
  static int Workers() { return std::min(XqvParallelThreads() - 1, 3); }

  explicit THtmlTextAhead(const QStringList& aHtmls)
      : FHtmls(aHtmls),
        FTexts(size_t(aHtmls.size())),
        FJob(int((aHtmls.size() + kPerPart - 1) / kPerPart), [this](int aPart) {
          const qsizetype end = std::min(FHtmls.size(), qsizetype(aPart + 1) * kPerPart);
          for (qsizetype k = qsizetype(aPart) * kPerPart; k < end; ++k) FTexts[size_t(k)] = HtmlToText(FHtmls[k]);
        }, Workers()) {
    FByData.reserve(aHtmls.size());
    for (qsizetype k = 0; k < aHtmls.size(); ++k)
      if (!FByData.contains(aHtmls[k].constData())) FByData.insert(aHtmls[k].constData(), k);
  }

  qsizetype Size() const { return FHtmls.size(); }

  std::optional<QString> Find(const QString& aHtml) {
    // A template hands over the very text it was given (shared, not
    // copied): known by where its characters lie, it needs no hashing of
    // every page's HTML. Any other text is looked up by what it holds.
    qsizetype k = -1;
    if (const auto at = FByData.constFind(aHtml.constData());
        at != FByData.constEnd() && FHtmls[*at].size() == aHtml.size()) {
      k = *at;
    } else {
      std::call_once(FPlacesMade, [this] {
        FPlaces.reserve(FHtmls.size());
        for (qsizetype i = 0; i < FHtmls.size(); ++i) FPlaces.insert(FHtmls[i], i);  // the first of equal texts
      });
      const auto place = FPlaces.constFind(aHtml);
      if (place == FPlaces.constEnd()) return std::nullopt;
      k = *place;
    }
    // A part that a worker is still running is not waited for: the asking
    // thread works its text out itself.
    if (!FJob.RunHereUnlessBegun(int(k / kPerPart))) return std::nullopt;
    return FTexts[size_t(k)];
  }

 private:
  const QStringList FHtmls;
  std::vector<QString> FTexts;  // each written by the thread that ran its part
  QHash<const QChar*, qsizetype> FByData;  // the first text whose characters lie there
  std::once_flag FPlacesMade;
  QHash<QString, qsizetype> FPlaces;       // made when a text is not found by FByData
  TXqvParallelJob FJob;  // last: its parts use the members above
};

std::mutex gAheadMutex;
std::shared_ptr<THtmlTextAhead> gAhead;

}  // namespace

void XqvHtmlToTextAhead(const QStringList& aHtmls) {
  std::shared_ptr<THtmlTextAhead> next = aHtmls.isEmpty() ? nullptr : std::make_shared<THtmlTextAhead>(aHtmls);
  std::shared_ptr<THtmlTextAhead> old;
  {
    std::lock_guard lock(gAheadMutex);
    old = std::exchange(gAhead, std::move(next));
  }
  // old goes outside the lock: it waits for its running parts. A site's
  // every page and text take long to give back, and nothing waits for that:
  // such a list goes on a thread of its own.
  constexpr qsizetype kReleasedAsideFrom = 4096;
  if (old && old->Size() >= kReleasedAsideFrom) XqvReleaseAside(std::move(old));
}

QString XqvHtmlToText(const QString& aHtml) {
  std::shared_ptr<THtmlTextAhead> ahead;
  {
    std::lock_guard lock(gAheadMutex);
    ahead = gAhead;
  }
  if (ahead)
    if (std::optional<QString> text = ahead->Find(aHtml)) return *std::move(text);
  return HtmlToText(aHtml);
}
