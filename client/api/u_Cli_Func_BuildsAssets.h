#pragma once
// The extra files of a build ("builds_assets"): written into its output
// folder after the generation, or attached to the PDF document when the
// asset's meta flag "attachtodoc" is set. An asset's bytes are content
// stored in the project (source 1, internal) or a file on disk (source 2,
// external; a relative path is taken relative to the project file's folder
// by the generators); the generators export nothing for any other source.
//
// TXqvBuildsAssets keeps the rows and is the entry point for an asset's
// content. TXqvBuildsAssetsContent keeps internal content set since the
// last save in memory until it is sent (with the save, or at once in server
// mode) and fetches other content from the project server; closing the
// project without saving forgets it. Deleting an asset drops its pending
// content and removes its stored content with the next save.
// TXqvBuildsAssetsMeta holds the per-asset flags ("builds_assetsmeta").
//
// Output paths are stored relative to the build's output folder with
// backslashes between the parts (the project format);
// XqvBuildAssetOutputPathToRelative gives the form to join to a folder.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include "Xqv.SysUtils.h"
#include "u_Cli_Func_Associations.h"

class QBuffer;
class QIODevice;
class IAdvancedBuildsAssets;
class IXqvCliServiceUserNotification;
class TmodDataConnection;

struct TXqvBuildAssetInfo {
  QString idbuildasset;
  QString idbuild;
  QString outputpath;
  QString sourcepath;
  int source = 0;
  bool operator==(const TXqvBuildAssetInfo&) const = default;
};
using TXqvBuildAssetInfoArray = QList<TXqvBuildAssetInfo>;

// Asset sources.
enum : int { xbasInternal = 1, xbasExternal = 2 };

// The meta key of the flag "attach to the PDF document" (Boolean, default
// false).
inline constexpr const char* kXqvBuildAssetAttachToDoc = "attachtodoc";

// An output path as it is stored: blanks, ".", "/" and "\" removed at both
// ends, "/" turned into "\" (a text made only of these becomes empty).
QString XqvNormalizeBuildAssetOutputPath(const QString& anOutputPath);
// False when a part of the path (between "/" or "\") is "..": such a path
// leads out of the build's output folder.
bool XqvBuildAssetOutputPathStaysInside(const QString& aPath);
// A stored output path as a relative path with "/" between the parts, to be
// joined to the output folder. Empty when the stored text is empty or
// holds a ".." part (a project file written elsewhere may hold anything).
QString XqvBuildAssetOutputPathToRelative(const QString& aStoredPath);

// The project server's build asset content operations, so tests can stand
// in for the server; the default forwards to the data connection's service.
class IXqvBuildAssetContentServer {
 public:
  virtual ~IXqvBuildAssetContentServer() = default;
  virtual QByteArray GetBuildAssetContent(const QString& aBuildAssetId) = 0;
  virtual QString GetBuildAssetContentChecksum(const QString& aBuildAssetId) = 0;
  virtual bool SetBuildAssetContent(const QString& aBuildAssetId, const QByteArray& aContent) = 0;
  // Removes the stored contents of these assets (none stored is no failure).
  virtual void DeleteBuildAssetContents(const QStringList& aBuildAssetIds) = 0;
};
std::shared_ptr<IXqvBuildAssetContentServer> XqvDataConnectionBuildAssetContentServer();

// An asset's content could not be read from the project server. Raised
// (after the user was told) instead of answering an empty content that a
// caller could take for the asset's bytes.
XQV_DECLARE_EXCEPTION(EXqvBuildAssetContentFetchError, Exception);

class TXqvBuildsAssets : public TXqvFuncBaseFiltered {
 public:
  using TXqvFuncBaseFiltered::TXqvFuncBaseFiltered;

  // A new internal asset of the build; empty when no build has that id.
  QString CreateBuildAsset(const QString& aBuildId);
  void DeleteAllBuildAssets(const QString& aBuildId);
  // True when the asset was found and deleted; a failing delete gives false.
  bool DeleteBuildAsset(const QString& aBuildAssetId);
  // Source 0 and empty texts for an id that names no asset.
  TXqvBuildAssetInfo GetBuildAssetInfo(const QString& aBuildAssetId);
  // The rows whose build id equals aBuildId exactly, in the table's order.
  TXqvBuildAssetInfoArray GetBuildAssetInfoList(const QString& aBuildId);
  // A new buffer owned by the caller, positioned at 0; null when the id
  // names no asset. Raises EXqvBuildAssetContentFetchError when the server's
  // copy cannot be read.
  std::unique_ptr<QBuffer> GetBuildAssetContent(const QString& aBuildAssetId);
  // Asks the content store without looking for the row.
  QString GetBuildAssetContentChecksum(const QString& aBuildAssetId);
  QString GetBuildAssetOutputPath(const QString& aBuildAssetId);
  QString GetBuildAssetSourcePath(const QString& aBuildAssetId);
  // 1 for an id that names no asset.
  int GetBuildAssetSource(const QString& aBuildAssetId);
  // The whole stream from its start; an empty stream changes nothing.
  void SetBuildAssetContent(const QString& aBuildAssetId, QIODevice* aContentStream);
  // Stores the normalized path (XqvNormalizeBuildAssetOutputPath); a path
  // that would still lead out of the output folder stores nothing.
  void SetBuildAssetOutputPath(const QString& aBuildAssetId, const QString& aOutputPath);
  void SetBuildAssetSourcePath(const QString& aBuildAssetId, const QString& aSourcePath);
  // Stored in 8 bits.
  void SetBuildAssetSource(const QString& aBuildAssetId, int aSource);

 private:
  IAdvancedBuildsAssets& Typed() const;
  // Filter off; the asset's row.
  bool LocateAsset(const QString& aBuildAssetId);
  TXqvBuildAssetInfo CurrentInfo() const;
  template <class F>
  void WriteAsset(const QString& aBuildAssetId, F&& aWrite);
};

class TXqvBuildsAssetsContent : public TXqvFuncBase {
 public:
  explicit TXqvBuildsAssetsContent(
      TXqvMemDataTable* aDataTable,
      std::shared_ptr<IXqvBuildAssetContentServer> aServer = XqvDataConnectionBuildAssetContentServer());

  // Drops the asset's pending content; its stored content is removed with
  // the next save (reading it meanwhile gives no content). In server mode
  // the pending changes are sent at once.
  void DeleteItem(const QString& aBuildAssetId);
  // Always a copy: the pending content, else the server's. Raises
  // EXqvBuildAssetContentFetchError (after telling the user) when the
  // server's copy cannot be read.
  QByteArray GetBuildAssetContent(const QString& aBuildAssetId);
  // The MD5 digest (32 lower-case hexadecimal characters) of the pending
  // content, else the server's stored checksum; empty for empty content.
  QString GetBuildAssetContentChecksum(const QString& aBuildAssetId);
  // Keeps a copy of the whole stream (from its start) as pending content;
  // a null or empty stream changes nothing. Server mode sends at once.
  void SetBuildAssetContent(const QString& aBuildAssetId, QIODevice* aContentStream);
  // Sends every pending change and forgets them (server mode).
  void _ApplyUpdates();
  // Sends every pending change and keeps them: a save forgets them once it
  // is committed (_CancelUpdates); a failed send keeps all of them.
  void _SendUpdates();
  // Forgets every pending change without sending it.
  void _CancelUpdates();
  bool HasPendingUpdates() const { return !FLocalData.empty() || !FDeleted.isEmpty(); }

 private:
  bool IsServerMode() const;
  std::shared_ptr<IXqvBuildAssetContentServer> FServer;
  std::shared_ptr<IXqvCliServiceUserNotification> FSvcUserNotification;
  std::map<QString, QByteArray> FLocalData;  // pending contents by asset id
  QSet<QString> FDeleted;                    // deleted assets whose stored content goes
};

class TXqvBuildsAssetsMeta : public TXqvFuncBaseMetaWithId {
 public:
  using TXqvFuncBaseMetaWithId::TXqvFuncBaseMetaWithId;
  QString GetItemIdFieldName() const override { return QStringLiteral("idbuildasset"); }
};

// Ties the content store to the data connection's save (its content step)
// and to the project's close (discarding); withdrawn by the unwiring.
void XqvWireBuildsAssets(TmodDataConnection& aModule);
void XqvUnwireBuildsAssets();

extern TXqvBuildsAssets* XqvBuildsAssets;
extern TXqvBuildsAssetsContent* XqvBuildsAssetsContent;
extern TXqvBuildsAssetsMeta* XqvBuildsAssetsMeta;
