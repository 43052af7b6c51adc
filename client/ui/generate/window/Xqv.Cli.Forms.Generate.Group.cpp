/*
 * Builds a caption bar over a body widget and keeps both in step with one expanded flag. The
 * arrow's click and the event filter's double click both go through SetExpanded, which shows or
 * hides the body and turns the arrow.
 */
#include "Xqv.Cli.Forms.Generate.Group.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

TXqvSettingsGroup::TXqvSettingsGroup(const QString& aName, const QString& aCaption, QWidget* aParent)
    : QFrame(aParent) {
  setObjectName(aName);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 6);
  column->setSpacing(2);

  FCaptionBar = new QWidget(this);
  FCaptionBar->setObjectName(aName + QStringLiteral("_caption"));
  FCaptionBar->setAutoFillBackground(true);
  FCaptionBar->setBackgroundRole(QPalette::AlternateBase);
  auto* bar = new QHBoxLayout(FCaptionBar);
  bar->setContentsMargins(2, 2, 4, 2);
  FArrow = new QToolButton(FCaptionBar);
  FArrow->setAutoRaise(true);
  FArrow->setArrowType(Qt::DownArrow);
  FArrow->setToolTip(QString());
  connect(FArrow, &QToolButton::clicked, this, [this] { SetExpanded(!FExpanded); });
  FCaption = new QLabel(aCaption, FCaptionBar);
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  bar->addWidget(FArrow);
  // The stretch gives the caption the bar's free width and pushes the group's own buttons to the
  // right edge.
  bar->addWidget(FCaption, 1);
  FButtons = new QHBoxLayout;
  FButtons->setSpacing(4);
  bar->addLayout(FButtons);
  // The label covers most of the bar and gets the double clicks made on it, so the filter watches
  // both widgets.
  FCaptionBar->installEventFilter(this);
  FCaption->installEventFilter(this);
  column->addWidget(FCaptionBar);

  FBody = new QWidget(this);
  FBody->setObjectName(aName + QStringLiteral("_body"));
  column->addWidget(FBody);
}

void TXqvSettingsGroup::SetExpanded(bool isExpanded) {
  // Hiding the body keeps its rows and their values; the caption bar stays visible.
  FExpanded = isExpanded;
  FBody->setVisible(isExpanded);
  FArrow->setArrowType(isExpanded ? Qt::DownArrow : Qt::RightArrow);
}

bool TXqvSettingsGroup::eventFilter(QObject* aWatched, QEvent* anEvent) {
  if ((aWatched == FCaptionBar || aWatched == FCaption) && anEvent->type() == QEvent::MouseButtonDblClick) {
    SetExpanded(!FExpanded);
    return true;
  }
  return QFrame::eventFilter(aWatched, anEvent);
}
