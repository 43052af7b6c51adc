/*
 * Builds the rich-text documents the tests load, save and compare. FillStyles writes a whole style
 * sheet, MakeFullDocument runs it on a new document and then appends items that use those styles,
 * and AddTopic appends a short topic to a document the caller owns. Items name text, paragraph and
 * list styles by position in the sheet, so the order of the Add calls is part of the data: text
 * styles 1 and 2 and paragraph style 1 assume that a reset sheet holds one of each. Templates are
 * joined by their Id instead.
 */
#include <gtest/gtest.h>

#include "RichTextFixtures.h"

namespace rvtest {

// Resets the sheet first, so the styles added here get known numbers whatever the sheet held
// before. Values are picked to differ between neighbouring fields, so a reader or writer that
// mixes two of them up shows in a comparison.
void FillStyles(TRVStyle& s) {
  s.ResetToDefaults();
  TFontInfo f;
  f.StyleName = QStringLiteral("Every property");
  f.Standard = false;
  f.FontName = QStringLiteral("DejaVu Sans");
  // Sizes are stored in half points, so 21 is 10.5 pt, a size that would be lost if it were
  // rounded to whole points.
  f.SizeDouble = 21;
  f.Charset = 238;
  // Red sits in the low byte, so this is red 0x56, green 0x34 and blue 0x12. Three unequal bytes
  // make a swapped channel visible.
  f.Color = 0x123456;
  f.BackColor = 0x654321;
  f.HoverColor = 0x0000FF;
  f.HoverBackColor = 0x00FF00;
  f.UnderlineColor = 0xFF0000;
  f.HoverUnderlineColor = 0x111111;
  f.HoverEffects = rvheUnderline;
  f.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
  f.StyleEx = rvfsOverline | rvfsAllCaps;
  f.Options = rvteoHidden | rvteoHTMLCode;
  f.Protection = rvprStyleProtect | rvprDeleteProtect;
  f.Jump = true;
  f.JumpCursor = 5;
  f.CharScale = 90;
  f.CharSpacing = -2;
  f.VShift = 33;
  f.EmptyWidth = 7;
  f.BiDiMode = TRVBiDiMode::rvbdRightToLeft;
  f.SubSuperScriptType = TRVSubSuperScriptType::rvsssSuperScript;
  f.UnderlineType = TRVUnderlineType::rvutThickDashDotDotted;
  f.NextStyleNo = 0;
  f.BaseStyleNo = 0;
  // These are template Ids, not positions: 2 and 1 are the Ids given to "Strong" and "Normal" at
  // the end of this function. Renumbering those templates means changing these too.
  f.StyleTemplateId = 2;
  f.ParaStyleTemplateId = 1;
  f.Language = QStringLiteral("fr-FR");
  s.TextStyles.Add(f);
  TFontInfo link;
  link.Jump = true;
  link.Color = 0xFF0000;
  link.Style = fsUnderline;
  s.TextStyles.Add(link);

  TParaInfo p;
  p.StyleName = QStringLiteral("Heading");
  p.Standard = false;
  // A negative first indent hangs the first line out to the left: with a left indent of 24 it
  // starts at 24 - 12 = 12.
  p.FirstIndent = -12;
  p.LeftIndent = 24;
  p.RightIndent = 5;
  p.SpaceBefore = 6;
  p.SpaceAfter = 8;
  p.LineSpacing = 150;
  p.LineSpacingType = TRVLineSpacingType::rvlsLineHeightExact;
  p.Alignment = TRVAlignment::rvaDistribute;
  p.LastLineAlignment = TRVLastLineAlignment::rvllaCenter;
  p.BiDiMode = TRVBiDiMode::rvbdLeftToRight;
  p.OutlineLevel = 2;
  p.Options = rvpaoKeepWithNext | rvpaoWidowOrphanControl | rvpaoNoWrap;
  p.Border.Width = 2;
  p.Border.InternalWidth = 3;
  p.Border.Style = TRVBorderStyle::rvbThickInside;
  p.Border.Color = 0x00AA00;
  p.Border.BorderOffsets = TRVRect{1, 2, 3, 4};
  p.Border.VisibleBorders = TRVBooleanRect{false, true, false, true};
  p.Background.Color = 0xEEEEEE;
  p.Background.Opacity = 50000;
  p.Background.BorderOffsets = TRVRect{4, 3, 2, 1};
  // The tab at 100 goes in before the one at 50, so the order of adding and the order of position
  // differ.
  p.AddTab(100, TRVTabAlign::rvtaDecimal, QStringLiteral("."));
  p.AddTab(50, TRVTabAlign::rvtaRight, QString());
  p.NextParaNo = 0;
  p.DefStyleNo = 1;
  p.BaseStyleNo = 0;
  p.StyleTemplateId = 1;
  s.ParaStyles.Add(p);

  TRVListInfo bullets;
  bullets.StyleName = QStringLiteral("Bullets");
  // Fills every level the library allows. The text of a level starts where the marker of the next
  // one stands: at i = 2 the marker is at 48 and the text at 72.
  for (int i = 0; i < RVMaxListLevels; ++i) {
    TRVListLevel* l = bullets.AddLevel();
    l->ListType = TRVListType::rvlstUnicodeBullet;
    l->FormatString = QString(QChar(0x2022));
    l->LeftIndent = 24 * (i + 1);
    l->MarkerIndent = 24 * i;
  }
  s.ListStyles.Add(bullets);
  TRVListInfo numbers;
  numbers.StyleName = QStringLiteral("Numbers");
  numbers.ListID = 77;
  TRVListLevel* n1 = numbers.AddLevel();
  n1->ListType = TRVListType::rvlstDecimal;
  n1->FormatString = QStringLiteral("%0:s.");
  n1->StartFrom = 3;
  n1->Font.FontName = QStringLiteral("Liberation Serif");
  n1->Font.Style = fsBold;
  // n1 is not touched after this second AddLevel, so it does not matter whether adding a level
  // moves the earlier one.
  TRVListLevel* n2 = numbers.AddLevel();
  n2->ListType = TRVListType::rvlstLowerRoman;
  // The format names arguments 0 and 1, so a second-level marker is put together from the numbers
  // of both levels, while the first level uses argument 0 alone.
  n2->FormatString = QStringLiteral("%0:s.%1:s)");
  n2->MarkerAlignment = TRVMarkerAlignment::rvmaRight;
  n2->PictureName = QStringLiteral("pic");
  n2->ImageIndex = 4;
  n2->Options = rvloLegalStyleNumbering;
  s.ListStyles.Add(numbers);

  TRVStyleTemplate normal;
  normal.Id = 1;
  normal.Name = QStringLiteral("Normal");
  normal.TextStyle.FontName = QStringLiteral("Liberation Sans");
  // Size is marked valid although no size is assigned, so the template carries the default size as
  // a set value. Assigning a field and marking it valid are separate steps.
  normal.ValidTextProperties = RVProp(rvfiFontName) | RVProp(rvfiSize);
  normal.ParaStyle.SpaceAfter = 4;
  normal.ValidParaProperties = RVProp(rvpiSpaceAfter);
  s.StyleTemplates.Add(normal);
  TRVStyleTemplate strong;
  strong.Id = 2;
  strong.Name = QStringLiteral("Strong");
  strong.Kind = TRVStyleTemplateKind::rvstkText;
  strong.ParentId = 1;
  strong.NextId = 1;
  strong.QuickAccess = false;
  strong.TextStyle.Style = fsBold;
  strong.ValidTextProperties = RVProp(rvfiBold);
  s.StyleTemplates.Add(strong);
}

// Items are appended in order and some are then reached by index, so an item inserted near the top
// shifts the GetItem numbers below. A paragraph number of -1 continues the current paragraph; 0 or
// more starts a new one with that style. The caller owns the result.
std::unique_ptr<TRVDocumentData> MakeFullDocument() {
  RegisterTestClasses();
  auto doc = std::make_unique<TRVDocumentData>();
  FillStyles(doc->Style());
  TRVDocumentData& d = *doc;
  // The text mixes an accented letter with a character beyond 16 bits, which QString keeps as two
  // units: 11 characters, 12 units.
  d.AddNL(QStringLiteral("Heading \xE9 \U0001F600"), 1, 1, QStringLiteral("tag1"));
  d.SetCheckpointInfo(0, QStringLiteral("cptag"), QStringLiteral("anchor1"), true);
  d.AddNL(QStringLiteral("link"), 2, -1, QStringLiteral("topiclink,ABC,,"));
  QString lone;
  lone.append(QChar(0xD800));   // an unpaired surrogate survives
  d.AddNL(lone, 0, 0);
  d.GetItem(2)->SetOption(rvioPageBreakBefore, true);
  d.GetItem(2)->SetOption(rvioClearLeft, true);
  d.GetItem(2)->SetOption(rvioClearRight, true);
  d.AddNL(QStringLiteral("second line"), 0, -1);
  // The item was added as a continuation. Clearing the first flag puts it on a new line, and the
  // second makes that a line break inside the same paragraph.
  d.GetItem(3)->SetOption(rvioSameAsPrev, false);
  d.GetItem(3)->SetOption(rvioBR, true);
  d.GetItem(3)->SetExtraIntProperty(1000, 42);
  d.GetItem(3)->SetExtraStrProperty(1001, QStringLiteral("extra"));
  d.AddTab(1);
  d.AddBreak(3, 0x808080);
  // The cast is unchecked and holds because the break was appended just above. Anything added
  // between the two lines would make it wrong.
  static_cast<TRVBreakItemInfo*>(d.GetItem(d.ItemCount() - 1))->Style = 3;
  TRVGraphicItemInfo* pic = d.AddPicture(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), 0, TRVVAlign::rvvaAbsMiddle);
  // The length is given because these are raw bytes: one for the escape, three for PNG, a space
  // and four letters make 9. They are not a decodable image, so a test can compare them but not
  // draw them.
  pic->GraphicData = QByteArray("\x89PNG fake", 9);
  pic->GraphicFormat = QStringLiteral("png");
  pic->ImageFileName = QStringLiteral("/tmp/a b.png");
  pic->ImageWidth = 120;
  pic->ImageHeight = 60;
  pic->Spacing = 3;
  pic->OuterHSpacing = 4;
  pic->OuterVSpacing = 5;
  pic->BorderWidth = 1;
  pic->BorderColor = 0x0000FF;
  pic->BackgroundColor = 0x00FFFF;
  pic->Alt = QStringLiteral("alt \"text\"");
  pic->Hint = QStringLiteral("hint");
  pic->NoHTMLImageSize = true;
  pic->Resizable = false;
  // The fields are set before the item is handed over, as the pointer is empty after the move. The
  // same order holds for the other items built this way below.
  auto hot = std::make_unique<TRVHotGraphicItemInfo>();
  hot->Tag = QStringLiteral("urltopic,https://example.org,blank,");
  hot->ParaNo = -1;
  d.AddItem(QStringLiteral("https://example.org/p.png"), std::move(hot));
  // Levels count from 0, so 8 is the ninth, as the text after it says. The lists are numbered in
  // the order FillStyles adds them: 0 bullets, 1 numbers.
  d.AddListMarker(0, 8, 1, 0);
  d.AddNL(QStringLiteral("bullet at level 9"), 0, -1);
  d.AddListMarker(1, 1, 7, 1, true);
  d.AddNL(QStringLiteral("numbered"), 0, -1);
  auto label = std::make_unique<TRVLabelItemInfo>();
  label->Text = QStringLiteral("label text");
  label->TextStyleNo = 1;
  label->MinWidth = 30;
  label->Alignment = TRVAlignment::rvaCenter;
  label->ProtectTextStyleNo = true;
  label->ParaNo = -1;
  d.AddItem(QStringLiteral("label name"), std::move(label));
  auto ref = std::make_unique<TTestRefItem>();
  ref->Text = QStringLiteral("Caption");
  ref->LibItemId = QStringLiteral("LIBID");
  ref->ItemVersion = 1;
  // TTestRefItem knows two property names and passes others on to its base class, so this one
  // takes the path for names the class does not know.
  ref->SetExtraCustomProperty(QStringLiteral("unknown_prop"), QStringLiteral("kept"));
  ref->ParaNo = -1;
  d.AddItem(QStringLiteral("LIBID"), std::move(ref));
  // A picture-based class nobody registered keeps its number and data.
  auto barcode = std::make_unique<TRVGraphicItemInfo>();
  // Non-text items are told apart by a negative StyleNo, so changing the number is enough to make
  // a plain picture item pass for another class.
  barcode->StyleNo = -510;
  barcode->SetExtraCustomProperty(QStringLiteral("XqvId"), QStringLiteral("bc1"));
  barcode->ParaNo = -1;
  d.AddItem(QStringLiteral("BARCODEID"), std::move(barcode));

  auto table = std::make_unique<TRVTableItemInfo>(3, 3);
  // Gives every colour slot its own grey: 0x010101 for slot 0, 0x020202 for slot 1 and so on.
  for (int i = 0; i < TRVTableItemInfo::ColorCount; ++i) table->Colors[i] = TRVColor(0x010101 * (i + 1));
  table->HeadingRowCount = 1;
  table->RowBandSize = 2;
  table->ColBandSize = 3;
  table->Opacity = 70000;
  table->BackgroundStyle = TRVItemBackgroundStyle::rvbsTiled;
  table->BackgroundImageFileName = QStringLiteral("BGID");
  table->Options = rvtoDefaultOptions | rvtoHideGridLines;
  table->PrintOptions = rvtoContinue;
  // A negative width is a percentage, so this is the full width; the cell further down takes 30
  // percent the same way.
  table->BestWidth = -100;
  table->BorderWidth = 2;
  table->BorderStyle = TRVTableBorderStyle::rvtbColor;
  table->BorderVSpacing = 3;
  table->BorderHSpacing = 4;
  table->VisibleBorders = TRVBooleanRect{true, false, true, false};
  table->CellHPadding = 5;
  table->CellVPadding = 6;
  table->CellBorderStyle = TRVTableBorderStyle::rvtbLoweredColor;
  table->CellBorderWidth = 1;
  table->CellVSpacing = 0;
  table->CellHSpacing = 0;
  table->HRuleWidth = 1;
  table->VRuleWidth = 2;
  table->VOutermostRule = true;
  table->HOutermostRule = true;
  table->TextRowSeparator = QStringLiteral("\n");
  table->TextColSeparator = QStringLiteral("\t");
  table->Row(1).VAlign = TRVCellVAlign::rvcBottom;
  table->Row(1).KeepTogether = true;
  table->Row(2).PageBreakBefore = true;
  table->Row(2).Height = 40;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      TRVTableCellData* cell = table->Cell(r, c);
      // Cleared first, so the text added next is the cell's one item whatever a new cell starts
      // with.
      cell->Clear();
      cell->AddNL(QStringLiteral("cell %1,%2").arg(r).arg(c), 0, 0);
    }
  // The arguments are row, column, column span and row span, so this joins rows 0 and 1 in columns
  // 1 and 2. The cells used afterwards, (2,0) and (2,2), lie outside that block. EXPECT is needed
  // here because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(table->MergeCells(0, 1, 2, 2));
  TRVTableCellData* cell = table->Cell(2, 0);
  cell->BestWidth = -30;
  cell->BestHeight = 20;
  cell->Color = 0x111111;
  cell->BorderColor = 0x222222;
  cell->BorderLightColor = 0x333333;
  cell->VAlign = TRVCellVAlign::rvcMiddle;
  cell->VisibleBorders = TRVBooleanRect{false, false, true, true};
  cell->BackgroundImageFileName = QStringLiteral("CELLBG");
  cell->BackgroundStyle = TRVItemBackgroundStyle::rvbsCentered;
  cell->Opacity = 10;
  cell->Hint = QStringLiteral("cell hint");
  cell->Tag = QStringLiteral("cell tag");
  auto inner = std::make_unique<TRVTableItemInfo>(1, 2);
  inner->Cell(0, 1)->Clear();
  inner->Cell(0, 1)->AddNL(QStringLiteral("nested"), 1, 1);
  inner->ParaNo = 0;
  // The nested table goes in behind the text the loop wrote, so this cell holds two items. This
  // must come before the outer table is moved into the document.
  table->Cell(2, 2)->AddItem(QString(), std::move(inner));
  table->ParaNo = 0;
  d.AddItem(QString(), std::move(table));

  auto note = std::make_unique<TRVNoteItemInfo>(rvsFootnote);
  note->TextStyleNo = 1;
  auto noteRef = std::make_unique<TRVNoteReferenceItemInfo>();
  noteRef->TextStyleNo = 1;
  noteRef->ParaNo = 0;
  // The note's own document starts with the reference to its number, and the text follows in the
  // same paragraph.
  note->Document().AddItem(QString(), std::move(noteRef));
  note->Document().AddNL(QStringLiteral(" the note"), 0, -1);
  note->ParaNo = 0;
  d.AddItem(QString(), std::move(note));
  auto endnote = std::make_unique<TRVNoteItemInfo>(rvsEndnote);
  endnote->ParaNo = -1;
  d.AddItem(QString(), std::move(endnote));
  d.AddNL(QStringLiteral("end"), 0, -1);
  d.EndCheckpoint = std::make_unique<TRVCheckpoint>(TRVCheckpoint{QStringLiteral("end"), QString(), false});

  d.HeaderFooter(0).AddNL(QStringLiteral("Header"), 0, 0);
  d.HeaderFooter(3).AddNL(QStringLiteral("First footer"), 1, 1);
  d.DocParameters.PageWidth = 794;
  d.DocParameters.Landscape = true;
  d.DocParameters.TitlePage = true;
  d.DocParameters.Title = QStringLiteral("Title");
  d.DocParameters.Author = QStringLiteral("Author");
  d.DocParameters.Comments = QStringLiteral("Comments");
  d.Color = 0xFAFAFA;
  d.BiDiMode = TRVBiDiMode::rvbdRightToLeft;
  return doc;
}

// Appends without clearing, so repeated calls with different seeds grow one long document that
// shares a single set of styles.
void AddTopic(TRVDocumentData& aDoc, int aSeed) {
  TRVStyle& s = aDoc.Style();
  // Adds the styles once. From a sheet with one text style, bold becomes 1 and the link 2, the
  // numbers used below; the count is then 3 and later calls skip this. A sheet from FillStyles
  // that has reached 3 keeps its own styles under those numbers.
  if (s.TextStyles.Count() < 3) {
    TFontInfo bold;
    bold.Style = fsBold;
    s.TextStyles.Add(bold);
    TFontInfo link;
    link.Jump = true;
    link.Style = fsUnderline;
    link.Color = 0xFF0000;
    s.TextStyles.Add(link);
    TParaInfo h;
    h.OutlineLevel = 1;
    h.SpaceAfter = 12;
    s.ParaStyles.Add(h);
    TRVListInfo l;
    TRVListLevel* lvl = l.AddLevel();
    lvl->ListType = TRVListType::rvlstDecimal;
    lvl->FormatString = QStringLiteral("%0:s.");
    s.ListStyles.Add(l);
  }
  aDoc.AddNL(QStringLiteral("Topic %1").arg(aSeed), 1, 1);
  for (int p = 0; p < 2; ++p) {
    aDoc.AddNL(QStringLiteral("Paragraph %1 of topic %2 with some ordinary words in it, long enough to wrap "
                              "over a line or two in the layout and to weigh like real text.")
                   .arg(p)
                   .arg(aSeed),
               0, 0);
    aDoc.AddNL(QStringLiteral("bold words"), 1, -1);
    aDoc.AddNL(QStringLiteral(" and more text."), 0, -1);
  }
  for (int i = 0; i < 3; ++i) {
    // The marker opens the paragraph, with style 0, and the text joins it through -1. Without the
    // marker the text would run on in the paragraph before.
    aDoc.AddListMarker(0, 0, 1, 0);
    aDoc.AddNL(QStringLiteral("List item %1").arg(i), 0, -1);
  }
  aDoc.AddNL(QStringLiteral("See the topic"), 2, 0, QStringLiteral("topiclink,0123456789ABCDEF0123456789ABCDEF,,"));
  auto t = std::make_unique<TRVTableItemInfo>(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      t->Cell(r, c)->Clear();
      t->Cell(r, c)->AddNL(QStringLiteral("r%1c%2").arg(r).arg(c), 0, 0);
    }
  t->ParaNo = 0;
  aDoc.AddItem(QString(), std::move(t));
}

}  // namespace rvtest
