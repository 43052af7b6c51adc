#pragma once
// What the template editor window and its dialogs share: a base form that
// knows, in its close query, with which result it is being closed, and the
// footer of two buttons right-aligned.
#include <QString>

#include "Xqv.Forms.h"

class IXqvCliServiceStrings;
class QBoxLayout;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

// A template name from what was typed: accents stripped, then only ASCII
// letters, digits, underscores (and blanks when doKeepSpaces), blanks
// trimmed at both ends. Empty without the strings service.
QString XqvTemplateNameFromTyped(IXqvCliServiceStrings* aSvcStrings, const QString& aTyped, bool doKeepSpaces);

class TXqvTemplateDialogForm : public TXqvForm {
 public:
  using TXqvForm::TXqvForm;
  // Remembers the result for the close query, which it then runs.
  void done(int aResult) override;

 protected:
  // The result of the close being asked for (mrOk, mrCancel, or 0 for a
  // rejection: Escape, the title-bar button).
  int ClosingResult() const { return FClosingResult; }
  void ResetClosingResult() { FClosingResult = 0; }

 private:
  int FClosingResult = 0;
};

// A title bar with the system menu and the close button only.
void XqvSystemMenuOnly(QWidget* aWindow);

struct TXqvDialogFooter {
  QWidget* Panel = nullptr;       // "pnlFooter"
  QBoxLayout* Layout = nullptr;   // what is left of the buttons goes in first
  QPushButton* Ok = nullptr;      // the default button, closes with mrOk
  QPushButton* Cancel = nullptr;  // closes with mrCancel
};

// A footer 41 pixels high with two buttons 115 wide on the right, named
// anOkName and aCancelName.
TXqvDialogFooter XqvDialogFooter(TXqvForm* aForm, const QString& anOkName, const QString& anOkCaption,
                                 const QString& aCancelName, const QString& aCancelCaption);

// A page of the template editor: a bold heading, an explanation below it
// when given; the page's controls go into the layout answered.
QVBoxLayout* XqvTemplatePageLayout(QWidget* aPage, const QString& aHeading, const QString& aText = QString());

// A spin edit of pixels (unit "px") named aName.
QSpinBox* XqvPixelSpin(QWidget* aParent, const char* aName, int aMinimum, int aMaximum);
