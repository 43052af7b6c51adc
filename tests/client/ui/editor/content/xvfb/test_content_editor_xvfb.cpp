// The content editor on a real X server (Xvfb) over a copy of the sample
// project: a snippet typed into with xdotool, the window against a golden,
// Escape asking whether to save the change, the right button's menu and the
// table grid following the pointer.
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include "../ContentEditorFixture.h"
#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.RichText.Items.h"
#include "Xqv.Cli.Ui.BarViews.h"
#include "XqvWidgetTests.h"
#include "u_Xqv_DevExColorPicker.h"

using namespace xqvtest;

namespace {

// XQV_TEST_DATA_DIR has to expand to a string literal, because it is joined with "/golden/" at
// compile time. The name "snippet-typed-in" thus gives the path golden/snippet-typed-in.png below
// that directory.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

class ContentEditorXvfb : public TContentEditorFixture {};

TEST_F(ContentEditorXvfb, TextTypedIntoASnippetIsSavedWhenEscapeIsAnsweredWithYes) {
  // xdotool talks to the X server, so under another platform plugin its keys and clicks would not
  // reach the window. The assertion stops the test before it waits for input that cannot arrive.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  // The zoom starts at its default whatever a run before stored.
  W->SetZoomLevel(100);
  W->move(0, 0);
  // A fixed size keeps the line breaks and the dimensions of the picture the same as in the
  // golden.
  W->resize(760, 420);
  // The answer is queued before Edit because the question comes up while Edit is still running.
  Dialogs->Then({.Result = mrYes});
  QByteArray stream = Document(QStringLiteral("A snippet"));
  QImage shot;
  // The callback acts on the shown window. A failed ASSERT in it leaves only the lambda, so the
  // checks below Edit still run, possibly on a null shot.
  const int result = Edit(stream, true, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    ASSERT_TRUE(XdoClickWidget(W->rvEditor()));
    // The click leaves the caret wherever it hit, so ctrl+End moves it behind "A snippet" before
    // the typing starts.
    ASSERT_TRUE(XdoKey(W, QStringLiteral("ctrl+End")));
    // No window is named here: the keys go to whatever has the keyboard focus, which is why the
    // click comes first. The leading blank separates the typed words from the existing text.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                 QStringLiteral(" typed in")}),
              0);
    // execute() blocks this thread until xdotool exits, so the typed keys are still waiting.
    // Running the event loop lets the editor take them in before the picture is made.
    QTest::qWait(300);
    // The caret blinks: a picture without it.
    W->rvEditor()->clearFocus();
    QTest::qWait(100);
    shot = GrabWindow(W);
    // The focus goes back to the editor so that Escape arrives in the state an author would be in
    // while typing.
    W->rvEditor()->setFocus();
    ASSERT_TRUE(XdoKey(W, QStringLiteral("Escape")));
    QTest::qWait(300);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(TextOf(stream), QStringLiteral("A snippet typed in"));
  // Exactly one question is expected. The ASSERT also keeps Last() from being read on an empty
  // list.
  ASSERT_EQ(Dialogs->Requests().size(), 1u);
  EXPECT_EQ(Dialogs->Last().Text, QStringLiteral("The content has been modified. Do you want to save it first ?"));
  EXPECT_TRUE(MatchesGolden(shot, Golden(QStringLiteral("snippet-typed-in"))));
}

TEST_F(ContentEditorXvfb, ASwatchChosenInTheTextColourDropDownColoursTheSelection) {
  W->move(0, 0);
  W->resize(760, 420);
  QByteArray stream = Document(QStringLiteral("Colour me"));
  // Starts as a colour other than the expected one, so a callback that ends early cannot pass for
  // a coloured selection.
  TColor applied = clNone;
  bool opened = false;
  Edit(stream, true, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    TCustomRichViewEdit& e = W->rvEditor()->RichViewEdit();
    // Covers the six letters of "Colour". The selection begins at the first item, so the style
    // read from item 0 at the end is that of the coloured part.
    e.SetLinearSelection(0, 6);
    auto* button = W->findChild<QToolButton*>(QStringLiteral("btnTextColor"));
    ASSERT_TRUE(button);
    TXqvGalleryGroupItem* red = W->TextColorPicker()->StandardColorsGroup()->Item(1);
    // The drop-down runs its own loop: its swatch is clicked from a timer
    // once it shows.
    QTimer poll;
    // The timer keeps firing inside the drop-down's own loop, where the code after the click
    // cannot run yet. It is a local of the callback, so it ends with it and its captured
    // references stay valid.
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // opened makes the click happen once, although the timer goes on ticking afterwards.
      if (!menu || opened) return;
      const QList<TXqvGalleryView*> grids = XqvFindViews<TXqvGalleryView>(menu);
      // An empty rectangle means the swatch has no place on screen yet, so this tick is skipped
      // and the next one tries again.
      if (grids.isEmpty() || grids.front()->ItemRect(red).isEmpty()) return;
      opened = true;
      const QPoint at = grids.front()->mapToGlobal(grids.front()->ItemRect(red).center());
      // Started detached so that the handler returns at once to the drop-down's loop, which has to
      // run to receive the click.
      QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"),
                                                         QStringLiteral("1")});
    });
    poll.start();
    // The arrow part of the split button.
    ASSERT_TRUE(XdoClick(button->mapToGlobal(QPoint(button->width() - 4, button->height() / 2))));
    // Waits for both halves: the swatch was clicked and the popup has closed again. After five
    // seconds it gives up, and the checks below the call report the failure.
    QTest::qWaitFor([&] { return opened && !QApplication::activePopupWidget(); }, 5000);
    QTest::qWait(100);
    // The item holds only an index into the style list; the colour is in the entry it points to.
    applied = e.Style().TextStyles[e.RVData().GetItemStyle(0)].Color;
  });
  EXPECT_TRUE(opened) << "the drop-down showed its swatches";
  // TColor keeps red in its lowest byte, so 0x0000FF is pure red.
  EXPECT_EQ(applied, TColor(0x0000FF));
  EXPECT_EQ(W->GetCurrentTextColor(), TColor(0x0000FF));
}

TEST_F(ContentEditorXvfb, TheRightButtonOpensTheMenuWithTheClipboardCommands) {
  W->move(0, 0);
  W->resize(760, 420);
  QByteArray stream = Document(QStringLiteral("Some text"));
  QStringList entries;
  bool shown = false;
  Edit(stream, true, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    // Without a menu service the pointer becomes null and the assertion fails, instead of the test
    // crashing on the call.
    QWidget* menu = W->PopupMenuService() ? W->PopupMenuService()->PopupMenu() : nullptr;
    ASSERT_TRUE(menu);
    // The point is taken inside the viewport, near the start of the text, and mapped to the screen
    // because xdotool moves in screen coordinates.
    const QPoint at = W->rvEditor()->viewport()->mapToGlobal(QPoint(20, 8));
    // With --sync, xdotool waits for the pointer to arrive before it presses button 3, so the
    // click cannot land at the old position.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                            QString::number(at.x()), QString::number(at.y()),
                                                            QStringLiteral("click"), QStringLiteral("3")}),
              0);
    shown = QTest::qWaitFor([&] { return menu->isVisible(); }, 3000);
    // Object names are compared instead of captions, so the wording of the menu does not matter
    // here.
    for (QAction* a : menu->actions()) entries << a->objectName();
    // The distance is the sum of both offsets: a menu 3 pixels right and 3 down passes, 4 right
    // and 3 down does not.
    if (shown) EXPECT_LE((menu->geometry().topLeft() - at).manhattanLength(), 6);
    menu->close();
  });
  EXPECT_TRUE(shown);
  for (const char* name : {"actnCut", "actnCopy", "actnCopyMarkdown", "actnPaste", "actnPasteAsText"})
    EXPECT_TRUE(entries.contains(QLatin1String(name))) << name;
}

TEST_F(ContentEditorXvfb, TheTableGridFollowsThePointerAndItsClickInsertsThatTable) {
  W->move(0, 0);
  W->resize(760, 420);
  QByteArray stream = Document(QStringLiteral("Table"));
  QList<int> highlighted;
  int rows = 0, columns = 0;
  Edit(stream, true, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    W->barRibbon()->setCurrentIndex(2);  // Insert
    QTest::qWait(100);
    TXqvGalleryItem* grid = W->barGalInsertTable();
    QWidget* button = nullptr;
    // The ribbon's widgets are searched for the one that shows this gallery item, since the item
    // itself is no widget to click on.
    for (TXqvItemViewBase* view : XqvFindViews<TXqvItemViewBase>(W))
      if (view->Item() == grid) button = view->Self();
    ASSERT_TRUE(button && button->isVisible());
    ASSERT_TRUE(XdoClickWidget(button));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->IsDroppedDown(); }, 3000));
    // The cells are looked up in the drop-down's window, which is why the test first waits for it
    // to open.
    const QList<TXqvGalleryView*> views = XqvFindViews<TXqvGalleryView>(grid->DropDownWindow());
    ASSERT_FALSE(views.isEmpty());
    TXqvGalleryView* cells = views.front();
    QTest::qWait(100);
    // Cells are numbered row by row, ten to a row: index 21 is 2 * 10 + 1, the third row's second
    // cell.
    const auto centre = [&](int anIndex) {
      return cells->mapToGlobal(cells->ItemRect(grid->AllItems()[anIndex]).center());
    };
    // The pointer passes over the grid to the third row's second cell.
    for (const int i : {0, 10, 11, 21})
      ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                                              QString::number(centre(i).x()),
                                                              QString::number(centre(i).y())}),
                0);
    QTest::qWait(100);
    // Read while the pointer rests on cell 21, before the click that inserts the table.
    highlighted = W->HighlightedTableCells();
    // Pressed where the pointer stands.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}), 0);
    QTest::qWait(200);
    TCustomRVData& doc = W->rvEditor()->RichViewEdit().RVData();
    // The cast gives null for items that are no tables. If none was inserted, rows and columns
    // stay 0 and the checks below fail.
    for (int i = 0; i < doc.ItemCount(); ++i)
      if (auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i))) {
        rows = table->RowCount();
        columns = table->ColCount();
      }
  });
  // The highlight is the whole rectangle from the first cell to the pointer: columns 0 and 1 in
  // each of rows 0, 1 and 2.
  EXPECT_EQ(highlighted, (QList<int>{0, 1, 10, 11, 20, 21}));
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 2);
}

}  // namespace
