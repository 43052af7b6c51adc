// Every kind through a project of the real server library: an item's model,
// written as list XML, read back and applied to a new item gives, once saved,
// the same rows (judged with sqlite3); every XML file the models write passes
// xmllint and starts with a UTF-8 byte-order mark.
#include <QFile>

#include "../libraryitems/LibraryItemsFixture.h"
#include "ModelsFixture.h"

using namespace libtest;
using namespace modeltest;

namespace {

// Judges items by the rows the sqlite3 tool finds in the project file, not by what the library
// reports. The helpers therefore see an item only as it was last saved, so a test has to save the
// project before it calls them.
class ModelProject : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    RegisterModels();
  }
  // The caption and the item's own id are left out because a copy differs in both. The parent id
  // comes first, so the text starts with it and a '|', which the test relies on.
  QString Row(const QString& anId) {
    return Sql(File, QStringLiteral("select idparent, extension, urllink, urlfile, kind, source, idproject "
                                    "from libraryitems where idlibraryitems = '%1'")
                         .arg(anId));
  }
  // Sorting by key makes two items comparable whatever order their settings were written in.
  QString MetaRows(const QString& anId) {
    return Sql(File, QStringLiteral("select key, value from libraryitemsmeta where idlibraryitem = '%1' order by key")
                         .arg(anId));
  }
  // Hex keeps binary content intact in the tool's text output. An item without a content row gives
  // empty text, so two such items compare equal.
  QString Content(const QString& anId) {
    return Sql(File, QStringLiteral("select hex(content) from libraryitemscontent where idlibraryitems = '%1'").arg(anId));
  }
  // The source content written out with sqlite3.
  QString SourceFile(const QString& anId) {
    const QString out = dir.file(anId + QStringLiteral(".source.xml"));
    // Both values go into one arg call, so a percent sign in the path is not taken for the second
    // marker. The writefile function of the sqlite3 shell runs per row found: without a row no
    // file is written.
    Sql(File, QStringLiteral("select writefile('%1', content) from libraryitemssourcecontent where idlibraryitems = '%2'")
                  .arg(out, anId));
    return out;
  }
  static void ExpectXmlFile(const QString& aFile) {
    const auto lint = xqvtest::runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), aFile});
    EXPECT_EQ(lint.exitCode, 0) << qPrintable(aFile) << ": " << lint.err.constData();
  }
  static void ExpectByteOrderMark(const QString& aFile) {
    const auto head = xqvtest::runProcess(QStringLiteral("head"), {QStringLiteral("-c3"), aFile});
    // The three bytes go to xxd as its input, and its plain hex output ends in a newline, hence
    // the trim.
    const auto hex = xqvtest::runProcess(QStringLiteral("xxd"), {QStringLiteral("-p")}, head.out);
    EXPECT_EQ(hex.out.trimmed(), QByteArray("efbbbf")) << qPrintable(aFile);
  }
};

}  // namespace

TEST_F(ModelProject, EveryKindCopiedThroughTheListXmlGivesTheSameRows) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XQV_REQUIRE_TOOL(QStringLiteral("xmllint"));
  XQV_REQUIRE_TOOL(QStringLiteral("xxd"));
  const QString folder = Item(QStringLiteral("Sources"), xlkFolder);
  auto meta = [](const QString& anId, const char* aKey, const QString& aValue) {
    XqvLibraryItemsMeta->SetItemMetaStringValue(anId, QString::fromLatin1(aKey), aValue);
  };

  // The order matters: the position gives the caption letter, and the last checks pick copies 0, 3
  // and 8 as picture, variable and bar code.
  const int kinds[] = {xlkPicture, xlkMovie,    xlkDocument, xlkVariable, xlkHtmlCode, xlkSnippet,
                       xlkFolder,  xlkImageMap, xlkBarCode,  xlkCounter,  xlkEquation, xlkDynamicContent};
  QStringList sources;
  for (int kind : kinds) {
    // The size is read before the id is appended, so the picture becomes "Source A" and the
    // twelfth kind "Source L".
    const QString id = Item(QStringLiteral("Source ") + QChar(char16_t(u'A' + sources.size())), kind);
    ASSERT_TRUE(XqvLibraryItems->MoveItem(id, folder, xlamAddChild));
    XqvLibraryItems->SetItemExtension(id, QStringLiteral("ext"));
    XqvLibraryItems->SetItemSource(id, kind == xlkMovie ? xlsUrl : xlsStored);
    // The ampersand and quotes, like the angle brackets and line break in the note below, survive
    // only if the XML escapes them properly.
    XqvLibraryItems->SetItemUrlLink(id, QStringLiteral("https://example.org/%1?a=1&b=\"2\"").arg(kind));
    XqvLibraryItems->SetItemUrlFile(id, QStringLiteral("media/file %1.bin").arg(kind));
    meta(id, "note", QStringLiteral("Note <%1> & more\nsecond line").arg(kind));
    meta(id, "Shared", QStringLiteral("-1"));
    switch (kind) {
      case xlkImageMap:
        meta(id, "imagemap", QStringLiteral("rect,1,2,30,40,Topic"));
        // An image map takes all the picture settings in addition to its own areas.
        [[fallthrough]];
      case xlkPicture:
        meta(id, "defaultalign", QStringLiteral("4"));
        meta(id, "defaultalttext", QStringLiteral("Alt \"text\""));
        meta(id, "defaultclassnames", QStringLiteral("wide shadow"));
        meta(id, "defaultmarginleftright", QStringLiteral("3"));
        meta(id, "defaultmargintopbottom", QStringLiteral("4"));
        meta(id, "defaultpadding", QStringLiteral("2"));
        meta(id, "defaultheight", QStringLiteral("120"));
        meta(id, "defaultwidth", QStringLiteral("160"));
        break;
      case xlkMovie:
        meta(id, "height", QStringLiteral("480"));
        meta(id, "width", QStringLiteral("640"));
        break;
      case xlkCounter:
        XqvLibraryItems->SetItemContentFromText(id, QStringLiteral("Figure {n}: {caption}"));
        meta(id, "fmtempty", QStringLiteral("Figure {n}"));
        break;
      case xlkVariable:
        XqvLibraryItems->SetItemContentFromText(id, QStringLiteral("Scrivane 10 – «beta»"));
        break;
      case xlkBarCode: {
        // Bar codes and equations keep their settings as XML in the source content, so a model
        // serves here to produce that text.
        const auto b = New<IXqvCliModelLibItemBarcode>("barcode");
        b->SetSymbology(bcsCode128);
        b->SetText(QStringLiteral("ABC-123 <&>"));
        b->SetShowText(true);
        b->SetModuleColor(XqvRGB(0x12, 0x34, 0x56));
        b->SetRotation(bcrPlus90);
        b->SetWideNarrowRatio(2.5f);
        b->SetChecksum(false);
        XqvLibraryItems->SetItemSourceContentFromText(id, b->SaveToXml());
        break;
      }
      case xlkEquation: {
        const auto e = New<IXqvCliModelLibItemEquation>("equation");
        e->SetLatexExpression(QStringLiteral("\\frac{a}{b} < c & d"));
        e->SetFontSize(36);
        e->SetBackgroundColor(XqvRGB(0xFF, 0xEE, 0xDD));
        e->SetLetterShapeStyle(lssFrench);
        XqvLibraryItems->SetItemSourceContentFromText(id, e->SaveToXml());
        break;
      }
      default:
        break;
    }
    sources << id;
  }
  XqvProjects->SaveProject();

  // Copy: one model per item, the list XML, and each model's own files.
  TXqvCliModelLibraryItemList models;
  for (const QString& id : sources) {
    const TModel m = XqvCreateLibraryItemModelByKindDb(XqvLibraryItems->GetItemKind(id));
    ASSERT_TRUE(m);
    m->LoadFromDbLibraryItem(id);
    models << m;
    const QString item = dir.file(m->GetKind() + QStringLiteral(".item.xml"));
    const QString payload = dir.file(m->GetKind() + QStringLiteral(".xml"));
    // The wrapper form carries the whole item and is the one read back below; the default form
    // holds the payload alone.
    m->SaveToXmlFile(item, xsmItemWrapper);
    m->SaveToXmlFile(payload);
    for (const QString& f : {item, payload}) {
      ExpectXmlFile(f);
      ExpectByteOrderMark(f);
    }
    const TModel fromFile = XqvCreateLibraryItemModelByKind(m->GetKind());
    fromFile->LoadFromXmlFile(item);
    // Comparing the saved text of both models shows a value lost in reading without naming each
    // property.
    EXPECT_EQ(fromFile->SaveToXml(xsmItemWrapper), m->SaveToXml(xsmItemWrapper));
  }
  const QString xml = XqvSaveLibraryItemModelsToXml(&models);
  const QString listFile = dir.file(QStringLiteral("LibraryItems.xml"));
  xqvtest::writeFile(listFile, xml.toUtf8());
  ExpectXmlFile(listFile);
  // Payload keys travel in the payload elements only.
  const QRegularExpression metaKey(QStringLiteral("<m k=\"([^\"]*)\""));
  for (auto it = metaKey.globalMatch(xml); it.hasNext();) {
    const QString key = it.next().captured(1);
    EXPECT_TRUE(key == QLatin1String("note") || key == QLatin1String("Shared")) << qPrintable(key);
  }

  // Paste: each model read back and applied to a new item.
  TXqvCliModelLibraryItemList pasted;
  XqvLoadLibraryItemModelsFromXml(QString::fromUtf8(xqvtest::readFile(listFile)), &pasted);
  // Stops the test on a mismatch, since sources and copies are paired by index below.
  ASSERT_EQ(pasted.size(), models.size());
  QStringList copies;
  for (const TModel& m : pasted) {
    const QString id = XqvLibraryItems->CreateItem();
    // The parent id is mapped to itself, so each copy lands in the folder of its source and the
    // parent column can be compared directly.
    m->ApplyToDbLibraryItem(id, [](const QString& aParent) { return aParent; });
    copies << id;
  }
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();

  for (int i = 0; i < sources.size(); ++i) {
    const QString& from = sources[i];
    const QString& to = copies[i];
    SCOPED_TRACE(qPrintable(QStringLiteral("kind %1").arg(kinds[i])));
    EXPECT_EQ(Row(to), Row(from));
    // Two empty results would also be equal; this proves that the row exists and lies in the
    // folder.
    EXPECT_TRUE(Row(to).startsWith(folder + QLatin1Char('|')));
    // The copy of "Source A" is expected as "Source A 1", beside the source in the same folder.
    EXPECT_EQ(Sql(File, QStringLiteral("select caption from libraryitems where idlibraryitems = '%1'").arg(to)),
              QStringLiteral("Source %1 1").arg(QChar(char16_t(u'A' + i))));
    EXPECT_EQ(MetaRows(to), MetaRows(from));
    EXPECT_EQ(Content(to), Content(from));
    if (kinds[i] == xlkBarCode || kinds[i] == xlkEquation) {
      const QString a = SourceFile(from), b = SourceFile(to);
      ExpectXmlFile(b);
      EXPECT_EQ(xqvtest::readFile(b), xqvtest::readFile(a));
      // Guards the comparison above, which two empty files would pass.
      EXPECT_FALSE(xqvtest::readFile(b).isEmpty());
    }
  }
  // What the stored settings say, as the tables hold them.
  EXPECT_TRUE(MetaRows(copies[0]).contains(QStringLiteral("defaultwidth|160")));
  // Hex takes two digits per byte, so this asks for more than four bytes of the variable's text.
  EXPECT_TRUE(Content(copies[3]).size() > 8);
  EXPECT_TRUE(xqvtest::readFile(SourceFile(copies[8])).contains("symbology=\"Code128\""));
}
