/*
 * Checks the exact bytes that the PDF writer, the PDF object classes and the cross-reference table
 * produce. The tests go through a helper that runs a callback on a writer over a memory buffer and
 * hands back the text, which is compared with a literal. Object tests build small trees around a
 * local TPdfXref; an object with a number there is written as a reference, a direct one in place.
 * The table tests then check how numbers, offsets and released values live together. Expected
 * failures are exceptions that pass through the helper to the test.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTimeZone>

#include "Pdf.Document.h"
#include "Pdf.Objects.h"
#include "Pdf.Write.h"

namespace {

// Runs aFill on a writer over memory and returns what it wrote.
template <typename F>
QByteArray Written(F aFill, TPdfDocument* aDoc = nullptr) {
  // The buffer is open for reading too, since ToPdfString has to return bytes that have already
  // left the writer for the device, not just those still held in it.
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  TPdfWrite w(aDoc, &buf);
  // An exception from the callback leaves through here with the buffer and writer destroyed on the
  // way, which lets tests wrap the whole call in a try block.
  aFill(w);
  return w.ToPdfString();
}

// How an object is written where it is used.
QByteArray Text(TPdfObject& aObject) {
  return Written([&](TPdfWrite& w) { aObject.WriteTo(w); });
}
// The same for a new direct object, freed afterwards.
QByteArray Body(TPdfObject* aObject) {
  // Takes ownership before writing, so the object is freed even when WriteTo throws. Callers must
  // not use the pointer afterwards, nor pass an object that something else owns.
  std::unique_ptr<TPdfObject> keep(aObject);
  return Text(*aObject);
}

}  // namespace

TEST(PdfWrite, NumberTokens) {
  // Reals are rounded to two decimals and lose trailing zeros: -3.456 gives -3.46 and 12.0 gives
  // 12. A value that rounds to zero loses its sign too, so -0.001 gives 0. The product 1e300 *
  // 1e300 is infinite, has no PDF notation and comes out as 0.
  struct Case {
    double v;
    const char* out;
  } reals[] = {{0.0, "0"}, {12.5, "12.5"}, {12.0, "12"}, {-3.456, "-3.46"}, {2.50, "2.5"}, {-0.001, "0"}, {1e300 * 1e300, "0"}};
  for (const Case& c : reals) EXPECT_EQ(Written([&](TPdfWrite& w) { w.Add(c.v); }), QByteArray(c.out)) << c.v;
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(0.004); }), QByteArray("0 "));
  // The second argument sets the decimals: with 3, 1.23456 becomes 1.235.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(1.23456, 3); }), QByteArray("1.235 "));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddWithSpace(0.0, 3); }), QByteArray("0 "));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(int64_t(123), 10); }), QByteArray("0000000123 "));
  // The fixed-width form has no room for a sign: -5 becomes ten zeros. A number wider than its
  // field keeps its low digits, so 123456 in five places gives 23456 in the next check.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(int64_t(-5), 10); }), QByteArray("0000000000 "));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(int64_t(123456), 5); }), QByteArray("23456 "));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add(-42).Add(' ').AddWithSpace(7); }), QByteArray("-42 7 "));
  // Binary integers go out with the high byte first: 300 is 0x012C, hence 01 2C. A value of -1
  // fills the requested bytes with FF.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddIntegerBin(300, 2).AddIntegerBin(-1, 1).AddIntegerBin(-1, 2); }),
            QByteArray("\x01\x2C\xFF\xFF\xFF", 5));
  // Red sits in the lowest byte of a colour, so 0x0000FF is pure red and its components are
  // written as 1 0 0.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddColorStr(0x0000FF); }), QByteArray("1 0 0 "));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddHex4(0xABC).AddHex("\x01\xFE"); }), QByteArray("0ABC01FE"));
  // Two pixels of four bytes each, stored blue, green, red and a fourth byte. The output reverses
  // the first three and drops the fourth, so neither 9 appears: 1 2 3 9 becomes 3 2 1.
  const uint8_t bgr[] = {1, 2, 3, 9, 4, 5, 6, 9};
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddRGB(bgr, 4, 2); }), QByteArray("\x03\x02\x01\x06\x05\x04", 6));
}

TEST(PdfWrite, StringAndNameEscapes) {
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscape("a(b)\\c", 6); }), QByteArray("a\\(b\\)\\\\c"));
  // The length is passed because the text begins with a zero byte, at which a C string would end.
  // Zero takes the octal form, the control characters with a letter escape use it, and 0x01 and
  // 0xE9 pass unchanged.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscape("\0\b\t\n\f\r\x01\xE9", 8); }),
            QByteArray("\\000\\b\\t\\n\\f\\r\x01\xE9"));
  // Names have a different escape from strings: a number sign and two hex digits. The sign itself
  // must be escaped as #23, or a reader would take the characters after it for a code.
  EXPECT_EQ(Written([](TPdfWrite& w) { w.Add('/').AddEscapeName("A B#1"); }), QByteArray("/A#20B#231"));
  EXPECT_EQ(Written([](TPdfWrite& w) { w.AddEscapeName("a/b(\x7F\xE9"); }), QByteArray("a#2Fb#28#7F#E9"));
  // Comes in empty, so the call has to size it past index 0xA0 for the lookups below. It records
  // the original byte: 0xA0 is written as a space, yet it is 0xA0 that gets marked.
  std::vector<bool> used;
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddEscapeText("(x)\xA0y", &used); }), QByteArray("\\(x\\) y"));
  EXPECT_TRUE(used['x'] && used[0xA0]);
  EXPECT_FALSE(used['z']);
}

TEST(PdfWrite, DatesCarryTheirOffset) {
  // The zone is given in seconds: 3600 + 1800 is an hour and a half, written as +01:30. A UTC time
  // ends in Z instead of a zero offset.
  const QDateTime local(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone(3600 + 1800));
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddIso8601(local); }), QByteArray("2024-03-05T07:08:09+01:30"));
  const QDateTime utc(QDate(2024, 3, 5), QTime(7, 8, 9), QTimeZone::utc());
  EXPECT_EQ(Written([&](TPdfWrite& w) { w.AddIso8601(utc); }), QByteArray("2024-03-05T07:08:09Z"));
}

TEST(PdfWrite, ToPdfStringAfterAFlush) {
  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  TPdfWrite w(nullptr, &buf);
  const QByteArray big(200000, 'x');
  w.Add("head ").Add(big).Add(" tail");
  // Position counts everything added, whether it is still held by the writer or has gone to the
  // buffer: 5 + 200000 + 5 = 200010.
  EXPECT_EQ(w.Position(), 5 + 200000 + 5);
  EXPECT_EQ(w.ToPdfString(), "head " + big + " tail");
}

TEST(PdfObjects, ValueSyntax) {
  TPdfXref xref;
  EXPECT_EQ(Body(new TPdfDictionary(&xref)), QByteArray("<<>>"));
  EXPECT_EQ(Body(new TPdfArray(&xref)), QByteArray("[]"));
  EXPECT_EQ(Body(new TPdfNull), QByteArray("null"));
  EXPECT_EQ(Body(new TPdfBoolean(false)), QByteArray("false"));
  EXPECT_EQ(Body(new TPdfReal(3.0)), QByteArray("3"));
  EXPECT_EQ(Body(new TPdfText("a(b)")), QByteArray("(a\\(b\\))"));
  // Text that fits one byte per character stays a literal string with its brackets escaped.
  // Otherwise the whole value turns into hexadecimal UTF-16 after the mark FEFF, including its
  // plain letters, as 0061 for the a below shows.
  EXPECT_EQ(Body(new TPdfTextString(QStringLiteral("Caf\u00e9 (1)"))), QByteArray("(Caf\xE9 \\(1\\))"));
  // The euro sign has different bytes in WinAnsi and PDFDocEncoding.
  EXPECT_EQ(Body(new TPdfTextString(QStringLiteral("\u20ac"))), QByteArray("<FEFF20AC>"));
  EXPECT_EQ(Body(new TPdfTextString(QStringLiteral("a\u0416"))), QByteArray("<FEFF00610416>"));
  // The length 3 has to be passed along, since the leading zero byte would end the string at once.
  const char clear[] = "\x00()";
  EXPECT_EQ(Body(new TPdfClearText(clear, 3)), QByteArray("(\\000\\(\\))"));

  // A separator is written just where two tokens would run together: names start with a slash and
  // need none, while the number and the raw text each get a space. Raw text is not escaped.
  auto* cs = TPdfArray::CreateNames(&xref, {"Indexed", "DeviceRGB"});
  cs->AddItem(new TPdfNumber(255));
  cs->AddItem(new TPdfRawText("<00>"));
  EXPECT_EQ(Body(cs), QByteArray("[/Indexed/DeviceRGB 255 <00>]"));
}

TEST(PdfObjects, DictionaryRules) {
  TPdfXref xref;
  auto* parent = new TPdfDictionary(&xref);
  // Uses up the first three numbers, so that parent gets 4 and the expected text can say 4 0 R.
  for (int i = 0; i < 3; ++i) xref.AddObject(new TPdfNull);  // objects 1..3
  xref.AddObject(parent);                                    // 4
  auto* page = new TPdfDictionary(&xref);
  page->AddItem("Type", "Page");
  page->AddItem("Parent", parent);
  page->AddItem("MediaBox", new TPdfArray(&xref, {0, 0, 595, 842}));
  // Added with true as the last argument, this entry stays out of the written dictionary, as the
  // expected text shows.
  page->AddItem("Widths", new TPdfArray(&xref, {1, 2}), true);
  // Body frees page here, but parent is used again further down. An entry for a numbered object
  // must therefore not own it.
  EXPECT_EQ(Body(page), QByteArray("<</Type/Page/Parent 4 0 R/MediaBox[0 0 595 842]>>"));
  std::unique_ptr<TPdfDictionary> d(new TPdfDictionary(&xref));
  d->AddItem("A", 1);
  d->AddItem("B", 2);
  // Adding an existing key replaces its value and moves the entry to the end, hence B before A in
  // the output.
  d->AddItem("A", 3);
  EXPECT_EQ(Text(*d), QByteArray("<</B 2/A 3>>"));
  EXPECT_EQ(d->PdfNumberByName("A")->Value(), 3);
  EXPECT_EQ(d->ValueByName("missing"), nullptr);
  EXPECT_EQ(d->PdfTextValueByName("A"), QByteArray()) << "wrong type yields nothing";
  // The cast names the overload that takes an object; a bare nullptr would not say which one is
  // meant.
  EXPECT_THROW(d->AddItem("X", static_cast<TPdfObject*>(nullptr)), EPdfInvalidValue);

  std::unique_ptr<TPdfDictionary> holder(new TPdfDictionary(&xref));
  holder->AddItem("Parent", parent);
  EXPECT_EQ(holder->ValueByName("Parent"), parent) << "the placeholder resolves to the object";
  TPdfArray arr(&xref);
  arr.AddItem(xref.GetObject(2));
  EXPECT_EQ(Text(arr), QByteArray("[2 0 R]"));
  EXPECT_EQ(arr.Items(0), xref.GetObject(2));
  EXPECT_EQ(arr.Items(5), nullptr);
  auto* n = new TPdfNumber(1);
  // AddItem returns the position of the item, 1 here because the reference to object 2 holds
  // position 0. Adding the same pointer again gives that position back and leaves the array as it
  // was.
  EXPECT_EQ(arr.AddItem(n), 1);
  EXPECT_EQ(arr.AddItem(n), 1) << "the very item is not added twice";
  EXPECT_THROW(holder->AddItem("N", n), EPdfInvalidOperation) << "one owner only";
  EXPECT_THROW(xref.AddObject(n), EPdfInvalidOperation);
  EXPECT_THROW(xref.AddObject(parent), EPdfInvalidOperation);
  EXPECT_THROW(xref.AddObject(nullptr), EPdfInvalidOperation);
  // Has no object number. WriteValueTo writes the numbered form, so it must refuse this one,
  // whereas WriteTo would put it in place.
  TPdfNumber direct(1);
  QBuffer buf;
  buf.open(QIODevice::WriteOnly);
  TPdfWrite w(nullptr, &buf);
  EXPECT_THROW(direct.WriteValueTo(w), EPdfInvalidOperation);
}

TEST(PdfObjects, StreamCompressionThreshold) {
  TPdfDocument doc;
  // The two sides of the limit: 99 bytes are stored as they are, 100 are compressed. The Length
  // entry then gives the compressed size, which is why Length 100 must not appear.
  for (int size : {99, 100}) {
    auto* s = new TPdfStream(&doc);
    s->Writer().Add(QByteArray(size, 'a'));
    const QByteArray out = Written([&](TPdfWrite& w) { s->WriteValueTo(w); }, &doc);
    if (size < 100) {
      EXPECT_TRUE(out.contains("<</Length 99>>")) << out.constData();
      EXPECT_FALSE(out.contains("Filter"));
    } else {
      EXPECT_TRUE(out.contains("/Filter/FlateDecode"));
      EXPECT_FALSE(out.contains("/Length 100"));
    }
    EXPECT_EQ(s->Writer().Position(), 0) << "content released once written";
  }
  auto* empty = new TPdfStream(&doc);
  EXPECT_TRUE(Written([&](TPdfWrite& w) { empty->WriteValueTo(w); }, &doc).contains("<</Length 0>>\nstream\n\nendstream"));
  EXPECT_THROW(std::make_unique<TPdfDictionary>(doc.XRef())->AddItem("S", new TPdfStream(&doc, true)), EPdfInvalidValue)
      << "a direct stream cannot be referred to";
}

TEST(PdfObjects, SubsetTag) {
  // Letters come from the hex digits, lowest first, counted from A: 0x321CBA is read as A, B, C,
  // 1, 2, 3, or 10, 11, 12, 1, 2, 3, which gives KLMBCD. Sixteen digit values explain the range A
  // to P below.
  EXPECT_EQ(TPdfName::SubsetTag(0x321CBA), QByteArray("KLMBCD+"));
  TPdfName n("Arial");
  const QByteArray tagged = n.AppendPrefix();
  EXPECT_EQ(tagged.size(), 12);
  EXPECT_TRUE(tagged.endsWith("+Arial"));
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(tagged[i] >= 'A' && tagged[i] <= 'P');
}

TEST(PdfXref, OneWordPerNumber) {
  // Where an object went (a file offset, past 4 GiB too, or its place in the
  // object stream) and whether it was written at all share one word, of 32
  // bits until an offset needs more.
  TPdfXref xref;
  auto* a = new TPdfNull;
  xref.AddObject(a);
  xref.AddObject(new TPdfNull);
  const int reserved = xref.ReserveNumber();
  xref.AddObject(new TPdfNull);
  // Entry 0 counts as well, so three objects and one reserved number make five.
  EXPECT_EQ(xref.ItemCount(), 5);
  EXPECT_EQ(reserved, 3);
  EXPECT_EQ(xref.GetObject(1), a);
  EXPECT_EQ(xref.GetObject(reserved), nullptr) << "nothing is held for a reserved number";
  EXPECT_EQ(xref.GetObject(4)->ObjectNumber(), 4);
  EXPECT_EQ(xref.GetObject(99), nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(xref.IsWritten(i)) << i;
  // 70000 needs more than 16 bits, which shows that a place in an object stream is not cut to a
  // short integer.
  xref.SetObjectStreamIndex(2, 70000);
  xref.SetByteOffset(4, 123);
  EXPECT_EQ(xref.ObjectStreamIndex(2), 70000);
  EXPECT_EQ(xref.ByteOffset(4), 123);
  // An offset past 32 bits: every entry widens, and keeps what it said.
  xref.SetByteOffset(1, 5000000000LL);
  EXPECT_EQ(xref.ByteOffset(1), 5000000000LL);
  // An entry holds either an offset or a place in an object stream; asking for the other kind
  // gives -1.
  EXPECT_EQ(xref.ObjectStreamIndex(1), -1);
  EXPECT_EQ(xref.ObjectStreamIndex(2), 70000);
  EXPECT_EQ(xref.ByteOffset(2), -1);
  EXPECT_EQ(xref.ByteOffset(4), 123);
  EXPECT_FALSE(xref.IsWritten(3));
  EXPECT_TRUE(xref.IsWritten(1));
  EXPECT_TRUE(xref.IsWritten(2));
  // Setting an offset of -1 makes the entry unwritten again. A place of -1 in an object stream is
  // refused instead, as checked below.
  xref.SetByteOffset(4, -1);
  EXPECT_FALSE(xref.IsWritten(4));
  // Unwritten numbers form a ring that starts and ends at 0. With 1 and 2 written, it runs 0, 3, 4
  // and back to 0.
  EXPECT_EQ(xref.NextFree(0), 3);
  EXPECT_EQ(xref.NextFree(3), 4);
  EXPECT_EQ(xref.NextFree(4), 0);
  EXPECT_EQ(xref.ReserveNumber(), 5) << "numbers go on after the widening";
  EXPECT_FALSE(xref.IsWritten(5));
  xref.ReleaseValue(1);
  EXPECT_EQ(xref.GetObject(1), nullptr);
  EXPECT_EQ(xref.ByteOffset(1), 5000000000LL) << "the offset stays";
  EXPECT_EQ(xref.GetObject(4)->ObjectNumber(), 4);
  EXPECT_THROW(xref.SetByteOffset(9, 1), EPdfInvalidOperation);
  EXPECT_THROW(xref.SetObjectStreamIndex(2, -1), EPdfInvalidOperation);
  // Many released: the objects still held are found.
  for (int i = 0; i < 500; ++i) xref.AddObject(new TPdfNull);
  // The 500 new objects have numbers 6 to 505. Multiples of 7 are kept, 7 to 504, and the others
  // released, so lookups must cope with many gaps.
  for (int i = 6; i < 506; ++i)
    if (i % 7) xref.ReleaseValue(i);
  for (int i = 6; i < 506; ++i) EXPECT_EQ(xref.GetObject(i) != nullptr, i % 7 == 0) << i;
}

TEST(PdfXref, ClassicTableListsUnwrittenObjectsAsFree) {
  TPdfXref xref;
  for (int i = 0; i < 3; ++i) xref.AddObject(new TPdfNull);
  xref.SetByteOffset(1, 15);
  xref.SetByteOffset(3, 40);
  const QByteArray out = Written([&](TPdfWrite& w) { xref.SaveTo(w); });
  // Entry 0 heads the free list and points at object 2, the unwritten one, which points back to 0.
  // Each entry line is exactly 20 bytes with its space and line feed, because readers find entries
  // by position.
  EXPECT_EQ(out, QByteArray("xref\n0 4\n"
                            "0000000002 65535 f \n"
                            "0000000015 00000 n \n"
                            "0000000000 00001 f \n"
                            "0000000040 00000 n \n"));
  // Eleven digits, one more than the offset column holds. Setting it succeeds; it is SaveTo that
  // throws. The try block replaces EXPECT_THROW since the message is checked too.
  xref.SetByteOffset(2, 10000000000LL);
  try {
    Written([&](TPdfWrite& w) { xref.SaveTo(w); });
    ADD_FAILURE() << "an offset beyond ten digits must fail";
  } catch (const EPdfInvalidValue& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("too large"))) << e.Message().toStdString();
  }
}
