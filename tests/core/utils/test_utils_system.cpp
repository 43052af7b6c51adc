/*
 * Tests the system helpers against the real environment: message broadcasting, folder and version
 * queries, recursive copying, lock probing and running programs. The broadcast and process tests
 * work through process-wide state, a receiver registry and a service container, so they set up
 * what they need and must not leave pointers to their locals behind. File tests work in temporary
 * folders, and the process tests run small standard programs and compare the captured text.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringEncoder>

#include "Xqv.Di.h"
#include "Xqv.Services.FileLocking.h"
#include "Xqv.Services.Files.h"
#include "Xqv.Utils.h"
#include "Xqv.Version.h"
#include "XqvTestSupport.h"

namespace {

// Records each message as "message:wParam:lParam" in decimal, then runs an optional hook. The hook
// lets a test note the calling order or change the registry in the middle of a broadcast.
class TReceiver : public IXqvBroadcastReceiver {
 public:
  void HandleBroadcastMessage(unsigned aMsg, quintptr aWParam, qintptr aLParam) override {
    Got.append(QStringLiteral("%1:%2:%3").arg(aMsg).arg(aWParam).arg(aLParam));
    // An empty std::function throws when called, so receivers without a hook need this test.
    if (OnMessage) OnMessage();
  }
  QStringList Got;
  std::function<void()> OnMessage;
};

}  // namespace

TEST(Utils, BroadcastReachesFormsThenFramesExceptTheSkipped) {
  TReceiver form1, form2, frame1, frame2, frame3;
  QStringList order;
  // The hook copies r, which changes on each pass, but refers to order, which all receivers share.
  // A receiver that matches none of the four compared addresses is frame3.
  for (auto* r : {&form1, &form2, &frame1, &frame2, &frame3})
    r->OnMessage = [&order, r, &form1, &form2, &frame1, &frame2]() {
      order.append(r == &form1 ? "form1" : r == &form2 ? "form2" : r == &frame1 ? "frame1" : r == &frame2 ? "frame2" : "frame3");
    };
  SetBroadcastFormSource([&]() { return QList<IXqvBroadcastReceiver*>{&form1, &form2}; });
  RegisterBroadcastFrame(&frame1);
  RegisterBroadcastFrame(&frame2);
  RegisterBroadcastFrame(&frame1);  // listed once
  RegisterBroadcastFrame(nullptr);
  RegisterBroadcastFrame(&frame3);

  // A frame that goes away while the message travels is not called.
  frame1.OnMessage = [&]() {
    order.append(QStringLiteral("frame1"));
    // The true flag takes the frame off the list, here while the broadcast is still on its way to
    // it.
    RegisterBroadcastFrame(&frame2, true);
  };
  // The last two arguments name receivers to leave out, here form2 and frame3. Since frame1
  // removes frame2 on the way, only form1 and frame1 are reached.
  BroadcastMessage(0x8043, 1, -2, &form2, &frame3);
  EXPECT_EQ(order, (QStringList{QStringLiteral("form1"), QStringLiteral("frame1")}));
  // 0x8043 is 32835 in decimal, and the negative last parameter keeps its sign.
  EXPECT_EQ(form1.Got, QStringList{QStringLiteral("32835:1:-2")});

  order.clear();
  frame1.OnMessage = [&]() { order.append(QStringLiteral("frame1")); };
  // Puts back the frame that the previous hook removed, at the end of the list.
  RegisterBroadcastFrame(&frame2);
  BroadcastPostMessage(0x8046, 0, 0, nullptr, nullptr);
  EXPECT_TRUE(order.isEmpty()) << "posted, not sent";
  // Receivers are looked up at delivery, not when the message is posted, so a frame removed in
  // between gets nothing and its pointer is not used.
  RegisterBroadcastFrame(&frame3, true);  // gone before delivery
  QCoreApplication::processEvents();
  EXPECT_EQ(order, (QStringList{QStringLiteral("form1"), QStringLiteral("form2"), QStringLiteral("frame1"),
                                QStringLiteral("frame2")}));

  // The registry outlives this test while the frames are local objects, so each one must be taken
  // out before they are destroyed. The form source goes too, because its lambda refers to locals.
  for (auto* f : {&frame1, &frame2, &frame3}) RegisterBroadcastFrame(f, true);
  SetBroadcastFormSource(nullptr);
}

TEST(Utils, FoldersAndVersions) {
  EXPECT_EQ(GetFileVersionString(QString(), QStringLiteral("%d.%d.%d.%d")), XqvProgramVersion());
  // A blank path stands for the running program, and the format decides how many version parts are
  // shown: two directives give the first two.
  EXPECT_EQ(GetFileVersionString(QStringLiteral("  "), QStringLiteral("%d.%d")), QStringLiteral("10.0"));
  EXPECT_EQ(GetFileVersionString(QCoreApplication::applicationFilePath()), XqvProgramVersion());
  // A file without version information and a missing file both give an empty string, not an error.
  EXPECT_EQ(GetFileVersionString(QStringLiteral("/bin/sh")), QString());
  EXPECT_EQ(GetFileVersionString(QStringLiteral("/no/such/file")), QString());

  EXPECT_TRUE(GetDocumentsFolderPath().endsWith(QLatin1Char('/')));
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), GetDocumentsFolderPath());
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROGRAM_FILESX86), QString());
  // Unknown folder numbers, like known ones with no counterpart here, give an empty path.
  EXPECT_EQ(GetSpecialFolderPath(12345), QString());
  EXPECT_EQ(GetWindowsFolderPath(), QStringLiteral("/"));

  xqvtest::TempDir dir;
  // An existing path comes back unchanged; one that does not exist gives an empty string.
  EXPECT_EQ(GetShortPath(dir.path()), dir.path());
  EXPECT_EQ(GetShortPath(dir.file(QStringLiteral("none"))), QString());
}

TEST(Utils, CopyDirectoryRecursive) {
  xqvtest::TempDir src, dst;
  // Each file contains its own relative path, so the content shows which source a copy came from.
  // The set mixes hidden files, which are copied, with .svn folders at two levels, which are not.
  for (const char* f : {"a.txt", ".hidden", "sub/b.txt", "sub/.svn/entries", ".svn/x", "deep/er/c.txt"}) {
    QDir().mkpath(QFileInfo(src.file(QLatin1String(f))).absolutePath());
    xqvtest::writeFile(src.file(QLatin1String(f)), f);
  }
  // Following this link would lead back into the source folder again and again, so the copy has to
  // leave it out.
  QFile::link(src.path(), src.file(QStringLiteral("loop")));  // a link back up the tree
  xqvtest::writeFile(dst.file(QStringLiteral("out/a.txt")), "old");
  QDir().mkpath(dst.file(QStringLiteral("out")));
  // An older file of the same name in the target must be overwritten, not kept.
  xqvtest::writeFile(dst.file(QStringLiteral("out/a.txt")), "old");

  QStringList copied;
  CopyDirectoryRecursive(src.path(), dst.file(QStringLiteral("out")), &copied);
  const QString out = dst.file(QStringLiteral("out/"));
  EXPECT_EQ(xqvtest::readFile(out + QStringLiteral("a.txt")), QByteArray("a.txt")) << "copied over";
  EXPECT_EQ(xqvtest::readFile(out + QStringLiteral("deep/er/c.txt")), QByteArray("deep/er/c.txt"));
  EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral(".hidden")));
  EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral(".svn")));
  EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("sub/.svn")));
  EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("loop")));
  // The list holds full target paths of files only; sorting makes the comparison independent of
  // the order in which folders are read.
  copied.sort();
  EXPECT_EQ(copied, (QStringList{out + QStringLiteral(".hidden"), out + QStringLiteral("a.txt"),
                                 out + QStringLiteral("deep/er/c.txt"), out + QStringLiteral("sub/b.txt")}));

  EXPECT_ANY_THROW(CopyDirectoryRecursive(src.file(QStringLiteral("none")), dst.file(QStringLiteral("x"))));
}

TEST(Utils, IsFileInUse) {
  xqvtest::TempDir dir;
  // A file that does not exist counts as not in use.
  EXPECT_FALSE(IsFileInUse(dir.file(QStringLiteral("missing"))));
  const QString project = dir.file(QStringLiteral("Manual.xqv"));
  xqvtest::writeFile(project, "data");
  EXPECT_FALSE(IsFileInUse(project)) << "a closed file";
  {
    // A holder with an exclusive lock (as the file-locking service keeps
    // its ".lck" files); the lock belongs to the holder's open file, so a
    // probe from anywhere else sees it.
    TXqvServiceFileLocking locks;
    ASSERT_TRUE(locks.Lock(project));
    // Locking Manual.xqv holds the file Manual.lck beside it, so the probe reports the lock file
    // as busy and the project itself as free.
    EXPECT_TRUE(IsFileInUse(dir.file(QStringLiteral("Manual.lck"))));
    EXPECT_FALSE(IsFileInUse(project));
  }
  EXPECT_TRUE(IsFileInUse(dir.path())) << "a folder cannot be opened for writing";
}

namespace {

// Gives each test its own temporary folder and registers a file service based on it in the global
// container. After each test it checks that the volatile temp folder holds nothing, hidden entries
// included, whether the run succeeded or failed.
class RunProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    FFiles = std::make_shared<TXqvServiceFiles>(FTemp.path());
    // Replaces whatever an earlier test left in the container, so these tests do not depend on
    // running first.
    xqv::di::GlobalContainer().RegisterInstance<IXqvServiceFiles>(FFiles);
  }
  void TearDown() override {
    EXPECT_TRUE(QDir(FFiles->TempPath_GetVolatile()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the capture file is removed";
  }
  xqvtest::TempDir FTemp;
  std::shared_ptr<TXqvServiceFiles> FFiles;
};

}  // namespace

TEST_F(RunProcess, ArgumentsReachTheProgramUntouched) {
  QString out;
  const QStringList args{QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral(";"), QStringLiteral("`id`"),
                         QStringLiteral("\"q\"")};
  EXPECT_TRUE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/echo"), args, out));
  // No shell stands in between: the variable, the semicolon and the backticks arrive as plain
  // text, and "a b" stays one argument. The line end that echo adds is removed.
  EXPECT_EQ(out, QStringLiteral("a b $HOME ; `id` \"q\""));
}

TEST_F(RunProcess, OutputErrorsExitCodesAndFolder) {
  QString out;
  // Both streams land in one output; a non-zero exit is a failure unless
  // the judge accepts it.
  const QStringList script{QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2; exit 3")};
  EXPECT_FALSE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/sh"), script, out));
  EXPECT_EQ(out, QStringLiteral("out\nerr"));
  // Same script and exit code 3 as before; only the judge turns the result into a success.
  EXPECT_TRUE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/sh"), script, out, false,
                                         [](int aCode) { return aCode == 3; }));

  EXPECT_FALSE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/false"), {}, out));
  // The program prints nothing and exits with a failure code, so the output carries an error text
  // instead. The script above also failed, but its own output was kept.
  EXPECT_TRUE(out.startsWith(QStringLiteral("System Error: "))) << out.toStdString();

  xqvtest::TempDir work;
  EXPECT_TRUE(RunProcessAndCaptureOutput(work.path(), QStringLiteral("/bin/pwd"), {}, out));
  // Both sides are resolved first, because the temp folder may be reached through a symbolic link
  // and pwd may print the real path.
  EXPECT_EQ(QFileInfo(out).canonicalFilePath(), QFileInfo(work.path()).canonicalFilePath());

  // Standard input is empty, so a program that reads it does not hang.
  EXPECT_TRUE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/cat"), {}, out));
  EXPECT_EQ(out, QString());
}

TEST_F(RunProcess, MissingProgramAndFolder) {
  // Old text in the variable must give way to the error message.
  QString out = QStringLiteral("stale");
  EXPECT_FALSE(RunProcessAndCaptureOutput(QString(), FTemp.file(QStringLiteral("no-such-tool")), {}, out));
  EXPECT_TRUE(out.startsWith(QStringLiteral("System Error: "))) << out.toStdString();
  // The program exists here, so the failure comes from the working folder alone.
  EXPECT_FALSE(RunProcessAndCaptureOutput(FTemp.file(QStringLiteral("no-such-folder")), QStringLiteral("/bin/pwd"),
                                          {}, out));
  EXPECT_TRUE(out.startsWith(QStringLiteral("System Error: "))) << out.toStdString();
}

TEST_F(RunProcess, OutputEncodings) {
  xqvtest::TempDir dir;
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  xqvtest::writeFile(dir.file(QStringLiteral("u16.txt")), utf16.encode(QStringLiteral("Gr\u00FC\u00DFe\r\n")));
  // The byte E9 is é in Latin-1 but not valid UTF-8 by itself, so this file can only be read
  // correctly when the caller names the encoding.
  xqvtest::writeFile(dir.file(QStringLiteral("latin1.txt")), QByteArray("caf\xe9"));
  QString out;
  EXPECT_TRUE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/cat"), {dir.file(QStringLiteral("u16.txt"))}, out));
  // No encoding was passed: the byte order mark is enough to recognise UTF-16, and neither the
  // mark nor the final line break stays in the text.
  EXPECT_EQ(out, QStringLiteral("Gr\u00FC\u00DFe"));
  EXPECT_TRUE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/cat"),
                                         {dir.file(QStringLiteral("latin1.txt"))}, out, false, nullptr,
                                         QStringConverter::Latin1));
  EXPECT_EQ(out, QStringLiteral("caf\u00E9"));
}

TEST(RunProcessWithoutFiles, FailsWithAMessage) {
  xqv::di::Container& c = xqv::di::GlobalContainer();
  // Removes the file service that the process runner needs. The program itself would succeed, so
  // the false result below comes from the missing service, reported through the output and not as
  // an exception.
  c.Clear();
  QString out;
  EXPECT_FALSE(RunProcessAndCaptureOutput(QString(), QStringLiteral("/bin/true"), {}, out));
  EXPECT_TRUE(out.startsWith(QStringLiteral("System Error: "))) << out.toStdString();
}
