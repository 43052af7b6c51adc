/*
 * Sends single in-memory changes through the server's business rules and checks how the rules
 * rewrite the new values and whether they let the change go ahead. Change() builds the change,
 * RunRules() finds the rule set by table name and applies it, and the test then reads the result
 * from the same change object, which is edited in place. Values sent by a client, such as a
 * project id, a checksum or a version, are expected to give way to the server's own. The program
 * version is the one piece of shared state, and the last test sets it back after use.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "Xqv.Svr.Schemas.Xqv5.Custom.h"
#include "Xqv.Svr.Variables.h"
#include "Xqv.Version.h"

namespace {

// The default project id for RunRules(); it differs from the "forged" id that the changes carry,
// so a missing stamp shows.
const QString kProject = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Runs a change through the rules of aTable; returns whether it would be
// applied.
bool RunRules(const char* aRules, TXqvSvrChange& aChange, const QString& aProjectId = kProject) {
  auto rules = XqvSvrCreateBusinessRules(QStringLiteral("ServerRules.") + QLatin1String(aRules));
  // An ASSERT cannot be used in a function that returns a value, so an unknown rule set is
  // recorded as a failure and the null pointer is passed over below.
  EXPECT_NE(rules, nullptr) << aRules;
  // Starts as true: a rule set refuses a change by clearing it, and one with no objection need not
  // touch it.
  bool process = true;
  if (rules) rules->BeforeProcessChange(aChange, aProjectId, process);
  return process;
}

// Takes the new values before the old ones, while the struct lists the old ones first. Both are
// QVariantMap, so a mix-up would compile; deletes therefore pass an empty map first and the row
// second.
TXqvSvrChange Change(TXqvSvrChangeType aType, QVariantMap aNew, QVariantMap aOld = {}) {
  return {aType, std::move(aOld), std::move(aNew)};
}

}  // namespace

// Adding or removing a rule set changes the count here. An unknown id yields null, not a default
// rule set.
TEST(BusinessRules, RegistryHoldsThirtyRuleSets) {
  const QStringList ids = XqvSvrBusinessRulesIds();
  EXPECT_EQ(ids.size(), 30);
  EXPECT_EQ(ids.first(), QStringLiteral("ServerRules.Builds"));
  EXPECT_EQ(ids.last(), QStringLiteral("ServerRules.Topics_Tags"));
  EXPECT_EQ(XqvSvrCreateBusinessRules(QStringLiteral("ServerRules.Nothing")), nullptr);
}

TEST(BusinessRules, ProjectStampOnWritesOnly) {
  for (const char* rules : {"Tags", "Builds_Styles", "Topics", "LibraryItems", "TopicsContent", "Secrets"}) {
    // The id sent with the row must be overwritten, not just filled in when absent.
    TXqvSvrChange insert = Change(ctInsert, {{QStringLiteral("idproject"), QStringLiteral("forged")}});
    EXPECT_TRUE(RunRules(rules, insert));
    EXPECT_EQ(insert.NewValues.value(QStringLiteral("idproject")).toString(), kProject) << rules;
    // Without a project id the key is still written: were it missing, value() would return an
    // invalid QVariant, not a string.
    TXqvSvrChange noProject = Change(ctUpdate, {});
    RunRules(rules, noProject, QString());
    EXPECT_EQ(noProject.NewValues.value(QStringLiteral("idproject")), QVariant(QString(QLatin1String("")))) << rules;
  }
  TXqvSvrChange del = Change(ctDelete, {}, {{QStringLiteral("name"), QStringLiteral("t")}});
  EXPECT_TRUE(RunRules("Tags", del));
  EXPECT_FALSE(del.NewValues.contains(QStringLiteral("idproject")));
  // XqvMeta gets no project stamp even on an insert, unlike the tables in the loop above.
  TXqvSvrChange meta = Change(ctInsert, {{QStringLiteral("key"), QStringLiteral("k")}});
  RunRules("XqvMeta", meta);
  EXPECT_FALSE(meta.NewValues.contains(QStringLiteral("idproject")));
}

TEST(BusinessRules, TopicCaptionsDefaultsAndDates) {
  // Only an id and an icon are given, so caption, kind and creation date have to come from the
  // rules, and the icon index -5 is raised to -1.
  TXqvSvrChange insert = Change(ctInsert, {{QStringLiteral("idtopics"), QStringLiteral("T1")},
                                           {QStringLiteral("iconindex"), -5}});
  // The second taken off leaves room for a stamp without milliseconds: at 12:00:05.7 the bound is
  // 12:00:04.7, and a stamp cut to 12:00:05 still passes.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  EXPECT_TRUE(RunRules("Topics", insert));
  const QVariantMap& v = insert.NewValues;
  EXPECT_EQ(v.value(QStringLiteral("caption")).toString(), QStringLiteral("New topic"));
  EXPECT_EQ(v.value(QStringLiteral("kind")).toInt(), 0);
  EXPECT_EQ(v.value(QStringLiteral("iconindex")).toInt(), -1);
  EXPECT_GE(v.value(QStringLiteral("datecreated")).toDateTime(), before);
  EXPECT_FALSE(v.contains(QStringLiteral("datemodified")));

  // Indexes from -1 up stay as they are and lower ones become -1. The null case matters because a
  // null QVariant converts to 0 by itself, which would be a valid index.
  struct Case {
    QVariant icon;
    int expected;
  } icons[] = {{-1, -1}, {0, 0}, {7, 7}, {-2, -1}, {QVariant(), -1}};
  for (const Case& c : icons) {
    // Updates set the modification date and must not bring a creation date along, the reverse of
    // the insert above.
    TXqvSvrChange u = Change(ctUpdate, {{QStringLiteral("iconindex"), c.icon}},
                             {{QStringLiteral("idtopics"), QStringLiteral("T1")}});
    RunRules("Topics", u);
    EXPECT_EQ(u.NewValues.value(QStringLiteral("iconindex")).toInt(), c.expected);
    EXPECT_TRUE(u.NewValues.value(QStringLiteral("datemodified")).toDateTime().isValid());
    EXPECT_FALSE(u.NewValues.contains(QStringLiteral("datecreated")));
  }
  TXqvSvrChange rename = Change(ctUpdate, {{QStringLiteral("caption"), QStringLiteral("A\tB\r\nC\u00a0D")}},
                                {{QStringLiteral("caption"), QStringLiteral("old")}});
  RunRules("Topics", rename);
  EXPECT_EQ(rename.NewValues.value(QStringLiteral("caption")).toString(), QStringLiteral("ABC D"));
  // The id stands in the old values alone, as in an update that leaves the key untouched, so the
  // rules have to look there to recognise the row. Its visibility is then forced from 2 back to 0.
  TXqvSvrChange root = Change(ctUpdate, {{QStringLiteral("visibility"), 2}},
                              {{QStringLiteral("idtopics"), QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC")}});
  RunRules("Topics", root);
  EXPECT_EQ(root.NewValues.value(QStringLiteral("visibility")).toInt(), 0);
}

TEST(BusinessRules, FixedRowsCannotBeDeleted) {
  // Pairs of a refused and an accepted delete. The two topic ids differ only in their last digit,
  // so the whole id has to match, whereas library items are judged by kind, 4 being refused and 1
  // let through.
  struct Case {
    const char* rules;
    const char* field;
    QVariant value;
    bool process;
  } cases[] = {
      {"Topics", "idtopics", QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CC"), false},
      {"Topics", "idtopics", QStringLiteral("923BBCA384CB4BD1B935C8C7AA8AB7CD"), true},
      {"Status", "idstatus", QStringLiteral("921423C5A2124942A3A5AD9457115AB4"), false},
      {"Status", "idstatus", QStringLiteral("other"), true},
      {"LibraryItems", "kind", 4, false},
      {"LibraryItems", "kind", 1, true},
      {"XqvMeta", "key", QStringLiteral("XqvVersion"), false},
      {"XqvMeta", "key", QStringLiteral("SchemaVersion"), false},
      {"XqvMeta", "key", QStringLiteral("Other"), true},
  };
  for (const Case& c : cases) {
    // A delete carries its row in the old values, so that is where the rules must find the key
    // field.
    TXqvSvrChange del = Change(ctDelete, {}, {{QLatin1String(c.field), c.value}});
    EXPECT_EQ(RunRules(c.rules, del), c.process) << c.rules << " " << c.value.toString().toStdString();
  }
}

TEST(BusinessRules, LibraryItemsExtensionsAndBuiltInVariables) {
  // One leading dot at most is removed and the rest is lowered: "..Jpg" keeps its second dot and
  // becomes ".jpg".
  struct Case {
    const char* in;
    const char* out;
  } extensions[] = {{".PNG", "png"}, {"..Jpg", ".jpg"}, {"Rvf", "rvf"}, {"", ""}};
  for (const Case& c : extensions) {
    TXqvSvrChange ch = Change(ctInsert, {{QStringLiteral("extension"), QString::fromLatin1(c.in)}});
    RunRules("LibraryItems", ch);
    EXPECT_EQ(ch.NewValues.value(QStringLiteral("extension")).toString(), QLatin1String(c.out)) << c.in;
  }
  // Id and kind come from the old values and the edits from the new ones. For this known id of
  // kind 4 the rules put back the caption Year and the source 1, whatever the update asked for.
  TXqvSvrChange variable = Change(ctUpdate, {{QStringLiteral("caption"), QStringLiteral("Renamed")},
                                             {QStringLiteral("source"), 3}},
                                  {{QStringLiteral("idlibraryitems"), QStringLiteral("7F954CA9E198407099F1CF5A85D20F09")},
                                   {QStringLiteral("kind"), 4}});
  RunRules("LibraryItems", variable);
  EXPECT_EQ(variable.NewValues.value(QStringLiteral("caption")).toString(), QStringLiteral("Year"));
  EXPECT_EQ(variable.NewValues.value(QStringLiteral("source")).toInt(), 1);
  // Kind 4 with an id the rules do not know: there is no fixed caption to put back, so the one
  // sent is not kept.
  TXqvSvrChange stranger = Change(ctInsert, {{QStringLiteral("idlibraryitems"), QStringLiteral("X")},
                                             {QStringLiteral("kind"), 4}, {QStringLiteral("caption"), QStringLiteral("c")}});
  RunRules("LibraryItems", stranger);
  EXPECT_EQ(stranger.NewValues.value(QStringLiteral("caption")).toString(), QString());
  // The counterpart with kind 1, whose caption passes through unchanged.
  TXqvSvrChange picture = Change(ctInsert, {{QStringLiteral("kind"), 1}, {QStringLiteral("caption"), QStringLiteral("c")}});
  RunRules("LibraryItems", picture);
  EXPECT_EQ(picture.NewValues.value(QStringLiteral("caption")).toString(), QStringLiteral("c"));
}

TEST(BusinessRules, ChecksumsFollowTheContent) {
  const QByteArray abc("abc");
  for (const char* rules : {"TopicsContent", "LibraryItemsContent", "LibraryItemsSourceContent", "Builds_AssetsContent",
                            "Builds_Library_Overrides_Content", "Builds_Library_Overrides_Source"}) {
    // The checksum is computed from the content bytes and replaces the one sent; the expected text
    // is 32 lowercase hex digits.
    TXqvSvrChange ch = Change(ctInsert, {{QStringLiteral("content"), abc}, {QStringLiteral("checksum"), QStringLiteral("forged")}});
    RunRules(rules, ch);
    EXPECT_EQ(ch.NewValues.value(QStringLiteral("checksum")).toString(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    TXqvSvrChange empty = Change(ctUpdate, {{QStringLiteral("content"), QByteArray("")}, {QStringLiteral("checksum"), QStringLiteral("x")}});
    RunRules(rules, empty);
    EXPECT_FALSE(empty.NewValues.value(QStringLiteral("checksum")).isValid()) << rules;
    // With no content in the change, a checksum sent on its own is dropped, since it would
    // describe nothing.
    TXqvSvrChange none = Change(ctInsert, {{QStringLiteral("checksum"), QStringLiteral("x")}});
    RunRules(rules, none);
    EXPECT_FALSE(none.NewValues.value(QStringLiteral("checksum")).isValid()) << rules;
  }
}

TEST(BusinessRules, BuildNamesKeywordRootAndVersionKey) {
  // Build names are cleaned like topic captions: the tab disappears and no space takes its place.
  TXqvSvrChange build = Change(ctInsert, {{QStringLiteral("name"), QStringLiteral("Web\tsite")}});
  RunRules("Builds", build);
  EXPECT_EQ(build.NewValues.value(QStringLiteral("name")).toString(), QStringLiteral("Website"));
  // The fixed keyword row is recognised by the id in its old values and keeps its caption, while
  // the next case has another id, this time in the new values, and may be renamed.
  TXqvSvrChange keyword = Change(ctUpdate, {{QStringLiteral("caption"), QStringLiteral("Mine")}},
                                 {{QStringLiteral("idkeywords"), QStringLiteral("C674637898DE49E3BB4167F6BFCE2FEB")}});
  RunRules("Keywords", keyword);
  EXPECT_EQ(keyword.NewValues.value(QStringLiteral("caption")).toString(), QStringLiteral("Project keywords"));
  TXqvSvrChange other = Change(ctUpdate, {{QStringLiteral("idkeywords"), QStringLiteral("K")},
                                          {QStringLiteral("caption"), QStringLiteral("Mine")}});
  RunRules("Keywords", other);
  EXPECT_EQ(other.NewValues.value(QStringLiteral("caption")).toString(), QStringLiteral("Mine"));
  // The value sent for the XqvVersion key is replaced by the running program's version.
  TXqvSvrChange version = Change(ctUpdate, {{QStringLiteral("key"), QStringLiteral("XqvVersion")},
                                            {QStringLiteral("value"), QStringLiteral("0.0.0.0")}});
  RunRules("XqvMeta", version);
  EXPECT_EQ(version.NewValues.value(QStringLiteral("value")).toString(), XqvProgramVersion());
  SetProgramVersion(QStringLiteral("10.1.2.3"));
  // The same change goes through again, already holding the first version, which shows that the
  // rules overwrite the value and ask for the current version on each run.
  RunRules("XqvMeta", version);
  EXPECT_EQ(version.NewValues.value(QStringLiteral("value")).toString(), QStringLiteral("10.1.2.3"));
  // The version outlives this test within the process, so it is taken back here. The checks above
  // are EXPECTs and do not return early, so this line is reached even when one of them fails.
  SetProgramVersion(QString());
}
