#pragma once
// The footer the options dialog and the shortcut popup share: "pnlFooter"
// with OK ("btnOK", the default) and Cancel ("btnCancel") on the right,
// ending the dialog through its done(); its layout takes more controls at
// the left.
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

struct TXqvOptionsFooter {
  QWidget* Panel = nullptr;
  QHBoxLayout* Layout = nullptr;
  QPushButton* OK = nullptr;
  QPushButton* Cancel = nullptr;
};
TXqvOptionsFooter XqvOptionsFooter(QDialog* aDialog);
