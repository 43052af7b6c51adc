#pragma once
// What the PDF benchmarks share: an output that counts what is written and
// keeps nothing, and the process's memory from /proc.
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <cstring>

namespace pdfbench {

class NullDevice : public QIODevice {
 public:
  NullDevice() { open(QIODevice::WriteOnly); }
  qint64 written = 0;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char*, qint64 n) override {
    written += n;
    return n;
  }
};

// A field of /proc/self/status ("VmHWM:", "VmRSS:") in MiB.
inline double StatusMiB(const char* aKey) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(aKey)) return line.mid(int(strlen(aKey))).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

}  // namespace pdfbench
