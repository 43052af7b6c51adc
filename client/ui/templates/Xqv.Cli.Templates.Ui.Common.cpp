/*
 * Supplies the building blocks that the template editor's pages and dialogs share, as plain Qt
 * widgets owned by the parent passed in. The footer's buttons close their form through the virtual
 * done(), so in a TXqvTemplateDialogForm the result is stored before the form is asked whether it
 * may close. Placing the footer panel in the form is left to the caller.
 */
#include "Xqv.Cli.Templates.Ui.Common.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.UserNotification.Intf.h"

QString XqvTemplateNameFromTyped(IXqvCliServiceStrings* aSvcStrings, const QString& aTyped, bool doKeepSpaces) {
  if (!aSvcStrings) return {};
  return aSvcStrings->FilterAlphaNumericString(aTyped, doKeepSpaces, true, false).trimmed();
}

void TXqvTemplateDialogForm::done(int aResult) {
  // Stored before the base call, because the close query run from there reads it through
  // ClosingResult().
  FClosingResult = aResult;
  TXqvForm::done(aResult);
}

void XqvSystemMenuOnly(QWidget* aWindow) {
  aWindow->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint);
}

TXqvDialogFooter XqvDialogFooter(TXqvForm* aForm, const QString& anOkName, const QString& anOkCaption,
                                 const QString& aCancelName, const QString& aCancelCaption) {
  TXqvDialogFooter f;
  f.Panel = new QWidget(aForm);
  f.Panel->setObjectName(QStringLiteral("pnlFooter"));
  f.Panel->setFixedHeight(41);
  f.Layout = new QHBoxLayout(f.Panel);
  f.Layout->setContentsMargins(8, 8, 8, 8);
  // The stretch comes first and takes all spare width, which pushes both buttons to the right
  // edge.
  f.Layout->addStretch(1);
  f.Ok = new QPushButton(anOkCaption, f.Panel);
  f.Ok->setObjectName(anOkName);
  f.Ok->setDefault(true);
  f.Ok->setFixedWidth(115);
  f.Cancel = new QPushButton(aCancelCaption, f.Panel);
  f.Cancel->setObjectName(aCancelName);
  f.Cancel->setFixedWidth(115);
  f.Layout->addWidget(f.Ok);
  f.Layout->addWidget(f.Cancel);
  QObject::connect(f.Ok, &QPushButton::clicked, aForm, [aForm] { aForm->done(mrOk); });
  QObject::connect(f.Cancel, &QPushButton::clicked, aForm, [aForm] { aForm->done(mrCancel); });
  return f;
}

QVBoxLayout* XqvTemplatePageLayout(QWidget* aPage, const QString& aHeading, const QString& aText) {
  auto* layout = new QVBoxLayout(aPage);
  auto* heading = new QLabel(aHeading, aPage);
  QFont f = heading->font();
  f.setBold(true);
  // Scaled from the inherited font, so the heading follows the application's font size: 10 points
  // become 13.
  f.setPointSizeF(f.pointSizeF() * 1.3);
  heading->setFont(f);
  layout->addWidget(heading);
  if (!aText.isEmpty()) {
    auto* text = new QLabel(aText, aPage);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  return layout;
}

QSpinBox* XqvPixelSpin(QWidget* aParent, const char* aName, int aMinimum, int aMaximum) {
  auto* spin = new QSpinBox(aParent);
  spin->setObjectName(QLatin1String(aName));
  spin->setRange(aMinimum, aMaximum);
  spin->setSuffix(QStringLiteral(" px"));
  return spin;
}
