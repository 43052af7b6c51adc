// The date and time format dialog offscreen over a new English (United
// States) project: the override mode, the close rules with the save
// question, Reset from the project language and the preview.
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "Xqv.Cli.Ui.Dialogs.h"
#include "XqvProgramFixture.h"
#include "w_Cli_DateTimeFormat.h"

using namespace xqvtest;

namespace {

// Opens TwinDateTimeFormat modally on a record of date and time patterns and checks the record,
// the return value and the questions asked. SetUp reads the patterns of a new project into Format,
// which several tests copy as their unedited starting point. Edit runs a test's steps inside the
// dialog's event loop, and Stayed tells whether those steps left it open. Answers to message boxes
// are queued in Dialogs before Edit is called, because the whole exchange happens within that
// call.
class DateTimeFormatDialog : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    ASSERT_FALSE(NewProject().isEmpty());
    // The language is set before the formats are read, so Format holds what the project gives for
    // 1033, the id that the Reset test turns into a QLocale.
    XqvProjects->SetProjectLanguage(1033);
    Format = XqvProjectsMetaEx->GetProjectDateTimeFormat();
  }
  // Runs aSteps inside the modal dialog, then returns what the edit returned.
  bool Edit(TXqvProjectDateTimeFormat& aFormat, bool isOverride, std::function<void(TwinDateTimeFormat&)> aSteps) {
    TwinDateTimeFormat dialog;
    // A zero timer fires once an event loop runs, here the modal one of EditDateTimeFormat below,
    // so the steps find the dialog open. The captures by reference hold because that call outlasts
    // the steps.
    QTimer::singleShot(0, [&] {
      aSteps(dialog);
      // Noted before done() hides the dialog. Without that forced close, a dialog that refused to
      // close would keep its modal loop running and the test would hang.
      if (dialog.isVisible()) Stayed = true;
      if (dialog.isVisible()) dialog.done(QDialog::Accepted);
    });
    return dialog.EditDateTimeFormat(aFormat, isOverride);
  }
  TXqvProjectDateTimeFormat Format;
  // Edit sets this to true but never back to false, so a test with several runs clears it itself.
  bool Stayed = false;
};

}  // namespace

TEST_F(DateTimeFormatDialog, OverrideModeShowsPlaceholdersAndResetEmptiesWithoutAsking) {
  TXqvProjectDateTimeFormat overrides;  // every pattern falls back to the project's
  overrides.Year = QStringLiteral("yyyy");
  const bool ok = Edit(overrides, true, [](TwinDateTimeFormat& d) {
    for (const auto& r : d.Rows()) EXPECT_EQ(r.Edit->placeholderText(), QStringLiteral("<use default value>"));
    EXPECT_EQ(d.edYear->text(), QStringLiteral("yyyy"));
    d.btnReset->click();
    for (const auto& r : d.Rows()) EXPECT_EQ(r.Edit->text(), QString());
    // Emptying counts as a change, because Year held "yyyy" before, and OK then writes the empty
    // text back to the record.
    EXPECT_TRUE(d.IsModified());
    d.btnOK->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(overrides.Year, QString());
  EXPECT_TRUE(Dialogs->Requests().empty());
}

TEST_F(DateTimeFormatDialog, CloseRules) {
  // Escape with nothing changed: closed at once, false, the record untouched.
  TXqvProjectDateTimeFormat f = Format;
  EXPECT_FALSE(Edit(f, false, [](TwinDateTimeFormat& d) {
    EXPECT_EQ(d.edDate->placeholderText(), QString());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
  }));
  EXPECT_EQ(f.Date, Format.Date);
  EXPECT_TRUE(Dialogs->Requests().empty());

  // A change, then Cancel: the question; Yes keeps the change.
  const struct {
    int Answer;
    bool Returned, Kept, StaysOpen;
  } cases[] = {{mrYes, true, true, false}, {mrNo, false, false, false}, {mrCancel, true, true, true}};
  for (const auto& c : cases) {
    // After the mrYes run f.Day is already "d". Without this fresh copy the next run would type
    // the same text, change nothing and get no question.
    f = Format;
    Stayed = false;
    Dialogs->Then({c.Answer});
    const bool returned = Edit(f, false, [](TwinDateTimeFormat& d) {
      d.edDay->setText(QStringLiteral("d"));
      d.btnCancel->click();
    });
    EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The content has been modified. Do you want to save it first ?"));
    EXPECT_EQ(Dialogs->Last().DlgType, mtWarning);
    EXPECT_EQ(Stayed, c.StaysOpen) << c.Answer;
    // (A dialog left open is closed with OK by the test, hence returned.)
    EXPECT_EQ(returned, c.Returned) << c.Answer;
    // With mrCancel the new day is kept as well, because the forced Accepted in Edit stores the
    // edits just as OK would.
    EXPECT_EQ(f.Day == QStringLiteral("d"), c.Kept) << c.Answer;
  }
}

TEST_F(DateTimeFormatDialog, ResetFromTheProjectLanguageAfterTheQuestion) {
  TXqvProjectDateTimeFormat f;  // all empty
  const QLocale us = XqvLocaleOfLanguageId(1033);
  // One answer for each click on Reset: No for the first, Yes for the second.
  Dialogs->Then({int(mrNo)}).Then({int(mrYes)});
  EXPECT_TRUE(Edit(f, false, [](TwinDateTimeFormat& d) {
    d.btnReset->click();  // No: nothing
    EXPECT_EQ(d.edDay->text(), QString());
    EXPECT_FALSE(d.IsModified());
    d.btnReset->click();
    d.btnOK->click();
  }));
  EXPECT_NE(Dialogs->Last().Text.indexOf(QStringLiteral("use the project's current language")), -1);
  EXPECT_EQ(f.Day, QStringLiteral("dd"));
  EXPECT_EQ(f.DayLong, QStringLiteral("dddd"));
  EXPECT_EQ(f.Month, QStringLiteral("mm"));
  EXPECT_EQ(f.MonthLong, QStringLiteral("mmmm"));
  EXPECT_EQ(f.Year, QStringLiteral("yy"));
  EXPECT_EQ(f.YearLong, QStringLiteral("yyyy"));
  // The locale patterns are computed and not written out, since their text depends on the locale
  // data that Qt uses.
  EXPECT_EQ(f.Date, XqvQtToDelphiDateFormat(us.dateFormat(QLocale::ShortFormat)));
  EXPECT_EQ(f.DateLong, XqvQtToDelphiDateFormat(us.dateFormat(QLocale::LongFormat)));
  EXPECT_EQ(f.Time, XqvQtToDelphiDateFormat(us.timeFormat(QLocale::ShortFormat)));
  EXPECT_EQ(f.TimeLong, XqvQtToDelphiDateFormat(us.timeFormat(QLocale::LongFormat)));
  EXPECT_EQ(f.CurrentDateTime, f.Date + QLatin1Char(' ') + f.Time);
  // The same as a project without stored formats uses.
  EXPECT_EQ(f.DateLong, Format.DateLong);
  EXPECT_EQ(f.CurrentDateTime, Format.CurrentDateTime);
}

TEST_F(DateTimeFormatDialog, PreviewOfTheFocusedPattern) {
  TXqvProjectDateTimeFormat f = Format;
  Edit(f, false, [](TwinDateTimeFormat& d) {
    EXPECT_EQ(d.lblPreview->text(), QStringLiteral("Click a value to preview"));
    d.activateWindow();
    // The preview follows the focus, and a widget gets the focus only in the active window, so the
    // dialog is activated before setFocus.
    QApplication::setActiveWindow(&d);
    d.edYearLong->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(d.lblPreview->text(), QString::number(QDate::currentDate().year()));
    d.edYearLong->setText(QStringLiteral("yy"));
    // The padding keeps a leading zero: 2005 % 100 is 5, which "yy" shows as "05".
    EXPECT_EQ(d.lblPreview->text(), QString::number(QDate::currentDate().year() % 100).rightJustified(2, u'0'));
    // A change previews the changed pattern.
    d.edMonthLong->setText(QStringLiteral("mmmm yyyy"));
    // The focus is still in edYearLong, so the text change alone brought the preview to
    // edMonthLong. In March 2024 the pattern gives "March 2024".
    EXPECT_EQ(d.lblPreview->text(), QLocale(QLocale::English, QLocale::UnitedStates).monthName(QDate::currentDate().month()) +
                                        QLatin1Char(' ') + QString::number(QDate::currentDate().year()));
    // btnOK is not a pattern edit, so the hint comes back.
    d.UpdatePreview(d.btnOK);
    EXPECT_EQ(d.lblPreview->text(), QStringLiteral("Click a value to preview"));
    d.btnOK->click();
  });
}

TEST_F(DateTimeFormatDialog, TheInformationLabelOpensTheHelpAtItsContext) {
  QList<int> contexts;
  XqvSetProgramHelpHook([&contexts](int aContext) { contexts << aContext; });
  TXqvProjectDateTimeFormat f = Format;
  Edit(f, false, [](TwinDateTimeFormat& d) {
    QTest::mouseClick(d.lblHelp, Qt::LeftButton);
    d.btnOK->click();
  });
  // The hook holds a reference to the local contexts. Left in place, it would write to a destroyed
  // list the next time help is opened.
  XqvSetProgramHelpHook(nullptr);
  // Comparing the whole list also catches a second call for the one click.
  EXPECT_EQ(contexts, QList<int>({97}));
}
