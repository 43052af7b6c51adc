/*
 * Converts between the style sheet's colours and Qt's, and builds dialogs out of named fields.
 * AddNumber records each number field with its range; accept walks those records, then asks
 * OnCheck, and closes the dialog only when both agree. A refusal goes to the error label and
 * leaves the dialog open. Callers add their fields first, call Run, and read the values after it
 * returns true.
 */
#include "Xqv.RichText.DialogKit.h"

#include <QDialogButtonBox>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "Xqv.Color.h"
#include "Xqv.RichText.ControlPanel.h"

// After the conversion the lowest byte is red, then green, then blue: 0x0080FF gives red 255,
// green 128, blue 0.
QColor RVAQColor(quint32 aColor) {
  const quint32 rgb = XqvColorToRGB(aColor);
  return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// Packs the bytes in the order RVAQColor reads them, red lowest. The alpha of the Qt colour is
// dropped.
quint32 RVAColorOf(const QColor& aColor) {
  return quint32(aColor.red()) | (quint32(aColor.green()) << 8) | (quint32(aColor.blue()) << 16);
}

// Makes "&Rows:" into "Rows" for use inside the range message of accept.
QString RVAPlainLabel(const QString& aLabel) {
  QString s = aLabel;
  s.remove(QLatin1Char('&'));
  if (s.endsWith(QLatin1Char(':'))) s.chop(1);
  return s;
}

TRVAColorButton::TRVAColorButton(TRVAControlPanel& aPanel, quint32 aColor, bool anAllowNone, QWidget* aParent)
    : QPushButton(aParent), FPanel(aPanel), FColor(aColor), FAllowNone(anAllowNone) {
  SetColor(aColor);
  connect(this, &QPushButton::clicked, this, [this] { Choose(); });
}

// Leaves FChosen alone, so a colour set by code does not count as the user's choice; only Choose
// sets that flag.
void TRVAColorButton::SetColor(quint32 aColor) {
  FColor = aColor;
  QPixmap swatch(28, 12);
  // clNone is no colour that could be painted, so it is drawn as a crossed white box with a text.
  // The frame is given as 27 by 11 because drawRect covers one pixel more each way, which fills
  // the 28 by 12 swatch.
  if (aColor == clNone) {
    swatch.fill(Qt::white);
    QPainter p(&swatch);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, 27, 11);
    p.drawLine(0, 11, 27, 0);
    setText(tr("None"));
  } else {
    swatch.fill(RVAQColor(aColor));
    setText(QString());
  }
  setIcon(swatch);
  setIconSize(swatch.size());
}

void TRVAColorButton::Choose() {
  // The panel works on a copy, so a cancelled choice leaves the colour and its swatch as they
  // were.
  quint32 c = FColor;
  if (!FPanel.ChooseColor(window(), c, FAllowNone)) return;
  FChosen = true;
  SetColor(c);
}

TRVADialog::TRVADialog(TRVAControlPanel& aPanel, const QString& aName, const QString& aCaption, QWidget* aParent)
    : QDialog(aParent), FPanel(aPanel) {
  setObjectName(aName);
  setWindowTitle(aCaption);
  auto* outer = new QVBoxLayout(this);
  FBody = new QVBoxLayout;
  outer->addLayout(FBody);
  FForm = new QFormLayout;
  FBody->addLayout(FForm);
  FError = new QLabel(this);
  FError->setObjectName(QStringLiteral("lblError"));
  FError->setStyleSheet(QStringLiteral("color: #b00000"));
  FError->setWordWrap(true);
  FError->hide();
  outer->addWidget(FError);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("buttons"));
  // accept is virtual, so this reaches TRVADialog::accept and its checks although QDialog's is
  // named.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  outer->addWidget(buttons);
}

QLineEdit* TRVADialog::AddNumber(QFormLayout* aForm, const QString& aName, const QString& aLabel, int aValue,
                                 int aMin, int aMax) {
  auto* e = new QLineEdit(QString::number(aValue), this);
  e->setObjectName(aName);
  e->setMaximumWidth(90);
  aForm->addRow(aLabel, e);
  // The range is only recorded here and checked at OK. The starting value is not checked, so one
  // out of range is shown and then refused at OK if it is left.
  FNumbers.push_back({e, RVAPlainLabel(aLabel), aMin, aMax});
  return e;
}

QCheckBox* TRVADialog::AddCheck(QFormLayout* aForm, const QString& aName, const QString& aLabel, bool aValue) {
  auto* c = new QCheckBox(aLabel, this);
  c->setObjectName(aName);
  c->setChecked(aValue);
  aForm->addRow(QString(), c);
  return c;
}

QComboBox* TRVADialog::AddCombo(QFormLayout* aForm, const QString& aName, const QString& aLabel,
                                const QStringList& anItems, int anIndex) {
  auto* c = new QComboBox(this);
  c->setObjectName(aName);
  c->addItems(anItems);
  c->setCurrentIndex(anIndex);
  aForm->addRow(aLabel, c);
  return c;
}

TRVAColorButton* TRVADialog::AddColor(QFormLayout* aForm, const QString& aName, const QString& aLabel,
                                      quint32 aColor, bool anAllowNone) {
  auto* b = new TRVAColorButton(FPanel, aColor, anAllowNone, this);
  b->setObjectName(aName);
  aForm->addRow(aLabel, b);
  return b;
}

// Text that is no number and an unknown name both give 0. A field that may be undecided has to be
// asked with IsUndecided first, as its empty text also reads as 0.
int TRVADialog::Number(const QString& aName) const {
  for (const TNumber& n : FNumbers)
    if (n.Edit->objectName() == aName) return n.Edit->text().trimmed().toInt();
  return 0;
}

void TRVADialog::SetUndecided(const QString& aName) {
  for (TNumber& n : FNumbers)
    if (n.Edit->objectName() == aName) {
      // Without this mark accept would refuse the empty field as not being a number.
      n.MayBeEmpty = true;
      n.Edit->clear();
    }
}

bool TRVADialog::IsUndecided(const QString& aName) const {
  for (const TNumber& n : FNumbers)
    if (n.Edit->objectName() == aName) return n.MayBeEmpty && n.Edit->text().trimmed().isEmpty();
  return false;
}

// isHidden tells whether the label itself was hidden, not whether it is on screen, so the reason
// can still be read when the dialog is not showing.
QString TRVADialog::Refusal() const { return FError->isHidden() ? QString() : FError->text(); }

bool TRVADialog::Refuse(const QString& aReason, QWidget* aField) {
  FError->setText(aReason);
  FError->show();
  if (aField) aField->setFocus();
  return false;
}

void TRVADialog::accept() {
  for (const TNumber& n : FNumbers) {
    // Only a field marked undecided may stay empty. Once something is typed in it, it is checked
    // like the others.
    if (n.MayBeEmpty && n.Edit->text().trimmed().isEmpty()) continue;
    bool ok = false;
    const int v = n.Edit->text().trimmed().toInt(&ok);
    // The limits themselves are accepted. The first field that fails ends the check, so one reason
    // is shown at a time, and its text is selected to be typed over.
    if (!ok || v < n.Min || v > n.Max) {
      Refuse(tr("%1 must be a whole number from %2 to %3.").arg(n.Label).arg(n.Min).arg(n.Max), n.Edit);
      n.Edit->selectAll();
      return;
    }
  }
  QString reason;
  if (OnCheck && !OnCheck(reason)) {
    Refuse(reason);
    return;
  }
  FError->hide();
  QDialog::accept();
}

bool TRVADialog::Run() {
  // By now the caller has added its fields, so a listener of the event can find them by object
  // name before the dialog is shown.
  FPanel.DoCreateForm(this);
  return exec() == QDialog::Accepted;
}
