// Two instances of ours, each on its own project, through the display's
// clipboard: a folder with two pictures and a variable cut in one and
// pasted twice in the other arrives as two sets of four rows (sqlite3) with
// the pictures' bytes (md5sum); other programs see our type on the
// clipboard; the cut completes in the copying instance once xclip takes the
// clipboard.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "XqvTestSupport.h"

namespace {

QString Sql(const QString& aFile, const QString& aQuery) {
  return QString::fromUtf8(xqvtest::runProcess(QStringLiteral("sqlite3"), {aFile, aQuery}).out).trimmed();
}

}  // namespace

TEST(TwoInstances, ALibraryFolderCutInOneArrivesInTheOtherAndTheCutCompletes) {
  XQV_REQUIRE_TOOL(QStringLiteral("sqlite3"));
  XQV_REQUIRE_TOOL(QStringLiteral("xclip"));
  XQV_REQUIRE_TOOL(QStringLiteral("md5sum"));
  xqvtest::TempDir dir;
  const QString instance = QDir(xqvtest::binDir()).filePath(QStringLiteral("xqv_clipboard_instance"));
  QProcess copy;
  copy.start(instance, {QStringLiteral("copy"), dir.file(QStringLiteral("a.xqv"))});
  ASSERT_TRUE(copy.waitForStarted(10000));
  ASSERT_TRUE(copy.waitForReadyRead(60000)) << copy.readAllStandardError().toStdString();
  const QStringList ready = QString::fromLatin1(copy.readLine().trimmed()).split(QLatin1Char(' '));
  ASSERT_EQ(ready.value(0), QStringLiteral("READY")) << copy.readAllStandardError().toStdString();

  const auto targets = xqvtest::runProcess(
      QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                QStringLiteral("TARGETS"), QStringLiteral("-o")});
  EXPECT_TRUE(targets.out.contains("application/x-XqvClipboard_LargeStream_v1")) << targets.out.toStdString();

  const QString pasted = dir.file(QStringLiteral("b.xqv"));
  const auto paste = xqvtest::runProcess(instance, {QStringLiteral("paste"), pasted});
  ASSERT_EQ(paste.exitCode, 0) << paste.err.toStdString();
  EXPECT_TRUE(paste.out.contains("PASTED"));
  EXPECT_EQ(copy.state(), QProcess::Running);

  // Another program takes the clipboard: the cut completes over there.
  const auto take = xqvtest::runProcess(QStringLiteral("sh"),
                                        {QStringLiteral("-c"),
                                         QStringLiteral("printf taken | xclip -selection clipboard -i -quiet -loops 1 "
                                                        "& sleep 1; xclip -selection clipboard -o >/dev/null; wait")});
  ASSERT_TRUE(copy.waitForFinished(30000));
  EXPECT_EQ(copy.exitCode(), 0);
  EXPECT_TRUE(copy.readAllStandardOutput().contains("CUT-COMPLETE"));

  EXPECT_EQ(Sql(pasted, QStringLiteral("select count(*) from libraryitems where caption like 'Folder%'")),
            QStringLiteral("2"));
  EXPECT_EQ(Sql(pasted, QStringLiteral("select count(*) from libraryitems where idparent in (select idlibraryitems "
                                       "from libraryitems where caption like 'Folder%')")),
            QStringLiteral("6"));
  for (const QString& caption : {QStringLiteral("Red"), QStringLiteral("Blue")}) {
    const QString ids = Sql(pasted, QStringLiteral("select idlibraryitems from libraryitems where caption like '%1%'")
                                        .arg(caption));
    ASSERT_EQ(ids.split(QLatin1Char('\n')).size(), 2) << ids.toStdString();
    for (const QString& id : ids.split(QLatin1Char('\n'))) {
      const QString out = dir.file(id + QStringLiteral(".png"));
      Sql(pasted, QStringLiteral("select writefile('%1', content) from libraryitemscontent where idlibraryitems = "
                                 "'%2'")
                      .arg(out, id));
      const auto sum = xqvtest::runProcess(QStringLiteral("md5sum"), {out});
      EXPECT_EQ(QString::fromLatin1(sum.out.left(32)), ready.value(caption == QLatin1String("Red") ? 1 : 2));
    }
  }
}
