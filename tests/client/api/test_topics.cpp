// The table of contents on in-memory client tables with the client rules:
// creation, moves with every attach mode and their refusals, walks over
// broken and cyclic parent chains, deletion with its cascade, the help-id
// and help-context rules, bulk creation, and the content store against a
// stand-in server.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>

#include <algorithm>
#include <random>

#include "Xqv.Cli.Data.Tables.h"
#include "Xqv.DataSet.Filter.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.SysUtils.h"
#include "Xqv.Utils.h"
#include "XqvContentFixture.h"
#include "XqvFakeGenerator.h"
#include "u_Cli_Func_Topics.h"

namespace {

const QString P = QString::fromLatin1(kXqvProjectTopicId);

struct FakeContentServer : IXqvTopicContentServer {
  QHash<QString, QByteArray> Blobs;
  QStringList Calls;
  bool FailGet = false, FailSet = false;
  QByteArray GetTopicContent(const QString& id) override {
    Calls << QStringLiteral("get ") + id;
    if (FailGet) throw EInOutError(QStringLiteral("disk I/O error"));
    return Blobs.value(id);
  }
  QString GetTopicContentChecksum(const QString& id) override {
    Calls << QStringLiteral("sum ") + id;
    const QByteArray b = Blobs.value(id);
    return b.isEmpty() ? QString() : QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
  }
  bool SetTopicContent(const QString& id, const QByteArray& c) override {
    Calls << QStringLiteral("set ") + id;
    if (FailSet) throw EInOutError(QStringLiteral("server gone"));
    Blobs[id] = c;
    return true;
  }
};

struct Fixture {
  TXqvCliDataTables tables;
  std::unique_ptr<TXqvTopics> topics;
  std::unique_ptr<TXqvTopics_Fast> fast;
  std::unique_ptr<TXqvTopicsContent> content;
  std::shared_ptr<FakeContentServer> server = std::make_shared<FakeContentServer>();
  TXqvMemDataTable* t = nullptr;
  Fixture() {
    XqvTestBus();  // the help-id rule comes from the strings service
    tables.SetupDataTables();
    XqvAttachClientRules(tables);
    for (const QString& n : tables.LogicalNames()) tables.Store(n)->SetActive(true);
    t = tables.DoGetTable_API(QStringLiteral("topics"));
    topics = std::make_unique<TXqvTopics>(t);
    fast = std::make_unique<TXqvTopics_Fast>(t);
    content = std::make_unique<TXqvTopicsContent>(t, server);
    content->SetModificationTime = [this](const QString& id, const QDateTime& w) {
      topics->_SetTopicModificationDateTime(id, w);
    };
    XqvTopics = topics.get();
    XqvTopicsContent = content.get();
    XqvClientRuleHooks().Cascades.insert(QStringLiteral("XqvTopicsContent.DeleteItem"),
                                         [this](const QString& id) { content->DeleteItem(id); });
    Add(P, QString::fromLatin1(kXqvTreeRootId), 0, QStringLiteral("Manual"));
  }
  ~Fixture() {
    XqvClientRuleHooks().Cascades.clear();
    XqvTopics = nullptr;
    XqvTopicsContent = nullptr;
  }
  void Add(const QString& id, const QString& parent, QVariant order, const QString& caption = QString(),
           const QString& helpId = QString(), QVariant helpContext = QVariant()) {
    t->Append();
    t->SetValue(QStringLiteral("idtopics"), id);
    t->SetValue(QStringLiteral("idparent"), parent);
    t->SetValue(QStringLiteral("order"), order);
    t->SetValue(QStringLiteral("caption"), caption.isEmpty() ? id : caption);
    if (!helpId.isEmpty()) t->SetValue(QStringLiteral("helpid"), helpId);
    t->SetValue(QStringLiteral("helpcontext"), helpContext);
    t->Post();
  }
  // "id:order" of a parent's children in sibling order.
  QString Children(const QString& parent) {
    QStringList r;
    for (const auto& i : topics->GetTopicDirectChildrenList(parent))
      r << QStringLiteral("%1:%2").arg(i.Id).arg(topics->GetTopicOrder(i.Id));
    return r.join(QLatin1Char(' '));
  }
  QStringList Walk() {
    QStringList r;
    for (const auto& i : topics->GetTopicList(false)) r << i.Id;
    return r;
  }
};

}  // namespace

TEST(Topics, CreationListsAndWalks) {
  Fixture f;
  EXPECT_TRUE(f.topics->GetTopicFirst().isEmpty());
  EXPECT_TRUE(f.topics->GetTopicLast().isEmpty());
  EXPECT_EQ(f.topics->GetTopicCount(), 1);
  EXPECT_TRUE(f.topics->GetTopicList(false).empty());
  EXPECT_EQ(f.topics->GetTopicList(true).size(), 1u);

  const QString a = f.topics->CreateTopic(), b = f.topics->CreateTopic();
  EXPECT_EQ(f.topics->GetTopicCaption(a), QStringLiteral("New topic"));
  EXPECT_EQ(f.topics->GetTopicHelpId(a), QStringLiteral("Newtopic"));
  EXPECT_EQ(f.topics->GetTopicHelpId(b), QStringLiteral("Newtopic1"));
  EXPECT_EQ(f.topics->GetTopicOrder(a), 0);
  EXPECT_EQ(f.topics->GetTopicOrder(b), 1);
  EXPECT_NE(f.topics->GetTopicHelpContext(a), f.topics->GetTopicHelpContext(b));
  EXPECT_EQ(f.topics->GetTopicIconIndex(a), -1);  // the rule's default

  // Indented lines under a: A, B one deeper, C clamped below B, D back at A's level.
  QStringList ids;
  f.topics->CreateMultipleTopics({QStringLiteral("A"), QStringLiteral("\tB"), QStringLiteral("\t\t\tC"), QStringLiteral("  "),
                                  QStringLiteral("D")},
                                 a, &ids);
  ASSERT_EQ(ids.size(), 4);
  EXPECT_EQ(f.topics->GetTopicParent(ids[0]), a);
  EXPECT_EQ(f.topics->GetTopicParent(ids[1]), ids[0]);
  EXPECT_EQ(f.topics->GetTopicParent(ids[2]), ids[1]);
  EXPECT_EQ(f.topics->GetTopicParent(ids[3]), a);
  EXPECT_EQ(f.topics->GetTopicNextSibbling(ids[0]), ids[3]);
  EXPECT_EQ(f.topics->GetTopicHelpId(ids[2]), QStringLiteral("C"));

  // Pre-order: a, A, B, C, D, b.
  const QStringList pre{a, ids[0], ids[1], ids[2], ids[3], b};
  EXPECT_EQ(f.Walk(), pre);
  EXPECT_EQ(f.topics->GetTopicFirst(), a);
  EXPECT_EQ(f.topics->GetTopicLast(), b);
  EXPECT_EQ(f.topics->GetTopicNext(ids[2]), ids[3]);  // climbs out of B
  EXPECT_TRUE(f.topics->GetTopicNext(b).isEmpty());
  EXPECT_EQ(f.topics->GetTopicPrevious(b), ids[3]);
  EXPECT_EQ(f.topics->GetTopicPrevious(ids[3]), ids[2]);  // descends to the deepest last child
  EXPECT_EQ(f.topics->GetTopicPrevious(a), P);
  EXPECT_TRUE(f.topics->GetTopicPrevious(P).isEmpty());
  EXPECT_EQ(f.topics->GetTopicLevel(P), 0);
  EXPECT_EQ(f.topics->GetTopicLevel(a), 1);
  EXPECT_EQ(f.topics->GetTopicLevel(ids[2]), 4);
  EXPECT_EQ(f.topics->GetTopicLevel(QStringLiteral("nope")), -1);
  EXPECT_EQ(f.topics->GetTopicIndex(a, false), 1);
  EXPECT_EQ(f.topics->GetTopicIndex(a, true), 0);
  EXPECT_EQ(f.topics->GetTopicIndex(P, false), -1);
  EXPECT_EQ(f.topics->GetTopicIndexHierarchy(ids[3], false), (TXqvIntegerArray{1, 2}));
  EXPECT_EQ(f.topics->GetTopicDirectChildrenCount(a), 2);

  // Captions as LIKE patterns: a quote matches only itself.
  f.topics->SetTopicCaption(ids[3], QStringLiteral("Don't panic"));
  EXPECT_EQ(f.topics->GetTopicListWithCaption(QStringLiteral("n't"), true).size(), 1u);
  EXPECT_TRUE(f.topics->GetTopicListWithCaption(QStringLiteral("'"), false).empty());
  EXPECT_TRUE(f.topics->GetTopicListWithCaption(QStringLiteral("   "), true).empty());

  // Reads leave the cursor where it was; an unknown id gives an empty record.
  ASSERT_TRUE(f.topics->SetCurrentTopic(ids[1]));
  EXPECT_TRUE(f.topics->GetTopicInfo(QStringLiteral("nope")).Caption.isEmpty());
  f.topics->GetTopicList(true);
  EXPECT_EQ(f.topics->GetCurrentTopic(), ids[1]);
  // Made current again after the cursor moved, by a walk or by a change of
  // the rows; the topic that is current already stays so.
  ASSERT_TRUE(f.topics->SetCurrentTopic(ids[1]));
  f.t->First();
  ASSERT_NE(f.topics->GetCurrentTopic(), ids[1]);
  ASSERT_TRUE(f.topics->SetCurrentTopic(ids[1]));
  EXPECT_EQ(f.topics->GetCurrentTopic(), ids[1]);
  f.Add(QStringLiteral("later"), a, 9);
  EXPECT_EQ(f.topics->GetCurrentTopic(), QStringLiteral("later"));
  ASSERT_TRUE(f.topics->SetCurrentTopic(ids[1]));
  EXPECT_EQ(f.topics->GetCurrentTopic(), ids[1]);
  EXPECT_FALSE(f.topics->SetCurrentTopic(QStringLiteral("nope")));
  f.topics->DeleteTopic(QStringLiteral("later"));

  // A running generation publishes its own help ids.
  {
    TXqvFakeGenerator generator;
    generator.HelpIdPrefix = QStringLiteral("x_");
    TXqvCurrentGeneratorScope running(&generator);
    EXPECT_EQ(f.topics->GetTopicList(false).front().HelpId, QStringLiteral("x_Newtopic"));
    EXPECT_EQ(f.topics->GetTopicHelpId(a), QStringLiteral("x_Newtopic"));
  }
  EXPECT_EQ(f.topics->GetTopicHelpId(a), QStringLiteral("Newtopic"));
}

TEST(Topics, MovesWithTheFiveAttachModes) {
  Fixture f;
  f.Add(QStringLiteral("X"), P, 0);
  for (const auto& [id, o] : {std::pair{"s1", 1}, {"s5", 5}, {"s9", 9}}) f.Add(QString::fromLatin1(id), QStringLiteral("X"), o);
  f.Add(QStringLiteral("M"), P, 1);
  f.Add(QStringLiteral("E"), P, 2);  // no children
  f.Add(QStringLiteral("Ec"), QStringLiteral("E"), QVariant());

  // Insert before order 5 among 1, 5, 9: siblings 1, 6, 10, the moved one 5.
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("M"), QStringLiteral("s5"), xtamInsert));
  EXPECT_EQ(f.Children(QStringLiteral("X")), QStringLiteral("s1:1 M:5 s5:6 s9:10"));
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("M"), QStringLiteral("s1"), xtamAdd));
  EXPECT_EQ(f.Children(QStringLiteral("X")), QStringLiteral("s1:1 s5:6 s9:10 M:11"));
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("M"), QStringLiteral("s9"), xtamAddFirst));
  EXPECT_EQ(f.Children(QStringLiteral("X")), QStringLiteral("M:1 s1:2 s5:7 s9:11"));
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("M"), QStringLiteral("s5"), xtamAddChildFirst));  // no children: order 0
  EXPECT_EQ(f.Children(QStringLiteral("s5")), QStringLiteral("M:0"));
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("M"), P, xtamAddChild));
  EXPECT_EQ(f.topics->GetTopicOrder(QStringLiteral("M")), 3);
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("s9"), QStringLiteral("Ec"), xtamAddChild));  // null order of Ec: after it
  EXPECT_EQ(f.topics->GetTopicParent(QStringLiteral("s9")), QStringLiteral("Ec"));

  // Refused moves change nothing.
  struct Refused {
    const char* Topic;
    const char* Ref;
    TXqvTopicsAttachMode Mode;
  };
  const QString before = f.Children(QStringLiteral("X")) + f.Children(P) + f.Children(QStringLiteral("Ec"));
  for (const Refused& r : {Refused{"M", kXqvProjectTopicId, xtamAdd}, Refused{"M", kXqvProjectTopicId, xtamAddFirst},
                           Refused{"M", kXqvProjectTopicId, xtamInsert}, Refused{kXqvProjectTopicId, "X", xtamAddChild},
                           Refused{"E", "E", xtamAddChild}, Refused{"E", "Ec", xtamAddChild},
                           Refused{"E", "s9", xtamAddChildFirst}, Refused{"E", "s9", xtamAdd}, Refused{"E", "s9", xtamInsert},
                           Refused{"M", "missing", xtamAddChild}, Refused{"M", "missing", xtamInsert},
                           Refused{"missing", "X", xtamAddChild}, Refused{"M", "", xtamAddChild}}) {
    SCOPED_TRACE(std::string(r.Topic) + " -> " + r.Ref);
    EXPECT_FALSE(f.topics->MoveTopic(QString::fromLatin1(r.Topic), QString::fromLatin1(r.Ref), r.Mode));
  }
  EXPECT_EQ(f.Children(QStringLiteral("X")) + f.Children(P) + f.Children(QStringLiteral("Ec")), before);
  EXPECT_EQ(f.topics->GetTopicParent(P), QString::fromLatin1(kXqvTreeRootId));
}

TEST(Topics, UpDownLeftRight) {
  Fixture f;
  f.Add(QStringLiteral("a"), P, 0);
  f.Add(QStringLiteral("b"), P, 1);
  f.Add(QStringLiteral("c"), P, 2);
  EXPECT_FALSE(f.topics->MoveTopicUp(QStringLiteral("a")));
  EXPECT_FALSE(f.topics->MoveTopicDown(QStringLiteral("c")));
  EXPECT_FALSE(f.topics->MoveTopicRight(QStringLiteral("a")));
  EXPECT_FALSE(f.topics->MoveTopicLeft(QStringLiteral("a")));  // child of the project topic
  EXPECT_FALSE(f.topics->MoveTopicLeft(P));
  EXPECT_TRUE(f.topics->MoveTopicDown(QStringLiteral("b")));  // second-to-last becomes last: highest + 1
  EXPECT_EQ(f.Children(P), QStringLiteral("a:0 c:2 b:3"));
  EXPECT_TRUE(f.topics->MoveTopicUp(QStringLiteral("b")));
  EXPECT_EQ(f.Children(P), QStringLiteral("a:0 b:2 c:3"));
  EXPECT_TRUE(f.topics->MoveTopicRight(QStringLiteral("b")));
  EXPECT_EQ(f.topics->GetTopicParent(QStringLiteral("b")), QStringLiteral("a"));
  EXPECT_TRUE(f.topics->MoveTopicLeft(QStringLiteral("b")));  // right after its former parent
  EXPECT_EQ(f.Walk(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(Topics, BrokenAndCyclicParentChainsEnd) {
  Fixture f;
  f.Add(QStringLiteral("ok"), P, 0);
  f.Add(QStringLiteral("orphan"), QStringLiteral("gone"), 0);
  f.Add(QStringLiteral("c1"), QStringLiteral("c2"), 0);
  f.Add(QStringLiteral("c2"), QStringLiteral("c1"), 0);
  f.Add(QStringLiteral("self"), QStringLiteral("self"), 0);
  for (const char* id : {"orphan", "c1", "self"}) {
    SCOPED_TRACE(id);
    const QString i = QString::fromLatin1(id);
    EXPECT_EQ(f.topics->GetTopicLevel(i), -1);
    EXPECT_TRUE(f.topics->GetTopicNext(i).isEmpty());
    f.topics->GetTopicPrevious(i);
    f.topics->GetTopicIndexHierarchy(i, false);
  }
  // Unreachable rows leave empty records at the end of the list.
  const auto list = f.topics->GetTopicList(false);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0].Id, QStringLiteral("ok"));
  EXPECT_TRUE(list[1].Id.isEmpty());
  // Moving within a cycle is refused rather than looping.
  EXPECT_FALSE(f.topics->MoveTopic(QStringLiteral("c1"), QStringLiteral("c2"), xtamAddChild));
  EXPECT_TRUE(f.topics->MoveTopic(QStringLiteral("orphan"), QStringLiteral("ok"), xtamAddChild));
  EXPECT_TRUE(f.topics->DeleteTopic(QStringLiteral("c1")));
  EXPECT_EQ(f.topics->GetTopicCount(), 4);  // c1 and c2 went together
  EXPECT_TRUE(f.topics->DeleteTopic(QStringLiteral("self")));
  EXPECT_EQ(f.topics->GetTopicCount(), 3);
}

// Reads answered from the store's indexes, without moving the cursor, give
// what reads through the cursor give (a batch's reads go through it): over
// equal orders, a broken and a cyclic chain, and after an edit, a move, a
// deletion and an addition made since the children lists were kept. A
// filter on the table, or a row being edited, is honoured as before.
TEST(Topics, ReadsFromTheIndexesAgreeWithReadsThroughTheCursor) {
  Fixture f;
  const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), d = QStringLiteral("d");
  f.Add(a, P, 0);
  f.Add(b, P, 1);
  f.Add(c, P, 1);  // the same order as b: after it, in table order
  f.Add(d, P, 3);
  f.Add(QStringLiteral("a1"), a, 0);
  f.Add(QStringLiteral("a2"), a, 0);
  f.Add(QStringLiteral("b1"), b, 5);
  f.Add(QStringLiteral("orphan"), QStringLiteral("gone"), 0);
  f.Add(QStringLiteral("c1"), QStringLiteral("c2"), 0);
  f.Add(QStringLiteral("c2"), QStringLiteral("c1"), 0);
  auto answers = [&] {
    QStringList r;
    QStringList ids{P, QStringLiteral("nope"), QString()};
    for (const auto& i : f.topics->GetTopicList(true)) ids << i.Id;
    for (const char* id : {"orphan", "c1"}) ids << QString::fromLatin1(id);
    for (const QString& id : ids) {
      QStringList hierarchy;
      for (int i : f.topics->GetTopicIndexHierarchy(id, false)) hierarchy << QString::number(i);
      r << QStringList{id, f.topics->GetTopicCaption(id), f.topics->GetTopicParent(id),
                       QString::number(f.topics->GetTopicOrder(id)), f.topics->GetTopicNext(id),
                       f.topics->GetTopicPrevious(id), f.topics->GetTopicNextSibbling(id),
                       f.topics->GetTopicPreviousSibbling(id), QString::number(f.topics->GetTopicLevel(id)),
                       QString::number(f.topics->GetTopicIndex(id, true)), hierarchy.join(QLatin1Char('.')),
                       QString::number(f.topics->GetTopicDirectChildrenCount(id)), f.Children(id),
                       f.topics->GetTopicInfo(id).Caption, f.topics->GetTopicHeaderTextCalculated(id)}
               .join(QLatin1Char('|'));
    }
    return r;
  };
  auto check = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    f.topics->LockState();
    const QStringList throughTheCursor = answers();
    f.topics->UnlockState();
    f.t->SetRecNo(3);
    const qint64 standing = f.t->CurrentRowId();
    EXPECT_EQ(answers(), throughTheCursor);
    EXPECT_EQ(f.t->CurrentRowId(), standing);
  };
  check("as built");
  EXPECT_EQ(f.topics->GetTopicNext(b), QStringLiteral("b1"));
  EXPECT_EQ(f.topics->GetTopicNextSibbling(b), d);  // c shares b's order
  f.topics->SetTopicCaption(b, QStringLiteral("Bee"));
  check("after an edit");
  EXPECT_TRUE(f.topics->MoveTopic(d, a, xtamAddChildFirst));
  check("after a move");
  // A topic read just before it goes is not answered from what was found.
  EXPECT_EQ(f.topics->GetTopicParent(QStringLiteral("a2")), a);
  EXPECT_TRUE(f.topics->DeleteTopic(QStringLiteral("a2")));
  EXPECT_TRUE(f.topics->GetTopicParent(QStringLiteral("a2")).isEmpty());
  check("after a deletion");
  f.Add(QStringLiteral("e"), P, 2);
  check("after an addition");
  EXPECT_EQ(f.topics->GetTopicNextSibbling(c), QStringLiteral("e"));

  // The table's filter hides rows from the reads, as before, and stays.
  const QString filter = XqvFilterEquals(QStringLiteral("idparent"), P);
  f.t->SetFilter(filter);
  f.t->SetFiltered(true);
  f.t->SetRecNo(2);
  const qint64 standing = f.t->CurrentRowId();
  EXPECT_TRUE(f.topics->GetTopicCaption(QStringLiteral("a1")).isEmpty());
  EXPECT_EQ(f.topics->GetTopicCaption(b), QStringLiteral("Bee"));
  EXPECT_EQ(f.topics->GetTopicNextSibbling(b), QStringLiteral("e"));
  EXPECT_EQ(f.t->Filter(), filter);
  EXPECT_TRUE(f.t->Filtered());
  EXPECT_EQ(f.t->CurrentRowId(), standing);
  f.t->SetFiltered(false);

  // A row being edited is posted by the read, which answers its new value.
  ASSERT_TRUE(f.t->Locate(QStringLiteral("idtopics"), {c}));
  f.t->Edit();
  f.t->SetValue(QStringLiteral("caption"), QStringLiteral("Sea"));
  EXPECT_EQ(f.topics->GetTopicCaption(c), QStringLiteral("Sea"));
  EXPECT_EQ(f.t->State(), TXqvDataSetState::dsBrowse);
  EXPECT_EQ(f.topics->GetTopicInfo(c).Caption, QStringLiteral("Sea"));
}

// A build asks for every topic several times: past a number of look-ups of
// one table version the ids are found through a table of their own. Its
// answers must be the index's: the first row of an id standing twice, ids
// that differ in letter case apart, unknown ids none, and after every change
// the new rows.
TEST(Topics, ManyLookUpsOfOneVersionAgreeWithReadsThroughTheCursor) {
  Fixture f;
  QStringList ids;
  for (int i = 0; i < 300; ++i) {
    ids << QStringLiteral("%1").arg(i * 7919 % 65536, 32, 16, QLatin1Char('0'));
    f.Add(ids.back(), i < 10 ? P : ids[i / 10], (i * 37) % 11);
  }
  const QString cased = ids[5].toUpper();  // "...9aab" in capitals
  ASSERT_NE(cased, ids[5]);
  f.Add(cased, P, 0, QStringLiteral("capitals"));
  f.Add(ids[7], P, 1, QStringLiteral("second of its id"));
  ASSERT_EQ(f.t->RecordCount(), 303);
  std::mt19937 random(7);
  auto answers = [&] {
    QStringList asked = ids;
    asked << QStringLiteral("nope") << QString() << cased << ids[7].left(31);
    std::shuffle(asked.begin(), asked.end(), random);
    QStringList r;
    for (int round = 0; round < 2; ++round)
      for (const QString& id : asked)
        r << id + QLatin1Char('|') + f.topics->GetTopicCaption(id) + QLatin1Char('|') + f.topics->GetTopicParent(id);
    return r;
  };
  auto check = [&](const char* aWhen) {
    SCOPED_TRACE(aWhen);
    const std::mt19937 start = random;
    f.topics->LockState();
    const QStringList throughTheCursor = answers();
    f.topics->UnlockState();
    random = start;
    EXPECT_EQ(answers(), throughTheCursor);
  };
  check("as built");
  EXPECT_EQ(f.topics->GetTopicCaption(ids[7]), ids[7]);
  EXPECT_EQ(f.topics->GetTopicCaption(cased), QStringLiteral("capitals"));
  EXPECT_EQ(f.topics->GetTopicCaption(ids[5]), ids[5]);
  f.topics->SetTopicCaption(ids[3], QStringLiteral("edited"));
  EXPECT_EQ(f.topics->GetTopicCaption(ids[3]), QStringLiteral("edited"));
  check("after an edit");
  ASSERT_TRUE(f.t->Locate(QStringLiteral("idtopics"), {ids[7]}));
  f.t->Delete();
  EXPECT_EQ(f.topics->GetTopicCaption(ids[7]), QStringLiteral("second of its id"));
  check("after the first row of an id went");
  EXPECT_TRUE(f.topics->DeleteTopic(ids[250]));
  EXPECT_TRUE(f.topics->GetTopicCaption(ids[250]).isEmpty());
  f.Add(QStringLiteral("late"), P, 4, QStringLiteral("added late"));
  EXPECT_EQ(f.topics->GetTopicCaption(QStringLiteral("late")), QStringLiteral("added late"));
  check("after a deletion and an addition");
}

TEST(Topics, DeletionCascadesAndTheProjectTopicStays) {
  Fixture f;
  f.Add(QStringLiteral("a"), P, 0);
  f.Add(QStringLiteral("b"), QStringLiteral("a"), 0);
  f.Add(QStringLiteral("c"), QStringLiteral("b"), 0);
  f.Add(QStringLiteral("d"), P, 1);
  QBuffer doc;
  doc.setData("{\\rtf1 c}");
  f.content->SetTopicContent(QStringLiteral("c"), &doc);
  f.content->SetTopicContent(QStringLiteral("d"), &doc);
  EXPECT_FALSE(f.topics->DeleteTopic(P));
  EXPECT_THROW(f.t->Locate(QStringLiteral("idtopics"), {P}) ? f.t->Delete() : void(), Exception);  // the rule refuses
  EXPECT_TRUE(f.topics->DeleteTopic(QStringLiteral("a")));
  EXPECT_EQ(f.Walk(), QStringList{QStringLiteral("d")});
  EXPECT_EQ(f.content->PendingCount(), 1);  // c's unsent document went with it
  EXPECT_FALSE(f.topics->DeleteTopic(QStringLiteral("a")));
  f.topics->DeleteAllTopics();
  EXPECT_EQ(f.topics->GetTopicCount(), 1);
  EXPECT_EQ(f.content->PendingCount(), 0);
}

TEST(Topics, UniqueHelpIdsAndContexts) {
  Fixture f;
  for (const char* id : {"t1", "t2", "t3", "t4"}) f.Add(QString::fromLatin1(id), P, 0);
  auto& t = *f.topics;
  EXPECT_EQ(t.SetTopicHelpId(QStringLiteral("t1"), QStringLiteral("My Topic")), QStringLiteral("MyTopic"));
  EXPECT_EQ(t.SetTopicHelpId(QStringLiteral("t2"), QStringLiteral("My Topic")), QStringLiteral("MyTopic1"));
  EXPECT_EQ(t.SetTopicHelpId(QStringLiteral("t3"), QStringLiteral("my topic")), QStringLiteral("mytopic2"));  // case ignored
  EXPECT_EQ(t.SetTopicHelpId(QStringLiteral("t1"), QStringLiteral("My Topic")), QStringLiteral("MyTopic"));  // own value
  EXPECT_TRUE(t.SetTopicHelpId(QStringLiteral("none"), QStringLiteral("x")).isEmpty());

  const QString forty(40, QLatin1Char('a'));
  EXPECT_EQ(t.SetTopicHelpId(QStringLiteral("t1"), forty), QString(32, QLatin1Char('a')));
  EXPECT_EQ(t.GenerateUniqueHelpId(forty, {}), QString(31, QLatin1Char('a')) + QStringLiteral("1"));
  t.SetTopicHelpId(QStringLiteral("t2"), QStringLiteral("Topic5"));
  EXPECT_EQ(t.GenerateUniqueHelpId(QStringLiteral("Topic5"), {}), QStringLiteral("Topic6"));
  t.SetTopicHelpId(QStringLiteral("t3"), QStringLiteral("Topic007"));
  EXPECT_EQ(t.GenerateUniqueHelpId(QStringLiteral("Topic007"), {}), QStringLiteral("Topic008"));
  EXPECT_EQ(t.GenerateUniqueHelpId(QStringLiteral(" !?. "), {}), QStringLiteral("Newtopic"));
  EXPECT_EQ(t.GenerateUniqueHelpId(QStringLiteral("Café-crème_1'"), {}), QStringLiteral("Cafe-creme_1"));
  EXPECT_EQ(t.GenerateUniqueHelpId(QStringLiteral("Straße Ōsaka"), {}), QStringLiteral("StrasseOsaka"));
  EXPECT_EQ(t.GenerateUniqueHelpId(QStringLiteral("x' OR helpid <> '"), {}), QStringLiteral("xORhelpid"));

  EXPECT_EQ(t.GenerateUniqueHelpContext(-3, {}), 0);  // every help context is null so far
  EXPECT_EQ(t.SetTopicHelpContext(QStringLiteral("t1"), 5), 5);
  EXPECT_EQ(t.SetTopicHelpContext(QStringLiteral("t2"), 5), 6);
  EXPECT_EQ(t.SetTopicHelpContext(QStringLiteral("t1"), 5), 5);
  EXPECT_EQ(t.GenerateUniqueHelpContext(5, {QStringLiteral("t1")}), 5);
  EXPECT_EQ(t.SetTopicHelpContext(QStringLiteral("none"), 1), -1);

  // The caption carries the help id along unless the setting says no.
  t.SetTopicCaption(QStringLiteral("t4"), QStringLiteral("Getting started"));
  EXPECT_EQ(t.GetTopicHelpId(QStringLiteral("t4")), QStringLiteral("Gettingstarted"));
  t.SynchronizeHelpId = [] { return false; };
  t.SetTopicCaption(QStringLiteral("t4"), QStringLiteral("Intro\tduction"));
  EXPECT_EQ(t.GetTopicCaption(QStringLiteral("t4")), QStringLiteral("Introduction"));  // sanitized by the rule
  EXPECT_EQ(t.GetTopicHelpId(QStringLiteral("t4")), QStringLiteral("Gettingstarted"));
}

namespace {

// The help-id and help-context rules read straight from every row of the
// table, as they are defined: the reference the topics' answers must equal.
struct Reference {
  TXqvMemDataTable& t;
  bool Counts(const TXqvMemRow* r, const QStringList& out) const {
    const QVariant id = r->Value(t.FieldIndex(QStringLiteral("idtopics")));
    return out.isEmpty() || (!id.isNull() && !out.contains(id.toString()));
  }
  QString HelpId(const QString& aBase, const QStringList& out) const {
    QString b = XqvFilterHelpId(aBase);
    if (b.trimmed().isEmpty()) b = QStringLiteral("Newtopic");
    b = b.left(32);
    QString c = b;
    int n = GetTrailingNumber(c);
    if (n == -1) n = 0;
    else b.chop(QString::number(n).size());
    const int col = t.FieldIndex(QStringLiteral("helpid"));
    auto taken = [&](const QString& x) {
      for (int i = 0; i < t.Store()->RowCount(); ++i)
        if (Counts(t.Store()->RowAt(i), out) && t.Store()->RowAt(i)->Value(col).toString().toLower() == x.toLower())
          return true;
      return false;
    };
    while (taken(c)) {
      const QString d = QString::number(++n);
      c = b.left(32 - d.size()) + d;
    }
    return c;
  }
  int HelpContext(int aBase, const QStringList& out) const {
    const int col = t.FieldIndex(QStringLiteral("helpcontext"));
    int c = std::max(0, aBase);
    for (bool again = true; again;) {
      again = false;
      for (int i = 0; i < t.Store()->RowCount() && !again; ++i) {
        const QVariant v = t.Store()->RowAt(i)->Value(col);
        if (Counts(t.Store()->RowAt(i), out) && !v.isNull() && v.toInt() == c) again = ++c;
      }
    }
    return c;
  }
  // One more than the greatest order of the parent's other children.
  int LastChildOrder(const QString& aParent, const QString& aSelf) const {
    int n = 0;
    for (int i = 0; i < t.Store()->RowCount(); ++i) {
      const TXqvMemRow* r = t.Store()->RowAt(i);
      if (r->Value(t.FieldIndex(QStringLiteral("idparent"))).toString() == aParent &&
          r->Value(t.FieldIndex(QStringLiteral("idtopics"))).toString() != aSelf)
        n = std::max(n, r->Value(t.FieldIndex(QStringLiteral("order"))).toInt() + 1);
    }
    return n;
  }
};

}  // namespace

// Help ids and contexts stay what the rule gives on collisions, however the
// rows change between the calls: numbered runs, letter case, cut bases,
// leading zeros, the topic's own value, topics left out, renames, deletions
// and values written straight into the table (as importers do).
TEST(Topics, UniqueValuesFollowTheRuleThroughChanges) {
  Fixture f;
  auto& t = *f.topics;
  const Reference ref{*f.t};
  const QStringList bases = {QStringLiteral("Topic"), QStringLiteral("topic"), QStringLiteral("Topic 3"),
                             QStringLiteral("Topic007"), QStringLiteral("TOPIC1"), QString(40, QLatin1Char('a')),
                             QString(31, QLatin1Char('a')) + QStringLiteral("9"), QStringLiteral(" !?. "),
                             QStringLiteral("Chapter 10"), QStringLiteral("newtopic1"), QStringLiteral("Topic0")};
  QStringList ids;
  std::mt19937 rnd(118);
  auto pick = [&](const auto& list) { return list[std::uniform_int_distribution<int>(0, int(list.size()) - 1)(rnd)]; };
  for (int step = 0; step < 1500; ++step) {
    const int op = std::uniform_int_distribution<int>(0, 9)(rnd);
    if (ids.isEmpty() || op == 0) {
      const QString id = t.CreateTopic();
      ASSERT_FALSE(id.isEmpty());
      ids << id;
      continue;
    }
    const QString id = pick(ids), base = pick(bases);
    SCOPED_TRACE(QStringLiteral("step %1 op %2 %3 %4").arg(step).arg(op).arg(id, base).toStdString());
    switch (op) {
      case 1: case 2: {
        const QString want = ref.HelpId(base, {id});
        ASSERT_EQ(t.SetTopicHelpId(id, base), want);
        break;
      }
      case 3: {
        const QStringList out = step % 2 ? QStringList{id, pick(ids)} : QStringList{};
        ASSERT_EQ(t.GenerateUniqueHelpId(base, out), ref.HelpId(base, out));
        ASSERT_EQ(t.GenerateUniqueHelpContext(step % 7 - 2, out), ref.HelpContext(step % 7 - 2, out));
        break;
      }
      case 4: {
        const int want = ref.HelpContext(step % 5, {id});
        ASSERT_EQ(t.SetTopicHelpContext(id, step % 5), want);
        break;
      }
      case 5:  // straight into the table, collisions and all
        ASSERT_TRUE(f.t->Locate(QStringLiteral("idtopics"), {id}));
        f.t->Edit();
        f.t->SetValue(QStringLiteral("helpid"), step % 3 ? base.toUpper().remove(QLatin1Char(' ')) : QString());
        f.t->SetValue(QStringLiteral("helpcontext"), step % 4 ? QVariant(step % 6) : QVariant());
        f.t->Post();
        break;
      case 6:
        if (ids.size() > 3 && t.DeleteTopic(id)) ids.removeAll(id);
        break;
      case 7: {
        const QString parent = step % 2 ? P : pick(ids);
        const int want = ref.LastChildOrder(parent, id);
        if (t.MoveTopic(id, parent, xtamAddChild)) ASSERT_EQ(t.GetTopicOrder(id), want);
        break;
      }
      default:
        t.SetTopicCaption(id, base);  // the help id follows the caption
        ASSERT_EQ(t.GetTopicHelpId(id), ref.HelpId(base, {id}));
        break;
    }
    // Deleted topics take their children along.
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](const QString& x) { return t.GetTopicParent(x).isEmpty(); }),
              ids.end());
  }
}

// The first help ids asked for in a project are answered without the tally,
// the later ones with it: both answer as the rule does, whoever holds the
// candidate (another row in another letter case, only the topic left out)
// and whatever the base.
TEST(Topics, FirstHelpIdAskedAnswersAsTheRule) {
  struct Case {
    const char* Name;
    QString Base;
    QStringList Out;
  };
  const QStringList out{QStringLiteral("t1")};
  const Case cases[] = {
      {"free", QStringLiteral("Gamma Ray"), {}},
      {"held in another case", QStringLiteral("Alpha"), {}},
      {"held only by the topic left out", QStringLiteral("Beta"), out},
      {"held by the topic left out and by another", QStringLiteral("alpha"), out},
      {"numbered base held", QStringLiteral("Topic5"), {}},
      {"empty base", QStringLiteral(" !?. "), {}},
      {"held by a sign that lowers to a letter", QStringLiteral("kelvin"), {}},
      {"held by accented capitals", QStringLiteral("\u00e9cole"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fixture f;
    f.Add(QStringLiteral("t1"), P, 0, QString(), QStringLiteral("Beta"));
    f.Add(QStringLiteral("t2"), P, 1, QString(), QStringLiteral("ALPHA"));
    f.Add(QStringLiteral("t3"), P, 2, QString(), QStringLiteral("topic5"));
    f.Add(QStringLiteral("t4"), P, 3, QString(), QStringLiteral("newtopic"));
    f.Add(QStringLiteral("t5"), P, 4, QString(), QStringLiteral("Alpha"));
    f.Add(QStringLiteral("t6"), P, 5, QString(), QStringLiteral("\u212Aelvin"));
    f.Add(QStringLiteral("t7"), P, 6, QString(), QStringLiteral("\u00c9COLE"));
    const Reference ref{*f.t};
    const QString want = ref.HelpId(c.Base, c.Out);
    EXPECT_EQ(f.topics->GenerateUniqueHelpId(c.Base, c.Out), want);
    EXPECT_EQ(f.topics->GenerateUniqueHelpId(c.Base, c.Out), want);  // a second pass
    EXPECT_EQ(f.topics->GenerateUniqueHelpId(c.Base, c.Out), want);  // the tally's answer
  }
}

TEST(Topics, FieldsAndTheirNeutralAnswers) {
  Fixture f;
  f.Add(QStringLiteral("a"), P, 0);
  auto& t = *f.topics;
  EXPECT_EQ(t.SetTopicKind(QStringLiteral("none"), 2), -1);
  EXPECT_EQ(t.SetTopicKind(QStringLiteral("a"), 2), 2);
  t.SetTopicVisibility(P, 2);
  EXPECT_EQ(t.GetTopicVisibility(P), 0);
  t.SetTopicVisibility(QStringLiteral("a"), 1);
  EXPECT_EQ(t.GetTopicVisibility(QStringLiteral("a")), 1);
  t.SetTopicIconIndex(QStringLiteral("a"), -5);
  EXPECT_EQ(t.GetTopicIconIndex(QStringLiteral("a")), -1);
  EXPECT_EQ(t.SetTopicFooterText(QStringLiteral("a"), QStringLiteral("foot")), QStringLiteral("foot"));
  t.ProjectCopyright = [] { return QStringLiteral("(c) Ann"); };
  EXPECT_EQ(t.GetTopicHeaderTextCalculated(QStringLiteral("a")), QStringLiteral("a"));
  EXPECT_EQ(t.GetTopicFooterTextCalculated(QStringLiteral("a")), QStringLiteral("(c) Ann"));
  t.SetTopicFooterKind(QStringLiteral("a"), 1);
  t.SetTopicHeaderKind(QStringLiteral("a"), 2);
  EXPECT_EQ(t.GetTopicFooterTextCalculated(QStringLiteral("a")), QStringLiteral("foot"));
  EXPECT_TRUE(t.GetTopicHeaderTextCalculated(QStringLiteral("a")).isEmpty());
  t.StatusExists = [](const QString& s) { return s == QLatin1String("S1"); };
  t.SetTopicStatusId(QStringLiteral("a"), QStringLiteral("S2"));
  EXPECT_TRUE(t.GetTopicStatusId(QStringLiteral("a")).isEmpty());
  t.SetTopicStatusId(QStringLiteral("a"), QStringLiteral("S1"));
  EXPECT_EQ(t.GetTopicStatusId(QStringLiteral("a")), QStringLiteral("S1"));
  const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
  t._SetTopicModificationDateTime(P, when);
  EXPECT_FALSE(t.GetTopicModificationDateTime(P).isValid());
  EXPECT_TRUE(t.GetTopicContentAsHtml(QStringLiteral("a")).startsWith(QStringLiteral("<!-- This HTML content")));
  EXPECT_TRUE(t.GetTopicContentAsMarkdown(QStringLiteral("a")).isEmpty());
  // During an HTML or Markdown generation: the generator's pieces.
  TXqvFakeGenerator generator;
  generator.Pieces.insert(QStringLiteral("a-C"), QStringLiteral("<p>A</p>"));
  generator.Markdown.insert(QStringLiteral("a"), QStringLiteral("# A"));
  TXqvCurrentGeneratorScope running(&generator);
  EXPECT_EQ(t.GetTopicContentAsHtml(QStringLiteral("a")), QStringLiteral("<p>A</p>"));
  EXPECT_EQ(t.GetTopicContentAsMarkdown(QStringLiteral("a")), QStringLiteral("# A"));
  EXPECT_TRUE(t.GetTopicContentAsHtml(QStringLiteral("b")).isEmpty());
}

TEST(Topics, BulkCreationWithItsCaches) {
  Fixture f;
  // Older data with duplicate help ids and contexts: the cache keeps the first.
  f.Add(QStringLiteral("o1"), P, 3, QString(), QStringLiteral("Dup"), 7);
  f.Add(QStringLiteral("o2"), P, 4, QString(), QStringLiteral("dup"), 7);
  f.Add(QStringLiteral("o3"), P, 5, QString(), QStringLiteral("Other"), 12);
  f.fast->RefreshCache();
  const QString neg = f.fast->CreateTopic_Fast(QStringLiteral("Neg"), 0, QString(), QString(), -1);
  EXPECT_EQ(f.topics->GetTopicHelpContext(neg), 13);
  EXPECT_EQ(f.topics->GetCurrentTopic(), neg);  // the cursor stays on the new row
  const QString taken = f.fast->CreateTopic_Fast(QStringLiteral("Dup"), 0, QString(), QString(), 7);
  EXPECT_EQ(f.topics->GetTopicHelpContext(taken), 14);
  EXPECT_EQ(f.topics->GetTopicHelpId(taken), QStringLiteral("Dup1"));
  const QString forty = f.fast->CreateTopic_Fast(QStringLiteral("Link"), 2, QStringLiteral("https://example.org"),
                                                 QStringLiteral("link id"), 40);
  EXPECT_EQ(f.topics->GetTopicHelpContext(forty), 40);
  EXPECT_EQ(f.topics->GetTopicUrlLink(forty), QStringLiteral("https://example.org"));
  EXPECT_EQ(f.topics->GetTopicHelpId(forty), QStringLiteral("linkid"));
  EXPECT_EQ(f.topics->GetTopicKind(forty), 2);
  EXPECT_EQ(f.topics->GetTopicHelpContext(f.fast->CreateTopic_Fast(QStringLiteral("n"), 0, {}, {}, -1)), 41);
  EXPECT_EQ(f.topics->GetTopicOrder(neg), 6);
  EXPECT_EQ(f.topics->GetTopicOrder(forty), 8);
}

TEST(Topics, ContentStoreKeepsLocalCopiesUntilSent) {
  Fixture f;
  f.Add(QStringLiteral("a"), P, 0);
  f.server->Blobs[QStringLiteral("a")] = "server copy";
  auto& t = *f.topics;
  QBuffer empty;
  t.SetTopicContent(QStringLiteral("a"), &empty);
  EXPECT_EQ(f.content->PendingCount(), 0);
  EXPECT_FALSE(t.GetTopicModificationDateTime(QStringLiteral("a")).isValid());
  EXPECT_EQ(t.GetTopicContent(QStringLiteral("a"))->data(), QByteArray("server copy"));
  EXPECT_EQ(t.GetTopicContent(QStringLiteral("none")), nullptr);

  QBuffer doc;
  doc.setData("{\\rtf1 new}");
  doc.open(QIODevice::ReadOnly);
  doc.seek(4);  // the whole stream counts, whatever its position
  t.SetTopicContent(QStringLiteral("a"), &doc);
  EXPECT_TRUE(t.GetTopicModificationDateTime(QStringLiteral("a")).isValid());
  f.server->Calls.clear();
  const auto got = t.GetTopicContent(QStringLiteral("a"));
  EXPECT_EQ(got->data(), QByteArray("{\\rtf1 new}"));
  EXPECT_EQ(got->pos(), 0);
  EXPECT_EQ(t.GetTopicContentChecksum(QStringLiteral("a")),
            QString::fromLatin1(QCryptographicHash::hash("{\\rtf1 new}", QCryptographicHash::Md5).toHex()));
  EXPECT_TRUE(f.server->Calls.isEmpty());  // answered from the local copy

  // A failing send keeps everything for the next try.
  f.server->FailSet = true;
  EXPECT_THROW(f.content->_ApplyUpdates(), Exception);
  EXPECT_EQ(f.content->PendingCount(), 1);
  f.server->FailSet = false;
  f.content->_ApplyUpdates();
  EXPECT_EQ(f.content->PendingCount(), 0);
  EXPECT_EQ(f.server->Blobs.value(QStringLiteral("a")), QByteArray("{\\rtf1 new}"));
  f.server->Calls.clear();
  EXPECT_EQ(t.GetTopicContentChecksum(QStringLiteral("a")).size(), 32);
  EXPECT_EQ(f.server->Calls, QStringList{QStringLiteral("sum a")});

  // A failed fetch is a failure, never an empty document.
  QStringList told;
  f.content->NotifyUser = [&](const QString& m) { told << m; };
  f.server->FailGet = true;
  EXPECT_THROW(t.GetTopicContent(QStringLiteral("a")), EXqvTopicContentFetchError);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].endsWith(QStringLiteral("valid Scrivane project: disk I/O error")));
  EXPECT_EQ(f.content->PendingCount(), 0);

  // Server mode sends at once; closing drops unsent copies.
  f.server->FailGet = false;
  f.content->IsServerMode = [] { return true; };
  doc.close();
  doc.setData("v2");
  t.SetTopicContent(QStringLiteral("a"), &doc);
  EXPECT_EQ(f.content->PendingCount(), 0);
  EXPECT_EQ(f.server->Blobs.value(QStringLiteral("a")), QByteArray("v2"));
  f.content->IsServerMode = nullptr;
  t.SetTopicContent(QStringLiteral("a"), &doc);
  f.content->_CancelUpdates();
  EXPECT_EQ(f.content->PendingCount(), 0);
  f.content->DeleteItem(QStringLiteral("none"));
}

TEST(Topics, ContentsReadAheadAreServedOnceAndNeverStale) {
  Fixture f;
  for (const char* id : {"a", "b", "c"}) {
    f.Add(QString::fromLatin1(id), P, 0);
    f.server->Blobs[QString::fromLatin1(id)] = QByteArray("server ") + id;
  }
  auto& t = *f.topics;
  auto read = [&](const char* id) { return t.GetTopicContent(QString::fromLatin1(id))->data(); };
  QBuffer local;
  local.setData("local b");
  local.open(QIODevice::ReadOnly);
  t.SetTopicContent(QStringLiteral("b"), &local);
  f.server->Calls.clear();
  // Ids that name no topic and topics with an unsent copy are not read; the
  // stand-in has no batched read, so the default reads one by one.
  t.PrefetchTopicContents({QStringLiteral("a"), QStringLiteral("none"), QStringLiteral("b"), QStringLiteral("c")});
  EXPECT_EQ(f.server->Calls, (QStringList{QStringLiteral("get a"), QStringLiteral("get c")}));
  EXPECT_EQ(f.content->PrefetchedCount(), 2);
  f.server->Calls.clear();
  f.server->Blobs[QStringLiteral("a")] = "changed on the server";
  EXPECT_EQ(read("a"), QByteArray("server a"));  // the copy read ahead, once
  EXPECT_EQ(read("b"), QByteArray("local b"));
  EXPECT_EQ(read("a"), QByteArray("changed on the server"));
  EXPECT_EQ(f.server->Calls, QStringList{QStringLiteral("get a")});
  // A write drops the copy read ahead; so does the next prefetch and the end
  // of the reads.
  local.close();
  local.setData("new c");
  local.open(QIODevice::ReadOnly);
  t.SetTopicContent(QStringLiteral("c"), &local);
  f.content->_ApplyUpdates();
  EXPECT_EQ(f.content->PrefetchedCount(), 0);
  EXPECT_EQ(read("c"), QByteArray("new c"));
  t.PrefetchTopicContents({QStringLiteral("a")});
  t.PrefetchTopicContents({QStringLiteral("c")});
  EXPECT_EQ(f.content->PrefetchedCount(), 1);
  f.content->ForgetPrefetchedContents();
  EXPECT_EQ(f.content->PrefetchedCount(), 0);

  // A failing read ahead keeps nothing and tells nobody; the single read
  // then fails and reports as it always does.
  QStringList told;
  f.content->NotifyUser = [&](const QString& m) { told << m; };
  f.server->FailGet = true;
  t.PrefetchTopicContents({QStringLiteral("a"), QStringLiteral("c")});
  EXPECT_EQ(f.content->PrefetchedCount(), 0);
  EXPECT_TRUE(told.isEmpty());
  EXPECT_THROW(t.GetTopicContent(QStringLiteral("a")), EXqvTopicContentFetchError);
  EXPECT_EQ(told.size(), 1);
}
