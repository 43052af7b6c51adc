// The build assets frame over the program's container and a new project:
// adding (the output path asked and normalised), the property rows that
// follow the focused asset and its source kind, included content and
// external paths stored through the build assets API, the PDF-only
// attachment flag, refused paths, deletion.
#include <QAction>
#include <QBuffer>
#include <QTableWidget>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Frame.Generate.BuildAssets.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsAssets.h"

using xqvtest::TDialogAnswer;

namespace {

class BuildAssetsFrame : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Web = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(Web, QStringLiteral("html"));
    Pdf = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildKind(Pdf, QStringLiteral("pdf"));
    Frame = dynamic_cast<TfrmBuildAssets*>(xqv::di::GlobalContainer().Resolve<IXqvCliFrameBuildAssets>()->GetFrameObject());
    ASSERT_NE(Frame, nullptr);
  }
  static bool Hidden(TXqvVerticalGridRow* aRow) { return aRow->Item()->isHidden(); }
  QString Web, Pdf;
  TfrmBuildAssets* Frame = nullptr;
};

}  // namespace

TEST_F(BuildAssetsFrame, OutputPathRule) {
  const struct {
    const char* In;
    const char* Out;
  } rows[] = {{"/docs/readme.txt/", "docs\\readme.txt"}, {"./", ""}, {" .\\a/b.pdf.", "a\\b.pdf"}, {"x", "x"}};
  for (const auto& r : rows) EXPECT_EQ(TfrmBuildAssets::NormalizedOutputPath(QLatin1String(r.In)), QLatin1String(r.Out)) << r.In;
}

TEST_F(BuildAssetsFrame, AddEditAttachAndDelete) {
  Frame->SetCurrentBuildId(Web);
  // No assets: every property row hidden, nothing to delete.
  EXPECT_TRUE(Hidden(Frame->rowSourceKind()) && Hidden(Frame->rowSourceInternal()) && Hidden(Frame->rowSourceExternal()));
  EXPECT_FALSE(Frame->actnDelete()->isEnabled());

  // The path is asked (a path of dots refused by the dialog's check), then
  // stored normalised; the new asset is focused and included.
  TDialogAnswer answer;
  answer.Confirm = true;
  answer.Values = {QStringLiteral("./"), QStringLiteral("/docs/readme.txt/")};
  Dialogs->Then(answer);
  Frame->AddBuildAsset();
  ASSERT_EQ(Dialogs->Last().ValidationErrors.size(), 1);
  const QString id = Frame->CurrentAssetId();
  ASSERT_FALSE(id.isEmpty());
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetOutputPath(id), QStringLiteral("docs\\readme.txt"));
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetSource(id), 1);
  EXPECT_FALSE(Hidden(Frame->rowSourceInternal()));
  EXPECT_TRUE(Hidden(Frame->rowSourceExternal()));
  EXPECT_EQ(Frame->rowSourceInternal()->Value().toString(), QStringLiteral("(Included file)"));

  // Included content from a chosen file.
  const QString file = FDir.file(QStringLiteral("readme.txt"));
  xqvtest::writeFile(file, "read me");
  TDialogAnswer open;
  open.Confirm = true;
  open.Files = {file};
  Dialogs->Then(open);
  Frame->rowSourceInternal()->OnButtonClick(*Frame->rowSourceInternal());
  ASSERT_EQ(Dialogs->Last().Kind, QStringLiteral("open")) << Dialogs->Last().Text.toStdString();
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetContent(id)->data(), QByteArray("read me"));

  // Switching to an external file shows its row and stores the typed path;
  // the included content stays.
  Frame->grdAssetProperties()->CommitEdit(*Frame->rowSourceKind(), QStringLiteral("External file"));
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetSource(id), 2);
  EXPECT_TRUE(Hidden(Frame->rowSourceInternal()));
  EXPECT_FALSE(Hidden(Frame->rowSourceExternal()));
  Frame->grdAssetProperties()->CommitEdit(*Frame->rowSourceExternal(), QStringLiteral("/srv/files/readme.txt"));
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetSourcePath(id), QStringLiteral("/srv/files/readme.txt"));
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetContent(id)->data(), QByteArray("read me"));

  // An output path typed in the list: normalised, or refused when nothing
  // is left of it.
  QTableWidgetItem* cell = Frame->grdBuildAssets()->item(0, 1);
  cell->setText(QStringLiteral("files/notes.txt"));
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetOutputPath(id), QStringLiteral("files\\notes.txt"));
  Dialogs->Then({mrOk});
  cell->setText(QStringLiteral("/./"));
  EXPECT_EQ(Dialogs->Last().Text,
            QStringLiteral("The specified file name is invalid. Please make sure you specify a valid file name."));
  EXPECT_EQ(cell->text(), QStringLiteral("files\\notes.txt"));

  // "Attach to document" only for a PDF build.
  EXPECT_TRUE(Frame->grdBuildAssets()->isColumnHidden(2));
  TDialogAnswer second;
  second.Confirm = true;
  second.Values = {QStringLiteral("manual.pdf")};
  Frame->SetCurrentBuildId(Pdf);
  EXPECT_FALSE(Frame->grdBuildAssets()->isColumnHidden(2));
  Dialogs->Then(second);
  Frame->AddBuildAsset();
  const QString attached = Frame->CurrentAssetId();
  Frame->grdBuildAssets()->item(0, 2)->setCheckState(Qt::Checked);
  EXPECT_TRUE(XqvBuildsAssetsMeta->GetItemMetaBoolValue(attached, QStringLiteral("attachtodoc"), false));

  // Deleting asks first; the only asset gone hides the property rows.
  Dialogs->Then({mrNo});
  Frame->DeleteBuildAsset();
  EXPECT_EQ(Frame->grdBuildAssets()->rowCount(), 1);
  Dialogs->Then({mrYes});
  Frame->DeleteBuildAsset();
  EXPECT_EQ(Frame->grdBuildAssets()->rowCount(), 0);
  EXPECT_TRUE(Hidden(Frame->rowSourceKind()));
  EXPECT_TRUE(XqvBuildsAssets->GetBuildAssetInfoList(Pdf).isEmpty());
}
