/*
 * Builds a fixed-size wait window and updates it on behalf of whichever thread reports progress.
 * ForceClose, SetLog and ShowMessage each start with a thread check: a call from another thread
 * queues the same method to the window's thread and returns at once, so the labels and the bar are
 * touched on that thread alone. FormShow withdraws the permission to close and ForceClose grants
 * it, which lets one window object serve many waits.
 */
#include "Xqv.Cli.Forms.WaitStatus.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QThread>

#include "Xqv.Cli.Ui.Container.h"
#include "Xqv.Cli.Ui.ImageList.h"
#include "Xqv.SysUtils.h"

namespace {

// A one-line label that cuts its text with an ellipsis.
class TEllipsisLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  // Cuts the text at paint time to the current width, so text() keeps the whole string. The base
  // paintEvent is not called, so the label's own alignment and frame have no effect here.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = contentsRect();
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
  }
};

// Runs aWork on the main thread: at once there, queued from any other.
template <class F>
bool QueuedFromOtherThread(QObject* aWindow, F aWork) {
  // False tells the caller to do the work itself, inline; true means it was queued and the caller
  // must return.
  if (QThread::currentThread() == aWindow->thread()) return false;
  // The window is the context of the call, so Qt drops the work if the window is destroyed first.
  // Callers must capture by value, because their arguments may be gone when it runs.
  QMetaObject::invokeMethod(aWindow, std::move(aWork), Qt::QueuedConnection);
  return true;
}

}  // namespace

TwinWaitStatus::TwinWaitStatus(QWidget* aParent) : TXqvForm(aParent) {
  setObjectName(QStringLiteral("winWaitStatus"));
  setWindowTitle(XqvTr("Please wait") + QStringLiteral("..."));
  // A dialog border without the title bar's buttons.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(474, 166);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* pnlHeader = new QFrame(this);
  pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
  pnlHeader->setFixedHeight(57);
  pnlHeader->setAutoFillBackground(true);
  pnlHeader->setBackgroundRole(QPalette::Base);
  auto* header = new QHBoxLayout(pnlHeader);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(0);
  auto* pnlSubHeader = new QWidget(pnlHeader);
  pnlSubHeader->setObjectName(QStringLiteral("pnlSubHeader"));
  auto* texts = new QVBoxLayout(pnlSubHeader);
  texts->setContentsMargins(10, 10, 10, 0);
  texts->setSpacing(2);
  lblTitle = new QLabel(pnlSubHeader);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  QFont bold = lblTitle->font();
  bold.setBold(true);
  lblTitle->setFont(bold);
  lblMessage = new QLabel(pnlSubHeader);
  lblMessage->setObjectName(QStringLiteral("lblMessage"));
  texts->addWidget(lblTitle);
  texts->addWidget(lblMessage);
  texts->addStretch(1);
  header->addWidget(pnlSubHeader, 1);
  imgHeader = new QLabel(pnlHeader);
  imgHeader->setObjectName(QStringLiteral("imgHeader"));
  // 32 pixels of image and 10 on each side give 52, which fits in the header's height of 57.
  imgHeader->setFixedSize(32 + 20, 32 + 20);
  imgHeader->setAlignment(Qt::AlignCenter);
  if (const TXqvImageList* large = XqvProgramImageList(TXqvImageListKind::Large))
    imgHeader->setPixmap(large->Pixmap(24, 32));
  header->addWidget(imgHeader, 0, Qt::AlignVCenter);
  root->addWidget(pnlHeader);
  auto* bvlSeparTop = new QFrame(this);
  bvlSeparTop->setObjectName(QStringLiteral("bvlSeparTop"));
  bvlSeparTop->setFrameShape(QFrame::HLine);
  bvlSeparTop->setFrameShadow(QFrame::Sunken);
  root->addWidget(bvlSeparTop);

  auto* body = new QVBoxLayout();
  // The right margin comes to 474 - 42 - 377 = 55, which leaves the status line and the bar 377
  // pixels wide.
  body->setContentsMargins(42, 0, 474 - 42 - 377, 0);
  body->setSpacing(6);
  body->addStretch(1);
  lblStatus = new TEllipsisLabel(XqvTr("Please wait") + QStringLiteral("..."), this);
  lblStatus->setObjectName(QStringLiteral("lblStatus"));
  lblStatus->setFixedHeight(17);
  body->addWidget(lblStatus);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedHeight(20);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  body->addWidget(ProgressBar);
  body->addStretch(1);
  root->addLayout(body, 1);
}

// Needed on each show: an earlier ForceClose left the flag true, and the next wait could then be
// closed by the user.
void TwinWaitStatus::FormShow() { FCloseAllowed = false; }

void TwinWaitStatus::ForceClose() {
  if (QueuedFromOtherThread(this, [this] { ForceClose(); })) return;
  // Must come before close(), since FormCloseQuery answers with this flag.
  FCloseAllowed = true;
  close();
}

void TwinWaitStatus::SetLog(const QString& aText, int aPos, int aMax) {
  if (QueuedFromOtherThread(this, [this, aText, aPos, aMax] { SetLog(aText, aPos, aMax); })) return;
  lblStatus->setText(aText.isEmpty() ? XqvTr("Please wait") + QStringLiteral("...") : aText);
  // A position that makes no sense as a fraction selects the busy bar: (-1, 10), (0, 0) and (11,
  // 10) do, while (3, 10) shows 30 percent.
  const bool marquee = aPos < 0 || aMax < 1 || aMax < aPos;
  if (marquee != FMarquee) {
    FMarquee = marquee;
    // Qt shows a moving busy indicator for the range 0 to 0. The range is set only when the mode
    // changes.
    if (marquee) ProgressBar->setRange(0, 0);
    else ProgressBar->setRange(0, 100);
  }
  if (!marquee) {
    // The maximum goes first because QProgressBar ignores a value outside its range: going from a
    // maximum of 100 to (150, 200), the 150 would be lost.
    ProgressBar->setMaximum(aMax);
    ProgressBar->setValue(aPos);
  }
}

void TwinWaitStatus::ShowMessage(const QString& aTitle, const QString& aMessage) {
  if (QueuedFromOtherThread(this, [this, aTitle, aMessage] { ShowMessage(aTitle, aMessage); })) return;
  lblTitle->setText(aTitle);
  lblMessage->setText(aMessage);
  if (!isVisible()) show();
}

void RegisterFormWaitStatus(xqv::di::Container& aContainer) {
  XqvRegisterForm<IXqvCliFormWaitStatus, TwinWaitStatus>(aContainer);
}
