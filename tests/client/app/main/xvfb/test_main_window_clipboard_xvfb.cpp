// The main window on a real X server as the owner of the display's
// clipboard: the clipboard service hears when another program (xclip) takes
// the clipboard, not when the program itself puts something there, and
// renders its formats when the window goes.
#include <QClipboard>
#include <QProcess>
#include <QTest>

#include "../MainRibbonFixture.h"
#include "Xqv.Services.Clipboard.h"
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

class MainWindowClipboardXvfb : public TMainRibbonFixture {
 protected:
  void SetUp() override {
    TMainRibbonFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // The fixture's own ribbon and bare window go first, leaving the TwinMain built below as the
    // window under test.
    Main.reset();
    Window.reset();
    Clipboard = std::make_shared<TCountingClipboard>();
    // Registered before the window is built, so that a lookup made during or after its
    // construction finds the counter.
    xqv::di::GlobalContainer().RegisterInstance<IXqvServiceClipboard>(Clipboard);
    Win = std::make_unique<TwinMain>(*Gui);
    TXqvCliInit::RunAfterCreateProcedures();
    Win->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The window was built over *Gui, so it goes before the base class tears down. If the test has
    // already reset it, this does nothing.
    Win.reset();
    TMainRibbonFixture::TearDown();
  }
  std::shared_ptr<TCountingClipboard> Clipboard;
  std::unique_ptr<TwinMain> Win;
};

}  // namespace

TEST_F(MainWindowClipboardXvfb, AnotherProgramTakingTheClipboardAndTheWindowGoing) {
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("ours"));
  // Gives a notice caused by the program's own setText time to arrive; without the wait, a count
  // of 0 would prove little.
  QTest::qWait(200);
  ASSERT_TRUE(clipboard->ownsClipboard());
  EXPECT_EQ(Clipboard->Destroyed, 0);

  // xclip takes the clipboard and serves it once (to the reader after it).
  QProcess take;
  // The first xclip stays in the foreground of its background job (-quiet) and quits after one
  // request (-loops 1). The sleep lets it take the selection; the second xclip's read uses up that
  // request, so wait can return.
  take.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                    QStringLiteral("printf taken | xclip -selection clipboard -i -quiet -loops 1 & "
                                                   "sleep 1; xclip -selection clipboard -o; wait")});
  ASSERT_TRUE(take.waitForStarted(5000));
  // Qt learns of the lost ownership through an X event, so events are processed while the shell
  // runs; 1000 turns of roughly 20 ms at most bound the wait.
  for (int i = 0; i < 1000 && take.state() != QProcess::NotRunning; ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    take.waitForFinished(10);
  }
  ASSERT_EQ(take.state(), QProcess::NotRunning);
  EXPECT_EQ(take.readAllStandardOutput(), QByteArray("taken"));
  EXPECT_FALSE(clipboard->ownsClipboard());
  EXPECT_GE(Clipboard->Destroyed, 1);

  // Checked on both sides of the reset, so the one rendering is tied to the window's destruction.
  // The fixture's shared pointer keeps the counter readable afterwards.
  EXPECT_EQ(Clipboard->RenderedAll, 0);
  Win.reset();
  EXPECT_EQ(Clipboard->RenderedAll, 1);
}
