#pragma once
// The text-to-table dialog: shows the conversion options the editor guessed
// from the selected text (columns, rows, auto-fit, separator) and lets the
// author change them; it only edits the options record. A new dialog for
// each conversion (transient registration).
#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"
#include "Xqv.Cli.Types.h"
#include "Xqv.Cli.Windows.Neighbours.Intf.h"
#include "Xqv.Di.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

class TwinConvertTextToTable : public TXqvEditorDialog, public IXqvCliDialogConvertTextToTable {
 public:
  explicit TwinConvertTextToTable(QWidget* aParent = nullptr);

  // True with the author's choices in the record; false (the record
  // unchanged) when cancelled.
  bool DefineConversionOptions(TXqvRichViewTextToTableOptions& anOptions) override;

  QSpinBox* edNumberOfColumns = nullptr;
  QSpinBox* edNumberOfRows = nullptr;
  QRadioButton* rbAutofitToContents = nullptr;
  QRadioButton* rbAutofitToWindow = nullptr;
  QRadioButton* rbSeparateAtParagraphs = nullptr;
  QRadioButton* rbSeparateAtTabs = nullptr;
  QRadioButton* rbSeparateAtCommas = nullptr;
  QRadioButton* rbSeparateAtOther = nullptr;
  QLineEdit* edSeparatorText = nullptr;
};

void RegisterDialogConvertTextToTable(xqv::di::Container& aContainer);
