/*
 * Looks a server up in a text file and adds a line for one that is not there, all under one lock
 * of the process.
 */
#include "Xqv.Services.KnownHosts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

#include <mutex>

namespace {
std::mutex& FileLock() {
  static std::mutex m;
  return m;
}
}  // namespace

TXqvKnownHostResult XqvCheckKnownHost(const QString& aFile, const QString& aServer, const QString& aFingerprint) {
  // One check at a time in the process: two first contacts at once must not
  // lose each other's line.
  std::lock_guard<std::mutex> g(FileLock());
  QByteArray text;
  {
    QFile f(aFile);
    if (f.open(QIODevice::ReadOnly)) text = f.readAll();
  }
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    // The first line naming the server decides. aServer must not contain a space, since the name
    // on a line ends at the first one.
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || blank < 0 || line.left(blank) != aServer) continue;
    TXqvKnownHostResult r;
    r.Recorded = line.mid(blank + 1).trimmed();
    r.Check = r.Recorded == aFingerprint ? TXqvKnownHostCheck::khMatched : TXqvKnownHostCheck::khChanged;
    return r;
  }
  QDir().mkpath(QFileInfo(aFile).absolutePath());
  // Without this, a last line lacking its line end would run together with the new one.
  if (!text.isEmpty() && !text.endsWith('\n')) text += '\n';
  text += (aServer + QLatin1Char(' ') + aFingerprint + QLatin1Char('\n')).toUtf8();
  QSaveFile out(aFile);
  TXqvKnownHostResult r;
  // r still says khNotRecorded here. QSaveFile replaces the old file only in commit(), so a failed
  // write leaves it as it was.
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) return r;
  QFile::setPermissions(aFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  r.Check = TXqvKnownHostCheck::khRecorded;
  r.Recorded = aFingerprint;
  return r;
}
