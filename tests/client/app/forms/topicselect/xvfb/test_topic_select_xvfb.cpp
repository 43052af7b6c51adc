// The topic selection dialog as a person sees and uses it: the window
// against its golden picture, then a click on a node and Enter.
#include <QTest>

#include "../TopicSelectFixture.h"
#include "XqvWidgetTests.h"

using namespace topicselecttest;

TEST_F(TopicSelectFixture, OnTheScreenAndChosenWithAClickAndEnter) {
  const auto dialog = Dialog();
  bool answered = false;
  WhenShown(*dialog, [&](TwinTopicSelect& d) {
    answered = true;
    EXPECT_TRUE(xqvtest::MatchesGolden(xqvtest::GrabWindow(&d),
                                       QStringLiteral(XQV_TEST_DATA_DIR "/golden/topic-select.png")));
    const QModelIndex gamma = d.tvTopics->FindProxy()->mapFromSource(Node(d, kGamma));
    const QRect row = d.tvTopics->visualRect(gamma);
    ASSERT_TRUE(row.isValid());
    ASSERT_TRUE(xqvtest::XdoClick(d.tvTopics->viewport()->mapToGlobal(row.center())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.tvTopics->IdOf(d.tvTopics->FocusedSourceIndex()) == kGamma; }, 5000));
    ASSERT_TRUE(xqvtest::XdoKey(&d, QStringLiteral("Return")));
  });
  const TXqvSelectTopicReturnValue r = dialog->SelectTopic(kBetaOne);
  EXPECT_TRUE(answered);
  EXPECT_EQ(r.TopicId, kGamma);
  EXPECT_EQ(r.TopicCaption, QStringLiteral("Gamma"));
  EXPECT_EQ(r.TopicHierarchy, QStringList{QStringLiteral("Gamma")});
}
