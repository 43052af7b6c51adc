// The topic status dialog offscreen over a copy of the sample project (four
// statuses): the grid as loaded, its edge cases, and OK writing the batch
// that sqlite3 then reads from the saved project.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTest>

#include <functional>

#include "StatusDialogFixture.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Forms.h"
#include "w_Cli_Status.h"

namespace {

// Works TwinStatus through its edit, actions and model over an open sample project, then checks
// the grid and the project behind it. Edits stay in the dialog's own model until OK applies them
// in one batch; Cancel and the close box drop them. The counters Begins, Ends and Rebuilds of the
// base fixture show whether a batch ran. Two row numberings are in use, view rows for the focus
// and source rows for the model, and the grid's proxy maps between them.
class StatusDialog : public TStatusDialogFixture {
 protected:
  void SetUp() override {
    TStatusDialogFixture::SetUp();
    Project = OpenSampleCopy();
    ASSERT_FALSE(Project.isEmpty());
    // The base SetUp has already hooked the counters, so whatever opening the project raised is
    // dropped here and the tests count from zero.
    Begins = Ends = Rebuilds = 0;
  }
  static QStringList Captions(const TwinStatus& aDialog) {
    QStringList out;
    for (const TwinStatus::TRow& r : aDialog.Rows()) out << r.Caption;
    return out;
  }
  static QList<int> Orders(const TwinStatus& aDialog) {
    QList<int> out;
    for (const TwinStatus::TRow& r : aDialog.Rows()) out << r.Order;
    return out;
  }
  // Focuses (and selects) the row shown at aViewRow.
  static void Focus(TwinStatus& aDialog, int aViewRow) {
    // aViewRow counts rows as displayed, so the index comes from the proxy. An index from Model()
    // belongs to the source model and does not fit the view's selection.
    QModelIndex index = aDialog.grdStatus->FindProxy()->index(aViewRow, TwinStatus::colCaption);
    aDialog.grdStatus->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Gives a row of the source model, for use with Model() and SetRowColor but not with Focus,
  // which takes view rows. With duplicate captions the first one is found, and -1 means none.
  static int SourceRowOf(TwinStatus& aDialog, const QString& aCaption) {
    for (int r = 0; r < aDialog.Model()->rowCount(); ++r)
      if (aDialog.Model()->index(r, TwinStatus::colCaption).data().toString() == aCaption) return r;
    return -1;
  }
  // Shown, then closed with OK or Cancel by its own button.
  static void Close(TwinStatus& aDialog, bool doOk) {
    // On a dialog that is already visible show() changes nothing, so Close serves both a fresh
    // dialog and one that a test has edited.
    aDialog.show();
    (doOk ? aDialog.btnOK : aDialog.btnCancel)->click();
  }
  // Return in the edit is what adds the row. The new row then has the focus, so a test can trigger
  // Delete or Move up right after Type.
  void Type(TwinStatus& aDialog, const QString& aText) {
    aDialog.edStatus->setText(aText);
    QTest::keyClick(aDialog.edStatus, Qt::Key_Return);
  }
  QString Project;
};

// The order is that of the grid as loaded, so an index here is also the view row for Focus:
// Focus(d, 2) means "In Progress".
const QStringList kSample = {QStringLiteral("Complete"), QStringLiteral("Needs Review"), QStringLiteral("In Progress"),
                             QStringLiteral("Out of Date")};

}  // namespace

TEST_F(StatusDialog, LoadsTheListInOrderAndNumbersTheRows) {
  // Stored orders with gaps come back as 0, 1, 2, 3.
  XqvStatus->MoveStatusLast(XqvStatus->GetStatusByCaption(QStringLiteral("Needs Review")));
  // Moved to the end and then back behind "Complete", the status has its old place again, so
  // kSample still describes the list.
  XqvStatus->MoveStatusAfter(XqvStatus->GetStatusByCaption(QStringLiteral("Needs Review")),
                             XqvStatus->GetStatusByCaption(QStringLiteral("Complete")));
  TwinStatus dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage statuses"));
  EXPECT_EQ(Captions(dialog), kSample);
  EXPECT_EQ(Orders(dialog), QList<int>({0, 1, 2, 3}));
  // 255 is 0x0000FF, and TColor holds red in the lowest byte, so this row is pure red.
  EXPECT_EQ(dialog.Rows()[3].Color, TColor(255));
  EXPECT_TRUE(dialog.grdStatus->isColumnHidden(TwinStatus::colIdstatus));
  EXPECT_TRUE(dialog.grdStatus->isColumnHidden(TwinStatus::colOrder));
  EXPECT_FALSE(dialog.grdStatus->isColumnHidden(TwinStatus::colColor));
  EXPECT_FALSE(dialog.grdStatus->horizontalHeader()->sectionsClickable());
}

TEST_F(StatusDialog, EdgeCases) {
  // Act changes the dialog and Check looks at the result. Each pair gets its own dialog, ended
  // with Cancel, so no case sees the edits of another.
  struct TCase {
    const char* Name;
    std::function<void(TwinStatus&)> Act;
    std::function<void(TwinStatus&)> Check;
  };
  const TCase cases[] = {
      {"blanks only: Add disabled, Enter adds nothing",
       [&](TwinStatus& d) { Type(d, QStringLiteral("   ")); },
       [](TwinStatus& d) {
         EXPECT_FALSE(d.actnAddStatus->isEnabled());
         EXPECT_EQ(Captions(d), kSample);
       }},
      {"the caption as typed, order 4, a new id, the edit emptied and focused",
       [&](TwinStatus& d) { Type(d, QStringLiteral("  Review")); },
       [](TwinStatus& d) {
         const TwinStatus::TRow last = d.Rows().last();
         // Leading blanks are stored as typed, although a text of blanks alone is refused.
         EXPECT_EQ(last.Caption, QStringLiteral("  Review"));
         EXPECT_EQ(last.Order, 4);
         EXPECT_TRUE(last.Id.startsWith(QLatin1String("new-")));
         // The prefix takes 4 characters and 32 follow. It marks a row that the project has not
         // stored yet; OK replaces the id with the real one.
         EXPECT_EQ(last.Id.size(), 36);
         EXPECT_TRUE(d.edStatus->text().isEmpty());
         EXPECT_FALSE(d.actnAddStatus->isEnabled());
         // It is the focused row.
         EXPECT_EQ(d.grdStatus->FocusedSourceIndex().row(), d.Model()->rowCount() - 1);
       }},
      {"adding to an empty grid gives order 0",
       [&](TwinStatus& d) {
         // The Delete action spares the built-in row, so the grid is emptied through the model
         // instead.
         d.Model()->removeRows(0, d.Model()->rowCount());
         Type(d, QStringLiteral("First"));
       },
       [](TwinStatus& d) { EXPECT_EQ(Orders(d), QList<int>({0})); }},
      {"Move up on the first row and Move down on the last change nothing",
       [](TwinStatus& d) {
         Focus(d, 0);
         d.actnMoveStatusUp->trigger();
         Focus(d, 3);
         d.actnMoveStatusDown->trigger();
       },
       [](TwinStatus& d) {
         // This holds whether the action is disabled at the end rows or runs without effect, as
         // trigger() ignores a disabled action.
         EXPECT_EQ(Captions(d), kSample);
         EXPECT_EQ(Orders(d), QList<int>({0, 1, 2, 3}));
       }},
      {"Move up swaps the orders and keeps the focus on the row",
       [](TwinStatus& d) {
         Focus(d, 2);
         d.actnMoveStatusUp->trigger();
       },
       [](TwinStatus& d) {
         EXPECT_EQ(Captions(d), QStringList({QStringLiteral("Complete"), QStringLiteral("In Progress"),
                                             QStringLiteral("Needs Review"), QStringLiteral("Out of Date")}));
         // The order numbers are exchanged along with the places: "In Progress" goes from 2 to 1
         // and "Needs Review" from 1 to 2, so from top to bottom they still read 0 to 3.
         EXPECT_EQ(Orders(d), QList<int>({0, 1, 2, 3}));
         // Checked by caption, because the focus has to follow the status and not stay on the view
         // row where it began.
         EXPECT_EQ(d.Model()->index(d.grdStatus->FocusedSourceIndex().row(), TwinStatus::colCaption).data(),
                   QStringLiteral("In Progress"));
       }},
      {"the built-in row: no Delete, no colour edit, its caption editable",
       [](TwinStatus& d) { Focus(d, 0); },
       [](TwinStatus& d) {
         EXPECT_FALSE(d.actnDeleteStatus->isEnabled());
         const int row = SourceRowOf(d, QStringLiteral("Complete"));
         EXPECT_TRUE(d.IsBuiltInRow(row));
         EXPECT_FALSE(d.Model()->item(row, TwinStatus::colColor)->isEditable());
         EXPECT_TRUE(d.Model()->item(row, TwinStatus::colCaption)->isEditable());
         Focus(d, 1);
         EXPECT_TRUE(d.actnDeleteStatus->isEnabled());
         EXPECT_TRUE(d.Model()->item(SourceRowOf(d, QStringLiteral("Needs Review")), TwinStatus::colColor)->isEditable());
         // A row without id counts as built-in.
         d.Model()->setData(d.Model()->index(row, TwinStatus::colIdstatus), QString());
         EXPECT_TRUE(d.IsBuiltInRow(row));
       }},
      {"a selection with the built-in row deletes the others only",
       [](TwinStatus& d) {
         d.grdStatus->selectAll();
         Focus(d, 3);
         // Focus cuts the selection down to one row, so everything is selected again after it. The
         // focus is put on row 3 because Delete is disabled while the built-in row alone is
         // focused, and trigger() would then do nothing.
         d.grdStatus->selectAll();
         d.actnDeleteStatus->trigger();
       },
       [](TwinStatus& d) {
         EXPECT_EQ(Captions(d), QStringList({QStringLiteral("Complete")}));
         EXPECT_EQ(d.DeletedIdList().size(), 3);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TwinStatus dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    c.Act(dialog);
    c.Check(dialog);
    dialog.btnCancel->click();
  }
  // None of these reached the project.
  EXPECT_EQ(StoredCaptions(), kSample);
  EXPECT_EQ(Begins, 0);
  EXPECT_EQ(Ends, 0);
}

TEST_F(StatusDialog, AddedThenDeletedCreatesNothingAndOkWithoutChangesRewritesInOneBatch) {
  // Whole records are kept, so a change outside the captions would show in the comparison too.
  const TXqvStatusInfoArray before = XqvStatus->GetStatusList();
  {
    TwinStatus dialog;
    dialog.show();
    Type(dialog, QStringLiteral("Temp"));
    dialog.actnDeleteStatus->trigger();
    // The temporary id is listed as well, so OK has to cope with the deletion of a status that the
    // project never stored.
    EXPECT_EQ(dialog.DeletedIdList().size(), 1);
    Close(dialog, true);
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_EQ(XqvStatus->GetStatusList(), before);
  EXPECT_EQ(Begins, 1);
  EXPECT_EQ(Ends, 1);
  // One rebuild for the whole batch, not one for each status.
  EXPECT_EQ(Rebuilds, 1);
  {
    TwinStatus dialog;
    // Nothing was edited, yet OK still runs a batch, which takes Begins and Ends from 1 to 2.
    Close(dialog, true);
  }
  EXPECT_EQ(XqvStatus->GetStatusList(), before);
  EXPECT_EQ(Begins, 2);
  EXPECT_EQ(Ends, 2);
}

TEST_F(StatusDialog, CancelAndTheCloseBoxDiscardEverything) {
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    TwinStatus dialog;
    dialog.show();
    Type(dialog, QStringLiteral("Draft"));
    Focus(dialog, 1);
    dialog.actnDeleteStatus->trigger();
    // With this rename an add, a delete and a changed caption are all pending when the dialog
    // closes.
    dialog.Model()->setData(dialog.Model()->index(0, TwinStatus::colCaption), QStringLiteral("Done"));
    if (closeBox)
      dialog.close();
    else
      dialog.btnCancel->click();
    EXPECT_FALSE(dialog.isVisible());
  }
  EXPECT_EQ(StoredCaptions(), kSample);
  // The counters only go up, so a sum of zero means that each of them is zero.
  EXPECT_EQ(Begins + Ends + Rebuilds, 0);
}

TEST_F(StatusDialog, OkWritesTheGridToTheProject) {
  TwinStatus dialog;
  dialog.show();
  // Renamed, recoloured, one deleted, one added and moved above another.
  dialog.Model()->setData(dialog.Model()->index(SourceRowOf(dialog, QStringLiteral("Needs Review")),
                                                TwinStatus::colCaption),
                          QStringLiteral("Reviewing"));
  dialog.SetRowColor(SourceRowOf(dialog, QStringLiteral("In Progress")), 0x008000);
  // View row 3 is "Out of Date", the status that the count query below expects to be gone.
  Focus(dialog, 3);
  dialog.actnDeleteStatus->trigger();
  Type(dialog, QStringLiteral("Draft"));
  EXPECT_TRUE(dialog.isVisible()) << "Enter adds and goes no further";
  dialog.actnMoveStatusUp->trigger();
  // The colour of a new row is chosen by the dialog, so it is read here and put into the expected
  // text below.
  const TColor draftColor = dialog.Rows()[2].Color;
  ASSERT_EQ(Captions(dialog), QStringList({QStringLiteral("Complete"), QStringLiteral("Reviewing"),
                                           QStringLiteral("Draft"), QStringLiteral("In Progress")}));
  Close(dialog, true);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(Begins, 1);
  EXPECT_EQ(Ends, 1);
  EXPECT_EQ(Rebuilds, 1);
  // The new row now carries its real id.
  EXPECT_FALSE(dialog.Rows()[2].Id.startsWith(QLatin1String("new-")));

  // sqlite3 reads the project file, so the applied changes have to be saved to it first.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();  // the server keeps the file locked while open
  // ORDER is an SQL keyword, so the column name needs the backticks.
  const QString rows = Sqlite(Project, QStringLiteral("SELECT caption, color FROM status ORDER BY `order`"));
  // Colours are stored as TColor numbers with blue in the high byte: 15057820 is 0xE5C39C, which
  // the colour cell shows as #9CC3E5, and 32768 is the 0x008000 set above.
  EXPECT_EQ(rows, QStringLiteral("Complete|16777215\nReviewing|15057820\nDraft|%1\nIn Progress|32768").arg(draftColor));
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT count(*) FROM status WHERE caption = 'Out of Date'")),
            QStringLiteral("0"));
  // Looked up by id, which shows that the built-in status kept its identity through the rewrite.
  EXPECT_EQ(Sqlite(Project, QStringLiteral("SELECT caption FROM status WHERE idstatus = '921423C5A2124942A3A5AD9457115AB4'")),
            QStringLiteral("Complete"));
}

TEST_F(StatusDialog, AFailingApplyIsReportedAndKeepsTheDialogOpen) {
  TwinStatus dialog;
  dialog.show();
  Type(dialog, QStringLiteral("Draft"));
  // The project refuses the changes: a rule raises after each stored row.
  const auto refuse = Events->OnStatusListChanged().Add([] { throw Exception(QStringLiteral("refused")); });
  // Answers the error message that the failed apply brings up.
  Dialogs->Then({mrOk});
  dialog.btnOK->click();
  Events->OnStatusListChanged().Remove(refuse);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Begins, 1);
  // The end notification has to come even when the apply raises, or listeners would be left inside
  // an update that never finishes.
  EXPECT_EQ(Ends, 1);
  ASSERT_FALSE(Dialogs->Requests().empty());
  EXPECT_EQ(Dialogs->Last().DlgType, mtError);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("refused"));
  dialog.btnCancel->click();
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(StatusDialog, TheColourCellOffersTheHtmlColoursAndRefusesTheBuiltInRow) {
  TwinStatus dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  TXqvGridView* grid = dialog.grdStatus;
  const auto cell = [&](const QString& aCaption) {
    // edit() needs an index of the view's own model, so the source cell is mapped through the
    // proxy.
    return grid->FindProxy()->mapFromSource(dialog.Model()->index(SourceRowOf(dialog, aCaption), TwinStatus::colColor));
  };
  // The built-in status: editing its colour is refused outright.
  grid->edit(cell(QStringLiteral("Complete")));
  // An open editor is a child of the grid with this object name, so a null result means that none
  // was created.
  EXPECT_FALSE(grid->findChild<QComboBox*>(QStringLiteral("cmbColor")));
  grid->edit(cell(QStringLiteral("Needs Review")));
  auto* combo = grid->findChild<QComboBox*>(QStringLiteral("cmbColor"));
  ASSERT_TRUE(combo);
  // Its own value first (not an HTML colour), then the sixteen names.
  ASSERT_EQ(combo->count(), 17);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("#9CC3E5"));
  // Entry 0 is the cell's own colour, so the named colours start at 1 and "Lime", the tenth of
  // them, is at index 10.
  EXPECT_EQ(combo->itemText(10), QStringLiteral("Lime (#00FF00)"));
  EXPECT_EQ(combo->itemText(14), QStringLiteral("Blue (#0000FF)"));
  EXPECT_TRUE(grid->findChild<QToolButton*>(QStringLiteral("btnColorDialog")));
  // Emitted by hand to stand for the user's pick, since QComboBox does not send activated when the
  // index is set from code.
  combo->activated(14);
  QApplication::processEvents();
  // The same blue in two notations: 0xFF0000 as a TColor, with blue in the high byte, and #0000FF
  // as the HTML text in the cell.
  EXPECT_EQ(dialog.Rows()[1].Color, TColor(0xFF0000));
  EXPECT_EQ(dialog.Model()->index(SourceRowOf(dialog, QStringLiteral("Needs Review")), TwinStatus::colColor).data(),
            QStringLiteral("#0000FF"));
  dialog.btnCancel->click();
}
