#pragma once
// Helpers of the widget tests (xqv_test(WIDGETS ...) and xqv_test(XVFB ...)):
// a watchdog that fails a test on a modal window nobody answers (closing
// it, so the test ends instead of hanging), a grab of a real window, a
// comparison with a committed golden PNG, and real input through xdotool
// (XVFB tests only: it talks to the test's own X server).
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

#include <gtest/gtest.h>

#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>

namespace xqvtest {

// While it lives, a modal window that stays up longer than aTimeoutMs
// (XQV_MODAL_TIMEOUT_MS, 15 s by default) fails the test and is closed.
class TModalWatchdog {
 public:
  explicit TModalWatchdog(int aTimeoutMs = 0);
  TModalWatchdog(const TModalWatchdog&) = delete;
  TModalWatchdog& operator=(const TModalWatchdog&) = delete;

 private:
  void Check();
  QTimer FTimer;
  QPointer<QWidget> FWindow;
  qint64 FSince = 0;
  int FTimeoutMs;
};

// One watchdog per test (the widget test entry installs it).
class TModalWatchdogListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override;
  void OnTestEnd(const ::testing::TestInfo&) override;

 private:
  std::unique_ptr<TModalWatchdog> FWatchdog;
};

// Waits until the window is exposed and painted, then takes its pixels from
// the screen (on xcb: what the X server holds for the window).
QImage GrabWindow(QWidget* aWindow);

// Compares aActual with the golden PNG aGoldenFile: a pixel differs when one
// of its channels differs by more than aTolerance; at most aMaxShare of the
// pixels may differ (and the sizes must match). A failure writes the actual
// picture and a diff picture (differing pixels red over a faded actual)
// beside the test's build folder and names them. XQV_UPDATE_GOLDEN=1 writes
// aActual as the golden instead (look at it before committing it).
::testing::AssertionResult MatchesGolden(const QImage& aActual, const QString& aGoldenFile, int aTolerance = 24,
                                         double aMaxShare = 0.003);

// xdotool on the test's own X server; false (with the tool's output in the
// test log) when it failed. XdoKey focuses the window first.
bool XdoKey(QWidget* aWindow, const QString& aKeys);
bool XdoClick(const QPoint& aGlobalPos);
// Clicks the centre of a widget.
bool XdoClickWidget(QWidget* aWidget);
// A double click of the left button at aGlobalPos.
bool XdoDoubleClick(const QPoint& aGlobalPos);
// Types aText as keystrokes into the focused widget of aWindow (focused
// first).
bool XdoType(QWidget* aWindow, const QString& aText);
// Presses the left button at aFrom, moves to aTo in aSteps (events are
// processed between the steps, as a hand gives the program time) and
// releases it there.
bool XdoDrag(const QPoint& aFrom, const QPoint& aTo, int aSteps = 12);
// The same drag as one xdotool run while the test keeps processing events,
// so a drag that runs an event loop of its own (QDrag) still gets its moves
// and its release. aHeldKey (e.g. "shift") is pressed once the button is
// down and held until the release.
bool XdoDragAsync(const QPoint& aFrom, const QPoint& aTo, int aSteps = 12, const QString& aHeldKey = QString());

// A label that starts a drag (move or copy) carrying aMimeType when the
// left button moves over it: a drag from another widget.
class TXqvTestDragSource : public QLabel {
 public:
  explicit TXqvTestDragSource(QString aMimeType) : QLabel(QStringLiteral("Drag me")), FMimeType(std::move(aMimeType)) {
    setMinimumSize(160, 40);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* aEvent) override {
    if (!(aEvent->buttons() & Qt::LeftButton)) return;
    auto* data = new QMimeData;
    data->setData(FMimeType, QByteArray("1"));
    QDrag drag(this);
    drag.setMimeData(data);
    drag.exec(Qt::MoveAction | Qt::CopyAction);
  }

 private:
  QString FMimeType;
};

}  // namespace xqvtest
