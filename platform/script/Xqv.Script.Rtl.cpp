// The runtime library of the script language: string, conversion, math,
// date and JSON routines, Format, and the exception classes.
#include "Xqv.Script.Compiler.h"
#include "Xqv.Script.Nodes.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QTimeZone>

#include <cmath>

namespace xqvs {

namespace {

const char* kExceptionSource = R"(
type
  Exception = class(TObject)
  private
    FMessage: String;
  public
    constructor Create(const Msg: String);
    constructor CreateFmt(const Fmt: String; const Args: array of const);
    property Message: String read FMessage write FMessage;
  end;
  EConvertError = class(Exception);
  ERangeError = class(Exception);
  EDivByZero = class(Exception);
  EInvalidCast = class(Exception);
  EInvalidOp = class(Exception);
  EAssertionFailed = class(Exception);
  EArgumentException = class(Exception);
  EInvalidOperation = class(Exception);
  ENotImplemented = class(Exception);
  EAbort = class(Exception);
  EScriptError = class(Exception);
  EJSONParserError = class(Exception);
  EFileNotFoundException = class(Exception);
  EInOutError = class(Exception);
  TReplaceFlag = (rfReplaceAll, rfIgnoreCase);
  TReplaceFlags = set of TReplaceFlag;

constructor Exception.Create(const Msg: String);
begin
  FMessage := Msg;
end;

constructor Exception.CreateFmt(const Fmt: String; const Args: array of const);
begin
  FMessage := Format(Fmt, Args);
end;
)";

// Format ---------------------------------------------------------------------------------------

[[noreturn]] void FormatError(const QString& fmt) {
  throw TXqvScriptError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt),
                        QStringLiteral("EConvertError"));
}

QString GroupThousands(const QString& digits) {
  QString intPart = digits, frac;
  int dot = digits.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    intPart = digits.left(dot);
    frac = digits.mid(dot);
  }
  bool neg = intPart.startsWith(QLatin1Char('-'));
  if (neg) intPart = intPart.mid(1);
  QString out;
  for (int i = 0; i < intPart.size(); ++i) {
    if (i > 0 && (intPart.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += intPart[i];
  }
  return (neg ? QStringLiteral("-") : QString()) + out + frac;
}

}  // namespace

QString FormatValues(const QString& fmt, const std::vector<Value>& args) {
  QString out;
  size_t next = 0;
  int i = 0;
  const int n = fmt.size();
  while (i < n) {
    QChar c = fmt[i];
    if (c != u'%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i < n && fmt[i] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    auto readNum = [&](int64_t& v) -> bool {
      if (i < n && fmt[i] == u'*') {
        ++i;
        if (next >= args.size() || args[next].k != VK::Int) FormatError(fmt);
        v = args[next++].i;
        return true;
      }
      if (i >= n || !fmt[i].isDigit()) return false;
      v = 0;
      while (i < n && fmt[i].isDigit()) {
        v = v * 10 + (fmt[i].unicode() - '0');
        if (v > 100000) FormatError(fmt);
        ++i;
      }
      return true;
    };
    int64_t num = -1;
    bool left = false;
    int64_t width = -1, prec = -1;
    int save = i;
    if (readNum(num) && i < n && fmt[i] == u':') {
      next = (size_t)num;
      ++i;
    } else {
      i = save;
    }
    if (i < n && fmt[i] == u'-') {
      left = true;
      ++i;
    }
    readNum(width);
    if (i < n && fmt[i] == u'.') {
      ++i;
      if (!readNum(prec)) prec = 0;
    }
    if (i >= n) FormatError(fmt);
    QChar t = fmt[i++].toLower();
    if (next >= args.size()) FormatError(fmt);
    const Value& a = *const_cast<Value&>(args[next++]).Deref();
    QString s;
    switch (t.unicode()) {
      case 'd':
      case 'u':
        if (a.k != VK::Int) FormatError(fmt);
        // (a conditional of the two would turn a negative %d unsigned)
        s = t == u'u' ? QString::number((qulonglong)a.i) : QString::number((qlonglong)a.i);
        if (prec >= 0) {
          bool neg = s.startsWith(QLatin1Char('-'));
          QString digits = neg ? s.mid(1) : s;
          while (digits.size() < prec) digits.prepend(QLatin1Char('0'));
          s = (neg ? QStringLiteral("-") : QString()) + digits;
        }
        break;
      case 'x':
        if (a.k != VK::Int) FormatError(fmt);
        s = QString::number((qulonglong)a.i, 16).toUpper();
        while (prec >= 0 && s.size() < prec) s.prepend(QLatin1Char('0'));
        break;
      case 'f': case 'e': case 'g': case 'n': case 'm': {
        if (a.k != VK::Int && a.k != VK::Float) FormatError(fmt);
        double d = a.k == VK::Int ? (double)a.i : a.f;
        if (t == u'f') s = QString::number(d, 'f', prec < 0 ? 2 : (int)std::min<int64_t>(prec, 30));
        else if (t == u'n' || t == u'm') s = GroupThousands(QString::number(d, 'f', prec < 0 ? 2 : (int)std::min<int64_t>(prec, 30)));
        else if (t == u'e') {
          s = QString::number(d, 'e', prec < 0 ? 14 : (int)std::max<int64_t>(0, std::min<int64_t>(prec, 30) - 1)).toUpper();
          // three exponent digits as the classic routine writes them
          int e = s.indexOf(QLatin1Char('E'));
          if (e >= 0) {
            QString ex = s.mid(e + 2);
            while (ex.size() < 3) ex.prepend(QLatin1Char('0'));
            s = s.left(e + 2) + ex;
          }
        } else {
          s = QString::number(d, 'g', prec < 0 ? 15 : (int)std::max<int64_t>(1, std::min<int64_t>(prec, 30)));
          s = s.replace(QLatin1String("e+"), QLatin1String("E")).replace(QLatin1String("e-"), QLatin1String("E-"));
        }
        break;
      }
      case 's':
        if (a.k != VK::Str) FormatError(fmt);
        s = a.s;
        if (prec >= 0 && s.size() > prec) s.truncate((int)prec);
        break;
      default: FormatError(fmt);
    }
    if (width > 0 && s.size() < width) {
      QString pad(width - s.size(), QLatin1Char(' '));
      s = left ? s + pad : pad + s;
    }
    out += s;
    if (out.size() > 64 * 1024 * 1024) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
  }
  return out;
}

namespace {

// Dates -------------------------------------------------------------------------------------------

const QDate kEpoch(1899, 12, 30);

double ToDateTime(const QDateTime& dt) {
  double days = (double)kEpoch.daysTo(dt.date());
  double ms = (double)dt.time().msecsSinceStartOfDay();
  return days + ms / 86400000.0;
}
QDateTime FromDateTime(double d) {
  if (!std::isfinite(d) || std::fabs(d) > 3e6) RaiseRt(QStringLiteral("Invalid date/time value"), QStringLiteral("EConvertError"));
  double day = std::floor(d);
  int64_t ms = (int64_t)std::llround((d - day) * 86400000.0);
  if (ms >= 86400000) { day += 1; ms -= 86400000; }
  QDate date = kEpoch.addDays((qint64)day);
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay((int)ms));
}

QString FormatDateTime(const QString& fmt, double d) {
  QDateTime dt = FromDateTime(d);
  QDate date = dt.date();
  QTime time = dt.time();
  QLocale loc = QLocale::c();
  QString out;
  int i = 0;
  bool lastWasHour = false;
  auto count = [&](QChar c) {
    int k = 0;
    while (i + k < fmt.size() && fmt[i + k].toLower() == c) ++k;
    return k;
  };
  while (i < fmt.size()) {
    QChar c = fmt[i].toLower();
    if (fmt[i] == u'\'' || fmt[i] == u'"') {
      QChar q = fmt[i++];
      while (i < fmt.size() && fmt[i] != q) out += fmt[i++];
      ++i;
      continue;
    }
    int k = count(c);
    switch (c.unicode()) {
      case 'y': out += k <= 2 ? QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0')) : QString::number(date.year()); i += k; lastWasHour = false; continue;
      case 'm':
        if (lastWasHour && k <= 2) {
          out += k == 2 ? QString::number(time.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(time.minute());
        } else if (k >= 4) out += loc.monthName(date.month(), QLocale::LongFormat);
        else if (k == 3) out += loc.monthName(date.month(), QLocale::ShortFormat);
        else out += k == 2 ? QString::number(date.month()).rightJustified(2, QLatin1Char('0')) : QString::number(date.month());
        i += k;
        lastWasHour = false;
        continue;
      case 'd':
        if (k >= 4) out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
        else if (k == 3) out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
        else out += k == 2 ? QString::number(date.day()).rightJustified(2, QLatin1Char('0')) : QString::number(date.day());
        i += k;
        lastWasHour = false;
        continue;
      case 'h': out += k >= 2 ? QString::number(time.hour()).rightJustified(2, QLatin1Char('0')) : QString::number(time.hour()); i += k; lastWasHour = true; continue;
      case 'n': out += k >= 2 ? QString::number(time.minute()).rightJustified(2, QLatin1Char('0')) : QString::number(time.minute()); i += k; lastWasHour = false; continue;
      case 's': out += k >= 2 ? QString::number(time.second()).rightJustified(2, QLatin1Char('0')) : QString::number(time.second()); i += k; lastWasHour = false; continue;
      case 'z': out += k >= 3 ? QString::number(time.msec()).rightJustified(3, QLatin1Char('0')) : QString::number(time.msec()); i += k; lastWasHour = false; continue;
      default: out += fmt[i++]; continue;
    }
  }
  return out;
}

std::vector<Value> ArgsOf(const Value& arr) {
  std::vector<Value> r;
  if (ArrayData* d = ArrOf(*const_cast<Value&>(arr).Deref())) r = d->v;
  return r;
}

Value StrArray(const QStringList& l) {
  auto a = std::make_shared<ArrayData>();
  for (const auto& s : l) a->v.push_back(Value::Str(s));
  Value v;
  v.k = VK::Arr;
  v.h = std::move(a);
  return v;
}

}  // namespace

void DeclareRuntime(UnitDecl& u) {
  auto H = [&](const char* header, NativeFn fn) {
    UnitDecl::Item it;
    it.kind = UnitDecl::Item::Header;
    it.name = QString::fromLatin1(header);
    it.fast = std::move(fn);
    u.items.push_back(std::move(it));
  };
  auto S = [&](const char* src) {
    UnitDecl::Item it;
    it.kind = UnitDecl::Item::Source;
    it.name = QString::fromLatin1(src);
    u.items.push_back(std::move(it));
  };
  // Format comes first: the exception classes use it.
  H("function Format(const Fmt: String; const Args: array of const): String", [](CallCtx& c) {
    c.result->SetStr(FormatValues(c.Arg(0).s, ArgsOf(c.Arg(1))));
  });
  S(kExceptionSource);
#define A(i) c.Arg(i)
#define RS(x) c.result->SetStr(x)
#define RI(x) c.result->SetInt(x)
#define RF(x) c.result->SetFlt(x)
#define RB(x) c.result->SetBool(x)
  // conversions
  H("function IntToStr(const i: Integer): String", [](CallCtx& c) { RS(QString::number(A(0).i)); });
  H("function IntToHex(const v: Integer; digits: Integer = 1): String", [](CallCtx& c) {
    QString s = QString::number((qulonglong)A(0).i, 16).toUpper();
    int64_t d = std::min<int64_t>(A(1).i, 64);
    while (s.size() < d) s.prepend(QLatin1Char('0'));
    RS(s);
  });
  H("function StrToInt(const s: String): Integer", [](CallCtx& c) { RI(ToInt(A(0))); });
  H("function StrToIntDef(const s: String; def: Integer): Integer", [](CallCtx& c) {
    bool ok = false;
    int64_t v = A(0).s.trimmed().toLongLong(&ok);
    RI(ok ? v : A(1).i);
  });
  H("function StrToFloat(const s: String): Float", [](CallCtx& c) { RF(ToFlt(A(0))); });
  H("function StrToFloatDef(const s: String; def: Float): Float", [](CallCtx& c) {
    bool ok = false;
    double v = A(0).s.trimmed().toDouble(&ok);
    RF(ok ? v : A(1).f);
  });
  H("function FloatToStr(const f: Float): String", [](CallCtx& c) { RS(FloatToStr(A(0).f)); });
  H("function FloatToStrF(const f: Float; digits: Integer): String", [](CallCtx& c) {
    RS(QString::number(A(0).f, 'f', (int)std::max<int64_t>(0, std::min<int64_t>(A(1).i, 30))));
  });
  H("function BoolToStr(const b: Boolean): String", [](CallCtx& c) { RS(A(0).i ? QStringLiteral("True") : QStringLiteral("False")); });
  H("function StrToBool(const s: String): Boolean", [](CallCtx& c) { RB(ToBool(A(0))); });
  H("function VarToStr(const v: Variant): String", [](CallCtx& c) { RS(ToStr(A(0))); });
  H("function VarIsNull(const v: Variant): Boolean", [](CallCtx& c) { RB(A(0).k == VK::Null); });
  H("function VarIsEmpty(const v: Variant): Boolean", [](CallCtx& c) { RB(A(0).k == VK::Empty); });
  H("function VarTypeName(const v: Variant): String", [](CallCtx& c) { RS(VariantTypeName(A(0))); });
  // strings
  H("function Copy(const s: String; index: Integer; count: Integer = MaxInt): String", [](CallCtx& c) {
    const QString& s = A(0).s;
    int64_t i = A(1).i, n = A(2).i;
    if (i < 1) { n += i - 1; i = 1; }
    if (i > s.size() || n <= 0) { RS(QString()); return; }
    n = std::min<int64_t>(n, s.size() - i + 1);
    RS(s.mid((int)i - 1, (int)n));
  });
  H("function Pos(const sub, s: String; offset: Integer = 1): Integer", [](CallCtx& c) {
    if (A(0).s.isEmpty()) { RI(0); return; }
    int64_t off = std::max<int64_t>(1, A(2).i);
    if (off > A(1).s.size()) { RI(0); return; }
    RI(A(1).s.indexOf(A(0).s, (int)off - 1) + 1);
  });
  H("function PosEx(const sub, s: String; offset: Integer = 1): Integer", [](CallCtx& c) {
    if (A(0).s.isEmpty()) { RI(0); return; }
    int64_t off = std::max<int64_t>(1, A(2).i);
    if (off > A(1).s.size()) { RI(0); return; }
    RI(A(1).s.indexOf(A(0).s, (int)off - 1) + 1);
  });
  H("procedure Insert(const sub: String; var s: String; index: Integer)", [](CallCtx& c) {
    Value& s = A(1);
    int64_t i = std::max<int64_t>(1, std::min<int64_t>(A(2).i, s.s.size() + 1));
    QString r = s.s;
    r.insert((int)i - 1, A(0).s);
    c.ex->CheckStr(r);
    s.SetStr(r);
  });
  H("procedure Delete(var s: String; index, count: Integer)", [](CallCtx& c) {
    Value& s = A(0);
    int64_t i = A(1).i, n = A(2).i;
    if (i < 1 || i > s.s.size() || n <= 0) return;
    QString r = s.s;
    r.remove((int)i - 1, (int)std::min<int64_t>(n, r.size() - i + 1));
    s.SetStr(r);
  });
  H("function Trim(const s: String): String", [](CallCtx& c) { RS(A(0).s.trimmed()); });
  H("function TrimLeft(const s: String): String", [](CallCtx& c) {
    const QString& s = A(0).s;
    int i = 0;
    while (i < s.size() && s[i].unicode() <= 32) ++i;
    RS(s.mid(i));
  });
  H("function TrimRight(const s: String): String", [](CallCtx& c) {
    const QString& s = A(0).s;
    int i = s.size();
    while (i > 0 && s[i - 1].unicode() <= 32) --i;
    RS(s.left(i));
  });
  H("function UpperCase(const s: String): String", [](CallCtx& c) { RS(A(0).s.toUpper()); });
  H("function LowerCase(const s: String): String", [](CallCtx& c) { RS(A(0).s.toLower()); });
  H("function AnsiUpperCase(const s: String): String", [](CallCtx& c) { RS(A(0).s.toUpper()); });
  H("function AnsiLowerCase(const s: String): String", [](CallCtx& c) { RS(A(0).s.toLower()); });
  H("function SameText(const a, b: String): Boolean", [](CallCtx& c) { RB(A(0).s.compare(A(1).s, Qt::CaseInsensitive) == 0); });
  H("function CompareText(const a, b: String): Integer", [](CallCtx& c) {
    int r = A(0).s.compare(A(1).s, Qt::CaseInsensitive);
    RI(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  H("function CompareStr(const a, b: String): Integer", [](CallCtx& c) {
    int r = A(0).s.compare(A(1).s);
    RI(r < 0 ? -1 : r > 0 ? 1 : 0);
  });
  H("function StringReplace(const s, oldPattern, newPattern: String; flags: TReplaceFlags = []): String", [](CallCtx& c) {
    const QString& s = A(0).s;
    const QString& o = A(1).s;
    int64_t fl = A(3).i;
    bool all = fl & 1, icase = fl & 2;
    if (o.isEmpty()) { RS(s); return; }
    Qt::CaseSensitivity cs = icase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (all) {
      QString r = s;
      r.replace(o, A(2).s, cs);
      c.ex->CheckStr(r);
      RS(r);
      return;
    }
    int at = s.indexOf(o, 0, cs);
    RS(at < 0 ? s : s.left(at) + A(2).s + s.mid(at + o.size()));
  });
  H("function StringOfChar(const ch: String; count: Integer): String", [](CallCtx& c) {
    int64_t n = A(1).i;
    if (n <= 0 || A(0).s.isEmpty()) { RS(QString()); return; }
    if (n > c.ex->limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
    RS(QString((int)n, A(0).s[0]));
  });
  H("function DupeString(const s: String; count: Integer): String", [](CallCtx& c) {
    int64_t n = A(1).i;
    if (n <= 0) { RS(QString()); return; }
    if (n * A(0).s.size() > c.ex->limits.maxStringLength) throw ScriptAbort{QStringLiteral("String length limit exceeded")};
    RS(A(0).s.repeated((int)n));
  });
  H("function ReverseString(const s: String): String", [](CallCtx& c) {
    QString r = A(0).s;
    std::reverse(r.begin(), r.end());
    RS(r);
  });
  H("function QuotedStr(const s: String): String", [](CallCtx& c) {
    QString r = A(0).s;
    r.replace(QLatin1String("'"), QLatin1String("''"));
    RS(QLatin1Char('\'') + r + QLatin1Char('\''));
  });
  H("function StrBeginsWith(const s, prefix: String): Boolean", [](CallCtx& c) { RB(A(0).s.startsWith(A(1).s)); });
  H("function StrEndsWith(const s, suffix: String): Boolean", [](CallCtx& c) { RB(A(0).s.endsWith(A(1).s)); });
  H("function StartsText(const prefix, s: String): Boolean", [](CallCtx& c) { RB(A(1).s.startsWith(A(0).s, Qt::CaseInsensitive)); });
  H("function StrContains(const s, sub: String): Boolean", [](CallCtx& c) { RB(A(0).s.contains(A(1).s)); });
  H("function LeftStr(const s: String; count: Integer): String", [](CallCtx& c) { RS(A(0).s.left((int)std::max<int64_t>(0, std::min<int64_t>(A(1).i, A(0).s.size())))); });
  H("function RightStr(const s: String; count: Integer): String", [](CallCtx& c) { RS(A(0).s.right((int)std::max<int64_t>(0, std::min<int64_t>(A(1).i, A(0).s.size())))); });
  H("function StrSplit(const s, delimiter: String): array of String", [](CallCtx& c) {
    if (A(1).s.isEmpty()) { *c.result = StrArray({A(0).s}); return; }
    *c.result = StrArray(A(0).s.split(A(1).s));
  });
  H("function StrJoin(const parts: array of String; const delimiter: String): String", [](CallCtx& c) {
    QStringList l;
    if (ArrayData* d = ArrOf(A(0)))
      for (auto& v : d->v) l << v.s;
    QString r = l.join(A(1).s);
    c.ex->CheckStr(r);
    RS(r);
  });
  // math
  H("function Abs(const v: Float): Float", [](CallCtx& c) { RF(std::fabs(A(0).f)); });
  H("function Abs(const v: Integer): Integer", [](CallCtx& c) { RI(A(0).i < 0 ? (int64_t)(0 - (uint64_t)A(0).i) : A(0).i); });
  H("function Sqr(const v: Float): Float", [](CallCtx& c) { RF(A(0).f * A(0).f); });
  H("function Sqrt(const v: Float): Float", [](CallCtx& c) { RF(std::sqrt(A(0).f)); });
  H("function Sin(const v: Float): Float", [](CallCtx& c) { RF(std::sin(A(0).f)); });
  H("function Cos(const v: Float): Float", [](CallCtx& c) { RF(std::cos(A(0).f)); });
  H("function Tan(const v: Float): Float", [](CallCtx& c) { RF(std::tan(A(0).f)); });
  H("function ArcTan(const v: Float): Float", [](CallCtx& c) { RF(std::atan(A(0).f)); });
  H("function ArcTan2(const y, x: Float): Float", [](CallCtx& c) { RF(std::atan2(A(0).f, A(1).f)); });
  H("function Exp(const v: Float): Float", [](CallCtx& c) { RF(std::exp(A(0).f)); });
  H("function Ln(const v: Float): Float", [](CallCtx& c) { RF(std::log(A(0).f)); });
  H("function Log10(const v: Float): Float", [](CallCtx& c) { RF(std::log10(A(0).f)); });
  H("function Log2(const v: Float): Float", [](CallCtx& c) { RF(std::log2(A(0).f)); });
  H("function Power(const base, exponent: Float): Float", [](CallCtx& c) { RF(std::pow(A(0).f, A(1).f)); });
  H("function IntPower(const base: Float; exponent: Integer): Float", [](CallCtx& c) { RF(std::pow(A(0).f, (double)A(1).i)); });
  auto toIntChecked = [](double d) -> int64_t {
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) RaiseRt(QStringLiteral("Invalid floating point to integer conversion"), QStringLiteral("EConvertError"));
    return (int64_t)d;
  };
  H("function Round(const v: Float): Integer", [toIntChecked](CallCtx& c) { RI(toIntChecked(std::nearbyint(A(0).f))); });
  H("function Trunc(const v: Float): Integer", [toIntChecked](CallCtx& c) { RI(toIntChecked(std::trunc(A(0).f))); });
  H("function Floor(const v: Float): Integer", [toIntChecked](CallCtx& c) { RI(toIntChecked(std::floor(A(0).f))); });
  H("function Ceil(const v: Float): Integer", [toIntChecked](CallCtx& c) { RI(toIntChecked(std::ceil(A(0).f))); });
  H("function Frac(const v: Float): Float", [](CallCtx& c) { RF(A(0).f - std::trunc(A(0).f)); });
  H("function Int(const v: Float): Float", [](CallCtx& c) { RF(std::trunc(A(0).f)); });
  H("function Min(const a, b: Float): Float", [](CallCtx& c) { RF(std::min(A(0).f, A(1).f)); });
  H("function Max(const a, b: Float): Float", [](CallCtx& c) { RF(std::max(A(0).f, A(1).f)); });
  H("function Min(const a, b: Integer): Integer", [](CallCtx& c) { RI(std::min(A(0).i, A(1).i)); });
  H("function Max(const a, b: Integer): Integer", [](CallCtx& c) { RI(std::max(A(0).i, A(1).i)); });
  H("function Sign(const v: Float): Integer", [](CallCtx& c) { RI(A(0).f > 0 ? 1 : A(0).f < 0 ? -1 : 0); });
  H("function Odd(const v: Integer): Boolean", [](CallCtx& c) { RB((A(0).i & 1) != 0); });
  H("function IsNaN(const v: Float): Boolean", [](CallCtx& c) { RB(std::isnan(A(0).f)); });
  H("function Random: Float", [](CallCtx& c) { RF(QRandomGenerator::global()->generateDouble()); });
  H("function RandomInt(const range: Integer): Integer", [](CallCtx& c) {
    int64_t r = A(0).i;
    RI(r <= 0 ? 0 : (int64_t)QRandomGenerator::global()->bounded((quint64)r));
  });
  H("procedure Randomize", [](CallCtx&) {});
  // dates
  H("function Now: TDateTime", [](CallCtx& c) { RF(ToDateTime(QDateTime::currentDateTime())); });
  H("function UTCDateTime: TDateTime", [](CallCtx& c) { RF(ToDateTime(QDateTime::currentDateTimeUtc())); });
  H("function Date: TDateTime", [](CallCtx& c) { RF(std::floor(ToDateTime(QDateTime::currentDateTime()))); });
  H("function Time: TDateTime", [](CallCtx& c) { double d = ToDateTime(QDateTime::currentDateTime()); RF(d - std::floor(d)); });
  H("function EncodeDate(y, m, d: Integer): TDateTime", [](CallCtx& c) {
    QDate d((int)std::clamp<int64_t>(A(0).i, -9999, 9999), (int)std::clamp<int64_t>(A(1).i, 0, 13), (int)std::clamp<int64_t>(A(2).i, 0, 32));
    if (!d.isValid()) RaiseRt(QStringLiteral("Invalid argument to date encode"), QStringLiteral("EConvertError"));
    RF((double)kEpoch.daysTo(d));
  });
  H("function EncodeTime(h, n, s, ms: Integer): TDateTime", [](CallCtx& c) {
    QTime t((int)std::clamp<int64_t>(A(0).i, -1, 25), (int)std::clamp<int64_t>(A(1).i, -1, 61), (int)std::clamp<int64_t>(A(2).i, -1, 61), (int)std::clamp<int64_t>(A(3).i, -1, 1000));
    if (!t.isValid()) RaiseRt(QStringLiteral("Invalid argument to time encode"), QStringLiteral("EConvertError"));
    RF(t.msecsSinceStartOfDay() / 86400000.0);
  });
  H("procedure DecodeDate(const dt: TDateTime; var y, m, d: Integer)", [](CallCtx& c) {
    QDate d = FromDateTime(A(0).f).date();
    A(1).SetInt(d.year());
    A(2).SetInt(d.month());
    A(3).SetInt(d.day());
  });
  H("procedure DecodeTime(const dt: TDateTime; var h, n, s, ms: Integer)", [](CallCtx& c) {
    QTime t = FromDateTime(A(0).f).time();
    A(1).SetInt(t.hour());
    A(2).SetInt(t.minute());
    A(3).SetInt(t.second());
    A(4).SetInt(t.msec());
  });
  H("function FormatDateTime(const fmt: String; const dt: TDateTime): String", [](CallCtx& c) { RS(FormatDateTime(A(0).s, A(1).f)); });
  H("function DateToStr(const dt: TDateTime): String", [](CallCtx& c) { RS(FormatDateTime(QStringLiteral("yyyy-mm-dd"), A(0).f)); });
  H("function TimeToStr(const dt: TDateTime): String", [](CallCtx& c) { RS(FormatDateTime(QStringLiteral("hh:nn:ss"), A(0).f)); });
  H("function DateTimeToStr(const dt: TDateTime): String", [](CallCtx& c) { RS(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), A(0).f)); });
  H("function DateToISO8601(const dt: TDateTime): String", [](CallCtx& c) { RS(FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss.zzz"), A(0).f)); });
  H("function YearOf(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).date().year()); });
  H("function MonthOf(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).date().month()); });
  H("function DayOf(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).date().day()); });
  H("function HourOf(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).time().hour()); });
  H("function MinuteOf(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).time().minute()); });
  H("function SecondOf(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).time().second()); });
  H("function DayOfWeek(const dt: TDateTime): Integer", [](CallCtx& c) { RI(FromDateTime(A(0).f).date().dayOfWeek() % 7 + 1); });
  H("function IncDay(const dt: TDateTime; days: Integer = 1): TDateTime", [](CallCtx& c) { RF(A(0).f + (double)A(1).i); });
  H("function IncMonth(const dt: TDateTime; months: Integer = 1): TDateTime", [](CallCtx& c) {
    QDateTime d = FromDateTime(A(0).f);
    RF(ToDateTime(QDateTime(d.date().addMonths((int)std::clamp<int64_t>(A(1).i, -120000, 120000)), d.time())));
  });
  H("function DaysBetween(const a, b: TDateTime): Integer", [](CallCtx& c) { RI((int64_t)std::trunc(std::fabs(A(0).f - A(1).f))); });
  // misc
  H("procedure Assert(const condition: Boolean; const msg: String = '')", [](CallCtx& c) {
    if (!A(0).i) throw TXqvScriptError(A(1).s.isEmpty() ? QStringLiteral("Assertion failed") : QStringLiteral("Assertion failed: ") + A(1).s, QStringLiteral("EAssertionFailed"));
  });
  H("function JSONStringify(const v: Variant): String", [](CallCtx& c) { RS(JsonStringify(A(0), nullptr)); });
  H("function JSONParse(const s: String): Variant", [](CallCtx& c) { *c.result = JsonParse(A(0).s, c.ex); });
#undef A
#undef RS
#undef RI
#undef RF
#undef RB
  // the JSON helper: JSON.Stringify and JSON.Parse
  UnitDecl::Item it;
  it.kind = UnitDecl::Item::Class;
  auto cd = std::make_unique<ClassDecl>();
  cd->name = QStringLiteral("JSON");
  cd->ancestor = QStringLiteral("TObject");
  ClassDecl::Member m;
  m.kind = ClassDecl::Member::Method;
  m.name = QStringLiteral("Stringify");
  m.params = {TXqvScriptParam{QStringLiteral("v"), QStringLiteral("Variant"), TXqvScriptParam::pmConst, false, {}}};
  m.result = QStringLiteral("String");
  m.attrs = TXqvScriptClassDecl::maClassMethod;
  m.fast = [](CallCtx& c) { c.result->SetStr(JsonStringify(c.Arg(0), nullptr)); };
  cd->members.push_back(m);
  m.name = QStringLiteral("Parse");
  m.params = {TXqvScriptParam{QStringLiteral("s"), QStringLiteral("String"), TXqvScriptParam::pmConst, false, {}}};
  m.result = QStringLiteral("Variant");
  m.fast = [](CallCtx& c) { *c.result = JsonParse(c.Arg(0).s, c.ex); };
  cd->members.push_back(m);
  it.cls = cd.get();
  it.name = cd->name;
  u.classes.push_back(std::move(cd));
  u.items.push_back(std::move(it));
}

}  // namespace xqvs

QString XqvScriptFormat(const QString& aFormat, const QVariantList& aArgs) {
  std::vector<xqvs::Value> v;
  for (const auto& a : aArgs) v.push_back(xqvs::FromVariant(a, nullptr, nullptr));
  return xqvs::FormatValues(aFormat, v);
}
