// A second running instance of ours for the clipboard check between two
// processes: it makes the project FILE, waits until the display's clipboard
// holds copied topics, runs Paste with its table of contents focused,
// saves and prints "PASTED".
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QThread>

#include <cstdio>

#include "../../TopicCommandsRig.h"
#include "Xqv.Services.Clipboard.h"

namespace {

bool WaitFor(const std::function<bool()>& aDone, int aTimeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!aDone() && t.elapsed() < aTimeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  return aDone();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 1;
  const QString file = QString::fromLocal8Bit(argv[1]);
  try {
    topictest::TRig rig;
    if (XqvProjects->NewProject(file).isEmpty()) return 6;
    rig.ShowTree();
    rig.SetCurrentTopic(XQV_PROJECT_TOPIC_ID);
    QTreeView& tree = rig.Toc.Tree;
    tree.resize(300, 300);
    tree.show();
    tree.activateWindow();
    tree.setFocus();
    tree.setCurrentIndex(tree.model()->index(0, 0));
    if (!WaitFor([&] { return QApplication::focusWidget() == &tree; }, 10000)) return 7;
    const auto copied = [] {
      const QMimeData* d = QGuiApplication::clipboard()->mimeData();
      return d && d->hasFormat(QLatin1String(cXqvMimeTopic));
    };
    if (!WaitFor(copied, 20000)) return 5;
    if (!rig.Run("actnPaste")) return 4;
    XqvProjects->SaveProject();
    XqvProjects->CloseProject();
    std::printf("PASTED\n");
    std::fflush(stdout);
    return 0;
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(e.ClassName()), qPrintable(e.Message()));
    return 2;
  }
}
