/*
 * Copies the action's stored settings onto a table that already has its rows. Colours go through
 * an index-to-member lookup shared with outside callers, the other properties are assigned one by
 * one, and the row settings are written last, row by row.
 */
#include "Xqv.Cli.RVAction.InsertTable.h"

#include <iterator>

TRVColor* TrvActionInsertTable::ColorOfKind(int aKind) {
  // The position in this array is the colour kind, so the order must match the table's Colors:
  // kind 5 is HeadingRowColor, kind 14 HRuleColor. Kinds -1 and 15 give nullptr.
  TRVColor* colors[] = {&Color,          &BorderColor,      &BorderLightColor, &CellBorderColor,  &CellBorderLightColor,
                        &HeadingRowColor, &LastRowColor,    &OddRowsColor,     &EvenRowsColor,    &FirstColumnColor,
                        &LastColumnColor, &OddColumnsColor, &EvenColumnsColor, &VRuleColor,       &HRuleColor};
  return aKind >= 0 && aKind < int(std::size(colors)) ? colors[aKind] : nullptr;
}

void TrvActionInsertTable::ApplyToTable(TRVTableItemInfo& aTable, int aBestWidth) const {
  // Stops before the last kind, whose table colour stays as it was.
  for (int k = 0; k < TRVTableItemInfo::ColorCount - 1; ++k) aTable.Colors[k] = *ColorOfKind(k);
  aTable.Options = TableOptions;
  aTable.PrintOptions = TablePrintOptions;
  aTable.Opacity = Opacity;
  aTable.RowBandSize = RowBandSize;
  aTable.ColBandSize = ColBandSize;
  aTable.BorderWidth = BorderWidth;
  aTable.BorderStyle = BorderStyle;
  aTable.BorderVSpacing = BorderVSpacing;
  aTable.BorderHSpacing = BorderHSpacing;
  aTable.VisibleBorders = VisibleBorders;
  aTable.BackgroundStyle = BackgroundStyle;
  aTable.BackgroundImageFileName = BackgroundPicture;
  aTable.CellBorderWidth = CellBorderWidth;
  aTable.CellHPadding = CellHPadding;
  aTable.CellVPadding = CellVPadding;
  aTable.CellBorderStyle = CellBorderStyle;
  aTable.CellVSpacing = CellVSpacing;
  aTable.CellHSpacing = CellHSpacing;
  aTable.VRuleWidth = VRuleWidth;
  aTable.HRuleWidth = HRuleWidth;
  aTable.VOutermostRule = VOutermostRule;
  aTable.HOutermostRule = HOutermostRule;
  aTable.HeadingRowCount = HeadingRowCount;
  // Taken from the parameter; the action's own BestWidth is not consulted here.
  aTable.BestWidth = aBestWidth;
  for (int r = 0; r < aTable.RowCount(); ++r) {
    aTable.Row(r).VAlign = RowsVAlign;
    aTable.Row(r).KeepTogether = RowsKeepTogether;
  }
}
