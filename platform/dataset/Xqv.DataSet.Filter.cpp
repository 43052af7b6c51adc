/*
 * Turns a filter text into a tree of nodes and tests dataset rows against it. Compile runs a
 * recursive-descent Parser over the text, Bind then replaces the field names in the tree by column
 * numbers, and Matches walks the tree with Eval for a single row. Bind must come before Matches,
 * as a field node holds column -1 until then. Bind also notes whether the filter is nothing but
 * "field = text" terms joined by AND, and keeps those pairs. Syntax errors and unknown fields are
 * raised as EXqvDataSetError. The ordering of two values and the quoting of text for a filter are
 * offered on their own as well.
 */
#include "Xqv.DataSet.Filter.h"

#include <QDateTime>
#include <QRegularExpression>

#include "Xqv.DataSet.Row.h"
#include "Xqv.DataSet.Types.h"

namespace {

// Goes by the stored type, not the content: the text "12" is not numeric, while a Bool is and
// takes part in comparisons as 0 or 1.
bool IsNumeric(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

// Returns -1, 0 or 1. Nulls come before all other values and equal one another, which suits
// sorting; Eval filters nulls out before it calls this, since there a null must not match.
int XqvCompareValues(const QVariant& a, const QVariant& b) {
  const bool na = IsNull(a), nb = IsNull(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  if (IsNumeric(a) && IsNumeric(b)) {
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float ||
        b.typeId() == QMetaType::Float) {
      const double x = a.toDouble(), y = b.toDouble();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Whole numbers stay in 64 bits, because a double is exact only up to 2^53: 9007199254740993
    // against 9007199254740992 gives 1 here, but as doubles the two would be equal.
    const qlonglong x = a.toLongLong(), y = b.toLongLong();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
    // Compares instants, so the same moment written in two time zones is equal.
    const qint64 x = a.toDateTime().toMSecsSinceEpoch(), y = b.toDateTime().toMSecsSinceEpoch();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray) {
    const int c = a.toByteArray().compare(b.toByteArray());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  const QString x = a.toString(), y = b.toString();
  // Case decides only between texts that are otherwise equal: "a" comes before "B", yet "a"
  // against "A" gives 1 and not 0. So 0 means identical texts.
  int c = x.compare(y, Qt::CaseInsensitive);
  if (c == 0) c = x.compare(y, Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Doubles the quotes inside the text, which ParseOperand undoes: O'Neil becomes 'O''Neil' and is
// read back as O'Neil.
QString XqvFilterQuote(const QString& aValue) {
  QString s = aValue;
  s.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + s + QLatin1Char('\'');
}

// The field name goes in as it is and must not hold a "]", since the parser ends a bracketed name
// at the first one. Name and O'Neil give [Name] = 'O''Neil'.
QString XqvFilterEquals(const QString& aField, const QString& aValue) {
  return QLatin1Char('[') + aField + QStringLiteral("] = ") + XqvFilterQuote(aValue);
}

// --- expression tree --------------------------------------------------------

enum class FOp { And, Or, Not, Cmp, Like, IsNull, IsNotNull, In, Field, Literal };
enum class FCmp { Eq, Ne, Lt, Gt, Le, Ge };

// The operator decides which members count and how kids is laid out: one child for Not, IsNull and
// IsNotNull, two for And, Or and Cmp, operand and pattern for Like, and for In the tested value
// followed by the list entries. Eval indexes kids by this layout without checking it.
struct TXqvFilterNode {
  FOp op = FOp::Literal;
  FCmp cmp = FCmp::Eq;
  QString fieldName;
  int column = -1;
  QVariant literal;
  QRegularExpression like;
  std::vector<std::unique_ptr<TXqvFilterNode>> kids;
};

namespace {

// Each level calls the next tighter one: OR, then AND, then NOT, then comparisons, then operands.
// So NOT a = 1 AND b = 2 OR c = 3 is read as ((NOT (a = 1)) AND b = 2) OR c = 3.
class Parser {
 public:
  explicit Parser(const QString& t) : s(t) {}
  std::unique_ptr<TXqvFilterNode> ParseAll() {
    auto n = ParseOr();
    Skip();
    // ParseOr stops at the first thing it can't use, so leftover text has to be refused here;
    // otherwise "a = 1 b" would pass as "a = 1".
    if (i < s.size()) Error(QStringLiteral("unexpected text"));
    return n;
  }

 private:
  // The position is reported counting from 1. Being noreturn, it may also end a function that
  // returns a value, as in ParseOperand.
  [[noreturn]] void Error(const QString& what) {
    throw EXqvDataSetError(QStringLiteral("Invalid filter expression at position %1: %2").arg(i + 1).arg(what));
  }
  void Skip() {
    while (i < s.size() && s[i].isSpace()) ++i;
  }
  // Consumes the word only on a match; on failure just the blanks before it are gone, so callers
  // can try one keyword after another.
  bool Keyword(const char* kw) {
    Skip();
    const QLatin1String k(kw);
    if (s.mid(i, k.size()).compare(k, Qt::CaseInsensitive) != 0) return false;
    // The word must end here, or a name such as Order would be taken for OR followed by "der".
    const qsizetype after = i + k.size();
    if (after < s.size() && (s[after].isLetterOrNumber() || s[after] == QLatin1Char('_'))) return false;
    i = after;
    return true;
  }
  bool Symbol(const char* sym) {
    Skip();
    const QLatin1String k(sym);
    if (s.mid(i, k.size()) != k) return false;
    i += k.size();
    return true;
  }
  std::unique_ptr<TXqvFilterNode> Node(FOp op) {
    auto n = std::make_unique<TXqvFilterNode>();
    n->op = op;
    return n;
  }
  std::unique_ptr<TXqvFilterNode> ParseOr() {
    auto left = ParseAnd();
    while (Keyword("OR")) {
      auto n = Node(FOp::Or);
      n->kids.push_back(std::move(left));
      n->kids.push_back(ParseAnd());
      // The finished node becomes the left side of the next one, so a OR b OR c groups as (a OR b)
      // OR c.
      left = std::move(n);
    }
    return left;
  }
  std::unique_ptr<TXqvFilterNode> ParseAnd() {
    auto left = ParseNot();
    while (Keyword("AND")) {
      auto n = Node(FOp::And);
      n->kids.push_back(std::move(left));
      n->kids.push_back(ParseNot());
      left = std::move(n);
    }
    return left;
  }
  std::unique_ptr<TXqvFilterNode> ParseNot() {
    // NOT and parentheses both come back through this method, so the counter limits how deeply
    // they nest and with that the parser's recursion. It falls again on return, so terms side by
    // side do not add up.
    if (++depth > 200) Error(QStringLiteral("nested too deeply"));
    std::unique_ptr<TXqvFilterNode> r;
    if (Keyword("NOT")) {
      r = Node(FOp::Not);
      r->kids.push_back(ParseNot());
    } else {
      r = ParseCmp();
    }
    --depth;
    return r;
  }
  std::unique_ptr<TXqvFilterNode> ParseCmp() {
    auto left = ParseOperand();
    Skip();
    // Two-character operators stand first, since Symbol tests only a prefix: with "<" ahead of
    // "<=", the "=" would be left over as a bad operand.
    static const struct {
      const char* sym;
      FCmp cmp;
    } ops[] = {{"<>", FCmp::Ne}, {"!=", FCmp::Ne}, {"<=", FCmp::Le}, {">=", FCmp::Ge},
               {"=", FCmp::Eq},  {"<", FCmp::Lt},  {">", FCmp::Gt}};
    for (const auto& o : ops) {
      if (Symbol(o.sym)) {
        auto n = Node(FOp::Cmp);
        n->cmp = o.cmp;
        n->kids.push_back(std::move(left));
        n->kids.push_back(ParseOperand());
        return n;
      }
    }
    // NOT may introduce LIKE or IN at this point. If neither follows, line position is put back
    // before the NOT, so that it is not silently swallowed.
    const qsizetype save = i;
    const bool negated = Keyword("NOT");
    if (Keyword("LIKE")) {
      auto n = Node(FOp::Like);
      n->kids.push_back(std::move(left));
      auto pattern = ParseOperand();
      if (pattern->op != FOp::Literal) Error(QStringLiteral("LIKE needs a text literal"));
      // Translates the pattern letter by letter: % is any run of characters, _ is one character,
      // the rest is escaped to stand for itself. 'a%_' becomes \A(?:a.*.)\z.
      QString re;
      for (QChar c : pattern->literal.toString()) {
        if (c == QLatin1Char('%')) re += QStringLiteral(".*");
        else if (c == QLatin1Char('_')) re += QLatin1Char('.');
        else re += QRegularExpression::escape(QString(c));
      }
      // The anchors make the pattern cover the whole text, and the dot option lets the wildcards
      // cross line breaks.
      n->like = QRegularExpression(QStringLiteral("\\A(?:") + re + QStringLiteral(")\\z"),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
      n->kids.push_back(std::move(pattern));
      if (!negated) return n;
      auto x = Node(FOp::Not);
      x->kids.push_back(std::move(n));
      return x;
    }
    if (Keyword("IN")) {
      if (!Symbol("(")) Error(QStringLiteral("'(' expected"));
      auto n = Node(FOp::In);
      n->kids.push_back(std::move(left));
      do {
        n->kids.push_back(ParseOperand());
      } while (Symbol(","));
      if (!Symbol(")")) Error(QStringLiteral("')' expected"));
      if (!negated) return n;
      auto x = Node(FOp::Not);
      x->kids.push_back(std::move(n));
      return x;
    }
    if (negated) i = save;
    if (Keyword("IS")) {
      const bool isNot = Keyword("NOT");
      if (!Keyword("NULL")) Error(QStringLiteral("NULL expected"));
      auto n = Node(isNot ? FOp::IsNotNull : FOp::IsNull);
      n->kids.push_back(std::move(left));
      return n;
    }
    return left;
  }
  std::unique_ptr<TXqvFilterNode> ParseOperand() {
    Skip();
    if (i >= s.size()) Error(QStringLiteral("operand expected"));
    const QChar c = s[i];
    if (c == QLatin1Char('(')) {
      ++i;
      auto n = ParseOr();
      if (!Symbol(")")) Error(QStringLiteral("')' expected"));
      return n;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const QChar q = c;
      ++i;
      QString text;
      for (;;) {
        if (i >= s.size()) Error(QStringLiteral("unterminated text"));
        // A doubled quote stands for one quote, a single one ends the text. Either quote character
        // may enclose it, and the other one needs no doubling.
        if (s[i] == q) {
          if (i + 1 < s.size() && s[i + 1] == q) {
            text += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += s[i++];
      }
      auto n = Node(FOp::Literal);
      n->literal = text;
      return n;
    }
    if (c == QLatin1Char('[')) {
      // The name is taken literally up to the first "]", which allows blanks and words such as NOT
      // or NULL as field names.
      const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
      if (end < 0) Error(QStringLiteral("']' expected"));
      auto n = Node(FOp::Field);
      n->fieldName = s.mid(i + 1, end - i - 1);
      i = end + 1;
      return n;
    }
    // A sign belongs to a number only when a digit follows directly. A second dot ends the number,
    // so 1.2.3 is read as 1.2 and the rest is refused.
    if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('+')) && i + 1 < s.size() && s[i + 1].isDigit())) {
      const qsizetype start = i;
      ++i;
      bool dot = false;
      while (i < s.size() && (s[i].isDigit() || (!dot && s[i] == QLatin1Char('.')))) {
        if (s[i] == QLatin1Char('.')) dot = true;
        ++i;
      }
      auto n = Node(FOp::Literal);
      const QString num = s.mid(start, i - start);
      if (dot) n->literal = num.toDouble();
      else n->literal = num.toLongLong();
      return n;
    }
    if (c.isLetter() || c == QLatin1Char('_')) {
      const qsizetype start = i;
      while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('.'))) ++i;
      // Dots are part of the word, so T.Name is a single field name.
      const QString word = s.mid(start, i - start);
      auto n = Node(FOp::Literal);
      if (word.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        n->literal = QVariant();
      } else if (word.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        n->literal = qlonglong(-1);
      } else if (word.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        n->literal = qlonglong(0);
      } else {
        n->op = FOp::Field;
        n->fieldName = word;
      }
      return n;
    }
    Error(QStringLiteral("unexpected character '%1'").arg(c));
  }

  // A reference, so the text must outlive the parser.
  const QString& s;
  qsizetype i = 0;
  int depth = 0;
};

// A field's value is handed out by the row as a copy, kept in aScratch; a
// literal is the node's own.
const QVariant& ValueOf(const TXqvFilterNode& n, const TXqvMemRow& row, QVariant& aScratch) {
  if (n.op == FOp::Field) {
    // The returned reference points into aScratch and holds only until that is filled again.
    aScratch = row.Value(n.column);
    return aScratch;
  }
  return n.literal;
}

// The text a node stands for without a copy: a field's text cell or a text
// literal; nullptr for anything else.
const QString* TextOf(const TXqvFilterNode& n, const TXqvMemRow& row) {
  if (n.op == FOp::Field) return row.TextRef(n.column);
  if (n.op == FOp::Literal && n.literal.typeId() == QMetaType::QString)
    return static_cast<const QString*>(n.literal.constData());
  return nullptr;
}

bool Eval(const TXqvFilterNode& n, const TXqvMemRow& values) {
  // Two scratch values, because both operands of a comparison must stay alive together; IN keeps
  // the tested value in s0 while s1 is refilled for each list entry.
  QVariant s0, s1;
  switch (n.op) {
    case FOp::And:
      return Eval(*n.kids[0], values) && Eval(*n.kids[1], values);
    case FOp::Or:
      return Eval(*n.kids[0], values) || Eval(*n.kids[1], values);
    case FOp::Not:
      // Logic here has two values: a comparison with null is false, so NOT around it is true.
      return !Eval(*n.kids[0], values);
    case FOp::IsNull:
      return IsNull(ValueOf(*n.kids[0], values, s0));
    case FOp::IsNotNull:
      return !IsNull(ValueOf(*n.kids[0], values, s0));
    case FOp::Like: {
      if (const QString* t = TextOf(*n.kids[0], values)) return n.like.match(*t).hasMatch();
      const QVariant& v = ValueOf(*n.kids[0], values, s0);
      return !IsNull(v) && n.like.match(v.toString()).hasMatch();
    }
    case FOp::In: {
      const QVariant& v = ValueOf(*n.kids[0], values, s0);
      // A null on either side never matches, so a NULL in the list has no effect.
      if (IsNull(v)) return false;
      for (size_t k = 1; k < n.kids.size(); ++k) {
        const QVariant& w = ValueOf(*n.kids[k], values, s1);
        if (!IsNull(w) && XqvCompareValues(v, w) == 0 &&
            (IsNumeric(v) || v.toString() == w.toString()))
          return true;
      }
      return false;
    }
    case FOp::Cmp: {
      int c;
      const QString* ta = TextOf(*n.kids[0], values);
      const QString* tb = ta ? TextOf(*n.kids[1], values) : nullptr;
      if (ta && tb) {
        // Texts (a text cell is never null) compare exactly.
        c = ta->compare(*tb, Qt::CaseSensitive);
      } else {
        const QVariant& a = ValueOf(*n.kids[0], values, s0);
        const QVariant& b = ValueOf(*n.kids[1], values, s1);
        // A comparison with null is never true (as in SQL).
        if (IsNull(a) || IsNull(b)) return false;
        if (IsNumeric(a) && IsNumeric(b)) {
          c = XqvCompareValues(a, b);
        } else if (IsNumeric(a) != IsNumeric(b)) {
          // A number compared with text: compare as numbers when the text is one.
          bool ok = false;
          // Exactly one side is text, so ok reports on that side alone. 10 against '9' compares as
          // numbers and gives 1; 10 against 'abc' falls back to comparing texts.
          const double x = IsNumeric(a) ? a.toDouble() : a.toString().toDouble(&ok);
          const double y = IsNumeric(b) ? b.toDouble() : b.toString().toDouble(&ok);
          c = ok ? (x < y ? -1 : (x > y ? 1 : 0)) : a.toString().compare(b.toString());
        } else {
          // Texts compare exactly.
          c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        }
      }
      switch (n.cmp) {
        case FCmp::Eq: return c == 0;
        case FCmp::Ne: return c != 0;
        case FCmp::Lt: return c < 0;
        case FCmp::Gt: return c > 0;
        case FCmp::Le: return c <= 0;
        case FCmp::Ge: return c >= 0;
      }
      return false;
    }
    case FOp::Field:
    case FOp::Literal: {
      // An operand standing alone as a condition: null is false, a number is true unless zero,
      // other values are true when their text is not empty.
      const QVariant& v = ValueOf(n, values, s0);
      return !IsNull(v) && (IsNumeric(v) ? v.toLongLong() != 0 : !v.toString().isEmpty());
    }
  }
  return false;
}

void BindNode(TXqvFilterNode& n, const std::function<int(const QString&)>& aColumnOf) {
  if (n.op == FOp::Field) {
    n.column = aColumnOf(n.fieldName);
    // Raised at the first unknown field, by which time nodes visited earlier already have their
    // new columns.
    if (n.column < 0) throw EXqvDataSetError(QStringLiteral("Field '%1' not found").arg(n.fieldName));
  }
  for (auto& k : n.kids) BindNode(*k, aColumnOf);
}

// Collects "field = literal" terms joined by AND; false when anything else is
// in the tree.
bool CollectEquality(const TXqvFilterNode& n, std::vector<std::pair<int, QVariant>>& out) {
  if (n.op == FOp::And) return CollectEquality(*n.kids[0], out) && CollectEquality(*n.kids[1], out);
  if (n.op == FOp::Cmp && n.cmp == FCmp::Eq) {
    const TXqvFilterNode& a = *n.kids[0];
    const TXqvFilterNode& b = *n.kids[1];
    // The field may stand on either side, but the literal must be text: A = 5 or A = NULL makes
    // the whole filter no pure equality. A column named twice yields two entries.
    if (a.op == FOp::Field && b.op == FOp::Literal && b.literal.typeId() == QMetaType::QString) {
      out.emplace_back(a.column, b.literal);
      return true;
    }
    if (b.op == FOp::Field && a.op == FOp::Literal && a.literal.typeId() == QMetaType::QString) {
      out.emplace_back(b.column, a.literal);
      return true;
    }
  }
  return false;
}

}  // namespace

// Defaulted here, where TXqvFilterNode is a complete type, as deleting the tree needs.
TXqvCompiledFilter::~TXqvCompiledFilter() = default;

std::shared_ptr<TXqvCompiledFilter> TXqvCompiledFilter::Compile(const QString& aText) {
  auto f = std::make_shared<TXqvCompiledFilter>();
  // Blank text leaves the filter without a tree, and such a filter matches every row.
  if (!aText.trimmed().isEmpty()) f->FRoot = Parser(aText).ParseAll();
  return f;
}

void TXqvCompiledFilter::Bind(const std::function<int(const QString&)>& aColumnOf) {
  // Cleared first, so that a failed binding leaves no pairs from an earlier one.
  FEquality.clear();
  FPureEquality = false;
  if (!FRoot) return;
  BindNode(*FRoot, aColumnOf);
  // Must follow BindNode, since the column numbers are copied out of the nodes.
  FPureEquality = CollectEquality(*FRoot, FEquality);
  // Terms found before the failing one are already in the list: A = 'x' AND B > 1 stores A and
  // then fails at B. Kept, they would pass for the whole condition.
  if (!FPureEquality) FEquality.clear();
}

bool TXqvCompiledFilter::Matches(const TXqvMemRow& aRow) const { return !FRoot || Eval(*FRoot, aRow); }
