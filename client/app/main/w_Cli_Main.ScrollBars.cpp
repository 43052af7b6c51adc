#include "w_Cli_Main.ScrollBars.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

TXqvScrollBarStyle::TXqvScrollBarStyle(bool anAutoHide)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), FAutoHide(anAutoHide) {}

int TXqvScrollBarStyle::styleHint(StyleHint aHint, const QStyleOption* anOption, const QWidget* aWidget,
                                  QStyleHintReturn* aReturn) const {
  if (aHint == SH_ScrollBar_Transient) return FAutoHide ? 1 : 0;
  return QProxyStyle::styleHint(aHint, anOption, aWidget, aReturn);
}

bool XqvIsFusionStyle(const QStyle* aStyle) {
  if (const auto* proxy = qobject_cast<const QProxyStyle*>(aStyle)) aStyle = proxy->baseStyle();
  return aStyle && aStyle->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

bool XqvAutoHideScrollbars() {
  const auto* style = dynamic_cast<const TXqvScrollBarStyle*>(QApplication::style());
  return style && style->AutoHide();
}

void XqvSetAutoHideScrollbars(bool anAutoHide) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  if (dynamic_cast<const TXqvScrollBarStyle*>(QApplication::style()) && XqvAutoHideScrollbars() == anAutoHide) return;
  // A new style resets the application's palette: the skin's stays.
  const QPalette palette = QApplication::palette();
  QApplication::setStyle(new TXqvScrollBarStyle(anAutoHide));
  QApplication::setPalette(palette);
}
