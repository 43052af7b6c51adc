/*
 * Turns plain text with bold marks into a word-wrapped rich text label.
 */
#include "Xqv.Cli.Frame.LibItems.Description.h"

#include <QLabel>

QString XqvDescriptionMarkup(const QString& aText) {
  QString html = aText.toHtmlEscaped();
  html.replace(QLatin1String("[B]"), QLatin1String("<b>"), Qt::CaseInsensitive);
  html.replace(QLatin1String("[/B]"), QLatin1String("</b>"), Qt::CaseInsensitive);
  // Line breaks become tags after escaping, because rich text would otherwise show a bare newline
  // as a space.
  html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return html;
}

QLabel* XqvDescriptionLabel(QWidget* aParent, const QString& aName, const QString& aText) {
  auto* label = new QLabel(aParent);
  label->setObjectName(aName);
  label->setTextFormat(Qt::RichText);
  label->setText(XqvDescriptionMarkup(aText));
  label->setWordWrap(true);
  return label;
}
