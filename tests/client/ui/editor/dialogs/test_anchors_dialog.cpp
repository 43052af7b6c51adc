// The anchors dialog offscreen: the names it proposes, the list (table cells
// included) and its two orders, adding (with the duplicate question),
// deleting and going to anchors as undoable edits of the editor.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogsFixture.h"
#include "Xqv.Cli.Forms.Anchors.h"
#include "Xqv.Cli.Ui.Controls.Views.h"

using namespace dialogstest;

namespace {

class AnchorsDialog : public TDialogsFixture {
 protected:
  // Items 0 .. 11: "w0 w1 ...", item 4 the text "2nd-step here", item 5 a
  // picture, item 6 a one-cell table whose text carries "in_cell"; anchors
  // "zzz" at item 3 and "aaa" at item 10.
  void SetUp() override {
    TDialogsFixture::SetUp();
    TCustomRVData& d = Doc();
    d.Clear();
    for (int i = 0; i < 12; ++i) {
      if (i == 4) d.AddNL(QStringLiteral("2nd-step here"), 0, 0);
      else if (i == 5) d.AddPicture(QStringLiteral("pic"), 0);
      else if (i == 6) {
        auto table = std::make_unique<TRVTableItemInfo>(1, 1);
        table->Cell(0, 0)->Clear();
        table->Cell(0, 0)->AddNL(QStringLiteral("cell text"), 0, 0);
        table->Cell(0, 0)->SetCheckpointInfo(0, QString(), QStringLiteral("in_cell"), false);
        d.AddItem(QString(), std::move(table));
      } else d.AddNL(QStringLiteral("w%1").arg(i), 0, 0);
    }
    d.SetCheckpointInfo(3, QString(), QStringLiteral("zzz"), false);
    d.SetCheckpointInfo(10, QString(), QStringLiteral("aaa"), false);
    E->Format();
    Edit().Editor().ClearUndo();
  }
  std::shared_ptr<TwinAnchors> Dialog() {
    return std::dynamic_pointer_cast<TwinAnchors>(xqv::di::GlobalContainer().Resolve<IXqvCliFormAnchors>());
  }
  QStringList Names(TwinAnchors& d) {
    QStringList n;
    for (const auto& [name, itemNo] : d.ShownAnchors()) n << name;
    return n;
  }
  // Runs the dialog with the caret at (anItemNo, anOffs).
  int Run(int anItemNo, int anOffs, const std::function<void(TwinAnchors&)>& anAnswer) {
    Edit().Editor().SetCaret(anItemNo, anOffs);
    auto d = Dialog();
    WhenShown(d.get(), [&] { anAnswer(*d); });
    return d->EditAnchors(&Edit());
  }
  QString CheckpointAt(TCustomRVData& aData, int anItemNo) {
    const TRVCheckpoint* cp = aData.GetItemCheckpoint(anItemNo);
    return cp ? cp->Name : QString();
  }
  TCustomRVData& Cell() { return *static_cast<TRVTableItemInfo*>(Doc().GetItem(6))->Cell(0, 0); }
};

TEST(AnchorNames, TheEditorsRule) {
  const std::pair<const char*, const char*> made[] = {
      {"", ""}, {"2nd-step", "bmk2nd_step"}, {"hello", "hello"}, {"_x", "_x"}, {"a b.c", "a_b_c"},
      {"-lead", "bmk_lead"}, {"\u00e9t\u00e9", "\u00e9t\u00e9"},
      {"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", "abcdefghijabcdefghijabcdefghijabcdefghijabc"}};
  for (const auto& [text, name] : made) {
    EXPECT_EQ(TwinAnchors::MakeValidAnchorName(QString::fromUtf8(text)), QString::fromUtf8(name)) << text;
    if (*name) EXPECT_TRUE(TwinAnchors::IsValidAnchorName(QString::fromUtf8(name))) << name;
  }
  for (const char* bad : {"", "a b", "a-b", "x!"}) EXPECT_FALSE(TwinAnchors::IsValidAnchorName(bad)) << bad;
}

TEST_F(AnchorsDialog, ListsProposesAndSorts) {
  Run(4, 3, [&](TwinAnchors& d) {
    EXPECT_EQ(d.edAnchorName->text(), "bmk2nd_step") << "the word around the caret, made a valid name";
    EXPECT_EQ(Names(d), (QStringList{"aaa", "in_cell", "zzz"}));
    EXPECT_TRUE(d.actnSortByName->isChecked());
    d.SortBy(TwinAnchors::ColItemNo);
    EXPECT_TRUE(d.actnSortByLocation->isChecked());
    EXPECT_FALSE(d.actnSortByName->isChecked());
    // Location is the number inside the item's own container: the cell's
    // anchor is item 0 of its cell.
    EXPECT_EQ(Names(d), (QStringList{"in_cell", "zzz", "aaa"}));
    EXPECT_FALSE(d.lblNoAnchors->isVisibleTo(&d));
    d.SortBy(TwinAnchors::ColName);
    d.btnClose->click();
  });
  // On a picture: no name, Add disabled.
  Run(5, 0, [&](TwinAnchors& d) {
    EXPECT_TRUE(d.edAnchorName->text().isEmpty());
    EXPECT_FALSE(d.btnAddAnchor->isEnabled());
    EXPECT_FALSE(d.actnGotoAnchor->isEnabled());
    d.FocusAnchor(QStringLiteral("zzz"));
    EXPECT_EQ(d.edAnchorName->text(), "zzz") << "a focused record puts its name into the box";
    d.edAnchorName->setText(QStringLiteral("a b"));
    EXPECT_TRUE(d.actnNameError->isVisible());
    d.edAnchorName->setText(QStringLiteral("ab"));
    EXPECT_FALSE(d.actnNameError->isVisible());
    d.btnClose->click();
  });
}

TEST_F(AnchorsDialog, AddPutsTheAnchorOnTheCaretItem) {
  // A blank is refused with the rule's text; the window stays open.
  Dialogs->Then({.Result = mrOk});
  Run(1, 2, [&](TwinAnchors& d) {
    d.edAnchorName->setText(QStringLiteral("two words"));
    d.btnAddAnchor->click();
    EXPECT_TRUE(d.isVisible());
    d.btnClose->click();
  });
  EXPECT_EQ(Dialogs->Last().Text,
            "Anchor name is not valid. It can only contain alpha-numeric characters and underscores.");
  EXPECT_FALSE(Edit().Editor().CanUndo());

  Run(1, 2, [&](TwinAnchors& d) {
    d.edAnchorName->setText(QStringLiteral("new_one"));
    d.btnAddAnchor->click();
    EXPECT_FALSE(d.isVisible()) << "Add closes the dialog";
  });
  EXPECT_EQ(CheckpointAt(Doc(), 1), "new_one");
  ASSERT_TRUE(Edit().Editor().Undo());
  EXPECT_TRUE(CheckpointAt(Doc(), 1).isEmpty());

  // A name that differs only in case: No changes nothing, Yes moves it.
  Dialogs->Then({.Result = mrNo});
  Run(2, 1, [&](TwinAnchors& d) {
    d.edAnchorName->setText(QStringLiteral("ZZZ"));
    d.btnAddAnchor->click();
    EXPECT_TRUE(d.isVisible());
    d.btnClose->click();
  });
  EXPECT_EQ(Dialogs->Last().DlgType, mtConfirmation);
  EXPECT_EQ(CheckpointAt(Doc(), 3), "zzz");
  Dialogs->Then({.Result = mrYes});
  Run(2, 1, [&](TwinAnchors& d) {
    d.edAnchorName->setText(QStringLiteral("ZZZ"));
    d.btnAddAnchor->click();
  });
  EXPECT_TRUE(CheckpointAt(Doc(), 3).isEmpty());
  EXPECT_EQ(CheckpointAt(Doc(), 2), "ZZZ");
}

TEST_F(AnchorsDialog, DeleteAndGoToReachTableCells) {
  Run(0, 1, [&](TwinAnchors& d) {
    ASSERT_TRUE(d.FocusAnchor(QStringLiteral("in_cell")));
    d.actnDeleteAnchor->trigger();
    EXPECT_EQ(Names(d), (QStringList{"aaa", "zzz"}));
    d.btnClose->click();
  });
  EXPECT_TRUE(CheckpointAt(Cell(), 0).isEmpty());
  ASSERT_TRUE(Edit().Editor().Undo());
  EXPECT_EQ(CheckpointAt(Cell(), 0), "in_cell");

  Run(0, 1, [&](TwinAnchors& d) {
    ASSERT_TRUE(d.FocusAnchor(QStringLiteral("in_cell")));
    d.actnGotoAnchor->trigger();
    EXPECT_FALSE(d.isVisible());
  });
  EXPECT_EQ(&Edit().Editor().GetChosenData(), &Cell()) << "going to it edits the cell";
  EXPECT_EQ(Edit().Editor().CaretItemNo(), 0);
  EXPECT_EQ(Edit().Editor().CaretOffs(), 1);
  EXPECT_FALSE(Edit().Editor().SelectionExists());

  // With the caret in the cell, the word there is proposed and the anchor
  // goes on the cell's item.
  Run(0, 1, [&](TwinAnchors& d) {
    EXPECT_EQ(d.edAnchorName->text(), "cell");
    d.btnAddAnchor->click();
  });
  EXPECT_EQ(CheckpointAt(Cell(), 0), "cell");
}

TEST_F(AnchorsDialog, TheAnchorsCommandOpensItOnTheTopicEditor) {
  // The command works on the topic editor the bus answers.
  const int id = Events->OnTopicEditorRvEditorNeeded().Add([this](QObject*& anEditor) { anEditor = E.get(); });
  Gui->UpdateActions();
  QAction* command = Gui->Action(QStringLiteral("actnInsertAnchor"));
  ASSERT_TRUE(command);
  Edit().Editor().SetCaret(8, 1);
  auto d = Dialog();
  bool shown = false;
  WhenShown(d.get(), [&] {
    shown = true;
    d->edAnchorName->setText(QStringLiteral("by_command"));
    d->btnAddAnchor->click();
  });
  command->trigger();
  Events->OnTopicEditorRvEditorNeeded().Remove(id);
  EXPECT_TRUE(shown);
  EXPECT_EQ(CheckpointAt(Doc(), 8), "by_command");
}

}  // namespace
