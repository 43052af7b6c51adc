// Reads arbitrary bytes as another project's file: every outcome must be a
// clean refusal or lists that can be walked, never a crash.
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include "Xqv.Services.XqvSQLiteProject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("other.xqv"));
  {
    // The block closes the file before the repository opens it by path. The path is the same for
    // every input, and Truncate clears what a longer earlier input left behind.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(aData), static_cast<qint64>(aSize));
  }
  try {
    auto repo = std::make_shared<TXqvSPDataRepository>(path, QStringLiteral("projects"), QStringLiteral("idproject"),
                                                       QString());
    TXqvServiceXqvSQLiteProject svc;
    svc.Setup(repo);
    // Each topic has its own try: an exception from its stream, metadata or keyword targets skips
    // the rest of that topic, and the walk goes on to the next.
    for (const TXqvSPModelTopic& t : svc.Topics().GetAll()) {
      try {
        svc.Topics().GetStream(t.idtopics, false);
        svc.Topics().Meta().GetAll(t.idtopics);
        svc.TopicsKeywords().GetTargetsForParent(t.idtopics);
      } catch (const std::exception&) {
      }
    }
    // Reached only when the topic list itself could be read.
    try {
      svc.Keywords().GetAll();
      svc.LibraryItems().GetAll();
      svc.Builds().GetAll();
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
  }
  return 0;
}
