#pragma once
// What the writer benchmarks share: the process's memory figures and the
// 5,000-topic document of the HTML writer's benchmark with a small picture
// in every topic.
#include <QFile>
#include <QString>

#include "HtmlFixtures.h"

namespace writersbench {

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:").
inline long StatusKb(const char* aKey) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(aKey)) return line.mid(int(qstrlen(aKey))).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Resets the high-water mark to the current resident size.
inline void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The topics, each followed by a 32 x 24 PNG: one picture named the same in
// every topic (aOnePicture), or a picture of its own per topic.
inline void AddTopicsWithPicture(TRVDocumentData& d, int aCount, bool aOnePicture) {
  htmltest::AddStyles(d.Style());
  const QByteArray png = htmltest::PngData(32, 24, QColor(40, 120, 200));
  for (int i = 0; i < aCount; ++i) {
    htmltest::AddTopic(d, i);
    d.AddNL(QStringLiteral("A picture: "), 0, 0);
    TRVGraphicItemInfo* g = d.AddPicture(aOnePicture ? QStringLiteral("logo") : QStringLiteral("pic%1").arg(i), -1);
    g->GraphicData = png;
    g->GraphicFormat = QStringLiteral("png");
  }
}

}  // namespace writersbench
