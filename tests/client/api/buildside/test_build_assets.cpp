// Build assets on a project of the real server library: internal content
// pending in memory until the save (counted server calls show when the
// server is asked), stored with its checksum (the blob written out by
// sqlite3 and judged by md5sum), discarded by closing without saving, kept
// by a failed save, sent at once in server mode; output paths; and the
// deletion of a build with everything that belongs to it.
#include <QBuffer>

#include "BuildsSideFixture.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Status.h"

using namespace buildside;

namespace {

// The data connection's content operations, counted, with faults on demand.
class TCountingServer : public IXqvBuildAssetContentServer {
 public:
  QByteArray GetBuildAssetContent(const QString& anId) override {
    ++Gets;
    if (FailGet) throw EInOutError(QStringLiteral("disk gone"));
    return FInner->GetBuildAssetContent(anId);
  }
  QString GetBuildAssetContentChecksum(const QString& anId) override {
    ++Checksums;
    return FInner->GetBuildAssetContentChecksum(anId);
  }
  bool SetBuildAssetContent(const QString& anId, const QByteArray& aContent) override {
    ++Sets;
    if (FailSet) throw EInOutError(QStringLiteral("refused by the test"));
    return FInner->SetBuildAssetContent(anId, aContent);
  }
  void DeleteBuildAssetContents(const QStringList& anIds) override {
    Deleted += anIds;
    FInner->DeleteBuildAssetContents(anIds);
  }
  int Gets = 0, Checksums = 0, Sets = 0;
  QStringList Deleted;
  bool FailGet = false, FailSet = false;

 private:
  std::shared_ptr<IXqvBuildAssetContentServer> FInner = XqvDataConnectionBuildAssetContentServer();
};

class Assets : public Project {
 protected:
  void SetUp() override {
    Project::SetUp();
    // The content store of the data connection, over the counting server.
    server = std::make_shared<TCountingServer>();
    delete XqvBuildsAssetsContent;
    XqvBuildsAssetsContent = new TXqvBuildsAssetsContent(m->DoGetTable_API(QStringLiteral("builds_assets")), server);
  }
  void Set(const QString& anAsset, const QByteArray& aBytes, qint64 aPosition = 0) {
    QBuffer b;
    b.setData(aBytes);
    b.open(QIODevice::ReadOnly);
    b.seek(aPosition);
    XqvBuildsAssets->SetBuildAssetContent(anAsset, &b);
    EXPECT_EQ(b.pos(), aPosition);  // the caller's stream is left where it was
  }
  QByteArray Get(const QString& anAsset) {
    const auto b = XqvBuildsAssets->GetBuildAssetContent(anAsset);
    EXPECT_TRUE(b);
    return b ? b->data() : QByteArray();
  }
  // The stored blob written out by sqlite3, and its md5sum.
  QString StoredMd5(const QString& anAsset) {
    const QString out = dir.file(anAsset + QStringLiteral(".bin"));
    Sql(QStringLiteral("SELECT writefile('%1', content) FROM builds_assetscontent WHERE idbuildasset = '%2'")
            .arg(out, anAsset));
    return QString::fromLatin1(xqvtest::runProcess(QStringLiteral("md5sum"), {out}).out).section(QLatin1Char(' '), 0, 0);
  }
  std::shared_ptr<TCountingServer> server;
};

const QByteArray kTen("0123456789");

}  // namespace

TEST_F(Assets, ContentWaitsInMemoryUntilTheSaveStoresItWithItsChecksum) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XQV_REQUIRE_TOOL(QStringLiteral("md5sum"));
  const QString build = Build(QStringLiteral("Web"));
  EXPECT_EQ(XqvBuildsAssets->CreateBuildAsset(QStringLiteral("NOSUCHBUILD")), QString());
  const QString asset = XqvBuildsAssets->CreateBuildAsset(build);
  ASSERT_FALSE(asset.isEmpty());
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetInfo(asset), (TXqvBuildAssetInfo{asset, build, QString(), QString(), 1}));
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetInfoList(build), TXqvBuildAssetInfoArray{XqvBuildsAssets->GetBuildAssetInfo(asset)});
  EXPECT_EQ(Get(asset), QByteArray());  // asked the server: nothing stored yet
  EXPECT_EQ(server->Gets, 1);
  // No row: no content, and no server call; the checksum asks the store.
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetContent(QStringLiteral("NONE")), nullptr);
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetContentChecksum(QStringLiteral("NONE")), QString());
  EXPECT_EQ(server->Gets, 1);
  EXPECT_EQ(server->Checksums, 1);
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetSource(QStringLiteral("NONE")), 1);
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetInfo(QStringLiteral("NONE")).source, 0);

  // Ten bytes (the whole stream, whatever its position) read back from
  // memory; an empty stream changes nothing.
  Set(asset, kTen, 5);
  Set(asset, QByteArray());
  XqvBuildsAssets->SetBuildAssetContent(asset, nullptr);
  EXPECT_EQ(Get(asset), kTen);
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetContentChecksum(asset), Md5(kTen));
  EXPECT_EQ(server->Gets, 1);
  EXPECT_EQ(server->Checksums, 1);
  XqvBuildsAssetsMeta->SetItemMetaBoolValue(asset, QString::fromLatin1(kXqvBuildAssetAttachToDoc), true);
  XqvBuildsAssets->SetBuildAssetSourcePath(asset, QStringLiteral("files/a b.txt "));

  XqvProjects->SaveProject();
  EXPECT_EQ(server->Sets, 1);
  EXPECT_FALSE(XqvBuildsAssetsContent->HasPendingUpdates());
  EXPECT_EQ(Get(asset), kTen);  // the server's now
  EXPECT_EQ(server->Gets, 2);

  // Discarded content: the server's copy again; closing without saving
  // leaves the file as it was.
  Set(asset, QByteArray("other"));
  XqvBuildsAssetsContent->_CancelUpdates();
  EXPECT_EQ(Get(asset), kTen);
  EXPECT_EQ(server->Gets, 3);
  Set(asset, QByteArray("unsaved"));
  XqvProjects->CloseProject();
  EXPECT_FALSE(XqvBuildsAssetsContent->HasPendingUpdates());

  EXPECT_EQ(StoredMd5(asset), Md5(kTen));
  EXPECT_EQ(Sql(QStringLiteral("SELECT checksum||'|'||length(content) FROM builds_assetscontent WHERE idbuildasset = '%1'")
                    .arg(asset)),
            Md5(kTen) + QStringLiteral("|10"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT source||'|['||sourcepath||']' FROM builds_assets WHERE idbuildasset = '%1'").arg(asset)),
            QStringLiteral("1|[files/a b.txt ]"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT key||'|'||value FROM builds_assetsmeta WHERE idbuildasset = '%1'").arg(asset)),
            QStringLiteral("attachtodoc|-1"));

  ASSERT_FALSE(XqvProjects->OpenProject(file, false).isEmpty());
  EXPECT_TRUE(XqvBuildsAssetsMeta->GetItemMetaBoolValue(asset, QString::fromLatin1(kXqvBuildAssetAttachToDoc), false));
  EXPECT_EQ(Get(asset), kTen);
}

TEST_F(Assets, AFailedFetchIsToldAndRaisedAndAFailedSaveKeepsTheContent) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString asset = XqvBuildsAssets->CreateBuildAsset(Build(QStringLiteral("Pdf")));
  server->FailGet = true;
  const size_t told = Notes()->GetPastNotifications().size();
  EXPECT_THROW(XqvBuildsAssets->GetBuildAssetContent(asset), EXqvBuildAssetContentFetchError);
  ASSERT_EQ(Notes()->GetPastNotifications().size(), told + 1);
  const auto& note = Notes()->GetPastNotifications().back();
  EXPECT_EQ(note.DlgType, mtError);
  EXPECT_EQ(note.Msg, QStringLiteral("An error occurred while fetching the build asset content from the project file. "
                                     "Make sure this is a valid Scrivane project: disk gone"));
  server->FailGet = false;

  // The save's one transaction is rolled back: the content stays pending,
  // and the next save stores it.
  Set(asset, kTen);
  server->FailSet = true;
  EXPECT_ANY_THROW(XqvProjects->SaveProject());
  EXPECT_TRUE(XqvBuildsAssetsContent->HasPendingUpdates());
  const int gets = server->Gets;
  EXPECT_EQ(Get(asset), kTen);
  EXPECT_EQ(server->Gets, gets);
  server->FailSet = false;
  XqvProjects->SaveProject();
  EXPECT_FALSE(XqvBuildsAssetsContent->HasPendingUpdates());
  XqvProjects->CloseProject();
  EXPECT_EQ(Sql(QStringLiteral("SELECT checksum FROM builds_assetscontent WHERE idbuildasset = '%1'").arg(asset)), Md5(kTen));
}

TEST_F(Assets, ServerModeSendsAtOnce) {
  const QString asset = XqvBuildsAssets->CreateBuildAsset(Build(QStringLiteral("Web")));
  m->SetIsServerMode(true);
  Set(asset, kTen);
  EXPECT_EQ(server->Sets, 1);
  EXPECT_FALSE(XqvBuildsAssetsContent->HasPendingUpdates());
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetContentChecksum(asset), Md5(kTen));
  EXPECT_EQ(server->Checksums, 1);  // answered by the server
  ASSERT_TRUE(XqvBuildsAssets->DeleteBuildAsset(asset));
  EXPECT_EQ(server->Deleted, QStringList{asset});
  EXPECT_EQ(XqvBuildsAssetsContent->GetBuildAssetContentChecksum(asset), QString());
  m->SetIsServerMode(false);
}

TEST_F(Assets, OutputPathsStayBelowTheOutputFolder) {
  const QString asset = XqvBuildsAssets->CreateBuildAsset(Build(QStringLiteral("Web")));
  struct Case {
    const char* typed;
    const char* stored;  // after the setter, starting from "keep\me"
    const char* relative;
  };
  const Case cases[] = {
      {"./docs/a.txt ", "docs\\a.txt", "docs/a.txt"},
      {"../../etc/x", "etc\\x", "etc/x"},
      {"a/../../x", "keep\\me", "keep/me"},
      {"a\\..", "a", "a"},
      {"a/../b", "keep\\me", "keep/me"},
      {"/abs/path/", "abs\\path", "abs/path"},
      {".hidden", "hidden", "hidden"},
      {"a/.../b", "a\\...\\b", "a/.../b"},
      {" ./ ", "", ""},
  };
  for (const Case& c : cases) {
    XqvBuildsAssets->SetBuildAssetOutputPath(asset, QStringLiteral("keep/me"));
    XqvBuildsAssets->SetBuildAssetOutputPath(asset, QString::fromLatin1(c.typed));
    EXPECT_EQ(XqvBuildsAssets->GetBuildAssetOutputPath(asset), QString::fromLatin1(c.stored)) << c.typed;
    EXPECT_EQ(XqvBuildAssetOutputPathToRelative(XqvBuildsAssets->GetBuildAssetOutputPath(asset)),
              QString::fromLatin1(c.relative))
        << c.typed;
  }
  // A stored path written by something else is never joined when it climbs.
  EXPECT_EQ(XqvBuildAssetOutputPathToRelative(QStringLiteral("x\\..\\..\\etc\\passwd")), QString());
  XqvBuildsAssets->SetBuildAssetSource(asset, 2 + 256);
  EXPECT_EQ(XqvBuildsAssets->GetBuildAssetSource(asset), 2);
}

TEST_F(Assets, DeletingABuildRemovesEverythingThatBelongsToIt) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString status = XqvStatus->CreateStatus();
  QStringList assets;
  for (const QString& b : {Build(QStringLiteral("Gone")), Build(QStringLiteral("Kept"))}) {
    XqvBuildsActions->CreateBuildAction(b);
    XqvBuildsActions->CreateBuildAction(b);
    for (int i = 0; i < 2; ++i) {
      const QString a = XqvBuildsAssets->CreateBuildAsset(b);
      Set(a, kTen + b.toLatin1());
      assets << a;
    }
    XqvBuildsStyles->SetBuildStyleContent(b, QStringLiteral("Normal"), QStringLiteral("<n/>"));
    ASSERT_TRUE(XqvBuildsTags->AssociateBuildWithTag(b, QStringLiteral("pdf")));
    ASSERT_TRUE(XqvBuildsStatus->AssociateBuildWithStatus(b, status));
  }
  const QString gone = XqvBuilds->GetBuildWithName(QStringLiteral("Gone"));
  const QString kept = XqvBuilds->GetBuildWithName(QStringLiteral("Kept"));
  XqvProjects->SaveProject();
  // A third asset deleted before any save has nothing stored to remove.
  const QString unsaved = XqvBuildsAssets->CreateBuildAsset(gone);
  Set(unsaved, kTen);

  XqvBuilds->DeleteBuild(gone);
  EXPECT_TRUE(XqvBuildsAssets->GetBuildAssetInfoList(gone).isEmpty());
  EXPECT_TRUE(XqvBuildsActions->GetBuildActionsList(gone, true, true).isEmpty());
  EXPECT_TRUE(XqvBuildsStyles->GetBuildStyleList(gone).isEmpty());
  EXPECT_EQ(server->Deleted, QStringList());  // with the next save
  EXPECT_EQ(XqvBuildsAssetsContent->GetBuildAssetContentChecksum(assets[0]), QString());
  EXPECT_EQ(XqvBuildsAssetsContent->GetBuildAssetContent(assets[1]), QByteArray());
  XqvProjects->SaveProject();
  EXPECT_EQ(server->Sets, 4);  // the unsaved asset's content was dropped
  XqvProjects->CloseProject();

  const QString inGone = QStringLiteral("('%1','%2','%3')").arg(assets[0], assets[1], unsaved);
  for (const char* table : {"builds_actions", "builds_assets", "builds_styles", "builds_tags", "builds_status"})
    EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM %1 WHERE idbuild = '%2'").arg(QLatin1String(table), gone)),
              QStringLiteral("0"))
        << table;
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM builds_assetscontent WHERE idbuildasset IN %1").arg(inGone)),
            QStringLiteral("0"));
  // The other build keeps all of its own.
  for (const char* table : {"builds_actions", "builds_assets"})
    EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM %1 WHERE idbuild = '%2'").arg(QLatin1String(table), kept)),
              QStringLiteral("2"))
        << table;
  for (const char* table : {"builds_styles", "builds_tags", "builds_status"})
    EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM %1 WHERE idbuild = '%2'").arg(QLatin1String(table), kept)),
              QStringLiteral("1"))
        << table;
  EXPECT_EQ(Sql(QStringLiteral("SELECT checksum FROM builds_assetscontent WHERE idbuildasset = '%1'").arg(assets[2])),
            Md5(kTen + kept.toLatin1()));
}
