#pragma once
// Records exchanged with the project server.
#include <QList>
#include <QString>

struct SXqvProjectInfo {
  QString FileName;
  qint64 FileSize = 0;
};
using AXqvProjectInfo = QList<SXqvProjectInfo>;

struct SXqvProjectTocEntry {
  QString Id;
  QString ParentId;
  qint32 Order = 0;
  qint32 Kind = 0;
  QString Caption;
  QString Description;
  qint32 IconIndex = 0;
};
using AXqvProjectTocEntry = QList<SXqvProjectTocEntry>;

enum class XqvResourceType { LibraryItem = 0, Topic = 1 };

// The most topic ids one batched content read may ask for; a server refuses
// more (the client splits longer lists).
inline constexpr int kXqvMaxTopicsPerContentRead = 256;
