// Override rows and their two pending stores on a project of the real server
// library: the guarded writes, pending files until the save (checksums
// without a server call), the blobs the save stores (written out by sqlite3,
// judged by md5sum), a deletion and re-creation before the save, closing
// without saving, a refused save and a refused immediate send, server mode,
// and the deletion of a build whose overrides wait to be sent.
#include <QFileInfo>

#include "OverridesFixture.h"

using namespace overrides;

namespace {

// Each test starts with one build and two items in an unsaved project and no override between
// them; the tests make the overrides themselves.
class Contents : public Project {
 protected:
  void SetUp() override {
    Project::SetUp();
    build = Build(QStringLiteral("Web"));
    logo = Item(QStringLiteral("Logo"), xlkPicture);
    note = Item(QStringLiteral("Note"), xlkEquation);
  }
  // Reads the project file through sqlite3, so it sees saved rows only and is called after the
  // project is closed.
  QString Count(const char* aTable, const QString& aBuild) {
    return Sql(QStringLiteral("SELECT count(*) FROM %1 WHERE idbuild = '%2'").arg(QLatin1String(aTable), aBuild));
  }
  QString build, logo, note;
};

}  // namespace

TEST_F(Contents, WritesNeedAnExistingBuildAndItemAndKeepTheRowsFields) {
  auto& o = *XqvBuildsLibraryOverrides;
  const QString props = Props({{"extension", QStringLiteral("jpg")}});
  // Nothing at all for a build or an item that does not exist.
  for (const auto& [b, i] : QList<std::pair<QString, QString>>{{QStringLiteral("NOSUCHBUILD"), logo},
                                                                {build, QStringLiteral("NOSUCHITEM")},
                                                                {QString(), logo}}) {
    // Each pair has one bad half: an unknown build, an unknown item, an empty build id. The
    // setters must ignore them without throwing, and SetContent must do so before it writes a
    // pending file, as the empty folder below shows.
    o.SetBuildLibraryOverrideInfo(b, i, true, props);
    o.SetBuildLibraryOverrideProperties(b, i, props);
    SetContent(b, i, "x");
  }
  EXPECT_TRUE(o.GetBuildLibraryOverrideInfoListForLibraryItem(logo).isEmpty());
  EXPECT_TRUE(TempFiles("blo_content").isEmpty());

  o.SetBuildLibraryOverrideProperties(build, logo, props);  // a new row reads disabled
  EXPECT_EQ(o.GetBuildLibraryOverrideInfo(build, logo), (TXqvBuildLibraryOverrideInfo{build, logo, false, props}));
  // Changing the enabled state must leave the properties set above alone; the query at the end
  // still finds them in the logo's row.
  o.SetBuildLibraryOverrideEnabled(build, logo, true);
  EXPECT_TRUE(o.GetBuildLibraryOverrideInfo(build.toLower(), logo.toLower()).isEnabled);  // found in any case
  SetContent(build, note, "y");  // a content alone makes a row with the two ids
  EXPECT_EQ(o.GetBuildLibraryOverrideInfo(build, note), (TXqvBuildLibraryOverrideInfo{build, note, false, QString()}));
  EXPECT_EQ(o.GetBuildLibraryOverrideInfoListForBuild(build).size(), 2);
  EXPECT_EQ(o.GetBuildLibraryOverrideInfo(build, QStringLiteral("NOSUCHITEM")), TXqvBuildLibraryOverrideInfo());
  EXPECT_EQ(o.GetBuildLibraryOverrideContent(build, QStringLiteral("NOSUCHITEM")), nullptr);

  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  // True is stored as -1, so sorting by enabled puts the logo first. The last column is 0 for the
  // logo, which has properties, and 1 for the note, whose empty properties are stored as NULL.
  EXPECT_EQ(Sql(QStringLiteral("SELECT idlibraryitem, enabled, properties IS NULL FROM builds_library_overrides "
                               "ORDER BY enabled"))
                .toStdString(),
            QStringLiteral("%1|-1|0\n%2|0|1").arg(logo, note).toStdString());
}

TEST_F(Contents, PendingContentsWaitInFilesAndTheSaveStoresThemWithTheirChecksums) {
  XQV_REQUIRE_TOOL(QStringLiteral("md5sum"));
  auto& o = *XqvBuildsLibraryOverrides;
  // The source is 300 * 1024 = 307200 bytes, so a large blob makes the same way through file, save
  // and database as the short content.
  const QByteArray content = "override picture bytes", source(300 * 1024, 's');
  SetContent(build, logo, "first");
  SetContent(build, logo, content);  // the same file again
  SetSource(build, note, source);
  QString path;
  ASSERT_TRUE(o.PendingContentPath(build, logo, path));
  // Two contents were set for the logo, yet there is one file: the second replaced the first, and
  // the path stays that of the pair.
  EXPECT_EQ(TempFiles("blo_content"), QStringList{QFileInfo(path).fileName()});
  EXPECT_EQ(QFileInfo(path).fileName().size(), 32);
  EXPECT_EQ(TempFiles("blo_source").size(), 1);

  // Counting starts afresh here, so the numbers below belong to the reads that follow.
  channel->Calls.clear();
  EXPECT_EQ(o.GetBuildLibraryOverrideContentChecksum(build, logo), Md5(content));
  EXPECT_EQ(Content(build, logo), content);
  EXPECT_EQ(o.GetBuildLibraryOverrideSource(build, note)->data(), source);
  // Without a pending content the server is asked.
  EXPECT_EQ(o.GetBuildLibraryOverrideContentChecksum(build, note), QString());
  // Of the two checksum requests only the note's reached the server; the logo's was worked out
  // from its pending file. No content call at all means that the logo's bytes came from the file
  // as well.
  EXPECT_EQ(channel->Calls.value(QStringLiteral("GetBuilds_Library_Overrides_Content_Checksum")), 1);
  EXPECT_EQ(channel->Calls.value(QStringLiteral("GetBuilds_Library_Overrides_Content")), 0);

  XqvProjects->SaveProject();
  EXPECT_TRUE(TempFiles("blo_content").isEmpty());
  EXPECT_TRUE(TempFiles("blo_source").isEmpty());
  EXPECT_FALSE(o.HasPendingUpdates());
  const QString checksum = o.GetBuildLibraryOverrideContentChecksum(build, logo);  // the server's now
  EXPECT_EQ(checksum, Md5(content));
  EXPECT_EQ(Content(build, logo), content);
  XqvProjects->CloseProject();

  const QString pair = QStringLiteral("idbuild = '%1' AND idlibraryitem = '%2'");
  // Here md5sum works on the bytes sqlite3 wrote out, so the stored blob itself is checked, and
  // the next check compares the checksum column with the same value.
  EXPECT_EQ(BlobMd5(QStringLiteral("builds_library_overrides_content"), pair.arg(build, logo)), checksum);
  EXPECT_EQ(Sql(QStringLiteral("SELECT checksum FROM builds_library_overrides_content WHERE ") + pair.arg(build, logo)),
            checksum);
  EXPECT_EQ(BlobMd5(QStringLiteral("builds_library_overrides_source"), pair.arg(build, note)), Md5(source));
}

TEST_F(Contents, ADeletedAndRecreatedOverrideSendsOnlyItsNewContent) {
  auto& o = *XqvBuildsLibraryOverrides;
  // Both contents are saved first, so the server holds old bytes that the deletion has to remove
  // and that must not show through afterwards.
  SetContent(build, logo, "old");
  SetSource(build, logo, "old source");
  XqvProjects->SaveProject();

  o.DeleteLibraryOverride(build, logo);
  EXPECT_EQ(o.GetBuildLibraryOverrideContent(build, logo), nullptr);  // no row: no stream
  QString path;
  // A true result with an empty path stands for a pending removal; for a pending content the path
  // names its file. Callers must look at both.
  ASSERT_TRUE(o.PendingContentPath(build, logo, path));
  EXPECT_TRUE(path.isEmpty());
  // The row again, its removal still pending: empty, not the stored "old".
  o.SetBuildLibraryOverrideInfo(build, logo, true, QString());
  EXPECT_EQ(Content(build, logo), QByteArray());
  EXPECT_EQ(o.GetBuildLibraryOverrideContentChecksum(build, logo), QString());
  // The new content takes the place of the pending removal for this pair; the removal of the
  // source stays as it is.
  SetContent(build, logo, "new");

  channel->Calls.clear();
  XqvProjects->SaveProject();
  // For the content one write goes out and no deletion, since the write replaces the old bytes.
  // For the source it is the other way round: one deletion and no write.
  EXPECT_EQ(channel->Calls.value(QStringLiteral("SetBuilds_Library_Overrides_Content")), 1);
  EXPECT_EQ(channel->Calls.value(QStringLiteral("Delete_Library_Overrides_Content")), 0);
  EXPECT_EQ(channel->Calls.value(QStringLiteral("Delete_Library_Overrides_Source")), 1);
  EXPECT_EQ(channel->Calls.value(QStringLiteral("SetBuilds_Library_Overrides_Source")), 0);
  // These reads go straight to the server's service, past the pending stores, so they show what
  // was really stored.
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Content(build, logo), QByteArray("new"));
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Source(build, logo), QByteArray());
}

TEST_F(Contents, ClosingWithoutSavingLeavesNoFileAndTheProjectAsItWas) {
  // The build and the items from SetUp are saved first, so the dump taken before the drafts
  // already holds them and any later difference comes from the drafts.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QString before = Sql(QStringLiteral(".dump"));
  Reopen();
  SetContent(build, logo, "draft");
  SetSource(build, note, "draft source");
  // Shows that both drafts did reach the disk; otherwise finding the folders empty after the close
  // would prove nothing.
  EXPECT_EQ(TempFiles("blo_content").size() + TempFiles("blo_source").size(), 2);
  XqvProjects->CloseProject();
  EXPECT_TRUE(TempFiles("blo_content").isEmpty());
  EXPECT_TRUE(TempFiles("blo_source").isEmpty());
  EXPECT_FALSE(XqvBuildsLibraryOverrides->HasPendingUpdates());
  EXPECT_EQ(Sql(QStringLiteral(".dump")).toStdString(), before.toStdString());
}

TEST_F(Contents, ARefusedSaveKeepsEveryContentAndARefusedSendOnlyTheRest) {
  auto& o = *XqvBuildsLibraryOverrides;
  SetContent(build, logo, "a");
  SetContent(build, note, "b");
  // The second content is refused: the save's one transaction is rolled
  // back, both stay pending and both go again with the next save.
  channel->FailOperation = QStringLiteral("SetBuilds_Library_Overrides_Content");
  channel->FailAt = 2;
  EXPECT_ANY_THROW(XqvProjects->SaveProject());
  channel->FailOperation.clear();
  // Both files remain although the first content had been accepted: a pending file may go only
  // once the whole save has succeeded.
  EXPECT_EQ(TempFiles("blo_content").size(), 2);
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Content_Checksum(build, logo), QString());
  channel->Calls.clear();
  XqvProjects->SaveProject();
  // Two calls, so the content accepted before the rollback is sent again along with the refused
  // one.
  EXPECT_EQ(channel->Calls.value(QStringLiteral("SetBuilds_Library_Overrides_Content")), 2);
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Content(build, note), QByteArray("b"));

  // Sent on their own (server mode's way), what was stored before a refusal
  // is not sent again.
  SetContent(build, logo, "a2");
  SetContent(build, note, "b2");
  channel->Calls.clear();
  channel->FailOperation = QStringLiteral("SetBuilds_Library_Overrides_Content");
  channel->FailAt = 2;
  // Called directly, the sending has no save's transaction around it. What the server accepted
  // before the refusal stays stored, so its file must go at once: of 2 pending files 1 is left,
  // and the next call sends just that one.
  EXPECT_ANY_THROW(o._ApplyUpdates());
  channel->FailOperation.clear();
  EXPECT_EQ(TempFiles("blo_content").size(), 1);
  channel->Calls.clear();
  o._ApplyUpdates();
  EXPECT_EQ(channel->Calls.value(QStringLiteral("SetBuilds_Library_Overrides_Content")), 1);
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Content(build, logo), QByteArray("a2"));
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Content(build, note), QByteArray("b2"));
  EXPECT_FALSE(o.HasPendingUpdates());
}

TEST_F(Contents, AFailedFetchIsToldAndRaised) {
  // The override gets a row but no pending content, so the getter has to ask the server and meets
  // the refusal.
  XqvBuildsLibraryOverrides->SetBuildLibraryOverrideInfo(build, logo, true, QString());
  const size_t told = Notes->GetPastNotifications().size();
  channel->FailOperation = QStringLiteral("GetBuilds_Library_Overrides_Content");
  EXPECT_THROW(XqvBuildsLibraryOverrides->GetBuildLibraryOverrideContent(build, logo),
               EXqvBuildLibraryOverrideContentFetchError);
  channel->FailOperation.clear();
  // Exactly one message for one failure. This is an ASSERT because the lines after it read the
  // last notification.
  ASSERT_EQ(Notes->GetPastNotifications().size(), told + 1);
  EXPECT_EQ(Notes->GetPastNotifications().back().DlgType, mtError);
  EXPECT_TRUE(Notes->GetPastNotifications().back().Msg.contains(QLatin1String("refused by the test")));
}

TEST_F(Contents, ServerModeSendsEachChangeAtOnce) {
  // From here on the setters send by themselves; the test never saves, so whatever the server
  // returns below was sent by the setters.
  m->SetIsServerMode(true);
  SetContent(build, logo, "at once");
  SetSource(build, logo, "source at once");
  EXPECT_FALSE(XqvBuildsLibraryOverrides->HasPendingUpdates());
  EXPECT_TRUE(TempFiles("blo_content").isEmpty());
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Content_Checksum(build, logo), Md5("at once"));
  EXPECT_EQ(m->ServiceXqv5().GetBuilds_Library_Overrides_Source(build, logo), QByteArray("source at once"));
  m->SetIsServerMode(false);
}

TEST_F(Contents, DeletingABuildRemovesItsOverridesAndTheirContents) {
  // The second build overrides the same item, so a deletion that went by item instead of by build
  // would take its content too.
  const QString other = Build(QStringLiteral("Print"), QStringLiteral("pdf"));
  SetContent(build, logo, "saved");
  SetSource(build, note, "saved source");
  SetContent(other, logo, "kept");
  XqvProjects->SaveProject();
  // Pending again when the build goes.
  SetContent(build, logo, "pending");
  // The source was saved for the note but is pending for the logo, so the deletion meets a pair
  // that is only stored and one that is only pending, besides the logo's content, which is both.
  SetSource(build, logo, "pending source");
  XqvBuilds->DeleteBuild(build);
  // The pending files go with DeleteBuild itself, before any save; the save must not send contents
  // for a build that is gone.
  EXPECT_TRUE(TempFiles("blo_content").isEmpty());
  EXPECT_TRUE(TempFiles("blo_source").isEmpty());
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  for (const char* table :
       {"builds_library_overrides", "builds_library_overrides_content", "builds_library_overrides_source"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(Count(table, build), QStringLiteral("0"));
  }
  EXPECT_EQ(Count("builds_library_overrides", other), QStringLiteral("1"));
  // The other build has a single override, so its id alone picks out one blob, and that blob must
  // still hold its own bytes.
  EXPECT_EQ(BlobMd5(QStringLiteral("builds_library_overrides_content"), QStringLiteral("idbuild = '%1'").arg(other)),
            Md5("kept"));
}
