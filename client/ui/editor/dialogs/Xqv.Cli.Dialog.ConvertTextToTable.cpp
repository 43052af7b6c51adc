/*
 * Builds the form in the constructor and passes the options record through it in
 * DefineConversionOptions: record to controls, modal run, then controls back to the record after
 * OK. Between the two copies the controls are the only holders of the values, so the record can be
 * cleared before it is written again. The fit and separator choices sit in two button groups,
 * which lets one button be checked in each.
 */
#include "Xqv.Cli.Dialog.ConvertTextToTable.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <limits>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.SysUtils.h"

namespace {

// The parent owns the button, while the group only makes its members exclude each other. Placing
// the button in a layout is left to the caller.
QRadioButton* Radio(QWidget* aParent, QButtonGroup* aGroup, const char* aName, const QString& aCaption) {
  auto* r = new QRadioButton(aCaption, aParent);
  r->setObjectName(QLatin1String(aName));
  aGroup->addButton(r);
  return r;
}

}  // namespace

TwinConvertTextToTable::TwinConvertTextToTable(QWidget* aParent) : TXqvEditorDialog(aParent) {
  setObjectName(QStringLiteral("winConvertTextToTable"));
  setWindowTitle(XqvTr("Convert text to table"));
  // The hint only asks Windows for a fixed border; the layout's size constraint at the end of the
  // constructor is what really stops resizing.
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMinMaxButtonsHint);
  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Convert selected text into a table"),
                                        XqvTr("Configure text-to-table conversion settings."), 81, header);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(9, 9, 9, 9);
  root->addLayout(body, 1);

  auto* size = new QGroupBox(XqvTr("Table size"), this);
  auto* sizeForm = new QFormLayout(size);
  edNumberOfColumns = new QSpinBox(size);
  edNumberOfColumns->setObjectName(QStringLiteral("edNumberOfColumns"));
  // The conversion sets the limits; the dialog sets none of its own.
  edNumberOfColumns->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // Follows setRange because a QSpinBox clamps to its current range, which starts as 0 to 99: a
  // record with 120 columns would otherwise show 99.
  edNumberOfColumns->setValue(1);
  edNumberOfRows = new QSpinBox(size);
  edNumberOfRows->setObjectName(QStringLiteral("edNumberOfRows"));
  edNumberOfRows->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  // The row count is for information only. A record that comes in with 4 rows shows 4 and leaves
  // with 4, whatever the author picks elsewhere.
  edNumberOfRows->setEnabled(false);
  sizeForm->addRow(XqvTr("Number of columns:"), edNumberOfColumns);
  sizeForm->addRow(XqvTr("Number of rows:"), edNumberOfRows);
  body->addWidget(size);

  auto* fit = new QGroupBox(XqvTr("AutoFit behavior"), this);
  auto* fitLayout = new QVBoxLayout(fit);
  auto* fitGroup = new QButtonGroup(this);
  rbAutofitToContents = Radio(fit, fitGroup, "rbAutofitToContents", XqvTr("AutoFit to contents"));
  rbAutofitToWindow = Radio(fit, fitGroup, "rbAutofitToWindow", XqvTr("AutoFit to window"));
  // This default and the one for the separator last only until DefineConversionOptions checks the
  // buttons that match the record.
  rbAutofitToWindow->setChecked(true);
  fitLayout->addWidget(rbAutofitToContents);
  fitLayout->addWidget(rbAutofitToWindow);
  body->addWidget(fit);

  auto* separate = new QGroupBox(XqvTr("Separate text at"), this);
  auto* sepLayout = new QGridLayout(separate);
  auto* sepGroup = new QButtonGroup(this);
  rbSeparateAtParagraphs = Radio(separate, sepGroup, "rbSeparateAtParagraphs", XqvTr("Paragraphs"));
  rbSeparateAtTabs = Radio(separate, sepGroup, "rbSeparateAtTabs", XqvTr("Tabs"));
  rbSeparateAtCommas = Radio(separate, sepGroup, "rbSeparateAtCommas", XqvTr("Commas"));
  rbSeparateAtOther = Radio(separate, sepGroup, "rbSeparateAtOther", XqvTr("Other:"));
  rbSeparateAtParagraphs->setChecked(true);
  // The box is not tied to the Other button: its text is read back whichever separator is chosen.
  edSeparatorText = new QLineEdit(QStringLiteral("-"), separate);
  edSeparatorText->setObjectName(QStringLiteral("edSeparatorText"));
  sepLayout->addWidget(rbSeparateAtParagraphs, 0, 0);
  sepLayout->addWidget(rbSeparateAtTabs, 0, 1);
  sepLayout->addWidget(rbSeparateAtCommas, 1, 0);
  sepLayout->addWidget(rbSeparateAtOther, 1, 1);
  sepLayout->addWidget(edSeparatorText, 1, 2);
  body->addWidget(separate);

  // The result codes matter: DefineConversionOptions writes to the record for mrOk and for no
  // other result.
  XqvAddFooterPanel(this, root, {{"btnOK", XqvTr("OK"), mrOk, true}, {"btnCancel", XqvTr("Cancel"), mrCancel, false}});
  // A fixed dialog border: the window keeps the size of its content.
  root->setSizeConstraint(QLayout::SetFixedSize);
}

bool TwinConvertTextToTable::DefineConversionOptions(TXqvRichViewTextToTableOptions& anOptions) {
  using O = TXqvRichViewTextToTableOptions;
  edNumberOfColumns->setValue(anOptions.ColumnCount);
  edNumberOfRows->setValue(anOptions.RowCount);
  (anOptions.AutoFit == O::rvttafAutoFitToContents ? rbAutofitToContents : rbAutofitToWindow)->setChecked(true);
  switch (anOptions.Separator) {
    case O::rvttsTabs: rbSeparateAtTabs->setChecked(true); break;
    case O::rvttsCommas: rbSeparateAtCommas->setChecked(true); break;
    case O::rvttsOther: rbSeparateAtOther->setChecked(true); break;
    // Paragraphs also stands in for a separator value that has no button here, so one button is
    // checked in every case.
    default: rbSeparateAtParagraphs->setChecked(true); break;
  }
  edSeparatorText->setText(anOptions.OtherSeparator);
  if (ShowModal() != mrOk) return false;
  // Reset must wait until the dialog has closed with OK. Earlier it would wipe the guessed values
  // before they were shown, or change the record of an author who cancels. Fields that have no
  // control here keep what Reset gives them.
  anOptions.Reset();
  anOptions.ColumnCount = edNumberOfColumns->value();
  anOptions.RowCount = edNumberOfRows->value();
  anOptions.AutoFit = rbAutofitToContents->isChecked() ? O::rvttafAutoFitToContents : O::rvttafAutoFitToWindow;
  anOptions.OtherSeparator = edSeparatorText->text();
  // Three buttons are tested and Paragraphs is what remains, the mirror of the default case above.
  // With Commas checked the first test fails, the second holds and the result is rvttsCommas.
  anOptions.Separator = rbSeparateAtTabs->isChecked()     ? O::rvttsTabs
                        : rbSeparateAtCommas->isChecked() ? O::rvttsCommas
                        : rbSeparateAtOther->isChecked()  ? O::rvttsOther
                                                          : O::rvttsParagraphs;
  return true;
}

void RegisterDialogConvertTextToTable(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliDialogConvertTextToTable, TwinConvertTextToTable>(aContainer, xqv::di::Lifetime::Transient);
}
