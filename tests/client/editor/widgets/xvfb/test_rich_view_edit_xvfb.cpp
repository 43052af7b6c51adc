// A window with the program's edit control and a sample topic, checked as a
// person sees it: a misspelled word typed for real is underlined, a right
// click on it opens the context menu with Hunspell's suggestions first, and
// the whole screen is captured with ImageMagick's import.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <QVBoxLayout>

#include "Xqv.Cli.Services.Components.RichView.DevExpressPopupMenu.h"
#include "Xqv.Di.h"
#include "Xqv.RichText.Readers.h"
#include "XqvRichViewEdit.h"
#include "XqvSpellingTestSupport.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

// XQV_TEST_DATA_DIR has to be a string literal macro, since it is joined with "/golden/" at
// compile time; aName comes without folder or suffix.
QString Golden(const QString& aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + aName + QStringLiteral(".png");
}

// Runs a program to its end and reports a failure with its output. The failure it adds is not
// fatal, so callers wrap it in ASSERT_TRUE to stop the test; on true the program has already
// exited with code 0.
bool RunTool(const QString& aProgram, const QStringList& aArgs) {
  QProcess p;
  // Standard error joins standard output here, so the one readAll() below carries the tool's error
  // text.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(aProgram, aArgs);
  if (!p.waitForStarted(5000)) {
    ADD_FAILURE() << qPrintable(aProgram) << " did not start (scripts/install-deps.sh installs it)";
    return false;
  }
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    ADD_FAILURE() << qPrintable(aProgram) << " " << qPrintable(aArgs.join(QLatin1Char(' '))) << " failed: "
                  << p.readAll().constData();
    return false;
  }
  return true;
}

int RedPixels(const QImage& anImage, const QRect& aRect) {
  int n = 0;
  // Clipping keeps pixelColor() within the image; a rectangle wholly outside gives an empty one
  // and a count of 0. QRect's right() and bottom() are inclusive, hence the <= in both loops.
  const QRect r = aRect.intersected(anImage.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = anImage.pixelColor(x, y);
      if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++n;
    }
  return n;
}

}  // namespace

TEST(RichViewEditXvfb, TypedMisspellingIsUnderlinedAndTheMenuOffersSuggestions) {
  // xdotool and import talk to an X server, so another Qt platform such as offscreen would give
  // them no window to work on.
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  if (!HaveDictionary(QStringLiteral("en_US"))) GTEST_SKIP() << "hunspell-en-us is not installed";
  // Declared before the window, so it is destroyed after the edit control that holds a pointer to
  // it.
  TXqvSpellChecker checker;
  auto& dic = checker.AddDictionary<TXqvHunspellDictionary>();
  dic.SetDictionaryPath(HunspellFolder() + QStringLiteral("en_US.dic"));
  dic.SetGrammarPath(HunspellFolder() + QStringLiteral("en_US.aff"));
  dic.SetLanguage(1033);
  dic.Activate();

  QWidget window;
  window.setWindowTitle(QStringLiteral("Topic"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* edit = new TXqvRichViewEdit(&window);
  layout->addWidget(edit);
  edit->SetSpellChecker(&checker);
  window.resize(520, 240);
  window.move(40, 40);
  // The sample topic: a heading and a paragraph.
  edit->Editor().Clear();
  ASSERT_TRUE(InsertHTMLFromStreamEd(edit->Editor(),
                                     "<h2>Getting started</h2><p>This sample topic shows how the editor works.</p>",
                                     QString(), 65001, edit->RichViewEdit().ReaderSettings()));
  edit->Editor().ClearUndo();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  edit->Format();
  edit->StartLiveSpelling();

  xqv::di::Container container;
  RegisterServiceRichViewDevExpressPopupMenu(container);
  auto menu = container.Resolve<IXqvCliServiceRichViewDevExpressPopupMenu>();
  QFont bold = QApplication::font();
  bold.setBold(true);
  QObject actions;
  for (const char* name : {"rvActionCut", "rvActionCopy", "rvActionPaste"}) {
    // mid(8) drops "rvAction", so "rvActionCut" shows as "Cut" while the object name keeps the
    // full string.
    auto* a = new QAction(QString::fromLatin1(name).mid(8), &actions);
    a->setObjectName(QLatin1String(name));
  }
  menu->Setup(nullptr, nullptr, &bold, std::make_shared<TRVAObjectActionList>(&actions));
  menu->OnLiveSpellGetSuggestions().Add([&](QObject*, QObject*, QString aWord, int, QStringList& aList) {
    aList = checker.GetSuggestions(aWord);
  });
  edit->OnContextPopup = [&](TRVEditWidget& aSender, const QPoint& aPos) {
    menu->PopupForComponent(aPos.x(), aPos.y(), &aSender);
  };

  // Real typing at the end of the topic.
  ASSERT_TRUE(XdoKey(edit, QStringLiteral("ctrl+End")));
  // xdotool gets no window here, so the keys go to the one with the input focus. The leading blank
  // keeps "We" apart from the full stop that ends the sample.
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" We recieve")}));
  // xdotool ends once the keys are sent; qWait() runs the event loop so that the control handles
  // them before its text is read.
  QTest::qWait(300);
  const TCustomRVData& d = edit->RichViewEdit().RVData();
  const int last = d.ItemCount() - 1;
  const QString text = d.GetItemText(last);
  ASSERT_TRUE(text.endsWith(QStringLiteral(" We recieve"))) << qPrintable(text);
  ASSERT_TRUE(edit->Misspellings(*d.GetItem(last)));
  // Zero-based start of "recieve", which has 7 letters. If the item holds the whole paragraph, 45
  // characters plus the 11 typed make 56, so at is 49.
  const int at = int(text.size()) - 7;
  EXPECT_EQ(*edit->Misspellings(*d.GetItem(last)), (std::vector<TRVTextRange>{{at, 7}}));
  EXPECT_TRUE(MatchesGolden(GrabWindow(&window), Golden(QStringLiteral("editor-misspelling"))));

  // A right click on the word opens the menu there.
  const TRVLayout& l = edit->RichViewEdit().Layout();
  // Caret offsets count from 1: at + 1 stands before the word, at + 8 behind it, and at + 4 after
  // "rec", inside the word where the click should land.
  const QRectF caret = l.CaretRect(d, last, at + 4);
  const QPoint local = edit->RichViewEdit().DocToClient(caret.center()).toPoint();
  const QPoint global = edit->viewport()->mapToGlobal(local);
  // --sync makes xdotool wait until the pointer has moved, so that the separate click command hits
  // the word.
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                              QString::number(global.x()), QString::number(global.y())}));
  ASSERT_TRUE(RunTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")}));
  QTest::qWait(400);
  TRVADVXPopupMenu* popup = menu->PopupMenu();
  ASSERT_TRUE(popup->isVisible());
  ASSERT_FALSE(popup->actions().isEmpty());
  EXPECT_EQ(popup->actions().first()->text(), QStringLiteral("receive"));
  EXPECT_TRUE(popup->actions().first()->font().bold());

  // The screen as the X server holds it.
  const QString png = QDir(QString::fromLocal8Bit(qgetenv("XQV_TEST_OUT_DIR"))).filePath(QStringLiteral("editor-xvfb.png"));
  ASSERT_TRUE(RunTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), png}));
  const QImage screen(png);
  ASSERT_FALSE(screen.isNull());
  EXPECT_EQ(screen.size(), QSize(1280, 1024));
  // The wavy line under the word.
  const QPoint wordStart = edit->viewport()->mapToGlobal(
      edit->RichViewEdit().DocToClient(l.CaretRect(d, last, at + 1).bottomLeft()).toPoint());
  const QPoint wordEnd = edit->viewport()->mapToGlobal(
      edit->RichViewEdit().DocToClient(l.CaretRect(d, last, at + 8).bottomLeft()).toPoint());
  // Red is looked for from 6 pixels above the caret's bottom to 2 below it, across the word; a
  // handful of pixels is enough, since the wave's exact shape is the golden image's matter.
  EXPECT_GT(RedPixels(screen, QRect(QPoint(wordStart.x(), wordStart.y() - 6), QPoint(wordEnd.x(), wordEnd.y() + 2))), 5);
  // The menu is on the screen where it opened.
  const QRect menuRect = popup->geometry();
  EXPECT_TRUE(menuRect.contains(global + QPoint(2, 2)) || menuRect.topLeft() == global) << menuRect.x() << "," << menuRect.y();
  popup->close();
}
