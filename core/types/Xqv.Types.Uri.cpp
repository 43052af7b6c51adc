/*
 * Splits URLs into scheme, user, host, port, path, parameters and fragment, joins them again, and
 * picks the class that handles a given scheme. Parse fills the fields in percent-encoded form, and
 * ToString and Query join them without encoding again, so callers who want plain text have to
 * decode. GetClassForUrl parses the text with a temporary object and asks the classes in
 * XqvUriClasses in turn, with TXqvUriInternet taking what no other class claims. The
 * ToString_XqvV7 methods write the same links as comma-separated text.
 */
#include "Xqv.Types.Uri.h"

#include <QUrl>

#include "Xqv.SysUtils.h"

namespace {

bool IsSchemeChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '+' || u == '-' ||
         u == '.';
}

// Backslashes count as slashes, so a link typed with them parses like one with forward slashes.
bool IsSlash(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Schemes written with ":" instead of "://" and whose path has no leading slash. The comparison is
// exact, so s must be in lower case, as Parse stores it.
bool IsOpaqueScheme(const QString& s) {
  return s == QLatin1String("mailto") || s == QLatin1String("news") || s == QLatin1String("tel") ||
         s == QLatin1String("urn");
}

// The answer -1 means that the scheme has no known port; Parse stores it as it is and ToString
// leaves it out.
int DefaultPort(const QString& aScheme) {
  if (aScheme == QLatin1String("http")) return 80;
  if (aScheme == QLatin1String("https")) return 443;
  return -1;
}

// Compares with letters a to z folded, nothing else.
bool SameAsciiNoCase(const QString& a, const QString& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x >= 'A' && x <= 'Z') x = static_cast<char16_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Tells which printable ASCII bytes Encode must escape in a given place. "%" is in A and B but not
// in Path or Fragment, so escapes already present in a path or fragment survive, while in the
// other two "%" becomes "%25". B is A plus the characters that separate parameters, hence the
// fall-through.
bool InSet(unsigned char b, TXqvUri::EncodeSet aSet) {
  switch (aSet) {
    case TXqvUri::EncodeSet::Fragment:
      return false;
    case TXqvUri::EncodeSet::Path:
      return b == '"' || b == '#' || b == '/' || b == '<' || b == '>' || b == '?' || b == '\\' || b == '^' ||
             b == '`' || b == '{' || b == '|' || b == '}';
    case TXqvUri::EncodeSet::B:
      if (b == '&' || b == ':' || b == ';' || b == '=' || b == '?' || b == '{' || b == '}') return true;
      [[fallthrough]];
    case TXqvUri::EncodeSet::A:
      return b == '"' || b == '#' || b == '\'' || b == '<' || b == '>' || b == '%';
  }
  return false;
}

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// One well-formed escape is enough for the whole text to count as already encoded. "a%20b" passes;
// "100%" does not, as two hex digits must follow the sign.
bool HasValidEscape(const QString& s) {
  for (qsizetype i = 0; i + 2 < s.size(); ++i)
    if (s[i] == QLatin1Char('%') && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) return true;
  return false;
}

// IDNA form of one host label (transitional processing: "ß" becomes "ss").
QString IdnLabel(const QString& aLabel) {
  bool ascii = true;
  for (QChar c : aLabel)
    if (c.unicode() > 127) ascii = false;
  // ASCII labels skip the conversion, so names that IDNA rules might refuse, for example with an
  // underscore, stay as they are.
  if (ascii) return aLabel;
  const QByteArray ace = QUrl::toAce(aLabel, QUrl::AceTransitionalProcessing);
  if (ace.isEmpty()) return aLabel;  // cannot be converted: keep it as written
  return QString::fromLatin1(ace).toLower();
}

QString IdnHost(const QString& aHost) {
  // A bracketed IPv6 address has no labels to convert.
  if (aHost.startsWith(QLatin1Char('['))) return aHost.toLower();
  // Each label is converted by itself, so one that cannot be converted does not affect the others.
  // "Straße.DE" becomes "strasse.de".
  QStringList labels = aHost.toLower().split(QLatin1Char('.'));
  for (QString& l : labels) l = IdnLabel(l);
  return labels.join(QLatin1Char('.'));
}

}  // namespace

// Works on UTF-8 bytes, not characters: "é" is the bytes C3 A9 and becomes "%C3%A9".
QString TXqvUri::Encode(const QString& aText, EncodeSet aSet) {
  static const char hex[] = "0123456789ABCDEF";
  const QByteArray utf8 = aText.toUtf8();
  QString out;
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const unsigned char b = static_cast<unsigned char>(ch);
    // Control characters, the space, DEL and all bytes of non-ASCII characters are escaped
    // whatever the set.
    if (b < 0x21 || b > 0x7E || InSet(b, aSet)) {
      out += QLatin1Char('%');
      out += QLatin1Char(hex[b >> 4]);
      out += QLatin1Char(hex[b & 15]);
    } else {
      out += QLatin1Char(static_cast<char>(b));
    }
  }
  return out;
}

// Raises EConvertError on a malformed escape, naming up to three characters and their zero-based
// position. Bytes are collected first and decoded together at the end, because one character may
// be spread over several escapes.
QString TXqvUri::DecodeStrict(const QString& aText) {
  QByteArray bytes;
  bytes.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar c = aText[i];
    if (c == QLatin1Char('%')) {
      // A doubled sign stands for one "%". This test comes before the hex test, so "%%41" gives
      // "%41" and not "%A".
      if (i + 1 < aText.size() && aText[i + 1] == QLatin1Char('%')) {
        bytes += '%';
        ++i;
        continue;
      }
      if (i + 2 < aText.size() && HexValue(aText[i + 1]) >= 0 && HexValue(aText[i + 2]) >= 0) {
        bytes += static_cast<char>(HexValue(aText[i + 1]) * 16 + HexValue(aText[i + 2]));
        i += 2;
        continue;
      }
      throw EConvertError(QStringLiteral("Invalid URL encoded character (%s) at position %d"),
                          {aText.mid(i, 3), static_cast<int>(i)});
    }
    if (c == QLatin1Char('+')) {
      bytes += ' ';
      continue;
    }
    bytes += QString(c).toUtf8();
  }
  return QString::fromUtf8(bytes);
}

// Differs from DecodeStrict in three ways: a malformed escape stays as written, "+" is not turned
// into a space, and "%%" has no special meaning, so "%%41" gives "%A".
QString TXqvUri::DecodeLenient(const QString& aText) {
  QByteArray bytes;
  bytes.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    const QChar c = aText[i];
    if (c == QLatin1Char('%') && i + 2 < aText.size() && HexValue(aText[i + 1]) >= 0 &&
        HexValue(aText[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(aText[i + 1]) * 16 + HexValue(aText[i + 2]));
      i += 2;
      continue;
    }
    bytes += QString(c).toUtf8();
  }
  return QString::fromUtf8(bytes);
}

void TXqvUri::Clear() {
  FScheme.clear();
  FUserName.clear();
  FPassword.clear();
  FHost.clear();
  // Zero means no port was given; ToString omits it just like -1.
  FPort = 0;
  FPath.clear();
  FParams.clear();
  FFragment.clear();
}

// Works on local variables and assigns the fields at the very end, so a false answer leaves the
// object's former contents untouched.
bool TXqvUri::Parse(const QString& aValue) {
  auto isTrim = [](QChar c) {
    return c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') || c == QLatin1Char('\r') ||
           c == QLatin1Char(' ');
  };
  qsizetype b = 0, e = aValue.size();
  while (b < e && isTrim(aValue[b])) ++b;
  while (e > b && isTrim(aValue[e - 1])) --e;
  const QString text = aValue.mid(b, e - b);
  if (text.size() < 2) return false;
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  // A scheme is required: text without a colon, or with the colon in front, is refused.
  if (colon <= 0) return false;
  for (qsizetype i = 0; i < colon; ++i)
    if (!IsSchemeChar(text[i])) return false;
  const QString scheme = text.left(colon).toLower();
  qsizetype pos = colon + 1;
  int slashes = 0;
  while (pos + slashes < text.size() && IsSlash(text[pos + slashes])) ++slashes;

  QString user, password, host, path, fragment;
  QList<QPair<QString, QString>> params;
  int port = -1;
  qsizetype rest;  // where the path starts
  // mailto has no slashes, yet its address has the shape user@host, so it goes through the same
  // splitting. A path like "C:\x" gets scheme "c" and one slash, and is refused below.
  if (slashes >= 2 || scheme == QLatin1String("mailto")) {
    qsizetype a = pos;
    if (slashes >= 2) a += 2;
    qsizetype aEnd = a;
    while (aEnd < text.size()) {
      const QChar c = text[aEnd];
      if (IsSlash(c) || c == QLatin1Char('?') || c == QLatin1Char('#')) break;
      ++aEnd;
    }
    QString authority = text.mid(a, aEnd - a);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
      QString userInfo = authority.left(at);
      authority = authority.mid(at + 1);
      const qsizetype uc = userInfo.indexOf(QLatin1Char(':'));
      QString u = uc >= 0 ? userInfo.left(uc) : userInfo;
      QString p = uc >= 0 ? userInfo.mid(uc + 1) : QString();
      // Set A does not cover "@", so it is escaped separately; left as it is, it could be taken
      // for the separator.
      user = Encode(u, EncodeSet::A).replace(QLatin1String("@"), QLatin1String("%40"));
      password = Encode(p, EncodeSet::A).replace(QLatin1String("@"), QLatin1String("%40"));
    }
    // Host and port; a ":" inside square brackets belongs to the host.
    qsizetype portColon = -1;
    // For "[::1]:8080" the first colon outside the brackets is at position 5, which gives host
    // "[::1]" and port 8080.
    int depth = 0;
    for (qsizetype i = 0; i < authority.size(); ++i) {
      if (authority[i] == QLatin1Char('[')) ++depth;
      else if (authority[i] == QLatin1Char(']')) depth = qMax(0, depth - 1);
      else if (authority[i] == QLatin1Char(':') && depth == 0) {
        portColon = i;
        break;
      }
    }
    host = portColon >= 0 ? authority.left(portColon) : authority;
    if (portColon >= 0) {
      const QString portText = authority.mid(portColon + 1);
      bool ok = !portText.isEmpty();
      for (QChar c : portText)
        if (c.unicode() < '0' || c.unicode() > '9') ok = false;
      // A colon with nothing after it is refused as well. At most nine digits are let through, so
      // toInt cannot overflow.
      if (!ok || portText.size() > 9) return false;
      port = portText.toInt();
    } else {
      port = DefaultPort(scheme);
    }
    host = IdnHost(host);
    // An empty host is accepted after three or more slashes, as in file URLs, but not after
    // exactly two.
    if (slashes == 2 && host.isEmpty()) return false;
    rest = aEnd;
  } else if (IsOpaqueScheme(scheme)) {
    rest = pos;
  } else {
    return false;
  }

  // Path up to "?" or "#".
  qsizetype pEnd = rest;
  while (pEnd < text.size() && text[pEnd] != QLatin1Char('?') && text[pEnd] != QLatin1Char('#')) ++pEnd;
  QString rawPath = text.mid(rest, pEnd - rest);
  rawPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rawPath.startsWith(QLatin1Char('/'))) rawPath.remove(0, 1);
  QStringList segments = rawPath.split(QLatin1Char('/'));
  for (QString& s : segments) s = Encode(s, EncodeSet::Path);
  path = QLatin1Char('/') + segments.join(QLatin1Char('/'));
  // For these schemes the slash added by the join is removed again, so "urn:a:b" keeps the path
  // "a:b".
  if (IsOpaqueScheme(scheme) && path.startsWith(QLatin1Char('/'))) path.remove(0, 1);

  qsizetype q = pEnd;
  if (q < text.size() && text[q] == QLatin1Char('?')) {
    qsizetype qEnd = text.indexOf(QLatin1Char('#'), q + 1);
    if (qEnd < 0) qEnd = text.size();
    const QString query = text.mid(q + 1, qEnd - q - 1);
    // Outside http and https a ";" separates parameters too; for those two it stays part of the
    // name or value.
    const bool httpLike = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    QStringList pieces;
    QString cur;
    for (QChar c : query) {
      if (c == QLatin1Char('&') || (!httpLike && c == QLatin1Char(';'))) {
        pieces << cur;
        cur.clear();
      } else {
        cur += c;
      }
    }
    // The last piece has no separator after it. Empty pieces are kept, so "a&&b" gives three
    // parameters, the middle one with an empty name.
    pieces << cur;
    for (const QString& piece : pieces) {
      // Splits at the first "=", so "a=b=c" has the value "b=c". A piece that starts with "=" is
      // taken as a name without a value.
      const qsizetype eq = piece.indexOf(QLatin1Char('='));
      QString name = eq > 0 ? piece.left(eq) : piece;
      QString value = eq > 0 ? piece.mid(eq + 1) : QString();
      // Set A escapes "%", so text that already contains escapes must be left alone, or "%20"
      // would become "%2520".
      if (!HasValidEscape(name)) name = Encode(name, EncodeSet::A);
      if (!HasValidEscape(value)) value = Encode(value, EncodeSet::A);
      params.append({name, value});
    }
    q = qEnd;
  }
  if (q < text.size() && text[q] == QLatin1Char('#')) fragment = Encode(text.mid(q + 1), EncodeSet::Fragment);

  FScheme = scheme;
  FUserName = user;
  FPassword = password;
  FHost = host;
  FPort = port;
  FPath = path;
  FParams = params;
  FFragment = fragment;
  return true;
}

// A parameter with an empty value is written without "=", so "a=" read by Parse comes back as "a".
QString TXqvUri::Query() const {
  QStringList parts;
  for (const auto& p : FParams) parts << (p.second.isEmpty() ? p.first : p.first + QLatin1Char('=') + p.second);
  return parts.join(QLatin1Char('&'));
}

// The path is appended as it stands, so it must bring its own leading slash where one is wanted. A
// password without a user name is not written.
QString TXqvUri::ToString() const {
  QString out;
  if (!FScheme.isEmpty()) out = FScheme + (IsOpaqueScheme(FScheme) ? QStringLiteral(":") : QStringLiteral("://"));
  if (!FUserName.isEmpty()) {
    out += FUserName;
    if (!FPassword.isEmpty()) out += QLatin1Char(':') + FPassword;
    out += QLatin1Char('@');
  }
  out += FHost;
  if (FPort != 0 && FPort != -1 && FPort != DefaultPort(FScheme)) out += QLatin1Char(':') + QString::number(FPort);
  out += FPath;
  if (!FParams.isEmpty()) out += QLatin1Char('?') + Query();
  if (!FFragment.isEmpty()) out += QLatin1Char('#') + FFragment;
  return out;
}

// The name is encoded before comparing, because the stored names are encoded. The first match
// wins, ASCII case is ignored, and the value is returned in its stored form without decoding.
QString TXqvUri::GetParam(const QString& aName, const QString& aDefault) const {
  const QString key = Encode(aName, EncodeSet::A);
  for (const auto& p : FParams)
    if (SameAsciiNoCase(p.first, key)) return p.second;
  return aDefault;
}

// Changes the first match in place, which keeps the order of the parameters; a name that is not
// found is added at the end.
void TXqvUri::SetParam(const QString& aName, const QString& aValue) {
  const QString key = Encode(aName, EncodeSet::A);
  for (auto& p : FParams) {
    if (SameAsciiNoCase(p.first, key)) {
      p.second = Encode(aValue, EncodeSet::A);
      return;
    }
  }
  FParams.append({Encode(aName, EncodeSet::B), Encode(aValue, EncodeSet::B)});
}

// Answers -1 for a missing, non-numeric or overflowing value, so a stored -1 cannot be told apart
// from these.
int TXqvUri::GetIntParam(const QString& aName) const {
  bool ok = false;
  const int v = GetParam(aName, QStringLiteral("-1")).toInt(&ok);
  return ok ? v : -1;
}

// --- scheme tests ---------------------------------------------------------

namespace {
bool SchemeIs(const QString& aScheme, const char* aWanted) {
  QString s = aScheme;
  auto strip = [](QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char(':') || c == QLatin1Char('/') || c == QLatin1Char('\\');
  };
  while (!s.isEmpty() && strip(s.front())) s.remove(0, 1);
  while (!s.isEmpty() && strip(s.back())) s.chop(1);
  return SameAsciiNoCase(s, QLatin1String(aWanted));
}
// One instance per class; its address in ClassInfo lets a caller create the object without naming
// the type.
template <class T>
std::unique_ptr<TXqvUri> Make() {
  return std::make_unique<T>();
}
}  // namespace

bool TXqvUriTopic::HandlesScheme(const QString& s) { return SchemeIs(s, "xqv-topic"); }
bool TXqvUriNavigation::HandlesScheme(const QString& s) { return SchemeIs(s, "xqv-nav"); }
bool TXqvUriEMail::HandlesScheme(const QString& s) { return SchemeIs(s, "mailto"); }
bool TXqvUriFile::HandlesScheme(const QString& s) { return SchemeIs(s, "file"); }
bool TXqvUriCounter::HandlesScheme(const QString& s) { return SchemeIs(s, "xqv-counter"); }
bool TXqvUriInternet::HandlesScheme(const QString& s) {
  // Asks every other listed class and accepts what they all refuse. Skipping its own entry is
  // essential, as calling it would recurse without end.
  for (TXqvUriClass c : XqvUriClasses())
    if (c != &TXqvUriInternet::ClassInfo && c->HandlesScheme(s)) return false;
  return true;
}

// Each ClassInfo pairs a class name with its scheme test and its factory. Classes are told apart
// by the address of this object.
const TXqvUriClassInfo TXqvUri::ClassInfo = {"TXqvUri", &TXqvUri::HandlesScheme, &Make<TXqvUri>};
const TXqvUriClassInfo TXqvUriTopic::ClassInfo = {"TXqvUriTopic", &TXqvUriTopic::HandlesScheme, &Make<TXqvUriTopic>};
const TXqvUriClassInfo TXqvUriNavigation::ClassInfo = {"TXqvUriNavigation", &TXqvUriNavigation::HandlesScheme,
                                                       &Make<TXqvUriNavigation>};
const TXqvUriClassInfo TXqvUriInternet::ClassInfo = {"TXqvUriInternet", &TXqvUriInternet::HandlesScheme,
                                                     &Make<TXqvUriInternet>};
const TXqvUriClassInfo TXqvUriEMail::ClassInfo = {"TXqvUriEMail", &TXqvUriEMail::HandlesScheme, &Make<TXqvUriEMail>};
const TXqvUriClassInfo TXqvUriFile::ClassInfo = {"TXqvUriFile", &TXqvUriFile::HandlesScheme, &Make<TXqvUriFile>};
const TXqvUriClassInfo TXqvUriCounter::ClassInfo = {"TXqvUriCounter", &TXqvUriCounter::HandlesScheme,
                                                    &Make<TXqvUriCounter>};

// TXqvUriInternet answers by way of this list, so a class added here automatically takes its
// scheme away from TXqvUriInternet.
const QList<TXqvUriClass>& XqvUriClasses() {
  static const QList<TXqvUriClass> classes = {&TXqvUriTopic::ClassInfo,  &TXqvUriNavigation::ClassInfo,
                                              &TXqvUriInternet::ClassInfo, &TXqvUriEMail::ClassInfo,
                                              &TXqvUriFile::ClassInfo,   &TXqvUriCounter::ClassInfo};
  return classes;
}

TXqvUriClass TXqvUri::GetClassForUrl(const QString& aUrl) {
  TXqvUri probe;
  if (!probe.Parse(aUrl) || probe.Scheme().isEmpty()) return nullptr;
  for (TXqvUriClass c : XqvUriClasses()) {
    if (c == &TXqvUriInternet::ClassInfo) continue;
    if (c->HandlesScheme(probe.Scheme())) return c;
  }
  return &TXqvUriInternet::ClassInfo;
}

// --- properties and legacy forms --------------------------------------------

QString TXqvUriTopic::ToString_XqvV7() const {
  return Format(QStringLiteral("%s,%s,%s"), {QStringLiteral("topiclink"), TopicId(), Anchor()});
}

namespace {
// Indexed by the enum value, so the words must stay in the order of TXqvUriNavigationTarget.
const char* const kNavWords[] = {"default", "first", "last", "parent", "previous", "previous-sibling", "next",
                                 "next-sibling"};
}

QString TXqvUriNavigation::TargetWord(TXqvUriNavigationTarget aValue) {
  return QLatin1String(kNavWords[aValue]);
}

// The target word is kept in the host part of the URL. The search starts at navFirst, since
// "default" and unknown words both end in navDefault.
TXqvUriNavigationTarget TXqvUriNavigation::Target() const {
  for (int t = navFirst; t <= navNextSibbling; ++t)
    if (SameAsciiNoCase(Host(), QLatin1String(kNavWords[t]))) return static_cast<TXqvUriNavigationTarget>(t);
  return navDefault;
}

void TXqvUriNavigation::SetTarget(TXqvUriNavigationTarget aValue) { SetHost(TargetWord(aValue)); }

QString TXqvUriNavigation::ToString_XqvV7() const {
  QString word, sibling;
  // The sibling targets are split over two fields: "next-sibling" gives "navigation,next,sibling",
  // while plain "next" leaves the third field empty.
  switch (Target()) {
    case navPreviousSibbling:
      word = QStringLiteral("previous");
      sibling = QStringLiteral("sibling");
      break;
    case navNextSibbling:
      word = QStringLiteral("next");
      sibling = QStringLiteral("sibling");
      break;
    default:
      word = TargetWord(Target());
  }
  return Format(QStringLiteral("%s,%s,%s"), {QStringLiteral("navigation"), word, sibling});
}

QString TXqvUriInternet::ToString_XqvV7() const {
  return Format(QStringLiteral("%s,%s,%s"), {QStringLiteral("urltopic"), ToString(), Target()});
}

// The comparison is case-sensitive and relies on Parse having put the scheme in lower case.
bool TXqvUriInternet::IsLinkHttpOrHttps() const {
  return Scheme() == QLatin1String("http") || Scheme() == QLatin1String("https");
}

bool TXqvUriInternet::IsLinkFtpOrFtps() const {
  return Scheme() == QLatin1String("ftp") || Scheme() == QLatin1String("ftps");
}

QString TXqvUriEMail::Email() const {
  QString s = UserName() + QLatin1Char('@') + Host();
  if (Port() != 0 && Port() != -1) s += QLatin1Char(':') + QString::number(Port());
  return s;
}

// Splits at the last "@"; text without one goes entirely into the host.
void TXqvUriEMail::SetEmail(const QString& aValue) {
  const qsizetype at = aValue.lastIndexOf(QLatin1Char('@'));
  SetUserName(at >= 0 ? aValue.left(at) : QString());
  SetHost(at >= 0 ? aValue.mid(at + 1) : aValue);
  // Clears a port left from an earlier address, which Email() would otherwise append.
  SetPort(0);
}

// Carries just the address and the subject; further parameters of the link are not written.
QString TXqvUriEMail::ToString_XqvV7() const {
  return Format(QStringLiteral("%s,mailto:%s,%s"), {QStringLiteral("urltopic"), Email(), Subject()});
}

// Accepts "true" in any case or any non-zero integer; other text counts as false.
bool TXqvUriFile::IsRelative() const {
  const QString v = GetParam(QStringLiteral("$xqv-isrelative$"));
  if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  bool ok = false;
  const int n = v.toInt(&ok);
  return ok && n != 0;
}

// The third field is "relative" or empty, but its comma is written either way.
QString TXqvUriFile::ToString_XqvV7() const {
  return Format(QStringLiteral("%s,%s,%s"),
                {QStringLiteral("filelink"), Path(), IsRelative() ? QStringLiteral("relative") : QString()});
}

QString TXqvUriCounter::ToString_XqvV7() const {
  return Format(QStringLiteral("%s,%s"), {QStringLiteral("counterlink"), CounterId()});
}
