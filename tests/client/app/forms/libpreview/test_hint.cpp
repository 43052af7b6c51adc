// The library item preview offscreen, on the program's container with a
// new project in the real server library (two screens, 96 and 144 dpi):
// where the window goes for a row, its title lines, the picture by kind and
// source (stored, linked, missing, ".ico"), the thumbnail cache with its
// scaling task, cancellation when another item follows, and the cache
// emptied when the project closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include "../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Forms.Hint.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Cli.Services.HintManager.h"
#include "Xqv.Di.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

namespace {

// Encodes in memory, so a test can store picture bytes as an item's content without touching the
// disk. The format is Qt's writer name, here "PNG" or "ICO".
QByteArray Encoded(const QImage& anImage, const char* aFormat) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  anImage.save(&buffer, aFormat);
  return buffer.data();
}
// The format has an alpha channel, although the colours passed in are opaque. A result without
// alpha therefore shows that a conversion took place.
QImage Filled(int aWidth, int aHeight, QColor aColor = Qt::darkGreen) {
  QImage image(aWidth, aHeight, QImage::Format_ARGB32);
  image.fill(aColor);
  return image;
}

// Lets the scaling task finish and its hand-over arrive.
void Settle() {
  // The wait comes first: a finished task only queues its result, and the result reaches the
  // window or the cache when events are processed. The second pass picks up events posted while
  // the first one ran.
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// Builds the whole client around a fresh project for each test. Tests drive the preview through
// Manager and read the outcome from Window, so both must refer to the same form instance.
class Hint : public ::testing::Test {
 protected:
  void SetUp() override {
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    // Set before the container is built, so that settings looked up during start-up come from the
    // temporary folder and not from the user's own configuration.
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container is global and outlives a test. What an earlier test registered has to go
    // before the program's services are built again.
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    Log = std::make_shared<TXqvFakeDebugLogging>();
    // Registered after the build, so the services resolved from here on write to the fake log,
    // which the failure test reads back.
    c.RegisterInstance<IXqvServiceDebugLogging>(Log);
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(true);
    Events = c.Resolve<IXqvCliServiceEvents>();
    XqvRegisterFuncObjects();
    // Must exist before a project is created and stay until it is closed; TearDown() keeps the
    // same order in reverse.
    Data = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
    Manager = c.Resolve<IXqvCliServiceHintManager>();
    // The cast reaches the labels, the timer, the cache and the counters that the form interface
    // does not offer.
    Window = std::dynamic_pointer_cast<TwinHint>(c.Resolve<IXqvCliFormHint>());
    ASSERT_TRUE(Window);
    // The main window, answered on the bus, with its left edge at 100.
    Main.setGeometry(100, 50, 900, 700);
    FMainAnswer = Events->OnUIControlNeeded().Add([this](TUIControlType t, TXqvUiObject& o) {
      if (t == uiMainForm) o.ObjectInstance = &Main;
    });
  }
  void TearDown() override {
    // The handler hands out the address of Main and captures this, so it leaves the bus before
    // anything else is taken down.
    Events->OnUIControlNeeded().Remove(FMainAnswer);
    // Running tasks finish and deliver while the window still exists; only then are the window and
    // the manager released, the project closed and the library connection dropped.
    Settle();
    Window.reset();
    Manager.reset();
    XqvProjects->CloseProject();
    Data.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // Creates an item whose content lies in the project itself (source 1) and returns its id. The
  // kind defaults to 1, a picture.
  QString Stored(const QByteArray& aBytes, const QString& anExtension, int aKind = 1) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, aKind);
    XqvLibraryItems->SetItemCaption(id, QStringLiteral("item"));
    QBuffer content;
    content.setData(aBytes);
    // The content is read through the device, so the buffer has to be open for reading before it
    // is passed on.
    content.open(QIODevice::ReadOnly);
    XqvLibraryItems->SetItemContent(id, &content);
    XqvLibraryItems->SetItemSource(id, 1);
    XqvLibraryItems->SetItemExtension(id, anExtension);
    return id;
  }
  // Stores only the path (source 2) and no content, so the preview depends on the file being there
  // at the moment it is shown.
  QString Linked(const QString& aFile) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, 1);
    XqvLibraryItems->SetItemSource(id, 2);
    XqvLibraryItems->SetItemUrlFile(id, aFile);
    return id;
  }
  // The preview of an item beside a row in the middle of a list.
  void Show(const QString& anId, int aKind, int aSource, const QString& aTitle = QStringLiteral("Title"),
            const QString& aSubtitle = QStringLiteral("Subtitle")) {
    // The list covers x 600 to 900 and y 100 to 700, and the row starts at y 400. That leaves room
    // on the left and keeps the window clear of the list's top and bottom, so no placement limit
    // applies.
    Manager->ShowLibrayItemPreview(anId, aKind, aSource, aTitle, aSubtitle, QRect(600, 100, 300, 600),
                                   QRect(600, 400, 300, 20));
  }
  const QImage& Shown() const { return Window->imgPreview->Picture(); }

  // Declared first and so destroyed last: the folders are still there when the members below,
  // which may use files in them, go away.
  xqvtest::TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  std::shared_ptr<TXqvFakeDebugLogging> Log;
  std::shared_ptr<IXqvCliServiceEvents> Events;
  std::unique_ptr<TmodDataConnection> Data;
  std::shared_ptr<IXqvCliServiceHintManager> Manager;
  std::shared_ptr<TwinHint> Window;
  QWidget Main;
  int FMainAnswer = 0;
};

}  // namespace

TEST_F(Hint, ThePlacementBesideTheRowInsideTheListAndRightOfTheRowNearTheMainWindowsLeftEdge) {
  struct TCase {
    const char* Name;
    QRect Bounds, Row, Expected;
  };
  // The window is 200 pixels square with a gap of 5. First case: x = 600 - 5 - 200 = 395, y = 400
  // - 100 = 300. Second: y would be 20 and is raised to the list's top, 100. Third: x would be
  // -55, left of the main window's edge at 100, so the window starts at the row's right end, 150 +
  // 300 = 450, without a gap. Fourth: 580 + 200 passes the list's bottom at 700, so y = 700 - 200
  // = 500.
  const TCase cases[] = {
      {"left of the row, centred on its top", {600, 100, 300, 600}, {600, 400, 300, 20}, {395, 300, 200, 200}},
      {"not above the list", {600, 100, 300, 600}, {600, 120, 300, 20}, {395, 100, 200, 200}},
      {"near the main window's left edge: right of the row", {150, 100, 300, 600}, {150, 400, 300, 20},
       {450, 300, 200, 200}},
      {"near the list's bottom: bottoms lined up", {600, 100, 300, 600}, {600, 680, 300, 20}, {395, 500, 200, 200}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Window->CalcHintWindowRect(c.Bounds, c.Row), c.Expected) << c.Name;
  // A row on the 144-dpi screen (right of the first): 300 pixels there.
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  // The size grows by 144 / 96 = 1.5 to 300 pixels while the gap stays 5: x = 1900 - 5 - 300 =
  // 1595 and y = 400 - 150 = 250.
  EXPECT_EQ(Window->CalcHintWindowRect(QRect(1900, 100, 300, 800), QRect(1900, 400, 300, 30)),
            QRect(1595, 250, 300, 300));
  // The same rectangle must come out when the request takes the full way through the manager, not
  // only from the calculation.
  Manager->ShowLibrayItemPreview(QStringLiteral("none"), 5, 1, QStringLiteral("T"), QString(), cases[3].Bounds,
                                 cases[3].Row);
  EXPECT_EQ(Window->geometry(), cases[3].Expected);
}

TEST_F(Hint, TitlesIconsAndTheWindowsManners) {
  Show(QStringLiteral("none"), 5, 1, QString(), QString());
  EXPECT_TRUE(Window->isVisible());
  // isHidden() tells whether the label itself was hidden, whatever the state of its window. An
  // empty text hides its label.
  EXPECT_TRUE(Window->lblTitle->isHidden());
  EXPECT_TRUE(Window->lblSubtitle->isHidden());
  Show(QStringLiteral("none"), 5, 1, QStringLiteral("Caption"), QStringLiteral("A variable"));
  EXPECT_FALSE(Window->lblTitle->isHidden());
  EXPECT_EQ(Window->lblTitle->text(), QStringLiteral("Caption"));
  EXPECT_EQ(Window->lblSubtitle->text(), QStringLiteral("A variable"));
  EXPECT_TRUE(Window->lblTitle->font().bold());
  // Never active, never focused, gone after 5 s.
  EXPECT_NE(QApplication::activeWindow(), Window.get());
  EXPECT_TRUE(Window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(Window->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(Window->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(Window->tmrAutoHide.isActive());
  EXPECT_EQ(Window->tmrAutoHide.interval(), 5000);
  // Hiding must stop the timer too; a timer left running could close a preview that was shown
  // later.
  Manager->Hide();
  EXPECT_FALSE(Window->isVisible());
  EXPECT_FALSE(Window->tmrAutoHide.isActive());

  // Pairs of kind and image index. Kind 0 lies outside 1 to 13 and gets the same index as kind 13.
  const std::pair<int, int> icons[] = {{1, 32},  {2, 33},  {3, 29},   {4, 248}, {5, 76},  {6, 256}, {7, 25},
                                       {8, 195}, {9, 196}, {10, 261}, {11, 264}, {12, 245}, {13, 22}, {0, 22}};
  for (const auto& [kind, index] : icons) EXPECT_EQ(TwinHint::GetLibraryItemKindImageIndex(kind), index) << kind;
  // Kinds without a picture of their own show their large icon.
  Show(QStringLiteral("none"), 7, 1);
  EXPECT_EQ(Window->CurrentTypeIconIndex(), 25);
  // The large icon is drawn into the preview as a picture, so the index is reported and Shown()
  // returns an image 128 pixels wide.
  EXPECT_EQ(Window->LargeIconShown(), 25);
  EXPECT_EQ(Shown().width(), 128);
}

TEST_F(Hint, PicturesByKindAndSource) {
  // A linked file, then the file removed from disk: the broken picture.
  const QString file = FDir.file(QStringLiteral("linked.png"));
  ASSERT_TRUE(Filled(40, 30).save(file));
  const QString linked = Linked(file);
  Show(linked, 1, 2);
  // -1 means that a real picture is shown and no large icon. There is no Settle() before this
  // check: a linked file has to be visible when the call returns.
  EXPECT_EQ(Window->LargeIconShown(), -1);
  EXPECT_EQ(Shown().size(), QSize(40, 30));
  ASSERT_TRUE(QFile::remove(file));
  // The same id is shown a second time, so this fails if the preview reuses the picture it read
  // before the file was removed.
  Show(linked, 1, 2);
  EXPECT_EQ(Window->LargeIconShown(), 9);
  // Bytes that are no picture, an unknown source, a bar code stored.
  const QString junk = Stored("not a picture at all, not even close to one.....", QStringLiteral("png"));
  Show(junk, 1, 1);
  EXPECT_EQ(Window->LargeIconShown(), 9);
  // Kind 9 with the unknown source 3 falls back to the icon of its kind, 196 in the table above.
  // It does not get the broken picture, whose image index happens to be 9 as well.
  Show(junk, 9, 3);
  EXPECT_EQ(Window->LargeIconShown(), 196);
  const QString barcode = Stored(Encoded(Filled(30, 30, Qt::black), "PNG"), QStringLiteral("png"), 10);
  Show(barcode, 10, 1);
  Settle();
  EXPECT_EQ(Window->LargeIconShown(), -1);
  EXPECT_EQ(Shown().pixelColor(5, 5), QColor(Qt::black));

  // An ".ico" goes through JPEG: its transparent part comes out white.
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  // An opaque blue square from 8 to 23 in both directions, surrounded by transparent pixels.
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) icon.setPixelColor(x, y, Qt::blue);
  const QString ico = Stored(Encoded(icon, "ICO"), QStringLiteral("ico"));
  Show(ico, 1, 1);
  Settle();
  ASSERT_FALSE(Shown().isNull());
  EXPECT_FALSE(Shown().hasAlphaChannel());
  // JPEG is lossy, so the colours are checked against limits and not for equality. Pixel (1, 1)
  // lies in the formerly transparent border, (16, 16) inside the square.
  EXPECT_GT(QColor(Shown().pixel(1, 1)).lightness(), 240);
  EXPECT_GT(QColor(Shown().pixel(16, 16)).blue(), 200);
}

TEST_F(Hint, TheCacheShowsANarrowPictureAtOnceAndAWideOneAfterOneTask) {
  const QString narrow = Stored(Encoded(Filled(50, 40), "PNG"), QStringLiteral("png"));
  const QString wide = Stored(Encoded(Filled(900, 300, Qt::red), "PNG"), QStringLiteral("png"));
  TXqvHintThumbnails& cache = Window->ThumbnailCache();
  // A first show decodes and runs one task, whatever the size.
  Show(narrow, 1, 1);
  // Reliable even if the worker is already done: its result waits in the event queue, and no
  // events are processed before Settle().
  EXPECT_TRUE(Window->IsLoading());
  Settle();
  EXPECT_FALSE(Window->IsLoading());
  EXPECT_EQ(Shown().size(), QSize(50, 40));
  // Later checks compare with this count, so they do not depend on how many tasks the first show
  // needed.
  const int tasks = cache.TasksStarted();
  Show(narrow, 1, 1);
  EXPECT_EQ(cache.TasksStarted(), tasks) << "cached and narrow: at once";
  EXPECT_EQ(Shown().size(), QSize(50, 40));

  // Wider than the preview, cached: one task, then at once.
  const int previewWidth = Window->imgPreview->width();
  ASSERT_GT(previewWidth, 0);
  // Puts the full-size picture straight into the cache, which leaves scaling as the only work for
  // the next show.
  cache.Add(wide, QImage::fromData(Encoded(Filled(900, 300, Qt::red), "PNG")));
  Show(wide, 1, 1);
  EXPECT_EQ(cache.TasksStarted(), tasks + 1);
  EXPECT_TRUE(Window->IsLoading());
  Settle();
  EXPECT_EQ(Shown().width(), previewWidth);
  // The aspect ratio of 3 to 1 is kept: a preview 180 pixels wide would give a height of 60.
  EXPECT_EQ(Shown().height(), qRound(300.0 * previewWidth / 900));
  EXPECT_EQ(cache.Find(wide).width(), previewWidth) << "the cache keeps the scaled picture";
  // The cached copy is now exactly as wide as the preview, so it no longer counts as too wide and
  // no further task starts.
  Show(wide, 1, 1);
  EXPECT_EQ(cache.TasksStarted(), tasks + 1);
  EXPECT_EQ(Shown().width(), previewWidth);

  // Closing the project empties the cache; invalidation removes the ids it
  // names, or everything for none.
  cache.Add(QStringLiteral("A"), Filled(5, 5));
  Events->OnLibraryItemCacheInvalidationNeeded().Invoke(QStringList{QStringLiteral("A")});
  EXPECT_FALSE(cache.Contains(QStringLiteral("A")));
  EXPECT_TRUE(cache.Contains(wide));
  Events->OnLibraryItemCacheDeletionNeeded().Invoke(QStringList());
  EXPECT_EQ(cache.Count(), 0);
  // Fills the cache again; otherwise the check after closing the project would pass on a cache
  // that was empty anyway.
  Show(wide, 1, 1);
  Settle();
  EXPECT_GT(cache.Count(), 0);
  XqvProjects->CloseProject();
  EXPECT_EQ(cache.Count(), 0);
}

TEST_F(Hint, AnItemFollowingQuicklyNeverShowsTheFirstTasksResult) {
  // A large picture gives the scaling task enough work to be still busy when the next item is
  // requested.
  const QString first = Stored(Encoded(Filled(3000, 2000, Qt::red), "PNG"), QStringLiteral("png"));
  for (int i = 0; i < 20; ++i) {
    // Without this a round could start from a picture cached by the one before; each round has to
    // decode and start its task anew.
    Window->ThumbnailCache().Clear();
    Show(first, 1, 1);
    // Follows without any event processing in between, so the first task's result cannot have been
    // delivered yet. From here on it must be dropped.
    Show(QStringLiteral("variable"), 5, 1);
    Settle();
    ASSERT_EQ(Window->LargeIconShown(), 76) << i;
    ASSERT_FALSE(Window->IsLoading());
    // The full-size picture entered the cache when it was decoded, and only an accepted result
    // replaces it by the scaled one. A width of 3000 therefore proves that the result was ignored.
    ASSERT_EQ(Window->ThumbnailCache().Find(first).width(), 3000) << "the cancelled result was not taken";
  }
}

TEST_F(Hint, ATaskRunningWhileTheCacheIsClearedTouchesNothing) {
  // Also run under ASan and TSan (see the notes of this work).
  const QImage big = Filled(1600, 1200, Qt::blue);
  // Counts hand-overs. Each of the four actions below, taken 50 times, must cancel the delivery,
  // so it has to stay 0.
  int done = 0;
  for (int i = 0; i < 200; ++i) {
    auto cache = std::make_unique<TXqvHintThumbnails>();
    cache->Add(QStringLiteral("x"), big.copy());
    // Start() reports whether a task was begun. Without this check a round that started nothing
    // would pass unnoticed.
    ASSERT_TRUE(cache->Start(QStringLiteral("x"), 100, [&done](const QString&, const QImage&) { ++done; }, {}));
    switch (i % 4) {
      case 0: cache->Clear(); break;
      case 1: cache->Remove({QStringLiteral("x")}); break;
      case 2: cache.reset(); break;
      default: cache->Add(QStringLiteral("x"), big.copy()); break;  // another picture under the id
    }
    // In the rounds that destroyed the cache, the task may end after its owner is gone; waiting
    // here keeps it from running on into the next round.
    Settle();
  }
  EXPECT_EQ(done, 0);
  // Left alone, a task hands its result over.
  TXqvHintThumbnails cache;
  cache.Add(QStringLiteral("x"), big);
  QImage result;
  cache.Start(QStringLiteral("x"), 100, [&result](const QString&, const QImage& aPicture) { result = aPicture; }, {});
  Settle();
  // 1600 x 1200 brought down to a width of 100 gives a height of 75.
  EXPECT_EQ(result.size(), QSize(100, 75));
  EXPECT_EQ(XqvScaleThumbnail(Filled(80, 60), 100).size(), QSize(80, 60));
  // The limit holds for the height as well: 60 x 300 shrinks by three to 20 x 100. The line before
  // shows that a picture within the limit is not enlarged.
  EXPECT_EQ(XqvScaleThumbnail(Filled(60, 300), 100).size(), QSize(20, 100));
}

TEST_F(Hint, AFailureOfTheWindowIsLoggedAndRaisedAgain) {
  // A form that fails only when it is given the item; the other calls do nothing, so the exception
  // has a single source.
  class TBroken : public IXqvCliFormHint {
   public:
    void SetLibraryItem(const QString&, int, int) override { throw Exception(QStringLiteral("broken")); }
    void SetLoading(bool) override {}
    void SetSubTitle(const QString&) override {}
    void SetThumbnail(const QImage&) override {}
    void SetTitle(const QString&) override {}
    void ShowHintWindow(const QRect&, const QRect&) override {}
  };
  auto broken = std::make_shared<TBroken>();
  TXqvCliServiceHintManager manager;
  manager.Inject(xqv::di::GlobalContainer());
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Registered after Inject(), so the test also relies on the manager looking the form up when it
  // is used, not when it is injected.
  c.RegisterInstance<IXqvCliFormHint>(broken);
  EXPECT_THROW(manager.ShowLibrayItemPreview(QStringLiteral("ID"), 1, 1, QStringLiteral("Top"),
                                             QStringLiteral("Bottom"), QRect(), QRect()),
               Exception);
  ASSERT_FALSE(Log->Lines.isEmpty());
  // Only the beginning is compared: the method name and its arguments have to be in the log entry,
  // and what follows is left open.
  EXPECT_TRUE(Log->Lines.last().startsWith(
      QStringLiteral("TXqvCliServiceHintManager.ShowLibrayItemPreview(\"ID\", 1, \"Top\", \"Bottom\", RECT, RECT")))
      << Log->Lines.last().toStdString();
  manager.Hide();  // the stand-in is no window: nothing
}
