// The mouse editing of the edit widget with real pointer input: a selected
// word dragged to another paragraph moves (with Ctrl held: is copied) as
// one undo step, dragged into another editor it leaves the first one, and a
// picture's corner grip resizes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

#include <memory>

#include "../../layout/LayoutFixtures.h"
#include "../EditWidgetTestSupport.h"
#include "Xqv.RichText.EditWidget.h"
#include "XqvWidgetTests.h"

namespace {

// Drives two editors side by side in one exposed window with pointer input from the xqvtest
// helpers, so presses and drops travel through the window system. Places are computed from the
// layout as caret or picture rectangles and mapped to screen points. The input takes effect
// through the event loop, so the tests poll for the resulting text, selection or resize count
// before they check the rest.
class MouseEditingXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* row = new QHBoxLayout(&Window);
    row->addWidget(&A);
    row->addWidget(&B);
    Window.resize(900, 400);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    Window.activateWindow();
    A.setFocus();
    rvwidgettest::Load(A, {QStringLiteral("first one two"), QStringLiteral("second")});
    rvwidgettest::Load(B, {QStringLiteral("target ")});
  }
  static QString Text(TRVEditWidget& w) {
    return w.RichViewEdit().RVData().GetPlainText(1, false).replace(QStringLiteral("\r\n"), QStringLiteral("|"));
  }
  // The screen point of a caret position of an editor's root document.
  static QPoint At(TRVEditWidget& w, int anItemNo, int anOffs) {
    const QRectF r = w.RichViewEdit().Layout().CaretRect(w.RichViewEdit().RVData(), anItemNo, anOffs);
    return w.viewport()->mapToGlobal(w.RichViewEdit().DocToClient(r.center()).toPoint());
  }
  // Selects "two" and drags it from its middle to aTo.
  void DragTwo(const QPoint& aTo, const QString& aHeldKey = QString()) {
    // Offsets start at 1 and stand before a character: "first one " has ten, so "two" runs from 11
    // to 14. Offset 12, where the press lands, is inside the selection, which makes the gesture a
    // drag and not a new selection.
    A.Editor().SetSelectionBounds(0, 11, 0, 14);
    A.viewport()->update();
    QTest::qWait(50);
    ASSERT_TRUE(xqvtest::XdoDragAsync(At(A, 0, 12), aTo, 12, aHeldKey));
  }
  // Declared before the editors, so it is destroyed after them: A and B leave their parent first,
  // and Window's destructor does not try to delete members as heap children.
  QWidget Window;
  TRVEditWidget A{&Window};
  TRVEditWidget B{&Window};
};

TEST_F(MouseEditingXvfb, ASelectedWordIsMovedOrCopiedToAnotherParagraph) {
  DragTwo(At(A, 1, 7));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(A) == QStringLiteral("first one |secondtwo"); }, 10000)) << Text(A).toStdString();
  EXPECT_EQ(A.Editor().GetSelText(), QStringLiteral("two"));
  ASSERT_TRUE(A.Undo());
  EXPECT_EQ(Text(A), QStringLiteral("first one two|second"));
  EXPECT_FALSE(A.Editor().CanUndo()) << "the move is one step";

  // At reads the layout, which must match the text again after the undo.
  A.RichViewEdit().Format();
  DragTwo(At(A, 1, 7), QStringLiteral("ctrl"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(A) == QStringLiteral("first one two|secondtwo"); }, 10000)) << Text(A).toStdString();
}

TEST_F(MouseEditingXvfb, ASelectedWordDraggedIntoAnotherEditorLeavesTheFirst) {
  DragTwo(At(B, 0, 8));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(B) == QStringLiteral("target two"); }, 10000)) << Text(B).toStdString();
  // Waited for separately, as B can hold the word before A has dropped it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Text(A) == QStringLiteral("first one |second"); }, 5000)) << Text(A).toStdString();
}

TEST_F(MouseEditingXvfb, APicturesCornerGripResizesIt) {
  auto g = std::make_unique<TRVGraphicItemInfo>();
  g->GraphicData = rvlayout::Png(80, 40, Qt::darkCyan);
  g->GraphicFormat = QStringLiteral("png");
  TRVGraphicItemInfo* picture = g.get();
  A.RichViewEdit().RVData().AddItem(QString(), std::move(g));
  A.Editor().ClearUndo();
  A.Format();
  int resized = 0;
  A.OnItemResize = [&](TRVEditWidget&, TCustomRVData&, int) { ++resized; };
  // The two loaded paragraphs are items 0 and 1, so the picture is item 2.
  const QRectF r = A.PictureRect(A.RichViewEdit().RVData(), 2);
  ASSERT_TRUE(xqvtest::XdoClick(A.viewport()->mapToGlobal(r.center().toPoint())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return A.SelectedPicture() == picture; }, 5000));
  const QPoint corner = A.viewport()->mapToGlobal(r.bottomRight().toPoint());
  ASSERT_TRUE(xqvtest::XdoDrag(corner, corner + QPoint(40, 20)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return resized == 1; }, 5000));
  // 80 x 40 pulled by (40, 20) grows by half to 120 x 60; the tolerance covers whole-pixel pointer
  // positions.
  EXPECT_NEAR(picture->ImageWidth, 120, 2);
  EXPECT_NEAR(picture->ImageHeight, 60, 1);
}

}  // namespace
