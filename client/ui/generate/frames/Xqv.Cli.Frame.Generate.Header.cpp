/*
 * Builds the widgets that settings frames have in common: a header row with picture, title and
 * optional control, and a stacked body with one page for Word and one for PDF.
 */
#include "Xqv.Cli.Frame.Generate.Header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

#include "Xqv.Cli.Ui.ImageList.h"

QWidget* XqvGenerateFrameHeader(QWidget* aParent, const QString& aTitle, const QString& aText, int aLargeImage,
                                QWidget* aRight) {
  auto* header = new QWidget(aParent);
  header->setObjectName(QStringLiteral("pnlHeader"));
  auto* layout = new QHBoxLayout(header);
  auto* picture = new QLabel(header);
  picture->setObjectName(QStringLiteral("imgHeader"));
  // Without an image list the label stays empty and the layout is unchanged.
  if (TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large)) picture->setPixmap(large->Pixmap(aLargeImage));
  // Both texts are escaped, so a title such as "A < B" shows literally and cannot break the markup
  // around it.
  auto* label = new QLabel(QStringLiteral("<b>%1</b><br>%2").arg(aTitle.toHtmlEscaped(), aText.toHtmlEscaped()), header);
  label->setObjectName(QStringLiteral("lblHeader"));
  layout->addWidget(picture);
  layout->addWidget(label, 1);
  if (aRight) {
    // The control moves from its old parent to the header, which from then on owns it.
    aRight->setParent(header);
    layout->addWidget(aRight);
  }
  return header;
}

TXqvWordPdfPages XqvWordPdfPages(QWidget* aFrame, QVBoxLayout* aLayout, const QString& aWordName, const QString& aPdfName) {
  TXqvWordPdfPages r;
  r.Main = new QWidget(aFrame);
  r.Main->setObjectName(QStringLiteral("grpMain"));
  auto* mainLayout = new QVBoxLayout(r.Main);
  r.Pages = new QStackedWidget(r.Main);
  mainLayout->addWidget(r.Pages);
  // The body takes the height that the header leaves.
  aLayout->addWidget(r.Main, 1);
  r.Word = new QWidget(r.Pages);
  r.Word->setObjectName(aWordName);
  r.Pdf = new QWidget(r.Pages);
  r.Pdf->setObjectName(aPdfName);
  r.Pages->addWidget(r.Word);
  r.Pages->addWidget(r.Pdf);
  return r;
}

void TXqvWordPdfPages::ShowFor(const QString& aBuildKind) const {
  if (aBuildKind == QLatin1String("word")) Pages->setCurrentWidget(Word);
  if (aBuildKind == QLatin1String("pdf")) Pages->setCurrentWidget(Pdf);
}
