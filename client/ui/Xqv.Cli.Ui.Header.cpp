#include "Xqv.Cli.Ui.Header.h"

#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "Xqv.Cli.Services.UserNotification.Intf.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"

TXqvHeaderPanel XqvHeaderPanel(QWidget* aParent, const QString& aTitle, const QString& aSubtitle, int aLargeImage) {
  constexpr int imageSize = 32;
  TXqvHeaderPanel h;
  h.Panel = new QFrame(aParent);
  h.Panel->setObjectName(QStringLiteral("pnlHeader"));
  h.Panel->setFixedHeight(57);
  h.Panel->setAutoFillBackground(true);
  h.Panel->setBackgroundRole(QPalette::Base);
  auto* header = new QHBoxLayout(h.Panel);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(0);
  auto* texts = new QVBoxLayout();
  texts->setContentsMargins(10, 10, 10, 0);
  texts->setSpacing(2);
  h.Title = new QLabel(aTitle, h.Panel);
  h.Title->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = h.Title->font();
  bold.setBold(true);
  h.Title->setFont(bold);
  h.Subtitle = new QLabel(aSubtitle, h.Panel);
  h.Subtitle->setObjectName(QStringLiteral("lblSubtitle"));
  texts->addWidget(h.Title);
  texts->addWidget(h.Subtitle);
  texts->addStretch(1);
  header->addLayout(texts, 1);
  h.Image = new QLabel(h.Panel);
  h.Image->setObjectName(QStringLiteral("imgHeader"));
  h.Image->setFixedSize(imageSize + 20, imageSize + 20);
  h.Image->setAlignment(Qt::AlignCenter);
  if (const TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large))
    h.Image->setPixmap(large->Pixmap(aLargeImage, imageSize));
  header->addWidget(h.Image, 0, Qt::AlignVCenter);
  return h;
}

QFrame* XqvHorizontalRule(QWidget* aParent, const QString& aName) {
  auto* rule = new QFrame(aParent);
  rule->setObjectName(aName);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

QVBoxLayout* XqvHeaderedLayout(QWidget* aWindow, const QString& aTitle, const QString& aSubtitle, int aLargeImage,
                               TXqvHeaderPanel& aHeader) {
  auto* root = new QVBoxLayout(aWindow);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  aHeader = XqvHeaderPanel(aWindow, aTitle, aSubtitle, aLargeImage);
  root->addWidget(aHeader.Panel);
  root->addWidget(XqvHorizontalRule(aWindow, QStringLiteral("bvlSeparTop")));
  return root;
}

TXqvFooterPanel XqvOkCancelFooter(QDialog* aDialog) {
  TXqvFooterPanel f;
  f.Panel = new QWidget(aDialog);
  f.Panel->setObjectName(QStringLiteral("pnlFooter"));
  f.Panel->setFixedHeight(41);
  auto* footer = new QHBoxLayout(f.Panel);
  footer->setContentsMargins(8, 8, 8, 8);
  footer->addStretch(1);
  f.OK = new QPushButton(XqvTr("OK"), f.Panel);
  f.OK->setObjectName(QStringLiteral("btnOK"));
  f.OK->setDefault(true);
  f.OK->setFixedWidth(115);
  f.Cancel = new QPushButton(XqvTr("Cancel"), f.Panel);
  f.Cancel->setObjectName(QStringLiteral("btnCancel"));
  f.Cancel->setFixedWidth(115);
  footer->addWidget(f.OK);
  footer->addWidget(f.Cancel);
  QObject::connect(f.OK, &QPushButton::clicked, aDialog, [aDialog] { aDialog->done(mrOk); });
  QObject::connect(f.Cancel, &QPushButton::clicked, aDialog, [aDialog] { aDialog->done(mrCancel); });
  return f;
}
