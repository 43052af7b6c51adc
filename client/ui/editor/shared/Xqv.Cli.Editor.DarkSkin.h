#pragma once
// The dark skin of the windows that show a document (the topic editor page,
// the content editor, the style override frame's preview): the document is
// drawn as ever into a picture whose lightness is then turned over, so that
// white paper becomes dark and dark text light while every hue is kept. The
// document's own colours never change: what is saved, generated or
// exported looks the same whatever the skin.
#include <QRgb>

#include <functional>

class QImage;
class QPaintEvent;
class QPainter;
class QRect;
class QTextEdit;
class QWidget;
class TRVEditWidget;

// A colour as the dark skin shows it.
QRgb XqvDarkShade(QRgb aColor);
// Turns the lightness of anArea's pixels over.
void XqvDarkShadeImage(QImage& anImage, const QRect& anArea);
// Paints anArea of aViewport: aPaint draws the light picture into a painter
// whose origin is the viewport's, the dark shades of it go on screen.
void XqvPaintDark(QWidget& aViewport, const QRect& anArea, const std::function<void(QPainter&)>& aPaint);

// The paint events of the two kinds of document views in the dark skin.
// The rich-text control: its document and, while it can be edited and has
// the focus, its caret.
void XqvPaintRichViewDark(TRVEditWidget& anEdit, QPaintEvent* anEvent);
// A text view: its document at the view's scroll position.
void XqvPaintTextViewDark(QTextEdit& aView, QPaintEvent* anEvent);

// A document view (the rich-text control or a text view) that can show its
// document in the dark skin.
template <class TView>
class TXqvDarkSkinView : public TView {
 public:
  using TView::TView;
  bool DarkMode() const { return FDarkMode; }
  void SetDarkMode(bool isDark) {
    if (FDarkMode == isDark) return;
    FDarkMode = isDark;
    this->viewport()->update();
  }

 protected:
  void paintEvent(QPaintEvent* anEvent) override {
    if (!FDarkMode) return TView::paintEvent(anEvent);
    PaintDark(*this, anEvent);
  }

 private:
  static void PaintDark(TRVEditWidget& aView, QPaintEvent* anEvent) { XqvPaintRichViewDark(aView, anEvent); }
  static void PaintDark(QTextEdit& aView, QPaintEvent* anEvent) { XqvPaintTextViewDark(aView, anEvent); }
  bool FDarkMode = false;
};
