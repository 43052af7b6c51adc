#include <gtest/gtest.h>

#include "RichTextFixtures.h"
#include "Xqv.RichText.Edit.h"

#include <QFile>

#include <thread>
#include <vector>

using namespace rvtest;

namespace {

const TRVFOptions AllSections = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates |
                                rvfoSaveLayout | rvfoSavePicturesBody;

TEST(RichTextStream, FullDocumentRoundTripIsByteExact) {
  auto doc = MakeFullDocument();
  for (TRVFOptions options : {AllSections, TRVFOptions(rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles)}) {
    QByteArray first = RVSaveToBytes(*doc, options);
    TRVDocumentData back;
    QString error;
    ASSERT_TRUE(RVLoadFromBytes(back, first, &error)) << error.toStdString();
    QByteArray second = RVSaveToBytes(back, options);
    EXPECT_EQ(first, second);
    TRVDocumentData again;
    ASSERT_TRUE(RVLoadFromBytes(again, second, &error));
    EXPECT_EQ(RVSaveToBytes(again, options), second);
  }
}

TEST(RichTextStream, ReadBackKeepsItemsStylesAndNestedDocuments) {
  auto doc = MakeFullDocument();
  TRVDocumentData back;
  ASSERT_TRUE(RVLoadFromBytes(back, RVSaveToBytes(*doc, AllSections)));
  ASSERT_EQ(back.ItemCount(), doc->ItemCount());
  EXPECT_TRUE(back.Style().TextStyles[1].IsEqual(doc->Style().TextStyles[1]));
  EXPECT_EQ(back.Style().TextStyles[1].NextStyleNo, 0);
  EXPECT_TRUE(back.Style().ParaStyles[1].IsEqual(doc->Style().ParaStyles[1]));
  EXPECT_EQ(back.Style().ParaStyles[1].Tabs.size(), 2);
  EXPECT_EQ(back.Style().ParaStyles[1].Tabs[0].Position, 50);
  EXPECT_EQ(back.Style().ListStyles[0].Levels.size(), RVMaxListLevels);
  ASSERT_EQ(back.Style().StyleTemplates.Count(), 2);
  EXPECT_EQ(back.Style().StyleTemplates[1].ParentId, 1);
  EXPECT_EQ(back.Style().StyleTemplates[1].ValidTextProperties, RVProp(rvfiBold));
  EXPECT_EQ(back.GetItemCheckpoint(0)->Name, QStringLiteral("anchor1"));
  EXPECT_TRUE(back.GetItemCheckpoint(0)->RaiseEvent);
  EXPECT_EQ(back.GetItemText(2).size(), 1);
  EXPECT_EQ(back.GetItemText(2)[0].unicode(), 0xD800);
  int v = 0;
  EXPECT_TRUE(back.GetItem(3)->GetExtraIntProperty(1000, v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(back.GetItem(3)->BR());
  EXPECT_TRUE(back.GetItem(2)->PageBreakBefore());
  // Custom classes: the registered one comes back as itself and took its
  // properties before AfterLoading; the unregistered one keeps everything.
  TTestRefItem* ref = nullptr;
  TRVGraphicItemInfo* barcode = nullptr;
  TRVTableItemInfo* table = nullptr;
  for (int i = 0; i < back.ItemCount(); ++i) {
    if (auto r = dynamic_cast<TTestRefItem*>(back.GetItem(i))) ref = r;
    if (back.GetItemStyle(i) == -510) barcode = dynamic_cast<TRVGraphicItemInfo*>(back.GetItem(i));
    if (auto t = dynamic_cast<TRVTableItemInfo*>(back.GetItem(i))) table = t;
  }
  ASSERT_TRUE(ref && barcode && table);
  EXPECT_EQ(ref->LibItemId, QStringLiteral("LIBID"));
  EXPECT_EQ(ref->ItemVersion, 1);
  EXPECT_EQ(ref->AfterLoadingCalls, 1);
  EXPECT_EQ(ref->Text, QStringLiteral("Caption"));
  TRVCustomProperties props;
  barcode->GetExtraCustomProperties(props);
  ASSERT_EQ(props.size(), 1);
  EXPECT_EQ(props[0].second, QStringLiteral("bc1"));
  // Merged cells and the nested table.
  EXPECT_EQ(table->Cell(0, 1)->ColSpan, 2);
  EXPECT_EQ(table->Cell(0, 1)->RowSpan, 2);
  EXPECT_EQ(table->Cell(1, 2), nullptr);
  EXPECT_EQ(table->Cell(2, 0)->Tag, QStringLiteral("cell tag"));
  auto inner = dynamic_cast<TRVTableItemInfo*>(table->Cell(2, 2)->GetItem(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Cell(0, 1)->GetItemText(0), QStringLiteral("nested"));
  EXPECT_EQ(inner->Cell(0, 1)->GetRootData(), &back);
  EXPECT_EQ(back.HeaderFooter(3).GetItemText(0), QStringLiteral("First footer"));
  EXPECT_TRUE(back.DocParameters == doc->DocParameters);
  EXPECT_EQ(back.BiDiMode, TRVBiDiMode::rvbdRightToLeft);
  EXPECT_EQ(back.GetNotes().size(), 2u);
}

TEST(RichTextStream, PicturesTravelByNameUnlessBodiesAreAsked) {
  auto doc = MakeFullDocument();
  const TRVFOptions topic = rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles;
  TRVDocumentData back;
  int asked = 0;
  back.OnRVFPictureNeeded = [&](TCustomRVData&, const QString& aName, TCustomRVItemInfo*, int, int, QByteArray& aData,
                                QString& aFormat) {
    ++asked;
    if (aName == QLatin1String("0123456789ABCDEF0123456789ABCDEF")) {
      aData = "resolved";
      aFormat = QStringLiteral("png");
    }
    return true;
  };
  ASSERT_TRUE(RVLoadFromBytes(back, RVSaveToBytes(*doc, topic)));
  EXPECT_FALSE(RVSaveToBytes(*doc, topic).contains("\x89PNG fake"));
  EXPECT_TRUE(RVSaveToBytes(*doc, topic | rvfoSavePicturesBody).contains("\x89PNG fake"));
  // Two pictures, the unregistered picture class, the table background and
  // one cell background are asked for.
  EXPECT_EQ(asked, 5);
  for (int i = 0; i < back.ItemCount(); ++i) {
    if (back.GetItemStyle(i) == rvsPicture) {
      EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(back.GetItem(i))->GraphicData, QByteArray("resolved"));
    }
  }
}

TEST(RichTextStream, DamagedStreamsFailCleanlyAndLeaveTheDocument) {
  auto doc = MakeFullDocument();
  QByteArray good = RVSaveToBytes(*doc, AllSections);
  TRVDocumentData target;
  target.AddNL(QStringLiteral("keep me"), 0, 0);
  QByteArray before = RVSaveToBytes(target, AllSections);
  // Every truncation fails.
  for (qsizetype n = 0; n < good.size(); n += 7) {
    QString error;
    EXPECT_FALSE(RVLoadFromBytes(target, good.left(n), &error)) << n;
    EXPECT_FALSE(error.isEmpty());
  }
  struct Case {
    const char* name;
    std::function<void(QByteArray&)> damage;
  } cases[] = {
      {"signature", [](QByteArray& b) { b[0] = 'Y'; }},
      {"version", [](QByteArray& b) { b[4] = char(99); }},
      {"trailing data", [](QByteArray& b) { b.append('x'); }},
      {"huge text style count", [](QByteArray& b) {
         // section flags at 6, style record 4+12 bytes, then the text style count
         b[6 + 4 + 4 + 12] = char(0xFF); b[6 + 4 + 4 + 13] = char(0xFF);
       }},
  };
  for (const Case& c : cases) {
    QByteArray bad = good;
    c.damage(bad);
    QString error;
    EXPECT_FALSE(RVLoadFromBytes(target, bad, &error)) << c.name;
    EXPECT_TRUE(error.startsWith(QLatin1String("Invalid rich-text stream"))) << c.name << " " << error.toStdString();
  }
  EXPECT_EQ(RVSaveToBytes(target, AllSections), before);
}

TEST(RichTextStream, SixHeaderFooterSlotsAndPageFlagsRoundTrip) {
  auto doc = MakeFullDocument();
  doc->HeaderFooter(rvhfEvenPagesHeader).AddNL(QStringLiteral("Even header"), 0, 0);
  doc->HeaderFooter(rvhfEvenPagesFooter).AddNL(QStringLiteral("Even footer"), 1, 0);
  doc->DocParameters.FacingPages = true;
  doc->DocParameters.MirrorMargins = true;
  QByteArray first = RVSaveToBytes(*doc, AllSections);
  TRVDocumentData back;
  back.HeaderFooter(rvhfFirstPageHeader).AddNL(QStringLiteral("stale"), 0, 0);
  QString error;
  ASSERT_TRUE(RVLoadFromBytes(back, first, &error)) << error.toStdString();
  EXPECT_EQ(RVSaveToBytes(back, AllSections), first);
  EXPECT_TRUE(back.DocParameters.FacingPages);
  EXPECT_TRUE(back.DocParameters.MirrorMargins);
  EXPECT_EQ(back.FindHeaderFooter(rvhfEvenPagesHeader)->GetItemText(0), QStringLiteral("Even header"));
  EXPECT_EQ(back.FindHeaderFooter(rvhfEvenPagesFooter)->GetItemText(0), QStringLiteral("Even footer"));
  // A slot the stream leaves empty does not keep what the target had.
  EXPECT_EQ(back.FindHeaderFooter(rvhfFirstPageHeader), nullptr);
  // The editor reaches every slot through its data paths.
  TRVEditor editor(back);
  for (int k = 0; k < TRVDocumentData::HeaderFooterCount; ++k)
    if (TCustomRVData* hf = back.FindHeaderFooter(k)) {
      EXPECT_EQ(editor.ResolvePath(editor.PathOf(*hf)), hf) << k;
    }
}

TEST(RichTextStream, StreamsOfTheFourSlotFormatReadUnchanged) {
  // Written by the writer that knew four header and footer slots and no
  // facing pages; it must read as the same document.
  QFile f(QStringLiteral(XQV_TEST_DATA_DIR "/data/full-version1-layout.xqrv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  TRVDocumentData old;
  QString error;
  ASSERT_TRUE(RVLoadFromBytes(old, f.readAll(), &error)) << error.toStdString();
  EXPECT_EQ(RVSaveToBytes(old, AllSections), RVSaveToBytes(*MakeFullDocument(), AllSections));
  EXPECT_FALSE(old.DocParameters.FacingPages);
  EXPECT_EQ(old.FindHeaderFooter(rvhfEvenPagesHeader), nullptr);
  EXPECT_EQ(old.FindHeaderFooter(rvhfFirstPageFooter)->GetItemText(0), QStringLiteral("First footer"));
}

TEST(RichTextStream, UnknownHeaderFooterKindIsRefused) {
  TRVDocumentData doc;
  EXPECT_THROW(doc.HeaderFooter(TRVDocumentData::HeaderFooterCount), ERichTextError);
  EXPECT_THROW(doc.HeaderFooter(-1), ERichTextError);
  EXPECT_EQ(doc.FindHeaderFooter(7), nullptr);
  EXPECT_EQ(doc.FindHeaderFooter(rvhfHeader), nullptr);
  doc.HeaderFooter(rvhfHeader).AddNL(QStringLiteral("h"), 0, 0);
  EXPECT_EQ(doc.FindHeaderFooter(rvhfFooter), nullptr);
  ASSERT_NE(doc.FindHeaderFooter(rvhfHeader), nullptr);
  // A stream that claims more slots than the model has is refused.
  // The slot count follows the comments, the colour, the direction and the
  // two page flags.
  doc.DocParameters.Comments = QStringLiteral("@@");
  QByteArray bytes = RVSaveToBytes(doc, AllSections);
  qsizetype at = bytes.indexOf(QByteArray("@\0@\0", 4)) + 4 + 4 + 1 + 2;
  ASSERT_EQ(bytes[at], char(TRVDocumentData::HeaderFooterCount));
  bytes[at] = char(TRVDocumentData::HeaderFooterCount + 1);
  TRVDocumentData probe;
  QString error;
  EXPECT_FALSE(RVLoadFromBytes(probe, bytes, &error));
  EXPECT_TRUE(error.contains(QLatin1String("header and footer"))) << error.toStdString();
}

TEST(RichTextStream, ForgedTableSizesAreRefused) {
  // A table whose row and column counts multiply beyond 64 bits.
  QFile f(QStringLiteral(XQV_TEST_DATA_DIR "/data/table-size-overflow.xqrv"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  TRVDocumentData doc;
  QString error;
  EXPECT_FALSE(RVLoadFromBytes(doc, f.readAll(), &error));
  EXPECT_TRUE(error.contains(QLatin1String("table"))) << error.toStdString();
  // A table without rows but with columns is no forgery.
  TRVDocumentData empty;
  empty.AddItem(QString(), std::make_unique<TRVTableItemInfo>(0, 2));
  QByteArray bytes = RVSaveToBytes(empty, rvfoSaveTextStyles | rvfoSaveParaStyles);
  ASSERT_TRUE(RVLoadFromBytes(doc, bytes, &error)) << error.toStdString();
  EXPECT_EQ(RVSaveToBytes(doc, rvfoSaveTextStyles | rvfoSaveParaStyles), bytes);
  // Overlapping spans.
  auto full = MakeFullDocument();
  for (int i = 0; i < full->ItemCount(); ++i)
    if (auto t = dynamic_cast<TRVTableItemInfo*>(full->GetItem(i))) t->Cell(0, 0)->RowSpan = 3;
  EXPECT_FALSE(RVLoadFromBytes(doc, RVSaveToBytes(*full, rvfoSaveTextStyles | rvfoSaveParaStyles), &error));
  EXPECT_TRUE(error.contains(QLatin1String("overlap"))) << error.toStdString();
}

TEST(RichTextStream, StyleNumbersOutsideTheStyleSheetAreRefusedOrConverted) {
  TRVDocumentData src;
  src.AddNL(QStringLiteral("x"), 0, 0);
  src.GetItem(0)->StyleNo = 5;   // no such text style
  QByteArray bytes = RVSaveToBytes(src, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVDocumentData strict;
  strict.RVFOptions &= ~TRVFOptions(rvfoConvUnknownStylesToZero);
  EXPECT_FALSE(RVLoadFromBytes(strict, bytes));
  TRVDocumentData lenient;
  lenient.RVFOptions |= rvfoConvUnknownStylesToZero;
  ASSERT_TRUE(RVLoadFromBytes(lenient, bytes));
  EXPECT_EQ(lenient.GetItemStyle(0), 0);
}

TEST(RichTextStream, InsertMergesStylesAndKeepsNumberedListsApart) {
  TRVDocumentData topic;
  AddTopic(topic, 1);
  QByteArray bytes = RVSaveToBytes(topic, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles);
  for (bool mergeNumbered : {true, false}) {
    TRVStyle::MergeNumberedListStyles = mergeNumbered;
    TRVDocumentData doc;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(RVInsertFromBytes(doc, doc.ItemCount(), bytes));
    EXPECT_EQ(doc.Style().TextStyles.Count(), topic.Style().TextStyles.Count());
    EXPECT_EQ(doc.Style().ParaStyles.Count(), topic.Style().ParaStyles.Count());
    EXPECT_EQ(doc.Style().ListStyles.Count(), mergeNumbered ? 1 : 3);
    EXPECT_EQ(doc.ItemCount(), 3 * topic.ItemCount());
    EXPECT_TRUE(doc.IsParaStart(topic.ItemCount()));
    // The third copy's markers name the third list style.
    auto m = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(2 * topic.ItemCount() + 7));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ListNo, mergeNumbered ? 0 : 2);
  }
  TRVStyle::MergeNumberedListStyles = true;
}

TEST(RichTextStream, ReadModesMapOrIgnoreUnknownStyles) {
  TRVDocumentData src;
  TFontInfo red;
  red.Color = 0x0000FF;
  src.Style().TextStyles.Add(red);
  src.AddNL(QStringLiteral("red"), 1, 0);
  QByteArray bytes = RVSaveToBytes(src, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVDocumentData map;
  map.RVFTextStylesReadMode = TRVFReaderStyleMode::rvf_sInsertMap;
  ASSERT_TRUE(RVInsertFromBytes(map, 0, bytes));
  EXPECT_EQ(map.Style().TextStyles.Count(), 1);
  EXPECT_EQ(map.GetItemStyle(0), 0);
  TRVDocumentData merge;
  ASSERT_TRUE(RVInsertFromBytes(merge, 0, bytes));
  EXPECT_EQ(merge.GetItemStyle(0), 1);
  EXPECT_EQ(merge.Style().TextStyles[1].Color, TRVColor(0x0000FF));
}

// Inserting the same content again reuses what the last merge found only
// while the target's styles stay as they were: a style changed in place in
// between no longer stands for the inserted one.
TEST(RichTextStream, RepeatedInsertsMeetTheTargetStylesAsTheyAreNow) {
  TRVDocumentData src;
  TFontInfo red;
  red.Color = 0x0000FF;
  src.Style().TextStyles.Add(red);
  src.AddNL(QStringLiteral("red"), 1, 0);
  const QByteArray bytes = RVSaveToBytes(src, rvfoSaveTextStyles | rvfoSaveParaStyles);
  TRVDocumentData doc;
  TRVStyleCollection<TFontInfo>& styles = doc.Style().TextStyles;
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(RVInsertFromBytes(doc, doc.ItemCount(), bytes));
  EXPECT_EQ(doc.GetItemStyle(0), 1);
  EXPECT_EQ(doc.GetItemStyle(1), 1);
  EXPECT_EQ(styles.Count(), 2);
  styles[1].Color = 0xFF0000;
  for (int k = 0; k < 2; ++k) ASSERT_TRUE(RVInsertFromBytes(doc, doc.ItemCount(), bytes));
  EXPECT_EQ(doc.GetItemStyle(2), 2);
  EXPECT_EQ(doc.GetItemStyle(3), 2);
  ASSERT_EQ(styles.Count(), 3);
  EXPECT_EQ(styles[2].Color, TRVColor(0x0000FF));
  // A style added in between (equal to the inserted one) changes nothing.
  styles.Add(red);
  ASSERT_TRUE(RVInsertFromBytes(doc, doc.ItemCount(), bytes));
  EXPECT_EQ(doc.GetItemStyle(4), 2);
  // A sheet emptied and filled again is another sheet.
  styles.Clear();
  styles.Add(TFontInfo());
  styles.Add(red);
  ASSERT_TRUE(RVInsertFromBytes(doc, doc.ItemCount(), bytes));
  EXPECT_EQ(doc.GetItemStyle(5), 1);
}

TEST(RichTextStream, StyleTemplatesOfInsertedContentBindByName) {
  TRVDocumentData src;
  FillStyles(src.Style());
  src.AddNL(QStringLiteral("x"), 1, 0);
  QByteArray bytes = RVSaveToBytes(src, rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates);
  TRVDocumentData target;
  TRVStyleTemplate strong;
  strong.Id = 40;
  strong.Name = QStringLiteral("strong");
  strong.Kind = TRVStyleTemplateKind::rvstkText;
  strong.TextStyle.Style = fsItalic;
  strong.ValidTextProperties = RVProp(rvfiItalic) | RVProp(rvfiBold);
  target.Style().StyleTemplates.Add(strong);
  ASSERT_TRUE(RVInsertFromBytes(target, 0, bytes));
  const TFontInfo& f = target.Style().TextStyles[target.GetItemStyle(0)];
  EXPECT_EQ(f.StyleTemplateId, 40);
  EXPECT_EQ(f.ParaStyleTemplateId, -1);   // the target has no "Normal"
  EXPECT_TRUE(f.IsItalic());
  EXPECT_FALSE(f.IsBold());
}

// Streams read on worker threads and inserted later make the document that
// inserting the bytes makes: same styles merged (numbered lists apart,
// style templates by name), same items. A stream holding an item of a
// registered kind, and a damaged one, are not read on their own.
TEST(RichTextStream, DetachedReadsInsertAsTheBytesDo) {
  std::vector<QByteArray> streams;
  for (int seed = 1; seed <= 3; ++seed) {
    TRVDocumentData topic;
    AddTopic(topic, seed);
    streams.push_back(RVSaveToBytes(topic, rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles));
  }
  TRVDocumentData templated;
  FillStyles(templated.Style());
  templated.AddNL(QStringLiteral("x"), 1, 0);
  streams.push_back(RVSaveToBytes(templated, rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveStyleTemplates));
  streams.push_back(streams[0]);  // the same styles again: the merge's memo
  std::vector<TRVDetachedStreamPtr> read(streams.size());
  std::vector<std::thread> threads;
  for (size_t k = 0; k < streams.size(); ++k) threads.emplace_back([&, k] { read[k] = RVReadDetached(streams[k]); });
  for (std::thread& t : threads) t.join();
  TRVDocumentData byBytes, detached;
  for (size_t k = 0; k < streams.size(); ++k) {
    ASSERT_NE(read[k], nullptr) << k;
    ASSERT_TRUE(RVInsertFromBytes(byBytes, byBytes.ItemCount(), streams[k]));
    ASSERT_TRUE(RVInsertDetached(detached, detached.ItemCount(), *read[k], streams[k]));
  }
  EXPECT_EQ(RVSaveToBytes(detached, AllSections), RVSaveToBytes(byBytes, AllSections));

  RegisterTestClasses();
  TRVDocumentData custom;
  custom.AddNL(QStringLiteral("a"), 0, 0);
  custom.AddItem(QStringLiteral("ref"), std::make_unique<TTestRefItem>());
  const QByteArray withCustom = RVSaveToBytes(custom, rvfoSaveTextStyles | rvfoSaveParaStyles);
  EXPECT_EQ(RVReadDetached(withCustom), nullptr);
  TRVDocumentData target;
  EXPECT_TRUE(RVInsertFromBytes(target, 0, withCustom));  // read where it is inserted
  EXPECT_EQ(RVReadDetached(streams[0].left(streams[0].size() / 2)), nullptr);
  // The refusal belongs to the detached reading only.
  EXPECT_NE(RVReadDetached(streams[0]), nullptr);
  TRVDocumentData after;
  EXPECT_TRUE(RVInsertFromBytes(after, 0, withCustom));
}

// A detached reading walks the stream's items (cells' included) on its own
// thread, so that its insertion only renumbers them and asks for pictures:
// style numbers outside the stream's sheet, targets whose styles differ,
// streams without styles of their own, numbered lists kept apart or not and
// pictures in cells all come out as inserting the bytes makes them, asked
// for in the same order. A stream inserted twice brings nothing the second
// time.
TEST(RichTextStream, DetachedReadsRenumberAndAskForPicturesAsTheBytesDo) {
  TRVDocumentData topic;
  AddTopic(topic, 7);
  topic.AddPicture(QStringLiteral("ROOTPIC"), 0);
  topic.AddListMarker(5, 0, 1, 0);  // no such list style
  topic.AddNL(QStringLiteral("odd styles"), 9, -1);
  topic.GetItem(topic.ItemCount() - 1)->ParaNo = 6;
  auto table = std::make_unique<TRVTableItemInfo>(2, 2);
  table->BackgroundImageFileName = QStringLiteral("TABLEBG");
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      table->Cell(r, c)->Clear();
      table->Cell(r, c)->AddNL(QStringLiteral("r%1c%2").arg(r).arg(c), 1, 1);
    }
  table->Cell(0, 1)->BackgroundImageFileName = QStringLiteral("CELLBG");
  table->Cell(1, 0)->AddPicture(QStringLiteral("CELLPIC"), 0);
  table->Cell(1, 0)->AddListMarker(0, 0, 1, 0);
  table->Cell(1, 1)->AddNL(QStringLiteral("odd in a cell"), 8, 0);
  table->ParaNo = 0;
  topic.AddItem(QString(), std::move(table));

  // A target whose sheet already holds other styles: the stream's are found
  // or added at other numbers.
  const auto otherStyles = [](TRVDocumentData& aDoc) {
    TFontInfo blue;
    blue.Color = 0xFF0000;
    aDoc.Style().TextStyles.Add(blue);
    TParaInfo indented;
    indented.LeftIndent = 40;
    aDoc.Style().ParaStyles.Add(indented);
    aDoc.AddNL(QStringLiteral("before"), 1, 1);
  };
  const struct {
    const char* Name;
    TRVFOptions Options;
    bool OtherStyles;
    bool MergeNumbered;
  } cases[] = {
      {"own styles, empty target", rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles, false, true},
      {"own styles, other target", rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles, true, true},
      {"own styles, lists apart", rvfoSaveBinary | rvfoSaveTextStyles | rvfoSaveParaStyles, true, false},
      {"no styles, empty target", rvfoSaveBinary, false, true},
      {"no styles, other target", rvfoSaveBinary, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRVStyle::MergeNumberedListStyles = c.MergeNumbered;
    const QByteArray bytes = RVSaveToBytes(topic, c.Options);
    TRVDocumentData byBytes, detached;
    QStringList asked[2];
    int n = 0;
    for (TRVDocumentData* target : {&byBytes, &detached}) {
      if (c.OtherStyles) otherStyles(*target);
      target->OnRVFPictureNeeded = [&asked, n](TCustomRVData& aData, const QString& aName, TCustomRVItemInfo* anItem,
                                               int aRow, int aCol, QByteArray& aPicture, QString& aFormat) {
        asked[n] << QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(aName)
                        .arg(anItem->StyleNo)
                        .arg(aRow)
                        .arg(aCol)
                        .arg(dynamic_cast<TRVTableCellData*>(&aData) ? "cell" : "root");
        aPicture = "resolved";
        aFormat = QStringLiteral("png");
        return true;
      };
      ++n;
    }
    // Twice: the second insertion meets the merge's memo.
    TRVDetachedStreamPtr read;
    for (int k = 0; k < 2; ++k) {
      std::thread([&] { read = RVReadDetached(bytes); }).join();
      ASSERT_NE(read, nullptr);
      QString error;
      ASSERT_TRUE(RVInsertFromBytes(byBytes, byBytes.ItemCount(), bytes, &error)) << error.toStdString();
      ASSERT_TRUE(RVInsertDetached(detached, detached.ItemCount(), *read, bytes, &error)) << error.toStdString();
      EXPECT_EQ(RVSaveToBytes(detached, AllSections), RVSaveToBytes(byBytes, AllSections));
    }
    EXPECT_EQ(asked[1], asked[0]);
    EXPECT_EQ(asked[0].size(), 8);  // two pictures and two backgrounds, twice
    // Its items went into the document: they stay as they are.
    const QByteArray items = RVSaveToBytes(detached, rvfoSaveBinary);
    const int count = detached.ItemCount();
    int added = -1;
    EXPECT_TRUE(RVInsertDetached(detached, 0, *read, bytes, nullptr, &added));
    EXPECT_EQ(added, 0);
    EXPECT_EQ(detached.ItemCount(), count);
    EXPECT_EQ(RVSaveToBytes(detached, rvfoSaveBinary), items);
  }
  TRVStyle::MergeNumberedListStyles = true;
}

TEST(RichTextItemFactory, ClassesByNumberNameAndAlias) {
  RegisterTestClasses();
  EXPECT_TRUE(TRVItemFactory::IsRegistered(TTestRefItem::StyleNumber));
  EXPECT_EQ(TRVItemFactory::ClassNameOf(TTestRefItem::StyleNumber), QStringLiteral("TTestRefItem"));
  auto byAlias = TRVItemFactory::CreateByClassName(QStringLiteral("TTestOldRefItem"));
  ASSERT_NE(dynamic_cast<TTestRefItem*>(byAlias.get()), nullptr);
  // A registered class whose payload differs from the stored one is not used.
  EXPECT_EQ(dynamic_cast<TTestRefItem*>(TRVItemFactory::CreateForStream(TTestRefItem::StyleNumber,
                                                                         TRVItemPayload::Picture).get()),
            nullptr);
  EXPECT_EQ(TRVItemFactory::CreateForStream(rvsTable, TRVItemPayload::Text), nullptr);
  TRVItemFactory::SetPictureClass([] { return std::make_unique<TRVHotGraphicItemInfo>(); });
  auto pic = TRVItemFactory::CreateForStream(rvsPicture, TRVItemPayload::Picture);
  EXPECT_NE(dynamic_cast<TRVHotGraphicItemInfo*>(pic.get()), nullptr);
  EXPECT_EQ(pic->StyleNo, rvsPicture);
  TRVItemFactory::SetPictureClass(nullptr);
}

}  // namespace

namespace {

// Note numbering travels in the sheet record; a stream from before it was
// added (a shorter record) reads the defaults.
TEST(RichTextStream, NoteNumberingTravelsAndOlderStreamsReadDefaults) {
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("x"), 0, 0);
  doc.Style().FootnoteNumbering = TRVSeqType::rvseqUpperAlpha;
  doc.Style().EndnoteNumbering = TRVSeqType::rvseqDecimal;
  doc.Style().FootnotePageReset = true;
  const QByteArray bytes = RVSaveToBytes(doc, AllSections);
  TRVDocumentData back;
  ASSERT_TRUE(RVLoadFromBytes(back, bytes));
  EXPECT_EQ(back.Style().FootnoteNumbering, TRVSeqType::rvseqUpperAlpha);
  EXPECT_EQ(back.Style().EndnoteNumbering, TRVSeqType::rvseqDecimal);
  EXPECT_TRUE(back.Style().FootnotePageReset);
  // The sheet record (length at 10) without its last three bytes.
  QByteArray old = bytes;
  old[10] = char(9);
  old.remove(14 + 9, 3);
  TRVDocumentData older;
  older.Style().FootnotePageReset = true;
  ASSERT_TRUE(RVLoadFromBytes(older, old));
  EXPECT_EQ(older.Style().FootnoteNumbering, TRVSeqType::rvseqDecimal);
  EXPECT_EQ(older.Style().EndnoteNumbering, TRVSeqType::rvseqLowerRoman);
  EXPECT_FALSE(older.Style().FootnotePageReset);
  EXPECT_EQ(older.GetItemText(0), QStringLiteral("x"));
}

}  // namespace

namespace {

// The zoom travels at the end of the layout record; a stream from before it
// (the record ends after the slot count) reads the default zoom.
TEST(RichTextStream, ZoomTravelsAndOlderStreamsReadTheDefault) {
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("x"), 0, 0);
  doc.DocParameters.Comments = QStringLiteral("@@");
  doc.DocParameters.ZoomMode = TRVZoomMode::rvzmPageWidth;
  doc.DocParameters.ZoomPercent = 150;
  doc.DocParameters.PageWidth = 0x12345678;  // easy to find
  const QByteArray bytes = RVSaveToBytes(doc, AllSections);
  TRVDocumentData back;
  ASSERT_TRUE(RVLoadFromBytes(back, bytes));
  EXPECT_EQ(back.DocParameters.ZoomMode, TRVZoomMode::rvzmPageWidth);
  EXPECT_EQ(back.DocParameters.ZoomPercent, 150);
  // The zoom (5 bytes) follows the slot count, which follows the comments,
  // the colour, the direction and the two page flags; the record length
  // stands before the page width.
  const qsizetype slots = bytes.indexOf(QByteArray("@\0@\0", 4)) + 4 + 4 + 1 + 2;
  ASSERT_EQ(bytes[slots], char(TRVDocumentData::HeaderFooterCount));
  QByteArray old = bytes;
  old.remove(slots + 1, 5);
  const qsizetype record = old.indexOf(QByteArray("\x78\x56\x34\x12", 4)) - 4;
  quint32 len;
  memcpy(&len, old.constData() + record, 4);
  len -= 5;
  memcpy(old.data() + record, &len, 4);
  TRVDocumentData older;
  older.DocParameters.ZoomPercent = 7;
  ASSERT_TRUE(RVLoadFromBytes(older, old));
  EXPECT_EQ(older.DocParameters.ZoomMode, TRVZoomMode::rvzmCustom);
  EXPECT_EQ(older.DocParameters.ZoomPercent, 100);
}

}  // namespace
