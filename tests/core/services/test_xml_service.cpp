/*
 * Exercises the XML service, which writes objects into elements and reads them back by means of
 * run-time type descriptions, and the loading and saving functions beneath it. The types in
 * xmltest are the test subjects: their StaticRtti lists the members by name, and these names
 * become the element names. The fixture tests fill a TSample, serialise it below a root element,
 * look at the elements and read them into a new object. Each of these tests has its own service
 * and log. The last two tests call the loader and the writer directly with input that must be
 * refused.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "XqvFakeDebugLogging.h"
#include "XqvXmllint.h"
#include "XqvTestSupport.h"
#include "Xqv.Services.Xml.h"
#include "Xqv.Types.Rtti.h"

namespace xmltest {

enum TSize { tsSmall, tsMedium, tsLarge };
// The names stand in the order of the enumerators. They appear in the XML both as the value of
// Size and as the child elements of Sizes.
XQV_RTTI_ENUM(TSize, "XmlTest.TSize", "tsSmall", "tsMedium", "tsLarge")

struct TPoint {
  int X = 0;
  QString Label;
  // Compares both fields, so a test can check a whole record at once.
  bool operator==(const TPoint&) const = default;
  static const TXqvRttiType& StaticRtti() {
    // The description is built on the first call and shared afterwards. The fields of this record
    // are written although they are public, unlike the public members of the class TSample.
    static const TXqvRttiType& t = TXqvRttiRecordBuilder<TPoint>(QStringLiteral("XmlTest.TPoint"))
                                       .Field(QStringLiteral("X"), &TPoint::X, TXqvMemberVisibility::Public)
                                       .Field(QStringLiteral("Label"), &TPoint::Label, TXqvMemberVisibility::Public)
                                       .Build();
    return t;
  }
};

class TChild : public TXqvObject {
 public:
  QString FName;
  static const TXqvRttiType& StaticRtti() {
    // The registered constructor lets the service create a child when it reads an element into an
    // empty pointer. The element is called Name, after the property, not FName after the field.
    static const TXqvRttiType& t = TXqvRttiClassBuilder<TChild>(QStringLiteral("XmlTest.TChild"))
                                       .Constructor([] { return std::make_shared<TChild>(); })
                                       .FieldProperty(QStringLiteral("Name"), &TChild::FName)
                                       .Build();
    return t;
  }
};
XQV_RTTI_REGISTER(TChild);

class TChildPlus : public TChild {
 public:
  int FExtra = 0;
  static const TXqvRttiType& StaticRtti() {
    // The second template argument links the description to that of TChild, so an object of this
    // class is written with Name as well as Extra.
    static const TXqvRttiType& t = TXqvRttiClassBuilder<TChildPlus, TChild>(QStringLiteral("XmlTest.TChildPlus"))
                                       .Constructor([] { return std::make_shared<TChildPlus>(); })
                                       .FieldProperty(QStringLiteral("Extra"), &TChildPlus::FExtra)
                                       .Build();
    return t;
  }
};
XQV_RTTI_REGISTER(TChildPlus);

// Has a property for each kind of value under test, along with members that are skipped when
// writing, reading or both. The defaults differ from the values the tests set, so a value that was
// not transferred shows up.
class TSample : public TXqvObject {
 public:
  qint8 FS8 = 0;
  quint8 FU8 = 0;
  int FI32 = 0;
  quint32 FU32 = 0;
  qint64 FI64 = 0;
  quint64 FU64 = 0;
  bool FFlag = false;
  TSize FSize = tsSmall;
  double FRatio = 0;
  float FSingle = 0;
  QString FText;
  QByteArray FUtf8;
  QChar FChar;
  QVariant FVar;
  QDate FDate;
  QTime FTime;
  QDateTime FStamp;
  TXqvSet<TSize> FSizes;
  std::shared_ptr<TChild> FChild;
  std::vector<int> FNumbers;
  std::array<QString, 2> FPair;
  std::vector<std::shared_ptr<TChild>> FChildren;
  TPoint FPoint;
  QString FPublicField;
  QString FHidden;
  std::function<void()> FProc;
  // Has a getter and no setter: it is written to the XML and skipped when reading.
  QString ReadOnly() const { return QStringLiteral("fixed"); }
  std::function<void()> Proc() const { return FProc; }

  static const TXqvRttiType& StaticRtti() {
    using V = TXqvMemberVisibility;
    // Properties are written unless they are marked as public here. Proc and OnChange show two
    // further ways to be skipped, by the type of the value and by a kind with no member behind it.
    static const TXqvRttiType& t =
        TXqvRttiClassBuilder<TSample>(QStringLiteral("XmlTest.TSample"))
            .Constructor([] { return std::make_shared<TSample>(); })
            .FieldProperty(QStringLiteral("S8"), &TSample::FS8)
            .FieldProperty(QStringLiteral("U8"), &TSample::FU8)
            .FieldProperty(QStringLiteral("I32"), &TSample::FI32)
            .FieldProperty(QStringLiteral("U32"), &TSample::FU32)
            .FieldProperty(QStringLiteral("I64"), &TSample::FI64)
            .FieldProperty(QStringLiteral("U64"), &TSample::FU64)
            .FieldProperty(QStringLiteral("Flag"), &TSample::FFlag)
            .FieldProperty(QStringLiteral("Size"), &TSample::FSize)
            .FieldProperty(QStringLiteral("Ratio"), &TSample::FRatio)
            .FieldProperty(QStringLiteral("Single"), &TSample::FSingle)
            .FieldProperty(QStringLiteral("Text"), &TSample::FText)
            .FieldProperty(QStringLiteral("Utf8"), &TSample::FUtf8)
            .FieldProperty(QStringLiteral("Char"), &TSample::FChar)
            .FieldProperty(QStringLiteral("Var"), &TSample::FVar)
            .FieldProperty(QStringLiteral("Date"), &TSample::FDate)
            .FieldProperty(QStringLiteral("Time"), &TSample::FTime)
            .FieldProperty(QStringLiteral("Stamp"), &TSample::FStamp)
            .FieldProperty(QStringLiteral("Sizes"), &TSample::FSizes)
            .FieldProperty(QStringLiteral("Child"), &TSample::FChild)
            .FieldProperty(QStringLiteral("Numbers"), &TSample::FNumbers)
            .FieldProperty(QStringLiteral("Pair"), &TSample::FPair)
            .FieldProperty(QStringLiteral("Children"), &TSample::FChildren)
            .FieldProperty(QStringLiteral("Point"), &TSample::FPoint)
            .FieldProperty(QStringLiteral("Hidden"), &TSample::FHidden, V::Public)
            .ReadOnlyProperty(QStringLiteral("Proc"), &TSample::Proc)
            .ReadOnlyProperty(QStringLiteral("ReadOnly"), &TSample::ReadOnly)
            .OpaqueProperty(QStringLiteral("OnChange"), TXqvTypeKind::Method)
            .Field(QStringLiteral("PublicField"), &TSample::FPublicField, V::Public)
            .Build();
    return t;
  }
};
XQV_RTTI_REGISTER(TSample);

// A writable procedure property cannot be read back.
class TWithProc : public TXqvObject {
 public:
  std::function<void()> FProc;
  static const TXqvRttiType& StaticRtti() {
    // FieldProperty makes Proc writable, so reading cannot skip it as read-only. No constructor is
    // registered; the test creates the object itself.
    static const TXqvRttiType& t = TXqvRttiClassBuilder<TWithProc>(QStringLiteral("XmlTest.TWithProc"))
                                       .FieldProperty(QStringLiteral("Proc"), &TWithProc::FProc)
                                       .Build();
    return t;
  }
};
XQV_RTTI_REGISTER(TWithProc);

}  // namespace xmltest

using namespace xmltest;

namespace {

// The test framework creates a new fixture for each test, so log entries do not pass from one test
// to the next.
struct TXmlServiceTest : ::testing::Test {
  std::shared_ptr<TXqvFakeDebugLogging> log = std::make_shared<TXqvFakeDebugLogging>();
  TXqvServiceXml svc;
  // The log is assigned straight to the service's field, without the global container that the
  // record tests use.
  TXmlServiceTest() { svc.FSvcDebugLogging = log; }

  // Serialises into a "sample" root and returns the document.
  void Write(const TSample& s, pugi::xml_document& doc) {
    // The service fills the node it is given, so the caller chooses the root name. Reading does
    // not depend on it: other tests use s as the root.
    pugi::xml_node root = doc.append_child("sample");
    svc.SerializeObject(&s, root);
  }
  // Looks only at direct children of the root, and the name must match in case.
  QString Child(const pugi::xml_document& doc, const char* aName) {
    return XqvXmlText(doc.document_element().child(aName));
  }
};

}  // namespace

TEST_F(TXmlServiceTest, TextFormsAndAttributes) {
  // In rows with a valid text the default is the opposite of the expected value, so it cannot pass
  // for a parsed one. The text " true" is not trimmed here and gives the default, as do "yes" and
  // the empty text.
  struct {
    const char* text;
    bool def;
    bool expected;
  } bools[] = {{"TRUE", false, true}, {"true", false, true}, {"1", false, true},  {"False", true, false},
               {"0", true, false},    {" true", false, false}, {"yes", true, true}, {"", false, false}};
  for (const auto& b : bools) EXPECT_EQ(svc.BooleanFromXmlString(QLatin1String(b.text), b.def), b.expected) << b.text;
  // This form is in lower case, whereas SerializeObject writes "True" and "False". Reading ignores
  // case and takes both.
  EXPECT_EQ(svc.BooleanToXmlString(true), QStringLiteral("true"));
  EXPECT_EQ(svc.BooleanToXmlString(false), QStringLiteral("false"));

  const TColor def = XqvRGB(1, 2, 3);
  EXPECT_EQ(svc.ColorToXmlString(XqvRGB(255, 0, 0)), QStringLiteral("#FF0000"));
  // A system colour is resolved to a plain RGB value before it is written, so the XML does not
  // keep the reference to it.
  EXPECT_EQ(svc.ColorToXmlString(clSystemColor | 14), QStringLiteral("#FFFFFF"));
  // The digits are read in pairs: ff is 255, 80 is 128 and 00 is 0.
  EXPECT_EQ(svc.ColorFromXmlString(QStringLiteral("#ff8000"), def), XqvRGB(255, 128, 0));
  EXPECT_EQ(svc.ColorFromXmlString(QStringLiteral("#FF8000"), def), XqvRGB(255, 128, 0));
  // Anything but a # and exactly six hex digits gives the default. The text "#+f+f+f" has the
  // right length, so a length check with a number parser that accepts signs would let it through.
  for (const char* bad : {"#fff", "red", "ff8000", "#ff80zz", "#+f+f+f", "#ff80000"})
    EXPECT_EQ(svc.ColorFromXmlString(QLatin1String(bad), def), def) << bad;

  pugi::xml_document doc;
  XqvXmlLoad(doc, QStringLiteral("<n flag=' true ' n=' 42 ' bad='4x' c=' #00FF00 ' s=' x ' empty=''/>"));
  const pugi::xml_node n = doc.document_element();
  EXPECT_TRUE(svc.GetAttributeAsBoolean(n, QStringLiteral("flag"), false));  // trimmed here
  EXPECT_TRUE(svc.GetAttributeAsBoolean(n, QStringLiteral("missing"), true));
  // Blanks around a number are dropped, but 4x in the next check is no number and gives the
  // default of 7.
  EXPECT_EQ(svc.GetAttributeAsInteger(n, QStringLiteral("n"), 7), 42);
  EXPECT_EQ(svc.GetAttributeAsInteger(n, QStringLiteral("bad"), 7), 7);
  EXPECT_EQ(svc.GetAttributeAsColor(n, QStringLiteral("c"), def), XqvRGB(0, 255, 0));
  // Texts are returned as they stand, with their blanks, unlike booleans, numbers and colours.
  EXPECT_EQ(svc.GetAttributeAsString(n, QStringLiteral("s"), QStringLiteral("d")), QStringLiteral(" x "));
  // An empty attribute is present and gives an empty text. The default is for a missing one, such
  // as Empty in the next line, because attribute names are case-sensitive.
  EXPECT_EQ(svc.GetAttributeAsString(n, QStringLiteral("empty"), QStringLiteral("d")), QString());
  EXPECT_EQ(svc.GetAttributeAsString(n, QStringLiteral("Empty"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(TXmlServiceTest, RoundTripOfEveryKind) {
  TSample s;
  // The integers need the full width and the right sign of their types: 200 does not fit a signed
  // byte, 4000000000 does not fit a signed 32-bit value, and the unsigned 64-bit value is above
  // the signed maximum of about 9.2e18.
  s.FS8 = -100;
  s.FU8 = 200;
  s.FI32 = -123456;
  s.FU32 = 4000000000u;
  s.FI64 = -9000000000LL;
  s.FU64 = 18000000000000000000ULL;
  s.FFlag = true;
  s.FSize = tsLarge;
  // This number has no exact binary form, so the text must be precise enough to give the same
  // double again.
  s.FRatio = 0.1;
  s.FSingle = 2.5f;
  s.FText = QStringLiteral("a < b & c");
  // The two escaped bytes are the UTF-8 form of one accented letter, so the array must be treated
  // as encoded text and not as single characters.
  s.FUtf8 = QByteArray("caf\xc3\xa9");
  s.FChar = QLatin1Char('Z');
  s.FVar = QStringLiteral("v");
  s.FDate = QDate(2024, 3, 5);
  s.FTime = QTime(7, 8, 9);
  s.FStamp = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
  s.FSizes = {tsSmall, tsLarge};
  s.FChild = std::make_shared<TChild>();
  s.FChild->FName = QStringLiteral("kid");
  s.FNumbers = {3, 1, 4};
  s.FPair = {QStringLiteral("p"), QStringLiteral("q")};
  s.FChildren = {std::make_shared<TChild>(), std::make_shared<TChild>()};
  s.FChildren[1]->FName = QStringLiteral("second");
  s.FPoint = {5, QStringLiteral("five")};
  s.FHidden = QStringLiteral("not published");
  s.FPublicField = QStringLiteral("field");

  pugi::xml_document doc;
  // Done before the root is added, because XML allows a declaration only at the very start of a
  // document.
  XqvXmlEnsureDeclaration(doc);
  Write(s, doc);
  EXPECT_EQ(Child(doc, "Flag"), QStringLiteral("True"));
  EXPECT_EQ(Child(doc, "Size"), QStringLiteral("tsLarge"));
  EXPECT_EQ(Child(doc, "U64"), QStringLiteral("18000000000000000000"));
  EXPECT_EQ(Child(doc, "Ratio"), QStringLiteral("0.1"));
  // The month comes first: 5 March 2024 is written as 03/05/2024.
  EXPECT_EQ(Child(doc, "Date"), QStringLiteral("03/05/2024"));
  EXPECT_EQ(Child(doc, "Time"), QStringLiteral("07:08:09"));
  EXPECT_EQ(Child(doc, "Stamp"), QStringLiteral("12/31/2024 23:59:58"));
  // A set writes an element for every enumerator, so tsMedium appears with False although it is
  // not in the set.
  EXPECT_EQ(XqvXmlText(doc.document_element().child("Sizes").child("tsMedium")), QStringLiteral("False"));
  // Items are named by their index from zero, so Item2 is the third number, 4.
  EXPECT_EQ(XqvXmlText(doc.document_element().child("Numbers").child("Item2")), QStringLiteral("4"));
  EXPECT_EQ(XqvXmlText(doc.document_element().child("Point").child("Label")), QStringLiteral("five"));
  EXPECT_EQ(Child(doc, "ReadOnly"), QStringLiteral("fixed"));
  // Not published, never an element: public field, public property, procedure, method.
  for (const char* absent : {"PublicField", "Hidden", "Proc", "OnChange"})
    EXPECT_FALSE(doc.document_element().child(absent)) << absent;
  // The log tells the reasons apart: Proc is ignored for its type, while OnChange and Hidden are
  // filtered out.
  EXPECT_TRUE(log->Contains(QStringLiteral("Skipping ignored property \"Proc\"")));
  EXPECT_TRUE(log->Contains(QStringLiteral("Skipping filtered property \"OnChange\"")));
  EXPECT_TRUE(log->Contains(QStringLiteral("Skipping filtered property \"Hidden\"")));

  xqvtest::TempDir dir;
  const QString file = dir.file("sample.xml");
  // Going through a file brings the encoding and the escaping into the round trip, which reusing
  // the document in memory would not.
  XqvXmlSaveFile(doc, file);
  EXPECT_EQ(Xmllint(file), QByteArray());

  pugi::xml_document back;
  XqvXmlLoadFile(back, file);
  // The public field is read back when an element of its name exists.
  XqvXmlSetText(back.document_element().append_child("PublicField"), QStringLiteral("from xml"));
  // A new object, so each value that matches below must have come from the XML.
  TSample r;
  svc.DeserializeObject(&r, back.document_element());
  EXPECT_EQ(r.FS8, s.FS8);
  EXPECT_EQ(r.FU8, s.FU8);
  EXPECT_EQ(r.FI32, s.FI32);
  EXPECT_EQ(r.FU32, s.FU32);
  EXPECT_EQ(r.FI64, s.FI64);
  EXPECT_EQ(r.FU64, s.FU64);
  EXPECT_TRUE(r.FFlag);
  EXPECT_EQ(r.FSize, tsLarge);
  EXPECT_EQ(r.FRatio, 0.1);
  EXPECT_EQ(r.FSingle, 2.5f);
  EXPECT_EQ(r.FText, s.FText);
  EXPECT_EQ(r.FUtf8, s.FUtf8);
  EXPECT_EQ(r.FChar, s.FChar);
  EXPECT_EQ(r.FVar.toString(), QStringLiteral("v"));
  EXPECT_EQ(r.FDate, s.FDate);
  EXPECT_EQ(r.FTime, s.FTime);
  // Date and time are compared separately, so the check does not depend on the time zone of the
  // two values.
  EXPECT_EQ(r.FStamp.date(), s.FStamp.date());
  EXPECT_EQ(r.FStamp.time(), s.FStamp.time());
  EXPECT_EQ(r.FSizes, s.FSizes);
  // Has to be an ASSERT, since the next line uses the pointer. The child was created while
  // reading, as the new object had none.
  ASSERT_TRUE(r.FChild);
  EXPECT_EQ(r.FChild->FName, QStringLiteral("kid"));
  EXPECT_EQ(r.FNumbers, s.FNumbers);
  EXPECT_EQ(r.FPair, s.FPair);
  ASSERT_EQ(r.FChildren.size(), 2u);
  EXPECT_EQ(r.FChildren[1]->FName, QStringLiteral("second"));
  EXPECT_EQ(r.FPoint, s.FPoint);
  // The public field is read from an element but never written. Hidden is skipped both ways and
  // stays empty.
  EXPECT_EQ(r.FPublicField, QStringLiteral("from xml"));
  EXPECT_TRUE(r.FHidden.isEmpty());
  EXPECT_TRUE(log->Contains(QStringLiteral("Skipping filtered property \"ReadOnly\"")));
}

TEST_F(TXmlServiceTest, ObjectsArraysAndMissingElements) {
  TSample s;
  // The pointer is declared as TChild, so this object's class differs from the declared one.
  auto plus = std::make_shared<TChildPlus>();
  plus->FName = QStringLiteral("p");
  plus->FExtra = 9;
  s.FChild = plus;
  pugi::xml_document doc;
  Write(s, doc);
  // Written with the run-time class's properties ...
  EXPECT_EQ(XqvXmlText(doc.document_element().child("Child").child("Extra")), QStringLiteral("9"));
  // ... read back by the declared class: the extra element is ignored.
  TSample r;
  svc.DeserializeObject(&r, doc.document_element());
  ASSERT_TRUE(r.FChild);
  // The XML does not name the class, so reading creates a plain TChild, and the value 9 of Extra
  // is lost.
  EXPECT_FALSE(std::dynamic_pointer_cast<TChildPlus>(r.FChild));
  EXPECT_EQ(r.FChild->FName, QStringLiteral("p"));

  // A nil object is an empty element (with a warning) and reads back as nil.
  log->Lines.clear();
  TSample nilChild;
  pugi::xml_document doc2;
  Write(nilChild, doc2);
  EXPECT_TRUE(doc2.document_element().child("Child"));
  // The element exists but has no content, which is how a reader recognises a missing object.
  EXPECT_FALSE(doc2.document_element().child("Child").first_child());
  EXPECT_TRUE(log->Contains(QStringLiteral("Can't serialize a nil object")));
  TSample r2;
  svc.DeserializeObject(&r2, doc2.document_element());
  // No empty TChild may be created for the empty element.
  EXPECT_FALSE(r2.FChild);

  // Missing elements reset scalars, sets and records, leave objects and arrays.
  TSample keep;
  // The members start with values other than their defaults, so a reset can be told from a member
  // left alone.
  keep.FI32 = 5;
  keep.FText = QStringLiteral("t");
  keep.FFlag = true;
  keep.FSizes = {tsMedium};
  keep.FPoint = {1, QStringLiteral("x")};
  keep.FChild = std::make_shared<TChild>();
  keep.FNumbers = {1, 2};
  pugi::xml_document sparse;
  // Numbers is present but empty, while Child is missing altogether. This difference decides which
  // of the two is changed.
  XqvXmlLoad(sparse, QStringLiteral("<s><Unrelated>1</Unrelated><Numbers/></s>"));
  svc.DeserializeObject(&keep, sparse.document_element());
  EXPECT_EQ(keep.FI32, 0);
  EXPECT_TRUE(keep.FText.isEmpty());
  EXPECT_FALSE(keep.FFlag);
  EXPECT_EQ(keep.FSizes.Bits, 0u);
  EXPECT_EQ(keep.FPoint, TPoint());
  // Without an element the service leaves the object the pointer already holds.
  EXPECT_TRUE(keep.FChild);
  EXPECT_TRUE(keep.FNumbers.empty());  // an existing element without children empties it

  // Arrays read by position, whatever the item names; sets from "1"/"0".
  pugi::xml_document items;
  XqvXmlLoad(items, QStringLiteral("<s><Numbers><a>7</a><b>8</b></Numbers>"
                                   "<Sizes><tsSmall>0</tsSmall><TSMEDIUM>1</TSMEDIUM><tsLarge>1</tsLarge></Sizes></s>"));
  TSample r3;
  svc.DeserializeObject(&r3, items.document_element());
  EXPECT_EQ(r3.FNumbers, (std::vector<int>{7, 8}));
  // tsSmall is present with 0 and stays out. TSMEDIUM is matched without regard to case and goes
  // in with 1.
  EXPECT_EQ(r3.FSizes, (TXqvSet<TSize>{tsMedium, tsLarge}));
}

TEST_F(TXmlServiceTest, ReadErrorsNameTheValue) {
  // The numbers lie outside the range of their type: -129 is one below the signed byte, and 1e39
  // exceeds a float's maximum of about 3.4e38. Pair has two places, so its third item, index 2, is
  // refused instead of dropped.
  struct {
    const char* xml;
    const char* message;
  } cases[] = {
      {"<s><U8>300</U8></s>", "The value [300] is outside the range for the type: \"unsigned 8-bit value\""},
      {"<s><S8>-129</S8></s>", "The value [-129] is outside the range for the type: \"signed 8-bit value\""},
      {"<s><U32>-1</U32></s>", "The value [-1] is outside the range for the type: \"unsigned 32-bit value\""},
      {"<s><Single>1e39</Single></s>", "The value [1e39] is outside the range for the type: \"Single\""},
      {"<s><Ratio>1e400</Ratio></s>", "The value [1e400] is outside the range for the type: \"Double\""},
      {"<s><Size>tsHuge</Size></s>", "Invalid Enum Value: \"tsHuge\""},
      {"<s><Sizes><tsTiny>1</tsTiny></Sizes></s>", "Invalid Enum Value: \"tsTiny\""},
      {"<s><Pair><a>1</a><b>2</b><c>3</c></Pair></s>", "Array element 2 is out of range (0..1)"},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    XqvXmlLoad(doc, QString::fromLatin1(c.xml));
    TSample s;
    log->Lines.clear();
    try {
      svc.DeserializeObject(&s, doc.document_element());
      ADD_FAILURE() << c.xml;
    } catch (const Exception& e) {
      // The message must quote the text as it stood in the XML, such as 1e39, not a converted
      // number.
      EXPECT_EQ(e.Message(), QLatin1String(c.message));
    }
    // The error is logged where the members are read and then passed on to the caller.
    EXPECT_TRUE(log->Contains(QStringLiteral("TXqvServiceXml.DeserializeObject._DoReadMembers()"))) << c.xml;
  }
  pugi::xml_document procDoc;
  XqvXmlLoad(procDoc, QStringLiteral("<s><Proc>x</Proc></s>"));
  TWithProc withProc;
  try {
    // The element Proc exists and the property can be set, but no procedure can be made from a
    // text, so reading stops with an exception.
    svc.DeserializeObject(&withProc, procDoc.document_element());
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("This property type is not supported yet (21)"));
  }

  // Malformed numbers read as 0; enumerator names ignore case.
  pugi::xml_document doc;
  XqvXmlLoad(doc, QStringLiteral("<s><U8>abc</U8><Ratio>1,5</Ratio><Size>TSMEDIUM</Size><Date>13/45/2020</Date></s>"));
  TSample s;
  // Set to 9 first, so the 0 expected below shows that the malformed text overwrites the old
  // value.
  s.FU8 = 9;
  svc.DeserializeObject(&s, doc.document_element());
  // A malformed number gives 0, while a well-formed one outside the range, like 300 above, is an
  // error.
  EXPECT_EQ(s.FU8, 0);
  // The comma is no decimal sign, and the text is refused as a whole: it does not become 1.
  EXPECT_EQ(s.FRatio, 0);
  EXPECT_EQ(s.FSize, tsMedium);
  // Month 13 and day 45 do not exist. The result is this fixed date, not an invalid QDate and not
  // an exception.
  EXPECT_EQ(s.FDate, QDate(1899, 12, 30));
  EXPECT_THROW(svc.DeserializeObject(nullptr, doc.document_element()), EArgumentException);
}

TEST(XmlLoading, HostileAndMalformedInputGivesClearErrors) {
  // Well formed, so the limit on the nesting is the only reason to refuse it.
  const QByteArray deep = QByteArray("<a>").repeated(10000) + QByteArray("</a>").repeated(10000);
  // Each entity repeats the one before ten times: expanding lol3 would give 100 copies of lol, or
  // 300 characters. The loader refuses the declaration itself, so no expansion takes place.
  const QByteArray laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]><lolz>&lol3;</lolz>";
  // The entity names a local file. It is refused for the same reason, so the file's content never
  // gets into the document.
  const QByteArray external =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
  struct {
    QByteArray xml;
    const char* contains;
  } cases[] = {
      {"<a><b></a>", "Malformed XML"},
      {"<a>", "Malformed XML"},
      {"", "Malformed XML"},
      {"not xml at all", "Malformed XML"},
      {laughs, "document type declaration"},
      {external, "document type declaration"},
      {deep, "nesting deeper than 256"},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    try {
      XqvXmlLoad(doc, c.xml);
      // Prints only the first 40 bytes, because the deeply nested input is 70000 bytes long.
      ADD_FAILURE() << c.xml.left(40).constData();
    } catch (const EXqvXmlException& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.contains))) << e.Message().toStdString();
    }
    // After an error the document must have no root, so a caller cannot go on with a half-read
    // tree.
    EXPECT_FALSE(doc.document_element());
  }
  // Within the limit is fine; an undeclared entity stays text, never expanded.
  pugi::xml_document ok;
  // 200 levels stay below the limit of 256 named in the error message.
  XqvXmlLoad(ok, QByteArray("<a>").repeated(200) + QByteArray("</a>").repeated(200));
  EXPECT_TRUE(ok.document_element());
  // Loading into the same document replaces the previous tree. The entity amp and the character
  // number 65, the letter A, are still resolved.
  XqvXmlLoad(ok, QStringLiteral("<r>&amp;&#65;&undeclared;</r>"));
  EXPECT_EQ(XqvXmlText(ok.document_element()), QStringLiteral("&A&undeclared;"));
}

TEST(XmlLoading, SavingRefusesWhatCannotBeReadBack) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("root");
  // XML 1.0 allows neither U+0001 nor U+FFFE, so both are dropped when the text is set. The last
  // character is a surrogate pair in UTF-16 and must survive, so the filter cannot simply refuse
  // single surrogate units.
  XqvXmlSetText(XqvXmlAppendElement(root, QStringLiteral("ok")), QString::fromUtf16(u"a\u0001b\uFFFEc\U0001F600"));
  EXPECT_EQ(XqvXmlText(root.child("ok")), QString::fromUtf16(u"abc\U0001F600"));
  // A name may not start with a digit, yet appending accepts it. The check comes with the save,
  // where one bad name makes the whole document fail.
  XqvXmlAppendElement(root, QStringLiteral("1bad"));
  EXPECT_THROW(XqvXmlSaveToString(doc), EXqvXmlException);
  EXPECT_FALSE(XqvXmlIsValidName(QStringLiteral("a b")));
  // An underscore may start a name; dots, hyphens and digits may only follow. A blank, as in the
  // line above, is not allowed.
  EXPECT_TRUE(XqvXmlIsValidName(QStringLiteral("_a.b-c1")));
}
