/*
 * Applies shared text rules and fills the program-wide string values. Two function-level statics
 * outside the class hold the localization hook and those values, so both can be reached without
 * the service object. The hook must be set, and report itself initialized, before InitStringSystem
 * runs; until then XqvStringSystem hands out the defaults. FilterAlphaNumericString builds on
 * StripAccents, and FormatCounterCaption uses that filter together with the injected utilities
 * service for letters and roman numerals. The string repository and the string objects live in the
 * service itself.
 */
#include "Xqv.Cli.Services.Strings.h"

#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>
#include <memory>
#include <vector>

#include "Xqv.Cli.Services.Utils.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"

namespace {

// Made on first use, so setting the hook does not depend on the order in which static objects are
// constructed. A hook without functions counts as not initialized in InitStringSystem.
TXqvStringsLocalizationHook& LocalizationHook() {
  static TXqvStringsLocalizationHook hook;
  return hook;
}

TXqvStringSystemValues& StringSystemValues() {
  static TXqvStringSystemValues values;
  return values;
}

void ReplaceFirst(QString& s, const QString& aPattern, const QString& aValue, Qt::CaseSensitivity aCase) {
  const qsizetype at = s.indexOf(aPattern, 0, aCase);
  if (at >= 0) s.replace(at, aPattern.size(), aValue);
}

bool IsXmlForbidden(char16_t c) { return c <= 8 || (c >= 10 && c <= 31) || c == 0xFFFE || c == 0xFFFF; }

// Text as XML character data: characters XML cannot hold become "?" (lone
// surrogates too, which no XML document may hold either), then the five
// markup characters become entities.
QString XmlEscape(const QString& s) {
  QString clean = s;
  for (qsizetype i = 0; i < clean.size(); ++i) {
    const QChar c = clean[i];
    // A valid pair is stepped over as a whole, since its halves tested singly would both become
    // "?".
    if (c.isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (IsXmlForbidden(c.unicode()) || c.isSurrogate()) clean[i] = QLatin1Char('?');
  }
  // The ampersand goes first: replaced later, it would turn the "&lt;" made from "<" into
  // "&amp;lt;".
  clean.replace(QLatin1Char('&'), QLatin1String("&amp;"));
  clean.replace(QLatin1Char('>'), QLatin1String("&gt;"));
  clean.replace(QLatin1Char('<'), QLatin1String("&lt;"));
  clean.replace(QLatin1Char('"'), QLatin1String("&quot;"));
  clean.replace(QLatin1Char('\''), QLatin1String("&apos;"));
  return clean;
}

const QLatin1String kFieldOpen("<w:fldSimple");
const QLatin1String kFieldClose("</w:fldSimple>");

// Every stretch of text around the fields becomes a run of its own, so the
// fragment is valid paragraph content however many fields it holds.
QString WrapTextInRuns(const QString& aContent) {
  static const QLatin1String runStart("<w:r><w:t xml:space=\"preserve\">");
  static const QLatin1String runEnd("</w:t></w:r>");
  QString out;
  qsizetype pos = 0;
  bool anyField = false;
  for (;;) {
    // pos is the end of what has been copied. Text "Figure ", a field and ": x" give a run, the
    // field itself and another run.
    const qsizetype open = aContent.indexOf(kFieldOpen, pos);
    if (open < 0) break;
    const qsizetype close = aContent.indexOf(kFieldClose, open);
    if (close < 0) break;  // cannot happen: the markup is all ours
    if (open > pos) out += runStart + QStringView(aContent).mid(pos, open - pos) + runEnd;
    out += QStringView(aContent).mid(open, close + kFieldClose.size() - open);
    pos = close + kFieldClose.size();
    anyField = true;
  }
  // Text without a field gets its run even when empty, while a field at the very end is not
  // followed by an empty run.
  if (pos < aContent.size() || !anyField) out += runStart + QStringView(aContent).mid(pos) + runEnd;
  return out;
}

bool IsMark(QChar c) {
  const QChar::Category k = c.category();
  return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// The ASCII form of one character: its compatibility decomposition without
// the marks; "?" when something else than ASCII is left.
void AppendAsciiBase(QString& anOut, const QString& aCharacter) {
  // Form KD splits "é" into "e" and a combining accent, leaving "e", and the ligature U+FB01 into
  // "fi". base is held back until the loop ends, so a character that is only partly ASCII gives a
  // single "?" and no fragment.
  const QString decomposed = aCharacter.normalized(QString::NormalizationForm_KD);
  QString base;
  for (QChar c : decomposed) {
    if (IsMark(c)) continue;
    if (c.unicode() >= 0x80) {
      anOut += QLatin1Char('?');
      return;
    }
    base += c;
  }
  anOut += base;  // a mark on its own leaves nothing
}

double PixelsPerInchOfScreen() {
  // Without a GUI application object, as in a console run, there is no screen to ask, so the usual
  // 96 stands in.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 96;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 96;
  const double dpi = screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi : 96;
}

class TXqvCliServiceStrings : public TXqvCliService, public IXqvCliServiceStrings {
 public:
  void Inject(xqv::di::Container& aContainer) override { FSvcUtils = aContainer.Resolve<IXqvCliServiceUtils>(); }

  QString CleanSentence(const QString& aSentence) override {
    if (aSentence.isEmpty() || aSentence.endsWith(QLatin1Char('.'))) return aSentence;
    return aSentence + QLatin1Char('.');
  }

  // A plain substring test over captions and patterns alike: "htm" is also found in "*.html".
  // IsExtensionInDialogFilterList compares whole patterns instead.
  bool FileExtensionInDialogFilter(const QString& aFileExtension, const QString& aDialogFilter) override {
    return aDialogFilter.contains(aFileExtension, Qt::CaseInsensitive);
  }

  QString FilterAlphaNumericString(const QString& aStr, bool doKeepSpaces, bool doKeepUnderscore,
                                   bool doKeepDash) override {
    QString out;
    // Accents go before the test, so "Café 1" gives "Cafe1" when spaces are not kept. The "?" that
    // StripAccents leaves for other scripts is dropped here.
    for (QChar ch : StripAccents(aStr)) {
      const char16_t c = ch.unicode();
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        (doKeepSpaces && c == ' ') || (doKeepUnderscore && c == '_') || (doKeepDash && c == '-');
      if (keep) out += ch;
    }
    return out;
  }

  QString FilterHelpId(const QString& aHelpId) override { return FilterAlphaNumericString(aHelpId, false, true, true); }

  QString FormatCounterCaption(const QString& aFormatWithCaption, const QString& aFormatWithoutCaption, int aCount,
                               const QString& aCaption, const QString& aItemKind, bool doOOXML) override {
    const QString format = XqvTrimBlanksAndControls(aCaption).isEmpty() ? aFormatWithoutCaption : aFormatWithCaption;
    // Numerals are only made when their placeholder is there (letters for a
    // large count are long).
    struct TNumeral {
      const char* Placeholder;
      Qt::CaseSensitivity Case;
      const char* FieldStyle;
      std::function<QString()> Value;
    };
    const TNumeral numerals[] = {
        {"{a}", Qt::CaseSensitive, "alphabetic", [&] { return FSvcUtils->DecToAlpha(aCount, false); }},
        {"{A}", Qt::CaseSensitive, "ALPHABETIC", [&] { return FSvcUtils->DecToAlpha(aCount, true); }},
        {"{n}", Qt::CaseInsensitive, "ARABIC", [&] { return QString::number(aCount); }},
        {"{r}", Qt::CaseSensitive, "roman", [&] { return FSvcUtils->DecToRoman(aCount, false); }},
        {"{R}", Qt::CaseSensitive, "ROMAN", [&] { return FSvcUtils->DecToRoman(aCount, true); }},
    };
    const bool ooxml = doOOXML;
    // Escaping comes before the placeholders are filled, for the field markup inserted below must
    // not be escaped itself. It leaves braces alone, so the placeholders are still found.
    QString result = ooxml ? XmlEscape(format) : format;
    ReplaceFirst(result, QStringLiteral("{caption}"), ooxml ? XmlEscape(aCaption) : aCaption, Qt::CaseInsensitive);
    // The name lands inside the quoted w:instr attribute, so it is reduced to ASCII letters and
    // digits: "Code Block" gives CodeBlock.
    const QString sequenceName = ooxml ? XmlEscape(FilterAlphaNumericString(aItemKind, false, false, false)) : QString();
    static const QString field = QStringLiteral(
        "<w:fldSimple w:instr=\" SEQ %s \\* %s \"><w:r><w:rPr><w:noProof/></w:rPr><w:t>%s</w:t></w:r>"
        "</w:fldSimple>");
    for (const TNumeral& n : numerals) {
      // Each numeral style is filled once at most. With a count of 4, "Table {n}" gives "Table 4"
      // and "Table {R}" gives "Table IV".
      const qsizetype at = result.indexOf(QLatin1String(n.Placeholder), 0, n.Case);
      if (at < 0) continue;
      const QString value = n.Value();
      result.replace(at, qsizetype(qstrlen(n.Placeholder)),
                     ooxml ? Format(field, {sequenceName, QString::fromLatin1(n.FieldStyle), value}) : value);
    }
    if (!ooxml) return result;
    return WrapTextInRuns(result);
  }

  QString FormatDialogFilter(const QStringList& aFilterList) override { return aFilterList.join(QLatin1Char('|')); }

  QString GetFirstExtensionFromFilterList(const QString& FormattedFilter, int FilterIndex) override {
    const QStringList pieces = FormattedFilter.split(QLatin1Char('|'));
    QStringList entries;
    // Captions and patterns alternate, so "Text|*.txt;*.log|All|*.*" gives two entries; a last
    // piece without a partner is dropped.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) entries << pieces[i] + QLatin1Char('|') + pieces[i + 1];
    return GetFirstExtensionFromFilterList(entries, FilterIndex);
  }

  QString GetFirstExtensionFromFilterList(const QStringList& Filters, int FilterIndex) override {
    if (Filters.isEmpty()) return QString();
    // FilterIndex counts from 1; a value out of range takes the first entry.
    const QString& entry = (FilterIndex >= 1 && FilterIndex <= Filters.size()) ? Filters[FilterIndex - 1] : Filters[0];
    const QStringList parts = entry.split(QLatin1Char('|'));
    if (parts.size() < 2) return QString();
    // Of several patterns the first decides: "*.txt;*.log" gives "txt", and "*.*" gives "*".
    QString pattern = parts[1].split(QLatin1Char(';')).first().trimmed();
    if (pattern.startsWith(QLatin1String("*.")))
      pattern.remove(0, 2);
    else if (pattern.startsWith(QLatin1Char('.')))
      pattern.remove(0, 1);
    return pattern;
  }

  TXqvStrObj* GetStringObject(const QString& aCaption) override {
    // The service owns the object for as long as it lives, so callers must not delete the pointer.
    // Holding it by unique_ptr keeps its address unchanged when the vector grows.
    FStringObjects.push_back(std::make_unique<TXqvStrObj>(aCaption));
    return FStringObjects.back().get();
  }

  void InitStringSystem() override {
    const TXqvStringsLocalizationHook& hook = LocalizationHook();
    // Checked before anything is changed, so a call made too early leaves the values and the
    // repository as they were.
    if (!hook.IsInitialized || !hook.IsInitialized())
      throw Exception(QStringLiteral("Internal Error: Localization service must be initialized before the String service"));
    TXqvStringSystemValues& values = StringSystemValues();
    values.ClipboardFormatTopic = QString::fromLatin1(cXqvMimeTopic);
    values.ClipboardFormatPipeCS = QString::fromLatin1(cXqvMimePipeCS);
    // A second call empties the repository too, losing the entries set since the first.
    FStringRepository.clear();
    values.ProgramVersion = GetFileVersionString(QString(), QStringLiteral("%d.%d.%d.%d"));
    const double ppi = PixelsPerInchOfScreen();
    // PixelsPerPoint is taken from the rounded number, so the two values agree: 120 pixels per
    // inch give 120 / 72, about 1.667.
    values.PixelsPerInch = int(std::lround(ppi));
    values.PixelsPerPoint = values.PixelsPerInch / 72.0;
    QString address = hook.UpdateCheckAddress ? hook.UpdateCheckAddress() : QString();
    if (address.isEmpty()) address = QString::fromLatin1(cXqvUpdateCheckAddress);
    values.UpdateCheckLink = Format(address, {values.ProgramVersion});
    values.WebServerFooter = Format(XqvTr("Generated by <a href=\"%s\">Scrivane's HTTP Server.</a>"),
                                    {QString::fromLatin1(cXqvProductWebSite)});
  }

  bool IsExtensionInDialogFilterList(const QString& anExtension, const QString& aDialogFilterList) override {
    if (anExtension.isEmpty()) return false;
    // The spellings "txt", ".txt" and "*.txt" all become "*.txt" before the comparison.
    QString pattern = anExtension;
    if (pattern.startsWith(QLatin1Char('.')))
      pattern.prepend(QLatin1Char('*'));
    else if (!pattern.startsWith(QLatin1Char('*')))
      pattern.prepend(QLatin1String("*."));
    const QStringList parts = aDialogFilterList.split(QLatin1Char('|'));
    if (parts.size() < 2) return false;
    // Only the patterns of the first entry are searched; what follows a further "|" is not looked
    // at.
    for (const QString& p : parts[1].split(QLatin1Char(';')))
      if (p.trimmed().compare(pattern, Qt::CaseInsensitive) == 0) return true;
    return false;
  }

  bool IsUrlVimeo(const QString& anUrl) override {
    static const QRegularExpression vimeo(QStringLiteral("^(https?://)?(www\\.)?(player\\.)?") +
                                              QRegularExpression::escape(QString::fromLatin1(cXqvVimeoHost)) +
                                              QLatin1Char('/'),
                                          QRegularExpression::CaseInsensitiveOption);
    return vimeo.match(anUrl).hasMatch();
  }

  // Letters, marks and digits are kept in lower case, and a stretch of punctuation, symbols and
  // spaces becomes one dash: "Hello, World!" first gives "hello-world-", and trimming leaves
  // "hello-world".
  QString MarkdownSlugify(const QString& Title) override {
    QString slug;
    bool dash = false;
    for (QChar original : Title) {
      const QChar c = original.toLower();
      switch (c.category()) {
        case QChar::Letter_Uppercase: case QChar::Letter_Lowercase: case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier: case QChar::Letter_Other: case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing: case QChar::Number_DecimalDigit:
        case QChar::Number_Letter: case QChar::Number_Other:
          slug += c;
          dash = false;
          break;
        case QChar::Punctuation_Connector: case QChar::Punctuation_Dash: case QChar::Punctuation_Open:
        case QChar::Punctuation_Close: case QChar::Punctuation_InitialQuote: case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other: case QChar::Symbol_Math: case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier: case QChar::Symbol_Other: case QChar::Separator_Space:
        case QChar::Separator_Line: case QChar::Separator_Paragraph:
          if (!dash) slug += QLatin1Char('-');
          dash = true;
          break;
        // These vanish without making a dash. The title is read by UTF-16 units, so characters
        // beyond U+FFFF arrive here as surrogates; a title made only of them ends as "section".
        default:  // control, format, unassigned, private use, surrogates
          break;
      }
    }
    qsizetype b = 0, e = slug.size();
    while (b < e && slug[b] == QLatin1Char('-')) ++b;
    while (e > b && slug[e - 1] == QLatin1Char('-')) --e;
    slug = slug.mid(b, e - b);
    return slug.isEmpty() ? QStringLiteral("section") : slug;
  }

  // Seen carries the numbering from call to call, so headings that belong together need the same
  // list. Three headings "Intro" return "intro", "intro-2" and "intro-3", while the list holds one
  // entry that is overwritten each time.
  QString MarkdownSlugify(const QString& Title, QStringList& Seen) override {
    const QString slug = MarkdownSlugify(Title);
    qsizetype first = -1;
    int highest = 0;
    for (qsizetype i = 0; i < Seen.size(); ++i) {
      const QString& entry = Seen[i];
      int number = 0;
      if (entry.compare(slug, Qt::CaseInsensitive) == 0) {
        number = 1;
      } else {
        const qsizetype dash = entry.lastIndexOf(QLatin1Char('-'));
        bool ok = false;
        // The part before the last dash must equal the slug and the rest must be a number: for
        // "intro", the entry "intro-2" counts as 2 and "intro-text" is passed over.
        if (dash >= 0 && QStringView(entry).left(dash).compare(slug, Qt::CaseInsensitive) == 0) {
          const int n = QStringView(entry).mid(dash + 1).toInt(&ok);
          if (ok) number = n;
        }
        if (!ok) continue;
      }
      if (first < 0) first = i;
      highest = std::max(highest, number);
    }
    if (first < 0) {
      Seen.append(slug);
      return slug;
    }
    const QString unique = slug + QLatin1Char('-') + QString::number(highest + 1);
    Seen[first] = unique;
    return unique;
  }

  QString StripAccents(const QString& aStr) override {
    QString s = aStr;
    // This letter has no decomposition and would come out as "?", so it is spelled out beforehand.
    s.replace(QChar(0x00DF), QLatin1String("ss"));
    s.remove(QChar(0x03C2));
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar c = s[i];
      if (c.unicode() < 0x80) {
        out += c;
      } else if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        // A pair is decomposed as one character: U+1D400, a mathematical bold A, gives "A", and
        // U+1F600 gives one "?" instead of two.
        AppendAsciiBase(out, s.mid(i, 2));
        ++i;
      } else if (c.isSurrogate()) {
        out += QLatin1Char('?');
      } else {
        AppendAsciiBase(out, QString(c));
      }
    }
    return out;
  }

  void StringRepositoryDelete(const QString& aKey) override { FStringRepository.remove(aKey.toUpper()); }
  QString StringRepositoryGet(const QString& aKey, const QString& aDefaultValue) override {
    return FStringRepository.value(aKey.toUpper(), aDefaultValue);
  }
  void StringRepositorySet(const QString& aKey, const QString& aValue) override {
    FStringRepository.insert(aKey.toUpper(), aValue);
  }

 private:
  std::shared_ptr<IXqvCliServiceUtils> FSvcUtils;
  // Keys are held upper-cased: they compare ignoring case.
  QHash<QString, QString> FStringRepository;
  std::vector<std::unique_ptr<TXqvStrObj>> FStringObjects;
};

}  // namespace

void SetStringsLocalizationHook(TXqvStringsLocalizationHook aHook) { LocalizationHook() = std::move(aHook); }

// The reference stays valid and shows what InitStringSystem changes later. Before that call the
// texts are empty and the screen values are those of 96 pixels per inch.
const TXqvStringSystemValues& XqvStringSystem() { return StringSystemValues(); }

void RegisterServiceStrings(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceStrings, TXqvCliServiceStrings>();
}
