// The list editor offscreen: a table of edits, each run inside the modal
// dialog with scripted input boxes, and what the caller's list holds after
// OK or Cancel.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>

#include <functional>
#include <optional>

#include "../UiTestFixture.h"
#include "QueryNotifications.h"
#include "XqvModalAnswers.h"
#include "Xqv.Cli.Forms.ListEditor.h"
#include "Xqv.SysUtils.h"

using namespace xqvtest;

namespace {

// Works a TwinListEditor through its widgets and actions and checks the list the caller passed to
// EditList. Where the modal dialog runs, a callback given to TModalAnswers works on the open
// window and ends by clicking OK or Cancel. Texts for the input boxes wait in Queries->Answers and
// must be queued before the action that asks for them. Other tests call the editor's methods
// directly, without the modal loop.
class ListEditorTest : public TUiFixture {
 protected:
  void SetUp() override {
    Queries = TQueryNotifications::Instance();
    TUiFixture::SetUp();
    // Both lists start empty, since TheNameBoxes counts Queries from zero and TearDown takes an
    // answer still queued as unused.
    Queries->Answers.clear();
    Queries->Queries.clear();
  }
  void TearDown() override {
    // An answer left here means that an action opened fewer input boxes than the steps scripted,
    // for example a Rename that returned before asking.
    EXPECT_TRUE(Queries->Answers.empty()) << Queries->Answers.size() << " input answers left";
    TUiFixture::TearDown();
  }
  std::shared_ptr<TQueryNotifications> Queries;
};

// One step inside the dialog.
struct TStep {
  enum TKind { Select, Add, Rename, Delete, Up, Down } Kind;
  int Row = -1;                   // Select
  // QString() is an engaged optional, so it confirms an empty box, while std::nullopt cancels the
  // box.
  std::optional<QString> Answer;  // Add, Rename: typed and confirmed, or Cancel
};

// Row is read for Select alone and Answer for Add and Rename, so the helpers fill the field they
// do not use with -1 or std::nullopt.
TStep Select(int aRow) { return {TStep::Select, aRow, std::nullopt}; }
TStep Add(std::optional<QString> aAnswer) { return {TStep::Add, -1, std::move(aAnswer)}; }
TStep Rename(std::optional<QString> aAnswer) { return {TStep::Rename, -1, std::move(aAnswer)}; }
TStep Delete() { return {TStep::Delete, -1, std::nullopt}; }
TStep Up() { return {TStep::Up, -1, std::nullopt}; }
TStep Down() { return {TStep::Down, -1, std::nullopt}; }

}  // namespace

TEST_F(ListEditorTest, TheLayoutAndTheActions) {
  TwinListEditor editor;
  EXPECT_EQ(editor.windowTitle(), QStringLiteral("List editor"));
  EXPECT_EQ(editor.size(), QSize(559, 424));
  EXPECT_EQ(editor.lblTitle->text(), QStringLiteral("Manage items in the list"));
  EXPECT_EQ(editor.lblSubtitle->text(), QStringLiteral("Add, rename, move and delete items in the list."));
  EXPECT_EQ(editor.barMain->windowTitle(), QStringLiteral("List Editor Toolbar"));
  const QList<QAction*> actions{editor.actnAddItem, editor.actnRenameItem, editor.actnRemoveItem, editor.actnMoveUp,
                                editor.actnMoveDown};
  const QStringList captions{"Add", "Rename", "Delete", "Move up", "Move down"};
  for (int i = 0; i < actions.size(); ++i) {
    EXPECT_EQ(actions[i]->text(), captions[i]);
    EXPECT_FALSE(actions[i]->icon().isNull()) << qPrintable(captions[i]);
  }
  EXPECT_TRUE(editor.btnOK->isDefault());
  EXPECT_EQ(editor.btnOK->width(), 115);
  EXPECT_EQ(editor.btnCancel->text(), QStringLiteral("Cancel"));

  // Only Add works without a selected item.
  editor.lbItems->addItems({"a", "b"});
  // The rows were added without a current one, so the state is refreshed by hand here. After
  // setCurrentRow below there is no such call: the dialog has to update its actions itself when
  // the row changes.
  editor.UpdateActions();
  EXPECT_TRUE(editor.actnAddItem->isEnabled());
  for (QAction* a : actions.mid(1)) EXPECT_FALSE(a->isEnabled()) << qPrintable(a->text());
  editor.lbItems->setCurrentRow(1);
  for (QAction* a : actions) EXPECT_TRUE(a->isEnabled()) << qPrintable(a->text());
}

TEST_F(ListEditorTest, EditsAndWhatTheCallerGetsBack) {
  // Each case runs on a fresh editor. In the first, the list holds two items, so the empty answer
  // becomes "Item 3", and the cancelled box still adds an item, "Item 4": the number is the count
  // before the add plus one.
  const struct {
    const char* Name;
    QStringList List;
    std::vector<TStep> Steps;
    bool Ok;
    QStringList Expected;
    int Selected;  // the row selected at the end, -1 for any
  } cases[] = {
      {"add with empty answers numbers the items", {"a", "b"}, {Add(QString()), Add(std::nullopt)}, true,
       {"a", "b", "Item 3", "Item 4"}, 3},
      {"add trims blanks and control characters", {}, {Add(QStringLiteral(" \t New item\x01 "))}, true, {"New item"}, 0},
      {"duplicates are kept", {"a"}, {Add(QStringLiteral("a"))}, true, {"a", "a"}, 1},
      {"cancel after edits changes nothing", {"a", "b"}, {Add(QStringLiteral("c")), Select(0), Delete()}, false,
       {"a", "b"}, -1},
      {"rename with an empty answer keeps the text", {"a", "b"},
       {Select(1), Rename(QStringLiteral("  ")), Rename(std::nullopt)}, true, {"a", "b"}, 1},
      {"rename takes the trimmed answer", {"a", "b"}, {Select(0), Rename(QStringLiteral(" z "))}, true, {"z", "b"}, 0},
      {"delete asks nothing", {"a", "b", "c"}, {Select(1), Delete()}, true, {"a", "c"}, -1},
      {"move up on the first changes nothing", {"a", "b"}, {Select(0), Up()}, true, {"a", "b"}, 0},
      {"move down on the last changes nothing", {"a", "b"}, {Select(1), Down()}, true, {"a", "b"}, 1},
      {"moves keep the selection", {"a", "b", "c"}, {Select(0), Down(), Down()}, true, {"b", "c", "a"}, 2},
      {"move up", {"a", "b", "c"}, {Select(2), Up()}, true, {"a", "c", "b"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TwinListEditor editor;
    QStringList list = c.List;
    // -2 is neither a row nor Qt's -1 for no current row, so if the callback never ran, a case
    // that names a Selected row fails.
    int selected = -2;
    TModalAnswers answers({[&](QWidget* aWindow) {
      ASSERT_EQ(aWindow, &editor);
      for (const TStep& s : c.Steps) {
        switch (s.Kind) {
          case TStep::Select: editor.lbItems->setCurrentRow(s.Row); break;
          // The answer is queued before trigger(), because the action opens its box and takes the
          // answer within that call.
          case TStep::Add: Queries->Answers.push_back(s.Answer); editor.actnAddItem->trigger(); break;
          case TStep::Rename: Queries->Answers.push_back(s.Answer); editor.actnRenameItem->trigger(); break;
          case TStep::Delete: editor.actnRemoveItem->trigger(); break;
          case TStep::Up: editor.actnMoveUp->trigger(); break;
          case TStep::Down: editor.actnMoveDown->trigger(); break;
        }
      }
      // Taken before the click, while the dialog is still open on the edited rows.
      selected = editor.lbItems->currentRow();
      (c.Ok ? editor.btnOK : editor.btnCancel)->click();
    }});
    EXPECT_EQ(editor.EditList(&list), c.Ok ? int(mrOk) : int(mrCancel));
    // For "moves keep the selection" the first Down turns a, b, c into b, a, c with row 1 current,
    // and the second gives b, c, a with row 2. The second Down moves "a" only because the
    // selection followed it.
    EXPECT_EQ(list, c.Expected);
    if (c.Selected >= 0) EXPECT_EQ(selected, c.Selected);
  }
  // No edit above may raise a message, not even a move at either end of the list.
  EXPECT_TRUE(Told().empty());
}

TEST_F(ListEditorTest, TheNameBoxes) {
  TwinListEditor editor;
  QStringList list{"first"};
  TModalAnswers answers({[&](QWidget*) {
    // The answers are used in order: Add gets "second", and the box of Rename is cancelled, which
    // leaves "first" as it was.
    Queries->Answers = {QStringLiteral("second"), std::nullopt};
    editor.actnAddItemExecute();
    // Add makes the new item current, so the first row has to be chosen again before Rename.
    editor.lbItems->setCurrentRow(0);
    editor.actnRenameItemExecute();
    editor.btnOK->click();
  }});
  editor.EditList(&list);
  ASSERT_EQ(Queries->Queries.size(), 2u);
  EXPECT_EQ(Queries->Queries[0].Caption, QStringLiteral("Item name"));
  EXPECT_EQ(Queries->Queries[0].Prompt, QStringLiteral("Enter a name for the new item"));
  EXPECT_EQ(Queries->Queries[0].Value, QString());
  EXPECT_EQ(Queries->Queries[1].Caption, QStringLiteral("Item name"));
  EXPECT_EQ(Queries->Queries[1].Prompt, QStringLiteral("Enter a new name for this item"));
  // Rename offers the item's present text for editing, while Add starts from an empty box.
  EXPECT_EQ(Queries->Queries[1].Value, QStringLiteral("first"));
  EXPECT_EQ(list, QStringList({"first", "second"}));
}

TEST_F(ListEditorTest, AnActionWithoutASelectedItemIsTold) {
  TwinListEditor editor;
  editor.lbItems->addItems({"a", "b"});
  // The Execute methods are called directly, since trigger() on a disabled QAction does nothing
  // and would not reach their own check for a selected row.
  const std::vector<std::function<void()>> actions{
      [&] { editor.actnRenameItemExecute(); }, [&] { editor.actnRemoveItemExecute(); },
      [&] { editor.actnMoveUpExecute(); }, [&] { editor.actnMoveDownExecute(); }};
  for (const auto& act : actions) act();
  EXPECT_EQ(editor.Items(), QStringList({"a", "b"}));
  const auto told = Told();
  ASSERT_EQ(told.size(), 4u);
  for (const auto& t : told) {
    EXPECT_EQ(t.Msg, QStringLiteral("No item selected. Select an item first."));
    EXPECT_EQ(t.DlgType, mtError);
    EXPECT_EQ(t.Buttons, TMsgDlgButtons({mbOK}));
  }
}

TEST_F(ListEditorTest, NoListIsAnInternalError) {
  TwinListEditor editor;
  try {
    editor.EditList(nullptr);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Internal Error: List is not assigned."));
  }
  // The exception has to come before the dialog opens, as no TModalAnswers is set here to close
  // it.
  EXPECT_FALSE(editor.isVisible());
}
