#pragma once
// The dialog that asks for the name of a copy of a template and, for a
// report template, whether the copy is a PDF or a Word template. The
// template editor creates it for one call.
#include <QString>
#include <memory>

#include "Xqv.Cli.Templates.Ui.Common.h"
#include "Xqv.Cli.Types.h"

class IXqvCliServiceStrings;
class IXqvCliServiceUserNotification;
class QLabel;
class QLineEdit;
class QRadioButton;

class TwinTemplateDuplicate : public TXqvTemplateDialogForm {
 public:
  explicit TwinTemplateDuplicate(QWidget* aParent = nullptr);

  // The modal result; with mrOk the cleaned name (letters without accents,
  // digits, blanks and underscores, trimmed) and the kind of the copy: the
  // template's own kind, or for "word" and "pdf" the kind chosen.
  int DuplicateTemplate(const TXqvTemplateInfo& aTemplate, QString& aNewTemplateName, QString& aNewTemplateKind);

  QLineEdit* edTemplateName = nullptr;
  QLabel* lblTemplateKind = nullptr;
  QRadioButton* rbTemplateKindPdf = nullptr;
  QRadioButton* rbTemplateKindWord = nullptr;
  QPushButton* btnDuplicate = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  bool FormCloseQuery() override;

 private:
  std::shared_ptr<IXqvCliServiceStrings> FSvcStrings;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  TXqvTemplateInfo FCurrentTemplate;
};
