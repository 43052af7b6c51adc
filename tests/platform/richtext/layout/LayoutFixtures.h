/*
 * Builds styles, PNG bytes, tables and a mixed rich-text document that layout tests can format and
 * measure. The style helpers add to the view's style object and return an index, which the caller
 * then passes as the text style or paragraph number of the items it adds. In those calls a
 * paragraph number of 0 or more starts a paragraph, while -1 continues the current one. FillMixed
 * combines the helpers into one document and leaves it unformatted, so the caller has to call
 * Format before reading the layout.
 */
#pragma once
// Documents for the layout checks, built in rich-text controls.
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Style.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace rvlayout {

inline int AddText(TRVStyle& s, const QString& aFont, int aPoints, quint8 aStyle = 0) {
  TFontInfo f;
  f.FontName = aFont;
  f.SetSize(aPoints);
  f.Style = aStyle;
  f.Standard = false;
  return s.TextStyles.Add(f);
}

inline int AddPara(TRVStyle& s, TRVAlignment aAlign, int aLeft = 0, int aRight = 0, int aFirst = 0) {
  TParaInfo p;
  p.Alignment = aAlign;
  p.LeftIndent = aLeft;
  p.RightIndent = aRight;
  p.FirstIndent = aFirst;
  p.Standard = false;
  return s.ParaStyles.Add(p);
}

// Returns the encoded file rather than pixels, because the result is stored directly as a picture
// item's GraphicData.
inline QByteArray Png(int aW, int aH, QColor aColor) {
  QImage img(aW, aH, QImage::Format_ARGB32);
  img.fill(aColor);
  QPainter p(&img);
  p.setPen(Qt::black);
  // A one-pixel pen draws one pixel beyond the given width and height, so the minus 1 keeps the
  // right and bottom edges inside the image.
  p.drawRect(0, 0, aW - 1, aH - 1);
  p.end();
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

inline const QString kLorem = QStringLiteral(
    "The quick brown fox jumps over the lazy dog while the five boxing wizards jump quickly; "
    "pack my box with five dozen liquor jugs and sphinx of black quartz, judge my vow. ");

// A positive aBestWidth is in pixels and a negative one is a percentage, so -80 asks for 80
// percent of the available width.
inline TRVTableItemInfo* AddTable(TCustomRVData& aData, int aRows, int aCols, int aBestWidth) {
  auto t = std::make_unique<TRVTableItemInfo>(aRows, aCols);
  t->BestWidth = aBestWidth;
  t->BorderWidth = 1;
  t->CellBorderWidth = 1;
  t->CellHPadding = 4;
  t->CellVPadding = 2;
  for (int r = 0; r < aRows; ++r)
    for (int c = 0; c < aCols; ++c)
      if (TRVTableCellData* cell = t->Cell(r, c)) {
        // Copes with a cell that starts empty and with one that already holds an item; either way
        // item 0 ends up with the text, such as "cell 1.2".
        if (cell->ItemCount() == 0) cell->AddNL(QStringLiteral("cell %1.%2").arg(r).arg(c), 0, 0);
        else cell->SetItemText(0, QStringLiteral("cell %1.%2").arg(r).arg(c));
      }
  // Taken before the move empties t. The document owns the table from then on, and the caller just
  // borrows the pointer.
  TRVTableItemInfo* raw = t.get();
  raw->ParaNo = 0;
  aData.AddItem(QString(), std::move(t));
  return raw;
}

// A mixed document: styled runs, a picture, a tab with a dot leader, a
// list, a table with a merged cell and a nested table, line breaks.
inline void FillMixed(TCustomRichView& v) {
  TRVStyle& s = v.Style();
  int bold = AddText(s, QStringLiteral("DejaVu Sans"), 12, fsBold);
  int serif = AddText(s, QStringLiteral("Liberation Serif"), 14, fsItalic | fsUnderline);
  int just = AddPara(s, TRVAlignment::rvaJustify, 10, 10, 20);
  int tabs = AddPara(s, TRVAlignment::rvaLeft);
  s.ParaStyles[tabs].AddTab(300, TRVTabAlign::rvtaLeft, QStringLiteral("."));
  TRVListInfo list;
  TRVListLevel* lv = list.AddLevel();
  lv->ListType = TRVListType::rvlstDecimal;
  lv->FormatString = QStringLiteral("%0:s.");
  lv->MarkerIndent = 10;
  lv->LeftIndent = 40;
  int listNo = s.ListStyles.Add(list);
  TRVDocumentData& d = v.RVData();
  d.Clear();
  d.AddNL(QStringLiteral("Heading of the fixture"), bold, 0);
  d.AddNL(kLorem + kLorem, 0, just);
  d.AddNL(QStringLiteral("Styled "), serif, -1);
  d.AddNL(QStringLiteral("text and a picture "), 0, -1);
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("pic1"), -1, TRVVAlign::rvvaAbsMiddle);
  pic->GraphicData = Png(40, 30, QColor(0x40, 0x80, 0xC0));
  pic->GraphicFormat = QStringLiteral("png");
  d.AddNL(QStringLiteral(" after it."), 0, -1);
  d.AddNL(QStringLiteral("Chapter"), 0, tabs);
  d.AddTab(0, -1);
  d.AddNL(QStringLiteral("12"), 0, -1);
  for (int i = 0; i < 3; ++i) {
    d.AddListMarker(listNo, 0, 1, 0);
    d.AddNL(QStringLiteral("List item %1").arg(i + 1), 0, -1);
  }
  TRVTableItemInfo* t = AddTable(d, 3, 3, 0);
  // The merge reaches no further than row 1 or column 1, so cell (2, 2) is still there to take the
  // nested table.
  t->MergeCells(0, 0, 2, 1);
  TRVTableCellData* inner = t->Cell(2, 2);
  AddTable(*inner, 2, 2, 0);
  d.AddNL(QStringLiteral("First line"), 0, 0);
  d.AddNL(QStringLiteral("second line after a break"), 0, -1);
  // Added as a continuation, then switched from running on to starting a new line within the same
  // paragraph.
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioSameAsPrev, false);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioBR, true);
  d.SetCheckpointInfo(d.ItemCount() - 1, QString(), QStringLiteral("anchor"), false);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, false);
  d.AddNL(QStringLiteral("End."), 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
  auto label = std::make_unique<TRVLabelItemInfo>(rvsLabel, 0, QStringLiteral("[field]"));
  // The label is built by hand, so it needs this flag to join the "End." paragraph, as -1 does for
  // added text.
  label->SetOption(rvioSameAsPrev, true);
  d.AddItem(QString(), std::move(label));
  d.Normalize();
}

}  // namespace rvlayout
