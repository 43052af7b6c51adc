// The build actions frame over the program's container (its build-action
// folder, the real symmetric crypto) and a new project: adding from the
// shipped templates, the two groups, ordering, property edits stored in the
// action's content (passwords enciphered), refused values, deletion and
// copying to another build, each read back through the build-action API.
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTableWidget>

#include "../../../../support/XqvProgramFixture.h"
#include "Xqv.Cli.Frame.Generate.BuildActions.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "Xqv.Cli.Types.BuildActions.h"
#include "Xqv.Cli.Ui.Controls.VerticalGrid.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"

using xqvtest::TDialogAnswer;

namespace {

class BuildActionsFrame : public xqvtest::TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Build = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(Build, QStringLiteral("Web"));
    Other = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(Other, QStringLiteral("Print"));
    Frame = dynamic_cast<TfrmBuildActions*>(
        xqv::di::GlobalContainer().Resolve<IXqvCliFrameBuildActions>()->GetFrameObject());
    ASSERT_NE(Frame, nullptr);
    Frame->resize(900, 500);
    Frame->SetCurrentBuildId(Build);
  }
  void TearDown() override {
    Frame = nullptr;
    TProgramFixture::TearDown();
  }
  QStringList Names() const {
    QStringList r;
    for (int i = 0; i < Frame->grdActions()->rowCount(); ++i) r << Frame->grdActions()->item(i, 2)->text();
    return r;
  }
  QString FocusedName() const {
    const int row = Frame->grdActions()->currentRow();
    return row < 0 ? QString() : Frame->grdActions()->item(row, 2)->text();
  }
  QString FocusedId() const {
    const int row = Frame->grdActions()->currentRow();
    return row < 0 ? QString() : Frame->grdActions()->item(row, 2)->data(Qt::UserRole + 1).toString();
  }
  QString Stored(const QString& anId, const QString& aProperty) {
    TXqvBuildActionContent c;
    const TXqvBuildActionInstanceInfo info = XqvBuildsActions->GetBuildActionInfo(anId);
    c.SetTypeId(info.actiontype);
    c.LoadFromXml(info.content);
    return c.GetValue(aProperty).toString();
  }
  TfrmBuildActions* Frame = nullptr;
  QString Build, Other;
};

}  // namespace

TEST_F(BuildActionsFrame, AddOrderSwitchGroupsDeleteAndCopy) {
  // The menu offers the shipped types by name.
  QStringList offered;
  for (QAction* a : Frame->mnuAddAction()->actions()) offered << a->text();
  EXPECT_EQ(offered, QStringList({"HTTP request", "Run a program", "Run a script", "Show a message", "Upload to a server"}));

  Frame->AddBuildActionFromTemplate(kXqvBuildActionShowMessage);
  Frame->AddBuildActionFromTemplate(kXqvBuildActionRunProgram);
  EXPECT_EQ(Names(), QStringList({"Show a message", "Run a program"}));
  EXPECT_EQ(FocusedName(), QStringLiteral("Run a program"));  // placed last and focused
  const QString program = FocusedId();
  const TXqvBuildActionInstanceInfo info = XqvBuildsActions->GetBuildActionInfo(program);
  EXPECT_EQ(info.kind, 0);
  EXPECT_TRUE(info.enabled);
  EXPECT_EQ(info.actiontype, kXqvBuildActionRunProgram);
  EXPECT_TRUE(info.content.isEmpty());  // nothing stored until a property is edited

  // The other group starts empty; an action added there is a post-build one.
  Frame->rbPostBuild()->setChecked(true);
  EXPECT_TRUE(Names().isEmpty());
  EXPECT_EQ(Frame->grdActionProperties()->RowCount(), 0);
  Frame->AddBuildActionFromTemplate(kXqvBuildActionHttpRequest);
  EXPECT_EQ(XqvBuildsActions->GetBuildActionInfo(FocusedId()).kind, 1);
  Frame->rbPreBuild()->setChecked(true);
  EXPECT_EQ(FocusedName(), QStringLiteral("Show a message"));  // the first of the group

  // Moving the first up changes nothing and keeps it focused; down swaps.
  Frame->MoveSelectedActions(true);
  EXPECT_EQ(Names(), QStringList({"Show a message", "Run a program"}));
  EXPECT_EQ(FocusedName(), QStringLiteral("Show a message"));
  Frame->MoveSelectedActions(false);
  EXPECT_EQ(Names(), QStringList({"Run a program", "Show a message"}));
  EXPECT_EQ(FocusedName(), QStringLiteral("Show a message"));

  // In-place edits of the list are stored at once.
  Frame->grdActions()->item(0, 2)->setText(QStringLiteral("Compress"));
  Frame->grdActions()->item(0, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(XqvBuildsActions->GetBuildActionInfo(program).name, QStringLiteral("Compress"));
  EXPECT_FALSE(XqvBuildsActions->GetBuildActionInfo(program).enabled);

  // Copying lists every build but the shown one and replaces both groups
  // of the chosen build.
  Frame->mnuCopyToBuild()->aboutToShow();
  QStringList targets;
  for (QAction* a : Frame->mnuCopyToBuild()->actions()) targets << a->text();
  EXPECT_TRUE(targets.contains(QStringLiteral("Print")));
  EXPECT_FALSE(targets.contains(QStringLiteral("Web")));
  EXPECT_EQ(targets.size(), XqvBuilds->GetBuildList().size() - 1);
  Dialogs->Then({mrYes}).Then({mrOk});
  Frame->CopyActionsToBuild(Other);
  EXPECT_EQ(XqvBuildsActions->GetBuildActionsList(Other, true, true).size(), 3);

  // Deleting asks first; No keeps the action.
  Frame->grdActions()->selectRow(0);
  Dialogs->Then({mrNo});
  Frame->DeleteSelectedActions();
  EXPECT_EQ(Names().size(), 2);
  Dialogs->Then({mrYes});
  Frame->DeleteSelectedActions();
  EXPECT_EQ(Names(), QStringList{QStringLiteral("Show a message")});
  EXPECT_EQ(XqvBuildsActions->GetBuildActionsList(Build, true, true).size(), 2);
}

TEST_F(BuildActionsFrame, PropertyEditsAndRefusals) {
  Frame->AddBuildActionFromTemplate(kXqvBuildActionFtpUpload);
  const QString id = FocusedId();
  TXqvVerticalGrid* grid = Frame->grdActionProperties();
  ASSERT_GT(grid->RowCount(), 5);
  // Each row shows the template's default until edited.
  EXPECT_EQ(grid->RowByName(QStringLiteral("Protocol"))->Value().toString(), QStringLiteral("FTP(S)"));
  EXPECT_EQ(grid->RowByName(QStringLiteral("ServerPort"))->Value().toInt(), 21);
  EXPECT_EQ(grid->RowByName(QStringLiteral("FtpPassiveMode"))->Value().toBool(), true);

  grid->CommitEdit(*grid->RowByName(QStringLiteral("ServerAddress")), QStringLiteral("docs.example.org"));
  grid->CommitEdit(*grid->RowByName(QStringLiteral("ServerPort")), 2121);
  grid->CommitEdit(*grid->RowByName(QStringLiteral("Password")), QStringLiteral("s3cret"));
  EXPECT_EQ(Stored(id, QStringLiteral("ServerAddress")), QStringLiteral("docs.example.org"));
  EXPECT_EQ(Stored(id, QStringLiteral("ServerPort")), QStringLiteral("2121"));
  // The password is stored enciphered and shown plain (masked) again.
  const QString enciphered = Stored(id, QStringLiteral("Password"));
  EXPECT_FALSE(enciphered.isEmpty());
  EXPECT_NE(enciphered, QStringLiteral("s3cret"));
  EXPECT_EQ(xqv::di::GlobalContainer().Resolve<IXqvCliServiceSymmetricCrypto>()->Decrypt(enciphered, QString(), seaAes256),
            QStringLiteral("s3cret"));
  Frame->SetCurrentBuildId(Build);
  EXPECT_EQ(FocusedId(), id);
  EXPECT_EQ(grid->RowByName(QStringLiteral("Password"))->Value().toString(), QStringLiteral("s3cret"));
  EXPECT_NE(grid->RowByName(QStringLiteral("Password"))->Item()->text(1), QStringLiteral("s3cret"));

  // A value that may not be empty is refused with its message and not stored.
  Dialogs->Then({mrOk});
  grid->CommitEdit(*grid->RowByName(QStringLiteral("ServerAddress")), QString());
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("Empty values are not allowed for this property."));
  EXPECT_EQ(Stored(id, QStringLiteral("ServerAddress")), QStringLiteral("docs.example.org"));

  // The property's description shows under the grid, as a sentence.
  grid->SetFocusedRow(grid->RowByName(QStringLiteral("Password")));
  EXPECT_EQ(Frame->lblActionPropertyInfo()->text(), QStringLiteral("Stored enciphered in the project."));
  EXPECT_FALSE(Frame->lblActionPropertyInfo()->isHidden());
}
