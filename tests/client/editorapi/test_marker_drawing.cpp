// Conditional markers drawn offscreen: the badge's size at 96 ppi, its
// colours at known pixels, the highlighted form, and no room in a report.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "EditorApiSupport.h"
#include "Xqv.RichText.Canvas.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.RichText.ReportHelper.h"
#include "Xqv.RichText.Style.h"

namespace {

// The box around every pixel that is not white.
QRect InkBox(const QImage& anImage) {
  QRect box;
  for (int y = 0; y < anImage.height(); ++y)
    for (int x = 0; x < anImage.width(); ++x)
      if ((anImage.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) box |= QRect(x, y, 1, 1);
  return box;
}

bool IsMarkerRed(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 140; }

QImage Render(TRichView& aView) {
  aView.LeftMargin = aView.TopMargin = 10;
  aView.Format();
  return aView.RenderDocument(400).convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(ConditionalMarkerDrawing, FourShapesAtTheirSizesAndColours) {
  editortest::RegisterItems();
  const std::vector<std::pair<QString, int>> shapes = {
      {QStringLiteral("IF"), 1}, {QStringLiteral("ELSE"), 2}, {QStringLiteral("END"), 1},
      {QStringLiteral("RESET_CONDITIONS"), 0}};
  for (const auto& [op, arrows] : shapes) {
    SCOPED_TRACE(op.toStdString());
    TRichView view;
    view.RVData().Style().TextStyles[0].Color = clWhite;  // the text style never shows
    auto marker = std::make_unique<TXqvRVItemConditional>(0, op);
    marker->SetCondition(op == QLatin1String("IF") ? QStringLiteral("WEB") : QString());
    const QSize expected = marker->BadgeSize(96);
    // Height: text + 2 s(1) + 2 s(2); width: text + arrows s(7) + the same frame.
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(13);
    EXPECT_EQ(expected.height(), int(std::ceil(QFontMetricsF(arial).height())) + 6);
    EXPECT_EQ(expected.width(),
              int(std::ceil(QFontMetricsF(arial).horizontalAdvance(marker->GetHintText()))) + 7 * arrows + 6);
    marker->ParaNo = 0;
    view.RVData().AddItem(op, std::move(marker));
    const QImage image = Render(view);
    const QRect box = InkBox(image);
    // The pen runs on the shape's left and top edges, less one pen width on
    // the right and bottom: the ink is the badge less at most one pixel.
    EXPECT_NEAR(box.width(), expected.width(), 1);
    EXPECT_NEAR(box.height(), expected.height(), 1);
    const int midY = box.top() + box.height() / 2;
    // Fill just inside the left edge (an arrow's tip is thin: look past it).
    const int fillX = box.left() + (arrows == 2 || op == QLatin1String("END") ? 9 : 2);
    EXPECT_EQ(image.pixel(fillX, midY) & 0xFFFFFF, 0xEEEEEEu);
    // The top edge in the middle is the grey pen (blended with the fill).
    const QRgb top = image.pixel(box.left() + box.width() / 2, box.top());
    EXPECT_LT(qGray(top), 215);
    EXPECT_EQ(qRed(top), qBlue(top));
    int red = 0;
    for (int x = box.left(); x <= box.right(); ++x)
      for (int y = box.top(); y <= box.bottom(); ++y) red += IsMarkerRed(image.pixel(x, y));
    EXPECT_GT(red, 5);
  }
}

TEST(ConditionalMarkerDrawing, AlwaysHighlightedFieldsUseTheSelectionColours) {
  editortest::RegisterItems();
  TRichView view;
  view.Style().FieldHighlightType = 2;
  view.Style().SelColor = 0x00FF00;       // green (0xBBGGRR)
  view.Style().SelTextColor = 0xFF0000;   // blue
  auto marker = std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("IF"));
  marker->SetCondition(QStringLiteral("A"));
  marker->ParaNo = 0;
  view.RVData().AddItem(QStringLiteral("IF A"), std::move(marker));
  const QImage image = Render(view);
  const QRect box = InkBox(image);
  EXPECT_EQ(image.pixel(box.left() + 2, box.top() + box.height() / 2) & 0xFFFFFF, 0x00FF00u);
  int blue = 0;
  for (int x = box.left(); x <= box.right(); ++x)
    for (int y = box.top(); y <= box.bottom(); ++y) {
      const QRgb c = image.pixel(x, y);
      blue += qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 150;
    }
  EXPECT_GT(blue, 5);
}

TEST(ConditionalMarkerDrawing, TakesNoRoomInAReport) {
  editortest::RegisterItems();
  auto page = [](bool aWithMarker) {
    TRVReportHelper helper;
    TRVDocumentData& d = helper.RichView().RVData();
    d.AddNL(QStringLiteral("before"), 0, 0);
    if (aWithMarker) {
      auto m = std::make_unique<TXqvRVItemConditional>(0, QStringLiteral("IF"));
      m->SetCondition(QStringLiteral("LONG,CONDITION,TEXT"));
      m->ParaNo = -1;
      d.AddItem(QStringLiteral("IF"), std::move(m));
    }
    auto after = std::make_unique<TRVTextItemInfo>(0);
    after->ParaNo = -1;
    d.AddItem(QStringLiteral("after"), std::move(after));
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    TRVPainterCanvas canvas(p);
    helper.Init(canvas, 400);
    while (helper.FormatNextPage(200)) {
    }
    helper.DrawPageAt(0, 0, 1, canvas, 200);
    p.end();
    return image;
  };
  EXPECT_EQ(page(true), page(false));
}
