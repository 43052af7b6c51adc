// The conditions dialog offscreen: the tag list, the operations read back,
// the markers changed in place (one undo step, none without a change), the
// refusal of OK without a tag, "Manage tags", and the general module's
// command opening it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>

#include "DialogsFixture.h"
#include "Xqv.Cli.Forms.Conditions.h"
#include "Xqv.Cli.RVItem.Conditional.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Forms.h"
#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Tags.h"

using namespace dialogstest;

namespace {

// A build tag manager that adds one tag and removes another.
class TStandInTagManager : public TXqvForm, public IXqvCliFormManageBuildTags {
 public:
  // Shows no window: both tag changes are made on the spot and mrOk is returned, so the caller
  // finds a changed tag list as soon as the call is over.
  int ShowModal() override {
    XqvTags->CreateTag(QStringLiteral("added"));
    XqvTags->DeleteCustomTag(QStringLiteral("removed"));
    return mrOk;
  }
};

class ConditionsDialog : public TDialogsFixture {
 protected:
  // The base class creates the project first, and the tags are added to it. They are created out
  // of order and in mixed case to show the sorting; "removed" is the one TStandInTagManager
  // deletes.
  void SetUp() override {
    TDialogsFixture::SetUp();
    for (const char* t : {"Zeta", "alpha tag", "removed"}) XqvTags->CreateTag(QString::fromLatin1(t));
  }
  // The container hands out the interface; the cast reaches the concrete window, whose widgets the
  // tests read and click.
  std::shared_ptr<TwinCondition> Dialog() {
    return std::dynamic_pointer_cast<TwinCondition>(xqv::di::GlobalContainer().Resolve<IXqvCliFormConditions>());
  }
  static QStringList Listed(TwinCondition& d, bool doCheckedOnly) {
    QStringList l;
    for (int i = 0; i < d.lbConditions->count(); ++i)
      if (!doCheckedOnly || d.lbConditions->item(i)->checkState() == Qt::Checked) l << d.lbConditions->item(i)->text();
    return l;
  }
  // Compares the whole caption, case included. A tag that is not listed changes nothing and raises
  // no error, so a misspelt name shows up only in the later checks.
  static void Check(TwinCondition& d, const QString& aTag, bool isChecked = true) {
    for (int i = 0; i < d.lbConditions->count(); ++i)
      if (d.lbConditions->item(i)->text() == aTag) d.lbConditions->item(i)->setCheckState(isChecked ? Qt::Checked : Qt::Unchecked);
  }
  // A marker at the start of the editor's document.
  TXqvRVItemConditional* Marker(const QString& anOperation, const QString& aCondition) {
    Edit().Editor().SetCaret(0, 1);
    XqvEditor->InsertCondition(&Edit(), anOperation, aCondition);
    // Forgets the insertion itself, so a later CanUndo() speaks only of what the dialog did.
    Edit().Editor().ClearUndo();
    for (int i = 0; i < Doc().ItemCount(); ++i)
      if (auto* m = dynamic_cast<TXqvRVItemConditional*>(Doc().GetItem(i))) return m;
    return nullptr;
  }
  // Looks the marker up again in the document, so the checks after an edit or an undo do not rely
  // on a pointer taken earlier.
  TXqvRVItemConditional* FirstMarker() {
    for (int i = 0; i < Doc().ItemCount(); ++i)
      if (auto* m = dynamic_cast<TXqvRVItemConditional*>(Doc().GetItem(i))) return m;
    return nullptr;
  }
};

TEST_F(ConditionsDialog, InsertAsksForAnOperationAndTags) {
  auto d = Dialog();
  // Filled with values the dialog cannot return, so the checks at the end prove that both were
  // overwritten.
  QString op = QStringLiteral("x"), cond = QStringLiteral("y");
  WhenShown(d.get(), [&] {
    EXPECT_EQ(d->windowTitle(), "Insert conditional operation");
    EXPECT_EQ(d->pcHyperlink->currentWidget(), d->tsIf);
    EXPECT_TRUE(d->rbIf->isChecked());
    // The nine built-in tags come first, then the custom ones sorted without regard to case:
    // "alpha tag" stands before "Zeta", though "Zeta" was created first.
    EXPECT_EQ(Listed(*d, false), (QStringList{"chm", "code", "epub", "html", "markdown", "mobi", "pdf", "qthelp",
                                              "word", "alpha tag", "removed", "Zeta"}));
    EXPECT_TRUE(Listed(*d, true).isEmpty());
    // No tag: OK is refused.
    Dialogs->Then({.Result = mrOk});
    // The refusal is shown during this click, so its answer has to be queued beforehand.
    d->findChild<QPushButton*>("btnOk")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(Dialogs->Last().Text, "At least one build tag must be checked.");
    d->rbIfNot->setChecked(true);
    Check(*d, "pdf");
    Check(*d, "alpha tag");
    d->findChild<QPushButton*>("btnOk")->click();
  });
  EXPECT_EQ(d->InsertConditionalOperation(op, cond), mrOk);
  EXPECT_EQ(op, "IF NOT");
  // The tags come back in capitals, joined by commas without blanks.
  EXPECT_EQ(cond, "PDF,ALPHA TAG");
}

TEST_F(ConditionsDialog, EditChangesTheMarkerInPlace) {
  // One row per run of the dialog: the marker before, what is done in the window, the marker
  // after, and whether that leaves something to undo.
  struct TCase {
    const char* Operation;
    const char* Condition;
    std::function<void(TwinCondition&)> Answer;  // closes the window
    const char* NewOperation;
    const char* NewCondition;
    bool Undoable;
  };
  const TCase cases[] = {
      {"IF NOT", "HTML,PDF",
       [](TwinCondition& d) {
         // OK with nothing changed must leave the marker and the undo list alone.
         EXPECT_TRUE(d.rbIfNot->isChecked());
         EXPECT_EQ(Listed(d, true), (QStringList{"html", "pdf"}));
         d.findChild<QPushButton*>("btnOk")->click();
       },
       "IF NOT", "HTML,PDF", false},
      {"ELSE", "",
       [](TwinCondition& d) {
         EXPECT_EQ(d.pcHyperlink->currentWidget(), d.tsElse);
         d.findChild<QPushButton*>("btnOk")->click();
       },
       "ELSE", "", false},
      {"IF", "WORD",
       [](TwinCondition& d) {
         // Going from IF to END also drops the condition: "WORD" becomes an empty string.
         d.galOperations->Item(TwinCondition::pgEnd)->click();
         d.findChild<QPushButton*>("btnOk")->click();
       },
       "END", "", true},
      {"ELSE IF", "ZETA,GONE",
       [](TwinCondition& d) {
         EXPECT_TRUE(d.rbElseIf->isChecked());
         // OK alone changes this marker. Only listed tags are written back, so "ZETA,GONE" turns
         // into "ZETA" and an undo step appears.
         EXPECT_EQ(Listed(d, true), QStringList{"Zeta"}) << "a tag that no longer exists is not listed";
         d.findChild<QPushButton*>("btnOk")->click();
       },
       "ELSE IF", "ZETA", true},
      {"IF", "CHM",
       [](TwinCondition& d) {
         // Both the operation and the tags are changed before Cancel, and neither may reach the
         // marker.
         d.rbElseIfNot->setChecked(true);
         Check(d, "epub");
         d.findChild<QPushButton*>("btnCancel")->click();
       },
       "IF", "CHM", false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Operation);
    // Each case starts from a document with a single text item, so the search for a marker cannot
    // find the one of the case before.
    Doc().Clear();
    Doc().AddNL(QStringLiteral("text"), 0, 0);
    TXqvRVItemConditional* m = Marker(QString::fromLatin1(k.Operation), QString::fromLatin1(k.Condition));
    ASSERT_TRUE(m);
    auto d = Dialog();
    // Edit opens the window and waits, so the answer is set up before the call. The timer behind
    // WhenShown fires once the window is the active modal one.
    WhenShown(d.get(), [&] {
      EXPECT_EQ(d->windowTitle(), "Edit conditional operation");
      k.Answer(*d);
    });
    d->EditConditionalOperation(m, &Doc());
    // Guards the dereferences that follow, in case the edit took the marker out of the document.
    ASSERT_TRUE(FirstMarker());
    EXPECT_EQ(FirstMarker()->Operation(), k.NewOperation);
    EXPECT_EQ(FirstMarker()->Condition(), k.NewCondition);
    EXPECT_EQ(Edit().Editor().CanUndo(), k.Undoable);
    if (k.Undoable) {
      ASSERT_TRUE(Edit().Editor().Undo());
      EXPECT_EQ(FirstMarker()->Operation(), k.Operation) << "one undo step restores the marker";
    }
  }
}

TEST_F(ConditionsDialog, WrongItemsAndUnknownOperations) {
  try {
    // Item 0 is no conditional marker, so the dialog has to throw. ADD_FAILURE is reached only
    // when it does not.
    TCustomRVItemInfo* text = Doc().GetItem(0);
    Dialog()->EditConditionalOperation(text, &Doc());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid item argument");
  }
  TXqvRVItemConditional* m = Marker(QStringLiteral("FOO"), QStringLiteral("HTML"));
  ASSERT_TRUE(m);
  auto d = Dialog();
  WhenShown(d.get(), [&] {
    EXPECT_EQ(d->pcHyperlink->currentWidget(), d->tsIf);
    // An unknown operation falls back to the IF page but checks no radio button, so OK has no
    // operation to write.
    for (QRadioButton* r : {d->rbIf, d->rbIfNot, d->rbElseIf, d->rbElseIfNot}) EXPECT_FALSE(r->isChecked());
    d->findChild<QPushButton*>("btnOk")->click();
  });
  try {
    // The exception is expected from this call and not from the click inside the callback, so the
    // try block surrounds the call. The marker has to keep "FOO".
    d->EditConditionalOperation(m, &Doc());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown operation");
  }
  EXPECT_EQ(FirstMarker()->Operation(), "FOO");
}

TEST_F(ConditionsDialog, ManageTagsKeepsTheCheckedTags) {
  xqv::di::GlobalContainer().RegisterFactory<IXqvCliFormManageBuildTags>(xqv::di::Lifetime::Transient, [] {
    return std::shared_ptr<IXqvCliFormManageBuildTags>(XqvWidgetReference(new TStandInTagManager()));
  });
  auto d = Dialog();
  QString op, cond;
  WhenShown(d.get(), [&] {
    ASSERT_FALSE(d->lblManageTags->isHidden());
    Check(*d, "Zeta");
    Check(*d, "removed");
    d->lblManageTagsClick();
    // mid(9) skips the nine built-in tags and leaves the custom ones.
    EXPECT_EQ(Listed(*d, false).mid(9), (QStringList{"added", "alpha tag", "Zeta"}));
    // "Zeta" keeps its check mark across the refill, "removed" loses it together with its entry,
    // and "added" arrives unchecked.
    EXPECT_EQ(Listed(*d, true), QStringList{"Zeta"});
    d->findChild<QPushButton*>("btnOk")->click();
  });
  d->InsertConditionalOperation(op, cond);
  EXPECT_EQ(cond, "ZETA");
}

TEST_F(ConditionsDialog, TheInsertConditionCommandOpensIt) {
  // Refreshes the enabled state first, because a disabled QAction ignores trigger().
  Gui->UpdateActions();
  QAction* command = Gui->Action(QStringLiteral("actnInsertCondition"));
  ASSERT_TRUE(command);
  Edit().Editor().SetCaret(0, 1);
  // The dialog is a new window at each use: answer whichever shows.
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* d = dynamic_cast<TwinCondition*>(QApplication::activeModalWidget());
    if (!d) return;
    // Stopped before the clicks, so that no further tick answers the same window a second time.
    timer.stop();
    d->galOperations->Item(TwinCondition::pgElse)->click();
    d->findChild<QPushButton*>("btnOk")->click();
  });
  timer.start();
  // Opens the dialog and returns after it has closed, so the marker can be looked up directly
  // afterwards.
  command->trigger();
  ASSERT_TRUE(FirstMarker());
  EXPECT_EQ(FirstMarker()->Operation(), "ELSE");
}

}  // namespace
