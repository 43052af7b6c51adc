/*
 * Exercises the generic tree and the entity trees built on it. The first tests grow small trees by
 * hand and check links, indexes, moves, sorting, traversal and the binary form; the later ones
 * feed flat row lists to the topic and keyword trees and check the hierarchy that results. Many
 * steps reuse the tree left by the step before, so their order is part of each test. Payloads
 * report their creation and destruction to a shared counter, which is read once a whole tree has
 * gone out of scope.
 */
#include <gtest/gtest.h>

#include <QBuffer>

#include "Xqv.Types.Tree.Entities.h"
#include "Xqv.Types.Tree.h"

namespace {

// Counts live payloads, so the tests see each one freed exactly once.
struct CountedData : TXqvTreeCustomData {
  // Shared by every tree in the process, so a payload left over from an earlier test in the same
  // run would also show up in the final check for zero.
  static int live;
  int value = 0;
  CountedData() { ++live; }
  ~CountedData() override { --live; }
};
int CountedData::live = 0;

using Tree = TXqvCustomTree<CountedData>;
using Node = Tree::Node;

// Lists the direct children only, in sibling order; deeper levels need their own call.
QStringList Ids(Node* n) {
  QStringList r;
  for (Node* c = n->First(); c; c = c->Next()) r << c->Data()->Id();
  return r;
}

Node* Child(Node* parent, const char* id) {
  Node* n = parent->AddChild();
  n->Data()->SetId(QString::fromLatin1(id));
  return n;
}

}  // namespace

TEST(Tree, NewRootAndIndexing) {
  Tree t;
  Node* r = t.Root();
  EXPECT_EQ(r->Data()->Id(), QStringLiteral("B8F85BAA69988D88D0CEC6FB1D79771C"));
  EXPECT_EQ(r->Count(), 0);
  // The root sits at level -1 so that its children start at level 0.
  EXPECT_EQ(r->Level(), -1);
  EXPECT_EQ(r->Index(), 0);
  EXPECT_TRUE(r->IsRoot());
  EXPECT_FALSE(r->Expanded());
  EXPECT_FALSE(r->HasChildren());

  Node* a = Child(r, "a");
  Child(r, "b");
  Node* c = Child(r, "c");
  EXPECT_EQ(r->GetItem(0), a);
  EXPECT_EQ(r->GetItem(2), c);
  EXPECT_TRUE(r->Expanded());
  EXPECT_EQ(a->Level(), 0);
  // With three children, 3 is the first index past the end and -1 the first before the start; both
  // must raise the same message with the index in it. FAIL returns from the test instead of
  // throwing, so the catch below cannot swallow it.
  for (int bad : {3, -1}) {
    try {
      r->GetItem(bad);
      FAIL();
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (%1)").arg(bad));
    }
  }
  // Indexes follow the sibling position: the new node takes 0, so a moves from 0 to 1 and c from 2
  // to 3.
  Node* first = r->AddChildFirst();
  EXPECT_EQ(first->Index(), 0);
  EXPECT_EQ(a->Index(), 1);
  EXPECT_EQ(c->Index(), 3);
}

TEST(Tree, AddNodeAndMoveToModes) {
  Tree t;
  Node* r = t.Root();
  Node* p = Child(r, "p");
  Node* q = Child(r, "q");
  Node* x = Child(p, "x");
  Node* y = Child(p, "y");
  // AddNode with namAdd makes the node a child of the relative itself.
  Node* n = r->AddNode(nullptr, q, nullptr, namAdd);
  EXPECT_EQ(n->Parent(), q);
  // MoveTo with namAdd goes beside the destination (last of its siblings).
  n->MoveTo(x, namAdd);
  // p now holds x, y, n. The next two moves of x first leave that order alone and then turn it
  // into y, n, x.
  EXPECT_EQ(n->Parent(), p);
  EXPECT_EQ(p->Last(), n);
  // Moving to the own parent as child leaves a non-last child where it is.
  x->MoveTo(p, namAddChild);
  EXPECT_EQ(p->First(), x);
  // Beside a sibling: to the end of the siblings.
  x->MoveTo(y, namAdd);
  EXPECT_EQ(p->Last(), x);
  // Into the own subtree or beside the root: ignored.
  p->MoveTo(x, namAddChild);
  EXPECT_EQ(p->Parent(), r);
  p->MoveTo(r, namAdd);
  EXPECT_EQ(p->Parent(), r);
  // Insert before.
  q->MoveTo(p, namInsert);
  EXPECT_EQ(Ids(r), (QStringList{QStringLiteral("q"), QStringLiteral("p")}));
}

TEST(Tree, CollapsedAfterLosingChildrenAndFreeing) {
  {
    Tree t;
    Node* p = Child(t.Root(), "p");
    Node* c = Child(p, "c");
    // Deleting a node directly also unlinks it from its parent, which is why the count drops to 0.
    delete c;
    EXPECT_EQ(p->Count(), 0);
    Child(p, "d");
    // Having lost its last child, p stays collapsed when a new one arrives, until SetExpanded
    // opens it.
    EXPECT_FALSE(p->Expanded());
    p->SetExpanded(true);
    EXPECT_TRUE(p->Expanded());
    Node* m1 = Child(t.Root(), "1");
    Node* m2 = Child(t.Root(), "2");
    Node* m3 = Child(t.Root(), "3");
    m2->Delete();
    EXPECT_EQ(m1->Next(), m3);
    EXPECT_EQ(m3->Prev(), m1);
    // The three left are p, m1 and m3.
    EXPECT_EQ(t.Root()->Count(), 3);
  }
  // Must stay outside the block above: only when t is destroyed are the payloads of the root and
  // the remaining nodes released.
  EXPECT_EQ(CountedData::live, 0);
}

TEST(Tree, SortForEachAndStream) {
  Tree t;
  Node* r = t.Root();
  Node* only = Child(r, "only");
  Child(only, "z");
  Child(only, "a");
  // Follows the sign convention of QString::compare: negative, zero or positive for before, equal
  // or after.
  auto byId = [](Node* a, Node* b) { return a->Data()->Id().compare(b->Data()->Id()); };
  // Without recursion only the root's single child is sorted, so z and a keep the order in which
  // they were added.
  r->CustomSort(byId, false);
  EXPECT_EQ(Ids(only), (QStringList{QStringLiteral("z"), QStringLiteral("a")}));
  r->CustomSort(byId, true);  // one child, still recursed into
  EXPECT_EQ(Ids(only), (QStringList{QStringLiteral("a"), QStringLiteral("z")}));

  Child(r, "tail");
  QStringList seen;
  const int all = t.ForEach(r, [&](Node* n, void*) { seen << n->Data()->Id(); return true; }, nullptr);
  // Root, only, a, z and tail: the start node counts too, and each parent comes before its
  // children. The mid(1) below drops the root's own id.
  EXPECT_EQ(all, 5);
  EXPECT_EQ(seen.mid(1), (QStringList{QStringLiteral("only"), QStringLiteral("a"), QStringLiteral("z"),
                                      QStringLiteral("tail")}));
  int calls = 0;
  // The callback returns true for calls 1 and 2 and false for call 3, which ends the walk; the
  // node that stopped it is not counted.
  EXPECT_EQ(t.ForEach(r, [&](Node*, void*) { return ++calls < 3; }, nullptr), 2);
  // A childless node with following siblings: only itself.
  EXPECT_EQ(t.ForEach(only->First(), [](Node*, void*) { return true; }, nullptr), 1);

  QBuffer buf;
  buf.open(QIODevice::ReadWrite);
  Tree shape;
  Node* s1 = Child(shape.Root(), "1");
  Child(shape.Root(), "2");
  Child(s1, "11");
  shape.Root()->SaveToStream(buf);
  // One little-endian 32-bit child count per node, parent before children: 2 for the root, 1 for
  // "1", 0 for "11", 0 for "2". The ids are not part of the stream.
  const QByteArray expected = QByteArray::fromHex("02000000" "01000000" "00000000" "00000000");
  EXPECT_EQ(buf.data(), expected);
  // Saving left the position at the end of the buffer, so loading has to start again from 0.
  buf.seek(0);
  Tree loaded;
  loaded.Root()->LoadFromStream(buf, 1);
  EXPECT_EQ(loaded.Root()->Count(), 2);
  EXPECT_EQ(loaded.Root()->First()->Count(), 1);
}

namespace {
TXqvSPModelTopic Topic(const char* id, const char* parent, int order, const char* caption = "") {
  TXqvSPModelTopic t;
  t.idtopics = QString::fromLatin1(id);
  t.idparent = QString::fromLatin1(parent);
  t.order = order;
  t.caption = QString::fromLatin1(caption);
  return t;
}
QStringList Captions(TXqvTreeTopic::Node* n) {
  QStringList r;
  for (auto* c = n->First(); c; c = c->Next()) r << c->Data()->FCaption;
  return r;
}
}  // namespace

TEST(EntityTrees, TopicsWithAndWithoutProjectItem) {
  const QString root = XQV_PROJECT_TOPIC_ID;
  // The rows are out of order on purpose: B precedes the project row it names as parent, and its
  // order value 2 must place it after A with 1. A has an empty parent and still lands beside B.
  QList<TXqvSPModelTopic> rows = {Topic("B", "923BBCA384CB4BD1B935C8C7AA8AB7CC", 2, "two"),
                                  Topic("923BBCA384CB4BD1B935C8C7AA8AB7CC", "B8F85BAA69988D88D0CEC6FB1D79771C", 0,
                                        "Project"),
                                  Topic("A", "", 1, "one")};
  TXqvTreeTopic t;
  t.From_XqvSPModelTopicArray(rows, false);
  EXPECT_EQ(t.Root()->Data()->Id(), root);
  EXPECT_EQ(t.Root()->Data()->FCaption, QStringLiteral("Project"));
  EXPECT_EQ(Captions(t.Root()), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

  // With true the project row becomes a node of its own below the tree root, and the topics move
  // one level down. With false, as above, it lends its id and caption to the root itself.
  t.From_XqvSPModelTopicArray(rows, true);
  EXPECT_EQ(t.Root()->Data()->Id(), XQV_TREE_ROOT_ID);
  ASSERT_EQ(t.Root()->Count(), 1);
  EXPECT_EQ(Captions(t.Root()->First()), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

  // Each load replaces the previous content, so an empty list leaves a bare root, again with the
  // project id.
  t.From_XqvSPModelTopicArray({}, false);
  EXPECT_EQ(t.Root()->Count(), 0);
  EXPECT_EQ(t.Root()->Data()->Id(), root);
}

TEST(EntityTrees, CyclesSelfParentsAndErrors) {
  TXqvTreeTopic t;
  // A names itself; B and C name each other: everything terminates.
  t.From_XqvSPModelTopicArray({Topic("A", "A", 1), Topic("B", "C", 2), Topic("C", "B", 3)}, false);
  EXPECT_EQ(t.Root()->Count(), 2);  // A and C stay under the root, B under C
  auto* c = t.Root()->Last();
  EXPECT_EQ(c->Data()->Id(), QStringLiteral("C"));
  ASSERT_EQ(c->Count(), 1);
  EXPECT_EQ(c->First()->Data()->Id(), QStringLiteral("B"));

  try {
    t.From_XqvSPModelTopicArray({Topic("A", "MISSING", 1)}, false);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Parent node doesn't exist in list"));
  }
  // Ids must be unique within one list; a second "A" raises an error instead of replacing the
  // first.
  EXPECT_THROW(t.From_XqvSPModelTopicArray({Topic("A", "", 1), Topic("A", "", 2)}, true), EListError);

  AXqvProjectTocEntry toc;
  SXqvProjectTocEntry e;
  e.Id = QStringLiteral("T1");
  e.ParentId = XQV_PROJECT_TOPIC_ID;
  e.Caption = QStringLiteral("toc");
  // Added before the project row it names as its parent, so the load must not depend on the row
  // order.
  toc << e;
  SXqvProjectTocEntry projectRow;
  projectRow.Id = XQV_PROJECT_TOPIC_ID;
  projectRow.ParentId = XQV_TREE_ROOT_ID;
  toc << projectRow;
  t.From_SXqvProjectTocEntry(std::any(toc), false);
  EXPECT_EQ(Captions(t.Root()), QStringList{QStringLiteral("toc")});
  try {
    // The any holds an int, not the expected list type. This is rejected before the old nodes are
    // touched, as the last assertion confirms.
    t.From_SXqvProjectTocEntry(std::any(42), false);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Invalid entries type. Expected \"AXqvProjectTocEntry\""));
  }
  EXPECT_EQ(Captions(t.Root()), QStringList{QStringLiteral("toc")});  // unchanged
}

TEST(EntityTrees, KeywordCaptionOrder) {
  auto kw = [](const char* id, const char* caption) {
    TXqvSPModelKeyword k;
    k.idkeywords = QString::fromLatin1(id);
    k.caption = QString::fromLatin1(caption);
    k.idparent = XQV_TREE_ROOT_ID;  // top level: no project keyword row needed
    return k;
  };
  TXqvTreeKeyword t;
  t.From_XqvSPModelKeywordArray({kw("1", "beta"), kw("2", "Alpha"), kw("3", "alpha2")}, false);
  QStringList order;
  for (auto* c = t.Root()->First(); c; c = c->Next()) order << c->Data()->FCaption;
  // Sorted by caption, not by position in the list, which started with "beta".
  EXPECT_EQ(order, (QStringList{QStringLiteral("Alpha"), QStringLiteral("alpha2"), QStringLiteral("beta")}));
  // A tree that has loaded nothing already carries the root id of its own kind.
  EXPECT_EQ(TXqvTreeLibraryItem().Root()->Data()->Id(), XQV_ROOT_LIBRARY_ITEM_ID);
}
