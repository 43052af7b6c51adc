/*
 * Creates or edits one template variable in a modal dialog. NewVariable and EditVariable remember
 * the caller's list and hand over to Edit, which fills the fields, runs the dialog and copies the
 * fields back after mrOk. FormCloseQuery checks the input against that list and can refuse to
 * close. Whether edId is enabled records if the variable is new: it decides both the duplicate
 * check and whether the Id is written back.
 */
#include "w_Cli_TemplateVariable.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

namespace {

QLineEdit* LineEdit(QWidget* aParent, const char* aName) {
  auto* e = new QLineEdit(aParent);
  e->setObjectName(QLatin1String(aName));
  return e;
}

// A group that folds away when its title box is unchecked.
QGroupBox* Translation(QWidget* aParent, const char* aName, const char* aTitle, QLineEdit*& aNameEdit,
                       const char* aNameEditName, QLineEdit*& aDescriptionEdit, const char* aDescriptionEditName) {
  // The two edits are returned through the reference parameters, so the caller's pointers are set
  // once this function returns.
  auto* group = new QGroupBox(XqvTr(aTitle), aParent);
  group->setObjectName(QLatin1String(aName));
  group->setCheckable(true);
  group->setChecked(false);
  // The rows sit in one inner widget, so a single signal can hide or show them all while the
  // group's title stays visible.
  auto* content = new QWidget(group);
  auto* form = new QFormLayout(content);
  form->setContentsMargins(0, 0, 0, 0);
  aNameEdit = LineEdit(content, aNameEditName);
  aDescriptionEdit = LineEdit(content, aDescriptionEditName);
  form->addRow(XqvTr("Name :"), aNameEdit);
  form->addRow(XqvTr("Description :"), aDescriptionEdit);
  auto* box = new QVBoxLayout(group);
  box->addWidget(content);
  // The group was unchecked before the connection below exists, so the first hiding has to be done
  // by hand.
  content->setVisible(false);
  QObject::connect(group, &QGroupBox::toggled, content, &QWidget::setVisible);
  return group;
}

}  // namespace

TwinTemplateVariable::TwinTemplateVariable(QWidget* aParent) : TXqvTemplateDialogForm(aParent) {
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winTemplateVariable"));
  setWindowTitle(XqvTr("Template Variable"));
  resize(460, 420);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Manage a template variable"),
                                        XqvTr("Setup the template variable's properties."), 76, header);
  auto* body = new QVBoxLayout();
  body->setContentsMargins(10, 10, 10, 10);
  auto* form = new QFormLayout();
  edId = LineEdit(this, "edId");
  edName = LineEdit(this, "edName");
  edDescription = LineEdit(this, "edDescription");
  cmbKind = new QComboBox(this);
  cmbKind->setObjectName(QStringLiteral("cmbKind"));
  // These names are data, not captions, and are therefore not translated: Edit looks them up by
  // text and passes the chosen one to SetKindFromString, and "enum" is compared literally.
  cmbKind->addItems({QStringLiteral("bool"), QStringLiteral("color"), QStringLiteral("enum"), QStringLiteral("int"),
                     QStringLiteral("libpicture"), QStringLiteral("memo"), QStringLiteral("string")});
  edDefaultValue = LineEdit(this, "edDefaultValue");
  edOptions = LineEdit(this, "edOptions");
  form->addRow(XqvTr("Id :"), edId);
  form->addRow(XqvTr("Name :"), edName);
  form->addRow(XqvTr("Description :"), edDescription);
  form->addRow(XqvTr("Kind :"), cmbKind);
  form->addRow(XqvTr("Default value :"), edDefaultValue);
  lblOptions = new QLabel(XqvTr("Options :"), this);
  lblOptions->setObjectName(QStringLiteral("lblOptions"));
  form->addRow(lblOptions, edOptions);
  body->addLayout(form);
  grpGerman =
      Translation(this, "grpGerman", "German Translation", edNameDE, "edNameDE", edDescriptionDE, "edDescriptionDE");
  grpFrench =
      Translation(this, "grpFrench", "French Translation", edNameFR, "edNameFR", edDescriptionFR, "edDescriptionFR");
  grpSpanish =
      Translation(this, "grpSpanish", "Spanish Translation", edNameES, "edNameES", edDescriptionES, "edDescriptionES");
  body->addWidget(grpGerman);
  body->addWidget(grpFrench);
  body->addWidget(grpSpanish);
  body->addStretch(1);
  root->addLayout(body, 1);
  const TXqvDialogFooter footer =
      XqvDialogFooter(this, QStringLiteral("btnSave"), XqvTr("Save"), QStringLiteral("btnCancel"), XqvTr("Cancel"));
  btnSave = footer.Ok;
  btnCancel = footer.Cancel;
  root->addWidget(footer.Panel);
  connect(cmbKind, &QComboBox::currentTextChanged, this, [this] { UpdateOptionsRow(); });
  // The items were added before the connection was made, so the starting state needs its own call.
  UpdateOptionsRow();
}

// Hides the options together with their label unless the kind is "enum". The text in edOptions is
// kept, so switching away and back loses nothing.
void TwinTemplateVariable::UpdateOptionsRow() {
  const bool isEnum = cmbKind->currentText() == u"enum";
  lblOptions->setVisible(isEnum);
  edOptions->setVisible(isEnum);
}

std::optional<TXqvHtmlBasedTemplateVariable> TwinTemplateVariable::NewVariable(
    const TXqvHtmlBasedTemplateVariableList& aVariableList) {
  // Only the address is kept, so the list has to stay alive while the dialog runs.
  FCurrentVariableList = &aVariableList;
  TXqvHtmlBasedTemplateVariable variable;
  if (!Edit(variable, true)) return std::nullopt;
  return variable;
}

bool TwinTemplateVariable::EditVariable(const TXqvHtmlBasedTemplateVariableList& aVariableList,
                                        TXqvHtmlBasedTemplateVariable& aVariable) {
  FCurrentVariableList = &aVariableList;
  return Edit(aVariable, false);
}

// Shared by both entry points. aVariable is changed only after mrOk, and the result tells whether
// that happened.
bool TwinTemplateVariable::Edit(TXqvHtmlBasedTemplateVariable& aVariable, bool isNew) {
  FCurrentVariable = &aVariable;
  // The Id can be typed only for a new variable; an existing one keeps the Id it has.
  edId->setEnabled(isNew);
  edId->setText(aVariable.Id);
  edName->setText(aVariable.Name);
  edDescription->setText(aVariable.Description);
  // findText answers -1 for a kind that is not in the box, which leaves no entry selected.
  cmbKind->setCurrentIndex(cmbKind->findText(aVariable.GetKindAsString()));
  // Called directly because selecting the index that is already current emits no signal.
  UpdateOptionsRow();
  edDefaultValue->setText(aVariable.DefaultValue);
  // The choices red and green are shown as "red|green" and split at the same character when saved,
  // so a choice cannot contain it. An empty text is saved as an empty list, where split alone
  // would give one empty choice.
  edOptions->setText(aVariable.EnumValues.join(QLatin1Char('|')));
  edNameDE->setText(aVariable.NameDE);
  edDescriptionDE->setText(aVariable.DescriptionDE);
  edNameFR->setText(aVariable.NameFR);
  edDescriptionFR->setText(aVariable.DescriptionFR);
  edNameES->setText(aVariable.NameES);
  edDescriptionES->setText(aVariable.DescriptionES);
  const bool saved = ShowModal() == mrOk;
  if (saved) {
    if (edId->isEnabled()) aVariable.Id = edId->text();
    aVariable.Name = edName->text();
    aVariable.Description = edDescription->text();
    aVariable.SetKindFromString(cmbKind->currentText());
    aVariable.DefaultValue = edDefaultValue->text();
    // Another kind leaves the stored choices as they were.
    if (cmbKind->currentText() == u"enum")
      aVariable.EnumValues = edOptions->text().isEmpty() ? QStringList() : edOptions->text().split(QLatin1Char('|'));
    // The translations are saved whether their groups are open or folded, so unchecking a group
    // does not erase its texts.
    aVariable.NameDE = edNameDE->text();
    aVariable.DescriptionDE = edDescriptionDE->text();
    aVariable.NameES = edNameES->text();
    aVariable.DescriptionES = edDescriptionES->text();
    aVariable.NameFR = edNameFR->text();
    aVariable.DescriptionFR = edDescriptionFR->text();
  }
  // Cleared after either outcome, since NewVariable passes a local variable that does not outlive
  // its call.
  FCurrentVariable = nullptr;
  return saved;
}

// Answers whether the dialog may close. The checks run in order and the first failure is the one
// reported: an empty Id, then an Id already in use, then an empty name.
bool TwinTemplateVariable::FormCloseQuery() {
  // Cancelling has to work with unfinished input, so only an accepted close is checked.
  if (ClosingResult() != mrOk) return true;
  const QString validId = XqvTr("Please enter a valid ID for this variable.");
  // Trimmed first, so an Id of blanks counts as empty. The lookup in the list is skipped for an
  // existing variable, which would otherwise find itself there and could not be saved.
  const QString id = edId->text().trimmed();
  QString refusal;
  if (id.isEmpty())
    refusal = XqvTr("Variable's ID field is empty.") + QLatin1Char(' ') + validId;
  else if (edId->isEnabled() && FCurrentVariableList && FCurrentVariableList->FindById(id) >= 0)
    refusal = XqvTr("Variable's ID field is already used by another variable.") + QLatin1Char(' ') + validId;
  else if (edName->text().trimmed().isEmpty())
    refusal = XqvTr("Variable's Name field is empty. Please enter a valid Name for this variable.");
  if (refusal.isEmpty()) return true;
  // The service may not have been resolved; closing is refused even then, just without a message.
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(refusal, mtError, {mbOK}, -1);
  return false;
}
