// Editing with the mouse, offscreen: picture grips, table borders, the drop
// of a dragged selection, scrolling while a selection is held past the
// edge, and the caret's blinking.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <memory>

#include "../layout/LayoutFixtures.h"
#include "EditWidgetTestSupport.h"
#include "Xqv.RichText.EditWidget.h"
#include "Xqv.RichText.Style.h"

namespace {

class MouseEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rvwidgettest::Show(W, 520, 360));
  }
  TCustomRVData& Doc() { return W.RichViewEdit().RVData(); }
  QString Text() { return Doc().GetPlainText(1, false).replace(QStringLiteral("\r\n"), QStringLiteral("|")); }
  void Mouse(QEvent::Type aType, const QPointF& aPos, Qt::MouseButtons aButtons, Qt::KeyboardModifiers aMods = {}) {
    const Qt::MouseButton button = aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(aType, aPos, W.viewport()->mapToGlobal(aPos), button, aButtons, aMods);
    QApplication::sendEvent(W.viewport(), &e);
  }
  // Presses at aFrom, moves in steps to aTo and releases there.
  void Drag(const QPointF& aFrom, const QPointF& aTo) {
    Mouse(QEvent::MouseButtonPress, aFrom, Qt::LeftButton);
    for (int k = 1; k <= 4; ++k) Mouse(QEvent::MouseMove, aFrom + (aTo - aFrom) * k / 4.0, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, aTo, Qt::NoButton);
  }
  // A paragraph of text, a 100 x 50 picture and more text.
  TRVGraphicItemInfo* LoadPicture(bool isResizable = true) {
    rvwidgettest::Load(W, {QStringLiteral("Before the picture")});
    auto g = std::make_unique<TRVGraphicItemInfo>();
    g->GraphicData = rvlayout::Png(100, 50, Qt::darkCyan);
    g->GraphicFormat = QStringLiteral("png");
    g->Resizable = isResizable;
    TRVGraphicItemInfo* raw = g.get();
    Doc().AddItem(QString(), std::move(g));
    Doc().AddNL(QStringLiteral("after"), 0, 0);
    W.Editor().ClearUndo();
    W.Format();
    return raw;
  }
  TRVEditWidget W;
};

TEST_F(MouseEditing, APictureIsResizedByItsGripsAsOneStep) {
  TRVGraphicItemInfo* g = LoadPicture();
  int resized = 0;
  W.OnItemResize = [&](TRVEditWidget&, TCustomRVData&, int anItemNo) {
    ++resized;
    EXPECT_EQ(anItemNo, 1);
  };
  EXPECT_FALSE(W.SelectedPicture());
  const QRectF r = W.PictureRect(Doc(), 1);
  ASSERT_NEAR(r.width(), 100, 0.5);
  // A click on it selects it; its grips show.
  Mouse(QEvent::MouseButtonPress, r.center(), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, r.center(), Qt::NoButton);
  ASSERT_EQ(W.SelectedPicture(), g);
  EXPECT_EQ(W.GripAt(r.bottomRight().toPoint()), 2);
  EXPECT_EQ(W.GripAt(QPoint(int(r.right()), int(r.center().y()))), 5);
  EXPECT_EQ(W.GripAt(r.center().toPoint()), -1);

  // The corner: the proportions stay (the larger pull wins).
  Drag(r.bottomRight(), r.bottomRight() + QPointF(50, 10));
  EXPECT_EQ(g->ImageWidth, 150);
  EXPECT_EQ(g->ImageHeight, 75);
  EXPECT_EQ(resized, 1);
  EXPECT_NEAR(W.PictureRect(Doc(), 1).width(), 150, 0.5) << "laid out at its new size";
  ASSERT_EQ(W.SelectedPicture(), g) << "still selected";
  // An edge changes one side only.
  const QRectF r2 = W.PictureRect(Doc(), 1);
  Drag(QPointF(r2.right(), r2.center().y()), QPointF(r2.right() - 30, r2.center().y() + 20));
  EXPECT_EQ(g->ImageWidth, 120);
  EXPECT_EQ(g->ImageHeight, 75);
  EXPECT_EQ(resized, 2);
  // Each resize is one step.
  ASSERT_TRUE(W.Undo());
  EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(Doc().GetItem(1))->ImageWidth, 150);
  ASSERT_TRUE(W.Undo());
  EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(Doc().GetItem(1))->ImageWidth, 0);
  EXPECT_FALSE(W.Editor().CanUndo());

  // At twice the resolution the screen's pixels are halved for the document.
  LoadPicture();
  W.SetDocumentPixelsPerInch(192);
  const QRectF big = W.PictureRect(Doc(), 1);
  ASSERT_NEAR(big.width(), 200, 0.5);
  W.Editor().SetSelectionBounds(1, 0, 1, 1);
  Drag(big.bottomRight(), big.bottomRight() + QPointF(100, 0));
  EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(Doc().GetItem(1))->ImageWidth, 150);
  // Escape during the drag, or an undo, ends it without a change.
  for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Z)}) {
    W.Editor().SetSelectionBounds(1, 0, 1, 1);
    const QRectF now = W.PictureRect(Doc(), 1);
    Mouse(QEvent::MouseButtonPress, now.bottomRight(), Qt::LeftButton);
    Mouse(QEvent::MouseMove, now.bottomRight() + QPointF(30, 30), Qt::LeftButton);
    QTest::keyClick(&W, Qt::Key(key), key == Qt::Key_Z ? Qt::ControlModifier : Qt::NoModifier);
    Mouse(QEvent::MouseButtonRelease, now.bottomRight() + QPointF(30, 30), Qt::NoButton);
  }
  EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(Doc().GetItem(1))->ImageWidth, 0) << "only the undo changed it";
}

TEST_F(MouseEditing, PicturesThatMayNotBeResizedShowNoGrips) {
  LoadPicture(false);
  W.Editor().SetSelectionBounds(1, 0, 1, 1);
  EXPECT_FALSE(W.SelectedPicture());
  const QRectF r = W.PictureRect(Doc(), 1);
  EXPECT_EQ(W.GripAt(r.bottomRight().toPoint()), -1);
  Drag(r.bottomRight(), r.bottomRight() + QPointF(40, 40));
  EXPECT_EQ(static_cast<TRVGraphicItemInfo*>(Doc().GetItem(1))->ImageWidth, 0);
}

TEST_F(MouseEditing, TableBordersAreDraggedToNewColumnWidthsAndRowHeights) {
  rvwidgettest::Load(W, {QStringLiteral("Above")});
  auto t = std::make_unique<TRVTableItemInfo>(2, 3);
  t->BestWidth = 300;
  t->CellBorderWidth = 1;
  TRVTableItemInfo* table = t.get();
  Doc().AddItem(QString(), std::move(t));
  W.Editor().ClearUndo();
  W.Format();
  TRVTableBorderHit hit;
  const auto columns = [&] {
    // The column widths the layout gives the table now.
    std::vector<int> w;
    TRVTableBorderHit h;
    const QRectF tr = W.RichViewEdit().Layout().GetItemCoords(Doc(), 1);
    for (qreal x = tr.left(); x <= tr.right() + 1; x += 0.5)
      if (W.RichViewEdit().Layout().TableBorderAt(QPointF(x, tr.center().y()), 0.2, h) && h.Column) {
        for (qreal v : h.Sizes) w.push_back(int(std::lround(v)));
        break;
      }
    return w;
  };
  const std::vector<int> before = columns();
  ASSERT_EQ(before.size(), 3u);
  const QRectF tr = W.RichViewEdit().Layout().GetItemCoords(Doc(), 1);
  // The border between the first two columns, found by the layout.
  qreal x = tr.left();
  while (x < tr.right() && !(W.RichViewEdit().Layout().TableBorderAt(QPointF(x, tr.center().y()), 0.5, hit) &&
                             hit.Column && hit.Index == 0))
    x += 0.5;
  ASSERT_EQ(hit.Index, 0);
  const QPointF at = W.RichViewEdit().DocToClient(QPointF(hit.Position, tr.top() + 5));
  Drag(at, at + QPointF(40, 3));
  const std::vector<int> after = columns();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0] + 40);
  EXPECT_EQ(after[1], before[1] - 40);
  EXPECT_EQ(after[2], before[2]);
  // Stored as the two columns' widths, in every cell of each; the third
  // column and the table keep theirs.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) EXPECT_EQ(table->Cell(r, c)->BestWidth, after[size_t(c)]) << r << "," << c;
    EXPECT_EQ(table->Cell(r, 2)->BestWidth, 0);
  }
  EXPECT_EQ(table->BestWidth, 300);
  // One step takes it back.
  ASSERT_TRUE(W.Undo());
  EXPECT_EQ(columns(), before);
  table = static_cast<TRVTableItemInfo*>(Doc().GetItem(1));
  EXPECT_EQ(table->Cell(0, 0)->BestWidth, 0);

  // The right edge: the last column and the table grow alike.
  W.Format();
  hit = TRVTableBorderHit();
  const QRectF edge = W.RichViewEdit().Layout().GetItemCoords(Doc(), 1);
  for (qreal ex = edge.right() + 2; ex > edge.center().x(); ex -= 0.5)
    if (W.RichViewEdit().Layout().TableBorderAt(QPointF(ex, edge.top() + 5), 0.5, hit) && hit.Column) break;
  ASSERT_EQ(hit.Index, 2);
  const QPointF right = W.RichViewEdit().DocToClient(QPointF(hit.Position, edge.top() + 5));
  Drag(right, right + QPointF(30, 0));
  table = static_cast<TRVTableItemInfo*>(Doc().GetItem(1));
  EXPECT_EQ(table->Cell(0, 2)->BestWidth, before[2] + 30);
  EXPECT_EQ(table->BestWidth, 330);
  EXPECT_EQ(columns()[2], before[2] + 30);
  ASSERT_TRUE(W.Undo());

  // The border below the first row: that row gets a height of its own.
  W.Format();
  const QRectF tr2 = W.RichViewEdit().Layout().GetItemCoords(Doc(), 1);
  qreal y = tr2.top();
  hit = TRVTableBorderHit();
  while (y < tr2.bottom() &&
         !(W.RichViewEdit().Layout().TableBorderAt(QPointF(tr2.center().x() + 7, y), 0.5, hit) && !hit.Column))
    y += 0.5;
  ASSERT_FALSE(hit.Column);
  ASSERT_EQ(hit.Index, 0);
  const qreal rowBefore = hit.Sizes[0];
  const QPointF below = W.RichViewEdit().DocToClient(QPointF(tr2.center().x() + 7, hit.Position));
  Drag(below, below + QPointF(0, 25));
  table = static_cast<TRVTableItemInfo*>(Doc().GetItem(1));
  EXPECT_EQ(table->Row(0).Height, int(std::lround(rowBefore)) + 25);
  EXPECT_EQ(table->Row(1).Height, 0);
}

TEST_F(MouseEditing, ADroppedSelectionMovesOrIsCopiedAsOneStep) {
  rvwidgettest::Load(W, {QStringLiteral("one two"), QStringLiteral("three")});
  const auto endOf = [&](int anItemNo) {
    const QRectF c = W.RichViewEdit().Layout().CaretRect(Doc(), anItemNo, Doc().GetOffsAfterItem(anItemNo));
    return W.RichViewEdit().DocToClient(c.center()).toPoint();
  };
  // "two" moved to the end of "three".
  W.Editor().SetSelectionBounds(0, 5, 0, 8);
  std::unique_ptr<QMimeData> mime(W.CreateSelectionMimeData());
  ASSERT_TRUE(W.DropMimeData(mime.get(), endOf(1), true, true));
  EXPECT_EQ(Text(), QStringLiteral("one |threetwo"));
  EXPECT_EQ(W.Editor().GetSelText(), QStringLiteral("two")) << "the dropped text is selected";
  ASSERT_TRUE(W.Undo());
  EXPECT_EQ(Text(), QStringLiteral("one two|three"));
  EXPECT_FALSE(W.Editor().CanUndo());
  // Moved before where it was: the earlier place is found unchanged.
  W.Editor().SetSelectionBounds(1, 1, 1, 6);
  mime.reset(W.CreateSelectionMimeData());
  W.RichViewEdit().Format();
  const QRectF start = W.RichViewEdit().Layout().CaretRect(Doc(), 0, 1);
  ASSERT_TRUE(W.DropMimeData(mime.get(), W.RichViewEdit().DocToClient(start.center()).toPoint(), true, true));
  EXPECT_EQ(Text(), QStringLiteral("threeone two|"));
  ASSERT_TRUE(W.Undo());
  // A copy leaves the original.
  W.Editor().SetSelectionBounds(0, 1, 0, 4);
  mime.reset(W.CreateSelectionMimeData());
  ASSERT_TRUE(W.DropMimeData(mime.get(), endOf(1), true, false));
  EXPECT_EQ(Text(), QStringLiteral("one two|threeone"));
  ASSERT_TRUE(W.Undo());
  // Onto the selection itself: nothing happens.
  W.Editor().SetSelectionBounds(0, 1, 0, 8);
  mime.reset(W.CreateSelectionMimeData());
  const QRectF inside = W.RichViewEdit().Layout().CaretRect(Doc(), 0, 3);
  EXPECT_FALSE(W.DropMimeData(mime.get(), W.RichViewEdit().DocToClient(inside.center()).toPoint(), true, true));
  EXPECT_EQ(Text(), QStringLiteral("one two|three"));

  // Into another editor, as its own step there.
  TRVEditWidget other;
  ASSERT_TRUE(rvwidgettest::Show(other, 300, 200));
  rvwidgettest::Load(other, {QStringLiteral("target ")});
  W.Editor().SetSelectionBounds(0, 5, 0, 8);
  mime.reset(W.CreateSelectionMimeData());
  const QRectF c = other.RichViewEdit().Layout().CaretRect(other.RichViewEdit().RVData(), 0, 8);
  ASSERT_TRUE(other.DropMimeData(mime.get(), other.RichViewEdit().DocToClient(c.center()).toPoint(), false, false));
  EXPECT_EQ(other.RichViewEdit().RVData().GetPlainText(1, false), QStringLiteral("target two"));
  ASSERT_TRUE(other.Undo());
  EXPECT_FALSE(other.Editor().CanUndo());
}

TEST_F(MouseEditing, SelectingPastTheEdgeScrollsWhileThePointerRests) {
  QStringList lines;
  for (int i = 0; i < 120; ++i) lines << QStringLiteral("Line %1").arg(i);
  rvwidgettest::Load(W, lines);
  QScrollBar* v = W.verticalScrollBar();
  ASSERT_EQ(v->value(), 0);
  ASSERT_GT(v->maximum(), 0);
  const QPointF press(20, 10);
  Mouse(QEvent::MouseButtonPress, press, Qt::LeftButton);
  const int pressed = W.RichViewEdit().GetLinearCaretPos();
  const QPointF below(20, W.viewport()->height() + 30);
  Mouse(QEvent::MouseMove, below, Qt::LeftButton);
  // No further move: the timer scrolls on and the selection grows with it.
  const int first = v->value();
  EXPECT_TRUE(QTest::qWaitFor([&] { return v->value() > first + 20; }, 10000));
  int start = 0, length = 0;
  W.RichViewEdit().GetLinearSelection(start, length);
  EXPECT_EQ(start, pressed);
  EXPECT_GT(length, 40);
  Mouse(QEvent::MouseButtonRelease, below, Qt::NoButton);
  const int stopped = v->value();
  QTest::qWait(200);
  EXPECT_EQ(v->value(), stopped) << "it stops with the button";
}

TEST_F(MouseEditing, TheCaretBlinksAtTheDesktopsRateWhileFocused) {
  rvwidgettest::Load(W, {QStringLiteral("text")});
  QApplication::setCursorFlashTime(200);
  W.setFocus();
  QTest::keyClick(&W, Qt::Key_End);
  EXPECT_TRUE(W.CaretShown());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !W.CaretShown(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return W.CaretShown(); }, 5000));
  // A key shows it at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !W.CaretShown(); }, 5000));
  QTest::keyClick(&W, Qt::Key_Left);
  EXPECT_TRUE(W.CaretShown());
  // No blinking when the desktop asks for none.
  QApplication::setCursorFlashTime(0);
  QTest::keyClick(&W, Qt::Key_Right);
  QTest::qWait(300);
  EXPECT_TRUE(W.CaretShown());
}

}  // namespace
