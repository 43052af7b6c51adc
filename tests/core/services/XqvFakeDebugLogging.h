/*
 * Reduces each logging call to one string and appends it to Lines through Add, under FLock.
 * Overloads with a format expand it first, exception entries take the form text, colon, message,
 * and TrackMethod also hands back a tracker. Levels, numbers, flags and binary data are dropped,
 * so a test can check that something was logged and with which text, but not at which level. A
 * test reads the result with Contains, or from Lines once logging has stopped.
 */
#pragma once
// A debug log for tests: keeps every entry as one text line, so a test can
// look for the line a failure must write (and for text that must never be
// written, such as secrets). Entries may come from any thread, as they do
// to the program's own log.
#include <QStringList>

#include <exception>
#include <mutex>

#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

class TXqvFakeDebugLogging : public TXqvService, public IXqvServiceDebugLogging {
 public:
  // Reading this directly bypasses FLock; while other threads may still log, go through Contains.
  QStringList Lines;

  // Matches a case-sensitive substring within one entry; text spread over two entries is not
  // found. Holds FLock for the whole search, so an append cannot change the list under the loop.
  bool Contains(const QString& aText) const {
    std::lock_guard<std::mutex> g(FLock);
    for (const QString& l : Lines)
      if (l.contains(aText)) return true;
    return false;
  }

  QString ServiceName() const override { return QStringLiteral("DebugLogging"); }
  // Entering and leaving record the bare name alike, so entries do not tell the two apart.
  void EnterThread(const QString& n) override { Add(n); }
  void EnterThread(TSiLevel, const QString& n) override { Add(n); }
  // The stored entry is the expanded text: "worker %d" with 1 becomes "worker 1".
  void EnterThread(const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  void EnterThread(TSiLevel, const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  void LeaveThread(const QString& n) override { Add(n); }
  void LeaveThread(TSiLevel, const QString& n) override { Add(n); }
  void LeaveThread(const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  void LeaveThread(TSiLevel, const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  // Keeps the name without the value, as LogInteger does: true and false give the same entry.
  void LogBoolean(const QString& n, bool) override { Add(n); }
  void LogBoolean(TSiLevel, const QString& n, bool) override { Add(n); }
  void LogDataSet(const QString& t, const IXqvLogRows*, bool) override { Add(t); }
  void LogDataSet(TSiLevel, const QString& t, const IXqvLogRows*, bool) override { Add(t); }
  void LogDebug(const QString& t) override { Add(t); }
  void LogDebug(const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  void LogError(const QString& t) override { Add(t); }
  void LogError(const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  // Takes the exception now being handled, so it has to be called inside a catch block to have a
  // message to add.
  void LogException(const QString& t) override { Add(t + QStringLiteral(": ") + XqvExceptionMessage(std::current_exception())); }
  void LogException(const QString& f, const QVariantList& a) override { LogException(Format(f, a)); }
  void LogException(const std::exception& e, const QString& t) override { Add(t + QStringLiteral(": ") + QString::fromUtf8(e.what())); }
  void LogException(const std::exception& e, const QString& f, const QVariantList& a) override { LogException(e, Format(f, a)); }
  void LogGraphic(const QString& t, const QByteArray&) override { Add(t); }
  void LogGraphic(TSiLevel, const QString& t, const QByteArray&) override { Add(t); }
  void LogInteger(const QString& n, qint64) override { Add(n); }
  void LogInteger(TSiLevel, const QString& n, qint64) override { Add(n); }
  void LogInteger(const QString& n, qint64, bool) override { Add(n); }
  void LogInteger(TSiLevel, const QString& n, qint64, bool) override { Add(n); }
  void LogMetaFile(const QString& t, const QByteArray&) override { Add(t); }
  void LogMetafile(TSiLevel, const QString& t, const QByteArray&) override { Add(t); }
  void LogSql(const QString& t, const QString& s) override { Add(t + QLatin1Char(' ') + s); }
  void LogSql(TSiLevel, const QString& t, const QString& s) override { Add(t + QLatin1Char(' ') + s); }
  // Title and items form one entry parted by spaces: "list" with a and b gives "list a b".
  void LogStringList(const QString& t, const QStringList& s) override { Add(t + QLatin1Char(' ') + s.join(QLatin1Char(' '))); }
  void LogStringList(TSiLevel, const QString& t, const QStringList& s) override { Add(t + QLatin1Char(' ') + s.join(QLatin1Char(' '))); }
  void LogText(const QString& t, const QString& x) override { Add(t + QLatin1Char(' ') + x); }
  void LogText(TSiLevel, const QString& t, const QString& x) override { Add(t + QLatin1Char(' ') + x); }
  void LogWarning(const QString& t) override { Add(t); }
  void LogWarning(const QString& f, const QVariantList& a) override { Add(Format(f, a)); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(const QString& n) override { return Track(n); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel, const QString& n) override { return Track(n); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(const QString& f, const QVariantList& a) override { return Track(Format(f, a)); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel, const QString& f, const QVariantList& a) override { return Track(Format(f, a)); }
  // The type is ignored, so the entry has the method name without its class.
  std::shared_ptr<ISiMethodTracker> TrackMethod(const std::type_info&, const QString& n) override { return Track(n); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel, const std::type_info&, const QString& n) override { return Track(n); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(const std::type_info&, const QString& f, const QVariantList& a) override { return Track(Format(f, a)); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel, const std::type_info&, const QString& f, const QVariantList& a) override { return Track(Format(f, a)); }

 private:
  // FLock is not recursive: code that already holds it must not call Add or Contains.
  void Add(const QString& s) {
    std::lock_guard<std::mutex> g(FLock);
    Lines << s;
  }
  mutable std::mutex FLock;
  // Records the name once, at the call, and returns a new tracker rather than null.
  std::shared_ptr<ISiMethodTracker> Track(const QString& n) {
    Add(n);
    return std::make_shared<ISiMethodTracker>();
  }
};
