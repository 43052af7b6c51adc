/*
 * Writes developer trace entries to a text file, or nothing at all unless a configuration file
 * switches the sink on. The service's constructor picks the session name and configuration path
 * from the identity and lets the sink load its settings and open the file. The many logging
 * overloads fill in a default level, format their text and end in Log, which passes title and body
 * to the sink. The tracking overloads end in Track, which returns an object that writes one entry
 * on creation and one on destruction. Trackers and service share the sink, whose mutex keeps
 * entries from different threads apart.
 */
#include "Xqv.Services.DebugLogging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <mutex>

#include "Xqv.SysUtils.h"

namespace {

// Indexed by TSiLevel, so the order must follow the enum; the same names are printed in entries
// and accepted by ParseLevel.
const char* const kLevelNames[] = {"Debug", "Verbose", "Message", "Warning", "Error", "Fatal", "Control"};

// Compares without regard to case or outer blanks, so " warning " gives lvWarning. An unknown name
// answers false and leaves aLevel as it was, which is how a misspelt setting keeps the default.
bool ParseLevel(const QString& aText, TSiLevel& aLevel) {
  const QString t = aText.trimmed().toLower();
  for (int i = 0; i <= lvControl; ++i) {
    if (t == QLatin1String(kLevelNames[i]).toString().toLower()) {
      aLevel = static_cast<TSiLevel>(i);
      return true;
    }
  }
  return false;
}

// A title is one line: a line break in an argument must not start what
// looks like an entry of its own.
QString OneLine(QString s) {
  // The pair goes first; otherwise a Windows line break would turn into two blanks.
  s.replace(QLatin1String("\r\n"), QLatin1String(" "));
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

// The file sink: disabled unless a configuration file enables it and names a
// file connection. Writes one UTF-8 line per entry (continuation lines of a
// body indented), serialised by a mutex.
class TXqvLogSink {
 public:
  // Reads "key = value" lines, then opens the log file if the result asks for one. Every early
  // return leaves FEnabled false and the sink silent. When a key appears twice, the last line
  // counts, except that an unreadable level changes nothing.
  void LoadConfiguration(const QString& aConfigPath, const QString& aAppName) {
    QFile f(aConfigPath);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    bool enabled = false;
    QString connections;
    for (QString line : lines) {
      line = line.trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
      const qsizetype eq = line.indexOf(QLatin1Char('='));
      // Skips lines without "=" and lines whose key is empty, such as "=true".
      if (eq <= 0) continue;
      const QString key = line.left(eq).trimmed().toLower();
      const QString value = line.mid(eq + 1).trimmed();
      if (key == QLatin1String("enabled")) {
        // Just "true" in any case or "1" switches logging on; "yes" counts as off.
        enabled = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || value == QLatin1String("1");
      } else if (key == QLatin1String("level")) {
        ParseLevel(value, FLevel);
      } else if (key == QLatin1String("defaultlevel")) {
        ParseLevel(value, FDefaultLevel);
      } else if (key == QLatin1String("connections")) {
        connections = value;
      }
    }
    // connections = file(filename="...", append="true"); other protocols
    // (pipes, network viewers) have no counterpart here and write nothing.
    static const QRegularExpression fileConn(
        QStringLiteral("^\\s*(file|text)\\s*\\((.*)\\)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at both ends, so the whole value must be one file(...) or text(...)
    // entry. For file(filename="a.log", append="false") the second capture is the text between the
    // parentheses.
    const QRegularExpressionMatch m = fileConn.match(connections);
    if (!enabled || !m.hasMatch()) return;
    // Finds name="value" pairs wherever they stand in the parentheses. Values must be in double
    // quotes; an unquoted option is not found and its default stays.
    static const QRegularExpression opt(QStringLiteral("([A-Za-z.]+)\\s*=\\s*\"([^\"]*)\""));
    QString fileName;
    bool append = true;
    auto it = opt.globalMatch(m.captured(2));
    while (it.hasNext()) {
      const auto om = it.next();
      const QString k = om.captured(1).toLower();
      if (k == QLatin1String("filename")) fileName = om.captured(2);
      else if (k == QLatin1String("append"))
        append = om.captured(2).compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    }
    if (fileName.isEmpty()) fileName = aAppName + QStringLiteral(".log");
    // A relative name is taken from the configuration file's folder, not from the current folder,
    // so the log lands in the same place however the program is started.
    if (QFileInfo(fileName).isRelative()) fileName = QFileInfo(aConfigPath).absolutePath() + QLatin1Char('/') + fileName;
    FFile.setFileName(fileName);
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    if (!FFile.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate))) return;
    // Traces name files, queries and projects: readable by the user only.
    FFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Set last, once the file is open, because Write relies on this flag alone before it uses
    // FFile.
    FEnabled = true;
  }

  bool Enabled() const { return FEnabled; }
  TSiLevel DefaultLevel() const { return FDefaultLevel; }

  // Entries below the configured level are dropped: with level=Warning (3) a Message (2) is
  // skipped and an Error (4) is written. A written entry reads like "<time> [Error] SiClient:
  // title", followed by the body lines.
  void Write(TSiLevel aLevel, const QString& aSession, const QString& aTitle, const QString& aBody = QString()) {
    if (!FEnabled || aLevel < FLevel) return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                   QStringLiteral(" [") + QLatin1String(kLevelNames[aLevel]) + QStringLiteral("] ") + aSession +
                   QStringLiteral(": ") + OneLine(aTitle) + QLatin1Char('\n');
    if (!aBody.isEmpty()) {
      // Each body line is indented by four blanks, so text in a body cannot pass for the start of
      // a new entry.
      const QStringList bodyLines = aBody.split(QLatin1Char('\n'));
      for (const QString& b : bodyLines) line += QStringLiteral("    ") + b + QLatin1Char('\n');
    }
    // The text is built before the lock is taken, so threads wait just for the file access. One
    // write under the lock keeps an entry and its body together.
    std::lock_guard<std::mutex> g(FLock);
    FFile.write(line.toUtf8());
    // Hands the entry to the system at once, so it does not sit in Qt's buffer if the process ends
    // abruptly.
    FFile.flush();
  }

 private:
  bool FEnabled = false;
  // The threshold for writing; lvDebug, the lowest level, lets everything through.
  TSiLevel FLevel = lvDebug;
  // The level given to entries whose caller names none. It is independent of FLevel, so a default
  // below the threshold silences those calls.
  TSiLevel FDefaultLevel = lvMessage;
  QFile FFile;
  std::mutex FLock;
};

// Writes "Enter: " on construction and "Leave: " on destruction, so the pair spans the lifetime of
// the last reference. It owns a share of the sink and can still write after the service is gone.
class TXqvMethodTracker : public ISiMethodTracker {
 public:
  TXqvMethodTracker(std::shared_ptr<TXqvLogSink> aSink, QString aSession, TSiLevel aLevel, QString aName)
      : FSink(std::move(aSink)), FSession(std::move(aSession)), FLevel(aLevel), FName(std::move(aName)) {
    FSink->Write(FLevel, FSession, QStringLiteral("Enter: ") + FName);
  }
  ~TXqvMethodTracker() override { FSink->Write(FLevel, FSession, QStringLiteral("Leave: ") + FName); }

 private:
  std::shared_ptr<TXqvLogSink> FSink;
  QString FSession;
  TSiLevel FLevel;
  QString FName;
};

// Formats a title; a bad format never fails a trace, it logs the raw text.
QString SafeFormat(const QString& aFmt, const QVariantList& aArgs) {
  try {
    return Format(aFmt, aArgs);
  } catch (...) {
    return aFmt;
  }
}

// Returns the message and puts the class name in aClassName. The program's own exceptions supply
// both themselves; for others the name comes from the dynamic type, and what() is read as UTF-8.
QString ExceptionText(const std::exception& e, QString& aClassName) {
  if (const auto* x = dynamic_cast<const Exception*>(&e)) {
    aClassName = x->ClassName();
    return x->Message();
  }
  aClassName = XqvClassNameOf(typeid(e));
  return QString::fromUtf8(e.what());
}

}  // namespace

class TXqvServiceDebugLogging : public TXqvService, public IXqvServiceDebugLogging {
 public:
  explicit TXqvServiceDebugLogging(TXqvLogIdentity aIdentity = TXqvLogIdentity::Client) {
    try {
      FSession = aIdentity == TXqvLogIdentity::Server ? QStringLiteral("SiServer") : QStringLiteral("SiClient");
      // Created before the configuration is read, so a failure while loading still leaves a sink
      // object behind, just a disabled one.
      FSink = std::make_shared<TXqvLogSink>();
      const QString config = XqvDebugLogConfigPath(aIdentity);
      if (QFileInfo::exists(config)) {
        QString appName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (appName.isEmpty()) appName = QStringLiteral("xqv10");
        FSink->LoadConfiguration(config, appName);
      }
    } catch (...) {
      // A logging set-up failure never stops the program; the sink stays silent.
    }
  }
  QString ServiceName() const override { return TXqvService::ServiceName(); }

  void EnterThread(const QString& n) override { Log(Def(), QStringLiteral("Enter thread: ") + n); }
  void EnterThread(TSiLevel l, const QString& n) override { Log(l, QStringLiteral("Enter thread: ") + n); }
  void EnterThread(const QString& f, const QVariantList& a) override { EnterThread(SafeFormat(f, a)); }
  void EnterThread(TSiLevel l, const QString& f, const QVariantList& a) override { EnterThread(l, SafeFormat(f, a)); }
  void LeaveThread(const QString& n) override { Log(Def(), QStringLiteral("Leave thread: ") + n); }
  void LeaveThread(TSiLevel l, const QString& n) override { Log(l, QStringLiteral("Leave thread: ") + n); }
  void LeaveThread(const QString& f, const QVariantList& a) override { LeaveThread(SafeFormat(f, a)); }
  void LeaveThread(TSiLevel l, const QString& f, const QVariantList& a) override { LeaveThread(l, SafeFormat(f, a)); }
  void LogBoolean(const QString& n, bool v) override { LogBoolean(Def(), n, v); }
  void LogBoolean(TSiLevel l, const QString& n, bool v) override {
    Log(l, n + QStringLiteral(" = ") + (v ? QStringLiteral("True") : QStringLiteral("False")));
  }
  void LogDataSet(const QString& t, const IXqvLogRows* d, bool r) override { LogDataSet(Def(), t, d, r); }
  void LogDataSet(TSiLevel l, const QString& t, const IXqvLogRows* d, bool r) override {
    // Tested first so that a silent log costs no walk through the rows.
    if (!Active()) return;
    QString body;
    if (d) {
      try {
        body = d->LogColumns().join(QLatin1Char('\t'));
        const QList<QStringList> rows = d->LogRows(r);
        // Columns and cells are separated by tabs, one row per line. If reading fails part way,
        // the entry is still written with what the body holds by then; a null data set logs the
        // title alone.
        for (const QStringList& row : rows) body += QLatin1Char('\n') + row.join(QLatin1Char('\t'));
      } catch (...) {
      }
    }
    Log(l, t, body);
  }
  void LogDebug(const QString& t) override { Log(lvDebug, t); }
  void LogDebug(const QString& f, const QVariantList& a) override { Log(lvDebug, SafeFormat(f, a)); }
  void LogError(const QString& t) override { Log(lvError, t); }
  void LogError(const QString& f, const QVariantList& a) override { Log(lvError, SafeFormat(f, a)); }
  void LogException(const QString& t) override {
    if (!Active()) return;
    // Null when no exception is being handled, in which case an error entry says so instead.
    std::exception_ptr e = std::current_exception();
    if (!e) {
      Log(lvError, QStringLiteral("LogException: no exception is being handled"));
      return;
    }
    const QString msg = OneLine(XqvExceptionMessage(e));
    // The message joins the title on one line: "Save: disk full", or just "disk full" for a blank
    // title.
    Log(lvError, t.trimmed().isEmpty() ? msg : t + QStringLiteral(": ") + msg);
  }
  void LogException(const QString& f, const QVariantList& a) override {
    if (!Active()) return;
    LogException(SafeFormat(f, a));
  }
  void LogException(const std::exception& e, const QString& t) override {
    if (!Active()) return;
    QString cls;
    const QString msg = OneLine(ExceptionText(e, cls));
    // Here the class name and message go into the body, under the caller's title.
    Log(lvError, t, cls + QStringLiteral(": ") + msg);
  }
  void LogException(const std::exception& e, const QString& f, const QVariantList& a) override {
    if (!Active()) return;
    LogException(e, SafeFormat(f, a));
  }
  void LogGraphic(const QString& t, const QByteArray& g) override { LogGraphic(Def(), t, g); }
  void LogGraphic(TSiLevel l, const QString& t, const QByteArray& g) override {
    Log(l, t, QStringLiteral("[graphic, %1 bytes]").arg(g.size()));
  }
  void LogInteger(const QString& n, qint64 v) override { LogInteger(Def(), n, v, false); }
  void LogInteger(TSiLevel l, const QString& n, qint64 v) override { LogInteger(l, n, v, false); }
  void LogInteger(const QString& n, qint64 v, bool h) override { LogInteger(Def(), n, v, h); }
  void LogInteger(TSiLevel l, const QString& n, qint64 v, bool h) override {
    QString s = n + QStringLiteral(" = ") + QString::number(v);
    // The unsigned cast shows negative values in two's complement: 255 gives "n = 255 (0xFF)" and
    // -1 ends in 0xFFFFFFFFFFFFFFFF.
    if (h) s += QStringLiteral(" (0x") + QString::number(static_cast<quint64>(v), 16).toUpper() + QLatin1Char(')');
    Log(l, s);
  }
  void LogMetaFile(const QString& t, const QByteArray& m) override { LogMetafile(Def(), t, m); }
  void LogMetafile(TSiLevel l, const QString& t, const QByteArray& m) override {
    Log(l, t, QStringLiteral("[metafile, %1 bytes]").arg(m.size()));
  }
  void LogSql(const QString& t, const QString& s) override { Log(Def(), t, s); }
  void LogSql(TSiLevel l, const QString& t, const QString& s) override { Log(l, t, s); }
  void LogStringList(const QString& t, const QStringList& s) override { Log(Def(), t, s.join(QLatin1Char('\n'))); }
  void LogStringList(TSiLevel l, const QString& t, const QStringList& s) override {
    Log(l, t, s.join(QLatin1Char('\n')));
  }
  void LogText(const QString& t, const QString& x) override { Log(Def(), t, x); }
  void LogText(TSiLevel l, const QString& t, const QString& x) override { Log(l, t, x); }
  void LogWarning(const QString& t) override { Log(lvWarning, t); }
  void LogWarning(const QString& f, const QVariantList& a) override { Log(lvWarning, SafeFormat(f, a)); }

  std::shared_ptr<ISiMethodTracker> TrackMethod(const QString& n) override { return Track(Def(), n); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel l, const QString& n) override { return Track(l, n); }
  std::shared_ptr<ISiMethodTracker> TrackMethod(const QString& f, const QVariantList& a) override {
    return Track(Def(), SafeFormat(f, a));
  }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel l, const QString& f, const QVariantList& a) override {
    return Track(l, SafeFormat(f, a));
  }
  std::shared_ptr<ISiMethodTracker> TrackMethod(const std::type_info& i, const QString& n) override {
    return Track(Def(), XqvClassNameOf(i) + QLatin1Char('.') + n);
  }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel l, const std::type_info& i, const QString& n) override {
    return Track(l, XqvClassNameOf(i) + QLatin1Char('.') + n);
  }
  std::shared_ptr<ISiMethodTracker> TrackMethod(const std::type_info& i, const QString& f,
                                                const QVariantList& a) override {
    // Only the method part is formatted; the class name is put in front afterwards, so its
    // characters are not read as format codes.
    return Track(Def(), XqvClassNameOf(i) + QLatin1Char('.') + SafeFormat(f, a));
  }
  std::shared_ptr<ISiMethodTracker> TrackMethod(TSiLevel l, const std::type_info& i, const QString& f,
                                                const QVariantList& a) override {
    return Track(l, XqvClassNameOf(i) + QLatin1Char('.') + SafeFormat(f, a));
  }

 private:
  // Tells whether the sink is on, not whether a given level passes; that test is made in Write.
  bool Active() const { return FSink && FSink->Enabled(); }
  TSiLevel Def() const { return FSink ? FSink->DefaultLevel() : lvMessage; }
  // The common end of the logging methods. Failures while writing are swallowed here, so that a
  // trace does not disturb the code being traced.
  void Log(TSiLevel aLevel, const QString& aTitle, const QString& aBody = QString()) {
    if (!Active()) return;
    try {
      FSink->Write(aLevel, FSession, aTitle, aBody);
    } catch (...) {
    }
  }
  std::shared_ptr<ISiMethodTracker> Track(TSiLevel aLevel, const QString& aName) {
    // A silent log still gives a real object that does nothing, so callers can hold and release
    // the result without a null test.
    if (!Active()) return std::make_shared<ISiMethodTracker>();
    return std::make_shared<TXqvMethodTracker>(FSink, FSession, aLevel, aName);
  }

  QString FSession;
  std::shared_ptr<TXqvLogSink> FSink;
};

QString XqvDebugLogConfigPath(TXqvLogIdentity aIdentity) {
  QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.endsWith(QLatin1Char('/'))) docs += QLatin1Char('/');
  return docs + QStringLiteral("Scrivane/Log/") +
         (aIdentity == TXqvLogIdentity::Server ? QStringLiteral("ConfigServer.sic")
                                               : QStringLiteral("ConfigClient.sic"));
}

void RegisterServiceDebugLogging(xqv::di::Container& aContainer, TXqvLogIdentity aIdentity) {
  // A factory is used because the constructor needs the identity. It is captured by value, since
  // the lambda may run after this function has returned.
  aContainer.RegisterFactory<IXqvServiceDebugLogging>(xqv::di::Lifetime::Singleton, [aIdentity]() {
    return std::make_shared<TXqvServiceDebugLogging>(aIdentity);
  });
}
