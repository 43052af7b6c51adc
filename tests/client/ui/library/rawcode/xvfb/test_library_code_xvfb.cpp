// The dynamic-content and raw-code frames and the topic export window on a
// real X server: "Build" clicked on the toolbar logs the error of a broken
// page and a double click on it puts the caret there; a right click in the
// raw-code editor opens its menu; the export window shows the topic's page
// in its print preview; the translation editor's tree is clicked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "../../../../../support/XqvGeneralModuleFixture.h"
#include "Xqv.Cli.Forms.Export.Topic.h"
#include "Xqv.Cli.Forms.Translation.Editor.h"
#include "Xqv.Cli.Ui.Controls.Views.h"
#include "Xqv.Cli.Frame.LibItems.DynamicContent.h"
#include "Xqv.Cli.Frame.LibItems.RawCodeEditor.h"
#include "Xqv.Cli.ScriptBuildLog.h"
#include "Xqv.Cli.SynEdit.h"
#include "Xqv.RichText.Control.h"
#include "XqvWidgetTests.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Topics.h"

using namespace xqvtest;

namespace {

// Drives real windows with mouse input sent through the X server, then checks the widgets' state
// or the pixels grabbed from the screen. Each test resolves a form or frame from the global
// container and casts it to its concrete class to reach the widgets inside. The frames have no
// window of their own, so Host wraps them in one, while the two forms are moved and shown
// themselves. A click takes effect only after the server has delivered it, so the tests poll with
// qWaitFor instead of checking straight away.
class LibraryCodeXvfb : public TGeneralModuleFixture {
 protected:
  // The editor is registered ahead of the base class's step, so that it is in place before the
  // data connection is made.
  void BeforeDataConnection() override {
    XqvRegisterEditor();
    TGeneralModuleFixture::BeforeDataConnection();
  }
  // A window that hosts a frame as the library item editor does.
  std::unique_ptr<QWidget> Host(IXqvFrame& aFrame) {
    // The caller owns the window and has to keep it while it uses the frame. The tests declare it
    // after the interface, so it is destroyed first, with the interface still in scope.
    auto host = std::make_unique<QWidget>();
    host->resize(760, 560);
    host->move(30, 30);
    auto* frame = dynamic_cast<TXqvFrame*>(aFrame.GetFrameObject());
    EXPECT_NE(frame, nullptr);
    frame->SetupAndShowFrame(host.get(), alClient, clNone);
    host->show();
    // ASSERT returns without a value and so does not compile in a function that returns a window;
    // a failure here is recorded and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    return host;
  }
  // The pictures are for people to look at. The result of save() is ignored, so a missing folder
  // does not fail a test.
  static void Save(const QImage& anImage, const char* aName) {
    anImage.save(QDir(binDir()).filePath(QStringLiteral("../Testing/%1.png").arg(QLatin1String(aName))));
  }
};

}  // namespace

TEST_F(LibraryCodeXvfb, BuildIsClickedAndTheErrorLeadsToItsPlace) {
  // The clicks reach the window only through X. On another platform, such as offscreen, the test
  // stops here instead of running into the timeouts below.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  ASSERT_FALSE(NewProject().isEmpty());
  const auto intf = xqv::di::GlobalContainer().Resolve<IXqvCliFrameLibItemEditorDynamicContent>();
  auto* frame = dynamic_cast<TfrmLibItemEditorDynamicContent*>(intf->GetFrameObject());
  ASSERT_NE(frame, nullptr);
  const auto host = Host(*intf);
  // The statement without a value stands on the third line of the page, which is where the caret
  // has to land below.
  intf->SetContent(QStringLiteral("<h1>Title</h1>\n<p>text</p>\n<% var x := ; %>\n"));
  ASSERT_TRUE(XdoClickWidget(frame->barDynamicContent->widgetForAction(frame->actnBuild)));
  // The error is the second child. Waiting for three means that the entry after it has been
  // written too, so the log is no longer at its first lines when it is read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->tvLog->topLevelItemCount() == 1 &&
                                           frame->tvLog->topLevelItem(0)->childCount() >= 3; }, 5000));
  QTreeWidgetItem* error = frame->tvLog->topLevelItem(0)->child(1);
  EXPECT_TRUE(error->text(0).startsWith(QLatin1String("[Error] "))) << error->text(0).toStdString();
  QTest::qWait(100);
  const QImage shot = GrabWindow(host.get());
  Save(shot, "dynamic-content-frame");
  // The error's icon is drawn beside it.
  EXPECT_FALSE(error->icon(0).isNull());
  // An item scrolled out of sight has a rectangle outside the viewport, where the mouse could not
  // hit it, so scrolling comes before the rectangle is taken.
  frame->tvLog->scrollToItem(error);
  const QRect row = frame->tvLog->visualItemRect(error);
  ASSERT_TRUE(XdoDoubleClick(frame->tvLog->viewport()->mapToGlobal(row.center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->edScriptEditor->CaretLine() == 3; }, 5000));
  // The expected column comes from the log entry itself, so only the line number is fixed by this
  // test.
  EXPECT_EQ(frame->edScriptEditor->CaretColumn(), TXqvScriptBuildLog::ColumnOf(error));
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame->edScriptEditor->hasFocus(); }, 2000));
}

TEST_F(LibraryCodeXvfb, RawCodeTabsAndTheirMenu) {
  const auto intf = xqv::di::GlobalContainer().Resolve<IXqvCliFrameLibItemEditorRawCode>();
  auto* frame = dynamic_cast<TfrmLibRawCodeEditor*>(intf->GetFrameObject());
  ASSERT_NE(frame, nullptr);
  const auto host = Host(*intf);
  intf->SetContent(QStringLiteral("<div class=\"note\">legacy <b>HTML</b></div>"));
  QTest::qWait(100);
  Save(GrabWindow(host.get()), "raw-code-frame");
  // The Markdown tab, then a right click in its editor.
  QTabBar* tabs = frame->pcMain->tabBar();
  ASSERT_TRUE(XdoClick(tabs->mapToGlobal(tabs->tabRect(1).center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->pcMain->currentIndex() == 1; }, 5000));
  QWidget* viewport = frame->edMarkdownCodeValue->viewport();
  const QPoint at = viewport->mapToGlobal(QPoint(40, 20));
  // Button 3 is the right one. The exit status is 0 only if xdotool was found and succeeded, so a
  // missing tool fails here and not as a menu that never opens.
  ASSERT_EQ(std::system(QStringLiteral("xdotool mousemove %1 %2 click 3").arg(at.x()).arg(at.y()).toLocal8Bit()), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame->pmEditor->isVisible(); }, 5000));
  QStringList entries;
  for (QAction* a : frame->pmEditor->actions()) entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(entries, (QStringList{QStringLiteral("Select all"), QStringLiteral("-"), QStringLiteral("Cut"),
                                  QStringLiteral("Copy"), QStringLiteral("Paste")}));
  // An open popup holds the mouse, so it is closed before the host window goes away.
  frame->pmEditor->close();
}

TEST_F(LibraryCodeXvfb, ExportWindowPreviewsThePrintedPage) {
  ASSERT_FALSE(NewProject().isEmpty());
  const QString id = XqvTopics->CreateTopic();
  XqvTopics->SetTopicCaption(id, QStringLiteral("Printed topic"));
  QObject* editor = XqvEditor->CreateTemporaryEditor();
  auto* edit = dynamic_cast<TCustomRichViewEdit*>(editor);
  ASSERT_NE(edit, nullptr);
  for (int i = 0; i < 30; ++i) edit->RVData().AddNL(QStringLiteral("A line of the printed topic %1").arg(i), 0, 0);
  // The content has to be stored before the temporary editor is destroyed. edit and editor are one
  // object, so neither may be used after that.
  XqvEditor->SetAsTopicContent(editor, id);
  XqvEditor->DestroyTemporaryEditor(editor);

  const auto intf = xqv::di::GlobalContainer().Resolve<IXqvCliFormExportTopic>();
  auto* win = dynamic_cast<TwinExportTopic*>(intf.get());
  ASSERT_NE(win, nullptr);
  win->resize(900, 700);
  win->move(20, 20);
  QImage shot;
  int pages = 0;
  // Queued before PrintTopic, because the test counts on that call running an event loop until the
  // window closes. The lambda fills pages and shot by reference and closes the window, which lets
  // the call return.
  QTimer::singleShot(0, [&] {
    QTest::qWaitForWindowExposed(win);
    QTest::qWait(300);
    pages = win->PageCount();
    shot = GrabWindow(win);
    win->close();
  });
  intf->PrintTopic(id);
  // A null image means that the lambda never ran or that the grab failed.
  ASSERT_FALSE(shot.isNull());
  Save(shot, "export-topic-print");
  EXPECT_EQ(pages, 1);
  // The page is drawn: a large white sheet with dark text on it.
  const QRect area(win->rvPrintPreview->mapTo(win, QPoint(0, 0)), win->rvPrintPreview->size());
  const QImage preview = shot.copy(area);
  int white = 0, dark = 0;
  for (int y = 0; y < preview.height(); y += 2)
    for (int x = 0; x < preview.width(); x += 2) {
      const QColor c = preview.pixelColor(x, y);
      // Lightness from 90 to 245 counts as neither, which leaves out grey surroundings and the
      // softened edges of letters.
      if (c.lightness() > 245) ++white;
      else if (c.lightness() < 90) ++dark;
    }
  // Every second pixel in both directions is a quarter of them all, and an eighth of those must be
  // white. A preview of 800 by 600 has 480000 pixels and 120000 samples, so more than 15000 must
  // be white.
  EXPECT_GT(white, preview.width() * preview.height() / 4 / 8);
  EXPECT_GT(dark, 50);
}

TEST_F(LibraryCodeXvfb, TranslationEditorTreeLeadsToItsPages) {
  ASSERT_FALSE(NewProject().isEmpty());
  const auto intf = xqv::di::GlobalContainer().Resolve<IXqvCliFormTranslationEditor>();
  auto* win = dynamic_cast<TwinTranslationEditor*>(intf.get());
  ASSERT_NE(win, nullptr);
  win->resize(900, 600);
  win->move(20, 20);
  win->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(win));
  QTest::qWait(100);
  Save(GrabWindow(win), "translation-editor");
  TXqvTreeList* tree = win->tvTranslatableItems;
  // visualRect takes indexes of the view's own model, so the index comes from there.
  const QModelIndex project = tree->model()->index(0, 0);
  ASSERT_TRUE(XdoClick(tree->viewport()->mapToGlobal(tree->visualRect(project).center())));
  ASSERT_TRUE(QTest::qWaitFor([&] { return win->pcMain->tabText(win->pcMain->currentIndex()) == QLatin1String("Project"); },
                              5000));
  win->close();
}
