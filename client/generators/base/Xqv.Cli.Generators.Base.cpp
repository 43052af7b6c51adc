#include "Xqv.Cli.Generators.Base.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "Xqv.AsciiCase.h"
#include "Xqv.Cli.Options.Settings.Intf.h"
#include "Xqv.Cli.RVItem.Invisible.h"
#include "Xqv.Cli.RVItem.LibraryItems.h"
#include "Xqv.Cli.Schemas.Xqv5.Custom.h"
#include "Xqv.Cli.Data.ControlsSuspended.h"
#include "Xqv.Cli.Services.BuildActions.Intf.h"
#include "Xqv.Cli.Services.Components.RichView.h"
#include "Xqv.Cli.Services.Components.RichView.Xml.h"
#include "Xqv.Cli.Services.Scripter.h"
#include "Xqv.Script.h"
#include "Xqv.Cli.Services.Strings.Intf.h"
#include "Xqv.Di.h"
#include "Xqv.Parallel.h"
#include "Xqv.RichText.CodePages.h"
#include "Xqv.RichText.SaveHooks.h"
#include "Xqv.RichText.Style.h"
#include "Xqv.RichText.Edit.h"
#include "Xqv.RichText.Control.h"
#include "Xqv.Services.CancellationToken.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Services.Settings.h"
#include "Xqv.Utils.h"
#include "Xqv.Version.h"
#include "m_Cli_DataConnection.h"
#include "u_Cli_Func_Base.h"
#include "u_Cli_Func_Builds.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsLibraryOverrides.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_Dictionaries.h"
#include "u_Cli_Func_Editor.h"
#include "u_Cli_Func_Generator.h"
#include "u_Cli_Func_LibraryItems.h"
#include "u_Cli_Func_Templates.h"
#include "u_Cli_Func_Topics.h"

namespace {

using LT = TXqvGeneratorLogType;

// The kind number of counter library items.
constexpr int kCounterItemKind = 11;


// One indent level of the log for the guard's life.
class TLogIndentScope {
 public:
  explicit TLogIndentScope(TXqvGeneratorBase& aGenerator) : FGenerator(aGenerator) { FGenerator.LogIndent(true); }
  ~TLogIndentScope() { FGenerator.LogIndent(false); }
  TLogIndentScope(const TLogIndentScope&) = delete;
  TLogIndentScope& operator=(const TLogIndentScope&) = delete;

 private:
  TXqvGeneratorBase& FGenerator;
};

QString WithTrailingSlash(const QString& aPath) {
  if (aPath.isEmpty() || aPath.endsWith(QLatin1Char('/'))) return aPath;
  return aPath + QLatin1Char('/');
}

// The text fields of the project row that the settings write.
const char* const kProjectTextFields[] = {"author", "iddefaulttopic", "version", "copyright", "summary", "comment"};
// The project meta keys of the date and time formats.
const char* const kDateTimeFormatKeys[] = {"CurrentDateTime", "Date", "DateLong", "Day", "DayLong", "Month",
                                           "MonthLong", "Time", "TimeLong", "Year", "YearLong"};

// A cursor of its own on the open project's row; null when there is none.
std::unique_ptr<TXqvMemDataTable> ProjectRow() {
  TXqvMemDataTable* t = modDataConnection ? modDataConnection->DoGetTable_API(QStringLiteral("projects")) : nullptr;
  if (!t || !t->Active() || !XqvProjects) return nullptr;
  auto c = t->Clone();
  if (!c->Locate(QStringLiteral("idproject"), {XqvProjects->GetProjectId()})) return nullptr;
  return c;
}

// Adds a path to the sorted list of files that could not be written (letter
// case ignored, no duplicates).
void AddWriteError(QStringList& aList, const QString& aPath) {
  const auto at = std::lower_bound(aList.begin(), aList.end(), aPath, [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  if (at == aList.end() || at->compare(aPath, Qt::CaseInsensitive) != 0) aList.insert(at, aPath);
}

// The pool's key of a path: the same file whatever the letter case (a name
// of plain ASCII is folded without Qt's tables, to the same text).
QString PoolKey(const QString& aPath) { return XqvLowerAscii(aPath, true); }

// Whether aPath names the file being printed: mostly it is the very text
// that file was opened with, known equal without a compare.
bool IsOpenPath(const QString& anOpen, const QString& aPath) {
  return (anOpen.constData() == aPath.constData() && anOpen.size() == aPath.size()) || anOpen == aPath;
}

}  // namespace

// One output file of the pool. The path is the printing side's; the rest
// belongs to the writer's making thread.
struct TXqvGeneratorBase::TPooledFile {
  explicit TPooledFile(const QString& aPath) : Path(aPath), Native(QFile::encodeName(aPath)) {}
  TPooledFile(const TPooledFile&) = delete;
  TPooledFile& operator=(const TPooledFile&) = delete;
  const QString Path;
  const QByteArray Native;
  bool HandedOver = false;  // the printing side's: the writer has had bytes of it
  bool Created = false;     // made (or taken over) in this build: later bytes are appended
};

// Makes the files a build is about to print, empty, on a thread of its own,
// while the build still puts its pages together. A folder takes one new
// name at a time: the making of the tens of thousands of pages of a large
// site is otherwise what the printing of them waits for, at its end, and
// opening a file that is there costs a fraction of making it. A name that
// is there already is left as it is (the writer writes over it as ever),
// and none is made once the writer has come to it first. The writer's
// making thread takes a file made here instead of making it; the files made
// here and not taken by the time the build ends, or a script turns to the
// files itself, are deleted again (each only while it is still the empty
// file made here), so that the output holds what was printed and no more.
class TXqvGeneratorBase::TFilesAhead {
 public:
  explicit TFilesAhead(std::function<QStringList()> aPaths)
      : FThread([this, paths = std::move(aPaths)]() mutable { Run(std::move(paths)); }) {}
  ~TFilesAhead() { End(); }
  TFilesAhead(const TFilesAhead&) = delete;
  TFilesAhead& operator=(const TFilesAhead&) = delete;

  // True when aNative was made here and not taken yet: it is the caller's
  // now. Otherwise the name is the caller's to make, and is not made here.
  bool Take(const QByteArray& aNative) {
    if (!FReady.load(std::memory_order_acquire)) return false;
    const auto at = FPlaces.find(std::string_view(aNative.constData(), size_t(aNative.size())));
    if (at == FPlaces.end()) return false;
    std::atomic<uint8_t>& state = FStates[at->second];
    for (;;) {
      uint8_t s = state.load(std::memory_order_acquire);
      if (s == kMaking) {  // a single making, done in microseconds
        std::this_thread::yield();
        continue;
      }
      if (s != kNone && s != kMade) return false;
      if (state.compare_exchange_weak(s, kTaken, std::memory_order_acq_rel)) return s == kMade;
    }
  }

  // Stops the making and deletes what was made and not taken.
  void End() {
    if (FThread.joinable()) {
      FStop.store(true, std::memory_order_relaxed);
      FThread.join();
    }
    if (!FReady.load(std::memory_order_acquire)) return;
    for (size_t i = 0; i + 1 < FEnds.size(); ++i) {
      uint8_t made = kMade;
      if (!FStates[i].compare_exchange_strong(made, kTaken, std::memory_order_acq_rel)) continue;
      const std::string name(Name(i));
      struct stat st {};
      if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0 && st.st_nlink == 1 &&
          st.st_dev == FInodes[i].first && st.st_ino == FInodes[i].second)
        ::unlink(name.c_str());
    }
  }

 private:
  enum : uint8_t { kNone, kMaking, kMade, kTaken, kNotMade };

  std::string_view Name(size_t i) const {
    return std::string_view(FNames.constData() + FEnds[i], size_t(FEnds[i + 1] - FEnds[i]));
  }

  void Run(std::function<QStringList()> aPaths) {
    try {
      ReadNames(std::move(aPaths));
      Make();
    } catch (...) {
      // (out of memory) the writer makes every file itself
    }
  }
  // The names in one block; what they were made from is gone once they are.
  void ReadNames(std::function<QStringList()> aPaths) {
    const QStringList paths = std::exchange(aPaths, nullptr)();
    FEnds.reserve(size_t(paths.size()) + 1);
    FEnds.push_back(0);
    for (const QString& path : paths) {
      FNames += QFile::encodeName(path);
      FEnds.push_back(FNames.size());
    }
  }
  void Make() {
    const size_t n = FEnds.size() - 1;
    FStates.reset(new std::atomic<uint8_t>[n]());
    FInodes.reset(new std::pair<dev_t, ino_t>[n]());
    FPlaces.reserve(n);
    for (size_t i = 0; i < n; ++i) FPlaces.try_emplace(Name(i), i);  // a name twice: its first place answers
    FReady.store(true, std::memory_order_release);
    for (size_t i = 0; i < n && !FStop.load(std::memory_order_relaxed); ++i) {
      uint8_t none = kNone;
      if (!FStates[i].compare_exchange_strong(none, kMaking, std::memory_order_acq_rel)) continue;
      const std::string name(Name(i));
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      struct stat st {};
      if (fd >= 0 && ::fstat(fd, &st) == 0) FInodes[i] = {st.st_dev, st.st_ino};
      const int error = errno;
      if (fd >= 0) ::close(fd);
      FStates[i].store(fd >= 0 ? kMade : kNotMade, std::memory_order_release);
      // A full disk, a folder gone or not to be written: the writer meets
      // and reports it; nothing more is made here.
      if (fd < 0 && error != EEXIST && error != ENAMETOOLONG && error != EISDIR) break;
    }
  }

  QByteArray FNames;               // the native names, one after another
  std::vector<qsizetype> FEnds;    // where each begins, and the last one's end
  std::unique_ptr<std::atomic<uint8_t>[]> FStates;
  std::unique_ptr<std::pair<dev_t, ino_t>[]> FInodes;  // of the files made here
  std::unordered_map<std::string_view, size_t> FPlaces;  // each name's place (its text is in FNames)
  std::atomic<bool> FReady{false}, FStop{false};
  std::thread FThread;  // last: it starts once the rest is made
};

// Writes the pool's files on threads of their own, in the order they were
// handed over, so that creating thousands of pages overlaps the work that
// makes them. Two threads in a row: one makes (or opens) each file, which
// the file system does one at a time in a folder anyway; the other encodes
// the texts, writes the bytes and closes the file, so the making of the next
// file does not wait for that. Only one file is open for writing at a time
// (a build writes more pages than a process may hold open), and each
// file's bytes are written in the order handed over. A file that cannot be
// made or written is reported by path when the writing is finished; a file
// whose making failed is tried again with its next bytes, as the printing
// side used to.
class TXqvGeneratorBase::TOutputWriter {
 public:
  struct TFailures {
    QStringList Paths;        // not (completely) written
    QStringList OldNotGone;   // an old page that could not be deleted first
  };
  explicit TOutputWriter(TFilesAhead* aAhead)
      : FAhead(aAhead), FMaker([this] { Make(); }), FWriter([this] { Write(); }) {}
  ~TOutputWriter() {
    if (!FBatch.empty()) Send();
    {
      const std::lock_guard lock(FLock);
      FStop = true;
    }
    FWake.notify_all();
    FMaker.join();  // whatever was handed over is made first, and then written
    {
      const std::lock_guard lock(FLock);
      FStopWriting = true;
    }
    FWakeWriter.notify_all();
    FWriter.join();
  }
  TOutputWriter(const TOutputWriter&) = delete;
  TOutputWriter& operator=(const TOutputWriter&) = delete;

  // Hands bytes over. They go to the thread in batches (one wake-up for
  // many small pages); the caller waits while much is still to be written.
  // "Much" is tens of thousands of pages: making the files of a large site
  // takes longer than printing them, and what the template does after its
  // pages (a contents page, the search data) goes on meanwhile only if the
  // printing side is not still waiting for room when its pages are done.
  // The room is taken only while files are being made, after the build's
  // largest step (the whole HTML) has given its memory back.
  // The texts of a page are encoded on the writing thread: each one by
  // itself, as a write of each to the file would.
  void Post(std::shared_ptr<TPooledFile> aFile, QByteArray aBytes, QList<QString> aTexts, qsizetype aTextUnits,
            bool aBom) {
    TJob job{std::move(aFile), std::move(aBytes), std::move(aTexts), aBom, 0, {}};
    job.Weight = job.Bytes.size() + 2 * aTextUnits;
    if (aTextUnits >= kEncodeAheadUnits && XqvParallelThreads() > 1)
      for (qsizetype i = 0; i < job.Texts.size(); ++i)
        if (job.Texts[i].size() >= kEncodeAheadUnits) job.Ahead.emplace_back(i, EncodeAhead(job.Texts[i]));
    FBatchBytes += job.Weight;
    FBatch.push_back(std::move(job));
    if (FBatch.size() >= kBatchJobs || FBatchBytes >= kBatchBytes) Send();
  }
  // Waits until everything handed over is written and the open file closed;
  // answers (and forgets) what failed so far.
  TFailures Finish() {
    FBatch.push_back({});  // no file: close the open one
    Send();
    std::unique_lock lock(FLock);
    FDone.wait(lock, [&] { return AllDone(); });
    return std::exchange(FFailures, {});
  }

 private:
  // A long text (a large site's search data runs to tens of megabytes) is
  // encoded in parts on other threads as soon as it is handed over: the
  // writing thread comes to it only after the files before it are made, and
  // then has only the bytes to write, the last thing a build waits for.
  struct TEncodedAhead {
    QString Text;
    std::vector<qsizetype> Ends;    // of the parts, no surrogate pair cut
    std::vector<QByteArray> Parts;  // each written by the thread that ran it
    std::unique_ptr<TXqvParallelJob> Job;  // last: gone first, its running parts waited for
  };
  struct TJob {
    std::shared_ptr<TPooledFile> File;
    QByteArray Bytes;     // encoded already
    QList<QString> Texts;  // or these, to be written as UTF-8
    bool Bom = false;
    qsizetype Weight = 0;  // what it holds in memory, in bytes
    std::vector<std::pair<qsizetype, std::shared_ptr<TEncodedAhead>>> Ahead;  // by text index, rising
  };

  static constexpr qsizetype kEncodeAheadUnits = 1024 * 1024;

  // The end of the stretch of about aUnits units from aFrom: a surrogate
  // pair is never cut, so the stretches encoded one by one give the bytes of
  // the whole text encoded at once.
  static qsizetype StretchEnd(QStringView aText, qsizetype aFrom, qsizetype aUnits) {
    qsizetype end = std::min(aText.size(), aFrom + aUnits);
    if (end < aText.size() && aText[end - 1].isHighSurrogate()) ++end;
    return end;
  }

  static std::shared_ptr<TEncodedAhead> EncodeAhead(const QString& aText) {
    auto a = std::make_shared<TEncodedAhead>();
    a->Text = aText;
    for (qsizetype from = 0; from < aText.size(); from = a->Ends.back())
      a->Ends.push_back(StretchEnd(aText, from, kEncodeAheadUnits));
    a->Parts.resize(a->Ends.size());
    TEncodedAhead* self = a.get();
    a->Job = std::make_unique<TXqvParallelJob>(int(a->Ends.size()), [self](int k) {
      const qsizetype from = k ? self->Ends[size_t(k - 1)] : 0;
      self->Parts[size_t(k)] = QStringView(self->Text).sliced(from, self->Ends[size_t(k)] - from).toUtf8();
    });
    return a;
  }
  // A file from its opening to its closing: the making thread opens it, the
  // writing thread writes and closes it.
  struct TOpened {
    std::shared_ptr<TPooledFile> File;
    int Fd = -1;
    off_t Written = 0;     // bytes written since it was opened
    bool InPlace = false;  // an old page written over: cut to what was written at its close
    ~TOpened() {
      if (Fd >= 0) ::close(Fd);
    }
  };
  // The writing thread's work: a job's bytes, or (no job) the closing.
  struct TWrite {
    std::shared_ptr<TOpened> Opened;
    std::optional<TJob> Job;
  };
  static constexpr qsizetype kMaxPendingBytes = 512 * 1024 * 1024;
  static constexpr size_t kBatchJobs = 32;
  static constexpr qsizetype kBatchBytes = 256 * 1024;
  static constexpr int kMaxOpenAhead = 32;

  bool AllDone() const { return FJobs.empty() && !FBusy && FWrites.empty() && !FWriting; }

  void Send() {
    std::unique_lock lock(FLock);
    FDone.wait(lock, [&] { return FPendingBytes < kMaxPendingBytes; });
    FPendingBytes += FBatchBytes;
    for (TJob& job : FBatch) FJobs.push_back(std::move(job));
    FBatch.clear();
    FBatchBytes = 0;
    lock.unlock();
    FWake.notify_one();
  }

  // Called with the lock held, after a job's end: only what a waiter waits
  // for wakes it: all written (Finish), or room again (Send). A wake-up per
  // page made a waiting printing side switch in and out thousands of times
  // while the writer was catching up, and cost the writer a system call
  // per page.
  bool Ended(qsizetype aWeight) {
    const bool full = FPendingBytes >= kMaxPendingBytes;
    FPendingBytes -= aWeight;
    return AllDone() || (full && FPendingBytes < kMaxPendingBytes);
  }

  // A thread's next piece of work, marked busy; false once it is to stop
  // and nothing is left.
  template <class T>
  bool Take(std::deque<T>& aQueue, std::condition_variable& aWake, const bool& aStop, bool& aBusy, T& aNext) {
    std::unique_lock lock(FLock);
    aWake.wait(lock, [&] { return aStop || !aQueue.empty(); });
    if (aQueue.empty()) return false;
    aNext = std::move(aQueue.front());
    aQueue.pop_front();
    aBusy = true;
    return true;
  }

  // The making thread.
  void Make() {
    for (;;) {
      TJob job;
      if (!Take(FJobs, FWake, FStop, FBusy, job)) break;
      bool dropped = false;
      try {
        if (job.File) {
          if (FOpen && FOpen->File != job.File) FMade.push_back({std::exchange(FOpen, nullptr), std::nullopt});
          if (!FOpen) {
            ReserveOpening();
            FOpen = Open(job);
            if (!FOpen) OpeningEnded();
          }
          dropped = !FOpen;
        } else if (FOpen) {
          FMade.push_back({std::exchange(FOpen, nullptr), std::nullopt});
        }
      } catch (...) {
        if (job.File) Fail(job.File->Path);
        dropped = true;
      }
      const qsizetype weight = job.Weight;
      if (job.File && !dropped) FMade.push_back({FOpen, std::move(job)});
      bool wake = false;
      {
        std::unique_lock lock(FLock);
        FBusy = false;
        // Nothing more to make for now: what was made goes to be written
        // (so nothing is held here while the queues look empty).
        if (FMade.size() >= kBatchJobs || FJobs.empty()) HandToWriter(lock);
        wake = dropped ? Ended(weight) : AllDone();
      }
      if (wake) FDone.notify_all();
    }
    std::unique_lock lock(FLock);
    if (FOpen) FMade.push_back({std::exchange(FOpen, nullptr), std::nullopt});
    HandToWriter(lock);
  }

  // The making thread runs ahead of the writing one by a few dozen files at
  // most: each made file holds a descriptor until it is written and closed,
  // and a writer falling behind (a slow disk, a busy machine) must not make
  // the process run out of them. Making the files of a large site is the
  // slower of the two (a folder takes one new name at a time), so it should
  // not wait for the writing of a long page now and then either.
  void ReserveOpening() {
    std::unique_lock lock(FLock);
    if (FOpenAhead >= kMaxOpenAhead) {
      HandToWriter(lock);
      FRoomToOpen.wait(lock, [&] { return FOpenAhead < kMaxOpenAhead; });
    }
    ++FOpenAhead;
  }
  void OpeningEnded() {
    {
      const std::lock_guard lock(FLock);
      --FOpenAhead;
    }
    FRoomToOpen.notify_one();
  }

  void HandToWriter(std::unique_lock<std::mutex>&) {
    for (TWrite& w : FMade) FWrites.push_back(std::move(w));
    FMade.clear();
    FWakeWriter.notify_one();
  }

  // The writing thread.
  void Write() {
    for (;;) {
      TWrite w;
      if (!Take(FWrites, FWakeWriter, FStopWriting, FWriting, w)) break;
      try {
        if (w.Job)
          WriteJob(*w.Opened, *w.Job);
        else
          Close(*w.Opened);
      } catch (...) {
        Fail(w.Opened->File->Path);
      }
      const qsizetype weight = w.Job ? w.Job->Weight : 0;
      const bool closed = !w.Job;
      w = {};  // the bytes go before the waiter is told
      if (closed) OpeningEnded();
      bool wake = false;
      {
        const std::lock_guard lock(FLock);
        FWriting = false;
        wake = Ended(weight);
      }
      if (wake) FDone.notify_all();
    }
  }

  void Fail(const QString& aPath) {
    const std::lock_guard lock(FLock);
    AddWriteError(FFailures.Paths, aPath);
  }

  std::shared_ptr<TOpened> Open(const TJob& aJob) {
    TPooledFile& f = *aJob.File;
    auto opened = std::make_shared<TOpened>();
    opened->File = aJob.File;
    if (f.Created ? !Reopen(*opened) : !Create(*opened, aJob.Bom)) {
      Fail(f.Path);
      return nullptr;
    }
    return opened;
  }

  void WriteJob(TOpened& o, const TJob& aJob) {
    if (aJob.Texts.isEmpty()) {
      if (!WriteAll(o, aJob.Bytes.constData(), aJob.Bytes.size())) Fail(o.File->Path);
      return;
    }
    // Gathered into one buffer (kept from job to job), so that a page
    // printed in hundreds of pieces costs one write or a few.
    constexpr qsizetype kFlushAt = 256 * 1024;
    FEncoded.resize(0);
    bool ok = true;
    auto ahead = aJob.Ahead.begin();
    for (qsizetype i = 0; i < aJob.Texts.size(); ++i) {
      const QString& text = aJob.Texts[i];
      if (ahead != aJob.Ahead.end() && ahead->first == i) {
        ok = ok && WriteAll(o, FEncoded.constData(), FEncoded.size());
        FEncoded.resize(0);
        TEncodedAhead& a = *(ahead++)->second;
        for (int k = 0; k < int(a.Parts.size()); ++k) {
          a.Job->Wait(k);
          const QByteArray bytes = std::exchange(a.Parts[size_t(k)], {});
          ok = ok && WriteAll(o, bytes.constData(), bytes.size());
        }
        continue;
      }
      if (text.size() < kFlushAt) {
        AppendUtf8(FEncoded, text);
      } else {
        // A long text (the search data of a large site runs to tens of
        // megabytes) is encoded and written a stretch at a time, never a
        // surrogate pair cut: no copy of it all is made.
        ok = ok && WriteAll(o, FEncoded.constData(), FEncoded.size());
        FEncoded.resize(0);
        const QStringView view(text);
        for (qsizetype from = 0, end = 0; from < view.size(); from = end) {
          end = StretchEnd(view, from, kFlushAt);
          const QByteArray bytes = view.sliced(from, end - from).toUtf8();
          ok = ok && WriteAll(o, bytes.constData(), bytes.size());
        }
      }
      if (FEncoded.size() >= kFlushAt) {
        ok = ok && WriteAll(o, FEncoded.constData(), FEncoded.size());
        FEncoded.resize(0);
      }
    }
    ok = ok && WriteAll(o, FEncoded.constData(), FEncoded.size());
    if (!ok) Fail(o.File->Path);
  }

  // Appends aText as UTF-8, the bytes toUtf8 gives: a text of plain ASCII
  // (most of a page's markup) is narrowed straight into the buffer, without
  // a byte array of its own that is made, copied and freed for each piece.
  static void AppendUtf8(QByteArray& aOut, QStringView aText) {
    const qsizetype at = aOut.size(), n = aText.size();
    const char16_t* from = aText.utf16();
    aOut.resize(at + n);
    char* to = aOut.data() + at;
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
      seen |= from[i];
      to[i] = char(from[i]);
    }
    if (seen < 0x80) return;
    aOut.truncate(at);
    aOut += aText.toUtf8();
  }

  // The file's own descriptor, not Qt's file class: its open looks the file
  // up again (fstat) and every page pays for that.
  static bool WriteAll(TOpened& o, const char* aBytes, qsizetype aSize) {
    while (aSize > 0) {
      const ssize_t n = ::write(o.Fd, aBytes, size_t(aSize));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      o.Written += n;
      aBytes += n;
      aSize -= n;
    }
    return true;
  }

  static bool Opened(TOpened& o, int aFd) {
    o.Fd = aFd;
    o.Written = 0;
    return aFd >= 0;
  }

  // A page printed into again after another one: its later bytes go to its
  // end (after what the writing thread still writes of its earlier opening,
  // which comes first in that thread's order).
  static bool Reopen(TOpened& o) {
    return Opened(o, ::open(o.File->Native.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  }

  bool Create(TOpened& o, bool aBom) {
    TPooledFile& f = *o.File;
    // The folder may have gone since it was made (a script removed it).
    if (!OpenToCreate(o) && !(QDir().mkpath(QFileInfo(f.Path).absolutePath()) && OpenToCreate(o))) return false;
    if (aBom && !WriteAll(o, "\xEF\xBB\xBF", 3)) {
      Close(o);
      return false;
    }
    f.Created = true;
    return true;
  }

  // A name that is not there yet is made at once: the making itself says
  // whether it was there, so a new page needs no look-up first. The page of
  // the last build, when it is a plain file of one name, is written over and
  // cut to the new length when it is closed: no block of it is freed and
  // allocated again, which a delete and a create (or an emptying open) cost
  // on every page of a build made again. Anything else (a link, symbolic or
  // hard, or a file that cannot be opened for writing) is deleted and made
  // anew, so that nothing is written through.
  bool OpenToCreate(TOpened& o) {
    TPooledFile& f = *o.File;
    const char* native = f.Native.constData();
    if (FAhead && FAhead->Take(f.Native) && OpenMadeAhead(o)) return true;
    if (Opened(o, ::open(native, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) || errno != EEXIST) return o.Fd >= 0;
    struct stat st {};
    const bool named = ::lstat(native, &st) == 0;
    o.InPlace = named && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                Opened(o, ::open(native, O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    if (o.InPlace) return true;
    const QFileInfo fi(f.Path);
    if (named && fi.exists() && fi.isFile() && !QFile::remove(f.Path)) {
      const std::lock_guard lock(FLock);
      FFailures.OldNotGone.append(f.Path);
    }
    return Opened(o, ::open(native, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  }

  // The empty file made ahead for this name, if it is still that: a plain
  // file of one name with nothing in it. Otherwise the name takes the road
  // of any name that is there.
  static bool OpenMadeAhead(TOpened& o) {
    const int fd = ::open(o.File->Native.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_size == 0) return Opened(o, fd);
    ::close(fd);
    return false;
  }

  // A file whose bytes cannot all be written out is not complete.
  void Close(TOpened& o) {
    if (o.Fd < 0) return;
    bool ok = true;
    // What is left of the old page past the new end goes.
    if (std::exchange(o.InPlace, false)) ok = ::ftruncate(o.Fd, o.Written) == 0;
    if (::close(std::exchange(o.Fd, -1)) != 0) ok = false;
    if (!ok) Fail(o.File->Path);
  }

  TFilesAhead* const FAhead;  // or null; the making thread's to take from
  std::mutex FLock;
  std::condition_variable FWake, FWakeWriter, FDone, FRoomToOpen;
  int FOpenAhead = 0;  // files made and not closed yet
  std::deque<TJob> FJobs;    // to be made
  std::deque<TWrite> FWrites;  // made, to be written
  std::vector<TJob> FBatch;  // the printing side's, not yet sent
  qsizetype FBatchBytes = 0;
  qsizetype FPendingBytes = 0;
  bool FBusy = false, FWriting = false, FStop = false, FStopWriting = false;
  TFailures FFailures;
  std::shared_ptr<TOpened> FOpen;  // the making thread's only
  std::vector<TWrite> FMade;       // the making thread's, not yet handed on
  QByteArray FEncoded;             // the writing thread's only
  std::thread FMaker, FWriter;     // last: they start once the rest is made
};

// --- Creation -------------------------------------------------------------------

TXqvGeneratorBase::TXqvGeneratorBase() {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  FOptionsSettings = c.TryResolve<IXqvCliOptionsSettings>();
  FSvcBuildsActions = c.TryResolve<IXqvCliServiceBuildActions>();
  FSvcDebugLogging = c.TryResolve<IXqvServiceDebugLogging>();
  FSvcFiles = c.Resolve<IXqvServiceFiles>();
  FSvcGeneratorCache = c.Resolve<IXqvCliServiceGeneratorCache>();
  FSvcRichView = c.TryResolve<IXqvCliServiceRichView>();
  FSvcRichViewXml = c.TryResolve<IXqvCliServiceRichViewXml>();
  FSvcSettings = c.TryResolve<IXqvServiceSettings>();
  FSvcStrings = c.TryResolve<IXqvCliServiceStrings>();
  FCancellationToken = c.Resolve<IXqvServiceCancellationToken>();
  FSvcBuiltInScripter = c.Resolve<IXqvCliServiceScripter>();

  FGeneratorInfoPtr = GetGeneratorInfo();
  FSvcBuiltInScripter->RegisterAll();
  FSvcBuiltInScripter->SetVariableAddress_GeneratorInfo(&FGeneratorInfoPtr);
  FSvcBuiltInScripter->SetUseHtmlFilter(true);
  FSvcBuiltInScripter->SetCancellationToken(FCancellationToken);
  FPrintSubscription.emplace(FSvcBuiltInScripter->OnPrint(),
                             [this](const QString& aText) { FBuildInScripterOutput += aText; });
}

TXqvGeneratorBase::~TXqvGeneratorBase() {
  FPrintSubscription.reset();
  if (CurrentGenerator == this) CurrentGenerator = nullptr;
}

// --- Debug log ----------------------------------------------------------------------

void TXqvGeneratorBase::DebugLogException(const QString& aTrace) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogException(aTrace);
}

void TXqvGeneratorBase::DebugLogError(const QString& aText) const {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

QString TXqvGeneratorBase::CurrentBuildId() const { return GetGeneratorInfo()->GetCurrentBuildId(); }

// --- Log ------------------------------------------------------------------------------

void TXqvGeneratorBase::DoLog(const QString& aLogLines, TXqvGeneratorLogType aLogType) {
  TXqvGeneratorAbstract::Log(aLogLines, aLogType);
}

void TXqvGeneratorBase::WriteLogLine(const QString& aLogLines, TXqvGeneratorLogType aLogType) {
  if (OnLog) OnLog(this, aLogLines, aLogType, LogIndentLevel());
}

void TXqvGeneratorBase::Log(const QString& aLogLines, TXqvGeneratorLogType aLogType) {
  DoLog(aLogLines, aLogType);
  CheckCancellation();
}

void TXqvGeneratorBase::CheckCancellation() { FCancellationToken->RaiseIfCanceled(true); }

void TXqvGeneratorBase::Cancel() { FCancellationToken->Cancel(); }

void TXqvGeneratorBase::LogScriptMessages(const TXqvScriptMessageList& aMessages) {
  for (const TXqvScriptMessage& m : aMessages) {
    const QVariantList args{m.module, m.line, m.col, m.msg};
    switch (m.kind) {
      case llWarning: Log(Format(QStringLiteral("[Warning] %s (%d, %d): %s"), args), LT::ltWarning); break;
      case llError: Log(Format(QStringLiteral("[Error] %s (%d, %d): %s"), args), LT::ltError); break;
      default: Log(Format(QStringLiteral("%s (%d, %d): %s"), args), LT::ltText); break;
    }
  }
}

void TXqvGeneratorBase::LogScriptCompileResult(bool aSucceeded, const TXqvScriptMessageList& aMessages) {
  const int n = int(aMessages.size());
  if (aSucceeded && n == 0)
    Log(Format(XqvTr("Build successful with %d messages"), {n}), LT::ltVolatile);
  else if (aSucceeded)
    Log(Format(XqvTr("Build successful with %d messages"), {n}) + QLatin1Char(':'), LT::ltInfo);
  else
    Log(Format(XqvTr("%d errors occurred while building script"), {n}), LT::ltError);
  LogScriptMessages(aMessages);
}

void TXqvGeneratorBase::DoOnRvProgress(TRVLongOperation aOperation, TRVProgressStage aStage, int aPercentDone) {
  try {
    CheckCancellation();
    TXqvGeneratorAbstract::DoOnRvProgress(aOperation, aStage, aPercentDone);
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoOnRvProgress"));
    throw;
  }
}

// --- File name and template folder --------------------------------------------

void TXqvGeneratorBase::SetFileName(const QString& Value) {
  if (Value == FFileName) return;
  try {
    FFileName = Value;
    if (!FFileName.isEmpty() && QDir::isRelativePath(FFileName)) {
      const QString project = XqvProjects ? XqvProjects->GetProjectName() : QString();
      FFileName = QDir::cleanPath(QFileInfo(project).absolutePath() + QLatin1Char('/') + FFileName);
      Log(Format(XqvTr("Exporting to a relative path. Changed to \"%s\""), {FFileName}), LT::ltInfo);
    }
    FOutputPath = WithTrailingSlash(QFileInfo(FFileName).path());
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorBase.SetFileName(\"%s\")"), {Value});
    throw;
  }
}

void TXqvGeneratorBase::SetTemplatePath(const QString& Value) {
  if (Value == FTemplatePath) return;
  FTemplatePath = WithTrailingSlash(Value);
}

// --- Output file pool -------------------------------------------------------------

bool TXqvGeneratorBase::IsListedFile(const QStringList& aList, const QString& aFileName, const QString& aKey) {
  TListedIndex& x = FListedIndex;
  // Other code appends to the list, clears or replaces it: entries past the
  // indexed count are added; a list that shrank, moved to other storage or
  // holds another entry where the index ended is indexed again.
  const bool same = aList.constData() == x.Data && aList.size() >= x.Count &&
                    (x.Count == 0 || aList[x.Count - 1] == x.Last);
  if (!same) {
    x.Keys.clear();
    x.Keys.reserve(std::max(FExpectedFiles, aList.size()));
    x.Count = 0;
  }
  for (; x.Count < aList.size(); ++x.Count) {
    x.Last = aList[x.Count];
    // Mostly the name asked for last, which the caller then added.
    x.Keys.insert(x.Last == x.Asked ? x.AskedKey : PoolKey(x.Last));
  }
  x.Data = aList.constData();
  x.Asked = aFileName;
  x.AskedKey = aKey;
  return x.Keys.contains(x.AskedKey);
}

void TXqvGeneratorBase::WriteToFile(const QString& aFileName, const QString& aText) {
  CheckCancellation();
  if (!FFilePool) throw EInvalidOperation(QStringLiteral("Internal Error: \"%1\" is written outside a generation").arg(aFileName));
  // A page is printed in many pieces: a write to the file being printed
  // needs no pool look-up (a name spelt otherwise takes the long road).
  if (FOpenPooled && IsOpenPath(FOpenPooled->Path, aFileName)) {
    WritePooled(aText);
    return;
  }
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  const QString key = PoolKey(aFileName);
  // One look-up finds the file or makes its place; a place left empty (the
  // file could not be made) is taken out again.
  std::shared_ptr<TPooledFile>& pooled = (*FFilePool)[key];
  if (!pooled) {
    auto unmade = qScopeGuard([&] { FFilePool->remove(key); });
    try {
      // A path tried again after a failed folder is listed once.
      if (!IsListedFile(info._GeneratedFiles(), aFileName, key)) {
        QStringList& listed = info._GeneratedFiles();
        listed.append(aFileName);
        // The index holds for the list grown by this name (which it takes
        // in at the next look-up), wherever the list's storage moved to.
        FListedIndex.Data = listed.constData();
      }
      // Pages share few folders: each is made (or found) once per build,
      // and known by the name's own folder part (an absolute name's folder
      // follows from that part alone).
      const qsizetype slash = aFileName.lastIndexOf(QLatin1Char('/'));
      const QString spelt = slash > 0 && aFileName.startsWith(QLatin1Char('/')) ? aFileName.left(slash) : QString();
      if (spelt.isEmpty() || !FMadeFolders.contains(spelt)) {
        const QString folder = QFileInfo(aFileName).absolutePath();
        if (!FMadeFolders.contains(folder)) {
          if (!QDir().mkpath(folder))
            throw EInOutError(QStringLiteral("The folder \"%1\" can't be created").arg(folder));
          FMadeFolders.insert(folder);
        }
        if (!spelt.isEmpty()) FMadeFolders.insert(spelt);
      }
    } catch (const Exception&) {
      // Reported by path at the clean-up; the next write tries again.
      AddWriteError(FErrorFilePool, aFileName);
      return;
    }
    pooled = std::make_shared<TPooledFile>(aFileName);
    unmade.dismiss();
  }
  if (pooled != FOpenPooled) {
    HandOverPrinted();
    FOpenPooled = pooled;
    FPrintedBom = info.BOMOutput && !info.ForceOutputEncoding;
  }
  WritePooled(aText);
}

void TXqvGeneratorBase::WriteToFile(const QString& aFileName, const QString* aTexts, qsizetype aCount) {
  if (aCount <= 0) return;
  WriteToFile(aFileName, aTexts[0]);
  // The rest goes straight on when the file is open (it is not when it
  // could not be made: each text then tries again, as its own write would).
  for (qsizetype i = 1; i < aCount; ++i) {
    if (FOpenPooled && IsOpenPath(FOpenPooled->Path, aFileName)) {
      CheckCancellation();
      WritePooled(aTexts[i]);
    } else {
      WriteToFile(aFileName, aTexts[i]);
    }
  }
}

void TXqvGeneratorBase::WritePooled(const QString& aText) {
  if (GetGeneratorInfo()->ForceOutputEncoding) {
    if (!FPrintedTexts.isEmpty()) HandOverPrinted();  // in the order printed
    FPrinted += RVUnicodeToCodePage(aText, FEncodingCodePage.value_or(1252));
  } else {
    if (!FPrinted.isEmpty()) HandOverPrinted();
    // The writer's thread encodes the text; it shares the text's storage.
    // A text without storage of its own (raw data another part owns) is
    // copied, as that data may be gone before the writer comes to it; a
    // script's literal stays, and goes as it is.
    if (aText.isEmpty()) return;
    // A page comes in a few dozen pieces, mostly as many as the one before:
    // room for them at once.
    if (FPrintedTexts.capacity() == 0) FPrintedTexts.reserve(FPrintedPieces);
    if (aText.data_ptr().isMutable() || XqvScriptIsLastingText(aText))
      FPrintedTexts.append(aText);
    else
      FPrintedTexts.append(QString(aText.constData(), aText.size()));
    FPrintedUnits += aText.size();
  }
  // A long file goes to the writer in parts.
  if (FPrinted.size() + 2 * FPrintedUnits >= 1024 * 1024) HandOverPrinted();
}

// The printed file's bytes go to the writer; a file printed with nothing
// is still made.
void TXqvGeneratorBase::HandOverPrinted() {
  if (!FOpenPooled) return;
  if (FPrinted.isEmpty() && FPrintedTexts.isEmpty() && FOpenPooled->HandedOver) return;
  if (!FWriter) FWriter = std::make_unique<TOutputWriter>(FFilesAhead.get());
  FOpenPooled->HandedOver = true;
  FPrintedPieces = std::clamp<qsizetype>(FPrintedTexts.size(), 32, 4096);
  FWriter->Post(FOpenPooled, std::exchange(FPrinted, {}), std::exchange(FPrintedTexts, {}),
                std::exchange(FPrintedUnits, 0), FPrintedBom);
}

void TXqvGeneratorBase::FinishPendingOutput() {
  HandOverPrinted();
  FOpenPooled.reset();
  FPrinted.clear();
  FPrintedTexts.clear();
  FPrintedUnits = 0;
  if (FWriter) {
    const TOutputWriter::TFailures failed = FWriter->Finish();
    for (const QString& path : failed.Paths) AddWriteError(FErrorFilePool, path);
    if (FSvcDebugLogging)
      for (const QString& path : failed.OldNotGone)
        FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorBase.WriteToFile.DeleteFile(\"%s\")"), {path});
  }
  // Whoever looks at the files next sees those printed, and only those.
  EndFilesAhead();
}

void TXqvGeneratorBase::MakeFilesAhead(std::function<QStringList()> aPaths) {
  EndFilesAhead();
  if (XqvParallelThreads() > 1 && !FWriter) FFilesAhead = std::make_unique<TFilesAhead>(std::move(aPaths));
}

// The writer, which takes from it, is finished first (or is not there).
void TXqvGeneratorBase::EndFilesAhead() {
  if (FFilesAhead) FFilesAhead->End();
}

bool TXqvGeneratorBase::HasPendingWriteErrors() {
  FinishPendingOutput();
  return !FErrorFilePool.isEmpty();
}

void TXqvGeneratorBase::CloseFilePool() {
  FinishPendingOutput();
  FWriter.reset();
  FFilesAhead.reset();
  // A large site's pool holds tens of thousands of names: given back aside,
  // as the build goes on to its last steps.
  if (FFilePool) XqvReleaseAside(std::exchange(*FFilePool, {}));
}

void TXqvGeneratorBase::_CleanUpFilePool() {
  try {
    const QStringList failed = FErrorFilePool;
    FErrorFilePool.clear();
    for (const QString& path : failed)
      Log(Format(XqvTr("Couldn't write to file: \"%s\". Make sure you have the correct rights"), {path}), LT::ltError);
  } catch (const Exception& E) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.Compile._CleanUpFilePool"));
    Log(Format(QStringLiteral("%s: \"%s\""), {XqvTr("A problem occurred while cleaning-up file pool"), E.Message()}),
        LT::ltWarning);
  }
  FErrorFilePool.clear();
}

std::optional<TXqvGeneratorRunningEncoding> TXqvGeneratorBase::RunningEncoding() {
  auto* g = dynamic_cast<TXqvGeneratorBase*>(CurrentGenerator);
  if (!g) return std::nullopt;
  TXqvGeneratorRunningEncoding r;
  r.ForceOutputEncoding = g->GetGeneratorInfo()->ForceOutputEncoding;
  r.ProjectCharset = g->FEncodingCodePage ? g->FEncodingCharset : (XqvProjects ? XqvProjects->GetProjectCharset() : 0);
  return r;
}

// --- Link targets and built-in scripts ---------------------------------------------

bool TXqvGeneratorBase::GetTopicLinkTarget(const QString& aTopicId, QString& aTitle, int& aPage,
                                           QString& aBookmarkName) {
  aTitle.clear();
  aPage = 0;
  aBookmarkName.clear();
  TXqvTopicsInfo topic;
  if (!FSvcGeneratorCache || !FSvcGeneratorCache->GetTopicInfo(aTopicId, topic)) return false;
  aTitle = topic.Caption;
  aPage = -1;
  aBookmarkName = QStringLiteral("_topic_") + topic.HelpId;
  return true;
}

QString TXqvGeneratorBase::RunBuiltInScript(const QString& aScript, const QString& aName) {
  QString result;
  FSvcBuiltInScripter->LoadFromString(aScript, aName);
  Log(XqvTr("Building") + QLatin1Char(' ') + aName, LT::ltVolatile);
  bool ok = FSvcBuiltInScripter->CompileScript(true);
  LogScriptCompileResult(ok, FSvcBuiltInScripter->GetMessagesCompile());
  CheckCancellation();
  if (ok) {
    {
      std::vector<TXqvFuncTableState> states;
      SaveAllFuncTableStates(states);
      struct TRestore {
        std::vector<TXqvFuncTableState>& States;
        ~TRestore() { RestoreAllFuncTableStates(States); }
      } restore{states};
      TXqvDataControlsSuspended suspended;
      FBuildInScripterOutput.clear();
      Log(XqvTr("Running") + QLatin1Char(' ') + aName, LT::ltVolatile);
      ok = FSvcBuiltInScripter->RunScript(true);
    }
    result = FBuildInScripterOutput;
    FBuildInScripterOutput.clear();
    if (!ok) LogScriptMessages(FSvcBuiltInScripter->GetMessagesRuntime());
    CheckCancellation();
  }
  if (!ok) throw Exception(Format(XqvTr("An error occurred during script excecution for \"%s\""), {aName}));
  return result;
}

// --- The pipeline ----------------------------------------------------------------------

bool TXqvGeneratorBase::Compile() {
  try {
    return Compile(FFileName, FTemplatePath);
  } catch (const EOperationCancelled&) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.Compile"));
    DoLog(XqvTr("Generation has been canceled"), LT::ltError);
    return false;
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.Compile"));
    throw;
  }
}

bool TXqvGeneratorBase::RunStage(const std::function<bool()>& aStage, const QString& aStageName) {
  bool ok = DoRunGenerationStage(aStageName, false);
  if (ok && aStage) ok = aStage();
  return ok && DoRunGenerationStage(aStageName, true);
}

bool TXqvGeneratorBase::DoRunGenerationStage(const QString& aStageName, bool isAfter) {
  (void)aStageName;
  (void)isAfter;
  return true;
}

bool TXqvGeneratorBase::Compile(const QString& aFileName, const QString& aTemplatePath) {
  bool Result = false;
  try {
    TXqvDataControlsSuspended suspended;
    TXqvGeneratorInfo& info = *GetGeneratorInfo();
    info.SetLogInfoCount(0);
    info.SetLogWarningCount(0);
    info.SetLogErrorCount(0);
    info.BOMOutput = false;
    info.ForceOutputEncoding = false;
    ResetLogIndent();
    FInitialLibItems.reset();
    FInitialProjectDateTimeFormat.reset();
    FInitialProjectSettings.reset();
    FInitialTopic.reset();
    // Published for the run only: after any way out no other part of the
    // program takes the generation for a running one.
    TXqvCurrentGeneratorScope published(this);

    RunStage(nullptr, QString::fromLatin1(cXqvGenerationStageInit));

    std::exception_ptr error;
    try {
      ResolveTemplateAndOutput(aFileName, aTemplatePath);
      const QString fileNamePart = QFileInfo(FFileName).fileName().trimmed();
      if (fileNamePart.isEmpty()) {
        DebugLogError(QStringLiteral("Invalid FileName"));
        Log(XqvTr("Specified output file name is invalid."), LT::ltError);
      } else if (FTemplatePath.isEmpty() || !QFileInfo(FTemplatePath).isDir()) {
        DebugLogError(QStringLiteral("Template Not Found"));
        Log(XqvTr("The template folder can't be found on this system. Make sure the specified template is available."),
            LT::ltError);
      } else {
        Result = PrepareOutputAndTemplate();
      }

      RunStage(
          [this] {
            Log(XqvTr("Building generation cache"), LT::ltInfo);
            FSvcGeneratorCache->BuildCache();
            return true;
          },
          QString::fromLatin1(cXqvGenerationStageBuildCache));

      try {
        UseFirstGeneratedTopicAsDefault();
        LoadOverridenStyles();
        if (Result) {
          const bool r1 = DoRunBuildActions(0);
          const bool r2 = DoBeforeCompile();
          const bool r3 = DoCompile();
          const bool r4 = DoAfterCompile();
          Result = r1 && r2 && r3 && r4;
          // An output file that could not be written leaves the output
          // incomplete (its path is reported at the clean-up).
          if (HasPendingWriteErrors()) Result = false;
          if (Result) Result = DoRunBuildActions(1);
        }
      } catch (...) {
        FSvcGeneratorCache->Clear();
        throw;
      }
      FSvcGeneratorCache->Clear();
    } catch (...) {
      error = std::current_exception();
    }

    try {
      _CleanUp();
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    bool finalized = false;
    try {
      finalized = RunStage(nullptr, QString::fromLatin1(cXqvGenerationStageFinalize));
    } catch (...) {
      if (!error) error = std::current_exception();
    }
    if (error) std::rethrow_exception(error);
    Result = Result && finalized;
    if (Result) Result = DoExportBuildAssets();
    // A cancellation that a handler of the clean-up or the export took in
    // still ends the run as cancelled.
    if (FCancellationToken->IsCanceled()) throw EOperationCancelled(XqvTr("Operation canceled"));
    // The project names the output only once the whole run succeeded.
    if (Result) RecordLastGenerated();
    FLastResult = Result;
  } catch (...) {
    if (FSvcDebugLogging)
      FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorBase.Compile(\"%s\", \"%s\")"),
                                     {aFileName, aTemplatePath});
    throw;
  }
  return Result;
}

bool TXqvGeneratorBase::DoCompile() {
  CheckCancellation();
  return true;
}

bool TXqvGeneratorBase::DoAfterCompile() {
  CloseFilePool();
  CheckCancellation();
  return true;
}

bool TXqvGeneratorBase::DoRunBuildActions(int aWhen) {
  try {
    CheckCancellation();
    const TXqvBuildActionInstanceInfoArray actions =
        XqvBuildsActions ? XqvBuildsActions->GetBuildActionsList(CurrentBuildId(), aWhen == 0, aWhen == 1)
                         : TXqvBuildActionInstanceInfoArray();
    Log(aWhen == 0 ? XqvTr("Running pre-build actions...") : XqvTr("Running post-build actions..."), LT::ltInfo);
    TLogIndentScope indented(*this);
    if (actions.empty()) {
      Log(XqvTr("No build actions specified for this build"), LT::ltInfo);
      CheckCancellation();
      return true;
    }
    if (!FSvcBuildsActions) throw Exception(XqvTr("Build actions can't run: no build-actions service"));
    // The actions after a failed one are not run: they may rely on it.
    for (const TXqvBuildActionInstanceInfo& a : actions) {
      const bool ok = FSvcBuildsActions->RunBuildAction(a.id);
      CheckCancellation();
      if (!ok) return false;
    }
    return true;
  } catch (...) {
    if (FSvcDebugLogging) FSvcDebugLogging->LogException(QStringLiteral("TXqvGeneratorBase.DoRunBuildActions(%d)"), {aWhen});
    throw;
  }
}

// --- Template and output ---------------------------------------------------------------

void TXqvGeneratorBase::ResolveTemplateAndOutput(const QString& aFileName, const QString& aTemplatePath) {
  QString templatePath = aTemplatePath.trimmed();
  if (templatePath.isEmpty() && XqvTemplates) templatePath = XqvTemplates->GetDefaultTemplateFor(Kind()).folder;
  QString fileName = aFileName.trimmed();
  if (fileName.isEmpty()) {
    const QString title = XqvAsOnePathComponent(XqvProjects ? XqvProjects->GetProjectTitle() : QString());
    const QString extension = XqvTemplatesEx ? XqvTemplatesEx->GetTemplateInfoFromPath(templatePath).extension : QString();
    if (!title.isEmpty())
      fileName = WithTrailingSlash(FOptionsSettings ? FOptionsSettings->GetOutputUserPath() : QString()) + Kind() +
                 QLatin1Char('/') + title + QLatin1Char('.') + extension;
  }
  SetFileName(fileName);
  SetTemplatePath(templatePath);
}

bool TXqvGeneratorBase::PrepareOutputAndTemplate() {
  if (!QDir().mkpath(FOutputPath)) {
    DebugLogError(QStringLiteral("The output folder \"%1\" can't be created").arg(FOutputPath));
    Log(XqvTr("Can't create the specified output directory. Using a temporary output directory instead."),
        LT::ltWarning);
    SetFileName(FSvcFiles->TempPath_GetVolatile(NewCompactId(32)) + QFileInfo(FFileName).fileName());
  }
  try {
    if (QFileInfo(FFileName).exists() && IsFileInUse(FFileName))
      Log(XqvTr("The file to generate seems to be in use by another application. This might cause the generation to "
                "fail."),
          LT::ltWarning);
  } catch (const EOperationCancelled&) {
    throw;
  } catch (const Exception&) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.Compile.IsFileInUse"));
    Log(XqvTr("Couldn't check if the file is already in use. The output directory might not be valid or accessible "
              "at this time."),
        LT::ltWarning);
  }
  TXqvGeneratorInfo& info = *GetGeneratorInfo();
  info._AssetsList().clear();
  info.BOMOutput = false;
  info.ForceOutputEncoding = false;
  info._GeneratedFiles().clear();
  FListedIndex = {};
  info.ScrivaneVersion = QStringLiteral("Scrivane ") + XqvProgramVersion();
  info.OutputFile = FFileName;
  info.OutputDir = FOutputPath;
  info.SetSeenTopics({});
  info.SetTemplateInfo(XqvTemplatesEx ? XqvTemplatesEx->GetTemplateInfoFromPath(FTemplatePath) : TXqvTemplateInfo());
  DoCheckOutputDirectory();
  return TemplateUpdateWithInheritance() && TemplateCopyAssets();
}

bool TXqvGeneratorBase::TemplateUpdateWithInheritance() {
  Log(XqvTr("Preparing final template with inherited data") + QStringLiteral("..."), LT::ltInfo);
  const TXqvTemplateInfo own = XqvTemplatesEx ? XqvTemplatesEx->GetTemplateInfoFromPath(FTemplatePath) : TXqvTemplateInfo();
  if (own.inherits.isEmpty()) {
    Log(XqvTr("No inheritance information for this template"), LT::ltInfo);
    return true;
  }
  try {
    const TXqvTemplateInfo parent = XqvTemplates ? XqvTemplates->GetTemplateFromName(own.inherits, own.kind)
                                                 : TXqvTemplateInfo();
    if (parent.name.isEmpty()) {
      Log(Format(XqvTr("The parent %s template \"%s\" is missing on this system"), {own.kind, own.inherits}),
          LT::ltError);
      return false;
    }
    const QString work = FSvcFiles->TempPath_GetSession(NewCompactId(32));
    SetTemplatePath(work);
    QDir().mkpath(FTemplatePath);
    const bool merged = XqvTemplatesEx->CopyAndMergeTemplateToFolder(parent, FTemplatePath) &&
                        XqvTemplatesEx->CopyAndMergeTemplateToFolder(own, FTemplatePath);
    if (!merged) {
      Log(XqvTr("Unable to merge the base template with the parent template"), LT::ltError);
      return false;
    }
    return true;
  } catch (const EOperationCancelled&) {
    throw;
  } catch (const Exception&) {
    DebugLogException(QStringLiteral("Merge error"));
    Log(XqvTr("An error occurred while preparing the final template"), LT::ltError);
    return false;
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.TemplateUpdateWithInheritance"));
    throw;
  }
}

bool TXqvGeneratorBase::TemplateCopyAssets() {
  const QString source = FTemplatePath + QStringLiteral("assets/");
  if (!QFileInfo(source).isDir()) {
    Log(XqvTr("No assets found for this template. Nothing will be copied."), LT::ltInfo);
    return true;
  }
  Log(XqvTr("Assets found for this template. Copying assets to the output folder."), LT::ltInfo);
  try {
    TXqvGeneratorInfo& info = *GetGeneratorInfo();
    QStringList copied;
    CopyDirectoryRecursive(source, FOutputPath, &copied);
    // The copy reports no failure of its own: a file that is not there
    // afterwards was not copied.
    for (const QString& path : std::as_const(copied))
      if (!QFileInfo(path).isFile()) throw EInOutError(QStringLiteral("\"%1\" can't be copied").arg(path));
    info._AssetsList().append(copied);
    info._GeneratedFiles() = info._AssetsList();
    FListedIndex = {};
    for (QString& path : info._AssetsList())
      if (path.startsWith(FOutputPath, Qt::CaseInsensitive)) path = path.mid(FOutputPath.size());
    return true;
  } catch (const EOperationCancelled&) {
    throw;
  } catch (const Exception&) {
    DebugLogException(QStringLiteral("Error while copying assets"));
    Log(XqvTr("An error occurred while copying assets for this template. Make sure the assets folder is readable and "
              "the output folder is writable."),
        LT::ltError);
    return false;
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.TemplateCopyAssets"));
    throw;
  }
}

void TXqvGeneratorBase::UseFirstGeneratedTopicAsDefault() {
  if (!XqvProjects || !XqvTopicsEx) return;
  const QString project = QString::fromLatin1(kXqvProjectTopicId);
  const QString current = XqvProjects->GetProjectDefaultTopic();
  if (!current.isEmpty() && current != project) return;
  XqvProjects->SetProjectDefaultTopic(XqvTopicsEx->GetTopicNextGenerated(project, true));
  Log(XqvTr("Using the first generated topic as the default one as none were specified in project options."),
      LT::ltWarning);
}

void TXqvGeneratorBase::LoadOverridenStyles() {
  FOverridenStyles_SomeAreEnabled = false;
  FOverridenStyles = XqvBuildsStyles ? XqvBuildsStyles->GetBuildStyleList(CurrentBuildId()) : TXqvBuildStyleInfoArray();
  for (const TXqvBuildStyleInfo& s : std::as_const(FOverridenStyles))
    if (s.Enabled) FOverridenStyles_SomeAreEnabled = true;
}

// --- Overrides -----------------------------------------------------------------------------

bool TXqvGeneratorBase::DoBeforeCompile() {
  try {
    if (XqvDictionaries) XqvDictionaries->PauseLiveSpell();
    FEncodingCharset = XqvProjects ? XqvProjects->GetProjectCharset() : 0;
    FEncodingCodePage = LanguageIdToCodePage(FEncodingCharset);
    FFilePool.emplace();
    // Mostly a page per topic: room for as many at once, rather than the
    // pool's names hashed again each time it grows.
    FExpectedFiles = XqvTopics ? XqvTopics->GetTopicCount() + 16 : 0;
    FFilePool->reserve(FExpectedFiles);
    FMadeFolders.clear();
    FErrorFilePool.clear();
    if (XqvTopics) FInitialTopic = XqvTopics->GetCurrentTopic();
    if (XqvLibraryItems) {
      QStringList ids;
      for (const TXqvLibraryItemsInfo& item : XqvLibraryItems->GetItemList({})) ids.append(item.Id);
      FInitialLibItems = ids;
    }
    DoOverrideLibrarItems();
    DoOverrideProjectSettings();
    CheckCancellation();
    return true;
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoBeforeCompile"));
    throw;
  }
}

void TXqvGeneratorBase::DoOverrideLibrarItems() {
  try {
    if (XqvBuildsLibraryOverrides) XqvBuildsLibraryOverrides->_DoApplyOverrideToBuild(CurrentBuildId());
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoOverrideLibrarItems"));
    throw;
  }
}

void TXqvGeneratorBase::DoOverrideProjectSettings() {
  try {
    if (!XqvProjectsEx || !XqvProjectsMetaEx || !XqvBuildsMetaEx) return;
    FInitialProjectDateTimeFormat = XqvProjectsMetaEx->GetProjectDateTimeFormat();
    FInitialProjectSettings = XqvProjectsEx->GetProjectSettings();
    // Writing the settings back turns an empty field into empty text and
    // adds every format key; what was null or absent before is put back so.
    FInitialNullProjectFields.clear();
    if (const auto row = ProjectRow())
      for (const char* f : kProjectTextFields)
        if (row->IsNull(QLatin1String(f))) FInitialNullProjectFields << QLatin1String(f);
    FInitialAbsentFormatKeys.clear();
    if (XqvProjectsMeta && XqvProjects) {
      const QHash<QString, QString> stored = XqvProjectsMeta->ListAllKeyValuesForItemId(XqvProjects->GetProjectId());
      for (const char* k : kDateTimeFormatKeys)
        if (!stored.contains(QLatin1String(k))) FInitialAbsentFormatKeys << QLatin1String(k);
    }
    XqvProjectsMetaEx->SetProjectDateTimeFormat(XqvBuildsMetaEx->GetProjectDateTimeFormatOverrides(CurrentBuildId(), true));
    XqvProjectsEx->SetProjectSettings(XqvBuildsMetaEx->GetProjectSettingsOverrides(CurrentBuildId(), true));
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoOverrideProjectSettings"));
    throw;
  }
}

void TXqvGeneratorBase::DoOverrideStyles(TCustomRichView* anEditor, bool doLogVolatile) {
  if (!FOverridenStyles_SomeAreEnabled) return;
  try {
    Log(XqvTr("Overriding styles"), doLogVolatile ? LT::ltVolatile : LT::ltInfo);
    if (!anEditor) {
      if (FSvcDebugLogging) FSvcDebugLogging->LogWarning(QStringLiteral("Editor is not assigned"));
      return;
    }
    TRVStyleTemplateCollection changed = anEditor->Style().StyleTemplates;
    for (const TXqvBuildStyleInfo& s : std::as_const(FOverridenStyles)) {
      if (!s.Enabled) continue;
      const int at = changed.FindByName(s.Name);
      if (at < 0) continue;
      Log(Format(XqvTr("Overriding %s"), {s.Name}), LT::ltVolatile);
      if (!FSvcRichViewXml) throw Exception(QStringLiteral("Internal Error: no rich-text XML service"));
      TRVStyleTemplate& t = changed[at];
      const int id = t.Id;
      const QString name = t.Name;
      FSvcRichViewXml->DeserializeStyleTemplate(&t, s.Content);
      // Links between templates name ids; the override keeps the template's.
      t.Id = id;
      t.Name = name;
    }
    if (auto* edit = dynamic_cast<TCustomRichViewEdit*>(anEditor))
      edit->Editor().ChangeStyleTemplates(changed);
    else
      anEditor->Style().ChangeStyleTemplates(changed);
    // The conversions that follow would otherwise put the project's
    // templates back and write the build without its overrides.
    TXqvEditor::KeepOverriddenStyleTemplates(anEditor);
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoOverrideStyles(OBJECT)"));
    throw;
  }
}

namespace {
// What numbering counters looks at in an item, by its class: worked out once
// for each class, so that the walk over every item costs one look-up instead
// of three type tests.
enum class TCounterWalkKind : unsigned char { Other, Beginner, Separator, Counter };
TCounterWalkKind CounterWalkKindOf(const TCustomRVItemInfo& anItem) {
  thread_local std::unordered_map<const std::type_info*, TCounterWalkKind> known;
  const auto [at, fresh] = known.try_emplace(&typeid(anItem), TCounterWalkKind::Other);
  if (fresh) {
    const TCustomRVItemInfo* p = &anItem;
    if (dynamic_cast<const TXqvRVItemInvisibleTopicBeginner*>(p)) at->second = TCounterWalkKind::Beginner;
    else if (dynamic_cast<const TXqvRVItemInvisibleHtmlSepar*>(p)) at->second = TCounterWalkKind::Separator;
    else if (dynamic_cast<const TXqvRVItemLibCounter*>(p)) at->second = TCounterWalkKind::Counter;
  }
  return at->second;
}
}  // namespace

void TXqvGeneratorBase::DoUpdateCounters(TCustomRichView* anEditor, bool aContinue,
                                         const std::vector<std::pair<int, int>>* aBuiltInOnly) {
  try {
    if (!anEditor) throw EArgumentException(QStringLiteral("Internal Error: no document to number"));
    if (!FSvcRichView) throw Exception(QStringLiteral("Internal Error: no rich-text service"));
    // Asked for at the first counter: most parts have none.
    TXqvLibraryItemsInfoArray counters;
    TXqvTopicsInfoArray topics;
    bool listed = false;
    if (!aContinue) {
      FGeneratedCounterList.clear();
      FCounterLastNumbers.clear();
      FCounterTopic.clear();
    }
    QHash<QString, int>& lastNumber = FCounterLastNumbers;
    QString& currentTopic = FCounterTopic;
    // The topic of an HTML separator is worked out only when a counter
    // follows it (or at the end): a build has two separators per topic.
    const TXqvRVItemInvisibleHtmlSepar* lastSepar = nullptr;
    const auto topicNow = [&]() -> const QString& {
      if (lastSepar) currentTopic = std::exchange(lastSepar, nullptr)->AssociatedTopicId();
      return currentTopic;
    };
    // Topic captions by id, made at the first counter (a counter in every
    // topic would otherwise look through every topic each time).
    QHash<QString, QString> captions;
    const TXqvRVItemIterateFunc step = [&](TCustomRVData&, TCustomRVItemInfo* anItem, int, int) {
      CheckCancellation();
      if (anItem->IsText()) return true;  // most items; a type test costs more
      const TCounterWalkKind kind = CounterWalkKindOf(*anItem);
      if (kind == TCounterWalkKind::Other) return true;
      if (kind == TCounterWalkKind::Beginner) {
        lastSepar = nullptr;
        currentTopic = static_cast<const TXqvRVItemInvisibleTopicBeginner*>(anItem)->Text;
      } else if (kind == TCounterWalkKind::Separator) {
        lastSepar = static_cast<const TXqvRVItemInvisibleHtmlSepar*>(anItem);
      } else {  // a counter
        auto* counter = static_cast<TXqvRVItemLibCounter*>(anItem);
        if (!listed) {
          if (XqvLibraryItems) counters = XqvLibraryItems->GetItemList({kCounterItemKind});
          if (XqvTopics) topics = XqvTopics->GetTopicList(false);
          captions.reserve(qsizetype(topics.size()));
          // The first topic of an id is the one named, as before.
          for (const TXqvTopicsInfo& t : topics)
            if (!captions.contains(t.Id)) captions.insert(t.Id, t.Caption);
          listed = true;
        }
        int& number = lastNumber[counter->LibItemId()];
        ++number;
        counter->GeneratedCountValue = number;
        TXqvGenerationCounterInfo c;
        c.Caption = counter->Caption();
        c.Count = number;
        c.Id = counter->GetId();
        c.BookmarkName = counter->BookmarkName();
        c.LibItemId = counter->LibItemId();
        for (const TXqvLibraryItemsInfo& item : counters)
          if (item.Id.compare(c.LibItemId, Qt::CaseInsensitive) == 0) {
            c.LibItemName = item.Caption;
            break;
          }
        c.TopicId = topicNow();
        if (const auto at = captions.constFind(c.TopicId); at != captions.constEnd()) c.TopicCaption = *at;
        FGeneratedCounterList.insert(c.Id, c);
        // A report shows the number the counter got.
        counter->UpdateCounterText();
      }
      return true;
    };
    TCustomRVData& root = anEditor->RVData();
    if (!aBuiltInOnly) {
      FSvcRichView->IterateRVItems_Forward(&root, step, 0);
    } else {
      // The items between the ranges (and the cells of their tables), in the
      // order of the whole walk.
      int from = 0;
      for (const auto& [first, end] : *aBuiltInOnly) {
        FSvcRichView->IterateRVItems_ForwardIn(&root, from, first, step, 0);
        from = std::max(from, end);
      }
      FSvcRichView->IterateRVItems_ForwardIn(&root, from, root.ItemCount(), step, 0);
    }
    topicNow();  // a later part goes on from the topic this one ended in
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoUpdateCounters(EDITOR)"));
    throw;
  }
}

void TXqvGeneratorBase::RecordLastGenerated() {
  if (!XqvProjectsMeta || !XqvProjects) return;
  XqvProjectsMeta->SetItemMetaStringValue(XqvProjects->GetProjectId(), QStringLiteral("LastGenerated_") + Kind(),
                                          FFileName);
}

// --- Clean-up ------------------------------------------------------------------------------

void TXqvGeneratorBase::_CleanUp() {
  CloseFilePool();
  FFilePool.reset();
  FEncodingCodePage.reset();
  FOverridenStyles.clear();
  FOverridenStyles_SomeAreEnabled = false;
  _CleanUpFilePool();
  _CleanUpLibraryItems();
  if (FInitialProjectDateTimeFormat) {
    const TXqvProjectDateTimeFormat saved = *FInitialProjectDateTimeFormat;
    FInitialProjectDateTimeFormat.reset();
    XqvProjectsMetaEx->SetProjectDateTimeFormat(saved);
    for (const QString& key : std::as_const(FInitialAbsentFormatKeys))
      XqvProjectsMeta->DeleteKeyForItemId(XqvProjects->GetProjectId(), key);
    FInitialAbsentFormatKeys.clear();
  }
  if (FInitialProjectSettings) {
    const TXqvProjectSettings saved = *FInitialProjectSettings;
    FInitialProjectSettings.reset();
    XqvProjectsEx->SetProjectSettings(saved);
    if (!FInitialNullProjectFields.isEmpty())
      if (const auto row = ProjectRow()) {
        QStringList empty;
        for (const QString& f : std::as_const(FInitialNullProjectFields))
          if (!row->IsNull(f) && row->Value(f).toString().isEmpty()) empty << f;
        if (!empty.isEmpty()) {
          row->Edit();
          try {
            for (const QString& f : std::as_const(empty)) row->SetNull(f);
            row->Post();
          } catch (...) {
            row->Cancel();
            throw;
          }
        }
      }
    FInitialNullProjectFields.clear();
  }
  if (XqvDictionaries) XqvDictionaries->UpdateLiveSpell();
  if (FInitialTopic) {
    const QString saved = *FInitialTopic;
    FInitialTopic.reset();
    if (XqvTopics) XqvTopics->SetCurrentTopic(saved);
  }
}

void TXqvGeneratorBase::_CleanUpLibraryItems() {
  try {
    if (FInitialLibItems) {
      const QStringList initial = *FInitialLibItems;
      FInitialLibItems.reset();
      const QSet<QString> kept(initial.begin(), initial.end());
      if (XqvLibraryItems)
        for (const TXqvLibraryItemsInfo& item : XqvLibraryItems->GetItemList({}))
          if (!kept.contains(item.Id)) XqvLibraryItems->DeleteItem(item.Id);
    }
    if (XqvBuildsLibraryOverrides) XqvBuildsLibraryOverrides->_DoRestoreOriginalsToBuild(CurrentBuildId());
  } catch (const Exception& E) {
    FInitialLibItems.reset();
    DebugLogException(QStringLiteral("TXqvGeneratorBase.Compile._CleanUpLibraryItems"));
    Log(Format(QStringLiteral("%s: \"%s\""), {XqvTr("A problem occurred while cleaning-up library items"), E.Message()}),
        LT::ltWarning);
  }
}

// --- Build assets ----------------------------------------------------------------------------

void TXqvGeneratorBase::ExportBuildAsset(const TXqvBuildAssetInfo& anAsset) {
  const QString relative = XqvBuildAssetOutputPathToRelative(anAsset.outputpath);
  if (anAsset.source == 1)
    Log(Format(XqvTr("Exporting included content to \"%s\""), {relative}), LT::ltVolatile);
  else if (anAsset.source == 2)
    Log(Format(XqvTr("Copying file \"%s\" to \"%s\""), {anAsset.sourcepath, relative}), LT::ltVolatile);
  else
    return;
  // A stored path that leads out of the output folder (or names the folder
  // itself) is refused.
  if (relative.isEmpty())
    throw EInOutError(Format(XqvTr("The output path \"%s\" is not inside the output folder"), {anAsset.outputpath}));
  const QString destination = WithTrailingSlash(GetGeneratorInfo()->OutputDir) + relative;
  const QString folder = QFileInfo(destination).absolutePath();
  if (!QDir().mkpath(folder)) throw EInOutError(QStringLiteral("The folder \"%1\" can't be created").arg(folder));
  if (anAsset.source == 1) {
    const std::unique_ptr<QBuffer> content = XqvBuildsAssets->GetBuildAssetContent(anAsset.idbuildasset);
    if (!content || content->size() <= 0) {
      Log(XqvTr("Empty or invalid content: asset file hasn't been created."), LT::ltWarning);
      return;
    }
    QString reason;
    if (!XqvSaveWholeStreamToFile(content.get(), destination, &reason))
      throw EInOutError(QStringLiteral("\"%1\" can't be written: %2").arg(destination, reason));
    return;
  }
  QString source = anAsset.sourcepath;
  if (!QFileInfo(source).isFile() && XqvProjects)
    source = QFileInfo(XqvProjects->GetProjectName()).absolutePath() + QLatin1Char('/') + anAsset.sourcepath;
  if (anAsset.sourcepath.isEmpty() || !QFileInfo(source).isFile()) {
    Log(XqvTr("Source file doesn't exist: asset file hasn't been created."), LT::ltWarning);
    return;
  }
  if (QFileInfo::exists(destination)) QFile::remove(destination);
  if (!QFile::copy(source, destination))
    throw EInOutError(QStringLiteral("\"%1\" can't be copied to \"%2\"").arg(source, destination));
}

bool TXqvGeneratorBase::DoExportBuildAssets() {
  try {
    Log(XqvTr("Exporting build assets..."), LT::ltInfo);
    TLogIndentScope indented(*this);
    const TXqvBuildAssetInfoArray assets =
        XqvBuildsAssets ? XqvBuildsAssets->GetBuildAssetInfoList(CurrentBuildId()) : TXqvBuildAssetInfoArray();
    if (assets.isEmpty()) {
      Log(XqvTr("No assets have been attached to this build."), LT::ltInfo);
      return true;
    }
    for (const TXqvBuildAssetInfo& asset : assets) {
      if (XqvBuildsAssetsMeta &&
          XqvBuildsAssetsMeta->GetItemMetaBoolValue(asset.idbuildasset, QString::fromLatin1(kXqvBuildAssetAttachToDoc),
                                                    false))
        continue;
      try {
        ExportBuildAsset(asset);
      } catch (const EOperationCancelled&) {
        throw;
      } catch (const Exception& E) {
        Log(Format(XqvTr("An error occurred while exporting build assets: \"%s\""), {E.Message()}), LT::ltError);
        return false;
      }
    }
    return true;
  } catch (...) {
    DebugLogException(QStringLiteral("TXqvGeneratorBase.DoExportBuildAssets"));
    return false;
  }
}
