// Models loaded from and applied to client tables filled from rows (no
// server; payloads stay pending): the item row and its meta rows, the kinds'
// payload keys, the settings stored as source content and their older meta
// forms, and the tables' cursors left as they were.
#include "../libraryitems/LibraryItemsFixture.h"
#include "ModelsFixture.h"

using namespace libtest;
using namespace modeltest;

namespace {

// Adds to the row fixture the registered model kinds and two helpers that go straight to the meta
// table. A test can thus store rows without a model and compare what a model wrote as plain text.
class ModelRows : public RowsFixture {
 protected:
  void SetUp() override {
    RowsFixture::SetUp();
    RegisterModels();
  }
  // Writes the row into the table and not through a model's SetMeta, which ignores an empty key.
  // That is how a test gets a row without a key for the load to skip.
  void Meta(const QString& anId, const char* aKey, const QVariant& aValue) {
    Add({{"idlibraryitem", anId}, {"key", QString::fromLatin1(aKey)}, {"value", aValue}}, "libraryitemsmeta");
  }
  // "key=value" of the item's meta rows, sorted.
  QStringList MetaRows(const QString& anId) {
    // First and Next run on a clone and not on the shared table, since the models are expected to
    // leave that table's cursor alone and the check should not move it either.
    auto c = T("libraryitemsmeta").Clone();
    QStringList r;
    for (c->First(); !c->Eof(); c->Next())
      if (c->AsString(QStringLiteral("idlibraryitem")) == anId)
        r << c->AsString(QStringLiteral("key")) + QLatin1Char('=') + c->AsString(QStringLiteral("value"));
    // Makes the result independent of the order in which rows were added, so the expected lists
    // have to be written in sorted order too.
    r.sort();
    return r;
  }
  // The function ApplyToDbLibraryItem calls to turn the model's parent id into the one to store;
  // this one hands the id back unchanged.
  static TXqvCliModelGetParentFunc Same() {
    return [](const QString& p) { return p; };
  }
};

}  // namespace

TEST_F(ModelRows, LoadsTheRowAndEveryMetaRowAndLeavesTheTablesAsTheyWere) {
  const QString folder = Item(QStringLiteral("Media"), xlkFolder);
  const QString id = Item(QStringLiteral("Logo"), xlkPicture, folder);
  XqvLibraryItems->SetItemExtension(id, QStringLiteral("png"));
  XqvLibraryItems->SetItemSource(id, xlsFile);
  XqvLibraryItems->SetItemUrlFile(id, QStringLiteral("img/logo.png"));
  XqvLibraryItems->SetItemUrlLink(id, QStringLiteral("https://example.org/logo.png"));
  Meta(id, "note", QStringLiteral("first"));
  // HasMeta(QString()) below must stay false: a row without a key is skipped and does not end up
  // as an entry with an empty key.
  Meta(id, "", QStringLiteral("a row without key"));
  // A null value still counts as an entry, so the key must be reported as present after the load.
  Meta(id, "blank", QVariant());
  Meta(id, "defaultwidth", QStringLiteral("64"));
  // Belongs to the folder. It shows that the load takes the meta rows by item id and not the whole
  // table.
  Meta(folder, "other", QStringLiteral("not this item's"));

  // The API tables' cursors and filters stay where they are.
  TXqvMemDataTable& meta = T("libraryitemsmeta");
  // Puts the two shared cursors at opposite ends, meta on its last row and the items on their
  // first, and keeps both row ids. A load that walked or searched these tables directly would
  // leave a different row current.
  meta.Last();
  const qint64 row = meta.CurrentRowId();
  T().First();
  const qint64 itemRow = T().CurrentRowId();

  const auto p = New<IXqvCliModelLibItemPicture>("picture");
  p->LoadFromDbLibraryItem(id);
  EXPECT_EQ(p->GetId(), id);
  EXPECT_EQ(p->GetParentId(), folder);
  EXPECT_EQ(p->GetCaption(), QStringLiteral("Logo"));
  EXPECT_EQ(p->GetExtension(), QStringLiteral("png"));
  EXPECT_EQ(p->GetSource(), xlsFile);
  EXPECT_EQ(p->GetUrlFile(), QStringLiteral("img/logo.png"));
  EXPECT_EQ(p->GetUrlLink(), QStringLiteral("https://example.org/logo.png"));
  EXPECT_EQ(p->GetProjectId(), QStringLiteral("P"));
  EXPECT_EQ(p->GetMeta(QStringLiteral("note")), QStringLiteral("first"));
  EXPECT_TRUE(p->HasMeta(QStringLiteral("blank")));
  EXPECT_EQ(p->GetMeta(QStringLiteral("defaultwidth")), QStringLiteral("64"));  // payload keys load too
  EXPECT_EQ(p->GetDefaultWidth(), 64);
  EXPECT_FALSE(p->HasMeta(QStringLiteral("other")));
  EXPECT_FALSE(p->HasMeta(QString()));
  EXPECT_TRUE(meta.Filter().isEmpty());
  EXPECT_FALSE(meta.Filtered());
  EXPECT_EQ(meta.CurrentRowId(), row);
  EXPECT_EQ(T().CurrentRowId(), itemRow);

  // An id without a row leaves a reset model.
  p->LoadFromDbLibraryItem(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  // The model still held the Logo item from the first load. Its id, its note and the width of 64
  // must be gone, so a missing row clears old data and does not merely skip the load.
  EXPECT_TRUE(p->GetId().isEmpty());
  EXPECT_FALSE(p->HasMeta(QStringLiteral("note")));
  EXPECT_EQ(p->GetDefaultWidth(), 0);
}

TEST_F(ModelRows, AppliesToAnExistingRowOnly) {
  const QString folder = Item(QStringLiteral("Media"), xlkFolder);
  // Occupies the caption "Logo", so that applying a model with the same caption has to find
  // another one.
  Item(QStringLiteral("Logo"), xlkPicture);
  const auto m = New("document");
  m->SetCaption(QStringLiteral("Logo"));
  m->SetParentId(QStringLiteral("old parent"));
  m->SetExtension(QStringLiteral(".PDF"));
  m->SetSource(xlsUrl);
  m->SetUrlLink(QStringLiteral("https://example.org/guide.pdf"));
  m->SetMeta(QStringLiteral("note"), QStringLiteral("n"));
  // Counted before the apply to an unknown id. A higher count afterwards would mean meta rows that
  // belong to no item.
  const int before = T("libraryitemsmeta").RecordCount();
  m->ApplyToDbLibraryItem(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), Same());
  EXPECT_EQ(T("libraryitemsmeta").RecordCount(), before);

  // Created as a folder on purpose: the kind read back below is document, which shows that
  // applying also changes the kind of the row.
  const QString id = Item(QStringLiteral("New"), xlkFolder);
  m->ApplyToDbLibraryItem(id, [&](const QString& aParent) {
    EXPECT_EQ(aParent, QStringLiteral("old parent"));
    return folder;
  });
  // The second "Logo" gets a number in the row only. The model keeps its own caption, so it can be
  // applied again without numbers piling up.
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(id), QStringLiteral("Logo 1"));
  EXPECT_EQ(m->GetCaption(), QStringLiteral("Logo"));
  EXPECT_EQ(XqvLibraryItems->GetItemParent(id), folder);
  EXPECT_EQ(XqvLibraryItems->GetItemKind(id), xlkDocument);
  EXPECT_EQ(XqvLibraryItems->GetItemSource(id), xlsUrl);
  EXPECT_EQ(XqvLibraryItems->GetItemExtension(id), QStringLiteral("pdf"));  // the client rules' form
  EXPECT_EQ(XqvLibraryItems->GetItemUrlLink(id), QStringLiteral("https://example.org/guide.pdf"));
  EXPECT_EQ(MetaRows(id), QStringList{QStringLiteral("note=n")});

  // A parent that is no item of the library, or the item itself, would take
  // the item out of the tree: it keeps its parent.
  for (const QString& parent : {QStringLiteral("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"), id, QString()}) {
    m->ApplyToDbLibraryItem(id, [&](const QString&) { return parent; });
    EXPECT_EQ(XqvLibraryItems->GetItemParent(id), folder) << qPrintable(parent);
  }
  // A null function is accepted as well. The model's own parent id, "old parent", names no item,
  // so the row has to stay under the folder.
  m->ApplyToDbLibraryItem(id, nullptr);
  EXPECT_EQ(XqvLibraryItems->GetItemParent(id), folder);
  // The caption stays unique against the other items only.
  EXPECT_EQ(XqvLibraryItems->GetItemCaption(id), QStringLiteral("Logo 1"));
}

TEST_F(ModelRows, PictureAndImageMapKeepTheirPayloadInMetaRows) {
  const QString id = Item(QStringLiteral("Map"), xlkImageMap);
  // 9 stands for no alignment and reads as paBottomToBaseLine. The later value of -1 tests the
  // other end of the range and gives 0, the number of the same alignment.
  Meta(id, "defaultalign", QStringLiteral("9"));
  Meta(id, "defaultwidth", QStringLiteral("12"));
  Meta(id, "defaultpadding", QStringLiteral("x"));
  Meta(id, "imagemap", QStringLiteral("rect 0 0 5 5"));
  Meta(id, "note", QStringLiteral("n"));
  const auto map = New<IXqvCliModelLibItemImageMap>("image_map");
  map->LoadFromDbLibraryItem(id);
  EXPECT_EQ(map->GetDefaultAlignment(), paBottomToBaseLine);
  EXPECT_EQ(map->GetDefaultPadding(), 1);
  EXPECT_EQ(map->GetRegions(), QStringLiteral("rect 0 0 5 5"));
  const QString xml = map->SaveToXml(xsmItemWrapper);
  // Of the five rows only "note" may appear under meta. The other four are payload keys and are
  // written as attributes or children of the image_map element, so they would otherwise be stored
  // twice.
  EXPECT_TRUE(xml.contains(QStringLiteral("<meta><m k=\"note\">n</m></meta>"))) << qPrintable(xml);
  EXPECT_TRUE(xml.contains(QStringLiteral("<regions>rect 0 0 5 5</regions>"))) << qPrintable(xml);

  T("libraryitemsmeta").First();
  XqvLibraryItemsMeta->SetItemMetaStringValue(id, QStringLiteral("defaultalign"), QStringLiteral("-1"));
  map->LoadFromDbLibraryItem(id);
  EXPECT_EQ(map->GetDefaultAlignmentAsInteger(), 0);

  // Applying updates the rows of the keys and adds the missing ones; the
  // item's own "note" is not doubled.
  map->SetDefaultWidth(99);
  map->SetDefaultAlignment(paRightSide);
  map->ApplyToDbLibraryItem(id, Same());
  // Ten rows: the five from the start, with the unreadable padding "x" replaced by the 1 it was
  // read as, plus five added for payload values that had no row. paRightSide is stored as its
  // number, 6.
  EXPECT_EQ(MetaRows(id),
            (QStringList{QStringLiteral("defaultalign=6"), QStringLiteral("defaultalttext="),
                         QStringLiteral("defaultclassnames="), QStringLiteral("defaultheight=0"),
                         QStringLiteral("defaultmarginleftright=0"), QStringLiteral("defaultmargintopbottom=0"),
                         QStringLiteral("defaultpadding=1"), QStringLiteral("defaultwidth=99"),
                         QStringLiteral("imagemap=rect 0 0 5 5"), QStringLiteral("note=n")}));
}

TEST_F(ModelRows, CounterVariableAndMovieStorage) {
  const QString counter = Item(QStringLiteral("Figure"), xlkCounter);
  // A counter is split over two places: the format with caption is the item's content, the one
  // without caption is the meta row "fmtempty".
  XqvLibraryItems->SetItemContentFromText(counter, QStringLiteral("Figure {n}: {caption}"));
  const auto c = New<TXqvCliModelLibItemCounter>("counter");
  c->LoadFromDbLibraryItem(counter);
  EXPECT_EQ(c->GetFormatWithCaption(), QStringLiteral("Figure {n}: {caption}"));
  EXPECT_TRUE(c->GetFormatWithoutCaption().isEmpty());
  const QString counterCopy = Item(QStringLiteral("Copy"), xlkFolder);
  c->ApplyToDbLibraryItem(counterCopy, Same());
  // The row is written even though the format is empty.
  EXPECT_EQ(MetaRows(counterCopy), QStringList{QStringLiteral("fmtempty=")});
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(counterCopy), QStringLiteral("Figure {n}: {caption}"));
  EXPECT_EQ(XqvLibraryItems->GetItemKind(counterCopy), xlkCounter);

  const QString variable = Item(QStringLiteral("Version"), xlkVariable);
  XqvLibraryItems->SetItemContentFromText(variable, QStringLiteral("10.2"));
  const auto v = New<IXqvCliModelLibItemVariable>("variable");
  v->LoadFromDbLibraryItem(variable);
  EXPECT_EQ(v->GetValue(), QStringLiteral("10.2"));

  const QString movie = Item(QStringLiteral("Intro"), xlkMovie);
  // Only the height has a row, so the width comes from the default of 320. Applying then updates
  // the height row and adds one for the width.
  Meta(movie, "height", QStringLiteral("480"));
  const auto mv = New<TXqvCliModelLibItemMovie>("movie");
  mv->LoadFromDbLibraryItem(movie);
  EXPECT_EQ(mv->GetHeight(), 480);
  EXPECT_EQ(mv->GetWidth(), 320);
  mv->SetHeight(360);
  mv->ApplyToDbLibraryItem(movie, Same());
  EXPECT_EQ(MetaRows(movie), (QStringList{QStringLiteral("height=360"), QStringLiteral("width=320")}));
}

TEST_F(ModelRows, BarCodeAndEquationSettingsAreTheSourceContent) {
  // Older items: settings in meta rows, no source content.
  const QString barcode = Item(QStringLiteral("Code"), xlkBarCode);
  Meta(barcode, "barcode", QStringLiteral("symbology=CodeEAN13|text=590123412345|showtext=true"));
  const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
  b->LoadFromDbLibraryItem(barcode);
  EXPECT_EQ(b->GetSymbology(), bcsEan13);
  EXPECT_EQ(b->GetText(), QStringLiteral("590123412345"));
  EXPECT_TRUE(b->GetShowText());
  // Differs from the default of 2, so the second model can only show 3 if it read the source
  // content and not the old meta row, which has no module size.
  b->SetModuleSize(3);
  b->ApplyToDbLibraryItem(barcode, Same());
  EXPECT_EQ(XqvLibraryItems->GetItemSourceContentAsText(barcode), b->SaveToXml());
  // The source content wins over the old meta row, which stays as it was.
  const auto again = New<IXqvCliModelLibItemBarcode>("barcode");
  again->LoadFromDbLibraryItem(barcode);
  EXPECT_EQ(again->GetModuleSize(), 3);
  EXPECT_EQ(MetaRows(barcode).size(), 1);

  const QString plain = Item(QStringLiteral("Plain"), xlkBarCode);
  // The model still holds the settings of the first bar code. An item without any settings must
  // bring it back to the state of a new model.
  again->LoadFromDbLibraryItem(plain);
  EXPECT_EQ(again->SaveToXml(), New("barcode")->SaveToXml());

  const QString equation = Item(QStringLiteral("Energy"), xlkEquation);
  // The text carries an XML declaration and a trailing line break, and both have to be accepted.
  Meta(equation, "equation",
       QStringLiteral("<?xml version=\"1.0\"?><equation font_size=\"30\"><latex_expression>a^2+b^2</latex_expression>"
                      "</equation>\r\n"));
  const auto e = New<IXqvCliModelLibItemEquation>("equation");
  e->LoadFromDbLibraryItem(equation);
  EXPECT_EQ(e->GetFontSize(), 30);
  EXPECT_EQ(e->GetLatexExpression(), QStringLiteral("a^2+b^2"));
  const QString copy = Item(QStringLiteral("Copy"), xlkFolder);
  e->ApplyToDbLibraryItem(copy, Same());
  EXPECT_EQ(XqvLibraryItems->GetItemSourceContentAsText(copy), e->SaveToXml());
  EXPECT_TRUE(MetaRows(copy).isEmpty());  // "equation" is a payload key
  // Settings in a wrapper element are found as its child.
  XqvLibraryItems->SetItemSourceContentFromText(
      copy, QStringLiteral("<settings><equation letter_shape_style='french'/></settings>"));
  e->LoadFromDbLibraryItem(copy);
  EXPECT_EQ(e->GetLetterShapeStyle(), lssFrench);
  // Settings that do not parse give the defaults.
  XqvLibraryItems->SetItemSourceContentFromText(copy, QStringLiteral("<equation font_size="));
  e->LoadFromDbLibraryItem(copy);
  EXPECT_EQ(e->GetFontSize(), 20);
  // Only the payload falls back when the settings are broken; the row itself is still loaded. The
  // caption has its number because "Energy" was taken by the original item when the copy was
  // applied.
  EXPECT_EQ(e->GetCaption(), QStringLiteral("Energy 1"));
}
