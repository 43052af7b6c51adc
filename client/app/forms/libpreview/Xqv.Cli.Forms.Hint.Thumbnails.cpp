#include "Xqv.Cli.Forms.Hint.Thumbnails.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <atomic>

QImage XqvScaleThumbnail(const QImage& aPicture, int aPreviewWidth) {
  const int larger = qMax(aPicture.width(), aPicture.height());
  if (aPreviewWidth <= 0 || larger <= aPreviewWidth) return aPicture;
  const double ratio = double(aPreviewWidth) / larger;
  const QSize size(qMax(1, qRound(aPicture.width() * ratio)), qMax(1, qRound(aPicture.height() * ratio)));
  return aPicture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// What the main thread knows of the cache while a task runs.
struct TXqvHintThumbnails::TOwner {
  TXqvHintThumbnails* Cache = nullptr;
};

struct TXqvHintThumbnails::TTask {
  QString Id;
  // Shared with the cache entry (and held until the hand-over, so that it
  // also tells the entry the task started from).
  std::shared_ptr<const QImage> Source;
  int PreviewWidth = 0;
  std::atomic<bool> Cancelled{false};
  // Written by the worker before it posts the hand-over, read after it.
  QImage Result;
  bool Failed = false;
  // Main thread only.
  std::shared_ptr<TOwner> Owner;
  TDone Done;
  TFailed OnFailed;
};

TXqvHintThumbnails::TXqvHintThumbnails() : FOwner(std::make_shared<TOwner>(TOwner{this})) {}

QImage TXqvHintThumbnails::Find(const QString& anId) const {
  const auto it = FCache.constFind(anId);
  return it == FCache.constEnd() ? QImage() : **it;
}

void TXqvHintThumbnails::Add(const QString& anId, const QImage& aPicture) {
  FCache.insert(anId, std::make_shared<const QImage>(aPicture));
}

TXqvHintThumbnails::~TXqvHintThumbnails() {
  CancelTask();
  FOwner->Cache = nullptr;
}

void TXqvHintThumbnails::Remove(const QStringList& anIds) {
  if (anIds.isEmpty()) {
    Clear();
    return;
  }
  for (const QString& id : anIds) FCache.remove(id);
}

void TXqvHintThumbnails::CancelTask() {
  if (FTask) FTask->Cancelled = true;
  FTask.reset();
}

bool TXqvHintThumbnails::Start(const QString& anId, int aPreviewWidth, TDone aDone, TFailed aFailed) {
  CancelTask();
  const auto it = FCache.constFind(anId);
  if (it == FCache.constEnd()) return false;
  auto task = std::make_shared<TTask>();
  task->Id = anId;
  task->Source = *it;
  task->PreviewWidth = aPreviewWidth;
  task->Owner = FOwner;
  task->Done = std::move(aDone);
  task->OnFailed = std::move(aFailed);
  FTask = task;
  ++FStarted;
  try {
    QThreadPool::globalInstance()->start([task] {
      if (task->Cancelled) return;
      try {
        task->Result = XqvScaleThumbnail(*task->Source, task->PreviewWidth);
      } catch (...) {
        task->Failed = true;
      }
      if (task->Cancelled) return;
      // The application object outlives the pool's tasks (it waits for
      // them when it goes), so it is always there to take the hand-over.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [task] {
            TXqvHintThumbnails* cache = task->Owner->Cache;
            if (!cache) return;
            cache->Finish(task);
          },
          Qt::QueuedConnection);
    });
  } catch (...) {
    FTask.reset();
    if (task->OnFailed) task->OnFailed(QStringLiteral("TwinHint.DoDisplayThumbnailContent.TTask.Start"));
    return false;
  }
  return true;
}

void TXqvHintThumbnails::Finish(const std::shared_ptr<TTask>& aTask) {
  if (aTask->Cancelled) return;
  if (FTask == aTask) FTask.reset();
  if (aTask->Failed) {
    if (aTask->OnFailed) aTask->OnFailed(QStringLiteral("TwinHint.DoDisplayThumbnailContent.TTask.Create"));
    return;
  }
  // The cache was emptied or the entry replaced meanwhile: the result
  // belongs to nobody.
  const auto it = FCache.find(aTask->Id);
  if (it == FCache.end() || *it != aTask->Source) return;
  try {
    *it = std::make_shared<const QImage>(aTask->Result);
    if (aTask->Done) aTask->Done(aTask->Id, aTask->Result);
  } catch (...) {
    FCache.remove(aTask->Id);
    if (aTask->OnFailed) aTask->OnFailed(QStringLiteral("TwinHint.DoDisplayThumbnailContent.TThread.Synchronize"));
  }
}
