// The keywords panel offscreen over a copy of the sample project: the marks
// and their toggle by a click on the image, the "Associated only" filter
// through topic changes, saving, reopening, a new project and a hidden
// toolbar, renaming in place, drops in the five attach modes and the keys.
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolBar>

#include "KeywordsFixture.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Utils.h"

namespace {

class KeywordsPanel : public KeywordsFixture {
 protected:
  void SetUp() override {
    KeywordsFixture::SetUp();
    ASSERT_FALSE(OpenSampleCopy().isEmpty());
    ShowPanel();
  }
  void ClickImage(const QString& aKeywordId) {
    const QRect r = Tree->SourceImageRect(Frame->NodeOf(aKeywordId));
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, r.center());
    QApplication::processEvents();
  }
  void Key(int aKey, Qt::KeyboardModifiers aModifiers = {}, const QString& aText = {}) {
    Tree->setFocus();
    QTest::keyClick(Tree, Qt::Key(aKey), aModifiers);
    (void)aText;
    QApplication::processEvents();
  }
  QString ParentCaption(const QString& aCaption) {
    return XqvKeywords->GetKeywordCaption(XqvKeywords->GetKeywordParent(KeywordId(aCaption)));
  }
};

TEST_F(KeywordsPanel, ImagesAndTheToggleByAClickOnTheImage) {
  // The sample stores no status of the tree: it opens expanded.
  for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false))
    if (XqvKeywords->GetKeywordDirectChildrenCount(k.Id) > 0)
      EXPECT_TRUE(Tree->IsExpanded(Frame->NodeOf(k.Id))) << k.Caption.toStdString();
  const QString keywords = KeywordId(QStringLiteral("Keywords"));
  const QString writing = KeywordId(QStringLiteral("Writing"));
  const QString topic = TopicId(QStringLiteral("Keywords"));
  SetTopic(topic);
  EXPECT_EQ(Image(XQV_PROJECT_KEYWORD_ID), 0);
  EXPECT_EQ(Image(keywords), 2);
  EXPECT_EQ(Image(writing), 1);
  EXPECT_EQ(Tree->model()->index(0, 0).data().toString(), QStringLiteral("Project keywords"));
  const struct {
    const char* Topic;
    const char* Keyword;  // nullptr: the project keyword
    int Before, After;
    QStringList Stored;  // the topic's keywords after the click
  } cases[] = {
      {"Keywords", "Keywords", 2, 1, {}},
      {"Keywords", "Keywords", 1, 2, {QStringLiteral("Keywords")}},
      {"Keywords", "Writing", 1, 2, {QStringLiteral("Keywords"), QStringLiteral("Writing")}},
      {"Keywords", nullptr, 0, 0, {QStringLiteral("Keywords"), QStringLiteral("Writing")}},
      // The project topic stands for no topic: nothing is marked and a click
      // changes nothing.
      {"Scrivane sample", "Writing", 1, 1, {}},
  };
  for (const auto& c : cases) {
    const QString t = QString::fromUtf8(c.Topic) == QLatin1String("Scrivane sample") ? XQV_PROJECT_TOPIC_ID
                                                                                     : TopicId(QString::fromUtf8(c.Topic));
    SetTopic(t);
    const QString k = c.Keyword ? KeywordId(QString::fromUtf8(c.Keyword)) : XQV_PROJECT_KEYWORD_ID;
    EXPECT_EQ(Image(k), c.Before) << c.Topic << " " << (c.Keyword ? c.Keyword : "-");
    ClickImage(k);
    EXPECT_EQ(Image(k), c.After) << c.Topic << " " << (c.Keyword ? c.Keyword : "-");
    EXPECT_EQ(TopicKeywords(t), c.Stored) << c.Topic;
  }
  // The project topic has no keyword: every mark but the root is 1.
  for (const TXqvKeywordsInfo& k : XqvKeywords->GetKeywordList(false)) EXPECT_EQ(Image(k.Id), 1) << k.Caption.toStdString();
  // A click beside the image changes nothing.
  SetTopic(topic);
  const QRect r = Tree->SourceImageRect(Frame->NodeOf(writing));
  QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, QPoint(r.right() + 40, r.center().y()));
  EXPECT_EQ(TopicKeywords(topic), (QStringList{QStringLiteral("Keywords"), QStringLiteral("Writing")}));
  // The focused keyword is the current one, and its association the
  // action's check mark.
  FocusKeyword(writing);
  EXPECT_EQ(XqvUI->GetCurrentKeyword(), writing);
  EXPECT_TRUE(Gui->Action(QStringLiteral("actnKeywordAssociation"))->isChecked());
  FocusKeyword(KeywordId(QStringLiteral("Tables")));
  EXPECT_FALSE(Gui->Action(QStringLiteral("actnKeywordAssociation"))->isChecked());
  // The facade walks the same selection by id.
  SelectAlso(writing);
  QStringList walked;
  XqvUI->ForEachSelectedKeywordDo([&](const QString& anId) {
    walked << anId;
    return false;
  });
  walked.sort();
  QStringList selected{KeywordId(QStringLiteral("Tables")), writing};
  selected.sort();
  EXPECT_EQ(walked, selected);
}

TEST_F(KeywordsPanel, AssociatedOnlyFilter) {
  QList<bool> announced;
  const auto id = Events->OnFilterStatusChanged().Add([&](TXqvUiFilterableControl aControl, bool anActive) {
    if (aControl == fcKeywords) announced << anActive;
  });
  const QStringList root{QStringLiteral("Project keywords")};
  Frame->SetToolbarVisible(true);
  SetTopic(XQV_PROJECT_TOPIC_ID);
  Frame->actnFilterAssociated->trigger();
  EXPECT_TRUE(Frame->FilterActive());
  EXPECT_EQ(Shown(), root);
  const struct {
    const char* Topic;
    QStringList Shown;
  } cases[] = {
      {"Keywords", {QStringLiteral("Project keywords"), QStringLiteral("  Project"), QStringLiteral("    Keywords")}},
      {"Formatting text",
       {QStringLiteral("Project keywords"), QStringLiteral("  Writing"), QStringLiteral("    Formatting")}},
      {"Welcome", {QStringLiteral("Project keywords"), QStringLiteral("  Library"), QStringLiteral("    Pictures")}},
  };
  for (const auto& c : cases) {
    SetTopic(TopicId(QString::fromUtf8(c.Topic)));
    Tree->expandAll();
    EXPECT_EQ(Shown(), c.Shown) << c.Topic;
  }
  // Kept with the project and restored when it opens again.
  SaveAndClose();
  EXPECT_FALSE(Sql(QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'KeywordsFilterActive'")).isEmpty());
  EXPECT_TRUE(Sql(QStringLiteral("SELECT value FROM projectsmeta WHERE key = 'StatusKw'")).contains(QLatin1String("focusednode=")));
  Reopen();
  EXPECT_TRUE(Frame->FilterActive());
  EXPECT_TRUE(Frame->actnFilterAssociated->isChecked());
  // Hiding the toolbar switches it off.
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttKeywords, tvHide);
  EXPECT_FALSE(Frame->ToolbarVisible());
  EXPECT_FALSE(Frame->FilterActive());
  EXPECT_FALSE(xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->GetSettingValueAsBool(
      QStringLiteral("General"), QStringLiteral("ShowToolbarKeywords"), true));
  Events->OnToolbarVisibilityChangeNeeded().Invoke(ttKeywords, tvToggle);
  EXPECT_TRUE(Frame->ToolbarVisible());
  // A new project starts with the filter off.
  Frame->actnFilterAssociated->trigger();
  EXPECT_TRUE(Frame->FilterActive());
  XqvProjects->CloseProject();
  ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("new.xqv"))).isEmpty());
  EXPECT_FALSE(Frame->FilterActive());
  EXPECT_EQ(Shown(), root);
  Events->OnFilterStatusChanged().Remove(id);
  EXPECT_TRUE(announced.contains(true));
  EXPECT_FALSE(announced.last());
}

TEST_F(KeywordsPanel, RenamingInPlace) {
  const QString tables = KeywordId(QStringLiteral("Tables"));
  FocusKeyword(tables);
  Tree->setFocus();
  QTest::keyClick(Tree, Qt::Key_F2);
  ASSERT_TRUE(Tree->IsEditing());
  QLineEdit* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("formatting"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(Tree->IsEditing());
  // A sibling has that caption already: a unique variant is stored.
  const QString stored = XqvKeywords->GetKeywordCaption(tables);
  EXPECT_NE(stored.toLower(), QStringLiteral("formatting"));
  EXPECT_TRUE(stored.toLower().startsWith(QStringLiteral("formatting"))) << stored.toStdString();
  EXPECT_EQ(Frame->NodeOf(tables).data().toString(), stored);
  // The project keyword opens no editor and keeps its display text.
  FocusKeyword(XQV_PROJECT_KEYWORD_ID);
  QTest::keyClick(Tree, Qt::Key_F2);
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_FALSE(Frame->EditFocusedCaption());
  EXPECT_EQ(Frame->NodeOf(XQV_PROJECT_KEYWORD_ID).data().toString(), QStringLiteral("Project keywords"));
  // The broadcast ends a running edit without storing.
  FocusKeyword(tables);
  ASSERT_TRUE(Frame->EditFocusedCaption());
  ASSERT_NE(OpenEditor(), nullptr);
  OpenEditor()->setText(QStringLiteral("Dropped"));
  BroadcastMessage(WM_XQV_CANCEL_KEYWORD_EDIT, 0, 0);
  EXPECT_FALSE(Tree->IsEditing());
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(tables), stored);
  // A caption wider than the tree widens the column (a scroll bar instead of
  // a cut caption); a narrow one fills the tree.
  XqvKeywords->SetKeywordCaption(tables, QString(80, QLatin1Char('W')));
  Window->resize(200, 480);
  QApplication::processEvents();
  EXPECT_GT(Tree->columnWidth(0), Tree->viewport()->width());
  XqvKeywords->SetKeywordCaption(tables, stored);
  Window->resize(360, 480);
  QApplication::processEvents();
  EXPECT_EQ(Tree->columnWidth(0), Tree->viewport()->width());
  // Rename raises the panel with its editor.
  EXPECT_TRUE(Run("actnKeywordRename"));
  EXPECT_TRUE(Tree->IsEditing());
  QTest::keyClick(OpenEditor(), Qt::Key_Escape);
}

TEST_F(KeywordsPanel, DropsInTheFiveModesThroughTheTreesRule) {
  // One drop after the other, as the tree reports them.
  const struct {
    QStringList Dragged;
    const char* Target;  // nullptr: the project keyword
    TXqvTreeNodeAttachMode Mode;
    QStringList Parents;  // the dragged keywords' parents afterwards
  } cases[] = {
      {{QStringLiteral("Tables")}, "Project", namAddChild, {QStringLiteral("Project")}},
      {{QStringLiteral("Tables")}, "Library", namAddChildFirst, {QStringLiteral("Library")}},
      {{QStringLiteral("Tables")}, "Website", namInsert, {QStringLiteral("Output")}},
      {{QStringLiteral("Tables")}, "Pictures", namAdd, {QStringLiteral("Library")}},
      {{QStringLiteral("Tables")}, "Keywords", namAddFirst, {QStringLiteral("Project")}},
      // Onto a descendant: skipped.
      {{QStringLiteral("Writing")}, "Formatting", namAddChild, {QStringLiteral("")}},
      // Beside the project keyword: refused.
      {{QStringLiteral("Tables")}, nullptr, namInsert, {QStringLiteral("Project")}},
      // A parent and its child dragged together: each moves on its own.
      {{QStringLiteral("Writing"), QStringLiteral("Formatting")},
       "Output",
       namAddChild,
       {QStringLiteral("Output"), QStringLiteral("Output")}},
  };
  for (const auto& c : cases) {
    QModelIndexList dragged;
    for (const QString& k : c.Dragged) dragged << Frame->NodeOf(KeywordId(k));
    const QModelIndex target = Frame->NodeOf(c.Target ? KeywordId(QString::fromUtf8(c.Target)) : XQV_PROJECT_KEYWORD_ID);
    ASSERT_TRUE(target.isValid()) << (c.Target ? c.Target : "-");
    ASSERT_TRUE(Tree->OnMoveNodes);
    Tree->OnMoveNodes(dragged, target, c.Mode);
    QStringList parents;
    for (const QString& k : c.Dragged) {
      const QString p = XqvKeywords->GetKeywordParent(KeywordId(k));
      parents << (p == XQV_PROJECT_KEYWORD_ID ? QString() : XqvKeywords->GetKeywordCaption(p));
    }
    EXPECT_EQ(parents, c.Parents) << c.Dragged.join(QLatin1Char(',')).toStdString() << " -> "
                                  << (c.Target ? c.Target : "-") << " " << int(c.Mode);
    // The tree shows the move.
    for (const QString& k : c.Dragged) EXPECT_TRUE(Frame->NodeOf(KeywordId(k)).isValid());
  }
  EXPECT_EQ(Frame->NodeOf(KeywordId(QStringLiteral("Writing"))).parent(),
            Frame->NodeOf(KeywordId(QStringLiteral("Output"))));
  SaveAndClose();
  EXPECT_EQ(Sql(QStringLiteral("SELECT p.caption FROM keywords k JOIN keywords p ON p.idkeywords = k.idparent WHERE "
                               "k.caption = 'Writing'")),
            QStringLiteral("Output"));
}

TEST_F(KeywordsPanel, Keys) {
  const QString tables = KeywordId(QStringLiteral("Tables"));
  const QString writing = KeywordId(QStringLiteral("Writing"));
  SetTopic(TopicId(QStringLiteral("Tables")));
  FocusKeyword(tables);
  // Siblings are ordered by caption: Formatting comes before Tables.
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(ParentCaption(QStringLiteral("Tables")), QStringLiteral("Formatting"));
  FocusKeyword(tables);
  Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(ParentCaption(QStringLiteral("Tables")), QStringLiteral("Writing"));
  // Space toggles the focused keyword's association.
  FocusKeyword(tables);
  EXPECT_EQ(Image(tables), 2);
  Key(Qt::Key_Space);
  EXPECT_EQ(Image(tables), 1);
  Key(Qt::Key_Space);
  EXPECT_EQ(Image(tables), 2);
  // Ctrl+Delete asks; No keeps the keyword.
  Dialogs->Then({mrNo});
  FocusKeyword(tables);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_TRUE(Frame->NodeOf(tables).isValid());
  // Ctrl+Insert adds a sibling and opens its editor; Shift+Ctrl+Insert a child.
  FocusKeyword(writing);
  Key(Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_TRUE(Tree->IsEditing());
  const QString added = XqvUI->GetCurrentKeyword();
  EXPECT_EQ(XqvKeywords->GetKeywordCaption(added), QStringLiteral("New keyword"));
  EXPECT_EQ(XqvKeywords->GetKeywordParent(added), XQV_PROJECT_KEYWORD_ID);
  QTest::keyClick(OpenEditor(), Qt::Key_Escape);
  FocusKeyword(writing);
  Key(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(XqvKeywords->GetKeywordParent(XqvUI->GetCurrentKeyword()), writing);
  if (QLineEdit* e = OpenEditor()) QTest::keyClick(e, Qt::Key_Escape);
  // Expanding and collapsing the focused node.
  FocusKeyword(writing);
  const QModelIndex node = Frame->NodeOf(writing);
  const QModelIndex project = Frame->NodeOf(XQV_PROJECT_KEYWORD_ID);
  const struct {
    const char* Text;
    QModelIndex Focused;
    bool WritingExpanded, ProjectExpanded;
  } keys[] = {{"-", node, false, true}, {"+", node, true, true}, {"/", project, false, false},
              {"*", project, true, true}};
  // Typing finds a caption, collapsed or not.
  Tree->collapseAll();
  FocusKeyword(XQV_PROJECT_KEYWORD_ID);
  QTest::keyClicks(Tree, QStringLiteral("var"));
  EXPECT_EQ(XqvUI->GetCurrentKeyword(), KeywordId(QStringLiteral("Variables")));
  EXPECT_TRUE(Tree->IsExpanded(Frame->NodeOf(KeywordId(QStringLiteral("Library")))));
  for (const auto& k : keys) {
    Tree->SetFocusedSourceIndex(k.Focused);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(k.Text));
    QApplication::sendEvent(Tree, &press);
    EXPECT_EQ(Tree->IsExpanded(node), k.WritingExpanded) << k.Text;
    EXPECT_EQ(Tree->IsExpanded(project), k.ProjectExpanded) << k.Text;
  }
}

}  // namespace
