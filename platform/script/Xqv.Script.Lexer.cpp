/*
 * Turns script text into one flat token list, with the tokens of included files spliced in where
 * the include directive stands. Tokenize sets up a Lexer over the caller's vectors, and its run
 * loop picks a reader by the first character of each token. An include directive calls Tokenize
 * again with the same vectors and the same running size total. An error adds a message and clears
 * ok, which stops the loop in that text and in every text that includes it. The closing Eof token
 * is added by the outermost call alone.
 */
#include "Xqv.Script.Lexer.h"

#include <QSet>

namespace xqvs {

// Expects lower-case input: "Begin" would not match. The set is built once, on the first call.
bool IsKeyword(const QString& aLower) {
  static const QSet<QString> kw = {
      QStringLiteral("and"), QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("begin"),
      QStringLiteral("case"), QStringLiteral("class"), QStringLiteral("const"), QStringLiteral("constructor"),
      QStringLiteral("destructor"), QStringLiteral("div"), QStringLiteral("do"), QStringLiteral("downto"),
      QStringLiteral("else"), QStringLiteral("end"), QStringLiteral("except"), QStringLiteral("exit"),
      QStringLiteral("finalization"), QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("function"),
      QStringLiteral("if"), QStringLiteral("implementation"), QStringLiteral("in"), QStringLiteral("inherited"),
      QStringLiteral("initialization"), QStringLiteral("interface"), QStringLiteral("is"), QStringLiteral("mod"),
      QStringLiteral("nil"), QStringLiteral("not"), QStringLiteral("of"), QStringLiteral("on"), QStringLiteral("or"),
      QStringLiteral("procedure"), QStringLiteral("program"), QStringLiteral("property"), QStringLiteral("raise"),
      QStringLiteral("record"), QStringLiteral("repeat"), QStringLiteral("set"), QStringLiteral("shl"),
      QStringLiteral("shr"), QStringLiteral("then"), QStringLiteral("to"), QStringLiteral("try"), QStringLiteral("type"),
      QStringLiteral("unit"), QStringLiteral("until"), QStringLiteral("uses"), QStringLiteral("var"),
      QStringLiteral("while"), QStringLiteral("xor"), QStringLiteral("break"), QStringLiteral("continue"),
      QStringLiteral("operator")};
  return kw.contains(aLower);
}

namespace {

struct Lexer {
  // The references are borrowed, so a Lexer must not outlive the Tokenize call that makes it.
  const QString& s;
  int file;
  const LexInput& in;
  std::vector<Token>& out;
  std::vector<LexMessage>& msgs;
  int depth;
  // Characters read so far, shared by the whole include tree.
  qint64* total;
  int i = 0, line = 1, lineStart = 0;
  bool ok = true;

  // Gives a null character past the end, so look-ahead needs no bounds test of its own.
  QChar at(int k) const { return k < s.size() ? s[k] : QChar(0); }
  // Right only for an index on the current line. In "a\n  b" the break at 1 sets lineStart to 2,
  // so b at index 4 is in column 3.
  Pos pos(int k) const { return Pos{line, k - lineStart + 1, file}; }
  // Does not throw: the caller has to return by itself after reporting.
  void error(const Pos& p, const QString& m) {
    msgs.push_back({TXqvScriptMessageInfo::mkError, m, p});
    ok = false;
  }
  void newline(int k) {
    ++line;
    lineStart = k + 1;
  }

  // Skips a comment body up to aClose; false when it does not end.
  bool skipTo(const QString& aClose) {
    while (i < s.size()) {
      if (s.mid(i, aClose.size()) == aClose) {
        i += aClose.size();
        return true;
      }
      // Breaks inside comments count too, or every later position would be too low.
      if (s[i] == u'\n') newline(i);
      ++i;
    }
    return false;
  }

  void directive(const Pos& p, const QString& body) {
    QString b = body.trimmed();
    int sp = 0;
    while (sp < b.size() && (b[sp].isLetter() || b[sp] == u'_')) ++sp;
    QString name = b.left(sp).toLower();
    QString arg = b.mid(sp).trimmed();
    if (name == u"i" || name == u"include") {
      // The size test keeps a lone quote, which both starts and ends the argument, from being
      // stripped as a pair.
      if (arg.startsWith(u'\'') && arg.endsWith(u'\'') && arg.size() >= 2) arg = arg.mid(1, arg.size() - 2);
      if (arg.isEmpty()) return error(p, QStringLiteral("Include file name expected"));
      // Also ends a file that includes itself: depth 16 is the deepest text read.
      if (depth >= 16) return error(p, QStringLiteral("Includes nested too deeply"));
      auto got = in.include ? in.include(arg, file) : std::nullopt;
      if (!got) return error(p, QStringLiteral("Include file \"%1\" not found").arg(arg));
      // The nested call appends to the same list before this text goes on, which keeps the tokens
      // in reading order.
      if (!Tokenize(got->first, got->second, in, out, msgs, depth + 1, total)) ok = false;
    } else if (name == u"hint" || name == u"warning" || name == u"error") {
      if (arg.startsWith(u'\'') && arg.endsWith(u'\'') && arg.size() >= 2) arg = arg.mid(1, arg.size() - 2);
      auto kind = name == u"hint" ? TXqvScriptMessageInfo::mkHint
                  : name == u"warning" ? TXqvScriptMessageInfo::mkWarning : TXqvScriptMessageInfo::mkError;
      msgs.push_back({kind, arg, p});
      if (kind == TXqvScriptMessageInfo::mkError) ok = false;
    }
    // other directives are accepted and have no effect
  }

  void run() {
    if (total) {
      *total += s.size();
      // A file counts again each time it is included. The check comes before any of this text is
      // read, so the message has no line or column.
      if (*total > in.maxSource) return error(Pos{0, 0, file}, QStringLiteral("Script too large"));
    }
    while (ok && i < s.size()) {
      QChar c = s[i];
      if (c == u'\n') { newline(i); ++i; continue; }
      if (c.isSpace()) { ++i; continue; }
      Pos p = pos(i);
      if (c == u'/' && at(i + 1) == u'/') {
        while (i < s.size() && s[i] != u'\n') ++i;
        continue;
      }
      if (c == u'{') {
        int start = i + 1;
        ++i;
        if (!skipTo(QStringLiteral("}"))) return error(p, QStringLiteral("Unterminated comment"));
        if (at(start) == u'$') directive(p, s.mid(start + 1, i - start - 2));
        continue;
      }
      if (c == u'(' && at(i + 1) == u'*') {
        int start = i + 2;
        // Stepping over both characters first keeps "(*)" from closing on its own star.
        i += 2;
        if (!skipTo(QStringLiteral("*)"))) return error(p, QStringLiteral("Unterminated comment"));
        if (at(start) == u'$') directive(p, s.mid(start + 1, i - start - 3));
        continue;
      }
      Token t;
      t.pos = p;
      if (c.isLetter() || c == u'_') {
        int st = i;
        while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_')) ++i;
        t.text = s.mid(st, i - st);
        t.lower = LowerName(t.text);
        t.kind = IsKeyword(t.lower) ? Tk::Kw : Tk::Ident;
        out.push_back(std::move(t));
        continue;
      }
      if (c.isDigit() || (c == u'$' && isHex(at(i + 1)))) {
        number(t);
        // number returns nothing, so ok is the only sign that it failed.
        if (!ok) return;
        out.push_back(std::move(t));
        continue;
      }
      if (c == u'\'' || c == u'#') {
        if (!string(t)) return;
        out.push_back(std::move(t));
        continue;
      }
      // Tried before the single characters, or ":=" would come out as ":" and "=".
      static const char* two[] = {":=", "+=", "-=", "*=", "/=", "<=", ">=", "<>", "..", nullptr};
      t.kind = Tk::Sym;
      bool got = false;
      for (int k = 0; two[k]; ++k) {
        if (c == QLatin1Char(two[k][0]) && at(i + 1) == QLatin1Char(two[k][1])) {
          t.text = QString::fromLatin1(two[k]);
          i += 2;
          got = true;
          break;
        }
      }
      if (!got) {
        if (QStringLiteral("()[],;:.+-*/=<>@^").contains(c)) {
          t.text = QString(c);
          ++i;
        } else {
          return error(p, QStringLiteral("Unexpected character \"%1\"").arg(c));
        }
      }
      t.lower = t.text;
      out.push_back(std::move(t));
    }
  }
  static bool isHex(QChar c) { return c.isDigit() || (c.toLower() >= u'a' && c.toLower() <= u'f'); }

  void number(Token& t) {
    Pos p = t.pos;
    if (s[i] == u'$') {
      ++i;
      uint64_t v = 0;
      int n = 0;
      while (i < s.size() && isHex(s[i])) {
        v = v * 16 + (uint64_t)QString(s[i]).toInt(nullptr, 16);
        ++i;
        // Sixteen digits fill 64 bits, and leading zeros count as digits. $FFFFFFFFFFFFFFFF is
        // accepted and becomes -1 in the signed value.
        if (++n > 16) return error(p, QStringLiteral("Integer constant too large"));
      }
      t.kind = Tk::Int;
      t.ival = (int64_t)v;
      return;
    }
    int st = i;
    while (i < s.size() && s[i].isDigit()) ++i;
    bool isFloat = false;
    // The digit after the point is required so that "1..5" reads as 1, "..", 5.
    if (at(i) == u'.' && at(i + 1).isDigit()) {
      isFloat = true;
      ++i;
      while (i < s.size() && s[i].isDigit()) ++i;
    }
    // Without a digit after it the e is left alone: "1e" gives the integer 1 and the identifier e.
    if ((at(i) == u'e' || at(i) == u'E') &&
        (at(i + 1).isDigit() || ((at(i + 1) == u'+' || at(i + 1) == u'-') && at(i + 2).isDigit()))) {
      isFloat = true;
      i += 2;
      while (i < s.size() && s[i].isDigit()) ++i;
    }
    QString txt = s.mid(st, i - st);
    t.text = txt;
    if (isFloat) {
      t.kind = Tk::Float;
      t.fval = txt.toDouble();
    } else {
      bool okc = false;
      t.ival = txt.toLongLong(&okc);
      t.kind = Tk::Int;
      // A decimal integer beyond 64 bits, such as 9223372036854775808, becomes a float instead of
      // an error.
      if (!okc) {
        t.kind = Tk::Float;
        t.fval = txt.toDouble();
      }
    }
  }

  // Quoted runs and character codes that touch form one token: 'a'#13'b' is a single string of
  // three characters.
  bool string(Token& t) {
    t.kind = Tk::Str;
    QString v;
    while (i < s.size() && (s[i] == u'\'' || s[i] == u'#')) {
      if (s[i] == u'\'') {
        ++i;
        for (;;) {
          // A string cannot cross a line break, so this reader never has to call newline.
          if (i >= s.size() || s[i] == u'\n') {
            error(t.pos, QStringLiteral("Unterminated string"));
            return false;
          }
          if (s[i] == u'\'') {
            // A doubled quote stands for one: 'it''s' gives it's.
            if (at(i + 1) == u'\'') { v += u'\''; i += 2; continue; }
            ++i;
            break;
          }
          v += s[i++];
        }
      } else {
        ++i;
        uint32_t code = 0;
        int n = 0;
        if (at(i) == u'$') {
          ++i;
          // Eight hex digits just fit in 32 bits, so code cannot overflow before the range check.
          while (i < s.size() && isHex(s[i]) && n < 8) { code = code * 16 + QString(s[i]).toUInt(nullptr, 16); ++i; ++n; }
        } else {
          while (i < s.size() && s[i].isDigit() && n < 8) { code = code * 10 + (s[i].unicode() - '0'); ++i; ++n; }
        }
        if (n == 0 || code > 0x10FFFF) {
          error(t.pos, QStringLiteral("Invalid character code"));
          return false;
        }
        // Codes above $FFFF do not fit one QChar and add a surrogate pair, so #$1F600 makes the
        // string two units longer.
        if (code > 0xFFFF) {
          char32_t c32 = code;
          v += QString::fromUcs4(&c32, 1);
        } else {
          v += QChar((ushort)code);
        }
      }
    }
    t.text = v;
    return true;
  }
};

}  // namespace

bool Tokenize(const QString& aText, int aFile, const LexInput& aIn, std::vector<Token>& aOut,
              std::vector<LexMessage>& aMsgs, int aDepth, qint64* aTotal) {
  // Serves as the counter when the caller passes none; nested calls get its address through the
  // Lexer.
  qint64 own = 0;
  // The values follow the order in which Lexer declares its fields, so the two must change
  // together.
  Lexer lx{aText, aFile, aIn, aOut, aMsgs, aDepth, aTotal ? aTotal : &own};
  lx.run();
  // Added after a failure as well, so the list ends in Eof either way.
  if (aDepth == 0) {
    Token e;
    e.kind = Tk::Eof;
    e.pos = lx.pos(lx.i);
    aOut.push_back(e);
  }
  return lx.ok;
}

}  // namespace xqvs
