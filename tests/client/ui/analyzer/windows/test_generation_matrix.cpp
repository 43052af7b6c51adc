// The generation matrix over a new project on the real server library: one
// table of builds (with tag and status rules) against topics kept out by
// their own or a parent's visibility, status or tags, with the hints that
// explain each verdict; rows kept when the window hides.
#include "AnalyzerFixture.h"

#include <QStandardItemModel>
#include <QToolBar>

#include "Xqv.Cli.Frame.Analyzer.GenerationMatrix.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Forms.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Status.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_TopicsTags.h"

using namespace analyzertest;

namespace {

using F = TfrmAnalyzerGenerationMatrix;

// Each test starts from a project that was filled through the global function objects, then saved
// and reopened, so the frame works on stored data. The tests pass a topic id to ShowResults and
// find a build's row by name with RowOf.
class GenerationMatrix : public TAnalyzerFixture {
 protected:
  // Secret (hidden) > Inside;  Beta [Beta];  Draft (a draft status);
  // Plain.  Builds: Web (html, tag Beta), Print (pdf, complete topics only),
  // Odd (a kind we do not know).
  void SetUp() override {
    TAnalyzerFixture::SetUp();
    // Only the builds of the table.
    for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) XqvBuilds->DeleteBuild(b.Id);
    XqvTags->CreateTag(QStringLiteral("Beta"));
    // Draft gets this new status and not the built-in one, which is why Print, limited to the
    // built-in status, refuses it.
    const QString draft = XqvStatus->CreateStatus();
    Secret = NewTopic(QStringLiteral("Secret"));
    XqvTopics->SetTopicVisibility(Secret, 2);
    Inside = NewTopic(QStringLiteral("Inside"));
    // A failed ASSERT leaves SetUp and the test body is skipped, but TearDown still runs; Host is
    // then null, which reset() accepts.
    ASSERT_TRUE(XqvTopics->MoveTopic(Inside, Secret, xtamAddChild));
    Beta = NewTopic(QStringLiteral("Beta"));
    ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(Beta, QStringLiteral("Beta")));
    Draft = NewTopic(QStringLiteral("Draft"));
    XqvTopics->SetTopicStatusId(Draft, draft);
    Plain = NewTopic(QStringLiteral("Plain"));
    // The two rules read an empty list differently. Web has no status rule and takes Draft; Print
    // has no tags and still refuses Beta, because a tagged topic needs a matching tag. The
    // untagged Plain passes in both.
    Build("Web", "html", {QStringLiteral("Beta")}, {});
    Build("Print", "pdf", {}, {QString::fromLatin1(kXqvBuiltInStatusId)});
    Build("Odd", "weird", {}, {});
    // The ids kept in the members are used after the reopen, so they have to survive it.
    SaveAndReopen();
    Host = std::make_unique<TXqvForm>();
    Frame = new F();
    Frame->SetupAndShowFrame(Host.get(), alClient, clNone);
    Host->show();
  }
  void TearDown() override {
    // The window goes first and takes the frame with it, so neither outlives the project that the
    // base fixture takes down.
    Host.reset();
    TAnalyzerFixture::TearDown();
  }
  // An empty list adds no association. EXPECT is used so that one failed association is reported
  // and the others are still made.
  void Build(const char* aName, const char* aKind, const QStringList& aTags, const QStringList& aStatuses) {
    const QString id = XqvBuilds->CreateBuild();
    XqvBuilds->SetBuildName(id, QLatin1String(aName));
    XqvBuilds->SetBuildKind(id, QLatin1String(aKind));
    for (const QString& t : aTags) EXPECT_TRUE(XqvBuildsTags->AssociateBuildWithTag(id, t));
    for (const QString& s : aStatuses) EXPECT_TRUE(XqvBuildsStatus->AssociateBuildWithStatus(id, s));
  }
  // Scans the build name column from the top and gives -1 when no row carries the name.
  int RowOf(const char* aBuild) const {
    for (int r = 0; r < Frame->Model()->rowCount(); ++r)
      if (Frame->Value(r, F::grdGenerationMatrixTableView1ColBuildName).toString() == QLatin1String(aBuild)) return r;
    return -1;
  }
  QString Secret, Inside, Beta, Draft, Plain;
  std::unique_ptr<TXqvForm> Host;
  F* Frame = nullptr;  // owned by the host
};

TEST_F(GenerationMatrix, EveryBuildJudgesVisibilityStatusAndTags) {
  // Verdicts: v visibility, s status, t tags, e exported (1 passes).
  struct TCase {
    const char* Topic;
    const char* Build;
    const char* Kind;
    const char* Verdicts;  // "vste"
    const char* Hint;      // of the first failing column, or of "Exported"
  } cases[] = {
      {"Plain", "Web", "HTML", "1111", "This topic will be exported in this build"},
      {"Plain", "Print", "PDF", "1111", "This topic will be exported in this build"},
      {"Plain", "Odd", "", "1111", "This topic will be exported in this build"},
      {"Secret", "Web", "HTML", "0110", "This topic is hidden and will not be exported in this build"},
      {"Inside", "Print", "PDF", "0110",
       "The parent topic \"Secret\" is hidden, so this child topic will not be exported in this build"},
      {"Draft", "Print", "PDF", "1010",
       "This topic does not have a status that matches the build's selected statuses and will not be exported in "
       "this build"},
      {"Draft", "Web", "HTML", "1111", "This topic will be exported in this build"},
      {"Beta", "Web", "HTML", "1111", "This topic will be exported in this build"},
      {"Beta", "Print", "PDF", "1100",
       "This topic does not have tags that match the build's selected tags and will not be exported in this build"},
  };
  const QHash<QString, QString> ids{{"Secret", Secret}, {"Inside", Inside}, {"Beta", Beta},
                                    {"Draft", Draft},   {"Plain", Plain}};
  // Same order as the letters of Verdicts, since both are indexed by the same i below.
  const int columns[] = {F::grdGenerationMatrixTableView1ColVisibility, F::grdGenerationMatrixTableView1ColStatus,
                         F::grdGenerationMatrixTableView1ColBuildTags, F::grdGenerationMatrixTableView1ColExported};
  for (const TCase& k : cases) {
    SCOPED_TRACE(std::string(k.Topic) + " in " + k.Build);
    // One frame is refilled for every case; a count that stays at 3 shows that old rows are
    // replaced and not added to.
    Frame->ShowResults(ids.value(QLatin1String(k.Topic)));
    ASSERT_EQ(Frame->Model()->rowCount(), 3);
    // Web was created first but comes last by name, so finding it in row 0 rules out an order by
    // name. The hint checks after the loop rely on this row too.
    EXPECT_EQ(Frame->Value(0, F::grdGenerationMatrixTableView1ColBuildName).toString(), QStringLiteral("Web"));
    const int row = RowOf(k.Build);
    ASSERT_GE(row, 0);
    EXPECT_EQ(Frame->Value(row, F::grdGenerationMatrixTableView1ColBuildKind).toString(), QLatin1String(k.Kind));
    // The kind's picture beside its name; none for a kind we do not know.
    EXPECT_EQ(Frame->Model()->item(row, F::grdGenerationMatrixTableView1ColBuildKind)->icon().isNull(),
              QLatin1String(k.Kind).isEmpty());
    int firstFailing = F::grdGenerationMatrixTableView1ColExported;
    // Going from right to left leaves the leftmost failing column in firstFailing. With "1010", i
    // = 3 changes nothing, i = 1 sets the status column and i = 0 passes, so the status hint is
    // expected.
    for (int i = 3; i >= 0; --i) {
      const bool passes = k.Verdicts[i] == '1';
      EXPECT_EQ(Frame->Value(row, columns[i]).toBool(), passes) << i;
      if (!passes && i < 3) firstFailing = columns[i];
    }
    EXPECT_EQ(Frame->CellHint(row, firstFailing), QLatin1String(k.Hint));
    // The tooltip stored on the item has to be the same text that CellHint works out.
    EXPECT_EQ(Frame->Model()->item(row, firstFailing)->toolTip(), QLatin1String(k.Hint));
  }
  // The passing hints, and none outside the verdict columns.
  Frame->ShowResults(Plain);
  EXPECT_EQ(Frame->CellHint(0, F::grdGenerationMatrixTableView1ColVisibility),
            QStringLiteral("The visibility of this topic and its parent topic is set to \"Visible\""));
  EXPECT_EQ(Frame->CellHint(0, F::grdGenerationMatrixTableView1ColStatus),
            QStringLiteral("This topic and its parent topic have statuses that match the build's selected statuses"));
  EXPECT_EQ(Frame->CellHint(0, F::grdGenerationMatrixTableView1ColBuildTags),
            QStringLiteral("This topic and its parent topic have tags that match the build's selected tags"));
  EXPECT_TRUE(Frame->CellHint(0, F::grdGenerationMatrixTableView1ColBuildName).isEmpty());
}

// Overwrites the culprit id in the model after the rows are filled. For Inside the culprit was
// Secret; with the topic's own id, an unknown id or an empty one, CellHint must drop the sentence
// about the parent.
TEST_F(GenerationMatrix, ACulpritThatIsGoneOrTheTopicItselfGetsTheHintAboutThisTopic) {
  Frame->ShowResults(Inside);
  const int row = RowOf("Web");
  const int culprit = F::grdGenerationMatrixTableView1ColVisibilityCulpritTopicId;
  const QString self = QStringLiteral("This topic is hidden and will not be exported in this build");
  for (const QString& id : {QString(Inside), QStringLiteral("NOSUCHTOPIC0000000000000000000000"), QString()}) {
    Frame->Model()->item(row, culprit)->setData(id, Qt::EditRole);
    EXPECT_EQ(Frame->CellHint(row, F::grdGenerationMatrixTableView1ColVisibility), self) << id.toStdString();
  }
}

TEST_F(GenerationMatrix, NoBuildsGiveAnEmptyGridAndRowsStayWhenTheWindowHides) {
  Frame->ShowResults(Plain);
  ASSERT_EQ(Frame->Model()->rowCount(), 3);
  EXPECT_EQ(Frame->GetFrameInfoObject(), Frame->GridView());
  // Checked while the host is still shown, because isVisible() is false for any child of a hidden
  // window and would prove nothing after hide().
  EXPECT_FALSE(Frame->Toolbar()->isVisible());
  Host->hide();
  EXPECT_EQ(Frame->Model()->rowCount(), 3);
  for (const TXqvBuildInfo& b : XqvBuilds->GetBuildList()) XqvBuilds->DeleteBuild(b.Id);
  // The builds are read again on each call, so the three old rows have to go once the builds are
  // deleted.
  Frame->ShowResults(Plain);
  EXPECT_EQ(Frame->Model()->rowCount(), 0);
}

TEST_F(GenerationMatrix, IsATransientFrameOfTheContainer) {
  auto& c = xqv::di::GlobalContainer();
  auto a = c.Resolve<IXqvCliFrameAnalyzerGenerationMatrix>();
  auto b = c.Resolve<IXqvCliFrameAnalyzerGenerationMatrix>();
  // Both pointers are held at once, so different addresses mean two live instances and not one
  // address used twice.
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.get(), b.get());
}

}  // namespace
