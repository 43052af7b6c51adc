#pragma once
// The program's scroll bars: auto-hiding (the style's transient scroll bars,
// drawn over the content and shown only while scrolling or under the
// pointer) or classic, for every control of the program at once.
#include <QProxyStyle>

// Fusion with the transient scroll bars switched on or off. On a dark
// palette its check boxes (also those of list and tree entries) get an edge
// that stands out from the dark base, so an unchecked one stays visible.
class TXqvScrollBarStyle : public QProxyStyle {
 public:
  explicit TXqvScrollBarStyle(bool anAutoHide);
  bool AutoHide() const { return FAutoHide; }
  int styleHint(StyleHint aHint, const QStyleOption* anOption = nullptr, const QWidget* aWidget = nullptr,
                QStyleHintReturn* aReturn = nullptr) const override;
  void drawPrimitive(PrimitiveElement anElement, const QStyleOption* anOption, QPainter* aPainter,
                     const QWidget* aWidget = nullptr) const override;

 private:
  bool FAutoHide;
};

// True for Fusion, also under the scroll-bar style.
bool XqvIsFusionStyle(const QStyle* aStyle);
// Puts the scroll-bar style in place when the mode differs from the current
// one (the palette of the skin is kept).
void XqvSetAutoHideScrollbars(bool anAutoHide);
// The mode in place: true while the transient scroll bars are on.
bool XqvAutoHideScrollbars();
