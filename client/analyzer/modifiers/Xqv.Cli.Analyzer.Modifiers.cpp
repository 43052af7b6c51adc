/*
 * Three reporters that change documents during an analyzer run: one redirects references from
 * merged library items to a final one, one writes default picture properties to the references of
 * one library item, and one retargets or removes hyperlinks at given places. The first two act
 * item by item in CallBack. The hyperlink modifier does its work in ProcessWholeDocument, ends the
 * item walk at once and tells the analyzer through DoSaveBack whether the document changed.
 * Settings are public members that must be filled in before the run.
 */
#include "Xqv.Cli.Analyzer.Modifiers.h"

#include <stdexcept>

#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.Services.DebugLogging.h"
#include "u_Cli_Func_LibraryItems.h"

// ---------------------------------------------------------------- merge

bool TXqvAnalyzerModifierMergeLibItems::IsMerged(const QString& anId) const {
  // Ids match the list in any letter case. Starting and CallBack share this test, so deleting and
  // redirecting go by the same ids.
  return anId != FinalItem && ItemListToMerge.contains(anId, Qt::CaseInsensitive);
}

// Runs before the first document is loaded. A listed system variable is not deleted, yet its
// references are still redirected, because CallBack does not look at the kind.
void TXqvAnalyzerModifierMergeLibItems::Starting() {
  if (!XqvLibraryItems) return;
  for (const TXqvLibraryItemsInfo& i : XqvLibraryItems->GetItemList({}))
    if (i.Kind != xlkSystemVariable && IsMerged(i.Id)) XqvLibraryItems->DeleteItem(i.Id);
}

void TXqvAnalyzerModifierMergeLibItems::CallBack(const QString&, TCustomRVData& RVData, TCustomRVItemInfo* Item,
                                                 int ItemNo, bool&) {
  // References come in two forms: a library item holds the id in a field of its own, a picture in
  // its item text. A picture whose text is a web address outside the list stays as it is.
  if (auto lib = dynamic_cast<TXqvRVItemFromLib*>(Item)) {
    if (IsMerged(lib->LibItemId())) lib->SetLibItemId(FinalItem);
  } else if (XqvAnalyzerIsPictureItem(*Item) && IsMerged(Item->ItemText)) {
    RVData.SetItemText(ItemNo, FinalItem);
  }
}

// ---------------------------------------------------------------- picture defaults

namespace {

// The "no value" of the integer conversions: such a value leaves the
// property unchanged.
constexpr int kNoInt = -2147483647;

template <class I>
std::shared_ptr<I> TryService() {
  return xqv::di::GlobalContainer().TryResolve<I>();
}

}  // namespace

// Either service may be absent. ToInt and ToStr then convert by themselves, and logging is left
// out.
TXqvAnalyzerModifierApplyDefaultsToLibItems::TXqvAnalyzerModifierApplyDefaultsToLibItems(TXqvAnalyzer* aParent)
    : TXqvAnalyzerReporter(aParent),
      FSvcDebugLogging(TryService<IXqvServiceDebugLogging>()),
      FSvcUtils(TryService<IXqvCliServiceUtils>()) {}

TXqvAnalyzerModifierApplyDefaultsToLibItems::~TXqvAnalyzerModifierApplyDefaultsToLibItems() = default;

int TXqvAnalyzerModifierApplyDefaultsToLibItems::ToInt(const QVariant& aValue, int aDefault) const {
  if (FSvcUtils) return FSvcUtils->VarToIntDef(aValue, aDefault);
  bool ok = false;
  // Without the service " 12 " gives 12. Null and text such as "abc" leave ok false, so the
  // default is answered and not 0.
  const int v = aValue.isNull() ? 0 : aValue.toString().trimmed().toInt(&ok);
  return ok ? v : aDefault;
}

QString TXqvAnalyzerModifierApplyDefaultsToLibItems::ToStr(const QVariant& aValue) const {
  return FSvcUtils ? FSvcUtils->VarToStrDef(aValue, QString()) : aValue.toString();
}

void TXqvAnalyzerModifierApplyDefaultsToLibItems::CallBack(const QString&, TCustomRVData&, TCustomRVItemInfo* Item,
                                                           int, bool&) {
  const QString id = XqvAnalyzerReferencedLibItemId(*Item);
  // The kind comes from the analyzer's library list, which just the full Analyze loads. After
  // AnalyzeTopicList the look-up answers -1, and no item matches a real kind.
  if (id.isEmpty() || id != ItemId || Parent()->GetLibItemKindFromLibItemId(id) != ItemKind) return;
  // Counts matching references, whether or not a property really gets a new value.
  ++UpdatedItemsCount;
  // A null setting or one that does not convert leaves the item's property untouched.
  const auto setInt = [&](const QVariant& aValue, int aProp) {
    if (aValue.isNull()) return;
    if (const int v = ToInt(aValue, kNoInt); v != kNoInt) Item->SetExtraIntProperty(aProp, v);
  };
  if (!DefaultPictureAlign.isNull()) {
    const int v = ToInt(DefaultPictureAlign, kNoInt);
    // Only the alignments a picture has; anything else leaves it as it is.
    if (v != kNoInt && v >= int(TRVVAlign::rvvaBaseline) && v <= int(TRVVAlign::rvvaRight)) Item->VAlign = TRVVAlign(v);
  }
  if (!DefaultPictureAltText.isNull()) Item->SetExtraStrProperty(rvespAlt, ToStr(DefaultPictureAltText));
  if (!DefaultPictureClassNames.isNull())
    Item->SetExtraStrPropertyEx(XqvRVExtraStrPropHtmlClassNames, ToStr(DefaultPictureClassNames));
  setInt(DefaultPictureMarginsLeftRight, rvepOuterHSpacing);
  setInt(DefaultPictureMarginsTopBottom, rvepOuterVSpacing);
  setInt(DefaultPicturePadding, rvepSpacing);
  // Width and height have no such null test: they are written to each matching item, with 0 as the
  // default, so an earlier size is not kept.
  Item->SetExtraIntProperty(rvepImageWidth, ToInt(DefaultPictureWidth, 0));
  Item->SetExtraIntProperty(rvepImageHeight, ToInt(DefaultPictureHeight, 0));
}

// ---------------------------------------------------------------- hyperlinks

namespace {

// The items of the chosen data that the selection covers, or the item at
// the caret; parts of no width at the ends do not count. A caret at the
// end of a plain item, just before a link, is on the link.
void ItemsAtPlace(TRVEditor& e, int& aFirst, int& aLast) {
  TCustomRVData& d = e.GetChosenData();
  if (e.SelectionExists()) {
    int so = 0, eo = 0;
    e.GetSelectionBounds(aFirst, so, aLast, eo, true);
    // A selection from the end of item 3 into item 4 covers nothing of item 3, so the range starts
    // at 4. The test first < last in both lines leaves at least one item in the range.
    if (aFirst < aLast && so == d.GetOffsAfterItem(aFirst)) ++aFirst;
    if (aLast > aFirst && eo == d.GetOffsBeforeItem(aLast)) --aLast;
    return;
  }
  // With the caret at the end of plain item 2 and a link at 3, the place is 3. If item 2 is a link
  // itself, it stays 2.
  aFirst = aLast = e.CaretItemNo();
  if (d.IsValidItemNo(aFirst) && e.CaretOffs() == d.GetOffsAfterItem(aFirst) && d.IsValidItemNo(aFirst + 1) &&
      !XqvAnalyzerIsHyperlink(d, aFirst) && XqvAnalyzerIsHyperlink(d, aFirst + 1))
    aFirst = aLast = aFirst + 1;
}

// The text style of a link's text once it is plain text again.
int PlainTextStyle(TRVStyle& aStyle, int aStyleNo) {
  // Works on a copy, because other items may still use the link's style. If nothing differs the
  // old number is kept and no style is added.
  TFontInfo plain = aStyle.TextStyles[aStyleNo];
  plain.Jump = false;
  plain.Color = clWindowText;
  plain.Style &= ~fsUnderline;
  if (plain.IsEqual(aStyle.TextStyles[aStyleNo])) return aStyleNo;
  plain.Standard = false;
  return aStyle.TextStyles.FindOrAdd(plain);
}

// Removes the hyperlinks of the items: their text becomes plain text, hot
// pictures pictures, and no target stays. One undo group; the number of
// links removed.
int RemoveLinks(TRVEditor& e, int aFirst, int aLast) {
  TCustomRVData& d = e.GetChosenData();
  int removed = 0;
  e.BeginUndoGroup(TRVUndoType::rvutTag);
  e.SetUndoGroupMode(true);
  for (int k = aFirst; k <= aLast && d.IsValidItemNo(k); ++k) {
    // The range may mix links with plain items; those are left alone and not counted.
    if (!XqvAnalyzerIsHyperlink(d, k)) continue;
    ++removed;
    e.ModifyRange(d, k, 1, TRVUndoType::rvutTag, [&] {
      TCustomRVItemInfo* item = d.GetItem(k);
      if (item->IsText()) {
        item->StyleNo = PlainTextStyle(e.Style(), item->StyleNo);
      } else if (item->StyleNo == rvsHotPicture) {
        if (auto hot = dynamic_cast<TRVHotGraphicItemInfo*>(item)) {
          auto picture = std::make_unique<TXqvRVGraphicItemInfo>();
          picture->Assign(*hot);
          // The item text names the picture's library item, so the new picture must carry it.
          picture->ItemText = hot->ItemText;
          // Gives the new item a checkpoint of its own, as the old item owns the existing one.
          if (hot->Checkpoint) picture->Checkpoint = std::make_unique<TRVCheckpoint>(*hot->Checkpoint);
          d.ReplaceItem(k, std::move(picture));
          // The old pointer no longer refers to the item at k after the replacement, and the lines
          // below write through it.
          item = d.GetItem(k);
        }
        item->StyleNo = rvsPicture;
      }
      // The tag holds the link target. For a link that is neither text nor hot picture, clearing
      // it is the whole removal.
      item->Tag.clear();
    });
  }
  e.SetUndoGroupMode(false);
  return removed;
}

}  // namespace

TXqvAnalyzerModifierUpdateHyperlinks::TXqvAnalyzerModifierUpdateHyperlinks(TXqvAnalyzer* aParent)
    : TXqvAnalyzerReporter(aParent), FSvcDebugLogging(TryService<IXqvServiceDebugLogging>()) {}

TXqvAnalyzerModifierUpdateHyperlinks::~TXqvAnalyzerModifierUpdateHyperlinks() = default;

// DoSaveBack answers from this list, so ids left from an earlier run would store unchanged
// documents again.
void TXqvAnalyzerModifierUpdateHyperlinks::Starting() {
  FUpdatedTopicsAndSnippets.clear();
  UpdatedTopicsOrSnippetsCount = 0;
  UpdatedItemsCount = 0;
}

void TXqvAnalyzerModifierUpdateHyperlinks::CallBack(const QString&, TCustomRVData&, TCustomRVItemInfo*, int,
                                                    bool& doContinue) {
  // The work is already done when the items are walked. The stop applies to all reporters of the
  // run, so a reporter that relies on CallBack should not share a run with this one.
  doContinue = false;
}

void TXqvAnalyzerModifierUpdateHyperlinks::ProcessWholeDocument(TCustomRichViewEdit& RVEditor) {
  const QString current = Parent()->CurrentItemId();
  TXqvHyperlinkInfo info;
  bool changed = false;
  TRVEditor& e = RVEditor.Editor();
  for (const TXqvUpdateHyperLinkAction& a : UpdateList) {
    if (a.TopicOrSnippetId.compare(current, Qt::CaseInsensitive) != 0) continue;
    // Each action has its own try: a failure is logged, and the remaining actions and the
    // analyzer's run go on.
    try {
      // A complete selection is preferred to the caret position. A length of -1, as
      // XqvAnalyzerItemRange gives for an unknown place, falls back to LinearPos; without that
      // either, the action is skipped uncounted.
      if (a.SelStart && a.SelLength && *a.SelStart >= 0 && *a.SelLength >= 0)
        RVEditor.SetLinearSelection(*a.SelStart, *a.SelLength);
      else if (a.LinearPos && *a.LinearPos >= 0)
        RVEditor.SetLinearCaretPos(*a.LinearPos);
      else
        continue;
      int first = 0, last = 0;
      ItemsAtPlace(e, first, last);
      // Remembered before the links change and set again afterwards, so the edit does not alter
      // the current text style.
      const int keptStyle = e.CurTextStyleNo();
      if (a.Remove.value_or(false)) {
        const int removed = RemoveLinks(e, first, last);
        e.SetCurTextStyleNo(keptStyle);
        // Goes to the catch below, so an action that finds no link is logged and not counted.
        if (removed == 0) throw std::runtime_error("No hyperlink at the place given");
      } else {
        if (a.NewKind) info.Kind = *a.NewKind;
        // A parameter that is not given becomes empty text; it is not taken over from the link's
        // present target.
        info.Param1 = a.NewParam1.value_or(QString());
        info.Param2 = a.NewParam2.value_or(QString());
        info.Param3 = a.NewParam3.value_or(QString());
        if (!XqvEditorHelper) throw std::runtime_error("No editor helper");
        const QString target = XqvEditorHelper->SetHyperlinkInfoToString(info);
        TCustomRVData& d = e.GetChosenData();
        int updated = 0;
        for (int k = first; k <= last && d.IsValidItemNo(k); ++k)
          if (XqvAnalyzerIsHyperlink(d, k)) {
            e.SetItemTagEd(d, k, target);
            ++updated;
          }
        e.SetCurTextStyleNo(keptStyle);
        if (updated == 0) throw std::runtime_error("No hyperlink at the place given");
      }
      // Counts actions, not links: one action that removes three links adds 1.
      ++UpdatedItemsCount;
      changed = true;
    } catch (...) {
      if (FSvcDebugLogging)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvAnalyzerModifierUpdateHyperlinks.ProcessWholeDocument(\"%s\")"),
                                       {current});
    }
  }
  if (!changed) return;
  ++UpdatedTopicsOrSnippetsCount;
  // Makes DoSaveBack answer true for this document. Formatting follows once, after all actions.
  FUpdatedTopicsAndSnippets << current;
  RVEditor.Format();
}

bool TXqvAnalyzerModifierUpdateHyperlinks::DoSaveBack() {
  // The analyzer asks while CurrentItemId still names the document just handled, so untouched
  // documents are not stored.
  return FUpdatedTopicsAndSnippets.contains(Parent()->CurrentItemId(), Qt::CaseInsensitive);
}
