// The base of the program's items: the services it holds, and the drawing
// helpers (scaling, the report test, the placeholder box and the wavy marker
// line).
#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "RecordingCanvas.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Cli.Services.Utils.Intf.h"
#include "Xqv.Cli.ImageList.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Layout.h"
#include "Xqv.RichText.ReportHelper.h"

#include <thread>

using namespace editortest;

namespace {

// A document item whose hint is fixed, drawn as a large or small box.
class THintedDocument : public TXqvRVItemLibDocument {
 public:
  QString GetHintText() const override { return QStringLiteral("Licence agreement"); }
  QString GetHintDescription() const override { return QStringLiteral("document.pdf"); }
};

class TIconLists : public IXqvRVItemIconLists {
 public:
  TIconLists() : FSmall(16), FLarge(32) {
    const QByteArray svg = XqvCliBuiltInIconSvg(QStringLiteral("library-item"));
    for (int i = 0; i < 30; ++i) {
      FSmall.AddSvg(svg);
      FLarge.AddSvg(svg);
    }
  }
  const TXqvSvgImageList* SmallImages() const override { return &FSmall; }
  const TXqvSvgImageList* LargeImages() const override { return &FLarge; }

 private:
  TXqvSvgImageList FSmall, FLarge;
};

// Draws the box of the item at index 1 of aDoc into a recording canvas.
TRecordingCanvas DrawBox(TRVDocumentData& aDoc, const QRect& aRect, quint32 aState, bool aDeleted, bool aSmall) {
  TRVLayout layout(aDoc);
  TRecordingCanvas canvas;
  TRVPaintContext context(layout, canvas, aDoc, 1);
  auto* item = static_cast<TXqvRVItemFromLibPlaceholder*>(aDoc.GetItem(1));
  int icon;
  TRVColor border, back;
  bool small;
  item->GetPlaceholderAppearance(icon, border, back, small);
  item->DrawPlaceholderBox(context, aRect, icon, back, border, aState, aDeleted, aSmall);
  return canvas;
}

void AddBoxItem(TRVDocumentData& aDoc) {
  aDoc.AddNL(QStringLiteral("Text"), 0, 0);
  Append(aDoc, std::make_unique<THintedDocument>());
}

}  // namespace

// An item that shows the services it holds.
class TServicesProbe : public TXqvRVItemBase {
 public:
  TServicesProbe() : TXqvRVItemBase(0) {}
  const void* Graphics() const { return FSvcGraphics.get(); }
  const void* Strings() const { return FSvcStrings.get(); }
  const void* Utils() const { return FSvcUtils.get(); }
};

// Items made while a scope lives hold what an item resolving its own holds
// (null for a service not registered); the scope is of its thread only, and
// a later scope sees the registrations made since.
TEST(EditorItemsServices, ResolvedOnceWhileAScopeLives) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  if (!c.IsRegistered<IXqvCliServiceGraphics>()) RegisterServiceGraphics(c);
  const std::shared_ptr<IXqvCliServiceGraphics> graphics = c.Resolve<IXqvCliServiceGraphics>();
  c.Unregister<IXqvCliServiceGraphics>();
  const TServicesProbe alone;
  EXPECT_EQ(alone.Graphics(), nullptr);
  {
    const TXqvRVItemBase::TServicesOnce once;
    const TServicesProbe first, second;
    std::unique_ptr<TServicesProbe> elsewhere;
    std::thread([&] {
      // Registered meanwhile: an item of another thread resolves its own.
      c.RegisterInstance<IXqvCliServiceGraphics>(graphics);
      elsewhere = std::make_unique<TServicesProbe>();
    }).join();
    const TServicesProbe third;
    for (const TServicesProbe* item : {&first, &second, &third}) {
      EXPECT_EQ(item->Graphics(), nullptr);
      EXPECT_EQ(item->Strings(), alone.Strings());
      EXPECT_EQ(item->Utils(), alone.Utils());
    }
    EXPECT_EQ(elsewhere->Graphics(), graphics.get());
  }
  const TServicesProbe after;
  EXPECT_EQ(after.Graphics(), graphics.get());
  const TXqvRVItemBase::TServicesOnce again;
  const TServicesProbe inAnother;
  EXPECT_EQ(inAnother.Graphics(), graphics.get());
  EXPECT_EQ(inAnother.Utils(), alone.Utils());
}

TEST(EditorItemsDrawing, WavyUnderlinePoints) {
  struct TRow {
    QRect Rect;
    QList<QPoint> Points;
  };
  const TRow rows[] = {
      {QRect(10, 0, 0, 20), {}},
      {QRect(10, 0, 1, 20), {}},
      {QRect(10, 0, 2, 20), {{10, 18}, {12, 20}}},
      {QRect(10, 0, 5, 20), {{10, 18}, {12, 20}, {15, 18}}},
      {QRect(10, 0, 6, 20), {{10, 18}, {12, 20}, {14, 18}, {16, 20}}},
      {QRect(10, 4, 7, 10), {{10, 12}, {12, 14}, {14, 12}, {17, 14}}},
  };
  for (const TRow& row : rows) {
    EXPECT_EQ(TXqvRVItemBase::WavyUnderlinePoints(row.Rect), row.Points) << row.Rect.width();
    TRecordingCanvas canvas;
    TXqvRVItemBase::DrawWavyUnderline(canvas, row.Rect, 0xFF8000);
    if (row.Points.isEmpty()) {
      EXPECT_TRUE(canvas.Empty());
    } else {
      ASSERT_EQ(canvas.Polylines.size(), 1u);
      EXPECT_EQ(canvas.Polylines[0].Points.size(), row.Points.size());
      EXPECT_EQ(canvas.Polylines[0].Points.last(), QPointF(row.Points.last()));
      EXPECT_EQ(canvas.Polylines[0].Color, QColor(0x00, 0x80, 0xFF));  // 0xBBGGRR
    }
  }
}

TEST(EditorItemsDrawing, ScaleToDocumentPixelsRoundsLikeMulDiv) {
  struct TRow {
    int Value, Ppi, Expected;
  };
  for (const TRow& row : {TRow{1, 96, 1}, TRow{11, 144, 17}, TRow{25, 120, 31}, TRow{1, 72, 1}, TRow{-3, 144, -5},
                          TRow{320, 192, 640}, TRow{2147483647, 192, -1}, TRow{5, 0, 0}})
    EXPECT_EQ(TXqvRVItemBase::ScaleToDocumentPixels(row.Value, row.Ppi), row.Expected) << row.Value << " " << row.Ppi;
}

TEST(EditorItemsDrawing, ReportRenderingByViewOrByGenerator) {
  TRVDocumentData plain;
  plain.AddNL(QStringLiteral("a"), 0, 0);
  EXPECT_FALSE(TXqvRVItemBase::IsReportRendering(&plain));
  EXPECT_FALSE(TXqvRVItemBase::IsReportRendering(nullptr));
  TRVReportHelper helper;
  auto table = std::make_unique<TRVTableItemInfo>(1, 1);
  TRVTableCellData* cell = table->Cell(0, 0);
  helper.RichView().RVData().AddItem(QString(), std::move(table));
  EXPECT_TRUE(TXqvRVItemBase::IsReportRendering(&helper.RichView().RVData()));
  EXPECT_TRUE(TXqvRVItemBase::IsReportRendering(cell));  // a cell of a report document
  {
    TFakeReportGenerator report;
    TXqvCurrentGeneratorScope running(&report);
    EXPECT_TRUE(TXqvRVItemBase::IsReportRendering(&plain));
    EXPECT_TRUE(TXqvRVItemBase::IsReportRendering(nullptr));
  }
  TFakeHtmlGenerator html;
  TXqvCurrentGeneratorScope running(&html);
  EXPECT_FALSE(TXqvRVItemBase::IsReportRendering(&plain));
}

TEST(EditorItemsDrawing, PlaceholderBox) {
  auto& container = xqv::di::GlobalContainer();
  container.Clear();
  container.RegisterInstance<IXqvRVItemIconLists>(std::make_shared<TIconLists>());
  TRVDocumentData doc;
  AddBoxItem(doc);

  // Zero width or height: nothing.
  for (QRect empty : {QRect(0, 0, 0, 80), QRect(0, 0, 320, 0), QRect(0, 0, -5, 80)})
    EXPECT_TRUE(DrawBox(doc, empty, 0, false, false).Empty());

  // A large box: filled, outlined, crossed, the icon centred, the caption
  // bold at the top and the description regular at the bottom.
  TRecordingCanvas large = DrawBox(doc, QRect(10, 20, 320, 80), 0, false, false);
  ASSERT_EQ(large.Fills.size(), 1u);
  EXPECT_EQ(large.Fills[0].Rect, QRectF(10, 20, 320, 80));
  EXPECT_EQ(large.Fills[0].Color, QColor(0xE8, 0xED, 0xF3));  // 0xF3EDE8
  ASSERT_EQ(large.Rects.size(), 1u);
  EXPECT_EQ(large.Rects[0].Color, QColor(0x9B, 0xB3, 0xF1));  // 0xF1B39B
  ASSERT_EQ(large.Lines.size(), 2u);
  EXPECT_EQ(large.Lines[0].Points, QPolygonF({QPointF(10, 20), QPointF(329, 99)}));
  EXPECT_EQ(large.Lines[1].Points, QPolygonF({QPointF(329, 20), QPointF(10, 99)}));
  ASSERT_EQ(large.Images.size(), 1u);
  EXPECT_EQ(large.Images[0], QRectF(10 + (320 - 32) / 2, 20 + (80 - 32) / 2, 32, 32));
  ASSERT_EQ(large.Texts.size(), 2u);
  EXPECT_EQ(large.Texts[0].Text, QStringLiteral("Licence agreement"));
  EXPECT_TRUE(large.Texts[0].Font.bold());
  EXPECT_EQ(large.Texts[0].Font.pixelSize(), 11);
  EXPECT_EQ(large.Texts[0].Rect, QRectF(11, 21, 318, 24));
  EXPECT_EQ(large.Texts[1].Text, QStringLiteral("document.pdf"));
  EXPECT_FALSE(large.Texts[1].Font.bold());
  EXPECT_EQ(large.Texts[1].Rect, QRectF(11, 75, 318, 25));
  EXPECT_EQ(large.Texts[0].Color, RVColorToQColor(clWindowText));

  // Small, selected and deleted: highlight colours, the deleted border,
  // the icon at the left, no description; a caption that does not fit ends
  // with an ellipsis.
  TRecordingCanvas small = DrawBox(doc, QRect(0, 0, 60, 20), rvidsSelected, true, true);
  EXPECT_EQ(small.Fills[0].Color, RVColorToQColor(clHighlight));
  EXPECT_EQ(small.Rects[0].Color, QColor(0xF2, 0xB2, 0xB2));  // 0xB2B2F2
  ASSERT_EQ(small.Images.size(), 1u);
  EXPECT_EQ(small.Images[0], QRectF(1, 2, 16, 16));
  ASSERT_EQ(small.Texts.size(), 1u);
  EXPECT_TRUE(small.Texts[0].Text.endsWith(QChar(0x2026)));
  EXPECT_EQ(small.Texts[0].Color, RVColorToQColor(clHighlightText));
  TRecordingCanvas deleted = DrawBox(doc, QRect(0, 0, 200, 20), 0, true, true);
  EXPECT_EQ(deleted.Texts[0].Color, QColor(0xFF, 0, 0));

  // A document of a report view, or a running report generator: nothing.
  TRVReportHelper helper;
  AddBoxItem(helper.RichView().RVData());
  EXPECT_TRUE(DrawBox(helper.RichView().RVData(), QRect(0, 0, 320, 80), 0, false, false).Empty());
  {
    TFakeReportGenerator report;
    TXqvCurrentGeneratorScope running(&report);
    EXPECT_TRUE(DrawBox(doc, QRect(0, 0, 320, 80), 0, false, false).Empty());
  }
  // Without icon lists a document box takes the editor's own icon (32
  // pixels, centred); an index of no placeholder kind gets none.
  container.Clear();
  TRecordingCanvas noIcons = DrawBox(doc, QRect(0, 0, 320, 80), 0, false, false);
  ASSERT_EQ(noIcons.Images.size(), 1u);
  EXPECT_EQ(noIcons.Images[0], QRectF(144, 24, 32, 32));
  EXPECT_EQ(noIcons.Texts.size(), 2u);
  EXPECT_TRUE(XqvRVItemBuiltInPlaceholderIcon(7).isNull());
  EXPECT_EQ(XqvRVItemBuiltInPlaceholderIcon(29).size(), QSize(32, 32));
}
