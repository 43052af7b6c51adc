// Stand-alone run of the thumbnail cache under a sanitizer: 200 tasks, the
// cache cleared, the entry removed or replaced, or the cache destroyed
// while each one runs; then one task left alone.
#include <QCoreApplication>
#include <QImage>
#include <QThreadPool>
#include <cstdio>
#include "Xqv.Cli.Forms.Hint.Thumbnails.h"

static void Settle() {
  QThreadPool::globalInstance()->waitForDone();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QImage big(640, 480, QImage::Format_ARGB32);
  big.fill(Qt::blue);
  int done = 0;
  for (int i = 0; i < 200; ++i) {
    auto cache = std::make_unique<TXqvHintThumbnails>();
    cache->Add(QStringLiteral("x"), big.copy());
    cache->Start(QStringLiteral("x"), 100, [&done](const QString&, const QImage&) { ++done; }, {});
    switch (i % 4) {
      case 0: cache->Clear(); break;
      case 1: cache->Remove({QStringLiteral("x")}); break;
      case 2: cache.reset(); break;
      default: cache->Add(QStringLiteral("x"), big.copy()); break;
    }
    if (i % 8 == 7) QThreadPool::globalInstance()->waitForDone(); // some finish before the events run
    Settle();
  }
  TXqvHintThumbnails cache;
  cache.Add(QStringLiteral("x"), big);
  QImage result;
  cache.Start(QStringLiteral("x"), 100, [&result](const QString&, const QImage& p) { result = p; }, {});
  Settle();
  std::printf("done=%d result=%dx%d\n", done, result.width(), result.height());
  return done == 0 && result.width() == 100 ? 0 : 1;
}
