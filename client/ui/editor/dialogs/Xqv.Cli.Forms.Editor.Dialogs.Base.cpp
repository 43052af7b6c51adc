/*
 * Lets a dialog refuse to close with OK while other results pass, and keeps a column of exclusive
 * buttons whose ids are their positions. The closing result is held only while the inherited
 * done() runs, so a close query made then can see it. A click and SetChecked both end in
 * OnChecked.
 */
#include "Xqv.Cli.Forms.Editor.Dialogs.Base.h"

#include <QAbstractButton>
#include <QBoxLayout>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.ImageList.h"

void TXqvEditorDialog::done(int aResult) {
  FClosingResult = aResult;
  TXqvForm::done(aResult);
  FClosingResult = 0;
}

bool TXqvEditorDialog::FormCloseQuery() { return FClosingResult != mrOk || CanCloseWithOk(); }

TXqvDialogGallery::TXqvDialogGallery(QWidget* aParent) : QWidget(aParent), FGroup(new QButtonGroup(this)) {
  FGroup->setExclusive(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addStretch(1);
  connect(FGroup, &QButtonGroup::idToggled, this, [this](int anId, bool isChecked) {
    if (isChecked && OnChecked) OnChecked(anId);
  });
}

QToolButton* TXqvDialogGallery::AddItem(const QString& aName, const QString& aCaption, const QString& aDescription,
                                        int aLargeImage) {
  auto* b = new QToolButton(this);
  b->setObjectName(aName);
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setText(aCaption + QLatin1Char('\n') + aDescription);
  b->setToolTip(aDescription);
  b->setAccessibleName(aCaption);
  if (TXqvImageList* images = XqvProgramImageList(TXqvImageListKind::Large)) {
    b->setIcon(images->Icon(aLargeImage));
    b->setIconSize(QSize(32, 32));
  }
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  // The last layout entry is the stretch added in the constructor; inserting before it keeps the
  // buttons packed at the top.
  layout->insertWidget(layout->count() - 1, b);
  FGroup->addButton(b, int(FItems.size()));
  FItems << b;
  return b;
}

int TXqvDialogGallery::CheckedIndex() const { return FGroup->checkedId(); }

void TXqvDialogGallery::SetChecked(int anIndex) {
  QToolButton* b = Item(anIndex);
  if (!b) return;
  // Checking a checked button emits no signal, so OnChecked is called by hand here. An index
  // outside the list gives a null button and does nothing.
  if (b->isChecked()) {
    if (OnChecked) OnChecked(anIndex);
    return;
  }
  b->setChecked(true);
}

void XqvUncheckAll(QButtonGroup* aGroup) {
  const bool exclusive = aGroup->exclusive();
  // While the group is exclusive its checked button refuses to be unchecked, so exclusivity is
  // lifted and then put back as it was.
  aGroup->setExclusive(false);
  for (QAbstractButton* b : aGroup->buttons()) b->setChecked(false);
  aGroup->setExclusive(exclusive);
}
