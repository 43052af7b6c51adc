/*
 * Builds an item's hint text from a title, a description and an anchor name, and remembers the
 * last one so that repeated requests for the same item do not compose it again.
 */
#include "Xqv.Cli.Editor.ItemHints.h"

#include "Xqv.Cli.RVItem.Base.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_LibraryItems.h"

QString TXqvItemHints::Compose(const TCustomRVItemInfo& anItem) {
  QString first, second;
  if (const auto* custom = dynamic_cast<const TXqvRVItemBase*>(&anItem)) {
    first = custom->HintText();
    second = custom->HintDescription();
  } else if ((anItem.StyleNo == rvsPicture || anItem.StyleNo == rvsHotPicture) && XqvLibraryItemsCache) {
    if (const TXqvLibraryItemsCacheInfo* info = XqvLibraryItemsCache->GetItemFromCache(anItem.ItemText)) {
      first = info->HintTitle();
      second = info->HintDescription();
    }
  }
  first = first.trimmed();
  second = second.trimmed();
  QString itemPart = first;
  // Line breaks go only between parts that have text: title "Logo", no description and anchor "a1"
  // give "Logo" and, on the next line, "Anchor: a1" (in English).
  if (!second.isEmpty()) itemPart = first.isEmpty() ? second : first + QStringLiteral("\r\n") + second;
  QString anchorPart;
  if (anItem.Checkpoint) anchorPart = QStringLiteral("%1: %2").arg(XqvTr("Anchor"), anItem.Checkpoint->Name);
  if (itemPart.isEmpty()) return anchorPart;
  return anchorPart.isEmpty() ? itemPart : itemPart + QStringLiteral("\r\n") + anchorPart;
}

void TXqvItemHints::HintFor(TCustomRVData& aData, int anItemNo, QString& aHintText) {
  // An index out of range leaves aHintText as the caller passed it, whereas a null item empties
  // both that text and the remembered hint.
  if (anItemNo < 0 || anItemNo >= aData.ItemCount()) return;
  const TCustomRVItemInfo* item = aData.GetItem(anItemNo);
  if (!item) {
    FPreviousItem = nullptr;
    FPreviousHint.clear();
    aHintText.clear();
    return;
  }
  if (item != FPreviousItem) {
    FPreviousHint = Compose(*item);
    FPreviousItem = item;
  }
  aHintText = FPreviousHint;
}
