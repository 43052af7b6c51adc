// A colour button as a person sees it on a real X server: recoloured to
// red, then to "no colour" shown as black, each grabbed and compared with a
// committed golden.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Xqv.Cli.Services.Components.DevExpress.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "Xqv.Cli.Ui.Bars.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.Types.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

// The literals join at compile time, so XQV_TEST_DATA_DIR has to be a string literal, not a
// variable.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// Handling one event can post others, such as a repaint after a layout, hence several passes. The
// wait then gives the X server 50 ms to answer while events still run.
void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QTest::qWait(50);
}

}  // namespace

TEST(ColourButtonXvfb, RecolouredToRedThenToNoColourAsBlack) {
  // The grab needs a window on an X server, so any other platform plugin ends the test here.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  // The manager gets raw pointers to both lists. Declared first, they are destroyed after the view
  // and the manager.
  auto small = TXqvImageList::Create(TXqvImageListKind::Small);
  auto large = TXqvImageList::Create(TXqvImageListKind::Large);
  TXqvBarManager manager;
  manager.SetImages(small.get(), large.get());
  TXqvBar* bar = manager.AddBar(QStringLiteral("barFont"));
  TXqvBarButton* text = manager.AddButton(QStringLiteral("btnTextColor"));
  text->SetCaption(QStringLiteral("Text colour"));
  text->SetImageIndex(44);
  text->SetLarge(true);
  bar->AddLink(text);
  TXqvBarButton* highlight = manager.AddButton(QStringLiteral("btnHighlight"));
  highlight->SetCaption(QStringLiteral("Highlight"));
  highlight->SetImageIndex(43);
  bar->AddLink(highlight);
  // The sources are registered by image index outside any object here, so they last until the
  // clearing call at the end.
  for (int i : {43, 44, 55}) XqvSetColorButtonSources(i, small->GetSvgText(i), large->GetSvgText(i));

  TXqvToolbarView view(bar, TXqvItemViewStyle::Large, nullptr);
  view.setWindowTitle(QStringLiteral("Colour buttons"));
  view.move(40, 40);
  view.show();
  Settle();

  TXqvCliServiceDevExpress service;
  service.RepaintBarButtonColor(text, XqvRGB(255, 0, 0), true);
  service.RepaintBarButtonColor(highlight, XqvRGB(255, 255, 0), false);
  Settle();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&view), Golden(QStringLiteral("colour-button-red"))));

  // The same buttons are recoloured, so this grab also shows that no red or yellow remains.
  service.RepaintBarButtonColor(text, clNone, true);
  service.RepaintBarButtonColor(highlight, clNone, false);
  Settle();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&view), Golden(QStringLiteral("colour-button-none"))));
  // The comparisons use EXPECT, so a mismatch still reaches this cleanup.
  XqvClearColorButtonSources();
}
