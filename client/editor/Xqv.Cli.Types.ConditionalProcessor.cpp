#include "Xqv.Cli.Types.ConditionalProcessor.h"

#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Items.h"

TXqvConditionalProcessor::TXqvConditionalProcessor(const QStringList& aGeneratorList)
    : FGeneratorList(aGeneratorList) {}

bool TXqvConditionalProcessor::Matches(const QString& aCondition) const {
  if (aCondition.isEmpty()) return false;
  const QStringList parts = aCondition.split(QLatin1Char(','));
  for (const QString& part : parts)
    if (FGeneratorList.contains(part, Qt::CaseInsensitive)) return true;
  return false;
}

bool TXqvConditionalProcessor::IsVisible(const std::vector<TConditionFrame>& aStack) {
  for (const TConditionFrame& f : aStack)
    if (!f.IsBranchVisible) return false;
  return true;
}

void TXqvConditionalProcessor::Apply(const QString& anOperation, const QString& aCondition,
                                     std::vector<TConditionFrame>& aStack) const {
  const QString op = anOperation.toUpper();
  if (op == QLatin1String("IF") || op == QLatin1String("IF NOT")) {
    const bool m = Matches(aCondition) != (op == QLatin1String("IF NOT"));
    aStack.push_back({m, m});
  } else if (op == QLatin1String("ELSE IF") || op == QLatin1String("ELSE IF NOT")) {
    if (aStack.empty()) return;
    TConditionFrame& top = aStack.back();
    if (top.HasMatchedBranch) {
      top.IsBranchVisible = false;
    } else {
      const bool m = Matches(aCondition) != (op == QLatin1String("ELSE IF NOT"));
      top.HasMatchedBranch = m;
      top.IsBranchVisible = m;
    }
  } else if (op == QLatin1String("ELSE")) {
    if (aStack.empty()) return;
    TConditionFrame& top = aStack.back();
    top.IsBranchVisible = !top.HasMatchedBranch;
    top.HasMatchedBranch = true;
  } else if (op == QLatin1String("END")) {
    if (!aStack.empty()) aStack.pop_back();
  } else if (op == QLatin1String("RESET_CONDITIONS")) {
    aStack.clear();
  }
}

bool TXqvConditionalProcessor::ProcessData(TCustomRVData& aData) {
  const int n = aData.ItemCount();
  int runStart = 0;
  bool hadMarker = false;
  bool nestedMarker = false;
  std::vector<TConditionFrame> stack;
  std::vector<TDeleteRange> ranges;
  for (int i = 0; i < n; ++i) {
    TCustomRVItemInfo* item = aData.GetItem(i);
    if (item->IsText()) continue;  // most items; a type test costs more
    if (auto* marker = dynamic_cast<TXqvRVItemConditional*>(item)) {
      hadMarker = true;
      if (!IsVisible(stack) && i - runStart > 0) ranges.push_back({runStart, i - runStart});
      Apply(marker->Operation(), marker->Condition(), stack);
      runStart = i + 1;
    } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
      if (!hadMarker || IsVisible(stack)) {
        for (int r = 0; r < table->RowCount(); ++r)
          for (int c = 0; c < table->ColCount(); ++c)
            if (TRVTableCellData* cell = table->Cell(r, c)) nestedMarker = ProcessData(*cell) || nestedMarker;
      }
    }
  }
  if (!hadMarker) return nestedMarker;
  if (!IsVisible(stack) && n - runStart > 0) ranges.push_back({runStart, n - runStart});
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    if (it->StartIndex >= aData.ItemCount()) continue;
    const int count = std::min(it->Count, aData.ItemCount() - it->StartIndex);
    // The item after the range takes over the paragraph start of the first
    // removed item, so that two paragraph remnants join into one.
    aData.DeleteItems(it->StartIndex, count, true);
  }
  RemoveMarkers(aData);
  // A document or cell is never left without a paragraph (editors and
  // writers expect one).
  if (aData.ItemCount() == 0) aData.AddNL(QString(), 0, 0);
  return true;
}

void TXqvConditionalProcessor::RemoveMarkers(TCustomRVData& aData) {
  // The markers go from the last to the first, each with the blank rest of
  // its line when it starts one; a paragraph that loses its first item
  // hands its paragraph marks to the next. A document holds a marker or two
  // per topic, so the items are taken out once and linked: deleting one in
  // place would move every item after it.
  const int n = aData.ItemCount();
  bool any = false;
  for (int i = 0; i < n && !any; ++i)
    any = !aData.GetItem(i)->IsText() && dynamic_cast<TXqvRVItemConditional*>(aData.GetItem(i)) != nullptr;
  if (!any) return;
  TRVItemList items = aData.TakeItems(0, n, false);
  std::vector<int> prev(static_cast<size_t>(n)), next(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    prev[size_t(i)] = i - 1;
    next[size_t(i)] = i + 1 < n ? i + 1 : -1;
  }
  int head = n > 0 ? 0 : -1;
  auto item = [&](int i) { return items[size_t(i)].get(); };
  auto isParaStart = [&](int i) { return prev[size_t(i)] < 0 || (!item(i)->SameAsPrev() && !item(i)->BR()); };
  auto unlink = [&](int i) {
    const int p = prev[size_t(i)], q = next[size_t(i)];
    if (p >= 0) next[size_t(p)] = q; else head = q;
    if (q >= 0) prev[size_t(q)] = p;
    items[size_t(i)].reset();
  };
  // Deletes the linked items from aFirst to aLast, as TakeItems with its
  // paragraph repair would.
  auto deleteRange = [&](int aFirst, int aLast) {
    const bool atStart = prev[size_t(aFirst)] < 0;
    const int after = next[size_t(aLast)];
    if (after >= 0) {
      TCustomRVItemInfo* first = item(aFirst);
      TCustomRVItemInfo* a = item(after);
      if ((!first->SameAsPrev() || atStart) && a->SameAsPrev()) {
        const quint32 paraFlags = rvioSameAsPrev | rvioBR | rvioPageBreakBefore | rvioClearLeft | rvioClearRight;
        a->ItemOptions = (a->ItemOptions & ~paraFlags) | (first->ItemOptions & paraFlags);
        if (atStart) a->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
        if (first->ParaNo >= 0) {
          a->ParaNo = first->ParaNo;
          for (int k = next[size_t(after)]; k >= 0 && item(k)->SameAsPrev(); k = next[size_t(k)])
            item(k)->ParaNo = first->ParaNo;
        }
      }
    }
    for (int k = aFirst;;) {
      const int following = next[size_t(k)];
      unlink(k);
      if (k == aLast) break;
      k = following;
    }
    if (atStart && head >= 0) item(head)->ItemOptions &= ~quint32(rvioSameAsPrev | rvioBR);
  };
  for (int i = n - 1; i >= 0; --i) {
    if (!items[size_t(i)] || item(i)->IsText() || !dynamic_cast<TXqvRVItemConditional*>(item(i))) continue;
    if (isParaStart(i)) {
      int last = i;
      while (next[size_t(last)] >= 0 && !isParaStart(next[size_t(last)])) last = next[size_t(last)];
      bool blankLine = true;
      for (int k = i; k != last && blankLine;) {
        k = next[size_t(k)];
        blankLine = item(k)->StyleNo >= 0 && item(k)->ItemText.trimmed().isEmpty();
      }
      if (blankLine) {
        deleteRange(i, last);
        continue;
      }
    }
    deleteRange(i, i);
  }
  TRVItemList kept;
  kept.reserve(size_t(n));
  for (int k = head; k >= 0; k = next[size_t(k)]) kept.push_back(std::move(items[size_t(k)]));
  aData.InsertItems(0, std::move(kept));
}

void TXqvConditionalProcessor::Process(TCustomRichViewEdit* anEditor) {
  if (!anEditor) return;
  TRVEditor& ed = anEditor->Editor();
  ed.BeginUpdate();
  bool changed = false;
  try {
    changed = ProcessData(anEditor->RVData());
  } catch (...) {
    ed.EndUpdate();
    throw;
  }
  ed.EndUpdate();
  if (!changed) return;
  ed.ClearUndo();
  ed.Deselect();
  ed.SetCaretIn(anEditor->RVData(), 0, 0);
  // A hidden editor (a generation's) is laid out when it is drawn, if ever.
  if (anEditor->IsFormatted()) anEditor->Format();
}
