/*
 * Builds the common frame of the program's dialogs in plain widgets and layouts. A window first
 * calls XqvHeaderedLayout, which installs the root layout with header and rule, then adds its own
 * content to the returned layout, and calls XqvAddFooterPanel last, because the order of adding is
 * the order from top to bottom. The returned structs hold plain pointers to widgets that belong to
 * their Qt parents, so they must not be used after the window is gone.
 */
#include "Xqv.Cli.Ui.Header.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>
#include <QFrame>
#include <QLabel>

#include "Xqv.Cli.Ui.ImageList.h"

TXqvHeaderPanel XqvHeaderPanel(QWidget* aParent, const QString& aTitle, const QString& aSubtitle, int aLargeImage) {
  constexpr int imageSize = 32;
  TXqvHeaderPanel h;
  h.Panel = new QFrame(aParent);
  h.Panel->setObjectName(QStringLiteral("pnlHeader"));
  h.Panel->setFixedHeight(57);
  // A child widget does not paint its own background by default. Without this the base colour role
  // set next would have no visible effect.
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
  // The label is 52 pixels square around a 32 pixel picture and keeps that size without a pixmap,
  // so the texts get the same room when no image list is available.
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
  // Giving the layout its parent installs it on the window at once, so aWindow must not have a
  // layout yet.
  auto* root = new QVBoxLayout(aWindow);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  aHeader = XqvHeaderPanel(aWindow, aTitle, aSubtitle, aLargeImage);
  root->addWidget(aHeader.Panel);
  root->addWidget(XqvHorizontalRule(aWindow, QStringLiteral("bvlSeparTop")));
  return root;
}

TXqvFooterPanel XqvAddFooterPanel(QDialog* aDialog, QVBoxLayout* aRoot, std::initializer_list<TXqvFooterButton> aButtons) {
  aRoot->addWidget(XqvHorizontalRule(aDialog, QStringLiteral("bvlSeparBottom")));
  TXqvFooterPanel f;
  f.Panel = new QWidget(aDialog);
  f.Panel->setObjectName(QStringLiteral("pnlFooter"));
  f.Layout = new QHBoxLayout(f.Panel);
  f.Layout->setContentsMargins(8, 8, 8, 8);
  // The stretch comes first and takes the spare width, which pushes the buttons to the right.
  // Controls inserted before it end up at the left edge.
  f.Layout->addStretch(1);
  for (const TXqvFooterButton& b : aButtons) {
    auto* button = new QPushButton(b.Caption, f.Panel);
    button->setObjectName(QLatin1String(b.Name));
    button->setMinimumWidth(115);
    button->setDefault(b.IsDefault);
    if (b.Result != 0) {
      // Copied because b refers to the caller's initializer list, which no longer exists when the
      // button is clicked. Using aDialog as the context drops the connection together with the
      // dialog.
      const int result = b.Result;
      QObject::connect(button, &QPushButton::clicked, aDialog, [aDialog, result] { aDialog->done(result); });
    }
    f.Layout->addWidget(button);
    f.Buttons << button;
  }
  aRoot->addWidget(f.Panel);
  return f;
}
