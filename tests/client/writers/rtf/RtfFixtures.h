/*
 * Builds documents in memory, saves them through the RTF writer and cuts or checks the result.
 * Save stores the options in the document, runs a save control over a buffer and returns the
 * bytes, from which Body can remove the header. Encoded and Picture make the image data that the
 * sample document puts in its graphic items. BuildEveryKind adds styles first and content second,
 * since items name their styles by index. The list id seed is shared by the whole process, so Save
 * sets it for one run and puts it back to 0.
 */
#pragma once
// Helpers of the RTF writer tests: saving a document to bytes with
// repeatable list ids, small pictures, and the tools that judge the output.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include "RVRTFWriter.h"
#include "XqvTestSupport.h"
#include "Xqv.RichText.Data.h"
#include "Xqv.RichText.Style.h"

namespace rtftest {

// The document saved through the control's stream entry point, list ids
// seeded so that runs are repeatable.
inline QByteArray Save(TRVDocumentData& aDoc, TRVRTFOptions aOptions = 920) {
  // The options stay in the document after the call, so a later save of the same document through
  // other means would use them.
  aDoc.RTFOptions = aOptions;
  aDoc.BindNested();
  RVSetRTFListIdSeed(1);
  TRVRTFSaveControl control(aDoc);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  // The result is kept until the seed is back at 0. EXPECT_TRUE then records a failure without
  // leaving the function, and the caller still gets whatever was written.
  const bool ok = control.SaveRTFToStream(buf);
  RVSetRTFListIdSeed(0);
  EXPECT_TRUE(ok);
  return buf.data();
}

// The body of a saved document: what follows the header's last line break
// (the line with the document's extra code).
inline QByteArray Body(const QByteArray& aRtf) {
  // The first match counts, as the same characters can also follow a table further down. Adding 4
  // skips the two line breaks, so the result starts with \pard. If the mark is not found, the
  // whole text is returned.
  const qsizetype at = aRtf.indexOf("\r\n\r\n\\pard");
  return at < 0 ? aRtf : aRtf.mid(at + 4);
}

inline QByteArray Encoded(const QImage& aImage, const char* aFormat) {
  QByteArray data;
  // Writes straight into data, so nothing has to be copied out at the end.
  QBuffer buf(&data);
  buf.open(QIODevice::WriteOnly);
  aImage.save(&buf, aFormat);
  return data;
}

inline QImage Picture(int w, int h, QColor aColor) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(aColor);
  QPainter p(&img);
  // Blackens the top left quarter, so that a flipped or one-coloured picture would show. The
  // halves are whole numbers: 40 x 20 gets a 20 x 10 block, while a height of 1 gives 0 and leaves
  // no block.
  p.fillRect(0, 0, w / 2, h / 2, Qt::black);
  return img;
}

// A tool the install script installs: under CI its absence is a failure.
inline bool NeedTool(const QString& aTool) {
  // False is returned for a missing tool in either case, so callers have to stop there; the
  // environment just decides whether a failure is recorded as well.
  if (xqvtest::haveTool(aTool)) return true;
  if (qEnvironmentVariable("CI") == QLatin1String("true")) ADD_FAILURE() << aTool.toStdString() << " is missing";
  return false;
}

// Text styles: 0 normal, 1 bold, 2 link, 3 superscript (note numbers);
// paragraph 1 a heading; list 0 numbered, list 1 bullets.
inline void BuildEveryKind(TRVDocumentData& d) {
  // Expects a new document: the numbers used below hold only if each added style follows the one
  // style already there and the first item added gets index 0.
  TRVStyle& st = d.Style();
  TFontInfo bold;
  bold.Style = fsBold;
  st.TextStyles.Add(bold);
  TFontInfo link;
  link.Jump = true;
  link.Style = fsUnderline;
  // Blue, since red is in the lowest byte.
  link.Color = 0xFF0000;
  st.TextStyles.Add(link);
  TFontInfo sup;
  sup.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  st.TextStyles.Add(sup);
  TParaInfo heading;
  heading.OutlineLevel = 1;
  heading.SpaceAfter = 8;
  st.ParaStyles.Add(heading);
  TRVListInfo numbers;
  TRVListLevel* n = numbers.AddLevel();
  n->ListType = TRVListType::rvlstDecimal;
  // The placeholder %0:s stands for the counter of level 0, so the first marker reads 1. with its
  // full stop.
  n->FormatString = QStringLiteral("%0:s.");
  n->LeftIndent = 36;
  n->Font.FontName = QStringLiteral("DejaVu Sans");
  st.ListStyles.Add(numbers);
  TRVListInfo bullets;
  TRVListLevel* b = bullets.AddLevel();
  b->FormatString = QStringLiteral("-");
  b->LeftIndent = 36;
  st.ListStyles.Add(bullets);
  st.TextStyles[0].FontName = QStringLiteral("DejaVu Sans");
  // A4, 2 cm margins.
  d.DocParameters.PageWidth = 794;
  // Lengths are in units of 1/96 inch: 297 mm / 25.4 * 96 = 1122.5, rounded up.
  d.DocParameters.PageHeight = 1123;
  d.DocParameters.LeftMargin = d.DocParameters.RightMargin = 76;
  d.DocParameters.Title = QStringLiteral("Every item kind");
  // Headers and footers: the first page, even pages and the others.
  d.DocParameters.TitlePage = d.DocParameters.FacingPages = true;
  // The order has to follow the index of HeaderFooter, and the list needs at least
  // HeaderFooterCount entries for the loop below.
  const char* hf[] = {"Odd header", "Odd footer", "First header", "First footer", "Even header", "Even footer"};
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k) d.HeaderFooter(k).AddNL(QString::fromLatin1(hf[k]), 0, 0);

  // The last number is the paragraph style and also starts a paragraph. Most later calls pass -1,
  // which continues the current paragraph.
  d.AddNL(QStringLiteral("Alpha heading"), 1, 1);
  // Names item 0, the heading, as the target that the link to #alpha near the end points to.
  d.SetCheckpointInfo(0, {}, QStringLiteral("alpha"), false);
  d.AddNL(QStringLiteral("Plain words, "), 0, 0);
  d.AddNL(QStringLiteral("the example site"), 2, -1, QStringLiteral("http://example.com/page"));
  d.AddNL(QStringLiteral(", a tab"), 0, -1);
  d.AddTab(0);
  d.AddNL(QStringLiteral("after it and a label: "), 0, -1);
  auto label = std::make_unique<TRVLabelItemInfo>(rvsLabel, 1, QStringLiteral("LabelText"));
  label->ParaNo = -1;
  d.AddItem({}, std::move(label));
  d.AddNL(QStringLiteral(" with a footnote"), 0, -1);
  auto foot = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
  foot->TextStyleNo = 3;
  auto ref = std::make_unique<TRVNoteReferenceItemInfo>();
  ref->TextStyleNo = 3;
  // The footnote text starts with its own number, so the words after it continue that paragraph
  // with -1. The endnote below has no such item and starts its paragraph with the text itself.
  foot->Document().AddItem({}, std::move(ref));
  foot->Document().AddNL(QStringLiteral(" Footnote body text"), 0, -1);
  foot->ParaNo = -1;
  d.AddItem({}, std::move(foot));
  d.AddNL(QStringLiteral(" and an endnote"), 0, -1);
  auto end = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
  end->TextStyleNo = 3;
  end->Document().AddNL(QStringLiteral("Endnote body text"), 0, 0);
  end->ParaNo = -1;
  d.AddItem({}, std::move(end));
  d.AddNL(QStringLiteral("."), 0, -1);
  for (int i = 0; i < 2; ++i) {
    d.AddListMarker(0, 0, 1, 0);
    d.AddNL(QStringLiteral("Numbered item %1").arg(i + 1), 0, -1);
  }
  // With true as the last argument the marker takes the given number, 7, instead of counting on
  // from the items before it.
  d.AddListMarker(0, 0, 7, 0, true);
  d.AddNL(QStringLiteral("Restarted item"), 0, -1);
  d.AddListMarker(1, 0, 1, 0);
  d.AddNL(QStringLiteral("Bullet item"), 0, -1);
  d.AddBreak(2, 0x808080);
  d.AddNL(QStringLiteral("A picture "), 0, 0);
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("lib"), -1);
  pic->GraphicData = Encoded(Picture(40, 20, Qt::red), "PNG");
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  hot->GraphicData = Encoded(Picture(20, 20, Qt::blue), "JPEG");
  hot->Tag = QStringLiteral("http://example.com/picture");
  hot->ParaNo = -1;
  d.AddItem(QStringLiteral("hot"), std::move(hot));
  d.AddNL(QStringLiteral(" and a table:"), 0, -1);
  auto t = std::make_unique<TRVTableItemInfo>(3, 3);
  t->BorderWidth = 1;
  t->CellBorderWidth = 1;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Emptied first, so that the cell holds just the line added next.
      t->Cell(r, c)->Clear();
      t->Cell(r, c)->AddNL(QStringLiteral("Cell%1%2").arg(r).arg(c), 0, 0);
    }
  // The arguments are row, column, columns and rows: this joins two cells of row 0, the next call
  // rows 1 and 2 of column 2. The cell at row 2, column 0, which gets the inner table, lies
  // outside both.
  t->MergeCells(0, 0, 2, 1);
  t->MergeCells(1, 2, 1, 2);
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2);
  for (int c = 0; c < 2; ++c) {
    inner->Cell(0, c)->Clear();
    inner->Cell(0, c)->AddNL(QStringLiteral("Inner%1").arg(c), 0, 0);
  }
  inner->ParaNo = 0;
  t->Cell(2, 0)->AddItem({}, std::move(inner));
  t->ParaNo = 0;
  d.AddItem({}, std::move(t));
  d.AddNL(QStringLiteral("Back to "), 0, 0);
  d.AddNL(QStringLiteral("the heading"), 2, -1, QStringLiteral("#alpha"));
  d.AddNL(QStringLiteral("Second page"), 0, 0);
  // The option belongs to the item just added, so the index has to be taken after AddNL.
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
  d.AddNL(QStringLiteral("Third page"), 0, 0);
  d.GetItem(d.ItemCount() - 1)->SetOption(rvioPageBreakBefore, true);
}

}  // namespace rtftest
