// The library item preview on a real X server (Xvfb): a list of library
// items whose hover asks the hint manager, as the library panel does. The
// pointer, moved by xdotool, rests on a picture row: the preview appears
// beside the row, the list keeps the focus, the window looks as its golden
// says (a subtitle too long for it ends in an ellipsis), and moving the pointer into the preview hides it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include "../../../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Forms.Hint.h"
#include "Xqv.Cli.Init.h"
#include "Xqv.Cli.Options.Global.h"
#include "Xqv.Cli.Services.Events.h"
#include "Xqv.Di.h"
#include "XqvTestSupport.h"
#include "XqvWidgetTests.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Objects.h"
#include "u_Cli_Func_Projects.h"

using namespace xqvtest;

namespace {

// Moves the X server's real pointer, so the widgets get their enter and move events the way they
// do from a user's mouse. Returns false after recording a failure, which lets the caller stop with
// an assertion.
bool MovePointer(const QPoint& aGlobal) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                      QString::number(aGlobal.x()), QString::number(aGlobal.y())});
  // A program that does not start within 5 s, hangs for more than 15 s or returns an error counts
  // as a failed move.
  if (!p.waitForStarted(5000) || !p.waitForFinished(15000) || p.exitCode() != 0) {
    ADD_FAILURE() << "xdotool mousemove failed: " << p.readAll().constData();
    return false;
  }
  return true;
}

// Polls for about 4 s (200 times 20 ms) and keeps the event loop running meanwhile, without which
// the awaited change could not happen. The condition is asked once more at the end, so a change
// during the last wait still counts.
bool WaitFor(const std::function<bool()>& aCondition) {
  for (int i = 0; i < 200 && !aCondition(); ++i) QTest::qWait(20);
  return aCondition();
}

// A picture with something to see: bands and a diagonal.
QByteArray Picture() {
  QImage image(320, 200, QImage::Format_RGB32);
  QPainter p(&image);
  const QColor bands[] = {QColor(0xC0, 0x39, 0x2B), QColor(0xF3, 0x9C, 0x12), QColor(0x27, 0xAE, 0x60),
                          QColor(0x29, 0x80, 0xB9)};
  // Four bands of 80 pixels fill the width of 320 exactly, so no pixel stays uninitialised and the
  // golden image can be compared.
  for (int i = 0; i < 4; ++i) p.fillRect(i * 80, 0, 80, 200, bands[i]);
  p.setPen(QPen(Qt::white, 6));
  p.drawLine(0, 200, 320, 0);
  // The painter has to let go of the image before it is saved.
  p.end();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return buffer.data();
}

class HintXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pointer is moved on the X server, so on another Qt platform the hover would never reach
    // the list.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", FConfig.path().toLocal8Bit());
    xqv::di::Container& c = xqv::di::GlobalContainer();
    c.Clear();
    TXqvCliInit::ClearAfterCreateProcedures();
    TXqvCliInit::BuildDiContainer();
    c.RegisterInstance<IXqvServiceDebugLogging>(std::make_shared<TXqvFakeDebugLogging>());
    c.Resolve<IXqvCliOptionsGlobal>()->SetIsSilent(true);
    XqvRegisterFuncObjects();
    Data = std::make_unique<TmodDataConnection>(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
    ASSERT_FALSE(XqvProjects->NewProject(FDir.file(QStringLiteral("p.xqv"))).isEmpty());
    Manager = c.Resolve<IXqvCliServiceHintManager>();
  }
  void TearDown() override {
    // Tasks end first. The list goes before the manager because its hover handler calls the
    // manager, and the project is closed while the library connection still exists.
    QThreadPool::globalInstance()->waitForDone();
    List.reset();
    Manager.reset();
    XqvProjects->CloseProject();
    Data.reset();
    TXqvCliInit::ClearAfterCreateProcedures();
    xqv::di::GlobalContainer().Clear();
    qputenv("XDG_CONFIG_HOME", FPreviousConfig);
  }
  // Creates a picture item held in the project (kind 1, source 1) and returns its id, which the
  // list row carries as its data.
  QString StoredPicture(const QString& aCaption) {
    const QString id = XqvLibraryItems->CreateItem();
    XqvLibraryItems->SetItemKind(id, 1);
    XqvLibraryItems->SetItemCaption(id, aCaption);
    QBuffer content;
    content.setData(Picture());
    content.open(QIODevice::ReadOnly);
    XqvLibraryItems->SetItemContent(id, &content);
    XqvLibraryItems->SetItemSource(id, 1);
    XqvLibraryItems->SetItemExtension(id, QStringLiteral("png"));
    return id;
  }

  xqvtest::TempDir FConfig, FDir;
  QByteArray FPreviousConfig;
  std::unique_ptr<TmodDataConnection> Data;
  std::shared_ptr<IXqvCliServiceHintManager> Manager;
  std::unique_ptr<QListWidget> List;
};

}  // namespace

TEST_F(HintXvfb, RestingOnAPictureRowShowsThePreviewBesideItAndEnteringItHidesIt) {
  const QString picture = StoredPicture(QStringLiteral("Colour bands"));
  List = std::make_unique<QListWidget>();
  List->setWindowTitle(QStringLiteral("Library"));
  // Without mouse tracking the view reports an entered item only while a mouse button is down.
  List->setMouseTracking(true);
  for (int i = 0; i < 12; ++i) List->addItem(QStringLiteral("Variable %1").arg(i));
  List->item(8)->setText(QStringLiteral("Colour bands"));
  // Only this row has an id. Hovering over one of the others takes the handler's empty branch and
  // hides the preview.
  List->item(8)->setData(Qt::UserRole, picture);
  // The library panel's hover: the item, the list's visible area and the row.
  QObject::connect(List.get(), &QListWidget::itemEntered, List.get(), [this](QListWidgetItem* anItem) {
    const QString id = anItem->data(Qt::UserRole).toString();
    if (id.isEmpty()) {
      Manager->Hide();
      return;
    }
    QWidget* view = List->viewport();
    // The rectangle is relative to the viewport, not to the list widget with its frame, so the
    // conversion to screen coordinates below goes through the viewport.
    const QRect row = List->visualItemRect(anItem);
    Manager->ShowLibrayItemPreview(id, 1, 1, anItem->text(), QStringLiteral("PNG picture, 320 x 200, stored in the project"),
                                   QRect(view->mapToGlobal(QPoint(0, 0)), view->size()),
                                   QRect(view->mapToGlobal(row.topLeft()), row.size()));
  });
  List->setGeometry(500, 150, 260, 400);
  List->show();
  List->activateWindow();
  // Focus takes effect only in an active window, and activation is granted by the window system
  // some time after the request.
  ASSERT_TRUE(QTest::qWaitForWindowActive(List.get()));
  List->setFocus();
  ASSERT_TRUE(WaitFor([this] { return QApplication::focusWidget() == List.get(); }));

  QWidget* view = List->viewport();
  const QRect row = List->visualItemRect(List->item(8));
  ASSERT_TRUE(MovePointer(view->mapToGlobal(row.center())));
  auto hint = std::dynamic_pointer_cast<TwinHint>(xqv::di::GlobalContainer().Resolve<IXqvCliFormHint>());
  ASSERT_TRUE(hint);
  // The window becomes visible before its picture is scaled, so all three conditions are needed
  // before its looks can be checked.
  ASSERT_TRUE(WaitFor([&] { return hint->isVisible() && !hint->IsLoading() && !hint->imgPreview->Picture().isNull(); }));
  QThreadPool::globalInstance()->waitForDone();
  // Gives the window time to repaint with the final picture before it is grabbed.
  QTest::qWait(100);

  // Left of the row, 5 pixels apart, its middle at the row's top.
  const QRect rowOnScreen(view->mapToGlobal(row.topLeft()), row.size());
  // QRect::right() is the last pixel inside, hence the + 1. With the row at x = 600 the window
  // covers 395 to 594, and 594 + 1 + 5 = 600.
  EXPECT_EQ(hint->frameGeometry().right() + 1 + 5, rowOnScreen.left());
  // 100 is half the window's height of 200.
  EXPECT_EQ(hint->frameGeometry().top(), rowOnScreen.top() - 100);
  EXPECT_EQ(QApplication::focusWidget(), List.get()) << "the list keeps the focus";
  EXPECT_EQ(QApplication::activeWindow(), List.get());
  EXPECT_TRUE(MatchesGolden(GrabWindow(hint.get()), QStringLiteral(XQV_TEST_DATA_DIR "/golden/hint_picture.png")));

  // Into the preview: it hides.
  ASSERT_TRUE(MovePointer(hint->frameGeometry().center()));
  // The enter event arrives from the X server at its own pace, so the hiding is waited for and not
  // checked at once.
  EXPECT_TRUE(WaitFor([&] { return !hint->isVisible(); }));
  EXPECT_EQ(QApplication::focusWidget(), List.get());
}
