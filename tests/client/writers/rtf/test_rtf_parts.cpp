// The RTF writer's building blocks: text encoding, bookmark names, the
// numbering tables and their passes, pictures, and the hooks and entry
// points of a save.
#include "RtfFixtures.h"
#include "RVRTFFuncs.h"
#include "RVRTFTables.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.ImageList.h"
#include "Xqv.RichText.SaveHooks.h"

#include <QDir>
#include <QFile>

using namespace rtftest;

namespace {

QString U(const char16_t* s) { return QString::fromUtf16(s); }

TEST(RtfText, EncodingRules) {
  struct Case {
    QString Text;
    int CodePage;
    bool SaveAnsi, Force, Special, DoubleBackslashes, Hex, Quotes;
    QByteArray Expected;
  } cases[] = {
      {U(u"\u0416"), 1251, false, false, false, false, false, false, "\\u1046 "},
      {U(u"\u0416"), 1251, true, false, false, false, false, false, "\\u1046 \\'c6"},
      {U(u"\u0416"), 1252, true, false, false, false, false, false, "\\u1046 ?"},
      {U(u"\u0416x"), 932, true, false, false, false, false, false, "\\uc2\\u1046 \\'84Gx\\uc1 "},
      // Forced fallbacks at \uc0: the count goes up and back.
      {U(u"\u0416"), 1251, false, true, false, false, false, false, "\\uc1\\u1046 \\'c6\\uc0 "},
      {U(u"\u20AC\u2014\u00A0\u00AD\u2022\u201C\u201D"), 1252, false, false, false, false, false, false,
       "\\u8364 \\emdash \\~\\-\\bullet \\ldblquote \\rdblquote "},
      // Raw RTF keeps its words but not its control characters; named
      // characters are plain escapes there.
      {U(u"\\b x{}\r\u2014"), 1252, false, false, true, false, false, false, "\\b x{}\\'0d\\u8212 "},
      {U(u"a\\b{"), 1252, false, false, false, false, false, false, "a\\\\b\\{"},
      {U(u"a\\b\""), 1252, true, true, false, true, false, true, "a\\\\\\\\b\\\\\""},
      {U(u"{%0:s}\\"), 1252, false, false, false, false, true, false, "\\'7b%0:s\\'7d\\'5c"},
      {U(u"\uFFFD\U0001F600"), 1252, false, false, false, false, false, false, "\\u65533 \\u55357 \\u56832 "},
      // A fallback byte that is a brace or the no-break space is escaped.
      {U(u"\u00A0"), 1252, true, false, true, false, false, false, "\\u160 \\~"},
  };
  for (const Case& c : cases) {
    QByteArray out;
    RTFWriteUnicodeText(out, c.Text, c.CodePage, c.SaveAnsi, c.Force, c.Special, c.DoubleBackslashes, c.Hex,
                        c.Quotes);
    EXPECT_EQ(out, c.Expected) << c.Text.toStdString();
  }
  EXPECT_EQ(RTFEncodeFieldString(QStringLiteral("a\\\"b"), 1252, false), QByteArray("a\\\\\\\\\\\\\"b"));
  EXPECT_EQ(RTFEscapeAnsiString("\xA0\x01{", false, true, false, false), QByteArray("\\~\\'01\\{"));
  EXPECT_EQ(RTFEscapeAnsiString("\xA0{", false, false, true, false), QByteArray("\\'a0\\'7b"));
}

TEST(RtfText, BookmarkNamesAndLanguages) {
  const std::pair<QString, QString> names[] = {
      {QString(), QString()},
      {QStringLiteral("1st topic"), QStringLiteral("bmk1st_topic")},
      {QStringLiteral("-x"), QStringLiteral("bmk_x")},
      {QStringLiteral("_start"), QStringLiteral("_start")},
      {U(u"\u00DCberblick-2"), U(u"\u00DCberblick_2")},
      {U(u"\u0939\u093F\u0902x"), U(u"\u0939\u093F\u0902x")},  // a letter, then marks
      {U(u"\u0661abc"), U(u"bmk\u0661abc")},                    // a digit cannot start a name
      {QString(60, QLatin1Char('z')), QString(43, QLatin1Char('z'))},
  };
  for (const auto& [in, out] : names) {
    EXPECT_EQ(RTFMakeBookmarkName(in), out) << in.toStdString();
    if (!out.isEmpty()) {
      EXPECT_TRUE(IsValidRTFBookmarkName(out)) << out.toStdString();
    }
  }
  EXPECT_FALSE(IsValidRTFBookmarkName(QStringLiteral("9a")));
  EXPECT_FALSE(IsValidRTFBookmarkName(QString()));
  const std::pair<int, int> langs[] = {{128, 1041}, {204, 1049}, {163, 1066}, {0, 0}, {1, 0}, {238, 0}, {2, 1024}};
  for (const auto& [charset, lang] : langs) EXPECT_EQ(CharsetToLanguage(charset), lang) << charset;
}

TEST(RtfTables, FontsColoursAndTheStyleSheetMap) {
  TRVRTFTables t;
  TFontInfo a;
  a.FontName = QStringLiteral("Arial");
  a.Charset = 0;
  TFontInfo b = a;
  b.FontName = QStringLiteral("ARIAL");
  TFontInfo c = a;
  c.Charset = 204;
  EXPECT_EQ(t.AddFontFromStyle(a), 0);
  EXPECT_EQ(t.AddFontFromStyle(b), 0);
  EXPECT_EQ(t.AddFontFromStyle(c), 1);
  EXPECT_EQ(t.GetFontIndex(QStringLiteral("arial"), 204), 1);
  EXPECT_EQ(t.GetFontIndex(QStringLiteral("arial"), 1), -1);
  // A template's partial style: neither face nor set and not a root: no font.
  EXPECT_EQ(t.AddFontFromStyleEx(c, 0, false), -1);
  const int root = t.AddFontFromStyleEx(c, 0, true);  // a root template: Arial in the default set
  EXPECT_EQ(root, 2);
  EXPECT_EQ(t.GetFontIndex(QStringLiteral("Arial"), 1), 2);
  EXPECT_EQ(t.AddFontFromStyleEx(c, RVProp(rvfiCharset), false), 1);
  t.AddColor(clNone);
  t.AddColor(clWindowText);
  t.AddColor(0x0000FF);
  t.AddColor(0xFF0000FF);  // a system colour is not its RGB value
  t.AddColor(0x0000FF);
  EXPECT_EQ(t.FColorList, (QList<TRVColor>{clWindowText, 0x0000FF, 0xFF0000FF}));
  EXPECT_EQ(t.GetColorIndex(clNone), -1);
  QByteArray out;
  WriteRTFFontTable(out, t, false);
  EXPECT_EQ(out, QByteArray("{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset204 Arial;}{\\f2\\fnil Arial;}}"));
  // Paragraph, paragraph-and-text, text: [0, -1, 1, 1, 2].
  TRVDocumentData doc;
  for (TRVStyleTemplateKind k :
       {TRVStyleTemplateKind::rvstkPara, TRVStyleTemplateKind::rvstkParaText, TRVStyleTemplateKind::rvstkText}) {
    TRVStyleTemplate st;
    st.Kind = k;
    doc.Style().StyleTemplates.Add(st);
  }
  BuildStyleSheetMap(doc, t);
  EXPECT_EQ(t.FStyleSheetMap, (QList<int>{0, -1, 1, 1, 2}));
  EXPECT_EQ(t.GetStyleSheetIndex(1, true), 3);
  EXPECT_EQ(t.GetStyleSheetIndex(1, false), 2);
  EXPECT_EQ(t.GetStyleSheetIndex(-1, false), 1);
  EXPECT_EQ(t.GetStyleSheetIndex(7, false), -1);
}

// The passes without tables (as the DOCX writer calls them) count one
// override per list style and one more per restarting marker, nested
// documents included.
TEST(RtfTables, ListOverridesAreCountedWithoutTables) {
  TRVDocumentData doc;
  TRVListInfo list;
  list.AddLevel()->ListType = TRVListType::rvlstDecimal;
  doc.Style().ListStyles.Add(list);
  doc.Style().ListStyles.Add(list);
  doc.AddListMarker(0, 0, 1, 0, true);
  doc.AddListMarker(1, 0, 1, 0, false);
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  table->Cell(0, 0)->Clear();
  table->Cell(0, 0)->AddListMarker(0, 0, 3, 0, true);
  table->Cell(0, 0)->AddListMarker(-1, 0, 3, 0, true);  // no such list: no override
  doc.AddItem({}, std::move(table));
  doc.BindNested();
  QList<int> counts;
  MakeRTFTables(doc, nullptr, &counts, false);
  FillRTFTables(doc, nullptr, &counts);
  EXPECT_EQ(counts, (QList<int>{3, 1}));
  // The written list-override table gives each restarting marker its number.
  const QByteArray rtf = Save(doc);
  EXPECT_TRUE(rtf.contains("\\listoverridestartat\\levelstartat1}\\ls2}"));
  EXPECT_TRUE(rtf.contains("\\listoverridestartat\\levelstartat3}\\ls3}"));
  EXPECT_TRUE(rtf.contains("\\listoverridecount0\\ls4}"));
  EXPECT_TRUE(rtf.contains("\\ls3\\ilvl0{\\listtext"));
  EXPECT_TRUE(rtf.contains("\\ls4\\ilvl0{\\listtext"));
}

TEST(RtfPictures, SizesKindsAndBadData) {
  TRVStyle st;
  QByteArray out;
  int w = 60000, h = 45000;
  ClampPictureSize(w, h);
  EXPECT_EQ(w, 31681);
  EXPECT_EQ(h, 23760);
  // An explicit size replaces only its own side.
  RTFWritePicture(out, st, Encoded(Picture(10, 20, Qt::red), "PNG"), 0, 40, 920, 7, true);
  EXPECT_TRUE(out.startsWith("{\\pict\\picwgoal150\\pichgoal600\\bliptag7\\pngblip\\picw10\\pich20 {\\bin")) << out.left(80).toStdString();
  EXPECT_TRUE(out.endsWith("}}"));
  // Data that does not decode writes nothing; nor does an empty picture.
  for (const QByteArray& bad : {QByteArray(), QByteArray("\x89PNG\r\n\x1a\n broken"), QByteArray("<svg")}) {
    out.clear();
    RTFWritePicture(out, st, bad, 0, 0, 920, 0, false);
    EXPECT_TRUE(out.isEmpty()) << bad.toStdString();
  }
  // A picture beyond the image allocation limit writes nothing either.
  QByteArray huge = "<svg xmlns='http://www.w3.org/2000/svg' width='100000' height='100000'/>";
  out.clear();
  RTFWritePicture(out, st, huge, 0, 0, 920, 0, false);
  EXPECT_TRUE(out.isEmpty());
  // Metafiles keep their form: an enhanced one with its frame's size, a
  // Windows one without the placeable header.
  QByteArray emf(100, '\0');
  auto put32 = [](QByteArray& b, int at, qint32 v) { memcpy(b.data() + at, &v, 4); };
  put32(emf, 0, 1);
  put32(emf, 32, 2540);  // frame right: 1 inch
  put32(emf, 36, 1270);  // frame bottom: half an inch
  memcpy(emf.data() + 40, " EMF", 4);
  out.clear();
  RTFWritePicture(out, st, emf, 0, 0, 920 | rvrtfSaveEMFAsWMF, 0, false);
  EXPECT_TRUE(out.startsWith("{\\pict\\picwgoal1440\\pichgoal720\\emfblip\\picw2540\\pich1270 {\\bin100 "));
  QByteArray wmf(40, '\0');
  put32(wmf, 0, qint32(0x9AC6CDD7u));
  const qint16 bounds[] = {0, 0, 1440, 720, 1440};
  memcpy(wmf.data() + 6, bounds, sizeof bounds);
  out.clear();
  RTFWritePicture(out, st, wmf, 0, 0, 0x200, 0, false);
  EXPECT_TRUE(out.startsWith("{\\pict\\picwgoal1440\\pichgoal720\\wmetafile8\\picw2540\\pich1270 ")) << out.toStdString();
  EXPECT_TRUE(out.endsWith(QByteArray(QByteArray(36, '0') + '}')));  // 18 bytes after the 22-byte header, hexadecimal
  // Image-list images: PNG with the PNG option, else a bitmap with its goal.
  TRVImageList list;
  list.Images.append(Picture(4, 2, Qt::red));
  out.clear();
  RTFWriteImageListImage(out, &list, 0, rvrtfSaveBitmapDefault, 0, false);
  EXPECT_TRUE(out.startsWith("{\\pict\\picwgoal60\\pichgoal30\\dibitmap0\\wbmwidthbytes12\\picw4\\pich2 28000000"));
  out.clear();
  RTFWriteImageListImage(out, &list, 1, 920, 0, false);
  EXPECT_TRUE(out.isEmpty());
}

TEST(RtfSave, HooksExtraCodeAndProgress) {
  TRVDocumentData doc;
  const int link = doc.Style().TextStyles.Add([] {
    TFontInfo f;
    f.Jump = true;
    return f;
  }());
  for (int i = 0; i < 1200; ++i) doc.AddNL(QStringLiteral("p%1").arg(i), i == 3 ? link : 0, 0);
  auto hooks = std::make_shared<TRVSaveHooks>();
  QList<int> progress;
  hooks->OnProgress = [&](TRVLongOperation op, TRVProgressStage stage, int p) {
    EXPECT_EQ(op, TRVLongOperation::rvloRTFWrite);
    progress << (stage == TRVProgressStage::rvpstgStarting ? -1 : stage == TRVProgressStage::rvpstgEnding ? 1000 : p);
  };
  hooks->OnSaveRTFExtra = [](TRVRTFSaveArea area, const void*, int i1, int, bool, QString& code) {
    if (area == TRVRTFSaveArea::rv_rtfs_Doc) code = QStringLiteral("{\\*\\xqvdoc}");
    if (area == TRVRTFSaveArea::rv_rtfs_TextStyle && i1 == 1) code = QStringLiteral("\\xqvlink");
  };
  hooks->OnWriteHyperlink = [](int, TCustomRVData&, int, TRVSaveFormat f, QString& target, QString& extras) {
    EXPECT_EQ(f, TRVSaveFormat::rvsfRTF);
    target = QStringLiteral("topic.htm#intro");
    extras = QStringLiteral("\\o \"tip\"");
  };
  hooks->OnSaveItemToFile = [](const QString&, TCustomRVData& d, int i, TRVSaveFormat, bool, QString& out,
                               bool& doDefault) {
    if (d.GetItemText(i) == QLatin1String("p5")) {
      out = QStringLiteral("{\\b raw}");
      doDefault = false;
    }
  };
  doc.Hooks = hooks;
  const QByteArray rtf = Save(doc);
  EXPECT_TRUE(rtf.contains("{\\*\\xqvdoc}\r\n"));
  EXPECT_TRUE(rtf.contains("\\xqvlink "));
  EXPECT_TRUE(rtf.contains("HYPERLINK \"topic.htm\" \\\\l \"intro\" \\\\o \"tip\"}"));
  EXPECT_TRUE(rtf.contains("\\par {\\b raw}\r\n"));
  ASSERT_GE(progress.size(), 3);
  EXPECT_EQ(progress.first(), -1);
  EXPECT_EQ(progress.last(), 1000);
  EXPECT_EQ(progress[progress.size() - 2], 100);
  EXPECT_EQ(progress.size(), 102);  // start, 1..100 once each, end
}

TEST(RtfSave, FilesSelectionsAndRepeatability) {
  xqvtest::TempDir dir;
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("first paragraph"), 0, 0);
  doc.AddListMarker(-1, 0, 1, 0);
  doc.AddNL(QStringLiteral("second"), 0, -1);
  TRVListInfo list;
  list.AddLevel()->FormatString = QStringLiteral("*");
  doc.Style().ListStyles.Add(list);
  static_cast<TRVMarkerItemInfo*>(doc.GetItem(1))->ListNo = 0;
  // Two seeded saves are byte-identical; the file is complete.
  const QByteArray a = Save(doc), b = Save(doc);
  EXPECT_EQ(a, b);
  RVSetRTFListIdSeed(1);
  TRVRTFSaveControl control(doc);
  ASSERT_TRUE(control.SaveRTF(dir.file(QStringLiteral("out.rtf"))));
  RVSetRTFListIdSeed(0);
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("out.rtf"))), a);
  // A file that cannot be written: false, and an existing file is kept whole.
  EXPECT_FALSE(control.SaveRTF(dir.file(QStringLiteral("missing/out.rtf"))));
  EXPECT_FALSE(QDir(dir.file(QStringLiteral("missing"))).exists());
  // A save that fails half-way leaves the file that was there.
  xqvtest::writeFile(dir.file(QStringLiteral("keep.rtf")), "old");
  struct TFailing : TRVLabelItemInfo {
    TRVItemPtr Clone() const override { return CloneOf(*this); }
    bool SaveRTF(QByteArray&, TCustomRVData&, int, int, TRVRTFSavingData&, TRVRTFDocType, bool) override {
      throw std::runtime_error("item failed");
    }
  };
  TRVDocumentData broken;
  broken.AddNL(QStringLiteral("text"), 0, 0);
  broken.AddItem({}, std::make_unique<TFailing>());
  TRVRTFSaveControl brokenControl(broken);
  EXPECT_FALSE(brokenControl.SaveRTF(dir.file(QStringLiteral("keep.rtf"))));
  EXPECT_EQ(xqvtest::readFile(dir.file(QStringLiteral("keep.rtf"))), QByteArray("old"));
  // A selection inside a list paragraph keeps the paragraph and its marker.
  TRVEditor editor(doc);
  editor.SetSelectionBounds(2, 2, 2, 5);
  control.Editor = &editor;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(control.SaveRTFToStream(buf, true));
  const QByteArray sel = buf.data();
  // The selection does not reach the end: no final paragraph mark.
  EXPECT_TRUE(sel.endsWith("\\pard\\li0\\fi0\\jclisttab\\tx0\\ql\\ri0\\sb0\\sa0\\itap0 \\ls1\\ilvl0"
                           "{\\listtext\\pard\\plain \\f0\\fs20 *\\tab}\\plain \\f0\\fs20 eco}"))
      << sel.toStdString();
  EXPECT_FALSE(sel.contains("first"));
  // An empty selection writes nothing.
  editor.SetSelectionBounds(0, 1, 0, 1);
  QBuffer none;
  none.open(QIODevice::WriteOnly);
  ASSERT_TRUE(control.SaveRTFToStream(none, true));
  EXPECT_TRUE(none.data().isEmpty());
}

// A failing stream ends the save with false.
TEST(RtfSave, StreamFailureIsReported) {
  TRVDocumentData doc;
  for (int i = 0; i < 20000; ++i) doc.AddNL(QStringLiteral("a paragraph of some length %1").arg(i), 0, 0);
  QBuffer closed;  // not open: every write fails
  TRVRTFSaveControl control(doc);
  EXPECT_FALSE(control.SaveRTFToStream(closed));
}

}  // namespace

namespace {

// A header from another document is copied onto the main style sheet for
// the save: its fonts, colours and list reach the tables, and the styles it
// brought are gone afterwards. Headers are written only with their option.
TEST(RtfHeaders, ForeignHeadersAreCopiedOntoTheMainStyleSheet) {
  TRVDocumentData main;
  main.AddNL(QStringLiteral("Body"), 0, 0);
  TRVDocumentData other;  // another style sheet
  TFontInfo mono;
  mono.FontName = QStringLiteral("Courier New");
  mono.Color = 0x0000FF;
  other.Style().TextStyles.Add(mono);
  TRVListInfo list;
  list.AddLevel()->ListType = TRVListType::rvlstDecimal;
  other.Style().ListStyles.Add(list);
  other.AddListMarker(0, 0, 1, 0);
  other.AddNL(QStringLiteral("Foreign header"), 1, -1);
  TRVGraphicItemInfo* g = other.AddPicture(QStringLiteral("lib"), -1);
  g->GraphicData = Encoded(Picture(2, 2, Qt::red), "PNG");
  main.UseStyleTemplates = other.UseStyleTemplates = false;
  main.RTFOptions = 920 | rvrtfSaveHeaderFooter;
  const int text = main.Style().TextStyles.Count(), lists = main.Style().ListStyles.Count();
  TRVRTFSaveControl control(main);
  control.HeaderFooters[rvhfHeader] = &other;
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  RVSetRTFListIdSeed(3);
  ASSERT_TRUE(control.SaveRTFToStream(buf));
  RVSetRTFListIdSeed(0);
  const QByteArray rtf = buf.data();
  EXPECT_TRUE(rtf.contains("{\\f1\\fnil Courier New;}"));
  EXPECT_TRUE(rtf.contains("{\\colortbl;\\red255\\green0\\blue0;}"));
  EXPECT_TRUE(rtf.contains("{\\header "));
  EXPECT_TRUE(rtf.contains("\\plain \\f1\\fs20\\cf1 Foreign header{\\pict"));
  EXPECT_TRUE(rtf.contains("\\ls1\\ilvl0{\\listtext"));
  EXPECT_EQ(main.Style().TextStyles.Count(), text);
  EXPECT_EQ(main.Style().ListStyles.Count(), lists);
  EXPECT_EQ(other.Style().TextStyles.Count(), 2);
  // Without the option no header is written.
  main.RTFOptions = 920;
  QBuffer plain;
  plain.open(QIODevice::WriteOnly);
  ASSERT_TRUE(control.SaveRTFToStream(plain));
  EXPECT_FALSE(plain.data().contains("{\\header"));
  // Style templates that the header cannot share make the save fail.
  main.RTFOptions = 920 | rvrtfSaveHeaderFooter;
  main.UseStyleTemplates = other.UseStyleTemplates = true;
  TRVStyleTemplate t;
  t.Name = QStringLiteral("Only here");
  other.Style().StyleTemplates.Add(t);
  QBuffer refused;
  refused.open(QIODevice::WriteOnly);
  EXPECT_FALSE(control.SaveRTFToStream(refused));
  other.UseStyleTemplates = false;
  main.Style().StyleTemplates = other.Style().StyleTemplates;
  EXPECT_FALSE(control.SaveRTFToStream(refused));  // templates used by one side only
  EXPECT_EQ(main.Style().TextStyles.Count(), text);
}

}  // namespace
