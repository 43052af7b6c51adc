#pragma once
// The insert-table action's settings: the properties every table the user
// inserts gets (its size, colours, borders, spacing, options, background,
// row alignment). The program keeps one per project (its XML form is the
// project meta value "DefaultTableProps"); the rich-text service resets it
// to the program's default look and turns selected text into a table with
// it. A fresh object holds the reset values.
#include <QObject>
#include <QString>

#include <functional>

#include "Xqv.RichText.Items.h"

class TrvActionInsertTable : public QObject {
 public:
  explicit TrvActionInsertTable(QObject* aParent = nullptr) : QObject(aParent) {}

  int RowCount = 2;
  int ColCount = 2;
  // The table colours, by the table's colour kinds (Color, BorderColor,
  // BorderLightColor, CellBorderColor, CellBorderLightColor, HeadingRowColor,
  // LastRowColor, OddRowsColor, EvenRowsColor, FirstColumnColor,
  // LastColumnColor, OddColumnsColor, EvenColumnsColor, VRuleColor,
  // HRuleColor); the cell override colour is not one of the action's.
  TRVColor Color = clNone;
  TRVColor BorderColor = clBlack;
  TRVColor BorderLightColor = clWhite;
  TRVColor CellBorderColor = clBlack;
  TRVColor CellBorderLightColor = clWhite;
  TRVColor HeadingRowColor = clNone;
  TRVColor LastRowColor = clNone;
  TRVColor OddRowsColor = clNone;
  TRVColor EvenRowsColor = clNone;
  TRVColor FirstColumnColor = clNone;
  TRVColor LastColumnColor = clNone;
  TRVColor OddColumnsColor = clNone;
  TRVColor EvenColumnsColor = clNone;
  TRVColor VRuleColor = clBlack;
  TRVColor HRuleColor = clBlack;
  quint16 TableOptions = rvtoDefaultOptions;
  quint8 TablePrintOptions = rvtoDefaultPrintOptions;
  int Opacity = 100000;
  int RowBandSize = 1;
  int ColBandSize = 1;
  int BorderWidth = 1;
  TRVTableBorderStyle BorderStyle = TRVTableBorderStyle::rvtbColor;
  int BorderVSpacing = 2;
  int BorderHSpacing = 2;
  TRVBooleanRect VisibleBorders;
  // The background (BackgroundProperties): its style and picture name.
  TRVItemBackgroundStyle BackgroundStyle = TRVItemBackgroundStyle::rvbsColor;
  QString BackgroundPicture;
  int CellBorderWidth = 1;
  int CellHPadding = 1;
  int CellVPadding = 1;
  TRVTableBorderStyle CellBorderStyle = TRVTableBorderStyle::rvtbColor;
  int CellVSpacing = 2;
  int CellHSpacing = 2;
  TRVCellVAlign RowsVAlign = TRVCellVAlign::rvcTop;
  bool RowsKeepTogether = false;
  int VRuleWidth = 0;
  int HRuleWidth = 0;
  bool VOutermostRule = false;
  bool HOutermostRule = false;
  // The width of an inserted table (as TRVTableItemInfo::BestWidth): the
  // whole text width unless the project's settings say otherwise.
  static constexpr int DefaultBestWidth = -100;
  int BestWidth = DefaultBestWidth;
  int HeadingRowCount = 0;
  QString ItemText;
  // Called with the finished table just before it is inserted.
  std::function<void(TrvActionInsertTable& aSender, TRVTableItemInfo& aTable)> OnInserting;

  // The background style of the background properties.
  void SetItemBackgroundStyle(TRVItemBackgroundStyle aStyle) { BackgroundStyle = aStyle; }
  // Gives aTable the action's settings, with aBestWidth as its width; every
  // row gets RowsVAlign and RowsKeepTogether.
  void ApplyToTable(TRVTableItemInfo& aTable, int aBestWidth) const;
  // The colour of a table colour kind (0 .. 14; the cell
  // override colour, kind 15, is not the action's: nullptr).
  TRVColor* ColorOfKind(int aKind);
  const TRVColor* ColorOfKind(int aKind) const { return const_cast<TrvActionInsertTable*>(this)->ColorOfKind(aKind); }
};
