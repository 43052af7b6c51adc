/*
 * Builds the button row at the foot of a dialog; a click on either button only calls the dialog's
 * done() with mrOk or mrCancel, so whatever the dialog does in its own done() applies to both.
 */
#include "Xqv.Cli.Forms.Options.Footer.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.SysUtils.h"

TXqvOptionsFooter XqvOptionsFooter(QDialog* aDialog) {
  TXqvOptionsFooter f;
  f.Panel = new QWidget(aDialog);
  f.Panel->setObjectName(QStringLiteral("pnlFooter"));
  f.Layout = new QHBoxLayout(f.Panel);
  f.Layout->setContentsMargins(8, 8, 8, 8);
  // The stretch comes first, so a control inserted at index 0 lands at the left edge while the
  // buttons stay at the right.
  f.Layout->addStretch(1);
  auto button = [&](const char* aName, const char* aCaption, int aResult) {
    auto* b = new QPushButton(XqvTr(aCaption), f.Panel);
    b->setObjectName(QLatin1String(aName));
    b->setFixedWidth(115);
    f.Layout->addWidget(b);
    QObject::connect(b, &QPushButton::clicked, aDialog, [aDialog, aResult] { aDialog->done(aResult); });
    return b;
  };
  f.OK = button("btnOK", "OK", mrOk);
  f.OK->setDefault(true);
  f.Cancel = button("btnCancel", "Cancel", mrCancel);
  return f;
}
