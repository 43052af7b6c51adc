#pragma once
// The dialog that edits one custom HTML tag of a template: its kind (shown),
// the file extensions it handles (edited in the list editor; none means all)
// and its HTML content with the placeholders it may use.
#include <QString>
#include <memory>

#include "Xqv.Cli.Services.h"
#include "Xqv.Cli.Templates.Ui.Common.h"

class QLabel;
class QPlainTextEdit;

class TwinTemplateHtmlTag : public TXqvTemplateDialogForm {
 public:
  explicit TwinTemplateHtmlTag(QWidget* aParent = nullptr);

  // The modal result; with mrOk the tag's extensions (lower case) and
  // content are what the dialog shows, otherwise the tag is untouched.
  int EditHtmlTag(TXqvCliServiceTemplateHtmlTag& anHtmlTag);
  // Sets the tag's kind, then as EditHtmlTag.
  int NewHtmlTag(TXqvTemplateHtmlTagKind aTagKind, TXqvCliServiceTemplateHtmlTag& aNewTag);
  // What a click on the extensions does: the list editor on them.
  void EditExtensions();

  // "<all>": the text shown for a tag without extensions.
  static QString AllExtensionsText();

  QLabel* lblKind = nullptr;
  QPushButton* lblExtensions = nullptr;
  QPlainTextEdit* memoContent = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnClose = nullptr;
};
