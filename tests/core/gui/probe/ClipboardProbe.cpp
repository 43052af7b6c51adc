// Two-process check of the large-stream clipboard: "driver" starts a copying
// and a pasting instance on the same display and reports what came across.
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QProcess>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "Xqv.Services.Clipboard.h"
#include "Xqv.Di.h"

namespace {
// A fixed start value makes the same bytes each time. The byte is taken from bits 16 to 23 because
// the low bits of such a generator repeat after short periods; the multiplication wraps in
// unsigned arithmetic.
QByteArray Payload(qint64 size) {
  QByteArray b(size, Qt::Uninitialized);
  quint32 x = 12345;
  for (qint64 i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    b[i] = static_cast<char>(x >> 16);
  }
  return b;
}

int Copy(QGuiApplication& app, qint64 size) {
  xqv::di::Container c;
  RegisterServiceClipboard(c);
  auto clip = c.Resolve<IXqvServiceClipboard>();
  const QByteArray data = Payload(size);
  QBuffer src;
  src.setData(data);
  src.open(QIODevice::ReadOnly);
  const QUuid id = clip->BeginCopy(true);
  TXqvClipboardStreamInfo info;
  info.FileName = QStringLiteral("payload.bin");
  clip->AddStream(info, &src);
  clip->SetAlternativeText(QStringLiteral("payload"));
  clip->EndCopy();
  // Printed after EndCopy, since the driver takes this line as the sign that the paste process can
  // start.
  std::printf("READY %s %s\n", QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().constData(),
              id.toString(QUuid::WithoutBraces).toLatin1().constData());
  // Output to a pipe is buffered in blocks; without the flush the line could stay here while the
  // driver waits for it.
  std::fflush(stdout);
  // Serve the clipboard until the paste side confirmed the cut.
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, [&] {
    if (clip->IsCutComplete(id)) {
      std::printf("CUT-COMPLETE\n");
      std::fflush(stdout);
      clip->Cleanup(id);
      app.quit();
    }
  });
  t.start(20);
  // Ends the process with code 3 if no paste is confirmed within a minute, so it cannot linger.
  QTimer::singleShot(60000, &app, [&] { app.exit(3); });
  return app.exec();
}

int Paste() {
  xqv::di::Container c;
  RegisterServiceClipboard(c);
  auto clip = c.Resolve<IXqvServiceClipboard>();
  // Waits at most 200 times 25 ms, about five seconds. Events have to be processed in between, or
  // this process would not learn of a clipboard change.
  for (int i = 0; i < 200 && !clip->CanPaste(); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(25);
  }
  const TXqvClipboardPasteInfo info = clip->GetPasteInfo();
  QBuffer dst;
  dst.open(QIODevice::WriteOnly);
  clip->ReadStream(0, &dst);
  // Confirming comes after reading, because the copying side cleans up its data as soon as it sees
  // the cut completed.
  clip->ConfirmPaste();
  std::printf("PASTED %d %s %s\n", info.StreamCount, info.WasCut ? "cut" : "copy",
              QCryptographicHash::hash(dst.data(), QCryptographicHash::Sha256).toHex().constData());
  return 0;
}

// Each return code names the step that failed: 10 the start of the copier or its first output, 11
// the paste, 12 the end of the copier, 13 a nonzero exit code.
int Driver(const QString& self) {
  QProcess copy;
  copy.start(self, {QStringLiteral("copy")});
  if (!copy.waitForStarted() || !copy.waitForReadyRead(60000)) return 10;
  const QByteArray ready = copy.readLine().trimmed();
  QProcess paste;
  paste.start(self, {QStringLiteral("paste")});
  if (!paste.waitForFinished(60000)) return 11;
  const QByteArray pasted = paste.readAllStandardOutput().trimmed();
  if (!copy.waitForFinished(60000)) return 12;
  const QByteArray rest = copy.readAllStandardOutput().trimmed();
  std::printf("%s\n%s\n%s\n", ready.constData(), pasted.constData(), rest.constData());
  std::fprintf(stderr, "%s%s", paste.readAllStandardError().constData(), copy.readAllStandardError().constData());
  return paste.exitCode() == 0 && copy.exitCode() == 0 ? 0 : 13;
}
}  // namespace

int main(int argc, char** argv) {
  const QString role = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
  if (role == QLatin1String("driver")) {
    // The driver opens no window and no clipboard, so it does without the GUI application that the
    // other two roles need.
    QCoreApplication app(argc, argv);
    return Driver(QCoreApplication::applicationFilePath());
  }
  QGuiApplication app(argc, argv);
  try {
    if (role == QLatin1String("copy")) return Copy(app, 64ll * 1024 * 1024);
    if (role == QLatin1String("paste")) return Paste();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(e.ClassName()), qPrintable(e.Message()));
    return 2;
  }
  return 1;
}
