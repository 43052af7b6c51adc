// The importer frame (progress, frozen data controls, paused live spelling,
// completion, errors) and the text-file importer, on a new project.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include <stdexcept>

#include "ImportersFixture.h"
#include "Xqv.Cli.Forms.WaitStatus.h"
#include "u_Cli_ImporterFile.h"

namespace {

// Runs importers against a new project and checks what they leave behind. A text file, a missing
// file and an importer that throws all go through Import(); the tests then look at the outline,
// the recorded messages, the Active() flag and the update count of the shared data connection. The
// fixture empties the project first, so each outline lists just what its test made. The last test
// calls the progress display directly, without an import.
class ImporterBase : public xqvtest::TImportersFixture {};

// What a failing importer sees of the frame while it runs.
class TThrowingImporter : public TXqvImporterBase {
 public:
  using TXqvImporterBase::TXqvImporterBase;
  // Starts at a value the test doesn't expect, so a DoImport() that never ran shows up as -1
  // instead of 1.
  int FrozenDuring = -1;
  bool ActiveDuring = false;
  void Progress(const QString& aText, int aPos, int aMax) { UpdateProgress(aText, aPos, aMax); }

 protected:
  bool DoImport() override {
    FrozenDuring = modDataConnection->DataControlsUpdateCount();
    ActiveDuring = Active();
    // Thrown after both values are stored, so the frame has to clean up on the exception path as
    // well as on a normal return.
    throw std::runtime_error("broken source");
  }
};

TEST_F(ImporterBase, TextFileBecomesTheLastChildOfTheParentAndTheCurrentTopic) {
  const QString parent = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(parent, QStringLiteral("Parent"));
  const QString sibling = XqvTopics->CreateTopic();
  // The sibling is in place before the import, so the outline shows whether the new topic is
  // appended or put first.
  XqvTopics->MoveTopic(sibling, parent, xtamAddChild);
  XqvTopics->SetTopicCaption(sibling, QStringLiteral("Before"));

  TXqvImporterFile importer(Write(QStringLiteral("notes.txt"), "First line\nSecond line\n"));
  importer.SetParentTopic(parent);
  int completed = 0;
  importer.OnComplete = [&](TXqvImporterBase* aSender) {
    EXPECT_EQ(aSender, &importer);
    ++completed;
  };
  ASSERT_TRUE(importer.Import());
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(importer.Active());
  EXPECT_EQ(Outline(), (QStringList{"Parent", "\tBefore", "\tnotes.txt"}));
  const QString topic = TopicNamed(QStringLiteral("notes.txt"));
  EXPECT_EQ(XqvTopics->GetCurrentTopic(), topic);
  // The file has bare \n line ends, while the text reads back with \r\n; the last line end is gone
  // because Text() trims.
  EXPECT_EQ(Text(topic), QStringLiteral("First line\r\nSecond line"));
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
}

TEST_F(ImporterBase, AnUnknownOrDeletedParentReadsAsTheProjectTopic) {
  TXqvImporterFile importer(Write(QStringLiteral("a.txt"), "x"));
  EXPECT_EQ(importer.ParentTopic(), Root);
  importer.SetParentTopic(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  EXPECT_EQ(importer.ParentTopic(), Root);
  const QString gone = XqvTopics->CreateTopic();
  importer.SetParentTopic(gone);
  EXPECT_EQ(importer.ParentTopic(), gone);
  // The importer still holds this id, so ParentTopic() must reflect the project as it is now, not
  // as it was at SetParentTopic().
  XqvTopics->DeleteTopic(gone);
  EXPECT_EQ(importer.ParentTopic(), Root);
  ASSERT_TRUE(importer.Import());
  EXPECT_EQ(Outline(), QStringList{"a.txt"});
}

TEST_F(ImporterBase, AMissingFileIsReportedAndCreatesNothing) {
  // The answer has to be queued before Import(), because the error box comes up during the call.
  Expect();
  TXqvImporterFile importer(FDir.file(QStringLiteral("missing.txt")));
  EXPECT_FALSE(importer.Import());
  EXPECT_EQ(Messages(), QStringList{"Error importing file - Input file doesn't exist"});
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  EXPECT_TRUE(Outline().isEmpty());
}

TEST_F(ImporterBase, AFailingImportStillRestoresTheFrameAndCompletesOnce) {
  TThrowingImporter importer(QStringLiteral("x"));
  int completed = 0;
  importer.OnComplete = [&](TXqvImporterBase*) { ++completed; };
  EXPECT_THROW(importer.Import(), std::runtime_error);
  // One freeze is held while DoImport() runs; the count of 0 below shows that it was released
  // exactly once.
  EXPECT_EQ(importer.FrozenDuring, 1);
  EXPECT_TRUE(importer.ActiveDuring);
  EXPECT_FALSE(importer.Active());
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(modDataConnection->DataControlsUpdateCount(), 0);
}

TEST_F(ImporterBase, ProgressShowsItsBarOrAMarquee) {
  const auto wait = xqv::di::GlobalContainer().Resolve<IXqvCliFormWaitStatus>();
  auto* form = dynamic_cast<TwinWaitStatus*>(wait.get());
  ASSERT_NE(form, nullptr);
  TThrowingImporter importer(QStringLiteral("x"));
  importer.Progress(QStringLiteral("Step"), 2, 3);
  EXPECT_FALSE(form->IsMarquee());
  EXPECT_EQ(form->lblStatus->text(), QStringLiteral("Step"));
  EXPECT_EQ(form->ProgressBar->value(), 2);
  // Position 5 lies beyond the maximum of 3, so no share can be shown and the bar turns into a
  // marquee; 2 of 3 above gave a real bar.
  importer.Progress(QStringLiteral("Step"), 5, 3);
  EXPECT_TRUE(form->IsMarquee());
  importer.Progress(QString(), -1, -1);
  EXPECT_TRUE(form->IsMarquee());
  EXPECT_EQ(form->lblStatus->text(), QStringLiteral("Please wait..."));
}

}  // namespace
