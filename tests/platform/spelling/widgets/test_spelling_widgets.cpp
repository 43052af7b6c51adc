// The spell checker in Qt Widgets, offscreen: check-as-you-type follows the
// focus, the switch and the owner's decision; the spelling dialog's five
// actions change the text, the user dictionary and the ignore list and are
// reported; a container check stops where the owner says; the options
// dialog applies what it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSyntaxHighlighter>
#include <QTextEdit>
#include <QVBoxLayout>

#include "../XqvSpellingTestSupport.h"
#include "XqvModalAnswers.h"
#include "XqvUnderlined.h"
#include "Xqv.Spelling.Widgets.h"

namespace {

using xqvtest::TModalAnswers;
using xqvtest::Underlined;

// Unchecked cast: nothing here tests the type, so this may only be used on a widget known to be
// the spelling dialog. Where another kind of modal can turn up, as in the container test, a
// qobject_cast is used instead.
TXqvSpellingDialog& Spelling(QWidget* w) { return *static_cast<TXqvSpellingDialog*>(w); }

// Builds one scripted reply to the spelling dialog: check the context, type a replacement if one
// is given, then click the button named by the member pointer. The lambda captures by value
// because it runs long after this call has returned. The context check only asks that the word
// occurs somewhere in the shown text, not that it is the word being questioned.
std::function<void(QWidget*)> Answer(const QString& aExpectedWord, QPushButton* TXqvSpellingDialog::*aButton,
                                     const QString& aChangeTo = QString()) {
  return [=](QWidget* w) {
    TXqvSpellingDialog& d = Spelling(w);
    EXPECT_TRUE(d.txtContext->toPlainText().contains(aExpectedWord)) << qPrintable(d.txtContext->toPlainText());
    // A null replacement means "leave the dialog's own proposal alone", which is why the test is
    // isNull() and not isEmpty().
    if (!aChangeTo.isNull()) d.edChangeTo->setText(aChangeTo);
    (d.*aButton)->click();
  };
}

// Formats nothing on purpose. What counts is that a foreign highlighter sits on the document,
// since check-as-you-type is expected to leave such a document unmarked.
class TCodeHighlighter : public QSyntaxHighlighter {
 public:
  using QSyntaxHighlighter::QSyntaxHighlighter;
  void highlightBlock(const QString&) override {}
};

// Gives each test a fresh checker with an English and a user dictionary, plus owner callbacks that
// follow the Tag and log the dialog's actions. The directory is declared before the checker and so
// outlives it, which keeps the user dictionary's file in place as long as the checker exists.
class SpellingWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping from SetUp also keeps the test body from running, so the tests themselves need not
    // ask for en_US again.
    if (!xqvtest::HaveDictionary(QStringLiteral("en_US"))) GTEST_SKIP();
    auto& en = checker.AddDictionary<TXqvHunspellDictionary>();
    en.SetDictionaryPath(xqvtest::HunspellFolder() + QStringLiteral("en_US.dic"));
    en.SetGrammarPath(xqvtest::HunspellFolder() + QStringLiteral("en_US.aff"));
    en.SetLanguage(1033);
    // Added second, so the English dictionary keeps index 0, which the options dialog test relies
    // on.
    auto& user = checker.AddDictionary<TXqvUserSpellCheckerDictionary>();
    user.SetDictionaryPath(dir.file(QStringLiteral("custom.dic")));
    checker.LoadDictionaries();
    // As the program's owner decides: a negative Tag keeps a control out.
    checker.OnCheckAsYouTypeStart = [](QObject* c, bool& allow) { allow = c && XqvSpellingControlTag(c) >= 0; };
    // A negative Tag clears both flags: the control is not checked and the walk through the
    // container ends there. Other controls leave the flags as they came in.
    checker.OnCheckControlInContainer = [](QObject* c, bool& allow, bool& goOn) {
      if (XqvSpellingControlTag(c) < 0) allow = goOn = false;
    };
    // Logs word, replacement, action number and replacing flag as one string: changing Ths to This
    // gives "Ths>This:3:1". The numbers are the enum's values, so reordering TXqvSpellFormAction
    // breaks the expected lists below.
    checker.OnSpellFormAction = [this](const QString& w, const QString& r, TXqvSpellFormAction a, bool replacing) {
      actions << QStringLiteral("%1>%2:%3:%4").arg(w, r).arg(int(a)).arg(replacing);
    };
  }
  xqvtest::TempDir dir;
  TXqvSpellChecker checker;
  QStringList actions;
};

TEST_F(SpellingWidgets, CheckAsYouTypeFollowsFocusSwitchAndTag) {
  TXqvCheckAsYouType cayt(checker);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* excluded = new QTextEdit(QStringLiteral("Ths is rong"), &window);
  excluded->setProperty("Tag", -1);
  auto* plain = new QTextEdit(QStringLiteral("Ths is rong"), &window);
  plain->setProperty("Tag", 0);
  auto* coded = new QTextEdit(QStringLiteral("Ths is rong"), &window);
  // The document is the highlighter's parent and deletes it.
  new TCodeHighlighter(coded->document());  // a code editor's own highlighting
  for (QWidget* w : {static_cast<QWidget*>(excluded), static_cast<QWidget*>(plain), static_cast<QWidget*>(coded)})
    layout->addWidget(w);
  window.show();
  // A widget gets the keyboard focus only in the active window, so without this the setFocus()
  // calls below would not move it.
  QApplication::setActiveWindow(&window);
  auto focus = [](QWidget* w) {
    w->setFocus();
    QApplication::processEvents();
  };

  focus(plain);
  EXPECT_FALSE(Underlined(plain->document())) << "the switch is off";
  // The focus is already on the control here, so turning the switch on must pick it up without a
  // new focus event.
  checker.CheckAsYouTypeOptions().SetActive(true);
  EXPECT_EQ(cayt.CheckedControl(), plain);
  EXPECT_TRUE(Underlined(plain->document()));
  focus(excluded);
  EXPECT_FALSE(Underlined(excluded->document())) << "Tag -1 is never checked";
  EXPECT_FALSE(Underlined(plain->document())) << "marks go with the focus";
  EXPECT_EQ(cayt.CheckedControl(), nullptr);
  focus(coded);
  EXPECT_FALSE(Underlined(coded->document()));
  focus(plain);
  ASSERT_TRUE(Underlined(plain->document()));
  // Words the checker learns lose their marks at once.
  checker.IgnoreAll(QStringLiteral("Ths"));
  // The text has two errors, Ths and rong, so the underlines vanish only if both the ignored and
  // the added word are taken into account.
  checker.AddWord(QStringLiteral("rong"));
  EXPECT_FALSE(Underlined(plain->document()));
  plain->setPlainText(QStringLiteral("anothr"));
  EXPECT_TRUE(Underlined(plain->document()));
  checker.CheckAsYouTypeOptions().SetActive(false);
  EXPECT_FALSE(Underlined(plain->document()));
}

TEST_F(SpellingWidgets, SpellingDialogActions) {
  // Five errors but only four answers are needed: Ths, the first tset, the second "the" and wrds.
  // Change All on the first tset also corrects the one near the end.
  QTextEdit edit(QStringLiteral("Ths is a tset of the the wrds and tset again."));
  bool completeHandled = false;
  // Marking the end as handled keeps the completion message box from opening, for which this
  // script has no answer.
  checker.OnSpellingComplete = [&](bool& handled) { handled = completeHandled = true; };
  {
    TModalAnswers answers({
        Answer(QStringLiteral("Ths"), &TXqvSpellingDialog::btnChange, QStringLiteral("This")),
        Answer(QStringLiteral("tset"), &TXqvSpellingDialog::btnChangeAll, QStringLiteral("test")),
        [](QWidget* w) {
          // For a repeated word the change button turns into Delete, and there is nothing to add
          // to a dictionary.
          EXPECT_EQ(Spelling(w).btnChange->text(), QStringLiteral("Delete"));
          EXPECT_FALSE(Spelling(w).btnAdd->isEnabled());
          Spelling(w).btnChange->click();
        },
        Answer(QStringLiteral("wrds"), &TXqvSpellingDialog::btnAdd),
    });
    EXPECT_TRUE(XqvSpellCheckControl(checker, &edit));
  }
  EXPECT_EQ(edit.toPlainText(), QStringLiteral("This is a test of the wrds and test again."));
  // Deleting the repeated word is reported with an empty replacement but the replacing flag set,
  // which tells it from adding or ignoring, where the flag is 0.
  EXPECT_EQ(actions, (QStringList{QStringLiteral("Ths>This:3:1"), QStringLiteral("tset>test:4:1"),
                                  QStringLiteral("the>:3:1"), QStringLiteral("wrds>:2:0")}));
  EXPECT_TRUE(completeHandled);
  EXPECT_EQ(QString::fromUtf8(xqvtest::readFile(dir.file(QStringLiteral("custom.dic")))), QStringLiteral("wrds\n"));

  // Ignore once and ignore all; cancelling ends the check without its end.
  edit.setPlainText(QStringLiteral("Xyzzy plugh Xyzzy plugh"));
  // The log keeps growing across checks, so the first half's four entries must go.
  actions.clear();
  completeHandled = false;
  {
    // Ignoring once covers just that occurrence, so Xyzzy comes up again as the third error, and
    // there the check is cancelled.
    TModalAnswers answers({
        Answer(QStringLiteral("Xyzzy"), &TXqvSpellingDialog::btnIgnore),
        Answer(QStringLiteral("plugh"), &TXqvSpellingDialog::btnIgnoreAll),
        Answer(QStringLiteral("Xyzzy"), &TXqvSpellingDialog::btnCancel),
    });
    EXPECT_FALSE(XqvSpellCheckControl(checker, &edit));
  }
  // Cancelling adds no entry of its own.
  EXPECT_EQ(actions, (QStringList{QStringLiteral("Xyzzy>:0:0"), QStringLiteral("plugh>:1:0")}));
  EXPECT_FALSE(completeHandled);
  EXPECT_TRUE(checker.IgnoreList().contains(QStringLiteral("plugh")));
}

TEST_F(SpellingWidgets, ContainerCheckEndsAtANegativeTag) {
  QWidget container;
  auto* first = new QLineEdit(QStringLiteral("Ths"), &container);
  auto* stop = new QLineEdit(QStringLiteral("tset"), &container);
  stop->setProperty("Tag", -1);
  // This misspelled field lies behind the stop. If the check went on, a spelling dialog would open
  // where the script expects the message box.
  new QLineEdit(QStringLiteral("wrds"), &container);
  {
    TModalAnswers answers({
        Answer(QStringLiteral("Ths"), &TXqvSpellingDialog::btnChange, QStringLiteral("This")),
        [](QWidget* w) {
          auto* box = qobject_cast<QMessageBox*>(w);
          ASSERT_NE(box, nullptr);
          EXPECT_EQ(box->text(), QStringLiteral("The spelling check is complete."));
          box->accept();
        },
    });
    // Ending at the owner's wish still counts as a completed check, unlike Cancel, which returns
    // false.
    EXPECT_TRUE(XqvSpellCheckContainer(checker, &container));
  }
  EXPECT_EQ(first->text(), QStringLiteral("This"));
  EXPECT_EQ(stop->text(), QStringLiteral("tset"));
}

TEST_F(SpellingWidgets, OptionsDialogAppliesWhatItShows) {
  if (!xqvtest::HaveDictionary(QStringLiteral("fr_FR"))) GTEST_SKIP();
  auto& fr = checker.AddDictionary<TXqvHunspellDictionary>();
  fr.SetDictionaryPath(xqvtest::HunspellFolder() + QStringLiteral("fr_FR.dic"));
  fr.SetGrammarPath(xqvtest::HunspellFolder() + QStringLiteral("fr_FR.aff"));
  fr.SetLanguage(1036);
  // Disabled but present, so the dialog has an unchecked row to turn on.
  fr.SetEnabled(false);
  const int rules = checker.RuleCount();
  TModalAnswers answers({[](QWidget* w) {
    auto& d = *static_cast<TXqvSpellingOptionsDialog*>(w);
    // Rows and dictionary indexes differ: the checker holds English, user and French at 0, 1 and
    // 2, while the list shows English in row 0 and French in row 1.
    ASSERT_EQ(d.lstDictionaries->count(), 2) << "the user dictionary is not offered";
    EXPECT_EQ(d.lstDictionaries->item(0)->text(), QStringLiteral("Language 1033"));
    EXPECT_EQ(d.lstDictionaries->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(d.lstDictionaries->item(1)->checkState(), Qt::Unchecked);
    d.lstDictionaries->item(0)->setCheckState(Qt::Unchecked);
    d.lstDictionaries->item(1)->setCheckState(Qt::Checked);
    d.cbIgnoreRepeatedWords->setChecked(true);
    d.accept();
  }});
  EXPECT_TRUE(XqvShowSpellingOptions(checker, [](const TXqvSpellCheckerDictionary& d) {
    return QStringLiteral("Language %1").arg(d.Language());
  }));
  EXPECT_FALSE(checker.Dictionaries(0).Enabled());
  EXPECT_TRUE(fr.Active());
  EXPECT_TRUE(checker.SpellingOptions.IgnoreRepeatedWords);
  // Ignoring repeated words takes exactly one rule out of the checker, and the other options must
  // come through the dialog unchanged.
  EXPECT_EQ(checker.RuleCount(), rules - 1);
}

}  // namespace
