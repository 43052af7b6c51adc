// The library overrides frame over the program's container and a new
// project: the items listed (no folders), the property rows each kind and
// source shows, overrides made by an edit (not enabled) or by the check box
// (enabled), content cleared, reset and loaded, extensions taken from file
// names, and the equation's source numbers, each read back through the
// build library override API.
#include <QBuffer>
#include <QTableWidget>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Frame.Generate.LibraryOverrides.h"
#include "Xqv.Cli.Types.LibraryOverrides.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_LibraryItems.h"

using xqvtest::TDialogAnswer;

namespace {

// Object editors that answer at once: the bar-code editor with a picture
// and new settings, the image-map editor with new areas.
class TBarcodeEditor : public IXqvCliFormEditorBarcode {
 public:
  std::unique_ptr<QBuffer> EditBarcodeAndGeneratePNG(QString& aBarcodeData) override {
    Seen = aBarcodeData;
    aBarcodeData = QStringLiteral("<barcode>edited</barcode>");
    auto png = std::make_unique<QBuffer>();
    png->setData("png-of-the-code");
    return png;
  }
  QString Seen;
};
class TEquationEditor : public IXqvCliFormEquationEditor {
 public:
  std::unique_ptr<QBuffer> EditEquationAndGeneratePNG(QString& anEquationData) override {
    Seen = anEquationData;
    anEquationData = QStringLiteral("<equation>edited</equation>");
    auto png = std::make_unique<QBuffer>();
    png->setData("png-of-the-equation");
    return png;
  }
  QString Seen;
};
class TImageMapEditor : public IXqvCliFormImageMapEdit {
 public:
  bool EditImageMap(QIODevice* anImage, const QString&) override {
    Picture = anImage ? anImage->readAll() : QByteArray();
    return true;
  }
  QString GetImageMapText() override { return QStringLiteral("areas"); }
  QByteArray Picture;
};

class LibraryOverridesFrame : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Build = XqvBuilds->CreateBuild();
    Picture = Item(QStringLiteral("Logo"), 1, "png-bytes", QStringLiteral("png"));
    Movie = Item(QStringLiteral("Intro film"), 2, "", QString());
    Map = Item(QStringLiteral("Site map"), 9, "map-picture", QStringLiteral("png"));
    Folder = Item(QStringLiteral("Folder of pictures"), 8, "", QString());
    Frame = dynamic_cast<TfrmLibraryOverrides*>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFrameLibraryOverrides>()->GetFrameObject());
    ASSERT_NE(Frame, nullptr);
    Frame->SetCurrentBuildId(Build);
  }
  QString Item(const QString& aCaption, int aKind, const QByteArray& aContent, const QString& anExtension) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemCaption(id, aCaption);
    XqvLibraryItems->SetItemKind(id, aKind);
    if (!aContent.isEmpty()) {
      QBuffer b;
      b.setData(aContent);
      b.open(QIODevice::ReadOnly);
      XqvLibraryItems->SetItemContent(id, &b);
    }
    if (!anExtension.isEmpty()) XqvLibraryItems->SetItemExtension(id, anExtension);
    return id;
  }
  // Focuses the row of a library item.
  void Focus(const QString& anId) {
    QTableWidget* grid = Frame->grdLibItemsOverrides();
    for (int r = 0; r < grid->rowCount(); ++r)
      if (grid->item(r, 2)->data(Qt::UserRole + 1).toString() == anId) grid->setCurrentCell(r, 2);
  }
  QStringList Shown() const {
    QStringList r;
    for (const char* name : {"propSource", "propFilePath", "propURL", "propContent", "propImageMap", "propWidth", "propHeight"})
      if (!Frame->Row(name)->Item()->isHidden()) r << QLatin1String(name);
    return r;
  }
  TXqvBuildLibraryOverrideInfo Override(const QString& anItem) {
    return XqvBuildsLibraryOverrides->GetBuildLibraryOverrideInfo(Build, anItem);
  }
  TXqvBuildLibraryOverrideProperties Stored(const QString& anItem) {
    TXqvBuildLibraryOverrideProperties p;
    p.LoadFromXml(Override(anItem).Properties);
    return p;
  }
  QByteArray StoredContent(const QString& anItem) {
    const auto c = XqvBuildsLibraryOverrides->GetBuildLibraryOverrideContent(Build, anItem);
    return c ? c->data() : QByteArray();
  }
  QString Build, Picture, Movie, Map, Folder;
  TfrmLibraryOverrides* Frame = nullptr;
};

}  // namespace

TEST_F(LibraryOverridesFrame, RowsByKindAndSource) {
  QTableWidget* grid = Frame->grdLibItemsOverrides();
  QStringList names;
  for (int r = 0; r < grid->rowCount(); ++r) names << grid->item(r, 2)->text();
  EXPECT_FALSE(names.contains(QStringLiteral("Folder of pictures")));
  EXPECT_TRUE(names.contains(QStringLiteral("Logo")));
  EXPECT_TRUE(Shown().isEmpty());  // nothing focused

  struct Row {
    const QString* Item;
    QStringList Rows;
    QStringList Sources;
  };
  const Row rows[] = {
      {&Picture, {"propSource", "propContent"}, {"Included", "External", "URL"}},
      {&Movie, {"propSource", "propContent", "propWidth", "propHeight"}, {"Included", "External", "URL"}},
      {&Map, {"propContent", "propImageMap"}, {"Included", "External"}},
  };
  for (const Row& r : rows) {
    Focus(*r.Item);
    EXPECT_EQ(Shown(), r.Rows) << r.Item->toStdString();
    EXPECT_EQ(Frame->Row("propSource")->Items, r.Sources);
    EXPECT_EQ(Frame->Row("propContent")->Value().toString(), QStringLiteral("(None)"));
  }
  Focus(Movie);
  EXPECT_EQ(Frame->Row("propWidth")->Value().toInt(), 320);
  EXPECT_EQ(Frame->Row("propHeight")->Value().toInt(), 200);

  // A picture switched to an external file shows the path row; the edit made
  // an override that is not enabled.
  Focus(Picture);
  Frame->grdProperties()->CommitEdit(*Frame->Row("propSource"), QStringLiteral("External"));
  EXPECT_EQ(Shown(), QStringList({"propSource", "propFilePath"}));
  EXPECT_EQ(Stored(Picture).GetPropSource(), 2);
  EXPECT_FALSE(Override(Picture).isEnabled);
  Frame->grdProperties()->CommitEdit(*Frame->Row("propFilePath"), QStringLiteral("/art/Logo.Final.SVG"));
  EXPECT_EQ(Stored(Picture).GetPropExtension(), QStringLiteral("SVG"));
  EXPECT_EQ(Stored(Picture).GetPropFilePath(), QStringLiteral("/art/Logo.Final.SVG"));
  Frame->grdProperties()->CommitEdit(*Frame->Row("propFilePath"), QStringLiteral("/art/README"));
  EXPECT_TRUE(Stored(Picture).GetPropExtension().isEmpty());

  // Ticking a row that has no override makes an enabled one.
  Focus(Movie);
  grid->item(grid->currentRow(), 0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(Override(Movie).isEnabled);
  EXPECT_FALSE(Override(Picture).isEnabled);
}

TEST_F(LibraryOverridesFrame, ContentButtonsAndEquationSource) {
  Focus(Picture);
  // Reset takes the item's own content and extension; Clear stores an
  // empty blob and keeps the extension; Load takes a file's bytes.
  Frame->ContentButton(1);
  EXPECT_EQ(StoredContent(Picture), QByteArray("png-bytes"));
  EXPECT_EQ(Stored(Picture).GetPropExtension(), QStringLiteral("png"));
  EXPECT_EQ(Frame->Row("propContent")->Value().toString(), QStringLiteral("(Included File)"));
  Frame->ContentButton(0);
  EXPECT_TRUE(StoredContent(Picture).isEmpty());
  EXPECT_EQ(Stored(Picture).GetPropExtension(), QStringLiteral("png"));
  const QString file = FDir.file(QStringLiteral("Logo.Final.SVG"));
  xqvtest::writeFile(file, "<svg/>");
  TDialogAnswer open;
  open.Confirm = true;
  open.Files = {file};
  Dialogs->Then(open);
  Frame->ContentButton(2);
  EXPECT_EQ(Dialogs->Last().FilterIndex, 1);
  EXPECT_EQ(StoredContent(Picture), QByteArray("<svg/>"));
  EXPECT_EQ(Stored(Picture).GetPropExtension(), QStringLiteral("SVG"));

  // Focusing another row and coming back shows what was stored.
  Focus(Map);
  Focus(Picture);
  EXPECT_EQ(Frame->Row("propContent")->Value().toString(), QStringLiteral("(Included File)"));

  // The equation's source: 0 after Clear, the item's own after Reset.
  const QString equation = Item(QStringLiteral("Formula"), 12, "formula-png", QStringLiteral("png"));
  Frame->SetCurrentBuildId(Build);
  Focus(equation);
  Frame->EquationButton(0);
  EXPECT_EQ(Stored(equation).GetPropSource(), 0);
  EXPECT_EQ(Frame->Row("propEquation")->Value().toString(), QStringLiteral("(Empty)"));
  Frame->EquationButton(1);
  EXPECT_EQ(Stored(equation).GetPropSource(), XqvLibraryItems->GetItemSource(equation));
  EXPECT_EQ(StoredContent(equation), QByteArray("formula-png"));

  // The object editors' answers: a new bar-code picture with its settings,
  // an image map's areas over the override's own picture.
  auto barcodes = std::make_shared<TBarcodeEditor>();
  auto maps = std::make_shared<TImageMapEditor>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormEditorBarcode>(barcodes);
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormImageMapEdit>(maps);
  const QString code = Item(QStringLiteral("Order code"), 10, "", QString());
  Frame->SetCurrentBuildId(Build);
  Focus(code);
  Frame->BarcodeButton(2);
  EXPECT_EQ(StoredContent(code), QByteArray("png-of-the-code"));
  EXPECT_EQ(Stored(code).GetPropBarcodeData(), QStringLiteral("<barcode>edited</barcode>"));
  EXPECT_EQ(Stored(code).GetPropExtension(), QStringLiteral("png"));
  Focus(Map);
  Frame->ContentButton(1);
  Frame->ImageMapButton();
  EXPECT_EQ(maps->Picture, QByteArray("map-picture"));
  EXPECT_EQ(Stored(Map).GetPropImageMap(), QStringLiteral("areas"));
  EXPECT_EQ(StoredContent(Map), QByteArray("map-picture"));

  // The equation editor's answer: the picture, the edited settings, a PNG
  // stored in the project.
  auto equations = std::make_shared<TEquationEditor>();
  xqv::di::GlobalContainer().RegisterInstance<IXqvCliFormEquationEditor>(equations);
  Focus(equation);
  Frame->EquationButton(2);
  EXPECT_EQ(StoredContent(equation), QByteArray("png-of-the-equation"));
  EXPECT_EQ(Stored(equation).GetPropEquation(), QStringLiteral("<equation>edited</equation>"));
  EXPECT_EQ(Stored(equation).GetPropExtension(), QStringLiteral("png"));
  EXPECT_EQ(Stored(equation).GetPropSource(), 1);
}
