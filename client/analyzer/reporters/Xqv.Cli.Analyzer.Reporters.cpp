/*
 * Gathers the results of one analyzer run into the lists and counters that each reporter holds.
 * Starting empties or refills them, CallBack or ProcessWholeDocument then adds what the engine
 * hands over, and Finished works out what needs the complete data. Library items and keywords are
 * loaded from the project's lists in Starting, so the library item walk only has to attach places
 * to entries that mostly exist already. Places are measured from the root of the document, even
 * when the item sits in nested data.
 */
#include "Xqv.Cli.Analyzer.Reporters.h"

#include <QTextBoundaryFinder>

#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Linear.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Spelling.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_TopicsKeywords.h"

namespace {

// aData is the data that directly holds the item, which can be nested in a larger document. The
// range is taken from its root, because a position counted within the nested data alone could not
// be found again from the document.
TXqvAnalyzerItemRange RangeOf(TCustomRVData& aData, int anItemNo) {
  return XqvAnalyzerItemRange(XqvAnalyzerRootOf(aData), aData, anItemNo);
}

}  // namespace

// ---------------------------------------------------------------- links

void TXqvAnalyzerReporterLinks::Starting() {
  FAnchors.clear();
  FLinks.clear();
}

// The link test and the anchor test are independent, so one item can add an entry to both lists.
void TXqvAnalyzerReporterLinks::CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item,
                                         int ItemNo, bool&) {
  if (XqvAnalyzerIsHyperlink(RVData, ItemNo)) {
    const TXqvAnalyzerItemRange r = RangeOf(RVData, ItemNo);
    TXqvAnalyzerReporterLinkInfo link;
    link.Caption = Item->ItemText;
    link.Info = Item->Tag;
    link.ParentKind = Parent()->Mode();
    link.ItemId = ItemId;
    link.LinearPos = r.LinearPos;
    link.SelStart = r.SelStart;
    link.SelLength = r.SelLength;
    FLinks.push_back(link);
  }
  // A checkpoint is attached to an item of whatever kind, so it is looked up for every item and
  // not only for those that are no link.
  if (const TRVCheckpoint* cp = RVData.GetItemCheckpoint(ItemNo)) {
    TXqvAnalyzerReporterLinkInfo anchor;
    anchor.Caption = cp->Name;
    anchor.Info = cp->Tag;
    anchor.ParentKind = Parent()->Mode();
    anchor.ItemId = ItemId;
    // The position is the one just before the item, where its checkpoint stands.
    anchor.LinearPos = RVGetLinearPosition(XqvAnalyzerRootOf(RVData), RVData, ItemNo, RVData.GetOffsBeforeItem(ItemNo));
    // An anchor marks a point and not a stretch of text. The -1 in both selection fields tells it
    // from a link's real selection; LinearPos alone locates it.
    anchor.SelStart = -1;
    anchor.SelLength = -1;
    FAnchors.push_back(anchor);
  }
}

// ---------------------------------------------------------------- counter

void TXqvAnalyzerReporterCounter::Starting() {
  FAnchorCount = FCharacterCount_Total = FCharacterCount_WithoutSpaces = 0;
  FCharacterDictionary.clear();
  FConditionsCount = 0;
  FLibItemBarcodeCount = FLibItemCounterCount = FLibItemDocumentCount = FLibItemDynamicContentCount = 0;
  FLibItemEquationCount = FLibItemHtmlCodeCount = FLibItemImageMapCount = FLibItemMovieCount = 0;
  FLibItemPictureCount = FLibItemSnippetCount = FLibItemVariableCount = 0;
  FLinkCount = FParagraphCount = 0;
  // Keywords come from the project's list and not from the documents, so this count is final
  // before the walk begins. It is 0 when there is no keyword service.
  FKeywordCount = XqvKeywords ? int(XqvKeywords->GetKeywordList(false).size()) : 0;
}

// Zero and positive style numbers are text, whose characters are counted; negative ones name
// special item kinds, each with its own counter. The link, anchor and paragraph tests at the end
// apply to every item, whichever branch it took.
void TXqvAnalyzerReporterCounter::CallBack(const QString&, TCustomRVData& RVData, TCustomRVItemInfo* Item, int ItemNo,
                                           bool&) {
  const int style = Item->StyleNo;
  if (style >= 0) CountCharacters(Item->ItemText);
  else if (style == rvsLabel) {
    // A label keeps its text in its own Text field, so that is what is counted here.
    if (auto label = dynamic_cast<TRVLabelItemInfo*>(Item)) CountCharacters(label->Text);
  } else {
    switch (style) {
      case rvsPicture:
      case rvsHotPicture: ++FLibItemPictureCount; break;
      case XqvRVStyleNoLibRawCode: ++FLibItemHtmlCodeCount; break;
      case XqvRVStyleNoLibDocument: ++FLibItemDocumentCount; break;
      case XqvRVStyleNoLibMovie: ++FLibItemMovieCount; break;
      case XqvRVStyleNoConditional: ++FConditionsCount; break;
      case XqvRVStyleNoLibVariable: ++FLibItemVariableCount; break;
      case XqvRVStyleNoLibSnippet: ++FLibItemSnippetCount; break;
      case XqvRVStyleNoImageMap: ++FLibItemImageMapCount; break;
      case XqvRVStyleNoBarCode: ++FLibItemBarcodeCount; break;
      case XqvRVStyleNoLibCounter: ++FLibItemCounterCount; break;
      case XqvRVStyleNoEquation: ++FLibItemEquationCount; break;
      case XqvRVStyleNoLibDynamicContent: ++FLibItemDynamicContentCount; break;
      default: break;
    }
  }
  if (XqvAnalyzerIsHyperlink(RVData, ItemNo)) ++FLinkCount;
  if (RVData.GetItemCheckpoint(ItemNo)) ++FAnchorCount;
  // Only an item that starts a new paragraph counts. Of three items where the second continues the
  // first and the third follows a line break, one paragraph is counted.
  if (!Item->SameAsPrev() && !Item->BR()) ++FParagraphCount;
}

// Needs the complete dictionary, hence its place after the walk. Only entries of the space
// separator category are taken off; a tab is a control character and stays in. For "a b" followed
// by a tab the total is 4 and the result 3.
void TXqvAnalyzerReporterCounter::Finished() {
  FCharacterCount_WithoutSpaces = FCharacterCount_Total;
  for (const TXqvAnalyzerCharacterInfo& c : FCharacterDictionary)
    if (c.UnicodeCategory == QChar::Separator_Space) FCharacterCount_WithoutSpaces -= c.Occurrences;
}

// The names are translated, so they are for display and for comparison with other results of this
// method, not for storing as fixed keys. A value that matches no case falls through to the last
// return.
QString TXqvAnalyzerReporterCounter::CategoryName(QChar::Category aCategory) {
  switch (aCategory) {
    case QChar::Other_Control: return XqvTr("Control");
    case QChar::Other_Format: return XqvTr("Format");
    case QChar::Other_NotAssigned: return XqvTr("Unassigned");
    case QChar::Other_PrivateUse: return XqvTr("Private use");
    case QChar::Other_Surrogate: return XqvTr("Surrogate");
    case QChar::Letter_Lowercase: return XqvTr("Lowercase letter");
    case QChar::Letter_Modifier: return XqvTr("Modified letter");
    case QChar::Letter_Other: return XqvTr("Other letter");
    case QChar::Letter_Titlecase: return XqvTr("Titlecase letter");
    case QChar::Letter_Uppercase: return XqvTr("Uppercase letter");
    case QChar::Mark_SpacingCombining: return XqvTr("Combining mark");
    case QChar::Mark_Enclosing: return XqvTr("Enclosing mark");
    case QChar::Mark_NonSpacing: return XqvTr("Non-spacing mark");
    case QChar::Number_DecimalDigit: return XqvTr("Decimal number");
    case QChar::Number_Letter: return XqvTr("Letter number");
    case QChar::Number_Other: return XqvTr("Other number");
    case QChar::Punctuation_Connector: return XqvTr("Connect punctuation");
    case QChar::Punctuation_Dash: return XqvTr("Dash punctuation");
    case QChar::Punctuation_Close: return XqvTr("Close punctuation");
    case QChar::Punctuation_FinalQuote: return XqvTr("Final punctuation");
    case QChar::Punctuation_InitialQuote: return XqvTr("Initial punctuation");
    case QChar::Punctuation_Other: return XqvTr("Other punctuation");
    case QChar::Punctuation_Open: return XqvTr("Open punctuation");
    case QChar::Symbol_Currency: return XqvTr("Currency symbol");
    case QChar::Symbol_Modifier: return XqvTr("Modifier symbol");
    case QChar::Symbol_Math: return XqvTr("Math symbol");
    case QChar::Symbol_Other: return XqvTr("Other symbol");
    case QChar::Separator_Line: return XqvTr("Line separator");
    case QChar::Separator_Paragraph: return XqvTr("Paragraph separator");
    case QChar::Separator_Space: return XqvTr("Space separator");
  }
  return XqvTr("Unknown");
}

// Splits the text into grapheme clusters, so that what a reader sees as one character is one
// entry. The letter e followed by the combining accent U+0301 adds 1 to the total and is stored
// under the two-unit key.
void TXqvAnalyzerReporterCounter::CountCharacters(const QString& aText) {
  if (aText.isEmpty()) return;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, aText);
  int start = 0;
  // The finder answers the end of each cluster and -1 after the last one, which ends the loop. For
  // "ab" the ends are 1, 2 and -1, giving the pieces 0 to 1 and 1 to 2.
  for (int end = finder.toNextBoundary(); end > 0; start = end, end = finder.toNextBoundary()) {
    const QString ch = aText.mid(start, end - start);
    ++FCharacterCount_Total;
    auto it = FCharacterDictionary.find(ch);
    // Codes and category names depend on the character alone, so they are built at its first
    // occurrence and later ones only raise the count.
    if (it != FCharacterDictionary.end()) {
      ++it->Occurrences;
      continue;
    }
    TXqvAnalyzerCharacterInfo info;
    QStringList codes, names;
    for (QChar unit : ch) {
      // The codes are those of the 16-bit units, padded to four hex digits: U+00E9 for one unit,
      // while the character U+1F600 shows as "U+D83D / U+DE00".
      codes << QStringLiteral("U+%1").arg(unit.unicode(), 4, 16, QLatin1Char('0')).toUpper();
      names << CategoryName(unit.category());
      info.UnicodeCategory = unit.category();
    }
    info.UnicodeRepresentation = codes.join(QStringLiteral(" / "));
    info.UnicodeCategoryAsString = names.join(QStringLiteral(" / "));
    // Comparing with the translated name keeps the test working in every interface language. Only
    // a cluster of exactly two surrogate units is renamed; a longer one keeps its list of names.
    const QString surrogate = CategoryName(QChar::Other_Surrogate);
    if (info.UnicodeCategoryAsString == surrogate + QStringLiteral(" / ") + surrogate)
      info.UnicodeCategoryAsString = XqvTr("Surrogate pair");
    info.Occurrences = 1;
    FCharacterDictionary.insert(ch, info);
  }
}

// ---------------------------------------------------------------- conditions

void TXqvAnalyzerReporterConditions::Starting() { FConditions.clear(); }

// Each marker gives an entry of its own, in the order of the walk; markers are not paired into
// blocks here.
void TXqvAnalyzerReporterConditions::CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item,
                                              int ItemNo, bool&) {
  auto marker = dynamic_cast<TXqvRVItemConditional*>(Item);
  if (!marker) return;
  FConditions.push_back({marker->Operation(), marker->Condition(), XqvAnalyzerTopicLocation(ItemId, RangeOf(RVData, ItemNo))});
}

// ---------------------------------------------------------------- library items

QString TXqvAnalyzerReporterLibraryItems::BrokenCaption() {
  return QStringLiteral("<%1>").arg(XqvTr("Broken"));
}

// An id without an entry gets one with the broken caption, so its use is still reported, and
// further uses of that id join the same entry. Places are appended without a check for duplicates:
// an id used twice has two places.
void TXqvAnalyzerReporterLibraryItems::AddPlace(const QString& aLibItemId, const QString& aPlace) {
  auto it = FLibItemList.find(aLibItemId);
  if (it == FLibItemList.end()) {
    TXqvAnalyzerReporterLibItemInfo broken;
    broken.Caption = BrokenCaption();
    it = FLibItemList.insert(aLibItemId, broken);
  }
  it->UsedInPlaces << aPlace;
}

void TXqvAnalyzerReporterLibraryItems::Starting() {
  // The listed items have to be in before the builds are read. AddPlace would otherwise take their
  // ids for broken ones, and a later insert would replace the entry together with its places.
  FLibItemList.clear();
  if (XqvLibraryItems)
    for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList(FIncludingOnly))
      FLibItemList.insert(i.Id, {i.Id, i.Caption, i.Extension, i.Kind, i.Source, {}});
  // Without these services only the build uses are left out; the item list stands and CallBack
  // still adds the topic uses.
  if (!XqvTemplates || !XqvBuilds || !XqvBuildsEx || !XqvBuildsMeta) return;
  // Builds refer to pictures through their template's picture variables.
  XqvTemplates->UpdateTemplateList();
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) {
    const TXqvTemplateInfo info = XqvTemplates->GetTemplateFromName(XqvBuildsEx->GetBuildTemplateOrDefault(b.Id), b.Kind);
    for (const TXqvTemplateVariableInfo& v : info.variables) {
      if (v.kind.compare(QLatin1String("libpicture"), Qt::CaseInsensitive) != 0) continue;
      const QString id = XqvBuildsMeta->GetItemMetaStringValue(b.Id, v.id, QString());
      // An empty value means that the build sets no picture for this variable. Passing it on would
      // create a broken entry under an empty id.
      if (!id.isEmpty()) AddPlace(id, XqvAnalyzerBuildLocation(b.Id));
    }
  }
}

void TXqvAnalyzerReporterLibraryItems::CallBack(const QString& ItemId, TCustomRVData& RVData, TCustomRVItemInfo* Item,
                                                int ItemNo, bool&) {
  // The places are written as topic locations, so items met in another mode are not recorded.
  if (Parent()->Mode() != amTopics) return;
  const QString id = XqvAnalyzerReferencedLibItemId(*Item);
  if (!id.isEmpty()) AddPlace(id, XqvAnalyzerTopicLocation(ItemId, RangeOf(RVData, ItemNo)));
}

// ---------------------------------------------------------------- keywords

void TXqvAnalyzerReporterKeywords::Starting() {
  // The whole result is made here, and the class has no CallBack of its own. Every keyword gets an
  // entry, whether or not a topic uses it.
  FKeywordsList.clear();
  if (!XqvKeywords || !XqvTopicsKeywords) return;
  for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false))
    FKeywordsList.insert(k.Id, {k.Id, k.Caption, XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(k.Id)});
}

// ---------------------------------------------------------------- words and spelling

void TXqvRvDxSpellHelper::EnumerateWords(TCustomRichView& aControl) {
  // Spaces and control characters separate words even when the control's delimiters do not list
  // them. Since each item is split by itself, a word that runs over two text items, as after a
  // style change in its middle, is reported as two.
  const QString& delimiters = aControl.Delimiters;
  const auto isDelimiter = [&](QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control || delimiters.contains(c);
  };
  aControl.RVData().IterateForward([&](TCustomRVData& aData, int anItemNo) {
    const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
    if (!item->IsText()) return true;
    const QString text = item->ItemText;
    const int n = int(text.size());
    // The loop has no step of its own: each pass moves k over delimiters and then over a word.
    // With the comma as delimiter, "Hi, Bob" gives "Hi" with offsets 1 and 3, then "Bob" with 5
    // and 8; the end offset is one past the last character. Trailing delimiters leave k equal to
    // start and report nothing.
    for (int k = 0; k < n;) {
      while (k < n && isDelimiter(text[k])) ++k;
      const int start = k;
      while (k < n && !isDelimiter(text[k])) ++k;
      if (k > start && FOnWordFound) FOnWordFound(aData, text.mid(start, k - start), anItemNo, start + 1, k + 1);
    }
    return true;
  });
}

TXqvAnalyzerReporterWordsAndSpelling::TXqvAnalyzerReporterWordsAndSpelling(TXqvAnalyzer* aParent)
    : TXqvAnalyzerReporter(aParent), FXqvRvDxSpellHelper(std::make_unique<TXqvRvDxSpellHelper>()) {
  // The callback captures this, which is sound because the reporter owns the helper and the helper
  // goes with it.
  FXqvRvDxSpellHelper->FOnWordFound = [this](TCustomRVData& aData, const QString& aWord, int anItemNo, int aStart,
                                             int anEnd) { WordFound(aData, aWord, anItemNo, aStart, anEnd); };
}

TXqvAnalyzerReporterWordsAndSpelling::~TXqvAnalyzerReporterWordsAndSpelling() = default;

void TXqvAnalyzerReporterWordsAndSpelling::Starting() {
  FMisspelledWordList.clear();
  FWordCount = 0;
  FCurrentItemId.clear();
}

// The id and the editor are stored first, because WordFound reads both while EnumerateWords is
// running. The editor is borrowed, so the pointer is meant for the time of this call.
void TXqvAnalyzerReporterWordsAndSpelling::ProcessWholeDocument(TCustomRichViewEdit& RVEditor) {
  FCurrentItemId = Parent()->CurrentItemId();
  FRvEditor = &RVEditor;
  FXqvRvDxSpellHelper->EnumerateWords(RVEditor);
}

// The word is counted before any of the early returns, so words in hyperlinks, and all words when
// no checker is available, are in the word count though their spelling is not checked.
void TXqvAnalyzerReporterWordsAndSpelling::WordFound(TCustomRVData& RVData, const QString& Word, int ItemNo,
                                                     int StartOffs, int EndOffs) {
  ++FWordCount;
  if (XqvAnalyzerIsHyperlink(RVData, ItemNo)) return;
  TXqvSpellChecker* checker = XqvDictionaries ? XqvDictionaries->_SpellChecker() : nullptr;
  if (!checker) return;
  // The checker's rules (addresses, numbers, capitals) apply as in the editors.
  TXqvSpellingError error;
  // Errors of a kind other than Misspelled are not listed.
  if (!checker->FindNextError(Word, 0, error) || error.Kind != TXqvSpellingErrorKind::Misspelled) return;
  TXqvAnalyzerRvItemSelection s;
  s.Kind = Parent()->Mode();
  s.ItemId = FCurrentItemId;
  s.MisspelledWord = Word;
  if (ItemNo >= 0 && FRvEditor) {
    const TCustomRVData& root = FRvEditor->RVData();
    s.SelectionStart = RVGetLinearPosition(root, RVData, ItemNo, StartOffs);
    // The length is the distance between two positions taken from the root, in the same units as
    // the start, so the pair can be used together as a selection.
    s.SelectionLength = RVGetLinearPosition(root, RVData, ItemNo, EndOffs) - s.SelectionStart;
  }
  FMisspelledWordList.push_back(s);
}
