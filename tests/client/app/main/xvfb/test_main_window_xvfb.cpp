// The main window on a real X server: as the owner of the display's
// clipboard the clipboard service hears when another program (xclip) takes
// the clipboard, not when the program itself puts something there, and
// renders its formats when the window goes; the scroll bars as seen,
// auto-hiding (away while idle, back when the wheel turns over the list) or
// classic.
#include <QClipboard>
#include <QProcess>
#include <QTest>

#include "../MainRibbonFixture.h"
#include "Xqv.Cli.Types.Messages.h"
#include "Xqv.Cli.Ui.Controls.Docking.h"
#include "Xqv.Services.Clipboard.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Utils.h"
#include "XqvWidgetTests.h"
#include "w_Cli_Main.h"

namespace {

class TCountingClipboard : public IXqvServiceClipboard {
 public:
  int Destroyed = 0;
  int RenderedAll = 0;
  QUuid BeginCopy(bool) override { return {}; }
  qint32 AddStream(const TXqvClipboardStreamInfo&, QIODevice*) override { return 0; }
  void SetAlternativeText(const QString&) override {}
  void EndCopy() override {}
  void EndCopyToOpenClipboard() override {}
  void CancelCopy() override {}
  bool CanPaste() override { return false; }
  TXqvClipboardPasteInfo GetPasteInfo() override { return {}; }
  TXqvClipboardStreamInfo GetStreamInfo(qint32) override { return {}; }
  void ReadStream(qint32, QIODevice*) override {}
  QString GetAlternativeText() override { return {}; }
  void ConfirmPaste() override {}
  bool IsCutComplete(const QUuid&) override { return false; }
  bool WaitForCutComplete(const QUuid&, quint32) override { return false; }
  TXqvClipboardCutCompleteEvent GetOnCutComplete() const override { return {}; }
  void SetOnCutComplete(const TXqvClipboardCutCompleteEvent&) override {}
  void HandleRenderFormat(quint32) override {}
  void HandleRenderAllFormats() override { ++RenderedAll; }
  void HandleDestroyClipboard() override { ++Destroyed; }
  void Cleanup(const QUuid&) override {}
  void CleanupStale(qint32) override {}
};

class MainWindowXvfb : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Main.reset();
    Window.reset();
    Clipboard = std::make_shared<TCountingClipboard>();
    xqv::di::GlobalContainer().RegisterInstance<IXqvServiceClipboard>(Clipboard);
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
    Win->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    Win.reset();
    TMainRibbonFixture::TearDown();
  }
  std::shared_ptr<TCountingClipboard> Clipboard;
  std::unique_ptr<TwinMain> Win;
};

}  // namespace

TEST_F(MainWindowXvfb, AnotherProgramTakingTheClipboardAndTheWindowGoing) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("ours"));
  QTest::qWait(200);
  ASSERT_TRUE(clipboard->ownsClipboard());
  EXPECT_EQ(Clipboard->Destroyed, 0);

  // xclip takes the clipboard and serves it once (to the reader after it).
  QProcess take;
  take.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                    QStringLiteral("printf taken | xclip -selection clipboard -i -quiet -loops 1 & "
                                                   "sleep 1; xclip -selection clipboard -o; wait")});
  ASSERT_TRUE(take.waitForStarted(5000));
  for (int i = 0; i < 1000 && take.state() != QProcess::NotRunning; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    take.waitForFinished(10);
  }
  ASSERT_EQ(take.state(), QProcess::NotRunning);
  EXPECT_EQ(take.readAllStandardOutput(), QByteArray("taken"));
  EXPECT_FALSE(clipboard->ownsClipboard());
  EXPECT_GE(Clipboard->Destroyed, 1);

  EXPECT_EQ(Clipboard->RenderedAll, 0);
  Win.reset();
  EXPECT_EQ(Clipboard->RenderedAll, 1);
}

namespace {

// The share of a strip's pixels that differ from the list's base colour.
double ShareOff(const QImage& aStrip, const QColor& aBase) {
  int off = 0;
  for (int y = 0; y < aStrip.height(); ++y)
    for (int x = 0; x < aStrip.width(); ++x) {
      const QColor c = aStrip.pixelColor(x, y);
      if (std::abs(c.red() - aBase.red()) + std::abs(c.green() - aBase.green()) + std::abs(c.blue() - aBase.blue()) > 24)
        ++off;
    }
  return double(off) / std::max(1, aStrip.width() * aStrip.height());
}

}  // namespace

TEST_F(MainWindowXvfb, ScrollBarsAsSeen) {
  QApplication::processEvents();
  BroadcastMessage(WM_XQV_WELCOME_PAGE_SHOWN, 1, 0);
  TXqvFindResultsList* list = Win->lbFindResults();
  for (int i = 0; i < 300; ++i) list->AddLine(QStringLiteral("result %1").arg(i));
  Win->dockManager()->SetPanelVisible(Win->pnlFindResults(), true);
  Win->resize(1156, 861);
  Win->move(0, 0);
  QApplication::processEvents();
  // The right edge of the list, below its first lines (no text reaches it).
  const auto strip = [&] {
    const QImage window = xqvtest::GrabWindow(Win.get());
    const QPoint at = list->mapTo(Win.get(), QPoint(list->contentsRect().right() - 9, list->contentsRect().top() + 20));
    return window.copy(QRect(at, QSize(8, 200)));
  };
  const QColor base = list->palette().color(QPalette::Base);
  const auto idle = [&] {
    for (int i = 0; i < 60; ++i) {
      if (ShareOff(strip(), base) < 0.01) return true;
      QTest::qWait(100);
    }
    return false;
  };
  const auto seen = [&] {
    for (int i = 0; i < 20; ++i) {
      if (ShareOff(strip(), base) > 0.1) return true;
      QTest::qWait(50);
    }
    return false;
  };
  // Auto-hiding (the default): nothing there while idle, the bar under a
  // turn of the wheel.
  ASSERT_TRUE(XqvAutoHideScrollbars());
  EXPECT_TRUE(idle());
  // The pointer below the strip, the wheel turned there.
  const QPoint below = list->mapToGlobal(QPoint(list->width() / 2, list->height() - 20));
  ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(below.x()),
                                                          QString::number(below.y()), QStringLiteral("click"),
                                                          QStringLiteral("5")}),
            0);
  EXPECT_TRUE(seen());
  // Classic: the bar stays.
  xqv::di::GlobalContainer().Resolve<IXqvServiceSettings>()->SetSettingValue(
      QStringLiteral("General"), QStringLiteral("AutoHideScrollbars"), false);
  Events->OnSettingsChanged().Invoke();
  QTest::qWait(1500);
  EXPECT_TRUE(seen());
}
