// The image editor offscreen: which picture it opens, what it hands back,
// stamps made of layers and dropped again, the stamp list's delete rules,
// paste over the background, the closing questions, and damaged stamp files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImageReader>
#include <QListWidget>
#include <QMimeData>
#include <QTest>
#include <QUndoStack>

#include "ImageEditorFixture.h"
#include "Xqv.Cli.Ui.Ribbon.h"
#include "Xqv.Cli.Image.Layers.h"
#include "Xqv.Cli.Image.Shapes.h"

using namespace imageedittest;

namespace {

using TImageEditor = TImageEditorFixture;

// Reads the merged picture and not layer 0, so a layer lying over the sampled pixel would be what
// it returns. Tests that want the background alone go through Layer(0) instead.
QColor Background(TwinEditorImage& anEditor, QPoint anAt = {1, 1}) {
  return anEditor.imgMain->MergedImage().pixelColor(anAt);
}

// Makes the row both current and selected, so the editor finds the same stamp whichever of the two
// it asks the list for. aRow must exist, because the item is dereferenced without a check.
void SelectStamp(TwinEditorImage& anEditor, int aRow) {
  anEditor.lstStamps->setCurrentRow(aRow);
  anEditor.lstStamps->item(aRow)->setSelected(true);
}

// Returns the first row whose kind, kept under Qt::UserRole + 1, is aKind, or -1 when there is
// none. The -1 also serves as proof that a stamp has left the list.
int RowOf(TwinEditorImage& anEditor, TwinEditorImage::TStampKind aKind) {
  for (int i = 0; i < anEditor.lstStamps->count(); ++i)
    if (anEditor.lstStamps->item(i)->data(Qt::UserRole + 1).toInt() == aKind) return i;
  return -1;
}

// The file is red and the stream blue, so one pixel tells which of them was opened. Both rounds
// leave through Discard, which must return False and change neither the stream nor the file.
TEST_F(TImageEditor, OpensTheStreamBeforeTheFileAndRefusesNeither) {
  const QString file = Write(QStringLiteral("picture.png"), PictureBytes(Filled(20, 10, Qt::red)));
  struct TCase {
    const char* Name;
    QByteArray Stream;
    QString File;
    QColor Shown;
  } cases[] = {
      {"a stream with bytes wins over the file", PictureBytes(Filled(20, 10, Qt::blue)), file, Qt::blue},
      {"an empty stream opens the file", {}, file, Qt::red},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QBuffer source;
    source.setData(c.Stream);
    QColor shown;
    // The colour is taken while the window is open and compared after it has closed, so a failed
    // comparison can't cut the modal run short.
    const bool ok = Edit(c.File, &source, [&](TwinEditorImage& e) {
      shown = Background(e);
      e.actnDiscard->trigger();  // unmodified: closes at once
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(source.data(), c.Stream) << "the stream is untouched without OK";
    EXPECT_TRUE(Notes->GetPastNotifications().empty());
  }
  EXPECT_EQ(QImage(file).pixelColor(0, 0), QColor(Qt::red)) << "the file is untouched without OK";
  // EditFile is called directly here, without queued modal answers, because the exception has to
  // come before any modal run. If the call returns normally, the ADD_FAILURE after it fails the
  // test.
  QBuffer empty;
  try {
    Editor->EditFile(File(QStringLiteral("missing.png")), &empty);
    ADD_FAILURE() << "no source and no file must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Internal Error: no source or final file to load");
  }
  EXPECT_FALSE(Editor->isVisible());
}

// One white picture with a red square is saved under three extensions. The format is read back
// from the bytes and not from the file name, so a PNG written into a .jpg file would be caught.
TEST_F(TImageEditor, SaveAndExitWritesTheMergedPictureInTheExtensionsFormat) {
  struct TCase {
    const char* Extension;
    const char* Format;
  } cases[] = {{"png", "png"}, {"jpg", "jpeg"}, {"bmp", "bmp"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Extension);
    const QString file = File(QStringLiteral("edited.") + QLatin1String(c.Extension));
    // Without a leftover file, the bytes read back below can only come from this save.
    QFile::remove(file);
    QBuffer source;
    source.setData(PictureBytes(Filled(60, 40, Qt::white)));
    // The caller's buffer is opened for reading only, and still has to hold the new bytes
    // afterwards, with its position at 0 so that it can be read from the start.
    source.open(QIODevice::ReadOnly);
    const bool ok = Edit(file, &source, [&](TwinEditorImage& e) {
      AddShape(e, QRectF(20, 10, 20, 20), Qt::red);
      e.actnSaveAndExit->trigger();
    });
    ASSERT_TRUE(ok);
    const QByteArray written = Read(file);
    EXPECT_EQ(source.data(), written) << "the stream holds the same bytes as the file";
    EXPECT_EQ(source.pos(), 0);
    // A second buffer over the same bytes lets the reader move its own position and leaves that of
    // source alone.
    QBuffer check(&source.buffer());
    QImageReader reader(&check);
    EXPECT_EQ(reader.format(), QByteArray(c.Format));
    const QImage back = QImage::fromData(written);
    ASSERT_EQ(back.size(), QSize(60, 40));
    // The square covers x 20 to 40 and y 10 to 30, so (30, 20) is its centre and (5, 5) lies well
    // outside. The limits are loose because JPEG is lossy and does not give exact colours back.
    const QColor inside = back.pixelColor(30, 20), outside = back.pixelColor(5, 5);
    EXPECT_GT(inside.red(), 230);
    EXPECT_LT(inside.green(), 30);
    EXPECT_GT(outside.green(), 230) << "outside the layer the picture stays white";
  }
}

// Goes the whole way of a stamp: two layers are selected, written as a stamp file, read back,
// listed, and dropped at another place. Positions in the file count from the top left corner of
// the box around both layers.
TEST_F(TImageEditor, AStampOfTwoLayersKeepsTheirPlacesRelativeToTheDropPoint) {
  ASSERT_FALSE(QDir(UserStamps).exists());
  QBuffer source;
  source.setData(PictureBytes(Filled(200, 100, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    EXPECT_EQ(e.lstStamps->count(), kXqvShapeCount) << "no user stamps folder: the shapes only";
    TXqvImageLayerItem* a = AddShape(e, QRectF(30, 40, 20, 10), Qt::red, 3);
    TXqvImageLayerItem* b = AddShape(e, QRectF(60, 50, 10, 10), Qt::green, 5);
    e.imgMain->SetCurrentLayer(a);
    // The second argument adds b to the selection. Without it a would no longer be selected and
    // the stamp would hold one layer.
    e.imgMain->SetCurrentLayer(b, true);
    e.actnStampAddExecute();
    EXPECT_TRUE(Notes->GetPastNotifications().empty());
    const QStringList stamps = QDir(UserStamps).entryList({QStringLiteral("*.xqv-stamp")}, QDir::Files);
    ASSERT_EQ(stamps.size(), 1) << "adding a stamp makes the folder";
    EXPECT_EQ(QFileInfo(stamps[0]).completeBaseName().size(), 32);
    const TXqvLayerFile stamp = XqvLoadLayerFile(QDir(UserStamps).filePath(stamps[0]));
    // The boxes run from (30, 40) to (50, 50) and from (60, 50) to (70, 60). Together they span
    // (30, 40) to (70, 60), which is 40 by 20, and taking (30, 40) off both positions gives (0, 0)
    // and (30, 10).
    EXPECT_EQ(stamp.Size, QSize(40, 20));
    ASSERT_EQ(stamp.Layers.size(), 2);
    EXPECT_EQ(stamp.Layers[0].Pos, QPointF(0, 0));
    EXPECT_EQ(stamp.Layers[1].Pos, QPointF(30, 10));
    EXPECT_EQ(stamp.Layers[1].ShapeNo, 5);
    // The list was refilled: the new stamp comes first.
    ASSERT_EQ(e.lstStamps->count(), kXqvShapeCount + 1);
    EXPECT_EQ(e.lstStamps->item(0)->text(), stamps[0]);
    // Dropped near the right edge: both layers, shifted by the drop point,
    // the second one partly beyond the picture.
    SelectStamp(e, 0);
    e.DropStamp(QPointF(180, 5));
    const QList<TXqvImageLayerItem*> layers = e.imgMain->Layers();
    // Index 0 is the background, 1 and 2 are the layers the stamp was made from, and 3 and 4 are
    // the dropped copies. The second copy lands at 180 + 30 = 210 and 5 + 10 = 15; the drop does
    // not pull it back inside the width of 200.
    ASSERT_EQ(layers.size(), 5);
    EXPECT_EQ(layers[3]->Data().Pos, QPointF(180, 5));
    EXPECT_EQ(layers[3]->Data().FillColor, QColor(Qt::red));
    EXPECT_EQ(layers[4]->Data().Pos, QPointF(210, 15));
    EXPECT_EQ(layers[4]->Data().Size, QSizeF(10, 10));
    // A shape entry gives one 150 by 150 shape layer at the drop point.
    SelectStamp(e, 1 + 7);
    e.DropStamp(QPointF(5, 6));
    const TXqvImageLayerData shape = e.imgMain->Layers().last()->Data();
    EXPECT_EQ(shape.Kind, ilkShape);
    // The user stamp took row 0 and moved the shapes down by one, so shape 7 is found in row 8.
    EXPECT_EQ(shape.ShapeNo, 7);
    EXPECT_EQ(shape.Pos, QPointF(5, 6));
    EXPECT_EQ(shape.Size, QSizeF(150, 150));
    EXPECT_EQ(shape.FillColor, QColor(0x83, 0xBE, 0xEC));
    EXPECT_EQ(shape.BorderWidth, 0);
    // Marking the undo stack clean makes the picture count as unmodified, so Discard closes
    // without a question. No answer is queued here, and other tests that change the picture end
    // the same way.
    e.imgMain->UndoStack()->setClean();
    e.actnDiscard->trigger();
  });
}

TEST_F(TImageEditor, AddingAStampNeedsALayerOtherThanTheBackground) {
  QBuffer source;
  source.setData(PictureBytes(Filled(50, 50, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    EXPECT_FALSE(e.actnStampAdd->isEnabled());
    // The slot is called directly because triggering a disabled action does nothing. This way the
    // slot's own check is tested as well as the disabled state.
    e.actnStampAddExecute();
    e.actnDiscard->trigger();
  });
  ASSERT_EQ(Notes->GetPastNotifications().size(), 1u);
  EXPECT_EQ(Notes->GetPastNotifications()[0].Msg,
            "No layers are selected. Make sure that you select a layer first.");
  EXPECT_FALSE(QDir(UserStamps).exists());
}

// The cases run in order on one window and one stamp file. The case that really deletes the file
// must stay last, since the others expect the file to be there.
TEST_F(TImageEditor, OnlyUserStampsCanBeDeletedAndOnlyAfterYes) {
  // A user stamp and a system stamp. The system stamp is listed by hand
  // from the test's own folder: the program's folder is shared by tests
  // that run at the same time and count the list.
  TXqvLayerFile one;
  one.Size = QSize(10, 10);
  TXqvImageLayerData l;
  l.Kind = ilkShape;
  l.Size = QSizeF(10, 10);
  one.Layers << l;
  QDir().mkpath(UserStamps);
  const QString user = QDir(UserStamps).filePath(QStringLiteral("mine.xqv-stamp"));
  XqvSaveLayerFile(one, user);
  const QString system = File(QStringLiteral("system.xqv-stamp"));
  XqvSaveLayerFile(one, system);
  const QString refused = QStringLiteral("Shapes and system stamps can't be deleted. Select another stamp to delete.");
  const QString question = QStringLiteral("The selected stamp will be deleted. This action can't be undone. Continue ?");
  struct TCase {
    const char* Name;
    TwinEditorImage::TStampKind Kind;
    int Answer;
    QString Told;
    bool UserFileStays;
  } cases[] = {
      {"a shape is refused", TwinEditorImage::skShape, -1, refused, true},
      {"a system stamp is refused", TwinEditorImage::skSystemStamp, -1, refused, true},
      {"a user stamp stays after No", TwinEditorImage::skUserStamp, mrNo, question, true},
      {"a user stamp goes after Yes", TwinEditorImage::skUserStamp, mrYes, question, false},
  };
  QBuffer source;
  source.setData(PictureBytes(Filled(50, 50, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    auto* listed = new QListWidgetItem(QStringLiteral("system.xqv-stamp"));
    // These two roles are what a row of the list carries: the kind under + 1 and the file path
    // under + 2. A row added by hand needs both to pass for a stamp.
    listed->setData(Qt::UserRole + 1, TwinEditorImage::skSystemStamp);
    listed->setData(Qt::UserRole + 2, system);
    e.lstStamps->addItem(listed);
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      Notes->Clear();
      // An Answer of -1 queues nothing, because a refusal is a plain message. The queue would
      // otherwise carry an unused answer into the next case.
      if (c.Answer >= 0) Notes->MessageAnswers.push_back(c.Answer);
      // The row is looked up anew in each case, as a row number does not survive a refill of the
      // list.
      const int row = RowOf(e, c.Kind);
      ASSERT_GE(row, 0);
      SelectStamp(e, row);
      e.actnStampDeleteExecute();
      ASSERT_EQ(Notes->GetPastNotifications().size(), 1u);
      EXPECT_EQ(Notes->GetPastNotifications()[0].Msg, c.Told);
      EXPECT_EQ(QFileInfo::exists(user), c.UserFileStays);
      EXPECT_EQ(RowOf(e, TwinEditorImage::skUserStamp) >= 0, c.UserFileStays) << "the list follows the folder";
    }
    EXPECT_TRUE(QFileInfo::exists(system));
    e.actnDiscard->trigger();
  });
}

// Goes through Cancel, No and Yes on one window, so each step starts from what the one before
// left. The layer added by No is still there when Yes replaces the picture, and it is counted
// again at the end.
TEST_F(TImageEditor, PastingOverTheBackgroundAsksAndNoAddsALayer) {
  QBuffer source;
  source.setData(PictureBytes(Filled(50, 40, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    QApplication::clipboard()->setImage(Filled(10, 8, Qt::blue));
    ASSERT_EQ(e.imgMain->CurrentLayerIndex(), 0);
    struct TCase {
      const char* Name;
      int Answer;
      int Layers;
      QColor Background;
    } cases[] = {
        {"Cancel does nothing", mrCancel, 1, Qt::white},
        {"No adds a layer and keeps the background", mrNo, 2, Qt::white},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      Notes->Clear();
      // The question is asked while no layer other than the background is current. The deselection
      // puts each case back into that state, whatever the paste before it made current.
      e.imgMain->DeselectAll();
      Notes->MessageAnswers.push_back(c.Answer);
      e.actnPasteExecute();
      ASSERT_EQ(Notes->GetPastNotifications().size(), 1u);
      EXPECT_EQ(Notes->GetPastNotifications()[0].Msg,
                "Replace the background image? Select No to paste the image as a new layer instead.");
      EXPECT_EQ(e.imgMain->LayerCount(), c.Layers);
      EXPECT_EQ(e.imgMain->Layer(0)->Data().Image.pixelColor(20, 20), c.Background);
      EXPECT_EQ(e.imgMain->ImageSize(), QSize(50, 40));
    }
    // The pasted layer keeps the clipboard picture's own size and is not stretched to the 50 by 40
    // background.
    EXPECT_EQ(e.imgMain->Layers().last()->Data().Image.size(), QSize(10, 8));
    // Yes replaces the whole picture in one undo step.
    Notes->Clear();
    e.imgMain->DeselectAll();
    Notes->MessageAnswers.push_back(mrYes);
    e.actnPasteExecute();
    EXPECT_EQ(e.imgMain->ImageSize(), QSize(10, 8));
    EXPECT_EQ(Background(e), QColor(Qt::blue));
    // A single undo has to bring back both the size and the pixels, so the replacement may not be
    // split into several steps.
    e.imgMain->UndoStack()->undo();
    EXPECT_EQ(e.imgMain->ImageSize(), QSize(50, 40));
    EXPECT_EQ(e.imgMain->Layer(0)->Data().Image.pixelColor(1, 1), QColor(Qt::white));
    // With a layer current the paste goes on as a layer without a question.
    Notes->Clear();
    e.imgMain->SetCurrentLayer(e.imgMain->Layers().last());
    e.actnPasteExecute();
    EXPECT_TRUE(Notes->GetPastNotifications().empty());
    // Three layers are the background, the one added by No, which came back with the undo, and the
    // one just pasted.
    EXPECT_EQ(e.imgMain->LayerCount(), 3);
    e.imgMain->UndoStack()->setClean();
    e.actnDiscard->trigger();
  });
}

TEST_F(TImageEditor, TheCloseButtonAsksOnlyWhenTheImageIsModified) {
  struct TCase {
    const char* Name;
    bool Modify;
    std::deque<int> Answers;
    size_t Questions;
    bool Result;
  } cases[] = {
      {"unmodified: no question, False", false, {}, 0, false},
      {"modified, No: False", true, {mrNo}, 1, false},
      {"modified, Cancel keeps it open, then Yes saves", true, {mrCancel, mrYes}, 2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The file is written again for each case, because the case that saves turns it black. The
    // buffer stays empty, so the editor opens the file.
    const QString file = Write(QStringLiteral("close.png"), PictureBytes(Filled(30, 30, Qt::white)));
    QBuffer source;
    Notes->Clear();
    Notes->MessageAnswers = c.Answers;
    const bool ok = Edit(file, &source, [&](TwinEditorImage& e) {
      if (c.Modify) AddShape(e, QRectF(0, 0, 30, 30), Qt::black);
      // Closes the window once for each answer, and at least once when there are none. With Cancel
      // and Yes, the first close leaves the window open and the second one saves and ends the run.
      for (size_t i = 0; i < c.Answers.size() || i == 0; ++i)
        if (e.isVisible()) e.close();
    });
    EXPECT_EQ(ok, c.Result);
    EXPECT_EQ(Notes->GetPastNotifications().size(), c.Questions);
    EXPECT_FALSE(Editor->isVisible());
    // The black shape covers the whole 30 by 30 picture, so the middle pixel is black if the
    // picture was saved and white if it was not.
    EXPECT_EQ(QImage(file).pixelColor(15, 15), c.Result ? QColor(Qt::black) : QColor(Qt::white));
  }
  // Discard and close asks when modified; No keeps the window open.
  Notes->Clear();
  Notes->MessageAnswers = {mrNo, mrYes};
  QBuffer source;
  source.setData(PictureBytes(Filled(30, 30, Qt::white)));
  bool stayed = false;
  // No means the opposite here: on the close button it closes without saving, on Discard it keeps
  // the window open. The second trigger gets Yes and closes, still with the result False.
  EXPECT_FALSE(Edit(File(QStringLiteral("d.png")), &source, [&](TwinEditorImage& e) {
    AddShape(e, QRectF(0, 0, 5, 5), Qt::black);
    e.actnDiscard->trigger();
    stayed = e.isVisible();
    e.actnDiscard->trigger();
  }));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(Notes->GetPastNotifications().size(), 2u);
}

TEST_F(TImageEditor, UndoKeepsTheLastThirtyStepsAndRedoesThem) {
  QBuffer source;
  source.setData(PictureBytes(Filled(50, 50, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    for (int i = 0; i < 35; ++i) AddShape(e, QRectF(i, i, 5, 5), Qt::black);
    ASSERT_EQ(e.imgMain->LayerCount(), 36);
    // Thirty of the forty triggers undo something, which leaves 36 - 30 = 6 layers: the background
    // and the first five shapes. The other ten meet a disabled action and do nothing.
    for (int i = 0; i < 40; ++i) e.actnUndo->trigger();
    EXPECT_EQ(e.imgMain->LayerCount(), 6) << "the first five steps are no longer kept";
    EXPECT_FALSE(e.actnUndo->isEnabled());
    e.actnRedo->trigger();
    EXPECT_EQ(e.imgMain->LayerCount(), 7);
    // The first redo brings back the oldest step still kept, the shape made with i = 5, and not
    // the newest one.
    EXPECT_EQ(e.imgMain->Layers().last()->Data().Pos, QPointF(5, 5));
    e.imgMain->UndoStack()->setClean();
    e.actnDiscard->trigger();
  });
}

TEST_F(TImageEditor, TheMouseMovesResizesAndEditsPointsOneUndoStepEach) {
  QBuffer source;
  source.setData(PictureBytes(Filled(300, 300, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    TXqvLayeredImageView* v = e.imgMain;
    QWidget* port = v->viewport();
    // Takes picture coordinates and maps them to the viewport, so the cases don't depend on
    // scrolling or zoom. The move to the halfway point makes it a drag with steps in between and
    // not one jump.
    const auto drag = [&](QPointF aFrom, QPointF aTo) {
      QTest::mousePress(port, Qt::LeftButton, {}, v->mapFromScene(aFrom));
      QTest::mouseMove(port, v->mapFromScene((aFrom + aTo) / 2));
      QTest::mouseMove(port, v->mapFromScene(aTo));
      QTest::mouseRelease(port, Qt::LeftButton, {}, v->mapFromScene(aTo));
    };
    TXqvImageLayerItem* box = AddShape(e, QRectF(20, 20, 40, 20), Qt::red);
    v->SetCurrentLayer(box);
    const int steps = v->UndoStack()->count();
    struct TCase {
      const char* Name;
      QPointF From, To;
      QRectF Box;
    } cases[] = {
        {"a corner keeps the aspect ratio", {60, 40}, {80, 80}, {20, 20, 120, 60}},
        {"an edge changes one side", {140, 50}, {150, 70}, {20, 20, 130, 60}},
        {"inside the layer moves it", {50, 50}, {60, 55}, {30, 25, 130, 60}},
    };
    // Each drag starts from the box the one before left. The corner goes to (80, 80): the height
    // becomes 60 and the 2 to 1 ratio makes the width 120. The right edge then moves 10 to a width
    // of 130, and its 20 downwards are ignored. The last drag shifts the box by (10, 5).
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      drag(c.From, c.To);
      EXPECT_EQ(box->Box(), c.Box);
    }
    EXPECT_EQ(v->UndoStack()->count(), steps + 3) << "each drag is one step";
    QTest::mouseClick(port, Qt::LeftButton, {}, v->mapFromScene(QPointF(80, 50)));
    EXPECT_EQ(v->UndoStack()->count(), steps + 3) << "a click that moves nothing is no step";
    e.actnUndo->trigger();
    // The undo takes back only the move, so the size from the edge drag stays. The layer is asked
    // for again by index, so the check does not rely on the old pointer after an undo.
    EXPECT_EQ(v->Layer(1)->Box(), QRectF(20, 20, 130, 60));
    // Point editing moves one point of a polyline; the box follows.
    TXqvImageLayerItem* poly = nullptr;
    v->Change(QStringLiteral("Add"), [&] {
      TXqvImageLayerData d;
      d.Kind = ilkPolyline;
      d.Pos = QPointF(100, 150);
      d.Points = QPolygonF({QPointF(0, 0), QPointF(40, 0), QPointF(20, 30)});
      XqvFitLayerToPoints(d);
      poly = v->AddLayer(d);
    });
    EXPECT_FALSE(e.ctxPolylines->IsVisible());
    v->SetCurrentLayer(poly);
    EXPECT_TRUE(e.ctxPolylines->IsVisible()) << "a polyline current shows the Polylines context";
    e.actnPolylineClosed->trigger();
    EXPECT_TRUE(poly->Data().Closed);
    EXPECT_TRUE(e.actnEditPoints->isEnabled());
    e.actnEditPoints->trigger();
    ASSERT_TRUE(v->PointEditing());
    drag({120, 180}, {130, 200});
    const TXqvImageLayerData d = poly->Data();
    // Compares the points in picture coordinates, as fitting the box may divide them differently
    // between Pos and Points. The third point went from (120, 180) to (130, 200), so the height
    // grows from 30 to 50 and the width stays 40.
    EXPECT_EQ(QPolygonF(d.Points).translated(d.Pos), QPolygonF({QPointF(100, 150), QPointF(140, 150), QPointF(130, 200)}));
    EXPECT_EQ(d.Size, QSizeF(40, 50));
    v->SetCurrentLayer(v->Layer(1));
    EXPECT_FALSE(v->PointEditing()) << "choosing a shape ends point editing";
    EXPECT_FALSE(e.ctxPolylines->IsVisible());
    v->UndoStack()->setClean();
    e.actnDiscard->trigger();
  });
}

// Pixels that differ by more than a rounding step.
int Differences(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      // Adds up the differences of the three colour channels: 4 in each makes 12 and still passes,
      // 13 counts as a difference. Alpha is not compared.
      if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 12) ++n;
    }
  return n;
}

TEST_F(TImageEditor, MergingConvertingAndPastingCopiedLayersKeepThePicture) {
  QBuffer source;
  source.setData(PictureBytes(Filled(80, 60, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    TXqvLayeredImageView* v = e.imgMain;
    struct TCase {
      const char* Name;
      std::function<void()> Run;
      int Layers;  // afterwards, the background included
      // Pixels allowed to differ: a turned layer made a picture is
      // resampled at its edges.
      int Edges;
    } cases[] = {
        {"Merge Layers makes one picture layer of the selected ones",
         [&] {
           v->SetCurrentLayer(v->Layer(1));
           v->SetCurrentLayer(v->Layer(2), true);
           e.actnMerge->trigger();
         },
         2, 0},
        {"Convert to Image Layer",
         [&] {
           v->SetCurrentLayer(v->Layer(2));
           e.actnConvertToImage->trigger();
           EXPECT_EQ(v->Layer(2)->Data().Kind, ilkImage);
           EXPECT_EQ(v->Layer(2)->Data().Rotation, 30);
         },
         3, 60},
        {"Merge All Layers leaves the background only", [&] { e.actnMergeAll->trigger(); }, 1, 0},
    };
    // Builds the same three layers for each case: the white background, a red square and a turned
    // blue shape. The background is set again too, because Merge All Layers draws the others into
    // it.
    const auto reset = [&] {
      while (v->LayerCount() > 1) v->Change(QStringLiteral("Clear"), [&] { v->RemoveLayer(v->Layers().last()); });
      v->SetBackground(Filled(80, 60, Qt::white));
      AddShape(e, QRectF(10, 10, 10, 10), Qt::red);
      TXqvImageLayerItem* turned = AddShape(e, QRectF(30, 20, 20, 10), Qt::blue, 3);
      v->Change(QStringLiteral("Turn"), [&] { turned->setRotation(30); });
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Name);
      reset();
      // Taken after the reset and before the command, so that any difference comes from the
      // command alone.
      const QImage before = v->MergedImage();
      c.Run();
      EXPECT_EQ(v->LayerCount(), c.Layers);
      EXPECT_LE(Differences(before, v->MergedImage()), c.Edges);
    }
    // Copied layers pasted over a layer come back as they were, on top.
    reset();
    v->SetCurrentLayer(v->Layer(1));
    v->SetCurrentLayer(v->Layer(2), true);
    e.actnCopy->trigger();
    e.actnPaste->trigger();
    ASSERT_EQ(v->LayerCount(), 5);
    // The copies lie above the originals in the same order, so layers 1 and 2 are matched by 3 and
    // 4.
    for (int i : {1, 2}) {
      const TXqvImageLayerData a = v->Layer(i)->Data(), b = v->Layer(i + 2)->Data();
      EXPECT_EQ(b.Pos, a.Pos);
      EXPECT_EQ(b.Size, a.Size);
      EXPECT_EQ(b.Rotation, a.Rotation);
      EXPECT_EQ(b.ShapeNo, a.ShapeNo);
      EXPECT_EQ(b.FillColor, a.FillColor);
    }
    EXPECT_TRUE(Notes->GetPastNotifications().empty()) << "no question while a layer is current";
    v->UndoStack()->setClean();
    e.actnDiscard->trigger();
  });
}

TEST(LayerFile, ADamagedFileIsRefusedWithAClearError) {
  TXqvLayerFile sound;
  sound.Size = QSize(20, 20);
  TXqvImageLayerData picture;
  picture.Kind = ilkImage;
  picture.Image = Filled(4, 4, Qt::red);
  picture.Size = QSizeF(4, 4);
  TXqvImageLayerData line;
  line.Kind = ilkPolyline;
  line.Points = QPolygonF({QPointF(0, 0), QPointF(5, 5), QPointF(0, 5)});
  sound.Layers << picture << line;
  const QByteArray bytes = XqvLayerFileBytes(sound);
  // The sound file has to load first. Otherwise the refusals below could come from a fault in the
  // base bytes and not from the damage done to them.
  const TXqvLayerFile back = XqvLayerFileFromBytes(bytes);
  ASSERT_EQ(back.Layers.size(), 2);
  EXPECT_EQ(back.Layers[0].Image.pixelColor(1, 1), QColor(Qt::red));
  EXPECT_EQ(back.Layers[1].Points, line.Points);

  // Overwrites bytes in place and keeps the length, so a patched copy differs from the sound one
  // in a single field.
  const auto patched = [&](qsizetype anAt, QByteArray aWith) {
    QByteArray b = bytes;
    b.replace(anAt, aWith.size(), aWith);
    return b;
  };
  const QByteArray hugeCount("\xff\xff\xff\x7f", 4);
  // The patches go by fixed offsets: the version at 8, the layer count at 20 and the first layer's
  // length at 24. A change to the file's header has to be followed here, or a case would damage a
  // different field from the one it names.
  struct TCase {
    const char* Name;
    QByteArray Bytes;
  } cases[] = {
      {"empty", {}},
      {"not a layer file", QByteArray("PNG junk and more junk")},
      {"cut short", bytes.left(bytes.size() / 2)},
      {"a later version", patched(8, QByteArray("\x09\x00", 2))},
      {"a layer count beyond the file", patched(20, hugeCount)},
      {"a layer length beyond the file", patched(24, hugeCount)},
      {"bytes after the last layer", bytes + QByteArray("x")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_THROW(XqvLayerFileFromBytes(c.Bytes), EXqvLayerFile);
  }
}

TEST_F(TImageEditor, DroppingADamagedStampShowsTheStampErrorAndAddsNothing) {
  QDir().mkpath(UserStamps);
  const QString damaged = QDir(UserStamps).filePath(QStringLiteral("bad.xqv-stamp"));
  QFile f(damaged);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The length 12 has to be given, because the literal contains zero bytes and would otherwise end
  // at the first of them.
  f.write(QByteArray("XQVLAYER\x01\x00\x00\x00", 12) + QByteArray(40, '\xff'));
  // Closing writes out what QFile still holds in its buffer, so the editor finds the complete
  // file.
  f.close();
  QBuffer source;
  source.setData(PictureBytes(Filled(50, 50, Qt::white)));
  Edit(File(QStringLiteral("p.png")), &source, [&](TwinEditorImage& e) {
    ASSERT_EQ(e.lstStamps->item(0)->text(), "bad.xqv-stamp") << "a damaged stamp is listed (so it can be deleted)";
    SelectStamp(e, 0);
    e.DropStamp(QPointF(10, 10));
    EXPECT_EQ(e.imgMain->LayerCount(), 1);
    // The failed drop must leave no undo step behind. That is also why Discard can close below
    // without marking the stack clean.
    EXPECT_FALSE(e.imgMain->IsModified());
    // A stamp file gone since the list was filled: the same message.
    QFile::remove(damaged);
    e.DropStamp(QPointF(10, 10));
    e.actnDiscard->trigger();
  });
  // One message for each of the two drops, the damaged file and the removed one. Filling the list
  // with the damaged stamp in it gives none.
  ASSERT_EQ(Notes->GetPastNotifications().size(), 2u);
  for (const auto& n : Notes->GetPastNotifications())
    EXPECT_EQ(n.Msg, "Couldn't create stamp: the stamp file couldn't be loaded.");
}

TEST(ShapeSet, HasOneHundredTwentyFourNamedShapesThatFillTheirBox) {
  QSet<QString> names;
  for (int i = 0; i < kXqvShapeCount; ++i) {
    SCOPED_TRACE(i);
    const QString name = XqvShapeName(i);
    EXPECT_FALSE(name.isEmpty());
    names << name;
    const QRectF bounds = XqvShapePath(i, QRectF(10, 20, 100, 50)).boundingRect();
    // The box has an area of 100 * 50 = 5000, so a shape must span more than a fifth of it. This
    // catches an empty path or one shrunk to a line.
    EXPECT_GT(bounds.width() * bounds.height(), 1000) << qPrintable(name);
    // The allowed area is the box widened by 5 on each side, which leaves room for shapes that
    // reach slightly over their edge.
    EXPECT_TRUE(QRectF(5, 15, 110, 60).contains(bounds)) << qPrintable(name);
  }
  EXPECT_EQ(names.size(), kXqvShapeCount) << "names are unique";
  // Numbers just outside the range, one past the end and -1, give an empty name and an empty path
  // instead of an error.
  EXPECT_TRUE(XqvShapeName(kXqvShapeCount).isEmpty());
  EXPECT_TRUE(XqvShapePath(-1, QRectF(0, 0, 10, 10)).isEmpty());
}

}  // namespace
