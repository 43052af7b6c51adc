/*
 * Asks for the name and, for report templates, the kind of a template copy. The constructor builds
 * the controls once; DuplicateTemplate() sets them up for the given template, runs the dialog and
 * reads the answers. In between FormCloseQuery() holds the dialog open while an answer is missing,
 * so mrOk means that both checks were passed. The dialog only collects the answers and touches no
 * template itself.
 */
#include "w_Cli_TemplateDuplicate.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Templates.Ui.Common.h"
#include "Xqv.Cli.Ui.Header.h"
#include "Xqv.Di.h"
#include "Xqv.SysUtils.h"

TwinTemplateDuplicate::TwinTemplateDuplicate(QWidget* aParent) : TXqvTemplateDialogForm(aParent) {
  FSvcStrings = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceStrings>();
  FSvcUserNotification = xqv::di::GlobalContainer().TryResolve<IXqvCliServiceUserNotification>();
  setObjectName(QStringLiteral("winTemplateDuplicate"));
  setWindowTitle(XqvTr("Duplicate template"));
  resize(420, 190);

  TXqvHeaderPanel header;
  QVBoxLayout* root = XqvHeaderedLayout(this, XqvTr("Duplicate a template"),
                                        XqvTr("Specify the new template's properties"), 10, header);
  auto* body = new QGridLayout();
  body->setContentsMargins(10, 10, 10, 10);
  body->setHorizontalSpacing(8);
  auto* lblName = new QLabel(XqvTr("New template name :"), this);
  lblName->setObjectName(QStringLiteral("lblTemplateName"));
  edTemplateName = new QLineEdit(this);
  edTemplateName->setObjectName(QStringLiteral("edTemplateName"));
  lblName->setBuddy(edTemplateName);
  body->addWidget(lblName, 0, 0);
  body->addWidget(edTemplateName, 0, 1, 1, 2);
  lblTemplateKind = new QLabel(XqvTr("New template kind :"), this);
  lblTemplateKind->setObjectName(QStringLiteral("lblTemplateKind"));
  rbTemplateKindPdf = new QRadioButton(XqvTr("PDF"), this);
  rbTemplateKindPdf->setObjectName(QStringLiteral("rbTemplateKindPdf"));
  rbTemplateKindWord = new QRadioButton(XqvTr("Word"), this);
  rbTemplateKindWord->setObjectName(QStringLiteral("rbTemplateKindWord"));
  // The group makes the two buttons exclude each other, so at most one kind is chosen.
  auto* kinds = new QButtonGroup(this);
  kinds->addButton(rbTemplateKindPdf);
  kinds->addButton(rbTemplateKindWord);
  body->addWidget(lblTemplateKind, 1, 0);
  body->addWidget(rbTemplateKindPdf, 1, 1);
  body->addWidget(rbTemplateKindWord, 1, 2);
  body->setColumnStretch(2, 1);
  root->addLayout(body);
  root->addStretch(1);
  const TXqvDialogFooter footer = XqvDialogFooter(this, QStringLiteral("btnDuplicate"), XqvTr("Duplicate"),
                                                  QStringLiteral("btnCancel"), XqvTr("Cancel"));
  btnDuplicate = footer.Ok;
  btnCancel = footer.Cancel;
  root->addWidget(footer.Panel);
}

int TwinTemplateDuplicate::DuplicateTemplate(const TXqvTemplateInfo& aTemplate, QString& aNewTemplateName,
                                             QString& aNewTemplateKind) {
  FCurrentTemplate = aTemplate;
  // Cleared before the dialog runs, so a cancelled call hands back two empty strings.
  aNewTemplateName.clear();
  aNewTemplateKind.clear();
  // One kind button is ticked even while the choice is hidden, the PDF one for a "chm" template,
  // because FormCloseQuery() asks for a ticked button in every case. For such a template the tick
  // is ignored and the copy keeps "chm".
  const bool report = aTemplate.kind == u"word" || aTemplate.kind == u"pdf";
  lblTemplateKind->setVisible(report);
  rbTemplateKindPdf->setVisible(report);
  rbTemplateKindWord->setVisible(report);
  (aTemplate.kind == u"word" ? rbTemplateKindWord : rbTemplateKindPdf)->setChecked(true);
  edTemplateName->clear();
  const int result = ShowModal();
  if (result == mrOk) {
    aNewTemplateName = XqvTemplateNameFromTyped(FSvcStrings.get(), edTemplateName->text(), true);
    aNewTemplateKind = aTemplate.kind;
    if (report) aNewTemplateKind = rbTemplateKindPdf->isChecked() ? QStringLiteral("pdf") : QStringLiteral("word");
  }
  return result;
}

// Results other than mrOk close without checks. With mrOk the first missing answer is reported and
// false keeps the dialog open.
bool TwinTemplateDuplicate::FormCloseQuery() {
  if (ClosingResult() != mrOk) return true;
  QString refusal;
  // Tests what the name filter leaves over, not the typed text, so input made up of nothing but
  // dropped characters counts as empty.
  if (XqvTemplateNameFromTyped(FSvcStrings.get(), edTemplateName->text(), false).isEmpty())
    refusal = XqvTr("The new template name is empty. Please specify a new template name.");
  else if (!rbTemplateKindPdf->isChecked() && !rbTemplateKindWord->isChecked())
    refusal = XqvTr("The new template kind is empty. Please specify a new template kind.");
  if (refusal.isEmpty()) return true;
  // Without the notification service the refusal is silent, but the dialog still stays open.
  if (FSvcUserNotification) FSvcUserNotification->NotifyUser(refusal, mtError, {mbOK}, -1);
  return false;
}
