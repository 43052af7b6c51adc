// Library item payloads on a project of the real server library, judged
// from outside with sqlite3, cmp and md5sum: what a save stores, what server
// mode sends at once, what deleting a folder tree removes, what closing
// without saving leaves, and what a save that the server refuses part-way
// keeps for the next one.
#include <QFileInfo>
#include <QRegularExpression>

#include "../XqvFaultyChannel.h"
#include "LibraryItemsFixture.h"
#include "XqvServer_Intf.h"
#include "u_Xqv_Variables.h"

using namespace libtest;

namespace {

// Builds an SQL list with the quotes the ids need: {a, b} gives ('a','b'). The ids go in
// unescaped, so they must hold no quote.
QString InList(const QStringList& anIds) { return QStringLiteral("('%1')").arg(anIds.join(QStringLiteral("','"))); }

}  // namespace

// Follows one picture through its stages: a pending file, the server's copy after the save, and
// the column read back by outside programs.
TEST_F(ProjectFixture, AStoredPictureIsTheSourceByteForByteWithItsChecksum) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QByteArray png = Picture({64, 48}, "png");
  const QString source = dir.file(QStringLiteral("source.png"));
  xqvtest::writeFile(source, png);
  const QString id = Item(QStringLiteral("Logo"), xlkPicture);
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromFile(id, source));
  // A source that does not exist is refused and leaves the payload set just before in place, as
  // the checksum below still matches.
  EXPECT_FALSE(XqvLibraryItems->SetItemContentFromFile(id, dir.file(QStringLiteral("missing.png"))));

  // Pending: a file of the "lib" folder named by 32 hexadecimal digits.
  QString pending;
  ASSERT_TRUE(XqvLibraryItems->PendingContentPath(id, pending));
  // absolutePath() ends without a slash and LibFolder() with one, hence the added character.
  EXPECT_EQ(QFileInfo(pending).absolutePath() + QLatin1Char('/'), LibFolder());
  EXPECT_TRUE(QFileInfo(pending).fileName().contains(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$"))));
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(id), Md5(png));

  // The twin has the same bytes and the other one the same dimensions in red, so the lookup after
  // the save has one item to find and one to leave out.
  const QString twin = Item(QStringLiteral("Logo copy"), xlkPicture), other = Item(QStringLiteral("Other"), xlkPicture);
  XqvLibraryItems->SetItemContentFromBytes(twin, png);
  XqvLibraryItems->SetItemContentFromBytes(other, Picture({64, 48}, "png", Qt::red));
  XqvProjects->SaveProject();
  // False means that no change waits for this item; the save has sent the payload and removed its
  // file.
  EXPECT_FALSE(XqvLibraryItems->PendingContentPath(id, pending));
  EXPECT_TRUE(LibFiles().isEmpty());
  const auto same = XqvLibraryItems->GetItemsWithSameContent(id, {});
  ASSERT_EQ(same.size(), 1);
  EXPECT_EQ(same[0].Id, twin);
  // The second argument names items to leave out, so without the twin nothing is left.
  EXPECT_TRUE(XqvLibraryItems->GetItemsWithSameContent(id, {twin}).isEmpty());
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(id), Md5(png));  // the server's now
  EXPECT_EQ(XqvLibraryItems->GetItemContent(id)->data(), png);
  // Closed first, so that sqlite3 reads a file the server no longer holds open.
  XqvProjects->CloseProject();

  const QString out = dir.file(QStringLiteral("o.png"));
  // writefile() belongs to the sqlite3 shell. The query is run for the file it writes, and its
  // printed result is ignored.
  Sql(File, QStringLiteral("select writefile('%1', content) from libraryitemscontent where idlibraryitems = '%2'")
                .arg(out, id));
  EXPECT_EQ(xqvtest::runProcess(QStringLiteral("cmp"), {source, out}).exitCode, 0);
  // md5sum prints the checksum, spaces and the file name; the part before the first space is the
  // checksum.
  const QString md5sum = QString::fromLatin1(xqvtest::runProcess(QStringLiteral("md5sum"), {out}).out).section(' ', 0, 0);
  EXPECT_EQ(md5sum, Md5(png));
  EXPECT_EQ(Sql(File, QStringLiteral("select checksum from libraryitemscontent where idlibraryitems = '%1'").arg(id)),
            md5sum);
}

TEST_F(ProjectFixture, ServerModeSendsEachPayloadAtOnce) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QByteArray png = Picture({20, 10}, "png");
  const QString source = dir.file(QStringLiteral("s.png"));
  xqvtest::writeFile(source, png);
  const QString id = Item(QStringLiteral("Logo"), xlkPicture);
  // Switched on after the item is created, so the row is an ordinary pending change while the
  // payloads below go straight to the server.
  m->SetIsServerMode(true);
  ASSERT_TRUE(XqvLibraryItems->SetItemContentFromFile(id, source));
  ASSERT_TRUE(XqvLibraryItems->SetItemSourceContentFromText(id, QStringLiteral("settings")));
  QString pending;
  EXPECT_FALSE(XqvLibraryItems->PendingContentPath(id, pending));
  EXPECT_FALSE(XqvLibraryItems->PendingContentPath(id, pending, true));
  EXPECT_TRUE(LibFiles().isEmpty());
  m->SetIsServerMode(false);
  // In the file before any save (the row itself waits for the save).
  XqvProjects->CloseProject();
  // Joins both columns into one line, size|checksum, so a single comparison covers them.
  EXPECT_EQ(Sql(File, QStringLiteral("select length(content)||'|'||checksum from libraryitemscontent "
                                     "where idlibraryitems = '%1'")
                          .arg(id)),
            QStringLiteral("%1|%2").arg(png.size()).arg(Md5(png)));
  EXPECT_EQ(Sql(File, QStringLiteral("select content from libraryitemssourcecontent where idlibraryitems = '%1'")
                          .arg(id)),
            QStringLiteral("settings"));
  // Closing dropped the row that was never saved, while the payloads sent earlier stayed in the
  // file.
  EXPECT_EQ(Sql(File, QStringLiteral("select count(*) from libraryitems where idlibraryitems = '%1'").arg(id)),
            QStringLiteral("0"));
}

TEST_F(ProjectFixture, DeletingAFolderTreeRemovesEveryRowAndBothPayloads) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  const QString f = Item(QStringLiteral("F"), xlkFolder), g = Item(QStringLiteral("G"), xlkFolder);
  const QString p = Item(QStringLiteral("P"), xlkPicture), q = Item(QStringLiteral("Q"), xlkBarCode);
  // The tree becomes F with G and P in it, and Q inside G, so the deletion has to go down two
  // levels.
  ASSERT_TRUE(XqvLibraryItems->MoveItem(g, f, xlamAddChild));
  ASSERT_TRUE(XqvLibraryItems->MoveItem(p, f, xlamAddChild));
  ASSERT_TRUE(XqvLibraryItems->MoveItem(q, g, xlamAddChild));
  const QStringList tree{f, g, p, q};
  // The folders get payloads as well, so each of the four ids has a row to remove in all three
  // tables.
  for (const QString& id : tree) {
    XqvLibraryItems->SetItemContentFromText(id, QStringLiteral("content of ") + id);
    XqvLibraryItems->SetItemSourceContentFromText(id, QStringLiteral("source of ") + id);
  }
  // A folder that holds a system variable is kept, and so is the variable.
  const QString h = Item(QStringLiteral("H"), xlkFolder), system = FirstSystemVariable();
  ASSERT_TRUE(XqvLibraryItems->MoveItem(system, h, xlamAddChild));
  // Puts rows and payloads into the file first; otherwise the counts of 0 at the end would hold
  // even if the deletion sent nothing.
  XqvProjects->SaveProject();

  EXPECT_FALSE(XqvLibraryItems->DeleteItem(Root()));
  EXPECT_FALSE(XqvLibraryItems->DeleteItem(system));
  EXPECT_FALSE(XqvLibraryItems->DeleteItem(h));
  EXPECT_EQ(XqvLibraryItems->GetItemKind(h), xlkFolder);
  EXPECT_EQ(XqvLibraryItems->GetItemParent(system), h);

  ASSERT_TRUE(XqvLibraryItems->DeleteItem(f));
  for (const QString& id : tree) {
    // -1 is the answer for an id that has no row.
    EXPECT_EQ(XqvLibraryItems->GetItemKind(id), -1);
    for (bool isSource : {false, true}) {
      // Starts with a value that is not empty, so the check below proves that the call cleared it.
      // True with an empty path is how a pending deletion shows, as opposed to a pending file.
      QString path = QStringLiteral("?");
      EXPECT_TRUE(XqvLibraryItems->PendingContentPath(id, path, isSource));
      EXPECT_TRUE(path.isEmpty());
    }
  }
  // The payload deletions were still waiting up to here and reach the server with this save.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  for (const char* table : {"libraryitems", "libraryitemscontent", "libraryitemssourcecontent"})
    EXPECT_EQ(Sql(File, QStringLiteral("select count(*) from %1 where idlibraryitems in %2")
                            .arg(QLatin1String(table), InList(tree))),
              QStringLiteral("0"))
        << table;
  EXPECT_EQ(Sql(File, QStringLiteral("select count(*) from libraryitems where idlibraryitems in %1")
                          .arg(InList({h, system}))),
            QStringLiteral("2"));
}

TEST_F(ProjectFixture, ClosingWithoutSavingLeavesTheFileAndTheLibFolderAsTheyWere) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  // Saves and closes once before the dump, so the text compared at the end comes from a settled
  // file.
  XqvProjects->SaveProject();
  XqvProjects->CloseProject();
  const QString before = Sql(File, QStringLiteral(".dump"));
  ASSERT_FALSE(XqvProjects->OpenProject(File, false).isEmpty());
  const QString id = Item(QStringLiteral("Draft"), xlkPicture);
  XqvLibraryItems->SetItemContentFromBytes(id, Picture({8, 8}, "png"));
  XqvLibraryItems->SetItemSourceContentFromText(id, QStringLiteral("source"));
  // One file for the content and one for the source content: the two payloads of an item are kept
  // apart.
  EXPECT_EQ(LibFiles().size(), 2);
  XqvProjects->CloseProject();
  EXPECT_TRUE(LibFiles().isEmpty());
  EXPECT_FALSE(XqvLibraryItems->HasPendingUpdates());
  // .dump writes out the schema and the rows as SQL text, so a change in any table would show, not
  // just one in the library tables.
  EXPECT_EQ(Sql(File, QStringLiteral(".dump")), before);
}

TEST_F(ProjectFixture, ASaveRefusedPartWayKeepsEveryPayloadForTheNextSave) {
  // Wraps the connection's own channel. Calls go through to the real server, are counted by
  // operation name, and can be made to fail.
  auto channel = std::make_shared<TXqvFaultyChannel>(m->ChannelDLL());
  m->BindServices(channel);
  const QString a = Item(QStringLiteral("A"), xlkPicture), b = Item(QStringLiteral("B"), xlkPicture);
  // Different colours give different checksums, so a payload stored under the wrong item would be
  // noticed.
  const QByteArray pa = Picture({4, 4}, "png", Qt::red), pb = Picture({4, 4}, "png", Qt::blue);
  XqvLibraryItems->SetItemContentFromBytes(a, pa);
  XqvLibraryItems->SetItemContentFromBytes(b, pb);

  // The server refuses the second payload: the save's one transaction is
  // rolled back, so neither payload is stored and both stay pending.
  channel->FailOperation = QStringLiteral("SetLibraryItemContent");
  // Lets the first call through and refuses the second.
  channel->FailAt = 2;
  EXPECT_ANY_THROW(XqvProjects->SaveProject());
  channel->FailOperation.clear();
  // Asks the server directly, past the client's pending state: the first payload was accepted but
  // went away with the rollback.
  EXPECT_EQ(m->ServiceXqv5().GetLibraryItemContentChecksum(a), QString());
  EXPECT_EQ(LibFiles().size(), 2);
  // The client still answers from its pending file, so the user sees the new picture although the
  // save failed.
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(a), Md5(pa));

  // Reset so that the 2 below counts this save alone; both payloads go again, including the one
  // accepted before the rollback.
  channel->Calls.clear();
  XqvProjects->SaveProject();
  EXPECT_EQ(channel->Calls.value(QStringLiteral("SetLibraryItemContent")), 2);
  EXPECT_EQ(m->ServiceXqv5().GetLibraryItemContentChecksum(a), Md5(pa));
  EXPECT_EQ(m->ServiceXqv5().GetLibraryItemContentChecksum(b), Md5(pb));
  EXPECT_TRUE(LibFiles().isEmpty());

  // Sent on their own (as server mode does), each payload is stored by its
  // call: after a refusal only the rest goes again. The pending changes go
  // in the order of their ids.
  const QString first = std::min(a, b), second = std::max(a, b);
  // The payloads are swapped, so the checksum each item has on the server must change. With the
  // old bytes a call that did nothing would pass.
  XqvLibraryItems->SetItemContentFromBytes(first, pb);
  XqvLibraryItems->SetItemContentFromBytes(second, pa);
  channel->FailOperation = QStringLiteral("SetLibraryItemContent");
  channel->FailAt = 2;
  channel->Calls.clear();
  EXPECT_ANY_THROW(XqvLibraryItems->_ApplyUpdates());
  channel->FailOperation.clear();
  QString path;
  // The first payload left the pending list as soon as its own call succeeded, although the call
  // after it failed.
  EXPECT_FALSE(XqvLibraryItems->PendingContentPath(first, path));
  EXPECT_TRUE(XqvLibraryItems->PendingContentPath(second, path));
  EXPECT_EQ(m->ServiceXqv5().GetLibraryItemContentChecksum(first), Md5(pb));
  EXPECT_EQ(LibFiles().size(), 1);
  channel->Calls.clear();
  XqvLibraryItems->_ApplyUpdates();
  // One call, since a second would mean that the payload already stored was sent again.
  EXPECT_EQ(channel->Calls.value(QStringLiteral("SetLibraryItemContent")), 1);
  EXPECT_EQ(m->ServiceXqv5().GetLibraryItemContentChecksum(second), Md5(pa));
  EXPECT_TRUE(LibFiles().isEmpty());
}

TEST_F(ProjectFixture, AFailedFetchIsToldAndRaisedAndLeavesTheStoredPayloadAlone) {
  auto channel = std::make_shared<TXqvFaultyChannel>(m->ChannelDLL());
  m->BindServices(channel);
  const QString id = Item(QStringLiteral("Greeting"), xlkVariable);
  XqvLibraryItems->SetItemContentFromText(id, QStringLiteral("Hello"));
  // After the save nothing is pending, so reading the content has to fetch it from the server,
  // where the refusal can strike.
  XqvProjects->SaveProject();
  const QString checksum = XqvLibraryItems->GetItemContentChecksum(id);

  // The recorder is shared by the tests, so only the growth from here on counts.
  const size_t told = Notes->GetPastNotifications().size();
  channel->FailOperation = QStringLiteral("GetLibraryItemContent");
  // Reading the stream passes the error on, while reading as text catches it and returns an empty
  // string. Both notify the user, hence told + 2.
  EXPECT_THROW(XqvLibraryItems->GetItemContent(id), EXqvLibraryItemContentFetchError);
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QString());
  ASSERT_EQ(Notes->GetPastNotifications().size(), told + 2);
  const auto& note = Notes->GetPastNotifications().back();
  EXPECT_EQ(note.DlgType, mtError);
  EXPECT_TRUE(note.Msg.startsWith(QLatin1String("An error occurred while fetching the library item content")))
      << note.Msg.toStdString();
  EXPECT_TRUE(note.Msg.contains(QLatin1String("refused by the test")));

  channel->FailOperation.clear();
  EXPECT_EQ(XqvLibraryItems->GetItemContentChecksum(id), checksum);
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(id), QStringLiteral("Hello"));
}

TEST_F(ProjectFixture, ASystemVariableReadsAsItsComputedValue) {
  // Set first so that the computed value is known and not empty.
  XqvProjects->SetProjectTitle(QStringLiteral("Field Guide"));
  const QString title = QString::fromLatin1(kXqvSysVarProjectTitle);
  EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(title), QStringLiteral("Field Guide"));
  for (const TXqvBuiltInLibraryItem& v : XqvBuiltInLibraryItems())
    EXPECT_EQ(XqvLibraryItems->GetItemContentAsText(v.Id), GetSystemVariableValue(v.Id)) << v.Caption.toStdString();
  // The client rules give a system variable its built-in caption back.
  EXPECT_EQ(XqvLibraryItems->SetItemCaption(title, QStringLiteral("Renamed")), GetBuiltInLibraryFolderCaption(title));
}

TEST_F(ProjectFixture, ALinkedFileIsFoundBesideTheProject) {
  const QString id = Item(QStringLiteral("Chart"), xlkPicture);
  XqvLibraryItems->SetItemUrlFile(id, QStringLiteral("pics/chart.png"));
  // The file does not exist yet, so the relative path comes back unchanged; once it is written
  // below, the same call finds it in the project's folder.
  EXPECT_EQ(XqvLibraryItems->GetItemUrlFileAbsolute(id), QStringLiteral("pics/chart.png"));  // nowhere: as stored
  QDir(dir.path()).mkpath(QStringLiteral("pics"));
  xqvtest::writeFile(dir.file(QStringLiteral("pics/chart.png")), Picture({4, 4}, "png"));
  EXPECT_EQ(XqvLibraryItems->GetItemUrlFileAbsolute(id), dir.file(QStringLiteral("pics/chart.png")));
  const QString absolute = dir.file(QStringLiteral("elsewhere.png"));
  XqvLibraryItems->SetItemUrlFile(id, absolute);
  // An absolute path is returned as it is, although no such file was written.
  EXPECT_EQ(XqvLibraryItems->GetItemUrlFileAbsolute(id), absolute);
}
