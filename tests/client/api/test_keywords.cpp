// The keyword index over client tables filled from rows: unique captions and
// their edge cases, moves (never under the keyword's own subtree), deletes
// with their cascades, the walks by caption and over broken parent chains,
// and the keyword tree.
#include "XqvContentFixture.h"

#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Utils.h"

namespace {
class Keywords : public ContentFixture {};

QStringList Captions(const TXqvKeywordsInfoArray& a) {
  QStringList r;
  for (const TXqvKeywordsInfo& i : a) r << i.Caption;
  return r;
}
}  // namespace

TEST_F(Keywords, CaptionsAreUniqueAmongSiblings) {
  const QString a = XqvKeywords->CreateKeyword(), b = XqvKeywords->CreateKeyword(), c = XqvKeywords->CreateKeyword();
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(a), QStringLiteral("New keyword"));
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(b), QStringLiteral("New keyword 1"));
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(c), QStringLiteral("New keyword 2"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(a), PK);

  const QString x = XqvKeywords->CreateKeyword();
  const QString long255(255, QLatin1Char('w'));
  XqvKeywords->SetKeywordCaption(a, QStringLiteral("Alpha"));
  XqvKeywords->SetKeywordCaption(b, QStringLiteral("Item 7"));
  XqvKeywords->SetKeywordCaption(c, QStringLiteral("Code7"));
  const QString l = XqvKeywords->CreateKeyword();
  XqvKeywords->SetKeywordCaption(l, long255);
  struct {
    QString asked, stored;
  } cases[] = {
      {QStringLiteral("  Beta  "), QStringLiteral("Beta")},        // trimmed
      {QStringLiteral("ALPHA"), QStringLiteral("ALPHA 1")},        // a sibling's caption in other case
      {QStringLiteral("Item 7"), QStringLiteral("Item 8")},        // "blank and number" counts on
      {QStringLiteral("Code7"), QStringLiteral("Code 8")},         // digits without a blank get one
      {long255, QString(254, QLatin1Char('w')) + QStringLiteral("1")},  // cut to the column's size
      {QString(), QStringLiteral("New keyword")},                  // empty: the resource caption, free again
  };
  for (const auto& k : cases) {
    EXPECT_EQ(XqvKeywords->SetKeywordCaption(x, k.asked), k.stored) << k.asked.left(20).toStdString();
    EXPECT_EQ(XqvKeywords->GetKeywordCaption(x), k.stored);
  }
  // The keyword's own caption is no collision, and changes nothing.
  T("keywords").Store()->CommitChanges();
  EXPECT_EQ(XqvKeywords->SetKeywordCaption(a, QStringLiteral("Alpha")), QStringLiteral("Alpha"));
  EXPECT_FALSE(T("keywords").Store()->HasChanges());
  // The project keyword keeps its fixed caption; a missing keyword gives empty.
  EXPECT_EQ(XqvKeywords->SetKeywordCaption(PK, QStringLiteral("Mine")), QStringLiteral("Project keywords"));
  EXPECT_TRUE(XqvKeywords->SetKeywordCaption(QStringLiteral("NOPE"), QStringLiteral("x")).isEmpty());
  // Control characters are cleaned by the rules when the row is posted.
  EXPECT_EQ(XqvKeywords->SetKeywordCaption(x, QStringLiteral("Tab\there")), QStringLiteral("Tabhere"));
}

TEST_F(Keywords, NoProjectKeywordCreatesNothing) {
  ASSERT_TRUE(T("keywords").Locate(QStringLiteral("idkeywords"), {PK}));
  m->Tables().Store(QStringLiteral("keywords"))->LoadRows({});
  EXPECT_TRUE(XqvKeywords->GetProjectKeyword().isEmpty());
  EXPECT_TRUE(XqvKeywords->CreateKeyword().isEmpty());
  EXPECT_EQ(Count("keywords"), 0);
  EXPECT_TRUE(XqvKeywords->GetKeywordList(true).isEmpty());
}

TEST_F(Keywords, MovesKeepTheTreeWhole) {
  const QString a = Keyword(QStringLiteral("A"), PK), b = Keyword(QStringLiteral("B"), PK);
  const QString a1 = Keyword(QStringLiteral("A1"), a), a11 = Keyword(QStringLiteral("A11"), a1);
  const QString b1 = Keyword(QStringLiteral("A1"), b);
  ASSERT_EQ(XqvKeywords->GetKeywordParent(a11), a1);

  // Never under itself or its own subtree.
  for (const QString& ref : {a, a1, a11}) {
    EXPECT_FALSE(XqvKeywords->MoveKeyword(a, ref, xkamAddChild)) << ref.toStdString();
    EXPECT_FALSE(XqvKeywords->MoveKeyword(a, ref, xkamAddChildFirst));
  }
  EXPECT_FALSE(XqvKeywords->MoveKeyword(a1, a11, xkamInsert));  // a sibling of its own child
  EXPECT_EQ(XqvKeywords->GetKeywordParent(a), PK);
  EXPECT_EQ(XqvKeywords->GetKeywordParent(a1), a);
  EXPECT_EQ(XqvKeywords->GetKeywordLevel(a11), 3);

  // A move takes a caption that is free under the new parent.
  EXPECT_TRUE(XqvKeywords->MoveKeyword(a1, b, xkamAddChild));
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(a1), QStringLiteral("A 2"));  // "A1" reads as "A" numbered 1
  EXPECT_EQ(XqvKeywords->GetKeywordParent(a1), b);
  EXPECT_EQ(XqvKeywords->GetKeywordLevel(a11), 3);
  // Sibling modes re-parent beside the reference; the project keyword is no reference.
  EXPECT_TRUE(XqvKeywords->MoveKeyword(a1, b, xkamInsert));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(a1), PK);
  for (TXqvKeywordsAttachMode mode : {xkamAdd, xkamAddFirst, xkamInsert})
    EXPECT_FALSE(XqvKeywords->MoveKeyword(b1, PK, mode));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(b1), b);
  EXPECT_FALSE(XqvKeywords->MoveKeyword(PK, a, xkamAddChild));
  EXPECT_FALSE(XqvKeywords->MoveKeyword(a, QStringLiteral("NOPE"), xkamAddChild));

  // Left and right.
  EXPECT_FALSE(XqvKeywords->MoveKeywordLeft(a));  // first level
  EXPECT_TRUE(XqvKeywords->MoveKeywordLeft(a11));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(a11), PK);
  // Siblings by caption: A, A 2, A11, B. The first one cannot go right.
  EXPECT_FALSE(XqvKeywords->MoveKeywordRight(a));
  EXPECT_TRUE(XqvKeywords->MoveKeywordRight(b));  // under A11
  EXPECT_EQ(XqvKeywords->GetKeywordParent(b), a11);
}

TEST_F(Keywords, WalksByCaptionAndOverBrokenChains) {
  const QString c = Keyword(QStringLiteral("charlie"), PK), a = Keyword(QStringLiteral("Alpha"), PK);
  const QString b = Keyword(QStringLiteral("bravo"), PK), b2 = Keyword(QStringLiteral("two"), b);
  const QString b1 = Keyword(QStringLiteral("One"), b);
  EXPECT_EQ(Captions(XqvKeywords->GetKeywordList(false)),
            (QStringList{QStringLiteral("Alpha"), QStringLiteral("bravo"), QStringLiteral("One"), QStringLiteral("two"),
                         QStringLiteral("charlie")}));
  EXPECT_EQ(XqvKeywords->GetKeywordList(true).first().Id, PK);
  EXPECT_EQ(XqvKeywords->GetKeywordNext(b2), c);  // climbs to the parent's next sibling
  EXPECT_TRUE(XqvKeywords->GetKeywordNext(c).isEmpty());
  EXPECT_EQ(XqvKeywords->GetKeywordNextSibbling(a), b);
  EXPECT_EQ(XqvKeywords->GetKeywordPreviousSibbling(b1), QString());
  EXPECT_EQ(XqvKeywords->GetKeywordPreviousSibbling(b2), b1);
  EXPECT_EQ(Captions(XqvKeywords->GetKeywordDirectChildrenList(b)), (QStringList{QStringLiteral("One"), QStringLiteral("two")}));
  EXPECT_EQ(XqvKeywords->GetKeywordDirectChildrenCount(PK), 3);
  EXPECT_EQ(XqvKeywords->GetKeywordLevel(PK), 0);
  EXPECT_EQ(XqvKeywords->GetKeywordLevel(QStringLiteral("NOPE")), -1);
  EXPECT_EQ(XqvKeywords->GetKeywordInfo(b1), (TXqvKeywordsInfo{b1, QStringLiteral("One"), b}));
  EXPECT_EQ(XqvKeywords->GetKeywordInfo(QStringLiteral("NOPE")), TXqvKeywordsInfo{});

  // Case of A to Z only; an empty parent means the project keyword.
  EXPECT_EQ(XqvKeywords->GetKeywordByCaption(QStringLiteral("ALPHA"), QString()), a);
  EXPECT_EQ(XqvKeywords->GetKeywordByCaption(QStringLiteral("one"), b), b1);
  const QString e = Keyword(QStringLiteral("\u00e9t\u00e9"), PK);
  EXPECT_EQ(XqvKeywords->GetKeywordByCaption(QStringLiteral("\u00e9T\u00e9"), QString()), e);
  EXPECT_TRUE(XqvKeywords->GetKeywordByCaption(QStringLiteral("\u00c9t\u00e9"), QString()).isEmpty());

  // A parent that no row carries, and two keywords that name each other.
  Add("keywords", {{"idkeywords", QStringLiteral("ORPHAN")}, {"idparent", QStringLiteral("GONE")}, {"caption", QStringLiteral("o")}});
  Add("keywords", {{"idkeywords", QStringLiteral("LOOP1")}, {"idparent", QStringLiteral("LOOP2")}, {"caption", QStringLiteral("l1")}});
  Add("keywords", {{"idkeywords", QStringLiteral("LOOP2")}, {"idparent", QStringLiteral("LOOP1")}, {"caption", QStringLiteral("l2")}});
  for (const char* id : {"ORPHAN", "LOOP1", "LOOP2"}) {
    EXPECT_EQ(XqvKeywords->GetKeywordLevel(QString::fromLatin1(id)), -1) << id;
    EXPECT_TRUE(XqvKeywords->GetKeywordNext(QString::fromLatin1(id)).isEmpty() ||
                XqvKeywords->GetKeywordNext(QString::fromLatin1(id)).startsWith(QLatin1String("LOOP")))
        << id;
  }
  EXPECT_EQ(XqvKeywords->GetKeywordList(false).size(), 6);  // only what the project keyword reaches
  const std::unique_ptr<TXqvTreeKeyword> tree = XqvKeywordsEx->_ToTree();
  EXPECT_EQ(tree->Root()->Data()->Id(), PK);
  QStringList top;
  for (auto* n = tree->Root()->First(); n; n = n->Next()) top << n->Data()->FCaption;
  EXPECT_EQ(top, (QStringList{QStringLiteral("Alpha"), QStringLiteral("bravo"), QStringLiteral("charlie"),
                              QStringLiteral("\u00e9t\u00e9")}));
  EXPECT_EQ(tree->Root()->First()->Next()->Count(), 2);
  // Deleting a keyword inside a loop ends too.
  EXPECT_TRUE(XqvKeywords->DeleteKeyword(QStringLiteral("LOOP1")));
  EXPECT_FALSE(T("keywords").Clone()->Locate(QStringLiteral("idkeywords"), {QStringLiteral("LOOP2")}));
}

TEST_F(Keywords, DeletesRemoveSubtreesAndExactlyTheirAssociations) {
  const QString a = Keyword(QStringLiteral("A"), PK), a1 = Keyword(QStringLiteral("A1"), a);
  const QString a11 = Keyword(QStringLiteral("A11"), a1), b = Keyword(QStringLiteral("B"), PK);
  Topic(QStringLiteral("T1"), PT);
  Topic(QStringLiteral("T2"), PT);
  for (const QString& k : {a, a1, a11, b}) {
    EXPECT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T1"), k));
    XqvKeywordsMeta->SetItemMetaStringValue(k, QStringLiteral("note"), k);
  }
  EXPECT_TRUE(XqvTopicsKeywords->AssociateTopicWithKeyword(QStringLiteral("T2"), a11));
  EXPECT_FALSE(XqvKeywords->DeleteKeyword(PK));
  EXPECT_TRUE(XqvKeywords->DeleteKeyword(a));
  EXPECT_EQ(XqvKeywords->GetKeywordList(false).size(), 1);
  EXPECT_EQ(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(QStringLiteral("T1")), QStringList{b});
  EXPECT_TRUE(XqvTopicsKeywords->GetKeywordsAssociatedWithTopic(QStringLiteral("T2")).isEmpty());
  EXPECT_EQ(Count("keywordsmeta"), 1);
  EXPECT_EQ(XqvKeywordsMeta->GetItemMetaStringValue(b, QStringLiteral("note")), b);
  EXPECT_FALSE(XqvKeywords->DeleteKeyword(a));  // gone already

  // A failing cascade keeps the keyword; what went before it stays gone.
  const QString c = Keyword(QStringLiteral("C"), PK), c1 = Keyword(QStringLiteral("C1"), c);
  auto& hooks = XqvClientRuleHooks().Cascades;
  const auto saved = hooks.value(QStringLiteral("XqvKeywordsMeta.DeleteAllKeysForItemId"));
  hooks.insert(QStringLiteral("XqvKeywordsMeta.DeleteAllKeysForItemId"), [c](const QString& id) {
    if (id == c) throw Exception(QStringLiteral("side table failed"));
  });
  EXPECT_THROW(XqvKeywords->DeleteKeyword(c), Exception);
  hooks.insert(QStringLiteral("XqvKeywordsMeta.DeleteAllKeysForItemId"), saved);
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(c), QStringLiteral("C"));
  EXPECT_TRUE(XqvKeywords->GetKeywordCaption(c1).isEmpty());

  XqvKeywords->DeleteAllKeywords();
  EXPECT_EQ(Count("keywords"), 1);  // the project keyword stays
  EXPECT_EQ(Count("topics_keywords"), 0);
  EXPECT_EQ(Count("keywordsmeta"), 0);
}

TEST_F(Keywords, OperationsLeaveTheCursorAsTheyFoundIt) {
  for (const char* c : {"b", "a", "c"}) Keyword(QString::fromLatin1(c), PK);
  TXqvMemDataTable& t = T("keywords");
  t.Sort({QStringLiteral("caption")}, {TXqvSortDirection::sdDescending});
  t.SetFilter(QStringLiteral("caption <> 'b'"));
  t.SetFiltered(true);
  t.SetRecNo(2);
  const QString at = t.AsString(QStringLiteral("idkeywords"));
  XqvKeywords->GetKeywordList(true);
  XqvKeywords->CreateKeyword();
  XqvKeywords->MoveKeywordRight(at);
  XqvKeywordsEx->_ToTree();
  EXPECT_EQ(t.Filter(), QStringLiteral("caption <> 'b'"));
  EXPECT_TRUE(t.Filtered());
  EXPECT_EQ(t.SortDirections(), QList<TXqvSortDirection>{TXqvSortDirection::sdDescending});
  EXPECT_EQ(t.RecNo(), 2);
}
