/*
 * Builds a tool bar that stays where its panel or dialog puts it; an icon size of 0 or less keeps
 * Qt's default size.
 */
#include "Xqv.Cli.Ui.ToolBar.h"

#include <QSize>
#include <QToolBar>

QToolBar* XqvNewFixedToolBar(QWidget* aParent, const QString& anObjectName, const QString& aCaption,
                             int anIconSize) {
  auto* bar = new QToolBar(aCaption, aParent);
  bar->setObjectName(anObjectName);
  bar->setMovable(false);
  bar->setFloatable(false);
  if (anIconSize > 0) bar->setIconSize(QSize(anIconSize, anIconSize));
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  return bar;
}
