#pragma once
// The preview window's thumbnail cache (decoded pictures by library item
// id, kept while the program runs) and the task that scales a large picture
// down on the global thread pool, one at a time.
//
// The cache and the task share each picture through a shared pointer, so a
// cache that drops the entry meanwhile never leaves the task on freed
// memory: the picture goes with whichever lets it go last. The result reaches the main thread only
// when the task was not cancelled and the cache object still exists, and
// the cache takes it only when it still holds the picture the task started
// from. Everything but the scaling runs on the main thread.
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The picture with its larger side reduced to aPreviewWidth, when it is
// larger than that; otherwise the picture itself.
QImage XqvScaleThumbnail(const QImage& aPicture, int aPreviewWidth);

class TXqvHintThumbnails {
 public:
  // The result of a task, on the main thread.
  using TDone = std::function<void(const QString& anId, const QImage& aThumbnail)>;
  // A failure, on the main thread, with its trace text.
  using TFailed = std::function<void(const QString& aTrace)>;

  TXqvHintThumbnails();
  // Cancels the task; a result that arrives later is dropped.
  ~TXqvHintThumbnails();
  TXqvHintThumbnails(const TXqvHintThumbnails&) = delete;
  TXqvHintThumbnails& operator=(const TXqvHintThumbnails&) = delete;

  bool Contains(const QString& anId) const { return FCache.contains(anId); }
  // A null picture when the id is not cached.
  QImage Find(const QString& anId) const;
  void Add(const QString& anId, const QImage& aPicture);
  // Removes those ids, or every entry for an empty list.
  void Remove(const QStringList& anIds);
  void Clear() { FCache.clear(); }
  int Count() const { return int(FCache.size()); }

  // Cancels the previous task and starts scaling the cached picture of
  // anId to aPreviewWidth. aDone gets the picture (scaled or not) once the
  // task is done, unless it was cancelled, this object went or the cache
  // no longer holds the picture the task started from; the cache then
  // holds the result. False when the id is not cached (nothing started).
  bool Start(const QString& anId, int aPreviewWidth, TDone aDone, TFailed aFailed);
  // Asks the running task to stop (it checks before and after scaling).
  void CancelTask();
  // How many tasks were started (for the checks of the window).
  int TasksStarted() const { return FStarted; }

 private:
  struct TTask;
  struct TOwner;
  void Finish(const std::shared_ptr<TTask>& aTask);

  QHash<QString, std::shared_ptr<const QImage>> FCache;
  std::shared_ptr<TTask> FTask;
  std::shared_ptr<TOwner> FOwner;  // read and cleared on the main thread only
  int FStarted = 0;
};
