// The keyword association dialog offscreen, opened by the "Associated
// topics" command over a copy of the sample project, with a stand-in table
// of contents: the count and the marks, toggles by click and by Space, the
// filter following the marks, Cancel, OK with and without toggles, Escape,
// and no table of contents at all.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include "../../panels/keywords/KeywordsFixture.h"
#include "Xqv.Cli.Forms.KeywordAssociation.h"
#include "Xqv.Cli.Ui.MarkedTree.h"

namespace {

class KeywordAssociation : public KeywordsFixture {
 protected:
  void SetUp() override {
    KeywordsFixture::SetUp();
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    MakeToc();
    ShowPanel();
    Tree->expandAll();
  }
  // Opens the dialog for a keyword through its command; aBody runs once the
  // dialog shows and must close it. The modal result as the command saw it
  // is not returned: the stored associations tell.
  void Open(const QString& aKeyword, std::function<void(TwinKeywordAssociation&)> aBody) {
    FocusKeyword(KeywordId(aKeyword));
    bool ran = false;
    WhenDialogShows(std::move(aBody), &ran);
    ASSERT_TRUE(Run("actnKeywordAssociatedTopics"));
    EXPECT_TRUE(ran);
  }
  static int Image(TwinKeywordAssociation& aDialog, const QString& aTopicId) {
    return aDialog.NodeImageIndex(aDialog.NodeOf(aTopicId));
  }
  void ClickMark(TwinKeywordAssociation& aDialog, const QString& aTopicId) {
    const QModelIndex node = aDialog.TreeNodeOf(aDialog.NodeOf(aTopicId));
    const QRect r = aDialog.tvTopicLink->SourceImageRect(node);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(aDialog.tvTopicLink->viewport(), Qt::LeftButton, {}, r.center());
  }
  void Space(TwinKeywordAssociation& aDialog, const QString& aTopicId) {
    aDialog.tvTopicLink->SetFocusedSourceIndex(aDialog.TreeNodeOf(aDialog.NodeOf(aTopicId)));
    aDialog.tvTopicLink->setFocus();
    QTest::keyClick(aDialog.tvTopicLink, Qt::Key_Space);
  }
  QString Count(int aCount) const {
    return QStringLiteral("Keyword \"Formatting\" is associated with %1 topics.").arg(aCount);
  }
};

TEST_F(KeywordAssociation, CountMarksTogglesAndFilter) {
  const QString formatting = TopicId(QStringLiteral("Formatting text"));
  const QString lists = TopicId(QStringLiteral("Lists"));
  const QString tables = TopicId(QStringLiteral("Tables"));
  Open(QStringLiteral("Formatting"), [&](TwinKeywordAssociation& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Manage keyword association"));
    EXPECT_EQ(d.lblStats->text(), Count(2));
    EXPECT_EQ(Image(d, XQV_PROJECT_TOPIC_ID), 3);
    EXPECT_EQ(Image(d, formatting), 2);
    EXPECT_EQ(Image(d, lists), 2);
    EXPECT_EQ(Image(d, tables), 1);
    // The table of contents in its order: the project topic, then Welcome.
    QStandardItemModel* m = d.Topics();
    ASSERT_EQ(m->rowCount(), 1);
    EXPECT_EQ(m->index(0, 0, m->index(0, 0)).data().toString(), QStringLiteral("Welcome"));
    EXPECT_EQ(m->index(0, TwinKeywordAssociation::colIdTopics).data().toString(), XQV_PROJECT_TOPIC_ID);
    // A topic toggled twice, by a click and by Space.
    ClickMark(d, tables);
    EXPECT_EQ(d.lblStats->text(), Count(3));
    EXPECT_EQ(Image(d, tables), 2);
    Space(d, tables);
    EXPECT_EQ(d.lblStats->text(), Count(2));
    EXPECT_EQ(Image(d, tables), 1);
    // The filter shows the marked topics and hides one unmarked here.
    d.cbFilterTopics->setChecked(true);
    EXPECT_TRUE(d.TreeNodeOf(d.NodeOf(lists)).isValid());
    EXPECT_FALSE(d.TreeNodeOf(d.NodeOf(tables)).isValid());
    ClickMark(d, lists);
    EXPECT_FALSE(d.TreeNodeOf(d.NodeOf(lists)).isValid());
    EXPECT_EQ(d.lblStats->text(), Count(1));
    d.cbFilterTopics->setChecked(false);
    EXPECT_TRUE(d.TreeNodeOf(d.NodeOf(tables)).isValid());
    // Cancel after the toggles stores nothing.
    d.btnCancel->click();
  });
  EXPECT_EQ(TopicKeywords(lists), QStringList{QStringLiteral("Formatting")});
  // Escape is Cancel.
  Open(QStringLiteral("Formatting"), [&](TwinKeywordAssociation& d) {
    ClickMark(d, lists);
    QTest::keyClick(d.tvTopicLink, Qt::Key_Escape);
  });
  EXPECT_EQ(TopicKeywords(lists), QStringList{QStringLiteral("Formatting")});
}

TEST_F(KeywordAssociation, OkWritesTheMarks) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString lists = TopicId(QStringLiteral("Lists"));
  const QString tables = TopicId(QStringLiteral("Tables"));
  // OK without a toggle writes the same associations.
  Open(QStringLiteral("Formatting"), [&](TwinKeywordAssociation& d) { d.btnOk->click(); });
  // OK after toggles: one removed, one added, the project topic ignored.
  Open(QStringLiteral("Formatting"), [&](TwinKeywordAssociation& d) {
    ClickMark(d, lists);
    ClickMark(d, tables);
    ClickMark(d, XQV_PROJECT_TOPIC_ID);
    EXPECT_EQ(d.lblStats->text(), Count(3));
    d.btnOk->click();
  });
  EXPECT_EQ(TopicKeywords(tables), (QStringList{QStringLiteral("Formatting"), QStringLiteral("Tables")}));
  SaveAndClose();
  QStringList expected = Lines(AssociationsBefore);
  expected.removeOne(QStringLiteral("Lists|Formatting"));
  expected << QStringLiteral("Tables|Formatting");
  expected.sort();
  QStringList stored = Lines(StoredAssociations());
  stored.sort();
  EXPECT_EQ(stored, expected);
}

TEST_F(KeywordAssociation, WithoutATableOfContents) {
  Toc.reset();
  const QStringList before = TopicKeywords(TopicId(QStringLiteral("Lists")));
  Open(QStringLiteral("Formatting"), [&](TwinKeywordAssociation& d) {
    EXPECT_EQ(d.Topics()->rowCount(), 0);
    EXPECT_EQ(d.lblStats->text(), Count(2));
    d.btnOk->click();
  });
  EXPECT_EQ(TopicKeywords(TopicId(QStringLiteral("Lists"))), before);
  EXPECT_EQ(XqvTopicsKeywords->GetTopicsAssociatedWithKeyword(KeywordId(QStringLiteral("Formatting"))).size(), 2);
}

}  // namespace
