// The text-to-table dialog offscreen: the suggested options shown, the
// options that come back on OK, and Cancel leaving them alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "DialogsFixture.h"
#include "Xqv.Cli.Dialog.ConvertTextToTable.h"

using namespace dialogstest;

namespace {

using O = TXqvRichViewTextToTableOptions;

class TextToTableDialog : public TDialogsFixture {
 protected:
  // Resolves the dialog through its interface and casts it to the concrete class, whose spin boxes
  // and radio buttons the tests read and set.
  std::shared_ptr<TwinConvertTextToTable> Dialog() {
    return std::dynamic_pointer_cast<TwinConvertTextToTable>(
        xqv::di::GlobalContainer().Resolve<IXqvCliDialogConvertTextToTable>());
  }
};

// Each case runs one full round: the suggestion goes in, the shown state is checked, Change acts
// as the user, OK is clicked, and the returned options are compared with the expected ones.
TEST_F(TextToTableDialog, ShowsTheSuggestionAndReturnsTheChoice) {
  struct TCase {
    O::TXqvRichViewTextToTableAutoFit Fit;
    O::TXqvRichViewTextToTableSeparator Separator;
    // Object names of the radio buttons expected to be checked when the dialog opens; they are
    // looked up with findChild.
    const char* ShownFit;
    const char* ShownSeparator;
    std::function<void(TwinConvertTextToTable&)> Change;
    // What the options must hold after OK. It can differ from Fit even when the user changes
    // nothing: a fixed column width is shown as fit to window and comes back as that, as in the
    // first case.
    O::TXqvRichViewTextToTableAutoFit BackFit;
    O::TXqvRichViewTextToTableSeparator BackSeparator;
  };
  const TCase cases[] = {
      {O::rvttafFixedColumnWidth, O::rvttsParagraphs, "rbAutofitToWindow", "rbSeparateAtParagraphs",
       [](TwinConvertTextToTable&) {}, O::rvttafAutoFitToWindow, O::rvttsParagraphs},
      {O::rvttafAutoFitToContents, O::rvttsCommas, "rbAutofitToContents", "rbSeparateAtCommas",
       [](TwinConvertTextToTable& d) { d.rbSeparateAtTabs->setChecked(true); }, O::rvttafAutoFitToContents,
       O::rvttsTabs},
      {O::rvttafAutoFitToWindow, O::rvttsOther, "rbAutofitToWindow", "rbSeparateAtOther",
       [](TwinConvertTextToTable& d) {
         d.rbAutofitToContents->setChecked(true);
         // The only case that changes the column count, so 5 must come back here and the suggested
         // 3 in the others.
         d.edNumberOfColumns->setValue(5);
       },
       O::rvttafAutoFitToContents, O::rvttsOther},
      {O::rvttafFixedColumnWidth, O::rvttsTabs, "rbAutofitToWindow", "rbSeparateAtTabs",
       [](TwinConvertTextToTable& d) { d.rbSeparateAtParagraphs->setChecked(true); }, O::rvttafAutoFitToWindow,
       O::rvttsParagraphs},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.ShownSeparator);
    // Built anew for each case, because DefineConversionOptions writes its result into the same
    // object.
    O options;
    options.ColumnCount = 3;
    options.RowCount = 4;
    options.FixedColumnWidth = 120;
    options.AutoFit = k.Fit;
    options.Separator = k.Separator;
    options.OtherSeparator = QStringLiteral(";");
    auto d = Dialog();
    // Read inside the dialog after Change has run, so the check below follows whatever count the
    // case left in the spin box.
    int columns = 3;
    WhenShown(d.get(), [&] {
      EXPECT_EQ(d->edNumberOfColumns->value(), 3);
      EXPECT_EQ(d->edNumberOfRows->value(), 4);
      EXPECT_FALSE(d->edNumberOfRows->isEnabled()) << "the row count is the suggestion's";
      EXPECT_TRUE(d->findChild<QRadioButton*>(k.ShownFit)->isChecked());
      EXPECT_TRUE(d->findChild<QRadioButton*>(k.ShownSeparator)->isChecked());
      EXPECT_EQ(d->edSeparatorText->text(), ";");
      k.Change(*d);
      columns = d->edNumberOfColumns->value();
      d->findChild<QPushButton*>("btnOK")->click();
    });
    ASSERT_TRUE(d->DefineConversionOptions(options));
    EXPECT_EQ(options.ColumnCount, columns);
    EXPECT_EQ(options.RowCount, 4);
    EXPECT_EQ(options.AutoFit, k.BackFit);
    EXPECT_EQ(options.Separator, k.BackSeparator);
    EXPECT_EQ(options.OtherSeparator, ";") << "the separator text comes back whatever the separator";
    // The suggested width of 120 is reset on OK, in line with the fixed width fit not being
    // returned.
    EXPECT_EQ(options.FixedColumnWidth, 0);
    EXPECT_EQ(options.InsertTableAction, nullptr);
  }
}

TEST_F(TextToTableDialog, CancelLeavesTheOptionsAndTheCommandConvertsNothing) {
  O options;
  options.ColumnCount = 2;
  options.RowCount = 7;
  options.Separator = O::rvttsCommas;
  options.FixedColumnWidth = 50;
  auto d = Dialog();
  WhenShown(d.get(), [&] {
    // An edit that must be dropped: 9 is entered, yet the count checked after Cancel is still 2.
    d->edNumberOfColumns->setValue(9);
    d->findChild<QPushButton*>("btnCancel")->click();
  });
  EXPECT_FALSE(d->DefineConversionOptions(options));
  EXPECT_EQ(options.ColumnCount, 2);
  EXPECT_EQ(options.Separator, O::rvttsCommas);
  EXPECT_EQ(options.FixedColumnWidth, 50);

  // The command, cancelled: the paragraphs stay paragraphs.
  Doc().Clear();
  // Two paragraphs with commas, text that could be split into a table, so an unchanged document is
  // due to Cancel and not to a lack of input.
  for (const char* t : {"a,b", "c,d"}) Doc().AddNL(QString::fromLatin1(t), 0, 0);
  E->Format();
  Edit().Editor().SelectAll();
  Gui->UpdateActions();
  // The trigger below blocks while the dialog is open, so the click has to come from a timer that
  // fires inside the dialog's own event loop.
  QTimer timer;
  timer.setInterval(5);
  bool shown = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* w = dynamic_cast<TwinConvertTextToTable*>(QApplication::activeModalWidget());
    // Until the dialog is the active modal widget a tick does nothing and the next one tries
    // again, 5 ms later.
    if (!w) return;
    // Stopped before the click so that no further tick acts on the dialog while it closes.
    timer.stop();
    shown = true;
    w->findChild<QPushButton*>("btnCancel")->click();
  });
  timer.start();
  Gui->Action(QStringLiteral("actnTableTextToTable"))->trigger();
  // Without this check the test would also pass if the command never opened the dialog, since the
  // document would be unchanged then too.
  EXPECT_TRUE(shown);
  EXPECT_EQ(Doc().ItemCount(), 2);
}

}  // namespace
