// The topic selection dialog offscreen: the initial focus, the answers, the
// icons, the keys and the copy of the table of contents at each call.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "TopicSelectFixture.h"

using namespace topicselecttest;


// One dialog answers all the rows. For each row a callback is set with WhenShown before
// SelectTopic is called; it reads the focus, may move it, then clicks OK or Cancel, and the answer
// is compared once SelectTopic has returned. The expected hierarchy runs from the top-level topic
// down to the chosen one, so kBetaOne comes back as "Beta", "Beta one".
TEST_F(TopicSelectFixture, InitialFocusAndAnswersAsATable) {
  struct TCase {
    const char* Name;
    QString Initial;
    QString Focused;  // what the dialog focuses (empty: nothing)
    QString Choose;   // the node the author chooses (empty: none)
    bool Ok;
    TXqvSelectTopicReturnValue Want;
  };
  // Ids are matched by exact letter case: the lower-case form of a real id focuses nothing, so OK
  // answers with an empty result.
  const QString lowered = kBetaOne.toLower();
  const TCase cases[] = {
      {"an empty initial id", QString(), QString(), QString(), true, {}},
      {"an unknown initial id", QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QString(), QString(), true, {}},
      {"the id in another letter case", lowered, QString(), QString(), true, {}},
      {"the initial topic kept", kBetaOne, kBetaOne, QString(), true,
       {kBetaOne, QStringLiteral("Beta one"), {QStringLiteral("Beta"), QStringLiteral("Beta one")}}},
      {"two levels down", kAlpha, kAlpha, kBetaOne, true,
       {kBetaOne, QStringLiteral("Beta one"), {QStringLiteral("Beta"), QStringLiteral("Beta one")}}},
      {"three levels down", QString(), QString(), kDeep, true,
       {kDeep, QStringLiteral("Deep"), {QStringLiteral("Beta"), QStringLiteral("Beta one"), QStringLiteral("Deep")}}},
      {"a top-level topic", QString(), QString(), kGamma, true, {kGamma, QStringLiteral("Gamma"), {QStringLiteral("Gamma")}}},
      {"the project topic", XQV_PROJECT_TOPIC_ID, XQV_PROJECT_TOPIC_ID, QString(), true,
       {XQV_PROJECT_TOPIC_ID, QStringLiteral("My project"), {QStringLiteral("My project")}}},
      {"Cancel", kBetaOne, kBetaOne, kGamma, false, {}},
  };
  const auto dialog = Dialog();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select topic..."));
  EXPECT_EQ(dialog->lblTitle->text(), QStringLiteral("Select a topic"));
  EXPECT_EQ(dialog->lblSubtitle->text(), QStringLiteral("Choose a topic in the list."));
  EXPECT_TRUE(dialog->btnOK->isDefault());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // This text is neither an id nor empty, so the check below fails for every row if the callback
    // never runs; allExpanded starts as false for the same reason.
    QString focused = QStringLiteral("not asked");
    bool allExpanded = false;
    WhenShown(*dialog, [&](TwinTopicSelect& d) {
      const QModelIndex current = d.tvTopics->FocusedSourceIndex();
      focused = current.isValid() ? d.tvTopics->IdOf(current) : QString();
      allExpanded = true;
      d.tvTopics->ForEachNode([&](const QModelIndex& aNode, int) {
        // Leaves are passed over; a single collapsed node that has children is enough to clear the
        // flag.
        if (d.tvTopics->SourceModel()->hasChildren(aNode) && !d.tvTopics->IsExpanded(aNode)) allExpanded = false;
        return true;
      });
      // With no node to choose, the focus stays where the initial id put it: kBetaOne is answered
      // as given, and an id that was not found gives an empty answer.
      if (!c.Choose.isEmpty()) d.tvTopics->SetFocusedSourceIndex(Node(d, c.Choose));
      (c.Ok ? d.btnOK : d.btnCancel)->click();
    });
    const TXqvSelectTopicReturnValue r = dialog->SelectTopic(c.Initial);
    EXPECT_EQ(focused, c.Focused);
    EXPECT_TRUE(allExpanded);
    EXPECT_EQ(r.TopicId, c.Want.TopicId);
    EXPECT_EQ(r.TopicCaption, c.Want.TopicCaption);
    EXPECT_EQ(r.TopicHierarchy, c.Want.TopicHierarchy);
  }
  // The same window serves every call.
  EXPECT_EQ(Dialog(), dialog);
}

// The first call looks at the tree as it opens and then changes it with the keys; the second
// starts from a refilled model and shows that the caption comes from the model as it is now.
TEST_F(TopicSelectFixture, IconsKeysAndTheCopyAtEachCall) {
  const auto dialog = Dialog();
  // Looks the node up again at each call, so the number follows the node's present state: 1 for
  // Beta while expanded, 0 once collapsed.
  const auto icon = [&](TwinTopicSelect& d, const QString& anId) { return d.NodeImageIndex(Node(d, anId)); };
  WhenShown(*dialog, [&](TwinTopicSelect& d) {
    EXPECT_EQ(icon(d, XQV_PROJECT_TOPIC_ID), 42);
    EXPECT_EQ(icon(d, kAlpha), 5);   // its own icon
    EXPECT_EQ(icon(d, kGamma), 8);   // a leaf
    EXPECT_EQ(icon(d, kBeta), 1);    // expanded
    d.tvTopics->SetExpanded(Node(d, kBeta), false);
    EXPECT_EQ(icon(d, kBeta), 0);    // collapsed
    // The keys on the focused node.
    d.tvTopics->setFocus();
    d.tvTopics->SetFocusedSourceIndex(Node(d, kBeta));
    const auto expanded = [&](const QString& anId) { return d.tvTopics->IsExpanded(Node(d, anId)); };
    // "/" closes Beta and the nested Beta one. "+" then opens Beta alone, "-" closes it and "*"
    // opens both, so the last "/" starts from an open branch.
    QTest::keyClicks(d.tvTopics, QStringLiteral("/"));
    EXPECT_FALSE(expanded(kBeta));
    EXPECT_FALSE(expanded(kBetaOne));
    QTest::keyClicks(d.tvTopics, QStringLiteral("+"));
    EXPECT_TRUE(expanded(kBeta));
    EXPECT_FALSE(expanded(kBetaOne));
    QTest::keyClicks(d.tvTopics, QStringLiteral("-"));
    EXPECT_FALSE(expanded(kBeta));
    QTest::keyClicks(d.tvTopics, QStringLiteral("*"));
    EXPECT_TRUE(expanded(kBeta));
    EXPECT_TRUE(expanded(kBetaOne));
    QTest::keyClicks(d.tvTopics, QStringLiteral("/"));
    EXPECT_FALSE(expanded(kBeta));
    EXPECT_FALSE(expanded(kBetaOne));
    // Only the caption column shows, and it fills the tree.
    EXPECT_FALSE(d.tvTopics->isColumnHidden(TwinTopicSelect::tvTopicsColCaption));
    EXPECT_TRUE(d.tvTopics->isColumnHidden(TwinTopicSelect::tvTopicsColIdTopics));
    EXPECT_TRUE(d.tvTopics->isColumnHidden(TwinTopicSelect::tvTopicsColIconIndex));
    EXPECT_GE(d.tvTopics->columnWidth(TwinTopicSelect::tvTopicsColCaption), d.tvTopics->viewport()->width() - 1);
    d.btnCancel->click();
  });
  EXPECT_TRUE(dialog->SelectTopic(QString()).TopicId.isEmpty());

  // The next call copies the tree again: a renamed topic and other column
  // places named by the answer.
  Fill(2, 0, 5);
  // The three properties repeat the numbers given to Fill: the id in column 2, the caption in 0,
  // the icon in 5. Change them together.
  Properties.SetValue(QStringLiteral("ColIdTopicsIdx"), 2);
  Properties.SetValue(QStringLiteral("ColCaptionIdx"), 0);
  Properties.SetValue(QStringLiteral("ColIconIndexIdx"), 5);
  // child(2) takes column 0, which now holds the captions, so setText renames the topic.
  Model.item(0)->child(2)->setText(QStringLiteral("Gamma renamed"));
  WhenShown(*dialog, [&](TwinTopicSelect& d) {
    // This is Alpha's own icon number, the same as in the first call; it equals the new column
    // number by coincidence.
    EXPECT_EQ(icon(d, kAlpha), 5);
    d.btnOK->click();
  });
  const TXqvSelectTopicReturnValue r = dialog->SelectTopic(kGamma);
  EXPECT_EQ(r.TopicId, kGamma);
  EXPECT_EQ(r.TopicCaption, QStringLiteral("Gamma renamed"));
}

TEST_F(TopicSelectFixture, WithoutTheMainTreeNothingIsShown) {
  const auto dialog = Dialog();
  AnswerTree = false;
  try {
    dialog->SelectTopic(kAlpha);
    // Reached only when SelectTopic returns without throwing.
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Couldn't get main tree toc"));
  }
  EXPECT_FALSE(dialog->isVisible());
  // An empty table of contents shows an empty tree.
  AnswerTree = true;
  Model.clear();
  WhenShown(*dialog, [](TwinTopicSelect& d) {
    EXPECT_EQ(d.tvTopics->NodeCount(), 0);
    d.btnOK->click();
  });
  // The id cannot be found in an empty tree, so even OK answers with an empty id.
  EXPECT_TRUE(dialog->SelectTopic(kAlpha).TopicId.isEmpty());
}
