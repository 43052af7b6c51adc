// Build actions and build styles on a project of the real server library:
// the moves of one order sequence shared by both groups, copies between
// builds, the overrides of a style, and what the file holds after the save
// (read with sqlite3).
#include "BuildsSideFixture.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsStyles.h"

using namespace buildside;

namespace {

// x (pre-build), y (post-build), z (pre-build) at the orders 0, 1, 2.
struct Xyz {
  // Ids as returned by CreateBuildAction, not the names; the names are set separately so that
  // results can be read as text.
  QString x, y, z;
};
// Creates three actions in a build and gives them the kinds and names the tests expect. The braces
// matter: initializers in a braced list run from left to right, so x, y and z are created in that
// order and get 0, 1 and 2. Function call arguments would give no such guarantee.
Xyz Actions(const QString& aBuild) {
  Xyz a{XqvBuildsActions->CreateBuildAction(aBuild), XqvBuildsActions->CreateBuildAction(aBuild),
        XqvBuildsActions->CreateBuildAction(aBuild)};
  // A new action has kind 1, post-build, so x and z are switched to 0 and y is left as created.
  XqvBuildsActions->SetBuildActionKind(a.x, 0);
  XqvBuildsActions->SetBuildActionKind(a.z, 0);
  XqvBuildsActions->SetBuildActionName(a.x, QStringLiteral("x"));
  XqvBuildsActions->SetBuildActionName(a.y, QStringLiteral("y"));
  XqvBuildsActions->SetBuildActionName(a.z, QStringLiteral("z"));
  return a;
}

// "name:order" of the build's actions in list order.
QString Orders(const QString& aBuild, bool doPre = true, bool doPost = true) {
  // The two flags choose the groups to list, but the numbers shown are the stored ones. A filtered
  // list can therefore have gaps.
  QStringList r;
  for (const auto& a : XqvBuildsActions->GetBuildActionsList(aBuild, doPre, doPost))
    r << QStringLiteral("%1:%2").arg(a.name).arg(a.order);
  return r.join(QLatin1Char(' '));
}

}  // namespace

// Runs each move on a build of its own, so no case depends on an earlier one, and checks the
// result twice: in the open project and, after the save, in the file.
TEST_F(Project, ActionMovesShareOneSequenceAndStayWithinTheirGroup) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // This action exists but belongs to another build, which makes it a different case from the
  // unknown id NONE.
  const QString other = Build(QStringLiteral("Other"));
  const QString foreign = XqvBuildsActions->CreateBuildAction(other);
  struct Case {
    const char* move;
    std::function<void(const Xyz&)> run;
    const char* orders;  // after the move, in list order
  };
  // A moved action takes the target's place and pushes what stands there and after it up by one,
  // across both groups; the gap it leaves stays open. For y before z, y takes 2 and z becomes 3,
  // so 1 is unused. For x after z, x takes 3 and 0 is unused. Moving last takes the highest order
  // plus one, even for the action that already holds it, so z goes from 2 to 3.
  const std::vector<Case> cases = {
      {"z up: before x, the previous pre-build action", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionUp(a.z); },
       "z:0 x:1 y:2"},
      {"y up: no post-build action before it", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionUp(a.y); },
       "x:0 y:1 z:2"},
      {"x down: after z", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionDown(a.x); }, "y:1 z:2 x:3"},
      {"z down: the last pre-build action", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionDown(a.z); },
       "x:0 y:1 z:2"},
      {"x after z", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionAfter(a.x, a.z); }, "y:1 z:2 x:3"},
      {"z after x", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionAfter(a.z, a.x); }, "x:0 z:1 y:2"},
      {"z before x", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionBefore(a.z, a.x); }, "z:0 x:1 y:2"},
      {"y before z", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionBefore(a.y, a.z); }, "x:0 y:2 z:3"},
      {"z first", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionFirst(a.z); }, "z:0 x:1 y:2"},
      {"x first: already", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionFirst(a.x); }, "x:0 y:1 z:2"},
      {"x last", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionLast(a.x); }, "y:1 z:2 x:3"},
      {"z last: one more than itself", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionLast(a.z); },
       "x:0 y:1 z:3"},
      {"x before itself", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionBefore(a.x, a.x); }, "x:0 y:1 z:2"},
      {"x before nothing", [](const Xyz& a) { XqvBuildsActions->MoveBuildActionBefore(a.x, QString()); },
       "x:0 y:1 z:2"},
      {"x after another build's action",
       [&](const Xyz& a) { XqvBuildsActions->MoveBuildActionAfter(a.x, foreign); }, "x:0 y:1 z:2"},
      {"an unknown action up", [](const Xyz&) { XqvBuildsActions->MoveBuildActionUp(QStringLiteral("NONE")); },
       "x:0 y:1 z:2"},
  };
  // Both lists run parallel to cases, so one index finds the build, its expected text and the move
  // when the file is read.
  QStringList builds, expected;
  for (const Case& c : cases) {
    const QString b = Build(QString::fromLatin1(c.move));
    const Xyz a = Actions(b);
    // Stops the test if the start differs, because the expected orders are worked out from 0, 1,
    // 2.
    ASSERT_EQ(Orders(b), QStringLiteral("x:0 y:1 z:2")) << c.move;
    c.run(a);
    EXPECT_EQ(Orders(b), QString::fromLatin1(c.orders)) << c.move;
    builds << b;
    expected << QString::fromLatin1(c.orders);
  }
  // The groups of the first case's build: the pre-build list holds z, x; a
  // post-build action is outside a pre-build-only selection.
  const Xyz first{XqvBuildsActions->GetBuildActionFirst(builds[0], true, false), QString(), QString()};
  // The whole build reads z:0 x:1 y:2 after the move; without the post-build group, y drops out
  // and the other numbers stay.
  EXPECT_EQ(Orders(builds[0], true, false), QStringLiteral("z:0 x:1"));
  EXPECT_EQ(XqvBuildsActions->GetBuildActionName(first.x), QStringLiteral("z"));
  const QString y = XqvBuildsActions->GetBuildActionFirst(builds[0], false, true);
  // y is not part of the pre-build selection, so there is no position to go on from and the answer
  // is an empty id.
  EXPECT_EQ(XqvBuildsActions->GetBuildActionNext(y, true, false), QString());
  // With both groups selected the order is z, x, y. The action before y and the one after z must
  // both be x, reached from opposite ends.
  EXPECT_EQ(XqvBuildsActions->GetBuildActionPrevious(y, true, true),
            XqvBuildsActions->GetBuildActionNext(first.x, true, true));

  SaveAndClose();
  for (int i = 0; i < builds.size(); ++i) {
    QStringList stored;
    // ORDER is an SQL keyword, so the column name needs its double quotes. Sorting by it gives the
    // rows in list order, one per line, ready to compare with the text from Orders.
    for (const QString& line : Sql(QStringLiteral("SELECT name||':'||\"order\" FROM builds_actions WHERE idbuild = '%1' "
                                                  "ORDER BY \"order\"")
                                       .arg(builds[i]))
                                   .split(QLatin1Char('\n')))
      stored << line;
    EXPECT_EQ(stored.join(QLatin1Char(' ')), expected[i]) << cases[i].move;
  }
}

TEST_F(Project, ActionsAreCreatedLastReadWithDefaultsAndCopiedWithNewIds) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString a = Build(QStringLiteral("A")), b = Build(QStringLiteral("B"));
  // Creating an action for an unknown build is answered with an empty id.
  EXPECT_EQ(XqvBuildsActions->CreateBuildAction(QStringLiteral("NOSUCHBUILD")), QString());
  const Xyz s = Actions(a);
  // y is the one to look at: Actions gave it a name but left its kind and enabled state as
  // created.
  const auto info = XqvBuildsActions->GetBuildActionInfo(s.y);
  EXPECT_EQ(info.kind, 1);  // a new action is post-build and enabled
  EXPECT_TRUE(info.enabled);
  EXPECT_EQ(info.order, 1);
  // An unknown id: the getters' defaults; the record is empty.
  EXPECT_EQ(XqvBuildsActions->GetBuildActionKind(QStringLiteral("NONE")), 1);
  // Through these getters a missing action looks like a newly created one, so they cannot tell
  // whether an id exists.
  EXPECT_TRUE(XqvBuildsActions->GetBuildActionEnabled(QStringLiteral("NONE")));
  EXPECT_EQ(XqvBuildsActions->GetBuildActionOrder(QStringLiteral("NONE")), 0);
  EXPECT_EQ(XqvBuildsActions->GetBuildActionInfo(QStringLiteral("NONE")), TXqvBuildActionInstanceInfo());

  // The kind is stored in 8 bits.
  XqvBuildsActions->SetBuildActionKind(s.y, 256);
  // 256 modulo 256 is 0, so y has become a pre-build action until the next line sets it back.
  EXPECT_EQ(XqvBuildsActions->GetBuildActionKind(s.y), 0);
  XqvBuildsActions->SetBuildActionKind(s.y, 1);
  // Gives z values that differ from those of a new action, so that a field missed by the copy
  // shows up in the comparisons below.
  XqvBuildsActions->SetBuildActionEnabled(s.z, false);
  XqvBuildsActions->SetBuildActionDescription(s.z, QStringLiteral("Upload"));
  XqvBuildsActions->SetBuildActionActionType(s.z, QStringLiteral("ftp"));
  XqvBuildsActions->SetBuildActionContent(s.z, QStringLiteral("<action><host>h</host></action>"));

  // Deleting renumbers nothing; the copies are numbered from 0 in the
  // source's order and replace the destination's own actions.
  ASSERT_TRUE(XqvBuildsActions->DeleteBuildAction(s.y));
  EXPECT_FALSE(XqvBuildsActions->DeleteBuildAction(s.y));
  // With y gone, x goes from 0 to 3, one above z at 2. The list order is now the reverse of the
  // creation order, so the copy below must follow the order numbers to pass.
  XqvBuildsActions->MoveBuildActionLast(s.x);
  EXPECT_EQ(Orders(a), QStringLiteral("z:2 x:3"));
  // The destination starts with three actions of its own, whose ids are kept to prove later that
  // they are gone.
  const Xyz old = Actions(b);
  // The source's 2 and 3 become 0 and 1 in the copy.
  XqvBuildsActions->CopyBuildActionsToBuild(a, b);
  EXPECT_EQ(Orders(b), QStringLiteral("z:0 x:1"));
  XqvBuildsActions->CopyBuildActionsToBuild(a, a);  // nothing, not an empty build
  EXPECT_EQ(Orders(a), QStringLiteral("z:2 x:3"));
  XqvBuildsActions->CopyBuildActionsToBuild(a, QStringLiteral("NOSUCHBUILD"));
  const auto copies = XqvBuildsActions->GetBuildActionsList(b, true, true);
  ASSERT_EQ(copies.size(), 2);
  // A copy must take neither a source id nor one of the ids it replaced.
  for (const QString& id : {s.x, s.z, old.x, old.y, old.z})
    EXPECT_NE(copies[0].id, id);
  // The expected copy is the source record with its id and order exchanged; the remaining fields
  // have to match as they are.
  TXqvBuildActionInstanceInfo z = XqvBuildsActions->GetBuildActionInfo(s.z);
  z.id = copies[0].id;
  z.order = 0;
  EXPECT_EQ(copies[0], z);

  SaveAndClose();
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM builds_actions WHERE idaction IN ('%1','%2','%3')")
                    .arg(old.x, old.y, old.z)),
            QStringLiteral("0"));
  // In SQLite, joining text with NULL gives NULL, which would blank the whole row, hence ifnull.
  // True is stored as -1 and false as 0, so x, still enabled, reads -1.
  EXPECT_EQ(Sql(QStringLiteral("SELECT name||'|'||\"order\"||'|'||kind||'|'||enabled||'|'||ifnull(description,'')||'|'||ifnull(actiontype,'')"
                               " FROM builds_actions WHERE idbuild = '%1' ORDER BY \"order\"")
                    .arg(b)),
            QStringLiteral("z|0|0|0|Upload|ftp\nx|1|0|-1||"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM builds_actions WHERE idbuild = 'NOSUCHBUILD'")), QStringLiteral("0"));
}

// An override belongs to a build and a style name, both matched without regard to letter case. The
// test fills build a, keeps its list as the reference for the copies, and then checks the file.
TEST_F(Project, StyleOverridesOfABuildAndTheirCopies) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString a = Build(QStringLiteral("A")), b = Build(QStringLiteral("B"));
  // The switch first: a row with an empty definition; the definition given
  // under another letter case edits that row and keeps its name.
  XqvBuildsStyles->SetBuildStyleEnabled(a, QStringLiteral("Heading 1"), true);
  EXPECT_EQ(XqvBuildsStyles->GetBuildStyleContent(a, QStringLiteral("Heading 1")), QString());
  XqvBuildsStyles->SetBuildStyleContent(a, QStringLiteral("HEADING 1"), QStringLiteral("<style h1/>"));
  XqvBuildsStyles->SetBuildStyleContent(a, QStringLiteral("Normal"), QStringLiteral("<style n/>"));
  // Setting a definition first creates the override switched off; it takes SetBuildStyleEnabled to
  // turn it on.
  EXPECT_FALSE(XqvBuildsStyles->GetBuildStyleEnabled(a, QStringLiteral("Normal")));
  EXPECT_TRUE(XqvBuildsStyles->GetBuildStyleEnabled(a.toLower(), QStringLiteral("heading 1")));
  // Blank ids and names, and ids of no build, store nothing and raise nothing.
  XqvBuildsStyles->SetBuildStyleContent(QStringLiteral(" "), QStringLiteral("Normal"), QStringLiteral("x"));
  XqvBuildsStyles->SetBuildStyleContent(a, QString(), QStringLiteral("x"));
  XqvBuildsStyles->SetBuildStyleEnabled(a, QStringLiteral("\t"), true);
  XqvBuildsStyles->SetBuildStyleEnabled(QStringLiteral("NOSUCHBUILD"), QStringLiteral("Normal"), true);
  XqvBuildsStyles->DeleteBuildStyle(a, QStringLiteral("Not overridden"));
  const TXqvBuildStyleInfoArray list = XqvBuildsStyles->GetBuildStyleList(a);
  // Two entries prove that HEADING 1 edited the existing row, and that the blank, unknown and
  // deleting calls above left nothing behind.
  EXPECT_EQ(list, (TXqvBuildStyleInfoArray{{QStringLiteral("Heading 1"), true, QStringLiteral("<style h1/>")},
                                           {QStringLiteral("Normal"), false, QStringLiteral("<style n/>")}}));

  // A copy replaces the destination's own overrides; a copy onto itself
  // keeps everything; a copy from a build without overrides clears.
  const QString c = Build(QStringLiteral("C"));
  // Normal clashes with an override of a, while Code has no counterpart there. A copy that merged
  // instead of replacing would leave Code in the list.
  XqvBuildsStyles->SetBuildStyleContent(b, QStringLiteral("Normal"), QStringLiteral("<b's own/>"));
  XqvBuildsStyles->SetBuildStyleEnabled(b, QStringLiteral("Code"), true);
  XqvBuildsStyles->CopyBuildStylesToBuild(a, b);
  EXPECT_EQ(XqvBuildsStyles->GetBuildStyleList(b), list);
  // Source and destination are the same here, so clearing the destination first would lose the
  // overrides before they were read.
  XqvBuildsStyles->CopyBuildStylesToBuild(a, a);
  EXPECT_EQ(XqvBuildsStyles->GetBuildStyleList(a), list);
  XqvBuildsStyles->SetBuildStyleEnabled(c, QStringLiteral("Code"), true);
  // An unknown source build counts as one without overrides, so c loses its Code entry.
  XqvBuildsStyles->CopyBuildStylesToBuild(QStringLiteral("NOSUCHBUILD"), c);
  EXPECT_TRUE(XqvBuildsStyles->GetBuildStyleList(c).isEmpty());
  XqvBuildsStyles->DeleteBuildStyle(a, QStringLiteral("normal"));

  SaveAndClose();
  EXPECT_EQ(Sql(QStringLiteral("SELECT name||'|'||enabled||'|'||ifnull(content,'') FROM builds_styles WHERE idbuild = '%1'"
                               " ORDER BY name")
                    .arg(b)),
            QStringLiteral("Heading 1|-1|<style h1/>\nNormal|0|<style n/>"));
  // The deletion named the style normal in lower case and still removed Normal, so one row is
  // left.
  EXPECT_EQ(Sql(QStringLiteral("SELECT name FROM builds_styles WHERE idbuild = '%1'").arg(a)), QStringLiteral("Heading 1"));
  // Build c was cleared and the calls with blank or unknown build ids stored nothing, so no rows
  // may exist outside a and b.
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM builds_styles WHERE idbuild NOT IN ('%1','%2')").arg(a, b)),
            QStringLiteral("0"));
}
