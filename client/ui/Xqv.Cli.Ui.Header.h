#pragma once
// The header band of the program's dialogs: a bold title above a subtitle
// on the left, a large image on the right, on the base colour, 57 pixels
// high; and the rule drawn under it.
#include <QString>

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

struct TXqvHeaderPanel {
  QFrame* Panel = nullptr;  // "pnlHeader"
  QLabel* Title = nullptr;  // "lblTitle"
  QLabel* Subtitle = nullptr;  // "lblSubtitle"
  QLabel* Image = nullptr;  // "imgHeader"
};

// The header with large image aLargeImage of the program's image list.
TXqvHeaderPanel XqvHeaderPanel(QWidget* aParent, const QString& aTitle, const QString& aSubtitle, int aLargeImage);
// The window's top-to-bottom layout (no margins, no spacing) starting with
// the header (filled into aHeader) and its rule "bvlSeparTop".
QVBoxLayout* XqvHeaderedLayout(QWidget* aWindow, const QString& aTitle, const QString& aSubtitle, int aLargeImage,
                               TXqvHeaderPanel& aHeader);
// A sunken horizontal rule named aName.
QFrame* XqvHorizontalRule(QWidget* aParent, const QString& aName);

struct TXqvFooterPanel {
  QWidget* Panel = nullptr;        // "pnlFooter"
  QPushButton* OK = nullptr;       // "btnOK", the default button
  QPushButton* Cancel = nullptr;   // "btnCancel"
};

// The footer band of the program's dialogs, 41 pixels high: OK and Cancel on
// the right, which end aDialog with mrOk and mrCancel.
TXqvFooterPanel XqvOkCancelFooter(QDialog* aDialog);
