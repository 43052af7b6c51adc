#include "w_Cli_Main.ScrollBars.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleOption>
#include <QStyleFactory>

TXqvScrollBarStyle::TXqvScrollBarStyle(bool anAutoHide)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), FAutoHide(anAutoHide) {}

int TXqvScrollBarStyle::styleHint(StyleHint aHint, const QStyleOption* anOption, const QWidget* aWidget,
                                  QStyleHintReturn* aReturn) const {
  if (aHint == SH_ScrollBar_Transient) return FAutoHide ? 1 : 0;
  return QProxyStyle::styleHint(aHint, anOption, aWidget, aReturn);
}

void TXqvScrollBarStyle::drawPrimitive(PrimitiveElement anElement, const QStyleOption* anOption, QPainter* aPainter,
                                       const QWidget* aWidget) const {
  QProxyStyle::drawPrimitive(anElement, anOption, aPainter, aWidget);
  // Entries of lists and trees draw theirs through this element too.
  if (anElement != PE_IndicatorCheckBox) return;
  // Fusion draws the edge a little darker than the window: on a dark
  // palette that is the base's own colour.
  const QPalette& pal = anOption->palette;
  if (pal.color(QPalette::Window).lightness() >= 100) return;
  const QColor text = pal.color(QPalette::Text), base = pal.color(QPalette::Base);
  const QColor edge((text.red() + base.red()) / 2, (text.green() + base.green()) / 2, (text.blue() + base.blue()) / 2);
  aPainter->save();
  aPainter->setRenderHint(QPainter::Antialiasing, false);
  aPainter->setBrush(Qt::NoBrush);
  aPainter->setPen(edge);
  // Where Fusion puts its edge.
  aPainter->drawRect(anOption->rect.adjusted(0, 0, -1, -1));
  aPainter->restore();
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
