#include "Xqv.Cli.Frame.Generate.Header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "Xqv.Cli.Ui.ImageList.h"

QWidget* XqvGenerateFrameHeader(QWidget* aParent, const QString& aTitle, const QString& aText, int aLargeImage,
                                QWidget* aRight) {
  auto* header = new QWidget(aParent);
  header->setObjectName(QStringLiteral("pnlHeader"));
  auto* layout = new QHBoxLayout(header);
  auto* picture = new QLabel(header);
  picture->setObjectName(QStringLiteral("imgHeader"));
  if (TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large)) picture->setPixmap(large->Pixmap(aLargeImage));
  auto* label = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(aTitle.toHtmlEscaped(), aText.toHtmlEscaped()), header);
  label->setObjectName(QStringLiteral("lblHeader"));
  layout->addWidget(picture);
  layout->addWidget(label, 1);
  if (aRight) {
    aRight->setParent(header);
    layout->addWidget(aRight);
  }
  return header;
}
