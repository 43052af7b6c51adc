// The page and canvas: operators, text state and its limits, measuring,
// standard fonts, font names and family substitution, XObjects, shapes,
// marked content and device coordinates.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>

#include <functional>

#include "Pdf.Document.h"
#include "Pdf.FontSystem.h"
#include "Pdf.Image.h"
#include "Pdf.Outlines.h"
#include "Pdf.Write.h"
#include "PdfTestSupport.h"
#include "XqvTestSupport.h"

using namespace pdftest;

namespace {

// The content written to the current page so far.
QByteArray Content(TPdfDocument& aDoc) { return aDoc.Canvas()->Contents()->Writer().ToPdfString(); }

// A document with one page and Helvetica at aSize as the current font.
struct HelveticaPage {
  TPdfDocument doc;
  TPdfCanvas* c;
  explicit HelveticaPage(float aSize = 12) {
    // Has to come before SetFont, so that the name leads to the standard Helvetica with its fixed
    // metrics and not to a font installed on the machine.
    doc.SetStandardFontsReplace(true);
    doc.AddPage();
    // The canvas belongs to doc, so c is usable as long as the fixture lives.
    c = doc.Canvas();
    c->SetFont(QStringLiteral("Helvetica"), aSize, {});
  }
};

}  // namespace

TEST(PdfCanvas, TextOutAndOperatorsWriteTheirTokens) {
  HelveticaPage p;
  p.c->TextOut(10, 20, "Hi");
  // The font operator comes from the fixture's SetFont. TextOut adds the whole text object, from
  // BT to ET.
  EXPECT_EQ(Content(p.doc), "/F0 12 Tf\nBT\n10 20 Td\n(Hi) Tj\nET\n");

  // Some rows show more than the operator's name. A dash list that starts with 0 is written empty,
  // and the matrix keeps two decimals. Colours have red in the low byte, so 0xFF8000 gives 0 for
  // red, 128 / 255 or 0.5 for green and 1 for blue. CMYK goes from percent to fractions. In the
  // last row the euro sign and the z with caron get their Windows-1252 codes, and the sum sign,
  // which has none, becomes "?".
  struct Case {
    std::function<void(TPdfCanvas*)> op;
    QByteArray written;
  } cases[] = {
      {[](TPdfCanvas* c) { c->SetDash({}, 0); }, "[] 0 d\n"},
      {[](TPdfCanvas* c) { c->SetDash({3, 2}, 1); }, "[3 2 ] 1 d\n"},
      {[](TPdfCanvas* c) { c->SetDash({0, 2}, 1); }, "[] 1 d\n"},
      {[](TPdfCanvas* c) { c->ConcatToCTM(2, 0, 0, 0.5f, 10, 20, 2); }, "2.00 0 0 0.50 10.00 20.00 cm\n"},
      {[](TPdfCanvas* c) { c->SetLineCap(TLineCapStyle::lcRound_End); }, "1 J\n"},
      {[](TPdfCanvas* c) { c->SetLineJoin(TLineJoinStyle::ljBevelJoin); }, "2 j\n"},
      {[](TPdfCanvas* c) { c->SetLineWidth(0.256f); }, "0.26 w\n"},
      {[](TPdfCanvas* c) { c->CurveToV(1, 2, 3, 4); }, "1 2 3 4 v\n"},
      {[](TPdfCanvas* c) { c->Rectangle(1, 2, 3, 4); }, "1 2 3 4 re\n"},
      {[](TPdfCanvas* c) { c->EofillStroke(); }, "B*\n"},
      {[](TPdfCanvas* c) { c->EoClip(); }, "W*\n"},
      {[](TPdfCanvas* c) { c->SetRGBFillColor(0x0000FF); }, "1 0 0 rg\n"},
      {[](TPdfCanvas* c) { c->SetRGBStrokeColor(0xFF8000); }, "0 0.5 1 RG\n"},
      {[](TPdfCanvas* c) { c->SetCMYKFillColor(100, 50, 0, 25); }, "1 0.5 0 0.25 k\n"},
      {[](TPdfCanvas* c) { c->SetTextRenderingMode(TTextRenderingMode::trInvisible); }, "3 Tr\n"},
      {[](TPdfCanvas* c) { c->SetTextMatrix(1, 0, 0, 1, 5, 6); }, "1 0 0 1 5 6 Tm\n"},
      {[](TPdfCanvas* c) { c->ShowText(QByteArray("a(b)\\"), true); }, "(a\\(b\\)\\\\) '\n"},
      {[](TPdfCanvas* c) { c->ShowText(QStringLiteral("€ ž ∑")); }, "(\x80 \x9E ?) Tj\n"},
  };
  for (const Case& k : cases) {
    // A new page for each row keeps a colour or width set by one from affecting the next.
    HelveticaPage q;
    // The page already holds the fixture's font operator; only what comes after this length
    // belongs to the row.
    const qsizetype before = Content(q.doc).size();
    k.op(q.c);
    EXPECT_EQ(Content(q.doc).mid(before), k.written);
  }
}

TEST(PdfCanvas, TextStateLimitsFailAndChangeNothing) {
  HelveticaPage p;
  const qsizetype start = Content(p.doc).size();
  p.c->SetCharSpace(0);
  EXPECT_EQ(Content(p.doc).size(), start) << "the current value writes nothing";
  p.c->SetCharSpace(2);
  EXPECT_EQ(Content(p.doc).mid(start), "2 Tc\n");
  // Each value lies just outside its limit: character spacing ends at 300 and -30, leading at 300,
  // word spacing stops at 0 and the font size at 2000. SetPdfFont reports its size under the name
  // SetFontSize.
  struct Case {
    std::function<void(TPdfCanvas*)> op;
    const char* message;
  } failing[] = {
      {[](TPdfCanvas* c) { c->SetCharSpace(301); }, "SetCharSpace"},
      {[](TPdfCanvas* c) { c->SetCharSpace(-31); }, "SetCharSpace"},
      {[](TPdfCanvas* c) { c->SetLeading(301); }, "SetLeading"},
      {[](TPdfCanvas* c) { c->SetWordSpace(-1); }, "SetWordSpace"},
      {[](TPdfCanvas* c) { c->SetPdfFont(c->Page()->Font(), 2001); }, "SetFontSize"},
  };
  for (const Case& k : failing) {
    const QByteArray before = Content(p.doc);
    try {
      k.op(p.c);
      // Reached only if the call did not throw.
      ADD_FAILURE() << k.message;
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(e.Message(), QLatin1String(k.message));
    }
    // The value has to be checked before anything is written, or a failed call would leave an
    // operator that the page's state does not know of.
    EXPECT_EQ(Content(p.doc), before) << k.message;
  }
  // The spacing of 2 and the size of 12 set before the failing calls are still in force.
  EXPECT_EQ(p.c->Page()->CharSpace(), 2);
  EXPECT_EQ(p.c->Page()->FontSize(), 12);
  // Horizontal scaling differs from the others: a value out of range is brought to the nearest
  // limit, 10 or 300, and no exception is thrown.
  p.c->SetHorizontalScaling(5);
  EXPECT_EQ(p.c->Page()->HorizontalScaling(), 10);
  EXPECT_TRUE(Content(p.doc).endsWith("10 Tz\n"));
  p.c->SetHorizontalScaling(500);
  EXPECT_EQ(p.c->Page()->HorizontalScaling(), 300);
}

TEST(PdfCanvas, WidthsAndMeasuringFollowTheStandardMetrics) {
  HelveticaPage p(10);
  // Helvetica: H 722, i 222, space 278.
  EXPECT_FLOAT_EQ(p.c->TextWidth("Hi"), 9.44f);
  EXPECT_FLOAT_EQ(p.c->UnicodeTextWidth(QStringLiteral("Hi")), 9.44f);
  p.c->SetCharSpace(1);
  p.c->SetWordSpace(2);
  // Each width gets the character spacing, the inner space the word
  // spacing, and one character spacing comes off the sum.
  EXPECT_FLOAT_EQ(p.c->TextWidth("H i"), 7.22f + 1 + 2.78f + 1 + 2 + 2.22f + 1 - 1);
  // Back to zero, as spacing would add to the widths that the rows below count on.
  p.c->SetCharSpace(0);
  p.c->SetWordSpace(0);
  // The result is not the plain number of characters that fit. It is that number plus one: 3 when
  // "ab" fits, 4 when all of "abc" does and 1 for an empty text. When not even the first character
  // fits it is 0.
  struct Case {
    QByteArray text;
    float width;
    int result;
  } cases[] = {
      {"abc", 11.2f, 3},  // a 556 + b 556 = 11.12 fits, c does not
      {"abc", 5.0f, 0},   // not even a
      {"abc", 100, 4},    // everything
      {"", 10, 1},
  };
  for (const Case& k : cases) EXPECT_EQ(p.c->MeasureText(k.text, k.width), k.result) << k.text.constData();
  TPdfDocument none;
  none.SetStandardFontsReplace(true);
  none.AddPage();
  // The family maps to Courier, where four characters at size 10 take 4 * 600 * 10 / 1000 = 24, in
  // bold as well.
  none.Canvas()->SetFont(QStringLiteral("Courier New"), 10, pfsBold);
  EXPECT_FLOAT_EQ(none.Canvas()->TextWidth("abcd"), 24.0f) << "Courier: 600 for every code";
}

TEST(PdfCanvas, StandardFontsAreFoundAndNamedInOrder) {
  TPdfDocument doc;
  doc.SetStandardFontsReplace(true);
  doc.AddPage();
  TPdfCanvas* c = doc.Canvas();
  // Family names are matched without regard to case and through their usual Windows names. The
  // first and last rows ask for the same font, so six calls make five fonts.
  struct Case {
    const char* family;
    TPdfFontStyles style;
    const char* base;
  } cases[] = {
      {"Arial", {}, "Helvetica"},
      {"helvetica", pfsBold, "Helvetica-Bold"},
      {"Times New Roman", pfsItalic, "Times-Italic"},
      {"TIMES", pfsBold | pfsItalic, "Times-BoldItalic"},
      {"Courier New", pfsItalic, "Courier-Oblique"},
      {"Arial", {}, "Helvetica"},
  };
  for (const Case& k : cases) {
    TPdfFont* f = c->SetFont(QString::fromLatin1(k.family), 10, k.style);
    ASSERT_NE(f, nullptr) << k.family;
    EXPECT_EQ(f->Name(), k.base);
    // SetFont also makes the font current on the page, including when it finds an existing one.
    EXPECT_EQ(c->Page()->Font(), f);
  }
  // Stops the test on a wrong count, because fixed positions in the list are used further down.
  ASSERT_EQ(doc.Fonts().size(), 5u) << "Helvetica is made once";
  for (size_t i = 0; i < doc.Fonts().size(); ++i) {
    // The name used in the content is "F" and the font's position in the list, and its dictionary
    // has to carry the same name. Reordering the list would break that.
    EXPECT_EQ(doc.Fonts()[i]->ShortCut(), "F" + QByteArray::number(qulonglong(i)));
    EXPECT_EQ(doc.Fonts()[i]->Data()->PdfNameByName("Name")->Value(), doc.Fonts()[i]->ShortCut());
  }
  EXPECT_EQ(doc.Fonts()[0]->Ascent(), 905);
  EXPECT_EQ(doc.Fonts()[2]->Descent(), -216);
  const TPdfDictionary* resources = c->Page()->PdfDictionaryByName("Resources")->PdfDictionaryByName("Font");
  // The page lists a font once, however often it was selected.
  EXPECT_EQ(resources->ItemCount(), 5);
  // Replacement only with the Western character set.
  TPdfDocument cyrillic(false, 1251);
  // The setter is ignored with code page 1251, since the standard fonts are used with Western
  // text. Character set 204 is the Russian one that goes with that page.
  cyrillic.SetStandardFontsReplace(true);
  EXPECT_FALSE(cyrillic.StandardFontsReplace());
  EXPECT_EQ(cyrillic.CharSet(), 204);
}

TEST(PdfCanvas, FamiliesComeFromFontconfigWithItsAliases) {
  TPdfDocument doc;
  // A reference and not a copy: the last check relies on seeing the family that AddTrueTypeFont
  // puts in.
  const QStringList& families = doc.TrueTypeFonts();
  ASSERT_FALSE(families.isEmpty());
  for (int i = 1; i < families.size(); ++i) EXPECT_LE(CompareFamilyNames(families[i - 1], families[i]), 0);
  EXPECT_FALSE(families.contains(QStringLiteral("Nimbus Sans"))) << "CFF outlines are not TrueType";
  // The lookup ignores case, while the list keeps the family's own spelling.
  const int liberation = doc.TrueTypeFamilyIndex(QStringLiteral("liberation sans"));
  ASSERT_GE(liberation, 0);
  EXPECT_EQ(families[liberation], QStringLiteral("Liberation Sans"));
  struct Case {
    const char* asked;
    const char* found;
  } aliases[] = {{"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
  for (const Case& k : aliases) {
    const int i = doc.TrueTypeFamilyIndex(QString::fromLatin1(k.asked));
    ASSERT_GE(i, 0) << k.asked;
    EXPECT_EQ(families[i], QString::fromLatin1(k.found));
  }
  EXPECT_EQ(doc.TrueTypeFamilyIndex(QStringLiteral("No Such Family 42")), -1) << "generic fall-backs are no alias";
  ASSERT_GE(doc.FontFallBackIndex(), 0);
  EXPECT_FALSE(doc.FontFallBackName().isEmpty());

  doc.AddPage();
  TPdfCanvas* c = doc.Canvas();
  EXPECT_EQ(c->FamilyIndexFor(QStringLiteral("Helvetica Neue"), false), doc.TrueTypeFamilyIndex(QStringLiteral("Arial")))
      << "a Helvetica name maps to Arial";
  // The second argument asks for a fixed-width family, so an unknown name goes to the alias of
  // Courier New and not to the general fall-back.
  EXPECT_EQ(c->FamilyIndexFor(QStringLiteral("Some Mono"), true), doc.TrueTypeFamilyIndex(QStringLiteral("Courier New")));
  EXPECT_EQ(c->FamilyIndexFor(QStringLiteral("No Such Family 42"), false), doc.FontFallBackIndex());
  // The new family sorts to the front and moves the others up by one. The fall-back index has to
  // move with them, which the last line checks by comparing the name with the list entry.
  EXPECT_TRUE(doc.AddTrueTypeFont(QStringLiteral("AAA Private Family")));
  EXPECT_FALSE(doc.AddTrueTypeFont(QStringLiteral("aaa private family")));
  EXPECT_EQ(doc.TrueTypeFamilyIndex(QStringLiteral("AAA Private Family")), 0);
  EXPECT_EQ(doc.FontFallBackName(), families.value(doc.FontFallBackIndex()));
}

TEST(PdfCanvas, FontNamesAreNormalized) {
  // Blanks are dropped, brackets stay, and the styles follow after one comma with no blank between
  // them.
  struct Case {
    QByteArray name;
    TPdfFontStyles style;
    QByteArray result;
  } cases[] = {
      {"Liberation Sans", {}, "LiberationSans"},
      {"Liberation Sans", pfsBold, "LiberationSans,Bold"},
      {"Noto (Sans)", pfsItalic, "Noto(Sans),Italic"},
      {"DejaVu Sans", pfsBold | pfsItalic, "DejaVuSans,BoldItalic"},
  };
  for (const Case& k : cases) EXPECT_EQ(TPdfDocument::NormalizeFontName(k.name, k.style), k.result);
  const QByteArray a = TPdfDocument::NormalizeFontName(QStringLiteral("文泉驛 A").toUtf8(), {});
  const QByteArray b = TPdfDocument::NormalizeFontName(QStringLiteral("文泉驛 B").toUtf8(), {});
  EXPECT_TRUE(a.startsWith("A")) << a.constData();
  // The letter that remains and eight characters of hash. Without the hash, names written wholly
  // in other scripts would have nothing left to tell them apart.
  EXPECT_EQ(a.size(), 9);
  EXPECT_NE(a.mid(1), b.mid(1)) << "non-ASCII names keep apart through their hash";
}

TEST(PdfCanvas, ImagesAreReusedByTheirHash) {
  XQV_REQUIRE_TOOL("qpdf");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(qRgb(10, 200, 30));
  // One pixel in another colour keeps the picture from being a single flat area.
  picture.setPixel(3, 4, qRgb(255, 0, 0));
  // With a box the picture is drawn on the page as well as registered; without one it is only
  // registered.
  const TPdfBox at{10, 10, 40, 30};
  {
    TPdfDocument doc;
    doc.AddPage();
    EXPECT_EQ(doc.CreateOrGetImage(picture, &at), "VyxImg0");
    // The copy has its own memory, so the match must come from the pixel data and not from a
    // shared buffer.
    EXPECT_EQ(doc.CreateOrGetImage(picture.copy(), &at), "VyxImg0") << "identical pixels";
    EXPECT_EQ(doc.CreateOrGetImage(picture.convertToFormat(QImage::Format_RGB888)), "VyxImg1")
        << "another pixel format is another bitmap";
    QImage other = picture;
    other.setPixel(0, 29, qRgb(0, 0, 0));
    EXPECT_EQ(doc.CreateOrGetImage(other), "VyxImg2");
    EXPECT_EQ(doc.XObjectCount(), 3);
    // An empty picture gives an empty name.
    EXPECT_EQ(doc.CreateOrGetImage(QImage()), QByteArray());
    const QByteArray content = Content(doc);
    // Both calls with a box draw the one stored picture, which is what reuse is for: two drawing
    // operators, one object.
    EXPECT_EQ(content.count("/VyxImg0 Do"), 2);
    const TPdfDictionary* xobjects =
        doc.Canvas()->Page()->PdfDictionaryByName("Resources")->PdfDictionaryByName("XObject");
    EXPECT_EQ(xobjects->ItemCount(), 1) << "a page lists a drawn image once";
    EXPECT_EQ(QpdfCheck(Save(doc)), QString());
  }
  TPdfDocument doc;
  // With reuse forced off, the same picture is stored a second time under the next number.
  doc.SetForceNoBitmapReuse(true);
  doc.AddPage();
  EXPECT_EQ(doc.CreateOrGetImage(picture, &at), "VyxImg0");
  EXPECT_EQ(doc.CreateOrGetImage(picture, &at), "VyxImg1");
  // Palettes count: the same indices in other colours are another picture.
  QImage indexed(8, 8, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  indexed.fill(1);
  // Changing the colour table leaves the indices alone, so the two pictures differ in nothing but
  // their palette. If the hash left it out, the second would be drawn in the colours of the first.
  QImage recoloured = indexed;
  recoloured.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
  EXPECT_NE(PdfImageReuseHash(indexed), PdfImageReuseHash(recoloured));
  EXPECT_EQ(PdfImageReuseHash(indexed), PdfImageReuseHash(indexed.copy()));
  EXPECT_EQ(Crc32c(0, "123456789", 9), 0xE3069283u) << "the CRC-32C check value";
}

TEST(PdfCanvas, XObjectRegistrationRules) {
  TPdfDocument doc;
  doc.AddPage();
  TPdfCanvas* c = doc.Canvas();
  try {
    c->DrawXObject(0, 0, 1, 1, "Nope");
    ADD_FAILURE();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("DrawXObject: unknown Nope"));
  }
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  // Takes index 0 and the name VyxImg0, which the attempt below tries to use again.
  const QByteArray name = doc.CreateOrGetImage(picture);
  auto* second = new TPdfImage(&doc, picture, true);
  try {
    doc.AddXObject(name, second);
    ADD_FAILURE();
  } catch (const EPdfInvalidValue& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("AddXObject: dup name VyxImg0"));
  }
  // The refused name left the image unregistered, so the same object can still be added under a
  // free one.
  EXPECT_EQ(doc.AddXObject("Other", second), 1);
  EXPECT_EQ(doc.RegisterXObject(second, "Third"), -1) << "an XObject with a name keeps it";
  EXPECT_EQ(doc.GetXObjectIndex("Other"), 1);
  EXPECT_EQ(doc.GetXObject("Third"), nullptr);
  TPdfStream notAnXObject(&doc, true);
  EXPECT_THROW(doc.RegisterXObject(reinterpret_cast<TPdfXObject*>(&notAnXObject), "X"), EPdfInvalidValue);
  // The clip rectangle is set before the matrix, so it is in page units and not scaled with the
  // picture. "n" ends the path without painting it, and the q and Q around it all keep clip and
  // scaling from what is drawn later.
  c->DrawXObjectEx(0, 0, 10, 10, 1, 1, 5, 5, "Other");
  EXPECT_TRUE(Content(doc).endsWith("q\n1 1 5 5 re\nW\nn\n10.000000 0 0 10.000000 0 0 cm\n/Other Do\nQ\n"));
}

TEST(PdfCanvas, ShapesAndDeviceCoordinates) {
  TPdfDocument doc;
  doc.AddPage();
  TPdfCanvas* c = doc.Canvas();
  // Four Bézier curves, one per quarter, starting at the left middle. The control points lie
  // 0.5523 of the radius away from the ends: 25 + 25 * 0.5523 = 38.81 and 50 - 50 * 0.5523 =
  // 22.39.
  c->Ellipse(0, 0, 100, 50);
  EXPECT_EQ(Content(doc),
            "0 25 m\n0 38.81 22.39 50 50 50 c\n77.61 50 100 38.81 100 25 c\n100 11.19 77.61 0 50 0 c\n"
            "22.39 0 0 11.19 0 25 c\n");
  TPdfDocument doc2;
  doc2.AddPage();
  // The last two arguments are the full width and height of the corner ellipse, so the radii are
  // 10 and 5 and the first straight edge runs from 10 to 90.
  doc2.Canvas()->RoundRect(0, 0, 100, 50, 20, 10);
  const QByteArray rr = Content(doc2);
  EXPECT_TRUE(rr.startsWith("10 0 m\n90 0 l\n95.52 0 100 2.24 100 5 c\n")) << rr.constData();
  EXPECT_TRUE(rr.endsWith("0 5 l\n0 2.24 4.48 0 10 0 c\nh\n")) << rr.constData();

  // The state a replay at scale 1 on a 96 pixels-per-inch screen leaves.
  c->fDevScaleX = c->fDevScaleY = c->fFactor;
  c->fWinSize = c->fViewSize = QSize(794, 1123);
  // One pixel is 0.75 points. The box loses its last pixel, as right and bottom edges are
  // exclusive: 95 * 0.75 = 71.25. PDF counts upwards from the bottom of the page, so pixel row 0
  // is at 842 and the lower edge at 842 - 71.25 = 770.75. With true the edges are put in ascending
  // order, which makes the smaller one Top.
  const TPdfRect r = c->RectToPdfRect(TPdfIntRect{0, 0, 96, 96}, true);
  EXPECT_FLOAT_EQ(r.Left, 0);
  EXPECT_FLOAT_EQ(r.Right, 71.25f);
  EXPECT_FLOAT_EQ(r.Top, 770.75f);
  EXPECT_FLOAT_EQ(r.Bottom, 842);
  // With false the edges are not reordered, so Top remains the upper edge at 842.
  const TPdfRect raw = c->RectToPdfRect(TPdfIntRect{0, 0, 96, 96}, false);
  EXPECT_FLOAT_EQ(raw.Top, 842);
  TPdfIntPoint pos;
  // pos receives the point where the arc ends, from which further drawing can go on. Here it is
  // the given end point, (100, 0).
  c->ArcDevice(100, 100, 201, 201, {200, 100}, {100, 0}, true, kArcKindArcTo, pos);
  EXPECT_EQ(pos.x, 100);
  EXPECT_EQ(pos.y, 0);
}

TEST(PdfCanvas, MarkedContentOnlyWithOptionalContent) {
  XQV_REQUIRE_TOOL("qpdf");
  {
    TPdfDocument doc;
    doc.AddPage();
    // Without optional content the pair writes nothing and no group is made, so callers can use
    // the same code in both modes.
    doc.Canvas()->BeginMarkedContent();
    doc.Canvas()->EndMarkedContent();
    EXPECT_EQ(Content(doc), QByteArray());
    EXPECT_EQ(doc.CreateOptionalContentGroup(nullptr, QStringLiteral("Layer"), true), nullptr);
  }
  TPdfDocument doc;
  doc.SetUseOptionalContent(true);
  // Optional content came with PDF 1.5, so switching it on raises the file's version.
  EXPECT_EQ(doc.FileFormat(), TPdfFileFormat::pdf15);
  doc.AddPage();
  TPdfOptionalContentGroup* a = doc.CreateOptionalContentGroup(nullptr, QStringLiteral("A"), true);
  // The last argument is the initial visibility. B starts hidden and therefore appears under /OFF
  // below.
  TPdfOptionalContentGroup* b = doc.CreateOptionalContentGroup(a, QStringLiteral("B"), false);
  TPdfOptionalContentGroup* c = doc.CreateOptionalContentGroup(a, QStringLiteral("C"), true);
  // Empty entries are skipped. The second call has nothing else in its list and creates no radio
  // group, so /RBGroups ends up with one.
  doc.CreateOptionalContentRadioGroup({b, nullptr, c});
  doc.CreateOptionalContentRadioGroup({nullptr});
  doc.Canvas()->BeginMarkedContent(b);
  doc.Canvas()->Rectangle(0, 0, 10, 10);
  doc.Canvas()->Fill();
  doc.Canvas()->EndMarkedContent();
  // The content refers to a group by a name made from its object number.
  const QByteArray oc = "oc" + QByteArray::number(b->ObjectNumber());
  EXPECT_EQ(Content(doc), "/OC /" + oc + " BDC\n0 0 10 10 re\nf\nEMC\n");
  const QByteArray pdf = Save(doc);
  EXPECT_EQ(QpdfCheck(pdf), QString());
  const QJsonObject objects = QpdfObjects(pdf);
  const QJsonObject trailer = objects.value("trailer").toObject().value("value").toObject();
  // The settings hang on the catalog, which is reached through the trailer's /Root reference.
  const QJsonObject props = QpdfObject(objects, trailer.value("/Root").toString()).value("/OCProperties").toObject();
  const QJsonObject d = props.value("/D").toObject();
  const QString ra = QString::number(a->ObjectNumber()) + " 0 R", rb = QString::number(b->ObjectNumber()) + " 0 R",
                rc = QString::number(c->ObjectNumber()) + " 0 R";
  // The order is a tree: children follow their parent as an array of their own, so B and C appear
  // beneath A.
  EXPECT_EQ(d.value("/Order").toArray(), QJsonArray({ra, QJsonArray({rb, rc})}));
  EXPECT_EQ(d.value("/OFF").toArray(), QJsonArray({rb}));
  EXPECT_EQ(d.value("/RBGroups").toArray(), QJsonArray({QJsonArray({rb, rc})}));
  // Every group has to be listed here, hidden or not, in the order they were made.
  EXPECT_EQ(props.value("/OCGs").toArray(), QJsonArray({ra, rb, rc}));
}
