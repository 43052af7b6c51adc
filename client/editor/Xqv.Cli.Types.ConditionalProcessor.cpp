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
  for (int i = aData.ItemCount() - 1; i >= 0; --i) {
    if (i >= aData.ItemCount() || !dynamic_cast<TXqvRVItemConditional*>(aData.GetItem(i))) continue;
    if (i == 0 || aData.IsParaStart(i)) {
      const int last = aData.GetLastParaItem(i);
      bool blankLine = true;
      for (int k = i + 1; k <= last && blankLine; ++k)
        blankLine = aData.GetItemStyle(k) >= 0 && aData.GetItemText(k).trimmed().isEmpty();
      if (blankLine) {
        aData.DeleteItems(i, last - i + 1, true);
        continue;
      }
    }
    aData.DeleteItems(i, 1, true);
  }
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
