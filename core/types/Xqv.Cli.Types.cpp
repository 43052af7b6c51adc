/*
 * Converts keyboard shortcuts between a 16-bit code and display text, turns topic and template
 * codes into texts or groups, resets two option records and describes four records for scripts.
 * KeyName is the single source of key names: ShortCutToText asks it for one code, and
 * TextToShortCut searches its results for the matching code, so both directions agree. The setters
 * of TXqvShortCut go through these two functions to keep code and text in step. Each StaticRtti
 * builds its description on the first call and returns the same one afterwards.
 */
#include "Xqv.Cli.Types.h"

namespace {

// The flags lie above the low byte, so they combine with a key code by OR and come off again with
// the mask 0xFF.
constexpr quint16 scShift = 0x2000;
constexpr quint16 scCtrl = 0x4000;
constexpr quint16 scAlt = 0x8000;

struct TKeyName {
  quint8 Key;
  const char* Name;
};

// Display names of the keys that are not a letter, a digit or a function key.
constexpr TKeyName kKeyNames[] = {
    {0x08, "BkSp"},  {0x09, "Tab"},   {0x0D, "Enter"}, {0x10, "Shift"}, {0x11, "Ctrl"},
    {0x12, "Alt"},   {0x1B, "Esc"},   {0x20, "Space"},
    {0x21, "PgUp"},  {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"},  {0x25, "Left"},
    {0x26, "Up"},    {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},   {0x2E, "Del"},
    {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"},
    {0xBA, ";"},     {0xBB, "="},     {0xBC, ","},     {0xBD, "-"},     {0xBE, "."},
    {0xBF, "/"},     {0xC0, "`"},     {0xDB, "["},     {0xDC, "\\"},    {0xDD, "]"},
    {0xDE, "'"},
};

// Returns an empty string for a code without a name, which both conversions take as "no such key".
// The ranges are computed, the rest is looked up: 0x65 gives "Num 5", and 0x74 gives 0x74 - 0x70 +
// 1 = 5, so "F5".
QString KeyName(quint8 aKey) {
  if ((aKey >= '0' && aKey <= '9') || (aKey >= 'A' && aKey <= 'Z')) return QString(QChar(aKey));
  if (aKey >= 0x60 && aKey <= 0x69) return QStringLiteral("Num %1").arg(aKey - 0x60);
  if (aKey >= 0x70 && aKey <= 0x87) return QStringLiteral("F%1").arg(aKey - 0x70 + 1);
  for (const TKeyName& k : kKeyNames)
    if (k.Key == aKey) return QLatin1String(k.Name);
  return QString();
}

}  // namespace

// Modifiers come out in the fixed order Shift, Ctrl, Alt, whatever order a user typed. 0x604B
// holds 0x2000, 0x4000 and the key 0x4B, so it becomes "Shift+Ctrl+K". Modifiers without a named
// key give an empty text.
QString TXqvShortCut::ShortCutToText(quint16 aShortCut) {
  const QString key = KeyName(quint8(aShortCut & 0xFF));
  if (key.isEmpty()) return QString();
  QString text;
  if (aShortCut & scShift) text += QStringLiteral("Shift+");
  if (aShortCut & scCtrl) text += QStringLiteral("Ctrl+");
  if (aShortCut & scAlt) text += QStringLiteral("Alt+");
  return text + key;
}

// Strips modifier prefixes until a pass finds none, then looks for the key. "ctrl+shift+k" loses
// "ctrl+" in the first pass and "shift+" in the second; the remaining "k" matches 0x4B, and the
// result is 0x604B.
quint16 TXqvShortCut::TextToShortCut(const QString& aText) {
  QString rest = aText;
  quint16 modifiers = 0;
  // Modifiers in any order and letter case; the key name is what remains
  // (which may itself be "+" or contain a blank, as in "Num +").
  for (;;) {
    bool found = false;
    static const std::pair<const char*, quint16> mods[] = {{"shift+", scShift}, {"ctrl+", scCtrl}, {"alt+", scAlt}};
    for (const auto& [name, flag] : mods) {
      const QLatin1String n(name);
      // The size must be strictly greater, so a prefix is removed only if something follows it.
      // "Ctrl+" alone stays whole, matches no key name and ends as 0.
      if (rest.size() > n.size() && rest.startsWith(n, Qt::CaseInsensitive)) {
        modifiers |= flag;
        rest = rest.mid(n.size());
        found = true;
      }
    }
    if (!found) break;
  }
  if (rest.isEmpty()) return 0;
  // Searches by generating the name of each code, so a key added to KeyName within this range can
  // be parsed without a change here. Unnamed codes are skipped.
  for (int key = 1; key <= 0xFE; ++key) {
    const QString name = KeyName(quint8(key));
    if (!name.isEmpty() && name.compare(rest, Qt::CaseInsensitive) == 0) return quint16(modifiers | key);
  }
  return 0;
}

// A changed code replaces the text with its standard spelling; a code without a key name is kept,
// but its text becomes empty. An equal code returns early and leaves a text set as "ctrl+k" in
// that spelling.
void TXqvShortCut::SetShortCutValue(quint16 aValue) {
  if (aValue == FShortCutValue) return;
  FShortCutValue = aValue;
  FShortCutText = ShortCutToText(aValue);
}

// The text is stored as given, even when it cannot be parsed and the code becomes 0. The
// comparison is case-sensitive, so a change of letter case alone still replaces the text.
void TXqvShortCut::SetShortCutText(const QString& aText) {
  if (aText == FShortCutText) return;
  FShortCutText = aText;
  FShortCutValue = TextToShortCut(aText);
}

// The flags are translated one by one because the two sets use different bits. 0x604B gives Key
// 0x4B and Shift 1 | 4 = 5.
void TXqvShortCut::ShortCutToKey(quint16& Key, TXqvShiftState& Shift) const {
  Key = FShortCutValue & 0xFF;
  Shift = 0;
  if (FShortCutValue & scShift) Shift |= xssShift;
  if (FShortCutValue & scCtrl) Shift |= xssCtrl;
  if (FShortCutValue & scAlt) Shift |= xssAlt;
}

// The modifiers must match exactly: Ctrl+K does not answer to Ctrl+Shift+K. Key is compared with
// the low byte alone, so a Key above 0xFF never matches.
bool TXqvShortCut::IsShortCutFor(quint16 Key, TXqvShiftState Shift) const {
  quint16 k = 0;
  TXqvShiftState s = 0;
  ShortCutToKey(k, s);
  return k == Key && s == Shift;
}

QString TXqvTopicsInfo::KindAsString() const {
  switch (Kind) {
    case 0: return QStringLiteral("Normal topic");
    case 1: return QStringLiteral("Empty topic");
    case 2: return QStringLiteral("Link to a URL");
    case 3: return QStringLiteral("Link to a file");
    default: return QStringLiteral("Unknown kind");
  }
}

// An unknown value gives an empty string here, whereas KindAsString returns a readable text for
// one.
QString TXqvTopicsInfo::VisibilityAsString() const {
  switch (Visibility) {
    case 0: return QStringLiteral("Visible");
    case 1: return QStringLiteral("Hidden in the table of contents");
    case 2: return QStringLiteral("Hidden");
    default: return QString();
  }
}

// The comparison is case-sensitive, and whatever is not listed, an empty kind included, counts as
// HTML. A new kind that belongs to another group must be added before the last return.
TXqvTemplateGroup TXqvTemplateInfo::GetTemplateGroup() const {
  if (kind == QLatin1String("code")) return tgCode;
  if (kind == QLatin1String("word") || kind == QLatin1String("pdf")) return tgReport;
  if (kind == QLatin1String("markdown")) return tgMarkdown;
  return tgHtml;
}

void TXqvRichViewTextToTableOptions::Reset() {
  AutoFit = rvttafFixedColumnWidth;
  ColumnCount = 1;
  FixedColumnWidth = 0;
  // Only the pointer is dropped; the action itself is not deleted.
  InsertTableAction = nullptr;
  OtherSeparator.clear();
  RowCount = 0;
  Separator = rvttsParagraphs;
}

// These values repeat the member initialisers in the header, so a changed default has to be
// changed in both places.
void TXqvFtpClientConfiguration::Reset() {
  Username.clear();
  Overwrite = false;
  Password_Encrypted.clear();
  ServerAddress.clear();
  ServerPort = 21;
  TransferMode = ftmBinary;
  FtpEncryption = feNone;
  FtpPassiveMode = true;
}

// Reflection of the records that cross into scripts.

const TXqvRttiType& TXqvTopicsInfo::StaticRtti() {
  using T = TXqvTopicsInfo;
  // The static local is initialised once, even if several threads arrive together. The names are
  // string literals apart from the members, so renaming a member leaves the reflected name as it
  // was.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("Xqv.Cli.Types.TXqvTopicsInfo"))
                                     .Field(QStringLiteral("Id"), &T::Id)
                                     .Field(QStringLiteral("Caption"), &T::Caption)
                                     .Field(QStringLiteral("HelpId"), &T::HelpId)
                                     .Field(QStringLiteral("HelpContext"), &T::HelpContext)
                                     .Field(QStringLiteral("Kind"), &T::Kind)
                                     .Field(QStringLiteral("Order"), &T::Order)
                                     .Field(QStringLiteral("Visibility"), &T::Visibility)
                                     .Field(QStringLiteral("ParentId"), &T::ParentId)
                                     .Build();
  return t;
}

const TXqvRttiType& TXqvTemplateVariableInfo::StaticRtti() {
  using T = TXqvTemplateVariableInfo;
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("Xqv.Cli.Types.TXqvTemplateVariableInfo"))
                                     .Field(QStringLiteral("id"), &T::id)
                                     .Field(QStringLiteral("name"), &T::name)
                                     .Field(QStringLiteral("name_de"), &T::name_de)
                                     .Field(QStringLiteral("name_fr"), &T::name_fr)
                                     .Field(QStringLiteral("name_es"), &T::name_es)
                                     .Field(QStringLiteral("kind"), &T::kind)
                                     .Field(QStringLiteral("default"), &T::default_)
                                     .Field(QStringLiteral("values"), &T::values)
                                     .Field(QStringLiteral("description"), &T::description)
                                     .Field(QStringLiteral("description_de"), &T::description_de)
                                     .Field(QStringLiteral("description_fr"), &T::description_fr)
                                     .Field(QStringLiteral("description_es"), &T::description_es)
                                     .Field(QStringLiteral("extra"), &T::extra)
                                     .Build();
  return t;
}

const TXqvRttiType& TXqvTemplateInfo::StaticRtti() {
  using T = TXqvTemplateInfo;
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("Xqv.Cli.Types.TXqvTemplateInfo"))
                                     .Field(QStringLiteral("category"), &T::category)
                                     .Field(QStringLiteral("name"), &T::name)
                                     .Field(QStringLiteral("folder"), &T::folder)
                                     .Field(QStringLiteral("kind"), &T::kind)
                                     .Field(QStringLiteral("extension"), &T::extension)
                                     .Field(QStringLiteral("topicextension"), &T::topicextension)
                                     .Field(QStringLiteral("inherits"), &T::inherits)
                                     .Field(QStringLiteral("standard"), &T::standard)
                                     .Field(QStringLiteral("variables"), &T::variables)
                                     .Build();
  return t;
}

const TXqvRttiType& TXqvTemplateHierarchy::StaticRtti() {
  using T = TXqvTemplateHierarchy;
  // The elements of subtemplates are of the very type being described. Calling StaticRtti for them
  // here would re-enter the initialisation of t, which C++ leaves undefined; hence SelfArrayField
  // instead of Field.
  static const TXqvRttiType& t = TXqvRttiRecordBuilder<T>(QStringLiteral("Xqv.Cli.Types.TXqvTemplateHierarchy"))
                                     .Field(QStringLiteral("name"), &T::name)
                                     .Field(QStringLiteral("folder"), &T::folder)
                                     .Field(QStringLiteral("kind"), &T::kind)
                                     .Field(QStringLiteral("extension"), &T::extension)
                                     .Field(QStringLiteral("topicextension"), &T::topicextension)
                                     .Field(QStringLiteral("inherits"), &T::inherits)
                                     .SelfArrayField(QStringLiteral("subtemplates"), &T::subtemplates)
                                     .Build();
  return t;
}
