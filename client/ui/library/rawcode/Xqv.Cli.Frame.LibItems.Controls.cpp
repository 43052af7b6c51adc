/*
 * Builds description labels from lightly marked-up text and creates the frames' actions.
 * XqvDescriptionLabel passes its text through XqvDescriptionMarkup, while XqvFrameAction stands on
 * its own.
 */
#include "Xqv.Cli.Frame.LibItems.Controls.h"

#include <QAction>
#include <QLabel>

#include "Xqv.Cli.Ui.ImageList.h"

QString XqvDescriptionMarkup(const QString& aText) {
  QString html = aText.toHtmlEscaped();
  // Escaping comes first and leaves square brackets alone, so "a<b [B]x[/B]" becomes "a&lt;b
  // <b>x</b>".
  html.replace(QLatin1String("[B]"), QLatin1String("<b>"), Qt::CaseInsensitive);
  html.replace(QLatin1String("[/B]"), QLatin1String("</b>"), Qt::CaseInsensitive);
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

QAction* XqvFrameAction(QWidget* aOwner, const char* aName, const QString& aCaption, int aSmallImage,
                        const QString& aHint, const QKeySequence& aKey) {
  TXqvImageList* small = XqvProgramImageList(TXqvImageListKind::Small);
  auto* action = new QAction(small ? small->Icon(aSmallImage) : QIcon(), aCaption, aOwner);
  action->setObjectName(QLatin1String(aName));
  if (!aHint.isEmpty()) {
    // "Cut|Cuts the text" gives the tip "Cut" and the status "Cuts the text"; without a bar both
    // get the whole hint.
    action->setToolTip(aHint.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(aHint.section(QLatin1Char('|'), -1));
  }
  if (!aKey.isEmpty()) {
    action->setShortcut(aKey);
    // The short-cut works only while aOwner or one of its children has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    aOwner->addAction(action);
  }
  return action;
}
