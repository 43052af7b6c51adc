#include "Xqv.Cli.Services.Components.WebViewHost.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLayout>
#include <QPixmap>
#include <QTimer>
#include <QVariant>

#include <optional>

#include <unistd.h>

#ifdef XQV_HAVE_WEBENGINE
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#endif

#include "Xqv.Cli.Services.Graphics.h"
#include "Xqv.Color.h"
#include "Xqv.Di.h"
#include "Xqv.Services.DebugLogging.h"
#include "Xqv.SysUtils.h"

const char* const kXqvWebViewInvalidObjects = "Objects passed as parameter are not a valid web browser and its host";
const char* const kXqvWebViewNoEngine = "The web browser engine is not available";
const char* const kXqvWebViewCreateFailed = "The web browser could not be created";

namespace {

// About ten seconds: a thousand waits of 10 milliseconds after the first.
constexpr int kWaitMilliseconds = 10 * 1001;

// The shared environment of the process.
class TEnvironment {
 public:
  enum TState { esNotStarted, esStarting, esReady, esFailed };
  static TEnvironment& Instance() {
    static TEnvironment e;
    return e;
  }
  TState State() const { return FState; }
  QString ErrorMessage() const { return FError; }

  void Start() {
    if (FState != esNotStarted) return;
    if (!QCoreApplication::instance()) {
      PrepareProcess();
      return;
    }
    PrepareProcess();
    FState = esStarting;
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { Create(); });
  }

  int Subscribe(std::function<void()> aOnReady, std::function<void(const QString&)> aOnFailed) {
    FSubscribers.insert(++FLastId, {std::move(aOnReady), std::move(aOnFailed)});
    return FLastId;
  }
  void Unsubscribe(int anId) { FSubscribers.remove(anId); }

#ifdef XQV_HAVE_WEBENGINE
  // The profile every browser shares; made at once when asked for before
  // the environment reports ready, so that a browser set up early already
  // has its final page.
  QWebEngineProfile* Profile() {
    if (!FProfile && QCoreApplication::instance()) MakeProfile();
    return FProfile;
  }
#endif

 private:
  // What the engine needs before its first page: shared OpenGL contexts
  // (only possible before the application object exists), and no sandbox
  // for a process running as root, where the engine refuses to start with
  // one. Software rendering is the engine's own fallback without a GPU.
  void PrepareProcess() {
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
      qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }

#ifdef XQV_HAVE_WEBENGINE
  void MakeProfile() {
    PrepareProcess();
    // One profile for every browser, its data in "XqvCustomCache" of the
    // temporary folder.
    const QString folder = QDir(QDir::tempPath()).absoluteFilePath(QStringLiteral("XqvCustomCache")) + QLatin1Char('/');
    FProfile = new QWebEngineProfile(QStringLiteral("XqvCustomCache"), QCoreApplication::instance());
    FProfile->setPersistentStoragePath(folder);
    FProfile->setCachePath(folder);
    QWebEngineSettings* s = FProfile->settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, true);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  }
#endif

  void Create() {
#ifdef XQV_HAVE_WEBENGINE
    if (!FProfile) MakeProfile();
    FState = esReady;
    for (const auto& subscriber : QHash(FSubscribers))
      if (subscriber.first) subscriber.first();
#else
    FState = esFailed;
    FError = XqvTr(kXqvWebViewNoEngine);
    for (const auto& subscriber : QHash(FSubscribers))
      if (subscriber.second) subscriber.second(FError);
#endif
  }

  TState FState = esNotStarted;
  QString FError;
  int FLastId = 0;
  QHash<int, std::pair<std::function<void()>, std::function<void(const QString&)>>> FSubscribers;
#ifdef XQV_HAVE_WEBENGINE
  QWebEngineProfile* FProfile = nullptr;
#endif
};

#ifdef XQV_HAVE_WEBENGINE
QWebEngineView* ViewOf(QWidget* aBrowser) { return qobject_cast<QWebEngineView*>(aBrowser); }

// The JSON text of a value the page gave back.
QString JsonOf(const QVariant& aValue) {
  if (!aValue.isValid() || aValue.isNull()) return QStringLiteral("null");
  const QByteArray wrapped = QJsonDocument(QJsonArray{QJsonValue::fromVariant(aValue)}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

bool IsLocalHost(const QUrl& aUrl) {
  const QString host = aUrl.host().toLower();
  return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
         host.endsWith(QLatin1String(".localhost"));
}
#endif

// A property that marks a browser created in its host.
constexpr const char* kCreatedProperty = "xqvWebViewCreated";

}  // namespace

void XqvWebViewStartEnvironment() { TEnvironment::Instance().Start(); }

TXqvCliServiceWebViewHost::TXqvCliServiceWebViewHost() {
  TEnvironment& e = TEnvironment::Instance();
  e.Start();
  FEnvironmentSubscription = e.Subscribe([this] { EnvironmentCreated(); },
                                         [this](const QString& aMessage) { EnvironmentFailed(aMessage); });
}

TXqvCliServiceWebViewHost::~TXqvCliServiceWebViewHost() {
  TEnvironment::Instance().Unsubscribe(FEnvironmentSubscription);
}

void TXqvCliServiceWebViewHost::Inject(xqv::di::Container& aContainer) {
  FSvcGraphics = aContainer.TryResolve<IXqvCliServiceGraphics>();
  FSvcDebugLogging = aContainer.TryResolve<IXqvServiceDebugLogging>();
}

void TXqvCliServiceWebViewHost::LogError(const QString& aText) {
  if (FSvcDebugLogging) FSvcDebugLogging->LogError(aText);
}

bool TXqvCliServiceWebViewHost::ValidObjects(QWidget* aBrowser, QWidget* aBrowserView) const {
#ifdef XQV_HAVE_WEBENGINE
  return ViewOf(aBrowser) && aBrowserView && aBrowserView != aBrowser;
#else
  (void)aBrowser;
  (void)aBrowserView;
  return false;
#endif
}

void TXqvCliServiceWebViewHost::EnvironmentCreated() {
  while (!FPendingBrowserCreateRequests.isEmpty()) {
    const TPendingBrowserCreateRequest r = FPendingBrowserCreateRequests.takeFirst();
    if (!r.FBrowser || !r.FBrowserView) continue;  // the window went away meanwhile
    if (!CreateBrowser(r.FBrowser, r.FBrowserView) && r.FOnInitializationError)
      r.FOnInitializationError(XqvTr(kXqvWebViewCreateFailed));
  }
}

void TXqvCliServiceWebViewHost::EnvironmentFailed(const QString& aMessage) {
  const QString message = aMessage.isEmpty() ? XqvTr(kXqvWebViewNoEngine) : aMessage;
  while (!FPendingBrowserCreateRequests.isEmpty()) {
    const TPendingBrowserCreateRequest r = FPendingBrowserCreateRequests.takeFirst();
    if (r.FOnInitializationError) r.FOnInitializationError(message);
  }
}

bool TXqvCliServiceWebViewHost::CreateBrowser(QWidget* aBrowser, QWidget* aBrowserView) {
  if (!ValidObjects(aBrowser, aBrowserView)) {
    LogError(XqvTr(kXqvWebViewInvalidObjects));
    return false;
  }
  if (aBrowser->property(kCreatedProperty).toBool()) return true;
#ifdef XQV_HAVE_WEBENGINE
  QWebEngineView* view = ViewOf(aBrowser);
  if (!TEnvironment::Instance().Profile()) return false;
  // A browser that was not set up gets the shared profile now.
  if (view->page()->profile() != TEnvironment::Instance().Profile()) SetupWebBrowser(aBrowser, aBrowserView);
  if (view->parentWidget() != aBrowserView) {
    view->setParent(aBrowserView);
    if (QLayout* layout = aBrowserView->layout()) layout->addWidget(view);
    else view->setGeometry(aBrowserView->rect());
  }
  view->show();
  aBrowser->setProperty(kCreatedProperty, true);
  return true;
#else
  return false;
#endif
}

void TXqvCliServiceWebViewHost::CreateBrowserWhenReady(QWidget* aBrowser, QWidget* aBrowserView,
                                                       TXqvWebViewInitializationError aOnInitializationError) {
  TEnvironment& e = TEnvironment::Instance();
  if (e.State() == TEnvironment::esFailed) {
    if (aOnInitializationError) aOnInitializationError(e.ErrorMessage());
    return;
  }
#ifndef XQV_HAVE_WEBENGINE
  // Without an engine nothing can be created: say so rather than that the
  // objects are wrong.
  LogError(XqvTr(kXqvWebViewNoEngine));
  if (aOnInitializationError) aOnInitializationError(XqvTr(kXqvWebViewNoEngine));
  return;
#endif
  if (!ValidObjects(aBrowser, aBrowserView)) {
    LogError(XqvTr(kXqvWebViewInvalidObjects));
    if (aOnInitializationError) aOnInitializationError(XqvTr(kXqvWebViewInvalidObjects));
    return;
  }
  if (aBrowser->property(kCreatedProperty).toBool()) return;
  if (e.State() != TEnvironment::esReady) {
    e.Start();
    for (const TPendingBrowserCreateRequest& r : FPendingBrowserCreateRequests)
      if (r.FBrowser == aBrowser && r.FBrowserView == aBrowserView) return;
    FPendingBrowserCreateRequests << TPendingBrowserCreateRequest{aBrowser, aBrowserView, aOnInitializationError};
    return;
  }
  if (!CreateBrowser(aBrowser, aBrowserView) && aOnInitializationError)
    aOnInitializationError(XqvTr(kXqvWebViewCreateFailed));
}

void TXqvCliServiceWebViewHost::SetupWebBrowser(QWidget* aBrowser, QWidget* aBrowserView) {
  if (!ValidObjects(aBrowser, aBrowserView)) {
    LogError(XqvTr(kXqvWebViewInvalidObjects));
    return;
  }
#ifdef XQV_HAVE_WEBENGINE
  QWebEngineView* view = ViewOf(aBrowser);
  view->setContextMenuPolicy(Qt::NoContextMenu);
  QWebEngineProfile* profile = TEnvironment::Instance().Profile();
  if (profile && view->page()->profile() != profile) view->setPage(new QWebEnginePage(profile, view));
  QWebEnginePage* page = view->page();
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page](const QUrl& anOrigin, QWebEnginePage::Feature aFeature) {
                     if (page->url().isLocalFile() || anOrigin.isLocalFile())
                       page->setFeaturePermission(anOrigin, aFeature, QWebEnginePage::PermissionGrantedByUser);
                   });
  QObject::connect(page, &QWebEnginePage::certificateError, page, [](const QWebEngineCertificateError& anError) {
    auto error = anError;
    if (IsLocalHost(error.url())) error.acceptCertificate();
    else error.rejectCertificate();
  });
  page->profile()->clearHttpCache();
#endif
}

bool TXqvCliServiceWebViewHost::WaitFor(const std::function<bool()>& aDone) {
  if (aDone()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (aDone()) loop.quit();
  });
  QTimer::singleShot(kWaitMilliseconds, &loop, &QEventLoop::quit);
  poll.start();
  loop.exec(QEventLoop::AllEvents);
  return aDone();
}

QString TXqvCliServiceWebViewHost::ExecuteScriptWithResult(QWidget* aBrowser, const QString& aScriptContent) {
#ifdef XQV_HAVE_WEBENGINE
  QWebEngineView* view = ViewOf(aBrowser);
  if (!view || FBusy) return {};
  FBusy = true;
  // Each script has its own id: a late answer to an earlier script that
  // timed out cannot end this wait.
  const int id = ++FScriptId;
  auto answer = std::make_shared<std::optional<QString>>();
  view->page()->runJavaScript(aScriptContent, QWebEngineScript::MainWorld,
                              [this, id, answer](const QVariant& aResult) {
                                if (id == FScriptId) *answer = JsonOf(aResult);
                              });
  WaitFor([&] { return answer->has_value(); });
  FBusy = false;
  return answer->value_or(QString());
#else
  (void)aBrowser;
  (void)aScriptContent;
  return {};
#endif
}

QByteArray TXqvCliServiceWebViewHost::CaptureToPng(QWidget* aBrowser, bool doCropCapture, int aCropPadding,
                                                   QWidget* aBrowserView) {
#ifdef XQV_HAVE_WEBENGINE
  QWebEngineView* view = ViewOf(aBrowser);
  if (!view || FBusy) return {};
  // What the capture changes, to put back on every way out.
  const QRect viewBounds = view->geometry();
  const qreal zoom = view->zoomFactor() > 0 ? view->zoomFactor() : 1.0;
  const bool hasHost = aBrowserView && aBrowserView != aBrowser;
  const QRect hostBounds = hasHost ? aBrowserView->geometry() : QRect();
  const QSize hostMin = hasHost ? aBrowserView->minimumSize() : QSize();
  const QSize hostMax = hasHost ? aBrowserView->maximumSize() : QSize();
  QLayout* hostLayout = hasHost ? aBrowserView->layout() : nullptr;
  const bool layoutEnabled = hostLayout && hostLayout->isEnabled();
  auto restore = [&] {
    view->setZoomFactor(zoom);
    if (hasHost) {
      aBrowserView->setMinimumSize(hostMin);
      aBrowserView->setMaximumSize(hostMax);
      aBrowserView->setGeometry(hostBounds);
      if (hostLayout) hostLayout->setEnabled(layoutEnabled);
    }
    view->setGeometry(viewBounds);
    if (hasHost && hostLayout) hostLayout->activate();
    view->page()->runJavaScript(QStringLiteral("xqvWebView.SetCapturing(false)"));
  };
  QByteArray result;
  try {
    ExecuteScriptWithResult(aBrowser, QStringLiteral("xqvWebView.SetCapturing(true); true"));
    auto size = [&](const char* aSide, int aCurrent) {
      bool ok = false;
      const int v =
          ExecuteScriptWithResult(aBrowser, QStringLiteral("xqvWebView.GetCaptureSize().%1").arg(QLatin1String(aSide)))
              .toInt(&ok);
      return ok && v >= 1 ? v : qMax(1, aCurrent);
    };
    const int width = size("width", view->width());
    const int height = size("height", view->height());
    // The whole content in one picture: the host and the browser take the
    // page's own capture size (the host's layout would fight that).
    if (hasHost) {
      if (hostLayout) hostLayout->setEnabled(false);
      aBrowserView->setMinimumSize(0, 0);
      aBrowserView->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      aBrowserView->setGeometry(hostBounds.left(), hostBounds.top(), qMax(width, hostBounds.width()),
                                qMax(height, hostBounds.height()));
    }
    view->setGeometry(0, 0, width, height);
    view->setZoomFactor(zoom);
    QCoreApplication::processEvents();
    // The page draws at its new size on a later frame: ask it for two
    // animation frames before taking the picture.
    FBusy = true;
    bool painted = false;
    view->page()->runJavaScript(
        QStringLiteral("new Promise(function (r) { requestAnimationFrame(function () { requestAnimationFrame(r); }); }); 0"),
        QWebEngineScript::MainWorld, [&painted](const QVariant&) { painted = true; });
    WaitFor([&] { return painted; });
    QElapsedTimer settle;
    settle.start();
    WaitFor([&] { return settle.elapsed() >= 50; });
    FBusy = false;
    QImage picture = view->grab(QRect(0, 0, width, height)).toImage();
    if (!picture.isNull()) {
      QBuffer png(&result);
      png.open(QIODevice::WriteOnly);
      picture.save(&png, "PNG");
    }
    if (doCropCapture && !result.isEmpty()) {
      QBuffer crop(&result);
      crop.open(QIODevice::ReadWrite);
      if (FSvcGraphics) FSvcGraphics->CropPngImage(&crop, clNone, aCropPadding);
      else TXqvCliServiceGraphics().CropPngImage(&crop, clNone, aCropPadding);
      result = crop.data();
    }
  } catch (...) {
    FBusy = false;
    restore();
    throw;
  }
  restore();
  return result;
#else
  (void)aBrowser;
  (void)doCropCapture;
  (void)aCropPadding;
  (void)aBrowserView;
  return {};
#endif
}

void RegisterServiceWebViewHost(xqv::di::Container& aContainer) {
  aContainer.RegisterSingleton<IXqvCliServiceWebViewHost, TXqvCliServiceWebViewHost>();
}
