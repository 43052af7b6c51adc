#pragma once
// The dialog that edits one variable of an HTML-based template: id (only
// for a new variable), name, description, kind, default value, the choices
// of an enumeration, and the German, French and Spanish name and
// description. The pages of the template editor create it for one call.
#include <QString>
#include <memory>
#include <optional>

#include "Xqv.Cli.Templates.Ui.Common.h"
#include "u_Cli_HtmlBasedTemplates.h"

class IXqvCliServiceUserNotification;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class TwinTemplateVariable : public TXqvTemplateDialogForm {
 public:
  explicit TwinTemplateVariable(QWidget* aParent = nullptr);

  // A new variable (kind string) filled from the dialog, which the caller
  // adds to the list; nothing when cancelled. Its id must not be used in
  // aVariableList (letter case ignored).
  std::optional<TXqvHtmlBasedTemplateVariable> NewVariable(const TXqvHtmlBasedTemplateVariableList& aVariableList);
  // True when closed with Save: aVariable then holds what was typed (its id
  // never changes).
  bool EditVariable(const TXqvHtmlBasedTemplateVariableList& aVariableList, TXqvHtmlBasedTemplateVariable& aVariable);

  QLineEdit* edId = nullptr;
  QLineEdit* edName = nullptr;
  QLineEdit* edDescription = nullptr;
  QComboBox* cmbKind = nullptr;
  QLineEdit* edDefaultValue = nullptr;
  QLabel* lblOptions = nullptr;
  QLineEdit* edOptions = nullptr;
  QGroupBox* grpGerman = nullptr;
  QLineEdit* edNameDE = nullptr;
  QLineEdit* edDescriptionDE = nullptr;
  QGroupBox* grpFrench = nullptr;
  QLineEdit* edNameFR = nullptr;
  QLineEdit* edDescriptionFR = nullptr;
  QGroupBox* grpSpanish = nullptr;
  QLineEdit* edNameES = nullptr;
  QLineEdit* edDescriptionES = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  bool FormCloseQuery() override;

 private:
  // Fills the controls, shows the dialog and stores into aVariable on Save.
  bool Edit(TXqvHtmlBasedTemplateVariable& aVariable, bool isNew);
  void UpdateOptionsRow();

  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  TXqvHtmlBasedTemplateVariable* FCurrentVariable = nullptr;
  const TXqvHtmlBasedTemplateVariableList* FCurrentVariableList = nullptr;
};
