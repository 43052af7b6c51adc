// The topic clipboard ("CF_Xqv3Topic" on the display's clipboard): a
// sub-tree copies in pre-order and pastes with new ids and rewritten links;
// a cut moves the topics within their project, keeping ids, keywords and
// tags; blocks that do not parse paste nothing; the function layer reaches
// the service through the container.
#include <gtest/gtest.h>

#include "ClipboardFixture.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.RichText.Style.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_Tags.h"
#include "u_Cli_Func_TopicsKeywords.h"
#include "u_Cli_Func_TopicsTags.h"

using namespace cliptest;

namespace {

// These tests copy or cut a small topic tree to the clipboard, paste it back, and compare the
// resulting tree, links and saved rows with the source. Tree4 builds the source tree through Topic
// and SetLink. Block decodes what lies on the clipboard, while LinkOf and ChildCaptions read the
// pasted topics back. Content passes through a temporary editor in both directions, so links are
// tested as the rich text stores them. Pastes go either to the topic service directly or through
// Legacy.
class TopicClipboard : public ClipboardFixture {
 protected:
  // An empty parent leaves the topic where CreateTopic put it. A failed move is reported but the
  // id is still returned.
  QString Topic(const QString& aCaption, const QString& aParent) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    if (!aParent.isEmpty()) EXPECT_TRUE(XqvTopics->MoveTopic(id, aParent, xtamAddChild));
    return id;
  }
  // Topic, first child (with a child that links to the second child),
  // second child.
  void Tree4() {
    // The topics are made in pre-order, and Second comes after First under Top; the tests rely on
    // both orders.
    top = Topic(QStringLiteral("Top"), QString());
    first = Topic(QStringLiteral("First"), top);
    grand = Topic(QStringLiteral("Grand"), first);
    second = Topic(QStringLiteral("Second"), top);
    // Gives the copy test a help id that a pasted topic must not take over.
    XqvTopics->SetTopicHelpId(grand, QStringLiteral("grand_help"));
    // The link has to come last because it needs the id of Second, which is made after Grand.
    SetLink(grand, second);
  }
  // Replaces the topic's content with a single item whose tag is the link. The temporary editor is
  // destroyed once its content has been handed to the topic.
  void SetLink(const QString& aTopic, const QString& aTarget) {
    QObject* e = XqvEditor->CreateTemporaryEditor();
    TCustomRichView* v = TXqvEditor::RichViewOf(e);
    TFontInfo jump;
    jump.Jump = true;
    // Add returns the index of the new style, and AddNL takes that index to make the text a jump.
    const int js = v->Style().TextStyles.Add(jump);
    v->RVData().Clear();
    v->RVData().AddNL(QStringLiteral("see"), js, 0, QStringLiteral("topiclink,%1,,").arg(aTarget));
    XqvEditor->SetAsTopicContent(e, aTopic);
    XqvEditor->DestroyTemporaryEditor(e);
  }
  // Loads the content into a temporary editor and returns the last tag that is not empty; SetLink
  // writes just one. A topic without content gives an empty string, so a lost link shows up as a
  // failed comparison.
  QString LinkOf(const QString& aTopic) {
    std::unique_ptr<QBuffer> b = XqvTopics->GetTopicContent(aTopic);
    if (!b || b->size() == 0) return {};
    QObject* e = XqvEditor->CreateTemporaryEditor();
    XqvEditor->SetContent(e, b.get());
    QString tag;
    TCustomRichView* v = TXqvEditor::RichViewOf(e);
    for (int i = 0; i < v->RVData().ItemCount(); ++i)
      if (!v->RVData().GetItem(i)->Tag.isEmpty()) tag = v->RVData().GetItem(i)->Tag;
    XqvEditor->DestroyTemporaryEditor(e);
    return tag;
  }
  TXqv3ClipboardTopicsInfo Block() {
    // QBuffer works on this array without copying it, so the array must outlive the buffer.
    QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(QString::fromLatin1(cXqvMimeTopic));
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    TXqv3ClipboardTopicsInfo info;
    info.ReadFromStream(b);
    return info;
  }
  QStringList ChildCaptions(const QString& aParent) {
    QStringList out;
    for (const auto& c : XqvTopics->GetTopicDirectChildrenList(aParent)) out << c.Caption;
    return out;
  }
  // Topic ids, empty until Tree4 has run.
  QString top, first, grand, second;
};

}  // namespace

TEST_F(TopicClipboard, ASubTreeCopiesInPreOrderAndPastesWithNewIdsAndRewrittenLinks) {
  Tree4();
  const QString target = Topic(QStringLiteral("Target"), QString());
  XqvTopics->CopyTopicToClipboard(top, false);
  const TXqv3ClipboardTopicsInfo info = Block();
  // An assertion that ends the test, because records 0 and 2 are indexed below.
  ASSERT_EQ(info.aTopicList.size(), 4u);
  EXPECT_FALSE(info.bIsCut);
  QStringList order;
  for (const auto& r : info.aTopicList) order << r.idtopics;
  // Grand comes before Second because a topic's whole sub-tree precedes its next sibling.
  EXPECT_EQ(order, (QStringList{top, first, grand, second}));
  // Only Grand, at index 2, was given content by SetLink.
  EXPECT_TRUE(info.aTopicList[0].content.isEmpty());
  EXPECT_FALSE(info.aTopicList[2].content.isEmpty());

  XqvTopics->PasteTopicFromClipboard(target);
  const auto pasted = XqvTopics->GetTopicDirectChildrenList(target);
  ASSERT_EQ(pasted.size(), 1);
  const QString newTop = pasted[0].Id;
  EXPECT_NE(newTop, top);
  EXPECT_EQ(ChildCaptions(newTop), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
  const auto kids = XqvTopics->GetTopicDirectChildrenList(newTop);
  const auto grandKids = XqvTopics->GetTopicDirectChildrenList(kids[0].Id);
  ASSERT_EQ(grandKids.size(), 1);
  // kids[0] is the pasted First and kids[1] the pasted Second, so the copied link must name the
  // new Second and not the source.
  EXPECT_EQ(LinkOf(grandKids[0].Id), QStringLiteral("topiclink,%1,,").arg(kids[1].Id));
  EXPECT_EQ(LinkOf(grand), QStringLiteral("topiclink,%1,,").arg(second));
  // The help id stays unique; the original keeps its own.
  EXPECT_NE(XqvTopics->GetTopicHelpId(grandKids[0].Id), QStringLiteral("grand_help"));
  EXPECT_EQ(XqvTopics->GetTopicHelpId(grand), QStringLiteral("grand_help"));

  // An unknown target puts the pasted root under the project topic.
  XqvTopics->PasteTopicFromClipboard(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
  // Two are the original Top and this paste; the earlier paste lies under Target and is not
  // counted here.
  EXPECT_EQ(ChildCaptions(XqvTopics->GetProjectTopic()).count(QStringLiteral("Top")), 2);
}

TEST_F(TopicClipboard, ACutMovesTheSubTreeKeepingIdsKeywordsAndTags) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  Tree4();
  const QString keyword = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(keyword, QStringLiteral("kw"));
  ASSERT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(first, keyword));
  XqvTags->CreateTag(QStringLiteral("beta"));
  ASSERT_TRUE(XqvTopicsTags->AssociateTopicWithTag(first, QStringLiteral("beta")));

  XqvTopics->CopyTopicToClipboard(first, true);
  EXPECT_TRUE(Block().bIsCut);
  // Into itself or below itself: refused and logged.
  Legacy->Paste(grand);
  EXPECT_EQ(XqvTopics->GetTopicParent(first), top);
  EXPECT_TRUE(Log()->Contains(QStringLiteral("cannot be pasted into itself")));

  // The refused paste left the block usable, so the same cut can still be pasted elsewhere.
  Legacy->Paste(second);
  EXPECT_EQ(XqvTopics->GetTopicParent(first), second);
  EXPECT_EQ(XqvTopics->GetTopicParent(grand), first);
  EXPECT_EQ(ChildCaptions(top), (QStringList{QStringLiteral("Second")}));
  EXPECT_EQ(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(first), QStringList{keyword});
  EXPECT_EQ(XqvTopicsTags->GetTagsAssociatedWithTopic(first), QStringList{QStringLiteral("beta")});
  // Saved and closed first, so that sqlite3 reads the finished file.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(libtest::Sql(File, QStringLiteral("select idparent from topics where idtopics = '%1'").arg(first)), second);
  // A move keeps four rows; pasting copies of First and Grand instead would make six.
  EXPECT_EQ(libtest::Sql(File, QStringLiteral("select count(*) from topics where caption in ('Top', 'First', "
                                              "'Grand', 'Second')")),
            QStringLiteral("4"));
}

TEST_F(TopicClipboard, BlocksThatDoNotParsePasteNothingAndAreLogged) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  const int before = XqvTopics->GetTopicCount();
  // Through another program, as any process may put such a block there.
  const auto r = RunServing(QStringLiteral("xclip"),
                            {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                             QString::fromLatin1(cXqvMimeTopic), QStringLiteral("-i")},
                            "maybe\nnot a topic list\n");
  ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
  // The new clipboard owner becomes known only through events, so they are processed here, in at
  // most 100 rounds of up to 20 ms.
  for (int i = 0; i < 100 && !QGuiApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(cXqvMimeTopic));
       ++i)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Legacy->Paste(QString());
  EXPECT_EQ(XqvTopics->GetTopicCount(), before);
  EXPECT_TRUE(Log()->Contains(QStringLiteral("does not load"))) << Log()->Lines.join('\n').toStdString();

  // A list whose second record has content that is no Base64: not even the
  // first record is pasted.
  Tree4();
  XqvTopics->CopyTopicToClipboard(top, false);
  TXqv3ClipboardTopicsInfo info = Block();
  // Index 1 is First, so the valid record of Top precedes the broken one and would show in the
  // count if records were pasted as they are read.
  info.aTopicList[1].content = QStringLiteral("*** not base64 ***");
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  info.WriteToStream(b);
  PutOnClipboard(cXqvMimeTopic, b.data());
  const int withTree = XqvTopics->GetTopicCount();
  // Without clearing, a message from the first half of the test could satisfy the check below.
  Log()->Lines.clear();
  Legacy->Paste(QString());
  EXPECT_EQ(XqvTopics->GetTopicCount(), withTree);
  EXPECT_TRUE(Log()->Contains(QStringLiteral("not Base64")));
}

TEST_F(TopicClipboard, ACutPastedIntoAnotherProjectKeepsItsIdsAndLinks) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  Tree4();
  XqvTopics->CopyTopicToClipboard(top, true);
  // The paste must work from the clipboard block alone, as the source project is no longer open.
  XqvProjects->CloseProject();
  const QString other = dir.file(QStringLiteral("other.xqv"));
  ASSERT_FALSE(XqvProjects->NewProject(other).isEmpty());
  Legacy->Paste(QString());
  EXPECT_EQ(XqvTopics->GetTopicParent(top), XqvTopics->GetProjectTopic());
  EXPECT_EQ(XqvTopics->GetTopicParent(grand), first);
  // The ids are unchanged, so the link must still name the same target without rewriting.
  EXPECT_EQ(LinkOf(grand), QStringLiteral("topiclink,%1,,").arg(second));
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  EXPECT_EQ(libtest::Sql(other, QStringLiteral("select idparent from topics where idtopics = '%1'").arg(second)), top);
}
