/*
 * Keeps a rich-text document as a flat list of owned items, and edits, numbers, walks and tidies
 * that list. Lines and paragraphs are not objects of their own: they follow from the SameAsPrev
 * and BR flags of the items, which the adding, inserting and taking methods and Normalize adjust.
 * Items may own nested documents, such as table cells; BindSubData ties these to their parent, and
 * through that chain they reach the root document and its style sheet. Styles are plain indexes
 * into the sheet, so deleting styles ends in rewriting the numbers in the items. Marker and note
 * numbers are derived values, worked out again by calls of their own after edits.
 */
#include "Xqv.RichText.Data.h"

#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.Numbering.h"
#include "Xqv.Parallel.h"

#include <QStringList>

#include <algorithm>

// A null item counts as not full width, so callers may pass a missing neighbour.
bool RVIsFullWidth(const TCustomRVItemInfo* aItem) {
  return aItem && aItem->GetBoolValue(TRVItemBoolProperty::rvbpFullWidth);
}

TRVDocumentHooks::~TRVDocumentHooks() = default;
TRVDocumentOwner::~TRVDocumentOwner() = default;

// ------------------------------------------------------------------ structure

TCustomRVData::~TCustomRVData() = default;

// Climbs parent by parent. A document without a parent answers null here, so whoever asks for the
// root has to be ready for none.
TRVDocumentData* TCustomRVData::GetRootData() { return FParentData ? FParentData->GetRootData() : nullptr; }

// The sheet belongs to the root document, so nested documents have no styles until they are bound
// to a parent; null means there is no root.
TRVStyle* TCustomRVData::GetRVStyle() const {
  const TRVDocumentData* root = GetRootData();
  return root ? &root->Style() : nullptr;
}

// Counts the parents above: 0 for a document without a parent, 1 for one nested directly in it.
int TCustomRVData::GetNestingLevel() const {
  int n = 0;
  for (const TCustomRVData* d = FParentData; d; d = d->GetParentData()) ++n;
  return n;
}

// Compares addresses, not contents, and looks at this document's own items only, not at nested
// ones. The search is linear; -1 means not found.
int TCustomRVData::FindItem(const TCustomRVItemInfo* aItem) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (FItems[size_t(i)].get() == aItem) return i;
  return -1;
}

// Has to run whenever the whole list was replaced, as in AssignData and Normalize, since nested
// documents find the root and the styles through their parent.
void TCustomRVData::BindNested() {
  for (auto& item : FItems) item->BindSubData(this);
}

// ----------------------------------------------------------------- paragraphs

bool TCustomRVData::IsParaStart(int i) const {
  // The first item starts a paragraph whatever its flags say. A BR item starts a new line but
  // stays in the paragraph, which is the difference from IsFromNewLine.
  if (i <= 0) return true;
  const TCustomRVItemInfo* it = FItems[size_t(i)].get();
  return !it->SameAsPrev() && !it->BR();
}

bool TCustomRVData::IsFromNewLine(int i) const { return i <= 0 || !FItems[size_t(i)]->SameAsPrev(); }

// Walks back to the item that opens the paragraph, passing over BR lines; it stops at item 0 at
// the latest.
int TCustomRVData::GetFirstParaItem(int i) const {
  while (i > 0 && !IsParaStart(i)) --i;
  return i;
}

// Looks one item ahead and stops before the next paragraph start, or at the last item of the
// document.
int TCustomRVData::GetLastParaItem(int i) const {
  while (i + 1 < ItemCount() && !IsParaStart(i + 1)) ++i;
  return i;
}

// Reads the number from the paragraph's first item, which decides for the whole paragraph; items
// further on may hold another value after an edit. An invalid index gives 0.
int TCustomRVData::GetItemPara(int i) const {
  if (!IsValidItemNo(i)) return 0;
  return FItems[size_t(GetFirstParaItem(i))]->ParaNo;
}

// Positions in text count from 1, so 1 is before the first character; an item that is not text has
// just 0 (before it) and 1 (after it).
int TCustomRVData::GetOffsBeforeItem(int i) const { return GetItemStyle(i) >= 0 ? 1 : 0; }

// For the text "abc" this gives 4, the position after the third character; for an item that is not
// text it gives 1.
int TCustomRVData::GetOffsAfterItem(int i) const {
  return GetItemStyle(i) >= 0 ? int(FItems[size_t(i)]->ItemText.size()) + 1 : 1;
}

// --------------------------------------------------------------------- adding

void TCustomRVData::AppendParagraphOf(TRVItemPtr aItem, int aParaNo) {
  // The common end of the adding methods. A negative aParaNo means "go on in the current line"; it
  // is overruled when the document is empty, when the item or its neighbour takes the full width,
  // or when the item is a list marker, as these need a paragraph start.
  TCustomRVItemInfo* prev = FItems.empty() ? nullptr : FItems.back().get();
  bool newPara = !prev || aParaNo >= 0 || RVIsFullWidth(prev) || RVIsFullWidth(aItem.get()) ||
                 aItem->StyleNo == rvsListMarker;
  aItem->SetOption(rvioBR, false);
  if (newPara) {
    aItem->SetOption(rvioSameAsPrev, false);
    // A paragraph start that was forced without a number takes over the paragraph style in force
    // at the end of the document, or 0 in an empty one.
    aItem->ParaNo = aParaNo >= 0 ? aParaNo : (prev ? GetItemPara(ItemCount() - 1) : 0);
  } else {
    aItem->SetOption(rvioSameAsPrev, true);
    aItem->ParaNo = prev->ParaNo;
  }
  // Binding comes before the move into the list, since aItem is empty afterwards.
  aItem->BindSubData(this);
  FItems.push_back(std::move(aItem));
}

void TCustomRVData::AddItem(const QString& aName, TRVItemPtr aItem) {
  aItem->ItemText = aName;
  // Read before the item is moved: the order in which call arguments are evaluated is not fixed,
  // so reading it inside the call could go through an emptied pointer.
  int para = aItem->ParaNo;
  AppendParagraphOf(std::move(aItem), para);
}

void TCustomRVData::AddNL(const QString& aText, int aStyleNo, int aParaNo, const QString& aTag) {
  auto item = std::make_unique<TRVTextItemInfo>(aStyleNo);
  item->ItemText = aText;
  item->Tag = aTag;
  AppendParagraphOf(std::move(item), aParaNo);
}

// Splits text into lines and each line at its tabs, giving a text run per piece and a tab item
// between pieces: "a", tab, "b" becomes three items on one line. Lines after the first are either
// paragraphs in aOtherParaNo or, with aAsSingleParagraph, parts of the same paragraph.
void TCustomRVData::AddTextNL(const QString& aText, int aStyleNo, int aFirstParaNo, int aOtherParaNo,
                              bool aAsSingleParagraph, const QString& aTag) {
  QString text = aText;
  // The pair has to go first: if a lone "\r" were replaced before it, "\r\n" would become two line
  // ends and leave an empty line between.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int l = 0; l < lines.size(); ++l) {
    int para = l == 0 ? aFirstParaNo : (aAsSingleParagraph ? -1 : aOtherParaNo);
    bool lineBreak = l > 0 && aAsSingleParagraph;
    const QStringList parts = lines[l].split(QLatin1Char('\t'));
    for (int p = 0; p < parts.size(); ++p) {
      if (p > 0) {
        auto tab = std::make_unique<TRVTabItemInfo>();
        tab->TextStyleNo = aStyleNo;
        AppendParagraphOf(std::move(tab), -1);
      }
      // Empty pieces beside a tab make no run, but a line with nothing in it still gets an empty
      // run, so that the line exists in the document.
      if (!parts[p].isEmpty() || parts.size() == 1) {
        auto item = std::make_unique<TRVTextItemInfo>(aStyleNo);
        item->ItemText = parts[p];
        item->Tag = aTag;
        AppendParagraphOf(std::move(item), p == 0 ? para : -1);
      }
      if (p == 0 && lineBreak && !FItems.empty()) {
        FItems.back()->SetOption(rvioSameAsPrev, false);
        FItems.back()->SetOption(rvioBR, true);
      }
    }
  }
}

void TCustomRVData::AddBreak(int aLineWidth, TRVColor aColor, int aParaNo) {
  auto item = std::make_unique<TRVBreakItemInfo>();
  item->LineWidth = aLineWidth;
  item->Color = aColor;
  AppendParagraphOf(std::move(item), aParaNo);
}

// The document owns the picture; the returned pointer is for filling in the item and lives only as
// long as the item stays in a list.
TRVGraphicItemInfo* TCustomRVData::AddPicture(const QString& aName, int aParaNo, TRVVAlign aVAlign) {
  auto item = std::make_unique<TRVGraphicItemInfo>();
  item->ItemText = aName;
  item->VAlign = aVAlign;
  TRVGraphicItemInfo* p = item.get();
  AppendParagraphOf(std::move(item), aParaNo);
  return p;
}

void TCustomRVData::AddTab(int aTextStyleNo, int aParaNo) {
  auto item = std::make_unique<TRVTabItemInfo>();
  item->TextStyleNo = aTextStyleNo;
  AppendParagraphOf(std::move(item), aParaNo);
}

// The level is clamped to the levels a list can have, and a negative paragraph becomes 0. Number
// and text are not worked out here; UpdateListMarkers does that.
TRVMarkerItemInfo* TCustomRVData::AddListMarker(int aListNo, int aLevel, int aStartFrom, int aParaNo, bool aReset) {
  auto item = std::make_unique<TRVMarkerItemInfo>();
  item->ListNo = aListNo;
  item->Level = qBound(0, aLevel, RVMaxListLevels - 1);
  item->StartFrom = aStartFrom;
  item->Reset = aReset;
  TRVMarkerItemInfo* m = item.get();
  AppendParagraphOf(std::move(item), aParaNo < 0 ? 0 : aParaNo);
  return m;
}

// ------------------------------------------------------- insertion, deletion

void TCustomRVData::InsertItems(int aIndex, TRVItemList&& aItems) {
  // Takes over the items and leaves aItems empty. Their paragraph flags are kept as they are,
  // except at index 0, so the caller decides how the inserted items join the lines around them.
  if (aItems.empty()) return;
  aIndex = qBound(0, aIndex, ItemCount());
  // Nothing comes before the first item, so it can neither continue a line nor be a break within a
  // paragraph.
  if (aIndex == 0) {
    aItems.front()->SetOption(rvioSameAsPrev, false);
    aItems.front()->SetOption(rvioBR, false);
  }
  qsizetype n = qsizetype(aItems.size());
  FItems.insert(FItems.begin() + aIndex, std::make_move_iterator(aItems.begin()),
                std::make_move_iterator(aItems.end()));
  aItems.clear();
  // Binding waits until the items are in place and goes by index, as the insertion may have moved
  // the list's storage.
  for (qsizetype k = 0; k < n; ++k) FItems[size_t(aIndex + k)]->BindSubData(this);
}

void TCustomRVData::InsertItem(int aIndex, TRVItemPtr aItem) {
  TRVItemList list;
  list.push_back(std::move(aItem));
  InsertItems(aIndex, std::move(list));
}

// Moves items out and hands their ownership to the caller. A start outside the list or a count
// below 1 gives an empty list, and a count that runs past the end is cut. The repair has to come
// before the move, since it reads the first item taken.
TRVItemList TCustomRVData::TakeItems(int aFirst, int aCount, bool aRepairParagraph) {
  TRVItemList out;
  if (aFirst < 0 || aFirst >= ItemCount() || aCount <= 0) return out;
  aCount = qMin(aCount, ItemCount() - aFirst);
  int next = aFirst + aCount;
  if (aRepairParagraph && next < ItemCount()) {
    TCustomRVItemInfo* first = FItems[size_t(aFirst)].get();
    TCustomRVItemInfo* after = FItems[size_t(next)].get();
    // The taken range opened a line that the item after it continues. Without the repair that item
    // would be joined to the line before the range. Example: in a paragraph "A", "B", taking "A"
    // makes "B" the paragraph start, with the flags and paragraph number of "A".
    if ((!first->SameAsPrev() || aFirst == 0) && after->SameAsPrev()) {
      const quint32 paraFlags = rvioSameAsPrev | rvioBR | rvioPageBreakBefore | rvioClearLeft | rvioClearRight;
      after->ItemOptions = (after->ItemOptions & ~paraFlags) | (first->ItemOptions & paraFlags);
      if (aFirst == 0) after->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
      if (first->ParaNo >= 0) {
        after->ParaNo = first->ParaNo;
        // The rest of that line follows its new first item; the loop ends at the next item that
        // starts a line.
        for (int k = next + 1; k < ItemCount() && FItems[size_t(k)]->SameAsPrev(); ++k)
          FItems[size_t(k)]->ParaNo = first->ParaNo;
      }
    }
  }
  out.insert(out.end(), std::make_move_iterator(FItems.begin() + aFirst), std::make_move_iterator(FItems.begin() + next));
  FItems.erase(FItems.begin() + aFirst, FItems.begin() + next);
  // Covers the case the block above passes over: an item that was a BR line and now comes first
  // becomes a plain paragraph start.
  if (aRepairParagraph && !FItems.empty() && aFirst == 0) FItems.front()->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
  return out;
}

// The returned list is dropped at once, which destroys the items and whatever they own.
void TCustomRVData::DeleteItems(int aFirst, int aCount, bool aRepairParagraph) {
  TakeItems(aFirst, aCount, aRepairParagraph);
}

// The index must be valid. The new item comes with its own paragraph flags and number, as nothing
// is copied from the old one, which passes to the caller.
TRVItemPtr TCustomRVData::ReplaceItem(int aIndex, TRVItemPtr aItem) {
  TRVItemPtr old = std::move(FItems[size_t(aIndex)]);
  FItems[size_t(aIndex)] = std::move(aItem);
  FItems[size_t(aIndex)]->BindSubData(this);
  return old;
}

void TCustomRVData::Clear() {
  FItems.clear();
  EndCheckpoint.reset();
}

// The end is reckoned from aFirst as given, before it is raised to 0: a start of -2 with a count
// of 5 copies items 0 to 2. The copies are not bound to a document until they are put into one.
TRVItemList TCustomRVData::CopyItems(int aFirst, int aCount) const {
  TRVItemList out;
  for (int i = qMax(0, aFirst); i < qMin(ItemCount(), aFirst + aCount); ++i) out.push_back(FItems[size_t(i)]->Clone());
  return out;
}

// The copy is complete before the old items go. Nested documents are then bound to this document,
// so that they find its styles and not those of the source.
void TCustomRVData::AssignData(const TCustomRVData& aSource) {
  FItems = aSource.CopyItems(0, aSource.ItemCount());
  EndCheckpoint = aSource.EndCheckpoint ? std::make_unique<TRVCheckpoint>(*aSource.EndCheckpoint) : nullptr;
  BindNested();
}

// ---------------------------------------------------------------- checkpoints

void TCustomRVData::SetCheckpointInfo(int i, const QString& aTag, const QString& aName, bool aRaiseEvent) {
  // An existing checkpoint is filled in again and not replaced, so pointers to it stay good.
  auto& cp = FItems[size_t(i)]->Checkpoint;
  if (!cp) cp = std::make_unique<TRVCheckpoint>();
  cp->Tag = aTag;
  cp->Name = aName;
  cp->RaiseEvent = aRaiseEvent;
}

void TCustomRVData::RemoveCheckpoint(int i) { FItems[size_t(i)]->Checkpoint.reset(); }

int TCustomRVData::FindCheckpointByName(const QString& aName) const {
  for (int i = 0; i < ItemCount(); ++i)
    if (const TRVCheckpoint* cp = GetItemCheckpoint(i); cp && cp->Name == aName) return i;
  return -1;
}

// ---------------------------------------------------------- item text styles

int TCustomRVData::ReconcileItemTextStyle(int aItemNo) {
  return IsValidItemNo(aItemNo) ? ReconcileItemTextStyle(aItemNo, GetItemPara(aItemNo)) : -1;
}

// Returns the text style that really applies to the item in paragraph style aParaNo, or -1 for an
// invalid index. Text items carry the style in StyleNo; others may carry an associated one, and a
// negative number there is returned as it is.
int TCustomRVData::ReconcileItemTextStyle(int aItemNo, int aParaNo) {
  if (!IsValidItemNo(aItemNo)) return -1;
  TCustomRVItemInfo* it = GetItem(aItemNo);
  const bool text = it->StyleNo >= 0;
  int styleNo = text ? it->StyleNo : it->GetAssociatedTextStyleNo();
  TRVDocumentData* root = GetRootData();
  if (styleNo < 0 || !root) return styleNo;
  TRVStyle& st = root->Style();
  // This number stands for "the paragraph's default": it becomes DefStyleNo of the paragraph
  // style, or 0 when either number is outside the sheet.
  if (styleNo == rvsDefStyle) {
    const int def = aParaNo >= 0 && aParaNo < st.ParaStyles.Count() ? st.ParaStyles[aParaNo].DefStyleNo : -1;
    styleNo = def >= 0 && def < st.TextStyles.Count() ? def : 0;
  }
  if (!root->UseStyleTemplates) return styleNo;
  const int reconciled = st.ReconcileTextStyleWithPara(styleNo, aParaNo);
  // The item is written only when reconciling changed the resolved number. Otherwise an item set
  // to rvsDefStyle keeps that setting and goes on following its paragraph's default.
  if (reconciled != styleNo) {
    if (text) it->StyleNo = reconciled;
    else it->SetAssociatedTextStyleNo(reconciled);
  }
  return reconciled;
}

// -------------------------------------------------------------- list markers

namespace {

// Takes the largest value that fits until nothing is left; the pairs such as "cm" and "iv" are in
// the table, so no subtraction is needed. 1994 goes 1000, 900, 90, 4 and gives "mcmxciv". Outside
// 1 to 3999 the number is written in decimal.
QString Roman(int n, bool aUpper) {
  if (n <= 0 || n >= 4000) return QString::number(n);
  static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static const char* digits[] = {"m", "cm", "d", "cd", "c", "xc", "l", "xl", "x", "ix", "v", "iv", "i"};
  QString s;
  for (int k = 0; k < 13; ++k)
    while (n >= values[k]) {
      s += QLatin1String(digits[k]);
      n -= values[k];
    }
  return aUpper ? s.toUpper() : s;
}

QString Alpha(int n, char aFirst) {
  if (n <= 0) return QString::number(n);
  QString s;
  while (n > 0) {
    // There is no digit for zero, so 1 is taken off before each division: 26 gives "z", 27 gives
    // "aa" and 28 gives "ab". Without it, 26 would come out as two letters.
    --n;
    s.prepend(QChar(aFirst + n % 26));
    n /= 26;
  }
  return s;
}

QString FormatCounter(TRVListType aType, int n) {
  switch (aType) {
    case TRVListType::rvlstDecimal:
    case TRVListType::rvlstImageListCounter: return QString::number(n);
    case TRVListType::rvlstDecimalLeadingZero: return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    case TRVListType::rvlstLowerAlpha: return Alpha(n, 'a');
    case TRVListType::rvlstUpperAlpha: return Alpha(n, 'A');
    case TRVListType::rvlstLowerRoman: return Roman(n, false);
    case TRVListType::rvlstUpperRoman: return Roman(n, true);
    // Unicode has the final sigma at 0x03C2, between rho and sigma, and counting skips it: 17
    // gives rho (0x03C1), 18 gives sigma (0x03C3) and 24 gives omega (0x03C9).
    case TRVListType::rvlstLowerGreek: return n >= 1 && n <= 24 ? QString(QChar(0x03B1 + n - 1 + (n > 17 ? 1 : 0))) : QString::number(n);
    default: return QString();
  }
}

// A number format holds "%N:s" for the counter of level N (0-based).
QString ExpandFormat(const TRVListInfo& aList, int aLevel, const int* aCounters) {
  const TRVListLevel& lvl = aList.Levels[aLevel];
  // A level without numbering, such as a bullet, shows its format string as it stands, with no
  // placeholders replaced.
  if (!lvl.HasNumbering()) return lvl.FormatString;
  // An empty format falls back to the level's own counter and a dot: for level 2 the pattern
  // becomes "%2:s.", so a decimal counter of 5 shows as "5.".
  QString f = lvl.FormatString.isEmpty() ? QStringLiteral("%%1:s.").arg(aLevel) : lvl.FormatString;
  QString out;
  for (int i = 0; i < f.size(); ++i) {
    if (f[i] == QLatin1Char('%') && i + 3 < f.size() && f[i + 1].isDigit() && f[i + 2] == QLatin1Char(':') &&
        f[i + 3] == QLatin1Char('s')) {
      int l = f[i + 1].digitValue();
      // Each counter is written in the list type of its own level, so "%0:s.%1:s" can give "2.b".
      // A placeholder for a deeper level than the marker's, or one the list lacks, is dropped
      // without a trace.
      if (l <= aLevel && l < aList.Levels.size()) out += FormatCounter(aList.Levels[l].ListType, aCounters[l]);
      i += 3;
    } else {
      out += f[i];
    }
  }
  return out;
}

}  // namespace

// Starts from an empty numbering, so the whole document is counted afresh; nested documents come
// here too and therefore never carry on the numbers of the document around them.
void TCustomRVData::UpdateListMarkers() {
  TRVListNumbering state;
  RVUpdateListMarkers(*this, state, 0);
}

namespace {

// What a marker's numbering reads of it.
struct TMarkerFields {
  TRVMarkerItemInfo* Marker;
  int ListNo;
  int Level;
  int StartFrom;
  bool Reset;
};

TMarkerFields FieldsOf(TRVMarkerItemInfo& m) { return {&m, m.ListNo, m.Level, m.StartFrom, m.Reset}; }

// What the numbering so far (which it moves on) gives a marker: no list
// style (no number, no text), a list without levels (no text, the number
// kept) or a number at a level, with the values its text shows.
struct TMarkerNumber {
  enum : unsigned char { NoList, NoLevels, Numbered } Kind = NoList;
  int Level = 0;
  int Counter = 0;
  int Shown[RVMaxListLevels] = {};
};

// Moves the numbering on by one marker, so it has to be called once per marker and in document
// order. It writes to aState alone and not to the marker, which lets the texts be made later.
TMarkerNumber NumberOf(const TMarkerFields& m, const TRVStyle* aStyle, TRVListNumbering& aState) {
  TMarkerNumber n;
  if (!aStyle || m.ListNo < 0 || m.ListNo >= aStyle->ListStyles.Count()) return n;
  const TRVListInfo& list = aStyle->ListStyles[m.ListNo];
  n.Kind = TMarkerNumber::NoLevels;
  if (list.Levels.isEmpty()) return n;
  n.Kind = TMarkerNumber::Numbered;
  const int lvl = qBound(0, m.Level, int(list.Levels.size()) - 1);
  // Counters are kept per list style, so markers of one list go on counting across paragraphs and
  // across markers of other lists between them.
  TRVListNumbering::TState& st = aState.States[m.ListNo];
  // Three cases: a marker with Reset takes its own StartFrom, the first one at a level takes the
  // level's StartFrom, and others add 1. With a start of 1, three plain markers give 1, 2, 3.
  if (m.Reset) st.Counters[lvl] = m.StartFrom;
  else if (!st.Started[lvl]) st.Counters[lvl] = list.Levels[lvl].StartFrom;
  else ++st.Counters[lvl];
  st.Started[lvl] = true;
  // A marker ends the deeper levels that ask for a reset: after 1, 1.1, 1.2 and 2, the next one
  // below is 2.1. A level without rvloLevelReset keeps counting and would give 2.3.
  for (int d = lvl + 1; d < RVMaxListLevels; ++d)
    if (d >= list.Levels.size() || (list.Levels[d].Options & rvloLevelReset)) st.Started[d] = false;
  n.Level = lvl;
  n.Counter = st.Counters[lvl];
  // A level above that never started shows its start value.
  for (int l = 0; l < RVMaxListLevels; ++l)
    n.Shown[l] = st.Started[l] || l >= list.Levels.size() ? st.Counters[l] : list.Levels[l].StartFrom;
  return n;
}

// Numbered comes only from a present style sheet and a valid list number, so that case may use
// both unchecked, provided aStyle is the sheet that NumberOf was given.
void ApplyNumber(const TMarkerFields& m, const TMarkerNumber& n, const TRVStyle* aStyle) {
  switch (n.Kind) {
    case TMarkerNumber::NoList:
      m.Marker->Counter = 0;
      m.Marker->MarkerText.clear();
      break;
    case TMarkerNumber::NoLevels: m.Marker->MarkerText.clear(); break;
    case TMarkerNumber::Numbered:
      m.Marker->Counter = n.Counter;
      m.Marker->MarkerText = ExpandFormat(aStyle->ListStyles[m.ListNo], n.Level, n.Shown);
      break;
  }
}

// The marker's number and text from the numbering so far (which it moves on).
void NumberMarker(TRVMarkerItemInfo& m, const TRVStyle* aStyle, TRVListNumbering& aState) {
  const TMarkerFields f = FieldsOf(m);
  ApplyNumber(f, NumberOf(f, aStyle, aState), aStyle);
}

// Items [aFrom, aTo): the markers among them (in order), while the
// documents of the others (a table's cells) are numbered, each by itself.
template <class OnMarker>
void WalkForMarkers(TCustomRVData& aData, int aFrom, int aTo, OnMarker aOnMarker) {
  constexpr int kAhead = 8;  // items live apart: the one a few steps on is asked for early
  for (int k = aFrom; k < aTo; ++k) {
    if (k + kAhead < aTo) __builtin_prefetch(aData.GetItem(k + kAhead));
    TCustomRVItemInfo* it = aData.GetItem(k);
    if (it->IsText()) continue;  // most items: no marker, no sub-documents
    if (auto m = dynamic_cast<TRVMarkerItemInfo*>(it)) {
      aOnMarker(*m);
      continue;
    }
    // Nested documents are numbered during the walk. They start their own count, so it makes no
    // difference that the outer markers may not have their numbers yet.
    std::vector<TCustomRVData*> subs;
    it->GetSubData(subs);
    for (TCustomRVData* d : subs) d->UpdateListMarkers();
  }
}

}  // namespace

// To number from a later item on, aState must hold the counts as they stand after the items before
// it; a fresh state would start the lists again. Both ways below give the same result.
void RVUpdateListMarkers(TCustomRVData& aData, TRVListNumbering& aState, int aFirstItem) {
  const TRVStyle* style = aData.GetRVStyle();
  const int from = std::max(0, aFirstItem), to = aData.ItemCount();
  // A long document (a whole build's topics) is walked in parts side by side,
  // as the walk over its items is most of the work; only its markers are
  // then numbered in order. The parts touch their own items only, and the
  // style sheet only by reading.
  constexpr int kItemsPerPart = 1 << 15;
  // Rounds up, so a short rest makes a part of its own. 98304 items are 3 parts and go one after
  // another; 98305 are 4 and go side by side. An empty range gives fewer than 4 parts and falls
  // through the plain walk.
  const int parts = (to - from + kItemsPerPart - 1) / kItemsPerPart;
  if (parts < 4 || XqvParallelThreads() <= 1) {
    WalkForMarkers(aData, from, to, [&](TRVMarkerItemInfo& m) { NumberMarker(m, style, aState); });
    return;
  }
  // Then the numbers are worked out in order from what the walk read of
  // each marker (the markers themselves live apart), and the texts made
  // side by side again.
  std::vector<std::vector<TMarkerFields>> markers(static_cast<size_t>(parts));
  // Each part adds to its own inner list, and the outer one has its full size beforehand, so the
  // threads share no container that grows.
  XqvParallelFor(parts, [&](int k) {
    const int a = from + k * kItemsPerPart;
    WalkForMarkers(aData, a, std::min(to, a + kItemsPerPart),
                   [&](TRVMarkerItemInfo& m) { markers[size_t(k)].push_back(FieldsOf(m)); });
  });
  std::vector<std::vector<TMarkerNumber>> numbers(markers.size());
  // This step stays on one thread because each number depends on those before it. The parts are
  // successive ranges, so taking them by index gives document order.
  for (size_t k = 0; k < markers.size(); ++k) {
    numbers[k].reserve(markers[k].size());
    for (const TMarkerFields& m : markers[k]) numbers[k].push_back(NumberOf(m, style, aState));
  }
  // By now the numbers are only read, and each marker belongs to one part, so no two threads write
  // to the same marker.
  XqvParallelFor(parts, [&](int k) {
    const std::vector<TMarkerFields>& m = markers[size_t(k)];
    for (size_t j = 0; j < m.size(); ++j) ApplyNumber(m[j], numbers[size_t(k)][j], style);
  });
}

// ---------------------------------------------------------------------- walks

bool TCustomRVData::IterateForward(const TRVItemCallback& aCallback) {
  int n = ItemCount();
  // The callback may change the list. The second test guards against a list that became shorter,
  // while the count taken at the start keeps items appended during the walk from being visited.
  for (int i = 0; i < n && i < ItemCount(); ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    if (!aCallback(*this, i)) return false;
    // Nested documents are entered only if the item is still in its place; if the callback removed
    // or replaced it, the old pointer is compared but not followed.
    if (i < ItemCount() && GetItem(i) == item) {
      std::vector<TCustomRVData*> subs;
      item->GetSubData(subs);
      for (TCustomRVData* d : subs)
        if (!d->IterateForward(aCallback)) return false;
    }
  }
  return true;
}

// Goes from the last item to the first, with nested documents in reverse too, but an item is still
// reported before what is nested in it.
bool TCustomRVData::IterateBackward(const TRVItemCallback& aCallback) {
  for (int i = ItemCount() - 1; i >= 0; --i) {
    // The callback may have removed several items, so the index can lie past the new end; the walk
    // steps down until it is valid again.
    if (i >= ItemCount()) continue;
    TCustomRVItemInfo* item = GetItem(i);
    if (!aCallback(*this, i)) return false;
    if (i < ItemCount() && GetItem(i) == item) {
      std::vector<TCustomRVData*> subs;
      item->GetSubData(subs);
      for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (!(*it)->IterateBackward(aCallback)) return false;
    }
  }
  return true;
}

// ----------------------------------------------------------------- plain text

QString TCustomRVData::GetPlainText(int aLineWidth, bool aTextOnly) {
  if (ItemCount() == 0) return QString();
  return GetRangeText(0, GetOffsBeforeItem(0), ItemCount() - 1, GetOffsAfterItem(ItemCount() - 1), aLineWidth,
                      aTextOnly);
}

QString TCustomRVData::GetRangeText(int aFirstItem, int aFirstOffs, int aLastItem, int aLastOffs, int aLineWidth,
                                    bool aTextOnly) {
  QString out;
  if (!IsValidItemNo(aFirstItem) || !IsValidItemNo(aLastItem) || aFirstItem > aLastItem) return out;
  // Brings the marker texts up to date before they are read, so the method changes markers
  // although it only returns text.
  UpdateListMarkers();
  for (int i = aFirstItem; i <= aLastItem; ++i) {
    TCustomRVItemInfo* item = GetItem(i);
    // Line ends go before the item that starts a line, so the text neither begins nor ends with
    // one on account of the range itself. BR lines and paragraphs are written alike.
    if (i > aFirstItem && IsFromNewLine(i)) out += QLatin1String("\r\n");
    if (item->StyleNo >= 0) {
      // Turns positions counted from 1 into indexes from 0: in "Hello", positions 2 to 4 give the
      // indexes 1 to 3, which is "el".
      int from = i == aFirstItem ? qMax(0, aFirstOffs - 1) : 0;
      int to = i == aLastItem ? qMin(int(item->ItemText.size()), aLastOffs - 1) : int(item->ItemText.size());
      if (to > from) out += QStringView(item->ItemText).mid(from, to - from);
    } else {
      // An item that is not text is taken whole or not at all: left out when the range starts
      // after it or ends before it. When the range is this one item, the offsets are not looked
      // at.
      if (i == aFirstItem && aFirstOffs >= 1 && aFirstItem != aLastItem) continue;
      if (i == aLastItem && aLastOffs <= 0 && aFirstItem != aLastItem) continue;
      QString t;
      if (item->AsText(*this, i, aLineWidth, aTextOnly, t)) out += t;
    }
  }
  return out;
}

// -------------------------------------------------------------- normalisation

void TCustomRVData::Normalize(int aFrom) {
  // Without a style sheet the counts are 1, so style 0 remains the only valid number.
  TRVStyle* style = GetRVStyle();
  const int textCount = style ? style->TextStyles.Count() : 1;
  const int paraCount = style ? style->ParaStyles.Count() : 1;
  aFrom = qBound(0, aFrom, ItemCount());
  TRVItemList out;
  out.reserve(FItems.size());
  // Items before aFrom pass through without being checked, but the last of them is still the
  // neighbour of the first item checked, and a matching run may be merged into it.
  for (int i = 0; i < aFrom; ++i) out.push_back(std::move(FItems[size_t(i)]));
  for (size_t i = size_t(aFrom); i < FItems.size(); ++i) {
    // From here until the new list is stored, the slots of FItems are emptied one by one, so
    // nothing in the loop may reach this document's items through it.
    TRVItemPtr item = std::move(FItems[i]);
    TCustomRVItemInfo* prev = out.empty() ? nullptr : out.back().get();
    // Style numbers that the style sheet does not have become 0.
    if (item->StyleNo >= textCount) item->StyleNo = 0;
    int ats = item->GetAssociatedTextStyleNo();
    if (ats >= textCount) item->SetAssociatedTextStyleNo(0);
    if (item->ParaNo < 0 || item->ParaNo >= paraCount) item->ParaNo = 0;
    // Paragraph flags.
    bool mustStart = !prev || RVIsFullWidth(prev) || RVIsFullWidth(item.get()) || item->StyleNo == rvsListMarker;
    if (mustStart && item->SameAsPrev()) item->SetOption(rvioSameAsPrev, false);
    if (mustStart && item->BR()) item->SetOption(rvioBR, false);
    if (!prev) item->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
    bool paraStart = !item->SameAsPrev() && !item->BR();
    // Items within a paragraph take the number of the item before, so the paragraph start's number
    // spreads through the whole paragraph, BR lines included.
    if (!paraStart && prev) item->ParaNo = prev->ParaNo;
    // Nested documents.
    std::vector<TCustomRVData*> subs;
    item->GetSubData(subs);
    for (TCustomRVData* d : subs) d->Normalize(0);
    // Merge with the previous text run of the same style on the same line.
    if (prev && item->StyleNo >= 0 && prev->StyleNo == item->StyleNo && item->SameAsPrev() && !item->Checkpoint &&
        prev->Tag == item->Tag && prev->ExtraIntProperties() == item->ExtraIntProperties() &&
        prev->ExtraStrProperties() == item->ExtraStrProperties()) {
      // The merged run is dropped and prev stays last in the new list, so a chain of equal runs
      // collapses into the first. A run with a checkpoint is not merged into the one before, since
      // its checkpoint would be lost.
      prev->ItemText += item->ItemText;
      continue;
    }
    // An empty text run next to other items of its line goes; its line
    // start passes to the item after it.
    if (prev && item->StyleNo >= 0 && item->ItemText.isEmpty() && item->SameAsPrev() && !item->Checkpoint) continue;
    // The size test keeps an empty run from before aFrom in place, as those items are not to be
    // removed.
    if (prev && prev->StyleNo >= 0 && prev->ItemText.isEmpty() && !prev->Checkpoint && item->SameAsPrev() &&
        out.size() > size_t(aFrom)) {
      // The item takes the empty run's place and so its line flags: an empty run that starts a
      // paragraph, followed by "abc", leaves "abc" as the paragraph start.
      item->ItemOptions = (item->ItemOptions & ~quint32(rvioSameAsPrev | rvioBR | rvioPageBreakBefore)) |
                          (prev->ItemOptions & (rvioSameAsPrev | rvioBR | rvioPageBreakBefore));
      item->ParaNo = prev->ParaNo;
      out.pop_back();
      if (out.empty()) item->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
    }
    out.push_back(std::move(item));
  }
  FItems = std::move(out);
  // A document nested in an item keeps at least one empty run; one without a parent item may stay
  // empty.
  if (FItems.empty() && GetParentItem()) AddNL(QString(), 0, 0);
  BindNested();
}

// ------------------------------------------------------------ nested kinds

void TRVTableCellData::AssignProperties(const TRVTableCellData& s) {
  // Copies the cell's settings only; its items are not touched and are copied through AssignData.
  // A new cell property has to be added here, or copied cells lose it.
  ColSpan = s.ColSpan;
  RowSpan = s.RowSpan;
  BestWidth = s.BestWidth;
  BestHeight = s.BestHeight;
  Color = s.Color;
  BorderColor = s.BorderColor;
  BorderLightColor = s.BorderLightColor;
  VAlign = s.VAlign;
  VisibleBorders = s.VisibleBorders;
  BackgroundImageFileName = s.BackgroundImageFileName;
  BackgroundImageData = s.BackgroundImageData;
  BackgroundImageFormat = s.BackgroundImageFormat;
  BackgroundStyle = s.BackgroundStyle;
  Opacity = s.Opacity;
  Hint = s.Hint;
  Tag = s.Tag;
}

// ------------------------------------------------------------- root document

TRVDocumentData::TRVDocumentData() : FStyle(std::make_shared<TRVStyle>()) {}
// A null sheet is replaced by a new one here and ignored in SetStyle, so FStyle is not null and
// may be used unchecked.
TRVDocumentData::TRVDocumentData(std::shared_ptr<TRVStyle> aStyle)
    : FStyle(aStyle ? std::move(aStyle) : std::make_shared<TRVStyle>()) {}
TRVDocumentData::~TRVDocumentData() = default;

void TRVDocumentData::SetStyle(std::shared_ptr<TRVStyle> aStyle) {
  if (aStyle) FStyle = std::move(aStyle);
}

// Created on first request, so asking for a header or footer brings it into being. It has this
// document as its parent and so finds the styles, but it is not among the items, and walks over
// the document do not reach it.
TCustomRVData& TRVDocumentData::HeaderFooter(int aKind) {
  if (aKind < 0 || aKind >= HeaderFooterCount)
    throw ERichTextError(QStringLiteral("Unknown header or footer kind %1").arg(aKind));
  auto& d = FHeaderFooter[aKind];
  if (!d) {
    d = std::make_unique<TRVNoteData>();
    d->SetParent(this, nullptr);
  }
  return *d;
}

std::vector<TRVNoteItemInfo*> TRVDocumentData::GetNotes() { return RVNotesFrom(*this, 0); }

std::vector<TRVNoteItemInfo*> RVNotesFrom(TRVDocumentData& aDoc, int aFirstItem) {
  std::vector<TRVNoteItemInfo*> notes;
  // Answers true throughout, so the walk is not cut short. A note is listed before notes nested
  // inside it.
  auto visit = [&](TCustomRVData& d, int i) {
    TCustomRVItemInfo* it = d.GetItem(i);
    if (it->IsText()) return true;  // most items; a type test costs more
    if (auto n = dynamic_cast<TRVNoteItemInfo*>(it)) notes.push_back(n);
    return true;
  };
  if (aFirstItem <= 0) {
    aDoc.IterateForward(visit);
    return notes;
  }
  // Each root item, then its nested documents, as the whole walk goes.
  for (int i = aFirstItem; i < aDoc.ItemCount(); ++i) {
    TCustomRVItemInfo* item = aDoc.GetItem(i);
    visit(aDoc, i);
    if (item->IsText()) continue;
    std::vector<TCustomRVData*> subs;
    item->GetSubData(subs);
    for (TCustomRVData* d : subs) d->IterateForward(visit);
  }
  return notes;
}

void TRVDocumentData::UpdateNoteNumbers() {
  int counters[4] = {0, 0, 0, 0};
  RVUpdateNoteNumbers(*this, counters, 0);
}

// Counts footnotes, endnotes, sidenotes and text boxes apart, in document order, the first of each
// being 1. To start at a later item, the caller passes the counters as they stand after the items
// before it.
void RVUpdateNoteNumbers(TRVDocumentData& aDoc, int (&counters)[4], int aFirstItem) {
  for (TRVNoteItemInfo* n : RVNotesFrom(aDoc, aFirstItem)) {
    int kind = n->StyleNo == rvsEndnote ? 1 : n->StyleNo == rvsSidenote ? 2 : n->StyleNo == rvsTextBox ? 3 : 0;
    n->Counter = ++counters[kind];
  }
}

// Formats the Counter stored in the note, so UpdateNoteNumbers has to run first. Endnotes and
// footnotes follow the sheet's settings, other kinds are decimal; in lower-case letters 28 gives
// "ab".
QString TRVDocumentData::NoteNumberText(const TRVNoteItemInfo& aNote) const {
  TRVSeqType seq = aNote.StyleNo == rvsEndnote ? FStyle->EndnoteNumbering
                   : aNote.StyleNo == rvsFootnote ? FStyle->FootnoteNumbering
                                                  : TRVSeqType::rvseqDecimal;
  switch (seq) {
    case TRVSeqType::rvseqLowerAlpha: return FormatCounter(TRVListType::rvlstLowerAlpha, aNote.Counter);
    case TRVSeqType::rvseqUpperAlpha: return FormatCounter(TRVListType::rvlstUpperAlpha, aNote.Counter);
    case TRVSeqType::rvseqLowerRoman: return FormatCounter(TRVListType::rvlstLowerRoman, aNote.Counter);
    case TRVSeqType::rvseqUpperRoman: return FormatCounter(TRVListType::rvlstUpperRoman, aNote.Counter);
    default: return QString::number(aNote.Counter);
  }
}

namespace {

template <class T>
std::vector<int> Renumber(TRVStyleCollection<T>& aStyles, std::vector<bool> aUsed, bool aKeepFirst) {
  // Returns the new number for each old one, with -1 for a deleted style. If styles 0 and 2 of
  // three are used, the map is 0, -1, 1 and style 1 goes.
  std::vector<int> map(aUsed.size(), -1);
  if (!aUsed.empty() && aKeepFirst) aUsed[0] = true;
  int next = 0;
  for (size_t i = 0; i < aUsed.size(); ++i)
    if (aUsed[i]) map[i] = next++;
  // Deletes from the end, so that the indexes still to be deleted stay right.
  for (int i = int(aUsed.size()) - 1; i >= 0; --i)
    if (!aUsed[size_t(i)]) aStyles.Delete(i);
  return map;
}

// A number outside the map is returned unchanged. That covers negative numbers, special values
// past the end, and the empty map of a collection that was not to be cleaned.
int MapRef(const std::vector<int>& aMap, int aIndex, int aInvalid) {
  return aIndex >= 0 && aIndex < int(aMap.size()) ? (aMap[size_t(aIndex)] >= 0 ? aMap[size_t(aIndex)] : aInvalid)
                                                  : aIndex;
}

}  // namespace

void TRVDocumentData::DeleteUnusedStyles(bool aTextStyles, bool aParaStyles, bool aListStyles) {
  DeleteUnusedStyles(aTextStyles, aParaStyles, aListStyles, {});
}

// Works in three steps: mark what is in use, delete the rest, then rewrite the numbers in styles
// and items. Items held outside the document have to be handed in through aKept, or their numbers
// would point at the wrong styles afterwards.
void TRVDocumentData::DeleteUnusedStyles(bool aTextStyles, bool aParaStyles, bool aListStyles,
                                         const std::vector<TRVItemList*>& aKept) {
  // The sheet is changed in place. It is a shared object, so another document holding the same one
  // would see its styles renumbered while its items are not.
  TRVStyle& st = *FStyle;
  std::vector<TCustomRVData*> docs{this};
  // Headers and footers are outside the document's items, so they are added by hand; otherwise
  // styles used only there would be deleted.
  for (auto& hf : FHeaderFooter)
    if (hf) docs.push_back(hf.get());
  // Every item of the documents and of the kept lists, nested ones included.
  const auto forEachItem = [&](const std::function<void(TCustomRVItemInfo*)>& aVisit) {
    const auto visit = [&](TCustomRVData& d, int i) {
      aVisit(d.GetItem(i));
      return true;
    };
    for (TCustomRVData* doc : docs) doc->IterateForward(visit);
    for (TRVItemList* list : aKept)
      for (TRVItemPtr& it : *list) {
        aVisit(it.get());
        std::vector<TCustomRVData*> subs;
        it->GetSubData(subs);
        for (TCustomRVData* sub : subs)
          if (sub) sub->IterateForward(visit);
      }
  };
  std::vector<bool> text(size_t(st.TextStyles.Count()), false), para(size_t(st.ParaStyles.Count()), false),
      list(size_t(st.ListStyles.Count()), false);
  // Numbers outside the sheet are passed over, among them the negative StyleNo values of items
  // that are not text.
  auto mark = [](std::vector<bool>& v, int i) {
    if (i >= 0 && i < int(v.size())) v[size_t(i)] = true;
  };
  forEachItem([&](TCustomRVItemInfo* it) {
    mark(text, it->StyleNo);
    mark(text, it->GetAssociatedTextStyleNo());
    mark(para, it->ParaNo);
    if (auto m = dynamic_cast<TRVMarkerItemInfo*>(it)) mark(list, m->ListNo);
  });
  // Styles that kept styles name (next, default, base) stay too.
  for (bool changed = true; changed;) {
    changed = false;
    auto keep = [&](std::vector<bool>& v, int i) {
      if (i >= 0 && i < int(v.size()) && !v[size_t(i)]) {
        v[size_t(i)] = true;
        changed = true;
      }
    };
    for (int i = 0; i < st.TextStyles.Count(); ++i)
      if (text[size_t(i)]) {
        keep(text, st.TextStyles[i].NextStyleNo);
        keep(text, st.TextStyles[i].BaseStyleNo);
      }
    for (int i = 0; i < st.ParaStyles.Count(); ++i)
      if (para[size_t(i)]) {
        keep(para, st.ParaStyles[i].NextParaNo);
        keep(para, st.ParaStyles[i].BaseStyleNo);
        keep(text, st.ParaStyles[i].DefStyleNo);
      }
  }
  std::vector<int> tmap, pmap, lmap;
  // Text style 0 and paragraph style 0 stay even when unused, since 0 is what invalid numbers fall
  // back to. Lists have no such fallback, so an unused first list goes as well.
  if (aTextStyles) tmap = Renumber(st.TextStyles, text, true);
  if (aParaStyles) pmap = Renumber(st.ParaStyles, para, true);
  if (aListStyles) lmap = Renumber(st.ListStyles, list, false);
  for (int i = 0; i < st.TextStyles.Count(); ++i) {
    TFontInfo& f = st.TextStyles[i];
    f.NextStyleNo = MapRef(tmap, f.NextStyleNo, -1);
    f.BaseStyleNo = MapRef(tmap, f.BaseStyleNo, -1);
  }
  for (int i = 0; i < st.ParaStyles.Count(); ++i) {
    TParaInfo& p = st.ParaStyles[i];
    p.NextParaNo = MapRef(pmap, p.NextParaNo, -1);
    p.BaseStyleNo = MapRef(pmap, p.BaseStyleNo, -1);
    p.DefStyleNo = MapRef(tmap, p.DefStyleNo, -1);
  }
  st.TextStyles.InvalidateIndex();
  st.ParaStyles.InvalidateIndex();
  // Each item has to be reached exactly once, so aKept must not hold items that are also in the
  // documents. With the map 0, -1, 1 an item of style 2 becomes 1; mapped a second time it would
  // become 0.
  forEachItem([&](TCustomRVItemInfo* it) {
    if (it->StyleNo >= 0) it->StyleNo = MapRef(tmap, it->StyleNo, 0);
    int a = it->GetAssociatedTextStyleNo();
    if (a >= 0) it->SetAssociatedTextStyleNo(MapRef(tmap, a, 0));
    it->ParaNo = MapRef(pmap, it->ParaNo, 0);
    if (auto m = dynamic_cast<TRVMarkerItemInfo*>(it)) m->ListNo = MapRef(lmap, m->ListNo, -1);
  });
}
