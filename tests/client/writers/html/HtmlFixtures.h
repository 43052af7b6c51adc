/*
 * Builds rich-text documents in memory that give an HTML writer something of most kinds to write.
 * AddStyles extends a style sheet with text, paragraph and list styles, and AddTopic appends one
 * topic whose items refer to those styles by literal index. The sheet must hold just style 0 of
 * each text and paragraph kind, and no lists, when AddStyles runs, or the indexes no longer match.
 * For the same reason, changing the order of the additions means changing the numbers in AddTopic.
 * PngData stands apart and supplies image bytes.
 */
#pragma once
// Documents for the HTML writer tests and the benchmark.
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "RVHTMLWriter.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

namespace htmltest {

// Encodes a picture of one colour. The fill is needed because a new QImage has undefined pixels,
// which would make the bytes differ between runs.
inline QByteArray PngData(int w, int h, QColor aColor) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(aColor);
  QByteArray data;
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return data;
}

// Text styles: 0 normal, 1 bold, 2 hyperlink, 3 big red italic, 4 superscript,
// 5 dotted custom underline; paragraph styles: 0 normal, 1 heading 1,
// 2 centred with border and background, 3 heading 2 centred; list 0 a bullet
// list with two levels, list 1 numbered (decimal, lower roman).
inline void AddStyles(TRVStyle& st) {
  st.TextStyles[0].StyleName = QStringLiteral("Normal");
  st.TextStyles[0].Color = clBlack;
  TFontInfo bold = st.TextStyles[0];
  bold.Style = fsBold;
  st.TextStyles.Add(bold);
  TFontInfo link = st.TextStyles[0];
  link.Jump = true;
  // Colours keep red in the lowest byte: 0xFF0000 is blue, 0x0000FF red and 0x00FFFF yellow.
  link.Color = 0xFF0000;
  link.Style = fsUnderline;
  st.TextStyles.Add(link);
  TFontInfo big = st.TextStyles[0];
  // The size counts half points, so 28 is 14pt.
  big.SizeDouble = 28;
  big.Color = 0x0000FF;
  big.Style = fsItalic;
  st.TextStyles.Add(big);
  TFontInfo sup = st.TextStyles[0];
  sup.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  st.TextStyles.Add(sup);
  TFontInfo dotted = st.TextStyles[0];
  dotted.Style = fsUnderline | fsStrikeOut;
  dotted.UnderlineType = TRVUnderlineType::rvutDotted;
  dotted.BackColor = 0x00FFFF;
  dotted.FontName = QStringLiteral("Courier New");
  st.TextStyles.Add(dotted);
  TParaInfo h1 = st.ParaStyles[0];
  h1.OutlineLevel = 1;
  st.ParaStyles.Add(h1);
  TParaInfo boxed = st.ParaStyles[0];
  boxed.Alignment = TRVAlignment::rvaCenter;
  boxed.Border.Style = TRVBorderStyle::rvbSingle;
  boxed.Border.Color = 0x808080;
  boxed.Background.Color = 0xEEEEEE;
  boxed.LineSpacing = 150;
  boxed.SpaceBefore = 6;
  boxed.FirstIndent = -12;
  boxed.LeftIndent = 24;
  st.ParaStyles.Add(boxed);
  TParaInfo h2 = st.ParaStyles[0];
  h2.OutlineLevel = 2;
  h2.Alignment = TRVAlignment::rvaCenter;
  st.ParaStyles.Add(h2);
  TRVListInfo bullets;
  for (int i = 0; i < 2; ++i) {
    TRVListLevel* l = bullets.AddLevel();
    l->ListType = TRVListType::rvlstUnicodeBullet;
    l->FormatString = QString(QChar(0x2022));
    // Level 0 puts its text at 24 and its marker at 0, level 1 at 48 and 24, so the marker sits 24
    // to the left of the text on both.
    l->LeftIndent = 24 * (i + 1);
    l->MarkerIndent = 24 * i;
  }
  st.ListStyles.Add(bullets);
  TRVListInfo numbers;
  TRVListLevel* d = numbers.AddLevel();
  d->ListType = TRVListType::rvlstDecimal;
  d->FormatString = QStringLiteral("%0:s.");
  d->LeftIndent = 24;
  TRVListLevel* r = numbers.AddLevel();
  r->ListType = TRVListType::rvlstLowerRoman;
  r->FormatString = QStringLiteral("%1:s)");
  r->LeftIndent = 48;
  r->MarkerIndent = 24;
  st.ListStyles.Add(numbers);
}

// One topic of about 1.4 KB: a heading, paragraphs, a list, a link and a table.
inline void AddTopic(TCustomRVData& d, int aNo) {
  d.AddNL(QStringLiteral("Topic %1 & its <title>").arg(aNo), 0, 1);
  // The checkpoint goes to the last item added, so this must directly follow the heading.
  d.SetCheckpointInfo(d.ItemCount() - 1, {}, QStringLiteral("t%1").arg(aNo), false);
  d.AddNL(QStringLiteral("This is the first paragraph of the topic. It explains what the user does  and why, "
                         "with some bold words: "),
          0, 0);
  d.AddNL(QStringLiteral("important"), 1, -1);
  d.AddNL(QStringLiteral(" and a link to "), 0, -1);
  // The target is the next topic, so topic 1 links to "topic2.html#anchor one". The blank in the
  // anchor is deliberate input for the writer's handling of link targets.
  d.AddNL(QStringLiteral("another topic"), 2, -1, QStringLiteral("topic%1.html#anchor one").arg(aNo + 1));
  d.AddNL(QStringLiteral(". A second sentence follows, ending the paragraph with more text to read."), 0, -1);
  for (int i = 0; i < 3; ++i) {
    // The three rounds give list 0 level 0, list 0 level 1, then list 1 level 0: a bullet, a
    // nested bullet and a number.
    d.AddListMarker(i == 2 ? 1 : 0, i == 1 ? 1 : 0, 1, 0);
    d.AddNL(QStringLiteral("List item %1 with a few words of explanation").arg(i + 1), 0, -1);
  }
  d.AddNL(QStringLiteral("Another paragraph with "), 0, 0);
  d.AddNL(QStringLiteral("big italic"), 3, -1);
  d.AddNL(QStringLiteral(" text, a superscript"), 0, -1);
  d.AddNL(QStringLiteral("2"), 4, -1);
  d.AddNL(QStringLiteral(" and a table below it that holds two rows of two cells."), 0, -1);
  auto table = std::make_unique<TRVTableItemInfo>(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      TRVTableCellData* cell = table->Cell(r, c);
      cell->Clear();
      cell->AddNL(QStringLiteral("Cell %1,%2").arg(r).arg(c), r == 0 ? 1 : 0, 0);
    }
  // Set before the move below, which leaves the pointer null.
  table->ParaNo = 0;
  d.AddItem({}, std::move(table));
  d.AddNL(QStringLiteral("The last paragraph closes the topic with a sentence or two of summary text."), 0, 2);
}

}  // namespace htmltest
