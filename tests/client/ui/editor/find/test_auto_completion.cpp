// The auto-completion popup offscreen: the mode the typed word asks for,
// the list of each mode sorted and filtered without regard to case, the
// breadcrumbs of topics, the keys, and the record the callback receives.
#include <QLineEdit>
#include <QTest>
#include <optional>

#include "FindFixture.h"
#include "Xqv.Cli.Forms.AutoCompletion.h"
#include "Xqv.Types.Tree.Entities.h"
#include "u_Cli_Func_LibraryItems.h"

using namespace findtest;

namespace {

// Runs the popup over four topics that have captions but no content. Show opens it with a typed
// text and a callback that stores the answer in Chosen and counts it in Calls, Key sends keys to
// the filter box, and the tests then read the visible rows. A count of 0 after the popup closed
// means it closed without an answer, so tests check Calls before they read Chosen. The two plain
// tests need no window, because they call static functions of the popup.
class AutoCompletionTest : public TFindFixture {
 protected:
  void SetUp() override {
    TFindFixture::SetUp();
    // A fatal failure in the base SetUp returns from that function only, so it is asked for here
    // before topics are added to a project that may not exist.
    if (HasFatalFailure()) return;
    // The topics are created out of alphabetical order, so the sorted list the tests expect cannot
    // be the order of creation. The null fill makes AddTopic skip the editor and set the caption
    // only.
    Beta = AddTopic(QStringLiteral("beta"), nullptr);
    Alpha = AddTopic(QStringLiteral("Alpha"), nullptr);
    Gamma = AddTopic(QStringLiteral("gamma"), nullptr);
    Child = AddTopic(QStringLiteral("alpha child"), nullptr);
    // With beta as its parent, this topic has a breadcrumb that differs from its caption.
    ASSERT_TRUE(XqvTopics->MoveTopic(Child, Beta, xtamAddChild));
    P = std::make_unique<TwinAutoCompletion>();
  }
  void TearDown() override {
    // Without this reset the popup would live until the fixture object is destroyed, which is
    // after the base TearDown has run.
    P.reset();
    TFindFixture::TearDown();
  }
  void Show(const QString& aText, QObject* anEditor = nullptr) {
    // A test may call Show several times, so the last answer and count are dropped first. What is
    // read afterwards belongs to the latest popup.
    Chosen.reset();
    Calls = 0;
    P->ShowAutoCompletion(anEditor, aText, [this](QObject* aSender, const TXqvAutoCompletionAction& anAction) {
      EXPECT_EQ(aSender, P.get());
      Chosen = anAction;
      ++Calls;
    });
  }
  QStringList Captions() const {
    QStringList out;
    for (int r = 0; r < P->VisibleRowCount(); ++r) out << P->VisibleRowCaption(r);
    return out;
  }
  void Key(int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier) {
    QTest::keyClick(P->edFilter, Qt::Key(aKey), aModifiers);
  }

  QString Alpha, Beta, Gamma, Child;
  std::unique_ptr<TwinAutoCompletion> P;
  std::optional<TXqvAutoCompletionAction> Chosen;
  int Calls = 0;
};

}  // namespace

TEST(AutoCompletionModeTest, TheTypedWordChoosesTheMode) {
  struct TCase {
    QString Text;
    TXqvAutoCompletionMode Mode;
    QString Filter;
  } const cases[] = {
      {"#", amInsertAnchorLink, ""},           {"#intro", amInsertAnchorLink, "intro"},
      {"!pic", amInsertLibraryItem, "pic"},    {"HTTPS://x.org", amInsertHyperlink, "HTTPS://x.org"},
      {"ftp://", amInsertHyperlink, "ftp://"}, {"mailto:me@x.org", amInsertTopicLink, "mailto:me@x.org"},
      {"http:", amInsertTopicLink, "http:"},   {"", amInsertTopicLink, ""},
      {"intro", amInsertTopicLink, "intro"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    QString filter;
    EXPECT_EQ(TwinAutoCompletion::ModeForText(c.Text, filter), c.Mode);
    EXPECT_EQ(filter, c.Filter);
  }
}

TEST(AutoCompletionModeTest, BreadcrumbsFollowTheParentsAndEndOnCycles) {
  const QString project = XQV_PROJECT_TOPIC_ID;
  const auto topic = [](const char* anId, const char* aCaption, const QString& aParent) {
    TXqvTopicsInfo t;
    t.Id = QLatin1String(anId);
    t.Caption = QLatin1String(aCaption);
    t.ParentId = aParent;
    return t;
  };
  // C stands before its parent B, so a path cannot depend on parents coming first. X and Y are
  // each other's parent, and the parent of O is not in the list.
  const std::vector<TXqvTopicsInfo> topics = {
      topic("C", "Child", "B"), topic("B", "Book", project), topic("G", "Grandchild", "C"),
      topic("X", "Ex", "Y"),    topic("Y", "Why", "X"),      topic("O", "Orphan", "MISSING"),
  };
  const QHash<QString, QString> crumbs = TwinAutoCompletion::BuildBreadcrumbs(topics);
  EXPECT_EQ(crumbs.value("B"), QStringLiteral("Book"));
  EXPECT_EQ(crumbs.value("C"), QStringLiteral("Book > Child"));
  EXPECT_EQ(crumbs.value("G"), QStringLiteral("Book > Child > Grandchild"));
  // The walk goes from X up to Y and to X again, and ends at the first repeated topic, which is
  // still written: hence "Ex" at both ends.
  EXPECT_EQ(crumbs.value("X"), QStringLiteral("Ex > Why > Ex"));
  EXPECT_EQ(crumbs.value("O"), QStringLiteral("Orphan"));
  EXPECT_FALSE(crumbs.contains(project));
}

TEST_F(AutoCompletionTest, TopicsAreSortedFilteredWithoutCaseAndTheChoiceReachesTheCallback) {
  Show(QString());
  EXPECT_TRUE(P->isVisible());
  EXPECT_EQ(P->GetMode(), amInsertTopicLink);
  EXPECT_EQ(P->windowTitle(), QStringLiteral("Auto-completion: link to topic..."));
  EXPECT_EQ(Captions(), (QStringList{"Alpha", "alpha child", "beta", "gamma"}));
  EXPECT_EQ(P->VisibleRowHint(1), QStringLiteral("beta > alpha child"));
  EXPECT_EQ(P->VisibleRowKind(0), 100);

  QTest::keyClicks(P->edFilter, QStringLiteral("ALPHA"));
  EXPECT_EQ(Captions(), (QStringList{"Alpha", "alpha child"}));
  EXPECT_EQ(P->CurrentVisibleRow(), 0);
  Key(Qt::Key_Up);  // from the first row to the last
  EXPECT_EQ(P->CurrentVisibleRow(), 1);
  Key(Qt::Key_Down);  // from the last to the first
  EXPECT_EQ(P->CurrentVisibleRow(), 0);
  Key(Qt::Key_Down);
  // The current row is now 1, so the answer must be "alpha child" and not simply the first row.
  Key(Qt::Key_Return);
  EXPECT_FALSE(P->isVisible());
  ASSERT_EQ(Calls, 1);
  EXPECT_EQ(Chosen->mode, amInsertTopicLink);
  EXPECT_EQ(Chosen->id, Child);
  EXPECT_EQ(Chosen->text, QStringLiteral("alpha child"));

  // A text no caption holds empties the list; Enter only closes.
  Show(QStringLiteral("zzz"));
  EXPECT_EQ(P->VisibleRowCount(), 0);
  // The text is fully selected, so the next typed character would replace it.
  EXPECT_EQ(P->edFilter->selectedText(), QStringLiteral("zzz"));
  Key(Qt::Key_Return);
  EXPECT_FALSE(P->isVisible());
  EXPECT_EQ(Calls, 0);
  // Escape closes without an answer.
  Show(QStringLiteral("gam"));
  // "gam" does match a topic, so the missing answer after Escape is due to the key and not to an
  // empty list.
  EXPECT_EQ(P->edFilter->cursorPosition(), 3);
  Key(Qt::Key_Escape);
  EXPECT_FALSE(P->isVisible());
  EXPECT_EQ(Calls, 0);
}

TEST_F(AutoCompletionTest, CtrlSpaceWalksTheModesKeepingTheFilterText) {
  const QString picture = XqvLibraryItems->CreateItem();
  XqvLibraryItems->SetItemKind(picture, 1);
  XqvLibraryItems->SetItemCaption(picture, QStringLiteral("Picture of a cat"));
  const QString folder = XqvLibraryItems->CreateItem();
  // The folder's caption also holds "pict", so its absence from the rows below comes from its kind
  // and not from the filter.
  XqvLibraryItems->SetItemKind(folder, 8);
  XqvLibraryItems->SetItemCaption(folder, QStringLiteral("Pictures folder"));
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(editor);
  edit->RVData().Clear();
  Para(edit->RVData(), QStringLiteral("one"));
  Para(edit->RVData(), QStringLiteral("two"));
  // The checkpoint names of this editor's items are the anchors offered in anchor mode, which is
  // why the editor is passed to Show.
  edit->RVData().SetCheckpointInfo(0, {}, QStringLiteral("pictures"), false);
  edit->RVData().SetCheckpointInfo(1, {}, QStringLiteral("Top"), false);

  Show(QStringLiteral("!pict"), editor);
  EXPECT_EQ(P->GetMode(), amInsertLibraryItem);
  EXPECT_EQ(P->edFilter->text(), QStringLiteral("pict"));
  EXPECT_EQ(Captions(), QStringList{"Picture of a cat"}) << Captions().join(",").toStdString();
  EXPECT_EQ(P->VisibleRowKind(0), 301);
  // An empty filter lets through all that the mode offers, so the loop also covers captions
  // without "pict".
  P->ApplyFilter(QString());
  for (int r = 0; r < P->VisibleRowCount(); ++r) {
    EXPECT_NE(P->VisibleRowId(r), folder);
    EXPECT_NE(P->VisibleRowId(r), XQV_ROOT_LIBRARY_ITEM_ID);
    EXPECT_FALSE(P->VisibleRowCaption(r).isEmpty());
  }
  P->ApplyFilter(QStringLiteral("pict"));

  // The order of the steps matters, as each starts in the mode the last one left: library item,
  // hyperlink, topic, anchor, library item, and with Shift back to anchor. Topic mode is empty
  // because no topic caption holds "pict".
  struct TStep {
    Qt::KeyboardModifiers Modifiers;
    TXqvAutoCompletionMode Mode;
    QStringList Captions;
  } const steps[] = {
      {Qt::ControlModifier, amInsertHyperlink, {"Insert hyperlink to pict"}},
      {Qt::ControlModifier, amInsertTopicLink, {}},
      {Qt::ControlModifier, amInsertAnchorLink, {"pictures"}},
      {Qt::ControlModifier, amInsertLibraryItem, {"Picture of a cat"}},
      {Qt::ControlModifier | Qt::ShiftModifier, amInsertAnchorLink, {"pictures"}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(int(s.Mode));
    Key(Qt::Key_Space, s.Modifiers);
    EXPECT_EQ(P->GetMode(), s.Mode);
    EXPECT_EQ(P->edFilter->text(), QStringLiteral("pict"));
    EXPECT_EQ(Captions(), s.Captions);
  }
  // The anchor mode lists every anchor for "#" alone.
  Show(QStringLiteral("#"), editor);
  // A comparison by character code would put "Top" first, since capitals come before small
  // letters.
  EXPECT_EQ(Captions(), (QStringList{"pictures", "Top"}));
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  ASSERT_EQ(Calls, 1);
  EXPECT_EQ(Chosen->mode, amInsertAnchorLink);
  EXPECT_EQ(Chosen->id, QStringLiteral("Top"));
  EXPECT_EQ(Chosen->text, QStringLiteral("Top"));
  XqvEditor->DestroyTemporaryEditor(editor);
}

TEST_F(AutoCompletionTest, TheHyperlinkRowFollowsTheTypedAddressWhichTheCallbackGetsAsTyped) {
  Show(QStringLiteral("HTTPS://x.org"));
  EXPECT_EQ(P->GetMode(), amInsertHyperlink);
  EXPECT_EQ(P->windowTitle(), QStringLiteral("Auto-completion: insert hyperlink..."));
  // The typed text is added to the address. The space in it is plain text, as only Ctrl+Space
  // changes the mode.
  QTest::keyClicks(P->edFilter, QStringLiteral("/a b"));
  EXPECT_EQ(Captions(), QStringList{"Insert hyperlink to HTTPS://x.org/a b"});
  Key(Qt::Key_Return);
  ASSERT_EQ(Calls, 1);
  EXPECT_EQ(Chosen->mode, amInsertHyperlink);
  EXPECT_EQ(Chosen->id, TwinAutoCompletion::HyperlinkEntryId);
  // The answer carries the bare address, not the row's caption with "Insert hyperlink to" before
  // it.
  EXPECT_EQ(Chosen->text, QStringLiteral("HTTPS://x.org/a b"));

  // SetMode with the mode it has changes nothing; another changes the
  // caption only.
  P->SetMode(amInsertHyperlink);
  EXPECT_EQ(Captions(), QStringList{"Insert hyperlink to HTTPS://x.org/a b"});
  P->SetMode(amInsertAnchorLink);
  EXPECT_EQ(P->windowTitle(), QStringLiteral("Auto-completion: link to anchor in this topic..."));
  // The one row is left over from hyperlink mode: SetMode alone does not build the list again.
  EXPECT_EQ(P->VisibleRowCount(), 1);
}
