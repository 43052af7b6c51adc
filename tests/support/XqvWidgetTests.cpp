/*
 * Drives real windows for the widget tests: grabs their pixels, compares them with golden
 * pictures, sends input through xdotool and closes modal windows that stay unanswered. Most input
 * goes through RunXdotool, which blocks while the tool works, so a window handles the events only
 * once the test's event loop runs again; XdoDragAsync starts the tool itself to keep that loop
 * turning. The watchdog's timer fires from the same loop, including the nested one of a modal
 * dialog.
 */
#include "XqvWidgetTests.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace xqvtest {

// The first positive value counts: the argument, then the variable, then 15000 ms. A variable that
// is missing or is no number reads as 0.
TModalWatchdog::TModalWatchdog(int aTimeoutMs)
    : FTimeoutMs(aTimeoutMs > 0 ? aTimeoutMs : qEnvironmentVariableIntValue("XQV_MODAL_TIMEOUT_MS")) {
  if (FTimeoutMs <= 0) FTimeoutMs = 15000;
  FTimer.setInterval(50);
  QObject::connect(&FTimer, &QTimer::timeout, [this] { Check(); });
  FTimer.start();
}

// The clock belongs to the active modal window: when another one opens over a dialog and closes
// again, the dialog's time starts anew.
void TModalWatchdog::Check() {
  QWidget* modal = QApplication::activeModalWidget();
  // The QPointer turns null when its window is deleted, so a new window at the same address still
  // counts as new.
  if (modal != FWindow.data()) {
    FWindow = modal;
    FSince = QDateTime::currentMSecsSinceEpoch();
    return;
  }
  if (!modal || QDateTime::currentMSecsSinceEpoch() - FSince < FTimeoutMs) return;
  ADD_FAILURE() << "a modal window stayed unanswered: \"" << qPrintable(modal->windowTitle()) << "\" ("
                << qPrintable(modal->objectName()) << ")";
  // Forgotten first, so that a window still up at the next tick gets a full timeout again instead
  // of a failure every 50 ms.
  FWindow = nullptr;
  // The base close, which no close query of the window refuses.
  if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->QDialog::done(QDialog::Rejected);
  else modal->hide();
}

void TModalWatchdogListener::OnTestStart(const ::testing::TestInfo&) {
  FWatchdog = std::make_unique<TModalWatchdog>();
}

void TModalWatchdogListener::OnTestEnd(const ::testing::TestInfo&) { FWatchdog.reset(); }

QImage GrabWindow(QWidget* aWindow) {
  if (!aWindow) return QImage();
  QWidget* window = aWindow->window();
  if (!QTest::qWaitForWindowExposed(window, 5000)) ADD_FAILURE() << "the window was not exposed";
  // Let the window paint and the server hold its pixels.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QTest::qWait(30);
  }
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  return screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {

QString OutputDir() {
  const QString dir = qEnvironmentVariable("XQV_TEST_OUT_DIR", QDir::tempPath()) + QStringLiteral("/golden-failures");
  QDir().mkpath(dir);
  return dir;
}

}  // namespace

::testing::AssertionResult MatchesGolden(const QImage& aActual, const QString& aGoldenFile, int aTolerance,
                                         double aMaxShare) {
  // In RGB32 a pixel is one QRgb and alpha plays no part; the scan line casts below rely on this.
  const QImage actual = aActual.convertToFormat(QImage::Format_RGB32);
  if (qEnvironmentVariableIntValue("XQV_UPDATE_GOLDEN") == 1) {
    QDir().mkpath(QFileInfo(aGoldenFile).absolutePath());
    if (!actual.save(aGoldenFile, "PNG"))
      return ::testing::AssertionFailure() << "cannot write " << qPrintable(aGoldenFile);
    return ::testing::AssertionSuccess() << "golden written: " << qPrintable(aGoldenFile);
  }
  // Only the golden's base name is used, so goldens of the same name in different folders share
  // these output files.
  const QString base = OutputDir() + QLatin1Char('/') + QFileInfo(aGoldenFile).completeBaseName();
  const QImage golden = QImage(aGoldenFile).convertToFormat(QImage::Format_RGB32);
  if (golden.isNull()) {
    actual.save(base + QStringLiteral(".actual.png"), "PNG");
    return ::testing::AssertionFailure() << "no golden " << qPrintable(aGoldenFile) << " (actual written to "
                                         << qPrintable(base) << ".actual.png; XQV_UPDATE_GOLDEN=1 writes it)";
  }
  if (golden.size() != actual.size()) {
    actual.save(base + QStringLiteral(".actual.png"), "PNG");
    return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height() << ", golden "
                                         << golden.width() << "x" << golden.height() << " (actual written to "
                                         << qPrintable(base) << ".actual.png)";
  }
  QImage diff(actual.size(), QImage::Format_RGB32);
  qint64 differing = 0;
  for (int y = 0; y < actual.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
    const QRgb* g = reinterpret_cast<const QRgb*>(golden.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(diff.scanLine(y));
    for (int x = 0; x < actual.width(); ++x) {
      // A difference equal to the tolerance passes: with 24, channel values 100 and 124 match, 100
      // and 125 do not.
      const bool differs = std::abs(qRed(a[x]) - qRed(g[x])) > aTolerance ||
                           std::abs(qGreen(a[x]) - qGreen(g[x])) > aTolerance ||
                           std::abs(qBlue(a[x]) - qBlue(g[x])) > aTolerance;
      if (differs) ++differing;
      // Maps grey 0..255 to 160..255, for example 128 to 160 + 47 = 207, so the picture stays pale
      // and the red stands out.
      const int faded = 160 + qGray(a[x]) * 95 / 255;
      d[x] = differs ? qRgb(255, 0, 0) : qRgb(faded, faded, faded);
    }
  }
  const double share = double(differing) / double(qMax(1, actual.width() * actual.height()));
  // At 800x600 a share of 0.003 lets 1440 of the 480000 pixels differ.
  if (share <= aMaxShare) return ::testing::AssertionSuccess();
  actual.save(base + QStringLiteral(".actual.png"), "PNG");
  diff.save(base + QStringLiteral(".diff.png"), "PNG");
  return ::testing::AssertionFailure() << differing << " pixels differ from " << qPrintable(aGoldenFile) << " ("
                                       << share * 100 << " %); see " << qPrintable(base)
                                       << ".actual.png and .diff.png";
}

namespace {

bool RunXdotool(const QStringList& aArgs) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("xdotool"), aArgs);
  if (!p.waitForStarted(5000)) {
    ADD_FAILURE() << "xdotool did not start (scripts/install-deps.sh installs it)";
    return false;
  }
  // The server does the work; the window's events arrive when the test
  // processes events again.
  if (!p.waitForFinished(15000) || p.exitCode() != 0) {
    ADD_FAILURE() << "xdotool " << qPrintable(aArgs.join(QLatin1Char(' '))) << " failed: "
                  << p.readAll().constData();
    return false;
  }
  QCoreApplication::processEvents();
  return true;
}

bool MouseMove(const QPoint& aGlobalPos) {
  return RunXdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(aGlobalPos.x()),
                     QString::number(aGlobalPos.y())});
}

bool FocusWindow(QWidget* aWidget) {
  QWidget* window = aWidget->window();
  window->activateWindow();
  // Keystrokes go to the window that holds the X server's input focus, so the focus is set there
  // too; --sync waits until it has moved.
  if (!RunXdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window->winId())})) return false;
  QTest::qWait(50);
  return true;
}

}  // namespace

bool XdoKey(QWidget* aWindow, const QString& aKeys) {
  return FocusWindow(aWindow) && RunXdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), aKeys});
}

bool XdoClick(const QPoint& aGlobalPos) {
  return MouseMove(aGlobalPos) && RunXdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool XdoClickWidget(QWidget* aWidget) { return XdoClick(aWidget->mapToGlobal(aWidget->rect().center())); }

// One xdotool run makes both clicks, 60 ms apart, so the start of a second process cannot stretch
// the gap between them.
bool XdoDoubleClick(const QPoint& aGlobalPos) {
  return MouseMove(aGlobalPos) &&
         RunXdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                     QStringLiteral("60"), QStringLiteral("1")});
}

bool XdoType(QWidget* aWindow, const QString& aText) {
  return FocusWindow(aWindow) && RunXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), aText});
}

bool XdoDrag(const QPoint& aFrom, const QPoint& aTo, int aSteps) {
  if (!MouseMove(aFrom) || !RunXdotool({QStringLiteral("mousedown"), QStringLiteral("1")})) return false;
  QTest::qWait(50);
  const int steps = std::max(1, aSteps);
  for (int i = 1; i <= steps; ++i) {
    // Each point is computed from aFrom, so rounding does not add up and the last step lands on
    // aTo: from (0,0) to (120,60) in 12 steps, step 3 is (30,15).
    if (!MouseMove(aFrom + (aTo - aFrom) * i / steps)) return false;
    QTest::qWait(30);
  }
  QTest::qWait(100);
  const bool up = RunXdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  QTest::qWait(100);
  return up;
}

bool XdoDragAsync(const QPoint& aFrom, const QPoint& aTo, int aSteps, const QString& aHeldKey) {
  // xdotool carries out several commands from one argument list in turn, so the whole drag is
  // gathered into a single list.
  auto moveTo = [](QStringList& aArgs, const QPoint& p) {
    aArgs << QStringLiteral("mousemove") << QStringLiteral("--sync") << QString::number(p.x())
          << QString::number(p.y());
  };
  QStringList args;
  moveTo(args, aFrom);
  args << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep") << QStringLiteral("0.1");
  if (!aHeldKey.isEmpty()) args << QStringLiteral("keydown") << aHeldKey;
  const int steps = std::max(1, aSteps);
  for (int i = 1; i <= steps; ++i) {
    moveTo(args, aFrom + (aTo - aFrom) * i / steps);
    args << QStringLiteral("sleep") << QStringLiteral("0.05");
  }
  // The pause gives the target time to handle the last move before the drop.
  args << QStringLiteral("sleep") << QStringLiteral("0.2") << QStringLiteral("mouseup") << QStringLiteral("1");
  // Released after the button, so the modifier still holds at the drop.
  if (!aHeldKey.isEmpty()) args << QStringLiteral("keyup") << aHeldKey;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("xdotool"), args);
  if (!p.waitForStarted(5000)) {
    ADD_FAILURE() << "xdotool did not start (scripts/install-deps.sh installs it)";
    return false;
  }
  // qWait runs the event loop, where waitForFinished would block it. A drag loop started inside
  // qWait returns only when the drag ends, so the 20 s limit is checked between such turns.
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) QTest::qWait(10);
  if (p.state() != QProcess::NotRunning || p.exitCode() != 0) {
    p.kill();
    p.waitForFinished(1000);
    ADD_FAILURE() << "xdotool drag failed: " << p.readAll().constData();
    return false;
  }
  QTest::qWait(100);
  return true;
}

}  // namespace xqvtest
