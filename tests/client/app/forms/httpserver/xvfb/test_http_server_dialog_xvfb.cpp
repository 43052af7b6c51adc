// The web server window and the local-HTML warning as a person sees them
// (goldens), and "Launch web-browser" taking the desktop's own road: Qt
// hands the address to xdg-open, which finds the test's handler for http in
// a temporary XDG configuration; the handler fetches the page with curl.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "HttpServerDialogSupport.h"
#include "XqvWidgetTests.h"

using namespace xqvtest;

namespace {

QString Golden(const char* aName) {
  return QStringLiteral(XQV_TEST_DATA_DIR "/golden/") + QLatin1String(aName) + QStringLiteral(".png");
}

class HttpServerDialogXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    HttpDialogProcess();
  }
};

TEST_F(HttpServerDialogXvfb, TheWindowAndTheWarningLookAsTheyShould) {
  auto form = xqv::di::GlobalContainer().Resolve<IXqvCliFormHttpServer>();
  auto& w = *dynamic_cast<TwinHttpServer*>(form.get());
  w.edFileOrDirectory->setText(QStringLiteral("/home/author/Documents/Scrivane/Output/Web/"));
  w.move(100, 100);
  w.show();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&w), Golden("http-server-options")));
  w.hide();

  auto warning = xqv::di::GlobalContainer().Resolve<IXqvCliDialogHttpServerWarning>();
  auto& d = *dynamic_cast<TwinDialogHttpServerWarning*>(warning.get());
  d.move(100, 100);
  d.show();
  EXPECT_TRUE(MatchesGolden(GrabWindow(&d), Golden("http-server-warning")));
  d.hide();
}

TEST_F(HttpServerDialogXvfb, LaunchOpensTheAddressThroughXdgOpen) {
  XQV_REQUIRE_TOOL(QStringLiteral("xdg-open"));
  XQV_REQUIRE_TOOL(QStringLiteral("curl"));
  xqvtest::TempDir dir;
  writeFile(dir.file(QStringLiteral("index.html")), "<html><body>served to the handler</body></html>");
  const QString got = dir.file(QStringLiteral("got.html"));
  // The handler: what a browser would fetch, written once complete.
  const QString handler = dir.file(QStringLiteral("handler.sh"));
  writeFile(handler, QStringLiteral("#!/bin/sh\ncurl -s -o '%1.part' \"$1\" && mv '%1.part' '%1'\n").arg(got).toUtf8());
  QFile::setPermissions(handler, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
  const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  ASSERT_FALSE(data.isEmpty() || config.isEmpty());  // the scratch home's
  ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/applications")));
  writeFile(data + QStringLiteral("/applications/xqvtest-browser.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Test browser\nExec=%1 %u\n"
                           "MimeType=x-scheme-handler/http;\nNoDisplay=true\n")
                .arg(handler)
                .toUtf8());
  writeFile(config + QStringLiteral("/mimeapps.list"),
            "[Default Applications]\nx-scheme-handler/http=xqvtest-browser.desktop\n");
  for (const char* name : {"BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    qunsetenv(name);

  const int port = FreeLoopbackPort();
  auto form = xqv::di::GlobalContainer().Resolve<IXqvCliFormHttpServer>();
  auto& w = *dynamic_cast<TwinHttpServer*>(form.get());
  WhileModal([&] { form->LaunchServer(dir.file(QStringLiteral("index.html")), port, true); },
             [&] { return w.IsRunningPageShown(); },
             [&] {
               EXPECT_TRUE(WaitFor([&] { return QFile::exists(got); }, 20000)) << "the handler got nothing";
               EXPECT_TRUE(XdoClickWidget(w.btnCancel));  // "Stop Server" closes a window opened with a file
             });
  EXPECT_EQ(readFile(got), QByteArray("<html><body>served to the handler</body></html>"));
  EXPECT_FALSE(w.isVisible());
}

}  // namespace
