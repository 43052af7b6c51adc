// The embedded-browser service over Qt WebEngine on Xvfb: creation requests
// queued until the environment is ready, wrong objects refused, scripts
// answered as JSON, and captures of a local page that follows the capture
// contract (xqvWebView), at its capture size and trimmed to its content,
// with the host's geometry put back afterwards.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifdef XQV_HAVE_WEBENGINE
#include <QWebEngineView>
#endif

#include "../../../core/services/XqvFakeDebugLogging.h"
#include "Xqv.Cli.Services.Components.WebViewHost.h"
#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Di.h"

namespace {

// The engine's process-wide needs are set before the application exists.
const bool kPrepared = (XqvWebViewStartEnvironment(), true);

#ifdef XQV_HAVE_WEBENGINE
// A white page with a blue 120 x 80 block at (30, 20), red while it is
// captured (so a picture of the page as it was before shows blue); the
// capture size it reports is set by the test through window.captureSize.
const char* const kPage = R"(<!DOCTYPE html><html><head><style>
html, body { margin: 0; padding: 0; background: #ffffff; overflow: hidden; }
#block { position: absolute; left: 30px; top: 20px; width: 120px; height: 80px; background: #0000ff; }
</style></head><body><div id="block"></div><script>
window.captureSize = { width: 200, height: 150 };
window.capturing = false;
var xqvWebView = {
  SetCapturing: function (on) {
    window.capturing = on;
    document.getElementById("block").style.background = on ? "#ff0000" : "#0000ff";
  },
  GetCaptureSize: function () { return window.captureSize; }
};
</script></body></html>)";

struct Fixture {
  std::shared_ptr<TXqvFakeDebugLogging> Log = std::make_shared<TXqvFakeDebugLogging>();
  std::unique_ptr<TXqvCliServiceWebViewHost> Service = std::make_unique<TXqvCliServiceWebViewHost>();
  QWidget Window;
  QWidget* Host = new QWidget(&Window);
  QWebEngineView* Browser = nullptr;

  Fixture() {
    xqv::di::Container c;
    c.RegisterInstance<IXqvServiceDebugLogging>(Log);
    c.RegisterSingleton<IXqvCliServiceGraphics, TXqvCliServiceGraphics>();
    c.Build();
    Service->Inject(c);
    Window.resize(400, 300);
    Host->setGeometry(10, 10, 320, 240);
    auto* layout = new QVBoxLayout(Host);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new QWebEngineView(Host);
    layout->addWidget(Browser);
    Service->SetupWebBrowser(Browser, Host);
  }

  // Shows the window, creates the browser and loads the page.
  bool Load() {
    Window.show();
    QString error;
    Service->CreateBrowserWhenReady(Browser, Host, [&](const QString& aMessage) { error = aMessage; });
    QSignalSpy loaded(Browser, &QWebEngineView::loadFinished);
    Browser->setHtml(QString::fromUtf8(kPage), QUrl(QStringLiteral("file:///xqv/equation/")));
    if (!loaded.wait(20000)) return false;
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return loaded.first().first().toBool();
  }
};
#endif

}  // namespace

#ifdef XQV_HAVE_WEBENGINE

TEST(WebViewHost, CreationWaitsForTheEnvironmentOnceAndWrongObjectsAreRefused) {
  Fixture f;
  QStringList messages;
  // Wrong objects: a plain widget is no browser.
  QLabel notABrowser;
  f.Service->CreateBrowserWhenReady(&notABrowser, f.Host, [&](const QString& m) { messages << m; });
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QLatin1String(kXqvWebViewInvalidObjects));
  EXPECT_TRUE(f.Log->Contains(QLatin1String(kXqvWebViewInvalidObjects)));
  messages.clear();
  EXPECT_TRUE(f.Load());
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(f.Service->PendingRequestCount(), 0);
  // Once created, asking again does nothing.
  f.Service->CreateBrowserWhenReady(f.Browser, f.Host, [&](const QString& m) { messages << m; });
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(f.Browser->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST(WebViewHost, ScriptsAnswerJson) {
  Fixture f;
  ASSERT_TRUE(f.Load());
  EXPECT_EQ(f.Service->ExecuteScriptWithResult(f.Browser, QStringLiteral("'a' + \"b\"")), QStringLiteral("\"ab\""));
  EXPECT_EQ(f.Service->ExecuteScriptWithResult(f.Browser, QStringLiteral("40 + 2")), QStringLiteral("42"));
  EXPECT_EQ(f.Service->ExecuteScriptWithResult(f.Browser, QStringLiteral("xqvWebView.GetCaptureSize().width")),
            QStringLiteral("200"));
  EXPECT_EQ(f.Service->ExecuteScriptWithResult(f.Browser, QStringLiteral("undefined")), QStringLiteral("null"));
  EXPECT_EQ(f.Service->ExecuteScriptWithResult(nullptr, QStringLiteral("1")), QString());
}

TEST(WebViewHost, CapturesAtThePageSizeTrimsAndRestoresTheHost) {
  Fixture f;
  ASSERT_TRUE(f.Load());
  const QRect host = f.Host->geometry();
  const QRect browser = f.Browser->geometry();

  const QImage whole = QImage::fromData(f.Service->CaptureToPng(f.Browser, false, 0, f.Host), "PNG");
  ASSERT_FALSE(whole.isNull());
  EXPECT_EQ(whole.size(), QSize(200, 150));
  EXPECT_EQ(QColor(whole.pixel(5, 5)), QColor(Qt::white));
  EXPECT_EQ(QColor(whole.pixel(90, 60)), QColor(Qt::red)) << "the page as prepared for the capture";
  EXPECT_EQ(f.Host->geometry(), host);
  EXPECT_EQ(f.Browser->geometry(), browser);
  EXPECT_EQ(f.Service->ExecuteScriptWithResult(f.Browser, QStringLiteral("window.capturing")), QStringLiteral("false"));

  const QImage trimmed = QImage::fromData(f.Service->CaptureToPng(f.Browser, true, 4, f.Host), "PNG");
  EXPECT_EQ(trimmed.size(), QSize(128, 88));
  EXPECT_EQ(QColor(trimmed.pixel(1, 1)), QColor(Qt::white));
  EXPECT_EQ(QColor(trimmed.pixel(64, 44)), QColor(Qt::red));

  // A capture size of 0 or a fraction falls back to the browser's own size.
  f.Service->ExecuteScriptWithResult(f.Browser, QStringLiteral("window.captureSize = { width: 0, height: 2.5 }; 1"));
  const QImage fallback = QImage::fromData(f.Service->CaptureToPng(f.Browser, false, 0, f.Host), "PNG");
  EXPECT_EQ(fallback.size(), browser.size());
  EXPECT_EQ(f.Host->geometry(), host);
}

#else

TEST(WebViewHost, WithoutAnEngineEveryRequestIsAnswered) {
  TXqvCliServiceWebViewHost service;
  QWidget host, browser(&host);
  QStringList messages;
  service.CreateBrowserWhenReady(&browser, &host, [&](const QString& m) { messages << m; });
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QLatin1String(kXqvWebViewNoEngine));
  EXPECT_TRUE(service.CaptureToPng(&browser, true, 0, &host).isEmpty());
  EXPECT_TRUE(service.ExecuteScriptWithResult(&browser, QStringLiteral("1")).isEmpty());
}

#endif

TEST(WebViewHost, EachProcessKeepsItsBrowserDataInAFolderOfItsOwn) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString base = temp.filePath(QStringLiteral("XqvCustomCache"));
  // The first folder is held by a running program, the second is a link,
  // the third a file, the fourth was held by a program that has ended.
  ASSERT_TRUE(QDir().mkpath(base));
  QLockFile running(base + QStringLiteral("/xqv-profile.lock"));
  running.setStaleLockTime(0);
  ASSERT_TRUE(running.tryLock(0));
  ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("elsewhere"))));
  ASSERT_TRUE(QFile::link(temp.filePath(QStringLiteral("elsewhere")), base + QStringLiteral("-2")));
  QFile file(base + QStringLiteral("-3"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("-4")));
  QFile stale(base + QStringLiteral("-4/xqv-profile.lock"));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write(QByteArray::number(ended) + "\n\n\n");
  stale.close();

  std::unique_ptr<QLockFile> first, second;
  EXPECT_EQ(XqvWebViewProfileFolder(temp.path(), first), base + QStringLiteral("-4/"));
  ASSERT_TRUE(first && first->isLocked());
  // Another process starting meanwhile gets a new folder, for this user only.
  EXPECT_EQ(XqvWebViewProfileFolder(temp.path(), second), base + QStringLiteral("-5/"));
  struct stat made {};
  ASSERT_EQ(::stat(QFile::encodeName(base + QStringLiteral("-5")).constData(), &made), 0);
  EXPECT_EQ(made.st_mode & 0777, 0700u);
  EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("elsewhere/xqv-profile.lock"))));
  // Once the first process has ended, its folder is free again.
  first.reset();
  std::unique_ptr<QLockFile> third;
  EXPECT_EQ(XqvWebViewProfileFolder(temp.path(), third), base + QStringLiteral("-4/"));
}
