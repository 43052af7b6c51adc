// The translation editor over the program's container and a new project:
// the four roots and the table of contents below "Topics", the page that
// follows the focused item, the tree rebuilt at every showing, inert
// language commands, and the general module's command that shows it.
#include <QAction>
#include <QComboBox>
#include <QTabWidget>
#include <QStandardItemModel>

#include "../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Forms.Translation.Editor.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "u_Cli_Func_Keywords.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Projects.h"
#include "u_Cli_Func_Topics.h"

namespace {

// Shows the translation editor over a new project and compares its tree, flattened to text, with
// the ids that the project's own functions report. SetUp creates the project before it resolves
// the window, and TearDown closes the window before the services below it go. Tree reads what the
// window holds, while Roots and Topic supply what it should hold. The window fills its tree when
// it is shown, so a topic created later appears only after it is closed and shown again.
class TranslationEditor : public xqvtest::TGeneralModuleFixture {
 protected:
  void SetUp() override {
    TGeneralModuleFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    Intf = xqv::di::GlobalContainer().Resolve<IXqvCliFormTranslationEditor>();
    // Win does not own the window; it points into the object that Intf holds and must not be used
    // after Intf is reset.
    Win = dynamic_cast<TwinTranslationEditor*>(Intf.get());
    ASSERT_NE(Win, nullptr);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, so Win can still be null here.
    if (Win) Win->close();
    Intf.reset();
    TGeneralModuleFixture::TearDown();
  }
  // The tree as "caption=id" lines, two blanks per level.
  QStringList Tree() const {
    QStringList lines;
    // The source model is read, not the view, so the hidden id column is included and neither a
    // filter nor a collapsed branch leaves rows out.
    QStandardItemModel* model = Win->Model();
    // A lambda cannot call itself by name through auto, hence the std::function captured by
    // reference.
    std::function<void(const QModelIndex&, int)> walk = [&](const QModelIndex& aParent, int aDepth) {
      for (int r = 0; r < model->rowCount(aParent); ++r) {
        const QModelIndex node = model->index(r, TwinTranslationEditor::colCaption, aParent);
        lines << QString(aDepth * 2, QLatin1Char(' ')) + node.data().toString() + QLatin1Char('=') +
                     model->index(r, TwinTranslationEditor::colId, aParent).data().toString();
        // Children hang from the caption cell, so that index is passed down. A parent is written
        // before its children, and those before the parent's next sibling.
        walk(node, aDepth + 1);
      }
    };
    walk(QModelIndex(), 0);
    return lines;
  }
  // The roots in their fixed order and without indent. Lines for topics belong between "Topics" at
  // index 1 and "Library" at index 2.
  QStringList Roots() const {
    return {QStringLiteral("Project=project.root.") + XqvProjects->GetProjectId(),
            QStringLiteral("Topics=topics.root.") + XqvTopics->GetProjectTopic(),
            QStringLiteral("Library=library.root.") + XqvLibraryItems->GetProjectItem(),
            QStringLiteral("Keywords=keywords.root.") + XqvKeywords->GetProjectKeyword()};
  }
  static QString Topic(const QString& aCaption, const QString& aParent = QString()) {
    const QString id = XqvTopics->CreateTopic();
    XqvTopics->SetTopicCaption(id, aCaption);
    // Without a parent the topic stays where CreateTopic puts it, which the tests expect to be the
    // end of the top level. Children are added after those already there, so A2 follows A1.
    if (!aParent.isEmpty()) XqvTopics->MoveTopic(id, aParent, xtamAddChild);
    return id;
  }
  QString PageShown() const { return Win->pcMain->tabText(Win->pcMain->currentIndex()); }
  std::shared_ptr<IXqvCliFormTranslationEditor> Intf;
  TwinTranslationEditor* Win = nullptr;
};

}  // namespace

TEST_F(TranslationEditor, RootsTableOfContentsAndRebuilds) {
  // Whatever a new project's table of contents holds, take it away.
  XqvTopics->DeleteAllTopics();
  Win->Show();
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("Translate project"));
  EXPECT_EQ(Tree(), Roots());
  EXPECT_TRUE(Win->tvTranslatableItems->isColumnHidden(TwinTranslationEditor::colId));
  EXPECT_EQ(Win->tvTranslatableItems->IdColumn(), int(TwinTranslationEditor::colId));
  Win->close();

  const QString a = Topic(QStringLiteral("A"));
  const QString a1 = Topic(QStringLiteral("A1"), a);
  const QString a2 = Topic(QStringLiteral("A2"), a);
  // Created after A2 but expected above it, because the lines follow the tree and not the order of
  // creation.
  const QString a11 = Topic(QStringLiteral("A1a"), a1);
  const QString b = Topic(QStringLiteral("B"));
  Win->Show();
  QStringList expected = Roots();
  // The insertions run in ascending order, so each index already counts the lines put in before
  // it. After these five, "Library" has moved from index 2 to 7, which is why "C" goes in at 7
  // later.
  expected.insert(2, QStringLiteral("  A=") + a);
  expected.insert(3, QStringLiteral("    A1=") + a1);
  expected.insert(4, QStringLiteral("      A1a=") + a11);
  expected.insert(5, QStringLiteral("    A2=") + a2);
  expected.insert(6, QStringLiteral("  B=") + b);
  EXPECT_EQ(Tree(), expected);
  // A topic added while the window is open shows at the next showing.
  const QString c = Topic(QStringLiteral("C"));
  // The new topic exists by now, yet the open window still shows the old tree.
  EXPECT_EQ(Tree(), expected);
  Win->close();
  Win->Show();
  expected.insert(7, QStringLiteral("  C=") + c);
  EXPECT_EQ(Tree(), expected);
}

TEST_F(TranslationEditor, PagesFollowTheFocusedItemAndLanguageCommandsDoNothing) {
  const QString topic = Topic(QStringLiteral("Only topic"));
  Win->Show();
  TXqvTreeList* tree = Win->tvTranslatableItems;
  QStandardItemModel* model = Win->Model();
  const QModelIndex topics = model->index(1, 0);
  ASSERT_GT(model->rowCount(topics), 0);
  // A new project may come with topics of its own, so the last row is taken, and its id is
  // compared before the row is used.
  const QModelIndex last = model->index(model->rowCount(topics) - 1, 0, topics);
  EXPECT_EQ(model->index(last.row(), TwinTranslationEditor::colId, topics).data().toString(), topic);
  const struct {
    QModelIndex Node;
    const char* Page;
  } rows[] = {{model->index(0, 0), "Project"}, {topics, "Info"}, {last, "Topic"},
              {model->index(2, 0), "Library item"}, {model->index(3, 0), "Keywords"}};
  for (const auto& r : rows) {
    // The view shows a filtered model, so the focus is set through an index of the source model.
    tree->SetFocusedSourceIndex(r.Node);
    EXPECT_EQ(PageShown(), QLatin1String(r.Page)) << r.Node.data().toString().toStdString();
  }
  // Losing the focus keeps the page.
  tree->setCurrentIndex(QModelIndex());
  EXPECT_EQ(PageShown(), QStringLiteral("Keywords"));
  // Finding narrows the tree to matching captions (with their ancestors);
  // the ids are not searched.
  tree->FindProxy()->SetFindText(QStringLiteral("ONLY"));
  ASSERT_EQ(tree->model()->rowCount(), 1);
  EXPECT_EQ(tree->model()->index(0, 0).data().toString(), QStringLiteral("Topics"));
  // The text occurs in the ids of all four roots but in no caption, so nothing is left.
  tree->FindProxy()->SetFindText(QStringLiteral("root."));
  EXPECT_EQ(tree->model()->rowCount(), 0);
  tree->FindProxy()->SetFindText(QString());
  EXPECT_EQ(tree->model()->rowCount(), 4);
  EXPECT_EQ(TwinTranslationEditor::PageNameForId(QString()), QStringLiteral("tabInfo"));
  // The real prefix is "project.root." in small letters. The capital P keeps this id from
  // matching, and an id that matches no root is taken for a topic.
  EXPECT_EQ(TwinTranslationEditor::PageNameForId(QStringLiteral("Project.root.x")), QStringLiteral("tabTopic"));

  const QStringList before = Tree();
  for (QAction* a : {Win->actnCurrentLanguage, Win->actnAddLanguage, Win->actnDeleteLanguage, Win->actnManageLanguages})
    a->trigger();
  EXPECT_EQ(Tree(), before);
  // The commands may not ask anything either: no dialog was requested.
  EXPECT_TRUE(Dialogs->Requests().empty());
  EXPECT_EQ(Win->cbLanguage->count(), 0);
}

TEST_F(TranslationEditor, GeneralModuleCommandShowsIt) {
  QAction* command = Gui->Action(QStringLiteral("actnTranslationEditor"));
  ASSERT_NE(command, nullptr);
  // Triggering a disabled action does nothing, so the state is refreshed and checked before the
  // command is run.
  Gui->UpdateActions();
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  // Win was resolved in SetUp, so this holds only if the command shows that same instance and not
  // a second window.
  EXPECT_TRUE(Win->isVisible());
  EXPECT_EQ(Win->Model()->rowCount(), 4);
}
