// The style selection dialog offscreen: the grid over the real style
// service (ignored names without case, sorted by name), the five check
// actions and what OK and Cancel return.
#include <gtest/gtest.h>

#include <QAction>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTimer>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Api.Styles.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Di.h"
#include "XqvTestSupport.h"
#include "u_Cli_Func_UI.h"
#include "w_Cli_StylesSelect.h"

// Runs a modal style picker over four styles and checks the list it hands back. The fixture builds
// the program's container and answers the OnUIControlNeeded event with its own Repository, from
// which the dialog fills its grid. Select queues the test's steps and a button click, then calls
// SelectStyles, which blocks until that click closes the dialog. PrintTo makes gtest show a
// QString as quoted text in failures; it stands outside the unnamed namespace so that
// argument-dependent look-up finds it.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {

class StylesSelect : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the container is built, so that services looking up the configuration folder get
    // the temporary one and not the user's.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(true);
    // XqvUI is a global that may already exist. OwnUi records whether this fixture made it, so
    // that TearDown deletes only its own.
    if (!XqvUI) {
      XqvUI = new TXqvUI();
      OwnUi = true;
    }
    Events = c.Resolve<IXqvCliServiceEvents>();
    // The handler captures this and hands out the address of Repository, so it must be removed, by
    // the number kept in Answer, before the fixture goes.
    Answer = Events->OnUIControlNeeded().Add([this](TUIControlType aType, TXqvUiObject& anAnswer) {
      if (aType == uiStyleRepository) anAnswer.ObjectInstance = &Repository;
    });
    // Ids run from 10 in the order of adding, which is not alphabetical. In the sorted grid apple
    // therefore comes first with id 13 and Normal last with id 10.
    int id = 10;
    for (const char* name : {"Normal", "heading 1", "Body", "apple"}) {
      TRVStyleTemplate t;
      t.Id = id++;
      t.Name = QLatin1String(name);
      Repository.Style.StyleTemplates.Add(t);
    }
    Form = c.Resolve<IXqvCliFormStylesSelect>();
    // A plain pointer into the object that Form owns; TearDown clears it before Form is released.
    Win = dynamic_cast<TwinStylesSelect*>(Form.get());
    ASSERT_TRUE(Win);
  }
  void TearDown() override {
    // Done first, while Events and the fixture's members are still valid.
    Events->OnUIControlNeeded().Remove(Answer);
    Win = nullptr;
    Form.reset();
    // exchange sets the global to null before the object is destroyed, so nothing can reach it
    // through XqvUI meanwhile.
    if (OwnUi) delete std::exchange(XqvUI, nullptr);
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // Runs SelectStyles with aSteps done inside the modal dialog, then the
  // button.
  bool Select(const QStringList& anIgnored, TXqvStyleArray& aResult, const std::function<void()>& aSteps,
              QPushButton* (TwinStylesSelect::*aButton) = &TwinStylesSelect::btnOK) {
    // Has to be queued before SelectStyles is called, as that call does not return until a button
    // is clicked. The zero delay runs the lambda as soon as the dialog's own event loop turns.
    QTimer::singleShot(0, Win, [this, aSteps, aButton] {
      if (aSteps) aSteps();
      (Win->*aButton)->click();
    });
    return Form->SelectStyles(anIgnored, aResult);
  }
  // Turns each style into "Id Name Kind", such as "13 apple 0", so that one comparison covers all
  // three fields and the order.
  static QStringList Names(const TXqvStyleArray& aList) {
    QStringList n;
    for (const TXqvStyle& s : aList) n << QStringLiteral("%1 %2 %3").arg(s.Id).arg(s.Name).arg(s.Kind);
    return n;
  }
  QStringList Rows() const {
    QStringList r;
    for (int i = 0; i < Win->RowCount(); ++i) r << Win->RowName(i);
    return r;
  }
  // Replaces the highlighted rows. The old selection is cleared first because the Select flag only
  // adds to it. Check marks are a separate state and stay as they are.
  void Highlight(std::initializer_list<int> aRows) {
    Win->grdStyles->clearSelection();
    for (int r : aRows)
      Win->grdStyles->selectionModel()->select(Win->grdStyles->model()->index(r, TwinStylesSelect::ColName),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  xqvtest::TempDir FConfig;
  QByteArray FPreviousConfig;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  quint64 Answer = 0;
  bool OwnUi = false;
  TXqvStyleRepository Repository;
  std::shared_ptr<IXqvCliFormStylesSelect> Form;
  TwinStylesSelect* Win = nullptr;
};

}  // namespace

TEST_F(StylesSelect, TheGridLeavesOutTheIgnoredNamesWithoutCase) {
  EXPECT_EQ(Win->windowTitle(), QStringLiteral("Select styles..."));
  EXPECT_TRUE(Win->grdStyles->isColumnHidden(TwinStylesSelect::ColId));
  struct TCase {
    QStringList Ignored;
    QStringList Rows;
  };
  const TCase cases[] = {
      {{}, {"apple", "Body", "heading 1", "Normal"}},
      {{"NORMAL", "Heading 1"}, {"apple", "Body"}},
      {{"nothing like it"}, {"apple", "Body", "heading 1", "Normal"}},
      {{"normal", "HEADING 1", "body", "Apple"}, {}},
  };
  for (const TCase& c : cases) {
    // Fills the grid directly, without running the dialog, so the rows can be checked for several
    // lists in turn.
    Win->FillGrid(c.Ignored);
    // The order ignores case as well: a plain comparison would put Body and Normal before apple.
    EXPECT_EQ(Rows(), c.Rows) << c.Ignored.join(QLatin1Char(',')).toStdString();
    for (int i = 0; i < Win->RowCount(); ++i) EXPECT_FALSE(Win->IsRowChecked(i));
  }
  // Every style ignored: an empty grid, and OK still answers true.
  TXqvStyleArray result{{1, QStringLiteral("left over"), 0}};
  EXPECT_TRUE(Select({QStringLiteral("normal"), QStringLiteral("HEADING 1"), QStringLiteral("body"), QStringLiteral("Apple")},
                     result, {}));
  // The entry put in beforehand is gone, so the result is replaced and not added to.
  EXPECT_TRUE(result.empty());
}

TEST_F(StylesSelect, TheActionsSetTheChecksAndOkReturnsTheCheckedStyles) {
  TXqvStyleArray result;
  // Check all, then OK: every style, in the grid's order, Kind left at 0.
  EXPECT_TRUE(Select({}, result, [this] { Win->actnCheckAll->trigger(); }));
  EXPECT_EQ(Names(result), (QStringList{"13 apple 0", "12 Body 0", "11 heading 1 0", "10 Normal 0"}));
  // Check all then none: nothing.
  EXPECT_TRUE(Select({}, result, [this] {
    Win->actnCheckAll->trigger();
    Win->actnCheckNone->trigger();
  }));
  EXPECT_TRUE(result.empty());
  // Highlighted rows: the selection actions need them and change only them.
  EXPECT_TRUE(Select({}, result, [this] {
    EXPECT_FALSE(Win->actnCheckSelection->isEnabled());
    EXPECT_FALSE(Win->actnUncheckSelection->isEnabled());
    // Rows 0 and 2 are apple and heading 1. Both get checked, then row 2 is unchecked again, which
    // leaves apple alone.
    Highlight({0, 2});
    // Needed for the next step, because triggering a disabled action does nothing.
    EXPECT_TRUE(Win->actnCheckSelection->isEnabled());
    Win->actnCheckSelection->trigger();
    Highlight({2});
    Win->actnUncheckSelection->trigger();
    // Highlighting alone is no choice: only the checks count.
    Highlight({3});
  }));
  EXPECT_EQ(Names(result), QStringList{"13 apple 0"});
  // Invert: the others.
  EXPECT_TRUE(Select({QStringLiteral("body")}, result, [this] {
    // Without Body the rows are apple, heading 1 and Normal. Checking apple and inverting leaves
    // the other two.
    Highlight({0});
    Win->actnCheckSelection->trigger();
    Win->actnCheckInvert->trigger();
  }));
  EXPECT_EQ(Names(result), (QStringList{"11 heading 1 0", "10 Normal 0"}));
  // A click on the check box itself posts at once.
  EXPECT_TRUE(Select({}, result, [this] {
    const QModelIndex cell = Win->grdStyles->model()->index(1, TwinStylesSelect::ColSelected);
    // Sets the check state through the model, the way a view does when its box is clicked, with no
    // further step to commit the edit before OK.
    Win->grdStyles->model()->setData(cell, Qt::Checked, Qt::CheckStateRole);
  }));
  EXPECT_EQ(Names(result), QStringList{"12 Body 0"});
}

TEST_F(StylesSelect, CancelAnswersFalseWithTheListEmptied) {
  TXqvStyleArray result{{1, QStringLiteral("left over"), 0}};
  // Everything is checked first, so that the empty list comes from Cancel and not from a lack of
  // choices.
  EXPECT_FALSE(Select({}, result, [this] { Win->actnCheckAll->trigger(); }, &TwinStylesSelect::btnCancel));
  EXPECT_TRUE(result.empty());
  // Each call starts again unchecked.
  EXPECT_TRUE(Select({}, result, {}));
  // The check all made before Cancel would show here if the marks outlived the call.
  EXPECT_TRUE(result.empty());
}
