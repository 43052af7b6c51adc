/*
 * Keeps a process-wide table of the name numbers in use, so that frames sharing a design name can
 * be told apart. Naming a frame takes a number, and its destruction gives the number back.
 */
#include "Xqv.Cli.Ui.Container.h"

#include <QHash>
#include <QSet>

namespace {

// Numbers in use per design name.
QHash<QString, QSet<int>>& LiveNumbers() {
  static QHash<QString, QSet<int>> numbers;
  return numbers;
}

}  // namespace

void XqvNameTransientFrame(QWidget* aFrame) {
  if (!aFrame) return;
  const QString designName = aFrame->objectName();
  QSet<int>& used = LiveNumbers()[designName];
  int n = 1;
  while (used.contains(n)) ++n;
  used.insert(n);
  aFrame->setObjectName(designName + QLatin1Char('_') + QString::number(n));
  // Captures the design name because the frame's objectName already carries the suffix. With 1, 2
  // and 3 in use, destroying 2 makes 2 the next number given.
  QObject::connect(aFrame, &QObject::destroyed, [designName, n] { LiveNumbers()[designName].remove(n); });
}
