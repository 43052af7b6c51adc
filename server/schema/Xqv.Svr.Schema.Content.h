#pragma once
// The content blobs of a project, one row at a time: topic documents,
// library item contents and sources, build asset contents and the per-build
// overrides of a library item's content and source. Every write stores the
// MD5 checksum beside the content (NULL for empty content); reads and
// checksum reads are limited to the project, deletes are not.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TXqvSqlConnection;

class TXqvSvrProjectContent {
 public:
  TXqvSvrProjectContent(TXqvSqlConnection& aConnection, const QString& aProjectId);

  // The content written and the topic's modification time move together.
  QByteArray GetTopicContent(const QString& aTopicId);
  QString GetTopicContentChecksum(const QString& aTopicId);
  bool SetTopicContent(const QString& aTopicId, const QByteArray& aTopicContent);
  // The documents of the ids in order, each what GetTopicContent answers for
  // it (empty for an id without content). Stops early, after at least one
  // document, once the documents read reach aByteBudget: the caller reads the
  // rest in another call, so that one answer stays bounded.
  QList<QByteArray> GetTopicsContent(const QStringList& aTopicIds, qint64 aByteBudget);

  QByteArray GetLibraryItemContent(const QString& anItemId);
  QString GetLibraryItemContentChecksum(const QString& anItemId);
  bool SetLibraryItemContent(const QString& anItemId, const QByteArray& anItemContent);
  bool DeleteLibraryItemContent(const QString& anItemId);

  QByteArray GetLibraryItemSourceContent(const QString& anItemId);
  QString GetLibraryItemSourceContentChecksum(const QString& anItemId);
  bool SetLibraryItemSourceContent(const QString& anItemId, const QByteArray& anItemContent);
  bool DeleteLibraryItemSourceContent(const QString& anItemId);

  QByteArray GetBuildAssetContent(const QString& aBuildAssetId);
  QString GetBuildAssetContentChecksum(const QString& aBuildAssetId);
  bool SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aBuildAssetContent);

  QByteArray GetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId);
  QString GetBuilds_Library_Overrides_Content_Checksum(const QString& aBuildId, const QString& aLibraryItemId);
  bool SetBuilds_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId,
                                           const QByteArray& aContent);
  bool Delete_Library_Overrides_Content(const QString& aBuildId, const QString& aLibraryItemId);

  QByteArray GetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId);
  QString GetBuilds_Library_Overrides_Source_Checksum(const QString& aBuildId, const QString& aLibraryItemId);
  bool SetBuilds_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId,
                                          const QByteArray& aContent);
  bool Delete_Library_Overrides_Source(const QString& aBuildId, const QString& aLibraryItemId);

  // The project's library items whose content equals anItemId's byte for
  // byte, without anItemId and the ids of anExclusionList.
  QStringList GetLibraryItemsWithSameContent(const QString& anItemId, const QStringList& anExclusionList);

 private:
  QByteArray Get(const char* aTable, const QStringList& aKey);
  QString Checksum(const char* aTable, const QStringList& aKey);
  void Set(const char* aTable, const QStringList& aKey, const QByteArray& aContent);
  bool Delete(const char* aTable, const QStringList& aKey);

  TXqvSqlConnection& FConnection;
  QString FProjectId;
};
