// The program's item classes in the native stream: style numbers, stored
// properties and their order, byte-exact round trips in the main document
// and in table cells, the raw code item's older class name.
#include <gtest/gtest.h>

#include <typeinfo>

#include "EditorTestSupport.h"
#include "Xqv.Cli.RVItem.Barcode.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.RVItem.Equation.h"
#include "Xqv.Cli.RVItem.Graphic.h"
#include "Xqv.Cli.RVItem.ImageMap.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.RVItem.Numbers.h"
#include "Xqv.Cli.RVItem.References.h"
#include "Xqv.RichText.ItemFactory.h"

using namespace editortest;

namespace {

// One id shared by the library items and, as the item name, by the library pictures. The tests
// only compare it, so nothing depends on its value.
const QString kLibId = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Makes a library item of whichever class is asked for, linked to kLibId. The class needs a
// constructor from a style number and a text.
template <class T>
std::unique_ptr<T> LibItem(const QString& aText) {
  auto item = std::make_unique<T>(0, aText);
  item->SetLibItemId(kLibId);
  return item;
}

// Makes a picture item that holds no image data, with the id, class names and tag filled in. The
// library id is not set here: AddEveryItem gives it to Append as the item's name, so this function
// serves library pictures and plain ones alike.
template <class T>
std::unique_ptr<T> LibPicture() {
  auto item = std::make_unique<T>(QByteArray(), QStringLiteral("png"), TRVVAlign::rvvaMiddle);
  item->XqvId = QStringLiteral("pic-id");
  item->XqvHtmlClassNames = QStringLiteral("wide framed");
  item->Tag = QStringLiteral("topiclink,ABC,,");
  return item;
}

// One item of every registered class, every stored property set, and a
// plain picture of the program's class.
void AddEveryItem(TCustomRVData& d) {
  // The first of 21 items, at index 0. The round-trip test fetches items by position (11 the
  // condition, 12 the contents number, 14 the reference, 18 the counter, 20 the plain picture), so
  // a new item belongs at the end, or those numbers have to change too.
  d.AddNL(QStringLiteral("Start"), 0, 0);
  Append(d, LibItem<TXqvRVItemLibVariable>(QStringLiteral("Company")));
  Append(d, LibItem<TXqvRVItemLibMovie>(QStringLiteral("Intro movie")));
  Append(d, LibItem<TXqvRVItemLibDocument>(QStringLiteral("Licence")));
  Append(d, LibItem<TXqvRVItemLibDynamicContent>(QStringLiteral("Latest news")));
  Append(d, LibItem<TXqvRVItemLibRawCode>(QStringLiteral("Banner code")));
  Append(d, LibItem<TXqvRVItemLibSnippet>(QStringLiteral("Warning box")));
  Append(d, std::make_unique<TXqvRVItemInvisible>(0, QStringLiteral("empty heading")));
  Append(d, std::make_unique<TXqvRVItemInvisibleMarkdownTopicSeparator>(0, QStringLiteral("T1")));
  Append(d, std::make_unique<TXqvRVItemInvisibleTopicBeginner>(0, QStringLiteral("T1")));
  Append(d, std::make_unique<TXqvRVItemInvisibleTopicSeparator>(0, QStringLiteral("T1")));
  auto cond = std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("if"));
  // Given in small letters on purpose, as is the "if" above: after loading, the test expects
  // "WEB,PDF" and "IF".
  cond->SetCondition(QStringLiteral("web,pdf"));
  Append(d, std::move(cond));
  auto toc = std::make_unique<TXqvRVTocNumberItem>(0, QStringLiteral("XXXXX"));
  toc->TopicId = QStringLiteral("T1");
  toc->TopicHelpId = QStringLiteral("setup");
  // Differs from the item's text, the XXXXX placeholder, so that the test can tell after loading
  // that the two were stored separately.
  toc->PageNumber = QStringLiteral("12");
  toc->Tag = QStringLiteral("P#T1");
  Append(d, std::move(toc));
  Append(d, std::make_unique<TXqvRVPageNumberItem>(0, QString()));
  auto ref = std::make_unique<TXqvRVTopicReferenceItem>(0, QString());
  ref->FormatText_Html = QStringLiteral("see %topic_title%");
  ref->FormatText_Report = QStringLiteral("see %topic_title% on page %topic_page_nb%");
  ref->SetReferencedTopicId(QStringLiteral("T2"));
  Append(d, std::move(ref));
  Append(d, std::make_unique<TXqvRVTotalPagesNumberItem>(0, QString()));
  Append(d, LibPicture<TXqvRVItemImageMap>(), kLibId);
  Append(d, LibPicture<TXqvRVItemBarCode>(), kLibId);
  auto counter = LibItem<TXqvRVItemLibCounter>(QStringLiteral("Figure"));
  counter->SetCaption(QStringLiteral("The main window"));
  counter->GeneratedCountValue = 3;
  counter->IdCustom = QStringLiteral("fig-main");
  // A property of a later version: kept and written again.
  counter->SetExtraCustomProperty(QStringLiteral("xqv_future"), QStringLiteral("kept"));
  Append(d, std::move(counter));
  Append(d, LibPicture<TXqvRVItemEquation>(), kLibId);
  Append(d, LibPicture<TXqvRVGraphicItemInfo>(), QStringLiteral("https://example.com/logo.png"));
}

// Returns the stored properties as pairs of name and value, in the order in which the item lists
// them. A comparison of two results thus covers the order too.
TRVCustomProperties PropsOf(const TCustomRVItemInfo& aItem) {
  TRVCustomProperties props;
  aItem.GetExtraCustomProperties(props);
  return props;
}

// The names alone, for the tests that check the order and not the values.
QStringList NamesOf(const TCustomRVItemInfo& aItem) {
  QStringList names;
  for (const auto& p : PropsOf(aItem)) names << p.first;
  return names;
}

}  // namespace

// Saves, loads and saves again, and expects the same bytes. That alone would not show a property
// lost in the first save, as it would be missing from both, so the loaded items are also compared
// with the originals in memory.
TEST(EditorItemsStream, EveryClassRoundTripsByteForByteInTheDocumentAndInACell) {
  RegisterItems();
  TRVDocumentData doc;
  AddEveryItem(doc);
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  // Emptied first, so that the cell holds the same items at the same indexes as the document does.
  table->Cell(0, 0)->Clear();
  AddEveryItem(*table->Cell(0, 0));
  table->ParaNo = 0;
  doc.AddItem(QString(), std::move(table));
  // Called once the table is in the document and its cell is filled, before anything is saved.
  doc.BindNested();

  const QByteArray first = Save(doc);
  TRVDocumentData back;
  QString error;
  ASSERT_TRUE(RVLoadFromBytes(back, first, &error)) << error.toStdString();
  EXPECT_EQ(Save(back), first);

  // Every item came back as its own class with its properties.
  auto* cell = static_cast<TRVTableItemInfo*>(back.GetItem(back.ItemCount() - 1))->Cell(0, 0);
  // The same comparison for the main document and for the cell, both seen through their common
  // base class.
  for (TCustomRVData* d : {static_cast<TCustomRVData*>(&back), static_cast<TCustomRVData*>(cell)}) {
    // Finds the counterpart of the container being checked. The table is the last item of the
    // original too, which is why it can be fetched by ItemCount() - 1.
    TCustomRVData& original = d == &back ? static_cast<TCustomRVData&>(doc)
                                         : *static_cast<TRVTableItemInfo*>(doc.GetItem(doc.ItemCount() - 1))->Cell(0, 0);
    // Has to stop the test on a difference, as the loop reads both containers with the same index.
    ASSERT_EQ(d->ItemCount(), original.ItemCount());
    for (int i = 0; i < original.ItemCount(); ++i) {
      // typeid looks at the object behind the reference, so an item that came back as its parent
      // class is caught here even if its style number is right.
      EXPECT_EQ(typeid(*d->GetItem(i)), typeid(*original.GetItem(i))) << i;
      EXPECT_EQ(d->GetItemStyle(i), original.GetItemStyle(i)) << i;
      EXPECT_EQ(PropsOf(*d->GetItem(i)), PropsOf(*original.GetItem(i))) << i;
    }
  }
  auto* counter = dynamic_cast<TXqvRVItemLibCounter*>(back.GetItem(18));
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->Caption(), QStringLiteral("The main window"));
  EXPECT_EQ(counter->GeneratedCountValue, 3);
  EXPECT_EQ(counter->GetId(), QStringLiteral("fig-main"));
  // The internal id is not set anywhere in this test, so there is no fixed text to expect; it has
  // to equal the one of the counter that was saved.
  EXPECT_EQ(counter->IdInternal(), static_cast<TXqvRVItemLibCounter*>(doc.GetItem(18))->IdInternal());
  auto* ref = dynamic_cast<TXqvRVTopicReferenceItem*>(back.GetItem(14));
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->ReferencedTopicId(), QStringLiteral("T2"));
  EXPECT_EQ(ref->FormatText_Report, QStringLiteral("see %topic_title% on page %topic_page_nb%"));
  auto* toc = dynamic_cast<TXqvRVTocNumberItem*>(back.GetItem(12));
  ASSERT_NE(toc, nullptr);
  EXPECT_EQ(toc->PageNumber, QStringLiteral("12"));
  EXPECT_EQ(toc->Text, QStringLiteral("XXXXX"));
  auto* pic = dynamic_cast<TXqvRVGraphicItemInfo*>(back.GetItem(20));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->StyleNo, rvsPicture);
  EXPECT_EQ(pic->XqvId, QStringLiteral("pic-id"));
  auto* cond = dynamic_cast<TXqvRVItemConditional*>(back.GetItem(11));
  ASSERT_NE(cond, nullptr);
  EXPECT_EQ(cond->Operation(), QStringLiteral("IF"));
  EXPECT_EQ(cond->Condition(), QStringLiteral("WEB,PDF"));
}

// Pins down what ties a stored item to its class: the number, the class name, and the names and
// order of its properties. A change to one of them alters what is written and how existing
// documents are read.
TEST(EditorItemsStream, ClassesPropertiesAndTheirOrder) {
  RegisterItems();
  struct TRow {
    int StyleNo;
    const char* ClassName;
  };
  // Numbers and names belong together as pairs. A new class needs a number that is not in this
  // table yet.
  const TRow rows[] = {{-210, "TXqvRVItemLibVariable"}, {-120, "TXqvRVItemLibMovie"},
                       {-90, "TXqvRVItemLibDocument"}, {-630, "TXqvRVItemLibDynamicContent"},
                       {-50, "TXqvRVItemLibRawCode"}, {-230, "TXqvRVItemLibSnippet"},
                       {-270, "TXqvRVItemInvisible"}, {-295, "TXqvRVItemInvisibleMarkdownTopicSeparator"},
                       {-280, "TXqvRVItemInvisibleTopicBeginner"}, {-290, "TXqvRVItemInvisibleTopicSeparator"},
                       {-170, "TXqvRVItemConditional"}, {-310, "TXqvRVTocNumberItem"},
                       {-330, "TXqvRVPageNumberItem"}, {-670, "TXqvRVTopicReferenceItem"},
                       {-350, "TXqvRVTotalPagesNumberItem"}, {-390, "TXqvRVItemImageMap"},
                       {-510, "TXqvRVItemBarCode"}, {-550, "TXqvRVItemLibCounter"},
                       {-590, "TXqvRVItemEquation"}};
  for (const TRow& row : rows) {
    // Checks the pair in both directions: from the number to the name, and from the name to a new
    // object that carries the number.
    EXPECT_TRUE(TRVItemFactory::IsRegistered(row.StyleNo)) << row.ClassName;
    EXPECT_EQ(TRVItemFactory::ClassNameOf(row.StyleNo), QLatin1String(row.ClassName));
    TRVItemPtr item = TRVItemFactory::CreateByClassName(QLatin1String(row.ClassName));
    // Stops the test here, because the next line reads the object.
    ASSERT_NE(item, nullptr) << row.ClassName;
    EXPECT_EQ(item->StyleNo, row.StyleNo) << row.ClassName;
  }
  // The split marker keeps the label's number and is not registered.
  EXPECT_EQ(TXqvRVItemInvisibleHtmlSepar().StyleNo, rvsLabel);
  // The older class name of raw code finds the raw code class.
  TRVItemPtr old = TRVItemFactory::CreateByClassName(QStringLiteral("TXqvRVItemLibHtmlCode"));
  EXPECT_NE(dynamic_cast<TXqvRVItemLibRawCode*>(old.get()), nullptr);
  // Plain pictures are the program's.
  TRVItemPtr picture = TRVItemFactory::CreateForStream(rvsPicture, TRVItemPayload::Picture);
  EXPECT_NE(dynamic_cast<TXqvRVGraphicItemInfo*>(picture.get()), nullptr);

  // A counter's lines after its parents', in the table's order.
  TXqvRVItemLibCounter counter(0, QStringLiteral("Figure"));
  // The two names with xqv_li_ come from the parent class and stand first. Moving a name would
  // change the saved bytes even though no value differs.
  EXPECT_EQ(NamesOf(counter), (QStringList{"xqv_li_v", "xqv_li_id", "xqv_caption", "xqv_count", "xqv_id_cst",
                                           "xqv_id_int"}));
  EXPECT_EQ(NamesOf(TXqvRVTocNumberItem()), (QStringList{"xqvtopicid", "xqvtopichelpid", "xqvpagenb"}));
  EXPECT_EQ(NamesOf(TXqvRVTopicReferenceItem()), (QStringList{"xqv_ref_ftr", "xqv_ref_fth", "xqv_ref_reftopicid"}));
  for (const TCustomRVItemInfo* none :
       std::initializer_list<const TCustomRVItemInfo*>{new TXqvRVItemInvisible, new TXqvRVPageNumberItem,
                                                       new TXqvRVItemConditional, new TXqvRVItemBarCode}) {
    // These classes add no properties of their own when they are new, so the stream gets no extra
    // lines for them.
    EXPECT_TRUE(NamesOf(*none).isEmpty());
    // The list holds plain pointers that nothing else owns, so the loop has to delete them.
    delete none;
  }
  // Pictures write their two lines only when not empty.
  TXqvRVGraphicItemInfo plain;
  EXPECT_TRUE(NamesOf(plain).isEmpty());
  // Only the class names are set, and just that one line appears, so the two properties are left
  // out independently of each other.
  plain.XqvHtmlClassNames = QStringLiteral("wide");
  EXPECT_EQ(NamesOf(plain), QStringList{"XqvHtmlClassNames"});
  EXPECT_FALSE(plain.GetExtraStrPropertyReformat(XqvRVExtraStrPropId));
  EXPECT_TRUE(plain.SetExtraStrPropertyEx(XqvRVExtraStrPropId, QStringLiteral("x")));
  EXPECT_EQ(plain.XqvId, QStringLiteral("x"));
}

TEST(EditorItemsStream, UnsetLibraryIdAndBadIntegers) {
  RegisterItems();
  TRVDocumentData doc;
  doc.AddNL(QStringLiteral("a"), 0, 0);
  Append(doc, std::make_unique<TXqvRVItemLibVariable>(0, QStringLiteral("Name")));
  const TRVCustomProperties written = PropsOf(*doc.GetItem(1));
  // A library item without an id still writes both lines, with the id empty, unlike the pictures,
  // which leave out empty properties.
  EXPECT_EQ(written, (TRVCustomProperties{{"xqv_li_v", "-1"}, {"xqv_li_id", ""}}));
  TRVDocumentData back;
  ASSERT_TRUE(RVLoadFromBytes(back, Save(doc)));
  auto* variable = dynamic_cast<TXqvRVItemLibVariable*>(back.GetItem(1));
  ASSERT_NE(variable, nullptr);
  EXPECT_TRUE(variable->LibItemId().isEmpty());
  EXPECT_EQ(variable->ItemVersion(), 1);

  TXqvRVItemLibCounter counter;
  // Nothing at all, letters, digits with a letter after them, and a number too large for 32 bits,
  // whose limit is 2147483647. The call still returns true, because the name is known and only the
  // value is unusable.
  for (const char* bad : {"", "abc", "12x", "99999999999"}) {
    // Set again in each round, so the -1 has to come from this round's value and not from the one
    // before.
    counter.GeneratedCountValue = 5;
    EXPECT_TRUE(counter.SetExtraCustomProperty(QStringLiteral("xqv_count"), QLatin1String(bad)));
    EXPECT_EQ(counter.GeneratedCountValue, -1) << bad;
  }
  // Names are compared exactly: another letter case goes to the parent and
  // is kept as an unknown property.
  EXPECT_FALSE(counter.SetExtraCustomProperty(QStringLiteral("XQV_COUNT"), QStringLiteral("4")));
  // Still -1 and not 4: the value under the other spelling did not reach the counter.
  EXPECT_EQ(counter.GeneratedCountValue, -1);
  EXPECT_TRUE(NamesOf(counter).contains(QStringLiteral("XQV_COUNT")));
}

// Assign takes over different things in different classes, so each class is checked for what it
// copies and, where it matters, for what it leaves as it was. The objects are made directly,
// without the item factory.
TEST(EditorItemsStream, AssignCopiesWhatEachClassOwns) {
  TXqvRVTocNumberItem toc(1, QStringLiteral("XXXXX"));
  toc.TopicId = QStringLiteral("T1");
  toc.TopicHelpId = QStringLiteral("h1");
  toc.PageNumber = QStringLiteral("4");
  TXqvRVTocNumberItem tocCopy(0, QStringLiteral("other"));
  tocCopy.Assign(toc);
  EXPECT_EQ(tocCopy.TopicHelpId, QStringLiteral("h1"));
  EXPECT_EQ(tocCopy.PageNumber, QStringLiteral("4"));
  EXPECT_EQ(tocCopy.Text, QStringLiteral("other"));  // exactly the three fields

  TXqvRVItemLibCounter counter(0, QStringLiteral("Figure"));
  counter.SetLibItemId(kLibId);
  counter.SetCaption(QStringLiteral("Cap"));
  counter.GeneratedCountValue = 7;
  counter.IdCustom = QStringLiteral("c1");
  TXqvRVItemLibCounter counterCopy;
  counterCopy.Assign(counter);
  EXPECT_EQ(counterCopy.LibItemId(), kLibId);
  EXPECT_EQ(counterCopy.Caption(), QStringLiteral("Cap"));
  // A copied counter keeps the internal id, so it is the same counter as far as that id goes.
  EXPECT_EQ(counterCopy.IdInternal(), counter.IdInternal());
  EXPECT_EQ(counterCopy.GeneratedCountValue, -1);  // the number is not copied
  // Here the text is copied along, whereas the contents number above kept its own.
  EXPECT_EQ(counterCopy.Text, QStringLiteral("Figure"));

  TXqvRVTopicReferenceItem ref;
  ref.FormatText_Html = QStringLiteral("h");
  ref.SetReferencedTopicId(QStringLiteral("T9"));
  TXqvRVTopicReferenceItem refCopy;
  refCopy.Assign(ref);
  // The topic id can be reached only through its accessors, so it is checked apart from the public
  // format field.
  EXPECT_EQ(refCopy.ReferencedTopicId(), QStringLiteral("T9"));
  EXPECT_EQ(refCopy.FormatText_Html, QStringLiteral("h"));
}
