// A process that ends while the server library is still loaded (exit()
// called from anywhere, e.g. when the display goes away) ends cleanly: the
// library's unload handler runs after the process's static objects are gone.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

#include "Xqv.Cli.Remoting.DllChannel.h"
#include "XqvTestSupport.h"
#include "m_Cli_DataConnection.h"

// Not a test of its own: the body of the second process.
TEST(LibraryExitChild, Run) {
  if (qEnvironmentVariable("XQV_LIBRARY_EXIT_CHILD").isEmpty()) GTEST_SKIP() << "runs only as a child process";
  auto* connection = new TmodDataConnection(QDir(xqvtest::binDir()).filePath(QStringLiteral("libxqv10lsvr.so")));
  connection->ChannelDLL().Load();
  std::printf("loaded %d\n", int(connection->ChannelDLL().IsLoaded()));
  std::fflush(stdout);
  std::exit(0);  // the connection is never freed: the library stays loaded
}

TEST(LibraryExit, ExitWithTheLibraryLoadedEndsCleanly) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XQV_LIBRARY_EXIT_CHILD"), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=LibraryExitChild.Run")});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QByteArray out = child.readAllStandardOutput();
  EXPECT_TRUE(out.contains("loaded 1")) << out.constData();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << child.readAllStandardError().constData();
  EXPECT_EQ(child.exitCode(), 0);
}
