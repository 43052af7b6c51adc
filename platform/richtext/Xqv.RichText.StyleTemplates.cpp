/*
 * Converts a collection of style templates to and from a flat list of text keys and values, and
 * builds the standard templates with their formatting. Both directions run the same Visit
 * functions over a record: TToText turns each visited field into text, TFromText fills it from a
 * hash of lower-case keys. Writing leaves out fields equal to those of a new record, so reading
 * starts from new records and changes just what it finds. Reading groups keys by template number,
 * builds the records, settles their ids, and then replaces the collection. The standard set is a
 * table of rows whose Format functions set properties and mark them valid; a row's links to
 * "Normal" are looked up in the target collection.
 */
#include "Xqv.RichText.StyleTemplates.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <climits>
#include <iterator>
#include <vector>
#include <limits>

namespace {

// ------------------------------------------------------------ property names

// In the order of TRVFontInfoProperty and TRVParaInfoProperty.
const char* const kTextPropertyNames[] = {
    "FontName", "Size", "Charset", "Unicode", "Bold", "Italic", "Underline", "Strikeout", "Overline", "AllCaps",
    "SubSuperScriptType", "VShift", "Color", "BackColor", "Jump", "HoverBackColor", "HoverColor", "HoverUnderline",
    "JumpCursor", "NextStyleNo", "Protection", "CharSpacing", "HTMLCode", "RTFCode", "DocXCode", "Hidden",
    "UnderlineType", "UnderlineColor", "HoverUnderlineColor", "BaseStyleNo", "BiDiMode", "CharScale", "EmptyWidth",
    "Custom", "Custom2", "Custom3", "Custom4", "Custom5"};
// Checks the count, not the order. A position in the array is the property number, so swapping two
// names would compile and yet store the wrong property. The names are also the stored text: a
// renamed one is no longer recognised in sheets already written.
static_assert(std::size(kTextPropertyNames) == rvfiCount);

const char* const kParaPropertyNames[] = {
    "FirstIndent", "LeftIndent", "RightIndent", "SpaceBefore", "SpaceAfter", "Alignment", "LastLineAlignment",
    "NextParaNo", "DefStyleNo", "LineSpacing", "LineSpacingType", "Background_Color", "Background_Opacity",
    "Background_BO_Left", "Background_BO_Top", "Background_BO_Right", "Background_BO_Bottom", "Border_Color",
    "Border_Style", "Border_Width", "Border_InternalWidth", "Border_BO_Left", "Border_BO_Top", "Border_BO_Right",
    "Border_BO_Bottom", "Border_Vis_Left", "Border_Vis_Top", "Border_Vis_Right", "Border_Vis_Bottom", "NoWrap",
    "ReadOnly", "StyleProtect", "DoNotWantReturns", "KeepLinesTogether", "KeepWithNext", "WidowOrphanControl",
    "Tabs", "BiDiMode", "OutlineLevel", "Custom", "Custom2", "Custom3", "Custom4", "Custom5"};
// As above, this guards the length alone; the names must be kept in the order of the enumeration
// by hand.
static_assert(std::size(kParaPropertyNames) == rvpiCount);

// Tests each property number against the set and joins the names found, so the text follows the
// order of the array. In the text table, a set of numbers 4 and 5 gives "Bold,Italic"; an empty
// set gives an empty text.
template <size_t N>
QString PropertySetText(TRVPropertySet aSet, const char* const (&aNames)[N]) {
  QStringList names;
  for (size_t i = 0; i < N; ++i)
    if (RVHasProp(aSet, int(i))) names << QLatin1String(aNames[i]);
  return names.join(QLatin1Char(','));
}

// The reverse of PropertySetText. Spaces around a name and its letter case don't matter, names not
// in the array are passed over, and a repeated name sets the same bit again. An empty text gives
// the empty set, which is how a missing ValidText or ValidPara key reads.
template <size_t N>
TRVPropertySet PropertySetFromText(const QString& aText, const char* const (&aNames)[N]) {
  TRVPropertySet set = 0;
  for (const QString& part : aText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.trimmed();
    for (size_t i = 0; i < N; ++i)
      if (name.compare(QLatin1String(aNames[i]), Qt::CaseInsensitive) == 0) set |= RVProp(int(i));
  }
  return set;
}

// ------------------------------------------------------------ value texts

QString ColorText(TRVColor aColor) {
  // Upper case is applied to the digits alone, so the prefix stays "0x". Padding to eight digits
  // gives equal colours equal texts: kAccent, made of 31, 56 and 100, becomes "0x0064381F".
  return QStringLiteral("0x") + QStringLiteral("%1").arg(aColor, 8, 16, QLatin1Char('0')).toUpper();
}

// Reads a decimal number within aMin and aMax, both included. On failure aValue keeps what it had,
// and the callers count on that to keep a field's default.
bool ParseInt(const QString& aText, qint64 aMin, qint64 aMax, qint64& aValue) {
  bool ok = false;
  const qint64 v = aText.trimmed().toLongLong(&ok, 10);
  if (!ok || v < aMin || v > aMax) return false;
  aValue = v;
  return true;
}

// Takes hexadecimal with a "0x" prefix, as ColorText writes it, or plain decimal. The number is
// read in 64 bits first, so one that doesn't fit 32 bits is refused instead of being cut. On
// failure aValue is untouched.
bool ParseColor(const QString& aText, TRVColor& aValue) {
  const QString t = aText.trimmed();
  bool ok = false;
  const quint64 v = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? t.mid(2).toULongLong(&ok, 16)
                                                                            : t.toULongLong(&ok, 10);
  if (!ok || v > 0xFFFFFFFFull) return false;
  aValue = TRVColor(v);
  return true;
}

// TToText writes "1" and "0"; "-1", "true" and "false" are accepted as well, in any letter case.
// Any other text leaves aValue as it was.
bool ParseBool(const QString& aText, bool& aValue) {
  const QString t = aText.trimmed().toLower();
  if (t == QLatin1String("1") || t == QLatin1String("-1") || t == QLatin1String("true")) aValue = true;
  else if (t == QLatin1String("0") || t == QLatin1String("false")) aValue = false;
  else return false;
  return true;
}

// ------------------------------------------------------------ visitors

// Every field of a record goes through one visit, so writing and reading
// cannot disagree on names or ranges.

// Collects the text of every field.
class TToText {
 public:
  // Keeps a reference, so the list must outlive the visitor. The field methods take non-const
  // references although they only read, because one Visit function has to compile with this class
  // and with TFromText.
  explicit TToText(TRVKeyValueList& aOut) : FOut(aOut) {}
  void Str(const char* aName, QString& aValue) { Add(aName, aValue); }
  void Bool(const char* aName, bool& aValue) { Add(aName, aValue ? QStringLiteral("1") : QStringLiteral("0")); }
  template <class T>
  void Int(const char* aName, T& aValue) {
    // Widening first makes a one-byte field print as a number, not as a character.
    Add(aName, QString::number(qint64(aValue)));
  }
  void Color(const char* aName, TRVColor& aValue) { Add(aName, ColorText(aValue)); }
  template <class E>
  void Enum(const char* aName, E& aValue, int) {
    Add(aName, QString::number(int(aValue)));
  }

 private:
  void Add(const char* aName, const QString& aText) { FOut.append({QLatin1String(aName), aText}); }
  TRVKeyValueList& FOut;
};

// Sets every field whose text is there and can be read.
class TFromText {
 public:
  // aPrefix must already be in lower case, since Find lowers just the field name. The hash is held
  // by reference and has to outlive the visitor.
  TFromText(const QHash<QString, QString>& aValues, const QString& aPrefix)
      : FValues(aValues), FPrefixSize(aPrefix.size()), FKey(aPrefix) {}
  void Str(const char* aName, QString& aValue) {
    if (const QString* t = Find(aName)) aValue = *t;
  }
  void Bool(const char* aName, bool& aValue) {
    if (const QString* t = Find(aName)) ParseBool(*t, aValue);
  }
  template <class T>
  void Int(const char* aName, T& aValue) {
    // The limits of the field's own type serve as the range, so a number that doesn't fit is
    // refused instead of wrapping. For an unsigned 8-bit field, "300" leaves the old value; a
    // plain cast would have made it 44.
    qint64 v = 0;
    if (const QString* t = Find(aName))
      if (ParseInt(*t, qint64(std::numeric_limits<T>::min()), qint64(std::numeric_limits<T>::max()), v)) aValue = T(v);
  }
  void Color(const char* aName, TRVColor& aValue) {
    if (const QString* t = Find(aName)) ParseColor(*t, aValue);
  }
  template <class E>
  void Enum(const char* aName, E& aValue, int aCount) {
    // Values run from 0 to aCount - 1 and the cast happens only after that check: with a count of
    // 3, "2" is taken and "3" leaves the field alone. The counts passed by the Visit functions
    // must grow along with their enumerations, or new values would be written but not read back.
    qint64 v = 0;
    if (const QString* t = Find(aName))
      if (ParseInt(*t, 0, aCount - 1, v)) aValue = E(v);
  }

 private:
  // The key is the prefix and the property's (ASCII) name in lower case,
  // made in one buffer: a project's style sheet asks some hundred names of
  // each of its templates.
  const QString* Find(const char* aName) const {
    // Cuts the buffer back to the prefix left by the constructor, dropping the name of the
    // previous search. With the prefix "text.", asking for "Size" searches for "text.size".
    FKey.truncate(FPrefixSize);
    for (const char* c = aName; *c; ++c)
      FKey.append(QLatin1Char(*c >= 'A' && *c <= 'Z' ? char(*c - 'A' + 'a') : *c));
    auto it = FValues.constFind(FKey);
    // Null means the key is absent. Otherwise the pointer leads into the hash itself and holds as
    // long as the hash isn't changed.
    return it == FValues.constEnd() ? nullptr : &it.value();
  }
  const QHash<QString, QString>& FValues;
  qsizetype FPrefixSize;
  mutable QString FKey;
};

// The names here are the stored keys, apart from the property name tables above. A field added
// here is both written and read with no other change; a renamed one falls back to its default when
// older text is read.
template <class V>
void VisitText(V& v, TFontInfo& f) {
  v.Str("StyleName", f.StyleName);
  v.Bool("Standard", f.Standard);
  v.Str("FontName", f.FontName);
  // The key is "Size" but the number counts half points, so 20 stands for 10 points.
  v.Int("Size", f.SizeDouble);  // half points
  v.Int("Charset", f.Charset);
  v.Color("Color", f.Color);
  v.Color("BackColor", f.BackColor);
  v.Color("HoverColor", f.HoverColor);
  v.Color("HoverBackColor", f.HoverBackColor);
  v.Color("UnderlineColor", f.UnderlineColor);
  v.Color("HoverUnderlineColor", f.HoverUnderlineColor);
  v.Int("HoverEffects", f.HoverEffects);
  v.Int("Style", f.Style);
  v.Int("StyleEx", f.StyleEx);
  v.Int("Options", f.Options);
  v.Int("Protection", f.Protection);
  v.Bool("Jump", f.Jump);
  v.Int("JumpCursor", f.JumpCursor);
  v.Int("CharScale", f.CharScale);
  v.Int("CharSpacing", f.CharSpacing);
  v.Int("VShift", f.VShift);
  v.Int("EmptyWidth", f.EmptyWidth);
  v.Enum("BiDiMode", f.BiDiMode, 3);
  v.Enum("SubSuperScriptType", f.SubSuperScriptType, 3);
  v.Enum("UnderlineType", f.UnderlineType, 13);
  v.Int("NextStyleNo", f.NextStyleNo);
  v.Int("BaseStyleNo", f.BaseStyleNo);
  v.Int("StyleTemplateId", f.StyleTemplateId);
  v.Int("ParaStyleTemplateId", f.ParaStyleTemplateId);
  v.Str("Language", f.Language);
}

// aNames must list left, top, right and bottom in this order, as they are matched to the sides by
// position.
template <class V>
void VisitRect(V& v, const char* const (&aNames)[4], TRVRect& r) {
  v.Int(aNames[0], r.Left);
  v.Int(aNames[1], r.Top);
  v.Int(aNames[2], r.Right);
  v.Int(aNames[3], r.Bottom);
}

// The paragraph fields but the tabs (a list of their own).
template <class V>
void VisitPara(V& v, TParaInfo& p) {
  // The dots in these names are plain characters of the key, not levels to be parsed. With the
  // reader's prefix the first one is looked up as "para.border.offsets.left".
  static const char* const kBorderOffsets[] = {"Border.Offsets.Left", "Border.Offsets.Top", "Border.Offsets.Right",
                                               "Border.Offsets.Bottom"};
  static const char* const kBackOffsets[] = {"Background.Offsets.Left", "Background.Offsets.Top",
                                             "Background.Offsets.Right", "Background.Offsets.Bottom"};
  v.Str("StyleName", p.StyleName);
  v.Bool("Standard", p.Standard);
  v.Int("FirstIndent", p.FirstIndent);
  v.Int("LeftIndent", p.LeftIndent);
  v.Int("RightIndent", p.RightIndent);
  v.Int("SpaceBefore", p.SpaceBefore);
  v.Int("SpaceAfter", p.SpaceAfter);
  v.Int("LineSpacing", p.LineSpacing);
  v.Enum("LineSpacingType", p.LineSpacingType, 4);
  v.Enum("Alignment", p.Alignment, 5);
  v.Enum("LastLineAlignment", p.LastLineAlignment, 5);
  v.Enum("BiDiMode", p.BiDiMode, 3);
  v.Int("OutlineLevel", p.OutlineLevel);
  v.Int("Options", p.Options);
  v.Int("Border.Width", p.Border.Width);
  v.Int("Border.InternalWidth", p.Border.InternalWidth);
  v.Enum("Border.Style", p.Border.Style, 6);
  v.Color("Border.Color", p.Border.Color);
  VisitRect(v, kBorderOffsets, p.Border.BorderOffsets);
  v.Bool("Border.Visible.Left", p.Border.VisibleBorders.Left);
  v.Bool("Border.Visible.Top", p.Border.VisibleBorders.Top);
  v.Bool("Border.Visible.Right", p.Border.VisibleBorders.Right);
  v.Bool("Border.Visible.Bottom", p.Border.VisibleBorders.Bottom);
  v.Color("Background.Color", p.Background.Color);
  v.Int("Background.Opacity", p.Background.Opacity);
  VisitRect(v, kBackOffsets, p.Background.BorderOffsets);
  v.Int("NextParaNo", p.NextParaNo);
  v.Int("DefStyleNo", p.DefStyleNo);
  v.Int("BaseStyleNo", p.BaseStyleNo);
  v.Int("StyleTemplateId", p.StyleTemplateId);
}

// Used for one tab at a time: the writer puts the tab's number into the key, and the reader strips
// it off before visiting, so the names here carry no prefix.
template <class V>
void VisitTab(V& v, TRVTabInfo& t) {
  v.Int("Position", t.Position);
  v.Enum("Align", t.Align, 4);
  v.Str("Leader", t.Leader);
}

// The fields of a template besides its id, name, kind and two styles.
template <class V>
void VisitTemplate(V& v, TRVStyleTemplate& t) {
  // Both links are ids, not positions in the collection. They are read as stored and checked
  // against the set at the end of reading, when all ids are known.
  v.Int("Parent", t.ParentId);
  v.Int("Next", t.NextId);
  v.Bool("QuickAccess", t.QuickAccess);
}

// The texts of a record's fields, by visit.
template <class R, class F>
TRVKeyValueList Texts(R aRecord, F aVisit) {
  // aRecord arrives by value: the visitors want references they could write to, and the copy lets
  // a const record be visited.
  TRVKeyValueList out;
  TToText v(out);
  aVisit(v, aRecord);
  return out;
}

// Writes the fields of aRecord whose texts differ from aDefaults (the
// texts of a new record, by the same visit).
template <class R, class F>
void WriteChanged(TRVKeyValueList& aOut, const QString& aPrefix, const R& aRecord, const TRVKeyValueList& aDefaults,
                  F aVisit) {
  // The two lists are compared by position, which works because one visit gives the same names in
  // the same order for every record. aDefaults must therefore come from the same aVisit. A field
  // left out here takes the default of a new record on reading, so changing such a default also
  // changes what existing text means.
  const TRVKeyValueList now = Texts(aRecord, aVisit);
  for (qsizetype i = 0; i < now.size(); ++i)
    if (now[i].second != aDefaults[i].second) aOut.append({aPrefix + now[i].first, now[i].second});
}

const QString kKeyPrefix = QStringLiteral("StyleTemplate");
// Ids stay far from the top of the range, where a fresh id (one above the
// largest) would overflow.
constexpr qint64 kMaxStoredId = 1 << 30;

// "<n>.<rest>" after the key prefix: n (at most nine digits) and the rest.
bool SplitNumbered(const QString& aKey, qsizetype aFrom, int& aNumber, QString& aRest) {
  // Only ASCII digits count, as isDigit alone accepts those of other scripts too. Nine digits at
  // most keep the number below 999,999,999 + 1, well inside an int. For
  // "StyleTemplate12.Text.Size" with aFrom 13, the number is 12 and the rest "Text.Size". Leading
  // zeros are dropped, so "01" and "1" name the same group. The outputs are set only on success.
  qsizetype i = aFrom;
  while (i < aKey.size() && aKey[i].isDigit() && aKey[i].unicode() < 128) ++i;
  if (i == aFrom || i - aFrom > 9 || i >= aKey.size() || aKey[i] != QLatin1Char('.')) return false;
  aNumber = aKey.mid(aFrom, i - aFrom).toInt();
  aRest = aKey.mid(i + 1);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- writing

TRVKeyValueList RVStyleTemplatesToKeyValues(const TRVStyleTemplateCollection& aTemplates) {
  TRVKeyValueList out;
  // One untouched template supplies the defaults for all comparisons below; its texts are made
  // once, before the loop.
  const TRVStyleTemplate fresh;
  // Generic lambdas wrap the Visit templates, because a function template's name can't be passed
  // as an argument by itself.
  auto visitTemplate = [](auto& v, TRVStyleTemplate& t) { VisitTemplate(v, t); };
  auto visitText = [](auto& v, TFontInfo& f) { VisitText(v, f); };
  auto visitPara = [](auto& v, TParaInfo& p) { VisitPara(v, p); };
  auto visitTab = [](auto& v, TRVTabInfo& t) { VisitTab(v, t); };
  const TRVKeyValueList freshTemplate = Texts(fresh, visitTemplate);
  const TRVKeyValueList freshText = Texts(fresh.TextStyle, visitText);
  const TRVKeyValueList freshPara = Texts(fresh.ParaStyle, visitPara);
  for (int i = 0; i < aTemplates.Count(); ++i) {
    const TRVStyleTemplate& t = aTemplates[i];
    // The number in the key is the position in the collection and carries the order; the id is
    // stored separately and need not match it.
    const QString p = kKeyPrefix + QString::number(i) + QLatin1Char('.');
    // Id, Name and Kind are written even when they equal the defaults. The name matters most, as
    // the reader drops a group without one.
    out.append({p + QStringLiteral("Id"), QString::number(t.Id)});
    out.append({p + QStringLiteral("Name"), t.Name});
    out.append({p + QStringLiteral("Kind"), QString::number(int(t.Kind))});
    WriteChanged(out, p, t, freshTemplate, visitTemplate);
    // The valid sets are stored apart from the values because a property may be marked valid while
    // its value equals the default. WriteChanged then leaves the value out, and this list alone
    // tells that the property was set.
    if (t.ValidTextProperties)
      out.append({p + QStringLiteral("ValidText"), PropertySetText(t.ValidTextProperties, kTextPropertyNames)});
    if (t.ValidParaProperties)
      out.append({p + QStringLiteral("ValidPara"), PropertySetText(t.ValidParaProperties, kParaPropertyNames)});
    WriteChanged(out, p + QStringLiteral("Text."), t.TextStyle, freshText, visitText);
    WriteChanged(out, p + QStringLiteral("Para."), t.ParaStyle, freshPara, visitPara);
    // Tabs are written in full, with no comparison to defaults: the reader skips a tab without a
    // position, so a tab at the default position would be lost if that key were left out.
    for (qsizetype k = 0; k < t.ParaStyle.Tabs.size(); ++k)
      for (const auto& kv : Texts(t.ParaStyle.Tabs[k], visitTab))
        out.append({p + QStringLiteral("Para.Tab%1.").arg(k) + kv.first, kv.second});
  }
  return out;
}

// ---------------------------------------------------------------- reading

void RVStyleTemplatesFromKeyValues(TRVStyleTemplateCollection& aTemplates, const TRVKeyValueList& aValues) {
  // The keys of each template (lower case, after "StyleTemplate<n>."), by n.
  QMap<int, QHash<QString, QString>> byNumber;
  for (const auto& [key, value] : aValues) {
    // Other keys may share the list; they are ignored, and so are those whose number or dot is
    // missing.
    if (!key.startsWith(kKeyPrefix, Qt::CaseInsensitive)) continue;
    int n = 0;
    QString rest;
    if (!SplitNumbered(key, kKeyPrefix.size(), n, rest)) continue;
    auto it = byNumber.find(n);
    if (it == byNumber.end()) {
      // Beyond the limit only templates already met take keys.
      if (byNumber.size() >= RVMaxStyleTemplates) continue;
      it = byNumber.insert(n, {});
    }
    // Lower case is what TFromText searches for. If a key comes twice, even in different letter
    // case, the later value replaces the earlier one.
    it->insert(rest.toLower(), value);
  }

  std::vector<TRVStyleTemplate> read;
  std::vector<qint64> storedIds;
  // The map runs by ascending number, so the templates come out in numbered order however the keys
  // were arranged in the list. Gaps in the numbering do no harm.
  for (auto it = byNumber.cbegin(); it != byNumber.cend(); ++it) {
    const QHash<QString, QString>& values = it.value();
    const auto name = values.constFind(QStringLiteral("name"));
    // A group without a name key makes no template. This check comes before either vector grows,
    // which keeps read and storedIds in step, index by index.
    if (name == values.constEnd()) continue;
    TRVStyleTemplate t;
    t.Name = name.value();
    qint64 id = -1;
    // A missing, unreadable, negative or too large id becomes -1, the mark for "needs a fresh
    // one". It is kept beside the record, not in it, until duplicates have been sorted out.
    if (!ParseInt(values.value(QStringLiteral("id")), 0, kMaxStoredId, id)) id = -1;
    storedIds.push_back(id);
    TFromText top(values, QString());
    // Kind is read here because VisitTemplate leaves it out; the writer likewise stores it on its
    // own. An unknown kind keeps that of a new template.
    top.Enum("Kind", t.Kind, 3);
    VisitTemplate(top, t);
    t.ValidTextProperties = PropertySetFromText(values.value(QStringLiteral("validtext")), kTextPropertyNames);
    t.ValidParaProperties = PropertySetFromText(values.value(QStringLiteral("validpara")), kParaPropertyNames);
    TFromText text(values, QStringLiteral("text."));
    VisitText(text, t.TextStyle);
    TFromText para(values, QStringLiteral("para."));
    VisitPara(para, t.ParaStyle);

    // Tabs: the numbered groups under "para.tab", each with its position.
    QMap<int, QHash<QString, QString>> tabs;
    // The key starts like "para.tab0.position"; after this prefix the same splitting as for
    // templates gives tab 0 and the field "position".
    const QString tabPrefix = QStringLiteral("para.tab");
    for (auto kv = values.cbegin(); kv != values.cend(); ++kv) {
      int k = 0;
      QString field;
      if (!kv.key().startsWith(tabPrefix) || !SplitNumbered(kv.key(), tabPrefix.size(), k, field)) continue;
      // At the limit no new tab is begun, but one already begun still receives its remaining
      // fields.
      if (tabs.size() >= RVMaxStyleTemplateTabs && !tabs.contains(k)) continue;
      tabs[k].insert(field, kv.value());
    }
    for (const QHash<QString, QString>& tabValues : tabs) {
      qint64 position = 0;
      // A tab needs a readable position that fits an int; without one it is skipped, and the other
      // tabs are still read. A missing key gives an empty text, which fails to parse.
      if (!ParseInt(tabValues.value(QStringLiteral("position")), INT_MIN, INT_MAX, position)) continue;
      TRVTabInfo tab;
      TFromText tv(tabValues, QString());
      VisitTab(tv, tab);
      // Goes through AddTab instead of filling the list directly, the same way HeaderTabs adds its
      // tabs.
      t.ParaStyle.AddTab(int(position), tab.Align, tab.Leader);
    }
    read.push_back(std::move(t));
  }

  // Stored ids first come, first kept; the others get fresh ones above all
  // of them, so a fresh id never takes one that a link names.
  QSet<int> ids;
  // Two passes are needed, since the largest kept id must be known before a fresh one is given.
  // Stored ids of 5, 5 and none become 5, 6 and 7: the first keeps its id, and the other two count
  // up from the maximum. If no id could be kept, the fresh ones start at 1.
  int maxId = 0;
  for (size_t i = 0; i < read.size(); ++i) {
    const int id = int(storedIds[i]);
    // A record passed over here keeps the Id it was created with. That must be negative, as the
    // next loop picks out its records by this sign.
    if (storedIds[i] < 0 || ids.contains(id)) continue;
    read[i].Id = id;
    ids.insert(id);
    maxId = qMax(maxId, id);
  }
  for (size_t i = 0; i < read.size(); ++i)
    if (read[i].Id < 0) {
      read[i].Id = ++maxId;
      ids.insert(maxId);
    }
  // The old content is dropped only now, with the new set complete. It is replaced even when no
  // template was read, which leaves the collection empty.
  aTemplates.Clear();
  // All ids are settled by now, so a template may name a parent or successor that stands later in
  // the list. A stored -1 is in no set of ids and simply stays -1.
  for (TRVStyleTemplate& t : read) {
    // Links that name no template of the set lead nowhere.
    if (!ids.contains(t.ParentId)) t.ParentId = -1;
    if (!ids.contains(t.NextId)) t.NextId = -1;
    aTemplates.Add(t);
  }
}

// ---------------------------------------------------------------- standard set

namespace {

// Red is in the lowest byte, then green, then blue. The parts aren't masked, so each must be
// within 0 to 255 or it would spill into its neighbour.
constexpr TRVColor RGB(int r, int g, int b) { return TRVColor(r) | (TRVColor(g) << 8) | (TRVColor(b) << 16); }
constexpr TRVColor kAccent = RGB(31, 56, 100);
constexpr TRVColor kGrey = RGB(64, 64, 64);
constexpr TRVColor kMidGrey = RGB(89, 89, 89);

// Formatting steps; each sets a property and marks it valid.
void Font(TRVStyleTemplate& t, const char* aName) {
  // Setting the value alone isn't enough: the valid bit records that the template defines this
  // property, so the two must change together in each of these steps.
  t.TextStyle.FontName = QLatin1String(aName);
  t.ValidTextProperties |= RVProp(rvfiFontName);
}
void Size(TRVStyleTemplate& t, int aHalfPoints) {
  t.TextStyle.SizeDouble = aHalfPoints;
  t.ValidTextProperties |= RVProp(rvfiSize);
}
void Color(TRVStyleTemplate& t, TRVColor aColor) {
  t.TextStyle.Color = aColor;
  t.ValidTextProperties |= RVProp(rvfiColor);
}
// Adds bits and clears none, so repeated calls build up. Bold, italic and underline are separate
// properties though they share one field; a further style bit would need a line of its own here to
// be marked valid.
void FontStyle(TRVStyleTemplate& t, quint8 aBits) {
  t.TextStyle.Style |= aBits;
  if (aBits & fsBold) t.ValidTextProperties |= RVProp(rvfiBold);
  if (aBits & fsItalic) t.ValidTextProperties |= RVProp(rvfiItalic);
  if (aBits & fsUnderline) t.ValidTextProperties |= RVProp(rvfiUnderline);
}
void AllCaps(TRVStyleTemplate& t) {
  t.TextStyle.StyleEx |= rvfsAllCaps;
  t.ValidTextProperties |= RVProp(rvfiAllCaps);
}
void Superscript(TRVStyleTemplate& t) {
  t.TextStyle.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  t.ValidTextProperties |= RVProp(rvfiSubSuperScriptType);
}
void Jump(TRVStyleTemplate& t) {
  t.TextStyle.Jump = true;
  t.ValidTextProperties |= RVProp(rvfiJump);
}
// Marks both distances valid even when they are zero: "No Spacing" depends on a zero that counts
// as set.
void Spacing(TRVStyleTemplate& t, int aBefore, int aAfter) {
  t.ParaStyle.SpaceBefore = aBefore;
  t.ParaStyle.SpaceAfter = aAfter;
  t.ValidParaProperties |= RVProp(rvpiSpaceBefore) | RVProp(rvpiSpaceAfter);
}
void Indents(TRVStyleTemplate& t, int aLeft, int aRight) {
  t.ParaStyle.LeftIndent = aLeft;
  t.ParaStyle.RightIndent = aRight;
  t.ValidParaProperties |= RVProp(rvpiLeftIndent) | RVProp(rvpiRightIndent);
}
void KeepWithNext(TRVStyleTemplate& t) {
  t.ParaStyle.Options |= rvpaoKeepWithNext;
  t.ValidParaProperties |= RVProp(rvpiKeepWithNext);
}
void Outline(TRVStyleTemplate& t, int aLevel) {
  t.ParaStyle.OutlineLevel = aLevel;
  t.ValidParaProperties |= RVProp(rvpiOutlineLevel);
}
// A single border in the accent colour, on every side or only below.
void Border(TRVStyleTemplate& t, bool aAllSides) {
  TRVBorder& b = t.ParaStyle.Border;
  b.Style = TRVBorderStyle::rvbSingle;
  b.Width = 1;
  b.Color = kAccent;
  // The explicit rectangle runs left, top, right, bottom, so only the last side shows. The empty
  // braces rely on a default rectangle having all four sides on.
  b.VisibleBorders = aAllSides ? TRVBooleanRect{} : TRVBooleanRect{false, false, false, true};
  b.BorderOffsets = TRVRect{4, 4, 4, 4};
  // Sides that are switched off are marked valid too, so that their being hidden is part of the
  // template, like the visible ones.
  for (int p : {rvpiBorder_Style, rvpiBorder_Width, rvpiBorder_Color, rvpiBorder_Vis_Left, rvpiBorder_Vis_Top,
                rvpiBorder_Vis_Right, rvpiBorder_Vis_Bottom, rvpiBorder_BO_Left, rvpiBorder_BO_Top, rvpiBorder_BO_Right,
                rvpiBorder_BO_Bottom})
    t.ValidParaProperties |= RVProp(p);
}
// Header and footer: a centre tab and a right tab across a letter page.
void HeaderTabs(TRVStyleTemplate& t) {
  // At 96 pixels per inch, 624 is 6.5 inches, the width of an 8.5 inch page less two margins of
  // one inch; 312 is its middle, 3.25 inches.
  t.ParaStyle.AddTab(312, TRVTabAlign::rvtaCenter, QString());
  t.ParaStyle.AddTab(624, TRVTabAlign::rvtaRight, QString());
  t.ValidParaProperties |= RVProp(rvpiTabs);
  Spacing(t, 0, 0);
}

using K = TRVStyleTemplateKind;
constexpr K kParaText = K::rvstkParaText;
constexpr K kPara = K::rvstkPara;
constexpr K kText = K::rvstkText;

// The standard style templates in their order, with our formatting.
// Lengths are pixels at 96 per inch, sizes half points. aLevel is the
// number of a "%d" name (1 to 9), 0 for the others.
struct TStandardStyleTemplate {
  const char* Name;
  K Kind;
  bool ChildOfNormal;  // parent "Normal"
  bool NextNormal;     // next "Normal"
  bool QuickAccess;
  // A plain function pointer, so the lambdas in the table can't capture anything. It is called
  // without a null check: a row with no formatting needs an empty function.
  void (*Format)(TRVStyleTemplate& t, int aLevel);
};

// The order of the rows is the order in which RVStandardStyleTemplateNames lists them. The single
// "heading %d" row stands for nine templates, told apart by aLevel.
const TStandardStyleTemplate kStandard[] = {
    {"Normal", kParaText, false, false, true,
     [](TRVStyleTemplate& t, int) {
       Font(t, "Arial");
       Size(t, 20);
       Color(t, clWindowText);
       Spacing(t, 0, 8);
     }},
    {"Normal Indent", kPara, true, false, true, [](TRVStyleTemplate& t, int) { Indents(t, 48, 0); }},
    {"No Spacing", kPara, true, false, true, [](TRVStyleTemplate& t, int) { Spacing(t, 0, 0); }},
    {"heading %d", kParaText, true, true, true,
     [](TRVStyleTemplate& t, int aLevel) {
       // Indexed by level less one; qBound keeps the index inside the nine entries. "heading 2"
       // gets index 1: size 30, that is 15 points, bold in the accent colour, 20 pixels before and
       // 6 after. From level 4 on no colour is set, and from level 7 on italic is added to bold,
       // which sets those levels apart from level 6 of the same size.
       static const int kSizes[] = {36, 30, 26, 24, 22, 20, 20, 20, 20};
       static const int kBefore[] = {24, 20, 16, 16, 12, 12, 12, 12, 12};
       const int i = qBound(1, aLevel, 9) - 1;
       Size(t, kSizes[i]);
       FontStyle(t, aLevel >= 7 ? quint8(fsBold | fsItalic) : quint8(fsBold));
       if (aLevel <= 3) Color(t, kAccent);
       Spacing(t, kBefore[i], 6);
       KeepWithNext(t);
       Outline(t, aLevel);
     }},
    {"List Paragraph", kPara, true, false, true, [](TRVStyleTemplate& t, int) { Indents(t, 48, 0); }},
    {"Hyperlink", kText, false, false, true,
     [](TRVStyleTemplate& t, int) {
       // Look and behaviour are separate properties: colour and underline only make the text look
       // like a link, and Jump sets the link flag itself.
       Color(t, RGB(0, 0, 255));
       FontStyle(t, fsUnderline);
       Jump(t);
     }},
    {"Title", kParaText, true, true, true,
     [](TRVStyleTemplate& t, int) {
       Size(t, 56);
       Color(t, kAccent);
       Spacing(t, 0, 12);
     }},
    {"Subtitle", kParaText, true, true, true,
     [](TRVStyleTemplate& t, int) {
       Size(t, 30);
       FontStyle(t, fsItalic);
       Color(t, kMidGrey);
       Spacing(t, 0, 12);
     }},
    {"Emphasis", kText, false, false, true, [](TRVStyleTemplate& t, int) { FontStyle(t, fsItalic); }},
    {"Subtle Emphasis", kText, false, false, true,
     [](TRVStyleTemplate& t, int) {
       FontStyle(t, fsItalic);
       Color(t, kGrey);
     }},
    {"Intense Emphasis", kText, false, false, true,
     [](TRVStyleTemplate& t, int) {
       FontStyle(t, fsBold | fsItalic);
       Color(t, kAccent);
     }},
    {"Strong", kText, false, false, true, [](TRVStyleTemplate& t, int) { FontStyle(t, fsBold); }},
    {"Quote", kParaText, true, true, true,
     [](TRVStyleTemplate& t, int) {
       FontStyle(t, fsItalic);
       Color(t, kGrey);
       // 48 pixels are half an inch on either side.
       Indents(t, 48, 48);
       Spacing(t, 12, 12);
     }},
    {"Intense Quote", kParaText, true, true, true,
     [](TRVStyleTemplate& t, int) {
       FontStyle(t, fsBold | fsItalic);
       Color(t, kAccent);
       Indents(t, 64, 64);
       Spacing(t, 12, 12);
       // Just the bottom line, unlike "Block Text", which passes true for a full frame.
       Border(t, false);
     }},
    {"Subtle Reference", kText, false, false, true,
     [](TRVStyleTemplate& t, int) {
       AllCaps(t);
       Color(t, kMidGrey);
     }},
    {"Intense Reference", kText, false, false, true,
     [](TRVStyleTemplate& t, int) {
       AllCaps(t);
       FontStyle(t, fsBold | fsUnderline);
       Color(t, kAccent);
     }},
    {"Block Text", kParaText, true, false, true,
     [](TRVStyleTemplate& t, int) {
       FontStyle(t, fsItalic);
       Color(t, kAccent);
       Indents(t, 64, 64);
       Border(t, true);
     }},
    {"HTML Variable", kText, false, false, false, [](TRVStyleTemplate& t, int) { FontStyle(t, fsItalic); }},
    {"HTML Code", kText, false, false, false,
     [](TRVStyleTemplate& t, int) {
       Font(t, "Courier New");
       Size(t, 20);
     }},
    {"HTML Acronym", kText, false, false, false, [](TRVStyleTemplate&, int) {}},
    {"HTML Definition", kText, false, false, false, [](TRVStyleTemplate& t, int) { FontStyle(t, fsItalic); }},
    {"HTML Keyboard", kText, false, false, false,
     [](TRVStyleTemplate& t, int) {
       Font(t, "Courier New");
       Size(t, 20);
     }},
    {"HTML Sample", kText, false, false, false, [](TRVStyleTemplate& t, int) { Font(t, "Courier New"); }},
    {"HTML Typewriter", kText, false, false, false,
     [](TRVStyleTemplate& t, int) {
       Font(t, "Courier New");
       Size(t, 20);
     }},
    {"HTML Preformatted", kParaText, true, false, false,
     [](TRVStyleTemplate& t, int) {
       Font(t, "Courier New");
       Size(t, 20);
       Spacing(t, 0, 0);
     }},
    {"HTML Cite", kText, false, false, false, [](TRVStyleTemplate& t, int) { FontStyle(t, fsItalic); }},
    {"header", kPara, true, false, false, [](TRVStyleTemplate& t, int) { HeaderTabs(t); }},
    {"footer", kPara, true, false, false, [](TRVStyleTemplate& t, int) { HeaderTabs(t); }},
    {"page number", kText, false, false, false, [](TRVStyleTemplate&, int) {}},
    {"caption", kParaText, true, true, false,
     [](TRVStyleTemplate& t, int) {
       FontStyle(t, fsItalic);
       // 18 half points, or 9 points: one point below the 10 of "Normal". The note texts below use
       // the same size.
       Size(t, 18);
       Color(t, kAccent);
       Spacing(t, 0, 10);
     }},
    {"endnote reference", kText, false, false, false, [](TRVStyleTemplate& t, int) { Superscript(t); }},
    {"footnote reference", kText, false, false, false, [](TRVStyleTemplate& t, int) { Superscript(t); }},
    {"endnote text", kParaText, true, false, false,
     [](TRVStyleTemplate& t, int) {
       Size(t, 18);
       Spacing(t, 0, 0);
     }},
    {"footnote text", kParaText, true, false, false,
     [](TRVStyleTemplate& t, int) {
       Size(t, 18);
       Spacing(t, 0, 0);
     }},
    {"Sidenote Reference", kText, false, false, false, [](TRVStyleTemplate& t, int) { Superscript(t); }},
    {"Sidenote Text", kParaText, true, false, false,
     [](TRVStyleTemplate& t, int) {
       Size(t, 18);
       Spacing(t, 0, 0);
     }},
};

const QString kNumbered = QStringLiteral("%d");

// The row of a name and the number a "%d" row gives it (0 for others).
const TStandardStyleTemplate* FindStandard(const QString& aName, int& aLevel) {
  // Reset first, so the caller gets 0 both for a plain row and for no match.
  aLevel = 0;
  for (const TStandardStyleTemplate& row : kStandard) {
    const QString name = QLatin1String(row.Name);
    if (!name.endsWith(kNumbered)) {
      if (name.compare(aName, Qt::CaseInsensitive) == 0) return &row;
      continue;
    }
    // A numbered name must be the stem and exactly one digit from 1 to 9. With the stem "heading "
    // of 8 characters, "Heading 3" has 9 and gives level 3, while "heading 10" and "heading 0"
    // match nothing. Neither does the unfilled "heading %d".
    const QString stem = name.left(name.size() - kNumbered.size());
    if (aName.size() == stem.size() + 1 && aName.startsWith(stem, Qt::CaseInsensitive) &&
        aName.back() >= QLatin1Char('1') && aName.back() <= QLatin1Char('9')) {
      aLevel = aName.back().unicode() - '0';
      return &row;
    }
  }
  return nullptr;
}

int IdOfName(const TRVStyleTemplateCollection& aTemplates, const char* aName) {
  const int i = aTemplates.FindByName(QLatin1String(aName));
  // -1 is the value for "no link", so an absent template can be assigned to ParentId or NextId
  // directly.
  return i < 0 ? -1 : aTemplates[i].Id;
}

}  // namespace

// Names come out as they are in the table, with "heading %d" unfilled; a caller has to put in a
// digit before handing that name to RVAddStandardStyleTemplate.
QStringList RVStandardStyleTemplateNames() {
  QStringList names;
  for (const TStandardStyleTemplate& row : kStandard) names << QLatin1String(row.Name);
  return names;
}

// Adds a template under aName as the caller spelled it, formatted by its standard row if there is
// one. An unknown name still gives a template: a paragraph one with no properties marked by these
// steps. "Normal" should be added before the others, since the links to it are looked up at this
// moment and stay -1 if it isn't there yet.
TRVStyleTemplate& RVAddStandardStyleTemplate(TRVStyleTemplateCollection& aTemplates, const QString& aName) {
  TRVStyleTemplate t;
  t.Name = aName;
  t.Kind = kPara;
  int level = 0;
  if (const TStandardStyleTemplate* row = FindStandard(aName, level)) {
    t.Kind = row->Kind;
    t.QuickAccess = row->QuickAccess;
    if (row->ChildOfNormal) t.ParentId = IdOfName(aTemplates, "Normal");
    if (row->NextNormal) t.NextId = IdOfName(aTemplates, "Normal");
    row->Format(t, level);
  }
  return aTemplates.Add(t);
}
