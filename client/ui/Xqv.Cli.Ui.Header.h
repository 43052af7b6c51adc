#pragma once
// The header band of the program's dialogs: a bold title above a subtitle
// on the left, a large image on the right, on the base colour, 57 pixels
// high; and the rule drawn under it. Also the footer band at the bottom.
#include <QList>
#include <QString>

#include <initializer_list>

class QDialog;
class QFrame;
class QHBoxLayout;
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

// One button of a footer: its object name, caption and the result it ends
// the window with (through done(), so the close query runs); 0 leaves the
// click to the caller.
struct TXqvFooterButton {
  const char* Name;
  QString Caption;
  int Result = 0;
  bool IsDefault = false;
};
struct TXqvFooterPanel {
  QWidget* Panel = nullptr;  // "pnlFooter"
  QHBoxLayout* Layout = nullptr;  // takes more controls at the left
  QList<QPushButton*> Buttons;  // in the order given
};
// Appends the rule "bvlSeparBottom" and the footer to aRoot: the buttons
// (115 pixels wide at least) on the right in the order given.
TXqvFooterPanel XqvAddFooterPanel(QDialog* aDialog, QVBoxLayout* aRoot, std::initializer_list<TXqvFooterButton> aButtons);
