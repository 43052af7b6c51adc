// Duplicating a build on a project of the real server library, judged by
// sqlite3: the copy has the source's fields and every side table but its
// assets and secrets.
#include "OverridesFixture.h"
#include "Xqv.Cli.Services.Components.OpenSSL.SymmetricCrypto.h"
#include "Xqv.Cli.Services.SymmetricCrypto.h"
#include "u_Cli_Func_BuildsActions.h"
#include "u_Cli_Func_BuildsAssets.h"
#include "u_Cli_Func_BuildsMeta.h"
#include "u_Cli_Func_BuildsStatus.h"
#include "u_Cli_Func_BuildsStyles.h"
#include "u_Cli_Func_BuildsTags.h"
#include "u_Cli_Func_Secrets.h"
#include "u_Cli_Func_Tags.h"

using namespace overrides;

namespace {

// The test creates no status. It passes this id to AssociateBuildWithStatus, and the ASSERT there
// ends the test if the association is refused.
const QString kBuiltInStatus = QStringLiteral("921423C5A2124942A3A5AD9457115AB4");

class Duplication : public Project {
 protected:
  void SetUp() override {
    xqv::di::Container& c = xqv::di::GlobalContainer();
    // The container is global to the process, so a second test in the same run may find the
    // service already there; the check keeps it from being registered twice. It is done before
    // Project::SetUp so that the service is in place when the project is created.
    if (!c.IsRegistered<IXqvCliServiceSymmetricCrypto>()) RegisterServiceSymmetricCrypto(c);
    Project::SetUp();
  }
  // One query's rows for a build, its id given as the one argument.
  QString Rows(const QString& aQuery, const QString& aBuild) { return Sql(aQuery.arg(aBuild)); }
};

}  // namespace

TEST_F(Duplication, TheCopyHasEverythingOfItsBuildButAssetsAndSecrets) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString src = Build(QStringLiteral("Manual"), QStringLiteral("pdf"));
  XqvBuilds->SetBuildEnabled(src, false);
  XqvBuilds->SetBuildOutput(src, QStringLiteral("out/manual.pdf"));
  XqvBuilds->SetBuildTemplate(src, QStringLiteral("Classic"));
  // Two actions, so that the query sorted by `order` has a sequence to compare and the later count
  // of distinct ids can tell copied actions from shared ones.
  for (const char* name : {"Upload", "Notify"}) {
    const QString action = XqvBuildsActions->CreateBuildAction(src);
    XqvBuildsActions->SetBuildActionName(action, QString::fromLatin1(name));
    XqvBuildsActions->SetBuildActionContent(action, QStringLiteral("<action name=\"%1\"/>").arg(QLatin1String(name)));
  }
  XqvBuildsMeta->SetItemMetaStringValue(src, QStringLiteral("PdfPageSize"), QStringLiteral("A4"));
  XqvBuildsMeta->SetItemMetaStringValue(src, QStringLiteral("PdfTitle"), QStringLiteral("Manual"));
  ASSERT_TRUE(XqvBuildsStatus->AssociateBuildWithStatus(src, kBuiltInStatus));
  // Only "Internal" is created here. "pdf" is associated without a CreateTag, and that association
  // must succeed too.
  XqvTags->CreateTag(QStringLiteral("Internal"));
  ASSERT_TRUE(XqvBuildsTags->AssociateBuildWithTag(src, QStringLiteral("Internal")));
  ASSERT_TRUE(XqvBuildsTags->AssociateBuildWithTag(src, QStringLiteral("pdf")));
  XqvBuildsStyles->SetBuildStyleContent(src, QStringLiteral("Heading 1"), QStringLiteral("<style size=\"20\"/>"));
  XqvBuildsStyles->SetBuildStyleEnabled(src, QStringLiteral("Heading 1"), true);
  const QString logo = Item(QStringLiteral("Logo"), xlkPicture), product = Item(QStringLiteral("Product"), xlkVariable);
  // The two overrides differ on purpose: the logo is enabled and has a content and a source, the
  // product is disabled and has properties only. The override query therefore gives two rows, the
  // content and source queries one each.
  XqvBuildsLibraryOverrides->SetBuildLibraryOverrideInfo(src, logo, true, Props({{"extension", QStringLiteral("jpg")}}));
  SetContent(src, logo, "logo override");
  SetSource(src, logo, "logo source");
  XqvBuildsLibraryOverrides->SetBuildLibraryOverrideInfo(src, product, false,
                                                         Props({{"variablevalue", QStringLiteral("Pro")}}));
  // An asset and a secret are given to the source so that their absence from the copy means
  // something. The secret's key is the build id followed by a name, so a copied one would be found
  // under the new id with the same ending.
  const QString asset = XqvBuildsAssets->CreateBuildAsset(src);
  XqvBuildsAssets->SetBuildAssetContent(asset, Stream("asset bytes").get());
  XqvSecrets->SetSecret(src + QStringLiteral("WordCryptPass"), QStringLiteral("s3cret"), QString());
  // Saving first empties the pending stores of the override contents, so the duplication starts
  // with the blobs already in the database.
  XqvProjects->SaveProject();

  const QString dup = XqvBuildsEx->DuplicateBuild(src);
  ASSERT_FALSE(dup.isEmpty());
  EXPECT_NE(dup, src);
  EXPECT_EQ(XqvBuilds->GetBuildLast(), dup);
  EXPECT_EQ(XqvSecrets->GetSecret(dup + QStringLiteral("WordCryptPass"), QString()), QString());
  // The copy was made after the first save, so it needs this one to reach the file that sqlite3
  // reads.
  SaveAndClose();

  // The queries leave out the build and action ids, which must differ between the two builds.
  // Those that can return several rows are sorted, because the results are compared as plain text.
  const QStringList same = {
      QStringLiteral("SELECT name, kind, enabled, output, template FROM builds WHERE idbuilds = '%1'"),
      QStringLiteral("SELECT name, content, kind, enabled, `order` FROM builds_actions WHERE idbuild = '%1' "
                     "ORDER BY `order`"),
      QStringLiteral("SELECT key, value FROM buildsmeta WHERE idbuild = '%1' ORDER BY key"),
      QStringLiteral("SELECT idstatus FROM builds_status WHERE idbuild = '%1'"),
      QStringLiteral("SELECT tagName FROM builds_tags WHERE idbuild = '%1' ORDER BY tagName"),
      QStringLiteral("SELECT name, content, enabled FROM builds_styles WHERE idbuild = '%1' ORDER BY name"),
      QStringLiteral("SELECT idlibraryitem, enabled, properties FROM builds_library_overrides WHERE idbuild = '%1' "
                     "ORDER BY idlibraryitem"),
      QStringLiteral("SELECT idlibraryitem, checksum, hex(content) FROM builds_library_overrides_content "
                     "WHERE idbuild = '%1'"),
      QStringLiteral("SELECT idlibraryitem, checksum, hex(content) FROM builds_library_overrides_source "
                     "WHERE idbuild = '%1'"),
  };
  for (const QString& query : same) {
    SCOPED_TRACE(query.toStdString());
    const QString rows = Rows(query, src);
    // Without this check a table that was never filled would pass, since two empty results are
    // equal.
    EXPECT_FALSE(rows.isEmpty());
    EXPECT_EQ(Rows(query, dup).toStdString(), rows.toStdString());
  }
  // Two actions of the source and two of the copy make 4 different ids.
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(DISTINCT idaction) FROM builds_actions")), QStringLiteral("4"));
  // The comparison above only shows that both builds agree; this ties the copy's checksum to the
  // bytes that were set.
  EXPECT_EQ(Rows(QStringLiteral("SELECT checksum FROM builds_library_overrides_content WHERE idbuild = '%1'"), dup),
            Md5("logo override"));
  EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM builds_assets WHERE idbuild = '%1'"), dup), QStringLiteral("0"));
  // These two counts run over the whole table, not one build: the single row is the source's own,
  // so the copy left no asset content or secret behind under any id.
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM builds_assetscontent")), QStringLiteral("1"));
  EXPECT_EQ(Sql(QStringLiteral("SELECT count(*) FROM secrets")), QStringLiteral("1"));
}

TEST_F(Duplication, AnEmptyOrUnknownIdCreatesNothing) {
  // The count is compared with the one before the calls, not with zero, so builds a new project
  // may already hold don't matter.
  const int builds = XqvBuilds->GetBuildList().size();
  EXPECT_EQ(XqvBuildsEx->DuplicateBuild(QString()), QString());
  // This id has the same form as kBuiltInStatus, 32 hex digits, so it is refused for being unknown
  // and not for its length.
  EXPECT_EQ(XqvBuildsEx->DuplicateBuild(QStringLiteral("0123456789ABCDEF0123456789ABCDEF")), QString());
  EXPECT_EQ(XqvBuilds->GetBuildList().size(), builds);
}
